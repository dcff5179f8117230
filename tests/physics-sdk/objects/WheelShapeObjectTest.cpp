// The wheel shape of the object layer through the real SDK root and scene: a table of descriptor checks
// (the defaults valid; each wheel field and each tyre curve field refused where its rule says, a drive
// torque of -1 accepted, curves whose first slip is at or past the second refused); setToDefault keeping
// or resetting the spring and curves; a wheel made on a body answering every value of its descriptor and
// every setter's value back (writeDescriptor and the getters), the curves copied value by value; the
// setters' debugger parameters (the spring's target not sent, the options sent nowhere); a wheel that
// touches nothing has no contact and one resting on the ground plane names the plane's shape; the mass
// of the wheel's cylinder against its closed form, with and without the long-cylinder option; a setter
// refused with code 2 while another thread holds the scene write lock; a four-wheeled body rolling
// freely down a 10-degree plane gaining speed as g sin(10 deg) t; and a cart driven, steered and braked
// over the ground plane giving bit-equal poses after every step with a job queue of 0 and of 4 workers.
#include "physics-sdk/objects/WheelShapeObject.h"
#include "core/jobs/JobQueue.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/scenecore/WheelShape.h"
#include "physics-sdk/simulation/JobQueueTaskScheduler.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kWheelTestStep = 1.0f / 60.0f;
constexpr float kWheelTestGravity = 9.81f;
constexpr float kWheelTestNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kWheelTestInfinity = std::numeric_limits<float>::infinity();
// The wake counter a game's drive inputs give the body (the engine's).
constexpr float kWheelTestWakeCounter = 0.4f;
constexpr double kWheelTestPi = 3.14159265358979323846;

struct WheelDescriptorRow {
    // Names the row in a failure message.
    const char* name;
    std::function<void(WheelShapeDescriptor&)> change;
    bool valid;
};

std::vector<WheelDescriptorRow> wheelDescriptorRows() {
    // Every row but the first alters one field of a fresh default descriptor. As the first row
    // shows the defaults to be valid, a refusal in another row can come from that field alone.
    return {
        {"defaults", [](WheelShapeDescriptor&) {}, true},
        {"radius 0", [](WheelShapeDescriptor& d) { d.radius = 0.0f; }, false},
        {"radius infinite", [](WheelShapeDescriptor& d) { d.radius = kWheelTestInfinity; }, false},
        {"radius NaN", [](WheelShapeDescriptor& d) { d.radius = kWheelTestNaN; }, false},
        {"travel 0", [](WheelShapeDescriptor& d) { d.suspensionRange = 0.0f; }, true},
        {"travel negative", [](WheelShapeDescriptor& d) { d.suspensionRange = -0.1f; }, false},
        {"travel infinite", [](WheelShapeDescriptor& d) { d.suspensionRange = kWheelTestInfinity; }, false},
        {"inverse mass 0", [](WheelShapeDescriptor& d) { d.wheelInverseMass = 0.0f; }, false},
        {"inverse mass NaN", [](WheelShapeDescriptor& d) { d.wheelInverseMass = kWheelTestNaN; }, false},
        {"drive torque -1", [](WheelShapeDescriptor& d) { d.driveTorque = -1.0f; }, true},
        {"drive torque infinite", [](WheelShapeDescriptor& d) { d.driveTorque = kWheelTestInfinity; }, false},
        {"braking torque -1", [](WheelShapeDescriptor& d) { d.brakingTorque = -1.0f; }, false},
        {"braking torque NaN", [](WheelShapeDescriptor& d) { d.brakingTorque = kWheelTestNaN; }, false},
        {"steering NaN", [](WheelShapeDescriptor& d) { d.steeringAngle = kWheelTestNaN; }, false},
        {"steering -3", [](WheelShapeDescriptor& d) { d.steeringAngle = -3.0f; }, true},
        {"stiffness negative", [](WheelShapeDescriptor& d) { d.suspension.stiffness = -1.0f; }, false},
        {"damping NaN", [](WheelShapeDescriptor& d) { d.suspension.damping = kWheelTestNaN; }, false},
        {"spring target not checked", [](WheelShapeDescriptor& d) { d.suspension.springTarget = -5.0f; },
         true},
        {"longitudinal first slip at the second",
         [](WheelShapeDescriptor& d) { d.longitudinalCurve.firstSlip = d.longitudinalCurve.secondSlip; },
         false},
        {"lateral first slip past the second",
         [](WheelShapeDescriptor& d) { d.lateralCurve.firstSlip = d.lateralCurve.secondSlip + 1.0f; }, false},
        {"first slip 0", [](WheelShapeDescriptor& d) { d.lateralCurve.firstSlip = 0.0f; }, false},
        {"first value 0", [](WheelShapeDescriptor& d) { d.longitudinalCurve.firstValue = 0.0f; }, false},
        {"second value NaN", [](WheelShapeDescriptor& d) { d.lateralCurve.secondValue = kWheelTestNaN; },
         false},
        {"curve scale negative", [](WheelShapeDescriptor& d) { d.longitudinalCurve.curveScale = -1.0f; },
         false},
        {"curve scale 0", [](WheelShapeDescriptor& d) { d.lateralCurve.curveScale = 0.0f; }, true},
        {"group 32", [](WheelShapeDescriptor& d) { d.group = 32; }, false},
    };
}

