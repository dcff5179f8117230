// The wheel shape: its registration in the scene core's wheel lists (a removed wheel leaves the contact
// wheels too), the rolling angle kept within a turn at any speed, the tire curve's shape, contact
// recording (nearest hit kept, bodies swapped for a normal against the up axis), the per-step finish (no
// rows without a contact, the axle from the motor alone, the brake stopping at exactly 0), axle speed
// override, the published contact, the row passes (callback drop, contact-plane directions with and
// without steering, the slip angle at rest, rows removed by zero stiffness, no rim row past the radius and
// no suspension row without travel, a changed spring waiting for the row's next creation), the segment
// geometry and overlap queries, the debug drawing, and a wheel carrying a body on flat ground settling at
// the compression of its spring under the body's weight; a released shape dropped from every wheel's
// contacts.
#include "physics-sdk/scenecore/WheelShape.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"
#include "physics-sdk/scenecore/ConstraintRowLink.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include "GeometryTestScene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::geometrytest;

namespace {

// One simulated step. finishStep also takes its inverse as a second argument, so tests pass 1.0f /
// kStep beside it.
constexpr float kStep = 1.0f / 60.0f;
constexpr double kPi = 3.14159265358979323846;

} // namespace

// A wheel scene over a real low-level scene, so that the wheels' rows are made and solved.
class WheelShapeTest : public GeometryTestScene {
protected:
    // The base fixture runs first, then the low-level layer starts, because the low-level scene is
    // created inside that layer. The scene core made here replaces whatever scene the fixture
    // held, so gravity and the time step are set afterwards, on the new object. The ground comes
    // last, when the scene it belongs to exists.
    void SetUp() override {
        GeometryTestScene::SetUp();
        initializeLowLevelLayer(lowleveltest::countingLayerDescriptor());
        lowLevelScene = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(lowLevelScene, 0u);
        scene = std::make_unique<SceneCore>(lowLevelScene, 0);
        scene->gravity.set(0.0f, -9.81f, 0.0f);
        scene->setTimeStep(kStep);
        ShapeCreationRecord groundRecord;
        ground = makeShape<BoxShape>(groundRecord, nullptr, Vector3{10.0f, 1.0f, 10.0f});
    }
    // Undoes SetUp from the top down. Wheels were given raw pointers to their body and the scene,
    // so shapes go before bodies and bodies before the scene core. The low-level scene is released
    // after the scene core that was built on its handle, and the layer is shut down after the
    // scene inside it.
    void TearDown() override {
        shapes.clear();
        bodies.clear();
        scene.reset();
        EXPECT_TRUE(lowLevelReleaseScene(lowLevelScene));
        shutdownLowLevelLayer();
        GeometryTestScene::TearDown();
    }

    // A wheel of radius 0.5 and travel 0.5 on the body (or static), its centre at the position.
    WheelShape* makeWheel(RigidBodyCore* body, const Vector3& position, WheelCoreDescriptor descriptor = {}) {
        // These two values overwrite whatever the caller put in its descriptor, which is passed by
        // value and so stays unchanged on the caller's side. A test that needs another travel has
        // to call setSuspensionTravel on the finished wheel. The suspension reaches 0.5 + 0.5 =
        // 1.0 below the centre.
        descriptor.radius = 0.5f;
        descriptor.suspensionTravel = 0.5f;
        ShapeCreationRecord record;
        record.kind = kShapeWheel;
        record.body = body;
        // On a body the wheel sits at the body's origin and the position argument is ignored, so
        // the wheel's height is the body's height. Without a body the position is the wheel's
        // place in the world.
        record.localPosition = body != nullptr ? Vector3{0.0f, 0.0f, 0.0f} : position;
        auto wheel =
            std::make_unique<WheelShape>(record, descriptor, scene.get(), body, scene->shapeIds.take());
        // Taken before the move below empties the unique_ptr. The shapes list owns the wheel from
        // then on, so wheels made in a loop stay alive until TearDown and may still be in the
        // scene's lists on the next pass.
        WheelShape* raw = wheel.get();
        if (body != nullptr) {
            body->attachShape(raw);
        }
        shapes.push_back(std::move(wheel));
        return raw;
    }
    RigidBodyCore* makeBodyAt(const Vector3& position) {
        BodyCoreDescriptor descriptor = awakeDescriptor();
        descriptor.globalPosition = position;
        return makeBody(descriptor);
    }
    // A hit of the ground straight below the wheel centre at the given distance.
    static void hitBelow(WheelShape* wheel, float distance, ShapeCore* other,
                         const Vector3& normal = {0, 1, 0}) {
        // Reading the centre from the wheel's current pose makes the distance the value recorded
        // as contactPosition: with the centre at y = 2 and a distance of 0.8, the point is at y =
        // 1.2. Move the body before calling this, not after.
        const Vector3 centre = wheel->getGlobalPose()->translation;
        RigidBodyCore* const bodies[2] = {wheel->body, other->body};
        // The two numbers are markers that later tests look for: 3 comes back as otherMaterial in
        // the published contact, and 9 reaches the contact callback as its feature.
        wheel->recordContact(bodies, Vector3{centre.x, centre.y - distance, centre.z}, normal, 0.0f, other, 3,
                             9);
    }

    // Handle of the scene under the scene core. 0 means that none was created, which SetUp asserts
    // against.
    LowLevelHandle lowLevelScene = 0;
    ShapeCore* ground = nullptr;
};

namespace {

// The value of the curve from its definition: the rise below the peak, the smooth step between peak and
// tail, the tail value beyond.
double curveByDefinition(const TireCurve& c, double x) {
    // The curve is computed on the magnitude and given back its sign at the end, which makes it
    // odd: the value at -x is minus the value at x.
    const double a = std::fabs(x), s = x >= 0 ? 1.0 : -1.0;
    if (a < c.peakSlip) {
        // The cubic is 1 at t = 1 and its slope 1 + 2t - 3t² is 0 there, so the curve meets the
        // peak value level. With a peak of 3 at slip 0.5, x = 0.25 gives t = 0.5 and (0.5 + 0.25 -
        // 0.125) x 3 = 1.875.
        const double t = a / c.peakSlip;
        return s * (t + t * t - t * t * t) * c.peakValue;
    }
    // Tested before the smooth step, so a slip equal to tailSlip already takes the tail value. It
    // also keeps the division below away from zero: if tailSlip equals peakSlip, a slip that
    // passed the first branch returns here.
    if (a >= c.tailSlip) {
        return s * c.tailValue;
    }
    // The weight 3t² - 2t³ runs from 0 to 1 and is flat at both ends. From a peak of 3 at 0.5 to a
    // tail of 2 at 1.5, x = 1 gives t = 0.5, weight 0.5 and the value 2.5.
    const double t = (a - c.peakSlip) / (c.tailSlip - c.peakSlip);
    return s * ((3 * t * t - 2 * t * t * t) * (c.tailValue - c.peakValue) + c.peakValue);
}

} // namespace

