// Covers a body's forces: every force mode as a table (accumulators or velocities, scaled by the inverse
// mass and the world inverse inertia the test builds from the turned mass frame, or as given; an unknown
// mode changing nothing; the pending count); a force at a point as force plus lever torque; the pushed
// external acceleration (impulses per substep over the step, gravity, the share among touches in an
// island, no push without cause); a force given once acting for exactly one step; the frozen axes after a
// step; and the swept orientation advance against the closed-form rotation.

#include "GeometryTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

using Call = RecordingLowLevelBodyCalls::Call;

class BodyForcesTest : public GeometryTestScene {
protected:
    RigidBodyCore* turnedBody() {
        BodyCoreDescriptor descriptor = awakeDescriptor(); // inverse mass 0.5, inverse inertia (1, 2, 3)
        RigidBodyCore* body = makeBody(descriptor);
        // A quarter turn about z: world x is the mass frame's y.
        const float h = std::sqrt(0.5f);
        body->setMassOrientation(Quaternion{0.0f, 0.0f, h, h});
        return body;
    }
    // The accelerations pushed to the body so far, six floats each.
    std::vector<std::vector<float>> pushes(const RigidBodyCore* body) const {
        std::vector<std::vector<float>> out;
        for (const auto& record : calls.callsOf(Call::SetBytes, kLowLevelBodyAcceleration)) {
            if (record.handle == body->lowLevelBody) {
                out.push_back(record.payload);
            }
        }
        return out;
    }
};

// The world inverse inertia of diag(1, 2, 3) turned a quarter about z, applied to t: R diag R^T t.
Vector3 turnedInverseInertia(const Vector3& t) {
    // R^T t (into the mass frame), scale, R back: with R the quarter turn (x -> y, y -> -x).
    const double lx = t.y, ly = -t.x, lz = t.z;
    const double sx = 1.0 * lx, sy = 2.0 * ly, sz = 3.0 * lz;
    return Vector3{static_cast<float>(-sy), static_cast<float>(sx), static_cast<float>(sz)};
}

void expectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(BodyForcesTest, EveryForceModeChangesItsOwnStateByItsRule) {
    const Vector3 force{0.0f, 10.0f, 0.0f};
    const Vector3 torque{1.0f, 0.0f, 2.0f};
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    const Vector3 scaledForce{0.0f, 5.0f, 0.0f};
    const Vector3 scaledTorque = turnedInverseInertia(torque);
    struct Case {
        uint32_t mode;
        Vector3 force, torque, impulse, angularImpulse, linearVelocity, angularVelocity;
        uint8_t pending;
    };
    const Case cases[] = {
        {kForceModeAcceleration, scaledForce, scaledTorque, zero, zero, zero, zero, 2},
        {kForceModeImpulse, zero, zero, zero, zero, scaledForce, scaledTorque, 0},
        {kForceModeVelocityChange, zero, zero, zero, zero, force, torque, 0},
        {kForceModeSmoothImpulse, zero, zero, scaledForce, scaledTorque, zero, zero, 2},
        {kForceModeSmoothVelocity, zero, zero, force, torque, zero, zero, 2},
        {kForceModeAccelerationRaw, force, torque, zero, zero, zero, zero, 2},
        {6, zero, zero, zero, zero, zero, zero, 0},
    };
    for (const Case& c : cases) {
        RigidBodyCore* body = turnedBody();
        body->linearVelocity.setZero();
        body->angularVelocity.setZero();
        body->addForce(&force, &torque, c.mode);
        expectNear(body->forceAccumulator, c.force, "force");
        expectNear(body->torqueAccumulator, c.torque, "torque");
        expectNear(body->impulseAccumulator, c.impulse, "impulse");
        expectNear(body->angularImpulseAccumulator, c.angularImpulse, "angular impulse");
        expectNear(body->linearVelocity, c.linearVelocity, "linear velocity");
        expectNear(body->angularVelocity, c.angularVelocity, "angular velocity");
        EXPECT_EQ(body->forcesPending, c.pending) << c.mode;
    }
}

TEST_F(BodyForcesTest, AnAbsentVectorLeavesItsSideAndAVelocityChangeListsTheBody) {
    RigidBodyCore* body = turnedBody();
    scene->unqueueBodyFlush(body);
    body->angularVelocity.setZero();
    const Vector3 torque{1.0f, 0.0f, 0.0f};
    const Vector3 before = body->linearVelocity;
    body->addForce(nullptr, &torque, kForceModeVelocityChange);
    EXPECT_EQ(body->angularVelocity.x, 1.0f);
    EXPECT_EQ(body->linearVelocity.x, before.x);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateInChangedList));
    EXPECT_EQ(body->forcesPending, 0);
}

TEST_F(BodyForcesTest, AForceAtAPointAddsTheLeverTorque) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    body->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{1.0f, 0.0f, 0.0f});
    body->addForceAtPoint(Vector3{0.0f, 4.0f, 0.0f}, Vector3{3.0f, 0.0f, 0.0f}, kForceModeAccelerationRaw);
    // (3, 0, 0) - (1, 0, 0) = (2, 0, 0); (2, 0, 0) x (0, 4, 0) = (0, 0, 8).
    expectNear(body->torqueAccumulator, Vector3{0.0f, 0.0f, 8.0f}, "torque");
    expectNear(body->forceAccumulator, Vector3{0.0f, 4.0f, 0.0f}, "force");
}

