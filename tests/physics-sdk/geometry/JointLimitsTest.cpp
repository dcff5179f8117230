// Covers a joint's limit point and limit planes and its breaking: a broken joint refuses a limit point;
// moving the point to the other body purges the planes; the planes' signed distances against the test's
// world-space rendering; the process-wide plane iteration (newest first, the answer and restitution, a
// report past the last plane); the rows a table of point, plane and velocity cases builds (none in front of
// or on the plane; forward or reversed values, targets, bounds and vectors computed by the test), the update
// of an existing row leaving its bounds alone; checkBreak over plane rows, single rows and multi-axis rows
// as a table of impulses and thresholds; and a joint under a growing load breaking in the first step its
// impulse reaches the threshold, reported once.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/SceneJoints.h"
#include "physics-sdk/geometry/SdkParameterTable.h"
#include "physics-sdk/lowlevel/ConstraintRowStore.h"

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

using LimitD3 = std::array<double, 3>;

// The expected values are worked out in double from the float inputs, so the tolerances mostly
// have to cover the rounding of the code under test.
LimitD3 limitD3(const Vector3& v) {
    return {v.x, v.y, v.z};
}
double limitDot(const LimitD3& a, const LimitD3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
LimitD3 limitSub(const LimitD3& a, const LimitD3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
LimitD3 limitCross(const LimitD3& a, const LimitD3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero; the tests pass only plane normals with a length.
LimitD3 limitUnit(const LimitD3& a) {
    const double n = std::sqrt(limitDot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}
// The inverse rotation of the body's mass pose applied to v (v itself without a body).
LimitD3 limitIntoMass(const RigidBodyCore* body, const LimitD3& v) {
    if (body == nullptr) {
        return v;
    }
    const auto m = matrixOfD(toPoseD(body->massPose).q);
    // Taking elements 0, 3 and 6 for the first component multiplies by the transpose, which for a
    // rotation is its inverse, so no matrix has to be inverted.
    return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
            m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}
// A point needs the shift to the mass centre before the rotation, while a direction takes the
// rotation alone. Without a body the frame is the world and the point stays as it is.
LimitD3 limitPointIntoMass(const RigidBodyCore* body, const LimitD3& p) {
    return body == nullptr ? p : limitIntoMass(body, limitSub(p, limitD3(body->massPose.position)));
}
// Velocity of the body's material at the world point p: the linear velocity plus the spin crossed
// with the arm from the mass centre. The world, given as a null body, stands still.
LimitD3 limitVelocityAt(const RigidBodyCore* body, const LimitD3& p) {
    if (body == nullptr) {
        return {0, 0, 0};
    }
    const LimitD3 w =
        limitCross(limitD3(body->angularVelocity), limitSub(p, limitD3(body->massPose.position)));
    const LimitD3 v = limitD3(body->linearVelocity);
    return {v[0] + w[0], v[1] + w[1], v[2] + w[2]};
}

void expectLimitNear(const Vector3& actual, const LimitD3& expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected[0], tolerance) << what;
    EXPECT_NEAR(actual.y, expected[1], tolerance) << what;
    EXPECT_NEAR(actual.z, expected[2], tolerance) << what;
}

// Keeps the joints and loose rows a test makes, so that they can be taken down in a fixed order
// while the scene still exists.
class JointLimitsTest : public GeometryTestScene {
protected:
    // Planes go first, while their joints are alive, then the loose rows, then the joints. The
    // base class comes last because the steps before it still use the scene.
    void TearDown() override {
        for (auto& joint : joints) {
            joint->purgeLimitPlanes();
        }
        for (LowLevelHandle row : extraRows) {
            releaseStoredRow(row);
        }
        joints.clear();
        for (uint32_t i = 0; i < scene->eventList.size(); ++i) {
            // The event list holds plain pointers, so the blocks are freed here one by one;
            // clearing the list afterwards leaves no pointer to freed memory behind.
            physicsFreeIfSet(scene->eventList.at(i));
        }
        scene->eventList.clear();
        GeometryTestScene::TearDown();
    }
    RigidBodyCore* makeDynamicAt(const RigidPose& pose) {
        RigidBodyCore* body = makeBody(awakeDescriptor());
        body->setGlobalPose(pose);
        return body;
    }
    // A null body stands for the world. The fixture owns the joint and the scene gets a plain
    // pointer, which stays valid when the vector grows because the joint itself sits on the heap.
    JointCore* makeJoint(RigidBodyCore* a, RigidBodyCore* b) {
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = a;
        descriptor.bodies[1] = b;
        joints.push_back(std::make_unique<JointCore>(descriptor));
        JointCore* joint = joints.back().get();
        scene->addJoint(joint);
        return joint;
    }
    // A row that belongs to no joint. It is noted in extraRows because TearDown has to release it.
    LowLevelHandle makeRow(uint32_t kind) {
        StoredRowDescriptor descriptor;
        initStoredRowDescriptor(descriptor);
        descriptor.kind = kind;
        const LowLevelHandle row = createStoredRow(kTestContext, descriptor);
        extraRows.push_back(row);
        return row;
    }
    std::vector<std::unique_ptr<JointCore>> joints;
    std::vector<LowLevelHandle> extraRows;
};

TEST_F(JointLimitsTest, ABrokenJointRefusesALimitPointAndKeepsItsPlanes) {
    RigidBodyCore* a = makeDynamicAt(RigidPose{{0, 0, 0}, {0, 0, 0, 1}});
    JointCore* joint = makeJoint(a, nullptr);
    // The point goes on body 1, which is the world here, and the plane is therefore fixed to body
    // a.
    ASSERT_TRUE(joint->setLimitPoint(Vector3{1, 2, 3}, true));
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
    joint->setState(kJointBroken);
    const size_t before = reportsWithCode(kPhysicsErrorInvalidParameter);
    // The refused call names the other body. Had it got as far as changing sides, it would have
    // dropped the plane as well as moved the point, so the checks below cover both.
    EXPECT_FALSE(joint->setLimitPoint(Vector3{5, 5, 5}, false));
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), before + 1);
    Vector3 point;
    // The answer of getLimitPoint tells which body holds the point, true for body 1; it is not a
    // sign of success. True here means that the refused call did not change the side.
    EXPECT_TRUE(joint->getLimitPoint(point));
    expectLimitNear(point, {1, 2, 3}, 1e-6, "limit point");
    EXPECT_NE(joint->limitPlanes, nullptr);
}

TEST_F(JointLimitsTest, MovingTheLimitPointToTheOtherBodyPurgesEveryPlane) {
    RigidBodyCore* a = makeDynamicAt(RigidPose{{1, 0, 0}, axisAngle(0, 0, 1, 0.6)});
    RigidBodyCore* b = makeDynamicAt(RigidPose{{0, 3, 0}, axisAngle(1, 0, 0, -0.4)});
    JointCore* joint = makeJoint(a, b);
    // Each later pass puts the point on the other body, so the change is made in both directions
    // with two planes present.
    for (bool onBody1 : {true, false, true}) {
        ASSERT_TRUE(joint->setLimitPoint(Vector3{0.5f, 1, -2}, onBody1));
        EXPECT_EQ(joint->pointBody, onBody1 ? b : a);
        // Point and planes are on opposite bodies, so moving the point also changes the body the
        // planes are fixed to. Planes stored in the old body's frame would then be meaningless,
        // which is why they are purged.
        EXPECT_EQ(joint->planeBody, onBody1 ? a : b);
        ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
        ASSERT_TRUE(joint->addLimitPlane(Vector3{1, 0, 0}, Vector3{0, 0, 0}, 0.0f));
        Vector3 point;
        EXPECT_EQ(joint->getLimitPoint(point), onBody1);
        expectLimitNear(point, {0.5, 1, -2}, 1e-5, "limit point in the world");
        // The point is stored relative to the mass pose of its body, not the world, so it moves
        // along with the body.
        expectLimitNear(joint->limitPoint, limitPointIntoMass(onBody1 ? b : a, {0.5, 1, -2}), 1e-5,
                        "mass frame");
    }
    joint->setLimitPoint(Vector3{0, 0, 0}, false);
    // After the last pass two planes were present; the change back to body 0 must leave none.
    EXPECT_EQ(joint->limitPlanes, nullptr);
}

struct PlaneCase {
    const char* name;
    bool planeOnBody; // else the plane is fixed to the world
    Vector3 normal;   // world, not unit
    Vector3 onPlane;
    Vector3 point; // the limit point, world
};

class LimitPlaneDistanceTable : public JointLimitsTest, public testing::WithParamInterface<PlaneCase> {};

// Both bodies are moved and turned, so a normal or point left in the wrong frame gives a wrong
// distance.
TEST_P(LimitPlaneDistanceTable, ThePlanesSignedDistanceIsTheWorldDistanceOfTheLimitPoint) {
    const PlaneCase& c = GetParam();
    RigidBodyCore* pointBody = makeDynamicAt(RigidPose{{-1, 2, 0.5f}, axisAngle(1, 1, 0, 0.9)});
    RigidBodyCore* planeBody =
        c.planeOnBody ? makeDynamicAt(RigidPose{{2, -1, 3}, axisAngle(0, 1, 2, -1.3)}) : nullptr;
    JointCore* joint = makeJoint(pointBody, planeBody);
    ASSERT_TRUE(joint->setLimitPoint(c.point, false));
    ASSERT_TRUE(joint->addLimitPlane(c.normal, c.onPlane, 0.25f));
    const LimitD3 n = limitUnit(limitD3(c.normal));
    // The plane through q with unit normal n gives n . (p - q). For WorldPlaneInFront the normal
    // (0, 2, 0) becomes (0, 1, 0) and (3, 4, 0) - (0, 1, 0) gives 3; without the scaling to unit
    // length it would be 6.
    const double expected = limitDot(n, limitSub(limitD3(c.point), limitD3(c.onPlane)));
    // The stored normal is of unit length and in the mass frame of the plane's body, or in the
    // world frame when there is no body.
    expectLimitNear(joint->limitPlanes->normal, limitIntoMass(planeBody, n), 1e-5, "stored normal");
    Vector3 worldNormal;
    float worldDistance = 0.0f;
    Vector3 point;
    joint->getLimitPointWorld(point);
    const float s = joint->planeDistance(*joint->limitPlanes, point, worldNormal, worldDistance);
    EXPECT_NEAR(s, expected, 1e-4);
    expectLimitNear(worldNormal, n, 1e-5, "world normal");
    // The world form of the plane is n . x + d = 0, so d is -(n . q). In WorldPlaneInFront d is
    // -1, and 4 - 1 gives the distance 3 again.
    EXPECT_NEAR(worldDistance, -limitDot(n, limitD3(c.onPlane)), 1e-4);
    // The iterator is shared by the whole process and not kept per joint, so it has to be set to
    // this joint before planes are read.
    joint->resetLimitPlaneIterator();
    Vector3 iterNormal;
    float iterDistance = 0.0f;
    float restitution = 0.0f;
    // The answer says whether the limit point is in front of the plane, not whether a plane was
    // found.
    EXPECT_EQ(joint->getNextLimitPlane(iterNormal, iterDistance, &restitution), expected > 0);
    EXPECT_FLOAT_EQ(restitution, 0.25f);
    EXPECT_FALSE(joint->hasMoreLimitPlanes());
}

INSTANTIATE_TEST_SUITE_P(
    Planes, LimitPlaneDistanceTable,
    testing::Values(PlaneCase{"WorldPlaneInFront", false, {0, 2, 0}, {0, 1, 0}, {3, 4, 0}},
                    PlaneCase{"WorldPlaneBehind", false, {1, 1, 0}, {1, 0, 0}, {-2, 0, 1}},
                    PlaneCase{"BodyPlaneInFront", true, {0, 0, 3}, {2, -1, 3}, {0, 1, 5}},
                    PlaneCase{"BodyPlaneBehind", true, {1, -2, 0.5f}, {0, 0, 0}, {-1, 3, 0}}),
    [](const testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

TEST_F(JointLimitsTest, IterationVisitsTheNewestPlaneFirstAndReportsPastTheLast) {
    JointCore* joint = makeJoint(makeDynamicAt(RigidPose{{0, 0, 0}, {0, 0, 0, 1}}), nullptr);
    ASSERT_TRUE(joint->setLimitPoint(Vector3{0, 0, 0}, false));
    // The limit point is the origin. Seen from it this plane, y = -1, has distance 1 and the next
    // one, y = 1, has distance -1; the restitutions tell which plane was visited.
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, -1, 0}, 0.1f)); // point 1 in front
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 1, 0}, 0.2f));  // point 1 behind
    joint->resetLimitPlaneIterator();
    Vector3 normal;
    float distance = 0.0f;
    float restitution = 0.0f;
    ASSERT_TRUE(joint->hasMoreLimitPlanes());
    // The plane added last comes first, and the point is behind it. False is the valid answer for
    // a plane that was found, so hasMoreLimitPlanes is what a loop must test.
    EXPECT_FALSE(joint->getNextLimitPlane(normal, distance, &restitution));
    EXPECT_FLOAT_EQ(restitution, 0.2f);
    EXPECT_FLOAT_EQ(distance, -1.0f);
    // The restitution pointer may be null when the caller does not need it.
    EXPECT_TRUE(joint->getNextLimitPlane(normal, distance, nullptr));
    EXPECT_FLOAT_EQ(distance, 1.0f);
    EXPECT_FALSE(joint->hasMoreLimitPlanes());
    const size_t before = reportsWithCode(kPhysicsErrorInvalidOperation);
    // False here looks the same as a point behind a plane; only the report tells the two apart.
    EXPECT_FALSE(joint->getNextLimitPlane(normal, distance, &restitution));
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), before + 1);
}

