// Covers the blend steps and the human pose output: the leaf value blend (a single full-weight leaf that
// was written straight into the first layer's output is only reported, and what it wrote is what a stored
// interruption pose keeps; a half-weight leaf blends with the defaults unless additive; no leaf gives the
// defaults even for an additive layer; the first layer's blend of leaves written into the output in place
// unless the layer is additive); layer steps at weight 0 changing nothing, an override layer
// without the root bit leaving the root-layer pose, hand 0 not blended on a rig without it; the IK pass
// clearing every IK weight and storing the feet; and a built humanoid's rest pose retargeted, solved and
// written into its skeleton pose matching the avatar's default pose node for node.
#include "animation/humanoid/BlendSteps.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/humanoid/HumanPoseOutput.h"
#include "animation/humanoid/HumanRetargeting.h"
#include "support/HumanRigTestWorld.h"
#include "support/HumanoidTestAvatar.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

struct BlendValues {
    BlobArena arena;
    AnimationValueLayout* layout = nullptr;
    AnimationValueSet* defaults = nullptr;
    AnimationValueSet* leaf = nullptr;
    AnimationValueSet* output = nullptr;
    AnimationValueSet* result = nullptr;
    AnimationValueSet* store = nullptr;
    AnimationValueMask* mask = nullptr;
    AnimationValueMask* storeMask = nullptr;

    BlendValues() {
        layout = createValueLayout(kValueKindFloat, 2, arena);
        defaults = createValueSet(*layout, arena);
        leaf = createValueSet(*layout, arena);
        output = createValueSet(*layout, arena);
        result = createValueSet(*layout, arena);
        store = createValueSet(*layout, arena);
        mask = createValueMask(*layout, arena);
        storeMask = createValueMask(*layout, arena);
        fillValueMask(*mask, 1);
        for (uint32_t i = 0; i < 2; ++i) {
            defaults->floats[i] = 10.0f;
            leaf->floats[i] = 2.0f;
            output->floats[i] = 4.0f;
            result->floats[i] = -1.0f;
        }
    }
};

TEST(BlendStepsTest, LeafValuesAreWrittenDirectlyBlendedOrDefaulted) {
    {
        BlendValues v;
        AnimationValueSet* leaves[] = {v.leaf};
        const float full[] = {1.0f};
        AnimationValueSet* first = v.output;
        EXPECT_TRUE(blendLeafValues(*v.defaults, *v.mask, leaves, full, 1, *v.result, v.store, v.storeMask,
                                    &first, false));
        EXPECT_FLOAT_EQ(v.result->floats[0], -1.0f);
        EXPECT_FLOAT_EQ(v.store->floats[0], 4.0f);
        EXPECT_EQ(v.storeMask->floats[1], 1);
    }
    struct Case {
        bool additive;
        float expected;
    };
    for (const Case c : {Case{false, 0.5f * 2.0f + 0.5f * 10.0f}, Case{true, 0.5f * 2.0f}}) {
        BlendValues v;
        AnimationValueSet* leaves[] = {v.leaf};
        const float half[] = {0.5f};
        EXPECT_FALSE(blendLeafValues(*v.defaults, *v.mask, leaves, half, 1, *v.result, nullptr, nullptr,
                                     nullptr, c.additive));
        EXPECT_NEAR(v.result->floats[0], c.expected, 1e-5f) << c.additive;
        EXPECT_EQ(leaves[0], v.leaf);
    }
    BlendValues v;
    blendLeafValues(*v.defaults, *v.mask, nullptr, nullptr, 0, *v.result, nullptr, nullptr, nullptr, true);
    EXPECT_FLOAT_EQ(v.result->floats[1], 10.0f);
}

TEST(BlendStepsTest, TheFirstLayersBlendOfLeavesIsWrittenIntoTheOutputUnlessAdditive) {
    // Leaf 0 of the first layer lives in the output (4); leaf 1 is the leaf set (2); the defaults (10) top
    // up the weights' remaining quarter.
    const float weights[] = {0.25f, 0.5f};
    const float blended = 0.25f * 4.0f + 0.5f * 2.0f + 0.25f * 10.0f;
    {
        BlendValues v;
        AnimationValueSet* leaves[] = {v.leaf, v.leaf};
        AnimationValueSet* first = v.output;
        EXPECT_TRUE(blendLeafValues(*v.defaults, *v.mask, leaves, weights, 2, *v.result, v.store, v.storeMask,
                                    &first, false));
        EXPECT_NEAR(v.output->floats[0], blended, 1e-5f);
        EXPECT_NEAR(v.output->floats[1], blended, 1e-5f);
        EXPECT_FLOAT_EQ(v.result->floats[0], -1.0f);
        EXPECT_NEAR(v.store->floats[1], blended, 1e-5f);
        EXPECT_EQ(leaves[0], v.leaf);
    }
    BlendValues v;
    AnimationValueSet* leaves[] = {v.leaf, v.leaf};
    AnimationValueSet* first = v.output;
    EXPECT_FALSE(
        blendLeafValues(*v.defaults, *v.mask, leaves, weights, 2, *v.result, nullptr, nullptr, &first, true));
    EXPECT_NEAR(v.result->floats[0], 0.25f * 4.0f + 0.5f * 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v.output->floats[0], 4.0f);
}

