#pragma once
// The OpenGL ES 3 device on the system's Mesa, headless, for tests: a hidden window's ES 3 pbuffer context
// made current, the device on it with the viewport of the pixel table and the table's 2x2 texture; all of
// it goes at the end of the test, the device before its context.

#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "host/Window.h"
#include "support/GlesPixelCases.h"
#include "support/MesaDriverPin.h"

#include <gtest/gtest.h>

namespace vireo {

inline const char16_t kGles3WindowClass[] = u"VireoGles3TestWindow";

inline host::LResult gles3WindowProc(host::WindowHandle window, uint32_t message, host::WParam w,
                                     host::LParam l) {
    return host::defWindowProc(window, message, w, l);
}

class Gles3DeviceFixture : public testing::Test {
protected:
    void SetUp() override {
        (void)g_mesaDriverPinned;
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        ASSERT_TRUE(loadGLESEntryPointsAlternate());
        host::WindowClass windowClass{};
        windowClass.wndProc = &gles3WindowProc;
        windowClass.lpszClassName = kGles3WindowClass;
        host::registerClass(windowClass);
        window = host::createWindow(0, kGles3WindowClass, u"gles3", host::WS_POPUP, 0, 0, gles_cases::kWidth,
                                    gles_cases::kHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(loadGlesApi());
        ASSERT_TRUE(createGles3EglWindowContext(window));
        device = static_cast<GLES3GraphicsDevice*>(createGLES3GraphicsDeviceOnCurrentContext());
        ASSERT_NE(device, nullptr);
        device->setViewport(0, 0, gles_cases::kWidth, gles_cases::kHeight);
        texture = device->createTextureId();
        device->uploadTexture2D(texture, 2, gles_cases::kTexels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
        device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->deleteTexture(texture);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
        destroyGles3EglContext();
        host::destroyWindow(window);
        host::unregisterClass(kGles3WindowClass, 0);
        host::closeWindowSystem();
    }

    host::WindowHandle window = 0;
    GLES3GraphicsDevice* device = nullptr;
    TextureId texture = 0;
};

} // namespace vireo
