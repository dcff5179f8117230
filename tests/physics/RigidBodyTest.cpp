// The 3D rigid body: its actor in the main or the inactive-body scene (kept across a deactivation with its
// velocity, released on destruction, none with one error when the SDK refuses it), the manager's depth
// buckets and interpolation records, the settings' edge cases (constraint locks and wake-ups, the inertia
// check, trigger-only mass, a damaged loaded mass set to the default with one error naming it: a table), the
// transform and animator-move handlers, the explosion force and the pose
// setters.

#include "physics/RigidBody.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsTestWorld.h"
#include "support/ReportCapture.h"
#include "world/RootMotionMessage.h"
#include "world/components/ObjectDestruction.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vireo {
namespace {

using physicssdk::PhysicsScene;
using physicssdk::SdkScene;

// Absolute tolerance per component, the default for expectNear. Checks on values that came out of
// a simulated step pass the wider 1e-4 where rounding adds up.
constexpr float kBodyTolerance = 1e-5f;
// The SDK's force mode that changes the velocity by the vector as given.
constexpr int32_t kVelocityChangeMode = 2;

// The fixture looks at a body from outside: actor counts tell which scene holds its actor, and
// list lengths tell which of the manager's lists it is linked into. Tests compare both with exact
// numbers, so they rely on a world that starts without other bodies.
class RigidBodyTest : public PhysicsTestWorld {
protected:
    // The getter hands out the scene under another type, so the cast to SdkScene is what gives
    // access to getActorCount. The count covers the whole scene, not one body.
    static uint32_t mainActorCount() {
        return static_cast<SdkScene*>(getMainPhysicsScene())->getActorCount();
    }
    static uint32_t inactiveActorCount() {
        return static_cast<SdkScene*>(getInactiveBodyScene())->getActorCount();
    }
    // The lists are circular with the head as a sentinel that is not counted: an empty list has
    // head.next pointing at the head itself and gives 0. The walk ends only when the links lead
    // back to the head.
    static size_t listSize(ListNode& head) {
        size_t count = 0;
        for (ListNode* node = head.next; node != &head; node = node->next) {
            ++count;
        }
        return count;
    }
    static void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = kBodyTolerance) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    // One fixed step of the manager: the main scene stepped by the fixture's step length, the poses
    // written back.
    void stepScene() { manager->simulateStep(); }
    // The entity has no parent, so its body is linked at depth 0, and it has no collider, so mass
    // and inertia come from the body's own settings.
    RigidBody* makeBody(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        return add<RigidBody>(makeEntity(position));
    }
};

TEST_F(RigidBodyTest, ABodyOnAnActiveEntityHasItsActorInTheMainSceneAndLosesItWhenDestroyed) {
    Entity* entity = makeEntity({0.0f, 2.0f, 0.0f});
    auto* body = add<RigidBody>(entity);
    ASSERT_NE(body->getActor(), nullptr);
    EXPECT_TRUE(body->isInMainScene());
    // The actor points back at its component, which is how a caller holding only an SDK actor can
    // get to the RigidBody.
    EXPECT_EQ(body->getActor()->userData, body);
    expectNear(body->getPosition(), {0.0f, 2.0f, 0.0f});
    EXPECT_EQ(mainActorCount(), 1u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 1u);
    // Destruction has to undo both registrations, the actor in the scene and the node in the depth
    // bucket. A node left behind would keep a destroyed body in the manager's list.
    destroyEntityHierarchy(entity);
    EXPECT_EQ(mainActorCount(), 0u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 0u);
}

TEST_F(RigidBodyTest, ABodyOnAnInactiveEntityHasItsActorInTheInactiveBodyScene) {
    // The last argument makes the entity inactive. The body still gets an actor, so its settings
    // have somewhere to live, but it stays out of the main scene and out of the depth buckets.
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f}, nullptr, false);
    auto* body = add<RigidBody>(entity);
    ASSERT_NE(body->getActor(), nullptr);
    EXPECT_FALSE(body->isInMainScene());
    EXPECT_EQ(inactiveActorCount(), 1u);
    EXPECT_EQ(mainActorCount(), 0u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 0u);
}

