#include "physics-sdk/primitives/DistanceTests.h"

#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

float distanceNonNegative(float squared) {
    return squared < 0.0f ? 0.0f : squared;
}

// ---- line against box, in the box's frame ----

// The line's origin and direction in box coordinates, mirrored so that every direction component is >= 0,
// and the squared distance gathered so far. The mirroring is undone on the closest point at the end.
struct LineBoxWork {
    float p[3];
    float d[3];
    float e[3];
    float squared;
    float parameter;
};

float distanceSquare(float v) {
    return v * v;
}

// The point-box case for the (mirrored) local point: clamps every coordinate, adding the excess squared.
void lineBoxClampAxis(LineBoxWork& w, int i) {
    if (w.p[i] < -w.e[i]) {
        w.squared += distanceSquare(w.p[i] + w.e[i]);
        w.p[i] = -w.e[i];
    } else if (w.p[i] > w.e[i]) {
        w.squared += distanceSquare(w.p[i] - w.e[i]);
        w.p[i] = w.e[i];
    }
}

// The closest feature is the edge of face i0 (at +e[i0]) that runs along axis j with axis k held at
// -e[k], or, when the line's nearest approach lies past that edge's end, the corner (e[i0], e[j], -e[k]).
void lineBoxEdgeOfFace(LineBoxWork& w, int i0, int j, int k, const float* pmE, const float* ppE) {
    const float* d = w.d;
    float lengthSquared = d[i0] * d[i0] + d[k] * d[k];
    const float along = lengthSquared * ppE[j] - d[j] * (d[i0] * pmE[i0] + d[k] * ppE[k]);
    if (along <= 2.0f * lengthSquared * w.e[j]) {
        const float t = along / lengthSquared;
        lengthSquared += d[j] * d[j];
        const float offset = ppE[j] - t;
        const float delta = d[i0] * pmE[i0] + d[j] * offset + d[k] * ppE[k];
        const float parameter = -delta / lengthSquared;
        w.squared += pmE[i0] * pmE[i0] + offset * offset + ppE[k] * ppE[k] + delta * parameter;
        w.parameter = parameter;
        w.p[i0] = w.e[i0];
        w.p[j] = t - w.e[j];
        w.p[k] = -w.e[k];
        return;
    }
    lengthSquared += d[j] * d[j];
    const float delta = d[i0] * pmE[i0] + d[j] * pmE[j] + d[k] * ppE[k];
    const float parameter = -delta / lengthSquared;
    w.squared += pmE[i0] * pmE[i0] + pmE[j] * pmE[j] + ppE[k] * ppE[k] + delta * parameter;
    w.parameter = parameter;
    w.p[i0] = w.e[i0];
    w.p[j] = w.e[j];
    w.p[k] = -w.e[k];
}

// True when the edge along axis j (axis k held at -e[k]) is the nearest feature of the face.
bool lineBoxEdgeIsNearest(const LineBoxWork& w, int i0, int j, int k, const float* pmE, const float* ppE) {
    const float* d = w.d;
    const float lengthSquared = d[i0] * d[i0] + d[k] * d[k];
    return lengthSquared * ppE[j] - d[j] * (d[i0] * pmE[i0] + d[k] * ppE[k]) >= 0.0f;
}

