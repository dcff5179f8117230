// What the generated programs compute, run by the tests' own interpreter of the token format
// (Sm4TestInterpreter.h) and compared with closed forms: every combiner operation at scales 1, 2 and 4
// and the source modifiers; every alpha-test function on alphas below, at and above the reference; the
// vertex program's fog for the three modes against e^-(d density), e^-(d density)^2 and the linear ramp,
// from the fog parameter vector as the layout gives it; the pixel program's fog blend; a directional light
// and a point light beyond its range, the separate specular term; texture coordinates read through a
// stage's matrix and generated (eye linear, sphere map); and the fog patch's factor and depth output for
// the three modes.

#include "Sm4TestInterpreter.h"

#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunctionLayout.h"
#include "gfx/direct3d/d3d11/D3D11FogPatch.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::Sm4TestInterpreter;
using test::Sm4Vector;

// Takes over a block the generators returned: the bytes are copied out first and the block is then
// freed, so the caller's pointer is dead after the call. The free uses the kMemLabelScriptHandlers
// label.
std::vector<uint8_t> takeBlock(uint8_t* block, size_t size) {
    std::vector<uint8_t> bytes(block, block + size);
    VIREO_FREE(kMemLabelScriptHandlers, block);
    return bytes;
}

// The bindings are dropped. The tests reach constants through the layout's fixed offsets instead,
// with constant buffer 0 filled by hand.
std::vector<uint8_t> pixelProgram(const D3D11FixedFunctionKey& key) {
    BuiltinVectorBindingList bindings;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionPixelProgram(key, bindings, size);
    return takeBlock(block, size);
}

// As pixelProgram, with the parameter table dropped as well as the bindings.
std::vector<uint8_t> vertexProgram(const D3D11FixedFunctionKey& key) {
    BuiltinVectorBindingList bindings;
    BuiltinParameterTable table;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionVertexProgram(key, bindings, table, size);
    return takeBlock(block, size);
}

// The register a signature gives the named element, or -1.
int32_t signatureRegister(const std::vector<uint8_t>& bytes, uint32_t tag, const char* name, uint32_t index) {
    const uint8_t* chunk = findDxbcChunk(bytes.data(), bytes.size(), tag);
    // A DXBC chunk opens with a four-byte tag and a four-byte length, so the payload starts 8
    // bytes in. The name offsets inside a signature count from this payload, not from the chunk or
    // the container.
    const uint8_t* payload = chunk + 8;
    for (uint32_t i = 0; i < readDxbcWord(payload); ++i) {
        // Elements of 24 bytes follow the 8-byte signature header, so element 2 starts at 8 + 48 =
        // 56. Within one, the name's offset is at 0, the semantic index at 4 and the register at
        // 16.
        const uint8_t* e = payload + 8 + 24 * i;
        if (std::string(reinterpret_cast<const char*>(payload + readDxbcWord(e))) == name &&
            readDxbcWord(e + 4) == index) {
            return static_cast<int32_t>(readDxbcWord(e + 16));
        }
    }
    // The tests of required elements assert that the result is not negative, while
    // runTexCoordStage takes -1 to mean that the program has no such input and leaves it unset.
    return -1;
}

Sm4Vector vec(float x, float y, float z, float w) {
    Sm4Vector v;
    v[0] = x, v[1] = y, v[2] = z, v[3] = w;
    return v;
}

// Fills four consecutive registers of constant buffer 0. The base counts registers of four floats,
// which is why callers divide the layout's byte offsets by 16. The comparisons convert to 1 or 0.
void setIdentity(Sm4TestInterpreter& m, uint32_t base) {
    for (uint32_t i = 0; i < 4; ++i) {
        m.constants[0][base + i] = vec(i == 0, i == 1, i == 2, i == 3);
    }
}

// ---- combiners ----

struct CombinerCase {
    const char* name;
    // Bits 24 and up must stay clear here, because the test ORs the scale into them.
    uint32_t word; // before the scale
    // Expected colour from a (texture), b (primary colour), c (the stage constant's alpha).
    float (*rgb)(const Sm4Vector& a, const Sm4Vector& b, float c, int i);
    bool dotAlphaFromA; // operation 6: alpha is a's
};

