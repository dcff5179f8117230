// The scheduler task adapter and its job-record pool: the 65th outstanding work item allocating a second
// block and all 128 records back on the free list once they ran; records recycled when items run one at a
// time; the task callback's submit, forward and other operations; a block that cannot be allocated
// refusing the item; and work items and effector batches run on the engine's job queue by four workers,
// each exactly once, with every record returned (also under ThreadSanitizer).
#include "physics-sdk/simulation/SchedulerTaskAdapter.h"
#include "core/jobs/JobQueue.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/EffectorStepper.h"
#include "physics-sdk/simulation/JobQueueTaskScheduler.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Holds submitted tasks until runAll, and records forwarded requests.
class HoldingScheduler final : public SceneTaskScheduler {
public:
    void submit(SceneTask* task) override { held.push_back(task); }
    int32_t runWorkerTask(int32_t) override { return kSchedulerRanNothing; }
    void waitAll() override { runAll(); }
    int32_t runBackgroundTask(int32_t) override { return kSchedulerRanNothing; }
    int32_t handleRequest(int32_t operation, void* a, void* b) override {
        requests.push_back({operation, a, b});
        // Unlike the 0 and 1 the adapter answers with itself, so a 42 from taskCallback shows that
        // the scheduler's answer was passed through.
        return 42;
    }
    void runAll() {
        // The work in these tests only counts and submits nothing, so the vector keeps its size
        // while the loop walks it.
        for (SceneTask* task : held) {
            task->run();
        }
        // Without this, the next runAll would run tasks again whose records have already gone back
        // to the pool.
        held.clear();
    }
    struct Request {
        int32_t operation;
        void* a;
        void* b;
    };
    std::vector<SceneTask*> held;
    std::vector<Request> requests;
};

// The work function of these tests; its data pointer must point to a std::atomic<int>. Relaxed
// order is enough because the count publishes no other data.
void adapterTestCount(void* counter) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1, std::memory_order_relaxed);
}

class SchedulerTaskAdapterTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override {
        m_services->release();
        // Runs after the test body, when its adapter or stepper is gone, so a pool block that was
        // not freed shows up as a live block.
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(SchedulerTaskAdapterTest, TheSixtyFifthOutstandingItemAllocatesASecondBlock) {
    HoldingScheduler scheduler;
    std::atomic<int> ran{0};
    {
        SchedulerTaskAdapter adapter(&scheduler, nullptr);
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(adapter.submit(&adapterTestCount, &ran));
        }
        // Sixty-four outstanding items use up the first block exactly. The next one adds 64
        // records and takes one, leaving 63. Once the items have run, 63 + 65 = 128 are free,
        // because the blocks stay with the adapter.
        EXPECT_EQ(adapter.blockCount(), 1u);
        EXPECT_EQ(adapter.freeRecordCount(), 0u);
        ASSERT_TRUE(adapter.submit(&adapterTestCount, &ran));
        EXPECT_EQ(adapter.blockCount(), 2u);
        EXPECT_EQ(adapter.freeRecordCount(), 63u);
        scheduler.runAll();
        EXPECT_EQ(ran.load(), 65);
        EXPECT_EQ(adapter.freeRecordCount(), 128u);
    }
}

TEST_F(SchedulerTaskAdapterTest, ItemsRunOneAtATimeReuseTheFirstBlock) {
    HoldingScheduler scheduler;
    std::atomic<int> ran{0};
    SchedulerTaskAdapter adapter(&scheduler, nullptr);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(adapter.submit(&adapterTestCount, &ran));
        // Running the item before the next submit gives its record back, so no more than one is
        // out at a time and a second block is not needed.
        scheduler.runAll();
    }
    EXPECT_EQ(ran.load(), 500);
    EXPECT_EQ(adapter.blockCount(), 1u);
    EXPECT_EQ(adapter.freeRecordCount(), 64u);
}

