// Covers the low-level objects the core joint classes make, read where they are created: per joint type
// (and the hinge's limit, locked, motor and spring cases, the distance joint inside and outside its range)
// the number of linear and angular rows and of solver joints with their motion words, as one table; the
// hinge's limit range centred on zero in its solver joint; rows rebuilt fresh after a release; the world
// side's handle 0; the errors rows are made with when the body was moved or turned (a table: turns with
// either sign of w, slides along free axes, a lift off a plane) and the cylindrical joint's second sample
// point spread by one unit; and, per type with several rows, a creation refused at each row in turn: the
// refused row alone is made at the next step, nothing leaks, and no call ever reaches a null or dead handle.

#include "CoreJointTestScene.h"

#include <algorithm>
#include <string>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kRowsStep = 1.0f / 60.0f;

enum class RowsSetUp {
    Plain,
    HingeLimited,
    HingeLocked,
    HingeMotor,
    HingeSpring,
    DistanceOutside,
    DistanceInside
};

struct RowsCase {
    const char* name;
    int32_t type;
    RowsSetUp setUp;
    uint32_t linearRows;
    uint32_t angularRows;
    int64_t motionWord; // of the one solver joint, or -1 for none
};

// Motion words spelt out from their axes: two bits each for linear x, y, z, twist, swing 1, swing 2.
constexpr int64_t rowsMotion(int x, int y, int z, int twist, int swing1, int swing2) {
    return x | (y << 2) | (z << 4) | (twist << 6) | (swing1 << 8) | (swing2 << 10);
}
constexpr int kFree = 0, kLimited = 1, kLocked = 2;

const RowsCase kRowsCases[] = {
    {"Slider", kJointTypeSlider, RowsSetUp::Plain, 4, 3, -1},
    {"HingeFree", kJointTypeHinge, RowsSetUp::Plain, 0, 0,
     rowsMotion(kLocked, kLocked, kLocked, kFree, kLocked, kLocked)},
    {"HingeLimited", kJointTypeHinge, RowsSetUp::HingeLimited, 0, 0,
     rowsMotion(kLocked, kLocked, kLocked, kLimited, kLocked, kLocked)},
    {"HingeLocked", kJointTypeHinge, RowsSetUp::HingeLocked, 0, 0,
     rowsMotion(kLocked, kLocked, kLocked, kLocked, kLocked, kLocked)},
    {"HingeMotor", kJointTypeHinge, RowsSetUp::HingeMotor, 0, 1,
     rowsMotion(kLocked, kLocked, kLocked, kFree, kLocked, kLocked)},
    {"HingeSpring", kJointTypeHinge, RowsSetUp::HingeSpring, 0, 1,
     rowsMotion(kLocked, kLocked, kLocked, kFree, kLocked, kLocked)},
    {"Cylindrical", kJointTypeCylindrical, RowsSetUp::Plain, 4, 0, -1},
    {"PointOnLine", kJointTypePointOnLine, RowsSetUp::Plain, 2, 0, -1},
    {"PointInPlane", kJointTypePointInPlane, RowsSetUp::Plain, 1, 0, -1},
    {"DistanceOutside", kJointTypeDistance, RowsSetUp::DistanceOutside, 1, 0, -1},
    {"DistanceInside", kJointTypeDistance, RowsSetUp::DistanceInside, 0, 0, -1},
    {"Fixed", kJointTypeFixed, RowsSetUp::Plain, 3, 3, -1},
};

class CoreJointCaseScene : public CoreJointTestScene {
protected:
    // Two bodies 1.5 apart along x joined at their midpoint about z (the distance joint at their centres),
    // with the case's own record.
    JointCore* joinCase(const RowsCase& c, RigidBodyCore*& first, RigidBodyCore*& second) {
        makeStepScene(Vector3{0, 0, 0});
        first = makePoint(Vector3{-0.75f, 0, 0});
        second = makePoint(Vector3{0.75f, 0, 0});
        JointCoreDescriptor d = describe(first, second, WorldJointFrame{});
        if (c.type == kJointTypeDistance) {
            // The distance joint's anchors at the bodies' centres, 1.5 apart.
            d.localAnchor[0].setZero();
            d.localAnchor[1].setZero();
        }
        hinge = HingeCoreDescriptor{};
        distance = DistanceCoreDescriptor{};
        switch (c.setUp) {
        case RowsSetUp::HingeLimited:
            hinge.flags = kHingeLimitEnabled;
            hinge.limitLow.value = -0.4f;
            hinge.limitHigh.value = 0.8f;
            break;
        case RowsSetUp::HingeLocked:
            hinge.flags = kHingeLimitEnabled;
            hinge.limitLow.value = 0.3f;
            hinge.limitHigh.value = 0.3f;
            break;
        case RowsSetUp::HingeMotor:
            hinge.flags = kHingeMotorEnabled;
            hinge.motor.targetVelocity = 1.0f;
            hinge.motor.maxForce = 10.0f;
            break;
        case RowsSetUp::HingeSpring:
            hinge.flags = kHingeSpringEnabled;
            hinge.spring.spring = 5.0f;
            break;
        case RowsSetUp::DistanceOutside:
        case RowsSetUp::DistanceInside:
            distance.flags = kDistanceMaxEnabled | kDistanceMinEnabled;
            distance.minDistance = c.setUp == RowsSetUp::DistanceInside ? 1.0f : 0.5f;
            distance.maxDistance = c.setUp == RowsSetUp::DistanceInside ? 2.0f : 1.0f;
            break;
        case RowsSetUp::Plain:
            break;
        }
        const void* record = c.type == kJointTypeHinge      ? static_cast<const void*>(&hinge)
                             : c.type == kJointTypeDistance ? static_cast<const void*>(&distance)
                                                            : nullptr;
        return join(c.type, d, record);
    }
    static uint32_t countKind(uint32_t kind) {
        const auto& kinds = jointCallRecord().rowKinds;
        return uint32_t(std::count(kinds.begin(), kinds.end(), kind));
    }

