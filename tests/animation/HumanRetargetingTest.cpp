// Covers human retargeting and the limb solver: the rest humanoid pose retargeted onto a set-up rig gives
// back the rest pose, under an identity placement and under a turned and moved one (every node the
// placement composed with its rest transform), and a solver pass with all weights 0 changes nothing; the
// two-bone solver against the test's own solution (the end on the target, both segments kept, the middle
// joint on one of the two circle points the test computes), a target out of reach straightening the limb
// towards it, a weight of 0 leaving the limb; soft stretching only past (1 - s) of the reach, by the
// factor the test computes; the folding of values of missing bones; and the body-part records of the rig.
#include "animation/humanoid/HumanRetargeting.h"
#include "support/HumanRigTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

float retargetDistance(const Float4& a, const Float4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void retargetExpectNear(const Float4& a, const Float4& b, float tolerance, const char* what, uint32_t node) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what << " " << node;
    EXPECT_NEAR(a.y, b.y, tolerance) << what << " " << node;
    EXPECT_NEAR(a.z, b.z, tolerance) << what << " " << node;
}

// Rotations compared up to sign.
void retargetExpectSameRotation(const Float4& a, const Float4& b, float tolerance, uint32_t node) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << "rotation " << node;
}

struct RetargetWorld {
    RigTestWorld w{0.0f, true};
    BonePoseArray* local = nullptr;
    BonePoseArray* global = nullptr;
    HumanoidPose rest;
    HumanoidPose scratch;

    RetargetWorld() {
        EXPECT_TRUE(setUpHumanoidRig(*w.rig, *w.global));
        local = createNodePoseSet(w.rig->skeleton.get(), w.arena);
        global = createNodePoseSet(w.rig->skeleton.get(), w.arena);
        HumanoidPose::construct(rest);
        HumanoidPose::construct(scratch);
        // The rest pose in human terms: the root at the rest centre of mass in body-scale units, turned as
        // the rest body is (the identity relative to it), every value 0.
        const Float4 c = w.rig->referenceTransform.translation;
        const float s = w.rig->scale;
        rest.root.translation = Float4{c.x / s, c.y / s, c.z / s, 0};
    }
};

TEST(HumanRetargetingTest, TheRestPoseRetargetsToTheRestSkeletonUnderAnyPlacement) {
    RetargetWorld r;
    PoseTransform turned;
    turned.translation = Float4{2.0f, 0.5f, -1.0f, 0};
    turned.rotation = normalizeQuaternionFast(Float4{0.0f, 0.38f, 0.0f, 0.92f});
    for (const PoseTransform& placement : {PoseTransform{}, turned}) {
        retargetHumanPose(*r.w.rig, r.rest, nullptr, placement, r.scratch, *r.local, *r.global);
        skeletonLocalToGlobal(*r.w.rig->skeleton.get(), *r.local, *r.global);
        for (uint32_t i = 1; i < r.global->transforms.count; ++i) {
            const PoseTransform expected = composePoseTransforms(placement, r.w.global->transforms[i]);
            retargetExpectNear(r.global->transforms[i].translation, expected.translation, 1e-4f, "position",
                               i);
            retargetExpectSameRotation(r.global->transforms[i].rotation, expected.rotation, 1e-4f, i);
        }
        // No weight: the solver pass leaves the pose as it is.
        BonePoseArray* before = createNodePoseSet(r.w.rig->skeleton.get(), r.w.arena);
        copyPosePrefix(*r.local, *before);
        solveHumanPose(*r.w.rig, r.scratch, *r.local, *r.global);
        for (uint32_t i = 0; i < r.local->transforms.count; ++i) {
            retargetExpectNear(r.local->transforms[i].translation, before->transforms[i].translation, 0.0f,
                               "unsolved", i);
            retargetExpectSameRotation(r.local->transforms[i].rotation, before->transforms[i].rotation, 1e-6f,
                                       i);
        }
    }
}

// Root, upper, middle and end in a line down y, the middle bent about z; no bone axes.
struct LimbWorld {
    BlobArena arena;
    Skeleton* skeleton = nullptr;
    BonePoseArray* local = nullptr;
    BonePoseArray* global = nullptr;
    static constexpr float kUpper = 0.5f;
    static constexpr float kLower = 0.4f;

