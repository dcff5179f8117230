#pragma once
// Kernel family 0x0B00: blends a foreground over a background into the destination, block by block, in one
// of eight modes with a global opacity, an optional per-pixel mask and an optional clip rectangle.
//
// Images: slot 0 the destination, 1 the background (a), 2 the foreground (b), 3 the optional mask (always
// 16-bit grey, 15-bit coverage); all of the destination's size, the first three of its format. The variant is
// 4 x mode + format (1 grey with 15-bit values, 2 RGBA). Block-wise: set-up reads the parameters, each block
// reads and writes only through blockData.
//
// Parameters, in order: word 0 the opacity as a 16-bit fraction (in both halves), word 1 the blend flags
// (kBlendAllChannels, kBlendMaskPresent, kBlendClipPresent), two unused words, then the clip rectangle x0,
// y0, x1, y1 in destination pixels (signed, half-open). Coverage c (0 to 0x7FFF) weights the mode's change:
// out = a + sign(D) ((c + 1) 2|D|) >> 16, so full coverage gives the mode's full result and none the
// background. Without kBlendAllChannels the RGBA kernels write red, green and blue and keep the background's
// alpha in every mode but copy-all.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyBlend = 0x0B00;
inline constexpr uint32_t kBlendTableEntries = 31;

// The blend modes of the blend node and the blend kernels.
enum TexBlendMode : uint32_t {
    kBlendCopy = 0,
    kBlendAdd = 1,
    kBlendSubtract = 2,
    kBlendMultiply = 3,
    kBlendAddSub = 4, // a + 2b - one
    kBlendMax = 5,
    kBlendMin = 6,
    kBlendCopyAll = 7, // RGBA only: b in all four channels, alpha included
};
inline constexpr uint32_t kBlendModeCount = 8;

// Blend flags (parameter word 1).
inline constexpr uint32_t kBlendAllChannels = 1; // RGBA: the operation also writes alpha
inline constexpr uint32_t kBlendMaskPresent = 2; // image 3 holds per-pixel coverage
inline constexpr uint32_t kBlendClipPresent = 4; // words 4-7 hold the clip rectangle

inline constexpr uint32_t kBlendParamOpacity = 0;
inline constexpr uint32_t kBlendParamFlags = 1;
inline constexpr uint32_t kBlendParamClipRect = 4;

// The kernel variant of a mode on a destination format; copy-all on a grey destination is copy (the grey
// kernels have no copy-all).
inline constexpr uint32_t blendKernelVariant(uint32_t mode, uint32_t format) {
    uint32_t key = format & kTexFormatVariantKeyMask;
    return 4 * (mode == kBlendCopyAll && key == kTexFormatGrey16 ? kBlendCopy : mode) + key;
}

// The grey kernels, one per mode (variants 1, 5, ..., 25), and the RGBA ones (variants 2, 6, ..., 30).
void blendGreyCopy(TexgenKernelCall* call);
void blendGreyAdd(TexgenKernelCall* call);
void blendGreySubtract(TexgenKernelCall* call);
void blendGreyMultiply(TexgenKernelCall* call);
void blendGreyAddSub(TexgenKernelCall* call);
void blendGreyMax(TexgenKernelCall* call);
void blendGreyMin(TexgenKernelCall* call);
void blendRgbaCopy(TexgenKernelCall* call);
void blendRgbaAdd(TexgenKernelCall* call);
void blendRgbaSubtract(TexgenKernelCall* call);
void blendRgbaMultiply(TexgenKernelCall* call);
void blendRgbaAddSub(TexgenKernelCall* call);
void blendRgbaMax(TexgenKernelCall* call);
void blendRgbaMin(TexgenKernelCall* call);
void blendRgbaCopyAll(TexgenKernelCall* call);

// The blend kernel of a variant of family 0x0B00, or the empty kernel.
TexgenKernel blendKernelForVariant(uint32_t variant);

} // namespace vireo
