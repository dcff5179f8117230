/*
 * Intersects rays with boxes, triangles, parallelograms, spheres and capsules, and finds when two
 * moving spheres touch. The box test narrows one entry and exit interval slab by slab and
 * remembers which face set the entry. The moving spheres are reduced to one relative motion whose
 * contact times are the roots of a quadratic. The parallelogram, prepared-triangle and capsule
 * entry points mainly rearrange arguments for shared routines.
 */
#include "physics-sdk/primitives/RayTests.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// One slab of the box test; false when it rules the ray out.
bool raySlab(int axis, const Vector3& direction, const Vector3& minimum, const Vector3& maximum,
             const Vector3& origin, float& tEntry, float& tExit, int& face) {
    const float d = direction[axis];
    // A direction this close to zero would make the divisions below blow up, so the slab only
    // checks that the origin lies between its planes and leaves the interval and face alone.
    if (d > kNegativeRayEpsilon && d < kRayEpsilon) {
        return !(origin[axis] < minimum[axis] || origin[axis] > maximum[axis]);
    }
    float t1 = (minimum[axis] - origin[axis]) / d;
    float t2 = (maximum[axis] - origin[axis]) / d;
    // Faces 0 to 2 are the minimum planes and 3 to 5 the maximum ones. For a slab from -1 to 1 on
    // x, origin -5 with direction 1 enters at t = 4 through face 0; origin 5 with direction -1
    // gives 6 and 4, which are swapped, so it enters through face 3.
    int candidate = axis;
    if (t1 > t2) {
        swapFloats(&t1, &t2);
        candidate = axis + 3;
    }
    if (t1 > tEntry) {
        tEntry = t1;
        face = candidate;
    }
    if (t2 < tExit) {
        tExit = t2;
    }
    return !(tExit < tEntry || tExit < kRayEpsilon);
}

} // namespace

bool intersectRayParallelogram(const Vector3& b, const Vector3& a, float& u, const Vector3& origin,
                               const Vector3& direction, const Vector3& c, float& t, float& v,
                               bool cullBackFaces) {
    Vector3 edge1, edge2, p;
    b.subtractInto(edge1, a);
    c.subtractInto(edge2, a);
    direction.crossInto(p, edge2);
    return intersectRayEdgesPrepared(a, origin, direction, edge1, edge2, p, edge1.dot(p), true, cullBackFaces,
                                     t, u, v);
}

bool intersectRayTrianglePrepared(const Vector3& a, const Vector3& origin, float& u, float& v,
                                  const Vector3& direction, const Vector3& edge1, const Vector3& edge2,
                                  const Vector3& p, float det, float& t, bool cullBackFaces) {
    // p must be direction x edge2 and det edge1 . p, as intersectRayParallelogram computes them;
    // the two calls otherwise differ only in the literal flag.
    return intersectRayEdgesPrepared(a, origin, direction, edge1, edge2, p, det, false, cullBackFaces, t, u,
                                     v);
}

int classifyRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a, const Vector3& b,
                        const Vector3& c, float& t, float& u, float& v) {
    Vector3 edge1, edge2, p, s, q;
    b.subtractInto(edge1, a);
    c.subtractInto(edge2, a);
    direction.crossInto(p, edge2);
    const float det = edge1.dot(p);
    // Testing both signs of det accepts triangles seen from either side. On this return t, u and v
    // are unwritten; on a miss only u and v are set.
    if (det > -kTriangleEpsilon && det < kTriangleEpsilon) {
        return kRayTriangleParallel;
    }
    const float inverse = 1.0f / det;
    origin.subtractInto(s, a);
    s.crossInto(q, edge1);
    u = s.dot(p) * inverse;
    v = direction.dot(q) * inverse;
    if (u < 0.0f || u > 1.0f || v < 0.0f || u + v > 1.0f) {
        return kRayTriangleMissed;
    }
    // The sign of t is not examined, so a triangle behind the origin also counts as a hit, with
    // negative t.
    t = edge2.dot(q) * inverse;
    return kRayTriangleHit;
}

bool solveQuadraticRoots(float a, float b, float c, float& first, float& second) {
    const float discriminant = b * b - 4.0f * a * c;
    // Written as a negation so that a NaN discriminant is refused too. The caller must pass a
    // nonzero a; for a positive one, first is the larger root.
    if (!(discriminant >= 0.0f)) {
        return false;
    }
    const float root = std::sqrt(discriminant);
    first = (root - b) / (2.0f * a);
    second = (-b - root) / (2.0f * a);
    return true;
}

