// The math bindings: every call is static and works on values the runtime passes by reference.

#include "scripting/bindings/MathBindings.h"

#include "gfx/shaders/Material.h"
#include "math/Bounds.h"
#include "math/Intersection.h"
#include "math/Matrix4x4.h"
#include "math/Rotation.h"
#include "math/VectorSteering.h"
#include "render/TunableForce.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/components/ScriptComponentServices.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The epsilon of the identity test.
constexpr float kMathBindingsEpsilon = 1.0e-5f;

// Limits an interpolation weight to [0, 1]: 1.7 becomes 1, -0.2 becomes 0 and 0.4 stays.
float mathBindingsClamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

// Gives scripts a Vector3 array of length zero. When the element class is not found the result is
// null, not an empty array.
ManagedArray* mathBindingsEmptyVectorArray() {
    ManagedClass* vector3 = findCachedClass("Vector3", kEngineScriptAssemblyName, kEngineScriptNamespace);
    return vector3 != nullptr ? newManagedArray(vector3, sizeof(Vector3), 0) : nullptr;
}

void mathBindingsSlerpVector(const Vector3* a, const Vector3* b, float t, Vector3* out) {
    slerpVector3(*out, *a, *b, mathBindingsClamp01(t));
}

void mathBindingsOrthoNormalize2(Vector3* normal, Vector3* tangent) {
    orthonormalize2(*normal, *tangent);
}

void mathBindingsOrthoNormalize3(Vector3* normal, Vector3* tangent, Vector3* binormal) {
    orthonormalize3(*normal, *tangent, *binormal);
}

void mathBindingsRotateTowards(const Vector3* current, const Vector3* target, float maxAngle, float maxLength,
                               Vector3* out) {
    rotateTowardsVector3(*out, *current, *target, maxAngle, maxLength);
}

void mathBindingsFromTo(const Vector3* from, const Vector3* to, Quaternion* out) {
    fromToRotationQuaternion(*out, *from, *to);
}

void mathBindingsSlerp(const Quaternion* a, const Quaternion* b, float t, Quaternion* out) {
    slerpQuaternion(*out, *a, *b, mathBindingsClamp01(t));
}

void mathBindingsSlerpUnclamped(const Quaternion* a, const Quaternion* b, float t, Quaternion* out) {
    slerpQuaternion(*out, *a, *b, t);
}

// The conjugate equals the inverse only for a quaternion of length 1, so q has to be a unit
// rotation.
void mathBindingsInverse(const Quaternion* q, Quaternion* out) {
    *out = conjugateQuaternion(*q);
}

void mathBindingsEuler(const Vector3* angles, Quaternion* out) {
    eulerToQuaternion(*out, *angles);
}

void mathBindingsInvert(const Matrix4x4* in, Matrix4x4* out) {
    // The copy keeps the source intact while out is written, so a script may pass the same matrix
    // for both. The success flag is not passed on here; TryInvert returns it.
    const Matrix4x4 copy = *in;
    invertMatrix4x4(copy, *out);
}

void mathBindingsTranspose(const Matrix4x4* in, Matrix4x4* out) {
    *out = *in;
    out->transpose();
}

uint8_t mathBindingsTryInvert(const Matrix4x4* in, Matrix4x4* out) {
    const Matrix4x4 copy = *in;
    return bindingBoolResult(invertMatrix4x4(copy, *out));
}

// The matrix comes by value here, while the other matrix calls take pointers. The function table
// drops the types, so the compiler does not check a signature against what scripts pass.
uint8_t mathBindingsIsIdentity(Matrix4x4 matrix) {
    return bindingBoolResult(matrix.isIdentity(kMathBindingsEpsilon));
}

void mathBindingsTrs(const Vector3* position, const Quaternion* rotation, const Vector3* scale,
                     Matrix4x4* out) {
    out->setTranslationRotationScale(*position, *rotation, *scale);
}

void mathBindingsOrtho(float left, float right, float bottom, float top, float zNear, float zFar,
                       Matrix4x4* out) {
    out->setOrthographic(left, right, bottom, top, zNear, zFar);
}

void mathBindingsPerspective(float fov, float aspect, float zNear, float zFar, Matrix4x4* out) {
    out->setPerspective(fov, aspect, zNear, zFar);
}

uint8_t mathBindingsBoxContains(const CenterExtentBox* box, const Vector3* point) {
    return bindingBoolResult(box->contains(*point));
}

float mathBindingsBoxSqrDistance(const CenterExtentBox* box, const Vector3* point) {
    return sqrDistancePointToBox(*point, *box);
}

uint8_t mathBindingsRayBox(const Ray* ray, const CenterExtentBox* box, float* distance) {
    return bindingBoolResult(intersectRayBoxDistance(*ray, *box, *distance));
}

uint32_t mathBindingsClosestPowerOfTwo(uint32_t value) {
    return closestPowerOfTwo(value);
}

float mathBindingsGammaToLinear(float value) {
    return gammaToLinearChannel(value);
}

float mathBindingsLinearToGamma(float value) {
    return linearToGammaChannel(value);
}

// Clearing the lowest set bit leaves zero when at most one bit was set: 8 & 7 is 0, so true; 6 & 5
// is 4, so false. For 0 the subtraction wraps to all ones and the result is true as well.
uint8_t mathBindingsIsPowerOfTwo(uint32_t value) {
    return bindingBoolResult((value & (value - 1)) == 0);
}

