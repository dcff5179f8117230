// Covers the older animation component. The curve binding: material attribute parsing, the field route
// through a component's type tree, the key set (growth past its first reserve, deleted buckets reused,
// one key per class) and the compaction of unbound keys. The animation state: wrapTime per mode, fades
// (a fade to the current weight ends, a faster fade towards the same target is kept, the automatic
// fade-out of a once state), stop of queued copies, the event cursor's direction rules and the double
// precision of a long run. The component on a small hierarchy with two clips read back from a package
// written by the test package writer: play, cross-fade, blend, layers, additive states, queue, stop,
// rewind and the wrap modes, against values the test computes from the clips' keys; the update lists and
// the frame hook; the stored form; the three mended faults (removing a clip that the queue or the
// running update holds, a cross-fade to a foreign state, the notice mode of written fields); and a clip
// with an unknown wrap mode, reported once at load and then played with the default.
#include "animation/binding/AnimationReplication.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "resources/PackageReader.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TransferFlags.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"
#include "world/EnableableComponent.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kLegacyProbeClassId = 233;

// A component with animatable fields; it records the mode of its last awake.
class LegacyProbe : public Component {
public:
    LegacyProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kLegacyProbeClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(LegacyProbe, label, label, mode);
    }
    void transferTypeTree(TypeTreeBuilder& builder) override {
        builder.beginNode(kRootFieldName, "LegacyProbe", this, 0);
        builder.transfer(intensity, "intensity");
        builder.transfer(lit, "lit");
        builder.transfer(markedByte, "marked", 0x100);
        builder.transfer(plainByte, "plain");
        builder.transfer(count, "count");
        builder.endNode();
    }
    void awake(int32_t mode) override {
        lastAwakeMode = mode;
        ++awakeCount;
    }

    float intensity = 0.0f;
    bool lit = false;
    uint8_t markedByte = 0;
    uint8_t plainByte = 0;
    int32_t count = 0;
    int32_t lastAwakeMode = -1;
    int32_t awakeCount = 0;
};

// Keys whose slopes are the secants of their segments, so that each curve is linear between its keys.
template <typename Curve, typename Value>
void legacyLinearKeys(Curve& curve, const std::vector<float>& times, const std::vector<Value>& values) {
    for (size_t i = 0; i < times.size(); ++i) {
        typename Curve::Key key(times[i], values[i]);
        curve.addKey(key);
    }
    for (int i = 0; i + 1 < curve.keyCount(); ++i) {
        auto& left = curve.keys[static_cast<size_t>(i)];
        auto& right = curve.keys[static_cast<size_t>(i + 1)];
        const float span = right.time - left.time;
        Value slope;
        if constexpr (std::is_same_v<Value, float>) {
            slope = (right.value - left.value) / span;
        } else if constexpr (std::is_same_v<Value, Vector3>) {
            slope = (right.value - left.value) * (1.0f / span);
        } else {
            slope = {(right.value.x - left.value.x) / span, (right.value.y - left.value.y) / span,
                     (right.value.z - left.value.z) / span, (right.value.w - left.value.w) / span};
        }
        left.outSlope = slope;
        right.inSlope = slope;
    }
    curve.invalidateCache();
}

float legacyLerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// "walk": 1 s; Arm moves x 0 -> 2 and turns about z to 90 degrees; the probe's intensity 0 -> 4.
// "wave": 2 s; Arm moves y 0 -> 4, Arm scales 1 -> 3.
void legacyFillWalk(AnimationClipAsset& clip) {
    clip.setName("walk");
    Vector3CurveRecord position;
    position.path = "Arm";
    legacyLinearKeys(position.curve, {0.0f, 1.0f}, std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}});
    clip.positionCurves.pushBack(position);
    QuaternionCurveRecord rotation;
    rotation.path = "Arm";
    const float h = std::sqrt(0.5f);
    legacyLinearKeys(rotation.curve, {0.0f, 1.0f}, std::vector<Quaternion>{{0, 0, 0, 1}, {0, 0, h, h}});
    clip.rotationCurves.pushBack(rotation);
    FloatCurveRecord intensity;
    intensity.path = "Arm/Hand";
    intensity.attribute = "intensity";
    intensity.classId = kLegacyProbeClassId;
    legacyLinearKeys(intensity.curve, {0.0f, 1.0f}, std::vector<float>{0.0f, 4.0f});
    clip.floatCurves.pushBack(intensity);
}

void legacyFillWave(AnimationClipAsset& clip) {
    clip.setName("wave");
    Vector3CurveRecord position;
    position.path = "Arm";
    legacyLinearKeys(position.curve, {0.0f, 2.0f}, std::vector<Vector3>{{0, 0, 0}, {0, 4, 0}});
    clip.positionCurves.pushBack(position);
    Vector3CurveRecord scale;
    scale.path = "Arm";
    legacyLinearKeys(scale.curve, {0.0f, 2.0f}, std::vector<Vector3>{{1, 1, 1}, {3, 3, 3}});
    clip.scaleCurves.pushBack(scale);
}

// Walk's and wave's values at their own times.
Vector3 legacyWalkPosition(float t) {
    return {legacyLerp(0.0f, 2.0f, t), 0.0f, 0.0f};
}
Vector3 legacyWavePosition(float t) {
    return {0.0f, legacyLerp(0.0f, 4.0f, t / 2.0f), 0.0f};
}
Quaternion legacyWalkRotation(float t) {
    const float h = std::sqrt(0.5f);
    Quaternion q{0.0f, 0.0f, legacyLerp(0.0f, h, t), legacyLerp(1.0f, h, t)};
    const float length = std::sqrt(q.z * q.z + q.w * q.w);
    return {0.0f, 0.0f, q.z / length, q.w / length};
}

class LegacyAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerSimpleAnimationComponentClass();
                addClassRecord(kLegacyProbeClassId, Component::kClassId, "LegacyProbe",
                               static_cast<int32_t>(sizeof(LegacyProbe)), &LegacyProbe::create, false);
            },
            nullptr);
        initializeAnimationModule();
        setGameRunning(false);
        root = makeEntity("Root", nullptr);
        arm = makeEntity("Arm", transformOf(root));
        hand = makeEntity("Hand", transformOf(arm));
        probe = static_cast<LegacyProbe*>(
            produceObject(kLegacyProbeClassId, 0, kMemLabelObject, kCreateRegistered));
        hand->attachComponent(probe);
        loadClipsFromPackage();
        component = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->clips.pushBack(ObjectReference{walk->getInstanceId()});
        component->clips.pushBack(ObjectReference{wave->getInstanceId()});
        component->defaultClip = ObjectReference{walk->getInstanceId()};
        root->attachComponent(component);
        root->activate();
        arm->activate();
        hand->activate();
    }
    void TearDown() override {
        setGameRunning(false);
        stopEntityTestWorld([] { shutdownAnimationModule(); });
    }

    static Entity* makeEntity(const char* name, Transform* parent) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(parent, kSetParentQuiet);
        }
        return entity;
    }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }

    // Both clips go through a package written by the test package writer and come back through the
    // package reader.
    void loadClipsFromPackage() {
        AnimationClipAsset walkSource(kMemLabelDefault, kCreateRegistered);
        legacyFillWalk(walkSource);
        AnimationClipAsset waveSource(kMemLabelDefault, kCreateRegistered);
        legacyFillWave(waveSource);
        PackageWriter writer(kPackageNewestFormatVersion, false);
        writer.addClassType(walkSource);
        writer.addLiveObject(1, walkSource);
        writer.addLiveObject(2, waveSource);
        packageBytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < packageBytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(packageBytes.data() + at);
        }
        package = std::make_unique<PackageFile>();
        ASSERT_TRUE(package->openMemory(blocks.data(), static_cast<uint32_t>(packageBytes.size()), 0, 0,
                                        String("clips")));
        AnimationClipAsset** outs[] = {&walk, &wave};
        for (int32_t i = 0; i < 2; ++i) {
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool converted = true;
            package->readObject(i + 1, 300 + 2 * i, kCreateRegistered, true, stored, converted, object);
            ASSERT_NE(object, nullptr);
            *outs[i] = static_cast<AnimationClipAsset*>(object);
            // As the load's integration does.
            object->awake(kAwakeLoadedOnMainThread);
        }
        walk->wrapMode = kWrapLoop;
    }

    // One update of the component at the absolute time.
    void step(double time) { component->update(time); }

    Transform* armTransform() const { return transformOf(arm); }
    AnimationState* state(const char* name) const { return component->findState(name); }

    static void expectVector(const Vector3& actual, const Vector3& expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    DynamicArray<uint8_t> packageBytes;
    std::unique_ptr<PackageFile> package;
    Entity* root = nullptr;
    Entity* arm = nullptr;
    Entity* hand = nullptr;
    LegacyProbe* probe = nullptr;
    AnimationClipAsset* walk = nullptr;
    AnimationClipAsset* wave = nullptr;
    SimpleAnimationComponent* component = nullptr;
};

// ---- curve binding ----

TEST_F(LegacyAnimationTest, MaterialAttributesParseIntoIndexPropertyAndComponent) {
    struct Case {
        const char* attribute;
        bool binds;
        uint32_t kind;
        uint32_t component;
        int32_t materialIndex;
        const char* property;
    };
    const Case cases[] = {
        {"[2].color.a", true, kLegacyKindMaterialVector, 3, 2, "color"},
        {"color.gx", true, kLegacyKindMaterialVector, 1, 0, "color"},
        {"color.r", true, kLegacyKindMaterialVector, 0, 0, "color"},
        {"color.red", false, 0, 0, 0, nullptr},
        {"color.q", false, 0, 0, 0, nullptr},
        {"glossiness", true, kLegacyKindMaterialFloat, 0, 0, "glossiness"},
        {"_MainTex.sx", true, kLegacyKindMaterialTextureTransform, 0, 0, "_MainTex"},
        {"_MainTex.sy", true, kLegacyKindMaterialTextureTransform, 1, 0, "_MainTex"},
        {"_MainTex.ox", true, kLegacyKindMaterialTextureTransform, 2, 0, "_MainTex"},
        {"_MainTex.oy", true, kLegacyKindMaterialTextureTransform, 3, 0, "_MainTex"},
        {"[1]glossiness", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        void* value = nullptr;
        uint32_t code = 0;
        EXPECT_EQ(bindLegacyAttribute(nullptr, kLegacyMaterialClassId, probe, c.attribute, value, code),
                  c.binds)
            << c.attribute;
        if (!c.binds) {
            EXPECT_EQ(code, 0u) << c.attribute;
            continue;
        }
        LegacyCurveTarget entry;
        entry.value = value;
        entry.kind = code;
        EXPECT_EQ(code & kLegacyKindMask, c.kind) << c.attribute;
        EXPECT_EQ(code >> kLegacyKindComponentShift, c.component) << c.attribute;
        EXPECT_EQ(legacyMaterialIndex(entry), c.materialIndex) << c.attribute;
        EXPECT_EQ(legacyMaterialNameId(entry), NameId(c.property).id) << c.attribute;
        EXPECT_EQ((code >> kLegacyKindIndexShift) & kLegacyKindNameMask,
                  static_cast<uint32_t>(NameId(c.property).id) & kLegacyKindNameMask)
            << c.attribute;
    }
}

TEST_F(LegacyAnimationTest, FieldsBindThroughTheTypeTreeByTheirTypes) {
    struct Case {
        const char* attribute;
        uint32_t kind;
        const void* address;
    };
    const Case cases[] = {
        {"intensity", kLegacyKindFloat, &probe->intensity}, {"lit", kLegacyKindBool, &probe->lit},
        {"marked", kLegacyKindBool, &probe->markedByte},    {"plain", kLegacyKindUnbound, nullptr},
        {"count", kLegacyKindFieldA, &probe->count},        {"missing", kLegacyKindUnbound, nullptr},
    };
    for (LegacyTypeTreeCache* cache :
         {static_cast<LegacyTypeTreeCache*>(nullptr), getLegacyTypeTreeCache()}) {
        for (const Case& c : cases) {
            void* value = nullptr;
            uint32_t code = 0;
            EXPECT_EQ(bindLegacyAttribute(cache, kLegacyProbeClassId, probe, c.attribute, value, code),
                      c.kind != kLegacyKindUnbound)
                << c.attribute;
            EXPECT_EQ(code, c.kind) << c.attribute;
            EXPECT_EQ(value, c.address) << c.attribute;
        }
    }
    // The transform channels and an entity's active state.
    void* value = nullptr;
    uint32_t code = 0;
    ASSERT_TRUE(bindLegacyAttribute(nullptr, kLegacyTransformClassId, armTransform(), kLegacyScaleAttribute,
                                    value, code));
    EXPECT_EQ(code, kLegacyKindScale);
    EXPECT_EQ(value, &armTransform()->localScale);
    ASSERT_TRUE(
        bindLegacyAttribute(nullptr, kLegacyEntityClassId, arm, kLegacyEntityActiveAttribute, value, code));
    EXPECT_EQ(code, kLegacyKindEntityActive);
}

TEST_F(LegacyAnimationTest, TheKeySetKeepsFirstIndicesWhileGrowingAndReusesDeletedBuckets) {
    LegacyBindingKeySet set;
    createLegacyKeySet(set);
    std::vector<std::string> paths;
    for (int i = 0; i < 1500; ++i) {
        paths.push_back("node" + std::to_string(i));
    }
    auto keyOf = [&](size_t i, int32_t classId) {
        LegacyBindingKey key;
        key.path = paths[i].c_str();
        key.attribute = "value";
        key.classId = classId;
        key.hash = hashLegacyBindingKey(key.path, key.attribute);
        return key;
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(insertLegacyKey(set, keyOf(i, 5)), static_cast<int32_t>(i));
    }
    EXPECT_GT(set.bucketCount(), 2048u);
    // Inserting again keeps the first index; another class id is another key.
    EXPECT_EQ(insertLegacyKey(set, keyOf(7, 5)), 7);
    EXPECT_EQ(insertLegacyKey(set, keyOf(7, 6)), 1500);
    for (size_t i = 0; i < paths.size(); ++i) {
        const int64_t bucket = set.find(keyOf(i, 5));
        ASSERT_GE(bucket, 0) << i;
        EXPECT_EQ(set.at(static_cast<size_t>(bucket)).index, static_cast<int32_t>(i));
    }
    // A deleted key leaves a marker: the walk still finds keys behind it, and an insertion of the same hash
    // chain takes the first deleted bucket.
    const int64_t erased = set.find(keyOf(3, 5));
    set.eraseAt(static_cast<size_t>(erased));
    EXPECT_LT(set.find(keyOf(3, 5)), 0);
    int64_t found = -1;
    int64_t freeSlot = -1;
    set.probe(keyOf(3, 5), found, freeSlot);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(freeSlot, erased);
    insertLegacyKey(set, keyOf(3, 5));
    EXPECT_EQ(set.find(keyOf(3, 5)), erased);
}

TEST_F(LegacyAnimationTest, UnboundKeysAreCompactedAwayAndTheirCurvesStayUnbound) {
    LegacyBindingKeySet set;
    LegacyBindingKey keys[3];
    const char* paths[] = {"Arm", "Nowhere", "Arm/Hand"};
    const char* attributes[] = {kLegacyPositionAttribute, kLegacyPositionAttribute, "intensity"};
    const int32_t classes[] = {kLegacyTransformClassId, kLegacyTransformClassId, kLegacyProbeClassId};
    for (int i = 0; i < 3; ++i) {
        keys[i].path = paths[i];
        keys[i].attribute = attributes[i];
        keys[i].classId = classes[i];
        keys[i].hash = hashLegacyBindingKey(paths[i], attributes[i]);
        insertLegacyKey(set, keys[i]);
    }
    LegacyCurveTargetArray targets(kMemLabelAnimation);
    DynamicArray<Transform*> animated(kMemLabelAnimation);
    int32_t mask = 0;
    bindLegacyKeys(getLegacyTypeTreeCache(), set, *transformOf(root), targets, animated, mask);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[1].kind, kLegacyKindUnbound);
    EXPECT_EQ(mask, kLegacyChannelPosition);
    ASSERT_EQ(animated.size(), 1u);
    EXPECT_EQ(animated[0], armTransform());
    compactLegacyCurveTargets(set, targets);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(set.liveCount(), 2u);
    EXPECT_LT(set.find(keys[1]), 0);
    EXPECT_EQ(set.at(static_cast<size_t>(set.find(keys[2]))).index, 1);
    EXPECT_EQ(targets[1].value, &probe->intensity);
}

