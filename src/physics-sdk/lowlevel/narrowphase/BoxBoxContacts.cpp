#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <emmintrin.h>

namespace vireo::physicssdk {

namespace {

// Corner k of a box has the + side of axis i when bit i of k is set.
struct BoxCorner {
    float x, y, z; // in the reference face's frame; x is the depth below the face
};

// A corner's place against the lines y = a, y = -a, z = b and z = -b: an edge crosses a line exactly when
// its two ends differ in that line's bit.
constexpr uint32_t kBelowPlusA = 1;
constexpr uint32_t kBelowMinusA = 2;
constexpr uint32_t kBelowPlusB = 4;
constexpr uint32_t kBelowMinusB = 8;

// The incident box's corners in the face frame, with a bit per corner for in front (x has its sign bit
// clear) and for inside (in front and within the rectangle). The same again in lanes: coordinates and, as
// words, the kBelow* bits (which side lines of the face rectangle each corner is below) and the two flags
// (all ones or zero).
struct BoxCornerSet {
    BoxCorner corners[8];
    uint32_t inFront = 0;
    uint32_t inside = 0;
    alignas(16) float x[8];
    alignas(16) float y[8];
    alignas(16) float z[8];
    alignas(16) int32_t below[8];
    alignas(16) int32_t front[8];
    alignas(16) int32_t within[8];
};

// The 12 edges of a box: corner pairs that differ in one bit.
constexpr uint8_t kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// The 6 faces of a box, each counter-clockwise as seen from outside: -x, +x, -y, +y, -z, +z.
constexpr uint8_t kBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

constexpr uint32_t boxFaceMask(int face) {
    return (1u << kBoxFaces[face][0]) | (1u << kBoxFaces[face][1]) | (1u << kBoxFaces[face][2]) |
           (1u << kBoxFaces[face][3]);
}

bool boxSignBitSet(float value) {
    return std::signbit(value);
}

Vector3 boxScaled(const Vector3& v, float s) {
    return Vector3{v.x * s, v.y * s, v.z * s};
}

Vector3 boxNegated(const Vector3& v) {
    return Vector3{-v.x, -v.y, -v.z};
}

// The candidates in face coordinates while the incident box is clipped; their world points are formed once
// the count is known. Every candidate is written at the current count and kept by advancing the count, so the
// clipping decides without branching on the many data-dependent tests of a random pair.
struct BoxFaceCandidates {
    float x[kBoxCandidateCapacity];
    float y[kBoxCandidateCapacity];
    float z[kBoxCandidateCapacity];
    uint32_t count = 0;

    void addIf(bool keep, float cx, float cy, float cz) {
        x[count] = cx;
        y[count] = cy;
        z[count] = cz;
        count += keep ? 1u : 0u;
    }
};

void boxCornersInFace(const AxisFrame& face, const AxisFrame& incident, const float (&h)[3], float a, float b,
                      BoxCornerSet& set) {
    Vector3 rel;
    incident.origin.subtractInto(rel, face.origin);
    Vector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        const Vector3& axis = incident.axis(i);
        axes[i] =
            Vector3{axis.dot(face.xAxis) * h[i], axis.dot(face.yAxis) * h[i], axis.dot(face.zAxis) * h[i]};
    }
    // Corner k is ((centre +- axis 0) +- axis 1) +- axis 2, formed as a tree of the three steps.
    Vector3 p[8];
    p[0] = Vector3{rel.dot(face.xAxis), rel.dot(face.yAxis), rel.dot(face.zAxis)};
    for (int i = 0, n = 1; i < 3; ++i, n *= 2) {
        for (int k = n - 1; k >= 0; --k) {
            const Vector3 base = p[k];
            base.subtractInto(p[k], axes[i]);
            base.addInto(p[k + n], axes[i]);
        }
    }
    for (int k = 0; k < 8; ++k) {
        set.corners[k] = BoxCorner{p[k].x, p[k].y, p[k].z};
        set.x[k] = p[k].x;
        set.y[k] = p[k].y;
        set.z[k] = p[k].z;
    }
    // Four corners a lane: below bits from y < a, y < -a, z < b, z < -b; in front when x has its sign bit
    // clear; inside when also |y| <= a and |z| <= b.
    const __m128 pa = _mm_set1_ps(a);
    const __m128 pb = _mm_set1_ps(b);
    const __m128 na = _mm_set1_ps(-a);
    const __m128 nb = _mm_set1_ps(-b);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    uint32_t inFront = 0;
    uint32_t inside = 0;
    for (int half = 0; half < 8; half += 4) {
        const __m128 x = _mm_load_ps(set.x + half);
        const __m128 y = _mm_load_ps(set.y + half);
        const __m128 z = _mm_load_ps(set.z + half);
        const __m128i below = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(y, pa)), _mm_set1_epi32(kBelowPlusA)),
                         _mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(y, na)), _mm_set1_epi32(kBelowMinusA))),
            _mm_or_si128(_mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(z, pb)), _mm_set1_epi32(kBelowPlusB)),
                         _mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(z, nb)), _mm_set1_epi32(kBelowMinusB))));
        const __m128i front = _mm_xor_si128(_mm_srai_epi32(_mm_castps_si128(x), 31), _mm_set1_epi32(-1));
        const __m128i within =
            _mm_and_si128(front, _mm_castps_si128(_mm_and_ps(_mm_cmple_ps(_mm_and_ps(y, magnitude), pa),
                                                             _mm_cmple_ps(_mm_and_ps(z, magnitude), pb))));
        _mm_store_si128(reinterpret_cast<__m128i*>(set.below + half), below);
        _mm_store_si128(reinterpret_cast<__m128i*>(set.front + half), front);
        _mm_store_si128(reinterpret_cast<__m128i*>(set.within + half), within);
        inFront |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(front))) << half;
        inside |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(within))) << half;
    }
    set.inFront = inFront;
    set.inside = inside;
}

