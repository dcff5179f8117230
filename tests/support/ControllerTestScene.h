/*
 * Lets controller tests run against simple geometry and keeps a log that the tests read back.
 * ControllerTestWorld::start brings up the services, puts the sweep query in the root slot and
 * creates the manager; controllers added through the world are handed its scene. An actor created
 * in that scene joins the same ordered shape list as the shapes a test adds by hand, and box
 * overlap queries walk that list. The sweeps use no scene state: they work on the volumes and
 * triangles passed in, through the ray casts at the top.
 */
#pragma once
// A test scene and query object for the character controllers, written from the contract of the SDK's
// scene, actor, shape and sweep interfaces (the real scene is a later layer's). Header only.
//
// TestPhysicsScene keeps shapes of its own (spheres, boxes, capsules along their y axis, triangle meshes
// and height fields as triangle lists) and the actors the controllers create, each with one shape built
// from the actor descriptor's shape. It records every actor descriptor, released actor, kinematic target,
// actor-flag change and overlap query, and can refuse actor creation.
//
// TestSweepQuery answers the sweeps exactly for the shapes the controllers build: every box axis-aligned
// (identity rotation), every capsule of a box sweep parallel to a world axis, capsule pairs parallel.
// A box or capsule sweep is a ray from the moving shape's centre against the Minkowski sum of the two
// shapes (a box grown by the other's half extents, a box or segment rounded by the radii), cast by slabs,
// cylinders and spheres. Triangle sweeps are plane sweeps: the hit is where the volume's point deepest
// along the triangle's normal meets the triangle's face; edge and corner contacts are not searched, so
// the test meshes use triangles that reach well past where the movers touch them. Triangles are two-sided;
// a volume already past a triangle's plane does not hit it.
//
// Normal conventions (what the controllers' pair tests rely on, so that every contact normal points from
// what was hit towards the mover): sweepBoxBox and the triangle sweeps return the normal pointing from the
// obstacle towards the moving shape; sweepBoxCapsule the box's outward normal; sweepBoxSphere,
// sweepCapsuleCapsule and sweepSphereCapsule the moving shape's outward normal at the contact. In
// sweepBoxCapsule, sweepBoxSphere and sweepCapsuleCapsule the second shape moves; in sweepSphereCapsule the
// sphere moves. A shape that overlaps at the start hits at distance 0.

#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "support/NullPhysicsActor.h"
#include "support/PhysicsSdkTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

// ---- exact ray casts ----

struct TestRayHit {
    // Measured along the cast direction, so it is a world length as long as that direction has
    // unit length; 0 when the start touches or lies inside the target.
    float distance;
    Vector3 normal; // outward from the target shape
};

inline Vector3 testAdd(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 testSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 testScale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}

// The squared distance from p to the axis-aligned box.
inline float testPointBoxDistanceSquared(const Vector3& p, const Vector3& centre, const Vector3& half) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Negative when p lies between the two faces of this axis, so a point inside the box or on
        // its surface sums to 0. With half extents of 1 about the origin, p = (4, 5, 0) gives 3, 4
        // and -1, hence 9 + 16 = 25.
        const float d = std::fabs(p[k] - centre[k]) - half[k];
        if (d > 0.0f) {
            sum += d * d;
        }
    }
    return sum;
}

// The closest point of segment ab to p, as the parameter in [0, 1].
inline float testSegmentParameter(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = testSub(b, a);
    const float len2 = ab.dot(ab);
    // A segment of no length is a single point; returning 0 picks that point and avoids dividing
    // by zero. Otherwise, for a = (0, 0, 0), b = (4, 0, 0) and p = (1, 3, 0), the result is 4 / 16
    // = 0.25.
    if (len2 == 0.0f) {
        return 0.0f;
    }
    return std::clamp(testSub(p, a).dot(ab) / len2, 0.0f, 1.0f);
}

// A ray from origin along the unit direction against the axis-aligned box; inside hits at 0 with the
// normal against the direction.
inline bool testRayBox(const Vector3& origin, const Vector3& dir, const Vector3& centre, const Vector3& half,
                       float limit, TestRayHit& hit) {
    // A distance of 0 includes the surface, so a ray that starts exactly on a face hits at once,
    // even when it points away from the box.
    if (testPointBoxDistanceSquared(origin, centre, half) == 0.0f) {
        hit.distance = 0.0f;
        hit.normal = testScale(dir, -1.0f);
        return true;
    }
    // The ray is inside the box between the last near face it passes and the first far face. enter
    // and leave close in on that stretch, one axis at a time.
    float enter = -kCoordinateMax;
    float leave = kCoordinateMax;
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float lo = centre[k] - half[k];
        const float hi = centre[k] + half[k];
        // A zero component would divide by zero below. The ray keeps its coordinate on this axis,
        // so it either misses the box altogether or this axis sets no bound; a coordinate exactly
        // on a face counts as within.
        if (dir[k] == 0.0f) {
            if (origin[k] < lo || origin[k] > hi) {
                return false;
            }
            continue;
        }
        float t0 = (lo - origin[k]) / dir[k];
        float t1 = (hi - origin[k]) / dir[k];
        float sign = -1.0f; // entering through the low face
        // Travelling down the axis meets the high face first. From the origin along +x, a box
        // spanning x 4 to 6 gives t0 = 4 and the normal -x. Along -x, a box spanning -6 to -4
        // gives 6 and 4, which are swapped, and the normal +x.
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        // The largest near-face time is the hit, and its axis gives the normal. On an equal time,
        // as at an exact edge or corner, the axis tested first keeps the normal.
        if (t0 > enter) {
            enter = t0;
            enterAxis = k;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
    }
    // enter beyond leave means the ray left one slab before it entered another. The start is
    // outside the box here, so a negative enter means the box lies behind. A hit at exactly limit
    // counts, and a miss leaves hit untouched.
    if (enterAxis < 0 || enter > leave || enter < 0.0f || enter > limit) {
        return false;
    }
    hit.distance = enter;
    hit.normal.setZero();
    *hit.normal.componentAt(enterAxis) = enterSign;
    return true;
}

