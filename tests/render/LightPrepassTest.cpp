// The rules of the light pre-pass path: the stencil slots of the layers lights exclude (the first four from
// layer 0 upwards, later ones none), the layers a light leaves out as stencil bits, the base pass's stencil
// reference, the draws of one light by its light mode (and after a stencil pre-pass), how a light's shape is
// drawn (its volume, from inside, over its rectangle or the whole screen), the light buffer's
// encoding, which items have a pre-pass alternative, and a camera render on the pre-pass path on the null
// device: the pre-passed renderer draws its base and final passes and the renderer without a pre-pass
// alternative falls back to the forward path, as every renderer does when no shader has one; a point light
// in view marks its volume in the stencil buffer and then lights the marked pixels.
#include "render/LightingTestWorld.h"

#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/BuiltinShaderSources.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "render/CameraRenderContext.h"
#include "render/LightPrepass.h"
#include "render/RenderPathShared.h"
#include "render/lighting/LightCulling.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr char kPrepassedShaderSource[] = R"(shader "Test/Prepassed" {
    alternative {
        pass { tags { lightpass = "bakedlight" } lighting off }
        pass { tags { lightpass = "bakedlightenc" } lighting off }
        pass { tags { lightpass = "forwardfirst" } lighting off }
    }
})";
constexpr char kForwardOnlyShaderSource[] = R"(shader "Test/Forward Only" {
    alternative { pass { tags { lightpass = "forwardfirst" } lighting off } }
})";

// The null device that keeps the states it makes and, for every immediate-mode draw, the blend, depth,
// stencil and raster states it draws with.
class VolumeDrawDevice final : public NullGraphicsDevice {
public:
    struct Draw {
        int32_t primitive = 0;
        BlendStateDesc blend;
        DepthStateDesc depth;
        StencilStateDesc stencil;
        int32_t stencilReference = 0;
        RasterStateDesc raster;
    };
    DeviceStateHandle createBlendState(const BlendStateDesc& desc) override { return keep(blends, desc); }
    DeviceStateHandle createDepthState(const DepthStateDesc& desc) override { return keep(depths, desc); }
    DeviceStateHandle createStencilState(const StencilStateDesc& desc) override {
        return keep(stencils, desc);
    }
    DeviceStateHandle createRasterState(const RasterStateDesc& desc) override { return keep(rasters, desc); }
    void setBlendState(DeviceStateHandle state, float) override { current.blend = *find(blends, state); }
    void setDepthState(DeviceStateHandle state) override { current.depth = *find(depths, state); }
    void setStencilState(DeviceStateHandle state, int32_t reference) override {
        current.stencil = *find(stencils, state);
        current.stencilReference = reference;
    }
    void setRasterState(DeviceStateHandle state) override { current.raster = *find(rasters, state); }
    void immediateBegin(int32_t primitive) override {
        current.primitive = primitive;
        draws.push_back(current);
    }

    std::vector<Draw> draws;

private:
    // Each state is its own record; its handle is the record's address.
    template <typename Desc> static DeviceStateHandle keep(std::deque<Desc>& list, const Desc& desc) {
        list.push_back(desc);
        return reinterpret_cast<DeviceStateHandle>(&list.back());
    }
    template <typename Desc> static const Desc* find(const std::deque<Desc>& list, DeviceStateHandle state) {
        static const Desc kNone{};
        for (const Desc& desc : list) {
            if (reinterpret_cast<DeviceStateHandle>(&desc) == state) {
                return &desc;
            }
        }
        return &kNone;
    }

    std::deque<BlendStateDesc> blends;
    std::deque<DepthStateDesc> depths;
    std::deque<StencilStateDesc> stencils;
    std::deque<RasterStateDesc> rasters;
    Draw current;
};

} // namespace

TEST(LightLayerSlotsTest, TheFirstFourExcludedLayersTakeSlotsThreeToZeroAndLaterOnesNone) {
    LightLayerSlots slots;
    slots.init((1u << 2) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20));
    EXPECT_EQ(slots.excludedCount, 5);
    EXPECT_EQ(slots.layerBit(2), 1u << 3);
    EXPECT_EQ(slots.layerBit(5), 1u << 2);
    EXPECT_EQ(slots.layerBit(9), 1u << 1);
    EXPECT_EQ(slots.layerBit(12), 1u << 0);
    for (int32_t layer : {20, 0, 31, -1, 32}) {
        EXPECT_EQ(slots.layerBit(layer), 0u) << layer;
    }
    slots.init(0);
    EXPECT_EQ(slots.excludedCount, 0);
    EXPECT_EQ(slots.layerBit(2), 0u);
}

