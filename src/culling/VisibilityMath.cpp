/*
 * Implements the matrix, box, triangle and frustum arithmetic as free functions that share no
 * state, so each result depends on the arguments alone. The longest path is the light volume: it
 * takes ready frustum planes, gets the corners by inverting the clip matrix and projecting the
 * device corners back, then builds planes from the edges between them. The general inverse hands
 * matrices with a last row of 0, 0, 0, 1 to the affine inverse. Divisions by a determinant, an
 * extent or w are mostly unguarded, so callers must pass invertible matrices and boxes with
 * non-zero size.
 */
#include "culling/VisibilityMath.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

float visMathDot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Computes into locals first, so out may be a or b.
void visMathCross(const float* a, const float* b, float* out) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// A zero vector stays zero instead of becoming NaN; callers that can meet one rely on this.
void visMathNormalise(float* v) {
    const float length = std::sqrt(visMathDot3(v, v));
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// A NaN fails both comparisons and passes through unchanged.
float visMathClamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// Writes out while still reading p and m, so out must not overlap either. The fourth component is
// w: 1 for an affine matrix, otherwise the divisor callers apply themselves.
void transformPoint4(const float* m, const float* p, float* out) {
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
    }
}

// Inverts the 3 x 3 part by cofactors, then maps the translation through it. Everything is read
// into locals before the first write, which is what lets the destination be the source. The 3 x 3
// part must have a non-zero determinant.
void invertAffineMatrix(float* destination, const float* s) {
    // These three cofactors of row 0 serve twice: they give the determinant here and, scaled, the
    // first column of the inverse.
    const float c00 = s[5] * s[10] - s[6] * s[9];
    const float c01 = s[6] * s[8] - s[4] * s[10];
    const float c02 = s[4] * s[9] - s[5] * s[8];
    const float det = s[0] * c00 + s[1] * c01 + s[2] * c02;
    const float inv = 1.0f / det;
    float r[9];
    r[0] = c00 * inv;
    r[1] = (s[2] * s[9] - s[1] * s[10]) * inv;
    r[2] = (s[1] * s[6] - s[2] * s[5]) * inv;
    r[3] = c01 * inv;
    r[4] = (s[0] * s[10] - s[2] * s[8]) * inv;
    r[5] = (s[2] * s[4] - s[0] * s[6]) * inv;
    r[6] = c02 * inv;
    r[7] = (s[1] * s[8] - s[0] * s[9]) * inv;
    r[8] = (s[0] * s[5] - s[1] * s[4]) * inv;
    const float t[3] = {s[3], s[7], s[11]};
    for (int row = 0; row < 3; ++row) {
        destination[row * 4] = r[row * 3];
        destination[row * 4 + 1] = r[row * 3 + 1];
        destination[row * 4 + 2] = r[row * 3 + 2];
        // From y = R x + t follows x = R^-1 y - R^-1 t, so the new translation is the negated
        // product of the inverse with the old one.
        destination[row * 4 + 3] = -(r[row * 3] * t[0] + r[row * 3 + 1] * t[1] + r[row * 3 + 2] * t[2]);
    }
}