// Expands both colours from 0..1 to -1..1 before the dot product: 4 (a - 0.5)(b - 0.5) equals (2a
// - 1)(2b - 1). For the colours the test uses, the sum is -0.08 - 0.02 + 0 = -0.1 and the result
// -0.4, so a program that clamped at zero would fail.
float dot3(const Sm4Vector& a, const Sm4Vector& b) {
    return 4 *
           ((a[0] - 0.5f) * (b[0] - 0.5f) + (a[1] - 0.5f) * (b[1] - 0.5f) + (a[2] - 0.5f) * (b[2] - 0.5f));
}

// A from the texture (1), B from previous (0: the primary colour at stage 0), C the constant (2).
constexpr uint32_t kTwoSource = 1u << 16;
// Bit 0x8000 marks the three-source form. It moves the operation from bit 8 to bit 13, as bits 8
// and up now name the third source, so an operation shifted by 8 must not be combined with this
// constant.
constexpr uint32_t kThreeSource = 1u << 16 | 0x8000u | 2u << 8;

// The last four rows exercise source modifiers: A's sit at bit 18, B's at bit 2 and the third
// source's at bit 11. A row's function is called for i = 0 to 3, so it describes alpha as well as
// colour. Rows that leave out the final flag get false.
const CombinerCase kCombinerCases[] = {
    {"replace", kTwoSource | 0u << 8,
     [](const Sm4Vector& a, const Sm4Vector&, float, int i) { return a[i]; }},
    {"modulate", kTwoSource | 1u << 8,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return a[i] * b[i]; }},
    {"add", kTwoSource | 2u << 8,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return a[i] + b[i]; }},
    {"add signed", kTwoSource | 3u << 8,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return a[i] + b[i] - 0.5f; }},
    {"subtract", kTwoSource | 4u << 8,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return a[i] - b[i]; }},
    {"dot product colour", kTwoSource | 6u << 8,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int) { return dot3(a, b); }, true},
    {"dot product all", kTwoSource | 7u << 8,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int) { return dot3(a, b); }},
    {"blend by the third alpha", kThreeSource | 0u << 13,
     [](const Sm4Vector& a, const Sm4Vector& b, float c, int i) { return c * a[i] + (1 - c) * b[i]; }},
    {"multiply-add", kThreeSource | 1u << 13,
     [](const Sm4Vector& a, const Sm4Vector& b, float c, int i) { return a[i] * c + b[i]; }},
    {"multiply-add signed", kThreeSource | 2u << 13,
     [](const Sm4Vector& a, const Sm4Vector& b, float c, int i) { return a[i] * c + b[i] - 0.5f; }},
    {"multiply-subtract", kThreeSource | 3u << 13,
     [](const Sm4Vector& a, const Sm4Vector& b, float c, int i) { return a[i] * c - b[i]; }},
    {"modulate one minus a", kTwoSource | 1u << 8 | 2u << 18,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return (1 - a[i]) * b[i]; }},
    {"modulate a's alpha", kTwoSource | 1u << 8 | 1u << 18,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return a[3] * b[i]; }},
    {"modulate one minus b's alpha", kTwoSource | 1u << 8 | 3u << 2,
     [](const Sm4Vector& a, const Sm4Vector& b, float, int i) { return a[i] * (1 - b[3]); }},
    {"blend by one minus the third alpha", kThreeSource | 0u << 13 | 1u << 11,
     [](const Sm4Vector& a, const Sm4Vector& b, float c, int i) { return (1 - c) * a[i] + c * b[i]; }},
};

// Each parameter is one row of kCombinerCases paired with one scale.
class D3D11CombinerResults : public testing::TestWithParam<std::tuple<CombinerCase, uint32_t>> {};

