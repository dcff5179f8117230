// One frame: every step in its place (each hook slot and each service records its call), the fixed-step
// loop without a running game, the refusal of a nested frame, and the device that is lost.
#include "platform/FrameFunction.h"

#include "ShellTestWorld.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// Records every call a frame makes, as text in one global list, and compares that list with the
// expected order. Hooks, services, delayed calls, the frame callback and the graphics device all
// write to it, so their order relative to one another can be checked. The fixture installs the
// recorders before each test. Tests that need a frame free of start-up effects run one first and
// clear the list before the frame they look at.
std::vector<std::string> g_frameTestCalls;

void frameTestRecord(const char* name) {
    g_frameTestCalls.emplace_back(name);
}

// A hook receives no argument that would tell its slot, so the number is a template argument and
// each slot gets its own function.
template <int Slot> void frameTestHook() {
    g_frameTestCalls.push_back("hook " + std::to_string(Slot));
}

// The fold expression repeats the call for each number in the sequence: for 0, 1, 2 it installs
// frameTestHook<0>, <1> and <2>.
template <int... Slots> void frameTestInstallHooks(std::integer_sequence<int, Slots...>) {
    (setFrameHook(Slots, &frameTestHook<Slots>), ...);
}

// The user data is the text given when the call was scheduled, so it must point to a
// zero-terminated string that still exists when the call runs. The tests use literals.
void frameTestDelayed(Object*, void* userData) {
    g_frameTestCalls.push_back(std::string("delayed ") + static_cast<const char*>(userData));
}

// Each service only records its name, so a frame runs without audio, particles or drawing. The
// strings are those the expected lists are compared with; renaming one here means renaming it
// there.
ShellServices frameTestServices() {
    ShellServices s;
    s.updateProceduralTextures = [] { frameTestRecord("proceduralTextures"); };
    s.updateAllStreamedArchives = [] { frameTestRecord("streamedArchives"); };
    s.updateSceneVisibility = [] { frameTestRecord("sceneVisibility"); };
    s.releaseUnusedRenderTargets = [](int32_t frames) {
        // The argument is recorded as well, so the expected "releaseRenderTargets 15" also checks
        // the number the frame passes.
        g_frameTestCalls.push_back("releaseRenderTargets " + std::to_string(frames));
    };
    s.releaseUnusedGuiCaches = [] { frameTestRecord("releaseGuiCaches"); };
    s.audioFixedUpdate = [] { frameTestRecord("audioFixed"); };
    s.runGuiInputPass = [] { frameTestRecord("guiInput"); };
    s.updateParticleSystems = [] { frameTestRecord("particles"); };
    s.audioUpdate = [] { frameTestRecord("audio"); };
    s.updateLegacyEmitters = [] { frameTestRecord("emitters"); };
    s.postUpdateParticleSystems = [] { frameTestRecord("particlesPost"); };
    s.updateRendererLists = [] { frameTestRecord("rendererLists"); };
    s.renderAllCameras = [] { frameTestRecord("cameras"); };
    s.audioPostRender = [] { frameTestRecord("audioPostRender"); };
    s.finishQueuedRenderables = [] { frameTestRecord("queue 1"); };
    s.releaseQueuedRenderables = [] { frameTestRecord("queue 2"); };
    s.repaintGui = [] { frameTestRecord("gui"); };
    s.drawFrameOverlays = [] { frameTestRecord("overlays"); };
    s.drawSoftwareCursor = [] { frameTestRecord("cursor"); };
    s.processPendingScreenshot = [] { frameTestRecord("screenshot"); };
    s.endFrameSceneVisibility = [] { frameTestRecord("sceneVisibilityEnd"); };
    s.clearInputEvents = [] { frameTestRecord("clearInputEvents"); };
    s.endFrameForMaterials = [] { frameTestRecord("materials"); };
    s.updateSplashDeferredLoad = [] { frameTestRecord("splash"); };
    return s;
}

// Records the same text at each call; where it stands in the list tells at which point of the
// frame it was called.
class FrameTestCallback final : public FrameCallback {
public:
    void onFrameStep() override { frameTestRecord("callback"); }
};

} // namespace

