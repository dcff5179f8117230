#pragma once
// The tile carver: cuts convex hulls out of the ground polygons of one navigation tile. It holds the
// tile's polygons in a simple form of its own, subtracts each hull from every polygon the hull touches,
// replaces each touched polygon by convex pieces of at most six vertices, and welds every position to a
// fine grid so that pieces share exact vertices. Geometry is tile-local (relative to the tile centre);
// convexity and merging are judged in the horizontal x-z plane. NavCarvedTile.h fills it from a tile, runs
// it and turns the result back into a tile blob.
//
// The obstacle hulls it cuts are built here too (buildObstacleHull): the planes of an obstacle's box,
// padded by the agent's size, plus bevel planes from the box's world bounds.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// ---- obstacle hulls ----

// A point p is inside when dot(normal, p) + d <= 0.
struct NavHullPlane {
    Vector3 normal;
    float d;
};

inline constexpr int kNavHullMaxPlanes = 12;

struct NavObstacleHull {
    NavHullPlane planes[kNavHullMaxPlanes];
    int planeCount = 0;
};

// A box axis counts as aligned with a world axis when the dot product of their directions exceeds this.
inline constexpr float kNavHullAlignmentThreshold = 0.999f;
// A matrix column shorter than this is a collapsed box axis.
inline constexpr float kNavHullZeroAxisLength = 1.0e-6f;

// The hull of an obstacle box (matrix columns as box axes, halfExtents along them), in coordinates
// relative to tileCentre, grown by padRadius across and padHeight up and down: six face planes in the
// order -X', +X', -Y', +Y', -Z', +Z' of the box axes, then a pair of bevel planes from the world bounds
// for each world axis that no face is aligned with. False, and no hull, when a matrix column is (near)
// zero.
bool buildObstacleHull(const Matrix4x4& matrix, const Vector3& halfExtents, const Vector3& boundsMin,
                       const Vector3& boundsMax, const Vector3& tileCentre, float padRadius, float padHeight,
                       NavObstacleHull& out);

// ---- the carver ----

inline constexpr uint16_t kNavCarverNoVertex = 0xFFFF; // ends a weld chain
inline constexpr int kNavCarverBucketCount = 4096;
inline constexpr int kNavCarverChainLength = 65536;
// The most welded vertices a tile can hold: index 0xFFFF ends a chain.
inline constexpr int32_t kNavCarverMaxVertices = 65535;
// The weld cell per unit of tile width: cell = 1 / trunc(1 / (width x fraction)).
inline constexpr float kNavCarverCellFraction = 1.0f / 4096.0f;
// The most cells per unit: a tile of no width (or a NaN one) still gets a finite cell.
inline constexpr int32_t kNavCarverMaxCellsPerUnit = 1 << 16;
// Corners of a convex polygon turn by more than this (x-z cross product of its two edges).
inline constexpr float kNavCarverConvexEpsilon = 1.0e-6f;
// Provenance bit of a vertex that a hull plane made (its low 7 bits name the plane).
inline constexpr uint8_t kNavCarverMadeByPlane = 0x80;
// The most vertices a polygon has while it is clipped (six, plus one per hull plane).
inline constexpr int kNavCarverClipCapacity = 6 + kNavHullMaxPlanes + 2;

struct NavCarvePolygon {
    uint16_t neighbours[6]; // 0 none, else neighbouring polygon + 1, or a border code set later
    uint16_t vertices[6];
    uint8_t vertexCount;
    uint8_t carved; // 0 a tile polygon left as it was, 1 a piece made by carving
};

// A polygon being clipped: its points and where each came from (below 0x80 a vertex of the uncut
// polygon, else kNavCarverMadeByPlane | the plane's index).
struct NavCarverClipPolygon {
    Vector3 points[kNavCarverClipCapacity];
    uint8_t provenance[kNavCarverClipCapacity];
    int count = 0;
};

// A convex piece of at most six points.
struct NavCarverPiece {
    Vector3 points[6];
    int count = 0;
};

