// Graph entries of a package: outputs, typed inputs (types above 10 stored as invalid), one variant
// without keys when the variant count byte is 0 and keyed variants otherwise, graph indexes across blocks
// sharing one document, a package of data pieces only (2001), graphs in encoded blocks skipped; damaged
// graphs (node count 0xFFFFFFFF, tables and node records past the document, an output table shorter than
// the outputs, an output naming a node past the node table, counts past the entry) refuse the package
// with message 2002 and add no graph.
#include "proctex/linker/PackageGraph.h"

#include "support/ProctexContainerWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace vireo {
namespace {

using test::ProctexDocument;
using test::ProctexGraph;

// Builds the smallest graph that fills each table: one output, two inputs, one variant with one
// node and one default word. Calls on `document` append to it and return byte offsets, so the
// graph is only meaningful with the document it was built from. The tests compare against these
// exact values, and the damage cases start from this graph.
ProctexGraph graphOneNode(ProctexDocument& document) {
    ProctexGraph graph;
    graph.outputIds = {11};
    // Each pair is a type word and an id. Only the low four bits of the type word count: 0x1B
    // gives 11, above the limit of 10, and reads as invalid, while 0x2A gives 10, the highest type
    // accepted.
    graph.inputs = {{0x1B, 3}, {0x2A, 4}};
    graph.variants.resize(1);
    graph.variants[0].nodes = {document.node(0x0C)};
    // The first word packs the flag above the format: 0x10005 splits into flag 1 from bit 16 and
    // format 5 from the low bits. The second value is an index into the variant's node table, not
    // an offset.
    graph.variants[0].outputs = {{0x10005, 0}};
    graph.variants[0].defaultValues = document.words({0});
    return graph;
}

// The values 0x77 and 4 go in from outside the graph, through the package writer and the read
// call, and have to come back unchanged on the graph entry.
TEST(PackageGraphTest, AGraphReadsItsOutputsInputsAndOneVariantWithoutKeys) {
    ProctexDocument document;
    ProctexGraph graph = graphOneNode(document);
    std::vector<uint8_t> bytes = test::proctexPackage(document, {graph}, 0x77);
    LinkEnvironment environment;
    PackageGraphList graphs;
    ASSERT_TRUE(readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 4, graphs));
    ASSERT_EQ(graphs.size(), 1u);
    const PackageGraph& g = graphs.front();
    EXPECT_EQ(g.packageValue, 0x77u);
    EXPECT_EQ(g.userValue, 4);
    EXPECT_EQ(g.graphIndex, 0);
    ASSERT_EQ(g.interface.outputs.size(), 1u);
    EXPECT_EQ(g.interface.outputs[0], 11u);
    ASSERT_EQ(g.interface.inputs.size(), 2u);
    EXPECT_EQ(g.interface.inputs[0].type, kGraphInputInvalid);
    EXPECT_EQ(g.interface.inputs[1].type, 10u);
    ASSERT_EQ(g.interface.variants.size(), 1u);
    const GraphVariant& v = g.interface.variants[0];
    // A variant stored without keys still gets a definite pair, 0 and 0xFFFFFFFF.
    EXPECT_EQ(v.keyA, 0u);
    EXPECT_EQ(v.keyB, 0xFFFFFFFFu);
    ASSERT_EQ(v.nodes.size(), 1u);
    // `nodes` holds byte offsets into the document, so the node word is fetched from the
    // document's data.
    EXPECT_EQ(linkReadU32(g.document->data() + v.nodes[0]), 0x0Cu);
    ASSERT_EQ(v.outputEntries.size(), 1u);
    EXPECT_EQ(v.outputEntries[0].flag, 1u);
    EXPECT_EQ(v.outputEntries[0].format, 5u);
    EXPECT_EQ(v.outputEntries[0].node, 0u);
}

