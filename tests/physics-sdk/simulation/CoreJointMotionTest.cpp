// Covers what the core joint classes make bodies do under the real step: a hinge pendulum's small-angle
// period against 2 pi sqrt(L / g) and its hinge angle against the body's own turn; hinge limits (a range
// and the locked case) holding the angle within the position tolerance; the hinge motor reaching its
// target speed either way; the hinge spring settling at its target; hinge projection bringing a moved or
// tilted body back to the projection distance and angle (a table); a distance rod keeping its length and
// a rope-and-strut band staying in its range while the body swings; a fixed joint (to the world on either
// side, and between two bodies) keeping the relative pose under gravity; a fixed joint or slider taking
// its rest pose again when a body's mass frame changes; a fixed joint breaking in the first step
// its row impulse reaches the break force (one break event, its rows gone); and a table of joint type x
// pushed degree of freedom for the slider, cylindrical, point-on-line and point-in-plane joints: a push
// moves the body as a free body would on the free axes and not at all on the others.

#include "CoreJointTestScene.h"

#include <string>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kGravity = 9.81f;

// Half the side of the cubes the tests swing on their joints. A cube much smaller than its distance from
// the pivot leaves the solver's rows badly conditioned (its own turn takes almost none of the push).
constexpr float kBobHalf = 0.1f;
// Half the side of the cubes that turn on a hinge at one edge's distance from their centre.
constexpr float kCubeHalf = 0.25f;

using CoreJointMotionTest = CoreJointTestScene;

TEST_F(CoreJointMotionTest, AHingePendulumSwingsWithTheSmallAnglePeriod) {
    const float length = 1.0f, dt = 1.0f / 240.0f, start = 0.08f;
    makeStepScene(Vector3{0, -kGravity, 0});
    // The bob hangs below the pivot at the origin, turned by the start angle about z; its own inertia
    // (a cube of side 0.2) lengthens the period by a third of a percent.
    RigidBodyCore* bob =
        makePoint(Vector3{length * std::sin(start), -length * std::cos(start), 0}, 1.0f, kBobHalf);
    auto* hinge = join<HingeCoreJoint>(kJointTypeHinge, describe(nullptr, bob, WorldJointFrame{}));
    ASSERT_NE(hinge, nullptr);
    // Upward crossings of x = 0, interpolated within the step.
    std::vector<double> crossings;
    double previous = bob->massPose.position.x;
    for (int step = 1; step <= 240 * 7; ++step) {
        stepOnce(dt);
        const double x = bob->massPose.position.x;
        if (previous < 0.0 && x >= 0.0) {
            crossings.push_back(dt * (step - 1 + previous / (previous - x)));
        }
        previous = x;
        // The hinge angle is the bob's own turn about z.
        ASSERT_NEAR(hinge->getAngle(), turnAbout(bob, Vector3{0, 0, 1}), 1e-5) << "step " << step;
    }
    ASSERT_GE(crossings.size(), 3u);
    const double period = (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    const double expected = 2.0 * kPi * std::sqrt(double(length) / kGravity);
    EXPECT_NEAR(period, expected, 0.02 * expected);
    // The bob stays on its circle about the pivot.
    EXPECT_NEAR(bob->massPose.position.length(), length, 1e-3);
}

struct HingeLimitCase {
    const char* name;
    float low;
    float high;
};

class CoreJointHingeLimitTest : public CoreJointTestScene,
                                public testing::WithParamInterface<HingeLimitCase> {};

TEST_P(CoreJointHingeLimitTest, TheHingeAngleStaysWithinItsLimitsUpToThePositionTolerance) {
    const HingeLimitCase& c = GetParam();
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, -kGravity, 0});
    // A cube level with the pivot at angle 0 about z, falling towards -pi/2.
    RigidBodyCore* bob = makePoint(Vector3{2 * kCubeHalf, 0, 0}, 1.0f, kCubeHalf);
    HingeCoreDescriptor record;
    record.flags = kHingeLimitEnabled;
    record.limitLow.value = c.low;
    record.limitHigh.value = c.high;
    auto* hinge = join<HingeCoreJoint>(kJointTypeHinge, describe(nullptr, bob, WorldJointFrame{}), &record);
    ASSERT_NE(hinge, nullptr);
    const double tolerance = positionTolerance() + 1e-3;
    const bool locked = c.low >= c.high;
    double lowest = 0.0;
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        const double angle = turnAbout(bob, Vector3{0, 0, 1});
        lowest = std::min(lowest, angle);
        // A locked hinge starts away from its angle and is pulled there over the first second.
        if (!locked || step > 60) {
            ASSERT_GE(angle, c.low - tolerance) << "step " << step;
            ASSERT_LE(angle, (locked ? c.low : c.high) + tolerance) << "step " << step;
        }
    }
    // Gravity took the bob down to the low limit (or holds it at the locked angle).
    EXPECT_NEAR(turnAbout(bob, Vector3{0, 0, 1}), c.low, tolerance);
}

