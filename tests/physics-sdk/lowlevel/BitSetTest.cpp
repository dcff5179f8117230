// Bit sets and set-bit iteration: growth on set, test beyond the words, the highest set bit, the four
// combining operations over sets of different lengths (against a plain word-by-word model the test keeps),
// the De Bruijn lowest-bit look-up for every position, and the walk in ascending order (bits 0, 31, 32, 95,
// random sets against a brute-force scan, a visitor clearing bits of the walked set).

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/BitSet.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Indices are kept in the order the visitor is called, so comparing the result with a literal list
// checks order and repeats as well as membership.
std::vector<uint32_t> bitSetVisited(const BitSet& bits) {
    std::vector<uint32_t> visited;
    forEachSetBit(bits, [&](uint32_t index) { visited.push_back(index); });
    return visited;
}

// Releasing first makes the word count come out as exactly words.size(), whatever the set held
// before; the word-count assertions in the combining test rest on that. Three words ask for bit
// 95, the last bit of word 2. An empty list must skip the growth, since 0 * 32 - 1 would wrap to
// the largest uint32_t.
void bitSetFill(BitSet& bits, const std::vector<uint32_t>& words) {
    bits.release();
    if (!words.empty()) {
        bits.ensureBit(static_cast<uint32_t>(words.size()) * 32 - 1);
    }
    for (size_t i = 0; i < words.size(); ++i) {
        bits.words[i] = words[i];
    }
}

// Words past the end read as zero, so the shorter operand behaves as if padded with clear bits.
uint32_t bitSetModelWord(const std::vector<uint32_t>& words, size_t i) {
    return i < words.size() ? words[i] : 0u;
}

} // namespace

class BitSetTest : public LowLevelLayerFixture {};

TEST_F(BitSetTest, SettingABitGrowsTheWordsToReachIt) {
    BitSet bits;
    EXPECT_FALSE(bits.test(100));
    bits.set(100);
    // Bit 100 is bit 4 of word 3 (3 * 32 + 4), so words 0 to 3 must exist.
    ASSERT_EQ(bits.wordCount, 4u);
    EXPECT_EQ(bits.words[3], 1u << 4);
    EXPECT_EQ(bits.words[0] | bits.words[1] | bits.words[2], 0u);
    EXPECT_TRUE(bits.test(100));
    EXPECT_FALSE(bits.test(101));
    EXPECT_FALSE(bits.test(5000)) << "beyond the words reads clear";
    bits.set(3);
    bits.clear(100);
    EXPECT_EQ(bitSetVisited(bits), (std::vector<uint32_t>{3}));
    bits.clear(200);
    // Bit 200 lies in word 6, hence seven words although nothing was set there.
    EXPECT_EQ(bits.wordCount, 7u) << "clearing grows the set too";
    bits.clearAll();
    EXPECT_EQ(bits.wordCount, 7u);
    EXPECT_TRUE(bitSetVisited(bits).empty());
    bits.release();
}

TEST_F(BitSetTest, TheHighestSetBitIsZeroForAnEmptySet) {
    BitSet bits;
    EXPECT_EQ(bits.highestSetBit(), 0u);
    bits.set(3);
    bits.set(40);
    EXPECT_EQ(bits.highestSetBit(), 40u);
    bits.set(95);
    bits.set(200);
    bits.clear(200);
    // The word of bit 200 is still there but zero, so the search has to step down over empty top
    // words to reach bit 95 in word 2.
    EXPECT_EQ(bits.highestSetBit(), 95u);
    bits.clearAll();
    EXPECT_EQ(bits.highestSetBit(), 0u);
    bits.set(0);
    // A set holding only bit 0 gives the same answer as an empty one, so a result of 0 alone does
    // not tell them apart.
    EXPECT_EQ(bits.highestSetBit(), 0u);
    bits.release();
}

TEST_F(BitSetTest, ResizeAndClearEmptiesTheSetAndGrowsIt) {
    BitSet bits;
    bits.set(10);
    bits.resizeAndClear(5);
    EXPECT_EQ(bits.wordCount, 1u);
    EXPECT_FALSE(bits.test(10));
    bits.set(10);
    bits.resizeAndClear(64);
    // The argument counts as a bit index to be reached: bit 64 is in word 2, so three words, where
    // 64 bits alone would fit in two.
    EXPECT_EQ(bits.wordCount, 3u);
    EXPECT_TRUE(bitSetVisited(bits).empty());
    bits.release();
}