// ---- animation state ----

TEST(LegacyAnimationStateTest, WrapTimeFollowsEachMode) {
    const Vector2 range{0.0f, 2.0f};
    struct Case {
        float t;
        int32_t mode;
        float expected;
    };
    const Case cases[] = {
        {2.0f, kWrapLoop, 0.0f},
        {2.0f, kWrapOnce, 2.0f},
        {2.0f, kWrapClampForever, 2.0f},
        {2.0f, kWrapDefault, 2.0f},
        {2.0f, 77, 2.0f},
        {2.5f, kWrapLoop, 0.5f},
        {2.5f, kWrapPingPongMode, 1.5f},
        {-0.5f, kWrapOnce, 0.0f},
        {1.0f, kWrapPingPongMode, 1.0f},
        {-0.5f, kWrapLoop, 1.5f},
        {5.0f, kWrapClampForever, 2.0f},
        {0.75f, kWrapOnce, 0.75f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wrapTime(c.t, range, c.mode), c.expected, 1e-6f) << c.t << " mode " << c.mode;
    }
}

TEST(LegacyAnimationStateTest, FadesEndAndKeepTheFasterOfTwoTowardsOneTarget) {
    AnimationState state;
    state.init("s", nullptr, 0.0, kWrapLoop, false);
    state.weight = 0.5f;
    // A fade to the current weight still ends.
    state.startFade(0.5f, 1.0f, false);
    EXPECT_TRUE(state.hasFlag(kStateFading));
    state.advanceFade(0.1f, false);
    EXPECT_FALSE(state.hasFlag(kStateFading));
    EXPECT_EQ(state.weight, 0.5f);
    // A slower fade towards the same target keeps the faster one; another target replaces it.
    state.startFade(1.0f, 0.5f, false);
    const float fast = state.fadeSpeed;
    state.startFade(1.0f, 5.0f, false);
    EXPECT_EQ(state.fadeSpeed, fast);
    state.startFade(0.0f, 5.0f, false);
    EXPECT_NEAR(state.fadeSpeed, -0.1f, 1e-6f);
    // A stop-when-faded fade stops the state at its end and keeps the wrapped time for the final sample.
    state.setEnabled(true);
    state.wrappedTime = 0.3f;
    state.startFade(0.0f, 0.0f, true);
    EXPECT_TRUE(state.advanceFade(0.01f, false));
    EXPECT_FALSE(state.isEnabled());
    EXPECT_EQ(state.savedWrappedTime, 0.3f);
}

TEST(LegacyAnimationStateTest, AOnceStateFadesOutBeforeItsEndOrStopsAtOnceWithoutFadeLength) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    legacyFillWalk(clip);
    clip.awake(kAwakeFieldsCopied);
    LegacyProbe owner(kMemLabelDefault, kCreateRegistered);
    for (const float fadeOut : {0.0f, 0.25f}) {
        AnimationState state;
        state.init("walk", &clip, 0.0, kWrapOnce, false);
        state.setEnabled(true);
        state.setWeightImmediate(1.0f, false);
        state.setFadeOutLength(fadeOut);
        bool stopped = state.advance(0.5, owner);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(state.weight, 1.0f);
        stopped = state.advance(0.875, owner);
        if (fadeOut == 0.0f) {
            EXPECT_FALSE(stopped);
            EXPECT_EQ(state.weight, 1.0f);
        } else {
            // 0.125 s into a 0.25 s fade-out.
            EXPECT_FALSE(stopped);
            EXPECT_NEAR(state.weight, 0.5f, 1e-4f);
        }
        stopped = state.advance(1.25, owner);
        EXPECT_TRUE(stopped) << fadeOut;
        EXPECT_FALSE(state.isEnabled());
        EXPECT_EQ(state.weight, 0.0f);
        EXPECT_EQ(state.savedWrappedTime, 1.0f);
    }
}

