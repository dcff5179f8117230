#pragma once
// CubeTexture (class 89): a 2D texture whose block holds exactly six square faces of a power-of-two size
// (face i is image i, in the device's face order +X, -X, +Y, -Y, +Z, -Z), each with its own mip chain,
// uploaded as one cube map. It keeps the 2D texture's storage, stored form and editing (the image index
// selects the face), and six references to the textures its faces came from. The camera's cube capture
// fills its faces from the active render target and applies them with one upload.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "gfx/textures/Texture2D.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kCubeTextureFaceCount = 6;

class CubeTexture : public Texture2D {
public:
    static constexpr int32_t kClassId = 89;
    static constexpr char kClassName[] = "CubeTexture";

    CubeTexture(MemoryLabel label, ObjectCreationMode mode);
    ~CubeTexture() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Sides must be equal powers of two (two reports); the image count is always 6.
    bool initTexture(int32_t width, int32_t height, TextureFormat format, int32_t flags, int32_t imageCount,
                     void* nativeTexture) override;
    void rebuildMipMaps() override;
    // One cube upload of the six faces; clamp wrap; a block with fewer than six faces is not uploaded.
    void uploadToDevice(bool recreate) override;
    // Blends the faces across their shared edges over width texels (halved per level, at least 1).
    void smoothEdges(int32_t width);

    // ---- the cube capture of the render loop ----
    // Copies the rectangle (x, y, w, h) of the active target into level 0 of face at (destX, destY); with
    // flip the rows go in upside down. The part outside the face is left out. False, reported, for a face
    // outside 0..5, a format other than 24-bit or 32-bit colour, a cube without faces, an empty rectangle
    // or a read the device refuses. flags is reserved (0).
    bool copyActiveTargetToFace(int32_t face, int32_t x, int32_t y, int32_t w, int32_t h, int32_t destX,
                                int32_t destY, bool flip, uint32_t flags);
    // A value other than the current one is stored and the sampler settings re-applied once uploaded.
    void setUpdateFlag(int32_t value);
    // Uploads the six faces when a face changed since the last apply.
    void applyChanges();
    // Level 0 of a face (rows from the bottom), or null without faces or for a face outside 0..5.
    const uint8_t* getFacePixels(int32_t face) const;
    int32_t getFaceByteSize() const;
    // 3 for the 24-bit format, 4 for the 32-bit one, 0 for formats the capture cannot fill.
    int32_t getBytesPerPixel() const;

    DynamicArray<ObjectReference> sourceTextures;
    int32_t updateFlag = 0;
    // Bit i: face i changed since the last apply.
    uint32_t changedFaces = 0;
};

void registerCubeTextureClass();

// Blends six square float RGBA faces of side n (face-major, rows of n texels) in place along the cube's
// edges and corners: corners and edge texels become the average of the faces that share them, and with a
// band b = min(n / 2, width) of at least 2 the texels at distance 1 .. b - 1 are corrected towards that
// average (falloff modes: 1 linear, 2 eased, subtracting the edge's offset; 3 linear, 4 eased, pulling the
// texel towards the average).
void smoothCubeEdges(float* faces, int32_t n, int32_t falloffMode, int32_t width);

} // namespace vireo
