// The package image writer against writer_reference.py: the header word of every platform code in both
// byte orders, the slot exponent of slot totals, the start program and slots of a fixture of inputs
// (defaults, zeros skipped, a value fixed at link time left out, the shared input at slot 0, a type that
// takes no value), and the record flag bytes of a node used by a node of each opcode of known layout.
#include "LinkHarness.h"

#include "support/ProctexTestPackages.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::LinkHarness;
using test::LinkOutcome;
using test::PackageImageParser;
using test::ParsedImage;
using test::ProctexDocument;
using test::ProctexGraph;

// The expected word is 0x83 | (platform << 10), and the two arrays are the first two image bytes
// in each order. Platform 19 gives 0x4C83, so little is 83 4C and big is 4C 83.
struct HeaderWordCase {
    int32_t platform;
    uint32_t word;
    uint8_t little[2];
    uint8_t big[2];
};
// The exponent is that of the power of two that holds the total: 6 slots need 2^3, so 3.
struct SlotExponentCase {
    uint32_t total;
    uint32_t exponent;
};
// An empty defaults list adds no words to the package. The value is read only when fixed is set
// and may hold at most four words.
struct StartInput {
    uint32_t type;
    uint32_t id;
    std::vector<uint32_t> defaults;
    bool fixed;
    std::vector<uint32_t> value;
};
// data holds the node words that follow the opcode word. Both flags are compared after masking
// with 0x40, so they can only be 0 or 0x40.
struct MarkingCase {
    uint32_t opcode;
    std::vector<uint32_t> data;
    uint32_t usedFlag;
    uint32_t userFlag;
};

#include "WriterReferenceTable.inc"

TEST(ImageWriterTest, TheHeaderWordCarriesThePlatformInBothByteOrders) {
    for (const HeaderWordCase& c : kHeaderWordCases) {
        SCOPED_TRACE(c.platform);
        // Platforms 5 and 8 are expected in big-endian order. The parser must be told so too, or
        // it would read the header word with its bytes swapped.
        bool big = c.platform == 5 || c.platform == 8;
        LinkHarness h(c.platform);
        LinkOutcome outcome = h.link({test::proctexPlainPackage({1}, {})});
        // Guards the two byte reads below when the link gave no image.
        ASSERT_GE(outcome.size, 2u);
        const uint8_t* expected = big ? c.big : c.little;
        EXPECT_EQ(outcome.bytes()[0], expected[0]);
        EXPECT_EQ(outcome.bytes()[1], expected[1]);
        ParsedImage image = test::parseImage(outcome, big);
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.headerWord, c.word);
    }
}

TEST(ImageWriterTest, TheSlotExponentCoversTheSlotTotal) {
    for (const SlotExponentCase& c : kSlotExponentCases) {
        if (c.total == 0 || c.total > 4000) {
            continue; // one float input is the least a link with inputs has; 4000 floats is enough
        }
        SCOPED_TRACE(c.total);
        std::vector<std::pair<uint32_t, uint32_t>> inputs;
        for (uint32_t i = 0; i < c.total; ++i) {
            // Type 0 takes one slot per input, so the input count is the slot total. The ids are
            // distinct, so none is renumbered.
            inputs.push_back({0, 100 + i});
        }
        // A new harness for each case, because a job keeps the packages added to it and the totals
        // would add up.
        LinkHarness h;
        ParsedImage image = test::parseImage(h.link({test::proctexPlainPackage({1}, inputs)}));
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.slotExponent, c.exponent);
    }
    // The loop skips a total of 0, so a link without inputs is compared here with the first table
    // row, which must stay the row for no slots.
    LinkHarness h;
    ParsedImage none = test::parseImage(h.link({test::proctexPlainPackage({1}, {})}));
    EXPECT_EQ(none.slotExponent, kSlotExponentCases[0].exponent);
}

TEST(ImageWriterTest, TheStartProgramStoresTheValuesOfOpenInputs) {
    ProctexDocument document;
    document.words({0xDEADBEEF});
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.variants.resize(1);
    graph.variants[0].nodes = {document.node(test::kProctexPlainNodeWord)};
    graph.variants[0].outputs = {{0, 0}};
    std::vector<uint32_t> defaults;
    for (const StartInput& input : kStartInputs) {
        graph.inputs.push_back({input.type, input.id});
        // Defaults lie end to end in input order, with no offset per input, so one row of the
        // wrong length would shift the values of the inputs after it.
        defaults.insert(defaults.end(), input.defaults.begin(), input.defaults.end());
    }
    graph.variants[0].defaultValues = document.words(defaults);
    std::vector<uint8_t> package = test::proctexPackage(document, {graph});
    LinkHarness h;
    // Values are fixed after the package is added, since an id not yet in use is refused, and
    // before the result is written.
    LinkOutcome outcome = h.link({package}, [](LinkJob* job) {
        for (const StartInput& input : kStartInputs) {
            if (input.fixed) {
                // The call takes four words whatever the type, so shorter values are padded with
                // zeros.
                uint32_t words[4] = {0, 0, 0, 0};
                std::copy(input.value.begin(), input.value.end(), words);
                ASSERT_EQ(linkerSetInputValue(job, input.id, words), kLinkOk);
            }
        }
    });
    ParsedImage image = test::parseImage(outcome);
    ASSERT_TRUE(image.ok) << image.error;
    PackageImageParser words(outcome.bytes(), outcome.size, false);
    std::vector<uint32_t> program;
    // Reads as many words as the reference has. A float default of 0.25 in slot 16 takes four of
    // them: 1, 0x3E800000, 0x100006 (slot << 16 | 6) and 2.
    for (size_t k = 0; k < kStartProgram.size(); ++k) {
        program.push_back(words.u32(image.initialProgram + 4 * k));
    }
    EXPECT_EQ(program, kStartProgram);
    // Compared as a list, so the order of the inputs in the image counts as well as their slots.
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    for (const test::ParsedInput& input : image.inputs) {
        slots.push_back({input.id, input.slot});
    }
    EXPECT_EQ(slots, kStartSlots);
}

TEST(ImageWriterTest, RecordFlagsFollowTheMarkingClassOfTheUser) {
    for (const MarkingCase& c : kMarkingCases) {
        SCOPED_TRACE(c.opcode);
        ProctexDocument document;
        document.words({0xDEADBEEF});
        ProctexGraph graph;
        graph.outputIds = {1};
        graph.variants.resize(1);
        std::vector<uint32_t> data{c.opcode};
        data.insert(data.end(), c.data.begin(), c.data.end());
        graph.variants[0].nodes = {document.node(12), document.words(data)};
        // The output names node 1, the user, so node 0 is reached only through the data of node 1.
        graph.variants[0].outputs = {{0, 1}};
        graph.variants[0].defaultValues = document.words({0});
        LinkHarness h;
        LinkOutcome outcome = h.link({test::proctexPackage(document, {graph})});
        ParsedImage image = test::parseImage(outcome);
        ASSERT_TRUE(image.ok) << image.error;
        // Both nodes must be written before they are indexed; the used node comes first and its
        // user second.
        ASSERT_EQ(image.nodes.size(), 2u);
        EXPECT_EQ(image.nodes[0].header[2] & 0x40u, c.usedFlag);
        EXPECT_EQ(image.nodes[1].header[2] & 0x40u, c.userFlag);
        // Whatever the opcode of the user, bit 0x80 of the used node's first header byte stays
        // clear.
        EXPECT_EQ(image.nodes[0].header[0] & 0x80u, 0u);
    }
}

} // namespace
} // namespace vireo
