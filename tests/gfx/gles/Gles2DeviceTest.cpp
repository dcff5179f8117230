// The OpenGL ES 2 device on the system's Mesa, headless: a pbuffer context of a hidden window, the shared
// table of pixel cases (render state and the fixed-function emulation) read back against pixels computed
// on the CPU, the state key and its program cache, the program-binary cache on disk, render targets and
// the frame statistics' count of their changes, uploads whose data is shorter than their mip chain, a
// pbuffer that follows its window's size, and a forced context re-creation.
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"

#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/images/ImageView.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesFixedFunction.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles/UniformBufferSet.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/Gles2VertexBuffers.h"
#include "host/Window.h"
#include "math/VertexInputBindings.h"
#include "support/Gles2DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"
#include "support/GlesTestVertices.h"
#include "support/HangGuards.h"
#include "support/MesaDriverPin.h"
#include "support/RenderTargetChangeSteps.h"
#include "support/ReportCapture.h"
#include "support/TextureUploadCases.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

using gles_cases::Colour;
using gles_cases::kHeight;
using gles_cases::kWidth;
using gles_cases::Rgba;

// A scratch folder below the system's temporary folder, removed with everything in it.
struct GlesScratchFolder {
    // mkdtemp writes the unique name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    GlesScratchFolder() {
        char pattern[] = "/tmp/vireo-gles-XXXXXX";
        path = mkdtemp(pattern);
    }
    // A non-fatal EXPECT is used because the fatal assertions of GoogleTest return from the
    // function and cannot stand in a destructor. As a fixture's member the folder outlives
    // TearDown, so the device is still able to reach its cache folder while it shuts down.
    ~GlesScratchFolder() {
        const std::string command = "rm -rf '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string path;
};

// The scoped trace puts the case's name into any failure raised inside runCase, which otherwise
// would not tell which row of the shared table went wrong.
TEST_F(Gles2DeviceFixture, EveryPixelCaseDrawsWhatTheCpuComputes) {
    for (const gles_cases::PixelCase& pixelCase : gles_cases::pixelCases()) {
        SCOPED_TRACE(pixelCase.name);
        runCase(pixelCase);
    }
}

TEST_F(Gles2DeviceFixture, AWrappedOutsideTextureIsDrawnAndNeverDeletedByTheDevice) {
    constexpr uint32_t kTexture2D = 0x0DE1;
    constexpr uint32_t kRgba = 0x1908;
    constexpr uint32_t kUnsignedByte = 0x1401;
    constexpr uint32_t kMinFilter = 0x2801;
    constexpr uint32_t kNearest = 0x2600;
    const uint8_t texel[4] = {200, 100, 50, 255};
    uint32_t outside = 0;
    gles().glGenTextures(1, &outside);
    gles().glBindTexture(kTexture2D, outside);
    gles().glTexImage2D(kTexture2D, 0, kRgba, 1, 1, 0, kRgba, kUnsignedByte, texel);
    // A new texture's default minifying filter reads mip levels. With level 0 alone the texture
    // would be incomplete and would not sample its texel, so the filter is set to nearest.
    gles().glTexParameteri(kTexture2D, kMinFilter, kNearest);
    gles().glBindTexture(kTexture2D, 0);
    // The texture was bound straight through GL, behind the device's back. Its recorded state has
    // to be dropped, or a later bind could be skipped as already done.
    device->invalidateState();

    // The pointer is no address: it carries the GL texture name as an integer. Wrapping hands the
    // same value back when the name belongs to a live texture, and null with a report when it does
    // not, as the end of the test checks.
    void* wrapped = device->wrapNativeTexture(reinterpret_cast<void*>(uintptr_t{outside}));
    ASSERT_EQ(wrapped, reinterpret_cast<void*>(uintptr_t{outside}));
    // The texture code registers the wrapped object under its id.
    const TextureId id = device->createTextureId();
    registerNativeTexture(id, wrapped);
    gles_cases::Scene scene{*device, id};
    gles_cases::plainState(*device);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    const uint32_t replace = gles_cases::combiner(gles_cases::kSourceTexture, 0, 0);
    gles_cases::useTexture(scene, replace, replace);
    gles_cases::drawQuad(scene);
    device->finishRendering();
    // The texture has a single texel, so one pixel is enough to judge the draw. The index is row
    // times width plus column, here for the middle of the target.
    const Rgba centre = readBack()[static_cast<size_t>(kWidth * (kHeight / 2) + kWidth / 2)];
    EXPECT_EQ(centre.r, texel[0]);
    EXPECT_EQ(centre.g, texel[1]);
    EXPECT_EQ(centre.b, texel[2]);
    EXPECT_EQ(centre.a, texel[3]);

    // Deleting the id removes the registration but leaves the GL object alone, since the device
    // did not create it. The test still finds the texture alive and then deletes it itself, which
    // turns the name into the invalid one for the refusal below.
    device->deleteTexture(id);
    EXPECT_EQ(findNativeTexture(id), nullptr);
    EXPECT_NE(gles().glIsTexture(outside), 0);
    gles().glDeleteTextures(1, &outside);
    ReportCapture reports;
    EXPECT_EQ(device->wrapNativeTexture(reinterpret_cast<void*>(uintptr_t{outside})), nullptr);
    EXPECT_TRUE(reports.contains("native texture"));
}

TEST_F(Gles2DeviceFixture, AnUploadWhoseDataIsShorterThanItsMipChainIsRefusedWithAReport) {
    texture_upload_cases::runShortUploadCases(*device, false);
}

TEST_F(Gles2DeviceFixture, TheHeadlessSurfaceFollowsItsWindowsSizeOnceItChanges) {
    EglContextState& egl = getEglContextState();
    // The call compares the surface with the window and returns true when it made a new one. It is
    // false before the resize and false again after the new size has been taken over, so an
    // unchanged window costs no new surface.
    EXPECT_FALSE(followGlesEglWindowSize(egl, "OpenGL ES 2"));
    const int32_t width = kWidth * 3;
    const int32_t height = kHeight * 2;
    // With the move and order flags set, the position and the order arguments are ignored and only
    // the size changes. Width and height grow by different factors, 3 and 2.
    ASSERT_TRUE(host::setWindowPos(window, 0, 0, 0, width, height, host::SWP_NOMOVE | host::SWP_NOZORDER));
    EXPECT_TRUE(followGlesEglWindowSize(egl, "OpenGL ES 2"));
    EXPECT_EQ(egl.pbufferWidth, width);
    EXPECT_EQ(egl.pbufferHeight, height);
    EXPECT_FALSE(followGlesEglWindowSize(egl, "OpenGL ES 2"));
    // The new surface is current and covers the new size: its far corner takes the clear colour.
    const GlesApi& gl = gles();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A clear obeys the scissor rectangle, so a scissor left on by the device could keep the far
    // corner uncleared. These calls go to GL directly because the surface is under test, not the
    // device's state handling.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glViewport(0, 0, width, height);
    gl.glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    uint8_t corner[4] = {};
    // The last pixel of the new size lies outside the old surface. The buffer starts at zero, so a
    // read that fails leaves green at 0 and the check on 255 catches it.
    gl.glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(corner[3], 255);
}

TEST_F(Gles2DeviceFixture, TheCapabilitiesComeFromTheContext) {
    const GraphicsCaps& caps = getGraphicsCaps();
    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.maxLights, 4);
    // The number of units depends on the driver and is held to a range, 8 to 32, while the shader
    // level and the number of lights above are expected exactly.
    EXPECT_GE(caps.textureImageUnits, 8);
    EXPECT_LE(caps.textureImageUnits, 32);
    EXPECT_NE(std::string(caps.versionText.c_str()).find("OpenGL ES"), std::string::npos);
    EXPECT_GE(getGlesCaps().maxVertexAttributes, 8);
    EXPECT_EQ(device->rendererType, kRendererOpenGLES2);
    // No query tells the graphics memory: the device states its fixed amount.
    EXPECT_TRUE(isVideoMemoryKnown());
    EXPECT_GT(getVideoMemoryAmount(), 0.0f);
    // Vertex data: half-float channels with the extension only; colour bytes in RGBA order.
    EXPECT_EQ(caps.allowsVertexFormatTables, hasGlesExtension("GL_OES_vertex_half_float") ? 1 : 0);
    EXPECT_EQ(caps.swapsVertexColorRedBlue, 0);
    EXPECT_EQ(caps.hasInstancing, 0);
}

TEST_F(Gles2DeviceFixture, GeneratedVerticesOfOneInstanceDrawAndInstancesOrQuadsAreRefused) {
    // The capture has to exist before the draws. Its count adds up over the test: none after the
    // accepted draw, two after the two refusals and three after the indirect form.
    ReportCapture reports;
    device->drawGeneratedVertices(kTopologyTriangles, 3, 1);
    EXPECT_EQ(reports.count(), 0u);
    device->drawGeneratedVertices(kTopologyTriangles, 3, 2);
    device->drawGeneratedVertices(kTopologyQuads, 4, 1);
    EXPECT_EQ(reports.count(), 2u);
    // The indirect form needs compute, which OpenGL ES 2 lacks.
    device->drawGeneratedVerticesIndirect(kTopologyTriangles, 1, 0);
    EXPECT_EQ(reports.count(), 3u);
}