// A null device that can be lost, and reset or not, with frames in flight or none.
class FrameTestDevice final : public NullGraphicsDevice {
public:
    int32_t getPendingFrameCount() override { return pendingFrames; }
    void syncFrame() override { frameTestRecord("syncFrame"); }
    bool isValidState() override { return valid; }
    bool handleInvalidState() override {
        frameTestRecord("reset");
        // After a successful reset the device is valid again, as a real one would be. With
        // resettable false it stays lost and the frame gets false.
        valid = resettable;
        return resettable;
    }
    bool valid = true;
    bool resettable = true;
    // What the frame sees as the number of frames in flight. It decides where, if at all, the
    // frame calls syncFrame.
    int32_t pendingFrames = 0;
};

class FrameFunctionTestFixture : public ShellTestWorld {
protected:
    void SetUp() override {
        ShellTestWorld::SetUp();
        g_frameTestCalls.clear();
        ShellServices services = frameTestServices();
        setShellServices(&services);
        // Covers the slots from 0 to kFrameHookCount - 1. Running it for each test also puts back
        // a recorder that an earlier test replaced by its own hook.
        frameTestInstallHooks(std::make_integer_sequence<int, kFrameHookCount>{});
        device = VIREO_NEW(FrameTestDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
    }

    // Delayed calls of every phase the frame runs, due in the next frame.
    void scheduleDelayedCalls() {
        // The calls are tied to the time manager by its id, an object that exists throughout the
        // test.
        const int32_t target = time->getInstanceId();
        // The text is what appears after "delayed " in the list, so each phase can be recognised
        // there. The cast only fits the void pointer; frameTestDelayed reads the text and never
        // writes to it.
        delayed->schedule(frameTestDelayed, target, 0.0f, const_cast<char*>("4"), 0.0f, nullptr,
                          kDelayedCallPhaseBeforeFixedStep);
        delayed->schedule(frameTestDelayed, target, 0.0f, const_cast<char*>("1"), 0.0f, nullptr,
                          kDelayedCallPhaseFixedStep);
        delayed->schedule(frameTestDelayed, target, 0.0f, const_cast<char*>("2"), 0.0f, nullptr,
                          kDelayedCallPhaseUpdate);
        delayed->schedule(frameTestDelayed, target, 0.0f, const_cast<char*>("32"), 0.0f, nullptr,
                          kDelayedCallPhaseEndOfFrame);
    }

    FrameTestDevice* device = nullptr;
};

// Without a frame in flight the device synchronises before the frame's time advances; with one, after the
// frame's memory is reset and before the splash's deferred load. Never both in one frame.
TEST_F(FrameFunctionTestFixture, TheDeviceSynchronisesAtTheStartWithoutAPendingFrameAndAtTheEndWithOne) {
    struct Case {
        int32_t pendingFrames;
        const char* before;
        const char* after;
    };
    // The names are the direct neighbours of syncFrame in the list. A null pointer means that it
    // must not be called at all.
    const Case cases[] = {
        {0, "proceduralTextures", "hook 20"},
        {1, "materials", "splash"},
        // Only a count of 0 or 1 asks for it.
        {2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pendingFrames);
        device->pendingFrames = c.pendingFrames;
        g_frameTestCalls.clear();
        ASSERT_TRUE(runFrame(true, true, nullptr));
        const auto at = std::find(g_frameTestCalls.begin(), g_frameTestCalls.end(), "syncFrame");
        EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "syncFrame"),
                  c.before != nullptr ? 1 : 0);
        // Without a recorded syncFrame there are no neighbours to look at, and at + 1 would lie
        // past the end of the list.
        if (c.before == nullptr || at == g_frameTestCalls.end()) {
            continue;
        }
        // Fatal, because the two checks that follow read the elements before and after.
        ASSERT_NE(at, g_frameTestCalls.begin());
        ASSERT_NE(at + 1, g_frameTestCalls.end());
        EXPECT_EQ(*(at - 1), c.before);
        EXPECT_EQ(*(at + 1), c.after);
    }
}

