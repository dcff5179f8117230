// The own operations, debugger mirrors and drawings of the pulley, ball-and-socket and plain joint kinds
// over recording doubles: the pulley's motor setter is refused on a broken joint (code 1, nothing sent)
// while its flag setter still runs, and both wake the two actors; the ball-and-socket's flag and
// projection-mode setters run on a broken joint and wake nobody; the mirrors send their kind's values in
// their fixed order, a plain kind only announces itself; the plain kinds draw their arrow, cross and line or
// cross and ray only while SDK parameter 28 is not 0, the ball-and-socket its cross, the pulley its two rope
// lines while 27 or 28 is not 0.
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::physicssdk {
namespace {

// SDK parameters of the drawings: the scale, the joint frames, the joint axis, the limit planes.
constexpr uint32_t kKindOpsScale = kSdkParameterVisualScale;
constexpr uint32_t kKindOpsFrames = kSdkParameterJointFrames;
constexpr uint32_t kKindOpsAxis = kSdkParameterJointAxis;
constexpr uint32_t kKindOpsLimits = kSdkParameterJointLimits;

// Holds the scene and two actors at different places but no joint, because each test needs another
// kind. Tests that examine only later calls build their joint through make, while a test
// interested in creation traffic has to call createJoint itself.
class JointKindOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(environment.ready());
        // The two positions differ in every coordinate, so a drawing that mixes up the actors or
        // skips the averaging of their anchors gives visibly wrong points.
        first.pose.translation = {1.0f, 2.0f, 3.0f};
        second.pose.translation = {-2.0f, 0.5f, 1.0f};
    }
    // Writes both actors into the caller's descriptor, creates the joint and wipes the traffic
    // this caused. The result may be null and is typed as the common base, so callers check it and
    // cast it to the kind their descriptor names.
    template <class Descriptor> PhysicsJoint* make(Descriptor& d) {
        d.actors[0] = &first;
        d.actors[1] = &second;
        PhysicsJoint* joint = scene.createJoint(d);
        // Wiping happens after creation, and it affects the records of the whole scene: building a
        // second joint also discards what was recorded for the first.
        environment.link.calls.clear();
        environment.takeCodes();
        first.wakeUps = 0;
        second.wakeUps = 0;
        return joint;
    }
    // The names of the sendBool calls recorded, in order, each with its value.
    std::vector<std::pair<std::string, bool>> sentBools() const {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& call : environment.link.calls) {
            if (call.operation == "sendBool") {
                // The link stores booleans as integers, so any non-zero value counts as true.
                out.emplace_back(call.name, call.integer != 0);
            }
        }
        return out;
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> out;
        for (const auto& call : environment.link.calls) {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test. It keeps sendBool, sendFloat and the like and drops operations such as
            // createObject.
            if (call.operation.rfind("send", 0) == 0) {
                out.push_back(call.name);
            }
        }
        return out;
    }

    ObjectLayerTestEnvironment environment;
    // Must stay ahead of the actors, which are constructed with its address and destroyed before
    // it.
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
};

TEST_F(JointKindOperationsTest, ThePulleysMotorIsRefusedOnABrokenJointWhileItsFlagsStillChange) {
    PulleyJointDescriptor d;
    auto* pulley = static_cast<PhysicsPulleyJoint*>(make(d));
    ASSERT_NE(pulley, nullptr);
    // Refers to the core of the joint created last, so it has to be fetched before another joint
    // is made.
    RecordingJointCore& core = scene.lastCore();
    const MotorRecord motor{2.0f, 30.0f, 1};
    pulley->setMotor(motor);
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(core.count("setKindMotor"), 1u);
    EXPECT_EQ(first.wakeUps, 1u);
    EXPECT_EQ(second.wakeUps, 1u);
    const std::vector<std::string> motorNames = {"motorFreeSpin", "motorMaxForce", "motorTargetVelocity"};
    EXPECT_EQ(sentNames(), motorNames);
    MotorRecord read;
    // The value comes back through the joint's getter, which shows that the record arrived in the
    // core and was not merely counted.
    pulley->getMotor(read);
    EXPECT_EQ(read.maxForce, 30.0f);

    // The break is planted in the core after a successful setMotor, so the same setter is seen
    // both accepted and refused on one joint.
    core.state = kJointStateBroken;
    // Without this clear the names sent by the accepted call would still be recorded, and the
    // check for silence after the refusal would fail.
    environment.link.calls.clear();
    pulley->setMotor(MotorRecord{5.0f, 5.0f, 0});
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    // Still 1, so the refusal happens before the core is asked to change anything.
    EXPECT_EQ(core.count("setKindMotor"), 1u);
    EXPECT_TRUE(environment.link.calls.empty());
    pulley->setFlags(kPulleyJointFlagRigid);
    // The earlier takeCodes call emptied the record, so this speaks for setFlags alone.
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(pulley->getFlags(), kPulleyJointFlagRigid);
    // One wake-up from the accepted motor and one from the flags. The refused motor added none, or
    // the count would be 3.
    EXPECT_EQ(first.wakeUps, 2u);
    EXPECT_EQ(second.wakeUps, 2u);
    // The record has stayed empty since the clear above, so changing the flags is not reported to
    // the debugger either.
    EXPECT_TRUE(environment.link.calls.empty());
}

