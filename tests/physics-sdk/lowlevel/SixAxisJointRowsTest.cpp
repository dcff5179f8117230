// The six-axis joint's row build: a joint with every axis free writes nothing; three locked linear axes
// with coincident anchors give rows along frame 0's axes, an offset gives a first row along it; every lock
// row's bias asks for the relative velocity that closes a small error in one step, and the rows of a fully
// locked joint between offset, rotated bodies annihilate any rigid motion of the pair; twist and cone limit
// rows only within their margins (both twist rows when the limits are close); the slerp drive is ignored
// when an angular axis is locked and writes six rows with position and velocity; a velocity drive on a
// limited axis stops driving further past the limit but still drives back; the gear row's axes; and the
// fixed order of the row groups.

#include "JointTestWorld.h"

#include "physics-sdk/lowlevel/solver/JointRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Every expected bias divides a position or angle error by this step, so an error of 0.01 becomes
// a speed of 0.5.
constexpr float kSaDt = 0.02f;
// The components run x, y, z, w, so the 1 comes last.
const Quaternion kSaIdentity{0, 0, 0, 1};

// Packs one motion type per axis into two bits each, x in the lowest. 0 leaves the axis free, 1
// limits it and 2 locks it; for example saMotion(2, 2, 2, 0, 0, 0) is 2 + 8 + 32 = 42. Arguments
// are not masked, so a value above 3 would spill into the next axis.
uint32_t saMotion(uint32_t x, uint32_t y, uint32_t z, uint32_t twist, uint32_t swing1, uint32_t swing2) {
    return x | (y << 2) | (z << 4) | (twist << 6) | (swing1 << 8) | (swing2 << 10);
}

// The row's velocity from the bodies' velocities, from the row's own words.
double saRowVelocity(const GenericRow& row, const Vector3& vA, const Vector3& wA, const Vector3& vB,
                     const Vector3& wB) {
    // The result is body 0's part minus body 1's, so body 1 moving along a row's axis gives a
    // negative velocity. The sign checks in the tests below rest on this convention.
    if (row.type == kRowJointLinear) {
        return jtDot(row.vector(kRowAxis0), vA) + jtDot(row.vector(kRowAngularAxis0), wA) -
               jtDot(row.vector(kRowAxis1), vB) - jtDot(row.vector(kRowAngularAxis1), wB);
    }
    // An angular row has no linear part: its two angular axes sit in the slots that a linear row
    // uses for its linear axes.
    return jtDot(row.vector(kRowAxis0), wA) - jtDot(row.vector(kRowAxis1), wB);
}

// The vector must have a nonzero length, since the scale divides by it; callers handle zero errors
// before calling.
Vector3 saUnit(const Vector3& v) {
    return jtScale(v, 1.0f / jtLength(v));
}

} // namespace

// Fixture that keeps one descriptor for the whole test. Cases in a loop change only the fields
// they need, so a field set by one case stays set for the next unless it is written again.
class SixAxisJointRowsTest : public JointTestWorld {
protected:
    void SetUp() override {
        JointTestWorld::SetUp();
        // Zero means every axis free, no drive, no gear and no limit value, and tests rely on that
        // for the fields they leave alone. The orientations must be set again afterwards, because
        // an all-zero quaternion is not a rotation.
        std::memset(&descriptor, 0, sizeof(descriptor));
        descriptor.frame0.orientation = kSaIdentity;
        descriptor.frame1.orientation = kSaIdentity;
        descriptor.driveTargetOrientation = kSaIdentity;
        descriptor.impulseScale = 1.0f;
        descriptor.breakForce = kCoordinateMax;
        descriptor.breakTorque = kCoordinateMax;
        descriptor.bodyFactor0 = 1.0f;
        descriptor.bodyFactor1 = 1.0f;
    }

    // Bodies 0 and 1 at their poses; the joint from the descriptor with those bodies.
    SixAxisJoint* build(LowLevelBody* a, LowLevelBody* b) {
        // A null body becomes handle 0. The handles are written here on each build, so tests need
        // not set them in the descriptor.
        descriptor.body0 = a != nullptr ? a->handle() : 0;
        descriptor.body1 = b != nullptr ? b->handle() : 0;
        SixAxisJoint* joint = sixAxisPool->acquire();
        joint->loadFromDescriptor(descriptor);
        // Resetting first means the row count and indices refer to the latest joint alone, which
        // lets a test call build repeatedly in a loop. Row pointers taken before a build must not
        // be used after it.
        buffer.reset(0, &staticBody);
        uint32_t counter = 0;
        // This check does not stop the test, so the joint is returned and the row checks still run
        // when the build reports a nonzero result.
        EXPECT_EQ(joint->buildRows(buffer, kSaDt, counter), 0u);
        return joint;
    }
    // All bodies share the same mass properties, and none of the expected values below uses them:
    // the tests look at row geometry, biases, bounds and flags.
    LowLevelBody* body(const Vector3& position, const Quaternion& orientation) {
        return makeBody(position, orientation, 0.7f, {0.4f, 0.9f, 0.6f});
    }
    // Collects pointers in the order the rows were written, for tests that filter by flag or type.
    // They point at the rows themselves and so hold only until the next build.
    std::vector<GenericRow*> rows() {
        std::vector<GenericRow*> out;
        for (uint32_t i = 0; i < rowCount(); ++i) {
            out.push_back(rowAt(i));
        }
        return out;
    }

