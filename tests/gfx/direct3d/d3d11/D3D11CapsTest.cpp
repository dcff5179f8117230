// The Direct3D 11 capabilities' own rules: the feature-level index of every level value (and of values no
// level has), the vendor name of a known and an unknown id, the video memory from dedicated and shared
// amounts with its minimum, and the standard bits per pixel of the DXGI formats.
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vireo {

namespace {

struct LevelCase {
    uint32_t level;
    int32_t index;
};

class D3D11FeatureLevelIndexTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(D3D11FeatureLevelIndexTest, EachLevelValueGivesItsIndexAndOthersGiveTheFirst) {
    EXPECT_EQ(d3d11FeatureLevelIndex(GetParam().level), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Levels, D3D11FeatureLevelIndexTest,
                         ::testing::Values(LevelCase{0x9100, 0}, LevelCase{0x9200, 1}, LevelCase{0x9300, 2},
                                           LevelCase{0xA000, 3}, LevelCase{0xA100, 4}, LevelCase{0xB000, 5},
                                           LevelCase{0xB100, 0}, LevelCase{0xC000, 0}, LevelCase{0, 0}));

TEST(D3D11CapsRulesTest, AKnownVendorIsNamedAndAnUnknownOneGivesItsIdAsText) {
    EXPECT_EQ(std::string(d3d11VendorName(0x10DE).c_str()), "NVIDIA");
    EXPECT_EQ(std::string(d3d11VendorName(0x8086).c_str()), "Intel");
    EXPECT_EQ(std::string(d3d11VendorName(0xBEEF).c_str()), "Unknown (ID=beef)");
}

struct MemoryCase {
    uint64_t dedicated;
    uint64_t shared;
    float megabytes;
};

class D3D11VideoMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(D3D11VideoMemoryTest, DedicatedMemoryElseHalfTheSharedAndNeverBelowTheMinimum) {
    EXPECT_FLOAT_EQ(d3d11VideoMemoryMB(GetParam().dedicated, GetParam().shared), GetParam().megabytes);
}

constexpr uint64_t kMegabyte = 1024ull * 1024ull;

INSTANTIATE_TEST_SUITE_P(Amounts, D3D11VideoMemoryTest,
                         ::testing::Values(MemoryCase{512 * kMegabyte, 4096 * kMegabyte, 512.0f},
                                           MemoryCase{0, 1024 * kMegabyte, 512.0f},
                                           MemoryCase{0, 100 * kMegabyte, 64.0f},
                                           MemoryCase{32 * kMegabyte, 0, 64.0f}, MemoryCase{0, 0, 64.0f},
                                           MemoryCase{6ull * 1024 * kMegabyte, 0, 6144.0f}));

struct FormatBitsCase {
    int32_t first;
    int32_t last;
    int32_t bits;
};

class D3D11FormatBitsTest : public ::testing::TestWithParam<FormatBitsCase> {};

TEST_P(D3D11FormatBitsTest, EveryFormatOfAGroupHasTheGroupsBitsPerPixel) {
    for (int32_t format = GetParam().first; format <= GetParam().last; ++format) {
        EXPECT_EQ(dxgiFormatBitsPerPixel(format), GetParam().bits) << "format " << format;
    }
}

// The groups of the DXGI format list in order (1-99), then the values outside it.
INSTANTIATE_TEST_SUITE_P(
    Groups, D3D11FormatBitsTest,
    ::testing::Values(FormatBitsCase{0, 0, 0}, FormatBitsCase{1, 4, 128}, FormatBitsCase{5, 8, 96},
                      FormatBitsCase{9, 22, 64}, FormatBitsCase{23, 47, 32}, FormatBitsCase{48, 59, 16},
                      FormatBitsCase{60, 65, 8}, FormatBitsCase{66, 66, 1}, FormatBitsCase{67, 69, 32},
                      FormatBitsCase{70, 72, 4}, FormatBitsCase{73, 78, 8}, FormatBitsCase{79, 81, 4},
                      FormatBitsCase{82, 84, 8}, FormatBitsCase{85, 86, 16}, FormatBitsCase{87, 93, 32},
                      FormatBitsCase{94, 99, 8}, FormatBitsCase{100, 132, 0}, FormatBitsCase{-5, -1, 0}));

} // namespace

} // namespace vireo
