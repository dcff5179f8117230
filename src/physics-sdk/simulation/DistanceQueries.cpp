/*
 * Answers closest-point and intersection questions, mostly by passing them to the primitives
 * library with the arguments rearranged. Box queries transpose the rotation on the way in; the
 * segment pair and triangle queries reorder arguments or results. Two are solved here instead: the
 * closest points of two segments and the meeting point of two coplanar lines. No state is kept
 * between calls.
 */
#include "physics-sdk/simulation/DistanceQueries.h"

#include "physics-sdk/primitives/DistanceTests.h"

#include <cmath>

namespace vireo::physicssdk::simulation {

namespace {

// The primitives library takes a box's axes as the rows of a matrix: the transpose of a column box's
// rotation.
Matrix3x3 distanceRowAxes(const Matrix3x3& rotation) {
    Matrix3x3 rows;
    rotation.transposeInto(rows);
    return rows;
}

// s clamped to [0, 1], a value that is not a number becoming 0.
float distanceClampUnit(float s) {
    // The test is negated because NaN fails every comparison: written as s <= 0 it would let NaN
    // through to the return below.
    if (!(s > 0.0f)) {
        return 0.0f;
    }
    return s > 1.0f ? 1.0f : s;
}

} // namespace

float pointBoxSquaredDistance(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                              const Matrix3x3& rotation, Vector3* closestBox) {
    return physicssdk::pointBoxSquaredDistance(point, centre, distanceRowAxes(rotation), halfExtents,
                                               closestBox);
}

float lineBoxSquaredDistance(const Line& line, const OrientedBox& box, float* t, float* x, float* y,
                             float* z) {
    Vector3 closest;
    const float squared = physicssdk::lineBoxSquaredDistance(
        line.origin, line.direction, box.centre, distanceRowAxes(box.rotation), box.extents, t, &closest);
    if (x != nullptr) {
        *x = closest.x;
    }
    if (y != nullptr) {
        *y = closest.y;
    }
    if (z != nullptr) {
        *z = closest.z;
    }
    return squared;
}

float segmentBoxSquaredDistance(const Segment& segment, const Vector3& centre, const Vector3& halfExtents,
                                const Matrix3x3& rotation, float* r, Vector3* closestBox) {
    return physicssdk::segmentBoxSquaredDistance(segment, centre, distanceRowAxes(rotation), halfExtents, r,
                                                 closestBox);
}

float segmentSegmentSquaredDistance(const Segment& a, const Segment& b, float* ra, float* rb) {
    // The primitives library answers the second segment's parameter first.
    return physicssdk::segmentSegmentSquaredDistance(a, b, rb, ra);
}

void closestPointsOfSegments(Vector3& onFirst, Vector3& onSecond, const Vector3& p, const Vector3& d1,
                             const Vector3& q, const Vector3& d2) {
    Vector3 r;
    q.subtractInto(r, p);
    const float a11 = d1.dot(d1), a22 = d2.dot(d2), a12 = d1.dot(d2), b1 = d1.dot(r), b2 = d2.dot(r);
    // At the minimum s a11 - t a12 = b1 and s a12 - t a22 = b2. Eliminating t gives this s, and
    // the second equation then gives t for the clamped s.
    float s = distanceClampUnit((b1 * a22 - b2 * a12) / (a11 * a22 - a12 * a12));
    float t = (s * a12 - b2) / a22;
    // Once t is clamped, s has to be solved again for that fixed end. With p = (0,0,0), d1 =
    // (4,0,0), q = (1,1,0), d2 = (1,1,0), s starts at 0 and t at -1; t becomes 0 and s 4/16 =
    // 0.25, giving (1,0,0) and (1,1,0). A second segment of zero length makes t 0/0, which the NaN
    // test sends the same way.
    if (t < 0.0f || std::isnan(t)) {
        t = 0.0f;
        s = distanceClampUnit(b1 / a11);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = distanceClampUnit((b1 + a12) / a11);
    }
    onFirst.set(p.x + s * d1.x, p.y + s * d1.y, p.z + s * d1.z);
    onSecond.set(q.x + t * d2.x, q.y + t * d2.y, q.z + t * d2.z);
}

float segmentEdgeSquaredDistance(const Segment& segment, const Vector3& edgeOrigin, const Vector3& edgeVector,
                                 float* ra, float* rb) {
    Segment edge;
    edge.first = edgeOrigin;
    edgeOrigin.addInto(edge.second, edgeVector);
    // Goes through the wrapper above, whose swap keeps ra on the segment and rb on the edge.
    return simulation::segmentSegmentSquaredDistance(segment, edge, ra, rb);
}

float segmentTriangleSquaredDistance(const Segment& segment, const Vector3& p0, const Vector3& p1,
                                     const Vector3& p2, float* r, float* s, float* t) {
    // The library wants the triangle's first corner ahead of the segment.
    return physicssdk::segmentTriangleSquaredDistance(p0, segment, p1, p2, r, s, t);
}

void intersectCoplanarLines(const Vector3& a, const Vector3& da, const Vector3& b, const Vector3& db,
                            Vector3& point) {
    Vector3 n;
    da.crossProductInto(n, db);
    // The largest component of the normal divides best: x unless y or z is strictly larger.
    int k = std::fabs(n.y) > std::fabs(n.x) ? 1 : 0;
    if (std::fabs(n.z) > std::fabs(n[k])) {
        k = 2;
    }
    Vector3 w;
    Vector3 wCrossDb;
    b.subtractInto(w, a);
    w.crossProductInto(wCrossDb, db);
    // Crossing a + u da = b + v db with db removes v and leaves u n = (b - a) x db, so one
    // non-zero component of n is enough to find u.
    const float u = wCrossDb[k] / n[k];
    point.set(a.x + u * da.x, a.y + u * da.y, a.z + u * da.z);
}

} // namespace vireo::physicssdk::simulation