// Goes through the scene's own creation and removal instead of makeWheel, so the wheels are not in
// the fixture's shapes list and the test has to take them apart itself.
TEST_F(WheelShapeTest, TheSceneBuildsAWheelFromItsRecordAndListsItUntilItGoes) {
    WheelCoreDescriptor descriptor;
    descriptor.radius = 0.4f;
    descriptor.suspensionTravel = 0.3f;
    descriptor.motorTorque = 2.0f;
    EXPECT_EQ(descriptor.shapeType, uint32_t(kShapeWheel));
    EXPECT_EQ(descriptor.longitudinalCurve.peakSlip, 1.0f);
    EXPECT_EQ(descriptor.lateralCurve.tailSlip, 2.0f);
    ShapeCreationRecord record;
    record.kind = kShapeWheel;
    EXPECT_EQ(scene->createShape(record), nullptr) << "a wheel record without its settings is refused";
    // The record holds a pointer to the descriptor, and both wheels are made from the same record;
    // the descriptor has to outlive both createShape calls.
    record.wheel = &descriptor;
    auto* first = static_cast<WheelShape*>(scene->createShape(record));
    auto* second = static_cast<WheelShape*>(scene->createShape(record));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getKind(), uint32_t(kShapeWheel));
    EXPECT_EQ(first->getRadius(), 0.4f);
    EXPECT_EQ(first->getMotorTorque(), 2.0f);
    ASSERT_EQ(scene->wheelShapes.size(), 2u);
    WheelContactData out{};
    EXPECT_EQ(first->getContact(out), nullptr);
    // Removing the first moves the second into its place; destroying it empties the list.
    scene->removeWheelShape(first);
    // Removal fills the gap with the last entry, so the order of the list is not kept. A moved
    // wheel has to learn its new place: second goes from index 1 to 0, and a stale wheelIndex
    // would make its own removal hit the wrong slot.
    ASSERT_EQ(scene->wheelShapes.size(), 1u);
    EXPECT_EQ(scene->wheelShapes.at(0), second);
    EXPECT_EQ(second->wheelIndex, 0u);
    // The first wheel has already left wheelShapes and still goes through the whole sequence, so
    // the steps must cope with a wheel that is no longer listed.
    for (WheelShape* wheel : {first, second}) {
        // The owner is fetched while the wheel is still alive, since it is needed after the
        // wheel's memory is gone. The wheel is unregistered, detached and released before its
        // destructor runs, and the owner is destroyed after it, so neither is left pointing at
        // freed memory.
        ActorCore* owner = wheel->getOwner();
        scene->unregisterShape(wheel);
        owner->detachShape(wheel);
        scene->releaseShape(wheel);
        // The destructor is called by hand and the memory handed to physicsFree, because these
        // objects come from the SDK's allocator and not from plain new.
        wheel->~WheelShape();
        physicsFree(wheel);
        owner->~ActorCore();
        physicsFree(owner);
    }
    EXPECT_EQ(scene->wheelShapes.size(), 0u);
}

// The scene keeps two lists, all wheels and the wheels hit in this step. Removing a wheel has to
// clear it from both, or the next constraint update would work on a wheel that has left the scene.
TEST_F(WheelShapeTest, AWheelRemovedAfterItsHitIsNoLongerAContactWheel) {
    WheelShape* kept = makeWheel(nullptr, Vector3{0, 2, 0});
    WheelShape* removed = makeWheel(nullptr, Vector3{3, 2, 0});
    hitBelow(kept, 0.8f, ground);
    hitBelow(removed, 0.8f, ground);
    ASSERT_EQ(scene->contactWheels.size(), 2u);
    scene->removeWheelShape(removed);
    ASSERT_EQ(scene->contactWheels.size(), 1u);
    EXPECT_EQ(scene->contactWheels.at(0), kept);
    // The constraint update uses up the step's contact wheels and leaves the list empty, ready for
    // the next step's hits. Tests that record hits without running it clear the list by hand.
    scene->updateWheelConstraints();
    EXPECT_EQ(scene->contactWheels.size(), 0u);
}

// A wheel can refer to a shape in two places, the contact being recorded for this step and the one
// last published. Releasing the shape has to clear both, while a wheel standing on another shape
// keeps its contact.
TEST_F(WheelShapeTest, AReleasedShapeIsNoLongerAnyWheelsCurrentOrPublishedContact) {
    // Wheels publish their contacts while their bodies are awake.
    WheelShape* onGround = makeWheel(makeBodyAt(Vector3{0, 2, 0}), Vector3{0, 0, 0});
    WheelShape* onOther = makeWheel(makeBodyAt(Vector3{3, 2, 0}), Vector3{0, 0, 0});
    ShapeCreationRecord otherRecord;
    ShapeCore* other = makeShape<BoxShape>(otherRecord, nullptr, Vector3{1.0f, 1.0f, 1.0f});
    hitBelow(onGround, 0.8f, ground);
    hitBelow(onOther, 0.8f, other);
    onGround->publishContact();
    onOther->publishContact();
    // A new hit of the ground in the next step, not yet published.
    hitBelow(onGround, 0.7f, ground);
    // At this moment onGround holds the ground twice: in the published contact at 0.8 and in the
    // newer, unpublished hit at 0.7.
    scene->releaseShape(ground);
    WheelContactData out{};
    EXPECT_EQ(onGround->getContact(out), nullptr);
    EXPECT_EQ(onGround->current.otherShape, nullptr);
    // kUnlimitedValue in contactPosition is how a wheel marks that it has no hit. Clearing the
    // shape pointer alone would leave a distance that looks valid.
    EXPECT_EQ(onGround->current.contactPosition, kUnlimitedValue);
    EXPECT_EQ(onOther->getContact(out), other);
    EXPECT_EQ(onOther->current.otherShape, other);
}

// At 400 the axle turns 400 / 60 = 6.667 radians in one step, more than the 6.283 of a full turn,
// so the angle has to be wrapped each time. The speeds of 1e30 rule out wrapping by repeated
// subtraction, since taking 2 pi from such a large float leaves it unchanged.
TEST_F(WheelShapeTest, TheRollingAngleStaysWithinOneTurnForAnySpeed) {
    for (const float speed : {1.0f, 400.0f, -400.0f, 1e30f, -1e30f}) {
        WheelCoreDescriptor descriptor;
        // Without this flag setAxleSpeed is ignored and the wheel would stay at speed 0.
        descriptor.wheelFlags = kWheelAxleSpeedOverride;
        WheelShape* wheel = makeWheel(nullptr, Vector3{0, 2, 0}, descriptor);
        wheel->setAxleSpeed(speed);
        double expected = 0.0;
        for (int i = 0; i < 3; ++i) {
            wheel->finishStep(kStep, 1.0f / kStep);
            // For 400 the expected angle runs 0.383, 0.767, 1.150 over the three steps. fmod keeps
            // the sign of its input, so for negative speeds this stays at or below 0 and is
            // shifted up by a turn before the comparison.
            expected = std::fmod(expected + double(speed) * kStep, 2 * kPi);
            EXPECT_GE(wheel->getAxleAngle(), 0.0f) << speed;
            EXPECT_LE(wheel->getAxleAngle(), float(2 * kPi)) << speed;
        }
        // For the huge speeds only the range is checked: the rounding error of the product is far
        // larger than a turn, so the exact angle has no meaning there.
        if (std::fabs(speed) < 1000.0f) {
            EXPECT_NEAR(wheel->getAxleAngle(), expected < 0 ? expected + 2 * kPi : expected, 1e-4) << speed;
        }
    }
}

