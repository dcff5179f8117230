// A window's desktop OpenGL surface without an X server, where a pbuffer stands in for the window: each
// frame's swap hands the frame's commands to the driver, so that the process's heap stays the same size from
// frame to frame (Mesa keeps what every draw holds until a flush, and a pbuffer's swap alone flushes
// nothing); and the surface and its pixel format end with the window, so that a later window given the same
// handle sets a pixel format of its own.
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/GlContext.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"
#include "support/MesaDriverPin.h"
#include "system/CrashFilter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes its allocator has handed out (its own interface header comes with
// clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vireo {

namespace {

constexpr uint32_t kGlColorBufferBit = 0x4000;
constexpr uint32_t kGlQuads = 0x0007;
constexpr uint32_t kGlModelview = 0x1700;
constexpr int kDrawsPerFrame = 40;

// The bytes the process's heap has handed out and not taken back, the driver's included.
size_t pixelBufferHeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

host::LResult windowGlSurfaceProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                  host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

class WindowGlSurfaceFixture : public testing::Test {
protected:
    void SetUp() override {
        (void)g_mesaDriverPinned;
        clearStartupErrors();
        openWindow();
    }
    void openWindow() {
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        ASSERT_TRUE(host::isGlAvailable());
        host::WindowClass windowClass{};
        windowClass.wndProc = windowGlSurfaceProc;
        windowClass.lpszClassName = u"WindowGlSurfaceTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        window =
            host::createWindow(0, u"WindowGlSurfaceTestWindow", u"test", 0, 0, 0, 160, 120, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
    }
    // The probe context and the window's own, current, with the device's entry points.
    void makeWindowContext() {
        ASSERT_TRUE(createGlProbeContext()) << getStartupErrors().c_str();
        int32_t samples = 0;
        context = createGlContextForWindow(window, 160, 120, 0, &samples);
        ASSERT_NE(context, nullptr) << getStartupErrors().c_str();
        ASSERT_TRUE(loadGlDeviceEntryPoints());
    }
    void TearDown() override {
        destroyGlBootstrap();
        if (window != 0) {
            host::destroyWindow(window);
        }
        host::closeWindowSystem();
        clearStartupErrors();
    }

    // One frame as the device draws it: a clear, then small quads each under its own matrix, then the swap.
    void drawFrame(int frame) {
        const GlDeviceEntryPoints& g = gl();
        g.clearColor(0.2f, 0.3f, 0.4f, 1.0f);
        g.clear(kGlColorBufferBit);
        g.matrixMode(kGlModelview);
        float world[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < kDrawsPerFrame; ++i) {
            world[12] = -0.9f + static_cast<float>((i + frame) % 20) * 0.09f;
            world[13] = -0.9f + static_cast<float>(i / 20) * 0.5f;
            g.loadMatrixf(world);
            g.begin(kGlQuads);
            g.color4f(static_cast<float>(i % 3) * 0.5f, 0.5f, 1.0f, 1.0f);
            g.vertex3f(0.0f, 0.0f, 0.0f);
            g.vertex3f(1.0f, 0.0f, 0.0f);
            g.vertex3f(1.0f, 1.0f, 0.0f);
            g.vertex3f(0.0f, 1.0f, 0.0f);
            g.end();
        }
        ASSERT_EQ(swapGlContextBuffers(context), 0);
    }

    // The heap's growth over the given frames, measured with the driver idle at both ends.
    ptrdiff_t heapGrowthOver(int frames, int& frame) {
        gl().finish();
        const size_t before = pixelBufferHeapBytesInUse();
        for (int i = 0; i < frames; ++i) {
            drawFrame(frame++);
        }
        gl().finish();
        return static_cast<ptrdiff_t>(pixelBufferHeapBytesInUse()) - static_cast<ptrdiff_t>(before);
    }

    host::WindowHandle window = 0;
    GlContextRecord* context = nullptr;
};

TEST_F(WindowGlSurfaceFixture, TheHeapStopsGrowingOnceFramesAreSwappedIntoAPixelBuffer) {
    ASSERT_NO_FATAL_FAILURE(makeWindowContext());
    int frame = 0;
    // The first frames fill the driver's caches (its compiled shaders, its upload buffers).
    heapGrowthOver(100, frame);
    const ptrdiff_t growth = heapGrowthOver(500, frame);
    std::printf("Heap growth over 500 frames of %d draws: %td bytes\n", kDrawsPerFrame, growth);
    // Each draw of a frame that never reaches the driver leaves it holding a few hundred bytes (500 such
    // frames: megabytes); swapped frames leave nothing behind, within 64 bytes a frame of slack.
    EXPECT_LT(growth, static_cast<ptrdiff_t>(500 * 64));
}

TEST_F(WindowGlSurfaceFixture, AWindowGivenTheHandleOfAnEndedWindowSetsItsOwnPixelFormat) {
    const host::GlPixelFormatDescriptor descriptor{sizeof(host::GlPixelFormatDescriptor),
                                                   1,
                                                   host::PFD_DRAW_TO_WINDOW | host::PFD_SUPPORT_OPENGL |
                                                       host::PFD_DOUBLEBUFFER,
                                                   host::PFD_TYPE_RGBA,
                                                   32,
                                                   8,
                                                   24,
                                                   8,
                                                   host::PFD_MAIN_PLANE};
    host::GlDeviceContext dc = host::getGlDeviceContext(window);
    const int format = host::choosePixelFormat(dc, descriptor);
    ASSERT_GT(format, 0);
    ASSERT_TRUE(host::setPixelFormat(dc, format, descriptor));
    // The window ends with its surface never given back, and the window system starts afresh, which hands
    // out the same handles again.
    const host::WindowHandle ended = window;
    host::destroyWindow(window);
    window = 0;
    host::closeWindowSystem();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    EXPECT_EQ(window, ended) << "the handle was not given again: the case is not reached";
    dc = host::getGlDeviceContext(window);
    EXPECT_EQ(host::getPixelFormat(dc), 0);
    EXPECT_TRUE(host::setPixelFormat(dc, format, descriptor));
    EXPECT_EQ(host::getPixelFormat(dc), format);
}

} // namespace

} // namespace vireo
