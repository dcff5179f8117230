// The floating-point mode scope: from control words of every rounding and precision setting (with the
// infinity bit and unmasked exceptions among them), applying the SDK's mode sets a 64-bit mantissa (and
// truncating rounding when the rounding probe does not truncate to 1) and keeps every other bit, and
// restoring gives back the word bit for bit; the SSE unit's control register is left as it was.

#include "physics-sdk/objects/FpuModeScope.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vireo::physicssdk;

namespace {

// The test's own view of the x87 control word.
uint16_t fpuTestRead() {
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void fpuTestLoad(uint16_t word) {
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

uint32_t fpuTestReadSse() {
    uint32_t word = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(word));
    return word;
}

// Hardware fields: rounding control in bits 10-11 (3 = truncate), precision control in bits 8-9 (3 = 64-bit
// mantissa).
constexpr uint16_t kTestRoundingField = 0x0C00;
constexpr uint16_t kTestTruncate = 0x0C00;
constexpr uint16_t kTestPrecisionField = 0x0300;
constexpr uint16_t kTestPrecision64 = 0x0300;

struct ControlWords {
    uint16_t applied;
    uint16_t restored;
    uint32_t sseBefore;
    uint32_t sseApplied;
};

// Runs save, apply, restore from the given word, reading the word after apply and after restore; the
// test's own word is back before anything is checked.
ControlWords fpuTestRunScope(uint16_t start) {
    const uint16_t own = fpuTestRead();
    fpuTestLoad(start);
    const uint32_t sseBefore = fpuTestReadSse();
    FpuModeScope scope;
    scope.save();
    scope.apply();
    const uint16_t applied = fpuTestRead();
    const uint32_t sseApplied = fpuTestReadSse();
    scope.restore();
    const uint16_t restored = fpuTestRead();
    fpuTestLoad(own);
    return {applied, restored, sseBefore, sseApplied};
}

class FpuModeScopeTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(FpuModeScopeTest, ApplyingSetsTheSdkModeAndRestoringGivesBackTheWordBitForBit) {
    const uint16_t start = GetParam();
    const bool switchesRounding = static_cast<int32_t>(kFpuRoundingProbe) != 1;
    uint16_t expected = static_cast<uint16_t>((start & ~kTestPrecisionField) | kTestPrecision64);
    if (switchesRounding) {
        expected = static_cast<uint16_t>((expected & ~kTestRoundingField) | kTestTruncate);
    }
    const ControlWords words = fpuTestRunScope(start);
    EXPECT_EQ(words.applied, expected) << std::hex << "from " << start;
    EXPECT_EQ(words.restored, start) << std::hex << "from " << start;
    EXPECT_EQ(words.sseApplied, words.sseBefore) << "the SDK's mode reached the SSE unit";
}

// Nearest, down, up and truncating rounding with 24-, 53- and 64-bit precision; the infinity bit; invalid,
// divide-by-zero and overflow exceptions unmasked.
INSTANTIATE_TEST_SUITE_P(ControlWords, FpuModeScopeTest,
                         ::testing::Values<uint16_t>(0x037F, 0x027F, 0x007F, 0x077F, 0x0B7F, 0x0F7F, 0x047F,
                                                     0x087F, 0x0C7F, 0x1F7F, 0x1372, 0x0272));

} // namespace
