// The desktop OpenGL device on the system's Mesa, headless: the base settings it fixes; the device made on
// the probe context draws into a framebuffer object; clears, a full-screen quad and a triangle are read back
// against pixels computed here, the counting layer on the entry-point table shows which state changes
// reach the driver, and the display adapter's ids come from the DRM device Mesa renders on (none on a
// software renderer).
#include "gfx/opengl/OpenGLDeviceFixture.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/opengl/GlCapabilities.h"
#include "host/GlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vireo {

// OpenGL clip depth, no half-texel shift, a program bound per stage, and no limit on buffered frames.
TEST_F(OpenGLDeviceFixture, TheDeviceFixesTheBaseSettingsOfDesktopOpenGL) {
    EXPECT_EQ(device->rendererType, kRendererOpenGL);
    EXPECT_EQ(device->isOpenGLStyle, 1);
    EXPECT_EQ(device->hasHalfTexelOffset, 0);
    EXPECT_EQ(device->bindsProgramsPerRenderer, 1);
    EXPECT_EQ(device->backBufferAntiAliasing, 2);
    EXPECT_EQ(device->maxBufferedFrames, -1);
}

std::vector<std::string> g_adapterTestLogLines;

bool adapterTestLogLine(int, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    g_adapterTestLogLines.emplace_back(line);
    return false;
}

TEST_F(OpenGLDeviceFixture, TheAdapterIdsAreThoseOfTheDrmDeviceMesaRendersOnOrZeroWithALogLine) {
    g_adapterTestLogLines.clear();
    setLogHook(&adapterTestLogLine);
    int32_t vendorId = -1;
    int32_t deviceId = -1;
    readDisplayAdapterPciIds(&vendorId, &deviceId);
    setLogHook(nullptr);
    EXPECT_EQ(getGraphicsCaps().vendorId, vendorId);
    EXPECT_EQ(getGraphicsCaps().deviceId, deviceId);
    char node[256];
    struct stat info {};
    int32_t wantedVendor = 0;
    int32_t wantedDevice = 0;
    const bool named =
        host::getGlRenderDeviceNode(node, sizeof(node)) && ::stat(node, &info) == 0 &&
        readDrmDevicePciIds("/sys", major(info.st_rdev), minor(info.st_rdev), &wantedVendor, &wantedDevice);
    EXPECT_EQ(vendorId, wantedVendor);
    EXPECT_EQ(deviceId, wantedDevice);
    bool logged = false;
    for (const std::string& line : g_adapterTestLogLines) {
        logged = logged || line.find("no PCI display adapter") != std::string::npos;
    }
    EXPECT_EQ(logged, !named);
    // Mesa's software renderer has no device of its own.
    if (getGraphicsCaps().rendererName.find("llvmpipe") != String::npos) {
        EXPECT_FALSE(named);
        EXPECT_EQ(vendorId, 0);
        EXPECT_EQ(deviceId, 0);
    }
}

TEST_F(OpenGLDeviceFixture, AClearFillsEveryPixelWithTheClearColour) {
    const ColorRGBA colour = {0.25f, 0.5f, 0.75f, 1.0f};
    device->clear(kClearColor | kClearDepth | kClearStencil, colour, 1.0f, 0);
    const Rgba expected = {unorm8(0.25f), unorm8(0.5f), unorm8(0.75f), 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_EQ(pixel, expected);
    }
}

TEST_F(OpenGLDeviceFixture, AFullScreenQuadCoversEveryPixelWithItsColour) {
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    drawPlainly(*device);
    device->immediateBegin(2);
    device->immediateColor(1.0f, 0.5f, 0.0f, 1.0f);
    device->immediateVertex(-1.0f, -1.0f, 0.0f);
    device->immediateVertex(1.0f, -1.0f, 0.0f);
    device->immediateVertex(1.0f, 1.0f, 0.0f);
    device->immediateVertex(-1.0f, 1.0f, 0.0f);
    device->immediateEnd();
    device->finishRendering();
    const Rgba expected = {255, unorm8(0.5f), 0, 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_EQ(pixel, expected);
    }
}

