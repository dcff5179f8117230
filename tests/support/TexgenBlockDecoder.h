#pragma once
// The tests' decoder of 4 x 4 block-compressed data (BC1, BC2, BC3 and the two-channel blocks), written from
// the block decoding rules: 5:6:5 endpoints expanded by bit replication, four-colour mode when c0 > c1 with
// the two-thirds step of the span, three-colour mode with transparent black, BC2 nibbles times 17, BC3 alpha
// levels with integer division truncating toward zero. Decoded two-channel pixels take blue 0, alpha 255.
// The compression tests and the block compression benchmark measure the encoders with it; output tests can
// decode compressed outputs with it.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vireo {

inline uint32_t blockModelTwoThirds(uint32_t d) {
    uint32_t t1 = (d + 1) >> 1;
    uint32_t t2 = (t1 + 1) >> 1;
    uint32_t t3 = (d + t2 + 1) >> 1;
    uint32_t t4 = (t3 + 1) >> 1;
    return (d + t4 + 1) >> 1;
}

// The four palette colours (RGBA) of a BC1 colour block (under BC2 and BC3 the alpha half replaces alpha).
inline void blockModelColourPalette(const uint8_t* block, uint8_t palette[4][4]) {
    uint16_t c0, c1;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    uint32_t e0[3] = {uint32_t((c0 >> 11) << 3 | (c0 >> 11) >> 2),
                      uint32_t(((c0 >> 5) & 63) << 2 | ((c0 >> 5) & 63) >> 4),
                      uint32_t((c0 & 31) << 3 | (c0 & 31) >> 2)};
    uint32_t e1[3] = {uint32_t((c1 >> 11) << 3 | (c1 >> 11) >> 2),
                      uint32_t(((c1 >> 5) & 63) << 2 | ((c1 >> 5) & 63) >> 4),
                      uint32_t((c1 & 31) << 3 | (c1 & 31) >> 2)};
    for (int c = 0; c < 3; ++c) {
        palette[0][c] = uint8_t(e0[c]);
        palette[1][c] = uint8_t(e1[c]);
        if (c0 > c1) {
            uint32_t lo = std::min(e0[c], e1[c]);
            uint32_t hi = std::max(e0[c], e1[c]);
            uint32_t k = blockModelTwoThirds(hi - lo);
            uint32_t nearFirst = e0[c] >= e1[c] ? lo + k : hi - k;
            uint32_t nearSecond = e0[c] >= e1[c] ? hi - k : lo + k;
            palette[2][c] = uint8_t(nearFirst);
            palette[3][c] = uint8_t(nearSecond);
        } else {
            palette[2][c] = uint8_t((e0[c] + e1[c] + 1) >> 1);
            palette[3][c] = 0;
        }
    }
    palette[0][3] = palette[1][3] = palette[2][3] = 255;
    palette[3][3] = c0 > c1 ? 255 : 0;
}

// Decodes a BC1 colour block into 16 RGBA pixels (row after row).
inline void blockModelDecodeColour(const uint8_t* block, uint8_t* pixels) {
    uint8_t palette[4][4];
    blockModelColourPalette(block, palette);
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    for (uint32_t n = 0; n < 16; ++n) {
        std::memcpy(pixels + n * 4, palette[(indices >> (2 * n)) & 3], 4);
    }
}

// Decodes a BC3-style alpha block into 16 values stride bytes apart.
inline void blockModelDecodeAlpha(const uint8_t* block, uint8_t* values, uint32_t stride) {
    int32_t a0 = block[0], a1 = block[1];
    int32_t level[8] = {a0, a1};
    for (int32_t code = 2; code < 8; ++code) {
        if (a0 > a1) {
            level[code] = a0 + ((a1 - a0) * (code - 1)) / 7;
        } else {
            level[code] = code < 6 ? a0 + ((a1 - a0) * (code - 1)) / 5 : (code == 6 ? 0 : 255);
        }
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= uint64_t(block[2 + i]) << (8 * i);
    }
    for (uint32_t n = 0; n < 16; ++n) {
        values[n * stride] = uint8_t(level[(bits >> (3 * n)) & 7]);
    }
}

// Which block format the model decodes.
enum class BlockModelFormat { kBc1, kBc2, kBc3, kTwoChannel };

// Decodes one block into 16 RGBA pixels.
inline void blockModelDecode(BlockModelFormat format, const uint8_t* block, uint8_t* pixels) {
    switch (format) {
    case BlockModelFormat::kBc1:
        blockModelDecodeColour(block, pixels);
        break;
    case BlockModelFormat::kBc2:
        blockModelDecodeColour(block + 8, pixels);
        for (uint32_t n = 0; n < 16; ++n) {
            uint32_t nibble = (block[n / 2] >> (4 * (n & 1))) & 15;
            pixels[n * 4 + 3] = uint8_t(nibble * 17);
        }
        break;
    case BlockModelFormat::kBc3:
        blockModelDecodeColour(block + 8, pixels);
        blockModelDecodeAlpha(block, pixels + 3, 4);
        break;
    case BlockModelFormat::kTwoChannel:
        blockModelDecodeAlpha(block, pixels + 0, 4);
        blockModelDecodeAlpha(block + 8, pixels + 1, 4);
        for (uint32_t n = 0; n < 16; ++n) {
            pixels[n * 4 + 2] = 0;
            pixels[n * 4 + 3] = 255;
        }
        break;
    }
}

} // namespace vireo