    LimbWorld() {
        skeleton = createSkeletonBlob(4, 0, arena);
        for (int32_t i = 0; i < 4; ++i) {
            skeleton->nodes.get()[i].parentIndex = i - 1;
        }
        local = createNodePoseSet(skeleton, arena);
        global = createNodePoseSet(skeleton, arena);
        local->transforms[1].translation = Float4{0, 1, 0, 0};
        local->transforms[2].translation = Float4{0, -kUpper, 0, 0};
        local->transforms[2].rotation = normalizeQuaternionFast(Float4{0, 0, std::sin(0.3f), std::cos(0.3f)});
        local->transforms[3].translation = Float4{0, -kLower, 0, 0};
        skeletonLocalToGlobal(*skeleton, *local, *global);
    }
    Float4 at(uint32_t node) const { return global->transforms[node].translation; }
};

TEST(HumanRetargetingTest, TheTwoBoneSolverReachesTheTestsOwnSolution) {
    const Float4 targets[] = {
        {0.3f, 0.4f, 0.0f, 0}, {-0.2f, 0.3f, 0.0f, 0}, {0.5f, 0.9f, 0.0f, 0}, {0.1f, 0.5f, 0.3f, 0}};
    for (const Float4& t : targets) {
        LimbWorld l;
        const Float4 u = l.at(1);
        solveTwoBoneLimb(*l.skeleton, 1, 2, 3, t, 1.0f, *l.local, *l.global);
        skeletonLocalToGlobal(*l.skeleton, *l.local, *l.global);
        EXPECT_NEAR(retargetDistance(l.at(3), t), 0.0f, 1e-4f);
        EXPECT_NEAR(retargetDistance(l.at(2), u), LimbWorld::kUpper, 1e-5f);
        EXPECT_NEAR(retargetDistance(l.at(3), l.at(2)), LimbWorld::kLower, 1e-5f);
        // The middle joint lies on the circle of points kUpper from u and kLower from t: its distance along
        // u -> t is the law of cosines' and its distance from that line the circle's radius.
        const float d = retargetDistance(t, u);
        const float along =
            (LimbWorld::kUpper * LimbWorld::kUpper + d * d - LimbWorld::kLower * LimbWorld::kLower) /
            (2.0f * d);
        const float radius = std::sqrt(LimbWorld::kUpper * LimbWorld::kUpper - along * along);
        const Float4 m = l.at(2);
        const Float4 axis{(t.x - u.x) / d, (t.y - u.y) / d, (t.z - u.z) / d, 0};
        const float projected = (m.x - u.x) * axis.x + (m.y - u.y) * axis.y + (m.z - u.z) * axis.z;
        const Float4 foot{u.x + axis.x * projected, u.y + axis.y * projected, u.z + axis.z * projected, 0};
        EXPECT_NEAR(projected, along, 1e-4f);
        EXPECT_NEAR(retargetDistance(m, foot), radius, 1e-4f);
    }
}

TEST(HumanRetargetingTest, AnUnreachableTargetStraightensTheLimbAndNoWeightLeavesIt) {
    LimbWorld l;
    const Float4 u = l.at(1);
    const Float4 far{2.0f, -1.0f, 0.5f, 0};
    solveTwoBoneLimb(*l.skeleton, 1, 2, 3, far, 1.0f, *l.local, *l.global);
    skeletonLocalToGlobal(*l.skeleton, *l.local, *l.global);
    const float d = retargetDistance(far, u);
    const float reach = LimbWorld::kUpper + LimbWorld::kLower;
    const Float4 expected{u.x + (far.x - u.x) * reach / d, u.y + (far.y - u.y) * reach / d,
                          u.z + (far.z - u.z) * reach / d, 0};
    retargetExpectNear(l.at(3), expected, 1e-3f, "straight", 3);

    LimbWorld still;
    const Float4 end = still.at(3);
    solveTwoBoneLimb(*still.skeleton, 1, 2, 3, Float4{0.3f, 0.4f, 0, 0}, 0.0f, *still.local, *still.global);
    skeletonLocalToGlobal(*still.skeleton, *still.local, *still.global);
    retargetExpectNear(still.at(3), end, 1e-5f, "weight 0", 3);
}

TEST(HumanRetargetingTest, StretchingLengthensOnlyPastItsShareOfTheReach) {
    RigTestWorld w;
    struct Case {
        float stretch;
        float distanceShare;
    };
    const Case cases[] = {{0.0f, 1.5f}, {0.2f, 0.75f}, {0.2f, 0.9f}, {0.2f, 1.5f}};
    for (const Case& c : cases) {
        LimbWorld l;
        const Float4 u = l.at(1);
        const float reach = LimbWorld::kUpper + LimbWorld::kLower;
        const Float4 t{u.x, u.y - c.distanceShare * reach, u.z, 0};
        stretchLimb(*w.rig, 1, 2, 3, t, c.stretch, *l.local, *l.global);
        float factor = 1.0f;
        if (c.stretch > 0.0f && c.distanceShare > 1.0f - c.stretch) {
            float k = (c.distanceShare - (1.0f - c.stretch)) / (2.0f * c.stretch);
            k = k > 1.0f ? 1.0f : k;
            factor = 1.0f + c.stretch * k * k;
        }
        EXPECT_NEAR(l.local->transforms[2].translation.y, -LimbWorld::kUpper * factor, 1e-6f)
            << c.distanceShare;
        EXPECT_NEAR(l.local->transforms[3].translation.y, -LimbWorld::kLower * factor, 1e-6f)
            << c.distanceShare;
    }
}