TEST_F(OpenGLDeviceFixture, ATriangleCoversThePixelsWhoseCentresLieInside) {
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    // In normalised device coordinates, then in window coordinates for the CPU's coverage test.
    const float ndc[3][2] = {{-0.8f, -0.7f}, {0.6f, -0.5f}, {-0.1f, 0.9f}};
    float window[3][2];
    for (int i = 0; i < 3; ++i) {
        window[i][0] = (ndc[i][0] + 1.0f) * 0.5f * kWidth;
        window[i][1] = (ndc[i][1] + 1.0f) * 0.5f * kHeight;
    }
    device->immediateBegin(0);
    device->immediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    for (const auto& vertex : ndc) {
        device->immediateVertex(vertex[0], vertex[1], 0.0f);
    }
    device->immediateEnd();
    device->finishRendering();

    const std::vector<Rgba> pixels = readBack();
    const Rgba inside = {0, 255, 0, 255};
    const Rgba outside = {0, 0, 255, 255};
    int insideCount = 0;
    int checked = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            // The three edge functions (counter-clockwise triangle: all positive inside).
            float smallest = 1e9f;
            bool in = true;
            for (int i = 0; i < 3; ++i) {
                const float* a = window[i];
                const float* b = window[(i + 1) % 3];
                const float length = std::hypot(b[0] - a[0], b[1] - a[1]);
                const float distance = ((b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0])) / length;
                in = in && distance > 0.0f;
                smallest = std::fmin(smallest, std::fabs(distance));
            }
            // Centres within a hundredth of a pixel of an edge fall to the rasteriser's tie rule.
            if (smallest < 0.01f) {
                continue;
            }
            ++checked;
            insideCount += in ? 1 : 0;
            ASSERT_EQ(pixels[static_cast<size_t>(y * kWidth + x)], in ? inside : outside)
                << "pixel " << x << ", " << y;
        }
    }
    EXPECT_GT(insideCount, 300);
    EXPECT_GT(checked, kWidth * kHeight - 20);
}

TEST_F(OpenGLDeviceFixture, RepeatedStateReachesTheDriverOnceUntilTheStateIsInvalidated) {
    BlendStateDesc alphaBlend;
    alphaBlend.sourceColorFactor = 5;       // source alpha
    alphaBlend.destinationColorFactor = 10; // one minus source alpha
    alphaBlend.sourceAlphaFactor = 5;
    alphaBlend.destinationAlphaFactor = 10;
    DepthStateDesc lessEqual;
    lessEqual.depthFunction = 4;
    RasterStateDesc back;
    const DeviceStateHandle blend = device->createBlendState(alphaBlend);
    const DeviceStateHandle depth = device->createDepthState(lessEqual);
    const DeviceStateHandle raster = device->createRasterState(back);
    EXPECT_EQ(device->createBlendState(alphaBlend), blend);

    installGlCallCounter();
    const auto applyAll = [&] {
        device->setBlendState(blend, 0.0f);
        device->setDepthState(depth);
        device->setRasterState(raster);
        device->setScissorRect(0, 0, 8, 8);
    };
    resetGlCallCounts();
    applyAll();
    // Blend: colour mask, factors, equation, enable, and the alpha test's disable; depth: function,
    // enable (the write flag starts unknown, so its mask too); raster: cull face, enable, polygon offset,
    // its disable; scissor: enable and the rectangle.
    const uint64_t first = getGlCallCount();
    EXPECT_EQ(getGlCallCount("glBlendFuncSeparate"), 1u);
    EXPECT_EQ(getGlCallCount("glDepthFunc"), 1u);
    EXPECT_EQ(getGlCallCount("glCullFace"), 1u);
    EXPECT_EQ(first, 14u);

    resetGlCallCounts();
    for (int i = 0; i < 10; ++i) {
        applyAll();
    }
    // Only the scissor rectangle is always sent.
    EXPECT_EQ(getGlCallCount(), 10u);
    EXPECT_EQ(getGlCallCount("glScissor"), 10u);

    device->invalidateState();
    resetGlCallCounts();
    applyAll();
    EXPECT_EQ(getGlCallCount(), first);
}

TEST_F(OpenGLDeviceFixture, TheSameBlendStateWithAnotherAlphaReferenceOnlyResendsTheAlphaTest) {
    BlendStateDesc alphaTested;
    alphaTested.alphaTest = 5; // greater
    const DeviceStateHandle blend = device->createBlendState(alphaTested);
    device->setBlendState(blend, 0.25f);
    installGlCallCounter();
    resetGlCallCounts();
    device->setBlendState(blend, 0.5f);
    EXPECT_EQ(getGlCallCount("glAlphaFunc"), 1u);
    EXPECT_EQ(getGlCallCount("glEnable"), 1u);
    EXPECT_EQ(getGlCallCount(), 2u);
}

TEST_F(OpenGLDeviceFixture, AReadBackOutsideTheScreenIsRefused) {
    std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
    EXPECT_FALSE(device->readPixels(kWidth - 4, 0, 8, 8, pixels.data()));
    EXPECT_FALSE(device->readPixels(-1, 0, 4, 4, pixels.data()));
    EXPECT_FALSE(device->readPixels(0, 0, 0, 4, pixels.data()));
    EXPECT_TRUE(device->readPixels(0, 0, 4, 4, pixels.data()));
}

} // namespace vireo
