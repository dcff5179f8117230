#pragma once
// The SDK's output-stream interface: writeBytes writes a number of bytes and answers how many it wrote;
// the 32-bit word and the three-float vector are written through it in the machine's byte order.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class SdkWriteStream {
public:
    virtual ~SdkWriteStream() = default;
    // Writes count bytes of source; the number written (fewer, down to 0, when the stream has no room).
    virtual uint32_t writeBytes(const void* source, uint32_t count) = 0;

    uint32_t writeWord(uint32_t value) { return writeBytes(&value, sizeof(value)); }
    uint32_t writeVector(const Vector3& value) {
        const float xyz[3] = {value.x, value.y, value.z};
        return writeBytes(xyz, sizeof(xyz));
    }
};

} // namespace vireo::physicssdk
