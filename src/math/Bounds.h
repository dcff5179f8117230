#pragma once
// Axis-aligned boxes, planes and spheres, and the pure functions over them that the culling,
// bounds and physics code share. Nothing here allocates, reports or keeps state.

#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vireo {

struct MinMaxBox;

// Covers center - extent to center + extent on each axis; extent is a non-negative half size.
struct CenterExtentBox {
    Vector3 center;
    Vector3 extent;

    CenterExtentBox& fromMinMax(const MinMaxBox& box);
    // Points on a face are inside.
    bool contains(const Vector3& p) const;
    // The eight corners; bit 0 of the index selects +x, bit 1 +y, bit 2 +z.
    Vector3* corners(Vector3 out[8]) const;
    // Grows the box to contain the point.
    void encapsulate(const Vector3& p);
};

// A box by its corners. The empty box has min = +infinity and max = -infinity on every axis.
struct MinMaxBox {
    Vector3 min;
    Vector3 max;

    void setEmpty();
    // True unless the box is in the empty state.
    bool isValid() const;
    MinMaxBox& setFromCenterExtent(const CenterExtentBox& box);
    // Grows the box by a point (component-wise minimum and maximum).
    void encapsulate(const Vector3& p);
    // The minimum-z face and then the maximum-z face, each a ring starting at minimum x and y.
    Vector3* cornersAsRings(Vector3 out[8]) const;
};

// The four-wide paths below read a box as six consecutive floats.
static_assert(sizeof(CenterExtentBox) == 6 * sizeof(float) && offsetof(CenterExtentBox, extent) == 12);

// Signed distance of p is dot(normal, p) + d; a point with a negative distance lies behind the plane.
struct Plane {
    Vector3 normal;
    float d;
};

struct BoundingSphere {
    Vector3 center;
    float radius;
};

// Squared distance from a point to a box (0 inside or on a face).
float sqrDistancePointToBox(const Vector3& p, const CenterExtentBox& box);
// The closest point of the box and its squared distance; a point inside is returned as it is.
void closestPointOnBox(const Vector3& p, const CenterExtentBox& box, Vector3& outPoint,
                       float& outSqrDistance);

// The box of a box transformed by an affine matrix (translation included, no divide). Defined below,
// inline, so that a loop over many boxes keeps the matrix in registers.
inline CenterExtentBox& transformBox(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out);
CenterExtentBox& transformBoxByPositionRotation(const CenterExtentBox& box, const Vector3& position,
                                                const Quaternion& rotation, CenterExtentBox& out);
// Undoes transformBoxByPositionRotation for a unit quaternion.
void inverseTransformBox(const CenterExtentBox& box, const Vector3& position, const Quaternion& rotation,
                         CenterExtentBox& out);
// The box of the eight transformed corners.
void transformBoxCorners(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out);

// Union; an empty input gives the other box, two empty inputs an empty box.
MinMaxBox& unionMinMaxBoxes(MinMaxBox& out, const MinMaxBox& a, const MinMaxBox& b);
// Strict overlap: boxes that only touch do not overlap.
bool boxesOverlap(const CenterExtentBox& a, const CenterExtentBox& b);
// Inclusive: touching counts.
bool boxesTouch(const CenterExtentBox& a, const CenterExtentBox& b);
// Strict: a sphere that only touches the box does not intersect it.
bool sphereIntersectsBox(const CenterExtentBox& box, const BoundingSphere& sphere);

// False when the box lies wholly behind one of the selected planes (bit i of the mask selects plane i;
// bits 0 to 30 are used), else true (inside or crossing). A box whose farthest corner lies exactly on
// a plane is kept.
bool boxInsidePlanesMasked(const CenterExtentBox& box, const Plane* planes, uint32_t mask);
// The same over planes 0 to count - 1 (at most 31).
bool boxInsidePlanes(const Plane* planes, int count, const CenterExtentBox& box);
// The same test in four-wide arithmetic; the culling paths use it. Both are defined below, inline, so
// that a culling loop keeps the planes in registers.
inline bool boxInsidePlanesFast(const CenterExtentBox& box, const Plane* planes, int count);
inline bool boxInsideFrustumPlanes(const CenterExtentBox& box, const Plane planes[6]);

