/*
 * Turns the values of a human pose into node rotations of the rig's human skeleton, and bends that
 * skeleton towards look-at and limb goals. Retargeting works from the rest pose, sets the
 * rotations from values and then places the pelvis against the body's centre of mass; the solver
 * afterwards runs look-at, goal positions and goal rotations in that order. In the solver the
 * local pose is the result and the global pose is working space: a step that changes a local
 * transform leaves the globals below it stale, so chains are refreshed before they are read.
 * Spreading limb twists is a separate step on a finished local pose.
 */
#include "animation/humanoid/HumanRetargeting.h"

#include <cmath>
#include <initializer_list>

namespace vireo {

namespace {

// Value folding of missing collars into the upper arm.
constexpr float kFoldCollarFirstFactor = 0.5f;
constexpr float kFoldCollarSecondFactor = 0.5f;
// The middle joint keeps only its bend before the two-bone solve: twist and sway are cleared.
constexpr Float4 kLimbMiddleValueMask{0.0f, 0.0f, 1.0f, 0.0f};
// The upper bone follows a partial weight w by (1 - w) to this power.
constexpr float kLimbUpperWeightPower = 2.0f;
// A goal weight below this counts as 0.
constexpr float kGoalWeightThreshold = 1e-5f;
// The look-at turn of a clamp weight of 0 may reach this angle.
constexpr float kLookMaximumAngle = 3.14159265f;
// The head's and the eyes' aim axes in their post-rotated frames: the view runs along -y.
constexpr Float4 kLookAimAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Float4 kEyeAimAxis{0.0f, 1.0f, 0.0f, 0.0f};
// A bend axis shorter than this means the limb is straight: the middle node's own bend axis is used.
constexpr float kLimbStraightAxisLength = 1e-6f;
constexpr Float4 kLimbBendAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr int32_t kHeadAimRounds = 3;

// Rows 0 and 1 are the feet, 2 and 3 the hands. Code below depends on that order: the foot offset
// tests g < 2 and the choice of stretch parameter tests g >= 2.
constexpr LimbGoalBones kLimbGoalBones[kHumanGoalCount] = {
    {kBoneFootLeft, kBoneThighLeft, kBoneShinLeft, kBoneFootLeft, kBoneFootLeft},
    {kBoneFootRight, kBoneThighRight, kBoneShinRight, kBoneFootRight, kBoneFootRight},
    {kBoneWristLeft, kBoneUpperArmLeft, kBoneForearmLeft, kBoneWristLeft, kBoneWristLeft},
    {kBoneWristRight, kBoneUpperArmRight, kBoneForearmRight, kBoneWristRight, kBoneWristRight},
};

// The vector helpers work on x, y and z and return w as 0.
Float4 solverSub(const Float4& a, const Float4& b) {
    return Float4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
Float4 solverAdd(const Float4& a, const Float4& b) {
    return Float4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
Float4 solverScale(const Float4& a, float s) {
    return Float4{a.x * s, a.y * s, a.z * s, 0.0f};
}
Float4 solverCross(const Float4& a, const Float4& b) {
    return Float4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float solverLength(const Float4& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
// A NaN fails the first comparison and gives 0.
float solverClamp01(float w) {
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}
// Goal weights: below the threshold 0, above 1 one.
float solverGoalWeight(float w) {
    return w < kGoalWeightThreshold ? 0.0f : (w > 1.0f ? 1.0f : w);
}

bool solverHasNode(const BonePoseArray& pose, int32_t node) {
    return node >= 0 && static_cast<uint32_t>(node) < pose.transforms.count;
}
PoseTransform& solverAt(BonePoseArray& pose, int32_t node) {
    return pose.transforms[static_cast<uint32_t>(node)];
}
// Parents must come before their children in the node array. A parent index that is not below the
// node's own counts as no parent, as does node 0, and gives -1.
int32_t solverParent(const Skeleton& skeleton, int32_t node) {
    if (node <= 0 || static_cast<uint32_t>(node) >= skeleton.nodeCount) {
        return -1;
    }
    const int32_t parent = skeleton.nodes.get()[node].parentIndex;
    return parent >= 0 && parent < node ? parent : -1;
}

const Skeleton* solverSkeleton(const HumanoidRig& rig) {
    return rig.skeleton.get();
}

// A negative index means the bone has no value for that axis, which then reads 0.
float solverValue(const float* values, int32_t index) {
    return index >= 0 ? values[index] : 0.0f;
}

// The sum is not clamped: 0.2 and 0.3 give 0.5. Clearing the source makes a second fold of the
// same pose harmless.
void solverFoldTriple(HumanoidPose& pose, uint32_t into, uint32_t from) {
    for (uint32_t k = 0; k < 3; ++k) {
        pose.values[into + k] += pose.values[from + k];
        pose.values[from + k] = 0.0f;
    }
}

// Only the first two values move over; the arm's third is left alone. A collar value of 0.4 on an
// arm value of 0.1 gives 0.3.
void solverFoldCollar(HumanoidPose& pose, uint32_t collar, uint32_t arm) {
    pose.values[arm] += kFoldCollarFirstFactor * pose.values[collar];
    pose.values[arm + 1] += kFoldCollarSecondFactor * pose.values[collar + 1];
    pose.values[collar] = 0.0f;
    pose.values[collar + 1] = 0.0f;
}

// The placed transform of a pose part: translation times the rig scale, then under placement.
PoseTransform solverPlace(const PoseTransform& part, float scale, const PoseTransform& placement) {
    // The rig scale applies to the part's own offset and not to the placement's: an offset of 1 at
    // scale 0.9 ends 0.9 away from an unscaled placement.
    PoseTransform scaled = part;
    scaled.translation = solverScale(part.translation, scale);
    return composePoseTransforms(placement, scaled);
}

// Turns a bone's global rotation on the left by turn and recomputes its local rotation.
void solverTurnGlobal(const Skeleton& skeleton, BonePoseArray& local, BonePoseArray& global, int32_t node,
                      const Float4& turn) {
    solverAt(global, node).rotation =
        normalizeQuaternionFast(hamiltonProduct(turn, solverAt(global, node).rotation));
    // The local rotation is derived from the parent's global one, which must be current. The
    // globals of the node's children are not updated.
    skeletonChainRotationGlobalToLocal(skeleton, global, local, node, node);
}

// All values at 0 is the neutral pose of a joint, which need not be the identity once the node has
// a frame.
Float4 solverNeutralRotation(const Skeleton& skeleton, int32_t node) {
    const BoneAxes* axes = findNodeBoneAxes(skeleton, node);
    return axes != nullptr ? jointDofToRotation(*axes, Float4{}) : kBlobIdentityRotation;
}

// The look-at reference: the head, or the midpoint of the eyes' rest offsets carried by the head.
void solverLookReference(const HumanoidRig& rig, const Skeleton& skeleton, BonePoseArray& global,
                         Float4& point, Float4& rotation) {
    // Indexes the head without a test; the caller has to check that it is mapped first.
    const int32_t head = rigBoneNode(rig, kBoneHead);
    const PoseTransform& h = solverAt(global, head);
    point = h.translation;
    const int32_t eyeLeft = rigBoneNode(rig, kBoneEyeLeft);
    const int32_t eyeRight = rigBoneNode(rig, kBoneEyeRight);
    const BonePoseArray* rest = rig.nodePoseSet.get();
    // Both eyes are needed for a midpoint. With only one of them the head's own position stays the
    // reference.
    if (eyeLeft >= 0 && eyeRight >= 0 && rest != nullptr && solverHasNode(*rest, eyeLeft) &&
        solverHasNode(*rest, eyeRight)) {
        const Float4 mid =
            solverScale(solverAdd(rest->transforms[static_cast<uint32_t>(eyeLeft)].translation,
                                  rest->transforms[static_cast<uint32_t>(eyeRight)].translation),
                        0.5f);
        const Float4 scaled{mid.x * h.scale.x, mid.y * h.scale.y, mid.z * h.scale.z, 0.0f};
        point = solverAdd(point, rotateVectorByQuaternion(scaled, h.rotation));
    }
    // The aim axes are defined in the post-rotated frame, so the head's rotation is taken there
    // before it is returned.
    rotation = applyPostRotation(skeleton, head, h.rotation);
}

void solverAim(const Skeleton& skeleton, BonePoseArray& local, BonePoseArray& global, int32_t node,
               const Float4& reference, const Float4& referenceRotation, const Float4& axis,
               const Float4& target, float weight) {
    if (!solverHasNode(global, node)) {
        return;
    }
    const Float4 turn = aimBoneAtTarget(solverAt(global, node).translation, reference, referenceRotation,
                                        axis, target, weight);
    solverTurnGlobal(skeleton, local, global, node, turn);
}

// Turns spine, chest, neck, head and eyes towards one target, from the body outwards. Each aim
// measures the look reference afresh, so a bone only corrects what the bones before it left over.
// The global pose must match the local one on entry.
void solverLookAt(const HumanoidRig& rig, const Skeleton& skeleton, const HumanoidPose& pose,
                  BonePoseArray& local, BonePoseArray& global) {
    const float clampWeight = solverClamp01(pose.lookAtWeights.x);
    const float bodyWeight = solverClamp01(pose.lookAtWeights.y);
    const float headWeight = solverClamp01(pose.lookAtWeights.z);
    const float eyeWeight = solverClamp01(pose.lookAtWeights.w);
    const int32_t head = rigBoneNode(rig, kBoneHead);
    // A clamp weight by itself turns nothing, so it does not keep the function going.
    if (!solverHasNode(global, head) || (bodyWeight <= 0.0f && headWeight <= 0.0f && eyeWeight <= 0.0f)) {
        return;
    }
    Float4 reference;
    Float4 referenceRotation;
    solverLookReference(rig, skeleton, global, reference, referenceRotation);
    Float4 target = pose.lookAtPosition;
    // Moves the target onto the widest allowed turn from the present view, at the same distance. A
    // clamp weight of 0.5 allows 90 degrees and a weight of 1 allows none, which puts the target
    // straight ahead. A weight of 0 would allow 180 degrees, so the step is skipped.
    if (clampWeight > 0.0f) {
        const float d = solverLength(solverSub(target, reference));
        const Float4 view = rotateVectorByQuaternion(Float4{0.0f, -d, 0.0f, 0.0f}, referenceRotation);
        const Float4 turn =
            limitRotation(normalizeQuaternionFast(rotationBetweenVectors(solverSub(target, reference), view)),
                          (1.0f - clampWeight) * kLookMaximumAngle);
        target = solverAdd(reference, rotateVectorByQuaternion(view, normalizeQuaternionFast(turn)));
    }
    // Rebuilds the globals from the given node down to the head. Without it the next aim would
    // measure the head where it stood before the last turn.
    const auto refresh = [&](int32_t from) {
        if (solverHasNode(global, from)) {
            skeletonChainLocalToGlobal(skeleton, local, global, head, from);
        }
    };
    const auto aim = [&](int32_t bone, const Float4& axis, float weight) {
        Float4 point;
        Float4 rotation;
        solverLookReference(rig, skeleton, global, point, rotation);
        solverAim(skeleton, local, global, rigBoneNode(rig, bone), point, rotation, axis, target, weight);
    };
    const int32_t spine = rigBoneNode(rig, kBoneSpine);
    const int32_t chest = rigBoneNode(rig, kBoneChest);
    if (bodyWeight > 0.0f) {
        // With a chest the spine takes half the weight and the chest then aims at the remainder
        // with the full one: a body weight of 0.8 gives 0.4 and 0.8. Without a chest the spine
        // does all of it.
        aim(kBoneSpine, kLookAimAxis, chest >= 0 ? 0.5f * bodyWeight : bodyWeight);
        if (chest >= 0) {
            refresh(spine);
            aim(kBoneChest, kLookAimAxis, bodyWeight);
        }
    }
    if (headWeight > 0.0f) {
        const int32_t neck = rigBoneNode(rig, kBoneNeck);
        if (neck >= 0) {
            refresh(chest >= 0 ? chest : spine);
            aim(kBoneNeck, kLookAimAxis, 0.5f * headWeight);
        }
        // Turning the head also moves the midpoint of the eyes, so one aim does not land exactly;
        // each round refreshes the chain and corrects the rest. The weight is squared because it
        // acts three times: 0.5 becomes 0.25 a round, which for small angles leaves about 0.75
        // cubed, or 0.42, of the error.
        for (int32_t round = 0; round < kHeadAimRounds; ++round) {
            refresh(neck >= 0 ? neck : (chest >= 0 ? chest : spine));
            aim(kBoneHead, kLookAimAxis, headWeight * headWeight);
        }
    }
    if (eyeWeight > 0.0f) {
        for (int32_t eye : {kBoneEyeLeft, kBoneEyeRight}) {
            const int32_t node = rigBoneNode(rig, eye);
            if (solverHasNode(global, node)) {
                // The eyes are not on the chain that refresh covers, so each gets its own from the
                // head down.
                skeletonChainLocalToGlobal(skeleton, local, global, node, head);
                aim(eye, kEyeAimAxis, eyeWeight);
            }
        }
    }
}

// A limb is solved whole or not at all. The pelvis is required too, because the chain refreshes of
// both goal steps start there.
bool solverLimbMapped(const HumanoidRig& rig, const LimbGoalBones& bones, const BonePoseArray& global) {
    for (int32_t bone : {bones.rotation, bones.upper, bones.middle, bones.end}) {
        if (!solverHasNode(global, rigBoneNode(rig, bone))) {
            return false;
        }
    }
    return solverHasNode(global, rigBoneNode(rig, kBonePelvis));
}

void solverGoalPositions(const HumanoidRig& rig, const Skeleton& skeleton, const HumanoidPose& pose,
                         BonePoseArray& local, BonePoseArray& global) {
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        const float w = solverGoalWeight(pose.goals[g].positionWeight);
        const LimbGoalBones& bones = kLimbGoalBones[g];
        if (w <= 0.0f || !solverLimbMapped(rig, bones, global)) {
            continue;
        }
        const int32_t upper = rigBoneNode(rig, bones.upper);
        const int32_t middle = rigBoneNode(rig, bones.middle);
        const int32_t end = rigBoneNode(rig, bones.end);
        // The look-at may have turned the spine that carries the arms, so the limb's globals are
        // rebuilt from the pelvis before they are measured.
        skeletonChainLocalToGlobal(skeleton, local, global, end, rigBoneNode(rig, kBonePelvis));
        const Float4 goal = pose.goals[g].transform.translation;
        // The stretch sees the weighted target, while the two-bone solve gets the full goal and
        // applies the weight itself. With the hand at 0, the goal at 1 and a weight of 0.25, the
        // stretch is judged for a target at 0.25.
        const Float4 t = lerpFloat4(solverAt(global, end).translation, goal, w);
        const float stretch = rig.parameters[g >= 2 ? kRigStretchHands : kRigStretchFeet];
        stretchLimb(rig, upper, middle, end, t, w * stretch, local, global);
        // The stretch changed only local translations, so the solve needs new globals from the
        // upper bone down.
        skeletonChainLocalToGlobal(skeleton, local, global, end, upper);
        solveTwoBoneLimb(skeleton, upper, middle, end, goal, w, local, global);
    }
}

void solverGoalRotations(const HumanoidRig& rig, const Skeleton& skeleton, const HumanoidPose& pose,
                         BonePoseArray& local, BonePoseArray& global) {
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        const float w = solverGoalWeight(pose.goals[g].rotationWeight);
        const LimbGoalBones& bones = kLimbGoalBones[g];
        if (w <= 0.0f || !solverLimbMapped(rig, bones, global)) {
            continue;
        }
        const int32_t end = rigBoneNode(rig, bones.end);
        const int32_t node = rigBoneNode(rig, bones.rotation);
        skeletonChainLocalToGlobal(skeleton, local, global, end, rigBoneNode(rig, kBonePelvis));
        // Goal rotations are given in the post-rotated frame. The current rotation is taken there
        // for the blend and the post-rotation is removed from the result, which makes it a plain
        // node rotation again.
        const Float4 current = applyPostRotation(skeleton, node, solverAt(global, node).rotation);
        const Float4 blended = nlerpQuaternion(current, pose.goals[g].transform.rotation, w);
        applyGoalRotation(rig, removePostRotation(skeleton, node, blended), g, local, global);
    }
}

} // namespace

const LimbGoalBones& getLimbGoalBones(uint32_t goal) {
    // An index past the last goal yields the row of goal 0.
    return kLimbGoalBones[goal < kHumanGoalCount ? goal : 0];
}

void applyBodyValuesToSkeleton(const HumanoidRig& rig, const HumanoidPose& pose, BonePoseArray& local) {
    const Skeleton* skeleton = solverSkeleton(rig);
    if (skeleton == nullptr) {
        return;
    }
    // Bone 0 is skipped: its rotation is not set from values here.
    for (int32_t bone = 1; bone < kHumanBodyBoneCount; ++bone) {
        const int32_t node = rigBoneNode(rig, bone);
        if (node < 0) {
            continue;
        }
        const Float4 values{solverValue(pose.values, getBodyValueIndex(bone, 0)),
                            solverValue(pose.values, getBodyValueIndex(bone, 1)),
                            solverValue(pose.values, getBodyValueIndex(bone, 2)), 0.0f};
        setNodeRotationFromValues(*skeleton, local, values, node);
    }
    // A hand needs both its flag and its data; otherwise its finger nodes stay as they are in
    // local.
    if (rig.hasFirstHand != 0 && rig.firstHand.isSet()) {
        applyFingerValuesToSkeleton(*rig.firstHand.get(), *skeleton, pose.hands[0], local);
    }
    if (rig.hasSecondHand != 0 && rig.secondHand.isSet()) {
        applyFingerValuesToSkeleton(*rig.secondHand.get(), *skeleton, pose.hands[1], local);
    }
}

void applyFingerValuesToSkeleton(const HandNodeIndexes& hand, const Skeleton& skeleton,
                                 const HandPose& handPose, BonePoseArray& local) {
    for (int32_t row = 0; row < kHumanHandBoneCount; ++row) {
        // Values of an unmapped finger bone are dropped, not folded into a neighbour.
        const int32_t node = hand.nodeIndex[row];
        if (node < 0) {
            continue;
        }
        const Float4 values{solverValue(handPose.values, getFingerValueIndex(row, 0)),
                            solverValue(handPose.values, getFingerValueIndex(row, 1)),
                            solverValue(handPose.values, getFingerValueIndex(row, 2)), 0.0f};
        setNodeRotationFromValues(skeleton, local, values, node);
    }
}

// Works in place and has to run before the values are applied, since applying skips unmapped bones
// and their share of the motion would be lost. Neck values go to the head, chest values to the
// spine, collar values to the upper arm.
void foldValuesOfMissingBones(const HumanoidRig& rig, HumanoidPose& pose) {
    if (rigBoneNode(rig, kBoneNeck) < 0) {
        solverFoldTriple(pose, 9, 6);
    }
    if (rigBoneNode(rig, kBoneChest) < 0) {
        solverFoldTriple(pose, 0, 3);
    }
    if (rigBoneNode(rig, kBoneCollarLeft) < 0) {
        solverFoldCollar(pose, 34, 36);
    }
    if (rigBoneNode(rig, kBoneCollarRight) < 0) {
        solverFoldCollar(pose, 43, 45);
    }
}

void retargetHumanPose(const HumanoidRig& rig, const HumanoidPose& pose, const HumanoidPose* goalPose,
                       const PoseTransform& placement, HumanoidPose& scratch, BonePoseArray& local,
                       BonePoseArray& global) {
    const Skeleton* skeleton = solverSkeleton(rig);
    const BonePoseArray* rest = rig.nodePoseSet.get();
    // The test for an empty skeleton also covers the unconditional write to local node 0 at the
    // end.
    if (skeleton == nullptr || rest == nullptr || local.transforms.count < skeleton->nodeCount ||
        global.transforms.count < skeleton->nodeCount || skeleton->nodeCount == 0) {
        return;
    }
    HumanoidPose::copy(scratch, pose, false);
    scratch.root = solverPlace(scratch.root, rig.scale, placement);
    const HumanoidPose& goals = goalPose != nullptr ? *goalPose : pose;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        PoseTransform& goal = scratch.goals[g].transform;
        goal = solverPlace(goals.goals[g].transform, rig.scale, placement);
        if (g < 2) {
            // The foot goal moves along its own negative x axis by the foot height. This follows
            // the placement, so the height is multiplied by the goal's scale but not by the rig
            // scale: height 0.1, scale 1 and no rotation shift the goal by (-0.1, 0, 0).
            const float h = rigFootHeight(rig, g == 0);
            const Float4 offset{goal.scale.x * -h, 0.0f, 0.0f, 0.0f};
            goal.translation = solverAdd(goal.translation, rotateVectorByQuaternion(offset, goal.rotation));
        }
    }
    // Starting from rest gives every node its translation and scale, and a rotation to nodes that
    // take no values.
    copyPosePrefix(*rest, local);
    foldValuesOfMissingBones(rig, scratch);
    applyBodyValuesToSkeleton(rig, scratch, local);
    skeletonLocalToGlobal(*skeleton, local, global);
    const int32_t pelvis = rigBoneNode(rig, kBonePelvis);
    if (solverHasNode(global, pelvis)) {
        // The pose root describes the body's centre of mass and orientation, not the pelvis.
        // Expressing the pelvis against that frame lets node 0 carry the body: a pelvis at height
        // 0.95 under a centre at 1.0, without rotation, gets a local height of -0.05. The relative
        // transform leaves scale out, so it is copied separately.
        PoseTransform body;
        body.translation = rigCentreOfMass(rig, global);
        body.rotation = rigBodyRotation(rig, global);
        PoseTransform& pelvisLocal = solverAt(local, pelvis);
        pelvisLocal = relativePoseTransformUnscaled(solverAt(global, pelvis), body);
        pelvisLocal.scale = solverAt(global, pelvis).scale;
    }
    // Runs after the pelvis is placed, so the body frame is measured from the values of pose and
    // not from those of goalPose. Scratch is filled anew here and needs its own fold.
    if (goalPose != nullptr) {
        HumanoidPose::copy(scratch, *goalPose, true);
        foldValuesOfMissingBones(rig, scratch);
        applyBodyValuesToSkeleton(rig, scratch, local);
    }
    // The global pose is not rebuilt after this or after the pelvis change, so callers that need
    // globals must derive them from local again.
    local.transforms[0] = scratch.root;
}

// Finds the turn about the bone that brings the view line through the target. The line starts at
// the reference point, not at the bone, so the point it reaches at the target's distance is taken
// first, and then both that point and the target are seen from the bone. The minus sign makes the
// view run against aimAxis.
Float4 aimBoneAtTarget(const Float4& bonePosition, const Float4& referencePoint, const Float4& boneRotation,
                       const Float4& aimAxis, const Float4& target, float weight) {
    const float dist = solverLength(solverSub(target, referencePoint));
    const Float4 current = solverSub(
        solverSub(referencePoint, rotateVectorByQuaternion(solverScale(aimAxis, dist), boneRotation)),
        bonePosition);
    const Float4 turn =
        normalizeQuaternionFast(rotationBetweenVectors(solverSub(target, bonePosition), current));
    // Scaling x, y and z but not w gives the identity at weight 0 and the full turn at 1. In
    // between the angle is not linear: half of a 90 degree turn comes out near 53 degrees.
    return normalizeQuaternionFast(Float4{turn.x * weight, turn.y * weight, turn.z * weight, turn.w});
}

void stretchLimb(const HumanoidRig& rig, int32_t upper, int32_t middle, int32_t end, const Float4& target,
                 float stretch, BonePoseArray& local, BonePoseArray& global) {
    (void)rig;
    // The negated comparison also turns away a NaN stretch.
    if (!solverHasNode(global, upper) || !solverHasNode(global, middle) || !solverHasNode(global, end) ||
        !(stretch > 0.0f)) {
        return;
    }
    const Float4 u = solverAt(global, upper).translation;
    const Float4 m = solverAt(global, middle).translation;
    const Float4 e = solverAt(global, end).translation;
    const float reach = solverLength(solverSub(m, u)) + solverLength(solverSub(e, m));
    if (!(reach > 0.0f)) {
        return;
    }
    const float r = solverLength(solverSub(target, u)) / reach;
    if (r <= 1.0f - stretch) {
        return;
    }
    // Lengthening starts before the limb is straight and grows smoothly. With stretch 0.1 it
    // begins at r = 0.9; at r = 1 k is 0.5 and the factor 1.025; from r = 1.1 on k is 1 and the
    // factor stays at 1.1.
    const float k = solverClamp01((r - (1.0f - stretch)) / (2.0f * stretch));
    const float factor = 1.0f + stretch * k * k;
    // Scaling the local offsets of both nodes lengthens the two segments in the same proportion.
    // The globals are left for the caller to refresh.
    for (int32_t node : {middle, end}) {
        PoseTransform& x = solverAt(local, node);
        x.translation = solverScale(x.translation, factor);
    }
}

// Bends the middle joint until the limb has the length the target needs, then swings the upper
// bone so that the end points at it. The upper bone's parent must have a current global rotation.
// Globals below the upper bone are stale on return.
void solveTwoBoneLimb(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end,
                      const Float4& target, float weight, BonePoseArray& local, BonePoseArray& global) {
    if (!solverHasNode(global, upper) || !solverHasNode(global, middle) || !solverHasNode(global, end) ||
        !solverHasNode(local, end)) {
        return;
    }
    // Both rotations are kept before anything changes, because the weight blends against them at
    // the end.
    const Float4 keptUpper = solverAt(local, upper).rotation;
    const Float4 keptMiddle = solverAt(local, middle).rotation;
    const Float4 hinge = getNodeValuesFromRotation(skeleton, local, middle);
    setNodeRotationFromValues(skeleton, local,
                              Float4{hinge.x * kLimbMiddleValueMask.x, hinge.y * kLimbMiddleValueMask.y,
                                     hinge.z * kLimbMiddleValueMask.z, hinge.w * kLimbMiddleValueMask.w},
                              middle);
    skeletonChainLocalToGlobal(skeleton, local, global, end, middle);
    const Float4 u = solverAt(global, upper).translation;
    const Float4 m = solverAt(global, middle).translation;
    const Float4 e = solverAt(global, end).translation;
    const Float4 a = solverSub(m, u);
    const Float4 b = solverSub(e, m);
    const Float4 d = solverSub(target, u);
    const float la = solverLength(a);
    const float lb = solverLength(b);
    // By the law of cosines alpha is the present angle between the bones and beta the one needed.
    // With both lengths 1, a straight limb of length 2 has 180 degrees and a target at 1.414 needs
    // 90, so the joint bends by 90.
    const float alpha = triangleAngle(la, lb, solverLength(solverSub(e, u))).x;
    const float beta = triangleAngle(la, lb, solverLength(d)).x;
    Float4 axis = solverCross(a, b);
    float axisLength = solverLength(axis);
    if (axisLength < kLimbStraightAxisLength) {
        // A straight limb has no bend plane: bend about the middle node's own bend axis.
        axis = rotateVectorByQuaternion(
            kLimbBendAxis, applyPostRotation(skeleton, middle, solverAt(global, middle).rotation));
        axisLength = solverLength(axis);
    }
    if (axisLength > 0.0f) {
        // A quaternion holds half the turning angle. Dividing the sine by the axis length gives a
        // unit quaternion without normalising the axis first.
        const float half = 0.5f * (alpha - beta);
        const Float4 n = solverScale(axis, std::sin(half) / axisLength);
        solverTurnGlobal(skeleton, local, global, middle, Float4{n.x, n.y, n.z, std::cos(half)});
    }
    PoseTransform& middleLocal = solverAt(local, middle);
    middleLocal.rotation = nlerpQuaternion(keptMiddle, middleLocal.rotation, weight);
    skeletonChainLocalToGlobal(skeleton, local, global, end, middle);
    // Measured after the weight has been blended into the middle joint, so the swing corrects the
    // limb as it really is. The upper position u is still valid, since only nodes below it have
    // moved.
    const Float4 reach = solverSub(solverAt(global, end).translation, u);
    solverTurnGlobal(skeleton, local, global, upper,
                     normalizeQuaternionFast(rotationBetweenVectors(d, reach)));
    PoseTransform& upperLocal = solverAt(local, upper);
    // The weight here is that of the old rotation: 0.5 keeps a quarter of it and 1 keeps none.
    upperLocal.rotation = nlerpQuaternion(upperLocal.rotation, keptUpper,
                                          std::pow(1.0f - solverClamp01(weight), kLimbUpperWeightPower));
}

void applyGoalRotation(const HumanoidRig& rig, const Float4& goalRotation, uint32_t goal,
                       BonePoseArray& local, BonePoseArray& global) {
    const Skeleton* skeleton = solverSkeleton(rig);
    const LimbGoalBones& bones = getLimbGoalBones(goal);
    const int32_t node = rigBoneNode(rig, bones.rotation);
    const int32_t parent = skeleton != nullptr ? solverParent(*skeleton, node) : -1;
    if (skeleton == nullptr || !solverHasNode(local, node) || parent < 0) {
        return;
    }
    // The goal rotation is global, so it is taken against the parent's global rotation, which must
    // be current. A node without a parent was turned away above.
    solverAt(local, node).rotation = normalizeQuaternionFast(
        hamiltonProduct(quaternionConjugate(solverAt(global, parent).rotation), goalRotation));
    transferChildTwist(rig, local, global, bones.middle, bones.twist);
}

// Lets the parent bone take up the twist its child needs, without changing where the parent points
// or how the child is oriented. It overwrites globals as it works, including the one above the
// parent, so callers must refresh them before reading them again.
void transferChildTwist(const HumanoidRig& rig, BonePoseArray& local, BonePoseArray& global,
                        int32_t parentBone, int32_t childBone) {
    const Skeleton* skeleton = solverSkeleton(rig);
    const int32_t a = rigBoneNode(rig, parentBone);
    const int32_t b = rigBoneNode(rig, childBone);
    if (skeleton == nullptr || !solverHasNode(local, a) || !solverHasNode(local, b) || a == b) {
        return;
    }
    const int32_t above = solverParent(*skeleton, a);
    if (above >= 0) {
        // With an identity above, the chain's rotations come out relative to the parent bone's own
        // parent.
        solverAt(global, above).rotation = kBlobIdentityRotation;
    }
    skeletonChainRotationLocalToGlobal(*skeleton, local, global, b, a);
    const Float4 a0 = solverAt(global, a).rotation;
    const Float4 b0 = solverAt(global, b).rotation;
    const Float4 neutralA = solverNeutralRotation(*skeleton, a);
    solverAt(local, a).rotation = neutralA;
    solverAt(local, b).rotation = solverNeutralRotation(*skeleton, b);
    skeletonChainRotationLocalToGlobal(*skeleton, local, global, b, a);
    const Float4 b1 = solverAt(global, b).rotation;
    // The turn that takes the child from neutral to its present rotation is applied to the neutral
    // parent, so the parent follows the child completely. The alignment below then removes the
    // swing and leaves only the twist.
    const Float4 twisted =
        normalizeQuaternionFast(hamiltonProduct(hamiltonProduct(b0, quaternionConjugate(b1)), neutralA));
    solverAt(local, a).rotation = alignTwistAxis(*skeleton, a0, twisted, a);
    skeletonChainRotationLocalToGlobal(*skeleton, local, global, b, a);
    // The child gets its earlier rotation back and its local one is derived from it, which cancels
    // the parent's change.
    solverAt(global, b).rotation = b0;
    skeletonChainRotationGlobalToLocal(*skeleton, global, local, b, b);
}

// Factor is the share of its twist that the parent bone keeps; the child takes the rest because
// its rotation is restored at the end. Like transferChildTwist, this overwrites the global
// rotation above the parent.
void distributeTwist(const HumanoidRig& rig, BonePoseArray& local, BonePoseArray& global, int32_t parentBone,
                     int32_t childBone, float factor) {
    const Skeleton* skeleton = solverSkeleton(rig);
    const int32_t a = rigBoneNode(rig, parentBone);
    const int32_t b = rigBoneNode(rig, childBone);
    if (skeleton == nullptr || !solverHasNode(local, a) || !solverHasNode(local, b)) {
        return;
    }
    const BoneAxes* axes = findNodeBoneAxes(*skeleton, a);
    if (axes == nullptr) {
        return;
    }
    const int32_t above = solverParent(*skeleton, a);
    if (above >= 0) {
        solverAt(global, above).rotation = kBlobIdentityRotation;
    }
    skeletonChainRotationLocalToGlobal(*skeleton, local, global, b, a);
    const Float4 a0 = solverAt(global, a).rotation;
    const Float4 b0 = solverAt(global, b).rotation;
    Float4 values = jointRotationToDof(*axes, a0);
    // The x value is the twist: 0.6 with a factor of 0.5 leaves 0.3 on this bone, and a factor of
    // 1 leaves it as it was.
    values.x *= factor;
    solverAt(local, a).rotation = alignTwistAxis(*skeleton, a0, jointDofToRotation(*axes, values), a);
    skeletonChainRotationLocalToGlobal(*skeleton, local, global, b, a);
    solverAt(global, b).rotation = b0;
    skeletonChainRotationGlobalToLocal(*skeleton, global, local, b, b);
}

Float4 alignTwistAxis(const Skeleton& skeleton, const Float4& reference, const Float4& rotation,
                      int32_t node) {
    const BoneAxes* axes = findNodeBoneAxes(skeleton, node);
    if (axes == nullptr) {
        return rotation;
    }
    // Rotates the unit x axis by q. A 90 degree turn about z, (0, 0, 0.7071, 0.7071), gives (0, 1,
    // 0).
    const auto xAxis = [](const Float4& q) {
        return Float4{1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z),
                      2.0f * (q.x * q.z - q.w * q.y), 0.0f};
    };
    const Float4 u = xAxis(normalizeQuaternionFast(hamiltonProduct(reference, axes->postRotation)));
    const Float4 v = xAxis(normalizeQuaternionFast(hamiltonProduct(rotation, axes->postRotation)));
    // Carries the x axis of rotation back onto that of reference by the turn between the two, so
    // the result points like reference and differs from it only by a twist about that axis.
    return normalizeQuaternionFast(
        hamiltonProduct(normalizeQuaternionFast(rotationBetweenVectors(u, v)), rotation));
}

void distributeLimbTwists(const HumanoidRig& rig, BonePoseArray& local, BonePoseArray& global) {
    const float forearm = rig.parameters[kRigTwistForearm];
    const float upperArm = rig.parameters[kRigTwistUpperArm];
    const float lowerLeg = rig.parameters[kRigTwistLowerLeg];
    const float upperLeg = rig.parameters[kRigTwistUpperLeg];
    // On each limb the outer pair goes first. The twist the upper bone gives up afterwards then
    // stays in the forearm or shin and is not passed on to the wrist or foot.
    distributeTwist(rig, local, global, kBoneForearmLeft, kBoneWristLeft, forearm);
    distributeTwist(rig, local, global, kBoneUpperArmLeft, kBoneForearmLeft, upperArm);
    distributeTwist(rig, local, global, kBoneForearmRight, kBoneWristRight, forearm);
    distributeTwist(rig, local, global, kBoneUpperArmRight, kBoneForearmRight, upperArm);
    distributeTwist(rig, local, global, kBoneShinLeft, kBoneFootLeft, lowerLeg);
    distributeTwist(rig, local, global, kBoneThighLeft, kBoneShinLeft, upperLeg);
    distributeTwist(rig, local, global, kBoneShinRight, kBoneFootRight, lowerLeg);
    distributeTwist(rig, local, global, kBoneThighRight, kBoneShinRight, upperLeg);
}

void solveHumanPose(const HumanoidRig& rig, const HumanoidPose& pose, BonePoseArray& local,
                    BonePoseArray& global) {
    const Skeleton* skeleton = solverSkeleton(rig);
    // With both poses as large as the skeleton, the steps below can index its nodes. A smaller
    // pose is left untouched.
    if (skeleton == nullptr || local.transforms.count < skeleton->nodeCount ||
        global.transforms.count < skeleton->nodeCount) {
        return;
    }
    solverLookAt(rig, *skeleton, pose, local, global);
    solverGoalPositions(rig, *skeleton, pose, local, global);
    // Last, because the position solve turns the parents that a goal rotation is expressed
    // against; run earlier, the hands and feet would be turned off their goals again.
    solverGoalRotations(rig, *skeleton, pose, local, global);
}

} // namespace vireo
