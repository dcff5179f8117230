// Covers the six-axis, spherical and pulley joint classes: the solver joints they make, read at creation, as
// one table (the six-axis per-axis motion mapping, zero limits built as locks, the drive words; the spherical
// ball, joint spring, swing cone, swing lock, twist range, twist lock and springs), the fully locked pair's
// anchors, the pulley's rows per rope and motor state, a creation refused at each handle in turn made again
// alone at the next step; under the real step an all-locked six-axis pair keeping its relative pose under
// gravity, six-axis drives converging to their targets, slow velocity drives keeping their body awake until
// a limit holds it (and never waking a sleeping one), the spherical cone and twist limits holding, a pulley
// rope never longer than its rest length and a one-sided pulley motor slowing to a stop at the end of its
// rope, a slow one keeping its body awake until then; the six-axis projection (linear and angular, its no-op
// cases) and the spherical projection; and every type's debug drawing into a recording renderer, with its
// gates.

#include "CoreJointTestScene.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <algorithm>
#include <map>
#include <string>

namespace vireo::physicssdk::geometrytest::articulated {
namespace {

constexpr float kGravity = 9.81f;
constexpr double kPi = 3.14159265358979323846;

// Motion words spelt out from their axes: two bits each for linear x, y, z, twist, swing 1, swing 2 (the
// low level's codes 0 free, 1 limited, 2 locked).
constexpr uint32_t wordOf(int x, int y, int z, int twist, int swing1, int swing2) {
    return uint32_t(x | (y << 2) | (z << 4) | (twist << 6) | (swing1 << 8) | (swing2 << 10));
}
constexpr int kFree = 0, kLimited = 1, kLocked = 2;

// The turn of q in radians, 2 atan2(|v|, |w|), precise for small turns.
double turnOf(const Quaternion& q) {
    const double v = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    return 2.0 * std::atan2(v, std::fabs(double(q.w)));
}

Quaternion aboutAxis(const Vector3& axis, float angle) {
    return Quaternion{axis.x * std::sin(0.5f * angle), axis.y * std::sin(0.5f * angle),
                      axis.z * std::sin(0.5f * angle), std::cos(0.5f * angle)};
}

// ---- the solver joints made, as one table ----

enum class WordSetUp {
    SixAxisFree,
    SixAxisPerAxis,
    SixAxisZeroLimits,
    SixAxisTwistOneSided,
    SixAxisDrives,
    SixAxisDrivesWithOrientation,
    SphericalBall,
    SphericalJointSpring,
    SphericalCone,
    SphericalConeZero,
    SphericalTwistRange,
    SphericalTwistLocked,
    SphericalSprings
};

struct WordCase {
    const char* name;
    WordSetUp setUp;
    uint32_t motionWord;
    uint32_t driveWord;
};

const WordCase kWordCases[] = {
    {"SixAxisAllFree", WordSetUp::SixAxisFree, wordOf(kFree, kFree, kFree, kFree, kFree, kFree), 0},
    {"SixAxisPerAxis", WordSetUp::SixAxisPerAxis, wordOf(kLocked, kLimited, kFree, kLimited, kFree, kLocked),
     0},
    {"SixAxisZeroLimitsLock", WordSetUp::SixAxisZeroLimits,
     wordOf(kFree, kFree, kFree, kLocked, kLocked, kLimited), 0},
    {"SixAxisOneSidedTwistStaysLimited", WordSetUp::SixAxisTwistOneSided,
     wordOf(kFree, kFree, kFree, kLimited, kFree, kFree), 0},
    // Drive x position, y velocity, z both, twist position, swing velocity; the orientation drive only
    // with its option.
    {"SixAxisDriveWord", WordSetUp::SixAxisDrives, 0, 1u | (2u << 2) | (3u << 4) | (1u << 6) | (2u << 8)},
    {"SixAxisDriveWordWithOrientation", WordSetUp::SixAxisDrivesWithOrientation, 0,
     1u | (2u << 2) | (3u << 4) | (1u << 6) | (2u << 8) | (1u << 10)},
    {"SphericalBall", WordSetUp::SphericalBall, wordOf(kLocked, kLocked, kLocked, kFree, kFree, kFree), 0},
    {"SphericalJointSpring", WordSetUp::SphericalJointSpring,
     wordOf(kLimited, kLimited, kLimited, kFree, kFree, kFree), 0},
    {"SphericalSwingCone", WordSetUp::SphericalCone,
     wordOf(kLocked, kLocked, kLocked, kFree, kLimited, kLimited), 0},
    {"SphericalZeroSwingLocks", WordSetUp::SphericalConeZero,
     wordOf(kLocked, kLocked, kLocked, kFree, kLocked, kLocked), 0},
    {"SphericalTwistRange", WordSetUp::SphericalTwistRange,
     wordOf(kLocked, kLocked, kLocked, kLimited, kFree, kFree), 0},
    {"SphericalTwistLockedAtLow", WordSetUp::SphericalTwistLocked,
     wordOf(kLocked, kLocked, kLocked, kLocked, kFree, kFree), 0},
    {"SphericalSprings", WordSetUp::SphericalSprings, wordOf(kLocked, kLocked, kLocked, kFree, kFree, kFree),
     (1u << 8) | (1u << 6)},
};

class SolverJointWordTest : public CoreJointTestScene, public testing::WithParamInterface<WordCase> {};

TEST_P(SolverJointWordTest, TheSolverJointCarriesTheMotionAndDriveWordsOfItsSettings) {
    const WordCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    recordCalls();
    RigidBodyCore* first = makePoint(Vector3{-0.5f, 0, 0});
    RigidBodyCore* second = makePoint(Vector3{0.5f, 0, 0});
    const JointCoreDescriptor d = describe(first, second, WorldJointFrame{});
    SixAxisCoreDescriptor six;
    SphericalCoreDescriptor ball;
    bool spherical = false;
    switch (c.setUp) {
    case WordSetUp::SixAxisFree:
        break;
    case WordSetUp::SixAxisPerAxis:
        six.motion[0] = kJointMotionLocked;
        six.motion[1] = kJointMotionLimited;
        six.motion[2] = kJointMotionFree;
        six.motion[3] = kJointMotionLimited;
        six.motion[4] = kJointMotionFree;
        six.motion[5] = kJointMotionLocked;
        six.linearLimit.value = 0.2f;
        six.twistLimitLow.value = -0.3f;
        six.twistLimitHigh.value = 0.3f;
        break;
    case WordSetUp::SixAxisZeroLimits:
        six.motion[3] = six.motion[4] = six.motion[5] = kJointMotionLimited;
        six.swing2Limit.spring = 5.0f; // a zero limit with a spring stays limited
        break;
    case WordSetUp::SixAxisTwistOneSided:
        six.motion[3] = kJointMotionLimited;
        six.twistLimitHigh.value = 0.3f;
        break;
    case WordSetUp::SixAxisDrives:
    case WordSetUp::SixAxisDrivesWithOrientation:
        six.linearDrive[0].driveType = 1;
        six.linearDrive[1].driveType = 2;
        six.linearDrive[2].driveType = 3;
        six.twistDrive.driveType = 1 | 4; // bits past the two are dropped
        six.swingDrive.driveType = 2;
        six.orientationDrive.driveType = 1;
        six.options = c.setUp == WordSetUp::SixAxisDrives ? 0u : kSixAxisOptionOrientationDrive;
        break;
    default:
        spherical = true;
        break;
    }
    switch (c.setUp) {
    case WordSetUp::SphericalJointSpring:
        ball.flags = kSphericalJointSpringEnabled;
        ball.jointSpring = JointSpringValues{40.0f, 2.0f, 0.0f};
        break;
    case WordSetUp::SphericalCone:
        ball.flags = kSphericalSwingLimitEnabled;
        ball.swingLimit.value = 0.4f;
        break;
    case WordSetUp::SphericalConeZero:
        ball.flags = kSphericalSwingLimitEnabled;
        ball.swingLimit.value = 0.0f;
        break;
    case WordSetUp::SphericalTwistRange:
        ball.flags = kSphericalTwistLimitEnabled;
        ball.twistLimitLow.value = -0.2f;
        ball.twistLimitHigh.value = 0.5f;
        break;
    case WordSetUp::SphericalTwistLocked:
        ball.flags = kSphericalTwistLimitEnabled;
        ball.twistLimitLow.value = 0.3f;
        ball.twistLimitHigh.value = 0.3f;
        break;
    case WordSetUp::SphericalSprings:
        ball.flags = kSphericalSwingSpringEnabled | kSphericalTwistSpringEnabled;
        ball.swingSpring = JointSpringValues{10.0f, 1.0f, 0.0f};
        ball.twistSpring = JointSpringValues{20.0f, 2.0f, 0.25f};
        break;
    default:
        break;
    }
    if (spherical) {
        join(kJointTypeSpherical, d, &ball);
    } else {
        join(kJointTypeSixAxis, d, &six);
    }
    EXPECT_TRUE(jointCallRecord().solverJoints.empty()) << "nothing exists before the first step";
    stepOnce(1.0f / 60.0f);
    const JointCallRecord& r = jointCallRecord();
    ASSERT_EQ(r.solverJoints.size(), 1u);
    EXPECT_TRUE(r.rowKinds.empty()) << "one solver joint and no rows";
    EXPECT_EQ(r.solverJoints[0].motion, c.motionWord);
    EXPECT_EQ(r.solverJoints[0].driveTypes, c.driveWord);
    const LowLevelSixAxisJointDescriptor& made = r.solverJoints[0];
    switch (c.setUp) {
    case WordSetUp::SphericalJointSpring:
        EXPECT_EQ(made.limitValue[kLimitLinear], 0.0f);
        EXPECT_EQ(made.limitStiffness[kLimitLinear], 40.0f);
        EXPECT_EQ(made.limitDamping[kLimitLinear], 2.0f);
        break;
    case WordSetUp::SphericalCone:
        EXPECT_EQ(made.limitValue[kLimitSwing1], 0.4f);
        EXPECT_EQ(made.limitValue[kLimitSwing2], 0.4f);
        break;
    case WordSetUp::SphericalTwistRange:
        EXPECT_EQ(made.limitValue[kLimitTwistHigh], 0.5f);
        EXPECT_EQ(made.limitValue[kLimitTwistLow], -0.2f);
        break;
    case WordSetUp::SphericalTwistLocked: {
        // Frame 0 turned about its x axis by the low angle.
        Quaternion unturned;
        // Actor 0's joint frame as the solver joint takes it: columns joint axis, normal, their cross
        // product.
        frameOf(Vector3{0, 0, 1}, Vector3{0, 1, 0}).conjugateInto(unturned);
        Quaternion turn;
        unturned.multiplyInto(turn, made.frame0.orientation);
        EXPECT_NEAR(turnOf(turn), 0.3, 1e-5);
        EXPECT_NEAR(std::fabs(turn.x), std::sin(0.15), 1e-5) << "about the frame's x axis";
        break;
    }
    case WordSetUp::SphericalSprings:
        EXPECT_EQ(made.driveSpring[kDriveSwing], 10.0f);
        EXPECT_EQ(made.driveSpring[kDriveTwist], 20.0f);
        EXPECT_NEAR(made.driveTargetOrientation.x, std::sin(0.125), 1e-6);
        EXPECT_NEAR(made.driveTargetOrientation.w, std::cos(0.125), 1e-6);
        break;
    default:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SolverJointWordTest, testing::ValuesIn(kWordCases),
                         [](const testing::TestParamInfo<WordCase>& info) {
                             return std::string(info.param.name);
                         });

using ArticulatedCoreJointTest = CoreJointTestScene;

TEST_F(ArticulatedCoreJointTest, AnAllLockedPairAttachesAtTheSecondBodysOriginAndTheWorldSideAtTheAnchors) {
    makeStepScene(Vector3{0, 0, 0});
    recordCalls();
    RigidBodyCore* first = makePoint(Vector3{-0.4f, 0.1f, 0});
    RigidBodyCore* second = makePoint(Vector3{0.6f, -0.2f, 0.3f});
    SixAxisCoreDescriptor locked;
    for (uint32_t& m : locked.motion) {
        m = kJointMotionLocked;
    }
    const WorldJointFrame frame{Vector3{0.1f, 0.0f, 0.0f}, Vector3{0, 1, 0}, Vector3{1, 0, 0}};
    auto* pair = join<SixAxisCoreJoint>(kJointTypeSixAxis, describe(first, second, frame), &locked);
    auto* world = join<SixAxisCoreJoint>(kJointTypeSixAxis, describe(nullptr, first, frame), &locked);
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(pair->isFullyLockedPair());
    EXPECT_FALSE(world->isFullyLockedPair());
    stepOnce(1.0f / 60.0f);
    const JointCallRecord& r = jointCallRecord();
    ASSERT_EQ(r.solverJoints.size(), 2u);
    for (const LowLevelSixAxisJointDescriptor& made : r.solverJoints) {
        EXPECT_EQ(made.motion, wordOf(kLocked, kLocked, kLocked, kLocked, kLocked, kLocked));
        if (made.body0 != 0) {
            // Unturned bodies: the second body's origin in the first's mass frame is their offset.
            EXPECT_NEAR(made.frame0.anchor.x, 1.0f, 1e-5);
            EXPECT_NEAR(made.frame0.anchor.y, -0.3f, 1e-5);
            EXPECT_NEAR(made.frame0.anchor.z, 0.3f, 1e-5);
            EXPECT_EQ(made.frame1.anchor.length(), 0.0f);
        } else {
            EXPECT_NEAR(made.frame0.anchor.x, 0.1f, 1e-6) << "the world's anchor";
            EXPECT_NEAR(made.frame1.anchor.x, 0.5f, 1e-6) << "the anchor in the body's mass frame";
        }
    }
}

// ---- the six-axis joint under the step ----

TEST_F(ArticulatedCoreJointTest, AnAllLockedSixAxisPairKeepsItsRelativePoseUnderGravity) {
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, -kGravity, 0});
    // The base (four times the held mass) hangs from the world by a hinge, so the pair swings and turns.
    RigidBodyCore* base = makePoint(Vector3{0.3f, -0.3f, 0.0f}, 4.0f, 0.3f);
    RigidBodyCore* held = makePoint(Vector3{0.7f, -0.2f, 0.1f}, 1.0f, 0.2f);
    join(kJointTypeHinge, describe(nullptr, base, WorldJointFrame{}));
    SixAxisCoreDescriptor locked;
    for (uint32_t& m : locked.motion) {
        m = kJointMotionLocked;
    }
    join(kJointTypeSixAxis, describe(base, held, WorldJointFrame{Vector3{0.5f, -0.25f, 0.05f}}), &locked);
    Vector3 startOffset;
    held->massPose.position.subtractInto(startOffset, base->massPose.position);
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        Quaternion inverse;
        base->massPose.rotation.conjugateInto(inverse);
        Vector3 offset;
        held->massPose.position.subtractInto(offset, base->massPose.position);
        offset = inverse.rotateVector(offset);
        Vector3 drift;
        offset.subtractInto(drift, startOffset);
        ASSERT_LT(drift.length(), 1e-3) << "step " << step;
        Quaternion relative;
        inverse.multiplyInto(relative, held->massPose.rotation);
        ASSERT_LT(turnOf(relative), 1e-3) << "step " << step;
    }
    EXPECT_GT(std::fabs(turnAbout(base, Vector3{0, 0, 1})), 0.1) << "the pair really moved";
}

