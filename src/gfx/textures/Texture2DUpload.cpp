// The 2D texture's upload: the images handed to the device (the texture's own block, or copies prepared
// for a device that cannot take its size), the quality level's skipped top levels, and the padded copy
// that keeps the unscaled pixels.
#include "gfx/textures/Texture2D.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/PixelFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vireo {

namespace {

// One image set handed to the device: every image of the texture with its levels.
struct UploadImage {
    // Points at level 0 of the first image; later images follow at multiples of bytesPerImage,
    // each with its whole mip chain.
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = kTextureFormatNone;
    int32_t bytesPerImage = 0;
    // True only for a block that uploadAllocate obtained. A set that borrows the texture's own
    // pixels keeps this false, so uploadRelease leaves them alone.
    bool owned = false;
};

// Rounds down: 1 gives 0, 5 gives 2 and 64 gives 6. Values below 2 give 0.
int32_t uploadLog2(int32_t n) {
    int32_t result = 0;
    while ((1 << (result + 1)) <= n) {
        ++result;
    }
    return result;
}

// A size of at least 1 rounded up to a power of two, within 2^30.
int32_t uploadRoundedSize(int32_t n) {
    return static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::clamp(n, 1, 1 << 30))));
}

// The source level whose size best fits a destination of dw x dh.
int32_t uploadSourceLevelForSize(int32_t width, int32_t height, int32_t dw, int32_t dh, int32_t levels) {
    // Both sizes are rounded up before their logarithms are compared, so a small mismatch does not
    // shift the level. A 100 x 60 source for a 64 x 32 destination gives 7 - 6 = 1 by width and 6
    // - 5 = 1 by height, so level 1.
    const int32_t byWidth = uploadLog2(uploadRoundedSize(width)) - uploadLog2(uploadRoundedSize(dw));
    const int32_t byHeight = uploadLog2(uploadRoundedSize(height)) - uploadLog2(uploadRoundedSize(dh));
    // The axis that shrinks more decides. The clamp keeps level 0 for an enlarged destination and
    // the last existing level when the source chain is shorter than the device's.
    return std::clamp(std::max(byWidth, byHeight), 0, std::max(0, levels - 1));
}

// Room for imageCount images of dw x dh with levels levels; null after a report when that does not fit
// in 32 bits.
bool uploadAllocate(UploadImage& image, const Texture2D& texture, int32_t dw, int32_t dh,
                    TextureFormat format, int32_t levels) {
    const uint64_t perImage = computeMipChainOffset(dw, dh, format, levels);
    const uint64_t total = perImage * static_cast<uint64_t>(texture.imageCount);
    // The chain of a large float texture can pass the 32-bit sizes of the offsets: refuse it.
    const uint64_t bound = static_cast<uint64_t>(dw) * static_cast<uint64_t>(dh) * 16u * 2u *
                           static_cast<uint64_t>(texture.imageCount);
    // The bound assumes 16 bytes per pixel and doubles that for the mip chain, whatever the real
    // format is. One 8192 x 4096 image gives 2^30 and passes, while 8192 x 8192 gives 2^31 and is
    // refused.
    if (perImage == 0 || bound > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        VIREO_REPORT("Texture2D: the device-sized copy of this texture is too large to upload",
                     kDiagnosticError, texture.getInstanceId());
        return false;
    }
    // The fields are filled in only after the allocation succeeds, so a failed call leaves the
    // caller's set unowned and releasing it does nothing.
    image.data = texture.allocatePixels(static_cast<uint32_t>(total), format);
    if (image.data == nullptr) {
        return false;
    }
    image.width = dw;
    image.height = dh;
    image.format = format;
    image.bytesPerImage = static_cast<int32_t>(perImage);
    image.owned = true;
    return true;
}

// The reset at the end clears both pointer and ownership, so releasing the same variable twice
// frees nothing the second time.
void uploadRelease(UploadImage& image, const Texture2D& texture) {
    if (image.owned && image.data != nullptr) {
        VIREO_FREE(texture.pixelLabel(), image.data);
    }
    image = UploadImage{};
}

