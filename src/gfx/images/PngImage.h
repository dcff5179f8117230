#pragma once
// PNG images in memory through libpng: decoding into an image view stored bottom row first, and encoding
// a view into PNG bytes with the top row first. Bad data (a wrong signature, a truncated or corrupted
// stream, a size over the limit) gives false, a report with libpng's message (or what our own check
// found), and no image; the size is checked before any allocation.

#include <cstddef>
#include <cstdint>

#include "core/containers/DynamicArray.h"
#include "gfx/images/ImageView.h"

namespace vireo {

// Decodes PNG bytes into out, which then owns new storage: kTextureFormatA8R8G8B8 pixels, or
// kTextureFormatR8G8B8A8 with rgbaOrder (the layout a block compressor takes). out is left empty on failure.
bool readPngImage(const uint8_t* bytes, size_t size, bool rgbaOrder, ImageView& out);

// Appends the view as an 8-bit RGB PNG (formats R8G8B8, R5G6B5, B8G8R8) or RGBA PNG (every other format).
// True when the buffer is not empty afterwards.
bool writePngImage(const ImageView& view, DynamicArray<uint8_t>& out);

} // namespace vireo
