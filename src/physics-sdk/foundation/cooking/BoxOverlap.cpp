#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// ---- triangle against box ----

float overlapMin3(float a, float b, float c) {
    return minFloat(minFloat(a, b), c);
}

float overlapMax3(float a, float b, float c) {
    return maxFloat(maxFloat(a, b), c);
}

// The box's own axes: the corners' extent on each axis against the half extent.
bool overlapSeparatedOnBoxFaces(const Vector3* u, const Vector3& h) {
    for (int axis = 0; axis < 3; ++axis) {
        const float low = overlapMin3(u[0][axis], u[1][axis], u[2][axis]);
        const float high = overlapMax3(u[0][axis], u[1][axis], u[2][axis]);
        if (low > h[axis] || high < -h[axis]) {
            return true;
        }
    }
    return false;
}

// The triangle's plane against the box's corners nearest to and farthest along its normal.
bool overlapSeparatedOnTrianglePlane(const Vector3* u, const Vector3& e0, const Vector3& e1,
                                     const Vector3& h) {
    Vector3 normal;
    e0.crossInto(normal, e1);
    const float d = -normal.dot(u[0]);
    Vector3 nearest, farthest;
    for (int axis = 0; axis < 3; ++axis) {
        const bool positive = normal[axis] > 0.0f;
        *nearest.componentAt(axis) = positive ? -h[axis] : h[axis];
        *farthest.componentAt(axis) = positive ? h[axis] : -h[axis];
    }
    return normal.dot(nearest) + d > 0.0f || normal.dot(farthest) + d < 0.0f;
}

// The projection of u on the cross product of a coordinate axis with edge e.
float overlapProjectOnEdgeAxis(int axis, const Vector3& e, const Vector3& u) {
    switch (axis) {
    case 0:
        return e.z * u.y - e.y * u.z;
    case 1:
        return e.x * u.z - e.z * u.x;
    default:
        return e.y * u.x - e.x * u.y;
    }
}

// The box's half width along that axis.
float overlapBoxRadiusOnEdgeAxis(int axis, const Vector3& e, const Vector3& h) {
    switch (axis) {
    case 0:
        return h.z * std::fabs(e.y) + h.y * std::fabs(e.z);
    case 1:
        return h.z * std::fabs(e.x) + h.x * std::fabs(e.z);
    default:
        return h.y * std::fabs(e.x) + h.x * std::fabs(e.y);
    }
}

// The nine axes edge x coordinate axis. On each, two of the corners project to the same value, so only
// the other two are projected: which two per edge and axis is in the table.
bool overlapSeparatedOnEdgeAxes(const Vector3* u, const Vector3* edges, const Vector3& h) {
    static const int kProjectedCorners[3][3][2] = {
        {{0, 2}, {0, 2}, {1, 2}}, // e0 = u1 - u0 on x, y, z
        {{0, 2}, {0, 2}, {0, 1}}, // e1 = u2 - u1
        {{0, 1}, {0, 1}, {1, 2}}, // e2 = u0 - u2
    };
    for (int edge = 0; edge < 3; ++edge) {
        for (int axis = 0; axis < 3; ++axis) {
            const float p = overlapProjectOnEdgeAxis(axis, edges[edge], u[kProjectedCorners[edge][axis][0]]);
            const float q = overlapProjectOnEdgeAxis(axis, edges[edge], u[kProjectedCorners[edge][axis][1]]);
            const float radius = overlapBoxRadiusOnEdgeAxis(axis, edges[edge], h);
            if (minFloat(p, q) > radius || maxFloat(p, q) < -radius) {
                return true;
            }
        }
    }
    return false;
}

// ---- oriented boxes ----

// Rotation couplings of B's axes on A's, plain and absolute (with the epsilon), and B's centre on A's axes.
struct OverlapBoxFrame {
    float r[3][3];
    float absR[3][3];
    float t[3];
};

OverlapBoxFrame overlapBoxFrame(const Vector3& centreA, const Matrix3x3& rotationA, const Vector3& centreB,
                                const Matrix3x3& rotationB) {
    OverlapBoxFrame frame;
    Vector3 offset;
    centreB.subtractInto(offset, centreA);
    Vector3 axisA[3], axisB[3];
    for (int i = 0; i < 3; ++i) {
        rotationA.columnInto(i, axisA[i]);
        rotationB.columnInto(i, axisB[i]);
    }
    for (int i = 0; i < 3; ++i) {
        frame.t[i] = offset.dot(axisA[i]);
        for (int j = 0; j < 3; ++j) {
            frame.r[i][j] = axisA[i].dot(axisB[j]);
            frame.absR[i][j] = std::fabs(frame.r[i][j]) + kBoxAxisEpsilon;
        }
    }
    return frame;
}

