// The link context: colliding output and input ids renumbered above the largest in use with the rename
// sequence (kind, old id, new id) the caller sees, messages 12290 and 12291 without a callback, shared
// inputs aliased (and renumbered when their alias flag is clear), a package refused when no id is left
// (message 2003, nothing of it kept); the output selection in both modes, packed outputs (references in
// use, channel sources, the rewritten channels of channel flag 0), and fixed input values (19 for a fixed
// id or an alias, 21 for types 5-7, aliases settled with their shared input).
#include "proctex/linker/LinkContext.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vireo {
namespace {

struct Rename {
    int32_t kind;
    uint32_t oldId;
    uint32_t newId;
    bool operator==(const Rename&) const = default;
};

class RecordingSink : public LinkRenameSink {
public:
    bool forwardRename(int32_t kind, uint32_t oldId, uint32_t newId) override {
        if (!installed) {
            return false;
        }
        renames.push_back({kind, oldId, newId});
        return true;
    }
    bool installed = true;
    std::vector<Rename> renames;
};

class LinkContextTest : public testing::Test {
protected:
    bool add(const std::vector<uint32_t>& outputs,
             const std::vector<std::pair<uint32_t, uint32_t>>& inputs = {}) {
        std::vector<uint8_t> bytes = test::proctexPlainPackage(outputs, inputs);
        packages.push_back(bytes);
        return context.addPackageData(packages.back().data(), static_cast<uint32_t>(packages.back().size()),
                                      0);
    }
    LinkerOptions options;
    RecordingSink sink;
    LinkContext context{19, &options, &sink};
    std::vector<std::vector<uint8_t>> packages;
};

TEST_F(LinkContextTest, CollidingIdsAreRenumberedAboveTheLargestInUseAndTold) {
    ASSERT_TRUE(add({5, 9}, {{0, 3}}));
    // The same output twice in one graph: the second occurrence collides too.
    ASSERT_TRUE(add({5, 5}, {{0, 3}, {0, 2}}));
    std::vector<Rename> expected{{0, 5, 10}, {0, 5, 11}, {1, 3, 4}};
    EXPECT_EQ(sink.renames, expected);
    EXPECT_EQ(context.graphs().back().interface.outputs, (LinkVector<uint32_t>{10, 11}));
    EXPECT_EQ(context.graphs().back().interface.inputs[0].id, 4u);
    EXPECT_EQ(context.graphs().back().interface.renamedInput(3), 4u);
    EXPECT_TRUE(context.messages().empty());
}

TEST_F(LinkContextTest, SharedInputsBecomeAliasesWithoutACallback) {
    ASSERT_TRUE(add({1}, {{0, 3}, {0, kSharedInputA}}));
    ASSERT_TRUE(add({2}, {{0, 3}, {0, kSharedInputA}}));
    // Input 3 moves above the shared id; the second shared input becomes an alias above that.
    std::vector<Rename> expected{{1, 3, kSharedInputA + 1}};
    EXPECT_EQ(sink.renames, expected);
    ASSERT_EQ(context.aliases().size(), 1u);
    EXPECT_EQ(context.aliases().begin()->first, kSharedInputA + 2);
    EXPECT_EQ(context.aliases().begin()->second, kSharedInputA);
    EXPECT_EQ(context.fixedIds().count(kSharedInputA + 2), 1u);
    EXPECT_EQ(context.graphs().back().interface.renamedInput(kSharedInputA), kSharedInputA + 2);
}

TEST_F(LinkContextTest, WithItsAliasFlagClearASharedInputIsRenumberedLikeAnyOther) {
    options.words[kLinkerOptionAliasFlags] = 2;
    ASSERT_TRUE(add({1}, {{0, kSharedInputA}}));
    ASSERT_TRUE(add({2}, {{0, kSharedInputA}}));
    std::vector<Rename> expected{{1, kSharedInputA, kSharedInputA + 1}};
    EXPECT_EQ(sink.renames, expected);
    EXPECT_TRUE(context.aliases().empty());
}

TEST_F(LinkContextTest, WithoutARenameCallbackEachCollisionIsAMessage) {
    sink.installed = false;
    ASSERT_TRUE(add({5}, {{0, 3}}));
    ASSERT_TRUE(add({5}, {{0, 3}}));
    ASSERT_EQ(context.messages().size(), 2u);
    EXPECT_EQ(context.messages()[0].code, kLinkMessageOutputRenamed);
    EXPECT_EQ(context.messages()[0].level, 0);
    EXPECT_EQ(context.messages()[1].code, kLinkMessageInputRenamed);
    EXPECT_EQ(context.messages()[1].level, 1);
    EXPECT_EQ(context.graphs().back().interface.outputs[0], 6u);
}

TEST_F(LinkContextTest, APackageNeedingAnIdAboveTheLargestIsRefusedAndTakenBack) {
    ASSERT_TRUE(add({0xFFFFFFFFu, 4}, {{0, 7}}));
    // Output 8 is new, 4 collides and nothing is left above 0xFFFFFFFF.
    EXPECT_FALSE(add({8, 4}, {{0, 9}}));
    ASSERT_EQ(context.messages().size(), 1u);
    EXPECT_EQ(context.messages()[0].code, kLinkMessageNoIdLeft);
    EXPECT_EQ(context.graphs().size(), 1u);
    EXPECT_EQ(context.outputIds(), (LinkSet<uint32_t>{4, 0xFFFFFFFFu}));
    EXPECT_EQ(context.inputIds(), (LinkSet<uint32_t>{7}));
    EXPECT_TRUE(sink.renames.empty());
    // Inputs run out the same way.
    ASSERT_TRUE(add({20}, {{0, 0xFFFFFFFFu}}));
    EXPECT_FALSE(add({21}, {{0, 7}}));
    EXPECT_EQ(context.inputIds(), (LinkSet<uint32_t>{7, 0xFFFFFFFFu}));
}

TEST_F(LinkContextTest, TheSelectionListsDeselectedOutputsUntilADeselectAll) {
    ASSERT_TRUE(add({7, 8, 9}));
    EXPECT_TRUE(context.selectOutput(false, 7));
    EXPECT_EQ(context.selection(), (LinkSet<uint32_t>{7}));
    EXPECT_TRUE(context.selectOutput(true, 7));
    EXPECT_TRUE(context.selection().empty());
    EXPECT_FALSE(context.selectOutput(true, 8));
    EXPECT_FALSE(context.selectOutput(false, 12));

    EXPECT_TRUE(context.selectOutput(false, 0));
    EXPECT_TRUE(context.selectionMode());
    EXPECT_TRUE(context.selectOutput(true, 7));
    EXPECT_TRUE(context.selectOutput(true, 9));
    EXPECT_TRUE(context.selectOutput(true, 9));
    EXPECT_EQ(context.selection(), (LinkSet<uint32_t>{7, 9}));
    EXPECT_TRUE(context.selectOutput(false, 9));
    EXPECT_FALSE(context.selectOutput(false, 11));
    EXPECT_EQ(context.selection(), (LinkSet<uint32_t>{7}));
}

TEST_F(LinkContextTest, PackedOutputsNeedOutputsInUseAndTakeTheNextId) {
    ASSERT_TRUE(add({3, 4}));
    PackedOutputDesc desc;
    desc.channelFlag = 0;
    desc.referenceOutputId = 4;
    desc.channels[2].low = 0.25f;
    desc.rangesGiven = 1;
    uint32_t id = 0;
    ASSERT_TRUE(context.addPackedOutput(&id, desc));
    EXPECT_EQ(id, 5u);
    const PackedOutputRecord& record = context.packedOutputs().at(5);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(record.desc.channels[c].sourceOutputId, 4u);
        EXPECT_EQ(record.desc.channels[c].sourceChannel, c);
    }
    EXPECT_EQ(record.desc.channels[2].low, 0.25f);
    EXPECT_EQ(record.desc.rangesGiven, 0u);

