/*
 * Splits a triangle mesh into patches that are convex within a tolerance, and numbers the regions
 * of similar facing inside each patch. build() classifies the edges, flood-fills regions across
 * edges that are not sharp, grows patches across edges that are not concave-sharp, then merges and
 * renumbers the regions patch by patch. Both fills share growPatch() and visitTriangle(), steered
 * by m_ids, m_edgeStops, m_currentId and the two patch lists, so these must be set before each
 * pass. The builder keeps regionIds and patchIds, one entry per triangle, until release() or the
 * next build().
 */
#include "physics-sdk/foundation/cooking/MeshPatchBuilder.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/RadixSorter.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Entry vertex of a seed triangle, which is not reached across an edge.
constexpr uint32_t kPatchNoEntryVertex = 0xFFFFFFFFu;

// A zero count still asks for one element, so callers can read null as a failed allocation and not
// as an empty array. No constructors run; the callers fill the memory themselves.
template <typename T> T* patchAllocate(size_t count, uint32_t flags) {
    return static_cast<T*>(allocateScratch(sizeof(T) * (count == 0 ? 1 : count), flags));
}

// Setting each byte to 0xFF makes each id 0xFFFFFFFF. The fills test for kNoPatchId to find free
// triangles, so that constant has to equal this pattern.
void patchFillIds(uint32_t* ids, uint32_t count) {
    std::memset(ids, 0xFF, sizeof(uint32_t) * count);
}

Vector3 patchUnitNormal(const uint32_t* triangle, const Vector3* vertices) {
    Plane plane;
    Plane::computeFromPoints(plane, vertices[triangle[0]], vertices[triangle[1]], vertices[triangle[2]]);
    return plane.normal;
}

// The triangle's corner that is neither end of the edge.
uint32_t patchOppositeVertex(const uint32_t* triangle, const EdgeRecord& edge) {
    for (uint32_t k = 0; k < 3; ++k) {
        if (triangle[k] != edge.first && triangle[k] != edge.second) {
            return triangle[k];
        }
    }
    // Reached only when each corner is an end of the edge, as in a triangle with a repeated index.
    // For triangle 4, 7, 9 and edge 7-4 the loop has already returned 9.
    return triangle[0];
}

bool patchIsCorner(const uint32_t* triangle, uint32_t vertex) {
    return triangle[0] == vertex || triangle[1] == vertex || triangle[2] == vertex;
}

} // namespace

// Only forgets the arrays; release() frees them first, since the pointers are lost here.
void MeshPatchBuilder::resetOutputs() {
    patchIds = nullptr;
    regionCount = 0;
    regionIds = nullptr;
    patchCount = 0;
}

void MeshPatchBuilder::release() {
    freeScratch(regionIds);
    freeScratch(patchIds);
    resetOutputs();
}

// Earlier results are dropped first, even if this build then fails. After a failure in a later
// step the output arrays may be partly filled, and they stay held until release() or the next
// build().
bool MeshPatchBuilder::build(uint32_t triangleCount, const uint32_t* triangles, const Vector3* vertices) {
    release();
    TriangleEdgeList edgeList;
    EdgeListDescription description;
    description.triangleCount = triangleCount;
    description.triangles32 = triangles;
    description.keepTriangleEdges = true;
    description.keepEdgeFaces = true;
    description.vertices = vertices;
    description.activeAngle = kPatchActiveAngle;
    if (vertices == nullptr || !edgeList.build(description) || edgeList.edgeCount == 0) {
        return false;
    }
    m_edgeList = &edgeList;
    m_triangles = triangles;
    m_vertices = vertices;
    auto* sharp = patchAllocate<uint8_t>(edgeList.edgeCount, kScratchFlagsCallScratch);
    auto* concaveSharp = patchAllocate<uint8_t>(edgeList.edgeCount, kScratchFlagsCallScratch);
    // The order matters: patch growing sums edges by regionIds and regionCount, and refining needs
    // both id arrays and m_planes. The first failure skips the remaining steps.
    bool built = sharp != nullptr && concaveSharp != nullptr && classifyEdges(sharp, concaveSharp) &&
                 growRegions(triangleCount, sharp) && growPatches(triangleCount, concaveSharp) &&
                 refineRegions(triangleCount);
    freeScratch(concaveSharp);
    freeScratch(sharp);
    freeScratch(m_planes);
    m_planes = nullptr;
    // These members point at a local edge list and at freed edge flags, so they must not outlive
    // the call.
    m_edgeList = nullptr;
    m_edgeStops = nullptr;
    if (built) {
        // Refining restarts region ids at 0 in each patch, so regionCount changes meaning here: it
        // becomes the largest number of regions in one patch. Patches with 3 and 5 regions give 5.
        uint32_t largest = 0;
        for (uint32_t t = 0; t < triangleCount; ++t) {
            largest = regionIds[t] > largest ? regionIds[t] : largest;
        }
        regionCount = largest + 1;
    }
    return built;
}

