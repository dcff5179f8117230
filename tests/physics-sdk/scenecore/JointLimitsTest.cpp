// Covers a joint's limit point and limit planes and its breaking, over a real low-level scene: a broken
// joint refuses a limit point; moving the point to the other body purges the planes; the planes' signed
// distances against the test's world-space rendering; the process-wide plane iteration (newest first, the
// answer and restitution, a report past the last plane); the low-level rows a table of point, plane and
// velocity cases builds (none in front of or on the plane; forward or reversed values, targets, bounds,
// vectors and the feedback word computed by the test), the update of an existing row leaving its bounds
// alone; a row solved in a low-level step stopping the point, or sending it back at the restitution times
// its approach speed; and a table of joints under a load that grows step by step through real low-level
// steps (limit-plane, single linear and angular and six-axis rows, unbreakable thresholds), each breaking
// in the first step its row's impulse reaches the threshold, with one event carrying the break value the
// test computes, and its rows gone; a row asking for more than its bounds reads back the impulse it
// applied in either feedback mode.

#include "JointTestScene.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/ConstraintRowLink.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace vireo::physicssdk::geometrytest {
namespace {

using LimitD3 = std::array<double, 3>;

LimitD3 limitD3(const Vector3& v) {
    return {v.x, v.y, v.z};
}
double limitDot(const LimitD3& a, const LimitD3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double limitLength(const LimitD3& a) {
    return std::sqrt(limitDot(a, a));
}
LimitD3 limitSub(const LimitD3& a, const LimitD3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
LimitD3 limitCross(const LimitD3& a, const LimitD3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
LimitD3 limitUnit(const LimitD3& a) {
    const double n = limitLength(a);
    return {a[0] / n, a[1] / n, a[2] / n};
}
// The inverse rotation of the body's mass pose applied to v (v itself without a body).
LimitD3 limitIntoMass(const RigidBodyCore* body, const LimitD3& v) {
    if (body == nullptr) {
        return v;
    }
    const auto m = matrixOfD(toPoseD(body->massPose).q);
    return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
            m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}
LimitD3 limitPointIntoMass(const RigidBodyCore* body, const LimitD3& p) {
    return body == nullptr ? p : limitIntoMass(body, limitSub(p, limitD3(body->massPose.position)));
}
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

constexpr float kLimitStep = 1.0f / 60.0f;

// A joint kind holding low-level rows of its own, as the simulation layer's kinds do: entries below
// firstPlainRow are six-axis joints (multi-axis rows), the rest single rows. It releases them with its rows.
class RowHoldingJoint : public JointCore {
public:
    using JointCore::JointCore;
    ~RowHoldingJoint() override { RowHoldingJoint::releaseRows(); }
    void releaseRows() override {
        for (uint32_t i = 0; i < rowCapacity; ++i) {
            if (held[i] == 0) {
                continue;
            }
            if (i < firstPlainRow) {
                lowLevelReleaseConstraintC(held[i]);
            } else {
                releaseConstraintRow(held[i]);
            }
            held[i] = 0;
        }
        JointCore::releaseRows();
    }
    void hold(uint32_t index, LowLevelHandle row) {
        held[index] = row;
        rows = held;
        rowCapacity = index + 1 > rowCapacity ? index + 1 : rowCapacity;
    }
    LowLevelHandle held[2] = {0, 0};
};

class JointLimitsTest : public JointTestScene {
protected:
    void TearDown() override {
        joints.clear();
        for (uint32_t i = 0; i < scene->eventList.size(); ++i) {
            physicsFreeIfSet(scene->eventList.at(i));
        }
        scene->eventList.clear();
        JointTestScene::TearDown();
    }
    RigidBodyCore* makeDynamicAt(const RigidPose& pose) {
        RigidBodyCore* body = makeBody(awakeDescriptor());
        body->setGlobalPose(pose);
        return body;
    }
    // An awake body without damping at the pose with the velocity, its low-level body likewise.
    RigidBodyCore* makeFreeBodyAt(const Vector3& position, const Quaternion& orientation,
                                  const Vector3& velocity = Vector3{0, 0, 0}) {
        BodyCoreDescriptor descriptor = awakeDescriptor();
        descriptor.linearDamping = 0.0f;
        descriptor.angularDamping = 0.0f;
        descriptor.globalPosition = position;
        descriptor.globalOrientation = orientation;
        descriptor.linearVelocity = velocity;
        return makeBody(descriptor);
    }
    RowHoldingJoint* makeJoint(RigidBodyCore* a, RigidBodyCore* b) {
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = a;
        descriptor.bodies[1] = b;
        joints.push_back(std::make_unique<RowHoldingJoint>(descriptor));
        RowHoldingJoint* joint = joints.back().get();
        scene->addJoint(joint);
        return joint;
    }
    std::vector<std::unique_ptr<RowHoldingJoint>> joints;
};

TEST_F(JointLimitsTest, ABrokenJointRefusesALimitPointAndKeepsItsPlanes) {
    RigidBodyCore* a = makeDynamicAt(RigidPose{{0, 0, 0}, {0, 0, 0, 1}});
    JointCore* joint = makeJoint(a, nullptr);
    ASSERT_TRUE(joint->setLimitPoint(Vector3{1, 2, 3}, true));
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
    joint->setState(kJointBroken);
    const size_t before = reportsWithCode(kPhysicsErrorInvalidParameter);
    EXPECT_FALSE(joint->setLimitPoint(Vector3{5, 5, 5}, false));
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), before + 1);
    Vector3 point;
    EXPECT_TRUE(joint->getLimitPoint(point));
    expectLimitNear(point, {1, 2, 3}, 1e-6, "limit point");
    EXPECT_NE(joint->limitPlanes, nullptr);
}

TEST_F(JointLimitsTest, MovingTheLimitPointToTheOtherBodyPurgesEveryPlane) {
    RigidBodyCore* a = makeDynamicAt(RigidPose{{1, 0, 0}, axisAngle(0, 0, 1, 0.6)});
    RigidBodyCore* b = makeDynamicAt(RigidPose{{0, 3, 0}, axisAngle(1, 0, 0, -0.4)});
    JointCore* joint = makeJoint(a, b);
    for (bool onBody1 : {true, false, true}) {
        ASSERT_TRUE(joint->setLimitPoint(Vector3{0.5f, 1, -2}, onBody1));
        EXPECT_EQ(joint->pointBody, onBody1 ? b : a);
        EXPECT_EQ(joint->planeBody, onBody1 ? a : b);
        ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f));
        ASSERT_TRUE(joint->addLimitPlane(Vector3{1, 0, 0}, Vector3{0, 0, 0}, 0.0f));
        Vector3 point;
        EXPECT_EQ(joint->getLimitPoint(point), onBody1);
        expectLimitNear(point, {0.5, 1, -2}, 1e-5, "limit point in the world");
        expectLimitNear(joint->limitPoint, limitPointIntoMass(onBody1 ? b : a, {0.5, 1, -2}), 1e-5,
                        "mass frame");
    }
    joint->setLimitPoint(Vector3{0, 0, 0}, false);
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

TEST_P(LimitPlaneDistanceTable, ThePlanesSignedDistanceIsTheWorldDistanceOfTheLimitPoint) {
    const PlaneCase& c = GetParam();
    RigidBodyCore* pointBody = makeDynamicAt(RigidPose{{-1, 2, 0.5f}, axisAngle(1, 1, 0, 0.9)});
    RigidBodyCore* planeBody =
        c.planeOnBody ? makeDynamicAt(RigidPose{{2, -1, 3}, axisAngle(0, 1, 2, -1.3)}) : nullptr;
    JointCore* joint = makeJoint(pointBody, planeBody);
    ASSERT_TRUE(joint->setLimitPoint(c.point, false));
    ASSERT_TRUE(joint->addLimitPlane(c.normal, c.onPlane, 0.25f));
    const LimitD3 n = limitUnit(limitD3(c.normal));
    const double expected = limitDot(n, limitSub(limitD3(c.point), limitD3(c.onPlane)));
    expectLimitNear(joint->limitPlanes->normal, limitIntoMass(planeBody, n), 1e-5, "stored normal");
    Vector3 worldNormal;
    float worldDistance = 0.0f;
    Vector3 point;
    joint->getLimitPointWorld(point);
    const float s = joint->planeDistance(*joint->limitPlanes, point, worldNormal, worldDistance);
    EXPECT_NEAR(s, expected, 1e-4);
    expectLimitNear(worldNormal, n, 1e-5, "world normal");
    EXPECT_NEAR(worldDistance, -limitDot(n, limitD3(c.onPlane)), 1e-4);
    joint->resetLimitPlaneIterator();
    Vector3 iterNormal;
    float iterDistance = 0.0f;
    float restitution = 0.0f;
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
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, -1, 0}, 0.1f)); // point 1 in front
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 1, 0}, 0.2f));  // point 1 behind
    joint->resetLimitPlaneIterator();
    Vector3 normal;
    float distance = 0.0f;
    float restitution = 0.0f;
    ASSERT_TRUE(joint->hasMoreLimitPlanes());
    EXPECT_FALSE(joint->getNextLimitPlane(normal, distance, &restitution));
    EXPECT_FLOAT_EQ(restitution, 0.2f);
    EXPECT_FLOAT_EQ(distance, -1.0f);
    EXPECT_TRUE(joint->getNextLimitPlane(normal, distance, nullptr));
    EXPECT_FLOAT_EQ(distance, 1.0f);
    EXPECT_FALSE(joint->hasMoreLimitPlanes());
    const size_t before = reportsWithCode(kPhysicsErrorInvalidOperation);
    EXPECT_FALSE(joint->getNextLimitPlane(normal, distance, &restitution));
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), before + 1);
}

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
    RigidBodyCore* a =
        makeDynamicAt(RigidPose{{0.5f, c.depth - 0.5f, 0}, c.turned ? axisAngle(0, 0, 1, 0.3) : still});
    RigidBodyCore* b = makeDynamicAt(RigidPose{{-1, -2, 1}, c.turned ? axisAngle(1, 0, 1, -0.7) : still});
    JointCore* joint = makeJoint(a, b);
    joint->maxForce = 50.0f;
    RigidBodyCore* pointBody = c.pointOnBody1 ? b : a;
    RigidBodyCore* planeBody = c.pointOnBody1 ? a : b;
    const LimitD3 p = {0.25, c.depth, -0.5};
    ASSERT_TRUE(joint->setLimitPoint(Vector3{float(p[0]), float(p[1]), float(p[2])}, c.pointOnBody1));
    // The plane y = 0 at the time it is added, fixed to the plane body.
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{7, 0, -3}, c.restitution));
    pointBody->linearVelocity = c.pointVelocity;
    pointBody->angularVelocity.set(0, 0.5f, 0);
    planeBody->linearVelocity.set(0, 0, 0);
    planeBody->angularVelocity.set(0.2f, 0, 0);
    joint->prepareStep(0.02f);
    const LowLevelHandle row = joint->limitPlanes->row;
    if (!c.row) {
        EXPECT_EQ(row, 0u);
        return;
    }
    ASSERT_NE(row, 0u);
    const SingleAxisJoint* d = rowRecord(row);
    ASSERT_NE(d, nullptr);
    const LimitD3 n = {0, 1, 0};
    const double value = c.depth + double(getSdkParameter(1));
    double bounce =
        -limitDot(n, limitSub(limitVelocityAt(pointBody, p), limitVelocityAt(planeBody, p))) * c.restitution;
    bounce = bounce < 0 ? 0 : bounce;
    const bool forward = !c.pointOnBody1;
    EXPECT_EQ(d->mode, kConstraintRowKindLinear);
    EXPECT_EQ(getConstraintRowKind(row), kConstraintRowKindLinear);
    EXPECT_EQ(d->body0, lowLevelBodyOf(a));
    EXPECT_EQ(d->body1, lowLevelBodyOf(b));
    EXPECT_NEAR(d->biasVelocity, forward ? value : -value, 1e-5);
    EXPECT_NEAR(d->targetVelocity, forward ? bounce : -bounce, 1e-5);
    if (c.restitution == 0.0f) {
        EXPECT_EQ(d->targetVelocity, 0.0f) << "no bounce without restitution, however fast the approach";
    }
    EXPECT_FLOAT_EQ(d->minImpulse, forward ? 0.0f : -50.0f);
    EXPECT_FLOAT_EQ(d->maxImpulse, forward ? 50.0f : 0.0f);
    EXPECT_EQ(d->wantsFeedback, 1) << "a breakable joint's row reports its impulse";
    const Vector3& pointSide = forward ? d->anchor0 : d->anchor1;
    const Vector3& planeSide = forward ? d->anchor1 : d->anchor0;
    const Vector3& pointAxis = forward ? d->axis0 : d->axis1;
    const Vector3& planeAxis = forward ? d->axis1 : d->axis0;
    expectLimitNear(pointSide, limitPointIntoMass(pointBody, p), 1e-5, "limit point");
    expectLimitNear(planeSide, limitPointIntoMass(planeBody, p), 1e-5, "point in the plane body");
    expectLimitNear(pointAxis, limitIntoMass(pointBody, n), 1e-5, "axis in the point body");
    expectLimitNear(planeAxis, limitIntoMass(planeBody, n), 1e-5, "plane normal");
    float dominance[2] = {0, 0};
    scene->getDominancePair(0, 0, dominance);
    EXPECT_FLOAT_EQ(d->bodyFactor0, dominance[0]);
    EXPECT_FLOAT_EQ(d->bodyFactor1, dominance[1]);

    // The next step updates the same row in place; its bounds stay those of its creation.
    joint->maxForce = 80.0f;
    pointBody->setGlobalPosition(
        Vector3{pointBody->pose.position.x, pointBody->pose.position.y - 0.5f, pointBody->pose.position.z});
    joint->prepareStep(0.02f);
    ASSERT_EQ(joint->limitPlanes->row, row);
    ASSERT_EQ(rowRecord(row), d);
    EXPECT_NEAR(d->biasVelocity, forward ? value - 0.5 : -(value - 0.5), 1e-4);
    EXPECT_FLOAT_EQ(d->minImpulse, forward ? 0.0f : -50.0f);
    EXPECT_FLOAT_EQ(d->maxImpulse, forward ? 50.0f : 0.0f);
    const LimitD3 moved = {p[0], p[1] - 0.5, p[2]};
    expectLimitNear(planeSide, limitPointIntoMass(planeBody, moved), 1e-5, "moved point in the plane body");
    expectLimitNear(pointSide, limitPointIntoMass(pointBody, moved), 1e-5, "the limit point stays");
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

