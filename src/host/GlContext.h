#pragma once
// The host's stand-ins for the window-system calls of OpenGL (device contexts, pixel formats, rendering
// contexts, buffer swaps and the driver's procedure addresses), over EGL and the system's Mesa. EGL is
// loaded by name (libEGL.so.1) on first use; desktop OpenGL runs through it.
//
// - A window's device context stands for its drawing surface: on the X11 window system a window surface
//   of its X window, headless (or for a window without an X window) a pbuffer of its client size.
// - Pixel formats are numbered from 1 in the order of the display's EGL configurations that render
//   OpenGL; a window's format is set once and then stays.
// - EGL shares objects between contexts only when they are created so: every rendering context is made
//   in the share group of the first one that still lives, and shareGlContextObjects answers whether two
//   contexts share (they always do while that first context lives).
// - The driver's procedure addresses answer the window-system extension names (the pixel-format chooser
//   and attribute query, the swap-interval control and the extension strings) with these functions.
// Failures set the host's last error (HostErrors.h); nothing is reported.

#include "host/WindowMessages.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

using GlDeviceContext = uintptr_t;    // 0: none
using GlRenderingContext = uintptr_t; // 0: none

// The classic pixel-format descriptor: the fields the chooser reads.
struct GlPixelFormatDescriptor {
    uint16_t size;
    uint16_t version;
    uint32_t flags;
    uint8_t pixelType;
    uint8_t colorBits;
    uint8_t alphaBits;
    uint8_t depthBits;
    uint8_t stencilBits;
    uint8_t layerType;
};
inline constexpr uint32_t PFD_DOUBLEBUFFER = 0x1;
inline constexpr uint32_t PFD_STEREO = 0x2;
inline constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x4;
inline constexpr uint32_t PFD_SUPPORT_OPENGL = 0x20;
inline constexpr uint8_t PFD_TYPE_RGBA = 0;
inline constexpr uint8_t PFD_MAIN_PLANE = 0;

// The attribute names of the pixel-format chooser and attribute query (the values of the extension that
// these stand in for).
inline constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
inline constexpr int WGL_ACCELERATION_ARB = 0x2003;
inline constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
inline constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
inline constexpr int WGL_STEREO_ARB = 0x2012;
inline constexpr int WGL_PIXEL_TYPE_ARB = 0x2013;
inline constexpr int WGL_COLOR_BITS_ARB = 0x2014;
inline constexpr int WGL_RED_BITS_ARB = 0x2015;
inline constexpr int WGL_GREEN_BITS_ARB = 0x2017;
inline constexpr int WGL_BLUE_BITS_ARB = 0x2019;
inline constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
inline constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
inline constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
inline constexpr int WGL_FULL_ACCELERATION_ARB = 0x2027;
inline constexpr int WGL_SAMPLE_BUFFERS_ARB = 0x2041;
inline constexpr int WGL_SAMPLES_ARB = 0x2042;

// The signatures the extension entries have.
using GlChoosePixelFormatProc = int (*)(GlDeviceContext dc, const int* intAttributes,
                                        const float* floatAttributes, uint32_t maxFormats, int* formats,
                                        uint32_t* count);
using GlGetPixelFormatAttribsProc = int (*)(GlDeviceContext dc, int format, int layer, uint32_t count,
                                            const int* attributes, int* values);
using GlSwapIntervalProc = int (*)(int interval);
using GlGetExtensionsStringProc = const char* (*)(GlDeviceContext dc);

// EGL loaded and its display initialised (on first use); false when EGL or its display is not there.
bool isGlAvailable();

// The window's device context (0 for a dead window, ERROR_INVALID_WINDOW_HANDLE); the same one until the
// window is destroyed. Releasing does nothing but check the pair.
GlDeviceContext getGlDeviceContext(WindowHandle window);
bool releaseGlDeviceContext(WindowHandle window, GlDeviceContext dc);

// The best format for the descriptor (at least its colour, alpha, depth and stencil bits, fewest extra
// bits first), 0 when none fits.
int choosePixelFormat(GlDeviceContext dc, const GlPixelFormatDescriptor& descriptor);
// Gives the window its drawing surface with that format. False for an unknown format, or when the window
// has a format already (ERROR_INVALID_PIXEL_FORMAT) or the surface cannot be made.
bool setPixelFormat(GlDeviceContext dc, int format, const GlPixelFormatDescriptor& descriptor);
int getPixelFormat(GlDeviceContext dc);
// The number of formats there are.
int getPixelFormatCount();

// The extension chooser: formats matching the zero-terminated (name, value) list in chooser order; the
// attribute query: one value per named attribute. Both answer 1 on success, 0 on failure.
int chooseGlPixelFormat(GlDeviceContext dc, const int* intAttributes, const float* floatAttributes,
                        uint32_t maxFormats, int* formats, uint32_t* count);
int getGlPixelFormatAttribs(GlDeviceContext dc, int format, int layer, uint32_t count, const int* attributes,
                            int* values);
// The current context's surface presents every interval-th vertical blank (0: at once).
int setGlSwapInterval(int interval);

// A desktop OpenGL context (compatibility profile) for the device context's format; 0 on failure.
GlRenderingContext createGlRenderingContext(GlDeviceContext dc);
bool deleteGlRenderingContext(GlRenderingContext context);
// Makes the context current on the calling thread, drawing into the device context's surface; (0, 0)
// makes none current.
bool makeGlContextCurrent(GlDeviceContext dc, GlRenderingContext context);
GlRenderingContext getCurrentGlRenderingContext();
GlDeviceContext getCurrentGlDeviceContext();
// Whether the context is current on the calling thread drawing into the device context's surface. What the
// host made current itself is answered without asking the driver (whose every entry costs a system call)
// until a context or surface goes or noteGlContextMadeCurrentElsewhere is called; otherwise the driver is
// asked once.
bool isGlContextCurrent(GlDeviceContext dc, GlRenderingContext context);
// For code that makes contexts current through EGL itself (the OpenGL ES devices): the host no longer
// trusts its record of what is current.
void noteGlContextMadeCurrentElsewhere();
bool shareGlContextObjects(GlRenderingContext first, GlRenderingContext second);
bool swapGlBuffers(GlDeviceContext dc);
// The driver's entry point of that name (or one of the stand-ins above), null when there is none.
void* getGlProcAddress(const char* name);

// Destroys the window's drawing surface and forgets its device context (a window that is destroyed loses
// them at the next call that looks device contexts up).
void forgetGlDeviceContext(WindowHandle window);

// The DRM device node of the device the display renders on (its render node, else its primary node, as
// EGL's device query names it), copied into path; false with nothing written when EGL names none (a
// software renderer, or a driver without the query) or it does not fit.
bool getGlRenderDeviceNode(char* path, size_t capacity);

} // namespace vireo::host
