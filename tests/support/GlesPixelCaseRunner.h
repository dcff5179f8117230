#pragma once
// Runs a case of the OpenGL ES pixel table on a device (either OpenGL ES device) and compares every pixel
// the case does not leave open with what the case computes on the CPU; the first difference fails.

#include "gfx/device/DeviceTypes.h"
#include "support/GlesPixelCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vireo::gles_cases {

inline std::vector<Rgba> readBackPixels(GraphicsDevice& device) {
    std::vector<Rgba> pixels(static_cast<size_t>(kWidth * kHeight));
    EXPECT_TRUE(device.readPixels(0, 0, kWidth, kHeight, pixels.data()));
    return pixels;
}

inline void runPixelCase(GlesGraphicsDevice& device, TextureId texture, const PixelCase& pixelCase) {
    Scene scene{device, texture};
    plainState(device);
    const Colour& clear = pixelCase.clearColour;
    device.clear(kClearColor, {clear.r, clear.g, clear.b, clear.a}, 1.0f, 0);
    pixelCase.draw(scene);
    device.finishRendering();
    const std::vector<Rgba> pixels = readBackPixels(device);
    int compared = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const float x = (px + 0.5f) / (kWidth * 0.5f) - 1.0f;
            const float y = (py + 0.5f) / (kHeight * 0.5f) - 1.0f;
            bool skip = false;
            const Rgba want = toBytes(pixelCase.expected(scene, x, y, skip));
            if (skip) {
                continue;
            }
            ++compared;
            const Rgba got = pixels[static_cast<size_t>(py * kWidth + px)];
            const int t = pixelCase.tolerance;
            ASSERT_TRUE(std::abs(got.r - want.r) <= t && std::abs(got.g - want.g) <= t &&
                        std::abs(got.b - want.b) <= t && std::abs(got.a - want.a) <= t)
                << pixelCase.name << " at " << px << "," << py << ": got " << int(got.r) << " " << int(got.g)
                << " " << int(got.b) << " " << int(got.a) << ", want " << int(want.r) << " " << int(want.g)
                << " " << int(want.b) << " " << int(want.a);
        }
    }
    EXPECT_GT(compared, kWidth * kHeight / 2) << pixelCase.name;
}

} // namespace vireo::gles_cases