// The slips include both borders, 0.5 and 1.5, and a point just below each, where a wrong branch
// or a jump would show.
TEST_F(WheelShapeTest, TheTireCurveRisesToItsPeakStepsToItsTailAndIsOdd) {
    TireCurve curve;
    curve.peakSlip = 0.5f;
    curve.peakValue = 3.0f;
    curve.tailSlip = 1.5f;
    curve.tailValue = 2.0f;
    const double xs[] = {0.0, 0.1, 0.25, 0.49, 0.5, 0.8, 1.0, 1.49, 1.5, 4.0};
    for (double x : xs) {
        for (double sx : {x, -x}) {
            // Both sides get the slip rounded to float. Giving the definition the unrounded double
            // would compare the curve at two slightly different places.
            EXPECT_NEAR(curve.evaluate(float(sx)), curveByDefinition(curve, float(sx)), 1e-5) << sx;
        }
    }
    EXPECT_NEAR(curve.evaluate(0.5f), 3.0f, 1e-6f) << "the peak value at the peak slip";
    EXPECT_NEAR(curve.evaluate(0.4999f), 3.0f, 1e-3f) << "continuous at the peak";
    EXPECT_NEAR(curve.evaluate(1.4999f), 2.0f, 1e-3f) << "continuous at the tail";
    EXPECT_EQ(curve.evaluate(9.0f), 2.0f);
}

// Covers both orders of a near and a far hit, an exact tie, and a hit at 0.2, which is well inside
// the radius and still wins over a farther one.
TEST_F(WheelShapeTest, OfTwoHitsInAStepOnlyTheOneNearerTheCentreSurvives) {
    struct Case {
        float first, second, kept;
    };
    const Case cases[] = {{0.8f, 0.6f, 0.6f}, {0.6f, 0.8f, 0.6f}, {0.7f, 0.7f, 0.7f}, {0.2f, 0.9f, 0.2f}};
    for (const Case& c : cases) {
        WheelShape* wheel = makeWheel(nullptr, Vector3{0, 2, 0});
        hitBelow(wheel, c.first, ground);
        hitBelow(wheel, c.second, ground);
        EXPECT_NEAR(wheel->current.contactPosition, c.kept, 1e-6f) << c.first << " then " << c.second;
        EXPECT_NEAR(wheel->current.point.y, 2.0f - c.kept, 1e-6f);
        // Two hits were recorded, yet the wheel may enter the list just once, or the update would
        // handle it twice in a step.
        ASSERT_EQ(scene->contactWheels.size(), 1u) << "listed once for the step";
        // No constraint update runs in this test, so the list would keep this wheel and the next
        // case would count two.
        scene->contactWheels.clear();
    }
}

// After recording, the normal has a positive part along the up axis whatever way the hit was
// reported. The body order has to change with it, because the normal's direction is relative to
// that order.
TEST_F(WheelShapeTest, AHitWhoseNormalPointsAgainstTheUpAxisSwapsTheBodiesAndFlipsTheNormal) {
    RigidBodyCore* carrier = makeBodyAt(Vector3{0, 2, 0});
    RigidBodyCore* other = makeBodyAt(Vector3{0, 0, 0});
    struct Case {
        Vector3 normal;
        bool swapped;
    };
    // The slanted cases show that the whole normal is negated and not just its y: (0.6, -0.8, 0)
    // becomes (-0.6, 0.8, 0).
    const Case cases[] = {
        {{0, 1, 0}, false}, {{0, -1, 0}, true}, {{0.6f, 0.8f, 0}, false}, {{0.6f, -0.8f, 0}, true}};
    for (const Case& c : cases) {
        WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0});
        RigidBodyCore* const pair[2] = {carrier, other};
        // recordContact returns the wheel itself when it takes the hit.
        ASSERT_EQ(wheel->recordContact(pair, Vector3{0, 1.5f, 0}, c.normal, 0.0f, ground, 1, 2), wheel);
        EXPECT_EQ(wheel->body0, c.swapped ? other : carrier);
        EXPECT_EQ(wheel->body1, c.swapped ? carrier : other);
        const float sign = c.swapped ? -1.0f : 1.0f;
        EXPECT_EQ(wheel->current.normal.x, sign * c.normal.x);
        EXPECT_EQ(wheel->current.normal.y, sign * c.normal.y);
        EXPECT_GT(wheel->current.normal.y, 0.0f);
        scene->contactWheels.clear();
    }
}

// A step needs no explicit cleanup call to lose its contact: running the constraint update without
// a new hit is what drops the rows.
TEST_F(WheelShapeTest, AWheelWithoutAHitKeepsNoRowsReportsNoContactAndTurnsFromItsMotorAlone) {
    RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
    WheelCoreDescriptor descriptor;
    descriptor.motorTorque = 3.0f;
    descriptor.inverseWheelMass = 0.5f;
    WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0}, descriptor);
    // One step with a contact makes rows; the next without a hit drops them.
    hitBelow(wheel, 0.8f, ground);
    scene->updateWheelConstraints();
    EXPECT_NE(wheel->suspensionRow, 0u);
    EXPECT_EQ(wheel->rimRow, 0u) << "the hit is beyond the radius";
    wheel->finishStep(kStep, 1.0f / kStep);
    // The speed after the contact step is the baseline, so the loop checks just what the motor
    // adds, whatever the contact did to the axle before.
    const float afterContact = wheel->current.axleSpeed;
    // With torque 3 and inverse wheel mass 0.5 a step adds 3 x 1/60 x 0.5 = 0.025, so after five
    // steps the speed is 0.125 above the baseline.
    for (int i = 1; i <= 5; ++i) {
        scene->updateWheelConstraints();
        scene->finishWheelStep();
        scene->publishWheelContacts();
        EXPECT_EQ(wheel->suspensionRow, 0u);
        EXPECT_EQ(wheel->rimRow, 0u);
        EXPECT_EQ(wheel->longitudinalRow, 0u);
        EXPECT_EQ(wheel->lateralRow, 0u);
        WheelContactData out{};
        EXPECT_EQ(wheel->getContact(out), nullptr);
        EXPECT_NEAR(wheel->getAxleSpeed(), afterContact + i * 3.0 * kStep * 0.5, 1e-5);
    }
}