Matrix3x4 wheelTestPose(const Vector3& position, const Quaternion& rotation = {0.0f, 0.0f, 0.0f, 1.0f}) {
    Matrix3x4 pose;
    // The quaternion is given as x, y, z, w, so the default argument is no rotation.
    pose.rotation.fromQuaternion(rotation);
    pose.translation = position;
    return pose;
}

// The five values of a curve in their field order.
std::vector<float> wheelCurveValues(const TyreFrictionCurve& curve) {
    // Comparing these vectors checks all five values exactly, and a failure prints both curves.
    return {curve.firstSlip, curve.firstValue, curve.secondSlip, curve.secondValue, curve.curveScale};
}

} // namespace

TEST(WheelShapeDescriptorTest, EachFieldIsCheckedAsItsRuleSays) {
    for (const WheelDescriptorRow& row : wheelDescriptorRows()) {
        WheelShapeDescriptor descriptor;
        row.change(descriptor);
        EXPECT_EQ(descriptor.isValid(), row.valid) << row.name;
    }
}

TEST(WheelShapeDescriptorTest, SetToDefaultKeepsTheSpringAndCurvesOnlyWhenAsked) {
    for (bool keep : {true, false}) {
        WheelShapeDescriptor descriptor;
        // Each value set here differs from its default, so the checks can tell a kept field from a
        // reset one. Radius and steering angle must be reset whatever the flag says.
        descriptor.radius = 0.3f;
        descriptor.suspension.stiffness = 7.0f;
        descriptor.longitudinalCurve.firstValue = 0.5f;
        descriptor.lateralCurve.curveScale = 3.0f;
        descriptor.steeringAngle = 0.2f;
        descriptor.setToDefault(keep);
        const TyreFrictionCurve defaults;
        EXPECT_EQ(descriptor.radius, 1.0f);
        EXPECT_EQ(descriptor.steeringAngle, 0.0f);
        EXPECT_EQ(descriptor.suspension.stiffness, keep ? 7.0f : 0.0f);
        EXPECT_EQ(descriptor.longitudinalCurve.firstValue, keep ? 0.5f : defaults.firstValue);
        EXPECT_EQ(descriptor.lateralCurve.curveScale, keep ? 3.0f : defaults.curveScale);
    }
}

class WheelShapeObjectTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -kWheelTestGravity, 0.0f);
        m_scene = createScene(descriptor);
        ASSERT_NE(m_scene, nullptr);
    }
    void TearDown() override {
        // A test's link is a local of its body and is already gone by now. It is uninstalled
        // before the base class takes the scene down, so that no call can reach it.
        installObjectDebuggerLink(nullptr);
        SdkSceneFixture::TearDown();
    }

    // A body carrying a box and the given wheels at their local poses.
    PhysicsActor* addCar(const Matrix3x4& pose, const Vector3& halfExtents,
                         std::vector<WheelShapeDescriptor>& wheels) {
        // The actor descriptor collects pointers to the box, the wheels and the body descriptor,
        // so all of them have to live until createActor returns.
        ActorDescriptor actor;
        actor.worldPose = pose;
        BoxShapeDescriptor box;
        box.dimensions = halfExtents;
        // The box goes in first and becomes shape 0, so wheel i of the vector is shape i + 1. The
        // wheelOf calls in these tests count on this.
        actor.shapes.pushBack(&box);
        // Iterating by reference matters: with a copy, each stored pointer would refer to a loop
        // variable that is gone after its pass.
        for (WheelShapeDescriptor& wheel : wheels) {
            actor.shapes.pushBack(&wheel);
        }
        BodyDescriptor body;
        // The body descriptor makes this a moving actor; the ground actors in these tests set
        // none.
        actor.body = &body;
        actor.density = 1.0f;
        return m_scene->createActor(actor);
    }
    static PhysicsWheelShape* wheelOf(PhysicsActor* actor, uint32_t index) {
        // The index is not checked, so it must be below the actor's shape count. A shape that is
        // not a wheel gives null.
        PhysicsShape* shape = actor->getShapes()[index];
        return shape->getType() == kShapeWheel ? static_cast<PhysicsWheelShape*>(shape) : nullptr;
    }
    // One wheel on a unit box, far above anything.
    PhysicsWheelShape* addLoneWheel(WheelShapeDescriptor wheel) {
        std::vector<WheelShapeDescriptor> wheels{wheel};
        // The actor is kept in m_actor so that a test can release it; a second call overwrites the
        // pointer.
        m_actor = addCar(wheelTestPose(Vector3{0.0f, 50.0f, 0.0f}), Vector3{0.5f, 0.5f, 0.5f}, wheels);
        return m_actor != nullptr ? wheelOf(m_actor, 1) : nullptr;
    }

    SdkScene* m_scene = nullptr;
    PhysicsActor* m_actor = nullptr;
};

TEST_F(WheelShapeObjectTest, AMadeWheelAnswersEveryValueOfItsDescriptor) {
    WheelShapeDescriptor descriptor;
    descriptor.radius = 0.35f;
    descriptor.suspensionRange = 0.25f;
    descriptor.suspension = SpringRecord{40.0f, 3.0f, 0.1f};
    descriptor.longitudinalCurve.firstValue = 0.9f;
    descriptor.lateralCurve.secondSlip = 4.0f;
    descriptor.wheelInverseMass = 0.5f;
    descriptor.wheelOptions = 0x46;
    descriptor.driveTorque = -2.0f;
    descriptor.brakingTorque = 1.5f;
    descriptor.steeringAngle = 0.3f;
    PhysicsWheelShape* wheel = addLoneWheel(descriptor);
    ASSERT_NE(wheel, nullptr);
    WheelShapeDescriptor out;
    // Defaults are written first, so a field that writeDescriptor skips shows its default and not
    // the value asked for.
    out.setToDefault();
    wheel->writeDescriptor(out);
    EXPECT_EQ(out.radius, 0.35f);
    EXPECT_EQ(out.suspensionRange, 0.25f);
    EXPECT_EQ(out.suspension.stiffness, 40.0f);
    EXPECT_EQ(out.suspension.damping, 3.0f);
    EXPECT_EQ(out.suspension.springTarget, 0.1f);
    // The whole curve is compared although one value was changed, which also covers the four that
    // kept their defaults.
    EXPECT_EQ(wheelCurveValues(out.longitudinalCurve), wheelCurveValues(descriptor.longitudinalCurve));
    EXPECT_EQ(wheelCurveValues(out.lateralCurve), wheelCurveValues(descriptor.lateralCurve));
    EXPECT_EQ(out.wheelInverseMass, 0.5f);
    EXPECT_EQ(out.wheelOptions, 0x46u);
    EXPECT_EQ(out.driveTorque, -2.0f);
    EXPECT_EQ(out.brakingTorque, 1.5f);
    EXPECT_EQ(out.steeringAngle, 0.3f);
    EXPECT_EQ(out.type, kShapeWheel);
}

