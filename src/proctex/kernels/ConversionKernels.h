#pragma once
// Kernel family 0x600: moving pixels between linear (row-major, host form) images and the tiled layout, and
// converting one tiled block between plain pixel formats.
//
// Images: slot 0 the destination, slot 1 the source, of the same size. The four copy kernels act on
// kPhaseRange only; 16-bit grey values are halved on import (full range to 15 bits) and doubled on export.
// convertBlockFormat acts on kPhaseBlock only: it writes the destination block through blockData[0] and reads
// the same block of the source from the source image; a pair of formats without a conversion writes nothing.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyConversion = 0x600;
// Variants of family 0x600 (0, 3, 4 and 7 are empty).
inline constexpr uint32_t kConversionImportGrey16 = 1;
inline constexpr uint32_t kConversionImportRgba8 = 2;
inline constexpr uint32_t kConversionExportBase = 4; // + the source's working format
inline constexpr uint32_t kConversionExportGrey16 = 5;
inline constexpr uint32_t kConversionExportRgba8 = 6;
inline constexpr uint32_t kConversionBlockFormat = 8;
inline constexpr uint32_t kConversionTableEntries = 9;

void importLinearGrey16(TexgenKernelCall* call);
void importLinearRgba8(TexgenKernelCall* call);
void exportLinearGrey16(TexgenKernelCall* call);
void exportLinearRgba8(TexgenKernelCall* call);
void convertBlockFormat(TexgenKernelCall* call);

} // namespace vireo