TEST_F(JointKindOperationsTest, TheBallAndSocketsSettersRunOnABrokenJointAndWakeNobody) {
    BallSocketJointDescriptor d;
    auto* ballSocket = static_cast<PhysicsBallSocketJoint*>(make(d));
    ASSERT_NE(ballSocket, nullptr);
    // Broken before the first setter runs, so both the flags and the mode are changed in that
    // state.
    scene.lastCore().state = kJointStateBroken;
    ballSocket->setFlags(kBallSocketFlagSwingLimit | kBallSocketFlagCombinedSpring);
    ballSocket->setCorrectionMode(1);
    EXPECT_TRUE(environment.takeCodes().empty());
    // Reading the values back matters here: the absence of an error code alone would not tell a
    // performed change from one silently dropped.
    EXPECT_EQ(ballSocket->getFlags(), kBallSocketFlagSwingLimit | kBallSocketFlagCombinedSpring);
    EXPECT_EQ(ballSocket->getCorrectionMode(), 1);
    EXPECT_EQ(first.wakeUps, 0u);
    EXPECT_EQ(second.wakeUps, 0u);
    EXPECT_TRUE(environment.link.calls.empty());
}

TEST_F(JointKindOperationsTest, TheBallAndSocketMirrorSendsFlagBitsOneThreeZeroTwoFourThenItsValues) {
    BallSocketJointDescriptor d;
    // One limit and one spring from different groups are on. Exchanging swing with twist, or limit
    // with spring, would change the expected list.
    d.ballSocketFlags = kBallSocketFlagSwingLimit | kBallSocketFlagTwistSpring;
    PhysicsJoint* joint = make(d);
    ASSERT_NE(joint, nullptr);
    // Calls the kind's own part of the mirror directly, so the common joint values do not mix into
    // the recorded names.
    jointObjectOf(joint)->mirrorKind(false, false, false);
    const std::vector<std::pair<std::string, bool>> expected = {{"swingLimitEnabled", true},
                                                                {"swingSpringEnabled", false},
                                                                {"twistLimitEnabled", false},
                                                                {"twistSpringEnabled", true},
                                                                {"springEnabled", false}};
    EXPECT_EQ(sentBools(), expected);
    // Five switches come first, then sixteen values. Values are sent even for parts that are
    // switched off: the twist limit is disabled here, yet its four values are in the list. For the
    // twist limit the high bound precedes the low one.
    const std::vector<std::string> names = {
        "swingLimitEnabled",         "swingSpringEnabled", "twistLimitEnabled",
        "twistSpringEnabled",        "springEnabled",      "swingLimit",
        "swingLimitRestitution",     "swingAxis",          "swingSpringStiffness",
        "swingSpringDamping",        "swingSpringTarget",  "twistLimitHigh",
        "twistLimitHighRestitution", "twistLimitLow",      "twistLimitLowRestitution",
        "twistSpringStiffness",      "twistSpringDamping", "twistSpringTarget",
        "springStiffness",           "springDamping",      "springTarget"};
    EXPECT_EQ(sentNames(), names);
}

