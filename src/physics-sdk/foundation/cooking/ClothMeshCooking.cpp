// Cloth mesh cooking: validation, import, welding, edge records, the hierarchy and the level data, and the
// renumbering into simulation order.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/ClothHierarchyBuilder.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The arc-cosine series of the fold angle: pi / 2 minus the arc-sine series of R, its last coefficient
// chosen so that R = 1 gives exactly 0 and R = -1 exactly pi.
constexpr float kFoldAngleHalfPi = 1.57079632679f;
constexpr float kFoldAngleC1 = 1.0f / 6.0f;
constexpr float kFoldAngleC2 = 3.0f / 40.0f;
constexpr float kFoldAngleC3 = 5.0f / 112.0f;
// About 0.2845, the whole remainder at r = 1. It is derived from the coefficients before it, so
// changing one of them still keeps both end values.
constexpr float kFoldAngleC4 = kFoldAngleHalfPi - 1.0f - kFoldAngleC1 - kFoldAngleC2 - kFoldAngleC3;

// The corner pairs of a tetrahedron in stored order.
constexpr int kTetrahedronPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// The index is widened to size_t before the product: 2^20 elements at a stride of 4096 bytes
// already reach 2^32, which 32-bit arithmetic would wrap to 0.
template <typename T> const T& cookStrided(const void* base, uint32_t stride, uint32_t i) {
    return *reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + size_t(i) * stride);
}

float cookDistance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 cookMinus(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 cookCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector comes back unchanged instead of being divided by its length. For a triangle
// without area, cookFoldAngle then gets a dot product of 0 and a fold of pi / 2 rather than NaN.
Vector3 cookUnitUnlessZero(Vector3 v) {
    const float length = v.length();
    return length != 0.0f ? v.scaleInPlace(1.0f / length) : v;
}

// Indices are packed at the start of each primitive's stride, 2 or 4 bytes apart. memcpy is used
// because the caller's stride may leave an index at an unaligned address.
uint32_t cookIndex(const void* base, uint32_t stride, uint32_t primitive, uint32_t corner, bool sixteenBit) {
    const uint8_t* at = static_cast<const uint8_t*>(base) + size_t(primitive) * stride;
    if (sixteenBit) {
        uint16_t v;
        std::memcpy(&v, at + 2 * corner, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, at + 4 * corner, 4);
    return v;
}

bool cookStridesSound(const ClothMeshDescription& d) {
    const bool sixteenBit = (d.flags & kClothMesh16BitIndices) != 0;
    return !(d.masses != nullptr && d.massStride < 4) &&
           !(d.vertexFlags != nullptr && d.vertexFlagStride < 4) && !(sixteenBit && d.vertexCount > 0xFFFF) &&
           d.positions != nullptr && d.positionStride >= 12;
}

// ---- edge keys ----

struct TriangleEdgeKey {
    // Welded indices of the two ends, smaller first, so the triangles on both sides of an edge
    // produce equal ends whatever their winding and lie next to each other after sorting.
    uint32_t smaller;
    uint32_t larger;
    uint32_t opposite;
    uint32_t triangle;
};

struct TetrahedronEdgeKey {
    uint32_t smaller;
    uint32_t larger;
    uint32_t tetrahedron;
};

// Leaves out the facing corner and the triangle, so keys of one edge compare equal. Their order
// among themselves is whatever the sort leaves, and it decides which facing corner becomes
// corners[2] and which corners[3].
bool cookEndsLess(const TriangleEdgeKey& a, const TriangleEdgeKey& b) {
    return a.smaller < b.smaller || (a.smaller == b.smaller && a.larger < b.larger);
}

bool cookTetrahedronKeyLess(const TetrahedronEdgeKey& a, const TetrahedronEdgeKey& b) {
    if (a.smaller != b.smaller) {
        return a.smaller < b.smaller;
    }
    if (a.larger != b.larger) {
        return a.larger < b.larger;
    }
    return a.tetrahedron < b.tetrahedron;
}

// The quicksort shape every cooking sort shares: the middle element as pivot, a Hoare partition from both
// ends, recursion into the left part and a loop on the right.
template <typename T, typename Less> void cookQuicksort(T* items, int32_t first, int32_t last, Less less) {
    // Both bounds are inclusive. Taking {3, 1, 2} with pivot 1, the first pass swaps 3 and 1 and
    // leaves i = 1, j = 0; the loop goes on with {3, 2} and ends at {1, 2, 3}.
    while (first < last) {
        const T pivot = items[(first + last) / 2];
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            // No bound is tested here: the pivot, or an item already swapped to the far side,
            // stops each scan. This needs a strict less; one that answers true for equal items
            // would let the scans run past the range.
            while (less(items[i], pivot)) {
                ++i;
            }
            while (less(pivot, items[j])) {
                --j;
            }
            if (i <= j) {
                const T t = items[i];
                items[i] = items[j];
                items[j] = t;
                ++i;
                --j;
            }
        }
        if (first < j) {
            cookQuicksort(items, first, j, less);
        }
        first = i;
    }
}

// The angle between the unit normals of the two triangles at edge a-b. Both normals use the same
// edge direction, so for a flat pair, with o1 and o2 on opposite sides, they point opposite ways:
// r = -1 and the result is pi. Folded shut gives r = 1 and 0; a right angle gives r = 0 and pi /
// 2.
float cookFoldAngle(const Vector3& a, const Vector3& b, const Vector3& o1, const Vector3& o2) {
    const Vector3 e = cookMinus(b, a);
    const Vector3 n1 = cookUnitUnlessZero(cookCross(e, cookMinus(o1, a)));
    const Vector3 n2 = cookUnitUnlessZero(cookCross(e, cookMinus(o2, a)));
    const float r = n1.dot(n2);
    const float s = r * r;
    return kFoldAngleHalfPi -
           r * (1.0f + s * (kFoldAngleC1 + s * (kFoldAngleC2 + s * (kFoldAngleC3 + kFoldAngleC4 * s * s))));
}

ClothEdgeRecord cookEmptyEdge() {
    ClothEdgeRecord r;
    std::memset(&r, 0, sizeof(r));
    return r;
}

} // namespace

