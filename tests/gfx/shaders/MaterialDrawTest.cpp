// Materials drawn on the desktop OpenGL and the OpenGL ES 2 devices on Mesa: a table of shaders in the
// description language (fixed-function stages, GLSL programs with keyword variants, several passes, blend
// and depth states from properties) whose values are set through the material; every pass the material
// prepares draws a full-screen quad, and the read-back pixels must match the colour the case computes on
// the CPU from the material's values. On the desktop device, passes with ARB assembly programs take the
// material's vectors, floats, matrices and textures through their sub-programs' parameter bindings. The
// desktop device, OpenGL ES 2 and OpenGL ES 3 also run behind the threaded front end, on its render
// thread.
#include "gfx/shaders/Material.h"

#include "core/names/NameId.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "support/Gles2DeviceFixture.h"
#include "support/Gles3DeviceFixture.h"
#include "support/MaterialTestWorld.h"
#include "support/ShaderDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

struct DrawColour {
    float r = 0, g = 0, b = 0, a = 0;
};

constexpr uint8_t kMaterialTexel[4] = {200, 100, 50, 255};

// The texture object the cases bind, described as the device texture the run uploaded.
Object* g_caseTexture = nullptr;
TextureId g_caseTextureId = 0;

bool describeCaseTexture(Object& texture, MaterialTextureDescription& out) {
    if (&texture != g_caseTexture) {
        return false;
    }
    out.textureId = g_caseTextureId;
    out.dimension = 2;
    out.width = 2.0f;
    out.height = 2.0f;
    return true;
}

int32_t caseName(const char* text) {
    return NameId(text).id;
}

struct MaterialDrawCase {
    const char* name;
    std::function<std::string(bool gles)> source;
    // Sets the material's values (and the global keywords) before its passes are prepared.
    std::function<void(Material& material)> setUp;
    DrawColour clear;
    // Computed from the values setUp gave the material.
    DrawColour expected;
};

std::string keywordShader(bool gles) {
    return R"(shader "Material/Keywords" {
        properties { _Base ("Base", colour) = (1, 1, 1, 1) }
        alternative { pass { cull off depthtest always program vtx {
            compiled { text `)" +
           glslProgram(gles, "uniform vec4 _Base;\n", "_Base") + R"(` }
            compiled { text `)" +
           glslProgram(gles, "uniform vec4 _Base;\n", "vec4(_Base.b, _Base.g, _Base.r, 1.0)") +
           R"(` keywords { MATERIAL_SWAP } }
        } } }
    })";
}

