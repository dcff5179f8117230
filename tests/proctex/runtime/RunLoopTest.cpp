// Covers the command queue and run loop, and the scheduling of render requests, as the callbacks show
// them (0 progress, 2 output ready, 4 request finished, 12 node evaluation): input batches of 16 changes,
// changes applied in queue order before a render that follows them, cancelling, marker renders, more
// commands than the ring holds, settings that exclude worker 0 (the caller's loop returns, the render
// thread pauses), two outputs of one node delivered in one step, results kept for a following render and
// invalidated by an input batch between two renders, inline nodes, requests whose outputs are cached,
// texgenFetchOutput over outputs of which one is not ready, and the render thread with and without
// keep-alive.
#include "RuntimeTestSupport.h"

#include <chrono>
#include <thread>

namespace vireo {
namespace {

using test::ProctexTestPackage;
using test::RuntimeAllocations;
using test::RuntimeFixture;
using test::RuntimeLog;

// Each test queues commands, which wait until texgenRun takes them up, and then reads what
// RuntimeLog recorded. TearDown expects texgenReleasePackage to succeed and no allocation to be
// outstanding, so a test must leave its loop ended and free what it fetched.
class RunLoopTest : public RuntimeFixture {
protected:
    // The tests lean on this layout: output 0 reads node 1, output 1 reads node 2, and input 0
    // writes slot 16, which node 0 depends on. A failed load is a non-fatal EXPECT here because
    // ASSERT cannot be used in a function that returns a value.
    TexgenPackage* chain() {
        TexgenPackage* package = load(test::runtimeChainPackage());
        EXPECT_NE(package, nullptr);
        return package;
    }
    // The value area holds raw 32-bit words, so floats are compared by their bit pattern; 3.0f,
    // for example, becomes 0x40400000.
    static uint32_t floatBits(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return bits;
    }
};

TEST_F(RunLoopTest, SeventeenInputChangesMakeTwoBatchesOfSixteenAndOne) {
    TexgenPackage* package = chain();
    for (uint32_t i = 0; i < 17; ++i) {
        const float value = static_cast<float>(i);
        ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &value, 100 + i), kTexgenSuccess);
    }
    // The batches are built when the loop takes up the commands.
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 17; ++i) {
        expected.push_back(100 + i);
    }
    // Batching does not merge the reports: every change still returns its own tag, 100 to 116, in
    // the order queued.
    EXPECT_EQ(RuntimeLog::tags(), expected);
    // All 17 changes write the same slot, so the last one wins. The index 16 is the slot, while
    // 16.0f is the value of the last change, i = 16.
    EXPECT_EQ(package->contextA.header.globals[16], floatBits(16.0f));
    EXPECT_EQ(package->inputTags[0], 116u);
}

// The callback is a plain function and cannot capture a test's locals, so the test passes the
// package and collects the sizes through these two globals. Both must be set before the loop runs.
TexgenPackage* g_runLoopPackage = nullptr;
std::vector<uint32_t> g_runLoopBatchSizes;

// Stands in for the fixture's callback 4 and passes the tag on first, so RuntimeLog::tags() keeps
// working.
void runLoopRecordBatches(TexgenPackage* package, uint32_t tag) {
    RuntimeLog::done(package, tag);
    // The snapshot is taken at the first tag, while the later requests are still linked.
    // Afterwards the vector is no longer empty, so later tags leave it alone.
    if (g_runLoopBatchSizes.empty()) {
        for (TexgenRequest* at = g_runLoopPackage->requests; at != nullptr; at = at->next) {
            g_runLoopBatchSizes.push_back((at->flags & kRequestInputBatch) != 0 ? at->changeCount : 0);
        }
    }
}

TEST_F(RunLoopTest, TheSeventeenChangesAreBatchedAsSixteenAndOneAheadOfTheRenderAfterThem) {
    TexgenPackage* package = chain();
    g_runLoopPackage = package;
    g_runLoopBatchSizes.clear();
    // This replaces the logging callback on this test's own instance; SetUp makes a new instance
    // for the next test, so nothing has to be restored.
    texgenSetCallback(instance, 4, reinterpret_cast<TexgenCallback>(&runLoopRecordBatches));
    for (uint32_t i = 0; i < 17; ++i) {
        const float value = static_cast<float>(i);
        ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &value, i), kTexgenSuccess);
    }
    // A null list with count 0 asks for all outputs of the package.
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 50), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    // Seen at the first batch's first tag: the two batches, then the render (0).
    EXPECT_EQ(g_runLoopBatchSizes, (std::vector<uint32_t>{16, 1, 0}));
    // 17 change tags plus one render tag.
    EXPECT_EQ(RuntimeLog::tags().size(), 18u);
    EXPECT_EQ(RuntimeLog::tags().back(), 50u);
}

