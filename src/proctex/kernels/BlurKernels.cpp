// The vertical box blurs and the slanted blurs. Every kernel walks whole tile columns of 4 pixels down all
// rows of the image: the tiled layout keeps such a column at a constant stride within a band, so a running
// window sum costs the same per pixel whatever the radius.

#include "proctex/kernels/BlurKernels.h"

#include "core/containers/NumericHelpers.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vireo {
namespace {

// The kernel state in the parameter area, written by the set-up call.
struct BlurState {
    uint32_t sourceLog2Width;
    uint32_t destinationLog2Width;
    uint32_t height;  // rows of both images
    uint32_t clampX;  // slanted forms: x held at the edges (the destination is then twice as wide)
    uint32_t clampY;  // rows outside read the edge row (else they wrap)
    uint32_t radius;  // whole pixels r (or a for the vertical 3-tap form)
    uint32_t weightN; // 16-bit integer weights: n (or c) and e (or s)
    uint32_t weightE;
    float normaliser; // single-precision weights: n (grey) or n / 65536 (colour) and e
    float endWeight;
    int32_t slope;        // 16.16
    uint32_t firstColumn; // slanted box form: the destination columns its lines reach
    uint32_t endColumn;
};
static_assert(sizeof(BlurState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");

BlurState* blurState(TexgenKernelJob* job) {
    return reinterpret_cast<BlurState*>(job->params + kKernelStateWord);
}

float blurFloatWord(uint32_t word) {
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

// Reads the parameter words; the colour kernels keep n and e as 16-bit weights (and n / 65536), the grey
// ones as floats.
void blurSetup(TexgenKernelJob* job, bool colour) {
    const TexgenImage* destination = job->images[kKernelImageDestination];
    const TexgenImage* source = job->images[1];
    BlurState* state = blurState(job);
    *state = {};
    state->sourceLog2Width = source->log2Width;
    state->destinationLog2Width = destination->log2Width;
    state->height = 1u << destination->log2Height;
    state->clampX = (job->hint & kTileClampX) != 0 ? 1 : 0;
    state->clampY = (job->hint & kTileClampY) != 0 ? 1 : 0;
    state->radius = job->params[kBlurParamRadius];
    const uint32_t n = job->params[kBlurParamNormaliser];
    const uint32_t e = job->params[kBlurParamEndWeight];
    if (colour) {
        state->weightN = n & 0xFFFF;
        state->weightE = e & 0xFFFF;
        state->normaliser = static_cast<float>(n & 0xFFFF) / 65536.0f;
    } else {
        state->normaliser = blurFloatWord(n);
        state->endWeight = blurFloatWord(e);
        state->weightN = n & 0xFFFF;
        state->weightE = e & 0xFFFF;
    }
    state->slope = static_cast<int32_t>(job->params[kBlurParamSlope]);
}

// ---- rows and columns ----

// Pixel index of row y within a tile column (the column's own offset added by the caller).
inline uint32_t blurRowOffset(uint32_t y, uint32_t log2Width) {
    return (y & 15) << 2 | (y >> 4) << (log2Width + 4);
}

// A row inside a column of four-byte pixels, walked downwards: the next row lies 16 bytes on within a band
// and at the next band's first row after a band's last.
struct BlurRowCursor {
    const uint8_t* at;
    uint32_t row;
    uint32_t bandStep; // bytes from a band's last row to the next band's first: 16 rows of the width, less 15
    void next() {
        at += (row & 15) == 15 ? bandStep : 16;
        ++row;
    }
};

inline BlurRowCursor blurCursorAt(const uint8_t* column, uint32_t y, uint32_t log2Width) {
    return {column + 4 * blurRowOffset(y, log2Width), y, (4u << (log2Width + 4)) - 15 * 16};
}

// The row that row y (which may lie outside the image) reads.
inline uint32_t blurSourceRow(int64_t y, const BlurState& state) {
    const int64_t last = static_cast<int64_t>(state.height) - 1;
    if (state.clampY != 0) {
        return static_cast<uint32_t>(y < 0 ? 0 : (y > last ? last : y));
    }
    return static_cast<uint32_t>(y & last);
}

inline uint32_t blurTileColumnOffset(uint32_t x) {
    return (x >> 2) << 6;
}

inline int32_t blurSaturate(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

// Calls body(x) for every tile column x of a range call.
template <typename Body> void blurForEachTileColumn(const TexgenKernelCall* call, Body&& body) {
    for (uint32_t column = call->firstBlockColumn; column < call->endBlockColumn; ++column) {
        for (uint32_t t = 0; t < 4; ++t) {
            body(16 * column + 4 * t);
        }
    }
}

// ---- vertical box form ----

void blurColumnBoxGrey(const BlurState& state, const uint16_t* source, uint16_t* destination) {
    const uint32_t b = state.destinationLog2Width;
    const int64_t r = state.radius;
    auto row = [&](int64_t y) { return source + blurRowOffset(blurSourceRow(y, state), b); };
    int32_t sum[4] = {};
    for (int64_t k = -r; k <= r; ++k) {
        const uint16_t* p = row(k);
        for (int i = 0; i < 4; ++i) {
            sum[i] += p[i];
        }
    }
    for (uint32_t y = 0; y < state.height; ++y) {
        const uint16_t* before = row(int64_t(y) - r - 1);
        const uint16_t* after = row(int64_t(y) + r + 1);
        const uint16_t* leaving = row(int64_t(y) - r);
        uint16_t* out = destination + blurRowOffset(y, b);
        for (int i = 0; i < 4; ++i) {
            const float taps = static_cast<float>(before[i] + after[i]) * state.endWeight;
            const float value = (static_cast<float>(sum[i]) + taps) * state.normaliser;
            out[i] = static_cast<uint16_t>(truncateToInt(value, -32768, 32767));
            sum[i] += after[i] - leaving[i];
        }
    }
}

// The four tiles of a block column lie 256 bytes apart (four-byte pixels) in every band.
constexpr uint32_t kBlurTilesPerBlock = 4;
constexpr uint32_t kBlurTileBytes = 256;

// Four 8-bit channels with the window sum in 16-bit lanes (r <= 127, so (2r + 1) 255 plus the taps fits);
// the four tiles of one block column at once. The window sums of a block column, low and high halves of
// each tile.
struct BlurBoxSums {
    __m128i lanes[2 * kBlurTilesPerBlock];
};

// The window before row 0: rows -r .. r of the block column.
void blurBoxNarrowStart(const BlurState& state, const uint8_t* source, BlurBoxSums& sums) {
    const uint32_t b = state.destinationLog2Width;
    const int64_t r = state.radius;
    const __m128i zero = _mm_setzero_si128();
    for (__m128i& sum : sums.lanes) {
        sum = zero;
    }
    for (int64_t k = -r; k <= r; ++k) {
        const uint8_t* at = source + 4 * blurRowOffset(blurSourceRow(k, state), b);
        for (uint32_t t = 0; t < kBlurTilesPerBlock; ++t) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(at + kBlurTileBytes * t));
            sums.lanes[2 * t] = _mm_add_epi16(sums.lanes[2 * t], _mm_unpacklo_epi8(v, zero));
            sums.lanes[2 * t + 1] = _mm_add_epi16(sums.lanes[2 * t + 1], _mm_unpackhi_epi8(v, zero));
        }
    }
}

// Rows [firstRow, endRow) of the block column, the window moved on by one row after each. Inside: every
// row the range reads lies inside the image, so no edge rule is needed to place it.
template <bool Inside>
void blurBoxNarrowRows(const BlurState& state, const uint8_t* source, uint8_t* destination, BlurBoxSums& sums,
                       uint32_t firstRow, uint32_t endRow) {
    const uint32_t b = state.destinationLog2Width;
    const int64_t r = state.radius;
    auto row = [&](int64_t y) {
        return source + 4 * blurRowOffset(Inside ? static_cast<uint32_t>(y) : blurSourceRow(y, state), b);
    };
    auto load = [](const uint8_t* at, uint32_t t) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(at + kBlurTileBytes * t));
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i n = _mm_set1_epi16(static_cast<int16_t>(state.weightN));
    const __m128i e = _mm_set1_epi16(static_cast<int16_t>(state.weightE));
    // The sums are kept in locals over the rows (the byte stores of the output could otherwise alias them).
    __m128i lanes[2 * kBlurTilesPerBlock];
    std::copy(std::begin(sums.lanes), std::end(sums.lanes), lanes);
    // Inside, the three rows read move down a row at a time from where the range starts.
    const uint32_t reach = static_cast<uint32_t>(r);
    BlurRowCursor beforeAt{}, afterAt{}, leavingAt{};
    if constexpr (Inside) {
        beforeAt = blurCursorAt(source, firstRow - reach - 1, b);
        afterAt = blurCursorAt(source, firstRow + reach + 1, b);
        leavingAt = blurCursorAt(source, firstRow - reach, b);
    }
    for (uint32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* beforeRow = Inside ? beforeAt.at : row(int64_t(y) - r - 1);
        const uint8_t* afterRow = Inside ? afterAt.at : row(int64_t(y) + r + 1);
        const uint8_t* leavingRow = Inside ? leavingAt.at : row(int64_t(y) - r);
        if constexpr (Inside) {
            beforeAt.next();
            afterAt.next();
            leavingAt.next();
        }
        uint8_t* out = destination + 4 * blurRowOffset(y, b);
#pragma GCC unroll 4
        for (uint32_t t = 0; t < kBlurTilesPerBlock; ++t) {
            const __m128i before = load(beforeRow, t);
            const __m128i after = load(afterRow, t);
            const __m128i leaving = load(leavingRow, t);
            const __m128i afterLow = _mm_unpacklo_epi8(after, zero);
            const __m128i afterHigh = _mm_unpackhi_epi8(after, zero);
            const __m128i tapsLow =
                _mm_mulhi_epu16(_mm_add_epi16(_mm_unpacklo_epi8(before, zero), afterLow), e);
            const __m128i tapsHigh =
                _mm_mulhi_epu16(_mm_add_epi16(_mm_unpackhi_epi8(before, zero), afterHigh), e);
            const __m128i outLow = _mm_mulhi_epu16(_mm_add_epi16(lanes[2 * t], tapsLow), n);
            const __m128i outHigh = _mm_mulhi_epu16(_mm_add_epi16(lanes[2 * t + 1], tapsHigh), n);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + kBlurTileBytes * t),
                            _mm_packus_epi16(outLow, outHigh));
            lanes[2 * t] =
                _mm_sub_epi16(_mm_add_epi16(lanes[2 * t], afterLow), _mm_unpacklo_epi8(leaving, zero));
            lanes[2 * t + 1] =
                _mm_sub_epi16(_mm_add_epi16(lanes[2 * t + 1], afterHigh), _mm_unpackhi_epi8(leaving, zero));
        }
    }
    std::copy(std::begin(lanes), std::end(lanes), sums.lanes);
}

