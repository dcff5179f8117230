/*
 * Creates the main window and the headless windows and turns their system messages into calls on
 * the engine. The engine is reached through a table of function pointers that may be null, so the
 * code tests a hook before calling it. The main window's class has to be registered before the
 * window is created; its procedure then hands activation, size, paint and close to helpers, and
 * lets what is left run through input, IME and the system default. Headless windows share one
 * counted class and keep a pointer to their holder in the window's extra bytes. Focus, quit and
 * the main window's handle live in g_shellState.
 */
#include "platform/MainWindow.h"

#include "core/cmdline/CommandLine.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "host/ErrorDialog.h"
#include "host/HostErrors.h"
#include "host/LibraryVersion.h"
#include "host/Window.h"
#include "platform/RegistrySettings.h"
#include "platform/SingleInstance.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/ShellState.h"
#include "system/TextEncoding.h"
#include "system/WideString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vireo {

namespace {

constexpr MemoryLabel kMainWindowLabel = kMemLabelDefault;
// The standard arrow cursor, as the class records it.
constexpr uintptr_t kArrowCursor = 32512;
// Counts the terminating zero, so a startup error keeps at most 2047 characters and vsnprintf cuts
// off the rest.
constexpr size_t kStartupErrorCapacity = 2048;

// Starts with all hooks null, which means that no engine is attached and the fallbacks below
// apply.
MainWindowServices g_mainWindowServices{};
// True while a resize that began at the window is being passed to the screen manager;
// isResizingFromWindow shows it to other code.
bool g_resizingFromWindow = false;
// Successful registrations not yet given back. The class exists while this is above zero, and
// g_headlessClassAtom is nonzero for the same span.
int g_headlessClassCount = 0;
uint16_t g_headlessClassAtom = 0;
// Plain pointers to text owned elsewhere; setShellLibrary replaces them without copying.
const char* g_shellLibrary = kShellLibraryName;
const char* g_shellLibraryEntry = kShellLibraryVersionEntry;

const MainWindowServices& mainWindowServices() {
    return g_mainWindowServices;
}

// The system's text for the last error.
String mainWindowSystemMessage(int32_t code) {
    // The buffer is emptied before the hook runs, so a hook that writes nothing yields an empty
    // string and not stack garbage. Without the hook, code 5 becomes "system error 5".
    char buffer[256];
    if (mainWindowServices().formatSystemErrorMessage != nullptr) {
        buffer[0] = '\0';
        mainWindowServices().formatSystemErrorMessage(code, buffer, sizeof(buffer));
    } else {
        std::snprintf(buffer, sizeof(buffer), "system error %d", static_cast<int>(code));
    }
    return String(buffer);
}

String mainWindowNarrow(const char16_t* text) {
    String out;
    wideToUtf8(text, out);
    return out;
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void mainWindowAddStartupError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mainWindowAddStartupError(const char* format, ...) {
    char message[kStartupErrorCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (mainWindowServices().addStartupError != nullptr) {
        mainWindowServices().addStartupError(message);
    } else {
        VIREO_REPORT_ERROR(message);
    }
}

// The noreturn promise holds even if the hook comes back: control then falls through to the host's
// own error display and std::exit(1). Callers rely on this and go on without a check of their own.
[[noreturn]] void mainWindowStartupErrorsExit(const char* heading) {
    if (mainWindowServices().showStartupErrorsAndExit != nullptr) {
        mainWindowServices().showStartupErrorsAndExit(heading);
    }
    host::presentStartupErrors(heading, heading, "", false);
    std::exit(1);
}

// Without the hook the application counts as running, so mainWindowPaint draws nothing.
int32_t mainWindowApplicationState() {
    return mainWindowServices().getApplicationState != nullptr ? mainWindowServices().getApplicationState()
                                                               : kApplicationStateRunning;
}

void mainWindowSetApplicationState(int32_t state) {
    if (mainWindowServices().setApplicationState != nullptr) {
        mainWindowServices().setApplicationState(state);
    }
}

// A missing hook counts as consent, so a window can still be closed when no quit protocol is
// attached.
bool mainWindowRequestQuit(bool shutEngineDown, bool force) {
    return mainWindowServices().requestQuit != nullptr
               ? mainWindowServices().requestQuit(shutEngineDown, force)
               : true;
}

bool mainWindowHasScreenManager() {
    return mainWindowServices().hasScreenManager != nullptr && mainWindowServices().hasScreenManager();
}

bool mainWindowIsFullScreen() {
    return mainWindowServices().isFullScreen != nullptr && mainWindowServices().isFullScreen();
}

void mainWindowSetCursorActive(bool active) {
    if (mainWindowServices().setCursorActive != nullptr) {
        mainWindowServices().setCursorActive(active);
    }
}

void mainWindowAnnounceFocus(bool focused) {
    if (mainWindowServices().announceApplicationFocus != nullptr) {
        mainWindowServices().announceApplicationFocus(focused);
    }
}

// Without settings the answer is false, and losing the focus then asks for a pause.
bool mainWindowRunInBackground() {
    ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr && settings->runInBackground != 0;
}

// The project's visible-in-background switch: a full-screen window that loses the focus stays on the screen.
bool mainWindowVisibleInBackground() {
    ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr && settings->windowSwitch != 0;
}

// The hook's answer wins over the project setting. Without hook and settings the window gets the
// fixed-size kWindowedStyle.
uint32_t mainWindowStyle() {
    if (mainWindowServices().getMainWindowStyle != nullptr) {
        return mainWindowServices().getMainWindowStyle();
    }
    ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr && settings->resizableWindow != 0 ? kResizableWindowedStyle : kWindowedStyle;
}

// The low word of wParam tells whether the window is gaining or losing activation, the high word
// is nonzero while it is minimized. shell.windowFocused still holds the old focus during the call
// and is updated last, so the tests below detect a real change and not a repeated message.
void mainWindowOnActivate(host::WindowHandle window, host::WParam wParam) {
    ShellState& shell = g_shellState;
    if (shell.activationSuppressed != 0) {
        return;
    }
    const MainWindowServices& services = mainWindowServices();
    if (host::loWord(wParam) == host::WA_INACTIVE) {
        // A second deactivation in a row finds windowFocused false and asks for no further pause.
        // After an accepted quit the cursor and the state are left alone as well.
        if (shell.windowFocused && !shell.quitAccepted) {
            mainWindowSetCursorActive(false);
            if (!mainWindowRunInBackground()) {
                mainWindowSetApplicationState(kApplicationStatePauseRequested);
            }
        }
        // A full-screen window would go on covering the desktop after losing the focus, so it is
        // minimized unless the project wants it visible.
        if (mainWindowIsFullScreen() && !mainWindowVisibleInBackground()) {
            host::showWindow(window, host::SW_MINIMIZE);
        }
        mainWindowAnnounceFocus(false);
        if (services.clearInputCaptureMode != nullptr) {
            services.clearInputCaptureMode();
        }
        shell.windowFocused = false;
        return;
    }
    // The state returns to running only on a change from unfocused to focused, and only once a
    // screen manager exists.
    if (!shell.windowFocused && mainWindowHasScreenManager()) {
        mainWindowSetApplicationState(kApplicationStateRunning);
        mainWindowSetCursorActive(true);
    }
    // A window activated while minimized takes no input capture and announces no focus, yet it is
    // still marked as focused below.
    if (host::hiWord(wParam) == 0) {
        if (services.setInputCaptureMode != nullptr) {
            services.setInputCaptureMode();
        }
        mainWindowAnnounceFocus(true);
    }
    shell.windowFocused = true;
}

// While paused the window keeps showing the last frame: the splash, or the last frame's overlays drawn
// again and presented.
void mainWindowPaint() {
    // Paints only in state 2 (paused), when the main loop runs no frames that would refresh the
    // window. In states 0 and 1 the call returns at once.
    const MainWindowServices& services = mainWindowServices();
    if (!g_shellState.playerActive || mainWindowApplicationState() != kApplicationStatePaused) {
        return;
    }
    if (g_shellState.splashActive) {
        if (services.drawSplashScreen != nullptr) {
            services.drawSplashScreen(true);
        }
        return;
    }
    if (services.beginDeviceFrame != nullptr) {
        services.beginDeviceFrame();
    }
    // Asked after the frame has begun. A missing isDeviceValid hook counts as an invalid device,
    // so nothing is drawn.
    if (services.isDeviceValid == nullptr || !services.isDeviceValid()) {
        return;
    }
    // The order matters: queued renderables are finished and released first, the GUI and then the
    // software cursor go on top, and the frame is ended before it is presented. Null entries are
    // skipped, so a partly filled table still works.
    void (*const steps[])() = {
        services.finishQueuedRenderables, services.releaseQueuedRenderables, services.repaintGui,
        services.drawSoftwareCursor,      services.endDeviceFrame,           services.presentLastFrame};
    for (void (*step)() : steps) {
        if (step != nullptr) {
            step();
        }
    }
}

// The close button: the quit protocol decides; an accepted quit takes the window down.
void mainWindowOnClose(host::WindowHandle window) {
    const MainWindowServices& services = mainWindowServices();
    // The argument false asks for no quit message, because destroying the window below posts one
    // through WM_DESTROY.
    bool accepted = services.requestQuitFromWindow != nullptr ? services.requestQuitFromWindow(false) : true;
    if (!accepted) {
        return;
    }
    // With the desktop OpenGL renderer the shutdown runs while the window still exists, since an
    // OpenGL context is bound to its window's device context.
    if (services.hasGraphicsDevice != nullptr && services.hasGraphicsDevice() &&
        services.getRendererType != nullptr && services.getRendererType() == kRendererDesktopOpenGL &&
        services.shutdownOnExit != nullptr) {
        services.shutdownOnExit();
    }
    // destroyWindow sends WM_DESTROY to mainWindowProc before it returns, so quitAccepted is
    // already set afterwards. The class goes second because the system refuses to unregister a
    // class that still has windows.
    host::destroyWindow(window);
    unregisterWindowClass(kMainWindowClassName);
    if (window == g_shellState.mainWindow) {
        g_shellState.mainWindow = 0;
    }
}

// The last stop for messages that mainWindowProc has not answered. Input sees them first, then IME
// composition, then the system. During the splash, and while no player is active, the input part
// is skipped.
host::LResult mainWindowDefaultPath(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                    host::LParam lParam) {
    const MainWindowServices& services = mainWindowServices();
    if (g_shellState.playerActive && !g_shellState.splashActive) {
        bool handled = false;
        host::LResult result = 0;
        if (services.handleInputWindowMessage != nullptr) {
            result = services.handleInputWindowMessage(window, message, wParam, lParam, &handled);
        }
        // Runs even when the handler above has set handled; that result is held back until the
        // cursor has had its turn.
        if (services.dispatchInputEvent != nullptr) {
            services.dispatchInputEvent(window, message, wParam, lParam);
        }
        // A consumed cursor message returns 1 at once and takes precedence over the input
        // handler's result.
        if (services.handleCursorMessage != nullptr && services.handleCursorMessage(message)) {
            return 1;
        }
        if (handled) {
            return result;
        }
    }
    if (services.handleImeComposition != nullptr) {
        bool handled = false;
        host::LResult result = services.handleImeComposition(window, message, wParam, lParam, &handled);
        if (handled) {
            return result;
        }
    }
    return host::defWindowProc(window, message, wParam, lParam);
}

} // namespace

// Copies the table, so the caller's struct may go away afterwards. Null puts the empty table back.
// References from getMainWindowServices stay valid and show the new hooks.
void setMainWindowServices(const MainWindowServices* services) {
    g_mainWindowServices = services != nullptr ? *services : MainWindowServices{};
}

const MainWindowServices& getMainWindowServices() {
    return g_mainWindowServices;
}

// Keeps the pointers, not the text: both strings must outlive their use by
// checkShellLibraryVersion. Null restores that argument's default.
void setShellLibrary(const char* library, const char* entry) {
    g_shellLibrary = library != nullptr ? library : kShellLibraryName;
    g_shellLibraryEntry = entry != nullptr ? entry : kShellLibraryVersionEntry;
}

// Returns 0 on failure after logging the reason; ending the program is left to the caller. The
// class belongs to applicationInstance, and unregisterWindowClass has to name the same instance to
// find it.
uint16_t registerMainWindowClass(const char16_t* className, host::WindowProc windowProc,
                                 uint32_t classStyle) {
    host::WindowClass windowClass{};
    windowClass.style = classStyle;
    windowClass.wndProc = windowProc;
    windowClass.hInstance = g_shellState.applicationInstance;
    windowClass.hIcon = kMainWindowIconResource;
    windowClass.hCursor = kArrowCursor;
    windowClass.lpszClassName = className;
    uint16_t atom = host::registerClass(windowClass);
    if (atom == 0) {
        String name = mainWindowNarrow(className);
        String reason = mainWindowSystemMessage(host::getLastError());
        logPrintf("The window class '%s' could not be registered: %s", name.c_str(), reason.c_str());
    }
    return atom;
}

void unregisterWindowClass(const char16_t* className) {
    host::unregisterClass(className, g_shellState.applicationInstance);
}

// Either leaves a usable window in g_shellState.mainWindow or ends the program. With the parent
// option the window becomes a child that takes over the parent's size, and the screen settings are
// overwritten to match.
void createMainWindow() {
    const MainWindowServices& services = mainWindowServices();
    ApplicationSettings* settings = getApplicationSettings();
    uint32_t style = mainWindowStyle();
    host::WindowHandle parent = 0;
    int32_t width = kMainWindowInitialWidth;
    int32_t height = kMainWindowInitialHeight;
    String parentOption(kParentWindowOption);
    if (hasCommandLineFlag(parentOption)) {
        style = kChildWindowStyle;
        String value = getCommandLineOptionValue(parentOption);
        // Base 0 accepts decimal and 0x notation: "6699" and "0x1A2B" give the same handle. Text
        // that is not a number gives 0, which is reported below.
        parent = static_cast<host::WindowHandle>(std::strtoull(value.c_str(), nullptr, 0));
        if (parent == 0) {
            VIREO_REPORT_ERROR("The parent window given on the command line is not valid");
        }
        host::WindowRect rect{};
        // The size is the parent's whole window rectangle: left 100 and right 900 make a width of
        // 800. If the query fails the initial size stays, and the parent != 0 test below keeps a
        // zero handle from being reported twice.
        if (host::getWindowRect(parent, &rect)) {
            width = rect.right - rect.left;
            height = rect.bottom - rect.top;
        } else if (parent != 0) {
            String message;
            formatString(message, "The parent window %s given on the command line is not a window",
                         value.c_str());
            VIREO_REPORT_ERROR(message.c_str());
        }
        // Written to the stored settings too, so that code reading the screen size later finds the
        // parent's size and windowed mode.
        setSettingInt(kScreenWidthSettingKey, width);
        setSettingInt(kScreenHeightSettingKey, height);
        setSettingInt(kFullScreenSettingKey, 0);
        if (settings != nullptr) {
            settings->settingsDialogMode = 0; // no settings dialog inside a host window
        }
    }
    host::WindowHandle window = host::createWindow(0, kMainWindowClassName, kMainWindowInitialTitle, style,
                                                   host::CW_USEDEFAULT, host::CW_USEDEFAULT, width, height,
                                                   parent, 0, g_shellState.applicationInstance, nullptr);
    // The window procedure has already received messages during createWindow, before this handle
    // was stored.
    g_shellState.mainWindow = window;
    if (window == 0) {
        String reason = mainWindowSystemMessage(host::getLastError());
        mainWindowAddStartupError("The game window could not be created: %s", reason.c_str());
        mainWindowStartupErrorsExit(kMainWindowErrorHeading);
    }
    if (services.attachWindowToScreenManager != nullptr && !services.attachWindowToScreenManager(window)) {
        mainWindowStartupErrorsExit(kMainWindowErrorHeading);
    }
    // Until here the window carries the initial title; without settings it keeps it.
    if (settings != nullptr) {
        WideString title;
        utf8ToWideString(settings->productName.c_str(), settings->productName.size(), title);
        host::setWindowText(window, title.c_str());
    }
}

// Cases that break still pass through mainWindowDefaultPath, so input and the system see those
// messages too. Cases that return end the message here.
host::LResult mainWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                             host::LParam lParam) {
    // Comes before everything else so that another instance's identify message gets its answer in
    // any state. An answer of 0 means the message was not meant for the guard.
    if (SingleInstanceGuard* guard = getKeptSingleInstanceGuard()) {
        uint32_t answer = guard->answerIdentifyMessage(message, wParam, lParam);
        if (answer != 0) {
            return static_cast<host::LResult>(answer);
        }
    }
    switch (message) {
    case host::WM_ACTIVATE:
        mainWindowOnActivate(window, wParam);
        break;
    case host::WM_SIZE:
        if (wParam != host::SIZE_MINIMIZED) {
            // lParam packs the client size, width in the low word and height in the high word:
            // 0x02D00500 is 1280 by 720. Minimizing is left out because its zero size is no real
            // resize.
            onWindowResized(window, static_cast<int32_t>(host::loWord(static_cast<uintptr_t>(lParam))),
                            static_cast<int32_t>(host::hiWord(static_cast<uintptr_t>(lParam))));
        }
        break;
    case host::WM_EXITSIZEMOVE: {
        // The client area is measured again when a drag ends; onWindowResized drops the call if
        // the size already matches.
        host::WindowRect client{};
        if (host::getClientRect(window, &client)) {
            onWindowResized(window, client.right - client.left, client.bottom - client.top);
        }
        break;
    }
    case host::WM_GETMINMAXINFO:
        if (host::MinMaxInfo* limits = reinterpret_cast<host::MinMaxInfo*>(lParam)) {
            limits->ptMinTrackSize =
                host::WindowPoint{kMainWindowMinimumTrackSize, kMainWindowMinimumTrackSize};
        }
        break;
    case host::WM_WINDOWPOSCHANGING:
        // Answering here keeps DefWindowProc from checking a new size against the minimum and
        // maximum track size.
        return 0;
    case host::WM_ERASEBKGND:
        // Claims the background is erased, so the system does not clear the window between frames
        // and cause flicker.
        return 1;
    case host::WM_PAINT:
        mainWindowPaint();
        // Runs whether or not anything was drawn. An area left invalid would make the system send
        // WM_PAINT again and again.
        host::validateRect(window, nullptr);
        return 0;
    case host::WM_CLOSE:
        mainWindowOnClose(window);
        return 0;
    case host::WM_DESTROY:
        // The flags change before the break, so mainWindowDefaultPath already sees playerActive as
        // false and keeps this message away from the input hooks.
        g_shellState.quitAccepted = true;
        g_shellState.playerActive = false;
        host::postQuitMessage(0);
        break;
    case host::WM_SYSKEYDOWN:
        // Alt+Enter switches full screen once per press: repeats of a held key are ignored.
        if (wParam == host::VK_RETURN && (static_cast<uint32_t>(lParam) & host::kKeyPreviousBit) == 0) {
            if (mainWindowServices().setFullScreen != nullptr) {
                mainWindowServices().setFullScreen(!mainWindowIsFullScreen());
            }
            return 0;
        }
        break;
    case host::WM_SYSCOMMAND: {
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing: 0xF022 becomes 0xF020. Swallowing these three commands stops the Alt key
        // menu, the screen saver and monitor power saving.
        uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
        if (command == host::SC_KEYMENU || command == host::SC_SCREENSAVE ||
            command == host::SC_MONITORPOWER) {
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return mainWindowDefaultPath(window, message, wParam, lParam);
}

void onWindowResized(host::WindowHandle window, int32_t width, int32_t height) {
    const MainWindowServices& services = mainWindowServices();
    if (!mainWindowHasScreenManager()) {
        return;
    }
    int32_t currentWidth = services.getScreenWidth != nullptr ? services.getScreenWidth() : 0;
    int32_t currentHeight = services.getScreenHeight != nullptr ? services.getScreenHeight() : 0;
    // In full screen a report counts as a change even at equal size. In a window, 1280 by 720
    // reported against a 1280 by 720 screen is dropped.
    bool changed = mainWindowIsFullScreen() || width != currentWidth || height != currentHeight;
    host::WindowHandle screenWindow =
        services.getScreenManagerWindow != nullptr ? services.getScreenManagerWindow() : 0;
    if (!changed || window != screenWindow) {
        return;
    }
    // The old value is restored instead of false, so a resize nested inside another does not clear
    // the flag for the outer one.
    bool previous = g_resizingFromWindow;
    g_resizingFromWindow = true;
    if (services.resizeToWindowSize != nullptr) {
        services.resizeToWindowSize(width, height);
    }
    g_resizingFromWindow = previous;
}

bool isResizingFromWindow() {
    return g_resizingFromWindow;
}

// Each failure adds its own startup error and returns false; the program is not ended here.
bool checkShellLibraryVersion() {
    host::LibraryVersion version;
    switch (host::queryLibraryVersion(g_shellLibrary, g_shellLibraryEntry, version)) {
    case host::LibraryVersionResult::LibraryMissing:
        mainWindowAddStartupError("The system library %s could not be loaded", g_shellLibrary);
        return false;
    case host::LibraryVersionResult::EntryMissing:
        mainWindowAddStartupError("The system library %s has no version function %s", g_shellLibrary,
                                  g_shellLibraryEntry);
        return false;
    case host::LibraryVersionResult::QueryFailed:
        mainWindowAddStartupError("The system library %s did not tell its version", g_shellLibrary);
        return false;
    case host::LibraryVersionResult::Ok:
        break;
    }
    // The constant is the highest major version refused, hence the + 1 in the message. If it were
    // 4, version 4.9 would fail and 5.0 would pass.
    if (version.major <= kMinimumShellLibraryMajorVersion) {
        mainWindowAddStartupError("The system library %s is version %d.%d; version %d or later is needed",
                                  g_shellLibrary, version.major, version.minor,
                                  kMinimumShellLibraryMajorVersion + 1);
        return false;
    }
    return true;
}

// The first call checks the shell library and registers the class; later calls just raise the
// count. A failure leaves the count at zero, so the next call tries again. Each success needs one
// unregisterHeadlessWindowClass.
bool registerHeadlessWindowClass() {
    if (g_headlessClassCount == 0) {
        if (!checkShellLibraryVersion()) {
            return false;
        }
        host::WindowClass windowClass{};
        windowClass.style = 0;
        windowClass.wndProc = &headlessWindowProc;
        // Reserves room for one pointer in each window, the slot at index 0 that
        // headlessWindowProc fills and getHeadlessWindowHolder reads.
        windowClass.cbWndExtra = static_cast<int32_t>(sizeof(HeadlessWindowHolder*));
        windowClass.hInstance = g_shellState.applicationInstance;
        windowClass.lpszClassName = kHeadlessWindowClassName;
        g_headlessClassAtom = host::registerClass(windowClass);
        if (g_headlessClassAtom == 0) {
            String reason = mainWindowSystemMessage(host::getLastError());
            mainWindowAddStartupError("The headless window class could not be registered: %s",
                                      reason.c_str());
            return false;
        }
    }
    ++g_headlessClassCount;
    return true;
}

void unregisterHeadlessWindowClass() {
    if (g_headlessClassCount == 0) {
        return;
    }
    // Only the last release removes the class: with two windows the count goes from 2 to 1 and the
    // class stays. The atom is cleared even if the system refuses, and the failure is only logged.
    if (--g_headlessClassCount == 0) {
        if (!host::unregisterClass(host::makeIntAtom(g_headlessClassAtom),
                                   g_shellState.applicationInstance)) {
            String reason = mainWindowSystemMessage(host::getLastError());
            logPrintf("The headless window class could not be unregistered: %s", reason.c_str());
        }
        g_headlessClassAtom = 0;
    }
}

// Returns null on failure with the class count given back and the holder freed. On success the
// caller owns the holder and ends it with destroyHeadlessWindow.
HeadlessWindowHolder* createHeadlessWindow(const char16_t* title) {
    if (!registerHeadlessWindowClass()) {
        return nullptr;
    }
    HeadlessWindowHolder* holder = VIREO_NEW(HeadlessWindowHolder, kMainWindowLabel);
    if (holder == nullptr) {
        unregisterHeadlessWindowClass();
        return nullptr;
    }
    // The holder travels as the creation parameter. WM_CREATE stores the handle in it before
    // createWindow returns, so it is not set here.
    host::WindowHandle window = host::createWindow(
        0, host::makeIntAtom(g_headlessClassAtom), title, 0, host::CW_USEDEFAULT, host::CW_USEDEFAULT,
        host::CW_USEDEFAULT, host::CW_USEDEFAULT, 0, 0, g_shellState.applicationInstance, holder);
    if (window == 0) {
        String reason = mainWindowSystemMessage(host::getLastError());
        mainWindowAddStartupError("The headless window could not be created: %s", reason.c_str());
        unregisterHeadlessWindowClass();
        VIREO_DELETE(holder, kMainWindowLabel);
        return nullptr;
    }
    return holder;
}

void destroyHeadlessWindow(HeadlessWindowHolder* holder) {
    if (holder == nullptr) {
        return;
    }
    // The handle is 0 when the window was already destroyed, for example by its close button, and
    // is then not destroyed again. The holder is freed afterwards because WM_DESTROY still writes
    // to it.
    if (holder->window != 0 && !host::destroyWindow(holder->window)) {
        String reason = mainWindowSystemMessage(host::getLastError());
        logPrintf("The headless window could not be destroyed: %s", reason.c_str());
    }
    VIREO_DELETE(holder, kMainWindowLabel);
    unregisterHeadlessWindowClass();
}

HeadlessWindowHolder* getHeadlessWindowHolder(host::WindowHandle window) {
    // A result of 0 can mean an error or an empty slot. Only the last error tells them apart, and
    // a successful call does not reset it, so it is cleared first.
    host::setLastError(host::ERROR_SUCCESS);
    intptr_t value = host::getWindowLongPtr(window, 0);
    if (value == 0 && host::getLastError() != host::ERROR_SUCCESS) {
        String reason = mainWindowSystemMessage(host::getLastError());
        mainWindowAddStartupError("The headless window's data could not be read: %s", reason.c_str());
        // Forced, so a handler cannot refuse; the engine is shut down before the program exits
        // with the error.
        mainWindowRequestQuit(true, true);
        mainWindowStartupErrorsExit(kHeadlessWindowErrorHeading);
    }
    return reinterpret_cast<HeadlessWindowHolder*>(value);
}

host::LResult headlessWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                 host::LParam lParam) {
    switch (message) {
    case host::WM_CREATE: {
        const host::CreateStruct* create = reinterpret_cast<const host::CreateStruct*>(lParam);
        HeadlessWindowHolder* holder =
            create != nullptr ? static_cast<HeadlessWindowHolder*>(create->lpCreateParams) : nullptr;
        if (holder != nullptr) {
            holder->window = window;
        }
        // setWindowLongPtr returns the previous value, which is 0 for a new window even on
        // success, so failure is again read from the last error.
        host::setLastError(host::ERROR_SUCCESS);
        host::setWindowLongPtr(window, 0, reinterpret_cast<intptr_t>(holder));
        if (host::getLastError() != host::ERROR_SUCCESS) {
            String reason = mainWindowSystemMessage(host::getLastError());
            mainWindowAddStartupError("The headless window's data could not be stored: %s", reason.c_str());
            // Returning -1 from WM_CREATE makes the system abandon the window, and
            // createHeadlessWindow sees a zero handle.
            return -1;
        }
        return 0;
    }
    case host::WM_DESTROY: {
        host::postQuitMessage(0);
        if (HeadlessWindowHolder* holder = getHeadlessWindowHolder(window)) {
            // Tells destroyHeadlessWindow that the window is gone; the holder itself stays alive
            // until then.
            holder->window = 0;
        }
        host::setWindowLongPtr(window, 0, 0);
        return 0;
    }
    case host::WM_CLOSE:
        // Not forced: a quit handler may refuse, and the window then stays open.
        if (mainWindowRequestQuit(true, false) && !host::destroyWindow(window)) {
            String reason = mainWindowSystemMessage(host::getLastError());
            logPrintf("The headless window could not be destroyed: %s", reason.c_str());
        }
        return 0;
    default:
        return host::defWindowProc(window, message, wParam, lParam);
    }
}

} // namespace vireo