TEST(LightPrepassRulesTest, TheBaseStencilReferenceMarksDrawnRealtimeLitAndFarPixels) {
    struct Case {
        bool lightmapped;
        bool beyond;
        uint32_t layerBit;
        uint32_t expected;
    };
    const Case cases[] = {{false, false, 0, 0xC0},
                          {true, false, 0, 0x80},
                          {false, true, 0, 0xE0},
                          {true, true, 0x4, 0xA4},
                          {false, false, 0x8, 0xC8}};
    for (const Case& c : cases) {
        EXPECT_EQ(prepassStencilReference(c.lightmapped, c.beyond, c.layerBit), c.expected)
            << c.lightmapped << c.beyond << c.layerBit;
    }
}

TEST(LightPrepassRulesTest, ALightsDrawsFollowItsLightModeAndTheStencilPrepass) {
    // Realtime: every drawn pixel whose layer the light does not exclude.
    PrepassLightDraws draws = computePrepassLightDraws(0, false, 0x2, false);
    ASSERT_EQ(draws.count, 1);
    EXPECT_EQ(draws.draws[0].reference, kPrepassStencilDrawn);
    EXPECT_EQ(draws.draws[0].readMask, kPrepassStencilDrawn | 0x2u);
    EXPECT_EQ(draws.draws[0].writeMask, 0xFFu);
    EXPECT_EQ(draws.draws[0].operation, kPrepassStencilKeep);
    // Mixed with single lightmaps: the realtime-lit pixels only.
    draws = computePrepassLightDraws(kBakeMixed, false, 0, false);
    ASSERT_EQ(draws.count, 1);
    EXPECT_EQ(draws.draws[0].reference, kPrepassStencilDrawn | kPrepassStencilRealtimeLit);
    EXPECT_EQ(draws.draws[0].readMask, kPrepassStencilDrawn | kPrepassStencilRealtimeLit);
    // Mixed with dual lightmaps, and baked-only lights: the realtime-lit pixels, then the lightmapped ones
    // within the shadow distance.
    for (const auto& [mode, dual] : {std::pair<int32_t, bool>{kBakeMixed, true}, {kBakeOnly, false}}) {
        draws = computePrepassLightDraws(mode, dual, 0, false);
        ASSERT_EQ(draws.count, 2) << mode;
        EXPECT_EQ(draws.draws[0].reference, 0xC0u);
        EXPECT_EQ(draws.draws[0].readMask, 0xC0u);
        EXPECT_EQ(draws.draws[1].reference, 0x80u);
        EXPECT_EQ(draws.draws[1].readMask, 0xE0u);
    }
    // After a stencil pre-pass the draws read and clear the volume's mark.
    draws = computePrepassLightDraws(0, false, 0, true);
    ASSERT_EQ(draws.count, 1);
    EXPECT_EQ(draws.draws[0].reference, kPrepassStencilDrawn | kPrepassStencilLightVolume);
    EXPECT_EQ(draws.draws[0].readMask, kPrepassStencilDrawn | kPrepassStencilLightVolume);
    EXPECT_EQ(draws.draws[0].writeMask, kPrepassStencilLightVolume);
    EXPECT_EQ(draws.draws[0].operation, kPrepassStencilZero);
}

// How each light is drawn by its kind, light mode and the planes its volume reaches through.
struct PrepassShapeCase {
    const char* name;
    int32_t lightType;
    int32_t lightMode;
    bool crossesNear;
    bool crossesFar;
    PrepassLightShape shape;
    bool stencilPrepass;
    int32_t cullMode;
    int32_t depthFunction;
};

TEST(LightPrepassRulesTest, ALightIsDrawnAsItsVolumeUnlessItIsDirectionalOrReachesThroughBothPlanes) {
    const PrepassShapeCase cases[] = {
        {"sun", kLightDirectional, 0, false, false, PrepassLightShape::kFullScreen, false, kPrepassCullNone,
         kPrepassDepthAlways},
        {"spot in view", kLightSpot, 0, false, false, PrepassLightShape::kVolume, true, kPrepassCullBack,
         kPrepassDepthLessEqual},
        {"point in view", kLightPoint, 0, false, false, PrepassLightShape::kVolume, true, kPrepassCullBack,
         kPrepassDepthLessEqual},
        {"mixed point in view", kLightPoint, kBakeMixed, false, false, PrepassLightShape::kVolume, false,
         kPrepassCullBack, kPrepassDepthLessEqual},
        {"point past the far plane", kLightPoint, 0, false, true, PrepassLightShape::kVolume, false,
         kPrepassCullBack, kPrepassDepthLessEqual},
        {"spot around the camera", kLightSpot, 0, true, false, PrepassLightShape::kVolumeFromInside, false,
         kPrepassCullFront, kPrepassDepthGreater},
        {"point through both planes", kLightPoint, 0, true, true, PrepassLightShape::kScreenRect, false,
         kPrepassCullNone, kPrepassDepthAlways},
    };
    for (const PrepassShapeCase& c : cases) {
        const PrepassLightShapeDraw draw =
            computePrepassLightShape(c.lightType, c.lightMode, c.crossesNear, c.crossesFar);
        EXPECT_EQ(draw.shape, c.shape) << c.name;
        EXPECT_EQ(draw.stencilPrepass, c.stencilPrepass) << c.name;
        EXPECT_EQ(draw.cullMode, c.cullMode) << c.name;
        EXPECT_EQ(draw.depthFunction, c.depthFunction) << c.name;
    }
    // The volume's marks are left where the pixel's stencil equals the light's reference only for a light
    // that excludes a layer.
    EXPECT_EQ(prepassVolumeMarkCompare(0), kPrepassStencilCompareAlways);
    EXPECT_EQ(prepassVolumeMarkCompare(0x4), kPrepassStencilCompareNotEqual);
}