TEST_F(BodyForcesTest, ThePushCarriesImpulsesPerSubstepGravityAndTheShareAmongTouches) {
    setSdkParameter(kSdkParameterShareAcceleration, 1.0f);
    scene->inverseSubstepCount = 0.5f;
    RigidBodyCore* body = makeBody(awakeDescriptor());
    const Vector3 impulse{2.0f, 0.0f, 0.0f};
    const Vector3 force{0.0f, 0.0f, 6.0f};
    body->addForce(&impulse, nullptr, kForceModeSmoothVelocity);
    body->addForce(&force, nullptr, kForceModeAccelerationRaw);
    body->touchCount = 3;
    body->pushExternalAcceleration(0.1f, 10.0f, false, true, false);
    const auto pushed = pushes(body);
    ASSERT_EQ(pushed.size(), 1u);
    // linear = (impulse * 0.5 * 10 + force + gravity) / 3 touches.
    EXPECT_NEAR(pushed[0][0], (2.0f * 0.5f * 10.0f) / 3.0f, 1e-5f);
    EXPECT_NEAR(pushed[0][1], -9.81f / 3.0f, 1e-5f);
    EXPECT_NEAR(pushed[0][2], 6.0f / 3.0f, 1e-5f);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateIslandFlag));
    // Not the last substep: the accumulators stay.
    EXPECT_EQ(body->impulseAccumulator.x, 2.0f);
    setSdkParameter(kSdkParameterShareAcceleration, 0.0f);
}

TEST_F(BodyForcesTest, AForceGivenOnceActsForExactlyOneStep) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.flags = kBodyDisableGravity;
    RigidBodyCore* body = makeBody(descriptor);
    scene->inverseSubstepCount = 1.0f;
    // Switching gravity off at creation asks for one push (the low level's acceleration is cleared).
    EXPECT_EQ(body->forcesPending, 1);
    body->pushExternalAcceleration(0.1f, 10.0f, false, false, true);
    ASSERT_EQ(pushes(body).size(), 1u);
    calls.records.clear();
    // Nothing pending, gravity off and nothing changed: no push even when gravity changed.
    body->pushExternalAcceleration(0.1f, 10.0f, true, false, true);
    EXPECT_TRUE(pushes(body).empty());

    const Vector3 force{0.0f, 4.0f, 0.0f};
    body->addForce(&force, nullptr, kForceModeAccelerationRaw);
    for (int step = 0; step < 3; ++step) {
        body->pushExternalAcceleration(0.1f, 10.0f, false, false, true);
    }
    const auto pushed = pushes(body);
    ASSERT_EQ(pushed.size(), 2u); // the force, then the all-zero clearing push, then nothing
    EXPECT_EQ(pushed[0][1], 4.0f);
    for (float value : pushed[1]) {
        EXPECT_EQ(value, 0.0f);
    }
    EXPECT_EQ(body->forcesPending, 0);
}

TEST_F(BodyForcesTest, FrozenAxesKeepThePreviousPositionAndOrientationWithNoVelocityAlongThem) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.flags =
        kBodyFreezePositionY | kBodyFreezeRotationX | kBodyFreezeRotationY | kBodyFreezeRotationZ;
    RigidBodyCore* body = makeBody(descriptor);
    body->previousMassPose.set(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{0.0f, 1.0f, 0.0f});
    const float s = std::sin(0.1f);
    body->massPose.set(Quaternion{s, 0.0f, 0.0f, std::cos(0.1f)}, Vector3{0.5f, 0.7f, 0.2f});
    body->linearVelocity.set(5.0f, -3.0f, 2.0f);
    body->angularVelocity.set(1.0f, 2.0f, 3.0f);
    body->updateAfterStep(0.1f, 10.0f);
    EXPECT_EQ(body->massPose.position.y, 1.0f);
    EXPECT_EQ(body->massPose.position.x, 0.5f);
    EXPECT_EQ(body->linearVelocity.y, 0.0f);
    EXPECT_EQ(body->linearVelocity.x, 5.0f);
    EXPECT_TRUE(body->angularVelocity.isZero());
    EXPECT_TRUE(body->sweepAngular.isZero());
    EXPECT_EQ(body->massPose.rotation.x, 0.0f);
    EXPECT_EQ(body->massPose.rotation.w, 1.0f);
}

TEST_F(BodyForcesTest, TheSweptOrientationAdvanceIsTheRotationAboutTheSweptAxis) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    body->setMassOrientation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    Quaternion out;
    body->sweepAngular.setZero();
    EXPECT_FALSE(body->integrateOrientation(0.5f, out));
    // 2 rad/s about (0, 0, 1) for 0.5 s: a turn of 1 rad, the quaternion (0, 0, sin 0.5, cos 0.5).
    body->sweepAngular.set(0.0f, 0.0f, 2.0f);
    EXPECT_TRUE(body->integrateOrientation(0.5f, out));
    EXPECT_NEAR(out.z, std::sin(0.5), 1e-6);
    EXPECT_NEAR(out.w, std::cos(0.5), 1e-6);
    EXPECT_NEAR(out.x, 0.0, 1e-7);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
