// The convex hull computation: point clean-up, the incremental hull with its stable-support search, and
// the result's compaction into triangles or a polygon list.
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/cooking/HullLibrary.h"
#include "physics-sdk/foundation/cooking/HullPolyhedron.h"

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace vireo::physicssdk {

// ---- shared library state ----

namespace {

// Turns a cloud of points into an indexed hull by welding the points, growing a tetrahedron
// outwards one extreme point at a time, and copying the vertices in use and the faces into new
// arrays. computeConvexHull runs cleanupHullPoints, buildHullTriangles, compactHullVertices and
// hullWriteResult in that order. The growth keeps its triangles, candidates and point pointer in
// globals, so it needs hullCookingLock held and an empty triangle list at the start. Triangles
// link to one another by their index in that list, so a deleted one leaves a null slot instead of
// closing the gap.
HullArray<HullTriangle*> g_hullTriangles;
// The points of the hull being grown, for the normals of new triangles.
const Vector3* g_hullPoints = nullptr;

constexpr float kHullDegreesToRadians = 3.14159265358979f / 180.0f;
// The vertex limit of the loop when no limit is asked for.
constexpr uint32_t kHullUnlimitedAdditions = 999999996u;
// allowed[] value of a point whose stable support has been confirmed.
constexpr uint8_t kHullSupportConfirmed = 3;

} // namespace

// A function-local static is constructed on first use, and the language makes that happen once
// even when several threads arrive together.
Mutex& hullCookingLock() {
    static Mutex lock;
    return lock;
}

bool hullCheckFailed(const char* what, int32_t line) {
    return reportPhysicsError(kPhysicsErrorAssertion, __FILE__, line, nullptr, "%s", what);
}

void* hullAllocate(size_t bytes) {
    return physicsAllocate(bytes, kHullAllocTag);
}

void hullFree(void* pointer) {
    physicsFreeIfSet(pointer);
}

HullArray<HullTriangle*>& hullTriangleList() {
    return g_hullTriangles;
}

// Frees the records and then the list, so that the next triangle gets id 0 again. Slots of deleted
// triangles are passed to hullFree as null, which it has to accept.
void emptyHullTriangleList() {
    for (uint32_t i = 0; i < g_hullTriangles.count; ++i) {
        hullFree(g_hullTriangles.data[i]);
    }
    g_hullTriangles.release();
}

// Returns the link itself rather than a copy, so callers can both read and redirect it. Neighbour
// slot k belongs to the edge opposite vertex k, so the slot is found by the vertex that is neither
// a nor b, and the order of a and b does not matter. In triangle (4, 7, 9) the edge 9-4 leaves out
// 7, which selects neighbour(1).
int32_t& HullTriangle::neighborAcross(int32_t a, int32_t b) {
    for (int k = 0; k < 3; ++k) {
        const int32_t v = vertex(k);
        if (v != a && v != b) {
            return neighbour(k);
        }
    }
    VIREO_HULL_CHECK(false && "edge not in triangle");
    return neighbour0;
}

Vector3 hullTriangleNormal(const Vector3* points, const HullTriangle& t) {
    const Vector3& a = points[t.vertex0];
    const Vector3& b = points[t.vertex1];
    const Vector3& c = points[t.vertex2];
    Vector3 e0, e1, n;
    b.subtractInto(e0, a);
    c.subtractInto(e1, b);
    e0.crossInto(n, e1);
    // Collinear or coinciding corners give a zero cross product, which cannot be normalised; a
    // fixed unit vector keeps later dot products finite. hullRepairFan works out the cross product
    // again to measure the area, since this normal no longer shows that the triangle is
    // degenerate.
    if (n.lengthSquared() == 0.0f) {
        return Vector3{1.0f, 0.0f, 0.0f};
    }
    return n.normalize();
}

// ---- triangle records ----

namespace {

// Null has two causes: an id outside the list, which is reported, and the slot of a deleted
// triangle, which is not. Callers test for null before they follow a link.
HullTriangle* hullTriangleAt(int32_t id) {
    HullArray<HullTriangle*>& list = g_hullTriangles;
    if (!VIREO_HULL_CHECK(id >= 0 && static_cast<uint32_t>(id) < list.count)) {
        return nullptr;
    }
    return list.data[id];
}

// The new id is the list's length before the push, so id and index agree for as long as the list
// lives. The neighbour ids may name triangles that are not made yet; nothing follows them here,
// and hullCheckTriangle runs once the whole group exists. g_hullPoints has to be set, because the
// normal is worked out at once. Null when the record cannot be allocated or the list cannot grow.
HullTriangle* hullCreateTriangle(int32_t a, int32_t b, int32_t c, int32_t n0, int32_t n1, int32_t n2) {
    auto* t = static_cast<HullTriangle*>(hullAllocate(sizeof(HullTriangle)));
    if (!VIREO_HULL_CHECK(t != nullptr)) {
        return nullptr;
    }
    *t = HullTriangle{a, b, c, n0, n1, n2, static_cast<int32_t>(g_hullTriangles.count), -1, 0.0f, false, {}};
    t->normal = hullTriangleNormal(g_hullPoints, *t);
    if (!g_hullTriangles.pushBack(t)) {
        hullFree(t);
        return nullptr;
    }
    return t;
}

// Only the slot is emptied, since erasing it would shift the ids that other triangles store as
// links. Links from surviving triangles have to be redirected before this call.
void hullDeleteTriangle(HullTriangle* t) {
    g_hullTriangles[static_cast<uint32_t>(t->id)] = nullptr;
    hullFree(t);
}

// Every neighbour of t must link back to it across the shared edge.
void hullCheckTriangle(HullTriangle* t) {
    for (int k = 0; k < 3; ++k) {
        const int32_t a = t->vertex((k + 1) % 3);
        const int32_t b = t->vertex((k + 2) % 3);
        HullTriangle* n = hullTriangleAt(t->neighbour(k));
        if (VIREO_HULL_CHECK(n != nullptr)) {
            VIREO_HULL_CHECK(n->neighborAcross(a, b) == t->id);
        }
    }
}

// The signed distance of point v from the triangle's plane, as the normal has unit length:
// positive outside the hull, negative on the inner side, near zero in the plane.
float hullRise(const Vector3* points, const HullTriangle& t, int32_t v) {
    Vector3 d;
    points[v].subtractInto(d, points[t.vertex0]);
    return d.dot(t.normal);
}

// ---- support search ----

// The points a support search visits, in index order: every point at first; points found strictly
// inside the hull of confirmed vertices are dropped, since a confirmed vertex beats them along every
// direction and they can never be a support.
// Their coordinates are kept beside the indices, one array per axis in the same order, so that the
// support scan reads them in sequence four at a time; a point no longer allowed leaves the list.
struct HullCandidates {
    uint32_t* indices;
    uint32_t count;
    float* xs;
    float* ys;
    float* zs;
};

HullCandidates g_hullCandidates = {nullptr, 0, nullptr, nullptr, nullptr};

// Moves all four arrays together, because the scan pairs indices[c] with xs[c], ys[c] and zs[c].
// The compacting loops call it with to at or below from, so no entry is overwritten before it has
// been read.
void hullMoveCandidate(uint32_t to, uint32_t from) {
    g_hullCandidates.indices[to] = g_hullCandidates.indices[from];
    g_hullCandidates.xs[to] = g_hullCandidates.xs[from];
    g_hullCandidates.ys[to] = g_hullCandidates.ys[from];
    g_hullCandidates.zs[to] = g_hullCandidates.zs[from];
}

// Takes a point that may never be a support again out of the list, keeping the others' order.
void hullDropCandidate(int32_t point) {
    // The order is kept because hullAllowedSupport settles ties by position. Dropping 5 from 2, 5,
    // 8 leaves 2, 8.
    uint32_t kept = 0;
    for (uint32_t c = 0; c < g_hullCandidates.count; ++c) {
        if (g_hullCandidates.indices[c] != static_cast<uint32_t>(point)) {
            hullMoveCandidate(kept++, c);
        }
    }
    g_hullCandidates.count = kept;
}

// The first candidate with the largest dot product with the direction: the largest value found four at
// a time, then the first candidate that has it (each dot product is the same sum in the same order, so
// the answer is the one a single scan with a strictly-greater test gives).
int32_t hullAllowedSupport(const Vector3* points, uint32_t count, const Vector3& direction,
                           const uint8_t* allowed) {
    (void)points;
    (void)count;
    (void)allowed;
    // The list holds just the points that may still be chosen, so neither points nor allowed has
    // to be consulted.
    const HullCandidates& k = g_hullCandidates;
    if (!VIREO_HULL_CHECK(k.count > 0)) {
        return -1;
    }
    const __m128 dx = _mm_set1_ps(direction.x);
    const __m128 dy = _mm_set1_ps(direction.y);
    const __m128 dz = _mm_set1_ps(direction.z);
    const auto dotAt = [&k, &direction](uint32_t c) {
        return k.xs[c] * direction.x + k.ys[c] * direction.y + k.zs[c] * direction.z;
    };
    float best = dotAt(0);
    uint32_t c = 0;
    if (k.count >= 4) {
        // The lanes start from the first candidate's value, and the scalar loop below takes what
        // does not fill a group of four. With 10 candidates the lanes cover positions 0 to 7 and
        // the scalar loop 8 and 9.
        __m128 most = _mm_set1_ps(best);
        for (; c + 4 <= k.count; c += 4) {
            const __m128 d = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(k.xs + c), dx), _mm_mul_ps(_mm_loadu_ps(k.ys + c), dy)),
                _mm_mul_ps(_mm_loadu_ps(k.zs + c), dz));
            most = _mm_max_ps(most, d);
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, most);
        for (float lane : lanes) {
            best = lane > best ? lane : best;
        }
    }
    for (; c < k.count; ++c) {
        const float d = dotAt(c);
        best = d > best ? d : best;
    }
    // Scanning from the front lets the earliest candidate win a tie: the values 1, 4, 2, 4 select
    // position 1.
    for (c = 0; c < k.count; ++c) {
        if (dotAt(c) == best) {
            return static_cast<int32_t>(k.indices[c]);
        }
    }
    // Reached when no value compares equal to best, as with NaN coordinates; the answer is then
    // still a valid point index.
    return static_cast<int32_t>(k.indices[0]);
}

