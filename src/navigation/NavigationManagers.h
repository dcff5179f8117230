#pragma once
// The manager classes of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The project's navigation area settings.
class NavAreaSettings : public GlobalManager {
public:
    static constexpr int32_t kClassId = 126;
    static constexpr char kClassName[] = "NavAreaSettings";

    NavAreaSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createNavAreaSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 126 (its base first when missing).
void registerNavAreaSettingsClass();

// The navigation data of the loaded scene.
class NavigationSceneSettings : public SceneSettingsManager {
public:
    static constexpr int32_t kClassId = 196;
    static constexpr char kClassName[] = "NavigationSceneSettings";

    NavigationSceneSettings(MemoryLabel label, ObjectCreationMode mode) : SceneSettingsManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createNavigationSceneSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 196 (its base first when missing).
void registerNavigationSceneSettingsClass();

} // namespace vireo
