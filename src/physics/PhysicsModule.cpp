#include "physics/PhysicsModule.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "physics-sdk/objects/EffectorRegistry.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/SceneEffectors.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics/CharacterMover.h"
#include "physics/ClothComponent.h"
#include "physics/Joint.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsModuleInterface.h"
#include "physics/PhysicsQueries.h"
#include "physics/PhysicsReports.h"
#include "physics/PhysicsSdkBinding.h"
#include "serialize/ConvertingReader.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cstring>

namespace vireo {

using physicssdk::MaterialDescriptor;
using physicssdk::PhysicsMaterialObject;
using physicssdk::PhysicsScene;
using physicssdk::SceneDescriptor;
using physicssdk::SdkRoot;
using physicssdk::SdkScene;

namespace {

SdkScene* g_mainPhysicsScene = nullptr;
SdkScene* g_inactiveBodyScene = nullptr;
DynamicArray<PhysicsScene*> g_clothScenePool(kMemLabelPhysicsSdk);
PhysicsShellHooks g_physicsShellHooks;

// The scene descriptor's words the engine sets (the rest stay 0): the scene's own thread priorities and the
// pair structure.
constexpr uint32_t kModuleSceneFlags = physicssdk::kSceneFlagNoSdkLock;
constexpr uint32_t kModuleThreadPriority = 2;
constexpr uint32_t kModulePairStructureLevels = 5;
constexpr uint32_t kModulePairStructureAxes = 4;
constexpr uint32_t kModulePairStructureCapacity = 100;
constexpr uint32_t kModuleAuxiliaryCount = 32;

constexpr char kModuleMaterialRecreationFailed[] =
    "A physics material could not be made again after the physics scene was replaced: ";

// A PhysicsMaterial asset and the values of its SDK material, kept while the scene is replaced.
struct ModuleSavedMaterial {
    PhysicsMaterial* asset;
    MaterialDescriptor values;
};

// The frame hooks: each runs its step of the manager in the manager table.
void moduleHookSimulate() {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->simulateStep();
    }
}

void moduleHookInterpolate() {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->interpolatePoses();
    }
}

void moduleHookZeroLengthStep() {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->zeroLengthStep();
    }
}

// The cloth pass: the pool scenes stepped in parallel, between the skinning and the upload of the meshes
// that drive their cloth.
void moduleHookCloth() {
    if (PhysicsManager* manager = getPhysicsManager();
        manager != nullptr && getEnginePhysicsSdk() != nullptr) {
        manager->beginClothPass();
        manager->endClothPass();
    }
}

void moduleHookPoseSync() {
    if (PhysicsManager* manager = getPhysicsManager()) {
        manager->restoreSimulatedPoses();
    }
}

void moduleInstallFrameHooks() {
    if (g_physicsShellHooks.setFrameHook == nullptr) {
        return;
    }
    const PhysicsFrameHook hooks[kPhysicsFrameHookCount] = {moduleHookSimulate, moduleHookInterpolate,
                                                            moduleHookZeroLengthStep, moduleHookCloth,
                                                            moduleHookPoseSync};
    for (int i = 0; i < kPhysicsFrameHookCount; ++i) {
        g_physicsShellHooks.setFrameHook(kPhysicsFrameHookFirstSlot + i, hooks[i]);
    }
}

// The two materials every main scene starts with: zero values along the x axis, the second with flags 16.
void moduleCreateStartingMaterials(SdkScene& scene) {
    MaterialDescriptor descriptor;
    descriptor.frictionDirection = {1.0f, 0.0f, 0.0f};
    scene.createMaterial(descriptor);
    descriptor.materialFlags = kPhysicsSecondMaterialFlags;
    scene.createMaterial(descriptor);
}

// Which contacts are reported between the actor groups: what either group of a pair asks for.
void moduleSetGroupReportFlags(SdkScene& scene) {
    for (int32_t i = 0; i < kPhysicsReportGroupCount; ++i) {
        for (int32_t j = 0; j < kPhysicsReportGroupCount; ++j) {
            scene.setActorGroupPairFlags(static_cast<uint16_t>(i), static_cast<uint16_t>(j),
                                         kPhysicsGroupReportFlags[i] | kPhysicsGroupReportFlags[j]);
        }
    }
}

void moduleSizeClothPool() {
    const int processors =
        g_physicsShellHooks.getProcessorCount != nullptr ? g_physicsShellHooks.getProcessorCount() : 1;
    g_clothScenePool.clear();
    g_clothScenePool.resize(static_cast<size_t>(clothScenePoolSizeFor(processors)), nullptr);
}

// The cloth components whose cloths a scene holds let go of them (cloth and cloth mesh released, the
// pointers cleared) before the scene goes, so that none keeps a cloth its scene took with it. A cloth
// without a component that releases it is released here.
void moduleReleaseComponentCloths(PhysicsScene& scene) {
    while (scene.getClothCount() != 0) {
        const uint32_t before = scene.getClothCount();
        physicssdk::PhysicsCloth* cloth = scene.getCloths()[before - 1];
        auto* owner = static_cast<ClothComponent*>(cloth->userData);
        if (owner != nullptr && owner->getCloth() == cloth) {
            owner->destroyCloth();
        }
        if (scene.getClothCount() == before) {
            scene.releaseCloth(cloth);
        }
    }
}

