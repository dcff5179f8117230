#pragma once
// The two matrix layouts and their operations. Both are column-major and transform column vectors:
// the element of row r and column c is m[r + 4c] (m[r + 3c] for the 3x3), and a * b applies b first.
// Every operation here is a pure function of its inputs: nothing allocates, locks or reports.

#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

struct Matrix4x4;

// Upper-left 3x3 of a transform: rotation and scale without translation.
struct ColumnMatrix3x3 {
    float m[9];

    float& at(int row, int column) { return m[row + 3 * column]; }
    float at(int row, int column) const { return m[row + 3 * column]; }

    ColumnMatrix3x3& setIdentity();
    ColumnMatrix3x3& fromMatrix4x4(const Matrix4x4& source);
    ColumnMatrix3x3& setRows(const Vector3& a, const Vector3& b, const Vector3& c);
    ColumnMatrix3x3& setScale(const Vector3& s);
    ColumnMatrix3x3& multiplyInPlace(const ColumnMatrix3x3& other);
    // Inverts in place; on failure this becomes the zero matrix and the result is false.
    bool invert();
    // this = transpose of the inverse; zero matrix and false on failure.
    bool invertTranspose();
    // Rotation by angle (radians) about a unit axis; the axis is not normalised.
    ColumnMatrix3x3& setAxisAngle(const Vector3& axis, float angle);
    // Rotation that turns the unit vector from into the unit vector to.
    ColumnMatrix3x3& setFromToRotation(const Vector3& from, const Vector3& to);

    Vector3& multiplyVector3(Vector3& out, const Vector3& v) const;
    // out = abs(M) v: each product of a row is made absolute before the sum.
    Vector3& multiplyAbsVector3(Vector3& out, const Vector3& v) const;
};

struct Matrix4x4 {
    float m[16];

    float& at(int row, int column) { return m[row + 4 * column]; }
    float at(int row, int column) const { return m[row + 4 * column]; }

    Matrix4x4& setIdentity();
    Matrix4x4& setTranslation(const Vector3& t);
    Matrix4x4& setScale(const Vector3& s);
    Matrix4x4& setRows3(const Vector3& a, const Vector3& b, const Vector3& c);
    Matrix4x4& setAxesAndPosition(const Vector3& position, const Vector3& xAxis, const Vector3& yAxis,
                                  const Vector3& zAxis);
    Matrix4x4& fromMatrix3x3(const ColumnMatrix3x3& source);
    Matrix4x4& setTranslationRotation(const Vector3& position, const Quaternion& rotation);
    Matrix4x4& setTranslationRotationScale(const Vector3& position, const Quaternion& rotation,
                                           const Vector3& scale);
    // Inverse of translation(position) * rotation(rotation), for a unit quaternion.
    Matrix4x4& setInverseTranslationRotation(const Vector3& position, const Quaternion& rotation);

    // Projections map the view volume to clip z from -1 (near) to +1 (far), camera looking down -z.
    // None of them checks for equal planes or a zero aspect.
    Matrix4x4& setOrthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the order: top before bottom.
    Matrix4x4& setFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // Field of view in degrees.
    Matrix4x4& setPerspective(float fovDegrees, float aspect, float zNear, float zFar);
    Matrix4x4& setPerspectiveCotangent(float focal, float zNear, float zFar);

    // this = this * scale(s).
    Matrix4x4& scaleColumns(const Vector3& s);
    // this = this * translation(v).
    Matrix4x4& translate(const Vector3& v);
    Matrix4x4& assign(const Matrix4x4& source);
    // this = this * other, through the four-wide product when the processor allows it.
    Matrix4x4& multiplyInPlace(const Matrix4x4& other);
    Matrix4x4& transpose();

    // Full 4x4 determinant from its 24 signed products, kept in double precision.
    double determinant() const;
    // True when every element is within tolerance of the identity (strict).
    bool isIdentity(float tolerance) const;
    static bool approximatelyEqual(const Matrix4x4& a, const Matrix4x4& b, float tolerance);

    // out = abs(upper-left 3x3) v; the translation is ignored.
    Vector3& multiplyAbsVector3(Vector3& out, const Vector3& v) const;
    // Affine point transform: upper 3x4 times (p, 1); row 3 is not used.
    Vector3 multiplyPoint3(const Vector3& p) const;
    // Direction transform by the upper-left 3x3.
    Vector3 multiplyVector3(const Vector3& v) const;
    // Full 4x4 transform of (p, 1) divided by w; when |w| is tiny out becomes zero and the result is false.
    bool perspectiveMultiplyPoint(const Vector3& p, Vector3& out) const;
};

// The process-wide processor-feature byte that selects the four-wide products. It is set at start-up
// from the processor (always on x86-64, which has SSE2); the setter exists so the scalar path can be
// exercised on demand. Both paths give the same product up to rounding.
bool isSimd4MathEnabled();
void setSimd4MathEnabled(bool enabled);

void copyMatrix4x4(const Matrix4x4& source, Matrix4x4& destination);
// out = a * b on the scalar path; out must not alias a or b.
void multiplyMatrix4x4(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
// Four-wide product of the matrices taken as four 16-byte columns each: out = b * a in column-major
// terms (callers pass (other, this) to get this * other). out must not alias a or b.
void multiplyMatrix4x4Rows(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
// out = a * b over the upper 3x4, with row 3 of both taken as (0, 0, 0, 1).
void multiplyAffineMatrix4x4(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
// out[i] = (m * a[i]) * b[i].
void multiplyMatrixArrays(const Matrix4x4& m, const Matrix4x4* a, const Matrix4x4* b, Matrix4x4* out,
                          size_t count);
void transposeMatrix4x4(const Matrix4x4& in, Matrix4x4& out);
// Inverse of an affine matrix, or all zeros and false when its 3x3 part is singular.
bool invertAffineMatrix4x4(const Matrix4x4& in, Matrix4x4& out);
// General inverse by Gauss-Jordan elimination with partial pivoting, or all zeros and false.
// in and out may be the same matrix.
bool invertMatrix4x4(const Matrix4x4& in, Matrix4x4& out);

// Scale classes of classifyMatrixScale.
inline constexpr int kMatrixScaleNone = 0;
inline constexpr int kMatrixScaleUniform = 1;
inline constexpr int kMatrixScaleNonUniform = 2;
// 0 no scale, 1 uniform (*outUniformScale = the smallest axis length), 2 non-uniform or degenerate.
int classifyMatrixScale(const Matrix4x4& m, float* outUniformScale, float tolerance);

// Rotation matrix of a quaternion (not normalised first), as three columns.
void quaternionToMatrix3x3(const Quaternion& q, Vector3 outColumns[3]);
void quaternionToMatrix3x3(const Quaternion& q, ColumnMatrix3x3& out);
void quaternionToMatrix4x4(const Quaternion& q, Matrix4x4& out);

// Array transforms; in and out may be the same array (with equal strides for the strided forms).
void transformPoints(const Matrix4x4& m, const Vector3* in, Vector3* out, size_t count);
void transformPointsStrided(const Matrix4x4& m, const void* in, size_t inStride, void* out, size_t outStride,
                            size_t count);
void transformDirections(const Matrix4x4& m, const Vector3* in, Vector3* out, size_t count);
void transformDirectionsStrided(const Matrix4x4& m, const void* in, size_t inStride, void* out,
                                size_t outStride, size_t count);

} // namespace vireo
