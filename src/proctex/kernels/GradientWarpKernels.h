#pragma once
// Gradient warps, kernel families 0x1000 (the slope scaled per axis) and 0x1400 (the slope turned by an
// angle first): every pixel of the source moves by a vector from the local slope of a grey map, read back
// with 1/16-pixel interpolation.
//
// Images: slot 0 the destination, slot 1 the source (the destination's format), slot 2 the map (15-bit
// grey, read wrapped by its own size). Parameter words, floats: 0 intensity x, 1 intensity y; family 0x1400
// adds 2 cos angle and 3 sin angle. Hint word: kTileClampX, kTileClampY (clear: wrap).
//
// Per pixel: gx = m(x, y) - m(x - 1, y), gy = m(x, y) - m(x, y - 1) (neighbours wrap, or repeat the edge
// where the axis clamps); the displacement in 1/16 pixel is trunc(gx ix), trunc(gy iy), or trunc((c gx -
// s gy) ix), trunc((s gx + c gy) iy) turned (the products in single precision, held to the 32-bit range,
// not a number as 0); u = 16 x + dx and v = 16 y + dy wrap modulo 16 x the side (positions are kept in 32
// bits, so sides of 4096 wrap too) or hold at 0 and the last pixel. The two samples of each axis are blended
// by bisection over the four fraction bits: mid = (lo + hi + 1) >> 1, a set bit keeps the upper half. Range
// jobs.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyGradientWarp = 0x1000;
inline constexpr uint32_t kKernelFamilyRotatedGradientWarp = 0x1400;
inline constexpr uint32_t kGradientWarpTableEntries = 4;
// Slots of the images.
inline constexpr uint32_t kGradientWarpSource = 1;
inline constexpr uint32_t kGradientWarpMap = 2;
// Parameter words.
inline constexpr uint32_t kGradientWarpIntensityX = 0;
inline constexpr uint32_t kGradientWarpIntensityY = 1;
inline constexpr uint32_t kGradientWarpCosine = 2;
inline constexpr uint32_t kGradientWarpSine = 3;

void warpByGradientGrey(TexgenKernelCall* call);
void warpByGradientColour(TexgenKernelCall* call);
void warpByRotatedGradientGrey(TexgenKernelCall* call);
void warpByRotatedGradientColour(TexgenKernelCall* call);

} // namespace vireo
