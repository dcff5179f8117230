// The volume texture: storage, pixel access by level, mips, upload and its stored form (the stored sizes
// are checked against the stored bytes before anything reads the block).
#include "gfx/textures/VolumeTexture.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelAccess.h"
#include "gfx/images/PixelFormat.h"
#include "serialize/ObjectTransfer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// Valid formats from this value on are refused for volumes, both when a texture is initialised and
// when one is read.
inline constexpr TextureFormat kFirstCompressedVolumeFormat = 10;

Object* volumeCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(VolumeTexture, label, label, mode);
}

void volumeRegisterClass() {
    // addClassRecord names Texture as the parent, so the parent's record is made first if it is
    // absent.
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(VolumeTexture::kClassId, Texture::kClassId, VolumeTexture::kClassName,
                   static_cast<int32_t>(sizeof(VolumeTexture)), volumeCreate, false);
}

bool volumeFormatAccepted(TextureFormat format) {
    return isValidTextureFormat(format) && format < kFirstCompressedVolumeFormat;
}

// The block is one pixel longer than size and aligned to 32 bytes. The extra pixel is not counted
// in dataSize, so it is neither stored nor uploaded.
uint8_t* volumeAllocate(uint32_t size, TextureFormat format) {
    return static_cast<uint8_t*>(
        VIREO_MALLOC_ALIGNED(kMemLabelTexturePixels, static_cast<size_t>(size) + bytesPerPixel(format), 32));
}

} // namespace

// Bytes of the first levels of the chain, each side halving per level but never going below 1. A 4
// x 4 x 4 volume with 3 levels at 4 bytes per pixel takes (64 + 8 + 1) * 4 = 292 bytes. Since
// levels lie one after another, passing a level index as the count gives that level's byte offset:
// level 1 starts at 256 and level 0 at 0.
uint32_t volumeStorageSize(TextureFormat format, int32_t levels, int32_t width, int32_t height,
                           int32_t depth) {
    uint64_t total = 0;
    for (int32_t m = 0; m < levels; ++m) {
        total += static_cast<uint64_t>(std::max(1, width >> m)) *
                 static_cast<uint64_t>(std::max(1, height >> m)) *
                 static_cast<uint64_t>(std::max(1, depth >> m));
    }
    return static_cast<uint32_t>(total * static_cast<uint64_t>(bytesPerPixel(format)));
}

VolumeTexture::VolumeTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

VolumeTexture::~VolumeTexture() {
    releaseBlock();
    // Has to run while textureId is still held, since the device copy is deleted by that id.
    releaseDeviceCopy();
    releaseTextureId();
}

void VolumeTexture::awake(int32_t mode) {
    Texture::awake(mode);
    if ((mode == kAwakeDefault || mode == kAwakeFieldsCopied) && pixelData == nullptr) {
        return;
    }
    uploadToDevice(false);
}

int32_t VolumeTexture::getMipCount() const {
    // The count is derived from the sides and not stored, so a change to a side also changes which
    // levels are valid.
    return hasMipMaps() ? computeMipCount(width, height, depth) : 1;
}

int32_t VolumeTexture::getLevelTexelCount(int32_t mip) const {
    return std::max(1, width >> mip) * std::max(1, height >> mip) * std::max(1, depth >> mip);
}

// Clearing isUploaded makes the next uploadToDevice ask for a new device texture. The pixel block
// is not touched.
void VolumeTexture::releaseDeviceCopy() {
    if (isUploaded != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteTexture(textureId);
        }
        isUploaded = 0;
    }
}

// Also zeroes dataSize, so a caller that needs the old value or sets a new one must save it before
// or assign it after this call.
void VolumeTexture::releaseBlock() {
    if (pixelData != nullptr) {
        VIREO_FREE(kMemLabelTexturePixels, pixelData);
        pixelData = nullptr;
    }
    dataSize = 0;
}

// The pixels in memory stay, so uploadToDevice can bring the texture back later.
void VolumeTexture::unloadFromDevice(bool) {
    releaseDeviceCopy();
}