TEST_F(FrameFunctionTestFixture, EveryStepRunsInItsPlace) {
    FrameTestCallback callback;
    // The first frame after a reset has a forced fixed step and no time; the second runs one normal step.
    ASSERT_TRUE(runFrame(false, true, &callback));
    // Drops the calls of the first frame. The delayed calls are scheduled only after it, so that
    // they come due in the frame being compared.
    g_frameTestCalls.clear();
    scheduleDelayedCalls();
    ASSERT_TRUE(runFrame(false, true, &callback));
    // The whole list is compared, so an extra call fails the test just as a missing or misplaced
    // one does. Some names belong there twice: hook 13 runs in the fixed step and again after the
    // loop, and the callback runs before and after the cameras. Slots 6 and 12 have recorders too
    // but are not expected in this frame.
    const std::vector<std::string> expected = {
        "proceduralTextures", "syncFrame", "hook 20", "streamedArchives", "sceneVisibility",
        "releaseRenderTargets 15", "releaseGuiCaches", "hook 17", "delayed 4",
        // The fixed step.
        "hook 8", "audioFixed", "hook 3", "hook 13", "hook 4", "hook 10", "hook 0", "delayed 1",
        // After the loop.
        "hook 5", "hook 9", "guiInput", "hook 11", "delayed 2", "hook 2", "hook 13", "hook 1", "particles",
        "audio", "emitters", "hook 7", "particlesPost", "rendererLists", "callback", "cameras", "callback",
        "audioPostRender", "hook 18", "hook 19", "hook 14", "hook 15",
        // The end of the frame.
        "queue 1", "queue 2", "hook 16", "gui", "overlays", "cursor", "delayed 32", "screenshot",
        "sceneVisibilityEnd", "clearInputEvents", "materials", "splash"};
    EXPECT_EQ(g_frameTestCalls, expected);
    EXPECT_EQ(getFrameProfile().fixedStepCount, 1);
    EXPECT_EQ(getFrameCounter(), 2);
    EXPECT_FALSE(isFrameInProgress());
    EXPECT_TRUE(isPresentPending()) << "the present of this frame is deferred to the next";
}

// While time stands still no fixed step is due, and the 3D physics takes its zero-length step before the
// (empty) fixed-step loop; at any other time scale it does not.
TEST_F(FrameFunctionTestFixture, TheZeroLengthPhysicsStepRunsOnlyWhileTimeStandsStill) {
    // Uses up the forced fixed step of the first frame. It would otherwise run at scale 0 as well
    // and record hook 4.
    ASSERT_TRUE(runFrame(false, true, nullptr));
    for (const float scale : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(scale);
        time->setTimeScale(scale);
        g_frameTestCalls.clear();
        ASSERT_TRUE(runFrame(false, true, nullptr));
        const auto hook6 = std::find(g_frameTestCalls.begin(), g_frameTestCalls.end(), "hook 6");
        // Checks both directions at once: hook 6 has to be there at scale 0 and has to be absent
        // at 0.5 and 1.
        EXPECT_EQ(hook6 != g_frameTestCalls.end(), scale == 0.0f);
        if (scale == 0.0f) {
            EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "hook 4"), 0);
        }
    }
}

TEST_F(FrameFunctionTestFixture, HeadlessFramesDrawNoGuiAndDoNotPresent) {
    // The first argument makes the frame headless.
    ASSERT_TRUE(runFrame(true, true, nullptr));
    for (const char* step : {"queue 1", "gui", "overlays", "cursor"}) {
        EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), step), 0) << step;
    }
    // The cameras are still rendered without a window; only the queue, the GUI, the overlays, the
    // cursor and the present are left out.
    EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "cameras"), 1);
    EXPECT_FALSE(isPresentPending());
}

