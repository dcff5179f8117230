/*
 * Sweeps spheres and capsules against batches of triangles, and a capsule against a box, and
 * reports the nearest hit. A capsule is reduced to a sphere at its midpoint: triangles that do not
 * face along the motion are extruded by half the capsule's segment to either side, and the sphere
 * is swept against the result. For triangle batches a parallel index array leads from each
 * extruded triangle back to its source, and a hit number must go through it before it reaches the
 * caller. Candidates compete on a distance biased by how squarely they are met, and the bias is
 * taken off again before the distance is returned. Sweep directions are unit vectors; the
 * extrusion alone uses just the sign of dot products with its direction.
 */
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/primitives/DistanceTests.h"
#include "physics-sdk/primitives/OverlapTests.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/SweepVectorMath.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

using namespace sweepmath;

// ---- scratch ----

bool sweepScratchFitsStack(uint32_t sourceCount, uint32_t budgetBytes) {
    // Both limits must hold. The division rounds down, so a count passes only when its whole need
    // fits the budget, and the 64-bit operands keep the comparison free of wrap-around.
    return sourceCount <= kSweepStackScratchTriangles &&
           uint64_t{sourceCount} <= uint64_t{budgetBytes} / kExtrudedScratchBytesPerTriangle;
}

// Takes the member arrays when they suffice, otherwise one heap block. On either error the
// constructor returns before the array pointers are set, so callers test ok() before using them.
SweepScratch::SweepScratch(uint32_t sourceCount) {
    if (sweepScratchFitsStack(sourceCount, getPhysicsQueryStackBudget())) {
        m_triangles = m_stackTriangles;
        m_indices = m_stackIndices;
        return;
    }
    const uint64_t bytes = uint64_t{sourceCount} * kExtrudedScratchBytesPerTriangle;
    if (bytes > kSweepScratchMaxBytes) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "triangle sweep: %u triangles need more scratch than a sweep may take",
                           sourceCount);
        return;
    }
    // The heap block holds all the triangles first and the source indices after them; this is the
    // offset of the indices.
    const uint64_t triangleBytes = uint64_t{sourceCount} * kExtrudedPerTriangle * sizeof(Triangle);
    m_heap = allocateScratch(static_cast<size_t>(bytes), kScratchFlagsCallScratch);
    if (m_heap == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "triangle sweep: no scratch for %u triangles", sourceCount);
        return;
    }
    m_triangles = static_cast<Triangle*>(m_heap);
    m_indices = reinterpret_cast<uint32_t*>(static_cast<char*>(m_heap) + triangleBytes);
}

SweepScratch::~SweepScratch() {
    // m_heap is set only on the heap path, so the member arrays are never passed to freeScratch.
    if (m_heap != nullptr) {
        freeScratch(m_heap);
    }
}

// ---- extrusion ----

namespace {

// Not normalised: its length is twice the area, and it is zero for a triangle without area. That
// is enough for the sign tests of the extrusion.
Vector3 batchSweepRawNormal(const Triangle& t) {
    return cross(sub(t.b, t.a), sub(t.c, t.a));
}

// Writes the triangle, its vertices b and c swapped when it faces along d.
void batchSweepEmitFacing(Triangle*& out, const Vector3& a, const Vector3& b, const Vector3& c,
                          const Vector3& d) {
    // The facing cull in batchSweepSphereOne drops triangles that face along d. Turning each side
    // against d here keeps it in the batch whichever way the source was wound.
    if (dot(cross(sub(b, a), sub(c, a)), d) > 0.0f) {
        out->set(a, c, b);
    } else {
        out->set(a, b, c);
    }
    ++out;
}

// Writes seven triangles: one cap and two for each of the three sides. Together they stand for the
// prism swept by the triangle between -h and +h. A side whose edge is parallel to h has no area
// and is dropped later by the zero normal test.
void batchSweepExtrudeOne(const Triangle& t, const Vector3& n, const Vector3& h, const Vector3& d,
                          Triangle*& out) {
    const Vector3 low[3] = {sub(t.a, h), sub(t.b, h), sub(t.c, h)};
    const Vector3 high[3] = {add(t.a, h), add(t.b, h), add(t.c, h)};
    // The cap on the side of n is the one that can be met first; the opposite cap faces along d.
    // With n = (0, 0, 1) and h = (0, 0, 0.5) it is the high one, and with h negated the low one,
    // which is the same triangle. The sign of h therefore does not affect the choice.
    const Vector3* cap = dot(n, h) >= 0.0f ? high : low;
    (out++)->set(cap[0], cap[1], cap[2]);
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t next = (k + 1) % 3;
        batchSweepEmitFacing(out, low[k], low[next], high[next], d);
        batchSweepEmitFacing(out, low[k], high[next], high[k], d);
    }
}

} // namespace

