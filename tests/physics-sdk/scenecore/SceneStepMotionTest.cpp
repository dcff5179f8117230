// Covers bodies moved by the scene core's real step over the real low-level scene and solver (box pairs
// through the box-box kernel): free fall against the integrator's discrete closed form and the continuous
// one; a force given once acting for exactly one step; kinematic targets through the step as a table; two
// bodies colliding head-on in zero gravity keeping their momentum; an island's joint trees projected once a
// step, after every body was read back; and determinism: the same scene twice in one process, and a box-only
// scene on 1 and on 4 workers, bit-equal after every step, and a run nudged before one step reported to part
// at that step.

#include "../lowlevel/ThreadedTaskDispatcher.h"
#include "SceneStepTestScene.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/scenecore/JointTrees.h"
#include "support/StepComparison.h"

#include <cstring>

namespace vireo::physicssdk::geometrytest {
namespace {

using SceneStepMotionTest = SceneStepTestScene;

const Vector3 kMotionUnitHalf{0.5f, 0.5f, 0.5f};
const Vector3 kMotionNoGravity{0.0f, 0.0f, 0.0f};
constexpr float kMotionG = -9.81f;
constexpr float kMotionDt = 1.0f / 60.0f;

TEST_F(SceneStepMotionTest, AFallingBodyFollowsTheDiscreteClosedFormAndStaysNearTheContinuousOne) {
    makeStepScene(Vector3{0, kMotionG, 0});
    const float y0 = 100.0f;
    RigidBodyCore* body = makeBox(kMotionUnitHalf, Vector3{0, y0, 0}, 2.0f);
    for (int n = 1; n <= 120; ++n) {
        stepOnce(kMotionDt);
        const double discrete =
            double(y0) + double(kMotionG) * double(kMotionDt) * double(kMotionDt) * n * (n + 1) / 2.0;
        const double t = n * double(kMotionDt);
        const double continuous = double(y0) + double(kMotionG) * t * t / 2.0;
        const double y = body->massPose.position.y;
        ASSERT_LE(std::fabs(y - discrete), 1e-4 * std::fabs(discrete)) << "step " << n;
        ASSERT_LE(std::fabs(y - continuous), std::fabs(double(kMotionG)) * t * double(kMotionDt))
            << "step " << n;
        ASSERT_EQ(body->massPose.position.x, 0.0f);
    }
    EXPECT_TRUE(body->isAwake());
}

TEST_F(SceneStepMotionTest, AForceGivenOnceActsForExactlyOneStep) {
    makeStepScene(kMotionNoGravity);
    RigidBodyCore* body = makeBox(kMotionUnitHalf, Vector3{0, 0, 0}, 2.0f);
    const Vector3 force{4.0f, 0.0f, -2.0f};
    body->addForce(&force, nullptr, kForceModeAcceleration);
    stepOnce(kMotionDt);
    // a = F / m = (2, 0, -1).
    EXPECT_FLOAT_EQ(body->linearVelocity.x, 2.0f * kMotionDt);
    EXPECT_FLOAT_EQ(body->linearVelocity.z, -1.0f * kMotionDt);
    const Vector3 afterPush = body->linearVelocity;
    // The next step pushes an all-zero acceleration, the one after pushes nothing: the velocity stays.
    for (int i = 0; i < 2; ++i) {
        stepOnce(kMotionDt);
        EXPECT_EQ(body->linearVelocity.x, afterPush.x) << "step " << i + 2;
        EXPECT_EQ(body->linearVelocity.z, afterPush.z) << "step " << i + 2;
    }
    EXPECT_EQ(body->forcesPending, 0);
}

struct KinematicCase {
    const char* name;
    std::vector<Vector3> targets; // set before the first step, in order
    float dt;
    Vector3 velocity; // after the first step
    Vector3 position; // after the first step
};

class SceneKinematicTest : public SceneStepTestScene, public testing::WithParamInterface<KinematicCase> {};

TEST_P(SceneKinematicTest, ATargetBecomesTheVelocityThatReachesItThenTheBodyStops) {
    const KinematicCase& c = GetParam();
    makeStepScene(Vector3{0, kMotionG, 0});
    BodyCoreDescriptor descriptor = boxBodyDescriptor(kMotionUnitHalf, Vector3{0, 0, 0}, 1.0f);
    descriptor.flags = kBodyKinematic;
    RigidBodyCore* body = makeBody(descriptor);
    makeBoxShape(body, kMotionUnitHalf);
    ASSERT_TRUE(body->isKinematic());
    for (const Vector3& target : c.targets) {
        body->setKinematicTargetPosition(target);
    }
    stepOnce(c.dt);
    EXPECT_NEAR(body->linearVelocity.x, c.velocity.x, 1e-4f);
    EXPECT_NEAR(body->linearVelocity.y, c.velocity.y, 1e-4f);
    EXPECT_NEAR(body->massPose.position.x, c.position.x, 1e-4f);
    EXPECT_NEAR(body->massPose.position.y, c.position.y, 1e-4f);
    // Without a new target the body stops where it is.
    stepOnce(c.dt);
    EXPECT_EQ(body->linearVelocity.x, 0.0f);
    EXPECT_EQ(body->linearVelocity.y, 0.0f);
    EXPECT_NEAR(body->massPose.position.x, c.position.x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SceneKinematicTest,
    testing::Values(KinematicCase{"OneTarget", {{10, 0, 0}}, 0.5f, {20, 0, 0}, {10, 0, 0}},
                    KinematicCase{
                        "TheLastOfTwoTargetsWins", {{4, 2, 0}, {10, 0, 0}}, 0.5f, {20, 0, 0}, {10, 0, 0}},
                    KinematicCase{"NoTargetStaysAndIgnoresGravity", {}, 0.5f, {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<KinematicCase>& info) { return std::string(info.param.name); });

TEST_F(SceneStepMotionTest, TwoBodiesCollidingHeadOnKeepTheirMomentum) {
    makeStepScene(kMotionNoGravity);
    RigidBodyCore* a = makeBox(kMotionUnitHalf, Vector3{-2, 0, 0}, 1.0f);
    RigidBodyCore* b = makeBox(kMotionUnitHalf, Vector3{2, 0, 0}, 3.0f);
    a->setLinearVelocity(Vector3{4, 0, 0});
    b->setLinearVelocity(Vector3{-1, 0, 0});
    const double before = 1.0 * 4.0 + 3.0 * -1.0;
    bool collided = false;
    for (int n = 0; n < 120; ++n) {
        stepOnce(kMotionDt);
        const double momentum =
            double(a->linearVelocity.x) / a->inverseMass + double(b->linearVelocity.x) / b->inverseMass;
        ASSERT_LE(std::fabs(momentum - before), 1e-4 * std::fabs(before)) << "step " << n;
        collided = collided || a->linearVelocity.x < 3.0f;
    }
    EXPECT_TRUE(collided);
    EXPECT_LE(a->linearVelocity.x, b->linearVelocity.x + 1e-4f);
    EXPECT_LT(a->massPose.position.x, b->massPose.position.x);
}

// ---- determinism ----

void stepSceneDispatch(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    auto* dispatcher = static_cast<lowleveltest::ThreadedTaskDispatcher*>(userData);
    if (phase == kDispatchPhaseSubmit) {
        dispatcher->submit(task, taskData);
    } else {
        dispatcher->waitForAll();
    }
}

// A tree root that counts its projection passes and notes where the watched body was at each.
class WatchingTreeRoot final : public JointTreeNode {
public:
    WatchingTreeRoot(RigidBodyCore* rootBody, const RigidBodyCore* watchedBody)
        : JointTreeNode(nullptr, rootBody, nullptr), watched(watchedBody) {}
    void projectSubtree() override { seen.push_back(watched->massPose.position.x); }
    const RigidBodyCore* watched;
    std::vector<float> seen;
};

TEST_F(SceneStepMotionTest, AnIslandsJointTreesAreProjectedOnceAStepAfterEveryBodyWasReadBack) {
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    RigidBodyCore* root = makeBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    // Read back after the root: it is the later actor.
    RigidBodyCore* later = makeBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{10.0f, 0.0f, 0.0f}, 1.0f);
    later->setLinearVelocity(Vector3{1.0f, 0.0f, 0.0f});
    WatchingTreeRoot tree(root, later);
    JointTreeGroup group;
    ASSERT_TRUE(group.trees.pushBack(&tree));
    root->jointGroup = &group;
    constexpr int kSteps = 3;
    for (int step = 1; step <= kSteps; ++step) {
        stepOnce(1.0f / 60.0f);
        ASSERT_EQ(tree.seen.size(), static_cast<size_t>(step));
        EXPECT_EQ(tree.seen.back(), later->massPose.position.x) << "the later body's pose of this step";
        EXPECT_FALSE(root->hasStateFlag(kBodyStateVisited));
    }
    EXPECT_GT(later->massPose.position.x, 10.0f);
    // The group is the test's own.
    root->jointGroup = nullptr;
}

class SceneDeterminismTest : public SceneStepTestScene {
protected:
    // A loose pile: three columns of boxes, each box a little turned and offset, dropped onto a static box;
    // every box's mass pose and velocities after each step. With a nudge step, the first box is pushed
    // sideways (0.01 along x) just before that step.
    testsupport::StepTrace runPile(uint32_t workers, int nudgeStep = 0) {
        makeStepScene(Vector3{0, kMotionG, 0});
        std::unique_ptr<lowleveltest::ThreadedTaskDispatcher> dispatcher;
        if (workers > 1) {
            dispatcher = std::make_unique<lowleveltest::ThreadedTaskDispatcher>(workers);
            LowLevelScene* lowLevel = findSceneByHandle(stepScene->getLowLevelScene());
            lowLevel->setDispatcher(&stepSceneDispatch, dispatcher.get());
            lowLevel->dynamics()->setBodiesPerTask(2);
        }
        makeStaticBox(Vector3{10, 0.5f, 10}, Vector3{0, -0.5f, 0});
        std::vector<RigidBodyCore*> boxes;
        for (int column = 0; column < 3; ++column) {
            for (int level = 0; level < 6; ++level) {
                BodyCoreDescriptor d = boxBodyDescriptor(
                    kMotionUnitHalf,
                    Vector3{float(column) * 1.7f + 0.03f * level, 0.6f + 1.05f * level, 0.02f * column},
                    1.0f + 0.25f * level, true);
                d.globalOrientation = axisAngle(0.3, 1, 0.2, 0.05 * (level + column));
                boxes.push_back(makeBody(d));
                makeBoxShape(boxes.back(), kMotionUnitHalf);
            }
        }
        testsupport::StepTrace trace;
        for (int n = 1; n <= 180; ++n) {
            if (n == nudgeStep) {
                const Vector3 v = boxes[0]->linearVelocity;
                boxes[0]->setLinearVelocity(Vector3{v.x + 0.01f, v.y, v.z});
            }
            stepOnce(kMotionDt);
            testsupport::addRigidBodies(trace.emplace_back(), boxes);
        }
        releaseStepScene();
        return trace;
    }
};

TEST_F(SceneDeterminismTest, TheSameSceneRunTwiceInOneProcessIsBitEqualAfterEveryStep) {
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(runPile(1), runPile(1))));
}

TEST_F(SceneDeterminismTest, ABoxOnlySceneOnOneAndOnFourWorkersIsBitEqualAfterEveryStep) {
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(runPile(1), runPile(4))));
}

TEST_F(SceneDeterminismTest, ARunNudgedBeforeAStepIsReportedToPartAtThatStepBodyAndField) {
    const testsupport::StepDivergence divergence = testsupport::compareStepTraces(runPile(1), runPile(1, 40));
    ASSERT_TRUE(divergence.parted);
    EXPECT_EQ(divergence.step, 40u) << divergence.describe();
    EXPECT_EQ(divergence.body, 0u) << divergence.describe();
    EXPECT_EQ(divergence.field, "pose position.x") << divergence.describe();
    EXPECT_NE(divergence.second, divergence.first);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
