/*
 * Links the triangles of an indexed mesh across shared edges and gathers connected regions along
 * those links. The build starts with every link as a boundary, turns each triangle side into a key
 * of its ordered corner pair, and sorts the keys so that equal pairs stand together. A pair found
 * twice is linked in both triangles, one found once keeps its boundary link, and a third
 * occurrence fails the build. Active bits come last, and only with vertices, because linking
 * writes whole words. The region walk needs nothing but the finished links and a visited array
 * from its caller.
 */
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "physics-sdk/foundation/cooking/TripleReducer.h"

namespace vireo::physicssdk {

namespace {

void adjacencyCorners(const AdjacencyDescription& description, uint32_t t, uint32_t* corners) {
    for (uint32_t k = 0; k < 3; ++k) {
        const size_t at = 3 * static_cast<size_t>(t) + k;
        if (description.triangles32 != nullptr) {
            corners[k] = description.triangles32[at];
        } else if (description.triangles16 != nullptr) {
            corners[k] = description.triangles16[at];
        } else {
            corners[k] = k;
        }
    }
}

EdgeKey adjacencyKey(uint32_t a, uint32_t b, uint32_t triangle) {
    // Ordering the corners lets two triangles that run along the edge in opposite directions
    // produce the same key: sides (7, 3) and (3, 7) both become (3, 7).
    return a < b ? EdgeKey{a, b, triangle} : EdgeKey{b, a, triangle};
}

// One frame of the smooth-region walk: the triangle and how many of its links were taken.
enum : uint32_t { kRegionEnter = 0, kRegionAfterLink0 = 1, kRegionAfterLink1 = 2 };

// Pushes a frame whole or not at all, so the stack never holds half a frame.
void regionPush(GrowableArray& stack, uint32_t triangle) {
    // If the stack cannot grow, the frame is dropped and the walk does not enter that triangle by
    // this link; the frames already stacked stay readable.
    if (stack.capacity - stack.count < 2 && !stack.reserveMore(2)) {
        return;
    }
    stack.pushBack(triangle).pushBack(kRegionEnter);
}

} // namespace

void TriangleAdjacency::release() {
    if (links != nullptr) {
        // The allocation begins at the count word, one before links, so that is the address to
        // free.
        freeScratch(links - 1);
    }
    clearPair();
}

uint32_t TriangleAdjacency::countBoundaryEdges() const {
    if (links == nullptr) {
        return 0;
    }
    uint32_t boundaries = 0;
    for (uint32_t i = 0; i < 3 * triangleCount; ++i) {
        // The mask ignores the active bit and the edge number, so a boundary is still recognised
        // after the active pass has changed bit 29.
        if ((links[i] & kNoNeighbour) == kNoNeighbour) {
            ++boundaries;
        }
    }
    return boundaries;
}

bool TriangleAdjacency::build(const AdjacencyDescription& description) {
    const uint32_t count = description.triangleCount;
    if (count == 0) {
        return false;
    }
    // Triangle numbers stay below kNoNeighbour, so no real neighbour can read as a missing one.
    // The limit also keeps three times the count within 32 bits.
    if (count > kNoNeighbour) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "%u triangles are more than a link can name", count);
    }
    release();
    const size_t linkCount = 3 * static_cast<size_t>(count);
    auto* block =
        static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * (linkCount + 1), kAdjacencyLinksFlags));
    if (block == nullptr) {
        return false;
    }
    // From here the object owns the block, so a later failure needs no cleanup of the links.
    block[0] = static_cast<uint32_t>(linkCount);
    links = block + 1;
    triangleCount = count;
    auto* keys =
        static_cast<EdgeKey*>(allocateScratch(sizeof(EdgeKey) * linkCount, kScratchFlagsCallScratch));
    if (keys == nullptr) {
        return false;
    }
    for (uint32_t t = 0; t < count; ++t) {
        uint32_t c[3];
        adjacencyCorners(description, t, c);
        links[3 * t] = links[3 * t + 1] = links[3 * t + 2] = kBoundaryLink;
        // The key records the triangle but not which side it came from; linkPair finds the side
        // again from the corners.
        keys[3 * t] = adjacencyKey(c[0], c[1], t);
        keys[3 * t + 1] = adjacencyKey(c[0], c[2], t);
        keys[3 * t + 2] = adjacencyKey(c[1], c[2], t);
    }
    const bool linked = linkEdges(keys, static_cast<uint32_t>(linkCount), description);
    freeScratch(keys);
    if (!linked) {
        return false;
    }
    if (description.vertices != nullptr) {
        applyActiveBits(description);
    }
    return true;
}

