// The rigid body record: creation from its descriptor (asleep or awake by the wake counter, the low-level
// creation record of dynamic, kinematic and gravity-free bodies, the flush of pose and velocities), a
// refused low-level body (code 4, every later write skipped), the plain setters' low-level writes and their
// silence while kinematic, teleports that leave no swept motion, the actor pose derived from the mass pose,
// the world inverse inertia against R diag(I) R^T computed here, release (once), and a body made in a real
// low-level scene through the layer's own routing.
#include "GeometryTestScene.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <gtest/gtest.h>

#include <random>

namespace vireo::physicssdk::geometrytest {

using Call = RecordingLowLevelBodyCalls::Call;

// These tests run against the base fixture's recorder, so a low-level write is checked by the kind
// of call, the property it names and the floats it carried, not by a simulated result.
class RigidBodyCoreTest : public GeometryTestScene {};

struct WakeCase {
    float wakeCounter;
    bool asleep;
};

class BodyWakeCounterTest : public GeometryTestScene, public testing::WithParamInterface<WakeCase> {};

// The core keeps the counter exactly as given, so -1 stays -1 and is not clamped to zero. Only its
// comparison with zero decides the state, which the creation flag, the state flag and isAwake()
// must all agree on.
TEST_P(BodyWakeCounterTest, AWakeCounterNotAboveZeroCreatesAnAsleepBody) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.wakeCounter = GetParam().wakeCounter;
    RigidBodyCore* body = makeBody(descriptor);
    EXPECT_EQ(body->createdAsleep, GetParam().asleep ? 1 : 0);
    EXPECT_EQ(body->hasStateFlag(kBodyStateAsleep), GetParam().asleep);
    EXPECT_EQ(body->isAwake(), !GetParam().asleep);
    EXPECT_EQ(body->wakeCounter, GetParam().wakeCounter);
}

// The cases sit tight around zero. -0.0f compares equal to 0.0f, so it counts as asleep despite
// its sign bit, while 1e-30f is above zero and must be awake, which rules out any tolerance in the
// comparison.
INSTANTIATE_TEST_SUITE_P(WakeCounters, BodyWakeCounterTest,
                         testing::Values(WakeCase{0.0f, true}, WakeCase{-0.0f, true}, WakeCase{-1.0f, true},
                                         WakeCase{1e-30f, false}, WakeCase{0.4f, false}));

