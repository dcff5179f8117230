// Animated properties of script components: the binding registry finds the script component that runs the
// key's script asset and binds its float and boolean fields (also inside value records, by the dotted
// path), and top-level fields that hold engine objects as references; writes land in the managed instance;
// scripts of one class share one field table, another class gets its own, and the tables go when the
// animation hook list empties them; the enabled flag of a script component binds through its custom kind.
#include "animation/binding/NameHash.h"
#include "animation/clips/ScriptBindingRoute.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptEnabledBinding.h"
#include "world/AnimationBindingRegistry.h"

#include "ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vireo {

class AnimationBindingScriptTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        createAnimationBindingRegistry();
        installAnimationScriptBindingRoute();
        registry = getAnimationBindingRegistry();
        entity = makeEntity();
        script = addScriptWithAsset("AnimatedFieldsScript");
    }
    void TearDown() override {
        uninstallAnimationScriptBindingRoute();
        destroyAnimationBindingRegistry();
        ScriptComponentTestWorld::TearDown();
    }

    ScriptComponent* addScriptWithAsset(const char* className) {
        ManagedClass* managedClass = testClass(className);
        ScriptAsset* asset = scripts->findScriptAssetByClass(managedClass);
        if (asset == nullptr) {
            asset = createScriptAssetForClass(managedClass);
        }
        EXPECT_NE(asset, nullptr);
        auto* component = static_cast<ScriptComponent*>(
            produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
        entity->attachComponent(component);
        EXPECT_TRUE(component->isInstanceBound());
        return component;
    }

    static PropertyBindingKey key(const ScriptComponent& component, const char* attribute,
                                  bool reference = false) {
        PropertyBindingKey out;
        out.path = crc32OfString("Child");
        out.attribute = crc32OfString(attribute);
        out.script = component.script.instanceId;
        out.classId = kBindingClassScriptComponent;
        out.isObjectReferenceCurve = reference ? 1 : 0;
        return out;
    }

    std::string fields() const {
        void* arguments[1] = {script->instance()};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimatedFieldsScript", "Fields", 1), arguments));
    }

    Component& transform() { return *entity->getTransform(); }

    AnimationBindingRegistry* registry = nullptr;
    Entity* entity = nullptr;
    ScriptComponent* script = nullptr;
};

TEST_F(AnimationBindingScriptTest, ScriptFieldsBindByTheirDottedPathsAndTakeWrites) {
    struct Case {
        const char* attribute;
        bool reference;
        int32_t type;
    };
    const Case cases[] = {
        {"speed", false, kAnimationValueFloat},        {"flag", false, kAnimationValueBool},
        {"inner.weight", false, kAnimationValueFloat}, {"inner.on", false, kAnimationValueBool},
        {"weight", false, kAnimationValueNotBound},    {"holder.deep", false, kAnimationValueNotBound},
        {"count", false, kAnimationValueNotBound},     {"target", false, kAnimationValueNotBound},
        {"target", true, Transform::kClassId},         {"speed", true, kAnimationValueNotBound},
    };
    for (const Case& c : cases) {
        BoundValue value;
        const PropertyBindingKey k = key(*script, c.attribute, c.reference);
        const int32_t type = c.reference ? registry->bindReference(k, transform(), value)
                                         : registry->bindFloat(k, transform(), value);
        EXPECT_EQ(type, c.type) << c.attribute;
        if (type != kAnimationValueNotBound) {
            EXPECT_EQ(value.target, script) << c.attribute;
        } else {
            EXPECT_EQ(value.kind, 0) << c.attribute;
        }
    }
    BoundValue speed, flag, weight, target;
    registry->bindFloat(key(*script, "speed"), transform(), speed);
    registry->bindFloat(key(*script, "flag"), transform(), flag);
    registry->bindFloat(key(*script, "inner.weight"), transform(), weight);
    registry->bindReference(key(*script, "target", true), transform(), target);
    EXPECT_FLOAT_EQ(readBoundFloat(speed), 1.0f);
    EXPECT_TRUE(writeBoundFloat(speed, 2.5f));
    EXPECT_TRUE(writeBoundFloat(flag, 1.0f));
    EXPECT_TRUE(writeBoundFloat(weight, 0.75f));
    EXPECT_TRUE(writeBoundReference(target, entity->getTransform()->getInstanceId()));
    EXPECT_FALSE(writeBoundReference(target, entity->getTransform()->getInstanceId()));
    EXPECT_EQ(readBoundReference(target), entity->getTransform()->getInstanceId());
    EXPECT_EQ(fields(), "2.5 True 0.75 set");
    // An object of another class is refused by the field's class: the field is emptied.
    EXPECT_TRUE(writeBoundReference(target, entity->getInstanceId()));
    EXPECT_EQ(readBoundReference(target), 0);
}

