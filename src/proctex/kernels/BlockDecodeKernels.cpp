// The block decompression kernels. A colour block forms its four-entry palette as packed RGBA words (two
// endpoints expanded by bit replication, then the two-thirds interpolants in four-colour mode or the mean and
// transparent black in three-colour mode) and each pixel's 2-bit index picks a word. An alpha block forms its
// eight levels once and each 3-bit index picks a byte.

#include "proctex/kernels/BlockDecodeKernels.h"

#include <cstring>

namespace vireo {
namespace {

// ---- colour half ----

inline uint32_t decodeExpand5(uint32_t q) {
    return (q << 3) | (q >> 2);
}
inline uint32_t decodeExpand6(uint32_t q) {
    return (q << 2) | (q >> 4);
}

// About two thirds of a span d, the rounding chain of the block format.
inline uint32_t decodeTwoThirds(uint32_t d) {
    uint32_t t1 = (d + 1) >> 1;
    uint32_t t2 = (t1 + 1) >> 1;
    uint32_t t3 = (d + t2 + 1) >> 1;
    uint32_t t4 = (t3 + 1) >> 1;
    return (d + t4 + 1) >> 1;
}

// Colours 2 and 3 of one channel in four-colour mode: the interpolant nearer endpoint 0, then the one nearer
// endpoint 1.
inline void decodeInterpolants(uint32_t e0, uint32_t e1, uint32_t* nearFirst, uint32_t* nearSecond) {
    uint32_t lo = e0 < e1 ? e0 : e1;
    uint32_t hi = e0 < e1 ? e1 : e0;
    uint32_t k = decodeTwoThirds(hi - lo);
    bool firstIsHigh = e0 >= e1;
    *nearFirst = firstIsHigh ? lo + k : hi - k;
    *nearSecond = firstIsHigh ? hi - k : lo + k;
}

// The palette of a colour block as little-endian RGBA words; colour 3 of three-colour mode is transparent
// black (the alpha half overrides alpha in BC2 and BC3).
inline void decodeColourPalette(const uint8_t* block, uint32_t palette[4]) {
    uint32_t c0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    uint32_t c1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    uint32_t e0[3] = {decodeExpand5(c0 >> 11), decodeExpand6((c0 >> 5) & 63), decodeExpand5(c0 & 31)};
    uint32_t e1[3] = {decodeExpand5(c1 >> 11), decodeExpand6((c1 >> 5) & 63), decodeExpand5(c1 & 31)};
    uint32_t p0 = 0xFF000000u, p1 = 0xFF000000u, p2 = 0xFF000000u, p3;
    if (c0 > c1) {
        p3 = 0xFF000000u;
        for (uint32_t c = 0; c < 3; ++c) {
            uint32_t nearFirst, nearSecond;
            decodeInterpolants(e0[c], e1[c], &nearFirst, &nearSecond);
            p2 |= nearFirst << (8 * c);
            p3 |= nearSecond << (8 * c);
        }
    } else {
        p3 = 0;
        for (uint32_t c = 0; c < 3; ++c) {
            p2 |= ((e0[c] + e1[c] + 1) >> 1) << (8 * c);
        }
    }
    for (uint32_t c = 0; c < 3; ++c) {
        p0 |= e0[c] << (8 * c);
        p1 |= e1[c] << (8 * c);
    }
    palette[0] = p0;
    palette[1] = p1;
    palette[2] = p2;
    palette[3] = p3;
}

// 16 pixels of a colour block as RGBA words.
inline void decodeColourPixels(const uint8_t* block, uint32_t* words) {
    uint32_t palette[4];
    decodeColourPalette(block, palette);
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    for (uint32_t n = 0; n < 16; ++n) {
        words[n] = palette[(indices >> (2 * n)) & 3];
    }
}

// ---- alpha halves ----

// The eight levels of a BC3-style alpha block; the divisions truncate toward zero.
inline void decodeAlphaLevels(const uint8_t* block, uint8_t levels[8]) {
    int32_t a0 = block[0], a1 = block[1];
    levels[0] = uint8_t(a0);
    levels[1] = uint8_t(a1);
    if (a0 > a1) {
        for (int32_t code = 2; code < 8; ++code) {
            levels[code] = uint8_t(a0 + ((a1 - a0) * (code - 1)) / 7);
        }
    } else {
        for (int32_t code = 2; code < 6; ++code) {
            levels[code] = uint8_t(a0 + ((a1 - a0) * (code - 1)) / 5);
        }
        levels[6] = 0;
        levels[7] = 255;
    }
}

// 16 values of an alpha block (pixel 0 in the lowest three index bits).
inline void decodeAlphaValues(const uint8_t* block, uint8_t values[16]) {
    uint8_t levels[8];
    decodeAlphaLevels(block, levels);
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        bits |= uint64_t(block[2 + i]) << (8 * i);
    }
    for (uint32_t n = 0; n < 16; ++n) {
        values[n] = levels[(bits >> (3 * n)) & 7];
    }
}

// Replaces the alpha bytes of 16 RGBA words.
inline void decodeSetAlpha(uint32_t* words, const uint8_t* alpha) {
    for (uint32_t n = 0; n < 16; ++n) {
        words[n] = (words[n] & 0x00FFFFFFu) | uint32_t(alpha[n]) << 24;
    }
}

// ---- the range walk ----

using DecodeBlock = void (*)(const uint8_t* block, uint8_t* pixels);

// Walks the range as the encoders do: per 16 x 16 area four steps of 4 rows, each step four source blocks
// side by side, one per tile (4 rows of a tile are 64 consecutive bytes, a 4 x 4 block row after row). The
// block decoder is a template argument, so that each kind's walk calls its decoder directly (and inlines it).
template <DecodeBlock Decode, size_t BlockBytes> void decompressRange(TexgenKernelCall* call) {
    if ((call->phase & kPhaseRange) == 0) {
        return;
    }
    const TexgenImage* destination = call->job->images[0];
    const TexgenImage* source = call->job->images[1];
    if (destination->pixels == nullptr || source->pixels == nullptr ||
        destination->log2Width < kLog2MinImageSize || destination->log2Height < kLog2MinImageSize ||
        source->log2Width != destination->log2Width || source->log2Height != destination->log2Height) {
        return;
    }
    size_t blocksPerRow = size_t(1) << (destination->log2Width - 2);
    texgenForEachRangeBlock(call, [&](uint32_t column, uint32_t row) {
        uint8_t* area =
            destination->pixels + (size_t(tiledBlockPixelIndex(column, row, destination->log2Width)) << 2);
        for (uint32_t step = 0; step < 4; ++step) {
            const uint8_t* in = source->pixels + ((row * 4 + step) * blocksPerRow + column * 4) * BlockBytes;
            for (uint32_t tile = 0; tile < 4; ++tile) {
                Decode(in + tile * BlockBytes, area + tile * 256 + step * 64);
            }
        }
    });
}

} // namespace

