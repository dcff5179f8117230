/*
 * Finds or makes one cloth registry for a scene core and passes shape releases on to the
 * registries of the other scene cores. The entry array serves lookup, release notices and teardown
 * alike. The scene cores hold this object's address as their release listener, so they must still
 * exist when releaseAll takes it back.
 */
#include "physics-sdk/objects/SceneClothRegistries.h"

#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The allocation tag of a registry entry and of its registry.
constexpr int32_t kPhysicsTagClothRegistry = 97;

} // namespace

SceneClothRegistries::~SceneClothRegistries() {
    releaseAll();
}

void SceneClothRegistries::listenToSceneCore(SceneCore* core) {
    m_sceneCore = core;
    if (core != nullptr) {
        core->shapeReleaseListener = this;
    }
}

SceneClothRegistry* SceneClothRegistries::findRegistry(const SceneCore* core) const {
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        const auto* entry = static_cast<const Entry*>(m_entries.at(i));
        if (entry->core == core) {
            return entry->registry;
        }
    }
    return nullptr;
}

SceneClothRegistry* SceneClothRegistries::registryFor(SceneCore* core, SceneCompartment* compartment,
                                                      float defaultSleepSpeed) {
    if (core == nullptr) {
        return nullptr;
    }
    // An existing registry is returned as it is; the compartment and sleep speed passed now are
    // ignored.
    if (SceneClothRegistry* existing = findRegistry(core)) {
        return existing;
    }
    // Both blocks and the array slot are secured before anything is constructed, so a failure has
    // only raw memory to free.
    void* entryMemory = physicsAllocate(sizeof(Entry), kPhysicsTagClothRegistry);
    void* registryMemory = physicsAllocate(sizeof(SceneClothRegistry), kPhysicsTagClothRegistry);
    if (entryMemory == nullptr || registryMemory == nullptr || !m_entries.pushBack(entryMemory)) {
        physicsFree(entryMemory);
        physicsFree(registryMemory);
        return nullptr;
    }
    auto* registry = sdkConstructIn<SceneClothRegistry>(registryMemory, core);
    registry->setDefaultSleepSpeed(defaultSleepSpeed);
    sdkConstructIn<Entry>(entryMemory, Entry{core, compartment, registry});
    core->shapeReleaseListener = this;
    return registry;
}

void SceneClothRegistries::shapeReleased(ShapeCore* shape) {
    // The registry of the releasing scene core has heard of it as that scene core's cloth client.
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        auto* entry = static_cast<Entry*>(m_entries.at(i));
        if (entry->core != shape->scene) {
            entry->registry->onShapeReleased(shape);
        }
    }
}

void SceneClothRegistries::releaseAll() {
    while (m_entries.size() != 0) {
        auto* entry = static_cast<Entry*>(m_entries.at(m_entries.size() - 1));
        // The entry leaves the array before its registry is deleted, so a shape released during
        // the deletion is not passed to that registry.
        m_entries.popBack();
        // A listener that someone else has set since is left in place.
        if (entry->core->shapeReleaseListener == this) {
            entry->core->shapeReleaseListener = nullptr;
        }
        sdkDelete(entry->registry);
        physicsFree(entry);
    }
    m_entries.release();
    if (m_sceneCore != nullptr && m_sceneCore->shapeReleaseListener == this) {
        m_sceneCore->shapeReleaseListener = nullptr;
    }
    m_sceneCore = nullptr;
}

} // namespace vireo::physicssdk
