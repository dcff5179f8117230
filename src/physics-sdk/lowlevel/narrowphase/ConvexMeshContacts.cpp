/*
 * Generates contacts between a convex hull and a triangle mesh, with boxes passing through the
 * same path as a hull. A box query first gathers the mesh triangles near the hull, which are then
 * grouped by group id, and a separating-axis search on each group picks one contact direction. One
 * planar mesh polygon and one hull polygon are chosen along that direction and clipped triangle by
 * triangle into the contact sink. The pairs that gave contacts can be packed into a per-pair
 * record, so that a later call with nearly the same relative pose clips them again without a query
 * or a search. The lists, vertex stamps and collider live in a shared workspace, so the steps must
 * run in order and must not reuse a list that a caller is still reading.
 */
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

// Bit 0 holds the reference side, the next 23 bits the triangle and the top 8 bits the polygon.
// Triangle 5 with polygon 2 and the hull as reference gives (5 + 2 * 8388608) * 2 + 1 = 33554443.
// A triangle needing more than 23 bits would run into the polygon's bits, so collideBatch asks
// convexMeshEntryKeepable before it encodes.
uint32_t encodeConvexMeshEntry(uint32_t triangle, uint32_t hullPolygon, bool hullIsReference) {
    return ((triangle | (hullPolygon << 23)) & 0x7FFFFFFFu) * 2u + (hullIsReference ? 1u : 0u);
}

// Shifting out the flag leaves the polygon bits above the triangle, and the mask removes them. For
// 33554443 this gives back the flag set, triangle 5 and polygon 2.
void decodeConvexMeshEntry(uint32_t entry, uint32_t& triangle, uint32_t& hullPolygon, bool& hullIsReference) {
    hullIsReference = (entry & 1u) != 0;
    triangle = (entry >> 1) & (kConvexMeshCachedTriangleLimit - 1);
    hullPolygon = entry >> 24;
}

uint8_t meshTriangleFlags(const TriangleMeshData& mesh, uint32_t triangle) {
    // Without cooked flags all three edges count as active, so no edge direction is lost from the
    // axis search, and the three low bits stay clear.
    if (mesh.triangleFlags == nullptr) {
        return 0x38;
    }
    // Cooked bits 3 to 5 mark the active edges 0-1, 0-2 and 1-2; bits 0 to 2 the skipped edges 0-1, 0-2 and
    // 1-2, which are already the deep-test bits of t0-t1, t2-t0 and t1-t2.
    const uint8_t stored = mesh.triangleFlags[triangle];
    uint8_t flags = static_cast<uint8_t>(stored & 0x07);
    flags = static_cast<uint8_t>(flags | (stored & 0x08));
    // The cooked order is 0-1, 0-2, 1-2 but the returned order is 0-1, 1-2, 2-0, so the upper two
    // bits trade places. A stored 0x28 (edges 0-1 and 1-2) comes back as 0x18.
    // collectTriangleEdges relies on this order when it pairs bit k with corners k and k + 1.
    flags = static_cast<uint8_t>(flags | ((stored & 0x20) != 0 ? 0x10 : 0));
    flags = static_cast<uint8_t>(flags | ((stored & 0x10) != 0 ? 0x20 : 0));
    return flags;
}

// Ids take one byte per triangle while the region count is below the limit, and two bytes
// otherwise. Either way the result fits in 16 bits, which is what lets collideBatch sort by it
// with radixSortBy16.
uint32_t meshTrianglePolygonId(const TriangleMeshData& mesh, uint32_t triangle) {
    if (mesh.triangleRegionCount < kMeshByteRegionLimit) {
        return mesh.triangleRegionIds[triangle];
    }
    // The ids sit in a byte array, so the two bytes are copied out instead of being read through a
    // 16-bit pointer that might be misaligned.
    uint16_t id;
    std::memcpy(&id, mesh.triangleRegionIds + 2 * size_t{triangle}, 2);
    return id;
}

// Each rotation column fills four consecutive floats ending in 0, and the position fills the last
// four ending in 1. The mesh's pose goes to the box query in this layout.
void poseToMatrix4x4(ColumnMatrix4x4& out, const Vector3& position, const Matrix3x3& rotation) {
    for (int row = 0; row < 3; ++row) {
        Vector3 axis;
        rotation.columnInto(row, axis);
        out.e[4 * row + 0] = axis.x;
        out.e[4 * row + 1] = axis.y;
        out.e[4 * row + 2] = axis.z;
        out.e[4 * row + 3] = 0.0f;
    }
    out.e[12] = position.x;
    out.e[13] = position.y;
    out.e[14] = position.z;
    out.e[15] = 1.0f;
}

