// The hinge joint: limits, motor and spring forwarded unchecked to the core with both actors woken and
// their values shown to the debugger in order; flags and correction mode forwarded without a debugger
// report (the mode without waking); the relative angular velocity about the world axis against its closed
// form; the hinge's debugger mirror at creation (zero values, then the descriptor's) and at a load; and
// its debug drawing (limit planes, axis, the actors' joint frames, the limit arc) by SDK parameter.
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk {
namespace {

// Gives each hinge test a finished hinge between two actors with bodies, with all traffic from its
// creation already erased, so a recorded call or wake-up counts only if the test's own calls
// caused it. The debugger link, the core and the wake counters are three separate records of one
// setter call, and tests compare them side by side.
class JointHingeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside SetUp makes the framework skip the test body, so no test runs
        // against a half-built fixture or a null joint.
        ASSERT_TRUE(environment.ready());
        descriptor.actors[0] = &first;
        descriptor.actors[1] = &second;
        // Each bound is written as value, restitution, second coefficient. The low bound here is
        // -0.5 and the high bound 1.5, a non-empty range that the drawing tests inherit unless
        // they set their own limits.
        descriptor.limits = {{-0.5f, 0.25f, 0.75f}, {1.5f, 0.125f, 0.5f}};
        descriptor.motor = {3.0f, 7.0f, 1};
        descriptor.spring = {2.0f, 0.5f, 0.25f};
        // The motor flag is left out although motor values are supplied, so a test that wants the
        // motor bit has to set it itself.
        descriptor.hingeFlags = kHingeFlagLimits | kHingeFlagSpring;
        // The cast is unchecked and relies on the descriptor being a hinge descriptor. Casting a
        // null pointer yields null again, so the assertion that follows still catches a refused
        // creation.
        joint = static_cast<PhysicsHingeJoint*>(scene.createJoint(descriptor));
        ASSERT_NE(joint, nullptr);
        // The core behind the joint is kept so that tests can plant a state, such as an angle,
        // which the joint must then report.
        core = &scene.lastCore();
        core->calls.clear();
        // Creation sends its values marked as initial, and sentNames expects every call to be not
        // initial. Without this clear, each test using sentNames would fail on the creation
        // traffic.
        environment.link.calls.clear();
        // Taking the codes also empties them, so a later check for no codes speaks only of the
        // test's own calls.
        environment.takeCodes();
        first.wakeUps = 0;
        second.wakeUps = 0;
    }
    std::vector<float> sentFloats(const char* name) const {
        std::vector<float> values;
        for (const auto& call : environment.link.callsOf("sendFloat", name)) {
            values.push_back(call.floats[0]);
        }
        return values;
    }
    // Collects the name of every recorded call, whatever its operation, and checks group and
    // initial mark on the way. The checks are non-fatal, so a wrong group is reported with its
    // name and the caller still gets the full list to compare.
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& call : environment.link.calls) {
            names.push_back(call.name);
            EXPECT_EQ(call.group, kJointDebugValueGroup) << call.name;
            EXPECT_FALSE(call.initial) << call.name;
        }
        return names;
    }

    ObjectLayerTestEnvironment environment;
    // The scene is declared ahead of the actors because they take its address when they are built.
    // Members are destroyed in reverse order, so the scene also outlives them.
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
    HingeJointDescriptor descriptor;
    PhysicsHingeJoint* joint = nullptr;
    RecordingJointCore* core = nullptr;
};

TEST_F(JointHingeTest, SetLimitsForwardsWakesBothAndShowsHighThenLowBounds) {
    // The low bound -2.0 lies above the high bound -3.0. Both come back as given, which shows that
    // the setter neither swaps, clamps nor refuses an inverted pair.
    const JointLimitPair limits{{-2.0f, 0.5f, 0.0f}, {-3.0f, 1.75f, 9.0f}};
    joint->setLimits(limits);
    JointLimitPair back;
    ASSERT_TRUE(joint->getLimits(back));
    EXPECT_EQ(back.low.value, -2.0f);
    EXPECT_EQ(back.high.coefficient2, 9.0f);
    EXPECT_EQ(first.wakeUps, 1u);
    EXPECT_EQ(second.wakeUps, 1u);
    // The list is exact, so it also proves that the second coefficient is not shown: the 9.0 of
    // the high bound reaches the core but no debugger call.
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"limitHigh", "limitHighRestitution", "limitLow",
                                                     "limitLowRestitution"}));
    std::vector<float> values;
    for (const auto& call : environment.link.calls) {
        values.push_back(call.floats[0]);
    }
    EXPECT_EQ(values, (std::vector<float>{-3.0f, 1.75f, -2.0f, 0.5f}));
    EXPECT_TRUE(environment.takeCodes().empty());
}

