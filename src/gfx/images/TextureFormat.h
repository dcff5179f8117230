#pragma once
// Texture formats: the one number by which every texture, image file and pixel buffer names its pixel
// layout, and the size arithmetic that all texture code shares (one image, mip counts, mip chain offsets).

#include <cstdint>

#include "gfx/images/PixelFormat.h"

namespace vireo {

using TextureFormat = uint32_t;

// The names and numbers are part of the stored data. The block formats without a software decoder
// (30-44, 48-59) are only sized, stored and forwarded to the device; their numbered names say only how
// they are sized.
inline constexpr TextureFormat kTextureFormatNone = 0;
inline constexpr TextureFormat kTextureFormatA8 = 1;
inline constexpr TextureFormat kTextureFormatA4R4G4B4 = 2;
inline constexpr TextureFormat kTextureFormatR8G8B8 = 3;
inline constexpr TextureFormat kTextureFormatR8G8B8A8 = 4;
inline constexpr TextureFormat kTextureFormatA8R8G8B8 = 5;
inline constexpr TextureFormat kTextureFormatA32R32G32B32Float = 6;
inline constexpr TextureFormat kTextureFormatR5G6B5 = 7;
inline constexpr TextureFormat kTextureFormatB8G8R8 = 8;
inline constexpr TextureFormat kTextureFormatUnorm16 = 9;
inline constexpr TextureFormat kTextureFormatDxt1 = 10;
inline constexpr TextureFormat kTextureFormatDxt3 = 11;
inline constexpr TextureFormat kTextureFormatDxt5 = 12;
inline constexpr TextureFormat kTextureFormatR4G4B4A4 = 13;
inline constexpr TextureFormat kTextureFormatB8G8R8A8 = 14;
inline constexpr TextureFormat kTextureFormatR16G16B16A16Half = 17;
inline constexpr TextureFormat kTextureFormatBits2Rgb = 30;
inline constexpr TextureFormat kTextureFormatBits2Rgba = 31;
inline constexpr TextureFormat kTextureFormatBits4Rgb = 32;
inline constexpr TextureFormat kTextureFormatBits4Rgba = 33;
inline constexpr TextureFormat kTextureFormatBits4BlockRgb = 34;
inline constexpr TextureFormat kTextureFormatBlock8Rgb = 35;
inline constexpr TextureFormat kTextureFormatBlock16Rgba = 36;
inline constexpr TextureFormat kTextureFormatReserved38 = 38;
inline constexpr TextureFormat kTextureFormatReserved39 = 39;
inline constexpr TextureFormat kTextureFormatReserved40 = 40;
inline constexpr TextureFormat kTextureFormatBits4BlockA = 41;
inline constexpr TextureFormat kTextureFormatBits4BlockB = 42;
inline constexpr TextureFormat kTextureFormatBits8BlockA = 43;
inline constexpr TextureFormat kTextureFormatBits8BlockB = 44;
inline constexpr TextureFormat kTextureFormatEtc2Rgb = 45;
inline constexpr TextureFormat kTextureFormatEtc2RgbA1 = 46;
inline constexpr TextureFormat kTextureFormatEtc2Rgba = 47;
inline constexpr TextureFormat kTextureFormatBlock4x4Rgb = 48;
inline constexpr TextureFormat kTextureFormatBlock5x5Rgb = 49;
inline constexpr TextureFormat kTextureFormatBlock6x6Rgb = 50;
inline constexpr TextureFormat kTextureFormatBlock8x8Rgb = 51;
inline constexpr TextureFormat kTextureFormatBlock10x10Rgb = 52;
inline constexpr TextureFormat kTextureFormatBlock12x12Rgb = 53;
inline constexpr TextureFormat kTextureFormatBlock4x4Rgba = 54;
inline constexpr TextureFormat kTextureFormatBlock5x5Rgba = 55;
inline constexpr TextureFormat kTextureFormatBlock6x6Rgba = 56;
inline constexpr TextureFormat kTextureFormatBlock8x8Rgba = 57;
inline constexpr TextureFormat kTextureFormatBlock10x10Rgba = 58;
inline constexpr TextureFormat kTextureFormatBlock12x12Rgba = 59;

// 1-14, 17, 30-36 and 38-59.
bool isValidTextureFormat(TextureFormat format);
// 10-12, 30-36 and 38-59.
bool isCompressedTextureFormat(TextureFormat format);
// 35 and 36: the 8- and 16-byte block formats.
bool isTextureFormat35Or36(TextureFormat format);
// 38, 39 and 40: the reserved block formats, which have no size of their own.
bool isTextureFormat38To40(TextureFormat format);
bool textureFormatHasAlpha(TextureFormat format);
// The formats an ImageView may hold pixels of: 1-8, 13, 14 and 17.
bool isImageViewFormat(TextureFormat format);

// Bytes of one pixel of an uncompressed format; 0 for the block formats, whose sizes come from
// computeImageStorageSize.
int32_t bytesPerPixel(TextureFormat format);
inline int32_t rowBytesForFormat(int32_t width, TextureFormat format) {
    return width * bytesPerPixel(format);
}

// 1 + floor(log2(max(width, height, depth))); 1 when all sides are 0.
int32_t computeMipCount(int32_t width, int32_t height, int32_t depth);
// Byte size of one width x height image. Every block format is sized by whole blocks or by its
// bits-per-pixel minimum area; the ETC2 formats by whole 4 x 4 blocks, which is what their decoder reads.
uint32_t computeImageStorageSize(int32_t width, int32_t height, TextureFormat format);
// The square blocks a format is laid out in, row by row: their side and bytes (4 x 4 for the DXT, ETC2
// and other 4 x 4 block formats and for the 4- and 8-bit 4 x 4 ones, larger for the larger-block
// formats); false for every other format. A bits-per-pixel format has this layout only where
// computeImageStorageSize gives it whole blocks.
bool textureFormatBlockGrid(TextureFormat format, int32_t* side, int32_t* bytes);
// The size of the first levelCount levels of a mip chain (the offset of level levelCount); 0 when a side
// is 0 or levelCount < 1.
uint32_t computeMipChainOffset(int32_t width, int32_t height, TextureFormat format, int32_t levelCount);
uint32_t computeMipChainSize(int32_t width, int32_t height, TextureFormat format);
// computeImageStorageSize with the 24-bit formats counted as 32-bit ones.
uint32_t computeStorageSizeWith24As32(int32_t width, int32_t height, TextureFormat format);

// The converter's layout of an uncompressed format; all zero for every other format.
PixelFormatDescriptor pixelFormatDescriptorForTextureFormat(TextureFormat format);

} // namespace vireo