namespace {

const Vector3& cornerOf(const TriangleMeshData& mesh, uint32_t triangle, int k) {
    return mesh.vertices[mesh.triangles[3 * size_t{triangle} + k]];
}

// The unit normal (t1 - t0) x (t2 - t0), zero when degenerate.
Vector3 triangleNormal(const Vector3& t0, const Vector3& t1, const Vector3& t2) {
    return kernelUnitOrZero(kernelCross(kernelSub(t1, t0), kernelSub(t2, t0)));
}

// Intervals that just touch are not apart and give an overlap of 0. Otherwise the overlap is the
// shorter way to push one out of the other: hull 0..4 against triangles 3..10 gives min(4 - 3, 10
// - 0) = 1. When the result is true, overlap is left as it was, so callers must not read it.
bool intervalsApart(float hullMin, float hullMax, float triangleMin, float triangleMax, float& overlap) {
    if (triangleMin > hullMax || hullMin > triangleMax) {
        return true;
    }
    const float a = hullMax - triangleMin;
    const float b = triangleMax - hullMin;
    overlap = a < b ? a : b;
    return false;
}

// Stable sort of the list by a 16-bit key, two byte passes through scratch.
template <typename Key>
void radixSortBy16(LowLevelArray<uint32_t>& list, LowLevelArray<uint32_t>& scratch, Key key) {
    const uint32_t n = list.count;
    scratch.reserve(n);
    scratch.count = n;
    uint32_t* from = list.data;
    uint32_t* to = scratch.data;
    for (int shift = 0; shift < 16; shift += 8) {
        uint32_t counts[257] = {};
        for (uint32_t i = 0; i < n; ++i) {
            // Counting one slot late makes the running sum below yield each byte value's first
            // output index directly.
            ++counts[((key(from[i]) >> shift) & 0xFF) + 1];
        }
        for (int b = 0; b < 256; ++b) {
            counts[b + 1] += counts[b];
        }
        // Walking forwards keeps elements with equal bytes in order. The second pass needs this:
        // keys 0x0102 and 0x0101 are put in order by the low byte, then tie on the high byte and
        // must stay that way.
        for (uint32_t i = 0; i < n; ++i) {
            to[counts[(key(from[i]) >> shift) & 0xFF]++] = from[i];
        }
        uint32_t* t = from;
        from = to;
        to = t;
    }
    // Two passes: the result is back in the list's storage.
}

// Hands out the context's workspace, or allocates one when there is none. In the second case local
// becomes non-null and the caller owns it, so each way out of generateConvexMeshContacts after
// this call has to delete it.
ContactWorkspace& meshWorkspaceOf(const NarrowPhaseContext& workContext, ContactWorkspace*& local) {
    if (ContactWorkspace* workspace = workContext.workspace()) {
        return *workspace;
    }
    local = sdkNewFrom<ContactWorkspace>(LowLevelHeap{});
    return *local;
}

// Computed once per call and shared by the search and the clips. The axis search runs in mesh
// coordinates, while the final axis and the clip normals are in world coordinates.
struct MeshCallFrames {
    AxisFrame hullFrame;  // world
    AxisFrame meshFrame;  // world
    AxisFrame hullInMesh; // the hull's coordinates into the mesh's
    AxisFrame meshInHull;
};

// Clips one (hull polygon, triangle) pair; true when it reported contacts.
bool clipHullTriangle(const ConvexPolyhedron& hull, uint32_t hullPolygon, const TriangleMeshData& mesh,
                      uint32_t triangle, bool hullIsReference, const MeshCallFrames& f,
                      const Vector3& hullWorldNormal, ContactSink& sink) {
    static constexpr uint8_t kTriangleIndices[3] = {0, 1, 2};
    const Vector3 corners[3] = {cornerOf(mesh, triangle, 0), cornerOf(mesh, triangle, 1),
                                cornerOf(mesh, triangle, 2)};
    // The triangle's normal is rebuilt from its corners, so the winding of the corners decides
    // which side is the front.
    const Vector3 localNormal = triangleNormal(corners[0], corners[1], corners[2]);
    if (!hullIsReference && localNormal.lengthSquared() == 0.0f) {
        return false; // a triangle without area has no plane to report contacts along
    }
    const ConvexPolygon& polygon = *hull.polygon(static_cast<int>(hullPolygon));
    // The reference polygon goes first, and its world normal and the two relative frames are
    // swapped to match. The last argument tells which side is the reference. The caller supplies
    // the hull's world normal because it is shared by many triangles, while the triangle's is
    // worked out here.
    if (hullIsReference) {
        return clipPolygonPair(polygon.vertexCount, hull.vertices(), polygon.vertexIndices, f.hullFrame,
                               polygon.normal, 3, corners, kTriangleIndices, f.meshFrame, localNormal,
                               hullWorldNormal, f.hullInMesh, f.meshInHull, 0, triangle, sink, true);
    }
    return clipPolygonPair(3, corners, kTriangleIndices, f.meshFrame, localNormal, polygon.vertexCount,
                           hull.vertices(), polygon.vertexIndices, f.hullFrame, polygon.normal,
                           frameRotateOut(f.meshFrame, localNormal), f.meshInHull, f.hullInMesh, 0, triangle,
                           sink, false);
}

// Writes the kept list: pose, count and entries, in the pair's own storage.
void storeConvexMeshRecord(PairCacheRef& cache, const KernelRelativePose& pose, const uint32_t* entries,
                           uint32_t count) {
    // The size is summed in 64 bits so that a large count cannot wrap before the check against the
    // 32-bit size that ownedRecord takes.
    const uint64_t bytes = sizeof(ConvexMeshPairRecord) + uint64_t{count} * sizeof(uint32_t);
    if (bytes > 0xFFFFFFFFu) {
        return;
    }
    bool fresh = false;
    auto* record = static_cast<ConvexMeshPairRecord*>(cache.ownedRecord(static_cast<uint32_t>(bytes), fresh));
    if (record == nullptr) {
        return;
    }
    std::memcpy(record->relativePose, pose.values, sizeof(record->relativePose));
    // A count of 0 is still a valid record: it says the pair was found apart at this pose. The
    // entries follow directly after the header, where replayConvexMeshRecord looks for them.
    record->entryCount = count;
    record->valid = 1;
    if (count != 0) {
        std::memcpy(record + 1, entries, sizeof(uint32_t) * count);
    }
}

void forgetConvexMeshRecord(PairCacheRef& cache) {
    // A pair that owns less than a header has no record to invalidate, and the size check also
    // avoids creating one here. Clearing valid is enough, as the flag is tested before the entries
    // are used.
    if (cache.ownedSize() >= sizeof(ConvexMeshPairRecord)) {
        bool fresh = false;
        static_cast<ConvexMeshPairRecord*>(cache.ownedRecord(sizeof(ConvexMeshPairRecord), fresh))->valid = 0;
    }
}

// Replays the kept list; true when a clip reported contacts.
bool replayConvexMeshRecord(const ConvexPolyhedron& hull, const TriangleMeshData& mesh,
                            const ConvexMeshPairRecord& record, const MeshCallFrames& f, ContactSink& sink) {
    const auto* entries = reinterpret_cast<const uint32_t*>(&record + 1);
    bool touching = false;
    // A decoded polygon has at most 8 bits, so this start value matches none and the first
    // accepted entry computes the normal.
    uint32_t previousPolygon = ~uint32_t{0};
    Vector3 hullWorldNormal{0, 0, 0};
    for (uint32_t i = 0; i < record.entryCount; ++i) {
        uint32_t triangle = 0;
        uint32_t polygon = 0;
        bool hullIsReference = false;
        decodeConvexMeshEntry(entries[i], triangle, polygon, hullIsReference);
        // Entries that do not fit the present mesh or hull are skipped, because both numbers are
        // used as array indices right after.
        if (triangle >= mesh.triangleCount || polygon >= static_cast<uint32_t>(hull.polygonCount())) {
            continue;
        }
        if (polygon != previousPolygon) {
            hullWorldNormal = frameRotateOut(f.hullFrame, hull.polygon(static_cast<int>(polygon))->normal);
            previousPolygon = polygon;
        }
        touching |=
            clipHullTriangle(hull, polygon, mesh, triangle, hullIsReference, f, hullWorldNormal, sink);
    }
    return touching;
}

} // namespace

