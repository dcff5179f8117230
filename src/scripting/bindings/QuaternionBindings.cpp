// The quaternion rows that open the first networking unit: angle and axis both ways (in radians and in
// degrees), the look rotation, Euler angles and the clamped linear interpolation. Every call is static and
// works on values the runtime passes by reference.

#include "scripting/bindings/QuaternionBindings.h"

#include "core/log/Log.h"
#include "math/Rotation.h"
#include "scripting/bindings/BindingFramework.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vireo {

namespace {

// The angle-and-axis rows' epsilon: below it an angle is no rotation and an axis has no direction.
constexpr float kQuaternionBindingsEpsilon = 1.0e-5f;
// Degrees to radians: angle / kQuaternionDegreesPerTurn * 2 * pi.
constexpr float kQuaternionDegreesPerTurn = 360.0f;
// The axis a look rotation turns onto the forward vector when the up vector cannot be used.
constexpr Vector3 kQuaternionForwardAxis = {0.0f, 0.0f, 1.0f};

// A w just outside [-1, 1] (rounding) is taken as its bound; an axis whose sine is too small to divide by
// is the default axis.
void quaternionBindingsAngleAxis(const Quaternion& q, Vector3* axis, float* angle) {
    const float w = std::clamp(q.w, -1.0f, 1.0f);
    *angle = 2.0f * std::acos(w);
    const float sine = std::sqrt(1.0f - w * w);
    if (std::fabs(*angle) < kQuaternionBindingsEpsilon || sine < kQuaternionBindingsEpsilon) {
        *axis = {kDefaultRotationAxis[0], kDefaultRotationAxis[1], kDefaultRotationAxis[2]};
        return;
    }
    *axis = {q.x / sine, q.y / sine, q.z / sine};
}

void quaternionBindingsToAngleAxis(const Quaternion* q, Vector3* axis, float* angle) {
    quaternionBindingsAngleAxis(*q, axis, angle);
}

void quaternionBindingsFromAngleAxis(const Vector3* axis, float angle, Quaternion* out) {
    const float length = lengthVector3(*axis);
    if (!(length > kQuaternionBindingsEpsilon)) {
        *out = kQuaternionIdentity;
        return;
    }
    const float half = angle * 0.5f;
    const float scale = std::sin(half) / length;
    *out = {axis->x * scale, axis->y * scale, axis->z * scale, std::cos(half)};
}

void quaternionBindingsFromAngleAxisDegrees(float angle, const Vector3* axis, Quaternion* out) {
    quaternionBindingsFromAngleAxis(
        axis, angle / kQuaternionDegreesPerTurn * 2.0f * std::numbers::pi_v<float>, out);
}

void quaternionBindingsLookRotation(const Vector3* forward, const Vector3* up, Quaternion* out) {
    Quaternion result = kQuaternionIdentity;
    if (lookRotationQuaternion(*forward, *up, result)) {
        *out = result;
        return;
    }
    const float length = lengthVector3(*forward);
    if (!(length > kLengthEpsilon)) {
        logPrintf("%s\n", kLookRotationZeroLine);
        *out = kQuaternionIdentity;
        return;
    }
    fromToRotationQuaternion(*out, kQuaternionForwardAxis, *forward / length);
}

void quaternionBindingsToEuler(const Quaternion* q, Vector3* out) {
    quaternionToEuler(*out, normalizeQuaternionSafe(*q));
}

void quaternionBindingsToAngleAxisNormalized(const Quaternion* q, Vector3* axis, float* angle) {
    quaternionBindingsAngleAxis(normalizeQuaternionSafe(*q), axis, angle);
}

void quaternionBindingsLerp(const Quaternion* a, const Quaternion* b, float t, Quaternion* out) {
    nlerpQuaternion(*out, *a, *b, std::clamp(t, 0.0f, 1.0f));
}

const char* const kNetworkQuaternionBindingsNames[] = {
    "VireoEngine.VectorMath::ToAngleAxisRaw",
    "VireoEngine.VectorMath::AngleAxisRadians",
    "VireoEngine.VectorMath::AngleAxis",
    "VireoEngine.VectorMath::LookRotation",
    "VireoEngine.VectorMath::AxisAngleRadians",
    "VireoEngine.VectorMath::ToEuler",
    "VireoEngine.VectorMath::ToAngleAxis",
    "VireoEngine.VectorMath::LerpRotation",
    nullptr,
};
const void* const kNetworkQuaternionBindingsFunctions[] = {
    reinterpret_cast<const void*>(&quaternionBindingsToAngleAxis),
    reinterpret_cast<const void*>(&quaternionBindingsFromAngleAxis),
    reinterpret_cast<const void*>(&quaternionBindingsFromAngleAxisDegrees),
    reinterpret_cast<const void*>(&quaternionBindingsLookRotation),
    reinterpret_cast<const void*>(&quaternionBindingsFromAngleAxis),
    reinterpret_cast<const void*>(&quaternionBindingsToEuler),
    reinterpret_cast<const void*>(&quaternionBindingsToAngleAxisNormalized),
    reinterpret_cast<const void*>(&quaternionBindingsLerp),
    nullptr,
};
static_assert(sizeof(kNetworkQuaternionBindingsNames) == sizeof(kNetworkQuaternionBindingsFunctions));

} // namespace

void registerNetworkQuaternionBindings() {
    registerBindingTable(kNetworkQuaternionBindingsNames, kNetworkQuaternionBindingsFunctions);
}

} // namespace vireo
