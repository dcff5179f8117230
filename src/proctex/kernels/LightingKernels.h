#pragma once
// Slope lighting, kernel family 0x200: a base image brightened where a height image's slope faces the light
// and darkened where it faces away.
//
// Images: slot 0 the destination, slot 1 the base (the destination's format and size), slot 2 the heights
// (15-bit grey, read at the destination's pixel wrapped by its own size). Parameter words: 0 and 1 hold the
// signed 16-bit weights wx and wy of the differences to the left and to the upper neighbour in their low
// halves; for grey, words 2 and 3 are the float gains for slopes facing the light (d >= 0) and facing away;
// for colour, word 2 is the highlight colour (bytes 0-2) and word 3 the shadow colour stored as 255 minus
// each channel, byte 3 of both zero. Hint word: kTileClampX and kTileClampY, where the first column (row)
// of the destination sees no slope to its left (above) instead of the difference to the last one.
//
// Per pixel d = ((dx wx) >> 16) + ((dy wy) >> 16) with dx, dy the differences to the neighbours. Grey: out =
// base + trunc(d x gain), the product held to the signed 16-bit range (not a number counts as 0) and the
// sum to 0..32767. Colour: m = 2 |d| (held at 65535), each channel moves by (m x 257 colour) >> 16, up with
// the highlight for d >= 0, down with the inverted shadow for d < 0, saturated to 0..255. Range jobs.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyLighting = 0x0200;
inline constexpr uint32_t kLightingTableEntries = 4;
// Slots of the images.
inline constexpr uint32_t kLightingBase = 1;
inline constexpr uint32_t kLightingHeights = 2;
// Parameter words.
inline constexpr uint32_t kLightingWeightX = 0;
inline constexpr uint32_t kLightingWeightY = 1;
inline constexpr uint32_t kLightingHighlight = 2; // grey: gain for d >= 0; colour: highlight colour
inline constexpr uint32_t kLightingShadow = 3;    // grey: gain for d < 0; colour: inverted shadow colour

void lightSlopesGrey16(TexgenKernelCall* call);
void lightSlopesRgba8(TexgenKernelCall* call);

} // namespace vireo
