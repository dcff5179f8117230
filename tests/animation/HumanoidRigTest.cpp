// Covers the humanoid rig set-up on a nineteen-bone human rest pose: missing bones' weights folded into
// their neighbours, the centre of mass (a point where every segment centre coincides), the body rotation
// of a turned body, the foot heights and the local rest pose after the set-up, every mapped bone given a
// finite frame, finger phalanges set up for both hands, and a rest pose at height 0 that would make the
// body scale 0 reported with the scale kept at 1.

#include "animation/humanoid/HumanoidRig.h"
#include "support/HumanRigTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

TEST(HumanoidRigTest, MissingBonesGiveTheirWeightToTheirNeighbours) {
    RigTestWorld w;
    const float chest = w.rig->boneWeight[kBoneChest];
    const float moved = w.rig->boneWeight[kBoneNeck] + w.rig->boneWeight[kBoneCollarLeft] +
                        w.rig->boneWeight[kBoneCollarRight];
    w.rig->boneNodeIndex[kBoneNeck] = -1;
    w.rig->boneNodeIndex[kBoneCollarLeft] = -1;
    w.rig->boneNodeIndex[kBoneCollarRight] = -1;
    HumanoidRig second = *w.rig;
    foldMissingBoneWeights(*w.rig);
    EXPECT_NEAR(w.rig->boneWeight[kBoneChest], chest + moved, 1e-6f);
    EXPECT_EQ(w.rig->boneWeight[kBoneNeck], 0.0f);
    const float spine = second.boneWeight[kBoneSpine];
    second.boneNodeIndex[kBoneChest] = -1;
    foldMissingBoneWeights(second);
    EXPECT_NEAR(second.boneWeight[kBoneSpine], spine + chest + moved, 1e-6f);
    EXPECT_EQ(second.boneWeight[kBoneChest], 0.0f);
    // The toes are unmapped here: their weight is the feet's.
    EXPECT_EQ(second.boneWeight[kBoneToesLeft], 0.0f);
    EXPECT_EQ(bodyBoneAxisToDof(24, 0), -1);
    EXPECT_EQ(bodyBoneAxisToDof(0, 3), -1);
}

TEST(HumanoidRigTest, CoincidentSegmentCentresAreTheCentreOfMass) {
    RigTestWorld w;
    for (uint32_t i = 0; i < kRigTestNodes; ++i) {
        w.global->transforms[i].translation = Float4{0.3f, 0.9f, -0.2f, 0};
    }
    const Float4 centre = rigCentreOfMass(*w.rig, *w.global);
    EXPECT_NEAR(centre.x, 0.3f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.9f, 1e-6f);
    EXPECT_NEAR(centre.z, -0.2f, 1e-6f);
}

TEST(HumanoidRigTest, TheSetUpMeasuresTheBodyAndGivesEveryMappedBoneAFrame) {
    RigTestWorld w;
    ASSERT_TRUE(setUpHumanoidRig(*w.rig, *w.global));
    EXPECT_NEAR(w.rig->scale, w.rig->referenceTransform.translation.y, 0.0f);
    EXPECT_GT(w.rig->scale, 0.5f);
    EXPECT_NEAR(w.rig->referenceTransform.translation.x, 0.0f, 1e-6f);
    // The body's side runs from the first side (+x) to the second: its forward is -z, half a turn about y.
    EXPECT_NEAR(std::fabs(w.rig->referenceTransform.rotation.y), 1.0f, 1e-5f);
    EXPECT_NEAR(rigFootHeight(*w.rig, true), 0.08f, 1e-6f);
    EXPECT_NEAR(rigFootHeight(*w.rig, false), 0.08f, 1e-6f);
    const Skeleton& skeleton = *w.rig->skeleton.get();
    for (uint32_t i = 0; i < kRigTestNodes; ++i) {
        const BoneAxes& axes = skeleton.frames.get()[i];
        EXPECT_TRUE(std::isfinite(axes.preRotation.w) && std::isfinite(axes.postRotation.w)) << i;
    }
    EXPECT_NEAR(skeleton.frames.get()[w.rig->boneNodeIndex[kBoneShinLeft]].length, 0.42f, 1e-5f);
    EXPECT_NEAR(getHumanBoneAxes(*w.rig, kBoneShinLeft).length, 0.42f, 1e-5f);
    // An unmapped bone (the jaw) and a number outside the body give the default frame.
    for (const int32_t bone : {static_cast<int32_t>(kBoneJaw), 24, -1}) {
        const BoneAxes axes = getHumanBoneAxes(*w.rig, bone);
        EXPECT_EQ(axes.parametrization, kJointAngleTriple);
        EXPECT_EQ(axes.length, 1.0f);
        EXPECT_EQ(axes.postRotation.w, 1.0f);
    }
    // The local rest pose: the shin hangs 0.45 below the thigh.
    EXPECT_NEAR(w.rig->nodePoseSet.get()->transforms[w.rig->boneNodeIndex[kBoneShinLeft]].translation.y,
                -0.45f, 1e-5f);
    // Turning the whole body a quarter about y turns the body rotation with it.
    RigTestWorld turned;
    for (uint32_t i = 0; i < kRigTestNodes; ++i) {
        Float4& t = turned.global->transforms[i].translation;
        t = Float4{t.z, t.y, -t.x, 0};
    }
    ASSERT_TRUE(setUpHumanoidRig(*turned.rig, *turned.global));
    const Float4 q = turned.rig->referenceTransform.rotation;
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-5f);
}

TEST(HumanoidRigTest, FingersOfBothHandsGetFrames) {
    BlobArena arena;
    Skeleton* skeleton = createSkeletonBlob(3, 3, arena);
    BonePoseArray* global = createNodePoseSet(skeleton, arena);
    HandNodeIndexes hand;
    for (int32_t j = 0; j < 3; ++j) {
        skeleton->nodes.get()[j].parentIndex = j - 1;
        skeleton->nodes.get()[j].frameIndex = j;
        global->transforms[static_cast<uint32_t>(j)].translation =
            Float4{0.03f * static_cast<float>(j), 0, 0, 0};
        hand.nodeIndex[j] = j;
    }
    for (const bool first : {true, false}) {
        setUpHandAxes(*skeleton, *global, hand, first);
        EXPECT_NEAR(skeleton->frames.get()[0].length, 0.03f, 1e-6f);
        // The last phalanx measures back to the one before it.
        EXPECT_NEAR(skeleton->frames.get()[2].length, 0.03f, 1e-6f);
        EXPECT_TRUE(std::isfinite(skeleton->frames.get()[2].postRotation.w));
    }
}

TEST(HumanoidRigTest, ARestPoseAtHeightZeroKeepsABodyScaleOfOne) {
    RigTestWorld w(-1.6f);
    ReportCapture reports;
    ASSERT_TRUE(setUpHumanoidRig(*w.rig, *w.global));
    EXPECT_TRUE(reports.contains("height 0"));
    EXPECT_EQ(w.rig->scale, 1.0f);
    BlobArena arena;
    HumanoidRig* empty = createBodyMapDescription(arena);
    EXPECT_FALSE(setUpHumanoidRig(*empty, *w.global));
    EXPECT_TRUE(reports.contains("no human skeleton"));
}

} // namespace
} // namespace vireo
