// Block copy, transpose, translation, skew and 2x resampling kernels.
//
// The kernels work one destination block at a time. Source pixels are fetched by their (x, y) position with
// the wrap or clamp rule of the axis already applied; the 2 x 2 colour downsampler, the one the mip chains
// spend their time in, works on whole tile rows in SSE2 registers, and the transposes on groups of 4 x 4
// pixels in them.

#include "proctex/kernels/ResampleKernels.h"

#include <emmintrin.h>

#include <cstring>

namespace vireo {
namespace {

// The two working formats as the resampling kernels see them.
struct ResampleGrey {
    using Channel = uint16_t;
    static constexpr uint32_t kChannels = 1;
    static constexpr uint32_t kShift = 1;
};
struct ResampleColour {
    using Channel = uint8_t;
    static constexpr uint32_t kChannels = 4;
    static constexpr uint32_t kShift = 2;
};

template <class F> struct ResamplePixel { typename F::Channel c[F::kChannels]; };

// Offset in pixels of (i, j) inside a block.
inline uint32_t resampleInBlock(uint32_t i, uint32_t j) {
    return (i & 3) | j << 2 | (i >> 2) << 6;
}

template <class F> inline ResamplePixel<F> resampleLoad(const TexgenImage* image, uint32_t x, uint32_t y) {
    ResamplePixel<F> p;
    std::memcpy(&p, image->pixels + (size_t(tiledPixelIndex(x, y, image->log2Width)) << F::kShift),
                sizeof(p));
    return p;
}

template <class F>
inline void resampleStore(uint8_t* block, uint32_t i, uint32_t j, const ResamplePixel<F>& p) {
    std::memcpy(block + (size_t(resampleInBlock(i, j)) << F::kShift), &p, sizeof(p));
}

// The rounded-up mean of two pixels, per channel.
template <class F>
inline ResamplePixel<F> resampleAverage(const ResamplePixel<F>& a, const ResamplePixel<F>& b) {
    ResamplePixel<F> r;
    for (uint32_t c = 0; c < F::kChannels; ++c) {
        r.c[c] = static_cast<typename F::Channel>((uint32_t(a.c[c]) + b.c[c] + 1) >> 1);
    }
    return r;
}

// A source coordinate one step past an edge: wrapped to the other side, or held at the edge.
inline uint32_t resampleEdge(int32_t position, uint32_t size, bool clamp) {
    if (clamp) {
        return position < 0 ? 0u : (uint32_t(position) >= size ? size - 1 : uint32_t(position));
    }
    return uint32_t(position) & (size - 1);
}

inline bool resampleHasPixels(const TexgenKernelCall* call) {
    return (call->phase & kPhaseBlock) != 0 && call->blockData[0] != nullptr &&
           call->job->images[1]->pixels != nullptr;
}

// ---- 2x upsampling ----

// Destination 2k takes avg(s_k, avg(s_k, s_k-1)), 2k + 1 takes avg(s_k, avg(s_k, s_k+1)).
template <class F>
inline ResamplePixel<F> resampleThreeToOne(const ResamplePixel<F>& centre,
                                           const ResamplePixel<F>& neighbour) {
    return resampleAverage<F>(centre, resampleAverage<F>(centre, neighbour));
}

// Upsamples into one destination block; scaleX and scaleY say which axes double.
template <class F> void resampleUpsampleBlock(TexgenKernelCall* call, bool scaleX, bool scaleY) {
    const TexgenImage* source = call->job->images[1];
    uint32_t edgeFlags = call->job->params[0];
    uint32_t width = 1u << source->log2Width;
    uint32_t height = 1u << source->log2Height;
    bool clampX = (edgeFlags & kTileClampX) != 0;
    bool clampY = (edgeFlags & kTileClampY) != 0;
    // The source window: 10 columns and rows around the block's half-size area (8 and neighbours), or the
    // block's own 16 along an axis that keeps its size.
    uint32_t columns = scaleX ? 10 : 16;
    uint32_t rows = scaleY ? 10 : 16;
    int32_t firstX = scaleX ? int32_t(call->blockColumn * 8) - 1 : int32_t(call->blockColumn * 16);
    int32_t firstY = scaleY ? int32_t(call->blockRow * 8) - 1 : int32_t(call->blockRow * 16);
    ResamplePixel<F> window[16][16];
    for (uint32_t r = 0; r < rows; ++r) {
        uint32_t y = resampleEdge(firstY + int32_t(r), height, clampY);
        for (uint32_t c = 0; c < columns; ++c) {
            window[r][c] = resampleLoad<F>(source, resampleEdge(firstX + int32_t(c), width, clampX), y);
        }
    }
    // In x first (each window row), then in y.
    ResamplePixel<F> horizontal[16][16];
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t i = 0; i < 16; ++i) {
            if (!scaleX) {
                horizontal[r][i] = window[r][i];
                continue;
            }
            uint32_t k = (i >> 1) + 1;
            horizontal[r][i] = resampleThreeToOne<F>(window[r][k], window[r][(i & 1) != 0 ? k + 1 : k - 1]);
        }
    }
    for (uint32_t j = 0; j < 16; ++j) {
        for (uint32_t i = 0; i < 16; ++i) {
            ResamplePixel<F> out;
            if (!scaleY) {
                out = horizontal[j][i];
            } else {
                uint32_t k = (j >> 1) + 1;
                out = resampleThreeToOne<F>(horizontal[k][i], horizontal[(j & 1) != 0 ? k + 1 : k - 1][i]);
            }
            resampleStore<F>(call->blockData[0], i, j, out);
        }
    }
}

