// Component and object queries of scripts over real entities, with script instances bound to stand-in
// script components.
#include "scripting/ScriptQueries.h"

#include "core/objects/ScriptObjectHooks.h"
#include "scripting/ScriptWrappers.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ManagerTable.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

// Carries the class id of script components but adds no behaviour, so queries for script classes
// have something to match against. The static creator lets the object factory build it from its
// class record.
class ScriptQueriesTestComponent : public EnableableComponent {
public:
    ScriptQueriesTestComponent(MemoryLabel label, ObjectCreationMode mode)
        : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kScriptComponentClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ScriptQueriesTestComponent, label, label, mode);
    }
};

// The script class of a stand-in component: the class of its script instance.
ManagedClass* scriptQueriesTestComponentClass(Component* component) {
    // A component without a script instance has no script class, and null says so.
    ScriptWrapper* instance = component->getScriptWrapper();
    return instance != nullptr ? managedObjectClass(asManagedObject(instance)) : nullptr;
}

class ScriptQueriesTest : public testing::Test {
protected:
    // Class records are supplied with the world, and the id maps that link them to managed classes
    // are built after that. The object hooks and component services go in last, before a test
    // makes its first object.
    void SetUp() override {
        runtime = &scriptingTestRuntime();
        startEntityTestWorld(
            [] {
                // Registered first because the script component's record names this class as its
                // base.
                registerEnableableComponentClass();
                addClassRecord(kScriptComponentClassId, EnableableComponent::kClassId, "ScriptComponent",
                               sizeof(ScriptQueriesTestComponent), &ScriptQueriesTestComponent::create,
                               false);
            },
            nullptr);
        buildClassIdMaps(*runtime->holder);
        installScriptObjectHooks();
        ScriptComponentServices services{};
        // Value initialisation leaves the other services null; the class lookup is the only one
        // these tests supply.
        services.componentClass = scriptQueriesTestComponentClass;
        setScriptComponentServices(&services);
    }
    // The world stops while the hooks and services are still installed, so objects going away can
    // still use them. The runtime is shared and outlives the fixture, so the maps filled in SetUp
    // are emptied for the next test.
    void TearDown() override {
        stopEntityTestWorld();
        setScriptComponentServices(nullptr);
        setScriptObjectHooks(nullptr);
        runtime->holder->classIdTable().clear();
        runtime->holder->managedClassMap().clear();
    }

    // Gives an entity with a transform attached first, so the transform leads the component order.
    // The parent is linked before the activation state is set, so activation already sees the
    // final hierarchy.
    Entity* makeEntity(Entity* parent = nullptr, bool active = true) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        if (active) {
            entity->activate();
        } else {
            entity->setActive(false);
        }
        return entity;
    }
    // Attaches the component and then binds a new instance of the named class to it. That instance
    // is what gives the component its script class in queries.
    Component* addScript(Entity* entity, const char* className) {
        auto* component = static_cast<Component*>(
            produceObject(kScriptComponentClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(component);
        bindScriptWrapper(asScriptWrapper(newManagedObject(scriptingTestClass(className))), component);
        return component;
    }
    static ManagedObject* typeOf(ManagedClass* managedClass) {
        return managedTypeObjectForClass(managedClass);
    }
    // Turns an array into text: element type, colon, length, then the class of each element. Two
    // matches in a Component array might read Component:2|Transform|MessageScript.
    static std::string types(ManagedArray* array) {
        void* arguments[1] = {array};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("QueryProbe", "Types", 1), arguments));
    }

    ScriptingTestRuntime* runtime = nullptr;
};

TEST_F(ScriptQueriesTest, ArraysOfComponentsWalkChildrenAndParentsAndSkipInactiveEntities) {
    // The grandchild is active itself but sits below an inactive parent, so it must count as
    // inactive too.
    Entity* root = makeEntity();
    Entity* inactiveChild = makeEntity(root, false);
    Entity* grandchild = makeEntity(inactiveChild);
    addScript(root, "MessageScript");
    addScript(inactiveChild, "DestroyingScript");
    addScript(grandchild, "MessageScript");
    ManagedObject* scriptType = typeOf(scriptingTestClass("MessageScript"));

    // Searches children without inactive entities. Only the root's script remains, because the
    // child is inactive and takes the grandchild with it.
    EXPECT_EQ(types(getComponentsOfTypeAsArray(root, scriptType, true, true, false, false)),
              "MessageScript:1|MessageScript");
    // The derived script class matches its base; inactive entities count when asked for.
    EXPECT_EQ(types(getComponentsOfTypeAsArray(root, scriptType, true, true, true, false)),
              "MessageScript:3|MessageScript|DestroyingScript|MessageScript");
    // Walks upwards from the grandchild through the inactive child to the root, so the order is
    // nearest first. The false third argument makes the array's element type Component instead of
    // the requested class.
    EXPECT_EQ(types(getComponentsOfTypeAsArray(grandchild, scriptType, false, true, true, true)),
              "Component:3|MessageScript|DestroyingScript|MessageScript");
    // An inactive entity alone gives an empty array, not null.
    EXPECT_EQ(types(getComponentsOfTypeAsArray(inactiveChild, scriptType, true, false, false, false)),
              "MessageScript:0");
    // Engine classes match through the derivation matrix.
    ManagedObject* componentType = typeOf(scriptingEngineClass("Component"));
    // Without the child walk, only the root's two components are seen, in the order they were
    // attached.
    EXPECT_EQ(types(getComponentsOfTypeAsArray(root, componentType, true, false, false, false)),
              "Component:2|Transform|MessageScript");
    EXPECT_EQ(types(getComponentsOfTypeAsArray(root, typeOf(scriptingEngineClass("Transform")), true, true,
                                               true, false)),
              "Transform:3|Transform|Transform|Transform");
}

