// Whole steps of a low-level scene (broad phase, pair update, dynamics) with exact axis-aligned contacts:
// a box resting on a plane, a stack of ten boxes, two bodies held by a locked six-axis joint, the reported
// contact impulse of a resting box for several pass counts, bit-equal results after every step with the
// default dispatcher and with dispatchers on 1, 2 and 8 threads (the force reports in the same order), a zero
// step that changes nothing, contact force reports, the registered contact entries staying bounded, and the
// pair update's and islands' task split; and a box resting on a larger box through the box-box kernel.
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

#include "LowLevelTestLayer.h"
#include "StepTestWorld.h"
#include "ThreadedTaskDispatcher.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Gravity is handed to each body by addBox, so a test can leave it out by passing a zero vector.
const Vector3 kGravity{0, -9.81f, 0};
constexpr float kWorldStep = 1.0f / 60.0f;

// Adapts the scene's plain callback to a ThreadedTaskDispatcher passed as user data. Every phase
// other than submit counts as the wait, where taskData is not used.
void dispatchThroughThreads(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    auto* dispatcher = static_cast<ThreadedTaskDispatcher*>(userData);
    if (phase == kDispatchPhaseSubmit) {
        dispatcher->submit(task, taskData);
    } else {
        dispatcher->waitForAll();
    }
}

// Mixes linear and angular units, so the figure is only good for comparing with a small bound: it
// is near zero only when the body neither moves nor turns.
float speedOf(const LowLevelBody& body) {
    return std::sqrt(body.linearVelocity.lengthSquared() + body.angularVelocity.lengthSquared());
}

} // namespace

// Each test keeps its StepTestWorld as a local of the test body, so the world is gone before the
// fixture's TearDown shuts the layer down.
class LowLevelStepTest : public LowLevelLayerFixture {};

TEST_F(LowLevelStepTest, ABoxOnAPlaneStaysAtItsHeightAndComesToRest) {
    StepTestWorld world(1);
    world.addGroundPlane(0.0f);
    // The half height 0.5 at y = 0.5 puts the bottom face exactly on the plane, so the height has
    // to hold from the first step, with no settling allowed for.
    LowLevelBody* box = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.5f, 0}, 2.0f, kGravity);
    for (int i = 0; i < 300; ++i) {
        world.step(kWorldStep);
        ASSERT_NEAR(box->position.y, 0.5f, 1e-3f) << "step " << i;
    }
    EXPECT_LT(speedOf(*box), 1e-4f);
    EXPECT_NEAR(box->position.x, 0.0f, 1e-4f);
    EXPECT_EQ(world.pairCount(), 1u);
}

TEST_F(LowLevelStepTest, ABoxOnALargerBoxComesToRestThroughTheBoxBoxKernel) {
    StepTestWorld world(1);
    // Set before the first step, so every box-box contact of this test comes from collideBoxBox.
    // The function is chosen by the two shape kinds, not by the single pair.
    setContactFunction(kShapeKindBox, kShapeKindBox, &collideBoxBox);
    // Its top face is at 0 + 0.5, so a box of half height 0.5 rests with its centre at 1.0, the
    // height checked in the loop. The mass of 0 makes it kinematic.
    world.addBox(Vector3{2.0f, 0.5f, 2.0f}, Vector3{0, 0, 0}, 0.0f, Vector3{0, 0, 0});
    // Sunk 0.001 into the large box, off its centre; the large box is kinematic and stays where it is.
    LowLevelBody* box = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.3f, 0.999f, -0.2f}, 1.0f, kGravity);
    for (int i = 0; i < 300; ++i) {
        world.step(kWorldStep);
        ASSERT_NEAR(box->position.y, 1.0f, 0.03f) << "step " << i;
    }
    EXPECT_LT(speedOf(*box), 1e-3f);
    // The box sits off the large box's centre in both x and z, so contacts that pushed sideways or
    // turned it would show up as drift here.
    EXPECT_NEAR(box->position.x, 0.3f, 1e-3f);
    EXPECT_NEAR(box->position.z, -0.2f, 1e-3f);
    EXPECT_EQ(world.pairCount(), 1u);
}