// The lanes below take the edges four at a time in this table's order.
constexpr bool boxEdgesMatchLanes() {
    constexpr uint8_t first[3][4] = {{0, 2, 4, 6}, {0, 1, 4, 5}, {0, 1, 2, 3}};
    constexpr uint8_t second[3][4] = {{1, 3, 5, 7}, {2, 3, 6, 7}, {4, 5, 6, 7}};
    for (int d = 0; d < 3; ++d) {
        for (int lane = 0; lane < 4; ++lane) {
            if (kBoxEdges[4 * d + lane][0] != first[d][lane] ||
                kBoxEdges[4 * d + lane][1] != second[d][lane]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(boxEdgesMatchLanes(), "the edge lanes follow the edge table");

// One value of the two ends of four edges of one direction. The edge table lists the edges along x
// (corners 0-1, 2-3, 4-5, 6-7), then along y (0-2, 1-3, 4-6, 5-7), then along z (0-4, 1-5, 2-6, 3-7).
struct BoxEdgeEnds {
    __m128 p, q;
};

BoxEdgeEnds boxEdgeEnds(const float* values, int direction) {
    const __m128 low = _mm_load_ps(values);
    const __m128 high = _mm_load_ps(values + 4);
    if (direction == 0) {
        return {_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)),
                _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))};
    }
    if (direction == 1) {
        return {_mm_movelh_ps(low, high), _mm_movehl_ps(high, low)};
    }
    return {low, high};
}

BoxEdgeEnds boxEdgeEnds(const int32_t* values, int direction) {
    return boxEdgeEnds(reinterpret_cast<const float*>(values), direction);
}

__m128 boxLaneSelect(__m128 mask, __m128 whenSet, __m128 whenClear) {
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, whenClear));
}

__m128 boxLaneMagnitude(__m128 v) {
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// Up to five candidates of each of four edges, in face coordinates with a keep mask: the crossings of the
// sides y = +a, y = -a, z = +b and z = -b, then of the face plane.
struct BoxEdgeCandidates {
    alignas(16) float x[5][4];
    alignas(16) float y[5][4];
    alignas(16) float z[5][4];
    // Bit 5 lane + kind for each candidate kept: the edges in order, each edge's kinds in order.
    uint32_t kept = 0;

    void keep(int kind, __m128 mask) {
        // Lane bit l moves to bit 5 l.
        constexpr uint32_t kSpread[16] = {0x0000, 0x0001, 0x0020, 0x0021, 0x0400, 0x0401, 0x0420, 0x0421,
                                          0x8000, 0x8001, 0x8020, 0x8021, 0x8400, 0x8401, 0x8420, 0x8421};
        kept |= kSpread[_mm_movemask_ps(mask)] << kind;
    }
};

// The edge's crossing of a side line (coordinate c = side, the free coordinate f bounded by bound),
// interpolated from the end lower in c and kept at or below the face, lane by lane as the scalar form
// computes it: t = (side - lo.c) / (hi.c - lo.c), f = lo.f + t (hi.f - lo.f), x = lo.x + t (hi.x - lo.x).
inline void boxEdgeSideCrossing(const BoxEdgeEnds& c, const BoxEdgeEnds& f, const BoxEdgeEnds& x,
                                __m128 crossed, float side, float bound, __m128& outX, __m128& outF,
                                __m128& outKeep) {
    const __m128 swap = _mm_cmpgt_ps(c.p, c.q);
    const __m128 loC = boxLaneSelect(swap, c.q, c.p);
    const __m128 hiC = boxLaneSelect(swap, c.p, c.q);
    const __m128 loF = boxLaneSelect(swap, f.q, f.p);
    const __m128 hiF = boxLaneSelect(swap, f.p, f.q);
    const __m128 loX = boxLaneSelect(swap, x.q, x.p);
    const __m128 hiX = boxLaneSelect(swap, x.p, x.q);
    const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_set1_ps(side), loC), _mm_sub_ps(hiC, loC));
    outF = _mm_add_ps(loF, _mm_mul_ps(t, _mm_sub_ps(hiF, loF)));
    outX = _mm_add_ps(loX, _mm_mul_ps(t, _mm_sub_ps(hiX, loX)));
    outKeep = _mm_and_ps(_mm_and_ps(crossed, _mm_cmple_ps(boxLaneMagnitude(outF), _mm_set1_ps(bound))),
                         _mm_cmpge_ps(outX, _mm_setzero_ps()));
}

