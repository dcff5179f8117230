#include "audio/VideoTextureBase.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Every live video texture, in construction order.
DynamicArray<VideoTextureBase*>& videoTextureInstances() {
    static DynamicArray<VideoTextureBase*> instances(kMemLabelTexture);
    return instances;
}

constexpr const char* kVideoTextureSizeError = "The video texture's size is too large for its pixel buffer";
constexpr int32_t kVideoTextureFilterBilinear = 1;
constexpr int32_t kVideoTextureWrapClamp = 1;
// Temporary black images below this many bytes live on the stack.
constexpr size_t kVideoTextureStackImageBytes = 2000;

// The smallest power of two not below v (0 stays 0, 1 stays 1), on unsigned 32-bit values.
int32_t videoTextureRoundUp(int32_t size) {
    uint32_t v = static_cast<uint32_t>(size) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return static_cast<int32_t>(v + 1u);
}

} // namespace

VideoTextureBase::VideoTextureBase(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {
    videoTextureInstances().pushBack(this);
}

VideoTextureBase::~VideoTextureBase() {
    freePixelBuffer();
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i] == this) {
            instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->deleteTexture(textureId);
    }
}

void VideoTextureBase::unloadFromDevice(bool) {
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->deleteTexture(textureId);
    }
}

void VideoTextureBase::reloadToDevice() {
    resetDeviceTexture(true);
}

void VideoTextureBase::allocatePixelBuffer(int32_t pictureWidth, int32_t pictureHeight) {
    width = pictureWidth;
    height = pictureHeight;
    const bool anySize = getNonPowerOfTwoLevel() > 0;
    textureWidth = anySize ? width : videoTextureRoundUp(width);
    textureHeight = anySize ? height : videoTextureRoundUp(height);
    bufferHeight = std::min(height + 1, textureHeight);
    bufferWidth = std::min(width + 1, textureWidth);
    if (usesPixelBuffer) {
        if (bufferHeight == INT32_MAX) {
            VIREO_REPORT_ERROR(kVideoTextureSizeError);
            return;
        }
        const uint32_t rows = static_cast<uint32_t>(bufferHeight) + 1u;
        const uint32_t count = rows * static_cast<uint32_t>(bufferWidth);
        if ((bufferWidth != 0 && count / static_cast<uint32_t>(bufferWidth) != rows) ||
            count > UINT32_MAX / 4u) {
            VIREO_REPORT_ERROR(kVideoTextureSizeError);
            return;
        }
        freePixelBuffer();
        auto* block = static_cast<uint32_t*>(VIREO_MALLOC(getMemoryLabel(), static_cast<size_t>(count) * 4u));
        pixels = block + bufferWidth;
        std::fill(pixels, pixels + static_cast<size_t>(bufferWidth) * static_cast<size_t>(bufferHeight),
                  kVideoTextureBlack);
    }
    resetDeviceTexture(false);
}

void VideoTextureBase::freePixelBuffer() {
    if (pixels != nullptr) {
        VIREO_FREE(getMemoryLabel(), pixels - bufferWidth);
        pixels = nullptr;
    }
}

void VideoTextureBase::createDeviceTexture(const void* initialPixels) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->deleteTexture(textureId);
    device->uploadTexture2D(textureId, 2, initialPixels, textureWidth * textureHeight * 4, textureWidth,
                            textureHeight, getTextureFormat(), 1, 1, 0, 0, deviceColorSpace());
    enterTextureIdMap(textureId, this);
}

void VideoTextureBase::resetDeviceTexture(bool uploadAfter) {
    if (usesPixelBuffer) {
        if (textureWidth == bufferWidth && textureHeight == bufferHeight) {
            createDeviceTexture(pixels);
        } else if (textureWidth > 0 && textureHeight > 0) {
            const size_t count = static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight);
            uint32_t stackImage[kVideoTextureStackImageBytes / 4];
            uint32_t* image = count * 4 + 3 < kVideoTextureStackImageBytes
                                  ? stackImage
                                  : static_cast<uint32_t*>(VIREO_MALLOC(kMemLabelTemp, count * 4));
            std::fill(image, image + count, kVideoTextureBlack);
            createDeviceTexture(image);
            if (image != stackImage) {
                VIREO_FREE(kMemLabelTemp, image);
            }
        }
        if (uploadAfter) {
            uploadPixelBuffer();
        }
        uploaded = true;
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setTextureParams(textureId, 2, kVideoTextureFilterBilinear, kVideoTextureWrapClamp, 1, false,
                                 deviceColorSpace());
    }
    uvScale = Vector2{static_cast<float>(width) / static_cast<float>(textureWidth),
                      static_cast<float>(height) / static_cast<float>(textureHeight)};
    pushUvScaleToBindings();
}

bool VideoTextureBase::uploadPixelBuffer() {
    if (pixels == nullptr) {
        uploaded = !usesPixelBuffer;
        return uploaded;
    }
    const size_t stride = static_cast<size_t>(bufferWidth);
    if (bufferHeight > height && bufferHeight > 1 && height > 0) {
        std::memcpy(pixels + stride * static_cast<size_t>(height),
                    pixels + stride * static_cast<size_t>(height - 1), stride * 4);
    }
    if (bufferWidth > width && bufferWidth > 1 && width > 0) {
        for (int32_t row = 0; row < bufferHeight; ++row) {
            uint32_t* line = pixels + stride * static_cast<size_t>(row);
            line[width] = line[width - 1];
        }
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->uploadTextureSubRect(textureId, pixels, bufferHeight * bufferWidth * 4, 0, 0, 0, bufferWidth,
                                     bufferHeight, getTextureFormat(), deviceColorSpace());
    }
    uploaded = true;
    return true;
}

void updateAllVideoTextures() {
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        VideoTextureBase* texture = instances[i];
        texture->uploaded = false;
        if (texture->isPlaying) {
            texture->update();
        }
    }
}

void pauseAllVideoTextures() {
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i]->pause();
    }
}

void stopAndReloadAllVideoTextures() {
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i]->stop();
        instances[i]->unloadFromDevice(false);
        instances[i]->reloadToDevice();
    }
}

} // namespace vireo