TEST_F(WheelShapeObjectTest, EverySetterReachesItsGetterUncheckedAndWithoutAChangeOfTheRest) {
    PhysicsWheelShape* wheel = addLoneWheel(WheelShapeDescriptor());
    ASSERT_NE(wheel, nullptr);
    // No argument check after creation: negative values reach the core.
    wheel->setRadius(-0.5f);
    wheel->setSuspensionRange(0.7f);
    wheel->setWheelInverseMass(-4.0f);
    wheel->setDriveTorque(12.0f);
    wheel->setBrakingTorque(-3.0f);
    wheel->setSteeringAngle(-0.25f);
    wheel->setWheelOptions(0x16);
    TyreFrictionCurve curve;
    curve.firstSlip = 5.0f; // past the second slip: no check here either
    curve.curveScale = 2.0f;
    wheel->setLongitudinalCurve(curve);
    // The same local curve is changed and reused, so the two stored curves differ in their first
    // value. A setter writing to the wrong curve, or a curve kept by reference, would fail the
    // checks below.
    curve.firstValue = 0.7f;
    wheel->setLateralCurve(curve);
    // All the reads come after the last of these writes, so a setter that disturbed another field
    // would be noticed.
    EXPECT_EQ(wheel->getRadius(), -0.5f);
    EXPECT_EQ(wheel->getSuspensionRange(), 0.7f);
    EXPECT_EQ(wheel->getWheelInverseMass(), -4.0f);
    EXPECT_EQ(wheel->getDriveTorque(), 12.0f);
    EXPECT_EQ(wheel->getBrakingTorque(), -3.0f);
    EXPECT_EQ(wheel->getSteeringAngle(), -0.25f);
    EXPECT_EQ(wheel->getWheelOptions(), 0x16u);
    TyreFrictionCurve expectedLongitudinal;
    expectedLongitudinal.firstSlip = 5.0f;
    expectedLongitudinal.curveScale = 2.0f;
    EXPECT_EQ(wheelCurveValues(wheel->getLongitudinalCurve()), wheelCurveValues(expectedLongitudinal));
    EXPECT_EQ(wheelCurveValues(wheel->getLateralCurve()), wheelCurveValues(curve));
    wheel->setSuspension(SpringRecord{1.0f, 2.0f, 3.0f});
    const SpringRecord spring = wheel->getSuspension();
    EXPECT_EQ(spring.stiffness, 1.0f);
    EXPECT_EQ(spring.damping, 2.0f);
    EXPECT_EQ(spring.springTarget, 3.0f);
    EXPECT_EQ(reportCount(), 0u);
}