bool overlapSeparatedOnFaceAxes(const OverlapBoxFrame& f, const Vector3& a, const Vector3& b) {
    for (int i = 0; i < 3; ++i) {
        const float radiusB = b.x * f.absR[i][0] + b.y * f.absR[i][1] + b.z * f.absR[i][2];
        if (std::fabs(f.t[i]) > a[i] + radiusB) {
            return true;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float radiusA = a.x * f.absR[0][j] + a.y * f.absR[1][j] + a.z * f.absR[2][j];
        const float projection = f.t[0] * f.r[0][j] + f.t[1] * f.r[1][j] + f.t[2] * f.r[2][j];
        if (std::fabs(projection) > radiusA + b[j]) {
            return true;
        }
    }
    return false;
}

// A_i x B_j for i, j in row order; i1, i2 (j1, j2) are the two other axes in cyclic order.
bool overlapSeparatedOnCrossAxes(const OverlapBoxFrame& f, const Vector3& a, const Vector3& b) {
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float radiusA = a[i1] * f.absR[i2][j] + a[i2] * f.absR[i1][j];
            const float radiusB = b[j1] * f.absR[i][j2] + b[j2] * f.absR[i][j1];
            const float projection = f.t[i2] * f.r[i1][j] - f.t[i1] * f.r[i2][j];
            if (std::fabs(projection) > radiusA + radiusB) {
                return true;
            }
        }
    }
    return false;
}

// ---- point against triangle ----

// The quadratic form's coefficients: E0 = c - a (weight of c), E1 = b - a (weight of b), D = a - point.
struct OverlapDistanceTerms {
    float a00, a01, a11, b0, b1, c0;

    // The squared distance at weights (of c, of b), for a point inside the triangle or on its b-c edge.
    float atWeights(float s, float t) const {
        return s * (a00 * s + a01 * t + 2.0f * b0) + t * (a01 * s + a11 * t + 2.0f * b1) + c0;
    }
    float atCornerA() const { return c0; }
    float atCornerB() const { return a11 + 2.0f * b1 + c0; }
    float atCornerC() const { return a00 + 2.0f * b0 + c0; }
};

struct OverlapClosest {
    float weightB;
    float weightC;
    float distanceSquared;
};

OverlapClosest overlapCornerA(const OverlapDistanceTerms& k) {
    return {0.0f, 0.0f, k.atCornerA()};
}
OverlapClosest overlapCornerB(const OverlapDistanceTerms& k) {
    return {1.0f, 0.0f, k.atCornerB()};
}
OverlapClosest overlapCornerC(const OverlapDistanceTerms& k) {
    return {0.0f, 1.0f, k.atCornerC()};
}

// On the edge a-b, given that moving from a towards b brings the point closer (b1 < 0).
OverlapClosest overlapOnEdgeABFalling(const OverlapDistanceTerms& k) {
    if (-k.b1 >= k.a11) {
        return overlapCornerB(k);
    }
    const float weight = -k.b1 / k.a11;
    return {weight, 0.0f, k.b1 * weight + k.c0};
}

// On the edge a-c.
OverlapClosest overlapOnEdgeAC(const OverlapDistanceTerms& k) {
    if (k.b0 >= 0.0f) {
        return overlapCornerA(k);
    }
    if (-k.b0 >= k.a00) {
        return overlapCornerC(k);
    }
    const float weight = -k.b0 / k.a00;
    return {0.0f, weight, k.b0 * weight + k.c0};
}

// On the edge b-c with the given weights.
OverlapClosest overlapOnEdgeBC(const OverlapDistanceTerms& k, float weightB, float weightC) {
    return {weightB, weightC, k.atWeights(weightC, weightB)};
}

// The free minimum (s of c, t of b, both scaled by det) lies on the side of edge b-c towards a.
OverlapClosest overlapClosestNearSide(const OverlapDistanceTerms& k, float s, float t, float det) {
    if (t < 0.0f) {
        if (s < 0.0f && k.b1 < 0.0f) {
            return overlapOnEdgeABFalling(k);
        }
        return overlapOnEdgeAC(k);
    }
    if (s < 0.0f) {
        return k.b1 >= 0.0f ? overlapCornerA(k) : overlapOnEdgeABFalling(k);
    }
    if (det == 0.0f) {
        return {0.0f, 0.0f, kCoordinateMax};
    }
    const float inverse = 1.0f / det;
    s *= inverse;
    t *= inverse;
    return {t, s, k.atWeights(s, t)};
}