void sortEdgeKeys(TriangleEdgeKey* keys, int32_t first, int32_t last) {
    cookQuicksort(keys, first, last, cookEndsLess);
}

void sortTetrahedronEdgeKeys(TetrahedronEdgeKey* keys, int32_t first, int32_t last) {
    cookQuicksort(keys, first, last, cookTetrahedronKeyLess);
}

// The key's position when the key is there and no key before it has the same two ends; else -1.
int32_t findTetrahedronEdge(const TetrahedronEdgeKey* keys, uint32_t count, const TetrahedronEdgeKey& key) {
    int32_t low = 0;
    int32_t high = int32_t(count) - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        if (cookTetrahedronKeyLess(keys[middle], key)) {
            low = middle + 1;
        } else if (cookTetrahedronKeyLess(key, keys[middle])) {
            high = middle - 1;
        } else {
            // Looking one entry back is enough, because keys with the same ends are adjacent and
            // ordered by tetrahedron. With keys (2, 5, tetrahedron 0) and (2, 5, tetrahedron 3),
            // the lookup for 0 returns its position and the one for 3 returns -1.
            const bool sharedBefore = middle > 0 && keys[middle - 1].smaller == key.smaller &&
                                      keys[middle - 1].larger == key.larger;
            return sharedBefore ? -1 : middle;
        }
    }
    reportPhysicsError(kPhysicsErrorAssertion, __FILE__, __LINE__, nullptr, "%s",
                       "a tetrahedron edge missing from its own keys");
    return -1;
}

// ---- validation and import ----