// The axis must be in mesh coordinates. A fresh stamp per call marks the vertices already
// projected, so two triangles sharing an edge cost four dot products and not six. An empty set
// returns a minimum above its maximum.
void projectTriangleSet(const Vector3& axis, const TriangleMeshData& mesh, uint32_t count,
                        const uint32_t* triangles, ContactWorkspace& workspace, float& minimum,
                        float& maximum) {
    const uint32_t stamp = workspace.nextVisitStamp();
    uint32_t* stamps = workspace.visitStamps();
    const uint32_t capacity = workspace.visitCapacity();
    float lo = kUnlimitedValue;
    float hi = -kUnlimitedValue;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* corners = mesh.triangles + 3 * size_t{triangles[i]};
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = corners[k];
            // A vertex beyond the stamp array is projected each time it appears, which costs time
            // but leaves the minimum and maximum unchanged.
            if (v < capacity) {
                if (stamps[v] == stamp) {
                    continue;
                }
                stamps[v] = stamp;
            }
            const float d = axis.dot(mesh.vertices[v]);
            lo = d < lo ? d : lo;
            hi = d > hi ? d : hi;
        }
    }
    minimum = lo;
    maximum = hi;
}

// Tries the normals of all hull polygons, turned into mesh coordinates. False means a separating
// axis was found. The caller sets best beforehand, since a polygon is taken just when its overlap
// is strictly smaller, and on a tie the earlier one stays.
bool testHullAxesAgainstTriangles(const AxisFrame& hullInMesh, const ConvexPolyhedron& hull,
                                  const TriangleMeshData& mesh, uint32_t count, const uint32_t* triangles,
                                  ContactWorkspace& workspace, const NarrowPhaseContext& workContext,
                                  float& best, Vector3& axis, int& polygon) {
    const int polygons = hull.polygonCount();
    for (int i = 0; i < polygons; ++i) {
        const Vector3 n = frameRotateOut(hullInMesh, hull.polygon(i)->normal);
        float hullMin, hullMax, triangleMin, triangleMax;
        hull.project(n, hullInMesh, workContext, hullMin, hullMax);
        projectTriangleSet(n, mesh, count, triangles, workspace, triangleMin, triangleMax);
        float overlap = 0.0f;
        if (intervalsApart(hullMin, hullMax, triangleMin, triangleMax, overlap)) {
            return false;
        }
        if (overlap < best) {
            best = overlap;
            axis = n;
            polygon = i;
        }
    }
    return true;
}

