/*
 * Converts rotations between Euler angles, 3x3 matrices and quaternions, and builds or blends
 * them. Matrices are column-major, with row r and column c at m[r + 3 * c]; the from-to
 * computation writes rows instead, and its member wrapper reorders them. The from-to and
 * look-rotation quaternions are built as a matrix first and then converted, with zero-length input
 * caught before that. No state is kept between calls.
 */
#include "math/Rotation.h"

#include <cmath>

namespace vireo {

namespace {

constexpr float kRotationPi = 3.14159265358979323846f;
constexpr float kRotationTwoPi = 6.28318530717958647692f;

// computeFromToRotation: directions this close count as equal or opposite.
constexpr float kFromToParallel = 0.999999f;
constexpr float kFromToOpposite = -0.999999f;
// Compared with a squared length, so for a unit from it stands for a sine of 0.001 between from
// and the x axis.
constexpr float kFromToAxisSqrEpsilon = 1.0e-6f;
// lookRotationMatrix3x3: allowed deviation of |up|^2 from 1 in the built basis.
constexpr float kLookRotationUpTolerance = 1.0e-3f;
// slerpQuaternion: at or above this dot product the rotations are blended linearly.
constexpr float kSlerpLinearThreshold = 0.9999f;
// matrixToEuler: the sine of x at which the gimbal-lock branches take over.
constexpr float kGimbalUpper = 0.9999f;
// A sine of 0.9999 is about 0.81 degrees short of a quarter turn; closer than that, the regular
// branch would feed near-zero pairs to atan2.
constexpr float kGimbalLower = -0.9999f;
// wrapEulerAngles: angles are moved into [lower, upper]; the bounds are a full turn apart plus slack
// so that tiny negative angles stay near 0 instead of becoming almost a full turn.
constexpr float kEulerWrapLower = -1.0e-4f;
constexpr float kEulerWrapUpper = kRotationTwoPi + 1.0e-4f;

// Shifts by one turn at most: -0.5 becomes about 5.783 and -0.00005 stays, but 15.0 becomes about
// 8.717, still above the range.
inline float rotationWrapOne(float a) {
    if (a < kEulerWrapLower) {
        return a + kRotationTwoPi;
    }
    if (a > kEulerWrapUpper) {
        return a - kRotationTwoPi;
    }
    return a;
}

} // namespace

float arcSin(float x) {
    return static_cast<float>(std::asin(static_cast<double>(x)));
}
float arcCos(float x) {
    return static_cast<float>(std::acos(static_cast<double>(x)));
}

Quaternion& eulerToQuaternion(Quaternion& out, const Vector3& euler) {
    const float hx = euler.x * 0.5f;
    const float hy = euler.y * 0.5f;
    const float hz = euler.z * 0.5f;
    const Quaternion qx = {std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    const Quaternion qy = {0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    const Quaternion qz = {0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    Quaternion yx;
    // quaternionMultiply applies its right operand first, so this order turns about z, then x,
    // then y, the order matrixToEuler takes apart.
    quaternionMultiply(yx, qy, qx);
    return quaternionMultiply(out, yx, qz);
}

void wrapEulerAngles(Vector3& euler) {
    euler.x = rotationWrapOne(euler.x);
    euler.y = rotationWrapOne(euler.y);
    euler.z = rotationWrapOne(euler.z);
}

bool matrixToEuler(const ColumnMatrix3x3& r, Vector3& out) {
    // Row 1, column 2 of the y * x * z product is -sin(x). The other elements read in the regular
    // branch all carry the factor cos(x), which is positive there and cancels inside atan2.
    const float e = r.m[1 + 3 * 2];
    bool regular = false;
    if (e < kGimbalUpper && e > kGimbalLower) {
        out.x = arcSin(-e);
        out.y = std::atan2(r.m[0 + 3 * 2], r.m[2 + 3 * 2]);
        out.z = std::atan2(r.m[1 + 3 * 0], r.m[1 + 3 * 1]);
        regular = true;
    } else if (e <= kGimbalLower) {
        out.x = kRotationPi * 0.5f;
        // With x at a quarter turn, y and z turn about the same axis and only their difference can
        // be recovered. It all goes to y: 90, 50 and 20 degrees come back as 90, 30 and 0. In the
        // opposite branch it is the sum, hence the changed sign.
        out.y = std::atan2(r.m[0 + 3 * 1], r.m[0 + 3 * 0]);
        out.z = 0.0f;
    } else {
        // At or above the upper threshold, or not a number.
        out.x = -kRotationPi * 0.5f;
        out.y = std::atan2(-r.m[0 + 3 * 1], r.m[0 + 3 * 0]);
        out.z = 0.0f;
    }
    wrapEulerAngles(out);
    return regular;
}

Vector3& quaternionToEuler(Vector3& out, const Quaternion& q) {
    out = {0.0f, 0.0f, 0.0f};
    ColumnMatrix3x3 r;
    quaternionToMatrix3x3(q, r);
    matrixToEuler(r, out);
    return out;
}

Quaternion& matrix3x3ToQuaternion(const ColumnMatrix3x3& r, Quaternion& out) {
    auto at = [&r](int row, int column) { return r.m[row + 3 * column]; };
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    Quaternion q;
    // For a rotation the trace is 4w² - 1, so a positive one puts w above 0.5 and the divisor s
    // above 1. The identity gives trace 3, s = 2 and w = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (at(2, 1) - at(1, 2)) * s;
        q.y = (at(0, 2) - at(2, 0)) * s;
        q.z = (at(1, 0) - at(0, 1)) * s;
    } else {
        static constexpr int kNext[3] = {1, 2, 0};
        // Picks the largest diagonal element so that the square root stays well away from zero
        // before it divides. A half turn about z has diagonal (-1, -1, 1): i becomes 2, s is 2,
        // and the result is (0, 0, 1, 0).
        int i = 0;
        if (at(0, 0) < at(1, 1)) {
            i = 1;
        }
        if (at(i, i) < at(2, 2)) {
            i = 2;
        }
        const int j = kNext[i];
        const int k = kNext[j];
        float v[3];
        float s = std::sqrt(at(i, i) - at(j, j) - at(k, k) + 1.0f);
        v[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (at(k, j) - at(j, k)) * s;
        v[j] = (at(j, i) + at(i, j)) * s;
        v[k] = (at(k, i) + at(i, k)) * s;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
    }
    return normalizeQuaternion(out, q);
}

// The axis must have unit length, as nothing here normalises it; the angle is in radians. A
// quarter turn about z gives the first column (0, 1, 0), so x turns to y.
ColumnMatrix3x3& axisAngleToMatrix3x3(ColumnMatrix3x3& out, const Vector3& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    out.m[0] = c + x * x * t;
    out.m[1] = x * y * t + z * s;
    out.m[2] = x * z * t - y * s;
    out.m[3] = x * y * t - z * s;
    out.m[4] = c + y * y * t;
    out.m[5] = y * z * t + x * s;
    out.m[6] = x * z * t + y * s;
    out.m[7] = y * z * t - x * s;
    out.m[8] = c + z * z * t;
    return out;
}

ColumnMatrix3x3& ColumnMatrix3x3::setAxisAngle(const Vector3& axis, float angle) {
    return axisAngleToMatrix3x3(*this, axis, angle);
}

void computeFromToRotation(const Vector3& from, const Vector3& to, float out[9]) {
    // For unit vectors this is the cosine of the angle. Near 1 and near -1 the cross product
    // vanishes and the general formula would divide by almost zero, so both ends have their own
    // branch.
    const float e = dotVector3(from, to);
    if (e > kFromToParallel) {
        for (int i = 0; i < 9; ++i) {
            out[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        }
        return;
    }
    if (e < kFromToOpposite) {
        // Half turn about an axis perpendicular to from.
        Vector3 a = crossVector3(from, Vector3{1.0f, 0.0f, 0.0f});
        if (sqrLengthVector3(a) < kFromToAxisSqrEpsilon) {
            a = crossVector3(from, Vector3{0.0f, 1.0f, 0.0f});
        }
        normalizeVector3(a, a);
        // c is the axis of the half turn: the matrix below keeps c and reverses from and a. For
        // from = (0, 1, 0), a is (0, 0, -1), c is (1, 0, 0) and the matrix is diag(1, -1, -1).
        const Vector3 c = crossVector3(a, from);
        const float cv[3] = {c.x, c.y, c.z};
        const float fv[3] = {from.x, from.y, from.z};
        const float av[3] = {a.x, a.y, a.z};
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                out[3 * r + col] = cv[r] * cv[col] - fv[r] * fv[col] - av[r] * av[col];
            }
        }
        return;
    }
    const Vector3 v = crossVector3(from, to);
    // Equals 1 / (1 + e) for unit vectors, as |v|² is 1 - e². Turning x to y gives v = (0, 0, 1),
    // e = 0, h = 1 and the first row (0, -1, 0).
    const float h = (1.0f - e) / dotVector3(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;
    out[0] = e + hvx * v.x;
    out[1] = hvxy - v.z;
    out[2] = hvxz + v.y;
    out[3] = hvxy + v.z;
    out[4] = e + h * v.y * v.y;
    out[5] = hvyz - v.x;
    out[6] = hvxz - v.y;
    out[7] = hvyz + v.x;
    out[8] = e + hvz * v.z;
}

ColumnMatrix3x3& ColumnMatrix3x3::setFromToRotation(const Vector3& from, const Vector3& to) {
    float rows[9];
    computeFromToRotation(from, to, rows);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r + 3 * c] = rows[3 * r + c];
        }
    }
    return *this;
}

Quaternion& fromToRotationQuaternion(Quaternion& out, const Vector3& from, const Vector3& to) {
    const float lf = lengthVector3(from);
    const float lt = lengthVector3(to);
    if (lf < kLengthEpsilon || lt < kLengthEpsilon) {
        out = kQuaternionIdentity;
        return out;
    }
    ColumnMatrix3x3 r;
    r.setFromToRotation(from / lf, to / lt);
    return matrix3x3ToQuaternion(r, out);
}

bool lookRotationMatrix3x3(const Vector3& forward, const Vector3& up, ColumnMatrix3x3& out) {
    const float length = lengthVector3(forward);
    if (length < kLengthEpsilon) {
        out.setIdentity();
        return false;
    }
    const Vector3 f = forward / length;
    // up need not be unit or perpendicular to forward; u is rebuilt from f and r. A zero up also
    // ends in the rightLength test below.
    Vector3 r = crossVector3(up, f);
    const float rightLength = lengthVector3(r);
    if (rightLength < kLengthEpsilon) {
        out.setIdentity();
        return false;
    }
    r = r / rightLength;
    const Vector3 u = crossVector3(f, r);
    // Written as a negated comparison so that NaN fails it too; out is left untouched here.
    if (!(std::fabs(sqrLengthVector3(u) - 1.0f) < kLookRotationUpTolerance)) {
        return false;
    }
    const Vector3* columns[3] = {&r, &u, &f};
    for (int c = 0; c < 3; ++c) {
        out.m[3 * c] = columns[c]->x;
        out.m[3 * c + 1] = columns[c]->y;
        out.m[3 * c + 2] = columns[c]->z;
    }
    return true;
}

bool lookRotationQuaternion(const Vector3& forward, const Vector3& up, Quaternion& out) {
    ColumnMatrix3x3 r;
    // On failure out keeps its old value, even where the matrix was set to the identity.
    if (!lookRotationMatrix3x3(forward, up, r)) {
        return false;
    }
    matrix3x3ToQuaternion(r, out);
    return true;
}

float quaternionAngle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the sign is dropped. The dot product is the cosine of
    // half the angle: 0.7071 gives 2 * 0.7854, a quarter turn. Rounding can push it past 1, where
    // arcCos would return NaN.
    const float d = std::fabs(dotQuaternion(a, b));
    if (d < 1.0f) {
        return 2.0f * arcCos(d);
    }
    return 2.0f * arcCos(1.0f);
}

