/*
 * Implements box, plane and sphere tests on two box forms: centre with half size for tests and
 * transforms, minimum with maximum for growing and merging. Growing a centre box or bounding
 * transformed corners converts to the minimum and maximum form and back. Point distances clamp an
 * offset axis by axis, and the sphere test builds on them. The plane tests reduce a count to a bit
 * mask and reject a box as soon as one selected plane has it wholly behind.
 */
#include "math/Bounds.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

constexpr float kBoundsInfinity = std::numeric_limits<float>::infinity();

// Adds the squared distance along one axis and clamps the offset d onto the box.
inline float boundsClampAxis(float& d, float extent) {
    if (d < -extent) {
        const float over = d + extent;
        d = -extent;
        return over * over;
    }
    // With extent 3, an offset of 5 is clamped to 3 and adds 2 * 2 = 4; an offset on a face adds
    // 0.
    if (d > extent) {
        const float over = d - extent;
        d = extent;
        return over * over;
    }
    return 0.0f;
}

inline bool boundsPlaneRejects(const CenterExtentBox& box, const Plane& p) {
    const float s = p.normal.x * box.center.x + p.normal.y * box.center.y + p.normal.z * box.center.z + p.d;
    // r is the box's reach along the normal, so s + r is the signed distance of its farthest
    // corner. For normal (1, 0, 0), d 0 and centre x -3, extent 2 gives -1 and is rejected, while
    // extent 3 gives 0 and is kept.
    const float r = std::fabs(p.normal.x) * box.extent.x + std::fabs(p.normal.y) * box.extent.y +
                    std::fabs(p.normal.z) * box.extent.z;
    return s + r < 0.0f;
}

} // namespace

// ---- Box members ----

CenterExtentBox& CenterExtentBox::fromMinMax(const MinMaxBox& box) {
    // The box must not be empty: adding opposite infinities would make the centre NaN.
    center = (box.min + box.max) * 0.5f;
    extent = (box.max - box.min) * 0.5f;
    return *this;
}

bool CenterExtentBox::contains(const Vector3& p) const {
    const float c[3] = {center.x, center.y, center.z};
    const float e[3] = {extent.x, extent.y, extent.z};
    const float v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        if (c[i] - e[i] > v[i] || c[i] + e[i] < v[i]) {
            return false;
        }
    }
    return true;
}

Vector3* CenterExtentBox::corners(Vector3 out[8]) const {
    for (int i = 0; i < 8; ++i) {
        // Index 5 has bits 0 and 2 set, which gives +x, -y, +z.
        out[i] = {center.x + ((i & 1) ? extent.x : -extent.x), center.y + ((i & 2) ? extent.y : -extent.y),
                  center.z + ((i & 4) ? extent.z : -extent.z)};
    }
    return out;
}

// Growing one side moves the centre too, hence the detour through minimum and maximum. Centre 0
// with extent 1 grown to 3 spans -1 to 3, so centre 1 and extent 2.
void CenterExtentBox::encapsulate(const Vector3& p) {
    MinMaxBox box;
    box.setFromCenterExtent(*this);
    componentMin3(box.min, box.min, p);
    componentMax3(box.max, box.max, p);
    fromMinMax(box);
}

void MinMaxBox::setEmpty() {
    // The inverted infinities let the first encapsulated point become both minimum and maximum
    // without a special case.
    min = {kBoundsInfinity, kBoundsInfinity, kBoundsInfinity};
    max = {-kBoundsInfinity, -kBoundsInfinity, -kBoundsInfinity};
}

bool MinMaxBox::isValid() const {
    // One infinite component of the empty pattern is enough to fail. Finite boxes with min above
    // max still count as valid.
    return !(min.x == kBoundsInfinity || min.y == kBoundsInfinity || min.z == kBoundsInfinity ||
             max.x == -kBoundsInfinity || max.y == -kBoundsInfinity || max.z == -kBoundsInfinity);
}

MinMaxBox& MinMaxBox::setFromCenterExtent(const CenterExtentBox& box) {
    min = box.center - box.extent;
    max = box.center + box.extent;
    return *this;
}

void MinMaxBox::encapsulate(const Vector3& p) {
    componentMin3(min, min, p);
    componentMax3(max, max, p);
}

// The order differs from CenterExtentBox::corners: index 2 is (max x, max y) here but (-x, +y)
// there, so the two index schemes can't be mixed.
Vector3* MinMaxBox::cornersAsRings(Vector3 out[8]) const {
    out[0] = {min.x, min.y, min.z};
    out[1] = {max.x, min.y, min.z};
    out[2] = {max.x, max.y, min.z};
    out[3] = {min.x, max.y, min.z};
    out[4] = {min.x, min.y, max.z};
    out[5] = {max.x, min.y, max.z};
    out[6] = {max.x, max.y, max.z};
    out[7] = {min.x, max.y, max.z};
    return out;
}

// ---- Distances ----

float sqrDistancePointToBox(const Vector3& p, const CenterExtentBox& box) {
    // Axes add independently: for a box at the origin with extent 1, point (3, 0, 2) gives 4 + 0 +
    // 1 = 5.
    Vector3 d = p - box.center;
    float sum = 0.0f;
    sum += boundsClampAxis(d.x, box.extent.x);
    sum += boundsClampAxis(d.y, box.extent.y);
    sum += boundsClampAxis(d.z, box.extent.z);
    return sum;
}