// out and outIndices need room for kExtrudedPerTriangle entries per source triangle. If source 0
// is culled and source 1 kept, the first run of indices is all 1. The return value counts extruded
// triangles, not sources.
uint32_t extrudeTrianglesAlong(Triangle* out, const Triangle* source, uint32_t count, const Vector3& h,
                               uint32_t* outIndices, const Vector3& d) {
    Triangle* cursor = out;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 n = batchSweepRawNormal(source[i]);
        // Only the sign is used, so d may have any positive length. Triangles seen exactly edge-on
        // give 0 and are kept.
        if (dot(n, d) > 0.0f) {
            continue;
        }
        batchSweepExtrudeOne(source[i], n, h, d, cursor);
        for (uint32_t k = 0; k < kExtrudedPerTriangle; ++k) {
            *outIndices++ = i;
        }
    }
    return static_cast<uint32_t>(cursor - out);
}

uint32_t extrudeTrianglesInBox(Triangle* out, uint32_t count, const Triangle* source, const Vector3& h,
                               uint32_t* outIndices, const Vector3& d, const SweepBox& box) {
    Triangle* cursor = out;
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const Triangle& t = source[i];
        const Vector3 n = batchSweepRawNormal(t);
        if (dot(n, d) > 0.0f) {
            continue;
        }
        Triangle local;
        // The triangle is taken into the box's frame, where the box is centred on the origin and
        // aligned with the axes.
        local.set(toLocal(box.axes, sub(t.a, box.centre)), toLocal(box.axes, sub(t.b, box.centre)),
                  toLocal(box.axes, sub(t.c, box.centre)));
        // The source triangle is tested before extrusion, so the box must already cover the whole
        // capsule along its path, not just the path of the midpoint sphere.
        if (overlapTriangleBox(local, origin, box.extents) == 0) {
            continue;
        }
        batchSweepExtrudeOne(t, n, h, d, cursor);
        for (uint32_t k = 0; k < kExtrudedPerTriangle; ++k) {
            *outIndices++ = i;
        }
    }
    return static_cast<uint32_t>(cursor - out);
}

