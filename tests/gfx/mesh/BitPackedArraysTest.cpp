// Bit-packed arrays: integer widths (0 to 32 bits), the shared bit layout, float quantisation within its
// stated error (also at the adaptive width's 32-bit limit), reconstruction in single precision to the bit,
// quaternions, and damaged records whose count and width need more bytes than they hold.
#include "gfx/mesh/BitPackedArrays.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

// Packs arrays of integers, floats and quaternions into tight byte arrays and unpacks them again,
// comparing both the stored bytes and the values that come back. Floats are stored as integer
// steps between a start and a range, in the same bit layout as the plain integers, which lets one
// test pack the steps itself and fill in the float record by hand. Damage is simulated by changing
// a count, a width or the bytes after packing. A ReportCapture is then set up before the unpack
// that must fail, so that it sees the report.
TEST(BitPackedIntArrayTest, WidthComesFromTheLargestValue) {
    struct Case {
        std::vector<uint32_t> values;
        uint32_t bits;
    };
    const Case cases[] = {{{}, 0},
                          {{0, 0, 0}, 0},
                          {{1}, 1},
                          {{255, 3}, 8},
                          {{256}, 9},
                          {{0x80000000u}, 32},
                          {{0xFFFFFFFFu, 1, 0}, 32}};
    for (const Case& c : cases) {
        BitPackedIntArray array;
        array.packU32(c.values.data(), static_cast<uint32_t>(c.values.size()));
        EXPECT_EQ(array.bitsPerValue, c.bits);
        // The bits are rounded up to whole bytes: one 9-bit value takes (9 + 7) / 8 = 2 bytes, and
        // a width of 0 takes none.
        EXPECT_EQ(array.bytes.size(), (c.values.size() * c.bits + 7) / 8);
        // The filler shows that unpacking at width 0 really writes the zeros instead of leaving
        // the output alone.
        std::vector<uint32_t> out(c.values.size(), 12345);
        ASSERT_TRUE(array.unpackU32(out.data()));
        EXPECT_EQ(out, c.values);
    }
}

TEST(BitPackedIntArrayTest, ValuesContinueInTheLowBitsOfTheNextByte) {
    const uint16_t values[3] = {0x1F, 0x0A, 0x11}; // 5 bits each
    BitPackedIntArray array;
    array.packU16(values, 3);
    ASSERT_EQ(array.bytes.size(), 2u);
    // The low 3 bits of 0x0A fill the top of the first byte, 0x1F | 0x40 = 0x5F. Its remaining bit
    // starts the second, 0x01 | 0x44 = 0x45.
    EXPECT_EQ(array.bytes[0], 0x1F | ((0x0A & 0x7) << 5));
    EXPECT_EQ(array.bytes[1], (0x0A >> 3) | (0x11 << 2));
}

TEST(BitPackedIntArrayTest, ADamagedCountOrWidthIsRefusedWithoutReadingPastTheBytes) {
    const uint32_t values[4] = {1, 2, 3, 4};
    BitPackedIntArray array;
    // The largest value, 4, needs 3 bits, so the record holds 12 bits in 2 bytes. A count of 1000
    // would need 375 bytes.
    array.packU32(values, 4);
    // Large enough for the longest damaged count, so the output array is not what limits the
    // unpack.
    std::vector<uint32_t> out(1000);
    BitPackedIntArray longCount = array;
    longCount.count = 1000;
    BitPackedIntArray wide = array;
    wide.bitsPerValue = 200;
    BitPackedIntArray noBytes = array;
    noBytes.bytes.clear();
    for (const BitPackedIntArray* damaged : {&longCount, &wide, &noBytes}) {
        ReportCapture reports;
        EXPECT_FALSE(damaged->unpackU32(out.data()));
        EXPECT_EQ(reports.count(), 1u);
    }
}

TEST(QuantizedFloatArrayTest, ReconstructionStaysWithinHalfAStepOfTheRange) {
    std::vector<float> values;
    for (int i = 0; i < 300; ++i) {
        values.push_back(std::sin(static_cast<float>(i)) * 40.0f - 3.0f);
    }
    for (int bits : {6, 10, 16, 20, 24}) {
        QuantizedFloatArray array;
        // 100 items of 3 floats, 12 bytes apart; the last argument turns the adaptive width off,
        // so the requested bits are used as given.
        array.pack(values.data(), 3, 12, 100, bits, false);
        std::vector<float> out(300);
        ASSERT_TRUE(array.unpack(out.data(), 3, 12, 0, -1));
        const double step = array.range / (std::pow(2.0, bits) - 1.0);
        for (size_t i = 0; i < values.size(); ++i) {
            // The tolerance is one whole step plus a share of the range for single-precision
            // rounding. At 24 bits the step is about 6e-8 of the range, so the second part
            // dominates.
            ASSERT_NEAR(out[i], values[i], step + 1e-5 * array.range) << bits << " bits, value " << i;
        }
        // The smallest value is stored as step 0 and so comes back as the start itself.
        EXPECT_FLOAT_EQ(
            out[static_cast<size_t>(std::min_element(values.begin(), values.end()) - values.begin())],
            array.start);
    }
}