// Four 8-bit channels with the window sum in single precision (r >= 128); the end taps stay 16-bit.
void blurColumnBoxRgbaWide(const BlurState& state, const uint8_t* source, uint8_t* destination) {
    const uint32_t b = state.destinationLog2Width;
    const int64_t r = state.radius;
    auto row = [&](int64_t y) { return source + 4 * blurRowOffset(blurSourceRow(y, state), b); };
    float sum[16] = {};
    for (int64_t k = -r; k <= r; ++k) {
        const uint8_t* p = row(k);
        for (int i = 0; i < 16; ++i) {
            sum[i] += static_cast<float>(p[i]);
        }
    }
    for (uint32_t y = 0; y < state.height; ++y) {
        const uint8_t* before = row(int64_t(y) - r - 1);
        const uint8_t* after = row(int64_t(y) + r + 1);
        const uint8_t* leaving = row(int64_t(y) - r);
        uint8_t* out = destination + 4 * blurRowOffset(y, b);
        for (int i = 0; i < 16; ++i) {
            const uint32_t taps = ((before[i] + after[i]) * state.weightE) >> 16;
            const float value = (sum[i] + static_cast<float>(taps)) * state.normaliser;
            out[i] = static_cast<uint8_t>(truncateToInt(value, 0, 255));
            sum[i] += static_cast<float>(after[i] - leaving[i]);
        }
    }
}