// avg(centre, avg(centre, neighbour)) on 16 bytes.
inline __m128i resampleThreeToOneColour(__m128i centre, __m128i neighbour) {
    return _mm_avg_epu8(centre, _mm_avg_epu8(centre, neighbour));
}

// The colour upsampler on whole tile rows: the source window as rows of 32-bit pixels, each destination tile
// row of 4 pixels made from 4 window pixels with two shuffles and rounded-up byte means.
void resampleUpsampleColourBlock(TexgenKernelCall* call, bool scaleX, bool scaleY) {
    const TexgenImage* source = call->job->images[1];
    uint32_t edgeFlags = call->job->params[0];
    uint32_t width = 1u << source->log2Width;
    uint32_t height = 1u << source->log2Height;
    bool clampX = (edgeFlags & kTileClampX) != 0;
    bool clampY = (edgeFlags & kTileClampY) != 0;
    uint32_t columns = scaleX ? 10 : 16;
    uint32_t rows = scaleY ? 10 : 16;
    int32_t firstX = scaleX ? int32_t(call->blockColumn * 8) - 1 : int32_t(call->blockColumn * 16);
    int32_t firstY = scaleY ? int32_t(call->blockRow * 8) - 1 : int32_t(call->blockRow * 16);
    uint32_t window[16][16];
    for (uint32_t r = 0; r < rows; ++r) {
        uint32_t y = resampleEdge(firstY + int32_t(r), height, clampY);
        for (uint32_t c = 0; c < columns; ++c) {
            uint32_t x = resampleEdge(firstX + int32_t(c), width, clampX);
            std::memcpy(&window[r][c],
                        source->pixels + (size_t(tiledPixelIndex(x, y, source->log2Width)) << 2), 4);
        }
    }
    // In x: tile t's pixels 2k0 .. 2k0 + 3 from window pixels 2t .. 2t + 3 (centres 1, 1, 2, 2 and
    // neighbours 0, 2, 1, 3 of those four).
    __m128i horizontal[16][4];
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t t = 0; t < 4; ++t) {
            if (!scaleX) {
                horizontal[r][t] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&window[r][4 * t]));
                continue;
            }
            __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&window[r][2 * t]));
            horizontal[r][t] = resampleThreeToOneColour(_mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)),
                                                        _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 1, 2, 0)));
        }
    }
    uint8_t* out = call->blockData[0];
    for (uint32_t j = 0; j < 16; ++j) {
        for (uint32_t t = 0; t < 4; ++t) {
            __m128i row;
            if (!scaleY) {
                row = horizontal[j][t];
            } else {
                uint32_t k = (j >> 1) + 1;
                row = resampleThreeToOneColour(horizontal[k][t], horizontal[(j & 1) != 0 ? k + 1 : k - 1][t]);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + t * 256 + j * 16), row);
        }
    }
}

