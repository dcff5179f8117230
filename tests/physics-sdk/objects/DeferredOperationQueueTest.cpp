// The scene's deferred operations: an operation performed at once (with its result, nothing kept) while the
// scene is idle or carries the at-once flag, and kept with its operands otherwise; the pass performing the
// kept operations and checks in arrival order with their operands, across growths of the pending list to
// 2n + 2; an operation queued by the pass itself performed in the same pass; two checks nominating one
// object releasing it once (destructor and free), a check answering false releasing nothing; doomed
// objects freed; every list empty after the pass.

#include "support/PhysicsObjectDoubles.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/objects/DeferredOperationQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace vireo::physicssdk;

namespace {

uint64_t deferredTestPair(uint32_t first, uint32_t second) {
    return static_cast<uint64_t>(first) | (static_cast<uint64_t>(second) << 32);
}

// A scene's step state that records every operation and check the queue performs, in order.
class RecordingStepState final : public DeferredOperationQueue {
public:
    struct Performed {
        std::string what; // "operation" or "check"
        uint32_t first;
        uint32_t second;
        uint32_t third;
        const void* candidate;
        bool operator==(const Performed&) const = default;
    };

    uint32_t flags = 0;
    bool simulating = false;
    std::vector<Performed> performed;
    // Answers of the checks, by third operand.
    std::function<bool(uint32_t third)> checkAnswer = [](uint32_t) { return true; };
    // Run inside an operation, once.
    std::function<void()> duringOperation;

    // The result each operation answers, from its operands.
    static int32_t resultOf(uint64_t operands, uint32_t third) {
        return static_cast<int32_t>((operands & 0xFFFF) * 3 + (operands >> 32) + third);
    }

protected:
    int32_t performOperation(uint64_t operands, uint32_t third) override {
        performed.push_back({"operation", static_cast<uint32_t>(operands),
                             static_cast<uint32_t>(operands >> 32), third, nullptr});
        if (duringOperation) {
            auto run = std::move(duringOperation);
            duringOperation = nullptr;
            run();
        }
        return resultOf(operands, third);
    }
    bool performDeferredCheck(const DeferredOperation& entry, DeferredReleaseObject* candidate,
                              uint32_t third) override {
        performed.push_back({"check", entry.first, entry.second, third, candidate});
        return checkAnswer(third);
    }
    uint32_t sceneFlags() const override { return flags; }
    bool isSimulating() const override { return simulating; }
};

// An object released by the pass, in physics-allocator memory, counting its destructions.
class ReleaseProbe final : public DeferredReleaseObject {
public:
    explicit ReleaseProbe(int& destroyed) : m_destroyed(destroyed) {}
    ~ReleaseProbe() override { ++m_destroyed; }

    static ReleaseProbe* make(int& destroyed) {
        void* memory = physicsAllocate(sizeof(ReleaseProbe), 0);
        return memory != nullptr ? new (memory) ReleaseProbe(destroyed) : nullptr;
    }

private:
    int& m_destroyed;
};

class DeferredOperationQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env.ready()); }
    ObjectLayerTestEnvironment env;
};

struct AtOnceCase {
    const char* name;
    bool simulating;
    uint32_t flags;
    bool atOnce;
};

class DeferredOperationAtOnceTest : public DeferredOperationQueueTest,
                                    public ::testing::WithParamInterface<AtOnceCase> {};

