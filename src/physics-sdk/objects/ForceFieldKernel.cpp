/*
 * Computes the linear kernel's force at one point and manages its parameters and copies. evaluate
 * adds the velocity and position terms to the constant, applies noise, weakens the sum with
 * distance and, for the toroidal kind, turns it back out of the ring frame. Setters go through
 * checkedChange, which raises changeCount; copyInto compares the counts to tell whether a working
 * copy is stale. The noise draws on a random word held by the scene, so linear kernels of one
 * scene share its sequence.
 */
#include "physics-sdk/objects/ForceFieldKernel.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SceneForceFields.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// A NaN entry counts as non-zero: the term is on unless every entry is exactly 0.
bool kernelMatrixIsOn(const Matrix3x3& matrix) {
    for (float entry : matrix.m) {
        if (!(entry == 0.0f)) {
            return true;
        }
    }
    return false;
}

// Folds a falloff vector into one coefficient: (0.1, 0.2, 0) acts like 0.3.
float kernelComponentSum(const Vector3& v) {
    return v.x + v.y + v.z;
}

// The position error and, for the toroidal kind, the ring frame the velocity goes into and the force comes
// back out of. ringFrame is left untouched for the other kinds.
Vector3 kernelPositionError(const ForceFieldKernelParameters& parameters, uint32_t kind, const Vector3& p,
                            Matrix3x3& ringFrame) {
    const Vector3& target = parameters.positionTarget;
    switch (kind) {
    case kForceFieldCoordinatesSpherical:
        return Vector3{target.x - p.x, 0.0f, 0.0f};
    case kForceFieldCoordinatesCylindrical:
        return Vector3{target.x - p.x, target.y - p.y, 0.0f};
    case kForceFieldCoordinatesToroidal: {
        // The ring lies in the xz plane around the y axis. With torusRadius 5 and p = (7, 0, 0)
        // the ring point is (5, 0, 0), towards becomes (1, 0, 0) and ringDistance 2, so the error
        // is target.x - 2. On the axis or on the ring itself the frame stays zero, which cancels
        // the force in evaluate.
        ringFrame.setZeroMatrix();
        float ringDistance = 0.0f;
        Vector3 radial{p.x, 0.0f, p.z};
        if (radial.lengthSquared() >= kForceFieldKernelEpsilon) {
            radial.normalize();
            Vector3 ringPoint;
            radial.scaledInto(ringPoint, parameters.torusRadius);
            Vector3 towards;
            p.subtractInto(towards, ringPoint);
            if (towards.lengthSquared() >= kForceFieldKernelEpsilon) {
                ringDistance = towards.normalizeReturnLength();
                const Vector3 tangent{-radial.z, 0.0f, radial.x};
                Vector3 third;
                towards.crossProductInto(third, tangent);
                ringFrame.setColumn(0, towards).setColumn(1, tangent).setColumn(2, third);
            }
        }
        return Vector3{target.x - ringDistance, 0.0f, 0.0f};
    }
    default:
        return Vector3{target.x - p.x, target.y - p.y, target.z - p.z};
    }
}

// Advances the scene's random word once and scales each noisy component by its own bits of it.
void kernelApplyNoise(const Vector3& noise, uint32_t& randomState, Vector3& force) {
    // The unsigned product wraps modulo 2^32. The state moves on even if no component is noisy.
    uint32_t x = randomState * kForceFieldRandomMultiplier + kForceFieldRandomIncrement;
    randomState = x;
    for (int i = 0; i < 3; ++i) {
        const float amplitude = noise[i];
        if (sdkFloatBits(amplitude) == 0) {
            continue;
        }
        // Amplitude 0.5 gives a factor from 0.5 (u = 0) to 1.5 (u = 65535). A force component of 0
        // stays 0.
        const float u = static_cast<float>(x & 0xFFFFu);
        *force.componentAt(i) *= 1.0f + amplitude * (u * kForceFieldNoiseScale - 1.0f);
        // Skipped components do not shift: the first noisy one reads bits 0 to 15, the second 8 to
        // 23, the third 16 to 31.
        x >>= 8;
    }
}

} // namespace

