// The pixel converter: channel moves, the row functions for copies, conversions and filtered scaling of
// packed layouts, and the row walk of convertPixels.

#include "gfx/images/PixelConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "core/log/Log.h"

namespace vireo {

namespace {

// ---- layouts and tables ----

struct ConverterLuminanceEntry {
    // One entry holds the three weighted contributions of a single byte value; the fourth byte
    // fills the entry up to four bytes.
    uint8_t blue, green, red, unused;
};

// Holds the products of every byte value with the three luminance weights, so that a pixel's
// luminance takes three lookups and two additions. Each product is truncated on its own, so the
// sum can fall slightly below the luminance computed in one step.
struct ConverterLuminanceTable {
    ConverterLuminanceEntry entries[256];
    ConverterLuminanceTable() {
        for (int i = 0; i < 256; ++i) {
            entries[i].blue = uint8_t(float(i) * kLuminanceWeightBlue);
            entries[i].green = uint8_t(float(i) * kLuminanceWeightGreen);
            entries[i].red = uint8_t(float(i) * kLuminanceWeightRed);
            entries[i].unused = 0;
        }
    }
};

const ConverterLuminanceTable& converterLuminanceTable() {
    // Built on the first call and shared afterwards; the language makes the initialisation of a
    // local static safe between threads.
    static const ConverterLuminanceTable table;
    return table;
}

// The seven layouts with fast paths, in the order a descriptor is matched against them.
enum ConverterWellKnown {
    kConverterL8,
    kConverterRgb332,
    kConverterRgb565,
    kConverterRgb888,
    kConverterArgb1555,
    kConverterArgb4444,
    kConverterArgb8888,
    kConverterWellKnownCount,
    kConverterNotWellKnown = -1
};

// The masks must stay in step with the enum and with the fast rows, which have these bit positions
// written into them. A descriptor that differs from all of these still converts and filters,
// through the general functions.
struct ConverterWellKnownTable {
    PixelFormatDescriptor layouts[kConverterWellKnownCount];
    ConverterWellKnownTable() {
        layouts[kConverterL8] = makeIntensityPixelFormatDescriptor(8, 0xFF, 0, kPixelPackedMasks);
        layouts[kConverterRgb332] = makePixelFormatDescriptor(8, 0xE0, 0x1C, 0x03, 0, kPixelPackedMasks);
        layouts[kConverterRgb565] =
            makePixelFormatDescriptor(16, 0xF800, 0x07E0, 0x001F, 0, kPixelPackedMasks);
        layouts[kConverterRgb888] =
            makePixelFormatDescriptor(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kPixelPackedMasks);
        layouts[kConverterArgb1555] =
            makePixelFormatDescriptor(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kPixelPackedMasks);
        layouts[kConverterArgb4444] =
            makePixelFormatDescriptor(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelPackedMasks);
        layouts[kConverterArgb8888] =
            makePixelFormatDescriptor(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, kPixelPackedMasks);
    }
};

// Returns the index of the equal layout, or kConverterNotWellKnown, which matches no case in the
// selection functions and so leads to the general path.
int converterFindWellKnown(const PixelFormatDescriptor& format) {
    static const ConverterWellKnownTable table;
    for (int i = 0; i < kConverterWellKnownCount; ++i)
        if (pixelFormatsEqual(table.layouts[i], format))
            return i;
    return kConverterNotWellKnown;
}

// ---- pixel reads and writes ----

template <int Bytes> inline uint32_t converterRead(const uint8_t* p) {
    // Two and four byte pixels are copied in the machine's own byte order, and memcpy allows any
    // alignment. Three byte pixels are assembled low byte first, so exactly three bytes are read
    // and the last pixel of a row does not reach past its end.
    if constexpr (Bytes == 1) {
        return p[0];
    } else if constexpr (Bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (Bytes == 3) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// The mirror of converterRead. Bits above the pixel's size are dropped, and the three byte case
// leaves the following byte alone.
template <int Bytes> inline void converterWrite(uint8_t* p, uint32_t v) {
    if constexpr (Bytes == 1) {
        p[0] = uint8_t(v);
    } else if constexpr (Bytes == 2) {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// ---- conversion rows ----

// Where the fast paths between well-known layouts differ from the general channel moves: the alpha of
// ARGB1555 and ARGB4444 is widened by repeating its bits.
enum ConverterAlphaRule {
    kConverterAlphaGeneral,
    kConverterAlpha1555To4444,
    kConverterAlpha1555To8888,
    kConverterAlpha4444To8888,
};

// Converts one pixel by moving each channel with its transfer and joining the results. The
// transfers must come from converterPrepareConversion; Rule is fixed at compile time, so the
// choice of alpha costs nothing per pixel.
template <bool IntensityDestination, ConverterAlphaRule Rule>
inline uint32_t converterConvertPixel(const PixelConverter& c, uint32_t v) {
    uint32_t alpha;
    // The general transfer would only align the top bits, turning the alpha bit 0x8000 into 0x8000
    // in ARGB4444, which is 8 of 15. The rule gives 0xF000, fully opaque.
    if constexpr (Rule == kConverterAlpha1555To4444)
        alpha = (v & 0x8000) ? 0xF000 : 0;
    else if constexpr (Rule == kConverterAlpha1555To8888)
        alpha = (v & 0x8000) ? 0xFF000000u : 0;
    else if constexpr (Rule == kConverterAlpha4444To8888)
        alpha = ((v >> 12) & 0xF) * 0x11u << 24;
    else
        alpha = applyChannelTransfer(c.alpha, v);
    if constexpr (IntensityDestination) {
        // For an intensity destination the three colour transfers were made towards 0xFF, so they
        // yield bytes here; luminanceTransfer then moves the sum to the destination's bits.
        const uint32_t lum =
            luminanceOfBytes(applyChannelTransfer(c.red, v), applyChannelTransfer(c.green, v),
                             applyChannelTransfer(c.blue, v));
        return applyChannelTransfer(c.luminanceTransfer, lum) | alpha | c.alphaFill;
    } else {
        return applyChannelTransfer(c.red, v) | applyChannelTransfer(c.green, v) |
               applyChannelTransfer(c.blue, v) | alpha | c.alphaFill;
    }
}

// Walks one destination row. When scaled, x is a 16.16 fixed point source column whose whole part
// picks the nearest pixel; otherwise source and destination columns match one to one.
template <int SourceBytes, int DestinationBytes, bool Scaled, bool IntensityDestination,
          ConverterAlphaRule Rule>
void converterConvertRow(const PixelConverter& c, const PixelRowJob& job) {
    uint8_t* out = job.destination;
    uint32_t x = job.xStart;
    for (int32_t k = 0; k < job.count; ++k, out += DestinationBytes) {
        const uint8_t* in;
        if constexpr (Scaled) {
            in = job.source + size_t(x >> 16) * SourceBytes;
            x += job.xStep;
        } else {
            in = job.source + size_t(k) * SourceBytes;
        }
        converterWrite<DestinationBytes>(
            out, converterConvertPixel<IntensityDestination, Rule>(c, converterRead<SourceBytes>(in)));
    }
}

// Nearest scaling within one layout: the bytes move unchanged, so no transfers are used and any
// packed layout of this size works.
template <int Bytes> void converterScaledCopyRow(const PixelConverter&, const PixelRowJob& job) {
    uint8_t* out = job.destination;
    uint32_t x = job.xStart;
    for (int32_t k = 0; k < job.count; ++k, out += Bytes, x += job.xStep)
        std::memcpy(out, job.source + size_t(x >> 16) * Bytes, Bytes);
}

// ---- filtered rows ----

template <int Bytes, bool Intensity>
void converterFilterRow(const PixelConverter& c, const PixelRowJob& job) {
    const ChannelTransfer* channels[4];
    int channelCount = 0;
    // An intensity layout has one value channel, filtered through luminanceTransfer; alpha is
    // added in both cases.
    if constexpr (Intensity) {
        channels[channelCount++] = &c.luminanceTransfer;
    } else {
        channels[channelCount++] = &c.red;
        channels[channelCount++] = &c.green;
        channels[channelCount++] = &c.blue;
    }
    channels[channelCount++] = &c.alpha;
    const uint32_t fy = job.yFraction;
    uint8_t* out = job.destination;
    uint32_t x = job.xStart;
    for (int32_t k = 0; k < job.count; ++k, out += Bytes, x += job.xStep) {
        const int32_t i = int32_t(x >> 16);
        // The right neighbour stops at the last column, which then blends with itself. Without the
        // limit the last destination pixels of an enlarged row would read beyond the source row.
        const int32_t right = std::min(i + 1, c.sourceLastColumn);
        const uint32_t fx = x & 0xFFFF;
        const uint32_t s00 = converterRead<Bytes>(job.source + size_t(i) * Bytes);
        const uint32_t s01 = converterRead<Bytes>(job.source + size_t(right) * Bytes);
        const uint32_t s10 = converterRead<Bytes>(job.nextSource + size_t(i) * Bytes);
        const uint32_t s11 = converterRead<Bytes>(job.nextSource + size_t(right) * Bytes);
        uint32_t result = 0;
        for (int ch = 0; ch < channelCount; ++ch) {
            const ChannelTransfer& t = *channels[ch];
            // The weights add up to 0x10000, so a fraction of 0 returns the left sample exactly.
            // Blending 10 and 20 at fx = 0x8000 gives (10 + 20) * 0x8000 >> 16 = 15.
            const uint64_t top = (uint64_t(unpackByteChannel(t, s00)) * (0x10000 - fx) +
                                  uint64_t(unpackByteChannel(t, s01)) * fx) >>
                                 16;
            const uint64_t bottom = (uint64_t(unpackByteChannel(t, s10)) * (0x10000 - fx) +
                                     uint64_t(unpackByteChannel(t, s11)) * fx) >>
                                    16;
            const uint32_t value = uint32_t((top * (0x10000 - fy) + bottom * fy) >> 16);
            result |= packByteChannel(t, value);
        }
        converterWrite<Bytes>(out, result);
    }
}

// ---- fast filtered rows ----

// The six well-known layouts filter with n-bit weights (the top n bits of the 16-bit fractions), two or
// more channels at a time: each layout spreads its channels into lanes of one 32-bit word, wide enough
// for a channel times 2^n, so that one multiply weighs them all and each lane truncates on its own.
// Each step truncates: first along x in both rows, then along y between the two results.
struct FilterLanesL8 {
    static constexpr int kWeightBits = 8;
    static constexpr int kBytes = 1;
    static uint32_t spread(uint32_t p) { return p & 0xFF; }
    static constexpr uint32_t kMask = 0xFF;
    static uint32_t gather(uint32_t v, uint32_t) { return v; }
};

struct FilterLanesRgb565 {
    // Five bits is the most this layout can take: green ends at bit 26, and its product with 32
    // ends at bit 31, the top of the word. Blue's product ends at bit 9, below red at 11, and
    // red's at bit 20, below green at 21.
    static constexpr int kWeightBits = 5;
    static constexpr int kBytes = 2;
    // Green in bits 21-26, red in 11-15, blue in 0-4.
    static constexpr uint32_t kMask = 0x07E0F81F;
    // The copy shifted up by 16 supplies green and the original supplies red and blue. Pure green
    // 0x07E0 becomes 0x07E00000, which gather folds back down.
    static uint32_t spread(uint32_t p) { return (p | p << 16) & kMask; }
    static uint32_t gather(uint32_t v, uint32_t) { return (v | v >> 16) & 0xFFFF; }
};

struct FilterLanesArgb1555 {
    static constexpr int kWeightBits = 5;
    static constexpr int kBytes = 2;
    // Green in bits 21-25, red in 10-14, blue in 0-4; the alpha bit is copied from the first sample.
    static constexpr uint32_t kMask = 0x03E07C1F;
    static uint32_t spread(uint32_t p) { return (p | p << 16) & kMask; }
    // A single alpha bit cannot be blended, so it follows the upper left sample whatever the
    // weights are; the colours are blended as usual.
    static uint32_t gather(uint32_t v, uint32_t first) { return ((v | v >> 16) & 0x7FFF) | (first & 0x8000); }
};

struct FilterLanesArgb4444 {
    static constexpr int kWeightBits = 4;
    static constexpr int kBytes = 2;
    // Blue, red, green and alpha in bytes 0, 1, 2 and 3 of the word.
    static constexpr uint32_t kMask = 0x0F0F0F0F;
    // Every nibble gets a byte of its own, so a channel times 16 still fits its lane and alpha is
    // blended with the colours. 0xF00F (alpha and blue full) spreads to 0x0F00000F.
    static uint32_t spread(uint32_t p) { return (p & 0x0F0F) | ((p >> 4) & 0x0F0F) << 16; }
    static uint32_t gather(uint32_t v, uint32_t) { return (v & 0x0F0F) | ((v >> 16) & 0x0F0F) << 4; }
};

// Blends all lanes of a and b at once; w runs from 0 to kOne - 1. The two weights add up to kOne,
// so no lane exceeds its largest value times kOne and none carries into the next. The shift leaves
// each lane's fraction in the gap below it, where the mask clears it. For L8, 10 and 20 at w = 128
// give (1280 + 2560) >> 8 = 15.
template <typename Lanes> inline uint32_t filterLerp(uint32_t a, uint32_t b, uint32_t w) {
    constexpr uint32_t kOne = 1u << Lanes::kWeightBits;
    return ((a * (kOne - w) + b * w) >> Lanes::kWeightBits) & Lanes::kMask;
}

// The bilinear row for layouts with a lane description: spread the four neighbours, blend across
// twice and down once, then gather. The truncation after each step makes the order part of the
// result, so swapping the axes could change the low bits.
template <typename Lanes> void converterFastFilterRow(const PixelConverter& c, const PixelRowJob& job) {
    // Keeps the top kWeightBits of a 16-bit fraction: with five bits, a fraction of 0x8000 becomes
    // 16 of 32.
    constexpr int kDrop = 16 - Lanes::kWeightBits;
    const uint32_t wy = job.yFraction >> kDrop;
    uint8_t* out = job.destination;
    uint32_t x = job.xStart;
    for (int32_t k = 0; k < job.count; ++k, out += Lanes::kBytes, x += job.xStep) {
        const int32_t i = int32_t(x >> 16);
        const int32_t right = std::min(i + 1, c.sourceLastColumn);
        const uint32_t wx = (x & 0xFFFF) >> kDrop;
        const uint32_t s00 = converterRead<Lanes::kBytes>(job.source + size_t(i) * Lanes::kBytes);
        const uint32_t s01 = converterRead<Lanes::kBytes>(job.source + size_t(right) * Lanes::kBytes);
        const uint32_t s10 = converterRead<Lanes::kBytes>(job.nextSource + size_t(i) * Lanes::kBytes);
        const uint32_t s11 = converterRead<Lanes::kBytes>(job.nextSource + size_t(right) * Lanes::kBytes);
        const uint32_t top = filterLerp<Lanes>(Lanes::spread(s00), Lanes::spread(s01), wx);
        const uint32_t bottom = filterLerp<Lanes>(Lanes::spread(s10), Lanes::spread(s11), wx);
        converterWrite<Lanes::kBytes>(out, Lanes::gather(filterLerp<Lanes>(top, bottom, wy), s00));
    }
}

// RGB888 and ARGB8888: bytes 0 and 2 in the lanes of 0x00FF00FF, bytes 1 and 3 in another word.
struct FilterLanesBytePairs {
    static constexpr int kWeightBits = 8;
    static constexpr uint32_t kMask = 0x00FF00FF;
};

#if defined(__SSE2__)
// Each byte the floor of the mean of a's and b's: filterLerp's value at a weight of one half.
inline __m128i converterFloorMean(__m128i a, __m128i b) {
    const __m128i low7 = _mm_set1_epi8(0x7F);
    return _mm_add_epi8(_mm_and_si128(a, b), _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), low7));
}

// The 2:1 case of a four-byte row, where every weight is one half: four destination pixels from eight
// source columns of both rows at a time, each byte the floor mean of the two columns' floor means (the
// general loop's value to the bit). Returns how many of the row's first pixels it wrote: the groups of four
// whose right columns lie inside the row.
int32_t converterHalveFourByteRow(const PixelConverter& c, const PixelRowJob& job) {
    constexpr uint32_t kHalf = 0x8000;
    // All three conditions are needed for weights of one half: a step of exactly two columns, a
    // start halfway between two columns, and a row fraction whose top eight bits are 0x80.
    // mapPixelAxis gives such a start, 0x8000, for a filtered 2:1 reduction. Otherwise 0 is
    // returned and the caller's next stage does the whole row.
    if (job.xStep != 2 * 0x10000 || (job.xStart & 0xFFFF) != kHalf || (job.yFraction >> 8) != (kHalf >> 8))
        return 0;
    const int32_t first = int32_t(job.xStart >> 16);
    // Pixel k reads columns first + 2k and first + 2k + 1.
    const int32_t inside = c.sourceLastColumn - first >= 1 ? (c.sourceLastColumn - first - 1) / 2 + 1 : 0;
    const int32_t groups = std::min(job.count, inside) / 4;
    const uint8_t* top = job.source + size_t(first) * 4;
    const uint8_t* bottom = job.nextSource + size_t(first) * 4;
    for (int32_t g = 0; g < groups; ++g) {
        // A group takes 8 source columns of 4 bytes, 32 bytes, and yields 16 destination bytes.
        const size_t at = size_t(g) * 32;
        const auto columns = [](const uint8_t* row) {
            const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
            const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)));
            // The float shuffles only move 32-bit pixels and do no arithmetic: even collects
            // columns 0, 2, 4 and 6 of the group and odd collects 1, 3, 5 and 7, so each lane
            // pairs the two neighbours of one destination pixel.
            const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            return converterFloorMean(even, odd);
        };
        // Across first and then down, truncating both times, in the order of the general loop. One
        // mean over all four samples would round differently.
        const __m128i mean = converterFloorMean(columns(top + at), columns(bottom + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(job.destination + size_t(g) * 16), mean);
    }
    return groups * 4;
}

// The weights of one destination pixel's two columns in 16-bit lanes: 256 - w in the first four, w in the
// last four.
inline __m128i converterColumnWeights(uint32_t w) {
    // Both weights are packed into the lowest two 16-bit lanes; the shuffles then repeat lane 0
    // and lane 1 four times each. A weight of 256 for w = 0 fits, because the lanes are 16 bits
    // wide.
    const __m128i pair = _mm_cvtsi32_si128(int((256 - w) | (w << 16)));
    return _mm_unpacklo_epi64(_mm_shufflelo_epi16(pair, 0x00), _mm_shufflelo_epi16(pair, 0x55));
}

// One row's two columns of a destination pixel blended across in 16-bit lanes (the first four lanes hold
// the four channels): (left (256 - w) + right w) >> 8, as filterLerp gives each channel.
inline __m128i converterBlendColumns(__m128i columns, __m128i weights) {
    // The largest sum is 255 * 256 = 65280, which fits an unsigned 16-bit lane, so the low halves
    // of the products are the whole products. The shift has to be the logical one, since sums
    // above 32767 would look negative to an arithmetic shift.
    const __m128i products = _mm_mullo_epi16(columns, weights);
    return _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
}

} // namespace

// Ready-made weights for one destination column. PixelRowJob::columns points to an array of these,
// indexed by destination pixel.
struct PixelFilterColumn {
    // 256 - w in the first four 16-bit lanes, w in the last four.
    __m128i weights;
};

namespace {

// Any other scale of a four-byte row: two destination pixels at a time, each channel in a 16-bit lane with
// the general loop's eight-bit weights and truncating steps (its bytes to the bit). Returns how many of
// the row's pixels from done on it wrote: those whose right column lies inside the row.
int32_t converterFilterFourByteRow(const PixelConverter& c, const PixelRowJob& job, int32_t done) {
    const __m128i zero = _mm_setzero_si128();
    const uint32_t wy = job.yFraction >> 8;
    // These are the weights of the upper and lower source rows, the same for the whole row; 256 -
    // wy can be 256, which a 16-bit lane holds.
    const __m128i upper = _mm_set1_epi16(short(256 - wy));
    const __m128i lower = _mm_set1_epi16(short(wy));
    // Continues at the position the earlier stage stopped at, so both stages sample the same
    // columns as one unbroken loop.
    uint32_t x = job.xStart + uint32_t(done) * job.xStep;
    int32_t k = done;
    for (; k + 2 <= job.count; k += 2, x += 2 * job.xStep) {
        const uint32_t x1 = x + job.xStep;
        const int32_t i0 = int32_t(x >> 16);
        const int32_t i1 = int32_t(x1 >> 16);
        // Only the second pixel needs the test, as its column is never left of the first one's.
        // Each load takes two neighbouring columns, so going on here would read past the last
        // column; the remaining pixels go to the caller's loop, which repeats the edge column.
        if (i1 + 1 > c.sourceLastColumn)
            break;
        // Loads columns i0 and i0 + 1 into the lower half and i1 and i1 + 1 into the upper half,
        // eight bytes each.
        const auto pairOf = [&](const uint8_t* row) {
            return _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(i0) * 4)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(i1) * 4)));
        };
        const __m128i top = pairOf(job.source);
        const __m128i bottom = pairOf(job.nextSource);
        // The table is indexed by k, the pixel's place in the full destination row, and not by its
        // distance from done. Without a table the same weights are worked out from the fraction.
        const __m128i w0 =
            job.columns != nullptr ? job.columns[k].weights : converterColumnWeights((x & 0xFFFF) >> 8);
        const __m128i w1 =
            job.columns != nullptr ? job.columns[k + 1].weights : converterColumnWeights((x1 & 0xFFFF) >> 8);
        // Unpacking against zero widens the bytes to 16-bit lanes, the lower half for the first
        // pixel and the upper half for the second. Each blend leaves its four channels in the low
        // lanes, and the two are joined for the blend down.
        const __m128i above = _mm_unpacklo_epi64(converterBlendColumns(_mm_unpacklo_epi8(top, zero), w0),
                                                 converterBlendColumns(_mm_unpackhi_epi8(top, zero), w1));
        const __m128i below = _mm_unpacklo_epi64(converterBlendColumns(_mm_unpacklo_epi8(bottom, zero), w0),
                                                 converterBlendColumns(_mm_unpackhi_epi8(bottom, zero), w1));
        const __m128i value =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(above, upper), _mm_mullo_epi16(below, lower)), 8);
        // The lanes are at most 255 here, so the saturating pack changes no value; only the low
        // eight bytes, two pixels, are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(job.destination + size_t(k) * 4),
                         _mm_packus_epi16(value, value));
    }
    return k - done;
}
#endif

// Filters RGB888 and ARGB8888 rows. With SSE2, four byte rows first go through the halving stage
// and then the two-pixel stage, each starting where the previous one stopped; the plain loop
// finishes the odd pixel and those at the right edge. All stages must give identical bytes, or a
// seam would show where one hands over to the next.
template <int Bytes> void converterFastFilterBytesRow(const PixelConverter& c, const PixelRowJob& job) {
    using Lanes = FilterLanesBytePairs;
    const uint32_t wy = job.yFraction >> 8;
    int32_t done = 0;
#if defined(__SSE2__)
    if constexpr (Bytes == 4) {
        done = converterHalveFourByteRow(c, job);
        done += converterFilterFourByteRow(c, job, done);
    }
#endif
    uint8_t* out = job.destination + size_t(done) * Bytes;
    uint32_t x = job.xStart + uint32_t(done) * job.xStep;
    for (int32_t k = done; k < job.count; ++k, out += Bytes, x += job.xStep) {
        const int32_t i = int32_t(x >> 16);
        const int32_t right = std::min(i + 1, c.sourceLastColumn);
        const uint32_t wx = (x & 0xFFFF) >> 8;
        const uint32_t s00 = converterRead<Bytes>(job.source + size_t(i) * Bytes);
        const uint32_t s01 = converterRead<Bytes>(job.source + size_t(right) * Bytes);
        const uint32_t s10 = converterRead<Bytes>(job.nextSource + size_t(i) * Bytes);
        const uint32_t s11 = converterRead<Bytes>(job.nextSource + size_t(right) * Bytes);
        // Bytes 0 and 2 are blended in one word and bytes 1 and 3, shifted down by 8, in another.
        // For a three byte pixel byte 3 is read as zero and stays zero.
        const uint32_t low =
            filterLerp<Lanes>(filterLerp<Lanes>(s00 & Lanes::kMask, s01 & Lanes::kMask, wx),
                              filterLerp<Lanes>(s10 & Lanes::kMask, s11 & Lanes::kMask, wx), wy);
        const uint32_t high =
            filterLerp<Lanes>(filterLerp<Lanes>(s00 >> 8 & Lanes::kMask, s01 >> 8 & Lanes::kMask, wx),
                              filterLerp<Lanes>(s10 >> 8 & Lanes::kMask, s11 >> 8 & Lanes::kMask, wx), wy);
        converterWrite<Bytes>(out, low | high << 8);
    }
}