void moduleReleaseClothScenes(SdkRoot& sdk) {
    for (PhysicsScene*& scene : g_clothScenePool) {
        if (scene != nullptr) {
            moduleReleaseComponentCloths(*scene);
            sdk.releaseScene(static_cast<SdkScene*>(scene));
            scene = nullptr;
        }
    }
}

// Every live PhysicsMaterial asset, in the object table's order, its values saved when saved is given and
// its SDK material released.
void moduleSaveAndReleaseSceneMaterials(DynamicArray<ModuleSavedMaterial>* saved) {
    DynamicArray<Object*> assets;
    findObjectsOfClass(PhysicsMaterial::kClassId, &assets, false);
    for (Object* object : assets) {
        auto* asset = static_cast<PhysicsMaterial*>(object);
        if (saved != nullptr) {
            ModuleSavedMaterial entry{asset, {}};
            if (PhysicsMaterialObject* material = asset->getSdkMaterial()) {
                material->writeDescriptor(entry.values);
            } else {
                asset->buildDescriptor(entry.values);
            }
            saved->pushBack(entry);
        }
        asset->releaseSdkMaterial();
    }
}

// Each saved material made again in the new main scene, in order; the asset's awake then loads its own
// values (or tries once more to make its material).
void moduleRecreateSceneMaterials(const DynamicArray<ModuleSavedMaterial>& saved) {
    for (const ModuleSavedMaterial& entry : saved) {
        PhysicsMaterialObject* material = g_mainPhysicsScene->createMaterial(entry.values);
        entry.asset->adoptSdkMaterial(material);
        if (material == nullptr) {
            String text(kModuleMaterialRecreationFailed);
            text += entry.asset->getName();
            VIREO_REPORT_ERROR(text.c_str());
        }
        entry.asset->awake(kAwakeDefault);
    }
}

void moduleReleaseMainScene(SdkRoot& sdk) {
    if (g_mainPhysicsScene != nullptr) {
        moduleReleaseComponentCloths(*g_mainPhysicsScene);
        sdk.releaseScene(g_mainPhysicsScene);
        g_mainPhysicsScene = nullptr;
    }
}

void moduleRegisterFormerNames() {
    registerRenamedField(PhysicsManager::kClassName, kPhysicsManagerFormerNegatedParameter4Name,
                         "negatedParameter4");
}

} // namespace

