// A scene's stepping: the sub-step rule against its binary32 rendering by scene_substep_reference.py
// (fixed and variable methods, the cap, the accumulator carried from call to call, a quotient far past
// the cap); the step's states (a second simulate without a fetch, an elapsed time below the least step or
// not a number, a fetch without a step, a fetch of the rigid part then of the whole step delivering the
// notifications once, a non-blocking fetch of an unfinished threaded step); free fall at a fixed sub-step
// against the closed form within one step's integrator error; a box at rest on a ground box falling
// asleep and named once by actorsSlept; and bodies bit-equal after each of 300 steps of a falling pile on the
// caller's thread, on the scene's own simulation thread and with 0 and 4 built-in workers.
#include "SceneSubStepReferenceTable.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/SceneStep.h"
#include "support/NullPhysicsActor.h"
#include "support/SdkSceneFixture.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo::physicssdk {

namespace {

// In binary32 this step is 1.666666754e-02f, the same value the reference rows use for 1/60.
constexpr float kSteppingGravity = -9.81f;
constexpr float kSteppingStep = 1.0f / 60.0f;

// Records every notification with the actors it named.
class RecordingStepNotifier final : public SceneStepNotifier {
public:
    bool jointBroken(float, PhysicsJoint*) override { return false; }
    void actorsWoke(PhysicsActor* const* actors, uint32_t count) override {
        // The notification passes only a pointer and a count, so the range is copied for checking
        // after the step. Each call adds one entry, even for an empty range: the outer size counts
        // deliveries and an inner size counts the actors named in one.
        woke.emplace_back(actors, actors + count);
    }
    void actorsSlept(PhysicsActor* const* actors, uint32_t count) override {
        slept.emplace_back(actors, actors + count);
    }
    std::vector<std::vector<PhysicsActor*>> woke;
    std::vector<std::vector<PhysicsActor*>> slept;
};

} // namespace

class SceneSteppingTest : public SdkSceneFixture {
protected:
    SceneDescriptor fallingDescriptor() const {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kSteppingGravity, 0.0f);
        return descriptor;
    }
};

TEST(SceneSubStepsTest, EveryCallMatchesTheBinary32RenderingOfTheRule) {
    for (const substep_reference::SubStepCall& call : substep_reference::kSubStepCalls) {
        SCOPED_TRACE(call.sequence);
        // The rule updates the accumulator through this variable, so it works on a copy of the
        // constant row. Each row brings its own starting value, and one failing row does not
        // disturb the next.
        float accumulator = call.accumulatorBefore;
        // Fixed method by example: at step 1/60, 0.01 elapsed on an accumulator of 0.01 gives
        // 0.02, hence one sub-step and about 0.00333 left over. Half a second holds about 30
        // steps, but a cap of 8 yields 8, and the accumulator is left at one step length, the rest
        // of the time being dropped. Method 1 instead takes the elapsed time as a single sub-step
        // and leaves the accumulator alone.
        const SubStepResult result =
            computeSubSteps(call.elapsed, call.step, call.cap, call.method, accumulator);
        EXPECT_EQ(result.stepLength, call.stepLength);
        EXPECT_EQ(result.count, call.count);
        // Comparing bytes also tells negative zero from positive zero, which a float comparison
        // would treat as equal. Tiny negative remainders such as -3.725290298e-09 are expected
        // results of rounding, not errors.
        EXPECT_EQ(std::memcmp(&accumulator, &call.accumulatorAfter, sizeof(float)), 0)
            << accumulator << " against " << call.accumulatorAfter;
    }
}

TEST(SceneSubStepsTest, AnUndefinedQuotientCountsNoStep) {
    float accumulator = std::numeric_limits<float>::quiet_NaN();
    // A NaN accumulator makes the quotient NaN, and converting NaN to an unsigned integer is
    // undefined in C++, so the count has to be settled as 0 without that conversion.
    EXPECT_EQ(computeSubSteps(kSteppingStep, kSteppingStep, 8, kSubStepMethodFixed, accumulator).count, 0u);
}