TEST_F(RigidBodyTest, ReactivatingABodyKeepsItsVelocity) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    // Gravity is switched off so that the last check can tell a carried-over setting from the
    // default, which is on. No step runs in this test, so the velocities can change only through
    // the scene moves themselves.
    body->setGravityEnabled(false);
    body->setVelocity({1.0f, 2.0f, -3.0f});
    body->setAngularVelocity({0.5f, 0.0f, 0.25f});
    // Deactivation moves the actor between scenes: the counts go from 1 main and 0 inactive to 0
    // and 1, and activation reverses them.
    entity->deactivate(kDeactivateLeftHierarchy);
    ASSERT_FALSE(body->isInMainScene());
    EXPECT_EQ(inactiveActorCount(), 1u);
    EXPECT_EQ(mainActorCount(), 0u);
    entity->activate();
    ASSERT_TRUE(body->isInMainScene());
    EXPECT_EQ(inactiveActorCount(), 0u);
    expectNear(body->getVelocity(), {1.0f, 2.0f, -3.0f});
    expectNear(body->getAngularVelocity(), {0.5f, 0.0f, 0.25f});
    EXPECT_FALSE(body->getGravityEnabled());
}

TEST_F(RigidBodyTest, ABodyIsLinkedAtTheDepthOfItsTransform) {
    Entity* root = makeEntity();
    Entity* child = makeEntity({0.0f, 0.0f, 0.0f}, root);
    Entity* grandchild = makeEntity({0.0f, 0.0f, 0.0f}, child);
    // Depth counts transforms, not bodies: root is 0, child 1 and grandchild 2, and the body lands
    // in bucket 2 although neither ancestor has a body.
    add<RigidBody>(grandchild);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(2)), 1u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 0u);
}

TEST_F(RigidBodyTest, ABodyMovesToTheBucketOfItsNewDepthWhenItsParentChanges) {
    Entity* root = makeEntity();
    Entity* child = makeEntity({0.0f, 0.0f, 0.0f}, root);
    Entity* entity = makeEntity();
    add<RigidBody>(entity);
    ASSERT_EQ(listSize(manager->getBodiesAtDepth(0)), 1u);
    // The child sits at depth 1, so the entity under it moves to depth 2. The body must leave its
    // old bucket as it enters the new one, hence the check of both lists after each parent change.
    transformOf(entity)->setParent(transformOf(child));
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 0u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(2)), 1u);
    transformOf(entity)->setParent(nullptr);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(2)), 0u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 1u);
}

TEST_F(RigidBodyTest, ADepthPastTheDeepestBucketIsReportedAndSharesIt) {
    // Bare list nodes without bodies are enough here, because linkBodyAtDepth needs only a depth
    // and a node.
    RigidBodyListNode nodes[3];
    ReportCapture reports;
    manager->linkBodyAtDepth(kPhysicsBodyDeepestBucket - 1, nodes[0]);
    EXPECT_EQ(reports.count(), 0u);
    // The deepest bucket's own depth already counts as too deep and is reported, as is 200, which
    // gives two reports in total. One level less is the last depth that links silently.
    manager->linkBodyAtDepth(kPhysicsBodyDeepestBucket, nodes[1]);
    manager->linkBodyAtDepth(200, nodes[2]);
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(kPhysicsBodyDeepestBucket - 1)), 1u);
    ListNode& deepest = manager->getBodiesAtDepth(kPhysicsBodyDeepestBucket);
    ASSERT_EQ(listSize(deepest), 2u);
    // Front insertion: the last linked comes first.
    EXPECT_EQ(deepest.next, &nodes[2]);
    // The nodes live on this function's stack, so they are taken out of the manager's lists before
    // the function returns.
    for (RigidBodyListNode& node : nodes) {
        node.unlink();
    }
}