TEST(BlendStepsTest, LayerStepsRespectWeightMasksAndTheRigsHands) {
    RigTestWorld w;
    HumanoidPose layer;
    HumanoidPose output;
    HumanoidPose root;
    for (HumanoidPose* p : {&layer, &output, &root}) {
        HumanoidPose::construct(*p);
    }
    layer.values[0] = 1.0f;
    layer.hands[0].values[0] = 1.0f;
    layer.root.translation = Float4{1, 0, 0, 0};
    HumanoidPoseMask all;
    all.setFull();
    applyLayerHumanPose(*w.rig, layer, all, true, 0.0f, false, output, root);
    EXPECT_FLOAT_EQ(output.values[0], 0.0f);
    MotionXformSet motionLayer;
    MotionXformSet motionOutput;
    MotionXformSet::reset(motionLayer);
    MotionXformSet::reset(motionOutput);
    motionLayer.delta.translation = Float4{3, 0, 0, 0};
    applyLayerMotion(motionLayer, true, 0.0f, false, motionOutput, true, true, all);
    EXPECT_FLOAT_EQ(motionOutput.delta.translation.x, 0.0f);
    applyLayerMotion(motionLayer, false, 0.0f, false, motionOutput, true, true, all);
    EXPECT_FLOAT_EQ(motionOutput.delta.translation.x, 3.0f);

    // An override without the root bit: the output moves, the root-layer pose does not; the rig has no
    // first hand, so hand 0 stays.
    HumanoidPoseMask noRoot = all;
    noRoot.words[0] &= ~1u;
    w.rig->hasFirstHand = 0;
    applyLayerHumanPose(*w.rig, layer, noRoot, true, 0.5f, false, output, root);
    EXPECT_NEAR(output.values[0], 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(root.values[0], 0.0f);
    EXPECT_FLOAT_EQ(output.hands[0].values[0], 0.0f);
}

class BlendStepsOutputTest : public HumanoidTestAvatar {};

TEST_F(BlendStepsOutputTest, ARetargetedRestPoseIsWrittenOntoTheAvatarsDefaultPose) {
    installHumanRigSetUp();
    AvatarAsset* asset = buildHuman();
    setAvatarHumanSetUp(nullptr);
    const AvatarRootRecord& avatar = *asset->constant;
    BlobArena arena;
    AvatarDefinition* definition =
        buildAvatarDefinition(avatar.skeleton.get(), avatar.defaultPose.get(), avatar.secondaryPose.get(),
                              avatar.human.get(), nullptr, -1, PoseTransform{}, arena);
    AvatarEvaluationOutput* output = createAvatarEvaluationOutput(*definition, true, arena);
    AvatarEvaluationWorkspace* workspace = createAvatarEvaluationWorkspace(*definition, arena);
    AvatarEvaluationState* state = createAvatarEvaluationState(arena);
    ASSERT_NE(output->skeletonPose, nullptr);
    const BodyMapDescription& rig = *avatar.human.get();
    HumanoidPose& pose = *output->humanPose;
    const Float4 c = rig.referenceTransform.translation;
    pose.root.translation = Float4{c.x / rig.scale, c.y / rig.scale, c.z / rig.scale, 0};
    pose.goals[1].positionWeight = 0.0f;
    HumanoidPose::copy(*output->baseHumanPose, pose, false);
    retargetHumanPose(rig, *output->baseHumanPose, nullptr, state->body, pose,
                      *workspace->humanSkeletonPoses[0], *workspace->humanSkeletonPoses[1]);
    pose.lookAtWeights = Float4{0, 0, 0, 0};
    const ControllerBlob* controller = createControllerBlob(arena);
    applyHumanIkPass(*definition, *output, *state, *workspace, controller);
    for (const LimbGoal& goal : pose.goals) {
        EXPECT_FLOAT_EQ(goal.positionWeight, 0.0f);
        EXPECT_FLOAT_EQ(goal.rotationWeight, 0.0f);
    }
    EXPECT_FLOAT_EQ(state->foot0.translation.x, pose.goals[0].transform.translation.x);
    writeHumanPoseToSkeleton(*definition, *output, *state, *workspace);

    const SkeletonBlob& skeleton = *avatar.skeleton.get();
    BonePoseArray* expected = createNodePoseSet(&skeleton, arena);
    BonePoseArray* written = createNodePoseSet(&skeleton, arena);
    skeletonLocalToGlobal(skeleton, *avatar.defaultPose.get(), *expected);
    skeletonLocalToGlobal(skeleton, *output->skeletonPose, *written);
    for (uint32_t i = 0; i < skeleton.nodeCount; ++i) {
        EXPECT_NEAR(written->transforms[i].translation.x, expected->transforms[i].translation.x, 1e-4f) << i;
        EXPECT_NEAR(written->transforms[i].translation.y, expected->transforms[i].translation.y, 1e-4f) << i;
        EXPECT_NEAR(written->transforms[i].translation.z, expected->transforms[i].translation.z, 1e-4f) << i;
    }
}

} // namespace
} // namespace vireo
