// Hull edges: the polygon sides sorted into unique edges, each corner's edge number, the polygons on every
// edge with their ranges, and the edge normals; and the hull's outward vertex normals.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The polygon sides of a hull, one per corner in (polygon, corner) order.
struct EdgesSides {
    uint32_t* smaller = nullptr;
    uint32_t* larger = nullptr;
    uint32_t* polygon = nullptr;
    uint32_t* edge = nullptr; // the side's edge number
    uint32_t count = 0;

    // The extra element keeps each request above zero bytes when n is 0. On failure the arrays
    // already obtained stay in their fields, and the destructor releases them.
    bool allocate(uint32_t n) {
        count = n;
        smaller = static_cast<uint32_t*>(
            allocateScratch(sizeof(uint32_t) * (size_t(n) + 1), kScratchFlagsCallScratch));
        larger = static_cast<uint32_t*>(
            allocateScratch(sizeof(uint32_t) * (size_t(n) + 1), kScratchFlagsCallScratch));
        polygon = static_cast<uint32_t*>(
            allocateScratch(sizeof(uint32_t) * (size_t(n) + 1), kScratchFlagsCallScratch));
        edge = static_cast<uint32_t*>(
            allocateScratch(sizeof(uint32_t) * (size_t(n) + 1), kScratchFlagsCallScratch));
        return smaller != nullptr && larger != nullptr && polygon != nullptr && edge != nullptr;
    }
    // The struct owns its four arrays, so it is passed by reference; a copy would free them a
    // second time.
    ~EdgesSides() {
        freeScratch(smaller);
        freeScratch(larger);
        freeScratch(polygon);
        freeScratch(edge);
    }
};

// Storing each side as (smaller, larger) makes two polygons that run along an edge in opposite
// directions produce the same pair. Corners 5, 2, 7 give (2, 5), (2, 7), (5, 7).
void edgesFill(const ConvexHullData& hull, EdgesSides& sides) {
    uint32_t at = 0;
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const HullPolygon& polygon = hull.polygons[p];
        // The bound on at keeps the writes inside the arrays, which were sized from the hull's
        // corner count and not from these vertex counts.
        for (uint32_t k = 0; k < polygon.vertexCount && at < sides.count; ++k) {
            const uint32_t a = polygon.corners[k];
            const uint32_t b = polygon.corners[(k + 1) % polygon.vertexCount];
            sides.smaller[at] = a < b ? a : b;
            sides.larger[at] = a < b ? b : a;
            sides.polygon[at] = p;
            ++at;
        }
    }
    if (at != sides.count) {
        reportInvalidOperation("the polygon sides do not come to the corner count", __FILE__, __LINE__);
    }
}

// Numbers the edges in (smaller, larger) order and gives every side its edge; the edge pairs into pairs.
bool edgesNumber(EdgesSides& sides, uint8_t*& pairs, uint32_t& edgeCount) {
    RadixSorter sorter;
    // The less significant key is sorted first; the second pass keeps the order of sides with an
    // equal smaller vertex. (2, 7), (1, 9), (2, 5) becomes (2, 5), (2, 7), (1, 9) and then (1, 9),
    // (2, 5), (2, 7), so equal pairs end up adjacent.
    sorter.sortIntegers(sides.larger, sides.count, kRadixSortSigned);
    sorter.sortIntegers(sides.smaller, sides.count, kRadixSortSigned);
    const uint32_t* ranks = sorter.getRanks();
    // Sized for the worst case, in which no two sides share an edge: two bytes per side. Vertex
    // numbers must fit in a byte. The caller's pointer takes the block at once, so the hull owns
    // it even when false is returned.
    pairs = static_cast<uint8_t*>(allocateScratch(2 * size_t(sides.count) + 1, kHullEdgeVerticesFlags));
    if (ranks == nullptr || !sorter.ranksValid() || pairs == nullptr) {
        return false;
    }
    edgeCount = 0;
    for (uint32_t i = 0; i < sides.count; ++i) {
        const uint32_t s = ranks[i];
        // Equal pairs are neighbours in rank order, so comparing with the previous side is enough
        // to find a new edge. The first side has no predecessor and always opens edge 0, which
        // keeps edgeCount - 1 from wrapping.
        if (i == 0 || sides.smaller[s] != sides.smaller[ranks[i - 1]] ||
            sides.larger[s] != sides.larger[ranks[i - 1]]) {
            pairs[2 * edgeCount] = static_cast<uint8_t>(sides.smaller[s]);
            pairs[2 * edgeCount + 1] = static_cast<uint8_t>(sides.larger[s]);
            ++edgeCount;
        }
        sides.edge[s] = edgeCount - 1;
    }
    return true;
}

