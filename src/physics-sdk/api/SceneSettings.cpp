/*
 * Reads and changes a scene's settings: gravity, step timing, step notifier and group collision.
 * Setters take the write lock through the guard macro, check their arguments where there are
 * rules, and only then store, so a refused call leaves the old values. Most settings live in the
 * scene's descriptor, which the getters read without taking the lock. Gravity is also passed on to
 * the low-level scene, and the group collision flags are kept only there.
 */
#include "physics-sdk/api/SceneSubSteps.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/geometry/SceneCore.h"

namespace vireo::physicssdk {

namespace {

// The highest valid group: 31 passes the checks below, 32 is refused.
constexpr uint32_t kSettingsGroupLimit = 31;

} // namespace

// Every setter opens with the write guard: another thread holding the lock (the step on the simulation
// thread) refuses the call with code 2 and changes nothing.
#define VIREO_SCENE_SETTER_GUARD(operation)                                                                  \
    PhysicsWriteGuard guard(m_writeLock, operation, __FILE__, __LINE__);                                     \
    if (!guard.isLocked()) {                                                                                 \
        return;                                                                                              \
    }

bool SdkScene::isWriteAvailable() {
    // The lock is taken and given straight back, so the answer holds only for that moment; a
    // setter called afterwards can still be refused.
    if (!m_writeLock->tryLockForWrite()) {
        return false;
    }
    m_writeLock->unlock();
    return true;
}

bool SdkScene::copyDescriptor(SceneDescriptor& out) const {
    out = m_descriptor;
    return true;
}

void SdkScene::setGravity(const Vector3& gravity) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setGravity");
    // The descriptor is updated even without a low-level scene, so getGravity answers the last
    // value that was accepted.
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setGravity(gravity);
    }
    m_descriptor.gravity = gravity;
}

void SdkScene::getGravity(Vector3& out) const {
    out = m_descriptor.gravity;
}

void SdkScene::setStepTiming(float fixedSubStep, int32_t maxSubSteps, int32_t method) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setStepTiming");
    // The rules of scene creation hold for the setter too: a step of 0 with a count of -1 would run
    // 0xFFFFFFFF sub-steps, and a negative step would run time backwards.
    if (method == kSubStepMethodRefused || !isValidStepTiming(fixedSubStep, maxSubSteps)) {
        reportPhysicsError(
            kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
            "PhysicsScene::setStepTiming: the timing is refused (step %g, count %d, method %d)",
            static_cast<double>(fixedSubStep), maxSubSteps, method);
        return;
    }
    // The three values are stored together under one guard, after all the checks, so a refused
    // call never leaves a mix of old and new timing.
    m_descriptor.fixedSubStep = fixedSubStep;
    m_descriptor.maxSubSteps = static_cast<uint32_t>(maxSubSteps);
    m_descriptor.subStepMethod = method;
}

void SdkScene::getStepTiming(float& fixedSubStep, uint32_t& maxSubSteps, int32_t& method,
                             uint32_t* subStepCount) const {
    fixedSubStep = m_descriptor.fixedSubStep;
    maxSubSteps = m_descriptor.maxSubSteps;
    method = m_descriptor.subStepMethod;
    // The count is optional: a caller that wants only the timing passes null.
    if (subStepCount != nullptr) {
        *subStepCount = m_subStepCount;
    }
}

void SdkScene::setStepNotifier(SceneStepNotifier* notifier) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setStepNotifier");
    m_descriptor.stepNotifier = notifier;
}

SceneStepNotifier* SdkScene::getStepNotifier() const {
    // The cast relies on the descriptor's pointer having been stored from a SceneStepNotifier, as
    // setStepNotifier does.
    return static_cast<SceneStepNotifier*>(m_descriptor.stepNotifier);
}

void SdkScene::setGroupCollision(uint16_t group1, uint16_t group2, bool enable) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setGroupCollision");
    // The groups are unsigned, so an upper bound is the whole range test. It comes after the
    // guard, so a call refused for the lock reports no group error.
    if (group1 > kSettingsGroupLimit || group2 > kSettingsGroupLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setGroupCollision: groups are 0 to 31 (%u, %u)", group1, group2);
        return;
    }
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setGroupCollisionFlag(group1, group2, enable);
    }
}

bool SdkScene::getGroupCollision(uint16_t group1, uint16_t group2) const {
    if (group1 > kSettingsGroupLimit || group2 > kSettingsGroupLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getGroupCollision: groups are 0 to 31 (%u, %u)", group1, group2);
        return false;
    }
    // Without a low-level scene the answer is false for every valid pair, whatever was set before.
    return m_lowLevelScene != nullptr && m_lowLevelScene->getGroupCollisionFlag(group1, group2);
}

#undef VIREO_SCENE_SETTER_GUARD

} // namespace vireo::physicssdk