TEST_F(JointHingeTest, SetMotorPassesAForceTheDescriptorWouldRefuseAndShowsWhetherItsFlagIsOne) {
    // Flag 2 tells a comparison with one apart from a test for non-zero: the core must hand back 2
    // unchanged while the debugger is shown 0.
    for (const int32_t flag : {1, 2}) {
        // Cleared in each round because sentNames lists everything recorded so far, and the second
        // round would otherwise see six names.
        environment.link.calls.clear();
        joint->setMotor({-4.0f, -1.0f, flag});
        MotorRecord back;
        ASSERT_TRUE(joint->getMotor(back));
        EXPECT_EQ(back.maxForce, -1.0f);
        EXPECT_EQ(back.motorFlag, flag);
        EXPECT_EQ(sentNames(),
                  (std::vector<std::string>{"motorFreeSpin", "motorMaxForce", "motorTargetVelocity"}));
        EXPECT_EQ(environment.link.calls[0].integer, flag == 1 ? 1 : 0);
        EXPECT_EQ(environment.link.calls[1].floats[0], -1.0f);
        EXPECT_EQ(environment.link.calls[2].floats[0], -4.0f);
    }
    EXPECT_TRUE(environment.takeCodes().empty());
    // The counter runs on across both rounds, so 2 means one wake-up per setMotor call.
    EXPECT_EQ(first.wakeUps, 2u);
}

TEST_F(JointHingeTest, SetSpringForwardsAndShowsStiffnessDampingAndTarget) {
    // The record is filled as stiffness, damping, target, the same order in which the debugger
    // receives the three values.
    joint->setSpring({5.0f, 6.0f, -0.75f});
    SpringRecord back;
    ASSERT_TRUE(joint->getSpring(back));
    EXPECT_EQ(back.springTarget, -0.75f);
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"springStiffness", "springDamping", "springTarget"}));
    EXPECT_EQ(second.wakeUps, 1u);
}

TEST_F(JointHingeTest, FlagsAndCorrectionModeAreForwardedWithoutADebuggerReport) {
    joint->setFlags(kHingeFlagMotor | kHingeFlagSpring);
    // Comparing with a literal instead of the constants also notices a change in the numeric
    // values of the flags.
    EXPECT_EQ(joint->getFlags(), 6u);
    EXPECT_EQ(first.wakeUps, 1u);
    joint->setCorrectionMode(2);
    EXPECT_EQ(joint->getCorrectionMode(), 2);
    // Still 1 from setFlags, since changing the correction mode wakes no actor.
    EXPECT_EQ(first.wakeUps, 1u);
    EXPECT_TRUE(environment.link.calls.empty());
    EXPECT_EQ(core->calls, (std::vector<std::string>{"setKindFlags", "setCorrectionMode"}));
}

TEST_F(JointHingeTest, TheAngleIsTheCores) {
    // Planted directly in the core, so the joint can only return it by asking the core. 0.375 is
    // exact in binary, which allows a comparison without tolerance.
    core->hingeAngle = 0.375f;
    EXPECT_EQ(joint->getAngle(), 0.375f);
}

// A velocity is stored in the actor even where its body switch is false. Such rows prove that the
// velocity of an actor without a body is ignored: NoBody has 3, 3, 3 on the first actor and still
// expects 0.
struct HingeVelocityRow {
    const char* name;
    bool firstHasBody;
    bool secondHasBody;
    Vector3 firstVelocity;
    Vector3 secondVelocity;
};

class JointHingeVelocity : public JointHingeTest, public ::testing::WithParamInterface<HingeVelocityRow> {};

TEST_P(JointHingeVelocity, IsTheDifferenceOfTheBodiesAngularVelocitiesAlongTheWorldAxis) {
    const HingeVelocityRow& row = GetParam();
    // Deliberately not a unit vector: its length is the root of 1 + 4 + 4, which is 3. The
    // expected value divides by 3, so the test fails if the axis is used without being normalised.
    const Vector3 direction{1.0f, 2.0f, 2.0f};
    joint->setWorldAxis(direction);
    first.body = row.firstHasBody;
    second.body = row.secondHasBody;
    first.angularVelocity = row.firstVelocity;
    second.angularVelocity = row.secondVelocity;
    Vector3 w{0.0f, 0.0f, 0.0f};
    // The first actor's velocity counts positive and the second's negative, and a missing body
    // contributes nothing. Exchanging the two would flip the sign of the result.
    if (row.firstHasBody) {
        w.addInPlace(row.firstVelocity);
    }
    if (row.secondHasBody) {
        w.subtractInPlace(row.secondVelocity);
    }
    // For BothTurn the difference is (-1, -1.5, 5), its product with the direction is -1 - 3 + 10
    // = 6, and dividing by 3 gives 2. OnlySecondTurns gives -6 / 3 = -2.
    const float expected = (w.x * 1.0f + w.y * 2.0f + w.z * 2.0f) / 3.0f;
    EXPECT_NEAR(joint->getVelocity(), expected, 1.0e-5f);
}