TEST_P(D3D11CombinerResults, TheStageComputesItsOperationTimesItsScale) {
    const CombinerCase& c = std::get<0>(GetParam());
    const uint32_t scale = std::get<1>(GetParam());
    D3D11FixedFunctionKey key;
    key.stageCount = 1;
    // Giving colour and alpha the same word lets one formula check all four channels. Modulate at
    // scale 2, for instance, is 0x10100 | 2 << 24 = 0x02010100.
    key.colorCombiners[0] = key.alphaCombiners[0] = c.word | scale << 24;
    const std::vector<uint8_t> program = pixelProgram(key);
    Sm4TestInterpreter m;
    // The eight components of a and b all differ, so a wrong source or a swapped channel changes
    // the result. Some results leave 0..1 on purpose: add at scale 4 expects 4.8 in red, and
    // subtract expects -0.3 in green at scale 1.
    const Sm4Vector a = vec(0.9f, 0.4f, 0.2f, 0.6f);
    const Sm4Vector b = vec(0.3f, 0.7f, 0.5f, 0.8f);
    const float constantAlpha = 0.25f;
    m.textures[0] = a;
    m.inputs[0] = b;
    // Just the alpha enters the formulas. The colour channels hold other values, so reading one of
    // them in its place would be noticed.
    m.constants[0][0] = vec(0.1f, 0.2f, 0.3f, constantAlpha);
    ASSERT_TRUE(m.run(program.data(), program.size()));
    for (int i = 0; i < 4; ++i) {
        float expected = c.rgb(a, b, constantAlpha, i);
        // The row's function returns the dot product for alpha too, which is -0.4 here. Operation
        // 6 passes A's alpha through instead: 0.6, or 1.2 at scale 2.
        if (c.dotAlphaFromA && i == 3) {
            expected = a[3]; // then scaled with the rest: the word covers all four channels
        }
        expected *= static_cast<float>(scale);
        EXPECT_NEAR(m.outputs[0][i], expected, 1e-5f) << c.name << " component " << i << " scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, D3D11CombinerResults,
                         testing::Combine(testing::ValuesIn(kCombinerCases), testing::Values(1u, 2u, 4u)),
                         [](const testing::TestParamInfo<std::tuple<CombinerCase, uint32_t>>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so other characters are replaced and the scale is
                             // appended: "modulate a's alpha" at scale 2 becomes
                             // modulate_a_s_alpha_x2.
                             std::string name = std::get<0>(info.param).name;
                             for (char& ch : name) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values other than EOF, and char may be signed.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                             }
                             return name + "_x" + std::to_string(std::get<1>(info.param));
                         });

TEST(D3D11CombinerResultsTwoStages, TheSecondStageReadsThePreviousResultAndColourAndAlphaApart) {
    D3D11FixedFunctionKey key;
    key.stageCount = 2;
    // Stage 0 yields half the primary colour, (0.1, 0.2, 0.3, 0.4), which is what source 0 means
    // at stage 1.
    key.colorCombiners[0] = key.alphaCombiners[0] = kTwoSource | 1u << 8; // texture x primary
    key.colorCombiners[1] = kTwoSource | 2u << 8;                         // texture + previous
    // Source 3 is the primary colour at any stage, unlike source 0. Its alpha of 0.8 cannot be
    // mistaken for the previous result's alpha or the second texture's, since both of those are
    // 0.4.
    key.alphaCombiners[1] = 3u << 16 | 0u << 8;                           // primary's alpha
    const std::vector<uint8_t> program = pixelProgram(key);
    Sm4TestInterpreter m;
    m.textures[0] = vec(0.5f, 0.5f, 0.5f, 0.5f);
    m.textures[1] = vec(0.1f, 0.2f, 0.3f, 0.4f);
    m.inputs[0] = vec(0.2f, 0.4f, 0.6f, 0.8f);
    ASSERT_TRUE(m.run(program.data(), program.size()));
    // Red is 0.1 + 0.1 = 0.2. Sampling texture 0 again in the second stage would give 0.6.
    EXPECT_NEAR(m.outputs[0][0], 0.1f + 0.5f * 0.2f, 1e-6f);
    EXPECT_NEAR(m.outputs[0][2], 0.3f + 0.5f * 0.6f, 1e-6f);
    EXPECT_NEAR(m.outputs[0][3], 0.8f, 1e-6f);
}

// ---- alpha test ----

bool alphaPasses(uint32_t function, float alpha, float reference) {
    // Alpha is the left operand and the reference the right, so swapping them would exchange less
    // and greater. Values without a case, kFixedFunctionAlphaAlways among them, pass.
    switch (function) {
    case kFixedFunctionAlphaNever:
        return false;
    case kFixedFunctionAlphaLess:
        return alpha < reference;
    case kFixedFunctionAlphaEqual:
        return alpha == reference;
    case kFixedFunctionAlphaLessEqual:
        return alpha <= reference;
    case kFixedFunctionAlphaGreater:
        return alpha > reference;
    case kFixedFunctionAlphaNotEqual:
        return alpha != reference;
    case kFixedFunctionAlphaGreaterEqual:
        return alpha >= reference;
    default:
        return true;
    }
}

