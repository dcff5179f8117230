// The normal map, sharpen and channel merge kernels.

#include "proctex/kernels/NeighbourKernels.h"

#include "core/containers/NumericHelpers.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// The kernel state in the parameter area, written by the set-up call.
struct NeighbourState {
    // 1 holds the neighbour of an edge pixel at the edge, 0 wraps it round to the opposite side.
    uint32_t clampX;
    uint32_t clampY;
    float factors[4];     // normal map: x, y, z offset, x/y scale; sharpen grey: amounts x, y
    // Index 0 weighs the horizontal difference, index 1 the vertical one, here and in the shifts.
    int32_t mantissas[2]; // sharpen colour
    // Held to 0..16 by the set-up, which bounds the product in sharpenWeighColour.
    uint32_t shifts[2];
    // Each 0..7: bit 2 picks the source, bits 0-1 its channel.
    uint32_t selectors[4]; // merge
};
// The set-up clears and writes the whole struct in place, so a larger one would run past the end
// of the parameter words.
static_assert(sizeof(NeighbourState) <= (kKernelParamWords - kKernelStateWord) * 4,
              "fits the parameter area");

// The state lives inside the job, so what one set-up call writes is there for each later range or
// block call of the same job.
NeighbourState* neighbourState(TexgenKernelJob* job) {
    return reinterpret_cast<NeighbourState*>(job->params + kKernelStateWord);
}

// Takes the word's bits as a float without converting its value: 0x3F800000 gives 1.0.
float neighbourFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

// Decodes the same parameter words in each form the kernels here use, and each kernel then reads
// only its own fields. Words 0 to 3 have to lie below kKernelStateWord, since the state is cleared
// before they are read. It must run before any range or block work of the job.
void neighbourSetup(TexgenKernelJob* job) {
    NeighbourState* state = neighbourState(job);
    *state = {};
    state->clampX = (job->hint & kTileClampX) != 0 ? 1 : 0;
    state->clampY = (job->hint & kTileClampY) != 0 ? 1 : 0;
    for (uint32_t i = 0; i < 4; ++i) {
        state->factors[i] = neighbourFloat(job->params[i]);
        state->selectors[i] = job->params[i] & 7;
    }
    for (uint32_t i = 0; i < 2; ++i) {
        // The low half belongs to the horizontal difference, the high half to the vertical one,
        // both signed: 0xFFFF0100 gives 256 and -1.
        state->mantissas[i] = static_cast<int16_t>((job->params[0] >> (16 * i)) & 0xFFFF);
        // Halves are read unsigned, so a word half of 20 or of 0xFFFF both end up as a shift of
        // 16.
        const uint32_t shift = (job->params[1] >> (16 * i)) & 0xFFFF;
        state->shifts[i] = shift < 16 ? shift : 16;
    }
}

// The neighbour coordinate of c one step away (step -1 or +1) on an axis of the given size.
inline uint32_t neighbourAt(uint32_t c, int32_t step, uint32_t size, uint32_t clamp) {
    // Signed and wider than the coordinate, so that 0 - 1 is a true -1 and the clamp below can see
    // it.
    const int64_t n = int64_t(c) + step;
    if (clamp != 0) {
        return static_cast<uint32_t>(n < 0 ? 0 : (n >= int64_t(size) ? size - 1 : n));
    }
    // Works because sizes are powers of two: with size 256, -1 becomes 255 and 256 becomes 0. An
    // axis of size 1 gives 0.
    return static_cast<uint32_t>(n & (size - 1));
}

// (x, y) of pixel i of a 16 x 16 block: four tiles of 16 rows of 4 pixels.
inline void neighbourBlockPixel(uint32_t i, uint32_t* x, uint32_t* y) {
    *x = 4 * (i >> 6) + (i & 3);
    *y = (i & 63) >> 2;
}

// A source the block addresses of the destination can read: the destination's size, a working format.
bool neighbourSourceFits(const TexgenImage* source, const TexgenImage* destination, uint32_t format) {
    // Equal sizes let the callers use destination coordinates on the source without masking them;
    // only the neighbours need neighbourAt.
    return source->pixels != nullptr && source->log2Width == destination->log2Width &&
           source->log2Height == destination->log2Height &&
           (source->format & kTexFormatVariantKeyMask) == format;
}

// ---- normal map ----

void normalMapPixel(const NeighbourState& state, const TexgenImage* height, TexgenImage* destination,
                    uint32_t x, uint32_t y) {
    // Only the left and upper neighbours count. The slope vector (nx, ny, 1) is brought to unit
    // length, then scaled and offset into bytes.
    const uint32_t b = height->log2Width;
    const uint32_t width = 1u << b;
    const uint32_t rows = 1u << height->log2Height;
    const auto* heights = reinterpret_cast<const uint16_t*>(height->pixels);
    const int32_t h = heights[tiledPixelIndex(x, y, b)];
    const int32_t left = heights[tiledPixelIndex(neighbourAt(x, -1, width, state.clampX), y, b)];
    const int32_t up = heights[tiledPixelIndex(x, neighbourAt(y, -1, rows, state.clampY), b)];
    const float nx = static_cast<float>(h - left) * state.factors[0];
    const float ny = static_cast<float>(h - up) * state.factors[1];
    // The added 1 keeps the root at 1 or more, so flat ground divides by 1. With scale and z
    // offset both 127.5, a flat pixel gives 127, 127, 255.
    const float r = 1.0f / std::sqrt(nx * nx + ny * ny + 1.0f);
    const float scale = state.factors[3];
    uint8_t* out = destination->pixels + 4 * size_t(tiledPixelIndex(x, y, destination->log2Width));
    out[0] = static_cast<uint8_t>(truncateToInt(nx * r * scale + scale, 0, 255));
    out[1] = static_cast<uint8_t>(truncateToInt(ny * r * scale + scale, 0, 255));
    out[2] = static_cast<uint8_t>(truncateToInt(r * scale + state.factors[2], 0, 255));
    // The height itself goes to alpha, 15 bits cut to 8: 0x7FFF gives 255, 0x4000 gives 128.
    out[3] = static_cast<uint8_t>((h >> 7) & 0xFF);
}

// The four pixels of a tile row, x .. x + 3 (x a multiple of 4, whose heights and normals lie side by side
// in the tiled layout), in SSE2 lanes: the same single-precision steps as normalMapPixel in the same order,
// with the exact square root and division, so the same bytes.
void normalMapFour(const NeighbourState& state, const TexgenImage* height, TexgenImage* destination,
                   uint32_t x, uint32_t y) {
    const uint32_t b = height->log2Width;
    const uint32_t width = 1u << b;
    const uint32_t rows = 1u << height->log2Height;
    const auto* heights = reinterpret_cast<const uint16_t*>(height->pixels);
    // One 8-byte load from here covers the four heights, which holds only while x is a multiple of
    // 4. The row above has the same x, so it is contiguous too.
    const uint16_t* row = heights + tiledPixelIndex(x, y, b);
    const uint16_t* above = heights + tiledPixelIndex(x, neighbourAt(y, -1, rows, state.clampY), b);
    // The left neighbour of the first pixel lies in another tile, or is the pixel itself at a
    // clamped edge, so it needs its own lookup.
    const int32_t before = heights[tiledPixelIndex(neighbourAt(x, -1, width, state.clampX), y, b)];
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero widens the heights as unsigned values; the differences below can then
    // be negative without overflow.
    const __m128i h = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)), zero);
    const __m128i up = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above)), zero);
    // The left neighbours: the pixel before the row, then the row's first three.
    const __m128i left = _mm_or_si128(_mm_slli_si128(h, 4), _mm_cvtsi32_si128(before));
    const __m128 nx = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(h, left)), _mm_set1_ps(state.factors[0]));
    const __m128 ny = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(h, up)), _mm_set1_ps(state.factors[1]));
    const __m128 one = _mm_set1_ps(1.0f);
    // The sums keep the order of normalMapPixel, as float addition rounds differently when
    // regrouped. An approximate reciprocal root would also change some bytes.
    const __m128 r =
        _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), one)));
    const __m128 scale = _mm_set1_ps(state.factors[3]);
    // Truncated within 0..255: the maximum takes its second operand for not-a-number, which gives 0.
    const __m128 top = _mm_set1_ps(255.0f);
    auto channel = [&](__m128 v) {
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top));
    };
    const __m128i red = channel(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(nx, r), scale), scale));
    const __m128i green = channel(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(ny, r), scale), scale));
    const __m128i blue = channel(_mm_add_ps(_mm_mul_ps(r, scale), _mm_set1_ps(state.factors[2])));
    const __m128i alpha = _mm_and_si128(_mm_srli_epi32(h, 7), _mm_set1_epi32(0xFF));
    // Each channel is already within 0..255, so the shifted lanes don't overlap. Red sits in the
    // lowest byte and is therefore stored first.
    const __m128i pixels = _mm_or_si128(_mm_or_si128(red, _mm_slli_epi32(green, 8)),
                                        _mm_or_si128(_mm_slli_epi32(blue, 16), _mm_slli_epi32(alpha, 24)));
    uint8_t* out = destination->pixels + 4 * size_t(tiledPixelIndex(x, y, destination->log2Width));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
}

