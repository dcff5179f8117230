// The table maps, colour-to-grey weighting and levels kernels. Each is a per-pixel map over the 256
// consecutive pixels of a block; the set-up call derives the weights, ranges and lookup tables once per job.

#include "proctex/kernels/ColourKernels.h"

#include "core/containers/NumericHelpers.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

constexpr uint32_t kColourMapEntries = 1024;
constexpr uint32_t kColourCurvePairs = 64;
constexpr uint32_t kColourCurveLimit = 0x7FFF; // the largest scaled input: index 63, fraction 511
constexpr uint32_t kColourCurveOne = 0x8000;   // the whole weight of the curve interpolation
constexpr uint32_t kColourOpaque = 0xFF000000u;
constexpr uint32_t kColourOverLevelRounding = 1; // so that an opaque pixel keeps its grey exactly
constexpr uint32_t kColourWeightMax = 0x7FFF;
constexpr uint32_t kColourMinimumByteRange = 1;

// The kernel state in the parameter area, written by the set-up call.
struct ColourState {
    uint32_t ready; // 0: the tables or the levels record were missing; blocks write nothing
    uint32_t weights[4];
    uint32_t level;
    // levels, grey: the input inversion mask, the input low end, 1 / range, and the linear line
    uint32_t inputMask;
    uint32_t inputLow;
    float inverseRange;
    float lineStart;
    float lineSlope;
    float lineLow;
    float lineHigh;
    // levels, colour linear: per channel
    uint32_t channelLow[4];
    uint32_t channelRange[4];
    float channelSlope[4];
    float channelBase[4];
};
static_assert(sizeof(ColourState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");

ColourState* colourState(TexgenKernelJob* job) {
    return reinterpret_cast<ColourState*>(job->params + kKernelStateWord);
}

float colourUnit(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // not-a-number gives 0
}

bool colourImageHolds(const TexgenImage* image, uint64_t bytes) {
    return image->pixels != nullptr && !texFormatIsCompressed(image->format) &&
           texgenImageByteSize(image) >= bytes;
}

// The levels record: vector v, channel c.
struct ColourLevels {
    float values[5][4];
};

bool colourReadLevels(const TexgenKernelJob* job, ColourLevels* levels) {
    const TexgenImage* record = job->images[3];
    if (!colourImageHolds(record, sizeof(ColourLevels))) {
        return false;
    }
    std::memcpy(levels, record->pixels, sizeof(ColourLevels));
    for (auto& vector : levels->values) {
        for (float& value : vector) {
            value = colourUnit(value);
        }
    }
    return true;
}

// Calls map(source, destination) for a block with both addresses; set-up runs first when asked.
template <typename Setup, typename Map>
void colourBlockKernel(TexgenKernelCall* call, Setup&& setup, Map&& map) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        ColourState* state = colourState(job);
        *state = {};
        state->ready = setup(job, state) ? 1 : 0;
    }
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr || call->blockData[1] == nullptr) {
        return;
    }
    const ColourState& state = *colourState(job);
    if (state.ready != 0) {
        map(state, job, call->blockData[1], call->blockData[0]);
    }
}

bool colourNoSetup(TexgenKernelJob*, ColourState*) {
    return true;
}

// ---- table maps ----

template <typename Out, typename Entry>
void colourMapThroughTable(const TexgenKernelJob* job, const uint8_t* source, uint8_t* destination,
                           Entry&& entry) {
    const auto* table = reinterpret_cast<const Out*>(job->images[3]->pixels);
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint16_t v;
        std::memcpy(&v, source + 2 * i, 2);
        const Out out = entry(table[(v >> 5) & (kColourMapEntries - 1)]);
        std::memcpy(destination + sizeof(Out) * i, &out, sizeof(Out));
    }
}

// ---- colour to grey ----

bool colourSetupWeights(TexgenKernelJob* job, ColourState* state) {
    for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t w = job->params[c] & 0xFFFF;
        state->weights[c] = w < kColourWeightMax ? w : kColourWeightMax;
    }
    const uint32_t level = job->params[4] & 0xFFFF;
    state->level = level < 0x7FFF ? level : 0x7FFF;
    return true;
}