// The candidates of the four edges of one direction. An edge counts when at least one end is in front;
// it gives its side crossings unless both ends are inside, and its crossing of the face plane when exactly
// one end is in front and that end is outside the rectangle.
void boxEdgeDirectionCandidates(const BoxCornerSet& lanes, int direction, float a, float b,
                                BoxEdgeCandidates& out) {
    const BoxEdgeEnds x = boxEdgeEnds(lanes.x, direction);
    const BoxEdgeEnds y = boxEdgeEnds(lanes.y, direction);
    const BoxEdgeEnds z = boxEdgeEnds(lanes.z, direction);
    const BoxEdgeEnds below = boxEdgeEnds(lanes.below, direction);
    const BoxEdgeEnds front = boxEdgeEnds(lanes.front, direction);
    const BoxEdgeEnds inside = boxEdgeEnds(lanes.within, direction);
    const __m128 considered = _mm_or_ps(front.p, front.q);
    const __m128 sides = _mm_andnot_ps(_mm_and_ps(inside.p, inside.q), considered);
    const __m128i crossed = _mm_castps_si128(_mm_and_ps(_mm_xor_ps(below.p, below.q), sides));
    auto crossedSide = [&](uint32_t bit) {
        const __m128i b = _mm_set1_epi32(static_cast<int32_t>(bit));
        return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(crossed, b), b));
    };
    __m128 cx;
    __m128 cf;
    __m128 keep;
    boxEdgeSideCrossing(y, z, x, crossedSide(kBelowPlusA), a, b, cx, cf, keep);
    _mm_store_ps(out.x[0], cx);
    _mm_store_ps(out.y[0], _mm_set1_ps(a));
    _mm_store_ps(out.z[0], cf);
    out.keep(0, keep);
    boxEdgeSideCrossing(y, z, x, crossedSide(kBelowMinusA), -a, b, cx, cf, keep);
    _mm_store_ps(out.x[1], cx);
    _mm_store_ps(out.y[1], _mm_set1_ps(-a));
    _mm_store_ps(out.z[1], cf);
    out.keep(1, keep);
    boxEdgeSideCrossing(z, y, x, crossedSide(kBelowPlusB), b, a, cx, cf, keep);
    _mm_store_ps(out.x[2], cx);
    _mm_store_ps(out.y[2], cf);
    _mm_store_ps(out.z[2], _mm_set1_ps(b));
    out.keep(2, keep);
    boxEdgeSideCrossing(z, y, x, crossedSide(kBelowMinusB), -b, a, cx, cf, keep);
    _mm_store_ps(out.x[3], cx);
    _mm_store_ps(out.y[3], cf);
    _mm_store_ps(out.z[3], _mm_set1_ps(-b));
    out.keep(3, keep);
    // t = -p.x / (q.x - p.x), y and z interpolated from p.
    const __m128 plane =
        _mm_andnot_ps(_mm_and_ps(_mm_or_ps(front.p, inside.q), _mm_or_ps(front.q, inside.p)), considered);
    const __m128 negativeX =
        _mm_xor_ps(x.p, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u))));
    const __m128 t = _mm_div_ps(negativeX, _mm_sub_ps(x.q, x.p));
    const __m128 py = _mm_add_ps(y.p, _mm_mul_ps(t, _mm_sub_ps(y.q, y.p)));
    const __m128 pz = _mm_add_ps(z.p, _mm_mul_ps(t, _mm_sub_ps(z.q, z.p)));
    keep = _mm_and_ps(plane, _mm_and_ps(_mm_cmple_ps(boxLaneMagnitude(py), _mm_set1_ps(a)),
                                        _mm_cmple_ps(boxLaneMagnitude(pz), _mm_set1_ps(b))));
    _mm_store_ps(out.x[4], _mm_setzero_ps());
    _mm_store_ps(out.y[4], py);
    _mm_store_ps(out.z[4], pz);
    out.keep(4, keep);
}