TEST(LegacyAnimationStateTest, StopMarksOnlyAnEnabledQueuedCopyForDeletion) {
    for (const bool enabled : {false, true}) {
        AnimationState state;
        state.init("copy", nullptr, 0.0, kWrapOnce, true);
        state.flags |= kStateQueuedCopy;
        state.setEnabled(enabled);
        state.stop();
        EXPECT_EQ(state.hasFlag(kStateDestroyPending), enabled);
    }
}

TEST(LegacyAnimationStateTest, SpeedChangesSearchTheEventIndexOnlyWhenTheDirectionTurns) {
    AnimationState state;
    state.init("s", nullptr, 7.0, kWrapLoop, false);
    state.flags &= ~kStateEventBits;
    state.setSpeed(2.0f);
    EXPECT_FALSE(state.hasFlag(kStateEventSearch));
    state.setSpeed(-1.0f);
    EXPECT_TRUE(state.hasFlag(kStateEventSearch));
    // Paused on an event: a new speed resumes with the next event in its direction.
    state.flags |= kStateEventBits;
    state.eventIndex = 3;
    state.setSpeed(0.0f);
    EXPECT_EQ(state.flags & kStateEventBits, kStateEventBits);
    state.setSpeed(1.0f);
    EXPECT_EQ(state.flags & kStateEventBits, 0u);
    EXPECT_EQ(state.eventIndex, 4);
    // Enabling an enabled state keeps its last update time.
    state.setEnabled(true);
    state.lastUpdateTime = 5.0;
    state.setEnabled(true);
    EXPECT_EQ(state.lastUpdateTime, 5.0);
}

TEST(LegacyAnimationStateTest, ALongLoopWrapsFromTheDoubleTimeWithoutDrift) {
    AnimationClipAsset clip(kMemLabelDefault, kCreateRegistered);
    legacyFillWalk(clip);
    clip.awake(kAwakeFieldsCopied);
    LegacyProbe owner(kMemLabelDefault, kCreateRegistered);
    AnimationState state;
    state.init("walk", &clip, 0.0, kWrapLoop, false);
    state.setEnabled(true);
    // Ten days of frames at 60 Hz, in steps of an hour's worth each so that the test stays short.
    const double frame = 1.0 / 60.0;
    double now = 0.0;
    for (int hour = 0; hour < 240; ++hour) {
        for (int i = 0; i < 60; ++i) {
            now += frame * 60.0;
            state.advance(now, owner);
        }
    }
    EXPECT_NEAR(state.time, now, 1e-3);
    const double expected = repeatTimeDouble(state.time, 0.0, 1.0);
    EXPECT_NEAR(state.wrappedTime, expected, 1e-3);
    EXPECT_GE(state.wrappedTime, 0.0f);
    EXPECT_LT(state.wrappedTime, 1.0f);
}

TEST(LegacyAnimationStateTest, AnUnknownWrapModeIsReportedAndMovesLikeTheDefault) {
    LegacyProbe owner(kMemLabelDefault, kCreateRegistered);
    AnimationState state;
    state.init("s", nullptr, 0.0, 3, false);
    state.rangeStop = 1.0f;
    state.setEnabled(true);
    ReportCapture reports;
    state.advance(0.25, owner);
    EXPECT_TRUE(reports.contains(kUnknownWrapModeMessage));
    EXPECT_NEAR(state.wrappedTime, 0.25f, 1e-6f);
}

// ---- the component ----

TEST_F(LegacyAnimationTest, AClipWithAnUnknownWrapModeIsReportedOnceAtLoadAndPlaysWithTheDefault) {
    walk->wrapMode = 3;
    ReportCapture reports;
    walk->validate();
    ASSERT_EQ(reports.count(), 1u);
    ASSERT_TRUE(component->playByName("walk", kPlayModeAllLayers));
    for (const double t : {0.0, 0.25, 0.5, 0.75}) {
        step(t);
    }
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_FALSE(reports.contains(kUnknownWrapModeMessage));
    EXPECT_EQ(state("walk")->wrapMode, component->defaultWrapMode);
    expectVector(armTransform()->localPosition, legacyWalkPosition(0.75f), "default-mode sample");
}

TEST_F(LegacyAnimationTest, PlayingAClipAnimatesTransformsAndFieldsFromItsKeys) {
    ASSERT_TRUE(component->playDefault(kPlayModeAllLayers));
    for (const double t : {0.0, 0.25, 0.6, 1.3}) {
        step(t);
        const float wrapped = static_cast<float>(std::fmod(t, 1.0));
        expectVector(armTransform()->localPosition, legacyWalkPosition(wrapped), "walk position");
        const Quaternion expected = legacyWalkRotation(wrapped);
        EXPECT_NEAR(armTransform()->localRotation.z, expected.z, 1e-4f) << t;
        EXPECT_NEAR(armTransform()->localRotation.w, expected.w, 1e-4f) << t;
        EXPECT_NEAR(probe->intensity, 4.0f * wrapped, 1e-4f) << t;
    }
    // The probe is told of the write with the animated mode (not the default mode 0).
    EXPECT_EQ(probe->lastAwakeMode, kAwakeAnimated);
    EXPECT_TRUE(component->isPlaying("walk"));
    EXPECT_FALSE(component->isPlaying("wave"));
}

TEST_F(LegacyAnimationTest, CrossFadeMixesBothClipsByTheirFadingWeights) {
    component->playByName("walk", 0);
    step(0.0);
    step(0.5);
    component->crossFadeByName("wave", 1.0f, 0);
    // The cross-fade enabled wave at frame time 0 (no time manager); walk keeps its time.
    AnimationState* waveState = state("wave");
    waveState->lastUpdateTime = 0.5;
    step(0.75);
    // Walk fades 1 -> 0 and wave 0 -> 1 over 1 s: both at a quarter of the way.
    const float walkWeight = 0.75f;
    const float waveWeight = 0.25f;
    const Vector3 expected = legacyWalkPosition(0.75f) * walkWeight + legacyWavePosition(0.25f) * waveWeight;
    expectVector(armTransform()->localPosition, expected, "cross-fade");
    // Only wave has scale: a property animated by one state takes that state's full value.
    expectVector(armTransform()->localScale, Vector3{1.5f, 1.5f, 1.5f} * 0.5f + Vector3{1, 1, 1} * 0.5f,
                 "scale");
    step(1.6);
    EXPECT_FALSE(state("walk")->isEnabled());
    EXPECT_EQ(state("walk")->weight, 0.0f);
    EXPECT_TRUE(waveState->isEnabled());
    // The frame walk stopped in showed its last pose once more at the small final-sample weight; the next
    // frame is wave's alone.
    step(1.7);
    expectVector(armTransform()->localPosition, legacyWavePosition(1.2f), "after the fade");
}

