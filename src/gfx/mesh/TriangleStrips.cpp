/*
 * Turns a triangle list into strips, in stages that each depend on the one before.
 * TriangleAdjacency sorts the edges of all triangles so that equal vertex pairs lie side by side,
 * and links the two owners of each pair. TriangleStripBuilder::compute then follows those links
 * from one unused triangle after another, gathers the strips in chunked buffers and copies them
 * out flat. joinStrips reads only these flat copies, so it needs an earlier compute.
 * convertToSingleStrip runs the whole chain, and convertStripToTriangles goes the other way.
 */
#include "gfx/mesh/TriangleStrips.h"

#include <algorithm>

namespace vireo {

namespace {

constexpr uint32_t kFirstBlockWords = 4096 / 4;
// Edge numbers end at 2, so the top two bits of a packed link are never both set and no real link
// can equal kNoNeighbour.
constexpr uint32_t kLinkIndexMask = 0x3FFFFFFFu;
constexpr uint32_t kMaxLinkedTriangles = kLinkIndexMask;

} // namespace

// ---- chunked words ----

void ChunkedWordBuffer::append(uint32_t word) {
    // The empty test must come first, because back() on an empty vector is undefined.
    if (blocks.empty() || lastBlockUsed == blockSizes.back()) {
        const uint32_t size = blocks.empty() ? kFirstBlockWords : blockSizes.back() * 2;
        blocks.push_back(std::make_unique<uint32_t[]>(size));
        blockSizes.push_back(size);
        lastBlockUsed = 0;
    }
    blocks.back()[lastBlockUsed++] = word;
    ++count;
}

// Block sizes differ, so the index is reduced block by block: word 1500 skips the 1024 words of
// the first block and is entry 476 of the second. An index beyond all blocks gives 0.
uint32_t ChunkedWordBuffer::at(uint32_t index) const {
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (index < blockSizes[b]) {
            return blocks[b][index];
        }
        index -= blockSizes[b];
    }
    return 0;
}

void ChunkedWordBuffer::copyTo(std::vector<uint32_t>& out) const {
    out.clear();
    out.reserve(count);
    uint32_t left = count;
    for (size_t b = 0; b < blocks.size() && left != 0; ++b) {
        // Only the last block can be partly filled. With 1500 words stored, 1024 come from the
        // first block and 476 from the second.
        const uint32_t n = std::min(left, blockSizes[b]);
        out.insert(out.end(), blocks[b].get(), blocks[b].get() + n);
        left -= n;
    }
}

void ChunkedWordBuffer::clear() {
    blocks.clear();
    blockSizes.clear();
    count = 0;
    lastBlockUsed = 0;
}

// ---- triangle helpers ----