enum class DriveKind { Position, Velocity, Orientation, AngularVelocity };

struct DriveCase {
    const char* name;
    DriveKind kind;
    float target;
};

class SixAxisDriveTest : public CoreJointTestScene, public testing::WithParamInterface<DriveCase> {};

// The joint axis is world y (the frame's x axis) and the body is free along or about it alone, driven by a
// spring-damper (or a damper for the velocity targets) towards the target.
TEST_P(SixAxisDriveTest, ADriveConvergesToItsTarget) {
    const DriveCase& c = GetParam();
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body = makePoint(Vector3{0, 0, 0}, 1.0f, 0.2f);
    SixAxisCoreDescriptor six;
    for (uint32_t& m : six.motion) {
        m = kJointMotionLocked;
    }
    const bool linear = c.kind == DriveKind::Position || c.kind == DriveKind::Velocity;
    six.motion[linear ? 0 : 3] = kJointMotionFree;
    JointDriveRecord drive;
    drive.driveType = c.kind == DriveKind::Position || c.kind == DriveKind::Orientation ? 1u : 2u;
    drive.spring = drive.driveType == 1u ? 40.0f : 0.0f;
    drive.damping = drive.driveType == 1u ? 12.0f : 30.0f;
    if (linear) {
        six.linearDrive[0] = drive;
    } else {
        six.twistDrive = drive;
    }
    const WorldJointFrame frame{Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 0, 0}};
    auto* joint = join<SixAxisCoreJoint>(kJointTypeSixAxis, describe(nullptr, body, frame), &six);
    ASSERT_NE(joint, nullptr);
    // Targets set after creation and before the first step reach the low level.
    switch (c.kind) {
    case DriveKind::Position:
        joint->setDrivePosition(Vector3{c.target, 0, 0});
        break;
    case DriveKind::Velocity:
        joint->setDriveLinearVelocity(Vector3{c.target, 0, 0});
        break;
    case DriveKind::Orientation:
        joint->setDriveOrientation(aboutAxis(Vector3{1, 0, 0}, c.target));
        break;
    case DriveKind::AngularVelocity:
        joint->setDriveAngularVelocity(Vector3{c.target, 0, 0});
        break;
    }
    for (int step = 0; step < 600; ++step) {
        stepOnce(dt);
    }
    switch (c.kind) {
    case DriveKind::Position:
        EXPECT_NEAR(body->massPose.position.y, c.target, 1e-2);
        break;
    case DriveKind::Velocity:
        EXPECT_NEAR(body->linearVelocity.y, c.target, 1e-2 * std::fabs(c.target));
        break;
    case DriveKind::Orientation:
        EXPECT_NEAR(turnAbout(body, Vector3{0, 1, 0}), c.target, 1e-2);
        break;
    case DriveKind::AngularVelocity:
        EXPECT_NEAR(body->angularVelocity.y, c.target, 1e-2 * std::fabs(c.target));
        break;
    }
    // The locked axes held.
    EXPECT_NEAR(body->massPose.position.x, 0.0, 1e-3);
    EXPECT_NEAR(body->massPose.position.z, 0.0, 1e-3);
}

