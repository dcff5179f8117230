/*
 * Answers point, segment and convex polygon questions for the mesh queries with free functions
 * that hold no state and work on the caller's arrays. Results come back through the return value
 * and reference parameters. The containment test and the segment clip share one winding, in which
 * a unit square runs (0,0), (0,1), (1,1), (1,0) in x and z; the crossing rule and the overlap test
 * work with either winding. The overlap test is built on axis projection, and the per-edge
 * distances on the segment distance.
 */
#include "navigation/mesh/NavGeometry.h"

#include <cmath>

namespace vireo {

// Sorts p into a corner, edge or face region by dot products and returns as soon as one fits. The
// corner and edge tests must stay ahead of the last step, whose weights describe a point over the
// face.
Vector3 closestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = b - a;
    const Vector3 ac = c - a;
    const Vector3 ap = p - a;
    const float d1 = dotVector3(ab, ap);
    const float d2 = dotVector3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    const Vector3 bp = p - b;
    const float d3 = dotVector3(ab, bp);
    const float d4 = dotVector3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // d1 - d3 is the squared length of ab, so the quotient is the parameter on that edge; the
        // other two edge cases work alike.
        return a + ab * (d1 / (d1 - d3));
    }
    const Vector3 cp = p - c;
    const float d5 = dotVector3(ab, cp);
    const float d6 = dotVector3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denominator = 1.0f / (va + vb + vc);
    const float v = vb * denominator;
    const float w = vc * denominator;
    return a + ab * v + ac * w;
}

// Solves p in x-z as a + u * (c - a) + v * (b - a) and applies the same weights to the heights:
// with a.y = 0, c.y = 2, b.y = 4, u = 0.5 and v = 0.25 the height is 2. On false, outHeight keeps
// its old value.
bool heightOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                      float& outHeight) {
    const float e0x = c.x - a.x, e0z = c.z - a.z;
    const float e1x = b.x - a.x, e1z = b.z - a.z;
    const float e2x = p.x - a.x, e2z = p.z - a.z;
    const float d00 = e0x * e0x + e0z * e0z;
    const float d01 = e0x * e1x + e0z * e1z;
    const float d02 = e0x * e2x + e0z * e2z;
    const float d11 = e1x * e1x + e1z * e1z;
    const float d12 = e1x * e2x + e1z * e2z;
    const float determinant = d00 * d11 - d01 * d01;
    if (determinant == 0.0f) {
        return false; // a triangle without area in x-z has no height to give
    }
    const float inv = 1.0f / determinant;
    const float u = (d11 * d02 - d01 * d12) * inv;
    const float v = (d00 * d12 - d01 * d02) * inv;
    if (u >= -kNavHeightInsideTolerance && v >= -kNavHeightInsideTolerance &&
        u + v <= 1.0f + kNavHeightInsideTolerance) {
        outHeight = a.y + u * (c.y - a.y) + v * (b.y - a.y);
        return true;
    }
    return false;
}

bool pointInConvexPolygonXZ(const Vector3& p, const Vector3* vertices, int count) {
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Vector3& vi = vertices[i];
        const Vector3& vj = vertices[j];
        // The strict comparison keeps a point on the edge's line inside. With the opposite winding
        // the sign would flip and inner points would fail.
        if ((p.z - vj.z) * (vi.x - vj.x) > (vi.z - vj.z) * (p.x - vj.x)) {
            return false;
        }
    }
    return true;
}

// Corners are decided before faces, because a point past a corner also passes the tests of both
// faces beside it. With bounds of 0 to 10, (10, 5) gives 0, (-1, 10) gives 3 and (0, 0) gives
// 0xFF.
uint8_t outsideSideOfBounds(const Vector3& p, const Vector3& boundsMin, const Vector3& boundsMax) {
    const bool xHigh = boundsMax.x <= p.x;
    const bool zHigh = boundsMax.z <= p.z;
    const bool xLow = p.x < boundsMin.x;
    const bool zLow = p.z < boundsMin.z;
    if (xHigh && zHigh) {
        return 1;
    }
    if (xLow && zHigh) {
        return 3;
    }
    if (xLow && zLow) {
        return 5;
    }
    if (xHigh && zLow) {
        return 7;
    }
    if (xHigh) {
        return 0;
    }
    if (zHigh) {
        return 2;
    }
    if (xLow) {
        return 4;
    }
    if (zLow) {
        return 6;
    }
    return 0xFF;
}

