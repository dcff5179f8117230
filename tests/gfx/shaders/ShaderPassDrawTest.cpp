// Shader passes drawn on the desktop OpenGL and the OpenGL ES 2 devices on Mesa: a table of shaders in the
// description language (fixed-function stages, GLSL programs with keyword variants, several passes, blend
// and depth states from properties) each prepares its passes and draws a full-screen quad; the read-back
// pixels must match the colour the case computes on the CPU.
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "support/Gles2DeviceFixture.h"
#include "support/ShaderDrawing.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Channels run from 0 to 1 in r, g, b, a order, so the table's four-number braces fill them by
// position and a channel left out is 0.
struct PassColour {
    float r = 0, g = 0, b = 0, a = 0;
};

// Sheets are keyed by this id, not by the text, so the spelling passed here has to match the name
// the shader source uses, underscore included.
int32_t drawName(const char* text) {
    return NameId(text).id;
}

// The texel of the cases' solid texture.
constexpr uint8_t kSolidTexel[4] = {200, 100, 50, 255};

// The source is a function because the program text differs between desktop GLSL and OpenGL ES.
// The tolerance comes last so that a case can leave it out; its 2 steps of 255 absorb rounding,
// such as a blue of 50 * 0.25 = 12.5 that may be stored as 12 or 13.
struct PassDrawCase {
    const char* name;
    // The shader source for the device (gles: an OpenGL ES device).
    std::function<std::string(bool gles)> source;
    // Fills the material's sheet (and the global sheet, the keywords) before the passes are prepared.
    std::function<void(PropertySheet& sheet, TextureId solid)> setUp;
    // Part of the expected result where the draw blends with the target or is rejected by the
    // depth test.
    PassColour clear;
    PassColour expected;
    int tolerance = 2;
};