// The weighed greys of four pixels at once in 16-bit lanes: each byte b widened to b x 257, the unsigned
// high half of its product with the channel's weight (terms of at most 0x7FFE), then the sums of terms 0 + 1
// and 2 + 3 and of those two, each held to the signed 16-bit range. The greys land in the low four lanes.
inline __m128i colourWeighedGreyFour(__m128i weights, const uint8_t* pixels) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i first = _mm_mulhi_epu16(_mm_unpacklo_epi8(bytes, bytes), weights);  // pixels 0 and 1
    const __m128i second = _mm_mulhi_epu16(_mm_unpackhi_epi8(bytes, bytes), weights); // pixels 2 and 3
    // Terms 0 + 1 and 2 + 3 in the low half of each 32-bit lane, then their sum in the low quarter of each
    // 64-bit lane.
    const __m128i pairsFirst = _mm_adds_epi16(first, _mm_srli_epi32(first, 16));
    const __m128i pairsSecond = _mm_adds_epi16(second, _mm_srli_epi32(second, 16));
    const __m128i low = _mm_set_epi32(0, 0xFFFF, 0, 0xFFFF);
    const __m128i greysFirst = _mm_and_si128(_mm_adds_epi16(pairsFirst, _mm_srli_epi64(pairsFirst, 32)), low);
    const __m128i greysSecond =
        _mm_and_si128(_mm_adds_epi16(pairsSecond, _mm_srli_epi64(pairsSecond, 32)), low);
    // The greys are 0..0x7FFF: the signed packs keep them.
    const __m128i packed = _mm_packs_epi32(greysFirst, greysSecond); // g0 0 g1 0 g2 0 g3 0
    return _mm_packs_epi32(packed, packed);
}

inline __m128i colourWeightVector(const ColourState& state) {
    const auto w = [&](uint32_t c) { return static_cast<int16_t>(state.weights[c]); };
    return _mm_setr_epi16(w(0), w(1), w(2), w(3), w(0), w(1), w(2), w(3));
}

// ---- levels ----

// Grey curve set-up: the 64 pairs of the bent output curve in image 2, the input's inversion, low end and
// reciprocal range.
bool colourSetupGreyCurve(TexgenKernelJob* job, ColourState* state) {
    ColourLevels levels;
    TexgenImage* table = job->images[2];
    if (!colourReadLevels(job, &levels) || !colourImageHolds(table, kColourCurvePairs * 4)) {
        return false;
    }
    const float gamma = levelsGamma(levels.values[kLevelsMidtone][0]);
    const float outLow = levels.values[kLevelsOutputLow][0];
    const float outHigh = levels.values[kLevelsOutputHigh][0];
    auto* pairs = reinterpret_cast<uint32_t*>(table->pixels);
    uint32_t previous = static_cast<uint32_t>(truncateToInt(outLow * kLevelsGreyScale, 0, 0x7FFF));
    for (uint32_t i = 0; i < kColourCurvePairs; ++i) {
        const float t = std::pow(static_cast<float>(i + 1) / 64.0f, gamma);
        const auto u = static_cast<uint32_t>(
            truncateToInt((t * (outHigh - outLow) + outLow) * kLevelsGreyScale, 0, 0x7FFF));
        pairs[i] = previous | u << 16;
        previous = u;
    }
    float low = levels.values[kLevelsInputLow][0];
    float high = levels.values[kLevelsInputHigh][0];
    state->inputMask = 0;
    if (low > high) {
        state->inputMask = 0x7FFF;
        low = 1.0f - low;
        high = 1.0f - high;
    }
    const float range = high - low;
    state->inputLow = static_cast<uint32_t>(truncateToInt(low * kLevelsGreyScale, 0, 0x7FFF));
    state->inverseRange = 1.0f / (range > 0.0f ? range : kLevelsZeroRange);
    return true;
}

