/*
 * Drives one engine frame: runFrame calls the private frame steps in a fixed order, and those
 * steps reach optional modules through the hook table, the shell services and the component lists,
 * skipping whatever is null. The graphics device's pending frame count is read once near the start
 * and decides where the frame synchronises and whether its image is presented at its end or at the
 * start of the next frame. That hand-over between frames lives in two file-level flags, one for a
 * finished image that awaits its present and one that asks for an immediate present. Timing scopes
 * add up ticks in a shared profile, which presentFrame clears. The state is plain globals without
 * locks, so the functions rely on being called from one thread.
 */
#include "platform/FrameFunction.h"
#include "ui/fonts/FontAsset.h"
#include "ui/text/PreparedText.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/Window.h"
#include "input/InputManager.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "resources/BackgroundLoader.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/ComponentUpdateList.h"
#include "world/DelayedCallManager.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

FrameHookTable g_frameHooks{};
bool g_frameInProgress = false;
// Set by endFrameAndPresent once an image is finished. Cleared by a present, by the recovery of a
// lost device and by a screen change, since the old image must not be shown after either of the
// last two.
bool g_presentPending = false;
// Set when frameEnd applies a screen change, so that the next frame with a pending count of 0
// presents at its own end instead of leaving its image to the frame after it. presentIfPending
// uses it up.
bool g_presentRequested = false;
// Zero and negative values mean no limit: frameRateForVSyncCount turns them into
// kNoFrameRateLimit.
int32_t g_targetFrameRate = -1;
int64_t g_frameCounter = 0;
FrameProfile g_frameProfile{};

constexpr char kReentrantFrameText[] = "A frame was started while another frame was running; it is skipped";
constexpr char kDeviceResetFailedText[] = "The graphics device was lost and could not be reset";

// The slot is not range-checked here; callers pass the kFrameHook constants, and setFrameHook
// guards the writes. An empty slot is skipped.
void frameHook(int slot) {
    if (FrameHook hook = g_frameHooks.hooks[slot]) {
        hook();
    }
}

void frameCall(void (*function)()) {
    if (function != nullptr) {
        function();
    }
}

// Adds the ticks of its scope to one profile counter.
class FrameTimedScope {
public:
    explicit FrameTimedScope(uint64_t& counter) : m_counter(counter), m_start(getHighResolutionTicks()) {}
    // Adds to the counter rather than setting it, so passes that run several times between two
    // presents sum up. The counter is held by reference: if the profile is cleared while a scope
    // is open, the scope's full time still lands in the cleared profile.
    ~FrameTimedScope() { m_counter += ticksElapsedSince(m_start); }
    FrameTimedScope(const FrameTimedScope&) = delete;
    FrameTimedScope& operator=(const FrameTimedScope&) = delete;

private:
    uint64_t& m_counter;
    uint64_t m_start;
};

void frameRunDelayedCalls(uint32_t kind) {
    if (DelayedCallManager* manager = getDelayedCallManager()) {
        FrameTimedScope timed(g_frameProfile.delayedCalls);
        manager->update(kind);
    }
}

void frameUpdateList(ComponentUpdateList* list) {
    if (list != nullptr) {
        list->update();
    }
}

bool frameDeviceIsValid() {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr && device->isValidState();
}

void frameResetProfile() {
    g_frameProfile = FrameProfile{};
}

void frameDrawOverlaysOnce() {
    const ShellServices& services = getShellServices();
    frameCall(services.repaintGui);
    frameCall(services.drawFrameOverlays);
    frameCall(services.drawSoftwareCursor);
}

} // namespace

FrameHookTable& getFrameHookTable() {
    return g_frameHooks;
}

// Replaces whatever the slot held; a null hook empties it. A slot outside the table is reported
// and leaves the table as it was.
void setFrameHook(int slot, FrameHook hook) {
    if (slot < 0 || slot >= kFrameHookCount) {
        VIREO_REPORT_ERROR("A frame hook slot outside 0-20 was given");
        return;
    }
    g_frameHooks.hooks[slot] = hook;
}

