// Script objects, built-in resources, coroutine handles and the empty string list as scripts reach them
// through the registered bindings: a script-object class name makes an entity-free object with an id, an
// unknown name and a behaviour class make nothing and say so; a null type and an empty resource name
// raise, an unknown resource is null; a coroutine handle let go of by the script releases its record once
// (again, later, and through the handle's finalizer nothing happens), a null handle does nothing; the empty
// string list is an array of no elements; the graphics device's three texts; the operating system's and the
// processor's texts as the shell describes them; an entity's instance id read through its script object (0
// for null); layer names of 0 and 31, 32 and -1 reported and empty, the layer of a name and -1 for an
// unknown one; an entity destroyed at once, null and the same entity again doing nothing; the call that
// writes 0 and the empty string into its variables; objects registered under resource paths: found by path
// in any letter case and by type (an entity's component of the type in its place), every match of a folder
// in path order (a folder "a" holds "a" and "a/b", not "ab"), entries of id 0 or of nothing skipped, a null
// type raising, each object looked at recorded as loaded through the table; a background load of a path
// holding its request, the path and the type; an empty background operation queued on the loader.
#include "core/objects/InstanceIds.h"
#include "gfx/device/GraphicsCaps.h"
#include "platform/ShellBindingTable.h"
#include "platform/SystemInformation.h"
#include "resources/BackgroundLoader.h"
#include "resources/BuiltinResources.h"
#include "resources/ResourceNameTable.h"
#include "resources/SceneLoadOperation.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NameTables.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace vireo {

class ResourceBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Reset", 0), nullptr);
    }

    void TearDown() override {
        scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Reset", 0), nullptr);
        ScriptComponentTestWorld::TearDown();
    }

    static std::string create(const char* className) {
        void* arguments[1] = {newManagedString(className)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "Create", 1), arguments));
    }

    static std::string builtin(bool nullType, const char* name) {
        uint8_t flag = nullType ? 1 : 0;
        void* arguments[2] = {&flag, newManagedString(name)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "Builtin", 2), arguments));
    }

    static void release(ManagedObject* handle) {
        void* arguments[1] = {handle};
        scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "Release", 1), arguments);
    }

    static ScriptCoroutine* recordOf(ManagedObject* coroutine) {
        ScriptCoroutine* record = nullptr;
        std::memcpy(&record, reinterpret_cast<char*>(coroutine) + kManagedObjectHeaderSize, sizeof(record));
        return record;
    }

    // A coroutine of two steps started on a new script; its handle.
    ManagedObject* startTwoSteps() {
        ScriptComponent* component = addScript(makeEntity(), "BehaviourProbeScript");
        void* stepArguments[1] = {newManagedString("s")};
        ManagedObject* steps =
            scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "MakeSteps", 1), stepArguments);
        void* arguments[6] = {
            component->instance(), newManagedString("StartEnumerator"), nullptr, &zero, &zero, steps};
        EXPECT_EQ(scriptingTestText(
                      scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Call", 6), arguments)),
                  "coroutine");
        return scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "LastHandle", 0), nullptr);
    }

    float zero = 0.0f;
};

TEST_F(ResourceBindingsTest, AScriptObjectClassNameMakesAnEntityFreeObjectAndOtherNamesNothing) {
    createScriptAssetForClass(testClass("SettingsData"));
    createScriptAssetForClass(testClass("PlayerScript"));
    {
        ScriptingTestReportCapture capture;
        EXPECT_EQ(create("SettingsData"), "SettingsData id");
        EXPECT_TRUE(capture.reports().empty());
    }
    for (const char* name : {"NoSuchScriptObject", "PlayerScript", ""}) {
        SCOPED_TRACE(name);
        ScriptingTestReportCapture capture;
        EXPECT_EQ(create(name), "null");
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_TRUE(capture.reports()[0].flags & kDiagnosticError);
    }
}