uint16_t colourGreyCurvePixel(const ColourState& state, const uint32_t* pairs, uint16_t v) {
    const int32_t shifted =
        static_cast<int32_t>((v ^ state.inputMask) & 0xFFFF) - static_cast<int32_t>(state.inputLow);
    const uint32_t d = shifted > 0 ? static_cast<uint32_t>(shifted) : 0;
    const auto x = static_cast<uint32_t>(
        truncateToInt(static_cast<float>(d) * state.inverseRange, 0, kColourCurveLimit));
    const uint32_t pair = pairs[x >> 9];
    const uint32_t fraction = (x & 0x1FF) << 6;
    const uint32_t value = ((pair & 0xFFFF) * (kColourCurveOne - fraction) + (pair >> 16) * fraction) >> 15;
    return static_cast<uint16_t>(value > 0x7FFF ? 0x7FFF : value);
}

// Colour curve set-up: per channel and byte value the bent output byte, in image 2 (channel c at 256 c).
bool colourSetupColourCurve(TexgenKernelJob* job, ColourState*) {
    ColourLevels levels;
    TexgenImage* table = job->images[2];
    if (!colourReadLevels(job, &levels) || !colourImageHolds(table, 4 * 256)) {
        return false;
    }
    for (uint32_t c = 0; c < 4; ++c) {
        const float gamma = levelsGamma(levels.values[kLevelsMidtone][c]);
        const float inLow = levels.values[kLevelsInputLow][c];
        float range = levels.values[kLevelsInputHigh][c] - inLow;
        range = range != 0.0f ? range : kLevelsZeroRange;
        const float outLow = levels.values[kLevelsOutputLow][c];
        const float outHigh = levels.values[kLevelsOutputHigh][c];
        for (uint32_t i = 0; i < 256; ++i) {
            const float x = colourUnit((static_cast<float>(i) / 255.0f - inLow) / range);
            const float y = std::pow(x, gamma);
            table->pixels[256 * c + i] =
                static_cast<uint8_t>(truncateToInt((y * (outHigh - outLow) + outLow) * 255.0f, 0, 255));
        }
    }
    return true;
}

// Grey linear set-up: the output line through the input's ends, its start and its clamp ends (scaled).
bool colourSetupGreyLinear(TexgenKernelJob* job, ColourState* state) {
    ColourLevels levels;
    if (!colourReadLevels(job, &levels)) {
        return false;
    }
    const float inLow = levels.values[kLevelsInputLow][0];
    const float inHigh = levels.values[kLevelsInputHigh][0];
    const float outLow = levels.values[kLevelsOutputLow][0];
    const float outHigh = levels.values[kLevelsOutputHigh][0];
    const bool ordinary = outHigh >= outLow;
    float range = ordinary ? inHigh - inLow : inLow - inHigh;
    range = range != 0.0f ? range : kLevelsZeroRange;
    state->lineStart = (ordinary ? inLow : inHigh) * kLevelsGreyScale;
    state->lineSlope = (ordinary ? outHigh - outLow : outLow - outHigh) / range;
    state->lineLow = (ordinary ? outLow : outHigh) * kLevelsGreyScale;
    state->lineHigh = (ordinary ? outHigh : outLow) * kLevelsGreyScale;
    return true;
}

uint16_t colourGreyLinearPixel(const ColourState& state, uint16_t v) {
    float out = (static_cast<float>(v) - state.lineStart) * state.lineSlope + state.lineLow;
    out = out < state.lineLow ? state.lineLow : (out > state.lineHigh ? state.lineHigh : out);
    return static_cast<uint16_t>(truncateToInt(out, 0, 0x7FFF));
}

uint8_t colourByteOf(float unit) {
    return static_cast<uint8_t>(truncateToInt(colourUnit(unit) * 255.0f + 0.5f, 0, 255));
}

