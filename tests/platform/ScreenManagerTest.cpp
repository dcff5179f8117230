// The screen manager's base: requests that only record, the per-frame application of pending changes, the
// cursor rules, the rounding of points, the orientation flags, and the process-wide instance with the
// settings' screen-mode service.
#include "platform/ScreenManager.h"

#include "core/memory/MemoryManager.h"
#include "host/HostTestSupport.h"
#include "platform/RegistrySettings.h"
#include "resources/settings/SettingsServices.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The recorder's calls in the order they were made. Tests clear the log after their preparations
// and then compare it whole, so a surplus call fails a test just as a missing one does.
std::vector<std::string> g_screenManagerTestCalls;

// The mode changes among the recorded calls.
std::vector<std::string> screenManagerTestResolutions() {
    std::vector<std::string> out;
    for (const std::string& call : g_screenManagerTestCalls) {
        // A search from the end that may start only at position 0 is a prefix test. It drops the
        // "lock" and "visible" entries, so cursor calls made during a mode switch do not disturb
        // the comparison.
        if (call.rfind("resolution", 0) == 0) {
            out.push_back(call);
        }
    }
    return out;
}

bool screenManagerTestProductNames(String& company, String& product) {
    company = "VireoTests";
    product = "ScreenManager";
    return true;
}

} // namespace

// Records the platform operations on top of the base's own behaviour.
class ScreenManagerTestRecorder : public ScreenManager {
public:
    // The call is recorded before the base runs and whatever the base returns. For example, 1280,
    // 720, true, 75 becomes "resolution 1280x720 full 75".
    bool setResolution(int32_t w, int32_t h, bool full, int32_t refresh) override {
        g_screenManagerTestCalls.push_back("resolution " + std::to_string(w) + "x" + std::to_string(h) +
                                           (full ? " full " : " window ") + std::to_string(refresh));
        return ScreenManager::setResolution(w, h, full, refresh);
    }
    // Records the requested state, not the outcome: "lock 1" is logged even when the base refuses
    // the lock, so tests ask isCursorLocked for the result.
    void setCursorLocked(bool locked) override {
        g_screenManagerTestCalls.push_back(locked ? "lock 1" : "lock 0");
        ScreenManager::setCursorLocked(locked);
    }
    void setCursorVisible(bool visible) override {
        g_screenManagerTestCalls.push_back(visible ? "visible 1" : "visible 0");
        ScreenManager::setCursorVisible(visible);
    }
};

class ScreenManagerTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // Modes are stored in the user settings, so the configuration folder is moved into the
        // scratch folder before a screen manager exists.
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        setSettingsProductNamesSource(screenManagerTestProductNames);
        g_screenManagerTestCalls.clear();
    }
    void TearDown() override {
        setSettingsProductNamesSource(nullptr);
        // Runs after every test, also where no process-wide instance was made or the test has
        // destroyed it already, so destroying must accept that there is none.
        destroyScreenManager();
        setScreenManagerFactory(nullptr);
    }

    // Declared before the environment entry that uses its path, so the folder is made first and is
    // destroyed last.
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_config;
};

TEST_F(ScreenManagerTestFixture, FullScreenRequestsAndSwitchesForTheCurrentStateChangeNothing) {
    ScreenManagerTestRecorder screen;
    // Gives the manager a known windowed mode to start from; the call itself is then cleared from
    // the log.
    screen.setResolution(800, 600, false, 0);
    g_screenManagerTestCalls.clear();

    screen.setFullScreen(false);
    EXPECT_TRUE(g_screenManagerTestCalls.empty());
    // A request for the state already in force leaves the field at -1, which means that nothing is
    // pending.
    screen.requestFullScreenFromScript(false);
    EXPECT_EQ(screen.pendingFullScreen, -1);

    screen.requestFullScreenFromScript(true);
    EXPECT_EQ(screen.pendingFullScreen, 1);
    EXPECT_TRUE(g_screenManagerTestCalls.empty()) << "scripts only record";
    // Unlike the request, this acts at once. It passes the current size on with a refresh rate of
    // 0.
    screen.setFullScreen(true);
    EXPECT_EQ(screenManagerTestResolutions(), std::vector<std::string>{"resolution 800x600 full 0"});
    EXPECT_TRUE(screen.isFullScreen());
}