bool isValidClothMeshDescription(const ClothMeshDescription& d) {
    const bool sixteenBit = (d.flags & kClothMesh16BitIndices) != 0;
    if (!cookStridesSound(d)) {
        return false;
    }
    if (d.kind == kClothPrimitiveTriangles) {
        // The comparison with 0 also turns down a NaN tolerance. A stride must cover one whole
        // primitive: three indices take 6 bytes at 16 bits and 12 at 32 bits.
        return d.levelCount <= uint32_t(kClothMaxLevelCount) && d.weldTolerance >= 0.0f &&
               d.triangles != nullptr && d.triangleStride >= (sixteenBit ? 6u : 12u);
    }
    if (d.kind == kClothPrimitiveTetrahedra) {
        return d.tetrahedra != nullptr && d.tetrahedronStride >= (sixteenBit ? 8u : 16u);
    }
    return false;
}

namespace {

bool cookImportVertices(ClothMeshData& mesh, const ClothMeshDescription& d) {
    if (d.vertexCount == 0) {
        return false;
    }
    for (uint32_t i = 0; i < d.vertexCount; ++i) {
        mesh.positions.pushBack(cookStrided<Vector3>(d.positions, d.positionStride, i));
        if (d.masses != nullptr) {
            mesh.masses.pushBack(cookStrided<float>(d.masses, d.massStride, i));
        }
        if (d.vertexFlags != nullptr) {
            mesh.vertexFlags.pushBack(cookStrided<uint32_t>(d.vertexFlags, d.vertexFlagStride, i));
        }
    }
    // cookSteps reads the weld and builder options from this member, so import has to run before
    // welding.
    mesh.flags = d.flags;
    return true;
}

// Appends count primitives of n corners in the given corner order; false for an index past the vertices,
// which would lead welding and edge building outside the positions.
bool cookImportIndices(ClothMeshData& mesh, const ClothMeshDescription& d, const void* base, uint32_t stride,
                       uint32_t count, const int* order, int n) {
    if (count == 0) {
        return false;
    }
    const bool sixteenBit = (d.flags & kClothMesh16BitIndices) != 0;
    for (uint32_t p = 0; p < count; ++p) {
        for (int k = 0; k < n; ++k) {
            const uint32_t index = cookIndex(base, stride, p, uint32_t(order[k]), sixteenBit);
            if (index >= d.vertexCount) {
                return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                          "cloth primitive %u names vertex %u of %u", p, index,
                                          d.vertexCount);
            }
            mesh.indices.pushBack(index);
        }
    }
    return true;
}

} // namespace

bool ClothMeshData::importTriangles(const ClothMeshDescription& d) {
    static const int kCornerOrder[3] = {0, 1, 2};
    // Swapping the last two corners reverses the triangle: (4, 7, 9) is stored as (4, 9, 7).
    static const int kFlippedOrder[3] = {0, 2, 1};
    const int* order = (d.flags & kClothMeshFlipWinding) != 0 ? kFlippedOrder : kCornerOrder;
    return cookImportVertices(*this, d) &&
           cookImportIndices(*this, d, d.triangles, d.triangleStride, d.triangleCount, order, 3);
}

bool ClothMeshData::importTetrahedra(const ClothMeshDescription& d) {
    static const int kCornerOrder[4] = {0, 1, 2, 3};
    return cookImportVertices(*this, d) && cookImportIndices(*this, d, d.tetrahedra, d.tetrahedronStride,
                                                             d.tetrahedronCount, kCornerOrder, 4);
}

// ---- welding ----

void ClothMeshData::sortVertexIndicesByX(uint32_t* list, int32_t first, int32_t last) const {
    const ClothArray<Vector3>& p = positions;
    cookQuicksort(list, first, last, [&p](uint32_t a, uint32_t b) { return p[a].x < p[b].x; });
}

