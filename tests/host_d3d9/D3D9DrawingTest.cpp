// The Direct3D 9 host layer's drawing half on the real Mesa: clears of the whole target, of the viewport and
// of rectangles, read back in the locked surface's row order (top row first, blue-green-red-alpha bytes);
// copies between targets with StretchRect, a multisampled target resolved; presenting the back buffer; the
// device drawing into its own context again after another device's context, or one made current through EGL
// outside the host, was current on the thread.
#include "host/GlContext.h"
#include "support/D3D9HostFixture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace vireo {

namespace {

using namespace host;

// Each test starts with a device whose back buffer is already fetched and bound as the render
// target, so a clear can be checked at once through readBack. The fixture owns one reference to
// each of the three objects; whatever else a test creates it must release itself.
class D3D9DrawingTest : public D3D9HostFixture {
protected:
    // The base set-up runs first. A failed assertion here ends set-up early and skips the test
    // body, but TearDown still runs, so pointers not yet filled in stay null.
    void SetUp() override {
        D3D9HostFixture::SetUp();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
    }
    // No test in this class may provoke a refused call, since the total is checked for all of them
    // here. The casts give the three pointers one common type for the list, and the order lets go
    // of the surface before its device and the device before the runtime.
    void TearDown() override {
        EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
        for (D3D9Unknown* object : {static_cast<D3D9Unknown*>(backBuffer), static_cast<D3D9Unknown*>(device),
                                    static_cast<D3D9Unknown*>(runtime)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        D3D9HostFixture::TearDown();
    }

    std::vector<uint32_t> readBack(IDirect3DSurface9* target) { return readBackTarget(device, target); }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    // GetBackBuffer hands out a counted reference, so this one has to be released separately from
    // the device.
    IDirect3DSurface9* backBuffer = nullptr;
};

// Or-ing this into a pixel forces its top byte to FF, so a comparison covers only red, green and
// blue and ignores what an X8 format returns there.
constexpr uint32_t kOpaque = 0xFF000000u;

// A desktop OpenGL context of EGL's own, on a pbuffer, made current without the host (as the OpenGL ES
// devices make theirs).
class ForeignEglContext {
public:
    // Any step that fails returns early and leaves the context and surface at their empty values.
    // Nothing is reported here; the caller learns of it when makeItCurrent returns false.
    ForeignEglContext() {
        library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        load(getPlatformDisplay, "eglGetPlatformDisplay");
        load(initialize, "eglInitialize");
        load(chooseConfig, "eglChooseConfig");
        load(bindApi, "eglBindAPI");
        load(createContext, "eglCreateContext");
        load(createPbuffer, "eglCreatePbufferSurface");
        load(makeCurrent, "eglMakeCurrent");
        load(destroyContext, "eglDestroyContext");
        load(destroySurface, "eglDestroySurface");
        if (destroySurface == nullptr) {
            return;
        }
        // Headless, as the host's own display.
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        // The pbuffer bit has to be asked for, because EGL looks for window-capable configs when
        // the surface type is left out.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_BIT, EGL_NONE};
        EGLint count = 0;
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
        // The operands run left to right, each needing the one before. A successful
        // eglChooseConfig may still match nothing, hence the separate test of count. Binding the
        // OpenGL API comes before eglCreateContext because the bound API decides which kind of
        // context is made, and EGL starts each thread on OpenGL ES.
        if (display == EGL_NO_DISPLAY || initialize(display, &major, &minor) == 0 ||
            chooseConfig(display, configAttributes, &config, 1, &count) == 0 || count == 0 ||
            bindApi(EGL_OPENGL_API) == 0) {
            return;
        }
        context = createContext(display, config, EGL_NO_CONTEXT, nullptr);
        surface = createPbuffer(display, config, pbufferAttributes);
    }
    // A context that is still current is only marked for destruction, so the thread is unbound
    // first. That unbinding acts on the thread's current context, whichever one it is, and not
    // just on this object's.
    ~ForeignEglContext() {
        if (context != EGL_NO_CONTEXT) {
            makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            destroyContext(display, context);
        }
        if (surface != EGL_NO_SURFACE) {
            destroySurface(display, surface);
        }
        // The display stays initialised and the library loaded: the host shares both.
    }
    // The surface serves for both drawing and reading. A half-built object gives false without
    // calling through makeCurrent, which may still be null then.
    bool makeItCurrent() {
        return context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE &&
               makeCurrent(display, surface, surface, context) != 0;
    }

private:
    // The type of the pointer passed in decides the cast, so each member's declared signature must
    // match the EGL function named. A name the library lacks leaves null.
    template <typename Function> void load(Function& out, const char* name) {
        out = reinterpret_cast<Function>(dlsym(library, name));
    }
    void* library = nullptr;
    EGLDisplay (*getPlatformDisplay)(EGLenum, void*, const EGLAttrib*) = nullptr;
    EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
    EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLBoolean (*bindApi)(EGLenum) = nullptr;
    EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
    EGLSurface (*createPbuffer)(EGLDisplay, EGLConfig, const EGLint*) = nullptr;
    EGLBoolean (*makeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
    EGLBoolean (*destroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLBoolean (*destroySurface)(EGLDisplay, EGLSurface) = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // The empty values of the context and surface are what the destructor and makeItCurrent test
    // to tell how far construction got.
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

TEST_F(D3D9DrawingTest, TheDeviceDrawsInItsOwnContextAfterAnotherWasMadeCurrent) {
    // A context made current through EGL itself, the host told so: the next clear is the device's again.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
    {
        // The first clear left 102030 in the back buffer. If the next one went to the foreign
        // context's pbuffer instead, the read-back would still give 102030 and not 204080.
        ForeignEglContext foreign;
        ASSERT_TRUE(foreign.makeItCurrent());
        // The host cannot see a direct eglMakeCurrent, so it has to be told before the next device
        // call that its idea of the current context no longer holds.
        noteGlContextMadeCurrentElsewhere();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(readBack(backBuffer)[0] | kOpaque, 0xFF204080u);
    }
    // A second device (a context of its own) cleared between the first device's clears.
    IDirect3DDevice9* second = nullptr;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &parameters, &second),
              D3D_OK);
    IDirect3DSurface9* secondBackBuffer = nullptr;
    ASSERT_EQ(second->GetBackBuffer(0, 0, 0, &secondBackBuffer), D3D_OK);
    // Both devices are cleared before either is read. Were the second clear to land in the first
    // device's context, the first read would give 996633 instead of 336699.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(second->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF996633u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(readBack(backBuffer)[0] | kOpaque, 0xFF336699u);
    EXPECT_EQ(readBackTarget(second, secondBackBuffer)[0] | kOpaque, 0xFF996633u);
    secondBackBuffer->Release();
    second->Release();
}

TEST_F(D3D9DrawingTest, AClearFillsTheWholeTarget) {
    const uint32_t color = 0xFF336699u;
    ASSERT_EQ(
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0),
        D3D_OK);
    const std::vector<uint32_t> pixels = readBack(backBuffer);
    // The size is checked first because a loop over an empty read-back would pass without
    // comparing anything.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    for (uint32_t pixel : pixels) {
        // X8R8G8B8 reads back with its unused byte opaque.
        ASSERT_EQ(pixel | kOpaque, color);
    }
}

// OpenGL counts rows from the bottom and Direct3D from the top, so areas that are not symmetric
// about the middle show up a missing flip.
TEST_F(D3D9DrawingTest, AClearKeepsToTheViewportAndRectanglesCountedFromTheTop) {
    const uint32_t base = 0xFF000000u;
    const uint32_t inViewport = 0xFFFF0000u;
    const uint32_t inRect = 0xFF00FF00u;
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, base, 1.0f, 0), D3D_OK);
    const D3DVIEWPORT9 topLeft{0, 0, kWindowWidth / 2, kWindowHeight / 2, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&topLeft), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, inViewport, 1.0f, 0), D3D_OK);
    const D3DVIEWPORT9 whole{0, 0, kWindowWidth, kWindowHeight, 0.0f, 1.0f};
    // Clears are clipped to the viewport, rectangles included, so the full viewport must be back
    // before the rectangles outside the top-left quarter can be filled.
    ASSERT_EQ(device->SetViewport(&whole), D3D_OK);
    // Right and bottom edges are exclusive: the first rectangle covers x 100 to 109 and y 90 to
    // 99.
    const D3DRECT rects[2] = {{100, 90, 110, 100}, {150, 110, 170, 130}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, inRect, 1.0f, 0), D3D_OK);
    const std::vector<uint32_t> pixels = readBack(backBuffer);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    for (uint32_t y = 0; y < kWindowHeight; ++y) {
        for (uint32_t x = 0; x < kWindowWidth; ++x) {
            uint32_t expected = base;
            if (x < kWindowWidth / 2 && y < kWindowHeight / 2) {
                expected = inViewport;
            }
            // The second rectangle reaches past the target and is cut at its edges.
            if ((x >= 100 && x < 110 && y >= 90 && y < 100) || (x >= 150 && y >= 110)) {
                // Rectangles are tested after the viewport because they were cleared later and win
                // where areas overlap. The second has no upper bounds in the condition, which
                // holds only while the window is at most 170 by 130.
                expected = inRect;
            }
            ASSERT_EQ(pixels[y * kWindowWidth + x] | kOpaque, expected) << x << ", " << y;
        }
    }
}

