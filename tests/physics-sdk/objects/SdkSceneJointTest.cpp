// Covers joints made through the real scene (the SDK root's scene, its actors and its scene core): a hinge
// from createJoint is listed, counted, told as change kind 2 and backed by the scene core's hinge class,
// and releaseJoint takes it and its core joint away (kind 19); refused descriptors make nothing, nor does a
// creation whose allocations are refused at any step (nothing stays allocated); a fixed joint builds the
// fixed core joint; a distance joint rod keeps its length through the scene's steps, and a distance joint
// saves what it was last loaded with (read from its core); and breaking: a hinge with break force F under a
// load that grows each step breaks in the first step whose row impulse reaches F, jointBroken is delivered
// once with that impulse, on the thread that completes the step, for the caller's thread and the scene's own
// step thread, and the notifier's answer releases the joint or keeps it broken.

#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/CoreJoints.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <thread>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kJointSceneStep = 1.0f / 60.0f;
constexpr float kJointSceneGravity = 9.81f;

Matrix3x4 jointScenePoseAt(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

// Keeps what jointBroken was told, and answers as set.
class BreakRecorder final : public SceneStepNotifier {
public:
    bool jointBroken(float impulse, PhysicsJoint* joint) override {
        calls.push_back({impulse, joint, std::this_thread::get_id()});
        return release;
    }
    void actorsWoke(PhysicsActor* const*, uint32_t) override {}
    void actorsSlept(PhysicsActor* const*, uint32_t) override {}

    struct Call {
        float impulse;
        PhysicsJoint* joint;
        std::thread::id thread;
    };
    std::vector<Call> calls;
    bool release = false;
};

} // namespace

class SdkSceneJointTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(uint32_t flags = 0, SceneStepNotifier* notifier = nullptr) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -kJointSceneGravity, 0.0f);
        descriptor.flags = flags;
        descriptor.stepNotifier = notifier;
        return createScene(descriptor);
    }
    // A dynamic box of the mass at position, never falling asleep.
    static PhysicsActor* addBox(SdkScene* scene, const Vector3& position, float mass, float half) {
        BoxShapeDescriptor box;
        box.dimensions.set(half, half, half);
        BodyDescriptor body;
        body.mass = mass;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose = jointScenePoseAt(position);
        actor.shapes.pushBack(&box);
        actor.body = &body;
        return scene->createActor(actor);
    }
    static RigidBodyCore* bodyOf(PhysicsActor* actor) { return api::sceneBodyOf(actor->getBodyCore()); }
    // A hinge about z from the world to the actor, anchored at the actor's centre.
    static HingeJointDescriptor hingeToWorld(PhysicsActor* actor, const Vector3& worldAnchor) {
        HingeJointDescriptor d;
        d.actors[1] = actor;
        d.localAnchors[0] = worldAnchor;
        return d;
    }
};

TEST_F(SdkSceneJointTest, AHingeIsListedCountedAndToldAndItsReleaseTakesItsCoreJoint) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{0, 0, 0}, 1.0f, 0.2f);
    ASSERT_NE(actor, nullptr);
    const HingeJointDescriptor d = hingeToWorld(actor, Vector3{0, 0, 0});
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(scene->getJointCount(), 1u);
    EXPECT_EQ(scene->getStatistics().jointCount, 1u);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeJointCreated);
    EXPECT_EQ(scene->lastChange().subject, joint);
    EXPECT_EQ(joint->getType(), kJointTypeHinge);
    // The scene core holds the hinge class between the actor's body and the world.
    SceneCore* core = scene->getLowLevelScene();
    ASSERT_EQ(core->getJointCount(), 1u);
    auto* hinge = dynamic_cast<HingeCoreJoint*>(core->jointListHead);
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->getBody(1), bodyOf(actor));
    EXPECT_EQ(hinge->getBody(0), nullptr);
    stepScene(scene, kJointSceneStep);
    EXPECT_NE(hinge->getSolverJoint(), 0u);
    scene->releaseJoint(joint);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeJointReleased);
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->getStatistics().jointCount, 0u);
    EXPECT_EQ(core->getJointCount(), 0u);
    EXPECT_EQ(core->jointListHead, nullptr);
}

