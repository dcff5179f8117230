#pragma once
// Smooth vertex normals of an indexed triangle mesh: each vertex gets the average of the unit normals of
// the triangles around it, weighted by the triangle's corner angle there; the unweighted sum, then
// (0, 1, 0), stand in when the weighted sum vanishes.

#include <cstdint>

namespace vireo::physicssdk {

struct Vector3;

// Allocation tag of the scratch arrays.
inline constexpr int32_t kPhysicsTagVertexNormals = 264;

// Writes vertexCount unit normals. With flipWinding clear a face's normal is (P2 - P0) x (P1 - P0), the
// opposite of its right-handed normal; set, it is (P1 - P0) x (P2 - P0). With both triangle arrays null
// every triangle is (0, 1, 2). False when the vertices or the output are null, a count is 0, a corner
// names no vertex (reported, code 1), or scratch cannot be allocated.
bool computeVertexNormals(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                          const uint32_t* triangles32, const uint16_t* triangles16, Vector3* normalsOut,
                          bool flipWinding);
// The angle in radians at the corner vertex of the triangle (t0, t1, t2); a vertex that is no corner is
// taken as t2.
float triangleCornerAngle(uint32_t vertex, const uint32_t* triangle, const Vector3* vertices);

} // namespace vireo::physicssdk