// Values not set here (inverse mass 0.5, the dampings, the angular limit of 7, six iterations)
// come from awakeDescriptor().
TEST_F(RigidBodyCoreTest, ADynamicBodyGetsItsSettingsTheScenesGravityAndItsFlushedPose) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.globalPosition.set(1.0f, 2.0f, 3.0f);
    descriptor.linearVelocity.set(4.0f, 5.0f, 6.0f);
    descriptor.angularVelocity.set(0.5f, 0.25f, 0.125f);
    descriptor.pairSetting = 7.5f;
    RigidBodyCore* body = makeBody(descriptor);
    ASSERT_EQ(calls.createdRecords.size(), 1u);
    const LowLevelBodyRecord& record = calls.createdRecords[0];
    // Compared whole, not masked, so any extra flag on a plain dynamic body fails the test.
    EXPECT_EQ(record.flags, kLowLevelBodyKindRigid);
    EXPECT_EQ(record.inverseMass, 0.5f);
    EXPECT_EQ(record.inverseInertia.y, 2.0f);
    EXPECT_EQ(record.linearDamping, 0.1f);
    EXPECT_EQ(record.angularDamping, 0.05f);
    EXPECT_EQ(record.linearSpeedLimit, kBodyLargestFloat);
    EXPECT_EQ(record.angularSpeedLimit, 7.0f);
    EXPECT_EQ(record.linearAcceleration.y, -9.81f);
    EXPECT_EQ(record.iterationCount, 6u);
    EXPECT_EQ(record.reportThreshold, 7.5f);
    EXPECT_EQ(body->solverIterationCount, 6);
    EXPECT_EQ(body->pairSetting, 7.5f);
    ASSERT_NE(body->lowLevelBody, 0u);
    // The new low-level body is told the actor's state (not yet awake), then woken with the actor.
    const auto awake = calls.callsOf(Call::SetInt, kLowLevelBodyAwake);
    ASSERT_EQ(awake.size(), 2u);
    EXPECT_EQ(awake[0].payload[0], 0.0f);
    EXPECT_EQ(awake[1].payload[0], 1.0f);
    // The flush wrote the mass pose and the velocities, and both are clean now.
    const auto poses = calls.callsOf(Call::SetPose, kLowLevelBodyMassPose);
    ASSERT_EQ(poses.size(), 1u);
    // Seven floats: the position, then the quaternion with w last. With no local mass offset set
    // here, the mass position equals the global position (1, 2, 3).
    EXPECT_EQ(poses[0].payload, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
    const auto velocities = calls.callsOf(Call::SetBytes, kLowLevelBodyVelocities);
    ASSERT_EQ(velocities.size(), 1u);
    // Both velocities travel in one write, linear first and angular after it.
    EXPECT_EQ(velocities[0].payload, (std::vector<float>{4.0f, 5.0f, 6.0f, 0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(body->poseDirty, 0);
    EXPECT_EQ(body->velocitiesDirty, 0);
    EXPECT_EQ(body->requestedLinearVelocity.z, 6.0f);
}

// Zero inverse mass and inertia mean infinite mass to a solver, so no force or contact can move
// the body. The core's own fields must still hold the descriptor's values, because only the
// low-level record is neutralised.
TEST_F(RigidBodyCoreTest, AKinematicBodyGetsAnImmovableLowLevelBodyButKeepsItsSettings) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.flags = kBodyKinematic;
    RigidBodyCore* body = makeBody(descriptor);
    const LowLevelBodyRecord& record = calls.createdRecords.at(0);
    EXPECT_EQ(record.inverseMass, 0.0f);
    EXPECT_TRUE(record.inverseInertia.isZero());
    EXPECT_EQ(record.linearDamping, 0.0f);
    EXPECT_EQ(record.angularDamping, 0.0f);
    EXPECT_EQ(record.linearSpeedLimit, kBodyLargestFloat);
    // The same descriptor without the kinematic flag gives a limit of 7, so this shows the limit
    // being lifted for kinematic bodies.
    EXPECT_EQ(record.angularSpeedLimit, kBodyLargestFloat);
    EXPECT_TRUE(record.linearAcceleration.isZero());
    EXPECT_EQ(body->inverseMass, 0.5f);
    EXPECT_EQ(body->inverseInertia.z, 3.0f);
    EXPECT_EQ(body->linearDamping, 0.1f);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_NE(body->kinematicTarget, nullptr);
}

// Gravity reaches the low level as a per-body acceleration in the creation record, so turning it
// off means a zero vector there instead of the scene's -9.81 on y.
TEST_F(RigidBodyCoreTest, AGravityFreeBodyGetsAZeroGravityVector) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.flags = kBodyDisableGravity;
    makeBody(descriptor);
    EXPECT_TRUE(calls.createdRecords.at(0).linearAcceleration.isZero());
}

TEST_F(RigidBodyCoreTest, ARefusedLowLevelBodyReportsCodeFourAndLaterWritesAreSkipped) {
    // Must be set before makeBody, since the low-level body is requested during creation. The core
    // itself is still made and returned, with handle 0.
    calls.refuseBodies = true;
    RigidBodyCore* body = makeBody(awakeDescriptor());
    EXPECT_EQ(body->lowLevelBody, 0u);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInternal), 1u);
    // Taken after creation, so the comparison below covers just the setters, the flush and the
    // release. With handle 0 none of them may make a call, not even a destroy.
    const size_t before = calls.records.size();
    body->setInverseMass(2.0f);
    body->setLinearDamping(0.3f);
    body->setMaxAngularVelocitySquared(16.0f);
    body->setSolverIterationCount(9);
    body->setPairSetting(1.0f);
    scene->flushBody(*body);
    body->release();
    EXPECT_EQ(calls.records.size(), before);
    // The setters skip the low-level write but still store, so the core's values stay current
    // without a low-level body.
    EXPECT_EQ(body->inverseMass, 2.0f);
    EXPECT_EQ(body->solverIterationCount, 9);
}

