#pragma once
// Kernel families 0x0F00 (all but variants 0 and 1, the affine sampler) and 0x1900: block copy, transpose,
// translation by whole blocks, skew, and resampling by a factor of two with fixed box or 3:1 linear filters.
//
// Images: slot 0 the destination, slot 1 the source, both tiled. In family 0x0F00 the variant is base +
// format - 1 (even variants grey with 15-bit values, odd ones RGBA); family 0x1900 uses base + format. All
// are block-wise (kPhaseBlock) and write their destination block through blockData[0]; the block copies read
// their source block through blockData[1] (they may continue a fused chain), the others address their source
// image.
//
// Parameters: the upsamplers' word 0 holds the edge flags (kTileClampX, kTileClampY; a clear bit wraps);
// translation words 0 and 1 the x and y offsets in pixels (multiples of 16); skew word 0 the factor in
// signed 16.16 fixed point (source displacement per destination pixel) and word 1 the direction (non-zero:
// columns move vertically, zero: rows move horizontally); the one-pixel skew word 0 its direction (non-zero:
// source x = x
// + y, zero: x - y).

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyResample = 0x0F00;
inline constexpr uint32_t kKernelFamilySkew = 0x1900;
// Kernel ids of family 0x0F00 (grey, colour pairs; the empty ones are 0x0F0E, 0x0F11, 0x0F12, 0x0F15,
// 0x0F16).
inline constexpr uint32_t kKernelUpsample2xGrey = 0x0F02;
inline constexpr uint32_t kKernelUpsample2xColour = 0x0F03;
inline constexpr uint32_t kKernelUpsample2xHorizontal = 0x0F04; // and 0x0F05
inline constexpr uint32_t kKernelUpsample2xVertical = 0x0F06;   // and 0x0F07
inline constexpr uint32_t kKernelDownsample2xGrey = 0x0F08;
inline constexpr uint32_t kKernelDownsample2xColour = 0x0F09;
inline constexpr uint32_t kKernelDownsample2xHorizontalGrey = 0x0F0A;
inline constexpr uint32_t kKernelDownsample2xHorizontalColour = 0x0F0B;
inline constexpr uint32_t kKernelDownsample2xVerticalGrey = 0x0F0C;
inline constexpr uint32_t kKernelDownsample2xVerticalColour = 0x0F0D;
inline constexpr uint32_t kKernelTransposeBlockGrey = 0x0F0F;
inline constexpr uint32_t kKernelTransposeBlockColour = 0x0F10;
inline constexpr uint32_t kKernelCopyBlockGrey = 0x0F13;
inline constexpr uint32_t kKernelCopyBlockColour = 0x0F14;
inline constexpr uint32_t kKernelTranslateBlockGrey = 0x0F17;
inline constexpr uint32_t kKernelTranslateBlockColour = 0x0F18;
inline constexpr uint32_t kResampleTableEntries = 25;
// Kernel ids of family 0x1900 (0x1900, 0x1903 and 0x1905 are empty).
inline constexpr uint32_t kKernelSkewGrey = 0x1901;
inline constexpr uint32_t kKernelSkewColour = 0x1902;
inline constexpr uint32_t kKernelSkewOnePixelGrey = 0x1904;
inline constexpr uint32_t kSkewTableEntries = 6;

void upsample2xGrey(TexgenKernelCall* call);
void upsample2xColour(TexgenKernelCall* call);
void upsample2xHorizontal(TexgenKernelCall* call); // grey or RGBA by the destination's format
void upsample2xVertical(TexgenKernelCall* call);   // grey or RGBA by the destination's format
void downsample2xGrey(TexgenKernelCall* call);
void downsample2xColour(TexgenKernelCall* call);
void downsample2xHorizontalGrey(TexgenKernelCall* call);
void downsample2xHorizontalColour(TexgenKernelCall* call);
void downsample2xVerticalGrey(TexgenKernelCall* call);
void downsample2xVerticalColour(TexgenKernelCall* call);
void transposeBlockGrey(TexgenKernelCall* call);
void transposeBlockColour(TexgenKernelCall* call);
void copyBlockGrey(TexgenKernelCall* call);
void copyBlockColour(TexgenKernelCall* call);
void translateBlockGrey(TexgenKernelCall* call);
void translateBlockColour(TexgenKernelCall* call);
void skewGrey(TexgenKernelCall* call);
void skewColour(TexgenKernelCall* call);
void skewOnePixelGrey(TexgenKernelCall* call);

} // namespace vireo