// The line meets the plane of face i0 (at +e[i0]); the nearest point is on that face or its boundary.
void lineBoxFace(LineBoxWork& w, int i0, int i1, int i2, const float* pmE) {
    const float* d = w.d;
    const float ppE[3] = {w.p[0] + w.e[0], w.p[1] + w.e[1], w.p[2] + w.e[2]};
    const bool insideI1 = d[i0] * ppE[i1] >= d[i1] * pmE[i0];
    const bool insideI2 = d[i0] * ppE[i2] >= d[i2] * pmE[i0];
    if (insideI1 && insideI2) {
        // The line crosses the face itself: distance 0.
        const float inverse = 1.0f / d[i0];
        w.p[i0] = w.e[i0];
        w.p[i1] -= d[i1] * pmE[i0] * inverse;
        w.p[i2] -= d[i2] * pmE[i0] * inverse;
        w.parameter = -pmE[i0] * inverse;
        return;
    }
    if (insideI1) {
        lineBoxEdgeOfFace(w, i0, i1, i2, pmE, ppE);
        return;
    }
    if (insideI2) {
        lineBoxEdgeOfFace(w, i0, i2, i1, pmE, ppE);
        return;
    }
    if (lineBoxEdgeIsNearest(w, i0, i1, i2, pmE, ppE)) {
        lineBoxEdgeOfFace(w, i0, i1, i2, pmE, ppE);
        return;
    }
    if (lineBoxEdgeIsNearest(w, i0, i2, i1, pmE, ppE)) {
        lineBoxEdgeOfFace(w, i0, i2, i1, pmE, ppE);
        return;
    }
    // The corner (e[i0], -e[i1], -e[i2]).
    const float lengthSquared = d[i0] * d[i0] + d[i1] * d[i1] + d[i2] * d[i2];
    const float delta = d[i0] * pmE[i0] + d[i1] * ppE[i1] + d[i2] * ppE[i2];
    const float parameter = -delta / lengthSquared;
    w.squared += pmE[i0] * pmE[i0] + ppE[i1] * ppE[i1] + ppE[i2] * ppE[i2] + delta * parameter;
    w.parameter = parameter;
    w.p[i0] = w.e[i0];
    w.p[i1] = -w.e[i1];
    w.p[i2] = -w.e[i2];
}

// All three direction components positive: pick the face the line meets first.
void lineBoxNoZeroComponent(LineBoxWork& w) {
    const float* d = w.d;
    const float pmE[3] = {w.p[0] - w.e[0], w.p[1] - w.e[1], w.p[2] - w.e[2]};
    if (d[1] * pmE[0] >= d[0] * pmE[1]) {
        if (d[2] * pmE[0] >= d[0] * pmE[2]) {
            lineBoxFace(w, 0, 1, 2, pmE);
        } else {
            lineBoxFace(w, 2, 0, 1, pmE);
        }
    } else if (d[2] * pmE[1] >= d[1] * pmE[2]) {
        lineBoxFace(w, 1, 2, 0, pmE);
    } else {
        lineBoxFace(w, 2, 0, 1, pmE);
    }
}

// Direction components i0 and i1 positive, i2 zero: the problem in the i0-i1 plane, then i2 clamped.
void lineBoxOneZeroComponent(LineBoxWork& w, int i0, int i1, int i2) {
    const float* d = w.d;
    const float pmE0 = w.p[i0] - w.e[i0];
    const float pmE1 = w.p[i1] - w.e[i1];
    const float prod0 = d[i1] * pmE0;
    const float prod1 = d[i0] * pmE1;
    if (prod0 >= prod1) {
        // The line meets the plane x_i0 = e_i0 first.
        w.p[i0] = w.e[i0];
        const float ppE1 = w.p[i1] + w.e[i1];
        const float delta = prod0 - d[i0] * ppE1;
        if (delta >= 0.0f) {
            const float inverseLengthSquared = 1.0f / (d[i0] * d[i0] + d[i1] * d[i1]);
            w.squared += delta * delta * inverseLengthSquared;
            w.p[i1] = -w.e[i1];
            w.parameter = -(d[i0] * pmE0 + d[i1] * ppE1) * inverseLengthSquared;
        } else {
            const float inverse = 1.0f / d[i0];
            w.p[i1] -= prod0 * inverse;
            w.parameter = -pmE0 * inverse;
        }
    } else {
        w.p[i1] = w.e[i1];
        const float ppE0 = w.p[i0] + w.e[i0];
        const float delta = prod1 - d[i1] * ppE0;
        if (delta >= 0.0f) {
            const float inverseLengthSquared = 1.0f / (d[i0] * d[i0] + d[i1] * d[i1]);
            w.squared += delta * delta * inverseLengthSquared;
            w.p[i0] = -w.e[i0];
            w.parameter = -(d[i0] * ppE0 + d[i1] * pmE1) * inverseLengthSquared;
        } else {
            const float inverse = 1.0f / d[i1];
            w.p[i0] -= prod1 * inverse;
            w.parameter = -pmE1 * inverse;
        }
    }
    lineBoxClampAxis(w, i2);
}

// Only component i0 positive: the line runs along axis i0; it is taken where it leaves the face +e[i0].
void lineBoxTwoZeroComponents(LineBoxWork& w, int i0, int i1, int i2) {
    w.parameter = (w.e[i0] - w.p[i0]) / w.d[i0];
    w.p[i0] = w.e[i0];
    lineBoxClampAxis(w, i1);
    lineBoxClampAxis(w, i2);
}

