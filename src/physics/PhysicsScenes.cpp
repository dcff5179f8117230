/*
 * Keeps the scene pointers, the cloth pool and the shell's hook table in file-scope variables that
 * the functions below read and replace. createPhysicsScenes fills one descriptor, makes the
 * inactive-body scene if it is missing, makes a new main scene, sizes the cloth pool and then
 * configures the main scene. The release functions null what they release, and the functions that
 * work on the main scene test for null first, so a missing scene turns them into no-ops. A main
 * scene has to be released before the next one is created.
 */
#include "physics/PhysicsScenes.h"

#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkScenes.h"

#include <algorithm>
#include <cstring>

namespace vireo {

using physicssdk::MaterialDescriptor;
using physicssdk::PhysicsMaterialObject;
using physicssdk::PhysicsScene;
using physicssdk::SceneDescriptor;

namespace {

// createPhysicsScenes assigns this without looking at the old value, so a scene still held here
// must be released first or its pointer is lost.
PhysicsScene* g_mainPhysicsScene = nullptr;
// Outlives a replacement of the main scene: creation fills it only when it is null.
PhysicsScene* g_inactiveBodyScene = nullptr;
DynamicArray<PhysicsScene*> g_clothScenePool(kMemLabelPhysicsSdk);
PhysicsShellHooks g_physicsShellHooks;

// The scene descriptor's words the engine sets (the rest stay 0, the flags keep the step off the SDK-wide
// lock): the scene's own thread priorities and the pair structure.
constexpr uint32_t kScenesThreadPriority = 2;
constexpr uint32_t kScenesPairStructureLevels = 5;
constexpr uint32_t kScenesPairStructureAxes = 4;
constexpr uint32_t kScenesPairStructureCapacity = 100;
constexpr uint32_t kScenesAuxiliaryCount = 32;

// The two materials every main scene starts with: zero values along the x axis, the second with flags 16.
void scenesCreateStartingMaterials(PhysicsScene& scene) {
    MaterialDescriptor descriptor;
    descriptor.frictionDirection = {1.0f, 0.0f, 0.0f};
    scene.createMaterial(descriptor);
    descriptor.materialFlags = kPhysicsSecondMaterialFlags;
    scene.createMaterial(descriptor);
}

// Which contacts are reported between the actor groups: what either group of a pair asks for.
void scenesSetGroupReportFlags(PhysicsScene& scene) {
    // The loops visit both (i, j) and (j, i), so the flags come out the same in either order.
    // Groups 1 and 2 get 6 | 14 = 14, groups 0 and 1 get 0 | 6 = 6, and two actors of group 0
    // report nothing.
    for (int32_t i = 0; i < kPhysicsReportGroupCount; ++i) {
        for (int32_t j = 0; j < kPhysicsReportGroupCount; ++j) {
            scene.setActorGroupPairFlags(static_cast<uint16_t>(i), static_cast<uint16_t>(j),
                                         kPhysicsGroupReportFlags[i] | kPhysicsGroupReportFlags[j]);
        }
    }
}

// Without the processor count hook the pool gets the single-processor size, one entry.
void scenesSizeClothPool() {
    const int processors =
        g_physicsShellHooks.getProcessorCount != nullptr ? g_physicsShellHooks.getProcessorCount() : 1;
    // resize fills just the entries it adds, so the pool is emptied first to make all of them
    // null. A scene still in the pool would lose its pointer here; it has to be released before.
    g_clothScenePool.clear();
    g_clothScenePool.resize(static_cast<size_t>(clothScenePoolSizeFor(processors)), nullptr);
}

} // namespace

// ---- the shell's hooks ----

void setPhysicsShellHooks(const PhysicsShellHooks& hooks) {
    // The whole table is replaced, so a hook left null in the new one is switched off even if it
    // was set before.
    g_physicsShellHooks = hooks;
}

const PhysicsShellHooks& getPhysicsShellHooks() {
    return g_physicsShellHooks;
}

void addPhysicsSceneLoadedHook(PhysicsFrameHook hook) {
    if (g_physicsShellHooks.addSceneLoadedHook != nullptr) {
        g_physicsShellHooks.addSceneLoadedHook(hook);
    }
}

void removePhysicsSceneLoadedHook(PhysicsFrameHook hook) {
    if (g_physicsShellHooks.removeSceneLoadedHook != nullptr) {
        g_physicsShellHooks.removeSceneLoadedHook(hook);
    }
}

// ---- the scenes ----

PhysicsScene* getMainPhysicsScene() {
    return g_mainPhysicsScene;
}

PhysicsScene* getInactiveBodyScene() {
    return g_inactiveBodyScene;
}

const DynamicArray<PhysicsScene*>& getClothScenePool() {
    return g_clothScenePool;
}

DynamicArray<PhysicsScene*>& getClothScenePoolEntries() {
    return g_clothScenePool;
}

void fillPhysicsSceneDescriptor(SceneDescriptor& d) {
    // The clearing must come before the assignments; it also wipes whatever the descriptor's
    // constructor set.
    std::memset(static_cast<void*>(&d), 0, sizeof(d));
    d.fixedSubStep = kPhysicsSceneSubStep;
    d.maxSubSteps = static_cast<uint32_t>(kPhysicsSceneMaxSubSteps);
    d.flags = kEngineSceneFlagNoSdkLock;
    d.stepThreadPriority = kScenesThreadPriority;
    d.workerPriority = kScenesThreadPriority;
    d.backgroundPriority = kScenesThreadPriority;
    d.pairStructureLevels = kScenesPairStructureLevels;
    d.pairStructureAxes = kScenesPairStructureAxes;
    d.pairStructureCapacity = kScenesPairStructureCapacity;
    d.auxiliaryVector = {0.0f, kPhysicsSceneAuxiliaryY, 0.0f};
    d.auxiliaryCount = kScenesAuxiliaryCount;
}

// Zero and negative counts take the single-processor size too. Two processors give 8 scenes, six
// give 24, and from eight on (8 * 4 = 32) the maximum holds.
int32_t clothScenePoolSizeFor(int32_t processors) {
    if (processors < 2) {
        return 1;
    }
    return std::min(kClothScenesPerProcessor * processors, kClothScenePoolMaximum);
}

void createPhysicsScenes() {
    if (getEnginePhysicsSdk() == nullptr) {
        return;
    }
    SceneDescriptor descriptor;
    fillPhysicsSceneDescriptor(descriptor);
    // An existing inactive-body scene is kept, so the actors parked in it survive when a new main
    // scene is made.
    if (g_inactiveBodyScene == nullptr) {
        g_inactiveBodyScene = createEnginePhysicsScene(descriptor);
    }
    g_mainPhysicsScene = createEnginePhysicsScene(descriptor);
    // The pool is sized before the main scene is checked, so it has its entries even when that
    // scene could not be created.
    scenesSizeClothPool();
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    // From here on the settings belong to the scene object and not to the descriptor, so each new
    // main scene needs them again.
    g_mainPhysicsScene->setGravity({0.0f, kPhysicsDefaultGravityY, 0.0f});
    g_mainPhysicsScene->setStepTiming(kPhysicsSceneMaxStep, kPhysicsSceneMaxSubSteps,
                                      kPhysicsSceneStepMethod);
    scenesSetGroupReportFlags(*g_mainPhysicsScene);
    g_mainPhysicsScene->setGroupCollision(kPhysicsSelfIgnoringGroup, kPhysicsSelfIgnoringGroup, false);
    scenesCreateStartingMaterials(*g_mainPhysicsScene);
}

void releaseMainPhysicsScene() {
    if (g_mainPhysicsScene != nullptr) {
        releaseEnginePhysicsScene(g_mainPhysicsScene);
        g_mainPhysicsScene = nullptr;
    }
}

void releaseInactiveBodyScene() {
    if (g_inactiveBodyScene != nullptr) {
        releaseEnginePhysicsScene(g_inactiveBodyScene);
        g_inactiveBodyScene = nullptr;
    }
}

// The entry is taken by reference so that the pool's own slot is nulled; the slot stays and the
// pool keeps its size.
void releaseClothPoolScene(PhysicsScene*& entry) {
    if (entry != nullptr) {
        releaseEnginePhysicsScene(entry);
        entry = nullptr;
    }
}

// Looks at the main scene alone; actors held by the inactive-body scene do not count.
bool isMainPhysicsSceneEmpty() {
    if (g_mainPhysicsScene == nullptr) {
        return true;
    }
    // A cloth (a free cloth's) holds the scene too: its component still points at it.
    if (getEnginePhysicsSceneActorCount(*g_mainPhysicsScene) != 0 ||
        getEnginePhysicsSceneJointCount(*g_mainPhysicsScene) != 0 ||
        g_mainPhysicsScene->getClothCount() != 0) {
        return false;
    }
    return getEnginePhysicsSceneEffectorCount(*g_mainPhysicsScene) == 0;
}

void wakeMainSceneDynamicActors(float wakeCounter) {
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    // The count is read once, so nothing in the loop may add or remove actors of the scene.
    const uint32_t count = getEnginePhysicsSceneActorCount(*g_mainPhysicsScene);
    for (uint32_t i = 0; i < count; ++i) {
        physicssdk::PhysicsActor* actor = getEnginePhysicsSceneActor(*g_mainPhysicsScene, i);
        if (actor->isDynamic()) {
            actor->wakeUp(wakeCounter);
        }
    }
}

void loadMainSceneDefaultMaterial(const MaterialDescriptor& descriptor) {
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    // A scene that returns no material for the index is left as it is.
    if (PhysicsMaterialObject* material =
            g_mainPhysicsScene->getMaterialFromIndex(kPhysicsDefaultMaterialIndex)) {
        material->applyDescriptor(descriptor);
    }
}

} // namespace vireo