// All checks and the allocation come before any member is changed, so a false result leaves the
// old pixels, description and device copy in place.
bool VolumeTexture::initTexture(int32_t newWidth, int32_t newHeight, int32_t newDepth,
                                TextureFormat newFormat, bool withMipMaps) {
    if (!isPowerOfTwo(newWidth) || !isPowerOfTwo(newHeight) || !isPowerOfTwo(newDepth)) {
        VIREO_REPORT("VolumeTexture: every side must be a power of two", kDiagnosticError, getInstanceId());
        return false;
    }
    if (!volumeFormatAccepted(newFormat)) {
        VIREO_REPORT("VolumeTexture: the format must be an uncompressed one", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    if (newWidth > kMaxVolumeTextureSide || newHeight > kMaxVolumeTextureSide ||
        newDepth > kMaxVolumeTextureSide) {
        VIREO_REPORT("VolumeTexture: a side above 1024 texels is refused", kDiagnosticError, getInstanceId());
        return false;
    }
    const int32_t levels = withMipMaps ? computeMipCount(newWidth, newHeight, newDepth) : 1;
    const uint32_t size = volumeStorageSize(newFormat, levels, newWidth, newHeight, newDepth);
    uint8_t* block = volumeAllocate(size, newFormat);
    if (block == nullptr) {
        return false;
    }
    // Fills the new levels with a fixed byte; the extra pixel at the end of the block is left out.
    std::memset(block, 0xCD, size);
    // Releasing must come before the members are assigned below, because releaseBlock frees
    // pixelData and zeroes dataSize.
    releaseBlock();
    releaseDeviceCopy();
    width = newWidth;
    height = newHeight;
    depth = newDepth;
    format = newFormat;
    hasMipMapsFlag = withMipMaps ? 1 : 0;
    pixelData = block;
    dataSize = static_cast<int32_t>(size);
    // Only width and height have a texel size; depth has no part in it.
    texelSize = Vector2{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    return true;
}

namespace {

// Shared gate of setPixels and getPixels. Their offset arithmetic relies on a block that exists
// and a level inside the chain.
bool volumeCheckLevel(const VolumeTexture& texture, int32_t mip) {
    if (texture.pixelData == nullptr) {
        VIREO_REPORT("VolumeTexture: the texture has no pixel data", kDiagnosticError,
                     texture.getInstanceId());
        return false;
    }
    if (mip < 0 || mip >= texture.getMipCount()) {
        VIREO_REPORT("VolumeTexture: the mip level is out of range", kDiagnosticError,
                     texture.getInstanceId());
        return false;
    }
    return true;
}

} // namespace

void VolumeTexture::setPixels(const ColorRGBA* colours, int32_t count, int32_t mip) {
    if (colours == nullptr || count == 0 || !volumeCheckLevel(*this, mip)) {
        return;
    }
    const int32_t w = std::max(1, width >> mip);
    // The slices of a level lie one below the other, so the volume is treated as a single tall
    // image. For an 8 x 4 x 2 volume, level 0 is 8 wide with 4 * 2 = 8 rows, and level 1 is 4 wide
    // with 2 * 1 = 2 rows.
    const int32_t rows = std::max(1, height >> mip) * std::max(1, depth >> mip);
    // The storage size of the levels before mip is the offset of mip in the block. count goes
    // along as the number of colours supplied.
    setImagePixels(pixelData + volumeStorageSize(format, mip, width, height, depth), w, rows, format, 0, 0, w,
                   rows, count, colours);
}

bool VolumeTexture::getPixels(ColorRGBA* out, int32_t mip) const {
    // A null destination counts as success and is answered before the texture is checked, so true
    // does not prove that there is pixel data.
    if (out == nullptr) {
        return true;
    }
    if (!volumeCheckLevel(*this, mip)) {
        return false;
    }
    const int32_t w = std::max(1, width >> mip);
    const int32_t rows = std::max(1, height >> mip) * std::max(1, depth >> mip);
    return getImagePixels(pixelData + volumeStorageSize(format, mip, width, height, depth), w, rows, format,
                          0, 0, w, rows, out);
}

void VolumeTexture::rebuildMipMaps() {
    if (!hasMipMaps() || pixelData == nullptr) {
        return;
    }
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT("VolumeTexture: the mip maps of a block-compressed texture cannot be rebuilt",
                     kDiagnosticError, getInstanceId());
        return;
    }
    // Works inside the existing block, which was sized for the whole chain because the mip flag is
    // set. The device sees the result only after an upload.
    generateMipChain(pixelData, width, height, depth, format);
}

// The mip maps are rebuilt before the upload so that the device gets levels that match the edited
// level 0.
void VolumeTexture::apply(bool updateMipMaps) {
    if (updateMipMaps) {
        rebuildMipMaps();
    }
    uploadToDevice(false);
}

void VolumeTexture::uploadToDevice(bool recreate) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || getGraphicsCaps().hasVolumeTextures == 0 || pixelData == nullptr) {
        return;
    }
    // 1 when the caller asks for it or no device copy exists, 0 when an existing copy is uploaded
    // again.
    const int32_t flags = recreate || isUploaded == 0 ? 1 : 0;
    device->uploadTexture3D(textureId, pixelData, dataSize, width, height, depth,
                            static_cast<int32_t>(format), getMipCount(), flags);
    enterTextureIdMap(textureId, this);
    // Runs after the upload, so the sampler settings go to a texture the device already has.
    applySettings();
    isUploaded = 1;
}

