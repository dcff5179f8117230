// Covers the floating-point control call: each rounding mode reaches SSE arithmetic (a float quotient
// lands on the neighbour the mode picks, found by the test from the exact value) and x87 arithmetic; each
// precision setting limits x87 sums to its mantissa; every exception mask is set and cleared on both units
// alone, at the bit positions of the two units' own layouts; a zero mask only reads; bits outside the
// fields are ignored; and a saved state comes back bit for bit.
#include "host/FloatControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fpu_control.h>
#include <xmmintrin.h>

namespace vireo {
namespace {

class FloatControlTest : public testing::Test {
protected:
    void SetUp() override { saved = saveFloatUnitState(); }
    void TearDown() override { restoreFloatUnitState(saved); }
    FloatUnitState saved{};
};

uint16_t rawX87() {
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    return static_cast<uint16_t>(word);
}

// The quotient computed at run time (volatile operands keep the compiler from folding it).
float dividedAtRunTime(float a, float b) {
    volatile float x = a;
    volatile float y = b;
    return x / y;
}

long double sumAtRunTime(long double a, long double b) {
    volatile long double x = a;
    volatile long double y = b;
    return x + y;
}

TEST_F(FloatControlTest, EachRoundingModePicksItsNeighbourOfTheExactQuotient) {
    // 1/3 lies strictly between two floats: below is the largest float under it, above the next one.
    const double exact = 1.0 / 3.0;
    const float rounded = static_cast<float>(exact);
    const float below = static_cast<double>(rounded) < exact ? rounded : std::nextafter(rounded, 0.0f);
    const float above = std::nextafter(below, 1.0f);
    ASSERT_LT(static_cast<double>(below), exact);
    ASSERT_GT(static_cast<double>(above), exact);
    const float nearest = exact - below < above - exact ? below : above;
    struct Case {
        uint32_t mode;
        float positive; // 1 / 3
        float negative; // -1 / 3
    };
    const Case cases[] = {{kFloatRoundNearest, nearest, -nearest},
                          {kFloatRoundDown, below, -above},
                          {kFloatRoundUp, above, -below},
                          {kFloatRoundTowardZero, below, -below}};
    for (const Case& c : cases) {
        const uint32_t word = controlFloatingPoint(c.mode, kFloatRoundingMask);
        EXPECT_EQ(word & kFloatRoundingMask, c.mode);
        EXPECT_EQ(dividedAtRunTime(1.0f, 3.0f), c.positive) << c.mode;
        EXPECT_EQ(dividedAtRunTime(-1.0f, 3.0f), c.negative) << c.mode;
        // Both units carry the mode: x87 bits 10-11 and MXCSR bits 13-14 hold the same code.
        EXPECT_EQ((rawX87() >> 10) & 3u, c.mode >> 8) << c.mode;
        EXPECT_EQ((_mm_getcsr() >> 13) & 3u, c.mode >> 8) << c.mode;
    }
    // The x87 unit rounds long double sums by the same mode: 1 + 2^-70 lies between 1 and its next value.
    controlFloatingPoint(kFloatRoundUp | kFloatPrecision64, kFloatRoundingMask | kFloatPrecisionMask);
    EXPECT_GT(sumAtRunTime(1.0L, std::ldexp(1.0L, -70)), 1.0L);
    controlFloatingPoint(kFloatRoundDown, kFloatRoundingMask);
    EXPECT_EQ(sumAtRunTime(1.0L, std::ldexp(1.0L, -70)), 1.0L);
}

TEST_F(FloatControlTest, EachPrecisionLimitsX87SumsToItsMantissa) {
    struct Case {
        uint32_t precision;
        uint16_t code; // x87 bits 8-9
        int bits;      // mantissa bits including the leading one
    };
    const Case cases[] = {{kFloatPrecision24, 0, 24}, {kFloatPrecision53, 2, 53}, {kFloatPrecision64, 3, 64}};
    controlFloatingPoint(kFloatRoundNearest, kFloatRoundingMask);
    for (const Case& c : cases) {
        const uint32_t word = controlFloatingPoint(c.precision, kFloatPrecisionMask);
        EXPECT_EQ(word & kFloatPrecisionMask, c.precision);
        EXPECT_EQ((rawX87() >> 8) & 3u, c.code);
        // 1 + 2^-(bits-1) is the smallest sum above 1 the mantissa holds; 2^-(bits+1) is lost.
        EXPECT_GT(sumAtRunTime(1.0L, std::ldexp(1.0L, -(c.bits - 1))), 1.0L) << c.bits;
        EXPECT_EQ(sumAtRunTime(1.0L, std::ldexp(1.0L, -(c.bits + 1))), 1.0L) << c.bits;
    }
}

TEST_F(FloatControlTest, EachExceptionMaskIsSetAndClearedAloneOnBothUnits) {
    // The word's mask and its bit index in the units' layouts (x87 bit n, MXCSR bit 7 + n).
    struct Case {
        uint32_t mask;
        int unitBit;
    };
    const Case cases[] = {{kFloatMaskInvalid, 0},  {kFloatMaskDenormal, 1},  {kFloatMaskZeroDivide, 2},
                          {kFloatMaskOverflow, 3}, {kFloatMaskUnderflow, 4}, {kFloatMaskInexact, 5}};
    // Start from every exception masked (traps would end the test).
    controlFloatingPoint(kFloatExceptionMask, kFloatExceptionMask);
    for (const Case& c : cases) {
        const uint32_t cleared = controlFloatingPoint(0, c.mask);
        EXPECT_EQ(cleared & kFloatExceptionMask, kFloatExceptionMask & ~c.mask);
        EXPECT_EQ((rawX87() >> c.unitBit) & 1u, 0u) << c.mask;
        EXPECT_EQ((_mm_getcsr() >> (7 + c.unitBit)) & 1u, 0u) << c.mask;
        const uint32_t set = controlFloatingPoint(c.mask, c.mask);
        EXPECT_EQ(set & kFloatExceptionMask, kFloatExceptionMask);
        EXPECT_EQ((rawX87() >> c.unitBit) & 1u, 1u) << c.mask;
        EXPECT_EQ((_mm_getcsr() >> (7 + c.unitBit)) & 1u, 1u) << c.mask;
    }
}

TEST_F(FloatControlTest, AZeroMaskOnlyReadsAndBitsOutsideTheFieldsAreIgnored) {
    const FloatUnitState before = saveFloatUnitState();
    const uint32_t read = controlFloatingPoint(0xFFFFFFFFu, 0);
    EXPECT_EQ(saveFloatUnitState().x87ControlWord, before.x87ControlWord);
    EXPECT_EQ(saveFloatUnitState().sseControlStatus, before.sseControlStatus);
    EXPECT_EQ(read & ~kFloatControlFields, 0u);
    const uint32_t afterOutside = controlFloatingPoint(0xFFFFFFFFu, ~kFloatControlFields);
    EXPECT_EQ(afterOutside, read);
    EXPECT_EQ(saveFloatUnitState().x87ControlWord, before.x87ControlWord);
    EXPECT_EQ(saveFloatUnitState().sseControlStatus, before.sseControlStatus);
}

TEST_F(FloatControlTest, ASavedStateComesBackBitForBit) {
    const FloatUnitState before = saveFloatUnitState();
    controlFloatingPoint(kFloatRoundTowardZero | kFloatPrecision24 | kFloatMaskDenormal,
                         kFloatRoundingMask | kFloatPrecisionMask | kFloatMaskDenormal);
    EXPECT_NE(saveFloatUnitState().x87ControlWord, before.x87ControlWord);
    restoreFloatUnitState(before);
    EXPECT_EQ(saveFloatUnitState().x87ControlWord, before.x87ControlWord);
    EXPECT_EQ(saveFloatUnitState().sseControlStatus, before.sseControlStatus);
}

} // namespace
} // namespace vireo
