#pragma once
// The fixed-function test scene the Direct3D devices are compared with desktop OpenGL on, drawn through
// the engine's device interface and its shader back end: a sloping wall of quads lit by a directional and a
// point light, textured through two combiner stages (a texture modulating the lit colour, then a second
// texture at scale two), fogged linearly on its left half and exponentially (at a density, or squared) on
// its right, and alpha-tested against the first texture's alpha. The wall is drawn from the device's
// dynamic buffer or through immediate mode.
//
// Also here: the same scene drawn by a desktop OpenGL device made for the purpose into a framebuffer of the
// scene's size (the device under test stays installed and keeps its capabilities), and the comparison of
// one quarter of two frames.

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "host/GlContext.h"
#include "math/VertexInputBindings.h"
#include "platform/GlBootstrap.h"
#include "system/CrashFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::fixedscene {

inline constexpr int32_t kSceneWidth = 160;
inline constexpr int32_t kSceneHeight = 120;

// Combiner words: operation, sources and scale (the sources' kinds: previous, texture, constant, primary).
inline constexpr uint32_t kSourcePrevious = 0;
inline constexpr uint32_t kSourceTexture = 1;
inline constexpr uint32_t kSourcePrimary = 3;
inline constexpr uint32_t kOperationSelect = 0;
inline constexpr uint32_t kOperationModulate = 1;

inline uint32_t combinerWord(uint32_t operation, uint32_t source0, uint32_t source1, uint32_t scale) {
    return source1 | operation << 8 | source0 << 16 | scale << 24;
}

// The engine's "greater" comparison.
inline constexpr int32_t kComparisonGreater = 5;
// The engine's light types (of DeviceLightRecord) and its colour-material mode of none.
inline constexpr int32_t kSceneLightDirectional = 1;
inline constexpr int32_t kSceneLightPoint = 2;
inline constexpr int32_t kSceneColorMaterialNone = 0;

// The wall: from (y -2.6, z -2.5) at the bottom of the view up to (y 12.5, z -12.5), wider than the view.
inline constexpr int kCells = 8;
inline constexpr float kWallHalfWidth = 18.0f;
inline constexpr float kBottomY = -2.6f;
inline constexpr float kBottomZ = -2.5f;
inline constexpr float kTopY = 12.5f;
inline constexpr float kTopZ = -12.5f;

// The fog of the wall's right half (the left half is fogged linearly from 3 to 14).
struct SceneFog {
    int32_t rightMode = 2;
    float rightDensity = 0.12f;
};

struct SceneFrame {
    std::vector<uint8_t> rgba; // rows from the bottom, red-green-blue-alpha bytes
};

// One vertex of the wall as the dynamic buffer lays out its channels: position, normal, colour bytes and
// the coordinates of the two stages.
struct WallVertex {
    float position[3];
    float normal[3];
    uint8_t colour[4];
    float texCoord0[2];
    float texCoord1[2];
};
inline constexpr uint32_t kWallChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) |
                                          (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0) |
                                          (1u << kVertexChannelTexCoord1);
inline constexpr uint32_t kQuadTopology = 2;

// The wall's quads whose x lies on one side of the middle, each cell textured over the whole texture.
inline std::vector<WallVertex> wallHalf(bool left) {
    const float slopeY = kTopY - kBottomY;
    const float slopeZ = kTopZ - kBottomZ;
    const float length = std::sqrt(slopeY * slopeY + slopeZ * slopeZ);
    std::vector<WallVertex> vertices;
    for (int row = 0; row < kCells; ++row) {
        for (int column = 0; column < kCells / 2; ++column) {
            const int cell = left ? column : column + kCells / 2;
            const float x0 = -kWallHalfWidth + 2.0f * kWallHalfWidth * static_cast<float>(cell) / kCells;
            const float x1 = -kWallHalfWidth + 2.0f * kWallHalfWidth * static_cast<float>(cell + 1) / kCells;
            const float t0 = static_cast<float>(row) / kCells;
            const float t1 = static_cast<float>(row + 1) / kCells;
            const float corners[4][4] = {
                {x0, t0, 0.0f, 0.0f}, {x1, t0, 1.0f, 0.0f}, {x1, t1, 1.0f, 1.0f}, {x0, t1, 0.0f, 1.0f}};
            for (const auto& corner : corners) {
                vertices.push_back({{corner[0], kBottomY + slopeY * corner[1], kBottomZ + slopeZ * corner[1]},
                                    {0.0f, -slopeZ / length, slopeY / length},
                                    {255, 255, 255, 255},
                                    {corner[2], corner[3]},
                                    {corner[2], corner[3]}});
            }
        }
    }
    return vertices;
}

