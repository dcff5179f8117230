/*
 * Builds, multiplies, inverts and classifies column-major matrices, where element (row r, column
 * c) of a 4x4 sits at m[r + 4 * c] and of a 3x3 at m[r + 3 * c]. Vectors are columns on the right,
 * so in a * b the matrix b acts first. The builders overwrite the object and return it for
 * chaining, while the free functions write to an output argument and differ in whether that may
 * also be an input. A single switch, shared by the whole file, picks between the SSE2 and the
 * scalar product. The 3x3 inverse goes through the 4x4 one, and the array transforms repeat the
 * same point and direction formulas over strided memory.
 */
#include "math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vireo {

namespace {

#if defined(__SSE2__)
// Read by the chosen product and by transposeMatrix4x4. A direct call to multiplyMatrix4x4Rows
// does not consult it.
uint8_t s_simd4MathEnabled = 1;
#else
// Stays 0 in this build, because setSimd4MathEnabled ignores its argument without SSE2.
uint8_t s_simd4MathEnabled = 0;
#endif

// Below this |w| a perspective divide gives zero instead of an overflow.
constexpr float kPerspectiveDivideEpsilon = 1.0e-7f;
// det^2 below this makes an affine matrix singular.
constexpr double kAffineInverseDeterminantEpsilon = 1.0e-24;

inline void matrixOpsSwap(float* m, int a, int b) {
    std::swap(m[a], m[b]);
}

// Swaps each element above the diagonal with its mirror, index r + 4 * c with c + 4 * r, such as 4
// with 1. The diagonal 0, 5, 10, 15 stays, and a second call restores the matrix.
inline void matrixOpsTransposePairs(float* m) {
    matrixOpsSwap(m, 1, 4);
    matrixOpsSwap(m, 2, 8);
    matrixOpsSwap(m, 3, 12);
    matrixOpsSwap(m, 6, 9);
    matrixOpsSwap(m, 7, 13);
    matrixOpsSwap(m, 11, 14);
}

// The four-wide product of this file when the processor byte is set; scalar otherwise.
inline void matrixOpsMultiplyChosen(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
    // The operands are passed in reverse because multiplyMatrix4x4Rows(b, a) computes a * b. Both
    // branches therefore give the same product. Since the scalar branch cannot write over its
    // inputs, out must be a separate matrix.
    if (s_simd4MathEnabled != 0) {
        multiplyMatrix4x4Rows(b, a, out);
    } else {
        multiplyMatrix4x4(a, b, out);
    }
}

// Copying bytes lets the strided transforms read vectors at addresses that are not aligned for
// float.
inline Vector3 matrixOpsLoadVector3(const void* p) {
    Vector3 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void matrixOpsStoreVector3(void* p, const Vector3& v) {
    std::memcpy(p, &v, sizeof(v));
}

// Takes w as 1 and ignores the bottom row, so the result is right without a divide only for affine
// matrices.
inline Vector3 matrixOpsPoint(const float* m, const Vector3& v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}

// r is a nine-element 3x3 array, so columns are three apart here and not four.
inline Vector3 matrixOpsDirection(const float* r, const Vector3& v) {
    return {r[0] * v.x + r[3] * v.y + r[6] * v.z, r[1] * v.x + r[4] * v.y + r[7] * v.z,
            r[2] * v.x + r[5] * v.y + r[8] * v.z};
}

} // namespace

bool isSimd4MathEnabled() {
    return s_simd4MathEnabled != 0;
}

void setSimd4MathEnabled(bool enabled) {
#if defined(__SSE2__)
    s_simd4MathEnabled = enabled ? 1 : 0;
#else
    (void)enabled;
#endif
}

// ---- ColumnMatrix3x3 ----

ColumnMatrix3x3& ColumnMatrix3x3::setIdentity() {
    for (int i = 0; i < 9; ++i) {
        m[i] = 0.0f;
    }
    m[0] = m[4] = m[8] = 1.0f;
    return *this;
}

// Keeps the upper-left 3x3 part; the translation and the bottom row are dropped.
ColumnMatrix3x3& ColumnMatrix3x3::fromMatrix4x4(const Matrix4x4& source) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[r + 3 * c] = source.m[r + 4 * c];
        }
    }
    return *this;
}

// Each argument becomes a row, which column storage spreads three apart. Multiplying a vector by
// the result gives its dot products with a, b and c.
ColumnMatrix3x3& ColumnMatrix3x3::setRows(const Vector3& a, const Vector3& b, const Vector3& c) {
    m[0] = a.x;
    m[3] = a.y;
    m[6] = a.z;
    m[1] = b.x;
    m[4] = b.y;
    m[7] = b.z;
    m[2] = c.x;
    m[5] = c.y;
    m[8] = c.z;
    return *this;
}

ColumnMatrix3x3& ColumnMatrix3x3::setScale(const Vector3& s) {
    setIdentity();
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    return *this;
}

// Computes this * other. The local array is needed because each element reads a full row of the
// old values, and it also allows other to be this same matrix.
ColumnMatrix3x3& ColumnMatrix3x3::multiplyInPlace(const ColumnMatrix3x3& other) {
    float r[9];
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            r[row + 3 * c] =
                m[row] * other.m[3 * c] + m[row + 3] * other.m[3 * c + 1] + m[row + 6] * other.m[3 * c + 2];
        }
    }
    std::memcpy(m, r, sizeof(r));
    return *this;
}

// Widens to 4x4 with an identity border, which leaves the inverse of the 3x3 part unchanged. For a
// singular matrix the 4x4 routine writes zeros, so this matrix ends up all zero and its old
// content is lost.
bool ColumnMatrix3x3::invert() {
    Matrix4x4 wide;
    wide.fromMatrix3x3(*this);
    const bool ok = invertMatrix4x4(wide, wide);
    fromMatrix4x4(wide);
    return ok;
}

// The matrix for normals: under scale (2, 1, 1) it holds (0.5, 1, 1) on the diagonal, which keeps
// normals perpendicular to stretched surfaces. After a failed inverse the swaps just exchange
// zeros.
bool ColumnMatrix3x3::invertTranspose() {
    const bool ok = invert();
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
    return ok;
}

Vector3& ColumnMatrix3x3::multiplyVector3(Vector3& out, const Vector3& v) const {
    out = matrixOpsDirection(m, v);
    return out;
}

// Adds the absolute value of each term, which gives the reach of a rotated box from its half
// extents. A row (0.8, -0.6, 0) with extents (1, 2, 3) gives 0.8 + 1.2 = 2. The result is built
// first so that out may be v.
Vector3& ColumnMatrix3x3::multiplyAbsVector3(Vector3& out, const Vector3& v) const {
    const Vector3 r = {std::fabs(m[0] * v.x) + std::fabs(m[3] * v.y) + std::fabs(m[6] * v.z),
                       std::fabs(m[1] * v.x) + std::fabs(m[4] * v.y) + std::fabs(m[7] * v.z),
                       std::fabs(m[2] * v.x) + std::fabs(m[5] * v.y) + std::fabs(m[8] * v.z)};
    out = r;
    return out;
}

// ---- Matrix4x4 builders ----

Matrix4x4& Matrix4x4::setIdentity() {
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return *this;
}

Matrix4x4& Matrix4x4::setTranslation(const Vector3& t) {
    setIdentity();
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return *this;
}

Matrix4x4& Matrix4x4::setScale(const Vector3& s) {
    setIdentity();
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    return *this;
}

Matrix4x4& Matrix4x4::setRows3(const Vector3& a, const Vector3& b, const Vector3& c) {
    setIdentity();
    m[0] = a.x;
    m[4] = a.y;
    m[8] = a.z;
    m[1] = b.x;
    m[5] = b.y;
    m[9] = b.z;
    m[2] = c.x;
    m[6] = c.y;
    m[10] = c.z;
    return *this;
}

// The three axes get 0 in the bottom row and the position gets 1, so directions ignore the
// position and points pick it up. The axes are stored as given, without normalising.
Matrix4x4& Matrix4x4::setAxesAndPosition(const Vector3& position, const Vector3& xAxis, const Vector3& yAxis,
                                         const Vector3& zAxis) {
    const Vector3* columns[4] = {&xAxis, &yAxis, &zAxis, &position};
    for (int c = 0; c < 4; ++c) {
        m[4 * c] = columns[c]->x;
        m[4 * c + 1] = columns[c]->y;
        m[4 * c + 2] = columns[c]->z;
        m[4 * c + 3] = 0.0f;
    }
    m[15] = 1.0f;
    return *this;
}