bool clipSegmentByPolygonXZ(const Vector3& p0, const Vector3& p1, const Vector3* vertices, int count,
                            float& tmin, float& tmax, int& entryEdge, int& exitEdge) {
    tmin = 0.0f;
    tmax = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    const float dx = p1.x - p0.x;
    const float dz = p1.z - p0.z;
    for (int k = 0; k < count; ++k) {
        const Vector3& v0 = vertices[k];
        const Vector3& v1 = vertices[(k + 1) % count];
        const float ex = v1.x - v0.x;
        const float ez = v1.z - v0.z;
        // n is negative where the segment comes in through the edge and positive where it leaves;
        // m is negative when p0 lies outside the edge. In the unit square, the segment from (-1,
        // 0.5) to (3, 0.5) enters edge 0 at -1 / -4 = 0.25 and leaves edge 2 at 2 / 4 = 0.5.
        const float n = dz * ex - dx * ez;
        const float m = (p0.x - v0.x) * ez - (p0.z - v0.z) * ex;
        if (std::fabs(n) < kNavParallelEpsilon) {
            // A parallel segment cannot cross this edge, so one that starts outside it stays
            // outside.
            if (m < 0.0f) {
                return false;
            }
            continue;
        }
        const float t = m / n;
        if (n < 0.0f) {
            if (t > tmin) {
                tmin = t;
                entryEdge = k;
                if (t > tmax) {
                    return false;
                }
            }
        } else {
            if (t < tmax) {
                tmax = t;
                exitEdge = k;
                if (t < tmin) {
                    return false;
                }
            }
        }
    }
    return true;
}

float distanceSquaredToSegmentXZ(const Vector3& p, const Vector3& a, const Vector3& b, float& outT) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float wx = p.x - a.x;
    const float wz = p.z - a.z;
    const float lengthSquared = dx * dx + dz * dz;
    if (lengthSquared == 0.0f) {
        outT = 0.0f;
        return wx * wx + wz * wz;
    }
    float t = (dx * wx + dz * wz) / lengthSquared;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    outT = t;
    const float ox = a.x + dx * t - p.x;
    const float oz = a.z + dz * t - p.z;
    return ox * ox + oz * oz;
}

bool distancesToPolygonEdgesXZ(const Vector3& p, const Vector3* vertices, int count, float* outDistances,
                               float* outParameters) {
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Vector3& vi = vertices[i];
        const Vector3& vj = vertices[j];
        // The first test passes only edges whose ends lie on different sides of p.z, so the
        // division does not meet equal z values.
        if (((vi.z > p.z) != (vj.z > p.z)) && (p.x < (vj.x - vi.x) * (p.z - vi.z) / (vj.z - vi.z) + vi.x)) {
            inside = !inside;
        }
        outDistances[j] = distanceSquaredToSegmentXZ(p, vj, vi, outParameters[j]);
    }
    return inside;
}

void projectPolygonOnAxisXZ(const float axis[2], const Vector3* vertices, int count, float& outMin,
                            float& outMax) {
    // Vertex 0 seeds both limits, so count must be at least 1.
    outMin = outMax = axis[0] * vertices[0].x + axis[1] * vertices[0].z;
    for (int i = 1; i < count; ++i) {
        const float d = axis[0] * vertices[i].x + axis[1] * vertices[i].z;
        outMin = d < outMin ? d : outMin;
        outMax = d > outMax ? d : outMax;
    }
}

namespace {

bool geometrySeparatedByEdgesOf(const Vector3* a, int countA, const Vector3* b, int countB) {
    for (int i = 0, j = countA - 1; i < countA; j = i++) {
        // The axis is perpendicular to the edge and keeps its length, so the projections are
        // scaled by it. Polygons that merely share an edge, with intervals such as [0, 1] and [1,
        // 2], count as separated.
        const float axis[2] = {a[i].z - a[j].z, -(a[i].x - a[j].x)};
        float minA, maxA, minB, maxB;
        projectPolygonOnAxisXZ(axis, a, countA, minA, maxA);
        projectPolygonOnAxisXZ(axis, b, countB, minB, maxB);
        if (maxB < minA + kNavOverlapMargin || minB > maxA - kNavOverlapMargin) {
            return true;
        }
    }
    return false;
}

} // namespace

// Both calls are needed, since the separating line may run along an edge of either polygon.
bool convexPolygonsOverlapXZ(const Vector3* a, int countA, const Vector3* b, int countB) {
    return !geometrySeparatedByEdgesOf(a, countA, b, countB) &&
           !geometrySeparatedByEdgesOf(b, countB, a, countA);
}

float segmentParameterXZ(const Vector3& a, const Vector3& b, const Vector3& p) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float lengthSquared = dx * dx + dz * dz;
    if (lengthSquared == 0.0f) {
        return 0.0f;
    }
    const float t = (dx * (p.x - a.x) + dz * (p.z - a.z)) / lengthSquared;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

float distance3(const Vector3& a, const Vector3& b) {
    return std::sqrt(distanceSquared3(a, b));
}

void normalizeVector3InPlace(Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = v / length;
}

} // namespace vireo
