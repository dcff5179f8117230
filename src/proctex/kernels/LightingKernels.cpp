// Slope lighting: the set-up keeps the four parameter words, each range walks its blocks tile row by tile
// row and reads the heights through their own wrap masks.

#include "proctex/kernels/LightingKernels.h"

#include "core/containers/NumericHelpers.h"

#include <cstring>

namespace vireo {
namespace {

// The kernel's state from kKernelStateWord on: a copy of the parameter words.
struct LightingState {
    int32_t weightX;
    int32_t weightY;
    uint32_t highlight;
    uint32_t shadow;
    uint32_t clampFlags;
};
static_assert(sizeof(LightingState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");

LightingState* lightingState(TexgenKernelJob* job) {
    return reinterpret_cast<LightingState*>(job->params + kKernelStateWord);
}

void lightingSetup(TexgenKernelJob* job) {
    LightingState state;
    state.weightX = static_cast<int16_t>(job->params[kLightingWeightX] & 0xFFFF);
    state.weightY = static_cast<int16_t>(job->params[kLightingWeightY] & 0xFFFF);
    state.highlight = job->params[kLightingHighlight];
    state.shadow = job->params[kLightingShadow];
    state.clampFlags = job->hint & (kTileClampX | kTileClampY);
    std::memcpy(lightingState(job), &state, sizeof(state));
}

// The heights as the kernel reads them: wrapped by their own size.
struct LightingHeights {
    const uint16_t* pixels;
    uint32_t log2Width;
    uint32_t widthMask;
    uint32_t heightMask;

    int32_t at(uint32_t x, uint32_t y) const {
        return pixels[tiledPixelIndex(x & widthMask, y & heightMask, log2Width)];
    }
};

// The high half of a signed 16 x 16 product (rounded down).
inline int32_t lightingHighHalf(int32_t a, int32_t b) {
    return (a * b) >> 16;
}

// d of destination pixel (x, y): the weighted differences to the left and to the upper neighbour; in clamp
// mode the first column (row) is its own neighbour.
inline int32_t lightingSlope(const LightingState& state, const LightingHeights& heights, uint32_t x,
                             uint32_t y) {
    int32_t centre = heights.at(x, y);
    bool ownLeft = x == 0 && (state.clampFlags & kTileClampX) != 0;
    bool ownUpper = y == 0 && (state.clampFlags & kTileClampY) != 0;
    int32_t left = ownLeft ? centre : heights.at(x - 1, y);
    int32_t upper = ownUpper ? centre : heights.at(x, y - 1);
    auto dx = static_cast<int16_t>(centre - left);
    auto dy = static_cast<int16_t>(centre - upper);
    return lightingHighHalf(dx, state.weightX) + lightingHighHalf(dy, state.weightY);
}

inline uint16_t lightingGrey(const LightingState& state, int32_t base, int32_t d) {
    float gain;
    std::memcpy(&gain, d >= 0 ? &state.highlight : &state.shadow, 4);
    int32_t lit = base + truncateToInt(static_cast<float>(d) * gain, -32768, 32767);
    return static_cast<uint16_t>(lit < 0 ? 0 : (lit > kTexGreyOne ? kTexGreyOne : lit));
}

inline void lightingColour(const LightingState& state, const uint8_t* base, int32_t d, uint8_t* out) {
    int32_t magnitude = 2 * (d < 0 ? -d : d);
    // |d| reaches 32768 only at d = -32768; held, so the strongest shadow stays the strongest.
    uint32_t m = static_cast<uint32_t>(magnitude > 0xFFFF ? 0xFFFF : magnitude);
    uint32_t colour = d >= 0 ? state.highlight : state.shadow;
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t channel = (colour >> (8 * k)) & 0xFF;
        uint32_t amount = (m * (channel * 257)) >> 16;
        amount = amount > 255 ? 255 : amount;
        int32_t value = d >= 0 ? int32_t(base[k]) + int32_t(amount) : int32_t(base[k]) - int32_t(amount);
        out[k] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
}

template <bool Colour> void lightingRange(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    const LightingState& state = *lightingState(job);
    TexgenImage* destination = job->images[kKernelImageDestination];
    const TexgenImage* base = job->images[kLightingBase];
    const TexgenImage* heightImage = job->images[kLightingHeights];
    if (destination->pixels == nullptr || base->pixels == nullptr || heightImage->pixels == nullptr) {
        return; // an absent input leaves the destination as it was
    }
    LightingHeights heights{reinterpret_cast<const uint16_t*>(heightImage->pixels), heightImage->log2Width,
                            (1u << heightImage->log2Width) - 1, (1u << heightImage->log2Height) - 1};
    uint32_t b = destination->log2Width;
    texgenForEachRangePixel(call, [&](uint32_t x, uint32_t y) {
        uint32_t index = tiledPixelIndex(x, y, b);
        int32_t d = lightingSlope(state, heights, x, y);
        if (Colour) {
            lightingColour(state, base->pixels + 4 * index, d, destination->pixels + 4 * index);
        } else {
            int32_t from = reinterpret_cast<const uint16_t*>(base->pixels)[index];
            reinterpret_cast<uint16_t*>(destination->pixels)[index] = lightingGrey(state, from, d);
        }
    });
}

template <bool Colour> void lightingKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        lightingSetup(call->job);
    }
    if ((call->phase & kPhaseRange) != 0) {
        lightingRange<Colour>(call);
    }
}

} // namespace

void lightSlopesGrey16(TexgenKernelCall* call) {
    lightingKernel<false>(call);
}

void lightSlopesRgba8(TexgenKernelCall* call) {
    lightingKernel<true>(call);
}

} // namespace vireo