TEST(D3D11AlphaTest, EveryFunctionDiscardsExactlyThePixelsWhoseAlphaFails) {
    const float reference = 0.5f;
    // The loop ends at kFixedFunctionAlphaAlways, so a function numbered above it would not be
    // run.
    for (uint32_t function = 0; function <= kFixedFunctionAlphaAlways; ++function) {
        D3D11FixedFunctionKey key;
        key.alphaTestFunction = function;
        const std::vector<uint8_t> program = pixelProgram(key);
        // The middle value is what separates less from less-equal and greater from greater-equal.
        // All three alphas and the reference are exact in binary, so the equality tests need no
        // tolerance.
        for (float alpha : {0.25f, 0.5f, 0.75f}) {
            // A fresh interpreter for each alpha keeps the discard flag of one run out of the
            // next.
            Sm4TestInterpreter m;
            m.inputs[0] = vec(1, 1, 1, alpha);
            m.constants[0][kFixedFunctionPixelAlphaReferenceOffset / 16] = vec(reference, 0, 0, 0);
            ASSERT_TRUE(m.run(program.data(), program.size()));
            EXPECT_EQ(m.discarded, !alphaPasses(function, alpha, reference))
                << "function " << function << " alpha " << alpha;
        }
    }
}

// ---- fog ----

struct FogSettings {
    // With these values the linear ramp at the tested distances 1, 3, 7.5 and 20 gives 1.1, 0.9,
    // 0.45 and -0.8, so both ends of the clamp are reached.
    float start = 2.0f;
    float end = 12.0f;
    float density = 0.15f;
};

// The parameter vector as the layout gives it.
Sm4Vector fogParameters(const FogSettings& s) {
    // The x and y components serve the two exponential modes; z and w turn the linear ramp into
    // one multiply-add, d z + w. For the default settings that is -0.1 d + 1.2, which is 0.9 at
    // distance 3. Start and end must differ, since both terms divide by their difference.
    return vec(s.density * kFixedFunctionExpFogScale, s.density * kFixedFunctionExp2FogScale,
               -1 / (s.end - s.start), s.end / (s.end - s.start));
}

// Works from the settings and not from the packed vector, so a mistake in the packing or in the
// program's use of it shows as a difference.
float expectedFog(uint32_t mode, const FogSettings& s, float distance) {
    float f = 1;
    if (mode == kFixedFunctionFogLinear) {
        f = (s.end - distance) / (s.end - s.start);
    } else if (mode == kFixedFunctionFogExp) {
        f = std::exp(-s.density * distance);
    } else {
        // At distance 3 the product is 0.45, giving e^-0.2025, about 0.817, where the plain
        // exponential gives e^-0.45, about 0.638.
        f = std::exp(-(s.density * distance) * (s.density * distance));
    }
    // The ramp exceeds 1 before the start and falls below 0 past the end, so it needs the clamp;
    // the exponentials stay within 0..1 for distances and densities that are not negative.
    return std::fmin(std::fmax(f, 0.0f), 1.0f);
}

// The parameter is the fog mode. The generated vertex program takes it through the key and the
// patch takes it as an argument, so both tests rely on the two using the same numbering.
class D3D11FogModes : public testing::TestWithParam<uint32_t> {};

// The distance is the eye-space depth, whatever the point's offset across the view (the desktop OpenGL
// and Direct3D 9 devices fog by it too).
TEST_P(D3D11FogModes, TheVertexProgramsFogFactorIsTheClosedFormOfTheEyeSpaceDepth) {
    D3D11FixedFunctionKey key;
    key.fogMode = GetParam();
    const std::vector<uint8_t> program = vertexProgram(key);
    // The register comes from the program's own signature, so the test does not depend on the
    // order in which the outputs are declared.
    const int32_t fogRegister = signatureRegister(program, kDxbcTagOutputSignature, kDxbcFogName, 0);
    ASSERT_GE(fogRegister, 0);
    const FogSettings settings;
    for (float distance : {1.0f, 3.0f, 7.5f, 20.0f}) {
        // The sideways offsets tell depth from radial distance: at depth 7.5 with offset (-6, 5)
        // the radius is about 10.8, and the linear factor would be about 0.12 instead of 0.45.
        for (const Sm4Vector& across : {vec(0, 0, 0, 0), vec(3, -2, 0, 0), vec(-6, 5, 0, 0)}) {
            Sm4TestInterpreter m;
            setIdentity(m, 0);
            setIdentity(m, kFixedFunctionVertexModelViewOffset / 16);
            m.constants[0][kFixedFunctionVertexFogOffset / 16] = fogParameters(settings);
            // Eye space looks along -z, so a point at depth d has z = -d.
            m.inputs[0] = vec(across[0], across[1], -distance, 1);
            m.inputs[1] = vec(1, 1, 1, 1);
            ASSERT_TRUE(m.run(program.data(), program.size()));
            EXPECT_NEAR(m.outputs[fogRegister][0], expectedFog(GetParam(), settings, distance), 2e-5f)
                << "distance " << distance << " across " << across[0] << ", " << across[1];
        }
    }
}

