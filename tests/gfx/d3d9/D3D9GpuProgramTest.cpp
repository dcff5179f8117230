// The Direct3D 9 device's GPU programs over the host layer: the profile of each text; a model 3 text on a
// model 2 device failing before the assembler; the fog variants (a vs_2_0 program never patched, a ps_3_0
// program declaring v9 getting none and not trying again, a text of the version line alone not patched);
// the declared-register scan and the two patches' texts; the fog registers above every register the
// program uses; parameter values into the constant caches (vectors as they are, matrices as rows); and
// patched model 3 pairs drawing fogged pixels equal to the fog formula of each mode worked out here.
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"

#include "core/log/Log.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "host/d3d9/D3D9ShaderAssembler.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vireo {

namespace {

using namespace host;

// The smallest model 3 pair. The vertex program hands its position through untouched, so vertices
// drawn with it are already in clip space, and it writes no output but o0. The pixel program
// declares no input. Register 9 is therefore free on both sides, and the tests that expect a fog
// variant need it to stay so.
const char* const kPlainVertex3 = "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";
const char* const kPlainPixel3 = "ps_3_0\nmov oC0, c0\n";

class D3D9GpuProgramTest : public D3D9DeviceFixture {};

TEST_F(D3D9GpuProgramTest, EachTextGetsItsProfileAndOnlyModelThreeKeepsItsText) {
    struct Case {
        const char* text;
        bool pixel;
        int32_t profile;
    };
    const Case cases[] = {
        {"vs_1_1\ndcl_position v0\nmov oPos, v0\n", false, 1},
        {"vs_2_0\ndcl_position v0\nmov oPos, v0\n", false, 2},
        {kPlainVertex3, false, 3},
        {"ps_2_0\nmov oC0, c0\n", true, 2},
        {kPlainPixel3, true, 3},
    };
    for (const Case& c : cases) {
        if (c.pixel) {
            D3D9PixelProgram program{String(c.text)};
            EXPECT_FALSE(program.failed) << c.text;
            EXPECT_EQ(program.programType, kD3D9PixelProgramKind);
            EXPECT_EQ(program.profile(), c.profile) << c.text;
            EXPECT_NE(program.shader(0), nullptr) << c.text;
            // The source text is held only for profile 3. A vs_2_0 program answers each fog mode
            // with shader(0), as a test below checks, so it has no later use for its text.
            EXPECT_EQ(program.sourceText().empty(), c.profile != 3) << c.text;
        } else {
            D3D9VertexProgram program{String(c.text)};
            EXPECT_FALSE(program.failed) << c.text;
            EXPECT_EQ(program.programType, kD3D9VertexProgramKind);
            EXPECT_EQ(program.profile(), c.profile) << c.text;
            EXPECT_NE(program.shader(0), nullptr) << c.text;
            EXPECT_EQ(program.sourceText().empty(), c.profile != 3) << c.text;
        }
    }
}

TEST_F(D3D9GpuProgramTest, AModelThreeTextOnAModelTwoDeviceFailsBeforeTheAssembler) {
    // The level has to be lowered before the programs are built: the constructor compares the
    // text's model with it, and `failed` is read straight after construction.
    getGraphicsCaps().shaderLevel = 20;
    const uint64_t reports = getErrorReportCount();
    // The text would not assemble: the assembler would report it.
    D3D9VertexProgram vertex{String("vs_3_0\nnot an instruction\n")};
    D3D9PixelProgram pixel{String("ps_3_0\nnot an instruction\n")};
    EXPECT_TRUE(vertex.failed);
    EXPECT_TRUE(pixel.failed);
    EXPECT_EQ(getErrorReportCount(), reports);
    // These counts are compared with zero, not with a value read beforehand, so the test also
    // relies on the fixture's set-up leaving no shader creation counted.
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexShader), 0u);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreatePixelShader), 0u);
}