namespace {

// The twelve triangles of the box with these corners (sweepBoxCorners order), two per face, wound outward.
void batchSweepBoxTriangles(const Vector3* corners, Triangle* out) {
    // Corners of each face in a cycle: -z, +z, -y, +y, -x, +x.
    static constexpr uint32_t kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                              {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    Vector3 centre{0.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < kSweepBoxCornerCount; ++k) {
        centre = add(centre, corners[k]);
    }
    centre = scale(centre, 1.0f / 8.0f);
    for (uint32_t f = 0; f < 6; ++f) {
        const Vector3& p0 = corners[kFaces[f][0]];
        const Vector3& p1 = corners[kFaces[f][1]];
        const Vector3& p2 = corners[kFaces[f][2]];
        const Vector3& p3 = corners[kFaces[f][3]];
        const Vector3 faceCentre = scale(add(add(p0, p1), add(p2, p3)), 0.25f);
        // The cycles in kFaces do not all wind the same way as seen from outside: 0 1 2 3 and 4 5
        // 6 7 turn alike although their faces look in opposite directions. Each face is therefore
        // checked against the direction from the box centre to its own centre, and its triangles
        // are reversed when it points inward.
        const bool outward = dot(cross(sub(p1, p0), sub(p2, p0)), sub(faceCentre, centre)) >= 0.0f;
        if (outward) {
            out[2 * f].set(p0, p1, p2);
            out[2 * f + 1].set(p0, p2, p3);
        } else {
            out[2 * f].set(p0, p2, p1);
            out[2 * f + 1].set(p0, p3, p2);
        }
    }
}

constexpr uint32_t kBatchSweepBoxTriangles = 12;

} // namespace

// A null pose uses the box corners as they stand. The source indices are dropped, so the caller
// cannot tell which face an extruded triangle came from.
uint32_t boxTrianglesExtruded(const MinMaxBox& box, const ColumnMatrix4x4* pose, const Vector3& h,
                              Triangle* out, const Vector3& d) {
    Vector3 corners[kSweepBoxCornerCount];
    minMaxBoxCorners(box.minimum, box.maximum, corners);
    if (pose != nullptr) {
        for (Vector3& corner : corners) {
            // The copy keeps the input intact while transformPoint writes its result into the same
            // corner.
            const Vector3 local = corner;
            pose->transformPoint(local, corner);
        }
    }
    Triangle faces[kBatchSweepBoxTriangles];
    batchSweepBoxTriangles(corners, faces);
    uint32_t indices[kBoxExtrudedTriangleCount];
    return extrudeTrianglesAlong(out, faces, kBatchSweepBoxTriangles, h, indices, d);
}

// ---- spheres against triangles ----

namespace {

// Keeps the triangle when some vertex reaches from its centroid to within the radius (and margin) of the
// centre's path over [0, reachDistance].
bool batchSweepBoundCull(const Triangle& t, const Vector3& centre, float radius, const Vector3& d,
                         float reachDistance) {
    const Vector3 g = scale(add(add(t.a, t.b), t.c), 1.0f / 3.0f);
    // How far the triangle must extend from its centroid to come near the path. With the path 5
    // away and a radius of 1, this is 4 less the margin, so a triangle whose farthest vertex is 3
    // from the centroid is dropped. A negative value means the sphere passes over the centroid
    // itself.
    const float reach =
        std::sqrt(pointSegmentSquaredDistance(centre, d, reachDistance, g)) - radius - kSweepCullMargin;
    if (reach < 0.0f) {
        return true;
    }
    const float reachSquared = reach * reach;
    return sub(t.a, g).lengthSquared() >= reachSquared || sub(t.b, g).lengthSquared() >= reachSquared ||
           sub(t.c, g).lengthSquared() >= reachSquared;
}

// Rejects the triangle when it lies wholly beyond the reach along d, or wholly behind the centre.
bool batchSweepProjectionCull(const Triangle& t, const Vector3& centre, float radius, const Vector3& d,
                              float reachDistance) {
    const float p = dot(centre, d);
    const float pa = dot(t.a, d);
    const float pb = dot(t.b, d);
    const float pc = dot(t.c, d);
    const float smallest = pa < pb ? (pa < pc ? pa : pc) : (pb < pc ? pb : pc);
    // With the centre at 0 along d, a radius of 1 and a reach of 10, a triangle whose nearest
    // vertex projects to 12 is rejected.
    if (radius + reachDistance + p < smallest) {
        return false;
    }
    // All three vertices must lie strictly behind the centre; one level with it keeps the
    // triangle.
    return !(p > pa && p > pb && p > pc);
}

// The key starts at the sweep limit, so a candidate must get below that limit before any index is
// recorded. An index still at kSweepNoTriangle after the loop means there was no hit.
struct BatchSweepBest {
    float key;
    int32_t index = kSweepNoTriangle;
    Vector3 unitNormal{0.0f, 0.0f, 0.0f};
};

// One triangle of a sphere batch: culls, then the single sweep; a biased key below the best replaces it.
void batchSweepSphereOne(const Triangle& t, int32_t i, const Vector3& centre, float radius, const Vector3& d,
                         float cullDistance, BatchSweepBest& best) {
    if (!batchSweepBoundCull(t, centre, radius, d, cullDistance) ||
        !batchSweepProjectionCull(t, centre, radius, d, cullDistance)) {
        return;
    }
    Vector3 n = batchSweepRawNormal(t);
    // Triangles without area have no normal to sweep against; extrusion produces them when h is
    // parallel to an edge.
    if (n.lengthSquared() == 0.0f) {
        return;
    }
    n.normalize();
    const float facing = dot(n, d);
    if (facing > 0.0f) {
        return;
    }
    float distance = 0.0f;
    if (!sweepSphereTriangle(t, n, centre, radius, d, distance)) {
        return;
    }
    // facing runs from -1 (head-on) to 0 (edge-on), so the bias lowers the key by at most
    // kGeometryEpsilon. When two triangles are met at the same distance, as at a shared edge, the
    // one met more squarely wins in either order. Equal keys leave the earlier triangle in place.
    const float key = distance + facing * kGeometryEpsilon;
    if (key < best.key) {
        best.key = key;
        best.index = i;
        best.unitNormal = n;
    }
}

} // namespace

// Every triangle is culled against the full L, not the best distance so far. On a miss index
// becomes kSweepNoTriangle, while distance, point and normal keep their old values.
bool sweepSphereTriangles(const Vector3& d, float& distance, uint32_t count, const Triangle* triangles,
                          const Vector3& centre, float radius, float L, Vector3& point, Vector3& normal,
                          int32_t& index) {
    BatchSweepBest best{L};
    for (uint32_t i = 0; i < count; ++i) {
        batchSweepSphereOne(triangles[i], static_cast<int32_t>(i), centre, radius, d, L, best);
    }
    index = kSweepNoTriangle;
    if (best.index == kSweepNoTriangle) {
        return false;
    }
    Vector3 contact;
    // Here a hit without a contact point counts as a miss; sweepSphereTrianglesWithHint falls back
    // to the triangle's plane instead.
    if (!sphereTriangleContactPoint(triangles[best.index], centre, scale(d, L), radius, contact, nullptr)) {
        return false;
    }
    point = contact;
    normal = unit(sub(madd(centre, d, best.key), contact));
    // Takes the bias off: the key is distance + facing * epsilon, so subtracting the same term
    // gives the swept distance back.
    distance = best.key - dot(best.unitNormal, d) * kGeometryEpsilon;
    index = best.index;
    return true;
}

// index is both input and output: on entry the triangle to try first, on a hit the winner, and on
// a miss it is left as it was. A good hint lowers the best key early, which tightens the culls for
// the remaining triangles. A hint out of range is replaced by 0.
bool sweepSphereTrianglesWithHint(const Vector3& d, uint32_t count, const Triangle* triangles,
                                  const Vector3& centre, float radius, float L, Vector3& point,
                                  Vector3& normal, float& distance, int32_t& index) {
    const uint32_t hint =
        index >= 0 && static_cast<uint32_t>(index) < count ? static_cast<uint32_t>(index) : 0;
    BatchSweepBest best{L};
    for (uint32_t k = 0; k < count; ++k) {
        // The hint first; index 0 takes the hint's place in the order.
        const uint32_t i = k == 0 ? hint : (k == hint ? 0 : k);
        batchSweepSphereOne(triangles[i], static_cast<int32_t>(i), centre, radius, d, best.key, best);
    }
    if (best.index == kSweepNoTriangle) {
        return false;
    }
    Vector3 contact;
    if (sphereTriangleContactPoint(triangles[best.index], centre, scale(d, L), radius, contact, nullptr)) {
        point = contact;
        normal = unit(sub(madd(centre, d, best.key), contact));
    } else {
        // Without a contact point, the triangle's normal is used, and the point lies one radius
        // from the moved centre towards the triangle's plane.
        normal = best.unitNormal;
        point = madd(madd(centre, d, best.key), normal, -radius);
    }
    distance = best.key - dot(best.unitNormal, d) * kGeometryEpsilon;
    index = best.index;
    return true;
}

// ---- capsules ----

namespace {

// The part of a box sweep's region that an extruded triangle must reach to be hit: the sphere's path up to
// L grown by the radius. A triangle wholly outside it cannot be met within L, so leaving it out of the
// batch changes nothing the batch reports; the batch's own culls and sweeps run unchanged on the rest.
struct BatchSweepReach {
    Vector3 minimum, maximum;
};

// The margin of the reach over the exact path, relative to the size of the coordinates involved: it covers
// the rounding of the sweeps, which place a hit on a large triangle to within a few float ulps of its size.
constexpr float kSweepReachRelativeMargin = 1.0e-4f;

float batchSweepLargestMagnitude(const Vector3& v) {
    const float x = std::fabs(v.x);
    const float y = std::fabs(v.y);
    const float z = std::fabs(v.z);
    return x > y ? (x > z ? x : z) : (y > z ? y : z);
}

// Path from centre along d to L plus the head-on bias a winning key may take off; grown by the radius, the
// cull margin and the relative margin of the given coordinate size. A limit or size that is not finite
// gives a reach that rejects nothing.
BatchSweepReach batchSweepReachOf(const Vector3& centre, const Vector3& d, float L, float radius,
                                  float size) {
    // A hit slightly past L can still win, because its key may be up to kGeometryEpsilon lower
    // than its distance; the reach must not cut it off.
    const Vector3 end = madd(centre, d, L + kGeometryEpsilon);
    const float grow = radius + kSweepCullMargin + kSweepReachRelativeMargin * (size + L + radius);
    BatchSweepReach reach;
    for (int k = 0; k < 3; ++k) {
        const float a = centre[k];
        // d may point either way along an axis, so the two ends are ordered for each axis
        // separately.
        const float b = end[k];
        *reach.minimum.componentAt(k) = (a < b ? a : b) - grow;
        *reach.maximum.componentAt(k) = (a < b ? b : a) + grow;
    }
    return reach;
}

// True only when the bounds [lo - grow, hi + grow] and the reach are apart on some axis (a NaN anywhere
// keeps the candidate).
bool batchSweepApart(const Vector3& lo, const Vector3& hi, const Vector3& grow,
                     const BatchSweepReach& reach) {
    for (int k = 0; k < 3; ++k) {
        // The comparisons are strict, so bounds that merely touch the reach are kept.
        if (lo[k] - grow[k] > reach.maximum[k] || hi[k] + grow[k] < reach.minimum[k]) {
            return true;
        }
    }
    return false;
}

void batchSweepBoundsOf(const Vector3* points, uint32_t count, Vector3& lo, Vector3& hi) {
    // Starts from the first point, so count must be at least 1.
    lo = hi = points[0];
    for (uint32_t i = 1; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const float v = points[i][k];
            if (v < lo[k]) {
                *lo.componentAt(k) = v;
            }
            if (v > hi[k]) {
                *hi.componentAt(k) = v;
            }
        }
    }
}

bool batchSweepTriangleApart(const Triangle& t, const BatchSweepReach& reach) {
    const Vector3 corners[3] = {t.a, t.b, t.c};
    Vector3 lo, hi;
    batchSweepBoundsOf(corners, 3, lo, hi);
    // No growth is needed here, because the reach already includes the radius.
    return batchSweepApart(lo, hi, Vector3{0.0f, 0.0f, 0.0f}, reach);
}

// The box faces extruded as extrudeTrianglesAlong does, in the same order, keeping only the prisms and then
// the extruded triangles that come within the reach.
uint32_t batchSweepExtrudeWithinReach(const Triangle* faces, uint32_t count, const Vector3& h,
                                      const Vector3& d, const BatchSweepReach& reach, Triangle* out) {
    // Extruding by h to both sides widens the bounds by |h| on each axis, so a whole prism can be
    // rejected before any of its triangles is built.
    const Vector3 spread{std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    Triangle* cursor = out;
    for (uint32_t i = 0; i < count; ++i) {
        const Triangle& t = faces[i];
        const Vector3 n = batchSweepRawNormal(t);
        if (dot(n, d) > 0.0f) {
            continue;
        }
        const Vector3 corners[3] = {t.a, t.b, t.c};
        Vector3 lo, hi;
        batchSweepBoundsOf(corners, 3, lo, hi);
        if (batchSweepApart(lo, hi, spread, reach)) {
            continue;
        }
        Triangle prism[kExtrudedPerTriangle];
        Triangle* prismEnd = prism;
        batchSweepExtrudeOne(t, n, h, d, prismEnd);
        for (const Triangle* side = prism; side != prismEnd; ++side) {
            if (!batchSweepTriangleApart(*side, reach)) {
                *cursor++ = *side;
            }
        }
    }
    return static_cast<uint32_t>(cursor - out);
}

} // namespace

// Sweeps the capsule's midpoint sphere against the box extruded along the capsule's segment.
// distance is set to L at the start and holds that value after a miss; normal is written only on a
// hit.
bool sweepCapsuleBox(const SweepBox& box, const Capsule& capsule, const Vector3& d, float L, float& distance,
                     Vector3& normal) {
    const Vector3 h = scale(sub(capsule.segment.second, capsule.segment.first), 0.5f);
    const Vector3 centre = scale(add(capsule.segment.first, capsule.segment.second), 0.5f);
    distance = L;
    Vector3 corners[kSweepBoxCornerCount];
    sweepBoxCorners(box, corners);
    Vector3 lo, hi;
    batchSweepBoundsOf(corners, kSweepBoxCornerCount, lo, hi);
    const float size = batchSweepLargestMagnitude(lo) + batchSweepLargestMagnitude(hi) +
                       batchSweepLargestMagnitude(centre) + batchSweepLargestMagnitude(h);
    const BatchSweepReach reach = batchSweepReachOf(centre, d, L, capsule.radius, size);
    // Tests the whole extruded box against the reach first, so that a distant box costs no
    // triangle work.
    if (batchSweepApart(lo, hi, Vector3{std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)}, reach)) {
        return false;
    }
    Triangle faces[kBatchSweepBoxTriangles];
    batchSweepBoxTriangles(corners, faces);
    Triangle extruded[kBoxExtrudedTriangleCount];
    const uint32_t count =
        batchSweepExtrudeWithinReach(faces, kBatchSweepBoxTriangles, h, d, reach, extruded);
    if (count > kBoxExtrudedTriangleCount) {
        reportInvalidOperation("capsule-box sweep: more extruded box triangles than a box has", __FILE__,
                               __LINE__);
    }
    Vector3 point;
    int32_t index = kSweepNoTriangle;
    float found = 0.0f;
    if (!sweepSphereTriangles(d, found, count, extruded, centre, capsule.radius, L, point, normal, index)) {
        return false;
    }
    distance = found;
    return true;
}

