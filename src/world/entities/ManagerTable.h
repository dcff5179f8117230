#pragma once
// The manager table: the process's singleton managers in 22 fixed slots. Slots 0-16 hold the global
// managers (derived from GlobalManager), which live for the whole process; slots 17-21 the scene settings
// managers (derived from SceneSettingsManager), which come with each loaded scene. Each slot is bound to
// a class by name at start-up.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/objects/PersistentObjectProvider.h"

#include <cstdint>

namespace vireo {

class Object;
class PendingObjectList;

inline constexpr int kManagerSlotCount = 22;
inline constexpr int kLastGlobalManagerSlot = 16;

enum ManagerSlot : int {
    kManagerSlotApplicationSettings = 0,
    kManagerSlotInput = 1,
    kManagerSlotNameTables = 2,
    kManagerSlotAudio = 3,
    kManagerSlotShaderLookup = 4,
    kManagerSlotScripts = 5,
    kManagerSlotShaderReferences = 6,
    kManagerSlotTime = 7,
    kManagerSlotDelayedCalls = 8,
    kManagerSlotPhysics = 9,
    kManagerSlotRuntimeOptions = 10,
    kManagerSlotQualityLevels = 11,
    kManagerSlotResourceNames = 12,
    kManagerSlotNetwork = 13,
    kManagerSlotNetworkSessions = 14,
    kManagerSlotNavAreas = 15,
    kManagerSlotPlanarPhysics = 16,
    kManagerSlotVisibility = 17,
    kManagerSlotSceneRender = 18,
    kManagerSlotCameraFacingSpriteSettings = 19,
    kManagerSlotLightmaps = 20,
    kManagerSlotNavigationScene = 21,
};

struct ManagerTable {
    Object* managers[kManagerSlotCount];
    int32_t classIds[kManagerSlotCount]; // -1 when the slot's class is not registered
};

ManagerTable& getManagerTable();
// The slot's manager or null (also for a slot outside 0-21).
Object* getManagerFromTable(int slot);
bool hasManagerInTable(int slot);
// A slot outside 0-21 is reported and ignored.
void setManagerInTable(int slot, Object* manager);
// Empties every slot that holds manager (the manager's destructor calls it).
void clearManagerFromTable(const Object* manager);

// The registered class name each slot is bound to (null outside 0-21).
const char* getManagerSlotClassName(int slot);
// The slots whose managers must come from the start-up data before anything else, in loading order.
inline constexpr int kEssentialManagerSlotCount = 5;
inline constexpr int kEssentialManagerSlots[kEssentialManagerSlotCount] = {
    kManagerSlotApplicationSettings, kManagerSlotInput, kManagerSlotRuntimeOptions,
    kManagerSlotShaderReferences, kManagerSlotQualityLevels};
// Managers made because the data lacks them are allocated under this label.
inline constexpr MemoryLabel kMemLabelManagers = kMemLabelObject;

// Binds the slots of the process table by class name (first start-up stage, after the class
// registration callbacks); the managers already in the slots stay.
void initManagerTable();
// Every class id becomes -1, then each slot takes the id registered under its class name (-1 when none).
void initManagerClassIds(ManagerTable& table);

// Rebinds every slot to the live managers: a bound slot takes the one live manager whose class derives
// from the slot's class. Empty text when every bound global slot found exactly one, else one line per
// global slot that found none or several (the scene settings slots may stay empty).
String rebuildManagerTable();

// The global managers stored in one package as (class id, instance id), sorted by class id (stable).
using StoredManagerList = DynamicArray<StoredObjectEntry>;
// Replaces out with the stored objects of the package whose classes derive from GlobalManager.
void collectStoredManagers(const String& packagePath, StoredManagerList& out);
// The object of the first pair of exactly that class id, resolved (loaded when not live yet); null when
// there is none, its id is 0, or it does not resolve to an object of a registered class.
Object* findStoredManager(const StoredManagerList& list, int32_t classId);
// Fills the essential slots from the start-up data in their order. Empty text on success; otherwise the
// first slot whose manager is missing or of the wrong class ends the loading with an error text (the
// later essential slots are left as they were).
String loadEssentialManagers(const String& packagePath);
// Completes the global slots: each takes its stored manager, or a new one when the data has none. Then
// the table is rebuilt; an error text when that fails, else the id counters are raised past the stored
// ids and the text is empty.
String createMissingManagers(const char* packagePath);
// After a load: awakes and empties the manager bucket of pending, then binds every slot to the live
// manager of exactly its class (the lowest address when several, with an error report), creating the
// missing ones.
void fillManagerTableAfterLoad(PendingObjectList& pending);

// Appends the instance ids of the slots' managers that derive from SceneSettingsManager, in slot order.
void collectSceneSettingsManagerIds(DynamicArray<int32_t>& out);
// Destroys the scene settings managers of the table at once; their destructors empty their slots.
void destroySceneSettingsManagers();

// Whether the game runs as a game (true for this runtime unless the shell or a test says otherwise).
bool isGameRunning();
void setGameRunning(bool running);

} // namespace vireo