Matrix4x4& Matrix4x4::fromMatrix3x3(const ColumnMatrix3x3& source) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[r + 4 * c] = source.m[r + 3 * c];
        }
        m[3 + 4 * c] = 0.0f;
    }
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

// The quaternion conversion writes all sixteen elements, including a zero translation, so the
// position has to be stored after it.
Matrix4x4& Matrix4x4::setTranslationRotation(const Vector3& position, const Quaternion& rotation) {
    quaternionToMatrix4x4(rotation, *this);
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    return *this;
}

// Scaling the columns of the rotation puts the scale on the right, so a point is scaled first,
// then rotated, then moved. The position is written last and is not scaled.
Matrix4x4& Matrix4x4::setTranslationRotationScale(const Vector3& position, const Quaternion& rotation,
                                                  const Vector3& scale) {
    quaternionToMatrix4x4(rotation, *this);
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[r + 4 * c] *= s[c];
        }
    }
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    return *this;
}

// The inverse of "rotate, then move" is "move back, then rotate back". The conjugate undoes the
// rotation only for a unit quaternion. With 90 degrees about z and position (1, 0, 0), the
// translation becomes (0, 1, 0).
Matrix4x4& Matrix4x4::setInverseTranslationRotation(const Vector3& position, const Quaternion& rotation) {
    quaternionToMatrix4x4(conjugateQuaternion(rotation), *this);
    translate(-position);
    return *this;
}

// Maps the view volume to [-1, 1] on each axis, looking down -z. With zNear 1 and zFar 3, m[10] is
// -1 and m[14] is -2, so z = -1 goes to -1 and z = -3 to 1. Each pair of bounds must differ, as
// their difference is a divisor.
Matrix4x4& Matrix4x4::setOrthographic(float left, float right, float bottom, float top, float zNear,
                                      float zFar) {
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    m[15] = 1.0f;
    return *this;
}

// Here top comes before bottom, the reverse of setOrthographic. m[11] = -1 makes w equal to -z, so
// the later divide shrinks distant points. For bounds symmetric about the axis, m[8] and m[9] are
// 0.
Matrix4x4& Matrix4x4::setFrustum(float left, float right, float top, float bottom, float zNear, float zFar) {
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = 2.0f * zNear / (right - left);
    m[8] = (right + left) / (right - left);
    m[5] = 2.0f * zNear / (top - bottom);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(zFar + zNear) / (zFar - zNear);
    m[14] = -(2.0f * zNear * zFar) / (zFar - zNear);
    m[11] = -1.0f;
    m[15] = 0.0f;
    return *this;
}

Matrix4x4& Matrix4x4::setPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    // Half the field of view in radians, and then its cotangent: 90 degrees gives a quarter of pi
    // and f = 1. The angle is the vertical one, since aspect divides the x scale alone; aspect 2
    // makes m[0] 0.5.
    const float half = (fovDegrees * 0.5f) / 360.0f * (2.0f * 3.14159265358979323846f);
    const float f = std::cos(half) / std::sin(half);
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zNear + zFar) / (zNear - zFar);
    m[14] = (2.0f * zFar * zNear) / (zNear - zFar);
    m[11] = -1.0f;
    m[15] = 0.0f;
    return *this;
}

// The same projection with the cotangent supplied by the caller and used for both x and y, hence
// an aspect of 1.
Matrix4x4& Matrix4x4::setPerspectiveCotangent(float focal, float zNear, float zFar) {
    for (int i = 0; i < 16; ++i) {
        m[i] = 0.0f;
    }
    m[0] = focal;
    m[5] = focal;
    m[10] = (zNear + zFar) / (zNear - zFar);
    m[14] = (2.0f * zFar * zNear) / (zNear - zFar);
    m[11] = -1.0f;
    m[15] = 0.0f;
    return *this;
}

// Equals this * scale, so the scale acts before the existing transform. The translation column
// keeps its value.
Matrix4x4& Matrix4x4::scaleColumns(const Vector3& s) {
    const float f[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r) {
            m[r + 4 * c] *= f[c];
        }
    }
    return *this;
}

// Equals this * translation: v is given in the space before the transform and is carried through
// the first three columns. Row 3 is included so that projections stay right too. Just the last
// column is written, and it is not an input to the sums.
Matrix4x4& Matrix4x4::translate(const Vector3& v) {
    for (int r = 0; r < 4; ++r) {
        m[12 + r] += m[r] * v.x + m[r + 4] * v.y + m[r + 8] * v.z;
    }
    return *this;
}

