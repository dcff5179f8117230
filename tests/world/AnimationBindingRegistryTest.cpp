// Covers the animation binding registry: float and boolean fields of a native component bind through its
// stored field tree (dotted paths for nested fields, fields marked never bound left out, unsigned bytes
// bound as booleans only when marked), one table per class built once; reads and writes report a change
// only when the stored value changes; the entity's active state binds only below the animated root; custom
// handlers bind through their kind, replace each other and never receive a kind past the table (a stored
// 8-bit kind up to 255); registrations of kinds past the table are refused.
#include "world/AnimationBindingRegistry.h"

#include "animation/binding/NameHash.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "world/Transform.h"
#include "world/entities/Component.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

constexpr int32_t kBindingProbeClassId = 234;
constexpr int32_t kBindingProbeKind = 21;

// Its stored tree holds one field for each way a binding can turn out: plain float, bool, byte
// with and without the boolean mark, excluded float, nested float and integer. The tests compare
// the registry's answers with these members directly.
class BindingProbe : public Component {
public:
    BindingProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kBindingProbeClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(BindingProbe, label, label, mode);
    }
    // The root node's name is not part of a path, so intensity binds as "intensity", while the
    // inner node does add its name: the weight binds as "inner.weight" and the bare "weight" finds
    // nothing. Of the seven leaves four can bind; changing a field or its flags here also changes
    // the table count the tests expect.
    void transferTypeTree(TypeTreeBuilder& builder) override {
        builder.beginNode(kRootFieldName, "BindingProbe", this, 0);
        builder.transfer(intensity, "intensity");
        builder.transfer(visible, "visible");
        builder.transfer(markedByte, "marked", kMetaAnimatableAsBool);
        builder.transfer(plainByte, "plain");
        builder.transfer(hidden, "hidden", kMetaNotAnimatable);
        // There is no struct behind this node. It starts at the address of innerWeight itself,
        // which is then its one leaf.
        builder.beginNode("inner", "Inner", &innerWeight, 0);
        builder.transfer(innerWeight, "weight");
        builder.endNode();
        builder.transfer(count, "count");
        builder.endNode();
    }
    // Only the latest mode is kept, so a test has to read it right after the call it checks.
    void awake(int32_t mode) override { lastAwakeMode = mode; }

    // The write test relies on this starting value: writing 1.0 first must count as no change.
    float intensity = 1.0f;
    bool visible = false;
    uint8_t markedByte = 0;
    uint8_t plainByte = 0;
    float hidden = 0.0f;
    float innerWeight = 0.0f;
    int32_t count = 0;
    int32_t lastAwakeMode = -1;
};

// A handler that accepts the single attribute 77 and keeps its number in itself instead of in the
// component. The methods that the float path does not need return fixed empty answers.
class BindingProbeHandler final : public AnimationBindingHandler {
public:
    int32_t bind(Object&, const PropertyBindingKey& key, BoundValue& value) override {
        // Counted before the attribute is looked at, so refused attempts count too. This lets a
        // test tell a refusal by the handler from a key that never reached it.
        ++binds;
        if (key.attribute != 77) {
            return kAnimationValueNotBound;
        }
        // The address points into the handler, so the handler must outlive each value bound
        // through it.
        value.address = &stored;
        // An arbitrary type number that the test expects back from bindFloat unchanged, which
        // shows that the answer is the handler's own.
        return 4242;
    }
    float getFloat(const BoundValue&) override { return stored; }
    void setFloat(const BoundValue&, float number) override { stored = number; }
    bool parseAttributeName(const char*, bool, uint32_t&) override { return false; }
    int32_t bindAttribute(Object&, uint32_t, int32_t&) override { return -1; }
    float getValue(const AnimationBoundAttribute&) override { return 0.0f; }
    void setValue(const AnimationBoundAttribute&, float) override {}
    String getAttributeName(Object&, int32_t) override { return String(); }
    String getAttributeNameFromIndexPath(Object&, const char*) override { return String(); }

    int binds = 0;
    float stored = 0.0f;
};

// Each test gets a fresh registry and one active entity with a Transform and a probe. Bindings are
// asked for on the Transform, and the registry has to find the target among the components of the
// same entity.
class AnimationBindingRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // The probe is made by class id further down, so its class record with the factory has to
        // be registered while the world starts.
        startEntityTestWorld(
            [] {
                addClassRecord(kBindingProbeClassId, Component::kClassId, "BindingProbe",
                               static_cast<int32_t>(sizeof(BindingProbe)), &BindingProbe::create, false);
            },
            nullptr);
        createAnimationBindingRegistry();
        registry = getAnimationBindingRegistry();
        ASSERT_NE(registry, nullptr);
        entity = static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        probe = static_cast<BindingProbe*>(
            produceObject(kBindingProbeClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(probe);
        entity->activate();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the registry goes while the world is still up, and
        // its accessor must answer null afterwards.
        destroyAnimationBindingRegistry();
        EXPECT_EQ(getAnimationBindingRegistry(), nullptr);
        stopEntityTestWorld();
    }

    // Builds a key for a field of the probe unless another class is given. No entity here is
    // called Child: the tests pass the Transform already resolved, and the path only has to be
    // nonzero, since zero stands for the animated root.
    static PropertyBindingKey key(const char* attribute, uint16_t classId = kBindingProbeClassId) {
        PropertyBindingKey out;
        out.path = crc32OfString("Child");
        out.attribute = crc32OfString(attribute);
        out.classId = classId;
        return out;
    }

    AnimationBindingRegistry* registry = nullptr;
    Entity* entity = nullptr;
    Transform* transform = nullptr;
    BindingProbe* probe = nullptr;
};