const DriveCase kDriveCases[] = {
    {"PositionAlongTheAxis", DriveKind::Position, 0.3f},
    {"NegativePosition", DriveKind::Position, -0.2f},
    {"VelocityAlongTheAxis", DriveKind::Velocity, 0.5f},
    {"OrientationAboutTheAxis", DriveKind::Orientation, 0.4f},
    {"AngularVelocityAboutTheAxis", DriveKind::AngularVelocity, -1.5f},
};

INSTANTIATE_TEST_SUITE_P(Drives, SixAxisDriveTest, testing::ValuesIn(kDriveCases),
                         [](const testing::TestParamInfo<DriveCase>& info) {
                             return std::string(info.param.name);
                         });

// A slow velocity drive: the axis of the case is free (or limited, with its limit where the drive's travel
// reaches half way through the run), the others locked, and the target half the sleepy body's rest speed.
enum class SlowAxis { Linear, Twist, Swing };

struct SlowDriveCase {
    const char* name;
    SlowAxis axis;
    bool limited;
};

class SixAxisSlowDriveTest : public CoreJointTestScene, public testing::WithParamInterface<SlowDriveCase> {};

TEST_P(SixAxisSlowDriveTest, ADriveSlowerThanTheRestSpeedKeepsMovingItsBodyUntilALimitHoldsIt) {
    const SlowDriveCase& c = GetParam();
    constexpr int kSteps = 600;
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, 0, 0});
    const BodyCoreDescriptor sleepy =
        boxBodyDescriptor(Vector3{0.2f, 0.2f, 0.2f}, Vector3{0, 0, 0}, 1.0f, true);
    RigidBodyCore* body = makeBody(sleepy);
    const bool linear = c.axis == SlowAxis::Linear;
    const float speed =
        0.5f * std::sqrt(linear ? sleepy.sleepLinearVelocitySq : sleepy.sleepAngularVelocitySq);
    const float limit = speed * dt * (kSteps / 2);
    SixAxisCoreDescriptor six;
    for (uint32_t& m : six.motion) {
        m = kJointMotionLocked;
    }
    const int axis = c.axis == SlowAxis::Linear ? 0 : c.axis == SlowAxis::Twist ? 3 : 4;
    six.motion[axis] = c.limited ? kJointMotionLimited : kJointMotionFree;
    six.linearLimit.value = limit;
    six.twistLimitLow.value = -limit;
    six.twistLimitHigh.value = limit;
    six.swing1Limit.value = limit;
    JointDriveRecord drive;
    drive.driveType = 2u;
    drive.damping = 30.0f;
    six.linearDrive[0] = drive;
    six.twistDrive = drive;
    six.swingDrive = drive;
    // The frame's x axis (the twist axis and linear x) is world y, its y axis (swing 1) world x.
    const WorldJointFrame frame{Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 0, 0}};
    auto* joint = join<SixAxisCoreJoint>(kJointTypeSixAxis, describe(nullptr, body, frame), &six);
    ASSERT_NE(joint, nullptr);
    if (linear) {
        joint->setDriveLinearVelocity(Vector3{speed, 0, 0});
    } else {
        joint->setDriveAngularVelocity(c.axis == SlowAxis::Twist ? Vector3{speed, 0, 0}
                                                                 : Vector3{0, speed, 0});
    }
    // How far the body has gone along or about the driven axis.
    const auto travel = [&] {
        return linear ? double(body->massPose.position.y)
                      : turnAbout(body, c.axis == SlowAxis::Twist ? Vector3{0, 1, 0} : Vector3{1, 0, 0});
    };
    for (int step = 1; step <= kSteps; ++step) {
        stepOnce(dt);
        if (!c.limited || travel() < 0.95 * limit) {
            ASSERT_TRUE(body->isAwake()) << "step " << step << ", travel " << travel();
        }
    }
    if (c.limited) {
        // Held at its limit, the drive no longer moves the body, which goes to sleep.
        EXPECT_NEAR(travel(), limit, 0.05 * limit);
        EXPECT_FALSE(body->isAwake());
    } else {
        EXPECT_NEAR(travel(), speed * dt * kSteps, 0.02 * speed * dt * kSteps);
    }
}

