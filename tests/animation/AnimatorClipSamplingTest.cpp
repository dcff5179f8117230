// Covers an animator's sampling of one clip onto its entity: the clip's curves at the time land in the
// bound transforms (the test's own interpolation of the frames), directly and through the entity sampling
// that hands the work to the animator, while the animator's own runtime and parameters stay as they were;
// a clip the animator cannot play is refused, the previous sample's runtime stays and the entity sampling
// writes that clip's curves directly; a human clip on an animator without human avatar writes nothing
// its (absent) bindings do not map; a second sample replaces the first (only the second clip's values,
// the first's records gone), and releasing the main runtime releases the sampling runtime. A humanoid
// sampled from a clip without motion data takes its neutral pose and reports false; a human clip's body
// channels move the hips by their difference times the human scale and its values turn only their bones.

#include "animation/animator/HumanBoneTables.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/HumanChannelNames.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/ClipEntitySampling.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestCharacter.h"
#include "support/AnimatorTestController.h"
#include "support/EntityTestWorld.h"
#include "support/HumanoidTestAvatar.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kSamplingNodes = 7;
constexpr int32_t kSamplingFrames = 5;
constexpr float kSamplingRate = 4.0f;
constexpr float kSamplingTolerance = 1e-5f;

void samplingTestSetHook(int, AnimatorFrameHook) {}

float samplingFrameValue(int clip, uint32_t curve, int32_t frame) {
    const float f = static_cast<float>(frame);
    const float c = static_cast<float>(curve);
    return clip == 0 ? 0.5f * f + 0.1f * c : 3.0f - 0.25f * f * f - 0.2f * c;
}

// The test's own sampling: the two frames around time and their interpolation.
float samplingClipValue(int clip, uint32_t curve, float time) {
    const double u = static_cast<double>(time) * kSamplingRate;
    const int32_t row = static_cast<int32_t>(std::floor(u));
    const int32_t next = row + 1 < kSamplingFrames ? row + 1 : row;
    const double f = u - row;
    const double a = samplingFrameValue(clip, curve, row);
    return static_cast<float>(a + f * (samplingFrameValue(clip, curve, next) - a));
}

