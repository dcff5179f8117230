#include "world/entities/ManagerTable.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/ObjectReference.h"
#include "serialize/PendingObjectList.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ManagerBase.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace vireo {

namespace {

ManagerTable g_managerTable = {
    {}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

// The registered names of the slot classes, in slot order.
constexpr const char* kManagerTableSlotClassNames[kManagerSlotCount] = {
    "ApplicationSettings",        // 0, class 129
    "InputManager",               // 1, class 13
    "NameTableManager",           // 2, class 78
    "AudioManager",               // 3, class 11
    "ShaderLookupManager",        // 4, class 94
    "ScriptManager",              // 5, class 116
    "ShaderReferenceSettings",    // 6, class 30
    "TimeManager",                // 7, class 5
    "DelayedCallManager",         // 8, class 98
    "PhysicsManager",             // 9, class 55
    "RuntimeConfig",              // 10, class 141
    "GraphicsQualityLevels",      // 11, class 47
    "ResourceNameTable",          // 12, class 147
    "NetworkManager",             // 13, class 149
    "NetworkSessionManager",      // 14, class 155
    "NavAreaSettings",            // 15, class 126
    "PlanarPhysicsSettings",      // 16, class 19
    "VisibilitySceneData",        // 17, class 29
    "SceneRenderSettings",        // 18, class 104
    "CameraFacingSpriteSettings", // 19, class 127
    "LightmapTable",              // 20, class 157
    "NavigationSceneSettings",    // 21, class 196
};

// The instance-id arrays of the scene settings managers live under this label.
constexpr MemoryLabel kManagerTableIdArrayLabel = kMemLabelScriptHandlers;

// The runtime plays the game; editing-style shells may switch it off.
bool g_managerTableGameRunning = true;

// Makes a manager of the slot's class the way start-up does when the data lacks one: a registered object
// with a fresh run-time id, reset, awoken and named after its class. Null when the class cannot be made.
Object* managerTableCreateManager(int32_t classId) {
    Object* manager = produceObject(classId, 0, kMemLabelManagers, kCreateRegistered);
    if (manager == nullptr) {
        return nullptr;
    }
    manager->reset();
    manager->awake(kAwakeDefault);
    manager->setName(getClassName(classId).c_str());
    return manager;
}

// The first pair of exactly classId in a list sorted by class id, or null.
const StoredObjectEntry* managerTableFindFirstPair(const StoredManagerList& list, int32_t classId) {
    const StoredObjectEntry* found =
        std::lower_bound(list.begin(), list.end(), classId,
                         [](const StoredObjectEntry& entry, int32_t id) { return entry.classId < id; });
    if (found == list.end() || found->classId != classId) {
        return nullptr;
    }
    return found;
}

void managerTableAppendLine(String& text, const char* format, const String& className) {
    char line[256];
    std::snprintf(line, sizeof(line), format, className.c_str());
    text += line;
}

// The warning of start-up data that lacks global managers (formats: the package's path, the count, the
// created managers).
constexpr char kMissingManagersWarning[] =
    "The start-up data '%s' lacks %d global managers; created with their defaults: %s\n";

// Appends "<class name> (class <id>)" to the list of created managers, comma-separated.
void managerTableNoteCreated(String& created, int32_t classId) {
    char entry[256];
    std::snprintf(entry, sizeof(entry), "%s%s (class %d)", created.empty() ? "" : ", ",
                  getClassName(classId).c_str(), static_cast<int>(classId));
    created += entry;
}

} // namespace

ManagerTable& getManagerTable() {
    return g_managerTable;
}

Object* getManagerFromTable(int slot) {
    if (slot < 0 || slot >= kManagerSlotCount) {
        return nullptr;
    }
    return g_managerTable.managers[slot];
}

bool hasManagerInTable(int slot) {
    return getManagerFromTable(slot) != nullptr;
}

void setManagerInTable(int slot, Object* manager) {
    if (slot < 0 || slot >= kManagerSlotCount) {
        VIREO_REPORT_ERROR("Manager slot out of range");
        return;
    }
    g_managerTable.managers[slot] = manager;
}

void clearManagerFromTable(const Object* manager) {
    for (Object*& slot : g_managerTable.managers) {
        if (slot == manager) {
            slot = nullptr;
        }
    }
}

const char* getManagerSlotClassName(int slot) {
    if (slot < 0 || slot >= kManagerSlotCount) {
        return nullptr;
    }
    return kManagerTableSlotClassNames[slot];
}

// ---- binding --------------------------------------------------------------------------------------------

void initManagerTable() {
    initManagerClassIds(g_managerTable);
}

void initManagerClassIds(ManagerTable& table) {
    for (int32_t& classId : table.classIds) {
        classId = kNoClassId;
    }
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        table.classIds[slot] = findClassIdByName(kManagerTableSlotClassNames[slot]);
    }
}

