// The scene core's link cores: made at the head of a doubly linked list, so that a release unlinks in
// constant time, and freed with the scene core when the scene interface left any behind.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/LinkCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

void LinkCore::setParametersA(const float (&values)[kLinkParameterCountA]) {
    for (uint32_t i = 0; i < kLinkParameterCountA; ++i) {
        m_parametersA[i] = values[i];
    }
}

void LinkCore::setParametersB(const float (&values)[kLinkParameterCountB]) {
    for (uint32_t i = 0; i < kLinkParameterCountB; ++i) {
        m_parametersB[i] = values[i];
    }
}

void LinkCore::setAttachment(ActorCore* first, const Vector3& localFirst, ActorCore* second,
                             const Vector3& localSecond) {
    setActors(first, second);
    m_localAttachments[0] = localFirst;
    m_localAttachments[1] = localSecond;
}

void LinkCore::release() {
    scene->releaseLinkCore(this);
}

LinkCore* SceneCore::firstLinkCore() const {
    return static_cast<LinkCore*>(linkCores.head);
}

LinkCore* SceneCore::createLinkCore() {
    auto* core = sdkNew<LinkCore>(kPhysicsTagLinkCore, this, &linkCores);
    if (core == nullptr) {
        return nullptr;
    }
    LinkCore* head = firstLinkCore();
    core->ListedSceneElement::next = head;
    if (head != nullptr) {
        head->m_previous = core;
    }
    linkCores.head = core;
    return core;
}

void SceneCore::releaseLinkCore(LinkCore* core) {
    if (core == nullptr || core->ownerList != &linkCores) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "releaseLinkCore: the link core is not one of this scene");
        return;
    }
    LinkCore* following = core->next();
    if (core->m_previous != nullptr) {
        core->m_previous->ListedSceneElement::next = following;
    } else {
        linkCores.head = following;
    }
    if (following != nullptr) {
        following->m_previous = core->m_previous;
    }
    // The destructor takes the core out of its actors' listener arrays.
    sdkDelete(core);
}

void SceneCore::releaseLinkCores() {
    while (LinkCore* core = firstLinkCore()) {
        releaseLinkCore(core);
    }
}

} // namespace vireo::physicssdk
