#pragma once
// The physics SDK's own math: plain records of 32-bit floats with inline operations whose formulas and
// operation orders are fixed, so that every layer computes the same bits. Separate from the engine's math:
// the SDK's Matrix3x3 is row-major (element (row, column) at 3 x row + column, vectors multiplied on the
// right), its ColumnMatrix4x4 has the engine's column layout.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace vireo::physicssdk {

// The largest finite float (0x7F7FFFFF): the start of every minimum tracker and the minimum corner of an
// empty box; the mesh ray collider's infinite-ray marker, so an infinity does not serve.
inline constexpr float kCoordinateMax = 3.40282347e+38f;
// The maximum corner of an empty box: the exact negative of kCoordinateMax, so its centre is 0.
inline constexpr float kCoordinateMin = -kCoordinateMax;
// The float that stands for no limit (an unbounded impulse, no contact, no hit, the start of a minimum
// search) and its negative; it exceeds any real overlap or distance.
inline constexpr float kUnlimitedValue = kCoordinateMax;
inline constexpr float kNegativeUnlimited = -kUnlimitedValue;
// The zero of the geometric tests: a squared length equal to it is exactly 0.
inline constexpr float kGeometryZero = 0.0f;
// buildPerpendicularAxes works in the y-z plane when |n.z| exceeds this, else in the x-y plane.
inline constexpr double kPerpendicularSplit = 0.7071067811865476;
// planeSpace's own split threshold.
inline constexpr float kPlaneSpaceSplit = 0.7071067811865476f;
// shortestArcQuaternion returns the identity for directions whose dot product is not above this.
inline constexpr float kArcDegenerateLimit = -0.99999f;
// Added to every absolute rotation component of the oriented-box tests (the box-box contacts, the box
// collider's node test), so that near-parallel edges give no false separating axis.
inline constexpr float kNearZeroEpsilon = 1.0e-5f;
// normalizeChecked divides a zero vector by this after reporting it.
inline constexpr float kNormalizeFallbackLength = 1.0f;

inline uint32_t sdkFloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

