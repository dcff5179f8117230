/*
 * Numbers the unique undirected edges of a triangle list, then can list the triangles on each edge
 * and flag sharp or boundary edges and the corners on them. build() runs the stages in a fixed
 * order: buildEdges fills edges and triangleEdges, buildEdgeFaces derives descriptors and face
 * lists from those, and computeActiveFlags reads all four arrays. Side k of triangle t has slot 3t
 * + k throughout, which ties the corner arrays to triangleEdges. The flags end up in the
 * descriptors and in the top bits of the triangleEdges words, so index reads go through
 * kEdgeIndexMask. The arrays belong to the object until release().
 */
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The most triangles whose 3n edge indices fit the 28 index bits of a triangle-edge word.
constexpr uint32_t kEdgeListMostTriangles = (kEdgeIndexMask + 1u) / 3u;
// The most triangles one edge's 16-bit face count can hold.
constexpr uint32_t kEdgeListMostFaces = 0xFFFFu;

// The 32-bit array wins when both are set; the 16-bit one is read without a null check, so one of
// the two must be present.
uint32_t edgeListCorner(const uint32_t* triangles32, const uint16_t* triangles16, uint32_t triangle,
                        uint32_t corner) {
    const size_t at = 3 * static_cast<size_t>(triangle) + corner;
    return triangles32 != nullptr ? triangles32[at] : triangles16[at];
}

// No constructor runs on the storage, so callers test for null and fill the elements before
// reading them.
template <typename T> T* edgeListAllocate(size_t count, uint32_t flags) {
    return static_cast<T*>(allocateScratch(sizeof(T) * count, flags));
}

// The vertex of the triangle that is neither end of the edge.
uint32_t edgeListOppositeCorner(const uint32_t* triangles32, const uint16_t* triangles16, uint32_t triangle,
                                const EdgeRecord& edge) {
    // For triangle (4, 7, 9) and edge (4, 9) this returns 7.
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = edgeListCorner(triangles32, triangles16, triangle, k);
        if (v != edge.first && v != edge.second) {
            return v;
        }
    }
    // Reached when a corner repeats, as in (4, 4, 9) with edge (4, 9): no vertex lies off the
    // edge, so a corner on the edge itself stands in.
    return edgeListCorner(triangles32, triangles16, triangle, 0);
}

// Both differences are taken from c0, so their signs cancel in the cross product and the normal
// follows the winding c0, c1, c2.
Vector3 edgeListUnitNormal(const Vector3& c0, const Vector3& c1, const Vector3& c2) {
    Vector3 a, b, n;
    c0.subtractInto(a, c1);
    c0.subtractInto(b, c2);
    a.crossInto(n, b);
    return n.normalize();
}

// A two-face edge is active when it is a convex crease whose dihedral angle exceeds the active angle.
bool edgeListIsConvexSharp(const uint32_t* triangles32, const uint16_t* triangles16, const Vector3* vertices,
                           const EdgeRecord& edge, uint32_t t0, uint32_t t1, float activeAngle) {
    const auto corner = [&](uint32_t t, uint32_t k) -> const Vector3& {
        return vertices[edgeListCorner(triangles32, triangles16, t, k)];
    };
    // The plane is that of t1, and the corner of t0 off the shared edge is tested against it. This
    // relies on both triangles being wound the same way round.
    const Vector3& w0 = corner(t1, 0);
    Vector3 e1, e2, planeNormal;
    corner(t1, 1).subtractInto(e1, w0);
    corner(t1, 2).subtractInto(e2, w0);
    e1.crossInto(planeNormal, e2);
    planeNormal.normalize();
    // With this offset, dot(p) + offset is the signed distance of p from the plane. For normal (0,
    // 0, 1) and w0 at z = 2 the offset is -2, and an opposite vertex at z = 1 gives -1: behind the
    // plane, so the edge is convex.
    const float offset = -planeNormal.dot(w0);
    const Vector3& opposite = vertices[edgeListOppositeCorner(triangles32, triangles16, t0, edge)];
    // The negated comparison also turns away a NaN distance, which a plain >= 0 test would let
    // through.
    if (!(planeNormal.dot(opposite) + offset < 0.0f)) {
        return false; // flat or concave
    }
    const Vector3 m0 = edgeListUnitNormal(corner(t0, 0), corner(t0, 1), corner(t0, 2));
    const Vector3 m1 = edgeListUnitNormal(corner(t1, 0), corner(t1, 1), corner(t1, 2));
    Vector3 across;
    m0.crossInto(across, m1);
    // atan2 of sine and cosine parts keeps its precision at small angles, where acos of the dot
    // product loses it. Coplanar faces give 0 and a cube's edge gives cross length 1 and dot 0,
    // about 1.571 radians. An angle equal to activeAngle is not active.
    const double angle = std::atan2(static_cast<double>(across.length()), static_cast<double>(m0.dot(m1)));
    return static_cast<double>(activeAngle) < std::fabs(angle);
}

} // namespace