// Runs with both signs of torque, because the brake works against the direction of turning and has
// to stop at 0 from either side.
TEST_F(WheelShapeTest, TheBrakeStopsTheAxleAtExactlyZeroAndNeverReversesIt) {
    for (const float torque : {4.0f, -4.0f}) {
        WheelCoreDescriptor descriptor;
        descriptor.motorTorque = torque;
        WheelShape* wheel = makeWheel(nullptr, Vector3{0, 2, 0}, descriptor);
        for (int i = 0; i < 3; ++i) {
            wheel->finishStep(kStep, 1.0f / kStep);
        }
        EXPECT_NEAR(wheel->current.axleSpeed, 3 * torque * kStep, 1e-5f);
        wheel->setMotorTorque(0.0f);
        // A brake of 1000 could take 1000 / 60 = 16.7 off the speed in one step while the axle
        // turns at just 0.2. Without a stop at 0 it would be thrown into reverse, and further
        // steps would swing it back and forth; the loop repeats to show that 0 is held.
        wheel->setBrakeTorque(1000.0f);
        for (int i = 0; i < 3; ++i) {
            wheel->finishStep(kStep, 1.0f / kStep);
            EXPECT_EQ(wheel->current.axleSpeed, 0.0f) << torque;
        }
        // A small brake takes off exactly its amount.
        wheel->setBrakeTorque(0.5f);
        wheel->setMotorTorque(torque);
        wheel->finishStep(kStep, 1.0f / kStep);
        // The brake takes its share off the motor's gain in the same step: 4 / 60 - 0.5 / 60 =
        // 0.0583, and the mirror image for a torque of -4.
        const float expected = torque * kStep - (torque > 0 ? 1 : -1) * 0.5f * kStep;
        EXPECT_NEAR(wheel->current.axleSpeed, expected, 1e-6f);
    }
}

// The flag decides who owns the axle speed. With it the caller sets the speed and the torques
// leave it alone; without it the setter does nothing and the motor drives the speed.
TEST_F(WheelShapeTest, TheAxleSpeedIsSetOnlyWithTheOverrideFlag) {
    struct Case {
        uint32_t flags;
        float expected;
    };
    for (const Case& c : {Case{0u, 0.0f}, Case{kWheelAxleSpeedOverride, 7.5f}}) {
        WheelCoreDescriptor descriptor;
        descriptor.wheelFlags = c.flags;
        WheelShape* wheel = makeWheel(nullptr, Vector3{0, 2, 0}, descriptor);
        wheel->setAxleSpeed(7.5f);
        EXPECT_EQ(wheel->getAxleSpeed(), c.expected);
        EXPECT_EQ(wheel->current.axleSpeed, c.expected);
        // With the override the motor does not integrate the speed.
        wheel->setMotorTorque(10.0f);
        // With torque 10 a wheel without the flag has to speed up from 0, while the overridden one
        // stays at exactly 7.5.
        wheel->finishStep(kStep, 1.0f / kStep);
        if (c.flags != 0) {
            EXPECT_EQ(wheel->current.axleSpeed, 7.5f);
        } else {
            EXPECT_GT(wheel->current.axleSpeed, 0.0f);
        }
    }
}

TEST_F(WheelShapeTest, GetContactWithoutAContactLeavesItsOutputUntouchedAndWithOneCopiesIt) {
    RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
    WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0});
    WheelContactData out;
    // Filling the output with a pattern makes a write to any field visible, even one that would
    // store a zero.
    std::memset(&out, 0xA5, sizeof(out));
    WheelContactData before;
    // Copied as raw bytes, so padding matches too and memcmp compares like with like.
    std::memcpy(&before, &out, sizeof(out));
    EXPECT_EQ(wheel->getContact(out), nullptr);
    EXPECT_EQ(std::memcmp(&before, &out, sizeof(out)), 0);
    hitBelow(wheel, 0.8f, ground);
    scene->updateWheelConstraints();
    // getContact reads the published contact, not the one being recorded, so the hit becomes
    // visible to the caller after this call.
    wheel->publishContact();
    EXPECT_EQ(wheel->getContact(out), ground);
    EXPECT_NEAR(out.contactPosition, 0.8f, 1e-6f);
    EXPECT_EQ(out.otherMaterial, 3u);
}

namespace {

// Counts its calls and writes a force whatever it answers, so the test can tell a force that is
// taken over from one that is thrown away.
struct DroppingCallback final : WheelContactCallback {
    bool answer = false;
    int calls = 0;
    bool onWheelContact(void*, const Vector3&, const Vector3&, float&, float& force, void*, uint16_t&,
                        uint32_t feature) override {
        ++calls;
        EXPECT_EQ(feature, 9u);
        force = 123.0f;
        return answer;
    }
};

} // namespace

// A false answer discards the hit completely: the 123 the callback wrote is replaced by 0, the
// distance returns to kUnlimitedValue and no rows are made.
TEST_F(WheelShapeTest, ACallbackAnsweringFalseLeavesTheWheelWithoutContactOrForce) {
    for (const bool answer : {false, true}) {
        RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
        DroppingCallback callback;
        callback.answer = answer;
        WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0});
        wheel->setContactCallback(&callback);
        hitBelow(wheel, 0.8f, ground);
        scene->updateWheelConstraints();
        // One hit asks the callback once, though recording the hit and building the rows are
        // separate calls.
        EXPECT_EQ(callback.calls, 1);
        if (answer) {
            EXPECT_EQ(wheel->current.contactForce, 123.0f) << "the callback may change the force";
            EXPECT_NE(wheel->suspensionRow, 0u);
        } else {
            EXPECT_EQ(wheel->current.contactForce, 0.0f);
            EXPECT_EQ(wheel->current.contactPosition, kUnlimitedValue);
            EXPECT_EQ(wheel->suspensionRow, 0u);
            EXPECT_EQ(wheel->longitudinalRow, 0u);
        }
    }
}

// Steering turns both directions about the contact normal by the same angle, so they stay at right
// angles to each other. The negative angle catches a wrong sign, which the cosines alone would not
// show.
TEST_F(WheelShapeTest, TheContactPlaneDirectionsFollowTheAxleAndTheSteeringAngle) {
    // The wheel's axle is world x, its normal world y: lateral along the axle, longitudinal along x cross y.
    for (const double angle : {0.0, 0.3, -1.2}) {
        RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
        WheelCoreDescriptor descriptor;
        descriptor.steerAngle = float(angle);
        WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0}, descriptor);
        hitBelow(wheel, 0.8f, ground);
        scene->updateWheelConstraints();
        const Vector3& lateral = wheel->current.lateralDirection;
        const Vector3& longitudinal = wheel->current.longitudinalDirection;
        // Without steering the directions are compared exactly: the axle's own direction has to
        // come through with no rounding from a rotation.
        if (angle == 0.0) {
            EXPECT_EQ(lateral.x, 1.0f);
            EXPECT_EQ(lateral.y, 0.0f);
            EXPECT_EQ(lateral.z, 0.0f);
            EXPECT_EQ(longitudinal.x, 0.0f);
            EXPECT_EQ(longitudinal.z, 1.0f);
        }
        // q = (1, 0, 0), s = q x n = (0, 0, 1).
        EXPECT_NEAR(lateral.x, std::cos(angle), 1e-6);
        // For an angle of 0.3 the lateral direction is (0.955, 0, -0.296) and the longitudinal one
        // (0.296, 0, 0.955).
        EXPECT_NEAR(lateral.z, -std::sin(angle), 1e-6);
        EXPECT_NEAR(longitudinal.x, std::sin(angle), 1e-6);
        EXPECT_NEAR(longitudinal.z, std::cos(angle), 1e-6);
    }
}