const SlowDriveCase kSlowDriveCases[] = {
    {"Linear", SlowAxis::Linear, false}, {"LinearUpToItsLimit", SlowAxis::Linear, true},
    {"Twist", SlowAxis::Twist, false},   {"TwistUpToItsLimit", SlowAxis::Twist, true},
    {"Swing", SlowAxis::Swing, false},   {"SwingUpToItsLimit", SlowAxis::Swing, true},
};

INSTANTIATE_TEST_SUITE_P(Drives, SixAxisSlowDriveTest, testing::ValuesIn(kSlowDriveCases),
                         [](const testing::TestParamInfo<SlowDriveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ArticulatedCoreJointTest, AVelocityDriveLeavesASleepingBodyAsleep) {
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, 0, 0});
    BodyCoreDescriptor asleep = boxBodyDescriptor(Vector3{0.2f, 0.2f, 0.2f}, Vector3{0, 0, 0}, 1.0f, true);
    asleep.wakeCounter = 0.0f;
    RigidBodyCore* body = makeBody(asleep);
    ASSERT_FALSE(body->isAwake());
    SixAxisCoreDescriptor six;
    six.linearDrive[0].driveType = 2u;
    six.linearDrive[0].damping = 30.0f;
    six.driveTargetLinearVelocity = Vector3{0.1f, 0, 0};
    join(kJointTypeSixAxis, describe(nullptr, body, WorldJointFrame{}), &six);
    for (int step = 0; step < 60; ++step) {
        stepOnce(dt);
    }
    EXPECT_FALSE(body->isAwake());
    EXPECT_EQ(body->massPose.position.x, 0.0f);
}

// ---- projection ----

enum class ProjectSetUp { LinearMode, FullMode, NoMode, Kinematic, WithinDistance, LinearLimit, FirstBody };

struct ProjectCase {
    const char* name;
    ProjectSetUp setUp;
};

class SixAxisProjectionTest : public CoreJointTestScene, public testing::WithParamInterface<ProjectCase> {};

// Two bodies with an all-locked joint (or one limited linear axis), body 1 pulled 0.5 away and turned by
// 0.6 about the joint axis; projecting leaves exactly the tolerances of error, or nothing moves.
TEST_P(SixAxisProjectionTest, ProjectionLeavesAtMostTheToleratedError) {
    const ProjectCase& c = GetParam();
    const float distance = 0.1f, angle = 0.2f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* first = makePoint(Vector3{0, 0, 0});
    RigidBodyCore* second = makePoint(Vector3{1, 0, 0});
    SixAxisCoreDescriptor six;
    for (uint32_t& m : six.motion) {
        m = kJointMotionLocked;
    }
    six.projectionMode =
        c.setUp == ProjectSetUp::LinearMode ? 2u : (c.setUp == ProjectSetUp::NoMode ? 0u : 1u);
    six.projectionDistance = distance;
    six.projectionAngle = angle;
    // The joint axis is world x: the frame's x axis.
    const WorldJointFrame frame{Vector3{0.5f, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}};
    float limit = 0.0f;
    if (c.setUp == ProjectSetUp::LinearLimit) {
        six.motion[0] = kJointMotionLimited;
        six.linearLimit.value = limit = 0.2f;
    }
    auto* joint = join<SixAxisCoreJoint>(kJointTypeSixAxis, describe(first, second, frame), &six);
    ASSERT_NE(joint, nullptr);
    const float pull = c.setUp == ProjectSetUp::WithinDistance ? 0.08f : 0.5f;
    const float turn = c.setUp == ProjectSetUp::WithinDistance ? 0.15f : 0.6f;
    second->setMassPose(aboutAxis(Vector3{1, 0, 0}, turn), Vector3{1.0f + pull, 0, 0});
    if (c.setUp == ProjectSetUp::Kinematic) {
        second->bodyFlags |= kBodyKinematic;
    }
    const Vector3 before = second->massPose.position;
    const Quaternion beforeTurn = second->massPose.rotation;
    RigidBodyCore* moved = c.setUp == ProjectSetUp::FirstBody ? first : second;
    joint->projectBody(moved);
    // The separation of the second body from where the joint puts it (its start offset from the first).
    Quaternion inverse;
    first->massPose.rotation.conjugateInto(inverse);
    Vector3 offset;
    second->massPose.position.subtractInto(offset, first->massPose.position);
    offset = inverse.rotateVector(offset);
    Quaternion relative;
    inverse.multiplyInto(relative, second->massPose.rotation);
    const double separation = offset.x - 1.0;
    switch (c.setUp) {
    case ProjectSetUp::NoMode:
    case ProjectSetUp::Kinematic:
    case ProjectSetUp::WithinDistance:
        EXPECT_EQ(second->massPose.position.x, before.x);
        EXPECT_EQ(second->massPose.rotation.x, beforeTurn.x);
        EXPECT_EQ(first->massPose.position.length(), 0.0f);
        break;
    case ProjectSetUp::LinearMode:
        EXPECT_NEAR(separation, distance, 1e-5);
        EXPECT_EQ(second->massPose.rotation.x, beforeTurn.x) << "the linear mode keeps the orientation";
        break;
    case ProjectSetUp::FullMode:
    case ProjectSetUp::FirstBody:
        EXPECT_NEAR(separation, distance, 1e-5);
        EXPECT_NEAR(turnOf(relative), angle, 1e-4);
        if (c.setUp == ProjectSetUp::FirstBody) {
            EXPECT_EQ(second->massPose.position.x, before.x) << "the other body stays";
        }
        break;
    case ProjectSetUp::LinearLimit:
        EXPECT_NEAR(separation, limit + distance, 1e-5);
        break;
    }
}

const ProjectCase kProjectCases[] = {
    {"LinearModeMovesThePositionOnly", ProjectSetUp::LinearMode},
    {"FullModeTurnsBackToTheAngleTolerance", ProjectSetUp::FullMode},
    {"NoModeMovesNothing", ProjectSetUp::NoMode},
    {"AKinematicBodyIsNotMoved", ProjectSetUp::Kinematic},
    {"AnErrorWithinTheTolerancesIsKept", ProjectSetUp::WithinDistance},
    {"ALimitedAxisProjectsToItsLimit", ProjectSetUp::LinearLimit},
    {"TheFirstBodyCanBeTheMovedOne", ProjectSetUp::FirstBody},
};

