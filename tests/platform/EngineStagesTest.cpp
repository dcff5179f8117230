// The unloading of every object at shutdown: entities before assets, assets before managers, the
// application settings kept, and the objects marked to stay kept when asked, except content bundles and
// script assets.
#include "platform/EngineStages.h"

#include "ShellTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr int32_t kEngineStagesTestAssetClassId = 200;
// This id and the next are registered under the names ContentBundle and ScriptAsset. They are the
// two kinds of asset that go even when marked to stay.
constexpr int32_t kEngineStagesTestBundleClassId = 142;
constexpr int32_t kEngineStagesTestScriptAssetClassId = 115;

// Ids in the order of removal. Global because the hook is a function without captures.
std::vector<int32_t> g_engineStagesTestUnregistered;

// One C++ type plays all three classes: it reports whatever class id it was built with, so only
// the id can make the unloading treat two of these objects differently.
class EngineStagesTestAsset : public Object {
public:
    EngineStagesTestAsset(MemoryLabel label, ObjectCreationMode mode, int32_t id)
        : Object(label, mode), classId(id) {}
    int32_t getClassId() const override { return classId; }
    int32_t classId;
};

// A class record's factory receives only a label and a mode, so the id is a template argument, and
// each registered class gets a factory of its own.
template <int32_t Id> Object* engineStagesTestCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(EngineStagesTestAsset, label, label, mode, Id);
}

} // namespace

class EngineStagesTestFixture : public ShellTestWorld {
protected:
    void SetUp() override {
        // Set before the base SetUp so that the extra classes are already there for it to
        // register, then replaced by a function that does nothing.
        registerMoreClasses = [] {
            addClassRecord(kEngineStagesTestAssetClassId, kObjectClassId, "EngineStagesTestAsset",
                           sizeof(EngineStagesTestAsset),
                           engineStagesTestCreate<kEngineStagesTestAssetClassId>, false);
            addClassRecord(kEngineStagesTestBundleClassId, kObjectClassId, "ContentBundle",
                           sizeof(EngineStagesTestAsset),
                           engineStagesTestCreate<kEngineStagesTestBundleClassId>, false);
            addClassRecord(kEngineStagesTestScriptAssetClassId, kObjectClassId, "ScriptAsset",
                           sizeof(EngineStagesTestAsset),
                           engineStagesTestCreate<kEngineStagesTestScriptAssetClassId>, false);
        };
        ShellTestWorld::SetUp();
        registerMoreClasses = [] {};
        // Emptied and hooked only after the world stands, so that the list holds nothing from its
        // construction.
        g_engineStagesTestUnregistered.clear();
        setObjectUnregisterHook([](int32_t id) { g_engineStagesTestUnregistered.push_back(id); });
    }
    void TearDown() override {
        // Removed before the world is taken down, so that its own clean-up is not recorded.
        setObjectUnregisterHook(nullptr);
        ShellTestWorld::TearDown();
    }

    // The kind of every unregistered id, in the order they went.
    std::vector<std::string> unloadOrder() const {
        std::vector<std::string> order;
        for (int32_t id : g_engineStagesTestUnregistered) {
            auto found = kinds.find(id);
            const std::string kind = found != kinds.end() ? found->second : "other";
            if (order.empty() || order.back() != kind) {
                order.push_back(kind);
            }
        }
        return order;
    }

    // The kind has to be noted while the object is alive, since the hook later delivers nothing
    // but its id.
    Object* makeTracked(int32_t classId, const char* kind) {
        Object* object = make(classId);
        kinds[object->getInstanceId()] = kind;
        return object;
    }

    std::map<int32_t, std::string> kinds;
};

TEST_F(EngineStagesTestFixture, EntitiesGoBeforeAssetsAndAssetsBeforeManagersWhileTheSettingsStay) {
    Entity* root = makeEntity("Root", true);
    Entity* child = makeEntity("Child", false, root);
    for (Entity* entity : {root, child}) {
        kinds[entity->getInstanceId()] = "entity";
        // Components are objects with ids of their own. Left out of the map, they would turn up as
        // "other" between the entities.
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            kinds[entity->getComponentAt(i)->getInstanceId()] = "entity";
        }
    }
    makeTracked(kEngineStagesTestAssetClassId, "asset");
    makeTracked(kEngineStagesTestAssetClassId, "asset");
    // The casts give the braced list a single element type, which the loop needs.
    for (Object* manager : {static_cast<Object*>(time), static_cast<Object*>(input),
                            static_cast<Object*>(delayed), static_cast<Object*>(options)}) {
        kinds[manager->getInstanceId()] = "manager";
    }
    const int32_t settingsId = settings->getInstanceId();

    unloadAllObjects(false);
    EXPECT_EQ(unloadOrder(), (std::vector<std::string>{"entity", "asset", "manager"}));
    EXPECT_TRUE(alive(settingsId));
    EXPECT_EQ(getManagerFromTable(kManagerSlotApplicationSettings), settings);
    // The slot of a removed manager must be null again, so that nobody gets a dangling pointer
    // from the table.
    EXPECT_EQ(getManagerFromTable(kManagerSlotTime), nullptr);
    DynamicArray<int32_t> live;
    // The test classes are registered beneath kObjectClassId, so a search for it also finds what
    // is left of them. A count of 1 rules out survivors that the hook never reported.
    findInstanceIdsOfClass(kObjectClassId, &live, false);
    EXPECT_EQ(live.size(), 1u) << "only the settings are left";
}