TEST_F(RigidBodyCoreTest, PlainSettersWriteTheirPropertyAndKinematicBodiesOnlyStore) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    // Creation and its flush are recorded too. Without this clear, the size checks and the at(0)
    // lookups below could pick up those writes instead of the setters'.
    calls.records.clear();
    body->setMaxAngularVelocitySquared(16.0f);
    body->setLinearDamping(0.3f);
    body->setInverseInertia(Vector3{4.0f, 5.0f, 6.0f});
    body->setSolverIterationCount(12);
    body->setPairSetting(2.5f);
    const auto limits = calls.callsOf(Call::SetBytes, kLowLevelBodyVelocityLimits);
    ASSERT_EQ(limits.size(), 1u);
    // The setter takes a squared speed but the low level takes the speed, so 16 arrives as 4. The
    // property holds both limits, so the unchanged linear one is written again beside it.
    EXPECT_EQ(limits[0].payload, (std::vector<float>{kBodyLargestFloat, 4.0f}));
    EXPECT_EQ(calls.callsOf(Call::SetBytes, kLowLevelBodyDamping).at(0).payload,
              (std::vector<float>{0.3f, 0.05f}));
    // Mass and inertia share one property: setting the inertia alone resends the inverse mass of
    // 0.5 in front of the new diagonal.
    EXPECT_EQ(calls.callsOf(Call::SetBytes, kLowLevelBodyMass).at(0).payload,
              (std::vector<float>{0.5f, 4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(calls.callsOf(Call::SetInt, kLowLevelBodyIterations).at(0).payload[0], 12.0f);
    EXPECT_EQ(calls.callsOf(Call::SetFloat, kLowLevelBodyPairSetting).at(0).payload[0], 2.5f);

    body->setKinematic(true);
    // Drops whatever the switch to kinematic wrote, so the emptiness check below judges the four
    // setters alone.
    calls.records.clear();
    body->setLinearDamping(0.7f);
    body->setAngularDamping(0.8f);
    body->setInverseMass(3.0f);
    body->setMaxAngularVelocitySquared(25.0f);
    EXPECT_TRUE(calls.records.empty());
    EXPECT_EQ(body->linearDamping, 0.7f);
    EXPECT_EQ(body->inverseMass, 3.0f);
    // The iteration count is the exception here: it is still written while the body is kinematic.
    body->setSolverIterationCount(3);
    EXPECT_EQ(calls.callsOf(Call::SetInt, kLowLevelBodyIterations).size(), 1u);
}

// The pairs are linked into the shape's element by hand, one of the default kind and one joint, to
// show that the refresh walks the body's shapes and marks their pairs whatever the kind. A mark
// count of 1 means the joint was visited once, not once per reason or per shape.
TEST_F(RigidBodyCoreTest, ThePairSettingRefreshesEveryPairOfTheBodysShapes) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    ShapeCreationRecord record;
    record.body = body;
    ShapeCore* shape = makeShape<SphereShape>(record, body, 1.0f);
    PairInteraction contact;
    PairInteraction joint;
    joint.kind = kPairKindJoint;
    shape->element.pairs.pushBack(&contact);
    shape->element.pairs.pushBack(&joint);
    body->setPairSetting(3.0f);
    EXPECT_EQ(contact.refreshReasons, kRefreshPairSetting);
    EXPECT_EQ(joint.refreshReasons, kRefreshPairSetting);
    EXPECT_EQ(joint.markCount, 1u);
}

TEST_F(RigidBodyCoreTest, ATeleportLeavesNoSweptMotion) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.massLocalPosition.set(0.5f, 0.0f, 0.0f);
    RigidBodyCore* body = makeBody(descriptor);
    // Creation may already have counted pose changes, so the test compares against this value
    // instead of a fixed number.
    const int32_t count = body->poseChangeCount;
    body->setGlobalPosition(Vector3{3.0f, -1.0f, 2.0f});
    EXPECT_EQ(body->poseChangeCount, count + 1);
    // Compared byte for byte: the previous pose must be a copy of the new one, so the motion
    // between them is exactly zero, not merely small.
    EXPECT_EQ(std::memcmp(&body->previousMassPose, &body->massPose, sizeof(RigidPose)), 0);
    // The teleport places the actor, and the mass centre follows by its local offset: 3 + 0.5 =
    // 3.5.
    EXPECT_EQ(body->massPose.position.x, 3.5f);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateInertiaStale));
    EXPECT_EQ(body->poseDirty, 1);
    ASSERT_EQ(scene->changedBodies.size(), 1u);
    EXPECT_EQ(scene->changedBodies.at(0), body);
    // A second change lists the body once.
    body->setLinearVelocity(Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(scene->changedBodies.size(), 1u);
}

