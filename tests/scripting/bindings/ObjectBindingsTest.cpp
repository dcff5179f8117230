// The calls every engine object offers scripts, driven from a script through the registered bindings:
// comparison of live, destroyed and null objects, destruction with and without delay, the text form,
// copies, the name and the hide flags.
#include "scripting/bindings/BindingFramework.h"
#include "world/ObjectCloning.h"
#include "world/components/ObjectDescription.h"
#include "world/entities/ManagerTable.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

// Drives the base-object script calls from managed code and checks the results on the native side.
// Each test wraps a native object, passes the wrapper to the probe class through call() or
// compare(), and reads the outcome from the returned text and from the native object itself. SetUp
// brings up the base world first, then registers the bindings, then resets the behaviour probe, so
// no test begins with state left by an earlier one. Destroyed objects are represented by wrappers
// obtained while the object was still alive.
class ObjectBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Reset", 0), nullptr);
    }

    static ManagedObject* wrapperOf(Object* object) {
        return asManagedObject(getOrCreateScriptWrapper(object));
    }

    // Reference arguments go in as the managed pointers themselves, while the float goes in by
    // address, so value has to outlive the invoke. A null target is allowed and reaches the script
    // as null. The answer is a word such as "done" or "copy", the value read, or "!" followed by
    // the name of the exception raised.
    static std::string call(ManagedObject* target, const char* operation, const char* text = "",
                            float value = 0.0f) {
        void* arguments[4] = {target, newManagedString(operation), newManagedString(text), &value};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ObjectBindingProbe", "Call", 4), arguments));
    }

    // Gives five characters: three for the comparison results and one for the liveness of each
    // operand. Either operand may be null.
    static std::string compare(ManagedObject* first, ManagedObject* second) {
        void* arguments[2] = {first, second};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ObjectBindingProbe", "Compare", 2), arguments));
    }

    // Reads the pointer cached in the wrapper and does not look the object up by id. It means
    // something only after a call() that returned "copy", so tests assert on that first.
    static Object* lastCopy() {
        ScriptWrapper* copy = asScriptWrapper(
            scriptingTestInvoke(scriptingTestMethod("ObjectBindingProbe", "LastCopy", 0), nullptr));
        return copy != nullptr ? copy->cachedObject : nullptr;
    }

    // An entity whose wrapper outlives it.
    ManagedObject* deadEntityWrapper() {
        Entity* entity = makeEntity();
        // The wrapper has to be obtained before the destruction, because afterwards there is no
        // entity left to wrap.
        ManagedObject* wrapper = wrapperOf(entity);
        destroyObjectImmediately(entity, false);
        return wrapper;
    }

    Entity* makeChild(Entity* parent, const char* name) {
        Entity* child = makeEntity(false);
        child->setName(name);
        static_cast<Transform*>(child->getTransform())
            ->setParent(static_cast<Transform*>(parent->getTransform()));
        // Activation comes last, so the child already has its name and parent when it becomes
        // active.
        child->activate();
        return child;
    }
};

