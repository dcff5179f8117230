/*
 * Binds native objects to managed wrappers in the real managed runtime and checks identity,
 * lifetime and resolution from both sides. Each test gets a new entity world with class maps and
 * script hooks, while the runtime and its class holder are shared by the whole process, so
 * teardown has to undo what was put into them. C++ calls exercise the wrapper functions directly;
 * the WrapperProbe script methods take a wrapper into managed code, where resolving it comes back
 * through an internal call. Collections are forced in between to show what keeps a wrapper alive.
 */
#include "scripting/ScriptWrappers.h"

#include "core/objects/ScriptObjectHooks.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptMethods.h"
#include "support/EntityTestWorld.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

// Stands in for a script component: an object of class 114, which never gets a wrapper of its own.
class ScriptWrappersTestScriptComponent : public Component {
public:
    ScriptWrappersTestScriptComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kScriptComponentClassId; }
    // The factory given to the class record. The first label chooses where the memory comes from
    // and the second is the constructor's argument.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ScriptWrappersTestScriptComponent, label, label, mode);
    }
};

// The binding the test scripts call: the native object's instance id, resolved as every binding does.
int32_t scriptWrappersTestNativeInstanceId(ScriptWrapper* wrapper) {
    // Asking for the root class accepts a native object of any class. For a wrapper with no native
    // object the script gets a null reference, not an id.
    return resolveScriptWrapperNative(wrapper, kObjectClassId)->getInstanceId();
}

// A weak handle to an object that nothing else references (made in its own frame, so no stack slot of the
// caller keeps it alive).
[[gnu::noinline]] uint32_t scriptWrappersTestWeakHandleToGarbage(ManagedClass* scriptClass) {
    return getManagedRuntimeApi().newWeakGcHandle(newManagedObject(scriptClass), 0);
}

class ScriptWrappersTest : public testing::Test {
protected:
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        // The runtime outlives every fixture, so the internal call is registered once per process
        // and not once per test.
        static bool registered = false;
        if (!registered) {
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.WrapperProbe::NativeInstanceId",
                reinterpret_cast<const void*>(&scriptWrappersTestNativeInstanceId));
            registered = true;
        }
        startEntityTestWorld(
            [] {
                addClassRecord(kScriptComponentClassId, Component::kClassId, "ScriptComponent",
                               sizeof(ScriptWrappersTestScriptComponent),
                               &ScriptWrappersTestScriptComponent::create, false);
            },
            nullptr);
        buildClassIdMaps(*runtime->holder);
        installScriptObjectHooks();
    }
    void TearDown() override {
        // The script side holds the kept wrapper beyond the test, so it is dropped first, while
        // the world and the hooks still exist.
        keep(nullptr);
        stopEntityTestWorld();
        // The hooks go only after the world has stopped, so objects deleted while it stops can
        // still release their wrappers.
        setScriptObjectHooks(nullptr);
        // The holder is shared by later tests. Clearing both maps discards entries for this world,
        // including any that a test overwrote.
        runtime->holder->classIdTable().clear();
        runtime->holder->managedClassMap().clear();
    }

    static Object* make(int32_t classId) {
        return produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
    }
    static std::string resolveFromScript(ScriptWrapper* wrapper) {
        // A managed reference is passed as the object pointer itself, not as the address of a
        // variable holding it; null reaches the script as a null parameter.
        void* arguments[1] = {wrapper};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("WrapperProbe", "Resolve", 1), arguments));
    }
    static void keep(ScriptWrapper* wrapper) {
        void* arguments[1] = {wrapper};
        scriptingTestInvoke(scriptingTestMethod("WrapperProbe", "Keep", 1), arguments);
    }
    static int32_t keptId() {
        return scriptingTestUnboxInt(
            scriptingTestInvoke(scriptingTestMethod("WrapperProbe", "KeptId", 0), nullptr));
    }

    ScriptingTestRuntime* runtime = nullptr;
};

TEST_F(ScriptWrappersTest, OneWrapperPerObjectSurvivesCollections) {
    Object* entity = make(Entity::kClassId);
    ScriptWrapper* wrapper = getOrCreateScriptWrapper(entity);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(getOrCreateScriptWrapper(entity), wrapper);
    EXPECT_EQ(getOrCreateScriptWrapperForReference(entity->getInstanceId()), wrapper);
    EXPECT_EQ(getScriptWrapperInstanceId(wrapper), entity->getInstanceId());
    EXPECT_EQ(wrapper->cachedObject, entity);
    EXPECT_STREQ(managedClassName(managedObjectClass(asManagedObject(wrapper))), "Entity");
    // A second bind keeps the first wrapper.
    ManagedObject* other = newManagedObjectForClassId(Entity::kClassId);
    ASSERT_NE(other, nullptr);
    // The bind returns the wrapper already in place and leaves the other one untouched, with id 0.
    EXPECT_EQ(bindScriptWrapper(asScriptWrapper(other), entity), wrapper);
    EXPECT_EQ(getScriptWrapperInstanceId(asScriptWrapper(other)), 0);

    // Repeated collections of the highest generation give the collector several chances to free or
    // move the wrapper, whose address is held here as a plain pointer.
    for (int round = 0; round < 3; ++round) {
        collectManagedGarbage(maxManagedGcGeneration());
    }
    // The pinning handle kept the wrapper alive and in place.
    EXPECT_EQ(gcHandleTarget(entity->getGcHandle()), asManagedObject(wrapper));
    EXPECT_EQ(getOrCreateScriptWrapper(entity), wrapper);
    EXPECT_EQ(resolveFromScript(wrapper), std::to_string(entity->getInstanceId()));
}