// One limit point against one plane. The field row says whether a constraint row is expected, and
// the cases without one stop after that check.
struct RowCase {
    const char* name;
    bool pointOnBody1;
    float depth; // the limit point's signed distance from the plane y = 0 (world normal +y)
    Vector3 pointVelocity;
    float restitution;
    bool row;
    bool turned = true; // the bodies turned; unturned frames keep a point on the plane exactly on it
};

class LimitPlaneRowTable : public JointLimitsTest, public testing::WithParamInterface<RowCase> {};

TEST_P(LimitPlaneRowTable, APointBehindItsPlaneGetsTheRowTheTestComputes) {
    const RowCase& c = GetParam();
    const Quaternion still{0, 0, 0, 1};
    // The bodies stand apart and, when turned, have different rotations, so values from the two
    // frames cannot be exchanged unnoticed.
    RigidBodyCore* a =
        makeDynamicAt(RigidPose{{0.5f, c.depth - 0.5f, 0}, c.turned ? axisAngle(0, 0, 1, 0.3) : still});
    RigidBodyCore* b = makeDynamicAt(RigidPose{{-1, -2, 1}, c.turned ? axisAngle(1, 0, 1, -0.7) : still});
    JointCore* joint = makeJoint(a, b);
    // Only the force limit is set; it has to appear as the bound of the row's impulse and marks
    // the row as breakable in flags0.
    joint->maxForce = 50.0f;
    RigidBodyCore* pointBody = c.pointOnBody1 ? b : a;
    RigidBodyCore* planeBody = c.pointOnBody1 ? a : b;
    const LimitD3 p = {0.25, c.depth, -0.5};
    ASSERT_TRUE(joint->setLimitPoint(Vector3{float(p[0]), float(p[1]), float(p[2])}, c.pointOnBody1));
    // The plane y = 0 at the time it is added, fixed to the plane body.
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{7, 0, -3}, c.restitution));
    // Velocities are set after the joint is complete. The turning plane body makes the test depend
    // on the velocity at the contact point and not on the bodies' linear velocities alone.
    pointBody->linearVelocity = c.pointVelocity;
    pointBody->angularVelocity.set(0, 0.5f, 0);
    planeBody->linearVelocity.set(0, 0, 0);
    planeBody->angularVelocity.set(0.2f, 0, 0);
    joint->prepareStep(0.02f);
    const LowLevelHandle row = joint->limitPlanes->row;
    // A point in front of the plane or exactly on it needs no row; the distance must be below
    // zero.
    if (!c.row) {
        EXPECT_EQ(row, 0u);
        return;
    }
    ASSERT_NE(row, 0u);
    StoredRowDescriptor d;
    ASSERT_TRUE(readConstraintRow(row, d));
    const LimitD3 n = {0, 1, 0};
    // The row's value is the negative distance with SDK parameter 1 added, read from the table so
    // that the test follows its setting.
    const double value = c.depth + double(getSdkParameter(1));
    // The speed at which the point closes in on the plane, times the restitution. In
    // BehindApproaching the point's -3 along y at restitution 0.5 gives 1.5, to which the spin of
    // the plane's body adds its part.
    double bounce =
        -limitDot(n, limitSub(limitVelocityAt(pointBody, p), limitVelocityAt(planeBody, p))) * c.restitution;
    // A point already moving away gives a negative bounce. It is cut to 0, since the row must not
    // slow the separation down.
    bounce = bounce < 0 ? 0 : bounce;
    // The row keeps the joint's body order whichever body has the point. With the point on body 1
    // the relative motion has the opposite sign, so value, target and bounds are all mirrored.
    const bool forward = !c.pointOnBody1;
    EXPECT_EQ(d.kind, kConstraintRowKindLinear);
    EXPECT_EQ(d.body0, a->lowLevelBody);
    EXPECT_EQ(d.body1, b->lowLevelBody);
    EXPECT_NEAR(d.value, forward ? value : -value, 1e-5);
    EXPECT_NEAR(d.targetVelocity, forward ? bounce : -bounce, 1e-5);
    // The row may only push the point back to the front of the plane: the bounds are [0, 50]
    // forward and [-50, 0] reversed.
    EXPECT_FLOAT_EQ(d.minImpulse, forward ? 0.0f : -50.0f);
    EXPECT_FLOAT_EQ(d.maxImpulse, forward ? 50.0f : 0.0f);
    EXPECT_EQ(d.flags0, 1u);
    // Slots 0 and 1 follow the bodies, not the roles, so the sides are chosen once here and the
    // checks below can speak of point and plane.
    const Vector3& pointSide = forward ? d.point0 : d.point1;
    const Vector3& planeSide = forward ? d.point1 : d.point0;
    const Vector3& pointAxis = forward ? d.axis0 : d.axis1;
    const Vector3& planeAxis = forward ? d.axis1 : d.axis0;
    expectLimitNear(pointSide, limitPointIntoMass(pointBody, p), 1e-5, "limit point");
    // Both anchors are the same world point, the limit point itself and not its projection onto
    // the plane, each in the frame of its own body.
    expectLimitNear(planeSide, limitPointIntoMass(planeBody, p), 1e-5, "point in the plane body");
    expectLimitNear(pointAxis, limitIntoMass(pointBody, n), 1e-5, "axis in the point body");
    // Both axes are the same world normal, each turned into its own body's frame; neither is
    // negated, in the reversed case either.
    expectLimitNear(planeAxis, limitIntoMass(planeBody, n), 1e-5, "plane normal");
    float dominance[2] = {0, 0};
    scene->getDominancePair(0, 0, dominance);
    EXPECT_FLOAT_EQ(d.dominance0, dominance[0]);
    EXPECT_FLOAT_EQ(d.dominance1, dominance[1]);

    // The next step updates the same row in place; its bounds stay those of its creation.
    joint->maxForce = 80.0f;
    // The point is fixed to this body, so lowering the body by 0.5 lowers the distance by 0.5. It
    // stays behind the plane and the row stays in use.
    pointBody->setGlobalPosition(
        Vector3{pointBody->pose.position.x, pointBody->pose.position.y - 0.5f, pointBody->pose.position.z});
    joint->prepareStep(0.02f);
    // The same handle means that the row was updated and not released and made anew.
    ASSERT_EQ(joint->limitPlanes->row, row);
    ASSERT_TRUE(readConstraintRow(row, d));
    EXPECT_NEAR(d.value, forward ? value - 0.5 : -(value - 0.5), 1e-4);
    EXPECT_FLOAT_EQ(d.minImpulse, forward ? 0.0f : -50.0f);
    EXPECT_FLOAT_EQ(d.maxImpulse, forward ? 50.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LimitPlaneRowTable,
    testing::Values(RowCase{"InFront", false, 0.5f, {0, 0, 0}, 0.5f, false},
                    RowCase{"ExactlyOnThePlane", false, 0.0f, {0, 0, 0}, 0.5f, false, false},
                    RowCase{"BehindWithoutBounce", false, -0.25f, {0, -3, 0}, 0.0f, true},
                    RowCase{"BehindApproaching", false, -0.25f, {0, -3, 1}, 0.5f, true},
                    RowCase{"BehindSeparating", false, -0.25f, {0, 4, 0}, 0.5f, true},
                    RowCase{"ReversedApproaching", true, -0.25f, {0, -3, 0}, 0.8f, true},
                    RowCase{"ReversedSeparating", true, -0.1f, {1, 2, 0}, 0.8f, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// setBreakable is not called, so the joint keeps the limits it was created with. An impulse close
// to the largest float must still not break it.
TEST_F(JointLimitsTest, AnUnbreakableJointKeepsItsFlagWordAtZeroAndNeverBreaks) {
    RigidBodyCore* a = makeDynamicAt(RigidPose{{0, 0, 0}, {0, 0, 0, 1}});
    JointCore* joint = makeJoint(a, nullptr);
    // The point is 1 behind the plane y = 0, which is what makes prepareStep create the row that
    // is read next.
    ASSERT_TRUE(joint->setLimitPoint(Vector3{0, -1, 0}, false));
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
    joint->prepareStep(0.02f);
    StoredRowDescriptor d;
    ASSERT_TRUE(readConstraintRow(joint->limitPlanes->row, d));
    EXPECT_EQ(d.flags0, 0u);
    recordConstraintRowImpulse(joint->limitPlanes->row, 3.0e38f);
    joint->checkBreak();
    EXPECT_EQ(joint->getState(), kJointActive);
    EXPECT_EQ(scene->eventList.size(), 0u);
}

// Where the loaded row sits: on a limit plane, among the joint's single rows, or among its
// multi-axis rows. checkBreak treats the last group by a different rule.
enum class RowPlace { Plane, Single, MultiAxis };

struct BreakCase {
    const char* name;
    RowPlace place;
    uint32_t kind; // plane and single rows
    float maxForce;
    float maxTorque;
    Vector3 linear; // the impulse: a single row's is linear.x
    Vector3 angular;
    bool flagged; // multi-axis rows: the row's break answer
};

// The rule: a plane or single row compares |impulse| with the threshold of its kind; a flagged multi-axis
// row breaks with maxForce when its linear impulse reached it, then the larger with maxTorque when its
// angular impulse reached that.
bool expectedLimitBreak(const BreakCase& c, double& value) {
    if (c.place == RowPlace::MultiAxis) {
        if (!c.flagged) {
            return false;
        }
        // The vectors' lengths are compared, not their components: (6, 8, 0) has length 10 and
        // just reaches a limit of 10.
        const double linear = std::sqrt(limitDot(limitD3(c.linear), limitD3(c.linear)));
        const double angular = std::sqrt(limitDot(limitD3(c.angular), limitD3(c.angular)));
        // The value is the threshold and not the impulse. A flagged row with both impulses below
        // their limits, as in MultiAxisFlaggedBelowBoth, still breaks and gives 0.
        value = linear >= c.maxForce ? c.maxForce : 0.0;
        if (angular >= c.maxTorque) {
            // With both limits reached the larger threshold wins: 2 and 4 give 4, while 20 and 4
            // give 20.
            value = std::max(value, double(c.maxTorque));
        }
        return true;
    }
    // Here the value is the impulse itself, without its sign: -7 gives 7. Reaching the limit is
    // enough, so -10 breaks a limit of 10.
    value = std::fabs(c.linear.x);
    // Only the limit of the row's own kind counts. An impulse of 12 breaks through a force limit
    // of 10 and the torque limit of 1 plays no part.
    return (c.kind == 1 && value >= c.maxForce) || (c.kind == 2 && value >= c.maxTorque);
}

class JointBreakTable : public JointLimitsTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreakTable, ARowThatReachedItsThresholdBreaksTheJointWithOneEvent) {
    const BreakCase& c = GetParam();
    RigidBodyCore* a = makeDynamicAt(RigidPose{{0, 0, 0}, {0, 0, 0, 1}});
    RigidBodyCore* b = makeDynamicAt(RigidPose{{0, 2, 0}, {0, 0, 0, 1}});
    JointCore* joint = makeJoint(a, b);
    joint->setBreakable(c.maxForce, c.maxTorque);
    // Called before the plane and the rows exist, so it makes no rows of its own and the joint has
    // just the rows the case sets up below.
    joint->prepareStep(0.02f);
    LowLevelHandle kindRows[2] = {0, 0};
    if (c.place == RowPlace::Plane) {
        ASSERT_TRUE(joint->setLimitPoint(Vector3{0, -1, 0}, false));
        ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
        // The row is given to the plane by hand, because the case chooses its kind. It is not
        // noted in extraRows; the joint sets the plane's row to 0 when it breaks.
        joint->limitPlanes->row = createStoredRow(kTestContext, [&] {
            StoredRowDescriptor d;
            initStoredRowDescriptor(d);
            d.kind = c.kind;
            return d;
        }());
        recordConstraintRowImpulse(joint->limitPlanes->row, c.linear.x);
    } else {
        kindRows[0] = makeRow(kConstraintRowKindLinear);
        kindRows[1] = makeRow(c.place == RowPlace::Single ? c.kind : kConstraintRowKindLinear);
        // The joint is lent an array on this function's stack, which is why the fields are set
        // back at the end.
        joint->rows = kindRows;
        joint->rowCapacity = 2;
        // Rows before this index are multi-axis, rows from it on are single. With 2 both belong to
        // the first group; with 1 the loaded row, index 1, is single. Row 0 gets no impulse and
        // must not break the joint.
        joint->firstPlainRow = c.place == RowPlace::MultiAxis ? 2 : 1;
        if (c.place == RowPlace::Single) {
            recordConstraintRowImpulse(kindRows[1], c.linear.x);
        } else {
            recordJointRowImpulses(kindRows[1], c.linear, c.angular, c.flagged);
        }
    }
    double value = 0.0;
    const bool breaks = expectedLimitBreak(c, value);
    joint->checkBreak();
    // The second call must find the joint already broken and add no further event.
    joint->checkBreak();
    EXPECT_EQ(joint->getState(), breaks ? kJointBroken : kJointActive);
    ASSERT_EQ(scene->eventList.size(), breaks ? 1u : 0u);
    if (breaks) {
        const auto* event = static_cast<const JointBreakEvent*>(scene->eventList.at(0));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->joint, joint);
        EXPECT_EQ(event->links[0], 0u);
        EXPECT_EQ(event->links[1], 0u);
        EXPECT_NEAR(event->breakImpulse, value, 1e-4);
        if (c.place == RowPlace::Plane) {
            // The plane itself stays after the break; only its row is given up.
            EXPECT_EQ(joint->limitPlanes->row, 0u);
        }
    }
    // The array ends with this function while the joint lives on until TearDown, so the joint must
    // not keep pointing to it.
    joint->rows = nullptr;
    joint->rowCapacity = 0;
    joint->firstPlainRow = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, JointBreakTable,
    testing::Values(
        BreakCase{"PlaneRowBelowForce", RowPlace::Plane, 1, 10, kUnlimitedValue, {9.5f, 0, 0}, {}, false},
        BreakCase{"PlaneRowAtForce", RowPlace::Plane, 1, 10, kUnlimitedValue, {-10, 0, 0}, {}, false},
        BreakCase{"PlaneRowPastForce", RowPlace::Plane, 1, 10, 1, {12, 0, 0}, {}, false},
        BreakCase{"PlaneRowOfTorqueKind", RowPlace::Plane, 2, 100, 5, {6, 0, 0}, {}, false},
        BreakCase{"SingleRowPastTorque", RowPlace::Single, 2, kUnlimitedValue, 5, {-7, 0, 0}, {}, false},
        BreakCase{"SingleRowBelowTorque", RowPlace::Single, 2, 1, 5, {4, 0, 0}, {}, false},
        BreakCase{"MultiAxisNotFlagged", RowPlace::MultiAxis, 0, 1, 1, {50, 0, 0}, {50, 0, 0}, false},
        BreakCase{"MultiAxisLinear", RowPlace::MultiAxis, 0, 10, 100, {6, 8, 0}, {1, 0, 0}, true},
        BreakCase{"MultiAxisAngular", RowPlace::MultiAxis, 0, 10, 4, {1, 0, 0}, {0, 3, 4}, true},
        BreakCase{"MultiAxisBothTorqueLarger", RowPlace::MultiAxis, 0, 2, 4, {3, 0, 0}, {0, 0, 9}, true},
        BreakCase{"MultiAxisBothForceLarger", RowPlace::MultiAxis, 0, 20, 4, {30, 0, 0}, {0, 0, 9}, true},
        BreakCase{"MultiAxisFlaggedBelowBoth", RowPlace::MultiAxis, 0, 20, 40, {1, 0, 0}, {1, 0, 0}, true}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(JointLimitsTest, AJointBreaksInTheFirstStepItsImpulseReachesTheThresholdReportedOnce) {
    RigidBodyCore* a = makeDynamicAt(RigidPose{{0, 0, 0}, {0, 0, 0, 1}});
    JointCore* joint = makeJoint(a, nullptr);
    const float threshold = 35.0f;
    const float growth = 10.0f;
    // The torque limit is unlimited, so only the force limit can break the joint.
    joint->setBreakable(threshold, kUnlimitedValue);
    ASSERT_TRUE(joint->setLimitPoint(Vector3{0, -1, 0}, false));
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
    // The first step whose load reaches the threshold.
    int expectedStep = 1;
    while (growth * float(expectedStep) < threshold) {
        ++expectedStep;
    }
    // The loads are 10, 20, 30 and 40; 30 is below 35 and 40 is not, so the break is due in step
    // 4.
    int brokeAt = 0;
    // Nothing is simulated: each step prepares the rows, records the load by hand and checks for a
    // break. The loop runs to 8 so that steps 5 to 8 meet a joint that is already broken.
    for (int step = 1; step <= 8; ++step) {
        joint->prepareStep(0.02f);
        // Once the joint is broken its plane has no row, and there is none to record an impulse
        // on.
        if (joint->limitPlanes->row != 0) {
            recordConstraintRowImpulse(joint->limitPlanes->row, growth * float(step));
        }
        joint->checkBreak();
        // Only the first broken step is kept; the state stays broken in the steps after it.
        if (brokeAt == 0 && joint->getState() == kJointBroken) {
            brokeAt = step;
        }
    }
    EXPECT_EQ(brokeAt, expectedStep);
    ASSERT_EQ(scene->eventList.size(), 1u);
    // The event carries the impulse that broke the joint, 40, and not the threshold of 35.
    EXPECT_FLOAT_EQ(static_cast<const JointBreakEvent*>(scene->eventList.at(0))->breakImpulse,
                    growth * float(expectedStep));
    // Still 0 after four more prepared steps, so a broken joint does not get its row back although
    // the point is behind the plane.
    EXPECT_EQ(joint->limitPlanes->row, 0u);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
