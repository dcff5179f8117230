/*
 * Computes how far a clip moves its root over a frame, then applies the result to the avatar. For
 * a human clip sampleReferenceGoals must run first, because computeHumanMotion reads the previous
 * body and feet it leaves in the motion set. Root transforms are sampled, baked with the clip's
 * offsets and locks, and compared across a possible loop wrap to give the delta; the human path
 * also re-expresses the pose relative to the root, closes the loop and mirrors.
 * advanceBodyTransform adds the delta to the stored body, and applyHumanPoseToSkeleton retargets
 * the pose around that body and steadies the feet.
 */
#include "animation/humanoid/RootMotion.h"

#include "animation/avatar/HumanChannelNames.h"
#include "animation/humanoid/ClipHumanPose.h"
#include "animation/humanoid/HumanRetargeting.h"

#include <cmath>

namespace vireo {

namespace {

// Mirroring across the body's left-right plane.
constexpr Float4 kMotionMirrorTranslation{-1.0f, 1.0f, 1.0f, 1.0f};
// Reflecting across the plane x = 0 keeps a turn about x and reverses turns about y and z. A yaw
// of 30 degrees, (0, 0.259, 0, 0.966), becomes (0, -0.259, 0, 0.966).
constexpr Float4 kMotionMirrorRotation{1.0f, -1.0f, -1.0f, 1.0f};
// The corrections of mirrored feet and hands: the two sides' goal frames mirror each other.
constexpr Float4 kMirroredFootCorrection{0.0f, 0.0f, 0.0f, 1.0f};
// Both corrections are the identity, so multiplying by them changes a rotation by no more than
// normalising does.
constexpr Float4 kMirroredHandCorrection{0.0f, 0.0f, 0.0f, 1.0f};
// Below these speeds (per second) a foot's allowed speed counts as 0; above the doubling ones it doubles.
constexpr float kFootLinearThreshold = 1e-3f;
constexpr float kFootAngularThreshold = 1e-3f;
constexpr float kFootLinearDoubling = 1.0f;
constexpr float kFootAngularDoubling = 1.0f;

// ---- channels ----

float motionChannel(const ClipMotionData& clip, CurveStreamCursor& cursor, uint32_t channel, float time,
                    float fallback) {
    // The table maps a channel to its curve, with a negative entry for a channel that is not
    // animated. Such a channel reads as the fallback.
    const int32_t curve = clip.indexTable[channel];
    const ClipCurveSet* set = clip.curveData.get();
    return curve >= 0 && set != nullptr ? sampleClipCurve(*set, cursor, static_cast<uint32_t>(curve), time)
                                        : fallback;
}

PoseTransform motionChannels(const ClipMotionData& clip, CurveStreamCursor& cursor, uint32_t first,
                             float time) {
    PoseTransform x;
    x.translation = Float4{motionChannel(clip, cursor, first, time, 0.0f),
                           motionChannel(clip, cursor, first + 1, time, 0.0f),
                           motionChannel(clip, cursor, first + 2, time, 0.0f), 0.0f};
    // The four components come from separate curves, so the result is normalised. The fallback of
    // 1 for w makes a clip without rotation curves read as unrotated and not as a zero quaternion.
    x.rotation = normalizeQuaternionFast(Float4{motionChannel(clip, cursor, first + 3, time, 0.0f),
                                                motionChannel(clip, cursor, first + 4, time, 0.0f),
                                                motionChannel(clip, cursor, first + 5, time, 0.0f),
                                                motionChannel(clip, cursor, first + 6, time, 1.0f)});
    return x;
}

bool motionFlag(const ClipMotionData& clip, uint32_t flag) {
    return clip.flags[flag] != 0;
}

// ---- clip times, baking and deltas ----

struct LeafTimes {
    // Each moment has three readings: the position within the clip, which is 1 at the stop, the
    // whole cycles passed, and the clip time that curves are sampled at.
    float previousPosition = 0.0f;
    float previousCycles = 0.0f;
    float previousTime = 0.0f;
    float currentPosition = 0.0f;
    float currentCycles = 0.0f;
    float currentTime = 0.0f;
};

LeafTimes motionLeafTimes(const ClipMotionData& clip, const ClipEvalArgs& args) {
    LeafTimes times;
    // Both moments share the same offset and loop setting, so the difference between them comes
    // from the elapsed time alone.
    const float c = clip.scalars[kClipCycleOffset] + args.cycleOffset;
    const bool loop = motionFlag(clip, kClipFlagLoopTime);
    times.previousTime = computeClipTime(args.previousTime, clip.startTime, clip.stopTime, c, loop,
                                         args.reverse != 0, times.previousPosition, times.previousCycles);
    times.currentTime = computeClipTime(args.currentTime, clip.startTime, clip.stopTime, c, loop,
                                        args.reverse != 0, times.currentPosition, times.currentCycles);
    return times;
}

PoseTransform motionVerticalOnly(PoseTransform x) {
    // Drops lean and roll and keeps the turn about the vertical; the translation stays whole.
    x.rotation = verticalTwist(x.rotation);
    return x;
}

// The clip's offsets and locks on the start and the transforms that follow it.
void motionBake(const ClipMotionData& clip, PoseTransform& start, PoseTransform* const* others,
                uint32_t count) {
    // The half-angle tangent in y with w = 1 normalises to a turn about the vertical. A quarter
    // turn has tangent 1 and gives (0, 0.707, 0, 0.707).
    Float4 offsetRotation = normalizeQuaternionFast(
        Float4{0.0f, halfAngleTangent(clip.scalars[kClipOrientationOffset] * kOrientationOffsetToRadians),
               0.0f, 1.0f});
    Float4 offset{0.0f, clip.scalars[kClipHeightOffset], 0.0f, 0.0f};
    // Relative settings subtract the start's own value, so the baked start lands on the offset
    // itself. A start height of 0.9 with an offset of 0.1 makes offset.y -0.8, and the start ends
    // at 0.1. These reads must come before the start is baked.
    if (motionFlag(clip, kClipFlagHeightRelativeToStart)) {
        offset.y -= start.translation.y;
    }
    if (motionFlag(clip, kClipFlagHorizontalRelativeToStart)) {
        offset.x -= start.translation.x;
        offset.z -= start.translation.z;
    }
    if (motionFlag(clip, kClipFlagOrientationRelativeToStart)) {
        offsetRotation =
            normalizeQuaternionFast(hamiltonProduct(offsetRotation, quaternionConjugate(start.rotation)));
    }
    // Translation and rotation are baked separately: the offset is added as it is, and the offset
    // rotation does not turn the translation.
    const auto bake = [&](PoseTransform& x) {
        x.translation = Float4{x.translation.x + offset.x, x.translation.y + offset.y,
                               x.translation.z + offset.z, x.translation.w};
        x.rotation = normalizeQuaternionFast(hamiltonProduct(offsetRotation, x.rotation));
    };
    // The start goes first because the locks below copy its baked values.
    bake(start);
    for (uint32_t i = 0; i < count; ++i) {
        PoseTransform& x = *others[i];
        bake(x);
        if (motionFlag(clip, kClipFlagLockRotation)) {
            // A locked component equals the start's in each of the other transforms, so
            // differences between them show no motion there.
            x.rotation = start.rotation;
        }
        if (motionFlag(clip, kClipFlagLockHeight)) {
            x.translation.y = start.translation.y;
        }
        if (motionFlag(clip, kClipFlagLockHorizontal)) {
            x.translation.x = start.translation.x;
            x.translation.z = start.translation.z;
        }
    }
}

PoseTransform motionDelta(const ClipMotionData& clip, const ClipEvalArgs& args, const LeafTimes& times,
                          const PoseTransform& previous, const PoseTransform& current,
                          const PoseTransform& start, const PoseTransform& stop) {
    if (motionFlag(clip, kClipFlagLoopTime)) {
        const float d = times.currentPosition - times.previousPosition;
        // A large jump in position within one frame is read as passing the loop point. Going from
        // 0.95 to 0.05 is a wrap forward, from 0.05 to 0.95 a wrap backward.
        if (std::fabs(d) > kLoopWrapThreshold) {
            // Wrapped forward: from the previous time to the stop, then from the start on.
            const PoseTransform wrapped =
                times.currentPosition < times.previousPosition
                    ? composePoseTransforms(stop, relativePoseTransformUnscaled(current, start))
                    : composePoseTransforms(start, relativePoseTransformUnscaled(current, stop));
            return relativePoseTransformUnscaled(wrapped, previous);
        }
        // Equal positions give an exact identity, so a paused clip does not drift through
        // rounding.
        return times.currentPosition == times.previousPosition
                   ? kPoseTransformIdentity
                   : relativePoseTransformUnscaled(current, previous);
    }
    // A clip that does not loop cannot wrap, so it is enough to compare its two samples.
    return args.currentTime == args.previousTime ? kPoseTransformIdentity
                                                 : relativePoseTransformUnscaled(current, previous);
}

// The delta keeps only its turn about the vertical; the locks clear what they lock.
void motionReduceDelta(const ClipMotionData& clip, PoseTransform& delta) {
    // In tangent form each axis has its own component, so clearing x and z leaves the turn about
    // the vertical.
    Float4 v = quaternionToRotationTangent(delta.rotation);
    v.x = 0.0f;
    v.z = 0.0f;
    if (motionFlag(clip, kClipFlagLockRotation)) {
        v.y = 0.0f;
    }
    delta.rotation = rotationTangentToQuaternion(v);
    if (motionFlag(clip, kClipFlagLockHeight)) {
        delta.translation.y = 0.0f;
    }
    if (motionFlag(clip, kClipFlagLockHorizontal)) {
        delta.translation.x = 0.0f;
        delta.translation.z = 0.0f;
    }
}

Float4 motionLanes(const Float4& a, const Float4& b) {
    return Float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

PoseTransform motionMirror(PoseTransform x) {
    x.translation = motionLanes(x.translation, kMotionMirrorTranslation);
    x.rotation = motionLanes(x.rotation, kMotionMirrorRotation);
    return x;
}

Float4 motionCorrect(const Float4& rotation, const Float4& correction) {
    // The correction is multiplied on the right, which applies it in the goal's own frame.
    return normalizeQuaternionFast(hamiltonProduct(rotation, correction));
}

float motionMin(float a, float b) {
    return a < b ? a : b;
}

// The lowest of a transform's height and its two feet's.
void motionHeightFromFeet(PoseTransform& x, const PoseTransform& foot0, const PoseTransform& foot1) {
    // With the body at 0.9 and the feet at 0.08 and 0.12, the height becomes 0.08.
    x.translation.y = motionMin(x.translation.y, motionMin(foot0.translation.y, foot1.translation.y));
}

float motionLength4(const Float4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

Float4 motionAngles(const Float4& rotation) {
    const Float4 v = quaternionToRotationTangent(rotation);
    // Twice the arctangent turns the tangent form back into angles in radians: a quarter turn has
    // tangent 1 and gives 1.571. stabiliseFootGoal scales these angles and converts them back.
    return Float4{2.0f * std::atan(v.x), 2.0f * std::atan(v.y), 2.0f * std::atan(v.z), 2.0f * std::atan(v.w)};
}

// ---- human motion steps ----

// What one human clip leaf works on while its motion is computed.
struct HumanMotionWork {
    // The first five members refer to the caller's objects, so the steps write straight into its
    // motion and pose. The work must not outlive the call that made it.
    const ClipMotionData& clip;
    const ClipEvalArgs& args;
    CurveStreamCursor& cursor;
    MotionXformSet& motion;
    HumanoidPose& pose;
    HumanoidPose loopDelta;
    LeafTimes times;
    bool rootCurves = false;
    bool mirrored = false;
    // The body at the clip's stop, found by taking the loop delta off the body reference.
    PoseTransform loopBody;
    PoseTransform start, stop, previous, current;
    float targetClipTime = 0.0f;
    // These defaults describe a target at the stop of the clip; humanTarget replaces them for
    // another target time.
    float targetPosition = 1.0f;
    float targetCycles = 0.0f;
    PoseTransform targetRoot, targetBody, targetGoal;
    // Stays -1 unless the target is a foot or a hand, which humanLoopPose takes as "no goal to
    // correct".
    int32_t targetGoalIndex = -1;
};

bool humanHasRootCurves(const ClipMotionData& clip) {
    // One animated root channel is enough; the others then read as their fallbacks.
    for (uint32_t c = 0; c < kHumanChannelsPerTransform; ++c) {
        if (clip.indexTable[kHumanChannelRootMotion + c] >= 0) {
            return true;
        }
    }
    return false;
}

void humanRoots(HumanMotionWork& w) {
    // With root curves the root is taken as authored, tilt included. Without them it is derived
    // from the body, keeping its position and its turn about the vertical. That path needs
    // previousBody and pose.root to be filled already.
    if (w.rootCurves) {
        w.start = w.clip.transforms[kClipRootStart];
        w.stop = w.clip.transforms[kClipRootStop];
        w.previous = sampleRootTransform(w.clip, w.cursor, w.times.previousTime);
        w.current = sampleRootTransform(w.clip, w.cursor, w.times.currentTime);
        return;
    }
    w.start = motionVerticalOnly(w.clip.transforms[kClipBodyReference]);
    w.stop = motionVerticalOnly(w.loopBody);
    w.previous = motionVerticalOnly(w.motion.previousBody);
    w.current = motionVerticalOnly(w.pose.root);
}

void humanTarget(HumanMotionWork& w) {
    // A target time of exactly 1 means the stop, whose root and body are already known, so nothing
    // is sampled for them.
    w.targetClipTime = w.clip.stopTime;
    w.targetRoot = w.stop;
    w.targetBody = w.loopBody;
    if (w.args.targetTime != 1.0f) {
        const float c = w.clip.scalars[kClipCycleOffset] + w.args.cycleOffset;
        w.targetClipTime = computeClipTime(w.args.targetTime, w.clip.startTime, w.clip.stopTime, c,
                                           motionFlag(w.clip, kClipFlagLoopTime), w.args.reverse != 0,
                                           w.targetPosition, w.targetCycles);
        w.targetBody = sampleBodyTransform(w.clip, w.cursor, w.targetClipTime);
        w.targetRoot = w.rootCurves ? sampleRootTransform(w.clip, w.cursor, w.targetClipTime)
                                    : motionVerticalOnly(w.targetBody);
    }
    w.targetGoal = kPoseTransformIdentity;
    if (w.args.targetBodyPart >= 2) {
        // Part 0 is the root, 1 the body, and from 2 on the goals: part 2 is goal 0 and part 5
        // goal 3.
        uint32_t goal = static_cast<uint32_t>(w.args.targetBodyPart - 2) % kHumanGoalCount;
        if (w.mirrored) {
            // Flipping the lowest bit swaps 0 with 1 and 2 with 3. The other side is sampled
            // because humanMirror later reflects it onto the side that was asked for.
            goal ^= 1u;
        }
        w.targetGoalIndex = static_cast<int32_t>(goal);
        w.targetGoal = sampleGoalTransform(w.clip, w.cursor, w.targetClipTime, goal);
    }
}

void humanHeightFromFeet(HumanMotionWork& w) {
    const ClipMotionData& clip = w.clip;
    const PoseTransform& body = clip.transforms[kClipBodyReference];
    const PoseTransform& foot0 = clip.transforms[kClipFootReference0];
    const PoseTransform& foot1 = clip.transforms[kClipFootReference1];
    // Foot goals are stored relative to the body, so each is composed with its body to get a
    // height comparable with the root's. This must run before baking and before the bodies are
    // made relative to the root.
    motionHeightFromFeet(w.start, composePoseTransforms(body, foot0), composePoseTransforms(body, foot1));
    // The stop has no stored feet. Taking the loop delta off the foot references gives them, as it
    // does for loopBody.
    motionHeightFromFeet(
        w.stop, composePoseTransforms(w.loopBody, composeWithInverse(w.loopDelta.goals[0].transform, foot0)),
        composePoseTransforms(w.loopBody, composeWithInverse(w.loopDelta.goals[1].transform, foot1)));
    motionHeightFromFeet(w.previous, composePoseTransforms(w.motion.previousBody, w.motion.previousFoot0),
                         composePoseTransforms(w.motion.previousBody, w.motion.previousFoot1));
    motionHeightFromFeet(w.current, composePoseTransforms(w.pose.root, w.pose.goals[0].transform),
                         composePoseTransforms(w.pose.root, w.pose.goals[1].transform));
    motionHeightFromFeet(
        w.targetRoot,
        composePoseTransforms(w.targetBody, sampleGoalTransform(clip, w.cursor, w.targetClipTime, 0)),
        composePoseTransforms(w.targetBody, sampleGoalTransform(clip, w.cursor, w.targetClipTime, 1)));
}

void humanLoopPose(HumanMotionWork& w) {
    HumanoidPose scaled;
    HumanoidPose::construct(scaled);
    // The correction grows with the position: nothing at the start, half of the loop delta at 0.5
    // and all of it at the stop, where the pose then meets the start again.
    HumanoidPose::scale(scaled, w.loopDelta, w.times.currentPosition);
    HumanoidPose::add(w.pose, w.pose, scaled);
    // The previous frame's feet and body use the previous position as their weight; the current
    // one would shift them by a frame's worth of correction.
    w.motion.previousFoot0 =
        composePoseTransforms(w.motion.previousFoot0,
                              weightPoseTransform(w.loopDelta.goals[0].transform, w.times.previousPosition));
    w.motion.previousFoot1 =
        composePoseTransforms(w.motion.previousFoot1,
                              weightPoseTransform(w.loopDelta.goals[1].transform, w.times.previousPosition));
    // The body's loop correction with the root's travel removed: composed in full onto the body at
    // the stop, it gives the body at the start, each seen from its own root. Start and stop are
    // already baked here, like the roots the bodies were made relative to.
    const PoseTransform j = relativePoseTransformUnscaled(
        relativePoseTransformUnscaled(w.clip.transforms[kClipBodyReference], w.start),
        relativePoseTransformUnscaled(w.loopBody, w.stop));
    w.motion.previousBody =
        composePoseTransforms(w.motion.previousBody, weightPoseTransform(j, w.times.previousPosition));
    w.pose.root = composePoseTransforms(w.pose.root, weightPoseTransform(j, w.times.currentPosition));
    w.targetBody = composePoseTransforms(w.targetBody, weightPoseTransform(j, w.targetPosition));
    const PoseTransform cycle = relativePoseTransformUnscaled(w.stop, w.start);
    // Whole cycles between now and the target; bounded so that a far target cannot stall the job.
    constexpr float kHumanMaximumTargetCycles = 64.0f;
    // From cycle 2 to a target in cycle 4 the root advances by two whole cycles. A difference of 0
    // leaves the target in the current cycle.
    const float cycles = std::fabs(w.targetCycles - w.times.currentCycles);
    for (float k = 0.0f; k < cycles && k < kHumanMaximumTargetCycles; k += 1.0f) {
        w.targetRoot = composePoseTransforms(w.targetRoot, cycle);
    }
    if (w.targetGoalIndex >= 0) {
        w.targetGoal = composePoseTransforms(
            w.targetGoal,
            weightPoseTransform(w.loopDelta.goals[static_cast<uint32_t>(w.targetGoalIndex)].transform,
                                w.targetPosition));
    }
}

void humanMirror(HumanMotionWork& w) {
    HumanoidPose::mirror(w.pose);
    w.motion.delta = motionMirror(w.motion.delta);
    w.motion.target = motionMirror(w.motion.target);
    // The feet change sides, so both reflections are made before either original is overwritten.
    const PoseTransform foot0 = motionMirror(w.motion.previousFoot1);
    const PoseTransform foot1 = motionMirror(w.motion.previousFoot0);
    w.motion.previousFoot0 = foot0;
    w.motion.previousFoot1 = foot1;
    w.motion.previousFoot0.rotation = motionCorrect(w.motion.previousFoot0.rotation, kMirroredFootCorrection);
    w.motion.previousFoot1.rotation = motionCorrect(w.motion.previousFoot1.rotation, kMirroredFootCorrection);
    w.targetBody = motionMirror(w.targetBody);
    if (w.args.targetBodyPart >= 2) {
        w.targetGoal = motionMirror(w.targetGoal);
        // Goals 0 and 1 are feet, the later ones hands.
        w.targetGoal.rotation = motionCorrect(
            w.targetGoal.rotation, w.targetGoalIndex < 2 ? kMirroredFootCorrection : kMirroredHandCorrection);
    }
}

} // namespace

PoseTransform sampleRootTransform(const ClipMotionData& clip, CurveStreamCursor& cursor, float clipTime) {
    return motionChannels(clip, cursor, kHumanChannelRootMotion, clipTime);
}

PoseTransform sampleBodyTransform(const ClipMotionData& clip, CurveStreamCursor& cursor, float clipTime) {
    return motionChannels(clip, cursor, kHumanChannelBody, clipTime);
}

PoseTransform sampleGoalTransform(const ClipMotionData& clip, CurveStreamCursor& cursor, float clipTime,
                                  uint32_t goal) {
    // The remainder keeps the channel within the goals. Goals follow each other in the table, so
    // goal 2 begins two transforms after the first.
    return motionChannels(clip, cursor,
                          kHumanChannelFirstGoal + (goal % kHumanGoalCount) * kHumanChannelsPerTransform,
                          clipTime);
}

void computeGenericRootMotion(const ClipMotionData& clip, const ClipEvalArgs& args, MotionXformSet& out,
                              CurveStreamCursor& cursor) {
    // A clip whose first root channel is not animated leaves with no motion; start and stop are
    // not written in that case.
    out.delta = kPoseTransformIdentity;
    out.current = kPoseTransformIdentity;
    if (clip.indexTable[kHumanChannelRootMotion] < 0) {
        return;
    }
    const LeafTimes times = motionLeafTimes(clip, args);
    PoseTransform start = motionVerticalOnly(clip.transforms[kClipRootStart]);
    PoseTransform stop = motionVerticalOnly(clip.transforms[kClipRootStop]);
    PoseTransform previous = motionVerticalOnly(sampleRootTransform(clip, cursor, times.previousTime));
    PoseTransform current = motionVerticalOnly(sampleRootTransform(clip, cursor, times.currentTime));
    // Start is passed separately because the others are locked to it; the count below must match
    // this list.
    PoseTransform* const others[] = {&stop, &previous, &current};
    motionBake(clip, start, others, 3);
    out.current = current;
    out.start = start;
    out.stop = stop;
    out.delta = motionDelta(clip, args, times, previous, current, start, stop);
    motionReduceDelta(clip, out.delta);
}

void sampleReferenceGoals(const ClipMotionData& clip, const ClipEvalArgs& args, MotionXformSet& motion,
                          CurveStreamCursor& cursor) {
    // The previous pose is not in the evaluated values, so its body and feet are sampled from the
    // curves again.
    const LeafTimes times = motionLeafTimes(clip, args);
    motion.previousBody = sampleBodyTransform(clip, cursor, times.previousTime);
    motion.previousFoot0 = sampleGoalTransform(clip, cursor, times.previousTime, kFootGoal0);
    motion.previousFoot1 = sampleGoalTransform(clip, cursor, times.previousTime, kFootGoal1);
}

void computeHumanMotion(const ClipMotionData& clip, const ClipEvalArgs& args, const float* values,
                        MotionXformSet& motion, HumanoidPose& pose, CurveStreamCursor& cursor) {
    // The values are matched to members by order, so a new member placed before times would shift
    // them. Members after times take their own defaults.
    HumanMotionWork w{clip, args, cursor, motion, pose, {}, {}};
    HumanoidPose::construct(w.loopDelta);
    loopDeltaPoseOf(clip, w.loopDelta);
    w.times = motionLeafTimes(clip, args);
    w.rootCurves = humanHasRootCurves(clip);
    // A mirrored clip played with mirroring requested comes out unmirrored: the two cancel.
    w.mirrored = motionFlag(clip, kClipFlagMirror) != (args.mirror != 0);
    w.loopBody = composeWithInverse(w.loopDelta.root, clip.transforms[kClipBodyReference]);
    // Fills pose.root, which humanRoots reads when the clip has no root curves.
    sampleHumanPoseFromValues(clip, values, pose);
    humanRoots(w);
    humanTarget(w);
    if (!w.rootCurves && motionFlag(clip, kClipFlagHeightFromFeet)) {
        humanHeightFromFeet(w);
    }
    PoseTransform* const others[] = {&w.stop, &w.previous, &w.current, &w.targetRoot};
    motionBake(clip, w.start, others, 4);
    // From here on each body is relative to its own root at the same moment. The roots must be
    // baked by now, or offsets and locks would not reach the pose.
    motion.previousBody = relativePoseTransformUnscaled(motion.previousBody, w.previous);
    pose.root = relativePoseTransformUnscaled(pose.root, w.current);
    w.targetBody = relativePoseTransformUnscaled(w.targetBody, w.targetRoot);
    // Closing the pose needs both flags; a clip that loops in time alone may jump at the loop
    // point.
    if (motionFlag(clip, kClipFlagLoopTime) && motionFlag(clip, kClipFlagLoopPose)) {
        humanLoopPose(w);
    }
    for (LimbGoal& goal : pose.goals) {
        // Goals move from the body's space to the root's. This waits for the loop correction,
        // since that changes both the body and the goals.
        goal.transform = composePoseTransforms(pose.root, goal.transform);
    }
    motion.previousFoot0 = composePoseTransforms(motion.previousBody, motion.previousFoot0);
    motion.previousFoot1 = composePoseTransforms(motion.previousBody, motion.previousFoot1);
    motion.delta = motionDelta(clip, args, w.times, w.previous, w.current, w.start, w.stop);
    if (w.rootCurves) {
        // With root curves, the conversion to tangent form and back clears no axis, so tilt
        // survives. Other clips keep the vertical turn alone.
        motion.delta.rotation =
            rotationTangentToQuaternion(quaternionToRotationTangent(motion.delta.rotation));
    } else {
        motionReduceDelta(clip, motion.delta);
    }
    motion.current = w.current;
    // The target is measured from where the root is now, not from the clip's start.
    motion.target = relativePoseTransformUnscaled(w.targetRoot, w.current);
    if (w.mirrored) {
        // Mirrors the target, body and goal one by one, so it must come before they are joined
        // below.
        humanMirror(w);
    }
    // The chain is built outwards: part 0 stops at the root, part 1 adds the body, and higher
    // parts add the body and then the goal.
    if (args.targetBodyPart >= 1) {
        motion.target = composePoseTransforms(motion.target, w.targetBody);
    }
    if (args.targetBodyPart >= 2) {
        motion.target = composePoseTransforms(motion.target, w.targetGoal);
    }
}

void advanceBodyTransform(const AvatarDefinition& definition, const AnimatorEvaluationInput& input,
                          const AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                          AvatarEvaluationWorkspace& workspace) {
    (void)input;
    (void)workspace;
    const bool humanoid = isHumanoidDefinition(definition);
    // A generic avatar needs a root node to move; a humanoid moves its body without one.
    if ((!humanoid && definition.rootNodeIndex == -1) || output.motion == nullptr) {
        return;
    }
    // A copy is scaled, so the delta in the output keeps its original size.
    PoseTransform delta = output.motion->delta;
    if (humanoid) {
        // Human motion is in units of the rig's scale. A step of 0.05 on a rig of scale 0.95 moves
        // the body by 0.0475.
        const float scale = definition.human.get()->scale;
        delta.translation = Float4{delta.translation.x * scale, delta.translation.y * scale,
                                   delta.translation.z * scale, delta.translation.w * scale};
    }
    // Composed on the right, the delta acts in the body's own frame, so a step forward follows the
    // direction the body faces.
    state.body = composePoseTransforms(state.body, delta);
}

void applyHumanPoseToSkeleton(const AvatarDefinition& definition, const AnimatorEvaluationInput& input,
                              AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                              AvatarEvaluationWorkspace& workspace, uint32_t controllerLayerCount) {
    const BodyMapDescription* rig = definition.human.get();
    BonePoseArray* local = workspace.humanSkeletonPoses[0];
    BonePoseArray* global = workspace.humanSkeletonPoses[1];
    // A missing pose or workspace, or a controller without layers, leaves the skeleton as it is.
    if (!isHumanoidDefinition(definition) || controllerLayerCount == 0 || local == nullptr ||
        global == nullptr || output.humanPose == nullptr || output.baseHumanPose == nullptr) {
        return;
    }
    const PoseTransform body = state.body;
    HumanoidPose scratch;
    HumanoidPose::construct(scratch);
    const HumanoidPose* goals = nullptr;
    // With a single pose the final pose also serves as the base. With several layers the final
    // pose goes in as a separate goal source, copied because the same call is also handed
    // output.humanPose. With one layer the base is used as it stands.
    if (input.singlePose != 0) {
        HumanoidPose::copy(*output.baseHumanPose, *output.humanPose, false);
    } else if (controllerLayerCount > 1) {
        HumanoidPose::copy(scratch, *output.humanPose, false);
        goals = &scratch;
    }
    retargetHumanPose(*rig, *output.baseHumanPose, goals, body, *output.humanPose, *local, *global);
    // Follows the retargeting, since it adjusts the goals in output.humanPose.
    if (workspace.feetFlag != 0) {
        stabiliseFootGoal(kFootGoal0, definition, input, state, workspace, output);
        stabiliseFootGoal(kFootGoal1, definition, input, state, workspace, output);
    }
}

void stabiliseFootGoal(uint32_t foot, const AvatarDefinition& definition,
                       const AnimatorEvaluationInput& input, AvatarEvaluationState& state,
                       AvatarEvaluationWorkspace& workspace, AvatarEvaluationOutput& output) {
    const BodyMapDescription* rig = definition.human.get();
    if (rig == nullptr || output.humanPose == nullptr || foot > kFootGoal1) {
        return;
    }
    LimbGoal& goal = output.humanPose->goals[foot];
    PoseTransform& stored = foot == kFootGoal0 ? state.foot0 : state.foot1;
    const float dt = input.deltaTime;
    // Speeds are distances over the frame's time; a frame without time has none to hold the foot to.
    const bool timed = dt > 0.0f && std::isfinite(dt);
    // The foot goal takes full effect even when stabilising is off or this is the first
    // evaluation.
    goal.positionWeight = 1.0f;
    goal.rotationWeight = 1.0f;
    if (input.stabiliseFeet != 0 && state.firstEvaluation == 0) {
        // The step from the stored foot to the new goal. The code below shortens it and then adds
        // it to the stored foot; without a usable frame time it is taken whole.
        PoseTransform r = relativePoseTransformUnscaled(goal.transform, stored);
        if (timed) {
            // The body's own speed is added to what the foot may do, so a foot carried by a moving
            // body is not held back.
            const PoseTransform b = relativePoseTransformUnscaled(workspace.bodyOutput, state.body);
            const float bodyLinear = motionLength4(b.translation) / dt;
            const float bodyAngular = motionLength4(motionAngles(b.rotation)) / dt;
            // Two entries for each foot, linear then angular: foot 1 uses entries 2 and 3.
            const float allowedLinear = workspace.footSpeedMaxima[2 * foot] + bodyLinear;
            const float allowedAngular = workspace.footSpeedMaxima[2 * foot + 1] + bodyAngular;
            const float distance = motionLength4(r.translation);
            // A foot already at its goal needs no speed, and dividing by that 0 is avoided.
            if (distance > 0.0f) {
                const float needed = distance / dt;
                // A step of 0.04 in 0.02 seconds needs speed 2. With 0.5 allowed the share is 0.25
                // and the foot moves 0.01; with 1.5 allowed, doubled to 3, it moves the full way.
                // An allowance at or below the threshold holds the foot still.
                float a = allowedLinear > kFootLinearThreshold ? allowedLinear : 0.0f;
                a = a > kFootLinearDoubling ? 2.0f * a : a;
                const float s = motionMin(a, needed) / needed;
                r.translation = Float4{r.translation.x * s, r.translation.y * s, r.translation.z * s,
                                       r.translation.w * s};
            }
            // The turn is limited like the distance, but on angles, because tangents do not scale
            // evenly with the angle.
            const Float4 angles = motionAngles(r.rotation);
            const float turn = motionLength4(angles);
            if (turn > 0.0f) {
                const float needed = turn / dt;
                float a = allowedAngular > kFootAngularThreshold ? allowedAngular : 0.0f;
                a = a > kFootAngularDoubling ? 2.0f * a : a;
                const float s = motionMin(a, needed) / needed;
                r.rotation = rotationTangentToQuaternion(
                    halfAngleTangent4(Float4{angles.x * s, angles.y * s, angles.z * s, angles.w * s}));
            }
        }
        // The limited foot is kept for the next evaluation, before the sideways offset is added,
        // so the offset does not build up from frame to frame.
        stored = composePoseTransforms(stored, r);
        goal.transform = stored;
    }
    // The offset runs along the foot's own z axis, in opposite directions for the two feet, and
    // grows with the rig's scale.
    const float side = foot == kFootGoal0 ? -1.0f : 1.0f;
    Float4 offset = rotateVectorByQuaternion(
        Float4{0.0f, 0.0f, side * rig->scale * rig->parameters[kRigFootOffsetLength], 0.0f},
        goal.transform.rotation);
    // Clearing y keeps a tilted foot at its height; the offset moves it across the ground plane.
    offset.y = 0.0f;
    const Float4& scale = state.body.scale;
    goal.transform.translation = Float4{
        goal.transform.translation.x + offset.x * scale.x, goal.transform.translation.y + offset.y * scale.y,
        goal.transform.translation.z + offset.z * scale.z, goal.transform.translation.w};
}

} // namespace vireo