inline bool testRaySphere(const Vector3& origin, const Vector3& dir, const Vector3& centre, float radius,
                          float limit, TestRayHit& hit) {
    const Vector3 m = testSub(origin, centre);
    // Positive just when the start is outside the sphere. It is also the constant term of the
    // quadratic for the hit distance, whose leading coefficient is left out as 1 because the
    // direction is a unit vector.
    const float c = m.dot(m) - radius * radius;
    if (c <= 0.0f) {
        hit.distance = 0.0f;
        hit.normal = testScale(dir, -1.0f);
        return true;
    }
    const float b = m.dot(dir);
    const float disc = b * b - c;
    // With the start outside, b > 0 means the ray is moving away from the centre, and a negative
    // disc means its line passes the sphere by.
    if (b > 0.0f || disc < 0.0f) {
        return false;
    }
    // The smaller root is where the ray enters. From 5 units away, straight at a sphere of radius
    // 1: b = -5, c = 24, disc = 1, so t = 4.
    const float t = -b - std::sqrt(disc);
    if (t > limit) {
        return false;
    }
    // Keeps rounding from giving a distance below 0 when the start all but touches the sphere.
    hit.distance = std::max(t, 0.0f);
    hit.normal = testSub(testAdd(origin, testScale(dir, hit.distance)), centre);
    hit.normal.normalize();
    return true;
}

// Against the capsule around segment ab: its cylinder's side and the two end spheres.
inline bool testRayCapsule(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b,
                           float radius, float limit, TestRayHit& hit) {
    const float s = testSegmentParameter(origin, a, b);
    const Vector3 nearest = testAdd(a, testScale(testSub(b, a), s));
    // Handles a start that touches or lies inside the capsule, so the casts below can assume a
    // start outside it and look for the entry point alone.
    if (testSub(origin, nearest).lengthSquared() <= radius * radius) {
        hit.distance = 0.0f;
        hit.normal = testScale(dir, -1.0f);
        return true;
    }
    bool found = false;
    // best.distance is the limit passed to the later casts, so a candidate that hits is as near as
    // the best so far or nearer and can replace it without another comparison.
    TestRayHit best{limit, {0.0f, 0.0f, 0.0f}};
    TestRayHit candidate;
    for (const Vector3* end : {&a, &b}) {
        if (testRaySphere(origin, dir, *end, radius, best.distance, candidate)) {
            best = candidate;
            found = true;
        }
    }
    const Vector3 axis = testSub(b, a);
    const float axisLen2 = axis.dot(axis);
    // Without length the capsule is a sphere, and the end casts above have already covered it.
    if (axisLen2 > 0.0f) {
        // |(m + t d) x axis|^2 = r^2 |axis|^2 with m = origin - a.
        const Vector3 m = testSub(origin, a);
        Vector3 mc, dc;
        m.crossInto(mc, axis);
        dir.crossInto(dc, axis);
        // The quadratic is scaled by the squared axis length, which saves normalizing the axis.
        // For radius 1, an axis of length 2 along y and a ray along -x from x = 5: qa = 4, qb =
        // -40, qc = 96, disc = 64, so t = (40 - 8) / 8 = 4.
        const float qa = dc.dot(dc);
        const float qb = 2.0f * mc.dot(dc);
        const float qc = mc.dot(mc) - radius * radius * axisLen2;
        const float disc = qb * qb - 4.0f * qa * qc;
        // qa is 0 when the ray runs parallel to the axis. From outside, such a ray can enter just
        // through an end sphere, so skipping the side loses nothing and avoids dividing by zero.
        if (qa > 0.0f && disc >= 0.0f) {
            const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
            // The entry root is enough. A start inside the endless cylinder but beyond an end of
            // the segment has a negative root here, and it can reach the capsule just through the
            // end sphere.
            if (t >= 0.0f && t <= best.distance) {
                const Vector3 p = testAdd(origin, testScale(dir, t));
                const float along = testSub(p, a).dot(axis) / axisLen2;
                // The root lies on an endless cylinder; outside 0 to 1 the point is past the
                // segment's ends, where the end spheres decide.
                if (along >= 0.0f && along <= 1.0f) {
                    best.distance = t;
                    best.normal = testSub(p, testAdd(a, testScale(axis, along)));
                    best.normal.normalize();
                    found = true;
                }
            }
        }
    }
    if (found) {
        hit = best;
    }
    return found;
}

// Against the axis-aligned box rounded by radius: the union of the box grown by radius along each axis
// alone and of the capsules around its twelve edges.
inline bool testRayRoundedBox(const Vector3& origin, const Vector3& dir, const Vector3& centre,
                              const Vector3& half, float radius, float limit, TestRayHit& hit) {
    // The rounded box is the set of points within radius of the plain box, so this one test covers
    // a start inside any of the pieces cast against below.
    if (testPointBoxDistanceSquared(origin, centre, half) <= radius * radius) {
        hit.distance = 0.0f;
        hit.normal = testScale(dir, -1.0f);
        return true;
    }
    bool found = false;
    TestRayHit best{limit, {0.0f, 0.0f, 0.0f}};
    TestRayHit candidate;
    for (int k = 0; k < 3; ++k) {
        // Growing one axis at a time moves the faces outwards but leaves the edges and corners
        // free. Growing all three at once would fill them out square and report hits too early
        // there.
        Vector3 grown = half;
        *grown.componentAt(k) += radius;
        if (testRayBox(origin, dir, centre, grown, best.distance, candidate)) {
            best = candidate;
            found = true;
        }
    }
    // With radius 0 the grown boxes are the box itself, and its edges add nothing to it.
    if (radius > 0.0f) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int corner = 0; corner < 4; ++corner) {
                Vector3 a = centre;
                Vector3 b = centre;
                int bit = 0;
                for (int k = 0; k < 3; ++k) {
                    if (k == axis) {
                        *a.componentAt(k) -= half[k];
                        *b.componentAt(k) += half[k];
                        continue;
                    }
                    // The bits of corner choose the sides on the two axes the edge does not run
                    // along. For axis = 1 and corner = 1, x takes bit 0 and goes to +half.x, z
                    // takes bit 1 and goes to -half.z: the edge along y at that corner.
                    const float sign = ((corner >> bit) & 1) ? 1.0f : -1.0f;
                    *a.componentAt(k) += sign * half[k];
                    *b.componentAt(k) += sign * half[k];
                    ++bit;
                }
                // The end spheres of these capsules also round the eight corners, so the corners
                // need no cast of their own.
                if (testRayCapsule(origin, dir, a, b, radius, best.distance, candidate)) {
                    best = candidate;
                    found = true;
                }
            }
        }
    }
    if (found) {
        hit = best;
    }
    return found;
}

