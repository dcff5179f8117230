/*
 * Allocates a scene core, checks that its low-level scene exists and only then initialises it, so
 * the caller gets either an initialised scene core or null.
 */
#include "physics-sdk/objects/SceneCoreFactory.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

SceneCore* createSceneCoreObject(const SceneCoreDescriptor& descriptor, uint32_t argument) {
    auto* scene = sdkNew<SceneCore>(kPhysicsTagSceneCore, descriptor);
    if (scene == nullptr) {
        return nullptr;
    }
    if (!scene->hasLowLevelScene()) {
        scene->destroy(1);
        return nullptr;
    }
    scene->initialise(argument);
    return scene;
}

} // namespace vireo::physicssdk