// The main image's level: the source level scaled to the level's size; a block-compressed source is
// decoded first into whole blocks.
void uploadFillScaledLevel(const Texture2D& texture, const uint8_t* source, int32_t sw, int32_t sh,
                           ImageView& destination) {
    // Uncompressed pixels are filtered straight from the source. The const_cast only satisfies the
    // view's signature, as the view serves as the source of the copy.
    if (!isCompressedTextureFormat(texture.format)) {
        ImageView from;
        from.init(sw, sh, rowBytesForFormat(sw, texture.format), texture.format,
                  const_cast<uint8_t*>(source));
        destination.copyFrom(from, kPixelScaleFiltered);
        return;
    }
    const int32_t block = textureFormatBlockSize(texture.format);
    // Rounds up to whole blocks, since the decoder writes complete ones: with a block of 4, a
    // width of 5 becomes (5 + 3) / 4 * 4 = 8.
    const int32_t tw = (sw + block - 1) / block * block;
    const int32_t th = (sh + block - 1) / block * block;
    ImageView decoded;
    decoded.initWithStorage(tw, th, kTextureFormatR8G8B8A8);
    if (decoded.data == nullptr) {
        return;
    }
    std::memset(decoded.data, 0, static_cast<size_t>(decoded.pitch) * static_cast<size_t>(th));
    decompressDxtImage(texture.format, sw, sh, source, tw, th, decoded.data);
    // Only the real sw x sh pixels go into the filter. Scaling the whole decoded image would
    // squeeze the block padding into the picture.
    ImageView corner = decoded.getSubView(0, 0, sw, sh);
    destination.copyFrom(corner, kPixelScaleFiltered);
    decoded.releaseStorage();
}

// The padded image's level: the source level unscaled in the top-left corner, its last row and column
// repeated over the rest (block formats: the block rows copied, the rest zero).
void uploadFillPaddedLevel(const Texture2D& texture, const uint8_t* source, int32_t sw, int32_t sh,
                           uint8_t* destination, int32_t dw, int32_t dh) {
    // Block data cannot be extended pixel by pixel without decoding it, so whole block rows are
    // copied instead.
    if (isCompressedTextureFormat(texture.format)) {
        copyBlockRowsPadded(texture.format, source, sw, sh, destination, dw, dh, true);
        return;
    }
    ImageView to;
    to.init(dw, dh, rowBytesForFormat(dw, texture.format), texture.format, destination);
    ImageView from;
    from.init(sw, sh, rowBytesForFormat(sw, texture.format), texture.format, const_cast<uint8_t*>(source));
    to.copyFrom(from, kPixelScaleNone);
    // The minimum limits the valid corner to what the copy could fill when the destination is
    // smaller than the source on an axis.
    replicateImageEdges(to, std::min(sw, dw), std::min(sh, dh));
}

} // namespace

int32_t Texture2D::uploadSkipLevels(int32_t mipCount) const {
    // At least one level always remains: with 3 levels, a quality level of 5 skips 2, and a
    // texture with a single level skips none.
    return std::max(0, std::min(getTextureQualityLevel(), mipCount - 1));
}

void Texture2D::enterAndApply(TextureId id, int32_t dimensionCode, bool nonPowerOfTwo) {
    enterTextureIdMap(id, this);
    settings.apply(id, dimensionCode, hasMipMaps(), deviceColorSpace(), nonPowerOfTwo);
}