// ---- vertical 3-tap form ----

void blurColumn3TapGrey(const BlurState& state, const uint16_t* source, uint16_t* destination) {
    const uint32_t b = state.destinationLog2Width;
    const uint32_t centre = state.weightN;
    const uint32_t side = state.weightE;
    auto row = [&](int64_t y) { return source + blurRowOffset(blurSourceRow(y, state), b); };
    for (uint32_t y = 0; y < state.height; ++y) {
        const uint16_t* above = row(int64_t(y) - 1);
        const uint16_t* here = row(y);
        const uint16_t* below = row(int64_t(y) + 1);
        uint16_t* out = destination + blurRowOffset(y, b);
        for (int i = 0; i < 4; ++i) {
            const int32_t sides = blurSaturate(static_cast<int32_t>((above[i] * side) >> 16) +
                                                   static_cast<int32_t>((below[i] * side) >> 16),
                                               -32768, 32767);
            const int32_t value =
                blurSaturate(sides + static_cast<int32_t>((here[i] * centre) >> 16), -32768, 32767);
            out[i] = static_cast<uint16_t>(value);
        }
    }
}

// Rows [firstRow, endRow) of one block column; Inside as for the box form.
template <bool Inside>
void blurBlockColumn3TapRgbaRows(const BlurState& state, const uint8_t* source, uint8_t* destination,
                                 uint32_t firstRow, uint32_t endRow) {
    const uint32_t b = state.destinationLog2Width;
    auto row = [&](int64_t y) {
        return source + 4 * blurRowOffset(Inside ? static_cast<uint32_t>(y) : blurSourceRow(y, state), b);
    };
    const __m128i centre = _mm_set1_epi16(static_cast<int16_t>(state.weightN));
    const __m128i side = _mm_set1_epi16(static_cast<int16_t>(state.weightE));
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xFF));
    // v 256 + 255 in 16-bit lanes, times the weight, high half.
    auto weigh = [&](__m128i v, __m128i weight, bool high) {
        const __m128i widened = high ? _mm_unpackhi_epi8(low, v) : _mm_unpacklo_epi8(low, v);
        return _mm_mulhi_epu16(widened, weight);
    };
    // Inside, the three rows read move down a row at a time from where the range starts.
    BlurRowCursor aboveAt{}, hereAt{}, belowAt{};
    if constexpr (Inside) {
        aboveAt = blurCursorAt(source, firstRow - 1, b);
        hereAt = blurCursorAt(source, firstRow, b);
        belowAt = blurCursorAt(source, firstRow + 1, b);
    }
    for (uint32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* aboveRow = Inside ? aboveAt.at : row(int64_t(y) - 1);
        const uint8_t* hereRow = Inside ? hereAt.at : row(y);
        const uint8_t* belowRow = Inside ? belowAt.at : row(int64_t(y) + 1);
        if constexpr (Inside) {
            aboveAt.next();
            hereAt.next();
            belowAt.next();
        }
        uint8_t* out = destination + 4 * blurRowOffset(y, b);
#pragma GCC unroll 4
        for (uint32_t t = 0; t < kBlurTilesPerBlock; ++t) {
            const uint32_t at = kBlurTileBytes * t;
            const __m128i above = _mm_load_si128(reinterpret_cast<const __m128i*>(aboveRow + at));
            const __m128i here = _mm_load_si128(reinterpret_cast<const __m128i*>(hereRow + at));
            const __m128i below = _mm_load_si128(reinterpret_cast<const __m128i*>(belowRow + at));
            __m128i halves[2];
            for (int h = 0; h < 2; ++h) {
                __m128i sum = _mm_adds_epu16(weigh(above, side, h != 0), weigh(below, side, h != 0));
                sum = _mm_adds_epu16(sum, weigh(here, centre, h != 0));
                halves[h] = _mm_srli_epi16(sum, 8);
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(halves[0], halves[1]));
        }
    }
}

