#pragma once
// Kernel families 0x0D00 (normal map), 0x1300 (sharpen) and 0x0E00 (channel merge): kernels that look at
// each pixel's immediate neighbours or recombine channels. Neighbours outside the image wrap, or repeat the
// edge along an axis whose clamp flag is set in the hint word (bit 0 x, bit 1 y).
//
// - 0x0D00 `buildNormalMap` (range calls): image 1 a 15-bit grey height, image 0 the colour normal map.
//   Float words: 0 the x factor, 1 the y factor, 2 the z offset (128.5), 3 the x/y scale and offset (127).
//   With dx = h(x, y) - h(x - 1, y), dy = h(x, y) - h(x, y - 1), X = dx fx, Y = dy fy and r = 1 / sqrt(X^2 +
//   Y^2 + 1): red X r 127 + 127, green Y r 127 + 127, blue r 127 + 128.5 (each truncated, within 0..255),
//   alpha the height >> 7. A clamped axis's first column or row is its own neighbour.
// - 0x1301 `sharpenGrey` / 0x1302 `sharpenColour` (one block per call): v plus its differences from the
//   means of its horizontal and vertical neighbours (rounded up), weighted per axis: grey by the float words
//   0 and 1, v + trunc((v - mx) ax + (v - my) ay) within 0..0x7FFF; colour by 16-bit mantissas (word 0: x low
//   half, y high half) and shifts (word 1 likewise), v + (((v - mx) << sx) mx') >> 16 + the same for y, per
//   byte of all four channels, within 0..255.
// - 0x0E00 `mergeChannels` (one block per call): images 1 and 2 the sources (a grey one counts as its value
//   >> 7 in all four channels), words 0-3 the selectors of the destination's red, green, blue and alpha: 0-3
//   the channels of image 1, 4-7 those of image 2.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyNormalMap = 0x0D00;
inline constexpr uint32_t kKernelFamilyMerge = 0x0E00;
inline constexpr uint32_t kKernelFamilySharpen = 0x1300;
inline constexpr uint32_t kNormalMapTableEntries = 1;
inline constexpr uint32_t kMergeTableEntries = 1;
inline constexpr uint32_t kSharpenTableEntries = 3;

void buildNormalMap(TexgenKernelCall* call);
// The same kernel one pixel at a time in scalar floats (buildNormalMap runs four pixels at once in SSE2
// lanes, the same bytes); the reference of the tests and the benchmark.
void buildNormalMapPixelByPixel(TexgenKernelCall* call);
void sharpenGrey(TexgenKernelCall* call);
// The same kernel one pixel at a time in scalar floats (sharpenGrey runs four pixels at once in SSE2 lanes,
// the same values); the reference of the tests.
void sharpenGreyPixelByPixel(TexgenKernelCall* call);
void sharpenColour(TexgenKernelCall* call);
void mergeChannels(TexgenKernelCall* call);

} // namespace vireo