// Limits the search to hull polygons whose plane has the point, given in hull coordinates, on it
// or in front of it. Their indices go into facing, which needs room for all the hull's polygons,
// and later limit which hull edges are tried. After a false return the list may be incomplete.
bool testFacingHullAxesAgainstTriangles(const AxisFrame& hullInMesh, const ConvexPolyhedron& hull,
                                        const TriangleMeshData& mesh, const Vector3& point, uint32_t count,
                                        const uint32_t* triangles, ContactWorkspace& workspace,
                                        const NarrowPhaseContext& workContext, uint32_t& facingCount,
                                        uint16_t* facing, float& best, Vector3& axis, int& polygon) {
    polygon = -1;
    facingCount = 0;
    const int polygons = hull.polygonCount();
    for (int i = 0; i < polygons; ++i) {
        const ConvexPolygon& p = *hull.polygon(i);
        if (p.normal.dot(point) + p.distance < 0.0f) {
            continue;
        }
        facing[facingCount++] = static_cast<uint16_t>(i);
        const Vector3 n = frameRotateOut(hullInMesh, p.normal);
        // The polygon's stored range was taken along its own normal in hull coordinates. Rotation
        // does not change it, so adding the origin's projection is enough: a range of -1..1 with
        // the origin 5 along the normal becomes 4..6. This avoids projecting the hull again.
        const float shift = n.dot(hullInMesh.origin);
        float triangleMin, triangleMax;
        projectTriangleSet(n, mesh, count, triangles, workspace, triangleMin, triangleMax);
        float overlap = 0.0f;
        if (intervalsApart(p.minimumProjection + shift, p.maximumProjection + shift, triangleMin, triangleMax,
                           overlap)) {
            return false;
        }
        if (overlap < best) {
            best = overlap;
            axis = n;
            polygon = i;
        }
    }
    // No polygon was taken, as happens when the point lies behind all the planes, that is inside
    // the hull. All polygons are then tried as axes and listed as facing, so the edge search still
    // has edges to work with.
    if (polygon == -1) {
        if (!testHullAxesAgainstTriangles(hullInMesh, hull, mesh, count, triangles, workspace, workContext,
                                          best, axis, polygon)) {
            return false;
        }
        facingCount = 0;
        for (int i = 0; i < polygons; ++i) {
            facing[facingCount++] = static_cast<uint16_t>(i);
        }
    }
    return true;
}

// Tests one mesh polygon's normal against the whole batch and returns the better of that and the
// hull's best axis, with the hull winning ties. When it finds no separation it also appends the
// batch's edge directions to the workspace. It does not clear that list, so the caller must empty
// it before the first polygon.
bool testMeshPolygonAxis(const ConvexPolyhedron& hull, const TriangleMeshData& mesh,
                         const AxisFrame& hullInMesh, uint32_t count, const uint32_t* triangles,
                         int hullPolygon, float hullOverlap, const Vector3& hullAxis,
                         const Vector3& meshNormal, ContactWorkspace& workspace,
                         const NarrowPhaseContext& workContext, float& overlap, Vector3& axis, int& polygon) {
    float hullMin, hullMax, triangleMin, triangleMax;
    hull.project(meshNormal, hullInMesh, workContext, hullMin, hullMax);
    projectTriangleSet(meshNormal, mesh, count, triangles, workspace, triangleMin, triangleMax);
    float meshOverlap = 0.0f;
    if (intervalsApart(hullMin, hullMax, triangleMin, triangleMax, meshOverlap)) {
        return false;
    }
    if (meshOverlap < hullOverlap) {
        overlap = meshOverlap;
        axis = meshNormal;
    } else {
        overlap = hullOverlap;
        axis = hullAxis;
    }
    polygon = hullPolygon;
    collectTriangleEdges(hull, hullPolygon, mesh, hullInMesh, count, triangles, workspace.edgeDirectionsA);
    return true;
}

