#pragma once
// Small frame and vector routines the convex kernels share: rotations into and out of an axis frame,
// one frame expressed in another, and the relative pose of two shape poses.

#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cmath>
#include <limits>

namespace vireo::physicssdk {

inline Vector3 kernelAdd(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 kernelSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 kernelScale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}
inline Vector3 kernelCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vector3 kernelNegate(const Vector3& a) {
    return Vector3{-a.x, -a.y, -a.z};
}
// a / |a| for any non-zero finite a; zero for the zero vector and for one that is not finite. A vector so
// short that its squared length falls below the normal floats (a sliver triangle's normal: the squares
// keep only a few bits and the result was up to a fifth too long or short, or zero), or so long that it
// overflows, is first divided by its largest component.
inline Vector3 kernelUnitOrZero(const Vector3& a) {
    const float l2 = a.lengthSquared();
    if (l2 >= std::numeric_limits<float>::min() && l2 <= std::numeric_limits<float>::max()) {
        return kernelScale(a, 1.0f / std::sqrt(l2));
    }
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) {
        return Vector3{0, 0, 0};
    }
    const float largest = std::fmax(std::fabs(a.x), std::fmax(std::fabs(a.y), std::fabs(a.z)));
    if (!(largest > 0.0f)) {
        return Vector3{0, 0, 0};
    }
    // Divided, not multiplied by a reciprocal, which would overflow or lose bits at either end.
    const Vector3 scaled{a.x / largest, a.y / largest, a.z / largest};
    return kernelScale(scaled, 1.0f / std::sqrt(scaled.lengthSquared()));
}

// A direction of the frame's own coordinates in the world, and back.
inline Vector3 frameRotateOut(const AxisFrame& frame, const Vector3& local) {
    return Vector3{local.x * frame.xAxis.x + local.y * frame.yAxis.x + local.z * frame.zAxis.x,
                   local.x * frame.xAxis.y + local.y * frame.yAxis.y + local.z * frame.zAxis.y,
                   local.x * frame.xAxis.z + local.y * frame.yAxis.z + local.z * frame.zAxis.z};
}
inline Vector3 frameRotateIn(const AxisFrame& frame, const Vector3& world) {
    return Vector3{world.dot(frame.xAxis), world.dot(frame.yAxis), world.dot(frame.zAxis)};
}
inline Vector3 framePointIn(const AxisFrame& frame, const Vector3& world) {
    return frameRotateIn(frame, kernelSub(world, frame.origin));
}

// inner expressed in outer's coordinates: it carries inner's local coordinates into outer's.
inline AxisFrame frameRelativeTo(const AxisFrame& outer, const AxisFrame& inner) {
    AxisFrame out;
    out.xAxis = frameRotateIn(outer, inner.xAxis);
    out.yAxis = frameRotateIn(outer, inner.yAxis);
    out.zAxis = frameRotateIn(outer, inner.zAxis);
    out.origin = framePointIn(outer, inner.origin);
    return out;
}

// A plane (unit normal n, distance d: n . p + d = 0) of one frame's coordinates in another's, given the
// frame that carries the first coordinates into the second.
inline void kernelPlaneInto(const AxisFrame& carry, const Vector3& normal, float distance, Vector3& outNormal,
                            float& outDistance) {
    outNormal = frameRotateOut(carry, normal);
    outDistance = distance - outNormal.dot(carry.origin);
}

// The pose of shape a in shape b's frame: position then rotation, seven values.
struct KernelRelativePose {
    float values[7];
};
KernelRelativePose kernelRelativePose(const Vector3& positionA, const Quaternion& rotationA,
                                      const Vector3& positionB, const Quaternion& rotationB);
// The largest absolute difference of the seven values.
float kernelPoseDifference(const float (&stored)[7], const KernelRelativePose& current);

// The tolerance of the cached polygon pairs and lists: a relative pose within it in every value reuses
// them. Edge cross products whose components are all within kEdgeParallelTolerance are parallel edges.
inline constexpr float kPoseCacheTolerance = 1.0e-4f;
inline constexpr double kEdgeParallelTolerance = 1.0e-6;

// The edge cross product axis, or false for parallel edges.
bool kernelEdgeAxis(const Vector3& a, const Vector3& b, Vector3& axis);

} // namespace vireo::physicssdk