inline float sdkFlipSign(float f) {
    const uint32_t bits = sdkFloatBits(f) ^ 0x80000000u;
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

// b when a < b, else a.
inline float maxFloat(float a, float b) {
    return a < b ? b : a;
}
// a when b > a, else b.
inline float minFloat(float a, float b) {
    return b > a ? a : b;
}
// atan2 in double precision, returned as a float.
float atan2Float(float y, float x);
inline void swapIntegers(int32_t& first, int32_t& second) {
    const int32_t t = first;
    first = second;
    second = t;
}
// Swaps the two floats; the first address.
inline float* swapFloats(float* first, float* second) {
    const float t = *first;
    *first = *second;
    *second = t;
    return first;
}
inline uint32_t minUnsigned(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}
inline uint32_t maxUnsigned(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}
inline bool isEvenNumber(uint32_t value) {
    return (value & 1u) == 0;
}

// ---- Vector3 ----

struct Vector3 {
    float x, y, z;

    Vector3& set(float ax, float ay, float az) {
        x = ax;
        y = ay;
        z = az;
        return *this;
    }
    Vector3& setXyz(float ax, float ay, float az) { return set(ax, ay, az); }
    Vector3& assign(float ax, float ay, float az) { return set(ax, ay, az); }
    Vector3& setZero() { return set(0.0f, 0.0f, 0.0f); }
    Vector3& zero() { return setZero(); }
    Vector3& setAll(float s) { return set(s, s, s); }
    Vector3& setUnitZ() { return set(0.0f, 0.0f, 1.0f); }
    Vector3& setLargeX() { return set(kCoordinateMax, 0.0f, 0.0f); }
    Vector3& copyFrom(const Vector3& v) {
        std::memcpy(this, &v, sizeof(Vector3));
        return *this;
    }
    float* componentAt(int i) { return &x + i; }
    const float* componentAt(int i) const { return &x + i; }
    float operator[](int i) const { return *componentAt(i); }

    Vector3& addInPlace(const Vector3& v) { return set(x + v.x, y + v.y, z + v.z); }
    Vector3& subtractInPlace(const Vector3& v) { return set(x - v.x, y - v.y, z - v.z); }
    Vector3& minusAssign(const Vector3& v) { return subtractInPlace(v); }
    Vector3& addInto(Vector3& out, const Vector3& v) const { return out.set(x + v.x, y + v.y, z + v.z); }
    Vector3& subtractInto(Vector3& out, const Vector3& v) const { return out.set(x - v.x, y - v.y, z - v.z); }
    Vector3& scaleInPlace(float s) { return set(x * s, y * s, z * s); }
    Vector3& scaledInto(Vector3& out, float s) const { return out.set(x * s, y * s, z * s); }
    Vector3& multipliedInto(Vector3& out, float s) const { return scaledInto(out, s); }
    // One reciprocal, three products.
    Vector3& divideInPlace(float s) {
        const float r = 1.0f / s;
        return set(x * r, y * r, z * r);
    }
    Vector3& dividedInto(Vector3& out, float s) const {
        const float r = 1.0f / s;
        return out.set(x * r, y * r, z * r);
    }
    Vector3& negatedInto(Vector3& out) const {
        return out.set(sdkFlipSign(x), sdkFlipSign(y), sdkFlipSign(z));
    }
    Vector3& negateInPlace() { return set(sdkFlipSign(x), sdkFlipSign(y), sdkFlipSign(z)); }
    float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // out = this + b, this - b, this s and this x b; out may be an operand.
    Vector3& sumInto(Vector3& out, const Vector3& b) const { return out.assign(x + b.x, y + b.y, z + b.z); }
    Vector3& differenceInto(Vector3& out, const Vector3& b) const {
        return out.assign(x - b.x, y - b.y, z - b.z);
    }
    Vector3& productInto(Vector3& out, float s) const { return out.assign(x * s, y * s, z * s); }
    Vector3& crossProductInto(Vector3& out, const Vector3& b) const {
        return out.assign(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    Vector3& copyInto(Vector3& out) const { return out.assign(x, y, z); }
    // Flips the three sign bits (so +0 becomes -0).
    Vector3& negateBySignMask() { return set(sdkFlipSign(x), sdkFlipSign(y), sdkFlipSign(z)); }
    // True when any of the three words differs from the other vector's (-0 differs from +0, a NaN from
    // itself only in another bit pattern).
    bool differsBitwise(const Vector3& v) const {
        return sdkFloatBits(x) != sdkFloatBits(v.x) || sdkFloatBits(y) != sdkFloatBits(v.y) ||
               sdkFloatBits(z) != sdkFloatBits(v.z);
    }
    float dotProduct(const Vector3& v) const { return dot(v); }
    Vector3& crossInto(Vector3& out, const Vector3& v) const {
        return out.set(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    Vector3& setCross(const Vector3& a, const Vector3& b) {
        Vector3 c;
        a.crossInto(c, b);
        return *this = c;
    }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Unchanged when the squared length is 0 (a NaN counts as not 0).
    Vector3& normalize() {
        const float sum = x * x + y * y + z * z;
        if (sum != 0.0f) {
            scaleInPlace(1.0f / std::sqrt(sum));
        }
        return *this;
    }
    float normalizeReturnLength() {
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len != 0.0f) {
            scaleInPlace(1.0f / len);
        }
        return len;
    }
    // True only when all three compare equal to 0.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    // True when every component is +0 or -0 (their bits apart from the sign are all clear).
    bool isZeroIgnoringSign() const {
        return ((sdkFloatBits(x) | sdkFloatBits(y) | sdkFloatBits(z)) & 0x7FFFFFFFu) == 0;
    }
    // Non-zero when any component has a non-zero magnitude.
    uint32_t hasNonZeroComponent() const {
        return (sdkFloatBits(x) | sdkFloatBits(y) | sdkFloatBits(z)) & 0x7FFFFFFFu;
    }
    // this * (length / |this|).
    Vector3& setLength(float length) { return scaleInPlace(length / this->length()); }
    // out = this * (1 / s).
    Vector3& scaledByInverseInto(Vector3& out, float s) const { return scaledInto(out, 1.0f / s); }
    // |a - b| and |a - b|^2 in double precision; distanceSquared in single precision.
    float distanceTo(const Vector3& b) const;
    float squaredDistanceTo(const Vector3& b) const;
    float distanceSquared(const Vector3& b) const {
        return (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) + (z - b.z) * (z - b.z);
    }
    uint32_t signBitX() const { return sdkFloatBits(x) >> 31; }
    uint32_t signBitY() const { return sdkFloatBits(y) >> 31; }
    uint32_t signBitZ() const { return sdkFloatBits(z) >> 31; }
    Vector3& maximize(const Vector3& o) {
        if (o.x > x)
            x = o.x;
        if (o.y > y)
            y = o.y;
        if (o.z > z)
            z = o.z;
        return *this;
    }
    Vector3& minimize(const Vector3& o) {
        if (o.x < x)
            x = o.x;
        if (o.y < y)
            y = o.y;
        if (o.z < z)
            z = o.z;
        return *this;
    }
    // The axis of the largest absolute component; a tie goes to the lower axis.
    int largestAbsAxis() const {
        int axis = 0;
        float best = std::fabs(x);
        if (std::fabs(y) > best) {
            axis = 1;
            best = std::fabs(y);
        }
        if (std::fabs(z) > best) {
            axis = 2;
        }
        return axis;
    }
};

inline Vector3& scaleVector3(Vector3& out, float s, const Vector3& v) {
    return out.set(s * v.x, s * v.y, s * v.z);
}

struct Vector3Array {
    Vector3* data;
    Vector3* at(uint32_t i) const { return data + i; }
};

struct Vector4 {
    float x, y, z, w;
    Vector4& fromVector3AndW(const Vector3& v, float fourth) {
        x = v.x;
        y = v.y;
        z = v.z;
        w = fourth;
        return *this;
    }
    Vector4& copyFrom(const Vector4& v) {
        std::memcpy(this, &v, sizeof(Vector4));
        return *this;
    }
};

// v / |v|; a zero vector is reported (code 107) and divided by kNormalizeFallbackLength.
Vector3 normalizeChecked(const Vector3& v);
// The longer of v x (0, 0, 1) and v x (0, 1, 0) (the second on a tie), normalised with normalizeChecked.
Vector3 perpendicularUnit(const Vector3& v);
// Face 2a or 2a + 1 (sign bit set) of the largest axis a; u, v the other two components over |d[a]|.
int cubeMapFace(const Vector3& direction, float& u, float& v);

// ---- Quaternion and matrices ----

struct Matrix3x3;

struct Quaternion {
    float x, y, z, w;
    Quaternion& setIdentity() {
        x = y = z = 0.0f;
        w = 1.0f;
        return *this;
    }
    // The unit quaternion of a rotation matrix (Shoemake's method), into out.
    static Quaternion& fromMatrix3x3(Quaternion& out, const Matrix3x3& m);

    Quaternion& set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
        return *this;
    }
    // out = this b, the Hamilton product (out may not be an operand).
    Quaternion& multiplyInto(Quaternion& out, const Quaternion& b) const {
        return out.set(w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                       w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z);
    }
    // out = q v q* for a unit q, as 2 (v (w^2 - 1/2) + w (u x v) + u (u . v)) with u = (x, y, z); nothing
    // normalises, so a quaternion of length k scales v by k^2.
    Vector3& rotateInto(Vector3& out, const Vector3& v) const {
        const float s = w * w - 0.5f;
        const float d = x * v.x + y * v.y + z * v.z;
        const float cx = y * v.z - z * v.y;
        const float cy = z * v.x - x * v.z;
        const float cz = x * v.y - y * v.x;
        return out.set(2.0f * (v.x * s + w * cx + x * d), 2.0f * (v.y * s + w * cy + y * d),
                       2.0f * (v.z * s + w * cz + z * d));
    }
    // The same rotation, answered by value.
    Vector3 rotateVector(const Vector3& v) const {
        Vector3 out;
        return rotateInto(out, v);
    }
    // rotate(p) + translation.
    Vector3& rotateThenTranslate(Vector3& out, const Vector3& p, const Vector3& translation) const {
        rotateInto(out, p);
        return out.addInPlace(translation);
    }
    // out = (-x, -y, -z, w), through the sign bits.
    Quaternion& conjugateInto(Quaternion& out) const {
        return out.set(sdkFlipSign(x), sdkFlipSign(y), sdkFlipSign(z), w);
    }
};

inline Quaternion& setZeroXyzLargeW(Quaternion& q) {
    q.x = q.y = q.z = 0.0f;
    q.w = kCoordinateMax;
    return q;
}

struct Matrix3x3 {
    float m[9];

    Matrix3x3& setIdentity() {
        for (float& e : m)
            e = 0.0f;
        m[0] = m[4] = m[8] = 1.0f;
        return *this;
    }
    Matrix3x3& copyFrom(const Matrix3x3& o) {
        std::memcpy(m, o.m, sizeof(m));
        return *this;
    }
    Matrix3x3& scale(float s) {
        for (float& e : m)
            e *= s;
        return *this;
    }
    float* elementAt(int row, int column) { return &m[3 * row + column]; }
    float at(int row, int column) const { return m[3 * row + column]; }
    Matrix3x3& fromQuaternion(const Quaternion& q);
    Matrix3x3& setFromQuaternion(const Quaternion& q) { return fromQuaternion(q); }
    Vector3& transformInto(const Vector3& v, Vector3& out) const {
        return out.set(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                       m[6] * v.x + m[7] * v.y + m[8] * v.z);
    }
    Vector3& multiplyVector(Vector3& out, const Vector3& v) const { return transformInto(v, out); }
    Vector3& columnInto(int i, Vector3& out) const { return out.set(m[i], m[i + 3], m[i + 6]); }
    // out = M v with the output second (the product of transformInto).
    Vector3& multiplyVectorInto(Vector3& out, const Vector3& v) const { return transformInto(v, out); }
    // out = transpose(M) v: out.x = m00 x + m10 y + m20 z and so on (out may not be v).
    Vector3& transposeTransformInto(const Vector3& v, Vector3& out) const {
        return out.set(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                       m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
    Vector3& transposeTransformInPlace(Vector3& v) const {
        const Vector3 in = v;
        return transposeTransformInto(in, v);
    }
    Matrix3x3& transposeInto(Matrix3x3& out) const {
        return out.setElements(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
    }
    // this = transpose(other); in place when other is this (the three off-diagonal pairs swapped).
    Matrix3x3& assignTransposed(const Matrix3x3& other) {
        if (&other == this) {
            swapFloats(&m[1], &m[3]);
            swapFloats(&m[2], &m[6]);
            swapFloats(&m[5], &m[7]);
            return *this;
        }
        return other.transposeInto(*this);
    }
    // Elements i, i + 3, i + 6.
    Matrix3x3& setColumn(int i, const Vector3& v) {
        m[i] = v.x;
        m[i + 3] = v.y;
        m[i + 6] = v.z;
        return *this;
    }
    Matrix3x3& setRows(const Vector3& r0, const Vector3& r1, const Vector3& r2) {
        return setRow(0, r0).setRow(1, r1).setRow(2, r2);
    }
    Matrix3x3& setZeroMatrix() {
        for (float& e : m)
            e = 0.0f;
        return *this;
    }
    // out = this b, the output second (out may not be an operand).
    Matrix3x3& multiplyIntoOutSecond(Matrix3x3& out, const Matrix3x3& b) const {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                out.m[3 * r + c] = m[3 * r] * b.m[c] + m[3 * r + 1] * b.m[3 + c] + m[3 * r + 2] * b.m[6 + c];
            }
        }
        return out;
    }
    Matrix3x3& setRow(int i, const Vector3& v) {
        m[3 * i] = v.x;
        m[3 * i + 1] = v.y;
        m[3 * i + 2] = v.z;
        return *this;
    }
    Matrix3x3& setElements(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                           float a8) {
        const float e[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
        std::memcpy(m, e, sizeof(m));
        return *this;
    }
    float determinant() const;

    // Element-wise and textbook products for the mass records (out may not be an operand of a product).
    // diag(d).
    Matrix3x3& setDiagonalFrom(const Vector3& d) {
        return setElements(d.x, 0.0f, 0.0f, 0.0f, d.y, 0.0f, 0.0f, 0.0f, d.z);
    }
    // S(v) = [0, -z, y; z, 0, -x; -y, x, 0], so that S(v) w = v x w.
    Matrix3x3& setCrossMatrix(const Vector3& v) {
        return setElements(0.0f, -v.z, v.y, v.z, 0.0f, -v.x, -v.y, v.x, 0.0f);
    }
    // out = this - b.
    Matrix3x3& subtractInto(const Matrix3x3& b, Matrix3x3& out) const {
        for (int i = 0; i < 9; ++i)
            out.m[i] = m[i] - b.m[i];
        return out;
    }
    // out = this s.
    Matrix3x3& scaledInto(float s, Matrix3x3& out) const {
        for (int i = 0; i < 9; ++i)
            out.m[i] = m[i] * s;
        return out;
    }
    // out = this b.
    Matrix3x3& multiplyInto(const Matrix3x3& b, Matrix3x3& out) const {
        return multiplyIntoOutSecond(out, b);
    }
    // out = this transpose(b).
    Matrix3x3& multiplyTransposedInto(const Matrix3x3& b, Matrix3x3& out) const {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                out.m[3 * r + c] =
                    m[3 * r] * b.m[3 * c] + m[3 * r + 1] * b.m[3 * c + 1] + m[3 * r + 2] * b.m[3 * c + 2];
            }
        }
        return out;
    }
    // this += b.
    Matrix3x3& addInPlace(const Matrix3x3& b) {
        for (int i = 0; i < 9; ++i)
            m[i] += b.m[i];
        return *this;
    }
};

// The four parts as one 16-byte store: a reader that loads the quaternion as one word (a copy of it) then
// gets it forwarded from the store, where four 4-byte stores would make that load wait for all of them.
inline Quaternion& storeQuaternionParts(Quaternion& out, float x, float y, float z, float w) {
    _mm_storeu_ps(&out.x, _mm_setr_ps(x, y, z, w));
    return out;
}

// Inline, so that a caller going on with the four parts (normalising them) takes them from registers.
inline Quaternion& Quaternion::fromMatrix3x3(Quaternion& out, const Matrix3x3& m) {
    const float t = m.at(0, 0) + m.at(1, 1) + m.at(2, 2);
    if (t >= 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float r = 0.5f / s;
        return storeQuaternionParts(out, (m.at(2, 1) - m.at(1, 2)) * r, (m.at(0, 2) - m.at(2, 0)) * r,
                                    (m.at(1, 0) - m.at(0, 1)) * r, s / 2.0f);
    }
    int i = m.at(0, 0) < m.at(1, 1) ? 1 : 0;
    if (m.at(2, 2) > m.at(i, i)) {
        i = 2;
    }
    if (i == 0) {
        const float s = std::sqrt(m.at(0, 0) - (m.at(1, 1) + m.at(2, 2)) + 1.0f);
        const float r = 0.5f / s;
        return storeQuaternionParts(out, s / 2.0f, (m.at(1, 0) + m.at(0, 1)) * r,
                                    (m.at(2, 0) + m.at(0, 2)) * r, (m.at(2, 1) - m.at(1, 2)) * r);
    }
    if (i == 1) {
        const float s = std::sqrt(m.at(1, 1) - (m.at(0, 0) + m.at(2, 2)) + 1.0f);
        const float r = 0.5f / s;
        return storeQuaternionParts(out, (m.at(1, 0) + m.at(0, 1)) * r, s / 2.0f,
                                    (m.at(2, 1) + m.at(1, 2)) * r, (m.at(0, 2) - m.at(2, 0)) * r);
    }
    const float s = std::sqrt(m.at(2, 2) - (m.at(0, 0) + m.at(1, 1)) + 1.0f);
    const float r = 0.5f / s;
    return storeQuaternionParts(out, (m.at(2, 0) + m.at(0, 2)) * r, (m.at(2, 1) + m.at(1, 2)) * r, s / 2.0f,
                                (m.at(1, 0) - m.at(0, 1)) * r);
}

// The vector-first form of Matrix3x3::transposeTransformInto (for box axes stored as rows), and the
// free form of Matrix3x3::transposeInto.
inline Vector3& transposeTransformInto(const Vector3& v, Vector3& out, const Matrix3x3& m) {
    return m.transposeTransformInto(v, out);
}
inline Matrix3x3& transposeInto(Matrix3x3& out, const Matrix3x3& m) {
    return m.transposeInto(out);
}

// m0 m4 m8 + m1 m5 m6 + m2 m3 m7 - m2 m4 m6 - m1 m3 m8 - m0 m5 m7, in double precision.
float determinant3x3(const Matrix3x3& m);
// The inverse by cofactors; a zero determinant is reported (code 107) before the division.
Matrix3x3 inverse3x3(const Matrix3x3& m);

struct Matrix3x4 {
    Matrix3x3 rotation;
    Vector3 translation;

    Matrix3x4& initOptionalIdentity(uint32_t flag) {
        if ((flag & 0xFFu) != 0) {
            rotation.setIdentity();
            translation.setZero();
        }
        return *this;
    }
    Matrix3x4& copyFrom(const Matrix3x4& t) {
        std::memcpy(this, &t, sizeof(Matrix3x4));
        return *this;
    }
    Matrix3x4& assign(const Matrix3x4& t) { return copyFrom(t); }
    Matrix3x4& setParts(const Matrix3x3& r, const Vector3& t) {
        rotation = r;
        translation = t;
        return *this;
    }
    bool isFinite() const {
        for (float e : rotation.m) {
            if (!std::isfinite(e))
                return false;
        }
        return std::isfinite(translation.x) && std::isfinite(translation.y) && std::isfinite(translation.z);
    }
    // out = R p + t.
    Vector3& transformPointInto(const Vector3& p, Vector3& out) const {
        rotation.transformInto(p, out);
        return out.addInPlace(translation);
    }
    // out = transpose(R) (p - t).
    Vector3& inverseTransformPointInto(const Vector3& p, Vector3& out) const {
        Vector3 offset;
        p.subtractInto(offset, translation);
        return rotation.transposeTransformInto(offset, out);
    }
    // out.R = transpose(R), out.t = transpose(R) (-t), the signs of t flipped; always true.
    bool invertRigidInto(Matrix3x4& out) const {
        rotation.transposeInto(out.rotation);
        Vector3 negated;
        translation.negatedInto(negated);
        out.rotation.transformInto(negated, out.translation);
        return true;
    }
};

// The output-second forms (pose, out, point) of the two point transforms.
inline Vector3& transformPointInto(const Matrix3x4& pose, Vector3& out, const Vector3& p) {
    return pose.transformPointInto(p, out);
}
inline Vector3& inverseTransformPointInto(const Matrix3x4& pose, Vector3& out, const Vector3& p) {
    return pose.inverseTransformPointInto(p, out);
}

inline void copyTwelveWords(void* destination, const void* source) {
    std::memcpy(destination, source, 48);
}

// ---- boxes, planes, segments, triangles ----

struct MinMaxBox {
    Vector3 minimum, maximum;

    MinMaxBox& set(float x0, float y0, float z0, float x1, float y1, float z1) {
        minimum.set(x0, y0, z0);
        maximum.set(x1, y1, z1);
        return *this;
    }
    MinMaxBox& clearToEmpty() {
        minimum.setAll(kCoordinateMax);
        maximum.setAll(kCoordinateMin);
        return *this;
    }
    MinMaxBox& makeEmpty() { return clearToEmpty(); }
    MinMaxBox& copyFrom(const MinMaxBox& b) {
        std::memcpy(this, &b, sizeof(MinMaxBox));
        return *this;
    }
    Vector3& centerInto(Vector3& out) const {
        return out.set((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
                       (minimum.z + maximum.z) * 0.5f);
    }
    Vector3& extentsInto(Vector3& out) const {
        return out.set((maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f,
                       (maximum.z - minimum.z) * 0.5f);
    }
    MinMaxBox& setCentreExtents(const Vector3& centre, const Vector3& extents) {
        centre.subtractInto(minimum, extents);
        centre.addInto(maximum, extents);
        return *this;
    }
    MinMaxBox& setFromCorners(const Vector3& min, const Vector3& max) {
        minimum = min;
        maximum = max;
        return *this;
    }
    // The componentwise minimum and maximum of count points, each point updating both corners on its own;
    // count 0 leaves the empty box. Nothing is written when points is null.
    static MinMaxBox& fromPoints(MinMaxBox& out, const Vector3* points, uint32_t count) {
        if (points == nullptr) {
            return out;
        }
        out.clearToEmpty();
        for (uint32_t i = 0; i < count; ++i) {
            out.includePoint(points[i]);
        }
        return out;
    }
    MinMaxBox& include(const MinMaxBox& other);
    MinMaxBox& includePoint(const Vector3& point);
    float cubeAround(MinMaxBox& out) const;
    bool isInside(const MinMaxBox& other) const;
    // True unless the boxes are separated on an axis: boxes that only touch overlap, an empty box overlaps
    // nothing.
    static bool overlaps(const MinMaxBox& a, const MinMaxBox& b) {
        return !(a.maximum.x < b.minimum.x || b.maximum.x < a.minimum.x || a.maximum.y < b.minimum.y ||
                 b.maximum.y < a.minimum.y || a.maximum.z < b.minimum.z || b.maximum.z < a.minimum.z);
    }
    bool corners(Vector3* out) const;
    float centerAlong(int axis) const {
        return (*minimum.componentAt(axis) + *maximum.componentAt(axis)) * 0.5f;
    }
};

inline float centerAlong(const MinMaxBox& box, int axis) {
    return box.centerAlong(axis);
}

inline void setVectorPair(Vector3* pair, const Vector3& a, const Vector3& b) {
    pair[0] = a;
    pair[1] = b;
}

struct OrientedBox {
    Vector3 centre, extents;
    Matrix3x3 rotation;

    OrientedBox& set(const Vector3& c, const Vector3& e, const Matrix3x3& r) {
        centre = c;
        extents = e;
        rotation = r;
        return *this;
    }
    // The oriented box containing box swept by distance along the unit direction.
    static OrientedBox& sweptBounds(OrientedBox& out, const OrientedBox& box, const Vector3& direction,
                                    float distance);
};

struct Plane {
    Vector3 normal;
    float d;

    Plane& set(const Vector3& n, float distance) {
        normal = n;
        d = distance;
        return *this;
    }
    float distanceTo(const Vector3& p) const { return normal.dot(p) + d; }
    static Plane& computeFromPoints(Plane& out, const Vector3& p0, const Vector3& p1, const Vector3& p2);
    Plane& setFromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
        return computeFromPoints(*this, p0, p1, p2);
    }
};

// The point common to three planes.
Vector3 threePlanesPoint(const Plane& p0, const Plane& p1, const Plane& p2);

struct Segment {
    Vector3 first, second;
    Vector3& computeDirection(Vector3& out) const { return second.subtractInto(out, first); }
    Vector3& directionInto(Vector3& out) const { return computeDirection(out); }
};

struct TriangleVertices {
    Vector3 a, b, c;
    TriangleVertices& set(const Vector3& pa, const Vector3& pb, const Vector3& pc) {
        a = pa;
        b = pb;
        c = pc;
        return *this;
    }
    // (a - b) x (a - c), divided by its length unless its squared length is exactly 0.
    Vector3& unitNormal(Vector3& out) const;
    // Each corner moves away from the centroid (the corners' sum times 1/3) along corner - centroid: by
    // amount times that direction made unit length when normalise is set and its squared length is not 0,
    // else by amount times the direction itself.
    TriangleVertices& inflate(float amount, bool normalise);
};

// Column by column: element 4 x column + row; translation in 12-14.
struct ColumnMatrix4x4 {
    float e[16];

    Vector3& transformPoint(const Vector3& p, Vector3& out) const {
        return out.set(e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12],
                       e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                       e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]);
    }
    Vector3& transformPointInPlace(Vector3& p) const {
        Vector3 out;
        transformPoint(p, out);
        return p = out;
    }
    void getRotation(float* out) const {
        const int order[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
        for (int i = 0; i < 9; ++i)
            out[i] = e[order[i]];
    }
    ColumnMatrix4x4& setRigidInverse(const ColumnMatrix4x4& s);
    ColumnMatrix4x4& copyFrom(const ColumnMatrix4x4& o) {
        std::memcpy(e, o.e, sizeof(e));
        return *this;
    }
    // e[r + 4c] = M(r, c) for r, c in 0..2; the other elements are left as they are.
    ColumnMatrix4x4& setRotationBlock(const Matrix3x3& m) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                e[r + 4 * c] = m.at(r, c);
            }
        }
        return *this;
    }
    // The rotation block from R, 12-14 = t, 3, 7 and 11 = 0 and 15 = 1.
    ColumnMatrix4x4& fromMatrix3x4(const Matrix3x4& pose) {
        setRotationBlock(pose.rotation);
        e[3] = e[7] = e[11] = 0.0f;
        e[12] = pose.translation.x;
        e[13] = pose.translation.y;
        e[14] = pose.translation.z;
        e[15] = 1.0f;
        return *this;
    }
};