Matrix4x4& Matrix4x4::assign(const Matrix4x4& source) {
    for (int i = 0; i < 16; ++i) {
        m[i] = source.m[i];
    }
    return *this;
}

// this * other, with other acting first. The temporary keeps both operands intact until the
// product is done, even when other is this matrix.
Matrix4x4& Matrix4x4::multiplyInPlace(const Matrix4x4& other) {
    Matrix4x4 temp;
    matrixOpsMultiplyChosen(*this, other, temp);
    copyMatrix4x4(temp, *this);
    return *this;
}

Matrix4x4& Matrix4x4::transpose() {
    matrixOpsTransposePairs(m);
    return *this;
}

double Matrix4x4::determinant() const {
    // Leibniz expansion: one signed product per permutation p of the columns, element (r, p[r]).
    static constexpr int8_t kPermutations[24][5] = {
        {0, 1, 2, 3, 1},  {0, 1, 3, 2, -1}, {0, 2, 1, 3, -1}, {0, 2, 3, 1, 1},  {0, 3, 1, 2, 1},
        {0, 3, 2, 1, -1}, {1, 0, 2, 3, -1}, {1, 0, 3, 2, 1},  {1, 2, 0, 3, 1},  {1, 2, 3, 0, -1},
        {1, 3, 0, 2, -1}, {1, 3, 2, 0, 1},  {2, 0, 1, 3, 1},  {2, 0, 3, 1, -1}, {2, 1, 0, 3, -1},
        {2, 1, 3, 0, 1},  {2, 3, 0, 1, 1},  {2, 3, 1, 0, -1}, {3, 0, 1, 2, -1}, {3, 0, 2, 1, 1},
        {3, 1, 0, 2, 1},  {3, 1, 2, 0, -1}, {3, 2, 0, 1, -1}, {3, 2, 1, 0, 1}};
    double sum = 0.0;
    // p[4] is the sign of the permutation: {0, 2, 1, 3} is one swap away from the identity order,
    // hence -1. The factors are widened before multiplying, so the products and the sum are formed
    // in double.
    for (const auto& p : kPermutations) {
        double product = static_cast<double>(p[4]);
        for (int r = 0; r < 4; ++r) {
            product *= static_cast<double>(m[r + 4 * p[r]]);
        }
        sum += product;
    }
    return sum;
}

// Indices 0, 5, 10 and 15 are the diagonal, which i % 5 == 0 picks out. The comparison is strict
// and negated, so NaN fails and a tolerance of 0 rejects even an exact identity.
bool Matrix4x4::isIdentity(float tolerance) const {
    for (int i = 0; i < 16; ++i) {
        const float expected = (i % 5 == 0) ? 1.0f : 0.0f;
        if (!(std::fabs(m[i] - expected) < tolerance)) {
            return false;
        }
    }
    return true;
}

// The tolerance is absolute for each element, whatever its size. As in isIdentity, NaN fails and a
// tolerance of 0 matches nothing.
bool Matrix4x4::approximatelyEqual(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(a.m[i] - b.m[i]) < tolerance)) {
            return false;
        }
    }
    return true;
}

Vector3& Matrix4x4::multiplyAbsVector3(Vector3& out, const Vector3& v) const {
    const Vector3 r = {std::fabs(m[0] * v.x) + std::fabs(m[4] * v.y) + std::fabs(m[8] * v.z),
                       std::fabs(m[1] * v.x) + std::fabs(m[5] * v.y) + std::fabs(m[9] * v.z),
                       std::fabs(m[2] * v.x) + std::fabs(m[6] * v.y) + std::fabs(m[10] * v.z)};
    out = r;
    return out;
}

Vector3 Matrix4x4::multiplyPoint3(const Vector3& p) const {
    return matrixOpsPoint(m, p);
}