// Append new cases rather than putting them first: the test that compiles without a device takes
// element 0 and needs it to be the fixed-function stage.
std::vector<PassDrawCase> passDrawCases() {
    std::vector<PassDrawCase> cases;
    cases.push_back({"AFixedFunctionStageModulatesTheTextureByTheSheetsConstant",
                     [](bool) {
                         return std::string(R"(shader "Draw/Stage" {
                             properties { tint ("Tint", colour) = (1, 1, 1, 1) albedo ("Albedo", 2d) = "white" }
                             alternative { pass { cull off depthtest always
                                 stage albedo { combine texture * constant constant [tint] } } }
                         })");
                     },
                     [](PropertySheet& sheet, TextureId solid) {
                         // The tint scales each channel differently: 200 * 0.5 = 100, 100 * 1 =
                         // 100 and 50 * 0.25 = 12.5, so a missing constant or swapped channels
                         // would show.
                         sheet.setVector(drawName("tint"), PropertyVector{0.5f, 1.0f, 0.25f, 1.0f});
                         sheet.setTexture(drawName("albedo"), solid, 2, 2.0f, 2.0f);
                     },
                     {0, 0, 0, 1},
                     {200 / 255.0f * 0.5f, 100 / 255.0f, 50 / 255.0f * 0.25f, 1.0f}});
    // Shared by the next three cases. The first program writes _Base as it is; the one listed
    // under DRAW_SWAP exchanges red and blue, so the drawn colour tells which variant was bound.
    const auto keyworded = [](bool gles) {
        return R"(shader "Draw/Keywords" {
            properties { _Base ("Base", colour) = (1, 1, 1, 1) }
            alternative { pass { cull off depthtest always program vtx {
                compiled { text `)" +
               glslProgram(gles, "uniform vec4 _Base;\n", "_Base") + R"(` }
                compiled { text `)" +
               glslProgram(gles, "uniform vec4 _Base;\n", "vec4(_Base.b, _Base.g, _Base.r, 1.0)") +
               R"(` keywords { DRAW_SWAP } }
            } } }
        })";
    };
    cases.push_back({"AProgramPassDrawsItsPlainVariantWithoutKeywords",
                     keyworded,
                     [](PropertySheet& sheet, TextureId) {
                         sheet.setVector(drawName("_Base"), PropertyVector{0.8f, 0.4f, 0.2f, 1.0f});
                     },
                     {0, 0, 0, 1},
                     {0.8f, 0.4f, 0.2f, 1.0f}});
    cases.push_back({"AGlobalKeywordSelectsTheProgramVariantThatUsesIt",
                     keyworded,
                     [](PropertySheet& sheet, TextureId) {
                         sheet.setVector(drawName("_Base"), PropertyVector{0.8f, 0.4f, 0.2f, 1.0f});
                         // The keyword is global and stays on after this case. If resetCaseState
                         // did not clear it, the next case, which uses the same source, would draw
                         // (1, 0.6, 0) instead of (0, 0.6, 1).
                         enableGlobalShaderKeyword("DRAW_SWAP");
                     },
                     {0, 0, 0, 1},
                     {0.2f, 0.4f, 0.8f, 1.0f}});
    cases.push_back(
        {"AProgramValueMissingFromTheSheetComesFromTheGlobalSheet",
         keyworded,
         [](PropertySheet& sheet, TextureId) {
             // The sheet is a copy of the shader's default sheet, and _Base is declared with a
             // white default. Erasing it leaves the global sheet as the place to find the value.
             sheet.vectors.erase(drawName("_Base"));
             getGlobalPropertySheet().setVector(drawName("_Base"), PropertyVector{0.0f, 0.6f, 1.0f, 1.0f});
         },
         {0, 0, 0, 1},
         {0.0f, 0.6f, 1.0f, 1.0f}});
    // The first pass replaces the clear colour and the second is added to it: 0.25 + 0.5, 0.5 +
    // 0.25, 0 + 0.5. The second pass has alpha 0, so alpha stays 1, and no sum goes above 1 where
    // clamping could hide an error.
    cases.push_back({"ASecondPassAddsItsColourOverTheFirst",
                     [](bool gles) {
                         return R"(shader "Draw/TwoPasses" {
                             alternative {
                                 pass { cull off depthtest always program vtx { compiled { text `)" +
                                glslProgram(gles, "", "vec4(0.25, 0.5, 0.0, 1.0)") + R"(` } } }
                                 pass { cull off depthtest always blend one one program vtx { compiled { text `)" +
                                glslProgram(gles, "", "vec4(0.5, 0.25, 0.5, 0.0)") + R"(` } } }
                             }
                         })";
                     },
                     [](PropertySheet&, TextureId) {},
                     {0, 0, 0, 1},
                     {0.75f, 0.75f, 0.5f, 1.0f}});
    cases.push_back({"BlendFactorsComeFromTheMaterialsProperties",
                     [](bool gles) {
                         return R"(shader "Draw/BlendProperties" {
                             properties { src ("Source", float) = 1 dst ("Destination", float) = 0 }
                             alternative { pass { cull off depthtest always blend [src] [dst]
                                 program vtx { compiled { text `)" +
                                glslProgram(gles, "", "vec4(1.0, 0.0, 0.0, 0.5)") + R"(` } } } }
                         })";
                     },
                     [](PropertySheet& sheet, TextureId) {
                         // With a source alpha of 0.5 both factors are 0.5: red is 1 * 0.5 + 0.2 *
                         // 0.5 = 0.6, green 0.4 * 0.5 = 0.2, blue 0.6 * 0.5 = 0.3, and alpha 0.5 *
                         // 0.5 + 1 * 0.5 = 0.75.
                         sheet.setFloat(drawName("src"), 5.0f);  // source alpha
                         sheet.setFloat(drawName("dst"), 10.0f); // one minus source alpha
                     },
                     {0.2f, 0.4f, 0.6f, 1.0f},
                     {0.6f, 0.2f, 0.3f, 0.75f}});
    // The source refers to ztest without declaring it under properties, so its value comes from
    // what setUp puts in the sheet. The two cases below differ in that float alone: the blue clear
    // colour stays, or the green quad covers it.
    const auto depthTested = [](bool gles) {
        return R"(shader "Draw/DepthProperty" {
            alternative { pass { cull off depthtest [ztest] program vtx { compiled { text `)" +
               glslProgram(gles, "", "vec4(0.0, 1.0, 0.0, 1.0)") + R"(` } } } }
        })";
    };
    cases.push_back({"ADepthTestOfNeverFromAnOutsidePropertyDrawsNothing",
                     depthTested,
                     [](PropertySheet& sheet, TextureId) { sheet.setFloat(drawName("ztest"), 1.0f); },
                     {0, 0, 1, 1},
                     {0, 0, 1, 1}});
    cases.push_back({"ADepthTestOfAlwaysFromTheSamePropertyDraws",
                     depthTested,
                     [](PropertySheet& sheet, TextureId) { sheet.setFloat(drawName("ztest"), 8.0f); },
                     {0, 0, 1, 1},
                     {0, 1, 0, 1}});
    return cases;
}