TEST_F(Gles2DeviceFixture, TheShellsActivationByteIsGivenBackAfterTheContextIsMade) {
    // The value 7 is neither 0 nor 1, so the check tells a byte that was given back from one that
    // was merely set or cleared.
    uint8_t suppressActivation = 7;
    setEglActivationSuppressionByte(&suppressActivation);
    destroyDevice();
    destroyEglContext();
    const bool made = createEglWindowContext(window);
    // The pointer to the local byte is withdrawn before the assertion. A failing ASSERT leaves the
    // function at once, and the pointer would otherwise outlive the variable it names.
    setEglActivationSuppressionByte(nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(suppressActivation, 7);
    makeDevice();
}

TEST_F(Gles2DeviceFixture, WithAResolverThatFindsNothingEveryOptionalFeatureIsOff) {
    destroyDevice();
    // The resolver is consulted while the device is made, so the old device goes first and the new
    // one is built between the two calls. Passing null afterwards ends the replacement, so later
    // look-ups do not go through this lambda.
    setGlesExtensionResolver([](const char*) -> void* { return nullptr; });
    makeDevice();
    setGlesExtensionResolver(nullptr);
    const GlesCaps& caps = getGlesCaps();
    const GlesExtensionTable& table = device->extensionTable();
    EXPECT_EQ(table.genQueries, nullptr);
    EXPECT_EQ(table.programBinary, nullptr);
    EXPECT_EQ(caps.programBinaryCache, 0);
    EXPECT_EQ(caps.hasBufferMapping, 0);
    EXPECT_EQ(caps.hasFramebufferDiscard, 0);
    EXPECT_EQ(caps.hasMultisample, 0);
    // Without the extension that offers several draw buffers the count falls back to 1 and not to
    // 0, since a framebuffer still has its one colour output.
    EXPECT_EQ(caps.maxDrawBuffers, 1);
    // And the device still draws.
    runCase(gles_cases::pixelCases()[1]);
}

// ---- the state key ----

TEST_F(Gles2DeviceFixture, KeysOfLitStatesCarryOnlyTheirOwnLightKinds) {
    GlesDeviceState& state = device->deviceState();
    state.lighting = 1;
    state.colorMaterialMode = 0;
    state.lightCount = 2;
    state.lightKinds[0] = 0;
    state.lightKinds[1] = 2;
    GlesFixedFunctionKey spotAndPoint;
    buildFixedFunctionKey(state, -1, false, spotAndPoint);
    // Each light's kind takes four bits, light 0 lowest. Kinds 0 and 2 give 0x20, and kinds 2 and
    // 2 give 0x22.
    EXPECT_EQ(spotAndPoint.lightKinds, 0x20u);
    state.lightKinds[0] = 2;
    GlesFixedFunctionKey twoPoints;
    buildFixedFunctionKey(state, -1, false, twoPoints);
    EXPECT_EQ(twoPoints.lightKinds, 0x22u);
    // The keys have a less-than order and no equality test here: two keys differ exactly when one
    // of them is less than the other.
    EXPECT_TRUE(lessFixedFunctionKey(spotAndPoint, twoPoints) ||
                lessFixedFunctionKey(twoPoints, spotAndPoint));
    // The state still holds two lights and their kinds when lighting goes off. The key must leave
    // them out, or unlit draws would get separate programs for lights that have no effect.
    state.lighting = 0;
    GlesFixedFunctionKey unlit;
    buildFixedFunctionKey(state, -1, false, unlit);
    EXPECT_EQ(unlit.lightKinds, 0u);
    EXPECT_EQ(unlit.lightCount, 0);
}

TEST_F(Gles2DeviceFixture, ALitKeyWithOnlyDirectionalLightsHasItsNormal) {
    GlesDeviceState& state = device->deviceState();
    state.lighting = 1;
    state.colorMaterialMode = 0;
    state.lightCount = 1;
    state.lightKinds[0] = 1;
    GlesFixedFunctionKey key;
    buildFixedFunctionKey(state, -1, false, key);
    // The flag says that no light needs a position, which must not be taken to mean that no normal
    // is needed: a directional light still depends on the angle to the normal. The generated text
    // therefore has to declare the attribute and compute the eye-space normal.
    EXPECT_NE(key.featureFlags & kFixedFunctionAllLightsDirectional, 0);
    const String source = generateFixedFunctionVertexShader(key, kGlslVersionEs2);
    EXPECT_NE(std::string(source.c_str()).find("vireo_Normal"), std::string::npos);
    EXPECT_NE(std::string(source.c_str()).find("eyeNormal ="), std::string::npos);
}

TEST_F(Gles2DeviceFixture, KeysThatDifferOnlyInAnUnusedUnitAreEqual) {
    GlesDeviceState& state = device->deviceState();
    // One active unit means that unit 0 counts and unit 1 does not. The combiner of unit 1 is
    // changed between the two keys, and neither may be less than the other, which is how an
    // ordered map sees them as the same key.
    state.activeUnitCount = 1;
    state.units[1].colorCombiner = 0x12345678;
    GlesFixedFunctionKey a;
    buildFixedFunctionKey(state, -1, false, a);
    state.units[1].colorCombiner = 0x0BADF00D;
    GlesFixedFunctionKey b;
    buildFixedFunctionKey(state, -1, false, b);
    EXPECT_FALSE(lessFixedFunctionKey(a, b));
    EXPECT_FALSE(lessFixedFunctionKey(b, a));
}

TEST(GlesShaderTextTest, EachGlslVersionUsesItsOwnKeywords) {
    GlesFixedFunctionKey key;
    // Clearing the whole key, padding included, leaves each field at a known value, so the text
    // depends only on the fields set afterwards.
    std::memset(&key, 0, sizeof(key));
    key.unitCount = 1;
    key.colorCombiners[0] = key.alphaCombiners[0] = gles_cases::combiner(1, 1, 3);
    struct Expectation {
        int32_t version;
        const char* present[3];
        const char* absent[2];
    };
    const Expectation expectations[] = {
        {kGlslVersionEs2, {"attribute ", "varying ", "gl_FragColor"}, {"#version", "texture("}},
        {kGlslVersionEs3, {"#version 300 es", "\nin ", "texture("}, {"attribute ", "gl_FragColor"}},
    };
    // Both shaders are joined into one text, so a required word may stand in either of them and a
    // forbidden word must be missing from both. The search for "texture(" does not match the older
    // "texture2D(", because of the characters before the bracket.
    for (const Expectation& e : expectations) {
        const std::string text = std::string(generateFixedFunctionVertexShader(key, e.version).c_str()) +
                                 generateFixedFunctionFragmentShader(key, e.version).c_str();
        for (const char* word : e.present) {
            EXPECT_NE(text.find(word), std::string::npos) << e.version << " lacks " << word;
        }
        for (const char* word : e.absent) {
            EXPECT_EQ(text.find(word), std::string::npos) << e.version << " has " << word;
        }
    }
}

TEST(GlesShaderTextTest, EqualWordsWriteOneAssignmentAndAlwaysTestsNoAlpha) {
    GlesFixedFunctionKey key;
    std::memset(&key, 0, sizeof(key));
    key.unitCount = 1;
    key.alphaTest = 8;
    key.colorCombiners[0] = key.alphaCombiners[0] = gles_cases::combiner(1, 1, 3);
    // With equal colour and alpha combiners one assignment to the whole vector is enough. Alpha
    // test 8 passes each fragment, so no discard is written. Once the alpha combiner differs, the
    // text has to split into an assignment to rgb and one to a.
    const std::string same = generateFixedFunctionFragmentShader(key, kGlslVersionEs2).c_str();
    EXPECT_NE(same.find("    color = "), std::string::npos);
    EXPECT_EQ(same.find("color.a = "), std::string::npos);
    EXPECT_EQ(same.find("discard"), std::string::npos);
    key.alphaCombiners[0] = gles_cases::combiner(1, 0, 0);
    const std::string apart = generateFixedFunctionFragmentShader(key, kGlslVersionEs2).c_str();
    EXPECT_NE(apart.find("color.rgb = "), std::string::npos);
    EXPECT_NE(apart.find("color.a = "), std::string::npos);
}

TEST_F(Gles2DeviceFixture, EqualStateKeysReuseOneProgram) {
    // The cache is emptied first so that programs left by earlier draws cannot hide what this test
    // adds. The first run fills it, and the two repeats must leave its sizes as they are.
    clearFixedFunctionProgramCache(false);
    const gles_cases::PixelCase lit = gles_cases::pixelCases()[6];
    runCase(lit);
    const FixedFunctionCacheSizes first = getFixedFunctionCacheSizes();
    runCase(lit);
    runCase(lit);
    const FixedFunctionCacheSizes again = getFixedFunctionCacheSizes();
    EXPECT_EQ(again.programs, first.programs);
    EXPECT_EQ(again.vertexShaders, first.vertexShaders);
    // A state that differs only in its combiners shares the vertex shader.
    gles_cases::Scene scene{*device, texture};
    gles_cases::plainState(*device);
    gles_cases::useTexture(scene, gles_cases::combiner(1, 0, 0), gles_cases::combiner(1, 0, 0));
    gles_cases::drawQuad(scene);
    gles_cases::useTexture(scene, gles_cases::combiner(1, 1, 3), gles_cases::combiner(1, 1, 3));
    gles_cases::drawQuad(scene);
    const FixedFunctionCacheSizes combined = getFixedFunctionCacheSizes();
    // The two draws differ only in their combiners: that makes two programs and two fragment
    // shaders, but one new vertex shader, because the combiners do not enter its part of the key.
    EXPECT_EQ(combined.programs, again.programs + 2);
    EXPECT_EQ(combined.vertexShaders, again.vertexShaders + 1);
    EXPECT_EQ(combined.fragmentShaders, again.fragmentShaders + 2);
}

TEST_F(Gles2DeviceFixture, RepeatedStateReachesTheDriverOnce) {
    gles_cases::plainState(*device);
    BlendStateDesc blend;
    blend.sourceColorFactor = blend.sourceAlphaFactor = 5;
    blend.destinationColorFactor = blend.destinationAlphaFactor = 10;
    blend.colorWriteMask = 14; // no alpha
    const DeviceStateHandle handle = device->createBlendState(blend);
    // An equal description returns the handle that exists already. The counter is installed after
    // this, so making the state does not count towards the calls of setting it.
    EXPECT_EQ(handle, device->createBlendState(blend));
    installGlesCallCounter();
    resetGlesCallCounts();
    device->setBlendState(handle, 0.0f);
    const uint64_t first = getGlesCallCount();
    EXPECT_GT(first, 0u);
    // Ten repeats of the same blend state and the same rectangle must be held back by the device's
    // record of what it last sent. Without that record the counts below would grow with the loop.
    for (int i = 0; i < 10; ++i) {
        device->setBlendState(handle, 0.0f);
        device->setScissorRect(1, 2, 3, 4);
    }
    EXPECT_EQ(getGlesCallCount("glBlendFuncSeparate"), 1u);
    EXPECT_EQ(getGlesCallCount("glEnable"), 2u); // blending, then the scissor test once
    // A clear resets the colour mask, so the next blend state goes to the driver again.
    device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
    resetGlesCallCounts();
    device->setBlendState(handle, 0.0f);
    // GL clears through the colour mask, so the clear had to open the alpha channel that this
    // state closes. If the device kept its old record of the mask, the repeated handle would be
    // taken as already set and alpha would be written by the next draws.
    EXPECT_EQ(getGlesCallCount("glColorMask"), 1u);
}

TEST_F(Gles2DeviceFixture, FrontFaceFollowsBothFlags) {
    installGlesCallCounter();
    const struct {
        bool invert;
        bool backface;
    } steps[] = {{true, false}, {true, true}, {false, true}};
    // The winding depends on whether exactly one of the two flags is set. Starting with both off,
    // the six calls change it three times: invert on in step one, backface on in step two, invert
    // off in step three. The other three repeat a value and must not reach the driver.
    for (const auto& step : steps) {
        device->setInvertCulling(step.invert);
        device->setNormalizationAndBackface(0, step.backface);
    }
    // Each change reached the driver once: invert, backface, invert again.
    EXPECT_EQ(getGlesCallCount("glFrontFace"), 3u);
}

// ---- immediate mode ----

TEST_F(Gles2DeviceFixture, ImmediateBatchesRestartOnWholePrimitivesPastTheLimit) {
    gles_cases::plainState(*device);
    installGlesCallCounter();
    // 2046 is the largest multiple of 3 below 2048 that fits one batch, and 2044 the multiple of
    // 4. One vertex more has to open a second batch, and 2048 line vertices need two as well.
    // Cutting inside a triangle or quad would join corners of different primitives.
    const struct {
        int32_t primitive;
        int32_t vertices;
        uint64_t draws;
    } cases[] = {{kTopologyTriangles, 2046, 1},
                 {kTopologyTriangles, 2047, 2},
                 {kTopologyQuads, 2044, 1},
                 {kTopologyQuads, 2045, 2},
                 {kTopologyLines, 2048, 2}};
    for (const auto& c : cases) {
        resetGlesCallCounts();
        device->immediateBegin(c.primitive);
        for (int32_t i = 0; i < c.vertices; ++i) {
            device->immediateVertex(0.0f, 0.0f, 0.0f);
        }
        device->immediateEnd();
        // The two draw calls are added up because a batch may go out with or without indices, and
        // the number of batches is what matters here.
        EXPECT_EQ(getGlesCallCount("glDrawArrays") + getGlesCallCount("glDrawElements"), c.draws)
            << c.primitive << " " << c.vertices;
    }
}

// ---- render targets ----

TEST_F(Gles2DeviceFixture, ARenderTextureIsDrawnIntoAndSampled) {
    RenderSurfaceHandle color = nullptr;
    const TextureId target = device->createTextureId();
    device->createRenderColorSurface(color, target, 16, 16, 1, 0, 0, 2, 0);
    ASSERT_NE(color, nullptr);
    RenderSurfaceHandle depth = nullptr;
    device->createRenderDepthSurface(depth, 0, 16, 16, 1, 2, 1, 0);
    ASSERT_NE(depth, nullptr);
    device->setRenderTargetsWithoutFlags(1, &color, depth, 0, -1);
    device->setViewport(0, 0, 16, 16);
    gles_cases::plainState(*device);
    // The target is filled by a clear alone, so the green that is later sampled can have come only
    // from rendering into the texture, which was never uploaded.
    device->clear(kClearColor | kClearDepth, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    device->setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
    // The viewport was set for the 16 x 16 target. It is set again for the back buffer so that the
    // quad covers the full area that readBack compares.
    device->setViewport(0, 0, kWidth, kHeight);
    device->setTextureParams(target, 2, 0, 1, 1, false, 0);
    gles_cases::Scene scene{*device, target};
    gles_cases::plainState(*device);
    gles_cases::useTexture(scene, gles_cases::combiner(1, 0, 0), gles_cases::combiner(1, 0, 0));
    gles_cases::drawQuad(scene);
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(pixel.r == 0 && pixel.g == 255 && pixel.b == 0 && pixel.a == 255);
    }
    // Destroying takes the address of the handle and sets it to null, as the last check confirms
    // for the colour surface.
    device->destroyRenderSurface(&depth);
    device->destroyRenderSurface(&color);
    EXPECT_EQ(color, nullptr);
}

namespace {

// A colour render texture of the size, or null.
RenderSurfaceHandle makeColorTarget(GLES2GraphicsDevice& device, int32_t width, int32_t height) {
    RenderSurfaceHandle color = nullptr;
    device.createRenderColorSurface(color, device.createTextureId(), width, height, 1, 0, 0, 2, 0);
    return color;
}

// Binds the surface and clears it to the colour.
void fillTarget(GLES2GraphicsDevice& device, RenderSurfaceHandle surface, const ColorRGBA& colour) {
    device.setRenderTargetsWithoutFlags(1, &surface, nullptr, 0, -1);
    device.setViewport(0, 0, surface->width, surface->height);
    device.clear(kClearColor, colour, 1.0f, 0);
}

// The RGBA pixels of the surface.
std::vector<Rgba> readTarget(GLES2GraphicsDevice& device, RenderSurfaceHandle surface) {
    device.setRenderTargetsWithoutFlags(1, &surface, nullptr, 0, -1);
    std::vector<Rgba> pixels(static_cast<size_t>(surface->width * surface->height));
    device.readPixels(0, 0, surface->width, surface->height, pixels.data());
    return pixels;
}

} // namespace

TEST_F(Gles2DeviceFixture, AGrabCopiesIntoAPowerOfTwoTextureAndReadsAndUploadsIntoAnyOther) {
    RenderSurfaceHandle source = makeColorTarget(*device, 128, 128);
    ASSERT_NE(source, nullptr);
    gles_cases::plainState(*device);
    fillTarget(*device, source, {1.0f, 0.0f, 1.0f, 1.0f});
    // Both paths are reached by size: 128 is a power of two and is copied on the GPU, while 100 is
    // not and goes through client memory with one read and an upload. The counts tell which path
    // ran, and the pixels tell that either gives the same picture.
    for (const int32_t size : {128, 100}) {
        SCOPED_TRACE(size);
        RenderSurfaceHandle destination = makeColorTarget(*device, size, size);
        ASSERT_NE(destination, nullptr);
        // The destination starts black, so the magenta found later can have come only from the
        // grab. Filling it also bound it, which is why the source is bound again on the next line.
        fillTarget(*device, destination, {0.0f, 0.0f, 0.0f, 1.0f});
        device->setRenderTargetsWithoutFlags(1, &source, nullptr, 0, -1);
        installGlesCallCounter();
        // Counting starts after the targets are bound and ends before readTarget, whose own
        // reading would otherwise add to the calls of the grab.
        resetGlesCallCounts();
        device->grabIntoRenderTexture(source, destination, 0, 0, size, size);
        EXPECT_EQ(getGlesCallCount("glCopyTexSubImage2D"), size == 128 ? 1u : 0u);
        EXPECT_EQ(getGlesCallCount("glReadPixels"), size == 128 ? 0u : 1u);
        removeGlesCallCounter();
        for (const Rgba& pixel : readTarget(*device, destination)) {
            ASSERT_TRUE(pixel.r == 255 && pixel.g == 0 && pixel.b == 255 && pixel.a == 255);
        }
        device->destroyRenderSurface(&destination);
    }
    device->destroyRenderSurface(&source);
}

TEST_F(Gles2DeviceFixture, AReadBackFillsThePlaceOfTheImageInItsFormat) {
    gles_cases::plainState(*device);
    device->setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
    // The channels are all chosen to be telling: 0.5 becomes 128, and red, green and blue differ,
    // so a wrong channel order in one of the formats shows up.
    device->clear(kClearColor, {1.0f, 0.5f, 0.0f, 1.0f}, 1.0f, 0);
    struct Case {
        TextureFormat format;
        std::vector<uint8_t> pixel;
    };
    const Case cases[] = {{kTextureFormatR8G8B8A8, {255, 128, 0, 255}},
                          {kTextureFormatR8G8B8, {255, 128, 0}},
                          {kTextureFormatA8R8G8B8, {255, 255, 128, 0}},
                          {kTextureFormatA8, {255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ImageView image;
        image.initWithStorage(8, 8, c.format);
        ASSERT_NE(image.data, nullptr);
        // The value 7 occurs in none of the expected pixels. A byte that still holds it was not
        // written, which lets one loop check the rectangle and the untouched border around it.
        std::memset(image.data, 7, static_cast<size_t>(image.pitch) * 8);
        // A 4 x 2 rectangle into the image at (2, 3); everything around it keeps its bytes.
        ASSERT_TRUE(device->readbackImage(0, 0, 4, 2, &image, 2, 3));
        const size_t bytes = c.pixel.size();
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                // Rows are stepped by the image's pitch and not by width times pixel size, since a
                // row may carry padding. This matters most for the formats of three bytes and of
                // one.
                const uint8_t* at = image.data + y * image.pitch + x * static_cast<int32_t>(bytes);
                // The 4 x 2 rectangle at (2, 3) covers columns 2 to 5 and rows 3 and 4.
                const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
                for (size_t i = 0; i < bytes; ++i) {
                    ASSERT_EQ(at[i], inside ? c.pixel[i] : 7) << x << "," << y << " byte " << i;
                }
            }
        }
        // A rectangle that does not fit is refused.
        EXPECT_FALSE(device->readbackImage(0, 0, 8, 8, &image, 1, 0));
        image.releaseStorage();
    }
}

TEST_F(Gles2DeviceFixture, DiscardedContentsAreClearedWhenBoundOnRenderersThatPreferClears) {
    RenderSurfaceHandle target = makeColorTarget(*device, 16, 16);
    ASSERT_NE(target, nullptr);
    gles_cases::plainState(*device);
    for (const uint8_t prefersClears : {0, 1}) {
        SCOPED_TRACE(int(prefersClears));
        // The flag is overridden by hand so that both behaviours run on one driver: 0 expects the
        // green to remain, and 1 expects opaque black from the clear made when the target is bound
        // again.
        getGlesCaps().clearOnBindRenderer = prefersClears;
        fillTarget(*device, target, {0.0f, 1.0f, 0.0f, 1.0f});
        device->discardContents(&target);
        // Moving to the back buffer makes the bind in readTarget a real change of target. Were the
        // surface still bound, that bind could be skipped, and with it the clear under test.
        device->setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
        device->finishRendering();
        const Rgba want = prefersClears != 0 ? Rgba{0, 0, 0, 255} : Rgba{0, 255, 0, 255};
        for (const Rgba& pixel : readTarget(*device, target)) {
            ASSERT_TRUE(pixel.r == want.r && pixel.g == want.g && pixel.b == want.b && pixel.a == want.a);
        }
    }
    getGlesCaps().clearOnBindRenderer = 0;
    device->destroyRenderSurface(&target);
}

TEST_F(Gles2DeviceFixture, WithoutMultisampledRenderbuffersAResolveIsReportedAndDoesNothing) {
    RenderSurfaceHandle source = makeColorTarget(*device, 16, 16);
    RenderSurfaceHandle destination = makeColorTarget(*device, 16, 16);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    gles_cases::plainState(*device);
    // Source red and destination blue: any copy by either of the two resolves would turn the
    // destination red. With the capability set to 0 the pixels must stay blue.
    fillTarget(*device, source, {1.0f, 0.0f, 0.0f, 1.0f});
    fillTarget(*device, destination, {0.0f, 0.0f, 1.0f, 1.0f});
    getGlesCaps().hasMultisampleRenderbuffers = 0;
    device->resolveColorSurface(source, destination);
    device->resolveDepthSurface(source, destination);
    for (const Rgba& pixel : readTarget(*device, destination)) {
        ASSERT_TRUE(pixel.r == 0 && pixel.b == 255);
    }
    device->destroyRenderSurface(&destination);
    device->destroyRenderSurface(&source);
}

TEST_F(Gles2DeviceFixture, TheFrameStatisticsCountEveryChangeOfTargets) {
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle other = nullptr;
    RenderSurfaceHandle depth = nullptr;
    device->createRenderColorSurface(color, device->createTextureId(), 8, 8, 1, 0, 0, 2, 0);
    device->createRenderColorSurface(other, device->createTextureId(), 8, 8, 1, 0, 0, 2, 0);
    device->createRenderDepthSurface(depth, 0, 8, 8, 1, 2, 1, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(depth, nullptr);
    // The shared helper decides the order of the steps, and the lambda turns each into a call on
    // this device. Both textures use the same depth surface, so going from one to the other
    // changes the colour target alone and must still be counted.
    expectRenderTargetChangesCounted(*device, true, [&](RenderTargetStep step) {
        switch (step) {
        case RenderTargetStep::Texture:
            device->setRenderTargetsWithoutFlags(1, &color, depth, 0, -1);
            break;
        case RenderTargetStep::OtherTexture:
            device->setRenderTargetsWithoutFlags(1, &other, depth, 0, -1);
            break;
        case RenderTargetStep::BackBuffer:
            device->setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
            break;
        }
    });
    device->destroyRenderSurface(&depth);
    device->destroyRenderSurface(&other);
    device->destroyRenderSurface(&color);
}

TEST_F(Gles2DeviceFixture, DestroyingTheBoundSurfaceFallsBackToTheBackBuffer) {
    RenderSurfaceHandle color = nullptr;
    device->createRenderColorSurface(color, device->createTextureId(), 8, 8, 1, 0, 0, 2, 0);
    ASSERT_NE(color, nullptr);
    device->setRenderTargetsWithoutFlags(1, &color, nullptr, 0, -1);
    device->clear(kClearColor, {1, 0, 0, 1}, 1.0f, 0);
    device->destroyRenderSurface(&color);
    // The device must not keep a pointer to the destroyed surface as its active target. The pixel
    // case after this check proves that drawing really lands in the back buffer and not just that
    // the record says so.
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
    runCase(gles_cases::pixelCases()[0]);
}

// ---- textures ----

TEST_F(Gles2DeviceFixture, LevelsAboveTheSizeLimitAreSkippedAndTheNextBecomesLevelZero) {
    // A 4 x 4 texture of two levels on a device that takes at most 2 x 2: the 2 x 2 level is GL level 0.
    uint8_t levels[(16 + 4) * 4];
    // Texels 0 to 15 form the 4 x 4 level in red, and 16 to 19 the 2 x 2 level in blue. The colour
    // drawn therefore names the level that was uploaded.
    for (int i = 0; i < 16; ++i) {
        levels[4 * i + 0] = 255, levels[4 * i + 1] = 0, levels[4 * i + 2] = 0, levels[4 * i + 3] = 255;
    }
    for (int i = 16; i < 20; ++i) {
        levels[4 * i + 0] = 0, levels[4 * i + 1] = 0, levels[4 * i + 2] = 255, levels[4 * i + 3] = 255;
    }
    const int32_t limit = getGlesCaps().maxTextureSize;
    // The limit is lowered for the upload alone and put back right after it. At 2 the 4 x 4 level
    // is too large and is passed over, and the 2 x 2 level has to be sent as level 0, since a
    // texture without that level could not be sampled.
    getGlesCaps().maxTextureSize = 2;
    const TextureId small = device->createTextureId();
    device->uploadTexture2D(small, 2, levels, sizeof(levels), 4, 4, 4, 2, 0, 0, 0, 0);
    getGlesCaps().maxTextureSize = limit;
    device->setTextureParams(small, 2, 0, 1, 1, false, 0);
    gles_cases::Scene scene{*device, small};
    gles_cases::plainState(*device);
    gles_cases::useTexture(scene, gles_cases::combiner(1, 0, 0), gles_cases::combiner(1, 0, 0));
    gles_cases::drawQuad(scene);
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(pixel.r == 0 && pixel.b == 255);
    }
    device->deleteTexture(small);
}

TEST_F(Gles2DeviceFixture, ABlockCompressedTextureWithoutDriverSupportIsDecompressed) {
    // One DXT1 block of a single colour: both end points pure blue (0x001F), every index 0.
    const uint8_t block[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    const uint8_t saved = getGlesCaps().textureFormats[10];
    // Clearing the entry makes the device believe that the driver cannot take this format, so the
    // upload has to decompress the block itself. The saved value returns straight after the
    // upload, as the decision is made there.
    getGlesCaps().textureFormats[10] = 0;
    const TextureId compressed = device->createTextureId();
    device->uploadTexture2D(compressed, 2, block, 8, 4, 4, 10, 1, 0, 0, 0, 0);
    getGlesCaps().textureFormats[10] = saved;
    device->setTextureParams(compressed, 2, 0, 1, 1, false, 0);
    gles_cases::Scene scene{*device, compressed};
    gles_cases::plainState(*device);
    gles_cases::useTexture(scene, gles_cases::combiner(1, 0, 0), gles_cases::combiner(1, 0, 0));
    gles_cases::drawQuad(scene);
    for (const Rgba& pixel : readBack()) {
        // The block's equal end points make the expected colour plain blue, with red at zero. A
        // swapped channel order in the decompressed data would show as red instead.
        ASSERT_TRUE(pixel.r == 0 && pixel.g == 0 && pixel.b == 255) << int(pixel.r) << " " << int(pixel.b);
    }
    device->deleteTexture(compressed);
}

TEST_F(Gles2DeviceFixture, TexturesAccountTheBytesOfTheirLastUploadUntilTheyAreDeleted) {
    const TextureId id = device->createTextureId();
    std::vector<uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x80);
    // Three levels of a 4 x 4 RGBA texture: 64 + 16 + 4 bytes.
    device->uploadTexture2D(id, 2, pixels.data(), static_cast<int32_t>(pixels.size()), 4, 4, 4, 3, 0, 0, 0,
                            0);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), 84u);
    // Uploading again replaces the record.
    device->uploadTexture2D(id, 2, pixels.data(), 64, 4, 4, 4, 1, 0, 0, 0, 0);
    // One level of 4 x 4 RGBA is 64 bytes. Adding to the earlier record would have given 148, so
    // this tells replacing from adding up.
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), 64u);
    device->deleteTexture(id);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), 0u);
    // A cube: six faces of one 2 x 2 level.
    const TextureId cube = device->createTextureId();
    device->uploadTextureCube(cube, pixels.data(), 6 * 16, 16, 2, 4, 1, 0, 0);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, cube), 96u);
    device->deleteTexture(cube);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, cube), 0u);
}

