// The affine sampler: set-up into 32.32 fixed point and eight sampling routines behind a 16-entry table.

#include "proctex/kernels/AffineKernels.h"

#include <emmintrin.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// The kernel's state in the parameter area from kKernelStateWord on.
struct AffineState {
    TileAddressMasks masks; // of the source, for the clamp bits of the hint word
    uint64_t stepX[2];      // u, v per destination pixel in x (m00, m10), 32.32
    uint64_t stepY[2];      // per destination pixel in y (m01, m11)
    uint64_t origin[2];     // the sample position of destination pixel (0, 0)
    uint32_t routine;       // hint bits 0-2 and the format bit
    uint32_t valid;         // 0 when the job has no matrix or no source pixels
};
static_assert(sizeof(AffineState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");
static_assert(kKernelStateWord % 4 == 0, "the state starts 16-byte aligned");

AffineState* affineState(TexgenKernelJob* job) {
    return reinterpret_cast<AffineState*>(job->params + kKernelStateWord);
}

// Signed 32.32 fixed point of a matrix element: integer part and fraction of the magnitude, sign applied to
// the 64-bit value. Not-a-number is 0; magnitudes past the range (infinities too) are held at its ends.
uint64_t affineFixed(float value) {
    if (!std::isfinite(value)) {
        return std::isinf(value) ? (value > 0 ? uint64_t(INT64_MAX) : uint64_t(INT64_MIN + 1)) : 0;
    }
    double magnitude = std::fabs(double(value));
    if (magnitude >= 2147483648.0) {
        return value > 0 ? uint64_t(INT64_MAX) : uint64_t(INT64_MIN + 1);
    }
    double integer = std::floor(magnitude);
    auto fixed = (uint64_t(integer) << 32) + uint64_t((magnitude - integer) * 4294967296.0);
    return value < 0 ? ~fixed + 1 : fixed;
}

constexpr uint64_t kAffineHalfPixel = uint64_t(1) << 31;

void affineSetup(TexgenKernelJob* job, bool colour) {
    AffineState* state = affineState(job);
    std::memset(state, 0, sizeof(*state));
    const TexgenImage* source = job->images[1];
    const TexgenImage* matrix = job->images[kAffineMatrixImage];
    if (matrix->pixels == nullptr || source->pixels == nullptr ||
        texgenImageByteSize(matrix) < 8 * sizeof(float)) {
        return;
    }
    float m[8];
    std::memcpy(m, matrix->pixels, sizeof(m));
    buildTileAddressMasks(&state->masks, source, job->hint & (kTileClampX | kTileClampY));
    state->stepX[0] = affineFixed(m[0]);
    state->stepY[0] = affineFixed(m[1]);
    state->stepX[1] = affineFixed(m[4]);
    state->stepY[1] = affineFixed(m[5]);
    bool bilinear = (job->hint & kAffineBilinear) != 0;
    uint64_t translation[2] = {affineFixed(m[3]), affineFixed(m[7])};
    for (int axis = 0; axis < 2; ++axis) {
        // The centre of destination pixel (0, 0): half of each step, arithmetic on the signed value.
        auto halfSteps =
            static_cast<uint64_t>(static_cast<int64_t>(state->stepX[axis] + state->stepY[axis]) >> 1);
        state->origin[axis] = translation[axis] + halfSteps - (bilinear ? kAffineHalfPixel : 0);
    }
    state->routine =
        (job->hint & (kTileClampX | kTileClampY | kAffineBilinear)) | (colour ? kAffineColour : 0);
    state->valid = 1;
}

// ---- sampling ----

// The source's pixel index of integer position (x, y): wrapped modulo the size, or held at the edges.
template <bool Clamp>
inline uint32_t affineIndex(const AffineState& state, int32_t x, int32_t y, uint32_t log2Height) {
    uint32_t b = state.masks.log2Width;
    uint32_t width = 1u << b;
    uint32_t height = 1u << log2Height;
    uint32_t sx, sy;
    if (Clamp && (state.masks.clampFlags & kTileClampX) != 0) {
        sx = x < 0 ? 0 : (uint32_t(x) >= width ? width - 1 : uint32_t(x));
    } else {
        sx = uint32_t(x) & (width - 1);
    }
    if (Clamp && (state.masks.clampFlags & kTileClampY) != 0) {
        sy = y < 0 ? 0 : (uint32_t(y) >= height ? height - 1 : uint32_t(y));
    } else {
        sy = uint32_t(y) & (height - 1);
    }
    return tiledPixelIndex(sx, sy, b);
}

// The next integer position, held at the largest (a position past the 32.32 range sits there).
inline int32_t affineNext(int32_t position) {
    return position == INT32_MAX ? position : position + 1;
}

// a + (b - a) w / 65536, rounded down.
inline int32_t affineLerp(int32_t a, int32_t b, int32_t w) {
    return a + int32_t((int64_t(b - a) * w) >> 16);
}

// floor(a + (b - a) w / 65536) in eight 16-bit lanes: the signed multiply-high reads a weight of 0x8000 or
// more as w - 65536, which the added difference makes good.
inline __m128i affineLerp16(__m128i a, __m128i b, __m128i w) {
    __m128i d = _mm_sub_epi16(b, a);
    __m128i product = _mm_add_epi16(_mm_mulhi_epi16(d, w), _mm_and_si128(d, _mm_srai_epi16(w, 15)));
    return _mm_add_epi16(a, product);
}

// Four colour texels as one register, from their byte offsets.
inline __m128i affineGather(const uint8_t* pixels, const uint32_t* offsets) {
    auto texel = [&](int i) {
        int32_t t;
        std::memcpy(&t, pixels + offsets[i], 4);
        return _mm_cvtsi32_si128(t);
    };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(texel(0), texel(1)), _mm_unpacklo_epi32(texel(2), texel(3)));
}

// A sample position on one axis: wrapped modulo the size, or held at the edges.
inline uint32_t affineAxisPosition(int32_t position, uint32_t size, bool clamp) {
    if (clamp) {
        return position < 0 ? 0u : (uint32_t(position) >= size ? size - 1 : uint32_t(position));
    }
    return uint32_t(position) & (size - 1);
}
// The x and y parts of a tiled pixel index; their sum is the index.
inline uint32_t affineTiledX(uint32_t x) {
    return (x & 3) | (x >> 2) << 6;
}
inline uint32_t affineTiledY(uint32_t y, uint32_t log2Width) {
    return (y & 15) << 2 | (y >> 4) << (log2Width + 4);
}

// One tile row of 4 colour pixels, bilinear: the four neighbours of each sample gathered into registers and
// weighted in 16-bit lanes, two pixels per register.
template <bool Clamp>
inline void affineBilinearColourRow(const AffineState& state, const uint8_t* pixels, uint32_t log2Height,
                                    uint64_t u, uint64_t v, uint8_t* target) {
    uint32_t offsets[4][4]; // [neighbour][pixel]
    int16_t fu[4], fv[4];
    uint32_t b = state.masks.log2Width;
    bool clampX = Clamp && (state.masks.clampFlags & kTileClampX) != 0;
    bool clampY = Clamp && (state.masks.clampFlags & kTileClampY) != 0;
    uint32_t width = 1u << b, height = 1u << log2Height;
    for (uint32_t px = 0; px < 4; ++px, u += state.stepX[0], v += state.stepX[1]) {
        auto x = static_cast<int32_t>(u >> 32);
        auto y = static_cast<int32_t>(v >> 32);
        fu[px] = static_cast<int16_t>((u >> 16) & 0xFFFF);
        fv[px] = static_cast<int16_t>((v >> 16) & 0xFFFF);
        uint32_t x0 = affineTiledX(affineAxisPosition(x, width, clampX));
        uint32_t x1 = affineTiledX(affineAxisPosition(affineNext(x), width, clampX));
        uint32_t y0 = affineTiledY(affineAxisPosition(y, height, clampY), b);
        uint32_t y1 = affineTiledY(affineAxisPosition(affineNext(y), height, clampY), b);
        offsets[0][px] = (x0 + y0) << 2;
        offsets[1][px] = (x1 + y0) << 2;
        offsets[2][px] = (x0 + y1) << 2;
        offsets[3][px] = (x1 + y1) << 2;
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i neighbours[4];
    for (int i = 0; i < 4; ++i) {
        neighbours[i] = affineGather(pixels, offsets[i]);
    }
    __m128i wuLow = _mm_set_epi16(fu[1], fu[1], fu[1], fu[1], fu[0], fu[0], fu[0], fu[0]);
    __m128i wuHigh = _mm_set_epi16(fu[3], fu[3], fu[3], fu[3], fu[2], fu[2], fu[2], fu[2]);
    __m128i wvLow = _mm_set_epi16(fv[1], fv[1], fv[1], fv[1], fv[0], fv[0], fv[0], fv[0]);
    __m128i wvHigh = _mm_set_epi16(fv[3], fv[3], fv[3], fv[3], fv[2], fv[2], fv[2], fv[2]);
    __m128i topLow =
        affineLerp16(_mm_unpacklo_epi8(neighbours[0], zero), _mm_unpacklo_epi8(neighbours[1], zero), wuLow);
    __m128i topHigh =
        affineLerp16(_mm_unpackhi_epi8(neighbours[0], zero), _mm_unpackhi_epi8(neighbours[1], zero), wuHigh);
    __m128i bottomLow =
        affineLerp16(_mm_unpacklo_epi8(neighbours[2], zero), _mm_unpacklo_epi8(neighbours[3], zero), wuLow);
    __m128i bottomHigh =
        affineLerp16(_mm_unpackhi_epi8(neighbours[2], zero), _mm_unpackhi_epi8(neighbours[3], zero), wuHigh);
    __m128i low = affineLerp16(topLow, bottomLow, wvLow);
    __m128i high = affineLerp16(topHigh, bottomHigh, wvHigh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_packus_epi16(low, high));
}

template <bool Colour, bool Bilinear, bool Clamp> void affineSampleBlock(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    const AffineState& state = *affineState(job);
    const TexgenImage* source = job->images[1];
    uint32_t log2Height = source->log2Height;
    constexpr uint32_t kShift = Colour ? 2 : 1;
    constexpr uint32_t kChannels = Colour ? 4 : 1;
    uint64_t blockU =
        state.origin[0] + state.stepX[0] * (call->blockColumn * 16) + state.stepY[0] * (call->blockRow * 16);
    uint64_t blockV =
        state.origin[1] + state.stepX[1] * (call->blockColumn * 16) + state.stepY[1] * (call->blockRow * 16);
    uint8_t* out = call->blockData[0];
    const uint8_t* pixels = source->pixels;
    for (uint32_t tile = 0; tile < 4; ++tile) {
        uint64_t tileU = blockU + state.stepX[0] * (tile * 4);
        uint64_t tileV = blockV + state.stepX[1] * (tile * 4);
        for (uint32_t row = 0; row < 16; ++row) {
            uint64_t u = tileU + state.stepY[0] * row;
            uint64_t v = tileV + state.stepY[1] * row;
            if constexpr (Colour && Bilinear) {
                affineBilinearColourRow<Clamp>(state, pixels, log2Height, u, v,
                                               out + (size_t(tile) * 64 + row * 4) * 4);
                continue;
            }
            for (uint32_t px = 0; px < 4; ++px, u += state.stepX[0], v += state.stepX[1]) {
                auto x = static_cast<int32_t>(u >> 32);
                auto y = static_cast<int32_t>(v >> 32);
                uint8_t* target = out + ((size_t(tile) * 64 + row * 4 + px) << kShift);
                if constexpr (!Bilinear) {
                    std::memcpy(target,
                                pixels + (size_t(affineIndex<Clamp>(state, x, y, log2Height)) << kShift),
                                size_t(1) << kShift);
                } else {
                    auto fu = static_cast<int32_t>((u >> 16) & 0xFFFF);
                    auto fv = static_cast<int32_t>((v >> 16) & 0xFFFF);
                    const uint8_t* s00 =
                        pixels + (size_t(affineIndex<Clamp>(state, x, y, log2Height)) << kShift);
                    const uint8_t* s10 =
                        pixels + (size_t(affineIndex<Clamp>(state, affineNext(x), y, log2Height)) << kShift);
                    const uint8_t* s01 =
                        pixels + (size_t(affineIndex<Clamp>(state, x, affineNext(y), log2Height)) << kShift);
                    const uint8_t* s11 =
                        pixels + (size_t(affineIndex<Clamp>(state, affineNext(x), affineNext(y), log2Height))
                                  << kShift);
                    for (uint32_t c = 0; c < kChannels; ++c) {
                        int32_t a, b, d, e;
                        if constexpr (Colour) {
                            a = s00[c], b = s10[c], d = s01[c], e = s11[c];
                        } else {
                            uint16_t w[4];
                            std::memcpy(&w[0], s00, 2), std::memcpy(&w[1], s10, 2);
                            std::memcpy(&w[2], s01, 2), std::memcpy(&w[3], s11, 2);
                            a = w[0], b = w[1], d = w[2], e = w[3];
                        }
                        int32_t value = affineLerp(affineLerp(a, b, fu), affineLerp(d, e, fu), fv);
                        if constexpr (Colour) {
                            target[c] = static_cast<uint8_t>(value);
                        } else {
                            auto word = static_cast<uint16_t>(value);
                            std::memcpy(target, &word, 2);
                        }
                    }
                }
            }
        }
    }
}

using AffineRoutine = void (*)(TexgenKernelCall*);

// Indexed by the hint's clamp bits (0-1), bilinear bit (2) and the format bit (3).
constexpr AffineRoutine kAffineRoutines[16] = {
    affineSampleBlock<false, false, false>, affineSampleBlock<false, false, true>,
    affineSampleBlock<false, false, true>,  affineSampleBlock<false, false, true>,
    affineSampleBlock<false, true, false>,  affineSampleBlock<false, true, true>,
    affineSampleBlock<false, true, true>,   affineSampleBlock<false, true, true>,
    affineSampleBlock<true, false, false>,  affineSampleBlock<true, false, true>,
    affineSampleBlock<true, false, true>,   affineSampleBlock<true, false, true>,
    affineSampleBlock<true, true, false>,   affineSampleBlock<true, true, true>,
    affineSampleBlock<true, true, true>,    affineSampleBlock<true, true, true>,
};

void affineKernel(TexgenKernelCall* call, bool colour) {
    if ((call->phase & kPhaseSetup) != 0) {
        affineSetup(call->job, colour);
    }
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr) {
        return;
    }
    const AffineState& state = *affineState(call->job);
    if (state.valid != 0 && state.routine < 16) {
        kAffineRoutines[state.routine](call);
    }
}

} // namespace

void sampleAffineGrey(TexgenKernelCall* call) {
    affineKernel(call, false);
}
void sampleAffineColour(TexgenKernelCall* call) {
    affineKernel(call, true);
}

} // namespace vireo