std::vector<MaterialDrawCase> materialDrawCases() {
    std::vector<MaterialDrawCase> cases;
    const ColorRGBA tint{0.5f, 1.0f, 0.25f, 1.0f};
    cases.push_back({"AStageModulatesTheMaterialsTextureByItsTint",
                     [](bool) {
                         return std::string(R"(shader "Material/Stage" {
                             properties { tint ("Tint", colour) = (1, 1, 1, 1) albedo ("Albedo", 2d) = "white" }
                             alternative { pass { cull off depthtest always
                                 stage albedo { combine texture * constant constant [tint] } } }
                         })");
                     },
                     [tint](Material& m) {
                         m.setColor(caseName("tint"), tint);
                         m.setTexture(caseName("albedo"), g_caseTexture);
                     },
                     {0, 0, 0, 1},
                     {200 / 255.0f * tint.r, 100 / 255.0f * tint.g, 50 / 255.0f * tint.b, 1.0f}});
    const ColorRGBA base{0.8f, 0.4f, 0.2f, 1.0f};
    cases.push_back({"AProgramPassDrawsTheMaterialsColourWithItsPlainVariant",
                     keywordShader,
                     [base](Material& m) { m.setColor(caseName("_Base"), base); },
                     {0, 0, 0, 1},
                     {base.r, base.g, base.b, 1.0f}});
    cases.push_back({"AKeywordOfTheMaterialSelectsTheVariantThatUsesIt",
                     keywordShader,
                     [base](Material& m) {
                         m.setColor(caseName("_Base"), base);
                         m.enableKeyword("MATERIAL_SWAP");
                     },
                     {0, 0, 0, 1},
                     {base.b, base.g, base.r, 1.0f}});
    cases.push_back({"AGlobalKeywordSelectsTheVariantForEveryMaterial",
                     keywordShader,
                     [base](Material& m) {
                         m.setColor(caseName("_Base"), base);
                         enableGlobalShaderKeyword("MATERIAL_SWAP");
                     },
                     {0, 0, 0, 1},
                     {base.b, base.g, base.r, 1.0f}});
    cases.push_back({"ASecondPassAddsItsColourOverTheFirst",
                     [](bool gles) {
                         return R"(shader "Material/TwoPasses" {
                             properties { _Base ("Base", colour) = (0, 0, 0, 1) }
                             alternative {
                                 pass { cull off depthtest always program vtx { compiled { text `)" +
                                glslProgram(gles, "uniform vec4 _Base;\n", "_Base") + R"(` } } }
                                 pass { cull off depthtest always blend one one program vtx { compiled { text `)" +
                                glslProgram(gles, "", "vec4(0.5, 0.25, 0.5, 0.0)") + R"(` } } }
                             }
                         })";
                     },
                     [](Material& m) {
                         m.setColor(caseName("_Base"), ColorRGBA{0.25f, 0.5f, 0.0f, 1.0f});
                     },
                     {0, 0, 0, 1},
                     {0.75f, 0.75f, 0.5f, 1.0f}});
    // Source alpha and one minus source alpha (factors 5 and 10) over the clear colour.
    cases.push_back({"BlendFactorsComeFromTheMaterialsFloats",
                     [](bool gles) {
                         return R"(shader "Material/Blend" {
                             properties { src ("Source", float) = 1 dst ("Destination", float) = 0 }
                             alternative { pass { cull off depthtest always blend [src] [dst]
                                 program vtx { compiled { text `)" +
                                glslProgram(gles, "", "vec4(1.0, 0.0, 0.0, 0.5)") + R"(` } } } }
                         })";
                     },
                     [](Material& m) {
                         m.setFloat(caseName("src"), 5.0f);
                         m.setFloat(caseName("dst"), 10.0f);
                     },
                     {0.2f, 0.4f, 0.6f, 1.0f},
                     {0.5f * 1.0f + 0.5f * 0.2f, 0.5f * 0.4f, 0.5f * 0.6f, 0.5f * 0.5f + 0.5f * 1.0f}});
    const auto depthShader = [](bool gles) {
        return R"(shader "Material/Depth" {
            properties { ztest ("Depth test", float) = 8 }
            alternative { pass { cull off depthtest [ztest] program vtx { compiled { text `)" +
               glslProgram(gles, "", "vec4(0.0, 1.0, 0.0, 1.0)") + R"(` } } } }
        })";
    };
    cases.push_back({"TheMaterialsDepthTestOfNeverDrawsNothing",
                     depthShader,
                     [](Material& m) { m.setFloat(caseName("ztest"), 1.0f); },
                     {0, 0, 1, 1},
                     {0, 0, 1, 1}});
    cases.push_back({"TheShadersDefaultDepthTestOfAlwaysDraws",
                     depthShader,
                     [](Material&) {},
                     {0, 0, 1, 1},
                     {0, 1, 0, 1}});
    return cases;
}

// An ARB vertex program whose colour is the material's _Tint (local parameter 2).
std::string arbVertexShader(bool) {
    return R"(shader "Material/ArbVertex" {
        properties { _Tint ("Tint", colour) = (1, 1, 1, 1) }
        alternative { pass { cull off depthtest always program vtx { compiled {
            text `#glvert-v1
!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color, program.local[2];
END
`
            vector 2 "_Tint" } } } }
    })";
}

// Desktop OpenGL only: passes with ARB assembly programs, whose parameters the sub-program's bindings name
// (local parameter indices), draw with the material's values.
std::vector<MaterialDrawCase> arbMaterialDrawCases() {
    std::vector<MaterialDrawCase> cases;
    const ColorRGBA tint{0.25f, 0.5f, 0.75f, 1.0f};
    cases.push_back({"AnArbVertexProgramsColourIsTheMaterialsVector",
                     arbVertexShader,
                     [tint](Material& m) { m.setColor(caseName("_Tint"), tint); },
                     {0, 0, 0, 1},
                     {tint.r, tint.g, tint.b, 1.0f}});
    const ColorRGBA base{0.5f, 1.0f, 0.5f, 1.0f};
    constexpr float kLift = 0.125f;
    constexpr float kRowGreen = 0.25f;
    cases.push_back(
        {"AnArbFragmentProgramTakesTheMaterialsTextureVectorFloatAndMatrixRow",
         [](bool) {
             return std::string(R"(shader "Material/ArbFragment" {
                             properties { _Base ("Base", colour) = (1, 1, 1, 1) _Lift ("Lift", float) = 0
                                          albedo ("Albedo", 2d) = "white" }
                             alternative { pass { cull off depthtest always program frg { compiled {
                                 text `#glfrag-v1
!!ARBfp1.0
TEMP colour;
TEX colour, fragment.texcoord[0], texture[0], 2D;
MUL colour, colour, program.local[0];
ADD colour, colour, program.local[1];
ADD result.color, colour, program.local[5];
END
`
                                 vector 0 "_Base" float 1 "_Lift" matrix 4 "_Rows" texture 0 "albedo" 2d } } } }
                         })");
         },
         [base](Material& m) {
             m.setColor(caseName("_Base"), base);
             m.setFloat(caseName("_Lift"), kLift);
             // Row 1 of the matrix (its second element of each column) is (0, green, 0, 0).
             float rows[16] = {};
             rows[5] = kRowGreen;
             m.setMatrix(caseName("_Rows"), rows);
             m.setTexture(caseName("albedo"), g_caseTexture);
         },
         {0, 0, 0, 1},
         {200 / 255.0f * base.r + kLift, 100 / 255.0f * base.g + kRowGreen, 50 / 255.0f * base.b, 1.0f}});
    return cases;
}