// The images of a vertical kernel's range call, or false when it has nothing to do (the set-up done).
bool blurColumnsCallImages(TexgenKernelCall* call, bool colour, const uint8_t** source,
                           uint8_t** destination) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        blurSetup(job, colour);
    }
    if ((call->phase & kPhaseRange) == 0) {
        return false;
    }
    const TexgenImage* sourceImage = job->images[1];
    const TexgenImage* destinationImage = job->images[kKernelImageDestination];
    if (sourceImage->pixels == nullptr || destinationImage->pixels == nullptr ||
        sourceImage->log2Width != destinationImage->log2Width ||
        sourceImage->log2Height != destinationImage->log2Height) {
        return false;
    }
    *source = sourceImage->pixels;
    *destination = job->images[kKernelImageDestination]->pixels;
    return true;
}

// The range call of a grey vertical kernel: every tile column of the span over all rows.
template <typename Column> void blurGreyColumnsRange(TexgenKernelCall* call, Column&& column) {
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    if (!blurColumnsCallImages(call, false, &source, &destination)) {
        return;
    }
    const BlurState& state = *blurState(call->job);
    blurForEachTileColumn(call, [&](uint32_t x) {
        const uint32_t offset = blurTileColumnOffset(x);
        column(state, reinterpret_cast<const uint16_t*>(source) + offset,
               reinterpret_cast<uint16_t*>(destination) + offset);
    });
}