// The edges in edge-table order, each edge's candidates in the order of the sides then the plane.
void boxClipEdges(const BoxCornerSet& set, float a, float b, BoxFaceCandidates& out) {
    for (int direction = 0; direction < 3; ++direction) {
        BoxEdgeCandidates edges;
        boxEdgeDirectionCandidates(set, direction, a, b, edges);
        for (uint32_t kept = edges.kept; kept != 0; kept &= kept - 1) {
            const int at = std::countr_zero(kept);
            const int lane = at / 5;
            const int kind = at % 5;
            out.addIf(true, edges.x[kind][lane], edges.y[kind][lane], edges.z[kind][lane]);
        }
    }
}

// Which of the four rectangle corners (ry, rz lane by lane) lie strictly within the face's quadrilateral,
// whose corners run counter-clockwise in the face plane (a face seen from outside, its outward side towards
// the reference box): bit r for corner r.
uint32_t boxCornersWithinFace(const BoxCorner* const (&f)[4], __m128 ry, __m128 rz) {
    const BoxCorner* previous = f[3];
    __m128 within = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (const BoxCorner* current : f) {
        // (c.y - p.y)(rz - p.z) - (c.z - p.z)(ry - p.y), lane by lane.
        const __m128 turn = _mm_sub_ps(
            _mm_mul_ps(_mm_set1_ps(current->y - previous->y), _mm_sub_ps(rz, _mm_set1_ps(previous->z))),
            _mm_mul_ps(_mm_set1_ps(current->z - previous->z), _mm_sub_ps(ry, _mm_set1_ps(previous->y))));
        within = _mm_and_ps(within, _mm_cmpgt_ps(turn, _mm_setzero_ps()));
        previous = current;
    }
    return static_cast<uint32_t>(_mm_movemask_ps(within));
}

// The depth of the face's plane under (ry, rz), interpolated along its first and last edges.
float boxFaceDepthAt(const BoxCorner* const (&f)[4], float ry, float rz) {
    const BoxCorner& c0 = *f[0];
    float depth = c0.x;
    for (const int k : {1, 3}) {
        const BoxCorner& ck = *f[k];
        const float ex = ck.x - c0.x;
        const float ey = ck.y - c0.y;
        const float ez = ck.z - c0.z;
        const float along = ey * (ry - c0.y) + ez * (rz - c0.z);
        depth += ex * along / (ex * ex + ey * ey + ez * ez);
    }
    return depth;
}

// The corners of the reference rectangle that lie over a face of the incident box sunk below the face; each
// is taken from the first such face in face order.
void boxClipRectangleCorners(const BoxCornerSet& set, float a, float b, BoxFaceCandidates& out) {
    const float rectangle[4][2] = {{-a, -b}, {a, -b}, {-a, b}, {a, b}};
    const __m128 ry = _mm_setr_ps(-a, a, -a, a);
    const __m128 rz = _mm_setr_ps(-b, -b, b, b);
    uint32_t found = 0;
    for (int faceIndex = 0; faceIndex < 6; ++faceIndex) {
        const uint32_t mask = boxFaceMask(faceIndex);
        if ((set.inFront & mask) != mask || (set.inside & mask) == mask) {
            continue;
        }
        const auto& face = kBoxFaces[faceIndex];
        const BoxCorner* const f[4] = {&set.corners[face[0]], &set.corners[face[1]], &set.corners[face[2]],
                                       &set.corners[face[3]]};
        uint32_t within = boxCornersWithinFace(f, ry, rz) & ~found;
        for (uint32_t r = 0; within != 0; ++r, within >>= 1) {
            if ((within & 1u) == 0) {
                continue;
            }
            const float depth = boxFaceDepthAt(f, rectangle[r][0], rectangle[r][1]);
            const bool keep = depth >= 0.0f;
            out.addIf(keep, depth, rectangle[r][0], rectangle[r][1]);
            found |= (keep ? 1u : 0u) << r;
        }
    }
}

