// The scene's effectors: an effector created through the scene's registry has its kernel's work run in the
// scene's step - an item within the batch budget and one over it, each once - with the step's sub-step
// length as both values, on the caller's thread, with the built-in scheduler's workers and on the
// scheduler the descriptor names; the scale table's row and column ids come from the scene's id pools;
// each kernel with an instance in the scene (made by its first step work) runs its per-step update once
// in each simulate, before the step, with its own instance, and only the first kernel of the tuned kind
// receives the SDK's kernel tuning parameter (97) after them.
#include "physics-sdk/objects/SceneEffectors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Each effector hands in one item whose cost is its value word 0; a run counts itself.
class CountingKernel final : public EffectorKernel {
public:
    uint32_t getKind() const override { return 3; }
    void* createInstance(uint32_t) override { return &instance; }
    void destroyInstance(uint32_t, void*) override {}
    void buildStepWork(Effector& effector, void*, float a, float b, EffectorStepper& stepper) override {
        firstValue = a;
        secondValue = b;
        EffectorWorkGroup* group = stepper.createGroup();
        EffectorWorkItem* item = stepper.acquireItem();
        ASSERT_NE(group, nullptr);
        ASSERT_NE(item, nullptr);
        item->function = [](void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
        item->data = effector.value[0] > kEffectorBatchBudget ? &dearRuns : &cheapRuns;
        item->cost = effector.value[0];
        group->items.pushBack(item);
    }
    int instance = 0;
    std::atomic<int> cheapRuns{0};
    std::atomic<int> dearRuns{0};
    float firstValue = -1.0f;
    float secondValue = -1.0f;
};

// Records its per-step updates (and the step count the scene had then) and the tuning values it receives.
class UpdatingKernel final : public EffectorKernel {
public:
    explicit UpdatingKernel(uint32_t kind) : m_kind(kind) {}
    uint32_t getKind() const override { return m_kind; }
    void* createInstance(uint32_t) override { return &instance; }
    void destroyInstance(uint32_t, void*) override {}
    void buildStepWork(Effector&, void*, float, float, EffectorStepper&) override { ++stepWorks; }
    void updateStep(void* given) override {
        updatedInstances.push_back(given);
        stepWorksAtUpdate.push_back(stepWorks);
    }
    void setTuning(float value) override { tunings.push_back(value); }
    int instance = 0;
    int stepWorks = 0;
    std::vector<void*> updatedInstances;
    std::vector<int> stepWorksAtUpdate;
    std::vector<float> tunings;

private:
    uint32_t m_kind;
};

// The application's scheduler: runs each task at once and counts them.
class CountingScheduler final : public SceneTaskScheduler {
public:
    void submit(SceneTask* task) override {
        ++submitted;
        task->run();
    }
    int32_t runWorkerTask(int32_t) override { return kSchedulerRanNothing; }
    void waitAll() override { ++waits; }
    int32_t runBackgroundTask(int32_t) override { return kSchedulerRanNothing; }
    int32_t handleRequest(int32_t, void*, void*) override { return 0; }
    int submitted = 0;
    int waits = 0;
};

struct SchedulerCase {
    const char* name;
    uint32_t workers;
    bool ownScheduler;
};

class SceneEffectorsTest : public SdkSceneFixture, public testing::WithParamInterface<SchedulerCase> {};

TEST_P(SceneEffectorsTest, AnEffectorCreatedThroughTheSceneRunsInItsStepWithinAndOverTheBudget) {
    const SchedulerCase& setting = GetParam();
    CountingScheduler own;
    SceneDescriptor descriptor;
    descriptor.workerThreadCount = setting.workers;
    descriptor.scheduler = setting.ownScheduler ? &own : nullptr;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getEffectors(), nullptr);
    EffectorRegistry& registry = scene->getEffectors()->getRegistry();
    CountingKernel kernel;
    EffectorDescriptor cheap;
    cheap.kernel = &kernel;
    cheap.value[0] = 10;
    EffectorDescriptor dear = cheap;
    dear.value[0] = kEffectorBatchBudget * 3;
    ASSERT_NE(registry.createEffector(cheap), nullptr);
    ASSERT_NE(registry.createEffector(dear), nullptr);

