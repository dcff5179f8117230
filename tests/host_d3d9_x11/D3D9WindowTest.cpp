// The Direct3D 9 host layer's drawing half in an X11 window under an X server of the test's own: a device on
// a mapped window presents its cleared back buffer into the window (read back from the X server), and a
// viewport's clear shows in the window's top-left corner.
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "host/d3d9/D3D9Host.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "support/MesaDriverPin.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace vireo {

namespace {

using namespace host;

// The fixture starts a private X server, opens the X11 window system on it and creates a visible
// popup window with a Direct3D 9 device whose back buffer has the window's size. The test draws
// through that device and judges the result through m_peer, a separate X connection, so it
// compares what the server holds and not what the device reports. The server has to run before the
// environment is set, and the environment before the window system opens. Teardown releases the
// device objects and then checks that none is left alive.
host::LResult d3d9WindowTestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                 host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

class D3D9WindowTest : public testing::Test {
protected:
    static constexpr uint32_t kWidth = 96;
    static constexpr uint32_t kHeight = 64;

    void SetUp() override {
        (void)g_mesaDriverPinned;
        ASSERT_TRUE(m_server.start()) << "Xvfb could not be started";
        // The name is known only once the server runs, and the variable must be in place before
        // openWindowSystem connects.
        m_display.emplace("DISPLAY", m_server.name().c_str());
        m_runtimeDir.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        ASSERT_TRUE(openWindowSystem(WindowSystemKind::X11));
        m_peer = XOpenDisplay(m_server.name().c_str());
        ASSERT_NE(m_peer, nullptr);
        WindowClass windowClass{};
        windowClass.wndProc = d3d9WindowTestProc;
        windowClass.lpszClassName = u"D3D9WindowTestClass";
        ASSERT_NE(registerClass(windowClass), 0);
        m_window = createWindow(0, u"D3D9WindowTestClass", u"d3d9", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                kHeight, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        setD3D9RuntimeAvailable(true);
        resetD3D9HostConfig();
        resetD3D9CallLog();
        m_runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = kWidth;
        parameters.BackBufferHeight = kHeight;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = m_window;
        parameters.Windowed = 1;
        ASSERT_EQ(m_runtime->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                          &parameters, &m_device),
                  D3D_OK);
    }
    // GoogleTest runs this even when an ASSERT ended SetUp early, so each handle is tested before
    // it is given back.
    void TearDown() override {
        if (m_device != nullptr) {
            m_device->Release();
        }
        if (m_runtime != nullptr) {
            m_runtime->Release();
        }
        // Counted only after both releases, so a reference kept anywhere in the host layer shows
        // up here as a failure.
        EXPECT_EQ(d3d9LiveObjectCount(), 0);
        EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
        setD3D9RuntimeAvailable(false);
        if (m_window != 0) {
            destroyWindow(m_window);
        }
        closeWindowSystem();
        if (m_peer != nullptr) {
            XCloseDisplay(m_peer);
        }
        m_server.stop();
    }
    // The window's pixel as 0xRRGGBB, as the X server holds it.
    uint32_t windowPixel(int x, int y) {
        XImage* image = XGetImage(m_peer, getNativeWindow(m_window), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            // The value of a failed read has bits above the low 24, which a real pixel loses in
            // the mask below, so it can't equal an expected colour.
            return 0xDEADBEEFu;
        }
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return pixel;
    }

    XvfbServer m_server;
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_display;
    std::optional<HostTestEnvironment> m_runtimeDir;
    Display* m_peer = nullptr;
    WindowHandle m_window = 0;
    IDirect3D9* m_runtime = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

TEST_F(D3D9WindowTest, APresentedClearShowsInTheWindowTopRowsFirst) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2040C0u, 1.0f, 0), D3D_OK);
    // The viewport is 48 x 16 pixels from the origin, and Clear is confined to the current
    // viewport, so the second clear recolours just that corner.
    const D3DVIEWPORT9 corner{0, 0, kWidth / 2, kHeight / 4, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&corner), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    XSync(m_peer, False);
    EXPECT_EQ(windowPixel(2, 2), 0xFFFF00u) << "the viewport's corner is at the window's top left";
    EXPECT_EQ(windowPixel(kWidth - 3, kHeight - 3), 0x2040C0u);
    // With the rows presented upside down the yellow corner would cover rows 48 to 63, and this
    // pixel at row 61 would be yellow.
    EXPECT_EQ(windowPixel(2, kHeight - 3), 0x2040C0u);
}

} // namespace

} // namespace vireo