Vector3 Matrix4x4::multiplyVector3(const Vector3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

bool Matrix4x4::perspectiveMultiplyPoint(const Vector3& p, Vector3& out) const {
    const Vector3 r = matrixOpsPoint(m, p);
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // The absolute value lets negative w through, so a point behind the eye still gives true; a
    // caller who cares must test for that separately. A NaN w takes the failure path.
    if (std::fabs(w) > kPerspectiveDivideEpsilon) {
        const float inv = 1.0f / w;
        out = r * inv;
        return true;
    }
    out = {0.0f, 0.0f, 0.0f};
    return false;
}

// ---- Products ----

void copyMatrix4x4(const Matrix4x4& source, Matrix4x4& destination) {
    std::memcpy(destination.m, source.m, sizeof(source.m));
}

// out must be neither a nor b: its elements are written while later ones still need the old
// inputs.
void multiplyMatrix4x4(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out.m[r + 4 * c] = a.m[r] * b.m[4 * c] + a.m[r + 4] * b.m[4 * c + 1] +
                               a.m[r + 8] * b.m[4 * c + 2] + a.m[r + 12] * b.m[4 * c + 3];
        }
    }
}

// Computes b * a, the second argument being the left factor.
void multiplyMatrix4x4Rows(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
#if defined(__SSE2__)
    // Column c of b * a is the sum over k of column k of b times element k of column c of a.
    const __m128 b0 = _mm_loadu_ps(b.m);
    const __m128 b1 = _mm_loadu_ps(b.m + 4);
    const __m128 b2 = _mm_loadu_ps(b.m + 8);
    const __m128 b3 = _mm_loadu_ps(b.m + 12);
    for (int c = 0; c < 4; ++c) {
        // Each column of a is loaded before the same column of out is stored, and b was loaded in
        // full beforehand. The shuffles spread one element over four lanes to scale a whole column
        // of b at once.
        const __m128 col = _mm_loadu_ps(a.m + 4 * c);
        __m128 sum = _mm_mul_ps(b0, _mm_shuffle_ps(col, col, _MM_SHUFFLE(0, 0, 0, 0)));
        sum = _mm_add_ps(sum, _mm_mul_ps(b1, _mm_shuffle_ps(col, col, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(b2, _mm_shuffle_ps(col, col, _MM_SHUFFLE(2, 2, 2, 2))));
        sum = _mm_add_ps(sum, _mm_mul_ps(b3, _mm_shuffle_ps(col, col, _MM_SHUFFLE(3, 3, 3, 3))));
        _mm_storeu_ps(out.m + 4 * c, sum);
    }
#else
    multiplyMatrix4x4(b, a, out);
#endif
}

// Takes the bottom row of both inputs as 0 0 0 1 without reading it and writes that row to the
// result, so projections do not fit here. out must not be a or b.
void multiplyAffineMatrix4x4(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            float sum = a.m[r] * b.m[4 * c] + a.m[r + 4] * b.m[4 * c + 1] + a.m[r + 8] * b.m[4 * c + 2];
            // The implied 1 at the foot of b's last column brings in a's translation; the other
            // columns have an implied 0 there.
            if (c == 3) {
                sum += a.m[12 + r];
            }
            out.m[r + 4 * c] = sum;
        }
        out.m[3 + 4 * c] = 0.0f;
    }
    out.m[15] = 1.0f;
}

// Each result is m * a[i] * b[i]. The product is finished in locals before out[i] is written, so
// out may be the same array as a or b. m is read again in each round and so must not lie inside
// out.
void multiplyMatrixArrays(const Matrix4x4& m, const Matrix4x4* a, const Matrix4x4* b, Matrix4x4* out,
                          size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Matrix4x4 left;
        Matrix4x4 product;
        matrixOpsMultiplyChosen(m, a[i], left);
        matrixOpsMultiplyChosen(left, b[i], product);
        copyMatrix4x4(product, out[i]);
    }
}

// Copies first and then swaps within out, which is why in and out may be the same matrix. The
// switch affects just the way the copy is made.
void transposeMatrix4x4(const Matrix4x4& in, Matrix4x4& out) {
#if defined(__SSE2__)
    if (s_simd4MathEnabled != 0) {
        for (int c = 0; c < 4; ++c) {
            _mm_storeu_ps(out.m + 4 * c, _mm_loadu_ps(in.m + 4 * c));
        }
    } else {
        std::memmove(out.m, in.m, sizeof(in.m));
    }
#else
    std::memmove(out.m, in.m, sizeof(in.m));
#endif
    matrixOpsTransposePairs(out.m);
}

// ---- Inverses ----