void invertMatrixCofactor(float* destination, const float* source) {
    float m[16];
    // The copy allows inversion in place, since the affine path and the general path both read
    // only m from here on.
    std::memcpy(m, source, sizeof(m));
    // The comparison is exact: a last row that is off by rounding takes the general path. The
    // affine inverse leaves row 3 alone, so it is filled in here.
    if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f) {
        invertAffineMatrix(destination, m);
        destination[12] = 0.0f;
        destination[13] = 0.0f;
        destination[14] = 0.0f;
        destination[15] = 1.0f;
        return;
    }
    // 2 x 2 sub-determinants of rows 0-1 and of rows 2-3.
    const float s0 = m[0] * m[5] - m[4] * m[1];
    const float s1 = m[0] * m[6] - m[4] * m[2];
    const float s2 = m[0] * m[7] - m[4] * m[3];
    const float s3 = m[1] * m[6] - m[5] * m[2];
    const float s4 = m[1] * m[7] - m[5] * m[3];
    const float s5 = m[2] * m[7] - m[6] * m[3];
    // Named to pair with the upper set: s0 and c0 use columns 0 and 1, s5 and c5 columns 2 and 3.
    // Each entry of the adjugate below combines three of one set with one row of the other half.
    const float c5 = m[10] * m[15] - m[14] * m[11];
    const float c4 = m[9] * m[15] - m[13] * m[11];
    const float c3 = m[9] * m[14] - m[13] * m[10];
    const float c2 = m[8] * m[15] - m[12] * m[11];
    const float c1 = m[8] * m[14] - m[12] * m[10];
    const float c0 = m[8] * m[13] - m[12] * m[9];
    float a[16];
    a[0] = m[5] * c5 - m[6] * c4 + m[7] * c3;
    a[1] = -m[1] * c5 + m[2] * c4 - m[3] * c3;
    a[2] = m[13] * s5 - m[14] * s4 + m[15] * s3;
    a[3] = -m[9] * s5 + m[10] * s4 - m[11] * s3;
    a[4] = -m[4] * c5 + m[6] * c2 - m[7] * c1;
    a[5] = m[0] * c5 - m[2] * c2 + m[3] * c1;
    a[6] = -m[12] * s5 + m[14] * s2 - m[15] * s1;
    a[7] = m[8] * s5 - m[10] * s2 + m[11] * s1;
    a[8] = m[4] * c4 - m[5] * c2 + m[7] * c0;
    a[9] = -m[0] * c4 + m[1] * c2 - m[3] * c0;
    a[10] = m[12] * s4 - m[13] * s2 + m[15] * s0;
    a[11] = -m[8] * s4 + m[9] * s2 - m[11] * s0;
    a[12] = -m[4] * c3 + m[5] * c1 - m[6] * c0;
    a[13] = m[0] * c3 - m[1] * c1 + m[2] * c0;
    a[14] = -m[12] * s3 + m[13] * s1 - m[14] * s0;
    a[15] = m[8] * s3 - m[9] * s1 + m[10] * s0;
    // Row 0 of the matrix times column 0 of the adjugate gives the determinant without further
    // minors.
    const float det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
    // With a determinant of exactly 1 the adjugate already is the inverse, so the scaling is
    // skipped.
    if (det == 1.0f) {
        std::memcpy(destination, a, sizeof(a));
        return;
    }
    const float inv = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        destination[i] = a[i] * inv;
    }
}

// Uses the same lower-half minors as the general inverse, so the two must keep the same sign
// pattern. The sign shows whether the matrix mirrors space.
float matrixDeterminant4x4(const float* m) {
    const float c5 = m[10] * m[15] - m[14] * m[11];
    const float c4 = m[9] * m[15] - m[13] * m[11];
    const float c3 = m[9] * m[14] - m[13] * m[10];
    const float c2 = m[8] * m[15] - m[12] * m[11];
    const float c1 = m[8] * m[14] - m[12] * m[10];
    const float c0 = m[8] * m[13] - m[12] * m[9];
    return m[0] * (m[5] * c5 - m[6] * c4 + m[7] * c3) - m[1] * (m[4] * c5 - m[6] * c2 + m[7] * c1) +
           m[2] * (m[4] * c4 - m[5] * c2 + m[7] * c0) - m[3] * (m[4] * c3 - m[5] * c1 + m[6] * c0);
}

void transposeMatrixInPlace(float* m) {
    for (int r = 0; r < 4; ++r) {
        // Starting right of the diagonal swaps each pair once; a full loop would swap every pair
        // back.
        for (int c = r + 1; c < 4; ++c) {
            const float t = m[r * 4 + c];
            m[r * 4 + c] = m[c * 4 + r];
            m[c * 4 + r] = t;
        }
    }
}

// Applying the result to a column vector applies a first and b second. Entries are written while a
// and b are still being read, hence the ban on overlap.
void multiplyMatrixInto(float* destination, const float* a, const float* b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            destination[r * 4 + c] = b[r * 4] * a[c] + b[r * 4 + 1] * a[4 + c] + b[r * 4 + 2] * a[8 + c] +
                                     b[r * 4 + 3] * a[12 + c];
        }
    }
}

void premultiplyMatrix(float* matrix, const float* other) {
    // The product needs its own storage because matrix is also an input.
    float product[16];
    multiplyMatrixInto(product, matrix, other);
    std::memcpy(matrix, product, sizeof(product));
}