// Whether one of the edge axes Ai x B0, Ai x B1, Ai x B2 separates the boxes: the distance and radius of
// each from the direction cosines R, their padded absolute values and the offset of the centres in box 0's
// frame, one axis a lane, each lane computing
//   distance = t[i2] R[i1][j] - t[i1] R[i2][j],
//   radius = e[i1] |R|'[i2][j] + e[i2] |R|'[i1][j] + f[j1] |R|'[i][j2] + f[j2] |R|'[i][j1],
// with i1, i2 (and j1, j2) the next two axes after i (and j) in cyclic order.
bool boxEdgeAxesOfSeparate(int i, const __m128 (&r)[3], const __m128 (&absR)[3], const float* t,
                           const float (&e)[3], __m128 fNext, __m128 fAfter) {
    constexpr int kNext[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    const int i1 = kNext[i][0];
    const int i2 = kNext[i][1];
    const __m128 distance =
        _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(t[i2]), r[i1]), _mm_mul_ps(_mm_set1_ps(t[i1]), r[i2]));
    // Row i's entries at j2 and at j1 of each lane j.
    const __m128 atAfter = _mm_shuffle_ps(absR[i], absR[i], _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 atNext = _mm_shuffle_ps(absR[i], absR[i], _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 radius = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(e[i1]), absR[i2]),
                                                           _mm_mul_ps(_mm_set1_ps(e[i2]), absR[i1])),
                                                _mm_mul_ps(fNext, atAfter)),
                                     _mm_mul_ps(fAfter, atNext));
    return (_mm_movemask_ps(_mm_cmpgt_ps(boxLaneMagnitude(distance), radius)) & 7) != 0;
}

// The frame of the reference face and the reported normal for face axis index (0 to 2 box 0's, 3 to 5
// box 1's), with a and b the owner's half extents along the frame's y and z axes.
void boxReferenceFace(uint32_t index, float signedDistance, const AxisFrame& frame0, const AxisFrame& frame1,
                      const float (&e)[3], const float (&f)[3], AxisFrame& face, Vector3& normal, float& a,
                      float& b) {
    const bool ownerIsBox0 = index < 3;
    const int m = static_cast<int>(ownerIsBox0 ? index : index - 3);
    const AxisFrame& owner = ownerIsBox0 ? frame0 : frame1;
    const float(&h)[3] = ownerIsBox0 ? e : f;
    const Vector3& axis = owner.axis(m);
    const bool positiveSide = !boxSignBitSet(signedDistance);
    normal = positiveSide ? boxNegated(axis) : axis;
    // The frame's x axis points into the owner: box 0's face towards box 1 for its own axes, and box 1's
    // face towards box 0 for its axes.
    const bool negated = ownerIsBox0 ? positiveSide : !positiveSide;
    face.xAxis = negated ? boxNegated(axis) : axis;
    const Vector3 towardsFace = boxScaled(axis, h[m]);
    if (negated) {
        owner.origin.addInto(face.origin, towardsFace);
    } else {
        owner.origin.subtractInto(face.origin, towardsFace);
    }
    const int my = (m + 1) % 3;
    const int mz = (m + 2) % 3;
    face.yAxis = negated ? boxNegated(owner.axis(my)) : owner.axis(my);
    face.zAxis = owner.axis(mz);
    a = h[my];
    b = h[mz];
}

} // namespace

uint32_t clipBoxAgainstFace(const AxisFrame& faceFrame, const AxisFrame& incidentFrame,
                            const float (&incidentHalfExtents)[3], float a, float b, Vector3* points,
                            float* depths) {
    BoxCornerSet set;
    boxCornersInFace(faceFrame, incidentFrame, incidentHalfExtents, a, b, set);
    BoxFaceCandidates out;
    for (int k = 0; k < 8; ++k) {
        const BoxCorner& c = set.corners[k];
        out.addIf(((set.inside >> k) & 1u) != 0, c.x, c.y, c.z);
    }
    boxClipEdges(set, a, b, out);
    boxClipRectangleCorners(set, a, b, out);
    for (uint32_t i = 0; i < out.count; ++i) {
        points[i] = faceFrame.pointToWorld(Vector3{out.x[i], out.y[i], out.z[i]});
        depths[i] = out.x[i];
    }
    return out.count;
}

