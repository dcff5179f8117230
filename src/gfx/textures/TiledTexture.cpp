/*
 * Creates textures that exist only on the device and checks, converts and uploads their tiles one
 * at a time. create must succeed first: it fixes the sides, level count and format, and takes the
 * tile size from the device. Both upload calls then go through checkTile, and setTilePixels ends
 * in uploadTile once its pixels are in the texture's format. A read drops the device texture and
 * restores only the description, so create has to run again before tiles can be uploaded.
 */
#include "gfx/textures/TiledTexture.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/PixelFormat.h"
#include "serialize/ObjectTransfer.h"

#include <algorithm>

namespace vireo {

namespace {

Object* tiledCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TiledTexture, label, label, mode);
}

// The base class record has to exist before this one names it as its parent, so it is registered
// here when the registry has not got it yet.
void tiledRegisterClass() {
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(TiledTexture::kClassId, Texture::kClassId, TiledTexture::kClassName,
                   static_cast<int32_t>(sizeof(TiledTexture)), tiledCreate, false);
}

// The device is tested before the capabilities are read. A true result also means a device exists,
// which create and uploadTile rely on when they use getGraphicsDevice() without a null test of
// their own.
bool tiledDeviceHasTiles() {
    return getGraphicsDevice() != nullptr && getGraphicsCaps().hasTiledTextures != 0;
}

// The device tiles the uncompressed layouts it can describe to the converter.
bool tiledDeviceTilesFormat(TextureFormat format) {
    return !isCompressedTextureFormat(format) && isImageViewFormat(format);
}

} // namespace

TiledTexture::TiledTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

TiledTexture::~TiledTexture() {
    // The device texture is deleted through textureId, so this has to come before the id is given
    // back.
    unloadFromDevice(true);
    releaseTextureId();
}

// isCreated is cleared even when the device is already gone, so a second call does nothing. The
// sides and format stay as they were.
void TiledTexture::unloadFromDevice(bool) {
    if (isCreated != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteTexture(textureId);
        }
        isCreated = 0;
    }
}

bool TiledTexture::create(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, int32_t requestedMips,
                          bool linear) {
    if (!isValidTextureFormat(newFormat)) {
        VIREO_REPORT_ERROR("TiledTexture: the texture format is not valid");
        return false;
    }
    if (!tiledDeviceHasTiles()) {
        VIREO_REPORT_ERROR("TiledTexture: this graphics device has no tiled textures");
        return false;
    }
    if (newWidth < 1 || newWidth > kMaxTiledTextureSide || newHeight < 1 ||
        newHeight > kMaxTiledTextureSide) {
        VIREO_REPORT_ERROR("TiledTexture: each side must be from 1 to 16384 texels");
        return false;
    }
    if (!tiledDeviceTilesFormat(newFormat)) {
        VIREO_REPORT_ERROR("TiledTexture: this graphics device cannot make tiled textures of this format");
        return false;
    }
    const int32_t levels = computeMipCount(newWidth, newHeight, 1);
    // -1 takes the full chain, 0 or another negative count becomes 1, and a count above the full
    // chain is cut down to it.
    mipCount = requestedMips == -1 ? levels : (requestedMips < 1 ? 1 : std::min(requestedMips, levels));
    width = newWidth;
    height = newHeight;
    format = newFormat;
    isCreated = 1;
    colorSpaceFlag = linear ? 0 : 1;
    // Filled in by the device call below; 1 x 1 is what remains if the device writes nothing.
    int32_t tile[2] = {1, 1};
    getGraphicsDevice()->createTiledTexture(tile, textureId, width, height, static_cast<int32_t>(format),
                                            mipCount, nullptr);
    // The id is entered and the settings are applied only after the device call, since both refer
    // to the texture that call makes.
    enterTextureIdMap(textureId, this);
    applySettings();
    // checkTile divides by the tile sides, so they are kept at 1 or more whatever the device
    // reports.
    tileWidth = std::max(1, tile[0]);
    tileHeight = std::max(1, tile[1]);
    return true;
}

bool TiledTexture::checkTile(int32_t tileX, int32_t tileY, int32_t mip) const {
    if (!tiledDeviceHasTiles()) {
        return false;
    }
    if (isCreated == 0) {
        VIREO_REPORT("TiledTexture: the texture has not been created", kDiagnosticError, getInstanceId());
        return false;
    }
    if (mip < 0 || mip >= mipCount) {
        VIREO_REPORT("TiledTexture: the mip level is out of range", kDiagnosticError, getInstanceId());
        return false;
    }
    // Rounded up so that a partly filled last tile counts: a width of 1000 with tiles 256 wide
    // gives (1000 + 255) / 256 = 4 tiles, x from 0 to 3.
    const int32_t tilesX = (width + tileWidth - 1) / tileWidth;
    const int32_t tilesY = (height + tileHeight - 1) / tileHeight;
    if (tileX < 0 || tileX >= tilesX) {
        VIREO_REPORT("TiledTexture: the tile's x is out of range", kDiagnosticError, getInstanceId());
        return false;
    }
    if (tileY < 0 || tileY >= tilesY) {
        VIREO_REPORT("TiledTexture: the tile's y is out of range", kDiagnosticError, getInstanceId());
        return false;
    }
    return true;
}