TEST_F(RunLoopTest, ARenderAfterTwoChangesSeesTheSecondValueWhenTheLoopReachesIt) {
    TexgenPackage* package = chain();
    const uint32_t output = 0;
    // This render is queued ahead of both changes, so it must run with the start value although
    // the changes are already waiting when the loop starts.
    ASSERT_EQ(texgenQueueRender(package, 0, &output, 1, 1), kTexgenSuccess);
    const float first = 2.0f;
    const float second = 3.0f;
    ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &first, 2), kTexgenSuccess);
    ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &second, 3), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, &output, 1, 4), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{1, 2, 3, 4}));
    // The first render saw the start value; the second evaluated node 0 again, with the second value.
    ASSERT_EQ(RuntimeLog::evaluatedSlot16.size(), 4u);
    // Two renders of nodes 0 and 1 give four entries: indices 0 and 1 belong to the first render,
    // 2 and 3 to the second. The value 2.0f is never seen, because both changes are applied before
    // the second render.
    EXPECT_EQ(RuntimeLog::evaluatedSlot16[0], 0u);
    EXPECT_EQ(RuntimeLog::evaluatedSlot16[2], floatBits(3.0f));
    // Node 1 runs again although the input names only node 0: a changed node also invalidates the
    // results that depend on it.
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 0, 1}));
}

TEST_F(RunLoopTest, CancelBeforeRunRunsNothingAndReportsNoTags) {
    TexgenPackage* package = chain();
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    const float value = 1.0f;
    ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &value, 2), kTexgenSuccess);
    // Cancelling drops the waiting input change along with the render, so tag 2 is missing as
    // well. The run that follows finds nothing to do and still succeeds.
    ASSERT_EQ(texgenCancelRenders(package), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_TRUE(RuntimeLog::tags().empty());
    EXPECT_TRUE(RuntimeLog::begun().empty());
}

TEST_F(RunLoopTest, AMarkerBehindTwoRendersReportsAfterBoth) {
    TexgenPackage* package = chain();
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 2), kTexgenSuccess);
    // A marker renders nothing but keeps its place in the queue, so its tag tells the caller that
    // everything queued before it has finished.
    ASSERT_EQ(texgenQueueRender(package, kTexgenRenderMarker, nullptr, 0, 3), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{1, 2, 3}));
    // The second render found every result it needs kept by the first: nothing evaluated twice.
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(RunLoopTest, CommandsBeyondTheRingLiveInBlocksThatAreFreed) {
    TexgenPackage* package = chain();
    // Counted after the load, so the package's own allocations stay out of the difference.
    const int64_t before = RuntimeAllocations::allocations;
    for (uint32_t i = 0; i < 40; ++i) {
        ASSERT_EQ(texgenQueueRender(package, kTexgenRenderMarker, nullptr, 0, i), kTexgenSuccess);
    }
    // The ring takes the first 32 commands and the remaining 8 cost one allocation each.
    // TearDown's check for outstanding allocations then shows that those blocks were freed.
    EXPECT_EQ(RuntimeAllocations::allocations - before, 40 - 32);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::tags().size(), 40u);
    EXPECT_EQ(RuntimeLog::tags().back(), 39u);
    EXPECT_EQ(package->queue.ringInUse, 0u);
}

