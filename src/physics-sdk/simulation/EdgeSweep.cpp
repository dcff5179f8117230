/*
 * Slides a segment along a direction and finds where it meets an edge. The edge is first cut with
 * the plane the moving segment sweeps out, then the travel to that cut is solved in two
 * coordinates, and last the contact point is tested against the segment's ends. Both public sweeps
 * run this one routine and differ only in a tie flag.
 */
#include "physics-sdk/simulation/EdgeSweep.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

Vector3 edgeSweepNormalized(const Vector3& v) {
    Vector3 out = v;
    const float length = out.length();
    // A zero vector comes back unchanged, which the sweep relies on to reject degenerate input.
    if (length > 0.0f) {
        out.scaleInPlace(1.0f / length);
    }
    return out;
}

// The two coordinates kept when the dominant axis of m is dropped.
void edgeSweepKeptAxes(const Vector3& m, bool yOnTie, int& i, int& j) {
    const float ax = std::fabs(m.x);
    const float ay = std::fabs(m.y);
    const float az = std::fabs(m.z);
    const float larger = ax > ay ? ax : ay;
    // For m = (0.7, 0.7, 0) the flag decides: set, y is dropped and x, z stay; clear, x is dropped
    // and y, z stay.
    if (az > larger) {
        i = 0;
        j = 1;
    } else if (yOnTie ? ay >= ax : ay > ax) {
        i = 0;
        j = 2;
    } else {
        i = 1;
        j = 2;
    }
}

uint32_t edgeSweep(const Vector3& p0, const Vector3& p1, const Vector3& n, const Vector3& a, const Vector3& b,
                   float& distance, Vector3& point, bool yOnTie) {
    Vector3 d;
    p1.subtractInto(d, p0);
    Vector3 cross;
    const Vector3 m = edgeSweepNormalized(d.crossProductInto(cross, n));
    // The plane through p0 with normal m holds the segment and its motion.
    const float planeOffset = m.dot(p0);
    const float sa = m.dot(a) - planeOffset;
    const float sb = m.dot(b) - planeOffset;
    if (sa * sb > 0.0f) {
        return 0;
    }
    Vector3 edge;
    const Vector3 u = edgeSweepNormalized(b.subtractInto(edge, a));
    const float f = m.dot(u);
    // Zero for an edge parallel to the plane, and also when the segment is parallel to n or the
    // edge has no length, since m or u is then zero.
    if (f == 0.0f) {
        return 0;
    }
    // Where the edge crosses the plane.
    Vector3 c;
    u.scaledInto(c, sa / f);
    // The operand is copied because c is also the output.
    a.subtractInto(c, Vector3{c});
    int i = 0;
    int j = 0;
    edgeSweepKeptAxes(m, yOnTie, i, j);
    const float ci = c[i] - p0[i];
    const float cj = c[j] - p0[j];
    // Solves c - p0 = l n + k d with k eliminated. The divisor is, up to sign, the dropped and
    // therefore largest component of d x n. For p0 = (0,0,0), d = (2,0,0), n = (0,1,0), c =
    // (1,3,0), l = (3*2 - 1*0) / (1*2 - 0*0) = 3. The result counts in lengths of n, which is not
    // normalised here.
    const float l = (cj * d[i] - ci * d[j]) / (n[j] * d[i] - n[i] * d[j]);
    distance = l;
    if (l < 0.0f) {
        return 0;
    }
    Vector3 moved;
    n.scaledInto(moved, l);
    c.subtractInto(point, moved);
    Vector3 toStart;
    Vector3 toEnd;
    p0.subtractInto(toStart, point);
    p1.subtractInto(toEnd, point);
    // Strictly between the ends: a contact exactly at p0 or p1 gives a zero product and answers 0.
    return toStart.dot(toEnd) < 0.0f ? 1 : 0;
}

} // namespace

uint32_t sweepSegmentAgainstEdge(const Vector3& p0, const Vector3& p1, const Vector3& n, const Vector3& a,
                                 const Vector3& b, float& distance, Vector3& point) {
    return edgeSweep(p0, p1, n, a, b, distance, point, false);
}

uint32_t sweepSegmentAgainstEdgeForContacts(const Vector3& p0, const Vector3& p1, const Vector3& n,
                                            const Vector3& a, const Vector3& b, float& distance,
                                            Vector3& point) {
    return edgeSweep(p0, p1, n, a, b, distance, point, true);
}

void computeTriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& normal) {
    Vector3 ab;
    Vector3 ac;
    b.subtractInto(ab, a);
    c.subtractInto(ac, a);
    Vector3 cross;
    // Written only after all corners are read, so normal may be the same object as one of them.
    normal = edgeSweepNormalized(ab.crossProductInto(cross, ac));
}

} // namespace vireo::physicssdk
