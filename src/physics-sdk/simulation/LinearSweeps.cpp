/*
 * Finds how far a sphere, capsule or box travels before it meets another shape or a triangle, by
 * direct geometry rather than by stepping through time. For the round shapes the moving one
 * shrinks to a point and the other grows by its radius, so the question becomes one of rays
 * against capsules, slabs or a parallelogram. The box sweeps instead run three partial searches,
 * corners of one shape, corners or vertices of the other, then edge pairs, which share one running
 * best distance that only a strictly nearer candidate replaces. The corner and edge tables at the
 * top fix one numbering that the corner builders, the edge loops and the outward directions rely
 * on.
 */
#include "physics-sdk/simulation/LinearSweeps.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/primitives/DistanceTests.h"
#include "physics-sdk/primitives/OverlapTests.h"
#include "physics-sdk/primitives/RayTests.h"
#include "physics-sdk/simulation/EdgeSweep.h"
#include "physics-sdk/simulation/SweepVectorMath.h"

#include <cmath>

namespace vireo::physicssdk {

using namespace sweepmath;

// ---- box corners and edges ----

namespace {

// The order walks around each z face instead of counting in binary: corner 2 is (+,+,-) and corner
// 3 is (-,+,-). The edge table below and the outward directions index into this order, so a change
// here must be made there too.
constexpr float kLinearSweepCornerSigns[kSweepBoxCornerCount][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
constexpr uint32_t kLinearSweepEdges[kSweepBoxEdgeCount][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Edge 0 joins corners 0 and 1, so its entry is ((-1,-1,-1) + (1,-1,-1)) / 2 = (0,-1,-1). The zero
// along the edge comes out exact, and linearSweepEdgeFaces depends on that when it compares with
// 0.0f.
struct LinearSweepDirectionTables {
    Vector3 corners[kSweepBoxCornerCount];
    Vector3 edges[kSweepBoxEdgeCount];
    LinearSweepDirectionTables() {
        for (uint32_t k = 0; k < kSweepBoxCornerCount; ++k) {
            corners[k].set(kLinearSweepCornerSigns[k][0], kLinearSweepCornerSigns[k][1],
                           kLinearSweepCornerSigns[k][2]);
        }
        // The sign vector of the edge's midpoint: zero along the edge, the two faces' normals summed.
        for (uint32_t i = 0; i < kSweepBoxEdgeCount; ++i) {
            edges[i] = scale(add(corners[kLinearSweepEdges[i][0]], corners[kLinearSweepEdges[i][1]]), 0.5f);
        }
    }
};

// Built on the first call, and C++ guarantees that this happens once even with several threads.
// The references handed out stay valid until the program shuts down.
const LinearSweepDirectionTables& linearSweepTables() {
    static const LinearSweepDirectionTables tables;
    return tables;
}

// The inward normal of a face as intersectRayBoxSlabs numbers them, box-local.
Vector3 linearSweepInwardNormal(int face) {
    // Faces 0 to 2 are the minimum sides, whose inward normal is positive, and 3 to 5 the maximum
    // sides: face 4 gives (0,-1,0). A negative face means a miss and must be filtered out before
    // this call, as the callers do.
    Vector3 n{0.0f, 0.0f, 0.0f};
    if (face < 3) {
        *n.componentAt(face) = 1.0f;
    } else {
        *n.componentAt(face - 3) = -1.0f;
    }
    return n;
}

// The edge p0-p1 lengthened by kGeometryEpsilon at both ends.
void linearSweepLengthen(Vector3& p0, Vector3& p1) {
    // The direction is taken before either end moves, so both ends shift along the same line. The
    // extra length keeps edge pairs that cross right at a corner from being lost to rounding.
    const Vector3 along = unit(sub(p1, p0));
    p0 = madd(p0, along, -kGeometryEpsilon);
    p1 = madd(p1, along, kGeometryEpsilon);
}

// Needs a count of at least 1. With a count of 1 the test stops before it reads roots[1], which
// may not have been set.
float linearSweepSmallerRoot(uint32_t count, const float* roots) {
    return count == 1 || roots[0] < roots[1] ? roots[0] : roots[1];
}

} // namespace

bool sweepBoxCorners(const SweepBox& box, Vector3* out) {
    if (out == nullptr) {
        return false;
    }
    Vector3 axis[3];
    // Row i of the matrix is box axis i in world space, so a corner is the centre plus each row
    // times its signed half extent.
    for (int i = 0; i < 3; ++i) {
        axis[i].set(box.axes.at(i, 0), box.axes.at(i, 1), box.axes.at(i, 2));
    }
    for (uint32_t k = 0; k < kSweepBoxCornerCount; ++k) {
        Vector3 p = box.centre;
        for (int i = 0; i < 3; ++i) {
            p = madd(p, axis[i], kLinearSweepCornerSigns[k][i] * box.extents[i]);
        }
        out[k] = p;
    }
    return true;
}

// Each component is picked straight from one of the two bounds, so corners lie exactly on the box
// with no rounding.
void minMaxBoxCorners(const Vector3& minimum, const Vector3& maximum, Vector3* out) {
    for (uint32_t k = 0; k < kSweepBoxCornerCount; ++k) {
        out[k].set(kLinearSweepCornerSigns[k][0] < 0 ? minimum.x : maximum.x,
                   kLinearSweepCornerSigns[k][1] < 0 ? minimum.y : maximum.y,
                   kLinearSweepCornerSigns[k][2] < 0 ? minimum.z : maximum.z);
    }
}

const uint32_t (*sweepBoxEdgeTable())[2] {
    return kLinearSweepEdges;
}

const Vector3& sweepBoxEdgeOutward(uint32_t edge) {
    return linearSweepTables().edges[edge];
}
const Vector3& sweepBoxCornerOutward(uint32_t corner) {
    return linearSweepTables().corners[corner];
}

// ---- spheres and capsules ----

bool sweepSphereSphere(const Sphere& moving, const Vector3& staticCentre, float staticRadius,
                       const Vector3& motion, float& fraction, Vector3& normal) {
    float t0 = 0.0f;
    float t1 = 0.0f;
    // The static sphere is passed with the same start and end centre, which leaves all the
    // relative motion to the other one. Two unit spheres, one going from x = -5 by 10 toward the
    // other at 0, touch with the moving centre at x = -2: fraction 0.3, normal (-1,0,0).
    if (!movingSpheresOverlapInterval(moving.radius, moving.centre, add(moving.centre, motion), staticRadius,
                                      staticCentre, staticCentre, t0, t1)) {
        return false;
    }
    fraction = t0;
    normal = unit(sub(madd(moving.centre, motion, t0), staticCentre));
    return true;
}

bool sweepSphereCapsule(const Capsule& capsule, const Vector3& centre, float radius, const Vector3& d,
                        float L, float& distance, Vector3& point, Vector3& normal) {
    const Segment& axis = capsule.segment;
    // The comparison is bitwise, so ends that are merely very close still take the capsule path
    // below.
    if (!axis.first.differsBitwise(axis.second)) {
        // The capsule is a sphere: it moves back along the motion against the given sphere.
        float fraction = 0.0f;
        // The roles are swapped: the capsule's sphere is the moving one, so the returned normal
        // already runs from the given sphere toward the capsule and needs no sign change.
        if (!sweepSphereSphere(Sphere{axis.first, capsule.radius}, centre, radius, scale(d, -L), fraction,
                               normal)) {
            return false;
        }
        distance = fraction * L;
        point = madd(centre, normal, radius);
        return true;
    }
    // The sphere's centre touches this grown capsule exactly when the sphere touches the original,
    // so one ray from the centre is enough.
    const Capsule grown{axis, capsule.radius + radius};
    float roots[2];
    const uint32_t count = intersectRayCapsule(grown, roots, centre, d);
    if (count == 0) {
        return false;
    }
    const float e = linearSweepSmallerRoot(count, roots);
    // A negative root means the ray starts inside the grown capsule or beyond it, and is no hit.
    // Written as a negated range test, it also rejects a NaN.
    if (!(e >= 0.0f && e < L)) {
        return false;
    }
    // Shifting the axis back by e keeps the sphere at its start. With a unit sphere at the origin,
    // d = +x and a capsule of radius 1 whose axis crosses x = 5, e is 3, the shifted axis lies at
    // x = 2, the normal is +x and the point is at x = 1.
    const Vector3 shift = scale(d, -e);
    const Vector3 q = closestOnSegment(add(axis.first, shift), add(axis.second, shift), centre);
    normal = unit(sub(q, centre));
    point = madd(q, normal, -capsule.radius);
    distance = e;
    return true;
}

bool sweepCapsuleCapsule(const Capsule& a, const Capsule& b, const Vector3& d, float L, float& distance,
                         Vector3& point, Vector3& normal) {
    // Capsule b shrinks to its midpoint m, and a takes on both b's half segment h and its radius.
    // What remains is the ray from m along d against that combined shape.
    const Vector3 m = scale(add(b.segment.first, b.segment.second), 0.5f);
    const Vector3 h = scale(sub(b.segment.second, b.segment.first), 0.5f);
    const float R = a.radius + b.radius;
    // A's segment swept over [-h, h] is a parallelogram; grown by R it has two faces and four round edges.
    const Vector3 p00 = sub(a.segment.first, h);
    const Vector3 p10 = sub(a.segment.second, h);
    const Vector3 p01 = add(a.segment.first, h);
    const Vector3 p11 = add(a.segment.second, h);
    // The two sides share a's direction, so this cross product also vanishes when either segment
    // has no length, not only when the capsules are parallel.
    Vector3 n = cross(sub(p11, p01), sub(p10, p01));
    bool found = false;
    float best = L;
    // Parallel capsules make a flat parallelogram with no face: only its round edges can be hit.
    if (n.lengthSquared() > 0.0f) {
        // With length R the normal doubles as the offset from the middle plane to a flat face. The
        // face chosen is the one whose outward side looks against d, the only one the ray can
        // enter through.
        n.setLength(R);
        const bool facing = dot(n, d) >= 0.0f;
        const Vector3 offset = facing ? neg(n) : n;
        const Vector3 corner = add(p10, offset);
        // Swapping the two neighbours of p10 with the facing keeps cross(toB - corner, toC -
        // corner) along offset, and so against d, in both cases. Without the swap the winding
        // would flip with the direction of the motion.
        const Vector3 toB = add(facing ? p11 : p00, offset);
        const Vector3 toC = add(facing ? p00 : p11, offset);
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        // The grown shape is convex, so a ray that enters through its flat face cannot meet a
        // round edge sooner. That is why a hit here skips the edge loop.
        if (intersectRayParallelogram(toB, corner, u, m, d, toC, t, v, true) && t >= 0.0f && t < L) {
            best = t;
            found = true;
        }
    }
    if (!found) {
        // The four sides are listed in order around the parallelogram. As capsules of radius R
        // they also cover its corners, so the corners need no test of their own.
        const Vector3 ends[4][2] = {{p00, p10}, {p10, p11}, {p11, p01}, {p00, p01}};
        for (const auto& edge : ends) {
            float roots[2];
            const uint32_t count = intersectRayCapsule(Capsule{Segment{edge[0], edge[1]}, R}, roots, m, d);
            if (count == 0) {
                continue;
            }
            const float t = linearSweepSmallerRoot(count, roots);
            // best starts at L, so this one comparison enforces both the distance limit and the
            // choice of the nearest side.
            if (t >= 0.0f && t < best) {
                best = t;
                found = true;
            }
        }
    }
    if (!found) {
        return false;
    }
    // Moves a back by the distance found while b stays at its start, which sets the frame of the
    // reported point. At contact the closest points of the two axes are R apart.
    const Vector3 shift = scale(d, -best);
    const Vector3 a0 = add(a.segment.first, shift);
    const Vector3 a1 = add(a.segment.second, shift);
    Vector3 pa;
    Vector3 pb;
    closestPointsOfSegments(sub(b.segment.second, b.segment.first), sub(a1, a0), pa, pb, a0, b.segment.first);
    normal = unit(sub(pa, pb));
    // Each axis point is weighted by the other capsule's radius, which puts the result on both
    // surfaces. With a.radius 1, b.radius 3 and the points at 0 and 4, it is (0 * 3 + 4 * 1) / 4 =
    // 1, one unit from a's axis.
    point = scale(add(scale(pa, b.radius), scale(pb, a.radius)), 1.0f / (a.radius + b.radius));
    distance = best;
    return true;
}

bool sweepSphereBox(const SweepBox& box, const Sphere& sphere, const Vector3& d, float L, float& distance,
                    Vector3& normal) {
    Vector3 overlapNormal;
    Vector3 overlapPoint;
    float depth = 0.0f;
    // Overlap has to be settled first, because the tests below look only for an entry into the
    // grown shape at or after the start.
    if (overlapSphereBox(box.centre, box.axes, overlapNormal, sphere.centre, sphere.radius, box.extents,
                         overlapPoint, depth)) {
        distance = 0.0f;
        return false;
    }
    // The box grown by the sphere is the union of twelve edge capsules and three boxes, each
    // lengthened along one axis. The first entry into any of these parts is the contact, so both
    // loops lower the same best.
    float best = L;
    bool found = false;
    Vector3 corners[kSweepBoxCornerCount];
    sweepBoxCorners(box, corners);
    for (const auto& edge : kLinearSweepEdges) {
        const Vector3& e0 = corners[edge[0]];
        const Vector3& e1 = corners[edge[1]];
        float roots[2];
        const uint32_t count =
            intersectRayCapsule(Capsule{Segment{e0, e1}, sphere.radius}, roots, sphere.centre, d);
        if (count == 0) {
            continue;
        }
        const float t = linearSweepSmallerRoot(count, roots);
        if (t >= 0.0f && t < best) {
            best = t;
            found = true;
            // The normal is taken at the sphere's position at impact and runs from its centre to
            // the nearest point of the edge. A later, nearer edge or face overwrites it.
            const Vector3 c = madd(sphere.centre, d, best);
            normal = unit(sub(closestOnSegment(e0, e1, c), c));
        }
    }
    const Vector3 localCentre = toLocal(box.axes, sub(sphere.centre, box.centre));
    const Vector3 localD = toLocal(box.axes, d);
    // A box lengthened along one axis lies wholly inside the grown shape, so entering it through
    // one of the other sides cannot come before the true contact. Growing all three axes at once
    // would add square corners that the rounded shape does not have.
    for (int k = 0; k < 3; ++k) {
        Vector3 grown = box.extents;
        *grown.componentAt(k) += sphere.radius;
        float entry = 0.0f;
        float exit = 0.0f;
        const int face = intersectRayBoxSlabs(localD, entry, neg(grown), grown, localCentre, exit);
        if (face < 0 || !(entry >= 0.0f && entry < best)) {
            continue;
        }
        best = entry;
        found = true;
        // The ray enters the box, so the inward normal runs along the motion, in line with the
        // edge case above.
        normal = toWorld(box.axes, linearSweepInwardNormal(face));
    }
    distance = best;
    return found;
}

bool triangleVertexRegion(const Vector3& p, const Vector3* vertices, uint32_t a, uint32_t b, uint32_t c,
                          uint32_t& otherEnd) {
    // The test asks whether p, projected on the line from b to a, falls short of a. With b =
    // (0,0), a = (4,0) and p = (3,1), 16 > 12, so p belongs to the edge and otherEnd is b; p =
    // (5,-1) gives 20 and passes. otherEnd stays untouched when both tests pass.
    Vector3 e = sub(vertices[a], vertices[b]);
    if (dot(e, e) > dot(e, sub(p, vertices[b]))) {
        otherEnd = b;
        return false;
    }
    e = sub(vertices[a], vertices[c]);
    if (dot(e, e) > dot(e, sub(p, vertices[c]))) {
        otherEnd = c;
        return false;
    }
    return true;
}

bool sweepSphereTriangle(const Triangle& triangle, const Vector3& unitNormal, const Vector3& centre,
                         float radius, const Vector3& d, float& distance) {
    // The normal is turned against the motion, so leading is the point of the sphere that reaches
    // the plane first. With normal +z, d = -z, the centre at z = 5 and radius 1, it starts at z =
    // 4 and meets the plane z = 0 at t = 4.
    const Vector3 facing = dot(unitNormal, d) >= 0.0f ? neg(unitNormal) : unitNormal;
    const Vector3 leading = madd(centre, facing, -radius);
    float t = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    const int kind = classifyRayTriangle(leading, d, triangle.a, triangle.b, triangle.c, t, u, v);
    if (kind == kRayTriangleParallel) {
        return false;
    }
    // A face hit is final, since no boundary point can be met before the sphere reaches the plane.
    // A negative t means the leading point is already past the plane, and nothing is hit.
    if (kind == kRayTriangleHit) {
        distance = t;
        return t >= 0.0f;
    }
    // The ray from the leading point misses the face, so the sphere first meets the triangle's boundary.
    // The feature nearest that plane point need not be the one met first (a sphere passing a vertex's
    // region can clip the edge beside it), so all three edges are swept, their rounded ends covering the
    // vertices; the nearest meeting wins.
    const Vector3 vertices[3] = {triangle.a, triangle.b, triangle.c};
    bool found = false;
    float best = 0.0f;
    for (uint32_t k = 0; k < 3; ++k) {
        float roots[2];
        const uint32_t count = intersectRayCapsule(
            Capsule{Segment{vertices[k], vertices[(k + 1) % 3]}, radius}, roots, centre, d);
        if (count == 0) {
            continue;
        }
        const float entry = linearSweepSmallerRoot(count, roots);
        if (entry < 0.0f) {
            // Already touching this edge at the start: no hit, as for the face.
            return false;
        }
        // best holds no meaningful value until found is set, hence the test of found first.
        if (!found || entry < best) {
            best = entry;
            found = true;
        }
    }
    if (found) {
        distance = best;
    }
    return found;
}

// ---- the contact point of a sphere and a triangle ----

namespace {

struct LinearSweepPoint2 {
    float x, y;
};

float linearSweepDot2(LinearSweepPoint2 a, LinearSweepPoint2 b) {
    return a.x * b.x + a.y * b.y;
}
LinearSweepPoint2 linearSweepSub2(LinearSweepPoint2 a, LinearSweepPoint2 b) {
    return {a.x - b.x, a.y - b.y};
}

// False as soon as the point lies strictly right of an edge run from a vertex toward the previous one.
bool linearSweepPointInPolygon(const LinearSweepPoint2* polygon, uint32_t count, LinearSweepPoint2 point) {
    for (uint32_t i = 0, previous = count - 1; i < count; previous = i++) {
        const LinearSweepPoint2 e = linearSweepSub2(polygon[previous], polygon[i]);
        const LinearSweepPoint2 w = linearSweepSub2(point, polygon[i]);
        // Expects counter-clockwise vertices. For (0,0), (1,0), (0,1) and the point (-1,0), the
        // first step has e = (0,1) and w = (-1,0), so the product is 1 and the point is outside.
        // Zero counts as inside, so points on the boundary are accepted.
        if (e.x * w.y - e.y * w.x > 0.0f) {
            return false;
        }
    }
    return true;
}

// The polygon's point nearest the given one when it lies within maximumSquared of it.
bool linearSweepClosestOnPolygon(const LinearSweepPoint2* polygon, uint32_t count, LinearSweepPoint2 point,
                                 float maximumSquared, LinearSweepPoint2& closest) {
    // An inside point is accepted without looking at maximumSquared. The caller needs this: where
    // the sphere just touches the plane, the squared radius is zero and may round to slightly
    // below it.
    if (linearSweepPointInPolygon(polygon, count, point)) {
        closest = point;
        return true;
    }
    bool found = false;
    for (uint32_t i = 0, previous = count - 1; i < count; previous = i++) {
        const LinearSweepPoint2 v = polygon[i];
        const LinearSweepPoint2 e = linearSweepSub2(polygon[previous], v);
        const LinearSweepPoint2 w = linearSweepSub2(point, v);
        const float q = linearSweepDot2(w, e);
        const float ee = linearSweepDot2(e, e);
        LinearSweepPoint2 candidate;
        if (q < 0.0f) {
            candidate = v;
        } else if (q <= ee) {
            candidate = {v.x + e.x * q / ee, v.y + e.y * q / ee};
        } else {
            // The foot lies beyond the previous vertex. The edge on that vertex's other side
            // yields a point at least as near, so nothing is lost by skipping.
            continue;
        }
        const LinearSweepPoint2 gap = linearSweepSub2(point, candidate);
        const float squared = linearSweepDot2(gap, gap);
        // The limit doubles as the running best and shrinks with each accepted candidate.
        if (squared <= maximumSquared) {
            maximumSquared = squared;
            closest = candidate;
            found = true;
        }
    }
    return found;
}

// The smallest root of a t^2 + b t + c = 0 in [low, high]; a zero a leaves the linear equation.
bool linearSweepSmallestRoot(float a, float b, float c, float low, float high, float& root) {
    if (a == 0.0f) {
        // With both coefficients zero the value never changes with t, so no root is reported, not
        // even when c is zero as well.
        if (b == 0.0f) {
            return false;
        }
        const float t = -c / b;
        if (t >= low && t <= high) {
            root = t;
            return true;
        }
        return false;
    }
    float first = 0.0f;
    float second = 0.0f;
    if (!solveQuadraticRoots(a, b, c, first, second)) {
        return false;
    }
    // The roots are sorted here so that nothing depends on the order the solver returns them in.
    // For 4t^2 - 1 = 0 over [0, 1], -0.5 is rejected and 0.5 is returned.
    const float smaller = first < second ? first : second;
    const float larger = first < second ? second : first;
    if (smaller >= low && smaller <= high) {
        root = smaller;
        return true;
    }
    if (larger >= low && larger <= high) {
        root = larger;
        return true;
    }
    return false;
}

// The circle cut from the triangle's plane by the moving sphere: centre c2 + m2 t, squared radius
// c + b t + a2 t^2. Its first touch of a polygon vertex or edge within [0, 1].
bool linearSweepCircleAgainstPolygon(const LinearSweepPoint2* polygon, uint32_t count, LinearSweepPoint2 c2,
                                     LinearSweepPoint2 m2, float a2, float b, float c, float& fraction,
                                     LinearSweepPoint2& point) {
    // best is also the upper bound of each later root search, so a later vertex or edge can only
    // replace the touch at an equal or smaller fraction.
    float best = 1.0f;
    bool found = false;
    const float mm = linearSweepDot2(m2, m2);
    for (uint32_t i = 0, previous = count - 1; i < count; previous = i++) {
        const LinearSweepPoint2 v = polygon[i];
        const LinearSweepPoint2 w = linearSweepSub2(v, c2);
        const float mw = linearSweepDot2(m2, w);
        const float ww = linearSweepDot2(w, w);
        float t = 0.0f;
        // The circle reaches v when |w - m2 t|^2 equals c + b t + a2 t^2. Collecting powers of t
        // gives the three coefficients passed here.
        if (linearSweepSmallestRoot(a2 - mm, 2.0f * mw + b, c - ww, 0.0f, best, t)) {
            best = t;
            point = v;
            found = true;
        }
        const LinearSweepPoint2 e = linearSweepSub2(polygon[previous], v);
        const float f = linearSweepDot2(e, e);
        const float g = linearSweepDot2(e, m2);
        const float h = linearSweepDot2(e, w);
        // The same condition for the distance to the edge's line, |w - m2 t|^2 - (h - g t)^2 / f,
        // multiplied through by f to avoid a division. The f > 0 test skips edges without length,
        // which the vertex test already covers.
        if (f > 0.0f && linearSweepSmallestRoot(g * g + f * (a2 - mm), f * (2.0f * mw + b) - 2.0f * g * h,
                                                h * h + f * (c - ww), 0.0f, best, t)) {
            // The centre's projection along the edge, scaled by f: 0 is v and f is the previous
            // vertex. Outside that range the circle touches only the line's extension, not the
            // edge.
            const float along = g * t - h;
            if (along >= 0.0f && along <= f) {
                best = t;
                point = {v.x + e.x * along / f, v.y + e.y * along / f};
                found = true;
            }
        }
    }
    fraction = best;
    return found;
}

} // namespace

bool sphereTriangleContactPoint(const Triangle& triangle, const Vector3& centre, const Vector3& motion,
                                float radius, Vector3& point, float* fraction) {
    const Vector3 n = unit(cross(sub(triangle.b, triangle.a), sub(triangle.c, triangle.a)));
    const float planeD = -dot(n, triangle.a);
    Vector3 tu;
    Vector3 tv;
    buildPerpendicularAxes(n, tu, tv);
    // Tangents with tu x tv = n keep the triangle counter-clockwise in plane coordinates.
    tv = cross(n, tu);
    const auto toPlane = [&](const Vector3& p) { return LinearSweepPoint2{dot(tu, p), dot(tv, p)}; };
    const LinearSweepPoint2 polygon[3] = {toPlane(triangle.a), toPlane(triangle.b), toPlane(triangle.c)};

    // The fractions at which the sphere crosses the plane's slab of half width radius.
    const float a = dot(n, motion);
    const float s = dot(n, centre) + planeD;
    float t0 = 0.0f;
    if (a != 0.0f) {
        // Solves s + a t = radius and s + a t = -radius. With s = 5, a = -10 and radius = 1 the
        // fractions are 0.4 and 0.6, so the sphere first touches the plane at t0 = 0.4. The swap
        // handles motion in the direction of the normal.
        float first = (radius - s) / a;
        float second = (-radius - s) / a;
        if (first > second) {
            const float swap = first;
            first = second;
            second = swap;
        }
        if (first > 1.0f || second < 0.0f) {
            return false;
        }
        // A sphere that already cuts the plane at the start begins at fraction 0.
        t0 = first < 0.0f ? 0.0f : first;
    } else if (std::fabs(s) > radius) {
        return false;
    }
    // The squared radius of the circle cut from the plane is radius^2 - (s + a t)^2, expanded here
    // in powers of t. For s = 5, a = -10 and radius = 1, t = 0.4 gives -24 + 40 - 16 = 0, a single
    // point.
    const float a2 = -a * a;
    const float b = -2.0f * s * a;
    const float c = radius * radius - s * s;
    const LinearSweepPoint2 c2 = toPlane(centre);
    const LinearSweepPoint2 m2 = toPlane(motion);
    LinearSweepPoint2 found;
    float t = t0;
    const LinearSweepPoint2 atStart{c2.x + m2.x * t0, c2.y + m2.y * t0};
    // The order matters. If the circle at t0 already reaches the triangle, that is the first touch
    // and t keeps t0; only otherwise is the moving circle followed to a vertex or edge.
    if (!linearSweepClosestOnPolygon(polygon, 3, atStart, c + b * t0 + a2 * t0 * t0, found) &&
        !linearSweepCircleAgainstPolygon(polygon, 3, c2, m2, a2, b, c, t, found)) {
        return false;
    }
    if (t < 0.0f || t > 1.0f) {
        reportInvalidOperation("sphere-triangle contact point: the fraction lies outside [0, 1]", __FILE__,
                               __LINE__);
    }
    // The plane coordinates were measured from the world origin, so the way back starts at -planeD
    // * n, the plane's point nearest that origin.
    point = madd(madd(scale(n, -planeD), tu, found.x), tv, found.y);
    if (fraction != nullptr) {
        *fraction = t;
    }
    return true;
}

// ---- boxes ----

namespace {

// best must be given the distance limit at creation; the searches then lower it. On equal
// distances the earlier search keeps its hit.
struct LinearSweepBoxHit {
    float best;
    bool found = false;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    Vector3 point{0.0f, 0.0f, 0.0f};
};

// The corners of `from` cast along direction into `into`'s box (into's frame); entered faces at
// 0 <= t < best replace the hit. movingCorners: the corners move (A against B) rather than the box.
void linearSweepCornersIntoBox(const SweepBox& into, const Vector3* corners, const Vector3& direction,
                               bool movingCorners, LinearSweepBoxHit& hit) {
    const Vector3 localD = toLocal(into.axes, direction);
    const Vector3 minimum = neg(into.extents);
    for (uint32_t k = 0; k < kSweepBoxCornerCount; ++k) {
        const Vector3 local = toLocal(into.axes, sub(corners[k], into.centre));
        float entry = 0.0f;
        float exit = 0.0f;
        const int face = intersectRayBoxSlabs(localD, entry, minimum, into.extents, local, exit);
        if (face < 0 || !(entry >= 0.0f && entry < hit.best)) {
            continue;
        }
        hit.best = entry;
        hit.found = true;
        const Vector3 inward = toWorld(into.axes, linearSweepInwardNormal(face));
        // Either way the normal ends up against the motion of the moving box: corners cast
        // backwards already enter along that direction, while corners that move forwards need the
        // sign turned.
        hit.normal = movingCorners ? neg(inward) : inward;
        // A corner of the static box is itself the contact point, whereas a moving corner has to
        // be carried forward to the impact.
        hit.point = movingCorners ? madd(corners[k], direction, entry) : corners[k];
    }
}

// Whether one of the two faces that meet at the box's edge faces along d (leading: its normal . d >= 0) or
// against it (trailing: normal . d < 0). An edge can be the first feature to touch only then; a single
// outward direction between the faces would drop edges whose one face barely leads. axes: rows are the
// box axes in world space (the identity for box-local work).
bool linearSweepEdgeFaces(const Matrix3x3& axes, uint32_t edge, const Vector3& d, bool leading) {
    const Vector3& outward = sweepBoxEdgeOutward(edge);
    const Vector3 local = toLocal(axes, d);
    for (int k = 0; k < 3; ++k) {
        if (outward[k] == 0.0f) {
            continue;
        }
        // Take edge 0, outward (0,-1,-1), with local d = (1, 0.2, -0.1): y gives -0.2 and z gives
        // 0.1, so the edge counts as leading through its z face and as trailing through its y
        // face. The two summed give -0.1 and would have dropped it from the leading edges.
        const float along = outward[k] * local[k];
        if (leading ? along >= 0.0f : along < 0.0f) {
            return true;
        }
    }
    return false;
}

} // namespace

bool sweepBoxBox(Vector3& normal, const SweepBox& a, const SweepBox& b, const Vector3& d, float L,
                 Vector3& point, float& distance) {
    if (overlapBoxBox(a, b, true)) {
        distance = 0.0f;
        normal.setZero();
        point.setZero();
        return false;
    }
    Vector3 cornersA[kSweepBoxCornerCount];
    Vector3 cornersB[kSweepBoxCornerCount];
    sweepBoxCorners(a, cornersA);
    sweepBoxCorners(b, cornersB);
    LinearSweepBoxHit hit{L};
    // Casting b's corners along -d is the same relative motion as a moving along d, so both calls
    // measure comparable distances and can share hit.
    linearSweepCornersIntoBox(a, cornersB, neg(d), false, hit);
    linearSweepCornersIntoBox(b, cornersA, d, true, hit);
    for (uint32_t i = 0; i < kSweepBoxEdgeCount; ++i) {
        if (!linearSweepEdgeFaces(a.axes, i, d, true)) {
            continue;
        }
        // Copies, because linearSweepLengthen changes its arguments and the corner arrays are used
        // again for other edges.
        Vector3 a0 = cornersA[kLinearSweepEdges[i][0]];
        Vector3 a1 = cornersA[kLinearSweepEdges[i][1]];
        linearSweepLengthen(a0, a1);
        for (uint32_t j = 0; j < kSweepBoxEdgeCount; ++j) {
            if (!linearSweepEdgeFaces(b.axes, j, d, false)) {
                continue;
            }
            Vector3 b0 = cornersB[kLinearSweepEdges[j][0]];
            Vector3 b1 = cornersB[kLinearSweepEdges[j][1]];
            linearSweepLengthen(b0, b1);
            float travel = 0.0f;
            Vector3 on;
            if (sweepSegmentAgainstEdge(a0, a1, d, b0, b1, travel, on) == 0 || !(travel < hit.best)) {
                continue;
            }
            hit.best = travel;
            hit.found = true;
            // on belongs to a's edge at its start position, so it is moved along with a to the
            // time of impact.
            hit.point = madd(on, d, travel);
            // The order of the edge ends gives the cross product an arbitrary sign; the next line
            // turns it against the motion.
            Vector3 n = unit(cross(sub(a0, a1), sub(b0, b1)));
            hit.normal = dot(n, d) > 0.0f ? neg(n) : n;
        }
    }
    if (!hit.found) {
        return false;
    }
    distance = hit.best;
    normal = hit.normal;
    point = hit.point;
    return true;
}

bool sweepOrientedBoxes(const OrientedBox& moving, const OrientedBox& target, const Vector3& motion,
                        float& fraction, Vector3& normal, Vector3& point) {
    const float L = motion.length();
    // Also catches a NaN length, and it guards the two divisions by L below.
    if (!(L > 0.0f)) {
        return false;
    }
    SweepBox a;
    SweepBox b;
    SweepBox::fromOrientedBox(a, moving);
    SweepBox::fromOrientedBox(b, target);
    float distance = 0.0f;
    if (!sweepBoxBox(normal, a, b, scale(motion, 1.0f / L), L, point, distance)) {
        return false;
    }
    fraction = distance / L;
    return true;
}

bool sweepBoxTriangle(const Triangle& triangle, const Vector3* edgeNormals, uint32_t flags,
                      const Vector3& boxMinimum, const Vector3& boxMaximum, const Vector3* corners,
                      const Vector3& d, Vector3& point, Vector3& normal, float& distance) {
    const Vector3 n = cross(sub(triangle.b, triangle.a), sub(triangle.c, triangle.a));
    const bool doubleSided = (flags & kDoubleSidedTriangle) != 0;
    // A single-sided triangle can be hit only by motion against its normal; sliding along its
    // plane is excluded too. n is not of unit length, which does not matter for sign tests.
    if (!doubleSided && dot(n, d) >= 0.0f) {
        return false;
    }
    // The caller's distance is the limit to beat, so calling this over several triangles with the
    // same variable keeps the nearest one.
    LinearSweepBoxHit hit{distance};
    // Corners against the slightly enlarged triangle.
    Triangle enlarged = triangle;
    enlarged.inflate(kTriangleInflation, false);
    const Vector3 ea = enlarged.a;
    const Vector3 edge1 = sub(enlarged.b, ea);
    const Vector3 edge2 = sub(enlarged.c, ea);
    // p and det depend on the direction and the edges but not on the ray's origin, so they are
    // worked out once for all eight corners.
    const Vector3 p = cross(d, edge2);
    const float det = dot(edge1, p);
    for (uint32_t k = 0; k < kSweepBoxCornerCount; ++k) {
        // Corners on the side of the box turned away from the triangle cannot touch it first. With
        // n along +z, corners 4 to 7 are skipped and 0 to 3 are cast.
        if (!doubleSided && dot(sweepBoxCornerOutward(k), n) >= 0.0f) {
            continue;
        }
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        if (intersectRayTrianglePrepared(ea, corners[k], u, v, d, edge1, edge2, p, det, t, !doubleSided) &&
            t >= 0.0f && t < hit.best) {
            hit.best = t;
            hit.found = true;
            hit.point = madd(corners[k], d, t);
            hit.normal = unit(n);
        }
    }
    // The triangle's own vertices cast back into the box.
    const Vector3 vertices[3] = {triangle.a, triangle.b, triangle.c};
    const Vector3 back = neg(d);
    for (const Vector3& vertex : vertices) {
        float entry = 0.0f;
        float exit = 0.0f;
        const int face = intersectRayBoxSlabs(back, entry, boxMinimum, boxMaximum, vertex, exit);
        if (face >= 0 && entry >= 0.0f && entry < hit.best) {
            hit.best = entry;
            hit.found = true;
            // The vertex enters the box against d, so the face's inward normal already points from
            // the triangle toward the box.
            hit.normal = linearSweepInwardNormal(face);
            hit.point = vertex;
        }
    }
    // Box edges on the leading side against the triangle's enabled edges.
    for (uint32_t j = 0; j < kSweepBoxEdgeCount; ++j) {
        Matrix3x3 identity;
        // The box is axis-aligned in this frame, so the identity stands in for its axes.
        if (!linearSweepEdgeFaces(identity.setIdentity(), j, d, true)) {
            continue;
        }
        Vector3 b0 = corners[kLinearSweepEdges[j][0]];
        Vector3 b1 = corners[kLinearSweepEdges[j][1]];
        linearSweepLengthen(b0, b1);
        for (uint32_t k = 0; k < 3; ++k) {
            // Bit k of flags stands for the edge from vertex k to vertex k + 1, wrapping round to
            // 0, and edgeNormals uses the same numbering.
            if ((flags & (1u << k)) == 0) {
                continue;
            }
            // An edge whose outward normal does not oppose the motion lies on the triangle's far
            // side and is skipped. A null array or a zero normal leaves the edge in.
            if (edgeNormals != nullptr && !edgeNormals[k].isZero() && dot(edgeNormals[k], d) >= 0.0f) {
                continue;
            }
            const Vector3& t0 = vertices[k];
            const Vector3& t1 = vertices[(k + 1) % 3];
            float travel = 0.0f;
            Vector3 on;
            // The triangle's edge is the one swept here, backwards along d, while the box edge
            // stays put. on therefore lies on the static triangle already and, unlike in
            // sweepBoxBox, needs no travel added.
            if (sweepSegmentAgainstEdge(t0, t1, back, b0, b1, travel, on) == 0 || !(travel < hit.best)) {
                continue;
            }
            hit.best = travel;
            hit.found = true;
            hit.point = on;
            const Vector3 en = unit(cross(sub(b0, b1), sub(t0, t1)));
            hit.normal = dot(en, d) > 0.0f ? neg(en) : en;
        }
    }
    if (!hit.found) {
        return false;
    }
    distance = hit.best;
    normal = hit.normal;
    point = hit.point;
    return true;
}

bool sweepBoxTriangleUnbounded(float* distance, Vector3* normal, const Triangle& triangle,
                               const Vector3* edgeNormals, uint32_t flags, const Vector3& boxMinimum,
                               const Vector3& boxMaximum, const Vector3* corners, const Vector3& d,
                               Vector3* point) {
    // Serves as the input limit of sweepBoxTriangle and then receives the result. Local copies let
    // the caller pass null for outputs it does not want, and leave its variables untouched on a
    // miss.
    float found = kUnlimitedValue;
    Vector3 n;
    Vector3 p;
    if (!sweepBoxTriangle(triangle, edgeNormals, flags, boxMinimum, boxMaximum, corners, d, p, n, found)) {
        return false;
    }
    if (distance != nullptr) {
        *distance = found;
    }
    if (normal != nullptr) {
        *normal = n;
    }
    if (point != nullptr) {
        *point = p;
    }
    return true;
}

} // namespace vireo::physicssdk