TEST_F(D3D9GpuProgramTest, AnAssemblerErrorIsReportedOnceAndThePipelineFails) {
    const uint64_t reports = getErrorReportCount();
    D3D9PixelProgram pixel{String("ps_2_0\nmov oC0, q7\n")};
    EXPECT_TRUE(pixel.failed);
    EXPECT_EQ(pixel.shader(0), nullptr);
    // The one report comes from the constructor. Asking for shader(0) of a failed program gives
    // null and must not add a second report.
    EXPECT_EQ(getErrorReportCount(), reports + 1);
    // D3DX hands out the assembled code and the error text in buffers the caller must release. The
    // count is taken while the failed program is still alive, so the constructor itself has to
    // have released them and not left them to the destructor.
    EXPECT_EQ(liveD3DXBufferCount(), 0);
}

TEST_F(D3D9GpuProgramTest, AModelTwoVertexProgramIsNeverPatched) {
    D3D9VertexProgram program{String("vs_2_0\ndcl_position v0\nmov oPos, v0\n")};
    ASSERT_FALSE(program.failed);
    for (int32_t mode = 0; mode <= 3; ++mode) {
        // Starts as true so that the check below proves getVariant writes the flag on success too;
        // starting from false, a call that left it alone would go unnoticed.
        bool unavailable = true;
        EXPECT_EQ(program.getVariant(mode, unavailable), program.shader(0)) << mode;
        EXPECT_FALSE(unavailable) << mode;
    }
    // Four modes were asked for and one shader exists: the one the constructor made.
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexShader), 1u);
}

TEST_F(D3D9GpuProgramTest, AModelThreeVertexProgramGetsOneVariantPerModeMadeOnce) {
    // The braces matter. With parentheses, `program(String(kPlainVertex3))` would declare a
    // function taking a String instead of building a program.
    D3D9VertexProgram program{String(kPlainVertex3)};
    ASSERT_FALSE(program.failed);
    bool unavailable = true;
    IDirect3DVertexShader9* linear = program.getVariant(1, unavailable);
    EXPECT_FALSE(unavailable);
    EXPECT_NE(linear, program.shader(0));
    EXPECT_EQ(program.getVariant(1, unavailable), linear);
    EXPECT_NE(program.getVariant(3, unavailable), linear);
    // Three creations: the plain shader, the variant of mode 1 and the variant of mode 3. The
    // second request for mode 1 was answered with the stored pointer and adds none.
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexShader), 3u);
    // A program whose outputs reach o9 gets none, and does not try again.
    D3D9VertexProgram taken{String("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o9\nmov o0, v0\n"
                                   "mov o9, v0\n")};
    ASSERT_FALSE(taken.failed);
    EXPECT_EQ(taken.getVariant(2, unavailable), taken.shader(0));
    EXPECT_TRUE(unavailable);
    // One bit per mode: a failure for mode 2 sets bit 2, giving 4, and leaves the other modes open
    // to a first attempt.
    EXPECT_EQ(taken.failedVariants(), 1u << 2);
    // Read after the first failed attempt, so the comparison below covers only the second request,
    // which the failure bit has to answer.
    const uint64_t creations = d3d9CallCount(D3D9Call::CreateVertexShader);
    EXPECT_EQ(taken.getVariant(2, unavailable), taken.shader(0));
    EXPECT_TRUE(unavailable);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexShader), creations);
}

TEST_F(D3D9GpuProgramTest, APixelProgramDeclaringInputNineGetsNoFogVariant) {
    D3D9PixelProgram program{String("ps_3_0\ndcl_texcoord0 v9\nmov oC0, v9\n")};
    ASSERT_FALSE(program.failed);
    GpuProgramParameters parameters;
    const uint64_t creations = d3d9CallCount(D3D9Call::CreatePixelShader);
    // Unlike the vertex side there is no out-flag here. A caller learns that no variant was made
    // by getting shader(0) back, or from the mode's bit in failedVariants().
    EXPECT_EQ(program.getVariant(1, parameters), program.shader(0));
    EXPECT_EQ(program.failedVariants(), 1u << 1);
    EXPECT_EQ(program.getVariant(1, parameters), program.shader(0));
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreatePixelShader), creations);
}

