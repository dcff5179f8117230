// The description stream: empty without a graph of a non-zero user value; one record per described graph
// sorted by package value, graph index, variant and user value; node cells with the nodes' image indices
// (0xFFFFFFFF for nodes not written); an input position without an input entry keeps 0x0000FFFF; a fixed
// input of three components used by two nodes lists its three values and the two nodes; open inputs give
// their slots.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::LinkHarness;
using test::ProctexDocument;
using test::ProctexGraph;

std::vector<uint32_t> descriptionWords(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Two key-list nodes that both read input 7 (a vector of 3) through an input reference, a skipped
// declaration before it and an open float input 8 after it.
std::vector<uint8_t> describedPackage(uint32_t packageValue) {
    ProctexDocument document;
    document.words({0xDEADBEEF});
    ProctexGraph graph;
    graph.outputIds = {1, 2};
    graph.inputs = {{0xF, 99}, {2, 7}, {0, 8}};
    graph.variants.resize(1);
    graph.variants[0].nodes = {document.node(10u | (1u << 24), {7}),
                               document.node(10u | (2u << 8) | (1u << 24), {7})};
    graph.variants[0].outputs = {{0, 0}, {0, 1}};
    graph.variants[0].defaultValues = document.words({0, 0, 0, 0});
    return test::proctexPackage(document, {graph}, packageValue);
}

int32_t addWithUser(LinkJob* job, const std::vector<uint8_t>& bytes, int32_t user) {
    PackageSource source;
    source.pointer = bytes.data();
    source.length = static_cast<uint32_t>(bytes.size());
    source.userValue = user;
    return linkerAddPackage(job, &source);
}

TEST(LinkDescriptionTest, GraphsWithoutUserValuesLeaveTheStreamEmpty) {
    LinkHarness h;
    test::LinkOutcome outcome = h.link({describedPackage(3)});
    EXPECT_EQ(outcome.result, kLinkOk);
    EXPECT_TRUE(outcome.description.empty());
}

TEST(LinkDescriptionTest, AFixedInputListsItsValuesAndItsUsers) {
    LinkHarness h;
    h.linker->options.words[kLinkerOptionDedupFlags] = 0;
    std::vector<uint8_t> package = describedPackage(3);
    test::LinkOutcome outcome = h.link({}, [&](LinkJob* job) {
        ASSERT_EQ(addWithUser(job, package, 5), kLinkOk);
        uint32_t value[4] = {11, 12, 13, 14};
        ASSERT_EQ(linkerSetInputValue(job, 7, value), kLinkOk);
        const uint8_t* data = nullptr;
        ASSERT_EQ(linkerWriteResult(job, &data, nullptr), kLinkOk);
    });
    std::vector<uint32_t> words =
        descriptionWords(std::vector<uint8_t>(h.job->description().begin(), h.job->description().end()));
    std::vector<uint32_t> expected{1,
                                   3,
                                   0,
                                   0,
                                   5,
                                   2,
                                   3, // count, then the entry
                                   0,
                                   1,           // node cells
                                   0x0000FFFFu, // the skipped declaration
                                   0xFFFFu | (3u << 16) | (2u << 20),
                                   16, // input 8's slot, no values
                                   5,
                                   11,
                                   12,
                                   13,
                                   0,
                                   1};
    EXPECT_EQ(words, expected);
}

TEST(LinkDescriptionTest, RecordsAreSortedAndUnwrittenNodesKeepAllOnes) {
    LinkHarness h;
    std::vector<uint8_t> second = describedPackage(3);
    std::vector<uint8_t> first = describedPackage(2);
    h.link({}, [&](LinkJob* job) {
        ASSERT_EQ(addWithUser(job, second, 2), kLinkOk);
        ASSERT_EQ(addWithUser(job, second, 1), kLinkOk);
        ASSERT_EQ(addWithUser(job, first, 9), kLinkOk);
        // Only output 1 of the first package added: the other nodes are not written.
        ASSERT_EQ(linkerSelectOutput(job, kSelectDeselectAll, 0), kLinkOk);
        ASSERT_EQ(linkerSelectOutput(job, kSelectSelect, 1), kLinkOk);
        const uint8_t* data = nullptr;
        ASSERT_EQ(linkerWriteResult(job, &data, nullptr), kLinkOk);
    });
    std::vector<uint32_t> words =
        descriptionWords(std::vector<uint8_t>(h.job->description().begin(), h.job->description().end()));
    ASSERT_GE(words.size(), 1u);
    EXPECT_EQ(words[0], 3u);
    // Each record: 6 entry words, 2 node cells, 3 input headers, W and its values.
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    std::vector<std::vector<uint32_t>> nodes;
    size_t at = 1;
    for (int r = 0; r < 3 && at + 11 <= words.size(); ++r) {
        keys.push_back({words[at], words[at + 3]});
        nodes.push_back({words[at + 6], words[at + 7]});
        at += 6 + 2 + 3;
        at += 1 + words[at];
    }
    EXPECT_EQ(at, words.size());
    EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 9}, {3, 1}, {3, 2}}));
    // The package of user value 2 came first and holds output 1: its node 0 is image node 0.
    EXPECT_EQ(nodes[2], (std::vector<uint32_t>{0, 0xFFFFFFFFu}));
    EXPECT_EQ(nodes[0], (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

} // namespace
} // namespace vireo
