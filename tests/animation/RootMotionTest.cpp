// Covers root motion, body and feet: clip times (a non-looping clip past its end at its stop, a looping
// one wrapped with its cycle count, a reversed leaf, a negative cycle offset wrapped into the clip rather
// than before its start); the root motion of a looping clip accumulated frame by frame on the body across
// the loop's wrap, against the test's own composition of whole cycles and the remaining part of the path;
// the rotation and height locks on the delta; a quarter-turn orientation offset on the root's start; foot
// stabilisation holding a foot to its stored transform with a foot speed maximum of 0 and a still body,
// leaving a foot that moves less than allowed, and staying finite on a paused frame (delta time 0) with a
// moving body; a humanoid without skeleton buffers getting no pose written; and human motion of a clip
// without root curves: the target goal of part 3 is the other foot's when mirrored, and the root never
// stands above its lowest foot with the height taken from the feet.
#include "animation/humanoid/RootMotion.h"
#include "animation/humanoid/HumanRetargeting.h"
#include "support/HumanRigTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace vireo {
namespace {

TEST(RootMotionTest, ClipTimesClampWrapReverseAndNeverFallBeforeTheStart) {
    struct Case {
        float normalized, start, stop, offset;
        bool loop, reverse;
        float time, position, cycles;
    };
    const Case cases[] = {
        {1.3f, 0.0f, 2.0f, 0.0f, false, false, 2.0f, 1.0f, 1.0f},
        {1.3f, 0.0f, 2.0f, 0.0f, true, false, 0.6f, 0.3f, 1.0f},
        {0.25f, 1.0f, 3.0f, 0.0f, false, true, 2.5f, 0.75f, 0.0f},
        {-0.5f, 1.0f, 3.0f, 0.0f, false, false, 1.0f, 0.0f, 0.0f},
        {0.1f, 0.0f, 1.0f, -0.3f, true, false, 0.8f, 0.8f, -1.0f},
        {0.0f, 0.0f, 1.0f, -2.0f, true, false, 0.0f, 0.0f, -2.0f},
    };
    for (const Case& c : cases) {
        float position = -9.0f;
        float cycles = -9.0f;
        const float time =
            computeClipTime(c.normalized, c.start, c.stop, c.offset, c.loop, c.reverse, position, cycles);
        EXPECT_NEAR(time, c.time, 1e-5f) << c.normalized << " " << c.offset;
        EXPECT_NEAR(position, c.position, 1e-5f) << c.normalized << " " << c.offset;
        EXPECT_FLOAT_EQ(cycles, c.cycles) << c.normalized << " " << c.offset;
        EXPECT_GE(time, c.start);
    }
}

constexpr uint32_t kMotionFrames = 11;
constexpr float kMotionRate = 10.0f;
constexpr uint32_t kMotionCurves = 7;

// The root's path over the clip's second: forward along x at 2 per second, sideways along z at 0.5,
// turning about the vertical by 0.4 radians.
PoseTransform motionPathAt(float t) {
    PoseTransform x;
    x.translation = Float4{2.0f * t, 0.0f, 0.5f * t, 0};
    x.rotation = Float4{0.0f, std::sin(0.2f * t), 0.0f, std::cos(0.2f * t)};
    return x;
}

struct MotionClip {
    BlobArena arena;
    ClipRuntimeConstant* clip = nullptr;
    CurveStreamCursor* cursor = nullptr;