void lineBoxDispatch(LineBoxWork& w) {
    const bool positive[3] = {w.d[0] > 0.0f, w.d[1] > 0.0f, w.d[2] > 0.0f};
    const int count =
        static_cast<int>(positive[0]) + static_cast<int>(positive[1]) + static_cast<int>(positive[2]);
    if (count == 3) {
        lineBoxNoZeroComponent(w);
    } else if (count == 2) {
        if (positive[0] && positive[1]) {
            lineBoxOneZeroComponent(w, 0, 1, 2);
        } else if (positive[0]) {
            lineBoxOneZeroComponent(w, 0, 2, 1);
        } else {
            lineBoxOneZeroComponent(w, 1, 2, 0);
        }
    } else if (count == 1) {
        if (positive[0]) {
            lineBoxTwoZeroComponents(w, 0, 1, 2);
        } else if (positive[1]) {
            lineBoxTwoZeroComponents(w, 1, 0, 2);
        } else {
            lineBoxTwoZeroComponents(w, 2, 0, 1);
        }
    } else {
        w.parameter = 0.0f;
        for (int i = 0; i < 3; ++i) {
            lineBoxClampAxis(w, i);
        }
    }
}

// ---- segments ----

float segmentPointsSquared(const Vector3& origin1, const Vector3& direction1, float s, const Vector3& origin2,
                           const Vector3& direction2, float t) {
    const Vector3 difference{origin1.x + s * direction1.x - origin2.x - t * direction2.x,
                             origin1.y + s * direction1.y - origin2.y - t * direction2.y,
                             origin1.z + s * direction1.z - origin2.z - t * direction2.z};
    return difference.lengthSquared();
}

// numerator / denominator held in [0, 1]: below 0 and not a number give 0, above 1 and +infinity give 1.
float segmentClampedQuotient(float numerator, float denominator) {
    if (denominator == 0.0f) {
        return numerator > 0.0f ? 1.0f : 0.0f;
    }
    const float q = numerator / denominator;
    if (!(q > 0.0f)) {
        return 0.0f;
    }
    return q > 1.0f ? 1.0f : q;
}

struct SegmentPairClosest {
    float squared;
    float s; // on the first
    float t; // on the second
};

// Keeps the candidate when it is strictly nearer than the best so far.
void segmentKeepNearer(SegmentPairClosest& best, const SegmentPairClosest& candidate) {
    if (candidate.squared < best.squared) {
        best = candidate;
    }
}

// The four sides of the parameter square, each an end point against the other segment: the minimum of a
// parallel pair, and of any pair whose free minimum lies outside the square.
SegmentPairClosest segmentSquareBoundary(const Vector3& o1, const Vector3& d1, const Vector3& o2,
                                         const Vector3& d2) {
    Vector3 w;
    o2.subtractInto(w, o1);
    const float a = d1.dot(d1), b = d1.dot(d2), c = d2.dot(d2), dw = d1.dot(w), ew = d2.dot(w);
    const float sides[4][2] = {
        {0.0f, segmentClampedQuotient(-ew, c)},
        {1.0f, segmentClampedQuotient(b - ew, c)},
        {segmentClampedQuotient(dw, a), 0.0f},
        {segmentClampedQuotient(dw + b, a), 1.0f},
    };
    SegmentPairClosest best{kUnlimitedValue, 0.0f, 0.0f};
    for (const auto& side : sides) {
        segmentKeepNearer(best, {segmentPointsSquared(o1, d1, side[0], o2, d2, side[1]), side[0], side[1]});
    }
    return best;
}