TEST_F(BitSetTest, CombiningSetsOfDifferentLengthsMatchesAWordModel) {
    // (a's words, b's words, the result set's words before the operation)
    struct Case {
        std::vector<uint32_t> a, b, before;
    };
    // The cases cover a shorter a, a shorter b, a result already longer than both operands, and an
    // empty operand on either side.
    const Case cases[] = {
        {{0x0000FFFF}, {0x00FF00FF, 0x12345678, 0x80000001}, {}},
        {{0xF0F0F0F0, 0x0F0F0F0F, 0xFFFFFFFF}, {0x0000FFFF}, {0xAAAAAAAA}},
        {{0x1}, {0x3, 0xFFFF0000}, {0x5, 0x6, 0x7, 0x8}},
        {{}, {0x1234}, {}},
        {{0xDEADBEEF, 0x1}, {}, {0x9}},
    };
    for (const Case& c : cases) {
        BitSet a, b, result;
        bitSetFill(a, c.a);
        bitSetFill(b, c.b);
        const size_t longer = std::max(c.a.size(), c.b.size());

        bitSetFill(result, c.before);
        result.andNotOf(a, b);
        // A result that was longer keeps its length: in the third case four words stay although
        // the operands have at most two. Only the words the operands span are compared below.
        ASSERT_EQ(result.wordCount, std::max(longer, c.before.size()));
        for (size_t i = 0; i < longer; ++i) {
            EXPECT_EQ(result.words[i], bitSetModelWord(c.a, i) & ~bitSetModelWord(c.b, i))
                << "and-not word " << i;
        }

        bitSetFill(result, c.before);
        result.norOf(a, b);
        ASSERT_EQ(result.wordCount, std::max(longer, c.before.size()));
        for (size_t i = 0; i < longer; ++i) {
            // Where one operand has run out, the other is simply inverted: in the first case word
            // 1 is ~0x12345678 = 0xEDCBA987.
            EXPECT_EQ(result.words[i], ~(bitSetModelWord(c.a, i) | bitSetModelWord(c.b, i)))
                << "nor word " << i;
        }

        // The operation works in place, so the result starts as a copy of a instead of the earlier
        // contents.
        bitSetFill(result, c.a);
        result.orAssign(b);
        ASSERT_EQ(result.wordCount, longer);
        for (size_t i = 0; i < longer; ++i) {
            EXPECT_EQ(result.words[i], bitSetModelWord(c.a, i) | bitSetModelWord(c.b, i)) << "or word " << i;
        }

        bitSetFill(result, c.before);
        result.assign(a);
        ASSERT_EQ(result.wordCount, std::max(c.a.size(), c.before.size()));
        // This loop runs over the whole result, so stale words past a's end must have been zeroed:
        // in the third case {5, 6, 7, 8} becomes {1, 0, 0, 0}.
        for (size_t i = 0; i < result.wordCount; ++i) {
            EXPECT_EQ(result.words[i], bitSetModelWord(c.a, i)) << "assigned word " << i;
        }
        a.release();
        b.release();
        result.release();
    }
}

TEST(BitSetLowestBit, TheDeBruijnLookUpFindsEveryPosition) {
    std::mt19937 random(7);
    for (uint32_t position = 0; position < 32; ++position) {
        const uint32_t bit = 1u << position;
        EXPECT_EQ(lowestSetBitPosition(bit), position);
        // Any higher bits leave the answer alone.
        for (int i = 0; i < 20; ++i) {
            // The shift leaves only bits above the position. Position 31 has none, and shifting a
            // 32-bit value by 32 would be undefined.
            const uint32_t above = position == 31 ? 0u : (static_cast<uint32_t>(random()) << (position + 1));
            EXPECT_EQ(lowestSetBitPosition(bit | above), position);
        }
    }
}

TEST_F(BitSetTest, TheWalkVisitsBitsZeroThirtyOneThirtyTwoAndNinetyFiveInOrder) {
    BitSet bits;
    for (uint32_t n : {95u, 32u, 0u, 31u}) {
        bits.set(n);
    }
    EXPECT_EQ(bitSetVisited(bits), (std::vector<uint32_t>{0, 31, 32, 95}));
    bits.release();
    EXPECT_TRUE(bitSetVisited(bits).empty());
}

TEST_F(BitSetTest, TheWalkOfRandomSetsMatchesABruteForceScan) {
    std::mt19937 random(2026);
    for (int round = 0; round < 50; ++round) {
        BitSet bits;
        const uint32_t span = 1 + random() % 600;
        // Draws may repeat, so the set can hold fewer than span / 3 bits; a span of 1 or 2 draws
        // nothing and tests the empty set.
        for (uint32_t i = 0; i < span / 3; ++i) {
            bits.set(random() % span);
        }
        std::vector<uint32_t> expected;
        for (uint32_t n = 0; n < bits.wordCount * 32; ++n) {
            if ((bits.words[n / 32] >> (n % 32)) & 1u) {
                expected.push_back(n);
            }
        }
        EXPECT_EQ(bitSetVisited(bits), expected);
        bits.release();
    }
}

TEST_F(BitSetTest, AVisitorClearingBitsOfTheWalkedSetDoesNotDisturbTheWalk) {
    BitSet bits;
    for (uint32_t n : {1u, 2u, 5u, 30u, 31u, 33u, 40u, 64u}) {
        bits.set(n);
    }
    std::vector<uint32_t> visited;
    // Every index touched here is at most 64, within the three words already present, so neither
    // set nor clear grows the words during the walk.
    forEachSetBit(bits, [&](uint32_t index) {
        visited.push_back(index);
        bits.clear(index);
        // A higher bit of the current word is already copied out and is not visited; a bit of a later word
        // cleared before the walk reaches it is skipped.
        if (index == 2) {
            bits.set(3);
        }
        if (index == 5) {
            bits.clear(40);
        }
    });
    EXPECT_EQ(visited, (std::vector<uint32_t>{1, 2, 5, 30, 31, 33, 64}));
    // Each visited bit cleared itself and 40 was cleared from the visit to 5, so only bit 3
    // remains, set too late for the walk to see it.
    EXPECT_EQ(bitSetVisited(bits), (std::vector<uint32_t>{3}));
    bits.release();
}
