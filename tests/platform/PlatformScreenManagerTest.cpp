// The platform screen manager headless on the null device: a resolution only stores the size and the
// user settings, the cursor is shown or hidden once per change, the lock needs an active window and pins
// the cursor to the window's centre, a pending full-screen change alone switches the mode.
#include "platform/PlatformScreenManager.h"

#include "core/cmdline/CommandLine.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/HostTestSupport.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"
#include "platform/RegistrySettings.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/ShellState.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace vireo {

namespace {

// SetUp installs these names as the source for the settings and TearDown takes them out again, so
// the tests' settings go under names of their own.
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
    // showCursor returns the count after its change, hence the minus one. From 0, showing gives 1,
    // so 0 is read, and the hide that follows brings the count back to 0.
    const int32_t count = host::showCursor(true) - 1;
    host::showCursor(false);
    return count;
}

} // namespace

// Gives each test a headless window system, a null graphics device and a manager attached to a
// real window handle of 320 by 240.
class PlatformScreenManagerTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // Both variables point into the scratch directory before the window system opens or a
        // setting is stored.
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        setSettingsProductNamesSource(platformScreenTestProductNames);
        // A failed assertion in SetUp skips the test body but still runs TearDown, which therefore
        // has to cope with a manager that was never made.
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
        host::WindowClass windowClass{};
        windowClass.wndProc = platformScreenTestProc;
        windowClass.lpszClassName = u"PlatformScreenTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        // The window covers 100 to 420 across and 50 to 290 down, which puts its centre at 260,
        // 170 for the cursor lock test.
        m_window = host::createWindow(0, u"PlatformScreenTestWindow", u"screen", kWindowedStyle, 100, 50, 320,
                                      240, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        m_screen.emplace();
        m_screen->attachWindow(m_window);
    }
    void TearDown() override {
        // The manager goes first, while its window and the device still exist. The clip is
        // released next, as a test may end with the cursor locked, and the device is destroyed
        // before the window system closes.
        m_screen.reset();
        host::clipCursor(nullptr);
        destroyGraphicsDevice();
        host::closeWindowSystem();
        setSettingsProductNamesSource(nullptr);
    }

    // Members are destroyed in reverse order, so the scratch directory outlives the environment
    // overrides that point into it.
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_config;
    std::optional<HostTestEnvironment> m_runtime;
    host::WindowHandle m_window = 0;
    // Optional so that it can be built after the window and destroyed before the device, rather
    // than with the fixture.
    std::optional<PlatformScreenManager> m_screen;
};

TEST_F(PlatformScreenManagerTestFixture, OnTheNullDeviceAResolutionOnlyStoresTheSizeAndTheSettings) {
    EXPECT_EQ(m_screen->getWidth(), 320) << "the attached window's size";
    EXPECT_TRUE(m_screen->setResolution(800, 600, false, 0));
    EXPECT_EQ(m_screen->getWidth(), 800);
    EXPECT_EQ(m_screen->getHeight(), 600);
    EXPECT_EQ(getSettingInt(kScreenWidthSettingKey, 0), 800);
    EXPECT_EQ(getSettingInt(kScreenHeightSettingKey, 0), 600);
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, -1), 0);
    host::WindowRect rect{};
    host::getWindowRect(m_window, &rect);
    EXPECT_EQ(rect.right - rect.left, 320) << "nothing presents, so the window stays";

    // A pending full-screen change alone switches the mode at the next frame.
    m_screen->requestFullScreen(true);
    EXPECT_TRUE(m_screen->applyPendingChanges());
    EXPECT_TRUE(m_screen->isFullScreen());
    // -1 means that no change is pending; 0 and 1 would be requests, so a value left here would
    // switch the mode again at a later frame.
    EXPECT_EQ(m_screen->pendingFullScreen, -1);
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, 0), 1);
}

TEST_F(PlatformScreenManagerTestFixture, TheSameVisibilityTwiceShowsOrHidesTheCursorOnce) {
    // Set by hand, since no pointer events arrive here. Inside the window the cursor follows the
    // visibility that was asked for.
    m_screen->cursorInsideWindow = true;
    const int32_t before = platformScreenCursorCount();
    m_screen->setCursorVisible(false);
    m_screen->setCursorVisible(false);
    // The display count adds up, so a second hide would need two shows to undo.
    EXPECT_EQ(platformScreenCursorCount(), before - 1);
    // Outside a window the cursor is shown whatever scripts asked.
    m_screen->cursorInsideWindow = false;
    // The request is the same as before, yet the count has to rise again. The manager must
    // therefore compare what is shown, not just what was asked last.
    m_screen->setCursorVisible(false);
    EXPECT_EQ(platformScreenCursorCount(), before);
    // This gives back what was asked, not what is displayed, so the two differ here.
    EXPECT_FALSE(m_screen->isCursorVisible());
}

TEST_F(PlatformScreenManagerTestFixture, TheLockNeedsAnActiveWindowAndPinsTheCursorToItsCentre) {
    m_screen->setCursorActive(false);
    m_screen->setCursorLocked(true);
    // The request is refused, not kept for later: the test has to ask again once the window is
    // active.
    EXPECT_FALSE(m_screen->isCursorLocked());
    host::WindowRect clip{};
    EXPECT_FALSE(host::getClipCursor(&clip));

    m_screen->setCursorActive(true);
    m_screen->setCursorLocked(true);
    EXPECT_TRUE(m_screen->isCursorLocked());
    host::WindowRect rect{};
    host::getWindowRect(m_window, &rect);
    ASSERT_TRUE(host::getClipCursor(&clip));
    // For the fixture's window this is (100 + 420) / 2 = 260 across and (50 + 290) / 2 = 170 down.
    // Left and right are equal, so the clip has no width and the cursor cannot move sideways.
    EXPECT_EQ(clip.left, (rect.left + rect.right) / 2);
    EXPECT_EQ(clip.top, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(clip.right, clip.left);

    // Losing the activation unlocks.
    m_screen->setCursorActive(false);
    EXPECT_FALSE(m_screen->isCursorLocked());
    // Clearing the locked state is not enough; the clip must go too, or the cursor would stay
    // pinned while another window is in use.
    EXPECT_FALSE(host::getClipCursor(&clip));
}

TEST_F(PlatformScreenManagerTestFixture, ANewScreenSizeReachesTheRenderQueueAndTheBackBufferDescription) {
    // The fixture makes no registry, so the test creates the one that receives the window
    // rectangle and destroys it at the end.
    createQueuedRenderableRegistry();
    const int32_t modeValues[4] = {3, 2, 8, 1};
    applyScreenSizeToEngine(640, 360, false, modeValues);
    const Rect& rect = getQueuedRenderableRegistry()->windowRect;
    EXPECT_EQ(rect.x, 0.0f);
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.width, 640.0f);
    EXPECT_EQ(rect.height, 360.0f);
    // A reference, so the checks after the second call read the new values through it.
    const BackBufferDescription& backBuffer = getGraphicsDevice()->backBufferDescription;
    EXPECT_EQ(backBuffer.width, 640);
    EXPECT_EQ(backBuffer.height, 360);
    // Vectors compare all four values at once and print them in full on a mismatch.
    EXPECT_EQ(std::vector<int32_t>(backBuffer.surfaceValues, backBuffer.surfaceValues + 4),
              std::vector<int32_t>({3, 2, 8, 1}));

    // A window resize makes no new surfaces: the size changes, the surface values stay.
    const int32_t noValues[4] = {kSurfaceValueUnchanged, kSurfaceValueUnchanged, kSurfaceValueUnchanged,
                                 kSurfaceValueUnchanged};
    applyScreenSizeToEngine(800, 450, false, noValues);
    EXPECT_EQ(getQueuedRenderableRegistry()->windowRect.width, 800.0f);
    EXPECT_EQ(backBuffer.width, 800);
    // The 8 comes from the first call: kSurfaceValueUnchanged leaves a stored value alone instead
    // of being stored itself.
    EXPECT_EQ(backBuffer.surfaceValues[2], 8);
    destroyQueuedRenderableRegistry();
}

