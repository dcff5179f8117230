#pragma once
// The OpenGL ES 2 device on the system's Mesa, headless, for the tests that draw on it: a pbuffer context of
// a hidden window, the device made on it with a viewport of the pixel cases' size, and a 2 x 2 texture of
// the pixel cases' texels (nearest sampling, clamped) uploaded for the cases that sample one.
#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"
#include "host/Window.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"
#include "support/MesaDriverPin.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace gles2_fixture {

inline constexpr char16_t kTestWindowClass[] = u"VireoGlesTestWindow";

inline host::LResult testWindowProc(host::WindowHandle window, uint32_t message, host::WParam w,
                                    host::LParam l) {
    return host::defWindowProc(window, message, w, l);
}

} // namespace gles2_fixture

class Gles2DeviceFixture : public testing::Test {
protected:
    void SetUp() override {
        (void)g_mesaDriverPinned;
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        ASSERT_TRUE(loadGLESEntryPointsDefault());
        host::WindowClass windowClass{};
        windowClass.wndProc = &gles2_fixture::testWindowProc;
        windowClass.lpszClassName = gles2_fixture::kTestWindowClass;
        host::registerClass(windowClass);
        window = host::createWindow(0, gles2_fixture::kTestWindowClass, u"gles", host::WS_POPUP, 0, 0,
                                    gles_cases::kWidth, gles_cases::kHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(loadGlesApi());
        ASSERT_TRUE(createEglWindowContext(window));
        makeDevice();
    }
    void TearDown() override {
        destroyDevice();
        destroyEglContext();
        host::destroyWindow(window);
        host::unregisterClass(gles2_fixture::kTestWindowClass, 0);
        host::closeWindowSystem();
        removeGlesCallCounter();
        setGlesProgramCacheDataPath(String());
        disableProgramBinaryCache();
    }

    void makeDevice() {
        device = static_cast<GLES2GraphicsDevice*>(createGLES2GraphicsDeviceOnCurrentContext());
        ASSERT_NE(device, nullptr);
        device->setViewport(0, 0, gles_cases::kWidth, gles_cases::kHeight);
        texture = device->createTextureId();
        device->uploadTexture2D(texture, 2, gles_cases::kTexels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
        device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
    }
    void destroyDevice() {
        if (device != nullptr) {
            device->deleteTexture(texture);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
    }

    std::vector<gles_cases::Rgba> readBack() { return gles_cases::readBackPixels(*device); }

    void runCase(const gles_cases::PixelCase& pixelCase) {
        gles_cases::runPixelCase(*device, texture, pixelCase);
    }

    host::WindowHandle window = 0;
    GLES2GraphicsDevice* device = nullptr;
    TextureId texture = 0;
};

} // namespace vireo