    LowLevelSixAxisJointDescriptor descriptor;
};

TEST_F(SixAxisJointRowsTest, AJointWithEveryAxisFreeAndNoDriveWritesNoRows) {
    descriptor.motion = 0;
    // The bodies are apart and turned relative to each other, so the empty buffer comes from the
    // free axes and not from a pair of frames that happen to agree.
    build(body({0, 0, 0}, kSaIdentity), body({1, 2, 3}, jtAxisAngle({1, 1, 0}, 0.7f)));
    EXPECT_EQ(buffer.length, 0u);
}

TEST_F(SixAxisJointRowsTest, ThreeLockedLinearAxesFollowFrameZeroOrTheAnchorOffset) {
    const Quaternion q0 = jtAxisAngle({0, 0, 1}, 0.5f);
    descriptor.motion = saMotion(2, 2, 2, 0, 0, 0);
    // Both the body and its joint frame are turned, so the expected axes need the product of the
    // two rotations; a build that dropped either one would fail the axis check.
    descriptor.frame0.orientation = jtAxisAngle({1, 0, 0}, 0.3f);
    descriptor.frame0.anchor = Vector3{1, 0, 0};
    const Quaternion frameA = jtMultiply(q0, descriptor.frame0.orientation);
    struct Case {
        Vector3 offset; // of anchor 1 from anchor 0, in the world
    };
    // The cases cover no offset, a clear one and a tiny one. Their squared lengths are 0, 0.14 and
    // 1e-12, and the row build's own threshold decides below which branch each should take.
    const Case cases[] = {{{0, 0, 0}}, {{0.3f, -0.2f, 0.1f}}, {{0, 0, 1e-6f}}};
    for (const Case& c : cases) {
        LowLevelBody* a = body({0, 0, 0}, q0);
        const Vector3 pA = jtRotate(q0, Vector3{1, 0, 0});
        // Body 1's anchor stays at its origin, so placing the body at anchor 0 plus the offset
        // gives exactly the anchor separation wanted.
        LowLevelBody* b = body(jtAdd(pA, c.offset), kSaIdentity);
        build(a, b);
        ASSERT_EQ(rowCount(), 3u);
        const float length = jtLength(c.offset);
        // The threshold applies to the squared length, so the length is squared here before the
        // comparison.
        const bool follows = length * length > kSixAxisOffsetEpsilon;
        for (uint32_t i = 0; i < 3; ++i) {
            const GenericRow& row = *rowAt(i);
            EXPECT_EQ(row.type, kRowJointLinear);
            // The count runs 2, 1, 0: each row tells how many rows of its block come after it.
            EXPECT_EQ(row.rowsFollowing, 2 - i) << "the three rows are one block";
            // A lock pushes both ways, so its lower bound is the large negative value and not zero
            // as on a limit row.
            EXPECT_EQ(row.word(kRowMinImpulse), -kCoordinateMax);
            const Vector3 axis = row.vector(kRowAxis0);
            if (!follows) {
                Vector3 e{0, 0, 0};
                *e.componentAt(static_cast<int>(i)) = 1.0f;
                const Vector3 expected = jtRotate(frameA, e);
                EXPECT_NEAR(jtDot(axis, expected), 1.0f, 1e-5) << "row " << i << " along frame 0's axis";
            } else if (i == 0) {
                EXPECT_NEAR(jtDot(axis, saUnit(c.offset)), 1.0f, 1e-5) << "the first row along the offset";
                // The whole error lies along the first row. The offset (0.3, -0.2, 0.1) has length
                // about 0.374, which gives a bias of about -18.7.
                EXPECT_NEAR(row.word(kRowBiasVelocity), -length / kSaDt, 1e-3);
            } else {
                // The choice of the two remaining directions is left open: they need only be unit
                // length, across the offset and, as checked after the loop, across each other.
                EXPECT_NEAR(jtDot(axis, c.offset), 0.0f, 1e-5) << "the others across it";
                EXPECT_NEAR(jtLength(axis), 1.0f, 1e-5);
            }
        }
        if (follows) {
            EXPECT_NEAR(jtDot(rowAt(1)->vector(kRowAxis0), rowAt(2)->vector(kRowAxis0)), 0.0f, 1e-5);
        }
    }
}

