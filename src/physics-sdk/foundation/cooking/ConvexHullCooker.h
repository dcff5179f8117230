#pragma once
// What cooking does to a ConvexHullData: computes it from a point cloud or takes it from a convex triangle
// mesh, merges coplanar triangles into polygons (with planes, extents and a re-triangulation), checks it
// for convexity, numbers its edges with the polygons on each, gives it vertex normals, and writes it as
// the CVHL sub-chunk. Report-worthy inconsistencies go through reportInvalidOperation and the work goes on;
// false answers come from failed allocations and from hulls that cannot be built.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo {

class ConvexHullData;
class GrowableArray;
class PhysicsStream;
struct HullValencies;

// Two triangles whose normals differ by more than this angle (radians) lie on different polygons.
inline constexpr float kHullPolygonAngle = 0.001f;
// A hull vertex may lie this far in front of a polygon's plane before the hull counts as not convex.
inline constexpr float kHullConvexityTolerance = 0.001f;
// The CVHL sub-chunk's version as written; older ones down to 1 are read.
inline constexpr uint32_t kHullChunkVersion = 5;

struct HullPointsDescription {
    uint32_t pointCount = 0;
    const Vector3* points = nullptr; // packed
    uint32_t unusedWord = 0;
    uint8_t orientTriangles = 1; // orient the triangles outward once found
    uint8_t buildPolygons = 1;   // merge coplanar triangles into polygons
};

struct HullMeshDescription {
    uint32_t vertexCount = 0;
    const Vector3* vertices = nullptr; // packed
    uint32_t triangleCount = 0;
    const uint32_t* triangles = nullptr; // packed triples
    // Nonzero: the triangle array is allocated without being filled (and once more when triangles are
    // given as well). Callers pass 0.
    uint32_t allocateTrianglesOnly = 0;
};

class ConvexHullCooker {
public:
    explicit ConvexHullCooker(ConvexHullData* hullData) : hull(hullData) {}
    virtual ~ConvexHullCooker() = default;
    ConvexHullCooker(const ConvexHullCooker&) = delete;
    ConvexHullCooker& operator=(const ConvexHullCooker&) = delete;

    // ---- entry points ----

    // The hull of a point cloud: duplicates welded, the hull found by Delaunay insertion in double
    // precision around four far anchors, then oriented, compacted, collapsed, merged into polygons and
    // checked. False when a working limit (cavity faces, tetrahedron slots) is exceeded, an allocation
    // fails, the collapse or the polygons fail, or the result is not convex.
    bool computeFromPoints(const HullPointsDescription& description);
    // The hull of a convex closed mesh: with the caller's polygons (count, then per polygon its corner
    // count and corners; one flag byte each, optional) stored as given, else the mesh is cleaned,
    // checked for duplicates and inward triangles and merged into polygons. False on any failed step.
    bool computeFromMesh(const HullMeshDescription& description, const uint32_t* polygonCount,
                         const uint32_t* polygonList, const uint8_t* polygonFlags);

    // ---- polygons ----

    // Replaces the hull's polygons with the coplanar groups of its triangles, then re-triangulates them.
    bool buildPolygons();
    // Per coplanar region its outline as a corner loop (count, then the corners) into loops, and with
    // regions set, per region its size and its triangles. False for an open or non-manifold hull or an
    // outline that does not chain into one loop.
    bool extractPolygonLoops(uint32_t& polygonCount, GrowableArray& loops, GrowableArray* regions);
    // Fan triangles of every polygon (degenerate ones dropped), oriented away from the centroid.
    bool triangulatePolygons();
    // False without vertices, triangles or three polygons, or when a vertex off a polygon lies in front of
    // its plane by more than kHullConvexityTolerance.
    bool verifyConvexity();
    // Stores the caller's polygons: corners as given, Newell planes turned away from the centroid,
    // projections, and flag bytes.
    bool storeCallerPolygons(uint32_t polygonCount, const uint32_t* polygonList, const uint8_t* polygonFlags);

    // ---- edges, normals and the sub-chunk ----

    // The unique polygon edges in (smaller, larger) vertex order, each corner's edge number, each edge's
    // polygons and its normal. Builds the polygons first when there are none.
    bool buildEdges();
    // Outward unit vertex normals from the angle-weighted face normals.
    bool computeVertexNormals();
    // CVHL version 5 in the byte order of the target; the edges, polygons and vertex normals are made
    // first when missing. False when one of them cannot be made.
    bool writeHullChunk(PhysicsStream& stream);
    // The same with the byte order chosen by the caller.
    bool writeHullChunk(PhysicsStream& stream, bool swap);

    ConvexHullData* hull;
    uint16_t rawNormals = 0;  // nonzero: the sub-chunk stores normals as floats, not codes
    void* meshData = nullptr; // the convex mesh's own cooked data, unused here
    HullValencies* valencies = nullptr;
};

// The Newell plane of the corners (indices into vertices): unit normal counter-clockwise, d through their
// mean. False for no corners or null pointers.
bool computePolygonPlane(Plane& plane, uint32_t cornerCount, const uint8_t* corners, const Vector3* vertices);
// Chains vertex pairs (two words each) into one vertex loop, dropping pairs listed twice first; false
// when a pair does not continue the chain.
bool chainEdgeLoop(GrowableArray& loop, const GrowableArray& edgePairs);
// The clean-up of a caller's convex mesh: consolidated, deduplicated and oriented outward.
bool cleanAndOrientHullMesh(uint32_t& triangleCount, uint32_t* triangles, uint32_t& vertexCount,
                            Vector3* vertices);
// The mesh consolidator over the mesh's positions and triangles; the welded positions and faces are
// copied back over the caller's arrays.
bool cleanHullMesh(uint32_t& vertexCount, uint32_t& triangleCount, Vector3* vertices, uint32_t* triangles);

} // namespace vireo
