#pragma once
// JPEG images in memory through libjpeg (the IJG interface): decoding into an image view stored bottom
// row first, and encoding a view into JPEG bytes with the top row first. Bad data (not a JPEG, a stream
// cut inside its tables, corrupted data, a size over the limit, a component count other than 1 or 3)
// gives false, a report with the library's message, and no image; the size is checked before any
// allocation. A stream whose image data ends early (a partly downloaded picture) keeps the rows that
// arrived, with a warning: the decode stops where the data ran out and the rows below are filled, so a
// short file costs the rows its bytes hold, not the rows its header claims.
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

// The grey (R = G = B) of the rows below the point where the image data ran out: the value of a block
// without coefficients, which is what the library itself makes of missing data.
inline constexpr uint8_t kJpegMissingRowValue = 128;

// What a decode did: the rows the library decoded (the others were filled), and whether the image data
// ended early (reported as a warning).
struct JpegReadResult {
    int32_t decodedRows = 0;
    bool truncated = false;
};

// Decodes JPEG bytes into out, which then owns new storage: kTextureFormatR8G8B8 pixels, or
// kTextureFormatR8G8B8A8 with alpha 255 when rgbaOrder (the layout a block compressor takes). Grey images
// give R = G = B = L. An image wider or taller than maxSide (the caller's largest picture, a texture's
// largest side) is refused before anything is allocated for it. When the image data runs out (the file is
// cut short, or a marker comes before the data is complete) the rows up to the end of the data are kept,
// the rest become kJpegMissingRowValue, and a warning names the library's message and the rows kept; a
// scan whose data is missing altogether is refused. Every other warning of the library (corrupt entropy
// data, a bad progression) ends the decode as an error. out is left empty on failure; result, when
// given, tells what was decoded.
bool readJpegImage(const uint8_t* bytes, size_t size, bool rgbaOrder, int32_t maxSide, ImageView& out,
                   JpegReadResult* result = nullptr);

// Appends the view (any ImageView format, converted to R, G, B bytes) as a JPEG of the given quality
// (1-100, not forced to baseline tables). False, with nothing appended, for an empty view or a library
// error.
bool writeJpegImage(const ImageView& view, DynamicArray<uint8_t>& out, int32_t quality);

// Installs a source manager over size bytes on a decompressor. When the bytes run out the library's
// premature-end warning is emitted and the source supplies an end-of-image marker.
void setupJpegMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* bytes, size_t size);

} // namespace vireo
