#pragma once
// Contacts between a capsule and one triangle of a mesh, the capsule already carried into the mesh's frame
// (shape 0 the capsule, shape 1 the mesh, featureB the triangle). The closest points of the segment and the
// triangle decide whether they touch; the normal is the triangle's face, the closest-point direction (on an
// active edge), or, when the segment reaches the triangle, the axis of least overlap of a separating-axis
// test; contacts are then made where the triangle's edges, moved along the normal, meet the segment, and
// where rays from the segment's ends along the normal meet the triangle. A capsule that touches but gets
// none of those (its segment through the face, or behind the face within the radius) gets one contact at
// the closest triangle point that pushes it out to the side of its segment's middle. The capsule-mesh entry
// calls it for every triangle the capsule's box touches.

#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

// Shallow below this squared distance no longer: the segment reaches the triangle.
inline constexpr float kCapsuleTriangleDeepLimit = 1.0e-8f;
// u + v at or above this is the edge t1-t2.
inline constexpr float kBarycentricEdgeLimit = 0.9999f;
// How far each triangle edge is lengthened at both ends for the edge contacts.
inline constexpr float kCapsuleEdgeExtension = 1.0e-3f;

// Regions of a closest triangle point: 0, 1, 2 the vertices t0, t1, t2; 3 edge t0-t1, 4 edge t1-t2, 5 edge
// t2-t0; 6 the interior; 7 u = 1 with v not 0.
int classifyBarycentricRegion(float u, float v);
bool regionUsesFaceNormal(uint8_t flags, float u, float v);

// False when an axis separates; otherwise the axis of least overlap (from the triangle towards the
// capsule's midpoint) and its depth, to the outputs given.
bool separateCapsuleTriangle(const Vector3 (&triangle)[3], uint8_t flags, const Segment& segment,
                             float radius, float* depth, Vector3* axis);

// Whether the edge a b, moved along direction by t >= 0, meets the segment; t and the meeting point (on the
// edge as it lies) when it does.
bool edgeMeetsSegmentAlong(const Vector3& a, const Vector3& b, const Vector3& direction,
                           const Segment& segment, float& t, Vector3& point);

uint32_t reportEdgeContacts(const AxisFrame& meshFrame, ContactSink& sink, const Segment& segment,
                            float radius, const Vector3 (&triangle)[3], const Vector3& normal,
                            uint32_t triangleIndex);
uint32_t reportDeepEdgeContacts(const AxisFrame& meshFrame, const Vector3& normal, ContactSink& sink,
                                const Segment& segment, float radius, const Vector3 (&triangle)[3],
                                uint32_t triangleIndex);
uint32_t reportEndCapContacts(const AxisFrame& meshFrame, const Vector3& normal, ContactSink& sink,
                              const Segment& segment, float radius, const Vector3 (&triangle)[3],
                              uint32_t triangleIndex);

// The number of contacts reported.
uint32_t collideCapsuleTriangle(const AxisFrame& meshFrame, uint8_t flags, const Vector3 (&triangle)[3],
                                const Segment& segment, float radius, ContactSink& sink,
                                uint32_t triangleIndex);

// The capsule-mesh entry of the kernel table (capsule first).
bool collideCapsuleMesh(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                        const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);

} // namespace vireo::physicssdk