// ---- the query object ----

class TestSweepQuery final : public SweepQueryUtility {
public:
    bool sweepBoxBox(const OrientedBox& moving, const OrientedBox& other, const Vector3& direction,
                     float limit, Vector3& impact, Vector3& normal, float& distance) override {
        ++calls;
        TestRayHit hit;
        // The rotations are not read. A box of half extent 1 at the origin moving along +x towards
        // an equal one at x = 5 becomes a point against half extent 2: it hits at distance 3 with
        // the normal -x.
        if (!testRayBox(moving.centre, direction, other.centre, testAdd(moving.extents, other.extents), limit,
                        hit)) {
            return false;
        }
        distance = hit.distance;
        normal = hit.normal;
        // The mover's centre at contact, pulled to the nearest point of the other box. With the
        // centre at x = 3 and the box spanning 4 to 6, the impact is at x = 4.
        const Vector3 p = testAdd(moving.centre, testScale(direction, hit.distance));
        for (int k = 0; k < 3; ++k) {
            *impact.componentAt(k) =
                std::clamp(p[k], other.centre[k] - other.extents[k], other.centre[k] + other.extents[k]);
        }
        return true;
    }

    bool sweepBoxCapsule(const OrientedBox& box, const Segment& capsule, float radius,
                         const Vector3& direction, float limit, float& distance, Vector3& normal) override {
        ++calls;
        const Vector3 centre = testScale(testAdd(capsule.first, capsule.second), 0.5f);
        // The capsule's segment is taken into the box and its radius goes into the rounding. A
        // segment from y = -1 to y = 1 adds 1 to half.y and nothing to the other axes.
        Vector3 half = box.extents;
        for (int k = 0; k < 3; ++k) {
            *half.componentAt(k) += std::fabs(capsule.second[k] - capsule.first[k]) * 0.5f;
        }
        TestRayHit hit;
        if (!testRayRoundedBox(centre, direction, box.centre, half, radius, limit, hit)) {
            return false;
        }
        distance = hit.distance;
        normal = hit.normal;
        return true;
    }

    bool sweepBoxSphere(const OrientedBox& box, const Vector3& centre, float radius, const Vector3& direction,
                        float limit, float& distance, Vector3& normal) override {
        ++calls;
        TestRayHit hit;
        if (!testRayRoundedBox(centre, direction, box.centre, box.extents, radius, limit, hit)) {
            return false;
        }
        distance = hit.distance;
        // The cast's normal points out of the box. Turned round, it points out of the sphere at
        // the contact, while sweepBoxCapsule hands the cast's normal on as it is; callers depend
        // on this difference.
        normal = testScale(hit.normal, -1.0f);
        return true;
    }

    bool sweepCapsuleCapsule(const Segment& a, float radiusA, const Segment& b, float radiusB,
                             const Vector3& direction, float limit, float& distance, Vector3& impact,
                             Vector3& normal) override {
        ++calls;
        // b's centre against a's segment lengthened by b's half length (the segments are parallel).
        const Vector3 centreB = testScale(testAdd(b.first, b.second), 0.5f);
        const Vector3 halfB = testScale(testSub(b.second, b.first), 0.5f);
        Vector3 axisA = testSub(a.second, a.first);
        const float lengthA = axisA.normalizeReturnLength();
        const float halfLengthB = halfB.length();
        // When a has no length it is a sphere with no direction to offer, so b's direction is
        // used.
        Vector3 axis = lengthA > 0.0f ? axisA : halfB;
        axis.normalize();
        const Vector3 centreA = testScale(testAdd(a.first, a.second), 0.5f);
        // Half of each length, since the segment is built outwards from a's centre in both
        // directions. If a is 2 long and b is 1 long, reach is 1 + 0.5 = 1.5.
        const float reach = lengthA * 0.5f + halfLengthB;
        const Vector3 start = testSub(centreA, testScale(axis, reach));
        const Vector3 end = testAdd(centreA, testScale(axis, reach));
        TestRayHit hit;
        // Both radii go to the fixed capsule, so b shrinks to the single point at its centre and
        // one ray answers the sweep.
        if (!testRayCapsule(centreB, direction, start, end, radiusA + radiusB, limit, hit)) {
            return false;
        }
        distance = hit.distance;
        normal = testScale(hit.normal, -1.0f);
        const Vector3 p = testAdd(centreB, testScale(direction, hit.distance));
        // hit.normal points from a towards b, so stepping back along it by radiusB from b's centre
        // leads to b's side that faces a.
        impact = testSub(p, testScale(hit.normal, radiusB));
        return true;
    }

    bool sweepSphereCapsule(const Vector3& centre, float radius, const Segment& capsule, float capsuleRadius,
                            const Vector3& direction, float limit, float& distance, Vector3& impact,
                            Vector3& normal) override {
        ++calls;
        TestRayHit hit;
        // The sphere becomes a point and its radius thickens the capsule: radii of 0.5 and 0.25
        // make a cast against radius 0.75.
        if (!testRayCapsule(centre, direction, capsule.first, capsule.second, radius + capsuleRadius, limit,
                            hit)) {
            return false;
        }
        distance = hit.distance;
        normal = testScale(hit.normal, -1.0f);
        const Vector3 p = testAdd(centre, testScale(direction, hit.distance));
        // From the sphere's centre at contact back along the outward normal by the sphere's own
        // radius, which is the point where the two surfaces meet.
        impact = testSub(p, testScale(hit.normal, radius));
        return true;
    }