// An edge without exactly two faces is both; otherwise sharp past kPatchSharpAngle, and concave-sharp
// when also the second face's far vertex lies in front of the first face's plane.
bool MeshPatchBuilder::classifyEdges(uint8_t* sharp, uint8_t* concaveSharp) {
    const TriangleEdgeList& list = *m_edgeList;
    for (uint32_t e = 0; e < list.edgeCount; ++e) {
        const EdgeDescriptor& d = list.edgeDescriptors[e];
        // Starting from 1 makes border edges and edges shared by three or more faces stop both
        // fills.
        sharp[e] = concaveSharp[e] = 1;
        if (d.faceCount != 2) {
            continue;
        }
        const uint32_t* t0 = m_triangles + 3 * static_cast<size_t>(list.edgeFaces[d.firstFace]);
        const uint32_t* t1 = m_triangles + 3 * static_cast<size_t>(list.edgeFaces[d.firstFace + 1]);
        const Vector3 n0 = patchUnitNormal(t0, m_vertices);
        const Vector3 n1 = patchUnitNormal(t1, m_vertices);
        Vector3 across;
        n0.crossInto(across, n1);
        // The angle between the normals, from 0 for coplanar faces to pi for opposed ones;
        // perpendicular normals give atan2(1, 0), a quarter turn. Unlike an arccosine of the dot
        // product, this stays accurate for nearly parallel normals and cannot leave its domain
        // through rounding.
        const double angle =
            std::atan2(static_cast<double>(across.length()), static_cast<double>(n0.dot(n1)));
        sharp[e] = std::fabs(angle) > kPatchSharpAngle ? 1 : 0;
        Plane plane0;
        Plane::computeFromPoints(plane0, m_vertices[t0[0]], m_vertices[t0[1]], m_vertices[t0[2]]);
        // A far vertex in front of the first plane means the faces fold towards their normal side.
        // Convex sharp edges therefore separate regions but still let a patch grow across them.
        const bool inFront = plane0.distanceTo(m_vertices[patchOppositeVertex(t1, list.edges[e])]) > 0.0f;
        concaveSharp[e] = sharp[e] != 0 && inFront ? 1 : 0;
    }
    return true;
}

bool MeshPatchBuilder::growRegions(uint32_t triangleCount, const uint8_t* sharp) {
    regionIds = patchAllocate<uint32_t>(triangleCount, kRegionIdsFlags);
    if (regionIds == nullptr) {
        return false;
    }
    patchFillIds(regionIds, triangleCount);
    m_ids = regionIds;
    m_edgeStops = sharp;
    // Null lists make acceptTriangle() take every triangle, so only sharp edges limit a region.
    m_patchTriangles = m_patchVertices = nullptr;
    m_currentId = 0;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        if (regionIds[t] == kNoPatchId) {
            if (!growPatch(t, triangleCount)) {
                return false;
            }
            ++m_currentId;
        }
    }
    regionCount = m_currentId;
    return true;
}

// Triangles ordered by the number of concave-sharp edges of their whole region, ascending; ranks of a
// sorter that the caller frees through the returned copy.
uint32_t* MeshPatchBuilder::seedOrder(uint32_t triangleCount, const uint8_t* concaveSharp) {
    auto* keys = patchAllocate<uint32_t>(triangleCount, kScratchFlagsCallScratch);
    auto* regionSums = patchAllocate<uint32_t>(regionCount, kScratchFlagsCallScratch);
    uint32_t* order = patchAllocate<uint32_t>(triangleCount, kScratchFlagsCallScratch);
    if (keys == nullptr || regionSums == nullptr || order == nullptr) {
        freeScratch(keys);
        freeScratch(regionSums);
        freeScratch(order);
        return nullptr;
    }
    std::memset(regionSums, 0, sizeof(uint32_t) * regionCount);
    // Adds up the flags of all three edges of each triangle, so an edge with both faces in the
    // same region counts twice. Every triangle then gets its region's total as its sort key.
    for (uint32_t t = 0; t < triangleCount; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            regionSums[regionIds[t]] +=
                concaveSharp[maskedWordAt(m_edgeList->triangleEdges, 3 * size_t{t} + k)];
        }
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        keys[t] = regionSums[regionIds[t]];
    }
    RadixSorter sorter;
    sorter.sortIntegers(keys, triangleCount, kRadixSortUnsigned);
    const uint32_t* ranks = sorter.getRanks();
    if (ranks != nullptr) {
        // Copied because the sorter is local and the order is used after it is gone.
        std::memcpy(order, ranks, sizeof(uint32_t) * triangleCount);
    }
    freeScratch(keys);
    freeScratch(regionSums);
    if (ranks == nullptr) {
        freeScratch(order);
        return nullptr;
    }
    return order;
}

