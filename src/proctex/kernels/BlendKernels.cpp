// The blend kernels: per block, the clip rectangle's in/out mask, the coverage of every pixel (mask or
// opacity, and for RGBA the foreground's alpha), then the mode's result weighted by the coverage.

#include "proctex/kernels/BlendKernels.h"

#include <algorithm>
#include <cstring>

namespace vireo {
namespace {

// Derived flags of the kernel state.
constexpr uint32_t kBlendStateMask = 1;
constexpr uint32_t kBlendStateClip = 2;
constexpr uint32_t kBlendStateAllChannels = 8;

// Where a block lies against the clip rectangle.
enum class BlendRectCase { kOutside, kInside, kPartly };

constexpr uint32_t kBlendBias = 1; // added to the coverage: 0x7FFF then weighs exactly 0x8000
constexpr int32_t kBlendGreyOne = 0x7FFF;
constexpr int32_t kBlendRgbaOne = 255;

// The kernel's state in the parameter area from kKernelStateWord on.
struct BlendState {
    uint16_t opacity[8]; // the opacity halved, in eight lanes: a mask of constant value
    uint32_t flags;      // kBlendState*
    int32_t clipRect[4]; // x0, y0, x1, y1
};
static_assert(sizeof(BlendState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");

BlendState* blendState(TexgenKernelJob* job) {
    return reinterpret_cast<BlendState*>(job->params + kKernelStateWord);
}

void blendSetup(TexgenKernelJob* job) {
    BlendState* state = blendState(job);
    auto halved = static_cast<uint16_t>((job->params[kBlendParamOpacity] & 0xFFFF) >> 1);
    std::fill(std::begin(state->opacity), std::end(state->opacity), halved);
    uint32_t given = job->params[kBlendParamFlags];
    state->flags = ((given & kBlendMaskPresent) != 0 ? kBlendStateMask : 0) |
                   ((given & kBlendClipPresent) != 0 ? kBlendStateClip : 0) |
                   ((given & kBlendAllChannels) != 0 ? kBlendStateAllChannels : 0);
    for (int i = 0; i < 4; ++i) {
        state->clipRect[i] = static_cast<int32_t>(job->params[kBlendParamClipRect + i]);
    }
}

// ---- rectangle and coverage ----

// The rectangle relative to block (column, row), in 64 bits so that no coordinate overflows.
struct BlendBlockRect {
    int64_t x0, y0, x1, y1;
};

BlendRectCase blendRectCase(const BlendState& state, const TexgenKernelCall* call, BlendBlockRect* rect) {
    if ((state.flags & kBlendStateClip) == 0) {
        return BlendRectCase::kInside;
    }
    int64_t left = int64_t(call->blockColumn) * 16;
    int64_t top = int64_t(call->blockRow) * 16;
    *rect = {state.clipRect[0] - left, state.clipRect[1] - top, state.clipRect[2] - left,
             state.clipRect[3] - top};
    if (rect->x1 <= rect->x0 || rect->y1 <= rect->y0 || rect->x1 <= 0 || rect->y1 <= 0 || rect->x0 >= 16 ||
        rect->y0 >= 16) {
        return BlendRectCase::kOutside;
    }
    if (rect->x0 <= 0 && rect->y0 <= 0 && rect->x1 >= 16 && rect->y1 >= 16) {
        return BlendRectCase::kInside;
    }
    return BlendRectCase::kPartly;
}

inline bool blendPixelInRect(const BlendBlockRect& rect, uint32_t i) {
    int64_t x = 4 * (i / 64) + (i % 4);
    int64_t y = (i % 64) / 4;
    return x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
}

// Per-pixel in/out mask of a block in its tiled pixel order: grey words 0 or all ones.
void buildRectMaskGrey(uint16_t* mask, const BlendBlockRect& rect) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        mask[i] = blendPixelInRect(rect, i) ? 0xFFFF : 0;
    }
}

// The same as bytes 0 or 0xFF.
void buildRectMaskRgba(uint8_t* mask, const BlendBlockRect& rect) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        mask[i] = blendPixelInRect(rect, i) ? 0xFF : 0;
    }
}

// The mask value of pixel i (held at full), or the halved opacity.
inline uint16_t blendMaskOrOpacity(const BlendState& state, const uint8_t* mask, uint32_t i) {
    if ((state.flags & kBlendStateMask) == 0 || mask == nullptr) {
        return state.opacity[0];
    }
    uint16_t value;
    std::memcpy(&value, mask + i * 2, 2);
    return std::min<uint16_t>(value, kBlendGreyOne);
}

// The foreground's alpha ANDed with the rectangle mask; returns whether it is 0xFF everywhere.
bool alphaCoverage(uint8_t* alpha, const uint8_t* foreground, const uint8_t* rectMask) {
    bool full = true;
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        alpha[i] = foreground[i * 4 + 3] & (rectMask != nullptr ? rectMask[i] : 0xFF);
        full = full && alpha[i] == 0xFF;
    }
    return full;
}

