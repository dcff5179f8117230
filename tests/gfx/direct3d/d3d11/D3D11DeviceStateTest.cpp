// The Direct3D 11 device's state methods: the texture transform's coordinate source and projected bit (a
// matrix that is not affine marks a 2D unit only), the fixed-function key's lighting bytes and alpha test,
// the state reset of the key, the material's specular power from a clamped shininess, the viewport and
// the immediate-mode coordinates of a unit above 7 refused with a report.
#include "host/HostTestSupport.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vireo {

namespace {

using namespace host;

// Calls the device's state setters and reads their effect back from the fixed-function key, the
// built-in vectors and the viewport bound on the context. Values out of range are clamped by some
// setters and refused by others, and the shared capture counts the reports of a refusal. The
// transform cases carry their expected results, while the fog test works its own out from the
// inputs and calls prepareDraw before it reads them.
class D3D11DeviceStateTest : public D3D11DeviceFixture {
protected:
    HostTestCapture capture;
};

struct TransformCase {
    int32_t dimension;
    int32_t texGenMode;
    bool identity;
    float bottomRow[4];
    uint32_t source;
    bool projected;
};

class D3D11TextureTransformTest : public D3D11DeviceStateTest,
                                  public ::testing::WithParamInterface<TransformCase> {};

TEST_P(D3D11TextureTransformTest, TheSourceAndTheProjectedBitFollowTheMatrixAndDimension) {
    const TransformCase& c = GetParam();
    Matrix4x4 matrix;
    matrix.setIdentity();
    // The matrix is stored by columns, so elements 3, 7, 11 and 15 form the bottom row, which
    // produces w. {0, 0, 0, 1} there makes the matrix affine.
    matrix.m[3] = c.bottomRow[0];
    matrix.m[7] = c.bottomRow[1];
    matrix.m[11] = c.bottomRow[2];
    matrix.m[15] = c.bottomRow[3];
    device->setTextureTransform(3, c.dimension, c.texGenMode, c.identity, matrix);
    const D3D11FixedFunctionKey& key = device->fixedFunctionKey();
    EXPECT_EQ(key.getTexCoordSource(3), c.source);
    // Bit n of the mask belongs to unit n, so unit 3 is 0x8.
    EXPECT_EQ((key.projectedMask & (1u << 3)) != 0, c.projected);
    EXPECT_EQ(key.projectedMask & ~(1u << 3), 0u) << "no other unit changes";
}

// Generation mode 0 gives source 0, and modes 1 and 5 give 8 and 12, the mode plus 7. The row {0,
// 0, 1, 0} marks the unit for dimension 2 but not for 3 or 4. It does not mark it either when the
// identity flag is set, although the matrix passed is no identity: the flag outweighs the
// contents.
INSTANTIATE_TEST_SUITE_P(Transforms, D3D11TextureTransformTest,
                         ::testing::Values(TransformCase{2, 0, false, {0, 0, 0, 1}, 0, false},
                                           TransformCase{2, 0, false, {0, 0, 1, 0}, 0, true},
                                           TransformCase{2, 0, false, {0.5f, 0, 0, 1}, 0, true},
                                           TransformCase{4, 0, false, {0, 0, 1, 0}, 0, false},
                                           TransformCase{3, 0, false, {0, 0, 1, 0}, 0, false},
                                           TransformCase{2, 0, true, {0, 0, 1, 0}, 0, false},
                                           TransformCase{2, 1, false, {0, 0, 0, 1}, 8, false},
                                           TransformCase{2, 5, false, {0, 0, 0, 1}, 12, false}));

TEST_F(D3D11DeviceStateTest, SeparateSpecularNeedsLightingAndTheResetClearsTheKey) {
    device->setFixedFunctionLighting(false, true, 2);
    EXPECT_EQ(device->fixedFunctionKey().separateSpecular, 0);
    device->setFixedFunctionLighting(true, true, 2);
    EXPECT_EQ(device->fixedFunctionKey().lighting, 1);
    EXPECT_EQ(device->fixedFunctionKey().separateSpecular, 1);
    EXPECT_EQ(device->fixedFunctionKey().colorMaterialMode, 2u);
    BlendStateDesc blend;
    blend.alphaTest = 5;
    device->setBlendState(device->createBlendState(blend), 0.5f);
    EXPECT_EQ(device->fixedFunctionKey().alphaTestFunction, 5u);
    // Lighting, separate specular and the alpha test are all non-zero in the key by now, so the
    // zeros below come from the reset and not from a fresh device.
    device->invalidateState();
    const D3D11FixedFunctionKey& key = device->fixedFunctionKey();
    EXPECT_EQ(key.lighting, 0);
    EXPECT_EQ(key.alphaTestFunction, 0u);
    EXPECT_EQ(key.colorCombiners[0], 0u) << "the whole key is zeroed";
    // This field is 1 after the reset, so zeroing the key is not enough by itself.
    EXPECT_EQ(key.noVertexColor, 1);
}

TEST_F(D3D11DeviceStateTest, TheSpecularPowerIsTheClampedShininessTimesTheMaximum) {
    const ColorRGBA white{1.0f, 1.0f, 1.0f, 1.0f};
    // The maximum is 128: 0.5 gives 64, 2 is cut to 1 and gives 128, and -1 is raised to 0.
    const float cases[][2] = {{0.5f, 64.0f}, {2.0f, 128.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        device->setMaterial(white, white, white, white, c[0]);
        EXPECT_FLOAT_EQ(device->builtinVector(kD3D11VectorMaterialSpecular).w, c[1]) << c[0];
    }
    // Comparisons with NaN are false, so a clamp can let it through, depending on how it is
    // written. The power has to come out as 0.
    device->setMaterial(white, white, white, white, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(device->builtinVector(kD3D11VectorMaterialSpecular).w, 0.0f);
    EXPECT_FLOAT_EQ(device->builtinVector(kD3D11VectorMaterialAmbient).w, 1.0f);
}

TEST_F(D3D11DeviceStateTest, TheViewportIsStoredAndSentWithTheFullDepthRange) {
    device->setViewport(10, 20, 30, 40);
    int32_t stored[4] = {};
    device->getViewport(stored);
    EXPECT_EQ(stored[2], 30);
    // The caller gives four integers; D3D11 takes floats and also a depth range, which the device
    // has to add.
    const D3D11_VIEWPORT& sent = context->bindings().viewports[0];
    EXPECT_FLOAT_EQ(sent.TopLeftX, 10.0f);
    EXPECT_FLOAT_EQ(sent.Height, 40.0f);
    EXPECT_FLOAT_EQ(sent.MaxDepth, 1.0f);
}

TEST_F(D3D11DeviceStateTest, ImmediateCoordinatesOfAUnitAbove7AreRefusedWithAReport) {
    device->immediateTexCoord(7, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(capture.errors("Immediate texture coordinates name a unit above 7"), 0);
    device->immediateTexCoord(8, 1.0f, 2.0f, 3.0f);
    // A negative unit gets the same report as one above 7, which brings the count to 2.
    device->immediateTexCoord(-1, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(capture.errors("Immediate texture coordinates name a unit above 7"), 2);
}

struct FogCase {
    int32_t mode;
    float start;
    float end;
    float density;
};

class D3D11FogParametersTest : public D3D11DeviceStateTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(D3D11FogParametersTest, TheFogParametersTakeBothExponentScalesAndNoDivisionByAZeroRange) {
    const FogCase& c = GetParam();
    FogRecord fog;
    fog.mode = c.mode;
    fog.color = {0.25f, 0.5f, 0.75f, 1.0f};
    fog.start = c.start;
    fog.end = c.end;
    fog.density = c.density;
    device->enableFog(fog);
    device->prepareDraw();
    const Vector4& parameters = device->builtinVector(kD3D11VectorFogParameters);
    // Base-2 exponents: exponential fog scales the density by 1 / ln 2, squared exponential by
    // 1 / sqrt(ln 2).
    EXPECT_FLOAT_EQ(parameters.x, c.density / std::log(2.0f));
    EXPECT_FLOAT_EQ(parameters.y, c.density / std::sqrt(std::log(2.0f)));
    // Linear fog is z * distance + w. From 2 to 10, z is -0.125 and w is 1.25, which gives 1 at
    // distance 2 and 0 at distance 10. With start and end both 5 the division has no result, so z
    // and w stay 0, as they do in the other modes.
    const bool linear = c.mode == 1 && c.end != c.start;
    EXPECT_FLOAT_EQ(parameters.z, linear ? -1.0f / (c.end - c.start) : 0.0f);
    EXPECT_FLOAT_EQ(parameters.w, linear ? c.end / (c.end - c.start) : 0.0f);
    EXPECT_FLOAT_EQ(device->builtinVector(kD3D11VectorFogColor).y, 0.5f);
    EXPECT_EQ(device->fixedFunctionKey().fogMode, static_cast<uint32_t>(c.mode));
}

INSTANTIATE_TEST_SUITE_P(Modes, D3D11FogParametersTest,
                         ::testing::Values(FogCase{1, 2.0f, 10.0f, 0.0f}, FogCase{1, 5.0f, 5.0f, 0.0f},
                                           FogCase{2, 0.0f, 0.0f, 0.3f}, FogCase{3, 0.0f, 0.0f, 0.3f}));

TEST_F(D3D11DeviceStateTest, DisablingLightsFromTheThirdKeepsTwo) {
    // The argument is the index of the first light to switch off, and so also the number that stay
    // on: 2 keeps lights 0 and 1. It is held to 0 to 8, so 20 gives 8 and -3 gives 0.
    device->disableLights(2);
    EXPECT_EQ(device->fixedFunctionKey().lightCount, 2u);
    device->disableLights(20);
    EXPECT_EQ(device->fixedFunctionKey().lightCount, 8u);
    device->disableLights(-3);
    EXPECT_EQ(device->fixedFunctionKey().lightCount, 0u);
    EXPECT_FLOAT_EQ(device->stateBlock.lights.positions[0].z, 1.0f) << "a light switched off points along +z";
}

} // namespace

} // namespace vireo