// A human clip of two equal frames: the body channels hold bodyPosition and the identity rotation, the
// body value dof holds value.
AnimationClipAsset* samplingHumanClip(const Vector3& bodyPosition, int32_t dof, float value) {
    auto* clip = static_cast<AnimationClipAsset*>(
        produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    clip->setName("pose");
    clip->animationType = kClipTypeAnimatorHuman;
    void* memory = clip->blockAllocator.allocate(sizeof(ClipRuntimeConstant), alignof(ClipRuntimeConstant));
    auto* constant = new (memory) ClipRuntimeConstant();
    clip->runtimeConstant = constant;
    constexpr uint32_t kCurves = kHumanChannelsPerTransform + 1;
    constexpr int32_t kFrames = 2;
    clip->runtimeConstantSize = 64 + kFrames * kCurves * 4 + kCurves * 8;
    constant->startTime = 0.0f;
    constant->stopTime = 1.0f;
    auto* data =
        new (clip->blockAllocator.allocate(sizeof(ClipCurveData), alignof(ClipCurveData))) ClipCurveData();
    constant->curveData.set(data);
    data->scalars.signedWord = kFrames;
    data->scalars.unsignedWord = kCurves;
    data->scalars.sampleRate = 1.0f;
    EXPECT_TRUE(resizeOffsetArray(data->scalars.values, kFrames * kCurves, clip->blockAllocator, false));
    EXPECT_TRUE(resizeOffsetArray(constant->ranges, kCurves, clip->blockAllocator, false));
    const float values[kCurves] = {bodyPosition.x, bodyPosition.y, bodyPosition.z, 0.0f,
                                   0.0f,           0.0f,           1.0f,           value};
    for (uint32_t k = 0; k < kCurves; ++k) {
        for (int32_t f = 0; f < kFrames; ++f) {
            data->scalars.values[static_cast<uint32_t>(f) * kCurves + k] = values[k];
        }
        constant->ranges[k] = FloatPair{values[k], values[k]};
    }
    for (uint32_t c = 0; c < kHumanChannelsPerTransform; ++c) {
        constant->indexTable[kHumanChannelBody + c] = static_cast<int32_t>(c);
    }
    constant->indexTable[kHumanChannelFirstBodyValue + static_cast<uint32_t>(dof)] =
        static_cast<int32_t>(kHumanChannelsPerTransform);
    return clip;
}

class AnimatorClipSamplingTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(samplingTestSetHook);
            },
            &runClassInitCallbacks);
        ASSERT_NE(createJobQueue(), nullptr);
        Entity* rig = buildAnimatorTestHierarchy(kSamplingNodes, nodes);
        animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        rig->attachComponent(animator);
        controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestControllerBuilder(*controller).build();
        animator->setController(ObjectReference{controller->getInstanceId()});
        activateAnimatorTestHierarchy(nodes);
        ASSERT_TRUE(animator->hasRuntime());
        for (int which = 0; which < 2; ++which) {
            clips[which] = static_cast<AnimationClipAsset*>(
                produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            ASSERT_TRUE(fillAnimatorTestClip(
                *clips[which], which == 0 ? "wave" : "bow", kSamplingNodes, kSamplingFrames, kSamplingRate,
                [which](uint32_t curve, int32_t frame) { return samplingFrameValue(which, curve, frame); }));
        }
    }
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // Every animated node's local position against the test's sampling of the clip at time.
    void expectPose(int clip, float time) const {
        for (uint32_t node = 1; node < kSamplingNodes; ++node) {
            const Vector3 p = nodes[node]->localPosition;
            const float lanes[3] = {p.x, p.y, p.z};
            for (uint32_t lane = 0; lane < 3; ++lane) {
                EXPECT_NEAR(lanes[lane], samplingClipValue(clip, (node - 1) * 3 + lane, time),
                            kSamplingTolerance)
                    << "node " << node << " lane " << lane << " at " << time;
            }
        }
    }

    std::vector<Transform*> nodes;
    AnimatorComponent* animator = nullptr;
    AnimationControllerAsset* controller = nullptr;
    AnimationClipAsset* clips[2] = {};
};

TEST_F(AnimatorClipSamplingTest, TheClipAtTheTimeLandsInTheBoundTransformsAndTheAnimatorsOwnStateStays) {
    ASSERT_EQ(animator->setFloat(crc32OfString("Speed"), 2.5f), kParameterOk);
    const AnimatorRuntime before = animator->getRuntime();
    const float times[] = {0.0f, 0.375f, 0.8f, 1.0f};
    for (const float time : times) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(animator->sampleClip(*clips[0], time));
        expectPose(0, time);
    }
    // Through the entity sampling, which lets the animator do it.
    EXPECT_TRUE(sampleClipOnEntity(*animator->getEntity(), *clips[1], 0.625f, clips[1]->wrapMode));
    expectPose(1, 0.625f);

    const AnimatorRuntime& after = animator->getRuntime();
    EXPECT_EQ(after.controllerBlob, before.controllerBlob);
    EXPECT_EQ(after.evaluationState, before.evaluationState);
    EXPECT_EQ(after.curveBindings, before.curveBindings);
    float speed = 0.0f;
    EXPECT_EQ(animator->getFloat(crc32OfString("Speed"), speed), kParameterOk);
    EXPECT_EQ(speed, 2.5f);
    EXPECT_NE(animator->getSamplingRuntime().controllerBlob, before.controllerBlob);
}

TEST_F(AnimatorClipSamplingTest, AClipTheAnimatorCannotPlayIsRefusedAndThePreviousSampleStays) {
    ASSERT_TRUE(animator->sampleClip(*clips[0], 0.5f));
    const ControllerBlob* sampled = animator->getSamplingRuntime().controllerBlob;
    ASSERT_NE(sampled, nullptr);
    clips[1]->animationType = kClipTypeLegacy;
    EXPECT_FALSE(animator->sampleClip(*clips[1], 0.5f));
    EXPECT_EQ(animator->getSamplingRuntime().controllerBlob, sampled);
    expectPose(0, 0.5f);

    // The entity sampling then writes the legacy clip's curves itself: n1 along x from 0 to 2 over 1 s.
    Vector3CurveRecord line;
    line.path = "n1";
    Vector3Curve::Key first(0.0f, Vector3{0.0f, 0.0f, 0.0f});
    Vector3Curve::Key last(1.0f, Vector3{2.0f, 0.0f, 0.0f});
    first.outSlope = last.inSlope = Vector3{2.0f, 0.0f, 0.0f};
    line.curve.addKey(first);
    line.curve.addKey(last);
    line.curve.invalidateCache();
    clips[1]->positionCurves.pushBack(line);
    EXPECT_FALSE(sampleClipOnEntity(*animator->getEntity(), *clips[1], 0.25f, clips[1]->wrapMode));
    EXPECT_NEAR(nodes[1]->localPosition.x, 2.0f * 0.25f, kSamplingTolerance);
}