TEST_F(ResourceBindingsTest, ABuiltinResourceNeedsATypeAndANameAndAnUnknownOneIsNull) {
    EXPECT_EQ(builtin(true, "anything"), "NullReferenceException");
    EXPECT_EQ(builtin(false, ""), "ArgumentException");
    // Without the index, and with an index that has no such entry.
    EXPECT_EQ(builtin(false, "no such texture"), "null");
    createBuiltinResourceIndex();
    EXPECT_EQ(builtin(false, "no such texture"), "null");
    EXPECT_EQ(builtin(true, ""), "NullReferenceException");
    destroyBuiltinResourceIndex();
}

TEST_F(ResourceBindingsTest, ACoroutineHandleLetGoOfByTheScriptReleasesItsRecordOnce) {
    const size_t before = getScriptCoroutineRecordCount();
    ManagedObject* handle = startTwoSteps();
    ASSERT_NE(handle, nullptr);
    ScriptCoroutine* record = recordOf(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->managedObjectFlag, 0);
    // Finished, the record stays while the handle holds it.
    runFrame();
    runFrame();
    EXPECT_TRUE(record->done);
    EXPECT_EQ(getScriptCoroutineRecordCount(), before + 1);
    // The script lets go: the record goes and the handle forgets it, so a second release, the finalizer
    // and the fixture's own release find nothing.
    release(handle);
    EXPECT_EQ(recordOf(handle), nullptr);
    EXPECT_EQ(getScriptCoroutineRecordCount(), before);
    release(handle);
    release(nullptr);
    scriptingTestReleaseCoroutineObject(handle);
    scriptingTestCollectAndFinalize();
    drainCoroutineManagedReleases();
    EXPECT_EQ(getScriptCoroutineRecordCount(), before);
}

TEST_F(ResourceBindingsTest, ARunningCoroutineLetGoOfByTheScriptEndsItsRecordWhenItFinishes) {
    const size_t before = getScriptCoroutineRecordCount();
    ManagedObject* handle = startTwoSteps();
    ScriptCoroutine* record = recordOf(handle);
    ASSERT_NE(record, nullptr);
    release(handle);
    EXPECT_EQ(recordOf(handle), nullptr);
    EXPECT_EQ(record->managedObjectFlag, 0);
    runFrame();
    runFrame();
    EXPECT_EQ(getScriptCoroutineRecordCount(), before);
}

TEST_F(ResourceBindingsTest, TheEmptyStringListHasNoElements) {
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "EmptyList", 0), nullptr)),
              "0");
}

TEST_F(ResourceBindingsTest, TheGraphicsDeviceTextsAreTheCapsTexts) {
    GraphicsCaps& caps = getGraphicsCaps();
    const GraphicsCaps kept = caps;
    caps.rendererName = "Probe Renderer";
    caps.vendorName = "Probe Vendor";
    caps.versionText = "Probe 1.2";
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("ResourceBindingProbe", "DeviceTexts", 0), nullptr)),
              "Probe Renderer|Probe Vendor|Probe 1.2");
    caps = kept;
}

TEST_F(ResourceBindingsTest, TheMachineTextsAreTheShellsDescription) {
    installShellBindingServices();
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("ResourceBindingProbe", "MachineTexts", 0), nullptr)),
              std::string(getOperatingSystemDescription().c_str()) + "|" + getProcessorName().c_str());
}

TEST_F(ResourceBindingsTest, AScriptObjectGivesItsEngineObjectsInstanceId) {
    Entity* entity = makeEntity();
    void* arguments[1] = {asManagedObject(getOrCreateScriptWrapper(entity))};
    ManagedObject* boxed =
        scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "InstanceIdOf", 1), arguments);
    ASSERT_NE(boxed, nullptr);
    int32_t id = 0;
    std::memcpy(&id, reinterpret_cast<char*>(boxed) + kManagedObjectHeaderSize, sizeof(id));
    EXPECT_EQ(id, entity->getInstanceId());
    void* none[1] = {nullptr};
    boxed = scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "InstanceIdOf", 1), none);
    ASSERT_NE(boxed, nullptr);
    std::memcpy(&id, reinterpret_cast<char*>(boxed) + kManagedObjectHeaderSize, sizeof(id));
    EXPECT_EQ(id, 0);
}