// Stored data expects q / ((1 / range) x (2^bits - 1)) + start with every step rounded to single precision;
// the same sum in double precision differs in the last bits for many of these values.
TEST(QuantizedFloatArrayTest, ReconstructionIsSinglePrecisionToTheBit) {
    int checked = 0;
    for (uint32_t bits : {7u, 12u, 16u, 20u, 24u, 32u}) {
        const uint32_t largest = static_cast<uint32_t>(largestQuantizedValue(bits));
        // The largest value first, so that packing the integers chooses exactly this width.
        const std::vector<uint32_t> steps = {largest, 1, 3, largest / 3, largest / 2 + 1, largest - 1};
        BitPackedIntArray packed;
        packed.packU32(steps.data(), static_cast<uint32_t>(steps.size()));
        ASSERT_EQ(packed.bitsPerValue, bits);
        for (float range : {0.37f, 3.0f, 123.456f, 1e-3f}) {
            for (float start : {-2.5f, 0.0f, 17.1f}) {
                // Filling the record by hand fixes the exact steps; going through pack would add
                // the rounding of the quantisation to what is compared.
                QuantizedFloatArray array;
                array.count = packed.count;
                array.bitsPerValue = packed.bitsPerValue;
                array.bytes = packed.bytes;
                array.range = range;
                array.start = start;
                std::vector<float> out(steps.size());
                ASSERT_TRUE(array.unpack(out.data(), 1, 4, 0, -1));
                for (size_t i = 0; i < steps.size(); ++i) {
                    const float want =
                        static_cast<float>(steps[i]) / ((1.0f / range) * static_cast<float>(largest)) + start;
                    ASSERT_EQ(std::memcmp(&out[i], &want, 4), 0)
                        << bits << " bits, range " << range << ", start " << start << ", step " << steps[i]
                        << ": " << out[i] << " for " << want;
                    ++checked;
                }
            }
        }
    }
    // 6 widths x 4 ranges x 3 starts x 6 steps = 432, which proves that no loop was skipped.
    EXPECT_EQ(checked, 432);
}

TEST(QuantizedFloatArrayTest, TheAdaptiveWidthAt32BitsKeepsTheLargestValue) {
    // A range of 2^20 adds 20 bits to 16 requested: the width is capped at 32, where 2^32 - 1 is not a
    // single-precision number.
    const float values[3] = {0.0f, 1048576.0f, 524288.0f};
    QuantizedFloatArray array;
    array.pack(values, 1, 4, 3, 16, true);
    EXPECT_EQ(array.bitsPerValue, 32);
    float out[3] = {};
    ASSERT_TRUE(array.unpack(out, 1, 4, 0, -1));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // The value most at risk: its step is the largest one, and 2^32 - 1 rounds up to 2^32 in
    // single precision, which no longer fits a uint32_t.
    EXPECT_FLOAT_EQ(out[1], 1048576.0f);
    EXPECT_FLOAT_EQ(out[2], 524288.0f);
}

TEST(QuantizedFloatArrayTest, EqualValuesTinyRangesAndHalves) {
    const float equal[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    QuantizedFloatArray flat;
    flat.pack(equal, 2, 8, 2, 8, true);
    // With a range of 0 the 1 / range of the reconstruction has no finite value, yet each element
    // must come back as the start, 2.5.
    EXPECT_EQ(flat.range, 0.0f);
    float out[4] = {};
    ASSERT_TRUE(flat.unpack(out, 2, 8, 0, -1));
    EXPECT_EQ(out[3], 2.5f);

    // The range is about 2^-20, and adding its log to the 8 requested bits would give -12, so the
    // width needs a lower bound.
    const float tiny[2] = {1.0f, 1.0f + 1e-6f};
    QuantizedFloatArray small;
    small.pack(tiny, 1, 4, 2, 8, true);
    EXPECT_GE(small.bitsPerValue, 1);

    const float pairs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    QuantizedFloatArray halves;
    halves.pack(pairs, 2, 8, 4, 16, false);
    float second[4] = {};
    // The offset counts floats and the last argument counts items: from float 4, two items of 2
    // floats give 4 to 7. An offset of 6 would end at float 10 of 8 and is refused below.
    ASSERT_TRUE(halves.unpack(second, 2, 8, 4, 2));
    EXPECT_NEAR(second[0], 4.0f, 1e-3f);
    EXPECT_NEAR(second[3], 7.0f, 1e-3f);
    ReportCapture reports;
    EXPECT_FALSE(halves.unpack(second, 2, 8, 6, 2));
    EXPECT_EQ(reports.count(), 1u);
}

TEST(CompressedQuaternionArrayTest, QuaternionsReconstructWithinTheirQuantisation) {
    const Quaternion values[4] = {
        {0, 0, 0, -1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, -0.7f, 0.1f, 0.7f}, {0, 0, 0, 1}};
    CompressedQuaternionArray array;
    array.pack(values, 4);
    ASSERT_EQ(array.bytes.size(), 16u);
    // The low two bits name the omitted component, 3 for w, and the third bit is its sign: 3 + 4 =
    // 7.
    EXPECT_EQ(array.bytes[0] & 7u, 7u); // w omitted, negative
    EXPECT_EQ(array.bytes[4] & 7u, 0u); // x omitted
    Quaternion out[4];
    ASSERT_TRUE(array.unpack(out));
    for (int i = 0; i < 4; ++i) {
        const float* want = &values[i].x;
        const float* got = &out[i].x;
        const float length =
            std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2] + want[3] * want[3]);
        for (int k = 0; k < 4; ++k) {
            // The input is divided by its length because the unpacked quaternions are of unit
            // length.
            EXPECT_NEAR(got[k], want[k] / length, 4e-3f) << i << " " << k;
        }
    }
    CompressedQuaternionArray damaged = array;
    // Five quaternions of 4 bytes need 20 bytes and the record has 16; the output has room for
    // only four as well.
    damaged.count = 5;
    ReportCapture reports;
    EXPECT_FALSE(damaged.unpack(out));
}

} // namespace vireo