// Half of the wall drawn from the device's dynamic buffer as the engine draws meshes, or through immediate
// mode.
inline void drawWallHalf(GraphicsDevice& device, bool left, bool immediate) {
    const std::vector<WallVertex> vertices = wallHalf(left);
    if (immediate) {
        device.immediateBegin(kQuadTopology);
        for (const WallVertex& v : vertices) {
            device.immediateNormal(v.normal[0], v.normal[1], v.normal[2]);
            device.immediateColor(v.colour[0] / 255.0f, v.colour[1] / 255.0f, v.colour[2] / 255.0f,
                                  v.colour[3] / 255.0f);
            device.immediateTexCoord(0, v.texCoord0[0], v.texCoord0[1], 0.0f);
            device.immediateTexCoord(1, v.texCoord1[0], v.texCoord1[1], 0.0f);
            device.immediateVertex(v.position[0], v.position[1], v.position[2]);
        }
        device.immediateEnd();
        return;
    }
    VertexInputBindings bindings;
    for (int channel : {kVertexChannelPosition, kVertexChannelNormal, kVertexChannelColor,
                        kVertexChannelTexCoord0, kVertexChannelTexCoord1}) {
        bindings.bind(channel, vertexInputDefaultSlot(channel));
    }
    DynamicVertexBuffer* dynamic = device.getDynamicVertexBuffer();
    ASSERT_NE(dynamic, nullptr);
    void* data = nullptr;
    uint16_t* indices = nullptr;
    const auto count = static_cast<uint32_t>(vertices.size());
    ASSERT_TRUE(dynamic->getChunk(kWallChannels, count, 0, kQuadTopology, &data, &indices));
    ASSERT_EQ(dynamic->stride, sizeof(WallVertex));
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(WallVertex));
    dynamic->releaseChunk(count, 0);
    dynamic->drawChunk(bindings);
}

// A texture of the given RGBA texels, filtered bilinearly and clamped.
inline TextureId uploadScene(GraphicsDevice& device, const std::vector<uint8_t>& texels, int32_t size) {
    const TextureId id = device.createTextureId();
    device.uploadTexture2D(id, 2, texels.data(), static_cast<int32_t>(texels.size()), size, size,
                           kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device.setTextureParams(id, 2, 1, 1, 1, false, 0);
    return id;
}

// A 4 x 4 checker of warm and cool texels, a quarter of them nearly transparent in a diagonal pattern.
inline std::vector<uint8_t> firstTexels() {
    std::vector<uint8_t> texels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool warm = ((x + y) & 1) == 0;
            texels.push_back(warm ? 230 : 90);
            texels.push_back(warm ? 160 : 200);
            texels.push_back(warm ? 70 : 240);
            texels.push_back((x + 3 * y) % 4 == 0 ? 40 : 255);
        }
    }
    return texels;
}

// A 2 x 2 texture of mid-greys tinted apart, so that the second stage's scale of two keeps the brightness.
inline std::vector<uint8_t> secondTexels() {
    return {128, 110, 96, 255, 100, 128, 118, 255, 120, 120, 140, 255, 96, 104, 128, 255};
}

// The faces a scene drawing culls: the raster state's cull mode (0 none, 1 front, 2 back) and the device's
// invert-culling flag.
struct SceneCulling {
    int32_t cullMode = 0;
    bool invertCulling = false;
};

// The render states, transforms and lights of the scene.
inline void setSceneState(GraphicsDevice& device, const SceneCulling& culling = {}) {
    RasterStateDesc faces;
    faces.cullMode = culling.cullMode;
    device.setRasterState(device.createRasterState(faces));
    device.setInvertCulling(culling.invertCulling);
    DepthStateDesc depth;
    depth.depthFunction = 4;
    device.setDepthState(device.createDepthState(depth));
    BlendStateDesc alphaTested;
    alphaTested.alphaTest = kComparisonGreater;
    device.setBlendState(device.createBlendState(alphaTested), 0.5f);

    Matrix4x4 identity;
    identity.setIdentity();
    device.setWorldMatrix(identity);
    device.setViewMatrix(identity);
    Matrix4x4 projection;
    projection.setPerspective(90.0f, static_cast<float>(kSceneWidth) / kSceneHeight, 1.0f, 40.0f);
    // Direct3D 9 puts pixel centres on whole coordinates, half a pixel from OpenGL's: on a device that says
    // so the wall is moved half a pixel left and up in clip space, as the engine moves its pixel-exact
    // draws, so that both devices sample the same points.
    if (device.hasHalfTexelOffset != 0) {
        const float sx = 1.0f / static_cast<float>(kSceneWidth);
        const float sy = 1.0f / static_cast<float>(kSceneHeight);
        for (int c = 0; c < 4; ++c) {
            projection.at(0, c) -= projection.at(3, c) * sx;
            projection.at(1, c) += projection.at(3, c) * sy;
        }
    }
    device.setProjectionMatrix(projection);

    device.setFixedFunctionLighting(true, false, kSceneColorMaterialNone);
    device.setMaterial(ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f}, ColorRGBA{0.9f, 0.8f, 0.7f, 1.0f},
                       ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, ColorRGBA{0.05f, 0.03f, 0.0f, 0.0f}, 1.0f);
    device.setAmbient(ColorRGBA{0.15f, 0.15f, 0.2f, 1.0f});
    DeviceLightRecord directional{};
    directional.type = kSceneLightDirectional;
    directional.position = {0.3f, -0.6f, -0.7f};
    directional.color = {0.6f, 0.55f, 0.5f, 1.0f};
    device.setLight(0, directional);
    DeviceLightRecord point{};
    point.type = kSceneLightPoint;
    point.position = {2.0f, 1.0f, -5.0f};
    point.color = {0.5f, 0.6f, 0.9f, 1.0f};
    point.range = 100.0f;
    point.quadraticAttenuation = 0.04f;
    device.setLight(1, point);
    device.disableLights(2);
}