// A call may carry the set-up phase, the range phase or both, so the set-up comes first and the
// state is read only after it.
template <bool kFourAtOnce> void normalMapRange(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        neighbourSetup(job);
    }
    const TexgenImage* height = job->images[1];
    TexgenImage* destination = job->images[kKernelImageDestination];
    // The phase is tested first, so a call with set-up alone returns before it looks into either
    // image. A missing or unfit image leaves the destination as it was.
    if ((call->phase & kPhaseRange) == 0 || destination->pixels == nullptr ||
        !neighbourSourceFits(height, destination, kTexFormatGrey16)) {
        return;
    }
    const NeighbourState& state = *neighbourState(job);
    texgenForEachRangeBlock(call, [&](uint32_t column, uint32_t row) {
        for (uint32_t y = 16 * row; y < 16 * row + 16; ++y) {
            // Starting at a multiple of 16 and stepping by 4 keeps x on the tile row boundary that
            // normalMapFour needs.
            for (uint32_t x = 16 * column; x < 16 * column + 16; x += kFourAtOnce ? 4 : 1) {
                if constexpr (kFourAtOnce) {
                    normalMapFour(state, height, destination, x, y);
                } else {
                    normalMapPixel(state, height, destination, x, y);
                }
            }
        }
    });
}

// ---- sharpen ----

// A pixel's channels and the rounded-up means of its horizontal and vertical neighbours.
struct NeighbourMeans {
    // Grey fills entry 0 alone; the other entries stay zero.
    int32_t value[4];
    int32_t acrossMean[4];
    int32_t downMean[4];
};

// Pixel is the type of one channel: uint8_t with four channels for colour, uint16_t with one for
// grey.
template <typename Pixel>
NeighbourMeans sharpenMeans(const NeighbourState& state, const TexgenImage* source, uint32_t x, uint32_t y,
                            uint32_t channels) {
    const uint32_t b = source->log2Width;
    const uint32_t width = 1u << b;
    const uint32_t rows = 1u << source->log2Height;
    const auto* pixels = reinterpret_cast<const Pixel*>(source->pixels);
    auto at = [&](uint32_t px, uint32_t py, uint32_t c) {
        // The tiled index counts pixels, so it is multiplied by the channels before the channel is
        // added.
        return int32_t(pixels[channels * size_t(tiledPixelIndex(px, py, b)) + c]);
    };
    // At a clamped edge the pixel stands in for its missing neighbour, which halves the difference
    // there instead of removing it.
    const uint32_t left = neighbourAt(x, -1, width, state.clampX);
    const uint32_t right = neighbourAt(x, 1, width, state.clampX);
    const uint32_t up = neighbourAt(y, -1, rows, state.clampY);
    const uint32_t down = neighbourAt(y, 1, rows, state.clampY);
    NeighbourMeans means{};
    for (uint32_t c = 0; c < channels; ++c) {
        means.value[c] = at(x, y, c);
        // The added 1 rounds halves up: neighbours 10 and 13 give 24 >> 1 = 12. sharpenGreyFour
        // has to round the same way.
        means.acrossMean[c] = (at(left, y, c) + at(right, y, c) + 1) >> 1;
        means.downMean[c] = (at(x, up, c) + at(x, down, c) + 1) >> 1;
    }
    return means;
}

// Gives difference x 2^shift x mantissa / 65536, rounded down. Difference 10, shift 8 and mantissa
// 128 give 327680 >> 16 = 5; a tiny negative product still gives -1.
int32_t sharpenWeighColour(int32_t difference, uint32_t shift, int32_t mantissa) {
    // Multiplies by the power of two because the difference may be negative. The product stays
    // below 2^39 for byte channels, so 64 bits hold it and the result fits 32.
    const int64_t product = (int64_t(difference) * (int64_t(1) << shift)) * mantissa;
    return static_cast<int32_t>(product >> 16);
}