TEST_F(JointKindOperationsTest, ThePulleyMirrorSendsTheMotorBitTheRigidBitThePointsTheRatioAndTheMotor) {
    PulleyJointDescriptor d;
    // Rigid is on and the motor off, so the two switches carry different values and exchanging
    // them would be noticed.
    d.pulleyFlags = kPulleyJointFlagRigid;
    // Only the second point is given a value, which ties the name pulley1 to array index 1.
    d.pulleyPoints[1] = {0.0f, 5.0f, 0.0f};
    // This descriptor field is what the debugger is shown under the name ratio.
    d.pulleyValueC = 2.5f;
    PhysicsJoint* joint = make(d);
    ASSERT_NE(joint, nullptr);
    jointObjectOf(joint)->mirrorKind(false, false, false);
    const std::vector<std::string> names = {
        "motorEnabled", "rigid",         "pulley0",       "pulley1",
        "ratio",        "motorFreeSpin", "motorMaxForce", "motorTargetVelocity"};
    EXPECT_EQ(sentNames(), names);
    // The free-spin value travels as a boolean too, so it appears here as a third entry although
    // in the full list it comes after the points and the ratio.
    const std::vector<std::pair<std::string, bool>> bools = {
        {"motorEnabled", false}, {"rigid", true}, {"motorFreeSpin", false}};
    EXPECT_EQ(sentBools(), bools);
    // The exact name list above already requires both names, so these conditional checks cannot
    // pass unnoticed by never being reached.
    for (const auto& call : environment.link.calls) {
        if (call.name == "pulley1") {
            EXPECT_EQ(call.floats, (std::vector<float>{0.0f, 5.0f, 0.0f}));
        }
        if (call.name == "ratio") {
            EXPECT_EQ(call.floats, std::vector<float>{2.5f});
        }
    }
    // With zero values every value goes out as false or 0.
    environment.link.calls.clear();
    // The second argument asks for zero values. The descriptor still has its rigid bit and a ratio
    // of 2.5, so a mirror that read the joint would fail here.
    jointObjectOf(joint)->mirrorKind(false, true, false);
    for (const auto& call : environment.link.calls) {
        // Checked for every call, including those that carry floats, whose integer is expected to
        // be 0 as well.
        EXPECT_EQ(call.integer, 0) << call.name;
        for (float value : call.floats) {
            EXPECT_EQ(value, 0.0f) << call.name;
        }
    }
}

// Creates its joint without make, which would erase the announcements counted here.
TEST_F(JointKindOperationsTest, APlainKindAnnouncesItselfWithItsClassTextAndSendsNoKindValuesAfterALoad) {
    JointDescriptor d(kJointTypePointOnLine);
    d.actors[0] = &first;
    PhysicsJoint* joint = scene.createJoint(d);
    ASSERT_NE(joint, nullptr);
    const void* identity = jointObjectOf(joint)->debuggerIdentity();
    size_t announced = 0;
    for (const auto& call : environment.link.calls) {
        // Matching identity, operation and name together keeps announcements of other objects, and
        // other traffic about this joint, out of the count.
        if (call.operation == "createObject" && call.identity == identity &&
            call.name == "PointOnLineJoint") {
            EXPECT_EQ(call.typeCode, kJointKindDebugType);
            EXPECT_EQ(call.group, kJointDebugGroup);
            ++announced;
        }
    }
    // Once at construction and once when the initialisation mirrors it whole.
    EXPECT_EQ(announced, 2u);
    environment.link.calls.clear();
    joint->applyDescriptor(d);
    EXPECT_TRUE(environment.takeCodes().empty());
    for (const auto& call : environment.link.calls) {
        EXPECT_NE(call.operation, "createObject");
        // A load may still send common joint values, so the record is not required to be empty.
        // Only the group used for the values of a kind must be absent.
        EXPECT_NE(call.group, kJointDebugValueGroup) << call.name;
    }
}

// Pairs a joint type with the shape it is expected to draw. The name only labels the generated
// test and has to be unique among the rows.
struct PlainDrawingRow {
    const char* name;
    int32_t type;
    // Strokes after the limit planes while parameter 28 is set: an arrow, a cross and a line through
    // the anchor, a cross and a ray from it, or nothing.
    enum Drawing { Arrow, CrossAndLine, CrossAndRay, Nothing } drawing;
};

// Every row runs through the same test body, so a further plain kind needs only a row here, as
// long as it draws one of the listed variants.
const PlainDrawingRow kPlainDrawingRows[] = {
    {"Slider", kJointTypeSlider, PlainDrawingRow::Arrow},
    {"Cylindrical", kJointTypeCylindrical, PlainDrawingRow::Arrow},
    {"PointOnLine", kJointTypePointOnLine, PlainDrawingRow::CrossAndLine},
    {"PointInPlane", kJointTypePointInPlane, PlainDrawingRow::CrossAndRay},
    {"Fixed", kJointTypeFixed, PlainDrawingRow::Nothing},
};