TEST_F(ScreenManagerTestFixture, PendingChangesApplyOncePerFrameAndAreCleared) {
    ScreenManagerTestRecorder screen;
    screen.setResolution(640, 480, false, 0);
    g_screenManagerTestCalls.clear();
    // With all pending fields at -1 there is nothing to apply, and the result is false.
    EXPECT_FALSE(screen.applyPendingChanges());

    screen.requestResolutionFromScript(1280, 720, true, 75);
    // All four fields must return to -1 here. Otherwise the next frame would set the same mode
    // again, which the second call below rules out.
    EXPECT_TRUE(screen.applyPendingChanges());
    EXPECT_EQ(screenManagerTestResolutions(), std::vector<std::string>{"resolution 1280x720 full 75"});
    EXPECT_EQ(screen.pendingWidth, -1);
    EXPECT_EQ(screen.pendingHeight, -1);
    EXPECT_EQ(screen.pendingFullScreen, -1);
    EXPECT_EQ(screen.pendingRefreshRate, -1);
    EXPECT_EQ(screen.getWidth(), 1280);
    EXPECT_FALSE(screen.applyPendingChanges());

    // A full-screen change alone keeps the size.
    g_screenManagerTestCalls.clear();
    // Width and height stay at -1 and are filled from the current 1280 x 720. The earlier rate of
    // 75 is not carried over: the call gets 0.
    screen.requestFullScreen(false);
    EXPECT_TRUE(screen.applyPendingChanges());
    EXPECT_EQ(screenManagerTestResolutions(), std::vector<std::string>{"resolution 1280x720 window 0"});
    EXPECT_EQ(screen.pendingFullScreen, -1);
}

TEST_F(ScreenManagerTestFixture, TheModeIsKeptAndStoredInTheUserSettings) {
    // The plain base class is used, so keeping and storing the mode is shown to need no platform
    // code.
    ScreenManager screen;
    EXPECT_TRUE(screen.setResolution(1024, 576, true, 60));
    EXPECT_EQ(screen.getWidth(), 1024);
    EXPECT_EQ(screen.getHeight(), 576);
    EXPECT_TRUE(screen.isFullScreen());
    const ScreenResolution current = screen.getCurrentResolution();
    EXPECT_EQ(current.width, 1024);
    // The base reports 0 here, not the 60 that was asked for.
    EXPECT_EQ(current.refreshRate, 0);
    // The default of 0 differs from each expected value, so a key that was never written fails the
    // test.
    EXPECT_EQ(getSettingInt(kScreenWidthSettingKey, 0), 1024);
    EXPECT_EQ(getSettingInt(kScreenHeightSettingKey, 0), 576);
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, 0), 1);
}

TEST_F(ScreenManagerTestFixture, ClearingCursorActiveAlwaysUnlocksAndSettingItDoesNotLock) {
    ScreenManagerTestRecorder screen;
    screen.setCursorActive(true);
    EXPECT_TRUE(g_screenManagerTestCalls.empty());
    screen.setCursorLocked(true);
    EXPECT_TRUE(screen.isCursorLocked());
    // The unlock goes through the virtual setCursorLocked, which is why the recorder sees "lock 0"
    // and a platform's own override would run too.
    screen.setCursorActive(false);
    EXPECT_EQ(g_screenManagerTestCalls, (std::vector<std::string>{"lock 1", "lock 0"}));
    EXPECT_FALSE(screen.isCursorLocked());
    // Locking needs the window active for cursor handling.
    screen.setCursorLocked(true);
    EXPECT_FALSE(screen.isCursorLocked());
    screen.setCursorActive(true);
    // The refused lock is not remembered: becoming active again does not bring it into effect.
    EXPECT_FALSE(screen.isCursorLocked());
}

