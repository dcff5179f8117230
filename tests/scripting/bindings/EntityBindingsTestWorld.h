#pragma once
// The world of the entity and component binding tests: the script component world with the real binding
// tables registered, a few stand-in component classes mapped to managed probe classes (a class matched
// only exactly and one matched with its derived classes, each with a derived class), the graphics quality
// levels, and the tags "Player" and "Enemy". The tests drive the bindings from the probes in
// managed/tests/EntityBindingProbes.cs.

#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ScriptEntityOperations.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/components/ComponentRules.h"
#include "world/entities/NameTables.h"

#include "../ScriptComponentTestWorld.h"

#include <algorithm>
#include <string>

namespace vireo {

// The stand-in classes: ids and names.
inline constexpr int32_t kEntityBindingsCameraId = 20;
// The ids index the script manager's class table in mapProbeClass, so each must be distinct and
// lie within that table.
inline constexpr int32_t kEntityBindingsWideCameraId = 234;
inline constexpr int32_t kEntityBindingsRendererId = 25;
inline constexpr int32_t kEntityBindingsMeshRendererId = 233;
inline constexpr uint16_t kEntityBindingsPlayerTag = 5;
inline constexpr uint16_t kEntityBindingsEnemyTag = 20000;

class EntityBindingsTestComponent : public Component {
public:
    EntityBindingsTestComponent(MemoryLabel label, ObjectCreationMode mode, int32_t id)
        : Component(label, mode), classId(id) {}
    int32_t getClassId() const override { return classId; }
    int32_t classId;
};

// The factory callback in a class record receives no class id, so the id is baked in as a template
// argument and each record gets its own function.
template <int32_t Id> Object* entityBindingsTestCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(EntityBindingsTestComponent, label, label, mode, Id);
}

// Native side of a probe's internal call: it goes from the script's wrapper to the component and
// on to its entity, which is destroyed within the call, while the calling script is still running.
// The owner stays null when the wrapper has no native component.
inline void entityBindingsTestDestroyEntityNow(ScriptWrapper* self) {
    Object* component = findScriptWrapperNative(self, kScriptComponentClassId);
    Entity* owner = component != nullptr ? static_cast<Component*>(component)->getEntity() : nullptr;
    destroyObjectImmediately(owner, true);
}