// Expects the index from converterFindWellKnown. A null answer is not an error here:
// converterPrepareFilter then picks the general filter.
PixelConverter::RowFunction converterPickFastFilterRow(int wellKnown) {
    switch (wellKnown) {
    case kConverterL8:
        return &converterFastFilterRow<FilterLanesL8>;
    case kConverterRgb565:
        return &converterFastFilterRow<FilterLanesRgb565>;
    case kConverterRgb888:
        return &converterFastFilterBytesRow<3>;
    case kConverterArgb1555:
        return &converterFastFilterRow<FilterLanesArgb1555>;
    case kConverterArgb4444:
        return &converterFastFilterRow<FilterLanesArgb4444>;
    case kConverterArgb8888:
        return &converterFastFilterBytesRow<4>;
    default:
        return nullptr; // RGB332 and every other layout: the general filter
    }
}

// ---- choosing a row function ----

template <int SourceBytes, int DestinationBytes, bool Scaled, bool Intensity>
PixelConverter::RowFunction converterPickRule(ConverterAlphaRule rule) {
    switch (rule) {
    case kConverterAlpha1555To4444:
        return &converterConvertRow<SourceBytes, DestinationBytes, Scaled, Intensity,
                                    kConverterAlpha1555To4444>;
    case kConverterAlpha1555To8888:
        return &converterConvertRow<SourceBytes, DestinationBytes, Scaled, Intensity,
                                    kConverterAlpha1555To8888>;
    case kConverterAlpha4444To8888:
        return &converterConvertRow<SourceBytes, DestinationBytes, Scaled, Intensity,
                                    kConverterAlpha4444To8888>;
    default:
        return &converterConvertRow<SourceBytes, DestinationBytes, Scaled, Intensity, kConverterAlphaGeneral>;
    }
}

