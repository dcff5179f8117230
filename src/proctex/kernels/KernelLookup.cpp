// The kernel of each id of the families this library implements.

#include "proctex/kernels/KernelLookup.h"

#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BandRasterKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/kernels/BlockDecodeKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/ConversionKernels.h"
#include "proctex/kernels/DirectionalWarpKernels.h"
#include "proctex/kernels/GradientWarpKernels.h"
#include "proctex/kernels/ImageStreamKernel.h"
#include "proctex/kernels/LightingKernels.h"
#include "proctex/kernels/PolygonKernels.h"
#include "proctex/kernels/ResampleKernels.h"

// The filter families.
#include "proctex/kernels/BlurKernels.h"
#include "proctex/kernels/ColourKernels.h"
#include "proctex/kernels/HslKernel.h"
#include "proctex/kernels/NeighbourKernels.h"

namespace vireo {
namespace {

// Variant tables of the families; a null entry is the empty kernel.
constexpr TexgenKernel kLookupBlockCodec[] = {compressBlocksBc1, compressBlocksBc2, compressBlocksBc3,
                                              compressBlocksTwoChannel};
// Variants 10 to 13 of the block codec family expand compressed blocks.
constexpr TexgenKernel kLookupBlockDecode[] = {decompressBlocksBc1, decompressBlocksBc2, decompressBlocksBc3,
                                               decompressBlocksTwoChannel};
// Subtracted from the variant to index the decode table: variant 10 is entry 0 and 13 is entry 3.
// Variants 4 to 9 fall past the four compressors and 14 onwards past the four expanders, so both
// ranges get the empty kernel.
constexpr uint32_t kBlockDecodeFirstVariant = 10;
// The position in the list is the variant, so the nulls hold places and can't be removed: imports
// are 1 and 2, exports 5 and 6, the block format conversion 8. A list shorter than the declared
// size leaves null entries at its end, while a longer one doesn't compile.
constexpr TexgenKernel kLookupConversion[kConversionTableEntries] = {
    nullptr, importLinearGrey16, importLinearRgba8, nullptr, nullptr, exportLinearGrey16, exportLinearRgba8,
    nullptr, convertBlockFormat};
// Grey comes before colour in each pair, but the null at 14 shifts the parity: grey is even up to
// 12 and odd from 15 on (15, 19, 23). Variants 4 and 5 share one kernel, as do 6 and 7, so these
// one-axis upsamplers have no separate grey and colour entries.
constexpr TexgenKernel kLookupResample[kResampleTableEntries] = {sampleAffineGrey,
                                                                 sampleAffineColour,
                                                                 upsample2xGrey,
                                                                 upsample2xColour,
                                                                 upsample2xHorizontal,
                                                                 upsample2xHorizontal,
                                                                 upsample2xVertical,
                                                                 upsample2xVertical,
                                                                 downsample2xGrey,
                                                                 downsample2xColour,
                                                                 downsample2xHorizontalGrey,
                                                                 downsample2xHorizontalColour,
                                                                 downsample2xVerticalGrey,
                                                                 downsample2xVerticalColour,
                                                                 nullptr,
                                                                 transposeBlockGrey,
                                                                 transposeBlockColour,
                                                                 nullptr,
                                                                 nullptr,
                                                                 copyBlockGrey,
                                                                 copyBlockColour,
                                                                 nullptr,
                                                                 nullptr,
                                                                 translateBlockGrey,
                                                                 translateBlockColour};
// Variant 4 skews by one pixel for grey only; its colour neighbour, 5, is null and so resolves to
// the empty kernel.
constexpr TexgenKernel kLookupSkew[kSkewTableEntries] = {nullptr, skewGrey,         skewColour,
                                                         nullptr, skewOnePixelGrey, nullptr};
// Variant 0 is unused here and in the warp and polygon tables below; grey is 1 and colour 2.
constexpr TexgenKernel kLookupLighting[kLightingTableEntries] = {nullptr, lightSlopesGrey16,
                                                                 lightSlopesRgba8};
constexpr TexgenKernel kLookupDirectionalWarp[kDirectionalWarpTableEntries] = {nullptr, warpDirectionalGrey16,
                                                                               warpDirectionalRgba8};
constexpr TexgenKernel kLookupGradientWarp[kGradientWarpTableEntries] = {nullptr, warpByGradientGrey,
                                                                         warpByGradientColour};
// Takes its size from the same constant as the unrotated table, so a change to that constant
// resizes both families.
constexpr TexgenKernel kLookupRotatedGradientWarp[kGradientWarpTableEntries] = {
    nullptr, warpByRotatedGradientGrey, warpByRotatedGradientColour};
constexpr TexgenKernel kLookupPolygons[kPolygonTableEntries] = {nullptr, fillPolygonsGrey,
                                                                fillPolygonsColour};

// Taking the table by reference lets N come from its type, so the range check follows the table
// when entries are added; a plain pointer would lose the length.
template <size_t N> TexgenKernel lookupIn(const TexgenKernel (&table)[N], uint32_t variant) {
    // The range test has to come first, since it keeps the read inside the table. Both ways of
    // missing, past the end or on a null entry, give the empty kernel, so the result is never
    // null.
    return variant < N && table[variant] != nullptr ? table[variant] : texgenEmptyKernel;
}

// The filter families.
constexpr TexgenKernel kLookupColumnBlur[kColumnBlurTableEntries] = {nullptr,
                                                                     nullptr,
                                                                     nullptr,
                                                                     nullptr,
                                                                     nullptr,
                                                                     blurColumnsBoxGrey16,
                                                                     blurColumnsBoxRgba8,
                                                                     nullptr,
                                                                     nullptr,
                                                                     blurColumns3TapGrey16,
                                                                     blurColumns3TapRgba8,
                                                                     nullptr};
// Box is 1 and 2, three-tap 4 and 5, whereas the column blur has them at 5, 6 and 9, 10. A variant
// number therefore can't be carried from one blur family to the other.
constexpr TexgenKernel kLookupSlantedBlur[kSlantedBlurTableEntries] = {
    nullptr, blurSlantedBoxGrey16, blurSlantedBoxRgba8, nullptr, blurSlanted3TapGrey16, blurSlanted3TapRgba8};

// Has no null at the front: variant 0 is already a working kernel, unlike in the tables that start
// at 1.
constexpr TexgenKernel kLookupTableMap[kTableMapTableEntries] = {mapGreyToColour, mapGreyToGrey,
                                                                 expandGreyToColour};
constexpr TexgenKernel kLookupColourToGrey[kColourToGreyTableEntries] = {nullptr, weighGreyFromColour,
                                                                         weighGreyFromColourOverLevel};
constexpr TexgenKernel kLookupHsl[kHslTableEntries] = {adjustHsl};
// The curve forms are 1 and 2 and the linear forms 5 and 6, so the linear kernel of a format is
// its curve variant plus 4.
constexpr TexgenKernel kLookupLevels[kLevelsTableEntries] = {
    nullptr, levelsGreyCurve, levelsColourCurve, nullptr, nullptr, levelsGreyLinear, levelsColourLinear};

// A single entry makes variant 0 the only valid one; the same holds for the HSL and merge tables.
constexpr TexgenKernel kLookupNormalMap[kNormalMapTableEntries] = {buildNormalMap};
constexpr TexgenKernel kLookupMerge[kMergeTableEntries] = {mergeChannels};
constexpr TexgenKernel kLookupSharpen[kSharpenTableEntries] = {nullptr, sharpenGrey, sharpenColour};

} // namespace

// Splits the id into family and variant and picks the table by family. For example, 0x1702 is
// family 0x1700, variant 2, which has no kernel and yields the empty one. Bits 15 and up are
// masked off, so ids that differ only there find the same kernel.
TexgenKernel lookupKernel(uint32_t kernelId) {
    uint32_t variant = kernelVariant(kernelId);
    // kernelFamily returns the family shifted down to bit 0, while the family constants keep it in
    // bits 8 to 14; shifting back makes the two comparable.
    switch (kernelFamily(kernelId) << 8) {
    case kKernelFamilyColumnBlur:
        return lookupIn(kLookupColumnBlur, variant);
    case kKernelFamilySlantedBlur:
        return lookupIn(kLookupSlantedBlur, variant);
    case kKernelFamilyTableMap:
        return lookupIn(kLookupTableMap, variant);
    case kKernelFamilyColourToGrey:
        return lookupIn(kLookupColourToGrey, variant);
    case kKernelFamilyHsl:
        return lookupIn(kLookupHsl, variant);
    case kKernelFamilyLevels:
        return lookupIn(kLookupLevels, variant);
    case kKernelFamilyNormalMap:
        return lookupIn(kLookupNormalMap, variant);
    case kKernelFamilyMerge:
        return lookupIn(kLookupMerge, variant);
    case kKernelFamilySharpen:
        return lookupIn(kLookupSharpen, variant);
    case kKernelFamilyBlockCodec:
        // Must be tested before subtracting: the variant is unsigned, so 3 - 10 would wrap to a
        // huge index and the compressors would resolve to the empty kernel.
        if (variant >= kBlockDecodeFirstVariant) {
            return lookupIn(kLookupBlockDecode, variant - kBlockDecodeFirstVariant);
        }
        return lookupIn(kLookupBlockCodec, variant);
    case kKernelFamilyConversion:
        return lookupIn(kLookupConversion, variant);
    case kKernelFamilyBlend:
        // This family picks its kernel in its own function, and the result is returned as it
        // comes, without the null replacement of lookupIn. The band raster family below works the
        // same way.
        return blendKernelForVariant(variant);
    case kKernelFamilyResample:
        return lookupIn(kLookupResample, variant);
    case kKernelFamilySkew:
        return lookupIn(kLookupSkew, variant);
    case kKernelFamilyLighting:
        return lookupIn(kLookupLighting, variant);
    case kKernelFamilyDirectionalWarp:
        return lookupIn(kLookupDirectionalWarp, variant);
    case kKernelFamilyGradientWarp:
        return lookupIn(kLookupGradientWarp, variant);
    case kKernelFamilyRotatedGradientWarp:
        return lookupIn(kLookupRotatedGradientWarp, variant);
    case kKernelFamilyPolygons:
        return lookupIn(kLookupPolygons, variant);
    case kKernelFamilyBandRaster:
        return bandRasterKernelForVariant(variant);
    case kKernelFamilyImageStream:
        // With one kernel in the family, a comparison stands in for a table; any variant but 0
        // gets the empty kernel, just as lookupIn would give.
        return variant == 0 ? decodeImageStream : texgenEmptyKernel;
    default:
        // An unknown family isn't reported: the caller gets a callable kernel and can't tell this
        // from an empty table entry.
        return texgenEmptyKernel;
    }
}

} // namespace vireo