TEST_F(LowLevelStepTest, AStackOfTenBoxesStandsAThousandSteps) {
    StepTestWorld world(1);
    world.addGroundPlane(0.0f);
    std::vector<LowLevelBody*> boxes;
    // Without impulses carried from step to step, a stack of ten needs many passes for its contacts' impulses
    // to balance; with too few the small turns the passes leave behind add up and the stack leans.
    for (int i = 0; i < 10; ++i) {
        // Centres at 0.5, 1.5 and so on up to 9.5, so the faces meet without gap or overlap. The
        // last argument is the pass count, 128 against a default of 4.
        boxes.push_back(
            world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.5f + i, 0}, 1.0f, kGravity, 128));
    }
    // Only the top box is measured: leaning or sinking anywhere below it moves the top as well.
    const Vector3 start = boxes.back()->position;
    for (int i = 0; i < 1000; ++i) {
        world.step(kWorldStep);
        const Vector3 top = boxes.back()->position;
        Vector3 moved;
        top.subtractInto(moved, start);
        ASSERT_LT(moved.length(), 0.01f) << "step " << i;
    }
}

TEST_F(LowLevelStepTest, TwoBodiesHeldByALockedJointKeepTheirTotalMomentum) {
    StepTestWorld world(1);
    // Four passes, the bodies' default.
    LowLevelBody* a = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{-1, 0, 0}, 2.0f, Vector3{0, 0, 0}, 4);
    LowLevelBody* b =
        world.addBox(Vector3{0.5f, 0.25f, 0.5f}, Vector3{1, 0.5f, 0}, 3.0f, Vector3{0, 0, 0}, 4);
    // The two velocities do not fit a rigid pair, so the joint must exchange impulses from the
    // first step. With no gravity and no ground nothing outside acts on the pair, and the total
    // has to stay.
    a->linearVelocity = Vector3{1.0f, 0.5f, -0.25f};
    a->angularVelocity = Vector3{0.0f, 0.3f, 0.1f};
    b->linearVelocity = Vector3{-0.5f, 0.0f, 0.75f};
    LowLevelSixAxisJointDescriptor joint{};
    joint.body0 = a->handle();
    joint.body1 = b->handle();
    // Both anchors start at the same world point: (-1, 0, 0) + (1, 0.25, 0) and (1, 0.5, 0) + (-1,
    // -0.25, 0) are each (0, 0.25, 0). The joint therefore has no position error to correct at the
    // start.
    joint.frame0 = SixAxisJointFrame{Vector3{1, 0.25f, 0}, Quaternion{0, 0, 0, 1}};
    joint.frame1 = SixAxisJointFrame{Vector3{-1, -0.25f, 0}, Quaternion{0, 0, 0, 1}};
    joint.motion = 0xAAA; // every axis locked
    joint.impulseScale = 1.0f;
    joint.bodyFactor0 = 1.0f;
    joint.bodyFactor1 = 1.0f;
    // The largest float as limit keeps the joint from breaking, which would end the exchange of
    // impulses halfway through the run.
    joint.breakForce = FLT_MAX;
    joint.breakTorque = FLT_MAX;
    joint.driveTargetOrientation = Quaternion{0, 0, 0, 1};
    ASSERT_NE(world.scene->dynamics()->createSixAxisJoint(joint), nullptr);
    // The masses the bodies move with are those of their stored inverse masses.
    const double massA = 1.0 / double(a->inverseMass);
    // One third has no exact float, so this mass comes out slightly off 3.0. The sums are kept in
    // double so that their own rounding stays far below the bound.
    const double massB = 1.0 / double(b->inverseMass);
    auto momentum = [&](int axis) {
        // Reads x, y and z by index from the address of x, which relies on Vector3 holding its
        // three floats side by side in that order.
        const float* va = &a->linearVelocity.x;
        const float* vb = &b->linearVelocity.x;
        return massA * va[axis] + massB * vb[axis];
    };
    double start[3];
    for (int k = 0; k < 3; ++k) {
        start[k] = momentum(k);
    }
    // The start momentum is about (0.5, 1.0, 1.75), of length 2.08, so the bound of 1e-5 of it
    // allows a drift of roughly 2e-5.
    const double size = std::sqrt(start[0] * start[0] + start[1] * start[1] + start[2] * start[2]);
    for (int i = 0; i < 1000; ++i) {
        world.step(kWorldStep);
        double drift = 0;
        for (int k = 0; k < 3; ++k) {
            // Measured against the start and not the step before, so tiny losses that all go the
            // same way add up and are caught.
            drift += (momentum(k) - start[k]) * (momentum(k) - start[k]);
        }
        ASSERT_LE(std::sqrt(drift), 1e-5 * size) << "step " << i;
    }
    // The joint holds: the two anchors stay together in the world.
    auto anchorInWorld = [](const LowLevelBody& body, const Vector3& local) {
        Matrix3x3 rotation;
        rotation.fromQuaternion(body.orientation);
        Vector3 world;
        // The turn comes before the shift: the anchor is given relative to the body's centre, and
        // adding the position first would swing it about the world's origin.
        rotation.transformInto(local, world);
        world.addInPlace(body.position);
        return world;
    };
    Vector3 gap;
    // Two bodies flying apart would keep their momentum too, so the test also needs the anchors to
    // have stayed together.
    anchorInWorld(*a, Vector3{1, 0.25f, 0}).subtractInto(gap, anchorInWorld(*b, Vector3{-1, -0.25f, 0}));
    EXPECT_LT(gap.length(), 0.01f);
}