const HingeLimitCase kHingeLimitCases[] = {
    {"NarrowRange", -0.3f, 0.5f},
    {"WideRange", -1.2f, 0.2f},
    {"Locked", 0.4f, 0.4f},
    {"LowAboveHighLocksAtLow", 0.25f, -0.5f},
};

INSTANTIATE_TEST_SUITE_P(Ranges, CoreJointHingeLimitTest, testing::ValuesIn(kHingeLimitCases),
                         [](const testing::TestParamInfo<HingeLimitCase>& info) {
                             return std::string(info.param.name);
                         });

class CoreJointHingeMotorTest : public CoreJointTestScene, public testing::WithParamInterface<float> {};

TEST_P(CoreJointHingeMotorTest, TheMotorBringsTheHingeToItsTargetSpeed) {
    const float target = GetParam(), dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* wheel = makePoint(Vector3{0.5f, 0, 0}, 2.0f, 0.2f);
    HingeCoreDescriptor record;
    record.flags = kHingeMotorEnabled;
    record.motor.targetVelocity = target;
    record.motor.maxForce = 1000.0f;
    auto* hinge = join<HingeCoreJoint>(kJointTypeHinge, describe(nullptr, wheel, WorldJointFrame{}), &record);
    ASSERT_NE(hinge, nullptr);
    for (int step = 0; step < 120; ++step) {
        stepOnce(dt);
    }
    // The rate of the hinge angle, from two steps' angles and from the body's spin about the axis.
    const float before = hinge->getAngle();
    stepOnce(dt);
    double rate = (hinge->getAngle() - before) / dt;
    rate += rate < -kPi / dt ? 2 * kPi / dt : (rate > kPi / dt ? -2 * kPi / dt : 0.0);
    EXPECT_NEAR(rate, target, 0.01 * std::fabs(target));
    EXPECT_NEAR(wheel->angularVelocity.z, target, 0.01 * std::fabs(target));
}

INSTANTIATE_TEST_SUITE_P(Speeds, CoreJointHingeMotorTest, testing::Values(2.0f, -3.0f));

TEST_F(CoreJointMotionTest, TheHingeSpringSettlesAtItsTargetAngle) {
    const float dt = 1.0f / 60.0f, target = 0.5f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* bob = makePoint(Vector3{2 * kCubeHalf, 0, 0}, 1.0f, kCubeHalf);
    HingeCoreDescriptor record;
    record.flags = kHingeSpringEnabled;
    record.spring.spring = 20.0f;
    record.spring.damper = 4.0f;
    record.spring.target = target;
    auto* hinge = join<HingeCoreJoint>(kJointTypeHinge, describe(nullptr, bob, WorldJointFrame{}), &record);
    ASSERT_NE(hinge, nullptr);
    for (int step = 0; step < 600; ++step) {
        stepOnce(dt);
    }
    EXPECT_NEAR(hinge->getAngle(), target, 1e-2);
    EXPECT_NEAR(bob->angularVelocity.length(), 0.0, 1e-2);
}

// ---- hinge projection ----

struct HingeProjectionCase {
    const char* name;
    Vector3 shift; // of the body away from its place on the hinge
    float tilt;    // of the body's hinge axis, about x
    uint32_t mode;
};

class CoreJointHingeProjectionTest : public CoreJointTestScene,
                                     public testing::WithParamInterface<HingeProjectionCase> {};

