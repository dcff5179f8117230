#include "platform/GlBootstrap.h"

#include "core/cmdline/CommandLine.h"
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlExtensionTable.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "platform/MainWindow.h"
#include "resources/AntiAliasingFit.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "system/CrashFilter.h"
#include "system/ShellState.h"

#include <cstdlib>

namespace vireo {

namespace {

DynamicArray<host::WindowHandle>* g_pixelFormatRegistry = nullptr;
const char16_t* g_glProbeWindowClassName = kDefaultGlProbeWindowClassName;
host::WindowHandle g_glProbeWindow = 0;

String glBootstrapLastError() {
    return formatSystemErrorMessage(host::getLastError());
}

bool glBootstrapStereoWanted() {
    return isStereoOutputRequested();
}

host::GlPixelFormatDescriptor glBootstrapDescriptor(bool doubleBuffered) {
    host::GlPixelFormatDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    descriptor.version = 1;
    descriptor.flags = host::PFD_DRAW_TO_WINDOW | host::PFD_SUPPORT_OPENGL;
    if (doubleBuffered) {
        descriptor.flags |= host::PFD_DOUBLEBUFFER;
    }
    if (glBootstrapStereoWanted()) {
        descriptor.flags |= host::PFD_STEREO;
    }
    descriptor.pixelType = host::PFD_TYPE_RGBA;
    descriptor.colorBits = 32;
    descriptor.depthBits = 24;
    descriptor.stencilBits = 8;
    descriptor.layerType = host::PFD_MAIN_PLANE;
    return descriptor;
}

// The chooser path: the format whose sample count is nearest the target, the first on ties; 0 when the
// chooser is not there, fails or finds nothing.
int glBootstrapChooseBySamples(int32_t width, int32_t height, host::GlDeviceContext dc, bool doubleBuffered,
                               int32_t wantedSamples, int32_t* chosenSamples) {
    const GlExtensionTable& extensions = getGlExtensionTable();
    if (!extensions.hasPixelFormatChooser) {
        return 0;
    }
    const auto choose =
        reinterpret_cast<host::GlChoosePixelFormatProc>(extensions.entries[kGlExtensionChoosePixelFormat]);
    const auto query = reinterpret_cast<host::GlGetPixelFormatAttribsProc>(
        extensions.entries[kGlExtensionPixelFormatAttributes]);
    const int attributes[] = {host::WGL_DRAW_TO_WINDOW_ARB,
                              1,
                              host::WGL_ACCELERATION_ARB,
                              host::WGL_FULL_ACCELERATION_ARB,
                              host::WGL_DOUBLE_BUFFER_ARB,
                              doubleBuffered ? 1 : 0,
                              host::WGL_RED_BITS_ARB,
                              8,
                              host::WGL_GREEN_BITS_ARB,
                              8,
                              host::WGL_BLUE_BITS_ARB,
                              8,
                              host::WGL_ALPHA_BITS_ARB,
                              8,
                              host::WGL_DEPTH_BITS_ARB,
                              24,
                              host::WGL_STENCIL_BITS_ARB,
                              8,
                              host::WGL_STEREO_ARB,
                              glBootstrapStereoWanted() ? 1 : 0,
                              0,
                              0};
    const float floatAttributes[] = {0.0f, 0.0f};
    int formats[kGlMaxChosenFormats] = {};
    uint32_t count = 0;
    if (choose(dc, attributes, floatAttributes, kGlMaxChosenFormats, formats, &count) == 0 || count == 0) {
        return 0;
    }
    int32_t target = fitAntiAliasingToVideoMemory(width, height, 4, 4, 4, wantedSamples);
    target = target < 1 ? target : 1;
    int chosen = 0;
    int32_t bestDistance = 0xFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        const int samplesAttribute = host::WGL_SAMPLES_ARB;
        int samples = 0;
        query(dc, formats[i], 0, 1, &samplesAttribute, &samples);
        const int32_t distance = std::abs(target - samples);
        if (distance < bestDistance) {
            bestDistance = distance;
            chosen = formats[i];
            *chosenSamples = samples;
        }
    }
    return chosen;
}

} // namespace

bool isStereoOutputRequested() {
    const ApplicationSettings* settings = getApplicationSettings();
    return (settings != nullptr && settings->displayOptionSwitch != 0) ||
           hasCommandLineFlag(String(kOptionForceStereo));
}