template <int SourceBytes, int DestinationBytes>
PixelConverter::RowFunction converterPickConvert(bool scaled, bool intensity, ConverterAlphaRule rule) {
    if (scaled)
        return intensity ? converterPickRule<SourceBytes, DestinationBytes, true, true>(rule)
                         : converterPickRule<SourceBytes, DestinationBytes, true, false>(rule);
    return intensity ? converterPickRule<SourceBytes, DestinationBytes, false, true>(rule)
                     : converterPickRule<SourceBytes, DestinationBytes, false, false>(rule);
}

template <int SourceBytes>
PixelConverter::RowFunction converterPickDestination(int destinationBytes, bool scaled, bool intensity,
                                                     ConverterAlphaRule rule) {
    switch (destinationBytes) {
    case 1:
        return converterPickConvert<SourceBytes, 1>(scaled, intensity, rule);
    case 2:
        return converterPickConvert<SourceBytes, 2>(scaled, intensity, rule);
    case 3:
        return converterPickConvert<SourceBytes, 3>(scaled, intensity, rule);
    case 4:
        return converterPickConvert<SourceBytes, 4>(scaled, intensity, rule);
    default:
        // A null row function marks an unsupported size; convertPixels checks for it and leaves
        // the destination as it is.
        return nullptr;
    }
}

