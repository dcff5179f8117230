#pragma once
// Contacts of the round and flat kinds: sphere, capsule and plane against each other and against a box,
// and a box against a plane. Each pair has a kernel on axis frames and the kind's sizes, which reports
// every point whose separation is at most a given margin, and the entry the kernel table holds, which
// runs that kernel with the layer's contact margin and resting depth (NarrowPhaseKernel.h).
//
// What the kernels read of a shape: a sphere is its frame's origin and its radius; a capsule is the
// segment from -halfLength to +halfLength along its frame's x axis, grown by its radius; a plane is its
// frame's origin and x axis, its solid side where (p - origin) . xAxis <= 0; a box is its half extents
// along its frame's axes.
//
// Every contact follows the kernel contract: the normal is a world unit vector from shape 1 towards shape
// 0, the separation is the signed distance between the two surfaces along it (negative in penetration)
// and both features are 0. The point is half way between the two surfaces' points, so it does not depend
// on which shape is first. Where the two shapes' cores meet (coincident sphere centres, a sphere centre on
// a capsule's segment, capsule segments that meet) the normal is shape 1's local y axis, the one direction
// both sides agree on; a capsule's y axis is across its segment.
//
// How many points: one for a sphere against anything; a capsule against a plane, its two segment ends
// (one when they coincide); two parallel capsules, the two ends of the stretch where their segments lie
// side by side (and their closest pair as well when it lies deeper, where they cross), other capsules the
// one closest pair; a capsule against a box, the two ends of the part of
// its segment over the box face nearest to it, or the one closest point where no face is nearest; a box
// against a plane, at most kMaxPlaneBoxContacts of its corners, the deepest first.

#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

// A box lying on a plane has four corners on it; more than four come within the margin only for a box
// thinner than the margin or sunk deep, where the four deepest hold it.
inline constexpr uint32_t kMaxPlaneBoxContacts = 4;
// Two capsule segments count as parallel when the cosine of their angle is at least this (about 1.8
// degrees), so a capsule lying along another keeps two points and does not rock about one.
inline constexpr float kCapsuleParallelCosine = 0.9995f;
// A stretch of segment shorter than this gives one point, not two at the same place.
inline constexpr float kPrimitiveContactMergeDistance = 1e-4f;
// The closest point of a capsule segment to a box is searched by golden sections of the segment: this
// many shrink the search interval by 0.618 each (to 1e-8 of the segment's length).
inline constexpr uint32_t kCapsuleBoxSearchSteps = 40;

// ---- the kernels on axis frames ----

bool collideSphereSphereFrames(const AxisFrame& frame0, float radius0, const AxisFrame& frame1, float radius1,
                               float margin, ContactSink& sink);
bool collideSpherePlaneFrames(const AxisFrame& frame0, float radius0, const AxisFrame& planeFrame1,
                              float margin, ContactSink& sink);
bool collideSphereCapsuleFrames(const AxisFrame& frame0, float radius0, const AxisFrame& frame1,
                                float radius1, float halfLength1, float margin, ContactSink& sink);
bool collideSphereBoxFrames(const AxisFrame& frame0, float radius0, const AxisFrame& frame1,
                            const float (&halfExtents1)[3], float margin, ContactSink& sink);
bool collidePlaneCapsuleFrames(const AxisFrame& planeFrame0, const AxisFrame& frame1, float radius1,
                               float halfLength1, float margin, ContactSink& sink);
bool collidePlaneBoxFrames(const AxisFrame& planeFrame0, const AxisFrame& frame1,
                           const float (&halfExtents1)[3], float margin, ContactSink& sink);
bool collideCapsuleCapsuleFrames(const AxisFrame& frame0, float radius0, float halfLength0,
                                 const AxisFrame& frame1, float radius1, float halfLength1, float margin,
                                 ContactSink& sink);
bool collideCapsuleBoxFrames(const AxisFrame& frame0, float radius0, float halfLength0,
                             const AxisFrame& frame1, const float (&halfExtents1)[3], float margin,
                             ContactSink& sink);

// The signed distance from a point to a box (negative inside), the unit normal of the box's surface there
// (outwards, towards the point) and the axis of the box face that point is nearest to or in front of (-1
// when the point is beside an edge or a corner). Local to the box: the box is centred on the origin.
struct BoxPointDistance {
    float distance;
    Vector3 normal;
    Vector3 surfacePoint;
    int faceAxis;
};
BoxPointDistance boxPointDistance(const float (&halfExtents)[3], const Vector3& point);

// ---- the entries of the kernel table ----

// Each runs its kernel with kKernelContactMargin on the shapes' geometry records and the axis frames of
// their poses, its separations moved by kKernelRestingDepth less the pair's contact distance, as the
// box-box entry does: a resting pair settles kKernelRestingDepth deep and keeps its points. The first
// geometry is the lower kind of the table's index.
bool collideSphereSphereInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext);
bool collideSpherePlaneInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext);
bool collideSphereCapsuleInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                 const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                 const NarrowPhaseContext& workContext);
bool collideSphereBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                             const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                             const NarrowPhaseContext& workContext);
bool collidePlaneCapsuleInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext);
bool collidePlaneBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                            const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                            const NarrowPhaseContext& workContext);
bool collideCapsuleCapsuleInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                  const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                  const NarrowPhaseContext& workContext);
bool collideCapsuleBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext);

// Puts the entries above into the table's entries that hold none (sphere 1, plane 2, capsule 3, box 5).
void installPrimitiveKernels();

} // namespace vireo::physicssdk