// Inherits the actors, their poses and make from the fixture and adds the row, so each kind is
// drawn between the same two actors.
class PlainJointDrawing : public JointKindOperationsTest,
                          public ::testing::WithParamInterface<PlainDrawingRow> {};

// Compares each component with a tolerance of 1e-6. A component that is not a number makes its
// comparison false, so such a point never counts as equal.
bool kindOpsSame(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

TEST_P(PlainJointDrawing, DrawsItsVariantOnlyWhileTheAxisParameterIsSet) {
    const PlainDrawingRow& row = GetParam();
    JointDescriptor d(row.type);
    // The actors are not turned, so these offsets simply add to their positions: the world anchors
    // are (1.5, 2, 3) and (-2, 1, 1).
    d.localAnchors[0] = {0.5f, 0.0f, 0.0f};
    d.localAnchors[1] = {0.0f, 0.5f, 0.0f};
    PhysicsJoint* joint = make(d);
    ASSERT_NE(joint, nullptr);
    JointObject* object = jointObjectOf(joint);
    scene.sdk.parameters[kKindOpsScale] = 2.0f;
    // Scale and joint frames are both on, yet nothing may be drawn: the plain kinds do not react
    // to the frames parameter.
    scene.sdk.parameters[kKindOpsFrames] = 1.0f;
    RecordingRenderBuffer off;
    object->visualize(off);
    EXPECT_TRUE(off.strokes.empty());

    scene.sdk.parameters[kKindOpsAxis] = 1.5f;
    RecordingRenderBuffer on;
    object->visualize(on);
    // Scale times axis parameter, 3.0. It serves as arrow length, as half the width of the cross
    // and as the reach of the line or ray.
    const float s = 2.0f * 1.5f;
    // The anchor is the midpoint of the two world anchors; the axis is actor 0's (z, both poses unturned).
    const Vector3 anchor{0.5f * (1.5f + -2.0f), 0.5f * (2.0f + 1.0f), 0.5f * (3.0f + 1.0f)};
    const Vector3 axis{0.0f, 0.0f, 1.0f};
    switch (row.drawing) {
    case PlainDrawingRow::Nothing:
        EXPECT_TRUE(on.strokes.empty());
        break;
    case PlainDrawingRow::Arrow:
        ASSERT_EQ(on.strokes.size(), 1u);
        EXPECT_TRUE(on.strokes[0].arrow);
        EXPECT_TRUE(kindOpsSame(on.strokes[0].start, anchor));
        // An arrow stores its direction in the end field, so this is compared with the axis and
        // not with a point in the world.
        EXPECT_TRUE(kindOpsSame(on.strokes[0].end, axis));
        EXPECT_EQ(on.strokes[0].length, s);
        EXPECT_EQ(on.strokes[0].colour, 0xFFFFFFu);
        break;
    case PlainDrawingRow::CrossAndLine:
    case PlainDrawingRow::CrossAndRay: {
        // Three arms of the cross and one line along the axis. The count is fatal because the
        // strokes are indexed right after it.
        ASSERT_EQ(on.strokes.size(), 4u);
        const uint32_t colours[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
        for (int k = 0; k < 3; ++k) {
            const RecordingRenderBuffer::Stroke& line = on.strokes[k];
            EXPECT_FALSE(line.arrow);
            EXPECT_EQ(line.colour, colours[k]);
            Vector3 span;
            line.end.subtractInto(span, line.start);
            EXPECT_NEAR(span.length(), 2.0f * s, 1e-5f);
            // The whole length of 6 lies in component k, so arm k runs parallel to that world axis
            // and points in its positive direction.
            EXPECT_NEAR(span[k], 2.0f * s, 1e-5f);
        }
        const RecordingRenderBuffer::Stroke& line = on.strokes[3];
        const Vector3 tip{anchor.x, anchor.y, anchor.z + s};
        // The line runs through the anchor from z = -1 to z = 5, while the ray starts at the
        // anchor itself, at z = 2, and ends at the same tip.
        const Vector3 tail =
            row.drawing == PlainDrawingRow::CrossAndLine ? Vector3{anchor.x, anchor.y, anchor.z - s} : anchor;
        EXPECT_TRUE(kindOpsSame(line.start, tail));
        EXPECT_TRUE(kindOpsSame(line.end, tip));
        EXPECT_EQ(line.colour, 0xFFFFFFu);
        break;
    }
    }

    // With a limit plane and the limits parameter, the plane's line comes first.
    joint->appendLimitPlane(Vector3{0.0f, 1.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
    // With the axis back at 0 the kind's own drawing is off, so the single stroke expected below
    // can only be the plane's, for the kind that draws nothing as well.
    scene.sdk.parameters[kKindOpsAxis] = 0.0f;
    scene.sdk.parameters[kKindOpsLimits] = 1.0f;
    // A new buffer, because visualize appends and the strokes of the earlier pass would be counted
    // too.
    RecordingRenderBuffer planes;
    object->visualize(planes);
    EXPECT_EQ(planes.strokes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainJointDrawing, ::testing::ValuesIn(kPlainDrawingRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointKindOperationsTest, TheBallAndSocketDrawsItsCrossAndThePulleyItsRopes) {
    BallSocketJointDescriptor ball;
    PhysicsJoint* ballJoint = make(ball);
    PulleyJointDescriptor pulleyDescriptor;
    pulleyDescriptor.pulleyPoints[0] = {1.0f, 6.0f, 3.0f};
    pulleyDescriptor.pulleyPoints[1] = {-2.0f, 6.0f, 1.0f};
    // Both joints share the scene and the two actors, so one set of parameters drives both
    // drawings.
    PhysicsJoint* pulleyJoint = make(pulleyDescriptor);
    ASSERT_NE(ballJoint, nullptr);
    ASSERT_NE(pulleyJoint, nullptr);
    // The scale by itself must draw nothing for either joint.
    scene.sdk.parameters[kKindOpsScale] = 1.0f;
    RecordingRenderBuffer none;
    jointObjectOf(ballJoint)->visualize(none);
    jointObjectOf(pulleyJoint)->visualize(none);
    EXPECT_TRUE(none.strokes.empty());

    // The joint frames alone draw the ropes but not the cross.
    scene.sdk.parameters[kKindOpsFrames] = 1.0f;
    RecordingRenderBuffer frames;
    jointObjectOf(ballJoint)->visualize(frames);
    EXPECT_TRUE(frames.strokes.empty());
    jointObjectOf(pulleyJoint)->visualize(frames);
    ASSERT_EQ(frames.strokes.size(), 2u);
    // The descriptor's local anchors are left untouched, and each rope runs from its actor's
    // position to the pulley point of the same index: the first from (1, 2, 3) straight up to (1,
    // 6, 3).
    EXPECT_TRUE(kindOpsSame(frames.strokes[0].start, first.pose.translation));
    EXPECT_TRUE(kindOpsSame(frames.strokes[0].end, pulleyDescriptor.pulleyPoints[0]));
    EXPECT_TRUE(kindOpsSame(frames.strokes[1].start, second.pose.translation));
    EXPECT_TRUE(kindOpsSame(frames.strokes[1].end, pulleyDescriptor.pulleyPoints[1]));
    EXPECT_EQ(frames.strokes[1].colour, kPulleyJointColour);

    // Switched off so that the cross is seen to depend on the axis parameter alone.
    scene.sdk.parameters[kKindOpsFrames] = 0.0f;
    scene.sdk.parameters[kKindOpsAxis] = 0.5f;
    RecordingRenderBuffer cross;
    jointObjectOf(ballJoint)->visualize(cross);
    ASSERT_EQ(cross.strokes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        Vector3 middle;
        // The sum is written into middle and returned by reference, so the scaling acts on middle
        // itself and leaves the midpoint of the arm there.
        cross.strokes[k].start.addInto(middle, cross.strokes[k].end).scaleInPlace(0.5f);
        EXPECT_TRUE(kindOpsSame(middle, ballJoint->getWorldAnchor()));
        Vector3 span;
        // An arm is twice scale times parameter long: 2 * 1.0 * 0.5 = 1.0. The component is read
        // from the returned difference, which ties arm k to axis k.
        EXPECT_NEAR(cross.strokes[k].end.subtractInto(span, cross.strokes[k].start)[k], 1.0f, 1e-6f);
    }
}

} // namespace
} // namespace vireo::physicssdk