TEST_F(LowLevelStepTest, AReportedRestingImpulsePerStepIsTheWeightTimesTheStepForAnyPassCount) {
    for (const uint32_t passes : {1u, 4u, 8u}) {
        // A world of its own for each pass count, so no run starts from poses or impulses an
        // earlier one left.
        StepTestWorld world(1);
        // Filled in before the first step, since the pair is made from this template during a
        // broad-phase update.
        world.pairTemplate.feedback = 1;
        world.addGroundPlane(0.0f);
        const float mass = 2.0f;
        world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.5f, 0}, mass, kGravity, passes);
        for (int i = 0; i < 200; ++i) {
            world.step(kWorldStep);
            if (i < 60) {
                continue; // settling
            }
            double sum = 0;
            world.forEachPair([&](PairRecord& pair) {
                std::vector<LowLevelHandle> handles(pair.contactPointCount());
                // The handle values are not read here; the sum below goes through the manifold's
                // entries by index.
                pair.buildContactPointHandles(handles.data());
                for (uint32_t p = 0; p < pair.contactPointCount(); ++p) {
                    sum += pair.manifold()->entryAt(p).normalImpulse().x;
                }
            });
            // For 2 kg this is 2 x 9.81 / 60 = 0.327, summed over all contact points and allowed
            // to be 0.1 percent off. The same figure must come out of one pass and of eight.
            const double expected = double(mass) * 9.81 * kWorldStep;
            ASSERT_NEAR(sum, expected, 1e-3 * expected) << passes << " passes, step " << i;
        }
    }
}

namespace {

// Compared as raw bytes with memcmp, so it has to stay free of padding: padding bytes may differ
// between two equal states.
struct BodyState {
    Vector3 position;
    Quaternion orientation;
    Vector3 linear;
    Vector3 angular;
};

// Stacks, lone falling boxes and a jointed pair, stepped 150 times; the state of every body after every
// step and the last step's reports (as a set, and in the order the scene lists them).
struct SceneRun {
    // One entry per step, holding the bodies in the order in which they were created.
    testsupport::StepTrace trace;
    // The set answers whether the same pairs were reported, whatever their order; the vector below
    // keeps the order for the test that checks it.
    std::set<std::pair<LowLevelHandle, LowLevelHandle>> reports;
    std::vector<std::pair<LowLevelHandle, LowLevelHandle>> reportOrder;
};

// Every call builds the same world in the same order, so handles of two runs can be compared
// directly. A null dispatcher leaves the scene's default one in place. The world is local, so a
// dispatcher passed in outlives it.
SceneRun runBusyScene(ThreadedTaskDispatcher* dispatcher) {
    StepTestWorld world(2);
    if (dispatcher != nullptr) {
        world.scene->setDispatcher(&dispatchThroughThreads, dispatcher);
        // The scene has 4 x 5 + 12 = 32 boxes, few enough to fit one run of 32 bodies. Runs of 4
        // spread the islands over several tasks, so the threads really share the work.
        world.scene->dynamics()->setBodiesPerTask(4);
    }
    world.addGroundPlane(0.0f);
    std::vector<LowLevelBody*> bodies;
    for (int stack = 0; stack < 4; ++stack) {
        for (int i = 0; i < 5; ++i) {
            // Each box starts 0.01 above the one below and shifted by 0.1 in x and 0.05 in z, so
            // the stacks land off centre and the contacts have turning to resist. At 3.0 apart the
            // stacks start clear of each other.
            bodies.push_back(world.addBox(Vector3{0.5f, 0.5f, 0.5f},
                                          Vector3{3.0f * stack + 0.1f * i, 0.5f + 1.01f * i, 0.05f * i}, 1.0f,
                                          kGravity));
            // A resting box of mass 1 presses with 9.81 / 60 = 0.16 per step, so its weight alone
            // passes 0.05.
            bodies.back()->reportThreshold = 0.05f;
        }
    }
    for (int i = 0; i < 12; ++i) {
        // The bottoms start between 0.6 and 3.9 above the ground, so the boxes land at different
        // steps and the set of islands keeps changing during the run.
        bodies.push_back(world.addBox(Vector3{0.3f, 0.2f, 0.4f},
                                      Vector3{-4.0f - 1.5f * i, 0.8f + 0.3f * i, 2.0f}, 0.5f + 0.1f * i,
                                      kGravity));
        bodies.back()->angularVelocity = Vector3{0.1f * i, 0.0f, 0.0f};
    }
    LowLevelSixAxisJointDescriptor joint{};
    // The last two boxes are at x = -20.5 and -19, so both anchors lie at x = -19.75, but at
    // heights 4.1 and 3.8. The joint begins 0.3 out of place and has an error to work on at once.
    joint.body0 = bodies[bodies.size() - 1]->handle();
    joint.body1 = bodies[bodies.size() - 2]->handle();
    joint.frame0 = SixAxisJointFrame{Vector3{0.75f, 0, 0}, Quaternion{0, 0, 0, 1}};
    joint.frame1 = SixAxisJointFrame{Vector3{-0.75f, 0, 0}, Quaternion{0, 0, 0, 1}};
    // In binary 10 10 10, the lower half of the 0xAAA that locks all six axes; the zero upper half
    // leaves the turning free.
    joint.motion = 0x2A; // linear axes locked, the angular ones free
    joint.impulseScale = 1.0f;
    joint.bodyFactor0 = 1.0f;
    joint.bodyFactor1 = 1.0f;
    joint.breakForce = FLT_MAX;
    joint.breakTorque = FLT_MAX;
    joint.driveTargetOrientation = Quaternion{0, 0, 0, 1};
    world.scene->dynamics()->createSixAxisJoint(joint);
    SceneRun run;
    for (int i = 0; i < 150; ++i) {
        world.step(kWorldStep);
        testsupport::addLowLevelBodies(run.trace.emplace_back(), bodies);
    }
    // The scene writes two handles per report into one flat array, so it needs twice the count,
    // and the loop below takes the entries in steps of two.
    std::vector<LowLevelHandle> pairs(2 * world.scene->getForceReportCount());
    world.scene->getForceReports(pairs.data());
    for (size_t i = 0; i < pairs.size(); i += 2) {
        run.reports.insert({pairs[i], pairs[i + 1]});
        run.reportOrder.emplace_back(pairs[i], pairs[i + 1]);
    }
    return run;
}

} // namespace

TEST_F(LowLevelStepTest,
       DispatchersOnOneTwoAndEightThreadsGiveTheDefaultDispatchersResultsBitForBitAfterEveryStep) {
    const SceneRun inline_ = runBusyScene(nullptr);
    // Two empty sets would agree as well, so the comparison of reports means something only if
    // this run has some.
    ASSERT_FALSE(inline_.reports.empty()) << "the stacks press on the ground past their thresholds";
    for (const uint32_t threads : {1u, 2u, 8u}) {
        ThreadedTaskDispatcher dispatcher(threads);
        const SceneRun run = runBusyScene(&dispatcher);
        // Without this check a scene that ignored the dispatcher would pass, since it would simply
        // repeat the default run.
        EXPECT_GT(dispatcher.submitted(), 0u);
        // The traces hold every step, so runs that differ for a while and then settle into the
        // same rest are still told apart.
        EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(inline_.trace, run.trace)))
            << threads << " threads";
        EXPECT_EQ(run.reports, inline_.reports) << threads << " threads";
    }
}

TEST_F(LowLevelStepTest, ForceReportsAreListedInTheDefaultDispatchersOrderWhicheverThreadsSolvedTheIslands) {
    const SceneRun inline_ = runBusyScene(nullptr);
    ASSERT_GT(inline_.reportOrder.size(), 2u) << "several islands press past their thresholds";
    for (const uint32_t threads : {2u, 8u}) {
        // Thread timing changes from run to run, so an order that depended on which island
        // finished first could match once by luck; three tries make that less likely.
        for (int repeat = 0; repeat < 3; ++repeat) {
            ThreadedTaskDispatcher dispatcher(threads);
            EXPECT_EQ(runBusyScene(&dispatcher).reportOrder, inline_.reportOrder) << threads << " threads";
        }
    }
}

TEST_F(LowLevelStepTest, AZeroStepChangesNoPoseOrVelocity) {
    StepTestWorld world(1);
    world.addGroundPlane(0.0f);
    LowLevelBody* box = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 1.5f, 0}, 2.0f, kGravity);
    // One body sunk 0.01 into the plane and one in free fall: after 20 steps the falling one has
    // dropped about 0.57 of its 1.0 clearance, so the zero step meets a body in contact and a body
    // moving at about 3.3 per second.
    LowLevelBody* resting = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{3, 0.49f, 0}, 2.0f, kGravity);
    for (int i = 0; i < 20; ++i) {
        world.step(kWorldStep);
    }
    const BodyState before[2] = {
        {box->position, box->orientation, box->linearVelocity, box->angularVelocity},
        {resting->position, resting->orientation, resting->linearVelocity, resting->angularVelocity}};
    // Negative zero equals zero in a comparison, yet one divided by it is negative infinity, so it
    // gets a step of its own.
    for (const float zero : {0.0f, -0.0f}) {
        world.step(zero);
        const BodyState after[2] = {
            {box->position, box->orientation, box->linearVelocity, box->angularVelocity},
            {resting->position, resting->orientation, resting->linearVelocity, resting->angularVelocity}};
        // Compares bits, so even a velocity component that turned from 0 into -0 would fail, which
        // a comparison with == would let pass.
        EXPECT_EQ(std::memcmp(before, after, sizeof(before)), 0);
    }
}

TEST_F(LowLevelStepTest, ABodyPressingPastItsThresholdIsReportedWithTheWorld) {
    StepTestWorld world(1);
    world.addGroundPlane(0.0f);
    LowLevelBody* heavy = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.5f, 0}, 10.0f, kGravity);
    LowLevelBody* light = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{5, 0.5f, 0}, 0.1f, kGravity);
    // Per step the heavy box presses with 10 g dt (about 1.6) and the light one with 0.016.
    heavy->reportThreshold = 1.0f;
    light->reportThreshold = 1.0f;
    for (int i = 0; i < 30; ++i) {
        world.step(kWorldStep);
    }
    ASSERT_EQ(world.scene->getForceReportCount(), 1u);
    LowLevelHandle pair[2];
    world.scene->getForceReports(pair);
    // The plane belongs to the world, which is reported as handle 0. Sets are compared because the
    // test does not depend on which of the two comes first.
    EXPECT_EQ(std::set<LowLevelHandle>({pair[0], pair[1]}), std::set<LowLevelHandle>({heavy->handle(), 0u}));
}

