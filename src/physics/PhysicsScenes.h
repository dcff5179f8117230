#pragma once
// The physics module's values and the state every physics component reads: the shell's hooks, the main
// scene that every physics component lives in and that is stepped and queried, the inactive-body scene that
// only holds the actors of bodies whose entities are inactive, and the cloth scene pool. The scenes are null
// before start-up, after shutdown and for the whole run when the SDK could not be created; then every
// operation that would reach a scene does nothing. The module's start-up, shutdown and the main scene's
// replacement (PhysicsModule.h) stand above every component; this file stands below them.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsScene;
struct MaterialDescriptor;
struct SceneDescriptor;
} // namespace physicssdk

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
// The hooks as installed (all null before setPhysicsShellHooks).
const PhysicsShellHooks& getPhysicsShellHooks();
// The hook joins or leaves the shell's scene-loaded list; nothing without the shell's hooks.
void addPhysicsSceneLoadedHook(PhysicsFrameHook hook);
void removePhysicsSceneLoadedHook(PhysicsFrameHook hook);
// The five consecutive frame hook slots the start-up fills, in this order: the fixed-step simulation, the
// interpolation after the fixed-step loop, the zero-length step before it, the cloth pass after the
// particles, the pose sync at the first fixed step of a frame.
inline constexpr int kPhysicsFrameHookFirstSlot = 4;
inline constexpr int kPhysicsFrameHookCount = 5;

// ---- the scenes ----

// The scene every active rigid body, static collider, joint and material lives in.
physicssdk::PhysicsScene* getMainPhysicsScene();
// The scene, never stepped, that keeps the actors of bodies whose entities are inactive.
physicssdk::PhysicsScene* getInactiveBodyScene();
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
// True when the main scene holds no actor, no joint, no cloth and no effector (and when there is none).
bool isMainPhysicsSceneEmpty();
// Release the main scene and the inactive-body scene, each nulled; nothing for a scene that is missing.
// The main scene's cloths must have been let go of first (PhysicsModule.cpp).
void releaseMainPhysicsScene();
void releaseInactiveBodyScene();
// Releases one scene of the cloth pool and nulls its entry; its cloths must have been let go of first.
void releaseClothPoolScene(physicssdk::PhysicsScene*& entry);
// Wakes every dynamic actor of the main scene with the counter.
void wakeMainSceneDynamicActors(float wakeCounter);
// Loads the main scene's default material (index 0) from the descriptor.
void loadMainSceneDefaultMaterial(const physicssdk::MaterialDescriptor& descriptor);

} // namespace vireo