// A rigid pose: position, then a unit rotation (nothing here normalises it).
struct RigidPose {
    Vector3 position;
    Quaternion rotation;

    RigidPose& set(const Quaternion& q, const Vector3& p) {
        position = p;
        rotation = q;
        return *this;
    }
    // out = this * b: b expressed in this pose's frame, then this pose applied (out may not be an operand).
    RigidPose& composeInto(RigidPose& out, const RigidPose& b) const {
        rotation.multiplyInto(out.rotation, b.rotation);
        rotation.rotateInto(out.position, b.position);
        out.position.addInPlace(position);
        return out;
    }
};

// Position 0, rotation (0, 0, 0, 1).
inline RigidPose& setIdentityPose(RigidPose& pose) {
    pose.position.setZero();
    pose.rotation.setIdentity();
    return pose;
}
inline RigidPose& copyPose(RigidPose& out, const RigidPose& pose) {
    out.position = pose.position;
    out.rotation = pose.rotation;
    return out;
}

// outA = inverse(poseB) x poseA, outB = inverse(poseA) x poseB; a null pose is the identity, a null output
// is skipped.
void relativeTransforms(ColumnMatrix4x4* outA, ColumnMatrix4x4* outB, const ColumnMatrix4x4* poseA,
                        const ColumnMatrix4x4* poseB);