TEST_F(D3D9GpuProgramTest, TheDeclarationScanFindsTheHighestRegisterOfTheKind) {
    struct Case {
        const char* text;
        char kind;
        int32_t highest;
    };
    const Case cases[] = {
        {"ps_3_0\nmov oC0, c0\n", 'v', -1},
        {"ps_3_0\ndcl_texcoord0 v3\ndcl_color1 v7.xy\ndcl_2d s0\n", 'v', 7},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord5  o12\n", 'o', 12},
        {"vs_3_0\ndcl_position v4\ndcl_texcoord5 o2\n", 'v', 4},
        // "dcl t0" of model 2 is no declaration of the scanned form.
        {"ps_2_0\ndcl t0\ndcl_2d s3\n", 't', -1},
    };
    for (const Case& c : cases) {
        // The result is the highest register number, with -1 for none, and only the asked kind
        // counts: in the fourth case o2 follows v4 and the answer for 'v' is still 4. A component
        // suffix such as the one in "v7.xy" and extra blanks before the register are skipped over.
        EXPECT_EQ(highestDeclaredRegister(c.text, c.kind), c.highest) << c.text;
    }
}

TEST_F(D3D9GpuProgramTest, TheVersionLineTakesADeclarationAfterItOnlyWhenMoreFollows) {
    struct Case {
        const char* text;
        bool inserted;
        const char* result;
    };
    const Case cases[] = {
        {"ps_3_0\nmov oC0, c0\n", true, "ps_3_0\ndcl_fog v9\nmov oC0, c0\n"},
        {"ps_3_0\r\n\r\nmov oC0, c0\n", true, "ps_3_0\r\n\r\ndcl_fog v9\nmov oC0, c0\n"},
        {"ps_3_0\n", false, nullptr},
        {"ps_3_0\r\n\n", false, nullptr},
        {"ps_3_0", false, nullptr},
    };
    for (const Case& c : cases) {
        String text(c.text);
        // Empty lines after the version, CRLF ones included, are passed over, and the declaration
        // goes in front of the first line with content. The inserted line ends in a plain line
        // feed whatever the text uses. With nothing but line ends left, the answer is false.
        EXPECT_EQ(insertLineAfterVersion(text, "v9"), c.inserted) << c.text;
        if (c.inserted) {
            EXPECT_STREQ(text.c_str(), c.result);
        }
        // A fresh copy, because the call above has already put a v9 declaration into `text`. The
        // pixel patch must succeed in exactly the cases where the insertion does.
        String pixel(c.text);
        EXPECT_EQ(patchPixelProgramFog(pixel, 1, 4, 5), c.inserted) << c.text;
    }
}

TEST_F(D3D9GpuProgramTest, TheVertexPatchCopiesThePositionWriteOntoTheFogOutput) {
    struct Case {
        const char* text;
        bool patched;
        const char* result;
    };
    const Case cases[] = {
        // The depth component written alone: the copy writes it to all of o9.
        {"vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\ndp4 o0.w, v0, c3\n",
         true,
         "vs_3_0\ndcl_fog o9\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\n"
         "dp4 o9, v0, c2\ndp4 o0.w, v0, c3\n"},
        // The whole position written: the copy takes its depth.
        {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0", true,
         "vs_3_0\ndcl_fog o9\ndcl_position v0\ndcl_position o0\nmov o0, v0\nmov o9, v0.z\n"},
        // No position write, and o9 taken.
        {"vs_3_0\ndcl_texcoord0 o1\nmov o1, v0\n", false, nullptr},
        {"vs_3_0\ndcl_position o0\ndcl_color o9\nmov o0, v0\n", false, nullptr},
        // Another model is left alone.
        {"vs_2_0\ndcl_position v0\nmov oPos, v0\n", true, "vs_2_0\ndcl_position v0\nmov oPos, v0\n"},
    };
    for (const Case& c : cases) {
        String text(c.text);
        // The patch repeats the instruction that writes the position's depth, aimed at o9,
        // directly behind the original, so its sources still hold the same values. "dp4 o0.z, v0,
        // c2" gives "dp4 o9, v0, c2"; a whole "mov o0, v0" gives "mov o9, v0.z", with the missing
        // final line end supplied. True means the text can be used, not that it changed: the
        // vs_2_0 case returns true with its text as it was.
        EXPECT_EQ(patchVertexProgramFog(text), c.patched) << c.text;
        if (c.patched) {
            EXPECT_STREQ(text.c_str(), c.result) << c.text;
        }
    }
}

