#pragma once
// The physics module: the engine's bridge to the rigid-body physics SDK. It has no object of its own: its
// start-up and shutdown are the initialise and clean-up callbacks of the PhysicsManager class (55), and its
// state is a handful of module globals: the SDK root (PhysicsSdkBinding.h), the main scene that every
// physics component lives in and that is stepped and queried, the inactive-body scene that only holds the
// actors of bodies whose entities are inactive, and the cloth scene pool. All of them are null before
// start-up, after shutdown and for the whole run when the SDK could not be created; then every operation
// that would reach the SDK or a scene does nothing.
//
// The main scene is made anew after a scene unload has left it empty; the PhysicsMaterial assets survive
// the replacement with new SDK materials.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsScene;
struct MaterialDescriptor;
struct SceneDescriptor;
} // namespace physicssdk

class PhysicsManager;

// The y component of the engine's default gravity: the main scene's at its creation and the manager's
// default.
inline constexpr float kPhysicsDefaultGravityY = -9.81f;
// The scene descriptor's two float constants: the sub-step length and the auxiliary vector's y.
inline constexpr float kPhysicsSceneSubStep = 1.0f / 60.0f;
inline constexpr float kPhysicsSceneAuxiliaryY = 0.5f;
// The step timing every main scene gets: a maximum step of one second, at most 8 sub-steps, sub-steps of
// the elapsed time itself.
inline constexpr float kPhysicsSceneMaxStep = 1.0f;
inline constexpr int32_t kPhysicsSceneMaxSubSteps = 8;
inline constexpr int32_t kPhysicsSceneStepMethod = 1;
// The cloth scene pool: four scenes per logical processor, at most 32; one on a single processor.
inline constexpr int32_t kClothScenesPerProcessor = 4;
inline constexpr int32_t kClothScenePoolMaximum = 32;
// The actor groups whose contacts are reported, and their report flags (2 contact start, 4 contact end,
// 8 contact continues); a pair reports what either group asks for.
inline constexpr int32_t kPhysicsReportGroupCount = 3;
inline constexpr uint32_t kPhysicsGroupReportFlags[kPhysicsReportGroupCount] = {0, 6, 14};
// The shape group whose shapes never collide with each other.
inline constexpr uint16_t kPhysicsSelfIgnoringGroup = 3;
// The flags of the second of the two materials every main scene starts with.
inline constexpr uint32_t kPhysicsSecondMaterialFlags = 16;
// The index of every scene's default material.
inline constexpr uint16_t kPhysicsDefaultMaterialIndex = 0;
// The SDK parameter set to 0 at start-up.
inline constexpr uint32_t kPhysicsStartupParameter = 98;

// ---- what the module takes from the shell above it ----

using PhysicsFrameHook = void (*)();
// The shell's frame hook table, its scene-unload hook list and its processor count. The program installs
// them before the class callbacks run (setPhysicsShellHooks); without them the start-up installs no hook
// and sizes the cloth pool for one processor.
struct PhysicsShellHooks {
    void (*setFrameHook)(int slot, PhysicsFrameHook hook) = nullptr;
    void (*addSceneUnloadedHook)(PhysicsFrameHook hook) = nullptr;
    int (*getProcessorCount)() = nullptr;
    // The shell's scene-loaded hook list (a scene was loaded in place of the current one).
    void (*addSceneLoadedHook)(PhysicsFrameHook hook) = nullptr;
    void (*removeSceneLoadedHook)(PhysicsFrameHook hook) = nullptr;
};
void setPhysicsShellHooks(const PhysicsShellHooks& hooks);
// The hook joins or leaves the shell's scene-loaded list; nothing without the shell's hooks.
void addPhysicsSceneLoadedHook(PhysicsFrameHook hook);
void removePhysicsSceneLoadedHook(PhysicsFrameHook hook);
// The five consecutive frame hook slots the start-up fills, in this order: the fixed-step simulation, the
// interpolation after the fixed-step loop, the zero-length step before it, the cloth pass after the
// particles, the pose sync at the first fixed step of a frame.
inline constexpr int kPhysicsFrameHookFirstSlot = 4;
inline constexpr int kPhysicsFrameHookCount = 5;

// ---- start-up and shutdown (class 55's callbacks) ----

// Registers the manager class's callbacks: the class record, initPhysicsModule and shutdownPhysicsModule.
void registerPhysicsManagerCallbacks();
// The module interface, the renamed manager setting, the SDK (one report when it cannot be made), its
// cooking library, SDK parameter 98, the scenes, the five frame hooks and the scene-unload hook.
void initPhysicsModule();
// Removes the module interface, saves and releases the materials, releases every scene, the meshes' shared
// collision meshes, then the SDK and its services. Without an SDK, nothing past the interface.
void shutdownPhysicsModule();

// ---- the scenes ----

// The scene every active rigid body, static collider, joint and material lives in.
physicssdk::PhysicsScene* getMainPhysicsScene();
// The scene, never stepped, that keeps the actors of bodies whose entities are inactive.
physicssdk::PhysicsScene* getInactiveBodyScene();
// The manager in slot 9 of the manager table; null while none is loaded.
PhysicsManager* getPhysicsManager();
// The cloth scenes, created lazily by the cloth pass; all null after start-up.
const DynamicArray<physicssdk::PhysicsScene*>& getClothScenePool();
// The same entries for the pool itself, which fills and empties them (ClothScenePool.h).
DynamicArray<physicssdk::PhysicsScene*>& getClothScenePoolEntries();

// The scene descriptor every scene is made with (kPhysicsSceneSubStep, the pair structure and the
// priority words; the step of the main scene does not take the SDK-wide lock).
void fillPhysicsSceneDescriptor(physicssdk::SceneDescriptor& descriptor);
// The pool size for a number of logical processors.
int32_t clothScenePoolSizeFor(int32_t processors);
// Creates the inactive-body scene when it is missing and a new main scene with the default gravity, its
// step timing, report flags, the self-ignoring group and its two materials; sizes the cloth pool. Nothing
// without an SDK.
void createPhysicsScenes();
// Makes the main scene anew, keeping the PhysicsMaterial assets' values, when it holds no actor, joint or
// effector; otherwise (or without an SDK) nothing.
void recreatePhysicsScene(PhysicsManager& manager);
// The scene-unload hook: recreatePhysicsScene with the loaded manager.
void onSceneObjectsUnloaded();
// True when the main scene holds no actor, no joint and no effector (and when there is none).
bool isMainPhysicsSceneEmpty();
// Wakes every dynamic actor of the main scene with the counter.
void wakeMainSceneDynamicActors(float wakeCounter);
// Loads the main scene's default material (index 0) from the descriptor.
void loadMainSceneDefaultMaterial(const physicssdk::MaterialDescriptor& descriptor);

} // namespace vireo