TEST_F(Gles2DeviceFixture, DeletingABoundTextureMakesTheNextBindReachTheDriver) {
    gles_cases::plainState(*device);
    const TextureId other = device->createTextureId();
    device->uploadTexture2D(other, 2, gles_cases::kTexels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device->setTexture(0, 3, 0, other, 2, 0.0f);
    // Deleting has to clear the record of unit 3 as well. The id is used again below; if the
    // record survived, the bind would be skipped as already made and the unit would keep no
    // texture at all.
    device->deleteTexture(other);
    installGlesCallCounter();
    resetGlesCallCounts();
    device->uploadTexture2D(other, 2, gles_cases::kTexels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device->setTexture(0, 3, 0, other, 2, 0.0f);
    device->setTexture(0, 3, 0, other, 2, 0.0f);
    // Of the two equal binds on unit 3 the second must be held back, which together with the
    // upload's own bind gives two calls.
    EXPECT_EQ(getGlesCallCount("glBindTexture"), 2u); // the upload's and the first bind on unit 3
    device->deleteTexture(other);
}

// ---- vertex buffers ----

TEST_F(Gles2DeviceFixture, AVertexBufferDrawsItsIndexedQuadAndFeedsGeneratedCoordinatesFromThePosition) {
    const PositionColourVertex vertices[4] = {{{-1, -1, 0}, {255, 0, 0, 255}},
                                              {{1, -1, 0}, {255, 0, 0, 255}},
                                              {{1, 1, 0}, {255, 0, 0, 255}},
                                              {{-1, 1, 0}, {255, 0, 0, 255}}};
    const uint16_t indices[4] = {0, 1, 2, 3};
    VertexDataDescriptor data{};
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    // The layout builder fills in the offsets and returns the stride. Comparing that with the size
    // of the struct ensures that the array of vertices can be handed over as it is, with no
    // padding between the members.
    const uint32_t stride = buildVertexChannelLayout(mask, data.layout);
    ASSERT_EQ(stride, sizeof(PositionColourVertex));
    data.streams[0].channelMask = mask;
    data.streams[0].stride = static_cast<uint8_t>(stride);
    data.data = vertices;
    data.dataSize = sizeof(vertices);
    data.vertexCount = 4;
    VertexBuffer* buffer = device->createVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    buffer->updateVertexData(data);
    // The last member is a mask of topologies, one bit each, and names the kind of primitive these
    // indices are for. The draw below asks for the same one, quads.
    buffer->updateIndexData({indices, 4, 1u << kTopologyQuads});
    // The vertex colour first, then the texture with eye-linear coordinates from the position.
    const struct { bool textured; } passes[] = {{false}, {true}};
    for (const auto& pass : passes) {
        gles_cases::Scene scene{*device, texture};
        gles_cases::plainState(*device);
        device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
        if (pass.textured) {
            gles_cases::useTexture(scene, gles_cases::combiner(1, 0, 0), gles_cases::combiner(1, 0, 0));
            // The coordinates are generated from the eye position, and the matrix maps -1 to 1
            // onto 0 to 1. The vertices carry no texture coordinates, so the picture comes out
            // right only if the position feeds the generator.
            device->setTextureTransform(0, 2, kTexGenEyeLinear, false, gles_cases::clipToUnitMatrix());
        }
        buffer->draw(positionColourBindings(true), 0, 4, kTopologyQuads, 0, 4);
        const std::vector<Rgba> pixels = readBack();
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                bool skip = false;
                // Takes the pixel's centre to clip space: column 0 lies half a pixel to the right
                // of -1. Multiplying by 0.5 and adding 0.5 below repeats on the CPU what the
                // texture matrix does.
                const float x = (px + 0.5f) / (kWidth * 0.5f) - 1.0f;
                const float y = (py + 0.5f) / (kHeight * 0.5f) - 1.0f;
                const Rgba want = gles_cases::toBytes(
                    pass.textured ? gles_cases::sampleTexels(x * 0.5f + 0.5f, y * 0.5f + 0.5f, skip)
                                  : Colour{1, 0, 0, 1});
                const Rgba got = pixels[static_cast<size_t>(py * kWidth + px)];
                // The sampling helper may set the flag for a pixel, which is then not compared.
                // The others may be off by one step in a channel, to allow for rounding.
                if (!skip) {
                    ASSERT_TRUE(std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 &&
                                std::abs(got.b - want.b) <= 1)
                        << pass.textured << " at " << px << "," << py;
                }
            }
        }
    }
    device->deleteVertexBuffer(buffer);
}

