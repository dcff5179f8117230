// Directional warp: each block's positions from the map, turned into tiled words of the source and
// gathered as four taps per pixel.

#include "proctex/kernels/DirectionalWarpKernels.h"

#include "core/containers/NumericHelpers.h"

#include <cstring>

namespace vireo {
namespace {

// The kernel's state from kKernelStateWord on: the hint word and its clamp bits.
struct DirectionalWarpState {
    uint32_t hint;
    uint32_t clampFlags;
};

DirectionalWarpState* directionalWarpState(TexgenKernelJob* job) {
    return reinterpret_cast<DirectionalWarpState*>(job->params + kKernelStateWord);
}

float directionalWarpFloat(const TexgenKernelJob* job, uint32_t word) {
    float value;
    std::memcpy(&value, &job->params[word], 4);
    return value;
}

// A 16.16 position as the 32-bit word the tiled form starts from: modulo 2^32 when wrapping (the image's
// size in 16.16 divides it); when clamping, held to the source's side (0 to its last pixel with every
// fraction bit set), so that far positions land on the edge they passed and not on the other one.
inline uint32_t directionalWarpPosition(int64_t position, bool clamp, uint32_t log2Side) {
    if (clamp) {
        int64_t last = (int64_t(1) << (16 + log2Side)) - 1;
        position = position < 0 ? 0 : (position > last ? last : position);
    }
    return static_cast<uint32_t>(position);
}

// The tiled x word (8 fraction bits) of a 16.16 x position; the shift is arithmetic, so positions left of
// the image stay negative.
inline uint32_t directionalWarpXWord(uint32_t x) {
    auto high = static_cast<uint32_t>(static_cast<int32_t>(x & 0xFFFC0000u) >> 4);
    return high | ((x & 0x3FFFFu) >> 8);
}

// The tiled y word of a 16.16 y position in a source 2^log2Width wide.
inline uint32_t directionalWarpYWord(uint32_t y, uint32_t log2Width) {
    auto shifted = static_cast<uint32_t>(static_cast<int32_t>(y) >> 8);
    return (shifted & 0xFFu) | ((shifted & 0xF00u) << 2) | ((shifted & 0xFFFFF000u) << log2Width);
}

// Wraps a word by its mask, or holds it at 0 and the limit.
inline uint32_t directionalWarpAddressX(uint32_t word, const TileAddressMasks& masks) {
    return (masks.clampFlags & kTileClampX) != 0 ? tiledHoldX(word, masks) : word & masks.xMask;
}
inline uint32_t directionalWarpAddressY(uint32_t word, const TileAddressMasks& masks) {
    return (masks.clampFlags & kTileClampY) != 0 ? tiledHoldY(word, masks) : word & masks.yMask;
}

// a - ((a F) >> 16) + ((b F) >> 16): the grey blend with unsigned 16 x 16 high halves.
inline uint32_t directionalWarpLerpGrey(uint32_t a, uint32_t b, uint32_t weight) {
    return a - ((a * weight) >> 16) + ((b * weight) >> 16);
}

// The four taps of one sample and its fractions.
struct DirectionalWarpTaps {
    uint32_t index[4]; // (x, y), (x1, y), (x, y1), (x1, y1)
    uint32_t fx;
    uint32_t fy;
};

inline DirectionalWarpTaps directionalWarpTaps(const TileAddressMasks& masks, uint32_t x, uint32_t y) {
    uint32_t xWord = directionalWarpXWord(x);
    uint32_t yWord = directionalWarpYWord(y, masks.log2Width);
    xWord = directionalWarpAddressX(xWord, masks);
    yWord = directionalWarpAddressY(yWord, masks);
    uint32_t x1 = directionalWarpAddressX(tiledStepX(xWord, masks), masks);
    uint32_t y1 = directionalWarpAddressY(tiledStepY(yWord, masks), masks);
    DirectionalWarpTaps taps;
    taps.index[0] = (xWord | yWord) >> 8;
    taps.index[1] = (x1 | yWord) >> 8;
    taps.index[2] = (xWord | y1) >> 8;
    taps.index[3] = (x1 | y1) >> 8;
    taps.fx = xWord & kTiledFractionMask;
    taps.fy = yWord & kTiledFractionMask;
    return taps;
}

inline void directionalWarpSampleGrey(const uint8_t* pixels, const DirectionalWarpTaps& taps, uint8_t* out) {
    const auto* source = reinterpret_cast<const uint16_t*>(pixels);
    uint32_t f = taps.fx * 257;
    uint32_t g = taps.fy * 257;
    uint32_t top = directionalWarpLerpGrey(source[taps.index[0]], source[taps.index[1]], f);
    uint32_t bottom = directionalWarpLerpGrey(source[taps.index[2]], source[taps.index[3]], f);
    auto value = static_cast<uint16_t>(directionalWarpLerpGrey(top, bottom, g));
    std::memcpy(out, &value, 2);
}

inline void directionalWarpSampleColour(const uint8_t* pixels, const DirectionalWarpTaps& taps,
                                        uint8_t* out) {
    const uint8_t* p00 = pixels + 4 * taps.index[0];
    const uint8_t* p10 = pixels + 4 * taps.index[1];
    const uint8_t* p01 = pixels + 4 * taps.index[2];
    const uint8_t* p11 = pixels + 4 * taps.index[3];
    int32_t fx = static_cast<int32_t>(taps.fx);
    uint32_t g = taps.fy * 257;
    for (uint32_t k = 0; k < 4; ++k) {
        // Both rows lie in 0..65280, so the products are unsigned 16 x 16 high halves.
        auto top = static_cast<uint32_t>(256 * p00[k] + (p10[k] - p00[k]) * fx);
        auto bottom = static_cast<uint32_t>(256 * p01[k] + (p11[k] - p01[k]) * fx);
        auto value = static_cast<int32_t>((top - ((top * g) >> 16) + ((bottom * g) >> 16)) >> 8);
        out[k] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
}

template <bool Colour> void directionalWarpBlock(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    const DirectionalWarpState& state = *directionalWarpState(job);
    const TexgenImage* source = job->images[kDirectionalWarpSource];
    uint8_t* out = call->blockData[kKernelImageDestination];
    const auto* map = reinterpret_cast<const uint16_t*>(call->blockData[kDirectionalWarpMap]);
    constexpr uint32_t kPixelBytes = Colour ? 4 : 2;
    if (out == nullptr || map == nullptr || source->pixels == nullptr) {
        return; // an absent input leaves the destination as it was
    }
    TileAddressMasks masks;
    buildTileAddressMasks(&masks, source, state.clampFlags);
    bool clampX = (state.clampFlags & kTileClampX) != 0;
    bool clampY = (state.clampFlags & kTileClampY) != 0;
    float dx = directionalWarpFloat(job, kDirectionalWarpDx);
    float dy = directionalWarpFloat(job, kDirectionalWarpDy);
    for (uint32_t row = 0; row < kBlockSize; ++row) {
        for (uint32_t column = 0; column < kBlockSize; ++column) {
            // The pixel's place in the block: the block's own tiled order.
            uint32_t offset = tiledPixelIndex(column, row, kLog2MinImageSize);
            auto m = static_cast<float>(map[offset]);
            int64_t x = int64_t(call->blockColumn * kBlockSize + column) << 16;
            int64_t y = int64_t(call->blockRow * kBlockSize + row) << 16;
            uint32_t px =
                directionalWarpPosition(int64_t(truncateToInt(m * dx)) + x, clampX, source->log2Width);
            uint32_t py =
                directionalWarpPosition(int64_t(truncateToInt(m * dy)) + y, clampY, source->log2Height);
            DirectionalWarpTaps taps = directionalWarpTaps(masks, px, py);
            if (Colour) {
                directionalWarpSampleColour(source->pixels, taps, out + offset * kPixelBytes);
            } else {
                directionalWarpSampleGrey(source->pixels, taps, out + offset * kPixelBytes);
            }
        }
    }
}

template <bool Colour> void directionalWarpKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        DirectionalWarpState* state = directionalWarpState(call->job);
        state->hint = call->job->hint;
        state->clampFlags = call->job->hint & (kTileClampX | kTileClampY);
    }
    if ((call->phase & kPhaseBlock) != 0) {
        directionalWarpBlock<Colour>(call);
    }
}

} // namespace

void warpDirectionalGrey16(TexgenKernelCall* call) {
    directionalWarpKernel<false>(call);
}

void warpDirectionalRgba8(TexgenKernelCall* call) {
    directionalWarpKernel<true>(call);
}

} // namespace vireo
