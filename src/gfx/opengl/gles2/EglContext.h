#pragma once
// The one EGL context of the OpenGL ES 2 device: display, configuration, context and surface. With a
// native X window the surface is the window's; headless, a pbuffer of the window's client size on the
// surfaceless display. Every call goes through the binder's table (gfx/opengl/gles/GlesApi.h).

#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

struct EglContextState {
    void* display = nullptr;
    void* config = nullptr;
    void* context = nullptr;
    void* surface = nullptr;
};

EglContextState& getEglContextState();

// Makes the context for the window (0: the default display and a pbuffer of the default size) and makes
// it current; false, with its own log line per failing step, otherwise.
bool createEglWindowContext(host::WindowHandle window);
// The main window's context (the hook below names the window): true with a window whatever the EGL set-up
// gave, false with a report without one.
bool createEglContextForMainWindow();
// Nothing current, context and surface destroyed, the display terminated, the record zeroed.
void destroyEglContext();
// At the device's end: context and surface destroyed, the display kept initialised for the rest of the
// process (a later set-up terminates it first).
void releaseEglContext();
// eglSwapBuffers on the surface (its result, 0 when there is no surface).
uint32_t swapEglBuffers();

// Who names the main window (the shell installs its screen manager's window).
using EglMainWindowProvider = host::WindowHandle (*)();
void setEglMainWindowProvider(EglMainWindowProvider provider);
// The byte of the shell that suppresses activation handling while the context is made (null: none).
void setEglActivationSuppressionByte(uint8_t* flag);

// The pbuffer size used without a window.
inline constexpr int32_t kEglDefaultPbufferWidth = 640;
inline constexpr int32_t kEglDefaultPbufferHeight = 480;

} // namespace vireo
