/*
 * Turns wrapped (u, v) coordinates into the index of a texel in a tiled image, which the colour
 * and grey samplers use to read four bytes or one 16-bit value as floats.
 */
#include "proctex/runtime/TexgenSamplers.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

float samplerWrap(float x) {
    return x - std::floor(x);
}

// The float index to an integer, clamped into [0, last]; NaN gives 0.
uint32_t samplerClampIndex(float linear, uint32_t last) {
    // The negated test also catches NaN, which fails every ordered comparison and must not reach
    // the integer cast.
    if (!(linear >= 0.0f)) {
        return 0;
    }
    if (linear >= static_cast<float>(last)) {
        return last;
    }
    return static_cast<uint32_t>(linear);
}

} // namespace

uint32_t texgenSampleIndex(const TexgenSampler& sampler, float u, float v) {
    const float wrappedU = samplerWrap(u);
    const float row = std::floor(samplerWrap(v) * sampler.height);
    const uint32_t log2Width = sampler.log2Width;
    const uint32_t width = 1u << log2Width;
    const uint32_t pixels = static_cast<uint32_t>(sampler.width) * static_cast<uint32_t>(sampler.height);
    const uint32_t linear = samplerClampIndex((wrappedU + row) * sampler.width, pixels - 1);
    const uint32_t column = linear & (width - 1);
    const uint32_t y = linear >> log2Width;
    // Tiles are 4 pixels wide and 16 high, 64 in a row of memory. At width 16, column 5 and y 17
    // give 1 + 4 + 64 + 256 = 325.
    return (column & 3) | (y & 15) << 2 | (column >> 2) << 6 | (y >> 4) << (log2Width + 4);
}

void sampleColor(float* out, const TexgenSampler* sampler, float u, float v) {
    const uint8_t* pixel = sampler->pixels + static_cast<size_t>(texgenSampleIndex(*sampler, u, v)) * 4;
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<float>(pixel[i]) * kTexgenByteToUnit;
    }
}

void sampleGray(float* out, const TexgenSampler* sampler, float u, float v) {
    uint16_t value = 0;
    std::memcpy(&value, sampler->pixels + static_cast<size_t>(texgenSampleIndex(*sampler, u, v)) * 2, 2);
    out[0] = static_cast<float>(value) * kTexgenGrayToUnit;
}

} // namespace vireo
