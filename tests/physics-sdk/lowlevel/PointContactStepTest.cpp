// Covers whole steps of boxes resting on a static box through the box-box kernel: after warm-up a steady
// scene allocates nothing per step through the low-level allocation hook, with patch contacts and with
// per-point contacts, the stacks and lone boxes standing still at their resting heights; per-point pairs
// stepped inline and on 1 and 4 worker threads give bodies, contacts and pair words bit-equal after every
// step; a resting box's applied impulses, read through its contact-point handles, sum to its weight times the
// step; a kernel finds the record it placed for its pair in the updating thread's ring at the pair's next
// update.

#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/contact/PointContactStore.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

#include "LowLevelTestLayer.h"
#include "StepTestWorld.h"
#include "ThreadedTaskDispatcher.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::physicssdk::lowleveltest::pointsteptest {
namespace {

const Vector3 kStepGravity{0, -9.81f, 0};
constexpr float kRestStep = 1.0f / 60.0f;

void dispatchOnThreads(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* userData) {
    auto* dispatcher = static_cast<ThreadedTaskDispatcher*>(userData);
    if (phase == kDispatchPhaseSubmit) {
        dispatcher->submit(task, taskData);
    } else {
        dispatcher->waitForAll();
    }
}

// The box-box kernel in the table for the test, the table's earlier entry back afterwards.
class BoxBoxKernelInstalled {
public:
    BoxBoxKernelInstalled() : m_before(contactFunction(kShapeKindBox, kShapeKindBox)) {
        setContactFunction(kShapeKindBox, kShapeKindBox, &collideBoxBox);
    }
    ~BoxBoxKernelInstalled() { setContactFunction(kShapeKindBox, kShapeKindBox, m_before); }
    BoxBoxKernelInstalled(const BoxBoxKernelInstalled&) = delete;
    BoxBoxKernelInstalled& operator=(const BoxBoxKernelInstalled&) = delete;

private:
    NarrowPhaseFunction m_before;
};

// A static 20 x 1 x 20 ground box with its top at y = 0, two stacks of three unit boxes and three lone
// boxes, slightly apart and turned, all dropped from 1 cm.
std::vector<LowLevelBody*> buildRestingScene(StepTestWorld& world) {
    LowLevelShapeDescriptor ground;
    ground.kind = kShapeKindBox;
    ground.values[0] = 10.0f;
    ground.values[1] = 0.5f;
    ground.values[2] = 10.0f;
    world.addObject(world.scene->createShape(ground), nullptr, Vector3{0, -0.5f, 0});
    std::vector<LowLevelBody*> bodies;
    for (int stack = 0; stack < 2; ++stack) {
        for (int i = 0; i < 3; ++i) {
            bodies.push_back(world.addBox(Vector3{0.5f, 0.5f, 0.5f},
                                          Vector3{3.0f * stack + 0.02f * i, 0.51f + 1.01f * i, -0.01f * i},
                                          1.0f, kStepGravity));
        }
    }
    for (int i = 0; i < 3; ++i) {
        bodies.push_back(world.addBox(Vector3{0.4f, 0.25f, 0.3f}, Vector3{-3.0f - 1.5f * i, 0.26f, 2.0f},
                                      0.5f + 0.2f * i, kStepGravity));
    }
    return bodies;
}

// The updates the counting kernel found recorded in the pair's ring record, at its last update.
uint32_t g_recordedUpdates = 0;

// The box-box kernel behind a kernel that keeps the number of its updates of a pair in the pair's record in
// the calling thread's ring: each update reads the count back through the pair's cache reference and places
// the next count as the pair's new record.
bool countingBoxBoxKernel(const ShapeRecord& shape0, const ShapeRecord& shape1, const ShapePose& pose0,
                          const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& context) {
    uint32_t count = 0;
    if (const void* record = context.cacheRing->resolve(context.pairCache->record)) {
        std::memcpy(&count, record, sizeof(count));
    }
    g_recordedUpdates = ++count;
    context.pairCache->record = context.cacheRing->allocate(sizeof(count), &count, nullptr);
    return collideBoxBox(shape0, shape1, pose0, pose1, sink, context);
}

// Every body's pose and velocities after a step, then each pair's word and persistent contacts (the pairs
// numbered after the bodies, in the world's pair order).
void recordPerPointStep(StepTestWorld& world, const std::vector<LowLevelBody*>& bodies,
                        testsupport::StepState& state) {
    testsupport::addLowLevelBodies(state, bodies);
    uint32_t index = uint32_t(bodies.size());
    world.forEachPair([&](const PairRecord& pair) {
        uint32_t word = pair.contactCache.pairWord;
        float wordBits;
        std::memcpy(&wordBits, &word, sizeof wordBits);
        state.add(index, "pair word", wordBits);
        const PointContactStore* store = pair.pointStore();
        for (uint32_t i = 0; i < store->persistent.count; ++i) {
            const PersistentContact& c = store->persistent[i];
            const std::string contact = "contact " + std::to_string(i) + " ";
            state.addVector(index, contact + "point", c.point);
            state.addVector(index, contact + "local point A", c.localPointA);
            state.add(index, contact + "separation", c.separation);
            state.add(index, contact + "drift 1", c.drift1);
            state.add(index, contact + "drift 2", c.drift2);
            state.addQuaternion(index, contact + "frame", c.frame);
        }
        ++index;
    });
}

// The scene's state after each of its steps.
testsupport::StepTrace runPerPointScene(ThreadedTaskDispatcher* dispatcher, size_t* contactCount = nullptr) {
    StepTestWorld world(3);
    BoxBoxKernelInstalled kernel;
    world.pairTemplate.switch2 = 1;
    if (dispatcher != nullptr) {
        world.scene->setDispatcher(&dispatchOnThreads, dispatcher);
        world.scene->dynamics()->setBodiesPerTask(2);
    }
    const std::vector<LowLevelBody*> bodies = buildRestingScene(world);
    testsupport::StepTrace trace;
    for (int i = 0; i < 120; ++i) {
        world.step(kRestStep);
        recordPerPointStep(world, bodies, trace.emplace_back());
    }
    if (contactCount != nullptr) {
        *contactCount = 0;
        world.forEachPair(
            [&](const PairRecord& pair) { *contactCount += pair.pointStore()->persistent.count; });
    }
    return trace;
}

} // namespace

