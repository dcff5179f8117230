#pragma once
// JPEG images in memory through libjpeg (the IJG interface): decoding into an image view stored bottom
// row first, and encoding a view into JPEG bytes with the top row first. Bad data (not a JPEG, a
// truncated or corrupted stream, a size over the limit, a component count other than 1 or 3) gives
// false, a report with the library's message, and no image; the size is checked before any allocation.
//
// The loading of JPEG and PNG bytes into a texture (with DXT compression on the way and the fallback
// picture) belongs to the 2D texture class and is not here.

#include <cstddef>
#include <cstdint>

#include "core/containers/DynamicArray.h"
#include "gfx/images/ImageView.h"

struct jpeg_decompress_struct;

namespace vireo {

// The most memory the decoder's own buffers may take (progressive images keep every coefficient);
// an image that needs more is refused as an error.
inline constexpr long kJpegDecoderMemoryLimit = 512L * 1024 * 1024;

// Decodes JPEG bytes into out, which then owns new storage: kTextureFormatR8G8B8 pixels, or
// kTextureFormatR8G8B8A8 with alpha 255 when rgbaOrder (the layout a block compressor takes). Grey images
// give R = G = B = L. Any warning of the library (premature end of data, corrupt entropy data) ends the
// decode as an error. out is left empty on failure.
bool readJpegImage(const uint8_t* bytes, size_t size, bool rgbaOrder, ImageView& out);

// Appends the view (any ImageView format, converted to R, G, B bytes) as a JPEG of the given quality
// (1-100, not forced to baseline tables). False, with nothing appended, for an empty view or a library
// error.
bool writeJpegImage(const ImageView& view, DynamicArray<uint8_t>& out, int32_t quality);

// Installs a source manager over size bytes on a decompressor. When the bytes run out the library's
// premature-end warning is emitted and the source supplies an end-of-image marker.
void setupJpegMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* bytes, size_t size);

} // namespace vireo