// The free minimum lies beyond the edge b-c (s + t > det).
OverlapClosest overlapClosestFarSide(const OverlapDistanceTerms& k, float s, float t) {
    const float q = k.a00 - 2.0f * k.a01 + k.a11;
    if (t < 0.0f) {
        if (k.a00 + k.b0 > k.a01 + k.b1) {
            const float n = (k.a00 + k.b0) - (k.a01 + k.b1);
            return n < q ? overlapOnEdgeBC(k, n / q, 1.0f - n / q) : overlapCornerB(k);
        }
        if (k.a00 + k.b0 <= 0.0f) {
            return overlapCornerC(k);
        }
        if (k.b0 < 0.0f) {
            const float weight = -k.b0 / k.a00;
            return {0.0f, weight, k.b0 * weight + k.c0};
        }
        return overlapCornerA(k);
    }
    if (s >= 0.0f) {
        const float n = (k.a00 + k.b0) - (k.a01 + k.b1);
        if (n <= 0.0f) {
            return overlapCornerC(k);
        }
        return n < q ? overlapOnEdgeBC(k, n / q, 1.0f - n / q) : overlapCornerB(k);
    }
    if (k.a11 + k.b1 > k.a01 + k.b0) {
        const float n = (k.a11 + k.b1) - (k.a01 + k.b0);
        return n < q ? overlapOnEdgeBC(k, 1.0f - n / q, n / q) : overlapCornerC(k);
    }
    if (k.a11 + k.b1 <= 0.0f) {
        return overlapCornerB(k);
    }
    if (k.b1 < 0.0f) {
        const float weight = -k.b1 / k.a11;
        return {weight, 0.0f, k.b1 * weight + k.c0};
    }
    return overlapCornerA(k);
}

} // namespace

bool overlapTriangleBox(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& boxCentre,
                        const Vector3& boxHalfExtents) {
    Vector3 u[3];
    c0.subtractInto(u[0], boxCentre);
    c1.subtractInto(u[1], boxCentre);
    c2.subtractInto(u[2], boxCentre);
    if (overlapSeparatedOnBoxFaces(u, boxHalfExtents)) {
        return false;
    }
    Vector3 edges[3];
    u[1].subtractInto(edges[0], u[0]);
    u[2].subtractInto(edges[1], u[1]);
    u[0].subtractInto(edges[2], u[2]);
    if (overlapSeparatedOnTrianglePlane(u, edges[0], edges[1], boxHalfExtents)) {
        return false;
    }
    return !overlapSeparatedOnEdgeAxes(u, edges, boxHalfExtents);
}

bool overlapOrientedBoxes(const Vector3& extentsA, const Vector3& centreA, const Matrix3x3& rotationA,
                          const Vector3& extentsB, const Vector3& centreB, const Matrix3x3& rotationB,
                          bool testEdgeAxes) {
    const OverlapBoxFrame frame = overlapBoxFrame(centreA, rotationA, centreB, rotationB);
    if (overlapSeparatedOnFaceAxes(frame, extentsA, extentsB)) {
        return false;
    }
    return !testEdgeAxes || !overlapSeparatedOnCrossAxes(frame, extentsA, extentsB);
}

float distancePointTriangleSquared(const Vector3& point, const Vector3& a, const Vector3& b, const Vector3& c,
                                   float* weightB, float* weightC) {
    Vector3 e0, e1, d;
    c.subtractInto(e0, a);
    b.subtractInto(e1, a);
    a.subtractInto(d, point);
    OverlapDistanceTerms k;
    k.a00 = e0.dot(e0);
    k.a01 = e0.dot(e1);
    k.a11 = e1.dot(e1);
    k.b0 = d.dot(e0);
    k.b1 = d.dot(e1);
    k.c0 = d.dot(d);
    const float det = std::fabs(k.a00 * k.a11 - k.a01 * k.a01);
    const float s = k.a01 * k.b1 - k.a11 * k.b0;
    const float t = k.a01 * k.b0 - k.a00 * k.b1;
    const OverlapClosest closest =
        s + t <= det ? overlapClosestNearSide(k, s, t, det) : overlapClosestFarSide(k, s, t);
    if (weightB != nullptr) {
        *weightB = closest.weightB;
    }
    if (weightC != nullptr) {
        *weightC = closest.weightC;
    }
    return std::fabs(closest.distanceSquared);
}

} // namespace vireo::physicssdk