TEST_F(RigidBodyTest, AnInterpolatedBodyHasARecordOnlyInTheMainScene) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    body->setInterpolation(kRigidBodyInterpolate);
    InterpolationRecord* record = body->getInterpolationRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, body);
    // A new record starts with its skip flag set, so tests that check whether a call sets the flag
    // have to clear it first.
    EXPECT_EQ(record->skipInterpolation, 1);
    EXPECT_EQ(listSize(manager->getInterpolatedBodies()), 1u);
    // Leaving the main scene drops the record and both list links but keeps the interpolation
    // setting: activation below brings a record back without a second setInterpolation call.
    entity->deactivate(kDeactivateLeftHierarchy);
    EXPECT_FALSE(body->isInMainScene());
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    EXPECT_EQ(listSize(manager->getInterpolatedBodies()), 0u);
    EXPECT_EQ(listSize(manager->getBodiesAtDepth(0)), 0u);
    entity->activate();
    EXPECT_NE(body->getInterpolationRecord(), nullptr);
    body->setInterpolation(kRigidBodyInterpolationNone);
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    EXPECT_EQ(listSize(manager->getInterpolatedBodies()), 0u);
}

TEST_F(RigidBodyTest, ABodyTheSdkRefusesHasNoActorOneErrorAndIgnoresEverySetting) {
    Entity* entity = makeEntity();
    // The component is produced by hand rather than through add, so that its field can be changed
    // before attachComponent makes the body ask the SDK for an actor.
    auto* body =
        static_cast<RigidBody*>(produceObject(RigidBody::kClassId, 0, kMemLabelObject, kCreateRegistered));
    body->reset();
    // A negative damping the load check has not repaired: the SDK refuses the body descriptor.
    body->linearResistance = -1.0f;
    ReportCapture reports;
    entity->attachComponent(body);
    EXPECT_EQ(body->getActor(), nullptr);
    // Refusals are counted by their text, so other messages during the attach do not matter, while
    // a repeated refusal would fail the test.
    size_t refusals = 0;
    for (const std::string& message : reports.messages) {
        refusals += message.find("refused to create the rigid body's actor") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refusals, 1u);
    // From here on the body has no actor, and the setters, forces and pose calls below must return
    // without touching one.
    body->setMass(2.0f);
    body->setVelocity({1.0f, 0.0f, 0.0f});
    body->setConstraints(0x7E);
    body->setIsKinematic(true);
    body->setInterpolation(kRigidBodyInterpolate);
    body->addForce({1.0f, 0.0f, 0.0f}, 0);
    body->addBlastForce(1.0f, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0);
    body->setPosition({1.0f, 2.0f, 3.0f});
    body->sleep();
    body->wakeUp();
    PhysicsHit hit;
    // Queries without an actor give the empty answer: no hit from sweepClosest and an empty list
    // from sweepAll.
    EXPECT_FALSE(body->sweepClosest({0.0f, -1.0f, 0.0f}, 10.0f, hit));
    EXPECT_TRUE(body->sweepAll({0.0f, -1.0f, 0.0f}, 10.0f).empty());
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    // Moving the entity gives the body a transform change to handle as well, and that path must
    // also cope with the absent actor.
    transformOf(entity)->setWorldPosition({4.0f, 0.0f, 0.0f});
    EXPECT_EQ(mainActorCount(), 0u);
}

TEST_F(RigidBodyTest, LoadedResistancesAreRepairedSoTheBodyGetsItsActor) {
    Entity* entity = makeEntity();
    auto* body =
        static_cast<RigidBody*>(produceObject(RigidBody::kClassId, 0, kMemLabelObject, kCreateRegistered));
    body->reset();
    body->linearResistance = -1.0f;
    // NaN needs its own case in a repair: every ordered comparison with it is false, so a plain
    // test for "below zero" would let it through.
    body->angularResistance = std::nanf("");
    entity->appendComponentSlot(body);
    ReportCapture reports;
    // Validation has to run before awake. With -1 still in the field the SDK would refuse the
    // descriptor, as in the previous test, and the body would stay without an actor.
    body->validate();
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(body->linearResistance, 0.0f);
    EXPECT_EQ(body->angularResistance, 0.0f);
    body->awake(kAwakeActivated);
    EXPECT_NE(body->getActor(), nullptr);
}