TEST_F(WheelShapeTest, TheSlipAngleOfAWheelAtRestIsARightAngleAndOfASidewaysSlideItsArcSine) {
    struct Case {
        Vector3 velocity;
        double expected;
    };
    // The expected slip is the arc sine of the sideways share of the speed. Sliding along the
    // axle, x, gives 1 and a right angle; rolling along z gives 0; (1, 0, 1) gives 1 / sqrt(2) and
    // so pi / 4. At rest the share would be 0 / 0, and the wheel reports pi / 2 instead.
    const Case cases[] = {{{0, 0, 0}, kPi / 2},
                          {{1, 0, 0}, kPi / 2},
                          {{-1, 0, 0}, -kPi / 2},
                          {{0, 0, 2}, 0.0},
                          {{1, 0, 1}, std::asin(1 / std::sqrt(2.0))}};
    for (const Case& c : cases) {
        RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
        carrier->linearVelocity = c.velocity;
        WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0});
        hitBelow(wheel, 0.8f, ground);
        scene->updateWheelConstraints();
        EXPECT_NEAR(wheel->current.lateralSlip, c.expected, 1e-6);
    }
}

// The two rows are judged separately by their own curve's factor. In clamped mode the factors do
// not decide, so both rows exist even with both at 0.
TEST_F(WheelShapeTest, AZeroStiffnessFactorRemovesThatFrictionRowOutsideClampedMode) {
    struct Case {
        float longitudinal, lateral;
        uint32_t flags;
        bool longRow, latRow;
    };
    const Case cases[] = {{1.0f, 1.0f, 0, true, true},
                          {0.0f, 1.0f, 0, false, true},
                          {1.0f, 0.0f, 0, true, false},
                          {0.0f, 0.0f, 0, false, false},
                          {0.0f, 0.0f, kWheelClampedFriction, true, true}};
    for (const Case& c : cases) {
        RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
        WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0});
        wheel->setWheelFlags(c.flags);
        // A driven wheel sliding along its axle under load: both tyre forces are there to be made rows.
        wheel->setMotorTorque(5.0f);
        carrier->setLinearVelocity(Vector3{1.0f, 0.0f, 0.0f});
        // Two steps: the second shows a row made in the first is dropped, not only never made.
        for (int step = 0; step < 2; ++step) {
            TireCurve curve;
            // The curve is read, changed in one field and written back, so its slips and values
            // stay as they were.
            wheel->getLongitudinalCurve(curve);
            // The first step uses a factor of 1 for both curves whatever the case, so that there
            // are rows to drop when the second step brings in the case's factors.
            curve.stiffnessFactor = step == 0 ? 1.0f : c.longitudinal;
            wheel->setLongitudinalCurve(curve);
            wheel->getLateralCurve(curve);
            curve.stiffnessFactor = step == 0 ? 1.0f : c.lateral;
            wheel->setLateralCurve(curve);
            hitBelow(wheel, 0.8f, ground);
            // No solver runs in this test, so the load on the tyre is put in by hand. It has to
            // come after the hit is recorded and before the rows are built from it.
            wheel->current.contactForce = 1.0f;
            scene->updateWheelConstraints();
            wheel->finishStep(kStep, 1.0f / kStep);
        }
        EXPECT_EQ(wheel->longitudinalRow != 0, c.longRow) << c.longitudinal << " " << c.flags;
        EXPECT_EQ(wheel->lateralRow != 0, c.latRow) << c.lateral << " " << c.flags;
    }
}

TEST_F(WheelShapeTest, NoRimRowPastTheRadiusAndNoSuspensionRowWithoutTravel) {
    struct Case {
        float distance, travel;
        bool suspension, rim;
    };
    // The rim row needs a distance strictly below the radius: 0.5 on a radius of 0.5 gives none.
    // The suspension row needs a travel above 0, so a travel of 0 or -0.2 leaves the rim as the
    // one thing holding the wheel up.
    const Case cases[] = {{0.8f, 0.5f, true, false},
                          {0.4f, 0.5f, true, true},
                          {0.5f, 0.5f, true, false},
                          {0.4f, 0.0f, false, true},
                          {0.4f, -0.2f, false, true}};
    for (const Case& c : cases) {
        RigidBodyCore* carrier = makeBodyAt(Vector3{0, 1.0f, 0});
        WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0});
        // Set after creation, because makeWheel forces a travel of 0.5.
        wheel->setSuspensionTravel(c.travel);
        hitBelow(wheel, c.distance, ground);
        scene->updateWheelConstraints();
        EXPECT_EQ(wheel->suspensionRow != 0, c.suspension) << c.distance << " " << c.travel;
        EXPECT_EQ(wheel->rimRow != 0, c.rim) << c.distance << " " << c.travel;
        // A negative value means that the suspension is compressed: a hit at 0.8 gives 0.8 - 1.0 =
        // -0.2 and one at 0.4 gives -0.6.
        if (c.suspension) {
            // The row's value is the distance past the full extension of the suspension.
            EXPECT_NEAR(getConstraintRowValue(wheel->suspensionRow, kRowValuePositionError),
                        c.distance - (0.5f + c.travel), 1e-6f);
        }
        // The rim row measures against the bare radius: a hit at 0.4 gives 0.4 - 0.5 = -0.1 for
        // either travel setting.
        if (c.rim) {
            EXPECT_NEAR(getConstraintRowValue(wheel->rimRow, kRowValuePositionError), c.distance - 0.5f,
                        1e-6f);
        }
    }
}

// Spring and damper are copied into the row when it is made. While contact lasts the row is reused
// from step to step, so new settings wait until the row has been dropped and made anew.
TEST_F(WheelShapeTest, AChangedSpringTakesEffectOnlyWhenTheSuspensionRowIsMadeAgain) {
    RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.8f, 0});
    WheelCoreDescriptor descriptor;
    descriptor.spring = 100.0f;
    descriptor.damper = 5.0f;
    WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0}, descriptor);
    // One full step with a hit. As long as it is called back to back, the suspension row lives on.
    auto step = [&] {
        hitBelow(wheel, 0.8f, ground);
        scene->updateWheelConstraints();
        wheel->finishStep(kStep, 1.0f / kStep);
    };
    step();
    ASSERT_NE(wheel->suspensionRow, 0u);
    EXPECT_EQ(getConstraintRowValue(wheel->suspensionRow, kRowValueSpring), 100.0f);
    // The wheel stores the new settings at once; the checks after the next step show the row still
    // working with 100 and 5.
    wheel->setSuspension(400.0f, 20.0f, 0.0f);
    step();
    EXPECT_EQ(getConstraintRowValue(wheel->suspensionRow, kRowValueSpring), 100.0f);
    EXPECT_EQ(getConstraintRowValue(wheel->suspensionRow, kRowValueDamper), 5.0f);
    // A step without a hit drops the rows; the next contact makes them with the new settings.
    scene->updateWheelConstraints();
    wheel->finishStep(kStep, 1.0f / kStep);
    step();
    EXPECT_EQ(getConstraintRowValue(wheel->suspensionRow, kRowValueSpring), 400.0f);
    EXPECT_EQ(getConstraintRowValue(wheel->suspensionRow, kRowValueDamper), 20.0f);
}

