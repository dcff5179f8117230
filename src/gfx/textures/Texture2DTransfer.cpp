// The 2D texture's stored form in every transfer kind, and the checks that refuse stored data whose sizes
// do not agree (a block shorter or longer than its format, size and mip flag say, an invalid format, a
// side out of range), so that nothing reads past the pixel block.
#include "gfx/textures/Texture2D.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "serialize/ByteSwap.h"
#include "serialize/ObjectTransfer.h"

#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// Type-tree node flags of the stored fields.
inline constexpr uint32_t kTextureFieldFlagsSized = 16;
inline constexpr uint32_t kTextureFieldFlagsFormat = 1;

// The unit in which a byte-swapped package stores a format's pixels (1: bytes, nothing to swap).
int32_t transferPixelSwapUnit(TextureFormat format) {
    // A format whose pixels are stored in 16-bit or 32-bit units needs a case here, or its pixels
    // come out scrambled in byte-swapped packages.
    switch (format) {
    case kTextureFormatA4R4G4B4:
    case kTextureFormatR5G6B5:
    case kTextureFormatR4G4B4A4:
        return 2;
    case kTextureFormatA32R32G32B32Float:
        return 4;
    default:
        return 1;
    }
}

void transferSwapPixels(uint8_t* data, uint32_t size, TextureFormat format) {
    const int32_t unit = transferPixelSwapUnit(format);
    if (data == nullptr || unit == 1) {
        return;
    }
    // Stops before an incomplete last unit: with 7 bytes and a unit of 2, the pairs at 0, 2 and 4
    // are swapped and byte 6 stays. The memcpy calls avoid reading the bytes through a pointer of
    // another type or alignment.
    for (uint32_t at = 0; at + static_cast<uint32_t>(unit) <= size; at += static_cast<uint32_t>(unit)) {
        if (unit == 2) {
            uint16_t v;
            std::memcpy(&v, data + at, 2);
            v = byteSwap16(v);
            std::memcpy(data + at, &v, 2);
        } else {
            uint32_t v;
            std::memcpy(&v, data + at, 4);
            v = byteSwap32(v);
            std::memcpy(data + at, &v, 4);
        }
    }
}

// The swapped reader always swaps, the converting reader and the writer ask their flag, and every
// other kind never does.
template <typename Kind> bool transferSwapsPixels(Kind& kind) {
    if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        return true;
    } else if constexpr (std::is_same_v<Kind, ConvertingReader> || std::is_same_v<Kind, StreamWriter>) {
        return kind.hasFlag(kTransferSwapBytes);
    } else {
        return false;
    }
}

} // namespace

// One body serves describing, writing and reading, chosen at compile time by the kind. It needs
// the format, sizes, mip flag and image count, so transfer calls it after all other fields.
template <typename Kind> void Texture2D::transferImageData(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        // Describes the layout only, so the block is passed as empty.
        uint32_t count = 0;
        kind.transferDataBlockSize(count, "imageData");
        kind.transferDataBlockBytes(0, nullptr);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        // Without a pixel block the count is 0 and no bytes follow.
        uint32_t count = pixelData != nullptr ? static_cast<uint32_t>(bytesPerImage) * imageCount : 0;
        kind.transferDataBlockSize(count, "imageData");
        if (transferSwapsPixels(kind) && transferPixelSwapUnit(format) != 1 && count != 0) {
            // Swaps a temporary copy, because the texture goes on using pixelData in native byte
            // order after the write.
            DynamicArray<uint8_t> swapped(kMemLabelTemp);
            swapped.resizeUninitialized(count);
            std::memcpy(swapped.data(), pixelData, count);
            transferSwapPixels(swapped.data(), count, format);
            kind.transferDataBlockBytes(count, swapped.data());
        } else {
            kind.transferDataBlockBytes(count, pixelData);
        }
    } else if constexpr (Kind::kIsReading) {
        // The old block and device copies go first; assigning pixelData below would otherwise lose
        // the old block.
        releasePixelData();
        uint32_t count = 0;
        kind.transferDataBlockSize(count, "imageData");
        uint8_t* block = nullptr;
        if (count != 0) {
            // The format comes from the stored data and is not validated yet, so an invalid one is
            // replaced for the allocation; the check below then refuses the texture.
            block = allocatePixels(count, isValidTextureFormat(format) ? format : kTextureFormatNone);
        }
        kind.transferDataBlockBytes(count, block);
        pixelData = block;
        // Harmless for a null block or an invalid format, which swaps nothing, so it can run
        // before the validation.
        if (transferSwapsPixels(kind)) {
            transferSwapPixels(pixelData, count, format);
        }
        // A refused texture becomes an empty one: with the block gone, leftover sizes would
        // describe pixels that do not exist.
        if (!validateStoredImage(count)) {
            releasePixelData();
            width = 0;
            height = 0;
            bytesPerImage = 0;
            imageCount = 0;
            hasMipMapsFlag = 0;
        }
        // Runs for accepted and refused data alike, since the device sizes are derived from the
        // fields just set.
        updateDeviceSizes();
    }
}

