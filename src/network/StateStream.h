#pragma once
// The serializer that replicated components and script values write their state through, and read it
// back with: one call per value, the same code in both directions, chosen by the stream's direction.
//
// A stream may carry a delta state: the bytes of the values as they were last sent (or received) for the
// same replica, and a byte vector that collects this pass's values in the same order. With a delta state
// each value costs one bit when it has not changed; without one, values travel in full.
//
// Byte form of both states (host byte order, no alignment, no gaps): each value in call order, bool and
// byte 1 byte, int16 2, int32 and float 4 (a vector 12, a quaternion 16), a replica id its 12-byte record,
// a string or byte block a 32-bit length followed by its bytes. Values missing from the previous state
// count as zero (empty strings and blocks).
//
// Reads never stop the pass: a read past the end clears ok (for every value but strings) and the caller
// checks ok afterwards. On the writing side ok is cleared only by a replica id that no wire form can
// carry; such a message must not be sent.
#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class BitStream;
struct ReplicaId;
struct Vector3;
struct Quaternion;

class TextCompressor;

using ByteVector = DynamicArray<uint8_t>;

// The shared text compressor for the length of a scope: every peer holds it, so it is there whenever a
// network runs; without one it is made for the scope (and its code tree built, which costs).
class SharedTextCompressorUse {
public:
    SharedTextCompressorUse();
    ~SharedTextCompressorUse();
    SharedTextCompressorUse(const SharedTextCompressorUse&) = delete;
    SharedTextCompressorUse& operator=(const SharedTextCompressorUse&) = delete;
    const TextCompressor* get() const;

private:
    bool made;
};

// The capacity, in bytes with the terminator, of a string value.
inline constexpr int32_t kStateStringCapacity = 4096;

class StateStream {
public:
    // With a delta state: previousState (may be null, not owned) holds previousSize bytes; newState (not
    // owned) receives this pass's values from its start.
    StateStream(BitStream* stream, ByteVector* newState, const uint8_t* previousState, uint32_t previousSize,
                bool reading);
    // Without a delta state: every value travels in full.
    StateStream(BitStream* stream, bool reading);
    StateStream(const StateStream&) = delete;
    StateStream& operator=(const StateStream&) = delete;

    void serializeBool(bool& value);
    void serializeByte(uint8_t& value);
    void serializeInt16(int16_t& value);
    void serializeInt32(int32_t& value);
    // A float counts as unchanged only while it is strictly closer than tolerance to the value last stored;
    // a tolerance of 0 or less sends it in every pass.
    void serializeFloat(float& value, float tolerance);
    void serializeVector3(Vector3& value, float tolerance);
    void serializeQuaternion(Quaternion& value, float tolerance);
    void serializeReplicaId(ReplicaId& value);
    // length bytes at bytes, given by the caller in both directions.
    void serializeBytes(uint8_t* bytes, uint32_t length);
    void serializeString(String& value);

    bool isReading() const { return reading; }
    bool hasChanged() const { return changed; }
    bool isOk() const { return ok; }
    bool hasDeltaState() const { return newState != nullptr; }
    BitStream* getStream() const { return stream; }

private:
    // ---- previous and new state ----
    void takePrevious(void* value, uint32_t size);
    void takePreviousBlock(ByteVector* block);
    void store(const void* value, uint32_t size);
    void storeBlock(const void* bytes, uint32_t length);

    // ---- one value ----
    template <typename T, typename Write, typename Read, typename Same>
    void serializeValue(T& value, Write write, Read read, Same same);
    void serializeFloatBits(float& value, float tolerance);

    BitStream* stream = nullptr;
    int32_t previousPosition = 0;
    const uint8_t* previousState = nullptr;
    uint32_t previousSize = 0;
    ByteVector* newState = nullptr;
    int32_t newPosition = 0;
    bool changed = false;
    bool reading = false;
    bool ok = true;
};

} // namespace vireo
