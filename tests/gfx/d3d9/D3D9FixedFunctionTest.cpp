// The Direct3D 9 device's transform, lighting, fog and scissor setters and its native fixed-function path
// over the host layer: the key's texture unit count; the texture-matrix kinds (a translated 2D matrix moved
// to the third column, a projective one, a cube texture), the coordinate sources in the key; ambient colour
// set twice; lights stored in view space (a spot with its position, a directional light with none); the
// projection sent with view-space z turned over and aligned to OpenGL's pixel centres; an unchanged
// invert-projection flag; fog states sent only
// on change; scissor flag and rectangle; immediate draws: lights going from 3 to 1, an unchanged
// colour-material mode, the defaults after a reset, a lit, fogged immediate quad read back against the
// formula, and a quad covering the pixels whose centres OpenGL puts inside it.
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vireo {

// Named, so that the unity build's other test files keep their own helpers.
namespace fixed_function_device {

using namespace host;

constexpr int32_t kFogLinear = 1;
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimensionCube = 4;

Matrix4x4 identity() {
    Matrix4x4 m;
    m.setIdentity();
    return m;
}

class D3D9FixedFunctionTest : public D3D9DeviceFixture {
protected:
    uint32_t keyBits(uint32_t first, uint32_t count) { return device->fixedFunctionKey().bits(first, count); }
    size_t countStates(uint32_t state) {
        size_t count = 0;
        for (const auto& [sent, value] : sentStates()) {
            count += sent == state ? 1 : 0;
        }
        return count;
    }
};

TEST_F(D3D9FixedFunctionTest, TextureMatricesAreClassifiedAndATranslationMovesToTheThirdColumn) {
    Matrix4x4 translated = identity();
    translated.m[12] = 0.25f;
    translated.m[13] = 0.5f;
    device->setTextureTransform(0, kDimension2D, kTexGenNone, false, translated);
    EXPECT_EQ(keyBits(kFixedKeyTextureMatrixFirst, 2), kFixedMatrixAffine2);
    const Matrix4x4& stored = device->stateBlock.textureStages[0].matrix;
    EXPECT_EQ(stored.m[8], 0.25f);
    EXPECT_EQ(stored.m[9], 0.5f);

    Matrix4x4 projective = identity();
    projective.m[11] = 1.0f;
    device->setTextureTransform(1, kDimension2D, kTexGenNone, false, projective);
    EXPECT_EQ(keyBits(kFixedKeyTextureMatrixFirst + 2, 2), kFixedMatrixProjective);
    EXPECT_EQ(device->projectiveUnits(), 1u << 1);

    device->setTextureTransform(2, kDimensionCube, kTexGenCubeReflection, false, projective);
    EXPECT_EQ(keyBits(kFixedKeyTextureMatrixFirst + 4, 2), kFixedMatrixThreeComponent);
    EXPECT_EQ(keyBits(kFixedKeyTexCoordSourceFirst + 6, 3), kFixedSourceCubeReflection);

    device->setTextureTransform(1, kDimension2D, kTexGenNone, true, identity());
    EXPECT_EQ(keyBits(kFixedKeyTextureMatrixFirst + 2, 2), kFixedMatrixIdentity);
    EXPECT_EQ(device->projectiveUnits() & (1u << 1), 0u);
}

TEST_F(D3D9FixedFunctionTest, TheKeysTextureUnitCountOnlyGrowsWithTheUnitsBound) {
    constexpr int32_t kPixelKind = 2;
    const float noBias = std::numeric_limits<float>::infinity();
    device->setTexture(kPixelKind, 5, 5, 0, kDimension2D, noBias);
    EXPECT_EQ(keyBits(kFixedKeyStageCountFirst, 4), 6u);
    device->setTexture(kPixelKind, 3, 3, 0, kDimension2D, noBias);
    EXPECT_EQ(keyBits(kFixedKeyStageCountFirst, 4), 6u);
    // Units past the eight fixed-function stages leave it alone.
    device->setTexture(kPixelKind, 12, 12, 0, kDimension2D, noBias);
    EXPECT_EQ(keyBits(kFixedKeyStageCountFirst, 4), 6u);
}

TEST_F(D3D9FixedFunctionTest, LightsAreStoredInViewSpace) {
    Matrix4x4 view = identity();
    view.m[12] = 1.0f; // one unit along x
    view.m[13] = -2.0f;
    device->setViewMatrix(view);
    DeviceLightRecord spot{};
    spot.type = kFixedLightSpot;
    spot.position = {1.0f, 2.0f, 3.0f};
    spot.spotDirection = {0.0f, 0.0f, -1.0f};
    spot.color = {1.0f, 1.0f, 1.0f, 1.0f};
    spot.spotAngle = 30.0f;
    device->setLight(0, spot);
    DeviceLightRecord directional{};
    directional.type = kFixedLightDirectional;
    directional.position = {0.0f, -1.0f, 0.0f};
    device->setLight(1, directional);
    const FixedFunctionLightRecord& s = device->fixedFunctionLights().lights[0];
    EXPECT_EQ(s.position[0], 2.0f);
    EXPECT_EQ(s.position[1], 0.0f);
    EXPECT_EQ(s.position[2], 3.0f);
    EXPECT_EQ(s.position[3], 1.0f);
    EXPECT_EQ(s.direction[2], -1.0f);
    EXPECT_EQ(s.direction[3], 0.0f);
    const FixedFunctionLightRecord& d = device->fixedFunctionLights().lights[1];
    for (float component : d.position) {
        EXPECT_EQ(component, 0.0f);
    }
    EXPECT_EQ(d.direction[1], -1.0f);
}

TEST_F(D3D9FixedFunctionTest, TheSameAmbientTwiceChangesNothingAndAmbientIsClampedForTheEmulation) {
    device->setAmbient(ColorRGBA{2.0f, 0.5f, -1.0f, 1.0f});
    EXPECT_EQ(device->fixedFunctionLights().clampedAmbient[0], 1.0f);
    EXPECT_EQ(device->fixedFunctionLights().clampedAmbient[2], 0.0f);
    EXPECT_EQ(device->fixedFunctionLights().ambient[0], 2.0f);
    device->stateBlock.ambient = ColorRGBA{};
    device->setAmbient(ColorRGBA{2.0f, 0.5f, -1.0f, 1.0f});
    // The second call left even the base's copy alone.
    EXPECT_EQ(device->stateBlock.ambient.r, 0.0f);
}

TEST_F(D3D9FixedFunctionTest, TheProjectionIsSentWithViewSpaceZTurnedOverAndAnUnchangedFlipSendsNothing) {
    Matrix4x4 projection = identity();
    projection.m[10] = 0.5f;
    projection.m[11] = 1.0f;
    record();
    device->setProjectionMatrix(projection);
    EXPECT_EQ(recorded(D3D9Call::SetTransform).size(), 1u);
    D3DMATRIX sent{};
    ASSERT_EQ(native->GetTransform(D3DTS_PROJECTION, &sent), D3D_OK);
    const Matrix4x4 adjusted = alignedToPixelCentres(*device->getDeviceProjectionMatrix());
    for (int i = 0; i < 16; ++i) {
        const float expected = i >= 8 && i < 12 ? -adjusted.m[i] : adjusted.m[i];
        EXPECT_EQ((&sent.m[0][0])[i], expected) << i;
    }
    EXPECT_EQ(device->getProjectionMatrix()->m[10], 0.5f);
    record();
    device->setInvertProjectionMatrix(false);
    EXPECT_TRUE(getD3D9CallRecords().empty());
}

TEST_F(D3D9FixedFunctionTest, FogStatesAreSentOnlyWhenTheyChange) {
    FogRecord fog;
    fog.mode = kFogLinear;
    fog.color = {1.0f, 0.0f, 0.0f, 1.0f};
    fog.start = 1.0f;
    fog.end = 9.0f;
    record();
    device->enableFog(fog);
    EXPECT_EQ(native->renderState(D3DRS_FOGTABLEMODE), D3DFOG_LINEAR);
    EXPECT_EQ(native->renderState(D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(native->renderState(D3DRS_FOGCOLOR), 0xFFFF0000u);
    EXPECT_EQ(std::bit_cast<float>(native->renderState(D3DRS_FOGEND)), 9.0f);
    record();
    fog.end = 10.0f;
    device->enableFog(fog);
    EXPECT_EQ(sentStates(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{D3DRS_FOGEND, std::bit_cast<uint32_t>(10.0f)}}));
    device->disableFog();
    EXPECT_EQ(native->renderState(D3DRS_FOGENABLE), 0u);
}

TEST_F(D3D9FixedFunctionTest, ScissorIsFlaggedAndTheRectangleSentAsCorners) {
    device->setScissorRect(10, 20, 30, 40);
    EXPECT_TRUE(device->isScissorEnabled());
    EXPECT_EQ(native->renderState(D3DRS_SCISSORTESTENABLE), 1u);
    RECT rect{};
    ASSERT_EQ(native->GetScissorRect(&rect), D3D_OK);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 60);
    int32_t out[4] = {};
    device->getScissorRect(out);
    EXPECT_EQ(out[2], 30);
    device->disableScissor();
    EXPECT_FALSE(device->isScissorEnabled());
    EXPECT_EQ(native->renderState(D3DRS_SCISSORTESTENABLE), 0u);
}

// ---- immediate draws through the native fixed function ----

class D3D9ImmediateFixedFunctionTest : public D3D9FixedFunctionTest {
protected:
    void drawQuad() {
        RasterStateDesc bothFaces;
        bothFaces.cullMode = 0;
        device->setRasterState(device->createRasterState(bothFaces));
        device->beginFrame();
        device->immediateBegin(kD3D9ImmediateQuadKind);
        device->immediateNormal(0.0f, 0.0f, 1.0f);
        device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f},
                                   std::pair{-1.0f, 1.0f}}) {
            device->immediateVertex(x, y, -5.0f);
        }
        device->immediateEnd();
        device->endFrame();
    }
    void setLights(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            DeviceLightRecord light{};
            light.type = kFixedLightDirectional;
            light.position = {0.0f, 0.0f, -1.0f};
            light.color = {0.25f, 0.25f, 0.25f, 1.0f};
            device->setLight(i, light);
        }
        device->disableLights(count);
    }
    size_t lightEnables(uint32_t value) {
        size_t count = 0;
        for (const std::vector<uint32_t>& call : recorded(D3D9Call::LightEnable)) {
            count += call[1] == value ? 1 : 0;
        }
        return count;
    }
};

