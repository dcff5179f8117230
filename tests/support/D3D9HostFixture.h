#pragma once
// A clean Direct3D 9 host layer for one test: the runtime answering, the default adapter model, an empty
// call log, no injected failure, and a headless window (160 x 120) for devices to draw into. At the end it
// checks that every interface object the test took was released.

#include "host/Window.h"
#include "host/d3d9/D3D9Host.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "support/MesaDriverPin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

    // The target's pixels as ARGB words, rows from the top, read back through a plain surface in system
    // memory (empty when the copy cannot be made).
    static std::vector<uint32_t> readBackTarget(host::IDirect3DDevice9* device,
                                                host::IDirect3DSurface9* target) {
        host::D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        host::IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      host::D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  host::D3D_OK);
        std::vector<uint32_t> pixels;
        if (copy == nullptr) {
            return pixels;
        }
        EXPECT_EQ(device->GetRenderTargetData(target, copy), host::D3D_OK);
        host::D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, 0), host::D3D_OK);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            const uint8_t* row =
                static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (uint32_t x = 0; x < desc.Width; ++x) {
                const uint8_t* p = row + x * 4;
                pixels.push_back(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                                 static_cast<uint32_t>(p[1]) << 8 | p[0]);
            }
        }
        copy->UnlockRect();
        copy->Release();
        return pixels;
    }

    host::WindowHandle window = 0;
    int32_t liveAtStart = 0;
};

} // namespace vireo
