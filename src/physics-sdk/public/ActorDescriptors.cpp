/*
 * Resets body and actor creation records to their defaults and decides whether a filled one is fit
 * to create an actor. The actor's check runs the check of its body and, for the two types that
 * create shapes, of each listed shape. The mass rules come last and rely on the body's mass being
 * finite and not negative by then, so comparing it with 0 tells whether one was given. The shape
 * list owns only its array of pointers; the descriptors they point to stay the caller's and must
 * outlive their use.
 */
#include "physics-sdk/public/ActorDescriptors.h"

#include "core/memory/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// A value whose rule is "not below 0": a NaN or an infinity is refused as well, since it would reach the
// body core as a mass, a damping or a threshold.
bool actorRuleFiniteNotNegative(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

void actorDescriptorIdentityPose(Matrix3x4& pose) {
    pose.rotation.setIdentity();
    pose.translation.setZero();
}

bool actorShapeContributesMass(const ShapeDescriptor& shape) {
    return (shape.flags & kShapeFlagsNoMass) == 0;
}

// A listed shape's own rules.
bool actorListedShapeIsValid(const ShapeDescriptor* shape) {
    return shape != nullptr && shape->isValid();
}

} // namespace

// ---- BodyDescriptor ----

void BodyDescriptor::setToDefault() {
    actorDescriptorIdentityPose(massFrame);
    principalInertia.setZero();
    mass = 0.0f;
    linearVelocity.setZero();
    angularVelocity.setZero();
    wakeCountdown = kWakeCounterResetValue;
    linearDamping = 0.0f;
    angularDamping = kDefaultAngularDamping;
    angularSpeedLimit = kShapeValueUnset;
    motionThreshold = 0.0f;
    flags = kBodyDescriptorDefaultFlags;
    restLinearSpeed = kShapeValueUnset;
    restAngularSpeed = kShapeValueUnset;
    solverPassCount = kDefaultSolverPassCount;
    restEnergyThreshold = kShapeValueUnset;
    sleepDamping = 0.0f;
    reportThreshold = kLargeBound;
}

bool BodyDescriptor::isValid() const {
    // The speed limit and the rest values are not tested here, because a value that is not above
    // 0, or is negative, asks for the SDK's default.
    if (!actorRuleFiniteNotNegative(mass) || !actorRuleFiniteNotNegative(wakeCountdown) ||
        !actorRuleFiniteNotNegative(linearDamping) || !actorRuleFiniteNotNegative(angularDamping) ||
        !actorRuleFiniteNotNegative(motionThreshold) || !actorRuleFiniteNotNegative(reportThreshold)) {
        return false;
    }
    if (solverPassCount < 1 || solverPassCount > kMaxSolverPassCount) {
        return false;
    }
    return massFrame.isFinite();
}

// ---- ShapeDescriptorList ----

bool ShapeDescriptorList::pushBack(const ShapeDescriptor* shape) {
    if (m_count == m_capacity) {
        // Keeps 2n + 2 within 32 bits: the largest capacity let through, 2147483646, grows to
        // 4294967294.
        if (m_capacity > (UINT32_MAX - 2) / 2) {
            return false;
        }
        // The + 2 lets an empty list start, so the capacity runs 0, 2, 6, 14.
        const uint32_t grown = 2 * m_count + 2;
        auto* entries = static_cast<const ShapeDescriptor**>(
            VIREO_MALLOC(kMemLabelDefault, sizeof(const ShapeDescriptor*) * grown));
        if (entries == nullptr) {
            return false;
        }
        // On the first growth m_entries is null, which memcpy may not be given even for 0 bytes.
        if (m_count != 0) {
            std::memcpy(entries, m_entries, sizeof(const ShapeDescriptor*) * m_count);
        }
        // The old block goes only after the new one exists and is filled, so a failed allocation
        // leaves the list usable.
        VIREO_FREE(kMemLabelDefault, m_entries);
        m_entries = entries;
        m_capacity = grown;
    }
    m_entries[m_count++] = shape;
    return true;
}

void ShapeDescriptorList::release() {
    VIREO_FREE(kMemLabelDefault, m_entries);
    // Cleared so that the destructor's own call does not free the same block again and a later
    // pushBack starts afresh.
    m_entries = nullptr;
    m_count = 0;
    m_capacity = 0;
}

// ---- ActorDescriptor ----

void ActorDescriptor::setToDefault() {
    actorDescriptorIdentityPose(worldPose);
    body = nullptr;
    density = 0.0f;
    flags = 0;
    group = 0;
    bodyGroup = 0;
    sharedShapeWord = 0;
    auxiliaryWord = 0;
    userData = nullptr;
    name = nullptr;
    compartment = nullptr;
    type = kActorTypeWarnStatic;
    shapes.clear();
}

bool ActorDescriptor::isValid() const {
    if (!actorRuleFiniteNotNegative(density)) {
        return false;
    }
    if (body != nullptr && !body->isValid()) {
        return false;
    }
    if (!worldPose.isFinite()) {
        return false;
    }
    if (body == nullptr && bodyGroup != 0) {
        return false;
    }
    // Other types create no shapes, so neither the listed shapes nor the mass rules matter to
    // them.
    if (type != kActorTypeWarnStatic && type != kActorTypeQuiet) {
        return true;
    }
    // A static actor with shapes passes whatever its density; one with an empty list goes on and
    // is refused by the final return.
    if (body == nullptr && shapes.size() != 0) {
        // A static actor's shapes give no mass; their own rules still hold.
        for (uint32_t i = 0; i < shapes.size(); ++i) {
            if (!actorListedShapeIsValid(shapes.at(i))) {
                return false;
            }
        }
        return true;
    }
    bool anyContributes = false;
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        const ShapeDescriptor* shape = shapes.at(i);
        if (!actorListedShapeIsValid(shape)) {
            return false;
        }
        // One contributing shape is enough. The check above has already refused a null pointer, so
        // the dereference holds.
        anyContributes = anyContributes || actorShapeContributesMass(*shape);
    }
    if (anyContributes) {
        // Mass has exactly one source here. Density 10 needs a body with mass 0 and zero inertia;
        // density 0 needs a body mass such as 5, with the inertia optional.
        if (density != 0.0f) {
            return body == nullptr || (body->mass == 0.0f && body->principalInertia.isZero());
        }
        return body != nullptr && body->mass != 0.0f;
    }
    // With no shape to derive anything from, the body must state both mass and inertia, and a
    // density would have nothing to act on.
    return density == 0.0f && body != nullptr && body->mass != 0.0f && !body->principalInertia.isZero();
}

} // namespace vireo::physicssdk