void decompressBlockBc1(const uint8_t* block, uint8_t* pixels) {
    uint32_t words[16];
    decodeColourPixels(block, words);
    std::memcpy(pixels, words, sizeof(words));
}

void decompressBlockBc2(const uint8_t* block, uint8_t* pixels) {
    uint32_t words[16];
    decodeColourPixels(block + 8, words);
    uint8_t alpha[16];
    for (uint32_t k = 0; k < 8; ++k) {
        alpha[2 * k] = uint8_t((block[k] & 15) * 17);
        alpha[2 * k + 1] = uint8_t((block[k] >> 4) * 17);
    }
    decodeSetAlpha(words, alpha);
    std::memcpy(pixels, words, sizeof(words));
}

void decompressBlockBc3(const uint8_t* block, uint8_t* pixels) {
    uint32_t words[16];
    decodeColourPixels(block + 8, words);
    uint8_t alpha[16];
    decodeAlphaValues(block, alpha);
    decodeSetAlpha(words, alpha);
    std::memcpy(pixels, words, sizeof(words));
}

void decompressBlockTwoChannel(const uint8_t* block, uint8_t* pixels) {
    uint8_t red[16], green[16];
    decodeAlphaValues(block, red);
    decodeAlphaValues(block + 8, green);
    uint32_t fixed = uint32_t(kTwoChannelBlue) << 16 | uint32_t(kTwoChannelAlpha) << 24;
    uint32_t words[16];
    for (uint32_t n = 0; n < 16; ++n) {
        words[n] = fixed | uint32_t(green[n]) << 8 | red[n];
    }
    std::memcpy(pixels, words, sizeof(words));
}

void decompressBlocksBc1(TexgenKernelCall* call) {
    decompressRange<decompressBlockBc1, 8>(call);
}
void decompressBlocksBc2(TexgenKernelCall* call) {
    decompressRange<decompressBlockBc2, 16>(call);
}
void decompressBlocksBc3(TexgenKernelCall* call) {
    decompressRange<decompressBlockBc3, 16>(call);
}
void decompressBlocksTwoChannel(TexgenKernelCall* call) {
    decompressRange<decompressBlockTwoChannel, 16>(call);
}

} // namespace vireo