String rebuildManagerTable() {
    DynamicArray<Object*> managers(kMemLabelTemp);
    findObjectsOfClass(ManagerBase::kClassId, &managers, false);

    String errors;
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        g_managerTable.managers[slot] = nullptr;
        const int32_t classId = g_managerTable.classIds[slot];
        if (classId == kNoClassId) {
            continue;
        }
        Object* match = nullptr;
        int matches = 0;
        for (Object* manager : managers) {
            if (isDerivedFrom(manager->getClassId(), classId)) {
                match = manager;
                ++matches;
            }
        }
        if (matches == 1) {
            g_managerTable.managers[slot] = match;
        } else if (slot <= kLastGlobalManagerSlot) {
            managerTableAppendLine(errors,
                                   matches > 1 ? "More than one manager of class %s is loaded\n"
                                               : "No manager of class %s is loaded\n",
                                   getClassName(classId));
        }
    }
    return errors;
}

// ---- stored managers ------------------------------------------------------------------------------------

void collectStoredManagers(const String& packagePath, StoredManagerList& out) {
    out.clear();
    PersistentObjectProvider* provider = getPersistentObjectProvider();
    if (provider == nullptr) {
        return;
    }
    DynamicArray<StoredObjectEntry> stored(kMemLabelTemp);
    provider->listStoredObjects(packagePath.c_str(), stored);
    for (const StoredObjectEntry& entry : stored) {
        if (isDerivedFrom(entry.classId, GlobalManager::kClassId)) {
            out.pushBack(entry);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const StoredObjectEntry& a, const StoredObjectEntry& b) {
        return a.classId < b.classId;
    });
}

Object* findStoredManager(const StoredManagerList& list, int32_t classId) {
    const StoredObjectEntry* pair = managerTableFindFirstPair(list, classId);
    if (pair == nullptr || pair->instanceId == 0) {
        return nullptr;
    }
    Object* object = ObjectReference::resolve(pair->instanceId);
    if (object == nullptr || !isDerivedFrom(object->getClassId(), kObjectClassId)) {
        return nullptr;
    }
    return object;
}

String loadEssentialManagers(const String& packagePath) {
    StoredManagerList stored(kMemLabelTemp);
    collectStoredManagers(packagePath, stored);
    for (int k = 0; k < kEssentialManagerSlotCount; ++k) {
        const int slot = kEssentialManagerSlots[k];
        const int32_t classId = g_managerTable.classIds[slot];
        Object* manager = findStoredManager(stored, classId);
        if (manager != nullptr && isDerivedFrom(manager->getClassId(), classId)) {
            g_managerTable.managers[slot] = manager;
            continue;
        }
        // Typed getters read the slot as its class: an object of another class never enters it.
        g_managerTable.managers[slot] = nullptr;
        char text[512];
        std::snprintf(text, sizeof(text),
                      "The start-up data '%s' lacks the manager of slot %d (%s, essential manager %d), or it "
                      "has the wrong class",
                      packagePath.c_str(), slot, kManagerTableSlotClassNames[slot], k);
        return String(text);
    }
    return String();
}