struct StopCase {
    const char* name;
    bool pointOnBody1; // the body is the joint's body 1 (a reversed row), else its body 0
    float restitution;
};

class LimitPlaneStopTable : public JointLimitsTest, public testing::WithParamInterface<StopCase> {};

TEST_P(LimitPlaneStopTable, ASolvedRowStopsThePointOrSendsItBackAtTheRestitutionTimesItsSpeed) {
    const StopCase& c = GetParam();
    scene->gravity.set(0.0f, 0.0f, 0.0f);
    RigidBodyCore* body =
        makeFreeBodyAt(Vector3{0.2f, 0.05f, -0.1f}, axisAngle(1, 2, 0, 0.5), Vector3{0.3f, -1.2f, 0.2f});
    JointCore* joint = c.pointOnBody1 ? makeJoint(nullptr, body) : makeJoint(body, nullptr);
    // The limit point is the body's centre; the world plane through the origin is tilted.
    ASSERT_TRUE(joint->setLimitPoint(body->massPose.position, c.pointOnBody1));
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0.2f, 1.0f, -0.1f}, Vector3{0, 0, 0}, c.restitution));
    const LimitD3 n = limitUnit({0.2, 1.0, -0.1});
    int freeSteps = 0;
    bool stopped = false;
    for (int step = 0; step < 20 && !stopped; ++step) {
        pullFromLowLevel(body);
        const LimitD3 before = limitD3(body->linearVelocity);
        const double distance = limitDot(n, limitD3(body->massPose.position));
        joint->prepareStep(kLimitStep);
        EXPECT_EQ(joint->limitPlanes->row != 0, distance < 0.0) << "a row exactly while the point is behind";
        stepLowLevel(kLimitStep);
        pullFromLowLevel(body);
        const LimitD3 after = limitD3(body->linearVelocity);
        if (joint->limitPlanes->row == 0) {
            ++freeSteps;
            expectLimitNear(body->linearVelocity, before, 1e-5, "a free step keeps the velocity");
            continue;
        }
        // The row's impulse acts along the normal alone: the normal part becomes the bounce, the rest stays.
        const double approach = limitDot(n, before);
        ASSERT_LT(approach, 0.0);
        const double normalAfter = limitDot(n, after);
        EXPECT_NEAR(normalAfter, -approach * c.restitution, 1e-4);
        const LimitD3 tangentBefore = {before[0] - approach * n[0], before[1] - approach * n[1],
                                       before[2] - approach * n[2]};
        const LimitD3 tangentAfter = {after[0] - normalAfter * n[0], after[1] - normalAfter * n[1],
                                      after[2] - normalAfter * n[2]};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(tangentAfter[i], tangentBefore[i], 1e-4) << "tangential component " << i;
        }
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_GT(freeSteps, 0) << "the point started in front of the plane";
}