bool createPixelFormatRegistry() {
    if (g_pixelFormatRegistry == nullptr) {
        g_pixelFormatRegistry = VIREO_NEW(DynamicArray<host::WindowHandle>, kMemLabelDefault);
    }
    return true;
}

void destroyPixelFormatRegistry() {
    VIREO_DELETE(g_pixelFormatRegistry, kMemLabelDefault);
    g_pixelFormatRegistry = nullptr;
}

bool isPixelFormatRegistered(host::WindowHandle window) {
    if (g_pixelFormatRegistry == nullptr) {
        return false;
    }
    for (host::WindowHandle entry : *g_pixelFormatRegistry) {
        if (entry == window) {
            return true;
        }
    }
    return false;
}

void setGlProbeWindowClassName(const char16_t* name) {
    g_glProbeWindowClassName = name;
}

const char16_t* getGlProbeWindowClassName() {
    return g_glProbeWindowClassName;
}

bool setGlPixelFormat(int32_t width, int32_t height, host::WindowHandle window, host::GlDeviceContext dc,
                      bool doubleBuffered, bool plainChooserOnly, int32_t wantedSamples,
                      int32_t* chosenSamples) {
    if (isPixelFormatRegistered(window)) {
        return true;
    }
    const host::GlPixelFormatDescriptor descriptor = glBootstrapDescriptor(doubleBuffered);
    int32_t samples = 0;
    int format = 0;
    if (!plainChooserOnly) {
        format = glBootstrapChooseBySamples(width, height, dc, doubleBuffered, wantedSamples, &samples);
    }
    if (format == 0) {
        samples = 0;
        format = host::choosePixelFormat(dc, descriptor);
    }
    if (chosenSamples != nullptr) {
        *chosenSamples = samples;
    }
    if (format == 0) {
        addStartupError("No OpenGL pixel format fits the window's drawing surface (device context %#lx).",
                        static_cast<unsigned long>(dc));
        return false;
    }
    if (!host::setPixelFormat(dc, format, descriptor)) {
        addStartupError("The OpenGL pixel format %d could not be set on device context %#lx.", format,
                        static_cast<unsigned long>(dc));
        return false;
    }
    createPixelFormatRegistry();
    g_pixelFormatRegistry->pushBack(window);
    return true;
}

host::LResult probeWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                              host::LParam lParam) {
    if (message == host::WM_ERASEBKGND) {
        return 1;
    }
    return host::defWindowProc(window, message, wParam, lParam);
}

bool createGlProbeContext() {
    host::makeGlContextCurrent(0, 0);
    if (registerMainWindowClass(getGlProbeWindowClassName(), probeWindowProc, kGlProbeWindowClassStyle) ==
        0) {
        addStartupError("The OpenGL probe window class could not be registered: %s",
                        glBootstrapLastError().c_str());
        return false;
    }
    GlContextRecord* record = VIREO_NEW(GlContextRecord, kMemLabelDefault);
    const host::WindowHandle window = host::createWindow(
        0, getGlProbeWindowClassName(), kGlProbeWindowTitle, kGlProbeWindowStyle, 0, 0, kGlProbeWindowSize,
        kGlProbeWindowSize, 0, 0, g_shellState.applicationInstance, nullptr);
    if (window == 0) {
        addStartupError("The OpenGL probe window could not be created: %s", glBootstrapLastError().c_str());
    }
    record->window = window;
    record->deviceContext = window != 0 ? host::getGlDeviceContext(window) : 0;
    if (!setGlPixelFormat(kGlProbeWindowSize, kGlProbeWindowSize, window, record->deviceContext, false, true,
                          0, nullptr)) {
        addStartupError("The OpenGL probe window has no pixel format: %s", glBootstrapLastError().c_str());
    }
    record->renderingContext = host::createGlRenderingContext(record->deviceContext);
    if (record->renderingContext != 0) {
        g_glProbeWindow = window;
        setMainGlContext(record);
        addGlContext(record);
        return true;
    }
    addStartupError("The OpenGL probe context could not be created: %s", glBootstrapLastError().c_str());
    if (window != 0) {
        host::releaseGlDeviceContext(window, record->deviceContext);
        host::forgetGlDeviceContext(window);
        host::destroyWindow(window);
    }
    VIREO_DELETE(record, kMemLabelDefault);
    return false;
}