TEST_P(D3D11FogModes, TheFogPatchGivesTheSameFactorAndWritesTheDepth) {
    D3D11FixedFunctionKey key;
    // The patch rewrites the program in place and works on this container, hence the copy out of
    // the vector.
    DynamicArray<uint8_t> pixel(kMemLabelScriptHandlers);
    {
        const std::vector<uint8_t> plain = pixelProgram(key);
        // The new bytes are left unset, so the copy that follows must cover the whole size.
        pixel.resizeUninitialized(plain.size());
        std::memcpy(pixel.data(), plain.data(), plain.size());
    }
    ASSERT_TRUE(addFogToPixelProgram(pixel, GetParam()));
    const FogSettings settings;
    const Sm4Vector fogColor = vec(0.2f, 0.3f, 0.9f, 1);
    const Sm4Vector color = vec(0.8f, 0.6f, 0.1f, 0.5f);
    for (float distance : {1.0f, 3.0f, 7.5f, 20.0f}) {
        Sm4TestInterpreter m;
        m.inputs[0] = color;
        // The patched pixel program reads the depth from x of the register that the patched vertex
        // program writes, as the depth test below checks. Both sides have to agree on
        // kFogPatchRegister.
        m.inputs[kFogPatchRegister] = vec(distance, 0, 0, 0);
        // The patch has a constant slot of its own: register 0 is the fog colour and register 1
        // the parameter vector.
        m.constants[kFogPatchConstantSlot][0] = fogColor;
        m.constants[kFogPatchConstantSlot][1] = fogParameters(settings);
        ASSERT_TRUE(m.run(pixel.data(), pixel.size()));
        const float f = expectedFog(GetParam(), settings, distance);
        for (int i = 0; i < 3; ++i) {
            // A factor of 1 keeps the pixel's colour and 0 gives pure fog. In linear mode at
            // distance 7.5, red is 0.6 * 0.45 + 0.2 = 0.47.
            EXPECT_NEAR(m.outputs[0][i], (color[i] - fogColor[i]) * f + fogColor[i], 2e-5f) << distance;
        }
        // Fog must leave alpha alone, or blending after the pixel program would change with
        // distance.
        EXPECT_NEAR(m.outputs[0][3], color[3], 1e-6f);
    }
}

// These are the three modes that expectedFog tells apart; its last branch takes whichever is
// neither linear nor exponential.
INSTANTIATE_TEST_SUITE_P(Modes, D3D11FogModes, testing::Values(1u, 2u, 3u));

TEST(D3D11FogPatchDepth, ThePatchedVertexProgramWritesItsClipDepthToRegisterFourteen) {
    D3D11FixedFunctionKey key;
    const std::vector<uint8_t> plain = vertexProgram(key);
    DynamicArray<uint8_t> bytes(kMemLabelScriptHandlers);
    bytes.resizeUninitialized(plain.size());
    std::memcpy(bytes.data(), plain.data(), plain.size());
    ASSERT_TRUE(addFogToVertexProgram(bytes));
    const std::vector<uint8_t> patched(bytes.begin(), bytes.end());
    // The signature is read from the patched bytes, not the plain ones, so the lookup also shows
    // that the edited signature can still be parsed.
    const int32_t position = signatureRegister(patched, kDxbcTagOutputSignature, kDxbcSystemPositionName, 0);
    Sm4TestInterpreter m;
    // With an identity transform the clip position equals the input (1, 2, 3, 1). Its components
    // differ, so the value 3 can only be z, not w.
    setIdentity(m, 0);
    m.inputs[0] = vec(1, 2, 3, 1);
    ASSERT_TRUE(m.run(patched.data(), patched.size()));
    EXPECT_FLOAT_EQ(m.outputs[kFogPatchRegister][0], 3.0f);
    // The position output must survive the patch, so two of its components are checked beside the
    // added one.
    EXPECT_FLOAT_EQ(m.outputs[position][0], 1.0f);
    EXPECT_FLOAT_EQ(m.outputs[position][2], 3.0f);
}