    // One fixed sub-step: both values are its length.
    const float subStep = descriptor.fixedSubStep;
    scene->simulate(subStep);
    ASSERT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    EXPECT_EQ(kernel.cheapRuns.load(), 1);
    EXPECT_EQ(kernel.dearRuns.load(), 1);
    EXPECT_EQ(kernel.firstValue, subStep);
    EXPECT_EQ(kernel.secondValue, subStep);
    if (setting.ownScheduler) {
        // The dear item needs a batch of its own: two batches, one wait.
        EXPECT_EQ(own.submitted, 2);
        EXPECT_EQ(own.waits, 1);
    }

    scene->simulate(subStep);
    ASSERT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    EXPECT_EQ(kernel.cheapRuns.load(), 2);
    EXPECT_EQ(kernel.dearRuns.load(), 2);
    m_root->releaseScene(scene);
}

INSTANTIATE_TEST_SUITE_P(Schedulers, SceneEffectorsTest,
                         testing::Values(SchedulerCase{"CallersThread", 0, false},
                                         SchedulerCase{"FourWorkers", 4, false},
                                         SchedulerCase{"DescriptorsScheduler", 0, true}),
                         [](const testing::TestParamInfo<SchedulerCase>& info) { return info.param.name; });

class SceneEffectorIdsTest : public SdkSceneFixture {};

TEST_F(SceneEffectorIdsTest, EachKernelUpdatesOnceASimulateBeforeTheStepAndTheFirstTunedOneGetsTheTuning) {
    SdkScene* scene = createScene(SceneDescriptor{});
    ASSERT_NE(scene, nullptr);
    constexpr uint32_t kTuningParameter = 97;
    const float tuning = 0.125f;
    ASSERT_TRUE(m_root->setParameter(kTuningParameter, tuning));
    EffectorRegistry& registry = scene->getEffectors()->getRegistry();
    UpdatingKernel untuned(3);
    UpdatingKernel firstTuned(kEffectorKernelKindTuned);
    UpdatingKernel secondTuned(kEffectorKernelKindTuned);
    UpdatingKernel* kernels[3] = {&untuned, &firstTuned, &secondTuned};
    for (UpdatingKernel* kernel : kernels) {
        EffectorDescriptor descriptor;
        descriptor.kernel = kernel;
        // Two effectors of one kernel still give it one instance and one update.
        ASSERT_NE(registry.createEffector(descriptor), nullptr);
        ASSERT_NE(registry.createEffector(descriptor), nullptr);
    }
    // A kernel's instance is made by the first step work that asks for it: the first simulate finds none.
    for (int step = 0; step < 3; ++step) {
        scene->simulate(1.0f / 60.0f);
        ASSERT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    }
    for (UpdatingKernel* kernel : kernels) {
        EXPECT_EQ(kernel->updatedInstances, (std::vector<void*>{&kernel->instance, &kernel->instance}));
        // The update of each simulate comes before that step's effector work (two effectors a step).
        EXPECT_EQ(kernel->stepWorksAtUpdate, (std::vector<int>{2, 4}));
    }
    EXPECT_EQ(firstTuned.tunings, (std::vector<float>{tuning, tuning}));
    EXPECT_TRUE(untuned.tunings.empty());
    EXPECT_TRUE(secondTuned.tunings.empty());
    m_root->releaseScene(scene);
}

TEST_F(SceneEffectorIdsTest, ScaleRowsAndColumnsTakeTheirIdsFromTheScenesPools) {
    SdkScene* scene = createScene(SceneDescriptor{});
    ASSERT_NE(scene, nullptr);
    EffectorRegistry& registry = scene->getEffectors()->getRegistry();
    const uint16_t row = registry.createScaleRow();
    const uint16_t column = registry.createScaleColumn();
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(column, 1u);
    EXPECT_EQ(scene->getRowIds().issuedCount(), 1u);
    EXPECT_EQ(scene->getColumnIds().issuedCount(), 1u);
    registry.releaseScaleRow(row);
    EXPECT_EQ(scene->getRowIds().freedCount(), 1u);
    m_root->releaseScene(scene);
}

} // namespace
} // namespace vireo::physicssdk
