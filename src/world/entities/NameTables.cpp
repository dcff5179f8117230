/*
 * Keeps tag and layer names in process-wide tables that answer in both directions: two maps for
 * tags, and a map plus a fixed array for layers. createNameTables and destroyNameTables are hooked
 * to process start-up and exit, and the registering functions need the maps to exist, while the
 * look-ups answer -1 or an empty string without them. In each direction the first entry wins, so
 * resetNameTablesToDefaults empties everything before it registers the built-in names again
 * through the same functions that other callers use.
 */
#include "world/entities/NameTables.h"

#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/Object.h"
#include "core/startup/StartupCallbacks.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NameTableManager.h"

#include <cstdio>

namespace vireo {

namespace {

using NameTablesTagIdsByName = TreeMap<String, int32_t, kMemLabelNameTables>;
using NameTablesTagNamesById = TreeMap<uint32_t, String, kMemLabelNameTables>;
using NameTablesLayerIndexByName = TreeMap<String, int32_t, kMemLabelNameTables>;

NameTablesTagIdsByName* g_nameTablesTagIdsByName = nullptr;
NameTablesTagNamesById* g_nameTablesTagNamesById = nullptr;
NameTablesLayerIndexByName* g_nameTablesLayerIndexByName = nullptr;
// Indexed by layer number and not allocated with the maps, so getLayerName needs no check that the
// tables exist.
String g_nameTablesLayerNames[kLayerCount];
// What the look-ups answer for unknown ids and layers.
String g_nameTablesEmptyString;

struct NameTablesBuiltinTag {
    int32_t id;
    const char* name;
};

// The built-in tags in registration order (no built-in tag has id 4).
constexpr NameTablesBuiltinTag kNameTablesBuiltinTags[] = {
    {0, "None"},
    {1, "SpawnPoint"},
    {2, "Goal"},
    {3, "AuthoringOnly"},
    {5, "PrimaryCamera"},
    {7, "InputController"},
    {6, "PlayerCharacter"},
};

struct NameTablesBuiltinLayer {
    int32_t layer;
    const char* name;
};

// The named built-in layers (layers 3, 6 and 7 are built in but unnamed).
constexpr NameTablesBuiltinLayer kNameTablesBuiltinLayers[] = {
    {0, "Base"}, {1, "SeeThroughEffects"}, {2, "NoRayHits"}, {4, "Liquid"}, {5, "Interface"},
};

// Reports name the NameTableManager of the manager table, when there is one.
int32_t nameTablesReportInstanceId() {
    const Object* manager = getManagerFromTable(kManagerSlotNameTables);
    return manager != nullptr ? manager->getInstanceId() : 0;
}

// The format must take the name as %s first and the number as %d second, because the arguments are
// passed in that fixed order. A text longer than the buffer is cut at 511 characters.
void nameTablesLogRefusal(const char* format, const String& name, int32_t number) {
    char text[512];
    std::snprintf(text, sizeof(text), format, name.c_str(), static_cast<int>(number));
    VIREO_REPORT(text, kDiagnosticLog, nameTablesReportInstanceId());
}

// The caller hands in its own __LINE__, so the report points at the registering function and not
// at this helper.
bool nameTablesCheckExist(int line) {
    if (nameTablesExist()) {
        return true;
    }
    reportDiagnostic("The tag and layer tables do not exist; the name is not registered", nullptr, __FILE__,
                     line, kDiagnosticError, 0, 0);
    return false;
}

void nameTablesReleaseLayerNames() {
    for (String& name : g_nameTablesLayerNames) {
        // Swapping with a temporary hands the old storage to the temporary, which frees it at the
        // end of the statement.
        String().swap(name);
    }
}

// Made once at process start-up, before any name is registered; freed at exit.
VIREO_REGISTER_STARTUP_CALLBACK(createNameTables, destroyNameTables, 12);

} // namespace

// The two directions are filled independently. With id 5 already named PrimaryCamera, registering
// "Extra" with 5 makes findTagId("Extra") answer 5, while getTagName(5) still answers
// "PrimaryCamera" and one refusal is logged.
void registerTag(const String& name, int32_t id) {
    if (!nameTablesCheckExist(__LINE__)) {
        return;
    }
    if (!g_nameTablesTagIdsByName->emplace(name, id).second && !name.empty()) {
        nameTablesLogRefusal("The tag name '%s' is used twice; it keeps its first id (not %d)", name, id);
    }
    // The id map is keyed unsigned, so a negative id sorts after all non-negative ones: -1 becomes
    // 4294967295. getTagName makes the same cast and therefore finds it again.
    if (!g_nameTablesTagNamesById->emplace(static_cast<uint32_t>(id), name).second) {
        nameTablesLogRefusal("The tag '%s' cannot take id %d: the id names another tag", name, id);
    }
}

void registerLayerName(int32_t layer, const String& name) {
    // This check must come before the array access below, since the layer is used there as an
    // index without another test.
    if (layer < 0 || layer >= kLayerCount) {
        char text[512];
        std::snprintf(text, sizeof(text), "Layer %d of the name '%s' is outside 0-31",
                      static_cast<int>(layer), name.c_str());
        VIREO_REPORT(text, kDiagnosticError, nameTablesReportInstanceId());
        return;
    }
    if (!nameTablesCheckExist(__LINE__)) {
        return;
    }
    if (!g_nameTablesLayerIndexByName->emplace(name, layer).second && !name.empty()) {
        nameTablesLogRefusal("The layer name '%s' is used twice; it keeps its first layer (not %d)", name,
                             layer);
    }
    String& stored = g_nameTablesLayerNames[layer];
    // An empty string means "no name", so registering an empty name leaves the layer free for a
    // later one.
    if (stored.empty()) {
        stored = name;
    } else {
        nameTablesLogRefusal("The layer name '%s' is not used: layer %d has a name already", name, layer);
    }
}

// The reference points into the map or at the shared empty string. Copy the text if it must
// outlast a reset or the destruction of the tables.
const String& getTagName(int32_t id) {
    if (g_nameTablesTagNamesById == nullptr) {
        return g_nameTablesEmptyString;
    }
    const auto found = g_nameTablesTagNamesById->find(static_cast<uint32_t>(id));
    return found != g_nameTablesTagNamesById->end() ? found->second : g_nameTablesEmptyString;
}

int32_t findTagId(const String& name) {
    if (g_nameTablesTagIdsByName == nullptr) {
        return -1;
    }
    const auto found = g_nameTablesTagIdsByName->find(name);
    return found != g_nameTablesTagIdsByName->end() ? found->second : -1;
}

const String& getLayerName(uint32_t layer) {
    // The parameter is unsigned, so one comparison is enough: a caller's -1 arrives as 4294967295
    // and is refused here too.
    if (layer >= static_cast<uint32_t>(kLayerCount)) {
        char text[128];
        std::snprintf(text, sizeof(text), "Layer %u is outside 0-31", layer);
        VIREO_REPORT_ERROR(text);
        return g_nameTablesEmptyString;
    }
    return g_nameTablesLayerNames[layer];
}

int32_t findLayerIndex(const String& name) {
    if (g_nameTablesLayerIndexByName == nullptr) {
        return -1;
    }
    const auto found = g_nameTablesLayerIndexByName->find(name);
    return found != g_nameTablesLayerIndexByName->end() ? found->second : -1;
}

void collectTagNamesInRange(uint32_t firstId, uint32_t lastId, StringVector& out) {
    if (g_nameTablesTagNamesById == nullptr || firstId > lastId) {
        return;
    }
    // upper_bound gives the first id beyond lastId, which makes the range inclusive. For ids 5, 6
    // and 7 and the range 5 to 6, the walk starts at 5 and stops before 7.
    const auto end = g_nameTablesTagNamesById->upper_bound(lastId);
    for (auto it = g_nameTablesTagNamesById->lower_bound(firstId); it != end; ++it) {
        out.pushBack(it->second);
    }
}

void createNameTables() {
    // Each map is tested by itself, so a call adds just the maps that are absent and leaves filled
    // ones untouched.
    if (g_nameTablesTagIdsByName == nullptr) {
        g_nameTablesTagIdsByName = VIREO_NEW(NameTablesTagIdsByName, kMemLabelNameTables);
    }
    if (g_nameTablesTagNamesById == nullptr) {
        g_nameTablesTagNamesById = VIREO_NEW(NameTablesTagNamesById, kMemLabelNameTables);
    }
    if (g_nameTablesLayerIndexByName == nullptr) {
        g_nameTablesLayerIndexByName = VIREO_NEW(NameTablesLayerIndexByName, kMemLabelNameTables);
    }
}

void destroyNameTables() {
    VIREO_DELETE(g_nameTablesTagIdsByName, kMemLabelNameTables);
    VIREO_DELETE(g_nameTablesTagNamesById, kMemLabelNameTables);
    VIREO_DELETE(g_nameTablesLayerIndexByName, kMemLabelNameTables);
    // Null pointers send later look-ups down their "no tables" path and let createNameTables build
    // new maps.
    g_nameTablesTagIdsByName = nullptr;
    g_nameTablesTagNamesById = nullptr;
    g_nameTablesLayerIndexByName = nullptr;
    nameTablesReleaseLayerNames();
    String().swap(g_nameTablesEmptyString);
}

bool nameTablesExist() {
    return g_nameTablesTagIdsByName != nullptr && g_nameTablesTagNamesById != nullptr &&
           g_nameTablesLayerIndexByName != nullptr;
}

// The maps themselves stay allocated. If they do not exist, the clearing is skipped and each
// registration below reports and returns.
void resetNameTablesToDefaults() {
    if (g_nameTablesTagIdsByName != nullptr) {
        g_nameTablesTagIdsByName->clear();
    }
    if (g_nameTablesTagNamesById != nullptr) {
        g_nameTablesTagNamesById->clear();
    }
    if (g_nameTablesLayerIndexByName != nullptr) {
        g_nameTablesLayerIndexByName->clear();
    }
    nameTablesReleaseLayerNames();

    // Without a manager this step is skipped, and the names are still reset.
    if (NameTableManager* manager = getNameTableManager()) {
        manager->resetDrawOrderGroups();
    }

    for (const NameTablesBuiltinTag& tag : kNameTablesBuiltinTags) {
        registerTag(String(tag.name), tag.id);
    }
    for (const NameTablesBuiltinLayer& layer : kNameTablesBuiltinLayers) {
        registerLayerName(layer.layer, String(layer.name));
    }
}

} // namespace vireo
