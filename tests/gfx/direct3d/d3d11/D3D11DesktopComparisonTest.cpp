// The Direct3D 11 device against the desktop OpenGL device in one test, both driven through the engine's
// device interface on the same Mesa driver:
// - the fixed-function scene of support/FixedFunctionTestScene.h (two lights, two combiner stages, linear
//   fog on the left half, exponential fog at two densities or exponential-squared fog on the right, alpha
//   test), drawn from the dynamic buffer and through immediate mode: each quarter within 2/255 per channel
//   on average, of many colours, with the alpha test's holes;
// - a stored material's pixel program patched for fog against the generated fixed-function pair: the same
//   fog in each mode at several depths, within 2/255 per channel;
// - culling: each cull mode, with and without inverted culling, keeps the faces desktop OpenGL keeps.
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "support/D3D11DeviceFixture.h"
#include "support/D3D11TestPrograms.h"
#include "support/FixedFunctionTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vireo {
namespace {

class D3D11DesktopComparisonTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        installD3D11ShaderBackEnd();
        installOpenGLShaderBackEnds();
        device->setViewport(0, 0, fixedscene::kSceneWidth, fixedscene::kSceneHeight);
    }
};

// ---- the fixed-function scene ----

struct ComparisonSceneCase {
    const char* name;
    bool immediate;
    fixedscene::SceneFog fog;
};

class D3D11SceneComparisonTest : public D3D11DesktopComparisonTest,
                                 public ::testing::WithParamInterface<ComparisonSceneCase> {};

TEST_P(D3D11SceneComparisonTest, TheLitTexturedFoggedAlphaTestedSceneMatchesDesktopOpenGLInEveryQuarter) {
    const ComparisonSceneCase& scene = GetParam();
    const fixedscene::SceneFrame direct3d = fixedscene::drawScene(*device, scene.immediate, scene.fog);
    fixedscene::SceneFrame desktop;
    fixedscene::drawOnDesktopOpenGL(
        device, [&](GraphicsDevice& gl) { desktop = fixedscene::drawScene(gl, scene.immediate, scene.fog); });
    fixedscene::expectSceneMatchesDesktopOpenGL(direct3d, desktop);
}

INSTANTIATE_TEST_SUITE_P(
    Fogs, D3D11SceneComparisonTest,
    ::testing::Values(ComparisonSceneCase{"DynamicBufferExponential", false, {2, 0.12f}},
                      ComparisonSceneCase{"ImmediateExponential", true, {2, 0.12f}},
                      ComparisonSceneCase{"DynamicBufferThinExponential", false, {2, 0.05f}},
                      ComparisonSceneCase{"DynamicBufferExponentialSquared", false, {3, 0.12f}}),
    [](const ::testing::TestParamInfo<ComparisonSceneCase>& info) { return std::string(info.param.name); });

// ---- culling ----

struct CullingCase {
    const char* name;
    fixedscene::SceneCulling culling;
};

void PrintTo(const CullingCase& culling, std::ostream* out) {
    *out << culling.name;
}

class D3D11CullingComparisonTest : public D3D11DesktopComparisonTest,
                                   public ::testing::WithParamInterface<CullingCase> {};

// The pixels of a frame that are not the clear colour.
size_t sceneCoverage(const fixedscene::SceneFrame& frame) {
    size_t covered = 0;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        const bool clear = std::abs(frame.rgba[i] - 26) <= 1 && std::abs(frame.rgba[i + 1] - 26) <= 1 &&
                           std::abs(frame.rgba[i + 2] - 38) <= 1;
        covered += clear ? 0 : 1;
    }
    return covered;
}