// For each set of locked axes and a small error, the relative velocity that removes the error in one step
// is what every lock row asks for: its velocity equals minus its bias (to first order in the error).
TEST_F(SixAxisJointRowsTest, LockRowBiasesAskForTheVelocityThatClosesASmallError) {
    struct Case {
        const char* name;
        uint32_t motion;
        Vector3 rotationAxis; // of body 1's error rotation, in frame 0
        Vector3 offset;       // of body 1's anchor, in frame 0
        uint32_t rows;
    };
    // Each error lies wholly within the locked axes, as with (0.6, 0.8, 0) when swing 2 is free or
    // y = 0 when only x and z are locked. The locked rows can therefore remove all of it, and each
    // combination checks its own row count.
    const Case cases[] = {
        {"three angular", saMotion(0, 0, 0, 2, 2, 2), {0.3f, -0.5f, 0.8f}, {0, 0, 0}, 3},
        {"twist and swing 1", saMotion(0, 0, 0, 2, 2, 0), {0.6f, 0.8f, 0.0f}, {0, 0, 0}, 2},
        {"both swings", saMotion(0, 0, 0, 0, 2, 2), {0.0f, -0.6f, 0.8f}, {0, 0, 0}, 2},
        {"twist alone", saMotion(0, 0, 0, 2, 0, 0), {1, 0, 0}, {0, 0, 0}, 1},
        {"swing 1 alone", saMotion(0, 0, 0, 0, 2, 0), {0, 1, 0}, {0, 0, 0}, 1},
        {"swing 2 alone", saMotion(0, 0, 0, 0, 0, 2), {0, 0, 1}, {0, 0, 0}, 1},
        {"x and z", saMotion(2, 0, 2, 0, 0, 0), {1, 0, 0}, {0.02f, 0.0f, -0.01f}, 2},
        {"three linear", saMotion(2, 2, 2, 0, 0, 0), {1, 0, 0}, {0.01f, 0.02f, -0.015f}, 3},
    };
    const float angle = 0.01f;
    const Quaternion q0 = jtAxisAngle({1, -1, 2}, 0.8f);
    descriptor.frame0.orientation = jtAxisAngle({0, 1, 0}, 0.4f);
    const Quaternion frameA = jtMultiply(q0, descriptor.frame0.orientation);
    for (const Case& c : cases) {
        descriptor.motion = c.motion;
        // Comparing with exact zero is sound here because the offsets are literals. A case tests
        // either a rotation error or an offset, never both.
        const bool angular = c.offset.x == 0 && c.offset.y == 0 && c.offset.z == 0;
        const Quaternion error = angular ? jtAxisAngle(c.rotationAxis, angle) : kSaIdentity;
        // Body 1's frame is frame A turned by the error; its anchor sits at the offset from anchor 0.
        descriptor.frame1.orientation = jtMultiply(frameA, error);
        LowLevelBody* a = body({0.5f, 1, -1}, q0);
        LowLevelBody* b = body(jtAdd(Vector3{0.5f, 1, -1}, jtRotate(frameA, c.offset)), kSaIdentity);
        build(a, b);
        ASSERT_EQ(rowCount(), c.rows) << c.name;
        // Closing motion: body 1 turns back by the error (or moves back by the offset) in one step.
        const Vector3 zero{0, 0, 0};
        // An angle of 0.01 over 0.02 gives a turning speed of 0.5, negative because the motion
        // undoes the error. The axis is given in frame 0 and has to be rotated into the world
        // first.
        const Vector3 wB = angular ? jtScale(jtRotate(frameA, saUnit(c.rotationAxis)), -angle / kSaDt) : zero;
        const Vector3 vB = angular ? zero : jtScale(jtRotate(frameA, c.offset), -1.0f / kSaDt);
        double biasSum = 0;
        for (GenericRow* row : rows()) {
            const double velocity = saRowVelocity(*row, zero, zero, vB, wB);
            const double bias = row->word(kRowBiasVelocity);
            // The relative part of the tolerance takes up the higher-order terms of the rotation
            // error; the absolute part covers rows whose bias is close to zero.
            EXPECT_NEAR(velocity, -bias, 0.02 * std::fabs(bias) + 1e-4) << c.name;
            biasSum += std::fabs(bias);
        }
        // Without this, rows that all had zero axes and zero biases would satisfy the comparison
        // above.
        EXPECT_GT(biasSum, 0.1) << c.name;
    }
}