TEST_F(D3D9ImmediateFixedFunctionTest, FewerLightsSwitchOffTheRestAndTheKeptOneIsResentWithoutEnabling) {
    device->setFixedFunctionLighting(true, false, kFixedColorMaterialNone);
    setLights(3);
    drawQuad();
    record();
    setLights(1);
    drawQuad();
    EXPECT_EQ(lightEnables(0), 2u);
    EXPECT_EQ(lightEnables(1), 0u);
    EXPECT_EQ(recorded(D3D9Call::SetLight).size(), 1u);
    int32_t enabled = 0;
    ASSERT_EQ(native->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 1);
    ASSERT_EQ(native->GetLightEnable(2, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 0);
}

TEST_F(D3D9ImmediateFixedFunctionTest, AnUnchangedColourMaterialModeSendsNoMaterialSources) {
    device->setFixedFunctionLighting(true, false, kFixedColorMaterialAmbientDiffuse);
    drawQuad();
    EXPECT_EQ(native->renderState(D3DRS_DIFFUSEMATERIALSOURCE), D3DMCS_COLOR1);
    EXPECT_EQ(native->renderState(D3DRS_EMISSIVEMATERIALSOURCE), D3DMCS_MATERIAL);
    record();
    drawQuad();
    EXPECT_EQ(countStates(D3DRS_DIFFUSEMATERIALSOURCE), 0u);
    EXPECT_EQ(countStates(D3DRS_COLORVERTEX), 0u);
}

TEST_F(D3D9ImmediateFixedFunctionTest, AfterAResetWithoutADeviceTheNextDrawSendsTheDefaultsFirst) {
    device->deviceLost = 1;
    device->resetStateCaches();
    device->deviceLost = 0;
    record();
    drawQuad();
    // The defaults: the negated-z view, every light off, lighting off, each stage on its own coordinates.
    D3DMATRIX view{};
    ASSERT_EQ(native->GetTransform(D3DTS_VIEW, &view), D3D_OK);
    EXPECT_EQ(view.m[2][2], -1.0f);
    EXPECT_EQ(lightEnables(0), 8u);
    EXPECT_EQ(native->renderState(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(native->textureStageState(7, D3DTSS_TEXCOORDINDEX), 7u);
}

TEST_F(D3D9ImmediateFixedFunctionTest, ALitFoggedImmediateQuadMatchesTheFormula) {
    // A white directional light straight down the view axis on a quad facing the eye, 5 units away.
    Matrix4x4 projection;
    projection.setPerspective(90.0f, 160.0f / 120.0f, 1.0f, 10.0f);
    device->setProjectionMatrix(projection);
    device->setViewMatrix(identity());
    device->setFixedFunctionLighting(true, false, kFixedColorMaterialNone);
    const ColorRGBA diffuse{0.8f, 0.6f, 0.4f, 1.0f};
    const ColorRGBA ambient{0.5f, 0.5f, 0.5f, 1.0f};
    device->setMaterial(ambient, diffuse, ColorRGBA{}, ColorRGBA{0.1f, 0.0f, 0.0f, 0.0f}, 0.5f);
    device->setAmbient(ColorRGBA{0.2f, 0.2f, 0.2f, 1.0f});
    DeviceLightRecord light{};
    light.type = kFixedLightDirectional;
    light.position = {0.0f, 0.0f, -1.0f};
    light.color = {0.5f, 0.5f, 0.5f, 1.0f};
    device->setLight(0, light);
    device->disableLights(1);
    FogRecord fog;
    fog.mode = kFogLinear;
    fog.color = {0.0f, 0.0f, 1.0f, 1.0f};
    fog.start = 1.0f;
    fog.end = 9.0f;
    device->enableFog(fog);
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawQuad();
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device->readPixels(80, 60, 1, 1, pixel));
    const float md[3] = {diffuse.r, diffuse.g, diffuse.b};
    const float factor = (9.0f - 5.0f) / (9.0f - 1.0f);
    const float fogColor[3] = {0.0f, 0.0f, 1.0f};
    for (int c = 0; c < 3; ++c) {
        const float lit = std::min(0.1f * (c == 0 ? 1.0f : 0.0f) + 0.5f * 0.2f + md[c] * 0.5f, 1.0f);
        const float expected = factor * lit + (1.0f - factor) * fogColor[c];
        EXPECT_LE(std::abs(static_cast<int>(pixel[c]) - static_cast<int>(std::lround(expected * 255.0f))), 2)
            << "channel " << c;
    }
}

// A quad whose edges lie a third of a pixel off the pixel boundaries, drawn in clip space: it covers the
// pixels whose centres OpenGL puts inside it (centres on halves), not those of the interface's own rule
// (centres on whole coordinates), which would leave the first column and row out.
TEST_F(D3D9ImmediateFixedFunctionTest, AQuadCoversThePixelsWhoseCentresOpenGLPutsInside) {
    device->setViewMatrix(identity());
    device->setProjectionMatrix(identity());
    device->setWorldMatrix(identity());
    device->disableLights(0);
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    const float left = 10.3f;
    const float right = 20.7f;
    const float top = 5.3f;
    const float bottom = 15.7f;
    const auto clipX = [](float x) { return x / static_cast<float>(kWindowWidth) * 2.0f - 1.0f; };
    const auto clipY = [](float y) { return 1.0f - y / static_cast<float>(kWindowHeight) * 2.0f; };
    RasterStateDesc bothFaces;
    bothFaces.cullMode = 0;
    device->setRasterState(device->createRasterState(bothFaces));
    device->beginFrame();
    device->immediateBegin(kD3D9ImmediateQuadKind);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const auto& [x, y] :
         {std::pair{left, top}, std::pair{right, top}, std::pair{right, bottom}, std::pair{left, bottom}}) {
        device->immediateVertex(clipX(x), clipY(y), 0.5f);
    }
    device->immediateEnd();
    device->endFrame();
    std::vector<uint8_t> pixels(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
    ASSERT_TRUE(device->readPixels(0, 0, kWindowWidth, kWindowHeight, pixels.data()));
    uint32_t wrong = 0;
    for (uint32_t row = 0; row < 24; ++row) {
        for (uint32_t column = 0; column < 24; ++column) {
            const float cx = static_cast<float>(column) + 0.5f;
            const float cy = static_cast<float>(row) + 0.5f;
            const bool inside = cx > left && cx < right && cy > top && cy < bottom;
            // readPixels counts rows from the bottom.
            const size_t at = (static_cast<size_t>(kWindowHeight - 1 - row) * kWindowWidth + column) * 4;
            wrong += (pixels[at] == 255) != inside ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace fixed_function_device

} // namespace vireo
