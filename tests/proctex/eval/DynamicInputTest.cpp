// Covers nodes whose active inputs are chosen per request, rendered through the real runtime, evaluators
// and output conversion: a blend whose full weight and copy-all mode leave only its foreground is
// evaluated as a copy of it (the background and mask are never evaluated) and its output holds the
// foreground's bytes; the same blend in another mode evaluates all three inputs; a two-input node whose
// first float comes from a program over a package input keeps only its first input while that input is at
// zero (a copy brought to the node's own size) and both once it is 1.0.
#include "core/memory/MemoryManager.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenExpression.h"
#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenInstance.h"
#include "support/ProctexPackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

std::vector<uint32_t> g_dynamicBegun;

void dynamicNodeEvaluation(TexgenPackage*, uint32_t, uint32_t phase, uint32_t node) {
    if (phase == 0) {
        g_dynamicBegun.push_back(node);
    }
}

bool dynamicBegan(uint32_t node) {
    return std::find(g_dynamicBegun.begin(), g_dynamicBegun.end(), node) != g_dynamicBegun.end();
}

uint32_t dynamicPacked(const uint8_t* bytes) {
    uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    return word;
}

class DynamicInputTest : public testing::Test {
protected:
    void SetUp() override {
        g_dynamicBegun.clear();
        installTexgenEvaluation();
        ASSERT_EQ(texgenCreateInstance(&instance, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
        texgenSetCallback(instance, 12, reinterpret_cast<TexgenCallback>(&dynamicNodeEvaluation));
    }
    void TearDown() override {
        // Fetched chains are the caller's.
        for (void* pixels : fetched) {
            texgenFree(instance, pixels);
        }
        if (package != nullptr) {
            EXPECT_EQ(texgenReleasePackage(package), kTexgenSuccess);
        }
        EXPECT_EQ(texgenDestroyInstance(instance), kTexgenSuccess);
    }
    void load(const test::ProctexTestPackage& description) {
        blob = test::writeProctexPackage(description);
        ASSERT_EQ(texgenCreatePackage(&package, instance, blob.data(), blob.size(), nullptr), kTexgenSuccess);
    }
    // Renders every output and fetches output 0; false when it is not ready.
    bool render(TexgenOutputData* data) {
        g_dynamicBegun.clear();
        EXPECT_EQ(texgenQueueRender(package, 0, nullptr, 0, 1), kTexgenSuccess);
        EXPECT_EQ(texgenRun(package, 0), kTexgenSuccess);
        const bool ready = texgenFetchOutput(package, 0, 0, 1, data) == kTexgenSuccess;
        if (ready) {
            fetched.push_back(data->pixels);
        }
        return ready;
    }
    static void expectEveryPixel(const TexgenOutputData& data, const uint8_t* colour) {
        ASSERT_NE(data.pixels, nullptr);
        const auto* bytes = static_cast<const uint8_t*>(data.pixels);
        for (size_t i = 0; i < size_t{data.width} * data.height * 4; ++i) {
            ASSERT_EQ(bytes[i], colour[i % 4]) << i;
        }
    }

    TexgenInstance* instance = nullptr;
    std::vector<void*> fetched;
    TexgenPackage* package = nullptr;
    test::ProctexTestBlob blob;
};

constexpr uint8_t kBackground[4] = {100, 150, 200, 77};
constexpr uint8_t kForeground[4] = {60, 90, 120, 255};

// Background, foreground (colour, 32 x 32), a grey mask, and a colour blend of them with byte 3 as given.
test::ProctexTestPackage dynamicBlendPackage(uint8_t byte3) {
    test::ProctexTestPackage description;
    description.nodes.push_back({13, 0x55, 0, 3, {}, {dynamicPacked(kBackground)}});
    description.nodes.push_back({13, 0x55, 0, 3, {}, {dynamicPacked(kForeground)}});
    description.nodes.push_back({12, 0x55, 0, 1, {}, {0x3F000000u}});
    description.nodes.push_back({1, 0x55, 0, byte3, {0, 1, 2}, {}});
    description.outputs.push_back({1, 0x041, 0, 3}); // RGBA 8, one level
    return description;
}

TEST_F(DynamicInputTest, AFullWeightCopyAllBlendIsEvaluatedAsACopyOfItsForeground) {
    // Byte 3 from 192 (a mask, run-time inputs, weight 1.0), mode 7 in bits 2-4, bits 0-1 clear.
    load(dynamicBlendPackage(0xC0 | 7u << 2));
    TexgenOutputData data{};
    ASSERT_TRUE(render(&data));
    EXPECT_EQ(data.width, 32);
    EXPECT_EQ(data.height, 32);
    expectEveryPixel(data, kForeground);
    EXPECT_FALSE(dynamicBegan(0));
    EXPECT_FALSE(dynamicBegan(2));
    EXPECT_TRUE(dynamicBegan(1));
    EXPECT_TRUE(dynamicBegan(3));
}

TEST_F(DynamicInputTest, ABlendOfAnotherModeKeepsAllThreeInputs) {
    load(dynamicBlendPackage(0xC0 | 1u << 2));
    TexgenOutputData data{};
    render(&data);
    for (uint32_t node = 0; node < 4; ++node) {
        EXPECT_TRUE(dynamicBegan(node)) << node;
    }
}

TEST_F(DynamicInputTest, AZeroFirstFloatFromAProgramKeepsOnlyTheFirstInputAtTheNodesSize) {
    // Node 2: a colour warp (kind 15, inputs at +4 and +8) whose intensity is a program (byte 3 bits 0-1
    // = 2) loading value slot 16, the package input that affects it; 16 x 16 against its inputs' 32 x 32.
    test::ProctexTestPackage description;
    description.nodes.push_back({13, 0x55, 0, 3, {}, {dynamicPacked(kBackground)}});
    description.nodes.push_back({13, 0x55, 0, 3, {}, {dynamicPacked(kForeground)}});
    description.nodes.push_back({15, 0x44, 0, 0x02, {0, 1}, {0, kOpLoadVariable | 16u << 16, kOpEnd}});
    description.outputs.push_back({1, 0x041, 0, 2});
    test::ProctexTestInput input;
    input.slot = 16;
    input.id = 5;
    input.nodes = {2};
    description.inputs.push_back(input);
    // The program's offset: the code's stream starts at +12, the program two words later.
    const test::ProctexTestBlob first = test::writeProctexPackage(description);
    description.nodes[2].extraWords[0] = first.nodeCodeOffsets[2] + 16;
    load(description);

    const float zero = 0.0f;
    ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &zero, 1), kTexgenSuccess);
    TexgenOutputData data{};
    ASSERT_TRUE(render(&data));
    EXPECT_EQ(data.width, 16);
    EXPECT_EQ(data.height, 16);
    expectEveryPixel(data, kBackground);
    EXPECT_FALSE(dynamicBegan(1));

    const float one = 1.0f;
    ASSERT_EQ(texgenSetInput(package, 0, 0, 0, &one, 2), kTexgenSuccess);
    render(&data);
    EXPECT_TRUE(dynamicBegan(1));
    EXPECT_TRUE(dynamicBegan(2));
}

} // namespace
} // namespace vireo