PixelConverter::RowFunction converterPickConvertRow(int sourceBytes, int destinationBytes, bool scaled,
                                                    bool intensity, ConverterAlphaRule rule) {
    switch (sourceBytes) {
    case 1:
        return converterPickDestination<1>(destinationBytes, scaled, intensity, rule);
    case 2:
        return converterPickDestination<2>(destinationBytes, scaled, intensity, rule);
    case 3:
        return converterPickDestination<3>(destinationBytes, scaled, intensity, rule);
    case 4:
        return converterPickDestination<4>(destinationBytes, scaled, intensity, rule);
    default:
        return nullptr;
    }
}

PixelConverter::RowFunction converterPickCopyRow(int bytes) {
    switch (bytes) {
    case 1:
        return &converterScaledCopyRow<1>;
    case 2:
        return &converterScaledCopyRow<2>;
    case 3:
        return &converterScaledCopyRow<3>;
    case 4:
        return &converterScaledCopyRow<4>;
    default:
        return nullptr;
    }
}

PixelConverter::RowFunction converterPickFilterRow(int bytes, bool intensity) {
    switch (bytes) {
    case 1:
        return intensity ? &converterFilterRow<1, true> : &converterFilterRow<1, false>;
    case 2:
        return intensity ? &converterFilterRow<2, true> : &converterFilterRow<2, false>;
    case 3:
        return intensity ? &converterFilterRow<3, true> : &converterFilterRow<3, false>;
    case 4:
        return intensity ? &converterFilterRow<4, true> : &converterFilterRow<4, false>;
    default:
        return nullptr;
    }
}

