#pragma once
// Contacts of a convex hull, a box, a sphere and a capsule (shape 0) against a heightfield (shape 1). Each
// kernel works in the heightfield's local frame (x along rows, y up, z along columns), reports every contact
// as soon as it finds it and keeps nothing between steps:
// - a convex hull or a box: its vertices in the heightfield's solid, its edges where they cross the grid's
//   edges (the walk of HeightfieldSurface.h), and the heightfield's active vertices inside it;
// - a sphere: the surface right under its centre or the features of the cells around it, as a capsule's end;
// - a capsule: each end sphere against the surface right under it or against the features of the cells
//   around it, then the capsule's segment against the grid edges and active vertices around both ends.
// Normals point from the heightfield towards the shape; features are 0 on shape 0 and the heightfield's
// solid triangle on shape 1. The grid rectangle under the shape and the extreme sample height in it reject
// a shape above (or, facing down, below) the local terrain before any per-vertex work.

#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConvexHullData;
class LowLevelHeightfield;

// The most vertices a hull's edges and polygons can name with their 8-bit indices: the convex kernel
// carries at most this many vertices into the heightfield's frame (a hull with more gives no contacts).
inline constexpr uint32_t kHeightfieldHullMostVertices = 256;
// The least cosine between a box's resolved vertex normal and the heightfield's vertex normal for which
// the vertex contact is kept.
inline constexpr float kVertexNormalMinDot = 0.1f;
// The fraction of a capsule's radius below which the direction from a surface feature to the capsule's
// axis is too short to serve as a normal (the surface normal serves instead), and within which an end
// over the surface touches it directly.
inline constexpr float kCapsuleDirectionFactor = 0.05f;

// ---- the kernels on frames ----

// The heightfield geometry's heightfield must not be null (the entries below answer false for a shape
// without one).
bool collideConvexHeightfieldFrames(const ConvexHullData& hull, const AxisFrame& hullFrame,
                                    const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                    ContactSink& sink);
bool collideBoxHeightfieldFrames(const BoxGeometry& box, const AxisFrame& boxFrame,
                                 const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                 ContactSink& sink);
// The sphere about its frame's origin: the capsule's end test for its one centre.
bool collideSphereHeightfieldFrames(float radius, const AxisFrame& sphereFrame,
                                    const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                    ContactSink& sink);
// The capsule's segment runs from -halfHeight to +halfHeight along its frame's x axis.
bool collideCapsuleHeightfieldFrames(const CapsuleGeometry& capsule, const AxisFrame& capsuleFrame,
                                     const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                     ContactSink& sink);

// For a point of the hull's space, the way out along a direction: false when the point lies on or outside
// a face's plane. Otherwise, when the face nearest to the point is also the one that faces the direction
// and that the direction leaves through first, its plane normal and the point's distance to it; else the
// direction itself and the distance along it to where it leaves the hull (a direction along no face
// normal leaves the normal and depth at the start values: the direction and kNegativeUnlimited negated).
bool penetrationAlongDirection(const ConvexHullData& hull, const Vector3& point, const Vector3& direction,
                               Vector3& normal, float& depth);
// The same for a point in a box's coordinates (centred, half extents along its axes): false unless the
// point is strictly inside; faces tried in the order +x, +y, +z, -x, -y, -z.
bool resolvePointInBox(const Vector3& direction, const Vector3& point, const float (&halfExtents)[3],
                       Vector3& normal, float& depth);

// ---- the entries of the kernel table ----

// Each builds shape 0's geometry record (a BoxGeometry, a CapsuleGeometry, or a convex shape's
// ConvexGeometry) and shape 1's HeightfieldGeometry from the shape records, runs its kernel on the axis
// frames of the poses and moves the separations by kKernelRestingDepth less the pair's contact distance, as
// the other entries of the layer do.
bool collideConvexHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext);
bool collideBoxHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                           const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);
bool collideSphereHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext);
bool collideCapsuleHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext);

// Puts the entries above into the table's entries that hold none: (sphere, heightfield), (capsule,
// heightfield), (heightfield, box) and (heightfield, convex); the table's lower kind comes first, so for the
// last two the entry swaps its shapes back and hands the contacts on with the heightfield as shape 0.
void installHeightfieldKernels();

} // namespace vireo::physicssdk
