#pragma once
// VolumeTexture (class 117): a three-dimensional texture of width x height x depth texels of one
// uncompressed format, optionally with a 3D mip chain (level m is max(1, side >> m) on each axis, its
// slices one after another), kept in one CPU block that stays after the upload.

#include "gfx/textures/Texture.h"
#include "math/Color.h"

#include <cstdint>

namespace vireo {

struct ImageView;

// The largest side of a volume texture.
inline constexpr int32_t kMaxVolumeTextureSide = 1024;

// Bytes of the first levels of a volume (the offset of level levels).
uint32_t volumeStorageSize(TextureFormat format, int32_t levels, int32_t width, int32_t height,
                           int32_t depth);

class VolumeTexture : public Texture {
public:
    static constexpr int32_t kClassId = 117;
    static constexpr char kClassName[] = "VolumeTexture";

    VolumeTexture(MemoryLabel label, ObjectCreationMode mode);
    // Deletes the device copy, frees the block.
    ~VolumeTexture() override;
    int32_t getClassId() const override { return kClassId; }
    void awake(int32_t mode) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t getDimension() const override { return kTextureDimension3D; }
    int32_t getDataWidth() const override { return width; }
    int32_t getDataHeight() const override { return height; }
    bool hasMipMaps() const override { return hasMipMapsFlag != 0; }
    int32_t getMipCount() const override;
    void unloadFromDevice(bool force) override;
    void reloadToDevice() override { uploadToDevice(true); }

    // False, reported with the instance id, for a side that is not a power of two or above 1024, or a format
    // that is not an uncompressed one below 10. A failed call keeps the old block.
    bool initTexture(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool hasMipMaps);
    // Level mip as a 2D image of max(1, width >> mip) x (its height times its depth); nothing for no
    // colours, reported without a block or for a level out of range.
    void setPixels(const ColorRGBA* colours, int32_t count, int32_t mip);
    bool getPixels(ColorRGBA* out, int32_t mip) const;
    void rebuildMipMaps();
    void apply(bool updateMipMaps);
    // Nothing on a device without volume textures.
    void uploadToDevice(bool recreate);
    void upload() { uploadToDevice(false); }
    // The first slice of level 0 into the caller's view (scaled to it); false without a block.
    bool copyFirstSliceTo(ImageView& view) const;
    // The texels of level mip (count of width x height x depth of the level).
    int32_t getLevelTexelCount(int32_t mip) const;

    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    TextureFormat format = kTextureFormatA8R8G8B8;
    uint8_t* pixelData = nullptr;
    int32_t dataSize = 0;
    uint8_t hasMipMapsFlag = 0;
    uint8_t isUploaded = 0;

private:
    void releaseDeviceCopy();
    void releaseBlock();
    // Whether the stored sizes and byte count agree; reported when they do not.
    bool validateStoredVolume(uint32_t storedBytes) const;
    template <typename Kind> void transferVolumeData(Kind& kind);
};

void registerVolumeTextureClass();

} // namespace vireo
