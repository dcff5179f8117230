#pragma once
// Kernel families 0x0700 (table maps), 0x0800 (colour to grey) and 0x0A00 (levels): per-pixel maps of one
// 16 x 16 block per call, reading the source only through blockData[1] and writing only through
// blockData[0], so they may continue a fused chain. Grey is 16-bit cells holding 15-bit values, colour four
// bytes (red, green, blue, alpha). Images: 0 the destination, 1 the source, 2 and 3 as listed.
//
// - 0x0700 `mapGreyToColour`: colour table entry (value >> 5) of image 3 (1024 colours, 256 x 4).
// - 0x0701 `mapGreyToGrey`: entry (value >> 5) of image 3's 1024 16-bit values, halved into 15 bits.
// - 0x0702 `expandGreyToColour`: g = value >> 7 in red, green and blue, alpha opaque.
// - 0x0801 `weighGreyFromColour`: words 0-3 the channel weights w (15-bit fractions); grey = the sum of
//   ((c 257) w) >> 16 over the four channels, with signed 16-bit saturation.
// - 0x0802 `weighGreyFromColourOverLevel`: the same grey g, then over the background level of word 4:
//   ((g + 1) a) >> 16 + ((0xFFFF - a) level) >> 16 with a = alpha 257, so opaque gives g, clear the level.
// - 0x0A01 / 0x0A02 `levelsGreyCurve` / `levelsColourCurve`: input and output levels with a midtone gamma
//   through a table that the set-up call writes into image 2 (64 interpolated pairs for grey, 4 x 256 bytes
//   for colour); 0x0A05 / 0x0A06 `levelsGreyLinear` / `levelsColourLinear` without a gamma. Image 3 holds the
//   levels record: five vectors of four floats (input low, input high, midtone, output low, output high,
//   each within 0..1; grey uses the first float of each).

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyTableMap = 0x0700;
inline constexpr uint32_t kKernelFamilyColourToGrey = 0x0800;
inline constexpr uint32_t kKernelFamilyLevels = 0x0A00;
inline constexpr uint32_t kTableMapTableEntries = 3;
inline constexpr uint32_t kColourToGreyTableEntries = 3;
inline constexpr uint32_t kLevelsTableEntries = 7;

// The gamma of a midtone m: 1 + (m - n) s above the neutral n, else 1 / (1 - (m - n) s).
inline constexpr float kLevelsNeutralMidtone = 0.5f;
inline constexpr float kLevelsGammaSlope = 18.0f;
// The input range that stands for an empty one (input low = input high): one 15-bit step.
inline constexpr float kLevelsZeroRange = 1.0f / 32767.0f;
// Scale of 1.0 in the 15-bit grey tables and levels.
inline constexpr float kLevelsGreyScale = 32767.0f;

// The levels record's vectors (four floats each) in image 3.
inline constexpr uint32_t kLevelsInputLow = 0;
inline constexpr uint32_t kLevelsInputHigh = 1;
inline constexpr uint32_t kLevelsMidtone = 2;
inline constexpr uint32_t kLevelsOutputLow = 3;
inline constexpr uint32_t kLevelsOutputHigh = 4;

// The gamma of a midtone (within 0..1).
float levelsGamma(float midtone);

void mapGreyToColour(TexgenKernelCall* call);
void mapGreyToGrey(TexgenKernelCall* call);
void expandGreyToColour(TexgenKernelCall* call);
void weighGreyFromColour(TexgenKernelCall* call);
void weighGreyFromColourOverLevel(TexgenKernelCall* call);
void levelsGreyCurve(TexgenKernelCall* call);
void levelsColourCurve(TexgenKernelCall* call);
void levelsGreyLinear(TexgenKernelCall* call);
void levelsColourLinear(TexgenKernelCall* call);

} // namespace vireo