TEST_F(FrameFunctionTestFixture, WithoutARunningGameTheFixedClockAdvancesButNoFixedWorkRuns) {
    // Gets the first frame, with its forced step, out of the way while the game still runs.
    ASSERT_TRUE(runFrame(true, true, nullptr));
    setGameRunning(false);
    const double before = time->getFixedTime();
    // A tenth of a second passes on the test's clock, enough for at least one fixed step to be
    // due.
    clock.now += 0.1;
    g_frameTestCalls.clear();
    ASSERT_TRUE(runFrame(true, true, nullptr));
    EXPECT_GE(getFrameProfile().fixedStepCount, 1);
    EXPECT_GT(time->getFixedTime(), before);
    // The list covers the work inside the fixed-step loop and also hooks that run after it, such
    // as 5, 9 and 7. The loop still counts its steps and moves the fixed time on.
    for (const char* step : {"hook 8", "audioFixed", "hook 3", "hook 13", "hook 4", "hook 10", "hook 0",
                             "hook 5", "hook 9", "hook 2", "hook 1", "hook 7"}) {
        EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), step), 0) << step;
    }
    // Everything outside the fixed work still runs.
    EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "cameras"), 1);
}

TEST_F(FrameFunctionTestFixture, AFrameStartedInsideAFrameIsRefusedAndTheOuterFrameGoesOn) {
    HostTestCapture capture;
    // Replaces the recorder in one slot by a hook that starts a second frame from inside the
    // first.
    setFrameHook(kFrameHookNavigation, [] {
        frameTestRecord("nested");
        EXPECT_TRUE(runFrame(true, true, nullptr)) << "a refused frame still answers true";
    });
    ASSERT_TRUE(runFrame(true, true, nullptr));
    EXPECT_EQ(capture.errors("another frame was running"), 1);
    // This is the first step of a frame, so a count of 1 shows that the refused frame did nothing
    // before it returned.
    EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "proceduralTextures"), 1);
    EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "splash"), 1)
        << "the outer frame ran to its end";
    // Only the outer frame is counted.
    EXPECT_EQ(getFrameCounter(), 1);
    EXPECT_FALSE(isFrameInProgress());
}

TEST_F(FrameFunctionTestFixture, ALostDeviceThatResetsLetsTheFrameGoOnAndDropsTheDeferredPresent) {
    // A frame that is not headless leaves its present pending, which gives the lost device
    // something to drop.
    ASSERT_TRUE(runFrame(false, true, nullptr));
    ASSERT_TRUE(isPresentPending());
    device->valid = false;
    g_frameTestCalls.clear();
    // Headless, so this frame defers no present of its own. That none is pending afterwards can
    // only mean that the earlier one was dropped.
    ASSERT_TRUE(runFrame(true, true, nullptr));
    ASSERT_FALSE(g_frameTestCalls.empty());
    // The device is checked before any other recorded step, the procedural textures included.
    EXPECT_EQ(g_frameTestCalls.front(), "reset");
    EXPECT_FALSE(isPresentPending());
    EXPECT_EQ(std::count(g_frameTestCalls.begin(), g_frameTestCalls.end(), "cameras"), 1);
}

TEST_F(FrameFunctionTestFixture, ALostDeviceThatCannotResetEndsTheFrameWithFalse) {
    HostTestCapture capture;
    device->valid = false;
    device->resettable = false;
    EXPECT_FALSE(runFrame(true, true, nullptr));
    // The failed reset is the only thing recorded: no hook and no service runs on a lost device.
    EXPECT_EQ(g_frameTestCalls, std::vector<std::string>{"reset"});
    // The early return must also clear the mark of a running frame, or every later frame would be
    // refused as nested. The frame counter stays at 0, since the frame was not completed.
    EXPECT_FALSE(isFrameInProgress());
    EXPECT_EQ(getFrameCounter(), 0);
}

TEST_F(FrameFunctionTestFixture, TheFrameRateFollowsTheTargetOrTheRefreshRateAndItsVSyncCount) {
    struct Case {
        int32_t target;
        int32_t vsync;
        float rate;
    };
    // Without a screen the refresh rate is taken as 60; rates not above 0 or above the maximum: no limit.
    const Case cases[] = {{-1, 0, kNoFrameRateLimit},
                          {30, 0, 30.0f},
                          {5000, 0, kNoFrameRateLimit},
                          {30, 1, 60.0f},
                          {30, 2, 30.0f},
                          {0, 4, 15.0f}};
    for (const Case& c : cases) {
        setTargetFrameRate(c.target);
        EXPECT_FLOAT_EQ(frameRateForVSyncCount(c.vsync), c.rate) << c.target << " " << c.vsync;
    }
}

} // namespace vireo