// Draws the scene on the device through its interface and its shader back end, and reads the frame back.
inline SceneFrame drawScene(GraphicsDevice& device, bool immediate, const SceneFog& sceneFog = {},
                            const SceneCulling& culling = {}) {
    setSceneState(device, culling);
    const TextureId first = uploadScene(device, firstTexels(), 4);
    const TextureId second = uploadScene(device, secondTexels(), 2);
    PropertySheet sheet;
    const int32_t firstName = NameId("_SceneFirst").id;
    const int32_t secondName = NameId("_SceneSecond").id;
    sheet.setTexture(firstName, first, 2, 4.0f, 4.0f);
    sheet.setTexture(secondName, second, 2, 2.0f, 2.0f);
    TextureStage stages[2];
    stages[0].textureProperty = firstName;
    stages[0].colorCombiner = combinerWord(kOperationModulate, kSourceTexture, kSourcePrimary, 1);
    stages[0].alphaCombiner = combinerWord(kOperationModulate, kSourceTexture, kSourcePrimary, 1);
    stages[1].textureProperty = secondName;
    stages[1].colorCombiner = combinerWord(kOperationModulate, kSourceTexture, kSourcePrevious, 2);
    stages[1].alphaCombiner = combinerWord(kOperationSelect, kSourcePrevious, kSourcePrevious, 1);
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(&device);
    EXPECT_NE(backEnd, nullptr);
    GpuProgram* program = backEnd != nullptr
                              ? backEnd->createFixedFunctionProgram(&device, 2, stages, &sheet, true, false)
                              : nullptr;
    EXPECT_NE(program, nullptr);

    device.beginFrame();
    device.clear(1 | 2, ColorRGBA{0.1f, 0.1f, 0.15f, 1.0f}, 1.0f, 0);
    if (program != nullptr) {
        backEnd->setFixedFunctionProgram(&device, program, &sheet);
    }
    FogRecord fog;
    fog.color = {0.5f, 0.6f, 0.7f, 1.0f};
    fog.start = 3.0f;
    fog.end = 14.0f;
    fog.density = sceneFog.rightDensity;
    fog.mode = 1;
    device.enableFog(fog);
    drawWallHalf(device, true, immediate);
    fog.mode = sceneFog.rightMode;
    device.enableFog(fog);
    drawWallHalf(device, false, immediate);
    device.disableFog();
    device.setInvertCulling(false);
    device.endFrame();

    SceneFrame frame;
    frame.rgba.resize(static_cast<size_t>(kSceneWidth) * kSceneHeight * 4);
    EXPECT_TRUE(device.readPixels(0, 0, kSceneWidth, kSceneHeight, frame.rgba.data()));
    if (program != nullptr) {
        backEnd->destroyFixedFunctionProgram(&device, program);
    }
    device.deleteTexture(first);
    device.deleteTexture(second);
    return frame;
}

// One quarter (bit 1: the right half, bit 0: the upper half) of a frame against the same quarter of
// another: the mean absolute difference of the colour channels, and the number of distinct colours.
struct QuarterComparison {
    double meanDifference = 0.0;
    size_t colours = 0;
};

