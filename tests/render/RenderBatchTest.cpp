// The render batch: batchable draws of one pass and renderer kind are kept and drawn together through the
// kind's batched draw; a change of pass or kind flushes what is kept first; a lone kept draw and any draw
// that cannot be batched go through the renderer's own draw.
#include "render/RenderBatch.h"

#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

namespace {

// Every draw of the test, in order: "alone:<renderer>:<subset>" or "batch:<count>".
std::vector<std::string>& drawLog() {
    // The log is a function-local static, so it outlives a single test; SetUp clears it, and
    // without that the exact comparisons below would also see the draws of earlier tests.
    static std::vector<std::string> log;
    return log;
}

} // namespace

class RenderBatchCountingRenderer final : public RendererInterface {
public:
    RenderBatchCountingRenderer(uint8_t kind, const char* name) : RendererInterface(kind), name(name) {}
    void drawSubMesh(int32_t subMeshIndex) override {
        drawLog().push_back(std::string("alone:") + name + ":" + std::to_string(subMeshIndex));
    }
    std::string name;
};

namespace {

// Writes one entry per call, with the count and then the names in record order: records for a and
// b give "batch:2:a:b". The cast holds because the renderers this file makes are all
// RenderBatchCountingRenderer; a record with another renderer type would make it invalid.
void countingBatchDraw(const BatchRecord* records, int32_t count, const VertexInputBindings&) {
    std::string entry = "batch:" + std::to_string(count);
    for (int32_t i = 0; i < count; ++i) {
        entry += ":" + static_cast<RenderBatchCountingRenderer*>(records[i].renderer)->name;
    }
    drawLog().push_back(entry);
}

constexpr uint8_t kTestKind = 1;
// The fixture registers no batched draw for this kind, and the tests rely on none being set
// elsewhere.
constexpr uint8_t kKindWithoutBatchDraw = 7;

const Matrix4x4 kIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

} // namespace

class RenderBatchTest : public testing::Test {
protected:
    void SetUp() override {
        drawLog().clear();
        // The batched draw is registered per kind outside the fixture, so the earlier one is kept
        // here and put back in TearDown; otherwise countingBatchDraw would stay registered after
        // the test.
        previous = getRendererBatchDraw(kTestKind);
        setRendererBatchDraw(kTestKind, countingBatchDraw);
        batchable.isDefault = 1;
        unbatchable.isDefault = 0;
    }
    void TearDown() override { setRendererBatchDraw(kTestKind, previous); }

    RendererBatchDraw previous = nullptr;
    VertexInputBindings batchable;
    // A second batchable pass, so a test can change the pass while the renderer kind stays the
    // same. Its isDefault is left as constructed, and the expected "batch:2:b:c" needs that value
    // to count as batchable.
    VertexInputBindings batchableToo;
    VertexInputBindings unbatchable;
    RenderBatchCountingRenderer a{kTestKind, "a"};
    RenderBatchCountingRenderer b{kTestKind, "b"};
    RenderBatchCountingRenderer c{kTestKind, "c"};
    RenderBatchCountingRenderer other{kKindWithoutBatchDraw, "other"};
};

TEST_F(RenderBatchTest, DrawsOfOnePassAreDrawnTogetherWhenFlushed) {
    RenderBatch batch;
    EXPECT_NE(batch.add(&a, 0, &batchable, kIdentity, 0), nullptr);
    // A non-null result is the kept record itself, so the subset and transform kind can be read
    // back before anything is drawn; null means the draw has already gone out alone.
    BatchRecord* record = batch.add(&b, 2, &batchable, kIdentity, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->subsetIndex, 2);
    EXPECT_EQ(record->transformKind, 1);
    EXPECT_TRUE(drawLog().empty()) << "nothing is drawn before the flush";
    EXPECT_EQ(batch.getCount(), 2);
    batch.flush();
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"batch:2:a:b"}));
    EXPECT_EQ(batch.getCount(), 0);
    EXPECT_EQ(batch.getPass(), nullptr);
    batch.flush();
    EXPECT_EQ(drawLog().size(), 1u) << "an empty batch draws nothing";
}

TEST_F(RenderBatchTest, ChangingThePassOrTheKindFlushesWhatIsKept) {
    RenderBatch batch;
    // The pass change at b flushes a, which was kept alone and so uses its own draw. Then b and c
    // share pass and kind and are kept, until the other kind flushes them as a pair before drawing
    // itself.
    batch.add(&a, 0, &batchable, kIdentity, 0);
    batch.add(&b, 0, &batchableToo, kIdentity, 0);
    batch.add(&c, 1, &batchableToo, kIdentity, 0);
    EXPECT_EQ(batch.add(&other, 3, &batchableToo, kIdentity, 0), nullptr)
        << "a kind without a batched draw is drawn at once";
    batch.flush();
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"alone:a:0", "batch:2:b:c", "alone:other:3"}));
}

TEST_F(RenderBatchTest, APassThatMovesChannelsOffTheirDefaultSlotsIsDrawnAtOnceAndKeepsNothing) {
    RenderBatch batch;
    EXPECT_EQ(batch.add(&a, 4, &unbatchable, kIdentity, 0), nullptr);
    EXPECT_EQ(batch.add(&b, 5, nullptr, kIdentity, 0), nullptr) << "a draw without a prepared pass";
    EXPECT_EQ(batch.getCount(), 0);
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"alone:a:4", "alone:b:5"}));
    batch.flush();
    EXPECT_EQ(drawLog().size(), 2u);
}

TEST_F(RenderBatchTest, ManyDrawsGrowTheBatchPastItsFirstCapacity) {
    RenderBatch batch;
    // The expected count of 257 is twice the initial capacity plus one, so it holds for a capacity
    // of 128 and must change with that constant. The growth must also not split the batch, since
    // one log entry is expected.
    for (int32_t i = 0; i < RenderBatch::kInitialCapacity * 2 + 1; ++i) {
        ASSERT_NE(batch.add(&a, i, &batchable, kIdentity, 0), nullptr);
    }
    batch.flush();
    ASSERT_EQ(drawLog().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the 257 names that follow are not compared.
    EXPECT_EQ(drawLog()[0].rfind("batch:257:", 0), 0u);
}

} // namespace vireo