TEST_F(WheelShapeObjectTest, TheSettersSendTheirParametersAndTheSpringTargetIsNotSent) {
    PhysicsWheelShape* wheel = addLoneWheel(WheelShapeDescriptor());
    ASSERT_NE(wheel, nullptr);
    // Installed after the wheel is made, so the calls of its creation are not among those
    // recorded.
    RecordingDebuggerLink link;
    installObjectDebuggerLink(&link);
    const void* identity = shapeObjectOf(wheel)->identity();
    // Checks that each recorded call is about this wheel and in the object group, joins their
    // values in call order, and empties the record so that the next use sees just what came since.
    const auto floatsSent = [&]() {
        std::vector<float> out;
        for (const RecordingDebuggerLink::Call& call : link.calls) {
            EXPECT_EQ(call.identity, identity);
            EXPECT_EQ(call.group, kShapeDebugGroupObject);
            out.insert(out.end(), call.floats.begin(), call.floats.end());
        }
        link.calls.clear();
        return out;
    };
    wheel->setSuspension(SpringRecord{1.0f, 2.0f, 3.0f});
    // Three values go in and two come out: the target, 3, is stored but not sent.
    EXPECT_EQ(floatsSent(), (std::vector<float>{1.0f, 2.0f}));
    wheel->setWheelOptions(0x20);
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(wheel->getWheelOptions(), 0x20u);
    TyreFrictionCurve curve;
    curve.firstSlip = 0.5f;
    curve.firstValue = 0.25f;
    curve.secondSlip = 3.0f;
    curve.secondValue = 0.125f;
    curve.curveScale = 9.0f;
    wheel->setLateralCurve(curve);
    // The second point of the curve is sent before the first, then the scale. All five values
    // differ, so any other order would fail.
    EXPECT_EQ(floatsSent(), (std::vector<float>{3.0f, 0.125f, 0.5f, 0.25f, 9.0f}));
    wheel->setLongitudinalCurve(curve);
    EXPECT_EQ(floatsSent(), (std::vector<float>{3.0f, 0.125f, 0.5f, 0.25f, 9.0f}));
    wheel->setRadius(0.4f);
    wheel->setSuspensionRange(0.2f);
    wheel->setWheelInverseMass(0.5f);
    wheel->setSteeringAngle(0.1f);
    // Four setters with one value each, gathered in the order in which they were called.
    EXPECT_EQ(floatsSent(), (std::vector<float>{0.4f, 0.2f, 0.5f, 0.1f}));
    // Torques and the axle speed are not debugger parameters.
    wheel->setDriveTorque(1.0f);
    wheel->setBrakingTorque(1.0f);
    wheel->setWheelSpinSpeed(1.0f);
    EXPECT_TRUE(link.calls.empty());
}

TEST_F(WheelShapeObjectTest, ASetterIsRefusedWithCode2WhileAnotherThreadHoldsTheWriteLock) {
    PhysicsWheelShape* wheel = addLoneWheel(WheelShapeDescriptor());
    ASSERT_NE(wheel, nullptr);
    PhysicsMutex* lock = shapeObjectOf(wheel)->getSceneWriteLock();
    ASSERT_NE(lock, nullptr);
    const size_t before = reportCount();
    {
        WriteLockHolder holder(*lock);
        ASSERT_TRUE(holder.acquired());
        wheel->setSteeringAngle(0.5f);
    }
    // The angle is still the descriptor's default, so the refused call stored nothing.
    EXPECT_EQ(wheel->getSteeringAngle(), 0.0f);
    ASSERT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    // The report has to name the method that was refused, so a user can find the call.
    EXPECT_NE(m_stream.reports.back().message.find("PhysicsWheelShape::setSteeringAngle"), std::string::npos);
}

