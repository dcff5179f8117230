/*
 * Two manager objects live here: a table of navigation areas and the scene's reference to its
 * baked mesh. Both load and save through their transfer templates and are found again through
 * their slot in the manager table. Cost changes go into the table first and then to the navigation
 * manager, which may be absent, so it is tested for null before use. When the scene settings
 * awake, they build the mesh from the referenced asset and install it; their destructor releases
 * it. The off-mesh link calls look the mesh up again on each use instead of holding a pointer to
 * it.
 */
#include "navigation/NavigationManagers.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "navigation/NavigationManager.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// The stored names of the area rows: the built-in rows by their index, the others by index - 3.
constexpr char kNavAreaBuiltInRowFormat[] = "builtIn%d";
constexpr char kNavAreaUserRowFormat[] = "area%d";
constexpr int kNavAreaBuiltInCount = 3;
constexpr char kNavAreaEntryTypeName[] = "NavAreaEntry";
constexpr char kNavAreaNameField[] = "name";
constexpr char kNavAreaCostField[] = "cost";
constexpr char kNavAreaFlagsField[] = "editFlags";
// Type-tree flags: a field the row does not let an editor change, and the flags field's own marking.
constexpr uint32_t kNavAreaLockedFieldFlag = 0x10;
// Includes the locked bit 0x10, so the flags field is marked locked in every row, whatever that
// row's own flags say.
constexpr uint32_t kNavAreaFlagsFieldFlags = 0x11;
constexpr char kNavSceneMeshField[] = "navMeshData";
constexpr char kNavSceneMeshReference[] = "ObjectReference<NavMeshData>";

const char* const kNavAreaBuiltInNames[kNavAreaBuiltInCount] = {"Walkable", "Not Walkable", "Jump"};

// The order of the transfers is the stored layout. The field flags are worked out before anything
// is transferred, so on a read they come from the row's old editFlags and not from the value about
// to be loaded.
template <typename Kind> void navAreaRowFields(Kind& kind, NavAreaEntry& row) {
    const uint32_t nameFlags = (row.editFlags & kNavAreaNameEditable) != 0 ? 0 : kNavAreaLockedFieldFlag;
    const uint32_t costFlags = (row.editFlags & kNavAreaCostEditable) != 0 ? 0 : kNavAreaLockedFieldFlag;
    transferStringField(kind, row.name, kNavAreaNameField, nameFlags);
    // The name has a variable length, so the position is aligned again before the cost.
    kind.align();
    kind.transfer(row.cost, kNavAreaCostField, costFlags);
    kind.transfer(row.editFlags, kNavAreaFlagsField, kNavAreaFlagsFieldFlags);
}

// A type tree needs the row wrapped in a named node, and a converting reader takes the fields only
// when beginFieldOrConvert asks for them. Other kinds run through the fields directly, without
// using the name.
template <typename Kind> void navAreaRow(Kind& kind, NavAreaEntry& row, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kNavAreaEntryTypeName, &row, 0);
        navAreaRowFields(kind, row);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&row, fieldName, kNavAreaEntryTypeName)) {
            navAreaRowFields(kind, row);
            kind.endField();
        }
    } else if constexpr (!std::is_same_v<Kind, ReferenceRemapper>) {
        // A row holds a string, a float and an integer, none of them an object reference, so a
        // remapper has nothing to visit.
        navAreaRowFields(kind, row);
    }
}

} // namespace

// ---- area settings ----

NavAreaSettings::NavAreaSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}

NavAreaSettings::~NavAreaSettings() = default;

void NavAreaSettings::resetToDefaults() {
    for (int i = 0; i < kNavAreaCount; ++i) {
        NavAreaEntry& row = areas[i];
        row.name = i < kNavAreaBuiltInCount ? String(kNavAreaBuiltInNames[i]) : String();
        row.cost = 1.0f;
        row.editFlags = kNavAreaNameEditable | kNavAreaCostEditable;
    }
    // These lines must follow the loop, which gives every row both edit bits. Rows 0 and 2 keep a
    // fixed name but an adjustable cost, and row 1 is locked in both.
    areas[0].editFlags = kNavAreaCostEditable;
    areas[1].editFlags = 0;
    areas[2].editFlags = kNavAreaCostEditable;
    areas[2].cost = kNavDefaultAreaTwoCost;
}

// The index is unsigned, so a negative int passed in wraps to a huge value and fails the same
// range check.
void NavAreaSettings::setAreaCost(uint32_t index, float cost) {
    if (index >= static_cast<uint32_t>(kNavAreaCount)) {
        VIREO_REPORT_ERROR("Navigation area index out of range");
        return;
    }
    areas[index].cost = cost;
    if (NavigationManager* manager = getNavigationManager()) {
        manager->setAreaCost(static_cast<int>(index), cost);
    }
}

float NavAreaSettings::getAreaCost(uint32_t index) const {
    if (index >= static_cast<uint32_t>(kNavAreaCount)) {
        VIREO_REPORT_ERROR("Navigation area index out of range");
        return 0.0f;
    }
    return areas[index].cost;
}

