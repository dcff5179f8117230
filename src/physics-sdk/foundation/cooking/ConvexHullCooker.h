#pragma once
// What cooking does to a ConvexHullData: computes it from a point cloud or takes it from a convex triangle
// mesh, merges coplanar triangles into polygons (with planes, extents and a re-triangulation), checks it
// for convexity, numbers its edges with the polygons on each, gives it vertex normals, and writes it as
// the CVHL sub-chunk. Report-worthy inconsistencies go through reportInvalidOperation and the work goes on;
// false answers come from failed allocations and from hulls that cannot be built.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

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

// The point hull's insertion. Every point is moved by (kHullJitterCentre - value x kHullJitterStep) x S
// on each axis, value the next of a 16-bit sequence (x <- x x 41965 + 7473 from 367) and S the cloud's
// largest extent times kHullJitterScale, so that no four points are exactly cospherical or coplanar.
inline constexpr double kHullJitterScale = 1.0e-6;
inline constexpr double kHullJitterCentre = 0.5;
inline constexpr double kHullJitterStep = 1.0 / 65536.0;
inline constexpr uint32_t kHullJitterSeed = 367;
inline constexpr uint32_t kHullJitterMultiplier = 41965;
inline constexpr uint32_t kHullJitterIncrement = 7473;
// Anchor k (k < 3) lies kHullAnchorFar extents along axis k from the box minimum and kHullAnchorNear on the
// other axes; anchor 3 kHullAnchorNear on all three, on the other side of the box. The four enclose the
// box (kHullAnchorFar >= 3 - 2 x kHullAnchorNear) and lie far enough that their spheres meet the hull's
// faces as planes to within a few millionths of the extent.
inline constexpr double kHullAnchorFar = 1.0e4;
inline constexpr double kHullAnchorNear = -2.0e3;
// The first tetrahedron's sphere: centred on the origin and holding every point.
inline constexpr double kHullHugeRadiusSquared = 1.0e300;
// The cavity of one insertion holds at most this many faces; the tetrahedra take 6n + 36 slots.
inline constexpr uint32_t kHullMaxCavityFaces = 451;
inline constexpr uint32_t kHullTetraSlotsPerPoint = 6;
inline constexpr uint32_t kHullTetraSlotsExtra = 36;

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
    uint32_t reservedWord = 0;           // not read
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

} // namespace vireo::physicssdk