// The block columns of a range call, a group at a time, band by band: each band of 16 rows is blurred
// across the group's block columns before the next band, so the source and destination are walked as
// runs of whole bands (a group's 1 KB block runs lie side by side in memory) rather than one block column
// down the whole image at a time, which jumped a whole band row (the image's width times 16 rows) at every
// band. Each block column still gets its rows in order; start(c, index) is called once per block column
// before its first band and rows(c, index, firstRow, endRow) for each band.
constexpr uint32_t kBlurBandGroupColumns = 64;

// Rows [firstRow, endRow) read rows up to reach away, all inside the image.
inline bool blurRowsReadInside(uint32_t firstRow, uint32_t endRow, uint32_t reach, uint32_t height) {
    return firstRow >= reach && static_cast<uint64_t>(endRow) + reach <= height;
}

template <typename Start, typename Rows>
void blurBlockColumnsByBands(const TexgenKernelCall* call, uint32_t height, Start&& start, Rows&& rows) {
    for (uint32_t group = call->firstBlockColumn; group < call->endBlockColumn;
         group += kBlurBandGroupColumns) {
        const uint32_t end = std::min(call->endBlockColumn, group + kBlurBandGroupColumns);
        for (uint32_t c = group; c < end; ++c) {
            start(c, c - group);
        }
        for (uint32_t y = 0; y < height; y += 16) {
            const uint32_t bandEnd = std::min(height, y + 16);
            for (uint32_t c = group; c < end; ++c) {
                rows(c, c - group, y, bandEnd);
            }
        }
    }
}

// ---- slanted forms ----

// One sample of row y (any row; wrapped or clamped) at the 16.16 position u of the source: grey in value[0],
// colour in value[0..3].
void blurSampleRow(const BlurState& state, const TexgenImage* source, int64_t u, int64_t y, bool colour,
                   uint32_t* value) {
    const uint32_t log2Width = state.sourceLog2Width;
    const int64_t width = int64_t(1) << log2Width;
    const uint32_t row = blurSourceRow(y, state);
    int64_t x0 = u >> 16;
    int64_t x1 = x0 + 1;
    const auto fraction = static_cast<uint32_t>(u & 0xFFFF);
    if (state.clampX != 0) {
        x0 = x0 < 0 ? 0 : (x0 >= width ? width - 1 : x0);
        x1 = x1 < 0 ? 0 : (x1 >= width ? width - 1 : x1);
    } else {
        x0 &= width - 1;
        x1 &= width - 1;
    }
    const uint32_t i0 = tiledPixelIndex(static_cast<uint32_t>(x0), row, log2Width);
    const uint32_t i1 = tiledPixelIndex(static_cast<uint32_t>(x1), row, log2Width);
    if (colour) {
        const uint8_t* p0 = source->pixels + 4 * size_t(i0);
        const uint8_t* p1 = source->pixels + 4 * size_t(i1);
        for (int c = 0; c < 4; ++c) {
            value[c] = blurInterpolateChannel8(p0[c], p1[c], fraction);
        }
    } else {
        const auto* pixels = reinterpret_cast<const uint16_t*>(source->pixels);
        value[0] = blurInterpolateGrey(pixels[i0], pixels[i1], fraction);
    }
}

// The small form at pixel (x, y): C + e (A + B), normalised, with A and B sampled at x - s one row up and at
// x + s one row down.
void blurSlantedPixel(const BlurState& state, const TexgenImage* source, TexgenImage* destination, uint32_t x,
                      uint32_t y, bool colour) {
    uint32_t above[4];
    uint32_t below[4];
    const int64_t u = int64_t(x) << 16;
    blurSampleRow(state, source, u - state.slope, int64_t(y) - 1, colour, above);
    blurSampleRow(state, source, u + state.slope, int64_t(y) + 1, colour, below);
    const uint32_t index = tiledPixelIndex(x, y, state.sourceLog2Width);
    if (colour) {
        const uint8_t* centre = source->pixels + 4 * size_t(index);
        uint8_t* out = destination->pixels + 4 * size_t(index);
        for (int c = 0; c < 4; ++c) {
            const uint32_t sides = ((above[c] + below[c]) * state.weightE) >> 16;
            const uint32_t value = (((centre[c] + sides) & 0xFFFF) * state.weightN) >> 16;
            out[c] = static_cast<uint8_t>(value > 255 ? 255 : value);
        }
        return;
    }
    const auto* centre = reinterpret_cast<const uint16_t*>(source->pixels) + index;
    auto* out = reinterpret_cast<uint16_t*>(destination->pixels) + index;
    const float value =
        (static_cast<float>(*centre) + static_cast<float>(above[0] + below[0]) * state.endWeight) *
        state.normaliser;
    *out = static_cast<uint16_t>(truncateToInt(value, -32768, 32767));
}