// Block work: the result goes to the block buffer, but the source is read from the whole image,
// since the neighbours of border pixels lie in other blocks.
template <bool kColour> void sharpen(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        neighbourSetup(job);
    }
    const TexgenImage* source = job->images[1];
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr ||
        !neighbourSourceFits(source, job->images[kKernelImageDestination],
                             kColour ? kTexFormatRgba8 : kTexFormatGrey16)) {
        return;
    }
    const NeighbourState& state = *neighbourState(job);
    uint8_t* destination = call->blockData[0];
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint32_t bx;
        uint32_t by;
        // i runs in the tiled order of the block buffer, so the coordinates are derived from it
        // and the output offset is simply i.
        neighbourBlockPixel(i, &bx, &by);
        const uint32_t x = 16 * call->blockColumn + bx;
        const uint32_t y = 16 * call->blockRow + by;
        if constexpr (kColour) {
            const NeighbourMeans m = sharpenMeans<uint8_t>(state, source, x, y, 4);
            for (uint32_t c = 0; c < 4; ++c) {
                const int32_t across =
                    sharpenWeighColour(m.value[c] - m.acrossMean[c], state.shifts[0], state.mantissas[0]);
                const int32_t down =
                    sharpenWeighColour(m.value[c] - m.downMean[c], state.shifts[1], state.mantissas[1]);
                const int64_t out = int64_t(m.value[c]) + across + down;
                destination[4 * i + c] = static_cast<uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
            }
        } else {
            const NeighbourMeans m = sharpenMeans<uint16_t>(state, source, x, y, 1);
            // Both weighted differences are added before the one truncation below. For value 1000,
            // means 900 and 1000 and amounts 0.5, the change is 50 and the pixel becomes 1050.
            const float change = static_cast<float>(m.value[0] - m.acrossMean[0]) * state.factors[0] +
                                 static_cast<float>(m.value[0] - m.downMean[0]) * state.factors[1];
            // The change can reach the ends of the 32-bit range, so the pixel is added in 64 bits.
            const int64_t out = int64_t(m.value[0]) + truncateToInt(change, -0x7FFFFFFF, 0x7FFFFFFF);
            const auto grey = static_cast<uint16_t>(out < 0 ? 0 : (out > 0x7FFF ? 0x7FFF : out));
            std::memcpy(destination + 2 * i, &grey, 2);
        }
    }
}

// Four grey pixels of a tile row, x .. x + 3 (x a multiple of 4), in SSE2 lanes: the same float steps as
// the pixel-by-pixel form. Changes beyond +-65536 are held there first (any of them takes the sum past
// 0..0x7FFF, as the full 32-bit truncation does) and a change that is not a number counts as 0.
__m128i sharpenGreyFour(const NeighbourState& state, const TexgenImage* source, uint32_t x, uint32_t y) {
    const uint32_t b = source->log2Width;
    const uint32_t width = 1u << b;
    const uint32_t rows = 1u << source->log2Height;
    const auto* pixels = reinterpret_cast<const uint16_t*>(source->pixels);
    const __m128i zero = _mm_setzero_si128();
    // Loads four neighbouring pixels of row py, widened to 32-bit lanes as unsigned values.
    auto rowOf = [&](uint32_t py) {
        return _mm_unpacklo_epi16(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + tiledPixelIndex(x, py, b))), zero);
    };
    const __m128i v = rowOf(y);
    const __m128i up = rowOf(neighbourAt(y, -1, rows, state.clampY));
    const __m128i down = rowOf(neighbourAt(y, 1, rows, state.clampY));
    const int32_t before = pixels[tiledPixelIndex(neighbourAt(x, -1, width, state.clampX), y, b)];
    // The right neighbour of the last of the four pixels, hence x + 3; like the left one it lies
    // outside this tile row.
    const int32_t after = pixels[tiledPixelIndex(neighbourAt(x + 3, 1, width, state.clampX), y, b)];
    const __m128i left = _mm_or_si128(_mm_slli_si128(v, 4), _mm_cvtsi32_si128(before));
    // Lanes are pixels 1, 2 and 3 of the row, then the one after it.
    const __m128i right = _mm_or_si128(_mm_srli_si128(v, 4), _mm_slli_si128(_mm_cvtsi32_si128(after), 12));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i acrossMean = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(left, right), one), 1);
    const __m128i downMean = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(up, down), one), 1);
    __m128 change =
        _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(v, acrossMean)), _mm_set1_ps(state.factors[0])),
                   _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(v, downMean)), _mm_set1_ps(state.factors[1])));
    // The comparison gives an all-zero mask for not-a-number lanes. It must come before the
    // limits, where the maximum would turn such a lane into -65536 and the pixel into 0.
    change = _mm_and_ps(change, _mm_cmpord_ps(change, change));
    // Without this, a change of 3e9 would convert to the most negative integer and give 0 instead
    // of 0x7FFF.
    change = _mm_min_ps(_mm_max_ps(change, _mm_set1_ps(-65536.0f)), _mm_set1_ps(65536.0f));
    __m128i out = _mm_add_epi32(v, _mm_cvttps_epi32(change));
    // Within 0..0x7FFF: the signed pack holds the sum to 16 bits, the maximum and minimum to the range.
    out = _mm_packs_epi32(out, out);
    out = _mm_min_epi16(_mm_max_epi16(out, zero), _mm_set1_epi16(0x7FFF));
    // The pack put the four pixels in both halves; the caller stores the low 8 bytes.
    return out;
}