uint32_t computeBoxBoxContacts(const AxisFrame& frame0, const AxisFrame& frame1,
                               const float (&halfExtents0)[3], const float (&halfExtents1)[3],
                               uint32_t& pairWord, BoxCandidates& out) {
    const float(&e)[3] = halfExtents0;
    const float(&f)[3] = halfExtents1;
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = frame0.axis(i).dot(frame1.axis(j));
            absR[i][j] = std::fabs(r[i][j]) + kNearZeroEpsilon;
        }
    }
    Vector3 d;
    frame1.origin.subtractInto(d, frame0.origin);
    float overlap[6];
    float distance[6];
    for (int k = 0; k < 3; ++k) {
        distance[k] = d.dot(frame0.axis(k));
        overlap[k] =
            e[k] + (f[0] * absR[k][0] + f[1] * absR[k][1] + f[2] * absR[k][2]) - std::fabs(distance[k]);
        if (boxSignBitSet(overlap[k])) {
            return 0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        distance[3 + k] = d.dot(frame1.axis(k));
        overlap[3 + k] =
            f[k] + (e[0] * absR[0][k] + e[1] * absR[1][k] + e[2] * absR[2][k]) - std::fabs(distance[3 + k]);
        if (boxSignBitSet(overlap[3 + k])) {
            return 0;
        }
    }
    const uint32_t cached = pairWord - 1; // wraps past 5 when there is none
    if (cached < 6) {
        overlap[cached] *= kCachedAxisBias;
    } else {
        const __m128 rows[3] = {_mm_setr_ps(r[0][0], r[0][1], r[0][2], 0.0f),
                                _mm_setr_ps(r[1][0], r[1][1], r[1][2], 0.0f),
                                _mm_setr_ps(r[2][0], r[2][1], r[2][2], 0.0f)};
        const __m128 absRows[3] = {_mm_setr_ps(absR[0][0], absR[0][1], absR[0][2], 0.0f),
                                   _mm_setr_ps(absR[1][0], absR[1][1], absR[1][2], 0.0f),
                                   _mm_setr_ps(absR[2][0], absR[2][1], absR[2][2], 0.0f)};
        const __m128 fNext = _mm_setr_ps(f[1], f[2], f[0], 0.0f);
        const __m128 fAfter = _mm_setr_ps(f[2], f[0], f[1], 0.0f);
        // All nine at once: which of them separates does not matter, only whether one does.
        const bool separated = boxEdgeAxesOfSeparate(0, rows, absRows, distance, e, fNext, fAfter) |
                               boxEdgeAxesOfSeparate(1, rows, absRows, distance, e, fNext, fAfter) |
                               boxEdgeAxesOfSeparate(2, rows, absRows, distance, e, fNext, fAfter);
        if (separated) {
            return 0;
        }
    }
    float best = kUnlimitedValue;
    uint32_t index = 0;
    for (uint32_t k = 0; k < 6; ++k) {
        if (overlap[k] >= 0.0f && overlap[k] < best) {
            best = overlap[k];
            index = k;
        }
    }
    pairWord = index + 1;

    AxisFrame face;
    float a = 0;
    float b = 0;
    boxReferenceFace(index, distance[index], frame0, frame1, e, f, face, out.normal, a, b);
    const bool faceOfBox0 = index < 3;
    return clipBoxAgainstFace(face, faceOfBox0 ? frame1 : frame0, faceOfBox0 ? f : e, a, b, out.points,
                              out.depths);
}

namespace {

// The candidates' world points in lanes of four (x, y and z apart), for the passes that score every
// candidate. Each lane computes exactly what the scalar expression computes for its candidate, in the same
// order of operations, so the scores and the choices are the same to the bit.
struct BoxCandidateLanes {
    alignas(16) float x[kBoxCandidateCapacity];
    alignas(16) float y[kBoxCandidateCapacity];
    alignas(16) float z[kBoxCandidateCapacity];
    alignas(16) float depth[kBoxCandidateCapacity];
    uint32_t count = 0;

    BoxCandidateLanes(const BoxCandidates& c, uint32_t n) : count(n) {
        // The lanes past the count of the last four hold zeros; no pass lets them win.
        const uint32_t last = n & ~3u;
        if (last < kBoxCandidateCapacity) {
            _mm_store_ps(x + last, _mm_setzero_ps());
            _mm_store_ps(y + last, _mm_setzero_ps());
            _mm_store_ps(z + last, _mm_setzero_ps());
            _mm_store_ps(depth + last, _mm_setzero_ps());
        }
        for (uint32_t i = 0; i < n; ++i) {
            x[i] = c.points[i].x;
            y[i] = c.points[i].y;
            z[i] = c.points[i].z;
            depth[i] = c.depths[i];
        }
    }
};
static_assert(kBoxCandidateCapacity % 4 == 0, "candidate lanes come in fours");

struct BoxLanePoint {
    __m128 x, y, z;
};

BoxLanePoint boxLanesAt(const BoxCandidateLanes& c, uint32_t base) {
    return BoxLanePoint{_mm_load_ps(c.x + base), _mm_load_ps(c.y + base), _mm_load_ps(c.z + base)};
}

BoxLanePoint boxLaneBroadcast(const Vector3& v) {
    return BoxLanePoint{_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)};
}

// a.x * b.x + a.y * b.y + a.z * b.z, lane by lane.
__m128 boxLaneDot(const BoxLanePoint& a, const BoxLanePoint& b) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