// u and w span the plane across the direction, so 0 to 360 degrees swing the tilt once round it: 0
// leans towards w and 90 towards u. The result is not normalised, which makes no difference
// because a support search compares only dot products taken with one and the same direction.
Vector3 hullProbeDirection(const Vector3& direction, const Vector3& u, const Vector3& w, float degrees) {
    const float angle = degrees * kHullDegreesToRadians;
    const float s = std::sin(angle) * kHullProbeTilt;
    const float c = std::cos(angle) * kHullProbeTilt;
    return Vector3{direction.x + u.x * s + w.x * c, direction.y + u.y * s + w.y * c,
                   direction.z + u.z * s + w.z * c};
}

// Re-probes between two coarse probes that disagreed: m when two successive probes give m.
bool hullFineProbesAgree(const Vector3* points, uint32_t count, const Vector3& direction, const Vector3& u,
                         const Vector3& w, const uint8_t* allowed, float angle, int32_t m) {
    // No candidate has the index -1, so the first probe alone cannot confirm m. The sweep covers
    // the stretch that ends at angle, the coarse probe that has just disagreed with the one
    // before.
    int32_t previous = -1;
    for (float x = angle - kHullProbeBackStep; x <= angle; x += kHullProbeFineStep) {
        const int32_t mb = hullAllowedSupport(points, count, hullProbeDirection(direction, u, w, x), allowed);
        if (previous == m && mb == m) {
            return true;
        }
        previous = mb;
    }
    return false;
}

// The support along direction that stays the support when the direction is tilted slightly around; a
// point that does not is never chosen again. -1 when no point is left.
int32_t findStableSupport(const Vector3* points, uint32_t count, const Vector3& direction, uint8_t* allowed) {
    // Each pass either returns or removes one candidate, so the loop ends after at most as many
    // passes as there are candidates.
    for (;;) {
        const int32_t m = hullAllowedSupport(points, count, direction, allowed);
        if (m < 0) {
            return -1;
        }
        // A confirmed point skips the probes even for a new direction: having been stable along
        // one direction, it is accepted as a corner of the hull from then on.
        if (allowed[m] == kHullSupportConfirmed) {
            return m;
        }
        const Vector3 u = perpendicularUnit(direction);
        Vector3 w;
        u.crossInto(w, direction);
        int32_t previous = -1;
        for (float x = 0.0f; x <= 360.0f; x += kHullProbeStep) {
            const int32_t mb =
                hullAllowedSupport(points, count, hullProbeDirection(direction, u, w, x), allowed);
            // Two successive probes that both give m are enough. With m = 7, the probes 7, 7 end
            // the search at once, while 3, 7 disagree and have the stretch between them searched
            // again in fine steps.
            if (previous == m && mb == m) {
                allowed[m] = kHullSupportConfirmed;
                return m;
            }
            if (previous >= 0 && previous != mb &&
                hullFineProbesAgree(points, count, direction, u, w, allowed, x, m)) {
                allowed[m] = kHullSupportConfirmed;
                return m;
            }
            previous = mb;
        }
        // m won along the exact direction but did not hold under small tilts, as can happen to a
        // point in the middle of a flat face. It leaves the list for all later searches, and the
        // next pass takes the best of the others.
        allowed[m] = 0;
        hullDropCandidate(m);
    }
}