TEST_F(LegacyAnimationTest, LayersTakeWeightFromTheTopAndAdditiveStatesAddOnTop) {
    AnimationState* walkState = state("walk");
    AnimationState* waveState = state("wave");
    // Wave on layer 1 with weight 0.25 above walk at weight 1: wave takes a quarter of Arm's position.
    waveState->layer = 1;
    waveState->dirtyFlags |= kStateDirtyOrder;
    component->blendByName("walk", 1.0f, 0.0f);
    component->blendByName("wave", 0.25f, 0.0f);
    step(0.0);
    step(0.5);
    expectVector(armTransform()->localPosition,
                 legacyWalkPosition(0.5f) * 0.75f + legacyWavePosition(0.5f) * 0.25f, "layered");
    // At weight 1 the upper layer hides the lower one.
    waveState->setWeightImmediate(1.0f, false);
    step(0.6);
    expectVector(armTransform()->localPosition, legacyWavePosition(0.6f), "upper layer full");
    // Additive: wave adds its change from its first key, at its weight clamped to 1.
    waveState->blendMode = kBlendModeAdditive;
    waveState->weight = 2.0f;
    step(0.7);
    expectVector(armTransform()->localPosition, legacyWalkPosition(0.7f) + legacyWavePosition(0.7f),
                 "additive");
    EXPECT_EQ(walkState->layer, 0);
}

TEST_F(LegacyAnimationTest, QueuedPlaysStartWhenTheirLayerIsAboutToFinish) {
    wave->wrapMode = kWrapOnce;
    walk->wrapMode = kWrapOnce;
    component->playByName("wave", 0);
    step(0.0);
    AnimationState* copy = component->queueByName("walk", 0.3f, kQueueModeWaitForEnd, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->name.c_str()), std::string("walk") + kQueuedCopySuffix);
    EXPECT_FALSE(copy->isEnabled());
    step(1.5);
    EXPECT_FALSE(copy->isEnabled()) << "0.5 s remain, more than the fade";
    step(1.8);
    EXPECT_TRUE(copy->isEnabled()) << "0.2 s remain, within the 0.3 s fade";
    EXPECT_TRUE(copy->hasFlag(kStateFading));
    EXPECT_TRUE(component->isPlaying("walk"));
    EXPECT_TRUE(component->queue.empty());
    // The copy plays once and is deleted in the update after it stopped.
    copy->lastUpdateTime = 1.8;
    step(3.0);
    step(3.1);
    for (AnimationState* s : component->states) {
        EXPECT_NE(s, copy);
    }
    EXPECT_EQ(component->states.size(), 2u);
}

TEST_F(LegacyAnimationTest, StopRewindAndTheWrapModesMoveThePlayhead) {
    struct Case {
        int32_t mode;
        double at;
        float expectedWrapped;
        bool enabledAfter;
    };
    const Case cases[] = {
        {kWrapLoop, 2.5, 0.5f, true},
        {kWrapPingPongMode, 2.5, 1.5f, true},
        {kWrapClampForever, 2.5, 2.0f, true},
        {kWrapOnce, 2.5, 0.0f, false},
    };
    for (const Case& c : cases) {
        component->stopAll();
        component->setWrapModeAll(c.mode);
        AnimationState* waveState = state("wave");
        component->playByName("wave", kPlayModeAllLayers);
        waveState->lastUpdateTime = 0.0;
        component->update(c.at);
        EXPECT_NEAR(waveState->wrappedTime, c.expectedWrapped, 1e-4f) << c.mode;
        EXPECT_EQ(waveState->isEnabled(), c.enabledAfter) << c.mode;
        if (c.mode == kWrapOnce) {
            // The stopped state showed its last frame once.
            expectVector(armTransform()->localPosition, legacyWavePosition(2.0f), "final sample");
        } else {
            expectVector(armTransform()->localPosition, legacyWavePosition(c.expectedWrapped), "wrapped");
        }
    }
    component->rewindByName("wave");
    EXPECT_EQ(state("wave")->time, 0.0);
    component->stopByName("wave");
    EXPECT_FALSE(component->isAnyPlaying());
}

TEST_F(LegacyAnimationTest, SynchronisedLayersKeepClipsOfDifferentLengthsInStep) {
    component->addTimeLockedLayer(0);
    component->blendByName("walk", 1.0f, 0.0f);
    component->blendByName("wave", 1.0f, 0.0f);
    state("walk")->setWrapMode(kWrapOnce);
    state("wave")->setWrapMode(kWrapOnce);
    step(0.0);
    // The instant fades complete in the first step that has time.
    step(0.1);
    ASSERT_EQ(component->timeLockedLayers.size(), 1u);
    step(0.6);
    // Mean relative position (0.1/1 + 0.1/2) / 2 = 0.075 and speed (1/1 + 1/2) / 2 = 0.75: each state
    // sits at 0.075 of its length and moves 0.75 of its own length per second.
    EXPECT_NEAR(state("walk")->time, 0.075 + 0.375, 1e-5);
    EXPECT_NEAR(state("wave")->time, 0.15 + 0.75, 1e-5);
}

TEST_F(LegacyAnimationTest, DeactivationStopsEverythingButModeOneKeepsPlaying) {
    component->playByName("walk", 0);
    step(0.1);
    ASSERT_FALSE(component->curveTargets.empty());
    component->deactivate(1);
    EXPECT_TRUE(component->isPlaying("walk"));
    component->deactivate(0);
    EXPECT_FALSE(component->isAnyPlaying());
    EXPECT_TRUE(component->curveTargets.empty());
    EXPECT_NE(component->dirtyFlags & kStateDirtyCurveTargets, 0u);
}

TEST_F(LegacyAnimationTest, StatesSortByLayerThenByTheGreaterName) {
    DynamicArray<AnimationState*> sorted(kMemLabelAnimation);
    AnimationState a, b, c, d;
    a.init("run", nullptr, 0, 0, false);
    b.init("running", nullptr, 0, 0, false);
    c.init("zz", nullptr, 0, 0, false);
    d.init("aa", nullptr, 0, 0, false);
    d.layer = 2;
    c.layer = 1;
    std::vector<AnimationState*> states{&a, &b, &c, &d};
    std::sort(states.begin(), states.end(), simpleAnimationStateBefore);
    EXPECT_EQ(states[0], &d);
    EXPECT_EQ(states[1], &c);
    EXPECT_EQ(states[2], &b) << "the longer name comes first";
    EXPECT_EQ(states[3], &a);
}