TEST_F(ScriptQueriesTest, SingleComponentLookUpsTakeTheFirstMatch) {
    // The entity is inactive, yet the lookups below succeed: fetching a single component does not
    // depend on activity.
    Entity* entity = makeEntity(nullptr, false);
    Component* first = addScript(entity, "DestroyingScript");
    addScript(entity, "MessageScript");
    // DestroyingScript derives from MessageScript and was attached first, so it wins over the
    // exact match behind it.
    EXPECT_EQ(getComponentOfType(entity, typeOf(scriptingTestClass("MessageScript"))),
              first->getScriptWrapper());
    ScriptWrapper* transform = getComponentOfType(entity, typeOf(scriptingEngineClass("Transform")));
    // Needed before the comparison, since two null wrappers would also be equal.
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform, entity->getTransform()->getScriptWrapper());
    EXPECT_EQ(getComponentOfType(entity, typeOf(scriptingTestClass("InvocationTarget"))), nullptr);
    // A null class is accepted and simply matches nothing.
    EXPECT_EQ(getComponentOfClass(entity, nullptr), nullptr);
}

TEST_F(ScriptQueriesTest, TypedListKeepsALongerItemArrayAndGrowsAShorterOne) {
    Entity* entity = makeEntity();
    addScript(entity, "MessageScript");
    addScript(entity, "MessageScript");
    ManagedObject* scriptType = typeOf(scriptingTestClass("MessageScript"));
    ManagedObject* elementType = typeOf(scriptingEngineClass("Component"));
    // The expected text reads count/capacity. Two matches fit in a list with room for 5, giving
    // 2/5 with its array kept; room for 1 is too small, so the array is replaced by one of exactly
    // 2.
    for (const auto& [capacity, expected] :
         {std::pair<int32_t, const char*>{5, "2/5|MessageScript|MessageScript"},
          std::pair<int32_t, const char*>{1, "2/2|MessageScript|MessageScript"}}) {
        SCOPED_TRACE(capacity);
        int32_t room = capacity;
        void* makeArguments[1] = {&room};
        ManagedObject* list =
            scriptingTestInvoke(scriptingTestMethod("QueryProbe", "MakeList", 1), makeArguments);
        // The strong handle keeps the list reachable while the query and the description run
        // managed code and allocate. It is freed in each round, or the list would stay alive
        // afterwards.
        const uint32_t handle = newStrongGcHandle(list);
        getComponentsOfTypeIntoList(entity, scriptType, elementType, false, false, false, list);
        void* arguments[1] = {list};
        EXPECT_EQ(scriptingTestText(
                      scriptingTestInvoke(scriptingTestMethod("QueryProbe", "Describe", 1), arguments)),
                  expected);
        freeGcHandle(handle);
    }
}

TEST_F(ScriptQueriesTest, FindObjectsHonoursTheHiddenFlagAndTheActiveMode) {
    Entity* active = makeEntity();
    Entity* inactive = makeEntity(nullptr, false);
    Entity* hidden = makeEntity();
    // The constant gives the flag's place in the full flag word, while the setter takes the
    // inherited part alone, so the flag is shifted down first.
    hidden->storeInheritedFlags(kObjectHiddenFromFindFlag >> kObjectInheritedFlagsShift);
    (void)active;
    (void)inactive;
    ManagedObject* entityType = typeOf(scriptingEngineClass("Entity"));
    // Of three entities the default mode drops only the hidden one, leaving 2. Including hidden
    // ones gives 3, and the active mode leaves 1, since it drops the inactive entity and still
    // omits the hidden one.
    EXPECT_EQ(types(findObjectsOfType(entityType, kFindObjectsDefault)), "Entity:2|Entity|Entity");
    EXPECT_EQ(types(findObjectsOfType(entityType, kFindObjectsIncludeHidden)),
              "Entity:3|Entity|Entity|Entity");
    EXPECT_EQ(types(findObjectsOfType(entityType, kFindObjectsActiveOnly)), "Entity:1|Entity");
    // Ascending ids: run-time ids count down, so the last made comes first.
    ManagedArray* all = findObjectsOfType(entityType, kFindObjectsIncludeHidden);
    EXPECT_EQ(getManagedArrayElementRef(all, 0), asManagedObject(hidden->getScriptWrapper()));

    ScriptingTestReportCapture capture;
    // A class that is not an engine object type gives null instead of an empty array, and so does
    // a null type. Each call files one report, which makes 2, and the first names the refused
    // class.
    EXPECT_EQ(findObjectsOfType(typeOf(scriptingTestClass("InvocationTarget")), kFindObjectsDefault),
              nullptr);
    EXPECT_EQ(findObjectsOfType(nullptr, kFindObjectsDefault), nullptr);
    ASSERT_EQ(capture.reports().size(), 2u);
    EXPECT_NE(capture.reports()[0].text.find("InvocationTarget."), std::string::npos);
}

} // namespace vireo
