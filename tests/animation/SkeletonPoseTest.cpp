// Covers skeleton poses: local to global and back on a 32-node skeleton against the test's own chain of
// transforms from each node to the root; the chain conversions (a single node, a stop node off the path);
// node identifier look-ups, maps and their inversion; prefix copies; scatters through maps with unmapped
// (-1) and out-of-range entries; copies by node identifier; and a damaged parent link.

#include "animation/evaluation/SkeletonPose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kSkeletonTestNodes = 32;

struct SkeletonTestWorld {
    BlobArena arena;
    Skeleton* skeleton = nullptr;
    BonePoseArray* local = nullptr;
    BonePoseArray* global = nullptr;
    BonePoseArray* back = nullptr;

    // A tree of 32 nodes: node i hangs below (i - 1) / 2 for the first half, then chains of three.
    SkeletonTestWorld() {
        skeleton = createSkeletonBlob(kSkeletonTestNodes, 0, arena);
        for (uint32_t i = 0; i < kSkeletonTestNodes; ++i) {
            skeleton->nodes.get()[i].parentIndex =
                i == 0 ? -1 : static_cast<int32_t>(i < 16 ? (i - 1) / 2 : i - 1 - (i % 3 == 0 ? 4 : 0));
            skeleton->nodeIds.get()[i] = 1000 + i;
        }
        local = createNodePoseSet(skeleton, arena);
        global = createNodePoseSet(skeleton, arena);
        back = createNodePoseSet(skeleton, arena);
        for (uint32_t i = 0; i < kSkeletonTestNodes; ++i) {
            const float f = static_cast<float>(i);
            const float angle = 0.3f + 0.17f * f;
            const float n = std::sqrt(1.0f + f * f + 4.0f);
            const float s = std::sin(angle / 2) / n;
            PoseTransform& x = local->transforms[i];
            x.translation = Float4{0.1f * f, 1.0f - 0.05f * f, 0.3f * std::sin(f), 0};
            x.rotation = Float4{s, f * s, 2 * s, std::cos(angle / 2)};
            const float k = 1.0f + 0.01f * f;
            x.scale = Float4{k, k, k, 1};
        }
    }
};

// The test's own global transform of a node: its local transform composed under every ancestor's, walking
// from the node to the root.
PoseTransform skeletonTestGlobal(const SkeletonTestWorld& w, int32_t node) {
    PoseTransform result = w.local->transforms[static_cast<uint32_t>(node)];
    for (int32_t p = w.skeleton->nodes.get()[node].parentIndex; p >= 0;
         p = w.skeleton->nodes.get()[p].parentIndex) {
        result = composePoseTransforms(w.local->transforms[static_cast<uint32_t>(p)], result);
    }
    return result;
}

void skeletonTestExpectNear(const PoseTransform& a, const PoseTransform& b, float tolerance) {
    const float sign = a.rotation.x * b.rotation.x + a.rotation.y * b.rotation.y +
                                   a.rotation.z * b.rotation.z + a.rotation.w * b.rotation.w <
                               0
                           ? -1.0f
                           : 1.0f;
    const float* pa = &a.translation.x;
    const float* pb = &b.translation.x;
    for (int lane = 0; lane < 12; ++lane) {
        if (lane == 3 || lane == 11) {
            continue;
        }
        const float expected = lane >= 4 && lane < 8 ? sign * pb[lane] : pb[lane];
        EXPECT_NEAR(pa[lane], expected, tolerance) << lane;
    }
}

TEST(SkeletonPoseTest, LocalToGlobalAndBackOnAThirtyTwoNodeSkeleton) {
    SkeletonTestWorld w;
    skeletonLocalToGlobal(*w.skeleton, *w.local, *w.global);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i) {
        SCOPED_TRACE(i);
        skeletonTestExpectNear(w.global->transforms[i], skeletonTestGlobal(w, static_cast<int32_t>(i)),
                               1e-4f);
    }
    skeletonGlobalToLocal(*w.skeleton, *w.global, *w.back);
    for (uint32_t i = 0; i < kSkeletonTestNodes; ++i) {
        SCOPED_TRACE(i);
        skeletonTestExpectNear(w.back->transforms[i], w.local->transforms[i], 1e-4f);
    }
}

TEST(SkeletonPoseTest, ChainConversionsTouchOnlyTheirChain) {
    SkeletonTestWorld w;
    skeletonLocalToGlobal(*w.skeleton, *w.local, *w.global);
    // A new local rotation at node 3 (parent 1): the chain from 7 up to 3 refreshes 3 and 7 only.
    w.local->transforms[3].rotation = Float4{0, 0.6f, 0, 0.8f};
    const PoseTransform before8 = w.global->transforms[8];
    skeletonChainLocalToGlobal(*w.skeleton, *w.local, *w.global, 7, 3);
    skeletonTestExpectNear(w.global->transforms[3], skeletonTestGlobal(w, 3), 1e-4f);
    skeletonTestExpectNear(w.global->transforms[7], skeletonTestGlobal(w, 7), 1e-4f);
    skeletonTestExpectNear(w.global->transforms[8], before8, 0.0f);
    // With node equal to stop only the node is recomputed, from its parent's current global.
    const PoseTransform before1 = w.global->transforms[1];
    w.local->transforms[1].translation.x += 5;
    skeletonChainLocalToGlobal(*w.skeleton, *w.local, *w.global, 3, 3);
    skeletonTestExpectNear(w.global->transforms[1], before1, 0.0f);
    // Rotations only.
    skeletonChainRotationLocalToGlobal(*w.skeleton, *w.local, *w.global, 7, 0);
    EXPECT_NEAR(w.global->transforms[1].rotation.x, skeletonTestGlobal(w, 1).rotation.x, 1e-5f);
    // Back to local with a stop off the path: every node of the path but the root is converted, the root
    // takes its global.
    skeletonLocalToGlobal(*w.skeleton, *w.local, *w.global);
    skeletonChainGlobalToLocal(*w.skeleton, *w.global, *w.back, 7, 30);
    for (const uint32_t i : {7u, 3u, 1u}) {
        skeletonTestExpectNear(w.back->transforms[i], w.local->transforms[i], 1e-4f);
    }
    skeletonTestExpectNear(w.back->transforms[0], w.global->transforms[0], 0.0f);
    skeletonChainRotationGlobalToLocal(*w.skeleton, *w.global, *w.back, 20, 18);
    EXPECT_NEAR(w.back->transforms[20].rotation.y, w.local->transforms[20].rotation.y, 1e-5f);
}

TEST(SkeletonPoseTest, IdentifierMapsPrefixCopiesAndScattersSkipWhatIsUnmapped) {
    SkeletonTestWorld w;
    w.skeleton->nodeIds.get()[9] = 1004;
    EXPECT_EQ(findSkeletonNodeById(w.skeleton, 1004), 4);
    EXPECT_EQ(findSkeletonNodeById(w.skeleton, 77), -1);
    Skeleton* small = createSkeletonBlob(3, 0, w.arena);
    small->nodeIds.get()[0] = 1002;
    small->nodeIds.get()[1] = 55;
    small->nodeIds.get()[2] = 1031;
    int32_t map[3];
    mapSkeletonNodeIds(map, *small, *w.skeleton);
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(map[1], -1);
    EXPECT_EQ(map[2], 31);
    std::vector<int32_t> inverse(kSkeletonTestNodes);
    const int32_t twice[] = {2, -1, 31, 2, 4000};
    invertNodeIndexMap(inverse.data(), twice, 5, *w.skeleton);
    EXPECT_EQ(inverse[2], 3);
    EXPECT_EQ(inverse[31], 2);
    EXPECT_EQ(inverse[0], -1);
    // A scatter through unmapped and out-of-range entries writes only the mapped nodes.
    BonePoseArray* target = createNodePoseSet(w.skeleton, w.arena);
    BonePoseArray* source = createNodePoseSet(small, w.arena);
    for (uint32_t i = 0; i < 3; ++i) {
        source->transforms[i].translation.x = 10.0f + static_cast<float>(i);
    }
    const int32_t scatterMap[] = {-1, 5, static_cast<int32_t>(kSkeletonTestNodes)};
    scatterPose(*source, *target, 3, scatterMap);
    EXPECT_EQ(target->transforms[5].translation.x, 11.0f);
    EXPECT_EQ(target->transforms[0].translation.x, 0.0f);
    copyTransformsByNodeId(*small, *source, *w.skeleton, *target);
    EXPECT_EQ(target->transforms[2].translation.x, 10.0f);
    EXPECT_EQ(target->transforms[31].translation.x, 12.0f);
    copyPosePrefix(*w.local, *source);
    EXPECT_EQ(source->transforms[2].translation.x, w.local->transforms[2].translation.x);
    Skeleton* copy = createSkeletonBlob(3, 0, w.arena);
    ASSERT_TRUE(copySkeleton(*small, *copy));
    EXPECT_EQ(copy->nodeIds.get()[2], 1031u);
    EXPECT_FALSE(copySkeleton(*w.skeleton, *copy));
}

TEST(SkeletonPoseTest, AParentThatDoesNotStandBeforeItsNodeMakesItARoot) {
    SkeletonTestWorld w;
    w.skeleton->nodes.get()[5].parentIndex = 9;
    w.skeleton->nodes.get()[6].parentIndex = 400;
    skeletonLocalToGlobal(*w.skeleton, *w.local, *w.global);
    skeletonTestExpectNear(w.global->transforms[5], w.local->transforms[5], 0.0f);
    skeletonTestExpectNear(w.global->transforms[6], w.local->transforms[6], 0.0f);
    skeletonChainLocalToGlobal(*w.skeleton, *w.local, *w.global, 6, 0);
    skeletonChainGlobalToLocal(*w.skeleton, *w.global, *w.back, 6, 0);
    skeletonTestExpectNear(w.back->transforms[6], w.local->transforms[6], 0.0f);
}

} // namespace
} // namespace vireo