TEST_F(LegacyAnimationTest, RemovingAClipThatTheQueueHoldsLeavesNoDanglingEntry) {
    component->playByName("walk", 0);
    AnimationState* copy = component->queueByName("wave", 0.0f, kQueueModeWaitForEnd, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(component->queue.size(), 1u);
    component->removeClip(wave);
    EXPECT_TRUE(component->queue.empty());
    // The next updates walk the queue and the states without touching the freed copy.
    step(0.2);
    step(0.4);
    EXPECT_EQ(component->states.size(), 1u);
    EXPECT_EQ(component->clips.size(), 1u);
}

TEST_F(LegacyAnimationTest, RemovingAClipDuringTheUpdateDefersTheStatesDeletion) {
    component->playByName("wave", 0);
    AnimationState* waveState = state("wave");
    // As an event method inside the update's walk would: the state is being advanced.
    component->updating = true;
    component->removeClip(wave);
    component->updating = false;
    ASSERT_EQ(component->states.size(), 2u);
    EXPECT_TRUE(waveState->hasFlag(kStateDestroyPending));
    EXPECT_FALSE(waveState->isEnabled());
    step(0.1);
    EXPECT_EQ(component->states.size(), 1u);
}

TEST_F(LegacyAnimationTest, CrossFadingAForeignStateChangesNothing) {
    component->playByName("walk", 0);
    component->queueByName("wave", 0.0f, kQueueModeWaitForEnd, 0);
    AnimationState foreign;
    foreign.init("stranger", nullptr, 0.0, kWrapLoop, false);
    ReportCapture reports;
    component->crossFadeState(&foreign, 0.5f, kPlayModeAllLayers, true);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_TRUE(reports.contains("stranger"));
    EXPECT_TRUE(state("walk")->isEnabled());
    EXPECT_FALSE(state("walk")->hasFlag(kStateFading));
    EXPECT_EQ(component->queue.size(), 1u);
    EXPECT_FALSE(foreign.isEnabled());
}

TEST_F(LegacyAnimationTest, UnknownNamesAreReportedAndPlayStillAnswersTrue) {
    ReportCapture reports;
    EXPECT_TRUE(component->playByName("fly", 0));
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(component->queueByName("fly", 0.0f, 0, 0), nullptr);
    EXPECT_FALSE(component->blendByName("fly", 1.0f, 0.0f));
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_FALSE(component->isAnyPlaying());
}

TEST_F(LegacyAnimationTest, AddClipReplacesAStateOfTheSameNameAndMarksTheTable) {
    component->ensureStates();
    component->addClip(wave, "wave", kAddClipFromStart, kAddClipToEnd, false);
    EXPECT_EQ(component->clips.size(), 2u);
    EXPECT_EQ(component->states.size(), 2u);
    EXPECT_NE(component->dirtyFlags & kStateDirtyCurveTargets, 0u);
    // Another name adds a named copy of the clip.
    component->addClip(wave, "wave2", kAddClipFromStart, kAddClipToEnd, false);
    EXPECT_EQ(component->clips.size(), 3u);
    ASSERT_NE(state("wave2"), nullptr);
    EXPECT_NE(state("wave2")->clip, wave);
    component->playByName("wave2", 0);
    step(0.0);
    step(1.0);
    expectVector(armTransform()->localPosition, legacyWavePosition(1.0f), "copy plays");
}

// ---- lists, hook and visibility ----

TEST_F(LegacyAnimationTest, TheFrameHookUpdatesListedComponentsInLinkOrder) {
    setGameRunning(true);
    // With no states built the component is not listed while the game runs.
    component->onEnable();
    EXPECT_FALSE(component->isListed());
    component->ensureStates();
    EXPECT_TRUE(component->isListed());
    AnimationUpdateLists* lists = getAnimationUpdateLists();
    EXPECT_EQ(lists->mainList.next, &component->listNode);
    component->setStepsWithPhysics(true);
    EXPECT_EQ(lists->fixedStepList.next, &component->listNode);
    EXPECT_TRUE(lists->mainList.isEmptyList());
    component->setStepsWithPhysics(false);
    component->playByName("walk", 0);
    updateAnimationComponents();
    EXPECT_TRUE(component->isListed());
    expectVector(armTransform()->localPosition, legacyWalkPosition(0.0f), "hook sample");
    // Off-screen mode 1 with no renderer below: never visible, never listed.
    component->setOffscreenMode(3);
    EXPECT_EQ(component->offscreenMode, kOffscreenAnimateWhenVisible);
    EXPECT_FALSE(component->visible);
    EXPECT_FALSE(component->isListed());
    component->setOffscreenMode(0);
    EXPECT_TRUE(component->isListed());
}

TEST_F(LegacyAnimationTest, AutoStartPlaysTheDefaultClipOnWakeUpInARunningGame) {
    setGameRunning(true);
    component->blendByName("wave", 1.0f, 0.0f);
    component->awake(kAwakeActivated);
    EXPECT_TRUE(component->isPlaying("walk"));
    EXPECT_FALSE(component->isPlaying("wave"));
    EXPECT_EQ(state("walk")->weight, 1.0f);
}

// ---- stored form ----

TEST_F(LegacyAnimationTest, TheStoredFormRoundTripsAndNormalisesTheOffscreenMode) {
    component->offscreenMode = 3;
    component->defaultWrapMode = kWrapPingPongMode;
    component->autoStart = false;
    component->stepsWithPhysics = true;
    for (const bool swap : {false, true}) {
        // The opposite byte order as a package of the other endianness stores it.
        DynamicArray<uint8_t> bytes = writeObjectData(*component, swap);
        auto* copy = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        if (swap) {
            ByteArrayPagedInput source(&bytes);
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            copy->transferStreamReadSwapped(reader);
            EXPECT_FALSE(reader.cursor.hasFailed());
        } else {
            EXPECT_TRUE(readObjectStream(*copy, bytes));
        }
        EXPECT_EQ(copy->offscreenMode, kOffscreenAnimateWhenVisible) << swap;
        EXPECT_EQ(copy->defaultWrapMode, kWrapPingPongMode);
        EXPECT_FALSE(copy->autoStart);
        EXPECT_TRUE(copy->stepsWithPhysics);
        ASSERT_EQ(copy->clips.size(), 2u);
        EXPECT_EQ(copy->clips[1].instanceId & ~1, wave->getInstanceId());
        deleteObject(copy);
    }
    TypeTree tree;
    generateTypeTree(*component, tree, 0);
    const TypeTreeNode* clipsNode = findTypeTreeNodeByPath(tree, kSimpleAnimationClipsField);
    ASSERT_NE(clipsNode, nullptr);
    EXPECT_NE(clipsNode->metaFlags & kSimpleAnimationShownFlag, 0u);
    EXPECT_EQ(clipsNode->byteSize, -1);
    const TypeTreeNode* modeNode = findTypeTreeNodeByPath(tree, kSimpleAnimationOffscreenField);
    ASSERT_NE(modeNode, nullptr);
    EXPECT_EQ(tree.version, kSimpleAnimationTransferVersion);
}

// A component stored by version 2 named its offscreen behaviour with a boolean: true reads as animating
// only while visible, false as always; the fields that follow are read as before.
TEST_F(LegacyAnimationTest, AVersionTwoComponentsVisibilityBooleanBecomesItsOffscreenMode) {
    for (const uint8_t onlyWhileVisible : {uint8_t{1}, uint8_t{0}}) {
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, SimpleAnimationComponent::kClassName, nullptr, 0);
        builder.setVersion(2);
        builder.addLeaf(kSimpleAnimationAutoStartField, kTypeNameBool, nullptr, 1, 0);
        builder.addLeaf(kSimpleAnimationVisibleField, kTypeNameBool, nullptr, 1, 0);
        builder.endNode();
        DynamicArray<uint8_t> bytes(kMemLabelTemp);
        bytes.pushBack(0);
        bytes.pushBack(onlyWhileVisible);
        auto* copy = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        copy->offscreenMode = 2;
        readObjectConverting(*copy, tree, bytes);
        EXPECT_EQ(copy->offscreenMode,
                  onlyWhileVisible != 0 ? kOffscreenAnimateWhenVisible : kOffscreenAnimateAlways)
            << int(onlyWhileVisible);
        EXPECT_FALSE(copy->autoStart);
        deleteObject(copy);
    }
}

