/*
 * Serves WGL-style calls through EGL: device contexts become surface records, format numbers
 * become EGL configurations, and rendering contexts are EGL contexts passed around as integers.
 * Process-wide state sits in g_glHost under g_glHostLock, and glHostOpen loads EGL and lists the
 * configurations the first time a call needs them. A window goes through getGlDeviceContext,
 * setPixelFormat (which makes the surface), createGlRenderingContext and makeGlContextCurrent, in
 * that order, before swapGlBuffers can present it. Each thread also remembers what it last made
 * current, and a shared generation counter marks those memories stale when a context or surface
 * goes away, so isGlContextCurrent can often answer without the lock or the driver.
 */
#include "host/GlContext.h"

#include "core/threads/Mutex.h"
#include "host/HostErrors.h"
#include "host/Window.h"

// Has to come before the EGL headers: it keeps the Xlib headers, with their many macros, out of
// this file and leaves the native types as plain integers and pointers.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include <dlfcn.h>

namespace vireo::host {

namespace {

constexpr const char* kEglLibraryName = "libEGL.so.1";
constexpr int32_t kGlErrorInvalidPixelFormat = 2000; // ERROR_INVALID_PIXEL_FORMAT

// The EGL entry points the stand-ins use, looked up once.
struct GlEglFunctions {
    PFNEGLGETPROCADDRESSPROC getProcAddress;
    PFNEGLGETPLATFORMDISPLAYPROC getPlatformDisplay;
    PFNEGLINITIALIZEPROC initialize;
    PFNEGLQUERYSTRINGPROC queryString;
    PFNEGLGETCONFIGSPROC getConfigs;
    PFNEGLGETCONFIGATTRIBPROC getConfigAttrib;
    PFNEGLBINDAPIPROC bindApi;
    PFNEGLCREATECONTEXTPROC createContext;
    PFNEGLDESTROYCONTEXTPROC destroyContext;
    PFNEGLCREATEPLATFORMWINDOWSURFACEPROC createPlatformWindowSurface;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbufferSurface;
    PFNEGLDESTROYSURFACEPROC destroySurface;
    PFNEGLMAKECURRENTPROC makeCurrent;
    PFNEGLGETCURRENTCONTEXTPROC getCurrentContext;
    PFNEGLGETCURRENTSURFACEPROC getCurrentSurface;
    PFNEGLSWAPBUFFERSPROC swapBuffers;
    PFNEGLSWAPINTERVALPROC swapInterval;
};

// A window's drawing surface.
struct GlSurfaceRecord {
    // 0 marks a slot whose window was forgotten; glHostSurface refuses it.
    WindowHandle window;
    // Counted from 1; 0 means setPixelFormat has not succeeded yet, which is also the only state
    // in which it may.
    int format;
    // EGL_NO_SURFACE until setPixelFormat succeeds, so making current and swapping both test for
    // it.
    EGLSurface surface;
    bool doubleBuffered;
    // A pbuffer in the window's place (no X server).
    bool pixelBuffer = false;
};

// Read and written with g_glHostLock held. The tried flag is set once and never cleared, so a
// failed first opening is final for the process.
struct GlHostState {
    bool tried = false;
    bool available = false;
    bool windowSurfaces = false; // X11: window surfaces; otherwise pbuffers
    bool configFreeContexts = false;
    GlEglFunctions egl{};
    EGLDisplay display = EGL_NO_DISPLAY;
    std::vector<EGLConfig> configs; // format n is configs[n - 1]
    // Device contexts are indices + 1 into this list.
    std::vector<GlSurfaceRecord> surfaces;
    // Live contexts, in creation order; the first is the share group every new one joins.
    std::vector<EGLContext> contexts;
    // glFlush, looked up on the first swap of a pbuffer.
    void (*flush)() = nullptr;
};

Mutex g_glHostLock;
GlHostState g_glHost;
// The device context that goes with this thread's current context. EGL knows only the surface, so
// the number has to be kept here.
thread_local GlDeviceContext t_currentGlDeviceContext = 0;
// The context the host made current on this thread, trusted without asking the driver while the count of
// contexts and surfaces gone (and of contexts made current by others) is the one it was made current at.
thread_local GlRenderingContext t_currentGlRenderingContext = 0;
thread_local uint64_t t_currentGlGeneration = 0;
// Starts at 1 while each thread's recorded generation starts at 0, so a thread that has recorded
// nothing never matches.
std::atomic<uint64_t> g_glHostGeneration{1};

// Stores the generation along with the context, so the record expires by itself at the next bump.
// Passing 0 withdraws it, because isGlContextCurrent rejects context 0 before comparing.
void glHostNoteCurrent(GlRenderingContext context) {
    t_currentGlRenderingContext = context;
    t_currentGlGeneration = g_glHostGeneration.load(std::memory_order_acquire);
}

// Makes the records of all threads stale at once, which is needed because one thread cannot write
// another's thread-local variables.
void glHostBumpGeneration() {
    g_glHostGeneration.fetch_add(1, std::memory_order_acq_rel);
}

template <typename Function> bool glHostResolve(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    return out != nullptr;
}

// Stops at the first missing name and fails as a whole, so once this has succeeded the other
// functions call through the table without testing the pointers.
bool glHostLoadFunctions(void* library, GlEglFunctions& egl) {
    return glHostResolve(library, "eglGetProcAddress", egl.getProcAddress) &&
           glHostResolve(library, "eglGetPlatformDisplay", egl.getPlatformDisplay) &&
           glHostResolve(library, "eglInitialize", egl.initialize) &&
           glHostResolve(library, "eglQueryString", egl.queryString) &&
           glHostResolve(library, "eglGetConfigs", egl.getConfigs) &&
           glHostResolve(library, "eglGetConfigAttrib", egl.getConfigAttrib) &&
           glHostResolve(library, "eglBindAPI", egl.bindApi) &&
           glHostResolve(library, "eglCreateContext", egl.createContext) &&
           glHostResolve(library, "eglDestroyContext", egl.destroyContext) &&
           glHostResolve(library, "eglCreatePlatformWindowSurface", egl.createPlatformWindowSurface) &&
           glHostResolve(library, "eglCreatePbufferSurface", egl.createPbufferSurface) &&
           glHostResolve(library, "eglDestroySurface", egl.destroySurface) &&
           glHostResolve(library, "eglMakeCurrent", egl.makeCurrent) &&
           glHostResolve(library, "eglGetCurrentContext", egl.getCurrentContext) &&
           glHostResolve(library, "eglGetCurrentSurface", egl.getCurrentSurface) &&
           glHostResolve(library, "eglSwapBuffers", egl.swapBuffers) &&
           glHostResolve(library, "eglSwapInterval", egl.swapInterval);
}

// The value starts at 0, so an attribute the driver does not know reads as 0 instead of as
// garbage.
EGLint glHostConfigValue(EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    g_glHost.egl.getConfigAttrib(g_glHost.display, config, attribute, &value);
    return value;
}

// The configurations that render desktop OpenGL into the surfaces this window system makes.
void glHostListConfigs() {
    // The first call asks only for the number of configurations, the second fills a list of that
    // size.
    EGLint count = 0;
    g_glHost.egl.getConfigs(g_glHost.display, nullptr, 0, &count);
    std::vector<EGLConfig> all(static_cast<size_t>(std::max(count, 0)));
    if (count > 0) {
        g_glHost.egl.getConfigs(g_glHost.display, all.data(), count, &count);
    }
    const EGLint surfaceBit = g_glHost.windowSurfaces ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    for (EGLConfig config : all) {
        // Floating-point colour is excluded by inequality: where the driver lacks that attribute
        // the value reads 0, and the configuration is kept. The order of the survivors fixes the
        // format numbers, so the first one pushed is format 1.
        if ((glHostConfigValue(config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) != 0 &&
            (glHostConfigValue(config, EGL_SURFACE_TYPE) & surfaceBit) != 0 &&
            glHostConfigValue(config, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER &&
            glHostConfigValue(config, EGL_COLOR_COMPONENT_TYPE_EXT) != EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT) {
            g_glHost.configs.push_back(config);
        }
    }
}

// Call with g_glHostLock held. Returns whether there is an initialised display with at least one
// usable configuration; later calls reuse the first outcome, apart from reviving a display that
// was terminated.
bool glHostOpen() {
    if (g_glHost.tried) {
        // eglQueryString answers null for a display that is not initialised, which is how a
        // termination done elsewhere in the process is noticed.
        if (g_glHost.available && g_glHost.egl.queryString(g_glHost.display, EGL_VENDOR) == nullptr) {
            // EGL hands out one display per platform and native display, so an OpenGL ES context of the
            // same process that terminated its display has terminated this one too: it is initialised
            // again and its configurations listed afresh (the old ones died with it).
            EGLint major = 0;
            EGLint minor = 0;
            g_glHost.configs.clear();
            if (g_glHost.egl.initialize(g_glHost.display, &major, &minor)) {
                glHostListConfigs();
            }
            g_glHost.available = !g_glHost.configs.empty();
        }
        return g_glHost.available;
    }
    // Set before the attempt, so each early return below leaves available false and later calls do
    // not try again.
    g_glHost.tried = true;
    // The handle is not kept or closed: the function pointers in g_glHost.egl point into this
    // library for as long as the process runs.
    void* library = dlopen(kEglLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr || !glHostLoadFunctions(library, g_glHost.egl)) {
        return false;
    }
    void* nativeDisplay = getNativeDisplay();
    // Must be settled before glHostListConfigs runs, which picks window or pbuffer configurations
    // by it.
    g_glHost.windowSurfaces = nativeDisplay != nullptr;
    g_glHost.display =
        nativeDisplay != nullptr
            ? g_glHost.egl.getPlatformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr)
            : g_glHost.egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (g_glHost.display == EGL_NO_DISPLAY || !g_glHost.egl.initialize(g_glHost.display, &major, &minor)) {
        return false;
    }
    const char* extensions = g_glHost.egl.queryString(g_glHost.display, EGL_EXTENSIONS);
    // Remembered for createGlRenderingContext: with this extension a context is not bound to one
    // configuration and can draw into surfaces of different formats.
    g_glHost.configFreeContexts =
        extensions != nullptr && std::strstr(extensions, "EGL_KHR_no_config_context") != nullptr;
    glHostListConfigs();
    g_glHost.available = !g_glHost.configs.empty();
    return g_glHost.available;
}

// The record of a device context, null (with the last error) for an unknown one or a dead window.
GlSurfaceRecord* glHostSurface(GlDeviceContext dc) {
    // A device context is its index plus 1, so 2 names surfaces[1] and 0 is free to mean none. The
    // range is tested before the list is indexed. The returned pointer holds only while the lock
    // is held, since getGlDeviceContext can grow the vector and move its records.
    if (dc == 0 || dc > g_glHost.surfaces.size() || g_glHost.surfaces[dc - 1].window == 0 ||
        !isWindow(g_glHost.surfaces[dc - 1].window)) {
        setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &g_glHost.surfaces[dc - 1];
}

// Compares against the list of live contexts only, so a deleted or invented handle is turned away
// before it reaches EGL.
bool glHostKnownContext(GlRenderingContext context) {
    const auto end = g_glHost.contexts.end();
    return context != 0 &&
           std::find(g_glHost.contexts.begin(), end, reinterpret_cast<EGLContext>(context)) != end;
}

// What a format offers, by the chooser's attribute names.
int glHostFormatAttribute(int format, int attribute) {
    // Formats count from 1, so format 3 is configs[2]. Callers check the range first.
    const EGLConfig config = g_glHost.configs[static_cast<size_t>(format - 1)];
    switch (attribute) {
    case WGL_DRAW_TO_WINDOW_ARB:
    case WGL_SUPPORT_OPENGL_ARB:
        return 1;
    case WGL_ACCELERATION_ARB:
        return WGL_FULL_ACCELERATION_ARB;
    case WGL_DOUBLE_BUFFER_ARB:
        return g_glHost.windowSurfaces ? 1 : 0;
    case WGL_STEREO_ARB:
    case WGL_PIXEL_TYPE_ARB:
        return 0;
    case WGL_COLOR_BITS_ARB:
        // Alpha is left out: a configuration with 8 bits in each of four channels answers 24, not
        // 32.
        return glHostConfigValue(config, EGL_RED_SIZE) + glHostConfigValue(config, EGL_GREEN_SIZE) +
               glHostConfigValue(config, EGL_BLUE_SIZE);
    case WGL_RED_BITS_ARB:
        return glHostConfigValue(config, EGL_RED_SIZE);
    case WGL_GREEN_BITS_ARB:
        return glHostConfigValue(config, EGL_GREEN_SIZE);
    case WGL_BLUE_BITS_ARB:
        return glHostConfigValue(config, EGL_BLUE_SIZE);
    case WGL_ALPHA_BITS_ARB:
        return glHostConfigValue(config, EGL_ALPHA_SIZE);
    case WGL_DEPTH_BITS_ARB:
        return glHostConfigValue(config, EGL_DEPTH_SIZE);
    case WGL_STENCIL_BITS_ARB:
        return glHostConfigValue(config, EGL_STENCIL_SIZE);
    case WGL_SAMPLE_BUFFERS_ARB:
        return glHostConfigValue(config, EGL_SAMPLE_BUFFERS);
    case WGL_SAMPLES_ARB:
        return glHostConfigValue(config, EGL_SAMPLES);
    default:
        // Marks an attribute with no counterpart here. In glHostFormatMeets it falls to the exact
        // comparison, so asking for such an attribute with any value other than -1 rules out every
        // format.
        return -1;
    }
}

// Whether a format meets one wanted attribute: sizes at least, the rest exactly (double buffering and
// stereo are granted as far as surfaces here can: a pbuffer has one buffer, there is no stereo).
bool glHostFormatMeets(int format, int attribute, int wanted) {
    const int offered = glHostFormatAttribute(format, attribute);
    switch (attribute) {
    case WGL_COLOR_BITS_ARB:
    case WGL_RED_BITS_ARB:
    case WGL_GREEN_BITS_ARB:
    case WGL_BLUE_BITS_ARB:
    case WGL_ALPHA_BITS_ARB:
    case WGL_DEPTH_BITS_ARB:
    case WGL_STENCIL_BITS_ARB:
    case WGL_SAMPLE_BUFFERS_ARB:
    case WGL_SAMPLES_ARB:
        return offered >= wanted;
    case WGL_DOUBLE_BUFFER_ARB:
    case WGL_STEREO_ARB:
        return true;
    default:
        return offered == wanted;
    }
}

// Extra bits beyond what was asked, the chooser's order: fewest first, then the configuration order.
int glHostExcessBits(int format, int colorBits, int alphaBits, int depthBits, int stencilBits) {
    // Smaller is better. For a wish of 24 colour, 8 alpha, 16 depth and 8 stencil bits, a format
    // with 24 depth bits scores 8, while an exact match with 4 samples scores 4 * 64 = 256 and
    // sorts behind it. A size the caller did not ask for counts from 0, so unrequested alpha or
    // depth also pushes a format back.
    return (glHostFormatAttribute(format, WGL_COLOR_BITS_ARB) - colorBits) +
           (glHostFormatAttribute(format, WGL_ALPHA_BITS_ARB) - alphaBits) +
           (glHostFormatAttribute(format, WGL_DEPTH_BITS_ARB) - depthBits) +
           (glHostFormatAttribute(format, WGL_STENCIL_BITS_ARB) - stencilBits) +
           glHostFormatAttribute(format, WGL_SAMPLES_ARB) * 64;
}

// Handed out by getGlProcAddress, so its signature has to stay that of GlGetExtensionsStringProc,
// unused parameter included.
const char* glHostWindowExtensions(GlDeviceContext) {
    return "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";
}

} // namespace

bool isGlAvailable() {
    MutexLock lock(g_glHostLock);
    return glHostOpen();
}

// Searches by window first, so repeated calls give the same number. A new record has neither
// format nor surface, and EGL is not opened here.
GlDeviceContext getGlDeviceContext(WindowHandle window) {
    MutexLock lock(g_glHostLock);
    if (!isWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    for (size_t i = 0; i < g_glHost.surfaces.size(); ++i) {
        if (g_glHost.surfaces[i].window == window) {
            return i + 1;
        }
    }
    g_glHost.surfaces.push_back(GlSurfaceRecord{window, 0, EGL_NO_SURFACE, false});
    return g_glHost.surfaces.size();
}

// Keeps the record and its surface; they stay until forgetGlDeviceContext.
bool releaseGlDeviceContext(WindowHandle window, GlDeviceContext dc) {
    MutexLock lock(g_glHostLock);
    const GlSurfaceRecord* record = glHostSurface(dc);
    return record != nullptr && record->window == window;
}

int getPixelFormatCount() {
    MutexLock lock(g_glHostLock);
    return glHostOpen() ? static_cast<int>(g_glHost.configs.size()) : 0;
}

int choosePixelFormat(GlDeviceContext dc, const GlPixelFormatDescriptor& descriptor) {
    // The descriptor's colour bits count the alpha bits too (32 is 8 bits of each channel); the chooser's
    // count leaves alpha out.
    const int channelBits = descriptor.colorBits >= 24 ? 8 : 5;
    // Pairs of name and minimum, ended by a 0 name. A colour depth of 32 or 24 asks for 8 bits per
    // channel and anything less for 5, which a 16-bit 5-6-5 format meets with one bit to spare.
    // Asking for 0 samples admits multisampled formats too, but glHostExcessBits ranks them behind
    // comparable plain ones.
    const int attributes[] = {WGL_SUPPORT_OPENGL_ARB,
                              1,
                              WGL_RED_BITS_ARB,
                              channelBits,
                              WGL_GREEN_BITS_ARB,
                              channelBits,
                              WGL_BLUE_BITS_ARB,
                              channelBits,
                              WGL_ALPHA_BITS_ARB,
                              descriptor.alphaBits,
                              WGL_DEPTH_BITS_ARB,
                              descriptor.depthBits,
                              WGL_STENCIL_BITS_ARB,
                              descriptor.stencilBits,
                              WGL_SAMPLES_ARB,
                              0,
                              0};
    int format = 0;
    uint32_t count = 0;
    // The chooser succeeds with a count of 0 when nothing matches, so both results are tested. It
    // takes g_glHostLock itself, which is why this function does not.
    if (chooseGlPixelFormat(dc, attributes, nullptr, 1, &format, &count) == 0 || count == 0) {
        return 0;
    }
    return format;
}

// Runs in three steps: collect the formats that meet every attribute, total up the sizes asked
// for, then sort the matches by how far they exceed those sizes. The float attributes are ignored.
int chooseGlPixelFormat(GlDeviceContext dc, const int* intAttributes, const float*, uint32_t maxFormats,
                        int* formats, uint32_t* count) {
    MutexLock lock(g_glHostLock);
    if (count == nullptr || formats == nullptr || !glHostOpen() || glHostSurface(dc) == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int colorBits = 0, alphaBits = 0, depthBits = 0, stencilBits = 0, samples = -1;
    std::vector<int> matching;
    for (int format = 1; format <= static_cast<int>(g_glHost.configs.size()); ++format) {
        bool meets = true;
        // A null list asks for nothing, so every format matches. The inner loop stops at the first
        // attribute a format misses.
        for (const int* a = intAttributes; a != nullptr && a[0] != 0 && meets; a += 2) {
            meets = glHostFormatMeets(format, a[0], a[1]);
        }
        if (meets) {
            matching.push_back(format);
        }
    }
    // The three channel sizes add up to one colour size, 8 + 8 + 8 = 24, which can be set against
    // the offered size that also leaves alpha out.
    for (const int* a = intAttributes; a != nullptr && a[0] != 0; a += 2) {
        switch (a[0]) {
        case WGL_RED_BITS_ARB:
        case WGL_GREEN_BITS_ARB:
        case WGL_BLUE_BITS_ARB:
            colorBits += a[1];
            break;
        case WGL_COLOR_BITS_ARB:
            colorBits = std::max(colorBits, a[1]);
            break;
        case WGL_ALPHA_BITS_ARB:
            alphaBits = a[1];
            break;
        case WGL_DEPTH_BITS_ARB:
            depthBits = a[1];
            break;
        case WGL_STENCIL_BITS_ARB:
            stencilBits = a[1];
            break;
        case WGL_SAMPLES_ARB:
            samples = a[1];
            break;
        default:
            break;
        }
    }
    (void)samples;
    // The sort has to be stable: formats with equal excess stay in configuration order, so the
    // same request gives the same answer each time.
    std::stable_sort(matching.begin(), matching.end(), [&](int a, int b) {
        return glHostExcessBits(a, colorBits, alphaBits, depthBits, stencilBits) <
               glHostExcessBits(b, colorBits, alphaBits, depthBits, stencilBits);
    });
    *count = static_cast<uint32_t>(std::min<size_t>(matching.size(), maxFormats));
    // The count was capped at maxFormats just before, so this cannot write past the caller's
    // array. It reports the formats written, not all that matched.
    std::copy_n(matching.begin(), *count, formats);
    return 1;
}

// The device context and the layer are ignored, because formats are the same for every window
// here. An unknown attribute yields -1 in its place and the call still succeeds.
int getGlPixelFormatAttribs(GlDeviceContext, int format, int, uint32_t count, const int* attributes,
                            int* values) {
    MutexLock lock(g_glHostLock);
    if (!glHostOpen() || format < 1 || format > static_cast<int>(g_glHost.configs.size()) ||
        attributes == nullptr || values == nullptr) {
        setLastError(kGlErrorInvalidPixelFormat);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = glHostFormatAttribute(format, attributes[i]);
    }
    return 1;
}

bool setPixelFormat(GlDeviceContext dc, int format, const GlPixelFormatDescriptor& descriptor) {
    MutexLock lock(g_glHostLock);
    GlSurfaceRecord* record = glHostSurface(dc);
    if (record == nullptr || !glHostOpen()) {
        return false;
    }
    // A window's format is final: a second call fails even with the same number, so a surface
    // already in use is never replaced.
    if (record->format != 0 || format < 1 || format > static_cast<int>(g_glHost.configs.size())) {
        setLastError(kGlErrorInvalidPixelFormat);
        return false;
    }
    const EGLConfig config = g_glHost.configs[static_cast<size_t>(format - 1)];
    // An X window id. EGL's X11 platform takes a pointer to the id rather than the id itself,
    // hence &native below.
    unsigned long native = getNativeWindow(record->window);
    EGLSurface surface = EGL_NO_SURFACE;
    if (g_glHost.windowSurfaces && native != 0) {
        const EGLAttrib attributes[] = {
            EGL_RENDER_BUFFER,
            (descriptor.flags & PFD_DOUBLEBUFFER) != 0 ? EGL_BACK_BUFFER : EGL_SINGLE_BUFFER, EGL_NONE};
        surface = g_glHost.egl.createPlatformWindowSurface(g_glHost.display, config, &native, attributes);
    } else {
        // A pbuffer gets its size here, from the client area of this moment. Each side is at least
        // 1, so an empty client area of 0 by 0 still gives a 1 by 1 surface.
        WindowRect client{};
        getClientRect(record->window, &client);
        const EGLint attributes[] = {EGL_WIDTH, std::max(client.right - client.left, 1), EGL_HEIGHT,
                                     std::max(client.bottom - client.top, 1), EGL_NONE};
        surface = g_glHost.egl.createPbufferSurface(g_glHost.display, config, attributes);
    }
    if (surface == EGL_NO_SURFACE) {
        setLastError(kGlErrorInvalidPixelFormat);
        return false;
    }
    // The record changes only once the surface exists, so after a failure the window still has
    // format 0 and another format can be tried.
    record->format = format;
    record->surface = surface;
    record->doubleBuffered = (descriptor.flags & PFD_DOUBLEBUFFER) != 0;
    record->pixelBuffer = !(g_glHost.windowSurfaces && native != 0);
    return true;
}

int getPixelFormat(GlDeviceContext dc) {
    MutexLock lock(g_glHostLock);
    const GlSurfaceRecord* record = glHostSurface(dc);
    return record != nullptr ? record->format : 0;
}

GlRenderingContext createGlRenderingContext(GlDeviceContext dc) {
    MutexLock lock(g_glHostLock);
    const GlSurfaceRecord* record = glHostSurface(dc);
    // The format must be set first; it picks the configuration when contexts have to be tied to
    // one.
    if (record == nullptr || record->format == 0 || !glHostOpen()) {
        setLastError(kGlErrorInvalidPixelFormat);
        return 0;
    }
    // EGL keeps the bound API per thread and starts with OpenGL ES, so without this call the new
    // context would not be a desktop one.
    if (!g_glHost.egl.bindApi(EGL_OPENGL_API)) {
        setLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const EGLConfig config = g_glHost.configFreeContexts
                                 ? EGL_NO_CONFIG_KHR
                                 : g_glHost.configs[static_cast<size_t>(record->format - 1)];
    // The oldest live context stands for the whole group. When it is deleted the next oldest moves
    // to the front, and as that one was created in the same group, later contexts still join it.
    const EGLContext shareGroup = g_glHost.contexts.empty() ? EGL_NO_CONTEXT : g_glHost.contexts.front();
    const EGLint attributes[] = {EGL_NONE};
    EGLContext context = g_glHost.egl.createContext(g_glHost.display, config, shareGroup, attributes);
    if (context == EGL_NO_CONTEXT) {
        setLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    g_glHost.contexts.push_back(context);
    return reinterpret_cast<GlRenderingContext>(context);
}

bool deleteGlRenderingContext(GlRenderingContext context) {
    MutexLock lock(g_glHostLock);
    if (!glHostKnownContext(context)) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const EGLContext egl = reinterpret_cast<EGLContext>(context);
    // Other threads may hold a record of this context; after the bump they ask the driver instead
    // of trusting it.
    glHostBumpGeneration();
    // Released only when current on the calling thread. If another thread has it current, EGL puts
    // off the real destruction until that thread lets it go, though the handle is unknown here
    // from now on.
    if (g_glHost.egl.getCurrentContext() == egl) {
        g_glHost.egl.makeCurrent(g_glHost.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_currentGlDeviceContext = 0;
    }
    g_glHost.egl.destroyContext(g_glHost.display, egl);
    g_glHost.contexts.erase(std::find(g_glHost.contexts.begin(), g_glHost.contexts.end(), egl));
    return true;
}

bool makeGlContextCurrent(GlDeviceContext dc, GlRenderingContext context) {
    MutexLock lock(g_glHostLock);
    // Does not open EGL: without an open display no context can have been created, so only the
    // request for none succeeds.
    if (!g_glHost.available) {
        setLastError(ERROR_INVALID_HANDLE);
        return dc == 0 && context == 0;
    }
    // Withdrawn before anything can fail, so on each error path below isGlContextCurrent falls
    // back to the driver instead of an outdated record.
    glHostNoteCurrent(0);
    if (dc == 0 && context == 0) {
        t_currentGlDeviceContext = 0;
        return g_glHost.egl.makeCurrent(g_glHost.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) !=
               0;
    }
    // A refused pair returns before EGL is touched, so the earlier binding and
    // t_currentGlDeviceContext both stay as they were.
    const GlSurfaceRecord* record = glHostSurface(dc);
    if (record == nullptr || record->surface == EGL_NO_SURFACE || !glHostKnownContext(context)) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Bound again because the API is per-thread state and the context may have been created on
    // another thread.
    g_glHost.egl.bindApi(EGL_OPENGL_API);
    if (!g_glHost.egl.makeCurrent(g_glHost.display, record->surface, record->surface,
                                  reinterpret_cast<EGLContext>(context))) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Recorded only after the driver accepted the pair, so the record never claims a binding that
    // failed.
    t_currentGlDeviceContext = dc;
    glHostNoteCurrent(context);
    return true;
}

// Asks the driver, so it also reports a context that other code made current on this thread
// through EGL.
GlRenderingContext getCurrentGlRenderingContext() {
    MutexLock lock(g_glHostLock);
    return g_glHost.available ? reinterpret_cast<GlRenderingContext>(g_glHost.egl.getCurrentContext()) : 0;
}

GlDeviceContext getCurrentGlDeviceContext() {
    return getCurrentGlRenderingContext() != 0 ? t_currentGlDeviceContext : 0;
}

// The fast path reads only this thread's own variables and the atomic counter, so it takes no
// lock.
bool isGlContextCurrent(GlDeviceContext dc, GlRenderingContext context) {
    if (context == 0 || dc != t_currentGlDeviceContext) {
        return false;
    }
    // If the context was recorded at generation 5 and a deletion anywhere raises the counter to 6,
    // this fails and the driver is asked. It goes on being asked on every call until
    // makeGlContextCurrent records afresh, since the slow path stores nothing.
    if (context == t_currentGlRenderingContext &&
        t_currentGlGeneration == g_glHostGeneration.load(std::memory_order_acquire)) {
        return true;
    }
    return getCurrentGlRenderingContext() == context;
}

void noteGlContextMadeCurrentElsewhere() {
    glHostBumpGeneration();
}

// Links nothing: createGlRenderingContext has already put the contexts into one group, so only the
// two handles are checked.
bool shareGlContextObjects(GlRenderingContext first, GlRenderingContext second) {
    MutexLock lock(g_glHostLock);
    if (!glHostKnownContext(first) || !glHostKnownContext(second)) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

int setGlSwapInterval(int interval) {
    MutexLock lock(g_glHostLock);
    // EGL applies the interval to the surface bound to the calling thread's current context, so a
    // context has to be made current first.
    return g_glHost.available && g_glHost.egl.swapInterval(g_glHost.display, interval) ? 1 : 0;
}

// EGL's swap does nothing on a pbuffer, not even the flush that a window surface's swap makes; a frame drawn
// into the pbuffer that stands in for a window would otherwise stay queued in the driver with every frame
// after it (Mesa keeps what each of those draws holds until a flush: the process grows frame by frame).
// The swap of the surface current on this thread flushes its context, as a window's swap does.
namespace {

void glHostFlushPixelBuffer(const GlSurfaceRecord& record) {
    // glFlush works on whichever context is current on the thread, so it is called only when that
    // context draws into this very surface.
    if (!record.pixelBuffer || g_glHost.egl.getCurrentSurface(EGL_DRAW) != record.surface) {
        return;
    }
    // A failed lookup leaves the pointer null, so the next swap of a current pbuffer looks again.
    if (g_glHost.flush == nullptr) {
        g_glHost.flush = reinterpret_cast<void (*)()>(g_glHost.egl.getProcAddress("glFlush"));
    }
    if (g_glHost.flush != nullptr) {
        g_glHost.flush();
    }
}

} // namespace

bool swapGlBuffers(GlDeviceContext dc) {
    MutexLock lock(g_glHostLock);
    const GlSurfaceRecord* record = glHostSurface(dc);
    if (record == nullptr || record->surface == EGL_NO_SURFACE) {
        return false;
    }
    // Comes before the swap and does nothing for a window surface, whose own swap flushes.
    glHostFlushPixelBuffer(*record);
    return g_glHost.egl.swapBuffers(g_glHost.display, record->surface) != 0;
}

void* getGlProcAddress(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    struct StandIn {
        const char* name;
        void* function;
    };
    // Matched by exact name ahead of the driver and before EGL is opened. Callers cast the pointer
    // to the extension's signature, so these functions must keep the parameter lists of the Proc
    // types in the header.
    const StandIn standIns[] = {
        {"wglChoosePixelFormatARB", reinterpret_cast<void*>(&chooseGlPixelFormat)},
        {"wglGetPixelFormatAttribivARB", reinterpret_cast<void*>(&getGlPixelFormatAttribs)},
        {"wglSwapIntervalEXT", reinterpret_cast<void*>(&setGlSwapInterval)},
        {"wglGetExtensionsStringARB", reinterpret_cast<void*>(&glHostWindowExtensions)},
    };
    for (const StandIn& standIn : standIns) {
        if (std::strcmp(standIn.name, name) == 0) {
            return standIn.function;
        }
    }
    MutexLock lock(g_glHostLock);
    if (!glHostOpen()) {
        return nullptr;
    }
    return reinterpret_cast<void*>(g_glHost.egl.getProcAddress(name));
}

void forgetGlDeviceContext(WindowHandle window) {
    MutexLock lock(g_glHostLock);
    // The surface may be current on some thread, so every remembered binding has to be checked
    // with the driver again.
    glHostBumpGeneration();
    for (GlSurfaceRecord& record : g_glHost.surfaces) {
        if (record.window != window) {
            continue;
        }
        // A surface exists only if EGL was opened, so the EGL functions are not called for a
        // window that never got a format.
        if (record.surface != EGL_NO_SURFACE) {
            // Unbound first when current on this thread, so that it can be destroyed at once; EGL
            // keeps a surface that is still current until it is released.
            if (g_glHost.egl.getCurrentSurface(EGL_DRAW) == record.surface) {
                g_glHost.egl.makeCurrent(g_glHost.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                t_currentGlDeviceContext = 0;
            }
            g_glHost.egl.destroySurface(g_glHost.display, record.surface);
        }
        // The slot is emptied, not erased: device contexts are positions, and erasing the second
        // of three records would turn device context 3 into 2. New windows are appended, so an old
        // number does not come to mean another window.
        record = GlSurfaceRecord{0, 0, EGL_NO_SURFACE, false};
    }
}

bool getGlRenderDeviceNode(char* path, size_t capacity) {
    MutexLock lock(g_glHostLock);
    if (path == nullptr || capacity == 0 || !glHostOpen()) {
        return false;
    }
    // Both queries belong to EGL extensions, so they are looked up by name at run time and may be
    // null, unlike the functions in the table.
    const auto queryDisplay = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
        g_glHost.egl.getProcAddress("eglQueryDisplayAttribEXT"));
    const auto queryDevice = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
        g_glHost.egl.getProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    if (queryDisplay == nullptr || queryDevice == nullptr ||
        queryDisplay(g_glHost.display, EGL_DEVICE_EXT, &device) == EGL_FALSE || device == 0) {
        return false;
    }
    const auto handle = reinterpret_cast<EGLDeviceEXT>(device);
    const char* node = queryDevice(handle, EGL_DRM_RENDER_NODE_FILE_EXT);
    // The render node comes first because it can be opened for rendering without the display
    // rights that the primary node is tied to.
    if (node == nullptr) {
        node = queryDevice(handle, EGL_DRM_DEVICE_FILE_EXT);
    }
    // The comparison leaves room for the terminating zero: a node name of 19 characters needs a
    // capacity of at least 20. A name that does not fit fails here, before path is touched,
    // instead of being cut short.
    if (node == nullptr || std::strlen(node) >= capacity) {
        return false;
    }
    std::memcpy(path, node, std::strlen(node) + 1);
    return true;
}

} // namespace vireo::host
