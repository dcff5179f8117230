#pragma once
// VideoTextureBase: the base of the textures whose pixels are made on the CPU frame by frame (camera
// images now; movie frames later). It keeps a 32-bit pixel buffer in main memory (bytes alpha, red,
// green, blue; row 0 the bottom row of the picture), sizes the device texture (a power of two in each
// direction where the device needs one), creates the device texture black and uploads the buffer, and keeps
// the list of live instances that the engine-wide video-texture hooks walk. It is not a registered class.

#include "gfx/textures/Texture.h"
#include "math/Color.h"

#include <cstdint>

namespace vireo {

struct ImageView;

// One decoded 4:2:0 frame as a decoder hands it over: the three planes, the picture's size, the row strides
// of the luma and chroma planes, the picture's offset inside the planes and the chroma step (1: one chroma
// sample per two luma pixels).
struct YuvFrame {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t yStride = 0;
    int32_t chromaStride = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t chromaStep = 1;
};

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
    // Copies the buffer (picture and padding) into destination, converting; false without a buffer.
    bool readPixels(ImageView& destination);
    // Converts one decoded frame into the buffer upside down (picture row 0 into buffer row height - 1),
    // BT.601 studio range through the shared tables; alpha bytes are left as they are. The buffer's row size
    // in bytes. The caller checks getPixelBuffer first.
    int32_t convertYuv420ToRgb(const YuvFrame& frame);

    // Pixel reads for scripts. Whether the texture has an image to read (the capture texture: a running
    // device; a movie: a buffer).
    virtual bool isProducingImages() const { return pixels != nullptr; }
    // False, with a report, when the texture has no image or no CPU buffer.
    bool checkPixelAccess() const;
    // The pixel at (x, y) of the buffer, clamped or wrapped as the texture's wrap mode says; (0, 0, 0, 0)
    // when the check fails.
    ColorRGBA getPixel(int32_t x, int32_t y) const;
    // width x height colours row by row from (x, y); true at once for an empty rectangle.
    bool readPixelBlock(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA* out) const;
    // The picture (data width x height) converted into destination in format; false, with a report, when
    // byteSize is smaller than the picture in that format.
    bool copyPixelsTo(TextureFormat format, void* destination, uint32_t byteSize) const;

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

// The conversion tables (BT.601 studio range, 8.8 fixed point), built once on first construction. The clamp
// table is indexed from -384 to 639.
struct YuvTables {
    int32_t luma[256];
    int32_t redFromV[256];
    int32_t greenFromV[256];
    int32_t greenFromU[256];
    int32_t blueFromU[256];
    uint8_t clampStorage[1024];
    const uint8_t* clamp() const { return clampStorage + 384; }
};
const YuvTables& getYuvTables();
// Converts two picture rows sharing one chroma row into buffer rows of whole pixels (alpha kept).
void convertYuvRowPair(const YuvTables& tables, const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u,
                       const uint8_t* v, int32_t width, uint32_t* row0, uint32_t* row1);
void buildYuvTables();

// The hooks over every live video texture, in construction order: clear each one's uploaded flag and
// update the playing ones; pause each; stop, unload and reload each.
void updateAllVideoTextures();
void pauseAllVideoTextures();
void stopAndReloadAllVideoTextures();

} // namespace vireo