// ---- geometry ----

namespace {

// Tries 401 x 401 pairs of points on the two segments. Samples lie on the segments, so apart from
// rounding the result can only be too large, never too small; a test case whose distance nearly
// equals its radius would therefore be unreliable.
double distanceSqBySampling(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1) {
    double best = DBL_MAX;
    const int n = 400;
    for (int i = 0; i <= n; ++i) {
        const double s = double(i) / n;
        for (int j = 0; j <= n; ++j) {
            const double t = double(j) / n;
            const double dx = (a0.x + (a1.x - a0.x) * s) - (b0.x + (b1.x - b0.x) * t);
            const double dy = (a0.y + (a1.y - a0.y) * s) - (b0.y + (b1.y - b0.y) * t);
            const double dz = (a0.z + (a1.z - a0.z) * s) - (b0.z + (b1.z - b0.z) * t);
            best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
    }
    return best;
}

} // namespace

// The segment is radius + travel = 1 long in both modes. The material friction flag shifts it up
// by the radius: from 2 to 1 without the flag, from 2.5 to 1.5 with it.
TEST_F(WheelShapeTest, TheSegmentRunsDownTheUpAxisAndBoundsAndSpheresFollowIt) {
    for (const uint32_t flags : {0u, kWheelMaterialFriction}) {
        WheelShape* wheel = makeWheel(nullptr, Vector3{1, 2, 3});
        wheel->setWheelFlags(flags);
        const WheelSegment segment = wheel->getSegment();
        const float top = flags != 0 ? 2.5f : 2.0f;
        const float bottom = flags != 0 ? 1.5f : 1.0f;
        EXPECT_FLOAT_EQ(segment.start.y, top);
        EXPECT_FLOAT_EQ(segment.end.y, bottom);
        MinMaxBox box;
        wheel->getWorldBounds(box);
        EXPECT_FLOAT_EQ(box.minimum.y, bottom);
        EXPECT_FLOAT_EQ(box.maximum.y, top);
        // The bounds have no width across the segment, so x and z are the wheel's own position.
        // The tyre's radius does not widen them.
        EXPECT_FLOAT_EQ(box.minimum.x, 1.0f);
        EXPECT_FLOAT_EQ(box.maximum.z, 3.0f);
        Vector4 sphere;
        wheel->getWorldSphere(sphere);
        EXPECT_FLOAT_EQ(sphere.y, (top + bottom) / 2);
        // The sphere is centred on the middle of the segment and its radius is half the length,
        // (0.5 + 0.5) / 2.
        EXPECT_FLOAT_EQ(sphere.w, 0.5f);
    }
    MinMaxBox local;
    // In the wheel's own frame the centre is the origin, so the segment runs from 0 down to -1.
    makeWheel(nullptr, Vector3{0, 0, 0})->getLocalBounds(local);
    EXPECT_EQ(local.minimum.y, -1.0f);
    EXPECT_EQ(local.maximum.y, 0.0f);
}

// The extent is radius + travel = 0.5 - 2 = -1.5, and half of it, -0.75, is written as the
// sphere's radius together with the report. A caller cannot take a returned sphere as a sign that
// the extent was valid.
TEST_F(WheelShapeTest, ANegativeExtentReportsOncePerSphereQueryAndStillWritesTheSphere) {
    WheelShape* wheel = makeWheel(nullptr, Vector3{0, 0, 0});
    wheel->setSuspensionTravel(-2.0f);
    // Reports are counted from here, so earlier ones with the same code do not matter.
    const size_t before = reportsWithCode(kPhysicsErrorInvalidOperation);
    Vector4 sphere;
    wheel->getWorldSphere(sphere);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), before + 1);
    EXPECT_FLOAT_EQ(sphere.w, -0.75f);
    wheel->getLocalSphere(sphere);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), before + 2);
    wheel->setSuspensionTravel(0.5f);
    wheel->getLocalSphere(sphere);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), before + 2);
}

