// The generation pass's image-input and value rules: the runtime image format table with its 16-bit
// formats, the size of a widened image counted in 64 bits and refused above its cap (sizes whose 32-bit
// product wraps included) with a report, the widening of every 8-bit sample, and the clamp of input values
// (enumerations, integer rounding, clamped integer and float ranges, values that are not numbers).
#include "proctex/engine/GenerationPass.h"
#include "proctex/engine/ProceduralMaterial.h"

#include "core/memory/MemoryManager.h"
#include "gfx/images/TextureFormat.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {

TEST(GenerationPassTest, RuntimeImageFormatsMapToTheirTextureFormatsAndOnlyThoseAreKnown) {
    struct Row {
        int runtimeFormat;
        TextureFormat textureFormat;
        int32_t wideChannels;
    };
    const Row table[] = {
        {0, kTextureFormatR8G8B8A8, 0}, {8, kTextureFormatR8G8B8, 0}, {16, kTextureFormatR8G8B8A8, 4},
        {24, kTextureFormatR8G8B8, 3},  {1, kTextureFormatDxt1, 0},   {9, kTextureFormatDxt3, 0},
        {17, kTextureFormatDxt5, 0},    {12, kTextureFormatA8, 0},
    };
    for (int byte = 0; byte < 256; ++byte) {
        const Row* row = nullptr;
        for (const Row& candidate : table) {
            row = candidate.runtimeFormat == byte ? &candidate : row;
        }
        ProceduralImageFormat format;
        EXPECT_EQ(proceduralImageFormat(static_cast<uint8_t>(byte), format), row != nullptr) << byte;
        if (row != nullptr) {
            EXPECT_EQ(format.textureFormat, row->textureFormat) << byte;
            EXPECT_EQ(format.wideChannels, row->wideChannels) << byte;
        }
    }
}

// The byte size is width x height x channels x 2 counted without wrapping; sizes of 0 and sizes above the
// cap are refused. 0x10000 x 0x10000 x 4 x 2 is 0 in 32 bits, which must not pass as a small buffer.
TEST(GenerationPassTest, AWideImageSizeIsCountedIn64BitsAndRefusedAboveItsCap) {
    struct Case {
        uint32_t width;
        uint32_t height;
        int32_t channels;
    };
    const Case cases[] = {{100, 37, 3},
                          {1, 1, 4},
                          {8192, 8192, 4},
                          {16384, 16384, 4},
                          {0x10000, 0x10000, 4},
                          {0x10000, 0x8000, 3},
                          {0xFFFFFFFFu, 0xFFFFFFFFu, 4},
                          {0, 64, 4},
                          {64, 0, 3},
                          {64, 64, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.channels);
        const long double exact = static_cast<long double>(c.width) * c.height * c.channels * 2;
        const bool fits = exact > 0 && exact <= static_cast<long double>(kProceduralWideImageMaxBytes);
        uint64_t bytes = 0;
        EXPECT_EQ(proceduralWideImageBytes(c.width, c.height, c.channels, bytes), fits);
        if (fits) {
            EXPECT_EQ(static_cast<long double>(bytes), exact);
        }
    }
    ReportCapture reports;
    EXPECT_EQ(allocateProceduralWideImage(0x10000, 0x10000, 4, 5), nullptr);
    EXPECT_EQ(reports.count(), 1u);
    uint16_t* buffer = allocateProceduralWideImage(3, 2, 4, 5);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
    VIREO_FREE(kMemLabelProceduralTexture, buffer);
}

TEST(GenerationPassTest, WideningMakesEverySampleItsValueTimes257) {
    std::vector<uint8_t> source(256 * 3);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(i % 256);
    }
    std::vector<uint16_t> target(source.size() + 1, 0xBEEF);
    expandProceduralImageTo16Bit(source.data(), target.data(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        // The sample repeated in both bytes is the exact 8-to-16-bit scale.
        EXPECT_EQ(target[i], (source[i] << 8) | source[i]) << i;
    }
    EXPECT_EQ(target.back(), 0xBEEF);
}

TEST(GenerationPassTest, InputValuesAreClampedByKindTypeAndFlags) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t entries[] = {3, 7, -2};
    struct Case {
        int32_t kind;
        int32_t type;
        uint32_t flags;
        float minimum;
        float maximum;
        size_t enumCount;
        float value[4];
        float expected[4];
    };
    const Case cases[] = {
        // Enumerations: a value an entry has stays; another becomes the first entry's; nothing else changes.
        {kProceduralInputKindEnumeration,
         4,
         kProceduralInputFlagClamp,
         0,
         1,
         3,
         {7.9f, 2.5f, 0, 0},
         {7.9f, 2.5f, 0, 0}},
        {kProceduralInputKindEnumeration, 4, 0, 0, 1, 3, {5.0f, 2.5f, 0, 0}, {3.0f, 2.5f, 0, 0}},
        {kProceduralInputKindEnumeration, 4, 0, 0, 1, 3, {nan, 0, 0, 0}, {3.0f, 0, 0, 0}},
        // Without entries an enumeration is treated by its type.
        {kProceduralInputKindEnumeration, 4, 0, 0, 1, 0, {2.6f, 0, 0, 0}, {3.0f, 0, 0, 0}},
        // Integers round to the nearest, halves up, each of their components only; values past the
        // integer range are held at its ends. Negative whole numbers stay as they are.
        {0, 9, 0, 0, 0, 0, {1.4f, 1.5f, -1.4f, 9.9f}, {1.0f, 2.0f, -1.0f, 9.9f}},
        {0, 10, 0, 0, 0, 0, {-3.0f, -100000.0f, -2.5f, -2.6f}, {-3.0f, -100000.0f, -2.0f, -3.0f}},
        {0, 4, 0, 0, 0, 0, {nan, 5.0f, 0, 0}, {0.0f, 5.0f, 0, 0}},
        {0, 10, 0, 0, 0, 0, {3e9f, -3e9f, 0.5f, -0.4f}, {2147483647.0f, -2147483648.0f, 1.0f, 0.0f}},
        // With the clamp flag, to the truncated range.
        {0, 8, kProceduralInputFlagClamp, 1.9f, 5.7f, 0, {0.0f, 9.0f, 7.0f, 7.0f}, {1.0f, 5.0f, 7.0f, 7.0f}},
        // Floats only with the clamp flag.
        {0,
         2,
         kProceduralInputFlagClamp,
         -1.0f,
         2.0f,
         0,
         {-3.0f, 0.5f, 4.0f, 9.0f},
         {-1.0f, 0.5f, 2.0f, 9.0f}},
        {0, 2, 0, -1.0f, 2.0f, 0, {-3.0f, 0.5f, 4.0f, 9.0f}, {-3.0f, 0.5f, 4.0f, 9.0f}},
        // Types without components are left as they are.
        {0, 5, kProceduralInputFlagClamp, 0, 1, 0, {7.0f, 7.0f, 7.0f, 7.0f}, {7.0f, 7.0f, 7.0f, 7.0f}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        float value[4] = {c.value[0], c.value[1], c.value[2], c.value[3]};
        clampProceduralValue(c.kind, c.type, c.flags, c.minimum, c.maximum, entries, c.enumCount, value);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(value[k], c.expected[k]) << k;
        }
    }
}

} // namespace vireo
