// The 2D texture's storage and device lifecycle: construction, initialisation, views of its levels, mip
// rebuilds, unload, reload and release, and its class registration. The upload is Texture2DUpload.cpp,
// the stored form Texture2DTransfer.cpp.
#include "gfx/textures/Texture2D.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"

#include <cstring>
#include <limits>

namespace vireo {

namespace {

// Reads a texture's pixels again from its package and returns whether that worked; null until
// setTextureRereadHook installs one.
bool (*g_textureRereadHook)(Object*) = nullptr;

Object* texture2DCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Texture2D, label, label, mode);
}

} // namespace

void addTexture2DClassRecord() {
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(Texture2D::kClassId, Texture::kClassId, Texture2D::kClassName,
                   static_cast<int32_t>(sizeof(Texture2D)), texture2DCreate, false);
}

// The base constructor has made the main id. This second one, for the padded copy, is reserved at
// once even though a copy may never be made; hasPaddedCopy tells whether one exists.
Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {
    GraphicsDevice* device = getRealGraphicsDevice();
    paddedTextureId = device != nullptr ? device->createTextureId() : 0;
}

Texture2D::~Texture2D() {
    // Must come before the ids are released, because deleting the device textures still needs both
    // of them.
    releasePixelData();
    if (paddedTextureId != 0) {
        eraseFromTextureIdMap(paddedTextureId);
        if (GraphicsDevice* device = getRealGraphicsDevice()) {
            device->releaseTextureId(paddedTextureId);
        }
        paddedTextureId = 0;
    }
    releaseTextureId();
}

// Allocation and free both ask here, so a block is freed under the label it was allocated with.
MemoryLabel Texture2D::pixelLabel() const {
    return getMemoryLabel() == kMemLabelTexture ? kMemLabelTexture : kMemLabelTexturePixels;
}

uint8_t* Texture2D::allocatePixels(uint32_t size, TextureFormat pixelFormat) const {
    // Added as size_t, so the slack cannot wrap a size close to the 32-bit limit.
    const size_t total = static_cast<size_t>(size) + static_cast<size_t>(extraAllocationBytes(pixelFormat));
    return static_cast<uint8_t*>(VIREO_MALLOC_ALIGNED(pixelLabel(), total, kTexturePixelAlignment));
}

void Texture2D::awake(int32_t mode) {
    Texture::awake(mode);
    // In these two modes a texture without pixels has nothing to send yet. Other modes go on to
    // the upload even when pixelData is null.
    if ((mode == kAwakeDefault || mode == kAwakeFieldsCopied) && pixelData == nullptr) {
        return;
    }
    uploadToDevice(false);
}

bool Texture2D::canUseNonPowerOfTwo() const {
    const int32_t level = getNonPowerOfTwoLevel();
    if (level == 0) {
        return false;
    }
    if (level == 1 && isCompressedTextureFormat(format) &&
        getGraphicsCaps().needsPowerOfTwoCompressedData != 0) {
        return false;
    }
    return deviceSupportsNonPowerOfTwo(hasMipMaps());
}

// Counts levels of the device size, while getImageMipCount counts those of the stored image. The
// two can differ when the device size was rounded up, so code that walks pixelData needs the image
// count, as getImageView does.
int32_t Texture2D::getMipCount() const {
    return hasMipMaps() ? computeMipCount(deviceWidth, deviceHeight, 1) : 1;
}

int32_t Texture2D::getImageMipCount() const {
    return hasMipMaps() ? computeMipCount(width, height, 1) : 1;
}

uint32_t Texture2D::getLevelOffset(int32_t mip) const {
    return mip <= 0 ? 0 : computeMipChainOffset(width, height, format, mip);
}

// Images lie back to back, each with its whole mip chain: with 1000 bytes per image, image 2
// starts at byte 2000. The product is formed in size_t so that it does not overflow int32_t.
uint8_t* Texture2D::getImageData(int32_t image) const {
    if (pixelData == nullptr || image < 0 || image >= imageCount) {
        return nullptr;
    }
    return pixelData + static_cast<size_t>(image) * static_cast<size_t>(bytesPerImage);
}

