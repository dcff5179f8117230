/*
 * Turns encoded picture bytes into an uploaded texture. The leading bytes select a decoder, whose
 * view is then fitted to the texture: plain formats get level 0 written directly, while compressed
 * ones get RGBA pixels handed back through a buffer. The loader builds the mip chain in that
 * buffer, compresses it level by level and uploads. When neither decoder succeeds, a small
 * generated picture takes the content's place. Writing a view out as a PNG file is a separate path
 * that shares none of this.
 */
#include "gfx/textures/TextureImageLoading.h"

#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/BlockCompression.h"
#include "gfx/images/JpegImage.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/PngImage.h"
#include "gfx/textures/Texture2D.h"
#include "system/FileSystem.h"

#include <array>
#include <cstring>

namespace vireo {

namespace {

// Two bytes are enough to pick the JPEG decoder; they are the format's start-of-image marker.
constexpr uint8_t kJpegStart[2] = {0xFF, 0xD8};
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Magenta and white squares of 2 x 2 pixels: a picture nobody mistakes for content.
std::array<uint8_t, kFallbackPictureBytes> imageLoadingMakeFallback() {
    std::array<uint8_t, kFallbackPictureBytes> picture{};
    for (int32_t y = 0; y < kFallbackPictureSide; ++y) {
        for (int32_t x = 0; x < kFallbackPictureSide; ++x) {
            // Integer division groups pixels in pairs: (0,0) and (1,1) both sum to 0 and are
            // magenta, (2,0) gives 1 and is white, (2,2) gives 2 and is magenta again.
            const bool magenta = ((x / 2) + (y / 2)) % 2 == 0;
            uint8_t* p = picture.data() + (y * kFallbackPictureSide + x) * 3;
            p[0] = 255;
            p[1] = magenta ? 0 : 255;
            p[2] = 255;
        }
    }
    return picture;
}

bool imageLoadingHasPrefix(const uint8_t* bytes, size_t size, const uint8_t* prefix, size_t count) {
    // The size test comes before memcmp, so input shorter than the prefix is rejected without
    // reading past its end.
    return bytes != nullptr && size >= count && std::memcmp(bytes, prefix, count) == 0;
}

// The decoded view into the texture: re-initialised when its size or format differ, then level 0 filled
// (uncompressed) or the RGBA pixels handed back (compressed).
bool imageLoadingTakeDecoded(Texture2D& texture, ImageView& decoded, bool compress, TextureFormat plainFormat,
                             TextureFormat compressedFormat, DynamicArray<uint8_t>& rgbaOut) {
    const TextureFormat target = compress ? compressedFormat : plainFormat;
    // Whether the texture has mips is carried over from its current state, so re-initialising it
    // for a new picture keeps that choice.
    const int32_t flags = texture.hasMipMaps() ? kTextureInitMipMaps : 0;
    // Matching storage is reused as it is. The initialisation runs only when size, format or pixel
    // block do not fit, and its failure releases the decoded view like the other exits do.
    if ((texture.width != decoded.width || texture.height != decoded.height || texture.format != target ||
         texture.pixelData == nullptr) &&
        !texture.initTexture(decoded.width, decoded.height, target, flags, 1, nullptr)) {
        decoded.releaseStorage();
        return false;
    }
    if (compress) {
        // With mips the buffer has room for the whole chain, but only its level 0 is filled here.
        // The loader generates the rest before compressing.
        const uint32_t size =
            texture.hasMipMaps()
                ? computeMipChainSize(decoded.width, decoded.height, kTextureFormatR8G8B8A8)
                : computeImageStorageSize(decoded.width, decoded.height, kTextureFormatR8G8B8A8);
        rgbaOut.resizeUninitialized(size);
        ImageView rgba;
        rgba.init(decoded.width, decoded.height, decoded.width * 4, kTextureFormatR8G8B8A8, rgbaOut.data());
        // Converts whatever layout the decoder produced to tightly packed RGBA, four bytes per
        // pixel.
        rgba.copyFrom(decoded, kPixelScaleNone);
    } else {
        ImageView level;
        if (!texture.getImageView(level, 0, 0)) {
            decoded.releaseStorage();
            return false;
        }
        level.copyFrom(decoded, kPixelScaleNone);
    }
    decoded.releaseStorage();
    return true;
}

} // namespace

const uint8_t* getFallbackPicture() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // pointer and must not free it.
    static const std::array<uint8_t, kFallbackPictureBytes> picture = imageLoadingMakeFallback();
    return picture.data();
}

