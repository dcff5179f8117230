#pragma once
// The receiver of the SDK's debug drawing in the low-level layer's form: lines between two world points,
// rays, oriented boxes, triangles, circles in a frame and point markers, each with a 32-bit colour word
// (0xAARRGGBB). Implemented by whoever collects the drawing; a receiver that keeps only lines and circles
// gets the other primitives as lines.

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
    // The line from origin to origin + direction x length.
    virtual void addRay(const Vector3& origin, const Vector3& direction, float length, uint32_t colour);
    // A box of the half extents along the rotation's columns about the centre: its twelve edges.
    virtual void addBox(const Vector3& centre, const Vector3& halfExtents, const Matrix3x3& rotation,
                        uint32_t colour);
    // The triangle's three edges.
    virtual void addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour);
    // A marker at the point: three axis-aligned lines of half length size through it.
    virtual void addPoint(const Vector3& position, float size, uint32_t colour);
};

} // namespace vireo::physicssdk