// Two unit vectors perpendicular to n.
void buildPerpendicularAxes(const Vector3& n, Vector3& u, Vector3& v);
void planeSpace(const Vector3& n, Vector3& t1, Vector3& t2);
inline void initTwoAxesToZ(Vector3* pair) {
    pair[0].setUnitZ();
    pair[1].setUnitZ();
}
inline void clearFourWords(void* words) {
    std::memset(words, 0, 16);
}
inline void clearEightWords(void* words) {
    std::memset(words, 0, 32);
}
// Twelve words 0 except the sixth, 1.0.
void initUnitAtSixthWord(void* words);

// The twelve-float product of two quaternions' rotation pair, and its first row.
void quaternionPairMatrix(float* out, const Quaternion& a, const Quaternion& b);
void quaternionPairFirstRow(float* out, const Quaternion& a, const Quaternion& b);
// q = swing x twist with the twist about x.
void splitSwingTwistX(const Quaternion& q, Quaternion& swing, Quaternion& twist);
Quaternion& shortestArcQuaternion(Quaternion& out, const Vector3& u, const Vector3& v);

// The interface layer's 26-word descriptor record.
struct PoseRecord {
    Matrix3x4 pose;
    int32_t word12;
    float word13;
    int32_t word14, word15, word16;
    uint16_t word17Low;
    uint16_t word17High;
    int32_t word18, word19, word20;
    int32_t word21;
    void* elementsBegin;
    void* elementsEnd;
    void* elementsCapacityEnd;
    int32_t word25;

    PoseRecord& init();
    // Frees the element array (C runtime heap) and empties it.
    void releaseElements();
};

} // namespace vireo::physicssdk