// The parsed shader for the device, its passes prepared on a material sheet (a copy of its default sheet)
// and drawn over a cleared target; the pixels read back.
struct PassDrawRun {
    PassDrawRun(GraphicsDevice& device, const PassDrawCase& c, TextureId solid,
                const std::function<void()>& plainState,
                const std::function<std::vector<uint8_t>()>& readBack)
        : compile(c.source(device.rendererType == kRendererOpenGLES2), device.rendererType) {
        // A constructor cannot use the ASSERT macros, so the failure is added by hand. Pixels stay
        // empty, which expectPixels then reports too; the sheet is not yet allocated, so nothing
        // has to be released.
        if (compile.parsed == nullptr) {
            ADD_FAILURE() << c.name << ": " << compile.describeMessages();
            return;
        }
        // Working on a copy keeps setUp from changing the parsed shader's own defaults.
        PropertySheet* sheet = VIREO_NEW(PropertySheet, kMemLabelShader, *compile.parsed->defaultSheet);
        c.setUp(*sheet, solid);
        // The material's key: the hash of the shader's state properties over its sheet.
        const uint32_t key = hashStatePropertyValues(compile.parsed->stateProperties, sheet);
        // The handles are made under the key that each pass's prepare is given below, and the key
        // is hashed after setUp so that it reflects the case's values.
        compile.parsed->prepareStateHandles(key, sheet);
        // Comes before the passes are prepared, so that the state a pass sets is the last one
        // before its quad and is not overwritten.
        plainState();
        device.clear(kClearColor | kClearDepth, {c.clear.r, c.clear.g, c.clear.b, c.clear.a}, 1.0f, 0);
        const ShaderAlternative& alternative =
            *compile.parsed->alternatives[compile.parsed->activeAlternative];
        // Each pass is drawn before the next is prepared, in source order, since a later pass may
        // blend over what an earlier one left in the target.
        for (ShaderPassState* pass : alternative.passes) {
            pass->prepare(key, sheet, compile.parsed);
            drawFullQuad(device);
        }
        device.finishRendering();
        pixels = readBack();
        // Back to fixed function before the programs go.
        GpuProgramVariant* none[kPassProgramSlotCount] = {};
        // The sheet is an argument here as well, so it is released after this call.
        alternative.passes[0]->bindPrograms(device, none, sheet);
        sheet->release();
    }
    ShaderSourceCompile compile;
    std::vector<uint8_t> pixels;
};

// Compares every pixel, since the quad covers the whole target. An expected 0.75 becomes 191, and
// with a tolerance of 2 the values 189 to 193 pass. A failed ASSERT leaves only this helper, so
// the calling test goes on to its next case.
void expectPixels(const PassDrawCase& c, const std::vector<uint8_t>& pixels) {
    const uint8_t want[4] = {colourChannelByte(c.expected.r), colourChannelByte(c.expected.g),
                             colourChannelByte(c.expected.b), colourChannelByte(c.expected.a)};
    ASSERT_FALSE(pixels.empty()) << c.name;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (int k = 0; k < 4; ++k) {
            // The casts in the message make the bytes print as numbers; a uint8_t would be
            // streamed as a character.
            ASSERT_LE(std::abs(int(pixels[i + k]) - int(want[k])), c.tolerance)
                << c.name << " pixel " << i / 4 << " channel " << k << ": got " << int(pixels[i + k])
                << ", want " << int(want[k]);
        }
    }
}

// Undoes what the cases change globally: the keyword mask and the global sheet's vectors and
// floats. A case that sets a global texture would need it cleared here too.
void resetCaseState() {
    getGlobalShaderKeywordMask() = 0;
    getGlobalPropertySheet().vectors.clear();
    getGlobalPropertySheet().floats.clear();
}

// The caller deletes the returned texture. All four texels of the 2 by 2 image are equal, so the
// sampled colour does not depend on filtering or on the quad's texture coordinates.
TextureId makeSolidTexture(GraphicsDevice& device) {
    const TextureId texture = device.createTextureId();
    uint8_t texels[16];
    for (int i = 0; i < 4; ++i) {
        std::copy(kSolidTexel, kSolidTexel + 4, texels + 4 * i);
    }
    device.uploadTexture2D(texture, 2, texels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device.setTextureParams(texture, 2, 0, 1, 1, false, 0);
    return texture;
}

// The broken program of the device's language.
std::string brokenProgramShader(bool gles) {
    // The declarations are empty, so the colour expression names an undeclared identifier and the
    // GLSL compiler has to reject it.
    return R"(shader "Draw/Broken" { alternative { pass { program vtx { compiled { text `)" +
           glslProgram(gles, "", "undeclaredColour") + R"(` } } } } })";
}

} // namespace

// Makes the fixture's device the global one for each test. TearDown puts the previous pointer back
// before the base class tears down, so the global does not outlast the fixture's device.
class ShaderPassOpenGLTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        installOpenGLShaderBackEnds();
        initializeShaderSystem();
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
    }
    void TearDown() override {
        resetCaseState();
        setGraphicsDevice(previous);
        OpenGLDeviceFixture::TearDown();
    }
    GraphicsDevice* previous = nullptr;
};