int32_t edgeNumberOfPair(const AdjacentTriangle& t, uint32_t a, uint32_t b) {
    auto is = [&](uint32_t x, uint32_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (is(t.vertex[0], t.vertex[1])) {
        return 0;
    }
    if (is(t.vertex[0], t.vertex[2])) {
        return 1;
    }
    if (is(t.vertex[1], t.vertex[2])) {
        return 2;
    }
    return -1;
}

// Uses the same edge numbers as edgeNumberOfPair but tells the direction apart, which is how
// walkStrip checks that two neighbours wind consistently.
int32_t directedEdgeNumber(const AdjacentTriangle& t, uint32_t a, uint32_t b) {
    if (t.vertex[0] == a && t.vertex[1] == b) {
        return 0;
    }
    if (t.vertex[2] == a && t.vertex[0] == b) {
        return 1;
    }
    if (t.vertex[1] == a && t.vertex[2] == b) {
        return 2;
    }
    return -1;
}

uint32_t thirdVertexOfTriangle(const AdjacentTriangle& t, uint32_t a, uint32_t b) {
    for (uint32_t v : t.vertex) {
        if (v != a && v != b) {
            return v;
        }
    }
    // Reached only when every vertex equals a or b, as for triangle (5, 5, 7) with the pair 5 and
    // 7. The result is then a repeated vertex.
    return t.vertex[0];
}

// ---- adjacency ----

void TriangleAdjacency::addTriangle(uint32_t v0, uint32_t v1, uint32_t v2) {
    records.push_back(AdjacentTriangle{{v0, v1, v2}, {kNoNeighbour, kNoNeighbour, kNoNeighbour}});
}

bool TriangleAdjacency::build(uint32_t triangleCount, const uint16_t* indices16, const uint32_t* indices32) {
    // Clearing before the checks means that a refused call leaves no triangles behind from an
    // earlier build.
    records.clear();
    if (triangleCount > kMaxLinkedTriangles || (indices16 == nullptr && indices32 == nullptr)) {
        return false;
    }
    records.reserve(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const size_t i = 3ull * t;
        if (indices16 != nullptr) {
            addTriangle(indices16[i], indices16[i + 1], indices16[i + 2]);
        } else {
            addTriangle(indices32[i], indices32[i + 1], indices32[i + 2]);
        }
    }
    return linkNeighbours();
}

// Stores the link in both triangles, each naming the other's edge. For triangles 0 = (0, 1, 2) and
// 1 = (2, 1, 3), the shared pair 1 and 2 is edge 2 of the first and edge 0 of the second, so
// link[2] of triangle 0 becomes 1 and link[0] of triangle 1 becomes 0x80000000.
bool TriangleAdjacency::linkPair(uint32_t first, uint32_t second, uint32_t a, uint32_t b) {
    const int32_t inFirst = edgeNumberOfPair(records[first], a, b);
    const int32_t inSecond = edgeNumberOfPair(records[second], a, b);
    if (inFirst < 0 || inSecond < 0) {
        return false;
    }
    records[first].link[inFirst] = second | (static_cast<uint32_t>(inSecond) << 30);
    records[second].link[inSecond] = first | (static_cast<uint32_t>(inFirst) << 30);
    return true;
}

bool TriangleAdjacency::linkNeighbours() {
    const auto edgeCount = static_cast<uint32_t>(records.size() * 3);
    std::vector<uint32_t> owner(edgeCount);
    std::vector<uint32_t> firstVertex(edgeCount);
    std::vector<uint32_t> secondVertex(edgeCount);
    static constexpr int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (uint32_t t = 0; t < records.size(); ++t) {
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = records[t].vertex[kEdgeVertices[e][0]];
            const uint32_t b = records[t].vertex[kEdgeVertices[e][1]];
            owner[3 * t + e] = t;
            // The smaller vertex goes first so that both directions of an edge give the same key.
            firstVertex[3 * t + e] = std::min(a, b);
            secondVertex[3 * t + e] = std::max(a, b);
        }
    }
    RadixSorter sorter;
    // The key sorted last counts most: the order is by larger vertex, then smaller vertex, then
    // owner. This relies on each sort keeping the order of the previous one among equal keys,
    // otherwise equal pairs would not be adjacent for the run scan below.
    const uint32_t* order = sorter.sort(owner.data(), edgeCount, false)
                                .sort(firstVertex.data(), edgeCount, false)
                                .sort(secondVertex.data(), edgeCount, false)
                                .order();
    for (uint32_t i = 0; i < edgeCount;) {
        const uint32_t a = firstVertex[order[i]];
        const uint32_t b = secondVertex[order[i]];
        uint32_t end = i + 1;
        while (end < edgeCount && firstVertex[order[end]] == a && secondVertex[order[end]] == b) {
            ++end;
        }
        // A run of one is a border and keeps kNoNeighbour. A triangle with a repeated vertex, such
        // as (5, 5, 7), contributes the pair 5 and 7 twice, so it fills a run by itself and is
        // linked to itself; walkStrip stops at such a link because the triangle is already
        // stamped.
        const uint32_t run = end - i;
        if (run > 2) {
            return false; // not a manifold: an edge shared by more than two triangles
        }
        if (run == 2 && !linkPair(owner[order[i]], owner[order[i + 1]], a, b)) {
            return false;
        }
        i = end;
    }
    return true;
}

// ---- strips ----

