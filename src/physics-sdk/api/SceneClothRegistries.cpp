/*
 * Keeps one cloth registry for each scene core that cloths are made on, and routes steps and shape
 * releases to them. registryFor builds a registry on demand and ties it to its core as release
 * listener and, for a compartment, to the stepper's hook. Stepping then arrives by two paths,
 * stepSceneCore or the hook, which share one step-and-publish routine. The entry list is the only
 * shared state; releaseAll undoes those ties before it frees a registry, since both hold plain
 * pointers.
 */
#include "physics-sdk/api/SceneClothRegistries.h"

#include "physics-sdk/api/Compartment.h"
#include "physics-sdk/api/CompartmentStepper.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The allocation tag of a registry entry and of its registry.
constexpr int32_t kPhysicsTagClothRegistry = 97;

void clothRegistryStepAndPublish(SceneClothRegistry& registry, float subStep, uint32_t subSteps) {
    // Without cloths nothing is stepped or published. Otherwise publication runs once, after the
    // last sub-step: 4 sub-steps give 4 steps and one publication.
    if (registry.getClothCount() == 0) {
        return;
    }
    for (uint32_t i = 0; i < subSteps; ++i) {
        registry.step(subStep);
    }
    registry.publishResults();
}

// A compartment's cloths step on its worker, after its scene core's sub-steps.
void compartmentClothStep(SceneCore&, float subStep, uint32_t subSteps, void* user) {
    clothRegistryStepAndPublish(*static_cast<SceneClothRegistry*>(user), subStep, subSteps);
}

} // namespace

SceneClothRegistries::~SceneClothRegistries() {
    releaseAll();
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
    // A repeated call changes nothing: the compartment and sleep speed passed with it are ignored.
    if (SceneClothRegistry* existing = findRegistry(core)) {
        return existing;
    }
    void* entryMemory = physicsAllocate(sizeof(Entry), kPhysicsTagClothRegistry);
    void* registryMemory = physicsAllocate(sizeof(SceneClothRegistry), kPhysicsTagClothRegistry);
    // The order of the tests matters: pushBack runs only when both allocations succeeded, so a
    // failure leaves no entry listed. The listed memory is still raw until the Entry is built
    // below, so nothing may search the list before then.
    if (entryMemory == nullptr || registryMemory == nullptr || !m_entries.pushBack(entryMemory)) {
        physicsFree(entryMemory);
        physicsFree(registryMemory);
        return nullptr;
    }
    auto* registry = new (registryMemory) SceneClothRegistry(core);
    registry->setDefaultSleepSpeed(defaultSleepSpeed);
    new (entryMemory) Entry{core, compartment, registry};
    core->shapeReleaseListener = this;
    if (compartment != nullptr) {
        compartment->getStepper()->setStepHook(&compartmentClothStep, registry);
    }
    return registry;
}

void SceneClothRegistries::stepSceneCore(const SceneCore* core, float subStep, uint32_t subSteps) {
    if (SceneClothRegistry* registry = findRegistry(core)) {
        clothRegistryStepAndPublish(*registry, subStep, subSteps);
    }
}

void SceneClothRegistries::shapeReleased(ShapeCore* shape) {
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        static_cast<Entry*>(m_entries.at(i))->registry->onShapeReleased(shape);
    }
}

void SceneClothRegistries::releaseAll() {
    while (m_entries.size() != 0) {
        auto* entry = static_cast<Entry*>(m_entries.at(m_entries.size() - 1));
        // Unlisted before it is torn down, so a shape released meanwhile is not passed to a dying
        // registry.
        m_entries.popBack();
        if (entry->compartment != nullptr) {
            entry->compartment->getStepper()->setStepHook(nullptr, nullptr);
        }
        // Cleared only while it is still this set, so a listener installed later by someone else
        // stays.
        if (entry->core->shapeReleaseListener == this) {
            entry->core->shapeReleaseListener = nullptr;
        }
        entry->registry->~SceneClothRegistry();
        physicsFree(entry->registry);
        physicsFree(entry);
    }
    m_entries.release();
}

} // namespace vireo::physicssdk