    bool sweepBoxTriangles(uint32_t count, const TriangleVertices* world, const float* edges,
                           const uint32_t* flags, const MinMaxBox& box, const Vector3& direction, float limit,
                           Vector3& impact, Vector3& normal, float& distance, uint32_t& hitIndex,
                           uint32_t hint) override {
        ++calls;
        // The pointers are kept for tests to compare, not the data behind them, so they may be
        // read through just as long as the caller's arrays live.
        lastEdges = edges;
        lastFlags = flags;
        lastHint = hint;
        const Vector3 centre = testScale(testAdd(box.minimum, box.maximum), 0.5f);
        const Vector3 half = testScale(testSub(box.maximum, box.minimum), 0.5f);
        return sweepTriangles(count, world, direction, limit, impact, normal, distance, hitIndex,
                              [&](const Vector3& n) {
                                  // The box's point deepest along -n (a face or edge centre when n has
                                  // zero components).
                                  Vector3 p = centre;
                                  for (int k = 0; k < 3; ++k) {
                                      // For a floor with n = (0, 1, 0) this lowers y by half.y and
                                      // leaves x and z alone, giving the centre of the bottom
                                      // face.
                                      const float s = n[k] > 0.0f ? 1.0f : (n[k] < 0.0f ? -1.0f : 0.0f);
                                      *p.componentAt(k) -= s * half[k];
                                  }
                                  return p;
                              });
    }

    bool sweepCapsuleTriangles(uint32_t upAxis, uint32_t count, const TriangleVertices* world,
                               const uint32_t* flags, const Vector3& centre, float radius, float height,
                               const Vector3& direction, float limit, Vector3& impact, Vector3& normal,
                               float& distance, uint32_t& hitIndex, uint32_t hint) override {
        ++calls;
        lastFlags = flags;
        lastHint = hint;
        // height is the distance between the centres of the two end caps, without the caps
        // themselves. With height 2 and radius 0.5 the ends lie 1 above and below the centre, and
        // the lowest point is 1.5 below it.
        Vector3 a = centre;
        Vector3 b = centre;
        *a.componentAt(static_cast<int>(upAxis)) += height * 0.5f;
        *b.componentAt(static_cast<int>(upAxis)) -= height * 0.5f;
        return sweepTriangles(
            count, world, direction, limit, impact, normal, distance, hitIndex, [&](const Vector3& n) {
                // The end further along -n is the deeper one. When both are equally deep, as
                // against a wall parallel to the capsule, the centre stands for the whole side.
                const Vector3& end = a.dot(n) < b.dot(n) ? a : (b.dot(n) < a.dot(n) ? b : centre);
                return testSub(end, testScale(n, radius));
            });
    }

    void closestPointOnBox(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                           const Matrix3x3& rotation, Vector3& closest) override {
        Vector3 local;
        // The transpose of a rotation is its inverse, so this turns the offset from the centre
        // into the box's own axes, where the box is a plain range on each axis.
        rotation.transposeTransformInto(testSub(point, centre), local);
        // The clamped point stays in the box's own axes and relative to its centre; it is not
        // turned back to world axes. A point inside the box is its own closest point.
        for (int k = 0; k < 3; ++k) {
            *closest.componentAt(k) = std::clamp(local[k], -halfExtents[k], halfExtents[k]);
        }
    }

    void closestPointSegmentBox(const Segment& segment, const Vector3& centre, const Vector3& halfExtents,
                                const Matrix3x3& rotation, float& parameter, Vector3& boxPoint) override {
        // The distance to the box along the segment is convex: a ternary search finds its minimum.
        Vector3 a, b;
        // Both ends go into the box's frame once, so the search below can treat the box as
        // axis-aligned and centred on the origin. boxPoint is given in that frame too.
        rotation.transposeTransformInto(testSub(segment.first, centre), a);
        rotation.transposeTransformInto(testSub(segment.second, centre), b);
        const Vector3 zero{0.0f, 0.0f, 0.0f};
        auto at = [&](float t) { return testAdd(a, testScale(testSub(b, a), t)); };
        float lo = 0.0f;
        float hi = 1.0f;
        // Each pass keeps two thirds of the range, so a hundred passes shrink it far below what a
        // float can tell apart.
        for (int i = 0; i < 100; ++i) {
            const float m1 = lo + (hi - lo) / 3.0f;
            const float m2 = hi - (hi - lo) / 3.0f;
            // An equal distance drops the upper third, so where a stretch of the segment is
            // equally near, the result goes to the end of it nearest segment.first. For a segment
            // wholly inside the box that is a parameter of about 0.
            if (testPointBoxDistanceSquared(at(m1), zero, halfExtents) <=
                testPointBoxDistanceSquared(at(m2), zero, halfExtents)) {
                hi = m2;
            } else {
                lo = m1;
            }
        }
        parameter = (lo + hi) * 0.5f;
        const Vector3 p = at(parameter);
        for (int k = 0; k < 3; ++k) {
            *boxPoint.componentAt(k) = std::clamp(p[k], -halfExtents[k], halfExtents[k]);
        }
    }