TEST_F(ObjectBindingsTest, EqualityCountsDestroyedObjectsAsNull) {
    Entity* a = makeEntity();
    Entity* b = makeEntity();
    ScriptComponent* script = addScript(a, "BehaviourProbeScript");
    ManagedObject* aWrapper = wrapperOf(a);
    // A second wrapper of the same entity that caches no pointer: it is resolved by id.
    ManagedObject* aById = newManagedObjectForClassId(Entity::kClassId);
    ScriptWrapper::setInstanceId(asScriptWrapper(aById), a->getInstanceId());
    // A script object resolved by id counts as null; a bound one does not.
    ManagedObject* scriptById = newManagedObject(testClass("BehaviourProbeScript"));
    ScriptWrapper::setInstanceId(asScriptWrapper(scriptById), script->getInstanceId());
    ManagedObject* unbound =
        scriptingTestInvoke(scriptingTestMethod("BehaviourProbeScript", "Unbound", 0), nullptr);
    ManagedObject* dead = deadEntityWrapper();
    ManagedObject* otherDead = deadEntityWrapper();

    struct Case {
        const char* label;
        ManagedObject* first;
        ManagedObject* second;
        bool equal;
        bool firstAlive;
        bool secondAlive;
    };
    const Case cases[] = {
        {"same wrapper", aWrapper, aWrapper, true, true, true},
        {"two wrappers of one object", aWrapper, aById, true, true, true},
        {"two live objects", aWrapper, wrapperOf(b), false, true, true},
        {"live and null", aWrapper, nullptr, false, true, false},
        {"destroyed and null", dead, nullptr, true, false, false},
        {"null and destroyed", nullptr, dead, true, false, false},
        {"two destroyed objects", dead, otherDead, true, false, false},
        {"destroyed and live", dead, aWrapper, false, false, true},
        {"two nulls", nullptr, nullptr, true, false, false},
        {"bound script and null", script->instance(), nullptr, false, true, false},
        {"script by id and null", scriptById, nullptr, true, false, false},
        {"script never created by the engine and null", unbound, nullptr, true, false, false},
    };
    // The second character is the opposite of the first and third. "live and null" therefore
    // expects 010 then 1 and 0, giving "01010", and "two destroyed objects" expects 101 then 0 and
    // 0, giving "10100".
    for (const Case& c : cases) {
        std::string expected;
        expected += c.equal ? "101" : "010";
        expected += c.firstAlive ? '1' : '0';
        expected += c.secondAlive ? '1' : '0';
        EXPECT_EQ(compare(c.first, c.second), expected) << c.label;
    }
    void* arguments[1] = {dead};
    ManagedObject* equalsText =
        scriptingTestInvoke(scriptingTestMethod("ObjectBindingProbe", "EqualsText", 1), arguments);
    // The result is a boxed managed bool, read through its single byte. A destroyed object equals
    // null, yet this comparison must still come out false.
    EXPECT_EQ(*static_cast<uint8_t*>(getManagedRuntimeApi().unboxValue(equalsText)), 0);
}

TEST_F(ObjectBindingsTest, DestroyWithoutDelaySwitchesBehavioursOffBeforeTheFrameEnds) {
    Entity* root = makeEntity();
    Entity* child = makeChild(root, "child");
    Entity* grandchild = makeChild(child, "grandchild");
    ScriptComponent* rootScript = addScript(root, "BehaviourProbeScript");
    ScriptComponent* childScript = addScript(child, "BehaviourProbeScript");
    ScriptComponent* grandchildScript = addScript(grandchild, "BehaviourProbeScript");
    Entity* later = makeEntity();
    ScriptComponent* laterScript = addScript(later, "BehaviourProbeScript");
    Entity* owner = makeEntity();
    ScriptComponent* alone = addScript(owner, "BehaviourProbeScript");
    // Ids are saved up front because the pointers dangle once the objects are destroyed; later
    // checks look up by id and only compare addresses.
    const int32_t rootId = root->getInstanceId();
    const int32_t childId = child->getInstanceId();
    const int32_t grandchildId = grandchild->getInstanceId();
    const int32_t laterId = later->getInstanceId();
    const int32_t aloneId = alone->getInstanceId();
    const int32_t ownerId = owner->getInstanceId();

    EXPECT_EQ(call(wrapperOf(root), "DestroyNoDelay"), "done");
    // The 0.6 delay must outlast the first frame below and have run out by the fourth.
    EXPECT_EQ(call(wrapperOf(later), "Destroy", "", 0.6f), "done");
    // The target here is the script component and not its entity, so only the component goes and
    // owner must survive the frame.
    EXPECT_EQ(call(alone->instance(), "Destroy", "", 0.0f), "done");
    // Destroying null is accepted silently: no exception comes back.
    EXPECT_EQ(call(nullptr, "Destroy"), "done");

    // Switched off at once: the entity's own behaviours and those of its direct children only.
    EXPECT_FALSE(rootScript->isEnabled());
    EXPECT_FALSE(childScript->isEnabled());
    EXPECT_TRUE(grandchildScript->isEnabled());
    EXPECT_TRUE(laterScript->isEnabled());
    EXPECT_FALSE(alone->isEnabled());
    // Switching off is immediate but removal is not: until the frame runs, the ids still resolve
    // to the same objects.
    EXPECT_EQ(findObjectByInstanceId(rootId), root);
    EXPECT_EQ(findObjectByInstanceId(aloneId), alone);

    // The frame carries out the pending destruction. The whole hierarchy goes with the root,
    // including the grandchild whose script was still enabled a moment ago.
    runFrame();
    EXPECT_EQ(findObjectByInstanceId(rootId), nullptr);
    EXPECT_EQ(findObjectByInstanceId(childId), nullptr);
    EXPECT_EQ(findObjectByInstanceId(grandchildId), nullptr);
    EXPECT_EQ(findObjectByInstanceId(aloneId), nullptr);
    EXPECT_EQ(findObjectByInstanceId(ownerId), owner);
    EXPECT_EQ(findObjectByInstanceId(laterId), later);
    for (int i = 0; i < 3; ++i) {
        runFrame();
    }
    EXPECT_EQ(findObjectByInstanceId(laterId), nullptr);
}