bool MeshPatchBuilder::growPatches(uint32_t triangleCount, const uint8_t* concaveSharp) {
    uint32_t* order = seedOrder(triangleCount, concaveSharp);
    patchIds = patchAllocate<uint32_t>(triangleCount, kPatchIdsFlags);
    m_planes = patchAllocate<Plane>(triangleCount, kScratchFlagsCallScratch);
    if (order == nullptr || patchIds == nullptr || m_planes == nullptr) {
        freeScratch(order);
        return false;
    }
    patchFillIds(patchIds, triangleCount);
    // The planes are needed for any triangle a patch may test, and refineRegions() takes its
    // normals from them later, so build() frees them and not this method.
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = m_triangles + 3 * static_cast<size_t>(t);
        Plane::computeFromPoints(m_planes[t], m_vertices[c[0]], m_vertices[c[1]], m_vertices[c[2]]);
    }
    m_ids = patchIds;
    m_edgeStops = concaveSharp;
    m_currentId = 0;
    GrowableArray patchTriangles;
    GrowableArray patchVertices;
    m_patchTriangles = &patchTriangles;
    m_patchVertices = &patchVertices;
    bool grown = true;
    // Walks the ascending order backwards, so triangles of regions with the most concave-sharp
    // edges seed first. Triangles already taken by an earlier patch are passed over.
    for (uint32_t i = triangleCount; i-- > 0 && grown;) {
        const uint32_t seed = order[i];
        if (patchIds[seed] != kNoPatchId) {
            continue;
        }
        // Convexity is tested against the current patch alone, so the lists start empty for each
        // seed. An empty patch accepts its seed without a test.
        patchTriangles.clear();
        patchVertices.clear();
        grown = growPatch(seed, triangleCount);
        ++m_currentId;
    }
    patchCount = m_currentId;
    m_patchTriangles = m_patchVertices = nullptr;
    freeScratch(order);
    return grown;
}

// Depth-first fill with an explicit stack of word pairs, triangle then entry vertex, which avoids
// deep recursion on large meshes.
bool MeshPatchBuilder::growPatch(uint32_t startTriangle, uint32_t idCapacity) {
    GrowableArray stack;
    m_addedCount = 0;
    visitTriangle(stack, startTriangle, kPatchNoEntryVertex);
    while (stack.count >= 2) {
        stack.count -= 2;
        const uint32_t triangle = stack.data[stack.count];
        const uint32_t entry = stack.data[stack.count + 1];
        if (triangle < idCapacity) {
            visitTriangle(stack, triangle, entry);
        }
    }
    return true;
}

void MeshPatchBuilder::visitTriangle(GrowableArray& stack, uint32_t triangle, uint32_t entryVertex) {
    // A triangle can be stacked several times, once per edge it was reached by; after the first
    // acceptance the other pairs are dropped here. A refused one keeps kNoPatchId, so another edge
    // or a later patch can still take it.
    if (m_ids[triangle] != kNoPatchId || !acceptTriangle(triangle, entryVertex)) {
        return;
    }
    m_ids[triangle] = m_currentId;
    ++m_addedCount;
    const TriangleEdgeList& list = *m_edgeList;
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t e = maskedWordAt(list.triangleEdges, 3 * static_cast<size_t>(triangle) + k);
        if (m_edgeStops[e] != 0) {
            continue;
        }
        const EdgeDescriptor& d = list.edgeDescriptors[e];
        for (uint32_t f = 0; f < d.faceCount; ++f) {
            const uint32_t other = list.edgeFaces[d.firstFace + f];
            if (other == triangle || m_ids[other] != kNoPatchId) {
                continue;
            }
            // Whole frames only, so a failed growth never leaves half a pair behind.
            if (stack.capacity - stack.count < 2 && !stack.reserveMore(2)) {
                return;
            }
            stack.pushBack(other).pushBack(
                patchOppositeVertex(m_triangles + 3 * static_cast<size_t>(other), list.edges[e]));
        }
    }
}