TEST_P(CoreJointHingeProjectionTest, AStretchedHingeIsProjectedBackToItsTolerances) {
    const HingeProjectionCase& c = GetParam();
    const float distanceLimit = 0.1f, angleLimit = 0.1f;
    makeStepScene(Vector3{0, 0, 0});
    // Hinged at the origin about z, the body half a unit along x.
    RigidBodyCore* body = makePoint(Vector3{0.5f, 0, 0}, 1.0f, 0.1f);
    HingeCoreDescriptor record;
    record.projectionMode = c.mode;
    record.projectionDistance = distanceLimit;
    record.projectionAngle = angleLimit;
    auto* hinge = join<HingeCoreJoint>(kJointTypeHinge, describe(nullptr, body, WorldJointFrame{}), &record);
    ASSERT_NE(hinge, nullptr);
    // Turned about x (which keeps its anchor at the origin), then moved.
    const Quaternion tilted{std::sin(0.5f * c.tilt), 0.0f, 0.0f, std::cos(0.5f * c.tilt)};
    Vector3 moved{0.5f, 0, 0};
    moved.addInPlace(c.shift);
    body->setMassPose(tilted, moved);
    hinge->projectBody(body);
    // The body's anchor, half a unit behind its centre along its own x.
    const Vector3 anchor = [&] {
        Vector3 out = body->massPose.rotation.rotateVector(Vector3{-0.5f, 0, 0});
        return out.addInPlace(body->massPose.position);
    }();
    const double shifted = c.shift.length();
    EXPECT_NEAR(anchor.length(), shifted > distanceLimit ? distanceLimit : shifted, 1e-5);
    const Vector3 axis = body->massPose.rotation.rotateVector(Vector3{0, 0, 1});
    const double angle = std::acos(std::min(1.0, double(axis.z)));
    const double expected = c.mode == 1 && c.tilt > angleLimit ? angleLimit : c.tilt;
    EXPECT_NEAR(angle, expected, 1e-4);
}