TEST_F(AnimatorClipSamplingTest, EachSampleReplacesThePreviousOneAndTheRuntimesReleaseTakesItAlong) {
    ASSERT_TRUE(animator->sampleClip(*clips[0], 0.25f));
    ASSERT_TRUE(animator->sampleClip(*clips[1], 0.75f));
    expectPose(1, 0.75f);
    ASSERT_NE(animator->getSamplingRuntime().controllerBlob, nullptr);
    animator->releaseSamplingRuntime();
    const AnimatorRuntime& released = animator->getSamplingRuntime();
    EXPECT_EQ(released.controllerBlob, nullptr);
    EXPECT_EQ(released.curveBindings, nullptr);
    EXPECT_EQ(released.evaluationState, nullptr);

    ASSERT_TRUE(animator->sampleClip(*clips[0], 0.25f));
    animator->getEntity()->deactivate(0);
    EXPECT_FALSE(animator->hasRuntime());
    EXPECT_EQ(animator->getSamplingRuntime().controllerBlob, nullptr);
    EXPECT_EQ(animator->getSamplingRuntime().curveBindings, nullptr);
}

TEST_F(AnimatorClipSamplingTest, AHumanClipOnAnAnimatorWithoutHumanAvatarWritesOnlyWhatItsBindingsMap) {
    std::vector<Vector3> before;
    for (const Transform* node : nodes) {
        before.push_back(node->localPosition);
    }
    EXPECT_TRUE(animator->sampleClip(*samplingHumanClip(Vector3{0.5f, 1.0f, 0.0f}, 0, 0.5f), 0.5f));
    for (uint32_t node = 0; node < kSamplingNodes; ++node) {
        EXPECT_EQ(nodes[node]->localPosition.x, before[node].x) << node;
        EXPECT_EQ(nodes[node]->localPosition.y, before[node].y) << node;
        EXPECT_EQ(nodes[node]->localPosition.z, before[node].z) << node;
    }
}

void samplingHumanClasses() {
    avatarTestClasses();
    registerEnableableComponentClass();
    registerAnimationControllerAssetCallbacks();
    registerAnimatorComponentCallbacks(samplingTestSetHook);
}

// The first body value that moves the bone, or -1.
int32_t samplingDofOfBone(int32_t bone) {
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (const int32_t dof = bodyBoneAxisToDof(bone, axis); dof >= 0) {
            return dof;
        }
    }
    return -1;
}

class AnimatorHumanClipSamplingTest : public HumanoidTestAvatar {
protected:
    EntityTestWorldStep classesStep() const override { return samplingHumanClasses; }
    EntityTestWorldStep handlersStep() const override { return runClassInitCallbacks; }
    EntityTestWorldStep cleanupStep() const override { return runClassCleanupCallbacks; }

    AnimatorComponent* humanAnimator() {
        AvatarAsset* avatar = buildHuman();
        auto* animator = make<AnimatorComponent>();
        entities[0]->attachComponent(animator);
        animator->setAvatar(ObjectReference{avatar->getInstanceId()});
        for (Entity* entity : entities) {
            entity->activate();
        }
        return animator;
    }

    static bool sameRotation(const Quaternion& a, const Quaternion& b) {
        return std::fabs(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1.0f) < 1e-4f;
    }
};