void expectMaterialPixels(const char* name, const DrawColour& expected, const std::vector<uint8_t>& pixels) {
    const uint8_t want[4] = {colourChannelByte(expected.r), colourChannelByte(expected.g),
                             colourChannelByte(expected.b), colourChannelByte(expected.a)};
    ASSERT_FALSE(pixels.empty()) << name;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (int k = 0; k < 4; ++k) {
            ASSERT_LE(std::abs(int(pixels[i + k]) - int(want[k])), 2)
                << name << " pixel " << i / 4 << " channel " << k << ": got " << int(pixels[i + k])
                << ", want " << int(want[k]);
        }
    }
}

TextureId uploadMaterialTexture(GraphicsDevice& device) {
    const TextureId texture = device.createTextureId();
    uint8_t texels[16];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(texels + 4 * i, kMaterialTexel, 4);
    }
    device.uploadTexture2D(texture, 2, texels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device.setTextureParams(texture, 2, 0, 1, 1, false, 0);
    return texture;
}

template <typename Pixel> std::vector<uint8_t> pixelBytes(const std::vector<Pixel>& screen) {
    std::vector<uint8_t> bytes(screen.size() * 4);
    std::memcpy(bytes.data(), screen.data(), bytes.size());
    return bytes;
}

} // namespace

// Runs every case on the device: a material for the case's shader, its passes prepared through the
// material and drawn over the cleared target.
class MaterialDrawRunner {
public:
    MaterialDrawRunner(GraphicsDevice& device, std::function<void()> plainState,
                       std::function<std::vector<uint8_t>()> readBack)
        : device(device), plainState(std::move(plainState)), readBack(std::move(readBack)) {}

    void start() {
        installOpenGLShaderBackEnds();
        world.start();
        previous = getGraphicsDevice();
        setGraphicsDevice(&device);
        g_caseTextureId = uploadMaterialTexture(device);
        g_caseTexture = produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered);
        setMaterialTextureDescriber(describeCaseTexture);
    }
    void stop() {
        device.deleteTexture(g_caseTextureId);
        g_caseTexture = nullptr;
        world.stop();
        setGraphicsDevice(previous);
    }

    // The pixels after the material's passes drew; the block, when given, is handed to the device for the
    // draws.
    std::vector<uint8_t> draw(Material& material, const DrawColour& clear) {
        plainState();
        device.clear(kClearColor | kClearDepth, {clear.r, clear.g, clear.b, clear.a}, 1.0f, 0);
        for (int32_t pass = 0; pass < material.getPassCount(); ++pass) {
            material.applyPass(pass, 0, true);
            drawFullQuad(device);
        }
        device.finishRendering();
        std::vector<uint8_t> pixels = readBack();
        // Back to fixed function before the programs go.
        GpuProgramVariant* none[kPassProgramSlotCount] = {};
        ShaderAlternative* alternative = getShaderParsedForm(material.getShaderOrDefault())->alternatives[0];
        alternative->passes[0]->bindPrograms(device, none, material.propertySheet);
        return pixels;
    }

    // The case's source in the device's program language: OpenGL ES 3 takes the OpenGL ES programs under its
    // own tag (their GLSL ES 1.00 text compiles on it as it is).
    std::string sourceFor(const std::function<std::string(bool gles)>& source) const {
        const bool gles =
            device.rendererType == kRendererOpenGLES2 || device.rendererType == kRendererOpenGLES3;
        std::string text = source(gles);
        if (device.rendererType == kRendererOpenGLES3) {
            for (size_t at = text.find("#gles\n"); at != std::string::npos; at = text.find("#gles\n", at)) {
                text.replace(at, 6, "#gles3\n");
            }
        }
        return text;
    }

    void runEveryCase() { runCases(materialDrawCases()); }

    void runCases(const std::vector<MaterialDrawCase>& cases) {
        for (const MaterialDrawCase& c : cases) {
            getGlobalShaderKeywordMask() = 0;
            Shader* shader = world.shaderFromSource(sourceFor(c.source), device.rendererType);
            if (shader == nullptr) {
                ADD_FAILURE() << c.name;
                continue;
            }
            Material* material = world.materialFor(shader);
            c.setUp(*material);
            expectMaterialPixels(c.name, c.expected, draw(*material, c.clear));
            // Drawn again from the material's caches, the same pixels.
            expectMaterialPixels(c.name, c.expected, draw(*material, c.clear));
        }
        getGlobalShaderKeywordMask() = 0;
    }

    MaterialTestWorld world;