// The pointers are nulled so that a later release() does not free the blocks again, and so that
// computeActiveFlags can tell that the face data is gone.
void TriangleEdgeList::freeEdgeFaces() {
    freeScratch(edgeFaces);
    freeScratch(edgeDescriptors);
    edgeFaces = nullptr;
    edgeDescriptors = nullptr;
}

// Nulling triangleEdges is what lets buildEdges run afresh, since it takes a non-null array as
// already built.
void TriangleEdgeList::release() {
    freeEdgeFaces();
    freeScratch(edges);
    freeScratch(triangleEdges);
    edges = nullptr;
    triangleEdges = nullptr;
    edgeCount = 0;
    triangleCount = 0;
}

bool TriangleEdgeList::build(const EdgeListDescription& description) {
    const bool withFlags = description.vertices != nullptr;
    // The crease test needs the two triangles of an edge, so vertices force the face lists even
    // when the caller does not keep them.
    const bool wantFaces = withFlags || description.keepEdgeFaces;
    const uint32_t n = description.triangleCount;
    if (!buildEdges(n, description.triangles32, description.triangles16)) {
        return false;
    }
    if (wantFaces && !buildEdgeFaces(n, description.triangles32, description.triangles16)) {
        return false;
    }
    if (withFlags && !computeActiveFlags(n, description.triangles32, description.triangles16,
                                         description.vertices, description.activeAngle)) {
        return false;
    }
    // Freed only now because the face lists and the flags are both derived from this array. The
    // unique edges and edgeCount stay.
    if (!description.keepTriangleEdges) {
        freeScratch(triangleEdges);
        triangleEdges = nullptr;
    }
    // This drops the descriptors too; the active bits then survive only in triangleEdges, if that
    // was kept.
    if (!description.keepEdgeFaces) {
        freeEdgeFaces();
    }
    return true;
}