// A normal whose length falls between kHullPlanarLow and kHullPlanarHigh means that a, b and c
// span no usable plane; the answer is then false, before the division by that length. Otherwise h
// is the distance of d from the plane, and either side counts as off it.
bool isOffTrianglePlane(const Vector3* p, int32_t a, int32_t b, int32_t c, int32_t d) {
    Vector3 ab, ac, n, ad;
    p[b].subtractInto(ab, p[a]);
    p[c].subtractInto(ac, p[a]);
    ab.crossInto(n, ac);
    const float length = n.length();
    if (length > kHullPlanarLow && length < kHullPlanarHigh) {
        return false;
    }
    n.scaleInPlace(1.0f / length);
    p[d].subtractInto(ad, p[a]);
    const float h = n.dot(ad);
    return h > kHullPlanarHigh || h < kHullPlanarLow;
}

Vector3 hullNegated(const Vector3& v) {
    return Vector3{-v.x, -v.y, -v.z};
}

// The longer of a x e and b x e, normalised.
Vector3 hullLongerCross(const Vector3& a, const Vector3& b, const Vector3& e) {
    // A cross product shrinks towards zero as its axis comes closer to parallel with e. Taking the
    // longer of two keeps the direction well defined for an edge along either axis.
    Vector3 ua, ub;
    a.crossInto(ua, e);
    b.crossInto(ub, e);
    Vector3 u = ua.lengthSquared() > ub.lengthSquared() ? ua : ub;
    return normalizeChecked(u);
}

// Four extreme points spanning a tetrahedron of positive orientation; false without them.
bool findInitialSimplex(const Vector3* p, uint32_t count, uint8_t* allowed, int32_t corners[4]) {
    const int32_t p0 = findStableSupport(p, count, kHullSeedDirection1, allowed);
    const int32_t p1 = findStableSupport(p, count, kHullSeedDirection2, allowed);
    // Equal coordinates are rejected as well as equal indices, since two copies of one point would
    // give a zero edge e.
    if (p0 < 0 || p1 < 0 || p0 == p1 || std::memcmp(&p[p0], &p[p1], sizeof(Vector3)) == 0) {
        return false;
    }
    Vector3 e;
    p[p0].subtractInto(e, p[p1]);
    const Vector3 u =
        hullLongerCross(Vector3{1.0f, kHullSeedTiltA, 0.0f}, Vector3{kHullSeedTiltB, 1.0f, 0.0f}, e);
    // u stands at right angles to the edge p0-p1, so its support lies to the side of that line.
    // When the farthest point is one of the two ends, the opposite side is tried.
    int32_t p2 = findStableSupport(p, count, u, allowed);
    if (p2 == p0 || p2 == p1) {
        p2 = findStableSupport(p, count, hullNegated(u), allowed);
    }
    if (p2 < 0 || p2 == p0 || p2 == p1) {
        return false;
    }
    Vector3 d2, n;
    p[p2].subtractInto(d2, p[p0]);
    d2.crossInto(n, e);
    // Zero means that the three corners lie on one line, which leaves no plane to search away
    // from.
    if (n.lengthSquared() == 0.0f) {
        return false;
    }
    n.normalize();
    // n is the normal of the plane through the three corners. The other side is searched when this
    // side yields no new corner or one too close to the plane.
    int32_t p3 = findStableSupport(p, count, n, allowed);
    if (p3 < 0 || p3 == p0 || p3 == p1 || p3 == p2 || !isOffTrianglePlane(p, p0, p1, p2, p3)) {
        p3 = findStableSupport(p, count, hullNegated(n), allowed);
    }
    if (p3 < 0 || p3 == p0 || p3 == p1 || p3 == p2) {
        return false;
    }
    Vector3 a, b, c, ab;
    p[p1].subtractInto(a, p[p0]);
    p[p2].subtractInto(b, p[p0]);
    p[p3].subtractInto(c, p[p0]);
    a.crossInto(ab, b);
    int32_t q2 = p2;
    int32_t q3 = p3;
    // The triple product has the sign of the tetrahedron's volume, and exchanging two corners
    // flips it, so hullCreateSimplex can use one fixed winding. Offsets (1,0,0), (0,1,0), (0,0,-1)
    // from p0 give -1; with the last two exchanged they give 1.
    if (c.dot(ab) < 0.0f) {
        swapIntegers(q2, q3);
    }
    corners[0] = p0;
    corners[1] = p1;
    corners[2] = q2;
    corners[3] = q3;
    return true;
}

// ---- growing the hull ----

void removeBackToBackPair(HullTriangle* s, HullTriangle* t) {
    // s and t join the same three vertices from opposite sides and enclose nothing. Across each
    // edge the triangles beyond them are linked directly to each other, after which both can go.
    // Where s and t are each other's neighbour, the writes land in s and t themselves and change
    // nothing.
    for (int k = 0; k < 3; ++k) {
        const int32_t a = s->vertex((k + 1) % 3);
        const int32_t b = s->vertex((k + 2) % 3);
        HullTriangle* beyondS = hullTriangleAt(s->neighbour(k));
        HullTriangle* beyondT = hullTriangleAt(t->neighborAcross(a, b));
        if (beyondS == nullptr || beyondT == nullptr) {
            continue;
        }
        int32_t& linkS = beyondS->neighborAcross(a, b);
        int32_t& linkT = beyondT->neighborAcross(a, b);
        VIREO_HULL_CHECK(linkS == s->id);
        VIREO_HULL_CHECK(linkT == t->id);
        linkS = beyondT->id;
        linkT = beyondS->id;
    }
    hullDeleteTriangle(s);
    hullDeleteTriangle(t);
}

// Replaces t by three triangles that join its edges to v. Braced initialisers are evaluated from
// left to right, so the new ids are b, b + 1 and b + 2, and each triangle can name its siblings
// before they exist. v is vertex0 of each one, which makes neighbour0 the link across the old
// edge; hullRepairFan relies on that.
bool extrudeHullTriangle(HullTriangle* t, int32_t v) {
    const int32_t b = static_cast<int32_t>(g_hullTriangles.count);
    const HullTriangle old = *t;
    HullTriangle* made[3] = {
        hullCreateTriangle(v, old.vertex1, old.vertex2, old.neighbour0, b + 1, b + 2),
        hullCreateTriangle(v, old.vertex2, old.vertex0, old.neighbour1, b + 2, b),
        hullCreateTriangle(v, old.vertex0, old.vertex1, old.neighbour2, b, b + 1),
    };
    // Triangles already made stay in the list after a failure and are freed when the list is
    // emptied.
    if (made[0] == nullptr || made[1] == nullptr || made[2] == nullptr) {
        return false;
    }
    // The neighbours of t still link to it. Each is turned to the new triangle that took over the
    // shared edge, before t is deleted.
    for (int k = 0; k < 3; ++k) {
        HullTriangle* n = hullTriangleAt(old.neighbour(k));
        if (n != nullptr) {
            n->neighborAcross(old.vertex((k + 1) % 3), old.vertex((k + 2) % 3)) = b + k;
        }
    }
    for (HullTriangle* m : made) {
        hullCheckTriangle(m);
    }
    for (int k = 0; k < 3; ++k) {
        // The slot is read again because removeBackToBackPair clears the slots of the triangles it
        // deletes, while the pointers in made[] are not updated.
        HullTriangle* m = g_hullTriangles[static_cast<uint32_t>(b + k)];
        if (m == nullptr) {
            continue;
        }
        HullTriangle* n = hullTriangleAt(m->neighbour0);
        // A triangle beyond the old edge that also holds v came from extruding a neighbour of t,
        // so it and m lie back to back. Cancelling such pairs leaves a fan along the rim of the
        // visible region only: two visible triangles that share an edge make six new ones, two
        // cancel, and four remain, one per rim edge.
        if (n != nullptr && n->contains(v)) {
            removeBackToBackPair(m, n);
        }
    }
    hullDeleteTriangle(t);
    return true;
}

