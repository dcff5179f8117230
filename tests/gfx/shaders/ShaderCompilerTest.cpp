// The shader description language compiled into syntax trees and parsed shaders: a table of sources that
// together use every construct of the grammar, each checked field by field (properties of every type, tags,
// alternatives with level of detail, passes with every state and the nested blocks, texture stages and
// combiners, program blocks, fallbacks, dependencies, pass references and capture passes, nesting
// comments, the line-number, warning and error directives, a leading byte-order mark), and the renderer
// filter of sub-programs.

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <functional>

namespace vireo {
namespace {

// State values, sheets and parameters store a property as the integer id of its name, so
// expectations build the same id from the text. The calls sit inside test bodies and check
// lambdas, so none runs while the static case table is built.
int32_t nameOf(const char* text) {
    return NameId(text).id;
}

// A state value is either a number or a reference to a property. The marker is checked first
// because a reference leaves literal at 0, so comparing the number alone would let a reference
// pass as a literal 0.
void expectLiteral(const StateValue& value, float literal) {
    EXPECT_EQ(value.property, kStateValueLiteral);
    EXPECT_FLOAT_EQ(value.literal, literal);
}

// The counterpart for a value written in brackets, such as [cutoff]: property holds the name's id
// and literal stays at zero.
void expectProperty(const StateValue& value, const char* name) {
    EXPECT_EQ(value.property, nameOf(name));
    EXPECT_FLOAT_EQ(value.literal, 0.0f);
}

// For vectors given fully in numbers. vectorProperty stands for one property that supplies the
// whole vector, while each component can also refer to a property of its own, as in (1, 0, 0,
// [fade]). Vectors of either of those kinds need their fields checked separately.
void expectVector(const StateVector& vector, float x, float y, float z, float w) {
    EXPECT_EQ(vector.vectorProperty, kStateValueLiteral);
    expectLiteral(vector.x, x);
    expectLiteral(vector.y, y);
    expectLiteral(vector.z, z);
    expectLiteral(vector.w, w);
}

// Keys and values of a tag map are both tag ids, so callers compare the result with getShaderTagId
// of the expected text. A missing key gives -1 instead of dereferencing end().
int32_t tagValue(const ShaderTagMap& tags, const char* name) {
    const auto found = tags.find(getShaderTagId(name));
    return found != tags.end() ? found->second : -1;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. check runs only once the compile has given a tree and no error. The parsed
// shader is not covered by that, so a check asserts it before using it.
struct ConstructCase {
    const char* name;
    const char* source;
    std::function<void(const ShaderSourceCompile&)> check;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ConstructCase& c) {
    return out << c.name;
}

// To cover a new construct, add a row; the rows do not depend on each other. An ASSERT inside a
// lambda leaves only that lambda, which is enough because the test body does nothing after calling
// it.
const ConstructCase kConstructCases[] = {
    {"PropertiesOfEveryType",
     R"(shader "Props" {
    properties {
        [hiddenInEditors] [gamma] tint ("Tint", colour) = (1, 0.5, 0.25)
        [ownedByRenderer] shift ("Shift", vector) = (1, 2, 3, 4)
        gloss ("Gloss", float) = 0.75
        "mix" ("Mix", range(-1, 2)) = 0.5
        albedo ("Albedo", 2d) = "white"
        sky ("Sky", cube) = "grey" { 2d texgen cubereflect matrix skyMatrix }
    }
    alternative { pass { } }
})",
     [](const ShaderSourceCompile& c) {
         // The nodes are in the order of their declarations, and this size check guards the fixed
         // indices used below.
         ASSERT_EQ(c.tree->properties.size(), 6u);
         const PropertyNode& tint = c.tree->properties[0];
         EXPECT_EQ(tint.name, String("tint"));
         EXPECT_EQ(tint.displayName, String("Tint"));
         EXPECT_EQ(tint.kind, kPropertyColor);
         // Of the two bracketed words before tint, hiddenInEditors turns into a flag and gamma
         // stays as text, which is why attributes holds one entry and not two. For shift, the
         // single word is a flag and the list stays empty.
         EXPECT_EQ(tint.flags, kPropertyHiddenInEditors);
         ASSERT_EQ(tint.attributes.size(), 1u);
         EXPECT_EQ(tint.attributes[0], String("gamma"));
         EXPECT_FLOAT_EQ(tint.defaultValue[2], 0.25f);
         EXPECT_FLOAT_EQ(tint.defaultValue[3], 1.0f); // three numbers: alpha 1
         const PropertyNode& shift = c.tree->properties[1];
         EXPECT_EQ(shift.kind, kPropertyVector);
         EXPECT_EQ(shift.flags, kPropertyOwnedByRenderer);
         EXPECT_TRUE(shift.attributes.empty());
         EXPECT_FLOAT_EQ(shift.defaultValue[3], 4.0f);
         EXPECT_EQ(c.tree->properties[2].kind, kPropertyFloat);
         EXPECT_FLOAT_EQ(c.tree->properties[2].defaultValue[0], 0.75f);
         // This name is quoted in the source and still ends up like the unquoted ones. The source
         // writes the limits before the default, range(-1, 2) = 0.5, but the array starts with the
         // default: 0.5, -1, 2.
         const PropertyNode& mix = c.tree->properties[3];
         EXPECT_EQ(mix.name, String("mix"));
         EXPECT_EQ(mix.kind, kPropertyRange);
         EXPECT_FLOAT_EQ(mix.defaultValue[0], 0.5f); // default, minimum, maximum
         EXPECT_FLOAT_EQ(mix.defaultValue[1], -1.0f);
         EXPECT_FLOAT_EQ(mix.defaultValue[2], 2.0f);
         // A texture without an options block has an empty matrix name and texture generation mode
         // 0, whereas the cubereflect option of sky gives mode 4.
         const PropertyNode& albedo = c.tree->properties[4];
         EXPECT_EQ(albedo.kind, kPropertyTexture);
         EXPECT_EQ(albedo.defaultTextureName, String("white"));
         EXPECT_EQ(albedo.textureDimension, kTextureDimension2D);
         EXPECT_TRUE(albedo.textureMatrixName.empty());
         EXPECT_EQ(albedo.texGenMode, 0);
         const PropertyNode& sky = c.tree->properties[5];
         // The declaration's dimension wins over the one in the options.
         EXPECT_EQ(sky.textureDimension, kTextureDimensionCube);
         EXPECT_EQ(sky.texGenMode, 4);
         EXPECT_EQ(sky.textureMatrixName, String("skyMatrix"));
         // The default sheet: colours and vectors as vectors (colours marked gamma), floats and ranges
         // as floats, textures as bindings.
         ASSERT_NE(c.parsed, nullptr);
         const PropertySheet& sheet = *c.parsed->defaultSheet;
         EXPECT_FLOAT_EQ(sheet.vectors.at(nameOf("tint")).y, 0.5f);
         EXPECT_EQ(sheet.gammaColors.count(nameOf("tint")), 1u);
         EXPECT_EQ(sheet.gammaColors.count(nameOf("shift")), 0u);
         EXPECT_FLOAT_EQ(sheet.floats.at(nameOf("mix")), 0.5f);
         // The options' matrix name travels from the tree as text (skyMatrix) into the sheet's
         // texture binding as a name id.
         EXPECT_EQ(sheet.textures.at(nameOf("sky")).binding->matrixProperty, nameOf("skyMatrix"));
     }},
    {"AlternativesKeepTagsAndDetail",
     R"(shader "Tags" {
    alternative {
        tags { order = "translucent+5" "kind" = "glass" kind = "crystal" }
        detail 300.9
        pass { tags { lightpass = "vertexlit" } }
    }
    alternative { detail 100 pass { } }
})",
     [](const ShaderSourceCompile& c) {
         ASSERT_EQ(c.tree->alternatives.size(), 2u);
         const AlternativeNode& first = *c.tree->alternatives[0];
         // The detail number is cut to an integer, not rounded: 300.9 gives 300, not 301.
         EXPECT_EQ(first.lod, 300);
         // A repeated key keeps the later value.
         EXPECT_EQ(tagValue(first.tags, "kind"), getShaderTagId("crystal"));
         // The tag keeps the whole text "translucent+5" as one value; the +5 is worked out only
         // when the render queue is asked for below.
         EXPECT_EQ(tagValue(first.tags, "order"), getShaderTagId("translucent+5"));
         EXPECT_EQ(c.tree->alternatives[1]->lod, 100);
         const RenderPassNode* pass = c.renderPass(0, 0);
         ASSERT_NE(pass, nullptr);
         // The tags of a pass live in its state block, separate from those of the alternative
         // around it.
         EXPECT_EQ(tagValue(pass->state.tags, "lightpass"), getShaderTagId("vertexlit"));
         ASSERT_NE(c.parsed, nullptr);
         EXPECT_EQ(c.parsed->alternatives[0]->lod, 300);
         // The offset in the order tag is added to the queue of the named group: translucent+5 is
         // 3000 + 5 = 3005. The shader as a whole reports the same queue although its second
         // alternative has no order tag.
         EXPECT_EQ(c.parsed->getAlternativeRenderQueue(0), 3005);
         EXPECT_EQ(c.parsed->renderQueue, 3005);
     }},
    {"PassWithEveryState",
     R"(shader "States" {
    alternative { pass {
        name "Base"
        colour (0.1, 0.2, 0.3, 0.4)
        lighting on
        coverage on
        depthtest greater
        depthwrite off
        colourmaterial emissive
        colourmask rgb
        alphatest greaterequal [cutoff]
        cull front
        blend srcalpha oneminussrcalpha, one zero
        blendop revsub, max
        separatespecular on
        offset -1, [bias]
        variantvalue 7.8
        bind { "position" = vertex, "Normal" = normal, "color" = colour, "texcoord1" = texcoord3 }
    } }
})",
     [](const ShaderSourceCompile& c) {
         const RenderPassNode* pass = c.renderPass(0, 0);
         ASSERT_NE(pass, nullptr);
         const PassStateBlock& s = pass->state;
         // Pass names are stored in upper case, so "Base" is compared as BASE. The capture pass
         // further down shows the same with "grab" and GRAB.
         EXPECT_EQ(s.name, String("BASE"));
         expectVector(s.constantColor, 0.1f, 0.2f, 0.3f, 0.4f);
         EXPECT_EQ(s.lightingEnabled, 1);
         // The word coverage in the source is what sets blendStateFlag.
         expectLiteral(s.blendStateFlag, 1.0f);
         // A state value holds its literal as a float, including those that are really enum
         // constants, so the constants convert to float in these calls.
         expectLiteral(s.depthFunction, kCompareGreater);
         expectLiteral(s.depthWrite, 0.0f);
         EXPECT_EQ(s.colorMaterialMode, 2);
         expectLiteral(s.colorMask, kColorMaskRed | kColorMaskGreen | kColorMaskBlue);
         expectLiteral(s.alphaTestFunction, kCompareGreaterEqual);
         expectProperty(s.alphaTestReference, "cutoff");
         expectLiteral(s.cullMode, kCullFront);
         // The pair before the comma is for colour and the pair after it for alpha: srcalpha and
         // oneminussrcalpha are stored as 5 and 10, one and zero as 1 and 0. blendop splits the
         // same way, with revsub (2) for colour and max (4) for alpha.
         expectLiteral(s.blendSourceColor, 5.0f);
         expectLiteral(s.blendDestinationColor, 10.0f);
         expectLiteral(s.blendSourceAlpha, 1.0f);
         expectLiteral(s.blendDestinationAlpha, 0.0f);
         expectLiteral(s.blendOperationColor, 2.0f);
         expectLiteral(s.blendOperationAlpha, 4.0f);
         EXPECT_EQ(s.separateSpecular, 1);
         // The two parts of offset are independent values, so one may be a number while the other
         // refers to a property.
         expectLiteral(s.offsetFactor, -1.0f);
         expectProperty(s.offsetUnits, "bias");
         // The value is an integer and the fraction is dropped: 7.8 gives 7.
         EXPECT_EQ(s.programSetValue, 7);
         // The array is indexed by binding target and holds the vertex channel that feeds it. The
         // quoted name is the channel and the word after the equals sign the target, so
         // "texcoord1" = texcoord3 puts channel 4 at target 7. "Normal" shows that a capital
         // letter in the channel name is accepted.
         EXPECT_EQ(s.channelBindings.channels[1], 0);
         EXPECT_EQ(s.channelBindings.channels[3], 1);
         EXPECT_EQ(s.channelBindings.channels[2], 2);
         EXPECT_EQ(s.channelBindings.channels[7], 4);
         EXPECT_EQ(s.channelBindings.targetsGiven, (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7));
         // One bit for each vertex channel read, unlike targetsGiven, which has one for each
         // target. Channels 0, 1, 2 and 4 give 1 + 2 + 4 + 16 = 0x17.
         EXPECT_EQ(s.channelBindings.channelsUsed, 0x17u);
         ASSERT_NE(c.parsed, nullptr);
         // The depth bias is a raster state and is collected; the alpha reference is evaluated per draw.
         ASSERT_EQ(c.parsed->stateProperties.size(), 1u);
         EXPECT_EQ(c.parsed->stateProperties[0], nameOf("bias"));
         // With a single pass in the alternative, its mask equals the channels that pass uses.
         EXPECT_EQ(c.parsed->alternatives[0]->channelMask, 0x17);
     }},
    {"StatesDefaultAndSwitchOff",
     R"(shader "Defaults" {
    alternative {
        pass { }
        pass { depthtest off alphatest on 0.5 cull off blend srcalpha one blend off colourmask 0 }
        pass { depthtest lessequal alphatest off blendop sub depthtest on }
    }
})",
     [](const ShaderSourceCompile& c) {
         // The first pass is empty and nothing around it sets a state, so these are the starting
         // values of a state block.
         const PassStateBlock& defaults = c.renderPass(0, 0)->state;
         expectLiteral(defaults.depthFunction, kDefaultDepthFunction);
         expectLiteral(defaults.depthWrite, 1.0f);
         expectLiteral(defaults.alphaTestFunction, kCompareOff);
         expectLiteral(defaults.cullMode, kDefaultCullMode);
         expectLiteral(defaults.colorMask, kDefaultColorMask);
         expectLiteral(defaults.stencilReadMask, kDefaultStencilMask);
         expectLiteral(defaults.stencilGeneral.comparison, kDefaultStencilFunction);
         expectVector(defaults.materialDiffuse, 0, 0, 0, 1);
         EXPECT_EQ(defaults.fogMode, kFogModeUnset);
         // Unset fog values are references to named properties, not numbers, so this check needs
         // expectProperty. The fog colour refers to one property for the whole vector.
         expectProperty(defaults.fogStart, kFogStartPropertyName);
         EXPECT_EQ(defaults.fogColor.vectorProperty, nameOf(kFogColorPropertyName));
         const PassStateBlock& off = c.renderPass(0, 1)->state;
         expectLiteral(off.depthFunction, kCompareOff);
         // The word on picks the same comparison for the alpha test as for the depth test, the
         // default depth function. In this state a reference value follows it, here 0.5.
         expectLiteral(off.alphaTestFunction, kDefaultDepthFunction);
         expectLiteral(off.alphaTestReference, 0.5f);
         expectLiteral(off.cullMode, kCullOff);
         // "blend off" restores factors one and zero.
         expectLiteral(off.blendSourceColor, 1.0f);
         expectLiteral(off.blendDestinationAlpha, 0.0f);
         expectLiteral(off.colorMask, 0.0f);
         const PassStateBlock& third = c.renderPass(0, 2)->state;
         // The third pass writes depthtest twice. The later "on" replaces lessequal and brings
         // back the default function, and the alphatest between them does not disturb it.
         expectLiteral(third.depthFunction, kDefaultDepthFunction);
         expectLiteral(third.alphaTestFunction, kCompareOff);
         expectLiteral(third.blendOperationColor, 1.0f);
         // A blendop with one operation sets colour and alpha alike; sub is stored as 1 in both.
         expectLiteral(third.blendOperationAlpha, 1.0f);
     }},
    {"NestedBlocksCopyOnlyTheirOwnFields",
     R"(shader "Blocks" {
    alternative { pass {
        cull front
        fog { colour (1, 0, 0) mode exp2 density [fogAmount] range 2, 30 }
        material { diffuse (1, 1, 1, 1) ambient [ambientColour] specular (0.5, 0.5, 0.5)
                   emission (0, 0, 0, 0) shininess 0.7 cull off }
        stencil { ref 3 readmask 15 writemask [stencilBits] compare equal pass replace fail incrsat
                  depthfail flipbits front compare never back pass decrwrap back fail setzero
                  front depthfail incrwrap cull off }
    } }
})",
     [](const ShaderSourceCompile& c) {
         const PassStateBlock& s = c.renderPass(0, 0)->state;
         // A colour written with three numbers gets alpha 1, as does the specular colour below.
         // The emission gives four numbers, so its alpha stays at the 0 that was written.
         expectVector(s.fogColor, 1, 0, 0, 1);
         EXPECT_EQ(s.fogMode, 3);
         expectProperty(s.fogDensity, "fogAmount");
         expectLiteral(s.fogStart, 2.0f);
         expectLiteral(s.fogEnd, 30.0f);
         expectVector(s.materialDiffuse, 1, 1, 1, 1);
         // A bracketed name in place of the whole colour is stored in vectorProperty, not in the
         // four components.
         EXPECT_EQ(s.materialAmbient.vectorProperty, nameOf("ambientColour"));
         expectVector(s.materialSpecular, 0.5f, 0.5f, 0.5f, 1.0f);
         expectVector(s.materialEmission, 0, 0, 0, 0);
         expectLiteral(s.materialShininess, 0.7f);
         // The material and stencil blocks wrote cull off into their own copies only.
         expectLiteral(s.cullMode, kCullFront);
         expectLiteral(s.stencilReference, 3.0f);
         expectLiteral(s.stencilReadMask, 15.0f);
         expectProperty(s.stencilWriteMask, "stencilBits");
         // Stencil words without a side go into stencilGeneral, and front or back sends the one
         // word after it to that side. Nothing is spread between the three sets: with "compare
         // equal" and "front compare never" given, the comparison of stencilBack is still the
         // default.
         expectLiteral(s.stencilGeneral.comparison, kCompareEqual);
         expectLiteral(s.stencilGeneral.passOperation, 2.0f);
         expectLiteral(s.stencilGeneral.failOperation, 3.0f);
         expectLiteral(s.stencilGeneral.depthFailOperation, 5.0f);
         expectLiteral(s.stencilFront.comparison, kCompareNever);
         expectLiteral(s.stencilFront.depthFailOperation, 6.0f);
         expectLiteral(s.stencilBack.passOperation, 7.0f);
         expectLiteral(s.stencilBack.failOperation, 1.0f);
         expectLiteral(s.stencilBack.comparison, kDefaultStencilFunction);
     }},
    {"StateIsInheritedIntoScopesButNotAcrossPasses",
     R"(shader "Inherit" {
    cull off
    scope {
        depthwrite off
        alternative {
            colourmask a
            pass { blend one one }
            pass { }
        }
    }
    alternative { pass { } }
})",
     [](const ShaderSourceCompile& c) {
         // A pass starts from the state gathered so far: cull from the shader, depthwrite from the
         // scope and colourmask from the alternative. A scope adds no level to the tree; its
         // alternative is index 0 and the one after the scope is index 1.
         const PassStateBlock& first = c.renderPass(0, 0)->state;
         expectLiteral(first.cullMode, kCullOff);
         expectLiteral(first.depthWrite, 0.0f);
         expectLiteral(first.colorMask, kColorMaskAlpha);
         expectLiteral(first.blendDestinationColor, 1.0f);
         const PassStateBlock& second = c.renderPass(0, 1)->state;
         // The blend written inside the first pass ends with that pass, so the destination factor
         // is back at zero here, while the colour mask set in the alternative still holds.
         expectLiteral(second.blendDestinationColor, 0.0f);
         expectLiteral(second.colorMask, kColorMaskAlpha);
         // Outside the scope only the shader-level state holds.
         const PassStateBlock& outside = c.renderPass(1, 0)->state;
         expectLiteral(outside.cullMode, kCullOff);
         expectLiteral(outside.depthWrite, 1.0f);
         expectLiteral(outside.colorMask, kDefaultColorMask);
     }},
    {"TextureStagesAndCombiners",
     R"(shader "Stages" {
    alternative { pass {
        stage "plain"
        stage "lit" { combine texture * primary double, previous quad matrix uvTransform }
        stage mixed { combine texture lerp inverse previous alpha constant (1, 0, 0, [fade]) }
        stage muladd { combine texture * constant + primary }
        stage mulsigned { combine texture * stageconstant + - previous }
        stage mulsub { combine prev * const - primarycolour double }
    } }
})",
     [](const ShaderSourceCompile& c) {
         const RenderPassNode* pass = c.renderPass(0, 0);
         ASSERT_NE(pass, nullptr);
         ASSERT_EQ(pass->stages.size(), 6u);
         const TextureStageNode& plain = pass->stages[0];
         // A stage without a block, or with one that leaves a setting out, keeps the default
         // combiners, and -1 as matrixProperty means that no matrix was named.
         EXPECT_EQ(plain.textureProperty, nameOf("plain"));
         EXPECT_EQ(plain.colorCombiner, kDefaultColorCombiner);
         EXPECT_EQ(plain.alphaCombiner, kDefaultAlphaCombiner);
         EXPECT_EQ(plain.matrixProperty, -1);
         const TextureStageNode& lit = pass->stages[1];
         // From the top byte down, the packed value holds the scale, the first source, the
         // operation and the second source: 02 for double, 01 texture, 01 multiply, 03 primary.
         // The alpha part after the comma is packed separately, so quad applies to it alone.
         EXPECT_EQ(lit.colorCombiner, 0x02010103u); // double, texture * primary
         EXPECT_EQ(lit.alphaCombiner, 0x04040000u | 0x00040004u);
         EXPECT_EQ(lit.matrixProperty, nameOf("uvTransform"));
         const TextureStageNode& mixed = pass->stages[2];
         // Operation 5 (lerp) between texture and (inverse previous) with its alpha.
         EXPECT_EQ(mixed.colorCombiner, 0x01010500u | (4u | 0x08u | 0x80u));
         // Without a comma the one combiner serves both colour and alpha.
         EXPECT_EQ(mixed.alphaCombiner, mixed.colorCombiner);
         EXPECT_EQ(mixed.hasConstantColor, 1);
         expectLiteral(mixed.constantColor.x, 1.0f);
         expectProperty(mixed.constantColor.w, "fade");
         // With three sources the second byte holds both the middle source and the kind of
         // operation: A0 for adding, C0 for the signed form and E0 for subtracting. Here constant
         // (2) gives A2, between texture (01) above it and primary (03) below.
         EXPECT_EQ(pass->stages[3].colorCombiner, 0x01010000u | (2u | 0xA0u) << 8 | 3u);
         EXPECT_EQ(pass->stages[4].colorCombiner, 0x01010000u | (6u | 0xC0u) << 8 | 4u);
         EXPECT_EQ(pass->stages[5].colorCombiner, 0x02040000u | (2u | 0xE0u) << 8 | 7u);
     }},
    {"ProgramBlocksAndSubPrograms",
     R"(shader "Programs" {
    alternative { pass {
        program vtx {
            compiled "desktopgl opengles2" {
                text `void main() {
    gl_Position = vec4(0.0);
}`
                bind "position" vertex
                bind "tangent" attribute2
                float 0 "scale"
                vector 1 "tint"
                vector 2 "rows" 3
                int 3 "count" half 4 "h" 2 bool 5 "flag" uint 6 "u"
                matrix 8 "world" halfmatrix 12 "bones" 3
                texture "first" 2d texture "second" cube
                texture 5 "shadow" 2d 7 texture 6 "noise" 3d
                keywords { FIRST_KEYWORD SECOND_KEYWORD }
                buffer 2 "lights"
                cbuffer "perFrame" 64
                vector 0 "inBuffer"
                matrix 4 "inBufferMatrix"
                cbslot "perFrame" 1
            }
            compiled { text `second` }
        }
        program frg { compiled "direct3d9" { text `skipped on other renderers` } }
    } }
})",
     [](const ShaderSourceCompile& c) {
         const RenderPassNode* pass = c.renderPass(0, 0);
         ASSERT_NE(pass, nullptr);
         // The slots are indexed by program kind: vtx fills slot 1 and frg slot 2. A kind the pass
         // does not give leaves its slot null, so a slot needs a null check before use.
         EXPECT_EQ(pass->programSlots[0], nullptr);
         ASSERT_NE(pass->programSlots[1], nullptr);
         ASSERT_EQ(pass->programSlots[1]->subPrograms.size(), 2u);
         const SubProgramNode& node = *pass->programSlots[1]->subPrograms[0];
         // The text between the backquotes is kept exactly, with its line breaks and indentation.
         EXPECT_EQ(node.programText, String("void main() {\n    gl_Position = vec4(0.0);\n}"));
         EXPECT_EQ(node.channelBindings.channels[1], 0);
         EXPECT_EQ(node.channelBindings.channels[15], 5);
         // scale, tint, rows, count, h, flag and u make seven. inBuffer comes after the cbuffer
         // line and is therefore not in this list.
         ASSERT_EQ(node.vectorParameters.size(), 7u);
         EXPECT_EQ(node.vectorParameters[0].name, String("scale"));
         // The count is 1 for a float and 4 for a vector unless a number follows the name: "rows"
         // 3 gives 3 and "h" 2 gives 2. The type tells the number formats apart, for example 1 for
         // int and 3 for half.
         EXPECT_EQ(node.vectorParameters[0].count, 1);
         EXPECT_EQ(node.vectorParameters[1].count, 4);
         EXPECT_EQ(node.vectorParameters[2].index, 2);
         EXPECT_EQ(node.vectorParameters[2].count, 3);
         EXPECT_EQ(node.vectorParameters[3].type, 1);
         EXPECT_EQ(node.vectorParameters[4].type, 3);
         EXPECT_EQ(node.vectorParameters[4].count, 2);
         EXPECT_EQ(node.vectorParameters[5].type, 4);
         EXPECT_EQ(node.vectorParameters[6].type, 2);
         ASSERT_EQ(node.matrixParameters.size(), 2u);
         // A matrix has 4 as its count unless a number follows its name, as with "bones" 3.
         EXPECT_EQ(node.matrixParameters[0].count, 4);
         EXPECT_EQ(node.matrixParameters[1].type, 3);
         EXPECT_EQ(node.matrixParameters[1].count, 3);
         ASSERT_EQ(node.textureBindings.size(), 4u);
         // Without indices a texture takes the next index in order.
         EXPECT_EQ(node.textureBindings[0].textureIndex, 0);
         EXPECT_EQ(node.textureBindings[1].textureIndex, 1);
         EXPECT_EQ(node.textureBindings[1].dimension, kTextureDimensionCube);
         EXPECT_EQ(node.textureBindings[2].textureIndex, 5);
         // The number after the dimension is the sampler. "shadow" has texture 5 with sampler 7;
         // "noise" gives no sampler and takes its texture index, 6.
         EXPECT_EQ(node.textureBindings[2].samplerIndex, 7);
         EXPECT_EQ(node.textureBindings[3].samplerIndex, 6);
         // Each keyword is one bit at its index. The shifted one must be 64 bits wide, because an
         // int could not be shifted by an index of 32 or more.
         EXPECT_EQ(node.keywordMask, (uint64_t{1} << getShaderKeywordIndex("FIRST_KEYWORD")) |
                                         (uint64_t{1} << getShaderKeywordIndex("SECOND_KEYWORD")));
         ASSERT_EQ(node.bufferSlots.size(), 1u);
         EXPECT_EQ(node.bufferSlots[0].slot, 2);
         ASSERT_EQ(node.constantBuffers.size(), 1u);
         EXPECT_EQ(node.constantBuffers[0].size, 64);
         // Parameters after a constant buffer go into it.
         EXPECT_EQ(node.constantBuffers[0].vectorParameters.size(), 1u);
         EXPECT_EQ(node.constantBuffers[0].matrixParameters.size(), 1u);
         // Declaring a constant buffer and placing it are separate: cbuffer gives the name and
         // size, and cbslot binds that name to a slot, here 1.
         ASSERT_EQ(node.constantBufferSlots.size(), 1u);
         EXPECT_EQ(node.constantBufferSlots[0].slot, 1);
         EXPECT_EQ(pass->programSlots[1]->subPrograms[1]->programText, String("second"));
         // The null renderer keeps every sub-program.
         ASSERT_NE(pass->programSlots[2], nullptr);
         EXPECT_EQ(pass->programSlots[2]->subPrograms.size(), 1u);
     }},
    {"FallbackDependenciesAndSecondName",
     R"(shader "Frame" {
    label "Frame Display Name"
    depends "shadow" = "Frame/Shadow"
    depends "outline" = "Frame/Outline"
    alternative { pass { } }
    fallback "Frame/Simple" { }
})",
     [](const ShaderSourceCompile& c) {
         EXPECT_EQ(c.tree->name, String("Frame"));
         EXPECT_EQ(c.tree->secondName, String("Frame Display Name"));
         EXPECT_EQ(c.tree->fallbackName, String("Frame/Simple"));
         ASSERT_EQ(c.tree->dependencies.size(), 2u);
         EXPECT_EQ(c.tree->dependencies[1].second, String("Frame/Outline"));
         ASSERT_NE(c.parsed, nullptr);
         // Once a label is given, the parsed shader takes it as its name. The tree keeps both
         // names apart.
         EXPECT_EQ(c.parsed->name, String("Frame Display Name"));
         EXPECT_EQ(c.parsed->fallbackName, String("Frame/Simple"));
         const String* shadow = c.parsed->findDependency(String("shadow"));
         ASSERT_NE(shadow, nullptr);
         EXPECT_EQ(*shadow, String("Frame/Shadow"));
         // The whole key has to match; a mere prefix of "shadow" finds nothing.
         EXPECT_EQ(c.parsed->findDependency(String("shado")), nullptr);
         // The current name is the one from the shader line, not the label. It is read here after
         // the compile has ended, so it reflects the latest compile and must be checked before
         // another one starts.
         EXPECT_EQ(currentShaderName(), String("Frame"));
     }},
    {"FallbackOffAndCapturePasses",
     R"(shader "Capture" {
    alternative {
        capture { "_Behind" name "grab" tags { lightpass = "anypath" } }
        capture { }
    }
    fallback off
})",
     [](const ShaderSourceCompile& c) {
         EXPECT_EQ(c.tree->fallbackDisabled, 1);
         const PassNode* node = c.tree->alternatives[0]->passes[0];
         // The kind must be asserted before the cast: static_cast checks nothing, and reading a
         // render pass as a capture pass would be undefined behaviour.
         ASSERT_EQ(node->kind, kPassNodeCapture);
         const auto& capture = *static_cast<const CapturePassNode*>(node);
         EXPECT_EQ(capture.name, String("GRAB"));
         // Only the pass name changes case; the texture name is stored as written.
         EXPECT_EQ(capture.textureName, String("_Behind"));
         EXPECT_EQ(tagValue(capture.tags, "lightpass"), getShaderTagId("anypath"));
         ASSERT_NE(c.parsed, nullptr);
         // The empty capture block counts as a pass too, though it has neither texture name nor
         // tags.
         EXPECT_EQ(c.parsed->alternatives[0]->passes.size(), 2u);
     }},
    {"CommentsNestAndDirectivesSetLines",
     "\xEF\xBB\xBF// a line comment\n"
     "/* outer /* inner\r\n still inner */\r still outer */\n"
     "shader 'Directives' {\n"
     "#warning first warning\n"
     "#line 40\n"
     "#warning at forty\r\n"
     "  alternative { pass { } } /* a comment\n\n ending */ #warning after two breaks\n"
     "}\n",
     [](const ShaderSourceCompile& c) {
         EXPECT_EQ(c.tree->name, String("Directives"));
         EXPECT_EQ(c.describeMessages(), "6 (warning): first warning\n"
                                         "40 (warning): at forty\n"
                                         "43 (warning): after two breaks\n");
         // Warnings do not stop the build.
         EXPECT_NE(c.parsed, nullptr);
     }},
};