TEST_F(D3D9GpuProgramTest, TheFogRegistersLieAboveEveryRegisterTheProgramUses) {
    GpuProgramParameters parameters;
    parameters.addVectorParameter(3, 0, 4, "_Tint", -1, nullptr);
    parameters.addMatrixParameter(5, 0, "_Frame", 4, 4, -1, nullptr);
    int32_t builtins[kD3D9BuiltinMatrixSlots];
    // -1 marks a built-in matrix the program does not use. Slot 4 is then placed at c10, and a
    // matrix fills four registers, so it reaches c13.
    std::fill(std::begin(builtins), std::end(builtins), -1);
    builtins[4] = 10;
    const char* text = "ps_3_0\ndef c14, 1, 0, 0, 1\ndef c2, 0, 0, 0, 0\nmov r0, c14\nmad oC0, r0, c3, c5\n";
    // c3, c5..c8, c10..c13 and c14 are taken.
    const int32_t expected = std::max({3, 5 + 4 - 1, 10 + 3, 14}) + 1;
    // Worked out: the vector ends at 3, the matrix parameter at 8, the built-in matrix at 13 and
    // the def constants at 14, so the first free register is 15. The def of c2 comes after that of
    // c14 in the text, so taking the last def instead of the highest would go wrong.
    EXPECT_EQ(findFirstFreeConstantRegister(parameters, builtins, text), expected);
    // With no parameters, a null built-in table and no constants in the text, the search starts
    // and ends at c0.
    EXPECT_EQ(findFirstFreeConstantRegister(GpuProgramParameters(), nullptr, "ps_3_0\nmov oC0, v0\n"), 0);
    // The variant puts its fog colour there and its parameters right above.
    D3D9PixelProgram program{String(text)};
    ASSERT_FALSE(program.failed);
    IDirect3DPixelShader9* variant = program.getVariant(2, parameters, builtins);
    EXPECT_NE(variant, program.shader(0));
    EXPECT_EQ(program.fogRegister(2), expected);
}