// The wall's faces wind as the engine's meshes do; each device culls the same faces of it for every cull
// mode and invert-culling flag, so the wall shows (or not) on both alike.
TEST_P(D3D11CullingComparisonTest, EachCullModeKeepsTheFacesDesktopOpenGLKeeps) {
    const fixedscene::SceneCulling& culling = GetParam().culling;
    const fixedscene::SceneFrame direct3d = fixedscene::drawScene(*device, false, {2, 0.12f}, culling);
    fixedscene::SceneFrame desktop;
    fixedscene::drawOnDesktopOpenGL(device, [&](GraphicsDevice& gl) {
        desktop = fixedscene::drawScene(gl, false, {2, 0.12f}, culling);
    });
    const size_t shown = sceneCoverage(desktop);
    const size_t all = static_cast<size_t>(fixedscene::kSceneWidth) * fixedscene::kSceneHeight;
    // The wall either fills most of the frame or is culled whole.
    EXPECT_TRUE(shown == 0 || shown > all / 2) << shown;
    // Alike up to the pixels along the wall's edges and the alpha test's holes.
    const size_t covered = sceneCoverage(direct3d);
    EXPECT_LE(std::max(covered, shown) - std::min(covered, shown), all / 100)
        << covered << " against " << shown;
    if (shown != 0) {
        fixedscene::expectSceneMatchesDesktopOpenGL(direct3d, desktop);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D11CullingComparisonTest,
                         ::testing::Values(CullingCase{"Back", {2, false}}, CullingCase{"Front", {1, false}},
                                           CullingCase{"BackInverted", {2, true}},
                                           CullingCase{"FrontInverted", {1, true}}),
                         [](const ::testing::TestParamInfo<CullingCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- a material's patched fog against the generated fog ----
//
// The generated vertex program fogs by the eye-space distance of the vertex, the fog patch of a stored
// vertex program by its clip-space depth. The two agree on screen-parallel quads seen through an identity
// view: the fixed-function pair draws quads of half-width kPatchedFogQuadScale at eye depth d through a
// projection that only widens x and y by 1 / kPatchedFogQuadScale (clip depth = eye depth), so the eye
// distance exceeds d by at most kPatchedFogQuadScale^2 / d, far below one step of 1/255 of fog; the material
// pair draws the same quads given in clip space.

constexpr float kPatchedFogQuadScale = 0.01f;
constexpr int kPatchedFogBands = 4;
const float kPatchedFogBandDepths[kPatchedFogBands] = {0.15f, 0.35f, 0.6f, 0.85f};
const float kPatchedFogQuadColour[3] = {0.9f, 0.2f, 0.1f};
const float kPatchedFogColour[3] = {0.2f, 0.4f, 0.8f};

struct PatchedFogCase {
    const char* name;
    int32_t mode;
    float start;
    float end;
    float density;
};

class D3D11PatchedFogTest : public D3D11DesktopComparisonTest,
                            public ::testing::WithParamInterface<PatchedFogCase> {
protected:
    void SetUp() override {
        D3D11DesktopComparisonTest::SetUp();
        RasterStateDesc bothFaces;
        bothFaces.cullMode = 0;
        device->setRasterState(device->createRasterState(bothFaces));
        Matrix4x4 identity;
        identity.setIdentity();
        device->setWorldMatrix(identity);
        device->setViewMatrix(identity);
        device->setFixedFunctionLighting(false, false, fixedscene::kSceneColorMaterialNone);
        const PatchedFogCase& fogCase = GetParam();
        FogRecord fog;
        fog.mode = fogCase.mode;
        fog.color = ColorRGBA{kPatchedFogColour[0], kPatchedFogColour[1], kPatchedFogColour[2], 1.0f};
        fog.start = fogCase.start;
        fog.end = fogCase.end;
        fog.density = fogCase.density;
        device->enableFog(fog);
    }

    // One vertical band of the target per depth, each a quad of the quad colour at its depth; the corners
    // in clip space are scaled by the scale given.
    fixedscene::SceneFrame drawBands(float scale) {
        device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        device->immediateBegin(kD3D11ImmediateQuads);
        device->immediateColor(kPatchedFogQuadColour[0], kPatchedFogQuadColour[1], kPatchedFogQuadColour[2],
                               1.0f);
        for (int band = 0; band < kPatchedFogBands; ++band) {
            const float x0 = (-1.0f + 2.0f * static_cast<float>(band) / kPatchedFogBands) * scale;
            const float x1 = (-1.0f + 2.0f * static_cast<float>(band + 1) / kPatchedFogBands) * scale;
            const float z = kPatchedFogBandDepths[band];
            device->immediateVertex(x0, -scale, z);
            device->immediateVertex(x1, -scale, z);
            device->immediateVertex(x1, scale, z);
            device->immediateVertex(x0, scale, z);
        }
        device->immediateEnd();
        fixedscene::SceneFrame frame;
        frame.rgba.resize(static_cast<size_t>(fixedscene::kSceneWidth) * fixedscene::kSceneHeight * 4);
        EXPECT_TRUE(
            device->readPixels(0, 0, fixedscene::kSceneWidth, fixedscene::kSceneHeight, frame.rgba.data()));
        return frame;
    }

    // The bands through the generated fixed-function pair.
    fixedscene::SceneFrame drawGenerated() {
        Matrix4x4 widen;
        widen.setIdentity();
        widen.at(0, 0) = 1.0f / kPatchedFogQuadScale;
        widen.at(1, 1) = 1.0f / kPatchedFogQuadScale;
        device->setProjectionMatrix(widen);
        return drawBands(kPatchedFogQuadScale);
    }

    // The bands through a stored pass-through pair, its pixel program patched for the fog.
    fixedscene::SceneFrame drawMaterial() {
        const std::unique_ptr<D3D11GpuProgram> vertex(createD3D11GpuProgram(
            String(d3d11test::storedProgramText("#d11v4", d3d11test::passThroughVertexProgram()).c_str())));
        const std::unique_ptr<D3D11GpuProgram> pixel(createD3D11GpuProgram(
            String(d3d11test::storedProgramText("#d11p4", d3d11test::colorPixelProgram()).c_str())));
        EXPECT_FALSE(vertex->failed);
        EXPECT_FALSE(pixel->failed);
        GpuProgramParameters empty;
        GpuProgram* programs[kShaderStageCount] = {nullptr, vertex.get(), pixel.get()};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, &empty, &empty};
        const uint8_t noValues[4] = {};
        const uint8_t* values[kShaderStageCount] = {nullptr, noValues, noValues};
        device->setGpuPrograms(programs, parameters, values);
        EXPECT_EQ(device->boundShader(kD3D11StagePixel), pixel->variant(GetParam().mode));
        const fixedscene::SceneFrame frame = drawBands(1.0f);
        GpuProgram* none[kShaderStageCount] = {};
        const GpuProgramParameters* noParameters[kShaderStageCount] = {};
        const uint8_t* noStageValues[kShaderStageCount] = {};
        device->setGpuPrograms(none, noParameters, noStageValues);
        return frame;
    }

    // The fog factor of the closed forms at a depth (1: no fog).
    float fogFactor(float depth) const {
        const PatchedFogCase& fogCase = GetParam();
        if (fogCase.mode == 1) {
            return std::clamp((fogCase.end - depth) / (fogCase.end - fogCase.start), 0.0f, 1.0f);
        }
        const float scaled = fogCase.density * depth;
        return fogCase.mode == 2 ? std::exp(-scaled) : std::exp(-scaled * scaled);
    }
};

TEST_P(D3D11PatchedFogTest, AStoredPixelProgramPatchedForFogDrawsTheFogOfTheGeneratedProgram) {
    const fixedscene::SceneFrame generated = drawGenerated();
    const fixedscene::SceneFrame material = drawMaterial();
    double difference = 0.0;
    for (size_t at = 0; at < generated.rgba.size(); at += 4) {
        for (size_t c = 0; c < 3; ++c) {
            difference +=
                std::abs(static_cast<int>(generated.rgba[at + c]) - static_cast<int>(material.rgba[at + c]));
        }
    }
    EXPECT_LE(difference / (static_cast<double>(fixedscene::kSceneWidth) * fixedscene::kSceneHeight * 3.0),
              2.0);
    // Each band's middle shows the closed-form fog of its depth in both frames, and the bands differ, so the
    // comparison above is one of fog.
    for (int band = 0; band < kPatchedFogBands; ++band) {
        const size_t x =
            static_cast<size_t>((2 * band + 1) * fixedscene::kSceneWidth / (2 * kPatchedFogBands));
        const size_t at =
            (static_cast<size_t>(fixedscene::kSceneHeight / 2) * fixedscene::kSceneWidth + x) * 4;
        const float factor = fogFactor(kPatchedFogBandDepths[band]);
        for (size_t c = 0; c < 3; ++c) {
            const float expected =
                (kPatchedFogQuadColour[c] * factor + kPatchedFogColour[c] * (1.0f - factor)) * 255.0f;
            EXPECT_NEAR(generated.rgba[at + c], expected, 2.0f) << "band " << band << " channel " << c;
            EXPECT_NEAR(material.rgba[at + c], expected, 2.0f) << "band " << band << " channel " << c;
        }
    }
    EXPECT_GT(std::abs(fogFactor(kPatchedFogBandDepths[0]) -
                       fogFactor(kPatchedFogBandDepths[kPatchedFogBands - 1])),
              0.2f);
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D11PatchedFogTest,
                         ::testing::Values(PatchedFogCase{"Linear", 1, 0.1f, 1.2f, 0.0f},
                                           PatchedFogCase{"Exponential", 2, 0.0f, 0.0f, 1.5f},
                                           PatchedFogCase{"ThinExponential", 2, 0.0f, 0.0f, 0.6f},
                                           PatchedFogCase{"ExponentialSquared", 3, 0.0f, 0.0f, 1.5f}),
                         [](const ::testing::TestParamInfo<PatchedFogCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo
