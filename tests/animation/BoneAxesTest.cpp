// Covers bone axes: values to rotations and back through a frame for each rotation form (tangent, swing
// after twist, twist after swing, Euler angles), the limit mapping of single axes, a node without a frame
// going through the rotation tangent, the post-rotation helpers, and the set-up from a rest pose (the rest
// rotation at zero values, a fixed axis selector, the mirrored side) including coincident joints, which
// keep a finite frame.

#include "animation/humanoid/BoneAxes.h"
#include "animation/avatar/JointRotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

void boneExpectSameRotation(const Float4& a, const Float4& b, float tolerance) {
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * a.x, b.x, tolerance);
    EXPECT_NEAR(sign * a.y, b.y, tolerance);
    EXPECT_NEAR(sign * a.z, b.z, tolerance);
    EXPECT_NEAR(sign * a.w, b.w, tolerance);
}

BoneAxes boneTestFrame(uint32_t kind) {
    BoneAxes axes;
    axes.preRotation = normalizeQuaternionFast(Float4{0.1f, 0.2f, -0.1f, 1});
    axes.postRotation = normalizeQuaternionFast(Float4{-0.3f, 0.0f, 0.2f, 1});
    axes.axisSign = Float4{1, -1, 1, 1};
    axes.limit.minimum = Float4{-0.6f, -1.0f, -0.4f, 0};
    axes.limit.maximum = Float4{0.8f, 0.5f, 1.2f, 0};
    axes.parametrization = kind;
    return axes;
}

TEST(BoneAxesTest, ValuesBecomeRotationsAndBackForEveryRotationForm) {
    const Float4 values[] = {
        {0, 0, 0, 0}, {0.5f, -0.25f, 0.75f, 0}, {-1, 1, -0.9f, 0}, {0.1f, 0.9f, -0.3f, 0}};
    for (const uint32_t kind : {0u, kJointSwingAfterTwist, kJointTwistAfterSwing}) {
        SCOPED_TRACE(kind);
        const BoneAxes axes = boneTestFrame(kind);
        for (const Float4& v : values) {
            const Float4 back = jointRotationToDof(axes, jointDofToRotation(axes, v));
            EXPECT_NEAR(back.x, v.x, 1e-4f);
            EXPECT_NEAR(back.y, v.y, 1e-4f);
            EXPECT_NEAR(back.z, v.z, 1e-4f);
        }
    }
    // Euler angles with pass-through limits are radians both ways.
    BoneAxes euler = boneTestFrame(kJointAngleTriple);
    euler.limit.minimum = Float4{1, 1, 1, 1};
    euler.limit.maximum = Float4{-1, -1, -1, -1};
    const Float4 radians{0.3f, -0.5f, 1.1f, 0};
    const Float4 back = jointRotationToDof(euler, jointDofToRotation(euler, radians));
    EXPECT_NEAR(back.x, radians.x, 1e-4f);
    EXPECT_NEAR(back.y, radians.y, 1e-4f);
    EXPECT_NEAR(back.z, radians.z, 1e-4f);
    // Single axes: +1 to the upper limit, -1 to the lower, nothing below a zero lower limit.
    JointLimitRange limit;
    limit.minimum = Float4{-0.2f, 0, 0, 0};
    limit.maximum = Float4{0.5f, 0, 0, 0};
    EXPECT_NEAR(mapDofThroughLimits(limit, Float4{1, 0, 0, 0}).x, 0.5f, 1e-7f);
    EXPECT_NEAR(mapDofThroughLimits(limit, Float4{-1, 0, 0, 0}).x, -0.2f, 1e-7f);
    EXPECT_EQ(mapDofThroughLimits(limit, Float4{0, -0.7f, 0, 0}).y, 0.0f);
}

TEST(BoneAxesTest, NodesWithoutAFrameUseTheRotationTangent) {
    BlobArena arena;
    Skeleton* skeleton = createSkeletonBlob(2, 1, arena);
    skeleton->nodes.get()[1].parentIndex = 0;
    skeleton->nodes.get()[1].frameIndex = 0;
    skeleton->frames.get()[0] = boneTestFrame(kJointSwingAfterTwist);
    BonePoseArray* local = createNodePoseSet(skeleton, arena);
    const Float4 tangent{0.2f, -0.4f, 0.1f, 0};
    setNodeRotationFromValues(*skeleton, *local, tangent, 0);
    const Float4 back = getNodeValuesFromRotation(*skeleton, *local, 0);
    EXPECT_NEAR(back.x, tangent.x, 1e-6f);
    EXPECT_NEAR(back.y, tangent.y, 1e-6f);
    EXPECT_NEAR(back.z, tangent.z, 1e-6f);
    setNodeRotationFromValues(*skeleton, *local, Float4{0.5f, 0.5f, 0.5f, 0}, 1);
    EXPECT_NEAR(getNodeValuesFromRotation(*skeleton, *local, 1).z, 0.5f, 1e-4f);
    const Float4 q = normalizeQuaternionFast(Float4{0.3f, 0.1f, 0.0f, 1});
    boneExpectSameRotation(removePostRotation(*skeleton, 1, applyPostRotation(*skeleton, 1, q)), q, 1e-5f);
    boneExpectSameRotation(applyPostRotation(*skeleton, 0, q), q, 0.0f);
    EXPECT_EQ(findNodeBoneAxes(*skeleton, 0), nullptr);
    EXPECT_EQ(findNodeBoneAxes(*skeleton, 7), nullptr);
}

