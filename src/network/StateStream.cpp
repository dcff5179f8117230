// The state stream: values against the delta state, in both directions.
#include "network/StateStream.h"

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/ReplicaId.h"
#include "network/peer/BitStream.h"
#include "network/peer/TextCompressor.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Size of the uint32_t length that storeBlock puts ahead of a block's bytes and takePreviousBlock
// reads back. It has to stay equal to sizeof(uint32_t), because both copy through a variable of
// that type.
constexpr uint32_t kStateLengthWordBytes = 4;
constexpr int32_t kStateTextLanguage = 0;

// The part of a text that travels: up to its first terminator and within the string capacity. Both sides
// store exactly this, so the writer's and the reader's delta states stay byte-identical.
uint32_t stateTravellingLength(const String& text) {
    // A text holding "ab", a terminator and "cd" gives 2, since strlen stops at the first
    // terminator. The limit is one below the capacity, which leaves room for the terminator in the
    // decode buffer.
    const size_t length = std::strlen(text.c_str());
    const size_t limit = size_t(kStateStringCapacity - 1);
    return uint32_t(length < limit ? length : limit);
}

bool stateBlockEquals(const ByteVector& block, const void* bytes, uint32_t length) {
    // The length test comes first so that memcmp never runs past the shorter side, and an empty
    // block matches without memcmp being handed a possibly null pointer.
    return block.size() == length && (length == 0 || std::memcmp(block.data(), bytes, length) == 0);
}

} // namespace

// Whether a shared compressor exists is noted before one is retained, so only the use that found
// none releases it later. A use nested inside another finds the outer one's compressor and leaves
// it alone, so the outer use must outlive the inner.
SharedTextCompressorUse::SharedTextCompressorUse() : made(getTextCompressor() == nullptr) {
    if (made) {
        TextCompressor::retainShared();
    }
}

SharedTextCompressorUse::~SharedTextCompressorUse() {
    if (made) {
        TextCompressor::releaseShared();
    }
}

const TextCompressor* SharedTextCompressorUse::get() const {
    return getTextCompressor();
}

// The buffers are kept as pointers, not copied, so they must outlive the stream. A null previous
// state forces its size to 0, which makes each lookup take the missing-value path instead of
// dereferencing it.
StateStream::StateStream(BitStream* stream_, ByteVector* newState_, const uint8_t* previousState_,
                         uint32_t previousSize_, bool reading_)
    : stream(stream_), previousState(previousState_), previousSize(previousState_ ? previousSize_ : 0),
      newState(newState_), reading(reading_) {}

StateStream::StateStream(BitStream* stream_, bool reading_) : stream(stream_), reading(reading_) {}

// ---- previous and new state ----

void StateStream::takePrevious(void* value, uint32_t size) {
    const uint32_t position = uint32_t(previousPosition);
    // Written as a subtraction so that a large size cannot wrap around. With 6 previous bytes, a
    // 4-byte value at 0 is copied; the next one, at 4, has only 2 bytes left and becomes zero.
    if (position <= previousSize && size <= previousSize - position) {
        std::memcpy(value, previousState + position, size);
    } else {
        std::memset(value, 0, size);
    }
    // The position moves on even when the value was missing, so later values keep their places in
    // the layout.
    previousPosition += int32_t(size);
}

// Reads a length word and then that many bytes: "abc" takes 7 bytes of state. The block is left
// empty when there is no room for the length word.
void StateStream::takePreviousBlock(ByteVector* block) {
    block->clear();
    const uint32_t position = uint32_t(previousPosition);
    if (position > previousSize || previousSize - position < kStateLengthWordBytes) {
        return;
    }
    uint32_t length = 0;
    std::memcpy(&length, previousState + position, kStateLengthWordBytes);
    const uint32_t bytesLeft = previousSize - position - kStateLengthWordBytes;
    if (length > bytesLeft) {
        // A block that runs past the state: it and everything after it count as missing.
        previousPosition = int32_t(previousSize) + 1;
        return;
    }
    block->resizeUninitialized(length);
    if (length > 0) {
        std::memcpy(block->data(), previousState + position + kStateLengthWordBytes, length);
    }
    previousPosition += int32_t(kStateLengthWordBytes + length);
}