TEST_F(SixAxisJointRowsTest, ALockedJointsRowsAnnihilateARigidMotionOfBothBodies) {
    descriptor.motion = saMotion(2, 2, 2, 2, 2, 2);
    const Quaternion q0 = jtAxisAngle({1, 2, 3}, 0.9f), q1 = jtAxisAngle({-2, 0, 1}, 2.1f);
    const Vector3 p0{1, -2, 0.5f}, p1{3, 1, -1};
    const Vector3 pivot{2, 0, 1};
    // Frames chosen so both joint frames coincide at the pivot with one world orientation.
    const Quaternion frameWorld = jtAxisAngle({0, 1, 1}, 0.6f);
    // The pivot is carried into each body's own space: subtract the body's position, then undo its
    // rotation. Both anchors then land on the same world point although the bodies differ in
    // position and orientation.
    descriptor.frame0.anchor = jtRotate(jtConjugate(q0), jtSub(pivot, p0));
    descriptor.frame0.orientation = jtMultiply(jtConjugate(q0), frameWorld);
    descriptor.frame1.anchor = jtRotate(jtConjugate(q1), jtSub(pivot, p1));
    descriptor.frame1.orientation = jtMultiply(jtConjugate(q1), frameWorld);
    build(body(p0, q0), body(p1, q1));
    ASSERT_EQ(rowCount(), 6u);
    struct Motion {
        Vector3 linear, angular; // the velocity of the point at the pivot, and the common spin
    };
    const Motion motions[] = {
        {{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 1}}, {{0.3f, -1.2f, 0.7f}, {2, -1, 0.5f}}};
    for (const Motion& m : motions) {
        // Each body's origin gets the pivot's velocity plus the spin crossed with its arm from the
        // pivot. For a spin of (0, 0, 1), body 1's arm (1, 1, -2) gives (-1, 1, 0) and body 0's
        // arm (-1, -2, -0.5) gives (2, -1, 0), so the rows cancel only if their angular parts use
        // the right arms.
        const Vector3 vA = jtAdd(m.linear, jtCross(m.angular, jtSub(p0, pivot)));
        const Vector3 vB = jtAdd(m.linear, jtCross(m.angular, jtSub(p1, pivot)));
        for (uint32_t i = 0; i < rowCount(); ++i) {
            EXPECT_NEAR(saRowVelocity(*rowAt(i), vA, m.angular, vB, m.angular), 0.0, 1e-4) << "row " << i;
        }
    }
    // A relative motion is seen: body 1 alone moving or turning changes some row's velocity.
    const Vector3 zero{0, 0, 0}, unit{0.6f, 0.0f, 0.8f};
    // Rows made of zeros would pass the rigid-motion check, so these sums show that the rows do
    // respond to relative motion. Absolute values keep rows of opposite sign from cancelling.
    double linearSeen = 0, angularSeen = 0;
    for (uint32_t i = 0; i < rowCount(); ++i) {
        linearSeen += std::fabs(saRowVelocity(*rowAt(i), zero, zero, unit, zero));
        angularSeen += std::fabs(saRowVelocity(*rowAt(i), zero, zero, zero, unit));
    }
    EXPECT_GT(linearSeen, 0.5);
    EXPECT_GT(angularSeen, 0.5);
}

TEST_F(SixAxisJointRowsTest, TwistLimitRowsAppearOnlyWithinTheMarginOfEachLimit) {
    struct Case {
        float low, high, twist;
    };
    // The cases cover the middle of the range, near each limit, past each limit, and a range so
    // narrow that one twist is near both ends.
    const Case cases[] = {{-0.5f, 0.5f, 0.0f},  {-0.5f, 0.5f, 0.45f},  {-0.5f, 0.5f, 0.49f},
                          {-0.5f, 0.5f, 0.6f},  {-0.5f, 0.5f, -0.49f}, {-0.5f, 0.5f, -0.7f},
                          {-0.01f, 0.01f, 0.0f}};
    descriptor.motion = saMotion(0, 0, 0, 1, 0, 0);
    for (const Case& c : cases) {
        descriptor.limitValue[kLimitTwistLow] = c.low;
        descriptor.limitValue[kLimitTwistHigh] = c.high;
        descriptor.frame1.orientation = jtAxisAngle({1, 0, 0}, c.twist);
        build(body({0, 0, 0}, kSaIdentity), body({0, 0, 0}, kSaIdentity));
        // The limits are compared as tangents of a quarter of the angle, and the bias is a
        // difference of those tangents over the step, not a difference of angles.
        const double t = std::tan(c.twist / 4.0), tLow = std::tan(c.low / 4.0),
                     tHigh = std::tan(c.high / 4.0);
        const bool lower = t < tLow + kSixAxisQuarterTanMargin;
        const bool upper = t > tHigh - kSixAxisQuarterTanMargin;
        ASSERT_EQ(rowCount(), (lower ? 1u : 0u) + (upper ? 1u : 0u))
            << c.low << " " << c.high << " " << c.twist;
        const Vector3 xB{1, 0, 0};
        // The lower row is written before the upper one, so the index advances only past rows that
        // are present.
        uint32_t i = 0;
        if (lower) {
            const GenericRow& row = *rowAt(i++);
            EXPECT_NEAR(jtDot(row.vector(kRowAxis0), xB), -1.0f, 1e-5);
            // The bias is negative past the limit and positive while still inside. At a twist of
            // -0.7 the tangents are about -0.1257 for the limit and -0.1768 for the twist, giving
            // about -2.56; at -0.49 it is about +0.13.
            EXPECT_NEAR(row.word(kRowBiasVelocity), -(tLow - t) / kSaDt, 1e-3);
            EXPECT_EQ(row.word(kRowMinImpulse), 0.0f) << "limit rows are one-sided";
        }
        if (upper) {
            const GenericRow& row = *rowAt(i++);
            EXPECT_NEAR(jtDot(row.vector(kRowAxis0), xB), 1.0f, 1e-5);
            // The same rule mirrored: a twist of 0.6 past the 0.5 limit gives (0.1257 - 0.1511) /
            // 0.02, about -1.27.
            EXPECT_NEAR(row.word(kRowBiasVelocity), (tHigh - t) / kSaDt, 1e-3);
            // Inside the limit the bias is the positive room that is left, and this flag marks the
            // row as one that keeps it.
            EXPECT_TRUE(row.flags & kRowFlagKeepPositiveBias);
        }
    }
}