TEST_F(ResourceBindingsTest, LayerNamesAreReadByNumberAndFoundByName) {
    const bool madeTables = !nameTablesExist();
    if (madeTables) {
        createNameTables();
    }
    const String keptFirst = getLayerName(0);
    const String keptLast = getLayerName(31);
    registerLayerName(0, String("Ground"));
    registerLayerName(31, String("Topmost"));
    struct Case {
        int32_t layer;
        const char* name;
        const char* expected;
        bool reported;
    };
    const Case cases[] = {
        {0, "Ground", "[Ground] 0", false},
        {31, "Topmost", "[Topmost] 31", false},
        {32, "Nowhere", "[] -1", true},
        {-1, "", "[] -1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        ScriptingTestReportCapture capture;
        int32_t layer = c.layer;
        void* arguments[2] = {&layer, newManagedString(c.name)};
        EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                      scriptingTestMethod("ResourceBindingProbe", "Layer", 2), arguments)),
                  c.expected);
        EXPECT_EQ(!capture.reports().empty(), c.reported);
    }
    if (madeTables) {
        destroyNameTables();
    } else {
        registerLayerName(0, keptFirst);
        registerLayerName(31, keptLast);
    }
}

TEST_F(ResourceBindingsTest, AnObjectIsDestroyedAtOnceAndNullOrAGoneOneDoNothing) {
    Entity* entity = makeEntity();
    const int32_t id = entity->getInstanceId();
    ManagedObject* wrapper = asManagedObject(getOrCreateScriptWrapper(entity));
    void* arguments[1] = {wrapper};
    scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "DestroyNow", 1), arguments);
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "DestroyNow", 1), arguments);
    void* none[1] = {nullptr};
    scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "DestroyNow", 1), none);
}

TEST_F(ResourceBindingsTest, TheNothingCallWritesZeroAndTheEmptyString) {
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "Nothing", 0), nullptr)),
              "0|[]");
}

// Three entities registered under "a" (with a script component), "a/b" and "ab", and entries that
// name no object ("c": id 0, "d": an id nothing has).
class ResourcePathBindingsTest : public ResourceBindingsTest {
protected:
    void SetUp() override {
        ResourceBindingsTest::SetUp();
        kept = getManagerFromTable(kManagerSlotResourceNames);
        table = std::make_unique<ResourceNameTable>(kMemLabelObject, kCreateForLoad);
        first = makeEntity();
        component = addScript(first, "BehaviourProbeScript");
        second = makeEntity();
        third = makeEntity();
        table->names.emplace(String("a"), ObjectReference{first->getInstanceId()});
        table->names.emplace(String("a/b"), ObjectReference{second->getInstanceId()});
        table->names.emplace(String("ab"), ObjectReference{third->getInstanceId()});
        table->names.emplace(String("c"), ObjectReference{0});
        table->names.emplace(String("d"), ObjectReference{-987654});
        setManagerInTable(kManagerSlotResourceNames, table.get());
    }

    void TearDown() override {
        shutdownBackgroundLoader();
        setManagerInTable(kManagerSlotResourceNames, kept);
        table.reset();
        ResourceBindingsTest::TearDown();
    }

    static std::string call(const char* method, const char* path, int32_t kind) {
        void* arguments[2] = {newManagedString(path), &kind};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", method, 2), arguments));
    }

    static std::string id(Object* object) { return std::to_string(object->getInstanceId()); }

    // The handle's native request.
    static LoadRequest* requestOf(ManagedObject* handle) {
        LoadRequest* request = nullptr;
        std::memcpy(&request, reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, sizeof(request));
        return request;
    }

    static ManagedObject* field(ManagedObject* handle, const char* name) {
        ManagedField* found = getManagedRuntimeApi().findFieldByName(managedObjectClass(handle), name);
        EXPECT_NE(found, nullptr) << name;
        ManagedObject* value = nullptr;
        if (found != nullptr) {
            std::memcpy(&value, reinterpret_cast<char*>(handle) + managedFieldOffset(found), sizeof(value));
        }
        return value;
    }

    Object* kept = nullptr;
    std::unique_ptr<ResourceNameTable> table;
    Entity* first = nullptr;
    ScriptComponent* component = nullptr;
    Entity* second = nullptr;
    Entity* third = nullptr;
};