bool Texture2D::validateStoredImage(uint32_t storedBytes) const {
    const auto refuse = [&](const char* message) {
        VIREO_REPORT(message, kDiagnosticError, getInstanceId());
        return false;
    };
    // Both the block length and the bytes per image must be 0 to take this path, which skips the
    // format and image count checks. A size of 0 is allowed here, unlike below.
    if (storedBytes == 0 && bytesPerImage == 0) {
        // Stored without its pixels (a texture whose CPU copy was dropped): sizes only.
        return width >= 0 && height >= 0 && width <= kMaxTexture2DSide && height <= kMaxTexture2DSide
                   ? true
                   : refuse("Texture2D: the stored texture's size is out of range");
    }
    // Comes before the size calculation, which depends on the format.
    if (!isValidTextureFormat(format)) {
        return refuse("Texture2D: the stored texture's format is not valid");
    }
    if (width < 1 || height < 1 || width > kMaxTexture2DSide || height > kMaxTexture2DSide) {
        return refuse("Texture2D: the stored texture's size is out of range");
    }
    if (imageCount < 1) {
        return refuse("Texture2D: the stored texture has no images");
    }
    // The mip flag decides what one image must occupy: 4 x 4 pixels of 4 bytes need 64 bytes alone
    // and 64 + 16 + 4 = 84 with the full chain.
    const uint64_t expected = hasMipMapsFlag != 0 ? computeMipChainSize(width, height, format)
                                                  : computeImageStorageSize(width, height, format);
    // A negative stored value turns into a huge unsigned one in the cast, so it cannot match
    // either.
    if (static_cast<uint64_t>(bytesPerImage) != expected) {
        return refuse(
            "Texture2D: the stored image size does not match the texture's format, size and mip maps");
    }
    // The product is taken in 64 bits: three images of 10000 x 10000 pixels at 16 bytes need 4.8
    // billion bytes, which would wrap in 32 bits and could match a short block.
    if (static_cast<uint64_t>(storedBytes) != expected * static_cast<uint64_t>(imageCount)) {
        return refuse("Texture2D: the stored pixel data is not as long as its images need");
    }
    return true;
}

// The order, names and types of these calls are the stored layout, shared by reading and writing;
// changing them changes what existing data means.
template <typename Kind> void Texture2D::transfer(Kind& kind) {
    Texture::transfer(kind);
    kind.transfer(width, "width", kTextureFieldFlagsSized);
    kind.transfer(height, "height", kTextureFieldFlagsSized);
    kind.transfer(bytesPerImage, "completeImageSize", kTextureFieldFlagsSized);
    // Passes the enum through a fixed 32-bit integer. After a read it may hold a value that is no
    // format at all, until validateStoredImage checks it.
    int32_t storedFormat = static_cast<int32_t>(format);
    kind.transfer(storedFormat, "format", kTextureFieldFlagsFormat);
    format = static_cast<TextureFormat>(storedFormat);
    kind.transfer(hasMipMapsFlag, "mipMaps", kTextureFieldFlagsSized);
    kind.transfer(isReadable, "isReadable", 0);
    kind.transfer(reservedFlag, "reservedFlag", kTextureFieldFlagsSized);
    // Pads after the three one-byte flags so that imageCount starts aligned; reader and writer
    // must do it at the same place.
    kind.align();
    kind.transfer(imageCount, "imageCount", kTextureFieldFlagsSized);
    kind.transfer(dimension, "dimension", kTextureFieldFlagsFormat);
    transferTextureSettingsField(kind, settings, "textureSettings");
    kind.transfer(usageMode, "usageMode", 0);
    kind.transfer(colorSpaceFlag, "colorSpace", 0);
    // Stays last, because reading the pixels uses and validates the fields above.
    transferImageData(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Texture2D, Texture2D::kClassName);

} // namespace vireo
