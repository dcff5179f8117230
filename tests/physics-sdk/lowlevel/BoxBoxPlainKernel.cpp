// The box-box kernel as first written, a plain scalar form with a branch at every test, kept as the model
// the kernel's lane and branch-free form is checked against to the bit (BoxBoxContactsTest).
#include "BoxBoxPlainKernel.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk::lowleveltest::plainboxbox {

namespace {

// Corner k of a box has the + side of axis i when bit i of k is set.
struct BoxCorner {
    float x, y, z;  // in the reference face's frame; x is the depth below the face
    uint32_t below; // kBelow* bits: which side lines of the face rectangle the corner is below
};

// A corner's place against the lines y = a, y = -a, z = b and z = -b: an edge crosses a line exactly when
// its two ends differ in that line's bit.
constexpr uint32_t kBelowPlusA = 1;
constexpr uint32_t kBelowMinusA = 2;
constexpr uint32_t kBelowPlusB = 4;
constexpr uint32_t kBelowMinusB = 8;

// The incident box's corners in the face frame, with a bit per corner for in front (x has its sign bit
// clear) and for inside (in front and within the rectangle).
struct BoxCornerSet {
    BoxCorner corners[8];
    uint32_t inFront = 0;
    uint32_t inside = 0;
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

// Appends one candidate given in face coordinates.
struct BoxCandidateWriter {
    const AxisFrame& face;
    Vector3* points;
    float* depths;
    uint32_t count = 0;

