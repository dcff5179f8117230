// The blend kernels: per block, the clip rectangle's in/out mask, the coverage of every pixel (mask or
// opacity, and for RGBA the foreground's alpha), then the mode's result weighted by the coverage.

#include "proctex/kernels/BlendKernels.h"

#include <emmintrin.h>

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

// The mask values of pixels i..i+7 held at full (min(value, one) as unsigned words: value less what it
// exceeds one by), or the halved opacity in every lane.
inline __m128i blendMaskOrOpacity8(const BlendState& state, const uint8_t* mask, uint32_t i) {
    if ((state.flags & kBlendStateMask) == 0 || mask == nullptr) {
        return _mm_set1_epi16(static_cast<int16_t>(state.opacity[0]));
    }
    __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i * 2));
    return _mm_subs_epu16(value, _mm_subs_epu16(value, _mm_set1_epi16(kBlendGreyOne)));
}

inline bool blendAllBytesSet(__m128i bytes) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1))) == 0xFFFF;
}

// The foreground's alpha ANDed with the rectangle mask, sixteen pixels (one 64-byte run) per step; returns
// whether it is 0xFF everywhere.
bool alphaCoverage(uint8_t* alpha, const uint8_t* foreground, const uint8_t* rectMask) {
    __m128i all = _mm_set1_epi8(-1);
    for (uint32_t i = 0; i < kBlockPixels; i += 16) {
        const auto* run = reinterpret_cast<const __m128i*>(foreground + i * 4);
        __m128i low = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(run), 24),
                                      _mm_srli_epi32(_mm_loadu_si128(run + 1), 24));
        __m128i high = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(run + 2), 24),
                                       _mm_srli_epi32(_mm_loadu_si128(run + 3), 24));
        __m128i bytes = _mm_packus_epi16(low, high);
        if (rectMask != nullptr) {
            bytes = _mm_and_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rectMask + i)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + i), bytes);
        all = _mm_and_si128(all, bytes);
    }
    return blendAllBytesSet(all);
}

// RGBA coverage: the alpha coverage with the mask or opacity m: (a 257) >> 1 where m is full everywhere, m
// itself where the alpha is full everywhere, else ((a 257) m) >> 16. Eight pixels per register; a byte a
// unpacked with itself is a 257.
void combineCoverageRgba(uint16_t* coverage, const uint8_t* alpha, bool alphaFull, const BlendState& state,
                         const uint8_t* mask) {
    const __m128i one = _mm_set1_epi16(kBlendGreyOne);
    __m128i full = _mm_set1_epi8(-1);
    for (uint32_t i = 0; i < kBlockPixels; i += 8) {
        full = _mm_and_si128(full, _mm_cmpeq_epi16(blendMaskOrOpacity8(state, mask, i), one));
    }
    bool maskFull = blendAllBytesSet(full);
    for (uint32_t i = 0; i < kBlockPixels; i += 8) {
        __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i));
        __m128i a257 = _mm_unpacklo_epi8(bytes, bytes);
        __m128i c = maskFull    ? _mm_srli_epi16(a257, 1)
                    : alphaFull ? blendMaskOrOpacity8(state, mask, i)
                                : _mm_mulhi_epu16(a257, blendMaskOrOpacity8(state, mask, i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coverage + i), c);
    }
}

// Whether any pixel of the block has a coverage above zero.
bool anyCoverageRgba(const uint16_t* coverage) {
    __m128i any = _mm_setzero_si128();
    for (uint32_t i = 0; i < kBlockPixels; i += 8) {
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
}

// Grey coverage: the mask or opacity, ANDed with the rectangle mask when one is given.
void combineCoverageGrey(uint16_t* coverage, const BlendState& state, const uint8_t* mask,
                         const uint16_t* rectMask) {
    for (uint32_t i = 0; i < kBlockPixels; i += 8) {
        __m128i c = blendMaskOrOpacity8(state, mask, i);
        if (rectMask != nullptr) {
            c = _mm_and_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rectMask + i)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coverage + i), c);
    }
}

// ---- blocks ----

// The mode's change D of eight grey pixels (15-bit values in 16-bit lanes).
template <uint32_t Mode> inline __m128i blendGreyDelta(__m128i a, __m128i b) {
    if constexpr (Mode == kBlendCopy) {
        return _mm_sub_epi16(b, a);
    } else if constexpr (Mode == kBlendAdd) {
        return b;
    } else if constexpr (Mode == kBlendSubtract) {
        return _mm_sub_epi16(_mm_setzero_si128(), b);
    } else if constexpr (Mode == kBlendMultiply) {
        // ((a + bias) 2b) >> 16: both factors fit unsigned 16 bits.
        __m128i product = _mm_mulhi_epu16(_mm_add_epi16(a, _mm_set1_epi16(kBlendBias)), _mm_slli_epi16(b, 1));
        return _mm_sub_epi16(product, a);
    } else if constexpr (Mode == kBlendAddSub) {
        return _mm_sub_epi16(_mm_slli_epi16(b, 1), _mm_set1_epi16(kBlendGreyOne));
    } else if constexpr (Mode == kBlendMax) {
        return _mm_sub_epi16(_mm_max_epi16(a, b), a);
    } else {
        return _mm_sub_epi16(_mm_min_epi16(a, b), a);
    }
}

