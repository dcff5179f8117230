// The steady force through the frame's fixed-step list: world and local forces accelerate the body as
// F / m along the world or the body's axes, world and local torques turn it as torque over inertia; an
// entity without a body is reported at every step; a kinematic body takes nothing and nothing is
// reported; a disabled or inactive steady force is not in the list and a destroyed one leaves it; zero
// vectors still reach the body (they wake it).

#include "JointTestWorld.h"

#include "physics/SteadyForce.h"
#include "support/ReportCapture.h"
#include "world/ComponentUpdateList.h"
#include "world/components/ObjectDestruction.h"

namespace vireo {
namespace {

constexpr float kSteadyTolerance = 1e-4f;

class SteadyForceTest : public JointTestWorld {
protected:
    void SetUp() override {
        JointTestWorld::SetUp();
        createComponentUpdateLists();
    }
    void TearDown() override {
        destroyComponentUpdateLists();
        JointTestWorld::TearDown();
    }
    // One fixed step: the fixed-step list, then the simulation.
    static void fixedStep(int count = 1) {
        for (int i = 0; i < count; ++i) {
            getFixedStepComponentList()->update();
            stepScene();
        }
    }
    // A unit cube of the mass without damping or angular speed limit.
    static RigidBody* makeFreeBox(float mass, const Quaternion& rotation = kQuaternionIdentity) {
        RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
        transformOf(body->getEntity())->setWorldRotation(rotation);
        body->setMass(mass);
        body->setAngularResistance(0.0f);
        body->setAngularSpeedLimit(1000.0f);
        return body;
    }
};

TEST_F(SteadyForceTest, WorldAndLocalForcesAccelerateTheBodyAsForceOverMass) {
    constexpr float kMass = 2.0f;
    constexpr int kSteps = 25;
    const Quaternion turn = axisAngle({0.0f, 0.0f, 1.0f}, radians(90.0f));
    RigidBody* body = makeFreeBox(kMass, turn);
    auto* force = add<SteadyForce>(body->getEntity());
    force->setWorldForce({4.0f, 0.0f, 0.0f});
    fixedStep(kSteps);
    const float time = kStep * kSteps;
    expectNear(body->getVelocity(), {4.0f / kMass * time, 0.0f, 0.0f}, kSteadyTolerance);
    force->setWorldForce({0.0f, 0.0f, 0.0f});
    // Along the body's x, which the turn points at world y.
    force->setLocalForce({6.0f, 0.0f, 0.0f});
    body->setVelocity({0.0f, 0.0f, 0.0f});
    fixedStep(kSteps);
    expectNear(body->getVelocity(), rotated(turn, {6.0f / kMass * time, 0.0f, 0.0f}), kSteadyTolerance);
}

TEST_F(SteadyForceTest, WorldAndLocalTorquesTurnTheBodyAsTorqueOverInertia) {
    constexpr float kMass = 3.0f;
    constexpr int kSteps = 10;
    // A unit cube's inertia about any axis through its centre: m (1 + 1) / 12.
    constexpr float kInertia = kMass * 2.0f / 12.0f;
    const Quaternion turn = axisAngle({1.0f, 0.0f, 0.0f}, radians(90.0f));
    RigidBody* body = makeFreeBox(kMass, turn);
    auto* force = add<SteadyForce>(body->getEntity());
    force->setWorldTorque({0.0f, 0.5f, 0.0f});
    fixedStep(kSteps);
    const float time = kStep * kSteps;
    expectNear(body->getAngularVelocity(), {0.0f, 0.5f / kInertia * time, 0.0f}, kSteadyTolerance);
    force->setWorldTorque({0.0f, 0.0f, 0.0f});
    force->setLocalTorque({0.0f, 0.0f, 0.25f});
    body->setAngularVelocity({0.0f, 0.0f, 0.0f});
    transformOf(body->getEntity())->setWorldRotation(turn);
    fixedStep(1);
    // The body's z is world -y after the turn about x.
    expectNear(body->getAngularVelocity(), rotated(turn, {0.0f, 0.0f, 0.25f / kInertia * kStep}),
               kSteadyTolerance);
}

TEST_F(SteadyForceTest, WithoutABodyEveryFixedStepReportsAndAppliesNothing) {
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f});
    auto* force = add<SteadyForce>(entity);
    force->setWorldForce({1.0f, 0.0f, 0.0f});
    ReportCapture reports;
    fixedStep(3);
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_TRUE(reports.contains("needs a rigid body"));
}

TEST_F(SteadyForceTest, AKinematicBodyTakesNothingAndNothingIsReported) {
    RigidBody* body = makeFreeBox(1.0f);
    body->setIsKinematic(true);
    auto* force = add<SteadyForce>(body->getEntity());
    force->setWorldForce({5.0f, 0.0f, 0.0f});
    force->setWorldTorque({0.0f, 5.0f, 0.0f});
    ReportCapture reports;
    fixedStep(5);
    EXPECT_EQ(reports.count(), 0u);
    expectNear(body->getPosition(), {0.0f, 0.0f, 0.0f}, 0.0f);
    expectNear(body->getVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST_F(SteadyForceTest, OnlyAnActiveSteadyForceIsInTheFixedStepList) {
    RigidBody* body = makeFreeBox(1.0f);
    auto* force = add<SteadyForce>(body->getEntity());
    EXPECT_TRUE(force->isInFixedStepList());
    force->setEnabled(false);
    EXPECT_FALSE(force->isInFixedStepList());
    force->setWorldForce({1.0f, 0.0f, 0.0f});
    fixedStep(3);
    expectNear(body->getVelocity(), {0.0f, 0.0f, 0.0f}, 0.0f);
    force->setEnabled(true);
    EXPECT_TRUE(force->isInFixedStepList());
    body->getEntity()->setActive(false);
    EXPECT_FALSE(force->isInFixedStepList());
    body->getEntity()->setActive(true);
    EXPECT_TRUE(force->isInFixedStepList());
    destroyObjectImmediately(force, true);
    // The list no longer reaches it.
    fixedStep(1);
}

TEST_F(SteadyForceTest, ZeroVectorsStillReachTheBodyAndWakeIt) {
    RigidBody* body = makeFreeBox(1.0f);
    add<SteadyForce>(body->getEntity());
    body->sleep();
    // A body put to sleep ignores wake-ups until a step has passed.
    stepScene();
    ASSERT_TRUE(body->isSleeping());
    getFixedStepComponentList()->update();
    EXPECT_FALSE(body->isSleeping());
}

TEST_F(SteadyForceTest, ResetClearsTheFourVectors) {
    SteadyForce force(kMemLabelObject, kCreateRegistered);
    force.setWorldForce({1.0f, 2.0f, 3.0f});
    force.setLocalForce({4.0f, 5.0f, 6.0f});
    force.setWorldTorque({7.0f, 8.0f, 9.0f});
    force.setLocalTorque({1.0f, 1.0f, 1.0f});
    force.reset();
    for (const Vector3& v :
         {force.getWorldForce(), force.getLocalForce(), force.getWorldTorque(), force.getLocalTorque()}) {
        EXPECT_EQ(v, (Vector3{0.0f, 0.0f, 0.0f}));
    }
}

} // namespace
} // namespace vireo