const HingeProjectionCase kHingeProjectionCases[] = {
    {"FarAnchorComesToTheDistance", {0.3f, 0.4f, 0.0f}, 0.0f, 0},
    {"NearAnchorStays", {0.03f, 0.04f, 0.0f}, 0.0f, 0},
    {"TiltedAxisComesToTheAngle", {0.0f, 0.0f, 0.0f}, 0.5f, 1},
    {"TiltWithoutModeOneStays", {0.0f, 0.0f, 0.0f}, 0.5f, 0},
    {"FarAndTilted", {0.0f, 0.3f, 0.4f}, 0.4f, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, CoreJointHingeProjectionTest, testing::ValuesIn(kHingeProjectionCases),
                         [](const testing::TestParamInfo<HingeProjectionCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- distance ----

TEST_F(CoreJointMotionTest, ADistanceRodKeepsItsLengthWhileTheBodySwings) {
    const float dt = 1.0f / 60.0f, length = 1.2f;
    makeStepScene(Vector3{0, -kGravity, 0});
    RigidBodyCore* bob = makePoint(Vector3{length, 0, 0}, 1.0f, kBobHalf);
    // Thrown upwards and sideways so that the rod is pushed as well as pulled.
    bob->setLinearVelocity(Vector3{0.0f, 3.0f, 1.5f});
    DistanceCoreDescriptor record;
    record.flags = kDistanceMaxEnabled | kDistanceMinEnabled;
    record.minDistance = length;
    record.maxDistance = length;
    JointCoreDescriptor d = describe(nullptr, bob, WorldJointFrame{});
    d.localAnchor[1].setZero();
    ASSERT_NE(join(kJointTypeDistance, d, &record), nullptr);
    // Inside the tolerance the rod has no error to correct, so the length may leave it by what one step of
    // circular motion moves outwards at the fastest speed (thrown, then fallen by the rod's length).
    const double fastest = 3.0 * 3.0 + 1.5 * 1.5 + 2.0 * kGravity * length;
    const double tolerance = positionTolerance() + fastest * dt * dt / length;
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        ASSERT_NEAR(bob->massPose.position.length(), length, tolerance) << "step " << step;
    }
}

TEST_F(CoreJointMotionTest, ARopeAndStrutBandKeepsTheBodyWithinItsRange) {
    const float dt = 1.0f / 60.0f, shortest = 0.6f, longest = 1.5f;
    makeStepScene(Vector3{0, -kGravity, 0});
    RigidBodyCore* bob = makePoint(Vector3{1.0f, 0, 0}, 1.0f, kBobHalf);
    bob->setLinearVelocity(Vector3{-4.0f, 2.0f, 1.0f});
    DistanceCoreDescriptor record;
    record.flags = kDistanceMaxEnabled | kDistanceMinEnabled;
    record.minDistance = shortest;
    record.maxDistance = longest;
    JointCoreDescriptor d = describe(nullptr, bob, WorldJointFrame{});
    d.localAnchor[1].setZero();
    ASSERT_NE(join(kJointTypeDistance, d, &record), nullptr);
    // As for the rod: one step's outward drift at the fastest speed on top of the tolerance.
    const double fastest = 4.0 * 4.0 + 2.0 * 2.0 + 1.0 + 2.0 * kGravity * longest;
    const double tolerance = positionTolerance() + fastest * dt * dt / shortest;
    double least = 10.0, most = 0.0;
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        const double r = bob->massPose.position.length();
        least = std::min(least, r);
        most = std::max(most, r);
    }
    EXPECT_GE(least, shortest - tolerance);
    EXPECT_LE(most, longest + tolerance);
    // The throw reached both ends of the band.
    EXPECT_LT(least, shortest + 0.1);
    EXPECT_GT(most, longest - 0.1);
}

// ---- fixed ----

enum class FixedSides { WorldFirst, WorldSecond, TwoBodies };

class CoreJointFixedTest : public CoreJointTestScene, public testing::WithParamInterface<FixedSides> {};

TEST_P(CoreJointFixedTest, AFixedJointKeepsTheRelativePoseUnderGravity) {
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, -kGravity, 0});
    RigidBodyCore* held = makePoint(Vector3{0.7f, -0.2f, 0.1f}, 1.0f, 0.2f);
    RigidBodyCore* base = nullptr;
    const WorldJointFrame frame;
    switch (GetParam()) {
    case FixedSides::WorldFirst:
        join(kJointTypeFixed, describe(nullptr, held, frame));
        break;
    case FixedSides::WorldSecond:
        join(kJointTypeFixed, describe(held, nullptr, frame));
        break;
    case FixedSides::TwoBodies:
        // The base (four times the held mass) hangs from the world by a hinge, so that both swing and turn.
        base = makePoint(Vector3{0.3f, -0.3f, 0.0f}, 4.0f, 0.3f);
        join(kJointTypeHinge, describe(nullptr, base, frame));
        join(kJointTypeFixed, describe(base, held, frame));
        break;
    }
    const Quaternion startTurn = held->massPose.rotation;
    Vector3 startOffset = held->massPose.position;
    if (base != nullptr) {
        startOffset.subtractInPlace(base->massPose.position);
    }
    for (int step = 1; step <= 600; ++step) {
        stepOnce(dt);
        // The held body's pose in the base's frame (the world's without one) against its start.
        Vector3 offset = held->massPose.position;
        Quaternion relative = held->massPose.rotation;
        if (base != nullptr) {
            offset.subtractInPlace(base->massPose.position);
            Quaternion inverse;
            base->massPose.rotation.conjugateInto(inverse);
            offset = inverse.rotateVector(offset);
            Quaternion turned;
            inverse.multiplyInto(turned, held->massPose.rotation);
            relative = turned;
        }
        Vector3 drift;
        offset.subtractInto(drift, startOffset);
        ASSERT_LT(drift.length(), 1e-3) << "step " << step;
        // The turn from the start: 2 atan2(|v|, |w|) of conj(start) relative, precise for small turns.
        Quaternion inverseStart;
        startTurn.conjugateInto(inverseStart);
        Quaternion turn;
        inverseStart.multiplyInto(turn, relative);
        const double v =
            std::sqrt(double(turn.x) * turn.x + double(turn.y) * turn.y + double(turn.z) * turn.z);
        ASSERT_LT(2.0 * std::atan2(v, std::fabs(double(turn.w))), 1e-3) << "step " << step;
    }
    if (base != nullptr) {
        // The pair really moved.
        EXPECT_GT(std::fabs(turnAbout(base, Vector3{0, 0, 1})), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, CoreJointFixedTest,
                         testing::Values(FixedSides::WorldFirst, FixedSides::WorldSecond,
                                         FixedSides::TwoBodies),
                         [](const testing::TestParamInfo<FixedSides>& info) {
                             return std::string(info.param == FixedSides::WorldFirst    ? "WorldFirst"
                                                : info.param == FixedSides::WorldSecond ? "WorldSecond"
                                                                                        : "TwoBodies");
                         });

class CoreJointFramesChangedTest : public CoreJointTestScene, public testing::WithParamInterface<int32_t> {};

TEST_P(CoreJointFramesChangedTest, AChangedMassFrameTakesTheRestPoseAgainFromTheCurrentPoses) {
    const float dt = 1.0f / 60.0f;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* held = makePoint(Vector3{0.2f, 0.1f, 0}, 1.0f, 0.2f);
    ASSERT_NE(join(GetParam(), describe(nullptr, held, WorldJointFrame{})), nullptr);
    for (int step = 0; step < 10; ++step) {
        stepOnce(dt);
    }
    // The mass frame moves and turns within the actor (the actor stays): the centre of mass jumps, and the
    // joint holds it where and as it now is rather than pulling it back to the old centre and turn.
    RigidPose massFrame;
    held->setMassLocalPose(
        massFrame.set(Quaternion{std::sin(0.2f), 0, 0, std::cos(0.2f)}, Vector3{0.3f, -0.2f, 0.1f}));
    stepOnce(dt);
    const RigidPose start = held->massPose;
    for (int step = 0; step < 60; ++step) {
        stepOnce(dt);
    }
    Vector3 drift;
    held->massPose.position.subtractInto(drift, start.position);
    EXPECT_LT(drift.length(), 1e-4);
    const Quaternion& q = held->massPose.rotation;
    const Quaternion& r = start.rotation;
    EXPECT_GT(std::fabs(q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w), 1.0f - 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Types, CoreJointFramesChangedTest,
                         testing::Values(kJointTypeFixed, kJointTypeSlider),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == kJointTypeFixed ? "Fixed" : "Slider");
                         });