// a + sign(D) ((c + bias) 2|D|) >> 16 for eight grey pixels; the sum with signed saturation, then at least 0
// (the same as clamping to 0..one, since no term exceeds one).
template <uint32_t Mode> inline __m128i blendGreyWeighted(__m128i a, __m128i b, __m128i coverage) {
    __m128i delta = blendGreyDelta<Mode>(a, b);
    __m128i sign = _mm_srai_epi16(delta, 15);
    __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(delta, sign), sign);
    __m128i weighted =
        _mm_mulhi_epu16(_mm_add_epi16(coverage, _mm_set1_epi16(kBlendBias)), _mm_slli_epi16(magnitude, 1));
    __m128i term = _mm_sub_epi16(_mm_xor_si128(weighted, sign), sign);
    return _mm_max_epi16(_mm_adds_epi16(a, term), _mm_setzero_si128());
}

// One grey block: coverage from coverage[i * stride] (stride 0: one value for every pixel), eight pixels per
// register.
template <uint32_t Mode>
void blendGreyBlock(uint8_t* destination, const uint8_t* background, const uint8_t* foreground,
                    const uint16_t* coverage, uint32_t stride) {
    __m128i constant = _mm_set1_epi16(int16_t(coverage[0]));
    for (uint32_t i = 0; i < kBlockPixels; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(background + i * 2));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(foreground + i * 2));
        __m128i c = stride == 0 ? constant : _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 2), blendGreyWeighted<Mode>(a, b, c));
    }
}

// The mode's change D of two RGBA pixels (channels in 16-bit lanes).
template <uint32_t Mode> inline __m128i blendRgbaDelta(__m128i a, __m128i b) {
    if constexpr (Mode == kBlendCopy || Mode == kBlendCopyAll) {
        return _mm_sub_epi16(b, a);
    } else if constexpr (Mode == kBlendAdd) {
        return b;
    } else if constexpr (Mode == kBlendSubtract) {
        return _mm_sub_epi16(_mm_setzero_si128(), b);
    } else if constexpr (Mode == kBlendMultiply) {
        // ((a 257) (b 257)) >> 24: the high half of the 16-bit product, shifted by 8 more.
        __m128i a257 = _mm_or_si128(_mm_slli_epi16(a, 8), a);
        __m128i b257 = _mm_or_si128(_mm_slli_epi16(b, 8), b);
        return _mm_sub_epi16(_mm_srli_epi16(_mm_mulhi_epu16(a257, b257), 8), a);
    } else if constexpr (Mode == kBlendAddSub) {
        return _mm_sub_epi16(_mm_slli_epi16(b, 1), _mm_set1_epi16(kBlendRgbaOne));
    } else if constexpr (Mode == kBlendMax) {
        return _mm_sub_epi16(_mm_max_epi16(a, b), a);
    } else {
        return _mm_sub_epi16(_mm_min_epi16(a, b), a);
    }
}

// a + sign(D) ((c + bias) 2|D|) >> 16 for two RGBA pixels; packing back to bytes clamps to 0..255, which only
// add, subtract and add-sub can leave.
template <uint32_t Mode> inline __m128i blendRgbaWeighted(__m128i a, __m128i b, __m128i coverage) {
    __m128i delta = blendRgbaDelta<Mode>(a, b);
    __m128i sign = _mm_srai_epi16(delta, 15);
    __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(delta, sign), sign);
    __m128i weighted =
        _mm_mulhi_epu16(_mm_add_epi16(coverage, _mm_set1_epi16(kBlendBias)), _mm_slli_epi16(magnitude, 1));
    return _mm_add_epi16(a, _mm_sub_epi16(_mm_xor_si128(weighted, sign), sign));
}

// One RGBA block, four pixels (one tile row) per step; the channels outside the set keep the background.
template <uint32_t Mode>
void blendRgbaBlock(uint8_t* destination, const uint8_t* background, const uint8_t* foreground,
                    const uint16_t* coverage, bool allChannels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i written =
        allChannels || Mode == kBlendCopyAll ? _mm_set1_epi32(-1) : _mm_set1_epi32(0x00FFFFFF);
    for (uint32_t i = 0; i < kBlockPixels; i += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(background + i * 4));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(foreground + i * 4));
        __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i));
        c = _mm_unpacklo_epi16(c, c);
        __m128i low = blendRgbaWeighted<Mode>(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                              _mm_unpacklo_epi32(c, c));
        __m128i high = blendRgbaWeighted<Mode>(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                               _mm_unpackhi_epi32(c, c));
        __m128i out = _mm_packus_epi16(low, high);
        out = _mm_or_si128(_mm_and_si128(written, out), _mm_andnot_si128(written, a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * 4), out);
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
    combineCoverageGrey(coverage, state, masked ? call->blockData[3] : nullptr,
                        rectCase == BlendRectCase::kPartly ? rectMask : nullptr);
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
    if (!anyCoverageRgba(coverage)) {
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