void collectTriangleEdges(const ConvexPolyhedron& hull, int hullPolygon, const TriangleMeshData& mesh,
                          const AxisFrame& hullInMesh, uint32_t count, const uint32_t* triangles,
                          LowLevelArray<Vector3>& out) {
    if (hullPolygon < 0 || hullPolygon >= hull.polygonCount()) {
        return;
    }
    const ConvexPolygon& p = *hull.polygon(hullPolygon);
    Vector3 n;
    float d = 0.0f;
    // The hull polygon's plane is brought into mesh coordinates once, so the mesh corners can be
    // tested without transforming them.
    kernelPlaneInto(hullInMesh, p.normal, p.distance, n, d);
    static constexpr uint8_t kEdgeBits[3] = {0x08, 0x10, 0x20};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = triangles[i];
        const uint8_t flags = meshTriangleFlags(mesh, t);
        for (int k = 0; k < 3; ++k) {
            if ((flags & kEdgeBits[k]) == 0) {
                continue;
            }
            const Vector3& a = cornerOf(mesh, t, k);
            const Vector3& b = cornerOf(mesh, t, (k + 1) % 3);
            // An edge is kept when at least one end is on or behind the hull polygon's plane. An
            // edge wholly in front of it is on the outer side of that face and is left out of the
            // edge search.
            if (n.dot(a) + d <= 0.0f || n.dot(b) + d <= 0.0f) {
                out.pushBack(kernelUnitOrZero(kernelSub(a, b)));
            }
        }
    }
}

// Builds axes from pairs of a collected mesh edge and an edge of a facing hull polygon, then
// projects both shapes on each. It needs edgeDirectionsA filled by testMeshPolygonAxis and the
// facing list from the hull search. If no axis results, overlap comes back as kUnlimitedValue and
// axis is untouched, so the caller keeps its face axis.
bool testHullEdgeAxesAgainstTriangles(const ConvexPolyhedron& hull, const TriangleMeshData& mesh,
                                      uint32_t count, const uint32_t* triangles, uint32_t facingCount,
                                      const uint16_t* facing, ContactWorkspace& workspace,
                                      const NarrowPhaseContext& workContext, float& overlap, Vector3& axis,
                                      const AxisFrame& meshInHull, const Vector3& planeNormal,
                                      float planeDistance, const AxisFrame& hullInMesh) {
    LowLevelArray<Vector3>& axes = workspace.edgeDirectionsB;
    const LowLevelArray<Vector3>& directions = workspace.edgeDirectionsA;
    axes.count = 0;
    Vector3 n;
    float d = 0.0f;
    kernelPlaneInto(meshInHull, planeNormal, planeDistance, n, d);
    const Vector3* vertices = hull.vertices();
    for (uint32_t f = 0; f < facingCount; ++f) {
        const ConvexPolygon& p = *hull.polygon(facing[f]);
        for (uint32_t e = 0; e < directions.count; ++e) {
            for (uint32_t j = 0; j < p.vertexCount; ++j) {
                uint8_t a = p.vertexIndices[j];
                uint8_t b = p.vertexIndices[(j + 1) % p.vertexCount];
                // Ordering the ends by index gives an edge shared by two polygons the same
                // direction from both: 7 to 2 and 2 to 7 each become vertices 2 and 7.
                if (a > b) {
                    const uint8_t t = a;
                    a = b;
                    b = t;
                }
                // The plane is the mesh polygon's, in hull coordinates. A hull edge with both ends
                // in front of it has not reached that polygon's plane and is skipped.
                if (!(n.dot(vertices[a]) + d <= 0.0f || n.dot(vertices[b]) + d <= 0.0f)) {
                    continue;
                }
                const Vector3 edge = frameRotateOut(hullInMesh, kernelSub(vertices[a], vertices[b]));
                Vector3 c;
                if (kernelEdgeAxis(directions.data[e], edge, c)) {
                    axes.pushBack(c);
                }
            }
        }
    }
    float best = kUnlimitedValue;
    for (uint32_t i = 0; i < axes.count; ++i) {
        const Vector3 c = axes.data[i];
        float hullMin, hullMax, triangleMin, triangleMax;
        hull.project(c, hullInMesh, workContext, hullMin, hullMax);
        projectTriangleSet(c, mesh, count, triangles, workspace, triangleMin, triangleMax);
        float o = 0.0f;
        if (intervalsApart(hullMin, hullMax, triangleMin, triangleMax, o)) {
            return false;
        }
        if (o < best) {
            best = o;
            axis = c;
        }
    }
    overlap = best;
    return true;
}

