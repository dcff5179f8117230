#include "physics/PhysicsModule.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "physics/CharacterMover.h"
#include "physics/ClothComponent.h"
#include "physics/EnginePhysicsModuleInterface.h"
#include "physics/Joint.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsQueries.h"
#include "physics/PhysicsReports.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkCloth.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ConvertingReader.h"

namespace vireo {

using physicssdk::MaterialDescriptor;
using physicssdk::PhysicsMaterialObject;
using physicssdk::PhysicsScene;

namespace {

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
    if (getPhysicsShellHooks().setFrameHook == nullptr) {
        return;
    }
    const PhysicsFrameHook hooks[kPhysicsFrameHookCount] = {moduleHookSimulate, moduleHookInterpolate,
                                                            moduleHookZeroLengthStep, moduleHookCloth,
                                                            moduleHookPoseSync};
    for (int i = 0; i < kPhysicsFrameHookCount; ++i) {
        getPhysicsShellHooks().setFrameHook(kPhysicsFrameHookFirstSlot + i, hooks[i]);
    }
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

void moduleReleaseClothScenes() {
    for (PhysicsScene*& scene : getClothScenePoolEntries()) {
        if (scene != nullptr) {
            moduleReleaseComponentCloths(*scene);
            releaseClothPoolScene(scene);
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
        PhysicsMaterialObject* material = getMainPhysicsScene()->createMaterial(entry.values);
        entry.asset->adoptSdkMaterial(material);
        if (material == nullptr) {
            String text(kModuleMaterialRecreationFailed);
            text += entry.asset->getName();
            VIREO_REPORT_ERROR(text.c_str());
        }
        entry.asset->awake(kAwakeDefault);
    }
}

void moduleReleaseMainScene() {
    if (PhysicsScene* scene = getMainPhysicsScene()) {
        moduleReleaseComponentCloths(*scene);
        releaseMainPhysicsScene();
    }
}

void moduleRegisterFormerNames() {
    registerRenamedField(PhysicsManager::kClassName, kPhysicsManagerFormerNegatedParameter4Name,
                         "negatedParameter4");
}

} // namespace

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
    setEnginePhysicsSdkParameter(kPhysicsStartupParameter, 0.0f);
    createPhysicsScenes();
    createControllerManagerHolder();
    moduleInstallFrameHooks();
    if (getPhysicsShellHooks().addSceneUnloadedHook != nullptr) {
        getPhysicsShellHooks().addSceneUnloadedHook(onSceneObjectsUnloaded);
    }
}

void shutdownPhysicsModule() {
    removePhysicsModuleInterface();
    removePhysicsQueryService();
    if (getEnginePhysicsSdk() == nullptr) {
        releaseMeshCollisionCaches();
        return;
    }
    destroyControllerManagerHolder();
    moduleSaveAndReleaseSceneMaterials(nullptr);
    removeSceneReports();
    moduleReleaseMainScene();
    releaseInactiveBodyScene();
    moduleReleaseClothScenes();
    getClothScenePoolEntries().freeStorage();
    releaseMeshCollisionCaches();
    stopPhysicsSdk();
}

// ---- the main scene's replacement ----

void recreatePhysicsScene(PhysicsManager& manager) {
    if (getEnginePhysicsSdk() == nullptr || !isMainPhysicsSceneEmpty()) {
        return;
    }
    DynamicArray<ModuleSavedMaterial> saved(kMemLabelPhysicsSdk);
    moduleSaveAndReleaseSceneMaterials(&saved);
    removeSceneReports();
    moduleReleaseClothScenes();
    moduleReleaseMainScene();
    createPhysicsScenes();
    if (getMainPhysicsScene() == nullptr) {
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

} // namespace vireo