bool invertAffineMatrix4x4(const Matrix4x4& in, Matrix4x4& out) {
    // Inverts the 3x3 part through its cofactors and derives the translation from that. The bottom
    // row of the input is taken as 0 0 0 1 and not read. Results gather in a local array, so out
    // may be in.
    const float* m = in.m;
    // Determinant of the 3x3 part, with positive and negative products summed apart.
    double positive = 0.0;
    double negative = 0.0;
    const double terms[6] = {
        static_cast<double>(m[0] * m[5] * m[10]),  static_cast<double>(m[1] * m[6] * m[8]),
        static_cast<double>(m[2] * m[4] * m[9]),   static_cast<double>(-m[2] * m[5] * m[8]),
        static_cast<double>(-m[1] * m[4] * m[10]), static_cast<double>(-m[0] * m[6] * m[9])};
    for (double t : terms) {
        if (t >= 0.0) {
            positive += t;
        } else {
            negative += t;
        }
    }
    const double det = positive + negative;
    // Squaring drops the sign: the limit amounts to |det| >= 1e-12. A uniform scale of 0.001 has a
    // determinant of 1e-9 and passes. The negated form sends NaN to the failure branch, which
    // zeroes out.
    if (!(det * det >= kAffineInverseDeterminantEpsilon)) {
        for (float& v : out.m) {
            v = 0.0f;
        }
        return false;
    }
    const float d = static_cast<float>(det);
    float r[16];
    // Each entry is a cofactor over the determinant, stored at the transposed place.
    r[0] = (m[5] * m[10] - m[6] * m[9]) / d;
    r[4] = -(m[4] * m[10] - m[8] * m[6]) / d;
    r[8] = (m[9] * m[4] - m[8] * m[5]) / d;
    r[1] = -(m[1] * m[10] - m[9] * m[2]) / d;
    r[5] = (m[0] * m[10] - m[8] * m[2]) / d;
    r[9] = -(m[9] * m[0] - m[8] * m[1]) / d;
    r[2] = (m[6] * m[1] - m[2] * m[5]) / d;
    r[6] = -(m[6] * m[0] - m[4] * m[2]) / d;
    r[10] = (m[0] * m[5] - m[1] * m[4]) / d;
    // The new translation is the old one sent through the inverted 3x3 part and negated, so r[0]
    // to r[10] must be ready first. Scale 2 with translation 6 gives 0.5 and -3, and 0.5 * 6 - 3 =
    // 0.
    r[12] = -(r[0] * m[12] + r[4] * m[13] + r[8] * m[14]);
    r[13] = -(r[1] * m[12] + r[5] * m[13] + r[9] * m[14]);
    r[14] = -(r[2] * m[12] + r[6] * m[13] + r[10] * m[14]);
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    std::memcpy(out.m, r, sizeof(r));
    return true;
}

