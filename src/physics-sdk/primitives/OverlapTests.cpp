/*
 * Answers overlap questions by projecting shapes onto candidate axes and comparing distances with
 * extents. The sphere test works in the box's own frame: it sorts the centre into a face, edge or
 * corner region, leaves edges and corners to a helper, and turns the resulting normal back to
 * world space. The most separating axis of two boxes comes from one frame of dot products, which
 * the face and cross-axis passes read while updating a running maximum. The yes-or-no box tests
 * only convert their arguments for overlapOrientedBoxes.
 */
#include "physics-sdk/primitives/OverlapTests.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The sphere centre's distance beyond the box on each axis (negative inside the slab) and its side.
struct OverlapSphereRegion {
    float beyond[3];
    float side[3];
};

// The normal and depth of a centre in an edge or corner region (two or three of beyond >= 0); false when
// the sphere does not reach the box.
bool overlapSphereNearFeature(const OverlapSphereRegion& region, float radius, Vector3& localNormal,
                              float& depth) {
    // A negative entry means the centre lies within that slab, so it adds nothing to the distance.
    // With beyond (3, 4, -1), positive sides and radius 6, the distance is 5, the normal (0.6,
    // 0.8, 0) and the depth 1.
    float squared = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (region.beyond[i] >= 0.0f) {
            squared += region.beyond[i] * region.beyond[i];
        }
    }
    if (squared > radius * radius) {
        return false;
    }
    const float distance = std::sqrt(squared);
    localNormal.set(0.0f, 0.0f, 0.0f);
    if (distance == 0.0f) {
        // The centre lies on the edge or corner itself, where the gap has no direction: leave through the
        // face of the first axis of the feature rather than divide 0 by 0.
        const int axis = region.beyond[0] >= 0.0f ? 0 : 1;
        *localNormal.componentAt(axis) = region.side[axis];
        depth = radius;
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (region.beyond[i] >= 0.0f) {
            *localNormal.componentAt(i) = region.side[i] * region.beyond[i] / distance;
        }
    }
    depth = radius - distance;
    return true;
}

// The coupling of the two boxes' axes (columns of the rotations) and B's centre on A's axes.
struct OverlapAxisFrame {
    float r[3][3];
    float absR[3][3];
    float t[3];
};

// Entry r[i][j] is the cosine between axis i of A and axis j of B. The columns must be unit length
// and mutually perpendicular, or the radii computed from these entries do not measure the boxes.
OverlapAxisFrame overlapAxisFrame(const Vector3& centreA, const Matrix3x3& rotationA, const Vector3& centreB,
                                  const Matrix3x3& rotationB) {
    OverlapAxisFrame f;
    Vector3 offset, axisA[3], axisB[3];
    centreB.subtractInto(offset, centreA);
    for (int i = 0; i < 3; ++i) {
        rotationA.columnInto(i, axisA[i]);
        rotationB.columnInto(i, axisB[i]);
    }
    for (int i = 0; i < 3; ++i) {
        f.t[i] = offset.dot(axisA[i]);
        for (int j = 0; j < 3; ++j) {
            f.r[i][j] = axisA[i].dot(axisB[j]);
            f.absR[i][j] = std::fabs(f.r[i][j]);
        }
    }
    return f;
}

// Keeps the axis when its separation is strictly larger than the largest so far.
void overlapKeepLarger(float separation, int axis, float& largest, int& largestAxis) {
    if (separation > largest) {
        largest = separation;
        largestAxis = axis;
    }
}

void overlapFaceSeparations(const OverlapAxisFrame& f, const Vector3& a, const Vector3& b, float& largest,
                            int& largestAxis) {
    for (int i = 0; i < 3; ++i) {
        // A box's reach along an axis is the sum of its half extents weighted by the absolute
        // cosines; along A's own axis i that is just a[i].
        const float radius = a[i] + b.x * f.absR[i][0] + b.y * f.absR[i][1] + b.z * f.absR[i][2];
        overlapKeepLarger(std::fabs(f.t[i]) - radius, i, largest, largestAxis);
    }
    for (int j = 0; j < 3; ++j) {
        const float radius = a.x * f.absR[0][j] + a.y * f.absR[1][j] + a.z * f.absR[2][j] + b[j];
        // t is stored on A's axes, so the offset along B's axis j is rebuilt as the dot product of
        // t with column j of r.
        const float projection = f.t[0] * f.r[0][j] + f.t[1] * f.r[1][j] + f.t[2] * f.r[2][j];
        overlapKeepLarger(std::fabs(projection) - radius, 3 + j, largest, largestAxis);
    }
}

void overlapCrossSeparations(const OverlapAxisFrame& f, const Vector3& a, const Vector3& b, float& largest,
                             int& largestAxis) {
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // For unit axes this difference is the squared sine of their angle, so pairs within
            // roughly 0.001 radians of parallel are skipped.
            if (1.0f - f.r[i][j] * f.r[i][j] <= kDegenerateCrossAxisSquared) {
                continue;
            }
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // On A's axes the cross product has no component along i, -r[i2][j] along i1 and
            // r[i1][j] along i2. That is why only two extents of either box and two entries of t
            // take part.
            const float radius =
                a[i1] * f.absR[i2][j] + a[i2] * f.absR[i1][j] + b[j1] * f.absR[i][j2] + b[j2] * f.absR[i][j1];
            const float projection = f.t[i2] * f.r[i1][j] - f.t[i1] * f.r[i2][j];
            overlapKeepLarger(std::fabs(projection) - radius, 6 + 3 * i + j, largest, largestAxis);
        }
    }
}

} // namespace

