#include "platform/MainLoop.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Thread.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "host/Window.h"
#include "input/InputManager.h"
#include "platform/CommandLineOptions.h"
#include "platform/EngineStages.h"
#include "platform/FrameFunction.h"
#include "platform/NetworkGameStart.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/ShellServices.h"
#include "resources/BackgroundLoader.h"
#include "resources/ResourceDatabase.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"
#include "world/TimeManager.h"
#include "world/components/EntityQueries.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

MessageIdentifier kApplicationPauseMessage("applicationPaused", kMessageDefaultFlags | kMessageScriptVisible,
                                           kMessageParameterBool);
MessageIdentifier kApplicationFocusMessage("applicationFocusChanged",
                                           kMessageDefaultFlags | kMessageScriptVisible,
                                           kMessageParameterBool);
MessageIdentifier kApplicationQuitMessage("applicationQuitting",
                                          kMessageDefaultFlags | kMessageScriptVisible);

namespace {

int32_t g_applicationState = kApplicationRunning;
// -1 until the first announceApplicationFocus compares the project's version.
int8_t g_focusMessageAllowed = -1;
int64_t g_mainLoopFrames = 0;

// The seconds a pass sleeps while a Direct3D 9 device is lost.
constexpr double kLostDeviceSleepSeconds = 0.1;
constexpr char kFrameLimitLine[] = "The frame limit of %d frames is reached: quitting\n";

void broadcastBool(const MessageIdentifier& message, bool value) {
    MessageData data = MessageData::fromInt(kMessageParameterBool, value ? 1 : 0);
    broadcastMessageToActiveEntities(message, &data);
}

void mainLoopCall(void (*function)()) {
    if (function != nullptr) {
        function();
    }
}

// An unattended run with a frame limit asks to quit once it is reached, through the same protocol as a
// script would.
void mainLoopCheckFrameLimit() {
    const int32_t limit = getStartupOptions().frameLimit;
    if (limit <= 0 || g_mainLoopFrames != limit) {
        return;
    }
    logPrintf(kFrameLimitLine, static_cast<int>(limit));
    requestUnattendedQuit();
}

// A batch run stops drawing once its device has failed: the quit is asked for, once, instead of the frame.
bool mainLoopEndForDeviceFailure() {
    static bool s_ending = false;
    if (!deviceFailureEndsTheRun()) {
        return false;
    }
    if (!s_ending) {
        s_ending = true;
        String line;
        formatString(line, kDeviceFailureEndLineFormat, getGraphicsDeviceFailure().c_str());
        logPrintf("%s", line.c_str());
        writeToOriginalStandardError(line.c_str());
        requestUnattendedQuit();
    }
    return true;
}

} // namespace

bool deviceFailureEndsTheRun() {
    return hasGraphicsDeviceFailure() && isBatchRunRequested();
}

void requestUnattendedQuit() {
    if (InputManager* input = getInputManager()) {
        input->quitAllowed = true;
    } else {
        requestQuitFromWindow(true);
    }
}

bool isRunInBackgroundEnabled() {
    const ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr && settings->runInBackground != 0;
}

int runMainLoop() {
    ShellState& shell = g_shellState;
    host::Message message{};
    // Makes sure the thread's queue exists. (The system timer needs no finer resolution here: sleeps and
    // waits already run at the clock's resolution.)
    host::peekMessage(&message, 0, 0, 0, host::PM_NOREMOVE);
    message.message = 0;
    g_mainLoopFrames = 0;

    while (message.message != host::WM_QUIT) {
        // A headless run has no window that could gain the focus: it never waits for messages.
        bool retrieved;
        if (shell.windowFocused || shell.headless || (!shell.quitAccepted && isRunInBackgroundEnabled()) ||
            g_applicationState == kApplicationPauseRequested) {
            retrieved = host::peekMessage(&message, 0, 0, 0, host::PM_REMOVE);
        } else {
            retrieved = host::getMessage(&message, 0, 0, 0) != 0;
        }
        if (retrieved) {
            host::translateMessage(message);
            host::dispatchMessage(message);
            continue;
        }
        if (shell.quitAccepted) {
            continue;
        }
        if (GraphicsDevice* device = getGraphicsDevice();
            device != nullptr && device->rendererType == kRendererDirect3D9 && !device->isValidState()) {
            sleepSeconds(kLostDeviceSleepSeconds);
        }
        if (InputManager* input = getInputManager(); input != nullptr && input->quitAllowed) {
            if (shell.engineShutDown || shell.quitAccepted) {
                continue;
            }
            shell.playerActive = false;
            if (requestQuit(true, false)) {
                shell.quitAccepted = true;
                host::postQuitMessage(0);
                continue;
            }
            shell.playerActive = true;
        }
        if (shell.splashActive) {
            const ShellServices& services = getShellServices();
            if (services.drawSplashScreen != nullptr) {
                services.drawSplashScreen(true);
            }
            if (services.isSplashFinished == nullptr || services.isSplashFinished()) {
                shell.splashActive = false;
                if (!loadStartupData()) {
                    showStartupErrorsAndExit(kFirstSceneErrorHeading);
                }
                announceApplicationState();
                startNetworkGameOfCommandLine();
            }
            continue;
        }
        if (g_applicationState == kApplicationPaused) {
            continue;
        }
        if (g_applicationState == kApplicationPauseRequested) {
            setApplicationState(kApplicationPaused);
        }
        if (const auto update = getShellServices().updateInputDevices) {
            update(g_applicationState == kApplicationPaused);
        }
        if (mainLoopEndForDeviceFailure()) {
            continue;
        }
        runFrame(shell.headless, true, nullptr);
        ++g_mainLoopFrames;
        mainLoopCheckFrameLimit();
    }
    return static_cast<int>(message.wParam);
}

