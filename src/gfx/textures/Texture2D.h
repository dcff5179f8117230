#pragma once
// Texture2D (class 28): the ordinary texture. One or more equally sized images of one TextureFormat, each
// with an optional full mip chain, kept in one CPU block (image i at i x bytesPerImage, level m of an
// image at computeMipChainOffset(width, height, format, m)) and uploaded to the device. Data the device
// cannot take as it is (a non-power-of-two size on a device that needs powers of two, sides that are not
// whole blocks) is uploaded as a copy scaled to the device size, and a second, padded copy keeps the
// unscaled pixels in its top-left corner for drawing that must show them 1:1.
//
// A readable texture keeps its CPU copy after the upload; one that is not readable frees it at the end of
// each upload and returns to the device only by re-reading its package (the reread hook).

#include "gfx/images/ImageView.h"
#include "gfx/textures/Texture.h"

#include <cstdint>

namespace vireo {

// initTexture flags.
inline constexpr int32_t kTextureInitMipMaps = 0x1;
// Keep the previous pixel block (setImageData does not release it).
inline constexpr int32_t kTextureInitKeepPixels = 0x4;
// Forwarded to the device upload as its flag bit 1.
inline constexpr int32_t kTextureInitDeviceFlag = 0x8;

// uploadTexture flags.
inline constexpr int32_t kTextureUploadCreate = 0x1;
inline constexpr int32_t kTextureUploadDeviceFlag = 0x2;

// The largest side initTexture accepts.
inline constexpr int32_t kMaxTexture2DSide = 10000;
// Pixel blocks are this aligned.
inline constexpr size_t kTexturePixelAlignment = 32;
// What a new pixel block is filled with.
inline constexpr uint8_t kTextureFreshPixelByte = 0xCD;

class Texture2D : public Texture {
public:
    static constexpr int32_t kClassId = 28;
    static constexpr char kClassName[] = "Texture2D";

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    // Frees the pixel block, deletes the device copies and releases both ids.
    ~Texture2D() override;
    int32_t getClassId() const override { return kClassId; }
    void awake(int32_t mode) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- the texture operations ----
    int32_t getDimension() const override { return dimension; }
    TextureId getPaddedTextureId() const override { return hasPaddedCopy ? paddedTextureId : textureId; }
    int32_t getDataWidth() const override { return width; }
    int32_t getDataHeight() const override { return height; }
    bool canUseNonPowerOfTwo() const override;
    bool hasMipMaps() const override { return hasMipMapsFlag != 0; }
    // Counted from the device size.
    int32_t getMipCount() const override;
    void applySettings() override;
    void unloadFromDevice(bool force) override;
    void reloadToDevice() override;

    // ---- what 2D textures add ----
    virtual void uploadToDevice(bool recreate);
    // False, reported with the instance id, for a side above 10000 or an invalid format; false without a
    // report when the block size overflows 32 bits. A failed call leaves the texture unchanged. With a
    // native texture the device adopts it and no pixel block is made; otherwise a block filled with 0xCD.
    virtual bool initTexture(int32_t width, int32_t height, TextureFormat format, int32_t flags,
                             int32_t imageCount, void* nativeTexture);
    void rebuildMipsAndUpload();
    void upload();
    // Every image's chain from its level 0; reported and skipped for block-compressed formats.
    virtual void rebuildMipMaps();

    // Takes data (a block of imageCount x bytesPerImage bytes, from the texture's allocator, or null) as
    // the pixel block and sets every field. Unless flags holds kTextureInitKeepPixels, the previous block
    // and the device copies are released first.
    void setImageData(int32_t width, int32_t height, TextureFormat format, int32_t bytesPerImage,
                      uint8_t* data, int32_t flags, int32_t imageCount);
    // A view of level mip of image image; false without a pixel block, for a block-compressed format or
    // for an image or level out of range.
    bool getImageView(ImageView& view, int32_t image, int32_t mip) const;
    // Levels counted from the data size.
    int32_t getImageMipCount() const;
    // Bytes of the level of an image, and where it starts (null without a block).
    uint32_t getLevelOffset(int32_t mip) const;
    uint8_t* getImageData(int32_t image) const;

    // Frees the pixel block and deletes the device copies.
    void releasePixelData();
    void deleteDeviceTextures();
    // The pixel block's label (the object's when it is kMemLabelTexture, else kMemLabelTexturePixels).
    MemoryLabel pixelLabel() const;
    // A block of size bytes plus the format's slack, 32-byte aligned; null after the allocator's report.
    uint8_t* allocatePixels(uint32_t size, TextureFormat format) const;