SegmentPairClosest segmentPairClosest(const Vector3& o1, const Vector3& d1, const Vector3& o2,
                                      const Vector3& d2) {
    Vector3 w;
    o2.subtractInto(w, o1);
    const float a = d1.dot(d1), b = d1.dot(d2), c = d2.dot(d2), dw = d1.dot(w), ew = d2.dot(w);
    const float denominator = a * c - b * b;
    const bool solvable = denominator != 0.0f;
    const float s = solvable ? (c * dw - b * ew) / denominator : 0.0f;
    const float t = solvable ? (b * dw - a * ew) / denominator : 0.0f;
    const bool inside = solvable && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
    // The boundary is always weighed as well: rounding in a c - b b can leave a nearly parallel pair with a
    // determinant above kGeometryEpsilon and a free minimum that is no minimum at all. Any parameter pair
    // is a real pair of points, so the nearer of the two answers is never below the true distance.
    SegmentPairClosest best = segmentSquareBoundary(o1, d1, o2, d2);
    if (inside) {
        const SegmentPairClosest free{segmentPointsSquared(o1, d1, s, o2, d2, t), s, t};
        // The free minimum wins ties; below kGeometryEpsilon (parallel) it must be strictly nearer.
        if (std::fabs(denominator) >= kGeometryEpsilon ? free.squared <= best.squared
                                                       : free.squared < best.squared) {
            best = free;
        }
    }
    return best;
}

// ---- segment against triangle ----

struct SegmentTriangleClosest {
    float squared;
    float r, s, t;
};

void triangleKeepNearer(SegmentTriangleClosest& best, const SegmentTriangleClosest& candidate) {
    if (candidate.squared < best.squared) {
        best = candidate;
    }
}

// The boundary of the prism (segment parameter x triangle), in the order that breaks ties: the edges AB,
// AC and BC against the segment, then the end points against the triangle.
SegmentTriangleClosest segmentTriangleBoundary(const Vector3& a, const Segment& segment, const Vector3& b,
                                               const Vector3& c) {
    Vector3 d, e0, e1, e2;
    segment.second.subtractInto(d, segment.first);
    b.subtractInto(e0, a);
    c.subtractInto(e1, a);
    c.subtractInto(e2, b);
    SegmentTriangleClosest best{kUnlimitedValue, 0.0f, 0.0f, 0.0f};
    const SegmentPairClosest ab = segmentPairClosest(segment.first, d, a, e0);
    triangleKeepNearer(best, {ab.squared, ab.s, ab.t, 0.0f});
    const SegmentPairClosest ac = segmentPairClosest(segment.first, d, a, e1);
    triangleKeepNearer(best, {ac.squared, ac.s, 0.0f, ac.t});
    const SegmentPairClosest bc = segmentPairClosest(segment.first, d, b, e2);
    triangleKeepNearer(best, {bc.squared, bc.s, 1.0f - bc.t, bc.t});
    float s = 0.0f, t = 0.0f;
    const float start = distancePointTriangleSquared(segment.first, a, b, c, &s, &t);
    triangleKeepNearer(best, {start, 0.0f, s, t});
    const float end = distancePointTriangleSquared(segment.second, a, b, c, &s, &t);
    triangleKeepNearer(best, {end, 1.0f, s, t});
    return best;
}

float segmentTrianglePointsSquared(const Vector3& a, const Vector3& p0, const Vector3& d, const Vector3& e0,
                                   const Vector3& e1, float r, float s, float t) {
    const Vector3 difference{p0.x + r * d.x - a.x - s * e0.x - t * e1.x,
                             p0.y + r * d.y - a.y - s * e0.y - t * e1.y,
                             p0.z + r * d.z - a.z - s * e0.z - t * e1.z};
    return difference.lengthSquared();
}

// The free minimum of |p0 + r d - (A + s e0 + t e1)|^2 by Cramer's rule on its normal equations; false when
// the system's determinant is 0. parallel reports a determinant below kGeometryEpsilon.
bool segmentTriangleFreeMinimum(const Vector3& w, const Vector3& d, const Vector3& e0, const Vector3& e1,
                                float& r, float& s, float& t, bool& parallel) {
    // Rows: [dd, -de0, -de1 | -dw], [de0, -e0e0, -e0e1 | -e0w], [de1, -e0e1, -e1e1 | -e1w].
    const float m00 = d.dot(d), m01 = -d.dot(e0), m02 = -d.dot(e1);
    const float m10 = d.dot(e0), m11 = -e0.dot(e0), m12 = -e0.dot(e1);
    const float m20 = d.dot(e1), m21 = -e0.dot(e1), m22 = -e1.dot(e1);
    const float k0 = -d.dot(w), k1 = -e0.dot(w), k2 = -e1.dot(w);
    const float c0 = m11 * m22 - m12 * m21;
    const float c1 = m12 * m20 - m10 * m22;
    const float c2 = m10 * m21 - m11 * m20;
    const float determinant = m00 * c0 + m01 * c1 + m02 * c2;
    parallel = std::fabs(determinant) < kGeometryEpsilon;
    if (determinant == 0.0f) {
        return false;
    }
    const float inverse = 1.0f / determinant;
    r = (k0 * c0 + m01 * (m12 * k2 - k1 * m22) + m02 * (k1 * m21 - m11 * k2)) * inverse;
    s = (m00 * (k1 * m22 - m12 * k2) + k0 * c1 + m02 * (m10 * k2 - k1 * m20)) * inverse;
    t = (m00 * (m11 * k2 - k1 * m21) + m01 * (k1 * m20 - m10 * k2) + k0 * c2) * inverse;
    return true;
}

} // namespace