template <class F> void resampleUpsample(TexgenKernelCall* call, bool scaleX, bool scaleY) {
    if (!resampleHasPixels(call)) {
        return;
    }
    if constexpr (F::kChannels == 4) {
        resampleUpsampleColourBlock(call, scaleX, scaleY);
    } else {
        resampleUpsampleBlock<F>(call, scaleX, scaleY);
    }
}

void resampleUpsampleByFormat(TexgenKernelCall* call, bool scaleX, bool scaleY) {
    if ((call->job->images[0]->format & kTexFormatSizeMask) == kTexFormatGrey16) {
        resampleUpsample<ResampleGrey>(call, scaleX, scaleY);
    } else {
        resampleUpsample<ResampleColour>(call, scaleX, scaleY);
    }
}

// ---- 2x downsampling ----

// Halves into one destination block: pairs in x, in y, or the mean of the two pair means of each 2 x 2 box
// (the pairs of a box are its upper and its lower row).
template <class F> void resampleDownsampleBlock(TexgenKernelCall* call, bool halveX, bool halveY) {
    const TexgenImage* source = call->job->images[1];
    uint32_t x0 = call->blockColumn * 16;
    uint32_t y0 = call->blockRow * 16;
    for (uint32_t j = 0; j < 16; ++j) {
        uint32_t y = halveY ? 2 * (y0 + j) : y0 + j;
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t x = halveX ? 2 * (x0 + i) : x0 + i;
            ResamplePixel<F> upper = resampleLoad<F>(source, x, y);
            if (halveX) {
                upper = resampleAverage<F>(upper, resampleLoad<F>(source, x + 1, y));
            }
            if (halveY) {
                ResamplePixel<F> lower = resampleLoad<F>(source, x, y + 1);
                if (halveX) {
                    lower = resampleAverage<F>(lower, resampleLoad<F>(source, x + 1, y + 1));
                }
                upper = resampleAverage<F>(upper, lower);
            }
            resampleStore<F>(call->blockData[0], i, j, upper);
        }
    }
}

