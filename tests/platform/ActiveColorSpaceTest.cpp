// The active colour space where start-up brings its two sources together: the project's colour-space
// setting (the application settings object) and the installed device's sRGB framebuffer capability. Only the
// null device exists here; a device that can write sRGB framebuffers is the null device with that
// capability switched on in the capability record.
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/settings/ApplicationSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vireo {
namespace {

enum class ColorSpaceTestDevice { None, WithoutSRGB, WithSRGB };

struct ColorSpaceCase {
    const char* name;
    bool settingsExist;
    int32_t setting;
    ColorSpaceTestDevice device;
    int32_t expected;
};

class ActiveColorSpace : public ::testing::TestWithParam<ColorSpaceCase> {
protected:
    void TearDown() override {
        settings.reset();
        destroyGraphicsDevice();
    }

    void installDevice(ColorSpaceTestDevice kind) {
        if (kind == ColorSpaceTestDevice::None) {
            return;
        }
        setGraphicsDevice(createNullGraphicsDevice());
        getGraphicsCaps().hasSRGBFramebuffer = kind == ColorSpaceTestDevice::WithSRGB ? 1 : 0;
    }

    std::optional<ApplicationSettings> settings;
};

TEST_P(ActiveColorSpace, FollowsTheProjectSettingOnlyOnADeviceThatWritesSRGBFramebuffers) {
    const ColorSpaceCase& c = GetParam();
    installDevice(c.device);
    if (c.settingsExist) {
        settings.emplace(kMemLabelObject, kCreateRegistered);
        settings->colorSpace = c.setting;
    }
    EXPECT_EQ(getActiveColorSpace(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SettingAndDevice, ActiveColorSpace,
    ::testing::Values(ColorSpaceCase{"NoSettingsNoDevice", false, 0, ColorSpaceTestDevice::None,
                                     kColorSpaceUnknown},
                      ColorSpaceCase{"NoSettingsOnAnSRGBDevice", false, 0, ColorSpaceTestDevice::WithSRGB,
                                     kColorSpaceUnknown},
                      ColorSpaceCase{"LinearWithoutADevice", true, kColorSpaceLinear,
                                     ColorSpaceTestDevice::None, kColorSpaceGamma},
                      ColorSpaceCase{"LinearOnADeviceWithoutSRGB", true, kColorSpaceLinear,
                                     ColorSpaceTestDevice::WithoutSRGB, kColorSpaceGamma},
                      ColorSpaceCase{"LinearOnAnSRGBDevice", true, kColorSpaceLinear,
                                     ColorSpaceTestDevice::WithSRGB, kColorSpaceLinear},
                      ColorSpaceCase{"GammaOnAnSRGBDevice", true, kColorSpaceGamma,
                                     ColorSpaceTestDevice::WithSRGB, kColorSpaceGamma},
                      ColorSpaceCase{"GammaOnADeviceWithoutSRGB", true, kColorSpaceGamma,
                                     ColorSpaceTestDevice::WithoutSRGB, kColorSpaceGamma}),
    [](const ::testing::TestParamInfo<ColorSpaceCase>& info) { return std::string(info.param.name); });

// Both sources are read at every query: a setting changed after start-up, a capability the device lost, and
// the device going away all show at once.
TEST(ActiveColorSpaceSources, AreReadAtEveryQuery) {
    ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
    settings.colorSpace = kColorSpaceLinear;
    setGraphicsDevice(createNullGraphicsDevice());
    getGraphicsCaps().hasSRGBFramebuffer = 1;
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceLinear);
    settings.colorSpace = kColorSpaceGamma;
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma);
    settings.colorSpace = kColorSpaceLinear;
    getGraphicsCaps().hasSRGBFramebuffer = 0;
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma);
    getGraphicsCaps().hasSRGBFramebuffer = 1;
    destroyGraphicsDevice();
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma) << "no device, no sRGB framebuffers";
}

} // namespace
} // namespace vireo
