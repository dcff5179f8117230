#pragma once
// A clean Direct3D 11 host layer for one test: the runtime answering, the default adapter model, an empty
// call log, no injected failure, and a headless window (160 x 120) for swap chains to present into. At the
// end it checks that every interface object the test took was released.

#include "host/Window.h"
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "support/MesaDriverPin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vireo {

inline host::LResult d3d11FixtureWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                            host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

class D3D11HostFixture : public testing::Test {
public:
    static constexpr uint32_t kWindowWidth = 160;
    static constexpr uint32_t kWindowHeight = 120;

    void SetUp() override {
        (void)g_mesaDriverPinned;
        liveAtStart = host::d3d11LiveObjectCount();
        host::resetD3D11HostConfig();
        host::resetD3D11CallLog();
        host::clearD3D11Faults();
        host::setD3D11RuntimeAvailable(true);
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        host::WindowClass windowClass{};
        windowClass.wndProc = d3d11FixtureWindowProc;
        windowClass.lpszClassName = u"D3D11HostFixtureWindow";
        host::registerClass(windowClass);
        window = host::createWindow(0, u"D3D11HostFixtureWindow", u"d3d11", 0, 0, 0, kWindowWidth,
                                    kWindowHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
    }

    void TearDown() override {
        EXPECT_EQ(host::d3d11LiveObjectCount(), liveAtStart) << "interface objects were not released";
        if (window != 0) {
            host::destroyWindow(window);
        }
        host::closeWindowSystem();
        host::setD3D11RuntimeAvailable(false);
        host::clearD3D11Faults();
        host::resetD3D11HostConfig();
    }

    // A device and its immediate context on the default adapter (the first level the adapter reaches).
    void createDevice(host::ID3D11Device** device, host::ID3D11DeviceContext** context) {
        host::D3D_FEATURE_LEVEL level{};
        ASSERT_EQ(host::D3D11CreateDevice(nullptr, host::D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0,
                                          host::D3D11_SDK_VERSION, device, &level, context),
                  host::S_OK);
        ASSERT_NE(*device, nullptr);
    }

    host::WindowHandle window = 0;
    int32_t liveAtStart = 0;
};

} // namespace vireo
