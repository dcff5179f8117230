// The manager's frame hooks over rigid bodies: the fixed step's write-back (awake bodies at their simulated
// poses, sleeping and transform-driven bodies left alone, a child body at its own simulated pose since
// parents are written first), interpolation and extrapolation exact in binary32 against this test's own
// formulas also late in a long run, the share clamped to the step, a teleported body kept where it was put,
// the pose sync at the first fixed step, and the transform messages of colliders and rigid bodies switched
// off only while the poses are written.

#include "physics/PhysicsTestWorld.h"

#include "physics-sdk/foundation/SdkMath.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"

#include <cmath>
#include <vector>

namespace vireo {
namespace {

// Runs the manager's frame hooks by hand and compares two readings of each body: the pose its SDK
// actor holds and the pose its entity's transform shows. A typical test places bodies, runs
// simulateStep, sets the fixed and active clocks, calls interpolatePoses and then reads both
// sides. The clocks are written directly because the share of the step comes from their
// difference, not from how many steps have run. Poses are expected from the actor's own values, so
// the tests do not depend on how the SDK integrates motion.
class PhysicsManagerStepTest : public PhysicsTestWorld {
protected:
    RigidBody* makeBody(const Vector3& position, Entity* parent = nullptr) {
        return add<RigidBody>(makeEntity(position, parent));
    }
    static Vector3 actorPosition(const RigidBody* body) {
        physicssdk::Vector3 out{};
        body->getActor()->getWorldPosition(out);
        return {out.x, out.y, out.z};
    }
    static Quaternion actorRotation(const RigidBody* body) {
        physicssdk::Quaternion out{};
        body->getActor()->getWorldOrientationQuat(out);
        return {out.x, out.y, out.z, out.w};
    }
    static Vector3 shownPosition(RigidBody* body) {
        return transformOf(body->getEntity())->getWorldPosition();
    }
    // The clocks as a frame late in the run sees them: the last fixed step at fixedTime, the frame after.
    void setClocks(double fixedTime, double frameTime) {
        time->fixedClock.time = fixedTime;
        time->activeClock.time = frameTime;
    }
    // The share of the step this test expects: the clocks' difference in double, rounded, over the step.
    static float expectedShare(double frameTime, double fixedTime) {
        // Subtracting in double before rounding is what keeps the share usable: at 30 days,
        // 2592000 seconds, neighbouring floats lie 0.25 apart, so clocks rounded first could not
        // tell a 0.02 step from nothing.
        const float elapsed = static_cast<float>(frameTime - fixedTime);
        const float share = elapsed / kStep;
        // A frame half a second after a 0.02 step gives 25 and becomes 1; one half a second before
        // it gives -25 and becomes 0.
        return share > 1.0f ? 1.0f : (share < 0.0f ? 0.0f : share);
    }
    // The answer comes from the shared handler table by class id, so it holds for the whole class
    // and not for one component.
    static bool takesTransformMessages(int32_t classId) {
        return getMessageHandlerTable()->classTakesMessage(classId, kTransformChangedMessage.id);
    }
};

TEST_F(PhysicsManagerStepTest, AwakeBodiesShowTheirSimulatedPoseAfterTheFixedStep) {
    RigidBody* body = makeBody({0.0f, 5.0f, 0.0f});
    body->setVelocity({1.0f, 0.0f, -2.0f});
    manager->simulateStep();
    const Vector3 simulated = actorPosition(body);
    // Movement is checked first, since a body that stayed put would pass the equalities below
    // without any write-back.
    EXPECT_LT(simulated.y, 5.0f) << "it fell";
    EXPECT_GT(simulated.x, 0.0f);
    const Vector3 shown = shownPosition(body);
    EXPECT_EQ(shown.x, simulated.x);
    EXPECT_EQ(shown.y, simulated.y);
    EXPECT_EQ(shown.z, simulated.z);
    // A step that left the switch off would cut colliders off from later transform changes.
    EXPECT_TRUE(manager->areColliderTransformMessagesEnabled());
}

TEST_F(PhysicsManagerStepTest, SleepingAndTransformDrivenBodiesKeepTheirTransforms) {
    RigidBody* sleeper = makeBody({0.0f, 5.0f, 0.0f});
    sleeper->sleep();
    // The silent setter does not reach the body, so transform and actor now disagree; a write-back
    // would pull x from 10 to the actor's 0.
    transformOf(sleeper->getEntity())
        ->setWorldPositionAndRotationSilently({10.0f, 10.0f, 10.0f}, kQuaternionIdentity);
    RigidBody* driven = makeBody({0.0f, 0.0f, 0.0f});
    // Kinematic comes before the move, so that the ordinary setter hands the actor x = 3 as a
    // target for the next step.
    driven->setIsKinematic(true);
    transformOf(driven->getEntity())->setWorldPosition({3.0f, 0.0f, 0.0f});
    ASSERT_TRUE(driven->isDrivenByTransform());
    // The silent move to 4 leaves the target at 3. With 0, 3 and 4 all different, the checks can
    // tell the start, the target and the untouched transform apart.
    transformOf(driven->getEntity())
        ->setWorldPositionAndRotationSilently({4.0f, 0.0f, 0.0f}, kQuaternionIdentity);
    manager->simulateStep();
    EXPECT_EQ(shownPosition(sleeper).x, 10.0f);
    EXPECT_EQ(shownPosition(driven).x, 4.0f);
    EXPECT_EQ(actorPosition(driven).x, 3.0f) << "the kinematic target";
}

TEST_F(PhysicsManagerStepTest, AChildBodyEndsTheStepAtItsOwnSimulatedPose) {
    RigidBody* parent = makeBody({0.0f, 10.0f, 0.0f});
    RigidBody* child = makeBody({1.0f, 10.0f, 0.0f}, parent->getEntity());
    EXPECT_EQ(transformOf(child->getEntity())->getDepth(), 1);
    parent->setVelocity({5.0f, 0.0f, 0.0f});
    // The child has no speed along x and the parent moves only along x and falls, so any motion
    // inherited from the parent shows in the child's x.
    child->setVelocity({0.0f, 0.0f, -2.0f});
    for (int i = 0; i < 5; ++i) {
        manager->simulateStep();
        for (RigidBody* body : {parent, child}) {
            const Vector3 simulated = actorPosition(body);
            const Vector3 shown = shownPosition(body);
            // The child's world position passes through its parent's transform, which rounds,
            // hence a tolerance. Writing the child before the parent would shift it by about 5 *
            // 0.02 = 0.1 a step, far outside it.
            EXPECT_NEAR(shown.x, simulated.x, 1e-5f) << "step " << i;
            EXPECT_NEAR(shown.y, simulated.y, 1e-5f) << "step " << i;
            EXPECT_NEAR(shown.z, simulated.z, 1e-5f) << "step " << i;
        }
    }
    EXPECT_NEAR(actorPosition(child).x, 1.0f, 1e-5f) << "the parent's move does not carry the child's actor";
}

TEST_F(PhysicsManagerStepTest, AnInterpolatedBodyShowsTheLerpOfItsTwoPosesExactlyAlsoLateInALongRun) {
    RigidBody* body = makeBody({2.0f, 50.0f, -1.0f});
    body->setInterpolation(kRigidBodyInterpolate);
    body->setVelocity({3.0f, 1.0f, 0.5f});
    const double day = 86400.0;
    for (double start : {0.0, day, 30.0 * day}) {
        for (int k = 0; k < 3; ++k) {
            // Read ahead of the step, which replaces the actor's pose; this is the lower end of
            // the lerp.
            const Vector3 before = actorPosition(body);
            manager->simulateStep();
            const Vector3 after = actorPosition(body);
            // Only the clocks' difference enters the share, so the body simply steps on while the
            // clocks jump from one start to another.
            const double fixedTime = start + 0.02 * k;
            for (double late : {0.0013, 0.0071, 0.0199}) {
                setClocks(fixedTime, fixedTime + late);
                manager->interpolatePoses();
                const float t = expectedShare(fixedTime + late, fixedTime);
                EXPECT_NEAR(t, static_cast<float>(late / 0.02), 1e-4f) << "the share keeps its precision";
                // The weights are applied in this form because before + (after - before) * t,
                // though equal on paper, can round differently and fail the exact comparison.
                const float u = 1.0f - t;
                const Vector3 expected = {after.x * t + before.x * u, after.y * t + before.y * u,
                                          after.z * t + before.z * u};
                const Vector3 shown = shownPosition(body);
                EXPECT_EQ(shown.x, expected.x) << start << " + " << late;
                EXPECT_EQ(shown.y, expected.y) << start << " + " << late;
                EXPECT_EQ(shown.z, expected.z) << start << " + " << late;
            }
            // The transform goes back to the simulated pose before the next step, as it does at
            // the first fixed step of a frame.
            manager->restoreSimulatedPoses();
        }
    }
}

TEST_F(PhysicsManagerStepTest, AnInterpolatedBodyNeverOvershootsAndAnExtrapolatedOneMovesOnByItsVelocity) {
    RigidBody* interpolated = makeBody({0.0f, 20.0f, 0.0f});
    interpolated->setInterpolation(kRigidBodyInterpolate);
    RigidBody* extrapolated = makeBody({5.0f, 20.0f, 0.0f});
    extrapolated->setInterpolation(kRigidBodyExtrapolate);
    extrapolated->setVelocity({2.0f, 0.0f, 0.0f});
    extrapolated->setAngularVelocity({0.0f, 3.0f, 0.0f});
    const Vector3 before = actorPosition(interpolated);
    manager->simulateStep();
    const double fixedTime = 1000.0;
    // Before the step's time: the pose before the step; long after it: the simulated pose, no further.
    setClocks(fixedTime, fixedTime - 0.5);
    manager->interpolatePoses();
    EXPECT_EQ(shownPosition(interpolated).y, before.y);
    setClocks(fixedTime, fixedTime + 0.5);
    manager->interpolatePoses();
    EXPECT_EQ(shownPosition(interpolated).y, actorPosition(interpolated).y);

    // The extrapolated body moves on for the whole half second.
    const Vector3 simulated = actorPosition(extrapolated);
    // The velocity is read after the step, because gravity has already changed its y from the
    // value set above.
    physicssdk::Vector3 velocity{};
    extrapolated->getActor()->getLinearVelocity(velocity);
    // Half a second and the clock values 1000 and 1000.5 are exact in binary, so the positions can
    // be compared for equality.
    const float elapsed = 0.5f;
    const Vector3 shown = shownPosition(extrapolated);
    EXPECT_EQ(shown.x, simulated.x + velocity.x * elapsed);
    EXPECT_EQ(shown.y, simulated.y + velocity.y * elapsed);
    EXPECT_EQ(shown.z, simulated.z + velocity.z * elapsed);
    EXPECT_GT(shown.x, simulated.x);
    // Turned on about y by the angular speed over the elapsed time.
    physicssdk::Vector3 spin{};
    extrapolated->getActor()->getAngularVelocity(spin);
    const float angle = spin.y * elapsed;
    // A turn by an angle about y has the half angle in its quaternion: about 3 radians a second
    // for half a second is 1.5, so the sine and cosine take 0.75.
    const Quaternion turn = {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
    Quaternion expected;
    quaternionMultiply(expected, turn, actorRotation(extrapolated));
    const Quaternion rotation = transformOf(extrapolated->getEntity())->getWorldRotation();
    // A quaternion and its negation are the same rotation, so the signs are aligned before
    // comparing components.
    const float sign = dotQuaternion(rotation, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(rotation.x * sign, expected.x, 1e-5f);
    EXPECT_NEAR(rotation.y * sign, expected.y, 1e-5f);
    EXPECT_NEAR(rotation.z * sign, expected.z, 1e-5f);
    EXPECT_NEAR(rotation.w * sign, expected.w, 1e-5f);
}

TEST_F(PhysicsManagerStepTest, ABodyTeleportedAfterTheStepKeepsItsPoseUntilTheNextStep) {
    RigidBody* body = makeBody({0.0f, 20.0f, 0.0f});
    body->setInterpolation(kRigidBodyInterpolate);
    manager->simulateStep();
    // A script moves the body's transform: the body teleports its actor there.
    transformOf(body->getEntity())->setWorldPosition({7.0f, 7.0f, 7.0f});
    ASSERT_EQ(body->getInterpolationRecord()->skipInterpolation, 1);
    // Halfway through the step, a body that was still interpolated would show y near 20 instead of
    // 7.
    setClocks(10.0, 10.01);
    manager->interpolatePoses();
    EXPECT_EQ(shownPosition(body).x, 7.0f);
    EXPECT_EQ(shownPosition(body).y, 7.0f);
    manager->simulateStep();
    manager->interpolatePoses();
    EXPECT_LT(shownPosition(body).y, 7.0f) << "interpolated again after the next step";
}

TEST_F(PhysicsManagerStepTest, ThePoseSyncPutsTheSimulatedPoseBackWithoutTellingTheBody) {
    RigidBody* body = makeBody({0.0f, 20.0f, 0.0f});
    body->setInterpolation(kRigidBodyInterpolate);
    body->setVelocity({0.0f, 0.0f, 4.0f});
    manager->simulateStep();
    setClocks(10.0, 10.005);
    manager->interpolatePoses();
    const Vector3 simulated = actorPosition(body);
    // The shown pose must differ first, or the restore would prove nothing. At a quarter of the
    // step z is near 0.02 while the actor stands near 0.08.
    ASSERT_NE(shownPosition(body).z, simulated.z);
    manager->restoreSimulatedPoses();
    EXPECT_EQ(shownPosition(body).z, simulated.z);
    EXPECT_EQ(actorPosition(body).z, simulated.z);
    // Had the body heard of the write, it would have taken it for a teleport and set this flag.
    EXPECT_EQ(body->getInterpolationRecord()->skipInterpolation, 0) << "not a teleport";
}

TEST_F(PhysicsManagerStepTest, TransformMessagesAreOffOnlyWhileThePosesAreWritten) {
    makeBody({0.0f, 1.0f, 0.0f})->setInterpolation(kRigidBodyInterpolate);
    const DynamicArray<int32_t>& colliders = manager->getColliderClassIds();
    ASSERT_FALSE(colliders.empty());
    // The state is kept per class, since switching back on must bring back what each class had
    // rather than turn all of them on.
    std::vector<bool> before;
    for (int32_t id : colliders) {
        before.push_back(takesTransformMessages(id));
    }
    const bool bodyBefore = takesTransformMessages(RigidBody::kClassId);
    EXPECT_TRUE(bodyBefore);
    manager->setColliderTransformMessagesEnabled(false);
    for (int32_t id : colliders) {
        EXPECT_FALSE(takesTransformMessages(id)) << id;
    }
    EXPECT_TRUE(takesTransformMessages(RigidBody::kClassId));
    // Off twice and on once must end in the first state: the second call may neither record "off"
    // as the state to return to nor need a second "on".
    manager->setColliderTransformMessagesEnabled(false);
    manager->setColliderTransformMessagesEnabled(true);
    manager->simulateStep();
    manager->interpolatePoses();
    for (size_t i = 0; i < colliders.size(); ++i) {
        EXPECT_EQ(takesTransformMessages(colliders[i]), before[i]) << colliders[i];
    }
    EXPECT_EQ(takesTransformMessages(RigidBody::kClassId), bodyBefore);
}

} // namespace
} // namespace vireo
