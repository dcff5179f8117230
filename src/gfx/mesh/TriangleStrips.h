#pragma once
// Triangle strips from triangle lists: the edge adjacency of the triangles (ordered by radix passes, no
// comparison sort), a greedy strip builder (least connected triangles first, every start edge tried,
// each strip extended in both directions, the longest kept) and the joining of all strips into one strip
// with degenerate triangles, every triangle keeping its winding.

#include "gfx/mesh/RadixSorter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vireo {

// A chain of blocks of 32-bit words: the first block holds 4096 bytes, each further one twice the one
// before; appending never moves stored words.
class ChunkedWordBuffer {
public:
    void append(uint32_t word);
    uint32_t size() const { return count; }
    uint32_t at(uint32_t index) const;
    // A contiguous copy of the words.
    void copyTo(std::vector<uint32_t>& out) const;
    void clear();

private:
    std::vector<std::unique_ptr<uint32_t[]>> blocks;
    std::vector<uint32_t> blockSizes;
    uint32_t count = 0;
    uint32_t lastBlockUsed = 0;
};

inline constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

struct AdjacentTriangle {
    uint32_t vertex[3];
    // The neighbour across each edge: its index in bits 0-29 and, in bits 30-31, the number of the shared
    // edge within the neighbour; kNoNeighbour on a border.
    uint32_t link[3];
};
static_assert(sizeof(AdjacentTriangle) == 24, "an adjacency record is 24 bytes");

// The edge number of the vertex pair in either order: 0 (v0, v1), 1 (v0, v2), 2 (v1, v2); -1 when the
// triangle has no such edge.
int32_t edgeNumberOfPair(const AdjacentTriangle& triangle, uint32_t a, uint32_t b);
// The directed edge number along the triangle's winding: 0 (v0, v1), 1 (v2, v0), 2 (v1, v2); else -1.
int32_t directedEdgeNumber(const AdjacentTriangle& triangle, uint32_t a, uint32_t b);
// The vertex that is neither a nor b.
uint32_t thirdVertexOfTriangle(const AdjacentTriangle& triangle, uint32_t a, uint32_t b);

class TriangleAdjacency {
public:
    // Adds the triangles from the 16-bit list when given, else from the 32-bit one, then links the
    // neighbours. False when an edge is shared by more than two triangles or there are more triangles than
    // a link can name (2^30).
    bool build(uint32_t triangleCount, const uint16_t* indices16, const uint32_t* indices32);
    void addTriangle(uint32_t v0, uint32_t v1, uint32_t v2);
    bool linkNeighbours();

    const std::vector<AdjacentTriangle>& triangles() const { return records; }

private:
    bool linkPair(uint32_t first, uint32_t second, uint32_t a, uint32_t b);

    std::vector<AdjacentTriangle> records;
};

class TriangleStripBuilder {
public:
    // Cuts the triangles into strips; false when the adjacency is empty.
    bool compute(const TriangleAdjacency& adjacency);
    // Joins the strips into one with degenerate triangles (keeping every triangle's winding).
    void joinStrips(std::vector<uint32_t>& out) const;

    uint32_t stripCount() const { return static_cast<uint32_t>(lengths.size()); }
    const std::vector<uint32_t>& stripLengths() const { return lengths; }
    const std::vector<uint32_t>& stripVertices() const { return vertices; }

private:
    uint32_t walkStrip(uint32_t triangle, uint32_t a, uint32_t b, std::vector<uint32_t>& outVertices,
                       size_t vertexStart, std::vector<uint32_t>& outTriangles, size_t triangleStart,
                       bool parity);
    uint32_t buildBestStrip(uint32_t triangle);
    bool isUsed(uint32_t triangle) const { return used[triangle] != 0 || stamp[triangle] == currentStamp; }

    const TriangleAdjacency* source = nullptr;
    std::vector<uint8_t> used;
    std::vector<uint32_t> stamp;
    uint32_t currentStamp = 0;
    ChunkedWordBuffer lengthChunks;
    ChunkedWordBuffer vertexChunks;
    std::vector<uint32_t> lengths;
    std::vector<uint32_t> vertices;
};

// The triangle list as one strip; false (out unchanged) when there are no triangles or the adjacency
// cannot be built (an edge shared by more than two triangles).
bool convertToSingleStrip(const uint32_t* indices, uint32_t indexCount, std::vector<uint32_t>& out);
// Appends the strip's triangles as a list: every other triangle turned back to the strip's winding,
// degenerate ones (two equal indices, as joined strips have) left out; nothing for fewer than three.
template <typename Index>
void appendStripTriangles(std::vector<uint32_t>& out, const Index* strip, uint32_t count) {
    for (uint32_t i = 0; i + 2 < count; ++i) {
        const uint32_t a = strip[i];
        const uint32_t b = strip[i + 1];
        const uint32_t c = strip[i + 2];
        if (a == b || b == c || a == c) {
            continue;
        }
        if ((i & 1) == 0) {
            out.insert(out.end(), {a, b, c});
        } else {
            out.insert(out.end(), {b, a, c});
        }
    }
}
// The same into a replaced list.
void convertStripToTriangles(const uint32_t* strip, uint32_t count, std::vector<uint32_t>& out);

} // namespace vireo