// The destination comes first in the arguments. Only these three pairs widen alpha by a special
// rule; the opposite directions narrow it, where the general transfer keeps the top bits.
ConverterAlphaRule converterAlphaRuleFor(int destination, int source) {
    if (source == kConverterArgb1555 && destination == kConverterArgb4444)
        return kConverterAlpha1555To4444;
    if (source == kConverterArgb1555 && destination == kConverterArgb8888)
        return kConverterAlpha1555To8888;
    if (source == kConverterArgb4444 && destination == kConverterArgb8888)
        return kConverterAlpha4444To8888;
    return kConverterAlphaGeneral;
}

// Sets up the transfers and the row function for two differing layouts. Colours are moved with
// their top bits aligned and are not widened by repetition: white in RGB565 becomes 0xF8, 0xFC,
// 0xF8 in RGB888.
void converterPrepareConversion(PixelConverter& c) {
    const PixelFormatDescriptor& d = c.destinationFormat;
    const PixelFormatDescriptor& s = c.sourceFormat;
    const bool sourceIntensity = (s.layout & kPixelIntensityOnly) != 0;
    const bool destinationIntensity = (d.layout & kPixelIntensityOnly) != 0;
    // An intensity layout keeps its value in blueMask, so that mask feeds all three colours. L8 to
    // ARGB8888 copies 0x80 into each colour and, with the alpha fill, gives 0xFF808080.
    const uint32_t sourceRed = sourceIntensity ? s.blueMask : s.redMask;
    const uint32_t sourceGreen = sourceIntensity ? s.blueMask : s.greenMask;
    const uint32_t sourceBlue = s.blueMask;
    if (destinationIntensity) {
        // Colours are brought to bytes first because the luminance table is indexed by bytes; the
        // second move, from 0xFF to the destination's mask, follows after the sum.
        c.red = makeChannelTransfer(sourceRed, 0xFF);
        c.green = makeChannelTransfer(sourceGreen, 0xFF);
        c.blue = makeChannelTransfer(sourceBlue, 0xFF);
        c.luminanceTransfer = makeChannelTransfer(0xFF, d.blueMask);
    } else {
        c.red = makeChannelTransfer(sourceRed, d.redMask);
        c.green = makeChannelTransfer(sourceGreen, d.greenMask);
        c.blue = makeChannelTransfer(sourceBlue, d.blueMask);
    }
    c.alpha = makeChannelTransfer(s.alphaMask, d.alphaMask);
    // A source without alpha counts as opaque: every alpha bit of the destination is set. When the
    // source has alpha the fill is 0, so it can be joined to each pixel without a test.
    c.alphaFill = s.alphaMask == 0 ? d.alphaMask : 0;
    const ConverterAlphaRule rule =
        converterAlphaRuleFor(converterFindWellKnown(d), converterFindWellKnown(s));
    c.rowFunction = converterPickConvertRow(pixelBytesPerPixel(s), pixelBytesPerPixel(d),
                                            (c.mode & kPixelConvertScale) != 0, destinationIntensity, rule);
}