// Measures the hit as a fraction of the motion: a motion of length 4 stopped after 3 gives 0.75.
bool sweepCapsuleTriangles(uint32_t count, const Triangle* triangles, const Capsule& capsule,
                           const Vector3& motion, float& fraction, Vector3& normal, Vector3& point,
                           int32_t& index) {
    const Vector3 centre = scale(add(capsule.segment.first, capsule.segment.second), 0.5f);
    const Vector3 h = scale(sub(capsule.segment.first, capsule.segment.second), 0.5f);
    const float L = motion.length();
    // Written as a negated comparison so that a NaN length is turned away along with zero, before
    // the division by L.
    if (!(L > 0.0f) || count == 0) {
        return false;
    }
    const Vector3 d = scale(motion, 1.0f / L);
    float distance = 0.0f;
    // With both segment ends equal the capsule is a sphere, so the source triangles are swept
    // directly, and neither scratch nor index mapping is needed.
    if (h.isZeroIgnoringSign()) {
        if (!sweepSphereTriangles(d, distance, count, triangles, centre, capsule.radius, L, point, normal,
                                  index)) {
            return false;
        }
        fraction = distance / L;
        return true;
    }
    SweepScratch scratch(count);
    if (!scratch.ok()) {
        return false;
    }
    const uint32_t written =
        extrudeTrianglesAlong(scratch.triangles(), triangles, count, h, scratch.indices(), motion);
    int32_t hit = kSweepNoTriangle;
    Vector3 extrudedPoint;
    if (!sweepSphereTriangles(d, distance, written, scratch.triangles(), centre, capsule.radius, L,
                              extrudedPoint, normal, hit)) {
        return false;
    }
    // hit numbers an extruded triangle; the caller needs the source it was made from.
    index = static_cast<int32_t>(scratch.indices()[hit]);
    fraction = distance / L;
    // The contact found lies on an extruded triangle, which may be away from the real surface. The
    // capsule's segment is therefore moved to the place of impact, and the point of the source
    // triangle closest to it is reported.
    const Segment moved{madd(capsule.segment.first, d, distance), madd(capsule.segment.second, d, distance)};
    const Triangle& t = triangles[index];
    float s = 0.0f;
    float u = 0.0f;
    segmentTriangleSquaredDistance(t.a, moved, t.b, t.c, nullptr, &s, &u);
    // s and u weight b and c, and a takes the rest: s = 0.25 and u = 0.5 give 0.25 a + 0.25 b +
    // 0.5 c.
    point = add(add(scale(t.a, 1.0f - s - u), scale(t.b, s)), scale(t.c, u));
    return true;
}