// The checks and the allocation come before setImageData, so a refused call leaves the old pixels
// and sizes in place. Bad sizes and formats are reported; a total that is too large or a failed
// allocation only returns false.
bool Texture2D::initTexture(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, int32_t flags,
                            int32_t newImageCount, void* nativeTexture) {
    if (newWidth > kMaxTexture2DSide || newHeight > kMaxTexture2DSide) {
        VIREO_REPORT("Texture2D: a side above 10000 pixels is refused", kDiagnosticError, getInstanceId());
        return false;
    }
    if (newWidth < 1 || newHeight < 1 || newImageCount < 1) {
        VIREO_REPORT("Texture2D: a texture needs at least one image of at least 1 x 1 pixels",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    if (!isValidTextureFormat(newFormat)) {
        VIREO_REPORT("Texture2D: the texture format is not valid", kDiagnosticError, getInstanceId());
        return false;
    }
    const bool mips = (flags & kTextureInitMipMaps) != 0;
    const uint64_t imageSize = mips ? computeMipChainSize(newWidth, newHeight, newFormat)
                                    : computeImageStorageSize(newWidth, newHeight, newFormat);
    const uint64_t total = imageSize * static_cast<uint64_t>(newImageCount) +
                           static_cast<uint64_t>(extraAllocationBytes(newFormat));
    // Keeps the later casts to int32_t and uint32_t in range. With images of 400,000,000 bytes,
    // five come to 2,000,000,000 and pass, while six exceed 2,147,483,647 and are refused.
    if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    // Stays null for a native texture: its pixels live on the device only, and no CPU copy is
    // made.
    uint8_t* block = nullptr;
    if (nativeTexture != nullptr) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            registerNativeTexture(textureId, device->wrapNativeTexture(nativeTexture));
        }
    } else {
        const uint32_t size = static_cast<uint32_t>(imageSize * static_cast<uint64_t>(newImageCount));
        block = allocatePixels(size, newFormat);
        if (block == nullptr) {
            return false;
        }
        // The fill covers the slack bytes too, so no part of the block is left uninitialised.
        std::memset(block, kTextureFreshPixelByte,
                    size + static_cast<uint32_t>(extraAllocationBytes(newFormat)));
    }
    setImageData(newWidth, newHeight, newFormat, static_cast<int32_t>(imageSize), block, flags,
                 newImageCount);
    return true;
}

// Takes ownership of data, which must come from allocatePixels or the same label, since
// releasePixelData frees it under pixelLabel. Without the keep flag the old block and the device
// textures go first, so data must not be the current block then. With the flag, pixelData is
// replaced and the old block is not freed here.
void Texture2D::setImageData(int32_t newWidth, int32_t newHeight, TextureFormat newFormat,
                             int32_t newBytesPerImage, uint8_t* data, int32_t flags, int32_t newImageCount) {
    if ((flags & kTextureInitKeepPixels) == 0) {
        releasePixelData();
    }
    pixelData = data;
    width = newWidth;
    height = newHeight;
    format = newFormat;
    bytesPerImage = newBytesPerImage;
    imageCount = newImageCount;
    initFlags = flags;
    dimension = kTextureDimension2D;
    hasMipMapsFlag = (flags & kTextureInitMipMaps) != 0 ? 1 : 0;
    // Last, because it works from the size, format and mip flag stored above.
    updateDeviceSizes();
}

void Texture2D::updateDeviceSizes() {
    isPowerOfTwoFlag = isPowerOfTwo(width) && isPowerOfTwo(height) ? 1 : 0;
    // A device at the restricted level can sample such a texture only with clamped coordinates.
    // The field is written directly, so it reaches the device with the next apply.
    if (isPowerOfTwoFlag == 0 && !hasMipMaps() && getNonPowerOfTwoLevel() == 1) {
        settings.wrapMode = kTextureWrapClamp;
    }
    deviceWidth = deviceTextureSize(format, width, hasMipMaps());
    deviceHeight = deviceTextureSize(format, height, hasMipMaps());
    // Based on the device size, not the image size: a side of 100 stored as 128 gives 1/128.
    texelSize = Vector2{deviceWidth > 0 ? 1.0f / static_cast<float>(deviceWidth) : 1.0f,
                        deviceHeight > 0 ? 1.0f / static_cast<float>(deviceHeight) : 1.0f};
}

bool Texture2D::getImageView(ImageView& view, int32_t image, int32_t mip) const {
    if (pixelData == nullptr || isCompressedTextureFormat(format) || image < 0 || image >= imageCount ||
        mip < 0 || mip >= getImageMipCount()) {
        return false;
    }
    // Each level halves the side but never drops below 1: an 8 x 2 image at mip 2 is 2 x 1, as 2
    // >> 2 would be 0.
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    view.init(w, h, rowBytesForFormat(w, format), format, getImageData(image) + getLevelOffset(mip));
    return true;
}