bool overlapSphereBox(const Vector3& boxCentre, const Matrix3x3& boxAxes, Vector3& normal,
                      const Vector3& sphereCentre, float sphereRadius, const Vector3& boxExtents,
                      Vector3& point, float& depth) {
    Vector3 offset, local;
    sphereCentre.subtractInto(offset, boxCentre);
    boxAxes.transformInto(offset, local);
    OverlapSphereRegion region;
    for (int i = 0; i < 3; ++i) {
        // A zero coordinate takes the positive side, so a centre exactly in the middle still gets
        // a definite direction.
        region.side[i] = local[i] < 0.0f ? -1.0f : 1.0f;
        region.beyond[i] = std::fabs(local[i]) - boxExtents[i];
        if (region.beyond[i] > sphereRadius) {
            return false;
        }
    }
    const float* g = region.beyond;
    Vector3 localNormal{0.0f, 0.0f, 0.0f};
    float reached = 0.0f;
    // Because this test comes first, a centre inside all three slabs lands here too, and its depth
    // exceeds the radius. With radius 1, z half extent 2 and local z 0.5, beyond is -1.5 and the
    // depth 2.5, which lifts the sphere's lowest point from -0.5 to the face at 2.
    if (g[0] < 0.0f && g[1] < 0.0f) {
        localNormal.z = region.side[2];
        reached = sphereRadius - g[2];
    } else if (g[0] < 0.0f && g[2] < 0.0f) {
        localNormal.y = region.side[1];
        reached = sphereRadius - g[1];
    } else if (g[1] < 0.0f && g[2] < 0.0f) {
        localNormal.x = region.side[0];
        reached = sphereRadius - g[0];
    } else if (!overlapSphereNearFeature(region, sphereRadius, localNormal, reached)) {
        return false;
    }
    boxAxes.transposeTransformInto(localNormal, normal);
    point.set(sphereCentre.x - normal.x * sphereRadius, sphereCentre.y - normal.y * sphereRadius,
              sphereCentre.z - normal.z * sphereRadius);
    depth = reached;
    return true;
}

bool overlapBoxBox(const Vector3& centreA, const Vector3& extentsA, const Matrix3x3& axesA,
                   const Vector3& extentsB, const Vector3& centreB, const Matrix3x3& axesB,
                   bool testEdgeAxes) {
    Matrix3x3 rotationA, rotationB;
    axesA.transposeInto(rotationA);
    axesB.transposeInto(rotationB);
    return overlapOrientedBoxes(extentsA, centreA, rotationA, extentsB, centreB, rotationB, testEdgeAxes);
}

bool overlapBoxBox(const SweepBox& a, const SweepBox& b, bool testEdgeAxes) {
    return overlapBoxBox(a.centre, a.extents, a.axes, b.extents, b.centre, b.axes, testEdgeAxes);
}

int findMostSeparatingAxis(const Vector3& extentsA, const Vector3& centreA, const Matrix3x3& rotationA,
                           const Vector3& extentsB, const Vector3& centreB, const Matrix3x3& rotationB,
                           bool testEdgeAxes) {
    const OverlapAxisFrame frame = overlapAxisFrame(centreA, rotationA, centreB, rotationB);
    // Two axis-aligned boxes of half extent 1 with centres 3 apart on x score 3 - 2 = 1 on axis 0.
    // B's x axis only ties, so the answer is 1 + 0 = 1.
    float largest = kNegativeUnlimited;
    int largestAxis = 0;
    overlapFaceSeparations(frame, extentsA, extentsB, largest, largestAxis);
    if (testEdgeAxes) {
        overlapCrossSeparations(frame, extentsA, extentsB, largest, largestAxis);
    }
    return largest < 0.0f ? 0 : 1 + largestAxis;
}

int overlapTriangleBox(const Triangle& triangle, const Vector3& boxCentre, const Vector3& boxExtents) {
    return overlapTriangleBox(triangle.a, triangle.b, triangle.c, boxCentre, boxExtents) ? 1 : 0;
}

int planeBoxOverlap(const Vector3& normal, const Vector3& pointOnPlane, const Vector3& boxExtents) {
    // These are the box corners with the least and greatest projection on the normal, relative to
    // pointOnPlane. Only the signs of the projections matter, so the normal need not be unit
    // length. Normal (0, 0, 1), point (0, 0, 2) and half extents 1 give -3 and -1: both are
    // negative, so the answer is 0.
    Vector3 nearest, farthest;
    for (int i = 0; i < 3; ++i) {
        const float e = boxExtents[i];
        const float v = pointOnPlane[i];
        if (normal[i] > 0.0f) {
            *nearest.componentAt(i) = -e - v;
            *farthest.componentAt(i) = e - v;
        } else {
            *nearest.componentAt(i) = e - v;
            *farthest.componentAt(i) = -e - v;
        }
    }
    if (normal.dot(nearest) > 0.0f) {
        return 0;
    }
    return normal.dot(farthest) >= 0.0f ? 1 : 0;
}

} // namespace vireo::physicssdk
