#pragma once
// The physics module: the engine's bridge to the rigid-body physics SDK. It has no object of its own: its
// start-up and shutdown are the initialise and clean-up callbacks of the PhysicsManager class (55), and its
// state is a handful of module globals (PhysicsScenes.h): the SDK root (sdk/PhysicsSdkBinding.h), the main
// scene, the inactive-body scene and the cloth scene pool. This file is the module's top: start-up,
// shutdown and the main scene's replacement reach every physics component.
//
// The main scene is made anew after a scene unload has left it empty; the PhysicsMaterial assets survive
// the replacement with new SDK materials.

#include "physics/PhysicsScenes.h"

namespace vireo {

class PhysicsManager;

// ---- start-up and shutdown (class 55's callbacks) ----

// Registers the manager class's callbacks: the class record, initPhysicsModule and shutdownPhysicsModule.
void registerPhysicsManagerCallbacks();
// The module interface, the renamed manager setting, the SDK (one report when it cannot be made), its
// cooking library, SDK parameter 98, the scenes, the five frame hooks and the scene-unload hook.
void initPhysicsModule();
// Removes the module interface, saves and releases the materials, releases every scene, the meshes' shared
// collision meshes, then the SDK and its services. Without an SDK, nothing past the interface.
void shutdownPhysicsModule();

// ---- the main scene's replacement ----

// Makes the main scene anew, keeping the PhysicsMaterial assets' values, when it holds no actor, joint,
// cloth or effector; otherwise (or without an SDK) nothing.
void recreatePhysicsScene(PhysicsManager& manager);
// The scene-unload hook: recreatePhysicsScene with the loaded manager.
void onSceneObjectsUnloaded();

} // namespace vireo