namespace {

// Steps of one batch: its axis, the polygon pair and the clips. Appends the kept entries; false in
// cacheable when a contact came from a triangle or polygon an entry cannot hold.
bool collideBatch(const ConvexPolyhedron& hull, const TriangleMeshData& mesh, const MeshCallFrames& f,
                  const uint32_t* batch, uint32_t count, ContactWorkspace& workspace,
                  const NarrowPhaseContext& workContext, ContactSink& sink, bool& cacheable) {
    // The area-weighted centroid of the batch, mesh frame.
    Vector3 weighted{0, 0, 0};
    // The unweighted sum is kept for a batch whose total area is zero, where dividing by the area
    // would fail. With areas 1 and 3 and centres at x = 0 and x = 4, the weighted result is 12 / 4
    // = 3, while the plain mean is 2.
    Vector3 plain{0, 0, 0};
    float area = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& t0 = cornerOf(mesh, batch[i], 0);
        const Vector3& t1 = cornerOf(mesh, batch[i], 1);
        const Vector3& t2 = cornerOf(mesh, batch[i], 2);
        const float a = kernelCross(kernelSub(t0, t1), kernelSub(t0, t2)).length() * 0.5f;
        const Vector3 centre = kernelScale(kernelAdd(kernelAdd(t0, t1), t2), 1.0f / 3.0f);
        weighted = kernelAdd(weighted, kernelScale(centre, a));
        plain = kernelAdd(plain, centre);
        area += a;
    }
    const Vector3 centroid = area > 0.0f ? kernelScale(weighted, 1.0f / area)
                                         : kernelScale(plain, 1.0f / static_cast<float>(count));
    const Vector3 centroidInHull = f.meshInHull.pointToWorld(centroid);

    uint16_t facing[kConvexMostPolygons];
    uint32_t facingCount = 0;
    float best = kUnlimitedValue;
    Vector3 hullAxis{0, 0, 0};
    int hullPolygon = -1;
    if (!testFacingHullAxesAgainstTriangles(f.hullInMesh, hull, mesh, centroidInHull, count, batch, workspace,
                                            workContext, facingCount, facing, best, hullAxis, hullPolygon)) {
        return false;
    }
    // This is the fallback direction: it stands if none of the mesh polygons below faces the
    // hull's centre.
    Vector3 axis = frameRotateOut(f.meshFrame, hullAxis);

    // The batch's planar polygons: its triangles sorted by polygon id, one run per id.
    workspace.edgeDirectionsA.count = 0;
    // The batch is copied because it points into sortedTriangles, which the caller is still
    // walking. Sorting in place would disturb its group boundaries.
    LowLevelArray<uint32_t>& sorted = workspace.batchTriangles;
    sorted.count = 0;
    sorted.reserve(count);
    std::memcpy(sorted.data, batch, sizeof(uint32_t) * count);
    sorted.count = count;
    radixSortBy16(sorted, workspace.sortScratch,
                  [&mesh](uint32_t t) { return meshTrianglePolygonId(mesh, t); });
    LowLevelArray<MeshPolygonRun>& runs = workspace.polygonRuns;
    runs.count = 0;
    const Vector3 hullCentre = f.hullInMesh.pointToWorld(*hull.localCentre());
    float keptOverlap = kUnlimitedValue;
    bool kept = false;
    Vector3 keptPlaneNormal{0, 0, 0};
    float keptPlaneDistance = 0.0f;
    // Equal ids are adjacent after the sort, so ids 4, 4, 7 give runs 0..1 and 2..2. The first
    // triangle of a run supplies the plane for all of it.
    for (uint32_t start = 0; start < count;) {
        const uint32_t id = meshTrianglePolygonId(mesh, sorted.data[start]);
        uint32_t end = start + 1;
        while (end < count && meshTrianglePolygonId(mesh, sorted.data[end]) == id) {
            ++end;
        }
        const uint32_t first = sorted.data[start];
        const Vector3& t0 = cornerOf(mesh, first, 0);
        MeshPolygonRun run;
        run.first = start;
        run.count = end - start;
        run.localNormal = triangleNormal(t0, cornerOf(mesh, first, 1), cornerOf(mesh, first, 2));
        run.worldNormal = frameRotateOut(f.meshFrame, run.localNormal);
        run.distance = -run.localNormal.dot(t0);
        runs.pushBack(run);
        // A polygon seen from behind offers no axis, but its run was already added and can still
        // be picked for clipping further down.
        if (run.localNormal.dot(kernelSub(hullCentre, t0)) > 0.0f) {
            float overlap = 0.0f;
            Vector3 runAxis;
            int runPolygon = -1;
            if (!testMeshPolygonAxis(hull, mesh, f.hullInMesh, count, batch, hullPolygon, best, hullAxis,
                                     run.localNormal, workspace, workContext, overlap, runAxis, runPolygon)) {
                return false;
            }
            // The overlap returned already includes the hull's best, so the smallest over all runs
            // is the best face axis of either shape. The plane of the run that gave it is kept for
            // choosing hull edges.
            if (overlap < keptOverlap) {
                keptOverlap = overlap;
                axis = frameRotateOut(f.meshFrame, runAxis);
                keptPlaneNormal = run.localNormal;
                keptPlaneDistance = run.distance;
                kept = true;
            }
        }
        start = end;
    }
    if (kept) {
        float edgeOverlap = kUnlimitedValue;
        Vector3 edgeAxis{0, 0, 0};
        if (!testHullEdgeAxesAgainstTriangles(hull, mesh, count, batch, facingCount, facing, workspace,
                                              workContext, edgeOverlap, edgeAxis, f.meshInHull,
                                              keptPlaneNormal, keptPlaneDistance, f.hullInMesh)) {
            return false;
        }
        // An edge axis replaces the face axis just when it is strictly better, so ties stay with a
        // face.
        if (keptOverlap > edgeOverlap) {
            axis = frameRotateOut(f.meshFrame, edgeAxis);
        }
    }
    // From the mesh towards the hull.
    const Vector3 hullCentreWorld = f.hullFrame.pointToWorld(*hull.localCentre());
    // A separating axis has no preferred sign. The choice of polygons below does, as it looks for
    // a mesh normal along the axis and a hull normal against it.
    if (axis.dot(kernelSub(hullCentreWorld, f.meshFrame.pointToWorld(centroid))) < 0.0f) {
        axis = kernelNegate(axis);
    }
    uint32_t chosen = 0;
    float chosenDot = -kUnlimitedValue;
    for (uint32_t r = 0; r < runs.count; ++r) {
        const float d = runs.data[r].worldNormal.dot(axis);
        if (d > chosenDot) {
            chosenDot = d;
            chosen = r;
        }
    }
    const MeshPolygonRun run = runs.data[chosen];
    const uint32_t supportPolygon = hull.findSupportPolygon(kernelNegate(axis), f.hullFrame);
    const Vector3 hullWorldNormal =
        frameRotateOut(f.hullFrame, hull.polygon(static_cast<int>(supportPolygon))->normal);
    // The side whose normal lies closer to the axis becomes the reference, and a tie goes to the
    // triangle. Hull 0.99 against mesh 0.95 makes the hull the reference.
    const bool hullIsReference = std::fabs(hullWorldNormal.dot(axis)) > std::fabs(run.worldNormal.dot(axis));
    bool touching = false;
    for (uint32_t i = 0; i < run.count; ++i) {
        const uint32_t triangle = sorted.data[run.first + i];
        if (clipHullTriangle(hull, supportPolygon, mesh, triangle, hullIsReference, f, hullWorldNormal,
                             sink)) {
            touching = true;
            // If one contact cannot be encoded, the whole call's list is given up. A partial list
            // would replay with that contact missing.
            if (convexMeshEntryKeepable(triangle, supportPolygon)) {
                workspace.cacheEntries.pushBack(
                    encodeConvexMeshEntry(triangle, supportPolygon, hullIsReference));
            } else {
                cacheable = false;
            }
        }
    }
    return touching;
}

} // namespace