// The rounded-up means of the pixel pairs (0, 1), (2, 3) of two tile rows of 4 colour pixels each.
inline __m128i resamplePairMeansColour(__m128i left, __m128i right) {
    __m128 l = _mm_castsi128_ps(left);
    __m128 r = _mm_castsi128_ps(right);
    __m128i even = _mm_castps_si128(_mm_shuffle_ps(l, r, _MM_SHUFFLE(2, 0, 2, 0)));
    __m128i odd = _mm_castps_si128(_mm_shuffle_ps(l, r, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_avg_epu8(even, odd);
}

// The colour 2 x 2 box on whole tile rows: each destination tile row of 4 pixels comes from two source tiles
// side by side on two source rows.
void resampleDownsampleColourBlock(TexgenKernelCall* call) {
    const TexgenImage* source = call->job->images[1];
    uint32_t b = source->log2Width;
    uint8_t* out = call->blockData[0];
    for (uint32_t tile = 0; tile < 4; ++tile) {
        uint32_t sourceX = call->blockColumn * 32 + tile * 8;
        for (uint32_t j = 0; j < 16; ++j) {
            uint32_t sourceY = (call->blockRow * 16 + j) * 2;
            const uint8_t* upper = source->pixels + (size_t(tiledPixelIndex(sourceX, sourceY, b)) << 2);
            const uint8_t* lower = upper + 16; // the next row of the same tile
            __m128i upperMeans =
                resamplePairMeansColour(_mm_load_si128(reinterpret_cast<const __m128i*>(upper)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(upper + 256)));
            __m128i lowerMeans =
                resamplePairMeansColour(_mm_load_si128(reinterpret_cast<const __m128i*>(lower)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(lower + 256)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + tile * 256 + j * 16),
                             _mm_avg_epu8(upperMeans, lowerMeans));
        }
    }
}

// The rounded-up means of the value pairs (0, 1), (2, 3) of each 64-bit half of two registers of 16-bit
// values, packed as left's halves then right's: each 32-bit lane's two values averaged in its low half, then
// the low halves packed (offset by 0x8000 so that the signed pack keeps every 16-bit value).
inline __m128i resamplePairMeansGrey(__m128i left, __m128i right) {
    const __m128i lowHalves = _mm_set1_epi32(0xFFFF);
    const __m128i offset = _mm_set1_epi32(0x8000);
    __m128i l =
        _mm_sub_epi32(_mm_and_si128(_mm_avg_epu16(left, _mm_srli_epi32(left, 16)), lowHalves), offset);
    __m128i r =
        _mm_sub_epi32(_mm_and_si128(_mm_avg_epu16(right, _mm_srli_epi32(right, 16)), lowHalves), offset);
    return _mm_xor_si128(_mm_packs_epi32(l, r), _mm_set1_epi16(int16_t(0x8000)));
}

// The grey 2 x 2 box on whole tile rows: a register holds two consecutive rows of a source tile (the upper
// and lower row of a box), two tiles side by side give one destination tile row of 4 values.
void resampleDownsampleGreyBlock(TexgenKernelCall* call) {
    const TexgenImage* source = call->job->images[1];
    uint32_t b = source->log2Width;
    uint8_t* out = call->blockData[0];
    for (uint32_t tile = 0; tile < 4; ++tile) {
        uint32_t sourceX = call->blockColumn * 32 + tile * 8;
        for (uint32_t j = 0; j < 16; ++j) {
            uint32_t sourceY = (call->blockRow * 16 + j) * 2;
            const uint8_t* rows = source->pixels + (size_t(tiledPixelIndex(sourceX, sourceY, b)) << 1);
            __m128i left = _mm_load_si128(reinterpret_cast<const __m128i*>(rows));
            __m128i right = _mm_load_si128(reinterpret_cast<const __m128i*>(rows + 128)); // the next tile
            // [left upper, left lower, right upper, right lower] pair means, each two values.
            __m128i means = resamplePairMeansGrey(left, right);
            __m128i upperLower =
                _mm_shuffle_epi32(means, _MM_SHUFFLE(3, 1, 2, 0)); // upper left, upper right, ...
            __m128i box = _mm_avg_epu16(upperLower, _mm_unpackhi_epi64(upperLower, upperLower));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + tile * 128 + j * 8), box);
        }
    }
}

// ---- transpose, copy, translation ----

// A block's 16 x 16 pixels hold 4 x 4 groups of 4 x 4 pixels, each group 16 consecutive pixels (its
// four rows of one tile, 4 pixels each): pixel (4t + c, 4a + b) lies at 64 t + 16 a + 4 b + c. The
// transposed block's group (t, a) is the source group (a, t) with its rows and columns exchanged, so
// each group is loaded, transposed in registers and stored whole.
inline void resampleTransposeGroupsColour(const uint8_t* source, uint8_t* destination) {
    for (uint32_t a = 0; a < 4; ++a) {
        for (uint32_t t = 0; t < 4; ++t) {
            const auto* from = reinterpret_cast<const __m128i*>(source + 4 * (64 * a + 16 * t));
            const __m128i r0 = _mm_loadu_si128(from), r1 = _mm_loadu_si128(from + 1);
            const __m128i r2 = _mm_loadu_si128(from + 2), r3 = _mm_loadu_si128(from + 3);
            const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
            const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
            auto* to = reinterpret_cast<__m128i*>(destination + 4 * (64 * t + 16 * a));
            _mm_storeu_si128(to, _mm_unpacklo_epi64(low01, low23));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi64(low01, low23));
            _mm_storeu_si128(to + 2, _mm_unpacklo_epi64(high01, high23));
            _mm_storeu_si128(to + 3, _mm_unpackhi_epi64(high01, high23));
        }
    }
}