TEST_F(Gles2DeviceFixture, ARepeatedDrawOfOneMeshReachesTheDriverOnlyWithItsMatrixAndDrawCall) {
    const PositionColourVertex vertices[4] = {{{-1, -1, 0}, {255, 0, 0, 255}},
                                              {{1, -1, 0}, {255, 0, 0, 255}},
                                              {{1, 1, 0}, {255, 0, 0, 255}},
                                              {{-1, 1, 0}, {255, 0, 0, 255}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexDataDescriptor data{};
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    data.streams[0].stride = static_cast<uint8_t>(buildVertexChannelLayout(mask, data.layout));
    data.streams[0].channelMask = mask;
    data.data = vertices;
    data.dataSize = sizeof(vertices);
    data.vertexCount = 4;
    VertexBuffer* buffer = device->createVertexBuffer();
    buffer->updateVertexData(data);
    buffer->updateIndexData({indices, 6, 1u << kTopologyTriangles});
    gles_cases::plainState(*device);
    Matrix4x4 world;
    world.setIdentity();
    device->setWorldMatrix(world);
    buffer->draw(positionColourBindings(true), 0, 6, kTopologyTriangles, 0, 4);
    installGlesCallCounter();
    // The first draw has sent the program, buffers, attributes and state. Counting starts after
    // it, so the second draw shows what is sent again needlessly.
    resetGlesCallCounts();
    // Element 12 is the translation along x in column order. Changing it makes the matrix differ,
    // so exactly one matrix has to be sent.
    world.m[12] = 0.25f;
    device->setWorldMatrix(world);
    buffer->draw(positionColourBindings(true), 0, 6, kTopologyTriangles, 0, 4);
    EXPECT_EQ(getGlesCallCount("glUniformMatrix4fv"), 1u);
    EXPECT_EQ(getGlesCallCount("glDrawElements"), 1u);
    // The total closes the gaps of the two named counts: one matrix and one draw leave no room for
    // a repeated buffer bind, attribute pointer or state call.
    EXPECT_EQ(getGlesCallCount(), 2u);
    removeGlesCallCounter();
    // Another mesh binds its own buffers and points the attributes at them.
    VertexBuffer* other = device->createVertexBuffer();
    other->updateVertexData(data);
    other->updateIndexData({indices, 6, 1u << kTopologyTriangles});
    // The first mesh is deleted before the second is drawn. If the device still took the old
    // buffers or attribute pointers as current, the second draw would read from buffers that are
    // gone.
    device->deleteVertexBuffer(buffer);
    device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
    // The translation goes back to zero so that the quad covers the whole target again and each
    // pixel can be checked for red.
    world.m[12] = 0.0f;
    device->setWorldMatrix(world);
    other->draw(positionColourBindings(true), 0, 6, kTopologyTriangles, 0, 4);
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(pixel.r == 255 && pixel.g == 0 && pixel.b == 0);
    }
    device->deleteVertexBuffer(other);
}

TEST_F(Gles2DeviceFixture, TheStreamingBufferDrawsAChunkOfQuads) {
    gles_cases::plainState(*device);
    DynamicVertexBuffer* stream = device->getDynamicVertexBuffer();
    ASSERT_NE(stream, nullptr);
    void* memory = nullptr;
    uint16_t* indices = nullptr;
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    // A chunk goes through a fixed order: get it, write the vertices, release it with the numbers
    // really used, then draw. Quads ask for no indices, so the index pointer is not used here.
    ASSERT_TRUE(stream->getChunk(mask, 4, 0, kTopologyQuads, &memory, &indices));
    auto* vertices = static_cast<PositionColourVertex*>(memory);
    for (int i = 0; i < 4; ++i) {
        vertices[i] = {{gles_cases::kCornerX[i], gles_cases::kCornerY[i], 0.0f}, {0, 0, 255, 255}};
    }
    stream->releaseChunk(4, 0);
    stream->drawChunk(positionColourBindings(true));
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(pixel.r == 0 && pixel.g == 0 && pixel.b == 255);
    }
}