bool invertMatrix4x4(const Matrix4x4& in, Matrix4x4& out) {
    // Gauss elimination on rows of eight: the input on the left, the identity on the right. Once
    // the left half is reduced to the identity, the right half holds the inverse. It makes no
    // assumption about the bottom row, so projections work, and as the input is copied here, out
    // may be in.
    float rows[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c) {
            rows[i][c] = in.m[i + 4 * c];
            rows[i][4 + c] = (i == c) ? 1.0f : 0.0f;
        }
    }
    // Row swaps exchange these pointers, not the floats. Before each column, neighbours are
    // compared from the bottom up, which carries the largest absolute value to the pivot row.
    // Values 1, 4, 2, 3 swap the last two, keep the middle pair, then swap the first two, so 4
    // leads. A large pivot keeps the factors at or below 1 and limits rounding error.
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];
    auto fail = [&out]() {
        for (float& v : out.m) {
            v = 0.0f;
        }
        return false;
    };

    // Column 0.
    if (std::fabs(r3[0]) > std::fabs(r2[0])) {
        std::swap(r3, r2);
    }
    if (std::fabs(r2[0]) > std::fabs(r1[0])) {
        std::swap(r2, r1);
    }
    if (std::fabs(r1[0]) > std::fabs(r0[0])) {
        std::swap(r1, r0);
    }
    // The largest candidate being zero means the whole column is zero, so no inverse exists. The
    // test is exact: a nearly singular matrix passes and yields very large entries.
    if (r0[0] == 0.0f) {
        return fail();
    }
    {
        float* lower[3] = {r1, r2, r3};
        for (float* rj : lower) {
            const float f = rj[0] / r0[0];
            // Starts at 1 because column 0 of the lower rows is not read again; the eliminated
            // value is left in place.
            for (int c = 1; c < 4; ++c) {
                rj[c] -= f * r0[c];
            }
            for (int c = 4; c < 8; ++c) {
                // The right half starts as the identity and still holds many zeros. Subtracting a
                // multiple of zero would change nothing for a finite f.
                if (r0[c] != 0.0f) {
                    rj[c] -= f * r0[c];
                }
            }
        }
    }
    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1])) {
        std::swap(r3, r2);
    }
    if (std::fabs(r2[1]) > std::fabs(r1[1])) {
        std::swap(r2, r1);
    }
    // Row 0 is settled, so the search for this pivot covers the three rows below it.
    if (r1[1] == 0.0f) {
        return fail();
    }
    {
        float* lower[2] = {r2, r3};
        for (float* rj : lower) {
            const float f = rj[1] / r1[1];
            for (int c = 2; c < 4; ++c) {
                rj[c] -= f * r1[c];
            }
            for (int c = 4; c < 8; ++c) {
                if (r1[c] != 0.0f) {
                    rj[c] -= f * r1[c];
                }
            }
        }
    }
    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2])) {
        std::swap(r3, r2);
    }
    if (r2[2] == 0.0f) {
        return fail();
    }
    {
        const float f = r3[2] / r2[2];
        for (int c = 3; c < 8; ++c) {
            r3[c] -= f * r2[c];
        }
    }
    // The last pivot has no row left to swap with, so zero here also means singular.
    if (r3[3] == 0.0f) {
        return fail();
    }
    // Back substitution.
    float s = 1.0f / r3[3];
    // From here just the right half is updated, working upwards from row 3. The left half still
    // supplies the factors and pivots.
    for (int c = 4; c < 8; ++c) {
        r3[c] *= s;
    }
    // k is read from the left half, which does not change any more. Row 2 is final after this loop
    // and can then be removed from the rows above.
    float k = r2[3];
    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c) {
        r2[c] = s * (r2[c] - r3[c] * k);
    }
    k = r1[3];
    for (int c = 4; c < 8; ++c) {
        r1[c] -= r3[c] * k;
    }
    k = r0[3];
    for (int c = 4; c < 8; ++c) {
        r0[c] -= r3[c] * k;
    }
    // Needs the finished row 2. Row 1 has already lost its share of row 3, so after this step and
    // the divide by its pivot it is final as well.
    k = r1[2];
    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c) {
        r1[c] = s * (r1[c] - r2[c] * k);
    }
    k = r0[2];
    for (int c = 4; c < 8; ++c) {
        r0[c] -= r2[c] * k;
    }
    k = r0[1];
    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c) {
        r0[c] = s * (r0[c] - r1[c] * k);
    }
    // The pointers, not the rows array, hold the order after the swaps: r0 is the first row of the
    // inverse wherever it lies in memory.
    const float* result[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r + 4 * c] = result[r][4 + c];
        }
    }
    return true;
}

// ---- Classification ----

int classifyMatrixScale(const Matrix4x4& m, float* outUniformScale, float tolerance) {
    // Lengths of the three axis columns. They carry no sign and no angles, so mirroring and shear
    // do not show in the result.
    const float lx = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
    const float ly = std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6]);
    const float lz = std::sqrt(m.m[8] * m.m[8] + m.m[9] * m.m[9] + m.m[10] * m.m[10]);
    float lo = lx;
    if (ly < lo) {
        lo = ly;
    }
    if (lz < lo) {
        lo = lz;
    }
    float hi = lx;
    if (ly > hi) {
        hi = ly;
    }
    if (lz > hi) {
        hi = lz;
    }
    *outUniformScale = 1.0f;
    if (lo >= 1.0f - tolerance && hi <= 1.0f + tolerance) {
        return kMatrixScaleNone;
    }
    // A collapsed axis would make the ratio below divide by zero.
    if (lo == 0.0f) {
        return kMatrixScaleNonUniform;
    }
    // The ratio makes the tolerance relative. With tolerance 0.01, lengths 2, 2 and 2.01 give
    // 1.005 and count as uniform; the smallest, 2, is reported.
    if (hi / lo < 1.0f + tolerance) {
        *outUniformScale = lo;
        return kMatrixScaleUniform;
    }
    return kMatrixScaleNonUniform;
}