TEST_F(SceneSteppingTest, TheStepsStatesRefuseWhatTheyDoNotAllowWithCodeOne) {
    SdkScene* scene = createScene(fallingDescriptor());
    ASSERT_NE(scene, nullptr);
    // NaN compares false with everything, so a check written only as "elapsed below the minimum"
    // would let it through. Zero, a negative time and half the minimum cover the ordinary side of
    // the limit.
    for (float elapsed : {0.0f, -1.0f, kMinElapsedTime * 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(elapsed);
        // The report count is cumulative, so each refusal is measured as a difference: exactly one
        // new report per call.
        const size_t before = reportCount();
        scene->simulate(elapsed);
        EXPECT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        EXPECT_FALSE(scene->isSimulationRunning());
    }
    EXPECT_EQ(scene->getStepCount(), 0u);
    const size_t before = reportCount();
    // The second argument asks to block. With no step pending nothing could ever end the wait, so
    // the call has to return false and report once.
    EXPECT_FALSE(scene->completeStep(kStepStatusFinished, true, nullptr)) << "no step: no endless wait";
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_FALSE(scene->pollStepStatus(kStepStatusFinished, true));
    scene->simulate(kSteppingStep);
    // The first step has not been fetched yet, so this call is refused. The step count stays at 1,
    // and the simulated time checked below stays at one step rather than two.
    scene->simulate(kSteppingStep);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(scene->getStepCount(), 1u);
    EXPECT_FALSE(scene->pollStepStatus(0, true)) << "no status bit asks for nothing";
    EXPECT_TRUE(scene->completeStep(kStepStatusFinished, false, nullptr));
    EXPECT_FALSE(scene->isSimulationRunning());
    EXPECT_EQ(scene->getSubStepCount(), 1u);
    EXPECT_FLOAT_EQ(scene->getTotalSimulatedTime(), kSteppingStep);
}

TEST_F(SceneSteppingTest, FreeFallAtAFixedSubStepFollowsTheClosedFormWithinOneStepsError) {
    SdkScene* scene = createScene(fallingDescriptor());
    ASSERT_NE(scene, nullptr);
    RigidBodyCore* body = addSphereBody(scene->getLowLevelScene(), Vector3{0.0f, 100.0f, 0.0f}, 0.5f);
    ASSERT_NE(body, nullptr);
    const uint32_t steps = 120;
    for (uint32_t i = 0; i < steps; ++i) {
        stepScene(scene, kSteppingStep);
    }
    const double t = steps * static_cast<double>(kSteppingStep);
    const double g = -kSteppingGravity;
    const double closedHeight = 100.0 - 0.5 * g * t * t;
    // One step's integrator error: an explicit or implicit Euler step is off by g dt t / 2 after time t.
    const double stepError = g * kSteppingStep * t;
    // With 120 steps of 1/60, t is 2 s, the closed height is 100 - 19.62 = 80.38 and the tolerance
    // is about 0.327. Updating velocity before position lands near 80.22, about 0.164 away, so the
    // tolerance is twice the expected error.
    EXPECT_NEAR(body->massPose.position.y, closedHeight, stepError);
    EXPECT_NEAR(body->linearVelocity.y, -g * t, g * kSteppingStep);
    EXPECT_EQ(body->massPose.position.x, 0.0f);
    EXPECT_EQ(scene->getStepCount(), steps);
}

TEST_F(SceneSteppingTest, ARestingBoxFallsAsleepAndActorsSleptNamesItOnce) {
    SdkScene* scene = createScene(fallingDescriptor());
    ASSERT_NE(scene, nullptr);
    RecordingStepNotifier notifier;
    scene->setStepNotifier(&notifier);
    addStaticBox(scene->getLowLevelScene(), Vector3{0.0f, -0.5f, 0.0f}, Vector3{10.0f, 0.5f, 10.0f});
    RigidBodyCore* body =
        addBoxBody(scene->getLowLevelScene(), Vector3{0.0f, 0.55f, 0.0f}, Vector3{0.5f, 0.5f, 0.5f});
    ASSERT_NE(body, nullptr);
    NullPhysicsActor actor;
    ASSERT_TRUE(scene->bindLowLevelActor(body, &actor));
    // The loop ends at the first sleep notification. The bound of 300 steps is 5 s of simulated
    // time, so a body that never sleeps fails the test instead of hanging it.
    for (uint32_t i = 0; i < 300 && notifier.slept.empty(); ++i) {
        stepScene(scene, kSteppingStep);
    }
    ASSERT_EQ(notifier.slept.size(), 1u) << "height " << body->massPose.position.y;
    ASSERT_EQ(notifier.slept[0].size(), 1u);
    EXPECT_EQ(notifier.slept[0][0], &actor);
    EXPECT_FALSE(body->isAwake());
    // Half a second more of stepping would expose a notification repeated for a body that is
    // already asleep.
    for (uint32_t i = 0; i < 30; ++i) {
        stepScene(scene, kSteppingStep);
    }
    EXPECT_EQ(notifier.slept.size(), 1u) << "a sleeping body is reported once";
    // The binding was made with the address of a local actor, so it is removed before that actor
    // goes out of scope.
    scene->unbindLowLevelActor(body);
}

TEST_F(SceneSteppingTest, TheRigidPartThenTheWholeStepDeliverTheNotificationsOnce) {
    SdkScene* scene = createScene(fallingDescriptor());
    ASSERT_NE(scene, nullptr);
    RecordingStepNotifier notifier;
    scene->setStepNotifier(&notifier);
    RigidBodyCore* body = addSphereBody(scene->getLowLevelScene(), Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    ASSERT_NE(body, nullptr);
    NullPhysicsActor actor;
    ASSERT_TRUE(scene->bindLowLevelActor(body, &actor));
    // The same low-level actor twice in the list is reported once.
    scene->getLowLevelScene()->wakingActors.pushBack(static_cast<ActorCore*>(body));
    scene->getLowLevelScene()->wakingActors.pushBack(static_cast<ActorCore*>(body));
    scene->simulate(kSteppingStep);
    // Fetching the rigid part delivers the notifications but does not end the step; only the fetch
    // of the finished status below does that.
    EXPECT_TRUE(scene->completeStep(kStepStatusRigidDone, true, nullptr));
    EXPECT_TRUE(scene->isSimulationRunning());
    ASSERT_EQ(notifier.woke.size(), 1u);
    EXPECT_EQ(notifier.woke[0].size(), 1u);
    EXPECT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    EXPECT_EQ(notifier.woke.size(), 1u) << "no second delivery";
    EXPECT_FALSE(scene->isSimulationRunning());
    scene->unbindLowLevelActor(body);
}

TEST_F(SceneSteppingTest, AThreadedStepHoldsTheWriteLockSoSetGravityFromAnotherThreadIsRefused) {
    SceneDescriptor descriptor = fallingDescriptor();
    descriptor.flags = kSceneFlagOwnStepThread;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->hasSimulationThread());
    addSphereBody(scene->getLowLevelScene(), Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    HoldingStepController controller;
    scene->getLowLevelScene()->setStepController(&controller);
    scene->simulate(kSteppingStep);
    // Waiting until the step has entered the controller guarantees that the checks below see a
    // step in progress, instead of racing with its start or end.
    while (!controller.entered.load()) {
    }
    // This fetch must not block: the controller is released further down on this same thread, so
    // waiting here would never end.
    EXPECT_FALSE(scene->completeStep(kStepStatusFinished, false, nullptr)) << "not finished yet";
    EXPECT_FALSE(scene->isWriteAvailable());
    const size_t before = reportCount();
    scene->setGravity(Vector3{0.0f, 3.0f, 0.0f});
    ASSERT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    Vector3 gravity;
    // A refused setter must change neither the scene's own value nor the low-level scene's, so
    // both are read back.
    scene->getGravity(gravity);
    EXPECT_EQ(gravity.y, kSteppingGravity);
    EXPECT_EQ(scene->getLowLevelScene()->getGravity().y, kSteppingGravity);
    // The release has to come before the blocking fetch, which waits for the held step to finish.
    controller.released.store(true);
    EXPECT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    // The controller is a local object, so it is detached once the step is done and before it is
    // destroyed.
    scene->getLowLevelScene()->setStepController(nullptr);
    EXPECT_TRUE(scene->isWriteAvailable());
    scene->setGravity(Vector3{0.0f, 3.0f, 0.0f});
    scene->getGravity(gravity);
    EXPECT_EQ(gravity.y, 3.0f) << "once the step is done the setter applies";
}

namespace {

struct SteppingMode {
    const char* name;
    uint32_t flags;
    uint32_t workers;
};

} // namespace

TEST_F(SceneSteppingTest, ThreeHundredStepsGiveBitEqualBodiesAfterEveryStepOnEveryThreadSetting) {
    const SteppingMode modes[] = {{"caller's thread", 0, 0},
                                  {"own simulation thread", kSceneFlagOwnStepThread, 0},
                                  {"four built-in workers", 0, 4},
                                  {"own thread and four workers", kSceneFlagOwnStepThread, 4}};
    std::vector<testsupport::StepTrace> traces;
    for (const SteppingMode& mode : modes) {
        SCOPED_TRACE(mode.name);
        SceneDescriptor descriptor = fallingDescriptor();
        descriptor.flags = mode.flags;
        descriptor.workerThreadCount = mode.workers;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        addStaticBox(scene->getLowLevelScene(), Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f});
        std::vector<RigidBodyCore*> bodies;
        for (uint32_t i = 0; i < 12; ++i) {
            // Heights run from 0.6 to 12.15 in steps of 1.05, while x cycles through 0, 0.3 and
            // 0.6 and z alternates between 0 and 0.2. Box 5, for example, starts at (0.6, 5.85,
            // 0.2). The offsets make the boxes land off centre on one another.
            const Vector3 position{0.3f * static_cast<float>(i % 3), 0.6f + 1.05f * static_cast<float>(i),
                                   0.2f * static_cast<float>(i % 2)};
            // Bodies are created in the same order in every mode, so equal positions in the lists
            // stand for the same box when traces are compared.
            bodies.push_back(addBoxBody(scene->getLowLevelScene(), position, Vector3{0.5f, 0.5f, 0.5f}));
            ASSERT_NE(bodies.back(), nullptr);
        }
        // This reference is valid only until traces grows again, so it is not kept beyond the
        // current mode.
        testsupport::StepTrace& trace = traces.emplace_back();
        for (uint32_t step = 0; step < 300; ++step) {
            stepScene(scene, kSteppingStep);
            testsupport::addRigidBodies(trace.emplace_back(), bodies);
        }
        releaseShapes();
        // Each mode's scene is released before the next is created, and the comparison runs after
        // all are gone. The traces must therefore hold copied values, not pointers to bodies.
        m_root->releaseScene(scene);
    }
    // Trace 0, the run on the caller's thread, is the baseline. Bitwise agreement of every other
    // mode with it also implies that they agree with one another.
    for (size_t mode = 1; mode < traces.size(); ++mode) {
        SCOPED_TRACE(modes[mode].name);
        EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(traces[0], traces[mode])));
    }
}

} // namespace vireo::physicssdk