// Triangles whose search found nothing beyond them have extremeVertex -1 and are passed over. The
// strict comparison keeps the earliest triangle on equal rises. Null ends the growth: no triangle
// has its extreme point more than epsilon outside.
HullTriangle* findMaxRiseTriangle(float epsilon) {
    HullTriangle* best = nullptr;
    for (uint32_t i = 0; i < g_hullTriangles.count; ++i) {
        HullTriangle* t = g_hullTriangles.data[i];
        if (t != nullptr && t->extremeVertex >= 0 && (best == nullptr || t->rise > best->rise)) {
            best = t;
        }
    }
    return best != nullptr && best->rise > epsilon ? best : nullptr;
}

void hullSearchSupport(const Vector3* p, uint32_t count, HullTriangle* t, uint8_t* allowed,
                       const uint8_t* onHull) {
    t->supportSearched = true;
    const int32_t m = findStableSupport(p, count, t->normal, allowed);
    // A support that is already a hull vertex means that there is nothing to add beyond this
    // triangle. The -1 takes it out of findMaxRiseTriangle for good, as a searched triangle is not
    // searched again.
    if (m < 0 || onHull[m] != 0) {
        t->extremeVertex = -1;
        return;
    }
    t->extremeVertex = m;
    t->rise = hullRise(p, *t, m);
}

bool hullCreateSimplex(const Vector3* p, const int32_t c[4], uint8_t* onHull) {
    // Triangle k leaves out corner k, and its link opposite corner c[i] is triangle i, so the
    // first one, made of c[2], c[3], c[1], links to 2, 3, 1. These literal ids hold only if the
    // triangle list was empty before.
    if (hullCreateTriangle(c[2], c[3], c[1], 2, 3, 1) == nullptr ||
        hullCreateTriangle(c[3], c[2], c[0], 3, 2, 0) == nullptr ||
        hullCreateTriangle(c[0], c[1], c[3], 0, 1, 3) == nullptr ||
        hullCreateTriangle(c[1], c[0], c[2], 1, 0, 2) == nullptr) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        onHull[c[k]] = 1;
        hullCheckTriangle(g_hullTriangles[static_cast<uint32_t>(k)]);
    }
    (void)p;
    return true;
}

// The triangles that v sees, from the last one that existed before it, are replaced by fans to v.
bool hullExtrudeVisible(const Vector3* p, int32_t v, float epsilon) {
    // The start is the list's length before the first extrusion, so the triangles appended on the
    // way are not visited: with 10 triangles the loop takes slots 9 down to 0 while new ones get
    // ids from 10. The data pointer is read afresh at each step, since a push may move the array.
    for (int32_t j = static_cast<int32_t>(g_hullTriangles.count) - 1; j >= 0; --j) {
        HullTriangle* t = g_hullTriangles.data[j];
        if (t != nullptr && hullRise(p, *t, v) > epsilon * kHullVisibleFactor && !extrudeHullTriangle(t, v)) {
            return false;
        }
    }
    return true;
}

// New triangles at v that face the centre or are slivers take their outer neighbour into the fan.
bool hullRepairFan(const Vector3* p, int32_t v, const Vector3& centre, float epsilon) {
    int32_t j = static_cast<int32_t>(g_hullTriangles.count);
    while (j-- > 0) {
        HullTriangle* t = g_hullTriangles.data[j];
        if (t == nullptr) {
            continue;
        }
        // The fan was appended last, so the first older triangle met from the end marks where it
        // begins.
        if (!t->contains(v)) {
            break;
        }
        Vector3 e0, e1, n, toCentre;
        p[t->vertex1].subtractInto(e0, p[t->vertex0]);
        p[t->vertex2].subtractInto(e1, p[t->vertex1]);
        e0.crossInto(n, e1);
        centre.subtractInto(toCentre, p[t->vertex0]);
        // The centre lies inside the starting tetrahedron and therefore inside the hull, so a
        // normal that points towards it belongs to a triangle turned inside out.
        const bool facesCentre = t->normal.dot(toCentre) > epsilon * kHullVisibleFactor;
        // n is left unnormalised: its length is twice the triangle's area, which is why the limit
        // uses epsilon squared.
        const bool sliver = n.length() < epsilon * epsilon * kHullThinFactor;
        if (!facesCentre && !sliver) {
            continue;
        }
        HullTriangle* outer = hullTriangleAt(t->neighbour0);
        if (!VIREO_HULL_CHECK(outer != nullptr && !outer->contains(v) && outer->id < t->id)) {
            continue;
        }
        if (!extrudeHullTriangle(outer, v)) {
            return false;
        }
        // The extrusion has appended triangles and deleted others, so the walk starts again at the
        // new end to examine those as well.
        j = static_cast<int32_t>(g_hullTriangles.count);
    }
    return true;
}

void hullSearchNewSupports(const Vector3* p, uint32_t count, uint8_t* allowed, const uint8_t* onHull) {
    for (int32_t j = static_cast<int32_t>(g_hullTriangles.count) - 1; j >= 0; --j) {
        HullTriangle* t = g_hullTriangles.data[j];
        if (t == nullptr) {
            continue;
        }
        // Triangles appended since the last call are still unsearched and lie at the end, so the
        // first searched one ends the walk.
        if (t->supportSearched) {
            break;
        }
        hullSearchSupport(p, count, t, allowed, onHull);
    }
}

// Drops the candidates that lie below every live triangle by more than the margin: strictly inside the
// hull of on-hull vertices (every one of them confirmed), so never a support. The margin covers the
// rounding of the dot products that the support search compares.
void hullCullInteriorCandidates(const Vector3* p, const uint8_t* onHull, float margin) {
    HullArray<HullTriangle*>& list = g_hullTriangles;
    uint32_t kept = 0;
    for (uint32_t c = 0; c < g_hullCandidates.count; ++c) {
        const uint32_t i = g_hullCandidates.indices[c];
        // Vertices on the hull are kept whatever their rise, so the list cannot run empty once the
        // tetrahedron stands. A point lying in a face has a rise near zero, fails the margin test
        // there and stays too.
        bool inside = onHull[i] == 0;
        for (uint32_t k = 0; k < list.count && inside; ++k) {
            const HullTriangle* t = list.data[k];
            inside = t == nullptr || hullRise(p, *t, static_cast<int32_t>(i)) < -margin;
        }
        if (!inside) {
            hullMoveCandidate(kept++, c);
        }
    }
    g_hullCandidates.count = kept;
}

