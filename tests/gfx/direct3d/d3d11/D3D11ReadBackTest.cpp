// Reading the Direct3D 11 device's target back: a rectangle comes out as RGBA rows from its bottom up
// (checked against a pattern written into the swap chain's buffer), a multisampled target is resolved
// first, and a table of rectangles that are empty or reach outside the target gives false with a report
// and leaves the destination untouched.
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "host/HostTestSupport.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

using namespace host;

constexpr int32_t kTargetWidth = 160;
constexpr int32_t kTargetHeight = 120;

// The pattern's pixel at column x of row `top` counted from the top.
uint32_t readBackPattern(int32_t x, int32_t top) {
    return static_cast<uint32_t>(x) | static_cast<uint32_t>(top) << 8 | 0x07u << 16 | 0xFFu << 24;
}

class D3D11ReadBackTest : public D3D11DeviceFixture {
protected:
    void writePattern() {
        std::vector<uint32_t> pixels(static_cast<size_t>(kTargetWidth * kTargetHeight));
        for (int32_t top = 0; top < kTargetHeight; ++top) {
            for (int32_t x = 0; x < kTargetWidth; ++x) {
                pixels[static_cast<size_t>(top * kTargetWidth + x)] = readBackPattern(x, top);
            }
        }
        ID3D11Texture2D* buffer = nullptr;
        ASSERT_EQ(getSwapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
        context->UpdateSubresource(buffer, 0, nullptr, pixels.data(), kTargetWidth * 4, 0);
        buffer->Release();
    }

    HostTestCapture capture;
};

TEST_F(D3D11ReadBackTest, ARectangleComesOutAsRowsFromItsBottomUp) {
    ASSERT_NO_FATAL_FAILURE(writePattern());
    constexpr int32_t x = 2;
    constexpr int32_t y = 3;
    constexpr int32_t width = 4;
    constexpr int32_t height = 2;
    std::vector<uint32_t> out(static_cast<size_t>(width * height), 0);
    ASSERT_TRUE(device->readPixels(x, y, width, height, out.data()));
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Engine row y + row counted from the bottom is row (height - 1 - (y + row)) from the top.
            EXPECT_EQ(out[static_cast<size_t>(row * width + column)],
                      readBackPattern(x + column, kTargetHeight - 1 - (y + row)))
                << row << ", " << column;
        }
    }
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

struct RectangleCase {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

class D3D11ReadBackRectangleTest : public D3D11ReadBackTest,
                                   public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(D3D11ReadBackRectangleTest, ARectangleOutsideTheTargetIsRefusedAndNothingIsWritten) {
    const RectangleCase& c = GetParam();
    std::vector<uint32_t> out(16, 0xDEADBEEFu);
    EXPECT_FALSE(device->readPixels(c.x, c.y, c.width, c.height, out.data()));
    EXPECT_EQ(capture.errors("the pixels asked for lie outside the render target"), 1);
    for (uint32_t value : out) {
        EXPECT_EQ(value, 0xDEADBEEFu);
    }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, D3D11ReadBackRectangleTest,
                         ::testing::Values(RectangleCase{-1, 0, 2, 2}, RectangleCase{0, -1, 2, 2},
                                           RectangleCase{159, 0, 2, 2}, RectangleCase{0, 119, 2, 2},
                                           RectangleCase{0, 0, 0, 2}, RectangleCase{0, 0, 2, -3},
                                           RectangleCase{0x7FFFFFFF, 0, 2, 2},
                                           RectangleCase{2, 0, 0x7FFFFFFF, 1}, RectangleCase{0, 0, 161, 1}));

TEST_F(D3D11ReadBackTest, AMultisampledTargetIsResolvedBeforeItIsRead) {
    getD3D11HostConfig().adapters[0].multisampleCounts = 1u << 4;
    D3D11ColorSurface surface;
    surface.textureId = 0;
    surface.width = 8;
    surface.height = 8;
    surface.sampleCount = 4;
    ASSERT_TRUE(createD3D11ColorSurfaceObjects(surface));
    RenderSurfaceHandle colors[1] = {&surface};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    device->clear(1, ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    const uint64_t resolves = d3d11CallCount(D3D11Call::ResolveSubresource);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device->readPixels(3, 3, 1, 1, pixel));
    EXPECT_EQ(d3d11CallCount(D3D11Call::ResolveSubresource), resolves + 1);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[3], 255);
    bindEyeRenderSurfaces(0);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