bool TriangleEdgeList::buildEdges(uint32_t count, const uint32_t* triangles32, const uint16_t* triangles16) {
    if (count == 0 || (triangles32 == nullptr && triangles16 == nullptr)) {
        return reportInvalidOperation("an edge list needs triangles", __FILE__, kEdgeListNoTrianglesLine);
    }
    // The arguments are not compared with the list already held, so release() has to come first
    // when another mesh is to be listed.
    if (triangleEdges != nullptr) {
        return true;
    }
    // The limit is 0x10000000 / 3 = 89478485 triangles; their 268435455 sides are numbered up to
    // 268435454, which still leaves bits 28-31 clear for flags. It also keeps 3 * t + k within 32
    // bits.
    if (count > kEdgeListMostTriangles) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "%u triangles have more edges than an edge list can number", count);
    }
    const size_t sides = 3 * static_cast<size_t>(count);
    triangleEdges = edgeListAllocate<uint32_t>(sides, kEdgeListTriangleEdgesFlags);
    auto* smaller = edgeListAllocate<uint32_t>(sides, kScratchFlagsCallScratch);
    auto* larger = edgeListAllocate<uint32_t>(sides, kScratchFlagsCallScratch);
    auto* candidates = edgeListAllocate<EdgeRecord>(sides, kScratchFlagsCallScratch);
    // Covers the temporaries only; triangleEdges is a member and is left to release().
    const auto freeWork = [&] {
        freeScratch(candidates);
        freeScratch(larger);
        freeScratch(smaller);
    };
    if (triangleEdges == nullptr || smaller == nullptr || larger == nullptr || candidates == nullptr) {
        freeWork();
        return false;
    }
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t a = edgeListCorner(triangles32, triangles16, t, k);
            const uint32_t b = edgeListCorner(triangles32, triangles16, t, (k + 1) % 3);
            // Ordering the ends makes a side equal to its twin in a neighbour that runs the other
            // way. Triangle (5, 2, 9) yields (2, 5), (2, 9) and (5, 9).
            smaller[3 * t + k] = a < b ? a : b;
            larger[3 * t + k] = a < b ? b : a;
        }
    }
    RadixSorter sorter;
    // The less significant key goes first: the second sort must keep the order of the first among
    // equal smaller ends, which leaves equal pairs next to each other. Swapping the two calls
    // would order by the larger end instead.
    sorter.sortIntegers(larger, static_cast<uint32_t>(sides), kRadixSortSigned)
        .sortIntegers(smaller, static_cast<uint32_t>(sides), kRadixSortSigned);
    const uint32_t* ranks = sorter.getRanks();
    if (ranks == nullptr) {
        freeWork();
        return false;
    }
    uint32_t found = 0;
    for (uint32_t i = 0; i < sides; ++i) {
        const uint32_t p = ranks[i];
        // Equal pairs are adjacent, so comparing with the last edge found is enough; the found ==
        // 0 test keeps the first step from reading before the array. Triangles (0, 1, 2) and (2,
        // 1, 3) give the five edges (0,1), (0,2), (1,2), (1,3), (2,3) and the words 0, 2, 1, 2, 3,
        // 4.
        if (found == 0 || candidates[found - 1].first != smaller[p] ||
            candidates[found - 1].second != larger[p]) {
            candidates[found++] = EdgeRecord{smaller[p], larger[p]};
        }
        triangleEdges[p] = found - 1;
    }
    // The candidates were sized for the worst case of no shared side, so the kept array is
    // allocated at the exact count.
    edges = edgeListAllocate<EdgeRecord>(found, kEdgeListEdgesFlags);
    if (edges == nullptr) {
        freeWork();
        return false;
    }
    std::memcpy(edges, candidates, sizeof(EdgeRecord) * found);
    edgeCount = found;
    triangleCount = count;
    freeWork();
    return true;
}

bool TriangleEdgeList::buildEdgeFaces(uint32_t count, const uint32_t* triangles32,
                                      const uint16_t* triangles16) {
    if (!buildEdges(count, triangles32, triangles16)) {
        return false;
    }
    // Descriptors and face lists from an earlier call are replaced, not extended.
    freeEdgeFaces();
    edgeDescriptors = edgeListAllocate<EdgeDescriptor>(edgeCount, kEdgeListDescriptorsFlags);
    if (edgeDescriptors == nullptr) {
        return false;
    }
    std::memset(edgeDescriptors, 0, sizeof(EdgeDescriptor) * edgeCount);
    // Counts sides, not distinct triangles: a triangle with a repeated corner can count twice on
    // one edge. The mask is needed because the words may already carry active bits.
    for (uint32_t p = 0; p < 3 * triangleCount; ++p) {
        EdgeDescriptor& d = edgeDescriptors[triangleEdges[p] & kEdgeIndexMask];
        if (d.faceCount == kEdgeListMostFaces) {
            // The 16-bit count would wrap and the face lists would overlap.
            return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                      "an edge is shared by more than %u triangles", kEdgeListMostFaces);
        }
        ++d.faceCount;
    }
    // Running sum of the counts: 1, 1, 2, 1, 1 gives offsets 0, 1, 2, 4, 5, and the total is 3 *
    // triangleCount.
    const auto computeOffsets = [&] {
        uint32_t offset = 0;
        for (uint32_t e = 0; e < edgeCount; ++e) {
            edgeDescriptors[e].firstFace = offset;
            offset += edgeDescriptors[e].faceCount;
        }
    };
    computeOffsets();
    edgeFaces = edgeListAllocate<uint32_t>(3 * static_cast<size_t>(triangleCount), kEdgeListFacesFlags);
    if (edgeFaces == nullptr) {
        return false;
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            EdgeDescriptor& d = edgeDescriptors[triangleEdges[3 * t + k] & kEdgeIndexMask];
            // firstFace doubles as the write cursor. An edge with offset 2 and two triangles
            // writes entries 2 and 3 and ends at 4; going through t in order makes each list
            // increasing.
            edgeFaces[d.firstFace++] = t;
        }
    }
    // The cursors now stand at the end of their lists, so the offsets are computed again from the
    // unchanged counts.
    computeOffsets();
    return true;
}

