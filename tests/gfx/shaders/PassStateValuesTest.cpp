// Pass-state values: evaluation against a sheet with truncation and clamping, the stencil faces, whole
// vectors, and the hash of the properties a pass's states read.
#include "gfx/shaders/PassStateValues.h"
#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

int32_t stateName(const char* text) {
    return NameId(text).id;
}

struct BlendValueCase {
    const char* name;
    float propertyValue;
    int32_t sourceFactor;
    int32_t alphaTest;
};

} // namespace

TEST(PassStateValuesTest, BlendFieldsFromPropertiesAreTruncatedAndClampedToTheirRanges) {
    initializeShaderSystem();
    const BlendValueCase cases[] = {
        {"a fraction truncates", 3.9f, 3, 3},
        {"above the factor range", 12.7f, 10, 8},
        {"below zero", -3.0f, 0, 0},
    };
    for (const BlendValueCase& c : cases) {
        PropertySheet sheet;
        sheet.setFloat(stateName("factor"), c.propertyValue);
        BlendStateSource source;
        source.values[0] = StateValue::fromProperty(stateName("factor"));
        source.values[7] = StateValue::fromProperty(stateName("factor"));
        BlendStateDesc desc;
        evaluateBlendState(source, &sheet, desc);
        EXPECT_EQ(desc.sourceColorFactor, c.sourceFactor) << c.name;
        EXPECT_EQ(desc.alphaTest, c.alphaTest) << c.name;
        EXPECT_EQ(desc.colorWriteMask, 15) << c.name;
    }
}

TEST(PassStateValuesTest, StencilMasksKeepTheirLowEightBits) {
    PropertySheet sheet;
    sheet.setFloat(stateName("mask"), 511.0f);
    StencilStateSource source;
    source.writeMask = StateValue::fromProperty(stateName("mask"));
    StencilStateDesc desc;
    evaluateStencilState(source, &sheet, RasterStateDesc{}, desc);
    EXPECT_EQ(desc.writeMask, 255);
    EXPECT_EQ(desc.readMask, 255);
    EXPECT_EQ(desc.enabled, 0);
}

struct StencilFaceCase {
    const char* name;
    int32_t cullMode;
    bool front;
    bool back;
};

TEST(PassStateValuesTest, TheBothFacesStencilBlockGoesToTheFacesTheCullModeLeaves) {
    const StencilFaceCase cases[] = {
        {"front culled: the back face", 1, false, true},
        {"no culling: both faces", 0, true, true},
        {"back culled: the front face", 2, true, false},
    };
    for (const StencilFaceCase& c : cases) {
        StencilStateSource source;
        source.bothFaces.function = StateValue::fromLiteral(3);
        source.bothFaces.pass = StateValue::fromLiteral(2);
        RasterStateDesc raster;
        raster.cullMode = c.cullMode;
        StencilStateDesc desc;
        evaluateStencilState(source, nullptr, raster, desc);
        EXPECT_EQ(desc.enabled, 1) << c.name;
        EXPECT_EQ(desc.frontFunction == 3 && desc.frontPass == 2, c.front) << c.name;
        EXPECT_EQ(desc.backFunction == 3 && desc.backPass == 2, c.back) << c.name;
    }
}

TEST(PassStateValuesTest, AWholeVectorPropertyIgnoresItsComponents) {
    PropertySheet sheet;
    sheet.setVector(stateName("whole"), PropertyVector{1, 2, 3, 4});
    sheet.setFloat(stateName("part"), 9.0f);
    StateVector vector = StateVector::fromProperty(stateName("whole"));
    vector.x = StateValue::fromProperty(stateName("part"));
    float out[4];
    evaluateStateVector(vector, &sheet, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 4.0f);
}

TEST(PassStateValuesTest, TheStateHashFollowsTheListedValuesAndIsZeroForNoList) {
    PropertySheet sheet;
    DynamicArray<int32_t> names;
    EXPECT_EQ(hashStatePropertyValues(names, &sheet), 0u);
    names.pushBack(stateName("blendSource"));
    sheet.setFloat(stateName("blendSource"), 5.0f);
    const uint32_t five = hashStatePropertyValues(names, &sheet);
    sheet.setFloat(stateName("blendSource"), 1.0f);
    EXPECT_NE(hashStatePropertyValues(names, &sheet), five);
    sheet.setFloat(stateName("blendSource"), 5.0f);
    EXPECT_EQ(hashStatePropertyValues(names, &sheet), five);
    // Long lists hash from the heap the same way.
    DynamicArray<int32_t> many;
    for (int i = 0; i < 600; ++i) {
        many.pushBack(stateName("blendSource"));
    }
    EXPECT_NE(hashStatePropertyValues(many, &sheet), 0u);
}

TEST(PassStateValuesTest, OnlyRuntimePropertiesOutsideTheDefaultSheetMakeAPassHashItsStates) {
    ShaderSourceCompile compile(R"(shader "StateProps" {
        properties { ownFactor ("Own", float) = 5 }
        alternative { pass { blend [ownFactor] zero } pass { blend [outsideFactor] zero } }
    })");
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    const ShaderAlternative& alternative = *compile.parsed->alternatives[0];
    EXPECT_EQ(alternative.passes[0]->statesUseOutsideProperties, 0);
    EXPECT_EQ(alternative.passes[1]->statesUseOutsideProperties, 1);
    EXPECT_EQ(compile.parsed->stateProperties.size(), 2u);
    // A built-in name is never listed.
    const StateValue builtin = StateValue::fromProperty(static_cast<int32_t>(kNameIdTagPropertyTable | 4u));
    alternative.passes[1]->blendSource.values[1] = builtin;
    DynamicArray<int32_t> list;
    alternative.passes[1]->collectStateProperties(compile.parsed->defaultSheet, list);
    EXPECT_EQ(list.size(), 1u);
}

TEST(PassStateValuesTest, CombinerWordsReadApartWithTheThirdArgumentForm) {
    const DecodedCombiner colour = decodeCombinerWord(0x01010000u, true);
    EXPECT_EQ(colour.operation, 0);
    EXPECT_EQ(colour.sources[0], 1);
    EXPECT_EQ(colour.sources[1], 0);
    EXPECT_EQ(colour.scale, 1);
    const DecodedCombiner alpha = decodeCombinerWord(0x01050004u, true);
    EXPECT_EQ(alpha.modifiers[0], 1);
    EXPECT_EQ(alpha.modifiers[1], 1);
    // Bit 15: a third argument from bits 8-9, the operation from the table by bits 13-14.
    const DecodedCombiner third = decodeCombinerWord(0x01018000u | (2u << 8) | (1u << 11), true);
    EXPECT_EQ(third.sources[2], 2);
    EXPECT_EQ(third.modifiers[2], 3);
    EXPECT_EQ(third.operation, 10);
    EXPECT_EQ(decodeCombinerWord(0x01018000u, false).operation, 5);
}

} // namespace vireo
