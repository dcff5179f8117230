#pragma once
// The world-space records the primitive tests take: a sphere, a capsule (its core segment and radius), a
// triangle, and the box form of the sweep and overlap tests. Shapes turn into these through their cached
// global pose; the tests themselves know nothing of shapes or bodies.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

struct Sphere {
    Vector3 centre;
    float radius;
};

// The capsule's surface is every point at distance radius from its core segment.
struct Capsule {
    Segment segment;
    float radius;
};

// Vertices A, B and C, in that order.
using Triangle = TriangleVertices;

// A box as the sweep and overlap tests take it. axes is the transpose of the box rotation: its rows are
// the box's local x, y and z axes in world space, so axes.transformInto(worldDirection) gives box-local
// components and axes.transposeTransformInto(localVector) world ones.
struct SweepBox {
    Vector3 centre;
    Vector3 extents;
    Matrix3x3 axes;

    // Half extents copied; the centre, or the origin when null; the axes, transposed from rotation, or the
    // identity when null.
    static SweepBox& fromParts(SweepBox& out, const Vector3& halfExtents, const Vector3* centre,
                               const Matrix3x3* rotation) {
        out.extents = halfExtents;
        if (centre != nullptr)
            out.centre = *centre;
        else
            out.centre.set(0.0f, 0.0f, 0.0f);
        if (rotation != nullptr)
            rotation->transposeInto(out.axes);
        else
            out.axes.setIdentity();
        return out;
    }
    static SweepBox& fromOrientedBox(SweepBox& out, const OrientedBox& box) {
        return fromParts(out, box.extents, &box.centre, &box.rotation);
    }
};

} // namespace vireo::physicssdk
