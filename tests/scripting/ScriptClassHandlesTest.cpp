/*
 * Checks how engine classes and managed classes are matched with each other, in both directions.
 * The fixture borrows a shared script runtime, fills a fresh class registry with a small class
 * tree and builds the id maps from the two. From an engine id, a table gives the managed class or
 * that of the nearest ancestor; from a managed class, a sorted map gives the engine id on an exact
 * match, and classification also walks up the base classes. The remaining tests cover the cached
 * common classes and the reports for failed look-ups. The registry must be filled before the maps
 * are built, and the maps are emptied before the registry goes.
 */
#include "scripting/ScriptClassHandles.h"

#include "core/containers/DynamicArray.h"
#include "core/objects/ClassRegistry.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Engine classes of the mapping tests: the script-side names, the script component (114) and a class
// with no managed counterpart of its own (81, under EnableableComponent).
constexpr int32_t kClassHandlesTestListenerId = 81;

// The tests depend on the id, the base and the name; the other arguments are the same for every
// class.
void classHandlesTestRegister(int32_t id, int32_t baseId, const char* name) {
    addClassRecord(id, baseId, name, 0, nullptr, true);
}

// A tree of seven classes, each registered after its base. The ids in use have gaps, such as 3,
// which the table test relies on.
void classHandlesTestRegisterAll() {
    registerObjectClass();
    classHandlesTestRegister(2, kObjectClassId, "Component");
    classHandlesTestRegister(1, kObjectClassId, "Entity");
    classHandlesTestRegister(4, 2, "Transform");
    classHandlesTestRegister(8, 2, "EnableableComponent");
    classHandlesTestRegister(kClassHandlesTestListenerId, 8, "AudioBehaviour");
    classHandlesTestRegister(kScriptComponentClassId, 8, "ScriptComponent");
}

} // namespace

class ScriptClassHandlesTest : public testing::Test {
protected:
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        createClassRegistry();
        // One callback on the root class registers the whole tree when the callbacks run on the
        // next line.
        registerClassCallbacks(kObjectClassId, classHandlesTestRegisterAll, nullptr, nullptr, nullptr);
        runClassRegistrationCallbacks();
        buildClassIdMaps(*runtime->holder);
    }
    // The runtime and its holder are shared and outlive this fixture, so both maps are cleared by
    // hand; otherwise they would still describe a registry that is gone.
    void TearDown() override {
        runtime->holder->classIdTable().clear();
        runtime->holder->managedClassMap().clear();
        runClassCleanupCallbacks();
        destroyClassRegistry();
    }

    const CommonScriptClassTable& cache() const { return runtime->holder->commonClasses(); }
    ScriptingTestRuntime* runtime = nullptr;
};

TEST_F(ScriptClassHandlesTest, CacheHoldsEveryEntryOfTheEngineAndCoreAssemblies) {
    const CommonScriptClassTable& table = cache();
    EXPECT_STREQ(managedClassName(table.scriptComponentClass), "ScriptComponent");
    EXPECT_STREQ(managedClassName(table.scriptDataAssetClass), "ScriptDataAsset");
    EXPECT_STREQ(managedClassName(table.engineObjectClass), "Object");
    EXPECT_STREQ(managedClassNamespace(table.engineObjectClass), kEngineScriptNamespace);
    // Two classes share the short name "Object": the engine's own and System.Object. Only the
    // namespace and the pointer tell them apart.
    EXPECT_NE(table.engineObjectClass, table.coreObjectClass);
    EXPECT_STREQ(managedClassNamespace(table.coreObjectClass), "System");
    EXPECT_EQ(table.builtinObjectClass, table.coreObjectClass);
    EXPECT_EQ(managedElementClass(table.stringArrayClass), table.stringClass);
    for (ManagedClass* entry :
         {table.enableableComponentClass, table.componentClass, table.entityClass, table.transformClass,
          table.int32Class, table.singleClass, table.doubleClass, table.booleanClass, table.byteClass,
          table.charClass, table.int64Class, table.typeClass, table.arrayClass, table.enumClass,
          table.exceptionClass, table.listClass}) {
        EXPECT_NE(entry, nullptr);
    }
    EXPECT_FALSE(table.exceptionDetailsMethod.isEmpty());
    // Not an instance method, so it is called without a target object.
    EXPECT_FALSE(table.exceptionDetailsMethod.isInstance);
    EXPECT_FALSE(table.formatStackTraceMethod.isEmpty());
}

