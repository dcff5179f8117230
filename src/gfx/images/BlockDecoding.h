#pragma once
// Decoding of block-compressed images (DXT1, DXT3, DXT5 and the three ETC2 formats) into R, G, B, A byte
// pixels. Destination rows are destinationWidth pixels apart; only pixels inside the destination's width
// and height are written.

#include <cstddef>
#include <cstdint>

#include "gfx/images/TextureFormat.h"

namespace vireo {

// Decodes a whole width x height image of format 10, 11, 12, 45, 46 or 47 from source, which holds
// computeImageStorageSize(width, height, format) bytes. False, with nothing written, for other formats.
bool decompressDxtImage(TextureFormat format, int32_t width, int32_t height, const uint8_t* source,
                        int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination);
// The same; level is not used.
bool decompressDxtLevel(TextureFormat format, int32_t width, int32_t height, int32_t level,
                        const uint8_t* source, int32_t destinationWidth, int32_t destinationHeight,
                        uint8_t* destination);
// The entry for block data from outside: also refuses, with a report, zero or negative sizes and source
// data shorter than the image's blocks.
bool decompressBlockImage(TextureFormat format, int32_t width, int32_t height, const uint8_t* source,
                          size_t sourceSize, int32_t destinationWidth, int32_t destinationHeight,
                          uint8_t* destination);

// The four R, G, B, A entries of a DXT colour block.
void decodeDxtColorBlock(const uint8_t* block, uint8_t palette[4][4]);

} // namespace vireo