void closestPointOnBox(const Vector3& p, const CenterExtentBox& box, Vector3& outPoint,
                       float& outSqrDistance) {
    Vector3 d = p - box.center;
    float sum = 0.0f;
    sum += boundsClampAxis(d.x, box.extent.x);
    sum += boundsClampAxis(d.y, box.extent.y);
    sum += boundsClampAxis(d.z, box.extent.z);
    // Returning p itself avoids the rounding of subtracting the centre and adding it back.
    if (sum == 0.0f) {
        outPoint = p;
        outSqrDistance = 0.0f;
        return;
    }
    outPoint = box.center + d;
    outSqrDistance = sum;
}

// ---- Transforms ----

CenterExtentBox& transformBoxByPositionRotation(const CenterExtentBox& box, const Vector3& position,
                                                const Quaternion& rotation, CenterExtentBox& out) {
    ColumnMatrix3x3 r;
    quaternionToMatrix3x3(rotation, r);
    Vector3 extent;
    Vector3 center;
    // Absolute matrix terms give the half size of the enclosing axis-aligned box: a quarter turn
    // about z takes extent (2, 1, 1) to (1, 2, 1). Both results stay in locals until the inputs
    // are used, so out may be the input box.
    r.multiplyAbsVector3(extent, box.extent);
    r.multiplyVector3(center, box.center);
    out.center = center + position;
    out.extent = extent;
    return out;
}

void inverseTransformBox(const CenterExtentBox& box, const Vector3& position, const Quaternion& rotation,
                         CenterExtentBox& out) {
    ColumnMatrix3x3 r;
    quaternionToMatrix3x3(conjugateQuaternion(rotation), r);
    Vector3 extent;
    Vector3 center;
    r.multiplyAbsVector3(extent, box.extent);
    // The position comes off before the inverse rotation because the forward transform adds it
    // after rotating. The centre is recovered up to rounding, but the extent is enclosed again: x
    // and y extents of 1 turned 45 degrees and back become about 2.
    r.multiplyVector3(center, box.center - position);
    out.center = center;
    out.extent = extent;
}

void transformBoxCorners(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out) {
    Vector3 corners[8];
    // The corners are copied before out is written, so out may be the same object as box.
    box.corners(corners);
    MinMaxBox bounds;
    bounds.setEmpty();
    for (const Vector3& c : corners) {
        bounds.encapsulate(m.multiplyPoint3(c));
    }
    out.fromMinMax(bounds);
}

// ---- Unions and overlaps ----

MinMaxBox& unionMinMaxBoxes(MinMaxBox& out, const MinMaxBox& a, const MinMaxBox& b) {
    MinMaxBox result;
    result.setEmpty();
    if (a.isValid()) {
        result = a;
    }
    // An empty b has to be skipped, since its infinite corners would stretch the result to cover
    // everything. Building in a local lets out be a or b.
    if (b.isValid()) {
        result.encapsulate(b.max);
        result.encapsulate(b.min);
    }
    out = result;
    return out;
}

bool boxesOverlap(const CenterExtentBox& a, const CenterExtentBox& b) {
    // On each axis the centre distance is compared with the summed half sizes. Centres 2 apart
    // with extents of 1 give 2 < 2, no overlap, though boxesTouch accepts them.
    return std::fabs(a.center.x - b.center.x) < a.extent.x + b.extent.x &&
           std::fabs(a.center.y - b.center.y) < a.extent.y + b.extent.y &&
           std::fabs(a.center.z - b.center.z) < a.extent.z + b.extent.z;
}

bool boxesTouch(const CenterExtentBox& a, const CenterExtentBox& b) {
    return std::fabs(a.center.x - b.center.x) <= a.extent.x + b.extent.x &&
           std::fabs(a.center.y - b.center.y) <= a.extent.y + b.extent.y &&
           std::fabs(a.center.z - b.center.z) <= a.extent.z + b.extent.z;
}

bool sphereIntersectsBox(const CenterExtentBox& box, const BoundingSphere& sphere) {
    // Comparing squares avoids a root. A zero radius never intersects, even with its centre inside
    // the box.
    return sqrDistancePointToBox(sphere.center, box) < sphere.radius * sphere.radius;
}

// ---- Planes ----

bool boxInsidePlanesMasked(const CenterExtentBox& box, const Plane* planes, uint32_t mask) {
    // Only bits 0 to 30 select planes: a set holds at most 31.
    mask &= 0x7fffffffu;
    // The loop ends once no set bits remain, so planes needs entries only up to the highest
    // selected bit, and a zero mask returns true without reading it. A box outside the volume but
    // not wholly behind any single plane is kept.
    for (int i = 0; mask != 0; ++i, mask >>= 1) {
        if ((mask & 1u) != 0 && boundsPlaneRejects(box, planes[i])) {
            return false;
        }
    }
    return true;
}

bool boxInsidePlanes(const Plane* planes, int count, const CenterExtentBox& box) {
    uint32_t mask;
    if (count == 6) {
        mask = 63u;
    } else if (count <= 0) {
        // Counts up to 0 test nothing and accept the box; counts above 31 test just the first 31
        // planes. In between, count 5 gives (1 << 5) - 1 = 31, bits 0 to 4.
        mask = 0u;
    } else if (count >= 31) {
        mask = 0x7fffffffu;
    } else {
        mask = (1u << count) - 1u;
    }
    return boxInsidePlanesMasked(box, planes, mask);
}

float depthBehindNearestPlane(const Vector3& p, const Plane* planes, int count) {
    constexpr float kStart = -FLT_MAX;
    float best = kStart;
    for (int i = 0; i < count; ++i) {
        const float s = dotVector3(planes[i].normal, p) + planes[i].d;
        // Among negative distances the largest is the shallowest: -3, 2 and -0.5 leave best at
        // -0.5, returned as 0.5. A point exactly on a plane isn't behind it.
        if (s < 0.0f && s > best) {
            best = s;
        }
    }
    return best == kStart ? 0.0f : -best;
}

} // namespace vireo