inline void resampleTransposeGroupsGrey(const uint8_t* source, uint8_t* destination) {
    for (uint32_t a = 0; a < 4; ++a) {
        for (uint32_t t = 0; t < 4; ++t) {
            const auto* from = reinterpret_cast<const __m128i*>(source + 2 * (64 * a + 16 * t));
            const __m128i rows01 = _mm_loadu_si128(from), rows23 = _mm_loadu_si128(from + 1);
            const __m128i pairs01 = _mm_unpacklo_epi16(rows01, _mm_srli_si128(rows01, 8));
            const __m128i pairs23 = _mm_unpacklo_epi16(rows23, _mm_srli_si128(rows23, 8));
            auto* to = reinterpret_cast<__m128i*>(destination + 2 * (64 * t + 16 * a));
            _mm_storeu_si128(to, _mm_unpacklo_epi32(pairs01, pairs23));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(pairs01, pairs23));
        }
    }
}

template <class F> void resampleTranspose(TexgenKernelCall* call) {
    if (!resampleHasPixels(call)) {
        return;
    }
    const TexgenImage* source = call->job->images[1];
    const TexgenImage* destination = call->job->images[0];
    if (source->log2Width == destination->log2Height && source->log2Height == destination->log2Width &&
        source->log2Width >= kLog2MinImageSize && source->log2Height >= kLog2MinImageSize) {
        // Destination block (column, row) is the source block (row, column), whole.
        const uint8_t* block =
            source->pixels +
            (size_t(tiledBlockPixelIndex(call->blockRow, call->blockColumn, source->log2Width)) << F::kShift);
        if constexpr (F::kChannels == 4) {
            resampleTransposeGroupsColour(block, call->blockData[0]);
        } else {
            resampleTransposeGroupsGrey(block, call->blockData[0]);
        }
        return;
    }
    for (uint32_t j = 0; j < 16; ++j) {
        for (uint32_t i = 0; i < 16; ++i) {
            // Destination (x, y) = source (y, x).
            ResamplePixel<F> p = resampleLoad<F>(source, call->blockRow * 16 + j, call->blockColumn * 16 + i);
            resampleStore<F>(call->blockData[0], i, j, p);
        }
    }
}

template <class F> void resampleCopy(TexgenKernelCall* call) {
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr || call->blockData[1] == nullptr) {
        return;
    }
    // Overlapping blocks move as memmove does.
    std::memmove(call->blockData[0], call->blockData[1], size_t(kBlockPixels) << F::kShift);
}

template <class F> void resampleTranslate(TexgenKernelCall* call) {
    if (!resampleHasPixels(call)) {
        return;
    }
    const TexgenImage* source = call->job->images[1];
    auto dx = static_cast<int32_t>(call->job->params[0]);
    auto dy = static_cast<int32_t>(call->job->params[1]);
    uint32_t x = (call->blockColumn * 16 + uint32_t(dx)) & ((1u << source->log2Width) - 1);
    uint32_t y = (call->blockRow * 16 + uint32_t(dy)) & ((1u << source->log2Height) - 1);
    // Offsets are whole blocks: the source block is one run; other offsets start at its block corner.
    const uint8_t* from =
        source->pixels + (size_t(tiledBlockPixelIndex(x >> 4, y >> 4, source->log2Width)) << F::kShift);
    std::memmove(call->blockData[0], from, size_t(kBlockPixels) << F::kShift);
}

// ---- skew ----

// (a (0xFFFF - f) >> 16) + (b f >> 16): two multiply-high products per channel.
template <class F>
inline ResamplePixel<F> resampleSkewMix(const ResamplePixel<F>& a, const ResamplePixel<F>& b, uint32_t f) {
    ResamplePixel<F> r;
    for (uint32_t c = 0; c < F::kChannels; ++c) {
        r.c[c] = static_cast<typename F::Channel>(((a.c[c] * (0xFFFF - f)) >> 16) + ((b.c[c] * f) >> 16));
    }
    return r;
}