Vector3 forceFieldFalloffRule(const Vector3& falloff) {
    Vector3 out = falloff;
    for (int i = 0; i < 3; ++i) {
        if (*out.componentAt(i) < 0.0f) {
            *out.componentAt(i) = kForceFieldFalloffReplacement;
        }
    }
    return out;
}

// The scene must outlive the kernel: evaluate takes the random word from it and clone passes it
// on.
LinearForceFieldKernelImpl::LinearForceFieldKernelImpl(const ForceFieldKernelParameters& given,
                                                       SceneForceFields& owner)
    : parameters(given), scene(&owner) {
    // A negative falloff would make the weakening's denominator reach 0: the setters' rule holds from the
    // start.
    parameters.falloffLinear = forceFieldFalloffRule(given.falloffLinear);
    parameters.falloffQuadratic = forceFieldFalloffRule(given.falloffQuadratic);
    if (given.name != nullptr) {
        setObjectName(this, given.name);
    }
    setSceneWriteLock(owner.getWriteLock());
    setSceneIdentity(owner.getIdentity());
}

LinearForceFieldKernelImpl::~LinearForceFieldKernelImpl() {
    unregisterObjectName(this);
}

bool LinearForceFieldKernelImpl::evaluate(Vector3& force, Vector3& torque, const Vector3& position,
                                          const Vector3& velocity) {
    const bool falloffOn =
        parameters.falloffLinear.lengthSquared() + parameters.falloffQuadratic.lengthSquared() != 0.0f;
    const bool velocityOn = kernelMatrixIsOn(parameters.velocityMultiplier);
    const bool positionOn = kernelMatrixIsOn(parameters.positionMultiplier);
    Vector3 f = parameters.constant;
    Matrix3x3 ringFrame;
    // The error feeds both the position term and the falloff distance, so it is needed even when
    // positionOn is false.
    const Vector3 error = kernelPositionError(parameters, coordinateKind, position, ringFrame);
    Vector3 v = velocity;
    if (coordinateKind == kForceFieldCoordinatesToroidal) {
        ringFrame.transposeTransformInto(velocity, v);
    }
    if (velocityOn) {
        Vector3 difference;
        parameters.velocityTarget.subtractInto(difference, v);
        Vector3 term;
        parameters.velocityMultiplier.transformInto(difference, term);
        f.addInPlace(term);
    }
    if (positionOn) {
        Vector3 term;
        parameters.positionMultiplier.transformInto(error, term);
        f.addInPlace(term);
    }
    kernelApplyNoise(parameters.noise, scene->randomState(), f);
    if (falloffOn) {
        // Distance 2 with sums 0.5 and 0.25 gives 1 + 1 + 1 = 3, leaving a third of the force. The
        // falloff rule replaces negative coefficients, which keeps the divisor from dropping below
        // 1.
        const float distance = error.length();
        const float weakening = 1.0f + distance * kernelComponentSum(parameters.falloffLinear) +
                                distance * distance * kernelComponentSum(parameters.falloffQuadratic);
        f.divideInPlace(weakening);
    }
    if (coordinateKind == kForceFieldCoordinatesToroidal) {
        const Vector3 local = f;
        ringFrame.transformInto(local, f);
    }
    force = f;
    torque.setZero();
    return true;
}

ForceFieldKernel* LinearForceFieldKernelImpl::clone() {
    void* memory = physicsAllocate(sizeof(LinearForceFieldKernelImpl), kPhysicsTagForceFieldKernel);
    if (memory == nullptr) {
        return nullptr;
    }
    // The copy carries no name of its own.
    ForceFieldKernelParameters copied = parameters;
    copied.name = nullptr;
    auto* copy = sdkConstructIn<LinearForceFieldKernelImpl>(memory, copied, *scene);
    // Being one behind makes the counts differ, so the copyInto that onCloned runs does copy,
    // including coordinateKind, which the constructor does not take. At 0 the unsigned count wraps
    // to its maximum and still differs.
    copy->changeCount = changeCount - 1;
    onCloned(*copy);
    return copy;
}