// ---- context loss ----

// How the streaming buffer keeps its data: client memory, rings of buffers, or one mapped buffer.
enum class StreamKind { ClientMemory, Rings, Mapped };

// Runs the same draws for each way of storing the data by forcing two capability fields. Client
// memory and mapping exclude each other, and rings are what remains when both are off.
class Gles2StreamingFixture : public Gles2DeviceFixture, public testing::WithParamInterface<StreamKind> {
protected:
    void SetUp() override {
        Gles2DeviceFixture::SetUp();
        GlesCaps& caps = getGlesCaps();
        // The capabilities are global, so the driver's values are copied before they are changed,
        // and TearDown puts them back for the tests that follow.
        saved = caps;
        caps.drawFromClientMemory = GetParam() == StreamKind::ClientMemory ? 1 : 0;
        // Mesa maps buffers: the mapped kind is always tried.
        ASSERT_TRUE(GetParam() != StreamKind::Mapped || caps.hasBufferMapping != 0);
        caps.hasBufferMapping = GetParam() == StreamKind::Mapped ? 1 : 0;
        // The buffer is made after the fields are forced, so it cannot pick its way of storing
        // from the driver's own values.
        stream = VIREO_NEW(Gles2DynamicVertexBuffer, kMemLabelGfxDevice, *device);
    }
    void TearDown() override {
        // The pointer is still null when the assertion in SetUp has ended it early. The buffer
        // holds a reference to the device, so it is deleted before the base class takes the device
        // down.
        if (stream != nullptr) {
            VIREO_DELETE(stream, kMemLabelGfxDevice);
        }
        getGlesCaps() = saved;
        Gles2DeviceFixture::TearDown();
    }

    // A full-screen quad of the colour, as a chunk of quads or of indexed triangles.
    void drawColouredQuad(bool asQuads, const uint8_t colour[4]) {
        void* memory = nullptr;
        uint16_t* indices = nullptr;
        const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
        ASSERT_TRUE(stream->getChunk(mask, 4, asQuads ? 0 : 6, asQuads ? kTopologyQuads : kTopologyTriangles,
                                     &memory, &indices));
        auto* vertices = static_cast<PositionColourVertex*>(memory);
        for (int i = 0; i < 4; ++i) {
            vertices[i] = {{gles_cases::kCornerX[i], gles_cases::kCornerY[i], 0.0f},
                           {colour[0], colour[1], colour[2], colour[3]}};
        }
        // Quads get their indices from a shared buffer; triangles have to write six of their own,
        // (0, 1, 2) and (0, 2, 3), before the chunk is released.
        if (!asQuads) {
            ASSERT_NE(indices, nullptr);
            const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
            std::memcpy(indices, triangles, sizeof(triangles));
        }
        stream->releaseChunk(4, asQuads ? 0 : 6);
        stream->drawChunk(positionColourBindings(true));
    }

    GlesCaps saved;
    Gles2DynamicVertexBuffer* stream = nullptr;
};