// Maps x and y to -1..1 and z to 0..1. For x from 2 to 6, the scale is 0.5 and the offset -2, so 2
// gives -1 and 6 gives 1. For z from 10 to 30, the scale is 0.05 and the offset -0.5, so 10 gives
// 0 and 30 gives 1. Each maximum must differ from its minimum.
void makeOrthoProjection(float* d, float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
    std::memset(d, 0, 16 * sizeof(float));
    d[0] = 2.0f / (maxX - minX);
    d[3] = -(maxX + minX) / (maxX - minX);
    d[5] = 2.0f / (maxY - minY);
    d[7] = -(maxY + minY) / (maxY - minY);
    d[10] = 1.0f / (maxZ - minZ);
    d[11] = -minZ / (maxZ - minZ);
    d[15] = 1.0f;
}

void makeOrthoProjectionForBox(float* destination, const float* minimum, const float* maximum) {
    makeOrthoProjection(destination, minimum[0], maximum[0], minimum[1], maximum[1], minimum[2], maximum[2]);
}

// The row must not be zero, as the length divides without a check.
void viewDirectionFromMatrix(const float* m, float* direction) {
    const float length = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    direction[0] = m[8] / length;
    direction[1] = m[9] / length;
    direction[2] = m[10] / length;
}

// Builds two unit vectors perpendicular to the direction and stores them as columns 0 and 1, with
// no translation. The direction may have any length except zero.
void basisFromDirection(float* d, const float* direction) {
    float u[3] = {direction[0], direction[1], direction[2]};
    const float length = std::sqrt(visMathDot3(u, u));
    u[0] /= length;
    u[1] /= length;
    u[2] /= length;
    const float ax = std::fabs(u[0]), ay = std::fabs(u[1]), az = std::fabs(u[2]);
    float p[3];
    // The axis with the smallest component is dropped and the other two are swapped with one sign
    // changed, which is perpendicular to u by construction. Dropping the smallest keeps p well
    // away from zero length. On a tie the earlier axis wins: (0, 0, 1) drops x and gives p = (0,
    // -1, 0).
    if (ax <= ay && ax <= az) {
        p[0] = 0.0f;
        p[1] = -u[2];
        p[2] = u[1];
    } else if (ay <= ax && ay <= az) {
        p[0] = -u[2];
        p[1] = 0.0f;
        p[2] = u[0];
    } else {
        p[0] = -u[1];
        p[1] = u[0];
        p[2] = 0.0f;
    }
    if (visMathDot3(p, p) != 0.0f) {
        visMathNormalise(p);
    }
    float q[3];
    visMathCross(u, p, q);
    visMathNormalise(q);
    std::memset(d, 0, 16 * sizeof(float));
    for (int r = 0; r < 3; ++r) {
        d[r * 4] = q[r];
        d[r * 4 + 1] = p[r];
        d[r * 4 + 2] = u[r];
    }
    d[15] = 1.0f;
}

void transformBoxBounds(float* destination, const float* matrix, const float* box) {
    // Starts inverted, so the first corner replaces both bounds.
    float low[3] = {kEmptyBoxBound, kEmptyBoxBound, kEmptyBoxBound};
    float high[3] = {-kEmptyBoxBound, -kEmptyBoxBound, -kEmptyBoxBound};
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose maximum or minimum per axis: i = 5 takes maximum x, minimum y and
        // maximum z.
        const float corner[3] = {(i & 1) != 0 ? box[3] : box[0], (i & 2) != 0 ? box[4] : box[1],
                                 (i & 4) != 0 ? box[5] : box[2]};
        float out[4];
        transformPoint4(matrix, corner, out);
        for (int a = 0; a < 3; ++a) {
            // With a projective matrix the bounds only make sense if w is positive at all eight
            // corners.
            const float v = out[a] / out[3];
            low[a] = v < low[a] ? v : low[a];
            high[a] = v > high[a] ? v : high[a];
        }
    }
    // Written last, so the destination may be the input box.
    for (int a = 0; a < 3; ++a) {
        destination[a] = low[a];
        destination[3 + a] = high[a];
    }
}

