// The scene's spring-dampers: creation around an effector of the scene's own scene core (which applies it
// at every step) and release. A spring-damper handed in is looked up in the scene's list before anything
// of it is used: one that is not this scene's, or was released, is refused.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SpringDamper.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <new>

namespace vireo::physicssdk {

namespace {

void springDamperDestroy(SpringDamperObject* object) {
    sdkDelete(object);
}

// The effector leaves its scene core and goes.
void springDamperReleaseCore(SpringDamperEffector* core) {
    core->scene->removeEffector(core);
    core->release();
}

} // namespace

PhysicsSpringDamper* SdkScene::createSpringDamper(const SpringDamperDescriptor& descriptor) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createSpringDamper", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    reportPhysicsError(
        kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
        "PhysicsScene::createSpringDamper: the spring-damper acts between its two bodies only");
    SpringDamperEffector* core = m_lowLevelScene != nullptr ? m_lowLevelScene->createEffector() : nullptr;
    if (core == nullptr) {
        return nullptr;
    }
    auto* object = sdkNew<SpringDamperObject>(kPhysicsTagSpringDamper, core, this);
    if (object == nullptr) {
        springDamperReleaseCore(core);
        return nullptr;
    }
    const uint32_t count = m_springDampers.size();
    m_springDampers.pushBack(object);
    if (m_springDampers.size() != count + 1) {
        springDamperDestroy(object);
        return nullptr;
    }
    const float* spring = descriptor.springValues;
    core->setLinearSpring(spring[0], spring[1], spring[2], spring[3], spring[4]);
    const float* damper = descriptor.damperValues;
    core->setLinearDamper(damper[0], damper[1], damper[2], damper[3]);
    object->setSceneWriteLock(m_writeLock);
    object->setSceneIdentity(m_userData);
    PhysicsSpringDamper* front = object;
    front->setBodies(descriptor.actor0, descriptor.point0, descriptor.actor1, descriptor.point1);
    if (descriptor.name != nullptr) {
        setObjectName(object->nameKey(), descriptor.name);
    }
    notifyChange({kSceneChangeSpringDamperCreated, front});
    return front;
}

void SdkScene::releaseSpringDamper(PhysicsSpringDamper* damper) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseSpringDamper", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    SpringDamperObject* object = springDamperObjectOf(damper);
    bool listed = false;
    for (uint32_t i = 0; i < m_springDampers.size() && !listed; ++i) {
        listed = object != nullptr && m_springDampers.at(i) == object;
    }
    if (!listed) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::releaseSpringDamper: the spring-damper is not one of this scene");
        return;
    }
    notifyChange({kSceneChangeSpringDamperReleased, damper});
    m_springDampers.removeSwapLast(object, nullptr);
    // The destructor releases the effector and drops the name.
    springDamperDestroy(object);
}

void SdkScene::releaseSpringDampers() {
    while (m_springDampers.size() != 0) {
        auto* object = static_cast<SpringDamperObject*>(m_springDampers.at(m_springDampers.size() - 1));
        m_springDampers.popBack();
        springDamperDestroy(object);
    }
    m_springDampers.release();
}

} // namespace vireo::physicssdk
