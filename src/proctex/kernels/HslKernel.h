#pragma once
// Kernel family 0x0900, variant 0: `adjustHsl` shifts the hue, saturation and lightness of a colour image,
// one 16 x 16 block per call (source through blockData[1], destination through blockData[0], so it may
// continue a fused chain). Images: 0 the destination, 1 the source, both four bytes per pixel.
//
// Parameter word 0: byte 0 the hue shift (256 = one turn, added modulo 256), byte 1 the saturation shift and
// byte 2 the lightness shift (signed, added with saturation to 0..255); byte 3 is not read.
//
// Per pixel: L = (max + min + 1) >> 1; S = C 255 / (2 L) for L <= 127, C 255 / (2 (255 - L)) above (at most
// 255; 0 for L = 0); the hue from the largest channel's sector (red 0, green a third, blue two thirds; ties
// in that order) plus the other two channels' difference over C in sixths. Back: h = S' min(L', 255 - L') /
// 256, each channel m + 2h f(H' + offset) with m = L' - h, the HSL triangle f and offsets of a third (red),
// 0 (green) and minus a third (blue). Alpha is copied. Hue and saturation keep fraction bits between the
// steps and each channel is rounded once at the end.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyHsl = 0x0900;
inline constexpr uint32_t kHslTableEntries = 1;

void adjustHsl(TexgenKernelCall* call);

// One pixel (red, green, blue, alpha) shifted by the three shifts; the per-pixel rule of adjustHsl.
void adjustHslPixel(const uint8_t* source, uint8_t* destination, uint32_t hueShift, int32_t saturationShift,
                    int32_t lightnessShift);

} // namespace vireo