TEST(HumanRetargetingTest, ValuesOfMissingBonesMoveToTheirNeighbours) {
    RigTestWorld w;
    w.rig->boneNodeIndex[kBoneNeck] = -1;
    w.rig->boneNodeIndex[kBoneCollarLeft] = -1;
    HumanoidPose pose;
    HumanoidPose::construct(pose);
    for (uint32_t v = 0; v < kHumanValueCount; ++v) {
        pose.values[v] = 0.01f * static_cast<float>(v + 1);
    }
    HumanoidPose before = pose;
    foldValuesOfMissingBones(*w.rig, pose);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(pose.values[9 + k], before.values[9 + k] + before.values[6 + k]);
        EXPECT_FLOAT_EQ(pose.values[6 + k], 0.0f);
        EXPECT_FLOAT_EQ(pose.values[k], before.values[k]); // the chest is mapped
    }
    EXPECT_FLOAT_EQ(pose.values[34], 0.0f);
    EXPECT_GT(pose.values[36], before.values[36]);
    EXPECT_FLOAT_EQ(pose.values[43], before.values[43]);
}

void retargetGiveBodyParts(HumanoidRig& rig, uint32_t count, BlobArena& arena) {
    rig.boneRecords.data.set(allocateBoneRecords(arena, count));
    rig.boneRecords.count = count;
}

TEST(HumanRetargetingTest, EveryMappedBoneGetsABodyPartInBoneOrder) {
    RigTestWorld w;
    ASSERT_TRUE(setUpHumanoidRig(*w.rig, *w.global));
    retargetGiveBodyParts(*w.rig, kRigTestNodes, w.arena);
    EXPECT_TRUE(setUpBodyParts(*w.rig, *w.global));
    int32_t next = 0;
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        if (w.rig->boneNodeIndex[bone] < 0) {
            EXPECT_EQ(w.rig->boneRecordIndex[bone], -1) << bone;
            continue;
        }
        ASSERT_EQ(w.rig->boneRecordIndex[bone], next) << bone;
        const HumanBoneRecord& part = w.rig->boneRecords[static_cast<uint32_t>(next++)];
        const float length = getHumanBoneAxes(*w.rig, bone).length;
        EXPECT_FLOAT_EQ(part.transform.scale.x, length) << bone;
        EXPECT_FLOAT_EQ(part.transform.translation.x, bone == kBonePelvis ? 0.0f : 0.5f * length) << bone;
    }
    const HumanBoneRecord& pelvis = w.rig->boneRecords[0];
    EXPECT_FLOAT_EQ(pelvis.transform.scale.y, 0.2f); // the hip width
    const HumanBoneRecord& shin =
        w.rig->boneRecords[static_cast<uint32_t>(w.rig->boneRecordIndex[kBoneShinLeft])];
    EXPECT_EQ(shin.indices[1], 1u);
    EXPECT_FLOAT_EQ(shin.values[0], 0.0f);

    // Fewer records than mapped bones: the later bones get none.
    RigTestWorld few;
    retargetGiveBodyParts(*few.rig, 3, few.arena);
    EXPECT_FALSE(setUpBodyParts(*few.rig, *few.global));
    EXPECT_EQ(few.rig->boneRecordIndex[kBoneWristRight], -1);
}

TEST(HumanRetargetingTest, TheFixedTablesAnswerOutsideTheirRanges) {
    EXPECT_EQ(getBodyValueIndex(24, 0), -1);
    EXPECT_EQ(getBodyValueIndex(0, 3), -1);
    EXPECT_EQ(getBodyValueEntry(52), -1);
    EXPECT_EQ(getBodyValueEntry(getBodyValueIndex(kBoneSpine, 0)), kBoneSpine);
    EXPECT_FALSE(isBodyBoneFlagged(24));
    const Float4 offset = getGoalRotationOffset(2);
    EXPECT_FLOAT_EQ(offset.w, 1.0f);
}

} // namespace
} // namespace vireo
