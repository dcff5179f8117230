// The window geometry headless: the display-mode list (one mode of the configured size without a
// server), the refresh rate common to every colour depth of a mode, the nearest mode with its landscape
// preference and sort order, the letterboxed full screen of a smaller picture on a larger monitor, a
// windowed size cut to the virtual screen, a child window's kept style; and the anti-aliasing fit to video
// memory that back buffers use.
#include "platform/WindowGeometry.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VideoMemory.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/DisplayMonitors.h"
#include "resources/AntiAliasingFit.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace vireo {

namespace {

host::LResult windowGeometryTestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                     host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

// One monitor of the size the case sets.
int32_t g_windowGeometryMonitorWidth = 1920;
int32_t g_windowGeometryMonitorHeight = 1200;
const DisplayMonitorSource kWindowGeometryMonitorSource = {
    [](int32_t number, DisplayAdapterInfo& out) {
        if (number != 0) {
            return false;
        }
        std::snprintf(out.deviceName, sizeof(out.deviceName), "%s", "test0");
        out.attachedToDesktop = true;
        out.settingsReadable = true;
        return true;
    },
    [] { return int32_t{1}; },
    [](int32_t, DisplayMonitorInfo& out) {
        out = DisplayMonitorInfo{0, 0, g_windowGeometryMonitorWidth, g_windowGeometryMonitorHeight, {}};
        std::snprintf(out.deviceName, sizeof(out.deviceName), "%s", "test0");
        return true;
    },
};

DisplayMode windowGeometryMode(int32_t width, int32_t height,
                               std::initializer_list<DisplayModeVariant> variants) {
    DisplayMode mode;
    mode.width = width;
    mode.height = height;
    for (const DisplayModeVariant& variant : variants) {
        mode.variants.pushBack(variant);
    }
    return mode;
}

} // namespace

class WindowGeometryTestFixture : public testing::Test {
protected:
    void SetUp() override {
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        g_shellState = ShellState{};
        g_shellState.requestedScreenWidth = 1920;
        g_shellState.requestedScreenHeight = 1200;
        setDisplayMonitorSource(&kWindowGeometryMonitorSource);
        buildMonitorList();
        setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
        host::WindowClass windowClass{};
        windowClass.wndProc = windowGeometryTestProc;
        windowClass.lpszClassName = u"WindowGeometryTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        m_window = host::createWindow(0, u"WindowGeometryTestWindow", u"geometry", kWindowedStyle, 0, 0, 320,
                                      240, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        clearStartupErrors();
    }
    void TearDown() override {
        destroyGraphicsDevice();
        setDisplayMonitorSource(nullptr);
        buildMonitorList();
        g_shellState = ShellState{};
        host::closeWindowSystem();
        clearVideoMemoryAmount();
        clearStartupErrors();
    }

    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_config;
    std::optional<HostTestEnvironment> m_runtime;
    host::WindowHandle m_window = 0;
};

TEST_F(WindowGeometryTestFixture, HeadlessTheOneModeIsTheConfiguredWindowSize) {
    WindowGeometry geometry;
    DynamicArray<ModeSize> sizes;
    geometry.getModeSizes(sizes);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].width, 1920);
    EXPECT_EQ(sizes[0].height, 1200);
    EXPECT_TRUE(geometry.modesListed);
    EXPECT_EQ(geometry.desktopWidth, 1920);
}

TEST_F(WindowGeometryTestFixture, ARefreshRateCountsOnlyWhenEveryColourDepthOffersIt) {
    WindowGeometry geometry;
    geometry.desktopRefreshRate = 60;
    geometry.modes.pushBack(windowGeometryMode(800, 600, {{60, 32}, {75, 32}, {60, 16}}));
    geometry.modes.pushBack(windowGeometryMode(1024, 768, {{75, 32}, {60, 16}}));
    geometry.modes.pushBack(windowGeometryMode(1280, 1024, {{59, 32}, {61, 32}}));
    EXPECT_EQ(geometry.chooseRefreshRate(0, 75), 60);
    EXPECT_EQ(geometry.chooseRefreshRate(1, 60), 0);
    // Equal distances: the lower rate; wanted 0 is the desktop's rate.
    EXPECT_EQ(geometry.chooseRefreshRate(2, 60), 59);
    EXPECT_EQ(geometry.chooseRefreshRate(2, 0), 59);
    EXPECT_EQ(geometry.chooseRefreshRate(3, 60), 0);
    EXPECT_EQ(geometry.chooseRefreshRate(-1, 60), 0);
}