class PointContactStepTest : public LowLevelLayerFixture {};

TEST_F(PointContactStepTest, ASteadySceneOfRestingBoxesAllocatesNothingPerStepAfterWarmUp) {
    for (const uint32_t perPoint : {0u, 1u}) {
        StepTestWorld world(3);
        BoxBoxKernelInstalled kernel;
        world.pairTemplate.switch2 = perPoint;
        const std::vector<LowLevelBody*> bodies = buildRestingScene(world);
        // Both stores let each contact settle one contact distance deep: a box of a stack rests that much
        // lower than the box below it, the lone boxes one contact distance into the ground.
        const float depth = world.pairTemplate.contactDistance;
        std::vector<float> restHeights;
        for (int stack = 0; stack < 2; ++stack) {
            for (int i = 0; i < 3; ++i) {
                restHeights.push_back(0.5f + 1.0f * i - depth * (i + 1));
            }
        }
        for (int i = 0; i < 3; ++i) {
            restHeights.push_back(0.25f - depth);
        }
        for (int i = 0; i < 200; ++i) {
            world.step(kRestStep);
        }
        ASSERT_GT(world.pairCount(), 0u);
        const int64_t before = CountingHooks::allocations.load();
        for (int i = 0; i < 100; ++i) {
            world.step(kRestStep);
        }
        EXPECT_EQ(CountingHooks::allocations.load() - before, 0)
            << (perPoint != 0 ? "per-point" : "patch") << " contacts";
        for (size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_NEAR(bodies[i]->position.y, restHeights[i], 0.005f) << "box " << i;
            EXPECT_LT(bodies[i]->linearVelocity.length(), 0.05f) << "box " << i;
        }
    }
}