// The smallest depth by which the point lies behind any plane, or 0 when it is behind none.
float depthBehindNearestPlane(const Vector3& p, const Plane* planes, int count);

// ---- Inline definitions ----

#if defined(__SSE2__)

// Lane I of v in all four lanes. The integer shuffle writes a separate register, which saves a copy.
template <int I> inline __m128 boundsSplat(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(I, I, I, I)));
}

inline __m128 boundsAbsMask() {
    return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
}

// Up to four planes side by side: lane i of each register belongs to plane i of the group.
struct BoundsPlaneLanes {
    __m128 nx, ny, nz, d;
    __m128 ax, ay, az; // abs(nx), abs(ny), abs(nz)
};

// Planes p0 to p3 transposed into lanes 0 to 3 (a plane may be repeated: it gives the same answer).
inline BoundsPlaneLanes boundsLoadPlanes(const Plane& p0, const Plane& p1, const Plane& p2, const Plane& p3) {
    const __m128 absMask = boundsAbsMask();
    const __m128 a = _mm_loadu_ps(&p0.normal.x);
    const __m128 b = _mm_loadu_ps(&p1.normal.x);
    const __m128 c = _mm_loadu_ps(&p2.normal.x);
    const __m128 e = _mm_loadu_ps(&p3.normal.x);
    const __m128 abLow = _mm_unpacklo_ps(a, b);  // ax bx ay by
    const __m128 abHigh = _mm_unpackhi_ps(a, b); // az bz ad bd
    const __m128 ceLow = _mm_unpacklo_ps(c, e);
    const __m128 ceHigh = _mm_unpackhi_ps(c, e);
    const __m128 nx = _mm_movelh_ps(abLow, ceLow);
    const __m128 ny = _mm_movehl_ps(ceLow, abLow);
    const __m128 nz = _mm_movelh_ps(abHigh, ceHigh);
    return {nx,
            ny,
            nz,
            _mm_movehl_ps(ceHigh, abHigh),
            _mm_and_ps(nx, absMask),
            _mm_and_ps(ny, absMask),
            _mm_and_ps(nz, absMask)};
}

// The six floats of a box, each in all four lanes, from two loads that stay inside the box:
// (cx, cy, cz, ex) and (cz, ex, ey, ez).
struct BoundsBoxLanes {
    __m128 cx, cy, cz, ex, ey, ez;
};

inline BoundsBoxLanes boundsLoadBoxLanes(const CenterExtentBox& box) {
    const __m128 low = _mm_loadu_ps(&box.center.x);
    const __m128 high = _mm_loadu_ps(&box.center.z);
    return {boundsSplat<0>(low), boundsSplat<1>(low),  boundsSplat<2>(low),
            boundsSplat<3>(low), boundsSplat<2>(high), boundsSplat<3>(high)};
}

// Lane i is all ones when the box lies wholly behind plane i of the group: s + r < 0 with
// s + r = ((nx cx + |nx| ex) + (nz cz + |nz| ez)) + ((ny cy + |ny| ey) + d). Every plane is summed in
// this one order, whichever group and lane it falls in, so a box gets the same answer from any plane
// set that holds the same planes.
inline __m128 boundsRejectLanes(const BoundsBoxLanes& box, const BoundsPlaneLanes& p) {
    const __m128 x = _mm_add_ps(_mm_mul_ps(p.nx, box.cx), _mm_mul_ps(p.ax, box.ex));
    const __m128 y = _mm_add_ps(_mm_mul_ps(p.ny, box.cy), _mm_mul_ps(p.ay, box.ey));
    const __m128 z = _mm_add_ps(_mm_mul_ps(p.nz, box.cz), _mm_mul_ps(p.az, box.ez));
    const __m128 sum = _mm_add_ps(_mm_add_ps(x, z), _mm_add_ps(y, p.d));
    return _mm_cmplt_ps(sum, _mm_setzero_ps());
}

#else