TEST_F(AnimationBindingRegistryTest, NativeFieldsBindByTheirDottedPathsAndKinds) {
    struct Case {
        const char* attribute;
        int32_t type;
        int32_t kind;
    };
    // A kind of 0 marks the rows that must leave the fresh value as it was constructed. "hidden"
    // is a float like "intensity" and fails only because of its flag; "plain" is a byte like
    // "marked" and fails only because it lacks one.
    const Case cases[] = {
        {"intensity", kAnimationValueFloat, kBoundValueFloat},
        {"visible", kAnimationValueBool, kBoundValueBool},
        {"marked", kAnimationValueBool, kBoundValueBool},
        {"plain", kAnimationValueNotBound, 0},
        {"hidden", kAnimationValueNotBound, 0},
        {"inner.weight", kAnimationValueFloat, kBoundValueFloat},
        {"weight", kAnimationValueNotBound, 0},
        {"count", kAnimationValueNotBound, 0},
        {"missing", kAnimationValueNotBound, 0},
    };
    for (const Case& c : cases) {
        BoundValue value;
        EXPECT_EQ(registry->bindFloat(key(c.attribute), *transform, value), c.type) << c.attribute;
        EXPECT_EQ(value.kind, c.kind) << c.attribute;
        if (c.kind != 0) {
            EXPECT_EQ(value.target, probe);
        }
    }
    // One table for the class, built once.
    const FieldTable* table = registry->nativeTable(kBindingProbeClassId);
    ASSERT_NE(table, nullptr);
    // The four are intensity, visible, marked and inner.weight. The fields plain, hidden and count
    // are left out when the table is built, not turned down at each lookup.
    EXPECT_EQ(table->count, 4);
    // The comparison is strict, so this checks both the ascending order of the hashes and that no
    // hash occurs twice.
    for (int32_t i = 1; i < table->count; ++i) {
        EXPECT_LT(table->entries()[i - 1].pathHash, table->entries()[i].pathHash);
    }
    BoundValue again;
    registry->bindFloat(key("intensity"), *transform, again);
    // The same pointer after a further binding shows that the table is reused and not built again.
    EXPECT_EQ(registry->nativeTable(kBindingProbeClassId), table);
    // A class the entity has no component of, or a reference binding on a native class, binds nothing.
    BoundValue none;
    EXPECT_EQ(registry->bindFloat(key("intensity", 108), *transform, none), kAnimationValueNotBound);
    PropertyBindingKey reference = key("intensity");
    // The attribute is one that has just bound as a float, so the refusal comes from asking for a
    // reference, not from an unknown name.
    reference.isObjectReferenceCurve = 1;
    EXPECT_EQ(registry->bindReference(reference, *transform, none), kAnimationValueNotBound);
}

TEST_F(AnimationBindingRegistryTest, WritesReportAChangeOnlyWhenTheStoredValueChanges) {
    BoundValue intensity;
    BoundValue visible;
    ASSERT_EQ(registry->bindFloat(key("intensity"), *transform, intensity), kAnimationValueFloat);
    ASSERT_EQ(registry->bindFloat(key("visible"), *transform, visible), kAnimationValueBool);
    EXPECT_FALSE(writeBoundFloat(intensity, 1.0f));
    EXPECT_TRUE(writeBoundFloat(intensity, 2.5f));
    EXPECT_FLOAT_EQ(probe->intensity, 2.5f);
    EXPECT_FLOAT_EQ(readBoundFloat(intensity), 2.5f);
    // A bound boolean takes any nonzero number as true and reads back as 0 or 1. Writing 1.0 turns
    // false into true; the -3.0 that follows is true as well, so nothing changes and the value
    // reads 1.0, not -3.0.
    EXPECT_TRUE(writeBoundFloat(visible, 1.0f));
    EXPECT_TRUE(probe->visible);
    // Another true value leaves the byte as it was.
    EXPECT_FALSE(writeBoundFloat(visible, -3.0f));
    EXPECT_FLOAT_EQ(readBoundFloat(visible), 1.0f);
    EXPECT_TRUE(writeBoundFloat(visible, 0.0f));
    EXPECT_FALSE(probe->visible);
    // The target is told of the writes by this separate call, which reaches the probe as an awake
    // in the animation mode.
    notifyAnimatedTarget(intensity.target);
    EXPECT_EQ(probe->lastAwakeMode, kAwakeFromAnimation);
}