// Type kinds of the probe: 0 null, 1 Entity, 2 the probe's script class, 3 Texture.
TEST_F(ResourcePathBindingsTest, AnObjectIsFoundByItsPathInAnyLetterCaseAndByType) {
    struct Case {
        const char* path;
        int32_t kind;
        std::string expected;
    };
    const Case cases[] = {
        {"a", 1, id(first)},
        {"A", 1, id(first)},
        {"a/B", 1, id(second)},
        {"a", 2, id(component)},
        {"a/b", 2, "null"},
        {"a", 3, "null"},
        {"a/", 1, "null"},
        {"zz", 1, "null"},
        {"c", 1, "null"},
        {"d", 1, "null"},
        {"a", 0, "NullReferenceException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.kind));
        EXPECT_EQ(call("LoadAtPath", c.path, c.kind), c.expected);
    }
    // Looked at, matching or not.
    EXPECT_TRUE(table->wasLoadedThroughTable(first->getInstanceId()));
    EXPECT_TRUE(table->wasLoadedThroughTable(second->getInstanceId()));
    EXPECT_FALSE(table->wasLoadedThroughTable(third->getInstanceId()));
}

TEST_F(ResourcePathBindingsTest, AFolderGivesEveryMatchBelowItInPathOrder) {
    struct Case {
        const char* folder;
        int32_t kind;
        std::string expected;
    };
    const Case cases[] = {
        {"a", 1, id(first) + "," + id(second)},
        {"A", 1, id(first) + "," + id(second)},
        {"a/", 1, id(second)},
        {"", 1, id(first) + "," + id(second) + "," + id(third)},
        {"a", 2, id(component)},
        {"a", 3, ""},
        {"b", 1, ""},
        {"a", 0, "NullReferenceException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.kind));
        EXPECT_EQ(call("LoadAllInFolder", c.folder, c.kind), c.expected);
    }
    EXPECT_TRUE(table->wasLoadedThroughTable(third->getInstanceId()));
}

TEST_F(ResourcePathBindingsTest, ABackgroundLoadOfAPathHoldsItsRequestThePathAndTheType) {
    const size_t queuedBefore = getBackgroundLoader()->queuedCount();
    ManagedString* path = newManagedString("A/B");
    int32_t kind = 1;
    void* arguments[2] = {path, &kind};
    ManagedObject* handle =
        scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "LoadPathAsync", 2), arguments);
    ASSERT_NE(handle, nullptr);
    auto* request = dynamic_cast<SceneLoadOperation*>(requestOf(handle));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(getBackgroundLoader()->queuedCount(), queuedBefore + 1);
    ASSERT_EQ(request->ids.size(), 1u);
    EXPECT_EQ(request->ids[0], second->getInstanceId());
    EXPECT_EQ(field(handle, "path"), reinterpret_cast<ManagedObject*>(path));
    ManagedObject* type = field(handle, "requestedType");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(classFromTypeObject(type),
              managedObjectClass(asManagedObject(getOrCreateScriptWrapper(first))));
    // A path the table does not know gives a finished request that is not queued.
    void* unknown[2] = {newManagedString("nowhere"), &kind};
    handle = scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "LoadPathAsync", 2), unknown);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(requestOf(handle), nullptr);
    EXPECT_TRUE(requestOf(handle)->isDone());
    EXPECT_EQ(getBackgroundLoader()->queuedCount(), queuedBefore + 1);
}

TEST_F(ResourcePathBindingsTest, AnEmptyBackgroundOperationIsQueuedOnTheLoader) {
    const size_t queuedBefore = getBackgroundLoader()->queuedCount();
    ManagedObject* handle =
        scriptingTestInvoke(scriptingTestMethod("ResourceBindingProbe", "EmptyOperation", 0), nullptr);
    ASSERT_NE(handle, nullptr);
    LoadRequest* request = requestOf(handle);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(dynamic_cast<SceneLoadOperation*>(request), nullptr);
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(getBackgroundLoader()->queuedCount(), queuedBefore + 1);
    // The handle's reference and the queue's.
    EXPECT_EQ(request->getReferenceCount(), 2);
}

} // namespace vireo