TEST_F(WheelShapeObjectTest, TheMassIsASolidCylinderAlongLocalYOfTheRadiusAndItsOption) {
    struct Row {
        uint32_t options;
        float travel;
        double length; // the cylinder's whole length
    };
    const float radius = 0.4f;
    for (const Row& row : {Row{0, 0.2f, 0.4}, Row{kWheelOptionLongMassCylinder, 0.2f, 1.2}}) {
        WheelShapeDescriptor descriptor;
        descriptor.radius = radius;
        descriptor.suspensionRange = row.travel;
        descriptor.wheelOptions = row.options;
        // The offset must move the centre of mass but not the inertia, which is compared below
        // with the cylinder's values about its own centre.
        descriptor.localPose = wheelTestPose(Vector3{1.0f, -0.5f, 0.25f});
        PhysicsWheelShape* wheel = addLoneWheel(descriptor);
        ASSERT_NE(wheel, nullptr);
        ShapeMassProperties mass;
        ASSERT_TRUE(shapeObjectOf(wheel)->computeMassProperties(mass));
        // Widened from the float radius, so the closed form starts from exactly the value the
        // shape was given and not from a decimal 0.4.
        const double r = radius;
        // Density is 1, so mass equals volume: pi * 0.16 * 0.4 is about 0.201 for the short
        // cylinder and, at length 1.2, about 0.603 for the long one.
        const double m = kWheelTestPi * r * r * row.length;
        EXPECT_NEAR(mass.mass, m, 1e-5 * m) << row.options;
        EXPECT_NEAR(mass.centre.x, 1.0f, 1e-6f);
        EXPECT_NEAR(mass.centre.y, -0.5f, 1e-6f);
        EXPECT_NEAR(mass.centre.z, 0.25f, 1e-6f);
        const double axial = 0.5 * m * r * r;
        // The length matters far more across the axis than along it: the short cylinder gives
        // 0.201 * (0.48 + 0.16) / 12, about 0.0107, and the long one 0.603 * (0.48 + 1.44) / 12,
        // about 0.0965.
        const double across = m * (3.0 * r * r + row.length * row.length) / 12.0;
        // Elements 0, 4 and 8 are the diagonal. The axial value belongs to element 4, the y entry,
        // because the cylinder's axis is local y.
        EXPECT_NEAR(mass.inertia.m[4], axial, 1e-5 * axial);
        EXPECT_NEAR(mass.inertia.m[0], across, 1e-5 * across);
        EXPECT_NEAR(mass.inertia.m[8], across, 1e-5 * across);
        // The next row builds its actor at the same place, so this one has to leave the scene
        // first.
        m_scene->releaseActor(m_actor);
    }
}

TEST_F(WheelShapeObjectTest, AWheelTouchingNothingHasNoContactAndOneOnTheGroundNamesTheGround) {
    PlaneShapeDescriptor plane;
    ActorDescriptor ground;
    ground.shapes.pushBack(&plane);
    PhysicsActor* groundActor = m_scene->createActor(ground);
    ASSERT_NE(groundActor, nullptr);
    PhysicsWheelShape* lone = addLoneWheel(WheelShapeDescriptor());
    ASSERT_NE(lone, nullptr);

    WheelShapeDescriptor wheel;
    wheel.radius = 0.3f;
    wheel.suspensionRange = 0.2f;
    wheel.suspension = SpringRecord{200.0f, 20.0f, 0.0f};
    // The wheel's origin starts at 0.7 - 0.3 = 0.4 above the plane, less than its radius and
    // travel together, 0.5, so it is in reach of the ground from the start.
    wheel.localPose = wheelTestPose(Vector3{0.0f, -0.3f, 0.0f});
    std::vector<WheelShapeDescriptor> wheels{wheel};
    PhysicsActor* resting =
        addCar(wheelTestPose(Vector3{5.0f, 0.7f, 0.0f}), Vector3{0.25f, 0.25f, 0.25f}, wheels);
    ASSERT_NE(resting, nullptr);
    // Half a second lets the resting wheel settle. The lone one can fall about 0.5 * 9.81 * 0.25 =
    // 1.2 in that time, from a height of 50, and so stays clear of the ground.
    for (uint32_t i = 0; i < 30; ++i) {
        stepScene(m_scene, kWheelTestStep);
    }
    WheelContact contact{};
    EXPECT_EQ(lone->getContact(contact), nullptr);
    PhysicsShape* touched = wheelOf(resting, 1)->getContact(contact);
    // Compares pointers: the result is the plane's shape object itself, not just some shape of the
    // right type.
    EXPECT_EQ(touched, groundActor->getShapes()[0]);
    EXPECT_NEAR(contact.contactPoint.y, 0.0f, 1e-4f);
    EXPECT_NEAR(contact.contactNormal.y, 1.0f, 1e-4f);
    EXPECT_GT(contact.contactForce, 0.0f);
}