void clearFrameHooks() {
    g_frameHooks = FrameHookTable{};
}

namespace {

// A lost device is asked to reset; the deferred present of the last frame is dropped. False when it cannot
// be reset.
bool frameRecoverDevice() {
    GraphicsDevice* device = getGraphicsDevice();
    // Having no device at all counts as success, so a frame can run without graphics. The later
    // steps test for the device themselves.
    if (device == nullptr || device->isValidState()) {
        return true;
    }
    g_presentPending = false;
    if (!device->handleInvalidState()) {
        VIREO_REPORT(kDeviceResetFailedText, kDiagnosticLog, 0);
        return false;
    }
    return true;
}

// With no frame pending on the device: the previous frame's deferred present, then the device's frame
// synchronisation.
void frameSyncWithDeviceAtStart(int32_t pending, bool headless) {
    if (pending != 0) {
        return;
    }
    // This is the second half of a deferred present: the last frame finished its image and left
    // the flag set. It has to come before syncFrame and before the new frame's passes, and
    // presentFrame also clears the profile here, so the counters then start with this frame.
    if (!headless && g_presentPending) {
        presentFrame();
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->syncFrame();
    }
}

// The text system's frame: prepared texts unused for too long go, and glyphs added from here on carry the
// new frame's stamp.
void frameTextUpkeep() {
    evictStalePreparedTexts();
    advanceGlyphFrameStamp();
}

// Frame time, the first hook, the streamed archives and the background loads, the visibility and cache
// upkeep, then input.
void frameBeginAndReadInput(bool render, bool running) {
    const ShellServices& services = getShellServices();
    // Without the service, time advances in each frame; with it, a false answer skips the timing
    // step, and with it the frame rate limit, while the rest of the frame goes on.
    if (services.mayFrameTimeAdvance == nullptr || services.mayFrameTimeAdvance()) {
        beginFrameTiming();
    }
    frameTextUpkeep();
    frameHook(kFrameHookFirst);
    frameCall(services.updateAllStreamedArchives);
    frameCall(services.releaseQueuedWebRequests);
    if (BackgroundLoader* loader = findBackgroundLoader()) {
        loader->step();
    }
    if (render) {
        frameCall(services.updateSceneVisibility);
    }
    if (services.releaseUnusedRenderTargets != nullptr) {
        services.releaseUnusedRenderTargets(kRenderTargetIdleFrames);
    }
    frameCall(services.releaseUnusedGuiCaches);
    frameHook(kFrameHookBeforeInput);
    if (running) {
        if (InputManager* input = getInputManager()) {
            input->updateAxes();
        }
    }
}

// One fixed step's work while the game runs.
void frameRunOneFixedStep(bool firstStep) {
    // Runs ahead of the scripts and the simulation, and once per frame even when several steps are
    // due: with three due steps it runs in the first and not in the other two.
    if (firstStep) {
        frameHook(kFrameHookPhysicsFirstFixedStep);
    }
    frameCall(getShellServices().audioFixedUpdate);
    {
        FrameTimedScope timed(g_frameProfile.fixedStepScripts);
        frameUpdateList(getFixedStepComponentList());
    }
    {
        FrameTimedScope timed(g_frameProfile.animation);
        frameHook(kFrameHookAnimatorPreFixedStep);
        frameHook(kFrameHookAnimationClips);
    }
    {
        FrameTimedScope timed(g_frameProfile.physics);
        frameHook(kFrameHookPhysicsSimulate);
        frameHook(kFrameHookPlanarPhysicsSimulate);
    }
    frameHook(kFrameHookAnimatorFixedStep);
    // Comes last in the step, so delayed calls of this phase see the results of the scripts,
    // animation and physics of the same step.
    frameRunDelayedCalls(kDelayedCallPhaseFixedStep);
}

// Every fixed step that is due. Without a running game the fixed clock still advances by every step that is
// due, with no work.
void frameRunFixedSteps(bool running) {
    frameRunDelayedCalls(kDelayedCallPhaseBeforeFixedStep);
    TimeManager* time = getTimeManager();
    // The scale is compared with a tolerance instead of exactly: 0 and 0.000005 count as standing
    // still, 0.5 does not. The hook does not depend on the running flag.
    if (time != nullptr &&
        std::fabs(time->getTimeScale() - kZeroStepTimeScale) < kZeroStepTimeScaleTolerance) {
        frameHook(kFrameHookPhysicsBeforeFixedLoop);
    }
    int32_t fixedSteps = 0;
    // stepFixed both asks whether a step is due and takes it, so the loop must call it even when
    // the game is not running; otherwise the due steps would pile up. A frame may take no step,
    // one or several.
    while (time != nullptr && time->stepFixed()) {
        if (running) {
            frameRunOneFixedStep(fixedSteps == 0);
        }
        ++fixedSteps;
    }
    // Assigned, not added: unlike the tick sums, this is the count of the latest frame alone, and
    // 0 when no step was due.
    g_frameProfile.fixedStepCount = fixedSteps;
    if (running) {
        frameHook(kFrameHookPhysicsAfterFixedLoop);
        frameHook(kFrameHookPlanarPhysicsAfterFixedLoop);
    }
}

// The GUI's input pass, the scripts' GUI method, navigation, then the update passes, animation, the network
// managers, particles and audio.
void frameRunUpdatePasses(bool running) {
    const ShellServices& services = getShellServices();
    frameCall(services.runGuiInputPass);
    if (running && services.invokeScriptFrameMethod != nullptr) {
        const RuntimeOptions* options = getRuntimeOptions();
        if (options != nullptr && options->getSwitch14()) {
            const bool guiFlag = services.getGuiStateFlag != nullptr && services.getGuiStateFlag();
            services.invokeScriptFrameMethod(guiFlag ? 1 : 0, 1);
        }
    }
    frameHook(kFrameHookNavigation);
    {
        FrameTimedScope timed(g_frameProfile.updateScripts);
        frameUpdateList(getUpdateComponentList());
    }
    frameRunDelayedCalls(kDelayedCallPhaseUpdate);
    if (running) {
        {
            FrameTimedScope timed(g_frameProfile.animation);
            frameHook(kFrameHookAnimatorPreUpdate);
            frameHook(kFrameHookAnimationClips);
            frameHook(kFrameHookAnimatorUpdate);
        }
        if (services.updateFrameManager != nullptr) {
            // The network manager goes before its sessions, and a slot without a manager is passed
            // over.
            for (int slot : {kManagerSlotNetwork, kManagerSlotNetworkSessions}) {
                if (Object* manager = getManagerFromTable(slot)) {
                    services.updateFrameManager(manager);
                }
            }
        }
    }
    frameCall(services.updateParticleSystems);
    {
        FrameTimedScope timed(g_frameProfile.updateScripts);
        frameUpdateList(getPostUpdateComponentList());
    }
    // The update phase of the delayed calls runs a second time, after the post-update list; the
    // first run followed the update list. Both component lists add to the same updateScripts
    // counter.
    frameRunDelayedCalls(kDelayedCallPhaseUpdate);
    frameCall(services.audioUpdate);
    frameCall(services.updateLegacyEmitters);
}

// The cameras and what comes around them: particles' post-update, the renderer lists, the after-render
// list, the audio's post-render call and the late hooks; the frame callback before and after the cameras.
void frameRenderCameras(bool render, bool running, FrameCallback* callback) {
    // Device validity is asked anew before each use below, because hooks, component updates and
    // the callback run in between and the answer may have changed. The callback and the late hooks
    // run whether or not anything is rendered.
    const ShellServices& services = getShellServices();
    if (running && render && frameDeviceIsValid()) {
        frameHook(kFrameHookPhysicsAfterParticles);
    }
    frameCall(services.postUpdateParticleSystems);
    frameCall(services.updateRendererLists);
    if (callback != nullptr) {
        callback->onFrameStep();
    }
    if (render && frameDeviceIsValid()) {
        FrameTimedScope timed(g_frameProfile.rendering);
        frameCall(services.renderAllCameras);
    }
    frameUpdateList(getAfterRenderComponentList());
    if (callback != nullptr) {
        callback->onFrameStep();
    }
    if (render && frameDeviceIsValid()) {
        frameCall(services.audioPostRender);
    }
    frameHook(kFrameHookAfterAudioPostRender);
    frameHook(kFrameHookAfterSlot18);
    frameHook(kFrameHookLateA);
    frameHook(kFrameHookLateB);
}

// The GUI, the end-of-frame delayed calls, the screenshot and the present.
void framePresent(bool headless, int32_t pending) {
    // This scope stays open across presentIfPending. When that presents, the profile is cleared
    // first and the scope then adds the time of this whole function, so the fresh profile begins
    // with a present value. End-of-frame delayed calls are timed here as well as in their own
    // counter.
    FrameTimedScope timed(g_frameProfile.present);
    if (!headless) {
        // With false, finishFrame draws the overlays and marks the image as pending but leaves the
        // device frame open. The end-of-frame calls and the screenshot therefore still run inside
        // it, and endFrame follows them.
        finishFrame(false);
    }
    frameRunDelayedCalls(kDelayedCallPhaseEndOfFrame);
    frameCall(getShellServices().processPendingScreenshot);
    if (!headless) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->endFrame();
        }
        presentIfPending(pending);
    }
}