bool VolumeTexture::copyFirstSliceTo(ImageView& view) const {
    if (pixelData == nullptr) {
        return false;
    }
    ImageView slice;
    // Level 0 comes first in the block and its first slice first within it, so the block's start
    // described as one width x height image is exactly that slice.
    slice.init(width, height, rowBytesForFormat(width, format), format, pixelData);
    // The view keeps its own size and format; the slice is scaled to it with filtering.
    view.copyFrom(slice, kPixelScaleFiltered);
    return true;
}

// ---- stored form ----

bool VolumeTexture::validateStoredVolume(uint32_t storedBytes) const {
    const auto refuse = [&](const char* message) {
        VIREO_REPORT(message, kDiagnosticError, getInstanceId());
        return false;
    };
    // The format and the sides are checked first because the expected size below is computed from
    // them, with the level count following from the sides and the mip flag.
    if (!volumeFormatAccepted(format)) {
        return refuse("VolumeTexture: the stored format is not an uncompressed one");
    }
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || !isPowerOfTwo(depth) ||
        width > kMaxVolumeTextureSide || height > kMaxVolumeTextureSide || depth > kMaxVolumeTextureSide) {
        return refuse("VolumeTexture: the stored size is out of range");
    }
    const uint32_t expected = volumeStorageSize(format, getMipCount(), width, height, depth);
    // Both the dataSize field and the length of the block actually read must match. For a 4 x 4 x
    // 4 volume without mip maps at 4 bytes per pixel, both have to be 256.
    if (static_cast<uint32_t>(dataSize) != expected || storedBytes != expected) {
        return refuse("VolumeTexture: the stored pixel data is not as long as its size and format need");
    }
    return true;
}

template <typename Kind> void VolumeTexture::transferVolumeData(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        // The type tree needs just the shape of the field, so an empty block is described.
        uint32_t count = 0;
        kind.transferDataBlockSize(count, "imageData");
        kind.transferDataBlockBytes(0, nullptr);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        // A texture without pixels is written with a block of length 0.
        uint32_t count = pixelData != nullptr ? static_cast<uint32_t>(dataSize) : 0;
        kind.transferDataBlockSize(count, "imageData");
        kind.transferDataBlockBytes(count, pixelData);
    } else if constexpr (Kind::kIsReading) {
        // dataSize was read just before this call and releaseBlock zeroes it, so it is saved and
        // put back for the check below.
        const int32_t storedSize = dataSize;
        releaseBlock();
        releaseDeviceCopy();
        dataSize = storedSize;
        uint32_t count = 0;
        kind.transferDataBlockSize(count, "imageData");
        // Sized by the stored byte count, not by the stored sides, so the bytes can be read before
        // the description has been checked. A format that is not accepted is replaced by 0 here,
        // because the allocation asks for its bytes per pixel.
        uint8_t* block =
            count != 0 ? volumeAllocate(count, volumeFormatAccepted(format) ? format : 0) : nullptr;
        kind.transferDataBlockBytes(count, block);
        // The block is owned by the texture before the check, so the refusal below frees it
        // through releaseBlock.
        pixelData = block;
        if (!validateStoredVolume(count)) {
            releaseBlock();
            // A refused volume ends with no pixels, no sides and no mip maps, and uploadToDevice
            // then returns early on the null block.
            width = height = depth = 0;
            hasMipMapsFlag = 0;
            return;
        }
        texelSize = Vector2{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    }
}

template <typename Kind> void VolumeTexture::transfer(Kind& kind) {
    Texture::transfer(kind);
    kind.transfer(width, "width");
    kind.transfer(height, "height");
    kind.transfer(depth, "depth");
    int32_t storedFormat = static_cast<int32_t>(format);
    kind.transfer(storedFormat, "format");
    format = static_cast<TextureFormat>(storedFormat);
    kind.transfer(hasMipMapsFlag, "mipMaps");
    // Realigns the stream after the mip flag, ahead of the dataSize field. Readers and writers
    // share this function, so the order of the fields is the stored layout.
    kind.align();
    kind.transfer(dataSize, "dataSize");
    transferTextureSettingsField(kind, settings, "textureSettings");
    // Must stay last: the check of the pixel block uses the sides, format, mip flag and dataSize
    // read above.
    transferVolumeData(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(VolumeTexture, VolumeTexture::kClassName);

void registerVolumeTextureClass() {
    registerClassCallbacks(VolumeTexture::kClassId, volumeRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