TEST_F(CoreJointMotionTest, AFixedJointBreaksInTheFirstStepItsRowImpulseReachesTheBreakForce) {
    const float dt = 1.0f / 60.0f, mass = 2.0f, growth = 6.0f, threshold = 0.9f;
    makeStepScene(Vector3{0, -kGravity, 0});
    RigidBodyCore* held = makePoint(Vector3{0, 0, 0}, mass, 0.2f);
    JointCoreDescriptor d = describe(nullptr, held, WorldJointFrame{});
    d.maxForce = threshold;
    JointCore* joint = join(kJointTypeFixed, d);
    ASSERT_NE(joint, nullptr);
    // Step k's load is the weight and k times the growth, both downwards: the vertical row takes its
    // impulse over the step while it holds the body, and no more than the break force.
    const auto load = [&](int k) { return (double(mass) * kGravity + double(growth) * k) * dt; };
    int expected = 1;
    while (load(expected) < threshold) {
        ++expected;
    }
    int brokeAt = 0;
    for (int k = 1; k <= expected + 3; ++k) {
        const Vector3 force{0, -growth * float(k), 0};
        held->addForce(&force, nullptr, kForceModeAcceleration);
        stepOnce(dt);
        if (brokeAt == 0 && joint->getState() == kJointBroken) {
            brokeAt = k;
        }
    }
    EXPECT_EQ(brokeAt, expected);
    ASSERT_EQ(stepScene->eventList.size(), 1u);
    const auto* event = static_cast<const JointBreakEvent*>(stepScene->eventList.at(0));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->joint, joint);
    EXPECT_FLOAT_EQ(event->breakImpulse, threshold);
    // A broken joint holds no rows.
    for (uint32_t i = 0; i < static_cast<CoreJointKind*>(joint)->getHandleCount(); ++i) {
        EXPECT_EQ(static_cast<CoreJointKind*>(joint)->getHandle(i), 0u);
    }
}

