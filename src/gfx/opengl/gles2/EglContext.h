#pragma once
// The one EGL context of the OpenGL ES 2 device (client version 2, 8-bit alpha and stencil, no
// multisampling) on the EGL code both OpenGL ES devices share (gfx/opengl/gles/GlesEglContext.h).

#include "gfx/opengl/gles/GlesEglContext.h"

namespace vireo {

EglContextState& getEglContextState();

// Makes the context for the window (0: the default display and a pbuffer of the default size) and makes
// it current; false, with its own log line per failing step, otherwise.
bool createEglWindowContext(host::WindowHandle window);
// The main window's context (the provider names the window): true with a window whatever the EGL set-up
// gave, false with a report without one.
bool createEglContextForMainWindow();
// Nothing current, context and surface destroyed, the display terminated, the record zeroed.
void destroyEglContext();
// At the device's end: context and surface destroyed, the display kept initialised.
void releaseEglContext();
// eglSwapBuffers on the surface (its result, 0 when there is no surface).
uint32_t swapEglBuffers();

} // namespace vireo