// Grows the new state only when the write would pass its end; a state that is already large enough
// is overwritten in place and keeps its size.
void StateStream::store(const void* value, uint32_t size) {
    const size_t end = size_t(newPosition) + size;
    if (newState->size() < end) {
        newState->resizeUninitialized(end, true);
    }
    std::memcpy(newState->data() + newPosition, value, size);
    newPosition += int32_t(size);
}

// An empty block still stores its length word, so it takes 4 bytes and the reader of the state can
// step over it.
void StateStream::storeBlock(const void* bytes, uint32_t length) {
    store(&length, kStateLengthWordBytes);
    if (length > 0) {
        store(bytes, length);
    }
}

// ---- one value ----

// The common rule of every value but bools, strings and byte blocks: a changed bit with a delta state,
// then the value in full when it changed.
template <typename T, typename Write, typename Read, typename Same>
void StateStream::serializeValue(T& value, Write write, Read read, Same same) {
    // Without a new state there is no changed bit and the value travels in full, so writer and
    // reader must agree on whether a delta is in use.
    if (newState == nullptr) {
        if (reading) {
            // The read stands left of the && so that it still runs after an earlier failure; the
            // other order would skip it and leave the stream position behind.
            ok = read(value) && ok;
        } else {
            ok = write(value) && ok;
            changed = true;
        }
        return;
    }
    T previous;
    takePrevious(&previous, sizeof(T));
    if (!reading) {
        if (same(value, previous)) {
            stream->appendZeroBit();
            // The previous value is stored, not the current one, so small moves add up against
            // what the reader holds. With a tolerance of 0.0001 and steps of 0.00004, the
            // differences are 0.00004, 0.00008 and 0.00012, and the third pass sends.
            store(&previous, sizeof(T));
        } else {
            stream->appendOneBit();
            ok = write(value) && ok;
            store(&value, sizeof(T));
            changed = true;
        }
        return;
    }
    bool sent = false;
    if (stream->unreadBits() == 0) {
        ok = false;
    } else {
        sent = stream->takeBit();
    }
    if (sent) {
        ok = read(value) && ok;
    } else {
        value = previous;
    }
    store(&value, sizeof(T));
}

// A bool has no changed bit, as the flag itself costs just one bit. It is always written, and the
// previous byte serves only to set changed.
void StateStream::serializeBool(bool& value) {
    if (newState != nullptr) {
        if (reading) {
            // The reader needs no previous value here, but must step over its byte to stay aligned
            // with the writer's layout.
            ++previousPosition;
        } else {
            uint8_t previous = 0;
            takePrevious(&previous, 1);
            changed = changed || uint8_t(value) != previous;
        }
    } else if (!reading) {
        changed = true;
    }
    if (!reading) {
        stream->appendFlag(value);
    } else if (stream->unreadBits() == 0) {
        // With the stream used up, the value keeps what the caller passed in, and that is what
        // gets stored below.
        ok = false;
    } else {
        value = stream->takeBit();
    }
    if (newState != nullptr) {
        const uint8_t byte = value ? 1 : 0;
        store(&byte, 1);
    }
}

void StateStream::serializeByte(uint8_t& value) {
    serializeValue(
        value,
        [this](uint8_t v) {
            stream->appendBits(&v, 8, true);
            return true;
        },
        [this](uint8_t& v) { return stream->takeBits(&v, 8, true); },
        [](uint8_t a, uint8_t b) { return a == b; });
}

void StateStream::serializeInt16(int16_t& value) {
    serializeValue(
        value,
        [this](int16_t v) {
            stream->appendValue(v);
            return true;
        },
        [this](int16_t& v) { return stream->takeValue(&v); }, [](int16_t a, int16_t b) { return a == b; });
}

void StateStream::serializeInt32(int32_t& value) {
    serializeValue(
        value,
        [this](int32_t v) {
            stream->appendValue(v);
            return true;
        },
        [this](int32_t& v) { return stream->takeValue(&v); }, [](int32_t a, int32_t b) { return a == b; });
}

// A tolerance of zero or less sends the value on every pass, even when it is equal. A NaN also
// fails the comparison and is sent.
void StateStream::serializeFloat(float& value, float tolerance) {
    serializeValue(
        value,
        [this](float v) {
            stream->appendValue(v);
            return true;
        },
        [this](float& v) { return stream->takeValue(&v); },
        [tolerance](float a, float b) {
            const float difference = a - b;
            return tolerance > 0.0f && std::fabs(difference) < tolerance;
        });
}