// Changes the CPU copy only; the device sees the new levels after an upload, which
// rebuildMipsAndUpload adds.
void Texture2D::rebuildMipMaps() {
    if (pixelData == nullptr || !hasMipMaps()) {
        return;
    }
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT("Texture2D: the mip maps of a block-compressed texture cannot be rebuilt",
                     kDiagnosticError, getInstanceId());
        return;
    }
    for (int32_t image = 0; image < imageCount; ++image) {
        generateMipChain(getImageData(image), width, height, 1, format);
    }
}

void Texture2D::rebuildMipsAndUpload() {
    rebuildMipMaps();
    uploadToDevice(false);
}

void Texture2D::upload() {
    uploadToDevice(false);
}

// Replaces the base version instead of calling it, so the padded copy gets the same sampler state
// and the bindings get the bias once.
void Texture2D::applySettings() {
    const int32_t colour = deviceColorSpace();
    settings.apply(textureId, getDimension(), hasMipMaps(), colour, false);
    if (hasPaddedCopy != 0) {
        settings.apply(paddedTextureId, getDimension(), hasMipMaps(), colour, false);
    }
    pushMipBiasToBindings();
}

// Deletes the device's textures but keeps both ids, so a later upload can use them again. The
// flags are cleared even without a device.
void Texture2D::deleteDeviceTextures() {
    GraphicsDevice* device = getGraphicsDevice();
    if (isUploaded != 0) {
        if (device != nullptr) {
            device->deleteTexture(textureId);
        }
        isUploaded = 0;
    }
    if (hasPaddedCopy != 0) {
        if (device != nullptr) {
            device->deleteTexture(paddedTextureId);
        }
        hasPaddedCopy = 0;
    }
}

// Drops the device textures along with the CPU block; dropPixelsUnlessReadable is the one that
// leaves the device's copy in place.
void Texture2D::releasePixelData() {
    if (pixelData != nullptr) {
        VIREO_FREE(pixelLabel(), pixelData);
        pixelData = nullptr;
    }
    deleteDeviceTextures();
}

void Texture2D::unloadFromDevice(bool force) {
    // reloadToDevice refuses such a texture, so an unforced unload leaves it on the device instead
    // of losing it for good.
    if (dataReleased != 0 && !force) {
        return;
    }
    deleteDeviceTextures();
}

void Texture2D::reloadToDevice() {
    if (dataReleased != 0) {
        return;
    }
    if (pixelData != nullptr || isReadable != 0) {
        uploadToDevice(true);
        return;
    }
    // Uploaded once and its CPU copy dropped: the package has the pixels.
    if (g_textureRereadHook == nullptr) {
        return;
    }
    // The reread may overwrite the settings with the stored ones. Putting back the copy and
    // applying it keeps values changed at run time.
    const TextureSettings kept = settings;
    if (g_textureRereadHook(this)) {
        settings = kept;
        applySettings();
    }
}

// Size and format stay, so the texture still answers for its dimensions. From here on
// reloadToDevice depends on the reread hook to get the pixels back.
void Texture2D::dropPixelsUnlessReadable() {
    if (isReadable == 0 && pixelData != nullptr) {
        VIREO_FREE(pixelLabel(), pixelData);
        pixelData = nullptr;
        bytesPerImage = 0;
    }
}

void registerTexture2DClass() {
    registerClassCallbacks(Texture2D::kClassId, addTexture2DClassRecord, nullptr, nullptr, nullptr);
}

// Gives a registered texture with default settings; initTexture then supplies its size and pixels.
// The reset comes before awake so that awake sees the defaults.
Texture2D* createRuntimeTexture2D(MemoryLabel label) {
    auto* texture = VIREO_NEW(Texture2D, label, label, kCreateRegistered);
    registerObjectInstance(texture);
    texture->reset();
    texture->awake(kAwakeFieldsCopied);
    return texture;
}

void setTextureRereadHook(bool (*reread)(Object* texture)) {
    g_textureRereadHook = reread;
}

// Calls the hook directly, without the saving and restoring of settings that reloadToDevice does.
// False when no hook is installed.
bool rereadTextureFromPackage(Object* texture) {
    return g_textureRereadHook != nullptr && g_textureRereadHook(texture);
}

} // namespace vireo