INSTANTIATE_TEST_SUITE_P(Cases, SixAxisProjectionTest, testing::ValuesIn(kProjectCases),
                         [](const testing::TestParamInfo<ProjectCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ArticulatedCoreJointTest, AStretchedSixAxisJointUnderTheStepIsProjectedBackWithinItsDistance) {
    const float dt = 1.0f / 60.0f, distance = 0.02f;
    makeStepScene(Vector3{0, -kGravity, 0});
    // A heavy bob hung from the world at 1 m, yanked sideways each step.
    RigidBodyCore* bob = makePoint(Vector3{0, -1, 0}, 5.0f, 0.1f);
    SixAxisCoreDescriptor six;
    six.motion[0] = six.motion[1] = six.motion[2] = kJointMotionLocked;
    six.projectionMode = 2;
    six.projectionDistance = distance;
    auto* joint = join<SixAxisCoreJoint>(kJointTypeSixAxis, describe(nullptr, bob, WorldJointFrame{}), &six);
    ASSERT_NE(joint, nullptr);
    for (int step = 0; step < 120; ++step) {
        const Vector3 yank{400.0f, 0, 0};
        bob->addForce(&yank, nullptr, kForceModeAcceleration);
        stepOnce(dt);
        joint->projectBody(bob);
        const Vector3 gap = joint->anchorSeparation(joint->getAnchorInMass(0), joint->getAnchorInMass(1));
        ASSERT_LE(gap.length(), distance + 1e-5) << "step " << step;
    }
}

// ---- the spherical joint ----

TEST_F(ArticulatedCoreJointTest, ASphericalSwingConeIsNeverExceededBeyondTheTolerance) {
    const float dt = 1.0f / 60.0f, cone = 0.5f;
    makeStepScene(Vector3{0, -kGravity, 0});
    RigidBodyCore* bob = makePoint(Vector3{0, -1, 0}, 1.0f, 0.1f);
    SphericalCoreDescriptor ball;
    ball.flags = kSphericalSwingLimitEnabled;
    ball.swingLimit.value = cone;
    // The joint axis (and the swing axis) points down at the bob.
    const WorldJointFrame frame{Vector3{0, 0, 0}, Vector3{0, -1, 0}, Vector3{1, 0, 0}};
    join(kJointTypeSpherical, describe(nullptr, bob, frame), &ball);
    bob->setLinearVelocity(Vector3{2.0f, 0.0f, 1.0f});
    const double tolerance = positionTolerance() + 1e-3;
    double widest = 0.0;
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        const Vector3& p = bob->massPose.position;
        const double swing = std::acos(std::min(1.0, -double(p.y) / double(p.length())));
        widest = std::max(widest, swing);
        ASSERT_LE(swing, cone + tolerance) << "step " << step;
        ASSERT_NEAR(p.length(), 1.0, 1e-2) << "the anchors stay together";
    }
    EXPECT_GT(widest, cone - 0.05) << "the bob reached the cone";
}

TEST_F(ArticulatedCoreJointTest, ASphericalTwistRangeIsNeverExceededBeyondTheTolerance) {
    const float dt = 1.0f / 60.0f, low = -0.3f, high = 0.5f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body = makePoint(Vector3{0, 0, 0}, 1.0f, 0.2f);
    SphericalCoreDescriptor ball;
    // The swing locked (a zero cone), so the torque about the axis meets the twist limits alone.
    ball.flags = kSphericalTwistLimitEnabled | kSphericalSwingLimitEnabled;
    ball.twistLimitLow.value = low;
    ball.twistLimitHigh.value = high;
    // Twist about the swing axis, world z.
    join(kJointTypeSpherical, describe(nullptr, body, WorldJointFrame{}), &ball);
    const double tolerance = positionTolerance() + 1e-3;
    double lowest = 0.0, highest = 0.0;
    for (int step = 1; step <= 600; ++step) {
        // A torque about z that turns one way for the first half, the other way after.
        const Vector3 torque{0, 0, step <= 300 ? 1.0f : -1.0f};
        body->addForce(nullptr, &torque, kForceModeAcceleration);
        stepOnce(dt);
        const double twist = turnAbout(body, Vector3{0, 0, 1});
        lowest = std::min(lowest, twist);
        highest = std::max(highest, twist);
        ASSERT_LE(twist, high + tolerance) << "step " << step;
        ASSERT_GE(twist, low - tolerance) << "step " << step;
    }
    EXPECT_GT(highest, high - 0.05);
    EXPECT_LT(lowest, low + 0.05);
}

TEST_F(ArticulatedCoreJointTest, SphericalProjectionPullsEitherBodyToTheProjectionDistance) {
    makeStepScene(Vector3{0, 0, 0});
    for (int moved = 0; moved < 2; ++moved) {
        // Each pair 5 apart along z.
        const float z = 5.0f * float(moved);
        RigidBodyCore* first = makePoint(Vector3{0, 0, z});
        RigidBodyCore* second = makePoint(Vector3{1, 0, z});
        SphericalCoreDescriptor ball;
        ball.projectionMode = 1;
        ball.projectionDistance = 0.1f;
        auto* joint = join<SphericalCoreJoint>(
            kJointTypeSpherical, describe(first, second, WorldJointFrame{Vector3{0.5f, 0, z}}), &ball);
        ASSERT_NE(joint, nullptr);
        second->setMassPosition(Vector3{1.3f, 0.4f, z});
        const Quaternion turnBefore = second->massPose.rotation;
        joint->projectBody(moved == 0 ? first : second);
        Vector3 gap;
        second->massPose.position.subtractInto(gap, first->massPose.position);
        gap.subtractInPlace(Vector3{1, 0, 0});
        EXPECT_NEAR(gap.length(), 0.1, 1e-5) << "moved body " << moved;
        // Along the separation: the gap keeps its direction (0.3, 0.4) / 0.5.
        EXPECT_NEAR(gap.x / gap.length(), 0.6, 1e-4);
        EXPECT_EQ(second->massPose.rotation.w, turnBefore.w);
        // Within the distance nothing moves.
        const Vector3 kept = second->massPose.position;
        joint->projectBody(second);
        EXPECT_NEAR(second->massPose.position.x, kept.x, 1e-6);
    }
}

// ---- the pulley joint ----

TEST_F(ArticulatedCoreJointTest, PulleyRowsFollowTheRopeAndTheMotorOfEachPresentBody) {
    makeStepScene(Vector3{0, 0, 0});
    recordCalls();
    RigidBodyCore* first = makePoint(Vector3{-1, 0, 0});
    RigidBodyCore* second = makePoint(Vector3{1, 0, 0});
    PulleyCoreDescriptor rope;
    rope.pulley[0] = Vector3{-1, 2, 0};
    rope.pulley[1] = Vector3{1, 2, 0};
    rope.restLength = 5.0f; // slack: the segments are 2 + 2
    JointCoreDescriptor d = describe(first, second, WorldJointFrame{});
    d.localAnchor[0].setZero();
    d.localAnchor[1].setZero();
    auto* pulley = join<PulleyCoreJoint>(kJointTypePulley, d, &rope);
    ASSERT_NE(pulley, nullptr);
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(jointCallRecord().liveRows.size(), 0u) << "a slack rope has no row";
    pulley->setFlags(kPulleyRigid);
    pulley->setRestLength(4.0f);
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(jointCallRecord().liveRows.size(), 0u) << "a rope at its rest length has none, rigid or not";
    pulley->setRestLength(3.5f);
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(jointCallRecord().liveRows.size(), 1u) << "a taut rope has its row";
    pulley->setMotor(JointMotorValues{1.0f, 50.0f, 0});
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(jointCallRecord().liveRows.size(), 3u) << "the rope and a motor row per body";
    EXPECT_EQ(jointCallRecord().nullHandleCalls + jointCallRecord().unknownHandleCalls, 0u);

    // With the world on one side only the present body's motor row exists.
    RigidBodyCore* third = makePoint(Vector3{3, 0, 0});
    JointCoreDescriptor oneSided = describe(nullptr, third, WorldJointFrame{});
    oneSided.localAnchor[0] = Vector3{5, 0, 0};
    oneSided.localAnchor[1].setZero();
    PulleyCoreDescriptor wound;
    wound.pulley[0] = Vector3{5, 2, 0};
    wound.pulley[1] = Vector3{3, 2, 0};
    wound.restLength = 10.0f;
    wound.flags = kPulleyMotorEnabled;
    wound.motor = JointMotorValues{1.0f, 50.0f, 0};
    auto* single = join<PulleyCoreJoint>(kJointTypePulley, oneSided, &wound);
    ASSERT_NE(single, nullptr);
    stepOnce(1.0f / 60.0f);
    EXPECT_EQ(single->getMotorRow(0), 0u);
    EXPECT_NE(single->getMotorRow(1), 0u);
    EXPECT_EQ(single->getRopeRow(), 0u);
}

