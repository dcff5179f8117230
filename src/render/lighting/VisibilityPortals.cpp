/*
 * Carries each portal's open state to the renderer scene, and stores and registers both
 * components. Waking, deactivating and setOpen end in the same push, which reaches the scene only
 * for a portal whose index is not -1. Except on deactivation, what is pushed is the effective
 * state, so isOpen keeps the stored choice while an inactive owner makes the portal count as open.
 * The box volume has no such path: its values are just transferred and reset.
 */
#include "render/lighting/VisibilityPortals.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "render/lighting/RendererScene.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

void portalPush(const VisibilityPortal& portal, bool open) {
    // A state set while the index is -1 is not queued: it lives on in isOpen alone until a later
    // push finds an index.
    if (portal.portalIndex == -1) {
        return;
    }
    if (RendererScene* scene = getRendererScene()) {
        scene->setPortalOpen(portal.portalIndex, open);
    }
}

} // namespace

Object* VisibilityPortal::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(VisibilityPortal, label, label, mode);
}

void VisibilityPortal::awake(int32_t mode) {
    Component::awake(mode);
    resolveEntityReference();
    portalPush(*this, isOpenEffective());
}

void VisibilityPortal::onDeactivate(int32_t mode) {
    Component::onDeactivate(mode);
    // Pushes a plain true, so the result does not depend on whether the owner already reads as
    // inactive here. isOpen is untouched: a portal stored as closed pushes false again when it
    // wakes under an active owner.
    portalPush(*this, true);
}

bool VisibilityPortal::isOpenEffective() const {
    return isOwnerActive() ? isOpen : true;
}

void VisibilityPortal::setOpen(bool value) {
    // With an inactive owner, setOpen(false) stores false but pushes true.
    isOpen = value;
    portalPush(*this, isOpenEffective());
}

template <typename Kind> void VisibilityPortal::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.setVersion(1);
    kind.transfer(isOpen, "isOpen");
    kind.align();
    transferValueField(kind, center, "center");
    transferValueField(kind, size, "size");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(VisibilityPortal, VisibilityPortal::kClassName);

Object* VisibilityBoxVolume::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(VisibilityBoxVolume, label, label, mode);
}

void VisibilityBoxVolume::reset() {
    Component::reset();
    // Until this runs, a new volume has size 0 on each axis from its member initialisers.
    size = {kDefaultVolumeSize, kDefaultVolumeSize, kDefaultVolumeSize};
    center = {0.0f, 0.0f, 0.0f};
    volumeFlag = true;
}

template <typename Kind> void VisibilityBoxVolume::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.setVersion(2);
    transferValueField(kind, size, "size");
    transferValueField(kind, center, "center");
    kind.transfer(volumeFlag, "volumeFlag");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(VisibilityBoxVolume, VisibilityBoxVolume::kClassName);

void registerVisibilityPortalClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(VisibilityPortal::kClassId, Component::kClassId, VisibilityPortal::kClassName,
                   static_cast<int32_t>(sizeof(VisibilityPortal)), &VisibilityPortal::create, false);
}

void registerVisibilityBoxVolumeClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(VisibilityBoxVolume::kClassId, Component::kClassId, VisibilityBoxVolume::kClassName,
                   static_cast<int32_t>(sizeof(VisibilityBoxVolume)), &VisibilityBoxVolume::create, false);
}

} // namespace vireo
