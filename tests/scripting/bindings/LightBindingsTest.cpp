// The light bindings and the small unit beside them through the real managed runtime: lights of a type
// that reach a layer (the layer taken modulo 32, disabled lights left out); every light setting read back
// after its setter (intensity clamped, a range at the floor stored as 0, the shadow values stored as
// given); a render mode above 2 raising before anything is stored; a dead light raising the null-reference
// error; the lights of a script array set up as the device's fixed-function lights; the enable switch and
// active state of an enable-able component; no main camera without a tagged entity, and the screen size.
#include "scripting/bindings/RenderBindingsTestWorld.h"

#include "gfx/images/TextureFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

class LightBindingsTest : public RenderBindingsTestWorld {
protected:
    static std::string lightProbe(const char* method, void** arguments, int32_t count) {
        return probe("LightBindingProbes", method, arguments, count);
    }

    Light* makeLight(int32_t type, uint32_t mask) {
        Light* light = makeComponent<Light>();
        light->setType(type);
        light->setCullingMask(mask);
        return light;
    }
};

TEST_F(LightBindingsTest, LightsOfATypeThatReachALayerComeInListOrderWithTheLayerTakenModulo32) {
    Light* first = makeLight(kLightPoint, 0x2u);
    Light* second = makeLight(kLightPoint, 0xffffffffu);
    makeLight(kLightSpot, 0x2u);
    Light* disabled = makeLight(kLightPoint, 0x2u);
    disabled->setEnabled(false);
    const std::string both =
        std::to_string(first->getInstanceId()) + "," + std::to_string(second->getInstanceId());
    struct Case {
        int32_t type;
        int32_t layer;
        std::string expected;
    };
    const Case cases[] = {
        {kLightPoint, 1, both},
        {kLightPoint, 33, both},
        {kLightPoint, 4, std::to_string(second->getInstanceId())},
        {kLightDirectional, 1, ""},
    };
    for (const Case& c : cases) {
        int32_t type = c.type;
        int32_t layer = c.layer;
        void* arguments[] = {&type, &layer};
        EXPECT_EQ(lightProbe("Lights", arguments, 2), c.expected) << c.type << " " << c.layer;
    }
}

TEST_F(LightBindingsTest, EverySettingReadsBackWhatItsSetterStored) {
    Light* light = makeLight(kLightSpot, 0xffffffffu);
    void* arguments[] = {bindingWrapperResult(light)};
    EXPECT_EQ(lightProbe("Settings", arguments, 1), "0 8 0 12.5 45 2 0.25 0.5 3 2 0.75 6 True 2");
    EXPECT_FALSE(light->deviceLightValid);
    EXPECT_FLOAT_EQ(light->finalColor.g, 0.75f * 8.0f);
    EXPECT_EQ(light->cullingMask, 6u);
    EXPECT_TRUE(light->drawSprite);
}

TEST_F(LightBindingsTest, TheCookieAndTheSpriteSetReadBackAsSetAndThenAsNone) {
    Light* light = makeLight(kLightSpot, 0xffffffffu);
    Texture2D* cookie = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(cookie->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    auto* set = makeAsset<SpriteSetAsset>();
    void* arguments[] = {bindingWrapperResult(light), bindingWrapperResult(cookie),
                         bindingWrapperResult(set)};
    EXPECT_EQ(lightProbe("Attachments", arguments, 3), "True True False False");
    EXPECT_EQ(light->cookie.instanceId, 0);
    EXPECT_EQ(light->spriteSet.instanceId, 0);
}

TEST_F(LightBindingsTest, ARenderModeAbove2RaisesAndKeepsTheStoredMode) {
    Light* light = makeLight(kLightPoint, 0xffffffffu);
    light->setRenderMode(kLightRenderPerPixel);
    for (int32_t mode : {3, -1}) {
        void* arguments[] = {bindingWrapperResult(light), &mode};
        EXPECT_EQ(lightProbe("BadRenderMode", arguments, 2), "raised 1") << mode;
    }
    int32_t valid = 0;
    void* arguments[] = {bindingWrapperResult(light), &valid};
    EXPECT_EQ(lightProbe("BadRenderMode", arguments, 2), "returned 0");
}

TEST_F(LightBindingsTest, ADestroyedLightRaisesTheNullReferenceError) {
    Light* light = makeLight(kLightPoint, 0xffffffffu);
    ManagedObject* wrapper = bindingWrapperResult(light);
    destroyObject(light);
    void* arguments[] = {wrapper};
    EXPECT_EQ(lightProbe("DeadLight", arguments, 1), "raised");
}

TEST_F(LightBindingsTest, TheEnableSwitchTurnsTheActiveStateOffAndOnAgain) {
    Light* light = makeLight(kLightPoint, 0xffffffffu);
    void* arguments[] = {bindingWrapperResult(light)};
    EXPECT_EQ(lightProbe("Enable", arguments, 1), "True True | False False | True True");
    EXPECT_TRUE(light->isActive());
    // An inactive entity's component is enabled but not active.
    light->getEntity()->setActive(false);
    EXPECT_EQ(lightProbe("Enable", arguments, 1), "True False | False False | True False");
}

TEST_F(LightBindingsTest, TheLightsOfAnArrayBecomeTheDeviceLightsInOrderAndTheRestAreSwitchedOff) {
    Light* first = makeLight(kLightPoint, 0xffffffffu);
    Light* dead = makeLight(kLightPoint, 0xffffffffu);
    Light* second = makeLight(kLightDirectional, 0xffffffffu);
    ManagedObject* deadWrapper = bindingWrapperResult(dead);
    destroyObject(dead);
    void* arguments[] = {bindingWrapperResult(first), deadWrapper, bindingWrapperResult(second)};
    device->clearRecordedCalls();
    EXPECT_EQ(lightProbe("SetupLights", arguments, 3), "returned");
    std::vector<std::string> lightCalls;
    for (const std::string& call : device->getRecordedTexts()) {
        if (call.rfind("setLight", 0) == 0 || call.rfind("disableLights", 0) == 0) {
            lightCalls.push_back(call);
        }
    }
    EXPECT_EQ(lightCalls, (std::vector<std::string>{"setLight(0)", "setLight(1)", "disableLights(2)",
                                                    "disableLights(0)"}));
}

TEST_F(LightBindingsTest, ThereIsNoMainCameraWithoutATaggedEntity) {
    makeComponent<Camera>();
    EXPECT_EQ(lightProbe("MainCamera", nullptr, 0).substr(0, 2), "0 ");
}

} // namespace vireo
