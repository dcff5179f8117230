// The shell's start-up with a real window: under an Xvfb of the test's own, the engine starts on the sample
// game's data folder, the main window opens as an X window, and the main loop runs. A second X connection
// plays the window manager: its first close request goes through the quit protocol and a quit handler
// refuses it (the window stays and frames go on); the second is accepted and ends the loop.

#include "core/cmdline/CommandLine.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/startup/StartupCallbacks.h"
#include "gfx/device/DeviceGlobals.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "input/InputManager.h"
#include "platform/EngineStages.h"
#include "platform/FrameFunction.h"
#include "platform/MainLoop.h"
#include "platform/MainWindow.h"
#include "platform/SceneActivation.h"
#include "platform/ScreenManager.h"
#include "platform/Startup.h"
#include "support/WindowedStartupSteps.h"
#include "support/XvfbServer.h"
#include "system/ShellState.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace vireo {

namespace {

// An id that no class of the program uses.
constexpr int32_t kStartupX11ListenerClassId = 227;
constexpr auto kStartupX11Patience = std::chrono::seconds(60);

std::atomic<int> g_startupX11Frames{0};
std::atomic<int> g_startupX11QuitsHeard{0};
std::atomic<int> g_startupX11Refusals{0};
std::atomic<int> g_startupX11FramesAtRefusal{-1};
std::atomic<bool> g_startupX11WindowOpenAfterRefusal{false};
std::atomic<bool> g_startupX11AllowQuit{false};

class StartupX11Listener : public Component {
public:
    StartupX11Listener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kStartupX11ListenerClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(StartupX11Listener, label, label, mode);
    }
};

// The first quit is refused (the handler clears the input manager's flag), every later one allowed.
int startupX11OnQuit(Object*, int, MessageData*) {
    ++g_startupX11QuitsHeard;
    if (g_startupX11Refusals.load() == 0 && !g_startupX11AllowQuit.load()) {
        g_startupX11FramesAtRefusal = g_startupX11Frames.load();
        ++g_startupX11Refusals;
        getInputManager()->quitAllowed = false;
    }
    return 1;
}

void startupX11RegisterListener() {
    addClassRecord(kStartupX11ListenerClassId, Component::kClassId, "StartupX11Listener",
                   sizeof(StartupX11Listener), StartupX11Listener::create, false);
}

void startupX11RegisterHandlers() {
    registerMessageHandler(kStartupX11ListenerClassId, kApplicationQuitMessage, startupX11OnQuit, 0);
}

void startupX11OnFrame() {
    ++g_startupX11Frames;
    if (g_startupX11Refusals.load() > 0 && g_startupX11Frames.load() > g_startupX11FramesAtRefusal.load()) {
        const host::WindowHandle window = g_shellState.mainWindow;
        g_startupX11WindowOpenAfterRefusal =
            window != 0 && host::isWindow(window) && host::isWindowVisible(window);
    }
}

bool startupX11WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kStartupX11Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int startupX11IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

TEST(StartupX11Test, ACloseRefusedByAQuitHandlerKeepsTheWindowAndTheFramesThenTheNextCloseQuits) {
    XvfbServer server;
    ASSERT_TRUE(server.start()) << "Xvfb could not be started";
    HostTestScratch scratch;
    HostTestEnvironment display("DISPLAY", server.name().c_str());
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());

    // The sample game's data folder.
    const std::string data = scratch / "data";
    const std::string build = std::string(VIREO_SAMPLE_BUILDER_PATH) + " " + data + " > /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);

    // The process start-up the program makes, then the start-up sequence's steps for a window.
    runStartupCallbacks();
    registerClassCallbacks(kStartupX11ListenerClassId, startupX11RegisterListener, startupX11RegisterHandlers,
                           nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(startWindowedEngineOnNullDevice(data));
    ASSERT_TRUE(applyStartupScreenSettings());
    ASSERT_TRUE(loadStartupData());
    announceApplicationState();
    getScreenManager()->setCursorActive(true);

    // The quit handler lives on an active entity of the scene.
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    entity->attachComponent(transform);
    entity->attachComponent(static_cast<Component*>(
        produceObject(kStartupX11ListenerClassId, 0, kMemLabelObject, kCreateRegistered)));
    entity->activate();
    setFrameHook(kFrameHookFirst, startupX11OnFrame);

    const unsigned long native = host::getNativeWindow(g_shellState.mainWindow);
    ASSERT_NE(native, 0u) << "the main window is a real X window";
    g_shellState.playerActive = true;
    host::showWindow(g_shellState.mainWindow, host::SW_SHOWNORMAL);

    // The window manager's part, on a connection of its own.
    bool played = false;
    std::thread windowManager([&] {
        Display* peer = XOpenDisplay(server.name().c_str());
        if (peer == nullptr) {
            g_startupX11AllowQuit = true;
            return;
        }
        XSetErrorHandler(startupX11IgnoreErrors);
        const auto requestClose = [&] {
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.display = peer;
            close.xclient.window = native;
            close.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = static_cast<long>(XInternAtom(peer, "WM_DELETE_WINDOW", False));
            close.xclient.data.l[1] = CurrentTime;
            XSendEvent(peer, native, False, 0, &close);
            XFlush(peer);
        };
        const bool framesRan = startupX11WaitFor([] { return g_startupX11Frames.load() >= 3; });
        requestClose();
        const bool refused = startupX11WaitFor([] { return g_startupX11Refusals.load() == 1; });
        const bool framesWentOn = startupX11WaitFor(
            [] { return g_startupX11Frames.load() >= g_startupX11FramesAtRefusal.load() + 5; });
        played = framesRan && refused && framesWentOn;
        // Whatever happened, the second close ends the loop.
        g_startupX11AllowQuit = true;
        requestClose();
        XCloseDisplay(peer);
    });
    EXPECT_EQ(runMainLoop(), 0);
    windowManager.join();

    EXPECT_TRUE(played) << "frames " << g_startupX11Frames.load() << ", refusals "
                        << g_startupX11Refusals.load();
    EXPECT_EQ(g_startupX11Refusals.load(), 1);
    EXPECT_EQ(g_startupX11QuitsHeard.load(), 2);
    EXPECT_TRUE(g_startupX11WindowOpenAfterRefusal.load()) << "the refused close left the window open";
    EXPECT_GE(g_startupX11Frames.load() - g_startupX11FramesAtRefusal.load(), 5);
    EXPECT_TRUE(g_shellState.quitAccepted);
    EXPECT_EQ(g_shellState.mainWindow, 0u) << "the accepted close destroyed the window";

    // The tear-down of the start-up sequence.
    shutdownOnExit();
    EXPECT_TRUE(g_shellState.engineShutDown);
    host::closeWindowSystem();
    clearFrameHooks();
    parseCommandLine(0, nullptr);
    runShutdownCallbacks();
    server.stop();
}

} // namespace vireo