TEST_F(LowLevelStepTest, RegisteredContactEntriesStayBoundedOverTenThousandRestingSteps) {
    StepTestWorld world(1);
    world.pairTemplate.feedback = 1;
    world.addGroundPlane(0.0f);
    world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.5f, 0}, 1.0f, kGravity);
    uint32_t most = 0;
    for (int i = 0; i < 10000; ++i) {
        world.step(kWorldStep);
        world.forEachPair([&](PairRecord& pair) {
            // Handles are built anew after every step, as a caller reading the contacts would do.
            // If the entries registered for them were never dropped, even one point per step would
            // bring the count to 10000.
            std::vector<LowLevelHandle> handles(pair.manifold()->pointCount);
            pair.manifold()->buildPointHandles(handles.data());
            for (const LowLevelHandle handle : handles) {
                // A failed ASSERT inside the lambda leaves only the lambda; the stepping loop goes
                // on.
                ASSERT_NE(handle, 0u);
            }
        });
        // Read after the handles are built, so this step's entries are part of the count.
        most = std::max(most, world.scene->dynamics()->externalEntries().count());
    }
    EXPECT_LE(most, 8u) << "one step's points at most";
}

namespace {

// Atomic because contact functions run within pair tasks, and a threaded dispatcher may put those
// on several threads.
std::atomic<uint32_t> g_countedCalls{0};

// Passes everything on to planeBoxContacts and returns its answer, so the step behaves as usual
// while the calls are counted.
bool countedPlaneBoxContacts(const ShapeRecord& a, const ShapeRecord& b, const ShapePose& poseA,
                             const ShapePose& poseB, ContactSink& manifold,
                             const NarrowPhaseContext& context) {
    ++g_countedCalls;
    return planeBoxContacts(a, b, poseA, poseB, manifold, context);
}

} // namespace

TEST_F(LowLevelStepTest, APairIsRecomputedOnlyWhenItsBodiesMovedOrItsObjectsChanged) {
    StepTestWorld world(1);
    // Plane first, box second: the order of the kinds must match the order in which
    // planeBoxContacts takes its shapes.
    setContactFunction(kShapeKindPlane, kShapeKindBox, &countedPlaneBoxContacts);
    world.addGroundPlane(0.0f);
    // A kinematic box (no mass, no velocity) on the plane: it never moves.
    LowLevelBody* box = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.49f, 0}, 0.0f, kGravity);
    // Reset after the set-up, so the count begins with the first step.
    g_countedCalls = 0;
    world.step(kWorldStep);
    EXPECT_EQ(g_countedCalls.load(), 1u) << "a new pair is computed on its first update";
    uint32_t gained = 0;
    uint32_t lost = 0;
    world.scene->getTouchCounts(&gained, &lost);
    EXPECT_EQ(gained, 1u);
    EXPECT_EQ(lost, 0u);
    for (int i = 0; i < 5; ++i) {
        world.step(kWorldStep);
    }
    EXPECT_EQ(g_countedCalls.load(), 1u) << "nothing moved or changed";
    world.scene->getTouchCounts(&gained, &lost);
    // The counts cover the latest update only: the box still touches the plane, but nothing was
    // gained or lost in this step. Both are unsigned, so one sum checks the two.
    EXPECT_EQ(gained + lost, 0u);
    box->linearVelocity = Vector3{0, 3.0f, 0};
    // The solver's copy is set along with the body's velocity so that both agree when the step
    // starts. At 3 per second the box rises 0.05 a step, taking its bottom from -0.01 to 0.04.
    box->solverLinearVelocity = box->linearVelocity;
    world.step(kWorldStep); // moves the box up: its pair is due at the next update
    world.step(kWorldStep);
    EXPECT_GE(g_countedCalls.load(), 2u);
    // Puts the usual functions back, as the table is not tied to this world. The checks above are
    // all EXPECT, which go on after a failure; an ASSERT could return before this line and leave
    // the counting function installed.
    installAxisAlignedContactFunctions();
}

