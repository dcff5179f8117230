// Covers loading package blobs: the header's bits and version, a package without outputs, the lengths of
// input descriptors, the node links (consumer counts summing to the edge count, each consumer listed as
// often as it names its input, lists descending), the start program on the value area, unlinking from the
// instance's list at the front, middle and end; a table of damaged blobs, each refused with code 2, with
// every allocation freed again; and allocation failures at each call of a load.
#include "RuntimeTestSupport.h"

#include <functional>
#include <map>

namespace vireo {
namespace {

using test::ProctexTestBlob;
using test::ProctexTestNode;
using test::ProctexTestPackage;
using test::RuntimeAllocations;
using test::RuntimeFixture;

class PackageTest : public RuntimeFixture {};

TEST_F(PackageTest, TheHeaderWordNeedsBit7SetBit15ClearAndVersion3) {
    // 0x0183 differs from the accepted 0x0083 in bit 8 alone and is refused, while 0x7C83 adds
    // bits 10 to 14 and loads. Those five bits are free for the package to use.
    const std::pair<uint16_t, bool> words[] = {{0x0083, true},  {0x8083, false}, {0x0003, false},
                                               {0x0084, false}, {0x0183, false}, {0x7C83, true}};
    for (const auto& [word, loads] : words) {
        ProctexTestPackage description = test::runtimeChainPackage();
        description.headerWord = word;
        TexgenPackage* package = load(description);
        EXPECT_EQ(package != nullptr, loads) << std::hex << word;
        if (package != nullptr) {
            // The five bits above bit 9 are kept as a field: 0x7C83 >> 10 & 0x1F is 31, and 0x0083
            // gives 0.
            EXPECT_EQ(package->contextA.header.headerField, static_cast<uint32_t>(word >> 10 & 0x1F));
            release(package);
        }
    }
}

TEST_F(PackageTest, APackageWithoutOutputsLoadsWithoutAnOutputTable) {
    ProctexTestPackage description = test::runtimeChainPackage();
    description.outputs.clear();
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    // No outputs means a null table, so code walking the outputs has to go by outputCount.
    EXPECT_EQ(package->contextA.header.outputTable, nullptr);
    EXPECT_EQ(package->outputCount, 0u);
}

TEST_F(PackageTest, ADescriptorForEveryNodeTakesEightBytesAndOneForTwoNodesSixteen) {
    ProctexTestPackage description = test::runtimeChainPackage();
    description.inputs.clear();
    test::ProctexTestInput all;
    all.allNodes = true;
    all.nodes = {1, 2, 3}; // not written for an input of every node
    test::ProctexTestInput two;
    two.nodes = {0, 2};
    // The third input is there to mark where the second ends: descriptors lie one after the other
    // in the blob, so the distance between two pointers is the length of the first of them.
    description.inputs = {all, two, all};
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    const uint8_t* const* inputs = package->contextA.header.inputs;
    EXPECT_EQ(inputs[1] - inputs[0], 8);
    EXPECT_EQ(inputs[2] - inputs[1], 16);
}

// Seven edges over six nodes, with node 3 naming node 0 twice. Node 0 is named by nodes 2, 3, 3
// and 5, so its list must read 5, 3, 3, 2.
TEST_F(PackageTest, TheLinksListEveryConsumerAsOftenAsItNamesItsInputInDescendingOrder) {
    ProctexTestPackage description;
    description.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    description.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    description.nodes.push_back({0, 0x44, 0, 0, {0, 1}, {}});  // blend of 0 and 1
    description.nodes.push_back({0, 0x44, 0, 0, {0, 0}, {}});  // blend of 0 with itself
    description.nodes.push_back({16, 0x44, 0, 0, {2, 3}, {}}); // lighting
    description.nodes.push_back({4, 0x44, 0, 0, {0}, {}});
    description.outputs.push_back({1, 0x020, 0, 4});
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    uint32_t consumers = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> named;
    for (uint32_t j = 0; j < description.nodes.size(); ++j) {
        for (uint32_t i : description.nodes[j].inputs) {
            // Counts the references from the description, keyed by (input, consumer), so a double
            // reference counts as 2.
            ++named[{i, j}];
        }
    }
    for (uint32_t i = 0; i < package->nodeCount; ++i) {
        const TexgenNodeRecord& record = package->nodes[i];
        consumers += record.consumerCount;
        std::map<uint32_t, uint32_t> listed;
        for (uint32_t k = 0; k < record.consumerCount; ++k) {
            ++listed[record.consumers[k]];
            if (k > 0) {
                // Equal neighbours are allowed, because a consumer that names its input twice
                // stands in the list twice.
                EXPECT_GE(record.consumers[k - 1], record.consumers[k]);
            }
        }
        for (const auto& [consumer, count] : listed) {
            // operator[] yields 0 for a pair that was not described, so an invented consumer fails
            // here. A missing one is not met by this loop; the total of 7 below catches it.
            EXPECT_EQ(count, (named[{i, consumer}])) << i << " in " << consumer;
        }
        EXPECT_EQ(texgenNodeInputCount(record), description.nodes[i].inputs.size());
    }
    EXPECT_EQ(consumers, 7u);
    EXPECT_EQ(package->nodes[0].consumerCount, 4u);
}

// Slots 1 and 2 hold width and height, both 1.0 when the program runs, so their sum shows that
// they were set first. The words in the area are float bits: 0x40000000 is 2.0 and 0x3F000000 is
// 0.5.
TEST_F(PackageTest, TheStartProgramRunsOnTheValueAreaAfterWidthAndHeightAreOne) {
    ProctexTestPackage description = test::runtimeChainPackage();
    // slot 16 = slot 1 + slot 2 (1.0 + 1.0), slot 17 = 0.5
    description.startProgram = {5 | 1u << 16, 5 | 2u << 16,  7, 6 | 16u << 16, 2, 1,
                                0x3F000000u,  6 | 17u << 16, 0};
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    const uint32_t* globals = package->contextA.header.globals;
    EXPECT_EQ(globals[16], 0x40000000u);
    EXPECT_EQ(globals[17], 0x3F000000u);
    // The second context has a value area too, and it must show the program's results as well.
    EXPECT_EQ(package->contextB.header.globals[16], 0x40000000u);
    TexgenInputInfo info{};
    ASSERT_EQ(texgenGetInputInfo(package, 0, &info), kTexgenSuccess);
    // The pointer handed out for the first input leads to the computed value, so callers see what
    // the start program left there.
    EXPECT_EQ(*info.value, 0x40000000u);
}

TEST_F(PackageTest, ReleasingUnlinksAPackageAtTheFrontInTheMiddleAndAtTheEnd) {
    for (int which = 0; which < 3; ++which) {
        TexgenPackage* made[3] = {};
        for (TexgenPackage*& package : made) {
            package = load(test::runtimeChainPackage());
            ASSERT_NE(package, nullptr);
        }
        // The list holds the newest first: made[2], made[1], made[0].
        release(made[2 - which]);
        std::vector<TexgenPackage*> left;
        for (TexgenPackage* at = instance->packages; at != nullptr; at = at->nextPackage) {
            // backLink is the address of the pointer that leads to this package, either the
            // instance's head or the nextPackage of the one before. Unlinking has to repair it in
            // the follower, otherwise a later release writes through a stale address.
            EXPECT_EQ(*at->backLink, at);
            left.push_back(at);
        }
        ASSERT_EQ(left.size(), 2u) << which;
        // Walks the copied vector and not the list itself, since release takes each package out of
        // the list.
        for (TexgenPackage* package : left) {
            EXPECT_NE(package, made[2 - which]);
            release(package);
        }
        EXPECT_EQ(instance->packages, nullptr);
    }
}

// ---- damaged blobs ----

// A program node (kind 8) with a sampled list, referenced nodes and, when given, the node its output
// starts from (byte 3 bits 4-5 = 3); its code names no references where the other kinds keep them.
ProctexTestNode programNode(const std::vector<uint32_t>& sampled, const std::vector<uint32_t>& referenced,
                            int64_t startsFrom = -1) {
    // startsFrom is signed and wider than a node index, so -1 can mean none while every 32-bit
    // index stays usable. The node's ordinary inputs stay empty; its references go into the extra
    // words.
    ProctexTestNode node{8, 0x44, 0, static_cast<uint8_t>(startsFrom >= 0 ? 3u << 4 : 0u), {}, {}};
    // The referenced count sits in the upper half of this word, the sampled count in a word of its
    // own. For sampled {2, 0}, referenced {1, 0} and start 2 the words are 0x00020002, 0, 2, then
    // 2, 0, then 1, 0, then 2.
    node.extraWords.push_back(0x02u | static_cast<uint32_t>(referenced.size()) << 16);
    node.extraWords.push_back(0); // no pattern tree
    node.extraWords.push_back(static_cast<uint32_t>(sampled.size()));
    node.extraWords.insert(node.extraWords.end(), sampled.begin(), sampled.end());
    node.extraWords.insert(node.extraWords.end(), referenced.begin(), referenced.end());
    if (startsFrom >= 0) {
        node.extraWords.push_back(static_cast<uint32_t>(startsFrom));
    }
    return node;
}

TEST_F(PackageTest, AProgramNodesListsAreItsInputsInCodeOrderAndCountAsEdges) {
    ProctexTestPackage description;
    for (int i = 0; i < 3; ++i) {
        description.nodes.push_back({12, 0x44, 0, 0, {}, {}});
    }
    description.nodes.push_back(programNode({2, 0}, {1, 0}, 2));
    // Two sampled, two referenced and one starting node: repeats count each time. The number is
    // given by hand because the references lie in the node's extra words and not in its inputs.
    description.edgeCount = 5;
    description.outputs.push_back({1, 0x020, 0, 3});
    TexgenPackage* package = load(description);
    ASSERT_NE(package, nullptr);
    const TexgenNodeRecord& record = package->nodes[3];
    ASSERT_EQ(texgenNodeInputCount(record), 5u);
    const uint32_t expected[5] = {2, 0, 1, 0, 2};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(record.inputs[i], expected[i]) << i;
    }
    // Node 0 is both sampled and referenced, node 2 is sampled and the starting node, node 1 is
    // referenced once.
    EXPECT_EQ(package->nodes[0].consumerCount, 2u);
    EXPECT_EQ(package->nodes[1].consumerCount, 1u);
    EXPECT_EQ(package->nodes[2].consumerCount, 2u);
    // A render evaluates every listed node before the program node.
    const uint32_t output = 0;
    ASSERT_EQ(texgenQueueRender(package, 0, &output, 1, 9), kTexgenSuccess);
    ASSERT_EQ(texgenRun(package, 0), kTexgenSuccess);
    const std::vector<uint32_t> begun = RuntimeLog::begun();
    // Four evaluations for four nodes: being named twice must not make a node run twice. The order
    // among the three inputs is left open, but the program node has to come last.
    ASSERT_EQ(begun.size(), 4u);
    EXPECT_EQ(begun.back(), 3u);
}

// describe changes the package before it is written, for damage the writer can express; damage
// patches the finished bytes, for offsets and counts it would otherwise fill in correctly. Either
// may be empty.
struct DamagedBlob {
    const char* name;
    std::function<void(ProctexTestPackage&)> describe;
    std::function<void(ProctexTestBlob&)> damage;
};

// Each entry starts from the chain package with nodes 0 to 2 and two edges. The node count is
// followed by one code offset per node, so +4, +8 and +12 belong to nodes 0, 1 and 2. Several
// values aim at 32-bit overflow: 0x40000000 entries of 4 bytes come to 2^32, which wraps to 0, and
// 0xFFFFFFFC + 4 does the same, so a bound computed in 32 bits would accept them.
const DamagedBlob kDamagedBlobs[] = {
    {"header bit 15", [](ProctexTestPackage& p) { p.headerWord = 0x8083; }, nullptr},
    {"header bit 7 clear", [](ProctexTestPackage& p) { p.headerWord = 0x0003; }, nullptr},
    {"version 4", [](ProctexTestPackage& p) { p.headerWord = 0x0084; }, nullptr},
    {"shorter than a header", nullptr, [](ProctexTestBlob& b) { b.words.resize(0); }},
    {"output table past the end", nullptr, [](ProctexTestBlob& b) { b.put16(2, 0xFFFF); }},
    {"node table past the end", nullptr, [](ProctexTestBlob& b) { b.put32(b.nodeCountOffset, 0x40000000u); }},
    {"node count of 2^32 - 1", nullptr, [](ProctexTestBlob& b) { b.put32(b.nodeCountOffset, 0xFFFFFFFFu); }},
    {"node code past the end", nullptr, [](ProctexTestBlob& b) { b.put32(b.nodeCountOffset + 4, b.size()); }},
    {"node code of two bytes", nullptr,
     [](ProctexTestBlob& b) { b.put32(b.nodeCountOffset + 4, b.size() - 2); }},
    {"node code offset of 2^32 - 4", nullptr,
     [](ProctexTestBlob& b) { b.put32(b.nodeCountOffset + 8, 0xFFFFFFFCu); }},
    {"input reference past the end", nullptr,
     [](ProctexTestBlob& b) {
         // node 2's code moves to the last word, where its reference at +4 lies outside
         b.put32(b.nodeCountOffset + 12, b.size() - 4);
         // Makes the last word the start of a node of kind 4, which takes one input. Its reference
         // would begin exactly at the blob's size.
         b.put32(b.size() - 4, 4);
     }},
    {"output node not below the node count", [](ProctexTestPackage& p) { p.outputs[1].node = 3; }, nullptr},
    {"input reference not below the node count", [](ProctexTestPackage& p) { p.nodes[2].inputs = {3}; },
     nullptr},
    {"input reference to its own node", [](ProctexTestPackage& p) { p.nodes[1].inputs = {1}; }, nullptr},
    {"input reference to a later node", [](ProctexTestPackage& p) { p.nodes[1].inputs = {2}; }, nullptr},
    {"input reference of 2^32 - 1", [](ProctexTestPackage& p) { p.nodes[2].inputs = {0xFFFFFFFFu}; },
     nullptr},
    {"edge count one more", [](ProctexTestPackage& p) { p.edgeCount = 3; }, nullptr},
    {"edge count one less", [](ProctexTestPackage& p) { p.edgeCount = 1; }, nullptr},
    {"edge count of 2^32 - 1", [](ProctexTestPackage& p) { p.edgeCount = 0xFFFFFFFFll; }, nullptr},
    {"S of 17", [](ProctexTestPackage& p) { p.log2Globals = 17; }, nullptr},
    {"S of 255", [](ProctexTestPackage& p) { p.log2Globals = 255; }, nullptr},
    {"input count past the end", nullptr, [](ProctexTestBlob& b) { b.put16(b.trailerOffset + 10, 0xFFFF); }},
    {"affected nodes past the end", nullptr,
     [](ProctexTestBlob& b) { b.put16(b.descriptorsOffset, static_cast<uint16_t>(0x0FFE)); }},
    {"affected node not below the node count",
     [](ProctexTestPackage& p) {
         // Node 0 is valid and 3 is not, so a check of the first entry alone would let this
         // through.
         p.inputs[0].nodes = {0, 3};
     },
     nullptr},
    {"value slot outside the area", [](ProctexTestPackage& p) { p.inputs[0].slot = 16 + 64 - 3; }, nullptr},
    {"value slot of 65535", [](ProctexTestPackage& p) { p.inputs[0].slot = 0xFFFF; }, nullptr},
    {"output ids equal", [](ProctexTestPackage& p) { p.outputs[1].id = p.outputs[0].id; }, nullptr},
    {"output ids descending", [](ProctexTestPackage& p) { p.outputs[1].id = 1; }, nullptr},
    {"start program past the end", nullptr, [](ProctexTestBlob& b) { b.put32(b.trailerOffset, b.size()); }},
    {"start program not aligned", nullptr, [](ProctexTestBlob& b) { b.put32(b.trailerOffset, 6); }},
    {"program node naming its own node",
     [](ProctexTestPackage& p) {
         // The added node has index 3 and names itself. The edge count of 2 + 2 is correct, which
         // leaves the self-reference as the reason for refusal.
         p.nodes.push_back(programNode({0}, {3}));
         p.edgeCount = 4;
     },
     nullptr},
    {"program node lists outside the edge count",
     [](ProctexTestPackage& p) {
         // The lists hold three references, five edges with the chain's two, while the package
         // still claims 2. Filling the links by the claimed count would run past their storage.
         p.nodes.push_back(programNode({0, 1}, {2}));
         p.edgeCount = 2;
     },
     nullptr},
    {"program node sampled list past the end",
     [](ProctexTestPackage& p) {
         // Written as a valid node with a matching edge count; the damage comes afterwards in the
         // bytes.
         p.nodes.push_back(programNode({0}, {}));
         p.edgeCount = 3;
     },
     [](ProctexTestBlob& b) {
         // The sampled count is the third extra word, at +12 behind the node's first word.
         // 0x40000000 entries of 4 bytes again wrap to 0 in 32 bits.
         const uint32_t code = b.nodeCodeOffsets[3];
         b.put32(code + 12, 0x40000000u);
     }},
    {"program node naming more nodes than an input count holds",
     [](ProctexTestPackage& p) {
         // All 8192 entries name the existing node 0 and the edge count agrees, so the length of
         // the list is the one thing left to refuse.
         p.nodes.push_back(programNode(std::vector<uint32_t>(8192, 0), {}));
         p.edgeCount = 2 + 8192;
     },
     nullptr},
};

class DamagedBlobTest : public RuntimeFixture, public testing::WithParamInterface<DamagedBlob> {};

TEST_P(DamagedBlobTest, IsRefusedWithCodeTwoAndLeavesNoAllocation) {
    const DamagedBlob& entry = GetParam();
    ProctexTestPackage description = test::runtimeChainPackage();
    if (entry.describe) {
        entry.describe(description);
    }
    ProctexTestBlob blob = test::writeProctexPackage(description);
    if (entry.damage) {
        entry.damage(blob);
    }
    // An exactly sized copy, so that a read past the blob leaves its allocation.
    std::vector<uint32_t> exact(blob.words);
    // The baseline is taken right before the load, after the test's own vectors exist, so a
    // difference later comes from the load.
    const int64_t before = RuntimeAllocations::outstanding();
    TexgenPackage* package = nullptr;
    // For the blob cut to zero words, data() of the empty copy may be null. The original vector
    // keeps its storage after resize(0), so its pointer is passed and the case tests the size, not
    // a null argument.
    EXPECT_EQ(texgenCreatePackage(&package, instance, exact.empty() ? blob.words.data() + 0 : exact.data(),
                                  blob.size(), nullptr),
              kTexgenPackageNotLoaded);
    EXPECT_EQ(package, nullptr);
    EXPECT_EQ(RuntimeAllocations::outstanding(), before);
    // A refused package must not stay linked, or the instance would later walk into freed memory.
    EXPECT_EQ(instance->packages, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedBlobTest, testing::ValuesIn(kDamagedBlobs),
                         [](const testing::TestParamInfo<DamagedBlob>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so all else becomes an underscore. Table names must therefore still
                             // differ after this replacement. The cast matters because isalnum is
                             // undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// The control for the table: if the base package itself were refused, every damaged entry would
// pass for the wrong reason.
TEST_F(PackageTest, TheUndamagedBlobOfTheTableLoads) {
    EXPECT_NE(load(test::runtimeChainPackage()), nullptr);
}

TEST_F(PackageTest, AnAllocationFailingAtAnyCallOfALoadAndRenderLeavesNothingBehind) {
    const ProctexTestBlob blob = test::writeProctexPackage(test::runtimeChainPackage());
    // A round without failures first: the instance's record pools keep their first chunks from then on.
    auto loadAndRender = [&]() {
        TexgenPackage* package = nullptr;
        const int32_t result = texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr);
        if (result == kTexgenSuccess) {
            // Reached also when the chosen failure did not hit the load. From here on the render
            // and the release are expected to succeed, wherever the failing call number falls.
            EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 9), kTexgenSuccess);
            EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
            EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        } else {
            EXPECT_EQ(result, kTexgenPackageNotLoaded);
        }
    };
    loadAndRender();
    // Taken after one full round, since chunks kept by the pools would otherwise look like a leak
    // in the first iteration.
    const int64_t steady = RuntimeAllocations::outstanding();
    for (int64_t failAt = 1; failAt <= 40; ++failAt) {
        // calls keeps counting through the whole run, so the target is relative to now: with 120
        // calls made, failAt 3 fails call 123. Numbers beyond what a round allocates simply repeat
        // a round without failure.
        RuntimeAllocations::failAt = RuntimeAllocations::calls + failAt;
        loadAndRender();
        // Switched off before the check, so that a failure not yet reached cannot strike a later
        // allocation.
        RuntimeAllocations::failAt = 0;
        EXPECT_EQ(RuntimeAllocations::outstanding(), steady) << failAt;
    }
}

} // namespace
} // namespace vireo
