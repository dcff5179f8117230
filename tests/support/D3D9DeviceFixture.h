#pragma once
// A Direct3D 9 device on a clean host layer for one test: the fixture of D3D9HostFixture.h, the screen and
// platform services the device's creation reads (the fixture's window at 160 x 120), the device made and
// installed, and a call record the test starts when it wants the native calls in order. TearDown destroys
// the device, so the host fixture's check that every interface went back covers it. alignedToPixelCentres
// is the tests' own model of the clip transforms the device sends: the interface centres a pixel on whole
// coordinates, half a pixel left of and above OpenGL's centre, which the device takes back.

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "math/Matrix4x4.h"
#include "support/D3D9HostFixture.h"

#include <utility>
#include <vector>

namespace vireo {

inline host::WindowHandle g_d3d9DeviceFixtureWindow = 0;

class D3D9DeviceFixture : public D3D9HostFixture {
protected:
    static host::WindowHandle fixtureWindow() { return g_d3d9DeviceFixtureWindow; }
    static int32_t fixtureWidth() { return static_cast<int32_t>(kWindowWidth); }
    static int32_t fixtureHeight() { return static_cast<int32_t>(kWindowHeight); }
    static int32_t fixturePluginEvent(void*, int32_t, int32_t) { return 0; }

    void SetUp() override {
        D3D9HostFixture::SetUp();
        g_d3d9DeviceFixtureWindow = window;
        GraphicsDevicePlatformServices platform;
        platform.notifyRenderPluginsOfDeviceEvent = fixturePluginEvent;
        setGraphicsDevicePlatformServices(&platform);
        D3D9ScreenServices screen;
        screen.getWindow = fixtureWindow;
        screen.getWidth = fixtureWidth;
        screen.getHeight = fixtureHeight;
        setD3D9ScreenServices(&screen);
        device = dynamic_cast<D3D9GraphicsDevice*>(createD3D9GraphicsDevice(false));
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
        native = getD3D9Device();
    }

    void TearDown() override {
        host::setD3D9CallRecording(false);
        if (device != nullptr) {
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
        setD3D9ScreenServices(nullptr);
        setGraphicsDevicePlatformServices(nullptr);
        getGraphicsCaps().reset();
        D3D9HostFixture::TearDown();
    }

    // The clip transform moved half a pixel of the whole window right and down in window terms: rows x and
    // y less and more w over the width and the height (column-major).
    static Matrix4x4 alignedToPixelCentres(const Matrix4x4& clip) {
        Matrix4x4 out = clip;
        for (int column = 0; column < 4; ++column) {
            out.m[column * 4 + 0] -= clip.m[column * 4 + 3] / static_cast<float>(kWindowWidth);
            out.m[column * 4 + 1] += clip.m[column * 4 + 3] / static_cast<float>(kWindowHeight);
        }
        return out;
    }

    // Starts a new record of the native calls.
    void record() {
        host::setD3D9CallRecording(false);
        host::resetD3D9CallLog();
        host::setD3D9CallRecording(true);
    }

    // The successful calls of the kind recorded since record(), each with its leading arguments.
    std::vector<std::vector<uint32_t>> recorded(host::D3D9Call call) const {
        std::vector<std::vector<uint32_t>> calls;
        for (const host::D3D9CallRecord& entry : host::getD3D9CallRecords()) {
            if (entry.call == call && host::SUCCEEDED(entry.result)) {
                calls.push_back({entry.arguments[0], entry.arguments[1], entry.arguments[2]});
            }
        }
        return calls;
    }

    // The render states sent since record(), as (state, value) in order.
    std::vector<std::pair<uint32_t, uint32_t>> sentStates() const {
        std::vector<std::pair<uint32_t, uint32_t>> states;
        for (const std::vector<uint32_t>& call : recorded(host::D3D9Call::SetRenderState)) {
            states.emplace_back(call[0], call[1]);
        }
        return states;
    }

    D3D9GraphicsDevice* device = nullptr;
    host::IDirect3DDevice9* native = nullptr;
};

} // namespace vireo