// Filtering works within one layout, so the source format describes both sides. The byte transfers
// are set for every layout, but of the functions chosen below only the general filter reads them.
void converterPrepareFilter(PixelConverter& c) {
    const PixelFormatDescriptor& f = c.sourceFormat;
    const bool intensity = (f.layout & kPixelIntensityOnly) != 0;
    if (intensity) {
        c.luminanceTransfer = makeByteChannelTransfer(f.blueMask);
    } else {
        c.red = makeByteChannelTransfer(f.redMask);
        c.green = makeByteChannelTransfer(f.greenMask);
        c.blue = makeByteChannelTransfer(f.blueMask);
    }
    c.alpha = makeByteChannelTransfer(f.alphaMask);
    c.rowFunction = converterPickFastFilterRow(converterFindWellKnown(f));
    if (c.rowFunction == nullptr)
        c.rowFunction = converterPickFilterRow(pixelBytesPerPixel(f), intensity);
}

// ---- the row walk ----

void converterCopyRows(PixelSurface& destination, const PixelSurface& source) {
    const int32_t rows = std::min(destination.height, source.height);
    const size_t bytes =
        size_t(std::min(destination.width, source.width)) * size_t(pixelBytesPerPixel(source.format));
    for (int32_t y = 0; y < rows; ++y)
        std::memmove(destination.data + ptrdiff_t(y) * destination.pitch,
                     source.data + ptrdiff_t(y) * source.pitch, bytes);
}

// Converts the top left area common to both surfaces, one row at a time. Only the unscaled
// conversion functions come here, and they need no column positions beyond the count.
void converterRunUnscaled(const PixelConverter& c, PixelSurface& destination, const PixelSurface& source) {
    PixelRowJob job{};
    job.count = std::min(destination.width, source.width);
    job.xStep = 0x10000;
    const int32_t rows = std::min(destination.height, source.height);
    for (int32_t y = 0; y < rows; ++y) {
        job.destination = destination.data + ptrdiff_t(y) * destination.pitch;
        job.source = source.data + ptrdiff_t(y) * source.pitch;
        job.nextSource = job.source;
        c.rowFunction(c, job);
    }
}

// Fills the whole destination, stepping through the source in 16.16 fixed point on both axes. The
// filter bit of the prepared mode picks the mapping, so it has to agree with the chosen row
// function: a conversion that scales has the bit cleared and uses the nearest mapping.
void converterRunScaled(const PixelConverter& c, PixelSurface& destination, const PixelSurface& source) {
    const bool filtered = (c.mode & kPixelConvertFilter) != 0;
    const PixelAxisMapping across = mapPixelAxis(source.width, destination.width, filtered);
    const PixelAxisMapping down = mapPixelAxis(source.height, destination.height, filtered);
    PixelRowJob job{};
    job.count = destination.width;
    job.xStart = across.start;
    job.xStep = across.step;
#if defined(__SSE2__)
    // The four-byte filter reads each column's weights from a table made once for every row.
    thread_local std::vector<PixelFilterColumn> columns;
    // For every other row function job.columns stays null; the comparison with the function
    // pointer keeps the table from being built where nothing reads it.
    if (filtered && c.rowFunction == &converterFastFilterBytesRow<4>) {
        columns.resize(size_t(destination.width));
        uint32_t x = across.start;
        for (size_t k = 0; k < columns.size(); ++k, x += across.step)
            columns[k] = PixelFilterColumn{converterColumnWeights((x & 0xFFFF) >> 8)};
        job.columns = columns.data();
    }
#endif
    uint32_t y = down.start;
    for (int32_t j = 0; j < destination.height; ++j, y += down.step) {
        // The row is held to the last one, and below it the last row serves as its own lower
        // neighbour, so nextSource always points to an existing row.
        const int32_t row = std::min(int32_t(y >> 16), source.height - 1);
        job.source = source.data + ptrdiff_t(row) * source.pitch;
        job.nextSource = row + 1 < source.height ? job.source + source.pitch : job.source;
        job.yFraction = y & 0xFFFF;
        job.destination = destination.data + ptrdiff_t(j) * destination.pitch;
        c.rowFunction(c, job);
    }
}

} // namespace

// ---- public entry points ----

ChannelTransfer makeChannelTransfer(uint32_t sourceMask, uint32_t destinationMask) {
    // A channel missing on either side gets a mask of 0 and so contributes nothing to the pixel.
    if (sourceMask == 0 || destinationMask == 0)
        return ChannelTransfer{0, 0, 0};
    const int32_t d = highestSetBit(destinationMask) - highestSetBit(sourceMask);
    if (d > 0)
        return ChannelTransfer{d, 0, (sourceMask << d) & destinationMask};
    return ChannelTransfer{0, -d, (sourceMask >> -d) & destinationMask};
}

ChannelTransfer makeByteChannelTransfer(uint32_t mask) {
    if (mask == 0)
        return ChannelTransfer{0, 32, 0};
    const int32_t t = highestSetBit(mask);
    ChannelTransfer transfer{};
    // Bit 7 is the target for the channel's top bit, so channels ending below it move up and the
    // others move down.
    if (t < 7) {
        transfer.leftShift = 7 - t;
        transfer.rightShift = 0;
    } else {
        transfer.leftShift = 0;
        transfer.rightShift = t - 7;
    }
    // This mask is in the pixel's own position, before any shift, and keeps at most the channel's
    // top eight bits. Green in RGB565 (0x07E0, top bit 10) gets a right shift of 3 and the mask
    // 0x07E0 & 0x07F8 = 0x07E0, so its full value is 0xFC.
    transfer.mask = mask & ((0xFFu >> transfer.leftShift) << transfer.rightShift);
    return transfer;
}

