#pragma once
// The tiled image layout of the texture runtime and its pixel formats as the kernels see them.
//
// Every working image lies in tiles of 4 pixels by 16 rows; the tiles of a 16-row band follow each other left
// to right and bands follow top to bottom, so one 16 x 16 block (4 tiles) is 256 consecutive pixels. Kernels
// walk an image with 32-bit tiled coordinates: 8 fraction bits below the pixel-index bits of one axis,
// stepped by masked adds (the other axis' bits are filled with ones so that a carry crosses them).
// TileAddressMasks holds the masks, limits and steps of one image for wrap or clamp addressing.

#include <cstdint>

namespace vireo {

// ---- pixel formats ----

// The format byte of an image (TexPixelFormat). Bits 0-3 of a plain format are log2 of its bytes per pixel.
using TexPixelFormat = uint8_t;
inline constexpr TexPixelFormat kTexFormatGrey8 = 0x00;    // one 8-bit grey value
inline constexpr TexPixelFormat kTexFormatGrey16 = 0x01;   // one 16-bit grey value (15-bit unless host form)
inline constexpr TexPixelFormat kTexFormatRgba8 = 0x02;    // red, green, blue, alpha bytes in memory order
inline constexpr TexPixelFormat kTexFormatRgba16 = 0x03;   // four 16-bit channels
inline constexpr TexPixelFormat kTexFormatSizeMask = 0x0F; // log2 bytes per pixel of a plain format
inline constexpr TexPixelFormat kTexFormatCompressedBits = 0x0C; // non-zero: 4 x 4 block-compressed
inline constexpr TexPixelFormat kTexFormatWideBlocks = 0x02;     // compressed: 16-byte blocks (else 8)
inline constexpr TexPixelFormat kTexFormatHostForm = 0x20;       // linear rows and full-range 16-bit values
inline constexpr TexPixelFormat kTexFormatVariantExtra = 0x80;   // travels only in kernel variant keys
inline constexpr TexPixelFormat kTexFormatVariantKeyMask = 0x8F; // what a kernel variant is formed from
// The host-form formats of the runtime's outputs and inputs.
inline constexpr TexPixelFormat kTexFormatHostGrey8 = 0x20;
inline constexpr TexPixelFormat kTexFormatHostGrey16 = 0x21;
inline constexpr TexPixelFormat kTexFormatHostRgba8 = 0x22;
inline constexpr TexPixelFormat kTexFormatHostRgba16 = 0x23;
inline constexpr TexPixelFormat kTexFormatBc1 = 0x25;        // 8-byte blocks
inline constexpr TexPixelFormat kTexFormatBc3 = 0x26;        // 16-byte blocks
inline constexpr TexPixelFormat kTexFormatBc2 = 0x27;        // 16-byte blocks
inline constexpr TexPixelFormat kTexFormatTwoChannel = 0x2F; // two single-channel blocks of 8 bytes each

// 1.0 in the 15-bit grey working format.
inline constexpr uint16_t kTexGreyOne = 0x7FFF;

inline constexpr bool texFormatIsCompressed(uint32_t format) {
    return (format & kTexFormatCompressedBits) != 0;
}
// log2 of the bytes per pixel of a plain format.
inline constexpr uint32_t texFormatPixelShift(uint32_t format) {
    return format & kTexFormatSizeMask;
}

// ---- the tiled layout ----

inline constexpr uint32_t kTileWidth = 4;
inline constexpr uint32_t kTileHeight = 16;
inline constexpr uint32_t kBlockSize = 16;        // pixels per side of a block
inline constexpr uint32_t kBlockPixels = 256;     // pixels of a block, consecutive in memory
inline constexpr uint32_t kLog2MinImageSize = 4;  // kernels work on whole blocks
inline constexpr uint32_t kMaxTiledLog2Area = 24; // log2 width + log2 height that the 32-bit words can hold

// Pixel index of (x, y) in the tiled layout of an image 2^log2Width wide.
inline constexpr uint32_t tiledPixelIndex(uint32_t x, uint32_t y, uint32_t log2Width) {
    return (x & 3) | (y & 15) << 2 | (x >> 2) << 6 | (y >> 4) << (log2Width + 4);
}

// Block columns and rows of an image (at least one each).
inline constexpr uint32_t tiledBlockColumns(uint32_t log2Width) {
    return log2Width > kLog2MinImageSize ? 1u << (log2Width - kLog2MinImageSize) : 1u;
}
inline constexpr uint32_t tiledBlockRows(uint32_t log2Height) {
    return log2Height > kLog2MinImageSize ? 1u << (log2Height - kLog2MinImageSize) : 1u;
}

// Pixel index of the first pixel of block (column, row).
inline constexpr uint32_t tiledBlockPixelIndex(uint32_t column, uint32_t row, uint32_t log2Width) {
    return kBlockPixels * column + (row << (log2Width + 4));
}

// ---- tiled coordinates ----

inline constexpr uint32_t kTiledFractionBits = 8;
inline constexpr uint32_t kTiledFractionMask = 0xFF;
inline constexpr uint32_t kTiledYLowBits = 0x3C00; // y bits 0-3 of a tiled word (bits 10-13)
inline constexpr uint32_t kTiledXLowBits = 0x0300; // x bits 0-1 of a tiled word (bits 8-9)

// The x word of integer position x (fraction 0) in an image 2^log2Width wide.
inline constexpr uint32_t tiledXWord(uint32_t x) {
    return (x & 3) << 8 | (x >> 2) << 14;
}
// The y word of integer position y (fraction 0) in an image 2^log2Width wide.
inline constexpr uint32_t tiledYWord(uint32_t y, uint32_t log2Width) {
    return (y & 15) << 10 | (y >> 4) << (log2Width + 12);
}
// The pixel index that an x word and a y word name together (their fraction bits dropped).
inline constexpr uint32_t tiledWordsPixelIndex(uint32_t xWord, uint32_t yWord) {
    return (xWord + yWord) >> 8;
}

// Clamp flags of buildTileAddressMasks and of the hint word of sampling kernels.
inline constexpr uint32_t kTileClampX = 1;
inline constexpr uint32_t kTileClampY = 2;

// The addressing words of one image (8 words, in this order).
struct TileAddressMasks {
    uint32_t xMask;      // keeps the x bits (wrap: modulo the width; clamp: every bit but the y bits)
    uint32_t yMask;      // keeps the y bits (wrap: modulo the height; clamp: every bit from the y bits up)
    uint32_t xLimit;     // clamp: the largest x word (all x and fraction bits set); wrap: 0x7FFFFFFF
    uint32_t yLimit;     // clamp: the largest y word; wrap: 0x7FFFFFFF
    uint32_t log2Width;  // b
    uint32_t clampFlags; // as passed in
    uint32_t xStep;      // one pixel in x with the y bits 10-13 filled: x' = (x + xStep) & xMask
    uint32_t yStep;      // one row in y with the x bits filled: y' = (y + yStep) & yMask
};
static_assert(sizeof(TileAddressMasks) == 32, "eight words");

inline constexpr uint32_t kTiledWrapLimit = 0x7FFFFFFF;

struct TexgenImage;

// Fills masks for an image of log2 width and height with the clamp flags (kTileClampX, kTileClampY).
// log2 width + log2 height must not exceed kMaxTiledLog2Area (asserted).
void buildTileAddressMasks(TileAddressMasks* masks, uint32_t log2Width, uint32_t log2Height,
                           uint32_t clampFlags);
// The same for the image's size.
void buildTileAddressMasks(TileAddressMasks* masks, const TexgenImage* image, uint32_t clampFlags);

// Steps a tiled x or y word by the masks (wrapping, or running on past the edge when clamping).
inline uint32_t tiledStepX(uint32_t xWord, const TileAddressMasks& masks) {
    return (xWord + masks.xStep) & masks.xMask;
}
inline uint32_t tiledStepY(uint32_t yWord, const TileAddressMasks& masks) {
    return (yWord + masks.yStep) & masks.yMask;
}
// Holds a clamped word at 0 and at its limit (signed comparisons); a wrapped word passes unchanged.
inline uint32_t tiledHoldX(uint32_t xWord, const TileAddressMasks& masks) {
    int32_t v = static_cast<int32_t>(xWord);
    int32_t limit = static_cast<int32_t>(masks.xLimit);
    return static_cast<uint32_t>(v < 0 ? 0 : (v > limit ? limit : v));
}
inline uint32_t tiledHoldY(uint32_t yWord, const TileAddressMasks& masks) {
    int32_t v = static_cast<int32_t>(yWord);
    int32_t limit = static_cast<int32_t>(masks.yLimit);
    return static_cast<uint32_t>(v < 0 ? 0 : (v > limit ? limit : v));
}

} // namespace vireo