void Texture2D::uploadToDevice(bool recreate) {
    if (pixelData == nullptr) {
        VIREO_REPORT("Texture2D: there are no pixels to upload", kDiagnosticError, getInstanceId());
        return;
    }
    if (width == 0 || height == 0) {
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    if (dimension == 1) {
        dimension = kTextureDimension2D;
    }
    const int32_t mipCount = getMipCount();
    // All three sets start as views of the texture's own pixels. Unless a branch below replaces
    // them, both uploads read that block and nothing is freed at the end.
    UploadImage own{pixelData, width, height, format, bytesPerImage, false};
    UploadImage main = own;
    UploadImage padded = own;
    const int32_t block = textureFormatBlockSize(format);
    // A block format whose size is not a multiple of the block, such as 6 pixels with a block of
    // 4, takes the copying path even on a device that accepts sizes that are not powers of two.
    const bool wholeBlocks = width % block == 0 && height % block == 0;
    if (wholeBlocks && (isPowerOfTwoFlag != 0 || canUseNonPowerOfTwo())) {
        texelSize = Vector2{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    } else {
        const int32_t sourceLevels = getImageMipCount();
        const bool scaled = usageMode != kTextureUsageUnscaled;
        // Scaled block textures are uploaded decoded, because the filtered result is not
        // compressed again. The padded copy keeps the original format, so the two sets can differ
        // in format and bytesPerImage.
        const TextureFormat mainFormat = isCompressedTextureFormat(format) ? kTextureFormatR8G8B8A8 : format;
        UploadImage scaledImage;
        UploadImage paddedImage;
        // An unscaled texture skips the first allocation. If the second one fails, the first is
        // given back and the method returns before any device call or state change.
        if ((scaled &&
             !uploadAllocate(scaledImage, *this, deviceWidth, deviceHeight, mainFormat, mipCount)) ||
            !uploadAllocate(paddedImage, *this, deviceWidth, deviceHeight, format, mipCount)) {
            uploadRelease(scaledImage, *this);
            return;
        }
        for (int32_t image = 0; image < imageCount; ++image) {
            for (int32_t level = 0; level < mipCount; ++level) {
                const int32_t dw = std::max(1, deviceWidth >> level);
                const int32_t dh = std::max(1, deviceHeight >> level);
                // The source level is chosen by size and not by index. A 100 x 60 texture on a 128
                // x 64 device size fills its 64 x 32 level from the 50 x 30 source level, if it
                // has one.
                const int32_t from = uploadSourceLevelForSize(width, height, dw, dh, sourceLevels);
                const uint8_t* source = getImageData(image) + getLevelOffset(from);
                const int32_t sw = std::max(1, width >> from);
                const int32_t sh = std::max(1, height >> from);
                if (scaled) {
                    ImageView to;
                    to.init(dw, dh, rowBytesForFormat(dw, mainFormat), mainFormat,
                            scaledImage.data + static_cast<size_t>(image) * scaledImage.bytesPerImage +
                                computeMipChainOffset(deviceWidth, deviceHeight, mainFormat, level));
                    uploadFillScaledLevel(*this, source, sw, sh, to);
                }
                uploadFillPaddedLevel(*this, source, sw, sh,
                                      paddedImage.data +
                                          static_cast<size_t>(image) * paddedImage.bytesPerImage +
                                          computeMipChainOffset(deviceWidth, deviceHeight, format, level),
                                      dw, dh);
            }
        }
        // The struct copies hand over ownership: each allocated block ends up in exactly one of
        // main and padded, which is why releasing those two at the end is enough.
        if (scaled) {
            main = scaledImage;
            padded = paddedImage;
        } else {
            main = paddedImage;
            padded = own;
        }
    }
    // The unscaled mode reports the size really uploaded, and the texel size must follow it
    // because the pixels fill just the corner of a padded image.
    if (usageMode == kTextureUsageUnscaled) {
        deviceWidth = main.width;
        deviceHeight = main.height;
        texelSize = Vector2{1.0f / static_cast<float>(deviceWidth), 1.0f / static_cast<float>(deviceHeight)};
    }
    // The data pointer still starts at level 0; the number of levels to skip is passed along for
    // the device to apply.
    const int32_t skip = uploadSkipLevels(mipCount);
    const int32_t deviceFlag = (initFlags & kTextureInitDeviceFlag) != 0 ? kTextureUploadDeviceFlag : 0;
    const int32_t colour = deviceColorSpace();
    // isUploaded is read here and set only after the upload, so the first upload asks for creation
    // even when recreate is false.
    int32_t flags = (recreate || isUploaded == 0 ? kTextureUploadCreate : 0) | deviceFlag;
    device->uploadTexture2D(textureId, dimension, main.data, main.bytesPerImage, main.width, main.height,
                            static_cast<int32_t>(main.format), mipCount, flags, skip, usageMode, colour);
    enterAndApply(textureId, dimension, !(isPowerOfTwo(main.width) && isPowerOfTwo(main.height)));
    isUploaded = 1;
    if ((width != deviceWidth || height != deviceHeight) && usageMode != kTextureUsageUnscaled) {
        // The second device texture has its own creation state. hasPaddedCopy must be read before
        // the next line sets it, or the first padded upload would lack the create flag.
        flags = (recreate || hasPaddedCopy == 0 ? kTextureUploadCreate : 0) | deviceFlag;
        hasPaddedCopy = 1;
        device->uploadTexture2D(paddedTextureId, dimension, padded.data, padded.bytesPerImage, padded.width,
                                padded.height, static_cast<int32_t>(padded.format), mipCount, flags, skip,
                                usageMode, colour);
        enterAndApply(paddedTextureId, dimension,
                      !(isPowerOfTwo(padded.width) && isPowerOfTwo(padded.height)));
    }
    // Both device calls are done by now, so the temporary blocks can go. The texture's own pixels
    // are dropped last, because main or padded may have pointed at them until here.
    uploadRelease(main, *this);
    uploadRelease(padded, *this);
    dropPixelsUnlessReadable();
}

} // namespace vireo
