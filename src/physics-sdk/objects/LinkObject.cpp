/*
 * Checks link descriptors and carries out the link object's naming and attachment calls. Setting
 * an attachment resolves both bodies to scene core actors, hands those to the core and keeps the
 * public pointers beside them; reading it back combines the two. Both setters hold the scene write
 * guard, while the getters take no lock.
 */
#include "physics-sdk/objects/LinkObject.h"

#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SdkScene.h"

namespace vireo::physicssdk {

namespace {

template <uint32_t Count> bool linkValuesAreFinite(const float (&values)[Count]) {
    for (float value : values) {
        if (!isFiniteValue(value)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool LinkObjectDescriptor::isValid() const {
    if (bodyA == nullptr && bodyB == nullptr) {
        return false;
    }
    // Two nulls were refused above, so equality here means one real body given for both ends.
    if (bodyA == bodyB) {
        return false;
    }
    return isFiniteVector(attachmentA) && isFiniteVector(attachmentB) && linkValuesAreFinite(parametersA) &&
           linkValuesAreFinite(parametersB);
}

LinkObject::~LinkObject() {
    // The name table is keyed by this object's address, so an entry left behind could answer for a
    // later object at the same address.
    unregisterObjectName(nameKey());
}

void LinkObject::setLockHolders(PhysicsMutex* auxiliaryLock, PhysicsMutex* writeLock) {
    m_auxiliaryLock = auxiliaryLock;
    setSceneWriteLock(writeLock);
}

void LinkObject::setAttachment(PhysicsActor* bodyA, const Vector3& attachmentA, PhysicsActor* bodyB,
                               const Vector3& attachmentB) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsLinkObject::setAttachment");
    if (!guard.isLocked()) {
        return;
    }
    ActorCore* first = m_scene->lowLevelActorOf(bodyA);
    ActorCore* second = m_scene->lowLevelActorOf(bodyB);
    // Each slot follows the resolved actor, not the argument, so it agrees with what the core is
    // given below.
    m_bodies[0] = first != nullptr ? bodyA : nullptr;
    m_bodies[1] = second != nullptr ? bodyB : nullptr;
    m_core->setAttachment(first, attachmentA, second, attachmentB);
}

void LinkObject::getAttachment(PhysicsActor*& bodyA, Vector3& attachmentA, PhysicsActor*& bodyB,
                               Vector3& attachmentB) const {
    // The stored pointer may outlive its body, so the core's actor decides whether it is handed
    // out.
    bodyA = m_core->actor0 != nullptr ? m_bodies[0] : nullptr;
    bodyB = m_core->actor1 != nullptr ? m_bodies[1] : nullptr;
    attachmentA = m_core->getLocalAttachment(0);
    attachmentB = m_core->getLocalAttachment(1);
}

void LinkObject::setName(const char* name) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsLinkObject::setName");
    if (!guard.isLocked()) {
        return;
    }
    setObjectName(nameKey(), name);
}

const char* LinkObject::getName() const {
    return getObjectName(nameKey());
}

} // namespace vireo::physicssdk
