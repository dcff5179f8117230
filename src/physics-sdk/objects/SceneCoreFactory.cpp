#include "physics-sdk/objects/SceneCoreFactory.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <new>

namespace vireo::physicssdk {

SceneCore* createSceneCoreObject(const SceneCoreDescriptor& descriptor, uint32_t argument) {
    void* memory = physicsAllocate(sizeof(SceneCore), kPhysicsTagSceneCore);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* scene = new (memory) SceneCore(descriptor);
    if (!scene->hasLowLevelScene()) {
        scene->destroy(1);
        return nullptr;
    }
    scene->initialise(argument);
    return scene;
}

} // namespace vireo::physicssdk