TEST_F(PointContactStepTest, ARestingBoxsAppliedImpulsesSumToItsWeightTimesTheStep) {
    StepTestWorld world(3);
    BoxBoxKernelInstalled kernel;
    world.pairTemplate.switch2 = 1;
    world.pairTemplate.feedback = 1;
    LowLevelShapeDescriptor ground;
    ground.kind = kShapeKindBox;
    ground.values[0] = ground.values[1] = ground.values[2] = 5.0f;
    world.addObject(world.scene->createShape(ground), nullptr, Vector3{0, -5.0f, 0});
    const float mass = 2.0f;
    world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.49f, 0}, mass, kStepGravity);
    for (int i = 0; i < 200; ++i) {
        world.step(kRestStep);
    }
    ASSERT_EQ(world.pairCount(), 1u);
    world.forEachPair([&](PairRecord& pair) {
        PointContactStore& store = *pair.pointStore();
        ASSERT_EQ(store.persistent.count, 4u) << "the four lower corners";
        std::vector<LowLevelHandle> values(store.persistent.count);
        store.buildHandles(values.data());
        // Every contact shares the ground's normal and so one frame: the tangential impulses, which hold the
        // anchors, cancel out on a box at rest.
        double normal = 0, tangent1 = 0, tangent2 = 0;
        for (uint32_t i = 0; i < store.persistent.count; ++i) {
            const Vector3 impulse = resolveContactPointHandle(*world.scene, values[i])->getAppliedImpulse();
            normal += impulse.x;
            tangent1 += impulse.y;
            tangent2 += impulse.z;
        }
        EXPECT_NEAR(normal, mass * 9.81 / 60.0, 1e-3);
        EXPECT_NEAR(tangent1, 0.0, 1e-4);
        EXPECT_NEAR(tangent2, 0.0, 1e-4);
    });
}

TEST_F(PointContactStepTest, PerPointBoxPairsOnOneAndFourWorkerThreadsGiveContactsBitEqualAfterEveryStep) {
    size_t contacts = 0;
    const testsupport::StepTrace inlined = runPerPointScene(nullptr, &contacts);
    ASSERT_GT(contacts, 0u);
    for (const uint32_t threads : {1u, 4u}) {
        ThreadedTaskDispatcher dispatcher(threads);
        const testsupport::StepTrace run = runPerPointScene(&dispatcher);
        EXPECT_GT(dispatcher.submitted(), 0u);
        EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(inlined, run)))
            << threads << " threads";
    }
}

TEST_F(PointContactStepTest, AKernelFindsThePairsRecordInTheThreadsRingAtEveryUpdate) {
    for (const uint32_t perPoint : {0u, 1u}) {
        SCOPED_TRACE(perPoint != 0 ? "per-point contacts" : "patch contacts");
        StepTestWorld world(3);
        const NarrowPhaseFunction before = contactFunction(kShapeKindBox, kShapeKindBox);
        setContactFunction(kShapeKindBox, kShapeKindBox, &countingBoxBoxKernel);
        world.pairTemplate.switch2 = perPoint;
        LowLevelShapeDescriptor ground;
        ground.kind = kShapeKindBox;
        ground.values[0] = 10.0f;
        ground.values[1] = 0.5f;
        ground.values[2] = 10.0f;
        world.addObject(world.scene->createShape(ground), nullptr, Vector3{0, -0.5f, 0});
        world.addBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0.49f, 0}, 1.0f, kStepGravity);
        g_recordedUpdates = 0;
        constexpr uint32_t kSteps = 50;
        for (uint32_t i = 0; i < kSteps; ++i) {
            world.step(kRestStep);
        }
        setContactFunction(kShapeKindBox, kShapeKindBox, before);
        ASSERT_EQ(world.pairCount(), 1u);
        // The box touches the ground from the first step on: one update of the pair each step.
        EXPECT_EQ(g_recordedUpdates, kSteps);
    }
}

} // namespace vireo::physicssdk::lowleveltest::pointsteptest