    MotionClip() {
        clip = new (arena.allocate(sizeof(ClipRuntimeConstant), 16)) ClipRuntimeConstant();
        ClipCurveData* data = new (arena.allocate(sizeof(ClipCurveData), 8)) ClipCurveData();
        clip->curveData.set(data);
        data->scalars.signedWord = kMotionFrames;
        data->scalars.unsignedWord = kMotionCurves;
        data->scalars.sampleRate = kMotionRate;
        EXPECT_TRUE(resizeOffsetArray(data->scalars.values, kMotionFrames * kMotionCurves, arena, false));
        for (uint32_t f = 0; f < kMotionFrames; ++f) {
            const PoseTransform x = motionPathAt(static_cast<float>(f) / kMotionRate);
            const float row[kMotionCurves] = {x.translation.x, x.translation.y, x.translation.z, x.rotation.x,
                                              x.rotation.y,    x.rotation.z,    x.rotation.w};
            for (uint32_t k = 0; k < kMotionCurves; ++k) {
                data->scalars.values[f * kMotionCurves + k] = row[k];
            }
        }
        for (uint32_t k = 0; k < kMotionCurves; ++k) {
            clip->indexTable[k] = static_cast<int32_t>(k);
        }
        clip->startTime = 0.0f;
        clip->stopTime = 1.0f;
        clip->transforms[kClipRootStart] = motionPathAt(0.0f);
        clip->transforms[kClipRootStop] = motionPathAt(1.0f);
        for (uint8_t& flag : clip->flags) {
            flag = 0;
        }
        clip->flags[kClipFlagLoopTime] = 1;
        cursor = CurveStreamCursor::create(*data, kMotionCurves, arena);
    }
};

void motionExpectNear(const Float4& a, const Float4& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

TEST(RootMotionTest, ALoopingClipsRootMotionAccumulatesAcrossTheWrap) {
    MotionClip m;
    BlobArena arena;
    AvatarDefinition* definition =
        buildAvatarDefinition(nullptr, nullptr, nullptr, nullptr, nullptr, 0, PoseTransform{}, arena);
    AvatarEvaluationOutput* output = createAvatarEvaluationOutput(*definition, false, arena);
    AvatarEvaluationState* state = createAvatarEvaluationState(arena);
    AvatarEvaluationWorkspace* workspace = createAvatarEvaluationWorkspace(*definition, arena);
    AnimatorEvaluationInput* input = createAnimatorEvaluationInput(arena);
    ASSERT_NE(output->motion, nullptr);
    // Twelve steps of a tenth: from normalized 0 to 1.2, wrapping once between 0.9 and 1.1.
    ClipEvalArgs args;
    for (int step = 1; step <= 12; ++step) {
        args.previousTime = 0.1f * static_cast<float>(step - 1);
        args.currentTime = 0.1f * static_cast<float>(step);
        computeGenericRootMotion(*m.clip, args, *output->motion, *m.cursor);
        advanceBodyTransform(*definition, *input, *output, *state, *workspace);
    }
    // One whole cycle (the path's stop from its start), then the path up to 0.2 of the next.
    const PoseTransform expected = composePoseTransforms(motionPathAt(1.0f), motionPathAt(0.2f));
    motionExpectNear(state->body.translation, expected.translation, 1e-4f, "position");
    motionExpectNear(state->body.rotation, expected.rotation, 1e-4f, "rotation");
}

TEST(RootMotionTest, LocksAndTheOrientationOffsetBakeTheRoot) {
    ClipEvalArgs args;
    args.previousTime = 0.2f;
    args.currentTime = 0.5f;
    {
        MotionClip m;
        m.clip->flags[kClipFlagLockRotation] = 1;
        m.clip->flags[kClipFlagLockHeight] = 1;
        MotionXformSet motion;
        MotionXformSet::reset(motion);
        computeGenericRootMotion(*m.clip, args, motion, *m.cursor);
        motionExpectNear(motion.delta.rotation, Float4{0, 0, 0, 1}, 1e-6f, "locked rotation");
        EXPECT_FLOAT_EQ(motion.delta.translation.y, 0.0f);
        EXPECT_GT(motion.delta.translation.x, 0.0f);
    }
    {
        MotionClip m;
        m.clip->scalars[kClipOrientationOffset] = 90.0f;
        MotionXformSet motion;
        MotionXformSet::reset(motion);
        computeGenericRootMotion(*m.clip, args, motion, *m.cursor);
        const float half = 0.25f * 3.14159265f;
        motionExpectNear(motion.start.rotation, Float4{0, std::sin(half), 0, std::cos(half)}, 1e-4f,
                         "quarter turn");
    }
}

struct FootWorld {
    RigTestWorld w{0.0f, true};
    AvatarDefinition* definition = nullptr;
    AvatarEvaluationOutput* output = nullptr;
    AvatarEvaluationState* state = nullptr;
    AvatarEvaluationWorkspace* workspace = nullptr;
    AnimatorEvaluationInput* input = nullptr;

    FootWorld() {
        EXPECT_TRUE(setUpHumanoidRig(*w.rig, *w.global));
        w.rig->parameters[kRigFootOffsetLength] = 0.0f;
        definition = buildAvatarDefinition(w.rig->skeleton.get(), w.rig->nodePoseSet.get(), nullptr, w.rig,
                                           nullptr, -1, PoseTransform{}, w.arena);
        output = createAvatarEvaluationOutput(*definition, true, w.arena);
        state = createAvatarEvaluationState(w.arena);
        workspace = createAvatarEvaluationWorkspace(*definition, w.arena);
        input = createAnimatorEvaluationInput(w.arena);
        input->stabiliseFeet = 1;
        input->deltaTime = 0.1f;
        state->firstEvaluation = 0;
        state->foot0.translation = Float4{0.1f, 0.0f, 0.0f, 0};
    }
    LimbGoal& foot() { return output->humanPose->goals[kFootGoal0]; }
};

TEST(RootMotionTest, AFootWithoutAllowedSpeedStaysAtItsStoredTransform) {
    FootWorld f;
    f.foot().transform.translation = Float4{0.4f, 0.05f, 0.2f, 0};
    f.foot().transform.rotation = normalizeQuaternionFast(Float4{0.1f, 0.2f, 0.0f, 1.0f});
    stabiliseFootGoal(kFootGoal0, *f.definition, *f.input, *f.state, *f.workspace, *f.output);
    motionExpectNear(f.foot().transform.translation, f.state->foot0.translation, 1e-6f, "held position");
    motionExpectNear(f.foot().transform.translation, Float4{0.1f, 0.0f, 0.0f, 0}, 1e-6f, "stored position");
    motionExpectNear(f.foot().transform.rotation, Float4{0, 0, 0, 1}, 1e-5f, "held rotation");
    EXPECT_FLOAT_EQ(f.foot().positionWeight, 1.0f);
}

TEST(RootMotionTest, AFootMovingLessThanAllowedIsLeftAsItIs) {
    FootWorld f;
    f.workspace->footSpeedMaxima[0] = 5.0f;
    f.workspace->footSpeedMaxima[1] = 5.0f;
    const Float4 wanted{0.15f, 0.0f, 0.02f, 0};
    f.foot().transform.translation = wanted;
    stabiliseFootGoal(kFootGoal0, *f.definition, *f.input, *f.state, *f.workspace, *f.output);
    motionExpectNear(f.foot().transform.translation, wanted, 1e-6f, "free foot");
}

TEST(RootMotionTest, APausedFrameWithAMovingBodyStaysFinite) {
    FootWorld f;
    f.input->deltaTime = 0.0f;
    f.workspace->bodyOutput.translation = Float4{1.0f, 0.0f, 0.0f, 0};
    f.workspace->bodyOutput.rotation = normalizeQuaternionFast(Float4{0, 0.3f, 0, 1});
    const Float4 wanted{0.3f, 0.1f, 0.0f, 0};
    f.foot().transform.translation = wanted;
    for (int frame = 0; frame < 3; ++frame) {
        stabiliseFootGoal(kFootGoal0, *f.definition, *f.input, *f.state, *f.workspace, *f.output);
    }
    for (float lane : {f.state->foot0.translation.x, f.state->foot0.translation.y, f.state->foot0.rotation.w,
                       f.foot().transform.translation.x}) {
        EXPECT_TRUE(std::isfinite(lane));
    }
    motionExpectNear(f.foot().transform.translation, wanted, 1e-6f, "untimed foot");
}

TEST(RootMotionTest, AHumanoidWithoutSkeletonBuffersGetsNoPoseWritten) {
    FootWorld f;
    AvatarDefinition& headless = *buildAvatarDefinition(nullptr, f.w.rig->nodePoseSet.get(), nullptr, f.w.rig,
                                                        nullptr, -1, PoseTransform{}, f.w.arena);
    AvatarEvaluationWorkspace* bare = createAvatarEvaluationWorkspace(headless, f.w.arena);
    ASSERT_EQ(bare->humanSkeletonPoses[0], nullptr);
    bare->feetFlag = 1;
    f.foot().transform.translation = Float4{7, 7, 7, 0};
    applyHumanPoseToSkeleton(headless, *f.input, *f.output, *f.state, *bare, 1);
    EXPECT_FLOAT_EQ(f.foot().transform.translation.x, 7.0f);
    // With its buffers the same humanoid retargets: the placed foot goal moves.
    f.workspace->feetFlag = 0;
    applyHumanPoseToSkeleton(*f.definition, *f.input, *f.output, *f.state, *f.workspace, 1);
    EXPECT_NE(f.foot().transform.translation.x, 7.0f);
}

// Body at (0, 1, 0) and two feet below it, as constant dense channels; no root-motion curves.
struct HumanMotionClip {
    BlobArena arena;
    ClipRuntimeConstant* clip = nullptr;
    CurveStreamCursor* cursor = nullptr;
    static constexpr uint32_t kCurves = 21;
    const Float4 feet[2] = {{0.3f, -0.9f, 0.1f, 0}, {-0.2f, -0.95f, 0.4f, 0}};

    HumanMotionClip() {
        clip = new (arena.allocate(sizeof(ClipRuntimeConstant), 16)) ClipRuntimeConstant();
        ClipCurveData* data = new (arena.allocate(sizeof(ClipCurveData), 8)) ClipCurveData();
        clip->curveData.set(data);
        data->scalars.signedWord = 2;
        data->scalars.unsignedWord = kCurves;
        data->scalars.sampleRate = 1.0f;
        EXPECT_TRUE(resizeOffsetArray(data->scalars.values, 2 * kCurves, arena, true));
        const Float4 positions[3] = {{0, 1, 0, 0}, feet[0], feet[1]};
        for (uint32_t f = 0; f < 2; ++f) {
            for (uint32_t part = 0; part < 3; ++part) {
                float* row = &data->scalars.values[f * kCurves + part * 7];
                row[0] = positions[part].x;
                row[1] = positions[part].y;
                row[2] = positions[part].z;
                row[6] = 1.0f;
            }
        }
        for (uint32_t k = 0; k < kCurves; ++k) {
            clip->indexTable[kMotionCurves + k] = static_cast<int32_t>(k);
        }
        clip->stopTime = 1.0f;
        clip->transforms[kClipBodyReference].translation = Float4{0, 1, 0, 0};
        for (uint8_t& flag : clip->flags) {
            flag = 0;
        }
        cursor = CurveStreamCursor::create(*data, kCurves, arena);
    }
    void run(const ClipEvalArgs& args, MotionXformSet& motion, HumanoidPose& pose) {
        float values[kCurves];
        sampleClipCurves(*clip->curveData.get(), 0.5f, *cursor, values);
        MotionXformSet::reset(motion);
        HumanoidPose::construct(pose);
        sampleReferenceGoals(*clip, args, motion, *cursor);
        computeHumanMotion(*clip, args, values, motion, pose, *cursor);
    }
};

TEST(RootMotionTest, AMirroredTargetOfTheSecondFootSamplesTheFirst) {
    struct Case {
        uint8_t mirror;
        Float4 expected;
    };
    HumanMotionClip h;
    const Case cases[] = {{0, h.feet[1]}, {1, Float4{-h.feet[0].x, h.feet[0].y, h.feet[0].z, 0}}};
    for (const Case& c : cases) {
        ClipEvalArgs args;
        args.previousTime = 0.4f;
        args.currentTime = 0.5f;
        args.targetBodyPart = 3;
        args.targetTime = 0.8f;
        args.mirror = c.mirror;
        MotionXformSet motion;
        HumanoidPose pose;
        h.run(args, motion, pose);
        motionExpectNear(motion.target.translation, c.expected, 1e-5f, c.mirror != 0 ? "mirrored" : "plain");
    }
}

TEST(RootMotionTest, HeightFromTheFeetKeepsTheRootAtTheLowestFoot) {
    HumanMotionClip h;
    h.clip->flags[kClipFlagHeightFromFeet] = 1;
    ClipEvalArgs args;
    args.previousTime = 0.4f;
    args.currentTime = 0.5f;
    MotionXformSet motion;
    HumanoidPose pose;
    h.run(args, motion, pose);
    const float lowest = 1.0f + std::min(h.feet[0].y, h.feet[1].y);
    EXPECT_NEAR(motion.current.translation.y, lowest, 1e-5f);
    // The pose's feet, now relative to that root, end where the clip put them.
    EXPECT_NEAR(motion.current.translation.y + pose.goals[1].transform.translation.y, 1.0f + h.feet[1].y,
                1e-5f);
}

} // namespace
} // namespace vireo