TEST_F(WheelShapeTest, TheOverlapQueriesTestTheSegment) {
    WheelShape* wheel = makeWheel(nullptr, Vector3{0, 2, 0}); // segment from (0, 2, 0) to (0, 1, 0)
    struct BoxCase {
        MinMaxBox box;
        bool overlaps;
        const char* what;
    };
    // The lower end at y = 1 is what decides: a box whose top is at 1.2 is reached, one ending at
    // 0.9 is not. The tyre's width plays no part, which is why a box beside the segment is missed.
    const BoxCase boxes[] = {
        {MinMaxBox{}.set(-1, 1.9f, -1, 1, 2.1f, 1), true, "contains the centre"},
        {MinMaxBox{}.set(-0.1f, 1.95f, -0.1f, 0.1f, 2.05f, 0.1f), true, "a small box around the centre"},
        {MinMaxBox{}.set(-1, 0, -1, 1, 1.2f, 1), true, "hit within the reach"},
        {MinMaxBox{}.set(-1, 0, -1, 1, 0.9f, 1), false, "hit beyond the reach"},
        {MinMaxBox{}.set(2, 0, 2, 3, 3, 3), false, "beside the ray"},
        {MinMaxBox{}.set(-1, 3, -1, 1, 4, 1), false, "above the centre"}};
    for (const BoxCase& c : boxes) {
        EXPECT_EQ(wheel->overlapsBox(c.box), c.overlaps) << c.what;
    }
    struct SphereCase {
        WheelQuerySphere sphere;
        bool overlaps;
    };
    // A sphere overlaps when its centre is nearer to the segment than its radius. At (0, 0.6) the
    // nearest point is the lower end, 0.4 away; at (0, 0.4) it is 0.6 away. The last centre is off
    // the upper end by 0.3 and 0.4, so 0.5 away: touching does not count.
    const SphereCase spheres[] = {{{{0.4f, 1.5f, 0}, 0.5f}, true},
                                  {{{0.6f, 1.5f, 0}, 0.5f}, false},
                                  {{{0, 0.6f, 0}, 0.5f}, true},
                                  {{{0, 0.4f, 0}, 0.5f}, false},
                                  {{{0.3f, 2.4f, 0}, 0.5f}, false}};
    for (const SphereCase& c : spheres) {
        const Vector3 p = c.sphere.centre;
        EXPECT_EQ(wheel->overlapsSphere(c.sphere), c.overlaps) << p.x << " " << p.y;
    }
    // Capsules against a sampled distance between the two segments.
    const WheelQueryCapsule capsules[] = {{{-1, 1.5f, 0.3f}, {1, 1.5f, 0.3f}, 0.35f},
                                          {{-1, 1.5f, 0.3f}, {1, 1.5f, 0.3f}, 0.25f},
                                          {{0.2f, 0.5f, 0}, {0.2f, 3, 0}, 0.25f},
                                          {{0.5f, 0.0f, 0.5f}, {1.0f, 0.5f, 1.0f}, 0.6f},
                                          {{0.5f, 0.0f, 0.5f}, {1.0f, 0.5f, 1.0f}, 0.9f}};
    const WheelSegment segment = wheel->getSegment();
    // Oriented boxes against the sampled distance of the segment's points to the box.
    struct OrientedCase {
        Vector3 centre, extents;
        double angle;
    };
    const OrientedCase oriented[] = {{{0.4f, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 0.0},
                                     {{0.7f, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, 0.0},
                                     {{0.45f, 1.5f, 0}, {0.5f, 0.2f, 0.5f}, kPi / 4},
                                     {{1.2f, 1.5f, 0}, {0.5f, 0.2f, 0.5f}, kPi / 4},
                                     {{0, 0.8f, 0}, {1, 0.3f, 1}, 0.3},
                                     {{0, 0.5f, 0}, {1, 0.3f, 1}, 0.3},
                                     {{0, 1.5f, 0}, {0.1f, 0.1f, 0.1f}, 1.0}};
    for (const OrientedCase& c : oriented) {
        OrientedBox box;
        Matrix3x3 rotation;
        rotation.fromQuaternion(axisAngle(0, 0, 1, c.angle));
        box.set(c.centre, c.extents, rotation);
        // The same turn about z as the box's rotation, rebuilt in double precision so that the
        // expected result does not share the float rounding of the tested code.
        const auto m = matrixOfD({0, 0, std::sin(c.angle / 2), std::cos(c.angle / 2)});
        double best = DBL_MAX;
        for (int i = 0; i <= 20000; ++i) {
            const double t = i / 20000.0;
            const std::array<double, 3> offset = {
                segment.start.x + (segment.end.x - segment.start.x) * t - c.centre.x,
                segment.start.y + (segment.end.y - segment.start.y) * t - c.centre.y,
                segment.start.z + (segment.end.z - segment.start.z) * t - c.centre.z};
            // Into the box frame: the transpose of its rotation.
            const std::array<double, 9> transposed = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
            const auto local = applyD(transposed, offset);
            const double e[3] = {c.extents.x, c.extents.y, c.extents.z};
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                // Inside the box's extent on an axis nothing is added; outside, the overshoot
                // counts. For the box centred at x = 0.7 with half width 0.5 the segment is 0.7
                // away, so the excess is 0.2 and the squared distance 0.04. For the one at 0.4 it
                // is 0.
                const double excess = std::max(0.0, std::fabs(local[k]) - e[k]);
                sum += excess * excess;
            }
            best = std::min(best, sum);
        }
        // The query allows a small tolerance on the squared distance, so the sampled value is held
        // against the same constant and not against 0.
        EXPECT_EQ(wheel->overlapsOrientedBox(box), best < double(kWheelBoxTolerance))
            << c.centre.x << " " << c.centre.y << " " << c.angle;
    }
    for (const WheelQueryCapsule& c : capsules) {
        // The first two capsules pass the segment at a distance of 0.3, squared 0.09: below 0.35²
        // = 0.1225, so an overlap, but above 0.25² = 0.0625, so none. The last two are nearest the
        // lower end, with a squared distance of 1.5, out of reach for both radii.
        const double distanceSq = distanceSqBySampling(segment.start, segment.end, c.start, c.end);
        EXPECT_EQ(wheel->overlapsCapsule(c), distanceSq < double(c.radius) * c.radius) << c.radius;
    }
}

// ---- drawing ----

namespace {

// Keeps copies of what the wheel draws, in the order of the calls, so the test can check counts,
// order and geometry after drawDebug has returned.
struct RecordingRenderer final : DebugRenderer {
    struct Line {
        Vector3 start, end;
        uint32_t colour;
    };
    struct Circle {
        uint32_t parameter;
        Matrix3x4 frame;
        uint32_t colour;
        float radius;
    };
    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        lines.push_back({start, end, colour});
    }
    void addCircle(uint32_t parameter, const Matrix3x4& frame, uint32_t colour, float radius, bool) override {
        circles.push_back({parameter, frame, colour, radius});
    }
    std::vector<Line> lines;
    std::vector<Circle> circles;
};

} // namespace