bool readJpegImage(Texture2D& texture, const uint8_t* bytes, size_t size, bool compress,
                   DynamicArray<uint8_t>& rgbaOut) {
    ImageView decoded;
    // A picture larger than a texture may be is refused before the decoder allocates for it.
    if (!readJpegImage(bytes, size, compress, kMaxTexture2DSide, decoded)) {
        return false;
    }
    // JPEG carries no alpha, so DXT1 and a three-channel format suffice; the PNG reader picks
    // formats with alpha.
    return imageLoadingTakeDecoded(texture, decoded, compress, kTextureFormatR8G8B8, kTextureFormatDxt1,
                                   rgbaOut);
}

bool readPngImage(Texture2D& texture, const uint8_t* bytes, size_t size, bool compress,
                  DynamicArray<uint8_t>& rgbaOut) {
    ImageView decoded;
    if (!readPngImage(bytes, size, compress, decoded)) {
        return false;
    }
    return imageLoadingTakeDecoded(texture, decoded, compress, kTextureFormatA8R8G8B8, kTextureFormatDxt5,
                                   rgbaOut);
}

bool loadImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t size, int32_t compressMode,
                          bool markNonReadable) {
    // Must precede the compress flag below: without device support every picture takes the plain
    // path.
    if (getGraphicsCaps().hasCompressedTextures == 0) {
        compressMode = kImageLoadUncompressed;
    }
    const bool compress = compressMode != kImageLoadUncompressed;
    DynamicArray<uint8_t> rgba(kMemLabelImage);
    // Each decoder is asked only for bytes that carry its signature, so the other's refusal is not reported.
    bool decoded = imageLoadingHasPrefix(bytes, size, kJpegStart, sizeof(kJpegStart)) &&
                   readJpegImage(texture, bytes, size, compress, rgba);
    if (!decoded) {
        rgba.clear();
        decoded = imageLoadingHasPrefix(bytes, size, kPngSignature, sizeof(kPngSignature)) &&
                  readPngImage(texture, bytes, size, compress, rgba);
    }
    if (!decoded) {
        // An empty buffer keeps the compression step below from running on the fallback. That
        // texture is created without the mip flag, so its pixels are just the one small level.
        rgba.clear();
        if (texture.initTexture(kFallbackPictureSide, kFallbackPictureSide, kTextureFormatR8G8B8, 0, 1,
                                nullptr)) {
            std::memcpy(texture.pixelData, getFallbackPicture(), kFallbackPictureBytes);
        }
    }
    const bool isDxt = texture.format == kTextureFormatDxt1 || texture.format == kTextureFormatDxt5;
    if (isDxt && !rgba.empty() && texture.pixelData != nullptr) {
        const bool alpha = texture.format == kTextureFormatDxt5;
        const bool dither = compressMode == kImageLoadCompressedDithered;
        if (texture.hasMipMaps()) {
            // The smaller levels are made in place behind level 0, so this has to run before the
            // loop reads them.
            generateMipChain(rgba.data(), texture.width, texture.height, 1, kTextureFormatR8G8B8A8);
        }
        for (int32_t level = 0; level < texture.getImageMipCount(); ++level) {
            // Sizes stop at 1 per axis: level 3 of a 16 x 4 texture is 2 x 1. Source and target
            // offsets are computed separately because the RGBA and block chains have different
            // level sizes.
            compressDxtImage(std::max(texture.width >> level, 1), std::max(texture.height >> level, 1),
                             rgba.data() + computeMipChainOffset(texture.width, texture.height,
                                                                 kTextureFormatR8G8B8A8, level),
                             texture.pixelData + texture.getLevelOffset(level), alpha, dither);
        }
    }
    // Set only after all the pixel writes above, and before the upload starts.
    if (markNonReadable) {
        texture.isReadable = 0;
        texture.dataReleased = 1;
    }
    // Compressed textures had their levels filled above. In an uncompressed one only level 0 was
    // written, so its mips are rebuilt first.
    if (isCompressedTextureFormat(texture.format)) {
        texture.upload();
    } else {
        texture.rebuildMipsAndUpload();
    }
    // The result is true for the fallback picture as well, so it does not tell a caller whether
    // decoding worked.
    return true;
}

bool writePngImageToFile(const ImageView& view, std::string_view path) {
    DynamicArray<uint8_t> bytes(kMemLabelImage);
    // The picture is encoded in memory first, so a failed encoding returns before the file is
    // touched.
    if (!writePngImage(view, bytes)) {
        return false;
    }
    return writeWholeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), path);
}

} // namespace vireo