class ShaderConstructTest : public ::testing::TestWithParam<ConstructCase> {};

TEST_P(ShaderConstructTest, CompilesIntoTheExpectedTreeAndParsedShader) {
    const ConstructCase& c = GetParam();
    ShaderSourceCompile compile(c.source);
    // Fatal, because the check lambdas read compile.tree without testing it. The messages are
    // printed with the failure since they tell why no tree was made.
    ASSERT_NE(compile.tree, nullptr) << compile.describeMessages();
    EXPECT_FALSE(hasCompileError(compile.messages)) << compile.describeMessages();
    c.check(compile);
}

INSTANTIATE_TEST_SUITE_P(Constructs, ShaderConstructTest, ::testing::ValuesIn(kConstructCases),
                         [](const ::testing::TestParamInfo<ConstructCase>& info) { return info.param.name; });

// A sub-program stays if its list names the current renderer or if it has no list, so Direct3D 9
// and OpenGL each keep two of the three. The kept ones stay in source order, which the indices
// below rely on.
TEST(ShaderCompilerTest, TheRendererFilterDropsSubProgramsForOtherRenderers) {
    const char* source = R"(shader "Filter" { alternative { pass { program vtx {
        compiled "direct3d9" { text `d3d9` float 0 "x" }
        compiled "desktopgl" { text `gl` }
        compiled { text `any` }
    } } } })";
    ShaderSourceCompile d3d9(source, kRendererDirect3D9);
    const ProgramBlock* kept = d3d9.renderPass(0, 0)->programSlots[1];
    ASSERT_EQ(kept->subPrograms.size(), 2u);
    EXPECT_EQ(kept->subPrograms[0]->programText, String("d3d9"));
    EXPECT_EQ(kept->subPrograms[1]->programText, String("any"));
    ShaderSourceCompile gl(source, kRendererOpenGL);
    EXPECT_EQ(gl.renderPass(0, 0)->programSlots[1]->subPrograms.size(), 2u);
    ShaderSourceCompile none(source, kRendererNull);
    EXPECT_EQ(none.renderPass(0, 0)->programSlots[1]->subPrograms.size(), 3u);
}