TEST_P(DeferredOperationAtOnceTest, AnOperationRunsAtOnceUnlessTheSceneSimulatesWithoutTheAtOnceFlag) {
    const AtOnceCase& row = GetParam();
    RecordingStepState state;
    state.simulating = row.simulating;
    state.flags = row.flags;
    const uint64_t operands = deferredTestPair(11, 22);
    const int32_t result = state.queueOperation(operands, 33);
    if (row.atOnce) {
        EXPECT_EQ(result, RecordingStepState::resultOf(operands, 33));
        EXPECT_EQ(state.performed,
                  (std::vector<RecordingStepState::Performed>{{"operation", 11, 22, 33, nullptr}}));
        EXPECT_EQ(state.pendingCount(), 0u);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(state.performed.empty());
        ASSERT_EQ(state.pendingCount(), 1u);
        const DeferredOperation& kept = state.pendingAt(0);
        EXPECT_EQ(kept.first, 11u);
        EXPECT_EQ(kept.second, 22u);
        EXPECT_EQ(kept.third, 33u);
        EXPECT_EQ(kept.fourth, nullptr);
        EXPECT_EQ(kept.kind, kDeferredKindOperation);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, DeferredOperationAtOnceTest,
    ::testing::Values(AtOnceCase{"Idle", false, 0, true},
                      AtOnceCase{"IdleWithFlag", false, kSceneFlagOperationsAtOnce, true},
                      AtOnceCase{"SimulatingWithFlag", true, kSceneFlagOperationsAtOnce, true},
                      AtOnceCase{"Simulating", true, 0, false},
                      AtOnceCase{"SimulatingWithEveryOtherFlag", true, ~kSceneFlagOperationsAtOnce, false}),
    [](const ::testing::TestParamInfo<AtOnceCase>& info) { return info.param.name; });

TEST_F(DeferredOperationQueueTest, ThePassPerformsTheKeptEntriesInArrivalOrderAndEmptiesTheList) {
    RecordingStepState state;
    state.simulating = true;
    int destroyed = 0;
    std::vector<RecordingStepState::Performed> expected;
    std::vector<uint32_t> capacities;
    for (uint32_t i = 0; i < 15; ++i) {
        if (i % 4 == 3) {
            state.queueCheck(deferredTestPair(i, 100 + i), 200 + i, nullptr);
            expected.push_back({"check", i, 100 + i, 200 + i, nullptr});
        } else {
            EXPECT_EQ(state.queueOperation(deferredTestPair(i, 100 + i), 200 + i), 0);
            expected.push_back({"operation", i, 100 + i, 200 + i, nullptr});
        }
        if (capacities.empty() || capacities.back() != state.pendingCapacity()) {
            capacities.push_back(state.pendingCapacity());
        }
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 6, 14, 30}));
    EXPECT_TRUE(state.performed.empty());
    state.flush();
    EXPECT_EQ(state.performed, expected);
    EXPECT_EQ(state.pendingCount(), 0u);
    EXPECT_EQ(destroyed, 0);

    // A second pass has nothing left to perform.
    state.performed.clear();
    state.flush();
    EXPECT_TRUE(state.performed.empty());
}

TEST_F(DeferredOperationQueueTest, AnOperationQueuedByThePassItselfIsPerformedInTheSamePass) {
    RecordingStepState state;
    state.simulating = true;
    state.queueOperation(deferredTestPair(1, 2), 3);
    state.duringOperation = [&state] {
        // Grows the list past its first two entries while the pass walks it.
        for (uint32_t i = 0; i < 3; ++i) {
            state.queueOperation(deferredTestPair(10 + i, 20), 30);
        }
    };
    state.flush();
    EXPECT_EQ(state.performed,
              (std::vector<RecordingStepState::Performed>{{"operation", 1, 2, 3, nullptr},
                                                          {"operation", 10, 20, 30, nullptr},
                                                          {"operation", 11, 20, 30, nullptr},
                                                          {"operation", 12, 20, 30, nullptr}}));
    EXPECT_EQ(state.pendingCount(), 0u);
}

TEST_F(DeferredOperationQueueTest, ChecksNominateEachObjectOnceAndThePassReleasesItOnce) {
    const size_t blocksBefore = env.allocator.liveBlocks();
    int nominatedTwice = 0;
    int refused = 0;
    int nominatedOnce = 0;
    ReleaseProbe* never = ReleaseProbe::make(refused);
    ASSERT_NE(never, nullptr);
    {
        RecordingStepState state;
        state.simulating = true;
        // Checks with an even third operand answer true.
        state.checkAnswer = [](uint32_t third) { return third % 2 == 0; };
        ReleaseProbe* twice = ReleaseProbe::make(nominatedTwice);
        ReleaseProbe* once = ReleaseProbe::make(nominatedOnce);
        ASSERT_NE(twice, nullptr);
        ASSERT_NE(once, nullptr);
        state.queueCheck(deferredTestPair(1, 1), 2, twice);
        state.queueCheck(deferredTestPair(2, 2), 3, never);
        state.queueCheck(deferredTestPair(3, 3), 4, twice);
        state.queueCheck(deferredTestPair(4, 4), 6, once);
        state.queueCheck(deferredTestPair(5, 5), 8, nullptr);
        state.flush();
        EXPECT_EQ(state.performed.size(), 5u);
        EXPECT_EQ(nominatedTwice, 1);
        EXPECT_EQ(nominatedOnce, 1);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(state.toReleaseCount(), 0u);
    }
    // Only the refused object is still live.
    EXPECT_EQ(env.allocator.liveBlocks(), blocksBefore + 1);
    never->~ReleaseProbe();
    physicsFree(never);
}

TEST_F(DeferredOperationQueueTest, DoomedObjectsAreFreedByThePass) {
    const size_t blocksBefore = env.allocator.liveBlocks();
    {
        RecordingStepState state;
        state.simulating = true;
        for (int i = 0; i < 5; ++i) {
            state.addDoomed(physicsAllocate(16, 0));
        }
        state.addDoomed(nullptr);
        EXPECT_EQ(state.doomedCount(), 6u);
        state.flush();
        EXPECT_EQ(state.doomedCount(), 0u);
    }
    // The lists free only their own storage when they go.
    EXPECT_EQ(env.allocator.liveBlocks(), blocksBefore);
}

} // namespace