TEST_F(RunLoopTest, SettingsThatExcludeWorkerZeroStopALoopInTheCallersThread) {
    TexgenPackage* package = chain();
    TexgenSettings settings{};
    settings.workers[0] = kTexgenWorkerExcluded;
    ASSERT_EQ(texgenApplySettings(package, 1, &settings, nullptr, 0), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    // The run reports success although it renders nothing. The render stays queued, and the second
    // run, after worker 0 is admitted again, finishes it under the same tag 1.
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_TRUE(RuntimeLog::tags().empty());
    settings.workers[0] = 9;
    ASSERT_EQ(texgenApplySettings(package, 1, &settings, nullptr, 0), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::tags(), std::vector<uint32_t>{1});
}

TEST_F(RunLoopTest, TwoOutputsOfOneNodeAreDeliveredInOneStepInSortedOrder) {
    ProctexTestPackage description = test::runtimeChainPackage();
    // Outputs 0 and 2 both read node 2, and output 1 reads node 1.
    description.outputs = {{10, 0x020, 0, 2}, {20, 0x020, 0, 1}, {30, 0x020, 0, 2}};
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    // Sorting by node moves output 1 to the front; outputs 2 and 0 share a node and keep their
    // order in the list, giving 1, 2, 0.
    const uint32_t list[3] = {2, 0, 1};
    ASSERT_EQ(texgenQueueRender(package, 0, list, 3, 7), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    const std::vector<test::RuntimeEvent> ready = RuntimeLog::of(kTexgenCallbackOutputReady);
    ASSERT_EQ(ready.size(), 3u);
    EXPECT_EQ(ready[0].a, 1u); // node 1 first
    EXPECT_EQ(ready[1].a, 2u); // then both of node 2, in the list's order
    EXPECT_EQ(ready[2].a, 0u);
    // Nothing happened between the two deliveries of node 2: they came in one step.
    size_t at = 0;
    for (; at < RuntimeLog::events.size(); ++at) {
        if (RuntimeLog::events[at].callback == 2 && RuntimeLog::events[at].a == 2) {
            break;
        }
    }
    // Guards the index at + 1 below, and also fails if output 2 was never delivered.
    ASSERT_LT(at + 1, RuntimeLog::events.size());
    // A progress or node evaluation event here would mean that the two outputs were delivered in
    // separate steps.
    EXPECT_EQ(RuntimeLog::events[at + 1].callback, 2);
    TexgenOutputData data[3]{};
    EXPECT_EQ(texgenFetchOutput(package, 0, 0, 3, data), kTexgenSuccess);
    // runtimeTestEvaluate makes images with a log2 width of 4, and runtimeTestConvert reports 1 <<
    // 4 = 16.
    EXPECT_EQ(data[1].width, 16);
    // The fetch handed the chains over; the runtime no longer holds them.
    for (const TexgenOutputData& fetched : data) {
        texgenFree(package->instance, fetched.pixels);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(package->outputs[i].data.pixels, nullptr) << i;
    }
    // Fetching uses up the ready state, so a second fetch without a new render is refused.
    EXPECT_EQ(texgenFetchOutput(package, 0, 0, 1, data), kTexgenOutputNotReady);
}

TEST_F(RunLoopTest, FetchingThreeOutputsStopsAtTheOneThatIsNotReady) {
    ProctexTestPackage description = test::runtimeChainPackage();
    description.outputs = {{10, 0x020, 0, 0}, {20, 0x020, 0, 1}, {30, 0x020, 0, 2}};
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    // Node 1 is evaluated on the way to node 2, but its output 1 is not requested and so never
    // becomes ready.
    const uint32_t list[2] = {0, 2};
    ASSERT_EQ(texgenQueueRender(package, 0, list, 2, 7), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    TexgenOutputData data[3]{};
    EXPECT_EQ(texgenFetchOutput(package, 0, 0, 3, data), kTexgenOutputNotReady);
    // A failed fetch is not rolled back: output 0 was already taken, the fetch stopped at output
    // 1, and output 2 stays ready for a later call.
    EXPECT_EQ(package->outputs[0].state, kOutputStateFetched);
    EXPECT_EQ(package->outputs[1].state, kOutputStateNone);
    EXPECT_EQ(package->outputs[2].state, kOutputStateReady);
    EXPECT_EQ(data[2].pixels, nullptr);
    // Output 0 belongs to the caller even though the call as a whole returned an error.
    texgenFree(package->instance, data[0].pixels);
}

TEST_F(RunLoopTest, AnInlineNodeIsEvaluatedOnlyInsideItsConsumerAndKeepsNoResult) {
    ProctexTestPackage description = test::runtimeChainPackage();
    description.nodes[1].byte2 = kTexgenInlineNodeBit;
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    const uint32_t output = 1; // node 2
    ASSERT_EQ(texgenQueueRender(package, 0, &output, 1, 7), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    // Callback 12 is not raised for the inline node, while the evaluator's own log below does show
    // it, run before its consumer node 2.
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(RuntimeLog::evaluated, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(package->nodes[1].result, nullptr);
}

TEST_F(RunLoopTest, ARequestWhoseOutputsAreCachedEvaluatesNothing) {
    TexgenPackage* package = chain();
    // Two renders of node 1's output: the first keeps node 1 for the second.
    const uint32_t output = 0;
    ASSERT_EQ(texgenQueueRender(package, 0, &output, 1, 1), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, &output, 1, 2), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    // The second render evaluates nothing, yet it still delivers its output and reports its tag,
    // so a caller cannot tell a cached render from a fresh one by those callbacks.
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(RuntimeLog::of(kTexgenCallbackOutputReady).size(), 2u);
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(RunLoopTest, ProgressCountsStepsFromTheFirstNeededNode) {
    TexgenPackage* package = chain();
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    const std::vector<test::RuntimeEvent> progress = RuntimeLog::of(kTexgenCallbackProgress);
    ASSERT_FALSE(progress.empty());
    // The first report comes before any step is done: 0 of 3, as output 1 needs nodes 0, 1 and 2.
    EXPECT_EQ(progress[0].a, 0u);
    EXPECT_EQ(progress[0].b, 3u);
    for (const test::RuntimeEvent& event : progress) {
        EXPECT_LE(event.a, 3u);
    }
}

TEST_F(RunLoopTest, WithoutAnEvaluatorNoOutputIsReadyYetTheRequestFinishes) {
    TexgenPackage* package = chain();
    // The hook is global rather than per instance, so it is put back below; SetUp also installs it
    // again before the next test.
    g_texgenEvalHooks.evaluateNode = nullptr;
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    g_texgenEvalHooks.evaluateNode = test::runtimeTestEvaluate;
    EXPECT_TRUE(RuntimeLog::of(kTexgenCallbackOutputReady).empty());
    EXPECT_EQ(RuntimeLog::tags(), std::vector<uint32_t>{1});
}

// ---- the render thread ----

bool runLoopWaitForTags(size_t count) {
    // Polls for at least five seconds before giving up, so a stuck render thread fails the test
    // instead of hanging it. tags() copies the events under the log's lock, which allows reading
    // while the render thread writes.
    for (int i = 0; i < 5000; ++i) {
        if (RuntimeLog::tags().size() >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A tag is reported from inside the loop, so seeing it does not mean that the thread has left.
// Tests wait here before they return, because releasing a package whose loop still runs gives
// kTexgenPackageBusy.
void runLoopJoin(TexgenPackage* package) {
    for (int i = 0; i < 5000 && (package->loopFlags.load() & kLoopRunning) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(RunLoopTest, TheRenderThreadsLoopRendersAndEnds) {
    TexgenPackage* package = chain();
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, kTexgenRunOnThread), kTexgenSuccess);
    // EXPECT rather than ASSERT, so a timeout still reaches runLoopJoin before the fixture
    // releases the package.
    EXPECT_TRUE(runLoopWaitForTags(1));
    runLoopJoin(package);
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(RunLoopTest, AKeptRenderThreadsWaitsForWorkAndAWaitingSettingsChangeIsApplied) {
    TexgenPackage* package = chain();
    // The queue is still empty here; the keep flag makes the thread wait for work where it would
    // otherwise end.
    ASSERT_EQ(texgenRun(package, kTexgenRunOnThread | kTexgenRunKeepThread), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    EXPECT_TRUE(runLoopWaitForTags(1));
    // Queued without another texgenRun: the waiting thread has to pick it up by itself.
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 2), kTexgenSuccess);
    EXPECT_TRUE(runLoopWaitForTags(2));
    // A kept thread counts as busy even when idle. The refused release leaves the package usable,
    // as the settings change below shows.
    EXPECT_EQ(texgenReleasePackage(package), kTexgenPackageBusy);
    // A waiting settings change returns once applied; with no work left the kept thread then ends.
    TexgenSettings settings{};
    settings.memoryLimits[0] = 1u << 30;
    EXPECT_EQ(texgenApplySettings(package, 0, &settings, nullptr, 0), kTexgenSuccess);
    runLoopJoin(package);
    EXPECT_EQ(package->applied.memoryLimits[0], 1u << 30);
    // The whole word must be zero, which covers the other loop flags besides kLoopRunning.
    EXPECT_EQ(package->loopFlags.load(), 0u);
}

TEST_F(RunLoopTest, SettingsExcludingWorkerZeroPauseTheRenderThreadsUntilNewSettings) {
    TexgenPackage* package = chain();
    TexgenSettings excluded{};
    excluded.workers[0] = kTexgenWorkerExcluded;
    // Applied before the thread starts, so the loop meets the exclusion before it can take up the
    // render.
    ASSERT_EQ(texgenApplySettings(package, 1, &excluded, nullptr, 0), kTexgenSuccess);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, kTexgenRunOnThread), kTexgenSuccess);
    // The check for no tags means something only once the thread has reached its pause; made
    // earlier, it could pass merely because the thread had not started.
    for (int i = 0; i < 5000 && (package->loopFlags.load() & kLoopPausedBySettings) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(package->loopFlags.load() & kLoopPausedBySettings, 0u);
    EXPECT_TRUE(RuntimeLog::tags().empty());
    TexgenSettings admitted{};
    // Zeroed settings admit worker 0, and the paused thread resumes without a new texgenRun,
    // unlike a loop in the caller's thread, which has returned and must be run again.
    ASSERT_EQ(texgenApplySettings(package, 1, &admitted, nullptr, 0), kTexgenSuccess);
    EXPECT_TRUE(runLoopWaitForTags(1));
    runLoopJoin(package);
}

} // namespace
} // namespace vireo