// The source column (16.16) that the line of destination column x crosses at row 0.
int64_t blurLineStart(const BlurState& state, uint32_t x) {
    int64_t start = int64_t(x) << 16;
    if (state.clampX != 0 && state.slope > 0) {
        start -= int64_t(1) << (state.sourceLog2Width + 16);
    }
    return start;
}

// The destination columns whose lines reach the source: every column when x wraps; with x clamped, for s > 0
// from W - D to 2W - 1 (D the rows' reach s H rounded up to whole tiles), for s <= 0 from 0 to W + |s| H - 1.
void blurSlantedColumns(BlurState* state) {
    const int64_t width = int64_t(1) << state->sourceLog2Width;
    const int64_t destinationWidth = int64_t(1) << state->destinationLog2Width;
    if (state->clampX == 0) {
        state->firstColumn = 0;
        state->endColumn = static_cast<uint32_t>(destinationWidth);
        return;
    }
    const int64_t magnitude = state->slope < 0 ? -int64_t(state->slope) : int64_t(state->slope);
    const int64_t reach = (magnitude * state->height + 0xFFFF) >> 16;
    int64_t first = 0;
    int64_t end = 0;
    if (state->slope > 0) {
        const int64_t tiles = (reach + 3) & ~int64_t(3);
        first = width - tiles;
        end = 2 * width;
    } else {
        end = width + reach;
    }
    first = first < 0 ? 0 : first;
    end = end > destinationWidth ? destinationWidth : end;
    state->firstColumn = static_cast<uint32_t>(first);
    state->endColumn = static_cast<uint32_t>(end > first ? end : first);
}

// The box form along the line of destination column x, down every row.
void blurSlantedLine(const BlurState& state, const TexgenImage* source, TexgenImage* destination, uint32_t x,
                     bool colour) {
    const int64_t start = blurLineStart(state, x);
    const int64_t r = state.radius;
    const uint32_t channels = colour ? 4 : 1;
    auto sample = [&](int64_t y, uint32_t* value) {
        blurSampleRow(state, source, start + y * state.slope, y, colour, value);
    };
    int32_t sum[4] = {};
    uint32_t value[4];
    for (int64_t k = -r; k <= r; ++k) {
        sample(k, value);
        for (uint32_t c = 0; c < channels; ++c) {
            sum[c] += static_cast<int32_t>(value[c]);
        }
    }
    const uint32_t log2Width = state.destinationLog2Width;
    // The upper end tap of row y is the sample that left the window at row y - 1.
    uint32_t before[4];
    sample(-r - 1, before);
    for (uint32_t y = 0; y < state.height; ++y) {
        uint32_t after[4];
        uint32_t leaving[4];
        sample(int64_t(y) + r + 1, after);
        sample(int64_t(y) - r, leaving);
        const uint32_t index = tiledPixelIndex(x, y, log2Width);
        for (uint32_t c = 0; c < channels; ++c) {
            if (colour) {
                const uint32_t taps = ((before[c] + after[c]) * state.weightE) >> 16;
                const float out = static_cast<float>(sum[c] + static_cast<int32_t>(taps)) * state.normaliser;
                destination->pixels[4 * size_t(index) + c] = static_cast<uint8_t>(truncateToInt(out, 0, 255));
            } else {
                const float taps = static_cast<float>(before[c] + after[c]) * state.endWeight;
                const float out = (static_cast<float>(sum[c]) + taps) * state.normaliser;
                reinterpret_cast<uint16_t*>(destination->pixels)[index] =
                    static_cast<uint16_t>(truncateToInt(out, 0, 32767));
            }
            sum[c] += static_cast<int32_t>(after[c]) - static_cast<int32_t>(leaving[c]);
            before[c] = leaving[c];
        }
    }
}