// The culling margin: well above the rounding of a dot product of the cloud's coordinates.
float hullCullMargin(const MinMaxBox& box, float epsilon) {
    float largest = 0.0f;
    for (int k = 0; k < 3; ++k) {
        largest = maxFloat(largest, maxFloat(std::fabs(box.minimum[k]), std::fabs(box.maximum[k])));
    }
    // Epsilon follows the size of the cloud, but rounding follows the size of its coordinates. A
    // unit cube centred at 10000 on each axis has largest = 10000.5, so the second term grows with
    // the distance from the origin while epsilon does not.
    return maxFloat(epsilon, largest * kHullCullMarginScale);
}

bool hullGrow(const Vector3* p, uint32_t count, uint32_t vertexLimit, uint8_t* onHull, uint8_t* allowed) {
    MinMaxBox box;
    box.clearToEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        box.includePoint(p[i]);
    }
    Vector3 diagonal;
    box.maximum.subtractInto(diagonal, box.minimum);
    // Tying the tolerance to the diagonal makes it follow the units of the input: a cloud ten
    // times as large gets an epsilon ten times as large.
    const float epsilon = diagonal.length() * kHullEpsilonScale;
    int32_t c[4];
    if (!findInitialSimplex(p, count, allowed, c)) {
        return false;
    }
    Vector3 centre{(p[c[0]].x + p[c[1]].x + p[c[2]].x + p[c[3]].x) * kHullSimplexCentreScale,
                   (p[c[0]].y + p[c[1]].y + p[c[2]].y + p[c[3]].y) * kHullSimplexCentreScale,
                   (p[c[0]].z + p[c[1]].z + p[c[2]].z + p[c[3]].z) * kHullSimplexCentreScale};
    if (!hullCreateSimplex(p, c, onHull)) {
        return false;
    }
    const float margin = hullCullMargin(box, epsilon);
    // Done before the first four searches so that they already scan the shortened list.
    hullCullInteriorCandidates(p, onHull, margin);
    uint32_t verticesAtCull = 4;
    uint32_t vertices = 4;
    for (uint32_t k = 0; k < 4; ++k) {
        hullSearchSupport(p, count, g_hullTriangles[k], allowed, onHull);
    }
    // The four corners of the tetrahedron count towards the limit: 64 leaves 60 additions, 4 or
    // less leaves none, and 0 asks for no limit.
    const uint32_t additions =
        vertexLimit == 0 ? kHullUnlimitedAdditions : (vertexLimit > 4 ? vertexLimit - 4 : 0);
    for (uint32_t step = 0; step < additions; ++step) {
        HullTriangle* t = findMaxRiseTriangle(epsilon);
        if (t == nullptr) {
            break;
        }
        const int32_t v = t->extremeVertex;
        VIREO_HULL_CHECK(onHull[v] == 0);
        onHull[v] = 1;
        if (!hullExtrudeVisible(p, v, epsilon) || !hullRepairFan(p, v, centre, epsilon)) {
            return false;
        }
        // A cull may test every candidate against every triangle, so it is repeated only when the
        // vertex count has doubled since the last one: at 8, 16, 32 and so on.
        if (++vertices >= 2 * verticesAtCull) {
            hullCullInteriorCandidates(p, onHull, margin);
            verticesAtCull = vertices;
        }
        // Comes last in the step, because extrusion and repair both create and delete triangles,
        // and only the survivors need a support.
        hullSearchNewSupports(p, count, allowed, onHull);
    }
    return true;
}

} // namespace

// Leaves its triangles in the shared list whether it succeeds or fails; the caller reads them and
// empties the list. Fewer than four points cannot span a tetrahedron and are refused before
// anything is allocated.
bool growIncrementalHull(const Vector3* points, uint32_t count, uint32_t vertexLimit) {
    if (count <= 3) {
        return false;
    }
    auto* onHull = static_cast<uint8_t*>(hullAllocate(count));
    auto* allowed = static_cast<uint8_t*>(hullAllocate(count));
    g_hullCandidates.indices = static_cast<uint32_t*>(hullAllocate(sizeof(uint32_t) * count));
    g_hullCandidates.xs = static_cast<float*>(hullAllocate(sizeof(float) * count));
    g_hullCandidates.ys = static_cast<float*>(hullAllocate(sizeof(float) * count));
    g_hullCandidates.zs = static_cast<float*>(hullAllocate(sizeof(float) * count));
    bool grown = false;
    if (VIREO_HULL_CHECK(onHull != nullptr && allowed != nullptr && g_hullCandidates.indices != nullptr &&
                         g_hullCandidates.xs != nullptr && g_hullCandidates.ys != nullptr &&
                         g_hullCandidates.zs != nullptr)) {
        std::memset(onHull, 0, count);
        std::memset(allowed, 1, count);
        for (uint32_t i = 0; i < count; ++i) {
            g_hullCandidates.indices[i] = i;
            g_hullCandidates.xs[i] = points[i].x;
            g_hullCandidates.ys[i] = points[i].y;
            g_hullCandidates.zs[i] = points[i].z;
        }
        g_hullCandidates.count = count;
        // hullCreateTriangle takes the corners for its normals from this pointer, so it is set
        // before the first triangle is made.
        g_hullPoints = points;
        grown = hullGrow(points, count, vertexLimit, onHull, allowed);
    }
    hullFree(onHull);
    hullFree(allowed);
    hullFree(g_hullCandidates.indices);
    hullFree(g_hullCandidates.xs);
    hullFree(g_hullCandidates.ys);
    hullFree(g_hullCandidates.zs);
    g_hullCandidates = {nullptr, 0, nullptr, nullptr, nullptr};
    return grown;
}

// ---- clean-up of the input points ----

namespace {

// The points buffer comes from the caller and needs room for at least eight entries, since a flat
// cloud is replaced by box corners. Multiplying a point by scale takes it back to the input's
// units.
struct HullCleanPoints {
    Vector3* points;
    uint32_t count;
    Vector3 scale;
};

void hullBoundsOf(const Vector3* points, uint32_t count, Vector3& min, Vector3& max) {
    MinMaxBox box;
    box.clearToEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        box.includePoint(points[i]);
    }
    min = box.minimum;
    max = box.maximum;
}

// One thin axis is enough. The test also guards the divisions in hullUnitPoint, which are reached
// only when no axis is shorter than kHullMinExtent.
bool hullIsFlat(const Vector3& d) {
    return d.x < kHullMinExtent || d.y < kHullMinExtent || d.z < kHullMinExtent;
}

