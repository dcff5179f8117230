// Pass-state values: evaluation against a sheet with truncation and clamping, the stencil faces and the
// descriptors' starting values, whole vectors, the hand-over to a device that resolves property references
// itself (references unevaluated) or not (values evaluated), and the hash of the properties a pass's
// states read.
#include "gfx/shaders/PassStateValues.h"
#include "core/names/NameId.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// The sheets and the StateValue references in these tests are both keyed by this number, so the
// same text passed to each side makes them meet.
int32_t stateName(const char* text) {
    return NameId(text).id;
}

// A null device that says whether it resolves references itself and keeps what the per-draw state calls
// hand it: the property ids of the reference forms, the values of the plain forms.
class HandOverDevice : public NullGraphicsDevice {
public:
    explicit HandOverDevice(bool resolves) : resolves(resolves) {}
    // The apply functions under test choose by this answer between the reference forms and the
    // plain forms. Each form fills its own list, so a call of the wrong kind shows up as an entry
    // in the list that should be empty.
    bool resolvesPropertyReferences() const override { return resolves; }
    void setBlendStateWithPropertyRef(DeviceStateHandle, const PropertyReference& reference,
                                      const PropertySheet*) override {
        references.push_back(reference.propertyId);
    }
    void setBlendState(DeviceStateHandle, float alphaReference) override { values.push_back(alphaReference); }
    // Two of the five arguments are kept, the first colour and the shininess. The hand-over test
    // passes a whole property for the one and a literal for the other, so both kinds of reference
    // are seen.
    void setMaterialWithPropertyRefs(const PropertyReference& ambient, const PropertyReference&,
                                     const PropertyReference&, const PropertyReference&,
                                     const PropertyReference& shininess, const PropertySheet*) override {
        references.push_back(ambient.propertyId);
        references.push_back(shininess.propertyId);
    }
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA&, const ColorRGBA&, const ColorRGBA&,
                     float shininess) override {
        values.push_back(ambient.r);
        values.push_back(shininess);
    }
    // The second component's id is kept beside the whole property's, because a colour can be put
    // together from components. Then propertyId reads kStateValueLiteral and the referenced name
    // is found in componentIds.
    void setColorWithPropertyRef(const PropertyReference& color, const PropertySheet*) override {
        references.push_back(color.propertyId);
        references.push_back(color.componentIds[1]);
    }
    void setColor(const ColorRGBA& color) override {
        values.push_back(color.r);
        values.push_back(color.g);
    }
    void setFogWithPropertyRefs(int32_t, const PropertyReference& start, const PropertyReference&,
                                const PropertyReference&, const PropertyReference& color,
                                const PropertySheet*) override {
        references.push_back(start.propertyId);
        references.push_back(color.propertyId);
    }
    void enableFog(const FogRecord& fog) override {
        values.push_back(fog.start);
        values.push_back(fog.color.r);
    }

    bool resolves;
    // Entries are appended in call order, so the expected lists below also fix the order of the
    // apply calls and of the arguments kept from each.
    std::vector<int32_t> references;
    std::vector<float> values;
};

// One property feeds both fields of a case, so differing expectations show that each field has an
// upper limit of its own.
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
    // 3.9 becomes 3, not 4. 12.7 ends at 10 as a factor but at 8 as an alpha test, and -3 is
    // raised to 0 in both fields.
    for (const BlendValueCase& c : cases) {
        PropertySheet sheet;
        sheet.setFloat(stateName("factor"), c.propertyValue);
        BlendStateSource source;
        // Entry 0 of the source ends up in sourceColorFactor and entry 7 in alphaTest. The other
        // entries are left as constructed.
        source.values[0] = StateValue::fromProperty(stateName("factor"));
        source.values[7] = StateValue::fromProperty(stateName("factor"));
        BlendStateDesc desc;
        evaluateBlendState(source, &sheet, desc);
        EXPECT_EQ(desc.sourceColorFactor, c.sourceFactor) << c.name;
        EXPECT_EQ(desc.alphaTest, c.alphaTest) << c.name;
        // No property was given for the write mask, so 15 is what an unset source yields in each
        // of the cases.
        EXPECT_EQ(desc.colorWriteMask, 15) << c.name;
    }
}

TEST(PassStateValuesTest, StencilMasksKeepTheirLowEightBits) {
    PropertySheet sheet;
    // 511 is 0x1FF, and its low eight bits are 255.
    sheet.setFloat(stateName("mask"), 511.0f);
    StencilStateSource source;
    source.writeMask = StateValue::fromProperty(stateName("mask"));
    StencilStateDesc desc;
    evaluateStencilState(source, &sheet, RasterStateDesc{}, desc);
    EXPECT_EQ(desc.writeMask, 255);
    // The read mask was left unset and comes out as 255. Setting a mask alone does not turn the
    // stencil on: enabled stays 0 until a face has something to do, as in the next test.
    EXPECT_EQ(desc.readMask, 255);
    EXPECT_EQ(desc.enabled, 0);
}