TEST_F(WheelShapeObjectTest, AFourWheeledBodyRollsDownATenDegreePlaneAsGTimesTheSineOfTheSlope) {
    const double slope = 10.0 * kWheelTestPi / 180.0;
    // The plane rises toward -z: downhill is +z along its surface.
    PlaneShapeDescriptor plane;
    // The normal leans toward +z, which is why the ground falls that way. The downhill direction
    // below, (0, -sin, cos), is at right angles to it.
    plane.normal.set(0.0f, float(std::cos(slope)), float(std::sin(slope)));
    ActorDescriptor ground;
    ground.shapes.pushBack(&plane);
    ASSERT_NE(m_scene->createActor(ground), nullptr);

    std::vector<WheelShapeDescriptor> wheels(4);
    const float corners[4][2] = {{-0.8f, -0.6f}, {0.8f, -0.6f}, {-0.8f, 0.6f}, {0.8f, 0.6f}};
    for (uint32_t i = 0; i < 4; ++i) {
        wheels[i].radius = 0.3f;
        wheels[i].suspensionRange = 0.2f;
        wheels[i].suspension = SpringRecord{400.0f, 40.0f, 0.0f};
        // The same slip options and spring are used for the driven cart further down.
        wheels[i].wheelOptions = kWheelLateralSlipIsVelocity | kWheelLongitudinalSlipIsVelocity;
        // Each corner is an x, z pair; all four wheels sit 0.2 below the body's centre.
        wheels[i].localPose = wheelTestPose(Vector3{corners[i][0], -0.2f, corners[i][1]});
    }
    // The body stands on the plane, turned with it (its y axis along the plane's normal).
    const Quaternion tilt{float(std::sin(slope / 2.0)), 0.0f, 0.0f, float(std::cos(slope / 2.0))};
    // Travel, radius and the box's half height: the box's underside starts 0.5 above the plane,
    // measured along the normal.
    const float height = 0.2f + 0.3f + 0.15f;
    // The height is laid off along the normal from the origin, which is on the plane: about (0,
    // 0.640, 0.113).
    const Vector3 start{0.0f, float(height * std::cos(slope)), float(height * std::sin(slope))};
    PhysicsActor* car = addCar(wheelTestPose(start, tilt), Vector3{1.0f, 0.15f, 0.5f}, wheels);
    ASSERT_NE(car, nullptr);
    const Vector3 downhill{0.0f, float(-std::sin(slope)), float(std::cos(slope))};
    // About 1.70, so the speed along the slope should be near 1.70 after one second and 3.41 after
    // two, each within a tenth. No torque is set on the wheels, so gravity alone drives the body.
    const double expectedAcceleration = kWheelTestGravity * std::sin(slope);
    uint32_t steps = 0;
    for (double t : {1.0, 2.0}) {
        // The step count carries over between the two times: 60 steps reach the first second and
        // 60 more the next. The small margin keeps rounding in the product from adding a step.
        for (; steps * double(kWheelTestStep) < t - 1e-9; ++steps) {
            // A game sets its drive inputs every frame, and each setting wakes the body.
            car->wakeUp(kWheelTestWakeCounter);
            stepScene(m_scene, kWheelTestStep);
        }
        Vector3 velocity;
        car->getLinearVelocity(velocity);
        const double along = velocity.dot(downhill);
        EXPECT_NEAR(along, expectedAcceleration * t, 0.1 * expectedAcceleration * t) << "after " << t << " s";
    }
    // A body that had lifted off or tipped over could still gain speed, so each wheel must be
    // touching something at the end. Shape 0 is the box.
    for (uint32_t i = 1; i <= 4; ++i) {
        WheelContact contact{};
        EXPECT_NE(wheelOf(car, i)->getContact(contact), nullptr) << "wheel " << i;
    }
}