// A loaded mass that is not a number, not above the least mass or above the largest is set to the default
// mass with one error that names the body's mass and its value.
class RigidBodyStoredMassTest : public RigidBodyTest, public testing::WithParamInterface<float> {};

TEST_P(RigidBodyStoredMassTest, ADamagedLoadedMassIsSetToTheDefaultWithOneErrorNamingIt) {
    Entity* entity = makeEntity();
    auto* body =
        static_cast<RigidBody*>(produceObject(RigidBody::kClassId, 0, kMemLabelObject, kCreateRegistered));
    body->reset();
    // The mass is written straight to the field, as loading would leave it, so validate is the
    // first code to judge it.
    body->mass = GetParam();
    entity->appendComponentSlot(body);
    ReportCapture reports;
    body->validate();
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_NE(reports.messages[0].find("rigid body's stored mass"), std::string::npos) << reports.messages[0];
    char value[32];
    // The value is formatted with %g, the form expected in the message. 1e38f, for example,
    // becomes 1e+38 after rounding to six digits, and the longest result fits easily in 32
    // characters.
    std::snprintf(value, sizeof(value), "%g", double(GetParam()));
    EXPECT_NE(reports.messages[0].find(value), std::string::npos) << reports.messages[0];
    EXPECT_EQ(body->mass, kRigidBodyDefaultMass);
}

// 1e38 is a finite float, so a check for finite values alone would miss it and the upper bound has
// to catch it. Zero fails because the mass must lie above the least mass, and NaN fails no ordered
// comparison by being true.
INSTANTIATE_TEST_SUITE_P(Masses, RigidBodyStoredMassTest,
                         testing::Values(1e38f, -2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity()));

TEST_F(RigidBodyTest, ALoadedMassWithinItsBoundsIsKeptWithoutAReport) {
    Entity* entity = makeEntity();
    auto* body =
        static_cast<RigidBody*>(produceObject(RigidBody::kClassId, 0, kMemLabelObject, kCreateRegistered));
    body->reset();
    // A very large mass that is still within the upper bound. It must come through unchanged, so
    // it is compared exactly.
    body->mass = 2.5e8f;
    entity->appendComponentSlot(body);
    ReportCapture reports;
    body->validate();
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(body->mass, 2.5e8f);
}

TEST_F(RigidBodyTest, ReleasingALockWakesTheBodyAndAddingLocksDoesNot) {
    auto* body = makeBody();
    const int32_t positionLocks = static_cast<int32_t>(kBodyFlagLockPositionX | kBodyFlagLockPositionY);
    // A sleeping body is not simulated. Adding a lock can only hold it stiller, so it may sleep
    // on, but releasing one may let it move, and without the wake-up it would hang where the lock
    // had held it.
    body->sleep();
    ASSERT_TRUE(body->isSleeping());
    body->setConstraints(positionLocks);
    EXPECT_TRUE(body->isSleeping());
    body->setConstraints(positionLocks | static_cast<int32_t>(kBodyFlagLockPositionZ));
    EXPECT_TRUE(body->isSleeping());
    EXPECT_EQ(body->getConstraints(), positionLocks | static_cast<int32_t>(kBodyFlagLockPositionZ));
    body->setConstraints(0);
    EXPECT_FALSE(body->isSleeping());
    EXPECT_EQ(body->getConstraints(), 0);
    // Bits outside the six locks never reach the actor.
    body->setConstraints(0xFF);
    EXPECT_EQ(body->getConstraints(), static_cast<int32_t>(kBodyConstraintMask));
}

TEST_F(RigidBodyTest, LockingTheRotationKeepsThePositionLocks) {
    auto* body = makeBody();
    const int32_t positionLocks = static_cast<int32_t>(kBodyFlagLockPositionX | kBodyFlagLockPositionZ);
    body->setConstraints(positionLocks);
    // The rotation switch adds or clears only the bits of kBodyRotationLockMask. The X and Z
    // position locks set above must survive both calls.
    body->setRotationLocked(true);
    EXPECT_EQ(body->getConstraints(), positionLocks | static_cast<int32_t>(kBodyRotationLockMask));
    EXPECT_TRUE(body->getRotationLocked());
    body->setRotationLocked(false);
    EXPECT_EQ(body->getConstraints(), positionLocks);
    EXPECT_FALSE(body->getRotationLocked());
}

