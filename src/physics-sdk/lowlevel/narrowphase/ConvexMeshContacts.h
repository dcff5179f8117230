#pragma once
// Contacts between a convex shape (a hull, or a box through the box adapter) and a triangle mesh. The mesh
// is queried with the hull's box; the touched triangles are grouped by their group ids, each group tested
// as one convex batch (hull faces, the batch's planar polygons, edge cross products); the winning axis
// picks one hull polygon and one mesh polygon, and every triangle of that mesh polygon is clipped against
// the hull polygon. The (hull polygon, triangle) pairs that gave contacts are kept with the relative pose
// and replayed while the pose stays within kPoseCacheTolerance.
//
// The kept list lives in storage the pair owns, not in a worker's ring, so contacts never depend on the
// schedule. An entry holds the triangle in 23 bits and the hull polygon in 8: a call whose contacts come
// from a triangle at or past 2^23 or a polygon past 255 keeps no list at all (the next call recomputes),
// so a replay never reads a cut-down index. The call's scratch is the thread's (ContactWorkspace), never
// the stack, however many triangles the query touches; the visit stamps are reserved before the query.

#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

// The head of the kept list; its entries follow.
struct ConvexMeshPairRecord {
    float relativePose[7]; // the hull's position and rotation in the mesh's frame
    uint32_t entryCount;
    uint32_t valid; // 0: no list kept
};
inline constexpr uint32_t kConvexMeshCachedTriangleLimit = 1u << 23;
inline constexpr uint32_t kConvexMeshCachedPolygonLimit = 256;

// ((triangle | polygon x 2^23) & 0x7FFFFFFF) x 2 + reference bit, for a triangle below 2^23 and a polygon
// below 256; the decoding of the same.
uint32_t encodeConvexMeshEntry(uint32_t triangle, uint32_t hullPolygon, bool hullIsReference);
void decodeConvexMeshEntry(uint32_t entry, uint32_t& triangle, uint32_t& hullPolygon, bool& hullIsReference);
// Whether an entry holds the pair faithfully: a triangle below 2^23 and a polygon below 256.
inline bool convexMeshEntryKeepable(uint32_t triangle, uint32_t hullPolygon) {
    return triangle < kConvexMeshCachedTriangleLimit && hullPolygon < kConvexMeshCachedPolygonLimit;
}

// The mesh triangle's flag byte as the kernels read it: bits 0x08, 0x10, 0x20 the active edges t0-t1,
// t1-t2, t2-t0; bits 0x01, 0x04, 0x02 the edges t0-t1, t1-t2, t2-t0 kept out of deep tests. A mesh without
// flags has every edge active and none kept out.
uint8_t meshTriangleFlags(const TriangleMeshData& mesh, uint32_t triangle);
uint32_t meshTrianglePolygonId(const TriangleMeshData& mesh, uint32_t triangle);

bool collideConvexMesh(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                       const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);
bool collideBoxMesh(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                    const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);
bool generateConvexMeshContacts(const ConvexPolyhedron& hull, const TriangleMeshGeometry& mesh,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext);

// The pose as four rows: the rotated x, y and z axes with 0, then the position with 1.
void poseToMatrix4x4(ColumnMatrix4x4& out, const Vector3& position, const Matrix3x3& rotation);

// ---- the separating-axis tests of one batch; all axes in the mesh's frame ----

// The interval of the listed triangles' vertices on the axis, each vertex projected once (visit stamps).
void projectTriangleSet(const Vector3& axis, const TriangleMeshData& mesh, uint32_t count,
                        const uint32_t* triangles, ContactWorkspace& workspace, float& minimum,
                        float& maximum);
bool testHullAxesAgainstTriangles(const AxisFrame& hullInMesh, const ConvexPolyhedron& hull,
                                  const TriangleMeshData& mesh, uint32_t count, const uint32_t* triangles,
                                  ContactWorkspace& workspace, const NarrowPhaseContext& workContext,
                                  float& best, Vector3& axis, int& polygon);
bool testFacingHullAxesAgainstTriangles(const AxisFrame& hullInMesh, const ConvexPolyhedron& hull,
                                        const TriangleMeshData& mesh, const Vector3& point, uint32_t count,
                                        const uint32_t* triangles, ContactWorkspace& workspace,
                                        const NarrowPhaseContext& workContext, uint32_t& facingCount,
                                        uint16_t* facing, float& best, Vector3& axis, int& polygon);
bool testMeshPolygonAxis(const ConvexPolyhedron& hull, const TriangleMeshData& mesh,
                         const AxisFrame& hullInMesh, uint32_t count, const uint32_t* triangles,
                         int hullPolygon, float hullOverlap, const Vector3& hullAxis,
                         const Vector3& meshNormal, ContactWorkspace& workspace,
                         const NarrowPhaseContext& workContext, float& overlap, Vector3& axis, int& polygon);
void collectTriangleEdges(const ConvexPolyhedron& hull, int hullPolygon, const TriangleMeshData& mesh,
                          const AxisFrame& hullInMesh, uint32_t count, const uint32_t* triangles,
                          LowLevelArray<Vector3>& out);
bool testHullEdgeAxesAgainstTriangles(const ConvexPolyhedron& hull, const TriangleMeshData& mesh,
                                      uint32_t count, const uint32_t* triangles, uint32_t facingCount,
                                      const uint16_t* facing, ContactWorkspace& workspace,
                                      const NarrowPhaseContext& workContext, float& overlap, Vector3& axis,
                                      const AxisFrame& meshInHull, const Vector3& planeNormal,
                                      float planeDistance, const AxisFrame& hullInMesh);

} // namespace vireo::physicssdk