// Greedy welding along x. In ascending x, each vertex not yet taken starts a new welded vertex and
// claims the later free ones within tolerance of itself. Distance is measured to that starting
// vertex and not along chains: with tolerance 0.1 and points at x = 0, 0.08 and 0.16 on one line,
// the first two merge and the third stays apart.
void ClothMeshData::weldVertices(bool weld, float tolerance) {
    const uint32_t count = positions.size();
    weldRemap.resize(count, 0);
    if (!weld) {
        for (uint32_t i = 0; i < count; ++i) {
            weldRemap[i] = i;
        }
        weldedPositions.assign(positions);
        return;
    }
    ClothArray<uint32_t> sorted;
    sorted.resize(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        sorted[i] = i;
        weldRemap[i] = 0xFFFFFFFFu;
    }
    if (count > 1) {
        sortVertexIndicesByX(sorted.data(), 0, int32_t(count) - 1);
    }
    const float toleranceSquared = tolerance * tolerance;
    uint32_t welded = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t v = sorted[k];
        if (weldRemap[v] != 0xFFFFFFFFu) {
            continue;
        }
        weldRemap[v] = welded;
        const Vector3& pv = positions[v];
        // The sorted x lets the scan stop at the first vertex beyond tolerance on x alone: its
        // full distance cannot be smaller, and the vertices after it lie at least as far away.
        for (uint32_t m = k + 1; m < count && std::fabs(positions[sorted[m]].x - pv.x) <= tolerance; ++m) {
            const uint32_t w = sorted[m];
            const float d = cookDistance(pv, positions[w]);
            if (weldRemap[w] == 0xFFFFFFFFu && d * d <= toleranceSquared) {
                weldRemap[w] = welded;
            }
        }
        ++welded;
    }
    weldedPositions.resize(welded, Vector3{0.0f, 0.0f, 0.0f});
    // Runs in vertex order, so a welded position is that of its highest-numbered vertex, neither
    // an average nor necessarily the vertex the distances were measured from.
    for (uint32_t i = 0; i < count; ++i) {
        weldedPositions[weldRemap[i]] = positions[i];
    }
}

// ---- edges ----

void ClothMeshData::buildTriangleEdges() {
    // Each triangle yields three keys, and each run of equal ends in the sorted list becomes one
    // edge record. Two triangles sharing an edge give six keys and five records.
    const uint32_t triangles = indices.size() / 3;
    ClothArray<TriangleEdgeKey> keys;
    keys.reserve(3 * triangles);
    for (uint32_t t = 0; t < triangles; ++t) {
        const uint32_t w[3] = {weldRemap[indices[3 * t]], weldRemap[indices[3 * t + 1]],
                               weldRemap[indices[3 * t + 2]]};
        const uint32_t pairs[3][3] = {{w[0], w[1], w[2]}, {w[1], w[2], w[0]}, {w[0], w[2], w[1]}};
        for (const auto& pair : pairs) {
            const uint32_t a = pair[0] < pair[1] ? pair[0] : pair[1];
            const uint32_t b = pair[0] < pair[1] ? pair[1] : pair[0];
            keys.pushBack(TriangleEdgeKey{a, b, pair[2], t});
        }
    }
    if (keys.size() > 1) {
        sortEdgeKeys(keys.data(), 0, int32_t(keys.size()) - 1);
    }
    edges.clear();
    for (uint32_t i = 0; i < keys.size();) {
        const TriangleEdgeKey& key = keys[i];
        ClothEdgeRecord r = cookEmptyEdge();
        r.corners[0] = int32_t(key.smaller);
        r.corners[1] = int32_t(key.larger);
        r.corners[2] = int32_t(key.opposite);
        // Stays -1 when no second triangle is found, so a boundary edge can be told by it; its
        // facing distance and fold angle stay 0.
        r.corners[3] = -1;
        r.unused[0] = -1;
        r.unused[1] = -1;
        const Vector3& a = weldedPositions[key.smaller];
        const Vector3& b = weldedPositions[key.larger];
        r.values[0] = cookDistance(a, b);
        uint32_t next = i + 1;
        if (next < keys.size() && keys[next].smaller == key.smaller && keys[next].larger == key.larger) {
            r.corners[3] = int32_t(keys[next].opposite);
            const Vector3& o1 = weldedPositions[key.opposite];
            const Vector3& o2 = weldedPositions[keys[next].opposite];
            r.values[1] = cookDistance(o1, o2);
            r.values[2] = cookFoldAngle(a, b, o1, o2);
        }
        // Steps over the rest of the run. Where more than two triangles meet at an edge, the third
        // and later ones add nothing to the record.
        while (next < keys.size() && keys[next].smaller == key.smaller && keys[next].larger == key.larger) {
            ++next;
        }
        edges.pushBack(r);
        i = next;
    }
}