// ---- joint type x pushed degree of freedom ----

// The pushed degree of freedom: 0-2 translation along x, y, z; 3-5 rotation about x, y, z. The joint's
// axis is z and its normal x, anchored at the body's centre, the world as actor 0.
struct AxisPushCase {
    int32_t type;
    int freedom;
    bool free;
};

std::string axisPushName(const testing::TestParamInfo<AxisPushCase>& info) {
    static const char* const types[] = {"Slider", "", "Cylindrical", "", "PointOnLine", "PointInPlane"};
    static const char* const freedoms[] = {"AlongX", "AlongY", "AlongZ", "AboutX", "AboutY", "AboutZ"};
    return std::string(types[info.param.type]) + freedoms[info.param.freedom];
}

// Free degrees per type, from what each joint removes: the slider leaves translation along its axis, the
// cylindrical also the turn about it, the point on the line the translation along it and every turn
// about the anchor, the point in the plane the translations within it and every turn.
std::vector<AxisPushCase> axisPushCases() {
    const bool freeOf[6][6] = {
        {false, false, true, false, false, false}, // slider
        {},
        {false, false, true, false, false, true}, // cylindrical
        {},
        {false, false, true, true, true, true}, // point on line
        {true, true, false, true, true, true},  // point in plane
    };
    std::vector<AxisPushCase> cases;
    for (int32_t type :
         {kJointTypeSlider, kJointTypeCylindrical, kJointTypePointOnLine, kJointTypePointInPlane}) {
        for (int freedom = 0; freedom < 6; ++freedom) {
            cases.push_back({type, freedom, freeOf[type][freedom]});
        }
    }
    return cases;
}

class CoreJointAxisTest : public CoreJointTestScene, public testing::WithParamInterface<AxisPushCase> {};

TEST_P(CoreJointAxisTest, APushMovesTheBodyOnlyAlongItsFreeAxes) {
    const AxisPushCase& c = GetParam();
    const float dt = 1.0f / 60.0f, push = 1.0f;
    const int steps = 60;
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body = makePoint(Vector3{0, 0, 0}, 1.0f, 0.25f);
    ASSERT_NE(join(c.type, describe(nullptr, body, WorldJointFrame{})), nullptr);
    Vector3 direction{0, 0, 0};
    *direction.componentAt(c.freedom % 3) = 1.0f;
    // An acceleration of `push` (linear, or angular through the body's inertia) for every step.
    const float inertia = 1.0f / body->inverseInertia[c.freedom % 3];
    for (int step = 0; step < steps; ++step) {
        if (c.freedom < 3) {
            const Vector3 force{direction.x * push, direction.y * push, direction.z * push};
            body->addForce(&force, nullptr, kForceModeAcceleration);
        } else {
            const Vector3 torque{direction.x * push * inertia, direction.y * push * inertia,
                                 direction.z * push * inertia};
            body->addForce(nullptr, &torque, kForceModeAcceleration);
        }
        stepOnce(dt);
    }
    // What a free body would do: the step's semi-implicit integration of a constant acceleration.
    const double freeMotion = double(push) * dt * dt * steps * (steps + 1) / 2.0;
    const double moved =
        c.freedom < 3 ? double(body->massPose.position[c.freedom]) : turnAbout(body, direction);
    if (c.free) {
        EXPECT_NEAR(moved, freeMotion, 0.02 * freeMotion);
    } else {
        EXPECT_LT(std::fabs(moved), 0.01 * freeMotion);
    }
    // Whatever was pushed, the constrained positions stay put.
    const Vector3& p = body->massPose.position;
    if (c.type == kJointTypeSlider || c.type == kJointTypeCylindrical || c.type == kJointTypePointOnLine) {
        EXPECT_LT(std::hypot(p.x, p.y), 1e-2);
    } else {
        EXPECT_LT(std::fabs(p.z), 1e-2);
    }
}

INSTANTIATE_TEST_SUITE_P(TypesAndAxes, CoreJointAxisTest, testing::ValuesIn(axisPushCases()), axisPushName);

} // namespace
} // namespace vireo::physicssdk::geometrytest