TEST_P(Gles2StreamingFixture, ChunksOfQuadsAndIndexedTrianglesDrawTheirColours) {
    gles_cases::plainState(*device);
    for (int round = 0; round < 40; ++round) { // past the end of every ring
        const bool asQuads = round % 2 == 0;
        // Red rises by 6 each round and reaches 234 in the last, so it never wraps and no two
        // rounds share a colour. A draw that reads an older chunk is therefore seen at once, and
        // no clear is needed since the quad covers the target.
        const uint8_t colour[4] = {static_cast<uint8_t>(round * 6), 255,
                                   static_cast<uint8_t>(asQuads ? 0 : 255), 255};
        drawColouredQuad(asQuads, colour);
        if (asQuads) {
            // Quads never take an index ring: they share the quad index buffer.
            EXPECT_EQ(stream->lastIndexRing(), nullptr);
            EXPECT_NE(stream->quadIndexBufferName(), 0u);
        }
        for (const Rgba& pixel : readBack()) {
            ASSERT_TRUE(pixel.r == colour[0] && pixel.g == colour[1] && pixel.b == colour[2])
                << "round " << round << ": " << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, Gles2StreamingFixture,
                         testing::Values(StreamKind::ClientMemory, StreamKind::Rings, StreamKind::Mapped),
                         [](const testing::TestParamInfo<StreamKind>& info) {
                             // The names replace the numbers GoogleTest would give the instances.
                             // It accepts letters, digits and underscores, and each name has to be
                             // unique.
                             return info.param == StreamKind::ClientMemory ? std::string("ClientMemory")
                                    : info.param == StreamKind::Rings      ? std::string("Rings")
                                                                           : std::string("Mapped");
                         });

TEST_F(Gles2DeviceFixture, SmallChunksKeepToTheSmallRingsAndLargeOnesTakeTheLargeRings) {
    GlesCaps& caps = getGlesCaps();
    const GlesCaps saved = caps;
    // With client memory and mapping both off, the stream has to use its rings, which are what
    // this test looks at.
    caps.drawFromClientMemory = 0;
    caps.hasBufferMapping = 0;
    auto* stream = VIREO_NEW(Gles2DynamicVertexBuffer, kMemLabelGfxDevice, *device);
    void* memory = nullptr;
    uint16_t* indices = nullptr;
    const uint32_t mask = 1u << kVertexChannelPosition;
    // 100 positions (1200 bytes) and 300 indices: the small rings; an empty chunk reserves 8 vertices.
    for (const uint32_t count : {100u, 0u}) {
        ASSERT_TRUE(stream->getChunk(mask, count, 300, kTopologyTriangles, &memory, &indices));
        ASSERT_NE(stream->lastVertexRing(), nullptr);
        // A position is 12 bytes, so 100 of them fit the 8096 of the small ring, and 300 indices
        // of two bytes take 600 of 4096. The later chunk needs 24,000 and 12,000 bytes, too much
        // for the small rings but within 32,768 and 16,384.
        EXPECT_EQ(stream->lastVertexRing()->nominalSize(), 8096u);
        EXPECT_EQ(stream->lastIndexRing()->nominalSize(), 4096u);
        // The numbers released may be lower than those asked for, here no indices out of 300. The
        // chunk has to be released even when it is not drawn, before the next one is taken.
        stream->releaseChunk(count, 0);
    }
    // 2,000 positions (24,000 bytes) and 6,000 indices: the large rings.
    ASSERT_TRUE(stream->getChunk(mask, 2000, 6000, kTopologyTriangles, &memory, &indices));
    EXPECT_EQ(stream->lastVertexRing()->nominalSize(), 32768u);
    EXPECT_EQ(stream->lastIndexRing()->nominalSize(), 16384u);
    stream->releaseChunk(0, 0);
    VIREO_DELETE(stream, kMemLabelGfxDevice);
    caps = saved;
}

TEST_F(Gles2DeviceFixture, AForcedContextRecreationDrawsTheNextFrameCorrectly) {
    for (const gles_cases::PixelCase& pixelCase : gles_cases::pixelCases()) {
        runCase(pixelCase); // fills the program cache and the framebuffer map
    }
    // The context goes away with every GL name of it; the device forgets them and starts again.
    destroyEglContext();
    ASSERT_TRUE(createEglWindowContext(window));
    const TextureId lost = texture;
    // This comes after the new context is current, because it creates GL objects again. Until then
    // the device still holds names that belonged to the old context and mean nothing in the new
    // one.
    device->recreateContextResources();
    // The old texture's name belongs to no texture of the new context.
    EXPECT_EQ(getGLES3TextureName(lost, false), 0u);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, lost), 0u);
    // The fixture's texture went with the old context. The same texels are uploaded under a new
    // id, so that cases which sample it can expect the same pixels as before.
    texture = device->createTextureId();
    device->uploadTexture2D(texture, 2, gles_cases::kTexels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
    // Checked before any case is drawn: a program left in the cache would carry a name of the old
    // context and be bound as if it still existed.
    EXPECT_EQ(getFixedFunctionCacheSizes().programs, 0);
    for (const gles_cases::PixelCase& pixelCase : gles_cases::pixelCases()) {
        SCOPED_TRACE(pixelCase.name);
        runCase(pixelCase);
    }
}

// ---- user programs and the program-binary cache ----

namespace {

// One text holds both stages, told apart by the VERTEX and FRAGMENT sections. The fragment part
// swaps red and blue, so a red quad comes out blue; the fixed-function emulation would have left
// it red, which shows who drew.
const char* const kUserProgram = "#ifdef VERTEX\n"
                                 "attribute highp vec4 vireo_Vertex;\n"
                                 "attribute lowp vec4 vireo_Color;\n"
                                 "uniform highp mat4 vireo_MatrixMVP;\n"
                                 "varying lowp vec4 colour;\n"
                                 "void main() {\n    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n"
                                 "    colour = vireo_Color;\n}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "varying lowp vec4 colour;\n"
                                 "void main() {\n    gl_FragColor = colour.bgra;\n}\n"
                                 "#endif\n";

} // namespace

TEST_F(Gles2DeviceFixture, AUserProgramDrawsInPlaceOfTheEmulation) {
    GlesGpuProgram* program = device->createGlesProgram(kUserProgram);
    ASSERT_TRUE(program->isUsable());
    gles_cases::Scene scene{*device, texture};
    gles_cases::plainState(*device);
    device->bindUserProgram(program);
    for (Colour& c : scene.colours) {
        c = {1.0f, 0.0f, 0.0f, 1.0f};
    }
    gles_cases::drawQuad(scene);
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(pixel.r == 0 && pixel.b == 255);
    }
    // The device holds a plain pointer to the bound program, so the binding is dropped before the
    // program is deleted.
    device->bindUserProgram(nullptr);
    delete program;
}

namespace {

// Reads every derived built-in matrix; the weight (never set, so 0) keeps them from being optimised out.
const char* const kDerivedMatrixProgram =
    "#ifdef VERTEX\n"
    "attribute highp vec4 vireo_Vertex;\n"
    "uniform highp mat4 vireo_MatrixMVP;\n"
    "uniform highp mat4 vireo_MatrixInverseWorld;\n"
    "uniform highp mat4 vireo_MatrixMVTransposed;\n"
    "uniform highp mat4 vireo_MatrixMVInverseTransposed;\n"
    "uniform highp mat3 vireo_NormalMatrix;\n"
    "uniform highp float weight;\n"
    "void main() {\n"
    "    highp vec4 extra = vireo_MatrixInverseWorld * vireo_Vertex + vireo_MatrixMVTransposed * "
    "vireo_Vertex +\n"
    "        vireo_MatrixMVInverseTransposed * vireo_Vertex + vec4(vireo_NormalMatrix * vireo_Vertex.xyz, "
    "0.0);\n"
    "    gl_Position = vireo_MatrixMVP * vireo_Vertex + weight * extra;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n    gl_FragColor = vec4(1.0);\n}\n"
    "#endif\n";

// Row by row, as a matrix is written on paper.
Matrix4x4 fromRows(const std::array<float, 16>& rows) {
    Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.at(r, c) = rows[static_cast<size_t>(r * 4 + c)];
        }
    }
    return m;
}

} // namespace