// Screen changes, the input reset, the frame counter, the materials, the per-frame memory; then, with a
// frame pending on the device, its synchronisation; then the splash's deferred first-scene load.
void frameEnd(int32_t pending, bool inputResetWasPending) {
    const ShellServices& services = getShellServices();
    frameCall(services.endFrameSceneVisibility);
    if (ScreenManager* screen = getScreenManager(); screen != nullptr && screen->applyPendingChanges()) {
        // The finished image belongs to the old screen settings, so its deferred present is
        // dropped and the next frame is asked to present at once.
        g_presentPending = false;
        g_presentRequested = true;
    }
    InputManager* input = getInputManager();
    if (input != nullptr) {
        input->endFrame();
    }
    frameCall(services.clearInputEvents);
    ++g_frameCounter;
    frameCall(services.endFrameForMaterials);
    // Resets the input only if the request was absent at the snapshot in runFrame and is there
    // now. A request that was already pending at the snapshot does not trigger the reset here.
    if (!inputResetWasPending && services.isInputResetPending != nullptr && services.isInputResetPending() &&
        input != nullptr) {
        input->resetInputState();
    }
    // The per-frame temporary allocators start over.
    getMemoryManager()->frameMaintenance(false);
    // The counterpart of frameSyncWithDeviceAtStart: a count of 0 synchronises at the start of the
    // frame, 1 at its end, and other counts at neither place.
    if (pending == 1) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->syncFrame();
        }
    }
    frameCall(services.updateSplashDeferredLoad);
}

} // namespace