// A loop that has played for a million seconds still moves by each frame's 1/64 of a second (a step that
// binary fractions hold exactly) and wraps at its end to the frame: the absolute time is kept in double
// precision, where a float could no longer tell the frames apart.
TEST_F(LegacyAnimationTest, ALoopAMillionSecondsInStillMovesAndWrapsToTheFrame) {
    constexpr double kStart = 1000000.0;
    component->playByName("walk", 0);
    AnimationState* walkState = state("walk");
    walkState->lastUpdateTime = kStart;
    walkState->setTime(kStart);
    for (int frame = 1; frame <= 96; ++frame) {
        const double elapsed = frame / 64.0;
        step(kStart + elapsed);
        const float wrapped = static_cast<float>(std::fmod(elapsed, 1.0));
        expectVector(armTransform()->localPosition, legacyWalkPosition(wrapped), "a million seconds in");
        if (::testing::Test::HasFailure()) {
            FAIL() << "frame " << frame;
        }
    }
    EXPECT_NEAR(walkState->time, kStart + 1.5, 1e-6);
}

// ---- blending beyond the common case ----

// Up to 32 contributing states blend by their shared masks; one more selects the blend without a limit.
// Both give every property the weight-normalised mix of the states' samples.
TEST_F(LegacyAnimationTest, ManyStatesOnOneLayerBlendTheSameWithAndWithoutTheMaskedPath) {
    for (const int count : {32, 33}) {
        component->stopAll();
        component->ensureStates();
        Vector3 position{0.0f, 0.0f, 0.0f};
        Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
        float intensity = 0.0f;
        float total = 0.0f;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "many%02d", i);
            component->addClip(walk, name, kAddClipFromStart, kAddClipToEnd, false);
            AnimationState* added = state(name);
            ASSERT_NE(added, nullptr) << name;
            const float t = static_cast<float>(i) / 40.0f;
            const float w = 0.5f + 0.01f * static_cast<float>(i);
            added->setTime(t);
            added->setEnabled(true);
            added->setWeightImmediate(w, false);
            position = position + legacyWalkPosition(t) * w;
            // The curve's own sample, linear between its keys; the blend normalises the sum.
            const float h = std::sqrt(0.5f);
            const Quaternion q{0.0f, 0.0f, legacyLerp(0.0f, h, t), legacyLerp(1.0f, h, t)};
            rotation = {rotation.x + q.x * w, rotation.y + q.y * w, rotation.z + q.z * w,
                        rotation.w + q.w * w};
            intensity += 4.0f * t * w;
            total += w;
        }
        component->sample();
        expectVector(armTransform()->localPosition, position * (1.0f / total), "many states");
        const float length = std::sqrt(rotation.z * rotation.z + rotation.w * rotation.w);
        EXPECT_NEAR(armTransform()->localRotation.z, rotation.z / length, 1e-4f) << count;
        EXPECT_NEAR(armTransform()->localRotation.w, rotation.w / length, 1e-4f) << count;
        EXPECT_NEAR(probe->intensity, intensity / total, 1e-4f) << count;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "many%02d", i);
            component->removeClipByName(name);
        }
    }
}

// A layer whose first state in the blending order has no curve for a property: the layer's other state
// still gets what the layer above leaves of that property.
TEST_F(LegacyAnimationTest, ALayerGroupIsFormedByTheStatesThatAnimateTheProperty) {
    component->ensureStates();
    component->addClip(walk, "walk above", kAddClipFromStart, kAddClipToEnd, false);
    AnimationState* above = state("walk above");
    above->layer = 3;
    above->dirtyFlags |= kStateDirtyOrder;
    for (AnimationState* layered : {state("walk"), state("wave")}) {
        layered->layer = 1;
        layered->dirtyFlags |= kStateDirtyOrder;
    }
    component->blendByName("walk above", 0.25f, 0.0f);
    component->blendByName("walk", 1.0f, 0.0f);
    component->blendByName("wave", 1.0f, 0.0f);
    step(0.0);
    step(0.5);
    // Wave (the greater name, first on layer 1) has no intensity curve: walk alone takes the 0.75 left.
    ASSERT_EQ(component->states[1], state("wave"));
    const float aboveTime = static_cast<float>(state("walk above")->wrappedTime);
    EXPECT_NEAR(probe->intensity, 0.25f * 4.0f * aboveTime + 0.75f * 4.0f * 0.5f, 1e-4f);
    // Arm's position is animated by all three: layer 1 shares its 0.75 between walk and wave.
    expectVector(armTransform()->localPosition,
                 legacyWalkPosition(aboveTime) * 0.25f + legacyWalkPosition(0.5f) * 0.375f +
                     legacyWavePosition(0.5f) * 0.375f,
                 "three states");
}