    // Channels may come from a packed output made before; a source not in use fails.
    PackedOutputDesc channels;
    channels.channelFlag = 1;
    channels.formatHigh = 0;
    channels.formatLow = 0;
    channels.channels[0].sourceOutputId = 5;
    ASSERT_TRUE(context.addPackedOutput(&id, channels));
    EXPECT_EQ(id, 6u);
    channels.channels[1].sourceOutputId = 77;
    EXPECT_FALSE(context.addPackedOutput(&id, channels));
    PackedOutputDesc none;
    none.channelFlag = 1;
    none.formatHigh = 0;
    none.formatLow = 0;
    EXPECT_FALSE(context.addPackedOutput(&id, none));
    // A negative format takes the reference output's, which must be in use.
    channels.channels[1].sourceOutputId = 0;
    channels.formatLow = -1;
    channels.referenceOutputId = 0;
    EXPECT_FALSE(context.addPackedOutput(&id, channels));
    // Selecting an id that only a packed output has fails.
    context.selectOutput(false, 0);
    EXPECT_FALSE(context.selectOutput(true, 5));
}

TEST_F(LinkContextTest, FixedValuesRefuseSecondSetsAliasesAndUnsettableTypes) {
    ASSERT_TRUE(add({1}, {{0, 3}, {6, 4}, {0xF, 5}, {0, kSharedInputA}}));
    ASSERT_TRUE(add({2}, {{0, kSharedInputA}}));
    const uint32_t alias = kSharedInputA + 1;
    std::array<uint32_t, 4> value{0x3F800000u, 2, 3, 4};
    EXPECT_EQ(context.setInputValue(alias, value.data()), kLinkContextInputFixed);
    EXPECT_EQ(context.setInputValue(kSharedInputA, value.data()), kLinkContextOk);
    EXPECT_TRUE(context.aliases().empty());
    ASSERT_EQ(context.fixedValues().count(alias), 1u);
    EXPECT_EQ(context.fixedValues().at(alias).words[3], 4u);
    EXPECT_EQ(context.setInputValue(alias, value.data()), kLinkContextInputFixed);

    EXPECT_EQ(context.setInputValue(3, value.data()), kLinkContextOk);
    std::array<uint32_t, 4> other{9, 9, 9, 9};
    EXPECT_EQ(context.setInputValue(3, other.data()), kLinkContextInputFixed);
    EXPECT_EQ(context.fixedValues().at(3).words[0], 0x3F800000u);
    EXPECT_EQ(context.setInputValue(4, value.data()), kLinkContextInputNotSettable);
    EXPECT_EQ(context.setInputValue(5, nullptr), kLinkContextOk);
    EXPECT_EQ(context.fixedValues().at(5).absent, 1u);
    EXPECT_EQ(context.setInputValue(99, value.data()), kLinkContextFailed);
}

} // namespace
} // namespace vireo