// The row name becomes part of the test name, so it must be unique in this list and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, JointHingeVelocity,
    ::testing::Values(HingeVelocityRow{"NoBody", false, false, {3.0f, 3.0f, 3.0f}, {1.0f, 0.0f, 0.0f}},
                      HingeVelocityRow{"OnlyFirstTurns", true, true, {1.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f}},
                      HingeVelocityRow{"OnlyFirstTurnsBackwards", true, false, {-2.0f, 0.0f, 0.0f}, {}},
                      HingeVelocityRow{
                          "OnlySecondTurns", false, true, {5.0f, 5.0f, 5.0f}, {0.0f, 3.0f, 0.0f}},
                      HingeVelocityRow{"BothTurn", true, true, {1.0f, -1.0f, 4.0f}, {2.0f, 0.5f, -1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds its own scene instead of using the fixture, whose SetUp erases the very creation traffic
// examined here.
TEST(JointHingeMirror, CreationShowsZerosThenTheDescriptorsValuesAndALoadShowsThemAgain) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    JointDoubleScene scene;
    JointTestActor actor{&scene, true};
    HingeJointDescriptor d;
    d.actors[0] = &actor;
    d.limits.high.value = 1.25f;
    d.hingeFlags = kHingeFlagLimits;
    PhysicsJoint* joint = scene.createJoint(d);
    ASSERT_NE(joint, nullptr);
    // The debugger knows the joint by the address of its internal object, not by the interface
    // pointer that createJoint returns.
    const void* identity = jointObjectOf(joint);
    const auto created = environment.link.callsOf("createObject", "HingeJoint");
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created[0].identity, identity);
    EXPECT_EQ(created[0].typeCode, kJointKindDebugType);
    EXPECT_EQ(created[0].group, kJointDebugGroup);
    auto high = environment.link.callsOf("sendFloat", "limitHigh");
    // Exactly two sends belong to one creation: the first carries 0, the second the descriptor's
    // 1.25, and both are marked as initial.
    ASSERT_EQ(high.size(), 2u);
    EXPECT_EQ(high[0].floats[0], 0.0f);
    EXPECT_EQ(high[1].floats[0], 1.25f);
    EXPECT_TRUE(high[0].initial && high[1].initial);
    const auto limitsOn = environment.link.callsOf("sendBool", "limitsEnabled");
    ASSERT_EQ(limitsOn.size(), 2u);
    EXPECT_EQ(limitsOn[0].integer, 0);
    EXPECT_EQ(limitsOn[1].integer, 1);
    // The actor is put above the joint by the common mirror.
    const auto attached = environment.link.callsOf("attachObject");
    ASSERT_FALSE(attached.empty());
    EXPECT_EQ(attached[0].identity, &actor);
    EXPECT_EQ(attached[0].other, identity);

    environment.link.calls.clear();
    d.limits.high.value = 2.5f;
    joint->applyDescriptor(d);
    high = environment.link.callsOf("sendFloat", "limitHigh");
    // A load sends the value once, with no zero pass before it and no initial mark, and does not
    // announce the object a second time.
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].floats[0], 2.5f);
    EXPECT_FALSE(high[0].initial);
    EXPECT_TRUE(environment.link.callsOf("createObject").empty());
}

TEST(JointHingeMirror, WithoutADebuggerNothingIsSent) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    // Disconnected before the joint exists, because creation already sends values and would leave
    // calls in the record.
    environment.link.connected = false;
    JointDoubleScene scene;
    JointTestActor actor{&scene, true};
    HingeJointDescriptor d;
    d.actors[0] = &actor;
    PhysicsHingeJoint* joint = static_cast<PhysicsHingeJoint*>(scene.createJoint(d));
    ASSERT_NE(joint, nullptr);
    joint->applyDescriptor(d);
    joint->setLimits({});
    EXPECT_TRUE(environment.link.calls.empty());
}

} // namespace
} // namespace vireo::physicssdk

