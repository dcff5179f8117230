// The scene's link objects: creation around a link core of the scene core, release, the typed-object
// creation that builds them, and their enumeration over the scene core's link core list. A link object is
// reached only through its core (the core's owner), so a link object handed in is looked up in that list
// before anything of it is used: one that is not this scene's, or was released, is refused.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/LinkObject.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/LinkCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The link object around the core, allocated with its tag; null when memory fails.
LinkObject* linkObjectCreate(LinkCore* core, const SdkScene* scene) {
    return sdkNew<LinkObject>(kPhysicsTagLinkObject, core, scene);
}

void linkObjectDestroy(LinkObject* object) {
    sdkDelete(object);
}

PhysicsLinkObject* linkInterfaceOf(const LinkCore* core) {
    LinkObject* object = linkObjectOfCore(core);
    return object != nullptr ? static_cast<PhysicsLinkObject*>(object) : nullptr;
}

} // namespace

PhysicsLinkObject* SdkScene::createLinkObject(const LinkObjectDescriptor& descriptor) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::createLinkObject", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                       "PhysicsScene::createLinkObject: link objects are kept, not simulated");
    LinkCore* core = m_lowLevelScene != nullptr ? m_lowLevelScene->createLinkCore() : nullptr;
    if (core == nullptr) {
        return nullptr;
    }
    LinkObject* object = linkObjectCreate(core, this);
    if (object == nullptr) {
        core->release();
        return nullptr;
    }
    core->setOwner(object);
    onLinkObjectsChanged();
    core->setParametersA(descriptor.parametersA);
    core->setParametersB(descriptor.parametersB);
    LinkObject* owner = linkObjectOfCore(core);
    owner->setLockHolders(m_auxiliaryLock, m_writeLock);
    owner->setSceneIdentity(m_userData);
    owner->setAttachment(descriptor.bodyA, descriptor.attachmentA, descriptor.bodyB, descriptor.attachmentB);
    if (descriptor.name != nullptr) {
        setObjectName(owner->nameKey(), descriptor.name);
    }
    PhysicsLinkObject* link = owner;
    notifyChange({kSceneChangeLinkObjectCreated, link});
    return link;
}

LinkCore* SdkScene::linkCoreOf(const PhysicsLinkObject* link) const {
    if (link == nullptr || m_lowLevelScene == nullptr) {
        return nullptr;
    }
    for (LinkCore* core = m_lowLevelScene->firstLinkCore(); core != nullptr; core = core->next()) {
        if (linkInterfaceOf(core) == link) {
            return core;
        }
    }
    return nullptr;
}

void SdkScene::releaseLinkObject(PhysicsLinkObject* link) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::releaseLinkObject", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    notifyChange({kSceneChangeLinkObjectReleased, link});
    LinkCore* core = linkCoreOf(link);
    if (core == nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::releaseLinkObject: the link object is not one of this scene");
    } else if (link->getType() == kLinkObjectType) {
        // An enumeration whose next core goes moves past it first.
        if (m_secondaryCursor == core) {
            m_secondaryCursor = core->next();
        }
        LinkObject* object = linkObjectOfCore(core);
        m_lowLevelScene->releaseLinkCore(core);
        // The destructor clears the object's name.
        linkObjectDestroy(object);
    }
    // Told after every release call, also one that released nothing.
    onLinkObjectsChanged();
}

PhysicsLinkObject* SdkScene::createTypedObject(const LinkObjectDescriptor& descriptor) {
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createTypedObject: the descriptor is invalid");
        return nullptr;
    }
    if (descriptor.subtype != kLinkObjectSubtype) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createTypedObject: subtype %u is not supported",
                           descriptor.subtype);
        return nullptr;
    }
    PhysicsLinkObject* link = createLinkObject(descriptor);
    if (link != nullptr) {
        notifyChange({kSceneChangeTypedObjectCreated, link});
    }
    return link;
}

// ---- enumeration ----

PhysicsLinkObject* SdkScene::linkObjectAtCursor() {
    while (m_secondaryCursor != nullptr) {
        if (PhysicsLinkObject* link = linkInterfaceOf(m_secondaryCursor)) {
            return link;
        }
        m_secondaryCursor = m_secondaryCursor->next();
    }
    return nullptr;
}

PhysicsLinkObject* SdkScene::beginLinkObjectEnumeration() {
    m_secondaryCursor = m_lowLevelScene != nullptr ? m_lowLevelScene->firstLinkCore() : nullptr;
    return linkObjectAtCursor();
}

PhysicsLinkObject* SdkScene::getNextLinkObject() {
    PhysicsLinkObject* link = linkObjectAtCursor();
    if (link != nullptr) {
        m_secondaryCursor = m_secondaryCursor->next();
    }
    return link;
}

void SdkScene::releaseLinkObjects() {
    m_secondaryCursor = nullptr;
    if (m_lowLevelScene == nullptr) {
        return;
    }
    while (LinkCore* core = m_lowLevelScene->firstLinkCore()) {
        LinkObject* object = linkObjectOfCore(core);
        m_lowLevelScene->releaseLinkCore(core);
        if (object != nullptr) {
            linkObjectDestroy(object);
        }
    }
}

} // namespace vireo::physicssdk