void setPhysicsShellHooks(const PhysicsShellHooks& hooks) {
    g_physicsShellHooks = hooks;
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

// ---- start-up and shutdown ----

void registerPhysicsManagerCallbacks() {
    registerClassCallbacks(PhysicsManager::kClassId, registerPhysicsManagerClass, initPhysicsModule, nullptr,
                           shutdownPhysicsModule);
}

namespace {

// A joint component whose SDK joint broke drops its hold on it (what the break report names).
void moduleForgetBrokenJoint(Component& component) {
    if (isDerivedFrom(component.getClassId(), Joint::kClassId)) {
        static_cast<Joint&>(component).forgetBrokenSdkJoint();
    }
}

} // namespace

void initPhysicsModule() {
    // Other subsystems reach the module through its interface whether or not the SDK starts.
    installPhysicsModuleInterface();
    moduleRegisterFormerNames();
    setBrokenJointForgetHook(moduleForgetBrokenJoint);
    // The query service exists whether or not the SDK starts: without a scene it hits nothing.
    installPhysicsQueryService();
    if (!startPhysicsSdk()) {
        return;
    }
    getEnginePhysicsSdk()->setParameter(kPhysicsStartupParameter, 0.0f);
    createPhysicsScenes();
    createControllerManagerHolder();
    moduleInstallFrameHooks();
    if (g_physicsShellHooks.addSceneUnloadedHook != nullptr) {
        g_physicsShellHooks.addSceneUnloadedHook(onSceneObjectsUnloaded);
    }
}

void shutdownPhysicsModule() {
    removePhysicsModuleInterface();
    removePhysicsQueryService();
    SdkRoot* sdk = getEnginePhysicsSdk();
    if (sdk == nullptr) {
        releaseMeshCollisionCaches();
        return;
    }
    destroyControllerManagerHolder();
    moduleSaveAndReleaseSceneMaterials(nullptr);
    removeSceneReports();
    moduleReleaseMainScene(*sdk);
    if (g_inactiveBodyScene != nullptr) {
        sdk->releaseScene(g_inactiveBodyScene);
        g_inactiveBodyScene = nullptr;
    }
    moduleReleaseClothScenes(*sdk);
    g_clothScenePool.freeStorage();
    releaseMeshCollisionCaches();
    stopPhysicsSdk();
}

// ---- the scenes ----

PhysicsScene* getMainPhysicsScene() {
    return g_mainPhysicsScene;
}

PhysicsScene* getInactiveBodyScene() {
    return g_inactiveBodyScene;
}

PhysicsManager* getPhysicsManager() {
    return static_cast<PhysicsManager*>(getManagerFromTable(kManagerSlotPhysics));
}

const DynamicArray<PhysicsScene*>& getClothScenePool() {
    return g_clothScenePool;
}

DynamicArray<PhysicsScene*>& getClothScenePoolEntries() {
    return g_clothScenePool;
}

void fillPhysicsSceneDescriptor(SceneDescriptor& d) {
    std::memset(static_cast<void*>(&d), 0, sizeof(d));
    d.fixedSubStep = kPhysicsSceneSubStep;
    d.maxSubSteps = static_cast<uint32_t>(kPhysicsSceneMaxSubSteps);
    d.flags = kModuleSceneFlags;
    d.stepThreadPriority = kModuleThreadPriority;
    d.workerPriority = kModuleThreadPriority;
    d.backgroundPriority = kModuleThreadPriority;
    d.pairStructureLevels = kModulePairStructureLevels;
    d.pairStructureAxes = kModulePairStructureAxes;
    d.pairStructureCapacity = kModulePairStructureCapacity;
    d.auxiliaryVector = {0.0f, kPhysicsSceneAuxiliaryY, 0.0f};
    d.auxiliaryCount = kModuleAuxiliaryCount;
}

int32_t clothScenePoolSizeFor(int32_t processors) {
    if (processors < 2) {
        return 1;
    }
    return std::min(kClothScenesPerProcessor * processors, kClothScenePoolMaximum);
}

void createPhysicsScenes() {
    SdkRoot* sdk = getEnginePhysicsSdk();
    if (sdk == nullptr) {
        return;
    }
    SceneDescriptor descriptor;
    fillPhysicsSceneDescriptor(descriptor);
    if (g_inactiveBodyScene == nullptr) {
        g_inactiveBodyScene = sdk->createScene(descriptor);
    }
    g_mainPhysicsScene = sdk->createScene(descriptor);
    moduleSizeClothPool();
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    g_mainPhysicsScene->setGravity({0.0f, kPhysicsDefaultGravityY, 0.0f});
    g_mainPhysicsScene->setStepTiming(kPhysicsSceneMaxStep, kPhysicsSceneMaxSubSteps,
                                      kPhysicsSceneStepMethod);
    moduleSetGroupReportFlags(*g_mainPhysicsScene);
    g_mainPhysicsScene->setGroupCollision(kPhysicsSelfIgnoringGroup, kPhysicsSelfIgnoringGroup, false);
    moduleCreateStartingMaterials(*g_mainPhysicsScene);
}

bool isMainPhysicsSceneEmpty() {
    if (g_mainPhysicsScene == nullptr) {
        return true;
    }
    // A cloth (a free cloth's) holds the scene too: its component still points at it.
    if (g_mainPhysicsScene->getActorCount() != 0 || g_mainPhysicsScene->getJointCount() != 0 ||
        g_mainPhysicsScene->getClothCount() != 0) {
        return false;
    }
    physicssdk::SceneEffectors* effectors = g_mainPhysicsScene->getEffectors();
    return effectors == nullptr || effectors->getRegistry().getEffectorCount() == 0;
}

void recreatePhysicsScene(PhysicsManager& manager) {
    SdkRoot* sdk = getEnginePhysicsSdk();
    if (sdk == nullptr || !isMainPhysicsSceneEmpty()) {
        return;
    }
    DynamicArray<ModuleSavedMaterial> saved(kMemLabelPhysicsSdk);
    moduleSaveAndReleaseSceneMaterials(&saved);
    removeSceneReports();
    moduleReleaseClothScenes(*sdk);
    moduleReleaseMainScene(*sdk);
    createPhysicsScenes();
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    installSceneReports(manager);
    moduleRecreateSceneMaterials(saved);
    manager.awake(kAwakeDefault);
}

void onSceneObjectsUnloaded() {
    if (PhysicsManager* manager = getPhysicsManager()) {
        recreatePhysicsScene(*manager);
    }
}

void wakeMainSceneDynamicActors(float wakeCounter) {
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < g_mainPhysicsScene->getActorCount(); ++i) {
        physicssdk::PhysicsActor* actor = g_mainPhysicsScene->getActor(i);
        if (actor->isDynamic()) {
            actor->wakeUp(wakeCounter);
        }
    }
}

void loadMainSceneDefaultMaterial(const MaterialDescriptor& descriptor) {
    if (g_mainPhysicsScene == nullptr) {
        return;
    }
    if (PhysicsMaterialObject* material =
            g_mainPhysicsScene->getMaterialFromIndex(kPhysicsDefaultMaterialIndex)) {
        material->applyDescriptor(descriptor);
    }
}

} // namespace vireo
