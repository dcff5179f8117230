#pragma once
// The cloth registries of one scene: one for each scene core that cloths are made on (the scene's own and
// each cloth compartment's), made on first use. The scene's own registry steps inside the scene's step,
// after the scene core's sub-steps, with the same sub-step length and count; a compartment's registry steps
// on the compartment's worker through the stepper's hook. Each registry publishes its cloths' results after
// its steps.
//
// Every scene core a registry lives on tells this set of each shape it releases, and every registry of
// the scene lets go of it: a cloth may hold or touch a shape of the scene's own scene core from any
// registry.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/geometry/SceneCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneClothRegistry;
class SceneCompartment;

class SceneClothRegistries final : public ShapeReleaseListener {
public:
    SceneClothRegistries() = default;
    // releaseAll.
    ~SceneClothRegistries() override;
    SceneClothRegistries(const SceneClothRegistries&) = delete;
    SceneClothRegistries& operator=(const SceneClothRegistries&) = delete;

    // The registry of the scene core, made on first use with the default sleep speed (null when memory
    // fails). A compartment's registry takes over the compartment stepper's hook.
    SceneClothRegistry* registryFor(SceneCore* core, SceneCompartment* compartment, float defaultSleepSpeed);
    // The registry of the scene core when one was made; null otherwise.
    SceneClothRegistry* findRegistry(const SceneCore* core) const;
    // One step of the registry of the scene's own scene core (nothing without one), then its publication.
    void stepSceneCore(const SceneCore* core, float subStep, uint32_t subSteps);
    // Every registry lets go of the shape.
    void shapeReleased(ShapeCore* shape) override;
    // Every registry with its cloths goes; the hooks and listeners they set are taken back.
    void releaseAll();

private:
    struct Entry {
        SceneCore* core;
        SceneCompartment* compartment;
        SceneClothRegistry* registry;
    };
    // Entry*, in the order they were made.
    PointerArray m_entries;
};

} // namespace vireo::physicssdk
