// The textures around a super-sized capture: while the tiles render, both anisotropy limits are 16 and
// every mip-mapped texture's bias is lowered by log2 of the factor (a texture without mips keeps its
// own); afterwards the limits and every bias are what they were.
#include "platform/Screenshot.h"

#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureSettings.h"
#include "platform/ShellServices.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// What one render call saw: the bias of both textures and the two anisotropy limits.
struct ScreenshotRenderState {
    float mippedBias, plainBias;
    int32_t limitMinimum, limitMaximum;
};
// The render service is a function without arguments, so it finds the textures and leaves its
// findings at file level.
std::vector<ScreenshotRenderState> g_screenshotRenders;
Texture2D* g_screenshotMipped = nullptr;
Texture2D* g_screenshotPlain = nullptr;

void screenshotTexturesRender() {
    // The two zeros only hold the place of the limits, which the next call fills in.
    ScreenshotRenderState state{g_screenshotMipped->settings.mipBias, g_screenshotPlain->settings.mipBias, 0,
                                0};
    getAnisotropyLimits(state.limitMinimum, state.limitMaximum);
    g_screenshotRenders.push_back(state);
}

} // namespace

TEST_F(TextureTestWorld, ASuperSizedCaptureSharpensMippedTexturesWhileItRendersAndPutsEverythingBack) {
    g_screenshotMipped = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(
        g_screenshotMipped->initTexture(8, 8, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    g_screenshotMipped->settings.mipBias = 0.25f;
    g_screenshotPlain = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(g_screenshotPlain->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    g_screenshotPlain->settings.mipBias = 0.5f;
    // The two limits differ from each other and from 16, so both raising and restoring them can be
    // seen.
    setAnisotropyLimits(2, 8);
    createQueuedRenderableRegistry();
    getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 4.0f, 4.0f};
    ShellServices services;
    services.renderAllCameras = screenshotTexturesRender;
    setShellServices(&services);
    g_screenshotRenders.clear();

    // The image itself does not matter here and is destroyed at once; the test looks at what the
    // render calls recorded.
    destroyScreenshotImage(captureFrameImage(4));

    // Without a recorded render the loop below would pass without checking anything.
    ASSERT_FALSE(g_screenshotRenders.empty());
    for (const ScreenshotRenderState& state : g_screenshotRenders) {
        // The factor is 4 and log2 of 4 is 2, so the bias goes from 0.25 to -1.75.
        EXPECT_FLOAT_EQ(state.mippedBias, 0.25f - 2.0f);
        EXPECT_FLOAT_EQ(state.plainBias, 0.5f);
        EXPECT_EQ(state.limitMinimum, 16);
        EXPECT_EQ(state.limitMaximum, 16);
    }
    EXPECT_FLOAT_EQ(g_screenshotMipped->settings.mipBias, 0.25f);
    EXPECT_FLOAT_EQ(g_screenshotPlain->settings.mipBias, 0.5f);
    int32_t minimum = 0;
    int32_t maximum = 0;
    getAnisotropyLimits(minimum, maximum);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 8);
    // The services are a local object, so the pointer to them is withdrawn before the test
    // returns.
    setShellServices(nullptr);
    destroyQueuedRenderableRegistry();
    resetAnisotropicPolicy();
}

} // namespace vireo