TEST_F(EngineStagesTestFixture, KeptObjectsSurviveButNotBundlesScriptAssetsOrEntities) {
    Object* kept = make(kEngineStagesTestAssetClassId);
    Object* bundle = make(kEngineStagesTestBundleClassId);
    Object* script = make(kEngineStagesTestScriptAssetClassId);
    // The one asset left unmarked. It has the same class as the kept one, so only the flag can
    // explain their different fates.
    Object* plain = make(kEngineStagesTestAssetClassId);
    Entity* entity = makeEntity("Kept entity", false);
    // All five get the flag, but for the bundle, the script asset, the entity and the manager it
    // must make no difference.
    for (Object* object : {kept, bundle, script, static_cast<Object*>(entity), static_cast<Object*>(time)}) {
        setDontUnloadFlag(*object, true);
        EXPECT_TRUE(hasDontUnloadFlag(*object));
    }
    // Read now because most of these objects are destroyed by the next call, after which their
    // pointers must not be used.
    const int32_t keptId = kept->getInstanceId();
    const int32_t bundleId = bundle->getInstanceId();
    const int32_t scriptId = script->getInstanceId();
    const int32_t plainId = plain->getInstanceId();
    const int32_t entityId = entity->getInstanceId();
    const int32_t timeId = time->getInstanceId();

    unloadAllObjects(true);
    EXPECT_TRUE(alive(keptId));
    EXPECT_FALSE(alive(bundleId));
    EXPECT_FALSE(alive(scriptId));
    EXPECT_FALSE(alive(plainId));
    EXPECT_FALSE(alive(entityId)) << "every entity that is not persistent goes";
    EXPECT_FALSE(alive(timeId)) << "managers of slots 1-21 go";
    // The settings were never marked; they stay whatever the argument is.
    EXPECT_TRUE(alive(settings->getInstanceId()));

    // Without keeping, the marked object goes too.
    unloadAllObjects(false);
    EXPECT_FALSE(alive(keptId));
}

TEST_F(EngineStagesTestFixture, TheDontUnloadFlagIsBit17AmongTheInheritedFlags) {
    Object* object = make(kEngineStagesTestAssetClassId);
    const uint32_t before = object->getFlags();
    setDontUnloadFlag(*object, true);
    // Compared with the earlier flags as a whole, so that setting bit 17 (131072) and clearing it
    // again must leave the other bits as they were.
    EXPECT_EQ(object->getFlags(), before | (1u << 17));
    setDontUnloadFlag(*object, false);
    EXPECT_EQ(object->getFlags(), before);
}

// One preload: the library asked for and the device event that followed it.
struct EngineStagesTestPreloadCall {
    std::string library;
    std::vector<int32_t> deviceEvent; // native device set (0/1), renderer type, event
};
std::vector<EngineStagesTestPreloadCall> g_engineStagesTestPreloads;

TEST_F(EngineStagesTestFixture, ThePluginPreloadRunsOnlyWhenTheRuntimeOptionsAskForIt) {
    ShellServices services;
    services.resolveNativeLibraryForScripts = [](const char* name) -> const char* {
        // The library call opens a record and the event call completes the latest one, so a pair
        // ends up in the same record.
        g_engineStagesTestPreloads.push_back({name, {}});
        return name;
    };
    services.notifyRenderPluginsOfDeviceEvent = [](void* device, int32_t type, int32_t event) -> int32_t {
        // An event that comes before any library gets a record with an empty name. back() on an
        // empty vector would be undefined, and this way the name check fails instead.
        if (g_engineStagesTestPreloads.empty()) {
            g_engineStagesTestPreloads.push_back({"", {}});
        }
        g_engineStagesTestPreloads.back().deviceEvent = {device != nullptr ? 1 : 0, type, event};
        return 0;
    };
    setShellServices(&services);
    g_engineStagesTestPreloads.clear();

    options->switch15 = 0;
    preloadNativePlugin();
    EXPECT_TRUE(g_engineStagesTestPreloads.empty());

    options->switch15 = 1;
    preloadNativePlugin();
    // Fatal, as the next lines read element 0.
    ASSERT_EQ(g_engineStagesTestPreloads.size(), 1u);
    EXPECT_EQ(g_engineStagesTestPreloads[0].library, kPreloadedPluginLibraryName);
    // No device yet: a null native device, the null renderer type and the device-created event.
    EXPECT_EQ(g_engineStagesTestPreloads[0].deviceEvent, (std::vector<int32_t>{0, 4, 0}));

    // Without runtime options nothing is preloaded.
    g_engineStagesTestPreloads.clear();
    // Takes the options object out of the table for a single call. It is put back before the
    // check, so the rest of the test and the TearDown find the table complete.
    setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
    preloadNativePlugin();
    setManagerInTable(kManagerSlotRuntimeOptions, options);
    EXPECT_TRUE(g_engineStagesTestPreloads.empty());
    setShellServices(nullptr);
}

} // namespace vireo