TEST_F(SdkSceneJointTest, RefusedDescriptorsMakeNoJoint) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{0, 0, 0}, 1.0f, 0.2f);
    HingeJointDescriptor worldOnly; // both sides the world
    EXPECT_EQ(scene->createJoint(worldOnly), nullptr);
    EXPECT_EQ(lastReportCode(), 1);
    HingeJointDescriptor tilted = hingeToWorld(actor, Vector3{0, 0, 0});
    tilted.localAxes[1].set(0, 1, 1); // not of unit length
    EXPECT_EQ(scene->createJoint(tilted), nullptr);
    EXPECT_EQ(lastReportCode(), 1);
    // A type outside the ten kinds creates nothing and reports nothing.
    JointDescriptor unknown(-1);
    unknown.actors[1] = actor;
    const size_t reports = reportCount();
    EXPECT_EQ(scene->createJoint(unknown), nullptr);
    EXPECT_EQ(reportCount(), reports);
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->getLowLevelScene()->getJointCount(), 0u);
}

TEST_F(SdkSceneJointTest, AFixedJointBuildsTheFixedCoreJoint) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{1, 0, 0}, 1.0f, 0.1f);
    JointDescriptor d(kJointTypeFixed);
    d.actors[1] = actor;
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), kJointTypeFixed);
    EXPECT_NE(dynamic_cast<FixedCoreJoint*>(scene->getLowLevelScene()->jointListHead), nullptr);
    scene->releaseJoint(joint);
    EXPECT_EQ(scene->getLowLevelScene()->getJointCount(), 0u);
}

TEST_F(SdkSceneJointTest, ADistanceJointRodKeepsItsLengthThroughTheScenesSteps) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    const float length = 1.0f;
    PhysicsActor* actor = addBox(scene, Vector3{length, 0, 0}, 1.0f, 0.1f);
    DistanceJointDescriptor d;
    d.actors[1] = actor;
    d.minDistance = length;
    d.maxDistance = length;
    d.distanceFlags = kDistanceJointFlagMin | kDistanceJointFlagMax;
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), kJointTypeDistance);
    ASSERT_NE(dynamic_cast<DistanceCoreJoint*>(scene->getLowLevelScene()->jointListHead), nullptr);
    RigidBodyCore* body = bodyOf(actor);
    // Inside the tolerance the rod corrects nothing: the swing may take it out by one step's outward drift
    // at the fastest speed (fallen through the rod's length).
    const double tolerance =
        getSdkParameter(1) + 2.0 * kJointSceneGravity * kJointSceneStep * kJointSceneStep;
    for (int step = 1; step <= 600; ++step) {
        stepScene(scene, kJointSceneStep);
        ASSERT_NEAR(body->massPose.position.length(), length, tolerance) << "step " << step;
    }
}

TEST_F(SdkSceneJointTest, ADistanceJointSavesTheBoundsSpringAndFlagsItsCoreWasLoadedWith) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{2, 0, 0}, 1.0f, 0.1f);
    DistanceJointDescriptor d;
    d.actors[1] = actor;
    d.maxDistance = 3.0f;
    d.minDistance = 0.5f;
    d.spring = {40.0f, 2.0f, 1.25f};
    d.distanceFlags = kDistanceJointFlagMax | kDistanceJointFlagSpring;
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    DistanceJointDescriptor loaded = d;
    loaded.maxDistance = 4.0f;
    loaded.minDistance = 1.5f;
    loaded.spring = {10.0f, 0.5f, 2.0f};
    loaded.distanceFlags = kDistanceJointFlagMin;
    joint->applyDescriptor(loaded);
    DistanceJointDescriptor saved;
    joint->writeDescriptor(saved);
    EXPECT_EQ(saved.maxDistance, 4.0f);
    EXPECT_EQ(saved.minDistance, 1.5f);
    EXPECT_EQ(saved.spring.stiffness, 10.0f);
    EXPECT_EQ(saved.spring.damping, 0.5f);
    EXPECT_EQ(saved.spring.springTarget, 2.0f);
    EXPECT_EQ(saved.distanceFlags, kDistanceJointFlagMin);
    EXPECT_EQ(saved.actors[1], actor);
    // The core the scene core holds has the loaded values.
    const auto* core = dynamic_cast<DistanceCoreJoint*>(scene->getLowLevelScene()->jointListHead);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getMaxDistance(), 4.0f);
    EXPECT_EQ(core->getFlags(), kDistanceJointFlagMin);
}

