// The block compression kernels: BC1 colour blocks from the quantised bounding box and its chosen diagonal,
// BC2 four-bit alphas, BC3 alpha blocks from the alpha range, and the two-channel blocks.
//
// The colour encoder takes the box corners at their nearest 5:6:5 codes, picks each pixel's index by squared
// error against the palette the decoder forms from those endpoints, then fits the endpoints to those indices
// by least squares once and keeps the fit where it lowers the error. (Corners moved outward, a palette of
// rounded thirds and a distance weighing green 1/2, red 1/4 and blue 1/8 of the absolute differences, with no
// fit, cost a third to a half more colour error than stb_dxt on photographs, noise and gradients.)

#include "proctex/kernels/CompressionKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace vireo {
namespace {

// ---- endpoints ----

// Bits of red, green and blue in a 5:6:5 endpoint.
constexpr uint32_t kCompressChannelBits[3] = {5, 6, 5};

inline uint32_t compressExpand5(uint32_t q) {
    return (q << 3) | (q >> 2);
}
inline uint32_t compressExpand6(uint32_t q) {
    return (q << 2) | (q >> 4);
}
inline uint32_t compressExpand(uint32_t q, uint32_t bits) {
    return bits == 5 ? compressExpand5(q) : compressExpand6(q);
}

// The two-thirds step of the block decoder for a channel span d (about 2d / 3).
constexpr uint32_t compressTwoThirds(uint32_t d) {
    uint32_t t1 = (d + 1) >> 1;
    uint32_t t2 = (t1 + 1) >> 1;
    uint32_t t3 = (d + t2 + 1) >> 1;
    uint32_t t4 = (t3 + 1) >> 1;
    return (d + t4 + 1) >> 1;
}

// The decoder's colour 2 of one channel: the interpolant nearer endpoint 0.
constexpr uint32_t compressInterpolantNearFirst(uint32_t e0, uint32_t e1) {
    uint32_t lo = e0 < e1 ? e0 : e1;
    uint32_t hi = e0 < e1 ? e1 : e0;
    uint32_t k = compressTwoThirds(hi - lo);
    return e0 >= e1 ? lo + k : hi - k;
}

// Solid-colour table of one bit depth: for each 8-bit value the endpoint codes whose one-third interpolant
// (colour 2 of the decoder) is closest, the smallest span winning ties.
struct CompressSolidEntry {
    uint8_t first;
    uint8_t second;
};
using CompressSolidTable = std::array<CompressSolidEntry, 256>;

CompressSolidTable compressBuildSolidTable(uint32_t bits) {
    CompressSolidTable table{};
    uint32_t levels = 1u << bits;
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t bestError = ~0u;
        uint32_t bestSpan = ~0u;
        for (uint32_t q0 = 0; q0 < levels; ++q0) {
            for (uint32_t q1 = 0; q1 < levels; ++q1) {
                uint32_t value =
                    compressInterpolantNearFirst(compressExpand(q0, bits), compressExpand(q1, bits));
                uint32_t error = value > v ? value - v : v - value;
                uint32_t span = q0 > q1 ? q0 - q1 : q1 - q0;
                if (error < bestError || (error == bestError && span < bestSpan)) {
                    bestError = error;
                    bestSpan = span;
                    table[v] = {static_cast<uint8_t>(q0), static_cast<uint8_t>(q1)};
                }
            }
        }
    }
    return table;
}

const CompressSolidTable& compressSolidTable5() {
    static const CompressSolidTable table = compressBuildSolidTable(5);
    return table;
}
const CompressSolidTable& compressSolidTable6() {
    static const CompressSolidTable table = compressBuildSolidTable(6);
    return table;
}

// The index of a solid block: colour 2, the one-third interpolant.
constexpr uint32_t kCompressSolidIndices = 0xAAAAAAAA;

// The code of a bit depth whose expanded value lies nearest each 8-bit value (the lower code on ties).
struct CompressNearestCodes {
    uint8_t code[2][256]; // [0] 5 bits, [1] 6 bits
};

constexpr CompressNearestCodes compressBuildNearestCodes() {
    CompressNearestCodes table{};
    for (uint32_t depth = 0; depth < 2; ++depth) {
        uint32_t bits = depth == 0 ? 5 : 6;
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t best = 0, bestError = ~0u;
            for (uint32_t q = 0; q < (1u << bits); ++q) {
                uint32_t e = bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4);
                uint32_t error = e > v ? e - v : v - e;
                if (error < bestError) {
                    bestError = error;
                    best = q;
                }
            }
            table.code[depth][v] = static_cast<uint8_t>(best);
        }
    }
    return table;
}