// Sorts the sides so that sides of one edge are neighbours, then links each run of two.
bool TriangleAdjacency::linkEdges(EdgeKey* keys, uint32_t keyCount, const AdjacencyDescription& description) {
    auto* words =
        static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * keyCount, kScratchFlagsCallScratch));
    if (words == nullptr) {
        return false;
    }
    // Two passes sort by the pair, least significant word first: the second must keep the first's
    // order among equal words. Keys (1,5), (2,3), (1,3) become (1,5), (1,3), (2,3) and then (1,3),
    // (2,3), (1,5). The keys themselves do not move; only the ranks say how to read them.
    RadixSorter sorter;
    for (uint32_t i = 0; i < keyCount; ++i) {
        words[i] = keys[i].smaller;
    }
    sorter.sortIntegers(words, keyCount, kRadixSortSigned);
    for (uint32_t i = 0; i < keyCount; ++i) {
        words[i] = keys[i].larger;
    }
    sorter.sortIntegers(words, keyCount, kRadixSortSigned);
    freeScratch(words);
    const uint32_t* ranks = sorter.getRanks();
    if (ranks == nullptr) {
        return false;
    }
    const EdgeKey* runKey = nullptr;
    uint32_t seen[2] = {0, 0};
    uint32_t seenCount = 0;
    // A run of one is a boundary edge and counts as success, its link having been set in advance.
    const auto closeRun = [&]() {
        return seenCount != 2 || linkPair(seen[1], seen[0], *runKey, description);
    };
    for (uint32_t i = 0; i < keyCount; ++i) {
        const EdgeKey& key = keys[ranks[i]];
        if (runKey != nullptr && key.smaller == runKey->smaller && key.larger == runKey->larger) {
            // A link word has room for one neighbour, so a third side cannot be represented and
            // the whole build fails.
            if (seenCount == 2) {
                reportInvalidOperation("a triangle edge is shared by more than two triangles", __FILE__,
                                       kAdjacencyNonManifoldLine);
                return reportInvalidOperation("the mesh is not manifold", __FILE__,
                                              kAdjacencyNonManifoldEdgeLine);
            }
            seen[seenCount++] = key.triangle;
            continue;
        }
        if (runKey != nullptr && !closeRun()) {
            return false;
        }
        runKey = &key;
        seen[0] = key.triangle;
        seenCount = 1;
    }
    // The loop closes a run only when the next key differs, so the last run has to be closed here.
    return runKey == nullptr || closeRun();
}

// Links a (seen second) and b (seen first) across the key's edge.
bool TriangleAdjacency::linkPair(uint32_t a, uint32_t b, const EdgeKey& key,
                                 const AdjacencyDescription& description) {
    uint32_t cornersA[3];
    uint32_t cornersB[3];
    adjacencyCorners(description, a, cornersA);
    adjacencyCorners(description, b, cornersB);
    const uint8_t e = edgeIndexOf(cornersB, key.smaller, key.larger);
    if (e == kNoTriangleEdge) {
        return reportInvalidOperation("a linked triangle lacks the shared edge", __FILE__,
                                      kAdjacencyLinkNotOnFirstLine);
    }
    const uint8_t f = edgeIndexOf(cornersA, key.smaller, key.larger);
    if (f == kNoTriangleEdge) {
        return reportInvalidOperation("a linked triangle lacks the shared edge", __FILE__,
                                      kAdjacencyLinkNotOnSecondLine);
    }
    // Each word names the other triangle and the edge's number there. If edge 2 of triangle b = 4
    // meets edge 0 of triangle a = 9, links[14] becomes 9 and links[27] becomes 0x80000004. Bit 29
    // is left clear, so a fresh link is inactive. The cast comes before the shift because a
    // promoted signed int could not hold 2 << 30.
    links[3 * b + e] = a | static_cast<uint32_t>(f) << kLinkEdgeShift;
    links[3 * a + f] = b | static_cast<uint32_t>(e) << kLinkEdgeShift;
    return true;
}