// A counting sort of the sides by edge: count, turn the counts into offsets, place the polygons.
// It needs hull.edgeCount and the sides' edge numbers to be set.
bool edgesBuildFaces(ConvexHullData& hull, const EdgesSides& sides) {
    hull.edgeFaceRanges = static_cast<EdgeFaceRange*>(
        allocateScratch(sizeof(EdgeFaceRange) * (size_t(hull.edgeCount) + 1), kHullEdgeRangesFlags));
    if (hull.edgeFaceRanges == nullptr) {
        return false;
    }
    std::memset(hull.edgeFaceRanges, 0, sizeof(EdgeFaceRange) * hull.edgeCount);
    for (uint32_t i = 0; i < sides.count; ++i) {
        ++hull.edgeFaceRanges[sides.edge[i]].faceCount;
    }
    // Sets each edge's offset to the sum of the counts before it and returns the grand total.
    // Counts 2, 2, 2 give offsets 0, 2, 4 and total 6.
    const auto runningOffsets = [&hull]() {
        uint32_t offset = 0;
        for (uint32_t e = 0; e < hull.edgeCount; ++e) {
            hull.edgeFaceRanges[e].offset = offset;
            offset += hull.edgeFaceRanges[e].faceCount;
        }
        return offset;
    };
    const uint32_t total = runningOffsets();
    hull.edgeFaces = static_cast<uint8_t*>(allocateScratch(size_t(total) + 1, kHullEdgeFacesFlags));
    if (hull.edgeFaces == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < sides.count; ++i) {
        EdgeFaceRange& range = hull.edgeFaceRanges[sides.edge[i]];
        // The offset serves as the write cursor, so it finishes at the end of its range. Sides
        // come in polygon order, which leaves each edge's polygons in ascending order.
        hull.edgeFaces[range.offset++] = static_cast<uint8_t>(sides.polygon[i]);
    }
    // Rebuilds the starts that the placing loop advanced, for instance 2, 4, 6 back to 0, 2, 4.
    runningOffsets();
    return true;
}

// An edge normal is the normalised, unweighted sum of its polygons' plane normals: (1, 0, 0) and
// (0, 1, 0) give about (0.707, 0.707, 0).
bool edgesBuildNormals(ConvexHullData& hull) {
    hull.edgeNormals = static_cast<Vector3*>(
        allocateScratch(sizeof(Vector3) * (size_t(hull.edgeCount) + 1), kHullEdgeNormalsFlags));
    if (hull.edgeNormals == nullptr) {
        return false;
    }
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        const EdgeFaceRange& range = hull.edgeFaceRanges[e];
        Vector3 n{0.0f, 0.0f, 0.0f};
        if (range.faceCount != 2) {
            reportInvalidOperation("a hull edge does not join exactly two polygons", __FILE__, __LINE__);
        }
        // An edge with another polygon count is reported but still gets a normal, from its first
        // two polygons at most.
        for (uint32_t f = 0; f < range.faceCount && f < 2; ++f) {
            n.addInPlace(hull.polygons[hull.edgeFaces[range.offset + f]].plane.normal);
        }
        hull.edgeNormals[e] = n.normalize();
    }
    return true;
}