int32_t getApplicationState() {
    return g_applicationState;
}

void setApplicationState(int32_t state) {
    if (state == g_applicationState ||
        (g_applicationState == kApplicationPaused && state == kApplicationPauseRequested) ||
        getRuntimeOptions() == nullptr) {
        return;
    }
    if (const auto pause = getShellServices().setAudioPaused) {
        pause(state != kApplicationRunning);
    }
    if (TimeManager* time = getTimeManager()) {
        time->notifyPauseChanged(state != kApplicationRunning);
    }
    if (state == kApplicationPaused) {
        if (ScreenManager* screen = getScreenManager()) {
            screen->setCursorInsideWindow(false);
            screen->setCursorActive(false);
        }
    } else if (state == kApplicationRunning) {
        resetInputDevices();
    }
    g_applicationState = state;
    if (state == kApplicationRunning || state == kApplicationPaused) {
        broadcastBool(kApplicationPauseMessage, state == kApplicationPaused);
    }
}

bool requestQuit(bool shutEngineDown, bool force) {
    g_applicationState = kApplicationPaused;
    if (!askQuitHandlers(force)) {
        g_applicationState = kApplicationRunning;
        return false;
    }
    const ShellServices& services = getShellServices();
    destroyBackgroundLoader();
    mainLoopCall(services.destroyInputDeviceManager);
    if (shutEngineDown) {
        shutdownEngineSystems();
        mainLoopCall(services.shutdownScriptManager);
    }
    destroyResourceDatabase();
    mainLoopCall(services.releaseHardwareSurvey);
    return true;
}

bool askQuitHandlers(bool force) {
    if (getApplicationSettings() == nullptr) {
        return true;
    }
    InputManager* input = getInputManager();
    if (input != nullptr) {
        input->quitAllowed = true;
    }
    MessageData data;
    if (!deviceFailureEndsTheRun()) {
        broadcastMessageToActiveEntities(kApplicationQuitMessage, &data);
    }
    // A handler that cleared the flag refused the quit.
    input = getInputManager();
    if (!force && input != nullptr && !input->quitAllowed) {
        return false;
    }
    const ShellServices& services = getShellServices();
    mainLoopCall(services.audioShutdown);
    if (services.notifyManagerOfQuit != nullptr) {
        for (int slot : {kManagerSlotNetwork, kManagerSlotNetworkSessions}) {
            if (Object* manager = getManagerFromTable(slot)) {
                services.notifyManagerOfQuit(manager);
            }
        }
    }
    if (ScreenManager* screen = getScreenManager()) {
        screen->setCursorVisible(true);
        screen->setCursorInsideWindow(false);
        screen->setCursorLocked(false);
        screen->setCursorActive(false);
    }
    shutdownBackgroundLoader();
    return true;
}

bool requestQuitFromWindow(bool postQuitMessage) {
    ShellState& shell = g_shellState;
    if (shell.quitAccepted || shell.engineShutDown) {
        return true;
    }
    shell.playerActive = false;
    if (!requestQuit(true, false)) {
        shell.playerActive = true;
        return false;
    }
    shell.quitAccepted = true;
    if (postQuitMessage) {
        host::postQuitMessage(0);
    }
    return true;
}

void shutdownOnExit() {
    ShellState& shell = g_shellState;
    if (shell.engineShutDown) {
        return;
    }
    if (!shell.quitAccepted) {
        shell.playerActive = false;
        if (requestQuit(true, false)) {
            shell.quitAccepted = true;
        } else {
            shell.playerActive = true;
        }
    }
    destroyRealGraphicsDevice();
    destroyGraphicsDevice();
    shell.engineShutDown = true;
    shell.playerActive = false;
}

void announceApplicationState() {
    broadcastBool(kApplicationPauseMessage, g_applicationState == kApplicationPaused);
    ScreenManager* screen = getScreenManager();
    announceApplicationFocus(screen != nullptr && screen->isWindowFocused());
}

void announceApplicationFocus(bool focused) {
    const RuntimeOptions* options = getRuntimeOptions();
    if (options == nullptr) {
        return;
    }
    if (!focused) {
        resetInputDevices();
    }
    if (g_focusMessageAllowed < 0) {
        g_focusMessageAllowed =
            options->getVersionNumber() > parseVersionNumber(kFocusMessageMinimumVersionText) ? 1 : 0;
    }
    if (g_focusMessageAllowed == 1) {
        broadcastBool(kApplicationFocusMessage, focused);
    }
}

void resetInputDevices() {
    mainLoopCall(getShellServices().resetInputDeviceKeys);
    if (InputManager* input = getInputManager()) {
        input->resetInputState();
    }
}

int64_t getMainLoopFrameCount() {
    return g_mainLoopFrames;
}

void resetMainLoopState() {
    g_applicationState = kApplicationRunning;
    g_focusMessageAllowed = -1;
    g_mainLoopFrames = 0;
}

} // namespace vireo
