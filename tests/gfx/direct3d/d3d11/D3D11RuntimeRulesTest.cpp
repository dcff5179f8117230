// The Direct3D 11 runtime's own rules, without a device: the feature levels tried (forced ones first, in
// the order of the flags, then 11.0, 10.1 and 10.0) and the swap chain's sample count (the quality level's
// for -1, lowered to one the format takes, never below 1).
#include "core/cmdline/CommandLine.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// Checks two choices made from plain inputs: the list of feature levels to try and the sample
// count of the swap chain. levelsFor turns flags into an argument list, has it parsed, copies the
// resulting levels and then parses an empty command line so that no flag reaches the next test.
// The sample count tests hand a request and a mask straight to the function. One of them also
// installs screen services, which are shared state and must be withdrawn before it ends.
std::vector<uint32_t> levelsFor(std::vector<std::string> flags) {
    std::vector<std::string> texts = {"vireo"};
    for (const std::string& flag : flags) {
        texts.push_back("-" + flag);
    }
    // Pointers are taken only once texts is complete, because a later push_back could move the
    // strings and leave them dangling.
    std::vector<const char*> arguments;
    for (const std::string& text : texts) {
        arguments.push_back(text.c_str());
    }
    parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    // Nine entries are the longest list: six forced levels followed by the three defaults.
    D3D_FEATURE_LEVEL levels[9] = {};
    const int32_t count = buildFeatureLevelList(levels);
    parseCommandLine(0, nullptr);
    return std::vector<uint32_t>(levels, levels + count);
}

TEST(D3D11RuntimeRulesTest, WithoutFlagsTheThreeDefaultLevelsAreTriedFromTheHighest) {
    EXPECT_EQ(levelsFor({}), (std::vector<uint32_t>{D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                    D3D_FEATURE_LEVEL_10_0}));
}

TEST(D3D11RuntimeRulesTest, ForcedLevelsComeFirstInTheFlagsOrderWhateverTheArgumentOrder) {
    // The defaults are appended without removing duplicates, so a forced 10.1 appears twice: once
    // in front and once in its usual place.
    EXPECT_EQ(levelsFor({kOptionD3D11Level101, kOptionD3D11Level91}),
              (std::vector<uint32_t>{D3D_FEATURE_LEVEL_9_1, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_11_0,
                                     D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0}));
    const std::vector<uint32_t> all =
        levelsFor({kOptionD3D11Level110, kOptionD3D11Level100, kOptionD3D11Level93, kOptionD3D11Level92,
                   kOptionD3D11Level101, kOptionD3D11Level91});
    EXPECT_EQ(
        all, (std::vector<uint32_t>{D3D_FEATURE_LEVEL_9_1, D3D_FEATURE_LEVEL_9_2, D3D_FEATURE_LEVEL_9_3,
                                    D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_11_0,
                                    D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0}));
}

TEST(D3D11RuntimeRulesTest, TheFlagsHaveTheLengthsTheirKindsTake) {
    for (const char* name : {kOptionD3D11Level91, kOptionD3D11Level92, kOptionD3D11Level93}) {
        EXPECT_EQ(std::string(name).size(), 23u) << name;
    }
    for (const char* name : {kOptionD3D11Level100, kOptionD3D11Level101, kOptionD3D11Level110}) {
        EXPECT_EQ(std::string(name).size(), 24u) << name;
    }
    EXPECT_EQ(std::string(kOptionD3D11ThreadSafe).size(), 29u);
}

// Bit n of the mask says that the format takes n samples, so kTwoAndFour is 4 + 16 = 20.
struct SampleCase {
    int32_t requested;
    uint32_t mask;
    int32_t chosen;
};

class D3D11SampleCountTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(D3D11SampleCountTest, ARequestIsLoweredToACountTheFormatTakes) {
    EXPECT_EQ(chooseSwapChainSampleCount(GetParam().requested, GetParam().mask), GetParam().chosen);
}

constexpr uint32_t kTwoAndFour = (1u << 2) | (1u << 4);

// A request of 3 falls to 2 and one of 8 to 4. An empty mask leaves 1, as do requests of 0 and -7.
// The request of 1000 lies far beyond the mask's 32 bits and still has to end at 4.
INSTANTIATE_TEST_SUITE_P(Requests, D3D11SampleCountTest,
                         ::testing::Values(SampleCase{3, kTwoAndFour, 2}, SampleCase{4, kTwoAndFour, 4},
                                           SampleCase{8, kTwoAndFour, 4}, SampleCase{2, 0, 1},
                                           SampleCase{8, 0, 1}, SampleCase{1, kTwoAndFour, 1},
                                           SampleCase{0, kTwoAndFour, 1}, SampleCase{-7, kTwoAndFour, 1},
                                           SampleCase{1000, kTwoAndFour, 4}));

int32_t fourSamples() {
    return 4;
}

TEST(D3D11RuntimeRulesTest, MinusOneTakesTheQualityLevelsAntiAliasing) {
    D3D11ScreenServices services;
    services.getAntiAliasing = fourSamples;
    // The runtime is given the address of a local object, so it has to be taken back before the
    // test returns.
    setD3D11ScreenServices(&services);
    EXPECT_EQ(chooseSwapChainSampleCount(-1, kTwoAndFour), 4);
    // The quality level's 4 is lowered like any other request: with only two samples on offer it
    // becomes 2.
    EXPECT_EQ(chooseSwapChainSampleCount(-1, 1u << 2), 2);
    setD3D11ScreenServices(nullptr);
    // With no services installed there is no quality level to ask, and -1 must give a single
    // sample.
    EXPECT_EQ(chooseSwapChainSampleCount(-1, kTwoAndFour), 1);
}

} // namespace

} // namespace vireo
