// The scene core's link cores: made at the head of a doubly linked list, so that a release unlinks in
// constant time, and freed with the scene core when the scene interface left any behind.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/LinkCore.h"
#include "physics-sdk/geometry/SceneCore.h"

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

void LinkCore::release() {
    scene->releaseLinkCore(this);
}

LinkCore* SceneCore::createLinkCore() {
    void* memory = physicsAllocate(sizeof(LinkCore), kPhysicsTagLinkCore);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* core = new (memory) LinkCore(this);
    core->m_next = linkCoreListHead;
    if (linkCoreListHead != nullptr) {
        linkCoreListHead->m_previous = core;
    }
    linkCoreListHead = core;
    return core;
}

void SceneCore::releaseLinkCore(LinkCore* core) {
    if (core == nullptr || core->scene != this) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "releaseLinkCore: the link core is not one of this scene");
        return;
    }
    if (core->m_previous != nullptr) {
        core->m_previous->m_next = core->m_next;
    } else {
        linkCoreListHead = core->m_next;
    }
    if (core->m_next != nullptr) {
        core->m_next->m_previous = core->m_previous;
    }
    core->~LinkCore();
    physicsFree(core);
}

void SceneCore::releaseLinkCores() {
    while (linkCoreListHead != nullptr) {
        releaseLinkCore(linkCoreListHead);
    }
}

} // namespace vireo::physicssdk
