/*
 * Measures a human skeleton's global rest pose and stores the results in the rig.
 * setUpHumanFromPose drives the run: it folds the weights of unmapped bones, has setUpHumanoidRig
 * derive the root, scale, local rest pose and body axes, sets up the hands, then allocates and
 * fills the body-part records. The order matters, since the centre of mass needs the folded
 * weights and the parts read the axes lengths written before them. Bones are looked up through
 * rigBoneNode, where -1 means unmapped, and a position that cannot be read counts as the origin.
 */
#include "animation/humanoid/HumanoidRig.h"

#include "animation/avatar/AvatarBuilder.h"
#include "core/log/Log.h"

#include <cmath>
#include <initializer_list>

namespace vireo {

namespace {

// Segment centres and reference lengths.
constexpr float kRigThird = 1.0f / 3.0f;
// Weights of the spine's centre when no chest is mapped: half from the spine and a quarter from
// each upper arm, which sum to 1 so that the result stays a true mean.
constexpr float kRigSpineOwnWeight = 0.5f;
constexpr float kRigSpineShoulderWeight = 0.25f;
// The head has no bone beyond it to measure to, so its length comes from the distance back to a
// lower bone. The further down that bone lies, the smaller the share: all of the neck's distance,
// half of the chest's, a third of the spine's.
constexpr float kRigHeadFactorNeck = 1.0f;
constexpr float kRigHeadFactorChest = 0.5f;
constexpr float kRigHeadFactorSpine = 1.0f / 3.0f;
// Wrists, toes and end phalanges also refer back to the bone before them in the chain, but with a
// negative factor. The head looks back too and keeps a positive one.
constexpr float kRigHandFactor = -0.5f;
constexpr float kRigToeFactor = -0.5f;
constexpr float kRigEyeFactor = 0.1f;
constexpr float kRigFingerReversingFactor = -1.0f;
// Below this height the centre of mass cannot scale the body.
constexpr float kRigMinimumScale = 1e-6f;

// The hints are directions, so w is 0. Body rows take the forward one and finger rows the up one.
constexpr Float4 kRigHintForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Float4 kRigHintUp{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Float4 kRigIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// The body rows: limits as the bone table's defaults, no base rotation, swing after twist along the bone.
BoneAxesTableRow rigRowFromLimits(const HumanBoneLimitDescriptor* limits, const Float4& hint) {
    // A bone without a limit descriptor gets a range of 0 to 0 on all three axes instead of
    // failing. The signs stay 1 for both sides of the body; mirroring of a hand is asked for
    // through an argument of setUpBoneAxes.
    BoneAxesTableRow row{};
    for (int axis = 0; axis < 3; ++axis) {
        row.lowerLimitDegrees[axis] = limits != nullptr ? limits->minimum[axis] : 0.0f;
        row.upperLimitDegrees[axis] = limits != nullptr ? limits->maximum[axis] : 0.0f;
        row.signs[axis] = 1.0f;
    }
    row.baseRotation = kRigIdentity;
    row.hint = hint;
    row.axisSelector = 0;
    row.kind = kJointSwingAfterTwist;
    return row;
}

// Holds one row for each body bone and each phalanx, indexed directly by bone number or phalanx
// row.
struct RigTables {
    BoneAxesTableRow body[kHumanBodyBoneCount];
    BoneAxesTableRow fingers[kHumanHandBoneCount];
    RigTables() {
        for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
            body[bone] = rigRowFromLimits(bodyBoneLimitDescriptor(bone), kRigHintForward);
        }
        for (int32_t row = 0; row < kHumanHandBoneCount; ++row) {
            fingers[row] = rigRowFromLimits(handBoneLimitDescriptor(row), kRigHintUp);
        }
    }
};

const RigTables& rigTables() {
    // Built on the first call and constant afterwards. The language makes this initialisation
    // happen once even when several threads arrive together, so the references handed out stay
    // valid until the program ends.
    static const RigTables tables;
    return tables;
}

Float4 rigAdd(const Float4& a, const Float4& b) {
    // The vector helpers write 0 to w, so whatever a translation carries in its fourth lane does
    // not spread through sums and means.
    return Float4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
Float4 rigSub(const Float4& a, const Float4& b) {
    return Float4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
Float4 rigScale(const Float4& a, float s) {
    return Float4{a.x * s, a.y * s, a.z * s, 0.0f};
}
Float4 rigCross(const Float4& a, const Float4& b) {
    return Float4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
Float4 rigNormalised(const Float4& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, which avoids a division by zero; its length is then 0
    // and not 1.
    return n > 0.0f ? rigScale(v, 1.0f / n) : v;
}

bool rigMapped(const HumanoidRig& rig, int32_t bone) {
    return rigBoneNode(rig, bone) >= 0;
}

Float4 rigPosition(const HumanoidRig& rig, const BonePoseArray& global, int32_t bone) {
    const int32_t node = rigBoneNode(rig, bone);
    // An unmapped bone, or a node outside the pose, yields the origin. Callers that average
    // positions must therefore test optional bones first: the midpoint of a bone at height 1.4 and
    // an unmapped one would lie at 0.7.
    return node >= 0 && static_cast<uint32_t>(node) < global.transforms.count
               ? global.transforms[static_cast<uint32_t>(node)].translation
               : Float4{};
}

Float4 rigMidpoint(const HumanoidRig& rig, const BonePoseArray& global, int32_t a, int32_t b) {
    return rigScale(rigAdd(rigPosition(rig, global, a), rigPosition(rig, global, b)), 0.5f);
}

// The total weight is unchanged, and a second call adds 0, so folding twice does no harm. Whether
// the receiving bone is mapped is not tested here, which is why the order of calls in
// foldMissingBoneWeights matters.
void rigFold(HumanoidRig& rig, int32_t from, int32_t to) {
    if (!rigMapped(rig, from)) {
        rig.boneWeight[to] += rig.boneWeight[from];
        rig.boneWeight[from] = 0.0f;
    }
}

// The reference bone and length factor of a body bone; reference -1 for none.
void rigReferenceOf(const HumanoidRig& rig, const BonePoseArray& global, int32_t bone, int32_t& reference,
                    float& factor) {
    // Returns the first mapped candidate, so each list below runs from the preferred bone to the
    // last resort. With none mapped it gives -1, which rigBoneNode later passes on as "no node".
    const auto first = [&](std::initializer_list<int32_t> candidates) {
        for (int32_t c : candidates) {
            if (rigMapped(rig, c)) {
                return c;
            }
        }
        return -1;
    };
    factor = 1.0f;
    reference = -1;
    switch (bone) {
    case kBonePelvis:
        reference = first({kBoneSpine});
        break;
    case kBoneThighLeft:
        reference = first({kBoneShinLeft});
        break;
    case kBoneThighRight:
        reference = first({kBoneShinRight});
        break;
    case kBoneShinLeft:
        reference = first({kBoneFootLeft});
        break;
    case kBoneShinRight:
        reference = first({kBoneFootRight});
        break;
    case kBoneFootLeft:
    case kBoneFootRight:
        // A foot has no reference bone; its height above the ground plane goes in through the
        // factor instead. An ankle at y = 0.1 gives -0.1. This is the length that rigFootHeight
        // reads back.
        factor = -rigPosition(rig, global, bone).y;
        break;
    case kBoneSpine:
        // Chest and neck may be unmapped, so the trunk reaches past the gap: without a chest the
        // spine is measured to the neck, and without both to the head.
        reference = first({kBoneChest, kBoneNeck, kBoneHead});
        break;
    case kBoneChest:
        reference = first({kBoneNeck, kBoneHead});
        break;
    case kBoneNeck:
        reference = first({kBoneHead});
        break;
    case kBoneHead:
        reference = first({kBoneNeck, kBoneChest, kBoneSpine});
        // The factor must follow the choice of reference. The last case also covers a head for
        // which none of the three bones is mapped.
        factor = reference == kBoneNeck    ? kRigHeadFactorNeck
                 : reference == kBoneChest ? kRigHeadFactorChest
                                           : kRigHeadFactorSpine;
        break;
    case kBoneCollarLeft:
        reference = first({kBoneUpperArmLeft});
        break;
    case kBoneCollarRight:
        reference = first({kBoneUpperArmRight});
        break;
    case kBoneUpperArmLeft:
        reference = first({kBoneForearmLeft});
        break;
    case kBoneUpperArmRight:
        reference = first({kBoneForearmRight});
        break;
    case kBoneForearmLeft:
        reference = first({kBoneWristLeft});
        break;
    case kBoneForearmRight:
        reference = first({kBoneWristRight});
        break;
    case kBoneWristLeft:
        reference = first({kBoneForearmLeft});
        factor = kRigHandFactor;
        break;
    case kBoneWristRight:
        reference = first({kBoneForearmRight});
        factor = kRigHandFactor;
        break;
    case kBoneToesLeft:
        reference = first({kBoneFootLeft});
        factor = kRigToeFactor;
        break;
    case kBoneToesRight:
        reference = first({kBoneFootRight});
        factor = kRigToeFactor;
        break;
    default:
        // Bones without a case of their own have no reference and take the small fixed factor.
        factor = kRigEyeFactor;
        break;
    }
}

} // namespace

int32_t rigBoneNode(const HumanoidRig& rig, int32_t bone) {
    // The range test lets callers pass a reference of -1 straight through without checking it
    // first.
    return bone >= 0 && bone < kHumanBodyBoneCount ? rig.boneNodeIndex[bone] : -1;
}

void foldMissingBoneWeights(HumanoidRig& rig) {
    // Neck and shoulders fold before the chest does. With neck 0.02, chest 0.10 and spine 0.10,
    // and neither neck nor chest mapped, the chest first becomes 0.12 and the spine then 0.22. In
    // the other order 0.02 would remain on the unmapped chest, and rigCentreOfMass would leave it
    // out.
    rigFold(rig, kBoneNeck, kBoneChest);
    rigFold(rig, kBoneCollarLeft, kBoneChest);
    rigFold(rig, kBoneCollarRight, kBoneChest);
    rigFold(rig, kBoneChest, kBoneSpine);
    rigFold(rig, kBoneToesLeft, kBoneFootLeft);
    rigFold(rig, kBoneToesRight, kBoneFootRight);
}

Float4 rigBoneCentre(const HumanoidRig& rig, const BonePoseArray& global, int32_t bone) {
    const auto p = [&](int32_t b) { return rigPosition(rig, global, b); };
    switch (bone) {
    case kBonePelvis:
        // The pelvis node itself is not used: the segment's centre is the mean of the two thigh
        // roots and the spine's base.
        return rigScale(rigAdd(rigAdd(p(kBoneThighLeft), p(kBoneThighRight)), p(kBoneSpine)), kRigThird);
    case kBoneThighLeft:
        return rigMidpoint(rig, global, kBoneThighLeft, kBoneShinLeft);
    case kBoneThighRight:
        return rigMidpoint(rig, global, kBoneThighRight, kBoneShinRight);
    case kBoneShinLeft:
        return rigMidpoint(rig, global, kBoneShinLeft, kBoneFootLeft);
    case kBoneShinRight:
        return rigMidpoint(rig, global, kBoneShinRight, kBoneFootRight);
    case kBoneSpine:
        if (rigMapped(rig, kBoneChest)) {
            return rigMidpoint(rig, global, kBoneSpine, kBoneChest);
        }
        // With the spine at height 1.0 and both upper arms at 1.4, the centre lies at 0.5 + 0.25 *
        // 2.8 = 1.2.
        return rigAdd(rigScale(p(kBoneSpine), kRigSpineOwnWeight),
                      rigScale(rigAdd(p(kBoneUpperArmLeft), p(kBoneUpperArmRight)), kRigSpineShoulderWeight));
    case kBoneChest:
        // All three optional neighbours must be mapped for the mean of four. If one is missing,
        // its position would read as the origin and drag the centre down, so the chest and upper
        // arms are used instead.
        if (rigMapped(rig, kBoneNeck) && rigMapped(rig, kBoneCollarLeft) &&
            rigMapped(rig, kBoneCollarRight)) {
            return rigScale(
                rigAdd(rigAdd(p(kBoneChest), p(kBoneNeck)), rigAdd(p(kBoneCollarLeft), p(kBoneCollarRight))),
                0.25f);
        }
        return rigScale(rigAdd(rigAdd(p(kBoneChest), p(kBoneUpperArmLeft)), p(kBoneUpperArmRight)),
                        kRigThird);
    case kBoneNeck:
        return rigMidpoint(rig, global, kBoneNeck, kBoneHead);
    case kBoneCollarLeft:
        return rigMidpoint(rig, global, kBoneCollarLeft, kBoneUpperArmLeft);
    case kBoneCollarRight:
        return rigMidpoint(rig, global, kBoneCollarRight, kBoneUpperArmRight);
    case kBoneUpperArmLeft:
        return rigMidpoint(rig, global, kBoneUpperArmLeft, kBoneForearmLeft);
    case kBoneUpperArmRight:
        return rigMidpoint(rig, global, kBoneUpperArmRight, kBoneForearmRight);
    case kBoneForearmLeft:
        return rigMidpoint(rig, global, kBoneForearmLeft, kBoneWristLeft);
    case kBoneForearmRight:
        return rigMidpoint(rig, global, kBoneForearmRight, kBoneWristRight);
    default:
        // The remaining bones, such as head, feet, wrists and toes, count as points at their own
        // node.
        return p(bone);
    }
}

Float4 rigCentreOfMass(const HumanoidRig& rig, const BonePoseArray& global) {
    Float4 sum{};
    float total = 0.0f;
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        // Unmapped bones are left out of the sum and of the total alike. Counting their weight but
        // not their position would pull the centre towards the origin.
        if (rigMapped(rig, bone)) {
            sum = rigAdd(sum, rigScale(rigBoneCentre(rig, global, bone), rig.boneWeight[bone]));
            total += rig.boneWeight[bone];
        }
    }
    // Dividing by the weight actually gathered means the weights need not sum to 1.
    return total > 0.0f ? rigScale(sum, 1.0f / total) : Float4{};
}

Float4 rigBodyRotation(const HumanoidRig& rig, const BonePoseArray& global) {
    const auto p = [&](int32_t b) { return rigPosition(rig, global, b); };
    // Up runs from the middle of the hips to the middle of the shoulders.
    const Float4 up = rigNormalised(rigSub(rigMidpoint(rig, global, kBoneUpperArmLeft, kBoneUpperArmRight),
                                           rigMidpoint(rig, global, kBoneThighLeft, kBoneThighRight)));
    // Side runs from left to right. Hip and shoulder lines are added before normalising, so a
    // twist between them is averaged, the wider line counting for more.
    const Float4 side = rigNormalised(rigAdd(rigSub(p(kBoneThighRight), p(kBoneThighLeft)),
                                             rigSub(p(kBoneUpperArmRight), p(kBoneUpperArmLeft))));
    // With side along +x and up along +y this gives +z. The measured side need not be at right
    // angles to up, so it is rebuilt from up and forward; up is kept as measured.
    const Float4 forward = rigCross(side, up);
    const Float4 sideAgain = rigCross(up, forward);
    const Float4 basis = quaternionFromBasis(forward, up, sideAgain);
    return normalizeQuaternionFast(
        hamiltonProduct(basis, quaternionConjugate(rig.referenceTransform.rotation)));
}

// Because a copy is returned, changing it does not alter the skeleton. A node without a frame
// reports the default length of 1, which setUpBodyParts then uses as the bone's length.
BoneAxes getHumanBoneAxes(const HumanoidRig& rig, int32_t bone) {
    const Skeleton* skeleton = rig.skeleton.get();
    const BoneAxes* axes =
        skeleton != nullptr ? findNodeBoneAxes(*skeleton, rigBoneNode(rig, bone)) : nullptr;
    return axes != nullptr ? *axes : BoneAxes{};
}

float rigFootHeight(const HumanoidRig& rig, bool firstSide) {
    const Skeleton* skeleton = rig.skeleton.get();
    const BoneAxes* axes =
        skeleton != nullptr
            ? findNodeBoneAxes(*skeleton, rigBoneNode(rig, firstSide ? kBoneFootLeft : kBoneFootRight))
            : nullptr;
    // Meaningful once setUpHumanoidRig has written the foot's axes; without axes it is 0.
    return axes != nullptr ? axes->length : 0.0f;
}

const BoneAxesTableRow& getBodyAxesRow(int32_t bone) {
    return rigTables().body[bone >= 0 && bone < kHumanBodyBoneCount ? bone : 0];
}

const BoneAxesTableRow& getFingerAxesRow(int32_t row) {
    return rigTables().fingers[row >= 0 && row < kHumanHandBoneCount ? row : 0];
}

bool setUpHumanoidRig(HumanoidRig& rig, const BonePoseArray& global) {
    Skeleton* skeleton = rig.skeleton.get();
    BonePoseArray* rest = rig.nodePoseSet.get();
    // All three node counts must agree before poses are converted and axes written by node index.
    // The test comes before the first write, so a failure here leaves the rig's root, scale and
    // rest pose as they were.
    if (skeleton == nullptr || rest == nullptr || skeleton->nodeCount == 0 ||
        rest->transforms.count != skeleton->nodeCount || global.transforms.count != skeleton->nodeCount) {
        VIREO_REPORT_ERROR("Humanoid rig: no human skeleton, or a rest pose of another node count");
        return false;
    }
    // rigBodyRotation takes its result relative to this rotation. Clearing it first keeps a
    // rotation from an earlier set-up out of the new one.
    rig.referenceTransform = PoseTransform{};
    const Float4 centre = rigCentreOfMass(rig, global);
    rig.referenceTransform.translation = centre;
    rig.referenceTransform.rotation = rigBodyRotation(rig, global);
    // A NaN height fails the first comparison and an infinite one the second, so the stored scale
    // is finite and above 0. A centre of mass at 0.95 gives a scale of 0.95.
    if (centre.y > kRigMinimumScale && std::isfinite(centre.y)) {
        rig.scale = centre.y;
    } else {
        VIREO_REPORT_ERROR("Humanoid rig: the rest centre of mass lies at height 0 or below; the body scale "
                           "stays 1");
        rig.scale = 1.0f;
    }
    // The local rest pose is written into the rig's own pose set, which needs the matching node
    // count checked above.
    skeletonGlobalToLocal(*skeleton, global, *rest);
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        const int32_t node = rigBoneNode(rig, bone);
        if (node < 0) {
            continue;
        }
        int32_t reference = -1;
        float factor = 1.0f;
        rigReferenceOf(rig, global, bone, reference, factor);
        // Body bones of both sides pass false for the flag that setUpHandAxes sets for the second
        // hand. A reference of -1 turns into node -1 here.
        setUpBoneAxes(*skeleton, global, getBodyAxesRow(bone), node, rigBoneNode(rig, reference), false,
                      factor);
    }
    return true;
}

void setUpHandAxes(Skeleton& skeleton, const BonePoseArray& global, const HandNodeIndexes& hand,
                   bool firstHand) {
    for (int32_t finger = 0; finger < kHumanFingerCount; ++finger) {
        for (int32_t phalanx = 0; phalanx < kHumanPhalanxCount; ++phalanx) {
            // Rows run finger by finger. With three phalanges a finger, the middle phalanx of
            // finger 2 is row 2 * 3 + 1 = 7.
            const int32_t row = finger * kHumanPhalanxCount + phalanx;
            const int32_t node = hand.nodeIndex[row];
            if (node < 0) {
                continue;
            }
            int32_t reference = -1;
            float factor = 1.0f;
            // A phalanx is measured to the next one of the same finger; the bound on phalanx keeps
            // row + 1 from reaching into the next finger. An end phalanx, or one whose successor
            // is unmapped, looks back with the reversed factor. A first phalanx without a
            // successor keeps no reference.
            if (phalanx < kHumanPhalanxCount - 1 && hand.nodeIndex[row + 1] >= 0) {
                reference = hand.nodeIndex[row + 1];
            } else if (phalanx > 0) {
                reference = hand.nodeIndex[row - 1];
                factor = kRigFingerReversingFactor;
            }
            setUpBoneAxes(skeleton, global, getFingerAxesRow(row), node, reference, !firstHand, factor);
        }
    }
}

// ---- fixed human tables ----

int32_t getBodyValueIndex(int32_t bone, int32_t axis) {
    return bodyBoneAxisToDof(bone, axis);
}

int32_t getFingerValueIndex(int32_t row, int32_t axis) {
    return handBoneAxisToFingerDof(row, axis);
}

int32_t getBodyValueEntry(int32_t value) {
    return bodyDofToBone(value);
}

int32_t getFingerValueEntry(int32_t value) {
    return fingerDofToHandBone(value);
}

bool isBodyBoneFlagged(int32_t bone) {
    return isBodyBoneRequiredFlag(bone);
}

Float4 getGoalRotationOffset(int32_t goal) {
    (void)goal;
    return kRigIdentity;
}

// ---- body parts ----

namespace {

// The groups of body-part records: kind, axis modes, limits and the extent factors of their widths.
enum RigPartGroup : uint32_t {
    kRigPartPelvis,
    kRigPartUpperLimb,
    kRigPartLowerLimb,
    kRigPartFoot,
    kRigPartSpine,
    kRigPartChest,
    kRigPartNeck,
    kRigPartHead,
    kRigPartShoulder,
    kRigPartHand,
    kRigPartToes,
    kRigPartOther,
};

// Thickness factors multiply the hip width, the shoulder width or the part's own length;
// rigFillPart decides which for each group.
constexpr float kRigPelvisDepthFactor = 0.6f;
constexpr float kRigLegThicknessFactor = 0.2f;
constexpr float kRigArmThicknessFactor = 0.15f;
constexpr float kRigFootWidthFactor = 0.2f;
constexpr float kRigFootHeightFactor = 0.25f;
constexpr float kRigSpineWidthFactor = 0.9f;
constexpr float kRigSpineDepthFactor = 0.6f;
constexpr float kRigChestWidthFactor = 0.8f;
constexpr float kRigChestDepthFactor = 0.5f;
constexpr float kRigNeckThicknessFactor = 0.5f;
constexpr float kRigHeadWidthFactor = 0.45f;
constexpr float kRigHeadDepthFactor = 0.5f;
constexpr float kRigShoulderThicknessFactor = 0.15f;
constexpr float kRigHandWidthFactor = 0.8f;
constexpr float kRigHandDepthFactor = 0.3f;
constexpr float kRigToeThicknessFactor = 0.1f;
// Limits of parts whose axes move (radians): the swing range, then the twist range.
constexpr float kRigPartSwingLimit = 0.5f;
// In degrees the four limits are about 29 for limb swing, 17 for the trunk, 143 for a bend and 11
// for a hinge's twist.
constexpr float kRigPartTrunkLimit = 0.3f;
constexpr float kRigPartBendLimit = 2.5f;
constexpr float kRigPartHingeTwistLimit = 0.2f;
// The kind numbers are stored in the records as they are, and 3 is not among them, so they must
// not be renumbered. Kind 0 is given to parts whose three axis modes are all 0.
constexpr uint32_t kRigPartKindSolid = 0;
constexpr uint32_t kRigPartKindBox = 1;
constexpr uint32_t kRigPartKindCapsule = 2;
constexpr uint32_t kRigPartKindLimb = 4;

// Both sides share a group, and so do arms and legs where they bend alike. rigFillPart separates
// them again where thickness or limits differ.
RigPartGroup rigPartGroupOf(int32_t bone) {
    switch (bone) {
    case kBonePelvis:
        return kRigPartPelvis;
    case kBoneThighLeft:
    case kBoneThighRight:
    case kBoneUpperArmLeft:
    case kBoneUpperArmRight:
        return kRigPartUpperLimb;
    case kBoneShinLeft:
    case kBoneShinRight:
    case kBoneForearmLeft:
    case kBoneForearmRight:
        return kRigPartLowerLimb;
    case kBoneFootLeft:
    case kBoneFootRight:
        return kRigPartFoot;
    case kBoneSpine:
        return kRigPartSpine;
    case kBoneChest:
        return kRigPartChest;
    case kBoneNeck:
        return kRigPartNeck;
    case kBoneHead:
        return kRigPartHead;
    case kBoneCollarLeft:
    case kBoneCollarRight:
        return kRigPartShoulder;
    case kBoneWristLeft:
    case kBoneWristRight:
        return kRigPartHand;
    case kBoneToesLeft:
    case kBoneToesRight:
        return kRigPartToes;
    default:
        return kRigPartOther;
    }
}

bool rigIsLeg(int32_t bone) {
    // Relies on both thighs and both shins having consecutive bone numbers, with the left thigh
    // first and the right shin last.
    return bone >= kBoneThighLeft && bone <= kBoneShinRight;
}

// A mode of 0 marks an axis that does not move; rigFillPart tests for that when it hands out the
// trunk limits.
void rigPartModes(HumanBoneRecord& record, uint32_t kind, uint32_t x, uint32_t y, uint32_t z) {
    record.kind = kind;
    record.indices[0] = x;
    record.indices[1] = y;
    record.indices[2] = z;
}

void rigPartLimits(HumanBoneRecord& record, float a, float b, float c, float d) {
    record.values[0] = a;
    record.values[1] = b;
    record.values[2] = c;
    record.values[3] = d;
}

void rigPartExtents(HumanBoneRecord& record, float y, float z) {
    record.transform.scale.y = y;
    record.transform.scale.z = z;
}

// An unmapped end counts as the origin, so the widths are meaningful when both bones of a pair are
// mapped.
float rigDistance(const HumanoidRig& rig, const BonePoseArray& global, int32_t a, int32_t b) {
    const Float4 d = rigSub(rigPosition(rig, global, a), rigPosition(rig, global, b));
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void rigFillPart(HumanBoneRecord& record, int32_t bone, float length, float hips, float shoulders) {
    // The record is cleared first, so limits and extents that a group does not set keep their
    // defaults and not values from an earlier fill.
    record = HumanBoneRecord{};
    record.transform.scale.x = length;
    // The part's centre sits halfway along the bone: a length of 0.4 puts it at 0.2.
    record.transform.translation.x = 0.5f * length;
    const float x = length;
    switch (rigPartGroupOf(bone)) {
    case kRigPartPelvis:
        rigPartModes(record, kRigPartKindBox, 0, 0, 0);
        // The pelvis stays centred on its node, unlike the parts that extend along their bone.
        record.transform.translation.x = 0.0f;
        rigPartExtents(record, hips, hips * kRigPelvisDepthFactor);
        break;
    case kRigPartUpperLimb: {
        const float f = rigIsLeg(bone) ? kRigLegThicknessFactor : kRigArmThicknessFactor;
        rigPartModes(record, kRigPartKindLimb, 2, 2, 2);
        // Limbs scale with their own length: a thigh of 0.4 is 0.08 thick, an upper arm of 0.3 is
        // 0.045.
        rigPartExtents(record, x * f, x * f);
        rigPartLimits(record, -kRigPartSwingLimit, kRigPartSwingLimit, -kRigPartSwingLimit,
                      kRigPartSwingLimit);
        break;
    }
    case kRigPartLowerLimb: {
        const float f = rigIsLeg(bone) ? kRigLegThicknessFactor : kRigArmThicknessFactor;
        rigPartModes(record, kRigPartKindLimb, 2, 1, 2);
        rigPartExtents(record, x * f, x * f);
        // Knees bend one way; the first forearm's range is the mirror of the second's.
        if (bone == kBoneForearmLeft) {
            rigPartLimits(record, kRigPartBendLimit, 0.0f, -kRigPartHingeTwistLimit, kRigPartHingeTwistLimit);
        } else {
            rigPartLimits(record, 0.0f, kRigPartBendLimit, -kRigPartHingeTwistLimit, kRigPartHingeTwistLimit);
        }
        break;
    }
    case kRigPartFoot:
        rigPartModes(record, kRigPartKindBox, 2, 2, 2);
        // Feet take width and height from the shoulders, since their axes length stands for a
        // height and says nothing about build. Shoulders 0.4 apart give 0.08 and 0.10.
        rigPartExtents(record, shoulders * kRigFootWidthFactor, shoulders * kRigFootHeightFactor);
        break;
    case kRigPartSpine:
        rigPartModes(record, kRigPartKindCapsule, 2, 2, 2);
        rigPartExtents(record, hips * kRigSpineWidthFactor, hips * kRigSpineDepthFactor);
        break;
    case kRigPartChest:
        rigPartModes(record, kRigPartKindBox, 2, 2, 2);
        rigPartExtents(record, shoulders * kRigChestWidthFactor, shoulders * kRigChestDepthFactor);
        break;
    case kRigPartNeck:
        rigPartModes(record, kRigPartKindCapsule, 2, 2, 2);
        rigPartExtents(record, x * kRigNeckThicknessFactor, x * kRigNeckThicknessFactor);
        break;
    case kRigPartHead:
        rigPartModes(record, kRigPartKindCapsule, 2, 2, 2);
        rigPartExtents(record, shoulders * kRigHeadWidthFactor, shoulders * kRigHeadDepthFactor);
        break;
    case kRigPartShoulder:
        rigPartModes(record, kRigPartKindSolid, 0, 0, 0);
        rigPartExtents(record, shoulders * kRigShoulderThicknessFactor,
                       shoulders * kRigShoulderThicknessFactor);
        break;
    case kRigPartHand:
        rigPartModes(record, kRigPartKindBox, 2, 2, 2);
        rigPartExtents(record, x * kRigHandWidthFactor, x * kRigHandDepthFactor);
        break;
    case kRigPartToes:
        rigPartModes(record, kRigPartKindSolid, 0, 0, 0);
        rigPartExtents(record, shoulders * kRigToeThicknessFactor, shoulders * kRigToeThicknessFactor);
        break;
    case kRigPartOther:
        rigPartModes(record, kRigPartKindSolid, 0, 0, 0);
        break;
    }
    // Read after the switch, because the modes are set there. Moving parts other than the limbs
    // get the trunk range; parts that do not move keep the cleared limits.
    const bool moves = record.indices[0] != 0 || record.indices[1] != 0 || record.indices[2] != 0;
    const RigPartGroup group = rigPartGroupOf(bone);
    if (moves && group != kRigPartUpperLimb && group != kRigPartLowerLimb) {
        rigPartLimits(record, -kRigPartTrunkLimit, kRigPartTrunkLimit, -kRigPartTrunkLimit,
                      kRigPartTrunkLimit);
    }
}

} // namespace

bool setUpBodyParts(HumanoidRig& rig, const BonePoseArray& global) {
    if (rig.skeleton.get() == nullptr) {
        return false;
    }
    const float hips = rigDistance(rig, global, kBoneThighLeft, kBoneThighRight);
    const float shoulders = rigDistance(rig, global, kBoneUpperArmLeft, kBoneUpperArmRight);
    // Counts the records handed out, so they are packed without gaps: if bones 0, 1 and 3 are
    // mapped and 2 is not, their indices are 0, 1, -1 and 2.
    uint32_t k = 0;
    bool complete = true;
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        rig.boneRecordIndex[bone] = -1;
        if (!rigMapped(rig, bone)) {
            continue;
        }
        // The loop goes on after the records run out, so that the remaining bones still have their
        // index reset to -1.
        if (k >= rig.boneRecords.count) {
            complete = false;
            continue;
        }
        rig.boneRecordIndex[bone] = static_cast<int32_t>(k);
        rigFillPart(rig.boneRecords[k], bone, getHumanBoneAxes(rig, bone).length, hips, shoulders);
        ++k;
    }
    return complete;
}

// ---- the avatar build's set-up ----

bool setUpHumanFromPose(HumanoidRig& rig, const BonePoseArray& global, AnimationAllocator& allocator) {
    // Must come before the measuring, which weighs the bones for the centre of mass and the scale.
    foldMissingBoneWeights(rig);
    if (!setUpHumanoidRig(rig, global)) {
        return false;
    }
    Skeleton& skeleton = *rig.skeleton.get();
    // A hand needs both its flag and its data; a rig without hands is still complete.
    if (rig.hasFirstHand != 0 && rig.firstHand.isSet()) {
        setUpHandAxes(skeleton, global, *rig.firstHand.get(), true);
    }
    if (rig.hasSecondHand != 0 && rig.secondHand.isSet()) {
        setUpHandAxes(skeleton, global, *rig.secondHand.get(), false);
    }
    uint32_t mapped = 0;
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        mapped += rigMapped(rig, bone) ? 1 : 0;
    }
    // One record for each mapped bone, which is just what setUpBodyParts hands out, so it does not
    // run short on this path.
    HumanBoneRecord* parts = allocateBoneRecords(allocator, mapped);
    // A null result counts as failure when records were wanted. The rig's old record list is
    // untouched at that point, although axes and scale are already written.
    if (mapped != 0 && parts == nullptr) {
        return false;
    }
    rig.boneRecords.data.set(parts);
    // setUpBodyParts takes this count as its capacity, so it must be set before the call.
    rig.boneRecords.count = mapped;
    return setUpBodyParts(rig, global);
}

void installHumanRigSetUp() {
    setAvatarHumanSetUp(setUpHumanFromPose);
}

} // namespace vireo
