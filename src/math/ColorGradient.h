#pragma once
// Colour over time in a compact, fixed-point form: up to eight colour keys and, independently, up to
// eight alpha keys. Colour key i owns bytes r, g, b of key word i; alpha key i owns its byte a. Times
// are 16-bit, 0 to 65535 standing for 0 to 1. Both sequences are kept sorted and hold at least two keys.

#include "math/Color.h"

#include <cstdint>

namespace vireo {

inline constexpr int kMaxGradientKeys = 8;

// A colour key as callers give it (its alpha is ignored).
struct GradientColorKey {
    ColorRGBA color;
    float time;
};

struct GradientAlphaKey {
    float alpha;
    float time;
};

// The merged evaluation table a gradient builds for fixed-point look-ups.
struct ColorGradientTable {
    uint32_t colors[16];      // ColorRGBA32 words
    uint32_t times[16];       // merged key times, strictly increasing
    uint32_t reciprocals[16]; // 2^24 / (times[j] - times[j - 1]) + 1; entry 0 unused
    uint32_t count;
};

// clamp(t, 0, 1) * 65535 + 0.5, truncated.
uint16_t quantizeUnitToUInt16(float t);

struct ColorGradient {
    ColorRGBA32 keys[kMaxGradientKeys];
    uint16_t colorTimes[kMaxGradientKeys];
    uint16_t alphaTimes[kMaxGradientKeys];
    uint8_t colorKeyCount;
    uint8_t alphaKeyCount;

    // Two opaque white keys of each kind at times 0 and 1.
    ColorGradient();

    // Counts above 8 (or negative) are limited to 8; fewer than two keys are repaired to two.
    void setColorKeys(const GradientColorKey* colorKeys, int count);
    void setAlphaKeys(const GradientAlphaKey* alphaKeys, int count);
    void setKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys,
                 int alphaCount);
    // Limits both counts to 8 and repairs a sequence of fewer than two keys to two (run after reads).
    void repairKeys();

    // The colour at time t (0 to 1) in fixed point.
    ColorRGBA32 evaluate(float t) const;
    void buildEvaluationTable(ColorGradientTable& out) const;
};

} // namespace vireo