TEST(D3D11PixelFog, ThePixelProgramBlendsTowardsTheFogColourByTheFactor) {
    D3D11FixedFunctionKey key;
    key.fogMode = kFixedFunctionFogLinear;
    const std::vector<uint8_t> program = pixelProgram(key);
    const int32_t fogInput = signatureRegister(program, kDxbcTagInputSignature, kDxbcFogName, 0);
    ASSERT_GE(fogInput, 0);
    Sm4TestInterpreter m;
    m.inputs[0] = vec(0.8f, 0.6f, 0.1f, 0.5f);
    // The factor is the weight of the pixel's own colour. Red becomes 0.2 + 0.25 * 0.6 = 0.35;
    // with the weights reversed it would be 0.65.
    m.inputs[fogInput] = vec(0.25f, 0, 0, 0);
    m.constants[0][kFixedFunctionPixelFogColorOffset / 16] = vec(0.2f, 0.3f, 0.9f, 1);
    ASSERT_TRUE(m.run(program.data(), program.size()));
    EXPECT_NEAR(m.outputs[0][0], 0.2f + 0.25f * (0.8f - 0.2f), 1e-6f);
    EXPECT_NEAR(m.outputs[0][2], 0.9f + 0.25f * (0.1f - 0.9f), 1e-6f);
}

// ---- lighting ----

struct LightScene {
    // The channels differ and emissive is red only, so a term added to the wrong channel changes a
    // result.
    Sm4Vector ambient = vec(0.1f, 0.2f, 0.3f, 0);
    Sm4Vector materialAmbient = vec(0.5f, 0.5f, 0.5f, 1);
    Sm4Vector emissive = vec(0.05f, 0, 0, 0);
    Sm4Vector diffuse = vec(0.8f, 0.6f, 0.4f, 0.7f);
    Sm4Vector lightColor = vec(1, 1, 0.5f, 1);
};

// Sets what the lighting tests share, leaving the light's position to the caller. Call it before a
// test's own values, because it also writes the spot direction, the vertex position and the normal
// and would overwrite them.
void setLightScene(Sm4TestInterpreter& m, const LightScene& s) {
    setIdentity(m, 0);
    setIdentity(m, kFixedFunctionVertexModelViewOffset / 16);
    m.constants[0][kFixedFunctionVertexAmbientOffset / 16] = s.ambient;
    m.constants[0][kFixedFunctionVertexMaterialAmbientOffset / 16] = s.materialAmbient;
    m.constants[0][kFixedFunctionVertexMaterialEmissiveOffset / 16] = s.emissive;
    m.constants[0][kFixedFunctionVertexMaterialDiffuseOffset / 16] = s.diffuse;
    m.constants[0][kFixedFunctionVertexLightColorOffset / 16] = s.lightColor;
    // No cone (cosine -1, scale 1) and no quadratic attenuation.
    m.constants[0][kFixedFunctionVertexLightAttenuationOffset / 16] = vec(-1, 1, 0, 4);
    // A unit vector that matches the directional test's light. The other lighting tests replace it
    // to follow their own light.
    m.constants[0][kFixedFunctionVertexLightSpotOffset / 16] = vec(0, 0.6f, 0.8f, 0);
    m.inputs[0] = vec(0, 0, 0, 1);
    m.inputs[1] = vec(1, 1, 1, 1);
    m.inputs[2] = vec(0, 0, 1, 0);
}

TEST(D3D11Lighting, ADirectionalLightAddsItsLambertTermToAmbientAndEmissive) {
    D3D11FixedFunctionKey key;
    key.lighting = 1;
    key.lightCount = 1;
    const std::vector<uint8_t> program = vertexProgram(key);
    const LightScene s;
    Sm4TestInterpreter m;
    setLightScene(m, s);
    // A w of 0 makes this a direction towards the light, and 1 makes it a position. With the
    // normal along +z, N.L is the z component, 0.8.
    m.constants[0][kFixedFunctionVertexLightPositionOffset / 16] = vec(0, 0.6f, 0.8f, 0);
    ASSERT_TRUE(m.run(program.data(), program.size()));
    for (int i = 0; i < 3; ++i) {
        // The light's term is capped at 1 before it is added, and the sum is capped again. Neither
        // cap is reached here: red is 0.05 + 0.05 + 0.64 = 0.74.
        const float lambert = std::fmin(0.8f * s.diffuse[i] * s.lightColor[i], 1.0f);
        const float expected = s.ambient[i] * s.materialAmbient[i] + s.emissive[i] + lambert;
        EXPECT_NEAR(m.outputs[0][i], std::fmin(expected, 1.0f), 1e-5f) << i;
    }
    // Alpha is the material's diffuse alpha, untouched by N.L. The vertex colour's alpha is 1, so
    // it cannot pass for it.
    EXPECT_NEAR(m.outputs[0][3], s.diffuse[3], 1e-6f);
}