float pointBoxSquaredDistance(const Vector3& point, const Vector3& centre, const Matrix3x3& axes,
                              const Vector3& extents, Vector3* closestLocal) {
    Vector3 offset, q;
    point.subtractInto(offset, centre);
    axes.transformInto(offset, q);
    float squared = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float& v = *q.componentAt(i);
        const float e = extents[i];
        if (v < -e) {
            squared += (v + e) * (v + e);
            v = -e;
        } else if (v > e) {
            squared += (v - e) * (v - e);
            v = e;
        }
    }
    if (closestLocal != nullptr) {
        *closestLocal = q;
    }
    return squared;
}

float lineBoxSquaredDistance(const Vector3& origin, const Vector3& direction, const Vector3& centre,
                             const Matrix3x3& axes, const Vector3& extents, float* lineParameter,
                             Vector3* closestLocal) {
    Vector3 offset, localOrigin, localDirection;
    origin.subtractInto(offset, centre);
    axes.transformInto(offset, localOrigin);
    axes.transformInto(direction, localDirection);
    LineBoxWork w{};
    bool mirrored[3];
    for (int i = 0; i < 3; ++i) {
        w.p[i] = localOrigin[i];
        w.d[i] = localDirection[i];
        w.e[i] = extents[i];
        mirrored[i] = w.d[i] < 0.0f;
        if (mirrored[i]) {
            w.p[i] = -w.p[i];
            w.d[i] = -w.d[i];
        }
    }
    lineBoxDispatch(w);
    if (closestLocal != nullptr) {
        closestLocal->set(mirrored[0] ? -w.p[0] : w.p[0], mirrored[1] ? -w.p[1] : w.p[1],
                          mirrored[2] ? -w.p[2] : w.p[2]);
    }
    if (lineParameter != nullptr) {
        *lineParameter = w.parameter;
    }
    return distanceNonNegative(w.squared);
}

float segmentBoxSquaredDistance(const Segment& segment, const Vector3& centre, const Matrix3x3& axes,
                                const Vector3& extents, float* parameter, Vector3* closestLocal) {
    Vector3 direction;
    segment.second.subtractInto(direction, segment.first);
    float lineParameter = 0.0f;
    const float squared =
        lineBoxSquaredDistance(segment.first, direction, centre, axes, extents, &lineParameter, closestLocal);
    if (lineParameter >= 0.0f && lineParameter <= 1.0f) {
        if (parameter != nullptr) {
            *parameter = lineParameter;
        }
        return squared;
    }
    // The distance along the line is convex, so past either end its minimum on the segment is that end.
    const bool beforeStart = lineParameter < 0.0f;
    if (parameter != nullptr) {
        *parameter = beforeStart ? 0.0f : 1.0f;
    }
    return pointBoxSquaredDistance(beforeStart ? segment.first : segment.second, centre, axes, extents,
                                   closestLocal);
}

float pointTriangleSquaredDistance(const Vector3& b, const Vector3& a, float* s, const Vector3& point,
                                   const Vector3& c, float* t) {
    return distanceNonNegative(distancePointTriangleSquared(point, a, b, c, s, t));
}

float segmentSegmentSquaredDistance(const Segment& first, const Segment& second, float* parameterOnSecond,
                                    float* parameterOnFirst) {
    Vector3 d1, d2;
    first.second.subtractInto(d1, first.first);
    second.second.subtractInto(d2, second.first);
    const SegmentPairClosest closest = segmentPairClosest(first.first, d1, second.first, d2);
    if (parameterOnSecond != nullptr) {
        *parameterOnSecond = closest.t;
    }
    if (parameterOnFirst != nullptr) {
        *parameterOnFirst = closest.s;
    }
    return distanceNonNegative(closest.squared);
}