// RGBA coverage: the alpha coverage with the mask or opacity m: (a 257) >> 1 where m is full everywhere, m
// itself where the alpha is full everywhere, else ((a 257) m) >> 16.
void combineCoverageRgba(uint16_t* coverage, const uint8_t* alpha, bool alphaFull, const BlendState& state,
                         const uint8_t* mask) {
    bool maskFull = true;
    for (uint32_t i = 0; i < kBlockPixels && maskFull; ++i) {
        maskFull = blendMaskOrOpacity(state, mask, i) == kBlendGreyOne;
    }
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint32_t a = alpha[i] * 257u;
        uint32_t m = blendMaskOrOpacity(state, mask, i);
        coverage[i] = static_cast<uint16_t>(maskFull ? a >> 1 : (alphaFull ? m : (a * m) >> 16));
    }
}

// ---- modes ----

// The change D of a mode for background a and foreground b, with one the format's 1.0.
template <uint32_t Mode, bool Grey> inline int32_t blendDelta(int32_t a, int32_t b) {
    constexpr int32_t one = Grey ? kBlendGreyOne : kBlendRgbaOne;
    if constexpr (Mode == kBlendCopy || Mode == kBlendCopyAll) {
        return b - a;
    } else if constexpr (Mode == kBlendAdd) {
        return b;
    } else if constexpr (Mode == kBlendSubtract) {
        return -b;
    } else if constexpr (Mode == kBlendMultiply) {
        int32_t product = Grey ? int32_t((uint32_t(a + int32_t(kBlendBias)) * uint32_t(2 * b)) >> 16)
                               : int32_t((uint32_t(a * 257) * uint32_t(b * 257)) >> 24);
        return product - a;
    } else if constexpr (Mode == kBlendAddSub) {
        return 2 * b - one;
    } else if constexpr (Mode == kBlendMax) {
        return std::max(a, b) - a;
    } else {
        return std::min(a, b) - a;
    }
}

// a + c D / 0x8000 with the product ((c + bias) 2|D|) >> 16 and D's sign applied after it; add, subtract and
// add-sub clamp to 0..one.
template <uint32_t Mode, bool Grey> inline int32_t blendWeighted(int32_t a, int32_t b, uint32_t coverage) {
    constexpr int32_t one = Grey ? kBlendGreyOne : kBlendRgbaOne;
    int32_t delta = blendDelta<Mode, Grey>(a, b);
    auto magnitude = static_cast<int32_t>(((coverage + kBlendBias) * uint32_t(2 * std::abs(delta))) >> 16);
    int32_t out = a + (delta < 0 ? -magnitude : magnitude);
    if constexpr (Mode == kBlendAdd || Mode == kBlendSubtract || Mode == kBlendAddSub) {
        out = std::clamp(out, 0, one);
    }
    return out;
}

// ---- blocks ----

// One grey block: coverage from coverage[i * stride] (stride 0: one value for every pixel).
template <uint32_t Mode>
void blendGreyBlock(uint8_t* destination, const uint8_t* background, const uint8_t* foreground,
                    const uint16_t* coverage, uint32_t stride) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint16_t a, b;
        std::memcpy(&a, background + i * 2, 2);
        std::memcpy(&b, foreground + i * 2, 2);
        auto out = static_cast<uint16_t>(blendWeighted<Mode, true>(a, b, coverage[i * stride]));
        std::memcpy(destination + i * 2, &out, 2);
    }
}

template <uint32_t Mode>
void blendRgbaBlock(uint8_t* destination, const uint8_t* background, const uint8_t* foreground,
                    const uint16_t* coverage, bool allChannels) {
    uint32_t channels = allChannels || Mode == kBlendCopyAll ? 4 : 3;
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint8_t out[4];
        std::memcpy(out, background + i * 4, 4);
        for (uint32_t c = 0; c < channels; ++c) {
            out[c] = static_cast<uint8_t>(
                blendWeighted<Mode, false>(background[i * 4 + c], foreground[i * 4 + c], coverage[i]));
        }
        std::memcpy(destination + i * 4, out, 4);
    }
}

bool blendBlockReady(const TexgenKernelCall* call) {
    return (call->phase & kPhaseBlock) != 0 && call->blockData[0] != nullptr &&
           call->blockData[1] != nullptr && call->blockData[2] != nullptr;
}

// The background block unchanged (nothing to copy when it is the destination block; overlapping blocks move
// as memmove does).
void blendKeepBackground(TexgenKernelCall* call, uint32_t bytes) {
    if (call->blockData[0] != call->blockData[1]) {
        std::memmove(call->blockData[0], call->blockData[1], bytes);
    }
}

