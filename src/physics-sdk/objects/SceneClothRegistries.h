#pragma once
// The cloth registries of one scene: one for each scene core that cloths are made on (the scene's own and
// each cloth compartment's), made on first use. Each registry is its scene core's cloth client: the scene
// core steps it at the end of every sub-step (a compartment's on the compartment's worker) and has it
// publish at the fetch.
//
// The scene's own scene core and every scene core a registry lives on tell this set of each shape they
// release, and every other registry of the scene lets go of it (the releasing scene core's own registry
// hears of it as its cloth client): a cloth of any registry may hold a shape of the scene's own scene core.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/scenecore/SceneCore.h"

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
    // fails).
    SceneClothRegistry* registryFor(SceneCore* core, SceneCompartment* compartment, float defaultSleepSpeed);
    // The scene's own scene core, whose shapes any registry's cloths may hold: it tells this set of each
    // shape it releases from now until releaseAll.
    void listenToSceneCore(SceneCore* core);
    // The registry of the scene core when one was made; null otherwise.
    SceneClothRegistry* findRegistry(const SceneCore* core) const;
    // Every registry but the releasing scene core's lets go of the shape.
    void shapeReleased(ShapeCore* shape) override;
    // Every registry with its cloths goes; the listeners they set are taken back.
    void releaseAll();

private:
    struct Entry {
        SceneCore* core;
        SceneCompartment* compartment;
        SceneClothRegistry* registry;
    };
    // Entry*, in the order they were made.
    PointerArray m_entries;
    SceneCore* m_sceneCore = nullptr;
};

} // namespace vireo::physicssdk
