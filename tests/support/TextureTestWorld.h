#pragma once
// The world that texture tests run in: the entity test world with the texture classes registered, and a
// recording device that also keeps, per call, what the texture code handed it: every sampler set-up
// (setTextureParams), every 2D, cube and volume upload with a copy of its pixels, and every deletion.
// The device is the current and the real device while the world runs; the capabilities are reset at
// both ends so a test may change them freely.

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/TextureClasses.h"
#include "support/EntityTestWorld.h"
#include "support/RecordingGraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo {

struct RecordedTextureParams {
    TextureId texture;
    int32_t dimension, filter, wrap, anisotropy;
    bool hasMips;
    int32_t colorSpace;
};

struct RecordedTextureUpload {
    TextureId texture;
    int32_t kind; // 2 plain, 3 volume, 4 cube
    int32_t width, height, depth, format, mipCount, flags, skippedMips, usageMode, colorSpace, dataSize;
    std::vector<uint8_t> pixels;
};

class TextureRecordingDevice : public RecordingGraphicsDevice {
public:
    void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                          int32_t anisotropy, bool hasMips, int32_t colorSpace) override {
        params.push_back({texture, dimension, filter, wrap, anisotropy, hasMips, colorSpace});
    }
    void uploadTexture2D(TextureId texture, int32_t dimension, const void* data, int32_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t flags,
                         int32_t skippedMips, int32_t usageMode, int32_t colorSpace) override {
        (void)dimension;
        RecordedTextureUpload upload{texture, 2,           width,     height,     1,        format, mipCount,
                                     flags,   skippedMips, usageMode, colorSpace, dataSize, {}};
        copyPixels(upload, data, dataSize);
        uploads.push_back(std::move(upload));
    }
    void uploadTextureCube(TextureId texture, const void* data, int32_t dataSize, int32_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, int32_t flags,
                           int32_t colorSpace) override {
        (void)faceDataSize;
        RecordedTextureUpload upload{texture, 4, faceSize, faceSize,   6,        format, mipCount,
                                     flags,   0, 0,        colorSpace, dataSize, {}};
        copyPixels(upload, data, dataSize);
        uploads.push_back(std::move(upload));
    }
    void uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, int32_t flags) override {
        RecordedTextureUpload upload{texture, 3, width, height, depth,    format, mipCount,
                                     flags,   0, 0,     0,      dataSize, {}};
        copyPixels(upload, data, dataSize);
        uploads.push_back(std::move(upload));
    }
    void deleteTexture(TextureId texture) override { deleted.push_back(texture); }

    void clearTextureRecords() {
        params.clear();
        uploads.clear();
        deleted.clear();
    }

    std::vector<RecordedTextureParams> params;
    std::vector<RecordedTextureUpload> uploads;
    std::vector<TextureId> deleted;

private:
    static void copyPixels(RecordedTextureUpload& upload, const void* data, int32_t size) {
        if (data != nullptr && size > 0) {
            upload.pixels.resize(static_cast<size_t>(size));
            std::memcpy(upload.pixels.data(), data, static_cast<size_t>(size));
        }
    }
};

class TextureTestWorld : public testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(registerTextureClasses, nullptr);
    }
    void TearDown() override {
        stopEntityTestWorld(nullptr);
        resetTextureProcessState();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }

    TextureRecordingDevice* device = nullptr;
};

} // namespace vireo
