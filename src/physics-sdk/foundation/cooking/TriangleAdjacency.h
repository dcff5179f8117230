#pragma once
// For every triangle of an indexed mesh, the neighbour across each of its three edges, which edge of the
// neighbour that is, and whether the shared edge is active (see TriangleEdgeList). Here edge 0 joins
// corners 0 and 1, edge 1 corners 0 and 2, edge 2 corners 1 and 2 (not the edge list's numbering).

#include <cstdint>

namespace vireo::physicssdk {

class GrowableArray;
struct Vector3;

// A link word: bits 0-28 the neighbour, bit 29 the edge is active, bits 30-31 the edge's number in the
// neighbour. A boundary link is all ones, so it reads as active and as kNoNeighbour.
using TriangleLink = uint32_t;
inline constexpr uint32_t kNoNeighbour = 0x1FFFFFFFu;
inline constexpr uint32_t kActiveLinkBit = 0x20000000u;
inline constexpr uint32_t kLinkEdgeShift = 30;
inline constexpr TriangleLink kBoundaryLink = 0xFFFFFFFFu;

// Secondary allocator flags of the links.
inline constexpr uint32_t kAdjacencyLinksFlags = 15;

// Report lines of the build's consistency checks.
inline constexpr int32_t kAdjacencyLinkNotOnFirstLine = 728;
inline constexpr int32_t kAdjacencyLinkNotOnSecondLine = 729;
inline constexpr int32_t kAdjacencyNonManifoldLine = 785;
inline constexpr int32_t kAdjacencyNonManifoldEdgeLine = 786;

struct AdjacencyDescription {
    uint32_t triangleCount = 0;
    const uint32_t* triangles32 = nullptr; // read when set
    const uint16_t* triangles16 = nullptr; // read when the 32-bit array is not; with neither, (0, 1, 2)
    const Vector3* vertices = nullptr;     // with vertices the active bits are set
    float activeAngle = 0.0f;              // radians
};

// The build's working record: one triangle side.
struct EdgeKey {
    uint32_t smaller;
    uint32_t larger;
    uint32_t triangle;
};

class TriangleAdjacency {
public:
    TriangleAdjacency() { clearPair(); }
    ~TriangleAdjacency() { release(); }
    TriangleAdjacency(const TriangleAdjacency&) = delete;
    TriangleAdjacency& operator=(const TriangleAdjacency&) = delete;

    void clearPair() {
        triangleCount = 0;
        links = nullptr;
    }
    void release();
    // False for no triangles, more than kNoNeighbour triangles (reported), a failed allocation, or an edge
    // shared by three triangles (reported); links built so far stay until release. A failed active-flag
    // pass leaves the active bits clear and the build still succeeds.
    bool build(const AdjacencyDescription& description);

    static uint32_t isActiveEdge0(const TriangleLink* triangleLinks) {
        return triangleLinks[0] & kActiveLinkBit;
    }
    static uint32_t isActiveEdge1(const TriangleLink* triangleLinks) {
        return triangleLinks[1] & kActiveLinkBit;
    }
    static uint32_t isActiveEdge2(const TriangleLink* triangleLinks) {
        return triangleLinks[2] & kActiveLinkBit;
    }
    static uint32_t neighbourIndex(const TriangleLink* triangleLinks, uint32_t link) {
        return triangleLinks[link] & kNoNeighbour;
    }
    // Links with no neighbour; 0 without links.
    uint32_t countBoundaryEdges() const;

    uint32_t triangleCount = 0;
    // Three links per triangle, in storage whose word before the array holds the element count.
    TriangleLink* links = nullptr;

private:
    bool linkEdges(EdgeKey* keys, uint32_t keyCount, const AdjacencyDescription& description);
    bool linkPair(uint32_t first, uint32_t second, const EdgeKey& key,
                  const AdjacencyDescription& description);
    void applyActiveBits(const AdjacencyDescription& description);
};

// Appends to indices every triangle reachable from start across links without the active bit, marking
// each in visited (one byte per triangle); boundary links are never followed.
void collectSmoothRegion(GrowableArray& indices, const TriangleLink* links, uint32_t start, uint8_t* visited);

} // namespace vireo::physicssdk