// Puts a graph with no outputs, inputs or nodes ahead of a keyed one, so the reader has to find
// where the empty entry ends before it can read the second.
TEST(PackageGraphTest, AnEmptyGraphAndThreeKeyedVariantsRead) {
    ProctexDocument document;
    ProctexGraph empty;
    empty.variants.resize(1);
    ProctexGraph keyed;
    // The count byte is set by hand and has to match the number of variants pushed below.
    keyed.variantByte = 3;
    // Keys and node word all depend on k, so swapped or repeated variants would show: for k = 2
    // they are 12, 22 and 0x0E.
    for (uint32_t k = 0; k < 3; ++k) {
        test::ProctexVariant v;
        v.keyA = 10 + k;
        v.keyB = 20 + k;
        v.nodes = {document.node(0x0C + k)};
        keyed.variants.push_back(v);
    }
    std::vector<uint8_t> bytes = test::proctexPackage(document, {empty, keyed});
    LinkEnvironment environment;
    PackageGraphList graphs;
    ASSERT_TRUE(readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, graphs));
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_EQ(graphs.front().interface.variants.size(), 1u);
    EXPECT_EQ(graphs.front().interface.variants[0].keyB, 0xFFFFFFFFu);
    const PackageGraph& second = graphs.back();
    EXPECT_EQ(second.graphIndex, 1);
    ASSERT_EQ(second.interface.variants.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(second.interface.variants[k].keyA, 10 + k);
        EXPECT_EQ(second.interface.variants[k].keyB, 20 + k);
        EXPECT_EQ(linkReadU32(second.document->data() + second.interface.variants[k].nodes[0]), 0x0C + k);
    }
}

TEST(PackageGraphTest, GraphsOfTwoPlainBlocksShareOneDocumentAndEncodedOnesAreSkipped) {
    ProctexDocument document;
    ProctexGraph graph = graphOneNode(document);
    test::ProctexContainer container;
    test::ProctexBlock data;
    data.entries = test::proctexDocumentPieces(document.bytes);
    data.entries.push_back(graph.entry(document));
    data.entries.push_back(graph.entry(document));
    // The tables written by the two entries above moved the document: write the pieces again.
    data.entries.erase(data.entries.begin());
    // The encoded block sits between two plain ones, so reading has to carry on after skipping it.
    test::ProctexBlock encoded;
    encoded.encoding = 2;
    encoded.entries.push_back(graph.entry(document));
    test::ProctexBlock last;
    last.last = true;
    last.entries.push_back(graph.entry(document));
    // Taken only after the last `entry` call, because each call adds tables to the document and
    // earlier pieces would lack them.
    auto pieces = test::proctexDocumentPieces(document.bytes);
    data.entries.insert(data.entries.begin(), pieces.begin(), pieces.end());
    container.blocks = {data, encoded, last};
    std::vector<uint8_t> bytes = container.write();
    LinkEnvironment environment;
    PackageGraphList graphs;
    ASSERT_TRUE(readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, graphs));
    ASSERT_EQ(graphs.size(), 3u);
    int32_t index = 0;
    for (const PackageGraph& g : graphs) {
        // Indexes run 0, 1, 2 across the blocks; the skipped graph uses up no number.
        EXPECT_EQ(g.graphIndex, index++);
        EXPECT_EQ(g.document, graphs.front().document);
    }
    // One reference per graph: the reader keeps none of its own once it returns.
    EXPECT_EQ(graphs.front().document.use_count(), 3);
}

// With no graph entry in any block the read fails, unlike the encoded case below, which succeeds
// with an empty list.
TEST(PackageGraphTest, APackageOfDataPiecesOnlyHasNoGraph) {
    test::ProctexContainer container;
    test::ProctexBlock data;
    data.last = true;
    data.entries = test::proctexDocumentPieces({1, 2, 3, 4});
    container.blocks = {data};
    std::vector<uint8_t> bytes = container.write();
    LinkEnvironment environment;
    PackageGraphList graphs;
    EXPECT_FALSE(
        readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, graphs));
    ASSERT_EQ(environment.messages.size(), 1u);
    EXPECT_EQ(environment.messages[0].code, kLinkMessageNoGraph);
    EXPECT_TRUE(graphs.empty());
}