TEST(LightPrepassRulesTest, TheLowRangeLightBufferHoldsLightUpToItsRangeAndTheHighRangeAnyLight) {
    struct Case {
        float light;
        float lowStored;
    };
    const float range = 1.0f / kLightBufferLowRangeScale;
    const Case cases[] = {{0.0f, 0.0f},
                          {0.5f, 0.5f * kLightBufferLowRangeScale},
                          {1.0f, kLightBufferLowRangeScale},
                          {range, 1.0f},
                          {range * 2.0f, 1.0f},
                          {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        const ColorRGBA light{c.light, c.light * 0.5f, 0.0f, 0.0f};
        const ColorRGBA low = encodeLightBufferValue(light, false);
        EXPECT_FLOAT_EQ(low.r, c.lowStored) << c.light;
        EXPECT_FLOAT_EQ(decodeLightBufferValue(low, false).r, std::min(std::max(c.light, 0.0f), range))
            << c.light;
        const ColorRGBA high = encodeLightBufferValue(light, true);
        EXPECT_FLOAT_EQ(high.r, c.light);
        EXPECT_FLOAT_EQ(decodeLightBufferValue(high, true).g, c.light * 0.5f);
    }
}

TEST(LightPrepassRulesTest, AShadowedLightStartsWithoutReceivers) {
    // Its receivers are item indices: a list made with braces around its label would hold the label.
    EXPECT_TRUE(ForwardShadowedLight().receiverItems.empty());
}

class LightPrepassTest : public LightingTestWorld {
protected:
    void SetUp() override {
        LightingTestWorld::SetUp();
        // The null device with render textures (of any side) and the pre-pass.
        GraphicsCaps& caps = getGraphicsCaps();
        saved = {caps.supportsRenderPath2, caps.hasRenderTextures, caps.hasNonPowerOfTwoTextures,
                 caps.maxRenderTextureSize, caps.nonPowerOfTwoLevel};
        caps.supportsRenderPath2 = 1;
        caps.hasRenderTextures = 1;
        caps.hasNonPowerOfTwoTextures = 1;
        caps.maxRenderTextureSize = 4096;
        caps.nonPowerOfTwoLevel = 2;
    }
    void TearDown() override {
        GraphicsCaps& caps = getGraphicsCaps();
        caps.supportsRenderPath2 = saved.support;
        caps.hasRenderTextures = saved.renderTextures;
        caps.hasNonPowerOfTwoTextures = saved.nonPowerOfTwo;
        caps.maxRenderTextureSize = saved.maxSize;
        caps.nonPowerOfTwoLevel = saved.nonPowerOfTwoLevel;
        LightingTestWorld::TearDown();
    }
    static Shader* shaderFrom(const char* source) {
        Shader* shader = makeShader(2000);
        EXPECT_TRUE(shader->setSource(String(source)));
        return shader;
    }

    struct SavedCaps {
        uint8_t support;
        uint8_t renderTextures;
        uint8_t nonPowerOfTwo;
        int32_t maxSize;
        int32_t nonPowerOfTwoLevel;
    };
    SavedCaps saved{};
};

TEST_F(LightPrepassTest, OnlyShadersWithAPrepassAlternativeKeepTheirItemsAndOverridesKeepTheirs) {
    Shader* prepassed = shaderFrom(kPrepassedShaderSource);
    Shader* forward = shaderFrom(kForwardOnlyShaderSource);
    EXPECT_EQ(prepassed->prepassPassIndex, 0);
    EXPECT_EQ(forward->prepassPassIndex, -1);
    RenderQueueItem item{};
    item.subShaderIndex = -1;
    item.shader = prepassed;
    EXPECT_EQ(prepassSubShaderOf(item), 0);
    item.shader = forward;
    EXPECT_EQ(prepassSubShaderOf(item), -1);
    item.shader = nullptr;
    EXPECT_EQ(prepassSubShaderOf(item), -1);
    // An override shader's matching sub-shader is used as it stands.
    item.shader = forward;
    item.subShaderIndex = 0;
    EXPECT_EQ(prepassSubShaderOf(item), 0);
}

TEST_F(LightPrepassTest, TheLitShaderHasItsPrepassPasses) {
    Shader* lit = getLitShader();
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(lit->parsedForm, nullptr);
    const ShaderAlternative& alternative = *lit->parsedForm->alternatives[0];
    EXPECT_GE(alternative.findPassWithLightMode(kPassModePrepassBase), 0);
    EXPECT_GE(alternative.findPassWithLightMode(kPassModePrepassFinal), 0);
    EXPECT_EQ(lit->parsedForm->pathAlternative[kPrepassShaderPath], 0);
}

TEST_F(LightPrepassTest, ExcludedLayersAreTheOnesSomeLightDoesNotLight) {
    Light* a = makeLight("a", kLightPoint, {0.0f, 0.0f, -5.0f}, 10.0f);
    Light* b = makeLight("b", kLightPoint, {0.0f, 0.0f, -5.0f}, 10.0f);
    Light* c = makeLight("c", kLightPoint, {0.0f, 0.0f, -5.0f}, 10.0f);
    a->setCullingMask(~(1u << 5));
    b->setCullingMask(~(1u << 9));
    // A light that lights no layer excludes none.
    c->setCullingMask(0);
    ActiveLightList lights;
    for (Light* light : {a, b, c}) {
        ActiveLight record;
        record.light = light;
        lights.lights.pushBack(record);
    }
    const uint32_t excluded = computeExcludedLightLayers(lights);
    EXPECT_EQ(excluded, (1u << 5) | (1u << 9));
    LightLayerSlots slots;
    slots.init(excluded);
    EXPECT_EQ(slots.lightMask(*a), slots.layerBit(5));
    EXPECT_EQ(slots.lightMask(*b), slots.layerBit(9));
    EXPECT_EQ(slots.lightMask(*c), slots.layerBit(5) | slots.layerBit(9));
    EXPECT_EQ(computeExcludedLightLayers(ActiveLightList()), 0u);
}

TEST_F(LightPrepassTest, RenderersWithoutAPrepassAlternativeFallBackToTheForwardPath) {
    setProjectRenderPath(kRenderPathLightPrepass);
    makeLight("sun", kLightDirectional, {0.0f, 0.0f, 0.0f}, 10.0f);
    Camera* camera = makeCamera("camera");
    makeRenderer("prepassed", {0.0f, 0.0f, -5.0f}, makeMaterial(shaderFrom(kPrepassedShaderSource)));
    makeRenderer("forward", {1.0f, 0.0f, -6.0f}, makeMaterial(shaderFrom(kForwardOnlyShaderSource)));
    ASSERT_EQ(camera->getEffectiveRenderPath(), kRenderPathLightPrepass);
    renderTestDrawLog().clear();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    // The base pass and the final pass draw the pre-passed renderer; the forward path draws the other after
    // them.
    const std::vector<std::string> expected = {"prepassed", "prepassed", "forward"};
    EXPECT_EQ(renderTestDrawLog(), expected);
}

// A point light wholly in front of the camera: its cube's inside is marked first (both faces, colour off,
// the mark inverted where a face lies behind the scene), then its faces towards the camera add its light
// where the mark is and clear it.
TEST_F(LightPrepassTest, APointLightInViewMarksItsVolumeThenLightsThePixelsInsideIt) {
    VolumeDrawDevice device;
    GraphicsDevice* previous = getGraphicsDevice();
    setGraphicsDevice(&device);
    setProjectRenderPath(kRenderPathLightPrepass);
    makeLight("point", kLightPoint, {0.0f, 0.0f, -20.0f}, 2.0f);
    Camera* camera = makeCamera("camera");
    makeRenderer("prepassed", {0.0f, 0.0f, -20.0f}, makeMaterial(shaderFrom(kPrepassedShaderSource)));
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    setGraphicsDevice(previous);
    std::vector<VolumeDrawDevice::Draw> volume;
    for (const VolumeDrawDevice::Draw& draw : device.draws) {
        if (draw.primitive == kTopologyTriangles) {
            volume.push_back(draw);
        }
    }
    ASSERT_EQ(volume.size(), 2u);
    const VolumeDrawDevice::Draw& mark = volume[0];
    EXPECT_EQ(mark.blend.colorWriteMask, 0);
    EXPECT_EQ(mark.raster.cullMode, kPrepassCullNone);
    EXPECT_EQ(mark.depth.depthFunction, kPrepassDepthLessEqual);
    EXPECT_EQ(mark.depth.depthWrite, 0);
    EXPECT_EQ(mark.stencil.enabled, 1);
    EXPECT_EQ(mark.stencil.frontFunction, kPrepassStencilCompareAlways);
    EXPECT_EQ(mark.stencil.writeMask, kPrepassStencilLightVolume);
    EXPECT_EQ(mark.stencil.frontDepthFail, kPrepassStencilInvert);
    EXPECT_EQ(mark.stencil.backDepthFail, kPrepassStencilInvert);
    EXPECT_EQ(mark.stencil.frontPass, kPrepassStencilKeep);
    EXPECT_EQ(mark.stencilReference, static_cast<int32_t>(kPrepassStencilDrawn | kPrepassStencilRealtimeLit));
    const VolumeDrawDevice::Draw& light = volume[1];
    EXPECT_NE(light.blend.colorWriteMask, 0);
    EXPECT_EQ(light.raster.cullMode, kPrepassCullBack);
    EXPECT_EQ(light.depth.depthFunction, kPrepassDepthLessEqual);
    EXPECT_EQ(light.stencil.frontFunction, kPrepassStencilCompareEqual);
    EXPECT_EQ(light.stencil.readMask, kPrepassStencilDrawn | kPrepassStencilLightVolume);
    EXPECT_EQ(light.stencil.writeMask, kPrepassStencilLightVolume);
    EXPECT_EQ(light.stencil.frontPass, kPrepassStencilZero);
    EXPECT_EQ(light.stencilReference,
              static_cast<int32_t>(kPrepassStencilDrawn | kPrepassStencilLightVolume));
}

TEST_F(LightPrepassTest, WithoutAnyPrepassAlternativeEveryRendererIsDrawnOnceByTheForwardPath) {
    setProjectRenderPath(kRenderPathLightPrepass);
    Camera* camera = makeCamera("camera");
    Material* material = makeMaterial(shaderFrom(kForwardOnlyShaderSource));
    makeRenderer("near", {0.0f, 0.0f, -5.0f}, material);
    makeRenderer("far", {0.0f, 0.0f, -9.0f}, material);
    renderTestDrawLog().clear();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    const std::vector<std::string> expected = {"near", "far"};
    EXPECT_EQ(renderTestDrawLog(), expected);
}

TEST_F(LightPrepassTest, ACameraThatAsksForDepthNormalsGetsThemFromTheNormalsAndDepthTarget) {
    setProjectRenderPath(kRenderPathLightPrepass);
    Camera* camera = makeCamera("camera");
    camera->depthTextureFlags = kCameraDepthNormalsTexture;
    makeRenderer("prepassed", {0.0f, 0.0f, -5.0f}, makeMaterial(shaderFrom(kPrepassedShaderSource)));
    PropertySheet& sheet = getGlobalPropertySheet();
    const int32_t property = NameId(kViewDepthNormalsTextureProperty).id;
    sheet.setTexture(property, 0, kTextureDimension2D, 0.0f, 0.0f);
    renderTestDrawLog().clear();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    const TextureBinding* binding = sheet.findTextureBinding(property);
    ASSERT_NE(binding, nullptr);
    EXPECT_NE(binding->textureId, 0u);
    // The base and final passes drew the renderer; the copy drew no renderer.
    EXPECT_EQ(renderTestDrawLog().size(), 2u);
}

} // namespace vireo