// A creation refused at each of the joint's handles in turn: the refused one alone is made at the next
// step, nothing leaks and no call reaches a null or dead handle.
TEST_F(ArticulatedCoreJointTest, ARefusedCreationIsRetriedAloneAtTheNextStep) {
    struct Case {
        int32_t type;
        uint32_t handles;
    };
    for (const Case c :
         {Case{kJointTypeSixAxis, 1}, Case{kJointTypeSpherical, 1}, Case{kJointTypePulley, 3}}) {
        for (uint32_t refused = 0; refused < c.handles; ++refused) {
            makeStepScene(Vector3{0, 0, 0});
            recordCalls();
            jointCallRecord() = JointCallRecord{};
            jointCallRecord().failAttempt = int32_t(refused);
            RigidBodyCore* first = makePoint(Vector3{-1, 0, 0});
            RigidBodyCore* second = makePoint(Vector3{1, 0, 0});
            JointCoreDescriptor d = describe(first, second, WorldJointFrame{});
            d.localAnchor[0].setZero();
            d.localAnchor[1].setZero();
            SixAxisCoreDescriptor six;
            SphericalCoreDescriptor ball;
            PulleyCoreDescriptor rope;
            rope.pulley[0] = Vector3{-1, 2, 0};
            rope.pulley[1] = Vector3{1, 2, 0};
            rope.restLength = 3.5f; // taut: the rope row exists
            rope.flags = kPulleyMotorEnabled;
            rope.motor = JointMotorValues{0.5f, 10.0f, 0};
            const void* record = c.type == kJointTypeSixAxis     ? static_cast<const void*>(&six)
                                 : c.type == kJointTypeSpherical ? static_cast<const void*>(&ball)
                                                                 : static_cast<const void*>(&rope);
            auto* joint = join<CoreJointKind>(c.type, d, record);
            ASSERT_NE(joint, nullptr);
            stepOnce(1.0f / 60.0f);
            const JointCallRecord& r = jointCallRecord();
            EXPECT_EQ(r.liveRows.size() + r.liveSolverJoints.size(), c.handles - 1)
                << "type " << c.type << ", refused " << refused;
            uint32_t empty = 0;
            for (uint32_t i = 0; i < c.handles; ++i) {
                empty += joint->getHandle(i) == 0 ? 1u : 0u;
            }
            EXPECT_EQ(empty, 1u) << "the refused handle stays null";
            stepOnce(1.0f / 60.0f);
            EXPECT_EQ(r.liveRows.size() + r.liveSolverJoints.size(), c.handles);
            EXPECT_EQ(r.creationAttempts, c.handles + 1) << "only the refused one is made again";
            for (uint32_t i = 0; i < c.handles; ++i) {
                EXPECT_NE(joint->getHandle(i), 0u);
            }
            EXPECT_EQ(r.nullHandleCalls, 0u);
            EXPECT_EQ(r.unknownHandleCalls, 0u);
            destroyCoreJoint(joint);
            joints.clear();
            EXPECT_TRUE(r.liveRows.empty() && r.liveSolverJoints.empty()) << "nothing leaks";
            setJointSolverCalls(nullptr);
            releaseStepScene();
        }
    }
}

TEST_F(ArticulatedCoreJointTest, APulleyRopeNeverGrowsPastItsRestLengthPlusTheTolerance) {
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, -kGravity, 0});
    const Vector3 pulleys[2] = {{-1, 2, 0}, {1, 2, 0}};
    RigidBodyCore* light = makePoint(Vector3{-1, 0, 0}, 1.0f, 0.1f);
    RigidBodyCore* heavy = makePoint(Vector3{1, 0.5f, 0}, 3.0f, 0.1f);
    PulleyCoreDescriptor rope;
    rope.pulley[0] = pulleys[0];
    rope.pulley[1] = pulleys[1];
    rope.restLength = 3.5f; // the segments are 2 and 1.5
    JointCoreDescriptor d = describe(light, heavy, WorldJointFrame{});
    d.localAnchor[0].setZero();
    d.localAnchor[1].setZero();
    join(kJointTypePulley, d, &rope);
    const auto segment = [&](const RigidBodyCore* body, int i) {
        Vector3 u;
        pulleys[i].subtractInto(u, body->massPose.position);
        return double(u.length());
    };
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        ASSERT_LE(segment(light, 0) + segment(heavy, 1), rope.restLength + positionTolerance() + 1e-4)
            << "step " << step;
        if (segment(light, 0) < 0.3) {
            break; // the light body reached its pulley
        }
    }
    // The heavy side went down and pulled the light one up.
    EXPECT_GT(segment(heavy, 1), 1.5 + 0.5);
    EXPECT_LT(segment(light, 0), 2.0 - 0.5);
}

TEST_F(ArticulatedCoreJointTest, AOneSidedPulleyMotorSlowsToAStopAsItsSegmentReachesZero) {
    const float dt = 1.0f / 60.0f, speed = 0.5f, restLength = 2.0f;
    makeStepScene(Vector3{0, -kGravity, 0});
    // The body winds itself up against gravity towards pulley 0 at (0, 1, 0); the other side is a world
    // anchor. A free-spinning motor only pulls, and gravity brakes the body when the motor slows.
    RigidBodyCore* body = makePoint(Vector3{0, 0, 0}, 1.0f, 0.05f);
    JointCoreDescriptor d = describe(body, nullptr, WorldJointFrame{});
    d.localAnchor[0].setZero();
    d.localAnchor[1] = Vector3{3, 0.5f, 0};
    PulleyCoreDescriptor rope;
    rope.pulley[0] = Vector3{0, 1, 0};
    rope.pulley[1] = Vector3{3, 1, 0};
    rope.restLength = restLength; // segments 1 + 0.5: slack while it winds
    rope.flags = kPulleyMotorEnabled;
    rope.motor = JointMotorValues{speed, 1000.0f, 1}; // free spin: the motor only winds
    join(kJointTypePulley, d, &rope);
    const float ramp = restLength * kPulleyMotorRampFraction;
    double l0 = 1.0, v = 0.0;
    for (int step = 1; step <= 600; ++step) {
        // The motor's speed for this step, from the segment at its start: full above the ramp, its share of
        // the ramp within it. The motor cannot brake, so the body keeps at least its speed less a step of
        // gravity.
        const double target = speed * std::min(1.0, l0 / ramp);
        const double previous = v;
        stepOnce(dt);
        l0 = 1.0 - body->massPose.position.y;
        v = body->linearVelocity.y;
        ASSERT_GT(l0, 0.0) << "the body never reaches its pulley, step " << step;
        ASSERT_LE(v, std::max(target, previous - kGravity * dt) + 1e-3) << "step " << step;
        if (l0 > ramp + speed * dt) {
            ASSERT_NEAR(v, target, 0.05 * speed) << "step " << step;
        }
    }
    EXPECT_LT(body->linearVelocity.length(), 0.05) << "the motor has stopped";
}

