#pragma once
// The world of the script component and coroutine tests: the entity test world with the real script
// component class and its message fallback, the script manager in its slot with the engine assembly and
// the test scripts loaded, a time manager and a delayed-call manager, the update lists, and a frame that
// runs the lists and the delayed-call passes in the order the engine's frame runs them.

#include "core/objects/ScriptObjectHooks.h"
#include "resources/ResourceNameTable.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptMessages.h"
#include "scripting/ScriptWrappers.h"
#include "support/EntityTestWorld.h"
#include "system/FileSystem.h"
#include "world/ComponentUpdateList.h"
#include "world/DelayedCallManager.h"
#include "world/TimeManager.h"
#include "world/components/ObjectDestruction.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/ManagerTable.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

inline void scriptComponentWorldDestroySelf(ScriptWrapper* self, float delay) {
    destroyObjectFromScript(getScriptWrapperInstanceId(self), delay);
}

inline void scriptComponentWorldDestroySelfNow(ScriptWrapper* self) {
    destroyObjectImmediately(findScriptWrapperNative(self, kScriptComponentClassId), true);
}

// The script world's managers: the wrapper hooks, the data and native-library folders, the script manager
// in its slot with the engine assembly and the test scripts loaded, the time and delayed-call managers,
// and the game running. False when the assemblies do not load.
inline bool scriptComponentWorldStartManagers(ScriptingTestRuntime& runtime, ScriptManager*& scripts,
                                              TimeManager*& time, DelayedCallManager*& calls) {
    installScriptObjectHooks();
    setBaseFolder(runtime.scratchFolder);
    setScriptNativeLibraryFolder(String(runtime.managedFolder.c_str()));
    scripts = static_cast<ScriptManager*>(
        produceObject(ScriptManager::kClassId, 0, kMemLabelScripting, kCreateRegistered));
    setManagerInTable(kManagerSlotScripts, scripts);
    scripts->assemblyNames.pushBack(String(kEngineScriptAssemblyName));
    scripts->assemblyNames.pushBack(String());
    scripts->assemblyNames.pushBack(String(kScriptingTestAssemblyName));
    if (scripts->reloadAssemblies() != kReloadSucceeded) {
        return false;
    }
    time = static_cast<TimeManager*>(
        produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    calls = static_cast<DelayedCallManager*>(
        produceObject(DelayedCallManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    setManagerInTable(kManagerSlotTime, time);
    setManagerInTable(kManagerSlotDelayedCalls, calls);
    setGameRunning(true);
    return true;
}

// The hooks and folders of the script world undone after the entity world stopped.
inline void scriptComponentWorldStopHooks(ScriptingTestRuntime& runtime) {
    setScriptObjectHooks(nullptr);
    setScriptComponentReleaseFunction(nullptr);
    setScriptComponentServices(nullptr);
    setScriptNativeLibraryFolder(String());
    clearBaseFolder();
    // The manager took over the process's class holder; the shared runtime gets a fresh one.
    VIREO_DELETE(runtime.holder, kMemLabelScripting);
    runtime.holder =
        VIREO_NEW(ScriptingTestClassHolder, kMemLabelScripting, runtime.engineImage, runtime.testImage);
    cacheCommonScriptClasses(runtime.holder->commonClasses());
}

class ScriptComponentTestWorld : public testing::Test {
protected:
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        static bool registered = false;
        if (!registered) {
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.LifecycleScript::DestroySelf",
                reinterpret_cast<const void*>(&scriptComponentWorldDestroySelf));
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.LifecycleScript::DestroySelfNow",
                reinterpret_cast<const void*>(&scriptComponentWorldDestroySelfNow));
            registered = true;
        }
        startEntityTestWorld(
            [] {
                registerScriptManagerClass();
                registerScriptAssets();
                registerTimeManagerClass();
                registerDelayedCallManagerClass();
                registerScriptComponentClass();
                // The resource path table that the object bindings look objects up in.
                registerResourceNameTableClassRecord();
            },
            [] { initializeScriptComponentClass(); });
        createComponentUpdateLists();
        ASSERT_TRUE(scriptComponentWorldStartManagers(*runtime, scripts, time, calls));
        scriptingTestInvoke(scriptingTestMethod("LifecycleScript", "Reset", 0), nullptr);
        scriptingTestInvoke(scriptingTestMethod("CoroutineScript", "Reset", 0), nullptr);
    }

    void TearDown() override {
        // Script components first, while the managers they reach are still there.
        DynamicArray<Object*> components;
        findObjectsOfClass(ScriptComponent::kClassId, &components, false);
        for (Object* component : components) {
            destroyObject(component);
        }
        calls->clear();
        setGameRunning(false);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotDelayedCalls, nullptr);
            setManagerInTable(kManagerSlotScripts, nullptr);
            destroyComponentUpdateLists();
        });
        scriptComponentWorldStopHooks(*runtime);
    }

    ManagedClass* testClass(const char* name) const {
        return scripts->findClass(name, kScriptingTestNamespace, kScriptingTestAssemblyName);
    }

    Entity* makeEntity(bool activate = true) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (activate) {
            entity->activate();
        }
        return entity;
    }

    // A script component of the class, bound before it joins the entity (as a loaded one is).
    ScriptComponent* addScript(Entity* entity, const char* className) {
        auto* component = static_cast<ScriptComponent*>(
            produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->setScriptByClass(testClass(className), nullptr);
        entity->attachComponent(component);
        return component;
    }

    // One frame: time and frame count move on by a quarter second, then the passes of the frame.
    void runFrame() {
        ++frame;
        time->activeClock.time = 0.25 * frame;
        time->frameCount = frame;
        calls->update(kDelayedCallPhaseBeforeFixedStep);
        getFixedStepComponentList()->update();
        calls->update(kDelayedCallPhaseFixedStep);
        getUpdateComponentList()->update();
        calls->update(kDelayedCallPhaseUpdate);
        getPostUpdateComponentList()->update();
        calls->update(kDelayedCallPhaseUpdate);
        calls->update(kDelayedCallPhaseEndOfFrame);
    }

    static std::string lifecycleLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("LifecycleScript", "Log", 0), nullptr));
    }
    static std::string coroutineLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("CoroutineScript", "Log", 0), nullptr));
    }
    static void configure(const char* throwing, const char* throwIn, const char* destroying,
                          const char* destroyIn, float delay) {
        void* arguments[5] = {newManagedString(throwing), newManagedString(throwIn),
                              newManagedString(destroying), newManagedString(destroyIn), &delay};
        scriptingTestInvoke(scriptingTestMethod("LifecycleScript", "Configure", 5), arguments);
    }

    // Registers the script asset class; a fixture may put a class of its own under the asset's id.
    static inline EntityTestWorldStep registerScriptAssets = registerScriptAssetClass;

    ScriptingTestRuntime* runtime = nullptr;
    ScriptManager* scripts = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    int32_t frame = 0;
};

} // namespace vireo