TEST_F(ScriptClassHandlesTest, MissingClassesAndMethodsAreReportedOneByOne) {
    ScriptingTestReportCapture capture;
    EXPECT_EQ(findCachedClass("NoSuchClass", kEngineScriptAssemblyName, kEngineScriptNamespace), nullptr);
    EXPECT_EQ(findCachedClass("Object", "NoSuchAssembly.dll", kEngineScriptNamespace), nullptr);
    // Starts with a made-up pointer and the instance mark set, so the checks below prove that a
    // failed search clears both. The pointer is never followed here.
    ScriptMethodHandle handle{reinterpret_cast<ManagedMethod*>(1), true};
    findCachedMethod(handle, "NoSuchMethod", kEngineScriptNamespace, kScriptDiagnosticsClassName,
                     kEngineScriptAssemblyName);
    EXPECT_TRUE(handle.isEmpty());
    EXPECT_FALSE(handle.isInstance);
    // Three failed look-ups give three reports in the order of the calls, each naming the part
    // that was not found.
    ASSERT_EQ(capture.reports().size(), 3u);
    EXPECT_NE(capture.reports()[0].text.find("NoSuchClass"), std::string::npos);
    EXPECT_NE(capture.reports()[1].text.find("NoSuchAssembly.dll"), std::string::npos);
    EXPECT_NE(capture.reports()[2].text.find("NoSuchMethod"), std::string::npos);
    for (const ScriptingTestReport& report : capture.reports()) {
        EXPECT_EQ(report.flags & kDiagnosticError, kDiagnosticError);
    }
}

TEST_F(ScriptClassHandlesTest, ClassIdTableFallsBackToTheNearestAncestor) {
    DynamicArray<ManagedClass*>& table = runtime->holder->classIdTable();
    // The table is indexed by the class id itself, so it needs one slot more than the highest id:
    // 115 for id 114.
    ASSERT_EQ(table.size(), static_cast<size_t>(kScriptComponentClassId + 1));
    EXPECT_EQ(getCachedScriptClass(kObjectClassId), cache().engineObjectClass);
    EXPECT_EQ(getCachedScriptClass(4), cache().transformClass);
    EXPECT_EQ(getCachedScriptClass(kScriptComponentClassId), cache().scriptComponentClass);
    // Id 81 has no managed class of its own, so it gets that of its parent, id 8.
    EXPECT_EQ(getCachedScriptClass(kClassHandlesTestListenerId), cache().enableableComponentClass);
    // An id that no class uses stays empty; ids outside the table have no class.
    EXPECT_EQ(getCachedScriptClass(3), nullptr);
    EXPECT_EQ(getCachedScriptClass(kScriptComponentClassId + 1), nullptr);
    EXPECT_EQ(getCachedScriptClass(-1), nullptr);
}

TEST_F(ScriptClassHandlesTest, ManagedClassMapHoldsOnlyOwnCounterpartsSorted) {
    const ManagedClassMap& map = runtime->holder->managedClassMap();
    // Seven engine classes are registered, but AudioBehaviour only borrows its parent's managed
    // class and is left out. With it, EnableableComponent would have two ids.
    EXPECT_EQ(map.size(), 6u);
    for (size_t i = 1; i < map.size(); ++i) {
        // Strictly rising addresses: the map is ordered for searching and holds no class twice.
        EXPECT_LT(reinterpret_cast<uintptr_t>(map[i - 1].first), reinterpret_cast<uintptr_t>(map[i].first));
    }
    EXPECT_EQ(engineClassIdOfManagedClass(cache().transformClass), 4);
    EXPECT_EQ(engineClassIdOfManagedClass(cache().enableableComponentClass), 8);
    EXPECT_EQ(engineClassIdOfManagedClass(cache().engineObjectClass), kObjectClassId);
    // This look-up is exact and does not try base classes; -1 means that the class is not in the
    // map.
    EXPECT_EQ(engineClassIdOfManagedClass(scriptingTestClass("PlainHelper")), -1);
    EXPECT_EQ(engineClassIdOfManagedClass(cache().coreObjectClass), -1);
}

TEST_F(ScriptClassHandlesTest, ManagedClassesClassifyAsTheirEngineClass) {
    EXPECT_EQ(classifyManagedClass(scriptingTestClass("PlayerScript")), kScriptComponentClassId);
    // Data asset classes get the script component's id as well, although they derive from another
    // managed class.
    EXPECT_EQ(classifyManagedClass(scriptingTestClass("SettingsData")), kScriptComponentClassId);
    EXPECT_EQ(classifyManagedClass(cache().scriptDataAssetClass), kScriptComponentClassId);
    // A script class below Transform takes the id of the nearest base found in the map, here 4.
    EXPECT_EQ(classifyManagedClass(scriptingTestClass("CustomTransform")), 4);
    EXPECT_EQ(classifyManagedClass(cache().transformClass), 4);
    EXPECT_EQ(classifyManagedClass(cache().engineObjectClass), kObjectClassId);
    EXPECT_EQ(classifyManagedClass(scriptingTestClass("PlainHelper")), -1);
    // The walk from String ends at System.Object, which is not the engine's Object and has no
    // entry, so the answer is -1.
    EXPECT_EQ(classifyManagedClass(cache().stringClass), -1);
}

} // namespace vireo