TEST_F(AnimationBindingRegistryTest, TheActiveStateBindsOnlyBelowTheAnimatedRoot) {
    PropertyBindingKey active = key(kEntityActiveAttributeName, kBindingClassEntity);
    BoundValue value;
    EXPECT_EQ(registry->bindFloat(active, *transform, value), kAnimationValueBool);
    EXPECT_EQ(value.kind, kBoundValueEntityActive);
    EXPECT_EQ(value.target, entity);
    EXPECT_FLOAT_EQ(readBoundFloat(value), 1.0f);
    // Writing the active state takes effect at once but answers false in both directions, so a
    // caller cannot use the result to learn whether the entity was switched.
    EXPECT_FALSE(writeBoundFloat(value, 0.0f));
    EXPECT_FALSE(entity->isActive());
    EXPECT_FALSE(writeBoundFloat(value, 1.0f));
    EXPECT_TRUE(entity->isActive());
    // The same key bound a moment ago; only the path changes, to the zero of the animated root,
    // and that alone makes the binding fail.
    active.path = 0;
    BoundValue root;
    EXPECT_EQ(registry->bindFloat(active, *transform, root), kAnimationValueNotBound);
    EXPECT_EQ(root.kind, 0);
    // Animator parameters are not bound here, only typed.
    BoundValue parameter;
    EXPECT_EQ(registry->bindFloat(key("speed", kBindingClassAnimator), *transform, parameter),
              kAnimationValueFloat);
    EXPECT_EQ(parameter.kind, 0);
}

TEST_F(AnimationBindingRegistryTest, CustomKindsBindThroughTheirHandlerAndStayInsideTheTable) {
    BindingProbeHandler first;
    BindingProbeHandler second;
    registry->registerCustomBinding(kBindingProbeClassId, kBindingProbeKind, &first);
    // The same class and kind again: the later handler takes the slot without a complaint, and the
    // bind counts below confirm that the first one is no longer called.
    registry->registerCustomBinding(kBindingProbeClassId, kBindingProbeKind, &second);
    EXPECT_EQ(registry->findCustomBinding(kBindingProbeClassId, kBindingProbeKind), &second);
    PropertyBindingKey custom;
    custom.path = 1;
    custom.attribute = 77;
    custom.classId = kBindingProbeClassId;
    custom.customKind = kBindingProbeKind;
    BoundValue value;
    EXPECT_EQ(registry->bindFloat(custom, *transform, value), 4242);
    EXPECT_EQ(second.binds, 1);
    EXPECT_EQ(first.binds, 0);
    EXPECT_EQ(value.kind, kBindingProbeKind);
    EXPECT_EQ(value.handler, &second);
    EXPECT_EQ(value.target, probe);
    // The handler's number does change here, from 0 to 6, yet the write answers false. As with the
    // active state, the result says nothing about a change made through a custom handler.
    EXPECT_FALSE(writeBoundFloat(value, 6.0f));
    EXPECT_FLOAT_EQ(readBoundFloat(value), 6.0f);
    // A refused binding leaves the caller's value alone.
    custom.attribute = 78;
    BoundValue untouched;
    EXPECT_EQ(registry->bindFloat(custom, *transform, untouched), kAnimationValueNotBound);
    EXPECT_EQ(untouched.kind, 0);
    // Every stored kind past the table binds nothing and calls nothing.
    for (int kind = kCustomBindingKindCount; kind <= 255; ++kind) {
        // The loop counter is an int because a uint8_t could never pass 255 and the loop would not
        // end. The cast loses nothing in this range.
        custom.customKind = static_cast<uint8_t>(kind);
        BoundValue past;
        EXPECT_EQ(registry->bindFloat(custom, *transform, past), kAnimationValueNotBound);
        EXPECT_EQ(registry->bindReference(custom, *transform, past), kAnimationValueNotBound);
    }
    // One call for the accepted attribute 77 and one for the refused 78. The loop over the kinds
    // past the table added none.
    EXPECT_EQ(second.binds, 2);
    ReportCapture reports;
    // The count itself is the first kind past the table. Registering it is refused with one
    // report, and reading that slot gives null instead of reaching beyond the array.
    registry->registerCustomBinding(kBindingProbeClassId, kCustomBindingKindCount, &first);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(registry->handlerAt(kCustomBindingKindCount), nullptr);
    // Registering null empties the slot. Both handlers are locals of this test and are gone before
    // TearDown destroys the registry, so after this line it no longer holds a pointer to either.
    registry->registerCustomBinding(kBindingProbeClassId, kBindingProbeKind, nullptr);
    EXPECT_EQ(registry->findCustomBinding(kBindingProbeClassId, kBindingProbeKind), nullptr);
}

} // namespace
} // namespace vireo
