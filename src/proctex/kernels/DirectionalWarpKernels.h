#pragma once
// Directional warp, kernel family 0x1100: out(x, y) = the source sampled bilinearly at (x, y) + m(x, y) x
// (dx, dy), m the intensity map's value at the destination pixel.
//
// Images: slot 0 the destination, slot 1 the source (the destination's format, addressed with its own tile
// masks), slot 2 the intensity map (15-bit grey, the destination's size, read through blockData). Parameter
// words 0 and 1: dx and dy as floats, the displacement per unit of map value in 1/65536 pixel. Hint word:
// kTileClampX and kTileClampY (clear: wrap); clamped positions hold at the edges, so edge pixels repeat.
//
// Positions are 16.16 fixed point, X = trunc(m dx) + 65536 x (the product held to the 32-bit range, not a
// number as 0), turned into tiled words with 8 fraction bits. Grey taps are blended with weights f x 257 as
// a - ((a F) >> 16) + ((b F) >> 16); colour taps along x exactly as 256 a + (b - a) fx, then along y with
// G = fy x 257 and shifted down by 8. A zero map reproduces the source. Block-wise, starting fused chains.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyDirectionalWarp = 0x1100;
inline constexpr uint32_t kDirectionalWarpTableEntries = 4;
// Slots of the images.
inline constexpr uint32_t kDirectionalWarpSource = 1;
inline constexpr uint32_t kDirectionalWarpMap = 2;
// Parameter words.
inline constexpr uint32_t kDirectionalWarpDx = 0;
inline constexpr uint32_t kDirectionalWarpDy = 1;

void warpDirectionalGrey16(TexgenKernelCall* call);
void warpDirectionalRgba8(TexgenKernelCall* call);

} // namespace vireo
