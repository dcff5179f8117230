#pragma once
// Where the SDK's objects draw their debug view: lines and arrows in world space with a 0xRRGGBB or
// 0xAARRGGBB colour word, and the axes, oriented boxes and circles the actors and shapes draw, which are
// made of lines unless the buffer draws them itself. Implemented by whoever collects the drawing.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;
    virtual void addLine(const Vector3& start, const Vector3& end, uint32_t colour) = 0;
    // An arrow from origin along the unit direction, of the given length.
    virtual void addArrow(const Vector3& origin, const Vector3& direction, float length, uint32_t colour) = 0;
    // The pose's three axes from its position, each of the given length, in the three colours (x, y, z).
    virtual void addAxes(const Matrix3x4& pose, const uint32_t (&colours)[3], float length);
    // The twelve edges of an oriented box.
    virtual void addBox(const OrientedBox& box, uint32_t colour);
    // A circle of segments lines about the pose's position in the plane of its first two axes.
    virtual void addCircle(uint32_t segments, const Matrix3x4& pose, uint32_t colour, float radius);
};

} // namespace vireo::physicssdk
