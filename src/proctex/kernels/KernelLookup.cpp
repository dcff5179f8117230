// The kernel of each id of the families this library implements.

#include "proctex/kernels/KernelLookup.h"

#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BandRasterKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/ConversionKernels.h"
#include "proctex/kernels/ResampleKernels.h"

namespace vireo {
namespace {

// Variant tables of the families; a null entry is the empty kernel.
constexpr TexgenKernel kLookupBlockCodec[] = {compressBlocksBc1, compressBlocksBc2, compressBlocksBc3,
                                              compressBlocksTwoChannel};
constexpr TexgenKernel kLookupConversion[kConversionTableEntries] = {
    nullptr, importLinearGrey16, importLinearRgba8, nullptr, nullptr, exportLinearGrey16, exportLinearRgba8,
    nullptr, convertBlockFormat};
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
constexpr TexgenKernel kLookupSkew[kSkewTableEntries] = {nullptr, skewGrey,         skewColour,
                                                         nullptr, skewOnePixelGrey, nullptr};

template <size_t N> TexgenKernel lookupIn(const TexgenKernel (&table)[N], uint32_t variant) {
    return variant < N && table[variant] != nullptr ? table[variant] : texgenEmptyKernel;
}

} // namespace

TexgenKernel lookupKernel(uint32_t kernelId) {
    uint32_t variant = kernelVariant(kernelId);
    switch (kernelFamily(kernelId) << 8) {
    case kKernelFamilyBlockCodec:
        return lookupIn(kLookupBlockCodec, variant);
    case kKernelFamilyConversion:
        return lookupIn(kLookupConversion, variant);
    case kKernelFamilyBlend:
        return blendKernelForVariant(variant);
    case kKernelFamilyResample:
        return lookupIn(kLookupResample, variant);
    case kKernelFamilySkew:
        return lookupIn(kLookupSkew, variant);
    case kKernelFamilyBandRaster:
        return bandRasterKernelForVariant(variant);
    default:
        return texgenEmptyKernel;
    }
}

} // namespace vireo