TEST_F(LowLevelStepTest, ADispatcherGetsPairTasksOfThirtyTwoPairs) {
    StepTestWorld world(1);
    ThreadedTaskDispatcher dispatcher(2);
    world.scene->setDispatcher(&dispatchThroughThreads, &dispatcher);
    // 70 pairs of boxes side by side, each pair far from the others, in no gravity.
    for (int i = 0; i < 70; ++i) {
        // Within a pair the centres are 0.79 apart and the half widths add up to 0.8, an overlap
        // of 0.01. The next pair begins 1.41 further on, so exactly 70 pairs arise.
        world.addBox(Vector3{0.4f, 0.4f, 0.4f}, Vector3{3.0f * i, 0, 0}, 1.0f, Vector3{0, 0, 0});
        world.addBox(Vector3{0.4f, 0.4f, 0.4f}, Vector3{3.0f * i + 0.79f, 0, 0}, 1.0f, Vector3{0, 0, 0});
    }
    world.step(kWorldStep); // the pairs are made in this step's broad-phase update
    ASSERT_EQ(world.pairCount(), 70u);
    // The dispatcher's figure is a running total that already includes the whole step above, so
    // only the difference is checked. Calling updatePairs alone keeps other operations' tasks out
    // of it.
    const uint64_t before = dispatcher.submitted();
    world.scene->releaseTask(world.scene->updatePairs(kWorldStep));
    EXPECT_EQ(dispatcher.submitted() - before, 3u) << "32, 32 and 6 pairs";
    uint32_t gained = 0;
    world.scene->getTouchCounts(&gained, nullptr);
    EXPECT_EQ(gained, 0u) << "touching since the first update";
}

TEST_F(LowLevelStepTest, ADispatcherGetsIslandTasksOfAtLeastTheBodiesPerTask) {
    struct Case {
        uint32_t lone;
        uint32_t joinedPairs;
        uint64_t tasks;
    };
    // 100 one-body islands in runs of 32 bodies: 32, 32, 32 and 4. Two bodies joined by a joint are one
    // island: the 10 lone bodies (made first, so first by address) and 11 joined pairs reach 32 bodies, the
    // 9 pairs left are the last run.
    for (const Case c : {Case{100, 0, 4}, Case{10, 20, 2}}) {
        StepTestWorld world(1);
        ThreadedTaskDispatcher dispatcher(3);
        world.scene->setDispatcher(&dispatchThroughThreads, &dispatcher);
        for (uint32_t i = 0; i < c.lone; ++i) {
            // Boxes 0.8 wide at a spacing of 2.0, with no ground in this world, so no contact
            // joins two of them into one island.
            world.addBox(Vector3{0.4f, 0.4f, 0.4f}, Vector3{2.0f * i, 50.0f, 0}, 1.0f, kGravity);
        }
        for (uint32_t i = 0; i < c.joinedPairs; ++i) {
            LowLevelBody* first =
                world.addBox(Vector3{0.2f, 0.2f, 0.2f}, Vector3{2.0f * i, 80.0f, 0}, 1.0f, kGravity);
            LowLevelBody* second =
                world.addBox(Vector3{0.2f, 0.2f, 0.2f}, Vector3{2.0f * i, 81.0f, 0}, 1.0f, kGravity);
            LowLevelSixAxisJointDescriptor joint{};
            joint.body0 = first->handle();
            joint.body1 = second->handle();
            // The anchors meet at 80 + 0.5 = 81 - 0.5. The boxes themselves are 0.6 apart, so the
            // joint alone makes the two one island.
            joint.frame0 = SixAxisJointFrame{Vector3{0, 0.5f, 0}, Quaternion{0, 0, 0, 1}};
            joint.frame1 = SixAxisJointFrame{Vector3{0, -0.5f, 0}, Quaternion{0, 0, 0, 1}};
            joint.motion = 0x2A;
            joint.impulseScale = 1.0f;
            joint.bodyFactor0 = 1.0f;
            joint.bodyFactor1 = 1.0f;
            joint.driveTargetOrientation = Quaternion{0, 0, 0, 1};
            ASSERT_NE(world.scene->dynamics()->createSixAxisJoint(joint), nullptr);
        }
        // The broad phase is updated before the total is read, and the pair update is left out, so
        // the difference holds the tasks of simulate alone.
        world.scene->releaseTask(world.scene->updateBroadPhase());
        const uint64_t before = dispatcher.submitted();
        world.scene->releaseTask(world.scene->simulate(kWorldStep));
        EXPECT_EQ(dispatcher.submitted() - before, c.tasks) << c.lone << " lone bodies";
        // One root per island: 100 in the first case, 10 + 20 = 30 in the second, where each
        // joined pair counts once.
        EXPECT_EQ(world.scene->dynamics()->islandRoots().count, c.lone + c.joinedPairs);
    }
}

