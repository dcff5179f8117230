#pragma once
// The scene interface's factory of its internal scene: the scene core is allocated from the SDK's
// allocator, built from its descriptor and initialised when its low-level scene came up; a scene whose
// low-level scene refused is destroyed again, so a failed creation leaves nothing behind.

#include "physics-sdk/scenecore/SceneCore.h"

namespace vireo::physicssdk {

// The new scene core, initialised with argument; null when memory fails or the low-level scene refused.
SceneCore* createSceneCoreObject(const SceneCoreDescriptor& descriptor, uint32_t argument);

} // namespace vireo::physicssdk