// Success does not imply a graph: a caller has to look at the list as well as the result. The
// container also carries no document pieces, and the read still succeeds.
TEST(PackageGraphTest, AGraphOnlyInAnEncodedBlockReadsAsNoGraphsAdded) {
    ProctexDocument document;
    ProctexGraph graph = graphOneNode(document);
    test::ProctexContainer container;
    test::ProctexBlock encoded;
    encoded.encoding = 1;
    encoded.last = true;
    encoded.entries.push_back(graph.entry(document));
    container.blocks = {encoded};
    std::vector<uint8_t> bytes = container.write();
    LinkEnvironment environment;
    PackageGraphList graphs;
    EXPECT_TRUE(readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, graphs));
    EXPECT_TRUE(graphs.empty());
}

struct DamagedGraphCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Runs before the package is written. It gets the document too, so that a case can append
    // words of its own.
    std::function<void(ProctexGraph&, ProctexDocument&)> damage;
};

class DamagedGraphTest : public testing::TestWithParam<DamagedGraphCase> {};

// One damaged graph has to yield a false result, an empty list and exactly one message, so a
// failure may not be reported twice.
TEST_P(DamagedGraphTest, TheDamagedGraphRefusesThePackage) {
    ProctexDocument document;
    ProctexGraph graph = graphOneNode(document);
    GetParam().damage(graph, document);
    std::vector<uint8_t> bytes = test::proctexPackage(document, {graph});
    LinkEnvironment environment;
    PackageGraphList graphs;
    EXPECT_FALSE(
        readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, graphs));
    EXPECT_TRUE(graphs.empty());
    ASSERT_EQ(environment.messages.size(), 1u);
    EXPECT_EQ(environment.messages[0].code, kLinkMessageBadGraph);
}

// Several values are chosen to wrap in 32 bits: a 4-byte node word at 0xFFFFFFFE would end at 2,
// an 8-byte output pair at 0xFFFFFFFC would end at 4, and 0xFFFFFFFF nodes of 4 bytes would come
// to 0xFFFFFFFC. A bounds test that adds before comparing could accept the first two.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedGraphTest,
    testing::Values(
        DamagedGraphCase{
            "NodeCountAllOnes",
            [](ProctexGraph& g, ProctexDocument&) { g.variants[0].nodeCountOverride = 0xFFFFFFFF; }},
        DamagedGraphCase{
            "NodeTablePastTheDocument",
            [](ProctexGraph& g, ProctexDocument&) { g.variants[0].nodeTableOverride = 0x7FFFFFF0; }},
        DamagedGraphCase{"NodeRecordPastTheDocument",
                         [](ProctexGraph& g, ProctexDocument&) { g.variants[0].nodes[0] = 0xFFFFFFFE; }},
        DamagedGraphCase{
            "OutputTablePastTheDocument",
            [](ProctexGraph& g, ProctexDocument&) { g.variants[0].outputTableOverride = 0xFFFFFFFC; }},
        DamagedGraphCase{
            "DefaultsPastTheDocument",
            [](ProctexGraph& g, ProctexDocument&) { g.variants[0].defaultsOverride = 0x100000; }},
        DamagedGraphCase{"MoreOutputsThanTheOutputTableHolds",
                         [](ProctexGraph& g, ProctexDocument& d) {
                             // Three outputs, and the output table (at the document's end) holds one pair.
                             g.outputIds = {1, 2, 3};
                             g.variants[0].outputs.clear();
                             // Three outputs need three pairs, 24 bytes, and the two words
                             // appended here supply 8.
                             g.variants[0].outputTableOverride = d.words({0, 0});
                         }},
        DamagedGraphCase{"AnOutputNamesANodePastTheTable",
                         [](ProctexGraph& g, ProctexDocument&) { g.variants[0].outputs[0].second = 1; }},
        DamagedGraphCase{"MoreVariantsThanTheEntryHolds",
                         [](ProctexGraph& g, ProctexDocument&) {
                             // A count byte of 0 still announces one variant without keys, so an
                             // entry with none ends too early.
                             g.variantByte = 0;
                             g.variants.clear();
                         }},
        DamagedGraphCase{"InputsPastTheEntry",
                         [](ProctexGraph& g, ProctexDocument&) {
                             // Keeps the two inputs already there and appends 298 of type 0 and id
                             // 9.
                             g.inputs.resize(300, {0, 9});
                             g.variants.clear();
                         }}),
    [](const testing::TestParamInfo<DamagedGraphCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo
