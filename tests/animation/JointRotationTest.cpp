// Covers joint rotations and the human catalogue: rotation -> dofs -> rotation round trips over a table of
// rotations for every parametrization (with pre- and post-rotations, negative axis signs and limits), the
// angle triple's own inverse, the zero quaternion normalising to the identity, the catalogue's bone and
// dof conversions in both directions, parents, required bones and default limits, the name lists, and the
// bone queries of a hand-made human constant (hands, bone records, swing rotation).
#include "animation/avatar/JointRotation.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/HumanBoneCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

// The round trip holds within this per component (rotations compared up to sign).
constexpr float kJointRoundTripTolerance = 2e-4f;

Float4 jointTestAxisAngle(float x, float y, float z, float degrees) {
    const float length = std::sqrt(x * x + y * y + z * z);
    const float half = 0.5f * degrees * 3.14159265f / 180.0f;
    const float s = std::sin(half) / length;
    return Float4{x * s, y * s, z * s, std::cos(half)};
}

void jointTestExpectSameRotation(const Float4& a, const Float4& b) {
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, kJointRoundTripTolerance);
    EXPECT_NEAR(a.y, sign * b.y, kJointRoundTripTolerance);
    EXPECT_NEAR(a.z, sign * b.z, kJointRoundTripTolerance);
    EXPECT_NEAR(a.w, sign * b.w, kJointRoundTripTolerance);
}

struct JointTestRotation {
    float x, y, z, degrees;
};
const JointTestRotation kJointTestRotations[] = {
    {1, 0, 0, 0},      {1, 0, 0, 45},         {0, 1, 0, -60},  {0, 0, 1, 90}, {1, 1, 0, 30},
    {0.3f, -1, 2, 75}, {-1, 0.5f, 0.2f, 120}, {1, 2, 3, -120}, {0, 0, 1, 5},  {2, -1, 1, 100},
};

JointFrame jointTestFrame(uint32_t parametrization) {
    JointFrame frame;
    frame.parametrization = parametrization;
    frame.preRotation = jointTestAxisAngle(0, 1, 0, 20);
    frame.postRotation = jointTestAxisAngle(1, 0, 1, -35);
    frame.axisSign = Float4{1.0f, -1.0f, 1.0f, 1.0f};
    frame.limit.minimum = Float4{-2.0f, -1.5f, -3.0f, 0.0f};
    frame.limit.maximum = Float4{2.5f, 1.0f, 3.0f, 0.0f};
    return frame;
}

TEST(JointRotationTest, RotationsRoundTripThroughDofsInEveryParametrization) {
    for (const uint32_t parametrization : {kJointSwingAfterTwist, kJointTwistAfterSwing, 0u}) {
        const JointFrame frame = jointTestFrame(parametrization);
        for (const JointTestRotation& r : kJointTestRotations) {
            SCOPED_TRACE(testing::Message() << parametrization << " " << r.degrees);
            const Float4 q = jointTestAxisAngle(r.x, r.y, r.z, r.degrees);
            jointTestExpectSameRotation(jointDofToRotation(frame, jointRotationToDof(frame, q)), q);
        }
    }
}

TEST(JointRotationTest, TheAngleTripleConvertsRawAnglesBothWays) {
    // Limits of the other sign leave the angles as they are: the triple's inverse takes raw angles.
    JointFrame frame = jointTestFrame(kJointAngleTriple);
    frame.limit.minimum = Float4{1.0f, 1.0f, 1.0f, 1.0f};
    frame.limit.maximum = Float4{-1.0f, -1.0f, -1.0f, -1.0f};
    for (const JointTestRotation& r : kJointTestRotations) {
        SCOPED_TRACE(r.degrees);
        const Float4 q = jointTestAxisAngle(r.x, r.y, r.z, r.degrees);
        jointTestExpectSameRotation(jointDofToRotation(frame, jointRotationToDof(frame, q)), q);
    }
    const Float4 angles{0.4f, -0.7f, 1.1f, 0.0f};
    const Float4 back = quaternionToAngles(anglesToQuaternion(angles));
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);
}