TEST_F(WindowGeometryTestFixture, PortraitModesSortLastAndLoseToLandscapeModesOfSimilarSize) {
    g_shellState.requestedScreenWidth = -1;
    WindowGeometry geometry;
    geometry.desktopWidth = 1920;
    geometry.desktopHeight = 1200;
    geometry.modes.pushBack(windowGeometryMode(768, 1024, {{60, 32}}));
    geometry.modes.pushBack(windowGeometryMode(1024, 768, {{60, 32}}));
    geometry.modes.pushBack(windowGeometryMode(800, 600, {{60, 32}}));
    // The list of a graphics-less run is never built: sort by hand as the listing does.
    std::sort(geometry.modes.begin(), geometry.modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        const bool ap = a.height > a.width;
        const bool bp = b.height > b.width;
        return ap != bp ? !ap : a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    geometry.modesListed = true;
    DynamicArray<ModeSize> sizes;
    geometry.getModeSizes(sizes);
    EXPECT_EQ(sizes[2].width, 768);
    EXPECT_EQ(geometry.nearestModeIndex(900, 1000, true), 1); // 1024 x 768, not the portrait 768 x 1024
    EXPECT_EQ(geometry.nearestModeIndex(810, 610, false), 0);
    EXPECT_EQ(WindowGeometry().nearestModeIndex(640, 480, true), -1);
}

TEST_F(WindowGeometryTestFixture, ASmallerPictureFullScreenCoversTheMonitorLetterboxedVertically) {
    WindowGeometry geometry;
    geometry.attachWindow(m_window);
    int32_t surfaceValues[4] = {4, 4, 4, 0};
    float scale = 0.0f;
    ASSERT_TRUE(
        geometry.applyMode(kModeKindDesktopOpenGL, 1280, 720, true, false, false, 0, surfaceValues, &scale));
    host::WindowRect rect{};
    host::getWindowRect(m_window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1920);
    EXPECT_EQ(rect.bottom, 1200);
    EXPECT_EQ(geometry.windowWidth, 1920);
    EXPECT_EQ(geometry.renderWidth, 1280);
    EXPECT_EQ(geometry.renderHeight, 720);
    EXPECT_EQ(geometry.viewportX, 0);
    EXPECT_EQ(geometry.viewportWidth, 1920);
    EXPECT_EQ(geometry.viewportY, 60);
    EXPECT_EQ(geometry.viewportHeight, 1080);
    EXPECT_NEAR(geometry.scaleX, 0.6667f, 0.001f);
    EXPECT_NEAR(geometry.scaleY, 0.6667f, 0.001f);
    EXPECT_NE(host::getWindowLongPtr(m_window, host::GWL_STYLE) & kPopupStyle, 0);

    // Equal aspect ratios: the picture fills the window.
    ASSERT_TRUE(
        geometry.applyMode(kModeKindDesktopOpenGL, 960, 600, true, false, false, 0, surfaceValues, &scale));
    EXPECT_EQ(geometry.viewportY, 0);
    EXPECT_EQ(geometry.viewportHeight, 1200);
    EXPECT_FLOAT_EQ(geometry.scaleX, 0.5f);
}

TEST_F(WindowGeometryTestFixture, AWindowLargerThanTheVirtualScreenIsCutToIt) {
    WindowGeometry geometry;
    geometry.virtualWidth = 1920;
    geometry.virtualHeight = 1200;
    geometry.attachWindow(m_window);
    int32_t surfaceValues[4] = {4, 4, 4, 0};
    float scale = 0.0f;
    ASSERT_TRUE(geometry.applyMode(kModeKindDesktopOpenGL, 2500, 1500, false, false, false, 0, surfaceValues,
                                   &scale));
    host::WindowRect rect{};
    host::getWindowRect(m_window, &rect);
    EXPECT_EQ(rect.right - rect.left, 1920);
    EXPECT_EQ(rect.bottom - rect.top, 1200);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(host::getWindowLongPtr(m_window, host::GWL_STYLE) & kPopupStyle, 0);
}

TEST_F(WindowGeometryTestFixture, AChildWindowKeepsItsStyle) {
    const host::WindowHandle child =
        host::createWindow(0, u"WindowGeometryTestWindow", u"child", host::WS_CHILD | kWindowedStyle, 0, 0,
                           10, 10, m_window, 0, 0, nullptr);
    ASSERT_NE(child, 0u);
    WindowGeometry geometry;
    geometry.attachWindow(child);
    const intptr_t before = host::getWindowLongPtr(child, host::GWL_STYLE);
    geometry.applyWindowStyle(true);
    EXPECT_EQ(host::getWindowLongPtr(child, host::GWL_STYLE), before);
}

struct AntiAliasingFitCase {
    float videoMemoryMB; // < 0: unknown
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t expected;
};

class AntiAliasingFitTest : public testing::TestWithParam<AntiAliasingFitCase> {
protected:
    void TearDown() override { clearVideoMemoryAmount(); }
};

TEST_P(AntiAliasingFitTest, TheSampleCountIsHalvedUntilTheBuffersFit) {
    const AntiAliasingFitCase& c = GetParam();
    if (c.videoMemoryMB >= 0.0f) {
        setVideoMemoryAmount(c.videoMemoryMB);
    }
    EXPECT_EQ(fitAntiAliasingToVideoMemory(c.width, c.height, 4, 4, 4, c.samples), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AntiAliasingFitTest,
    testing::Values(AntiAliasingFitCase{-1.0f, 640, 480, 8, 0},      // unknown memory: never multisampled
                    AntiAliasingFitCase{1024.0f, 1024, 768, 8, 8},   // fits as asked
                    AntiAliasingFitCase{1024.0f, 4096, 2160, 8, 2},  // fits only at 2
                    AntiAliasingFitCase{1024.0f, 8192, 4096, 8, 0},  // not even at 2: none, not 1
                    AntiAliasingFitCase{65536.0f, 8192, 4096, 8, 0}, // the 256 MB cap holds for any card
                    AntiAliasingFitCase{32.0f, 640, 400, 8, 4}, // within the card's 32 MB, 16 MB to spare
                    AntiAliasingFitCase{1024.0f, 1024, 768, 1, 0}));

} // namespace vireo
