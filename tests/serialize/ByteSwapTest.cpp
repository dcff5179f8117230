// Byte-order reversal of blocks: every whole unit of 2, 4 or 8 bytes is reversed in place, a tail shorter
// than a unit and blocks of any other unit stay as they are.
#include "serialize/ByteSwap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vireo {
namespace {

// 19 distinct bytes: no unit size divides it, so every unit leaves a tail.
constexpr size_t kByteSwapTestBlockBytes = 19;

std::vector<uint8_t> byteSwapTestBlock() {
    std::vector<uint8_t> block(kByteSwapTestBlockBytes);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<uint8_t>(0x10 + i);
    }
    return block;
}

// The block with each whole group of unit bytes reversed, built byte by byte.
std::vector<uint8_t> byteSwapTestReversedGroups(uint32_t unit) {
    const std::vector<uint8_t> block = byteSwapTestBlock();
    std::vector<uint8_t> expected = block;
    for (size_t start = 0; start + unit <= block.size(); start += unit) {
        for (size_t k = 0; k < unit; ++k) {
            expected[start + k] = block[start + unit - 1 - k];
        }
    }
    return expected;
}

class ByteSwapUnitsFixture : public testing::TestWithParam<uint32_t> {};

TEST_P(ByteSwapUnitsFixture, EveryWholeUnitIsReversedAndTheTailStays) {
    const uint32_t unit = GetParam();
    std::vector<uint8_t> block = byteSwapTestBlock();
    byteSwapUnits(block.data(), block.size(), unit);
    EXPECT_EQ(block, byteSwapTestReversedGroups(unit));
}

INSTANTIATE_TEST_SUITE_P(ByteSwapTest, ByteSwapUnitsFixture, testing::Values(2u, 4u, 8u));

TEST(ByteSwapTest, UnitsOtherThanTwoFourOrEightLeaveTheBlockAlone) {
    for (uint32_t unit : {0u, 1u, 3u, 16u}) {
        std::vector<uint8_t> block = byteSwapTestBlock();
        byteSwapUnits(block.data(), block.size(), unit);
        EXPECT_EQ(block, byteSwapTestBlock()) << "unit " << unit;
    }
}

} // namespace
} // namespace vireo
