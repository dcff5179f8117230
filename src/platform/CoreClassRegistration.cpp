#include "platform/CoreClassRegistration.h"

#include "core/entities/ContentObject.h"
#include "core/entities/Entity.h"
#include "core/entities/ManagerBase.h"
#include "core/entities/NameTableManager.h"
#include "core/entities/NamedAsset.h"
#include "core/objects/ClassRegistry.h"
#include "core/startup/Modules.h"
#include "input/TimeManager.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scene/Transform.h"

namespace vireo {

void registerEntityClassCallbacks() {
    registerClassCallbacks(Entity::kClassId, registerEntityClass, createEntityLists, nullptr,
                           destroyEntityClassState);
}

void registerComponentClassCallbacks() {
    registerClassCallbacks(Component::kClassId, registerComponentClass, nullptr, nullptr, nullptr);
}

void registerSceneSettingsManagerClassCallbacks() {
    registerClassCallbacks(SceneSettingsManager::kClassId, registerSceneSettingsManagerClass, nullptr, nullptr,
                           nullptr);
}

void registerTransformClassCallbacks() {
    registerClassCallbacks(Transform::kClassId, registerTransformClass, nullptr, nullptr, nullptr);
}

void registerTimeManagerClassCallbacks() {
    registerClassCallbacks(TimeManager::kClassId, registerTimeManagerClass, nullptr, nullptr, nullptr);
}

void registerGlobalManagerClassCallbacks() {
    registerClassCallbacks(GlobalManager::kClassId, registerGlobalManagerClass, nullptr, nullptr, nullptr);
}

void registerManagerBaseClassCallbacks() {
    registerClassCallbacks(ManagerBase::kClassId, registerManagerBaseClass, nullptr, nullptr, nullptr);
}

void registerContentObjectClassCallbacks() {
    registerClassCallbacks(ContentObject::kClassId, registerContentObjectClass, nullptr, nullptr, nullptr);
}

void registerNameTableManagerClassCallbacks() {
    registerClassCallbacks(NameTableManager::kClassId, registerNameTableManagerClass, nullptr, nullptr, nullptr);
}

void registerNamedAssetClassCallbacks() {
    registerClassCallbacks(NamedAsset::kClassId, registerNamedAssetClass, nullptr, nullptr, nullptr);
}

void registerAllCoreClasses() {
    // In the order of the engine's class list; the registry runs the callbacks in class-id order.
    registerEntityClassCallbacks();
    registerComponentClassCallbacks();
    registerSceneSettingsManagerClassCallbacks();
    registerTransformClassCallbacks();
    registerTimeManagerClassCallbacks();
    registerGlobalManagerClassCallbacks();
    registerManagerBaseClassCallbacks();
    registerContentObjectClassCallbacks();
    registerGraphicsQualityLevelsClassCallbacks();
    registerNameTableManagerClassCallbacks();
    registerApplicationSettingsClassCallbacks();
    registerNamedAssetClassCallbacks();
    int moduleArgument = 0;
    runModuleInitializers(&moduleArgument);
}

} // namespace vireo