bool movingSpheresOverlapInterval(float radius1, const Vector3& start1, const Vector3& end1, float radius2,
                                  const Vector3& start2, const Vector3& end2, float& t0, float& t1) {
    Vector3 motion1, motion2, d, w;
    end1.subtractInto(motion1, start1);
    end2.subtractInto(motion2, start2);
    start2.subtractInto(d, start1);
    motion2.subtractInto(w, motion1);
    const float reach = radius1 + radius2;
    const float dd = d.dot(d);
    if (reach * reach >= dd) {
        t0 = t1 = 0.0f;
        return true;
    }
    const float a = w.dot(w);
    if (a == 0.0f) {
        // The same motion: their distance never changes, and they are apart.
        return false;
    }
    float first = 0.0f, second = 0.0f;
    // Solves |d + t w| = reach. Radii 1 and 1, d = (10, 0, 0) and w = (-16, 0, 0) give a = 256, b
    // = -320, c = 96 and the times 0.5 and 0.75. The spheres start apart here, so both roots share
    // a sign; on success t0 lies in [0, 1] while t1 may exceed 1.
    if (!solveQuadraticRoots(a, 2.0f * w.dot(d), dd - reach * reach, first, second)) {
        return false;
    }
    t0 = minFloat(first, second);
    t1 = maxFloat(first, second);
    return !(t1 < 0.0f || t0 > 1.0f);
}

bool sweptSpheresOverlap(const Sphere& sphere1, const Vector3& motion1, const Sphere& sphere2,
                         const Vector3& motion2) {
    Vector3 end1, end2;
    sphere1.centre.addInto(end1, motion1);
    sphere2.centre.addInto(end2, motion2);
    float t0 = 0.0f, t1 = 0.0f;
    return movingSpheresOverlapInterval(sphere1.radius, sphere1.centre, end1, sphere2.radius, sphere2.centre,
                                        end2, t0, t1);
}

int intersectRayBoxSlabs(const Vector3& direction, float& tEntry, const Vector3& minimum,
                         const Vector3& maximum, const Vector3& origin, float& tExit) {
    tEntry = kNegativeUnlimited;
    tExit = kUnlimitedValue;
    // If the direction is near zero on all three axes no slab sets the face, and the answer is -1
    // wherever the origin lies.
    int face = -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (!raySlab(axis, direction, minimum, maximum, origin, tEntry, tExit, face)) {
            return -1;
        }
    }
    if (tExit < tEntry || tExit < kRayEpsilon) {
        return -1;
    }
    return face;
}

bool intersectRaySphere(const Vector3& origin, float& distance, const Vector3& direction,
                        float maximumDistance, const Vector3& centre, float radius) {
    Vector3 m;
    centre.subtractInto(m, origin);
    const float b = m.dot(direction);
    const float c = m.dot(m);
    const float rr = radius * radius;
    if (c <= rr) {
        distance = 0.0f;
        return true;
    }
    // The origin is outside here, so a centre level with or behind it means the ray cannot enter.
    // The second test drops spheres lying wholly beyond the range.
    if (b <= 0.0f || radius < b - maximumDistance) {
        return false;
    }
    // The direction must be unit length, as b is used as a distance along the ray and c - b^2 as
    // the squared distance from centre to line. With m = (5, 3, 0), direction x and radius 5, this
    // is 25 - 9 = 16 and the entry is at 5 - 4 = 1.
    const float discriminant = rr - (c - b * b);
    if (discriminant < 0.0f) {
        return false;
    }
    const float along = b - std::sqrt(discriminant);
    if (!(along <= maximumDistance)) {
        return false;
    }
    distance = along;
    return true;
}

uint32_t intersectRayCapsule(const Capsule& capsule, float* parameters, const Vector3& origin,
                             const Vector3& direction) {
    const CapsuleRecord record{capsule.segment.first, capsule.segment.second, capsule.radius};
    // parameters must have room for two floats, whatever count comes back.
    return intersectRayCapsule(origin, direction, record, parameters[0], parameters[1]);
}

} // namespace vireo::physicssdk
