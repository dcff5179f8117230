#pragma once
// The desktop OpenGL device on the system's Mesa, headless, for the device's tests: the device made on the
// probe context draws into a framebuffer object of the test's own (colour and depth with stencil), and the
// read-back helpers give its pixels.
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/GlContext.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"
#include "support/MesaDriverPin.h"
#include "support/PlainDeviceState.h"
#include "system/CrashFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vireo {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
constexpr uint32_t kGlDepthStencilAttachment = 0x821A;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlDepth24Stencil8 = 0x88F0;
constexpr uint32_t kGlFramebufferComplete = 0x8CD5;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
};

// The 8-bit value GL stores for a colour channel: round to nearest.
inline uint8_t unorm8(float value) {
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
}

class OpenGLDeviceFixture : public testing::Test {
protected:
    void SetUp() override {
        (void)g_mesaDriverPinned;
        clearStartupErrors();
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        ASSERT_TRUE(host::isGlAvailable());
        setGlProbeContextCreator(&createGlProbeContext);
        device = createOpenGLGraphicsDevice();
        ASSERT_NE(device, nullptr) << getStartupErrors().c_str();
        makeFramebuffer();
        // The device's back buffer is the test's framebuffer object.
        setGlBackBufferFramebuffer(framebuffer);
        device->setScreenSize(kWidth, kHeight);
        device->setViewport(0, 0, kWidth, kHeight);
    }
    void TearDown() override {
        removeGlCallCounter();
        if (device != nullptr) {
            const GlFunctionTable& gl = getGlFunctionTable();
            gl.bindFramebuffer(kGlFramebuffer, 0);
            gl.deleteFramebuffers(1, &framebuffer);
            gl.deleteRenderbuffers(2, renderbuffers);
            VIREO_DELETE(device, kMemLabelGfxDevice);
        }
        setGlBackBufferFramebuffer(0);
        setGlProbeContextCreator(nullptr);
        destroyGlBootstrap();
        host::closeWindowSystem();
        clearStartupErrors();
    }

    void makeFramebuffer() {
        const GlFunctionTable& gl = getGlFunctionTable();
        gl.genRenderbuffers(2, renderbuffers);
        gl.bindRenderbuffer(kGlRenderbuffer, renderbuffers[0]);
        gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, kWidth, kHeight);
        gl.bindRenderbuffer(kGlRenderbuffer, renderbuffers[1]);
        gl.renderbufferStorage(kGlRenderbuffer, kGlDepth24Stencil8, kWidth, kHeight);
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(kGlFramebuffer, framebuffer);
        gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, renderbuffers[0]);
        gl.framebufferRenderbuffer(kGlFramebuffer, kGlDepthStencilAttachment, kGlRenderbuffer,
                                   renderbuffers[1]);
        ASSERT_EQ(gl.checkFramebufferStatus(kGlFramebuffer), kGlFramebufferComplete);
    }

    std::vector<Rgba> readBack() {
        std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
        EXPECT_TRUE(device->readPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    OpenGLGraphicsDevice& glDevice() { return *static_cast<OpenGLGraphicsDevice*>(device); }
    // A full-screen quad of one colour with texture coordinates 0..1.
    void drawFullScreenQuad(const ColorRGBA& colour, float z = 0.0f) {
        device->immediateBegin(2);
        device->immediateColor(colour.r, colour.g, colour.b, colour.a);
        const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        for (const auto& corner : corners) {
            device->immediateTexCoordAll((corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f, 0.0f);
            device->immediateVertex(corner[0], corner[1], z);
        }
        device->immediateEnd();
    }
    Rgba pixelAt(const std::vector<Rgba>& pixels, int x, int y) const {
        return pixels[static_cast<size_t>(y * kWidth + x)];
    }

    GraphicsDevice* device = nullptr;
    uint32_t framebuffer = 0;
    uint32_t renderbuffers[2] = {};
};

// The fixture's device installed as the graphics device, for code that reaches the device through the
// process-wide getters.
class OpenGLInstalledDeviceFixture : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        setGraphicsDevice(device);
    }
    void TearDown() override {
        setGraphicsDevice(nullptr);
        OpenGLDeviceFixture::TearDown();
    }
};

// Sets the identity matrices and a state that draws every fragment as given.
inline void drawPlainly(GraphicsDevice& device) {
    setPlainDeviceState(device);
    // Uploads and surfaces bind their textures on unit 0, which turns its texture target on.
    static_cast<OpenGLGraphicsDevice&>(device).disableTextureUnit(0);
}

} // namespace vireo
