// Covers posing an entity from one clip without an animator: rotation, position and scale curves written
// to the transforms their paths name (a zero rotation as the identity), a float curve written to a
// component's field through the binding registry and the component told of it, curves of fewer than two
// keys and paths that find nothing left alone, and the time wrapped by each wrap mode before sampling.

#include "animation/component/ClipEntitySampling.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/AnimationState.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "world/AnimationBindingRegistry.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

constexpr int32_t kSamplingProbeClassId = 234;

// A component with one animatable float; it counts the awakes animation gives it.
class SamplingProbe : public Component {
public:
    SamplingProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kSamplingProbeClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(SamplingProbe, label, label, mode);
    }
    void transferTypeTree(TypeTreeBuilder& builder) override {
        builder.beginNode(kRootFieldName, "SamplingProbe", this, 0);
        builder.transfer(intensity, "intensity");
        builder.endNode();
    }
    void awake(int32_t mode) override {
        if (mode == kAwakeFromAnimation) {
            ++animatedAwakes;
        }
    }

    float intensity = 0.0f;
    int32_t animatedAwakes = 0;
};

// A key pair whose slopes are the secant, so the curve is linear between them.
template <typename Curve, typename Value> void samplingLine(Curve& curve, Value from, Value to) {
    typename Curve::Key first(0.0f, from);
    typename Curve::Key last(1.0f, to);
    if constexpr (std::is_same_v<Value, float>) {
        first.outSlope = last.inSlope = to - from;
    } else if constexpr (std::is_same_v<Value, Vector3>) {
        first.outSlope = last.inSlope = to - from;
    } else {
        first.outSlope = last.inSlope =
            Quaternion{to.x - from.x, to.y - from.y, to.z - from.z, to.w - from.w};
    }
    curve.addKey(first);
    curve.addKey(last);
    curve.invalidateCache();
}

class ClipEntitySamplingTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerAnimationClipAssetClass();
                addClassRecord(kSamplingProbeClassId, Component::kClassId, "SamplingProbe",
                               static_cast<int32_t>(sizeof(SamplingProbe)), SamplingProbe::create, false);
            },
            nullptr);
        createAnimationBindingRegistry();
        root = makeEntity("Root", nullptr);
        arm = makeEntity("Arm", root);
        hand = makeEntity("Hand", arm);
        probe = static_cast<SamplingProbe*>(
            produceObject(kSamplingProbeClassId, 0, kMemLabelObject, kCreateRegistered));
        hand->attachComponent(probe);
        root->activate();
        clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        fillClip();
    }
    void TearDown() override {
        destroyAnimationBindingRegistry();
        stopEntityTestWorld();
    }

    static Entity* makeEntity(const char* name, Entity* parent) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(&transformOf(parent), kSetParentQuiet);
        }
        return entity;
    }
    static Transform& transformOf(Entity* entity) { return *static_cast<Transform*>(entity->getTransform()); }

    // Arm moves x 0 -> 2 and scales 1 -> 3; Hand's rotation curve is all zeros and its probe goes 0 -> 4;
    // a one-key curve on Arm's rotation and a curve of a missing path say nothing.
    void fillClip() {
        Vector3CurveRecord position;
        position.path = "Arm";
        samplingLine(position.curve, Vector3{0.0f, 0.0f, 0.0f}, Vector3{2.0f, 0.0f, 0.0f});
        clip->positionCurves.pushBack(position);
        Vector3CurveRecord scale;
        scale.path = "Arm";
        samplingLine(scale.curve, Vector3{1.0f, 1.0f, 1.0f}, Vector3{3.0f, 3.0f, 3.0f});
        clip->scaleCurves.pushBack(scale);
        Vector3CurveRecord lost;
        lost.path = "Arm/Nowhere";
        samplingLine(lost.curve, Vector3{5.0f, 5.0f, 5.0f}, Vector3{5.0f, 5.0f, 5.0f});
        clip->positionCurves.pushBack(lost);
        QuaternionCurveRecord zero;
        zero.path = "Arm/Hand";
        samplingLine(zero.curve, Quaternion{0.0f, 0.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 0.0f});
        clip->rotationCurves.pushBack(zero);
        QuaternionCurveRecord single;
        single.path = "Arm";
        single.curve.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 1.0f, 0.0f}));
        clip->rotationCurves.pushBack(single);
        FloatCurveRecord intensity;
        intensity.path = "Arm/Hand";
        intensity.attribute = "intensity";
        intensity.classId = kSamplingProbeClassId;
        samplingLine(intensity.curve, 0.0f, 4.0f);
        clip->floatCurves.pushBack(intensity);
        clip->awake(kAwakeFieldsCopied);
    }

    Entity* root = nullptr;
    Entity* arm = nullptr;
    Entity* hand = nullptr;
    SamplingProbe* probe = nullptr;
    AnimationClipAsset* clip = nullptr;
};

TEST_F(ClipEntitySamplingTest, EveryCurveOfTwoKeysIsWrittenToThePropertyItsPathNames) {
    transformOf(hand).localRotation = Quaternion{0.0f, 0.6f, 0.0f, 0.8f};
    EXPECT_FALSE(sampleClipOnEntity(*root, *clip, 0.25f, kWrapOnce));
    const Transform& armTransform = transformOf(arm);
    EXPECT_NEAR(armTransform.localPosition.x, 0.5f, 1e-5f);
    EXPECT_NEAR(armTransform.localScale.y, 1.5f, 1e-5f);
    // The one-key rotation said nothing.
    EXPECT_EQ(armTransform.localRotation.w, 1.0f);
    const Quaternion handRotation = transformOf(hand).localRotation;
    EXPECT_EQ(handRotation.x, 0.0f);
    EXPECT_EQ(handRotation.y, 0.0f);
    EXPECT_EQ(handRotation.w, 1.0f);
    EXPECT_NEAR(probe->intensity, 1.0f, 1e-5f);
    EXPECT_EQ(probe->animatedAwakes, 1);
    EXPECT_EQ(transformOf(root).localPosition.x, 0.0f);
}

TEST_F(ClipEntitySamplingTest, TheTimeIsWrappedByTheWrapModeBeforeTheCurvesAreSampled) {
    struct WrapCase {
        int32_t mode;
        float time;
        float wrapped;
    };
    const WrapCase cases[] = {
        {kWrapLoop, 1.25f, 0.25f},        {kWrapLoop, -0.75f, 0.25f},        {kWrapOnce, 1.25f, 1.0f},
        {kWrapClampForever, -3.0f, 0.0f}, {kWrapPingPongMode, 1.25f, 0.75f}, {kWrapLoop, 0.5f, 0.5f},
    };
    for (const WrapCase& c : cases) {
        sampleClipOnEntity(*root, *clip, c.time, c.mode);
        EXPECT_NEAR(transformOf(arm).localPosition.x, 2.0f * c.wrapped, 1e-4f) << c.mode << " " << c.time;
        EXPECT_NEAR(probe->intensity, 4.0f * c.wrapped, 1e-4f) << c.mode << " " << c.time;
    }
}

} // namespace
} // namespace vireo