TEST(JointRotationTest, SplitsOfATwistGiveItsHalfAngleTangentAndAZeroQuaternionIsTheIdentity) {
    const Float4 twist = jointTestAxisAngle(1, 0, 0, 50);
    for (const Float4& split : {splitSwingTwist(twist), splitTwistSwing(twist)}) {
        EXPECT_NEAR(doubleArcTangent4(split).x, 50.0f * 3.14159265f / 180.0f, 1e-5f);
        EXPECT_NEAR(split.y, 0.0f, 1e-6f);
        EXPECT_NEAR(split.z, 0.0f, 1e-6f);
    }
    jointTestExpectSameRotation(composeSwingTwist(Float4{}), kBlobIdentityRotation);
    const Float4 unit = normalizeQuaternionFast(Float4{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(unit.w, 1.0f);
    EXPECT_FALSE(std::isnan(normalizeQuaternionFast(Float4{NAN, 0.0f, 0.0f, 1.0f}).x));
    // A limit of 0 maps every value on its side to 0.
    JointLimitRange limit;
    limit.minimum = Float4{0.0f, -1.0f, 0.0f, 0.0f};
    limit.maximum = Float4{0.0f, 2.0f, 0.0f, 0.0f};
    const Float4 mapped = mapDofThroughLimits(limit, Float4{-0.5f, 0.5f, 0.5f, 0.0f});
    EXPECT_EQ(mapped.x, 0.0f);
    EXPECT_EQ(mapped.y, 1.0f);
    EXPECT_EQ(mapped.z, 0.0f);
}

TEST(HumanCatalogueTest, BonesAndDofsConvertBothWays) {
    int32_t dofsWithBones = 0;
    for (int32_t dof = -1; dof <= kHumanDofCount; ++dof) {
        const int32_t bone = boneIndexOfDof(dof);
        if (bone == -1) {
            EXPECT_EQ(dofDefaultMinimum(dof), 0.0f);
            EXPECT_EQ(dofDefaultMaximum(dof), 0.0f);
            continue;
        }
        ++dofsWithBones;
        bool found = false;
        for (int32_t axis = 0; axis < 3; ++axis) {
            found |= dofIndexOfBoneAxis(bone, axis) == dof;
        }
        EXPECT_TRUE(found) << dof;
        EXPECT_LE(dofDefaultMinimum(dof), dofDefaultMaximum(dof));
    }
    EXPECT_EQ(dofsWithBones, kHumanDofCount);
    for (int32_t j = 0; j < kHumanFingerDofCount; ++j) {
        EXPECT_EQ(boneIndexOfDof(52 + j) - 24, boneIndexOfDof(72 + j) - 39);
    }
    EXPECT_EQ(dofIndexOfBoneAxis(kBonePelvis, 0), -1);
    EXPECT_EQ(dofIndexOfBoneAxis(kBoneHead, 3), -1);
    EXPECT_EQ(dofIndexOfBoneAxis(54, 0), -1);
    EXPECT_EQ(humanBoneParent(54), -1);
    EXPECT_EQ(humanBoneParent(-1), -1);
    EXPECT_EQ(humanBoneParent(kHumanFirstHandBone + 4), kHumanFirstHandBone + 3);
    EXPECT_FALSE(isRequiredBodyBone(24));
    EXPECT_EQ(countRequiredBodyBones(), 15);
    // Every bone's parent chain ends at the pelvis.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone) {
        int32_t at = bone;
        for (int steps = 0; at != -1 && humanBoneParent(at) != -1 && steps < kHumanBoneCount; ++steps) {
            at = humanBoneParent(at);
        }
        EXPECT_EQ(at, kBonePelvis) << bone;
    }
    buildHumanNameLists();
    EXPECT_EQ(copyBoneNameList().size(), 54u);
    EXPECT_EQ(copyDofNameList().size(), 92u);
    EXPECT_STREQ(copyBoneNameList()[40].c_str(), "Right Thumb Second");
    releaseHumanNameLists();
    EXPECT_TRUE(copyBoneNameList().empty());
    EXPECT_STREQ(getFirstHandBoneName(15).c_str(), kFirstHandNamePrefix);
}

TEST(HumanCatalogueTest, BoneQueriesReadHandsRecordsAndFrames) {
    AvatarAsset asset(kMemLabelDefault, kCreateRegistered);
    EXPECT_EQ(asset.getBoneNodeIndex(0), -1);
    EXPECT_EQ(asset.getHumanScale(), 1.0f);
    BlobArena arena;
    AvatarRootRecord* root = createAvatarRootRecord(arena);
    BodyMapDescription* human = createBodyMapDescription(arena);
    human->skeleton.set(createSkeletonBlob(3, 1, arena));
    human->skeleton.get()->nodes.get()[2].frameIndex = 0;
    human->secondHand.set(createHandNodeIndexes(arena));
    human->secondHand.get()->nodeIndex[14] = 2;
    human->boneNodeIndex[kBoneHead] = 1;
    human->boneRecordIndex[kBoneHead] = 0;
    human->boneRecords.count = 1;
    human->boneRecords.data.set(allocateBoneRecords(arena, 1));
    root->human.set(human);
    asset.installConstant(*root, asset.nameTable);
    ASSERT_TRUE(asset.isHuman());
    EXPECT_EQ(asset.getBoneNodeIndex(53), 2);
    EXPECT_EQ(asset.getBoneNodeIndex(54), -1);
    EXPECT_EQ(asset.getBoneNodeIndex(30), -1);
    EXPECT_TRUE(asset.hasBoneRecord(kBoneHead));
    EXPECT_FALSE(asset.hasBoneRecord(24));
    // Node 1 has no joint frame: defaults.
    EXPECT_EQ(asset.getBoneLength(kBoneHead), 0.0f);
    EXPECT_EQ(asset.getBoneLength(53), 1.0f);
    // With a equal to b the swing is the frame's rotation of the zero triple.
    JointFrame* frame = asset.findBoneJointFrame(53);
    // Pre- and post-rotation equal: no rotation is the zero triple in the joint's space.
    frame->postRotation = jointTestAxisAngle(0, 0, 1, 30);
    frame->preRotation = frame->postRotation;
    frame->limit.minimum = Float4{-1.0f, -1.0f, -1.0f, 0.0f};
    frame->limit.maximum = Float4{1.0f, 1.0f, 1.0f, 0.0f};
    const Float4 a = jointTestAxisAngle(1, 1, 0, 40);
    const Float4 expected = normalizeQuaternionFast(
        quaternionProduct4(quaternionProduct4(frame->postRotation, jointDofToRotation(*frame, Float4{})), a));
    jointTestExpectSameRotation(asset.getBoneSwingRotation(53, a, a), expected);
    jointTestExpectSameRotation(asset.getBoneRotationFromDof(kBoneHead, Float4{1, 1, 1, 0}),
                                kBlobIdentityRotation);
}

} // namespace
} // namespace vireo