// The two flags say which faces are expected to receive the block that was written for both.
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
        // The values 3 and 2 differ from the 8 and 0 that an untouched face keeps, so a face that
        // did not get the block can be told from one that did.
        source.bothFaces.function = StateValue::fromLiteral(3);
        source.bothFaces.pass = StateValue::fromLiteral(2);
        RasterStateDesc raster;
        // The stencil evaluation takes the cull mode from the raster descriptor it is handed, so a
        // pass's raster state has to be evaluated before its stencil state.
        raster.cullMode = c.cullMode;
        StencilStateDesc desc;
        // Both values are literals, so the evaluation gets by without a sheet.
        evaluateStencilState(source, nullptr, raster, desc);
        EXPECT_EQ(desc.enabled, 1) << c.name;
        // Function and pass operation must both have arrived for the left side to be true.
        // Comparing that with the flag also checks the negative case: with the front culled, the
        // front face must not carry the pair.
        EXPECT_EQ(desc.frontFunction == 3 && desc.frontPass == 2, c.front) << c.name;
        EXPECT_EQ(desc.backFunction == 3 && desc.backPass == 2, c.back) << c.name;
    }
}

TEST(PassStateValuesTest, DescriptorsStartWithTheDeviceDefaultsAndUnsetStencilFacesKeepThem) {
    // Nothing is evaluated here; the values come from the descriptor's own initialisers.
    const DepthStateDesc depth;
    EXPECT_EQ(depth.depthWrite, 1);
    EXPECT_EQ(depth.depthFunction, 2);
    // Only the front block is set: the back face keeps (always, keep, keep, keep), a valid comparison.
    StencilStateSource source;
    // Unlike in the test above, the block for both faces stays unset, so with the default raster
    // state the back face has no source to take values from.
    source.front.function = StateValue::fromLiteral(3);
    source.front.pass = StateValue::fromLiteral(2);
    StencilStateDesc desc;
    evaluateStencilState(source, nullptr, RasterStateDesc{}, desc);
    EXPECT_EQ(desc.enabled, 1);
    EXPECT_EQ(desc.frontFunction, 3);
    EXPECT_EQ(desc.frontPass, 2);
    // The order is function, pass, fail, depth fail. The function must read 8 and not 0, while the
    // three operations do read 0, so zeroing the descriptor would not give these defaults.
    const int32_t back[4] = {desc.backFunction, desc.backPass, desc.backFail, desc.backDepthFail};
    const int32_t expected[4] = {8, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back[i], expected[i]) << i;
    }
}

// The same four per-draw calls on a device that resolves references itself and on one that does not.
TEST(PassStateValuesTest, ADeviceThatResolvesReferencesGetsThemUnevaluated) {
    PropertySheet sheet;
    const int32_t alpha = stateName("handAlpha");
    const int32_t colour = stateName("handColour");
    const int32_t part = stateName("handPart");
    sheet.setFloat(alpha, 0.25f);
    sheet.setFloat(part, 0.75f);
    sheet.setVector(colour, PropertyVector{0.5f, 0.125f, 0.0f, 1.0f});
    const StateValue alphaValue = StateValue::fromProperty(alpha);
    const StateVector wholeColour = StateVector::fromProperty(colour);
    // Three components are literals and y names a property. The vector has no whole property, so
    // on the resolving device its propertyId is expected to be kStateValueLiteral and its second
    // component id to be the name.
    StateVector partColour = StateVector::fromLiterals(0.0f, 0.0f, 0.0f, 1.0f);
    partColour.y = StateValue::fromProperty(part);
    const StateValue literal = StateValue::fromLiteral(3.0f);
    // The same calls run with a fresh recorder each time, so nothing from the first round can
    // satisfy the expectations of the second.
    for (bool resolves : {true, false}) {
        HandOverDevice device(resolves);
        applyBlendStateWithReference(device, nullptr, alphaValue, &sheet);
        applyFixedFunctionMaterial(device, wholeColour, wholeColour, wholeColour, wholeColour, literal,
                                   &sheet);
        applyEvaluatedColorState(device, partColour, &sheet);
        applyFogState(device, 1, alphaValue, literal, literal, wholeColour, &sheet);
        if (resolves) {
            // In call order: the blend reference, the material's ambient and literal shininess,
            // the colour's missing whole property and its second component, then the fog's start
            // and colour.
            const std::vector<int32_t> expected = {
                alpha, colour, kStateValueLiteral, kStateValueLiteral, part, alpha, colour};
            EXPECT_EQ(device.references, expected);
            // An empty second list shows that the device was not also handed evaluated values for
            // the same state.
            EXPECT_TRUE(device.values.empty());
        } else {
            // The same seven places as numbers: 0.25 from the alpha property, 0.5 as the red of
            // the whole colour, 3 as the literal shininess, 0 and 0.75 from the mixed colour, then
            // 0.25 and 0.5 again for the fog.
            const std::vector<float> expected = {0.25f, 0.5f, 3.0f, 0.0f, 0.75f, 0.25f, 0.5f};
            EXPECT_EQ(device.values, expected);
            EXPECT_TRUE(device.references.empty());
        }
    }
}

