#pragma once
// The two colour forms: four floats (never clamped in storage) and four bytes.

#include <cstdint>
#include <cstring>

namespace vireo {

struct ColorRGBA {
    float r, g, b, a;
};

// Four unsigned bytes r, g, b, a in this memory order on every platform, read and written as one
// 32-bit word whose bytes keep their order.
struct ColorRGBA32 {
    uint8_t r, g, b, a;

    // A channel from a float: clamped to [0, 1], times 255, plus 0.5, truncated.
    static ColorRGBA32 fromColor(const ColorRGBA& color);

    // The four bytes as one word in memory order (r in the lowest byte on this little-endian platform).
    uint32_t toWord() const {
        uint32_t word;
        std::memcpy(&word, this, sizeof(word));
        return word;
    }
    static ColorRGBA32 fromWord(uint32_t word) {
        ColorRGBA32 c;
        std::memcpy(&c, &word, sizeof(word));
        return c;
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is one 32-bit word");

// ---- colour spaces ----

// One channel from gamma (sRGB) to linear space.
float gammaToLinearChannel(float value);
// One channel from linear to gamma space (the inverse curve).
float linearToGammaChannel(float value);
// The colour in linear space when the active colour space is linear (alpha unchanged), else as given.
ColorRGBA colorToActiveColorSpace(const ColorRGBA& color);

} // namespace vireo
