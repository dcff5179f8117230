// The per-triangle edge skip flags: every triangle side becomes an entry, the entries are sorted by their
// vertex pair and merged, and each shared edge is classified as flat, concave or convex.
#include "physics-sdk/foundation/cooking/TriangleEdgeFlags.h"

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// A side reference holds the triangle in bits 0-29 and the edge number in bits 30-31, so edge 2 of
// triangle 5 is 0x80000005.
constexpr uint32_t kEdgeRefTriangleMask = 0x3FFFFFFFu;
constexpr uint32_t kEdgeRefEdgeShift = 30;

void edgeFlagsSet(TriangleMeshData& mesh, TriangleEdgeRef ref) {
    // The edge number selects the flag bit: edges 0, 1 and 2 set the values 1, 2 and 4.
    mesh.triangleFlags[ref & kEdgeRefTriangleMask] |= static_cast<uint8_t>(1u << (ref >> kEdgeRefEdgeShift));
}

Vector3 edgeFlagsUnitNormal(const TriangleMeshData& mesh, uint32_t triangle) {
    const uint32_t* c = mesh.triangles + 3 * triangle;
    const Vector3& p0 = mesh.vertices[c[0]];
    const Vector3& p1 = mesh.vertices[c[1]];
    const Vector3& p2 = mesh.vertices[c[2]];
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    Vector3 n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A triangle without area keeps a zero normal instead of dividing by zero.
    if (length != 0.0f) {
        n.set(n.x / length, n.y / length, n.z / length);
    }
    return n;
}

bool edgeEntryLess(const EdgeEntry& a, const EdgeEntry& b) {
    // Equal keys compare false both ways, which the partition scans rely on to stop at the pivot's
    // equals.
    return a.smaller < b.smaller || (a.smaller == b.smaller && a.larger < b.larger);
}

void edgeFlagsAddSide(EdgeEntry*& out, uint32_t a, uint32_t b, TriangleEdgeRef ref) {
    *out++ = EdgeEntry{a < b ? a : b, a < b ? b : a, ref, kNoTriangleEdgeRef};
}

// Collapses runs of equal keys into their first entry; returns the number of unique entries.
uint32_t edgeFlagsMerge(EdgeEntry* entries, uint32_t count, TriangleMeshData& mesh) {
    // Merging works in place, since the write position never passes the read position. An entry
    // has room for two sides; further sides on the same edge are flagged at once and dropped. Keys
    // A A A B leave two entries, with the third A flagged.
    uint32_t current = 0;
    for (uint32_t i = 1; i < count; ++i) {
        EdgeEntry& unique = entries[current];
        const EdgeEntry& e = entries[i];
        if (e.smaller != unique.smaller || e.larger != unique.larger) {
            entries[++current] = e;
        } else if (unique.second == kNoTriangleEdgeRef) {
            unique.second = e.first;
        } else {
            edgeFlagsSet(mesh, e.first);
        }
    }
    return count == 0 ? 0 : current + 1;
}

} // namespace

void sortEdgeEntries(EdgeEntry* entries, int64_t first, int64_t last) {
    while (first < last) {
        // The pivot is copied because the swaps may move its element.
        const EdgeEntry pivot = entries[(first + last) / 2];
        int64_t i = first;
        int64_t j = last;
        while (i <= j) {
            while (edgeEntryLess(entries[i], pivot)) {
                ++i;
            }
            while (edgeEntryLess(pivot, entries[j])) {
                --j;
            }
            // Equal elements are swapped too, so both indices advance and the partition ends.
            // Sides with equal keys can change places, so which becomes first or second does not
            // follow triangle order.
            if (i <= j) {
                const EdgeEntry t = entries[i];
                entries[i] = entries[j];
                entries[j] = t;
                ++i;
                --j;
            }
        }
        // Recursion takes the left part while the loop goes on with the right. The indices are
        // signed because j can drop to -1.
        if (first < j) {
            sortEdgeEntries(entries, first, j);
        }
        first = i;
    }
}