TEST_F(Gles2DeviceFixture, TheInverseTransposedAndNormalMatricesFollowTheTransformsWithTheScaleTakenOut) {
    GlesGpuProgram* program = device->createGlesProgram(kDerivedMatrixProgram);
    ASSERT_TRUE(program->isUsable());
    gles_cases::plainState(*device);
    // World: translate (1, 2, 3) after a uniform scale of 2; view: translate (0, 0, -5); rescaled normals.
    device->setViewMatrix(fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1}));
    device->setWorldMatrix(fromRows({2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}));
    // Mode 1 asks for rescaled normals, which is what takes the uniform scale of 2 out of the
    // matrices checked next.
    device->setNormalizationAndBackface(1, false);
    device->bindUserProgram(program);
    // Sends the program's uniforms without drawing anything. The values are read back from the
    // program itself, so it has to run after the transforms and the binding are set.
    device->prepareDraw(false);
    const uint32_t name = program->getProgramName(0);
    const auto uniform = [&](const char* uniformName, int count) {
        // glGetUniformfv writes as many floats as the uniform's type has, 16 for a mat4 and 9 for
        // a mat3. Room for 16 serves both, and the vector is cut to the wanted count afterwards.
        std::vector<float> values(16, 0.0f);
        const int32_t location = gles().glGetUniformLocation(name, uniformName);
        // A location of -1 means that the linker has removed the uniform. The weighted sum in the
        // shader exists to prevent that.
        EXPECT_GE(location, 0) << uniformName;
        gles().glGetUniformfv(name, location, values.data());
        values.resize(static_cast<size_t>(count));
        return values;
    };
    const auto columns = [](const Matrix4x4& m) { return std::vector<float>(m.m, m.m + 16); };
    // The world without its scale is a plain translation, so its inverse translates back.
    EXPECT_EQ(uniform("vireo_MatrixInverseWorld", 16),
              columns(fromRows({1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1})));
    // Modelview: scale 2, translate (1, 2, -2).
    EXPECT_EQ(uniform("vireo_MatrixMVTransposed", 16),
              columns(fromRows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, -2, 1})));
    // The view moves z by -5 and the world by 3, hence -2. The plain inverse has 0.5 on its
    // diagonal and the translation (-0.5, -1, 1). Only the 3 x 3 part is multiplied by the scale
    // of 2 and becomes 1; the translation, now the bottom row, keeps its values.
    EXPECT_EQ(uniform("vireo_MatrixMVInverseTransposed", 16),
              columns(fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -1, 1, 1})));
    EXPECT_EQ(uniform("vireo_NormalMatrix", 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Without rescaling the scale stays in.
    device->setNormalizationAndBackface(0, false);
    // The new mode reaches the program only when its uniforms are prepared again, so the call has
    // to stand between the change and the reading.
    device->prepareDraw(false);
    EXPECT_EQ(uniform("vireo_NormalMatrix", 9), (std::vector<float>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
    device->bindUserProgram(nullptr);
    delete program;
}

TEST_F(Gles2DeviceFixture, AnOpenGLESTaggedTextBecomesAUserProgramThatSurvivesAContextRecreation) {
    GpuProgram* made = device->createProgramFromSource(String("#gles\n") + kUserProgram, 0);
    // The tag on the first line chooses the language, and the device answers with its own kind of
    // program. The cast proves that and gives access to isUsable.
    auto* program = dynamic_cast<GlesGpuProgram*>(made);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->isUsable());
    // A text of another language goes to the installed factory; there is none here.
    EXPECT_EQ(device->createProgramFromSource(String("#d3d9\n") + kUserProgram, 0), nullptr);
    const auto drawAndCheck = [&] {
        gles_cases::Scene scene{*device, texture};
        gles_cases::plainState(*device);
        // The clear to black makes sure that the blue found afterwards was drawn in this pass. The
        // lambda runs once before and once after the context is replaced, so it sets up everything
        // it needs and unbinds the program at its end.
        device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
        device->bindUserProgram(program);
        for (Colour& c : scene.colours) {
            c = {1.0f, 0.0f, 0.0f, 1.0f};
        }
        gles_cases::drawQuad(scene);
        for (const Rgba& pixel : readBack()) {
            ASSERT_TRUE(pixel.r == 0 && pixel.b == 255);
        }
        device->bindUserProgram(nullptr);
    };
    drawAndCheck();
    destroyEglContext();
    ASSERT_TRUE(createEglWindowContext(window));
    device->recreateContextResources();
    // The program object is the same one as before; its GL programs are not, since they went with
    // the old context. Being usable again means that the device has rebuilt it while recreating
    // its resources.
    EXPECT_TRUE(program->isUsable());
    drawAndCheck();
    device->destroyShaderProgram(program);
}

namespace {

// Draws the tangent as the colour.
const char* const kTangentProgram =
    "#ifdef VERTEX\n"
    "attribute highp vec4 vireo_Vertex;\n"
    "attribute highp vec2 vireo_MultiTexCoord0;\n"
    "attribute highp vec4 vireo_Tangent;\n"
    "uniform highp mat4 vireo_MatrixMVP;\n"
    "varying lowp vec4 colour;\n"
    "void main() {\n    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n"
    "    colour = vireo_Tangent + vec4(vireo_MultiTexCoord0, 0.0, 0.0) * 0.0;\n}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 colour;\n"
    "void main() {\n    gl_FragColor = colour;\n}\n"
    "#endif\n";

// Thirty-six bytes without padding: 12 for the position, 8 for the coordinates and 16 for the
// tangent. The test compares this with the stride that the layout builder returns for the three
// channels.
struct PositionUvTangentVertex {
    float position[3];
    float uv[2];
    float tangent[4];
};

} // namespace

TEST_F(Gles2DeviceFixture, AProgramsTangentTakesAFreeCoordinateSlotAndIsFedFromTheTangentChannel) {
    GlesGpuProgram* program = device->createGlesProgram(kTangentProgram);
    ASSERT_TRUE(program->isUsable());
    const VertexInputBindings& bindings = program->getInputBindings();
    EXPECT_EQ(bindings.channelOfSlot[1], kVertexChannelPosition);
    EXPECT_EQ(bindings.channelOfSlot[5], kVertexChannelTexCoord0);
    EXPECT_EQ(bindings.channelOfSlot[kGlesTangentFirstSlot], kVertexChannelTangent);
    // Slot 7 is the tangent's default slot: the program's draws may batch.
    EXPECT_EQ(bindings.isDefault, 1);
    // The attribute location lies two below the slot, so slot 7 becomes location 5. The bindings
    // and the linked program have to agree on this, or the tangent would be read from another
    // channel's data.
    EXPECT_EQ(gles().glGetAttribLocation(program->getProgramName(0), "vireo_Tangent"),
              kGlesTangentFirstSlot - 2);
    PositionUvTangentVertex vertices[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The tangent (0, 1, 1, 1) is drawn as a colour and must give cyan. Red stays at 0 and the
        // target is cleared to black, so a missing or misplaced tangent cannot pass for it.
        vertices[i] = {
            {gles_cases::kCornerX[i], gles_cases::kCornerY[i], 0.0f}, {0, 0}, {0.0f, 1.0f, 1.0f, 1.0f}};
    }
    const uint16_t indices[4] = {0, 1, 2, 3};
    VertexDataDescriptor data{};
    const uint32_t mask =
        (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTangent);
    const uint32_t stride = buildVertexChannelLayout(mask, data.layout);
    ASSERT_EQ(stride, sizeof(PositionUvTangentVertex));
    data.streams[0].channelMask = mask;
    data.streams[0].stride = static_cast<uint8_t>(stride);
    data.data = vertices;
    data.dataSize = sizeof(vertices);
    data.vertexCount = 4;
    VertexBuffer* buffer = device->createVertexBuffer();
    buffer->updateVertexData(data);
    buffer->updateIndexData({indices, 4, 1u << kTopologyQuads});
    gles_cases::plainState(*device);
    device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
    device->bindUserProgram(program);
    // The draw uses the bindings the program reported and not the fixed position-and-colour set,
    // because only these name the slot that the tangent was given.
    buffer->draw(bindings, 0, 4, kTopologyQuads, 0, 4);
    device->bindUserProgram(nullptr);
    for (const Rgba& pixel : readBack()) {
        ASSERT_TRUE(pixel.r == 0 && pixel.g == 255 && pixel.b == 255) << int(pixel.r) << " " << int(pixel.g);
    }
    device->deleteVertexBuffer(buffer);
    delete program;
}

TEST_F(Gles2DeviceFixture, AFogVariantReadsItsAttributesWhereTheBaseVariantDoes) {
    // The two attributes with names of their own stand around the built-in one. The linker is free
    // to number such attributes in each program, so without fixed locations a variant could end up
    // with an order different from the base.
    const char* const source = "#ifdef VERTEX\n"
                               "attribute highp vec4 extraA;\n"
                               "attribute highp vec4 vireo_Vertex;\n"
                               "attribute highp vec4 extraB;\n"
                               "uniform highp mat4 vireo_MatrixMVP;\n"
                               "varying lowp vec4 colour;\n"
                               "void main() {\n    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n"
                               "    colour = extraA + extraB;\n}\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "varying lowp vec4 colour;\n"
                               "void main() {\n    gl_FragColor = colour;\n}\n"
                               "#endif\n";
    GlesGpuProgram* program = device->createGlesProgram(source);
    ASSERT_TRUE(program->isUsable());
    for (int32_t fogMode = 1; fogMode <= 3; ++fogMode) {
        // Asking for a variant returns its number when it is there to be used, and must come
        // before its program name is read. The vertex data is set up from one set of bindings, so
        // a variant with other locations would swap its inputs.
        ASSERT_EQ(program->getFogVariant(fogMode), fogMode);
        for (const char* name : {"extraA", "vireo_Vertex", "extraB"}) {
            EXPECT_EQ(gles().glGetAttribLocation(program->getProgramName(fogMode), name),
                      gles().glGetAttribLocation(program->getProgramName(0), name))
                << name << " in fog mode " << fogMode;
        }
    }
    delete program;
}

TEST(GlesShaderSourceTest, CubeSamplingWithLevelOfDetailOrGradientsIsRenamedForDriversThatNeedIt) {
    String text("x = textureCubeLodEXT(s, v, 1.0) + textureCubeGradEXT(s, v, a, b) + textureCube(s, v);");
    // The new names are exactly as long as the old ones: the first is filled up with three spaces,
    // and the second changes EXT to ARB. The result is true when something was replaced; the plain
    // textureCube call stays as it is.
    ASSERT_TRUE(renameCubeLodFunctions(text));
    EXPECT_EQ(text, "x = textureCubeLod   (s, v, 1.0) + textureCubeGradARB(s, v, a, b) + textureCube(s, v);");
    String plain("x = textureCube(s, v);");
    EXPECT_FALSE(renameCubeLodFunctions(plain));
    EXPECT_EQ(plain, "x = textureCube(s, v);");
}

namespace {

using BindBufferBase = void (*)(uint32_t target, uint32_t index, uint32_t buffer);
BindBufferBase g_driverBindBufferBase = nullptr;
int g_bindBufferBaseCalls = 0;
// Counts the call and passes it on, so the driver still sees each bind. The table holds a plain
// function pointer that cannot carry data, which is why the count and the driver's function are
// globals.
void countingBindBufferBase(uint32_t target, uint32_t index, uint32_t buffer) {
    ++g_bindBufferBaseCalls;
    g_driverBindBufferBase(target, index, buffer);
}

} // namespace

TEST_F(Gles2DeviceFixture, UniformBlocksAreKeyedOnNameAndSizeAndUploadOnlyWhatChanged) {
    // Mesa's context has uniform buffers although OpenGL ES 2 names none: the set runs on it here.
    g_driverBindBufferBase = reinterpret_cast<BindBufferBase>(resolveGlesExtensionProc("glBindBufferBase"));
    ASSERT_NE(g_driverBindBufferBase, nullptr);
    device->extensionTable().bindBufferBase = &countingBindBufferBase;
    UniformBufferSet set;
    // Name 1 of 16 bytes and name 0x100001 of 16 bytes packed as name | size << 16 would be one key.
    const int32_t first = set.acquire(1, 16);
    const int32_t second = set.acquire(0x100001, 16);
    // With 16 << 16 being 0x100000, name 1 and name 0x100001 would both pack to 0x100001. Two
    // blocks of different programs would then share one buffer and overwrite each other.
    EXPECT_NE(first, second);
    EXPECT_NE(set.bufferName(first), set.bufferName(second));
    EXPECT_EQ(set.acquire(1, 16), first);
    // Looking a block up also notes the binding point it is wanted at, here 2 for the first and 3
    // for the second; the flush does the binding. A size that does not match, 32 in place of 16,
    // finds nothing and returns -1.
    EXPECT_EQ(set.find(1, 2, 16), first);
    EXPECT_EQ(set.find(0x100001, 3, 16), second);
    EXPECT_EQ(set.find(1, -1, 32), -1);
    installGlesCallCounter();
    resetGlesCallCounts();
    g_bindBufferBaseCalls = 0;
    set.flush();
    EXPECT_EQ(getGlesCallCount("glBufferData"), 2u); // both new records are dirty
    EXPECT_EQ(g_bindBufferBaseCalls, 2);
    const float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    ASSERT_TRUE(set.update(second, 0, value, sizeof(value)));
    // Only the block that was written becomes dirty, so the next flush uploads one buffer. The
    // binding points have not changed, so it binds none.
    EXPECT_TRUE(set.isDirty(second));
    EXPECT_FALSE(set.isDirty(first));
    resetGlesCallCounts();
    g_bindBufferBaseCalls = 0;
    set.flush();
    EXPECT_EQ(getGlesCallCount("glBufferData"), 1u);
    EXPECT_EQ(g_bindBufferBaseCalls, 0); // nothing moved
    // The same value again changes nothing; a value past the block is refused.
    ASSERT_TRUE(set.update(second, 0, value, sizeof(value)));
    EXPECT_FALSE(set.isDirty(second));
    // Sixteen bytes from offset 8 would end at 24 in a block of 16, so the update is refused as a
    // whole.
    EXPECT_FALSE(set.update(second, 8, value, sizeof(value)));
    // Unknown binding points bind again once they are known.
    set.resetBindings();
    // The two blocks trade their points, 3 and 2, after the record of bindings has been dropped.
    // Both have to be bound again although neither has new data.
    set.find(1, 3, 16);
    set.find(0x100001, 2, 16);
    g_bindBufferBaseCalls = 0;
    set.flush();
    EXPECT_EQ(g_bindBufferBaseCalls, 2);
    removeGlesCallCounter();
    set.release(false);
    EXPECT_EQ(set.size(), 0);
    // The counting function is taken out of the device's table, so nothing later in the device's
    // life calls through it.
    device->extensionTable().bindBufferBase = nullptr;
}

TEST(GlesShaderSourceTest, ACombinedSourceWithoutAFragmentSectionIsUnusable) {
    String rest;
    EXPECT_TRUE(
        extractShaderSection("FRAGMENT", String("#ifdef VERTEX\nvoid main(){}\n#endif\n"), &rest).empty());
    const String nested = extractShaderSection(
        "VERTEX", String("common\n#ifdef VERTEX\n#if 1\nx\n#endif\ny\n#endif\ntail\n"), &rest);
    // The inner #if raises the nesting, so its #endif does not end the section, and the one after
    // y does. The body keeps the line break that follows the #ifdef line, and the rest is the text
    // before and after joined together.
    EXPECT_EQ(nested, "\n#if 1\nx\n#endif\ny\n");
    EXPECT_EQ(rest, "common\n\ntail\n");
}

class GlesProgramCacheFixture : public Gles2DeviceFixture {
protected:
    void SetUp() override {
        // The path is set before the base class makes the device, because the cache is set up
        // along with it. Set later, the device would have started without this folder.
        setGlesProgramCacheDataPath(String(scratch.path.c_str()));
        Gles2DeviceFixture::SetUp();
        ASSERT_TRUE(isProgramBinaryCacheEnabled()) << "Mesa offers program binaries";
    }
    // Builds the program anew as a later run would, and draws with it.
    void buildAndDraw(bool expectUsable = true) {
        // The statistics are reset for each build, so a test reads the numbers of the last build
        // alone. The program is deleted at the end, which leaves the file on disk as the one thing
        // that carries over to the next build.
        getProgramBinaryCacheStats() = ProgramBinaryCacheStats();
        GlesGpuProgram* program = device->createGlesProgram(kUserProgram);
        ASSERT_EQ(program->isUsable(), expectUsable);
        gles_cases::Scene scene{*device, texture};
        gles_cases::plainState(*device);
        device->bindUserProgram(program);
        for (Colour& c : scene.colours) {
            c = {1.0f, 0.0f, 0.0f, 1.0f};
        }
        gles_cases::drawQuad(scene);
        for (const Rgba& pixel : readBack()) {
            ASSERT_TRUE(pixel.r == 0 && pixel.b == 255);
        }
        device->bindUserProgram(nullptr);
        delete program;
    }
    // Finds the entry by cutting the text as follows: the vertex section comes out first, the
    // fragment section out of what is left, and the remaining common text goes in front of both.
    // The path is formed from these two texts and variant 0, so any difference in the cutting
    // would name another file.
    std::string cacheFile() {
        String vertex = extractShaderSection("VERTEX", String(kUserProgram), nullptr);
        String rest;
        extractShaderSection("VERTEX", String(kUserProgram), &rest);
        String common;
        String fragment = extractShaderSection("FRAGMENT", rest, &common);
        return getProgramBinaryCachePath(common + vertex, common + fragment, 0).c_str();
    }
    GlesScratchFolder scratch;
};

// The cached binary takes the place of the link; the two shaders are still compiled for their attribute
// bindings.
TEST_F(GlesProgramCacheFixture, ASecondBuildLoadsTheProgramInPlaceOfTheLink) {
    buildAndDraw();
    EXPECT_EQ(getProgramBinaryCacheStats().compiled, 1);
    // The counter goes in after the first build, which had to compile and link. It sees only the
    // second one, where two compiles and no link are expected.
    installGlesCallCounter();
    resetGlesCallCounts();
    buildAndDraw();
    EXPECT_EQ(getProgramBinaryCacheStats().loaded, 1);
    EXPECT_EQ(getProgramBinaryCacheStats().compiled, 0);
    EXPECT_EQ(getGlesCallCount("glCompileShader"), 2u);
    EXPECT_EQ(getGlesCallCount("glLinkProgram"), 0u);
}

TEST_F(GlesProgramCacheFixture, ADamagedCacheFileIsIgnoredAndWrittenAgain) {
    buildAndDraw();
    const std::string path = cacheFile();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const off_t size = info.st_size;
    const struct {
        const char* name;
        std::function<void()> damage;
    } damages[] = {
        {"truncated", [&] { ASSERT_EQ(truncate(path.c_str(), size / 2), 0); }},
        {"corrupted",
         [&] {
             // Opened for update, the file keeps its length and sixteen bytes in its middle are
             // replaced. A check of the size alone would let this through, unlike the truncated
             // file, which has lost half of its bytes.
             FILE* file = std::fopen(path.c_str(), "r+b");
             std::fseek(file, size / 2, SEEK_SET);
             const char garbage[16] = "garbage-garbage";
             std::fwrite(garbage, 1, sizeof(garbage), file);
             std::fclose(file);
         }},
        {"foreign",
         [&] {
             FILE* file = std::fopen(path.c_str(), "wb");
             const uint32_t format = 0x12345678;
             std::fwrite(&format, sizeof(format), 1, file);
             std::fwrite("not a program", 1, 13, file);
             std::fclose(file);
         }},
    };
    // Each round ends with a good file: the damaged one is rejected once, the program is compiled,
    // and the file is written again at its full size. The last build loads it, which proves the
    // new file and prepares the next damage.
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.damage();
        buildAndDraw();
        EXPECT_EQ(getProgramBinaryCacheStats().rejected, 1);
        EXPECT_EQ(getProgramBinaryCacheStats().compiled, 1);
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, size);
        buildAndDraw();
        EXPECT_EQ(getProgramBinaryCacheStats().loaded, 1);
    }
}