// One weld cell: the snapped position and its bucket.
struct NavCarverSnap {
    Vector3 position;
    uint32_t bucket;
};

// The weld cell of a tile of the given width (see kNavCarverCellFraction): never above one unit, never 0.
float navCarverCellSize(float tileWidth);

class NavMeshCarver {
public:
    explicit NavMeshCarver(float tileWidth);
    NavMeshCarver(const NavMeshCarver&) = delete;
    NavMeshCarver& operator=(const NavMeshCarver&) = delete;

    float cellSize() const { return m_cellSize; }
    NavCarverSnap snapVertex(const Vector3& p) const;
    // The index of the welded vertex at p's grid point (appended when new); kNavCarverNoVertex, with the
    // carver marked as overflowed, when the tile holds kNavCarverMaxVertices already.
    uint16_t addVertex(const Vector3& p);
    // A tile vertex: snapped and appended without looking for an equal one, so that indices stay the
    // tile's.
    void addTileVertex(const Vector3& p);
    void reserve(int32_t vertexCount, int32_t polygonCount);
    void addSourcePolygon(const uint16_t* vertexIndices, int count, int32_t source);
    void addCarvedPolygon(const NavCarverPiece& piece, int32_t source);

    // Cuts every hull out of the polygons; true when at least one polygon was cut.
    bool carve(const NavObstacleHull* hulls, int hullCount);
    // Drops unused vertices and joins polygons that share an edge.
    void finish();

    // More vertices were needed than a tile can hold: the result must not be used.
    bool overflowed() const { return m_overflowed; }
    const DynamicArray<NavCarvePolygon>& polygons() const { return m_polygons; }
    const DynamicArray<Vector3>& vertices() const { return m_vertices; }
    const DynamicArray<int32_t>& sourceIndices() const { return m_sourceIndex; }

    // ---- steps, public for the tests ----
    // Keeps the side dot(n, p) + d <= 0: -1 wholly inside (unchanged), 1 wholly outside, 0 clipped in place.
    int clipPolygonByPlane(NavCarverClipPolygon& polygon, const NavHullPlane& plane, int planeIndex) const;
    // The polygon's intersection with the hull, in place; empty when they do not meet.
    void clipPolygonByHull(NavCarverClipPolygon& polygon, const NavObstacleHull& hull) const;
    // Triangles covering uncut minus its intersection with the hull, appended to out.
    void subtractHull(const NavCarverClipPolygon& uncut, const NavCarverClipPolygon& intersection,
                      const NavObstacleHull& hull, DynamicArray<NavCarverPiece>& out) const;
    // Joins pieces that share an edge while the result stays convex and has at most six points.
    static void mergePieces(DynamicArray<NavCarverPiece>& pieces);
    static bool tryMergePolygons(const NavCarverPiece& a, const NavCarverPiece& b, NavCarverPiece& out);
    void compactVertices();
    void buildNeighbours();

private:
    void linkVertex(uint16_t index, uint32_t bucket);
    bool carvePolygon(int32_t polygonIndex, const NavObstacleHull& hull,
                      DynamicArray<NavCarverPiece>& pieces);
    bool keepTriangle(Vector3 a, Vector3 b, Vector3 c, bool snapA, bool snapB,
                      DynamicArray<NavCarverPiece>& out) const;

    DynamicArray<NavCarvePolygon> m_polygons;
    DynamicArray<Vector3> m_vertices;
    DynamicArray<int32_t> m_sourceIndex;
    float m_cellSize;
    bool m_overflowed = false;
    uint16_t m_bucketHeads[kNavCarverBucketCount];
    uint16_t m_bucketChain[kNavCarverChainLength];
};

// The convexity test of merged pieces: every corner turns by more than kNavCarverConvexEpsilon.
bool isPolygonConvex(const Vector3* points, int count);
// The index of the point farthest outside the plane, or -1 when none lies outside.
int findFarthestVertex(const NavHullPlane& plane, const Vector3* points, int count);

} // namespace vireo
