/*
 * Moves integers, floats and arrays between memory and a stream, with an optional byte swap
 * applied after reading or before writing. Floats travel as 32-bit patterns, so they share the
 * integer swap. Index arrays take the narrowest width that their maximum allows, and that width is
 * not stored with them: writer and reader each derive it from the maximum they are given.
 */
#include "physics-sdk/foundation/CookedValues.h"

#include "physics-sdk/foundation/PhysicsStream.h"

#include <cstring>

namespace vireo::physicssdk {

void readCookedBytes4(uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d, PhysicsStream& stream) {
    a = stream.readByte();
    b = stream.readByte();
    c = stream.readByte();
    d = stream.readByte();
}

uint16_t readCookedU16(bool swap, PhysicsStream& stream) {
    const uint16_t v = stream.readWord();
    return swap ? cookedSwap16(v) : v;
}

uint32_t readCookedU32(bool swap, PhysicsStream& stream) {
    const uint32_t v = stream.readDword();
    return swap ? cookedSwap32(v) : v;
}

float readCookedF32(bool swap, PhysicsStream& stream) {
    // The swap is done on the integer bits, because a float holding bytes in the wrong order could
    // be a NaN whose pattern does not survive being copied.
    const uint32_t bits = readCookedU32(swap, stream);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void writeCookedU16(uint16_t value, bool swap, PhysicsStream& stream) {
    stream.storeWord(swap ? cookedSwap16(value) : value);
}

void writeCookedU32(uint32_t value, bool swap, PhysicsStream& stream) {
    stream.storeDword(swap ? cookedSwap32(value) : value);
}

void writeCookedF32(float value, bool swap, PhysicsStream& stream) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    if (swap) {
        bits = cookedSwap32(bits);
    }
    stream.storeBuffer(&bits, 4);
}

void readCookedU32Array(uint32_t* destination, uint32_t count, bool swap, PhysicsStream& stream) {
    stream.readBuffer(destination, count * 4u);
    if (!swap) {
        return;
    }
    uint32_t i = 0;
    // Whole groups of four come first, then the remainder: a count of 10 swaps 0 to 7 here and 8
    // and 9 in the loop below.
    for (; i + 4 <= count; i += 4) {
        destination[i] = cookedSwap32(destination[i]);
        destination[i + 1] = cookedSwap32(destination[i + 1]);
        destination[i + 2] = cookedSwap32(destination[i + 2]);
        destination[i + 3] = cookedSwap32(destination[i + 3]);
    }
    for (; i < count; ++i) {
        destination[i] = cookedSwap32(destination[i]);
    }
}

void writeCookedU16Array(const uint16_t* source, uint32_t count, bool swap, PhysicsStream& stream) {
    for (uint32_t i = 0; i < count; ++i) {
        writeCookedU16(source[i], swap, stream);
    }
}

void writeCookedF32Array(const void* source, uint32_t count, bool swap, PhysicsStream& stream) {
    const auto* bytes = static_cast<const unsigned char*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bits;
        // Copying each element out lets the source have any alignment and leaves the caller's data
        // unswapped.
        std::memcpy(&bits, bytes + 4 * static_cast<size_t>(i), 4);
        if (swap) {
            bits = cookedSwap32(bits);
        }
        stream.storeBuffer(&bits, 4);
    }
}

bool writeCookedHeader(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint32_t version, bool swap,
                       PhysicsStream& stream) {
    stream.storeByte('Z').storeByte('E').storeByte('B');
    // The order byte precedes the version so that a reader knows how to decode it.
    stream.storeByte(swap ? kCookedByteOrderSwapped : kCookedByteOrderNative);
    stream.storeByte(t0).storeByte(t1).storeByte(t2).storeByte(t3);
    writeCookedU32(version, swap, stream);
    return true;
}

uint32_t maxIndexValue(const uint32_t* values, uint32_t count) {
    // Starting at 0 gives an empty array the one-byte width in cookedIndexWidth.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (values[i] > largest) {
            largest = values[i];
        }
    }
    return largest;
}

uint32_t cookedIndexWidth(uint32_t maximum) {
    // The limits are inclusive of the largest value that fits: 255 takes one byte, 256 and 65535
    // take two, 65536 takes four.
    if (maximum < 256) {
        return 1;
    }
    return maximum <= 0xFFFF ? 2 : 4;
}

void writeCookedIndexArray(uint32_t maximum, uint32_t count, const uint32_t* source, PhysicsStream& stream,
                           bool swap) {
    // The maximum must cover every source value, since the narrow casts keep only the low bits:
    // with a maximum of 200, an entry of 300 would be stored as 44.
    const uint32_t width = cookedIndexWidth(maximum);
    for (uint32_t i = 0; i < count; ++i) {
        if (width == 1) {
            stream.storeByte(static_cast<uint8_t>(source[i]));
        } else if (width == 2) {
            writeCookedU16(static_cast<uint16_t>(source[i]), swap, stream);
        } else {
            writeCookedF32Array(source + i, 1, swap, stream);
        }
    }
}

void readCookedIndexArray(uint32_t maximum, uint32_t count, uint32_t* destination, PhysicsStream& stream,
                          bool swap) {
    // The maximum has to select the same width as it did for the writer, or this array and
    // whatever follows it in the stream are misread.
    const uint32_t width = cookedIndexWidth(maximum);
    if (width == 4) {
        readCookedU32Array(destination, count, swap, stream);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Narrow values are widened one at a time, as the stream's elements are smaller than the
        // destination's; single bytes have no order to swap.
        destination[i] = width == 1 ? stream.readByte() : readCookedU16(swap, stream);
    }
}

} // namespace vireo::physicssdk