TEST_F(AnimatorHumanClipSamplingTest, AHumanClipPlacesTheBodyByItsChannelsAndTurnsOnlyTheBonesOfItsValues) {
    AnimatorComponent* animator = humanAnimator();
    const int32_t dof = samplingDofOfBone(kBoneHead);
    ASSERT_GE(dof, 0);
    const int head = 11;
    const int thigh = 2;
    const int hips = 1;
    // The neutral pose first, from a clip without motion data.
    auto* still = make<AnimationClipAsset>();
    still->animationType = kClipTypeAnimatorHuman;
    EXPECT_FALSE(animator->sampleClip(*still, 0.0f));
    const Quaternion headNeutral = transforms[head]->localRotation;
    const Quaternion thighNeutral = transforms[thigh]->localRotation;

    // All values 0: the neutral limbs; the body channels move the hips by their difference, scaled.
    const Vector3 low{0.0f, 0.9f, 0.0f};
    const Vector3 high{0.25f, 1.1f, -0.5f};
    ASSERT_TRUE(animator->sampleClip(*samplingHumanClip(low, dof, 0.0f), 0.5f));
    EXPECT_TRUE(sameRotation(transforms[head]->localRotation, headNeutral));
    EXPECT_TRUE(sameRotation(transforms[thigh]->localRotation, thighNeutral));
    const Vector3 hipsLow = transforms[hips]->getWorldPosition();
    ASSERT_TRUE(animator->sampleClip(*samplingHumanClip(high, dof, 0.0f), 0.5f));
    const Vector3 hipsHigh = transforms[hips]->getWorldPosition();
    const float scale = animator->getHumanScale();
    EXPECT_NEAR(hipsHigh.x - hipsLow.x, (high.x - low.x) * scale, 1e-4f);
    EXPECT_NEAR(hipsHigh.y - hipsLow.y, (high.y - low.y) * scale, 1e-4f);
    EXPECT_NEAR(hipsHigh.z - hipsLow.z, (high.z - low.z) * scale, 1e-4f);

    // A head value turns the head and leaves the legs.
    ASSERT_TRUE(animator->sampleClip(*samplingHumanClip(low, dof, 0.8f), 0.5f));
    EXPECT_FALSE(sameRotation(transforms[head]->localRotation, headNeutral));
    EXPECT_TRUE(sameRotation(transforms[thigh]->localRotation, thighNeutral));
}

TEST_F(AnimatorHumanClipSamplingTest, AClipWithoutMotionDataPutsAHumanoidInItsNeutralPoseAndReportsFalse) {
    AvatarAsset* avatar = buildHuman();
    auto* animator = make<AnimatorComponent>();
    entities[0]->attachComponent(animator);
    animator->setAvatar(ObjectReference{avatar->getInstanceId()});
    for (Entity* entity : entities) {
        entity->activate();
    }
    auto* clip = make<AnimationClipAsset>();
    clip->setName("still");
    clip->animationType = kClipTypeAnimatorHuman;
    ASSERT_EQ(clip->getRuntimeConstant(), nullptr);
    // Every bone turned away first: the neutral pose does not depend on where the bones were.
    const int arm = 13;
    const int shin = 3;
    const float half = std::sqrt(0.5f);
    const auto disturb = [&](float turn) {
        transforms[arm]->localRotation = normalizeQuaternionSafe(Quaternion{turn, 0.0f, 0.0f, 1.0f});
        transforms[shin]->localRotation = normalizeQuaternionSafe(Quaternion{0.0f, turn, 0.0f, 1.0f});
    };
    const auto same = [](const Quaternion& a, const Quaternion& b) {
        return std::fabs(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1.0f) < 1e-5f;
    };
    disturb(half);
    const Quaternion armDisturbed = transforms[arm]->localRotation;
    EXPECT_FALSE(animator->sampleClip(*clip, 0.0f));
    const Quaternion armNeutral = transforms[arm]->localRotation;
    const Quaternion shinNeutral = transforms[shin]->localRotation;
    EXPECT_FALSE(same(armNeutral, armDisturbed));
    disturb(-0.3f);
    EXPECT_FALSE(animator->sampleClip(*clip, 0.5f));
    EXPECT_TRUE(same(transforms[arm]->localRotation, armNeutral));
    EXPECT_TRUE(same(transforms[shin]->localRotation, shinNeutral));
}

} // namespace
} // namespace vireo
