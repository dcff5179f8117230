#pragma once
// Variants 10 to 13 of kernel family 0x500: expand 4 x 4 block-compressed data (BC1, BC2, BC3 and the
// two-channel blocks) into a tiled RGBA image, so that compressed images enter a graph as working images.
//
// Images: slot 0 the tiled RGBA destination, slot 1 the compressed source of the same size (blocks in rows
// top to bottom, left to right, as the block compression kernels write them). kPhaseRange only; each 16 x 16
// area of the range is four tiles, filled 4 rows at a time from the four source blocks side by side.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelDecompressBc1 = 0x50A;
inline constexpr uint32_t kKernelDecompressBc2 = 0x50B;
inline constexpr uint32_t kKernelDecompressBc3 = 0x50C;
inline constexpr uint32_t kKernelDecompressTwoChannel = 0x50D;

// The blue and alpha bytes of every decoded two-channel pixel (what a normal map wants).
inline constexpr uint8_t kTwoChannelBlue = 0;
inline constexpr uint8_t kTwoChannelAlpha = 255;

void decompressBlocksBc1(TexgenKernelCall* call);
void decompressBlocksBc2(TexgenKernelCall* call);
void decompressBlocksBc3(TexgenKernelCall* call);
void decompressBlocksTwoChannel(TexgenKernelCall* call);

// One block into 16 RGBA pixels (row after row, 64 bytes): BC1 from 8 bytes, the others from 16.
void decompressBlockBc1(const uint8_t* block, uint8_t* pixels);
void decompressBlockBc2(const uint8_t* block, uint8_t* pixels);
void decompressBlockBc3(const uint8_t* block, uint8_t* pixels);
void decompressBlockTwoChannel(const uint8_t* block, uint8_t* pixels);

} // namespace vireo