namespace vireo::physicssdk {
namespace {

// The direction is not normalised here, so the result lies at the given length only for unit
// directions, which is what the callers pass.
Vector3 hingeTestAlong(const Vector3& origin, const Vector3& direction, float length) {
    return {origin.x + direction.x * length, origin.y + direction.y * length,
            origin.z + direction.z * length};
}

void hingeExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1.0e-5f);
    EXPECT_NEAR(a.y, b.y, 1.0e-5f);
    EXPECT_NEAR(a.z, b.z, 1.0e-5f);
}

TEST_F(JointHingeTest, WithEveryDrawingSwitchedOffNothingIsDrawn) {
    RecordingRenderBuffer buffer;
    // The scale alone is on. Each drawing has a switch of its own, and those are left at zero
    // here.
    scene.sdk.parameters[kSdkParameterVisualScale] = 1.0f;
    jointObjectOf(joint)->visualize(buffer);
    EXPECT_TRUE(buffer.strokes.empty());
}

TEST_F(JointHingeTest, TheAxisAndTheActorsFramesAreDrawnAtTheirAttachmentPoints) {
    // Actor 0 moved, actor 1 turned a quarter about z; the frames are the descriptor's (normal x, axis z).
    first.pose.translation = {1.0f, 2.0f, 3.0f};
    // Read row by row, this matrix sends x to (0, 1, 0) and y to (-1, 0, 0), which are the first
    // two directions expected for actor 1 below.
    second.pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // Set once both poses are in place. The attachment points of both actors are then expected at
    // this one world point, although the actors differ in position and turn.
    joint->setWorldAnchor({1.0f, 2.0f, 4.0f});
    scene.sdk.parameters[kSdkParameterVisualScale] = 2.0f;
    scene.sdk.parameters[kSdkParameterJointAxis] = 1.5f;
    RecordingRenderBuffer buffer;
    jointObjectOf(joint)->visualize(buffer);
    ASSERT_EQ(buffer.strokes.size(), 1u);
    EXPECT_TRUE(buffer.strokes[0].arrow);
    hingeExpectNear(buffer.strokes[0].start, {1.0f, 2.0f, 4.0f});
    // For an arrow stroke the end field holds the direction, not an end point; the reach is in the
    // length field, here scale 2.0 times axis parameter 1.5.
    hingeExpectNear(buffer.strokes[0].end, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(buffer.strokes[0].length, 3.0f);
    EXPECT_EQ(buffer.strokes[0].colour, 0xFFFFFFu);

    // The axis is switched off again so that the eight strokes counted next are the frames alone:
    // three arrows for each actor and two plain lines.
    scene.sdk.parameters[kSdkParameterJointAxis] = 0.0f;
    scene.sdk.parameters[kSdkParameterJointFrames] = 1.0f;
    buffer.strokes.clear();
    jointObjectOf(joint)->visualize(buffer);
    ASSERT_EQ(buffer.strokes.size(), 8u);
    const Vector3 attachment{1.0f, 2.0f, 4.0f};
    // World frame columns: actor 0 unturned (x, y, z); actor 1's local x is world y, its local y world -x.
    const Vector3 columns[2][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    const uint32_t colours[2][3] = {{0x902020, 0x209020, 0x202090}, {0xE05050, 0x50E050, 0x5050E0}};
    const float lengths[3] = {2.0f, 2.0f * kHingeFrameMiddleAxisScale, 2.0f};
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Strokes are grouped by actor and then by axis, so the y axis of actor 1 is stroke 3
            // * 1 + 1 = 4.
            const auto& stroke = buffer.strokes[static_cast<size_t>(3 * i + c)];
            EXPECT_TRUE(stroke.arrow);
            hingeExpectNear(stroke.start, attachment);
            hingeExpectNear(stroke.end, columns[i][c]);
            EXPECT_EQ(stroke.length, lengths[c]);
            EXPECT_EQ(stroke.colour, colours[i][c]);
        }
    }
    EXPECT_FALSE(buffer.strokes[6].arrow);
    EXPECT_EQ(buffer.strokes[6].colour, 0xFFFF00u);
    // The last line starts at the tip of the z arrow, (1, 2, 4) plus 2 along z, which is (1, 2,
    // 6).
    hingeExpectNear(buffer.strokes[7].start, hingeTestAlong(attachment, {0, 0, 1}, 2.0f));
}