// The scalar form of the same test, in the same order of sums.
inline bool boundsPlaneRejectsFast(const CenterExtentBox& box, const Plane& p) {
    const float x = p.normal.x * box.center.x + std::fabs(p.normal.x) * box.extent.x;
    const float y = p.normal.y * box.center.y + std::fabs(p.normal.y) * box.extent.y;
    const float z = p.normal.z * box.center.z + std::fabs(p.normal.z) * box.extent.z;
    return (x + z) + (y + p.d) < 0.0f;
}

#endif

inline CenterExtentBox& transformBox(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out) {
#if defined(__SSE2__)
    // Column form, lane by lane the sums of Matrix4x4::multiplyPoint3 and
    // Matrix4x4::multiplyAbsVector3: centre = ((c0 x + c1 y) + c2 z) + c3 and
    // extent = (|c0 ex| + |c1 ey|) + |c2 ez|. Lane 3 (row 3) is computed and dropped. The columns are
    // used as loaded, so a call whose matrix cannot stay in registers pays nothing to rearrange it.
    const __m128 absMask = boundsAbsMask();
    const __m128 c0 = _mm_loadu_ps(&m.m[0]);
    const __m128 c1 = _mm_loadu_ps(&m.m[4]);
    const __m128 c2 = _mm_loadu_ps(&m.m[8]);
    const __m128 c3 = _mm_loadu_ps(&m.m[12]);
    const __m128 low = _mm_loadu_ps(&box.center.x);  // cx cy cz ex
    const __m128 high = _mm_loadu_ps(&box.center.z); // cz ex ey ez
    const __m128 center = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, boundsSplat<0>(low)), _mm_mul_ps(c1, boundsSplat<1>(low))),
                   _mm_mul_ps(c2, boundsSplat<2>(low))),
        c3);
    const __m128 extent = _mm_add_ps(_mm_add_ps(_mm_and_ps(_mm_mul_ps(c0, boundsSplat<1>(high)), absMask),
                                                _mm_and_ps(_mm_mul_ps(c1, boundsSplat<2>(high)), absMask)),
                                     _mm_and_ps(_mm_mul_ps(c2, boundsSplat<3>(high)), absMask));
    // (cx, cy) and then (cz, ex, ey, ez); every input is read before out is written.
    const __m128 czEx = _mm_shuffle_ps(center, extent, _MM_SHUFFLE(0, 0, 2, 2)); // cz cz ex ex
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.center.x), center);
    _mm_storeu_ps(&out.center.z, _mm_shuffle_ps(czEx, extent, _MM_SHUFFLE(2, 1, 2, 0)));
#else
    Vector3 extent;
    m.multiplyAbsVector3(extent, box.extent);
    out.center = m.multiplyPoint3(box.center);
    out.extent = extent;
#endif
    return out;
}

inline bool boxInsidePlanesFast(const CenterExtentBox& box, const Plane* planes, int count) {
#if defined(__SSE2__)
    // Four planes per step. The rejections of all steps are combined and tested once: a branch per
    // plane or per step mispredicts on mixed scenes more than the remaining arithmetic costs. The last
    // one to three planes fill a step by repeating the last plane.
    const BoundsBoxLanes b = boundsLoadBoxLanes(box);
    __m128 rejected = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        rejected = _mm_or_ps(rejected, boundsRejectLanes(b, boundsLoadPlanes(planes[i], planes[i + 1],
                                                                             planes[i + 2], planes[i + 3])));
    }
    if (i < count) {
        const int last = count - 1;
        const Plane& p1 = planes[i + 1 < last ? i + 1 : last];
        const Plane& p2 = planes[i + 2 < last ? i + 2 : last];
        rejected =
            _mm_or_ps(rejected, boundsRejectLanes(b, boundsLoadPlanes(planes[i], p1, p2, planes[last])));
    }
    return _mm_movemask_ps(rejected) == 0;
#else
    for (int i = 0; i < count; ++i) {
        if (boundsPlaneRejectsFast(box, planes[i])) {
            return false;
        }
    }
    return true;
#endif
}

inline bool boxInsideFrustumPlanes(const CenterExtentBox& box, const Plane planes[6]) {
    return boxInsidePlanesFast(box, planes, 6);
}

} // namespace vireo
