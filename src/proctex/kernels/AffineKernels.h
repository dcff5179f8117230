#pragma once
// The affine sampler, variants 0 (grey) and 1 (RGBA) of kernel family 0x0F00: fills the destination by
// sampling the source at an affine map of each destination pixel's centre, nearest or bilinear, wrapping or
// clamping per axis.
//
// Images: slot 0 the destination, slot 1 the source (same format, any size), slot 3 the matrix image, whose
// first eight floats are m00, m01, (unused), tx, m10, m11, (unused), ty: source u = m00 x + m01 y + tx, v =
// m10 x + m11 y + ty in source pixels for destination pixel (x, y). Hint word: kTileClampX, kTileClampY,
// kAffineBilinear. Block-wise: set-up converts the matrix to 32.32 fixed point, each block is sampled with
// 64-bit integer steps. Bilinear sampling weights the two samples of each axis by the top 16 bits of the
// fraction as a + (b - a) w / 65536 (rounded down), so integer-aligned translations reproduce the source and
// a constant image stays constant. A matrix element that is not a number counts as 0; one past the 32.32
// range (an infinity too) is held at the range's end.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelSampleAffineGrey = 0x0F00;
inline constexpr uint32_t kKernelSampleAffineColour = 0x0F01;
inline constexpr uint32_t kAffineBilinear = 4; // hint bit: bilinear filtering (clear: nearest)
inline constexpr uint32_t kAffineColour = 8;   // set by the colour kernel's set-up: the routine's format bit
inline constexpr uint32_t kAffineMatrixImage = 3;

void sampleAffineGrey(TexgenKernelCall* call);
void sampleAffineColour(TexgenKernelCall* call);

} // namespace vireo