TEST_F(D3D9GpuProgramTest, ParameterValuesReachTheCacheAsVectorsAndRows) {
    GpuProgramParameters parameters;
    parameters.addVectorParameter(2, 0, 4, "_Colour", -1, nullptr);
    parameters.addMatrixParameter(6, 0, "_Matrix", 4, 4, -1, nullptr);
    parameters.addVectorParameter(11, 0, 4, "_Last", -1, nullptr);
    // The stream: a vector, a count word and 16 column-major floats, a vector, then a texture entry.
    uint8_t values[16 + 68 + 16 + 80] = {};
    const float colour[4] = {0.5f, 0.25f, 1.0f, 2.0f};
    std::memcpy(values, colour, sizeof(colour));
    const uint32_t count = 16;
    std::memcpy(values + 16, &count, sizeof(count));
    float matrix[16];
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(i + 1);
    }
    // Offsets in the stream: the first vector takes bytes 0 to 15, the count word 16 to 19, the
    // matrix 20 to 83 and the last vector 84 to 99. A writer that forgot the count word would read
    // the matrix and all behind it four bytes too early.
    std::memcpy(values + 20, matrix, sizeof(matrix));
    const float last[4] = {-1.0f, -2.0f, -3.0f, -4.0f};
    std::memcpy(values + 84, last, sizeof(last));
    ShaderConstantCache& cache = device->pixelConstants();
    // The returned pointer is where the vectors and matrices end, 16 + 68 + 16 = 100 bytes in. The
    // texture entry behind them is left unread for the caller.
    EXPECT_EQ(writeProgramParameters(parameters, cache, values), values + 100);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(cache.values[2][c], colour[c]);
        EXPECT_EQ(cache.values[11][c], last[c]);
        // The matrix is turned over on its way into the cache, one row per register from c6 on.
        // For row 1 and column 2 the source is matrix[9], which holds 10, and it must arrive in
        // values[7][2].
        for (int row = 0; row < 4; ++row) {
            // Row r of a column-major matrix: element (r, c) at c * 4 + r.
            EXPECT_EQ(cache.values[6 + row][c], matrix[c * 4 + row]) << row << ", " << c;
        }
    }
}

// ---- binding ----

TEST_F(D3D9GpuProgramTest, BindingFromTheFixedFunctionResetsTheStagesAndSendsOnlyChanges) {
    // Made with new because the test ends each program's life by hand, the pixel program's while
    // it is still bound.
    auto* vertex = new D3D9VertexProgram(String("vs_2_0\ndcl_position v0\nmov oPos, v0\n"));
    auto* pixel = new D3D9PixelProgram(String("ps_2_0\nmov oC0, c0\n"));
    ASSERT_FALSE(vertex->failed);
    ASSERT_FALSE(pixel->failed);
    GpuProgramParameters vertexParameters;
    GpuProgramParameters pixelParameters;
    pixelParameters.addVectorParameter(0, 0, 4, "_Colour", -1, nullptr);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The three arrays are indexed by shader stage: slot 0 stays empty, 1 is the vertex stage and
    // 2 the pixel stage, the same numbers hasStageProgram takes.
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &vertexParameters,
                                                                 &pixelParameters};
    const uint8_t* values[kShaderStageCount] = {nullptr, reinterpret_cast<const uint8_t*>(colour),
                                                reinterpret_cast<const uint8_t*>(colour)};
    record();
    device->setGpuPrograms(programs, parameters, values);
    EXPECT_EQ(recorded(D3D9Call::SetVertexShader).size(), 1u);
    EXPECT_EQ(recorded(D3D9Call::SetPixelShader).size(), 1u);
    EXPECT_TRUE(device->hasStageProgram(1));
    EXPECT_TRUE(device->hasStageProgram(2));
    // Every one of the eight stages: its own coordinate set, no transform.
    std::vector<std::vector<uint32_t>> expected;
    // The comparison is of whole call lists, so order counts too: sixteen calls, stage by stage,
    // the coordinate index before the transform flags. Stage 3, for example, must give {3,
    // D3DTSS_TEXCOORDINDEX, 3} and then its flags set to 0.
    for (uint32_t stage = 0; stage < 8; ++stage) {
        expected.push_back({stage, D3DTSS_TEXCOORDINDEX, stage});
        expected.push_back({stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0});
    }
    EXPECT_EQ(recorded(D3D9Call::SetTextureStageState), expected);
    // The pixel parameter reached the pixel cache.
    EXPECT_EQ(device->pixelConstants().values[0][1], colour[1]);
    // The same pair again: nothing is sent.
    record();
    // record() has just started an empty list, so whatever the lists below hold would come from
    // this second call alone.
    device->setGpuPrograms(programs, parameters, values);
    EXPECT_TRUE(recorded(D3D9Call::SetVertexShader).empty());
    EXPECT_TRUE(recorded(D3D9Call::SetPixelShader).empty());
    EXPECT_TRUE(recorded(D3D9Call::SetTextureStageState).empty());
    // A program destroyed while in force is let go of by the native device too.
    device->forgetShaderProgram(pixel);
    delete pixel;
    EXPECT_FALSE(device->hasStageProgram(2));
    EXPECT_EQ(native->pixelShader(), nullptr);
    // Back to the fixed function.
    GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noParameters[kShaderStageCount] = {};
    const uint8_t* noValues[kShaderStageCount] = {};
    record();
    device->setGpuPrograms(none, noParameters, noValues);
    EXPECT_EQ(recorded(D3D9Call::SetVertexShader), (std::vector<std::vector<uint32_t>>{{0, 0, 0}}));
    // The pixel shader was already unbound when its program was forgotten, so going back to the
    // fixed function only has to clear the vertex shader.
    EXPECT_TRUE(recorded(D3D9Call::SetPixelShader).empty());
    EXPECT_FALSE(device->hasStageProgram(1));
    EXPECT_EQ(native->vertexShader(), nullptr);
    device->forgetShaderProgram(vertex);
    delete vertex;
}

