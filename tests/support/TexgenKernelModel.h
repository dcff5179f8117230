#pragma once
// A plain model image for the kernel tests: channel values in rows (y * width + x), read from and compared
// with the kernels' tiled images, so that each test's expected pixels come from formulas over (x, y).

#include "support/TexgenKernelImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

struct ModelImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 1;
    std::vector<int32_t> values;

    ModelImage() = default;
    ModelImage(uint32_t w, uint32_t h, uint32_t c)
        : width(w), height(h), channels(c), values(size_t(w) * h * c) {}
    int32_t& at(uint32_t x, uint32_t y, uint32_t c) { return values[(size_t(y) * width + x) * channels + c]; }
    int32_t at(uint32_t x, uint32_t y, uint32_t c) const {
        return values[(size_t(y) * width + x) * channels + c];
    }
    // Coordinates wrapped to the image.
    int32_t wrapped(int64_t x, int64_t y, uint32_t c) const {
        return at(uint32_t(x) & (width - 1), uint32_t(y) & (height - 1), c);
    }
};

// Reads a tiled working image (grey 15-bit or RGBA bytes) into a model.
inline ModelImage modelOf(const KernelTestImage& image) {
    bool grey = (image.image.format & kTexFormatSizeMask) == kTexFormatGrey16;
    ModelImage model(image.width(), image.height(), grey ? 1 : 4);
    for (uint32_t y = 0; y < model.height; ++y) {
        for (uint32_t x = 0; x < model.width; ++x) {
            for (uint32_t c = 0; c < model.channels; ++c) {
                model.at(x, y, c) = grey ? image.grey(x, y) : image.rgba(x, y)[c];
            }
        }
    }
    return model;
}

// Expects a tiled image to hold the model's values exactly; reports the first difference.
inline ::testing::AssertionResult imageEqualsModel(const KernelTestImage& image, const ModelImage& expected) {
    ModelImage got = modelOf(image);
    if (got.width != expected.width || got.height != expected.height || got.channels != expected.channels) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (uint32_t y = 0; y < got.height; ++y) {
        for (uint32_t x = 0; x < got.width; ++x) {
            for (uint32_t c = 0; c < got.channels; ++c) {
                if (got.at(x, y, c) != expected.at(x, y, c)) {
                    return ::testing::AssertionFailure()
                           << "at (" << x << ", " << y << ") channel " << c << ": " << got.at(x, y, c)
                           << ", expected " << expected.at(x, y, c);
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace vireo
