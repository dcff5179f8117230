// Known primitives drawn by the desktop OpenGL device on Mesa and read back: a textured quad from each
// uploadable pixel layout, blending, the depth test, the scissor, a lit quad of the fixed-function
// pipeline, an ARB fragment program and a GLSL program, a program compiled while another is bound, the
// program variants the device prepares, and an outside texture the device wraps. Every expected pixel is
// computed here; exact where the rules are exact (point sampling, replaced colours), within one step of 8
// bits where the driver's arithmetic rounds (blending and lighting).
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlGpuProgram.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vireo {

namespace {

// Most tests here take one path: clear the fixture's framebuffer, call drawPlainly for a neutral
// state, lay the one state under test on top, draw a quad, then compare readBack with colours
// worked out on the CPU. The order counts, because drawPlainly sets the matrices and the draw
// state itself and turns texture unit 0 off, so whatever a test wants to see must be set after it.
// A few tests draw nothing and only question a program object about failure, variants or attribute
// slots. Programs are locals of the test body and are gone before TearDown deletes the device, so
// the drawing tests unset them first.
constexpr int kTextureSize = 4;

// The texel colours of the test texture: every texel different.
Rgba texelOf(int x, int y) {
    // With x and y from 0 to 3 no channel leaves the range of a byte: red runs 40 to 190, green 30
    // to 210, blue 110 to 200, alpha 165 to 255. Red alone tells the column and green alone the
    // row, so a shifted, flipped or transposed image cannot match.
    return Rgba{static_cast<uint8_t>(40 + 50 * x), static_cast<uint8_t>(30 + 60 * y),
                static_cast<uint8_t>(200 - 20 * x - 10 * y), static_cast<uint8_t>(255 - 30 * y)};
}

// The test texture in the byte order of an engine format.
std::vector<uint8_t> texturePixels(int32_t format) {
    // Rows are written from y = 0 upwards, tightly packed: 64 bytes for the four-byte layouts, 48
    // for the three-byte one.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            const Rgba t = texelOf(x, y);
            switch (format) {
            case kTextureFormatR8G8B8A8:
                bytes.insert(bytes.end(), {t.r, t.g, t.b, t.a});
                break;
            case kTextureFormatA8R8G8B8:
                bytes.insert(bytes.end(), {t.a, t.r, t.g, t.b});
                break;
            case kTextureFormatB8G8R8A8:
                bytes.insert(bytes.end(), {t.b, t.g, t.r, t.a});
                break;
            case kTextureFormatR8G8B8:
                bytes.insert(bytes.end(), {t.r, t.g, t.b});
                break;
            // An unlisted format adds nothing, so the caller gets an empty vector rather than an
            // error. A format added to the test's parameter list needs a case here as well.
            default:
                break;
            }
        }
    }
    return bytes;
}

bool near(const Rgba& a, const Rgba& b, int tolerance) {
    // The bytes are promoted to int before the subtraction, so 3 - 5 is -2 and not 254, and the
    // tolerance holds in both directions.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

} // namespace

// Draws a full-screen quad whose colour the point-sampled texture replaces, and checks that each texel
// covers its part of the screen (opaque: the texture has no alpha, so every pixel's alpha is 255).
class TexturedQuadFixture : public OpenGLDeviceFixture {
protected:
    // The caller supplies a texture that already has its pixels, whether uploaded by the device or
    // wrapped from outside; sampling parameters, binding and environment are set here. The caller
    // keeps ownership and deletes it afterwards.
    void expectTexelsOverTheScreen(TextureId texture, bool opaque) {
        device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
        // Every channel is cleared to 0, a value no texel has in red, green, blue or alpha, so a
        // pixel the quad missed cannot pass as a texel.
        device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        drawPlainly(*device);
        // The binding has to follow drawPlainly, which disables unit 0; the other way round the
        // quad would be drawn without its texture.
        device->setTexture(2, 0, 0, texture, 2, 0.0f);
        // The texture replaces the vertex colour (scale 1, operand A the texture, operation replace).
        glDevice().applyTextureEnvironment(0, 0x01010000u, 0x01010000u);
        drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
        const std::vector<Rgba> screen = readBack();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Each texel covers 16 columns and 12 rows. Pixel (37, 20) gives 148 / 64 = 2 and
                // 80 / 48 = 1, so texel (2, 1) is expected there: 140, 90, 150, 225.
                Rgba expected = texelOf(x * kTextureSize / kWidth, y * kTextureSize / kHeight);
                if (opaque) {
                    expected.a = 255;
                }
                // A fatal assertion leaves only this helper at the first wrong pixel. The calling
                // test goes on, so its texture is still deleted.
                ASSERT_EQ(pixelAt(screen, x, y), expected) << "pixel " << x << ", " << y;
            }
        }
    }
};