Quaternion& nlerpQuaternion(Quaternion& out, const Quaternion& a, const Quaternion& b, float t) {
    const float d = dotQuaternion(a, b);
    Quaternion r;
    // Negating b takes the shorter arc. For unit inputs and t from 0 to 1 it also keeps the
    // blend's length at about 0.707 or more, so the division in normalizeQuaternion has no zero to
    // meet.
    if (d < 0.0f) {
        r = {a.x + t * (-b.x - a.x), a.y + t * (-b.y - a.y), a.z + t * (-b.z - a.z), a.w + t * (-b.w - a.w)};
    } else {
        r = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
    }
    return normalizeQuaternion(out, r);
}

Quaternion& slerpQuaternion(Quaternion& out, const Quaternion& a, const Quaternion& b, float t) {
    float d = dotQuaternion(a, b);
    Quaternion bb = b;
    if (d < 0.0f) {
        bb = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close rotations would make sin(theta) tiny as a divisor. NaN also lands here, and d is no
    // longer negative, so nlerpQuaternion does not flip again.
    if (!(d < kSlerpLinearThreshold)) {
        return nlerpQuaternion(out, a, bb, t);
    }
    const float theta = arcCos(d);
    const float k = 1.0f / std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta);
    const float wb = std::sin(t * theta);
    out = {(a.x * wa + bb.x * wb) * k, (a.y * wa + bb.y * wb) * k, (a.z * wa + bb.z * wb) * k,
           (a.w * wa + bb.w * wb) * k};
    return out;
}

// The result is not renormalised, so its length changes with the factor.
Quaternion& scaleQuaternion(Quaternion& out, float factor, const Quaternion& q) {
    out = {q.x * factor, q.y * factor, q.z * factor, q.w * factor};
    return out;
}

} // namespace vireo
