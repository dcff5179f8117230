#pragma once
// TiledTexture (class 171): a texture that lives only on the device and is filled tile by tile. The device
// chooses the tile size when the texture is created; callers then upload single tiles of any level, as raw
// data of the texture's format or as R8G8B8A8 pixels converted first. There is no CPU copy, and a loaded
// tiled texture has no device texture until create is called.

#include "gfx/textures/Texture.h"
#include "math/Color.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kMaxTiledTextureSide = 16384;

class TiledTexture : public Texture {
public:
    static constexpr int32_t kClassId = 171;
    static constexpr char kClassName[] = "TiledTexture";

    TiledTexture(MemoryLabel label, ObjectCreationMode mode);
    ~TiledTexture() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t getDimension() const override { return kTextureDimension2D; }
    int32_t getDataWidth() const override { return width; }
    int32_t getDataHeight() const override { return height; }
    bool hasMipMaps() const override { return mipCount > 1; }
    int32_t getMipCount() const override { return mipCount; }
    void unloadFromDevice(bool force) override;
    void reloadToDevice() override {}

    // False, reported, for an invalid format, a device without tiled textures, a side outside 1..16384 or
    // a format the device cannot tile. A mip count of -1 means every level, below 1 one level.
    bool create(int32_t width, int32_t height, TextureFormat format, int32_t mipCount, bool linear);
    // False for a tile or level out of range (reported; silent on a device without tiled textures).
    bool checkTile(int32_t tileX, int32_t tileY, int32_t mip) const;
    void tileSizeAtLevel(int32_t mip, int32_t& w, int32_t& h) const;
    // Data may be null (the tile's contents undefined); data shorter than the tile is reported.
    void uploadTile(int32_t tileX, int32_t tileY, int32_t mip, const void* data, int32_t byteCount);
    void setTilePixels(int32_t tileX, int32_t tileY, int32_t mip, const ColorRGBA32* pixels,
                       int32_t pixelCount);

    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    int32_t tileWidth = 1;
    int32_t tileHeight = 1;
    TextureFormat format = kTextureFormatA8R8G8B8;
    uint8_t isCreated = 0;

private:
    // After a read: sides outside 0..16384, a level count the sides do not allow or an invalid format are
    // reported and give the empty description (no sides, one level, the default format).
    void refuseImpossibleStoredDescription();
};

void registerTiledTextureClass();

} // namespace vireo