TEST_F(SixAxisJointRowsTest, AnEllipticConeRowAppearsNearTheConeAlongTheSwingDirection) {
    struct Case {
        float directionY, directionZ, angle;
    };
    const Case cases[] = {{1, 0, 0.2f},  {1, 0, 0.55f},      {0, 1, 0.55f},
                          {0, 1, 0.85f}, {0.6f, 0.8f, 0.7f}, {0.6f, 0.8f, 0.3f}};
    descriptor.motion = saMotion(0, 0, 0, 0, 1, 1);
    descriptor.limitValue[kLimitSwing1] = 0.6f;
    descriptor.limitValue[kLimitSwing2] = 0.9f;
    for (const Case& c : cases) {
        descriptor.frame1.orientation = jtAxisAngle({0, c.directionY, c.directionZ}, c.angle);
        build(body({0, 0, 0}, kSaIdentity), body({0, 0, 0}, kSaIdentity));
        const double t1 = std::tan(0.6 / 4), t2 = std::tan(0.9 / 4);
        const double ny = c.directionY, nz = c.directionZ;
        // The limit depends on the swing direction: along y the formula reduces to t1, along z to
        // t2. For the direction (0.6, 0.8) it gives about 0.193, between t1 = 0.151 and t2 =
        // 0.229.
        const double limit = t1 * t2 / (t2 * ny * ny + t1 * nz * nz);
        const double cone = std::tan(c.angle / 4.0);
        // All the swings lie inside the cone, so a row appears here because of the margin and its
        // expected bias is positive.
        const bool expected = cone > limit - kSixAxisQuarterTanMargin;
        ASSERT_EQ(rowCount(), expected ? 1u : 0u) << c.directionY << " " << c.directionZ << " " << c.angle;
        if (expected) {
            // Both swings share this single row, whose axis is the direction of the swing itself
            // and not one of the frame's axes.
            EXPECT_NEAR(jtDot(rowAt(0)->vector(kRowAxis0), Vector3{0, c.directionY, c.directionZ}), 1.0f,
                        1e-5);
            EXPECT_NEAR(rowAt(0)->word(kRowBiasVelocity), (limit - cone) / kSaDt, 2e-3);
        }
    }
}

TEST_F(SixAxisJointRowsTest, TheSlerpDriveIsIgnoredWhenAnAngularAxisIsLockedAndWritesSixRowsWithBothParts) {
    struct Case {
        uint32_t motion;
        uint32_t slerpType;
        uint32_t rows, driveRows;
    };
    // Position alone gives three rows without the drive flag, velocity alone gives three with it,
    // and both together give six that all carry it. With an axis locked, the one row left is the
    // lock's.
    const Case cases[] = {
        {saMotion(0, 0, 0, 0, 0, 0), kDrivePosition, 3, 0},
        {saMotion(0, 0, 0, 0, 0, 0), kDriveVelocity, 3, 3},
        {saMotion(0, 0, 0, 0, 0, 0), kDrivePosition | kDriveVelocity, 6, 6},
        {saMotion(0, 0, 0, 2, 0, 0), kDrivePosition | kDriveVelocity, 1, 0},
        {saMotion(0, 0, 0, 0, 0, 2), kDrivePosition | kDriveVelocity, 1, 0},
    };
    for (const Case& c : cases) {
        descriptor.motion = c.motion;
        // Drive types are packed two bits per drive, like the motion types, so each is shifted by
        // twice its drive index.
        descriptor.driveTypes = c.slerpType << (2 * kDriveSlerp);
        descriptor.driveSpring[kDriveSlerp] = 100.0f;
        descriptor.driveDamping[kDriveSlerp] = 1.0f;
        descriptor.driveForceLimit[kDriveSlerp] = 50.0f;
        descriptor.driveTargetAngularVelocity = Vector3{0.5f, -1.0f, 2.0f};
        descriptor.driveTargetOrientation = jtAxisAngle({0, 0, 1}, 0.3f);
        build(body({0, 0, 0}, kSaIdentity), body({0, 0, 0}, kSaIdentity));
        ASSERT_EQ(rowCount(), c.rows) << std::hex << c.motion << " " << c.slerpType;
        uint32_t driveRows = 0;
        for (GenericRow* row : rows()) {
            EXPECT_EQ(row->type, kRowJointAngular);
            driveRows += (row->flags & kRowFlagDriveTarget) != 0 ? 1 : 0;
        }
        EXPECT_EQ(driveRows, c.driveRows);
        // Check of the signs: for a target of 0.5 about x, the axis (-1, 0, 0) with body 1 turning
        // at the target gives a row velocity of +0.5. The target of -1 about y needs the axis +y
        // to give +1.
        if (c.slerpType == kDriveVelocity) {
            // Velocity rows along -x, +y, -z of frame 0 (the sign of the target), asking the magnitude.
            const Vector3 axes[3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
            const float speeds[3] = {0.5f, 1.0f, 2.0f};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(jtDot(rowAt(k)->vector(kRowAxis0), axes[k]), 1.0f, 1e-6);
                EXPECT_FLOAT_EQ(rowAt(k)->word(kRowTargetVelocity), speeds[k]);
                // The bound equals the drive's force limit as it stands; it is not multiplied by
                // the step.
                EXPECT_EQ(rowAt(k)->word(kRowMaxImpulse), 50.0f);
            }
        }
    }
}