constexpr CompressNearestCodes kCompressNearestCodes = compressBuildNearestCodes();

inline uint32_t compressQuantiseNearest(uint32_t v, uint32_t bits) {
    return kCompressNearestCodes.code[bits == 5 ? 0 : 1][v];
}

inline uint32_t compressAverage(uint32_t a, uint32_t b) {
    return (a + b + 1) >> 1;
}

// Distance of a pixel to a palette colour: the squared error over red, green and blue.
inline uint32_t compressDistance(const uint8_t* p, const uint32_t* c) {
    int32_t dr = int32_t(p[0]) - int32_t(c[0]);
    int32_t dg = int32_t(p[1]) - int32_t(c[1]);
    int32_t db = int32_t(p[2]) - int32_t(c[2]);
    return uint32_t(dr * dr + dg * dg + db * db);
}

inline uint16_t compressPack565(uint32_t r5, uint32_t g6, uint32_t b5) {
    return static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5);
}

// Endpoint words and indices in the decoder's four-colour order: equal endpoints get indices 0, a first
// endpoint below the second is swapped with it and every index has its low bit flipped.
void compressWriteColourBlock(uint16_t c0, uint16_t c1, uint32_t indices, uint8_t* out) {
    if (c0 == c1) {
        indices = 0;
    } else if (c0 < c1) {
        std::swap(c0, c1);
        indices ^= 0x55555555;
    }
    std::memcpy(out, &c0, 2);
    std::memcpy(out + 2, &c1, 2);
    std::memcpy(out + 4, &indices, 4);
}

bool compressIsSolid(const uint8_t* pixels) {
    for (uint32_t n = 1; n < 16; ++n) {
        if (std::memcmp(pixels, pixels + n * 4, 4) != 0) {
            return false;
        }
    }
    return true;
}

