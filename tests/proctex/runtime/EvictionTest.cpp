// Covers eviction of the first render request's own results under a kind-0 limit: a kept result that only
// a later output of the same request needs is dropped rather than the limit missed, the request delivers
// its current output first and then evaluates the dropped node again (callback 12's order), with no
// callback 3 and both outputs ready before the one callback 4; in restart mode a kept result whose
// consumers for the current output have been evaluated loses its place; the results the current output
// still needs keep their place; and, with callback 11 installed, results that cannot be dropped are handed to
// the host largest first (only as many as the limit needs), each restored with an equal byte size when used.
#include "RuntimeTestSupport.h"

#include "proctex/runtime/TexgenRunLoop.h"

#include <algorithm>

namespace vireo {
namespace {

using test::RuntimeFixture;
using test::RuntimeLog;

// Every frame gets a colour image of the size its code's size byte names, with pixels.
void evictionSizedEvaluate(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    TexgenPackage* package = request->package;
    const uint8_t size = frame->code[1];
    TexgenImage* image = texgenImageCreate(package->instance, size >> 4, size & 0x0F, kTexFormatRgba8);
    if (image != nullptr && !texgenImageAllocatePixels(package, image)) {
        texgenImageRelease(package, image);
        image = nullptr;
    }
    if (frame->parent != nullptr) {
        frame->result = image;
        return;
    }
    texgenImageRelease(package, package->nodes[node].result);
    package->nodes[node].result = image;
}

constexpr uint32_t kSmallBlock = 16 * 16 * 4 + 128;

class EvictionTest : public RuntimeFixture {
protected:
    TexgenPackage* loadLimited(const test::ProctexTestPackage& description, uint32_t limit) {
        TexgenSettings settings{};
        settings.memoryLimits[0] = limit;
        TexgenPackage* package = load(description, &settings);
        EXPECT_NE(package, nullptr);
        return package;
    }
    static std::vector<uint32_t> readyOutputs() {
        std::vector<uint32_t> found;
        for (const test::RuntimeEvent& event : RuntimeLog::of(kTexgenCallbackOutputReady)) {
            found.push_back(event.a);
        }
        return found;
    }
};

// 0 -> 1 -> 2 (output 0) and 0 -> 3 -> 4 (output 1): node 0's result waits for node 3 while 1 and 2 are
// evaluated.
test::ProctexTestPackage evictionForkPackage() {
    test::ProctexTestPackage package;
    package.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {0}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {1}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {0}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {3}, {}});
    package.outputs.push_back({10, 0x020, 0, 2});
    package.outputs.push_back({20, 0x020, 0, 4});
    return package;
}

TEST_F(EvictionTest, AResultOnlyALaterOutputNeedsIsDroppedAndEvaluatedAgainAfterTheCurrentOutput) {
    // Room for two results and a little: the third allocation (node 2's) must drop node 0.
    TexgenPackage* package = loadLimited(evictionForkPackage(), 2 * kSmallBlock + 600);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 7), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2, 0, 3, 4}));
    EXPECT_TRUE(RuntimeLog::of(kTexgenCallbackBudgetExceeded).empty());
    EXPECT_EQ(readyOutputs(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{7}));
    EXPECT_LE(package->budget.usage[0], 2 * kSmallBlock + 600);
}

TEST_F(EvictionTest, WithRoomForEveryResultNothingIsEvaluatedTwice) {
    TexgenPackage* package = loadLimited(evictionForkPackage(), 0);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 7), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(readyOutputs(), (std::vector<uint32_t>{0, 1}));
}

// Nodes: 0 (32 x 32) -> 2; 2 and 1 -> 3 (output 0); 0 -> 4 -> 5 (output 1).
test::ProctexTestPackage evictionRestartPackage() {
    test::ProctexTestPackage package;
    package.nodes.push_back({12, 0x55, 0, 0, {}, {}});
    package.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {0}, {}});
    package.nodes.push_back({6, 0x44, 0, 0, {2, 1}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {0}, {}});
    package.nodes.push_back({4, 0x44, 0, 0, {4}, {}});
    package.outputs.push_back({10, 0x020, 0, 3});
    package.outputs.push_back({20, 0x020, 0, 5});
    return package;
}