// height is the distance between the centres of the two end spheres, not the full length of the
// capsule. The incoming index serves as a hint only when the motion runs straight along the axis.
bool sweepAxisCapsuleTriangles(const Vector3& centre, uint32_t axis, uint32_t count,
                               const Triangle* triangles, const Vector3& d, float radius, float height,
                               float L, Vector3& point, Vector3& normal, float& distance, int32_t& index) {
    if (axis > 2) {
        return false;
    }
    Vector3 e{0.0f, 0.0f, 0.0f};
    *e.componentAt(static_cast<int>(axis)) = 1.0f;
    const float along = d[static_cast<int>(axis)];
    const bool straight =
        d[static_cast<int>((axis + 1) % 3)] == 0.0f && d[static_cast<int>((axis + 2) % 3)] == 0.0f;
    if (straight) {
        // Moving along its own axis, the capsule follows in the track of its leading end, so one
        // sphere is enough. With axis 1, height 2 and d = (0, -1, 0) that sphere starts 1 below
        // the centre.
        const Vector3 leading = madd(centre, e, along >= 0.0f ? 0.5f * height : -0.5f * height);
        return sweepSphereTrianglesWithHint(d, count, triangles, leading, radius, L, point, normal, distance,
                                            index);
    }
    SweepBox bounds;
    sweptAxisCapsuleBounds(e, centre, bounds, height, radius, d, L);
    SweepScratch scratch(count);
    if (!scratch.ok()) {
        return false;
    }
    const uint32_t written = extrudeTrianglesInBox(scratch.triangles(), count, triangles,
                                                   scale(e, 0.5f * height), scratch.indices(), d, bounds);
    int32_t hit = kSweepNoTriangle;
    // The results go to locals first, so a miss leaves the caller's point, normal, distance and
    // index untouched.
    float found = 0.0f;
    Vector3 hitPoint;
    Vector3 hitNormal;
    if (!sweepSphereTriangles(d, found, written, scratch.triangles(), centre, radius, L, hitPoint, hitNormal,
                              hit)) {
        return false;
    }
    // Guards the subscript below, since kSweepNoTriangle is not a position in the index array.
    if (hit == kSweepNoTriangle) {
        reportInvalidOperation("axis capsule sweep: a hit without a triangle index", __FILE__, __LINE__);
        return false;
    }
    index = static_cast<int32_t>(scratch.indices()[hit]);
    distance = found;
    normal = hitNormal;
    point = hitPoint;
    return true;
}