INSTANTIATE_TEST_SUITE_P(Stops, LimitPlaneStopTable,
                         testing::Values(StopCase{"ForwardWithoutBounce", false, 0.0f},
                                         StopCase{"ForwardWithBounce", false, 0.5f},
                                         StopCase{"ReversedWithoutBounce", true, 0.0f},
                                         StopCase{"ReversedWithBounce", true, 0.75f}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

enum class LoadedRow { Plane, SingleLinear, SingleAngular, SixAxis };

struct BreakCase {
    const char* name;
    LoadedRow row;
    float maxForce; // the joint core's thresholds
    float maxTorque;
    float forceGrowth;  // the load of step k: a force of k times this along -y ...
    float torqueGrowth; // ... and a torque of k times this about +z, at the body's centre
    float lowLevelBreakScale =
        1.0f; // six-axis rows: the low level's break force and torque against the core's
};

// What each row takes in step k: the load's impulse over the step, as the body ends every held step at rest.
double breakLinearImpulse(const BreakCase& c, int k) {
    return double(c.forceGrowth) * k * kLimitStep;
}
double breakAngularImpulse(const BreakCase& c, int k) {
    return double(c.torqueGrowth) * k * kLimitStep;
}

struct ExpectedBreak {
    int step;
    double value;
    double linearTaken; // the linear impulse the rows took in that step
};

// The first step in which the rule breaks the joint, with its break value: a plane or single row compares
// its impulse with the threshold of its kind (linear with the force, angular with the torque) and breaks
// with that impulse, a plane row's being held within its bounds [0, maxForce]; a six-axis row breaks when
// the low level flags it (a row at the low level's bounds) with the core's force threshold if its linear
// impulse reached it, else 0, then the larger of that and the torque threshold if its angular impulse
// reached that.
std::optional<ExpectedBreak> expectedBreak(const BreakCase& c, int steps) {
    if (c.maxForce == kUnlimitedValue && c.maxTorque == kUnlimitedValue) {
        return std::nullopt;
    }
    for (int k = 1; k <= steps; ++k) {
        const double linear = breakLinearImpulse(c, k);
        const double angular = breakAngularImpulse(c, k);
        switch (c.row) {
        case LoadedRow::Plane:
            if (linear >= c.maxForce) {
                return ExpectedBreak{k, c.maxForce, c.maxForce};
            }
            break;
        case LoadedRow::SingleLinear:
            if (linear >= c.maxForce) {
                return ExpectedBreak{k, linear, linear};
            }
            break;
        case LoadedRow::SingleAngular:
            if (angular >= c.maxTorque) {
                return ExpectedBreak{k, angular, linear};
            }
            break;
        case LoadedRow::SixAxis:
            if (linear >= double(c.maxForce) * c.lowLevelBreakScale ||
                angular >= double(c.maxTorque) * c.lowLevelBreakScale) {
                double value = linear >= c.maxForce ? c.maxForce : 0.0;
                if (angular >= c.maxTorque) {
                    value = std::max(value, double(c.maxTorque));
                }
                return ExpectedBreak{k, value, linear};
            }
            break;
        }
    }
    return std::nullopt;
}

class JointBreakTable : public JointLimitsTest, public testing::WithParamInterface<BreakCase> {
protected:
    // A single row through the body's centre (kind 1 along y, kind 2 about z) that holds the body to the
    // world and reports its impulse.
    LowLevelHandle makeHoldingRow(RigidBodyCore* body, uint32_t kind) {
        ConstraintRowDescriptor row;
        initConstraintRowDescriptor(row);
        row.setKind(kind);
        row.setBodies(body->lowLevelBody, 0);
        const Vector3 axis = kind == kConstraintRowKindLinear ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
        row.setAxes(axis, axis);
        row.setImpulseBounds(-1e30f, 1e30f);
        row.setFlags(1, 0);
        return createConstraintRow(lowLevelScene, row);
    }
    // A six-axis joint locking every axis of the body to the world at its centre.
    LowLevelHandle makeLockingSixAxisRow(RigidBodyCore* body, float breakForce, float breakTorque) {
        uint32_t words[kConstraintCDescriptorWords];
        lowLevelInitConstraintCDescriptor(words);
        LowLevelSixAxisJointDescriptor descriptor;
        std::memcpy(&descriptor, words, sizeof(descriptor));
        descriptor.body0 = body->lowLevelBody;
        descriptor.body1 = 0;
        descriptor.frame1.anchor = body->massPose.position;
        descriptor.motion = 0;
        for (int axis = 0; axis < 6; ++axis) {
            descriptor.motion |= kMotionLocked << (2 * axis);
        }
        descriptor.breakForce = breakForce;
        descriptor.breakTorque = breakTorque;
        descriptor.resetFeedback = 1;
        std::memcpy(words, &descriptor, sizeof(descriptor));
        return lowLevelCreateConstraintC(lowLevelScene, words);
    }
};

TEST_P(JointBreakTable, AJointBreaksInTheFirstStepItsRowReachesTheThresholdWithOneEvent) {
    const BreakCase& c = GetParam();
    scene->gravity.set(0.0f, 0.0f, 0.0f);
    RigidBodyCore* body = makeFreeBodyAt(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
    RowHoldingJoint* joint = makeJoint(body, nullptr);
    joint->setBreakable(c.maxForce, c.maxTorque);
    switch (c.row) {
    case LoadedRow::Plane:
        // The centre starts just behind the world plane y = 0.001, whose row pushes along +y.
        ASSERT_TRUE(joint->setLimitPoint(Vector3{0, 0, 0}, false));
        ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0.001f, 0}, 0.0f));
        break;
    case LoadedRow::SingleLinear:
    case LoadedRow::SingleAngular: {
        const uint32_t kind =
            c.row == LoadedRow::SingleLinear ? kConstraintRowKindLinear : kConstraintRowKindAngular;
        joint->hold(0, makeHoldingRow(body, kind));
        ASSERT_EQ(getConstraintRowKind(joint->held[0]), kind);
        break;
    }
    case LoadedRow::SixAxis:
        joint->firstPlainRow = 1;
        joint->hold(0, makeLockingSixAxisRow(body, c.maxForce * c.lowLevelBreakScale,
                                             c.maxTorque * c.lowLevelBreakScale));
        ASSERT_NE(joint->held[0], 0u);
        break;
    }
    const int steps = 10;
    const auto expected = expectedBreak(c, steps);
    int brokeAt = 0;
    for (int k = 1; k <= steps; ++k) {
        pullFromLowLevel(body);
        const Vector3 force{0, -c.forceGrowth * float(k), 0};
        const Vector3 torque{0, 0, c.torqueGrowth * float(k)};
        body->addForce(&force, &torque, kForceModeAcceleration);
        body->pushExternalAcceleration(kLimitStep, 1.0f / kLimitStep, false, false, true);
        joint->prepareStep(kLimitStep);
        if (c.row == LoadedRow::Plane && k == 1) {
            const SingleAxisJoint* record = rowRecord(joint->limitPlanes->row);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->wantsFeedback, c.maxForce != kUnlimitedValue ? 1 : 0);
        }
        stepLowLevel(kLimitStep);
        joint->checkBreak();
        if (brokeAt == 0 && joint->getState() == kJointBroken) {
            brokeAt = k;
            EXPECT_EQ(scene->eventList.size(), 1u) << "the break is reported in its step";
        }
    }
    if (!expected) {
        EXPECT_EQ(brokeAt, 0);
        EXPECT_EQ(joint->getState(), kJointActive);
        EXPECT_EQ(scene->eventList.size(), 0u);
        return;
    }
    EXPECT_EQ(brokeAt, expected->step);
    ASSERT_EQ(scene->eventList.size(), 1u) << "reported once";
    const auto* event = static_cast<const JointBreakEvent*>(scene->eventList.at(0));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->joint, joint);
    EXPECT_EQ(event->links[0], 0u);
    EXPECT_EQ(event->links[1], 0u);
    EXPECT_NEAR(event->breakImpulse, expected->value, 1e-3 * std::max(1.0, expected->value));
    // The rows went with the break: the body keeps what its rows did not take in the breaking step and
    // moves under its load from then on (inverse mass 0.5).
    EXPECT_EQ(joint->held[0], 0u);
    if (joint->limitPlanes != nullptr) {
        EXPECT_EQ(joint->limitPlanes->row, 0u);
    }
    pullFromLowLevel(body);
    double freeVelocity = (breakLinearImpulse(c, expected->step) - expected->linearTaken) * 0.5;
    for (int k = expected->step + 1; k <= steps; ++k) {
        freeVelocity += breakLinearImpulse(c, k) * 0.5;
    }
    EXPECT_NEAR(body->linearVelocity.y, -freeVelocity, 1e-3 + 1e-3 * freeVelocity);
}