private:
    GraphicsDevice& device;
    GraphicsDevice* previous = nullptr;
    std::function<void()> plainState;
    std::function<std::vector<uint8_t>()> readBack;
};

class MaterialOpenGLTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        initializeShaderSystem();
        runner = std::make_unique<MaterialDrawRunner>(
            *device, [this] { drawPlainly(*device); }, [this] { return pixelBytes(readBack()); });
        runner->start();
    }
    void TearDown() override {
        runner->stop();
        runner.reset();
        OpenGLDeviceFixture::TearDown();
    }
    std::unique_ptr<MaterialDrawRunner> runner;
};

TEST_F(MaterialOpenGLTest, EveryMaterialCaseDrawsTheColourItsValuesGive) {
    runner->runEveryCase();
}

TEST_F(MaterialOpenGLTest, ArbProgramPassesDrawWithTheMaterialsValues) {
    runner->runCases(arbMaterialDrawCases());
}

// The block's value wins for the draws it is set for. The block is changed right after it is handed over:
// the device keeps the values of the call (a front end records them, its render thread draws later). The
// shader's colour is the property's value.
void expectPropertyBlockOverride(MaterialDrawRunner& runner, GraphicsDevice& device,
                                 const std::function<std::string(bool gles)>& source, const char* property) {
    SCOPED_TRACE(property);
    Shader* shader = runner.world.shaderFromSource(runner.sourceFor(source), device.rendererType);
    ASSERT_NE(shader, nullptr);
    Material* material = runner.world.materialFor(shader);
    material->setColor(caseName(property), ColorRGBA{0.8f, 0.4f, 0.2f, 1.0f});
    MaterialPropertyBlock block;
    const float base[4] = {0.1f, 0.9f, 0.5f, 1.0f};
    block.addVector(caseName(property), base);
    device.setMaterialPropertyBlock(&block);
    const float later[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    block.setVector(caseName(property), later);
    expectMaterialPixels("with the block", {0.1f, 0.9f, 0.5f, 1.0f}, runner.draw(*material, {0, 0, 0, 1}));
    device.setMaterialPropertyBlock(nullptr);
    expectMaterialPixels("after the block", {0.8f, 0.4f, 0.2f, 1.0f}, runner.draw(*material, {0, 0, 0, 1}));
    // The material itself never took the block's value.
    EXPECT_NEAR(material->getColor(caseName(property)).g, 0.4f, 1e-6f);
}

TEST_F(MaterialOpenGLTest, APropertyBlockOverridesTheMaterialsValueForTheDrawsItIsSetFor) {
    expectPropertyBlockOverride(*runner, *device, keywordShader, "_Base");
    expectPropertyBlockOverride(*runner, *device, arbVertexShader, "_Tint");
}

// Stops a threaded run: the runner first, then the front end finishes what it recorded and is deleted with
// its back end.
void materialDrawStopThreadedRun(std::unique_ptr<MaterialDrawRunner>& runner,
                                 ThreadedGraphicsDevice*& frontEnd) {
    if (runner != nullptr) {
        runner->stop();
        runner.reset();
    }
    if (frontEnd != nullptr) {
        frontEnd->finishRendering();
        VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
        frontEnd = nullptr;
    }
}

// The same device behind the threaded front end: the whole device runs on the render thread, and the
// passes' programs, their values and the property blocks reach it through the command stream.
class MaterialThreadedOpenGLTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        ASSERT_NE(device, nullptr);
        initializeShaderSystem();
        OpenGLGraphicsDevice* gl = &glDevice();
        frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, true, false, 1 << 16, nullptr);
        ASSERT_TRUE(frontEnd->adoptRealDevice(device));
        // The front end owns the back end from here (and deletes it with itself).
        device = nullptr;
        ASSERT_TRUE(frontEnd->getWorker()->hasRenderThread());
        runner = std::make_unique<MaterialDrawRunner>(
            *frontEnd,
            [this, gl] {
                setPlainDeviceState(*frontEnd);
                // The texture unit is turned off on the back end, held for the call.
                frontEnd->acquireThreadOwnership();
                gl->disableTextureUnit(0);
                frontEnd->releaseThreadOwnership();
            },
            [this] {
                std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
                EXPECT_TRUE(frontEnd->readPixels(0, 0, kWidth, kHeight, pixels.data()));
                return pixelBytes(pixels);
            });
        runner->start();
    }
    void TearDown() override {
        materialDrawStopThreadedRun(runner, frontEnd);
        OpenGLDeviceFixture::TearDown();
    }
    ThreadedGraphicsDevice* frontEnd = nullptr;
    std::unique_ptr<MaterialDrawRunner> runner;
};