// Gives the start and step of a walk along one axis in 16.16 fixed point. Both sizes must be at
// least 1, which convertPixels ensures. The whole part has 16 bits, so positions reach column
// 65535 at most.
PixelAxisMapping mapPixelAxis(int32_t sourceSize, int32_t destinationSize, bool filtered) {
    const uint64_t source = uint64_t(sourceSize) << 16;
    // Nearest: samples are taken at the middle of each destination pixel, half a step in. From 2
    // to 4 pixels the step is 0x8000 and the start 0x4000, giving 0.25, 0.75, 1.25 and 1.75, or
    // columns 0, 0, 1 and 1.
    if (!filtered)
        return PixelAxisMapping{uint32_t((source / uint64_t(destinationSize)) >> 1),
                                uint32_t(source / uint64_t(destinationSize))};
    if (destinationSize < sourceSize) {
        const uint32_t step = uint32_t(source / uint64_t(destinationSize));
        // Filtered reduction lines up pixel centres; the half taken off accounts for texel k lying
        // at position k in the filter. From 4 to 2 the step is 2.0 and the start 0.5, so the pairs
        // 0-1 and 2-3 are averaged. The step is above 1.0 here, so the start is not negative.
        return PixelAxisMapping{step / 2 - 0x8000, step};
    }
    // Filtered enlargement, or an axis of equal size, places the first and last pixels on the
    // first and last source pixels: from 2 to 5 the step is 1 / 4, reaching 0, 0.25, 0.5, 0.75 and
    // 1. The divisor of at least 1 covers a destination of one pixel, whose source is then also
    // one pixel and whose step is 0.
    const int32_t divisor = destinationSize - 1 > 0 ? destinationSize - 1 : 1;
    return PixelAxisMapping{0, uint32_t((source - 0x10000) / uint64_t(divisor))};
}

uint32_t luminanceOfBytes(uint32_t red, uint32_t green, uint32_t blue) {
    const ConverterLuminanceTable& table = converterLuminanceTable();
    // Only the low byte of each argument counts, which also keeps the lookups inside the 256
    // entries.
    return uint32_t(table.entries[red & 0xFF].red) + table.entries[green & 0xFF].green +
           table.entries[blue & 0xFF].blue;
}

// Resets the whole converter and then chooses the row function; rowFunction stays null when the
// layouts or the mode are not supported, so callers must test it. Fields set before this call are
// lost.
void PixelConverter::prepare(const PixelFormatDescriptor& destination, const PixelFormatDescriptor& source,
                             uint32_t requestedMode) {
    *this = PixelConverter{};
    // Rounded down to whole bytes, so a layout of fewer than 8 bits counts as 0 and is refused
    // below.
    const int32_t destinationBits = pixelBitsPerPixel(destination) & ~7;
    const int32_t sourceBits = pixelBitsPerPixel(source) & ~7;
    if (destinationBits > 32 || sourceBits > 32 || destinationBits == 0 || sourceBits == 0)
        return;
    mode = requestedMode;
    destinationFormat = destination;
    sourceFormat = source;
    // The order sets the precedence: scaling alone copies pixels, any change of layout selects a
    // conversion (scaled or not), and the filter is reached only when the layouts are equal.
    if (mode == kPixelConvertScale)
        rowFunction = converterPickCopyRow(pixelBytesPerPixel(source));
    else if (mode & kPixelConvertLayouts)
        converterPrepareConversion(*this);
    else if (mode == (kPixelConvertScale | kPixelConvertFilter))
        converterPrepareFilter(*this);
}

// Works out which steps are needed and takes the simplest path that covers them: a row copy, the
// float converter, or a prepared row function run over the surfaces. Empty surfaces and null data
// are ignored without a report.
void convertPixels(PixelSurface& destination, const PixelSurface& source, int32_t scaleMode) {
    converterLuminanceTable();
    if (destination.width <= 0 || destination.height <= 0 || source.width <= 0 || source.height <= 0 ||
        destination.data == nullptr || source.data == nullptr)
        return;
    const bool sizesDiffer = destination.width != source.width || destination.height != source.height;
    uint32_t need = pixelFormatsDiffer(destination.format, source.format) ? kPixelConvertLayouts : 0;
    // Scaling is requested only when the sizes differ. With any other scale mode, surfaces of
    // different sizes are handled over their common top left area.
    if (scaleMode == kPixelScaleNearest && sizesDiffer)
        need |= kPixelConvertScale;
    if (scaleMode == kPixelScaleFiltered && sizesDiffer)
        need |= kPixelConvertScale | kPixelConvertFilter;
    // Tested before the packed layout check, so equal layouts that are not packed masks are also
    // copied directly when no scaling is needed.
    if (need == 0) {
        converterCopyRows(destination, source);
        return;
    }
    if (!(destination.format.layout & kPixelPackedMasks) || !(source.format.layout & kPixelPackedMasks)) {
        convertFloatPixels(destination, source, scaleMode);
        return;
    }
    // A change of layout cannot be combined with filtering here, so a filtered request falls back
    // to nearest sampling. To get both, a caller has to filter and convert in two calls.
    if (need & kPixelConvertLayouts)
        need &= ~kPixelConvertFilter;
    PixelConverter converter;
    converter.prepare(destination.format, source.format, need);
    if (converter.rowFunction == nullptr)
        return;
    // Set after prepare, which would otherwise reset it; the filter rows rely on it to stay inside
    // the source row.
    converter.sourceLastColumn = source.width - 1;
    if (need & kPixelConvertScale)
        converterRunScaled(converter, destination, source);
    else
        converterRunUnscaled(converter, destination, source);
}

} // namespace vireo