void LinearForceFieldKernelImpl::copyInto(ForceFieldKernel& target) const {
    // This check must precede the static_cast; a kernel of another type is left untouched.
    if (target.getType() != getType()) {
        return;
    }
    auto& copy = static_cast<LinearForceFieldKernelImpl&>(target);
    if (copy.changeCount == changeCount) {
        return;
    }
    const char* keptName = copy.parameters.name;
    copy.parameters = parameters;
    copy.parameters.name = keptName;
    copy.coordinateKind = coordinateKind;
    copy.changeCount = changeCount;
}

// The name table is the source, since parameters.name is null in a clone.
const char* LinearForceFieldKernelImpl::getName() const {
    return getObjectName(this);
}

void LinearForceFieldKernelImpl::writeDescriptor(ForceFieldKernelDescriptor& out) const {
    out = parameters;
    out.name = getName();
}

// The count rises even if the new value equals the old, so copyInto may copy needlessly but does
// not miss a change. Without the lock nothing is counted or stored.
template <typename Store>
void LinearForceFieldKernelImpl::checkedChange(const char* operation, Store&& store) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, operation);
    if (!guard.isLocked()) {
        return;
    }
    ++changeCount;
    store();
}

// Counted, unlike useCoordinateKind, so working copies take over the new kind at the next
// copyInto.
void LinearForceFieldKernelImpl::setCoordinateKind(uint32_t kind) {
    checkedChange("ForceFieldKernel::setCoordinateKind", [&] { coordinateKind = kind; });
}

void LinearForceFieldKernelImpl::setConstant(const Vector3& value) {
    checkedChange("ForceFieldKernel::setConstant", [&] { parameters.constant = value; });
}

void LinearForceFieldKernelImpl::setPositionMultiplier(const Matrix3x3& value) {
    checkedChange("ForceFieldKernel::setPositionMultiplier", [&] { parameters.positionMultiplier = value; });
}

void LinearForceFieldKernelImpl::setVelocityMultiplier(const Matrix3x3& value) {
    checkedChange("ForceFieldKernel::setVelocityMultiplier", [&] { parameters.velocityMultiplier = value; });
}

void LinearForceFieldKernelImpl::setTorusRadius(float value) {
    checkedChange("ForceFieldKernel::setTorusRadius", [&] { parameters.torusRadius = value; });
}

void LinearForceFieldKernelImpl::setPositionTarget(const Vector3& value) {
    checkedChange("ForceFieldKernel::setPositionTarget", [&] { parameters.positionTarget = value; });
}

void LinearForceFieldKernelImpl::setVelocityTarget(const Vector3& value) {
    checkedChange("ForceFieldKernel::setVelocityTarget", [&] { parameters.velocityTarget = value; });
}

void LinearForceFieldKernelImpl::setFalloffLinear(const Vector3& value) {
    checkedChange("ForceFieldKernel::setFalloffLinear",
                  [&] { parameters.falloffLinear = forceFieldFalloffRule(value); });
}

void LinearForceFieldKernelImpl::setFalloffQuadratic(const Vector3& value) {
    checkedChange("ForceFieldKernel::setFalloffQuadratic",
                  [&] { parameters.falloffQuadratic = forceFieldFalloffRule(value); });
}

// Amplitudes are stored unclamped. Above 1 the factor can turn negative and reverse a component: 2
// gives -1 to 3.
void LinearForceFieldKernelImpl::setNoise(const Vector3& value) {
    checkedChange("ForceFieldKernel::setNoise", [&] { parameters.noise = value; });
}

} // namespace vireo::physicssdk