TEST_F(ArticulatedCoreJointTest, APulleyMotorSlowerThanTheRestSpeedKeepsWindingItsBodyToTheEndOfItsRope) {
    const float dt = 1.0f / 60.0f, restLength = 2.0f;
    makeStepScene(Vector3{0, -kGravity, 0});
    // As above: the body winds itself up towards pulley 0 at (0, 1, 0), here at half its rest speed.
    const BodyCoreDescriptor sleepy =
        boxBodyDescriptor(Vector3{0.05f, 0.05f, 0.05f}, Vector3{0, 0, 0}, 1.0f, true);
    RigidBodyCore* body = makeBody(sleepy);
    const float speed = 0.5f * std::sqrt(sleepy.sleepLinearVelocitySq);
    JointCoreDescriptor d = describe(body, nullptr, WorldJointFrame{});
    d.localAnchor[0].setZero();
    d.localAnchor[1] = Vector3{3, 0.5f, 0};
    PulleyCoreDescriptor rope;
    rope.pulley[0] = Vector3{0, 1, 0};
    rope.pulley[1] = Vector3{3, 1, 0};
    rope.restLength = restLength;
    rope.flags = kPulleyMotorEnabled;
    rope.motor = JointMotorValues{speed, 1000.0f, 1};
    join(kJointTypePulley, d, &rope);
    // Within the ramp the motor's speed falls with the segment left, so the segment shrinks by the factor
    // exp(-speed t / ramp): the run lasts the full-speed travel and the ramp's fall to a thousandth.
    const double ramp = restLength * kPulleyMotorRampFraction;
    const int steps = int(((1.0 - ramp) / speed + std::log(1000.0) * ramp / speed) / dt);
    double l0 = 1.0;
    for (int step = 1; step <= steps; ++step) {
        stepOnce(dt);
        l0 = 1.0 - body->massPose.position.y;
        if (l0 > 0.05 * ramp) {
            ASSERT_TRUE(body->isAwake()) << "step " << step << ", segment " << l0;
        }
    }
    // Stopped at the end of its rope, the motor lets the body sleep.
    EXPECT_LT(l0, 0.05 * ramp);
    EXPECT_FALSE(body->isAwake());
}

// ---- debug drawing ----

struct DrawnLine {
    Vector3 from;
    Vector3 to;
    uint32_t colour;
};

class RecordingDrawer final : public DebugRenderer {
public:
    void addLine(const Vector3& from, const Vector3& to, uint32_t colour) override {
        lines.push_back(DrawnLine{from, to, colour & 0xFFFFFFu});
    }
    void addCircle(uint32_t segments, const Matrix3x4&, uint32_t colour, float radius, bool) override {
        circles.push_back({segments, colour & 0xFFFFFFu, radius});
    }
    // The count of lines of the colour, and of those of the length.
    size_t count(uint32_t colour) const {
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const DrawnLine& l) { return l.colour == colour; }));
    }
    size_t countOfLength(uint32_t colour, float length) const {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const DrawnLine& l) {
            Vector3 d;
            l.to.subtractInto(d, l.from);
            return l.colour == colour && std::fabs(d.length() - length) < 1e-4f;
        }));
    }
    struct Circle {
        uint32_t segments;
        uint32_t colour;
        float radius;
    };
    std::vector<DrawnLine> lines;
    std::vector<Circle> circles;
};

enum class DrawSetUp {
    Cylindrical,
    PointOnLine,
    PointInPlane,
    Hinge,
    SphericalFrames,
    SphericalTwist,
    SphericalConeInside,
    SphericalConeOutside,
    SixAxisFrames,
    SixAxisLinearOne,
    SixAxisLinearTwo,
    SixAxisLinearThree,
    SixAxisTwist,
    SixAxisSwingArc,
    SixAxisSwingCone,
    SixAxisSwingBand,
    SixAxisOrientationDrive
};

// Expected primitives: a colour, how many lines of it, and of what length (0: any).
struct DrawnCount {
    uint32_t colour;
    size_t lines;
    float length;
};

struct DrawCase {
    const char* name;
    DrawSetUp setUp;
    std::vector<DrawnCount> expected;
    size_t totalLines;
    size_t circles; // of 20 segments each
};

constexpr float kAxisSize = 2.0f * 0.5f;   // parameter 9 x parameter 27
constexpr float kLimitSize = 0.25f * 2.0f; // parameter 29 x parameter 9

const DrawCase kDrawCases[] = {
    {"Cylindrical", DrawSetUp::Cylindrical, {{0x202090, 1, kAxisSize}, {0x5050E0, 1, kAxisSize}}, 2, 0},
    {"PointOnLine",
     DrawSetUp::PointOnLine,
     {{0xFF0000, 1, 2 * kAxisSize},
      {0x00FF00, 1, 2 * kAxisSize},
      {0x0000FF, 1, 2 * kAxisSize},
      {0xFFFFFF, 1, 2 * kAxisSize},
      {0xCF0000, 1, 2 * kAxisSize},
      {0x00CF00, 1, 2 * kAxisSize},
      {0x0000CF, 1, 2 * kAxisSize}},
     7,
     0},
    {"PointInPlane", DrawSetUp::PointInPlane, {{0xFFFFFF, 1, kAxisSize}, {0x0000CF, 1, 2 * kAxisSize}}, 7, 0},
    {"HingeDrawsNothing", DrawSetUp::Hinge, {}, 0, 0},
    {"SphericalFrames",
     DrawSetUp::SphericalFrames,
     {{0x902020, 1, kAxisSize},
      {0x209020, 1, kAxisSize},
      {0x202090, 1, kAxisSize},
      {0xE05050, 1, kAxisSize},
      {0x50E050, 1, kAxisSize},
      {0x5050E0, 1, kAxisSize},
      {0xFFFF00, 1, 0.0f}},
     7,
     0},
    // 12 arc segments and the two end lines in red, the pointer towards the current twist.
    {"SphericalTwistArc",
     DrawSetUp::SphericalTwist,
     {{0xFF0000, 14, 0.0f}, {0xFF00D0, 1, kLimitSize}},
     7 + 15,
     0},
    // The actor-1 axis pointer, 24 rim lines and 24 spokes, red inside the cone.
    {"SphericalConeInside",
     DrawSetUp::SphericalConeInside,
     {{0xFF0000, 48, 0.0f}, {0xFF00D0, 1, kLimitSize}},
     7 + 49,
     0},
    {"SphericalConeOutside",
     DrawSetUp::SphericalConeOutside,
     {{0xFF0000, 24, 0.0f}, {0xFFD000, 24, 0.0f}, {0xFF00D0, 1, kLimitSize}},
     7 + 49,
     0},
    {"SixAxisFrames",
     DrawSetUp::SixAxisFrames,
     {{0x902020, 1, kAxisSize},
      {0x209020, 1, kAxisSize},
      {0x202090, 1, kAxisSize},
      {0xE05050, 1, kAxisSize},
      {0x50E050, 1, kAxisSize},
      {0x5050E0, 1, kAxisSize},
      {0xFFFF00, 1, 0.0f}},
     7,
     0},
    {"SixAxisOneLinearLimit", DrawSetUp::SixAxisLinearOne, {{0xFF0000, 1, 2 * 0.3f}}, 8, 0},
    {"SixAxisTwoLinearLimits", DrawSetUp::SixAxisLinearTwo, {}, 7, 1},
    {"SixAxisThreeLinearLimits", DrawSetUp::SixAxisLinearThree, {}, 7, 2},
    {"SixAxisTwistArc", DrawSetUp::SixAxisTwist, {{0xFF0000, 20, 0.0f}}, 7 + 20, 0},
    {"SixAxisSwingArc", DrawSetUp::SixAxisSwingArc, {{0xFF0000, 20, 0.0f}}, 7 + 20, 0},
    {"SixAxisSwingCone", DrawSetUp::SixAxisSwingCone, {{0xFF0000, 40, 0.0f}}, 7 + 40, 0},
    {"SixAxisSwingBand", DrawSetUp::SixAxisSwingBand, {}, 7, 2},
    {"SixAxisOrientationDrive",
     DrawSetUp::SixAxisOrientationDrive,
     {{0xF06060, 1, 1.5f * kAxisSize}, {0x60F060, 1, 1.5f * kAxisSize}, {0x6060F0, 1, 1.5f * kAxisSize}},
     10,
     0},
};