// ---- merge ----

// The four channels of pixel i of a source block: a grey value v counts as v >> 7 in every channel.
inline void mergeSourcePixel(const uint8_t* block, bool grey, uint32_t i, uint8_t* channels) {
    if (grey) {
        uint16_t v;
        std::memcpy(&v, block + 2 * i, 2);
        // Drops the low 7 bits of a 15-bit grey, so 0x7FFF becomes 255.
        const auto g = static_cast<uint8_t>((v >> 7) & 0xFF);
        channels[0] = channels[1] = channels[2] = channels[3] = g;
        return;
    }
    std::memcpy(channels, block + 4 * i, 4);
}

// Compares only the bits under the mask, so other format bits don't matter.
bool mergeIsGrey(const TexgenImage* image) {
    return (image->format & kTexFormatVariantKeyMask) == kTexFormatGrey16;
}

bool mergeIsWorking(const TexgenImage* image) {
    const uint32_t key = image->format & kTexFormatVariantKeyMask;
    return key == kTexFormatGrey16 || key == kTexFormatRgba8;
}

} // namespace

// The four-lane form; it must give the same bytes as buildNormalMapPixelByPixel.
void buildNormalMap(TexgenKernelCall* call) {
    normalMapRange<true>(call);
}

void buildNormalMapPixelByPixel(TexgenKernelCall* call) {
    normalMapRange<false>(call);
}

// Follows the same steps as sharpen<false>, four pixels at a time, so a change to one has to be
// made in the other.
void sharpenGrey(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        neighbourSetup(job);
    }
    const TexgenImage* source = job->images[1];
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr ||
        !neighbourSourceFits(source, job->images[kKernelImageDestination], kTexFormatGrey16)) {
        return;
    }
    const NeighbourState& state = *neighbourState(job);
    // Four successive i form one tile row, so bx is 0, 4, 8 or 12 and the four results are stored
    // side by side.
    for (uint32_t i = 0; i < kBlockPixels; i += 4) {
        uint32_t bx;
        uint32_t by;
        neighbourBlockPixel(i, &bx, &by);
        const __m128i four =
            sharpenGreyFour(state, source, 16 * call->blockColumn + bx, 16 * call->blockRow + by);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(call->blockData[0] + 2 * i), four);
    }
}

void sharpenGreyPixelByPixel(TexgenKernelCall* call) {
    sharpen<false>(call);
}

void sharpenColour(TexgenKernelCall* call) {
    sharpen<true>(call);
}

void mergeChannels(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        neighbourSetup(job);
    }
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr) {
        return;
    }
    const NeighbourState& state = *neighbourState(job);
    const uint8_t* blocks[2] = {call->blockData[1], call->blockData[2]};
    // Reads both image entries, so each must point to an image even when no selector picks it.
    const bool grey[2] = {mergeIsGrey(job->images[1]), mergeIsGrey(job->images[2])};
    bool usable[2];
    for (uint32_t s = 0; s < 2; ++s) {
        const TexgenImage* image = job->images[1 + s];
        usable[s] = blocks[s] != nullptr && mergeIsWorking(image) &&
                    image->log2Width == job->images[kKernelImageDestination]->log2Width &&
                    image->log2Height == job->images[kKernelImageDestination]->log2Height;
    }
    // Only sources that a selector picks have to be usable. If one of those isn't, the whole block
    // is left unwritten.
    for (uint32_t selector : state.selectors) {
        if (!usable[selector >> 2]) {
            return;
        }
    }
    uint8_t* destination = call->blockData[0];
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        // Channels 0-3 come from the first source, 4-7 from the second. An unusable source stays
        // zero, and the check above ensures no selector reads it.
        uint8_t planes[8] = {};
        for (uint32_t s = 0; s < 2; ++s) {
            if (usable[s]) {
                mergeSourcePixel(blocks[s], grey[s], i, planes + 4 * s);
            }
        }
        for (uint32_t c = 0; c < 4; ++c) {
            // Selectors 4, 1, 2, 3 take the second source's channel 0 and the first source's
            // channels 1 to 3.
            destination[4 * i + c] = planes[state.selectors[c]];
        }
    }
}

} // namespace vireo