TEST_F(RigidBodyTest, AnInertiaComponentAtZeroIsReportedAndLeavesTheTensor) {
    auto* body = makeBody();
    // Setting a tensor by hand also ends the automatic mass computation, which the assertion below
    // confirms before the rejected call is made.
    body->setPrincipalInertia({2.0f, 3.0f, 4.0f});
    ASSERT_FALSE(body->hasAutomaticMass());
    ReportCapture reports;
    // One bad component rejects the whole vector: the valid y and z values of 1 are not taken
    // either, and the tensor stays at (2, 3, 4).
    body->setPrincipalInertia({0.0f, 1.0f, 1.0f});
    EXPECT_EQ(reports.count(), 1u);
    expectNear(body->getPrincipalInertia(), {2.0f, 3.0f, 4.0f});
    EXPECT_FALSE(body->hasAutomaticMass());
}

TEST_F(RigidBodyTest, ABodyWhoseOnlyShapesAreTriggersTakesItsMassFromTheField) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    box->setTriggerMode(true);
    box->setSize({2.0f, 4.0f, 6.0f});
    auto* body = add<RigidBody>(entity);
    // The box was added before the body, so the body must have claimed it on creation. Otherwise
    // the checks below would pass merely because the body had no shapes.
    ASSERT_NE(box->getOwningRigidBody(), nullptr);
    body->setMass(3.0f);
    EXPECT_NEAR(body->getMass(), 3.0f, kBodyTolerance);
    expectNear(body->getCentreOfMass(), {0.0f, 0.0f, 0.0f});
    // While the box is a trigger its 2 x 4 x 6 size has no influence: the centre stays at the
    // origin and the inertia is 1 about each axis, whatever the mass.
    expectNear(body->getPrincipalInertia(), {1.0f, 1.0f, 1.0f});
    // A solid shape gives the stored mass a box's inertia: m (b^2 + c^2) / 12 about x and so on.
    box->setTriggerMode(false);
    // With sides 2, 4 and 6 and mass 3 this gives 13, 10 and 5. Only the trigger switch came
    // before it, so that switch alone must have recomputed the tensor.
    expectNear(body->getPrincipalInertia(),
               {3.0f * (16.0f + 36.0f) / 12.0f, 3.0f * (4.0f + 36.0f) / 12.0f, 3.0f * (4.0f + 16.0f) / 12.0f},
               1e-3f);
}

TEST_F(RigidBodyTest, InertiaFrameRotationReadsBackAsTheSameRotation) {
    auto* body = makeBody();
    // A quaternion takes half the angle: h = 0.6 stands for a turn of 1.2 radians about y.
    const float h = 0.5f * 1.2f;
    const Quaternion rotation{0.0f, std::sin(h), 0.0f, std::cos(h)};
    body->setInertiaFrameRotation(rotation);
    const Quaternion back = body->getInertiaFrameRotation();
    // q and -q are the same rotation.
    const float sign = back.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * back.x, rotation.x, kBodyTolerance);
    EXPECT_NEAR(sign * back.y, rotation.y, kBodyTolerance);
    EXPECT_NEAR(sign * back.z, rotation.z, kBodyTolerance);
    EXPECT_NEAR(sign * back.w, rotation.w, kBodyTolerance);
    EXPECT_FALSE(body->hasAutomaticMass());
}

TEST_F(RigidBodyTest, SetPositionOnAnInterpolatedBodyShowsAtOnceAndSkipsInterpolation) {
    auto* body = makeBody();
    body->setInterpolation(kRigidBodyInterpolate);
    InterpolationRecord* record = body->getInterpolationRecord();
    ASSERT_NE(record, nullptr);
    // Cleared by hand because the record starts at 1. Only then does a 1 after setPosition show
    // that the call itself set it.
    record->skipInterpolation = 0;
    body->setPosition({5.0f, 6.0f, 7.0f});
    EXPECT_EQ(record->skipInterpolation, 1);
    expectNear(body->getPosition(), {5.0f, 6.0f, 7.0f});
}

