#pragma once
// PNG and JPEG bytes into 2D textures, and images written as PNG files. The decoders are the image
// library's; here the decoded picture becomes the texture's level 0 (re-initialising the texture when its
// size or format differ), optionally compressed to DXT on the way, and a picture that neither decoder takes
// becomes the fixed 8 x 8 fallback picture.

#include "core/containers/DynamicArray.h"
#include "gfx/images/ImageView.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

class Texture2D;

// compressMode of loadImageIntoTexture.
inline constexpr int32_t kImageLoadUncompressed = 0;
inline constexpr int32_t kImageLoadCompressed = 1;
inline constexpr int32_t kImageLoadCompressedDithered = 2;

// The fallback picture: 8 x 8 R8G8B8 pixels.
inline constexpr int32_t kFallbackPictureSide = 8;
inline constexpr size_t kFallbackPictureBytes = 192;
const uint8_t* getFallbackPicture();

// Decodes the bytes into the texture and uploads it; always true (the fallback picture when the bytes are
// neither JPEG nor PNG). Compression needs DXT sampling on the device, else the pixels stay uncompressed;
// markNonReadable drops the CPU copy after the upload.
bool loadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t size, int32_t compressMode,
                          bool markNonReadable);

// The texture forms of the decoders: level 0 of the texture (R8G8B8 from JPEG, A8R8G8B8 from PNG), or with
// compress the texture re-initialised as DXT1 (JPEG) or DXT5 (PNG) and the picture handed back as R8G8B8A8
// pixels in rgbaOut (sized for the texture's mip chain when it has one). False, with the texture
// unchanged, for bytes the decoder refuses.
bool readJpegImage(Texture2D& texture, const uint8_t* bytes, size_t size, bool compress,
                   DynamicArray<uint8_t>& rgbaOut);
bool readPngImage(Texture2D& texture, const uint8_t* bytes, size_t size, bool compress,
                  DynamicArray<uint8_t>& rgbaOut);

// Encodes the view as PNG and writes the whole file; false when either fails.
bool writePngImageToFile(const ImageView& view, std::string_view path);

} // namespace vireo
