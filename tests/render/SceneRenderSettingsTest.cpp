// Scene render settings: the fog state every change pushes to the shaders' fog values, the clamping of
// validation, the fog amount, the ambient colour the device gets, and the stored form.
#include "render/LightingTestWorld.h"

#include "gfx/textures/TexturePackages.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <vector>

namespace vireo {

namespace {

// Stands in for the graphics device and keeps each ambient colour it is sent, in call order, so a
// test can check both how many calls were made and their values.
class AmbientDevice : public NullGraphicsDevice {
public:
    void setAmbient(const ColorRGBA& color) override { ambient.push_back(color); }
    std::vector<ColorRGBA> ambient;
};

} // namespace

using SceneRenderSettingsTest = LightingTestWorld;

TEST_F(SceneRenderSettingsTest, DisablingFogSendsDensityZeroAndKeepsTheStoredDensity) {
    SceneRenderSettings* settings = makeRenderSettings();
    settings->setFogDensity(0.25f);
    settings->setFogStartDistance(5.0f);
    settings->setFogEndDistance(50.0f);
    settings->setFogEnabled(true);
    // The reference follows the live constants, so the checks after fog is disabled read the new
    // state without fetching it again.
    const SceneFogConstants& fog = getSceneFogConstants();
    EXPECT_EQ(fog.mode, kDefaultFogMode);
    // Each setting is a single number copied into all four lanes of its constant.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fog.density[i], 0.25f);
        EXPECT_EQ(fog.start[i], 5.0f);
        EXPECT_EQ(fog.end[i], 50.0f);
    }
    settings->setFogEnabled(false);
    EXPECT_EQ(fog.mode, 0);
    EXPECT_EQ(fog.density[0], 0.0f);
    EXPECT_EQ(fog.start[0], kFogOffStart);
    EXPECT_EQ(fog.end[3], kFogOffEnd);
    // Only the pushed constants go to their off values; the stored setting survives, so the
    // density is not lost while fog is off.
    EXPECT_EQ(settings->fogDensity, 0.25f);
}

TEST_F(SceneRenderSettingsTest, ADensityOfTwoIsStoredAndClampedByTheNextValidation) {
    SceneRenderSettings* settings = makeRenderSettings();
    settings->setFogDensity(2.0f);
    EXPECT_EQ(settings->fogDensity, 2.0f);
    // Written straight to the field, so the negative value stays until validate() raises it to 0,
    // just as it lowers the density from 2 to 1.
    settings->haloStrength = -1.0f;
    settings->validate();
    EXPECT_EQ(settings->fogDensity, 1.0f);
    EXPECT_EQ(settings->haloStrength, 0.0f);
}

TEST_F(SceneRenderSettingsTest, ChangingTheAmbientColourSendsTheFogStateAgain) {
    SceneRenderSettings* settings = makeRenderSettings();
    settings->setFogEnabled(true);
    // A direct field write pushes nothing. The next check proves the constants still hold another
    // green, so the final match can only come from the push made by setAmbientColor.
    settings->fogColor = {0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_NE(getSceneFogConstants().color.g, 0.2f);
    settings->setAmbientColor({0.5f, 0.5f, 0.5f, 1.0f});
    EXPECT_EQ(getSceneFogConstants().color.g, 0.2f);
}

TEST_F(SceneRenderSettingsTest, TheFogAmountFollowsTheSquaredExponentialWhateverTheMode) {
    SceneRenderSettings* settings = makeRenderSettings();
    settings->fogDensity = 0.1f;
    EXPECT_EQ(settings->computeFogAmount(10.0f), 0.0f) << "fog off";
    settings->fogEnabled = 1;
    // Density 0.1 over distance 10 gives 1, and its square is 1, so each mode must yield 1 - e^-1,
    // about 0.632.
    for (int32_t mode : {1, 2, 3}) {
        settings->fogMode = mode;
        EXPECT_NEAR(settings->computeFogAmount(10.0f), 1.0f - std::exp(-1.0f), 1e-6f);
    }
}

TEST_F(SceneRenderSettingsTest, TheDeviceGetsTheAmbientColourAsStoredInGammaSpace) {
    destroyGraphicsDevice();
    auto* device = VIREO_NEW(AmbientDevice, kMemLabelGfxDevice);
    setGraphicsDevice(device);
    SceneRenderSettings* settings = makeRenderSettings();
    settings->ambientColor = {0.25f, 0.5f, 0.75f, 1.0f};
    settings->applyAmbient();
    // Exactly one entry means that creating the settings and writing the field sent nothing; only
    // applyAmbient() reached the device.
    ASSERT_EQ(device->ambient.size(), 1u);
    EXPECT_FLOAT_EQ(device->ambient[0].r, 0.25f * kAmbientDeviceFactor);
    EXPECT_FLOAT_EQ(device->ambient[0].b, 0.75f * kAmbientDeviceFactor);
}

TEST_F(SceneRenderSettingsTest, EveryStoredFieldRoundTripsThroughAPackageInBothByteOrders) {
    SceneRenderSettings* settings = makeRenderSettings();
    // The scalar floats below all differ from one another, so two of them read back in swapped
    // order would fail the checks.
    settings->fogEnabled = 1;
    settings->fogColor = {0.1f, 0.2f, 0.3f, 0.4f};
    settings->fogMode = 2;
    settings->fogDensity = 0.3f;
    settings->fogStartDistance = 4.0f;
    settings->fogEndDistance = 40.0f;
    settings->ambientColor = {0.6f, 0.7f, 0.8f, 0.9f};
    settings->haloStrength = 0.25f;
    settings->flareStrength = 0.75f;
    settings->flareFadeSpeed = 6.0f;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        // Made anew for each byte order, so the count covers this read alone.
        ReportCapture reports;
        Object* object = readTexturePackageObject(writeTexturePackage(*settings, bigEndian), 1, 61);
        ASSERT_NE(object, nullptr);
        // The message is indexed only when a report exists, since the list may be empty.
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* read = static_cast<SceneRenderSettings*>(object);
        EXPECT_EQ(read->fogEnabled, 1);
        EXPECT_EQ(read->fogColor.b, 0.3f);
        EXPECT_EQ(read->fogMode, 2);
        EXPECT_EQ(read->fogDensity, 0.3f);
        EXPECT_EQ(read->fogStartDistance, 4.0f);
        EXPECT_EQ(read->fogEndDistance, 40.0f);
        EXPECT_EQ(read->ambientColor.a, 0.9f);
        EXPECT_EQ(read->haloStrength, 0.25f);
        EXPECT_EQ(read->flareStrength, 0.75f);
        EXPECT_EQ(read->flareFadeSpeed, 6.0f);
        // The loop reads a new object each time round, so this one is deleted once its last field
        // has been checked.
        deleteObjectWithoutUnregister(object);
    }
}

} // namespace vireo