TEST_F(RigidBodyTest, AKinematicTransformChangeWithTheTargetBitMovesOnlyThroughTheTarget) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    body->setIsKinematic(true);
    // The body must hear nothing of this move, so that the change sent by hand on the next line,
    // with the target bit, is the only one it handles. An ordinary change would teleport it at
    // once.
    transformOf(entity)->setWorldPositionSilently({0.0f, 0.0f, 1.0f});
    body->onTransformChanged(kTransformChangedPosition | kTransformChangedKinematicTargetOnly);
    expectNear(body->getPosition(), {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(body->isDrivenByTransform());
    // The step carries the kinematic body to the target stored by the handler, so its z goes from
    // 0 to 1 only now.
    stepScene();
    expectNear(body->getPosition(), {0.0f, 0.0f, 1.0f});
    // Without the bit the body is teleported at once.
    transformOf(entity)->setWorldPosition({2.0f, 0.0f, 0.0f});
    expectNear(body->getPosition(), {2.0f, 0.0f, 0.0f});
}

TEST_F(RigidBodyTest, ADynamicBodyFollowsItsTransformAndSkipsInterpolation) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    body->setInterpolation(kRigidBodyExtrapolate);
    body->getInterpolationRecord()->skipInterpolation = 0;
    // Half of the angle: the rotation is 0.5 radians about x.
    const float h = 0.25f;
    transformOf(entity)->setWorldPositionAndRotation({1.0f, 2.0f, 3.0f},
                                                     {std::sin(h), 0.0f, 0.0f, std::cos(h)});
    expectNear(body->getPosition(), {1.0f, 2.0f, 3.0f});
    const Quaternion rotation = body->getRotation();
    EXPECT_NEAR(rotation.x, std::sin(h), kBodyTolerance);
    EXPECT_NEAR(rotation.w, std::cos(h), kBodyTolerance);
    EXPECT_EQ(body->getInterpolationRecord()->skipInterpolation, 1);
    // A dynamic body is placed at the new pose directly and is given no kinematic target, so it
    // does not count as driven by its transform.
    EXPECT_FALSE(body->isDrivenByTransform());
}

// The explosion force on a body without shapes: it acts at the centre of mass, at the origin here, from a
// centre 3 away along x.
struct BlastCase {
    // Zero means no falloff, not an empty blast: the full strength arrives at any distance.
    float radius;
    // Lowers the blast's centre by this much, which tilts the push upwards.
    float upwardsModifier;
    Vector3 velocity;
};

class RigidBodyBlastTest : public RigidBodyTest, public testing::WithParamInterface<BlastCase> {};

TEST_P(RigidBodyBlastTest, TheBlastFallsOffOverItsRadius) {
    const BlastCase& blast = GetParam();
    auto* body = makeBody();
    // With gravity off, the blast is the only thing that can change the velocity during the step.
    body->setGravityEnabled(false);
    // Strength 10 from 3 away: radius 6 leaves 1 - 3/6 = 0.5, so -5 along x, and radius 2 does not
    // reach the body. A modifier of 4 moves the centre to (3, -4, 0), 5 away, and the direction
    // (-3, 4)/5 gives (-6, 8).
    body->addBlastForce(10.0f, {3.0f, 0.0f, 0.0f}, blast.radius, blast.upwardsModifier, kVelocityChangeMode);
    // The SDK hands the velocity change to the body at the next step.
    stepScene();
    expectNear(body->getVelocity(), blast.velocity, 1e-4f);
}

