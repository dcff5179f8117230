// The platform screen manager headless on the null device: a resolution only stores the size and the
// user settings, the cursor is shown or hidden once per change, the lock needs an active window and pins
// the cursor to the window's centre, a pending full-screen change alone switches the mode.
#include "platform/PlatformScreenManager.h"

#include "gfx/device/DeviceGlobals.h"
#include "host/HostTestSupport.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "platform/RegistrySettings.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <optional>

namespace vireo {

namespace {

bool platformScreenTestProductNames(String& company, String& product) {
    company = "VireoTests";
    product = "PlatformScreen";
    return true;
}

host::LResult platformScreenTestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                     host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

// The cursor's display count, read without changing it.
int32_t platformScreenCursorCount() {
    const int32_t count = host::showCursor(true) - 1;
    host::showCursor(false);
    return count;
}

} // namespace

class PlatformScreenManagerTestFixture : public testing::Test {
protected:
    void SetUp() override {
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        setSettingsProductNamesSource(platformScreenTestProductNames);
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
        host::WindowClass windowClass{};
        windowClass.wndProc = platformScreenTestProc;
        windowClass.lpszClassName = u"PlatformScreenTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        m_window = host::createWindow(0, u"PlatformScreenTestWindow", u"screen", kWindowedStyle, 100, 50, 320,
                                      240, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        m_screen.emplace();
        m_screen->attachWindow(m_window);
    }
    void TearDown() override {
        m_screen.reset();
        host::clipCursor(nullptr);
        destroyGraphicsDevice();
        host::closeWindowSystem();
        setSettingsProductNamesSource(nullptr);
    }

    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_config;
    std::optional<HostTestEnvironment> m_runtime;
    host::WindowHandle m_window = 0;
    std::optional<PlatformScreenManager> m_screen;
};

TEST_F(PlatformScreenManagerTestFixture, OnTheNullDeviceAResolutionOnlyStoresTheSizeAndTheSettings) {
    EXPECT_EQ(m_screen->getWidth(), 320) << "the attached window's size";
    EXPECT_TRUE(m_screen->setResolution(800, 600, false, 0));
    EXPECT_EQ(m_screen->getWidth(), 800);
    EXPECT_EQ(m_screen->getHeight(), 600);
    EXPECT_EQ(getSettingInt(kScreenWidthSettingKey, 0), 800);
    EXPECT_EQ(getSettingInt(kScreenHeightSettingKey, 0), 600);
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, -1), 0);
    host::WindowRect rect{};
    host::getWindowRect(m_window, &rect);
    EXPECT_EQ(rect.right - rect.left, 320) << "nothing presents, so the window stays";

    // A pending full-screen change alone switches the mode at the next frame.
    m_screen->requestFullScreen(true);
    EXPECT_TRUE(m_screen->applyPendingChanges());
    EXPECT_TRUE(m_screen->isFullScreen());
    EXPECT_EQ(m_screen->pendingFullScreen, -1);
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, 0), 1);
}

TEST_F(PlatformScreenManagerTestFixture, TheSameVisibilityTwiceShowsOrHidesTheCursorOnce) {
    m_screen->cursorInsideWindow = true;
    const int32_t before = platformScreenCursorCount();
    m_screen->setCursorVisible(false);
    m_screen->setCursorVisible(false);
    EXPECT_EQ(platformScreenCursorCount(), before - 1);
    // Outside a window the cursor is shown whatever scripts asked.
    m_screen->cursorInsideWindow = false;
    m_screen->setCursorVisible(false);
    EXPECT_EQ(platformScreenCursorCount(), before);
    EXPECT_FALSE(m_screen->isCursorVisible());
}

TEST_F(PlatformScreenManagerTestFixture, TheLockNeedsAnActiveWindowAndPinsTheCursorToItsCentre) {
    m_screen->setCursorActive(false);
    m_screen->setCursorLocked(true);
    EXPECT_FALSE(m_screen->isCursorLocked());
    host::WindowRect clip{};
    EXPECT_FALSE(host::getClipCursor(&clip));

    m_screen->setCursorActive(true);
    m_screen->setCursorLocked(true);
    EXPECT_TRUE(m_screen->isCursorLocked());
    host::WindowRect rect{};
    host::getWindowRect(m_window, &rect);
    ASSERT_TRUE(host::getClipCursor(&clip));
    EXPECT_EQ(clip.left, (rect.left + rect.right) / 2);
    EXPECT_EQ(clip.top, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(clip.right, clip.left);

    // Losing the activation unlocks.
    m_screen->setCursorActive(false);
    EXPECT_FALSE(m_screen->isCursorLocked());
    EXPECT_FALSE(host::getClipCursor(&clip));
}

} // namespace vireo