    // Counts the sweeps, misses included; the two closest-point methods leave it alone.
    uint32_t calls = 0;
    // Set by the box sweep against triangles. The capsule sweep takes no edges, so after one of
    // those this still holds the pointer from the last box sweep.
    const float* lastEdges = nullptr;
    const uint32_t* lastFlags = nullptr;
    uint32_t lastHint = 0;

private:
    // Plane sweeps of the volume's deepest point (support(n) for the normal n facing the motion) against
    // each triangle's face; the earliest hit wins, the lower index on a tie.
    template <typename Support>
    static bool sweepTriangles(uint32_t count, const TriangleVertices* world, const Vector3& direction,
                               float limit, Vector3& impact, Vector3& normal, float& distance,
                               uint32_t& hitIndex, Support support) {
        bool found = false;
        float best = limit;
        for (uint32_t i = 0; i < count; ++i) {
            const TriangleVertices& tri = world[i];
            Vector3 n;
            testSub(tri.b, tri.a).crossInto(n, testSub(tri.c, tri.a));
            // A triangle with no area has no normal and cannot be hit.
            if (n.normalizeReturnLength() == 0.0f) {
                continue;
            }
            const float approach = n.dot(direction);
            // Motion parallel to the plane never reaches it, and the division for t below would be
            // by zero.
            if (approach == 0.0f) {
                continue;
            }
            // The winding decides which way the cross product points. Turning it against the
            // motion lets either side be hit and makes support(n) return the leading point of the
            // volume.
            if (approach > 0.0f) {
                n.negateInPlace();
            }
            const Vector3 deepest = support(n);
            // The height of the leading point above the plane. A box of half extent 1 at y = 3
            // falling onto a floor at y = 0 has its lowest point at 2, so gap = 2 and, moving
            // straight down, t = 2.
            const float gap = testSub(deepest, tri.a).dot(n);
            if (gap < 0.0f) {
                // A volume already past the triangle's plane does not hit it.
                continue;
            }
            const float t = gap / -n.dot(direction);
            // Until something is found, a hit at exactly limit is accepted; after that an equal t
            // is refused, which keeps the lower index.
            if (t > best || (found && t == best)) {
                continue;
            }
            const Vector3 p = testAdd(deepest, testScale(direction, t));
            // Reaching the plane is not enough: the point has to land on the triangle's face. The
            // outputs are written after this test, so a sweep that hits nothing leaves them as
            // they were.
            if (!insideTriangle(p, tri, n)) {
                continue;
            }
            best = t;
            found = true;
            hitIndex = i;
            impact = p;
            normal = n;
        }
        if (found) {
            distance = best;
        }
        return found;
    }

    static bool insideTriangle(const Vector3& p, const TriangleVertices& tri, const Vector3& n) {
        const Vector3* corners[3] = {&tri.a, &tri.b, &tri.c};
        // Holds the side of the first edge that p is clearly on. The point is inside when no later
        // edge puts it on the other side, which works for either winding.
        int sign = 0;
        for (int k = 0; k < 3; ++k) {
            Vector3 edgeCross;
            testSub(*corners[(k + 1) % 3], *corners[k]).crossInto(edgeCross, testSub(p, *corners[k]));
            const float side = edgeCross.dot(n);
            const int s = side > 0.0f ? 1 : (side < 0.0f ? -1 : 0);
            // A point exactly on an edge's line gives 0 and takes no side, so points on the border
            // count as inside.
            if (s != 0) {
                if (sign != 0 && s != sign) {
                    return false;
                }
                sign = s;
            }
        }
        return true;
    }
};

// ---- scene, actors, shapes ----

class TestPhysicsActor;

// The shape's one pose is position and orientation, which serve as both the local and the world
// pose. The pose setters ignore their argument, so a shape moves when those fields are written, by
// a test or by TestPhysicsActor::moveToPosition.
class TestPhysicsShape final : public PhysicsShape {
public:
    explicit TestPhysicsShape(int32_t shapeType) : kind(shapeType) {
        position.setZero();
        orientation.setIdentity();
        halfExtents.set(0.5f, 0.5f, 0.5f);
    }