// Falloff 1 - d / r, direction from the shifted centre (3, -u, 0) to the body.
INSTANTIATE_TEST_SUITE_P(Radii, RigidBodyBlastTest,
                         testing::Values(BlastCase{0.0f, 0.0f, {-10.0f, 0.0f, 0.0f}},
                                         BlastCase{2.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
                                         BlastCase{6.0f, 0.0f, {-5.0f, 0.0f, 0.0f}},
                                         BlastCase{0.0f, 4.0f, {-6.0f, 8.0f, 0.0f}}));

TEST_F(RigidBodyTest, AKinematicBodyTakesNoForce) {
    auto* body = makeBody();
    body->setIsKinematic(true);
    body->addForce({1.0f, 0.0f, 0.0f}, kVelocityChangeMode);
    // Radius 0 rules out falloff as the reason for a zero result: a dynamic body would leave this
    // call with -10 along x.
    body->addBlastForce(10.0f, {3.0f, 0.0f, 0.0f}, 0.0f, 0.0f, kVelocityChangeMode);
    body->addTorque({1.0f, 0.0f, 0.0f}, kVelocityChangeMode);
    // Velocity changes reach a body only at the next step, so without this step the zero checks
    // would prove nothing.
    stepScene();
    expectNear(body->getVelocity(), {0.0f, 0.0f, 0.0f});
    expectNear(body->getAngularVelocity(), {0.0f, 0.0f, 0.0f});
}

// An animator move on a dynamic body falling at 3 m/s: the animation's velocity (delta x inverse frame
// time) replaces the body's, its vertical part blended with the simulated one by the gravity weight, and
// the added force leaves 1 - t of gravity cancelled.
struct AnimatorMoveCase {
    // The weight t: 0 takes the vertical velocity from the animation and cancels gravity fully, 1
    // keeps the simulated one and leaves gravity alone.
    float gravityWeight;
    Vector3 velocityAfterStep;
};

class RigidBodyAnimatorMoveTest : public RigidBodyTest,
                                  public testing::WithParamInterface<AnimatorMoveCase> {};

TEST_P(RigidBodyAnimatorMoveTest, TheMoveSetsTheVelocityAndCancelsItsShareOfGravity) {
    const AnimatorMoveCase& move = GetParam();
    manager->setGravity({0.0f, -10.0f, 0.0f});
    // The handler turns the animation's movement into a velocity with this factor: (0.1, 0.2, 0.3)
    // x 50 = (5, 10, 15).
    time->activeClock.inverseDeltaTime = 50.0f;
    auto* body = makeBody();
    body->setVelocity({0.0f, -3.0f, 0.0f});
    RootMotionRecord record{{0.1f, 0.2f, 0.3f}, kQuaternionIdentity, move.gravityWeight, 0};
    MessageData data;
    // The message carries the record's address as an integer. The record is on the stack, which
    // works because the handler has finished when sendMessage returns, as the consumed check below
    // shows.
    data.value = reinterpret_cast<uintptr_t>(&record);
    body->getEntity()->sendMessage(kRootMotionMessage, &data);
    EXPECT_EQ(record.consumed, 1);
    stepScene();
    expectNear(body->getVelocity(), move.velocityAfterStep, 1e-4f);
}

// At weight 0 the vertical speed is the animation's 10, and the added force offsets the step's
// gravity. At weight 1 the body keeps -3 and gains -10 x 0.02 = -0.2 in the step, ending at -3.2.
INSTANTIATE_TEST_SUITE_P(GravityWeights, RigidBodyAnimatorMoveTest,
                         testing::Values(AnimatorMoveCase{0.0f, {5.0f, 10.0f, 15.0f}},
                                         AnimatorMoveCase{1.0f, {5.0f, -3.0f - 10.0f * 0.02f, 15.0f}}));

TEST_F(RigidBodyTest, AConsumedAnimatorMoveIsLeftAlone) {
    auto* body = makeBody();
    body->setVelocity({1.0f, 0.0f, 0.0f});
    // The final 1 marks the record as already consumed, so the handler must not replace the
    // velocity with the animation's.
    RootMotionRecord record{{0.1f, 0.2f, 0.3f}, kQuaternionIdentity, 0.0f, 1};
    body->onAnimatorMove(record);
    expectNear(body->getVelocity(), {1.0f, 0.0f, 0.0f});
}

TEST_F(RigidBodyTest, AKinematicAnimatorMoveMovesThePose) {
    auto* body = makeBody({1.0f, 0.0f, 0.0f});
    body->setIsKinematic(true);
    const float h = 0.3f;
    // The record holds a change of pose, not a target: the position goes from 1 to 1.5 along x.
    // The rotation starts at identity, so the result equals the added turn of 0.6 radians about y.
    RootMotionRecord record{{0.5f, 0.0f, 0.0f}, {0.0f, std::sin(h), 0.0f, std::cos(h)}, 0.0f, 0};
    body->onAnimatorMove(record);
    EXPECT_EQ(record.consumed, 1);
    // No step has run, so the pose was moved within the handler itself.
    expectNear(body->getPosition(), {1.5f, 0.0f, 0.0f});
    EXPECT_NEAR(body->getRotation().y, std::sin(h), kBodyTolerance);
}

TEST_F(RigidBodyTest, ResetReturnsEverySettingToItsDefault) {
    auto* body = makeBody();
    // Each setting is first moved off its default, since otherwise the checks after reset would
    // pass even if reset did nothing.
    body->setMass(5.0f);
    body->setLinearResistance(2.0f);
    body->setAngularResistance(3.0f);
    body->setConstraints(0x7E);
    body->setIsKinematic(true);
    body->setGravityEnabled(false);
    body->setInterpolation(kRigidBodyInterpolate);
    body->setSweptCollisionMode(kSweptCollisionContinuous);
    body->reset();
    EXPECT_NEAR(body->getMass(), kRigidBodyDefaultMass, kBodyTolerance);
    EXPECT_EQ(body->getLinearResistance(), 0.0f);
    EXPECT_EQ(body->getAngularResistance(), kRigidBodyDefaultAngularResistance);
    EXPECT_EQ(body->getConstraints(), 0);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(body->getGravityEnabled());
    EXPECT_EQ(body->getInterpolation(), kRigidBodyInterpolationNone);
    // Resetting the interpolation setting must also drop the record it had created, not just the
    // stored value.
    EXPECT_EQ(body->getInterpolationRecord(), nullptr);
    EXPECT_EQ(body->getSweptCollisionMode(), kSweptCollisionDiscrete);
}

TEST_F(RigidBodyTest, CollisionsAndTheSecondActorFlagAreClearedFlags) {
    auto* body = makeBody();
    EXPECT_TRUE(body->getCollisionsEnabled());
    body->setCollisionsEnabled(false);
    EXPECT_FALSE(body->getCollisionsEnabled());
    // The SDK flag has the opposite sense to the property: enabling collisions clears it and
    // disabling them sets it. The second property below works the same way.
    EXPECT_TRUE(body->getActor()->testActorFlag(kActorFlagCollisionsOff));
    body->setCollisionsEnabled(true);
    EXPECT_TRUE(body->getCollisionsEnabled());
    EXPECT_TRUE(body->getActorFlag32Cleared());
    body->setActorFlag32Cleared(false);
    EXPECT_TRUE(body->getActor()->testActorFlag(kActorFlagSecondProperty));
    EXPECT_FALSE(body->getActorFlag32Cleared());
}

TEST_F(RigidBodyTest, TheContactInterestBitsChooseTheActorGroup) {
    EXPECT_EQ(actorGroupForMessageInterest(0), kActorGroupNoContacts);
    EXPECT_EQ(actorGroupForMessageInterest(kEntityFlagReceivesContactStartEnd), kActorGroupContactStartEnd);
    // An actor has a single group, so when both interests are present the stay group wins over
    // start and end.
    EXPECT_EQ(
        actorGroupForMessageInterest(kEntityFlagReceivesContactStay | kEntityFlagReceivesContactStartEnd),
        kActorGroupContactStay);
    auto* body = makeBody();
    // On a body with an actor the setter regroups that actor at once, with no step or reactivation
    // in between.
    body->setMessageInterest(kEntityFlagReceivesContactStay);
    EXPECT_EQ(body->getActor()->getActorGroup(), kActorGroupContactStay);
    body->setMessageInterest(0);
    EXPECT_EQ(body->getActor()->getActorGroup(), kActorGroupNoContacts);
}

} // namespace
} // namespace vireo