TEST_F(WheelShapeObjectTest, ADrivenCartIsBitEqualAfterEveryStepWithAJobQueueOfNoneAndOfFourWorkers) {
    constexpr uint32_t kCartSteps = 240;
    std::vector<testsupport::StepTrace> runs;
    for (int32_t workers : {0, 4}) {
        SCOPED_TRACE(workers);
        // The queue and the scheduler live for one pass of the loop, and the scene is handed a
        // pointer to the scheduler, which is why the scene is released at the bottom of the pass.
        JobQueue queue(workers, 4, -1);
        JobQueueTaskScheduler scheduler(queue);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -kWheelTestGravity, 0.0f);
        descriptor.scheduler = &scheduler;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        PlaneShapeDescriptor plane;
        ActorDescriptor ground;
        ground.shapes.pushBack(&plane);
        ASSERT_NE(scene->createActor(ground), nullptr);
        std::vector<WheelShapeDescriptor> wheels(4);
        // The first two wheels are at +z here, the front, unlike in the rolling test, where the
        // first two are at -z. The steering and drive below go by this order.
        const float corners[4][2] = {{-0.8f, 0.6f}, {0.8f, 0.6f}, {-0.8f, -0.6f}, {0.8f, -0.6f}};
        for (uint32_t i = 0; i < 4; ++i) {
            wheels[i].radius = 0.3f;
            wheels[i].suspensionRange = 0.2f;
            wheels[i].suspension = SpringRecord{400.0f, 40.0f, 0.0f};
            wheels[i].wheelOptions = kWheelLateralSlipIsVelocity | kWheelLongitudinalSlipIsVelocity;
            wheels[i].localPose = wheelTestPose(Vector3{corners[i][0], -0.2f, corners[i][1]});
        }
        ActorDescriptor actor;
        // The same 0.65 as in the rolling test: travel 0.2, radius 0.3 and the box's half height
        // 0.15.
        actor.worldPose = wheelTestPose(Vector3{0.0f, 0.65f, 0.0f});
        BoxShapeDescriptor box;
        box.dimensions.set(1.0f, 0.15f, 0.5f);
        actor.shapes.pushBack(&box);
        for (WheelShapeDescriptor& wheel : wheels) {
            actor.shapes.pushBack(&wheel);
        }
        BodyDescriptor body;
        actor.body = &body;
        actor.density = 1.0f;
        PhysicsActor* cart = scene->createActor(actor);
        ASSERT_NE(cart, nullptr);
        // The reference stays good for this pass, because the vector grows again only in the next
        // one.
        testsupport::StepTrace& trace = runs.emplace_back();
        for (uint32_t step = 0; step < kCartSteps; ++step) {
            // Front wheels (shapes 1 and 2) steer after a second, the rear ones (3 and 4) drive, then brake.
            for (uint32_t i = 1; i <= 4; ++i) {
                // Inputs go in by step number and never by clock time, so both runs get the same
                // ones at the same steps.
                PhysicsWheelShape* wheel = wheelOf(cart, i);
                if (i <= 2) {
                    wheel->setSteeringAngle(step >= 60 ? 0.3f : 0.0f);
                } else {
                    // Three seconds of drive, steps 0 to 179, then one second of braking, steps
                    // 180 to 239. Steering starts at step 60 and stays on through both, so a turn
                    // under drive and a turn under braking are covered.
                    wheel->setDriveTorque(step < 180 ? 2.0f : 0.0f);
                    wheel->setBrakingTorque(step < 180 ? 0.0f : 5.0f);
                }
            }
            cart->wakeUp(kWheelTestWakeCounter);
            stepScene(scene, kWheelTestStep);
            // The cart is recorded after each step and not just at the end, so runs that part and
            // come together again would still differ.
            addSdkActors(trace.emplace_back(), {cart});
        }
        Vector3 position;
        cart->getWorldPosition(position);
        // The drive moved the cart: the comparison is of motion, not of a cart at rest.
        EXPECT_GT(std::fabs(position.z) + std::fabs(position.x), 0.5f);
        // Has to happen before the scheduler and the queue go out of scope at the end of this
        // pass.
        m_root->releaseScene(scene);
    }
    // Guards the two accesses below: a run that is missing would otherwise be read past the end of
    // the vector.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(runs[0], runs[1])));
}

} // namespace vireo::physicssdk