TEST_F(AnimationBindingScriptTest, ScriptsOfOneClassShareOneFieldTable) {
    ScriptComponent* second = addScriptWithAsset("AnimatedFieldsScript");
    ScriptComponent* other = addScriptWithAsset("OtherAnimatedScript");
    BoundValue value;
    EXPECT_EQ(registry->bindFloat(key(*script, "speed"), transform(), value), kAnimationValueFloat);
    EXPECT_EQ(registry->bindFloat(key(*second, "speed"), transform(), value), kAnimationValueFloat);
    EXPECT_EQ(registry->scriptTableCount(), 1u);
    EXPECT_EQ(registry->bindFloat(key(*other, "speed"), transform(), value), kAnimationValueFloat);
    EXPECT_EQ(value.target, other);
    EXPECT_EQ(registry->scriptTableCount(), 2u);
    clearScriptFieldTables();
    EXPECT_EQ(registry->scriptTableCount(), 0u);
    // A key whose script names no script asset binds nothing.
    PropertyBindingKey stray = key(*script, "speed");
    stray.script = entity->getInstanceId();
    BoundValue none;
    EXPECT_EQ(registry->bindFloat(stray, transform(), none), kAnimationValueNotBound);
}

// The script component class's initialisation registers the enabled flag's handler; a key of that kind
// reads and writes the flag of the script running the key's script asset.
TEST_F(AnimationBindingScriptTest, TheEnabledFlagOfAScriptBindsThroughItsCustomKind) {
    registerScriptEnabledBinding();
    ASSERT_NE(registry->findCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind), nullptr);
    AnimationBindingHandler& handler =
        *registry->findCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind);
    uint32_t attribute = 0;
    EXPECT_TRUE(handler.parseAttributeName(kScriptEnabledPropertyName, false, attribute));
    EXPECT_EQ(attribute, crc32OfString(kScriptEnabledPropertyName));
    EXPECT_FALSE(handler.parseAttributeName(kScriptEnabledPropertyName, true, attribute));
    EXPECT_FALSE(handler.parseAttributeName("speed", false, attribute));
    EXPECT_EQ(std::string(handler.getAttributeName(*script, 0).c_str()), kScriptEnabledPropertyName);

    PropertyBindingKey k = key(*script, kScriptEnabledPropertyName);
    k.customKind = kScriptEnabledBindingKind;
    BoundValue enabled;
    ASSERT_EQ(registry->bindFloat(k, transform(), enabled), kAnimationValueBool);
    EXPECT_EQ(enabled.target, script);
    EXPECT_FLOAT_EQ(readBoundFloat(enabled), 1.0f);
    struct Case {
        float value;
        bool enabled;
    };
    // Between the two thresholds, and for a NaN, the script is switched off.
    const Case cases[] = {{0.0f, false},     {1.0f, true}, {0.0005f, false},      {-1.0f, true},
                          {-0.0005f, false}, {0.5f, true}, {std::nanf(""), false}};
    for (const Case& c : cases) {
        EXPECT_FALSE(writeBoundFloat(enabled, c.value)); // a handler's value never reports a change
        EXPECT_EQ(script->isEnabled(), c.enabled) << c.value;
        EXPECT_FLOAT_EQ(readBoundFloat(enabled), c.enabled ? 1.0f : 0.0f) << c.value;
    }
    // Another attribute and an object-reference curve bind nothing.
    PropertyBindingKey other = key(*script, "speed");
    other.customKind = kScriptEnabledBindingKind;
    BoundValue none;
    EXPECT_EQ(registry->bindFloat(other, transform(), none), kAnimationValueNotBound);
    EXPECT_EQ(none.kind, 0);
    releaseScriptEnabledBinding();
    EXPECT_EQ(registry->findCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind), nullptr);
    EXPECT_EQ(registry->bindFloat(k, transform(), none), kAnimationValueNotBound);
}

} // namespace vireo
