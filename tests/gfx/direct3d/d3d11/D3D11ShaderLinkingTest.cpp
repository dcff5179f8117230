// Fixed-function programs by shader linking: without the shader-compiler library the look-up fails once
// and is never made again in the run, a library that lacks the linking entry points is given back and
// leaves the path off, and the program builders then give exactly the direct generators' programs with
// the same bindings and parameter tables.
#include "gfx/direct3d/d3d11/D3D11ShaderLinking.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// Compares the fixed-function program builders with the direct generators byte for byte, and
// counts how often the shader-linking library is looked for. The look-up result outlives a single
// test, so the fixture resets it on both sides of each one and clears the library name with null
// on the way out. Tests ask for availability directly, or indirectly through the builders, and
// then read the look-up count. Two helpers support the comparison: one copies and frees a returned
// block, the other compares binding lists.
class D3D11ShaderLinkingTest : public testing::Test {
protected:
    void SetUp() override { resetShaderLinkingLibrary(); }
    void TearDown() override {
        setShaderLinkingLibraryName(nullptr);
        resetShaderLinkingLibrary();
    }
};

TEST_F(D3D11ShaderLinkingTest, AMissingLibraryIsLookedForOnceAndLeavesLinkingOff) {
    EXPECT_FALSE(isShaderLinkingAvailable());
    EXPECT_FALSE(isShaderLinkingAvailable());
    // A false answer alone could also mean that nothing was tried; this shows that the look-up did
    // run and failed.
    EXPECT_TRUE(getShaderLinkingLibrary().loadAttempted());
    EXPECT_EQ(getShaderLinkingLibrary().lookupCount(), 1);
}

TEST_F(D3D11ShaderLinkingTest, ALibraryWithoutTheLinkingEntryPointsLeavesLinkingOff) {
    // The C maths library loads everywhere and exports none of the three.
    setShaderLinkingLibraryName("libm.so.6");
    // This is the first question since the reset in SetUp, so the name set above is the one that
    // gets looked up. Once an answer has been settled, later questions do not look again.
    EXPECT_FALSE(isShaderLinkingAvailable());
    EXPECT_FALSE(isShaderLinkingAvailable());
    EXPECT_EQ(getShaderLinkingLibrary().lookupCount(), 1);
}

// Takes ownership of the block: the bytes are copied out and the block is freed, while null gives
// an empty vector. The size must stay a reference. Callers write it in one argument, by calling a
// builder, and pass it in the next, and C++ does not fix the order of arguments; a copy could be
// taken while it is still 0.
std::vector<uint8_t> linkingTakeBlock(uint8_t* block, const size_t& size) {
    std::vector<uint8_t> bytes;
    if (block != nullptr) {
        bytes.assign(block, block + size);
        VIREO_FREE(kMemLabelGfxDynamicArrays, block);
    }
    return bytes;
}

// Bindings are compared position by position, so the same entries in another order count as
// different. The size check comes first and keeps b.bindings[i] in range.
bool linkingSameBindings(const BuiltinVectorBindingList& a, const BuiltinVectorBindingList& b) {
    if (a.bufferNameId != b.bufferNameId || a.bufferSize != b.bufferSize ||
        a.bindings.size() != b.bindings.size()) {
        return false;
    }
    for (size_t i = 0; i < a.bindings.size(); ++i) {
        const BuiltinVectorBinding& x = a.bindings[i];
        const BuiltinVectorBinding& y = b.bindings[i];
        if (x.vectorIndex != y.vectorIndex || x.offset != y.offset || x.size != y.size) {
            return false;
        }
    }
    return true;
}

TEST_F(D3D11ShaderLinkingTest, WithoutLinkingTheBuildersGiveTheDirectGeneratorsPrograms) {
    D3D11FixedFunctionKey plain;
    D3D11FixedFunctionKey lit;
    lit.stageCount = 2;
    lit.lighting = 1;
    lit.lightCount = 2;
    lit.fogMode = 1;
    lit.alphaTestFunction = 5;
    for (const D3D11FixedFunctionKey* key : {&plain, &lit}) {
        // Fresh lists and tables for each key, so nothing recorded for the plain key can reach the
        // comparison for the lit one.
        BuiltinVectorBindingList builtVectors;
        BuiltinVectorBindingList directVectors;
        BuiltinParameterTable builtTable;
        BuiltinParameterTable directTable;
        size_t builtSize = 0;
        size_t directSize = 0;
        const std::vector<uint8_t> built = linkingTakeBlock(
            buildFixedFunctionVertexProgram(*key, builtVectors, builtTable, builtSize), builtSize);
        const std::vector<uint8_t> direct = linkingTakeBlock(
            generateFixedFunctionVertexProgram(*key, directVectors, directTable, directSize), directSize);
        // Two empty programs would compare equal, so the reference has to hold bytes before the
        // equality below proves anything.
        ASSERT_FALSE(direct.empty());
        EXPECT_EQ(built, direct);
        EXPECT_TRUE(linkingSameBindings(builtVectors, directVectors));
        for (int32_t entry = 0; entry < kBuiltinMatrixEntryCount; ++entry) {
            EXPECT_EQ(builtTable.entries[entry].offset, directTable.entries[entry].offset);
        }
        BuiltinVectorBindingList builtPixelVectors;
        BuiltinVectorBindingList directPixelVectors;
        const std::vector<uint8_t> builtPixel =
            linkingTakeBlock(buildFixedFunctionPixelProgram(*key, builtPixelVectors, builtSize), builtSize);
        const std::vector<uint8_t> directPixel = linkingTakeBlock(
            generateFixedFunctionPixelProgram(*key, directPixelVectors, directSize), directSize);
        ASSERT_FALSE(directPixel.empty());
        EXPECT_EQ(builtPixel, directPixel);
        EXPECT_TRUE(linkingSameBindings(builtPixelVectors, directPixelVectors));
    }
    // Two keys with a vertex and a pixel program each make four builder calls, yet one look-up. A
    // count of 0 would mean that the builders never tried linking.
    EXPECT_EQ(getShaderLinkingLibrary().lookupCount(), 1) << "the linking path was asked, once";
}

} // namespace

} // namespace vireo