TEST_F(SdkSceneJointTest, AnAllocationRefusedAtEachStepOfCreationLeavesNothingAllocated) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{0, 0, 0}, 1.0f, 0.2f);
    const HingeJointDescriptor d = hingeToWorld(actor, Vector3{0, 0, 0});
    // One joint made and released first, so that the lists it grows keep their room.
    scene->releaseJoint(scene->createJoint(d));
    const size_t before = m_allocator.liveBlocks();
    bool made = false;
    for (int allowed = 0; allowed < 64 && !made; ++allowed) {
        m_allocator.failAfter(allowed);
        PhysicsJoint* joint = scene->createJoint(d);
        m_allocator.failAfter(-1);
        if (joint == nullptr) {
            EXPECT_EQ(m_allocator.liveBlocks(), before) << "allocations allowed: " << allowed;
            EXPECT_EQ(scene->getJointCount(), 0u);
            EXPECT_EQ(scene->getLowLevelScene()->getJointCount(), 0u);
            continue;
        }
        made = true;
        scene->releaseJoint(joint);
        EXPECT_EQ(m_allocator.liveBlocks(), before);
    }
    EXPECT_TRUE(made);
}

// ---- breaking ----

struct BreakCase {
    const char* name;
    uint32_t sceneFlags;
    bool release;
};

class SdkSceneJointBreakTest : public SdkSceneJointTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(SdkSceneJointBreakTest, AHingeBreaksInTheFirstStepItsLoadReachesTheBreakForceAndIsReportedOnce) {
    const BreakCase& c = GetParam();
    BreakRecorder recorder;
    recorder.release = c.release;
    SdkScene* scene = makeScene(c.sceneFlags, &recorder);
    ASSERT_NE(scene, nullptr);
    const float mass = 2.0f, growth = 6.0f, threshold = 0.9f;
    PhysicsActor* actor = addBox(scene, Vector3{0, 2, 0}, mass, 0.2f);
    ASSERT_NE(actor, nullptr);
    HingeJointDescriptor d = hingeToWorld(actor, Vector3{0, 2, 0});
    d.maxForce = threshold;
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    RigidBodyCore* body = bodyOf(actor);
    // Step k's load is the weight and k times the growth, both downwards; the hinge takes their impulse
    // over the step while it holds the body.
    const auto load = [&](int k) {
        return (double(mass) * kJointSceneGravity + double(growth) * k) * kJointSceneStep;
    };
    int expected = 1;
    while (load(expected) < threshold) {
        ++expected;
    }
    int brokeAt = 0;
    for (int k = 1; k <= expected + 4; ++k) {
        const Vector3 force{0, -growth * float(k), 0};
        body->addForce(&force, nullptr, kForceModeAcceleration);
        stepScene(scene, kJointSceneStep);
        if (brokeAt == 0 && !recorder.calls.empty()) {
            brokeAt = k;
        }
        if (k < expected) {
            EXPECT_NEAR(body->linearVelocity.y, 0.0f, 1e-3) << "held in step " << k;
        }
    }
    EXPECT_EQ(brokeAt, expected);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].joint, joint);
    EXPECT_FLOAT_EQ(recorder.calls[0].impulse, threshold);
    // Notifications run on the thread that completes the step, whichever thread ran it.
    EXPECT_EQ(recorder.calls[0].thread, std::this_thread::get_id());
    if (c.release) {
        EXPECT_EQ(scene->getJointCount(), 0u);
        EXPECT_EQ(scene->getLowLevelScene()->getJointCount(), 0u);
    } else {
        ASSERT_EQ(scene->getJointCount(), 1u);
        EXPECT_EQ(joint->getState(), kJointStateBroken);
    }
    // The body fell free after the break.
    EXPECT_LT(body->linearVelocity.y, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Threads, SdkSceneJointBreakTest,
                         testing::Values(BreakCase{"CallersThreadKept", 0, false},
                                         BreakCase{"CallersThreadReleased", 0, true},
                                         BreakCase{"StepThreadKept", kSceneFlagOwnStepThread, false},
                                         BreakCase{"StepThreadReleased", kSceneFlagOwnStepThread, true}),
                         [](const testing::TestParamInfo<BreakCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vireo::physicssdk