TEST_F(EvictionTest, InRestartModeAKeptResultNoConsumerStillUsesForTheOutputIsDropped) {
    // At node 1's allocation node 0 is kept for output 0 (node 2 has still to read it) and the request
    // enters restart mode; at node 2's, node 1 stays (node 3 reads it); at node 3's, node 2 has read node 0,
    // which then only waits for node 4 and goes, to be evaluated again after output 0.
    g_texgenEvalHooks.evaluateNode = evictionSizedEvaluate;
    TexgenPackage* package = loadLimited(evictionRestartPackage(), 4000);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 7), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2, 3, 0, 4, 5}));
    EXPECT_EQ(readyOutputs(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{7}));
}

// Nodes: 0 (16 x 16) and 1 (64 x 64) -> 3; 3 and 2 (16 x 16) -> 4, the output. When node 2 is allocated,
// nodes 0 and 1 wait for node 3: both are kept for the current output, so neither can be dropped.
test::ProctexTestPackage evictionKeptPackage() {
    test::ProctexTestPackage package;
    package.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    package.nodes.push_back({12, 0x66, 0, 0, {}, {}});
    package.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    package.nodes.push_back({6, 0x44, 0, 0, {0, 1}, {}});
    package.nodes.push_back({6, 0x44, 0, 0, {3, 2}, {}});
    package.outputs.push_back({10, 0x020, 0, 4});
    return package;
}

TEST_F(EvictionTest, ResultsTheCurrentOutputStillNeedsAreKeptAndTheLimitReported) {
    g_texgenEvalHooks.evaluateNode = evictionSizedEvaluate;
    TexgenPackage* package = loadLimited(evictionKeptPackage(), 4000);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 3), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    // Nothing is evaluated twice; the limit that could not be met is reported.
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(RuntimeLog::of(kTexgenCallbackBudgetExceeded).empty());
    EXPECT_EQ(readyOutputs(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{3}));
}

// Room for the large result and one small one: node 2's allocation needs one of the kept results gone.
constexpr uint32_t kHandOverLimit = 18000;

TEST_F(EvictionTest, ResultsThatCannotBeDroppedAreHandedOverLargestFirstAndRestoredWhenUsed) {
    g_texgenEvalHooks.evaluateNode = evictionSizedEvaluate;
    texgenSetCallback(instance, 11, reinterpret_cast<TexgenCallback>(&RuntimeLog::handOver));
    TexgenPackage* package = loadLimited(evictionKeptPackage(), kHandOverLimit);
    ASSERT_EQ(texgenQueueRender(package, 0, nullptr, 0, 3), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    const std::vector<test::RuntimeEvent> events = RuntimeLog::of(kTexgenCallbackResultHandOver);
    ASSERT_FALSE(events.empty());
    // Handing over the 64 x 64 result alone meets the limit at node 2's allocation.
    EXPECT_EQ(events[0].a, kTexgenHandOverKeep);
    EXPECT_EQ(events[0].b, 1u);
    EXPECT_EQ(events[0].c, 64u * 64u * 4u);
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].a != kTexgenHandOverKeep) {
            continue;
        }
        EXPECT_NE(events[i].b, 0u) << "the small result beside the large one stays";
        const auto restored = std::find_if(
            events.begin() + static_cast<ptrdiff_t>(i), events.end(),
            [&](const test::RuntimeEvent& e) { return e.a == kTexgenHandOverRestore && e.b == events[i].b; });
        ASSERT_NE(restored, events.end()) << "node " << events[i].b;
        EXPECT_EQ(restored->c, events[i].c);
    }
    EXPECT_EQ(RuntimeLog::begun(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(readyOutputs(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(RuntimeLog::tags(), (std::vector<uint32_t>{3}));
}

} // namespace
} // namespace vireo