void blurSlanted(TexgenKernelCall* call, bool colour, bool box) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        blurSetup(job, colour);
        if (box) {
            blurSlantedColumns(blurState(job));
        }
    }
    if ((call->phase & kPhaseRange) == 0) {
        return;
    }
    const TexgenImage* source = job->images[1];
    TexgenImage* destination = job->images[kKernelImageDestination];
    const BlurState& state = *blurState(job);
    // The destination is the source's size, or twice as wide for the clamped box form.
    const uint32_t wider = box && state.clampX != 0 ? 1 : 0;
    if (source->pixels == nullptr || destination->pixels == nullptr ||
        destination->log2Width != source->log2Width + wider ||
        destination->log2Height != source->log2Height) {
        return;
    }
    uint32_t first = 16 * call->firstBlockColumn;
    uint32_t end = 16 * call->endBlockColumn;
    if (box) {
        first = first > state.firstColumn ? first : state.firstColumn;
        end = end < state.endColumn ? end : state.endColumn;
        for (uint32_t x = first; x < end; ++x) {
            blurSlantedLine(state, source, destination, x, colour);
        }
        return;
    }
    for (uint32_t x = first; x < end; ++x) {
        for (uint32_t y = 0; y < state.height; ++y) {
            blurSlantedPixel(state, source, destination, x, y, colour);
        }
    }
}

} // namespace

void blurColumnsBoxGrey16(TexgenKernelCall* call) {
    blurGreyColumnsRange(call, blurColumnBoxGrey);
}

void blurColumnsBoxRgba8(TexgenKernelCall* call) {
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    if (!blurColumnsCallImages(call, true, &source, &destination)) {
        return;
    }
    const BlurState& state = *blurState(call->job);
    auto at = [](uint32_t blockColumn) { return 4 * blurTileColumnOffset(16 * blockColumn); };
    if (state.radius <= 127) {
        BlurBoxSums sums[kBlurBandGroupColumns];
        blurBlockColumnsByBands(
            call, state.height,
            [&](uint32_t c, uint32_t index) { blurBoxNarrowStart(state, source + at(c), sums[index]); },
            [&](uint32_t c, uint32_t index, uint32_t firstRow, uint32_t endRow) {
                if (blurRowsReadInside(firstRow, endRow, state.radius + 1, state.height)) {
                    blurBoxNarrowRows<true>(state, source + at(c), destination + at(c), sums[index], firstRow,
                                            endRow);
                } else {
                    blurBoxNarrowRows<false>(state, source + at(c), destination + at(c), sums[index],
                                             firstRow, endRow);
                }
            });
        return;
    }
    for (uint32_t c = call->firstBlockColumn; c < call->endBlockColumn; ++c) {
        for (uint32_t t = 0; t < kBlurTilesPerBlock; ++t) {
            blurColumnBoxRgbaWide(state, source + at(c) + kBlurTileBytes * t,
                                  destination + at(c) + kBlurTileBytes * t);
        }
    }
}

void blurColumns3TapGrey16(TexgenKernelCall* call) {
    blurGreyColumnsRange(call, blurColumn3TapGrey);
}

void blurColumns3TapRgba8(TexgenKernelCall* call) {
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    if (!blurColumnsCallImages(call, true, &source, &destination)) {
        return;
    }
    const BlurState& state = *blurState(call->job);
    auto at = [](uint32_t blockColumn) { return 4 * blurTileColumnOffset(16 * blockColumn); };
    blurBlockColumnsByBands(
        call, state.height, [](uint32_t, uint32_t) {},
        [&](uint32_t c, uint32_t, uint32_t firstRow, uint32_t endRow) {
            if (blurRowsReadInside(firstRow, endRow, 1, state.height)) {
                blurBlockColumn3TapRgbaRows<true>(state, source + at(c), destination + at(c), firstRow,
                                                  endRow);
            } else {
                blurBlockColumn3TapRgbaRows<false>(state, source + at(c), destination + at(c), firstRow,
                                                   endRow);
            }
        });
}

void blurSlantedBoxGrey16(TexgenKernelCall* call) {
    blurSlanted(call, false, true);
}

void blurSlantedBoxRgba8(TexgenKernelCall* call) {
    blurSlanted(call, true, true);
}

void blurSlanted3TapGrey16(TexgenKernelCall* call) {
    blurSlanted(call, false, false);
}

void blurSlanted3TapRgba8(TexgenKernelCall* call) {
    blurSlanted(call, true, false);
}

} // namespace vireo