TEST_F(RigidBodyCoreTest, TheActorPoseIsTheMassPoseLessTheLocalMassFrame) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.massLocalPosition.set(1.0f, 0.0f, 0.0f);
    RigidBodyCore* body = makeBody(descriptor);
    body->setMassPose(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{5.0f, 6.0f, 7.0f});
    // Read after setMassPose, so the one change expected below belongs to updateActorPose alone.
    const int32_t count = body->poseChangeCount;
    body->updateActorPose();
    // With no rotation, the actor's x is the mass x less the local offset: 5 - 1 = 4.
    EXPECT_EQ(body->pose.position.x, 4.0f);
    EXPECT_EQ(body->pose.position.y, 6.0f);
    EXPECT_EQ(body->pose.position.z, 7.0f);
    EXPECT_EQ(body->poseChangeCount, count + 1);

    // Rotated frames: composing the actor pose with the local mass frame gives the mass pose back.
    std::mt19937 random(104);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        // Adding 1.5 keeps one axis component between 0.5 and 2.5, so the random axis can never
        // shrink to zero length. The angle stays within 3 radians either way, just short of half a
        // turn.
        const RigidPose local{{float(unit(random)), float(unit(random)), float(unit(random))},
                              axisAngle(unit(random), unit(random), unit(random) + 1.5, 3 * unit(random))};
        body->setMassLocalPose(local);
        const RigidPose mass{{float(10 * unit(random)), float(10 * unit(random)), float(unit(random))},
                             axisAngle(unit(random) + 1.5, unit(random), unit(random), 3 * unit(random))};
        body->setMassPose(mass.rotation, mass.position);
        // Has to follow both setters, since the actor pose is derived from the local mass frame
        // and the mass pose together.
        body->updateActorPose();
        const MatrixPoseD back = composeD(toPoseD(body->pose), toPoseD(body->massLocalPose));
        // Rotations are compared as matrices because q and -q are the same rotation, and comparing
        // quaternion components would fail on a mere change of sign.
        const auto massMatrix = matrixOfD(toPoseD(mass).q);
        for (int k = 0; k < 9; ++k) {
            ASSERT_NEAR(back.r[k], massMatrix[k], 1e-5);
        }
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(back.t[k], toPoseD(mass).p[k], 1e-4);
        }
    }
}

TEST_F(RigidBodyCoreTest, TheWorldInverseInertiaIsTheRotatedDiagonal) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    const Quaternion q = axisAngle(1.0, 2.0, -0.5, 0.9);
    body->setMassPose(q, Vector3{0.0f, 0.0f, 0.0f});
    // Set by hand so that the getter below has to recompute from the new rotation and cannot
    // return a matrix cached earlier.
    body->setStateFlag(kBodyStateInertiaStale);
    const Matrix3x3& world = body->getWorldInverseInertia();
    const auto r = matrixOfD({q.x, q.y, q.z, q.w});
    const double d[3] = {1.0, 2.0, 3.0};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            double expected = 0;
            for (int k = 0; k < 3; ++k) {
                // Entry (row, column) of R diag(d) R^T is the sum over k of R[row][k] d[k]
                // R[column][k]. Both factors index r by rows, because the transpose swaps the
                // second one's indices.
                expected += r[3 * row + k] * d[k] * r[3 * column + k];
            }
            EXPECT_NEAR(world.at(row, column), expected, 1e-5);
        }
    }
    // The getter recomputes on demand and clears the flag itself, so later reads can use the
    // stored matrix until the flag is set again.
    EXPECT_FALSE(body->hasStateFlag(kBodyStateInertiaStale));
}