TEST_F(WheelShapeTest, TheDrawingShowsTheSuspensionLineAndTwoCirclesInTheRollingFrame) {
    // SDK parameters are shared beyond this test, so the old value is kept here and put back at
    // the end.
    const float oldParameter = getSdkParameter(kSdkParameterVisualizeWheels);
    RigidBodyCore* mover = makeBodyAt(Vector3{0, 0, 0});
    ShapeCreationRecord movingRecord;
    movingRecord.body = mover;
    // A box on a movable body, needed for the case where the thing that was hit moves after the
    // hit.
    ShapeCore* moving = makeShape<BoxShape>(movingRecord, mover, Vector3{1, 1, 1});
    struct Case {
        const char* what;
        bool visualised;
        float parameter;
        uint32_t flags;
        float contact; // 0: none
        bool anchorMoved;
        double steer, roll;
        // The circles' centre lies one radius above the hit point, or above the segment's lower
        // end when there is no hit. A hit at 0.8 is at y = 1.2 and gives 1.7; no hit gives 1.0 +
        // 0.5 = 1.5; the material mode gives 1.5 + 0.5 = 2.0. The line keeps its full length with
        // or without a hit.
        float lineTop, lineBottom, frameY;
        uint32_t colour;
    };
    // The wheel's centre is at y = 2 with radius 0.5 and travel 0.5.
    const Case cases[] = {
        {"not visualised", false, 1, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"parameter off", true, 0, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"no contact", true, 1, 0, 0, false, 0.3, 1.1, 2.0f, 1.0f, 1.5f, kWheelColourPlain},
        {"material mode", true, 1, kWheelMaterialFriction, 0, false, 0, 0, 2.5f, 1.5f, 2.0f,
         kWheelColourPlain},
        {"anchored contact", true, 1, 0, 0.8f, false, -0.4, 2.0, 2.0f, 1.0f, 1.7f, kWheelColourPlain},
        {"anchor moved", true, 1, 0, 0.8f, true, 0, 0, 2.0f, 1.0f, 1.7f, kWheelColourMovedAnchor}};
    for (const Case& c : cases) {
        setSdkParameter(kSdkParameterVisualizeWheels, c.parameter);
        WheelShape* wheel = makeWheel(nullptr, Vector3{0, 2, 0});
        wheel->setFlags(c.visualised ? kShapeFlagVisualization : 0);
        wheel->setWheelFlags(c.flags);
        wheel->setSteerAngle(float(c.steer));
        // Written straight into the field, so the roll is known exactly without stepping the wheel
        // up to it.
        wheel->axleAngle = float(c.roll);
        if (c.contact != 0) {
            hitBelow(wheel, c.contact, c.anchorMoved ? moving : ground);
            if (c.anchorMoved) {
                // Moved after the hit was recorded, so the recorded contact no longer fits the
                // pose of the body it was made on. The wheel shows this by its colour; line and
                // circles stay where they were.
                mover->massPose.position.set(0.25f, 0, 0);
            }
        }
        RecordingRenderer renderer;
        wheel->drawDebug(renderer);
        if (!c.visualised || c.parameter == 0) {
            EXPECT_TRUE(renderer.lines.empty() && renderer.circles.empty()) << c.what;
            // The cases that draw nothing record no hit and move no body, so they can skip the
            // cleanup at the end of the loop.
            continue;
        }
        ASSERT_EQ(renderer.lines.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(renderer.lines[0].start.y, c.lineTop) << c.what;
        EXPECT_FLOAT_EQ(renderer.lines[0].end.y, c.lineBottom) << c.what;
        ASSERT_EQ(renderer.circles.size(), 2u) << c.what;
        EXPECT_EQ(renderer.circles[0].parameter, kWheelCircleFirst);
        EXPECT_EQ(renderer.circles[1].parameter, kWheelCircleSecond);
        // Steered about y, a quarter turn about y, rolled about z.
        const auto steer = matrixOfD({0, std::sin(c.steer / 2), 0, std::cos(c.steer / 2)});
        // A quarter turn about y takes the z axis to x, so the circle, which rolls about its own
        // z, ends up turning about the wheel's axle.
        const auto quarter = matrixOfD({0, std::sin(kPi / 4), 0, std::cos(kPi / 4)});
        const auto roll = matrixOfD({0, 0, std::sin(c.roll / 2), std::cos(c.roll / 2)});
        // Read from right to left: the roll happens first, in the circle's own frame, then the
        // quarter turn onto the axle, then the steering. In another order the roll would turn the
        // wheel about a wrong axis.
        const MatrixPoseD expected{multiplyD(multiplyD(steer, quarter), roll), {0.0, c.frameY, 0.0}};
        for (const auto& circle : renderer.circles) {
            EXPECT_EQ(circle.colour, c.colour) << c.what;
            EXPECT_EQ(circle.radius, 0.5f);
            expectMatrixNear(circle.frame, expected, 1e-5);
        }
        // This test runs no constraint update to empty the list, and the mover has to be back at
        // its start for the next case's hit.
        scene->contactWheels.clear();
        mover->massPose.position.set(0, 0, 0);
    }
    setSdkParameter(kSdkParameterVisualizeWheels, oldParameter);
}

// ---- a wheel on flat ground ----

TEST_F(WheelShapeTest, AWheelCarryingABodyOnFlatGroundSettlesAtTheCompressionOfItsSpring) {
    // The load is 10 x 9.81 = 98.1, so the spring should give 98.1 / 2000 = 0.049. The damper lies
    // slightly above critical damping, 2 x sqrt(2000 x 10) = 283, so the body settles without
    // lasting bounces.
    const float mass = 10.0f, spring = 2000.0f, damper = 300.0f, g = 9.81f;
    LowLevelScene* low = findSceneByHandle(lowLevelScene);
    ASSERT_NE(low, nullptr);
    LowLevelBodyDescriptor bodyDescriptor;
    lowLevelInitBodyDescriptor(&bodyDescriptor);
    // The start is 0.1 below full reach, about twice the final compression. The spring first
    // pushes with 200 against a weight of 98.1, so the body has to find its rest height and does
    // not merely stay at it.
    bodyDescriptor.position = Vector3{0, 0.9f, 0};
    bodyDescriptor.inverseMass = 1.0f / mass;
    bodyDescriptor.inverseInertia = Vector3{1.0f, 1.0f, 1.0f};
    // Gravity is given to the low-level body itself; this body is made directly in the low-level
    // scene, past the scene core that holds the gravity setting.
    bodyDescriptor.linearAcceleration = Vector3{0, -g, 0};
    bodyDescriptor.iterationCount = 8;
    // The solver's rows act as springs of their stiffness when they keep their softness from pass to pass
    // and their bias velocity is the position error over the step.
    low->dynamics()->setSoftConstraints(true);
    low->dynamics()->setVelocityBiasScale(1.0f / (kRowBiasScale * kStep));
    LowLevelBody* lowBody = low->createBody(bodyDescriptor);
    ASSERT_NE(lowBody, nullptr);
    lowLevelSetBodyValue(lowBody->handle(), kBodyCodeListed, 1);

    RigidBodyCore* carrier = makeBodyAt(Vector3{0, 0.9f, 0});
    // Ties the carrier to the low-level body, so that the wheel's rows act on the body the solver
    // moves. It is set before the wheel is made on the carrier.
    carrier->lowLevelBody = lowBody->handle();
    WheelCoreDescriptor descriptor;
    descriptor.spring = spring;
    descriptor.damper = damper;
    // Zero factors keep the friction rows out, and the height stays above the radius, so the
    // suspension row alone carries the body.
    descriptor.longitudinalCurve.stiffnessFactor = 0.0f;
    descriptor.lateralCurve.stiffnessFactor = 0.0f;
    WheelShape* wheel = makeWheel(carrier, Vector3{0, 0, 0}, descriptor);

    // The ground is the plane y = 0, the wheel reaches radius + travel = 1 below its centre.
    const float reach = 1.0f;
    // 600 steps are 10 seconds, ample for the motion to die out.
    for (int i = 0; i < 600; ++i) {
        // The solver moves the low-level body, while the wheel takes its centre and speed from the
        // carrier, so the solved state is copied over before each step. Without this the hits
        // would be recorded below a centre that never moves.
        carrier->massPose.position = lowBody->position;
        carrier->massPose.rotation = lowBody->orientation;
        carrier->pose = carrier->massPose;
        carrier->linearVelocity = lowBody->linearVelocity;
        carrier->angularVelocity = lowBody->angularVelocity;
        // The poses were assigned directly, so the change is counted by hand.
        carrier->countPoseChange();
        // The step's order: the wheels finish the last step, the hits of this one are recorded, the rows
        // are built, the solver runs, the contacts are published.
        scene->finishWheelStep();
        const float height = lowBody->position.y;
        // A hit is recorded just while the ground is within the wheel's reach. Should the body
        // rise to 1.0 or more, the step runs without a contact and the rows are dropped. The hit
        // point lies at y = 0, the height subtracted from itself.
        if (height < reach) {
            hitBelow(wheel, height, ground);
        }
        scene->updateWheelConstraints();
        // The phases run in this order, pairs from the broad phase and then the solve, and each
        // one's task is handed back before the next begins.
        low->releaseTask(low->updateBroadPhase());
        low->releaseTask(low->updatePairs(kStep));
        low->releaseTask(low->simulate(kStep));
        scene->publishWheelContacts();
    }
    // At rest the spring carries the weight: its compression is m g / k.
    const double compression = double(mass) * g / spring;
    // The expected rest height is 1 - 0.049 = 0.951. The velocity is checked too, because a body
    // still swinging could pass through this height by chance.
    EXPECT_NEAR(lowBody->position.y, reach - compression, 1e-3);
    EXPECT_NEAR(lowBody->linearVelocity.y, 0.0f, 1e-4f);
    WheelContactData contact{};
    ASSERT_EQ(wheel->getContact(contact), ground);
    // The load is taken from the solved row and not from the height, so this checks separately
    // that the solver and the wheel agree, to within one percent of 98.1.
    EXPECT_NEAR(contact.contactForce, mass * g, 1e-2 * mass * g) << "the suspension load is the weight";
    EXPECT_NEAR(contact.contactPosition, reach - compression, 1e-3);
}