void classifySharedEdge(const EdgeEntry& entry, TriangleMeshData& mesh) {
    if (entry.second == kNoTriangleEdgeRef) {
        return;
    }
    // The second side is flagged whatever the shape, so at most the first side of a shared edge
    // stays unflagged.
    edgeFlagsSet(mesh, entry.second);
    const uint32_t t1 = entry.first & kEdgeRefTriangleMask;
    const uint32_t t2 = entry.second & kEdgeRefTriangleMask;
    const Vector3 m1 = edgeFlagsUnitNormal(mesh, t1);
    const Vector3 m2 = edgeFlagsUnitNormal(mesh, t2);
    // The cosine is compared with one minus the tolerance: a tolerance of 0.01 would treat normals
    // up to about 8 degrees apart as flat.
    if (m1.x * m2.x + m1.y * m2.y + m1.z * m2.z > 1.0f - mesh.flatEdgeTolerance) {
        edgeFlagsSet(mesh, entry.first);
        return;
    }
    // From t2, a corner on the shared edge and the corner opposite it.
    static constexpr uint8_t kOnEdge[3] = {0, 0, 1};
    // Indexed by edge number: edge 0 joins corners 0 and 1, so corner 2 is opposite; edge 1 leaves
    // corner 1, and edge 2 leaves corner 0.
    static constexpr uint8_t kOpposite[3] = {2, 1, 0};
    const uint32_t e2 = entry.second >> kEdgeRefEdgeShift;
    const uint32_t* c = mesh.triangles + 3 * t2;
    const Vector3& r = mesh.vertices[c[kOnEdge[e2]]];
    const Vector3& s = mesh.vertices[c[kOpposite[e2]]];
    // If the far corner of t2 lies above the plane of t1, the surface folds inward and the first
    // side is flagged too. At or below the plane the first side stays clear.
    if ((s.x - r.x) * m1.x + (s.y - r.y) * m1.y + (s.z - r.z) * m1.z > 0.0f) {
        edgeFlagsSet(mesh, entry.first);
    }
}

void computeTriangleEdgeFlags(TriangleMeshData& mesh) {
    // The old flags are freed before the count is tested, so a refused mesh ends with no flags,
    // not stale ones.
    physicsFreeIfSet(mesh.triangleFlags);
    mesh.triangleFlags = nullptr;
    const uint32_t count = mesh.triangleCount;
    if (count >= kEdgeFlagsTriangleLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, kEdgeFlagsTooManyTrianglesLine, nullptr,
                           "%u triangles are too many for edge flags", count);
        return;
    }
    mesh.triangleFlags = static_cast<uint8_t*>(physicsAllocate(count, kPhysicsTagTriangleFlags));
    auto* entries = static_cast<EdgeEntry*>(
        physicsAllocate(size_t{count} * 3 * sizeof(EdgeEntry), kPhysicsTagEdgeEntries));
    if (mesh.triangleFlags == nullptr || entries == nullptr) {
        physicsFreeIfSet(entries);
        return;
    }
    // Flags are only ever ORed in, so they must start at zero.
    std::memset(mesh.triangleFlags, 0, count);
    EdgeEntry* out = entries;
    for (uint32_t t = 0; t < count; ++t) {
        const uint32_t* c = mesh.triangles + 3 * t;
        edgeFlagsAddSide(out, c[0], c[1], t);
        edgeFlagsAddSide(out, c[0], c[2], t | 1u << kEdgeRefEdgeShift);
        edgeFlagsAddSide(out, c[1], c[2], t | 2u << kEdgeRefEdgeShift);
    }
    const uint32_t total = count * 3;
    // With no triangles total - 1 would wrap to a huge unsigned index.
    if (total > 1) {
        sortEdgeEntries(entries, 0, total - 1);
    }
    // Merging must come before classification, which needs both sides of an edge in one entry.
    const uint32_t unique = edgeFlagsMerge(entries, total, mesh);
    for (uint32_t i = 0; i < unique; ++i) {
        classifySharedEdge(entries[i], mesh);
    }
    physicsFree(entries);
}

} // namespace vireo::physicssdk