    // What the controllers read through the common shape operations.
    int32_t getType() const override { return kind; }
    uint16_t getGroup() const override { return static_cast<uint16_t>(collisionGroup); }
    uint32_t readFlag(uint32_t bits) const override { return flags & bits; }
    void getWorldPosition(Vector3& out) const override { out = position; }
    void getWorldOrientation(Matrix3x3& out) const override { out = orientation; }
    // The common operations the controllers never call.
    PhysicsActor* getActor() const override { return nullptr; }
    void setGroup(uint16_t value) override { collisionGroup = value; }
    void getWorldBounds(MinMaxBox& out) const override { out = bounds(); }
    void setFlag(uint32_t flag, bool value) override { flags = value ? (flags | flag) : (flags & ~flag); }
    void setLocalPose(const Matrix3x4&) override {}
    void setLocalPosition(const Vector3&) override {}
    void setLocalOrientation(const Matrix3x3&) override {}
    void getLocalPose(Matrix3x4& out) const override { out.setParts(orientation, position); }
    void getLocalPosition(Vector3& out) const override { out = position; }
    void getLocalOrientation(Matrix3x3& out) const override { out = orientation; }
    void setWorldPose(const Matrix3x4&) override {}
    void setWorldPosition(const Vector3&) override {}
    void setWorldOrientation(const Matrix3x3&) override {}
    void getWorldPose(Matrix3x4& out) const override { out.setParts(orientation, position); }
    void setMaterialIndex(uint16_t) override {}
    uint16_t getMaterialIndex() const override { return 0; }
    void setContactTolerance(float) override {}
    float getContactTolerance() const override { return 0.0f; }
    void setSweptMesh(SweptCollisionMesh*) override {}
    SweptCollisionMesh* getSweptMesh() const override { return nullptr; }
    void setName(const char*) override {}
    // Matches the exact type alone, so a result that is not null is this same shape.
    PhysicsShape* isKind(int32_t value) override { return value == kind ? this : nullptr; }
    const char* getName() const override { return nullptr; }
    ShapeCoreInterface* getCoreCopy() const override { return nullptr; }
    bool raycast(const PhysicsRay&, float, uint32_t, ShapeRaycastHit&, bool) const override { return false; }
    bool checkCollidersInSphere(const Sphere&) const override { return false; }
    bool checkOverlapBox(const OrientedBox&) const override { return false; }
    bool checkOverlapCapsule(const Segment&, float) const override { return false; }
    bool checkOverlapBounds(const MinMaxBox&) const override { return false; }
    void setFilterMask(const uint32_t*) override {}
    void getFilterMask(uint32_t* out) const override { out[0] = out[1] = out[2] = out[3] = 0; }
    void setAuxiliaryWord(uint32_t) override {}
    uint32_t getAuxiliaryWord() const override { return 0; }
    void worldSphere(Vector3& centre, float& r) const override {
        centre = position;
        r = radius;
    }
    void worldBox(OrientedBox& out) const override { out.set(position, halfExtents, orientation); }
    void worldCapsule(Vector3& start, Vector3& end, float& r) const override {
        Vector3 axis;
        // Column 1 of the rotation is the shape's y axis in world space. start is the lower end
        // along it, and height spans the segment without the caps: the defaults, height 1 and
        // radius 0.5, make a capsule 2 tall.
        orientation.columnInto(1, axis);
        start = testSub(position, testScale(axis, height * 0.5f));
        end = testAdd(position, testScale(axis, height * 0.5f));
        r = radius;
    }
    // These three setters take effect at once, because bounds() and the world getters read the
    // same fields.
    void setBoxDimensions(const Vector3& value) override { halfExtents = value; }
    void setCapsuleRadius(float value) override { radius = value; }
    void setCapsuleHeight(float value) override { height = value; }
    bool overlapTriangles(const MinMaxBox& box, uint32_t option, uint32_t& count,
                          const uint32_t*& indices) override {
        // Recorded before the refusal, so a test can see which option was asked for even when the
        // query is made to fail. On refusal count and indices are left unset.
        lastOverlapOption = option;
        if (refuseTriangleQuery) {
            return false;
        }
        // The list handed out lives in this member, so the next query on the same shape overwrites
        // what an earlier indices pointer leads to.
        overlapIndices.clear();
        for (uint32_t i = 0; i < triangles.size(); ++i) {
            MinMaxBox bounds;
            bounds.clearToEmpty();
            for (const Vector3* corner : {&triangles[i].a, &triangles[i].b, &triangles[i].c}) {
                Vector3 turned;
                orientation.transformInto(*corner, turned);
                const Vector3 p = testAdd(turned, position);
                bounds.minimum.minimize(p);
                bounds.maximum.maximize(p);
            }
            // Compares the triangle's bounding box, not the triangle itself, so a slanted triangle
            // can be listed although it does not touch the box.
            if (overlaps(bounds, box)) {
                overlapIndices.push_back(i);
            }
        }
        count = static_cast<uint32_t>(overlapIndices.size());
        indices = overlapIndices.data();
        return true;
    }
    void triangle(TriangleVertices& world, float* edgeTriangle, uint32_t& flagsWord, uint32_t index, uint32_t,
                  uint32_t) const override {
        // index has to be below triangles.size(), as nothing checks it. The corners are turned by
        // orientation but not shifted by position, so they equal world coordinates while the shape
        // stands at the origin, where addQuad leaves it.
        const TriangleVertices& t = triangles[index];
        orientation.transformInto(t.a, world.a);
        orientation.transformInto(t.b, world.b);
        orientation.transformInto(t.c, world.c);
        if (edgeTriangle != nullptr) {
            for (int k = 0; k < 9; ++k) {
                // Marker values rather than geometry, so a test can tell which triangle a set of
                // nine floats came from: index 0 gives 0.5 to 8.5, index 1 gives 1 to 9.
                edgeTriangle[k] = static_cast<float>(index + 1) * 0.5f + static_cast<float>(k);
            }
        }
        // triangleFlags may be shorter than triangles; a triangle without an entry reads as 0.
        flagsWord = index < triangleFlags.size() ? triangleFlags[index] : 0;
    }
    TriangleMesh* triangleMesh() const override { return mesh; }
    ConvexMesh* convexMesh() const override { return convex; }

    // The world box of the shape's geometry.
    MinMaxBox bounds() const {
        MinMaxBox out;
        out.clearToEmpty();
        auto add = [&](const Vector3& p) {
            out.minimum.minimize(p);
            out.maximum.maximize(p);
        };
        switch (kind) {
        case kShapeSphere:
            add(testSub(position, Vector3{radius, radius, radius}));
            add(testAdd(position, Vector3{radius, radius, radius}));
            break;
        case kShapeBox:
            // orientation plays no part here, so the bounds fit a box with identity rotation.
            add(testSub(position, halfExtents));
            add(testAdd(position, halfExtents));
            break;
        case kShapeCapsule: {
            Vector3 a, b;
            float r;
            worldCapsule(a, b, r);
            add(testSub(a, Vector3{r, r, r}));
            add(testAdd(a, Vector3{r, r, r}));
            add(testSub(b, Vector3{r, r, r}));
            add(testAdd(b, Vector3{r, r, r}));
            break;
        }
        case kShapeConvex:
            // Without a convex mesh the loop adds no point and the bounds stay empty.
            for (uint32_t i = 0; convex != nullptr && i < convex->hull.vertexCount; ++i) {
                Vector3 turned;
                orientation.transformInto(convex->hull.vertices[i], turned);
                add(testAdd(turned, position));
            }
            break;
        // Triangle meshes and height fields both end up here, since both keep their geometry in
        // triangles.
        default:
            for (const TriangleVertices& t : triangles) {
                for (const Vector3* corner : {&t.a, &t.b, &t.c}) {
                    Vector3 turned;
                    orientation.transformInto(*corner, turned);
                    add(testAdd(turned, position));
                }
            }
            break;
        }
        return out;
    }

    // Touching boxes count as overlapping, because the comparisons include equality.
    static bool overlaps(const MinMaxBox& a, const MinMaxBox& b) {
        return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y &&
               b.minimum.y <= a.maximum.y && a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
    }

    int32_t kind;
    int32_t collisionGroup = 0;
    uint32_t flags = 0;
    // Set by createActor and left false for shapes a test adds; it decides which of the two filter
    // bits an overlap query needs in order to find the shape.
    bool dynamic = false;
    Vector3 position;
    Matrix3x3 orientation;
    float radius = 0.5f;
    float height = 1.0f; // capsule: along the shape's y axis
    Vector3 halfExtents;
    std::vector<TriangleVertices> triangles; // in the shape's frame
    std::vector<uint32_t> triangleFlags;
    TriangleMesh* mesh = nullptr;
    ConvexMesh* convex = nullptr;
    bool refuseTriangleQuery = false;
    uint32_t lastOverlapOption = 0;
    std::vector<uint32_t> overlapIndices;
    // Set by createActor and null for shapes a test adds. It does not own the actor; the actor
    // owns this shape.
    TestPhysicsActor* owner = nullptr;
};

