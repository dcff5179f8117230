/*
 * Moves, turns and blends vectors, and builds orthonormal bases, with a fallback for inputs too
 * short or too closely aligned to define a direction. The turning functions split a vector into
 * length and unit direction, rotate the direction about an axis and scale it by a separately
 * computed length. Nearly parallel inputs use straight-line movement instead, and nearly opposite
 * ones take their axis from orthogonalVector3, because their cross product almost vanishes.
 * Nothing is kept between calls; results go through reference parameters.
 */
#include "math/VectorSteering.h"

#include "math/Matrix4x4.h"
#include "math/Rotation.h"

#include <cmath>

namespace vireo {

namespace {

// Unit dot products beyond these count as parallel or opposite.
constexpr float kSteeringParallel = 0.999999f;
constexpr float kSteeringOpposite = -0.999999f;
// orthogonalVector3 uses the (y, z) pair when |z| exceeds this, so for a unit input the chosen
// pair always has at least half the squared length.
constexpr float kOrthogonalComponentThreshold = 0.70710678f;
constexpr float kSteeringPi = 3.14159265358979323846f;

// The angle is in radians, and both callers pass an axis already brought to unit length.
inline Vector3 steeringRotate(const Vector3& axis, float angle, const Vector3& v) {
    ColumnMatrix3x3 r;
    r.setAxisAngle(axis, angle);
    Vector3 out;
    return r.multiplyVector3(out, v);
}

} // namespace

// Turns two components by a quarter and zeroes the third, which makes the dot product cancel: (0,
// 0, 1) gives (0, -1, 0) and (1, 0, 0) gives (0, 1, 0).
Vector3& orthogonalVector3(Vector3& out, const Vector3& v) {
    if (std::fabs(v.z) > kOrthogonalComponentThreshold) {
        const float k = 1.0f / std::sqrt(v.y * v.y + v.z * v.z);
        out = {0.0f, -v.z * k, v.y * k};
    } else {
        const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
        out = {-v.y * k, v.x * k, 0.0f};
    }
    return out;
}

// The step is limited to the remaining distance, so the target is not overshot: from 3 towards 10
// by 5 gives 8, then 10. A negative maxStep moves away from the target.
float moveTowardsFloat(float current, float target, float maxStep) {
    const float d = target - current;
    if (d > 0.0f) {
        return current + (maxStep < d ? maxStep : d);
    }
    return current - (-d > maxStep ? maxStep : -d);
}

Vector3& moveTowardsVector3(Vector3& out, const Vector3& current, const Vector3& target, float maxDistance) {
    const Vector3 d = target - current;
    const float sqrRemaining = sqrLengthVector3(d);
    // Comparing squares avoids a root when the target is within reach. The negated form also sends
    // NaN distances to the target.
    if (!(maxDistance * maxDistance < sqrRemaining)) {
        out = target;
        return out;
    }
    const float length = std::sqrt(sqrRemaining);
    // Keeps a tiny remaining distance from being used as a divisor; the vector then stays where it
    // is.
    if (!(length > kLengthEpsilon)) {
        out = current;
        return out;
    }
    // From the origin towards (3, 4, 0) by 2, the length is 5 and the result (1.2, 1.6, 0).
    out = current + (d / length) * maxDistance;
    return out;
}

Vector3& rotateTowardsVector3(Vector3& out, const Vector3& current, const Vector3& target, float maxAngle,
                              float maxLengthChange) {
    const float la = lengthVector3(current);
    const float lb = lengthVector3(target);
    if (!(la > kLengthEpsilon && lb > kLengthEpsilon)) {
        return moveTowardsVector3(out, current, target, maxLengthChange);
    }
    const Vector3 an = current / la;
    const Vector3 bn = target / lb;
    const float d = dotVector3(an, bn);
    // The cross product would be too short to give an axis, so only the length limit applies here.
    if (d > kSteeringParallel) {
        return moveTowardsVector3(out, current, target, maxLengthChange);
    }
    Vector3 axis;
    float angle;
    if (d < kSteeringOpposite) {
        orthogonalVector3(axis, an);
        angle = maxAngle;
    } else {
        const float theta = std::acos(d);
        normalizeVector3(axis, crossVector3(an, bn));
        // Stopping at theta keeps the turn from passing the target's direction.
        angle = maxAngle <= theta ? maxAngle : theta;
    }
    const Vector3 direction = steeringRotate(axis, angle, an);
    // Length changes independently of the angle: from length 2 towards 4 by at most 1 gives 3,
    // however far the direction turned.
    const float length = moveTowardsFloat(la, lb, maxLengthChange);
    out = direction * length;
    return out;
}

// Length is blended linearly and direction by angle: (1, 0, 0) and (0, 3, 0) at t 0.5 give length
// 2 at 45 degrees, about (1.41, 1.41, 0). t is not clamped.
Vector3& slerpVector3(Vector3& out, const Vector3& a, const Vector3& b, float t) {
    const float la = lengthVector3(a);
    const float lb = lengthVector3(b);
    if (!(la >= kLengthEpsilon && lb >= kLengthEpsilon)) {
        return lerpVector3(out, a, b, t);
    }
    const float length = la * (1.0f - t) + lb * t;
    const float d = dotVector3(a, b) / (la * lb);
    if (d > kSteeringParallel) {
        return lerpVector3(out, a, b, t);
    }
    Vector3 axis;
    const Vector3 an = a / la;
    float angle;
    if (d < kSteeringOpposite) {
        orthogonalVector3(axis, an);
        angle = t * kSteeringPi;
    } else {
        normalizeVector3(axis, crossVector3(a, b));
        // The two tests above leave d strictly inside -1 to 1, so rounding cannot push it out of
        // the domain of acos.
        angle = t * std::acos(d);
    }
    out = steeringRotate(axis, angle, an) * length;
    return out;
}

// For (0, 3, -4) the largest magnitude is 4, the scaled others are 0 and 0.75, the ratio is 1 /
// 1.25 = 0.8 and the direction (0, 0.6, -0.8).
Vector3& decomposeVector3Robust(const Vector3& v, float& outLargest, Vector3& outDirection, float& outRatio) {
    float c[3] = {v.x, v.y, v.z};
    for (float& value : c) {
        if (std::fabs(value) < kLengthEpsilon) {
            value = 0.0f;
        }
    }
    const float ax = std::fabs(c[0]);
    const float ay = std::fabs(c[1]);
    const float az = std::fabs(c[2]);
    int chosen;
    if (ax < ay) {
        chosen = ay >= az ? 1 : 2;
    } else {
        chosen = ax >= az ? 0 : 2;
    }
    const float magnitudes[3] = {ax, ay, az};
    const float m = magnitudes[chosen];
    // Ties resolve to index 0 when all components are zero, so checking that index alone finds the
    // zero vector.
    if (chosen == 0 && !(ax > 0.0f)) {
        outRatio = 0.0f;
        outLargest = 1.0f;
        outDirection = {0.0f, 1.0f, 0.0f};
        return outDirection;
    }
    const int i1 = (chosen + 1) % 3;
    const int i2 = (chosen + 2) % 3;
    // Dividing by the largest magnitude first keeps both quotients within -1 to 1, so their
    // squares cannot overflow.
    const float p = c[i1] / m;
    const float q = c[i2] / m;
    const float r = 1.0f / std::sqrt(1.0f + p * p + q * q);
    outLargest = m;
    outRatio = r;
    float d[3];
    d[chosen] = c[chosen] < 0.0f ? -r : r;
    d[i1] = p * r;
    d[i2] = q * r;
    outDirection = {d[0], d[1], d[2]};
    return outDirection;
}

// out may be the same object as v, because the components are copied before the direction is
// written. For a length of 5 with largest 4, the inverse is 0.8 / 4 = 0.2.
Vector3& normalizeVector3Robust(Vector3& out, const Vector3& v, float& outInverseLength) {
    float largest;
    float ratio;
    decomposeVector3Robust(v, largest, out, ratio);
    outInverseLength = ratio / largest;
    return out;
}

// a keeps its direction and b loses its part along a: (2, 0, 0) and (3, 4, 0) become the x and y
// axes. A vanishing a becomes the x axis; a b parallel to a is replaced by a perpendicular.
void orthonormalize2(Vector3& a, Vector3& b) {
    float length = lengthVector3(a);
    if (length > kLengthEpsilon) {
        a = a / length;
    } else {
        a = {1.0f, 0.0f, 0.0f};
    }
    b = b - a * dotVector3(a, b);
    length = lengthVector3(b);
    if (length < kLengthEpsilon) {
        orthogonalVector3(b, a);
    } else {
        b = b / length;
    }
}

void orthonormalize3(Vector3& a, Vector3& b, Vector3& c) {
    float length = lengthVector3(a);
    if (length > kLengthEpsilon) {
        a = a / length;
    } else {
        a = {1.0f, 0.0f, 0.0f};
    }
    b = b - a * dotVector3(a, b);
    length = lengthVector3(b);
    if (length > kLengthEpsilon) {
        b = b / length;
    } else {
        orthogonalVector3(b, a);
    }
    // Both projections rely on a and b being unit and perpendicular by now. An independent c keeps
    // its side, so the basis may be left-handed; only the fallback fixes it as a x b.
    c = c - (a * dotVector3(a, c) + b * dotVector3(b, c));
    length = lengthVector3(c);
    if (length > kLengthEpsilon) {
        c = c / length;
    } else {
        crossVector3(c, a, b);
    }
}

} // namespace vireo
