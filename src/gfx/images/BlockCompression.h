#pragma once
// DXT compression of R, G, B, A byte images through stb_dxt: the walk over 4 x 4 blocks, with the blocks
// at the right and bottom edges padded by repeating their valid pixels.

#include <cstdint>

namespace vireo {

// Compresses a tightly packed width x height R, G, B, A image (rows width x 4 bytes apart) into DXT5
// blocks (withAlpha) or DXT1 blocks, block rows one after another. dither is passed to the compressor.
void compressDxtImage(int32_t width, int32_t height, const uint8_t* rgbaPixels, uint8_t* destination,
                      bool withAlpha, bool dither);

// The 4 x 4 block of R, G, B, A bytes that compressDxtImage hands to the compressor for the block whose
// top-left pixel is (x, y): the valid pixels, missing columns and rows filled from the valid ones.
void gatherDxtSourceBlock(int32_t width, int32_t height, const uint8_t* rgbaPixels, int32_t x, int32_t y,
                          uint8_t block[64]);

} // namespace vireo