    HingeCoreDescriptor hinge;
    DistanceCoreDescriptor distance;
};

class CoreJointRowsTest : public CoreJointCaseScene, public testing::WithParamInterface<RowsCase> {};
using CoreJointFrameTest = CoreJointCaseScene;

TEST_P(CoreJointRowsTest, EachTypeMakesItsRowsAndSolverJointAtItsFirstStep) {
    const RowsCase& c = GetParam();
    recordCalls();
    RigidBodyCore *first = nullptr, *second = nullptr;
    JointCore* joint = joinCase(c, first, second);
    ASSERT_NE(joint, nullptr);
    // Nothing is made before the first step.
    EXPECT_TRUE(jointCallRecord().liveRows.empty());
    EXPECT_TRUE(jointCallRecord().liveSolverJoints.empty());
    stepOnce(kRowsStep);
    EXPECT_EQ(countKind(kConstraintRowKindLinear), c.linearRows);
    EXPECT_EQ(countKind(kConstraintRowKindAngular), c.angularRows);
    if (c.motionWord < 0) {
        EXPECT_TRUE(jointCallRecord().motionWords.empty());
    } else {
        ASSERT_EQ(jointCallRecord().motionWords.size(), 1u);
        EXPECT_EQ(int64_t(jointCallRecord().motionWords[0]), c.motionWord);
    }
    // Later steps update in place: nothing more is made.
    const uint32_t made = uint32_t(jointCallRecord().rowKinds.size() + jointCallRecord().motionWords.size());
    stepOnce(kRowsStep);
    stepOnce(kRowsStep);
    EXPECT_EQ(jointCallRecord().rowKinds.size() + jointCallRecord().motionWords.size(), made);
    EXPECT_EQ(jointCallRecord().nullHandleCalls, 0u);
    EXPECT_EQ(jointCallRecord().unknownHandleCalls, 0u);
    // A release between steps: the next step makes fresh ones, none of the old handles survive.
    const std::set<LowLevelHandle> before = jointCallRecord().liveRows;
    joint->releaseRows();
    EXPECT_TRUE(jointCallRecord().liveRows.empty());
    EXPECT_TRUE(jointCallRecord().liveSolverJoints.empty());
    stepOnce(kRowsStep);
    EXPECT_EQ(jointCallRecord().liveRows.size(), before.size());
    destroyCoreJoint(joint);
    joints.clear();
    EXPECT_TRUE(jointCallRecord().liveRows.empty());
    EXPECT_TRUE(jointCallRecord().liveSolverJoints.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, CoreJointRowsTest, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CoreJointFrameTest, AHingeLimitRangeIsCentredOnZeroInItsSolverJoint) {
    recordCalls();
    RowsCase c = kRowsCases[2];
    RigidBodyCore *first = nullptr, *second = nullptr;
    ASSERT_NE(joinCase(c, first, second), nullptr);
    stepOnce(kRowsStep);
    ASSERT_EQ(jointCallRecord().solverJoints.size(), 1u);
    const LowLevelSixAxisJointDescriptor& made = jointCallRecord().solverJoints[0];
    const double low = -0.4, high = 0.8, half = 0.5 * (high - low), middle = low + half;
    EXPECT_NEAR(made.limitValue[kLimitTwistHigh], half, 1e-6);
    EXPECT_NEAR(made.limitValue[kLimitTwistLow], -half, 1e-6);
    // Frame 0 is the joint frame (x along the hinge axis z) turned about its x by the middle angle: its y
    // axis, the normal x at the middle angle zero, now points at angle `middle` about z.
    const Quaternion& q = made.frame0.orientation;
    const Vector3 y = q.rotateVector(Vector3{0, 1, 0});
    EXPECT_NEAR(y.x, std::cos(middle), 1e-5);
    EXPECT_NEAR(y.y, std::sin(middle), 1e-5);
    const Vector3 x = q.rotateVector(Vector3{1, 0, 0});
    EXPECT_NEAR(x.z, 1.0, 1e-5);
    EXPECT_EQ(made.body0, first->lowLevelBody);
    EXPECT_EQ(made.body1, second->lowLevelBody);
}

TEST_F(CoreJointFrameTest, AJointToTheWorldGivesHandleZeroAndWorldVectorsForItsSide) {
    recordCalls();
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body = makePoint(Vector3{0, 0, 0});
    // A hinge frame turned so that the world side's vectors differ from the body's unturned ones.
    WorldJointFrame frame;
    frame.axis.set(1, 0, 0);
    frame.normal.set(0, 1, 0);
    join(kJointTypeHinge, describe(nullptr, body, frame));
    stepOnce(kRowsStep);
    ASSERT_EQ(jointCallRecord().solverJoints.size(), 1u);
    const LowLevelSixAxisJointDescriptor& made = jointCallRecord().solverJoints[0];
    EXPECT_EQ(made.body0, 0u);
    EXPECT_EQ(made.body1, body->lowLevelBody);
    // The world's frame: its x axis the joint axis in the world.
    const Vector3 x = made.frame0.orientation.rotateVector(Vector3{1, 0, 0});
    EXPECT_NEAR(x.x, 1.0, 1e-6);
    const Vector3 y = made.frame0.orientation.rotateVector(Vector3{0, 1, 0});
    EXPECT_NEAR(y.y, 1.0, 1e-6);
}

// ---- the errors the rows are made with ----

// A joint from the world to a unit body at the origin about z (anchored at its centre), the body moved or
// turned after the joint was made, and the errors its rows are made with at the first step. Rows take a
// position error over the step's length; a rotation's error is -2 times its vector part (the row measures
// body 0, the world, against body 1).
struct RowErrorCase {
    const char* name;
    int32_t type;
    Vector3 shift;
    Vector3 turnAxis;
    float turnAngle;
    bool negatedTurn; // the same turn as the quaternion with w < 0
};

class CoreJointRowErrorTest : public CoreJointTestScene, public testing::WithParamInterface<RowErrorCase> {};

TEST_P(CoreJointRowErrorTest, RowsAreMadeWithTheErrorsOfTheBodysMoveOrTurn) {
    const RowErrorCase& c = GetParam();
    recordCalls();
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body = makePoint(Vector3{0, 0, 0});
    ASSERT_NE(join(c.type, describe(nullptr, body, WorldJointFrame{})), nullptr);
    const float s = std::sin(0.5f * c.turnAngle), w = std::cos(0.5f * c.turnAngle);
    const float sign = c.negatedTurn ? -1.0f : 1.0f;
    body->setMassPose(
        Quaternion{sign * s * c.turnAxis.x, sign * s * c.turnAxis.y, sign * s * c.turnAxis.z, sign * w},
        c.shift);
    stepOnce(kRowsStep);
    const auto& rows = jointCallRecord().rowRecords;
    ASSERT_FALSE(rows.empty());
    for (const ConstraintRowDescriptor& row : rows) {
        const Vector3 axis{row.getFloat(9), row.getFloat(10), row.getFloat(11)};
        const double value = row.getFloat(15) * kRowsStep;
        double expected = 0.0;
        if (row.words[0] == kConstraintRowKindAngular) {
            // The world axes: the component of the turn's vector part along the row's axis, short way round.
            expected = -2.0 * s * axis.dot(c.turnAxis);
        } else if (c.type == kJointTypePointInPlane) {
            // The plane's row: the height above the plane, negated.
            expected = -c.shift.z;
        } else {
            // A turn about the joint's axis and a slide along it leave the linear rows without error.
            expected = 0.0;
        }
        EXPECT_NEAR(value, expected, 1e-6)
            << "row of kind " << row.words[0] << " along " << axis.x << ", " << axis.y << ", " << axis.z;
    }
}

const RowErrorCase kRowErrorCases[] = {
    {"SliderTurnedAboutItsAxis", kJointTypeSlider, {0, 0, 0}, {0, 0, 1}, 0.3f, false},
    {"SliderTurnedWithNegativeW", kJointTypeSlider, {0, 0, 0}, {0, 0, 1}, 0.3f, true},
    {"SliderSlidAlongItsAxis", kJointTypeSlider, {0, 0, 0.7f}, {0, 0, 1}, 0.0f, false},
    {"FixedTurnedAboutZ", kJointTypeFixed, {0, 0, 0}, {0, 0, 1}, -0.4f, false},
    {"FixedTurnedWithNegativeW", kJointTypeFixed, {0, 0, 0}, {0, 0, 1}, -0.4f, true},
    {"PointInPlaneLifted", kJointTypePointInPlane, {0, 0, 0.25f}, {0, 0, 1}, 0.0f, false},
    {"PointInPlaneSlidWithinIt", kJointTypePointInPlane, {0.4f, -0.3f, 0}, {0, 0, 1}, 0.0f, false},
    {"CylindricalTurnedAndSlid", kJointTypeCylindrical, {0, 0, -0.6f}, {0, 0, 1}, 1.1f, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CoreJointRowErrorTest, testing::ValuesIn(kRowErrorCases),
                         [](const testing::TestParamInfo<RowErrorCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CoreJointFrameTest, CylindricalAnchorsLevelAlongTheAxisSpreadTheSecondSamplePointByOneUnit) {
    recordCalls();
    RowsCase c = kRowsCases[6];
    ASSERT_EQ(c.type, kJointTypeCylindrical);
    RigidBodyCore *first = nullptr, *second = nullptr;
    ASSERT_NE(joinCase(c, first, second), nullptr);
    stepOnce(kRowsStep);
    const auto& rows = jointCallRecord().rowRecords;
    ASSERT_EQ(rows.size(), 4u);
    // Both anchors at the origin, the axis z: the first sample point at the origin, the second one unit
    // along the axis; point 0 is each in the first body's frame (its centre at x = -0.75).
    for (size_t i = 0; i < rows.size(); ++i) {
        const double along = i < 2 ? 0.0 : 1.0;
        EXPECT_NEAR(rows[i].getFloat(3), 0.75, 1e-6);
        EXPECT_NEAR(rows[i].getFloat(4), 0.0, 1e-6);
        EXPECT_NEAR(rows[i].getFloat(5), along, 1e-6);
        EXPECT_NEAR(rows[i].getFloat(8), along, 1e-6);
    }
}

// ---- a creation refused at each row in turn ----

struct RefusalCase {
    const char* name;
    int32_t type;
    RowsSetUp setUp;
    uint32_t objects; // rows and solver joints the joint holds
};

const RefusalCase kRefusalCases[] = {
    {"Fixed", kJointTypeFixed, RowsSetUp::Plain, 6},
    {"Slider", kJointTypeSlider, RowsSetUp::Plain, 7},
    {"Cylindrical", kJointTypeCylindrical, RowsSetUp::Plain, 4},
    {"PointOnLine", kJointTypePointOnLine, RowsSetUp::Plain, 2},
    {"HingeMotor", kJointTypeHinge, RowsSetUp::HingeMotor, 2},
};

class CoreJointRefusalTest : public CoreJointCaseScene, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CoreJointRefusalTest, ARefusedCreationIsRetriedAloneLeaksNothingAndNoCallReachesANullHandle) {
    const RefusalCase& c = GetParam();
    for (uint32_t refused = 0; refused < c.objects; ++refused) {
        SCOPED_TRACE("refused creation " + std::to_string(refused));
        jointCallRecord() = JointCallRecord{};
        jointCallRecord().failAttempt = int32_t(refused);
        recordCalls();
        RigidBodyCore *first = nullptr, *second = nullptr;
        const RowsCase asRows{c.name, c.type, c.setUp, 0, 0, -1};
        JointCore* joint = joinCase(asRows, first, second);
        ASSERT_NE(joint, nullptr);
        stepOnce(kRowsStep);
        EXPECT_EQ(jointCallRecord().liveRows.size() + jointCallRecord().liveSolverJoints.size(),
                  c.objects - 1);
        // The next step makes the refused one alone, and the steps after make nothing.
        stepOnce(kRowsStep);
        EXPECT_EQ(jointCallRecord().creationAttempts, c.objects + 1);
        stepOnce(kRowsStep);
        EXPECT_EQ(jointCallRecord().creationAttempts, c.objects + 1);
        EXPECT_EQ(jointCallRecord().liveRows.size() + jointCallRecord().liveSolverJoints.size(), c.objects);
        EXPECT_EQ(jointCallRecord().nullHandleCalls, 0u);
        EXPECT_EQ(jointCallRecord().unknownHandleCalls, 0u);
        destroyCoreJoint(joint);
        joints.clear();
        EXPECT_TRUE(jointCallRecord().liveRows.empty());
        EXPECT_TRUE(jointCallRecord().liveSolverJoints.empty());
        releaseStepScene();
    }
}

INSTANTIATE_TEST_SUITE_P(Types, CoreJointRefusalTest, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo::physicssdk::geometrytest