// Colour linear set-up per channel: the input's lower end and byte range, the slope and base of the output.
bool colourSetupColourLinear(TexgenKernelJob* job, ColourState* state) {
    ColourLevels levels;
    if (!colourReadLevels(job, &levels)) {
        return false;
    }
    for (uint32_t c = 0; c < 4; ++c) {
        const float inLow = levels.values[kLevelsInputLow][c];
        const float inHigh = levels.values[kLevelsInputHigh][c];
        const bool reversed = inLow > inHigh;
        const float least = reversed ? inHigh : inLow;
        const float most = reversed ? inLow : inHigh;
        const uint32_t range = colourByteOf(most - least);
        state->channelLow[c] = colourByteOf(least);
        state->channelRange[c] = range > kColourMinimumByteRange ? range : kColourMinimumByteRange;
        const float start =
            reversed ? levels.values[kLevelsOutputHigh][c] : levels.values[kLevelsOutputLow][c];
        const float end = reversed ? levels.values[kLevelsOutputLow][c] : levels.values[kLevelsOutputHigh][c];
        state->channelSlope[c] = (end - start) * 255.0f / static_cast<float>(state->channelRange[c]);
        state->channelBase[c] = start * 255.0f;
    }
    return true;
}

uint8_t colourLinearChannel(const ColourState& state, uint32_t c, uint8_t v) {
    const int32_t shifted = static_cast<int32_t>(v) - static_cast<int32_t>(state.channelLow[c]);
    uint32_t d = shifted > 0 ? static_cast<uint32_t>(shifted) : 0;
    d = d < state.channelRange[c] ? d : state.channelRange[c];
    return static_cast<uint8_t>(
        truncateToInt(static_cast<float>(d) * state.channelSlope[c] + state.channelBase[c] + 0.5f, 0, 255));
}

template <typename Pixel> void colourEachGrey(const uint8_t* source, uint8_t* destination, Pixel&& pixel) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint16_t v;
        std::memcpy(&v, source + 2 * i, 2);
        const uint16_t out = pixel(v);
        std::memcpy(destination + 2 * i, &out, 2);
    }
}

} // namespace

float levelsGamma(float midtone) {
    const float offset = (midtone - kLevelsNeutralMidtone) * kLevelsGammaSlope;
    return midtone > kLevelsNeutralMidtone ? 1.0f + offset : 1.0f / (1.0f - offset);
}

void mapGreyToColour(TexgenKernelCall* call) {
    colourBlockKernel(
        call,
        [](TexgenKernelJob* job, ColourState*) {
            return colourImageHolds(job->images[3], kColourMapEntries * 4);
        },
        [](const ColourState&, const TexgenKernelJob* job, const uint8_t* source, uint8_t* destination) {
            colourMapThroughTable<uint32_t>(job, source, destination, [](uint32_t entry) { return entry; });
        });
}

void mapGreyToGrey(TexgenKernelCall* call) {
    colourBlockKernel(
        call,
        [](TexgenKernelJob* job, ColourState*) {
            return colourImageHolds(job->images[3], kColourMapEntries * 2);
        },
        [](const ColourState&, const TexgenKernelJob* job, const uint8_t* source, uint8_t* destination) {
            colourMapThroughTable<uint16_t>(job, source, destination,
                                            [](uint16_t entry) { return static_cast<uint16_t>(entry >> 1); });
        });
}

void expandGreyToColour(TexgenKernelCall* call) {
    colourBlockKernel(
        call, colourNoSetup,
        [](const ColourState&, const TexgenKernelJob*, const uint8_t* source, uint8_t* destination) {
            // Eight pixels at once: each value's (v >> 7) AND 0xFF as a byte, then g | g << 8 | g << 16 with
            // the opaque alpha byte, by interleaving the bytes with themselves and with 0xFF.
            const __m128i byteMask = _mm_set1_epi16(0xFF);
            const __m128i opaque = _mm_set1_epi8(static_cast<char>(kColourOpaque >> 24));
            for (uint32_t i = 0; i < kBlockPixels; i += 8) {
                const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * i));
                const __m128i greys = _mm_and_si128(_mm_srli_epi16(values, 7), byteMask);
                const __m128i bytes = _mm_packus_epi16(greys, greys);
                const __m128i doubled = _mm_unpacklo_epi8(bytes, bytes);
                const __m128i withAlpha = _mm_unpacklo_epi8(bytes, opaque);
                auto* out = reinterpret_cast<__m128i*>(destination + 4 * i);
                _mm_storeu_si128(out, _mm_unpacklo_epi16(doubled, withAlpha));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(doubled, withAlpha));
            }
        });
}

