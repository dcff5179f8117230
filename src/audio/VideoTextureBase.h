#pragma once
// VideoTextureBase: the base of the textures whose pixels are made on the CPU frame by frame (camera
// images now; movie frames later). It keeps a 32-bit pixel buffer in main memory (bytes alpha, red,
// green, blue; row 0 the bottom row of the picture), sizes the device texture (a power of two in each
// direction where the device needs one), creates the device texture black and uploads the buffer, and keeps
// the list of live instances that the engine-wide video-texture hooks walk. It is not a registered class.

#include "gfx/textures/Texture.h"

#include <cstdint>

namespace vireo {

class VideoTextureBase : public Texture {
public:
    VideoTextureBase(MemoryLabel label, ObjectCreationMode mode);
    // Frees the buffer, leaves the instance list, deletes the device texture.
    ~VideoTextureBase() override;

    int32_t getDimension() const override { return 2; }
    int32_t getDataWidth() const override { return width; }
    int32_t getDataHeight() const override { return height; }
    bool hasMipMaps() const override { return false; }
    int32_t getMipCount() const override { return 1; }
    void unloadFromDevice(bool force) override;
    void reloadToDevice() override;

    // Sizes the picture, the device texture and the buffer (one row and column more than the picture,
    // within the texture), fills the buffer with opaque black and remakes the device texture. Sizes whose
    // buffer does not fit 32 bits are reported and change nothing.
    virtual void allocatePixelBuffer(int32_t pictureWidth, int32_t pictureHeight);
    virtual void freePixelBuffer();
    virtual uint32_t* getPixelBuffer() { return pixels; }
    // The per-frame work of the kind, and its play, pause and stop.
    virtual void update() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    // The device texture made again in black, its sampler state and the UV scale; with uploadAfter the
    // buffer is uploaded into it.
    void resetDeviceTexture(bool uploadAfter);
    // Copies the picture's last row and column into the padding, then the buffer into the device texture.
    // False without a buffer.
    bool uploadPixelBuffer();
    TextureFormat getTextureFormat() const { return kTextureFormatA8R8G8B8; }

    uint32_t* pixels = nullptr;
    int32_t width = 16;
    int32_t height = 16;
    int32_t textureWidth = 16;
    int32_t textureHeight = 16;
    int32_t bufferWidth = 0;
    int32_t bufferHeight = 0;
    bool isPlaying = false;
    bool uploaded = false;
    bool usesPixelBuffer = true;

private:
    void createDeviceTexture(const void* initialPixels);
};

// Opaque black in the buffer's byte order (alpha first).
inline constexpr uint32_t kVideoTextureBlack = 0x000000FFu;

// The hooks over every live video texture, in construction order: clear each one's uploaded flag and
// update the playing ones; pause each; stop, unload and reload each.
void updateAllVideoTextures();
void pauseAllVideoTextures();
void stopAndReloadAllVideoTextures();

} // namespace vireo