// ---- Quaternion to matrix ----

void quaternionToMatrix3x3(const Quaternion& q, Vector3 outColumns[3]) {
    // Expects a unit quaternion and does not normalise; another length gives a matrix that is not
    // a pure rotation. For (0, 0, s, s) with s * s = 0.5, zz and zw are both 1, so the first
    // column is (0, 1, 0): x turns onto y, 90 degrees about z.
    const float x2 = 2.0f * q.x;
    const float y2 = 2.0f * q.y;
    const float z2 = 2.0f * q.z;
    const float xx = x2 * q.x, yy = y2 * q.y, zz = z2 * q.z;
    const float xy = x2 * q.y, xz = x2 * q.z, yz = y2 * q.z;
    const float xw = x2 * q.w, yw = y2 * q.w, zw = z2 * q.w;
    outColumns[0] = {1.0f - (zz + yy), xy + zw, xz - yw};
    outColumns[1] = {xy - zw, 1.0f - (zz + xx), yz + xw};
    outColumns[2] = {xz + yw, yz - xw, 1.0f - (yy + xx)};
}

void quaternionToMatrix3x3(const Quaternion& q, ColumnMatrix3x3& out) {
    Vector3 columns[3];
    quaternionToMatrix3x3(q, columns);
    for (int c = 0; c < 3; ++c) {
        out.m[3 * c] = columns[c].x;
        out.m[3 * c + 1] = columns[c].y;
        out.m[3 * c + 2] = columns[c].z;
    }
}

void quaternionToMatrix4x4(const Quaternion& q, Matrix4x4& out) {
    Vector3 columns[3];
    quaternionToMatrix3x3(q, columns);
    for (int c = 0; c < 3; ++c) {
        out.m[4 * c] = columns[c].x;
        out.m[4 * c + 1] = columns[c].y;
        out.m[4 * c + 2] = columns[c].z;
        out.m[4 * c + 3] = 0.0f;
    }
    out.m[12] = out.m[13] = out.m[14] = 0.0f;
    out.m[15] = 1.0f;
}

// ---- Array transforms ----

void transformPoints(const Matrix4x4& m, const Vector3* in, Vector3* out, size_t count) {
    transformPointsStrided(m, in, sizeof(Vector3), out, sizeof(Vector3), count);
}

// Strides are in bytes, and the bytes between vectors in out are left alone. Each vector is loaded
// before its result is stored, so transforming in place with equal strides works.
void transformPointsStrided(const Matrix4x4& m, const void* in, size_t inStride, void* out, size_t outStride,
                            size_t count) {
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    size_t i = 0;
    // Groups of four first, then the rest one by one with the same formula: a count of 10 takes
    // two groups and two single steps. A count of 0 touches no memory.
    for (; i + 4 <= count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const Vector3 v = matrixOpsLoadVector3(src);
            matrixOpsStoreVector3(dst, matrixOpsPoint(m.m, v));
            src += inStride;
            dst += outStride;
        }
    }
    for (; i < count; ++i) {
        const Vector3 v = matrixOpsLoadVector3(src);
        matrixOpsStoreVector3(dst, matrixOpsPoint(m.m, v));
        src += inStride;
        dst += outStride;
    }
}

void transformDirections(const Matrix4x4& m, const Vector3* in, Vector3* out, size_t count) {
    transformDirectionsStrided(m, in, sizeof(Vector3), out, sizeof(Vector3), count);
}

// Translation does not apply, and lengths change with the scale because nothing is normalised.
// Normals under non-uniform scale need a matrix from invertTranspose instead.
void transformDirectionsStrided(const Matrix4x4& m, const void* in, size_t inStride, void* out,
                                size_t outStride, size_t count) {
    // The 3x3 part is copied once up front, so the loops work on a compact local array and do not
    // go back to m.
    ColumnMatrix3x3 r;
    r.fromMatrix4x4(m);
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const Vector3 v = matrixOpsLoadVector3(src);
            matrixOpsStoreVector3(dst, matrixOpsDirection(r.m, v));
            src += inStride;
            dst += outStride;
        }
    }
    for (; i < count; ++i) {
        const Vector3 v = matrixOpsLoadVector3(src);
        matrixOpsStoreVector3(dst, matrixOpsDirection(r.m, v));
        src += inStride;
        dst += outStride;
    }
}

} // namespace vireo