// Owns its one shape and logs what is done to it. It is ready for use once createActor has filled
// in shape and shapeList.
class TestPhysicsActor final : public NullPhysicsActor {
public:
    PhysicsShape* const* getShapes() const override { return shapeList; }
    void moveToPosition(const Vector3& target) override {
        targets.push_back(target);
        // The move takes effect at once, with no simulation step in between, so the next overlap
        // query already sees the shape at its target.
        shape->position = target;
    }
    void setActorFlag(uint32_t flag) override {
        actorFlags |= flag;
        // Counts calls, not changes: setting a flag that is already set still adds one, so a test
        // can notice redundant calls.
        ++flagCalls;
    }
    void unsetActorFlag(uint32_t flag) override {
        actorFlags &= ~flag;
        ++flagCalls;
    }

    std::unique_ptr<TestPhysicsShape> shape;
    PhysicsShape* shapeList[1] = {nullptr};
    Matrix3x4 pose;
    std::vector<Vector3> targets;
    uint32_t actorFlags = 0;
    uint32_t flagCalls = 0;
};

// What one PhysicsScene::createActor call passed.
struct TestActorRequest {
    Matrix3x4 pose;
    // When false, the mass frame, mass, body flags and iteration count below were not passed, and
    // the plain numbers among them read 0.
    bool hasBody;
    Matrix3x4 massFrame;
    float mass;
    uint32_t bodyFlags;
    uint32_t iterationCount;
    float density;
    // The number of shapes in the descriptor; the shape fields that follow describe the first of
    // them.
    uint32_t shapeCount;
    int32_t shapeType;
    Matrix3x4 shapePose;
    uint32_t shapeFlags;
    uint32_t shapeGroup;
    uint32_t shapeMaterial;
    uint32_t shapeUserWord;
    Vector3 boxDimensions;
    float capsuleRadius;
    float capsuleHeight;
};

// What one overlapBoxShapes call passed and how many shapes it returned. groupsMask is the
// caller's own pointer, so what it leads to may be gone by the time a test looks at the log.
struct TestOverlapQuery {
    MinMaxBox box;
    uint32_t filter;
    uint32_t capacity;
    uint32_t activeGroups;
    const uint32_t* groupsMask;
    uint32_t found;
};

class TestPhysicsScene final : public PhysicsScene {
public:
    // Each shape is allocated on its own, so the returned reference stays valid while more shapes
    // are added. Its place in order, and so in query results, follows the order of the calls.
    TestPhysicsShape& addShape(int32_t type) {
        shapesOwned.push_back(std::make_unique<TestPhysicsShape>(type));
        order.push_back(shapesOwned.back().get());
        return *shapesOwned.back();
    }
    TestPhysicsShape& addBox(const Vector3& centre, const Vector3& half) {
        TestPhysicsShape& s = addShape(kShapeBox);
        s.position = centre;
        s.halfExtents = half;
        return s;
    }
    TestPhysicsShape& addSphere(const Vector3& centre, float r) {
        TestPhysicsShape& s = addShape(kShapeSphere);
        s.position = centre;
        s.radius = r;
        return s;
    }
    // A capsule along the world's y axis.
    TestPhysicsShape& addCapsule(const Vector3& centre, float r, float h) {
        TestPhysicsShape& s = addShape(kShapeCapsule);
        s.position = centre;
        s.radius = r;
        s.height = h;
        return s;
    }
    // A triangle mesh of the quad a, b, c, d (two triangles a b c and a c d) at the origin.
    TestPhysicsShape& addQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                              int32_t type = kShapeTriangleMesh) {
        TestPhysicsShape& s = addShape(type);
        // The two triangles share the diagonal from a to c, so the corners have to be given in
        // order around the quad, in either direction.
        s.triangles.push_back(TriangleVertices{a, b, c});
        s.triangles.push_back(TriangleVertices{a, c, d});
        s.triangleFlags = {7, 7};
        return s;
    }
    void neverCollide(const PhysicsShape* a, const PhysicsShape* b) {
        // Stored both ways round, so pairFlags finds the pair with one lookup whichever shape is
        // named first.
        excludedPairs.insert({a, b});
        excludedPairs.insert({b, a});
    }

    PhysicsActor* createActor(const ActorDescriptor& descriptor) override {
        // The braces zero the plain numbers, so those that do not apply read 0, such as the
        // capsule radius of a box.
        TestActorRequest request{};
        request.pose = descriptor.worldPose;
        request.hasBody = descriptor.body != nullptr;
        if (descriptor.body != nullptr) {
            request.massFrame = descriptor.body->massFrame;
            request.mass = descriptor.body->mass;
            request.bodyFlags = descriptor.body->flags;
            request.iterationCount = descriptor.body->solverPassCount;
        }
        request.density = descriptor.density;
        request.shapeCount = descriptor.shapes.size();
        const ShapeDescriptor* shape = descriptor.shapes.size() != 0 ? descriptor.shapes.at(0) : nullptr;
        if (shape != nullptr) {
            request.shapeType = shape->type;
            request.shapePose = shape->localPose;
            request.shapeFlags = shape->flags;
            request.shapeGroup = shape->group;
            request.shapeMaterial = shape->materialIndex;
            request.shapeUserWord = shape->auxiliaryWord;
            if (shape->type == kShapeBox) {
                request.boxDimensions = static_cast<const BoxShapeDescriptor*>(shape)->dimensions;
            } else if (shape->type == kShapeCapsule) {
                request.capsuleRadius = static_cast<const CapsuleShapeDescriptor*>(shape)->radius;
                request.capsuleHeight = static_cast<const CapsuleShapeDescriptor*>(shape)->height;
            }
        }
        // Logged before the refusal below, so a failed creation still leaves its request behind
        // for a test to check.
        requests.push_back(request);
        if (refuseActors || shape == nullptr) {
            return nullptr;
        }
        auto actor = std::make_unique<TestPhysicsActor>();
        actor->pose = descriptor.worldPose;
        actor->shape = std::make_unique<TestPhysicsShape>(shape->type);
        TestPhysicsShape& s = *actor->shape;
        s.owner = actor.get();
        s.dynamic = true;
        s.userWord = shape->auxiliaryWord;
        s.collisionGroup = static_cast<int32_t>(shape->group);
        // The shape takes the actor's world pose directly. The shape's own local pose is kept in
        // the request but not applied here.
        s.position = descriptor.worldPose.translation;
        s.orientation = descriptor.worldPose.rotation;
        if (shape->type == kShapeBox) {
            s.halfExtents = request.boxDimensions;
        } else {
            // Any type other than a box takes these two numbers, which are 0 unless the descriptor
            // was a capsule's.
            s.radius = request.capsuleRadius;
            s.height = request.capsuleHeight;
        }
        // getShapes hands out this one-element array. The shape lives on the heap, so its address
        // here and in order survives moving the actor into the list.
        actor->shapeList[0] = &s;
        order.push_back(&s);
        actors.push_back(std::move(actor));
        return actors.back().get();
    }

    void releaseActor(PhysicsActor* actor) override {
        // Counts calls, including one for an actor that this scene does not hold.
        ++releasedActors;
        for (auto it = actors.begin(); it != actors.end(); ++it) {
            if (it->get() == actor) {
                // The pointer has to leave order first: erasing the actor destroys its shape, and
                // the next query would follow a dead pointer. The return matters as well, since
                // the erase invalidates the iterator.
                order.erase(std::find(order.begin(), order.end(), (*it)->shape.get()));
                actors.erase(it);
                return;
            }
        }
    }

    uint32_t shapeCount() const override { return static_cast<uint32_t>(order.size()); }

    uint32_t overlapBoxShapes(const MinMaxBox& box, uint32_t shapeFilter, uint32_t capacity,
                              PhysicsShape** out, void*, uint32_t activeGroups, const uint32_t* groupsMask,
                              void*) override {
        uint32_t found = 0;
        for (TestPhysicsShape* s : order) {
            // Tested before each shape, so out is never written past capacity, and a capacity of 0
            // finds nothing. A result equal to capacity does not tell whether more shapes would
            // have matched.
            if (found == capacity) {
                break;
            }
            // A shape has to pass the static or dynamic filter, the group test and the bounds
            // test. The group uses its low five bits to pick a bit of activeGroups, so group 33
            // tests bit 1.
            const uint32_t kindBit = s->dynamic ? kShapeFilterDynamic : kShapeFilterStatic;
            if ((shapeFilter & kindBit) == 0 ||
                (activeGroups & (1u << (static_cast<uint32_t>(s->collisionGroup) & 31u))) == 0 ||
                !TestPhysicsShape::overlaps(s->bounds(), box)) {
                continue;
            }
            out[found++] = s;
        }
        // Logged for every call, even one that finds nothing; found is the number of pointers
        // written to out.
        queries.push_back(TestOverlapQuery{box, shapeFilter, capacity, activeGroups, groupsMask, found});
        return found;
    }

    uint32_t pairFlags(const PhysicsShape* a, const PhysicsShape* b) const override {
        return excludedPairs.count({a, b}) != 0 ? kPairFlagNeverCollide : 0;
    }

    // An unchecked cast, valid for actors that this scene's createActor returned.
    TestPhysicsActor* actorOf(PhysicsActor* actor) const { return static_cast<TestPhysicsActor*>(actor); }

    std::vector<std::unique_ptr<TestPhysicsShape>> shapesOwned;
    std::vector<std::unique_ptr<TestPhysicsActor>> actors;
    std::vector<TestPhysicsShape*> order; // every shape, in the order queries find them
    std::set<std::pair<const PhysicsShape*, const PhysicsShape*>> excludedPairs;
    std::vector<TestActorRequest> requests;
    std::vector<TestOverlapQuery> queries;
    uint32_t releasedActors = 0;
    bool refuseActors = false;
};