// What stands in a cache entry's place is refused without being waited on or read: a named pipe (the
// watch lets a reader stuck in its open go on after a bound, and says so), a folder, a device.
TEST_F(GlesProgramCacheFixture, APipeAFolderOrADeviceInPlaceOfACacheFileIsRefusedAtOnce) {
    const std::string path = cacheFile();
    // Nothing has been built in this test yet, so the entry's folder is made here;
    // create_directories accepts one that exists already.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"named pipe", [&] { return mkfifo(path.c_str(), 0600) == 0; }},
        {"folder", [&] { return mkdir(path.c_str(), 0700) == 0; }},
        {"device", [&] { return symlink("/dev/null", path.c_str()) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away whatever the previous case left at the path. For a symbolic link this
        // removes the link and not the device it points to.
        std::filesystem::remove_all(path);
        ASSERT_TRUE(c.make());
        // The watch has to be running before the build, since a reader that opens the pipe would
        // block there. Its finish tells whether a reader was waiting.
        NamedPipeWatch watch(path);
        buildAndDraw();
        EXPECT_FALSE(watch.finish()) << "the cache's reader waited on the pipe";
        EXPECT_EQ(getProgramBinaryCacheStats().rejected, 1);
        EXPECT_EQ(getProgramBinaryCacheStats().compiled, 1);
    }
}

TEST_F(GlesProgramCacheFixture, AFullDiskOrAnUnwritableFolderNeverFailsADraw) {
    // The temporary file of the write is the full device: the write fails, the draw does not.
    ASSERT_EQ(symlink("/dev/full", (cacheFile() + ".tmp").c_str()), 0);
    buildAndDraw();
    EXPECT_EQ(getProgramBinaryCacheStats().writeFailures, 1);
    struct stat info {};
    // The cache writes to a temporary name first, so a failed write must leave nothing under the
    // final name. A partial entry there would be met by the next run.
    EXPECT_NE(stat(cacheFile().c_str(), &info), 0);
    // A cache folder that is a file cannot be written either.
    const std::string folder = getProgramBinaryCacheFolder().c_str();
    // Puts a plain file where the folder was, so no entry can be read or created below it. The
    // draw inside buildAndDraw still has to succeed, with one failed write recorded.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && touch '" + folder + "'").c_str()), 0);
    buildAndDraw();
    EXPECT_EQ(getProgramBinaryCacheStats().writeFailures, 1);
}

TEST_F(GlesProgramCacheFixture, AFogVariantHasItsOwnCacheFile) {
    const String base = getProgramBinaryCachePath(String("v"), String("f"), 0);
    // The texts are the same for each variant, so the variant's number alone has to change the
    // path. Otherwise a fog variant would load the binary of the base program, which has no fog in
    // it.
    for (int32_t variant = 1; variant < kGlesFogVariantCount; ++variant) {
        EXPECT_NE(getProgramBinaryCachePath(String("v"), String("f"), variant), base);
    }
}

TEST_F(Gles2DeviceFixture, AnEmptyDataPathTurnsTheCacheOffInsteadOfUsingTheWorkingFolder) {
    // The driver's support is asserted first. With it in place, the refusal below can be put down
    // to the empty path alone.
    ASSERT_NE(device->extensionTable().programBinary, nullptr);
    setGlesProgramCacheDataPath(String());
    EXPECT_FALSE(setupProgramBinaryCache());
    EXPECT_FALSE(isProgramBinaryCacheEnabled());
    EXPECT_TRUE(getProgramBinaryCacheFolder().empty());
    GlesScratchFolder scratch;
    setGlesProgramCacheDataPath(String(scratch.path.c_str()));
    EXPECT_TRUE(setupProgramBinaryCache());
    // The cache is turned off while the scratch folder still exists; the folder is removed when
    // the test function ends, and the cache must not go on pointing at it.
    disableProgramBinaryCache();
}

} // namespace vireo