void ClothMeshData::buildTetrahedronEdges() {
    // Unlike the triangle case, this makes one record per tetrahedron, not one per edge. The
    // sorted keys serve to decide which tetrahedron counts as the holder of a shared edge.
    const uint32_t tetrahedra = indices.size() / 4;
    ClothArray<TetrahedronEdgeKey> keys;
    keys.reserve(6 * tetrahedra);
    for (uint32_t t = 0; t < tetrahedra; ++t) {
        for (const auto& pair : kTetrahedronPairs) {
            const uint32_t a = weldRemap[indices[4 * t + uint32_t(pair[0])]];
            const uint32_t b = weldRemap[indices[4 * t + uint32_t(pair[1])]];
            keys.pushBack(TetrahedronEdgeKey{a < b ? a : b, a < b ? b : a, t});
        }
    }
    if (keys.size() > 1) {
        sortTetrahedronEdgeKeys(keys.data(), 0, int32_t(keys.size()) - 1);
    }
    edges.resize(tetrahedra, cookEmptyEdge());
    bool warned = false;
    for (uint32_t t = 0; t < tetrahedra; ++t) {
        ClothEdgeRecord& r = edges[t];
        Vector3 p[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t w = weldRemap[indices[4 * t + uint32_t(k)]];
            r.corners[k] = int32_t(w);
            p[k] = weldedPositions[w];
        }
        // Six times the signed volume. For corners at the origin, (1, 0, 0), (0, 1, 0) and (0, 0,
        // 1) it is 1, while the true volume is 1 / 6; exchanging two corners makes it -1.
        const float volume =
            cookMinus(p[3], p[0]).dot(cookCross(cookMinus(p[1], p[0]), cookMinus(p[2], p[0])));
        r.values[6] = volume;
        for (int k = 0; k < 6; ++k) {
            const uint32_t a = uint32_t(r.corners[kTetrahedronPairs[k][0]]);
            const uint32_t b = uint32_t(r.corners[kTetrahedronPairs[k][1]]);
            const TetrahedronEdgeKey key{a < b ? a : b, a < b ? b : a, t};
            const float length = cookDistance(p[kTetrahedronPairs[k][0]], p[kTetrahedronPairs[k][1]]);
            // The lowest-numbered tetrahedron on an edge stores the length as positive, the others
            // store it negated, so the sign tells whether an earlier tetrahedron already has this
            // edge.
            r.values[k] = findTetrahedronEdge(keys.data(), keys.size(), key) >= 0 ? length : -length;
        }
        if (volume < 0.0f && !warned) {
            warned = true;
            reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                               "soft body tetrahedron %u is inverted", t);
        }
    }
}

// ---- after the hierarchy ----

namespace {

// Rewrites the groups' vertices from welded indices to simulation order and flags unbroken
// ascending runs: 4, 5, 6 qualifies, 4, 6, 5 does not, and an empty or single-vertex group does.
// The map must still have one entry per welded vertex, so this runs before cookSteps expands it.
void cookMapGroups(ClothMeshData& mesh) {
    for (ClothConstraintGroup* group : mesh.groups) {
        bool consecutive = true;
        for (uint32_t j = 0; j < group->vertices.size(); ++j) {
            group->vertices[j] = mesh.vertexMap[group->vertices[j]];
            consecutive = consecutive && (j == 0 || group->vertices[j] == group->vertices[j - 1] + 1);
        }
        if (consecutive) {
            group->flags |= kClothGroupConsecutive;
        }
    }
}

} // namespace

