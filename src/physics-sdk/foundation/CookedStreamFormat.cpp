// The cooked chunk header reader.
#include "physics-sdk/foundation/CookedStreamFormat.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsStream.h"

namespace vireo::physicssdk {

bool readCookedHeader(uint8_t tag0, uint8_t tag1, uint8_t tag2, uint8_t tag3, uint32_t& versionOut,
                      bool& swapOut, PhysicsStream& stream) {
    // A wrong magic leaves the stream four bytes on, a wrong tag eight, as nothing is rewound.
    const uint8_t b0 = stream.readByte();
    const uint8_t b1 = stream.readByte();
    const uint8_t b2 = stream.readByte();
    const uint8_t b3 = stream.readByte();
    if (b0 != 'Z' || b1 != 'E' || b2 != 'B') {
        return false;
    }
    // The tag is compared byte by byte and needs no swap; the version is the first value that
    // does, so the order byte has to be decoded before it.
    const bool swap = (b3 & kCookedByteOrderNativeBit) == 0;
    swapOut = swap;
    uint8_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
    readCookedBytes4(t0, t1, t2, t3, stream);
    if (t0 != tag0 || t1 != tag1 || t2 != tag2 || t3 != tag3) {
        return false;
    }
    versionOut = readCookedU32(swap, stream);
    return true;
}

} // namespace vireo::physicssdk
