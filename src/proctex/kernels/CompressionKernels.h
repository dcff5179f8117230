#pragma once
// Variants 0 to 3 of kernel family 0x500: compress a tiled RGBA image into 4 x 4 block formats (BC1, BC2, BC3
// and a two-channel format of two BC3-style alpha blocks) in real time: endpoints from the colour bounding
// box and its diagonal, indices by the nearest palette entry, one least-squares fit of the endpoints.
//
// Images: slot 0 the destination (compressed, blocks in rows top to bottom, left to right: block (bx, by) at
// byte (by width / 4 + bx) block size), slot 1 the tiled RGBA source of the same size. kPhaseRange only; each
// 16 x 16 area of the range is four tiles, taken 4 rows at a time as four 4 x 4 blocks side by side.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyBlockCodec = 0x500;
inline constexpr uint32_t kKernelCompressBc1 = 0x500;
inline constexpr uint32_t kKernelCompressBc2 = 0x501;
inline constexpr uint32_t kKernelCompressBc3 = 0x502;
inline constexpr uint32_t kKernelCompressTwoChannel = 0x503;
inline constexpr uint32_t kBlockCodecTableEntries = 20;

void compressBlocksBc1(TexgenKernelCall* call);
void compressBlocksBc2(TexgenKernelCall* call);
void compressBlocksBc3(TexgenKernelCall* call);
void compressBlocksTwoChannel(TexgenKernelCall* call);

// One 4 x 4 block of RGBA pixels (row after row) into its 8-byte BC1 colour block.
void compressColourBlockBc1(const uint8_t* pixels, uint8_t* out);
// The 16 values of one channel (byte stride apart) into an 8-byte BC3 alpha block.
void compressAlphaBlockBc3(const uint8_t* values, uint32_t stride, uint8_t* out);

} // namespace vireo