TEST_F(D3D9GpuProgramTest, AVertexVariantThatCannotBeMadeTurnsTheDeviceFogOff) {
    auto* vertex = new D3D9VertexProgram(
        String("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o9\nmov o0, v0\nmov o9, v0\n"));
    ASSERT_FALSE(vertex->failed);
    GpuProgramParameters parameters;
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex};
    const GpuProgramParameters* tables[kShaderStageCount] = {nullptr, &parameters};
    const uint8_t* values[kShaderStageCount] = {};
    device->fog.mode = 2;
    device->setGpuPrograms(programs, tables, values);
    // The vertex program uses o9 itself, so no depth can be passed on for fog. A pixel variant
    // would then read a v9 that carries something else, so binding switches the mode from 2 to 0
    // and keeps the plain vertex shader in force.
    EXPECT_EQ(device->fog.mode, 0);
    EXPECT_EQ(device->vertexShaderInForce(), vertex->shader(0));
    device->forgetShaderProgram(vertex);
    delete vertex;
}

// ---- fogged drawing ----

struct FogCase {
    // Used in failure messages and as the suffix of the test's name, where googletest accepts only
    // letters, digits and underscores.
    const char* name;
    int32_t mode;
};

class D3D9GpuProgramFogTest : public D3D9DeviceFixture, public testing::WithParamInterface<FogCase> {};

// The fog factor of the mode at depth z (1: none of the fog colour).
float fogFactor(int32_t mode, float z, float start, float end, float density) {
    // Linear fog divides by end - start, so the two must differ; its clamp gives 1 before start
    // and 0 past end. With start 0.2 and end 0.8, depth 0.5 gives 0.3 / 0.6 = 0.5. The exponential
    // forms need no clamp, as density and depth are not negative here.
    switch (mode) {
    case 1:
        return std::clamp((end - z) / (end - start), 0.0f, 1.0f);
    case 2:
        return std::exp(-density * z);
    default:
        return std::exp(-(density * z) * (density * z));
    }
}

