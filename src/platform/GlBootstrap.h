#pragma once
// The window side of desktop OpenGL: the pixel-format choice of a window (set once, it cannot change), the
// hidden 32 x 32 probe window with the master context the back end starts from, one context per real
// window sharing its objects with the master, and the fill of the extension table once a context is
// current. Every failure adds a start-up error (the caller then fails the device creation).

#include "host/GlContext.h"
#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo {

struct GlContextRecord;

// The flag that asks for stereoscopic output (as the settings can).
inline constexpr const char* kOptionForceStereo = "force-stereoscopic-3d";
// Stereoscopic output is asked for by the project's stereo switch of the application settings or the flag.
bool isStereoOutputRequested();
// The probe window.
inline constexpr const char16_t* kDefaultGlProbeWindowClassName = u"VireoGlProbeWindow";
inline constexpr const char16_t* kGlProbeWindowTitle = u"Vireo OpenGL probe";
inline constexpr uint32_t kGlProbeWindowClassStyle = 0x23; // own device context, redraw on size changes
inline constexpr uint32_t kGlProbeWindowStyle = 0x06CF0000;
inline constexpr int32_t kGlProbeWindowSize = 32;
// The chooser is asked for at most this many formats.
inline constexpr uint32_t kGlMaxChosenFormats = 256;
// The sample-count query of the current framebuffer.
inline constexpr uint32_t kGlSamplesQuery = 0x80A9;

// The window's format: at once true when this code set it before. The chooser path (when allowed and the
// driver offers it) takes the format whose sample count is nearest the target (at most one sample); the
// classic chooser otherwise. chosenSamples gets the winner's samples (0 on the classic path).
bool setGlPixelFormat(int32_t width, int32_t height, host::WindowHandle window, host::GlDeviceContext dc,
                      bool doubleBuffered, bool plainChooserOnly, int32_t wantedSamples,
                      int32_t* chosenSamples);
// The probe window and the master context; false after start-up errors.
bool createGlProbeContext();
// A context for the window in the master's share group, registered as the window's context; the context
// current before stays current. Null after a start-up error.
GlContextRecord* createSharedGlContext(host::WindowHandle window, int32_t width, int32_t height,
                                       int32_t samples, int32_t* chosenSamples);
// createSharedGlContext, then the result made current and recorded as the back end's current context;
// samples gets the current framebuffer's sample count.
GlContextRecord* createGlContextForWindow(host::WindowHandle window, int32_t width, int32_t height,
                                          int32_t samples, int32_t* chosenSamples);
// Fills the extension table from the driver (needs a current context), with the two fall-back names.
void loadGlExtensionTable();
host::LResult probeWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                              host::LParam lParam);

bool createPixelFormatRegistry();
void destroyPixelFormatRegistry();
bool isPixelFormatRegistered(host::WindowHandle window);
void setGlProbeWindowClassName(const char16_t* name);
const char16_t* getGlProbeWindowClassName();

// Tears down every context the back end holds and the probe window (the back end's tear-down; tests).
void destroyGlBootstrap();

} // namespace vireo
