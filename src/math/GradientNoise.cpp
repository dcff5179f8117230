#include "math/GradientNoise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

// The permutation: 0..255 shuffled by a fixed xorshift sequence (so every build has the same noise), then
// repeated once.
constexpr std::array<uint8_t, 512> gradientNoiseMakePermutation() {
    std::array<uint8_t, 512> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(i);
    }
    uint32_t state = 0x9E3779B9u;
    for (int i = 255; i > 0; --i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int j = static_cast<int>(state % static_cast<uint32_t>(i + 1));
        const uint8_t swap = table[i];
        table[i] = table[j];
        table[j] = swap;
    }
    for (int i = 0; i < 256; ++i) {
        table[256 + i] = table[i];
    }
    return table;
}

constexpr std::array<uint8_t, 512> kGradientNoisePermutation = gradientNoiseMakePermutation();

float gradientNoiseFade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float gradientNoiseLerp(float t, float a, float b) {
    return a + t * (b - a);
}

// The dot product with one of the cube's twelve edge directions (four repeated), z being 0.
float gradientNoiseGrad(int hash, float x, float y) {
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) != 0 ? -u : u) + ((h & 2) != 0 ? -v : v);
}

} // namespace

float perlinNoise2D(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 0.0f; // no cell to take the gradients from
    }
    x = std::fabs(x);
    y = std::fabs(y);
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // Cells repeat every 256 units; the modulus keeps huge inputs inside the table.
    const int cx = static_cast<int>(std::fmod(fx, 256.0f));
    const int cy = static_cast<int>(std::fmod(fy, 256.0f));
    x -= fx;
    y -= fy;
    const float u = gradientNoiseFade(x);
    const float v = gradientNoiseFade(y);
    const auto& p = kGradientNoisePermutation;
    const int a = p[cx] + cy;
    const int b = p[cx + 1] + cy;
    return gradientNoiseLerp(
        v, gradientNoiseLerp(u, gradientNoiseGrad(p[a], x, y), gradientNoiseGrad(p[b], x - 1, y)),
        gradientNoiseLerp(u, gradientNoiseGrad(p[a + 1], x, y - 1),
                          gradientNoiseGrad(p[b + 1], x - 1, y - 1)));
}

} // namespace vireo