template <class F> void resampleSkew(TexgenKernelCall* call) {
    if (!resampleHasPixels(call)) {
        return;
    }
    const TexgenImage* source = call->job->images[1];
    auto factor = static_cast<int32_t>(call->job->params[0]);
    bool columns = call->job->params[1] != 0;
    uint32_t widthMask = (1u << source->log2Width) - 1;
    uint32_t heightMask = (1u << source->log2Height) - 1;
    for (uint32_t j = 0; j < 16; ++j) {
        uint32_t y = call->blockRow * 16 + j;
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t x = call->blockColumn * 16 + i;
            // The displacement along the moving axis, from the position on the other one.
            int64_t displacement = int64_t(factor) * int64_t(columns ? x : y);
            auto offset = static_cast<uint32_t>(displacement >> 16);
            auto fraction = static_cast<uint32_t>(displacement & 0xFFFF);
            ResamplePixel<F> a, b;
            if (columns) {
                a = resampleLoad<F>(source, x & widthMask, (y + offset) & heightMask);
                b = resampleLoad<F>(source, x & widthMask, (y + offset + 1) & heightMask);
            } else {
                a = resampleLoad<F>(source, (x + offset) & widthMask, y & heightMask);
                b = resampleLoad<F>(source, (x + offset + 1) & widthMask, y & heightMask);
            }
            resampleStore<F>(call->blockData[0], i, j, resampleSkewMix<F>(a, b, fraction));
        }
    }
}

} // namespace

void upsample2xGrey(TexgenKernelCall* call) {
    resampleUpsample<ResampleGrey>(call, true, true);
}
void upsample2xColour(TexgenKernelCall* call) {
    resampleUpsample<ResampleColour>(call, true, true);
}
void upsample2xHorizontal(TexgenKernelCall* call) {
    resampleUpsampleByFormat(call, true, false);
}
void upsample2xVertical(TexgenKernelCall* call) {
    resampleUpsampleByFormat(call, false, true);
}

void downsample2xGrey(TexgenKernelCall* call) {
    if (resampleHasPixels(call)) {
        resampleDownsampleGreyBlock(call);
    }
}
void downsample2xColour(TexgenKernelCall* call) {
    if (resampleHasPixels(call)) {
        resampleDownsampleColourBlock(call);
    }
}
void downsample2xHorizontalGrey(TexgenKernelCall* call) {
    if (resampleHasPixels(call)) {
        resampleDownsampleBlock<ResampleGrey>(call, true, false);
    }
}
void downsample2xHorizontalColour(TexgenKernelCall* call) {
    if (resampleHasPixels(call)) {
        resampleDownsampleBlock<ResampleColour>(call, true, false);
    }
}
void downsample2xVerticalGrey(TexgenKernelCall* call) {
    if (resampleHasPixels(call)) {
        resampleDownsampleBlock<ResampleGrey>(call, false, true);
    }
}
void downsample2xVerticalColour(TexgenKernelCall* call) {
    if (resampleHasPixels(call)) {
        resampleDownsampleBlock<ResampleColour>(call, false, true);
    }
}

void transposeBlockGrey(TexgenKernelCall* call) {
    resampleTranspose<ResampleGrey>(call);
}
void transposeBlockColour(TexgenKernelCall* call) {
    resampleTranspose<ResampleColour>(call);
}
void copyBlockGrey(TexgenKernelCall* call) {
    resampleCopy<ResampleGrey>(call);
}
void copyBlockColour(TexgenKernelCall* call) {
    resampleCopy<ResampleColour>(call);
}
void translateBlockGrey(TexgenKernelCall* call) {
    resampleTranslate<ResampleGrey>(call);
}
void translateBlockColour(TexgenKernelCall* call) {
    resampleTranslate<ResampleColour>(call);
}
void skewGrey(TexgenKernelCall* call) {
    resampleSkew<ResampleGrey>(call);
}
void skewColour(TexgenKernelCall* call) {
    resampleSkew<ResampleColour>(call);
}

void skewOnePixelGrey(TexgenKernelCall* call) {
    if (!resampleHasPixels(call)) {
        return;
    }
    const TexgenImage* source = call->job->images[1];
    bool forward = call->job->params[0] != 0;
    uint32_t widthMask = (1u << source->log2Width) - 1;
    uint32_t heightMask = (1u << source->log2Height) - 1;
    for (uint32_t j = 0; j < 16; ++j) {
        uint32_t y = call->blockRow * 16 + j;
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t x = call->blockColumn * 16 + i;
            uint32_t sourceX = (forward ? x + y : x - y) & widthMask;
            resampleStore<ResampleGrey>(call->blockData[0], i, j,
                                        resampleLoad<ResampleGrey>(source, sourceX, y & heightMask));
        }
    }
}

} // namespace vireo