void edgesFreeArrays(ConvexHullData& hull) {
    freeScratch(hull.edgeVertexPairs);
    freeScratch(hull.polygonEdgeIndices);
    freeScratch(hull.edgeFaceRanges);
    freeScratch(hull.edgeFaces);
    freeScratch(hull.edgeNormals);
    // Cleared pointers let a later call run this again, even after a build that stopped halfway,
    // without freeing a block twice.
    hull.edgeVertexPairs = nullptr;
    hull.polygonEdgeIndices = nullptr;
    hull.edgeFaceRanges = nullptr;
    hull.edgeFaces = nullptr;
    hull.edgeNormals = nullptr;
    hull.edgeCount = 0;
}

} // namespace

bool ConvexHullCooker::buildEdges() {
    if (hull->polygons == nullptr || hull->polygonCount == 0) {
        if (!buildPolygons()) {
            return false;
        }
    }
    if (hull->polygons == nullptr) {
        reportInvalidOperation("the hull has no polygon list for its edges", __FILE__, __LINE__);
        return false;
    }
    // Must come before the new arrays are stored, since the hull's pointers are the ones
    // overwritten below.
    edgesFreeArrays(*hull);
    const uint32_t corners = hull->cornerCount();
    EdgesSides sides;
    if (!sides.allocate(corners)) {
        return false;
    }
    edgesFill(*hull, sides);
    uint32_t edgeCount = 0;
    if (!edgesNumber(sides, hull->edgeVertexPairs, edgeCount)) {
        return false;
    }
    // Set before edgesBuildFaces and edgesBuildNormals, which size their arrays and loops by it.
    hull->edgeCount = edgeCount;
    // Sides are made in (polygon, corner) order, the order of the corner edge list.
    hull->polygonEdgeIndices = static_cast<uint16_t*>(
        allocateScratch(sizeof(uint16_t) * (size_t(corners) + 1), kHullCornerEdgesFlags));
    if (hull->polygonEdgeIndices == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < corners; ++i) {
        hull->polygonEdgeIndices[i] = static_cast<uint16_t>(sides.edge[i]);
    }
    // Each polygon gets a view into the shared list, not a block of its own: with 4 and 3 corners
    // the views start at 0 and 4. The views last only as long as that list.
    uint16_t* next = hull->polygonEdgeIndices;
    for (uint32_t p = 0; p < hull->polygonCount; ++p) {
        hull->polygons[p].edgeIndices = next;
        next += hull->polygons[p].vertexCount;
    }
    // The normals read the ranges and polygon lists, so they are built only once those succeed.
    return edgesBuildFaces(*hull, sides) && edgesBuildNormals(*hull);
}

bool ConvexHullCooker::computeVertexNormals() {
    // The old normals go first, so an empty hull or a failed allocation leaves a null pointer and
    // not outdated values.
    freeScratch(hull->vertexNormals);
    hull->vertexNormals = nullptr;
    if (hull->vertexCount == 0) {
        return false;
    }
    hull->vertexNormals =
        static_cast<Vector3*>(allocateScratch(sizeof(Vector3) * hull->vertexCount, kHullVertexNormalsFlags));
    if (hull->vertexNormals == nullptr) {
        return false;
    }
    MeshNormalsDescription description;
    description.vertexCount = hull->vertexCount;
    description.vertices = hull->vertices;
    description.triangleCount = hull->triangleCount;
    description.triangles32 = hull->triangles;
    description.angleWeighting = true;
    description.vertexNormalsOut = hull->vertexNormals;
    MeshNormalsResult result;
    const bool computed = computeMeshNormals(result, description);
    // Released before the outcome is tested, so both paths do it; the normals used below are in
    // the hull's own array.
    result.release();
    if (!computed) {
        return false;
    }
    // The mesh-normal routine's normals point inward for counter-clockwise outward triangles.
    for (uint32_t v = 0; v < hull->vertexCount; ++v) {
        hull->vertexNormals[v].negateInPlace();
    }
    return true;
}

} // namespace vireo::physicssdk