// The eight corners of the box of extents d around c, the flat axes widened.
void hullBoxCorners(const Vector3& c, Vector3 d, Vector3* out) {
    // s becomes the smallest extent that is not flat and keeps its start value when all three are
    // flat. With d = (4, 2, 0), and 2 not counting as flat, s is 2 and the z extent becomes 2 *
    // kHullFlatBoxFactor; a single point gets kHullTinyBoxExtent on each axis.
    float s = kCoordinateMax;
    for (int k = 0; k < 3; ++k) {
        const float e = d[k];
        if (e >= kHullMinExtent && e < s) {
            s = e;
        }
    }
    for (int k = 0; k < 3; ++k) {
        float* e = d.componentAt(k);
        if (s == kCoordinateMax) {
            *e = kHullTinyBoxExtent;
        } else if (*e < kHullMinExtent) {
            *e = s * kHullFlatBoxFactor;
        }
    }
    static constexpr int kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        out[i].set(c.x + kSigns[i][0] * d.x, c.y + kSigns[i][1] * d.y, c.z + kSigns[i][2] * d.z);
    }
}

const Vector3& hullInputPoint(const Vector3* points, uint32_t stride, uint32_t i) {
    // The stride counts bytes, so the points may be one field of larger vertex records. The
    // product is formed in size_t so that it does not wrap at 32 bits in a 64-bit build.
    return *reinterpret_cast<const Vector3*>(reinterpret_cast<const uint8_t*>(points) + size_t(stride) * i);
}

// The weld of the clean-up: in input order, a point within epsilon on every axis of an accepted point is
// that point's duplicate (of the first one in acceptance order) and replaces it when farther from the
// centre; other points are accepted.
bool hullWeldMatches(const Vector3& a, const Vector3& p, float epsilon) {
    return std::fabs(a.x - p.x) < epsilon && std::fabs(a.y - p.y) < epsilon && std::fabs(a.z - p.z) < epsilon;
}

// Divides without subtracting the minimum, so the cloud gets extents of 1 but keeps its offset,
// and the centre given to the weld is divided in the same way. An x range from 10 to 30 has d.x =
// 20 and becomes 0.5 to 1.5.
Vector3 hullUnitPoint(const Vector3* points, uint32_t stride, uint32_t i, const Vector3& d) {
    const Vector3& q = hullInputPoint(points, stride, i);
    return Vector3{q.x / d.x, q.y / d.y, q.z / d.z};
}

// Compares each point with the accepted ones in turn, so the work can grow with the square of the
// count. It allocates nothing and has no limit on cell numbers, which makes it the fallback when
// hullWeldOnGrid returns false.
void hullWeldPairwise(uint32_t count, const Vector3* points, uint32_t stride, const Vector3& d,
                      const Vector3& c, float epsilon, HullCleanPoints& clean) {
    clean.count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3 p = hullUnitPoint(points, stride, i, d);
        bool merged = false;
        for (uint32_t j = 0; j < clean.count && !merged; ++j) {
            Vector3& a = clean.points[j];
            if (hullWeldMatches(a, p, epsilon)) {
                merged = true;
                if (p.distanceSquared(c) > a.distanceSquared(c)) {
                    a = p;
                }
            }
        }
        if (!merged) {
            clean.points[clean.count++] = p;
        }
    }
}

// The same weld through a hash of epsilon-sized cells: a duplicate lies in one of the 27 cells around a
// point's own. Cell coordinates beyond this magnitude (a tiny epsilon on a far cloud) use the pairwise weld.
constexpr double kHullWeldLargestCell = 1.0e9;

// A hash table with chains: heads holds the newest point of a bucket, next the one after it, and a
// negative index ends the chain. The number of buckets is a power of two, so mask can select one.
// The arrays are allocated and freed by hullWeldOnGrid.
struct HullWeldGrid {
    int32_t* heads = nullptr;
    int32_t* next = nullptr;
    int64_t* cells = nullptr; // three per accepted point
    uint32_t mask = 0;

    static uint32_t hash(int64_t x, int64_t y, int64_t z) {
        // Negative cell numbers become large unsigned values, whose products wrap in a defined
        // way. The shift folds high bits down, because mask keeps only low ones.
        const uint64_t h = uint64_t(x) * 73856093ull ^ uint64_t(y) * 19349663ull ^ uint64_t(z) * 83492791ull;
        return uint32_t(h ^ (h >> 29));
    }
    // Finds the bucket from cells, so the point's cell has to be stored first. New points go to
    // the front, which is why a chain is not in index order.
    void insert(uint32_t j) {
        const uint32_t b = hash(cells[3 * j], cells[3 * j + 1], cells[3 * j + 2]) & mask;
        next[j] = heads[b];
        heads[b] = static_cast<int32_t>(j);
    }
    // Needs the cell that j was inserted with; had it been overwritten, the walk could start in
    // another bucket and never meet j. Following a pointer to the link lets the head and the inner
    // entries be unhooked alike.
    void remove(uint32_t j) {
        int32_t* link = &heads[hash(cells[3 * j], cells[3 * j + 1], cells[3 * j + 2]) & mask];
        while (*link != static_cast<int32_t>(j)) {
            link = &next[*link];
        }
        *link = next[j];
    }
};

bool hullWeldCell(const Vector3& p, float epsilon, int64_t out[3]) {
    for (int k = 0; k < 3; ++k) {
        // Two values less than epsilon apart fall in the same cell or in adjacent ones, so one
        // step each way per axis is enough. With epsilon 0.001, 0.0025 falls in cell 2 and -0.0005
        // in cell -1.
        const double cell = std::floor(double(p[k]) / double(epsilon));
        // The negated less-than also turns NaN away, before a cast to integer that is undefined
        // for values that do not fit.
        if (!(std::fabs(cell) < kHullWeldLargestCell)) {
            return false;
        }
        out[k] = static_cast<int64_t>(cell);
    }
    return true;
}

// The first accepted point that p duplicates, or -1.
int32_t hullWeldFind(const HullWeldGrid& grid, const HullCleanPoints& clean, const Vector3& p,
                     const int64_t cell[3], float epsilon) {
    int32_t first = -1;
    for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dz = -1; dz <= 1; ++dz) {
                const int64_t x = cell[0] + dx, y = cell[1] + dy, z = cell[2] + dz;
                for (int32_t j = grid.heads[HullWeldGrid::hash(x, y, z) & grid.mask]; j >= 0;
                     j = grid.next[j]) {
                    const int64_t* cj = grid.cells + 3 * j;
                    // Different cells can share a bucket, so the stored cell is compared too.
                    // Neither cells nor chains are visited in acceptance order, so the smallest
                    // matching j is sought, which is the match the pairwise weld would take.
                    if (cj[0] == x && cj[1] == y && cj[2] == z && (first < 0 || j < first) &&
                        hullWeldMatches(clean.points[j], p, epsilon)) {
                        first = j;
                    }
                }
            }
        }
    }
    return first;
}