// ---- swept bounds ----

OrientedBox& sweptBoxBounds(OrientedBox& out, const Vector3& halfExtents, const Vector3& centre,
                            const Matrix3x3& rotation, const Vector3& motion) {
    OrientedBox box;
    box.set(centre, halfExtents, rotation);
    const float length = motion.length();
    // Without a positive length there is no direction to divide out, so the bounds are those of
    // the resting box.
    if (!(length > 0.0f)) {
        return out = box;
    }
    return OrientedBox::sweptBounds(out, box, scale(motion, 1.0f / length), length);
}

// axis must be a unit vector along a coordinate axis. The second row is a fixed y or x axis, which
// is perpendicular only then: for (0.6, 0.8, 0) it would be y, with a dot product of 0.8.
SweepBox& sweptAxisCapsuleBounds(const Vector3& axis, const Vector3& centre, SweepBox& out, float height,
                                 float radius, const Vector3& d, float distance) {
    // The capsule's own box: first row along the axis, then two perpendicular unit rows.
    Matrix3x3 rotation;
    // A capsule of height 0 is a sphere, whose box is a cube, so any orientation fits.
    if (height == 0.0f) {
        rotation.setIdentity();
    } else {
        const Vector3 r0 = axis;
        const Vector3 r1 = axis.x != 0.0f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
        const Vector3 r2 = cross(r0, r1);
        // The box's axes are its rotation's columns.
        rotation.setColumn(0, r0).setColumn(1, r1).setColumn(2, r2);
    }
    OrientedBox capsuleBox;
    // The round ends add one radius beyond the half height: height 2 and radius 0.5 give half
    // extents (1.5, 0.5, 0.5).
    capsuleBox.set(centre, Vector3{0.5f * height + radius, radius, radius}, rotation);
    OrientedBox swept;
    OrientedBox::sweptBounds(swept, capsuleBox, d, distance);
    return SweepBox::fromOrientedBox(out, swept);
}

} // namespace vireo::physicssdk