TEST_F(D3D9DrawingTest, StretchRectCopiesAndScalesBetweenTargets) {
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &small, nullptr),
              D3D_OK);
    // Setting render target 0 also resets the viewport to the new target's full size, so the
    // clears below cover all 4 by 2 pixels, and the later switch back covers the whole back buffer
    // again.
    ASSERT_EQ(device->SetRenderTarget(0, small), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    const D3DRECT topRow{0, 0, 4, 1};
    ASSERT_EQ(device->Clear(1, &topRow, D3DCLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    // Doubled with point sampling into the top-left corner of the back buffer.
    const RECT corner{0, 0, 8, 4};
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->StretchRect(small, nullptr, backBuffer, &corner, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> pixels = readBack(backBuffer);
    ASSERT_FALSE(pixels.empty());
    // Each source pixel becomes a 2 by 2 block: rows 0 and 1 come from the yellow top row, rows 2
    // and 3 from the blue one. Columns 8 and 9 and rows 4 and 5 lie just outside the corner and
    // must stay black, which catches a copy that spills over.
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 10; ++x) {
            uint32_t expected = 0xFF000000u;
            if (x < 8 && y < 4) {
                expected = y < 2 ? 0xFFFFFF00u : 0xFF0000FFu;
            }
            EXPECT_EQ(pixels[y * kWindowWidth + x] | kOpaque, expected) << x << ", " << y;
        }
    }
    small->Release();
}

// All samples of a pixel hold the same colour after a clear, so averaging them returns exactly
// that value.
TEST_F(D3D9DrawingTest, AMultisampledTargetIsResolvedAtItsOwnSize) {
    IDirect3DSurface9* multisampled = nullptr;
    IDirect3DSurface9* resolved = nullptr;
    const D3DMULTISAMPLE_TYPE four = 4;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, four, 0, 0, &multisampled, nullptr),
              D3D_OK);
    ASSERT_EQ(
        device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &resolved, nullptr),
        D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, multisampled), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->StretchRect(multisampled, nullptr, resolved, nullptr, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    for (uint32_t pixel : readBack(resolved)) {
        // Compared without kOpaque, since A8R8G8B8 stores alpha: the 80 in the top byte has to
        // survive the resolve too.
        ASSERT_EQ(pixel, 0x80402010u);
    }
    multisampled->Release();
    resolved->Release();
}

TEST_F(D3D9DrawingTest, PresentShowsFramesInsideAndOutsideScenes) {
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // The product wraps at 32 bits, giving FF202020, FE404040 and FD606060: the grey steps up
        // each frame, and only the top byte loses its carry.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020u * static_cast<uint32_t>(frame + 1),
                                1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    }
    // The device's own frame count and the host's call count are kept apart, so both are checked
    // against the three loop passes.
    EXPECT_EQ(device->presentedFrames(), 3u);
    EXPECT_EQ(d3d9CallCount(D3D9Call::Present), 3u);
}

} // namespace

} // namespace vireo