bool hullWeldOnGrid(uint32_t count, const Vector3* points, uint32_t stride, const Vector3& d,
                    const Vector3& c, float epsilon, HullCleanPoints& clean) {
    // The count limit keeps point indices within int32_t and the doubling of buckets within 32
    // bits.
    if (!(epsilon > 0.0f) || count > (1u << 28)) {
        return false;
    }
    // Every cell is tried before anything is allocated or written, so a false return leaves clean
    // untouched for the pairwise weld, and the second pass can ignore hullWeldCell's result.
    for (uint32_t i = 0; i < count; ++i) {
        int64_t cell[3];
        if (!hullWeldCell(hullUnitPoint(points, stride, i, d), epsilon, cell)) {
            return false;
        }
    }
    // At least two buckets per point keep the chains short: 100 points give 256 buckets.
    uint32_t buckets = 16;
    while (buckets < 2 * count) {
        buckets *= 2;
    }
    HullWeldGrid grid;
    grid.mask = buckets - 1;
    grid.heads = static_cast<int32_t*>(hullAllocate(sizeof(int32_t) * buckets));
    grid.next = static_cast<int32_t*>(hullAllocate(sizeof(int32_t) * count));
    grid.cells = static_cast<int64_t*>(hullAllocate(sizeof(int64_t) * 3 * count));
    const bool made =
        VIREO_HULL_CHECK(grid.heads != nullptr && grid.next != nullptr && grid.cells != nullptr);
    if (made) {
        // Bytes of 0xFF make each head -1, which marks an empty chain.
        std::memset(grid.heads, 0xFF, sizeof(int32_t) * buckets);
        clean.count = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const Vector3 p = hullUnitPoint(points, stride, i, d);
            int64_t cell[3];
            hullWeldCell(p, epsilon, cell);
            const int32_t j = hullWeldFind(grid, clean, p, cell, epsilon);
            if (j < 0) {
                const uint32_t k = clean.count++;
                clean.points[k] = p;
                std::memcpy(grid.cells + 3 * k, cell, sizeof(cell));
                grid.insert(k);
            } else if (p.distanceSquared(c) > clean.points[j].distanceSquared(c)) {
                // The order is fixed: unhook while the old cell is still stored, then replace the
                // point and its cell, then insert it again. The point keeps its index j and with
                // it its place in the acceptance order.
                grid.remove(static_cast<uint32_t>(j));
                clean.points[j] = p;
                std::memcpy(grid.cells + 3 * j, cell, sizeof(cell));
                grid.insert(static_cast<uint32_t>(j));
            }
        }
    }
    hullFree(grid.heads);
    hullFree(grid.next);
    hullFree(grid.cells);
    return made;
}

// Fails only for an empty input. Otherwise clean holds welded points or eight box corners, and
// scale always fits them: the early box, for flat input or fewer than three points, is in the
// input's units with scale 1, while welded points and the later box are in the divided frame with
// scale d.
bool cleanupHullPoints(uint32_t count, const Vector3* points, uint32_t stride, float epsilon,
                       HullCleanPoints& clean) {
    if (count == 0) {
        return false;
    }
    clean.scale.set(1.0f, 1.0f, 1.0f);
    MinMaxBox box;
    box.clearToEmpty();
    for (uint32_t i = 0; i < count; ++i) {
        box.includePoint(hullInputPoint(points, stride, i));
    }
    Vector3 d, c;
    box.maximum.subtractInto(d, box.minimum);
    c.set(box.minimum.x + d.x * kHullHalf, box.minimum.y + d.y * kHullHalf, box.minimum.z + d.z * kHullHalf);
    if (hullIsFlat(d) || count < 3) {
        hullBoxCorners(c, d, clean.points);
        clean.count = 8;
        return true;
    }
    clean.scale = d;
    c.set(c.x / d.x, c.y / d.y, c.z / d.z);
    if (!hullWeldOnGrid(count, points, stride, d, c, epsilon, clean)) {
        hullWeldPairwise(count, points, stride, d, c, epsilon, clean);
    }
    Vector3 min, max, e;
    // Welding may have removed the points that gave an axis its length, so flatness and count are
    // tested again on what is left.
    hullBoundsOf(clean.points, clean.count, min, max);
    max.subtractInto(e, min);
    if (!hullIsFlat(e) && clean.count >= 3) {
        return true;
    }
    const Vector3 centre{min.x + e.x * kHullHalf, min.y + e.y * kHullHalf, min.z + e.z * kHullHalf};
    hullBoxCorners(centre, e, clean.points);
    clean.count = 8;
    return true;
}

// ---- the triangle set ----

struct HullTriangleSet {
    uint32_t vertexCount = 0;
    // Either borrowed from the cleaned points or, after an inflated hull, owned by the set.
    // computeConvexHullLocked tells the two apart by comparing pointers.
    Vector3* vertices = nullptr;
    uint32_t triangleCount = 0;
    HullArray<uint32_t> indices;
};

bool computeHullTriangles(const Vector3* points, uint32_t count, uint32_t vertexLimit, HullTriangleSet& set) {
    const bool grown = growIncrementalHull(points, count, vertexLimit);
    // The loop below runs after a failed growth too, because the records still have to be freed. A
    // failed push stops further collecting but not the freeing.
    bool collected = grown;
    for (uint32_t i = 0; i < g_hullTriangles.count; ++i) {
        HullTriangle* t = g_hullTriangles.data[i];
        if (t == nullptr) {
            continue;
        }
        if (grown) {
            collected = collected && set.indices.pushBack(static_cast<uint32_t>(t->vertex0)) &&
                        set.indices.pushBack(static_cast<uint32_t>(t->vertex1)) &&
                        set.indices.pushBack(static_cast<uint32_t>(t->vertex2));
        }
        hullFree(t);
        g_hullTriangles.data[i] = nullptr;
    }
    emptyHullTriangleList();
    set.vertexCount = count;
    // The whole point array is passed on, interior points included; compactHullVertices later
    // keeps those that the triangles use.
    set.vertices = const_cast<Vector3*>(points);
    set.triangleCount = set.indices.count / 3;
    return collected;
}

// The polygon list of the cropped hull as a fan of triangles per face.
bool hullFanPolygons(const int32_t* polygons, uint32_t total, HullTriangleSet& set) {
    // The list starts with the number of faces, and each face is its corner count followed by its
    // corners. The face 4, 0, 1, 2, 3 gives the triangles 0 1 2 and 0 2 3.
    const int32_t faces = polygons[0];
    uint32_t at = 1;
    bool ok = true;
    for (int32_t f = 0; f < faces && ok && at < total; ++f) {
        const int32_t n = polygons[at];
        if (!VIREO_HULL_CHECK(n >= 0 && at + 1 + static_cast<uint32_t>(n) <= total)) {
            return false;
        }
        const int32_t* v = polygons + at + 1;
        for (int32_t k = 1; k + 1 < n && ok; ++k) {
            ok = set.indices.pushBack(static_cast<uint32_t>(v[0])) &&
                 set.indices.pushBack(static_cast<uint32_t>(v[k])) &&
                 set.indices.pushBack(static_cast<uint32_t>(v[k + 1]));
        }
        at += 1 + static_cast<uint32_t>(n);
    }
    set.triangleCount = set.indices.count / 3;
    // A face of n corners takes n + 1 words and makes n - 2 triangles, so taking three words per
    // face from the total leaves the triangles plus the leading word. A cube has 1 + 6 * 5 = 31
    // words, and 31 - 18 = 13 = 12 + 1.
    VIREO_HULL_CHECK(total - 3 * static_cast<uint32_t>(faces) == set.triangleCount + 1);
    return ok;
}

