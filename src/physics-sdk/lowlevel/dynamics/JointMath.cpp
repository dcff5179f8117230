/*
 * Supplies the quaternion and axis arithmetic that joint rows are built from. Rotation works
 * directly on the quaternion without building a matrix, and the column and error-axis routines
 * apply it to unit vectors. The routines keep no state, and apart from normalizeQuaternion they do
 * not rescale a quaternion, so the caller has to pass unit ones where a rotation is meant.
 */
#include "physics-sdk/lowlevel/dynamics/JointMath.h"

#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// Below this |xA + xB| the two x axes point apart and the twist-lock axis falls back to -xA.
constexpr float kJointMathOppositeAxesLength = 1e-6f;

} // namespace

Vector3 rotateByQuaternion(const Quaternion& q, const Vector3& v) {
    const Vector3 axis{q.x, q.y, q.z};
    Vector3 cross;
    axis.crossInto(cross, v);
    const float a = 2.0f * q.w * q.w - 1.0f;
    const float b = 2.0f * q.w;
    const float c = 2.0f * axis.dot(v);
    return Vector3{a * v.x + b * cross.x + c * q.x, a * v.y + b * cross.y + c * q.y,
                   a * v.z + b * cross.z + c * q.z};
}

Vector3 rotateByBody(const LowLevelBody* body, const Vector3& v) {
    return body != nullptr ? rotateByQuaternion(body->orientation, v) : v;
}

Quaternion multiplyQuaternions(const Quaternion& a, const Quaternion& b) {
    return Quaternion{
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion conjugateQuaternion(const Quaternion& q) {
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

Quaternion normalizeQuaternion(const Quaternion& q) {
    const float sum = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negation so that a NaN sum also gives the identity.
    if (!(sum > 0.0f)) {
        return Quaternion{0, 0, 0, 1};
    }
    const float r = 1.0f / std::sqrt(sum);
    return Quaternion{q.x * r, q.y * r, q.z * r, q.w * r};
}

Vector3 quaternionAxis(const Quaternion& q, int column) {
    Vector3 e{0, 0, 0};
    *e.componentAt(column) = 1.0f;
    return rotateByQuaternion(q, e);
}

void decomposeTwistSwing(const Quaternion& q, Quaternion& twist, Quaternion& swing) {
    // The split takes swing before twist, the reverse of this function's order; both have the same
    // type, so the compiler would not notice a mix-up.
    splitSwingTwistX(q, swing, twist);
}

float twistAngle(const Quaternion& q) {
    // Only the ratio of x to w counts, so q need not be split first: x = 0.5 and w = 0.866 give
    // about pi/3.
    return 2.0f * std::atan2(q.x, q.w);
}

void jointErrorBasis(const Quaternion& frame, const Quaternion& error, Vector3 axes[3]) {
    const Vector3 v{error.x, error.y, error.z};
    for (int i = 0; i < 3; ++i) {
        Vector3 e{0, 0, 0};
        *e.componentAt(i) = 1.0f;
        Vector3 cross;
        v.crossInto(cross, e);
        const Vector3 local{error.w * e.x + cross.x, error.w * e.y + cross.y, error.w * e.z + cross.z};
        rotateByQuaternion(frame, local).negatedInto(axes[i]);
    }
}

Vector3 twistLockAxis(const Vector3& xA, const Vector3& xB) {
    Vector3 sum;
    xA.addInto(sum, xB);
    const float length = sum.length();
    Vector3 axis;
    // Keeps the division below away from a near-zero length; a NaN length takes this branch too.
    if (!(length > kJointMathOppositeAxesLength)) {
        return xA.negatedInto(axis);
    }
    return sum.scaledInto(axis, -1.0f / length);
}

void perpendicularPair(const Vector3& n, Vector3& u, Vector3& v) {
    buildPerpendicularAxes(n, u, v);
}

} // namespace vireo::physicssdk