struct BoneSetUpWorld {
    BlobArena arena;
    Skeleton* skeleton = nullptr;
    BonePoseArray* local = nullptr;
    BonePoseArray* global = nullptr;

    // A parent, the node one unit above it and a reference node one more unit up, each turned a little.
    BoneSetUpWorld() {
        skeleton = createSkeletonBlob(3, 1, arena);
        skeleton->nodes.get()[1].parentIndex = 0;
        skeleton->nodes.get()[2].parentIndex = 1;
        skeleton->nodes.get()[1].frameIndex = 0;
        local = createNodePoseSet(skeleton, arena);
        global = createNodePoseSet(skeleton, arena);
        local->transforms[0].rotation = normalizeQuaternionFast(Float4{0, 0.3f, 0, 1});
        local->transforms[1].translation = Float4{0, 1, 0, 0};
        local->transforms[1].rotation = normalizeQuaternionFast(Float4{0.2f, 0, 0.1f, 1});
        local->transforms[2].translation = Float4{0.2f, 1, 0, 0};
        skeletonLocalToGlobal(*skeleton, *local, *global);
    }
};

constexpr BoneAxesTableRow kBoneTestRow = {
    {-40, -30, -20}, {40, 30, 20}, {1, -1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, 0, kJointSwingAfterTwist};

TEST(BoneAxesTest, TheSetUpFrameGivesTheRestRotationAtZeroValues) {
    BoneSetUpWorld w;
    setUpBoneAxes(*w.skeleton, *w.global, kBoneTestRow, 1, 2, false, 1.0f);
    const BoneAxes& axes = w.skeleton->frames.get()[0];
    const float dx = 0.2f;
    EXPECT_NEAR(axes.length, std::sqrt(dx * dx + 1.0f), 1e-5f);
    EXPECT_NEAR(axes.limit.maximum.y, 30 * kBoneAxesDegreesToRadians, 1e-6f);
    EXPECT_LT(axes.axisSign.y, 0.0f);
    // Zero values give conj(parent) (x) base (x) the node's rest rotation: its local rest rotation.
    BonePoseArray* pose = createNodePoseSet(w.skeleton, w.arena);
    setNodeRotationFromValues(*w.skeleton, *pose, Float4{}, 1);
    boneExpectSameRotation(pose->transforms[1].rotation, w.local->transforms[1].rotation, 1e-5f);
    // The frame's primary axis points from the node to its reference.
    const Float4 along = rotateVectorByQuaternion(
        Float4{1, 0, 0, 0}, hamiltonProduct(w.global->transforms[1].rotation, axes.postRotation));
    const Float4 d = rotateVectorByQuaternion(Float4{0.2f, 1, 0, 0}, w.global->transforms[1].rotation);
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_NEAR(along.x, d.x / n, 1e-5f);
    EXPECT_NEAR(along.y, d.y / n, 1e-5f);
    // The mirrored side flips the swing signs; a fixed selector and a length factor.
    BoneAxesTableRow fixed = kBoneTestRow;
    fixed.axisSelector = 3;
    setUpBoneAxes(*w.skeleton, *w.global, fixed, 1, 2, true, -2.0f);
    EXPECT_GT(axes.axisSign.y, 0.0f);
    EXPECT_NEAR(axes.length, 2.0f * std::sqrt(dx * dx + 1.0f), 1e-5f);
    const Float4 selected = rotateVectorByQuaternion(
        Float4{1, 0, 0, 0}, hamiltonProduct(w.global->transforms[1].rotation, axes.postRotation));
    EXPECT_NEAR(selected.y, 1.0f, 1e-5f);
}

TEST(BoneAxesTest, CoincidentJointsKeepAFiniteFrame) {
    BoneSetUpWorld w;
    w.local->transforms[2].translation = Float4{};
    skeletonLocalToGlobal(*w.skeleton, *w.local, *w.global);
    BoneAxesTableRow parallel = kBoneTestRow;
    for (const int32_t reference : {2, 1}) {
        setUpBoneAxes(*w.skeleton, *w.global, parallel, 1, reference, false, 1.0f);
        const BoneAxes& axes = w.skeleton->frames.get()[0];
        for (const float lane :
             {axes.preRotation.x, axes.preRotation.w, axes.postRotation.y, axes.postRotation.w}) {
            EXPECT_TRUE(std::isfinite(lane));
        }
        EXPECT_EQ(axes.length, 0.0f);
        const Float4 values = jointRotationToDof(axes, w.local->transforms[1].rotation);
        EXPECT_TRUE(std::isfinite(values.x) && std::isfinite(values.y) && std::isfinite(values.z));
    }
    // A hint along the bone has no side axis either: the fixed axes stay.
    parallel.hint = Float4{0, 1, 0, 0};
    w.local->transforms[2].translation = Float4{0, 1, 0, 0};
    w.local->transforms[1].rotation = Float4{0, 0, 0, 1};
    w.local->transforms[0].rotation = Float4{0, 0, 0, 1};
    skeletonLocalToGlobal(*w.skeleton, *w.local, *w.global);
    setUpBoneAxes(*w.skeleton, *w.global, parallel, 1, 2, false, 1.0f);
    EXPECT_TRUE(std::isfinite(w.skeleton->frames.get()[0].postRotation.w));
}

} // namespace
} // namespace vireo