bool runFrame(bool headless, bool render, FrameCallback* callback) {
    if (g_frameInProgress) {
        VIREO_REPORT_ERROR(kReentrantFrameText);
        return true;
    }
    g_frameInProgress = true;
    if (!frameRecoverDevice()) {
        // Each way out after the flag was set must clear it, or all later frames would be refused
        // as re-entrant.
        g_frameInProgress = false;
        return false;
    }
    const ShellServices& services = getShellServices();
    frameCall(services.updateProceduralTextures);
    if (!headless) {
        updateCursorInsideWindow();
    }
    GraphicsDevice* device = getGraphicsDevice();
    // Read once and handed to the start, present and end steps, so that they agree even if the
    // device's count changes during the frame. A missing device counts as 0.
    const int32_t pending = device != nullptr ? device->getPendingFrameCount() : 0;
    const bool running = isGameRunning();
    frameSyncWithDeviceAtStart(pending, headless);
    frameBeginAndReadInput(render, running);
    frameRunFixedSteps(running);
    // A reset asked for during this frame clears the key and axis state at its end.
    const bool inputResetWasPending =
        services.isInputResetPending != nullptr && services.isInputResetPending();
    frameRunUpdatePasses(running);
    frameRenderCameras(render, running, callback);
    if (render) {
        framePresent(headless, pending);
    }
    frameEnd(pending, inputResetWasPending);
    g_frameInProgress = false;
    return true;
}