// A row that asks for more than its bounds give: its impulse reading is what it applied, in either of the
// feedback's modes (the solver clamps the accumulated impulse, never the unbiased one).
class RowImpulseReadingTest : public JointLimitsTest, public testing::WithParamInterface<bool> {};

TEST_P(RowImpulseReadingTest, ARowsImpulseReadingIsTheImpulseItAppliedWithinItsBounds) {
    scene->gravity.set(0.0f, 0.0f, 0.0f);
    RigidBodyCore* body = makeFreeBodyAt(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
    const float bound = 0.1f;
    ConstraintRowDescriptor descriptor;
    initConstraintRowDescriptor(descriptor);
    descriptor.setKind(kConstraintRowKindLinear);
    descriptor.setBodies(body->lowLevelBody, 0);
    descriptor.setAxes(Vector3{0, 1, 0}, Vector3{0, 1, 0});
    // It would take the body to 5 m/s along y at once.
    descriptor.setTargetVelocity(5.0f);
    descriptor.setImpulseBounds(-bound, bound);
    descriptor.setFlags(1, 0);
    const LowLevelHandle row = createConstraintRow(lowLevelScene, descriptor);
    ASSERT_NE(row, 0u);
    auto* record =
        static_cast<SingleAxisJoint*>(lowLevel->findConstraint(kConstraintFamilySingleAxisJoint, row));
    ASSERT_NE(record, nullptr);
    record->feedback.unbiased = GetParam() ? 1 : 0;
    body->pushExternalAcceleration(kLimitStep, 1.0f / kLimitStep, false, false, true);
    stepLowLevel(kLimitStep);
    pullFromLowLevel(body);
    // The impulse the body took: its momentum change along y (it started at rest).
    const float applied = body->linearVelocity.y / body->inverseMass;
    EXPECT_NEAR(applied, bound, 1e-5f) << "the row gave all its bound allows";
    EXPECT_NEAR(getConstraintRowValue(row, kRowValueImpulse), applied, 1e-5f);
    releaseConstraintRow(row);
}

INSTANTIATE_TEST_SUITE_P(FeedbackModes, RowImpulseReadingTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unbiased" : "Accumulated");
                         });