// A level smaller than a tile shrinks the tile to the level. With a width of 1024 and tiles 128
// wide, level 2 is 256 wide and gives 128, while level 4 is 64 wide and gives 64. The shift needs
// a level that checkTile has accepted.
void TiledTexture::tileSizeAtLevel(int32_t mip, int32_t& w, int32_t& h) const {
    w = std::min(std::max(1, width >> mip), tileWidth);
    h = std::min(std::max(1, height >> mip), tileHeight);
}

void TiledTexture::uploadTile(int32_t tileX, int32_t tileY, int32_t mip, const void* data,
                              int32_t byteCount) {
    if (!checkTile(tileX, tileY, mip)) {
        return;
    }
    int32_t w = 0;
    int32_t h = 0;
    tileSizeAtLevel(mip, w, h);
    const int32_t needed = static_cast<int32_t>(computeImageStorageSize(w, h, format));
    // Null data passes with any byteCount; the length test applies only when there are bytes to
    // read.
    if (data != nullptr && byteCount < needed) {
        VIREO_REPORT("TiledTexture: the tile data is shorter than the tile", kDiagnosticError,
                     getInstanceId());
        return;
    }
    // The last argument is the bytes per row: a 64 x 32 tile at 4 bytes per pixel needs 8192
    // bytes, and 8192 / 32 = 256.
    getGraphicsDevice()->uploadTextureTile(textureId, tileX, tileY, mip, data, byteCount, needed / h);
}

void TiledTexture::setTilePixels(int32_t tileX, int32_t tileY, int32_t mip, const ColorRGBA32* pixels,
                                 int32_t pixelCount) {
    if (!checkTile(tileX, tileY, mip)) {
        return;
    }
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT("TiledTexture: pixels cannot be uploaded to a block-compressed tile", kDiagnosticError,
                     getInstanceId());
        return;
    }
    if (pixels == nullptr) {
        uploadTile(tileX, tileY, mip, nullptr, 0);
        return;
    }
    int32_t w = 0;
    int32_t h = 0;
    tileSizeAtLevel(mip, w, h);
    // Surplus pixels are accepted, but the conversion below reads only the first w * h of them, as
    // tightly packed rows.
    if (pixelCount < w * h) {
        VIREO_REPORT("TiledTexture: fewer pixels than the tile holds", kDiagnosticError, getInstanceId());
        return;
    }
    // The pixels already have the texture's layout, so they go up without a temporary copy.
    if (format == kTextureFormatR8G8B8A8) {
        uploadTile(tileX, tileY, mip, pixels, pixelCount * 4);
        return;
    }
    const int32_t pitch = rowBytesForFormat(w, format);
    // The temporary buffer lives until the end of this call, so it is still valid during the
    // upload. It is left uninitialised because the conversion is what fills it.
    DynamicArray<uint8_t> converted(kMemLabelTemp);
    converted.resizeUninitialized(static_cast<size_t>(pitch) * h);
    // The surface type takes a writable pointer, hence the const_cast; these pixels serve only as
    // the source of the conversion.
    PixelSurface source{w, h, w * 4, pixelFormatDescriptorForTextureFormat(kTextureFormatR8G8B8A8),
                        reinterpret_cast<uint8_t*>(const_cast<ColorRGBA32*>(pixels))};
    PixelSurface destination{w, h, pitch, pixelFormatDescriptorForTextureFormat(format), converted.data()};
    convertPixels(destination, source, kPixelScaleNone);
    uploadTile(tileX, tileY, mip, converted.data(), pitch * h);
}

template <typename Kind> void TiledTexture::transfer(Kind& kind) {
    if constexpr (Kind::kIsReading) {
        // Tiles are not stored: a device texture made before goes, the next comes with create.
        unloadFromDevice(true);
    }
    Texture::transfer(kind);
    kind.transfer(width, "width");
    kind.transfer(height, "height");
    kind.transfer(mipCount, "mipCount");
    // Passing the format through a local int32_t fixes the stored width at 32 bits. When writing,
    // the assignment back leaves the format unchanged.
    int32_t storedFormat = static_cast<int32_t>(format);
    kind.transfer(storedFormat, "format");
    format = static_cast<TextureFormat>(storedFormat);
    kind.transfer(colorSpaceFlag, "colorSpace");
    transferTextureSettingsField(kind, settings, "textureSettings");
    // Checked only after the last field, so a refused description has still consumed all of its
    // stored data.
    if constexpr (Kind::kIsReading) {
        refuseImpossibleStoredDescription();
    }
}

void TiledTexture::refuseImpossibleStoredDescription() {
    // Zero sides are those of a texture never created; the tile queries shift the sides by every level
    // below mipCount, so the count must be one the sides allow.
    const bool sidesOk =
        width >= 0 && width <= kMaxTiledTextureSide && height >= 0 && height <= kMaxTiledTextureSide;
    // Sides of 0 are counted as 1 here, so the description of a texture that was never created is
    // accepted with its single level.
    const bool levelsOk =
        sidesOk && mipCount >= 1 && mipCount <= computeMipCount(std::max(width, 1), std::max(height, 1), 1);
    if (sidesOk && levelsOk && isValidTextureFormat(format)) {
        return;
    }
    VIREO_REPORT("TiledTexture: the stored size, level count or format is impossible; the texture is read "
                 "as an empty one",
                 kDiagnosticError, getInstanceId());
    // isCreated is already 0 at this point, because the read unloaded the device texture before
    // the first field.
    width = 0;
    height = 0;
    mipCount = 1;
    format = kTextureFormatA8R8G8B8;
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TiledTexture, TiledTexture::kClassName);

void registerTiledTextureClass() {
    registerClassCallbacks(TiledTexture::kClassId, tiledRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