GlContextRecord* createSharedGlContext(host::WindowHandle window, int32_t width, int32_t height,
                                       int32_t samples, int32_t* chosenSamples) {
    const host::GlDeviceContext dc = host::getGlDeviceContext(window);
    if (dc == 0) {
        addStartupError("The window has no OpenGL device context: %s", glBootstrapLastError().c_str());
        return nullptr;
    }
    if (!setGlPixelFormat(width, height, window, dc, true, false, samples, chosenSamples)) {
        addStartupError("The window's OpenGL pixel format could not be set: %s",
                        glBootstrapLastError().c_str());
        host::releaseGlDeviceContext(window, dc);
        return nullptr;
    }
    const host::GlRenderingContext context = host::createGlRenderingContext(dc);
    if (context == 0) {
        addStartupError("The window's OpenGL context could not be created: %s",
                        glBootstrapLastError().c_str());
        host::releaseGlDeviceContext(window, dc);
        return nullptr;
    }
    if (!host::makeGlContextCurrent(dc, context)) {
        addStartupError("The window's OpenGL context %#lx could not be made current: %s",
                        static_cast<unsigned long>(context), glBootstrapLastError().c_str());
        host::deleteGlRenderingContext(context);
        host::releaseGlDeviceContext(window, dc);
        return nullptr;
    }
    const GlExtensionTable& extensions = getGlExtensionTable();
    if (extensions.hasSwapControl) {
        const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
        const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
        reinterpret_cast<host::GlSwapIntervalProc>(extensions.entries[kGlExtensionSwapInterval])(
            level != nullptr ? level->vsyncCount : 0);
    }
    GlContextRecord* master = getMainGlContext();
    if (master == nullptr || !host::shareGlContextObjects(master->renderingContext, context)) {
        addStartupError("The window's OpenGL context %#lx cannot share objects with the main context: %s",
                        static_cast<unsigned long>(context),
                        master == nullptr ? "there is none" : glBootstrapLastError().c_str());
        host::makeGlContextCurrent(0, 0);
        host::deleteGlRenderingContext(context);
        host::releaseGlDeviceContext(window, dc);
        return nullptr;
    }
    GlContextRecord* record = VIREO_NEW(GlContextRecord, kMemLabelDefault);
    record->deviceContext = host::getCurrentGlDeviceContext();
    record->renderingContext = host::getCurrentGlRenderingContext();
    record->window = window;
    if (!registerWindowGlContext(window, record)) {
        VIREO_REPORT_ERROR("The window had an OpenGL context already");
    }
    addGlContext(record);
    if (GlContextRecord* current = getActiveGlContext()) {
        makeGlContextCurrent(current);
    }
    return record;
}

GlContextRecord* createGlContextForWindow(host::WindowHandle window, int32_t width, int32_t height,
                                          int32_t samples, int32_t* chosenSamples) {
    GlContextRecord* record = createSharedGlContext(window, width, height, samples, chosenSamples);
    // The back end makes the result current and active (none after a failure): the device's caches and
    // bindings start anew on it.
    const bool made = record != nullptr ? activateGlContext(record, false, 0) : makeGlContextCurrent(nullptr);
    if (made && record != nullptr) {
        loadGlFunctionTable();
    }
    const GlFunctionTable& gl = getGlFunctionTable();
    if (chosenSamples != nullptr && record != nullptr && gl.getIntegerv != nullptr) {
        int32_t framebufferSamples = 0;
        gl.getIntegerv(kGlSamplesQuery, &framebufferSamples);
        *chosenSamples = framebufferSamples;
    }
    return record;
}

void loadGlExtensionTable() {
    GlExtensionTable& table = getGlExtensionTable();
    for (int entry = 0; entry < kGlExtensionEntryCount; ++entry) {
        table.entries[entry] = host::getGlProcAddress(getGlExtensionEntryName(entry));
    }
    for (int entry : {kGlExtensionActiveTexture, kGlExtensionBindBuffer}) {
        if (table.entries[entry] == nullptr) {
            table.entries[entry] = host::getGlProcAddress(getGlExtensionFallbackName(entry));
        }
    }
    detectGlWindowExtensions(table);
}

void destroyGlBootstrap() {
    destroyAllGlContexts();
    if (g_glProbeWindow != 0) {
        host::forgetGlDeviceContext(g_glProbeWindow);
        host::destroyWindow(g_glProbeWindow);
        g_glProbeWindow = 0;
    }
    unregisterWindowClass(getGlProbeWindowClassName());
    destroyPixelFormatRegistry();
    getGlExtensionTable() = GlExtensionTable();
}

} // namespace vireo