template <uint32_t Mode> void blendGreyKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        blendSetup(call->job);
    }
    if (!blendBlockReady(call)) {
        return;
    }
    const BlendState& state = *blendState(call->job);
    BlendBlockRect rect{};
    BlendRectCase rectCase = blendRectCase(state, call, &rect);
    bool masked = (state.flags & kBlendStateMask) != 0 && call->blockData[3] != nullptr;
    if (rectCase == BlendRectCase::kOutside || (!masked && state.opacity[0] == 0)) {
        blendKeepBackground(call, 512);
        return;
    }
    if (!masked && rectCase == BlendRectCase::kInside) {
        blendGreyBlock<Mode>(call->blockData[0], call->blockData[1], call->blockData[2], state.opacity, 0);
        return;
    }
    alignas(16) uint16_t coverage[kBlockPixels];
    alignas(16) uint16_t rectMask[kBlockPixels];
    if (rectCase == BlendRectCase::kPartly) {
        buildRectMaskGrey(rectMask, rect);
    }
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint16_t m = blendMaskOrOpacity(state, masked ? call->blockData[3] : nullptr, i);
        coverage[i] = rectCase == BlendRectCase::kPartly ? static_cast<uint16_t>(m & rectMask[i]) : m;
    }
    blendGreyBlock<Mode>(call->blockData[0], call->blockData[1], call->blockData[2], coverage, 1);
}

template <uint32_t Mode> void blendRgbaKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        blendSetup(call->job);
    }
    if (!blendBlockReady(call)) {
        return;
    }
    const BlendState& state = *blendState(call->job);
    BlendBlockRect rect{};
    BlendRectCase rectCase = blendRectCase(state, call, &rect);
    bool masked = (state.flags & kBlendStateMask) != 0 && call->blockData[3] != nullptr;
    if (rectCase == BlendRectCase::kOutside || (!masked && state.opacity[0] == 0)) {
        blendKeepBackground(call, 1024);
        return;
    }
    alignas(16) uint8_t rectMask[kBlockPixels];
    if (rectCase == BlendRectCase::kPartly) {
        buildRectMaskRgba(rectMask, rect);
    }
    alignas(16) uint8_t alpha[kBlockPixels];
    bool alphaFull =
        alphaCoverage(alpha, call->blockData[2], rectCase == BlendRectCase::kPartly ? rectMask : nullptr);
    alignas(16) uint16_t coverage[kBlockPixels];
    combineCoverageRgba(coverage, alpha, alphaFull, state, masked ? call->blockData[3] : nullptr);
    bool anyCoverage = false;
    for (uint32_t i = 0; i < kBlockPixels && !anyCoverage; ++i) {
        anyCoverage = coverage[i] != 0;
    }
    if (!anyCoverage) {
        blendKeepBackground(call, 1024);
        return;
    }
    blendRgbaBlock<Mode>(call->blockData[0], call->blockData[1], call->blockData[2], coverage,
                         (state.flags & kBlendStateAllChannels) != 0);
}

} // namespace

void blendGreyCopy(TexgenKernelCall* call) {
    blendGreyKernel<kBlendCopy>(call);
}
void blendGreyAdd(TexgenKernelCall* call) {
    blendGreyKernel<kBlendAdd>(call);
}
void blendGreySubtract(TexgenKernelCall* call) {
    blendGreyKernel<kBlendSubtract>(call);
}
void blendGreyMultiply(TexgenKernelCall* call) {
    blendGreyKernel<kBlendMultiply>(call);
}
void blendGreyAddSub(TexgenKernelCall* call) {
    blendGreyKernel<kBlendAddSub>(call);
}
void blendGreyMax(TexgenKernelCall* call) {
    blendGreyKernel<kBlendMax>(call);
}
void blendGreyMin(TexgenKernelCall* call) {
    blendGreyKernel<kBlendMin>(call);
}
void blendRgbaCopy(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendCopy>(call);
}
void blendRgbaAdd(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendAdd>(call);
}
void blendRgbaSubtract(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendSubtract>(call);
}
void blendRgbaMultiply(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendMultiply>(call);
}
void blendRgbaAddSub(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendAddSub>(call);
}
void blendRgbaMax(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendMax>(call);
}
void blendRgbaMin(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendMin>(call);
}
void blendRgbaCopyAll(TexgenKernelCall* call) {
    blendRgbaKernel<kBlendCopyAll>(call);
}

TexgenKernel blendKernelForVariant(uint32_t variant) {
    static constexpr TexgenKernel kGrey[7] = {blendGreyCopy,     blendGreyAdd,    blendGreySubtract,
                                              blendGreyMultiply, blendGreyAddSub, blendGreyMax,
                                              blendGreyMin};
    static constexpr TexgenKernel kRgba[8] = {blendRgbaCopy,     blendRgbaAdd,    blendRgbaSubtract,
                                              blendRgbaMultiply, blendRgbaAddSub, blendRgbaMax,
                                              blendRgbaMin,      blendRgbaCopyAll};
    uint32_t mode = variant / 4;
    uint32_t format = variant % 4;
    if (format == kTexFormatGrey16 && mode < 7) {
        return kGrey[mode];
    }
    if (format == kTexFormatRgba8 && mode < 8) {
        return kRgba[mode];
    }
    return texgenEmptyKernel;
}

} // namespace vireo