TEST(D3D11Lighting, APointLightBeyondItsRangeContributesNothing) {
    D3D11FixedFunctionKey key;
    key.lighting = 1;
    key.lightCount = 1;
    const std::vector<uint8_t> program = vertexProgram(key);
    const LightScene s;
    for (float z : {1.5f, 10.0f}) { // squared range 4: inside, then outside
        Sm4TestInterpreter m;
        setLightScene(m, s);
        m.constants[0][kFixedFunctionVertexLightPositionOffset / 16] = vec(0, 0, z, 1);
        // The light now sits straight above the vertex, so the spot direction is turned to +z with
        // it.
        m.constants[0][kFixedFunctionVertexLightSpotOffset / 16] = vec(0, 0, 1, 0);
        ASSERT_TRUE(m.run(program.data(), program.size()));
        // Green has no emissive part, so the base is 0.2 * 0.5 = 0.1. The light inside the range
        // adds its full 0.6, for 0.7, as N.L is 1 and there is no quadratic attenuation.
        const float base = s.ambient[1] * s.materialAmbient[1] + s.emissive[1];
        const float lit = base + std::fmin(s.diffuse[1] * s.lightColor[1], 1.0f);
        // The limit of 2 is the square root of the squared range: 1.5 squared is 2.25, below 4,
        // while 10 squared is 100.
        EXPECT_NEAR(m.outputs[0][1], z < 2 ? std::fmin(lit, 1.0f) : base, 1e-5f) << z;
    }
}

TEST(D3D11Lighting, TheSeparateSpecularTermIsTheHalfVectorsPowerTimesTheMaterialSpecular) {
    D3D11FixedFunctionKey key;
    key.lighting = 1;
    key.lightCount = 1;
    key.separateSpecular = 1;
    const std::vector<uint8_t> program = vertexProgram(key);
    // Specular leaves as the second colour output, index 1, apart from the lit colour at index 0.
    const int32_t specularOutput = signatureRegister(program, kDxbcTagOutputSignature, kDxbcColorName, 1);
    ASSERT_GE(specularOutput, 0);
    const LightScene s;
    Sm4TestInterpreter m;
    setLightScene(m, s);
    // The shared scene puts the vertex at the origin, where the eye is and no eye direction
    // exists. Moving it down -z makes the direction to the eye +z.
    m.inputs[0] = vec(0, 0, -5, 1);
    // A unit normal tilted off the half vector keeps N.H below 1, so the exponent affects the
    // result.
    m.inputs[2] = vec(0.6f, 0, 0.8f, 0);
    m.constants[0][kFixedFunctionVertexLightPositionOffset / 16] = vec(0, 0, 1, 0);
    m.constants[0][kFixedFunctionVertexLightSpotOffset / 16] = vec(0, 0, 1, 0);
    // The w component is the exponent. 0.8 to the 10th is about 0.107, so red expects about 0.054
    // and green about 0.027.
    const Sm4Vector materialSpecular = vec(0.5f, 0.25f, 1, 10);
    m.constants[0][kFixedFunctionVertexMaterialSpecularOffset / 16] = materialSpecular;
    ASSERT_TRUE(m.run(program.data(), program.size()));
    // The eye and the light both lie along +z: the half vector is +z and N.H = 0.8.
    const float highlight = std::pow(0.8f, materialSpecular[3]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.outputs[specularOutput][i], highlight * s.lightColor[i] * materialSpecular[i], 1e-4f)
            << i;
    }
}

// ---- texture coordinates ----

struct TexCoordRun {
    // Holds the interpreter so that its outputs outlive the helper that runs it. The output
    // register stays -1 when the program has no such coordinate, and callers assert on that before
    // indexing.
    Sm4TestInterpreter machine;
    int32_t output = -1;
};