BoxLanePoint boxLaneDifference(const BoxLanePoint& a, const BoxLanePoint& b) {
    return BoxLanePoint{_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

// The squared distance of the lanes' candidates from a point across the reference normal.
__m128 boxLaneSquaredSpanFrom(const BoxLanePoint& points, const BoxLanePoint& from,
                              const BoxLanePoint& normal) {
    const BoxLanePoint d = boxLaneDifference(points, from);
    const __m128 along = boxLaneDot(d, normal);
    return _mm_sub_ps(boxLaneDot(d, d), _mm_mul_ps(along, along));
}

// Twice the signed area of the triangle (i, j, lane) seen along the reference normal.
__m128 boxLaneArea(const Vector3& pi, const Vector3& pj, const BoxLanePoint& points,
                   const BoxLanePoint& normal) {
    Vector3 u;
    pj.subtractInto(u, pi);
    const BoxLanePoint v = boxLaneDifference(points, boxLaneBroadcast(pi));
    const BoxLanePoint n{_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u.y), v.z), _mm_mul_ps(_mm_set1_ps(u.z), v.y)),
                         _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u.z), v.x), _mm_mul_ps(_mm_set1_ps(u.x), v.z)),
                         _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u.x), v.y), _mm_mul_ps(_mm_set1_ps(u.y), v.x))};
    return boxLaneDot(n, normal);
}

// The first candidate whose score is strictly greater than every earlier one and than start, as a scan in
// candidate order finds it (0 when none is): each lane keeps its own first best, and of the lanes the
// largest score wins, the lower candidate of equal scores. score(base) gives the scores of candidates base
// to base + 3; keep(base), as a lane mask, the candidates that may be chosen at all.
template <typename Score, typename Keep>
uint32_t boxCandidateBest(const BoxCandidateLanes& c, float start, float& best, Score&& score, Keep&& keep) {
    __m128 bestValue = _mm_set1_ps(start);
    __m128i bestIndex = _mm_setzero_si128();
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i count = _mm_set1_epi32(static_cast<int32_t>(c.count));
    for (uint32_t base = 0; base < c.count; base += 4) {
        const __m128 inRange = _mm_castsi128_ps(_mm_cmplt_epi32(index, count));
        const __m128 value = score(base);
        const __m128 better = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(value, bestValue), inRange), keep(base));
        bestValue = _mm_or_ps(_mm_and_ps(better, value), _mm_andnot_ps(better, bestValue));
        const __m128i betterIndex = _mm_castps_si128(better);
        bestIndex = _mm_or_si128(_mm_and_si128(betterIndex, index), _mm_andnot_si128(betterIndex, bestIndex));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
    // The largest score of the lanes (no lane holds a NaN: none passes the strict comparison), then the
    // lowest candidate of the lanes holding it; equal scores include zeros of both signs, which only the
    // comparisons after the choice read.
    __m128 largest = _mm_max_ps(bestValue, _mm_shuffle_ps(bestValue, bestValue, _MM_SHUFFLE(2, 3, 0, 1)));
    largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128 holding = _mm_cmpeq_ps(bestValue, largest);
    __m128 lowest = boxLaneSelect(holding, _mm_cvtepi32_ps(bestIndex), _mm_set1_ps(kBoxCandidateCapacity));
    lowest = _mm_min_ps(lowest, _mm_shuffle_ps(lowest, lowest, _MM_SHUFFLE(2, 3, 0, 1)));
    lowest = _mm_min_ps(lowest, _mm_shuffle_ps(lowest, lowest, _MM_SHUFFLE(1, 0, 3, 2)));
    best = _mm_cvtss_f32(largest);
    return static_cast<uint32_t>(_mm_cvttss_si32(lowest));
}

__m128 boxLaneAll(uint32_t) {
    return _mm_castsi128_ps(_mm_set1_epi32(-1));
}

// The squared distance of a candidate from a point across the reference normal.
float boxCandidateSquaredSpanFrom(const BoxCandidates& c, const Vector3& from, uint32_t j) {
    Vector3 d;
    c.points[j].subtractInto(d, from);
    const float along = d.dot(c.normal);
    return d.lengthSquared() - along * along;
}
float boxCandidateSquaredSpan(const BoxCandidates& c, uint32_t i, uint32_t j) {
    return boxCandidateSquaredSpanFrom(c, c.points[i], j);
}

// The deepest candidate; of candidates within kBoxContactDepthTolerance of the deepest, the one farthest
// from the candidates' centre, so that of a face lying flat on a face a corner comes first, not one of
// the edge points rounding made a little deeper.
uint32_t boxDeepestCandidate(const BoxCandidates& c, const BoxCandidateLanes& lanes, uint32_t count) {
    float deepest = c.depths[0];
    Vector3 centre{0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        deepest = std::max(deepest, c.depths[i]);
        centre.addInPlace(c.points[i]);
    }
    centre.scaledInto(centre, 1.0f / float(count));
    const BoxLanePoint from = boxLaneBroadcast(centre);
    const BoxLanePoint normal = boxLaneBroadcast(c.normal);
    const __m128 shallowest = _mm_set1_ps(deepest - kBoxContactDepthTolerance);
    float farthest = 0.0f;
    return boxCandidateBest(
        lanes, -1.0f, farthest,
        [&](uint32_t base) { return boxLaneSquaredSpanFrom(boxLanesAt(lanes, base), from, normal); },
        [&](uint32_t base) { return _mm_cmpge_ps(_mm_load_ps(lanes.depth + base), shallowest); });
}