// ---- a world for controller tests ----

// Active groups with every group set.
inline constexpr uint32_t kTestAllGroups = 0xFFFFFFFF;

// The SDK's services over a counting allocator, the test scene with its query object installed in the
// root layer's slot, and a controller manager. stop() releases the manager and the services and checks
// nothing was left allocated (the caller asserts on its answer).
struct ControllerTestWorld {
    // Has to succeed before addCapsule or addBox, which use manager. If the manager cannot be
    // created, the services and the root slot stay set until stop() undoes them.
    bool start() {
        int32_t error = 0;
        services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
        if (services == nullptr) {
            return false;
        }
        // The slot keeps a pointer to a member of this world, so the world must not be moved or
        // destroyed until stop() has cleared it.
        setSdkRootSlot(&query);
        manager = createControllerManager(&allocator);
        return manager != nullptr;
    }
    // True when every block came back.
    bool stop() {
        // Taken down in the reverse order of start(): the manager goes while the query and the
        // services are still in place, the services last.
        releaseControllerManager(manager);
        manager = nullptr;
        setSdkRootSlot(nullptr);
        if (services != nullptr) {
            services->release();
            services = nullptr;
        }
        // Read after everything is released, since a block still held by the manager or the
        // services would count as live. The scene's own shapes and actors come from the ordinary
        // heap and do not show up here.
        return allocator.liveBlocks() == 0;
    }

    // The caller's descriptor supplies the remaining settings; position, radius and height in it
    // are overwritten by the arguments. A null from createController stays null through the cast.
    CapsuleController* addCapsule(const ExtendedVector3& at, float radius, float height,
                                  CapsuleControllerDescriptor descriptor = {}) {
        descriptor.position = at;
        descriptor.radius = radius;
        descriptor.height = height;
        return static_cast<CapsuleController*>(manager->createController(descriptor, &scene));
    }
    // Works like addCapsule: position and extents replace whatever the descriptor held, and its
    // other settings pass through unchanged.
    BoxController* addBox(const ExtendedVector3& at, const Vector3& extents,
                          BoxControllerDescriptor descriptor = {}) {
        descriptor.position = at;
        descriptor.extents = extents;
        return static_cast<BoxController*>(manager->createController(descriptor, &scene));
    }

    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    PhysicsServices* services = nullptr;
    TestPhysicsScene scene;
    TestSweepQuery query;
    ControllerManager* manager = nullptr;
};

} // namespace vireo::physicssdk