TEST_F(RigidBodyCoreTest, ReleaseRunsOnceAndGivesTheIdsBack) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    // Both ids are read before the release, which sets the core's low-level handle to zero.
    const uint32_t bodyId = body->bodyId;
    const LowLevelHandle handle = body->lowLevelBody;
    body->release();
    body->release();
    const auto destroyed = calls.callsOf(Call::DestroyBody);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].handle, handle);
    EXPECT_EQ(body->lowLevelBody, 0u);
    EXPECT_EQ(scene->releasedActors.size(), 1u);
    EXPECT_EQ(scene->changedBodies.size(), 0u);
    // The freed id is the next one the scene hands out, which shows it went back to the pool.
    EXPECT_EQ(scene->bodyIds.take(), bodyId);
}

class RigidBodyLowLevelSceneTest : public GeometryTestScene {
protected:
    // Order matters: the base fixture comes first, then its recorder is removed so body calls
    // reach the layer, and the layer is started before a scene is made in it. Bodies find that
    // scene through lowLevelContext, so it must be set before makeBody.
    void SetUp() override {
        GeometryTestScene::SetUp();
        setLowLevelBodyCalls(nullptr);
        initializeLowLevelLayer(lowleveltest::countingLayerDescriptor());
        lowLevelScene = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(lowLevelScene, 0u);
        scene->lowLevelContext = lowLevelScene;
    }
    // Teardown runs in reverse: bodies go while their low-level scene still exists, then the
    // scene, the layer and the base fixture. A body the test already released does no harm here,
    // as a second release does nothing.
    void TearDown() override {
        for (auto& body : bodies) {
            body->release();
        }
        EXPECT_TRUE(lowLevelReleaseScene(lowLevelScene));
        shutdownLowLevelLayer();
        GeometryTestScene::TearDown();
    }
    LowLevelHandle lowLevelScene = 0;
};

TEST_F(RigidBodyLowLevelSceneTest, ABodyReachesTheLowLevelSceneWithItsMassPoseAndVelocities) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.globalPosition.set(1.0f, 2.0f, 3.0f);
    descriptor.massLocalPosition.set(0.0f, 1.0f, 0.0f);
    descriptor.linearVelocity.set(4.0f, 5.0f, 6.0f);
    RigidBodyCore* body = makeBody(descriptor);
    ASSERT_NE(body->lowLevelBody, 0u);
    // Thirteen floats: position (0 to 2), quaternion (3 to 6, w last), linear velocity (7 to 9)
    // and angular velocity (10 to 12).
    float values[13] = {};
    getLowLevelBodyBytes(body->lowLevelBody, kLowLevelBodyPoseAndVelocities, values, sizeof(values));
    EXPECT_EQ(values[0], 1.0f);
    // The mass centre's y: the global 2 plus the local offset of 1.
    EXPECT_EQ(values[1], 3.0f);
    EXPECT_EQ(values[2], 3.0f);
    EXPECT_EQ(values[6], 1.0f);
    EXPECT_EQ(values[7], 4.0f);
    EXPECT_EQ(values[9], 6.0f);
    // Awake: the body is in the world's list of simulated bodies.
    const LowLevelBody* lowLevel = findSceneOfHandle(body->lowLevelBody)->findBody(body->lowLevelBody);
    ASSERT_NE(lowLevel, nullptr);
    EXPECT_EQ(lowLevel->listed, 1);
    // Putting the body to sleep takes effect at once, with no step or flush: the same low-level
    // body leaves the simulated list during this call.
    body->setWakeCounter(-1.0f);
    EXPECT_EQ(lowLevel->listed, 0);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateAsleep));
    float mass[4] = {};
    lowLevelGetBodyVector(body->lowLevelBody, kBodyCodeMass, mass);
    EXPECT_EQ(mass[0], 0.5f);
    // The vector holds the inverse mass followed by the inverse inertia diagonal, so index 3 is
    // its z entry.
    EXPECT_EQ(mass[3], 3.0f);
    body->setMaxAngularVelocitySquared(16.0f);
    float limits[2] = {};
    lowLevelGetBodyVector(body->lowLevelBody, kBodyCodeSpeedLimits, limits);
    EXPECT_EQ(limits[1], 4.0f);
}

} // namespace vireo::physicssdk::geometrytest