// Per channel maximum and minimum of red, green and blue over the 16 pixels, with byte minimum and maximum
// over the four 16-byte groups.
void compressBoundingBox(const uint8_t* pixels, uint32_t* maxValue, uint32_t* minValue) {
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    __m128i low = high;
    for (uint32_t group = 1; group < 4; ++group) {
        __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + group * 16));
        high = _mm_max_epu8(high, px);
        low = _mm_min_epu8(low, px);
    }
    // Fold the four pixels of each register onto the first.
    high = _mm_max_epu8(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_epu8(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
    high = _mm_max_epu8(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(2, 3, 0, 1)));
    low = _mm_min_epu8(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
    auto highWord = uint32_t(_mm_cvtsi128_si32(high));
    auto lowWord = uint32_t(_mm_cvtsi128_si32(low));
    for (int c = 0; c < 3; ++c) {
        maxValue[c] = (highWord >> (8 * c)) & 0xFF;
        minValue[c] = (lowWord >> (8 * c)) & 0xFF;
    }
}

// Which corner each of red and green takes in endpoint 0 (blue takes the minimum): against blue when the
// deviations from the box centre say the channel falls as blue rises, with the least reliable of the three
// covariance signs replaced by the product of the other two.
void compressChooseDiagonal(const uint8_t* pixels, const uint32_t* maxCorner, const uint32_t* minCorner,
                            bool* redAgainst, bool* greenAgainst) {
    int32_t centre[3];
    for (int c = 0; c < 3; ++c) {
        centre[c] = int32_t(compressAverage(maxCorner[c], minCorner[c]));
    }
    int32_t cGR = 0, cGB = 0, cRB = 0;
    for (uint32_t n = 0; n < 16; ++n) {
        int32_t dR = pixels[n * 4 + 0] - centre[0];
        int32_t dG = pixels[n * 4 + 1] - centre[1];
        int32_t dB = pixels[n * 4 + 2] - centre[2];
        cGR += dG * dR;
        cGB += dG * dB;
        cRB += dR * dB;
    }
    *redAgainst = cRB < 0;
    *greenAgainst = cGB < 0;
    int64_t weightGR = std::abs(int64_t(8) * cGR);
    int64_t weightGB = std::abs(int64_t(4) * cGB);
    int64_t weightRB = std::abs(int64_t(2) * cRB);
    if (weightRB <= weightGR && weightRB <= weightGB) {
        *redAgainst = (cGB < 0) != (cGR < 0);
    } else if (weightGB <= weightGR) {
        *greenAgainst = (cRB < 0) != (cGR < 0);
    }
}

// The palette the decoder forms from two endpoint colours: the endpoints and their two interpolants.
void compressPalette(const uint32_t* first, const uint32_t* second, uint32_t palette[4][3]) {
    for (int c = 0; c < 3; ++c) {
        palette[0][c] = first[c];
        palette[1][c] = second[c];
        palette[2][c] = compressInterpolantNearFirst(first[c], second[c]);
        palette[3][c] = compressInterpolantNearFirst(second[c], first[c]);
    }
}

// Squared distances over red, green and blue of four pixels (one 16-byte group) to one palette colour given
// as 16-bit red, green, blue and 0 twice.
inline __m128i compressDistances4(__m128i low, __m128i high, __m128i colour) {
    const __m128i rgbMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    __m128i dLow = _mm_and_si128(_mm_sub_epi16(low, colour), rgbMask);
    __m128i dHigh = _mm_and_si128(_mm_sub_epi16(high, colour), rgbMask);
    __m128 sumsLow = _mm_castsi128_ps(_mm_madd_epi16(dLow, dLow));    // p0 r+g, p0 b, p1 r+g, p1 b
    __m128 sumsHigh = _mm_castsi128_ps(_mm_madd_epi16(dHigh, dHigh)); // p2, p3 likewise
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(sumsLow, sumsHigh, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(sumsLow, sumsHigh, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Where a < b per 32-bit lane, b; else a (the smaller, the first on ties).
inline __m128i compressMin32(__m128i a, __m128i b) {
    __m128i bSmaller = _mm_cmplt_epi32(b, a);
    return _mm_or_si128(_mm_and_si128(bSmaller, b), _mm_andnot_si128(bSmaller, a));
}
inline __m128i compressSelect32(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Four mask bits spread to the even bits of a byte.
constexpr uint8_t kCompressSpreadBits[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                             0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

// Each pixel's nearest palette entry (the pair 2-3 wins only when strictly closer, inside a pair the second
// only when strictly closer), four pixels at a time; the summed distance goes to error.
uint32_t compressChooseIndices(const uint8_t* pixels, const uint32_t palette[4][3], uint32_t* error) {
    __m128i colours[4];
    for (int i = 0; i < 4; ++i) {
        colours[i] = _mm_set_epi16(0, int16_t(palette[i][2]), int16_t(palette[i][1]), int16_t(palette[i][0]),
                                   0, int16_t(palette[i][2]), int16_t(palette[i][1]), int16_t(palette[i][0]));
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i errors = zero;
    uint32_t indices = 0;
    for (uint32_t group = 0; group < 4; ++group) {
        __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + group * 16));
        __m128i low = _mm_unpacklo_epi8(px, zero);
        __m128i high = _mm_unpackhi_epi8(px, zero);
        __m128i d0 = compressDistances4(low, high, colours[0]);
        __m128i d1 = compressDistances4(low, high, colours[1]);
        __m128i d2 = compressDistances4(low, high, colours[2]);
        __m128i d3 = compressDistances4(low, high, colours[3]);
        __m128i useThirds = _mm_cmplt_epi32(compressMin32(d2, d3), compressMin32(d0, d1));
        __m128i pickThree = _mm_cmplt_epi32(d3, d2);
        __m128i pickOne = _mm_cmplt_epi32(d1, d0);
        __m128i lowBit = compressSelect32(useThirds, pickThree, pickOne);
        __m128i chosen = compressSelect32(useThirds, compressSelect32(pickThree, d3, d2),
                                          compressSelect32(pickOne, d1, d0));
        errors = _mm_add_epi32(errors, chosen);
        uint32_t lowBits = kCompressSpreadBits[_mm_movemask_ps(_mm_castsi128_ps(lowBit))];
        uint32_t highBits = kCompressSpreadBits[_mm_movemask_ps(_mm_castsi128_ps(useThirds))];
        indices |= (lowBits | highBits << 1) << (8 * group);
    }
    errors = _mm_add_epi32(errors, _mm_shuffle_epi32(errors, _MM_SHUFFLE(1, 0, 3, 2)));
    errors = _mm_add_epi32(errors, _mm_shuffle_epi32(errors, _MM_SHUFFLE(2, 3, 0, 1)));
    *error = uint32_t(_mm_cvtsi128_si32(errors));
    return indices;
}

// One least-squares step: the endpoints that best fit the pixels for the chosen indices (entries 2 and 3 at
// a third of the way), at their nearest codes; taken, with new indices, only when the error drops.
void compressRefineEndpoints(const uint8_t* pixels, uint32_t indices, uint32_t error, uint32_t* code0,
                             uint32_t* code1, uint32_t* refinedIndices) {
    // Weights of endpoint 0 in thirds for each index.
    static const int32_t kFirstWeight[4] = {3, 0, 2, 1};
    int64_t aa = 0, bb = 0, ab = 0;
    int64_t ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
    for (uint32_t n = 0; n < 16; ++n) {
        int32_t a = kFirstWeight[(indices >> (2 * n)) & 3];
        int32_t b = 3 - a;
        aa += a * a, bb += b * b, ab += a * b;
        for (int c = 0; c < 3; ++c) {
            ax[c] += a * pixels[n * 4 + c];
            bx[c] += b * pixels[n * 4 + c];
        }
    }
    int64_t determinant = aa * bb - ab * ab;
    if (determinant == 0) {
        return;
    }
    uint32_t first[3], second[3], newCode0[3], newCode1[3];
    for (int c = 0; c < 3; ++c) {
        // Solved in thirds: e0 = 3 (bb ax - ab bx) / det, e1 = 3 (aa bx - ab ax) / det.
        double e0 = 3.0 * double(bb * ax[c] - ab * bx[c]) / double(determinant);
        double e1 = 3.0 * double(aa * bx[c] - ab * ax[c]) / double(determinant);
        auto first8 = uint32_t(std::clamp(int32_t(e0 + 0.5), 0, 255));
        auto second8 = uint32_t(std::clamp(int32_t(e1 + 0.5), 0, 255));
        newCode0[c] = compressQuantiseNearest(first8, kCompressChannelBits[c]);
        newCode1[c] = compressQuantiseNearest(second8, kCompressChannelBits[c]);
        first[c] = compressExpand(newCode0[c], kCompressChannelBits[c]);
        second[c] = compressExpand(newCode1[c], kCompressChannelBits[c]);
    }
    uint32_t palette[4][3];
    compressPalette(first, second, palette);
    uint32_t newError = 0;
    uint32_t newIndices = compressChooseIndices(pixels, palette, &newError);
    if (newError < error) {
        std::copy(newCode0, newCode0 + 3, code0);
        std::copy(newCode1, newCode1 + 3, code1);
        *refinedIndices = newIndices;
    }
}

} // namespace

void compressColourBlockBc1(const uint8_t* pixels, uint8_t* out) {
    if (compressIsSolid(pixels)) {
        const CompressSolidEntry& r = compressSolidTable5()[pixels[0]];
        const CompressSolidEntry& g = compressSolidTable6()[pixels[1]];
        const CompressSolidEntry& b = compressSolidTable5()[pixels[2]];
        compressWriteColourBlock(compressPack565(r.first, g.first, b.first),
                                 compressPack565(r.second, g.second, b.second), kCompressSolidIndices, out);
        return;
    }
    uint32_t maxValue[3], minValue[3];
    compressBoundingBox(pixels, maxValue, minValue);
    // The quantised corners A (max) and B (min): codes and their 8-bit values.
    uint32_t maxCode[3], minCode[3], maxCorner[3], minCorner[3];
    for (int c = 0; c < 3; ++c) {
        maxCode[c] = compressQuantiseNearest(maxValue[c], kCompressChannelBits[c]);
        minCode[c] = compressQuantiseNearest(minValue[c], kCompressChannelBits[c]);
        maxCorner[c] = compressExpand(maxCode[c], kCompressChannelBits[c]);
        minCorner[c] = compressExpand(minCode[c], kCompressChannelBits[c]);
    }
    bool redAgainst = false, greenAgainst = false;
    compressChooseDiagonal(pixels, maxCorner, minCorner, &redAgainst, &greenAgainst);
    bool takesMax[3] = {redAgainst, greenAgainst, false};
    uint32_t code0[3], code1[3], first[3], second[3];
    for (int c = 0; c < 3; ++c) {
        code0[c] = takesMax[c] ? maxCode[c] : minCode[c];
        code1[c] = takesMax[c] ? minCode[c] : maxCode[c];
        first[c] = takesMax[c] ? maxCorner[c] : minCorner[c];
        second[c] = takesMax[c] ? minCorner[c] : maxCorner[c];
    }
    // The decoder's own interpolants, so the index search sees the colours that will be decoded.
    uint32_t palette[4][3];
    compressPalette(first, second, palette);
    uint32_t error = 0;
    uint32_t indices = compressChooseIndices(pixels, palette, &error);
    compressRefineEndpoints(pixels, indices, error, code0, code1, &indices);
    compressWriteColourBlock(compressPack565(code0[0], code0[1], code0[2]),
                             compressPack565(code1[0], code1[1], code1[2]), indices, out);
}

void compressAlphaBlockBc3(const uint8_t* values, uint32_t stride, uint8_t* out) {
    int32_t a0 = 0, a1 = 255;
    for (uint32_t n = 0; n < 16; ++n) {
        a0 = std::max<int32_t>(a0, values[n * stride]);
        a1 = std::min<int32_t>(a1, values[n * stride]);
    }
    // The eight levels in index order: a0, a1, then from a0 towards a1 (as the decoder forms them).
    int32_t level[8] = {a0, a1};
    for (int32_t code = 2; code < 8; ++code) {
        level[code] = a0 + ((a1 - a0) * (code - 1)) / 7;
    }
    uint64_t bits = 0;
    for (uint32_t n = 0; n < 16 && a0 > a1; ++n) {
        int32_t v = values[n * stride];
        uint32_t best = 0;
        int32_t bestError = 256;
        for (uint32_t code = 0; code < 8; ++code) {
            int32_t error = std::abs(v - level[code]);
            if (error < bestError) {
                bestError = error;
                best = code;
            }
        }
        bits |= uint64_t(best) << (3 * n);
    }
    out[0] = static_cast<uint8_t>(a0);
    out[1] = static_cast<uint8_t>(a1);
    for (int i = 0; i < 6; ++i) {
        out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

namespace {

// The four-bit alphas of BC2: pixel 2k in the low nibble of byte k.
void compressAlphaBlockBc2(const uint8_t* pixels, uint8_t* out) {
    for (uint32_t k = 0; k < 8; ++k) {
        out[k] = static_cast<uint8_t>((pixels[(2 * k) * 4 + 3] >> 4) | (pixels[(2 * k + 1) * 4 + 3] & 0xF0));
    }
}

// Which block format a compression kernel writes.
enum class CompressFormat { kBc1, kBc2, kBc3, kTwoChannel };

void compressBlock(CompressFormat format, const uint8_t* pixels, uint8_t* out) {
    switch (format) {
    case CompressFormat::kBc1:
        compressColourBlockBc1(pixels, out);
        break;
    case CompressFormat::kBc2:
        compressAlphaBlockBc2(pixels, out);
        compressColourBlockBc1(pixels, out + 8);
        break;
    case CompressFormat::kBc3:
        compressAlphaBlockBc3(pixels + 3, 4, out);
        compressColourBlockBc1(pixels, out + 8);
        break;
    case CompressFormat::kTwoChannel:
        compressAlphaBlockBc3(pixels + 0, 4, out);
        compressAlphaBlockBc3(pixels + 1, 4, out + 8);
        break;
    }
}

// Walks the range: per 16 x 16 area, four steps of 4 rows, each four 4 x 4 blocks (one per tile, the 4
// consecutive rows of a tile being 64 consecutive bytes).
void compressRange(TexgenKernelCall* call, CompressFormat format) {
    if ((call->phase & kPhaseRange) == 0) {
        return;
    }
    const TexgenImage* destination = call->job->images[0];
    const TexgenImage* source = call->job->images[1];
    if (destination->pixels == nullptr || source->pixels == nullptr ||
        source->log2Width < kLog2MinImageSize || source->log2Height < kLog2MinImageSize) {
        return;
    }
    size_t blockBytes = format == CompressFormat::kBc1 ? 8 : 16;
    size_t blocksPerRow = size_t(1) << (source->log2Width - 2);
    texgenForEachRangeBlock(call, [&](uint32_t column, uint32_t row) {
        const uint8_t* area =
            source->pixels + (size_t(tiledBlockPixelIndex(column, row, source->log2Width)) << 2);
        for (uint32_t step = 0; step < 4; ++step) {
            uint8_t* out = destination->pixels + ((row * 4 + step) * blocksPerRow + column * 4) * blockBytes;
            for (uint32_t tile = 0; tile < 4; ++tile) {
                compressBlock(format, area + tile * 256 + step * 64, out + tile * blockBytes);
            }
        }
    });
}

} // namespace

void compressBlocksBc1(TexgenKernelCall* call) {
    compressRange(call, CompressFormat::kBc1);
}
void compressBlocksBc2(TexgenKernelCall* call) {
    compressRange(call, CompressFormat::kBc2);
}
void compressBlocksBc3(TexgenKernelCall* call) {
    compressRange(call, CompressFormat::kBc3);
}
void compressBlocksTwoChannel(TexgenKernelCall* call) {
    compressRange(call, CompressFormat::kTwoChannel);
}

} // namespace vireo