TEST(PassStateValuesTest, AWholeVectorPropertyIgnoresItsComponents) {
    PropertySheet sheet;
    sheet.setVector(stateName("whole"), PropertyVector{1, 2, 3, 4});
    sheet.setFloat(stateName("part"), 9.0f);
    StateVector vector = StateVector::fromProperty(stateName("whole"));
    // This component reference would give 9 if it were used. The whole property takes precedence,
    // so out[0] stays 1.
    vector.x = StateValue::fromProperty(stateName("part"));
    float out[4];
    evaluateStateVector(vector, &sheet, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[3], 4.0f);
}

TEST(PassStateValuesTest, TheStateHashFollowsTheListedValuesAndIsZeroForNoList) {
    PropertySheet sheet;
    DynamicArray<int32_t> names;
    // With no names the result is 0 even though a sheet is given, so 0 can stand for a pass whose
    // states read no listed property.
    EXPECT_EQ(hashStatePropertyValues(names, &sheet), 0u);
    names.pushBack(stateName("blendSource"));
    sheet.setFloat(stateName("blendSource"), 5.0f);
    // The hash goes from 5 to 1 and back to 5 with the value. It depends on what the sheet holds
    // at the time of the call, not on how often the sheet was written.
    const uint32_t five = hashStatePropertyValues(names, &sheet);
    sheet.setFloat(stateName("blendSource"), 1.0f);
    EXPECT_NE(hashStatePropertyValues(names, &sheet), five);
    sheet.setFloat(stateName("blendSource"), 5.0f);
    EXPECT_EQ(hashStatePropertyValues(names, &sheet), five);
    // Long lists hash from the heap the same way.
    DynamicArray<int32_t> many;
    // One name repeated 600 times is enough, since it is the length of the list that matters here,
    // not its contents.
    for (int i = 0; i < 600; ++i) {
        many.pushBack(stateName("blendSource"));
    }
    EXPECT_NE(hashStatePropertyValues(many, &sheet), 0u);
}

TEST(PassStateValuesTest, OnlyRuntimePropertiesOutsideTheDefaultSheetMakeAPassHashItsStates) {
    // ownFactor is declared in the properties block and so has a value in the default sheet;
    // outsideFactor is not declared at all. Each pass reads one of them, which keeps the two flags
    // below independent.
    ShaderSourceCompile compile(R"(shader "StateProps" {
        properties { ownFactor ("Own", float) = 5 }
        alternative { pass { blend [ownFactor] zero } pass { blend [outsideFactor] zero } }
    })");
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    const ShaderAlternative& alternative = *compile.parsed->alternatives[0];
    EXPECT_EQ(alternative.passes[0]->statesUseOutsideProperties, 0);
    EXPECT_EQ(alternative.passes[1]->statesUseOutsideProperties, 1);
    // The shader's list holds both names, the declared one too. The default sheet decides the flag
    // of a pass, not whether a name is listed.
    EXPECT_EQ(compile.parsed->stateProperties.size(), 2u);
    // A built-in name is never listed.
    const StateValue builtin = StateValue::fromProperty(static_cast<int32_t>(kNameIdTagPropertyTable | 4u));
    // This replaces the literal zero factor of the second pass, which now reads outsideFactor and
    // a built-in name. The list collected below must still have a single entry.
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
    // The 2 shifted into bits 8-9 comes back as the third source. With bit 11 set as well, the
    // third modifier reads 3.
    EXPECT_EQ(third.sources[2], 2);
    EXPECT_EQ(third.modifiers[2], 3);
    EXPECT_EQ(third.operation, 10);
    // Bits 13-14 are clear here as in the word above. Decoded with the second argument false, the
    // operation is 5 where the call above gave 10.
    EXPECT_EQ(decodeCombinerWord(0x01018000u, false).operation, 5);
}

} // namespace vireo
