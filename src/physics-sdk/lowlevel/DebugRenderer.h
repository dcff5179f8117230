#pragma once
// The receiver of the SDK's debug drawing in the low-level layer's form: lines between two world points and
// circles in a frame, each with a 32-bit colour word. Implemented by whoever collects the drawing.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer {
public:
    virtual ~DebugRenderer() = default;
    virtual void addLine(const Vector3& start, const Vector3& end, uint32_t colour) = 0;
    // A circle of the radius about the frame's origin in the plane of its first two axes; the parameter
    // chooses the circle's style, full a whole circle rather than its half.
    virtual void addCircle(uint32_t parameter, const Matrix3x4& frame, uint32_t colour, float radius,
                           bool full) = 0;
};

} // namespace vireo::physicssdk