String createMissingManagers(const char* packagePath) {
    StoredManagerList stored(kMemLabelTemp);
    collectStoredManagers(String(packagePath != nullptr ? packagePath : ""), stored);
    String created;
    int createdCount = 0;
    for (int slot = 0; slot <= kLastGlobalManagerSlot; ++slot) {
        const int32_t classId = g_managerTable.classIds[slot];
        if (classId == kNoClassId) {
            g_managerTable.managers[slot] = nullptr;
            continue;
        }
        Object* manager = findStoredManager(stored, classId);
        if (manager == nullptr) {
            manager = managerTableCreateManager(classId);
            if (manager != nullptr) {
                managerTableNoteCreated(created, classId);
                ++createdCount;
            }
        }
        g_managerTable.managers[slot] = manager;
    }
    // Data that lacks managers is incomplete: one warning names them all.
    if (createdCount > 0) {
        logWarningPrintf(kMissingManagersWarning, packagePath != nullptr ? packagePath : "", createdCount,
                         created.c_str());
    }

    const String errors = rebuildManagerTable();
    if (!errors.empty()) {
        return String("The global managers could not be set up:\n") + errors;
    }
    if (PersistentObjectProvider* provider = getPersistentObjectProvider()) {
        provider->raiseIdCounterFloor();
    } else {
        reserveLowRuntimeIds();
    }
    return String();
}

void fillManagerTableAfterLoad(PendingObjectList& pending) {
    pending.awakeBucket(0, kAwakeLoadedOnWorker);
    pending.clearBucket(0);

    // Every live manager, grouped by exact class id and ordered by address within a class.
    DynamicArray<Object*> managers(kMemLabelTemp);
    findObjectsOfClass(ManagerBase::kClassId, &managers, false);
    std::sort(managers.begin(), managers.end(), [](Object* a, Object* b) {
        const int32_t classA = a->getClassId();
        const int32_t classB = b->getClassId();
        return classA != classB ? classA < classB : std::less<Object*>()(a, b);
    });

    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        g_managerTable.managers[slot] = nullptr;
        const int32_t classId = g_managerTable.classIds[slot];
        if (classId == kNoClassId) {
            continue;
        }
        Object** first =
            std::lower_bound(managers.begin(), managers.end(), classId,
                             [](Object* manager, int32_t id) { return manager->getClassId() < id; });
        Object** last = first;
        while (last != managers.end() && (*last)->getClassId() == classId) {
            ++last;
        }
        Object* manager = nullptr;
        if (first != last) {
            manager = *first;
            if (last - first > 1) {
                char text[256];
                std::snprintf(text, sizeof(text),
                              "More than one manager of class %s is loaded; the first is used",
                              getClassName(classId).c_str());
                VIREO_REPORT_ERROR(text);
            }
        } else {
            manager = managerTableCreateManager(classId);
            if (manager == nullptr) {
                char text[256];
                std::snprintf(text, sizeof(text), "The manager of class %s could not be created",
                              getClassName(classId).c_str());
                VIREO_REPORT_ERROR(text);
            }
        }
        g_managerTable.managers[slot] = manager;
    }
}

// ---- scene settings managers ----------------------------------------------------------------------------

void collectSceneSettingsManagerIds(DynamicArray<int32_t>& out) {
    for (Object* manager : g_managerTable.managers) {
        if (manager != nullptr && isDerivedFrom(manager->getClassId(), SceneSettingsManager::kClassId)) {
            out.pushBack(manager->getInstanceId());
        }
    }
}

void destroySceneSettingsManagers() {
    DynamicArray<int32_t> ids(kManagerTableIdArrayLabel);
    collectSceneSettingsManagerIds(ids);
    for (int32_t id : ids) {
        // A manager held by two slots is listed twice: the second look-up finds nothing and passes null.
        destroyObjectImmediately(findObjectByInstanceId(id), false);
    }
}

// ---- game state -----------------------------------------------------------------------------------------

bool isGameRunning() {
    return g_managerTableGameRunning;
}

void setGameRunning(bool running) {
    g_managerTableGameRunning = running;
}

} // namespace vireo
