#pragma once
// The EGL contexts of the OpenGL ES devices: display, configuration, context and surface, each device with
// its own record and its own request (client version, renderable type, alpha, stencil and samples). With
// a native X window the surface is the window's; headless, a pbuffer of the window's client size on the
// surfaceless display, which follows the window's size as a window surface would (the shell sizes the
// window to the frame after the device exists). Every call goes through the binder's table (GlesApi.h).

#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

struct EglContextState {
    void* display = nullptr;
    void* config = nullptr;
    void* context = nullptr;
    void* surface = nullptr;
    // Headless only: the window whose client size the pbuffer follows (0: none, the default size stays),
    // and the pbuffer's size.
    host::WindowHandle pbufferWindow = 0;
    int32_t pbufferWidth = 0;
    int32_t pbufferHeight = 0;
};

// What a device asks of EGL; name starts the device's log lines.
struct EglContextRequest {
    const char* name = "OpenGL ES";
    int32_t clientVersion = 2;
    int32_t renderableBit = 0x0004;
    int32_t alphaSize = 8;
    int32_t stencilSize = 8;
    int32_t samples = 0;
};

// Makes the context for the window (0: the default display and a pbuffer of the default size) into the
// record and makes it current; false, with its own log line per failing step, otherwise.
bool createGlesEglWindowContext(EglContextState& egl, const EglContextRequest& request,
                                host::WindowHandle window);
// Nothing current, context and surface destroyed, the display terminated, the record zeroed.
void destroyGlesEglContext(EglContextState& egl);
// At a device's end: context and surface destroyed, the display kept initialised for the rest of the
// process (a later set-up terminates it first).
void releaseGlesEglContext(EglContextState& egl);
// Headless, on the thread that has the context current: when the window's client size differs from the
// pbuffer's, a pbuffer of the new size replaces it (the old contents are lost, as on a resize) and is made
// current. True when it did; false (the old surface kept, with a log line when making one failed)
// otherwise, and always for a window surface.
bool followGlesEglWindowSize(EglContextState& egl, const char* name);
// eglSwapBuffers on the surface (its result, 0 when there is no surface).
uint32_t swapGlesEglBuffers(const EglContextState& egl);

// Who names the main window (the shell installs its screen manager's window); 0 without a provider.
using EglMainWindowProvider = host::WindowHandle (*)();
void setEglMainWindowProvider(EglMainWindowProvider provider);
host::WindowHandle getEglMainWindow();
// The byte of the shell that suppresses activation handling while a context is made (null: none).
void setEglActivationSuppressionByte(uint8_t* flag);

// The pbuffer size used without a window.
inline constexpr int32_t kEglDefaultPbufferWidth = 640;
inline constexpr int32_t kEglDefaultPbufferHeight = 480;

} // namespace vireo