// Region growing takes every triangle. Patch growing takes one only while the patch stays convex: the
// entry vertex behind every patch triangle it is not a corner of, and every patch vertex behind the
// triangle's own plane, within kPatchConvexTolerance.
bool MeshPatchBuilder::acceptTriangle(uint32_t triangle, uint32_t entryVertex) {
    if (m_patchTriangles == nullptr) {
        return true;
    }
    GrowableArray& patchTriangles = *m_patchTriangles;
    GrowableArray& patchVertices = *m_patchVertices;
    const uint32_t* corners = m_triangles + 3 * static_cast<size_t>(triangle);
    // The other two corners lie on the crossed edge and so belong to the patch already; only the
    // entry vertex is new. All tests come before the lists change, so a refusal leaves the patch
    // as it was.
    if (entryVertex != kPatchNoEntryVertex) {
        const Vector3& entry = m_vertices[entryVertex];
        for (uint32_t i = 0; i < patchTriangles.count; ++i) {
            const uint32_t p = patchTriangles.data[i];
            if (!patchIsCorner(m_triangles + 3 * static_cast<size_t>(p), entryVertex) &&
                m_planes[p].distanceTo(entry) > kPatchConvexTolerance) {
                return false;
            }
        }
        for (uint32_t i = 0; i < patchVertices.count; ++i) {
            if (m_planes[triangle].distanceTo(m_vertices[patchVertices.data[i]]) > kPatchConvexTolerance) {
                return false;
            }
        }
    }
    for (uint32_t i = 0; i < patchTriangles.count; ++i) {
        if (patchTriangles.data[i] == triangle) {
            reportInvalidOperation("a triangle joins its patch twice", __FILE__, kPatchTriangleTwiceLine);
            break;
        }
    }
    patchTriangles.pushBack(triangle);
    // A seed brings three vertices, each later triangle one. A vertex reached by several triangles
    // is listed repeatedly, which costs time but does not change the test.
    if (entryVertex != kPatchNoEntryVertex) {
        patchVertices.pushBack(entryVertex);
    } else {
        patchVertices.pushBack(corners[0]).pushBack(corners[1]).pushBack(corners[2]);
    }
    return true;
}

// Groups the triangles by patch and merges, then renumbers, the regions inside each patch.
bool MeshPatchBuilder::refineRegions(uint32_t triangleCount) {
    auto* normals = patchAllocate<Vector3>(triangleCount, kScratchFlagsCallScratch);
    if (normals == nullptr) {
        return false;
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        normals[t] = m_planes[t].normal;
    }
    RadixSorter sorter;
    sorter.sortIntegers(patchIds, triangleCount, kRadixSortUnsigned);
    const uint32_t* ranks = sorter.getRanks();
    bool refined = ranks != nullptr;
    // The ranks put triangles of one patch next to each other, and each run of equal ids is
    // handled as a unit. Patch ids 1, 0, 1 give the runs {1} and {0, 2}.
    for (uint32_t start = 0; refined && start < triangleCount;) {
        uint32_t end = start + 1;
        while (end < triangleCount && patchIds[ranks[end]] == patchIds[ranks[start]]) {
            ++end;
        }
        mergeSimilarRegions(end - start, ranks + start, normals);
        refined = renumberRegions(end - start, ranks + start);
        start = end;
    }
    freeScratch(normals);
    return refined;
}

// Compares each pair in the patch, so the time grows with the square of its size. Only triangle tj
// moves, not its whole old region, and a later similar ti can move it again; ti itself is settled
// once its turn comes.
void MeshPatchBuilder::mergeSimilarRegions(uint32_t count, const uint32_t* patchTriangles,
                                           const Vector3* normals) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t ti = patchTriangles[i];
        for (uint32_t j = i + 1; j < count; ++j) {
            const uint32_t tj = patchTriangles[j];
            if (regionIds[tj] != regionIds[ti] && normals[tj].dot(normals[ti]) > kPatchMergeCosine) {
                regionIds[tj] = regionIds[ti];
            }
        }
    }
}

// Gives the region ids of one patch new numbers from 0 in order of first appearance: 7, 3, 7
// becomes 0, 1, 0. A region is thus identified only together with its patch id. The map is sized
// by the regionCount of growRegions(), which bounds the old ids.
bool MeshPatchBuilder::renumberRegions(uint32_t count, const uint32_t* patchTriangles) {
    auto* map = patchAllocate<uint32_t>(regionCount, kScratchFlagsCallScratch);
    if (map == nullptr) {
        return false;
    }
    patchFillIds(map, regionCount);
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A reference into regionIds, so the old id must serve as the map index before it is
        // overwritten.
        uint32_t& id = regionIds[patchTriangles[i]];
        if (map[id] == kNoPatchId) {
            map[id] = next++;
        }
        id = map[id];
    }
    freeScratch(map);
    return true;
}

} // namespace vireo::physicssdk