TEST_F(LowLevelStepTest, ChangedPairsNameThePairsThatStartedAndStoppedTouchingAndADeactivatedPairIsSkipped) {
    StepTestWorld world(1);
    world.pairTemplate.userValue = 77;
    world.addGroundPlane(0.0f);
    LowLevelBody* box = world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.6f, 0}, 1.0f, kGravity);
    PairRecord* pair = nullptr;
    uint32_t gained = 0;
    uint32_t lost = 0;
    // Stops at the first step that reports a touch, because the counts and the changed pairs
    // belong to the latest update and would be gone after another step. The box has 0.1 to fall,
    // about 9 steps, well within the 30.
    for (int i = 0; i < 30 && gained == 0; ++i) {
        world.step(kWorldStep);
        world.scene->getTouchCounts(&gained, &lost);
    }
    ASSERT_EQ(gained, 1u) << "the box lands";
    world.forEachPair([&](PairRecord& p) { pair = &p; });
    ASSERT_NE(pair, nullptr);
    // Each changed pair takes two places, its handle and then the template's user value. Room for
    // one pair is enough, as the count was just checked to be 1.
    LowLevelHandle started[2] = {0, 0};
    LowLevelHandle stopped[2] = {0, 0};
    world.scene->getChangedPairs(started, stopped);
    EXPECT_EQ(started[0], pair->handle());
    EXPECT_EQ(started[1], 77u);
    EXPECT_EQ(lowLevelHandleType(started[0]), kLowLevelTypePair);

    // Thrown up, the box leaves the plane's contact distance: the pair stops touching.
    box->linearVelocity = Vector3{0, 5.0f, 0};
    for (int i = 0; i < 10 && lost == 0; ++i) {
        world.step(kWorldStep);
        world.scene->getTouchCounts(&gained, &lost);
    }
    ASSERT_EQ(lost, 1u);
    world.scene->getChangedPairs(started, stopped);
    EXPECT_EQ(stopped[0], pair->handle());
    EXPECT_FALSE(pair->touching());

    // A deactivated pair is left out of the pair update: the box falls through the plane.
    pair->deactivate();
    // The pair update goes by these bits, indexed by the pair's place in its pool, so a cleared
    // bit is what leaves the pair out.
    EXPECT_FALSE(world.scene->activePairs().test(pair->poolIndex()));
    for (int i = 0; i < 120; ++i) {
        world.step(kWorldStep);
    }
    // Under gravity alone, a box thrown up at 5 is back at its starting height after about 61
    // steps, so 120 more steps take it far below -1. Contacts still at work would hold it near
    // 0.5.
    EXPECT_LT(box->position.y, -1.0f);
    EXPECT_EQ(pair->contactPointCount(), 0u);
}