TEST_F(SixAxisJointRowsTest, AVelocityDriveOnALimitedAxisDoesNotPushFurtherPastTheLimit) {
    struct Case {
        float position, velocity;
        bool driven;
    };
    // The limit is 1 on either side. At 1.5 a positive target would push further out and is
    // dropped while a negative one is kept, and the reverse holds at -1.5; at 0.5 both are driven.
    const Case cases[] = {{1.5f, 2.0f, false}, {1.5f, -2.0f, true}, {-1.5f, -2.0f, false},
                          {-1.5f, 2.0f, true}, {0.5f, 2.0f, true},  {0.5f, -2.0f, true}};
    descriptor.motion = saMotion(1, 0, 0, 0, 0, 0);
    descriptor.limitValue[kLimitLinear] = 1.0f;
    descriptor.driveTypes = kDriveVelocity << (2 * kDriveX);
    descriptor.driveForceLimit[kDriveX] = 20.0f;
    for (const Case& c : cases) {
        descriptor.driveTargetLinearVelocity = Vector3{c.velocity, 0, 0};
        build(body({0, 0, 0}, kSaIdentity), body({c.position, 0, 0}, kSaIdentity));
        std::vector<GenericRow*> drives;
        // Past the limit, rows without the drive flag may be present too, so the drive row is
        // found by its flag and not by its position.
        for (GenericRow* row : rows()) {
            if (row->flags & kRowFlagDriveTarget) {
                drives.push_back(row);
            }
        }
        ASSERT_EQ(drives.size(), c.driven ? 1u : 0u) << c.position << " " << c.velocity;
        if (c.driven) {
            // A negative target turns the axis round so that the target speed in the row stays
            // positive. For a target of -2 the last check in this block needs an axis of about +1,
            // since -(1 * -2) = 2.
            const float s = c.velocity >= 0 ? -1.0f : -kSixAxisNegativeDriveSign;
            EXPECT_NEAR(drives[0]->vector(kRowAxis0).x, s, 1e-6);
            EXPECT_EQ(drives[0]->word(kRowTargetVelocity), std::fabs(c.velocity));
            EXPECT_EQ(drives[0]->word(kRowMinImpulse), -20.0f);
            // Body 1 moving at the target velocity satisfies the row.
            const Vector3 zero{0, 0, 0};
            EXPECT_NEAR(saRowVelocity(*drives[0], zero, zero, Vector3{c.velocity, 0, 0}, zero),
                        std::fabs(c.velocity), 1e-5);
        }
    }
}

TEST_F(SixAxisJointRowsTest, RowGroupsComeInTheirFixedOrder) {
    // x driven, twist driven by velocity, a gear, swing 1 locked, twist limited (near its high limit), y
    // limited past its limit, z locked.
    descriptor.motion = saMotion(0, 1, 2, 1, 2, 0);
    descriptor.driveTypes = (kDriveVelocity << (2 * kDriveX)) | (kDriveVelocity << (2 * kDriveTwist));
    descriptor.driveForceLimit[kDriveX] = 5.0f;
    descriptor.driveForceLimit[kDriveTwist] = 5.0f;
    descriptor.driveTargetLinearVelocity = Vector3{1, 0, 0};
    descriptor.driveTargetAngularVelocity = Vector3{1, 0, 0};
    // A nonzero ratio asks for the gear row; the other tests leave it at zero and get none.
    descriptor.gearRatio = 2.0f;
    descriptor.limitValue[kLimitLinear] = 0.1f;
    descriptor.limitValue[kLimitTwistLow] = -0.5f;
    descriptor.limitValue[kLimitTwistHigh] = 0.2f;
    descriptor.frame1.orientation = jtAxisAngle({1, 0, 0}, 0.19f);
    build(body({0, 0, 0}, kSaIdentity), body({0, 0.5f, 0}, kSaIdentity));
    std::string order;
    for (GenericRow* row : rows()) {
        const bool drive = row->flags & kRowFlagDriveTarget;
        const bool oneSided = row->flags & kRowFlagKeepPositiveBias;
        if (row->type == kRowJointLinear) {
            order += drive ? "D" : oneSided ? "L" : "K"; // linear drive, limit, lock
        } else if (jtLength(jtSub(row->vector(kRowAxis0), row->vector(kRowAxis1))) > 0.5f) {
            order += "g";
        } else {
            order += drive ? "d" : oneSided ? "l" : "k"; // angular drive, limit, lock
        }
    }
    // The two literals join into one string of seven letters: drives first, then the gear, then
    // the angular lock and limit, and last the linear limit and lock.
    EXPECT_EQ(order, "Ddgkl"
                     "LK");
    // The gear row holds 2 (xA . wA) = xB . wB.
    const GenericRow& gear = *rowAt(2);
    EXPECT_NEAR(gear.vector(kRowAxis0).x, 2.0f, 1e-6);
    EXPECT_NEAR(gear.vector(kRowAxis1).x, std::cos(0.0f), 1e-6);
    EXPECT_EQ(gear.word(kRowMaxImpulse), kCoordinateMax);
    // The gear acts both ways but has its own named lower bound, so the check uses that constant
    // and not the negated upper one.
    EXPECT_EQ(gear.word(kRowMinImpulse), kSixAxisGearMinImpulse);
    EXPECT_EQ(gear.word(kRowTargetVelocity), 0.0f);
}

