// The effector stepper: items cut into batches by the 4096 budget (3000, 2000, 1000 make {3000} and
// {2000, 1000}, against a greedy model over cost tables), the round-robin submission order of groups with
// several batches, a step without effectors that submits nothing and waits once, an item dearer than the
// budget (and items that cost nothing) still run, a batch that cannot be allocated ending the step with
// code 4 and nothing run, and pooled items and batches that make a repeated step allocate nothing.
#include "physics-sdk/objects/EffectorStepper.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo::physicssdk {
namespace {

// Runs nothing at submission; waitAll runs every queued task in submission order.
class RecordingScheduler final : public SceneTaskScheduler {
public:
    void submit(SceneTask* task) override { submitted.push_back(task); }
    int32_t runWorkerTask(int32_t) override { return kSchedulerRanNothing; }
    void waitAll() override {
        ++waits;
        for (size_t i = ran; i < submitted.size(); ++i) {
            submitted[i]->run();
        }
        ran = submitted.size();
    }
    int32_t runBackgroundTask(int32_t) override { return kSchedulerRanNothing; }
    int32_t handleRequest(int32_t, void*, void*) override { return 0; }

    std::vector<SceneTask*> submitted;
    size_t ran = 0;
    int waits = 0;
};

struct RunLog {
    std::vector<int> ran;
};

struct StepperTestItem {
    RunLog* log;
    int id;
};

void stepperTestRun(void* data) {
    auto* item = static_cast<StepperTestItem*>(data);
    item->log->ran.push_back(item->id);
}

// An effector whose work is one group per cost list; item ids are group * 100 + index.
class CostListEffector final : public EffectorStepWork {
public:
    CostListEffector(RunLog& log, std::vector<std::vector<uint32_t>> groupCosts)
        : m_log(log), m_costs(groupCosts) {
        for (size_t g = 0; g < m_costs.size(); ++g) {
            for (size_t i = 0; i < m_costs[g].size(); ++i) {
                m_items.push_back({&m_log, static_cast<int>(g * 100 + i)});
            }
        }
    }
    void buildStepWork(float, float, EffectorStepper& stepper) override {
        size_t next = 0;
        for (const auto& costs : m_costs) {
            EffectorWorkGroup* group = stepper.createGroup();
            ASSERT_NE(group, nullptr);
            for (uint32_t cost : costs) {
                EffectorWorkItem* item = stepper.acquireItem();
                ASSERT_NE(item, nullptr);
                item->function = &stepperTestRun;
                item->data = &m_items[next++];
                item->cost = cost;
                group->items.pushBack(item);
            }
        }
    }

private:
    RunLog& m_log;
    std::vector<std::vector<uint32_t>> m_costs;
    std::vector<StepperTestItem> m_items;
};

class EffectorStepperTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override {
        m_stepper.destroy();
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    bool step(std::vector<EffectorStepWork*> effectors) {
        return m_stepper.step(effectors.data(), static_cast<uint32_t>(effectors.size()), 0.0f, 0.0f);
    }
    // The item ids of each submitted batch, in submission order.
    std::vector<std::vector<int>> submittedBatches() const {
        std::vector<std::vector<int>> out;
        for (SceneTask* task : m_scheduler.submitted) {
            auto* batch = static_cast<EffectorBatch*>(task);
            std::vector<int> ids;
            for (uint32_t i = 0; i < batch->items.size(); ++i) {
                ids.push_back(
                    static_cast<StepperTestItem*>(static_cast<EffectorWorkItem*>(batch->items.at(i))->data)
                        ->id);
            }
            out.push_back(ids);
        }
        return out;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    RecordingScheduler m_scheduler;
    EffectorStepper m_stepper{&m_scheduler};
    RunLog m_log;
};

// The model: walk the items, close the batch when the next item would pass the budget and the batch is
// not empty.
std::vector<std::vector<int>> greedyBatches(const std::vector<uint32_t>& costs) {
    std::vector<std::vector<int>> out;
    uint64_t load = 0;
    for (size_t i = 0; i < costs.size(); ++i) {
        if (out.empty() || (!out.back().empty() && load + costs[i] > kEffectorBatchBudget)) {
            out.emplace_back();
            load = 0;
        }
        out.back().push_back(static_cast<int>(i));
        load += costs[i];
    }
    return out;
}

class EffectorBatchCutTest : public EffectorStepperTest,
                             public testing::WithParamInterface<std::vector<uint32_t>> {};

TEST_P(EffectorBatchCutTest, ItemsAreCutIntoBatchesWithinTheBudgetAndEveryItemRunsOnce) {
    const std::vector<uint32_t>& costs = GetParam();
    CostListEffector effector(m_log, {costs});
    ASSERT_TRUE(step({&effector}));
    EXPECT_EQ(submittedBatches(), greedyBatches(costs));
    std::vector<int> all;
    for (size_t i = 0; i < costs.size(); ++i) {
        all.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(m_log.ran, all);
}

INSTANTIATE_TEST_SUITE_P(CostTables, EffectorBatchCutTest,
                         testing::Values(std::vector<uint32_t>{3000, 2000, 1000},
                                         std::vector<uint32_t>{4096, 1},
                                         std::vector<uint32_t>{2048, 2048, 2048},
                                         std::vector<uint32_t>{1, 4095, 1, 4095},
                                         // Dearer than the budget: each gets a batch of its own.
                                         std::vector<uint32_t>{5000}, std::vector<uint32_t>{10, 9000, 10},
                                         std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu},
                                         // Items that cost nothing still run.
                                         std::vector<uint32_t>{0, 0, 0}));

TEST_F(EffectorStepperTest, TheFirstBatchesOfAllGroupsAreSubmittedBeforeAnySecondOne) {
    // Group 0 makes three batches, group 1 one.
    CostListEffector effector(m_log, {{4000, 4000, 4000}, {10}});
    ASSERT_TRUE(step({&effector}));
    const std::vector<std::vector<int>> expected = {{0}, {100}, {1}, {2}};
    EXPECT_EQ(submittedBatches(), expected);
    EXPECT_EQ(m_scheduler.waits, 1);
}

TEST_F(EffectorStepperTest, AStepWithoutEffectorsSubmitsNothingAndStillWaitsOnce) {
    ASSERT_TRUE(step({}));
    EXPECT_TRUE(m_scheduler.submitted.empty());
    EXPECT_EQ(m_scheduler.waits, 1);
}

TEST_F(EffectorStepperTest, AnOverBudgetEffectorStillRuns) {
    CostListEffector cheap(m_log, {{100}});
    CostListEffector dear(m_log, {{kEffectorBatchBudget + 1}});
    ASSERT_TRUE(step({&cheap, &dear}));
    // The second effector's group is group 1 of the stepper but its own group 0: both items ran once.
    EXPECT_EQ(m_log.ran, (std::vector<int>{0, 0}));
    EXPECT_EQ(m_scheduler.submitted.size(), 2u);
}

TEST_F(EffectorStepperTest, ABatchThatCannotBeAllocatedEndsTheStepWithCodeFourAndRunsNothing) {
    CostListEffector effector(m_log, {{3000, 3000}});
    m_allocator.failAfter(-1);
    // The group (with its two locks and their records) and both items are made before the first batch.
    struct FailingBatches final : public EffectorStepWork {
        CostListEffector& inner;
        CountingPhysicsAllocator& allocator;
        FailingBatches(CostListEffector& e, CountingPhysicsAllocator& a) : inner(e), allocator(a) {}
        void buildStepWork(float a, float b, EffectorStepper& stepper) override {
            inner.buildStepWork(a, b, stepper);
            allocator.failAfter(0);
        }
    } failing(effector, m_allocator);
    const size_t before = m_stream.reports.size();
    EXPECT_FALSE(step({&failing}));
    m_allocator.failAfter(-1);
    ASSERT_EQ(m_stream.reports.size(), before + 1);
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInternal);
    EXPECT_TRUE(m_scheduler.submitted.empty());
    EXPECT_TRUE(m_log.ran.empty());
    EXPECT_EQ(m_stepper.groupCount(), 0u);
    EXPECT_EQ(m_stepper.itemsInUse, 0u);
    EXPECT_EQ(m_stepper.batchesInUse, 0u);
}

TEST_F(EffectorStepperTest, ARepeatedStepTakesItsItemsAndBatchesFromThePools) {
    CostListEffector effector(m_log, {{3000, 3000, 3000}, {1}});
    ASSERT_TRUE(step({&effector}));
    EXPECT_EQ(m_stepper.pooledItemCount(), 4u);
    EXPECT_EQ(m_stepper.pooledBatchCount(), 4u);
    EXPECT_EQ(m_stepper.itemsInUse, 0u);
    EXPECT_EQ(m_stepper.batchesInUse, 0u);
    m_allocator.clearRequests();
    m_scheduler.submitted.clear();
    m_scheduler.ran = 0;
    ASSERT_TRUE(step({&effector}));
    // Only the per-step groups (each with its two locks) are allocated again.
    for (const auto& request : m_allocator.requests()) {
        EXPECT_NE(request.tag, kPhysicsTagEffectorWorkItem);
        EXPECT_NE(request.tag, kPhysicsTagEffectorBatch);
    }
    EXPECT_EQ(m_scheduler.submitted.size(), 4u);
    EXPECT_EQ(m_log.ran.size(), 8u);
}

} // namespace
} // namespace vireo::physicssdk