bool generateConvexMeshContacts(const ConvexPolyhedron& hull, const TriangleMeshGeometry& geometry,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext) {
    const TriangleMeshData& mesh = *geometry.mesh;
    MeshCallFrames f;
    f.hullFrame = axisFrameOf(pose0);
    f.meshFrame = axisFrameOf(pose1);
    f.hullInMesh = frameRelativeTo(f.meshFrame, f.hullFrame);
    f.meshInHull = frameRelativeTo(f.hullFrame, f.meshFrame);
    const KernelRelativePose relative =
        kernelRelativePose(pose0.position, pose0.orientation, pose1.position, pose1.orientation);

    PairCacheRef unused;
    PairCacheRef& cache = workContext.pairCache != nullptr ? *workContext.pairCache : unused;
    if (cache.ownedSize() >= sizeof(ConvexMeshPairRecord)) {
        bool fresh = false;
        const auto* record =
            static_cast<const ConvexMeshPairRecord*>(cache.ownedRecord(sizeof(ConvexMeshPairRecord), fresh));
        // The header was fetched by its own size, so the size owned is checked again, now with the
        // entries its count promises, before they are read.
        if (record->valid != 0 && cache.ownedSize() >= sizeof(ConvexMeshPairRecord) +
                                                           uint64_t{record->entryCount} * sizeof(uint32_t)) {
            // Below the tolerance the old result still holds. An empty list answers at once that
            // there is no contact; otherwise the kept pairs are clipped again.
            if (kernelPoseDifference(record->relativePose, relative) < kPoseCacheTolerance) {
                if (record->entryCount == 0) {
                    return false;
                }
                return replayConvexMeshRecord(hull, mesh, *record, f, sink);
            }
            forgetConvexMeshRecord(cache);
        }
    }

    ContactWorkspace* local = nullptr;
    ContactWorkspace& workspace = meshWorkspaceOf(workContext, local);
    // The stamps are sized before the query fills the touched list, and never touch that list.
    workspace.reserveVisitStamps(mesh.vertexCount);

    Vector3 boundsMin, boundsMax;
    hull.localBounds(boundsMin, boundsMax);
    OrientedBox box;
    // The hull's local bounds need not be centred on its origin, so their midpoint is moved to
    // world coordinates: bounds of -1..3 give centre 1 and extent 2. The box shares the hull's
    // rotation and so fits closer than a world-aligned one.
    box.centre = f.hullFrame.pointToWorld(kernelScale(kernelAdd(boundsMin, boundsMax), 0.5f));
    box.extents = kernelScale(kernelSub(boundsMax, boundsMin), 0.5f);
    for (int row = 0; row < 3; ++row) {
        const Vector3& a = f.hullFrame.axis(row);
        box.rotation.m[3 * row + 0] = a.x;
        box.rotation.m[3 * row + 1] = a.y;
        box.rotation.m[3 * row + 2] = a.z;
    }
    ColumnMatrix4x4 meshMatrix;
    poseToMatrix4x4(meshMatrix, pose1.position, pose1.rotation);
    BoxMeshCollider& query = workspace.boxCollider;
    // The workspace's collider serves many calls, so its options are set each time. Stopping at
    // the first contact is off because the search needs the full set of touched triangles.
    query.setFirstContact(false);
    query.setTemporalCoherence(false);
    query.setPrimitiveTests(true);
    query.setFullTest(false);
    // The results go into the workspace's array, which is emptied first so that triangles from an
    // earlier call are not mixed in.
    workspace.meshTouchCache.resultList = &workspace.array;
    workspace.array.clear();
    const bool ran = query.collide(workspace.meshTouchCache, box, mesh.collisionModel, nullptr, &meshMatrix);
    if (!ran || !query.hasContact() || workspace.array.count == 0) {
        // Nothing was touched, so an empty list is stored and the next call at nearly the same
        // pose can return without a query.
        storeConvexMeshRecord(cache, relative, nullptr, 0);
        if (local != nullptr) {
            sdkDeleteFrom(LowLevelHeap{}, local);
        }
        return false;
    }

    // The touched triangles grouped by group id (stable), in the thread's own list.
    LowLevelArray<uint32_t>& sorted = workspace.sortedTriangles;
    sorted.count = 0;
    sorted.reserve(workspace.array.count);
    for (uint32_t i = 0; i < workspace.array.count; ++i) {
        const uint32_t t = workspace.array.data[i];
        // Dropping out-of-range indices here protects the group and region lookups that follow,
        // which use the index unchecked.
        if (t < mesh.triangleCount) {
            sorted.data[sorted.count++] = t;
        }
    }
    radixSortBy16(sorted, workspace.sortScratch, [&mesh](uint32_t t) { return mesh.triangleGroupIds[t]; });

    workspace.cacheEntries.count = 0;
    bool cacheable = true;
    bool touching = false;
    // The batch lists are read from sortedTriangles while collideBatch reorders its own copy.
    for (uint32_t start = 0; start < sorted.count;) {
        const uint16_t group = mesh.triangleGroupIds[sorted.data[start]];
        uint32_t end = start + 1;
        while (end < sorted.count && mesh.triangleGroupIds[sorted.data[end]] == group) {
            ++end;
        }
        // The call stands on the right of |=, so later groups are still collided after one has
        // touched.
        touching |= collideBatch(hull, mesh, f, sorted.data + start, end - start, workspace, workContext,
                                 sink, cacheable);
        start = end;
    }
    // Entries are copied into the pair's storage here, before a local workspace that may hold them
    // is deleted. When the query found triangles but none gave contacts, no empty list is kept, so
    // the next call searches again.
    if (touching && cacheable) {
        storeConvexMeshRecord(cache, relative, workspace.cacheEntries.data, workspace.cacheEntries.count);
    } else {
        forgetConvexMeshRecord(cache);
    }
    if (local != nullptr) {
        sdkDeleteFrom(LowLevelHeap{}, local);
    }
    return touching;
}

// Expects the convex shape first and the mesh second. It does not swap them, and any other pairing
// returns false with nothing reported.
bool collideConvexMesh(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                       const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    const ConvexGeometry* convex = convexGeometryOf(geometry0);
    const TriangleMeshGeometry* mesh = triangleMeshGeometryOf(geometry1);
    if (convex == nullptr || mesh == nullptr) {
        return false;
    }
    const HullPolyhedron hull(*convex);
    return generateConvexMeshContacts(hull, *mesh, pose0, pose1, sink, workContext);
}

// Same order rule, with the box first. The box is wrapped as a polyhedron on the stack, which is
// enough because the shared path uses it just during the call.
bool collideBoxMesh(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                    const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    const TriangleMeshGeometry* mesh = triangleMeshGeometryOf(geometry1);
    if (geometry0.kind != kShapeKindBox || mesh == nullptr) {
        return false;
    }
    const BoxPolyhedron box(boxGeometryOf(geometry0));
    return generateConvexMeshContacts(box, *mesh, pose0, pose1, sink, workContext);
}

} // namespace vireo::physicssdk
