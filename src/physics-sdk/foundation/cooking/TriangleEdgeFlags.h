#pragma once
// One flag byte per cooked triangle marking the edges it skips: a shared edge stays unmarked on at most
// one of its two triangles (the one a sort of the edges met first, and only when the edge is convex); a
// flat or concave shared edge is marked on both; the third and later triangles of an edge mark it.
// Boundary edges stay unmarked.

#include <cstdint>

namespace vireo::physicssdk {

class TriangleMeshData;

// Bits 0-2 of a triangle's flag byte: edge 0 (corners 0-1), 1 (corners 0-2), 2 (corners 1-2) is skipped.
inline constexpr uint8_t kEdgeSkipBit0 = 1;
inline constexpr uint8_t kEdgeSkipBit1 = 2;
inline constexpr uint8_t kEdgeSkipBit2 = 4;
// The triangle count from which no flags are computed (the edge references keep the triangle in 30 bits).
inline constexpr uint32_t kEdgeFlagsTriangleLimit = 0x40000000u;
// Allocation tags of the flags and the working entries.
inline constexpr int32_t kPhysicsTagEdgeEntries = 17;
inline constexpr int32_t kEdgeFlagsTooManyTrianglesLine = 752;
// A reference to no triangle.
inline constexpr uint32_t kNoTriangleEdgeRef = 0xFFFFFFFFu;

// Triangle index in bits 0-29, edge number in bits 30-31.
using TriangleEdgeRef = uint32_t;

struct EdgeEntry {
    uint32_t smaller;
    uint32_t larger;
    TriangleEdgeRef first;
    TriangleEdgeRef second;
};

// Replaces the data's triangleFlags (freed first). At kEdgeFlagsTriangleLimit triangles or more it
// reports code 1 and leaves the mesh without flags.
void computeTriangleEdgeFlags(TriangleMeshData& mesh);
// Sets the skip bits of one merged edge.
void classifySharedEdge(const EdgeEntry& entry, TriangleMeshData& mesh);
// In-place quicksort of entries[first..last] by (smaller, larger).
void sortEdgeEntries(EdgeEntry* entries, int64_t first, int64_t last);

} // namespace vireo::physicssdk