TEST_F(PlatformScreenManagerTestFixture, WithoutAScreenTheDensityIsTheFixedDefault) {
    // The headless window system offers no density to read, so the manager falls back to the
    // constant.
    EXPECT_EQ(m_screen->getScreenDpi(), kDefaultScreenDpi);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct UrlCase {
    const char* name;
    const char* url;
    bool openable;
};

class OpenableUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(OpenableUrl, OnlyWebAndFileUrlsWithoutControlCharactersGoToTheHandler) {
    EXPECT_EQ(isOpenableUrl(GetParam().url), GetParam().openable);
}

// The scheme is matched without regard to case. Shell characters are accepted because no shell
// reads the URL, while spaces and control characters are refused. Delete has a case of its own
// because 0x7f lies above the printable characters, where a test for low codes alone would miss
// it.
INSTANTIATE_TEST_SUITE_P(
    Urls, OpenableUrl,
    testing::Values(UrlCase{"Http", "http://example.org/a?b=c&d=e", true},
                    UrlCase{"HttpsInCapitals", "HTTPS://example.org/", true},
                    UrlCase{"File", "file:///tmp/page.html", true},
                    UrlCase{"ShellCharactersStayText", "https://example.org/$(touch%20x);`id`|more", true},
                    UrlCase{"Script", "javascript:alert(1)", false},
                    UrlCase{"OtherScheme", "ftp://example.org/", false},
                    UrlCase{"AnOptionOfTheHandler", "--help", false},
                    UrlCase{"NoScheme", "example.org", false}, UrlCase{"Empty", "", false},
                    UrlCase{"Null", nullptr, false}, UrlCase{"Space", "http://a b/", false},
                    UrlCase{"LineBreak", "http://a/\nfile:///etc/passwd", false},
                    UrlCase{"Delete", "http://a/\x7f", false}),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

TEST_F(PlatformScreenManagerTestFixture, TheHandlerGetsTheUrlAsItsOneArgumentUntouchedByAShell) {
    // A stand-in handler that writes how many arguments it got and the first one.
    const std::string program = m_scratch.path() + "/opener";
    const std::string output = m_scratch.path() + "/opened";
    {
        // The inner scope closes the script before it is run; until then its text may still be
        // buffered, and a file open for writing may be refused for execution.
        std::ofstream script(program);
        script << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > '" << output << "'\n";
    }
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    const char* url = "https://example.org/$(touch%20x);`id`|more&b=1";
    const int64_t child = startUrlOpener(program.c_str(), url);
    // The result is the child's process id. It is asserted because waitpid would take -1 to mean
    // any child.
    ASSERT_GT(child, 0);
    int status = 0;
    // Waiting collects the child and makes sure its output is complete before it is read.
    ASSERT_EQ(waitpid(static_cast<pid_t>(child), &status, 0), static_cast<pid_t>(child));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream opened(output);
    std::stringstream text;
    text << opened.rdbuf();
    // The count of 1 shows that the URL was not split, and the exact text shows that $(...), the
    // backquotes, the semicolon and the bar were not acted upon.
    EXPECT_EQ(text.str(), std::string("1\n") + url + "\n");

    EXPECT_EQ(startUrlOpener(program.c_str(), "javascript:alert(1)"), -1);
    // A program that cannot be started also gives -1, so the caller learns of it without having to
    // wait for a child's exit status.
    EXPECT_EQ(startUrlOpener((m_scratch.path() + "/missing").c_str(), "http://example.org/"), -1);
}

// stereoSwitch matters only when settingsExist is true; otherwise no settings object is put into
// the manager table.
struct StereoCase {
    const char* name;
    bool settingsExist;
    uint8_t stereoSwitch;
    bool flag;
    bool expected;
};

class StereoRequest : public testing::TestWithParam<StereoCase> {
protected:
    // The parsed options outlive a test, so an empty command line is parsed to keep the flag from
    // reaching the next case.
    void TearDown() override { parseCommandLine(0, nullptr); }
};

TEST_P(StereoRequest, ComesFromTheProjectSwitchOrTheCommandLineFlag) {
    const StereoCase& c = GetParam();
    std::string program = "vireo";
    std::string flag = std::string("-") + kOptionForceStereo;
    // The program's name comes first, as in main's arguments. The pointers lead into the two
    // strings above, which must stay alive and unchanged during parsing.
    std::vector<char*> arguments = {program.data()};
    if (c.flag) {
        arguments.push_back(flag.data());
    }
    parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
    std::optional<ApplicationSettings> settings;
    if (c.settingsExist) {
        settings.emplace(kMemLabelObject, kCreateRegistered);
        settings->displayOptionSwitch = c.stereoSwitch;
        // The table gets a plain pointer to this local object, so the slot is set back to null
        // before the test returns and the object is destroyed.
        setManagerInTable(kManagerSlotApplicationSettings, &*settings);
    }
    EXPECT_EQ(isStereoOutputRequested(), c.expected);
    setManagerInTable(kManagerSlotApplicationSettings, nullptr);
}

// Either source is enough: the flag works without settings and also when the switch is 0, so a
// switch that is off does not overrule it.
INSTANTIATE_TEST_SUITE_P(Sources, StereoRequest,
                         testing::Values(StereoCase{"NoSettingsNoFlag", false, 0, false, false},
                                         StereoCase{"NoSettingsWithFlag", false, 0, true, true},
                                         StereoCase{"SwitchOff", true, 0, false, false},
                                         StereoCase{"SwitchOn", true, 1, false, true},
                                         StereoCase{"SwitchOffWithFlag", true, 0, true, true}),
                         [](const testing::TestParamInfo<StereoCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vireo