TEST_F(JointHingeTest, TheLimitArcRunsFromTheLowToTheHighBoundAndMarksAnAnglePastABound) {
    joint->setLimits({{-0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}});
    // Lies below the low bound of -0.5, so the drawing has a violated bound to show.
    core->hingeAngle = -0.75f;
    scene.sdk.parameters[kSdkParameterVisualScale] = 1.0f;
    scene.sdk.parameters[kSdkParameterJointLimits] = 2.0f;
    RecordingRenderBuffer buffer;
    jointObjectOf(joint)->visualize(buffer);
    // No limit planes, twelve arc segments, the two bound lines and the arrow along actor 1's normal.
    ASSERT_EQ(buffer.strokes.size(), 15u);
    const Vector3 centre = joint->getWorldAnchor();
    for (int i = 0; i < 12; ++i) {
        // The span of 1.5 is cut into twelve equal steps of 0.125. Segment 4 starts at angle 0,
        // and segment 11 starts at 0.875 and must end exactly at the high bound, which is checked
        // after the loop.
        const float beta = -0.5f + 1.5f * static_cast<float>(i) / 12.0f;
        // Actor 0's frame is the world's: the arc lies in the x-y plane at (cos b, -sin b).
        hingeExpectNear(buffer.strokes[static_cast<size_t>(i)].start,
                        hingeTestAlong(centre, {std::cos(beta), -std::sin(beta), 0.0f}, 2.0f));
        EXPECT_EQ(buffer.strokes[static_cast<size_t>(i)].colour, 0xFF0000u);
    }
    hingeExpectNear(buffer.strokes[11].end,
                    hingeTestAlong(centre, {std::cos(1.0f), -std::sin(1.0f), 0.0f}, 2.0f));
    // The angle is past one bound only, and the two bound lines are accordingly expected in
    // different colours.
    EXPECT_EQ(buffer.strokes[12].colour, 0xFFD000u);
    EXPECT_EQ(buffer.strokes[13].colour, 0xFF0000u);
    EXPECT_TRUE(buffer.strokes[14].arrow);
    EXPECT_EQ(buffer.strokes[14].length, 2.0f);
    EXPECT_EQ(buffer.strokes[14].colour, 0xFF00D0u);

    // Equal bounds leave no arc, and then the bound lines and the arrow are expected to vanish as
    // well, not just the segments.
    joint->setLimits({{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}});
    // Drawing appends to the buffer, so the strokes of the earlier pass have to go before
    // emptiness can be checked.
    buffer.strokes.clear();
    jointObjectOf(joint)->visualize(buffer);
    EXPECT_TRUE(buffer.strokes.empty());
}

TEST_F(JointHingeTest, EachLimitPlaneIsDrawnFromTheLimitPointToThePlaneRedWhenThePointLiesBehindIt) {
    const Vector3 limitPoint{1.0f, 2.0f, 3.0f};
    joint->setLimitOrigin(limitPoint, false);
    // In front (distance 2), in front (distance 1), behind (distance -3).
    ASSERT_TRUE(joint->appendLimitPlane({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0.0f));
    ASSERT_TRUE(joint->appendLimitPlane({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f));
    ASSERT_TRUE(joint->appendLimitPlane({0.0f, 1.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f));
    RecordingRenderBuffer buffer;
    jointObjectOf(joint)->visualize(buffer);
    // Planes exist, but neither the limits parameter nor the scale is set yet, so nothing may be
    // drawn.
    EXPECT_TRUE(buffer.strokes.empty());
    scene.sdk.parameters[kSdkParameterJointLimits] = 1.0f;
    scene.sdk.parameters[kSdkParameterVisualScale] = 1.0f;
    jointObjectOf(joint)->visualize(buffer);
    // A lower bound rather than an exact count, since the same parameter also draws the limit arc
    // after the planes, and the fixture's limits span a non-empty range.
    ASSERT_GE(buffer.strokes.size(), 3u);
    // Each foot is the limit point minus the signed distance times the normal. For the third plane
    // the distance is 2 - 5 = -3, which moves y from 2 up to 5.
    const Vector3 feet[3] = {{1.0f, 2.0f, 1.0f}, {0.0f, 2.0f, 3.0f}, {1.0f, 5.0f, 3.0f}};
    // Colours alternate by plane index, but a violated plane takes its own colour: the third has
    // index 2 and would otherwise get the even one.
    const uint32_t colours[3] = {kJointColourPlaneEven, kJointColourPlaneOdd, kJointColourPlaneViolated};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(buffer.strokes[i].arrow);
        hingeExpectNear(buffer.strokes[i].start, limitPoint);
        hingeExpectNear(buffer.strokes[i].end, feet[i]);
        EXPECT_EQ(buffer.strokes[i].colour, colours[i]);
    }
}

} // namespace
} // namespace vireo::physicssdk