class JointDrawingTest : public CoreJointTestScene, public testing::WithParamInterface<DrawCase> {
protected:
    void SetUp() override {
        CoreJointTestScene::SetUp();
        for (uint32_t id : {9u, 27u, 29u}) {
            saved.push_back(getSdkParameter(id));
        }
        setSdkParameter(9, 2.0f);
        setSdkParameter(27, 0.5f);
        setSdkParameter(29, 0.25f);
    }
    void TearDown() override {
        setSdkParameter(9, saved[0]);
        setSdkParameter(27, saved[1]);
        setSdkParameter(29, saved[2]);
        CoreJointTestScene::TearDown();
    }

    std::vector<float> saved;

    JointCore* joinDrawn(const DrawCase& c, uint32_t flags) {
        if (stepScene == nullptr) {
            makeStepScene(Vector3{0, 0, 0});
        }
        RigidBodyCore* first = makePoint(Vector3{-0.5f, 0, 0});
        RigidBodyCore* second = makePoint(Vector3{0.5f, 0.2f, 0});
        JointCoreDescriptor d = describe(first, second, WorldJointFrame{});
        d.jointFlags = flags;
        SixAxisCoreDescriptor six;
        SphericalCoreDescriptor ball;
        switch (c.setUp) {
        case DrawSetUp::Cylindrical:
            return join(kJointTypeCylindrical, d);
        case DrawSetUp::PointOnLine:
            return join(kJointTypePointOnLine, d);
        case DrawSetUp::PointInPlane:
            return join(kJointTypePointInPlane, d);
        case DrawSetUp::Hinge:
            return join(kJointTypeHinge, d);
        case DrawSetUp::SphericalFrames:
            return join(kJointTypeSpherical, d, &ball);
        case DrawSetUp::SphericalTwist:
            ball.flags = kSphericalTwistLimitEnabled;
            ball.twistLimitLow.value = -0.4f;
            ball.twistLimitHigh.value = 0.6f;
            return join(kJointTypeSpherical, d, &ball);
        case DrawSetUp::SphericalConeInside:
        case DrawSetUp::SphericalConeOutside:
            ball.flags = kSphericalSwingLimitEnabled;
            ball.swingLimit.value = 0.5f;
            // Actor 1's axis tilted from the swing axis (world z) by 0.2 or 0.8.
            d.localOrientation[1] =
                frameOf(Vector3{1, 0, 0},
                        Vector3{0, std::sin(c.setUp == DrawSetUp::SphericalConeInside ? 0.2f : 0.8f),
                                std::cos(c.setUp == DrawSetUp::SphericalConeInside ? 0.2f : 0.8f)});
            return join(kJointTypeSpherical, d, &ball);
        case DrawSetUp::SixAxisFrames:
            break;
        case DrawSetUp::SixAxisLinearOne:
            six.motion[1] = kJointMotionLimited;
            six.linearLimit.value = 0.3f;
            break;
        case DrawSetUp::SixAxisLinearTwo:
            six.motion[0] = six.motion[2] = kJointMotionLimited;
            six.linearLimit.value = 0.3f;
            break;
        case DrawSetUp::SixAxisLinearThree:
            six.motion[0] = six.motion[1] = six.motion[2] = kJointMotionLimited;
            six.linearLimit.value = 0.3f;
            break;
        case DrawSetUp::SixAxisTwist:
            six.motion[3] = kJointMotionLimited;
            six.twistLimitLow.value = -0.5f;
            six.twistLimitHigh.value = 0.5f;
            break;
        case DrawSetUp::SixAxisSwingArc:
            six.motion[4] = kJointMotionLimited;
            six.motion[5] = kJointMotionLocked;
            six.swing1Limit.value = 0.4f;
            break;
        case DrawSetUp::SixAxisSwingCone:
            six.motion[4] = six.motion[5] = kJointMotionLimited;
            six.swing1Limit.value = 0.4f;
            six.swing2Limit.value = 0.7f;
            break;
        case DrawSetUp::SixAxisSwingBand:
            six.motion[4] = kJointMotionLimited;
            six.swing1Limit.value = 0.4f;
            break;
        case DrawSetUp::SixAxisOrientationDrive:
            six.swingDrive.driveType = 1;
            six.driveTargetOrientation = aboutAxis(Vector3{0, 1, 0}, 0.3f);
            break;
        }
        return join(kJointTypeSixAxis, d, &six);
    }
};

TEST_P(JointDrawingTest, EachTypeDrawsItsFramesAndLimits) {
    const DrawCase& c = GetParam();
    JointCore* joint = joinDrawn(c, 2u);
    ASSERT_NE(joint, nullptr);
    RecordingDrawer drawer;
    joint->visualize(drawer);
    for (const DrawnCount& e : c.expected) {
        if (e.length > 0.0f) {
            EXPECT_EQ(drawer.countOfLength(e.colour, e.length), e.lines) << std::hex << e.colour;
        } else {
            EXPECT_EQ(drawer.count(e.colour), e.lines) << std::hex << e.colour;
        }
    }
    EXPECT_EQ(drawer.lines.size(), c.totalLines);
    ASSERT_EQ(drawer.circles.size(), c.circles);
    for (const RecordingDrawer::Circle& circle : drawer.circles) {
        EXPECT_EQ(circle.segments, 20u);
        EXPECT_EQ(circle.colour, 0xFF0000u);
    }
    if (c.setUp == DrawSetUp::SixAxisLinearTwo) {
        EXPECT_FLOAT_EQ(drawer.circles[0].radius, 0.3f);
    }
}

TEST_P(JointDrawingTest, NothingIsDrawnWithoutTheDrawFlagAndEachParameterGatesItsPart) {
    const DrawCase& c = GetParam();
    JointCore* hidden = joinDrawn(c, 0u);
    ASSERT_NE(hidden, nullptr);
    RecordingDrawer none;
    hidden->visualize(none);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.circles.empty());
    // Without the limit parameter only the frames are left; without the frame parameter only the limits.
    JointCore* shown = joinDrawn(c, 2u);
    setSdkParameter(29, 0.0f);
    RecordingDrawer framesOnly;
    shown->visualize(framesOnly);
    EXPECT_TRUE(framesOnly.circles.empty());
    const bool framedType = c.setUp != DrawSetUp::Hinge;
    EXPECT_EQ(framesOnly.lines.empty(), !framedType);
    setSdkParameter(29, 0.25f);
    setSdkParameter(27, 0.0f);
    RecordingDrawer limitsOnly;
    shown->visualize(limitsOnly);
    for (const DrawnLine& l : limitsOnly.lines) {
        EXPECT_TRUE(l.colour == 0xFF0000u || l.colour == 0xFFD000u || l.colour == 0xFF00D0u)
            << std::hex << l.colour;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, JointDrawingTest, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo::physicssdk::geometrytest::articulated
