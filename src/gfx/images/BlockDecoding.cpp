// DXT and ETC2 block decoders and the image walk that clips their blocks to the destination.

#include "gfx/images/BlockDecoding.h"

#include <algorithm>
#include <cstring>

#include "core/log/Log.h"

namespace vireo {

namespace {

// One decoded 4 x 4 block: texel (column j, row i) at texels[i][j], bytes R, G, B, A.
struct BlockTexels {
    // Each supported format fills all 64 bytes, so one instance serves block after block without
    // clearing.
    uint8_t texels[4][4][4];
};

// ---- DXT ----

void blockExpand565(uint32_t c, uint8_t* out) {
    // The top bits of a field are repeated below it so that full scale becomes 255: red 31 gives
    // 248 | 7. The cast to a byte cuts off what the shifts leave of the neighbouring fields in
    // green and blue.
    out[0] = uint8_t(((c >> 11) << 3) | (c >> 13));
    out[1] = uint8_t(((c >> 5) << 2) | ((c >> 9) & 3));
    out[2] = uint8_t((c << 3) | ((c >> 2) & 7));
    out[3] = 255;
}

// Writes all four bytes of a texel, alpha included, so a separate alpha block has to be decoded
// after it. Bytes 4 to 7 hold one row each, two bits a texel, the leftmost texel lowest.
void blockDecodeDxtColour(const uint8_t* block, BlockTexels& out) {
    uint8_t palette[4][4];
    decodeDxtColorBlock(block, palette);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            std::memcpy(out.texels[i][j], palette[(block[4 + i] >> (2 * j)) & 3], 4);
}

// Replaces the alpha bytes and leaves the colour alone. A row is 16 bits with the leftmost texel
// in the lowest four; times 17 spreads 0..15 over 0..255, so 8 becomes 136.
void blockDecodeDxt3Alpha(const uint8_t* block, BlockTexels& out) {
    for (int i = 0; i < 4; ++i) {
        const uint32_t row = uint32_t(block[2 * i]) | uint32_t(block[2 * i + 1]) << 8;
        for (int j = 0; j < 4; ++j)
            out.texels[i][j][3] = uint8_t(((row >> (4 * j)) & 0xF) * 17);
    }
}

void blockDecodeDxt5Alpha(const uint8_t* block, BlockTexels& out) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t palette[8] = {uint8_t(a0), uint8_t(a1)};
    // The order of the two end values picks the palette. With a0 above a1 six steps lie between
    // them: 255 and 0 yield 219 for k = 1 and 36 for k = 6.
    if (a0 > a1) {
        for (uint32_t k = 1; k <= 6; ++k)
            palette[k + 1] = uint8_t(((7 - k) * a0 + k * a1 + 3) / 7);
    } else {
        // Here four steps lie between the ends, which frees the last two entries for exact 0 and
        // 255: a0 = 0 and a1 = 255 yield 51, 102, 153 and 204.
        for (uint32_t k = 1; k <= 4; ++k)
            palette[k + 1] = uint8_t(((5 - k) * a0 + k * a1 + 2) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 48 index bits are little-endian and run row by row from the low end, three a texel:
    // texel 5 (row 1, column 1) uses bits 15 to 17.
    uint64_t bits = 0;
    for (int b = 0; b < 6; ++b)
        bits |= uint64_t(block[2 + b]) << (8 * b);
    for (int k = 0; k < 16; ++k)
        out.texels[k / 4][k % 4][3] = palette[(bits >> (3 * k)) & 7];
}

// ---- ETC2 ----

constexpr int kEtcIntensityTable[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                                          {18, 60}, {24, 80}, {33, 106}, {47, 183}};
constexpr int kEtcDistanceTable[8] = {3, 6, 11, 16, 23, 32, 41, 64};
constexpr int kEacModifierTable[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// Reads count bits, the highest of them being bit number high: high 63 and count 4 shift by 60 and
// mask with 15.
inline uint32_t etcBits(uint64_t block, int high, int count) {
    return uint32_t((block >> (high - count + 1)) & ((uint64_t(1) << count) - 1));
}
inline uint8_t etcClamp(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}
// The four etcExtend functions widen a field to 8 bits by repeating its top bits, so 0 stays 0 and
// the field's maximum becomes 255.
inline int etcExtend4(uint32_t c) {
    return int(c * 17);
}
inline int etcExtend5(uint32_t c) {
    return int((c << 3) | (c >> 2));
}
inline int etcExtend6(uint32_t c) {
    return int((c << 2) | (c >> 4));
}
inline int etcExtend7(uint32_t c) {
    return int((c << 1) | (c >> 6));
}
// Texels are indexed column-major: index x * 4 + y.
inline uint32_t etcTexelIndex(uint64_t block, int x, int y) {
    // A texel's two index bits lie 16 apart, the high one in the upper half: x = 2, y = 1 gives k
    // = 9, so bits 25 and 9.
    const int k = x * 4 + y;
    return ((uint32_t(block >> (16 + k)) & 1) << 1) | (uint32_t(block >> k) & 1);
}

// Callers pass sums that may leave 0..255, so the clamp belongs here. Storing at [y][x] turns the
// column order of ETC2 into the row order of BlockTexels.
void etcSetTexel(BlockTexels& out, int x, int y, int r, int g, int b, int a) {
    uint8_t* t = out.texels[y][x];
    t[0] = etcClamp(r);
    t[1] = etcClamp(g);
    t[2] = etcClamp(b);
    t[3] = etcClamp(a);
}

// The four paint colours of the T and H modes, each texel picking one by its index.
void etcPaintTexels(uint64_t block, const int paint[4][3], bool punchThrough, bool opaque, BlockTexels& out) {
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            const uint32_t index = etcTexelIndex(block, x, y);
            // Without the opaque bit, index 2 means transparent black, and the paint colour in
            // that place is not used.
            if (punchThrough && !opaque && index == 2)
                etcSetTexel(out, x, y, 0, 0, 0, 0);
            else
                etcSetTexel(out, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

void etcDecodeT(uint64_t block, bool punchThrough, bool opaque, BlockTexels& out) {
    // Red is read in two pairs around bit 58. That bit and bits 63 to 61 are skipped: they serve
    // to push the red sum out of range, which is what selects this mode.
    const int r1 = etcExtend4((etcBits(block, 60, 2) << 2) | etcBits(block, 57, 2));
    const int g1 = etcExtend4(etcBits(block, 55, 4)), b1 = etcExtend4(etcBits(block, 51, 4));
    const int r2 = etcExtend4(etcBits(block, 47, 4)), g2 = etcExtend4(etcBits(block, 43, 4));
    const int b2 = etcExtend4(etcBits(block, 39, 4));
    const int d = kEtcDistanceTable[(etcBits(block, 35, 2) << 1) | etcBits(block, 32, 1)];
    // The distance applies to the second colour alone; the first is used as it is. Sums outside
    // 0..255 are clamped when the texel is set.
    const int paint[4][3] = {{r1, g1, b1}, {r2 + d, g2 + d, b2 + d}, {r2, g2, b2}, {r2 - d, g2 - d, b2 - d}};
    etcPaintTexels(block, paint, punchThrough, opaque, out);
}

void etcDecodeH(uint64_t block, bool punchThrough, bool opaque, BlockTexels& out) {
    const uint32_t r1 = etcBits(block, 62, 4);
    const uint32_t g1 = (etcBits(block, 58, 3) << 1) | etcBits(block, 52, 1);
    const uint32_t b1 = (etcBits(block, 51, 1) << 3) | etcBits(block, 49, 3);
    const uint32_t r2 = etcBits(block, 46, 4), g2 = etcBits(block, 42, 4), b2 = etcBits(block, 38, 4);
    const uint32_t first = (r1 << 16) | (g1 << 8) | b1, second = (r2 << 16) | (g2 << 8) | b2;
    // The lowest bit of the distance index is not stored but follows from the order of the two
    // colours, compared by red, then green, then blue, with equality counting as 1. Stored bits 1
    // and 0 with first >= second give index 5, a distance of 32.
    const uint32_t distanceIndex =
        (etcBits(block, 34, 1) << 2) | (etcBits(block, 32, 1) << 1) | (first >= second ? 1u : 0u);
    const int d = kEtcDistanceTable[distanceIndex];
    const int c1[3] = {etcExtend4(r1), etcExtend4(g1), etcExtend4(b1)};
    const int c2[3] = {etcExtend4(r2), etcExtend4(g2), etcExtend4(b2)};
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    etcPaintTexels(block, paint, punchThrough, opaque, out);
}

// Reads three colours, for the origin, for x = 4 and for y = 4, and lays a plane through them. The
// fields are scattered around the bits that select the mode.
void etcDecodePlanar(uint64_t block, BlockTexels& out) {
    const int ro = etcExtend6(etcBits(block, 62, 6));
    const int go = etcExtend7((etcBits(block, 56, 1) << 6) | etcBits(block, 54, 6));
    const int bo =
        etcExtend6((etcBits(block, 48, 1) << 5) | (etcBits(block, 44, 2) << 3) | etcBits(block, 41, 3));
    const int rh = etcExtend6((etcBits(block, 38, 5) << 1) | etcBits(block, 32, 1));
    const int gh = etcExtend7(etcBits(block, 31, 7)), bh = etcExtend6(etcBits(block, 24, 6));
    const int rv = etcExtend6(etcBits(block, 18, 6)), gv = etcExtend7(etcBits(block, 12, 7));
    const int bv = etcExtend6(etcBits(block, 5, 6));
    // Adding 2 before the shift rounds to nearest: with red 0 at the origin, 255 at x = 4 and 0 at
    // y = 4, the texel x = 3, y = 0 gets 767 >> 2 = 191.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            etcSetTexel(out, x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                        (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                        (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, 255);
}

// The individual and differential modes: two sub-blocks, each a base colour and an intensity table.
void etcDecodeSubBlocks(uint64_t block, const int base[2][3], bool punchThrough, bool opaque,
                        BlockTexels& out) {
    const uint32_t tables[2] = {etcBits(block, 39, 3), etcBits(block, 36, 3)};
    const bool flip = etcBits(block, 32, 1) != 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            // The flip bit stacks the sub-blocks as top and bottom halves; without it they are the
            // left and right halves.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const uint32_t index = etcTexelIndex(block, x, y);
            if (punchThrough && !opaque && index == 2) {
                etcSetTexel(out, x, y, 0, 0, 0, 0);
                continue;
            }
            // The low index bit picks the small or the large modifier and the high bit negates it:
            // table 0 yields 2, 8, -2 and -8 for indices 0 to 3.
            int modifier = kEtcIntensityTable[tables[sub]][index & 1];
            if (index & 2)
                modifier = -modifier;
            // Without the opaque bit the small modifiers of punch-through blocks are zero.
            if (punchThrough && !opaque && (index & 1) == 0)
                modifier = 0;
            etcSetTexel(out, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier,
                        255);
        }
}

void etcDecodeColour(const uint8_t* bytes, bool punchThrough, BlockTexels& out) {
    // The first byte must end up on top, as the bit positions used with etcBits count down from 63
    // there.
    uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
        block = (block << 8) | bytes[i];
    const bool differential = etcBits(block, 33, 1) != 0;
    // Punch-through blocks have no individual mode: the bit says whether the block is opaque.
    const bool opaque = punchThrough ? differential : true;
    // Individual mode: two independent base colours of four bits a channel, with no sum that could
    // overflow into another mode.
    if (!punchThrough && !differential) {
        const int base[2][3] = {{etcExtend4(etcBits(block, 63, 4)), etcExtend4(etcBits(block, 55, 4)),
                                 etcExtend4(etcBits(block, 47, 4))},
                                {etcExtend4(etcBits(block, 59, 4)), etcExtend4(etcBits(block, 51, 4)),
                                 etcExtend4(etcBits(block, 43, 4))}};
        etcDecodeSubBlocks(block, base, false, true, out);
        return;
    }
    const int r = int(etcBits(block, 63, 5)), g = int(etcBits(block, 55, 5)), b = int(etcBits(block, 47, 5));
    // The field is a three-bit two's complement number: 3 stays 3, 4 becomes -4 and 7 becomes -1.
    auto delta = [&](int high) {
        const int d = int(etcBits(block, high, 3));
        return d >= 4 ? d - 8 : d;
    };
    const int r2 = r + delta(58), g2 = g + delta(50), b2 = b + delta(42);
    // A sum outside 0..31 is no colour but the mark of another mode, and the first channel to
    // overflow decides: red 30 with delta 3 makes 33 and selects T, whatever green and blue hold.
    // Testing in another order would pick the wrong mode.
    if (r2 < 0 || r2 > 31) {
        etcDecodeT(block, punchThrough, opaque, out);
    } else if (g2 < 0 || g2 > 31) {
        etcDecodeH(block, punchThrough, opaque, out);
    } else if (b2 < 0 || b2 > 31) {
        // Planar blocks have no per-texel index and come out fully opaque, so the punch-through
        // flags are not needed.
        etcDecodePlanar(block, out);
    } else {
        const int base[2][3] = {
            {etcExtend5(uint32_t(r)), etcExtend5(uint32_t(g)), etcExtend5(uint32_t(b))},
            {etcExtend5(uint32_t(r2)), etcExtend5(uint32_t(g2)), etcExtend5(uint32_t(b2))}};
        etcDecodeSubBlocks(block, base, punchThrough, opaque, out);
    }
}

// Replaces the alpha bytes of an already decoded colour block. The result is base plus multiplier
// times a table entry: base 128, multiplier 2, table 0 and index 7 give 128 + 2 * 14 = 156.
void etcDecodeAlpha(const uint8_t* bytes, BlockTexels& out) {
    const int base = bytes[0], multiplier = bytes[1] >> 4, table = bytes[1] & 0xF;
    uint64_t bits = 0;
    for (int i = 2; i < 8; ++i)
        bits = (bits << 8) | bytes[i];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            const int k = x * 4 + y;
            // The indices start at the top of the 48 bits and run down the columns, unlike those
            // of DXT5: k = 0 uses bits 47 to 45 and k = 15 bits 2 to 0.
            const int index = int((bits >> (45 - 3 * k)) & 7);
            out.texels[y][x][3] = etcClamp(base + multiplier * kEacModifierTable[table][index]);
        }
}

// ---- the image walk ----

int32_t blockBytesOf(TextureFormat format) {
    switch (format) {
    case kTextureFormatDxt1:
    case kTextureFormatEtc2Rgb:
    case kTextureFormatEtc2RgbA1:
        return 8;
    case kTextureFormatDxt3:
    case kTextureFormatDxt5:
    case kTextureFormatEtc2Rgba:
        return 16;
    default:
        return 0;
    }
}

void blockDecode(TextureFormat format, const uint8_t* block, BlockTexels& out) {
    switch (format) {
    case kTextureFormatDxt1:
        blockDecodeDxtColour(block, out);
        break;
    case kTextureFormatDxt3:
        // The alpha half is stored first but decoded last, because the colour decoder writes alpha
        // 255 or 0 into the texels. The other 16-byte formats need the same order.
        blockDecodeDxtColour(block + 8, out);
        blockDecodeDxt3Alpha(block, out);
        break;
    case kTextureFormatDxt5:
        blockDecodeDxtColour(block + 8, out);
        blockDecodeDxt5Alpha(block, out);
        break;
    case kTextureFormatEtc2Rgb:
        etcDecodeColour(block, false, out);
        break;
    case kTextureFormatEtc2RgbA1:
        etcDecodeColour(block, true, out);
        break;
    case kTextureFormatEtc2Rgba:
        etcDecodeColour(block + 8, false, out);
        etcDecodeAlpha(block, out);
        break;
    default:
        break;
    }
}

} // namespace

// Builds the four colours from the first four bytes; the index bytes are left to the caller.
void decodeDxtColorBlock(const uint8_t* block, uint8_t palette[4][4]) {
    const uint32_t c0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    const uint32_t c1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    blockExpand565(c0, palette[0]);
    blockExpand565(c1, palette[1]);
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t e0 = palette[0][ch], e1 = palette[1][ch];
        // The raw 565 values are compared, not the widened ones. In the four-colour case ends of
        // 255 and 0 give 170 and 85; in the other they give 127, and the last entry becomes black
        // with alpha 0.
        if (c0 > c1) {
            palette[2][ch] = uint8_t((2 * e0 + e1) / 3);
            palette[3][ch] = uint8_t((e0 + 2 * e1) / 3);
        } else {
            palette[2][ch] = uint8_t((e0 + e1) >> 1);
            palette[3][ch] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = c0 > c1 ? 255 : 0;
}

// width and height describe the source blocks, the destination sizes the pixels to write and their
// row stride. source must hold every block of the image, since its length is unknown here;
// decompressBlockImage checks it first.
bool decompressDxtImage(TextureFormat format, int32_t width, int32_t height, const uint8_t* source,
                        int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination) {
    const int32_t blockBytes = blockBytesOf(format);
    if (blockBytes == 0 || source == nullptr || destination == nullptr)
        return false;
    // Partial blocks are stored whole, so 5 x 5 pixels take 2 x 2 blocks.
    const int32_t blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
    BlockTexels texels;
    for (int32_t by = 0; by < blocksDown; ++by)
        for (int32_t bx = 0; bx < blocksAcross; ++bx) {
            blockDecode(format,
                        source + (size_t(by) * size_t(blocksAcross) + size_t(bx)) * size_t(blockBytes),
                        texels);
            // The clip follows the destination, not width: an image 5 wide going into a
            // destination 8 wide also copies the padding texels of its second block. A destination
            // narrower than the blocks makes columns zero or negative, which must not reach the
            // size_t cast of the copy.
            const int32_t columns = std::min(4, destinationWidth - 4 * bx);
            const int32_t rows = std::min(4, destinationHeight - 4 * by);
            for (int32_t i = 0; i < rows; ++i)
                if (columns > 0)
                    std::memcpy(destination +
                                    (size_t(4 * by + i) * size_t(destinationWidth) + size_t(4 * bx)) * 4,
                                texels.texels[i], size_t(columns) * 4);
        }
    return true;
}

// source must already point at the first block of the image to decode, as nothing here skips ahead
// to another one.
bool decompressDxtLevel(TextureFormat format, int32_t width, int32_t height, int32_t, const uint8_t* source,
                        int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination) {
    return decompressDxtImage(format, width, height, source, destinationWidth, destinationHeight,
                              destination);
}

// The checked way in: format, sizes and data length are tested, with a report for each failure,
// before a block is read.
bool decompressBlockImage(TextureFormat format, int32_t width, int32_t height, const uint8_t* source,
                          size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight,
                          uint8_t* destination) {
    if (blockBytesOf(format) == 0) {
        VIREO_REPORT_ERROR("Block image: the format has no software decoder");
        return false;
    }
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0) {
        VIREO_REPORT_ERROR("Block image: the image and its destination need a positive size");
        return false;
    }
    // Counted in 64 bits so that large sizes do not wrap: 5 x 5 pixels of DXT1 need 4 blocks, 32
    // bytes. Longer data is accepted and the rest ignored.
    const uint64_t blocks = uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4);
    if (source == nullptr || blocks * uint64_t(blockBytesOf(format)) > sourceSize) {
        VIREO_REPORT_ERROR("Block image: the block data is shorter than the image's size needs");
        return false;
    }
    // A null destination is caught in this call, which then returns false without a report.
    return decompressDxtImage(format, width, height, source, destinationWidth, destinationHeight,
                              destination);
}

} // namespace vireo