TEST_F(ShaderPassOpenGLTest, EveryPassCaseDrawsTheColourItComputes) {
    const TextureId solid = makeSolidTexture(*device);
    for (const PassDrawCase& c : passDrawCases()) {
        resetCaseState();
        // The run goes out of scope at the end of each turn, so one case's compiled shader is gone
        // before the next is compiled.
        PassDrawRun run(
            *device, c, solid, [&] { drawPlainly(*device); },
            [&] {
                std::vector<Rgba> screen = readBack();
                std::vector<uint8_t> bytes(screen.size() * 4);
                // Relies on Rgba being exactly four bytes in r, g, b, a order, the layout
                // expectPixels steps through.
                std::memcpy(bytes.data(), screen.data(), bytes.size());
                return bytes;
            });
        expectPixels(c, run.pixels);
    }
    device->deleteTexture(solid);
}

TEST_F(ShaderPassOpenGLTest, AShaderCompiledBeforeTheDeviceExistedDrawsItsStagesOnIt) {
    const TextureId solid = makeSolidTexture(*device);
    // Taken by value, because the vector returned by passDrawCases is gone at the end of this
    // statement.
    const PassDrawCase stageCase = passDrawCases()[0];
    // The global device is null just for the compile, and the null renderer type is passed to
    // match. It is set again before the first assertion, so a failed compile still leaves the
    // fixture's device in place.
    setGraphicsDevice(nullptr);
    ShaderSourceCompile compile(stageCase.source(false), kRendererNull);
    setGraphicsDevice(device);
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    PropertySheet* sheet = VIREO_NEW(PropertySheet, kMemLabelShader, *compile.parsed->defaultSheet);
    stageCase.setUp(*sheet, solid);
    drawPlainly(*device);
    device->clear(kClearColor | kClearDepth, {0, 0, 0, 1}, 1.0f, 0);
    // Key 0 stands in for the hashed key; what matters is that both calls are given the same one.
    compile.parsed->prepareStateHandles(0, sheet);
    compile.parsed->alternatives[0]->passes[0]->prepare(0, sheet, compile.parsed);
    drawFullQuad(*device);
    std::vector<Rgba> screen = readBack();
    std::vector<uint8_t> bytes(screen.size() * 4);
    std::memcpy(bytes.data(), screen.data(), bytes.size());
    expectPixels(stageCase, bytes);
    sheet->release();
    device->deleteTexture(solid);
}

TEST_F(ShaderPassOpenGLTest, AProgramTheDriverRefusesLeavesNoDrawablePassAndTheCompileSaysWhy) {
    ShaderSourceCompile compile(brokenProgramShader(false), device->rendererType);
    EXPECT_EQ(compile.parsed, nullptr);
    EXPECT_NE(compile.describeMessages().find("The device refused the GLSL program"), std::string::npos)
        << compile.describeMessages();
}

// The OpenGL ES 2 counterpart of the desktop fixture, with the same order of set-up and the same
// restoring of the global device before the base class tears down.
class ShaderPassGles2Test : public Gles2DeviceFixture {
protected:
    void SetUp() override {
        Gles2DeviceFixture::SetUp();
        installOpenGLShaderBackEnds();
        initializeShaderSystem();
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
    }
    void TearDown() override {
        resetCaseState();
        setGraphicsDevice(previous);
        Gles2DeviceFixture::TearDown();
    }
    GraphicsDevice* previous = nullptr;
};

TEST_F(ShaderPassGles2Test, EveryPassCaseDrawsTheColourItComputes) {
    const TextureId solid = makeSolidTexture(*device);
    for (const PassDrawCase& c : passDrawCases()) {
        resetCaseState();
        // Runs the same table as the desktop test; PassDrawRun sees the device's renderer type and
        // asks each case for its OpenGL ES source.
        PassDrawRun run(
            *device, c, solid, [&] { gles_cases::plainState(*device); },
            [&] {
                std::vector<gles_cases::Rgba> screen = readBack();
                std::vector<uint8_t> bytes(screen.size() * 4);
                std::memcpy(bytes.data(), screen.data(), bytes.size());
                return bytes;
            });
        expectPixels(c, run.pixels);
    }
    device->deleteTexture(solid);
}

TEST_F(ShaderPassGles2Test, AProgramTheDriverRefusesLeavesNoDrawablePassAndTheCompileSaysWhy) {
    ShaderSourceCompile compile(brokenProgramShader(true), device->rendererType);
    EXPECT_EQ(compile.parsed, nullptr);
    EXPECT_NE(compile.describeMessages().find("The device refused the OpenGL ES program"), std::string::npos)
        << compile.describeMessages();
}

} // namespace vireo
