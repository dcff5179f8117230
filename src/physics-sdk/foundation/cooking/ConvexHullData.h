#pragma once
// The in-memory convex hull that cooking builds and writes and the convex mesh loads and queries: its
// triangles, vertices and vertex normals, its surface centroid, its coplanar polygons with their planes,
// and its edges with the polygons on each. A cooked hull owns one allocation per array; a hull read from
// a stream owns one block holding them all (loadedBlock). Also the general mesh-normal routine behind the
// hull's vertex normals.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class GrowableArray;
class PhysicsStream;

// Secondary allocator flags of the hull's arrays and of the mesh-normal outputs.
inline constexpr uint32_t kHullTrianglesFlags = 0;
inline constexpr uint32_t kHullLoadedBlockFlags = 0;
inline constexpr uint32_t kHullPolygonsFlags = 6;
inline constexpr uint32_t kHullEdgeVerticesFlags = 7;
inline constexpr uint32_t kHullEdgeRangesFlags = 8;
inline constexpr uint32_t kMeshFaceNormalsFlags = 45;
inline constexpr uint32_t kMeshVertexNormalsFlags = 46;
inline constexpr uint32_t kHullVerticesFlags = 47;
inline constexpr uint32_t kHullVertexNormalsFlags = 48;
inline constexpr uint32_t kHullCornersFlags = 49;
inline constexpr uint32_t kHullCornerEdgesFlags = 50;
inline constexpr uint32_t kHullEdgeNormalsFlags = 51;
inline constexpr uint32_t kHullEdgeFacesFlags = 52;

// Bit 0 of HullPolygon::flags: a caller's polygon whose flag byte was set.
inline constexpr uint16_t kHullPolygonFlagged = 1;

// One face of the hull: a coplanar group of hull triangles.
struct HullPolygon {
    uint16_t vertexCount;
    uint16_t flags;
    uint8_t* corners;      // vertexCount hull vertex indices in polygonVertexIndices, counter-clockwise
    uint16_t* edgeIndices; // vertexCount edge numbers in polygonEdgeIndices: corner k to corner k + 1
    Plane plane;           // outward; every hull vertex has dot(normal, v) + d <= 0
    float minProjection;   // smallest dot(normal, v) over the hull's vertices
    float maxProjection;   // largest
};

struct EdgeFaceRange {
    uint16_t firstWord; // written 0 by the builder
    uint16_t faceCount; // 2 for every edge of a closed hull
    uint32_t offset;    // of the edge's first entry in edgeFaces
};

class ConvexHullData {
public:
    ConvexHullData();
    virtual ~ConvexHullData();
    ConvexHullData(const ConvexHullData&) = delete;
    ConvexHullData& operator=(const ConvexHullData&) = delete;
    // The deleting destructor returns the object to the SecondaryAllocator it came from.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pointer);

    // The index-th polygon record; the caller passes an index below polygonCount.
    HullPolygon* polygonAt(uint32_t index) const { return polygons + index; }
    // Frees the loaded block alone when it is set, else every array that is; then the auxiliary list. The
    // object is empty and reusable afterwards.
    void release();
    // The area-weighted mean of the triangles' centres (the surface centroid); false without vertices.
    bool computeCentroid(Vector3& centroid) const;
    // False as soon as the point is in front of a polygon's plane (of a triangle's plane when there are
    // no polygons); points on the surface are inside.
    bool containsPoint(const Vector3& point) const;
    // The polygon whose normal has the largest dot product with the direction (first of equal maxima);
    // 0 with fewer than two polygons. rotation, when set, is three rows of four floats (the fourth
    // unread) applied to the direction first.
    uint32_t findExtremePolygon(const Vector3& direction, const float* rotation) const;
    // As findExtremePolygon, unless an edge normal lies strictly closer to the direction: then isEdge is
    // set and the answer is that edge's polygon facing the direction more.
    uint32_t findSupportFeature(const Vector3& direction, const float* rotation, bool* isEdge) const;
    // Reads a CVHL sub-chunk of version 1 to 5 into one block. False, with the hull as it was, on a wrong
    // header, a version outside 1 to 5, counts the bytes left cannot hold, an index, offset or float out of
    // its range, a cut stream or a failed allocation.
    bool readHullChunk(PhysicsStream& stream);

    uint32_t triangleCount = 0;
    uint32_t* triangles = nullptr; // three vertex indices each, counter-clockwise seen from outside
    uint32_t vertexCount = 0;
    Vector3* vertices = nullptr;
    Vector3* vertexNormals = nullptr; // outward unit normals, one per vertex
    Vector3 centroid = {0.0f, 0.0f, 0.0f};
    uint32_t polygonCount = 0;
    HullPolygon* polygons = nullptr;
    uint8_t* polygonVertexIndices = nullptr; // every polygon's corners, polygon after polygon
    uint16_t* polygonEdgeIndices = nullptr;  // one edge number per polygon corner
    uint32_t edgeCount = 0;
    uint8_t* edgeVertexPairs = nullptr; // smaller and larger vertex index of each edge
    Vector3* edgeNormals = nullptr;     // the normalised sum of each edge's two polygon normals
    EdgeFaceRange* edgeFaceRanges = nullptr;
    uint8_t* edgeFaces = nullptr; // polygon indices, addressed by the ranges
    void* loadedBlock = nullptr;
    GrowableArray* auxiliaryList = nullptr; // owned

    // The total corner count of the polygons.
    uint32_t cornerCount() const;
    // The edge-face entries: offset plus count of the last edge (0 without edges).
    uint32_t edgeFaceCount() const;
    // Frees the arrays (or the loaded block) and zeroes their counts, keeping the auxiliary list.
    void releaseArrays();
};

// Input of computeMeshNormals. With both triangle arrays null every triangle is (0, 1, 2).
struct MeshNormalsDescription {
    uint32_t vertexCount = 0;
    const Vector3* vertices = nullptr;
    uint32_t triangleCount = 0;
    const uint32_t* triangles32 = nullptr;
    const uint16_t* triangles16 = nullptr;
    bool angleWeighting = false;
    Vector3* faceNormalsOut = nullptr;   // the caller's array, or null for one of the result's own
    Vector3* vertexNormalsOut = nullptr; // the same
};

// The arrays computeMeshNormals allocated itself; null for the caller's.
struct MeshNormalsResult {
    Vector3* faceNormals = nullptr;
    Vector3* vertexNormals = nullptr;
    void release();
};

// Face normals (P1 - P2) x (P0 - P2), normalised unless zero, and vertex normals as the normalised sum of
// their faces' normals, weighted by the corner angle when asked. Wound counter-clockwise seen from
// outside, these point inward. False without vertices or when an allocation fails.
bool computeMeshNormals(MeshNormalsResult& result, const MeshNormalsDescription& description);
// The angle at the corner vertex of the triangle (three vertex indices), atan2(|e1 x e2|, e1 . e2) in
// double precision; a vertex that is no corner of the triangle is reported and taken as corner 0.
float cornerAngle(uint32_t vertex, const uint32_t* corners, const Vector3* vertices);

} // namespace vireo::physicssdk