void beginFrameTiming() {
    TimeManager* time = getTimeManager();
    if (time == nullptr) {
        return;
    }
    int32_t vsync = 0;
    if (const GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        if (const QualityLevel* level = levels->currentLevel()) {
            vsync = level->vsyncCount;
        }
    }
    int32_t limit = kMaximumVSyncCount;
    ScreenManager* screen = getScreenManager();
    const GraphicsDevice* device = getGraphicsDevice();
    if (screen != nullptr && !screen->isFullScreen() && device != nullptr &&
        device->rendererType == kRendererDirect3D9) {
        // A Direct3D 9 window is held to one interval. With a quality level asking for 2 at 60 Hz,
        // 2 exceeds 1 and the limiter is given 30 frames per second; in full screen the same 2
        // stays within 4 and the limiter is not called.
        limit = std::min(limit, 1);
    }
    if (vsync == 0 || vsync > limit) {
        time->limitFrameRate(frameRateForVSyncCount(vsync));
    }
    time->advanceFrame();
}

// A positive count divides the refresh rate and ignores the target rate: 144 Hz with a count of 4
// gives 36, and an unknown refresh rate with a count of 2 gives 60 / 2 = 30. A count of 0 uses the
// target rate. Results of 0 or less, or above 1000, mean no limit; exactly 1000 is kept.
float frameRateForVSyncCount(int32_t vsyncCount) {
    float rate = static_cast<float>(g_targetFrameRate);
    if (vsyncCount > 0) {
        int32_t refresh = 0;
        if (ScreenManager* screen = getScreenManager()) {
            refresh = screen->getCurrentResolution().refreshRate;
        }
        if (refresh <= 0) {
            refresh = kDefaultRefreshRate;
        }
        rate = static_cast<float>(refresh) / static_cast<float>(vsyncCount);
    }
    if (!(rate > 0.0f) || rate > kMaximumFrameRate) {
        return kNoFrameRateLimit;
    }
    return rate;
}

void finishFrame(bool present) {
    // When the device cannot be made usable, nothing is drawn and the pending flag keeps its
    // value.
    if (!waitForUsableDevice()) {
        return;
    }
    const ShellServices& services = getShellServices();
    frameCall(services.finishQueuedRenderables);
    frameCall(services.releaseQueuedRenderables);
    frameHook(kFrameHookBeforeGuiRepaint);
    ScreenManager* screen = getScreenManager();
    GraphicsDevice* device = getGraphicsDevice();
    if (screen != nullptr && screen->isStereoOutput() && device != nullptr) {
        // Stereo output draws the GUI, overlays and cursor once per target, so the GUI repaint
        // runs twice in such a frame. Target 0 is selected again afterwards, so later drawing does
        // not stay on target 1.
        device->setStereoTarget(0);
        frameDrawOverlaysOnce();
        device->setStereoTarget(1);
        frameDrawOverlaysOnce();
        device->setStereoTarget(0);
    } else {
        frameDrawOverlaysOnce();
    }
    endFrameAndPresent(present);
}