inline QuarterComparison compareQuarter(const SceneFrame& frame, const SceneFrame& reference, int quarter) {
    const int32_t x0 = (quarter & 2) != 0 ? kSceneWidth / 2 : 0;
    const int32_t y0 = (quarter & 1) != 0 ? kSceneHeight / 2 : 0;
    double difference = 0.0;
    std::vector<uint32_t> colours;
    for (int32_t y = y0; y < y0 + kSceneHeight / 2; ++y) {
        for (int32_t x = x0; x < x0 + kSceneWidth / 2; ++x) {
            const size_t at = (static_cast<size_t>(y) * kSceneWidth + x) * 4;
            for (size_t c = 0; c < 3; ++c) {
                difference +=
                    std::abs(static_cast<int>(frame.rgba[at + c]) - static_cast<int>(reference.rgba[at + c]));
            }
            colours.push_back(static_cast<uint32_t>(frame.rgba[at]) << 16 |
                              static_cast<uint32_t>(frame.rgba[at + 1]) << 8 | frame.rgba[at + 2]);
        }
    }
    std::sort(colours.begin(), colours.end());
    QuarterComparison result;
    result.meanDifference = difference / (static_cast<double>(kSceneWidth / 2) * (kSceneHeight / 2) * 3.0);
    result.colours = static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
    return result;
}

// Runs draw on a desktop OpenGL device made for the purpose, rendering into a framebuffer of the scene's
// size; afterwards the installed device is installed again with its capabilities. Draw gets the desktop
// device.
template <typename Draw> void drawOnDesktopOpenGL(GraphicsDevice* installed, Draw&& draw) {
    const GraphicsCaps installedCaps = getGraphicsCaps();
    clearStartupErrors();
    EXPECT_TRUE(host::isGlAvailable());
    setGlProbeContextCreator(&createGlProbeContext);
    GraphicsDevice* desktop = createOpenGLGraphicsDevice();
    EXPECT_NE(desktop, nullptr) << getStartupErrors().c_str();
    if (desktop != nullptr) {
        const GlFunctionTable& gl = getGlFunctionTable();
        uint32_t framebuffer = 0;
        uint32_t renderbuffers[2] = {};
        gl.genRenderbuffers(2, renderbuffers);
        gl.bindRenderbuffer(0x8D41, renderbuffers[0]);
        gl.renderbufferStorage(0x8D41, 0x8058, kSceneWidth, kSceneHeight);
        gl.bindRenderbuffer(0x8D41, renderbuffers[1]);
        gl.renderbufferStorage(0x8D41, 0x88F0, kSceneWidth, kSceneHeight);
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(0x8D40, framebuffer);
        gl.framebufferRenderbuffer(0x8D40, 0x8CE0, 0x8D41, renderbuffers[0]);
        gl.framebufferRenderbuffer(0x8D40, 0x821A, 0x8D41, renderbuffers[1]);
        EXPECT_EQ(gl.checkFramebufferStatus(0x8D40), 0x8CD5u);
        setGlBackBufferFramebuffer(framebuffer);
        desktop->setScreenSize(kSceneWidth, kSceneHeight);
        desktop->setViewport(0, 0, kSceneWidth, kSceneHeight);
        setGraphicsDevice(desktop);
        draw(*desktop);
        setGraphicsDevice(installed);
        gl.bindFramebuffer(0x8D40, 0);
        gl.deleteFramebuffers(1, &framebuffer);
        gl.deleteRenderbuffers(2, renderbuffers);
        VIREO_DELETE(desktop, kMemLabelGfxDevice);
    }
    setGlBackBufferFramebuffer(0);
    setGlProbeContextCreator(nullptr);
    destroyGlBootstrap();
    clearStartupErrors();
    getGraphicsCaps() = installedCaps;
}

// The scene on the device under test against the same scene on desktop OpenGL: each quarter within 2/255
// per channel on average and of many colours, and the alpha test's holes in both frames.
inline void expectSceneMatchesDesktopOpenGL(const SceneFrame& tested, const SceneFrame& desktop) {
    ASSERT_EQ(desktop.rgba.size(), tested.rgba.size());

    for (int quarter = 0; quarter < 4; ++quarter) {
        const QuarterComparison got = compareQuarter(tested, desktop, quarter);
        const QuarterComparison reference = compareQuarter(desktop, desktop, quarter);
        EXPECT_LE(got.meanDifference, 2.0) << "quarter " << quarter;
        // The wall's lit texels, the fog's gradient and the alpha test's holes give many colours.
        EXPECT_GT(reference.colours, 50u) << "quarter " << quarter;
        EXPECT_GT(got.colours, 50u) << "quarter " << quarter;
    }
    // The alpha test leaves the cleared colour in the holes of both frames.
    size_t holes[2] = {};
    const SceneFrame* frames[2] = {&tested, &desktop};
    for (int i = 0; i < 2; ++i) {
        for (size_t at = 0; at < frames[i]->rgba.size(); at += 4) {
            const uint8_t* p = &frames[i]->rgba[at];
            holes[i] += p[0] == 26 && p[1] == 26 && p[2] == 38 ? 1 : 0;
        }
    }
    EXPECT_GT(holes[1], static_cast<size_t>(kSceneWidth * kSceneHeight / 20));
    EXPECT_GT(holes[0], static_cast<size_t>(kSceneWidth * kSceneHeight / 20));
}

} // namespace vireo::fixedscene