// The offset and scale move noise from about [-1, 1] to about [0, 1]: -1 gives 0, 0 gives 0.5 and
// 1 gives 1.
float mathBindingsNoise(float x, float y) {
    return (gradientNoise2D(x, y) + kScriptNoiseOffset) / kScriptNoiseScale;
}

// Entry i here belongs to entry i of the function table below, so a call has to be added, removed
// or moved in both at the same position. The null ends the list.
const char* const kMathBindingsNames[] = {
    "VireoEngine.VectorMath::NewVectorArray",
    "VireoEngine.VectorMath::Slerp",
    "VireoEngine.VectorMath::OrthoNormalize2",
    "VireoEngine.VectorMath::OrthoNormalize3",
    "VireoEngine.VectorMath::RotateTowards",
    "VireoEngine.VectorMath::FromToRotation",
    "VireoEngine.VectorMath::SlerpRotation",
    "VireoEngine.VectorMath::SlerpRotationUnclamped",
    "VireoEngine.VectorMath::InverseRotation",
    "VireoEngine.VectorMath::EulerRotation",
    "VireoEngine.VectorMath::Inverse",
    "VireoEngine.VectorMath::Transpose",
    "VireoEngine.VectorMath::TryInvert",
    "VireoEngine.VectorMath::IsIdentity",
    "VireoEngine.VectorMath::TranslationRotationScale",
    "VireoEngine.VectorMath::Orthographic",
    "VireoEngine.VectorMath::Perspective",
    "VireoEngine.VectorMath::BoxContains",
    "VireoEngine.VectorMath::BoxSqrDistance",
    "VireoEngine.VectorMath::RayHitsBox",
    "VireoEngine.VectorMath::ClosestPowerOfTwo",
    "VireoEngine.VectorMath::GammaToLinear",
    "VireoEngine.VectorMath::LinearToGamma",
    "VireoEngine.VectorMath::IsPowerOfTwo",
    "VireoEngine.VectorMath::Noise",
    nullptr,
};
const void* const kMathBindingsFunctions[] = {
    reinterpret_cast<const void*>(&mathBindingsEmptyVectorArray),
    reinterpret_cast<const void*>(&mathBindingsSlerpVector),
    reinterpret_cast<const void*>(&mathBindingsOrthoNormalize2),
    reinterpret_cast<const void*>(&mathBindingsOrthoNormalize3),
    reinterpret_cast<const void*>(&mathBindingsRotateTowards),
    reinterpret_cast<const void*>(&mathBindingsFromTo),
    reinterpret_cast<const void*>(&mathBindingsSlerp),
    reinterpret_cast<const void*>(&mathBindingsSlerpUnclamped),
    reinterpret_cast<const void*>(&mathBindingsInverse),
    reinterpret_cast<const void*>(&mathBindingsEuler),
    reinterpret_cast<const void*>(&mathBindingsInvert),
    reinterpret_cast<const void*>(&mathBindingsTranspose),
    reinterpret_cast<const void*>(&mathBindingsTryInvert),
    reinterpret_cast<const void*>(&mathBindingsIsIdentity),
    reinterpret_cast<const void*>(&mathBindingsTrs),
    reinterpret_cast<const void*>(&mathBindingsOrtho),
    reinterpret_cast<const void*>(&mathBindingsPerspective),
    reinterpret_cast<const void*>(&mathBindingsBoxContains),
    reinterpret_cast<const void*>(&mathBindingsBoxSqrDistance),
    reinterpret_cast<const void*>(&mathBindingsRayBox),
    reinterpret_cast<const void*>(&mathBindingsClosestPowerOfTwo),
    reinterpret_cast<const void*>(&mathBindingsGammaToLinear),
    reinterpret_cast<const void*>(&mathBindingsLinearToGamma),
    reinterpret_cast<const void*>(&mathBindingsIsPowerOfTwo),
    reinterpret_cast<const void*>(&mathBindingsNoise),
    nullptr,
};
// Catches an entry added to only one table, since both hold pointers of one size. It cannot see a
// different order, which would bind a name to the wrong function.
static_assert(sizeof(kMathBindingsNames) == sizeof(kMathBindingsFunctions));

} // namespace

uint32_t closestPowerOfTwo(uint32_t value) {
    constexpr uint32_t kLargestPower = 0x80000000u;
    // Without this early return, rounding up would wrap: for 0x80000001 the filled bits are all
    // ones and adding 1 gives 0.
    if (value > kLargestPower) {
        return kLargestPower;
    }
    // Subtracting 1 first keeps an exact power as its own upper bound: 8 becomes 7, which stays 7
    // and returns to 8. For 0 it wraps to all ones, the later + 1 wraps back to 0 and the result
    // is 0.
    uint32_t b = value - 1;
    // The five shifts copy the highest set bit into every lower position, so b ends as one less
    // than a power of two: for 5, b goes from 4 to 7 and then to 8.
    b |= b >> 16;
    b |= b >> 8;
    b |= b >> 4;
    b |= b >> 2;
    b |= b >> 1;
    b += 1;
    // b is the power at or above value and b / 2 the one before it. For 5 the gaps are 1 and 3, so
    // 4 wins; for 6 both are 2, and the strict comparison picks the larger, 8.
    return value - b / 2 < b - value ? b / 2 : b;
}

void registerMathBindings() {
    registerBindingTable(kMathBindingsNames, kMathBindingsFunctions);
}

} // namespace vireo