float segmentEdgeSquaredDistance(const Segment& segment, const Vector3& edgeOrigin,
                                 const Vector3& edgeDirection, float* parameterOnSegment,
                                 float* parameterOnEdge) {
    Segment edge;
    edge.first = edgeOrigin;
    edgeOrigin.addInto(edge.second, edgeDirection);
    return segmentSegmentSquaredDistance(edge, segment, parameterOnSegment, parameterOnEdge);
}

float segmentTriangleSquaredDistance(const Vector3& a, const Segment& segment, const Vector3& b,
                                     const Vector3& c, float* r, float* s, float* t) {
    Vector3 d, e0, e1, w;
    segment.second.subtractInto(d, segment.first);
    b.subtractInto(e0, a);
    c.subtractInto(e1, a);
    segment.first.subtractInto(w, a);
    float freeR = 0.0f, freeS = 0.0f, freeT = 0.0f;
    bool parallel = true;
    const bool solved = segmentTriangleFreeMinimum(w, d, e0, e1, freeR, freeS, freeT, parallel);
    const bool inside =
        solved && freeR >= 0.0f && freeR <= 1.0f && freeS >= 0.0f && freeT >= 0.0f && freeS + freeT <= 1.0f;
    // As for two segments, the boundary is weighed as well, since a free minimum from a badly conditioned
    // system may be no minimum; it wins ties unless the system is parallel.
    SegmentTriangleClosest best = segmentTriangleBoundary(a, segment, b, c);
    if (inside) {
        const float free = segmentTrianglePointsSquared(a, segment.first, d, e0, e1, freeR, freeS, freeT);
        if (parallel ? free < best.squared : free <= best.squared) {
            best = {free, freeR, freeS, freeT};
        }
    }
    if (r != nullptr) {
        *r = best.r;
    }
    if (s != nullptr) {
        *s = best.s;
    }
    if (t != nullptr) {
        *t = best.t;
    }
    return distanceNonNegative(best.squared);
}

void closestPointsOfSegments(const Vector3& direction2, const Vector3& direction1, Vector3& point1,
                             Vector3& point2, const Vector3& origin1, const Vector3& origin2) {
    Vector3 r;
    origin2.subtractInto(r, origin1);
    const float a = direction1.dot(direction1);
    const float e = direction2.dot(direction2);
    const float b = direction1.dot(direction2);
    const float c = direction1.dot(r);
    const float f = direction2.dot(r);
    const float denominator = a * e - b * b;
    float s = 0.0f;
    if (denominator != 0.0f) {
        const float q = (c * e - b * f) / denominator;
        s = std::isfinite(q) && q >= 0.0f ? minFloat(1.0f, q) : 0.0f;
    }
    float t = 0.0f;
    if (e == 0.0f) {
        // The second segment is a point: the first one's parameter is that point's projection. (Keeping the
        // s of the first step, which a zero e forces to 0, would answer the first origin wherever the point
        // is.)
        s = segmentClampedQuotient(c, a);
    } else {
        t = (s * b - f) / e;
        if (t < 0.0f) {
            t = 0.0f;
            s = segmentClampedQuotient(c, a);
        } else if (t > 1.0f) {
            t = 1.0f;
            s = segmentClampedQuotient(c + b, a);
        }
    }
    origin1.addInto(point1, Vector3{s * direction1.x, s * direction1.y, s * direction1.z});
    origin2.addInto(point2, Vector3{t * direction2.x, t * direction2.y, t * direction2.z});
}

float pointSegmentSquaredDistance(const Vector3& origin, const Vector3& unitDirection, float length,
                                  const Vector3& point) {
    Vector3 v;
    point.subtractInto(v, origin);
    const float u = v.dot(unitDirection);
    if (u > 0.0f) {
        const float along = minFloat(u, length);
        v.set(v.x - unitDirection.x * along, v.y - unitDirection.y * along, v.z - unitDirection.z * along);
    }
    return v.lengthSquared();
}

} // namespace vireo::physicssdk