TEST_F(SixAxisJointRowsTest, ASwingLimitRowAppearsNearItsLimitAndResistsTurningFurther) {
    struct Case {
        uint32_t swing1, swing2; // motion types
        int axis;                // 1: the turn is about y (swing 1), 2: about z (swing 2)
        float angle;
        bool halfTangent; // the other swing is free: the limit compares half-angle tangents
    };
    // The other swing is locked or free but never limited, as two limited swings would share the
    // cone row. Both signs of the turn are covered, along with angles that stay well inside the
    // limit.
    const Case cases[] = {{1, 2, 1, 0.55f, false}, {1, 2, 1, -0.55f, false}, {1, 2, 1, 0.3f, false},
                          {1, 0, 1, 0.59f, true},  {1, 0, 1, -0.7f, true},   {1, 0, 1, 0.4f, true},
                          {2, 1, 2, 0.88f, false}, {2, 1, 2, -1.0f, false},  {0, 1, 2, 0.85f, true},
                          {0, 1, 2, -0.95f, true}, {0, 1, 2, 0.5f, true}};
    // Index 0 only fills the slot, so the axis number 1 or 2 can be used directly.
    const float limits[3] = {0, 0.6f, 0.9f};
    descriptor.limitValue[kLimitSwing1] = limits[1];
    descriptor.limitValue[kLimitSwing2] = limits[2];
    for (const Case& c : cases) {
        descriptor.motion = saMotion(0, 0, 0, 0, c.swing1, c.swing2);
        const Vector3 turnAxis = c.axis == 1 ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
        descriptor.frame1.orientation = jtAxisAngle(turnAxis, c.angle);
        build(body({0, 0, 0}, kSaIdentity), body({0, 0, 0}, kSaIdentity));
        const double limit = limits[c.axis];
        // With the other swing locked the row works in quarter-angle tangents; with it free, in
        // half-angle tangents and with a different margin. A turn of -0.7 with the other swing
        // free gives (0.3093 - 0.3650) / 0.02, a bias of about -2.8.
        const double scale = c.halfTangent ? 0.5 : 0.25;
        const double margin = c.halfTangent ? kSixAxisHalfTanMargin : kSixAxisQuarterTanMargin;
        // The limit is the same on both sides, so the size of the angle is compared and the sign
        // matters only for the row's direction.
        const double t = std::tan(std::fabs(c.angle) * scale), tLimit = std::tan(limit * scale);
        std::vector<GenericRow*> limitRows;
        for (GenericRow* row : rows()) {
            // A locked other swing adds its own row, which lacks this flag and is left out here.
            if (row->flags & kRowFlagKeepPositiveBias) {
                limitRows.push_back(row);
            }
        }
        const bool expected = t > tLimit - margin;
        ASSERT_EQ(limitRows.size(), expected ? 1u : 0u) << c.axis << " " << c.angle;
        if (!expected) {
            continue;
        }
        const GenericRow& row = *limitRows[0];
        EXPECT_NEAR(row.word(kRowBiasVelocity), (tLimit - t) / kSaDt, 2e-3) << c.axis << " " << c.angle;
        // Body 1 turning further past the limit is a negative row velocity, which the row's non-negative
        // impulse resists; turning back is positive.
        const Vector3 zero{0, 0, 0};
        const Vector3 further = jtScale(turnAxis, c.angle > 0 ? 1.0f : -1.0f);
        // The bounds are loose because the length of the row's axis is not fixed by this test;
        // only the sign and a clear size matter.
        EXPECT_LT(saRowVelocity(row, zero, zero, zero, further), -0.5) << c.axis << " " << c.angle;
        EXPECT_GT(saRowVelocity(row, zero, zero, zero, jtScale(further, -1.0f)), 0.5);
    }
}

