#pragma once
// Where the SDK's objects draw their debug view: lines and arrows in world space with a 0xRRGGBB or
// 0xAARRGGBB colour word. Implemented by whoever collects the drawing.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    virtual void addLine(const Vector3& start, const Vector3& end, uint32_t colour) = 0;
    // An arrow from origin along the unit direction, of the given length.
    virtual void addArrow(const Vector3& origin, const Vector3& direction, float length, uint32_t colour) = 0;
};

} // namespace vireo::physicssdk