TEST_F(MaterialThreadedOpenGLTest, EveryMaterialCaseDrawsTheColourItsValuesGive) {
    runner->runEveryCase();
}

TEST_F(MaterialThreadedOpenGLTest, ArbProgramPassesDrawWithTheMaterialsValues) {
    runner->runCases(arbMaterialDrawCases());
}

TEST_F(MaterialThreadedOpenGLTest, APropertyBlockOverridesTheMaterialsValueForTheDrawsItIsSetFor) {
    expectPropertyBlockOverride(*runner, *frontEnd, keywordShader, "_Base");
    expectPropertyBlockOverride(*runner, *frontEnd, arbVertexShader, "_Tint");
}

class MaterialGles2Test : public Gles2DeviceFixture {
protected:
    void SetUp() override {
        Gles2DeviceFixture::SetUp();
        initializeShaderSystem();
        runner = std::make_unique<MaterialDrawRunner>(
            *device, [this] { gles_cases::plainState(*device); }, [this] { return pixelBytes(readBack()); });
        runner->start();
    }
    void TearDown() override {
        runner->stop();
        runner.reset();
        Gles2DeviceFixture::TearDown();
    }
    std::unique_ptr<MaterialDrawRunner> runner;
};

TEST_F(MaterialGles2Test, EveryMaterialCaseDrawsTheColourItsValuesGive) {
    runner->runEveryCase();
}

// An OpenGL ES device behind the threaded front end: its programs and combiner sets are made while the main
// thread holds the device, and the passes' programs, their values and the combiners' resolved units reach
// the render thread through the command stream.
template <typename Fixture> class MaterialThreadedGlesTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_NE(this->device, nullptr);
        initializeShaderSystem();
        GlesGraphicsDevice* gles = this->device;
        frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, true, false, 1 << 16, nullptr);
        ASSERT_TRUE(frontEnd->adoptRealDevice(this->device));
        // The front end owns the back end from here (and deletes it, with its textures, with itself).
        this->device = nullptr;
        ASSERT_TRUE(frontEnd->getWorker()->hasRenderThread());
        runner = std::make_unique<MaterialDrawRunner>(
            *frontEnd,
            [this, gles] {
                // The plain state is set on the back end, held for the call.
                frontEnd->acquireThreadOwnership();
                gles_cases::plainState(*gles);
                frontEnd->releaseThreadOwnership();
            },
            [this] { return pixelBytes(gles_cases::readBackPixels(*frontEnd)); });
        runner->start();
    }
    void TearDown() override {
        materialDrawStopThreadedRun(runner, frontEnd);
        Fixture::TearDown();
    }
    ThreadedGraphicsDevice* frontEnd = nullptr;
    std::unique_ptr<MaterialDrawRunner> runner;
};

using MaterialThreadedGles2Test = MaterialThreadedGlesTest<Gles2DeviceFixture>;
using MaterialThreadedGles3Test = MaterialThreadedGlesTest<Gles3DeviceFixture>;

TEST_F(MaterialThreadedGles2Test, EveryMaterialCaseDrawsTheColourItsValuesGive) {
    runner->runEveryCase();
}

TEST_F(MaterialThreadedGles3Test, EveryMaterialCaseDrawsTheColourItsValuesGive) {
    runner->runEveryCase();
}

} // namespace vireo