    void add(float x, float y, float z) {
        points[count] = face.pointToWorld(Vector3{x, y, z});
        depths[count] = x;
        ++count;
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
    set.inFront = 0;
    set.inside = 0;
    for (int k = 0; k < 8; ++k) {
        BoxCorner& c = set.corners[k];
        c.x = p[k].x;
        c.y = p[k].y;
        c.z = p[k].z;
        c.below = (c.y < a ? kBelowPlusA : 0) | (c.y < -a ? kBelowMinusA : 0) | (c.z < b ? kBelowPlusB : 0) |
                  (c.z < -b ? kBelowMinusB : 0);
        if (!boxSignBitSet(c.x)) {
            set.inFront |= 1u << k;
            if (std::fabs(c.y) <= a && std::fabs(c.z) <= b) {
                set.inside |= 1u << k;
            }
        }
    }
}

// Where the edge crosses the sides y = +a and y = -a (the free coordinate z bounded by b), then the sides
// z = +b and z = -b (y bounded by a), keeping crossings at or below the face. Each crossing is interpolated
// from the end lower in the coordinate that crosses.
void boxEdgeSideCrossings(const BoxCorner& p, const BoxCorner& q, float a, float b, BoxCandidateWriter& out) {
    const uint32_t crossed = p.below ^ q.below;
    if ((crossed & (kBelowPlusA | kBelowMinusA)) != 0) {
        const bool swap = p.y > q.y;
        const BoxCorner& lo = swap ? q : p;
        const BoxCorner& hi = swap ? p : q;
        for (const uint32_t bit : {kBelowPlusA, kBelowMinusA}) {
            if ((crossed & bit) != 0) {
                const float side = bit == kBelowPlusA ? a : -a;
                const float t = (side - lo.y) / (hi.y - lo.y);
                const float z = lo.z + t * (hi.z - lo.z);
                const float x = lo.x + t * (hi.x - lo.x);
                if (std::fabs(z) <= b && x >= 0.0f) {
                    out.add(x, side, z);
                }
            }
        }
    }
    if ((crossed & (kBelowPlusB | kBelowMinusB)) != 0) {
        const bool swap = p.z > q.z;
        const BoxCorner& lo = swap ? q : p;
        const BoxCorner& hi = swap ? p : q;
        for (const uint32_t bit : {kBelowPlusB, kBelowMinusB}) {
            if ((crossed & bit) != 0) {
                const float side = bit == kBelowPlusB ? b : -b;
                const float t = (side - lo.z) / (hi.z - lo.z);
                const float y = lo.y + t * (hi.y - lo.y);
                const float x = lo.x + t * (hi.x - lo.x);
                if (std::fabs(y) <= a && x >= 0.0f) {
                    out.add(x, y, side);
                }
            }
        }
    }
}

void boxClipEdges(const BoxCornerSet& set, float a, float b, BoxCandidateWriter& out) {
    for (const auto& edge : kBoxEdges) {
        const uint32_t pBit = 1u << edge[0];
        const uint32_t qBit = 1u << edge[1];
        if ((set.inFront & (pBit | qBit)) == 0) {
            continue;
        }
        const BoxCorner& p = set.corners[edge[0]];
        const BoxCorner& q = set.corners[edge[1]];
        const bool pFront = (set.inFront & pBit) != 0;
        const bool qFront = (set.inFront & qBit) != 0;
        const bool pInside = (set.inside & pBit) != 0;
        const bool qInside = (set.inside & qBit) != 0;
        if (!(pInside && qInside)) {
            boxEdgeSideCrossings(p, q, a, b, out);
        }
        // Through the face plane, when exactly one end is in front and that end is outside the rectangle.
        if (!((pFront || qInside) && (qFront || pInside))) {
            const float t = -p.x / (q.x - p.x);
            const float y = p.y + t * (q.y - p.y);
            const float z = p.z + t * (q.z - p.z);
            if (std::fabs(y) <= a && std::fabs(z) <= b) {
                out.add(0.0f, y, z);
            }
        }
    }
}

// Whether (ry, rz) lies strictly within the face's quadrilateral, whose corners run counter-clockwise in
// the face plane (a face seen from outside, its outward side towards the reference box).
bool boxPointWithinFace(const BoxCorner* const (&f)[4], float ry, float rz) {
    const BoxCorner* previous = f[3];
    for (const BoxCorner* current : f) {
        const float turn =
            (current->y - previous->y) * (rz - previous->z) - (current->z - previous->z) * (ry - previous->y);
        if (!(turn > 0.0f)) {
            return false;
        }
        previous = current;
    }
    return true;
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

// The corners of the reference rectangle that lie over a face of the incident box sunk below the face.
void boxClipRectangleCorners(const BoxCornerSet& set, float a, float b, BoxCandidateWriter& out) {
    const float rectangle[4][2] = {{-a, -b}, {a, -b}, {-a, b}, {a, b}};
    bool found[4] = {false, false, false, false};
    uint32_t foundCount = 0;
    for (int faceIndex = 0; faceIndex < 6 && foundCount < 4; ++faceIndex) {
        const uint32_t mask = boxFaceMask(faceIndex);
        if ((set.inFront & mask) != mask || (set.inside & mask) == mask) {
            continue;
        }
        const auto& face = kBoxFaces[faceIndex];
        const BoxCorner* const f[4] = {&set.corners[face[0]], &set.corners[face[1]], &set.corners[face[2]],
                                       &set.corners[face[3]]};
        for (int r = 0; r < 4; ++r) {
            if (found[r] || !boxPointWithinFace(f, rectangle[r][0], rectangle[r][1])) {
                continue;
            }
            const float depth = boxFaceDepthAt(f, rectangle[r][0], rectangle[r][1]);
            if (depth >= 0.0f) {
                out.add(depth, rectangle[r][0], rectangle[r][1]);
                found[r] = true;
                ++foundCount;
            }
        }
    }
}

// The radius and distance of the boxes on the edge axis Ai x Bj, from the direction cosines R, their
// padded absolute values and the offset of the centres in box 0's frame.
bool boxEdgeAxisSeparates(int i, int j, const float (&r)[3][3], const float (&absR)[3][3], const float* t,
                          const float (&e)[3], const float (&f)[3]) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    const int j1 = (j + 1) % 3;
    const int j2 = (j + 2) % 3;
    const float distance = t[i2] * r[i1][j] - t[i1] * r[i2][j];
    const float radius =
        e[i1] * absR[i2][j] + e[i2] * absR[i1][j] + f[j1] * absR[i][j2] + f[j2] * absR[i][j1];
    return std::fabs(distance) > radius;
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

uint32_t plainClipBoxAgainstFace(const AxisFrame& faceFrame, const AxisFrame& incidentFrame,
                                 const float (&incidentHalfExtents)[3], float a, float b, Vector3* points,
                                 float* depths) {
    BoxCornerSet set;
    boxCornersInFace(faceFrame, incidentFrame, incidentHalfExtents, a, b, set);
    BoxCandidateWriter out{faceFrame, points, depths};
    for (int k = 0; k < 8; ++k) {
        if ((set.inside & (1u << k)) != 0) {
            out.add(set.corners[k].x, set.corners[k].y, set.corners[k].z);
        }
    }
    boxClipEdges(set, a, b, out);
    boxClipRectangleCorners(set, a, b, out);
    return out.count;
}

uint32_t plainComputeBoxBoxContacts(const AxisFrame& frame0, const AxisFrame& frame1,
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
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (boxEdgeAxisSeparates(i, j, r, absR, distance, e, f)) {
                    return 0;
                }
            }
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
    return plainClipBoxAgainstFace(face, faceOfBox0 ? frame1 : frame0, faceOfBox0 ? f : e, a, b, out.points,
                                   out.depths);
}

namespace {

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
uint32_t boxDeepestCandidate(const BoxCandidates& c, uint32_t count) {
    float deepest = c.depths[0];
    Vector3 centre{0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        deepest = std::max(deepest, c.depths[i]);
        centre.addInPlace(c.points[i]);
    }
    centre.scaledInto(centre, 1.0f / float(count));
    uint32_t found = 0;
    float farthest = -1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (c.depths[i] >= deepest - kBoxContactDepthTolerance) {
            const float span = boxCandidateSquaredSpanFrom(c, centre, i);
            if (span > farthest) {
                farthest = span;
                found = i;
            }
        }
    }
    return found;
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

// The index of the candidate for which score is largest (the first of equals), and that score.
template <typename Score> uint32_t boxCandidateBest(uint32_t count, float& best, Score&& score) {
    uint32_t found = 0;
    best = -kUnlimitedValue;
    for (uint32_t i = 0; i < count; ++i) {
        const float value = score(i);
        if (value > best) {
            best = value;
            found = i;
        }
    }
    return found;
}

} // namespace

uint32_t plainSelectBoxContacts(const BoxCandidates& candidates, uint32_t count,
                                uint32_t (&chosen)[kMaxReportedBoxContacts]) {
    if (count == 0) {
        return 0;
    }
    float best = 0.0f;
    chosen[0] = boxDeepestCandidate(candidates, count);
    chosen[1] = boxCandidateBest(
        count, best, [&](uint32_t i) { return boxCandidateSquaredSpan(candidates, chosen[0], i); });
    if (!(best > kBoxContactMergeDistance * kBoxContactMergeDistance)) {
        return 1;
    }
    // The third makes the largest triangle with the first two, on either side; the fourth adds the largest
    // triangle outside one of the three edges, which is then a side of the four points' outline.
    float side = 0.0f;
    chosen[2] = boxCandidateBest(count, best, [&](uint32_t i) {
        return std::fabs(boxCandidateArea(candidates, chosen[0], chosen[1], i));
    });
    const float minimumArea =
        kBoxContactMergeDistance * std::sqrt(boxCandidateSquaredSpan(candidates, chosen[0], chosen[1]));
    if (!(best > minimumArea)) {
        return 2;
    }
    side = boxCandidateArea(candidates, chosen[0], chosen[1], chosen[2]) > 0.0f ? 1.0f : -1.0f;
    chosen[3] = boxCandidateBest(count, best, [&](uint32_t i) {
        const float outside01 = -side * boxCandidateArea(candidates, chosen[0], chosen[1], i);
        const float outside12 = -side * boxCandidateArea(candidates, chosen[1], chosen[2], i);
        const float outside20 = -side * boxCandidateArea(candidates, chosen[2], chosen[0], i);
        return std::max(outside01, std::max(outside12, outside20));
    });
    return best > minimumArea ? 4 : 3;
}

bool plainCollideBoxBoxFrames(const AxisFrame& frame0, const AxisFrame& frame1,
                              const float (&halfExtents0)[3], const float (&halfExtents1)[3],
                              uint32_t& pairWord, ContactSink& sink) {
    BoxCandidates candidates;
    const uint32_t count =
        plainComputeBoxBoxContacts(frame0, frame1, halfExtents0, halfExtents1, pairWord, candidates);
    if (count == 0) {
        pairWord = 0;
        return false;
    }
    uint32_t chosen[kMaxReportedBoxContacts];
    const uint32_t reported = plainSelectBoxContacts(candidates, count, chosen);
    for (uint32_t i = 0; i < reported; ++i) {
        sink.addContact(candidates.points[chosen[i]], candidates.normal, -candidates.depths[chosen[i]], 0, 0);
    }
    return true;
}

} // namespace vireo::physicssdk::lowleveltest::plainboxbox
