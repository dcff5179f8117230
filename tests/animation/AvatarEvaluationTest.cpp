// Covers the avatar evaluation records and the animation root search on the twenty-bone test avatar: the
// node maps of a humanoid and of a generic definition with a root-motion chain (and none of the other
// kind), the empty definition; the parts of the output and workspace for each kind of avatar in and out
// of hierarchy mode (a humanoid without skeleton gets no skeleton buffers), everything returned to the
// allocator on release and null releases ignored; the root search picking the skeleton's root below an
// extra transform by paths, the transform whose children carry the skeleton's first names, and the
// animator's own transform when nothing matches; and the builder running the installed human rig set-up
// (body scale, foot height, local rest pose, a body part per mapped bone), whose rest pose retargets back
// onto its skeleton.
#include "animation/avatar/AnimationRootSearch.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanRetargeting.h"
#include "support/HumanoidTestAvatar.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vireo {
namespace {

// Counts what is still allocated, so that a release can be checked to give everything back.
class CountingAllocator final : public EvaluationAllocator {
public:
    void* allocate(size_t size, size_t alignment) override {
        ++live;
        return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
    }
    void deallocate(void* block) override {
        if (block != nullptr) {
            --live;
            std::free(block);
        }
    }
    int live = 0;
};

class AvatarEvaluationTest : public HumanoidTestAvatar {
protected:
    AvatarRootRecord& constantOf(AvatarAsset* asset) {
        EXPECT_NE(asset, nullptr);
        EXPECT_NE(asset->constant, nullptr);
        return *asset->constant;
    }
    AvatarDefinition* rebuild(const AvatarRootRecord& c, CountingAllocator& allocator) {
        return buildAvatarDefinition(c.skeleton.get(), c.defaultPose.get(), c.secondaryPose.get(),
                                     c.human.get(), c.rootSkeleton.get(), c.rootNodeIndex, c.rootTransform,
                                     allocator);
    }
};

TEST_F(AvatarEvaluationTest, DefinitionsGetTheNodeMapsOfTheirKindOnly) {
    CountingAllocator allocator;
    AvatarRootRecord& human = constantOf(buildHuman());
    AvatarDefinition* humanoid = rebuild(human, allocator);
    ASSERT_NE(humanoid, nullptr);
    const SkeletonBlob* humanSkeleton = human.human.get()->skeleton.get();
    ASSERT_EQ(humanoid->humanToAvatarNode.count, humanSkeleton->nodeCount);
    EXPECT_EQ(humanoid->avatarToHumanNode.count, human.skeleton.get()->nodeCount);
    EXPECT_EQ(humanoid->rootSkeletonNodeMap.count, 0u);
    for (uint32_t i = 0; i < humanoid->humanToAvatarNode.count; ++i) {
        const int32_t node = humanoid->humanToAvatarNode[i];
        ASSERT_GE(node, 0);
        EXPECT_EQ(human.skeleton.get()->nodeIds.get()[node], humanSkeleton->nodeIds.get()[i]);
        EXPECT_EQ(humanoid->avatarToHumanNode[static_cast<uint32_t>(node)], static_cast<int32_t>(i));
    }
    releaseAvatarDefinition(humanoid, allocator);

    description.rootMotionBoneName = "spine";
    String error;
    AvatarRootRecord& generic = constantOf(build(kAvatarBuildGeneric, error));
    AvatarDefinition* rooted = rebuild(generic, allocator);
    ASSERT_NE(rooted, nullptr);
    EXPECT_EQ(rooted->humanToAvatarNode.count, 0u);
    ASSERT_EQ(rooted->rootSkeletonNodeMap.count, generic.rootSkeleton.get()->nodeCount);
    EXPECT_EQ(rooted->rootSkeletonNodeMap[rooted->rootSkeletonNodeMap.count - 1], generic.rootNodeIndex);
    releaseAvatarDefinition(rooted, allocator);

    AvatarDefinition* empty = buildEmptyAvatarDefinition(allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->rootNodeIndex, -1);
    EXPECT_FLOAT_EQ(empty->rootTransform.rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(empty->rootTransform.scale.x, 1.0f);
    releaseAvatarDefinition(empty, allocator);
    releaseAvatarDefinition(nullptr, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(AvatarEvaluationTest, EachKindOfAvatarGetsTheRecordPartsItNeeds) {
    CountingAllocator allocator;
    AvatarDefinition* humanoid = rebuild(constantOf(buildHuman()), allocator);
    String error;
    AvatarDefinition* plain = rebuild(constantOf(build(kAvatarBuildGeneric, error)), allocator);
    description.rootMotionBoneName = "spine";
    AvatarDefinition* rooted = rebuild(constantOf(build(kAvatarBuildGeneric, error)), allocator);
    AvatarDefinition* empty = buildEmptyAvatarDefinition(allocator);
    // A human description without the avatar's skeleton: nothing to write a pose into.
    AvatarDefinition* headless = rebuild(constantOf(buildHuman()), allocator);
    headless->skeleton.set(nullptr);
    struct Case {
        const char* name;
        AvatarDefinition* definition;
        bool hierarchy;
        bool skeletonPose, motion, humanPoses, humanBuffers, chainBuffers;
    };
    const Case cases[] = {
        {"empty", empty, false, false, false, false, false, false},
        {"plain", plain, false, true, false, false, false, false},
        {"plain in hierarchy", plain, true, false, false, false, false, false},
        {"rooted", rooted, true, false, true, false, false, true},
        {"humanoid in hierarchy", humanoid, true, true, true, true, true, false},
        {"humanoid without skeleton", headless, false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        const int before = allocator.live;
        AvatarEvaluationOutput* output = createAvatarEvaluationOutput(*c.definition, c.hierarchy, allocator);
        AvatarEvaluationWorkspace* workspace = createAvatarEvaluationWorkspace(*c.definition, allocator);
        ASSERT_NE(output, nullptr);
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(output->skeletonPose != nullptr, c.skeletonPose) << c.name;
        EXPECT_EQ(output->motion != nullptr, c.motion) << c.name;
        EXPECT_EQ(output->humanPose != nullptr && output->baseHumanPose != nullptr, c.humanPoses) << c.name;
        EXPECT_EQ(output->values, nullptr) << c.name;
        for (BonePoseArray* buffer : workspace->humanSkeletonPoses) {
            EXPECT_EQ(buffer != nullptr, c.humanBuffers) << c.name;
        }
        EXPECT_EQ(workspace->humanPose != nullptr, c.humanBuffers) << c.name;
        for (BonePoseArray* buffer : workspace->chainPoses) {
            EXPECT_EQ(buffer != nullptr, c.chainBuffers) << c.name;
        }
        EXPECT_EQ(workspace->feetFlag, 0) << c.name;
        EXPECT_FLOAT_EQ(workspace->bodyOutput.rotation.w, 1.0f) << c.name;
        releaseAvatarEvaluationWorkspace(workspace, allocator);
        releaseAvatarEvaluationOutput(output, allocator);
        EXPECT_EQ(allocator.live, before) << c.name;
    }
    AvatarEvaluationState* state = createAvatarEvaluationState(allocator);
    AnimatorEvaluationInput* input = createAnimatorEvaluationInput(allocator);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(state->firstEvaluation, 1);
    EXPECT_EQ(state->poseReady, 0);
    EXPECT_EQ(state->controllerState.get(), nullptr);
    EXPECT_EQ(input->targetBodyPart, -1);
    EXPECT_FLOAT_EQ(input->targetNormalizedTime, 1.0f);
    releaseAnimatorEvaluationInput(input, allocator);
    releaseAvatarEvaluationState(state, allocator);
    releaseAvatarEvaluationOutput(nullptr, allocator);
    releaseAvatarEvaluationWorkspace(nullptr, allocator);
    for (AvatarDefinition* d : {humanoid, plain, rooted, empty, headless}) {
        releaseAvatarDefinition(d, allocator);
    }
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(AvatarEvaluationTest, TheRootSearchFindsTheSkeletonRootBelowTheAnimator) {
    AvatarRootRecord& avatar = constantOf(buildHuman());
    Transform* animator = nullptr;
    makeEntity("character", animator);
    Transform* offset = nullptr;
    makeEntity("offset", offset);
    Transform* decoy = nullptr;
    makeEntity("hips", decoy);
    ASSERT_TRUE(offset->setParent(animator));
    ASSERT_TRUE(decoy->setParent(animator));
    ASSERT_TRUE(transforms[0]->setParent(offset));
    // By paths the rig's whole subtree matches; by names the rig's children are the skeleton's first
    // names, and the hips' children are more of them still.
    EXPECT_EQ(findAnimationRootTransform(&avatar, *animator, true), transforms[0]);
    EXPECT_EQ(countMatchingNodes(*transforms[0], *avatar.skeleton.get(), 0, kPathRegisterEmpty),
              avatar.skeleton.get()->nodeCount - 1);
    EXPECT_EQ(findBestSkeletonRoot(*avatar.skeleton.get(), avatar.extraWords.begin(), avatar.extraWords.count,
                                   *offset, false),
              transforms[1]);

    Transform* stranger = nullptr;
    makeEntity("stranger", stranger);
    Transform* child = nullptr;
    makeEntity("unknown", child);
    ASSERT_TRUE(child->setParent(stranger));
    EXPECT_EQ(findBestSkeletonRoot(*avatar.skeleton.get(), avatar.extraWords.begin(), avatar.extraWords.count,
                                   *stranger, true),
              nullptr);
    EXPECT_EQ(findAnimationRootTransform(&avatar, *stranger, true), stranger);
    EXPECT_EQ(findAnimationRootTransform(nullptr, *stranger, true), stranger);
}

TEST_F(AvatarEvaluationTest, TheBuilderSetsUpTheRigThatRetargetsItsRestPose) {
    installHumanRigSetUp();
    AvatarAsset* asset = buildHuman();
    setAvatarHumanSetUp(nullptr);
    const BodyMapDescription& rig = *constantOf(asset).human.get();
    const SkeletonBlob& skeleton = *rig.skeleton.get();
    // The test bones: hips 1 above the rig, the feet 0.9 below the hips.
    EXPECT_GT(rig.scale, 0.5f);
    EXPECT_LT(rig.scale, 1.5f);
    EXPECT_NEAR(rigFootHeight(rig, true), 0.1f, 1e-5f);
    const int32_t shin = rig.boneNodeIndex[kBoneShinLeft];
    EXPECT_NEAR(rig.nodePoseSet.get()->transforms[static_cast<uint32_t>(shin)].translation.y, -0.5f, 1e-5f);
    uint32_t parts = 0;
    for (int32_t bone = 0; bone < kHumanBodyBoneCount; ++bone) {
        EXPECT_EQ(rig.boneRecordIndex[bone] >= 0, rig.boneNodeIndex[bone] >= 0) << bone;
        parts += rig.boneNodeIndex[bone] >= 0 ? 1 : 0;
    }
    EXPECT_EQ(rig.boneRecords.count, parts);

    BlobArena arena;
    BonePoseArray* rest = createNodePoseSet(&skeleton, arena);
    BonePoseArray* local = createNodePoseSet(&skeleton, arena);
    BonePoseArray* global = createNodePoseSet(&skeleton, arena);
    skeletonLocalToGlobal(skeleton, *rig.nodePoseSet.get(), *rest);
    HumanoidPose pose;
    HumanoidPose::construct(pose);
    HumanoidPose placed;
    HumanoidPose::construct(placed);
    const Float4 c = rig.referenceTransform.translation;
    pose.root.translation = Float4{c.x / rig.scale, c.y / rig.scale, c.z / rig.scale, 0};
    retargetHumanPose(rig, pose, nullptr, PoseTransform{}, placed, *local, *global);
    skeletonLocalToGlobal(skeleton, *local, *global);
    for (uint32_t i = 1; i < skeleton.nodeCount; ++i) {
        const Float4 a = global->transforms[i].translation;
        const Float4 b = rest->transforms[i].translation;
        EXPECT_NEAR(a.x, b.x, 1e-4f) << i;
        EXPECT_NEAR(a.y, b.y, 1e-4f) << i;
        EXPECT_NEAR(a.z, b.z, 1e-4f) << i;
    }
}

} // namespace
} // namespace vireo
