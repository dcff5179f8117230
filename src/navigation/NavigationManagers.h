#pragma once
// The manager classes of the navigation subsystem that fill slots of the manager table: the project's
// table of the 32 navigation areas (names and travel costs) and the scene's navigation settings, which
// name the scene's baked navigation mesh and hand it to the navigation manager.

#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "navigation/mesh/NavMeshFormat.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

class NavMesh;
class NavMeshDataAsset;

// Edit flags of an area row.
inline constexpr int32_t kNavAreaNameEditable = 0x1;
inline constexpr int32_t kNavAreaCostEditable = 0x2;
// The default cost of the built-in jump area; also the default height of agents and obstacles.
inline constexpr float kNavDefaultAreaTwoCost = 2.0f;

struct NavAreaEntry {
    String name;
    float cost = 1.0f;
    int32_t editFlags = 0;
};

// The project's navigation area settings.
class NavAreaSettings : public GlobalManager {
public:
    static constexpr int32_t kClassId = 126;
    static constexpr char kClassName[] = "NavAreaSettings";

    NavAreaSettings(MemoryLabel label, ObjectCreationMode mode);
    ~NavAreaSettings() override;
    int32_t getClassId() const override { return kClassId; }

    // The default table: the three built-in areas and 29 empty ones of cost 1.
    void reset() override { resetToDefaults(); }
    void resetToDefaults();
    // Stores the cost and passes it to the running crowd; an index of 32 or more is reported and ignored.
    void setAreaCost(uint32_t index, float cost);
    // The row's cost; 0 after a report for an index of 32 or more.
    float getAreaCost(uint32_t index) const;
    // The first row whose name equals name byte for byte, or -1.
    int32_t findAreaIndexByName(const String& name) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    NavAreaEntry areas[kNavAreaCount];
};

Object* createNavAreaSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 126 (its base first when missing).
void registerNavAreaSettingsClass();
// The area table in its manager slot, or null.
NavAreaSettings* getNavAreaSettings();

// The navigation data of the loaded scene.
class NavigationSceneSettings : public SceneSettingsManager {
public:
    static constexpr int32_t kClassId = 196;
    static constexpr char kClassName[] = "NavigationSceneSettings";

    NavigationSceneSettings(MemoryLabel label, ObjectCreationMode mode) : SceneSettingsManager(label, mode) {}
    ~NavigationSceneSettings() override;
    int32_t getClassId() const override { return kClassId; }

    // Builds the named asset's mesh and installs it in the navigation manager; a reference that does not
    // resolve to a navigation mesh asset releases the manager's mesh.
    void awake(int32_t mode) override;
    NavMeshDataAsset* getNavMeshData() const;
    NavMesh* getNavMesh() const;
    // Stores ownerInstanceId as the user value of the stored off-mesh link ref names; false without a mesh
    // or such a link.
    bool bindOffMeshLink(NavPolygonRef ref, int32_t ownerInstanceId);
    void setOffMeshLinkCost(NavPolygonRef ref, float cost);
    // Switches a stored off-mesh link on or off; kNavFailure when ref names none, nothing without a mesh.
    NavResultCode setOffMeshLinkActive(NavPolygonRef ref, bool active);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference navMeshData;
};

Object* createNavigationSceneSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 196 (its base first when missing).
void registerNavigationSceneSettingsClass();
NavigationSceneSettings* getNavigationSceneSettings();

} // namespace vireo