// The filter returns true for a sub-program that is to be dropped, so EXPECT_FALSE means kept. The
// first line expects the tier to be 3 or higher on entry.
TEST(ShaderCompilerTest, Direct3D11BelowTierThreeAlsoNeedsTheLowTierWord) {
    EXPECT_FALSE(filterSubProgramByRenderer(kRendererDirect3D11, "direct3d11"));
    setShaderCompileDirect3D11Tier(2);
    EXPECT_TRUE(filterSubProgramByRenderer(kRendererDirect3D11, "direct3d11"));
    EXPECT_FALSE(filterSubProgramByRenderer(kRendererDirect3D11, "direct3d11 direct3d11low"));
    // The tier is state that outlives the call, so it is put back to 3 here; otherwise later
    // compiles for Direct3D 11 would go on dropping sub-programs without the low-tier word.
    setShaderCompileDirect3D11Tier(3);
    // A null list is how a compiled block without a renderer list reaches the filter, and it is
    // kept.
    EXPECT_FALSE(filterSubProgramByRenderer(kRendererDirect3D9, nullptr));
    // The plain integers convert to RendererType without a cast. Each is streamed into the failure
    // message because the loop would otherwise not tell which one failed.
    for (RendererType alwaysKept : {4, 5, 7, 11}) {
        EXPECT_FALSE(filterSubProgramByRenderer(alwaysKept, "")) << alwaysKept;
    }
}

// A tree alone does not mean a usable shader: with nothing in the text the tree exists but is
// empty, and parsed is null. The only message is a warning, not an error, and its line is -1
// because it belongs to the whole shader and not to a place in the text.
TEST(ShaderCompilerTest, AnEmptyTextOrAByteOrderMarkAloneGivesAnEmptyTreeAndNoShader) {
    for (const char* text : {"", "\xEF\xBB\xBF", "  // nothing\n"}) {
        ShaderSourceCompile compile(text);
        ASSERT_NE(compile.tree, nullptr);
        EXPECT_TRUE(compile.tree->alternatives.empty());
        EXPECT_EQ(compile.parsed, nullptr);
        EXPECT_EQ(compile.describeMessages(), "-1 (warning): No alternative of this shader can be drawn.\n");
    }
}

} // namespace
} // namespace vireo
