#include "gfx/opengl/gles/GlesEglContext.h"

#include "core/log/Log.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "host/GlContext.h"
#include "host/Window.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

namespace vireo {

namespace {

constexpr int32_t EGL_NONE = 0x3038;
constexpr int32_t kEglDontCare = -1;
constexpr int32_t EGL_LEVEL = 0x3029;
constexpr int32_t EGL_SURFACE_TYPE = 0x3033;
constexpr int32_t EGL_WINDOW_BIT = 0x0004;
constexpr int32_t EGL_PBUFFER_BIT = 0x0001;
constexpr int32_t EGL_RENDERABLE_TYPE = 0x3040;
constexpr int32_t EGL_NATIVE_RENDERABLE = 0x302D;
constexpr int32_t EGL_DEPTH_SIZE = 0x3025;
constexpr int32_t EGL_RED_SIZE = 0x3024;
constexpr int32_t EGL_GREEN_SIZE = 0x3023;
constexpr int32_t EGL_BLUE_SIZE = 0x3022;
constexpr int32_t EGL_ALPHA_SIZE = 0x3021;
constexpr int32_t EGL_STENCIL_SIZE = 0x3026;
constexpr int32_t EGL_SAMPLES = 0x3031;
constexpr int32_t EGL_CONTEXT_CLIENT_VERSION = 0x3098;
constexpr int32_t EGL_WIDTH = 0x3057;
constexpr int32_t EGL_HEIGHT = 0x3056;
constexpr uint32_t EGL_OPENGL_ES_API = 0x30A0;
constexpr uint32_t EGL_PLATFORM_SURFACELESS_MESA = 0x31DD;
constexpr uint32_t EGL_PLATFORM_X11_KHR = 0x31D5;

EglMainWindowProvider g_mainWindowProvider = nullptr;
uint8_t* g_activationSuppression = nullptr;

using GetPlatformDisplay = void* (*)(uint32_t platform, void* native, const intptr_t* attributes);

// The display of the native X display, or headless the surfaceless one; eglGetDisplay when EGL cannot
// name platforms.
void* openDisplay(void* nativeDisplay) {
    const GlesApi& api = gles();
    auto platformDisplay =
        reinterpret_cast<GetPlatformDisplay>(api.eglGetProcAddress("eglGetPlatformDisplay"));
    if (platformDisplay != nullptr) {
        return nativeDisplay != nullptr ? platformDisplay(EGL_PLATFORM_X11_KHR, nativeDisplay, nullptr)
                                        : platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    }
    return api.eglGetDisplay(nativeDisplay);
}

struct SuppressionGuard {
    SuppressionGuard() {
        if (g_activationSuppression != nullptr) {
            saved = *g_activationSuppression;
            *g_activationSuppression = 1;
        }
    }
    ~SuppressionGuard() {
        if (g_activationSuppression != nullptr) {
            *g_activationSuppression = saved;
        }
    }
    uint8_t saved = 0;
};

// The driver that EGL loaded behind the context stays loaded for the rest of the process, as the
// binder's own libraries do: EGL's exit handler would unload it while the process's last checks still
// walk its thread-local data.
int pinDriverLibrary(struct dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    static constexpr const char* kDriverParts[] = {"_dri.so", "libEGL_", "libgallium", "libglapi"};
    for (const char* part : kDriverParts) {
        if (name != nullptr && std::strstr(name, part) != nullptr) {
            dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    return 0;
}

// The window's client size (at least 1 x 1); false for a window that is gone.
bool eglClientSize(host::WindowHandle window, int32_t& width, int32_t& height) {
    host::WindowRect client{};
    if (!host::getClientRect(window, &client)) {
        return false;
    }
    width = std::max(client.right - client.left, 1);
    height = std::max(client.bottom - client.top, 1);
    return true;
}

// A pbuffer of the size in the record's configuration (null on failure); the record keeps the size.
void* eglCreatePbuffer(EglContextState& egl, int32_t width, int32_t height) {
    const int32_t pbuffer[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    void* surface = gles().eglCreatePbufferSurface(egl.display, egl.config, pbuffer);
    if (surface != nullptr) {
        egl.pbufferWidth = width;
        egl.pbufferHeight = height;
    }
    return surface;
}

} // namespace

bool createGlesEglWindowContext(EglContextState& egl, const EglContextRequest& request,
                                host::WindowHandle window) {
    destroyGlesEglContext(egl);
    const GlesApi& api = gles();
    const unsigned long nativeWindow = window != 0 ? host::getNativeWindow(window) : 0;
    void* nativeDisplay = nativeWindow != 0 ? host::getNativeDisplay() : nullptr;
    const bool windowSurface = nativeWindow != 0 && nativeDisplay != nullptr;
    // The colour sizes are asked for so that the chooser, which prefers small buffers, gives 8 bits a
    // channel; a stencil buffer serves the stencil states. Mesa marks every configuration natively
    // renderable, so asking for one that is not would match none: that attribute is left open.
    const int32_t attributes[] = {EGL_LEVEL,
                                  0,
                                  EGL_SURFACE_TYPE,
                                  windowSurface ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE,
                                  request.renderableBit,
                                  EGL_NATIVE_RENDERABLE,
                                  kEglDontCare,
                                  EGL_DEPTH_SIZE,
                                  16,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_ALPHA_SIZE,
                                  request.alphaSize,
                                  EGL_STENCIL_SIZE,
                                  request.stencilSize,
                                  EGL_SAMPLES,
                                  request.samples,
                                  EGL_NONE};
    egl.display = openDisplay(nativeDisplay);
    if (egl.display == nullptr) {
        logPrintf("%s: no EGL display\n", request.name);
        return false;
    }
    SuppressionGuard guard;
    int32_t major = 0;
    int32_t minor = 0;
    if (api.eglInitialize(egl.display, &major, &minor) == 0) {
        logPrintf("%s: eglInitialize failed (0x%x)\n", request.name, api.eglGetError());
        return false;
    }
    api.eglBindAPI(EGL_OPENGL_ES_API);
    int32_t count = 0;
    if (api.eglChooseConfig(egl.display, attributes, &egl.config, 1, &count) == 0 || count < 1) {
        logPrintf("%s: no EGL configuration fits (0x%x)\n", request.name, api.eglGetError());
        egl.config = nullptr;
        return false;
    }
    if (windowSurface) {
        egl.surface = api.eglCreateWindowSurface(egl.display, egl.config, nativeWindow, nullptr);
    } else {
        int32_t width = kEglDefaultPbufferWidth;
        int32_t height = kEglDefaultPbufferHeight;
        if (window != 0 && eglClientSize(window, width, height)) {
            egl.pbufferWindow = window;
        }
        egl.surface = eglCreatePbuffer(egl, width, height);
    }
    if (egl.surface == nullptr) {
        logPrintf("%s: eglCreateWindowSurface failed (0x%x)\n", request.name, api.eglGetError());
        return false;
    }
    const int32_t contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, request.clientVersion, EGL_NONE};
    egl.context = api.eglCreateContext(egl.display, egl.config, nullptr, contextAttributes);
    if (egl.context == nullptr) {
        logPrintf("%s: eglCreateContext failed (0x%x)\n", request.name, api.eglGetError());
        return false;
    }
    // The host's own contexts are no longer current on this thread.
    host::noteGlContextMadeCurrentElsewhere();
    if (api.eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context) == 0) {
        logPrintf("%s: eglMakeCurrent failed (0x%x)\n", request.name, api.eglGetError());
        return false;
    }
    logPrintf(windowSurface ? "%s: rendering into the window's surface\n"
                            : "%s: rendering into a pbuffer surface\n",
              request.name);
    dl_iterate_phdr(&pinDriverLibrary, nullptr);
    forgetGlesExtensions();
    return true;
}

host::WindowHandle getEglMainWindow() {
    return g_mainWindowProvider != nullptr ? g_mainWindowProvider() : 0;
}

void destroyGlesEglContext(EglContextState& egl) {
    if (egl.display != nullptr && isGlesApiLoaded()) {
        const GlesApi& api = gles();
        host::noteGlContextMadeCurrentElsewhere();
        api.eglMakeCurrent(egl.display, nullptr, nullptr, nullptr);
        if (egl.context != nullptr) {
            api.eglDestroyContext(egl.display, egl.context);
        }
        if (egl.surface != nullptr) {
            api.eglDestroySurface(egl.display, egl.surface);
        }
        api.eglTerminate(egl.display);
    }
    egl = EglContextState();
    forgetGlesExtensions();
}

void releaseGlesEglContext(EglContextState& egl) {
    // The display stays initialised: terminating it unloads the driver while the process still runs its
    // exit handlers (and its leak check) over the driver's memory. The next set-up terminates it first.
    if (egl.display != nullptr && isGlesApiLoaded()) {
        const GlesApi& api = gles();
        host::noteGlContextMadeCurrentElsewhere();
        api.eglMakeCurrent(egl.display, nullptr, nullptr, nullptr);
        if (egl.context != nullptr) {
            api.eglDestroyContext(egl.display, egl.context);
        }
        if (egl.surface != nullptr) {
            api.eglDestroySurface(egl.display, egl.surface);
        }
    }
    egl.context = nullptr;
    egl.surface = nullptr;
    egl.config = nullptr;
    egl.pbufferWindow = 0;
    egl.pbufferWidth = 0;
    egl.pbufferHeight = 0;
    forgetGlesExtensions();
}

bool followGlesEglWindowSize(EglContextState& egl, const char* name) {
    int32_t width = 0;
    int32_t height = 0;
    if (egl.pbufferWindow == 0 || egl.surface == nullptr || egl.context == nullptr ||
        !eglClientSize(egl.pbufferWindow, width, height) ||
        (width == egl.pbufferWidth && height == egl.pbufferHeight)) {
        return false;
    }
    const GlesApi& api = gles();
    const int32_t oldWidth = egl.pbufferWidth;
    const int32_t oldHeight = egl.pbufferHeight;
    void* surface = eglCreatePbuffer(egl, width, height);
    if (surface == nullptr) {
        logPrintf("%s: no pbuffer surface of %d x %d (0x%x); the frame stays %d x %d\n", name, width, height,
                  api.eglGetError(), oldWidth, oldHeight);
        // Asking again every frame would repeat the line: the size counts as followed.
        egl.pbufferWidth = width;
        egl.pbufferHeight = height;
        return false;
    }
    host::noteGlContextMadeCurrentElsewhere();
    if (api.eglMakeCurrent(egl.display, surface, surface, egl.context) == 0) {
        logPrintf("%s: eglMakeCurrent failed (0x%x)\n", name, api.eglGetError());
        api.eglDestroySurface(egl.display, surface);
        api.eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context);
        egl.pbufferWidth = width;
        egl.pbufferHeight = height;
        return false;
    }
    api.eglDestroySurface(egl.display, egl.surface);
    egl.surface = surface;
    return true;
}

uint32_t swapGlesEglBuffers(const EglContextState& egl) {
    if (egl.surface == nullptr) {
        return 0;
    }
    // EGL's swap does nothing on a pbuffer, not even the flush that a window surface's swap makes: without
    // one, a headless frame's commands stay queued in the driver with every frame after them, and Mesa keeps
    // what each of those draws holds (the process grows frame by frame).
    if (egl.pbufferWidth > 0) {
        gles().glFlush();
    }
    return gles().eglSwapBuffers(egl.display, egl.surface);
}

void setEglMainWindowProvider(EglMainWindowProvider provider) {
    g_mainWindowProvider = provider;
}

void setEglActivationSuppressionByte(uint8_t* flag) {
    g_activationSuppression = flag;
}

} // namespace vireo
