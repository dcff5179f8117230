// The texture format table: validity, alpha, bytes per pixel, storage sizes and converter layouts.

#include "gfx/images/TextureFormat.h"

#include <algorithm>

namespace vireo {

namespace {

// Bytes of a block of the whole-block formats with 4 x 4 blocks; 0 for the other formats.
uint32_t formatFourByFourBlockBytes(TextureFormat format) {
    switch (format) {
    // 8 bytes over 16 pixels is 4 bits a pixel; the 16-byte group below has 8.
    case kTextureFormatDxt1:
    case kTextureFormatBlock8Rgb:
    case kTextureFormatEtc2Rgb:
    case kTextureFormatEtc2RgbA1:
        return 8;
    case kTextureFormatDxt3:
    case kTextureFormatDxt5:
    case kTextureFormatBlock16Rgba:
    case kTextureFormatEtc2Rgba:
    case kTextureFormatBlock4x4Rgb:
    case kTextureFormatBlock4x4Rgba:
        return 16;
    default:
        return 0;
    }
}

// Side of a square 16-byte block of the formats sized by larger blocks; 0 for the others.
uint32_t formatLargeBlockSide(TextureFormat format) {
    // The block is 16 bytes at every side, so larger blocks cost less: 128 / 25 = 5.12 bits a
    // pixel at side 5, about 0.89 at side 12.
    switch (format) {
    case kTextureFormatBlock5x5Rgb:
    case kTextureFormatBlock5x5Rgba:
        return 5;
    case kTextureFormatBlock6x6Rgb:
    case kTextureFormatBlock6x6Rgba:
        return 6;
    case kTextureFormatBlock8x8Rgb:
    case kTextureFormatBlock8x8Rgba:
        return 8;
    case kTextureFormatBlock10x10Rgb:
    case kTextureFormatBlock10x10Rgba:
        return 10;
    case kTextureFormatBlock12x12Rgb:
    case kTextureFormatBlock12x12Rgba:
        return 12;
    default:
        return 0;
    }
}

// Raises small images to the minimum size, then rounds the bits up to bytes: 4 x 4 at 2 bits with
// a 16 x 8 minimum gives (256 + 7) / 8 = 32 bytes. The product is formed in 32 bits and must stay
// below 2^32.
uint32_t formatBitsPerPixelStorage(uint32_t width, uint32_t height, uint32_t minWidth, uint32_t minHeight,
                                   uint32_t bits) {
    return (std::max(width, minWidth) * std::max(height, minHeight) * bits + 7) / 8;
}

} // namespace

// The numbering has gaps: 0, 15, 16, 18 to 29, 37 and everything above 59 are rejected. Formats 38
// to 40 count as valid here and as compressed below.
bool isValidTextureFormat(TextureFormat format) {
    return (format >= 1 && format <= 14) || format == 17 || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

// Must stay a subset of isValidTextureFormat; these ranges share no format with isImageViewFormat.
bool isCompressedTextureFormat(TextureFormat format) {
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

bool isTextureFormat35Or36(TextureFormat format) {
    return format == kTextureFormatBlock8Rgb || format == kTextureFormatBlock16Rgba;
}

bool isTextureFormat38To40(TextureFormat format) {
    return format >= kTextureFormatReserved38 && format <= kTextureFormatReserved40;
}

// Formats not listed, including invalid ones, give false, so a new format with alpha has to be
// added here by hand.
bool textureFormatHasAlpha(TextureFormat format) {
    switch (format) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 31:
    case 33:
    case 36:
    case 39:
    case 46:
    case 47:
        return true;
    default:
        return format >= 54 && format <= 59;
    }
}

// Not simply the valid formats that are uncompressed: format 9 is valid, yet neither compressed
// nor accepted here.
bool isImageViewFormat(TextureFormat format) {
    return (format >= 1 && format <= 8) || format == 13 || format == 14 || format == 17;
}

int32_t bytesPerPixel(TextureFormat format) {
    switch (format) {
    case kTextureFormatA8:
        return 1;
    case kTextureFormatA4R4G4B4:
    case kTextureFormatR5G6B5:
    case kTextureFormatUnorm16:
    case kTextureFormatR4G4B4A4:
        return 2;
    case kTextureFormatR8G8B8:
    case kTextureFormatB8G8R8:
        return 3;
    case kTextureFormatR8G8B8A8:
    case kTextureFormatA8R8G8B8:
    case kTextureFormatB8G8R8A8:
        return 4;
    case kTextureFormatR16G16B16A16Half:
        return 8;
    case kTextureFormatA32R32G32B32Float:
        return 16;
    default:
        // 0 marks a format without a whole number of bytes for a pixel, or an unknown one; check
        // for it before dividing.
        return 0;
    }
}

int32_t computeMipCount(int32_t width, int32_t height, int32_t depth) {
    // The 0 in the list turns negative sizes into 0, which keeps the cast in range. The zero case
    // is split off because __builtin_clz is undefined for it.
    const uint32_t largest = uint32_t(std::max({width, height, depth, 0}));
    // The bit length of the largest side is the number of halvings down to 1, counting the full
    // size: 256 has 23 leading zeros, so 32 - 23 = 9 levels, and 300 also gives 9.
    return largest == 0 ? 1 : 32 - __builtin_clz(largest);
}

uint32_t computeImageStorageSize(int32_t width, int32_t height, TextureFormat format) {
    if (width <= 0 || height <= 0)
        return 0;
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    // Partial blocks are stored whole: 5 x 5 pixels at 8 bytes a block take 2 * 2 * 8 = 32 bytes.
    if (const uint32_t blockBytes = formatFourByFourBlockBytes(format))
        return ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
    // The same rounding for larger blocks: 13 x 7 with side 6 takes 3 * 2 blocks, or 96 bytes.
    if (const uint32_t side = formatLargeBlockSide(format))
        return ((w + side - 1) / side) * ((h + side - 1) / side) * 16;
    switch (format) {
    // The minimum sizes of the 2-bit and 4-bit formats give the same smallest image: 16 * 8 * 2
    // and 8 * 8 * 4 bits are both 32 bytes.
    case kTextureFormatBits2Rgb:
    case kTextureFormatBits2Rgba:
        return formatBitsPerPixelStorage(w, h, 16, 8, 2);
    case kTextureFormatBits4Rgb:
    case kTextureFormatBits4Rgba:
        return formatBitsPerPixelStorage(w, h, 8, 8, 4);
    // The 4 x 4 minimum gives at least one block: 8 bytes at 4 bits and 16 at 8 bits, matching
    // textureFormatBlockGrid.
    case kTextureFormatBits4BlockRgb:
    case kTextureFormatBits4BlockA:
    case kTextureFormatBits4BlockB:
        return formatBitsPerPixelStorage(w, h, 4, 4, 4);
    case kTextureFormatBits8BlockA:
    case kTextureFormatBits8BlockB:
        return formatBitsPerPixelStorage(w, h, 4, 4, 8);
    case kTextureFormatReserved38:
    case kTextureFormatReserved39:
    case kTextureFormatReserved40:
        return 0;
    default:
        return h * uint32_t(rowBytesForFormat(width, format));
    }
}

// Writes side and bytes only when it returns true, and then both pointers must be valid. The Bits2
// formats, Bits4Rgb and Bits4Rgba have no grid here and give false, as do uncompressed formats.
bool textureFormatBlockGrid(TextureFormat format, int32_t* side, int32_t* bytes) {
    if (const uint32_t blockBytes = formatFourByFourBlockBytes(format)) {
        *side = 4;
        *bytes = static_cast<int32_t>(blockBytes);
        return true;
    }
    if (const uint32_t largeSide = formatLargeBlockSide(format)) {
        *side = static_cast<int32_t>(largeSide);
        *bytes = 16;
        return true;
    }
    switch (format) {
    case kTextureFormatBits4BlockRgb:
    case kTextureFormatBits4BlockA:
    case kTextureFormatBits4BlockB:
        *side = 4;
        *bytes = 8;
        return true;
    case kTextureFormatBits8BlockA:
    case kTextureFormatBits8BlockB:
        *side = 4;
        *bytes = 16;
        return true;
    default:
        return false;
    }
}

// Sums the first levelCount levels, which is also where level levelCount begins. For 8 x 8 Dxt1
// the levels take 32, 8, 8 and 8 bytes, so level 2 starts at 40 and the whole chain is 56.
uint32_t computeMipChainOffset(int32_t width, int32_t height, TextureFormat format, int32_t levelCount) {
    if (width <= 0 || height <= 0 || levelCount < 1)
        return 0;
    uint32_t total = 0;
    // Sides are halved separately and held at 1, so level 2 of 8 x 2 is 2 x 1. The test on i
    // avoids shifting by 32 or more, which is undefined; levels past the smallest keep adding a 1
    // x 1 image.
    for (int32_t i = 0; i < levelCount; ++i)
        total += computeImageStorageSize(std::max(i < 31 ? width >> i : 0, 1),
                                         std::max(i < 31 ? height >> i : 0, 1), format);
    return total;
}

uint32_t computeMipChainSize(int32_t width, int32_t height, TextureFormat format) {
    // Depth 1 never decides the count, so the larger of width and height does.
    return computeMipChainOffset(width, height, format, computeMipCount(width, height, 1));
}

uint32_t computeStorageSizeWith24As32(int32_t width, int32_t height, TextureFormat format) {
    // 3-byte pixels are counted as 4-byte ones, for storage that widens them; other formats keep
    // their own size.
    if (format == kTextureFormatR8G8B8 || format == kTextureFormatB8G8R8)
        format = kTextureFormatA8R8G8B8;
    return computeImageStorageSize(width, height, format);
}

PixelFormatDescriptor pixelFormatDescriptorForTextureFormat(TextureFormat format) {
    // Byte layouts are read as little-endian values, so the first byte in memory is the lowest one.
    switch (format) {
    // The luminance mask is empty, so a fill of colour alone changes nothing and only alpha is
    // written.
    case kTextureFormatA8:
        return makeIntensityPixelFormatDescriptor(8, 0, 0xFF, kPixelPackedMasks);
    // The 16-bit formats are named from the highest bits down, unlike the byte formats: here alpha
    // is the top nibble.
    case kTextureFormatA4R4G4B4:
        return makePixelFormatDescriptor(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelPackedMasks);
    case kTextureFormatR8G8B8:
        return makePixelFormatDescriptor(24, 0x0000FF, 0x00FF00, 0xFF0000, 0, kPixelPackedMasks);
    case kTextureFormatR8G8B8A8:
        return makePixelFormatDescriptor(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000,
                                         kPixelPackedMasks);
    // The bytes 80 FF 40 20 read as 0x2040FF80, so alpha 80 is the lowest byte and red FF the
    // next.
    case kTextureFormatA8R8G8B8:
        return makePixelFormatDescriptor(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF,
                                         kPixelPackedMasks);
    // Here and in the half-float layout the masks are single bits numbering the channels in the
    // order of the name, not bit ranges of the pixel. Without kPixelPackedMasks, fills take the
    // float hand-off.
    case kTextureFormatA32R32G32B32Float:
        return makePixelFormatDescriptor(128, 2, 4, 8, 1, kPixelFloatChannels);
    case kTextureFormatR5G6B5:
        return makePixelFormatDescriptor(16, 0xF800, 0x07E0, 0x001F, 0, kPixelPackedMasks);
    case kTextureFormatB8G8R8:
        return makePixelFormatDescriptor(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kPixelPackedMasks);
    case kTextureFormatR4G4B4A4:
        return makePixelFormatDescriptor(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kPixelPackedMasks);
    case kTextureFormatB8G8R8A8:
        return makePixelFormatDescriptor(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                                         kPixelPackedMasks);
    case kTextureFormatR16G16B16A16Half:
        return makePixelFormatDescriptor(64, 1, 2, 4, 8, kPixelHalfChannels);
    // Block formats and kTextureFormatUnorm16 end up here. The zero layout has no flags and 0
    // bytes a pixel, so flipPixelsVertically leaves such a surface alone.
    default:
        return PixelFormatDescriptor{};
    }
}

} // namespace vireo