uint32_t TriangleStripBuilder::walkStrip(uint32_t t, uint32_t a, uint32_t b,
                                         std::vector<uint32_t>& outVertices, size_t vertexStart,
                                         std::vector<uint32_t>& outTriangles, size_t triangleStart,
                                         bool parity) {
    const std::vector<AdjacentTriangle>& triangles = source->triangles();
    outVertices.resize(vertexStart);
    outTriangles.resize(triangleStart);
    outVertices.push_back(a);
    outVertices.push_back(b);
    for (;;) {
        parity = !parity;
        const AdjacentTriangle& triangle = triangles[t];
        const uint32_t c = thirdVertexOfTriangle(triangle, a, b);
        outVertices.push_back(c);
        outTriangles.push_back(t);
        stamp[t] = currentStamp;
        const int32_t edge = edgeNumberOfPair(triangle, b, c);
        const uint32_t link = edge < 0 ? kNoNeighbour : triangle.link[edge];
        if (link == kNoNeighbour) {
            break;
        }
        const uint32_t next = link & kLinkIndexMask;
        if (isUsed(next)) {
            break;
        }
        // The next triangle must be drawn with the opposite turn: it holds the shared edge the other way.
        const bool alternates = parity ? directedEdgeNumber(triangles[next], c, b) >= 0
                                       : directedEdgeNumber(triangles[next], b, c) >= 0;
        if (!alternates) {
            break;
        }
        t = next;
        a = b;
        b = c;
    }
    return static_cast<uint32_t>(outVertices.size() - vertexStart);
}

// Requires an unused triangle and returns the number of triangles the strip covers, which compute
// adds up to know when it is done.
uint32_t TriangleStripBuilder::buildBestStrip(uint32_t t) {
    const AdjacentTriangle& start = source->triangles()[t];
    const uint32_t edges[3][2] = {{start.vertex[0], start.vertex[1]},
                                  {start.vertex[2], start.vertex[0]},
                                  {start.vertex[1], start.vertex[2]}};
    std::vector<uint32_t> bestVertices;
    std::vector<uint32_t> bestTriangles;
    uint32_t bestForward = 0;
    std::vector<uint32_t> candidate;
    std::vector<uint32_t> candidateTriangles;
    for (const auto& edge : edges) {
        // Each candidate marks its triangles with a fresh stamp, a scratch copy of the used flags.
        ++currentStamp;
        const uint32_t forward = walkStrip(t, edge[0], edge[1], candidate, 0, candidateTriangles, 0, false);
        // Reversing puts the start triangle at the end, so the strip can grow beyond its other
        // side. A forward walk a, b, c, d becomes d, c, b, a, and the second walk restarts at c, b
        // and finds a again.
        std::reverse(candidate.begin(), candidate.end());
        if (forward != 2 && forward != 3) {
            std::reverse(candidateTriangles.begin(), candidateTriangles.end());
        }
        const size_t from = forward - 3;
        // The start triangle is dropped from the list here and pushed again by the walk. The stamp
        // is unchanged, so the backward walk cannot enter triangles of the forward one. The two
        // start vertices are passed by value, which matters because the walk truncates the vector
        // they come from.
        const uint32_t backward = walkStrip(t, candidate[from], candidate[from + 1], candidate, from,
                                            candidateTriangles, candidateTriangles.size() - 1, true);
        // Both walks count the three vertices of the start triangle, hence the subtraction: 5
        // forward and 4 backward make 6 vertices, or 4 triangles.
        const uint32_t length = forward + backward - 3;
        if (length > bestVertices.size()) {
            bestVertices = candidate;
            bestTriangles = candidateTriangles;
            bestForward = forward;
        }
    }
    ++currentStamp;
    const uint32_t length = static_cast<uint32_t>(bestVertices.size());
    for (uint32_t i = 0; i + 2 < length && i < bestTriangles.size(); ++i) {
        used[bestTriangles[i]] = 1;
    }
    // After the reversal the start triangle sits at position bestForward - 3 with its vertices
    // turned round, which is right only at an odd position, so an odd bestForward needs
    // correcting. Up to 4 vertices, swapping the middle ones is enough. Longer strips are turned
    // back, which puts the start triangle at length - bestForward; if that is odd, as with 6 - 5 =
    // 1, a repeated first vertex shifts it to an even place.
    if (bestForward % 2 != 0) {
        if (length <= 4) {
            std::swap(bestVertices[1], bestVertices[2]);
        } else {
            std::reverse(bestVertices.begin(), bestVertices.end());
            if ((length - bestForward) % 2 != 0) {
                bestVertices.insert(bestVertices.begin(), bestVertices.front());
            }
        }
    }
    for (uint32_t v : bestVertices) {
        vertexChunks.append(v);
    }
    lengthChunks.append(static_cast<uint32_t>(bestVertices.size()));
    // Uses the length from before any repeated vertex was added, so the degenerate triangle is not
    // counted as progress.
    return length - 2;
}

