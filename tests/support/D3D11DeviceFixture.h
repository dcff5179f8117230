#pragma once
// A Direct3D 11 device on a clean host layer for one test: the fixture of D3D11HostFixture.h, the screen
// services the device's creation reads (the fixture's window at 160 x 120), the device made and installed.
// TearDown destroys the device, so the host fixture's check that every interface went back covers it.

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "support/D3D11HostFixture.h"

namespace vireo {

inline host::WindowHandle g_d3d11DeviceFixtureWindow = 0;

class D3D11DeviceFixture : public D3D11HostFixture {
protected:
    static host::WindowHandle fixtureWindow() { return g_d3d11DeviceFixtureWindow; }
    static int32_t fixtureWidth() { return static_cast<int32_t>(kWindowWidth); }
    static int32_t fixtureHeight() { return static_cast<int32_t>(kWindowHeight); }

    void SetUp() override {
        D3D11HostFixture::SetUp();
        g_d3d11DeviceFixtureWindow = window;
        D3D11ScreenServices screen;
        screen.getWindow = fixtureWindow;
        screen.getWidth = fixtureWidth;
        screen.getHeight = fixtureHeight;
        setD3D11ScreenServices(&screen);
        device = dynamic_cast<D3D11GraphicsDevice*>(createD3D11GraphicsDevice());
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
        context = getImmediateContext();
    }

    void TearDown() override {
        host::setD3D11CallRecording(false);
        if (device != nullptr) {
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
        setD3D11ScreenServices(nullptr);
        getGraphicsCaps().reset();
        clearVideoMemoryAmount();
        D3D11HostFixture::TearDown();
    }

    D3D11GraphicsDevice* device = nullptr;
    host::ID3D11DeviceContext* context = nullptr;
};

} // namespace vireo