// Twice the signed area of the triangle (i, j, k) seen along the reference normal.
float boxCandidateArea(const BoxCandidates& c, uint32_t i, uint32_t j, uint32_t k) {
    Vector3 u;
    Vector3 v;
    c.points[j].subtractInto(u, c.points[i]);
    c.points[k].subtractInto(v, c.points[i]);
    Vector3 n;
    u.crossInto(n, v);
    return n.dot(c.normal);
}

} // namespace

uint32_t selectBoxContacts(const BoxCandidates& candidates, uint32_t count,
                           uint32_t (&chosen)[kMaxReportedBoxContacts]) {
    if (count == 0) {
        return 0;
    }
    const BoxCandidateLanes lanes(candidates, count);
    const BoxLanePoint normal = boxLaneBroadcast(candidates.normal);
    const Vector3* points = candidates.points;
    float best = 0.0f;
    chosen[0] = boxDeepestCandidate(candidates, lanes, count);
    const BoxLanePoint first = boxLaneBroadcast(points[chosen[0]]);
    chosen[1] = boxCandidateBest(
        lanes, -kUnlimitedValue, best,
        [&](uint32_t base) { return boxLaneSquaredSpanFrom(boxLanesAt(lanes, base), first, normal); },
        boxLaneAll);
    if (!(best > kBoxContactMergeDistance * kBoxContactMergeDistance)) {
        return 1;
    }
    // The third makes the largest triangle with the first two, on either side; the fourth adds the largest
    // triangle outside one of the three edges, which is then a side of the four points' outline.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    chosen[2] = boxCandidateBest(
        lanes, -kUnlimitedValue, best,
        [&](uint32_t base) {
            return _mm_and_ps(
                boxLaneArea(points[chosen[0]], points[chosen[1]], boxLanesAt(lanes, base), normal),
                magnitude);
        },
        boxLaneAll);
    const float minimumArea =
        kBoxContactMergeDistance * std::sqrt(boxCandidateSquaredSpan(candidates, chosen[0], chosen[1]));
    if (!(best > minimumArea)) {
        return 2;
    }
    const float side = boxCandidateArea(candidates, chosen[0], chosen[1], chosen[2]) > 0.0f ? 1.0f : -1.0f;
    const __m128 outward = _mm_set1_ps(-side);
    chosen[3] = boxCandidateBest(
        lanes, -kUnlimitedValue, best,
        [&](uint32_t base) {
            const BoxLanePoint at = boxLanesAt(lanes, base);
            const __m128 outside01 =
                _mm_mul_ps(outward, boxLaneArea(points[chosen[0]], points[chosen[1]], at, normal));
            const __m128 outside12 =
                _mm_mul_ps(outward, boxLaneArea(points[chosen[1]], points[chosen[2]], at, normal));
            const __m128 outside20 =
                _mm_mul_ps(outward, boxLaneArea(points[chosen[2]], points[chosen[0]], at, normal));
            // std::max(a, b) is b when a < b, else a: _mm_max_ps(b, a) lane by lane.
            return _mm_max_ps(_mm_max_ps(outside20, outside12), outside01);
        },
        boxLaneAll);
    return best > minimumArea ? 4 : 3;
}

bool collideBoxBoxFrames(const AxisFrame& frame0, const AxisFrame& frame1, const float (&halfExtents0)[3],
                         const float (&halfExtents1)[3], uint32_t& pairWord, ContactSink& sink) {
    BoxCandidates candidates;
    const uint32_t count =
        computeBoxBoxContacts(frame0, frame1, halfExtents0, halfExtents1, pairWord, candidates);
    if (count == 0) {
        pairWord = 0;
        return false;
    }
    uint32_t chosen[kMaxReportedBoxContacts];
    const uint32_t reported = selectBoxContacts(candidates, count, chosen);
    for (uint32_t i = 0; i < reported; ++i) {
        sink.addContact(candidates.points[chosen[i]], candidates.normal, -candidates.depths[chosen[i]], 0, 0);
    }
    return true;
}

bool collideBoxBox(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                   const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    PairCacheRef unused;
    PairCacheRef& cache = workContext.pairCache != nullptr ? *workContext.pairCache : unused;
    return collideBoxBoxFrames(axisFrameOf(pose0), axisFrameOf(pose1), geometry0.halfExtents,
                               geometry1.halfExtents, cache.pairWord, sink);
}

} // namespace vireo::physicssdk