// Outside a running game the call still returns normally to the script; the refusal shows only as
// one error report.
TEST_F(ObjectBindingsTest, DestroyIsRefusedWhileTheGameIsNotRunning) {
    Entity* entity = makeEntity();
    ScriptComponent* script = addScript(entity, "BehaviourProbeScript");
    const int32_t entityId = entity->getInstanceId();
    {
        ScriptingTestReportCapture capture;
        setGameRunning(false);
        EXPECT_EQ(call(wrapperOf(entity), "Destroy"), "done");
        // Restored before the assertion below, since a failing ASSERT leaves the test body at once
        // and would skip it.
        setGameRunning(true);
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_TRUE(capture.reports()[0].flags & kDiagnosticError);
    }
    EXPECT_TRUE(script->isEnabled());
    // A frame is run to show that nothing was queued: a pending destruction would take the entity
    // here.
    runFrame();
    EXPECT_EQ(findObjectByInstanceId(entityId), entity);
}

class ObjectBindingsDestroyImmediateTest : public ObjectBindingsTest,
                                           public testing::WithParamInterface<bool> {};

TEST_P(ObjectBindingsDestroyImmediateTest, DestroysNowWhateverTheAssetFlagSays) {
    // call() can carry only a float, so the flag travels as 1 or 0.
    const float allowAssets = GetParam() ? 1.0f : 0.0f;
    Entity* entity = makeEntity();
    Entity* child = makeChild(entity, "child");
    const int32_t entityId = entity->getInstanceId();
    const int32_t childId = child->getInstanceId();
    Entity* kept = makeEntity();
    Transform* keptTransform = static_cast<Transform*>(kept->getTransform());

    EXPECT_EQ(call(wrapperOf(entity), "DestroyImmediate", "", allowAssets), "done");
    // Looked up with no frame in between, so the entity and its child must be gone by the time the
    // call returns.
    EXPECT_EQ(findObjectByInstanceId(entityId), nullptr);
    EXPECT_EQ(findObjectByInstanceId(childId), nullptr);
    {
        // A transform cannot leave its entity: refused with an error report, the call returns normally.
        ScriptingTestReportCapture capture;
        EXPECT_EQ(call(wrapperOf(keptTransform), "DestroyImmediate", "", allowAssets), "done");
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_TRUE(capture.reports()[0].flags & kDiagnosticError);
    }
    EXPECT_EQ(kept->getTransform(), keptTransform);
    EXPECT_EQ(call(nullptr, "DestroyImmediate", "", allowAssets), "done");
    // An already destroyed target is ignored just as null is, whereas the name, hide-flag and copy
    // calls raise on one.
    EXPECT_EQ(call(deadEntityWrapper(), "DestroyImmediate", "", allowAssets), "done");
}

// Runs the test twice, with the flag false and then true, expecting the same outcome.
INSTANTIATE_TEST_SUITE_P(AssetFlag, ObjectBindingsDestroyImmediateTest, testing::Bool());

// The form is the name, a space and the script type in brackets. A transform shows its entity's
// name, and a type outside any namespace appears bare. A destroyed object gives the fixed null
// text and raises nothing.
TEST_F(ObjectBindingsTest, TextFormNamesTheObjectAndItsType) {
    Entity* entity = makeEntity();
    entity->setName("Crate");
    ScriptComponent* script = addScript(entity, "BehaviourProbeScript");
    EXPECT_EQ(call(wrapperOf(entity), "ToString"), "Crate (VireoEngine.Entity)");
    EXPECT_EQ(call(wrapperOf(entity->getTransform()), "ToString"), "Crate (VireoEngine.Transform)");
    EXPECT_EQ(call(script->instance(), "ToString"),
              std::string(script->getName()) + " (BehaviourProbeScript)");
    EXPECT_EQ(call(deadEntityWrapper(), "ToString"), kNullObjectText);
}