TEST_F(ScreenManagerTestFixture, TheCursorVisibilityIsAppliedAgainWhenTheCursorEntersOrLeaves) {
    ScreenManagerTestRecorder screen;
    screen.setCursorVisible(false);
    g_screenManagerTestCalls.clear();
    // No new visibility is given here. The manager repeats the hidden state it has kept, so the
    // log holds a single "visible 0".
    screen.setCursorInsideWindow(true);
    EXPECT_TRUE(screen.isCursorInsideWindow());
    EXPECT_EQ(g_screenManagerTestCalls, std::vector<std::string>{"visible 0"});
}

TEST_F(ScreenManagerTestFixture, PointsRoundByAHalfThenTruncationAndOrientationFlagsTakeMasks) {
    ScreenManager screen;
    struct Case {
        float value;
        int32_t rounded;
    };
    // One half is added and the fraction cut off towards zero: 1.4 gives 1.9 and 1, -0.4 gives 0.1
    // and 0, -2.6 gives -2.1 and -2. Negative values can therefore miss the nearest integer, which
    // would be -3 for the last.
    for (const Case c : {Case{1.4f, 1}, Case{1.5f, 2}, Case{-0.4f, 0}, Case{-2.6f, -2}}) {
        screen.setPointRounded(c.value, c.value + 10.0f);
        EXPECT_EQ(screen.pointX, c.rounded) << c.value;
    }
    // The first argument is a bit mask, not an index: 1 and 8 make 9. Clearing 4, which was not
    // set, changes nothing, and clearing 1 leaves 8.
    screen.setOrientationFlag(1, true);
    screen.setOrientationFlag(8, true);
    screen.setOrientationFlag(4, false);
    EXPECT_EQ(screen.orientationFlags, 9u);
    screen.setOrientationFlag(1, false);
    EXPECT_EQ(screen.orientationFlags, 8u);
    screen.setOrientationValue(3);
    screen.setOrientationB(5);
    EXPECT_EQ(screen.getOrientationValue(), 3);
    EXPECT_EQ(screen.getOrientationB(), 5);
}

TEST_F(ScreenManagerTestFixture, TheInstanceComesFromTheFactoryAndServesTheSettingsScreenMode) {
    EXPECT_EQ(getScreenManager(), nullptr);
    setScreenManagerFactory(
        []() -> ScreenManager* { return VIREO_NEW(ScreenManagerTestRecorder, kMemLabelScreenManager); });
    ScreenManager* screen = createScreenManager();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(dynamic_cast<ScreenManagerTestRecorder*>(screen), nullptr);
    // A second creation returns the existing instance instead of asking the factory for another.
    EXPECT_EQ(createScreenManager(), screen);

    // The services exist only while the instance does: destroying it below makes this getter
    // return null again, so the pointer must not be kept longer.
    const ScreenModeServices* services = getScreenModeServices();
    ASSERT_NE(services, nullptr);
    // Only recorded, so the services report it as pending; the mode set through the services
    // afterwards takes effect at once.
    screen->requestResolution(800, 600, false, 50);
    ScreenModeValues pending{};
    services->getPendingRequest(pending);
    EXPECT_EQ(pending.width, 800);
    EXPECT_EQ(pending.fullScreen, 0);
    EXPECT_EQ(pending.refreshRate, 50);
    services->setMode(320, 240, true, 0);
    ScreenModeValues mode{};
    services->getCurrentMode(mode);
    EXPECT_EQ(mode.width, 320);
    EXPECT_EQ(mode.fullScreen, 1);

    destroyScreenManager();
    EXPECT_EQ(getScreenManager(), nullptr);
    EXPECT_EQ(getScreenModeServices(), nullptr);
}

} // namespace vireo