INSTANTIATE_TEST_SUITE_P(
    Breaks, JointBreakTable,
    testing::Values(
        // Step k's linear impulse is 0.1 k for a growth of 6, the angular one 0.05 k for a growth of 3.
        BreakCase{"PlaneRowPastTheForce", LoadedRow::Plane, 0.45f, kUnlimitedValue, 6, 0},
        BreakCase{"PlaneRowComparedWithTheForceAlone", LoadedRow::Plane, 0.75f, 0.05f, 6, 0},
        BreakCase{"SingleLinearRowPastTheForce", LoadedRow::SingleLinear, 0.25f, kUnlimitedValue, 6, 0},
        BreakCase{"SingleAngularRowPastTheTorque", LoadedRow::SingleAngular, 0.01f, 0.32f, 0, 3},
        BreakCase{"SixAxisRowPastTheForce", LoadedRow::SixAxis, 0.45f, 1000.0f, 6, 0},
        BreakCase{"SixAxisRowPastTheTorque", LoadedRow::SixAxis, 1000.0f, 0.32f, 0, 3},
        BreakCase{"SixAxisRowPastBothTheTorqueLarger", LoadedRow::SixAxis, 0.35f, 0.55f, 6, 9},
        BreakCase{"SixAxisRowFlaggedBelowTheCoresThresholds", LoadedRow::SixAxis, 0.45f, 1000.0f, 6, 0, 0.5f},
        BreakCase{"UnbreakableUnderAnyLoad", LoadedRow::Plane, kUnlimitedValue, kUnlimitedValue, 600, 0}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::physicssdk::geometrytest