TEST_F(ObjectBindingsTest, CopiesAreNamedWithTheSuffixAndPlaced) {
    Entity* box = makeEntity();
    box->setName("Box");
    Entity* lid = makeChild(box, "Lid");

    // Asserted, not merely expected, because lastCopy() is worth reading only if the copy was
    // made.
    ASSERT_EQ(call(wrapperOf(box), "Instantiate"), "copy");
    auto* copy = static_cast<Entity*>(lastCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, box);
    EXPECT_EQ(std::string(copy->getName()), std::string("Box") + kCloneNameSuffix);
    Transform* copyTransform = static_cast<Transform*>(copy->getTransform());
    ASSERT_EQ(copyTransform->getChildCount(), 1u);
    Entity* copiedLid = copyTransform->getChild(0)->getEntity();
    EXPECT_NE(copiedLid, lid);
    // Only the copied root gets the suffix; children keep their names.
    EXPECT_STREQ(copiedLid->getName(), "Lid");

    // Copying a component copies its entity and hands back the matching component of the copy,
    // hence the cast to Transform. The copy stands at the root although the original lid is
    // parented to the box.
    ASSERT_EQ(call(wrapperOf(lid->getTransform()), "InstantiateAt"), "copy");
    auto* placed = static_cast<Transform*>(lastCopy());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(std::string(placed->getEntity()->getName()), std::string("Lid") + kCloneNameSuffix);
    EXPECT_EQ(placed->getParent(), nullptr);
    const Vector3 position = placed->getWorldPosition();
    const Quaternion rotation = placed->getWorldRotation();
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    // A half turn about Y has a y component of sin(90°) = 1 or, for the negated quaternion, -1.
    // Both describe the same rotation, so the square is compared.
    EXPECT_NEAR(rotation.y * rotation.y, 1.0f, 1e-5f);

    ManagedObject* dead = deadEntityWrapper();
    EXPECT_EQ(call(dead, "Instantiate"), "!NullReferenceException");
    EXPECT_EQ(call(dead, "InstantiateAt"), "!NullReferenceException");
}

TEST_F(ObjectBindingsTest, NameAndHideFlagsReachTheObject) {
    Entity* entity = makeEntity();
    ManagedObject* wrapper = wrapperOf(entity);
    EXPECT_EQ(call(wrapper, "SetName", "Crate"), "done");
    EXPECT_STREQ(entity->getName(), "Crate");
    EXPECT_EQ(call(wrapper, "GetName"), "Crate");
    // The last letter takes two bytes in UTF-8, which checks that names survive the conversion to
    // a managed string and back.
    EXPECT_EQ(call(wrapper, "SetName", "Kiste \xc3\xa4"), "done");
    EXPECT_STREQ(entity->getName(), "Kiste \xc3\xa4");
    EXPECT_EQ(call(wrapper, "GetName"), "Kiste \xc3\xa4");

    struct Case {
        float value;
        uint32_t stored;
        const char* read;
    };
    // Only the four hide-flag bits are kept.
    const Case cases[] = {{5.0f, 5u, "5"}, {0.0f, 0u, "0"}, {19.0f, 3u, "3"}, {15.0f, 15u, "15"}};
    for (const Case& c : cases) {
        EXPECT_EQ(call(wrapper, "SetHideFlags", "", c.value), "done");
        EXPECT_EQ(entity->getInheritedFlags(), c.stored) << c.value;
        EXPECT_EQ(call(wrapper, "GetHideFlags"), c.read) << c.value;
    }

    ManagedObject* dead = deadEntityWrapper();
    // Setters raise on a destroyed object just as getters do, so a script cannot lose a write
    // unnoticed.
    for (const char* operation : {"GetName", "SetName", "GetHideFlags", "SetHideFlags"}) {
        EXPECT_EQ(call(dead, operation, "x", 1.0f), "!NullReferenceException") << operation;
    }
}

} // namespace vireo