    // ---- editing on the CPU (Texture2DEditing.cpp) ----
    // Every operation checks the CPU copy and the image and mip indices, reports a problem once and returns
    // the neutral result; nothing is changed then. Colours are ColorRGBA or R8G8B8A8 pixels.
    // True when the pixel block exists; otherwise reported (readable without data, or not readable).
    bool requireReadable() const;
    // Level 0 of image; outside coordinates clamped (wrap clamp) or repeated.
    void setPixel(int32_t image, int32_t x, int32_t y, const ColorRGBA& colour);
    // (1, 1, 1, 1) after a report.
    ColorRGBA getPixel(int32_t image, int32_t x, int32_t y) const;
    ColorRGBA getPixelBilinear(int32_t image, float u, float v) const;
    void setPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, const ColorRGBA* colours,
                   int32_t colourCount, int32_t mip, int32_t image);
    bool getPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip, int32_t image,
                   ColorRGBA* out) const;
    // Level mip of image 0 as max(1, width >> mip) x max(1, height >> mip) R8G8B8A8 pixels (block formats
    // decoded); false without a pixel block.
    bool getPixels32(int32_t mip, ColorRGBA32* out) const;
    // Only when count is the level's pixel count; no report otherwise.
    void setPixels32(int32_t mip, const ColorRGBA32* pixels, int32_t count);
    // One image of the new size, pixels undefined; refused for block formats and unreadable textures.
    bool resize(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, bool withMipMaps);
    void apply(bool updateMipMaps, bool makeNoLongerReadable);
    // DXT5 for formats with alpha, else DXT1; nothing on a device without DXT or for a block format.
    void compress(bool highQuality);
    bool encodeToPng(DynamicArray<uint8_t>& out) const;
    bool encodeToJpeg(DynamicArray<uint8_t>& out, int32_t quality) const;
    // Copies a rectangle of the current render target into level 0 of image at (destX, destY), clipped to
    // the texture; the device copy is not touched (apply follows).
    void readPixels(int32_t image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t destX, int32_t destY,
                    bool flipRows, bool recalculateMipMaps);

    int32_t getDeviceWidth() const { return deviceWidth; }
    int32_t getDeviceHeight() const { return deviceHeight; }
    TextureFormat getFormat() const { return format; }
    int32_t getImageCount() const { return imageCount; }
    int32_t getBytesPerImage() const { return bytesPerImage; }
    uint8_t* getPixelData() const { return pixelData; }
    bool getIsReadable() const { return isReadable != 0; }
    bool isUploadedToDevice() const { return isUploaded != 0; }
    bool hasPaddedDeviceCopy() const { return hasPaddedCopy != 0; }

    uint8_t* pixelData = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    TextureFormat format = kTextureFormatA8R8G8B8;
    int32_t bytesPerImage = 0;
    TextureId paddedTextureId = 0;
    int32_t imageCount = 0;
    int32_t dimension = 0;
    int32_t deviceWidth = 0;
    int32_t deviceHeight = 0;
    int32_t initFlags = 0;
    uint8_t hasMipMapsFlag = 0;
    uint8_t isPowerOfTwoFlag = 1;
    uint8_t isUploaded = 0;
    uint8_t hasPaddedCopy = 0;
    uint8_t isReadable = 1;
    uint8_t reservedFlag = 1;
    uint8_t dataReleased = 0;

protected:
    // The sizes and texel size after the fields changed; wrap clamp for a non-power-of-two texture without
    // mip maps on a restricted device.
    void updateDeviceSizes();
    // The mip count given to the device and the top levels it skips.
    int32_t uploadSkipLevels(int32_t mipCount) const;
    void enterAndApply(TextureId id, int32_t dimensionCode, bool nonPowerOfTwo);
    // After an upload: a texture that is not readable drops its CPU copy.
    void dropPixelsUnlessReadable();

private:
    template <typename Kind> void transferImageData(Kind& kind);
    // Whether the stored sizes, format and byte count agree; reported when they do not.
    bool validateStoredImage(uint32_t storedBytes) const;
};

void registerTexture2DClass();
// Adds the class records of Texture and Texture2D (the derived kinds' registrations call it).
void addTexture2DClassRecord();

// A texture the engine makes and owns (built-in textures, loaded pictures): registered, reset and awake.
Texture2D* createRuntimeTexture2D(MemoryLabel label);

// How a non-readable texture gets its pixels back: the package re-read of the resource layer. None
// installed: the texture stays without device copy after an unload.
void setTextureRereadHook(bool (*reread)(Object* texture));
// The installed re-read for any texture kind that keeps its pixels in its package; false without one.
bool rereadTextureFromPackage(Object* texture);
// The current camera's pixel viewport origin, which a read-back of the back buffer starts from (the render
// layer installs it; none: (0, 0)).
void setTextureReadbackOriginSource(void (*origin)(float& x, float& y));

} // namespace vireo