// Sizes are compared before the bytes, so memcmp stays inside both strings. With duplicate names
// the lowest index wins.
int32_t NavAreaSettings::findAreaIndexByName(const String& name) const {
    for (int32_t i = 0; i < kNavAreaCount; ++i) {
        const String& rowName = areas[i].name;
        if (rowName.size() == name.size() && std::memcmp(rowName.c_str(), name.c_str(), name.size()) == 0) {
            return i;
        }
    }
    return -1;
}

// The rows are stored as separately named fields and not as an array, so the generated names are
// part of the data format; changing them would keep existing data from matching.
template <typename Kind> void NavAreaSettings::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    char fieldName[32];
    for (int i = 0; i < kNavAreaCount; ++i) {
        if (i < kNavAreaBuiltInCount) {
            std::snprintf(fieldName, sizeof(fieldName), kNavAreaBuiltInRowFormat, i);
        } else {
            // Row 3 is stored as area0 and row 31 as area28.
            std::snprintf(fieldName, sizeof(fieldName), kNavAreaUserRowFormat, i - kNavAreaBuiltInCount);
        }
        navAreaRow(kind, areas[i], fieldName);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavAreaSettings, NavAreaSettings::kClassName);

Object* createNavAreaSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavAreaSettings, label, label, mode);
}

// The base class is registered first if it is missing, so callers need not care about the order of
// registration.
void registerNavAreaSettingsClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NavAreaSettings::kClassId, GlobalManager::kClassId, NavAreaSettings::kClassName,
                   static_cast<int32_t>(sizeof(NavAreaSettings)), createNavAreaSettingsObject, false);
}

NavAreaSettings* getNavAreaSettings() {
    Object* manager = getManagerTable().managers[kManagerSlotNavAreas];
    // The slot holds a plain Object, so the class id is compared before the static_cast.
    return manager != nullptr && manager->getClassId() == NavAreaSettings::kClassId
               ? static_cast<NavAreaSettings*>(manager)
               : nullptr;
}

// ---- scene settings ----

NavigationSceneSettings::~NavigationSceneSettings() {
    // The navigation manager may already be gone at shutdown. When it is there, it lets go of
    // whatever mesh is installed.
    if (NavigationManager* manager = getNavigationManager()) {
        manager->releaseNavMesh();
    }
}

NavMeshDataAsset* NavigationSceneSettings::getNavMeshData() const {
    return static_cast<NavMeshDataAsset*>(navMeshData.resolveChecked(NavMeshDataAsset::kClassId));
}

// Null when the reference does not resolve and also when the asset has no mesh; nothing is built
// here.
NavMesh* NavigationSceneSettings::getNavMesh() const {
    NavMeshDataAsset* asset = getNavMeshData();
    return asset != nullptr ? asset->getNavMesh() : nullptr;
}

void NavigationSceneSettings::awake(int32_t mode) {
    SceneSettingsManager::awake(mode);
    NavigationManager* manager = getNavigationManager();
    NavMeshDataAsset* asset = getNavMeshData();
    if (asset != nullptr) {
        // Must come before the install, which reads the mesh and the height sampler from the
        // asset. It runs even without a manager, so the link calls can still reach the mesh.
        asset->createNavMesh();
        if (manager != nullptr) {
            manager->installNavMesh(asset->getNavMesh(), asset->getHeightSampler());
        }
        return;
    }
    // Without an asset, a mesh installed earlier must not stay under the crowd.
    if (manager != nullptr) {
        manager->releaseNavMesh();
        manager->installNavMesh(nullptr, nullptr);
    }
}

// The id is stored as its unsigned bit pattern: -1 becomes 0xFFFFFFFF and converts back to -1.
bool NavigationSceneSettings::bindOffMeshLink(NavPolygonRef ref, int32_t ownerInstanceId) {
    NavMesh* mesh = getNavMesh();
    return mesh != nullptr &&
           mesh->setOffMeshLinkUserValue(ref, static_cast<uint32_t>(ownerInstanceId)) == kNavSuccess;
}

void NavigationSceneSettings::setOffMeshLinkCost(NavPolygonRef ref, float cost) {
    if (NavMesh* mesh = getNavMesh()) {
        mesh->setLinkCostFactor(ref, cost);
    }
}

// Without a mesh nothing is switched and the result is kNavFailure; otherwise the mesh's own
// result is passed on.
NavResultCode NavigationSceneSettings::setOffMeshLinkActive(NavPolygonRef ref, bool active) {
    NavMesh* mesh = getNavMesh();
    return mesh != nullptr ? mesh->setOffMeshLinkEnabled(ref, active) : kNavFailure;
}

// Just the reference is stored; awake builds the mesh from it after loading.
template <typename Kind> void NavigationSceneSettings::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
    transferObjectReferenceField(kind, navMeshData, kNavSceneMeshField, kNavSceneMeshReference);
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

NavigationSceneSettings* getNavigationSceneSettings() {
    Object* manager = getManagerTable().managers[kManagerSlotNavigationScene];
    return manager != nullptr && manager->getClassId() == NavigationSceneSettings::kClassId
               ? static_cast<NavigationSceneSettings*>(manager)
               : nullptr;
}

} // namespace vireo