TEST_P(D3D9GpuProgramFogTest, APatchedModelThreePairDrawsTheFogFormula) {
    const int32_t mode = GetParam().mode;
    D3D9VertexProgram vertex{String(kPlainVertex3)};
    D3D9PixelProgram pixel{String(kPlainPixel3)};
    ASSERT_FALSE(vertex.failed);
    ASSERT_FALSE(pixel.failed);
    GpuProgramParameters parameters;
    parameters.addVectorParameter(0, 0, 4, "_Colour", -1, nullptr);
    const float colour[4] = {0.9f, 0.6f, 0.1f, 1.0f};
    const float fogColour[4] = {0.1f, 0.3f, 0.8f, 1.0f};
    const float start = 0.2f;
    const float end = 0.8f;
    const float density = 1.7f;
    device->fog.mode = mode;
    device->fog.color = ColorRGBA{fogColour[0], fogColour[1], fogColour[2], fogColour[3]};
    device->fog.start = start;
    device->fog.end = end;
    device->fog.density = density;
    bool unavailable = true;
    IDirect3DVertexShader9* vertexVariant = vertex.getVariant(mode, unavailable);
    ASSERT_FALSE(unavailable);
    IDirect3DPixelShader9* pixelVariant = pixel.getVariant(mode, parameters);
    // A failed patch would return the plain shader, and the draw below would then show no fog at
    // all; stopping here gives the clearer message.
    ASSERT_NE(pixelVariant, pixel.shader(0));
    // c0 is the parameter: the fog registers are c1 and c2.
    EXPECT_EQ(pixel.fogRegister(mode), 1);

    device->beginFrame();
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // Without culling the corners' winding does not matter, and without the depth test the quad's
    // right edge, at depth 1 like the cleared buffer, is drawn as well.
    native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    native->SetRenderState(D3DRS_ZENABLE, 0);
    // The variants are bound on the native device directly, not through setGpuPrograms, so the
    // test also has to apply the parameters and take the shaders off again itself.
    ASSERT_EQ(native->SetVertexShader(vertexVariant), D3D_OK);
    ASSERT_EQ(native->SetPixelShader(pixelVariant), D3D_OK);
    pixel.applyParameters(*device, parameters, reinterpret_cast<const uint8_t*>(colour));
    // Depth from 0 on the left edge to 1 on the right.
    device->immediateBegin(kD3D9ImmediateQuadKind);
    // Only x, y and z are given, so w is 1 at all four corners and depth runs linearly across the
    // screen: column 40 of 160 lies at about 0.25.
    const float corners[4][3] = {{-1, 1, 0}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 0}};
    for (const auto& corner : corners) {
        device->immediateVertex(corner[0], corner[1], corner[2]);
    }
    device->immediateEnd();
    device->endFrame();
    // Both programs are locals, so their shaders are unbound before the programs go out of scope.
    ASSERT_EQ(native->SetVertexShader(nullptr), D3D_OK);
    ASSERT_EQ(native->SetPixelShader(nullptr), D3D_OK);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
    ASSERT_TRUE(device->readPixels(0, 0, kWindowWidth, kWindowHeight, pixels.data()));
    // In linear mode these columns cover each part of the curve: 5 lies before start (pure
    // parameter colour), 40, 70 and 100 between start and end, and 150 past end (pure fog colour).
    for (const uint32_t x : {5u, 40u, 70u, 100u, 150u}) {
        // The pixel's centre at x (the layer samples within 1/128 of it): depth x / 160 there.
        const float z = (static_cast<float>(x) + 1.0f / 128.0f) / static_cast<float>(kWindowWidth);
        const float f = fogFactor(mode, z, start, end, density);
        // Row 60 stands for all rows, as depth changes only with x; it also makes the bottom-up
        // row order of readPixels irrelevant.
        const uint8_t* got = &pixels[(static_cast<size_t>(60) * kWindowWidth + x) * 4];
        for (int c = 0; c < 3; ++c) {
            // Linear mode, column 100, red: z is about 0.625, f about 0.292, so 0.1 + 0.292 * 0.8
            // is about 0.333, which is 85 of 255. The tolerance of 2 leaves room for rounding in
            // the shader and the target.
            const float expected = fogColour[c] + f * (colour[c] - fogColour[c]);
            EXPECT_NEAR(got[c], std::lround(expected * 255.0f), 2)
                << GetParam().name << " x " << x << " channel " << c;
        }
    }
    // Catches native calls refused along the way whose results were not checked one by one, such
    // as the two render states above.
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D9GpuProgramFogTest,
                         testing::Values(FogCase{"linear", 1}, FogCase{"exponential", 2},
                                         FogCase{"exponentialSquared", 3}),
                         [](const testing::TestParamInfo<FogCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace vireo
