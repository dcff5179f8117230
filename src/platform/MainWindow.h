#pragma once
// The main window of the game (a top-level window, or a child of a host window named on the command line)
// and its window procedure, and the hidden window that stands in for it in headless runs.
//
// The window procedure calls into the application state, the quit protocol, the screen manager, input,
// the cursor and the graphics device. Those lie in other parts of the shell and in higher subsystems,
// which install their functions in MainWindowServices as they come up; an absent function is skipped
// (a query answers false, 0 or none).

#include "host/WindowMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo {

// The two window classes and the first title of the main window.
inline constexpr char16_t kMainWindowClassName[] = u"VireoMainWindow";
inline constexpr char16_t kHeadlessWindowClassName[] = u"VireoHeadlessWindow";
inline constexpr char16_t kMainWindowInitialTitle[] = u"Vireo";
// Own device context, double clicks, redraw on horizontal and vertical size changes.
inline constexpr uint32_t kMainWindowClassStyle = 0x2B;
inline constexpr uintptr_t kMainWindowIconResource = 103;
// The smallest size to which the user can drag the main window.
inline constexpr int32_t kMainWindowMinimumTrackSize = 128;
inline constexpr int32_t kMainWindowInitialWidth = 320;
inline constexpr int32_t kMainWindowInitialHeight = 240;
// The style of a main window inside a host window: a visible child.
inline constexpr uint32_t kChildWindowStyle = 0x50000000;
// The windowed styles, when no window geometry chooses one: fixed, or resizable.
inline constexpr uint32_t kWindowedStyle = 0x00CA0000;
inline constexpr uint32_t kResizableWindowedStyle = 0x00CF0000;
// The command-line option that names a host window (its handle, decimal, 0x hexadecimal or 0 octal).
inline constexpr const char* kParentWindowOption = "parent-win";
static_assert(std::char_traits<char>::length(kParentWindowOption) == 10);
// The library whose version the headless window needs, and its version function: the terminal library
// that every system carries. Its major version must be above kMinimumShellLibraryMajorVersion.
inline constexpr const char* kShellLibraryName = "libtinfo.so.6";
inline constexpr const char* kShellLibraryVersionEntry = "curses_version";
inline constexpr int kMinimumShellLibraryMajorVersion = 4;
// Names another library and version function for the check (null restores the two above); for tests.
void setShellLibrary(const char* library, const char* entry);
// Renderer types the window procedure tells apart.
inline constexpr int32_t kRendererDesktopOpenGL = 0;
// The application state in which the window keeps painting the last frame.
inline constexpr int32_t kApplicationStatePaused = 2;
inline constexpr int32_t kApplicationStatePauseRequested = 1;
inline constexpr int32_t kApplicationStateRunning = 0;
// Headings of the start-up errors of the two windows.
inline constexpr const char* kMainWindowErrorHeading = "The game window could not be opened";
inline constexpr const char* kHeadlessWindowErrorHeading = "The headless window could not be opened";

// What the window procedure and the window creation use of the rest of the shell. Absent functions: a quit
// request is accepted, the application state reads 0 (running), the start-up errors go to the log and to
// standard error (and showStartupErrorsAndExit ends the process with exit code 1), queries answer false,
// 0 or none, and everything else is skipped.
struct MainWindowServices {
    // Application state and quit.
    int32_t (*getApplicationState)();
    void (*setApplicationState)(int32_t state);
    bool (*requestQuit)(bool shutEngineDown, bool force);
    bool (*requestQuitFromWindow)(bool postQuitMessage);
    void (*shutdownOnExit)();
    void (*announceApplicationFocus)(bool focused);
    // Start-up errors: add one message; show them all under the heading and end the process (exit code 1,
    // does not return).
    void (*addStartupError)(const char* message);
    void (*showStartupErrorsAndExit)(const char* heading);
    // The system's text for an error code (written into the buffer).
    void (*formatSystemErrorMessage)(int32_t code, char* buffer, size_t capacity);
    // The screen manager.
    bool (*hasScreenManager)();
    bool (*attachWindowToScreenManager)(host::WindowHandle window);
    host::WindowHandle (*getScreenManagerWindow)();
    bool (*isFullScreen)();
    void (*setFullScreen)(bool fullScreen);
    void (*setCursorActive)(bool active);
    int32_t (*getScreenWidth)();
    int32_t (*getScreenHeight)();
    void (*resizeToWindowSize)(int32_t width, int32_t height);
    uint32_t (*getMainWindowStyle)();
    // Input.
    host::LResult (*handleInputWindowMessage)(host::WindowHandle window, uint32_t message,
                                              host::WParam wParam, host::LParam lParam, bool* handled);
    void (*dispatchInputEvent)(host::WindowHandle window, uint32_t message, host::WParam wParam,
                               host::LParam lParam);
    host::LResult (*handleImeComposition)(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                          host::LParam lParam, bool* handled);
    void (*setInputCaptureMode)();
    void (*clearInputCaptureMode)();
    // The cursor: true when it consumed the message (the set-cursor message).
    bool (*handleCursorMessage)(uint32_t message);
    // The graphics device and the repaint of the last frame while paused.
    bool (*hasGraphicsDevice)();
    int32_t (*getRendererType)();
    void (*beginDeviceFrame)();
    bool (*isDeviceValid)();
    void (*finishQueuedRenderables)();  // the render-queue registry's first end-of-frame step
    void (*releaseQueuedRenderables)(); // and its second
    void (*repaintGui)();
    void (*drawSoftwareCursor)();
    void (*endDeviceFrame)();
    void (*presentLastFrame)();
    void (*drawSplashScreen)(bool full);
};

// Copies the table (null installs the empty one).
void setMainWindowServices(const MainWindowServices* services);
const MainWindowServices& getMainWindowServices();

// The class atom, 0 on failure (logged with the class name and the system's message; start-up goes on
// and the window creation then fails).
uint16_t registerMainWindowClass(const char16_t* className, host::WindowProc windowProc, uint32_t classStyle);
void unregisterWindowClass(const char16_t* className);

// Creates the main window, stores it in the shell state, hands it to the screen manager and titles it
// with the product name. A failure ends the process through the start-up errors.
void createMainWindow();
host::LResult mainWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                             host::LParam lParam);
// Tells the screen manager of a new size of its window (or of any size while full screen).
void onWindowResized(host::WindowHandle window, int32_t width, int32_t height);
// Set while the screen manager follows a size change of the window itself.
bool isResizingFromWindow();

// The hidden window of headless runs.
struct HeadlessWindowHolder {
    host::WindowHandle window = 0;
};

// Null on failure (a start-up error is added).
HeadlessWindowHolder* createHeadlessWindow(const char16_t* title);
void destroyHeadlessWindow(HeadlessWindowHolder* holder);
host::LResult headlessWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                 host::LParam lParam);
// Counted: the class is registered on the first call and unregistered when the count drops to 0.
bool registerHeadlessWindowClass();
void unregisterHeadlessWindowClass();
// False (with a start-up error) when the library is missing, has no version function, or its version is
// too old.
bool checkShellLibraryVersion();
// The holder kept in the window's data. A failing read quits and ends the process through the start-up
// errors.
HeadlessWindowHolder* getHeadlessWindowHolder(host::WindowHandle window);

} // namespace vireo