// Two rotations on opposite hemispheres of the quaternion sphere (the same orientation family, opposite
// signs) blend along the short arc, not through a near-zero sum.
TEST_F(LegacyAnimationTest, OppositeSignRotationsBlendAlongTheShortArc) {
    const float c = std::cos(0.5f * 20.0f * 3.14159265f / 180.0f);
    const float sn = std::sin(0.5f * 20.0f * 3.14159265f / 180.0f);
    const struct {
        const char* name;
        Quaternion value;
    } poses[] = {{"upright", {0.0f, 0.0f, 0.0f, 1.0f}}, {"turned", {0.0f, 0.0f, -sn, -c}}};
    component->ensureStates();
    for (const auto& pose : poses) {
        auto* clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->setName(pose.name);
        QuaternionCurveRecord rotation;
        rotation.path = "Arm";
        legacyLinearKeys(rotation.curve, {0.0f, 1.0f}, std::vector<Quaternion>{pose.value, pose.value});
        clip->rotationCurves.pushBack(rotation);
        clip->awake(kAwakeFieldsCopied);
        component->addClip(clip, pose.name, kAddClipFromStart, kAddClipToEnd, false);
        component->blendByName(pose.name, 1.0f, 0.0f);
    }
    step(0.0);
    step(0.25);
    // Halfway between no turn and 20 degrees about z: 10 degrees, up to the quaternion's sign.
    const Quaternion r = armTransform()->localRotation;
    const float half = 0.5f * 10.0f * 3.14159265f / 180.0f;
    const float dot = r.z * std::sin(half) + r.w * std::cos(half);
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << r.x << " " << r.y << " " << r.z << " " << r.w;
    EXPECT_NEAR(r.z * r.z + r.w * r.w, 1.0f, 1e-4f);
}

// A bound target that goes away (here the probe is destroyed and another takes its place) empties the
// table, which is bound again before the next blend: the new probe is animated, the freed one never.
TEST_F(LegacyAnimationTest, AReplacedTargetIsBoundAgainBeforeTheNextBlend) {
    component->playByName("walk", 0);
    step(0.0);
    step(0.25);
    EXPECT_NEAR(probe->intensity, 1.0f, 1e-4f);
    destroyObjectImmediately(probe, true);
    probe =
        static_cast<LegacyProbe*>(produceObject(kLegacyProbeClassId, 0, kMemLabelObject, kCreateRegistered));
    hand->attachComponent(probe);
    step(0.5);
    EXPECT_NEAR(probe->intensity, 2.0f, 1e-4f);
    EXPECT_EQ(probe->lastAwakeMode, kAwakeAnimated);
}

// Mask transforms limit which transforms a state's curves reach; its curves of other properties (the
// probe's field) always reach theirs.
TEST_F(LegacyAnimationTest, MaskTransformsLimitTheTransformCurvesAStateGets) {
    const struct {
        const char* name;
        Transform* mask;
        bool recursive;
        bool armAnimated;
    } cases[] = {
        {"Arm itself", transformOf(arm), false, true},
        {"below Root", transformOf(root), true, true},
        {"Root only", transformOf(root), false, false},
        {"Hand only", transformOf(hand), true, false},
    };
    for (const auto& c : cases) {
        component->stopAll();
        AnimationState* walkState = state("walk");
        walkState->maskTransforms.clear();
        walkState->addMaskTransform(c.mask, c.recursive);
        armTransform()->localPosition = Vector3{9.0f, 9.0f, 9.0f};
        probe->intensity = -1.0f;
        component->playByName("walk", 0);
        walkState->lastUpdateTime = 0.0;
        step(0.25);
        expectVector(armTransform()->localPosition,
                     c.armAnimated ? legacyWalkPosition(0.25f) : Vector3{9.0f, 9.0f, 9.0f}, c.name);
        EXPECT_NEAR(probe->intensity, 1.0f, 1e-4f) << c.name;
    }
}

// A clip destroyed while its state plays leaves the state without clip and events: it no longer
// contributes, and the table is bound again without the clip's curves.
TEST_F(LegacyAnimationTest, AClipDestroyedWhileItPlaysStopsContributing) {
    component->blendByName("walk", 1.0f, 0.0f);
    component->blendByName("wave", 1.0f, 0.0f);
    step(0.0);
    step(0.5);
    expectVector(armTransform()->localPosition, (legacyWalkPosition(0.5f) + legacyWavePosition(0.5f)) * 0.5f,
                 "both clips");
    AnimationState* waveState = state("wave");
    destroyObjectImmediately(wave, true);
    wave = nullptr;
    EXPECT_EQ(waveState->clip, nullptr);
    EXPECT_FALSE(waveState->hasFlag(kStateHasEvents));
    step(0.75);
    expectVector(armTransform()->localPosition, legacyWalkPosition(0.75f), "walk alone");
    for (const LegacyCurveTarget& entry : component->curveTargets) {
        EXPECT_NE(entry.kind, kLegacyKindScale) << "only the destroyed clip animated the scale";
    }
}

TEST_F(LegacyAnimationTest, ReplicationReadsAndWritesTheComponentsStatesWhileTheModuleRuns) {
    AnimationReplicationInterface* replication = getAnimationReplicationInterface();
    ASSERT_NE(replication, nullptr);
    // States never built are built first and read disabled, at weight 0 and time 0.
    EXPECT_EQ(replication->getStateCount(*component), 2);
    ReplicatedStateRecord records[2];
    records[0].weight = records[1].weight = 7.0f;
    replication->readStates(*component, records, 2);
    for (const ReplicatedStateRecord& record : records) {
        EXPECT_EQ(record.enabled, 0);
        EXPECT_EQ(record.weight, 0.0f);
        EXPECT_EQ(record.time, 0.0f);
    }
    // Written as received (the weight unclamped), and read back the same.
    const ReplicatedStateRecord received[2] = {{1, 1.5f, 0.25f}, {0, 0.5f, 0.75f}};
    replication->writeStates(*component, received, 2);
    AnimationState* first = component->states[0];
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->weight, 1.5f);
    EXPECT_DOUBLE_EQ(first->time, 0.25);
    EXPECT_FALSE(component->states[1]->isEnabled());
    replication->readStates(*component, records, 2);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i].enabled, received[i].enabled) << i;
        EXPECT_EQ(records[i].weight, received[i].weight) << i;
        EXPECT_EQ(records[i].time, received[i].time) << i;
    }
    // Another component class has no states to replicate.
    EXPECT_EQ(replication->getStateCount(*probe), 0);
    replication->readStates(*probe, records, 2);
    EXPECT_EQ(records[0].weight, 1.5f);
}

TEST(LegacyAnimationModuleTest, TheReplicationInterfaceLivesFromTheModulesStartToItsShutdown) {
    EXPECT_EQ(getAnimationReplicationInterface(), nullptr);
    initializeAnimationModule();
    EXPECT_NE(getAnimationReplicationInterface(), nullptr);
    shutdownAnimationModule();
    EXPECT_EQ(getAnimationReplicationInterface(), nullptr);
}

} // namespace
} // namespace vireo