// Minimises the squared distance from the point to v0 + s e0 + t e1, with s and t at least 0 and s
// + t at most 1. The signs of the unconstrained solution tell which part of the triangle's plane
// it falls in, and each region then solves along the edge that can hold the nearest point.
float pointTriangleDistanceSquared(const float* v1, const float* v2, const float* point, const float* v0) {
    const float e0[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const float e1[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    const float dv[3] = {v0[0] - point[0], v0[1] - point[1], v0[2] - point[2]};
    const float a = visMathDot3(e0, e0), b = visMathDot3(e0, e1), c = visMathDot3(e1, e1);
    const float d = visMathDot3(e0, dv), e = visMathDot3(e1, dv), f = visMathDot3(dv, dv);
    const float det = std::fabs(a * c - b * b);
    if (det < kDegenerateTriangleEpsilon) {
        return kEmptyBoxBound;
    }
    // Both are still multiplied by det, so s + t is compared with det rather than 1, and only the
    // inside case needs the division.
    float s = b * e - c * d;
    float t = b * d - a * e;
    if (s + t <= det) {
        if (s < 0.0f) {
            if (t < 0.0f) { // region 4: the vertex v0 or an edge through it
                // A negative d means the distance falls when moving from v0 along e0, so the edge
                // t = 0 holds the nearest point. Otherwise the edge s = 0 is tried, and the clamp
                // gives v0 itself when e is not negative.
                if (d < 0.0f) {
                    s = visMathClamp01(-d / a);
                    t = 0.0f;
                } else {
                    s = 0.0f;
                    t = visMathClamp01(-e / c);
                }
            } else { // region 3: edge s = 0
                s = 0.0f;
                t = visMathClamp01(-e / c);
            }
        } else if (t < 0.0f) { // region 5: edge t = 0
            s = visMathClamp01(-d / a);
            t = 0.0f;
        } else { // region 0: inside
            s /= det;
            t /= det;
        }
    } else if (s < 0.0f) { // region 2
        const float tmp0 = b + d, tmp1 = c + e;
        // Tells whether the distance falls when moving from v2 towards v1. If so the nearest point
        // is on the edge s + t = 1, otherwise on s = 0. Region 6 mirrors this from v1.
        if (tmp1 > tmp0) {
            s = visMathClamp01((tmp1 - tmp0) / (a - 2.0f * b + c));
            t = 1.0f - s;
        } else {
            s = 0.0f;
            t = visMathClamp01(-e / c);
        }
    } else if (t < 0.0f) { // region 6
        const float tmp0 = b + e, tmp1 = a + d;
        if (tmp1 > tmp0) {
            t = visMathClamp01((tmp1 - tmp0) / (a - 2.0f * b + c));
            s = 1.0f - t;
        } else {
            t = 0.0f;
            s = visMathClamp01(-d / a);
        }
    } else { // region 1: edge s + t = 1
        // The divisor is the squared length of the edge from v1 to v2. For v0 = (0, 0, 0), v1 =
        // (1, 0, 0), v2 = (0, 1, 0) and the point (1, 1, 0), s and t start at 1 with det 1; this
        // gives s = t = 0.5 and a squared distance of 0.5.
        s = visMathClamp01((c + e - b - d) / (a - 2.0f * b + c));
        t = 1.0f - s;
    }
    // Rounding can push a distance near zero slightly below it; the absolute value keeps a later
    // square root valid.
    return std::fabs(s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f);
}

// Adds and subtracts matrix rows: a point is inside when -w <= x <= w, -w <= y <= w and 0 <= z <=
// w, and each inequality is one plane. The near plane is row 2 alone because depth starts at 0,
// not -w.
bool frustumPlanesFromMatrix(const float* m, float planes[6][4]) {
    for (int i = 0; i < 4; ++i) {
        const float r0 = m[i], r1 = m[4 + i], r2 = m[8 + i], r3 = m[12 + i];
        planes[0][i] = r3 + r0;
        planes[1][i] = r3 - r0;
        planes[2][i] = r3 + r1;
        planes[3][i] = r3 - r1;
        planes[4][i] = r2;
        planes[5][i] = r3 - r2;
    }
    // Tested before normalising, while a zero far normal can still be recognised. In that case the
    // loop below divides by zero, so planes[5] must not be used when the result is false.
    const float farLength = std::sqrt(visMathDot3(planes[5], planes[5]));
    const bool farValid = farLength > 0.0f && visMathDot3(planes[4], planes[5]) < 0.0f;
    for (int p = 0; p < 6; ++p) {
        const float length = std::sqrt(visMathDot3(planes[p], planes[p]));
        for (int i = 0; i < 4; ++i) {
            planes[p][i] /= length;
        }
    }
    return farValid;
}

void frustumCornersFromMatrix(const float* viewProjection, float corners[8][3]) {
    // Corners 0 to 3 are near and 4 to 7 far, both in the order top left, bottom left, bottom
    // right, top right. The face and edge tables of the light volume index this order.
    static const float kNdc[8][3] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
                                     {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}};
    float inverse[16];
    invertMatrixCofactor(inverse, viewProjection);
    for (int i = 0; i < 8; ++i) {
        float out[4];
        transformPoint4(inverse, kNdc[i], out);
        corners[i][0] = out[0] / out[3];
        corners[i][1] = out[1] / out[3];
        corners[i][2] = out[2] / out[3];
    }
}

int32_t buildLightCullingVolume(const float* viewProjection, const float* direction,
                                const float frustumPlanes[6][4], float planes[kLightVolumeMostPlanes][4]) {
    // Corner loops of the near, far, left, bottom, right and top faces. This order differs from
    // that of frustumPlanes, so the two indexes are not interchangeable.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                     {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}};
    // Two corners of an edge, then the two faces that meet in it.
    static const int kEdges[12][4] = {{0, 1, 0, 2}, {1, 2, 0, 3}, {2, 3, 0, 4}, {3, 0, 0, 5},
                                      {7, 6, 1, 4}, {6, 5, 1, 3}, {5, 4, 1, 2}, {4, 7, 1, 5},
                                      {7, 3, 4, 5}, {5, 1, 2, 3}, {2, 6, 4, 3}, {0, 4, 2, 5}};
    int32_t count = 0;
    auto append = [&](const float* plane) {
        // Planes past the limit are dropped, which can only make the volume larger.
        if (count < kLightVolumeMostPlanes) {
            std::memcpy(planes[count++], plane, 4 * sizeof(float));
        }
    };
    for (int p = 0; p < 6; ++p) {
        // Keeps the planes that a point moving along the direction would cross outwards. The
        // others are left out, so the volume is open towards the opposite of the direction.
        if (visMathDot3(frustumPlanes[p], direction) < 0.0f) {
            append(frustumPlanes[p]);
        }
    }
    float corners[8][3];
    frustumCornersFromMatrix(viewProjection, corners);
    float centroid[3] = {0.0f, 0.0f, 0.0f};
    for (const auto& corner : corners) {
        for (int a = 0; a < 3; ++a) {
            centroid[a] += corner[a];
        }
    }
    for (float& c : centroid) {
        c *= 0.125f;
    }
    float normals[6][3];
    for (int f = 0; f < 6; ++f) {
        const float* c1 = corners[kFaces[f][1]];
        const float* c2 = corners[kFaces[f][2]];
        const float* c3 = corners[kFaces[f][3]];
        const float u[3] = {c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]};
        const float v[3] = {c3[0] - c2[0], c3[1] - c2[1], c3[2] - c2[2]};
        // The loops are wound alike, so the six normals all point inwards or, for a mirroring
        // matrix, all outwards. The silhouette test needs only this agreement.
        visMathCross(v, u, normals[f]);
        visMathNormalise(normals[f]);
    }
    for (const auto& edge : kEdges) {
        const float da = visMathDot3(normals[edge[2]], direction);
        const float db = visMathDot3(normals[edge[3]], direction);
        // An edge is on the silhouette when its faces lie on different sides of the direction,
        // zero counting as negative. With the identity matrix and direction (0, 0, 1), near gives
        // 1, far -1 and the sides 0, so only the four near edges pass. They yield the side planes,
        // which join the far plane for five in all.
        if (!((da > 0.0f && db <= 0.0f) || (da <= 0.0f && db > 0.0f))) {
            continue;
        }
        const float* a = corners[edge[0]];
        const float* b = corners[edge[1]];
        const float w[3] = {(a[0] + direction[0]) - a[0], (a[1] + direction[1]) - a[1],
                            (a[2] + direction[2]) - a[2]};
        const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float plane[4];
        // The plane contains both the edge and the direction, so its normal is their cross
        // product, of unknown sign.
        visMathCross(e, w, plane);
        visMathNormalise(plane);
        const float toCentroid[3] = {centroid[0] - a[0], centroid[1] - a[1], centroid[2] - a[2]};
        // The centroid lies inside the frustum, so it settles the sign. The flip must come before
        // plane[3] is computed from the normal.
        if (visMathDot3(plane, toCentroid) < kSilhouetteOrientationThreshold) {
            plane[0] = -plane[0];
            plane[1] = -plane[1];
            plane[2] = -plane[2];
        }
        plane[3] = -visMathDot3(plane, a);
        // This length includes plane[3], unlike that of the frustum planes. The side a point is on
        // does not change, but the plane value is no longer a distance.
        const float length =
            std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2] + plane[3] * plane[3]);
        if (length != 0.0f) {
            for (float& component : plane) {
                component /= length;
            }
        }
        append(plane);
    }
    return count;
}

} // namespace vireo