// The edge list numbers a triangle's edges (0,1), (1,2), (2,0): its words 0, 2 and 1 give links 0, 1, 2.
void TriangleAdjacency::applyActiveBits(const AdjacencyDescription& description) {
    EdgeListDescription edgeDescription;
    edgeDescription.triangleCount = triangleCount;
    edgeDescription.triangles32 = description.triangles32;
    edgeDescription.triangles16 = description.triangles16;
    edgeDescription.keepTriangleEdges = true;
    edgeDescription.keepEdgeFaces = false;
    edgeDescription.vertices = description.vertices;
    edgeDescription.activeAngle = description.activeAngle;
    TriangleEdgeList edgeList;
    // With no index array, or when the edge list fails to build, the links keep the bits they
    // already have.
    if (description.triangles32 != nullptr || description.triangles16 != nullptr) {
        if (edgeList.build(edgeDescription)) {
            static const uint32_t kListWordOfLink[3] = {0, 2, 1};
            for (uint32_t t = 0; t < triangleCount; ++t) {
                for (uint32_t link = 0; link < 3; ++link) {
                    const bool active =
                        (edgeList.triangleEdges[3 * t + kListWordOfLink[link]] & kActiveEdgeBit) != 0;
                    TriangleLink& word = links[3 * t + link];
                    // The bit has to be cleared as well as set: linked words arrive with it clear,
                    // boundary words with it set.
                    word = active ? (word | kActiveLinkBit) : (word & ~kActiveLinkBit);
                }
            }
        }
    }
    edgeList.release();
}

void collectSmoothRegion(GrowableArray& indices, const TriangleLink* links, uint32_t start,
                         uint8_t* visited) {
    // The walk takes link 0, then link 1, then continues along link 2; an explicit stack keeps that order
    // without recursion, so a large smooth surface cannot exhaust the thread's stack.
    GrowableArray stack;
    regionPush(stack, start);
    while (stack.count >= 2) {
        const uint32_t triangle = stack.data[stack.count - 2];
        uint32_t& stage = stack.data[stack.count - 1];
        const TriangleLink* own = links + 3 * static_cast<size_t>(triangle);
        if (stage == kRegionEnter) {
            // A triangle can be pushed from several neighbours before it is entered, so the test
            // belongs here and not at the push. Marks left by an earlier call also stop the walk,
            // and an already marked start appends nothing.
            if (visited[triangle] != 0) {
                stack.count -= 2;
                continue;
            }
            visited[triangle] = 1;
            indices.pushBack(triangle);
            // The stage is written before the push, because growing the stack may move its storage
            // and leave the reference dangling.
            stage = kRegionAfterLink0;
            if ((own[0] & kActiveLinkBit) == 0) {
                regionPush(stack, own[0] & kNoNeighbour);
            }
        } else if (stage == kRegionAfterLink0) {
            stage = kRegionAfterLink1;
            if ((own[1] & kActiveLinkBit) == 0) {
                regionPush(stack, own[1] & kNoNeighbour);
            }
        } else {
            // The frame is finished before its last link is followed, so a long chain along link 2
            // does not deepen the stack.
            stack.count -= 2;
            if ((own[2] & kActiveLinkBit) == 0) {
                regionPush(stack, own[2] & kNoNeighbour);
            }
        }
    }
}

} // namespace vireo::physicssdk