TEST_F(SixAxisJointRowsTest, LinearLimitRowsAppearNearTheLimitAndASphericalLimitAddsTwoCrossRows) {
    struct Case {
        uint32_t x, y, z;
        bool spherical;
        Vector3 offset;
        uint32_t rows;
    };
    const float limit = 0.5f;
    // Three limited axes with the spherical flag give a row along the offset and two across it,
    // without the flag just the first. Two limited axes give one row even with the flag set. The
    // offset of 3 along a free y adds nothing.
    const Case cases[] = {{1, 1, 1, true, {0.3f, 0.4f, 0.0f}, 3},  {1, 1, 1, true, {0.2f, 0.2f, 0.1f}, 0},
                          {1, 1, 1, false, {0.3f, 0.4f, 0.0f}, 1}, {1, 0, 0, false, {0.6f, 3.0f, 0.0f}, 1},
                          {1, 0, 0, false, {0.3f, 3.0f, 0.0f}, 0}, {0, 1, 1, true, {0.0f, -0.4f, 0.3f}, 1}};
    descriptor.limitValue[kLimitLinear] = limit;
    for (const Case& c : cases) {
        descriptor.motion = saMotion(c.x, c.y, c.z, 0, 0, 0);
        descriptor.sphericalLinearLimit = c.spherical ? 1 : 0;
        build(body({0, 0, 0}, kSaIdentity), body(c.offset, kSaIdentity));
        ASSERT_EQ(rowCount(), c.rows) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        if (c.rows == 0) {
            continue;
        }
        const uint32_t limited[3] = {c.x, c.y, c.z};
        Vector3 v{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            *v.componentAt(i) = limited[i] == kMotionLimited ? c.offset[i] : 0.0f;
        }
        const float length = jtLength(v);
        // The offset (0.3, 0.4, 0) has length 0.5, just at the limit, and still gets rows, so the
        // margin constant has to be negative: rows start a little before the limit is reached.
        EXPECT_GT(length - limit, kSixAxisLinearLimitMargin);
        const GenericRow& first = *rowAt(0);
        EXPECT_NEAR(jtDot(first.vector(kRowAxis0), saUnit(v)), 1.0f, 1e-5);
        // At a length of 0.6 the excess of 0.1 gives a bias of -5; right at the limit it is about
        // zero.
        EXPECT_NEAR(first.word(kRowBiasVelocity), -(length - limit) / kSaDt, 1e-3);
        EXPECT_EQ(first.word(kRowMinImpulse), 0.0f);
        for (uint32_t i = 1; i < c.rows; ++i) {
            EXPECT_NEAR(jtDot(rowAt(i)->vector(kRowAxis0), v), 0.0f, 1e-5) << "a cross row of the sphere";
            EXPECT_EQ(rowAt(i)->word(kRowMinImpulse), -kCoordinateMax) << "the cross rows are two-sided";
        }
    }
}

// A position drive asks, through its bias, for the relative velocity that reaches its target in one step.
TEST_F(SixAxisJointRowsTest, PositionDriveBiasesAskForTheVelocityThatReachesTheTarget) {
    struct Case {
        const char* name;
        int drive;
        Quaternion current; // frame 1 in frame 0
        Quaternion target;
        Vector3 offset, targetPosition;
        uint32_t rows;
    };
    // The error is kept to 0.02 because the rows match the closing velocity only approximately,
    // and the mismatch grows with the angle.
    const Quaternion small = jtAxisAngle({0.3f, -0.4f, 0.5f}, 0.02f);
    const Case cases[] = {
        {"slerp", kDriveSlerp, small, kSaIdentity, {0, 0, 0}, {0, 0, 0}, 3},
        {"slerp to a target",
         kDriveSlerp,
         jtMultiply(jtAxisAngle({0, 0, 1}, 0.5f), small),
         jtAxisAngle({0, 0, 1}, 0.5f),
         {0, 0, 0},
         {0, 0, 0},
         3},
        {"twist",
         kDriveTwist,
         jtAxisAngle({1, 0, 0}, 0.3f),
         jtAxisAngle({1, 0, 0}, 0.28f),
         {0, 0, 0},
         {0, 0, 0},
         1},
        {"swing", kDriveSwing, jtAxisAngle({0, 0.6f, 0.8f}, 0.02f), kSaIdentity, {0, 0, 0}, {0, 0, 0}, 2},
        {"linear", kDriveY, kSaIdentity, kSaIdentity, {0, 0.25f, 0}, {0, 0.2f, 0}, 1},
    };
    for (const Case& c : cases) {
        descriptor.motion = 0;
        // Overwriting the whole word switches off the drive of the previous case. Its spring and
        // force limit stay in the descriptor but no longer ask for a row.
        descriptor.driveTypes = kDrivePosition << (2 * c.drive);
        descriptor.driveSpring[c.drive] = 100.0f;
        descriptor.driveForceLimit[c.drive] = 10.0f;
        descriptor.driveTargetOrientation = c.target;
        descriptor.driveTargetPosition = c.targetPosition;
        descriptor.frame1.orientation = c.current;
        build(body({0, 0, 0}, kSaIdentity), body(c.offset, kSaIdentity));
        ASSERT_EQ(rowCount(), c.rows) << c.name;
        // The closing motion: body 1 turns by (current -> target) or moves by (target - offset) in one step.
        const Quaternion step = jtMultiply(c.target, jtConjugate(c.current));
        const float angle = 2.0f * std::atan2(jtLength(Vector3{step.x, step.y, step.z}), step.w);
        const Vector3 zero{0, 0, 0};
        // In the linear case the rotation left is zero, and the test on the angle avoids
        // normalising a zero axis. There the motion is (0.2 - 0.25) / 0.02 = -2.5 along y.
        const Vector3 wB = angle > 0 ? jtScale(saUnit(Vector3{step.x, step.y, step.z}), angle / kSaDt) : zero;
        const Vector3 vB = jtScale(jtSub(c.targetPosition, c.offset), 1.0f / kSaDt);
        double biasSum = 0;
        for (GenericRow* row : rows()) {
            const double bias = row->word(kRowBiasVelocity);
            EXPECT_NEAR(saRowVelocity(*row, zero, zero, vB, wB), -bias, 0.03 * std::fabs(bias) + 1e-3)
                << c.name;
            EXPECT_EQ(row->word(kRowMaxImpulse), 10.0f);
            biasSum += std::fabs(bias);
        }
        // Rules out a pass in which every row has a zero bias and a zero velocity.
        EXPECT_GT(biasSum, 0.5) << c.name;
    }
}
