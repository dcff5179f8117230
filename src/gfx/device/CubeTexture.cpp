/*
 * Keeps six cube faces in one block of memory and sends them to the device as a whole. A copy from
 * the active render target allocates the block if needed, clips the rectangle to the face, writes
 * the pixels and sets that face's bit in changedFaces. Nothing reaches the device until
 * applyChanges, which uploads the block and clears the bits. The pixel block, the texture id and
 * the uploaded flag last from one call to the next.
 */
#include "gfx/device/CubeTexture.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/RenderTargetPool.h"

#include <cstring>

namespace vireo {

namespace {

// What the device's read-back writes for each pixel.
constexpr int32_t kCubeTextureReadBytesPerPixel = 4;

void cubeTextureReport(const char* message) {
    VIREO_REPORT_ERROR(message);
}

} // namespace

CubeTexture::~CubeTexture() {
    if (pixels != nullptr) {
        VIREO_FREE(kMemLabelGfxDevice, pixels);
        pixels = nullptr;
    }
    // The id is given back whether or not an upload took place, but the texture is deleted only
    // after one. Without a device the id is just dropped.
    if (textureId != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            if (uploaded) {
                device->deleteTexture(textureId);
            }
            device->releaseTextureId(textureId);
        }
        textureId = 0;
    }
}

int32_t CubeTexture::getBytesPerPixel() const {
    switch (format) {
    case kTextureFormatColor24:
        return 3;
    case kTextureFormatColor32:
        return 4;
    default:
        // Zero doubles as the refusal: ensurePixels and copyActiveTargetToFace both stop on it.
        return 0;
    }
}

bool CubeTexture::ensurePixels() {
    const int32_t bytesPerPixel = getBytesPerPixel();
    if (bytesPerPixel == 0 || width <= 0 || width != height || width > 16384) {
        return false;
    }
    // For example, 64 x 64 faces in the 32-bit format take 16384 bytes each, 98304 for the six.
    const int32_t total = getFaceByteSize() * kCubeTextureFaceCount;
    // A block of the right size is kept, so the faces filled earlier survive a copy into another
    // one.
    if (pixels != nullptr && pixelBytes == total) {
        return true;
    }
    if (pixels != nullptr) {
        VIREO_FREE(kMemLabelGfxDevice, pixels);
        pixels = nullptr;
        pixelBytes = 0;
    }
    pixels = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelGfxDevice, static_cast<size_t>(total)));
    if (pixels == nullptr) {
        return false;
    }
    // applyChanges uploads the whole block, so faces that have had no copy must hold defined
    // bytes.
    std::memset(pixels, 0, static_cast<size_t>(total));
    pixelBytes = total;
    return true;
}

bool CubeTexture::copyActiveTargetToFace(int32_t face, int32_t x, int32_t y, int32_t w, int32_t h,
                                         int32_t destX, int32_t destY, bool flip, uint32_t flags) {
    (void)flags;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    if (face < 0 || face >= kCubeTextureFaceCount) {
        cubeTextureReport("A cube texture has faces 0 to 5 only");
        return false;
    }
    if (getBytesPerPixel() == 0) {
        cubeTextureReport(
            "A render target can be copied only into a cube texture of 24-bit or 32-bit colour");
        return false;
    }
    if (!ensurePixels()) {
        cubeTextureReport("A cube texture needs square faces of a size before a render target is copied in");
        return false;
    }
    if (w <= 0 || h <= 0) {
        cubeTextureReport("A cube face copy needs a rectangle with a size");
        return false;
    }
    // The part of the rectangle that lands inside the face.
    const int32_t columnStart = destX < 0 ? -destX : 0;
    const int32_t rowStart = destY < 0 ? -destY : 0;
    const int32_t columnEnd = destX + w > width ? width - destX : w;
    const int32_t rowEnd = destY + h > height ? height - destY : h;
    // A rectangle wholly outside the face counts as success: nothing is read and the face is not
    // marked as changed.
    if (columnStart >= columnEnd || rowStart >= rowEnd) {
        return true;
    }
    // The buffer holds the unclipped rectangle, because the device fills it in rows of w pixels.
    const size_t readBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * kCubeTextureReadBytesPerPixel;
    auto* read = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelTemp, readBytes));
    if (read == nullptr) {
        return false;
    }
    if (!device->readPixels(x, y, w, h, read)) {
        VIREO_FREE(kMemLabelTemp, read);
        cubeTextureReport("The device could not read its render target back for a cube face");
        return false;
    }
    const int32_t bytesPerPixel = getBytesPerPixel();
    uint8_t* facePixels = pixels + static_cast<size_t>(face) * static_cast<size_t>(getFaceByteSize());
    for (int32_t row = 0; row < h; ++row) {
        // With flip the first row read becomes the last row of the rectangle.
        const int32_t placed = flip ? h - 1 - row : row;
        // Clipping tests the row's place after the flip: with h = 4, row 0 lands at 3. It also
        // keeps destY + placed from going negative before the cast to size_t.
        if (placed < rowStart || placed >= rowEnd) {
            continue;
        }
        const uint8_t* source =
            read + static_cast<size_t>(row) * static_cast<size_t>(w) * kCubeTextureReadBytesPerPixel;
        uint8_t* destination =
            facePixels + (static_cast<size_t>(destY + placed) * static_cast<size_t>(width)) * bytesPerPixel;
        for (int32_t column = columnStart; column < columnEnd; ++column) {
            std::memcpy(destination + static_cast<size_t>(destX + column) * bytesPerPixel,
                        source + static_cast<size_t>(column) * kCubeTextureReadBytesPerPixel,
                        static_cast<size_t>(bytesPerPixel));
        }
    }
    VIREO_FREE(kMemLabelTemp, read);
    changedFaces |= 1u << face;
    return true;
}

void CubeTexture::setUpdateFlag(int32_t value) {
    if (value == updateFlag) {
        return;
    }
    // The value is stored even when no texture has been uploaded yet; applyChanges sets the
    // sampler state itself after its upload.
    updateFlag = value;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || !uploaded) {
        return;
    }
    device->setTextureParams(textureId, kTextureDimensionCube, filterMode, wrapMode, anisotropy, false, 0);
}

void CubeTexture::applyChanges() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || changedFaces == 0 || pixels == nullptr) {
        return;
    }
    // The id is made at the first upload and reused by later ones.
    if (textureId == 0) {
        textureId = device->createTextureId();
    }
    const int32_t faceBytes = getFaceByteSize();
    device->uploadTextureCube(textureId, pixels, pixelBytes, faceBytes, width, format, 1, uploaded ? 0 : 1,
                              0);
    device->setTextureParams(textureId, kTextureDimensionCube, filterMode, wrapMode, anisotropy, false, 0);
    uploaded = true;
    changedFaces = 0;
}

// The pointer goes stale when a later copy reallocates the block for another size or format, and
// when the texture is destroyed.
const uint8_t* CubeTexture::getFacePixels(int32_t face) const {
    if (pixels == nullptr || face < 0 || face >= kCubeTextureFaceCount) {
        return nullptr;
    }
    return pixels + static_cast<size_t>(face) * static_cast<size_t>(getFaceByteSize());
}

} // namespace vireo