// The format parameter is added here and not in the base, which the outside-texture test uses
// without any parameter.
class TexturedQuadTest : public TexturedQuadFixture, public testing::WithParamInterface<int32_t> {};

TEST_P(TexturedQuadTest, AQuadSampledAtPointsShowsEachTexelOverItsPartOfTheScreen) {
    const int32_t format = GetParam();
    const TextureId texture = device->createTextureId();
    const std::vector<uint8_t> pixels = texturePixels(format);
    device->uploadTexture2D(texture, 2, pixels.data(), static_cast<int32_t>(pixels.size()), kTextureSize,
                            kTextureSize, format, 1, 0, 0, 0, 0);
    // Failures inside the helper would otherwise give only a pixel position; the trace adds which
    // format was being drawn.
    SCOPED_TRACE(format);
    // Only the three-byte layout carries no alpha, so it alone expects 255 instead of texelOf's
    // alpha.
    expectTexelsOverTheScreen(texture, format == kTextureFormatR8G8B8);
    device->deleteTexture(texture);
    // The fixture makes a new device for each test and this was its only texture, so the device's
    // count must be back at zero.
    EXPECT_EQ(glDevice().getTextureMemory(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PixelLayouts, TexturedQuadTest,
                         testing::Values(kTextureFormatR8G8B8A8, kTextureFormatA8R8G8B8,
                                         kTextureFormatB8G8R8A8, kTextureFormatR8G8B8));

TEST_F(OpenGLDeviceFixture, BlendingMixesTheQuadIntoTheClearColourByItsAlpha) {
    const ColorRGBA background = {0.8f, 0.2f, 0.4f, 1.0f};
    const ColorRGBA quad = {0.1f, 0.9f, 0.5f, 0.25f};
    device->clear(kClearColor, background, 1.0f, 0);
    drawPlainly(*device);
    BlendStateDesc alphaBlend;
    alphaBlend.sourceColorFactor = 5;       // source alpha
    alphaBlend.destinationColorFactor = 10; // one minus source alpha
    // The alpha channel has its own factors, which keep the quad's alpha unmixed: 64 is expected.
    // With the colour factors it would be mixed with the background's 255 and come out near 207.
    alphaBlend.sourceAlphaFactor = 1;
    alphaBlend.destinationAlphaFactor = 0;
    // Set after drawPlainly, whose own state would otherwise replace the blending.
    device->setBlendState(device->createBlendState(alphaBlend), 0.0f);
    drawFullScreenQuad(quad);
    const auto mix = [&](float source, float destination) {
        // The driver blends the stored 8-bit values.
        const float s = unorm8(source) / 255.0f;
        const float d = unorm8(destination) / 255.0f;
        const float a = unorm8(quad.a) / 255.0f;
        // For red, 0.1 is stored as 26, 0.8 as 204 and the alpha 0.25 as 64, so the mix is (26 *
        // 64 + 204 * 191) / 255 = 159.3, stored as 159.
        return unorm8(s * a + d * (1.0f - a));
    };
    const Rgba expected = {mix(quad.r, background.r), mix(quad.g, background.g), mix(quad.b, background.b),
                           unorm8(quad.a)};
    // The vector returned by readBack lives until the loop ends. The fatal assertion stops at the
    // first bad pixel instead of reporting up to 3072 of them.
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(near(pixel, expected, 1)) << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
}

TEST_F(OpenGLDeviceFixture, TheDepthTestKeepsTheNearerQuadWhereBothCover) {
    // Depth is cleared to 1, the farthest value, so that both quads can pass where nothing has
    // been drawn yet.
    device->clear(kClearColor | kClearDepth, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    DepthStateDesc less;
    less.depthFunction = 2;
    // Without the write the near quad would leave the cleared depth behind, and the far quad would
    // then pass over the whole screen.
    less.depthWrite = 1;
    device->setDepthState(device->createDepthState(less));
    // A near quad over the left half, then a far quad over the whole screen.
    device->immediateBegin(2);
    device->immediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    // Under the identity matrices and GL's default depth range, z = -0.5 becomes depth 0.25 and
    // the later quad's z = 0.5 becomes 0.75. The near quad goes first on purpose: drawn last, it
    // would cover the far one even without a depth test.
    device->immediateVertex(-1.0f, -1.0f, -0.5f);
    device->immediateVertex(0.0f, -1.0f, -0.5f);
    device->immediateVertex(0.0f, 1.0f, -0.5f);
    device->immediateVertex(-1.0f, 1.0f, -0.5f);
    device->immediateEnd();
    drawFullScreenQuad(ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 0.5f);
    const std::vector<Rgba> screen = readBack();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The quad's edge at x = 0 falls on window x = 32, between the centres of columns 31
            // (31.5) and 32 (32.5), so no pixel is in doubt and the comparison can be exact.
            const Rgba expected = x < kWidth / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
            ASSERT_EQ(pixelAt(screen, x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(OpenGLDeviceFixture, TheScissorLimitsTheQuadToItsRectangle) {
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    // Set after the clear, since GL confines clears to the scissor too and the blue surroundings
    // must fill the whole framebuffer.
    device->setScissorRect(10, 5, 20, 30);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 0.0f, 1.0f});
    device->disableScissor();
    const std::vector<Rgba> screen = readBack();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The arguments are x, y, width and height, so columns 10 to 29 and rows 5 to 34 are
            // inside. The rectangle is off centre vertically: counted from the opposite edge it
            // would cover rows 13 to 42 and fail.
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 35;
            const Rgba expected = inside ? Rgba{255, 255, 0, 255} : Rgba{0, 0, 255, 255};
            ASSERT_EQ(pixelAt(screen, x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(OpenGLDeviceFixture, AFixedFunctionLitQuadHasTheDiffuseColourTimesTheLightsCosine) {
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    const ColorRGBA diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    const ColorRGBA black = {0.0f, 0.0f, 0.0f, 1.0f};
    device->setFixedFunctionLighting(true, false, 0);
    // With the ambient light and the material's other colours black, the diffuse term is all that
    // reaches the pixel.
    device->setAmbient(black);
    device->setMaterial(black, diffuse, black, black, 0.0f);
    DeviceLightRecord light{};
    light.type = kLightTypeDirectional;
    light.position = Vector3{0.0f, 0.0f, -1.0f}; // shining along -z, onto the quad
    light.color = ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
    light.spotAngle = -1.0f;
    device->setLight(0, light);
    device->disableLights(1);
    // A normal tilted from the light: the cosine is 0.8.
    device->immediateBegin(2);
    // The normal has length 1 (0.36 + 0.64), so its cosine needs no normalisation. A normal
    // straight at the light would give 1 and hide a missing cosine.
    device->immediateNormal(0.0f, 0.6f, 0.8f);
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& corner : corners) {
        device->immediateVertex(corner[0], corner[1], 0.0f);
    }
    device->immediateEnd();
    device->setFixedFunctionLighting(false, false, 0);
    // The products 0.4, 0.2 and 0.8 are stored as 102, 51 and 204. Alpha is the diffuse colour's
    // own and is not scaled by the light.
    const Rgba expected = {unorm8(0.5f * 0.8f), unorm8(0.25f * 0.8f), unorm8(0.8f), 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(near(pixel, expected, 1)) << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
}

TEST_F(OpenGLDeviceFixture, AnArbFragmentProgramColoursTheQuadWithItsLocalParameter) {
    ASSERT_TRUE(getGlCapabilities().hasArbPrograms);
    auto program = std::make_unique<ArbGpuProgram>("!!ARBfp1.0\n"
                                                   "PARAM tint = program.local[3];\n"
                                                   "MUL result.color, fragment.color, tint;\n"
                                                   "END\n",
                                                   kGlProgramArbFragment);
    ASSERT_FALSE(program->failed);
    // The test itself ties the name to slot 3 of program.local, which is what lets
    // setProgramVector find it by name below. The GLSL test needs no such step, as its program
    // finds its own uniforms.
    GlProgramParameter tint;
    tint.name = "tint";
    tint.location = 3;
    program->addParameter(tint);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    // No vertex program is given, so the fixed-function vertex stage still runs and passes the
    // quad's colour on as fragment.color.
    glDevice().setGpuPrograms(nullptr, program.get());
    EXPECT_TRUE(glDevice().isShaderStageActive(2));
    const float tintValue[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    glDevice().setProgramVector("tint", tintValue);
    // Green comes from the quad (0.6 * 1) while red and blue come from the parameter (1 * 0.5 and
    // 1 * 0.25), so losing either factor changes the result.
    drawFullScreenQuad(ColorRGBA{1.0f, 0.6f, 1.0f, 1.0f});
    glDevice().setGpuPrograms(nullptr, nullptr);
    EXPECT_FALSE(glDevice().isShaderStageActive(2));
    const Rgba expected = {unorm8(0.5f), unorm8(0.6f), unorm8(0.25f), 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(near(pixel, expected, 1)) << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
}

TEST_F(OpenGLDeviceFixture, AGlslProgramDrawsWithItsUniformAndSamplesItsTexture) {
    ASSERT_TRUE(getGlCapabilities().hasGlsl);
    // One source serves both stages: each main sits behind its own macro, so a stage must be
    // compiled with only VERTEX or only FRAGMENT defined. The uniforms and the varying stand
    // outside the guards and are shared.
    auto program =
        std::make_unique<GlslGpuProgram>("uniform vec4 _Tint;\n"
                                         "uniform sampler2D _MainTex;\n"
                                         "varying vec2 uv;\n"
                                         "#ifdef VERTEX\n"
                                         "void main() {\n"
                                         "    uv = gl_MultiTexCoord0.xy;\n"
                                         "    gl_Position = ftransform();\n"
                                         "}\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Tint; }\n"
                                         "#endif\n");
    ASSERT_FALSE(program->failed);
    const GlProgramParameter* tint = program->findParameter("_Tint");
    const GlProgramParameter* sampler = program->findParameter("_MainTex");
    ASSERT_NE(tint, nullptr);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(tint->kind, GlProgramParameter::kVector);
    EXPECT_EQ(sampler->kind, GlProgramParameter::kTexture);

    const TextureId texture = device->createTextureId();
    const std::vector<uint8_t> pixels = texturePixels(kTextureFormatR8G8B8A8);
    device->uploadTexture2D(texture, 2, pixels.data(), static_cast<int32_t>(pixels.size()), kTextureSize,
                            kTextureSize, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    glDevice().setGpuPrograms(program.get(), nullptr);
    // Factors of exactly 0 and 1 keep the result free of rounding, so texel (0, 0) must read back
    // as 40, 0, 200, 255 and the comparison can be exact.
    const float tintValue[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    glDevice().setProgramVector("_Tint", tintValue);
    glDevice().setProgramTexture("_MainTex", texture);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    glDevice().setGpuPrograms(nullptr, nullptr);
    const std::vector<Rgba> screen = readBack();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Rgba expected = texelOf(x * kTextureSize / kWidth, y * kTextureSize / kHeight);
            expected.g = 0;
            ASSERT_EQ(pixelAt(screen, x, y), expected) << x << ", " << y;
        }
    }
    // Called while the program still exists; it is destroyed at the end of this body, when the
    // device is still alive.
    glDevice().forgetProgramBindings(program.get());
    device->deleteTexture(texture);
}

TEST_F(OpenGLDeviceFixture, AProgramThatDoesNotCompileIsMarkedFailed) {
    // A parameter index beyond the driver's (no unknown word: Mesa's parsers leak the words of syntax
    // errors).
    ArbGpuProgram arb("!!ARBfp1.0\nMOV result.color, program.local[999999];\nEND\n", kGlProgramArbFragment);
    EXPECT_TRUE(arb.failed);
    // A failed program gives the name 0, GL's value for no program. Construction itself reports
    // failure only through the flag, which is why the other tests assert it before they go on.
    EXPECT_EQ(arb.getVariant(0), 0u);
    // An undeclared name, refused by the compiler's checks.
    GlslGpuProgram glsl("void main() { gl_FragColor = undeclaredColour; }\n");
    EXPECT_TRUE(glsl.failed);
}

namespace {

// The output is pure red, takes no notice of the vertex colour and contains no fog code. Any blue
// in the fog test must therefore come from the variant.
constexpr const char* kRedGlslProgram = "#ifdef VERTEX\n"
                                        "void main() { gl_Position = ftransform(); }\n"
                                        "#endif\n"
                                        "#ifdef FRAGMENT\n"
                                        "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                                        "#endif\n";

// The quad's eye distance (inside the clip volume of the identity projection).
constexpr float kFogDistance = 0.99f;

} // namespace

// The mode doubles as the variant's number in hasVariant.
struct FogCase {
    int32_t mode;
    // The share of the program's colour at the quad's distance with start 0, end 2 and density 0.5.
    float programShare;
};

class GlslFogVariantTest : public OpenGLDeviceFixture, public testing::WithParamInterface<FogCase> {};

TEST_P(GlslFogVariantTest, TheFogVariantBlendsTheProgramsColourTowardsTheFogColourByDistance) {
    ASSERT_TRUE(getGlCapabilities().hasGlsl);
    const FogCase fogCase = GetParam();
    GlslGpuProgram program(kRedGlslProgram);
    ASSERT_FALSE(program.failed);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    FogRecord fog;
    fog.mode = fogCase.mode;
    fog.color = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    fog.start = 0.0f;
    fog.end = 2.0f;
    fog.density = 0.5f;
    // Fog is enabled before the program is set, so that setting the program already yields this
    // mode's variant; the check that follows runs before any draw.
    device->enableFog(fog);
    glDevice().setGpuPrograms(&program, nullptr);
    EXPECT_TRUE(program.hasVariant(fogCase.mode));
    // The eye looks along -z, so z = -0.99 puts the quad 0.99 in front of it, the distance the
    // expected shares are computed for.
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f}, -kFogDistance);
    glDevice().setGpuPrograms(nullptr, nullptr);
    device->disableFog();
    // The program is pure red and the fog pure blue, so red shows the program's share directly and
    // blue the remainder.
    const Rgba expected = {unorm8(fogCase.programShare), 0, unorm8(1.0f - fogCase.programShare), 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(near(pixel, expected, 2)) << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
    glDevice().forgetProgramBindings(&program);
}

// At distance 0.99 the linear mode leaves (2 - 0.99) / 2 = 0.505 of the program's colour, the
// exponential one exp(-0.495), about 0.610, and the squared one exp(-0.245), about 0.783. The reds
// of 129, 155 and 200 lie far enough apart that a mixed-up mode fails.
INSTANTIATE_TEST_SUITE_P(
    FogModes, GlslFogVariantTest,
    testing::Values(FogCase{1, (2.0f - kFogDistance) / 2.0f}, FogCase{2, std::exp(-0.5f * kFogDistance)},
                    FogCase{3, std::exp(-(0.5f * kFogDistance) * (0.5f * kFogDistance))}));

TEST_F(OpenGLDeviceFixture, WithoutFogAGlslProgramRunsItsBaseProgram) {
    GlslGpuProgram program(kRedGlslProgram);
    ASSERT_FALSE(program.failed);
    device->disableFog();
    // Both 0 and -1 select the program as written.
    EXPECT_EQ(program.getVariant(0), program.getVariant(-1));
    // The fog variants are not built along with the program; one appears once it is needed.
    EXPECT_FALSE(program.hasVariant(1));
}

TEST_F(OpenGLDeviceFixture, AGlslProgramsAttributesBindTheEngineChannelsToTheirSlots) {
    // The fragment colour depends on every attribute read here. A GLSL compiler may drop an unused
    // attribute, which would then have no slot to check.
    GlslGpuProgram program("varying vec4 colour;\n"
                           "#ifdef VERTEX\n"
                           "attribute vec4 tangent;\n"
                           "void main() {\n"
                           "    colour = gl_Color + tangent + gl_MultiTexCoord0;\n"
                           "    gl_Position = gl_Vertex;\n"
                           "}\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "void main() { gl_FragColor = colour; }\n"
                           "#endif\n");
    ASSERT_FALSE(program.failed);
    const VertexInputBindings& bindings = program.getInputBindings();
    EXPECT_EQ(bindings.channelOfSlot[1], kVertexChannelPosition);
    EXPECT_EQ(bindings.channelOfSlot[2], kVertexChannelColor);
    EXPECT_EQ(bindings.channelOfSlot[5], kVertexChannelTexCoord0);
    int tangentSlot = -1;
    // The tangent's slot is not fixed in advance, so the test searches from 13 up and accepts
    // whichever one holds it.
    for (int slot = 13; slot < VertexInputBindings::kSlotCount; ++slot) {
        if (bindings.channelOfSlot[slot] == kVertexChannelTangent) {
            tangentSlot = slot;
        }
    }
    // This must be fatal: with -1 left in tangentSlot the shift in the next check would be
    // undefined.
    ASSERT_GE(tangentSlot, 13);
    // The masks are compared whole, so an extra slot or channel fails too. With the tangent in
    // slot 13 the slot mask is 2 + 4 + 32 + 8192 = 8230.
    EXPECT_EQ(bindings.slotMask, (1u << 1) | (1u << 2) | (1u << 5) | (1u << tangentSlot));
    EXPECT_EQ(bindings.channelMask, (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) |
                                        (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTangent));
    // The tangent has no slot of its own among the driver's arrays.
    EXPECT_EQ(bindings.isDefault, 0);
}

TEST_F(OpenGLDeviceFixture, EachDrawSendsTheWorldMatrixItsInverseTheDrawVectorAndTheMaterialsValues) {
    // Each output channel carries one value: red the world matrix's x translation, green the
    // inverse's x scale, blue the draw vector's z, alpha the material tint's y. The position is
    // taken straight from the vertex, so the scaled world matrix does not move the quad off the
    // screen.
    GlslGpuProgram program("uniform mat4 _vireoObjectToWorld;\n"
                           "uniform mat4 _vireoWorldToObject;\n"
                           "uniform vec4 _vireoDrawVector;\n"
                           "uniform vec4 _BlockTint;\n"
                           "#ifdef VERTEX\n"
                           "void main() { gl_Position = gl_Vertex; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "void main() {\n"
                           "    gl_FragColor = vec4(_vireoObjectToWorld[3].x, _vireoWorldToObject[0].x,\n"
                           "                        _vireoDrawVector.z, _BlockTint.y);\n"
                           "}\n"
                           "#endif\n");
    ASSERT_FALSE(program.failed);
    // With normals rescaled the inverse is taken of the world matrix without its uniform scale of 2.
    struct Case {
        int32_t normalization;
        float inverseX;
    };
    for (const Case c : {Case{0, 0.5f}, Case{1, 1.0f}, Case{2, 0.5f}}) {
        device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        drawPlainly(*device);
        device->setNormalizationAndBackface(c.normalization, false);
        Matrix4x4 world;
        world.setIdentity();
        // The matrix is stored by columns: 0, 5 and 10 are the diagonal, and 12 is the x
        // translation that GLSL reads as [3].x.
        world.m[0] = world.m[5] = world.m[10] = 2.0f;
        world.m[12] = 0.25f;
        // Set after drawPlainly, which puts identity matrices in place.
        device->setWorldMatrix(world);
        device->stateVector = Vector4{0.0f, 0.0f, 0.75f, 0.0f};
        MaterialPropertyBlock block;
        const float tint[4] = {0.0f, 0.2f, 0.0f, 0.0f};
        // The block is keyed by the name's id; the uniform of the same name in the program
        // receives the value at the draw.
        block.addVector(NameId("_BlockTint").id, tint);
        device->setMaterialPropertyBlock(&block);
        glDevice().setGpuPrograms(&program, nullptr);
        drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
        glDevice().setGpuPrograms(nullptr, nullptr);
        // The block is a local of this iteration, so the device must let go of its pointer before
        // the block is destroyed.
        device->setMaterialPropertyBlock(nullptr);
        // The stored values are 64, then 128 or 255 depending on the case, 191 and 51, so swapped
        // channels do not match.
        const Rgba expected = {unorm8(0.25f), unorm8(c.inverseX), unorm8(0.75f), unorm8(0.2f)};
        for (const Rgba& pixel : readBack()) {
            ASSERT_TRUE(near(pixel, expected, 1))
                << "normalization " << c.normalization << ": " << int(pixel.r) << " " << int(pixel.g) << " "
                << int(pixel.b) << " " << int(pixel.a);
        }
    }
    device->setNormalizationAndBackface(0, false);
    glDevice().forgetProgramBindings(&program);
}

namespace {

// An ARB fragment program that writes one colour.
std::string solidArbFragmentProgram(float r, float g, float b) {
    // std::to_string writes six decimals, as in 1.000000, with the C locale's decimal point. A
    // locale with a decimal comma would break the program text.
    return "!!ARBfp1.0\nPARAM colour = {" + std::to_string(r) + ", " + std::to_string(g) + ", " +
           std::to_string(b) + ", 1.0};\nMOV result.color, colour;\nEND\n";
}

} // namespace

// Unlike the other tests here, this one runs with the device also installed as the process-wide
// graphics device.
TEST_F(OpenGLInstalledDeviceFixture, AProgramCompiledWhileAnotherIsBoundDoesNotHideTheBoundOneFromTheDevice) {
    ASSERT_TRUE(getGlCapabilities().hasArbPrograms);
    ArbGpuProgram red(solidArbFragmentProgram(1.0f, 0.0f, 0.0f).c_str(), kGlProgramArbFragment);
    ASSERT_FALSE(red.failed);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    glDevice().setGpuPrograms(nullptr, &red);
    // Compiling binds the new program on the fragment target behind the device's record of the stage.
    ArbGpuProgram green(solidArbFragmentProgram(0.0f, 1.0f, 0.0f).c_str(), kGlProgramArbFragment);
    ASSERT_FALSE(green.failed);
    // Red is already the device's recorded program. If the device trusted that record and skipped
    // the bind, the program compiled last would stay bound and the quad would come out green.
    glDevice().setGpuPrograms(nullptr, &red);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    glDevice().setGpuPrograms(nullptr, nullptr);
    const Rgba expected = {255, 0, 0, 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_EQ(pixel, expected) << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
    glDevice().forgetProgramBindings(&red);
    glDevice().forgetProgramBindings(&green);
}

TEST_F(OpenGLDeviceFixture, TheDevicePreparesEachFogModesVariantAndNothingForProgramsItDidNotMake) {
    ASSERT_TRUE(getGlCapabilities().hasArbPrograms);
    ArbGpuProgram arb(solidArbFragmentProgram(0.0f, 0.0f, 1.0f).c_str(), kGlProgramArbFragment);
    ASSERT_FALSE(arb.failed);
    const uint32_t base = arb.getVariant(0);
    ASSERT_NE(base, 0u);
    // Modes without fog, -1 as well as 0, must return the base program and not build another.
    EXPECT_EQ(device->prepareGpuProgramVariant(&arb, -1), base);
    EXPECT_EQ(device->prepareGpuProgramVariant(&arb, 0), base);
    for (int32_t fogMode = 1; fogMode < kGlFogModeCount; ++fogMode) {
        const uint32_t variant = device->prepareGpuProgramVariant(&arb, fogMode);
        EXPECT_NE(variant, 0u) << fogMode;
        EXPECT_NE(variant, base) << fogMode;
        // The program keeps what the device prepared: asking it for the same mode returns the same
        // name and not a second compilation.
        EXPECT_EQ(arb.getVariant(fogMode), variant) << fogMode;
    }
    // A plain GpuProgram is not one of the device's own kinds, so even a valid fog mode yields 0,
    // as a null program does.
    GpuProgram foreign;
    EXPECT_EQ(device->prepareGpuProgramVariant(&foreign, 1), 0u);
    EXPECT_EQ(device->prepareGpuProgramVariant(nullptr, 0), 0u);
}

TEST_F(TexturedQuadFixture, AWrappedOutsideTextureIsSampledAndNeverDeletedByTheDevice) {
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    uint32_t outside = 0;
    gl.genTextures(1, &outside);
    // A name from genTextures becomes a texture only at its first bind; before that isTexture
    // denies it.
    gl.bindTexture(0x0DE1, outside);
    const std::vector<uint8_t> pixels = texturePixels(kTextureFormatR8G8B8A8);
    // Only level 0 is filled, while GL's default minifying filter expects mipmaps, so the texture
    // can be sampled only once the helper has set point sampling.
    gl.texImage2D(0x0DE1, 0, 0x8058, kTextureSize, kTextureSize, 0, 0x1908, 0x1401, pixels.data());
    gl.bindTexture(0x0DE1, 0);
    // The device's binding cache must not take the test's bind for its own.
    device->invalidateState();

    // The GL name itself travels as the pointer's value; nothing is ever read through it. A
    // successful wrap returns the same value.
    void* wrapped = device->wrapNativeTexture(reinterpret_cast<void*>(uintptr_t{outside}));
    ASSERT_EQ(wrapped, reinterpret_cast<void*>(uintptr_t{outside}));
    const TextureId texture = device->createTextureId();
    // The registration links the engine's id to the outside name, so the helper can use the id
    // like that of an uploaded texture.
    registerNativeTexture(texture, wrapped);
    expectTexelsOverTheScreen(texture, false);
    device->deleteTexture(texture);
    EXPECT_EQ(findNativeTexture(texture), nullptr);
    // deleteTexture drops the registration only. The GL object still exists and stays the test's
    // to delete.
    EXPECT_NE(gl.isTexture(outside), 0);
    gl.deleteTextures(1, &outside);

    // A name that is no texture of the context is refused.
    ReportCapture reports;
    // The same name that was accepted above is now refused, because its texture was just deleted.
    // This refusal and the null one together make the two reports counted below.
    EXPECT_EQ(device->wrapNativeTexture(reinterpret_cast<void*>(uintptr_t{outside})), nullptr);
    EXPECT_EQ(device->wrapNativeTexture(nullptr), nullptr);
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_TRUE(reports.contains("native texture"));
}

} // namespace vireo
