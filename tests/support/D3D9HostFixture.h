#pragma once
// A clean Direct3D 9 host layer for one test: the runtime answering, the default adapter model, an empty
// call log, no injected failure, and a headless window (160 x 120) for devices to draw into. At the end it
// checks that every interface object the test took was released.

#include "host/Window.h"
#include "host/d3d9/D3D9Host.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "support/MesaDriverPin.h"

#include <gtest/gtest.h>

namespace vireo {

inline host::LResult d3d9FixtureWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                           host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

class D3D9HostFixture : public testing::Test {
protected:
    static constexpr uint32_t kWindowWidth = 160;
    static constexpr uint32_t kWindowHeight = 120;

    void SetUp() override {
        (void)g_mesaDriverPinned;
        liveAtStart = host::d3d9LiveObjectCount();
        host::resetD3D9HostConfig();
        host::resetD3D9CallLog();
        host::clearD3D9Faults();
        host::setD3D9RuntimeAvailable(true);
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        host::WindowClass windowClass{};
        windowClass.wndProc = d3d9FixtureWindowProc;
        windowClass.lpszClassName = u"D3D9HostFixtureWindow";
        host::registerClass(windowClass);
        window = host::createWindow(0, u"D3D9HostFixtureWindow", u"d3d9", 0, 0, 0, kWindowWidth,
                                    kWindowHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
    }

    void TearDown() override {
        EXPECT_EQ(host::d3d9LiveObjectCount(), liveAtStart) << "interface objects were not released";
        if (window != 0) {
            host::destroyWindow(window);
        }
        host::closeWindowSystem();
        host::setD3D9RuntimeAvailable(false);
        host::clearD3D9Faults();
        host::resetD3D9HostConfig();
    }

    // Windowed parameters for the fixture's window: X8R8G8B8 at the window's size, D24S8 depth.
    host::D3DPRESENT_PARAMETERS windowedParameters() const {
        host::D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = kWindowWidth;
        parameters.BackBufferHeight = kWindowHeight;
        parameters.BackBufferFormat = host::D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = host::D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        parameters.Windowed = 1;
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = host::D3DFMT_D24S8;
        return parameters;
    }

    host::WindowHandle window = 0;
    int32_t liveAtStart = 0;
};

} // namespace vireo
