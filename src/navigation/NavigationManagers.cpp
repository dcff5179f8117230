#include "navigation/NavigationManagers.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void NavAreaSettings::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavAreaSettings, NavAreaSettings::kClassName);

Object* createNavAreaSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavAreaSettings, label, label, mode);
}

void registerNavAreaSettingsClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NavAreaSettings::kClassId, GlobalManager::kClassId, NavAreaSettings::kClassName,
                   static_cast<int32_t>(sizeof(NavAreaSettings)), createNavAreaSettingsObject, false);
}

template <typename Kind> void NavigationSceneSettings::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavigationSceneSettings, NavigationSceneSettings::kClassName);

Object* createNavigationSceneSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavigationSceneSettings, label, label, mode);
}

void registerNavigationSceneSettingsClass() {
    if (findClassRecord(SceneSettingsManager::kClassId) == nullptr) {
        registerSceneSettingsManagerClass();
    }
    addClassRecord(NavigationSceneSettings::kClassId, SceneSettingsManager::kClassId,
                   NavigationSceneSettings::kClassName, static_cast<int32_t>(sizeof(NavigationSceneSettings)),
                   createNavigationSceneSettingsObject, false);
}

} // namespace vireo