TEST_F(SchedulerTaskAdapterTest, TheTaskCallbackSubmitsForwardsAndIgnoresOtherOperations) {
    HoldingScheduler scheduler;
    int stored = 0;
    SchedulerTaskAdapter adapter(&scheduler, &stored);
    EXPECT_EQ(adapter.value(), &stored);
    std::atomic<int> ran{0};
    // The function travels as a plain pointer, followed by its data, with the adapter as the last
    // argument. The answer 1 means the item was accepted.
    EXPECT_EQ(SchedulerTaskAdapter::taskCallback(kTaskCallbackSubmit,
                                                 reinterpret_cast<void*>(&adapterTestCount), &ran, &adapter),
              1);
    ASSERT_EQ(scheduler.held.size(), 1u);
    scheduler.runAll();
    EXPECT_EQ(ran.load(), 1);
    int a = 0;
    int b = 0;
    EXPECT_EQ(SchedulerTaskAdapter::taskCallback(kTaskCallbackForward, &a, &b, &adapter), 42);
    ASSERT_EQ(scheduler.requests.size(), 1u);
    EXPECT_EQ(scheduler.requests[0].operation, 1);
    EXPECT_EQ(scheduler.requests[0].a, &a);
    EXPECT_EQ(scheduler.requests[0].b, &b);
    // An operation that is neither submit nor forward answers 0 and must leave no trace, which the
    // two counts after it confirm.
    EXPECT_EQ(SchedulerTaskAdapter::taskCallback(7, &a, &b, &adapter), 0);
    EXPECT_TRUE(scheduler.held.empty());
    EXPECT_EQ(scheduler.requests.size(), 1u);
}

TEST_F(SchedulerTaskAdapterTest, ABlockThatCannotBeAllocatedRefusesTheItem) {
    HoldingScheduler scheduler;
    SchedulerTaskAdapter adapter(&scheduler, nullptr);
    std::atomic<int> ran{0};
    // A new adapter has no block, so the first submit must allocate one, and a limit of 0 makes
    // that allocation fail.
    m_allocator.failAfter(0);
    EXPECT_EQ(SchedulerTaskAdapter::taskCallback(kTaskCallbackSubmit,
                                                 reinterpret_cast<void*>(&adapterTestCount), &ran, &adapter),
              0);
    m_allocator.failAfter(-1);
    // A refused item must not reach the scheduler, and the failed block must not be counted.
    EXPECT_TRUE(scheduler.held.empty());
    EXPECT_EQ(adapter.blockCount(), 0u);
}

TEST_F(SchedulerTaskAdapterTest, WorkItemsRunOnTheJobQueuesWorkersOnceEachAndEveryRecordReturns) {
    JobQueue queue(4, 4, -1);
    std::atomic<int> ran{0};
    {
        JobQueueTaskScheduler scheduler(queue);
        SchedulerTaskAdapter adapter(&scheduler, nullptr);
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 300; ++i) {
                ASSERT_TRUE(adapter.submit(&adapterTestCount, &ran));
            }
            // The counts are steady only after this wait. How many blocks exist depends on how
            // fast the workers return records: 300 outstanding items need at most 5 blocks, 5 * 64
            // = 320. The check below therefore compares with the block count reached and not with
            // a fixed number.
            scheduler.waitAll();
            EXPECT_EQ(ran.load(), 300 * (round + 1));
            EXPECT_EQ(adapter.freeRecordCount(), adapter.blockCount() * kJobRecordsPerBlock);
        }
    }
    // The adapter and the scheduler are destroyed at the end of the block above, before the queue
    // they use is stopped.
    queue.shutdown();
}

// An effector whose groups carry many items; every item counts itself.
class CountingEffector final : public EffectorStepWork {
public:
    explicit CountingEffector(std::atomic<int>& counter) : m_counter(counter) {}
    // Reached through step, which passes itself in. Four groups of 50 items make 200 per step, and
    // the items are acquired anew in each call.
    void buildStepWork(float, float, EffectorStepper& stepper) override {
        for (int g = 0; g < 4; ++g) {
            EffectorWorkGroup* group = stepper.createGroup();
            for (int i = 0; i < 50; ++i) {
                EffectorWorkItem* item = stepper.acquireItem();
                item->function = &adapterTestCount;
                // The member is a reference, so this is the address of the test's own counter,
                // which outlives the steps.
                item->data = &m_counter;
                item->cost = 700;
                group->items.pushBack(item);
            }
        }
    }

private:
    std::atomic<int>& m_counter;
};

TEST_F(SchedulerTaskAdapterTest, EffectorBatchesRunOnTheJobQueuesWorkersThreads) {
    JobQueue queue(4, 4, -1);
    std::atomic<int> ran{0};
    {
        JobQueueTaskScheduler scheduler(queue);
        EffectorStepper stepper(&scheduler);
        CountingEffector effector(ran);
        EffectorStepWork* work[] = {&effector};
        for (int step = 0; step < 10; ++step) {
            ASSERT_TRUE(stepper.step(work, 1, 0.0f, 0.0f));
            // Read directly after step, so step must return only when its batches are done: 200
            // after the first, 2000 after the tenth.
            EXPECT_EQ(ran.load(), 200 * (step + 1));
        }
        // Torn down explicitly while the scheduler it was given still exists.
        stepper.destroy();
    }
    queue.shutdown();
}

} // namespace
} // namespace vireo::physicssdk
