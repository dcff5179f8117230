#pragma once
// The unique undirected edges of an indexed triangle list: each triangle's three edges, optionally each
// edge's triangles, and optionally active flags (an edge is active when it is a boundary or a convex crease
// sharper than a given angle; a triangle corner is active when its vertex ends an active edge). Edges are
// found with two radix sorts of the edge endpoints.

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

struct Vector3;

// Bits of a triangle-edge word: the edge index in bits 0-27, bit 31 the edge is active, bit 30 the
// triangle's corner of the same number is an active vertex.
inline constexpr uint32_t kEdgeIndexMask = 0x0FFFFFFFu;
inline constexpr uint32_t kActiveEdgeBit = 0x80000000u;
inline constexpr uint32_t kActiveVertexBit = 0x40000000u;
// The edge index of word index of a triangle-edge array: the word with its top four bits cleared.
inline uint32_t maskedWordAt(const uint32_t* words, size_t index) {
    return words[index] & kEdgeIndexMask;
}
// Bit 0 of an edge descriptor's flags: the edge is active.
inline constexpr uint16_t kEdgeDescriptorActive = 1;

// Secondary allocator flags of the list's arrays.
inline constexpr uint32_t kEdgeListTriangleEdgesFlags = 14;
inline constexpr uint32_t kEdgeListEdgesFlags = 7;
inline constexpr uint32_t kEdgeListDescriptorsFlags = 8;
inline constexpr uint32_t kEdgeListFacesFlags = 53;

// Report lines of the argument checks.
inline constexpr int32_t kEdgeListNoTrianglesLine = 149;
inline constexpr int32_t kEdgeListFlagsNoTrianglesLine = 322;
inline constexpr int32_t kEdgeListFlagsNoVerticesLine = 323;
inline constexpr int32_t kEdgeListFlagsNoEdgesLine = 326;
inline constexpr int32_t kEdgeListFlagsNoEdgeArrayLine = 329;
inline constexpr int32_t kEdgeListFlagsNoDescriptorsLine = 332;
inline constexpr int32_t kEdgeListFlagsNoEdgeFacesLine = 335;

// An edge by its two vertices, the smaller index first.
struct EdgeRecord {
    uint32_t first;
    uint32_t second;
};

struct EdgeDescriptor {
    uint16_t flags;
    uint16_t faceCount;
    uint32_t firstFace; // offset into edgeFaces
};

struct EdgeListDescription {
    uint32_t triangleCount = 0;
    const uint32_t* triangles32 = nullptr; // three indices per triangle; read when set
    const uint16_t* triangles16 = nullptr; // read when the 32-bit array is not set
    bool keepTriangleEdges = false;
    bool keepEdgeFaces = false;
    const Vector3* vertices = nullptr; // with vertices, active flags are computed
    float activeAngle = 0.0f;          // radians
};

class TriangleEdgeList {
public:
    TriangleEdgeList() = default;
    ~TriangleEdgeList() { release(); }
    TriangleEdgeList(const TriangleEdgeList&) = delete;
    TriangleEdgeList& operator=(const TriangleEdgeList&) = delete;

    // Builds what the description asks for (with vertices, everything, then the flags) and frees what it
    // does not keep. False on a rejected argument (reported) or a failed allocation; arrays already built
    // stay until release.
    bool build(const EdgeListDescription& description);
    // Edge 0 of a triangle joins corners 0 and 1, edge 1 corners 1 and 2, edge 2 corners 2 and 0. Edge
    // indices follow the order of (smaller, larger) vertex pairs. True at once when already built.
    bool buildEdges(uint32_t count, const uint32_t* triangles32, const uint16_t* triangles16);
    // Each edge's triangles, in increasing order; builds the edges first when missing.
    bool buildEdgeFaces(uint32_t count, const uint32_t* triangles32, const uint16_t* triangles16);
    bool computeActiveFlags(uint32_t count, const uint32_t* triangles32, const uint16_t* triangles16,
                            const Vector3* vertices, float activeAngle);
    void release();

    uint32_t edgeCount = 0;
    EdgeRecord* edges = nullptr;
    uint32_t triangleCount = 0;
    uint32_t* triangleEdges = nullptr;
    EdgeDescriptor* edgeDescriptors = nullptr;
    uint32_t* edgeFaces = nullptr;

private:
    void freeEdgeFaces();
    void markActiveEdges(const uint32_t* triangles32, const uint16_t* triangles16, const Vector3* vertices,
                         float activeAngle);
    bool markActiveVertices(uint32_t count, const uint32_t* triangles32, const uint16_t* triangles16);
};

// The edge index of word 0, 1 or 2 of a triangle's edge words, without its flag bits.
inline uint32_t triangleEdgeIndex0(const uint32_t* words) {
    return words[0] & kEdgeIndexMask;
}
inline uint32_t triangleEdgeIndex1(const uint32_t* words) {
    return words[1] & kEdgeIndexMask;
}
inline uint32_t triangleEdgeIndex2(const uint32_t* words) {
    return words[2] & kEdgeIndexMask;
}

} // namespace vireo::physicssdk