// With false, only the flag is set, and ending the device frame is left to the caller. With true,
// the image is shown at once, without presentFrame's window test, notifications or profile reset.
void endFrameAndPresent(bool present) {
    g_presentPending = true;
    if (!present) {
        return;
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->endFrame();
        device->presentFrame(nullptr);
    }
    g_presentPending = false;
}

void presentFrame() {
    ScreenManager* screen = getScreenManager();
    // A hidden window leaves the pending flag and the profile untouched, so a later frame start
    // can try again and the counters keep growing until then.
    if (screen == nullptr || !host::isWindowVisible(screen->getWindow())) {
        return;
    }
    const ShellServices& services = getShellServices();
    if (services.presentNotification != nullptr) {
        services.presentNotification(1);
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->presentFrame(nullptr);
    }
    g_presentPending = false;
    if (services.presentNotification != nullptr) {
        services.presentNotification(0);
    }
    frameResetProfile();
}

// The mode is the device's pending frame count. 1 presents now, 0 presents now only on request,
// and otherwise the image waits. The request is used up in each case, even if presentFrame
// returned early.
void presentIfPending(int32_t mode) {
    if (mode == 1 || (mode == 0 && g_presentRequested)) {
        presentFrame();
    }
    g_presentRequested = false;
}

bool waitForUsableDevice() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    for (;;) {
        // Tested again in each round: a reset may leave the device outside a frame, and the caller
        // needs a device that is both valid and inside one. The loop ends with a valid device or a
        // failed reset.
        if (device->inFrame == 0) {
            device->beginFrame();
        }
        if (device->isValidState()) {
            return true;
        }
        if (!device->handleInvalidState()) {
            VIREO_REPORT(kDeviceResetFailedText, kDiagnosticLog, 0);
            return false;
        }
    }
}

void updateCursorInsideWindow() {
    bool inside = false;
    ScreenManager* screen = getScreenManager();
    if (screen == nullptr) {
        return;
    }
    const ShellServices& services = getShellServices();
    int32_t x = 0;
    int32_t y = 0;
    host::WindowHandle under = 0;
    if (services.getCursorScreenPosition != nullptr && services.getCursorScreenPosition(x, y, under) &&
        under != 0 && under == screen->getWindow()) {
        int32_t left = 0;
        int32_t top = 0;
        if (!screen->isFullScreen()) {
            // Client coordinates: a window's client area starts at its rectangle's corner here.
            host::WindowRect rect{};
            if (host::getWindowRect(under, &rect)) {
                left = rect.left;
                top = rect.top;
            }
        }
        const int32_t cx = x - left;
        const int32_t cy = y - top;
        // The right and bottom edges lie outside. For a window at (100, 50) that is 800 wide, a
        // cursor at x = 100 gives 0 and is inside, while x = 900 gives 800 and is not. In full
        // screen, or when the rectangle cannot be read, the origin stays (0, 0).
        inside = cx >= 0 && cx < screen->getWidth() && cy >= 0 && cy < screen->getHeight();
    }
    screen->setCursorInsideWindow(inside);
}

int32_t getTargetFrameRate() {
    return g_targetFrameRate;
}

void setTargetFrameRate(int32_t rate) {
    g_targetFrameRate = rate;
}

void sleepBriefly() {
    sleepSeconds(kBriefSleepSeconds);
}

bool isFrameInProgress() {
    return g_frameInProgress;
}

bool isPresentPending() {
    return g_presentPending;
}

bool isPresentRequested() {
    return g_presentRequested;
}

int64_t getFrameCounter() {
    return g_frameCounter;
}

const FrameProfile& getFrameProfile() {
    return g_frameProfile;
}

// The hook table is not touched; clearFrameHooks empties that separately.
void resetFrameState() {
    g_frameInProgress = false;
    g_presentPending = false;
    g_presentRequested = false;
    g_targetFrameRate = -1;
    g_frameCounter = 0;
    frameResetProfile();
}

} // namespace vireo