void StateStream::serializeVector3(Vector3& value, float tolerance) {
    serializeFloat(value.x, tolerance);
    serializeFloat(value.y, tolerance);
    serializeFloat(value.z, tolerance);
}

// Components are compared one by one, so a quaternion and its negation count as different although
// they describe the same rotation: w going from 1 to -1 is a difference of 2 and is sent.
void StateStream::serializeQuaternion(Quaternion& value, float tolerance) {
    serializeFloat(value.x, tolerance);
    serializeFloat(value.y, tolerance);
    serializeFloat(value.z, tolerance);
    serializeFloat(value.w, tolerance);
}

void StateStream::serializeReplicaId(ReplicaId& value) {
    // The id is copied to and from the state as raw bytes, so padding or an extra field would
    // change the state's layout.
    static_assert(sizeof(ReplicaId) == kReplicaIdRecordBytes, "a replica id's record is its three fields");
    serializeValue(
        value, [this](const ReplicaId& v) { return writeReplicaId(*stream, v); },
        [this](ReplicaId& v) { return readReplicaId(*stream, &v); },
        [](const ReplicaId& a, const ReplicaId& b) { return a == b; });
}

// The length is not written to the stream, so both sides must pass the same one.
void StateStream::serializeBytes(uint8_t* bytes, uint32_t length) {
    if (newState == nullptr) {
        if (reading) {
            ok = stream->takeBytes(bytes, length) && ok;
        } else {
            stream->appendBytes(bytes, length);
            changed = true;
        }
        return;
    }
    ByteVector previous(kMemLabelDefault);
    takePreviousBlock(&previous);
    if (!reading) {
        if (stateBlockEquals(previous, bytes, length)) {
            stream->appendZeroBit();
        } else {
            stream->appendOneBit();
            stream->appendBytes(bytes, length);
            changed = true;
        }
        storeBlock(bytes, length);
        return;
    }
    const bool sent = stream->unreadBits() > 0 && stream->takeBit();
    if (sent) {
        ok = stream->takeBytes(bytes, length) && ok;
    } else {
        // An unchanged block is restored from the previous state, up to the shorter length. With 3
        // previous bytes and a length of 5, the last two keep the caller's contents.
        const size_t copied = previous.size() < length ? previous.size() : length;
        if (copied > 0) {
            std::memcpy(bytes, previous.data(), copied);
        }
    }
    storeBlock(bytes, length);
}

void StateStream::serializeString(String& value) {
    // Keeps a shared compressor alive until the function returns, so the pointer taken from it
    // stays usable on every path below.
    const SharedTextCompressorUse use;
    const TextCompressor* compressor = use.get();
    char buffer[kStateStringCapacity];
    if (newState == nullptr) {
        if (!reading) {
            compressor->encodeText(value.c_str(), kStateStringCapacity, *stream, kStateTextLanguage);
            changed = true;
        } else if (compressor->decodeText(buffer, kStateStringCapacity, *stream, kStateTextLanguage)) {
            value.assign(buffer);
        } else {
            value.clear();
        }
        return;
    }
    ByteVector previous(kMemLabelDefault);
    takePreviousBlock(&previous);
    if (!reading) {
        const uint32_t length = stateTravellingLength(value);
        // With no previous block, an empty text already matches and costs a single zero bit.
        if (stateBlockEquals(previous, value.c_str(), length)) {
            stream->appendZeroBit();
        } else {
            stream->appendOneBit();
            compressor->encodeText(value.c_str(), kStateStringCapacity, *stream, kStateTextLanguage);
            changed = true;
        }
        storeBlock(value.c_str(), length);
        return;
    }
    const bool sent = stream->unreadBits() > 0 && stream->takeBit();
    // A text that was not sent, or that fails to decode, falls back to the previous one; ok is not
    // touched in either case.
    if (sent && compressor->decodeText(buffer, kStateStringCapacity, *stream, kStateTextLanguage)) {
        value.assign(buffer);
    } else if (previous.empty()) {
        value.clear();
    } else {
        // The stored block has no terminator, so the size must be passed along.
        value.assign(reinterpret_cast<const char*>(previous.data()), previous.size());
    }
    storeBlock(value.c_str(), uint32_t(value.size()));
}

} // namespace vireo