class EntityBindingsTestWorld : public testing::Test {
protected:
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        registerAllScriptBindings();
        // The flag is static, so the internal call is registered once per process although SetUp
        // runs for every test.
        static bool registered = false;
        if (!registered) {
            getManagedRuntimeApi().registerInternalCall(
                "VireoEngineTests.EntityProbeScript::DestroyEntityNow",
                reinterpret_cast<const void*>(&entityBindingsTestDestroyEntityNow));
            registered = true;
        }
        startEntityTestWorld(
            [] {
                registerScriptManagerClass();
                registerScriptAssetClass();
                registerTimeManagerClass();
                registerDelayedCallManagerClass();
                registerScriptComponentClass();
                registerGraphicsQualityLevelsClass();
                addClassRecord(kEntityBindingsCameraId, Component::kClassId, "Camera",
                               sizeof(EntityBindingsTestComponent),
                               entityBindingsTestCreate<kEntityBindingsCameraId>, false);
                // The second argument is the base class: 234 is recorded under 20, as 233 is under
                // 25 below, which lets a search for the base find the derived component.
                addClassRecord(kEntityBindingsWideCameraId, kEntityBindingsCameraId, "ProbeWideCamera",
                               sizeof(EntityBindingsTestComponent),
                               entityBindingsTestCreate<kEntityBindingsWideCameraId>, false);
                addClassRecord(kEntityBindingsRendererId, Component::kClassId, "Renderer",
                               sizeof(EntityBindingsTestComponent),
                               entityBindingsTestCreate<kEntityBindingsRendererId>, false);
                addClassRecord(kEntityBindingsMeshRendererId, kEntityBindingsRendererId, "ProbeMeshRenderer",
                               sizeof(EntityBindingsTestComponent),
                               entityBindingsTestCreate<kEntityBindingsMeshRendererId>, false);
            },
            [] { initializeScriptComponentClass(); });
        createComponentRules();
        createComponentUpdateLists();
        createNameTables();
        registerTag(String("Untagged"), 0);
        registerTag(String("Player"), kEntityBindingsPlayerTag);
        registerTag(String("Enemy"), kEntityBindingsEnemyTag);
        // Fills scripts, time and calls. A failure here leaves SetUp at once, and the test body is
        // then skipped.
        ASSERT_TRUE(scriptComponentWorldStartManagers(*runtime, scripts, time, calls));
        quality = static_cast<GraphicsQualityLevels*>(
            produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered));
        quality->reset();
        setManagerInTable(kManagerSlotQualityLevels, quality);
        mapProbeClass(kEntityBindingsCameraId, "ProbeCamera");
        mapProbeClass(kEntityBindingsWideCameraId, "ProbeWideCamera");
        mapProbeClass(kEntityBindingsRendererId, "ProbeRenderer");
        // A mesh renderer is wrapped as ProbeRenderer, but that managed class keeps standing for
        // 25 alone: table entries 25 and 233 hold the same class, while the map has only the pair
        // with 25.
        mapProbeClass(kEntityBindingsMeshRendererId, nullptr, "ProbeRenderer");
        call("ResetLog");
    }

    void TearDown() override {
        DynamicArray<Object*> components;
        // The components are gathered into a list first, so destroying them does not disturb the
        // search.
        findObjectsOfClass(ScriptComponent::kClassId, &components, false);
        for (Object* component : components) {
            destroyObject(component);
        }
        calls->clear();
        setGameRunning(false);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotDelayedCalls, nullptr);
            setManagerInTable(kManagerSlotQualityLevels, nullptr);
            setManagerInTable(kManagerSlotScripts, nullptr);
            destroyComponentUpdateLists();
        });
        destroyNameTables();
        destroyComponentRules();
        scriptComponentWorldStopHooks(*runtime);
    }

    // The managed class stands for the engine class (typeof() maps to it) and wraps its objects;
    // with mapped null only the wrapping.
    void mapProbeClass(int32_t classId, const char* mapped, const char* wrapping = nullptr) {
        ManagedClass* wrapper = testClass(wrapping != nullptr ? wrapping : mapped);
        // A missing managed class ends only this helper; SetUp goes on to the next mapping, but
        // the test is marked failed and its body does not run.
        ASSERT_NE(wrapper, nullptr);
        scripts->classIdTable()[static_cast<size_t>(classId)] = wrapper;
        if (mapped != nullptr) {
            ManagedClassMap& map = scripts->managedClassMap();
            map.push_back({wrapper, classId});
            // The map is kept ordered by class address, so every addition is followed by a sort.
            // The addresses are compared as integers because the order of unrelated pointers is
            // not defined by the language.
            std::sort(map.begin(), map.end(),
                      [](const ManagedClassMapEntry& a, const ManagedClassMapEntry& b) {
                          return reinterpret_cast<uintptr_t>(a.first) < reinterpret_cast<uintptr_t>(b.first);
                      });
        }
    }

    ManagedClass* testClass(const char* name) const {
        return scripts->findClass(name, kScriptingTestNamespace, kScriptingTestAssemblyName);
    }
    ManagedObject* typeOf(const char* name) const { return managedTypeObjectForClass(testClass(name)); }

    // The transform is attached and parented before activation, so the entity becomes active
    // already in its place in the hierarchy. With activate false the caller can add components
    // first and activate later.
    Entity* makeEntity(const char* name, Entity* parent = nullptr, bool activate = true) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        if (activate) {
            entity->activate();
        }
        return entity;
    }

    Component* addComponent(Entity* entity, int32_t classId) {
        auto* component =
            static_cast<Component*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(component);
        return component;
    }

    // A recording script labelled for the message log.
    ScriptComponent* addScript(Entity* entity, const char* label,
                               const char* className = "EntityProbeScript") {
        auto* component = static_cast<ScriptComponent*>(
            produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The class is set before attaching, and the label is sent last, through the wrapper.
        // Whatever the script logs while being attached is therefore logged before it has its
        // label.
        component->setScriptByClass(testClass(className), nullptr);
        entity->attachComponent(component);
        void* arguments[2] = {asManagedObject(component->getScriptWrapper()), newManagedString(label)};
        call("Label", arguments, 2);
        return component;
    }

    static ManagedObject* wrap(Object* object) { return bindingWrapperResult(object); }
    // Matches the text form probes return, so an expected string can be put together from ids: an
    // object with id 42 gives "42", no object gives "null".
    static std::string id(const Object* object) {
        return object != nullptr ? std::to_string(object->getInstanceId()) : "null";
    }

    // Runs EntityProbe.<method> with the arguments (count of them given) and returns its result.
    static ManagedObject* call(const char* method, void** arguments = nullptr, int32_t count = 0) {
        // The count only selects the managed method by its number of parameters; the invocation
        // itself gets just the array, so the array must hold at least that many entries.
        return scriptingTestInvoke(scriptingTestMethod("EntityProbe", method, count), arguments);
    }
    static std::string text(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(call(method, arguments, count));
    }
    static std::string log() { return scriptingTestText(call("Log")); }

    // The test framework makes a new fixture for each test, so these start null and are valid only
    // once SetUp has filled them.
    ScriptingTestRuntime* runtime = nullptr;
    ScriptManager* scripts = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    GraphicsQualityLevels* quality = nullptr;
};

} // namespace vireo