void weighGreyFromColour(TexgenKernelCall* call) {
    colourBlockKernel(
        call, colourSetupWeights,
        [](const ColourState& state, const TexgenKernelJob*, const uint8_t* source, uint8_t* destination) {
            const __m128i weights = colourWeightVector(state);
            for (uint32_t i = 0; i < kBlockPixels; i += 4) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + 2 * i),
                                 colourWeighedGreyFour(weights, source + 4 * i));
            }
        });
}

void weighGreyFromColourOverLevel(TexgenKernelCall* call) {
    colourBlockKernel(
        call, colourSetupWeights,
        [](const ColourState& state, const TexgenKernelJob*, const uint8_t* source, uint8_t* destination) {
            // Per four pixels: ((g + rounding) a) >> 16 + ((0xFFFF - a) level) >> 16 with a the alpha byte x
            // 257, as unsigned high halves (g + rounding and the sum fit 16 bits), then held to 0x7FFF.
            const __m128i weights = colourWeightVector(state);
            const __m128i rounding = _mm_set1_epi16(kColourOverLevelRounding);
            const __m128i level = _mm_set1_epi16(static_cast<int16_t>(state.level));
            const __m128i ones = _mm_set1_epi16(-1);
            const __m128i top = _mm_set1_epi16(0x7FFF);
            for (uint32_t i = 0; i < kBlockPixels; i += 4) {
                const __m128i g = colourWeighedGreyFour(weights, source + 4 * i);
                __m128i alpha =
                    _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i)), 24);
                alpha = _mm_packs_epi32(alpha, alpha); // four alpha bytes in 16-bit lanes
                alpha = _mm_or_si128(alpha, _mm_slli_epi16(alpha, 8));
                const __m128i value = _mm_add_epi16(_mm_mulhi_epu16(_mm_add_epi16(g, rounding), alpha),
                                                    _mm_mulhi_epu16(_mm_sub_epi16(ones, alpha), level));
                const __m128i held = _mm_sub_epi16(value, _mm_subs_epu16(value, top));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + 2 * i), held);
            }
        });
}

void levelsGreyCurve(TexgenKernelCall* call) {
    colourBlockKernel(call, colourSetupGreyCurve,
                      [](const ColourState& state, const TexgenKernelJob* job, const uint8_t* source,
                         uint8_t* destination) {
                          const auto* pairs = reinterpret_cast<const uint32_t*>(job->images[2]->pixels);
                          colourEachGrey(source, destination,
                                         [&](uint16_t v) { return colourGreyCurvePixel(state, pairs, v); });
                      });
}

void levelsColourCurve(TexgenKernelCall* call) {
    colourBlockKernel(
        call, colourSetupColourCurve,
        [](const ColourState&, const TexgenKernelJob* job, const uint8_t* source, uint8_t* destination) {
            const uint8_t* table = job->images[2]->pixels;
            for (uint32_t i = 0; i < 4 * kBlockPixels; ++i) {
                destination[i] = table[256 * (i & 3) + source[i]];
            }
        });
}

void levelsGreyLinear(TexgenKernelCall* call) {
    colourBlockKernel(
        call, colourSetupGreyLinear,
        [](const ColourState& state, const TexgenKernelJob*, const uint8_t* source, uint8_t* destination) {
            colourEachGrey(source, destination, [&](uint16_t v) { return colourGreyLinearPixel(state, v); });
        });
}

void levelsColourLinear(TexgenKernelCall* call) {
    colourBlockKernel(
        call, colourSetupColourLinear,
        [](const ColourState& state, const TexgenKernelJob*, const uint8_t* source, uint8_t* destination) {
            for (uint32_t i = 0; i < 4 * kBlockPixels; ++i) {
                destination[i] = colourLinearChannel(state, i & 3, source[i]);
            }
        });
}

} // namespace vireo