// The levels in reverse: the level built first ends up stored last, its groups marked
// kClothGroupFirstBuiltLevel.
void ClothMeshData::reverseLevels() {
    // The group pointers move to a temporary list and back, with no group copied or freed. With
    // starts {0, 3, 5} over 7 groups, the levels of 3, 2 and 2 groups come out as 2, 2 and 3, and
    // the starts become {0, 2, 4}.
    ClothArray<ClothConstraintGroup*> oldGroups;
    ClothArray<uint32_t> oldStarts;
    oldGroups.swapWith(groups);
    oldStarts.swapWith(levelStarts);
    groups.clear();
    levelStarts.clear();
    for (int32_t n = int32_t(oldStarts.size()) - 1; n >= 0; --n) {
        levelStarts.pushBack(groups.size());
        const uint32_t end =
            uint32_t(n) + 1 < oldStarts.size() ? oldStarts[uint32_t(n) + 1] : oldGroups.size();
        for (uint32_t g = oldStarts[uint32_t(n)]; g < end; ++g) {
            if (n == 0) {
                oldGroups[g]->flags |= kClothGroupFirstBuiltLevel;
            }
            groups.pushBack(oldGroups[g]);
        }
    }
}

bool ClothMeshData::cookSteps(const ClothMeshDescription& d) {
    const bool imported = d.kind == kClothPrimitiveTriangles ? importTriangles(d) : importTetrahedra(d);
    if (!imported) {
        return false;
    }
    weldVertices(d.kind == kClothPrimitiveTriangles && (flags & kClothMeshWeldVertices) != 0, weldTolerance);
    if (d.kind == kClothPrimitiveTriangles) {
        buildTriangleEdges();
    } else {
        buildTetrahedronEdges();
    }
    ClothHierarchyBuilder builder(kind, (flags & kClothMeshBuilderOption) != 0, &weldedPositions, &edges,
                                  &vertexMap, &levelStarts, &groups);
    if (levelCount != 0 && !edges.empty()) {
        levelData.build(int32_t(levelCount), edges.size(), &edges[0].corners[0], &edges[0].corners[1],
                        &edges[0].values[0], sizeof(ClothEdgeRecord), weldedPositions.size(),
                        weldedPositions.data(), sizeof(Vector3));
    } else {
        // The mesh's reset does not touch the level data, so what an earlier cook or load left has
        // to be dropped here.
        levelData.reset();
    }
    builder.build();
    builder.buildVertexMap();
    cookMapGroups(*this);
    reverseLevels();
    // Renumbering needs one map entry per particle record, which does not hold after the level
    // data was reset. It must also come before vertexMap is expanded below, while the map still
    // has one entry per welded vertex.
    if (levelData.particleCount() == weldedPositions.size()) {
        levelData.renumber(vertexMap.data());
    }
    ClothArray<uint32_t> weldedMap;
    weldedMap.swapWith(vertexMap);
    vertexMap.resize(positions.size(), 0);
    // Chains the two maps, from original vertex through welded vertex to simulation order. With
    // weldRemap {0, 1, 0} and a welded map {1, 0} the result is {1, 0, 1}: vertices 0 and 2 share
    // a particle.
    for (uint32_t i = 0; i < positions.size(); ++i) {
        vertexMap[i] = weldedMap[weldRemap[i]];
    }
    return true;
}

// An invalid description returns before reset, so the mesh keeps its earlier contents; a failure
// in the later steps clears its arrays.
bool ClothMeshData::cook(const ClothMeshDescription& description) {
    if (!isValidClothMeshDescription(description)) {
        return false;
    }
    reset();
    kind = description.kind;
    weldTolerance = description.weldTolerance;
    levelCount = description.levelCount;
    if (!cookSteps(description)) {
        reset();
        return false;
    }
    return true;
}

} // namespace vireo::physicssdk