// Runs the vertex program of one stage with the source, the stage's matrix scaling x by 2 and moving y by
// 0.5, identity transforms, the vertex at position with normal and coordinate set 3 given.
void runTexCoordStage(uint32_t source, const Sm4Vector& position, const Sm4Vector& normal, TexCoordRun& run) {
    D3D11FixedFunctionKey key;
    key.stageCount = 1;
    key.colorCombiners[0] = key.alphaCombiners[0] = kTwoSource;
    key.setTexCoordSource(0, source);
    const std::vector<uint8_t> program = vertexProgram(key);
    run.output = signatureRegister(program, kDxbcTagOutputSignature, kDxbcTexCoordName, 0);
    Sm4TestInterpreter& m = run.machine;
    setIdentity(m, 0);
    setIdentity(m, kFixedFunctionVertexModelViewOffset / 16);
    const uint32_t matrix = kFixedFunctionVertexTextureMatrixOffset / 16;
    // The four registers are the matrix's columns, the last one the translation, so (x, y, z, w)
    // becomes (2x, y + 0.5w, z, w). Scaling one axis and moving another shows whether the matrix
    // was applied, and not transposed.
    m.constants[0][matrix] = vec(2, 0, 0, 0);
    m.constants[0][matrix + 1] = vec(0, 1, 0, 0);
    m.constants[0][matrix + 2] = vec(0, 0, 1, 0);
    m.constants[0][matrix + 3] = vec(0, 0.5f, 0, 1);
    m.inputs[0] = position;
    m.inputs[1] = vec(1, 1, 1, 1);
    // Whether the program has a normal or a coordinate set as input depends on its key, so both
    // are looked up and filled when present.
    const int32_t normalInput = signatureRegister(program, kDxbcTagInputSignature, kDxbcNormalName, 0);
    if (normalInput >= 0) {
        m.inputs[normalInput] = normal;
    }
    // The semantic index is the number of the coordinate set, so source 3 reads TEXCOORD index 3.
    const int32_t setInput = signatureRegister(program, kDxbcTagInputSignature, kDxbcTexCoordName, 3);
    if (setInput >= 0) {
        m.inputs[setInput] = vec(0.25f, 0.5f, 0, 1);
    }
    // An ASSERT would return from this helper alone and not end the calling test, so a failed run
    // is recorded here and the caller carries on.
    EXPECT_TRUE(m.run(program.data(), program.size()));
}

TEST(D3D11TexCoords, ACoordinateSetGoesThroughTheStagesMatrix) {
    TexCoordRun run;
    runTexCoordStage(3, vec(0, 0, -5, 1), vec(0, 0, 1, 0), run);
    ASSERT_GE(run.output, 0);
    // From the set's (0.25, 0.5, 0, 1): x is 0.25 * 2 and y is 0.5 + 0.5, the move applying
    // because w is 1.
    EXPECT_FLOAT_EQ(run.machine.outputs[run.output][0], 0.5f);
    EXPECT_FLOAT_EQ(run.machine.outputs[run.output][1], 1.0f);
    EXPECT_FLOAT_EQ(run.machine.outputs[run.output][3], 1.0f);
}

TEST(D3D11TexCoords, EyeLinearCoordinatesAreTheEyePositionThroughTheMatrix) {
    TexCoordRun run;
    runTexCoordStage(kFixedFunctionSourceEyeLinear, vec(1.5f, -2, -5, 1), vec(0, 0, 1, 0), run);
    ASSERT_GE(run.output, 0);
    // With an identity model-view the eye position is the vertex (1.5, -2, -5, 1), so x doubles to
    // 3, y moves to -1.5 and z passes unchanged.
    EXPECT_FLOAT_EQ(run.machine.outputs[run.output][0], 3.0f);
    EXPECT_FLOAT_EQ(run.machine.outputs[run.output][1], -1.5f);
    EXPECT_FLOAT_EQ(run.machine.outputs[run.output][2], -5.0f);
}

TEST(D3D11TexCoords, SphereMapCoordinatesFollowTheReflectedEyeVector) {
    TexCoordRun run;
    // The eye looks along -z at a normal tilted towards +x: R = 2 (V.N) N - V = (0.96, 0, 0.28), m = 3.2.
    runTexCoordStage(kFixedFunctionSourceSphereMap, vec(0, 0, -5, 1), vec(0.6f, 0, 0.8f, 0), run);
    ASSERT_GE(run.output, 0);
    // The divisor m is 2 sqrt(Rx^2 + Ry^2 + (Rz + 1)^2) = 2 * 1.6. That makes the generated x 0.96
    // / 3.2 + 0.5 = 0.8, and the stage's matrix doubles it to 1.6.
    EXPECT_NEAR(run.machine.outputs[run.output][0], 2 * (0.96f / 3.2f + 0.5f), 1e-5f);
    // R has no y part, so the generated coordinate is the centre, 0.5, and the second 0.5 is the
    // matrix's translation.
    EXPECT_NEAR(run.machine.outputs[run.output][1], 0.5f + 0.5f, 1e-5f);
}

} // namespace
} // namespace vireo