bool TriangleEdgeList::computeActiveFlags(uint32_t count, const uint32_t* triangles32,
                                          const uint16_t* triangles16, const Vector3* vertices,
                                          float activeAngle) {
    if (count == 0 || (triangles32 == nullptr && triangles16 == nullptr)) {
        return reportInvalidOperation("active flags need triangles", __FILE__, kEdgeListFlagsNoTrianglesLine);
    }
    if (vertices == nullptr) {
        return reportInvalidOperation("active flags need vertices", __FILE__, kEdgeListFlagsNoVerticesLine);
    }
    if (edgeCount == 0) {
        return reportInvalidOperation("active flags need edges", __FILE__, kEdgeListFlagsNoEdgesLine);
    }
    if (edges == nullptr) {
        return reportInvalidOperation("active flags need the edge array", __FILE__,
                                      kEdgeListFlagsNoEdgeArrayLine);
    }
    if (edgeDescriptors == nullptr) {
        return reportInvalidOperation("active flags need edge descriptors", __FILE__,
                                      kEdgeListFlagsNoDescriptorsLine);
    }
    if (edgeFaces == nullptr) {
        return reportInvalidOperation("active flags need edge faces", __FILE__,
                                      kEdgeListFlagsNoEdgeFacesLine);
    }
    markActiveEdges(triangles32, triangles16, vertices, activeAngle);
    // The count is clamped because triangleEdges holds words only for the triangles it was built
    // from.
    return markActiveVertices(count < triangleCount ? count : triangleCount, triangles32, triangles16);
}

void TriangleEdgeList::markActiveEdges(const uint32_t* triangles32, const uint16_t* triangles16,
                                       const Vector3* vertices, float activeAngle) {
    for (uint32_t e = 0; e < edgeCount; ++e) {
        EdgeDescriptor& d = edgeDescriptors[e];
        bool active = false;
        if (d.faceCount == 1) {
            active = true;
        } else if (d.faceCount == 2) {
            const uint32_t t0 = edgeFaces[d.firstFace];
            const uint32_t t1 = edgeFaces[d.firstFace + 1];
            active = edgeListIsConvexSharp(triangles32, triangles16, vertices, edges[e], t0, t1, activeAngle);
        }
        if (active) {
            d.flags |= kEdgeDescriptorActive;
        }
    }
    // Without the per-triangle words the result lives in the descriptors alone.
    if (triangleEdges == nullptr) {
        return;
    }
    for (uint32_t p = 0; p < 3 * triangleCount; ++p) {
        if ((edgeDescriptors[triangleEdges[p] & kEdgeIndexMask].flags & kEdgeDescriptorActive) != 0) {
            triangleEdges[p] |= kActiveEdgeBit;
        }
    }
}

// Marks both ends of every active triangle edge, then flags each triangle corner on a marked vertex.
bool TriangleEdgeList::markActiveVertices(uint32_t count, const uint32_t* triangles32,
                                          const uint16_t* triangles16) {
    if (triangleEdges == nullptr) {
        return true;
    }
    // No vertex count is passed in, so the mark array is sized by the highest index in use.
    uint32_t largest = 0;
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = edgeListCorner(triangles32, triangles16, t, k);
            largest = v > largest ? v : largest;
        }
    }
    auto* marks = edgeListAllocate<uint8_t>(static_cast<size_t>(largest) + 1, kScratchFlagsCallScratch);
    if (marks == nullptr) {
        return false;
    }
    std::memset(marks, 0, static_cast<size_t>(largest) + 1);
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            if ((triangleEdges[3 * t + k] & kActiveEdgeBit) != 0) {
                marks[edgeListCorner(triangles32, triangles16, t, k)] = 1;
                // The ends k and (k + 1) % 3 must match the side numbering of buildEdges.
                marks[edgeListCorner(triangles32, triangles16, t, (k + 1) % 3)] = 1;
            }
        }
    }
    // A separate pass, because a later triangle can mark a vertex of an earlier one. The bit in
    // word k speaks of corner k, not of side k, so it can be set where the active-edge bit is not.
    for (uint32_t t = 0; t < count; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            if (marks[edgeListCorner(triangles32, triangles16, t, k)] != 0) {
                triangleEdges[3 * t + k] |= kActiveVertexBit;
            }
        }
    }
    freeScratch(marks);
    return true;
}

} // namespace vireo::physicssdk
