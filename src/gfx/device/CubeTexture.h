#pragma once
// CubeTexture in the form cube rendering needs: six square faces of one size and format, filled by copies
// of the device's active render target and uploaded to the device as one cube texture. The faces' pixels
// stay in memory (face i at i x the bytes of one face), so that a later copy into one face uploads the six
// again. Changing the update flag re-applies the sampler state of the device texture.

#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

// The uncompressed colour formats a cube face can take: 24-bit colour (3 bytes a pixel) and 32-bit colour
// with alpha (4 bytes a pixel).
inline constexpr int32_t kTextureFormatColor24 = 3;
inline constexpr int32_t kTextureFormatColor32 = 5;

inline constexpr int32_t kCubeTextureFaceCount = 6;

class CubeTexture {
public:
    static constexpr int32_t kClassId = 89;

    CubeTexture() = default;
    // Frees the face pixels and deletes the device texture.
    ~CubeTexture();
    CubeTexture(const CubeTexture&) = delete;
    CubeTexture& operator=(const CubeTexture&) = delete;

    int32_t getWidth() const { return width; }
    int32_t getFormat() const { return format; }
    // 3 for the 24-bit format, 4 for the 32-bit one, 0 for formats whose faces cannot be filled by a copy.
    int32_t getBytesPerPixel() const;

    // Copies the rectangle (x, y, w, h) of the device's active target into face at (destX, destY); with flip
    // the rows go in upside down. The device reads the target as 4-byte RGBA pixels, row by row; the 24-bit
    // format keeps the first three bytes of each. Parts of the rectangle outside the face are left out.
    // False, reported, for a face outside 0..5, a format without a pixel size, a texture that is not square
    // or has no size, an empty rectangle, or a read the device refuses. flags is reserved (0).
    bool copyActiveTargetToFace(int32_t face, int32_t x, int32_t y, int32_t w, int32_t h, int32_t destX,
                                int32_t destY, bool flip, uint32_t flags);

    // A value other than the current one is stored and the sampler state of the device texture applied.
    void setUpdateFlag(int32_t value);
    // Uploads the six faces in one device call when a face changed since the last apply.
    void applyChanges();

    // A face's pixels (rows from the bottom), or null before the first copy or for a face outside 0..5.
    const uint8_t* getFacePixels(int32_t face) const;
    int32_t getFaceByteSize() const { return width * height * getBytesPerPixel(); }

    int32_t width = 0;
    int32_t height = 0;
    int32_t format = kTextureFormatColor32;
    int32_t filterMode = 1;
    int32_t wrapMode = 1;
    int32_t anisotropy = 1;
    int32_t updateFlag = 0;
    // Bit i: face i changed since the last apply.
    uint32_t changedFaces = 0;
    bool uploaded = false;
    TextureId textureId = 0;

private:
    // Allocates the six faces on first use (zeroed); false when the size or format gives no faces.
    bool ensurePixels();

    uint8_t* pixels = nullptr;
    int32_t pixelBytes = 0;
};

} // namespace vireo