bool buildHullTriangles(uint32_t count, const Vector3* points, uint32_t maxVertices, float inflation,
                        HullTriangleSet& set) {
    if (inflation == 0.0f) {
        return computeHullTriangles(points, count, maxVertices, set);
    }
    InflatedHull inflated;
    bool ok = computeInflatedHull(points, count, maxVertices, kHullMaxCropPlanes, inflation, kHullBevelAngle,
                                  inflated);
    if (ok) {
        set.vertexCount = inflated.vertexCount;
        set.vertices = inflated.vertices;
        // Ownership passes to the set. The hullFree below has to find null here, or it would free
        // vertices that the set still uses.
        inflated.vertices = nullptr;
        ok = hullFanPolygons(inflated.polygons, inflated.polygonWords, set);
    }
    hullFree(inflated.vertices);
    hullFree(inflated.polygons);
    // The other path empties the shared list inside computeHullTriangles; doing it here as well
    // lets the next hull start again at id 0.
    emptyHullTriangleList();
    return ok;
}

bool compactHullVertices(const Vector3* vertices, uint32_t vertexCount, HullArray<Vector3>& out,
                         uint32_t* indices, uint32_t indexCount) {
    auto* map = static_cast<uint32_t*>(hullAllocate(sizeof(uint32_t) * (vertexCount == 0 ? 1 : vertexCount)));
    if (!VIREO_HULL_CHECK(map != nullptr)) {
        return false;
    }
    // Zero marks a vertex not met yet, so the map stores the new index plus one. The indices 5, 2,
    // 5 copy vertices 5 and 2 and are rewritten in place as 0, 1, 0.
    std::memset(map, 0, sizeof(uint32_t) * vertexCount);
    bool ok = true;
    for (uint32_t i = 0; i < indexCount && ok; ++i) {
        const uint32_t v = indices[i];
        if (!VIREO_HULL_CHECK(v < vertexCount)) {
            ok = false;
            break;
        }
        if (map[v] == 0) {
            ok = out.pushBack(vertices[v]);
            map[v] = out.count;
        }
        indices[i] = map[v] - 1;
    }
    VIREO_HULL_CHECK(out.count <= vertexCount);
    hullFree(map);
    return ok;
}

bool hullWriteResult(const HullRequest& request, const HullArray<Vector3>& vertices,
                     const HullTriangleSet& set, HullResult& result) {
    const bool triangles = (request.flags & kHullTriangles) != 0;
    // Exchanging the first and third corners reverses the winding and so turns the face round: 0 1
    // 2 becomes 2 1 0.
    const bool reverse = (request.flags & kHullReverseOrder) != 0;
    const uint32_t faces = set.triangleCount;
    // A polygon list puts the corner count 3 in front of each triangle. Twelve faces therefore
    // take 36 words as triangles and 48 as polygons.
    const uint32_t indexCount = triangles ? 3 * faces : 4 * faces;
    // One element more than needed keeps both requests above zero bytes, even with nothing to
    // copy.
    auto* outVertices = static_cast<Vector3*>(hullAllocate(sizeof(Vector3) * (vertices.count + 1)));
    auto* outIndices = static_cast<uint32_t*>(hullAllocate(sizeof(uint32_t) * (indexCount + 1)));
    if (!VIREO_HULL_CHECK(outVertices != nullptr && outIndices != nullptr)) {
        hullFree(outVertices);
        hullFree(outIndices);
        return false;
    }
    std::memcpy(outVertices, vertices.data, sizeof(Vector3) * vertices.count);
    uint32_t* w = outIndices;
    for (uint32_t f = 0; f < faces; ++f) {
        const uint32_t* tri = set.indices.data + 3 * f;
        if (!triangles) {
            *w++ = 3;
        }
        *w++ = reverse ? tri[2] : tri[0];
        *w++ = tri[1];
        *w++ = reverse ? tri[0] : tri[2];
    }
    result.isPolygonList = triangles ? 0 : 1;
    result.outputVertexCount = vertices.count;
    result.outputVertices = outVertices;
    result.faceCount = faces;
    result.indexCount = indexCount;
    result.indices = outIndices;
    return true;
}

uint32_t computeConvexHullLocked(const HullRequest& request, HullResult& result) {
    // At least eight, since the clean-up may replace even a single point by the corners of a box.
    const uint32_t bufferCount = request.vertexCount > 8 ? request.vertexCount : 8;
    HullCleanPoints clean{static_cast<Vector3*>(hullAllocate(sizeof(Vector3) * bufferCount)), 0, {}};
    if (!VIREO_HULL_CHECK(clean.points != nullptr)) {
        return 1;
    }
    if (!cleanupHullPoints(request.vertexCount, request.vertices, request.vertexStrideBytes,
                           request.normalEpsilon, clean)) {
        hullFree(clean.points);
        return 1;
    }
    // The hull is grown in the input's units, so the skin width keeps its meaning as a distance
    // and is not stretched differently along each axis.
    for (uint32_t i = 0; i < clean.count; ++i) {
        Vector3& p = clean.points[i];
        p.set(p.x * clean.scale.x, p.y * clean.scale.y, p.z * clean.scale.z);
    }
    const float inflation = (request.flags & kHullUseSkinWidth) != 0 ? request.skinWidth : 0.0f;
    HullTriangleSet set;
    HullArray<Vector3> compacted;
    bool ok = buildHullTriangles(clean.count, clean.points, request.maxVertices, inflation, set);
    // The first step that fails skips the rest and falls through to the shared release below. The
    // result is written by the last step only, after its allocations have succeeded, so a failed
    // call leaves it as it was.
    ok = ok && compacted.reserve(set.vertexCount > 0 ? set.vertexCount : 1) &&
         compactHullVertices(set.vertices, set.vertexCount, compacted, set.indices.data, set.indices.count) &&
         hullWriteResult(request, compacted, set, result);
    set.indices.release();
    // Only an inflated hull brings its own vertices. Borrowed ones are the clean.points block
    // freed below, and freeing them here as well would release it twice.
    if (set.vertices != clean.points) {
        hullFree(set.vertices);
    }
    compacted.release();
    hullFree(clean.points);
    // Zero means success here, the reverse of the bool helpers above.
    return ok ? 0 : 1;
}

} // namespace

uint32_t computeConvexHull(const HullRequest& request, HullResult& result) {
    // Held for the whole computation, because the triangle list, the candidate list and the point
    // pointer are shared by all threads.
    MutexLock lock(hullCookingLock());
    return computeConvexHullLocked(request, result);
}

// Clearing the pointers lets a second release find null instead of freed blocks. No lock is taken,
// as nothing here touches the shared lists.
uint32_t releaseHullResult(HullResult& result) {
    hullFree(result.outputVertices);
    hullFree(result.indices);
    result.outputVertices = nullptr;
    result.indices = nullptr;
    return 0;
}

} // namespace vireo::physicssdk
