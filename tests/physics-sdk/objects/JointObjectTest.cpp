// The common part of every joint: creation by the scene's factory (the core's record built from the
// descriptor, actors woken, user data and name, nothing left behind when the core cannot be made), the
// write lock over every checked operation of the joints (code 2 from another thread, nothing forwarded or
// sent; re-entrant on the holder), world anchor and axis against the actors' frames (a zero or non-finite
// axis refused), break limits and solver factor ranges, the broken joint's refusals, the limit planes and
// their debugger sub-objects, the name, isType, the save of the solver mode flag, the release, and a
// descriptor of another kind (or a kind not built here) refused or creating nothing.
#include "physics-sdk/objects/ObjectNameTable.h"
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace vireo::physicssdk {
namespace {

constexpr float kObjNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kObjInfinity = std::numeric_limits<float>::infinity();
constexpr float kObjTolerance = 1.0e-5f;

// A rotation of angle about a unit axis (Rodrigues), written out independently of the SDK's math.
Matrix3x3 objRotation(const Vector3& u, float angle) {
    // The axis must have unit length, since nothing is normalised here and a longer axis would
    // give a matrix that scales. A quarter turn about (0, 0, 1) has c = 0, s = 1 and t = 1, which
    // gives the rows (0, -1, 0), (1, 0, 0) and (0, 0, 1).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    Matrix3x3 r;
    r.setElements(t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y, //
                  t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x, //
                  t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c);
    return r;
}

// R^T (p - t) and R^T d, element by element.
Vector3 objToLocalPoint(const Matrix3x4& pose, const Vector3& p) {
    // The translation has to come off before the rotation is undone; the other order would turn
    // the translation as well.
    const Vector3 d{p.x - pose.translation.x, p.y - pose.translation.y, p.z - pose.translation.z};
    const float* m = pose.rotation.m;
    // m holds the matrix row by row, so m[0], m[3], m[6] is its first column and the sums multiply
    // by the transpose, which is the inverse for a pure rotation. With a quarter turn about z and
    // translation (1, 0, 0), p = (1, 2, 0) gives d = (0, 2, 0) and the local point (2, 0, 0).
    return {m[0] * d.x + m[3] * d.y + m[6] * d.z, m[1] * d.x + m[4] * d.y + m[7] * d.z,
            m[2] * d.x + m[5] * d.y + m[8] * d.z};
}
Vector3 objToLocalDirection(const Matrix3x4& pose, const Vector3& d) {
    // A direction has no position, so the pose's translation is left out and the length is kept.
    const float* m = pose.rotation.m;
    return {m[0] * d.x + m[3] * d.y + m[6] * d.z, m[1] * d.x + m[4] * d.y + m[7] * d.z,
            m[2] * d.x + m[5] * d.y + m[8] * d.z};
}

// The tests read a joint frame through these columns: 0 is the normal, 1 is axis cross normal and
// 2 is the joint axis. For q = (0, 0, r, r) with r * r = 0.5, a quarter turn about z, column 0
// comes out as (0, 1, 0).
Vector3 objColumn(const Quaternion& q, int column) {
    // The rotation matrix of a unit quaternion, column by column.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    switch (column) {
    case 0:
        return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    case 1:
        return {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    // Column 2 and every value other than 0 and 1 end here.
    default:
        return {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    }
}

// A NaN component fails the comparison, because no difference with NaN is within a tolerance.
void objExpectNear(const Vector3& a, const Vector3& b, float tolerance = kObjTolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

Vector3 objCross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The fixture holds one hinge joint between two actors with different rotated and translated
// poses, so a mix-up of the two frames shows up in the numbers. It also keeps the recording core
// and the joint object behind the public interface, which lets a test compare what was asked with
// what was stored and sent.
class JointObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(environment.ready());
        // Both axes are of unit length, as objRotation needs: 0.36 + 0.64 = 1 for the first.
        first.pose.setParts(objRotation({0.0f, 0.6f, 0.8f}, 0.7f), {1.0f, 2.0f, -3.0f});
        second.pose.setParts(objRotation({1.0f, 0.0f, 0.0f}, -1.2f), {-4.0f, 0.5f, 2.0f});
        descriptor.actors[0] = &first;
        descriptor.actors[1] = &second;
        descriptor.userData = &userMarker;
        descriptor.name = "door hinge";
        // The cast holds because a hinge descriptor makes a hinge joint.
        joint = static_cast<PhysicsHingeJoint*>(scene.createJoint(descriptor));
        // The lines below reach into the joint, so a failed creation has to stop the setup here.
        ASSERT_NE(joint, nullptr);
        // lastCore follows the newest creation, so the pointer is taken now, before a test makes
        // another joint.
        core = &scene.lastCore();
        object = jointObjectOf(joint);
        // Creation itself wakes actors and may leave records, so everything is emptied before the
        // test body. Tests can then expect exact counts, such as one wake-up for one call.
        // takeCodes hands back the collected codes and empties them.
        environment.link.calls.clear();
        environment.takeCodes();
        core->calls.clear();
        first.wakeUps = 0;
        second.wakeUps = 0;
    }

    // Members are built in this order and destroyed in reverse: the environment outlives the
    // scene, and the scene exists before the actors that receive its address.
    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
    HingeJointDescriptor descriptor;
    int userMarker = 0;
    PhysicsHingeJoint* joint = nullptr;
    RecordingJointCore* core = nullptr;
    JointObject* object = nullptr;
};

TEST_F(JointObjectTest, CreationHandsTheCoreTheFramesBodiesAndValuesOfTheDescriptor) {
    JointTestActor third{&scene, true};
    HingeJointDescriptor d;
    d.actors[0] = &third;
    // Normal and axis are unit vectors at right angles (0.6 * 0.8 - 0.8 * 0.6 = 0), so the frame
    // can be stored as a rotation without being changed.
    d.localNormals[0] = {0.0f, 0.6f, 0.8f};
    d.localAxes[0] = {0.0f, 0.8f, -0.6f};
    d.localAnchors[0] = {1.0f, 2.0f, 3.0f};
    d.maxForce = 40.0f;
    d.maxTorque = 50.0f;
    d.solverFactor = 2.0f;
    d.solverModeFlag = 1;
    d.jointFlags = kJointFlagCollision;
    PhysicsJoint* made = scene.createJoint(d);
    ASSERT_NE(made, nullptr);
    const JointCommonCoreRecord& built = scene.cores.back().common;
    objExpectNear(objColumn(built.localOrientations[0], 0), d.localNormals[0]);
    // The middle column completes a right-handed frame. Here (0, 0.8, -0.6) cross (0, 0.6, 0.8) is
    // (1, 0, 0); swapping the operands would give (-1, 0, 0).
    objExpectNear(objColumn(built.localOrientations[0], 1), objCross(d.localAxes[0], d.localNormals[0]));
    objExpectNear(objColumn(built.localOrientations[0], 2), d.localAxes[0]);
    // The second frame was not set in the descriptor, so its default axis is expected.
    objExpectNear(objColumn(built.localOrientations[1], 2), {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(built.bodies[0], third.getBodyCore());
    // An empty second actor means the world, which the core sees as a null body.
    EXPECT_EQ(built.bodies[1], nullptr);
    // The core points back to the joint object, not to the public interface pointer.
    EXPECT_EQ(built.joint, jointObjectOf(made));
    EXPECT_EQ(built.maxForce, 40.0f);
    EXPECT_EQ(built.maxTorque, 50.0f);
    EXPECT_EQ(built.solverFactor, 2.0f);
    EXPECT_EQ(built.solverModeFlag, 1);
    EXPECT_EQ(built.jointFlags, kJointFlagCollision);
    EXPECT_EQ(built.type, kJointTypeHinge);
    // At least one wake-up is required; the exact number at creation is left open.
    EXPECT_GE(third.wakeUps, 1u);
    EXPECT_EQ(made->getScene(), &scene);
    EXPECT_EQ(jointObjectOf(made)->getSceneWriteLock(), &scene.writeLock);
    EXPECT_EQ(jointObjectOf(made)->getSceneIdentity(), scene.identity);
    EXPECT_EQ(scene.joints.back(), made);
}

TEST_F(JointObjectTest, ACoreThatCannotBeMadeLeavesNothingBehindAndReportsNothing) {
    // The count is taken with the fixture's joint already alive, so any rise after the failed
    // creations is a block they left behind.
    const size_t live = environment.allocator.liveBlocks();
    scene.failCores = true;
    EXPECT_EQ(scene.createJoint(descriptor), nullptr);
    // The failure is repeated with the second kind of joint, so its creation path has to clean up
    // as well.
    SixAxisJointDescriptor sixAxis;
    sixAxis.actors[0] = &first;
    EXPECT_EQ(scene.createJoint(sixAxis), nullptr);
    EXPECT_EQ(environment.allocator.liveBlocks(), live);
    EXPECT_TRUE(environment.takeCodes().empty());
    // The one joint left is the fixture's own.
    EXPECT_EQ(scene.joints.size(), 1u);
}

TEST_F(JointObjectTest, TheUserDataAndNameOfTheDescriptorReachTheJoint) {
    EXPECT_EQ(joint->userData, &userMarker);
    EXPECT_STREQ(joint->getName(), "door hinge");
    joint->setName("gate");
    EXPECT_STREQ(joint->getName(), "gate");
    const auto sent = environment.link.callsOf("sendString", "name=gate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].identity, object);
    EXPECT_EQ(sent[0].group, kJointDebugGroup);
    // A null name removes the name, and getName then answers null, not an empty string.
    joint->setName(nullptr);
    EXPECT_EQ(joint->getName(), nullptr);
}

TEST_F(JointObjectTest, SetWorldAnchorStoresThePointInEachActorsFrameAndGivesItBack) {
    const Vector3 p{0.5f, -1.5f, 2.25f};
    joint->setWorldAnchor(p);
    objExpectNear(core->common.localAnchors[0], objToLocalPoint(first.pose, p));
    objExpectNear(core->common.localAnchors[1], objToLocalPoint(second.pose, p));
    // Reading the point back goes from an actor's frame to the world again, so the rounding of
    // both conversions has to fit in the tolerance.
    objExpectNear(joint->getWorldAnchor(), p);
    EXPECT_EQ(first.wakeUps, 1u);
    EXPECT_EQ(second.wakeUps, 1u);
    const auto anchor1 = environment.link.callsOf("sendVector", "anchor1");
    ASSERT_EQ(anchor1.size(), 1u);
    // The comparison is exact on purpose: the debugger has to receive the very values the core
    // stored, not a second computation of them.
    EXPECT_EQ(anchor1[0].floats,
              (std::vector<float>{core->common.localAnchors[1].x, core->common.localAnchors[1].y,
                                  core->common.localAnchors[1].z}));
    EXPECT_EQ(anchor1[0].group, kJointDebugGroup);
}

TEST_F(JointObjectTest, SetWorldAnchorWithTheWorldAsSecondActorStoresThePointItself) {
    HingeJointDescriptor d;
    d.actors[0] = &first;
    PhysicsJoint* toWorld = scene.createJoint(d);
    ASSERT_NE(toWorld, nullptr);
    const Vector3 p{3.0f, 4.0f, 5.0f};
    toWorld->setWorldAnchor(p);
    // With the world as second actor there is no pose to undo, so the point must arrive bit for
    // bit and no tolerance is used.
    EXPECT_EQ(scene.lastCore().common.localAnchors[1].x, p.x);
    EXPECT_EQ(scene.lastCore().common.localAnchors[1].y, p.y);
    EXPECT_EQ(scene.lastCore().common.localAnchors[1].z, p.z);
}

TEST_F(JointObjectTest, SetWorldAxisGivesEachActorAFrameAroundTheAxisAndGetWorldAxisTheUnitAxis) {
    const Vector3 a{2.0f, -1.0f, 2.0f};
    // The length of (2, -1, 2) is the root of 4 + 1 + 4, which is 3, so the stored axis is a
    // divided by 3.
    const Vector3 unit{2.0f / 3.0f, -1.0f / 3.0f, 2.0f / 3.0f};
    joint->setWorldAxis(a);
    objExpectNear(joint->getWorldAxis(), unit);
    const Matrix3x4* poses[2] = {&first.pose, &second.pose};
    for (int i = 0; i < 2; ++i) {
        const Quaternion& q = core->common.localOrientations[i];
        const Vector3 axis = objColumn(q, 2);
        const Vector3 normal = objColumn(q, 0);
        // The axis is fixed by the input, but the normal is free to turn around it. The test
        // therefore asks only that the normal is of unit length and at right angles to the axis,
        // and does not tie the joint to one choice of normal.
        objExpectNear(axis, objToLocalDirection(*poses[i], unit));
        EXPECT_NEAR(normal.dot(axis), 0.0f, kObjTolerance);
        EXPECT_NEAR(normal.length(), 1.0f, kObjTolerance);
    }
    EXPECT_EQ(environment.link.callsOf("sendVector", "axis0").size(), 1u);
    EXPECT_EQ(environment.link.callsOf("sendVector", "normal1").size(), 1u);
    EXPECT_EQ(first.wakeUps, 1u);
}

struct ObjAxisRow {
    const char* name;
    Vector3 direction;
};

// GoogleTest finds this by its name and prints the row's label in place of its raw bytes.
void PrintTo(const ObjAxisRow& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface adds the parameter to the existing fixture, so these cases start from the
// same hinge joint and cleared records.
class JointObjectAxisRefusal : public JointObjectTest, public ::testing::WithParamInterface<ObjAxisRow> {};

TEST_P(JointObjectAxisRefusal, AnAxisWithoutADirectionIsRefusedWithCodeOneAndTheFramesAreKept) {
    const Quaternion before = core->common.localOrientations[1];
    joint->setWorldAxis(GetParam().direction);
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    EXPECT_EQ(core->count("setLocalOrientation"), 0u);
    EXPECT_EQ(core->common.localOrientations[1].w, before.w);
    EXPECT_TRUE(environment.link.calls.empty());
    // The axis read here is still the one from creation; a refused value must not leak into it as
    // NaN or infinity.
    const Vector3 axis = joint->getWorldAxis();
    EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
}

INSTANTIATE_TEST_SUITE_P(Directions, JointObjectAxisRefusal,
                         ::testing::Values(ObjAxisRow{"Zero", {0.0f, 0.0f, 0.0f}},
                                           ObjAxisRow{"NegativeZero", {-0.0f, 0.0f, -0.0f}},
                                           ObjAxisRow{"Nan", {0.0f, kObjNan, 1.0f}},
                                           ObjAxisRow{"Infinite", {kObjInfinity, 0.0f, 0.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointObjectTest, BreakLimitsAcceptZeroAndRefuseANegativeOrNanValue) {
    joint->setBreakLimits(0.0f, 0.0f);
    EXPECT_TRUE(environment.takeCodes().empty());
    // The start values are ones the joint would refuse, so reading back zero proves that both
    // outputs were written.
    float force = -1.0f;
    float torque = -1.0f;
    joint->getBreakLimits(force, torque);
    EXPECT_EQ(force, 0.0f);
    EXPECT_EQ(torque, 0.0f);
    EXPECT_EQ(first.wakeUps, 1u);
    EXPECT_EQ(second.wakeUps, 1u);
    // The first row is the negative number closest to zero, which pins the limit exactly at zero.
    // In each row one value is valid and the other is not, and the whole pair has to be refused.
    const std::pair<float, float> refused[] = {
        {std::nextafter(0.0f, -1.0f), 1.0f}, {1.0f, -1.0f}, {kObjNan, 1.0f}, {1.0f, kObjNan}};
    for (const auto& [f, t] : refused) {
        joint->setBreakLimits(f, t);
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    }
    // The single call is the accepted pair of zeros; the four refused pairs never reached the
    // core.
    EXPECT_EQ(core->count("setBreakLimits"), 1u);
    EXPECT_TRUE(environment.link.calls.empty());
}

TEST_F(JointObjectTest, TheSolverFactorIsAcceptedOnlyWithinItsRange) {
    // Both ends belong to the range: the constants are accepted, and the next representable float
    // outside each one is refused.
    const std::pair<float, bool> rows[] = {{kJointSolverFactorMin, true},
                                           {std::nextafter(kJointSolverFactorMin, 0.0f), false},
                                           {kJointSolverFactorMax, true},
                                           {std::nextafter(kJointSolverFactorMax, kObjInfinity), false},
                                           {kObjNan, false}};
    for (const auto& [value, accepted] : rows) {
        // The core is put back to a known factor before each row, so a refused value cannot be
        // confused with one stored by the row before.
        core->common.solverFactor = 1.0f;
        joint->setSolverFactor(value);
        EXPECT_EQ(environment.takeCodes().empty(), accepted) << value;
        EXPECT_EQ(joint->getSolverFactor() == value, accepted) << value;
    }
}

TEST_F(JointObjectTest, AnySolverModeFlagIsForwardedAndSavedBackAsOne) {
    // 5 stands for any non-zero value: it reads back as true and is saved as 1, so the saved
    // descriptor does not keep the number that was set.
    joint->setSolverModeFlag(5);
    EXPECT_TRUE(joint->getSolverModeFlag());
    HingeJointDescriptor saved;
    joint->writeDescriptor(saved);
    EXPECT_EQ(saved.solverModeFlag, 1u);
}

TEST_F(JointObjectTest, ABrokenJointRefusesItsGuardedOperationsButStillAnswers) {
    // The state is set in the core directly, so the refusals must come from asking the core for
    // its state at the time of the call.
    core->state = kJointStateBroken;
    const std::function<void()> refused[] = {
        [&] {
            joint->setWorldAnchor({1.0f, 1.0f, 1.0f});
        },
        [&] {
            joint->setWorldAxis({1.0f, 0.0f, 0.0f});
        },
        [&] { joint->setBreakLimits(1.0f, 1.0f); },
        [&] {
            EXPECT_FALSE(joint->appendLimitPlane({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f));
        },
        [&] { joint->applyDescriptor(descriptor); },
        [&] { joint->setLimits({}); },
        [&] { joint->setMotor({}); },
        [&] { joint->setSpring({}); },
    };
    for (const auto& call : refused) {
        call();
        // Taking the codes after every call shows that each operation reports exactly one refusal,
        // and keeps it from being counted for the next.
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    }
    // This has to be checked before the calls below, since setFlags and setSolverFactor are still
    // forwarded on a broken joint and would be recorded here.
    EXPECT_TRUE(core->calls.empty());
    EXPECT_EQ(object->mirroredPlaneCount, 0u);
    EXPECT_EQ(joint->getState(), kJointStateBroken);
    // Saving, flags and the solver factor carry no broken-joint guard, so a broken joint can still
    // be inspected and saved.
    HingeJointDescriptor saved;
    joint->writeDescriptor(saved);
    EXPECT_EQ(saved.actors[1], &second);
    joint->setFlags(kHingeFlagMotor);
    joint->setSolverFactor(1.0f);
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(joint->getFlags(), kHingeFlagMotor);
}

TEST_F(JointObjectTest, LimitPlanesAreCountedWithoutADebuggerAndClearedToZero) {
    // The plane count has to be right even with nobody listening, since the identities of the
    // debugger sub-objects are derived from it.
    environment.link.connected = false;
    EXPECT_TRUE(joint->appendLimitPlane({0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 0.25f));
    EXPECT_TRUE(joint->appendLimitPlane({1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0.5f));
    EXPECT_EQ(object->mirroredPlaneCount, 2u);
    joint->setLimitOrigin({1.0f, 1.0f, 1.0f}, true);
    // Without a debugger, moving the limit point leaves the count alone; with one connected, the
    // same call withdraws the mirrored planes.
    EXPECT_EQ(object->mirroredPlaneCount, 2u);
    Vector3 origin;
    EXPECT_TRUE(joint->getLimitOrigin(origin));
    // The walk over the planes restarts at the first one added, so the values below belong to the
    // plane with restitution 0.25.
    joint->rewindLimitPlanes();
    Vector3 normal;
    float constant = 0.0f;
    float restitution = 0.0f;
    ASSERT_TRUE(joint->limitPlanesRemain());
    ASSERT_TRUE(joint->nextLimitPlane(normal, constant, restitution));
    // The constant is minus the dot product of normal and point: (0, 1, 0) with (0, 2, 0) gives
    // -2.
    EXPECT_EQ(constant, -2.0f);
    EXPECT_EQ(restitution, 0.25f);
    joint->clearLimitPlanes();
    EXPECT_EQ(object->mirroredPlaneCount, 0u);
    EXPECT_FALSE(joint->limitPlanesRemain());
}

TEST_F(JointObjectTest, AMirroredPlaneIsShownInTheFrameOfTheActorThatDoesNotCarryTheLimitPoint) {
    const Vector3 n{0.0f, 0.0f, 1.0f};
    const Vector3 q{1.0f, -2.0f, 4.0f};
    for (const bool carriedBySecond : {false, true}) {
        // Clearing first removes the plane of the round before, so the new plane gets the first
        // identity again. The link's records are emptied only after setLimitOrigin, whose own
        // messages would otherwise be mixed in.
        joint->clearLimitPlanes();
        joint->setLimitOrigin({0.0f, 0.0f, 0.0f}, carriedBySecond);
        environment.link.calls.clear();
        ASSERT_TRUE(joint->appendLimitPlane(n, q, 0.5f));
        const Matrix3x4& frame = carriedBySecond ? first.pose : second.pose;
        const Vector3 localNormal = objToLocalDirection(frame, n);
        const Vector3 localPoint = objToLocalPoint(frame, q);
        const auto planes = environment.link.callsOf("sendFourFloats");
        ASSERT_EQ(planes.size(), 1u);
        // A plane has no object of its own to be known by, so its identity is the joint object's
        // address plus its number, counted from 1. The address is only compared, never read
        // through.
        EXPECT_EQ(planes[0].identity, reinterpret_cast<const char*>(object) + 1);
        EXPECT_TRUE(planes[0].initial);
        EXPECT_EQ(planes[0].group, kJointDebugValueGroup);
        ASSERT_EQ(planes[0].floats.size(), 4u);
        EXPECT_NEAR(planes[0].floats[0], localNormal.x, kObjTolerance);
        EXPECT_NEAR(planes[0].floats[1], localNormal.y, kObjTolerance);
        EXPECT_NEAR(planes[0].floats[2], localNormal.z, kObjTolerance);
        // Rotation does not change a dot product, so the value is minus n dot (q - translation).
        // In the second actor's frame that is -(4 - 2) = -2, and in the first's -(4 + 3) = -7, so
        // using the wrong actor's frame fails here.
        EXPECT_NEAR(planes[0].floats[3], -localNormal.dot(localPoint), kObjTolerance);
        const auto attached = environment.link.callsOf("attachObject");
        ASSERT_EQ(attached.size(), 1u);
        EXPECT_EQ(attached[0].identity, object);
    }
    // A second plane takes the next identity; moving the limit point withdraws both.
    ASSERT_TRUE(joint->appendLimitPlane(n, q, 0.5f));
    // The loop's last round left one plane in place, so this one is number two.
    EXPECT_EQ(environment.link.callsOf("createObject").back().identity,
              reinterpret_cast<const char*>(object) + 2);
    environment.link.calls.clear();
    joint->setLimitOrigin({1.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(environment.link.callsOf("removeObject").size(), 2u);
    const auto carrier = environment.link.callsOf("sendInteger", "limitPointActor");
    ASSERT_EQ(carrier.size(), 1u);
    EXPECT_EQ(carrier[0].integer, 1);
}

// isType works as a checked cast: it returns the joint when the type matches and null otherwise,
// also for 0.
TEST_F(JointObjectTest, IsTypeAnswersTheJointOnlyForItsOwnType) {
    EXPECT_EQ(joint->isType(kJointTypeHinge), joint);
    EXPECT_EQ(joint->isType(kJointTypeSixAxis), nullptr);
    EXPECT_EQ(joint->isType(0), nullptr);
}

TEST_F(JointObjectTest, ReleasingTheJointReleasesItsCoreWithdrawsItAndDropsItsName) {
    ASSERT_TRUE(joint->appendLimitPlane({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f));
    // The address is saved because the joint object is gone after the release; from then on it
    // serves only as a key for comparisons and the name lookup.
    const void* identity = object;
    environment.link.calls.clear();
    scene.releaseJoint(joint);
    // The core is still read after the release, which relies on the scene double keeping its
    // recording cores.
    EXPECT_TRUE(core->released);
    const auto removed = environment.link.callsOf("removeObject");
    ASSERT_EQ(removed.size(), 2u);
    // The plane is withdrawn before the joint it is attached to.
    EXPECT_EQ(removed[0].identity, static_cast<const char*>(identity) + 1);
    EXPECT_EQ(removed[1].identity, identity);
    EXPECT_EQ(getObjectName(identity), nullptr);
    EXPECT_TRUE(scene.joints.empty());
}

// ---- the write lock over every checked operation of the joints ----

struct ObjLockedCall {
    const char* operation;
    std::function<void(PhysicsHingeJoint&, PhysicsSixAxisJoint&, const HingeJointDescriptor&)> call;
};

void PrintTo(const ObjLockedCall& row, std::ostream* out) {
    *out << row.operation;
}

// A new row must pass valid arguments and lead to at least one core call, because the same table
// also drives the test in which the operation has to succeed.
std::vector<ObjLockedCall> objLockedCalls() {
    using H = PhysicsHingeJoint;
    using S = PhysicsSixAxisJoint;
    using D = HingeJointDescriptor;
    return {
        {"setWorldAnchor",
         [](H& h, S&, const D&) {
             h.setWorldAnchor({1.0f, 0.0f, 0.0f});
         }},
        {"setWorldAxis",
         [](H& h, S&, const D&) {
             h.setWorldAxis({1.0f, 0.0f, 0.0f});
         }},
        {"setBreakLimits", [](H& h, S&, const D&) { h.setBreakLimits(1.0f, 2.0f); }},
        {"setSolverFactor", [](H& h, S&, const D&) { h.setSolverFactor(2.0f); }},
        {"setSolverModeFlag", [](H& h, S&, const D&) { h.setSolverModeFlag(1); }},
        {"setLimitOrigin",
         [](H& h, S&, const D&) {
             h.setLimitOrigin({1.0f, 0.0f, 0.0f}, true);
         }},
        {"appendLimitPlane",
         [](H& h, S&, const D&) {
             h.appendLimitPlane({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f);
         }},
        {"clearLimitPlanes", [](H& h, S&, const D&) { h.clearLimitPlanes(); }},
        {"rewindLimitPlanes", [](H& h, S&, const D&) { h.rewindLimitPlanes(); }},
        {"applyDescriptor", [](H& h, S&, const D& d) { h.applyDescriptor(d); }},
        {"setLimits", [](H& h, S&, const D&) { h.setLimits({}); }},
        {"setMotor", [](H& h, S&, const D&) { h.setMotor({}); }},
        {"setSpring", [](H& h, S&, const D&) { h.setSpring({}); }},
        {"setFlags", [](H& h, S&, const D&) { h.setFlags(kHingeFlagLimits); }},
        {"setCorrectionMode", [](H& h, S&, const D&) { h.setCorrectionMode(1); }},
        {"setDriveTargetPosition",
         [](H&, S& s, const D&) {
             s.setDriveTargetPosition({1.0f, 2.0f, 3.0f});
         }},
        {"setDriveTargetOrientation",
         [](H&, S& s, const D&) {
             s.setDriveTargetOrientation({0.0f, 1.0f, 0.0f, 0.0f});
         }},
        {"setDriveTargetLinearVelocity",
         [](H&, S& s, const D&) {
             s.setDriveTargetLinearVelocity({1.0f, 0.0f, 0.0f});
         }},
        {"setDriveTargetAngularVelocity",
         [](H&, S& s, const D&) {
             s.setDriveTargetAngularVelocity({0.0f, 1.0f, 0.0f});
         }},
    };
}

// The fixture builds both kinds of joint, since the drive targets exist only on the six-axis joint
// and the other rows use the hinge. The second actors are left empty, so first is the only actor
// whose wake-ups need watching.
class JointLockedCalls : public ::testing::TestWithParam<ObjLockedCall> {
protected:
    void SetUp() override {
        ASSERT_TRUE(environment.ready());
        hingeDescriptor.actors[0] = &first;
        SixAxisJointDescriptor sixAxisDescriptor;
        sixAxisDescriptor.actors[0] = &first;
        hinge = static_cast<PhysicsHingeJoint*>(scene.createJoint(hingeDescriptor));
        sixAxis = static_cast<PhysicsSixAxisJoint*>(scene.createJoint(sixAxisDescriptor));
        ASSERT_NE(hinge, nullptr);
        ASSERT_NE(sixAxis, nullptr);
        for (auto& built : scene.cores) {
            built.core->calls.clear();
        }
        environment.link.calls.clear();
        environment.takeCodes();
        first.wakeUps = 0;
    }
    // The sum runs over both cores, so a row need not say which joint it uses.
    size_t forwardedCalls() const {
        size_t count = 0;
        for (const auto& built : scene.cores) {
            count += built.core->calls.size();
        }
        return count;
    }
    void call() { GetParam().call(*hinge, *sixAxis, hingeDescriptor); }

    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    JointTestActor first{&scene, true};
    HingeJointDescriptor hingeDescriptor;
    PhysicsHingeJoint* hinge = nullptr;
    PhysicsSixAxisJoint* sixAxis = nullptr;
};

TEST_P(JointLockedCalls, FromASecondThreadWhileTheLockIsHeldItReportsCode2NamingItAndDoesNothing) {
    {
        // The lock can be taken again by the thread that has it, so the holder must own it on
        // another thread for the call below to be refused. Leaving the block releases it before
        // the results are checked.
        WriteLockHolder holder(scene.writeLock);
        ASSERT_TRUE(holder.acquired());
        call();
    }
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
    EXPECT_EQ(forwardedCalls(), 0u);
    EXPECT_EQ(first.wakeUps, 0u);
    EXPECT_TRUE(environment.link.calls.empty());
    EXPECT_EQ(jointObjectOf(hinge)->mirroredPlaneCount, 0u);
}

TEST_P(JointLockedCalls, TheCode2ReportNamesTheOperation) {
    {
        WriteLockHolder holder(scene.writeLock);
        call();
    }
    // Exactly one report is required before the first is read; an empty list would make the access
    // below invalid.
    ASSERT_EQ(environment.stream.reports.size(), 1u);
    EXPECT_NE(environment.stream.reports[0].message.find(GetParam().operation), std::string::npos)
        << environment.stream.reports[0].message;
}

TEST_P(JointLockedCalls, OnTheThreadThatHoldsTheLockItRunsAndFreesTheLockAgain) {
    // Here the test's own thread takes the lock, so the operation's inner lock has to nest and not
    // fail.
    ASSERT_TRUE(scene.writeLock.tryLockForWrite());
    call();
    scene.writeLock.unlock();
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_GT(forwardedCalls(), 0u);
    // One unlock above matches the one lock taken by the test. If the operation kept its own
    // nested hold, the lock would still be owned and this holder could not get it.
    WriteLockHolder after(scene.writeLock);
    EXPECT_TRUE(after.acquired());
}

INSTANTIATE_TEST_SUITE_P(EveryCheckedOperation, JointLockedCalls, ::testing::ValuesIn(objLockedCalls()),
                         [](const auto& info) { return std::string(info.param.operation); });

// This is a plain test without the fixtures because they create joints in their setup, while here
// the scene must start with no cores.
TEST(JointCreationLock, CreateJointFromASecondThreadWhileTheLockIsHeldReportsCode2AndCreatesNothing) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    JointDoubleScene scene;
    JointTestActor actor{&scene, true};
    HingeJointDescriptor d;
    d.actors[0] = &actor;
    {
        WriteLockHolder holder(scene.writeLock);
        ASSERT_TRUE(holder.acquired());
        EXPECT_EQ(scene.createJoint(d), nullptr);
    }
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
    EXPECT_TRUE(scene.cores.empty());
    // The same descriptor works once the lock is free, so the refusal came from the lock and left
    // nothing that blocks a later creation.
    EXPECT_NE(scene.createJoint(d), nullptr);
}

} // namespace
} // namespace vireo::physicssdk

namespace vireo::physicssdk {
namespace {

TEST_F(JointObjectTest, ADescriptorOfAnotherKindIsRefusedWithCodeOneByTheFactoryAndByALoad) {
    SixAxisJointDescriptor sixAxis;
    sixAxis.actors[0] = &first;
    // The hinge is alive and the six-axis descriptor is valid in itself; the mismatch between the
    // two is the only ground for refusal.
    joint->applyDescriptor(sixAxis);
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    // Neither loader may run, so the mismatch has to be found before anything is handed to the
    // core.
    EXPECT_EQ(core->count("loadHingeJoint") + core->count("loadSixAxisJoint"), 0u);

    const size_t cores = scene.cores.size();
    HingeJointDescriptor mislabelled;
    mislabelled.actors[0] = &first;
    // The object is still a hinge descriptor while its type field says six-axis. Trusting the
    // field alone would read it as a structure it is not, so the factory has to compare both.
    mislabelled.type = kJointTypeSixAxis;
    EXPECT_EQ(scene.createJoint(mislabelled), nullptr);
    EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    EXPECT_EQ(scene.cores.size(), cores);
}

TEST_F(JointObjectTest, ATypeOfAKindNotBuiltHereCreatesNothing) {
    HingeJointDescriptor other;
    other.actors[0] = &first;
    // The type is changed after construction, so the rest of the descriptor stays valid and the
    // type alone decides the outcome.
    other.type = 6;
    const size_t cores = scene.cores.size();
    EXPECT_EQ(scene.createJoint(other), nullptr);
    EXPECT_EQ(scene.cores.size(), cores);
    // The scene's list still holds just the fixture's joint, so no half-made entry was added.
    EXPECT_EQ(scene.joints.size(), 1u);
}

} // namespace
} // namespace vireo::physicssdk