TEST_F(ScriptWrappersTest, DestroyedObjectsWrapperIsNullToScripts) {
    Object* entity = make(Entity::kClassId);
    const int32_t id = entity->getInstanceId();
    ScriptWrapper* wrapper = getOrCreateScriptWrapper(entity);
    ASSERT_NE(wrapper, nullptr);
    // Deleting the object ends the pinning, so the script's reference has to be in place
    // beforehand for the wrapper to survive the collection below.
    keep(wrapper);
    EXPECT_FALSE(scriptObjectsEqual(wrapper, nullptr));

    deleteObject(entity);
    // The id stays, the pointer is gone and the id names nothing.
    EXPECT_EQ(wrapper->cachedObject, nullptr);
    EXPECT_EQ(getScriptWrapperInstanceId(wrapper), id);
    EXPECT_TRUE(scriptObjectsEqual(wrapper, nullptr));
    EXPECT_EQ(findScriptWrapperNative(wrapper, kObjectClassId), nullptr);
    EXPECT_EQ(resolveFromScript(wrapper), "null-reference");

    // Unpinned now, the wrapper lives on while the script holds it.
    collectManagedGarbage(maxManagedGcGeneration());
    EXPECT_EQ(keptId(), id);
}

TEST_F(ScriptWrappersTest, ResolutionFallsBackToTheIdAndChecksTheClass) {
    Object* entity = make(Entity::kClassId);
    ScriptWrapper* wrapper = getOrCreateScriptWrapper(entity);
    ASSERT_NE(wrapper, nullptr);
    // Without the cached pointer the look-up has to go through the instance id. Entity itself and
    // the root class then match, while Transform is refused although the id still names a live
    // object.
    ScriptWrapper::setCachedObject(wrapper, nullptr);
    EXPECT_EQ(findScriptWrapperNative(wrapper, Entity::kClassId), entity);
    EXPECT_EQ(findScriptWrapperNative(wrapper, kObjectClassId), entity);
    EXPECT_EQ(findScriptWrapperNative(wrapper, Transform::kClassId), nullptr);
    ScriptWrapper::setCachedObject(wrapper, entity);

    // A wrapper that stands for nothing and a null wrapper are both null.
    ManagedObject* unbound = newManagedObjectForClassId(Entity::kClassId);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(findScriptWrapperNative(asScriptWrapper(unbound), kObjectClassId), nullptr);
    EXPECT_EQ(resolveFromScript(asScriptWrapper(unbound)), "null-reference");
    EXPECT_EQ(resolveFromScript(nullptr), "null-reference");
    EXPECT_EQ(getScriptWrapperInstanceId(nullptr), 0);
}

TEST_F(ScriptWrappersTest, ScriptComponentsAndUnmappedClassesGetNoWrapper) {
    EXPECT_EQ(getOrCreateScriptWrapper(nullptr), nullptr);
    Object* component = make(kScriptComponentClassId);
    EXPECT_EQ(getOrCreateScriptWrapper(component), nullptr);
    // The refusal leaves nothing half bound on the component.
    EXPECT_EQ(component->getScriptWrapper(), nullptr);

    Object* transform = make(Transform::kClassId);
    // A null entry stands for a class without a managed counterpart. The change affects the shared
    // table and lasts until teardown clears it.
    runtime->holder->classIdTable()[Transform::kClassId] = nullptr;
    EXPECT_EQ(newManagedObjectForClassId(Transform::kClassId), nullptr);
    EXPECT_EQ(getOrCreateScriptWrapper(transform), nullptr);
    EXPECT_EQ(getOrCreateScriptWrapperForReference(0), nullptr);
}

TEST_F(ScriptWrappersTest, HandleWrapperIsMadeAgainAfterItsTargetIsGone) {
    ManagedClass* scriptClass = scriptingTestClass("HandleRecordWrapper");
    EXPECT_EQ(getOrCreateHandleWrapper(nullptr, scriptClass), nullptr);
    // Zero means that no handle has been made yet; the call writes the new handle back through the
    // pointer.
    uint32_t handleWord = 0;
    {
        // A class without the wrapper fields is refused rather than written past its end.
        ScriptingTestReportCapture capture;
        EXPECT_EQ(getOrCreateHandleWrapper(&handleWord, scriptingTestClass("InvocationOther")), nullptr);
        EXPECT_EQ(handleWord, 0u);
        EXPECT_EQ(capture.reports().size(), 1u);
    }
    ManagedObject* first = getOrCreateHandleWrapper(&handleWord, scriptClass);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(handleWord, 0u);
    EXPECT_EQ(getOrCreateHandleWrapper(&handleWord, scriptClass), first);
    // Here the cached pointer is the address of the handle word, not a real object, so it must not
    // be used as one, and the word must stay where it is while the wrapper is in use.
    EXPECT_EQ(asScriptWrapper(first)->cachedObject, reinterpret_cast<Object*>(&handleWord));

    // A handle whose target is gone is freed and replaced.
    freeGcHandle(handleWord);
    // A weak handle does not keep its target alive, so it can reach the state of a handle that is
    // still allocated but whose target has been collected.
    handleWord = scriptWrappersTestWeakHandleToGarbage(scriptClass);
    // One collection may not be enough, so up to three are tried, and the assertion below stops
    // the test if the target is still there.
    for (int round = 0; round < 3 && gcHandleTarget(handleWord) != nullptr; ++round) {
        collectManagedGarbage(maxManagedGcGeneration());
    }
    ASSERT_EQ(gcHandleTarget(handleWord), nullptr);
    ManagedObject* second = getOrCreateHandleWrapper(&handleWord, scriptClass);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gcHandleTarget(handleWord), second);
    // The word is a local variable, so the replacement handle has to be freed before it goes out
    // of scope.
    freeGcHandle(handleWord);
}

} // namespace vireo
