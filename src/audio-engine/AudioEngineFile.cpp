/*
 * Reads sound data from a disk file, a memory block or host callbacks through one interface,
 * limited to a window of the source. A read is clipped to the window, served from the two-block
 * read-ahead ring or straight from the source, then byte-swapped and decrypted in place. Sources
 * that cannot seek are read forwards, with their first bytes kept for replay. The reader and a
 * service thread share the ring: each block's atomic state says who may touch it, and pendingFills
 * counts the blocks the thread still owes. Closing must cancel, wait for those fills and detach
 * the thread before the ring and the source go.
 */
#include "audio-engine/AudioEngineFile.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioFileThread.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// Who holds a block of the read-ahead ring.
constexpr int32_t kRingBlockEmpty = 0;
// The block's offset, fill and result are settled. A failed read ends up here too, with its error
// in result and perhaps no bytes.
constexpr int32_t kRingBlockReady = 1;
// Asked of the service thread: the thread's until it is ready.
constexpr int32_t kRingBlockAsked = 2;
// The reader's poll while the service thread reads a block it needs.
constexpr uint32_t kRingWaitMs = 1;

// Reverses the order of the eight bits by swapping nibbles, then pairs, then neighbours: 0x01
// becomes 0x10, 0x40 and finally 0x80.
uint8_t mirrorByte(uint8_t value) {
    value = uint8_t((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = uint8_t((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return uint8_t((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

} // namespace

// The thread is detached first so that it cannot fill a ring that is being freed. The source
// itself is closed by the destructors of the kinds, since a virtual call from here no longer
// reaches them.
AudioEngineFile::~AudioEngineFile() {
    detachServiceThread();
    freeRing();
    VIREO_AUDIO_FREE(replay);
}

void AudioEngineFile::initialize(AudioEngineSystem* owner, int32_t windowLength) {
    system = owner;
    // A negative length means that the end is unknown: reads are not clipped, seeks from the end
    // are refused and getSize gives 0xFFFFFFFF.
    length = openedLength = fileSize = windowLength;
    position = startOffset = 0;
    keyLength = keyPosition = 0;
    lastResult = 0;
    cancelled = false;
    name[0] = 0;
    threadNode.owner = this;
}

// Stores the key, lets the kind open its source and then sets up the window. A key longer than the
// capacity is cut to it.
AudioEngineResult AudioEngineFile::open(const char* source, int32_t windowLength, bool wide,
                                        const uint8_t* keyBytes, int32_t keyBytesLength) {
    position = 0;
    if (wide)
        flags |= kAudioFileWideName;
    if (keyBytes && keyBytesLength > 0) {
        keyLength = std::min(keyBytesLength, kAudioFileKeyCapacity);
        std::memcpy(key, keyBytes, size_t(keyLength));
    }
    uint32_t size = 0;
    AudioEngineResult result = openKind(source, &size);
    if (result != kAudioResultOk)
        return result;
    // Set after the kind has succeeded, so close does nothing for a file whose open failed.
    opened = true;
    // A source of unknown size reports 0xFFFFFFFF, which turns into -1 here and so counts as a
    // negative length.
    fileSize = int32_t(size);
    if ((flags & kAudioFileKeepName) && source && !wide && (flags & kAudioFileCanSeek) && size != 0xFFFFFFFF)
        setName(source);
    // A window length of 0 stands for the whole file. openedLength keeps the result, because
    // setWindow may shorten length later.
    length = windowLength != 0 ? windowLength : fileSize;
    openedLength = length;
    return kAudioResultOk;
}

// Reads up to a limit counted from the window's start, as tell counts. At 90 with a limit of 100,
// a request for 16 bytes is cut to 10 and returns end of file although all 10 arrived; a request
// for exactly 10 does the same.
AudioEngineResult AudioEngineFile::readBefore(uint64_t end, void* buffer, uint32_t size,
                                              uint32_t* bytesRead) {
    *bytesRead = 0;
    uint32_t at = 0;
    AudioEngineResult result = tell(&at);
    if (result != kAudioResultOk)
        return result;
    if (at >= end)
        return kAudioResultEndOfFile;
    const bool reachesEnd = at + uint64_t(size) >= end;
    if (reachesEnd)
        size = uint32_t(end - at);
    result = read(buffer, 1, size, bytesRead);
    if (result != kAudioResultOk)
        return result;
    return reachesEnd || *bytesRead < size ? kAudioResultEndOfFile : kAudioResultOk;
}

// A second close returns at once. The kind is closed last because a fill still under way reads
// from it.
AudioEngineResult AudioEngineFile::close() {
    if (!opened)
        return kAudioResultOk;
    cancel();
    // The service thread's read ends with the cancel (the kind's cancel breaks a waiting read off).
    waitForFills();
    detachServiceThread();
    freeRing();
    opened = false;
    VIREO_AUDIO_FREE(replay);
    replay = nullptr;
    // With both counters at 0, a reopened source that cannot seek starts again from its first
    // byte.
    replayFill = fetched = 0;
    return closeKind();
}

// The flag is raised before the kind is told, so the service thread does not begin another source
// read once its current one breaks off. The next read or tell lowers it again.
void AudioEngineFile::cancel() {
    cancelled = true;
    cancelKind();
}

// Works in place and needs a key of at least one byte. The order of the two steps matters: byte
// 0x01 with key byte 0x03 gives 0x40 when the key comes first and 0x83 when the reversal does.
// keyPosition carries over between calls, so split reads decrypt like a single one.
void AudioEngineFile::decrypt(uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t k = key[keyPosition];
        bytes[i] = (flags & kAudioFileKeyBeforeReverse) ? mirrorByte(uint8_t(bytes[i] ^ k))
                                                        : uint8_t(mirrorByte(bytes[i]) ^ k);
        if (++keyPosition >= keyLength)
            keyPosition = 0;
    }
}

// Returns whole elements in elementsRead, while the position moves by bytes: 10 bytes read as
// 4-byte elements count as 2 but advance by 10. End of file can come together with valid data.
AudioEngineResult AudioEngineFile::read(void* buffer, uint32_t elementSize, uint32_t count,
                                        uint32_t* elementsRead) {
    if (elementsRead)
        *elementsRead = 0;
    // Multiplied in 64 bits so that a large size and count cannot wrap round to a small number and
    // pass the limit.
    uint64_t wanted = uint64_t(elementSize) * count;
    if (!buffer || wanted > 0x7FFFFFFF)
        return kAudioResultInvalidParameter;
    cancelled = false;
    uint32_t bytes = uint32_t(wanted);
    bool clipped = false;
    if (length >= 0) {
        uint64_t end = uint64_t(startOffset) + uint32_t(length);
        // With a window from 100 to 150 and the position at 140, a request for 20 bytes is cut to
        // 10 and ends as end of file. Exactly at the end nothing is read and the result is the
        // same; beyond it the read is an error.
        if (uint64_t(position) + bytes > end) {
            if (position > end)
                return kAudioResultFileError;
            bytes = uint32_t(end - position);
            clipped = true;
        }
    }
    uint32_t done = 0;
    AudioEngineResult result = kAudioResultOk;
    if (bytes && ring) {
        // The ring moves the position itself.
        result = readRing(static_cast<uint8_t*>(buffer), bytes, &done);
    } else {
        if (bytes)
            result = readSource(position, static_cast<uint8_t*>(buffer), bytes, &done);
        if (done > bytes)
            done = bytes;
        position += done;
    }
    if (result == kAudioResultOk && done < bytes)
        result = kAudioResultEndOfFile;
    if (result == kAudioResultOk && clipped)
        result = kAudioResultEndOfFile;
    auto* out = static_cast<uint8_t*>(buffer);
    // Swapping comes before decryption, so the key applies to the bytes in their swapped order. A
    // partial element at the end keeps its order.
    if (flags & kAudioFileBigEndian) {
        if (elementSize == 2)
            for (uint32_t i = 0; i + 1 < done; i += 2)
                std::swap(out[i], out[i + 1]);
        else if (elementSize == 4)
            for (uint32_t i = 0; i + 3 < done; i += 4) {
                std::swap(out[i], out[i + 3]);
                std::swap(out[i + 1], out[i + 2]);
            }
    }
    if (keyLength > 0)
        decrypt(out, done);
    if (elementsRead)
        *elementsRead = elementSize ? done / elementSize : 0;
    lastResult = result;
    return result;
}

// The value is stored even when the read fails, and starts out as zero, so callers have to look at
// the result. The size of T is the element size, which is what makes the big-endian swap apply.
template <typename T> AudioEngineResult AudioEngineFile::readValue(T* out) {
    T value{};
    AudioEngineResult result = read(&value, sizeof(T), 1, nullptr);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readByte(uint8_t* out) {
    return readValue(out);
}
AudioEngineResult AudioEngineFile::readShort(uint16_t* out) {
    return readValue(out);
}
AudioEngineResult AudioEngineFile::readInt(uint32_t* out) {
    return readValue(out);
}

AudioEngineResult AudioEngineFile::readByteAsShort(uint16_t* out) {
    uint8_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readByteAsInt(uint32_t* out) {
    uint8_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

// The signed type extends the sign: byte 0xFF gives -1 here but 255 from readByteAsInt.
AudioEngineResult AudioEngineFile::readSignedByteAsInt(int32_t* out) {
    int8_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readShortAsU32(uint32_t* out) {
    uint16_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

// Likewise 0xFFFE gives -2 here and 65534 from readShortAsU32.
AudioEngineResult AudioEngineFile::readShortAsInt(int32_t* out) {
    int16_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

// The target is computed in 64 bits and clamped to the window instead of being refused: with a
// window from 100 to 150, 10 past the end lands on 150. The position counts from the start of the
// source, not of the window.
AudioEngineResult AudioEngineFile::seek(int32_t offset, int32_t origin) {
    int64_t target = 0;
    switch (origin) {
    case kAudioSeekStart:
        target = int64_t(startOffset) + offset;
        break;
    case kAudioSeekCurrent:
        target = int64_t(position) + offset;
        break;
    case kAudioSeekEnd:
        if (length < 0)
            return kAudioResultCannotSeek;
        target = int64_t(startOffset) + length + offset;
        break;
    default:
        return kAudioResultInvalidParameter;
    }
    if (target < int64_t(startOffset))
        target = startOffset;
    if (length >= 0 && target > int64_t(startOffset) + length)
        target = int64_t(startOffset) + length;
    // Without seeking, a place behind the replay bytes and the source's read point is gone; one ahead of
    // it is reached by reading on.
    if (!canSeek() && uint32_t(target) < fetched && uint32_t(target) > replayFill)
        return kAudioResultCannotSeek;
    position = uint32_t(target);
    // Puts the key back in step with the data, as key byte 0 belongs to source byte 0: position 37
    // with a key of 32 bytes continues at key byte 5.
    if (keyLength > 0)
        keyPosition = int32_t(position % uint32_t(keyLength));
    // The ring reads the source at explicit offsets: the next read finds out whether it holds the place.
    return ring ? kAudioResultOk : seekKind(position);
}

// Counts from the window's start, and also lowers the cancel flag.
AudioEngineResult AudioEngineFile::tell(uint32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = position - startOffset;
    cancelled = false;
    return kAudioResultOk;
}

// Starts from openedLength, so a cut made for one window does not carry over to the next. In a
// file of 1000 bytes opened with a length of 300, a start of 800 leaves 200 and a start of 1200
// leaves 0. The position stays where it was, so a seek has to follow.
void AudioEngineFile::setWindow(uint32_t start) {
    startOffset = start;
    length = openedLength;
    if (fileSize >= 0 && length >= 0 && uint64_t(start) + uint32_t(length) > uint32_t(fileSize))
        length = start > uint32_t(fileSize) ? 0 : int32_t(uint32_t(fileSize) - start);
}

AudioEngineResult AudioEngineFile::getWindowStart(uint32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = startOffset;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::setName(const char* text) {
    if (!text)
        return kAudioResultInvalidParameter;
    std::strncpy(name, text, kAudioFileNameCapacity - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    name[kAudioFileNameCapacity - 1] = 0;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::getSize(uint32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = length < 0 ? 0xFFFFFFFF : uint32_t(length);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::takeTags(AudioTagList** out) {
    if (out)
        *out = nullptr;
    return kAudioResultNoTags;
}

AudioEngineResult AudioEngineFile::readSource(uint32_t offset, uint8_t* buffer, uint32_t size,
                                              uint32_t* done) {
    *done = 0;
    AudioEngineResult result =
        canSeek() ? readAt(offset, buffer, size, done) : readSequential(offset, buffer, size, done);
    // The callers advance their position and copy by this count, so it is held to the size they
    // asked for.
    if (*done > size)
        *done = size;
    return result;
}

// ---- read-ahead ring ----

AudioEngineResult AudioEngineFile::allocateRing(uint32_t size, bool keepData) {
    const uint32_t block = std::max(size, kAudioFileMinimumBlock);
    // A ring of the right size is kept, and its contents too if the caller wants them.
    if (ring && block == blockSize) {
        if (!keepData)
            resetRing();
        return kAudioResultOk;
    }
    waitForFills();
    // Two blocks and one byte more: blocks of 16384 bytes take 32769. The new memory is obtained
    // before the old ring goes, so a failed allocation leaves the old one in use.
    auto* bytes = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(size_t(block) * 2 + 1, 0));
    if (!bytes)
        return kAudioResultOutOfMemory;
    freeRing();
    ring = bytes;
    blockSize = block;
    ringSize = block * 2;
    return kAudioResultOk;
}

void AudioEngineFile::freeRing() {
    if (!ring)
        return;
    resetRing();
    VIREO_AUDIO_FREE(ring);
    ring = nullptr;
    blockSize = ringSize = 0;
}

// Waits until the service thread owns no block, then empties both. freeRing depends on this wait,
// as a fill writes into the ring's memory.
void AudioEngineFile::resetRing() {
    waitForFills();
    for (RingBlock& block : blocks) {
        block.offset = block.fill = 0;
        block.result = kAudioResultOk;
        block.state.store(kRingBlockEmpty, std::memory_order_release);
    }
}

// Ends once each requested block has been counted off by serviceFill or abandonServiceThread, so
// every request has to be matched by one of them.
void AudioEngineFile::waitForFills() const {
    while (pendingFills.load(std::memory_order_acquire) != 0)
        AudioPlatform::sleep(kRingWaitMs);
}

AudioEngineResult AudioEngineFile::useReadBuffer(uint32_t size) {
    return allocateRing(size, false);
}

// Sets up the ring and its thread, then reads the first block here and asks the thread for the
// second, so playback can begin with data at hand.
AudioEngineResult AudioEngineFile::setReadBufferSize(uint32_t size, bool keepData) {
    AudioEngineResult result = allocateRing(size, keepData);
    if (result != kAudioResultOk)
        return result;
    if (!serviceThread) {
        result = attachServiceThread();
        if (result != kAudioResultOk)
            return result;
    }
    RingBlock* block = nullptr;
    result = updateRing(&block);
    if (block)
        requestBlockAfter(block);
    // Meeting the end this early means a short or empty source, which is no failure of the setup.
    return result == kAudioResultEndOfFile ? kAudioResultOk : result;
}

// A block covers offset up to, but not including, offset + fill, so one without bytes is not
// found. The acquire pairs with the release in fillBlock and makes the block's fields and data
// visible with its state.
AudioEngineFile::RingBlock* AudioEngineFile::blockHolding(uint32_t at) {
    for (RingBlock& block : blocks)
        if (block.state.load(std::memory_order_acquire) == kRingBlockReady && at >= block.offset &&
            at < block.offset + block.fill)
            return &block;
    return nullptr;
}

// Runs on the reader's thread or the service thread, whichever owns the block, with offset set
// beforehand. A short read without error is recorded as the end of the file.
AudioEngineResult AudioEngineFile::fillBlock(RingBlock* block) {
    uint32_t got = 0;
    AudioEngineResult result = readSource(block->offset, blockData(block), blockSize, &got);
    if (result == kAudioResultOk && got < blockSize)
        result = kAudioResultEndOfFile;
    block->fill = got;
    block->result = result;
    // Stored last: from here on the other thread may read the block.
    block->state.store(kRingBlockReady, std::memory_order_release);
    return result;
}

// Keeps the other block one step ahead: with blocks of 4096 bytes, reading in the one at 8192
// requests 12288. After a failed or short block nothing follows, so nothing is asked for.
void AudioEngineFile::requestBlockAfter(const RingBlock* block) {
    if (!serviceThread || cancelled.load(std::memory_order_acquire))
        return;
    if (block->result != kAudioResultOk || block->fill < blockSize)
        return;
    RingBlock* other = block == &blocks[0] ? &blocks[1] : &blocks[0];
    const uint32_t next = block->offset + blockSize;
    const int32_t state = other->state.load(std::memory_order_acquire);
    if (state == kRingBlockAsked || (state == kRingBlockReady && other->offset == next))
        return;
    other->offset = next;
    other->fill = 0;
    // Counted before the state changes, otherwise the service thread could finish and count the
    // block off before it was counted in.
    pendingFills.fetch_add(1, std::memory_order_acq_rel);
    other->state.store(kRingBlockAsked, std::memory_order_release);
}

// Handles one requested block per call and does nothing if none is requested.
void AudioEngineFile::serviceFill() {
    // At most one block is asked for at a time.
    for (RingBlock& block : blocks) {
        if (block.state.load(std::memory_order_acquire) != kRingBlockAsked)
            continue;
        if (cancelled.load(std::memory_order_acquire)) {
            // Nothing more is read for a file being closed; its reader finds the block empty.
            block.fill = 0;
            block.result = kAudioResultFileError;
            block.state.store(kRingBlockReady, std::memory_order_release);
        } else {
            fillBlock(&block);
        }
        // The last touch of the file: once counted off, its close may free it.
        pendingFills.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
}

// Gives requested blocks back as empty. Without this their count would stay up and waitForFills
// would not return once the thread is gone.
void AudioEngineFile::abandonServiceThread() {
    serviceThread = nullptr;
    for (RingBlock& block : blocks)
        if (block.state.load(std::memory_order_acquire) == kRingBlockAsked) {
            block.state.store(kRingBlockEmpty, std::memory_order_release);
            pendingFills.fetch_sub(1, std::memory_order_acq_rel);
        }
}

// Gets a block that holds the position, waiting or reading as needed. An error met after some
// bytes were read is not returned yet: the block is handed out first, and the error appears when
// the position reaches its end.
AudioEngineResult AudioEngineFile::updateRing(RingBlock** out) {
    *out = nullptr;
    for (;;) {
        if (RingBlock* block = blockHolding(position)) {
            *out = block;
            return kAudioResultOk;
        }
        if (const RingBlock* ended = blockEndingAt(position))
            return ended->result != kAudioResultOk ? ended->result : kAudioResultEndOfFile;
        // The service thread reads the block that holds the position: wait for it.
        bool asked = false;
        for (RingBlock& block : blocks)
            if (block.state.load(std::memory_order_acquire) == kRingBlockAsked && position >= block.offset &&
                position < block.offset + blockSize)
                asked = true;
        if (asked) {
            // Checked on each round so that a cancelled reader stops waiting for the block.
            if (cancelled.load(std::memory_order_acquire))
                return kAudioResultFileError;
            AudioPlatform::sleep(kRingWaitMs);
            continue;
        }
        // Missing: once the thread is done with the ring, read it here.
        resetRing();
        blocks[0].offset = position;
        AudioEngineResult result = fillBlock(&blocks[0]);
        if (blocks[0].fill == 0)
            return result == kAudioResultOk ? kAudioResultEndOfFile : result;
    }
}

// Finds the block after which no more data comes. With blocks of 4096 bytes, one at 8192 holding
// 1000 ends the data at 9192; a full block read without error does not count, as more may follow.
const AudioEngineFile::RingBlock* AudioEngineFile::blockEndingAt(uint32_t at) const {
    for (const RingBlock& block : blocks)
        if (block.state.load(std::memory_order_acquire) == kRingBlockReady && block.offset <= at &&
            block.offset + block.fill == at && (block.result != kAudioResultOk || block.fill < blockSize))
            return &block;
    return nullptr;
}

// Copies from ready blocks and fetches missing ones until the request is met, moving the position
// along with each piece.
AudioEngineResult AudioEngineFile::readRing(uint8_t* buffer, uint32_t bytes, uint32_t* done) {
    *done = 0;
    AudioEngineResult result = kAudioResultOk;
    while (*done < bytes) {
        RingBlock* block = blockHolding(position);
        // A read of a block or more that the ring does not hold goes straight into the caller's buffer.
        if (!block && bytes - *done >= blockSize) {
            // Waits for the service thread as well, so the direct read does not run beside a fill
            // of the same source.
            resetRing();
            // Rounded down to whole blocks: 10000 bytes with blocks of 4096 read 8192 directly and
            // leave 1808 to the ring.
            const uint32_t whole = (bytes - *done) / blockSize * blockSize;
            uint32_t got = 0;
            result = readSource(position, buffer + *done, whole, &got);
            position += got;
            *done += got;
            if (result != kAudioResultOk || got < whole)
                break;
            continue;
        }
        if (!block) {
            result = updateRing(&block);
            lastResult = result;
            if (!block)
                break;
        }
        const uint32_t take = std::min(bytes - *done, block->offset + block->fill - position);
        std::memcpy(buffer + *done, blockData(block) + (position - block->offset), take);
        position += take;
        *done += take;
        // Asked on each piece copied, so the following block can load while the caller uses this
        // one.
        requestBlockAfter(block);
    }
    if (result == kAudioResultOk && *done < bytes)
        result = kAudioResultEndOfFile;
    return result;
}

// Tells whether a read of this many bytes could go on without waiting, and does not wait itself.
// After false, the caller is expected to ask again later.
bool AudioEngineFile::bufferedAhead(uint32_t need) {
    if (!ring)
        return true;
    RingBlock* held = blockHolding(position);
    uint32_t at = position;
    uint32_t ahead = 0;
    // Adds up ready blocks that join without a gap. At position 5000, full blocks of 4096 at 4096
    // and 8192 give 3192 + 4096 = 7288 bytes.
    for (RingBlock* block = held; block && ahead < need; block = blockHolding(at)) {
        ahead += block->offset + block->fill - at;
        at = block->offset + block->fill;
    }
    // Enough, or the source's end or failure before it: the read does not wait.
    if (ahead >= need || blockEndingAt(at))
        return true;
    // Ask the thread for what is missing, unless it is reading already.
    if (!serviceThread || fillPending() || cancelled.load(std::memory_order_acquire))
        return false;
    // Nothing is held at the position, so the ring starts over there. Both blocks can be changed
    // freely because no fill is pending, as was just checked.
    if (!held) {
        blocks[1].state.store(kRingBlockEmpty, std::memory_order_release);
        blocks[0].offset = position;
        blocks[0].fill = 0;
        pendingFills.fetch_add(1, std::memory_order_acq_rel);
        blocks[0].state.store(kRingBlockAsked, std::memory_order_release);
    } else if (held->offset + held->fill == at) {
        // Just the held block lies ahead, so the other one is free. When both already join up,
        // neither can be given away until the reader has moved on.
        requestBlockAfter(held);
    }
    return false;
}

int32_t AudioEngineFile::bufferedPercent() const {
    if (!ring || ringSize == 0)
        return 0;
    uint64_t ahead = 0;
    for (const RingBlock& block : blocks)
        if (block.state.load(std::memory_order_acquire) == kRingBlockReady &&
            block.offset + block.fill > position)
            ahead += block.offset + block.fill - std::max(block.offset, position);
    // Measured against the whole ring and rounded down: 7288 bytes ahead in a ring of 8192 are 88
    // percent.
    return int32_t(std::min<uint64_t>(ahead * 100 / ringSize, 100));
}

// Joins the first shared thread found, or starts one; a file that wants its own thread skips the
// search. The lock is held across both steps so that two files cannot each start a shared thread.
AudioEngineResult AudioEngineFile::attachServiceThread() {
    AudioFileThread* thread = nullptr;
    AudioLockScope scope(audioEngineGlobals().fileThreadLock);
    if (!ownServiceThread())
        for (AudioEngineListNode* node = audioEngineGlobals().fileThreads.next;
             node != &audioEngineGlobals().fileThreads; node = node->next) {
            auto* candidate = static_cast<AudioFileThread*>(node->owner);
            if (candidate->kind == kAudioFileThreadShared) {
                thread = candidate;
                break;
            }
        }
    if (!thread) {
        thread = VIREO_AUDIO_NEW(AudioFileThread);
        if (!thread)
            return kAudioResultOutOfMemory;
        AudioEngineResult result =
            thread->start(ownServiceThread() ? kAudioFileThreadDedicated : kAudioFileThreadShared,
                          ownServiceThread(), system);
        if (result != kAudioResultOk) {
            audioDelete(thread);
            return result;
        }
    }
    threadNode.owner = this;
    thread->addFile(this);
    serviceThread = thread;
    return kAudioResultOk;
}

// The pointer is cleared before the thread lets go of the file, which also makes a repeated call
// do nothing. A shared thread is left running.
void AudioEngineFile::detachServiceThread() {
    AudioFileThread* thread = serviceThread;
    if (!thread)
        return;
    serviceThread = nullptr;
    thread->removeFile(this);
    // A network stream's own thread goes with its file.
    if (thread->dedicated)
        AudioFileThread::release(thread);
}

// Serves any offset from a source that runs forwards only. Bytes below replayFill are copied from
// the replay buffer, those between it and fetched are gone, and those beyond fetched are reached
// by reading on.
AudioEngineResult AudioEngineFile::readSequential(uint32_t offset, uint8_t* buffer, uint32_t size,
                                                  uint32_t* done) {
    *done = 0;
    uint8_t scratch[4096];
    while (*done < size) {
        uint32_t at = offset + *done;
        if (at < replayFill) {
            uint32_t take = std::min(size - *done, replayFill - at);
            std::memcpy(buffer + *done, replay + at, take);
            *done += take;
            continue;
        }
        if (at < fetched)
            return kAudioResultCannotSeek;
        bool skipping = at > fetched;
        uint8_t* into = skipping ? scratch : buffer + *done;
        // Skipping goes through the scratch buffer in pieces: from 1000 to 10000 it reads 4096,
        // 4096 and 808 bytes.
        uint32_t want = skipping ? std::min<uint32_t>(at - fetched, sizeof scratch) : size - *done;
        uint32_t got = 0;
        AudioEngineResult result = readAt(fetched, into, want, &got);
        // The replay buffer must hold an unbroken run from byte 0, so it grows only while it has
        // kept up with the source. If its allocation fails, fetched moves ahead and the buffer
        // stays unused.
        if (got && fetched == replayFill && fetched < kReplayBytes) {
            if (!replay)
                replay = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(kReplayBytes, 0));
            if (replay) {
                uint32_t keep = std::min(got, kReplayBytes - fetched);
                std::memcpy(replay + fetched, into, keep);
                replayFill += keep;
            }
        }
        fetched += got;
        if (!skipping)
            *done += got;
        // A read that brings nothing counts as the end even without an error, or the loop would
        // spin.
        if (result != kAudioResultOk || got == 0)
            return result == kAudioResultOk ? kAudioResultEndOfFile : result;
    }
    return kAudioResultOk;
}

// ---- disk file ----

AudioDiskFile::~AudioDiskFile() {
    // Closed here because the base destructor can no longer reach this class's closeKind.
    closeKind();
}

AudioEngineResult AudioDiskFile::openKind(const char* source, uint32_t* sizeOut) {
    if (!source)
        return kAudioResultInvalidParameter;
    // Opened without waiting: a named pipe or a device in a sound file's place would block the open, and
    // is refused below as any file that is not a regular one.
    descriptor = ::open(source, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return errno == ENOENT ? kAudioResultFileNotFound : kAudioResultFileError;
    struct stat info {};
    // The size has to fit the signed 32-bit length, where a larger one would turn negative and
    // pass for unknown.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0x7FFFFFFF) {
        ::close(descriptor);
        descriptor = -1;
        return kAudioResultFileError;
    }
    *sizeOut = uint32_t(info.st_size);
    return kAudioResultOk;
}

AudioEngineResult AudioDiskFile::closeKind() {
    if (descriptor >= 0)
        ::close(descriptor);
    // Marks the file as closed, so that the destructor does not close the same descriptor number
    // twice.
    descriptor = -1;
    return kAudioResultOk;
}

AudioEngineResult AudioDiskFile::readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) {
    // Reads from other threads than the owning system's (loaders, streams) never reach the disk at once.
    uint64_t thread = 0;
    AudioPlatform::getCurrentThreadId(&thread);
    // The owning system's thread reads without the lock, and so does a file that belongs to no
    // system.
    const bool foreign = system && thread != system->ownerThreadId;
    if (foreign)
        AudioPlatform::lockFileAccess(true);
    AudioEngineResult result = readDescriptor(offset, buffer, size, done);
    if (foreign)
        AudioPlatform::lockFileAccess(false);
    return result;
}

// pread takes its own offset, so no file position is shared between threads. It may return less
// than asked or be interrupted by a signal, hence the loop; bytes read before an error are still
// reported.
AudioEngineResult AudioDiskFile::readDescriptor(uint32_t offset, void* buffer, uint32_t size,
                                                uint32_t* done) {
    uint32_t total = 0;
    while (total < size) {
        ssize_t got =
            ::pread(descriptor, static_cast<uint8_t*>(buffer) + total, size - total, off_t(offset) + total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *done = total;
            return kAudioResultFileError;
        }
        if (got == 0)
            break;
        total += uint32_t(got);
    }
    *done = total;
    return total < size ? kAudioResultEndOfFile : kAudioResultOk;
}

// ---- memory file ----

AudioEngineResult AudioMemoryFile::openKind(const char*, uint32_t* sizeOut) {
    // The data pointer must be set before the open; the source text is ignored. Reads copy from
    // that memory each time, so it has to stay valid while the file is in use.
    if (!data)
        return kAudioResultInvalidParameter;
    *sizeOut = dataSize;
    return kAudioResultOk;
}

AudioEngineResult AudioMemoryFile::readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) {
    // An offset past the end leaves nothing instead of wrapping below zero. With 100 bytes of
    // data, 20 asked for at 90 give 10 and end of file.
    uint32_t available = offset < dataSize ? dataSize - offset : 0;
    uint32_t count = std::min(size, available);
    if (count)
        std::memcpy(buffer, data + offset, count);
    *done = count;
    return count < size ? kAudioResultEndOfFile : kAudioResultOk;
}

// ---- host callback file ----

namespace {

// The file's own callback, else the fallback set's.
template <typename Callback> Callback callbackOr(Callback own, Callback fallback) {
    return own ? own : fallback;
}

// How long the reading thread sleeps between looks at a pending asynchronous request.
constexpr uint32_t kCallbackAsyncPollMs = 1;

} // namespace

// Each callback is chosen separately, so a file may replace just its read and keep the rest of the
// fallback set.
AudioCallbackFile::AudioCallbackFile(const AudioFileCallbacks& own, const AudioFileCallbacks* fallback)
    : m_callbacks(own) {
    if (fallback) {
        m_callbacks.open = callbackOr(own.open, fallback->open);
        m_callbacks.close = callbackOr(own.close, fallback->close);
        m_callbacks.read = callbackOr(own.read, fallback->read);
        m_callbacks.seek = callbackOr(own.seek, fallback->seek);
        m_callbacks.asyncRead = callbackOr(own.asyncRead, fallback->asyncRead);
        m_callbacks.asyncCancel = callbackOr(own.asyncCancel, fallback->asyncCancel);
    }
    // The name is the host's to interpret (it need not be text at all).
    flags &= ~kAudioFileKeepName;
    // An asynchronous request carries its own offset and needs no seek. With neither of the two,
    // clearing the flag sends reads through readSequential.
    if (!m_callbacks.seek && !m_callbacks.asyncRead)
        flags &= ~kAudioFileCanSeek;
}

AudioCallbackFile::~AudioCallbackFile() {
    closeKind();
    if (m_pendingLock)
        AudioPlatform::deleteCriticalSection(m_pendingLock, false);
}

AudioEngineResult AudioCallbackFile::openKind(const char* source, uint32_t* sizeOut) {
    if (!m_callbacks.usable())
        return kAudioResultInvalidParameter;
    // Only asynchronous reads have a request to guard. A lock left from an earlier open is used
    // again.
    if (m_callbacks.asyncRead && !m_pendingLock) {
        AudioEngineResult made = AudioPlatform::createCriticalSection(&m_pendingLock, false);
        if (made != kAudioResultOk)
            return made;
    }
    uint32_t size = 0;
    AudioEngineResult result =
        m_callbacks.open(source, (flags & kAudioFileWideName) ? 1 : 0, &size, &m_handle, &m_userData);
    if (result != kAudioResultOk)
        return result;
    m_isOpen = true;
    m_sourcePosition = 0;
    *sizeOut = size;
    return kAudioResultOk;
}

AudioEngineResult AudioCallbackFile::closeKind() {
    if (!m_isOpen)
        return kAudioResultOk;
    // Cleared before the callback runs, so the host's close is called once per successful open.
    m_isOpen = false;
    return m_callbacks.close ? m_callbacks.close(m_handle, m_userData) : kAudioResultOk;
}

// Turns the host's asynchronous read into a blocking one. The request lives on this stack frame,
// so the method must not return while the host still holds it, even after a cancel.
AudioEngineResult AudioCallbackFile::readAsync(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) {
    AudioFileAsyncRequest request;
    request.handle = m_handle;
    request.userData = m_userData;
    request.offset = offset;
    request.size = size;
    request.buffer = buffer;
    // Set before the host sees the request, as it may complete it before asyncRead returns.
    request.result.store(kAudioResultNotReady, std::memory_order_relaxed);
    {
        AudioLockScope scope(m_pendingLock);
        // Made known before the host is called, so that a cancel from another thread can reach a
        // request that is just starting.
        m_pending = &request;
    }
    AudioEngineResult result = m_callbacks.asyncRead(&request, m_userData);
    // A request the host took is its own until it completes it (cancelled or not).
    if (result == kAudioResultOk)
        while ((result = request.result.load(std::memory_order_acquire)) == kAudioResultNotReady)
            AudioPlatform::sleep(kCallbackAsyncPollMs);
    {
        // Withdrawn under the lock: once this is done, cancelKind cannot pass on a request whose
        // stack frame is about to end.
        AudioLockScope scope(m_pendingLock);
        if (m_pending == &request)
            m_pending = nullptr;
    }
    *done = result == kAudioResultOk || result == kAudioResultEndOfFile
                ? std::min(request.bytesDone.load(std::memory_order_acquire), size)
                : 0;
    return result;
}

AudioEngineResult AudioCallbackFile::readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) {
    *done = 0;
    if (!m_isOpen)
        return kAudioResultFileError;
    AudioEngineResult result = kAudioResultOk;
    uint32_t got = 0;
    if (m_callbacks.asyncRead) {
        result = readAsync(offset, buffer, size, &got);
    } else {
        // Reads that follow on from each other need no seek. If the seek fails, m_sourcePosition
        // keeps its old value and the next read at this offset tries again.
        if (offset != m_sourcePosition) {
            if (!m_callbacks.seek)
                return kAudioResultCannotSeek;
            result = m_callbacks.seek(m_handle, offset, m_userData);
            if (result != kAudioResultOk)
                return result;
            m_sourcePosition = offset;
        }
        result = m_callbacks.read(m_handle, buffer, size, &got, m_userData);
    }
    // Keeps the host's own answer, before a short read is turned into end of file below.
    lastReadResult = result;
    got = std::min(got, size);
    m_sourcePosition = offset + got;
    *done = got;
    if (result == kAudioResultOk && got < size)
        result = kAudioResultEndOfFile;
    return result;
}

// Called while another thread may be waiting in readAsync. The lock keeps the request alive during
// the callback, so asyncCancel must not itself wait for that read to return.
void AudioCallbackFile::cancelKind() {
    if (!m_pendingLock || !m_callbacks.asyncCancel)
        return;
    AudioLockScope scope(m_pendingLock);
    if (m_pending)
        m_callbacks.asyncCancel(m_pending, m_userData);
}

void AudioCallbackFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioCallbackFile)));
}

// The reported flag goes through reportMemoryOnce with the sums below. The ring counts its extra
// byte, and the replay buffer its full capacity however little it holds.
AudioEngineResult AudioEngineFile::reportMemory(AudioMemoryUsage* report) {
    return reportMemoryOnce(&reported, report, [this](AudioMemoryUsage* into) {
        reportKindMemory(into);
        if (ring)
            AudioMemoryUsage::add(into, 0, kAudioMemoryCategoryFile, ringSize + 1);
        if (replay)
            AudioMemoryUsage::add(into, 0, kAudioMemoryCategoryFile, kReplayBytes);
        return kAudioResultOk;
    });
}

// The kinds report in place of this method, not in addition to it: the size of a derived class
// already includes this base.
void AudioEngineFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioEngineFile)));
}

void AudioDiskFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioDiskFile)));
}

void AudioMemoryFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioMemoryFile)));
}

} // namespace vireo