bool TriangleStripBuilder::compute(const TriangleAdjacency& adjacency) {
    source = &adjacency;
    const std::vector<AdjacentTriangle>& triangles = adjacency.triangles();
    const auto n = static_cast<uint32_t>(triangles.size());
    lengthChunks.clear();
    vertexChunks.clear();
    lengths.clear();
    vertices.clear();
    if (n == 0) {
        return false;
    }
    used.assign(n, 0);
    stamp.assign(n, 0);
    currentStamp = 0;
    std::vector<uint32_t> neighbours(n);
    for (uint32_t t = 0; t < n; ++t) {
        for (uint32_t link : triangles[t].link) {
            neighbours[t] += link != kNoNeighbour ? 1 : 0;
        }
    }
    // Triangles with the fewest neighbours come first, since they are the easiest to leave
    // stranded once the triangles around them are used.
    RadixSorter sorter;
    const uint32_t* order = sorter.sort(neighbours.data(), n, false).order();
    uint32_t done = 0;
    for (uint32_t i = 0; i < n && done < n; ++i) {
        const uint32_t t = order[i];
        if (used[t] != 0) {
            continue;
        }
        done += buildBestStrip(t);
    }
    lengthChunks.copyTo(lengths);
    vertexChunks.copyTo(vertices);
    return true;
}

void TriangleStripBuilder::joinStrips(std::vector<uint32_t>& out) const {
    out.clear();
    size_t at = 0;
    for (size_t s = 0; s < lengths.size(); ++s) {
        const uint32_t* strip = vertices.data() + at;
        uint32_t length = lengths[s];
        at += length;
        if (s > 0) {
            // Repeating the last vertex and the next strip's first one makes only degenerate
            // triangles in between. Strips 0, 1, 2 and 5, 6, 7 give 0, 1, 2, 2, 5, which is odd,
            // so another 5 is added and the second strip starts at position 6.
            out.push_back(out.back());
            out.push_back(strip[0]);
            // An odd total would draw this strip's triangles with the opposite turn.
            if (out.size() % 2 != 0) {
                // A strip that already opens with a repeated vertex has its real triangles one
                // place later, so dropping the repeat corrects the turn without adding an entry.
                if (length > 1 && strip[0] == strip[1]) {
                    ++strip;
                    --length;
                } else {
                    out.push_back(strip[0]);
                }
            }
        }
        out.insert(out.end(), strip, strip + length);
    }
}

bool convertToSingleStrip(const uint32_t* indices, uint32_t indexCount, std::vector<uint32_t>& out) {
    TriangleAdjacency adjacency;
    // Indices left over after the last whole triangle are ignored: 8 indices make 2 triangles.
    if (indexCount < 3 || !adjacency.build(indexCount / 3, nullptr, indices)) {
        return false;
    }
    TriangleStripBuilder builder;
    if (!builder.compute(adjacency) || builder.stripCount() == 0) {
        return false;
    }
    builder.joinStrips(out);
    return true;
}

void convertStripToTriangles(const uint32_t* strip, uint32_t count, std::vector<uint32_t>& out) {
    // The strip must not point into out, which is emptied before the strip is read.
    out.clear();
    appendStripTriangles(out, strip, count);
}

} // namespace vireo
