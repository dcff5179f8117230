#pragma once
// ProceduralTextureAsset (class 186): one output texture of a procedural material. It says which output of
// the material's linked package it shows and in which format, takes the images the runtime generates and
// uploads them to the device. Until its first image arrives it shows a one-pixel placeholder, or the
// pixels stored with it. It can keep a readable copy of its top mip level (what is stored with the asset),
// and it can take the place of another texture in its material's texture properties.
//
// Stored pixels are outside bytes: they are kept only when their byte count is what their width, height
// and format need for one level, counted in 64 bits; otherwise they are dropped with a report and the
// texture shows the placeholder.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "gfx/textures/Texture.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class ProceduralMaterial;

// Upload flags.
// A device texture exists.
inline constexpr uint32_t kProceduralUploadHasDeviceTexture = 0x2;
// Take the replaced texture's place in the material when the next image arrives.
inline constexpr uint32_t kProceduralUploadReplaceInMaterial = 0x4;

// Upload states.
inline constexpr int32_t kProceduralUploadNothing = 0;
inline constexpr int32_t kProceduralUploadPlaceholder = 1;
inline constexpr int32_t kProceduralUploadStoredPixels = 3;
inline constexpr int32_t kProceduralUploadGenerated = 4;

// Output types; each selects a texture format (outputTypeToTextureFormat).
inline constexpr int32_t kProceduralOutputCompressedAlpha = 0;
inline constexpr int32_t kProceduralOutputRgba = 1;
inline constexpr int32_t kProceduralOutputCompressed = 2;
inline constexpr int32_t kProceduralOutputRgbaToo = 3;
inline constexpr int32_t kProceduralOutputTypeCount = 4;

// The usage words that force DXT5 for a DXT1 output.
inline constexpr int32_t kProceduralUsageForcesDxt5A = 3;
inline constexpr int32_t kProceduralUsageForcesDxt5B = 4;

// The format recorded when nothing is uploaded or stored.
inline constexpr TextureFormat kProceduralNoFormat = 60;

// 0 -> DXT5, 1 -> RGBA, 2 -> DXT1, 3 -> RGBA; anything else -> RGBA.
TextureFormat outputTypeToTextureFormat(int32_t outputType);

// Bytes of the first mipCount levels of a width x height image in one of the output formats (RGBA or ARGB,
// DXT1, DXT5), counted in 64 bits so that no size wraps; 0 for another format, a side below 1 or a mip
// count below 1.
uint64_t proceduralMipChainBytes(int32_t width, int32_t height, TextureFormat format, int32_t mipCount);
// The largest image the device upload takes: its byte count is a signed 32-bit word.
inline constexpr uint64_t kProceduralMaxImageBytes = 0x7FFFFFFFu;

class ProceduralTextureAsset : public Texture {
public:
    static constexpr int32_t kClassId = kProceduralTextureClassId;
    // 17 characters.
    static constexpr char kClassName[] = "ProceduralTexture";

    ProceduralTextureAsset(MemoryLabel label, ObjectCreationMode mode);
    // Releases the device texture and the stored pixels.
    ~ProceduralTextureAsset() override;
    int32_t getClassId() const override { return kClassId; }
    // Resolves the material (unless mode has bit 0x2), shows the stored pixels or the placeholder, and
    // derives the texture format.
    void awake(int32_t mode) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- the texture operations ----
    int32_t getDimension() const override { return kTextureDimension2D; }
    int32_t getDataWidth() const override { return uploadedWidth; }
    int32_t getDataHeight() const override { return uploadedHeight; }
    bool hasMipMaps() const override { return uploadedMipCount != 1; }
    int32_t getMipCount() const override { return uploadedMipCount; }
    void unloadFromDevice(bool force) override;
    void reloadToDevice() override { reload(); }

    // ---- creation ----
    // A registered, reset asset awoken with awakeMode.
    static ProceduralTextureAsset* createRuntime(int32_t awakeMode, MemoryLabel label);
    // A run-time asset of material that shows the same output as source and replaces source's device
    // texture in the material's properties when its first image arrives.
    static ProceduralTextureAsset* cloneForMaterial(const ProceduralTextureAsset& source,
                                                    ProceduralMaterial* owner);

    void attachMaterial(ProceduralMaterial* owner);
    ProceduralMaterial* getMaterial() const { return material; }
    // The uid of the latest link; the output key is kept.
    void setOutputUid(uint32_t uid) { linkedUid = uid; }
    // Forgets what is on the device: width, height and mip count 0, format none.
    void resetUpload();

    // ---- uploads ----
    // One generated image: width x height in the texture format with mipCount levels (0: the full chain of
    // that size) at data, which holds every level. Updates the device texture in place when size, levels
    // and format are unchanged, else makes it anew. False, reported, for an image whose levels cannot be
    // counted or would not fit the device upload's 32-bit byte count.
    bool uploadOutput(const void* data, int32_t width, int32_t height, int32_t mipCount);
    void uploadPlaceholder();
    void uploadStoredPixels();
    void releaseDeviceTexture();
    // Puts this texture into every texture property of the material that shows the replaced texture.
    void bindToMaterial();
    // The stored pixels again, or the stored entry through the resource database.
    void reload();
    // Stores the format of the output type (DXT1 becomes DXT5 under usages 3 and 4) and returns the format
    // it replaced.
    TextureFormat updateFormat();

    // ---- the readable copy ----
    // The rectangle (x, y, width, height) of the stored pixels as RGBA8 into destination, which holds
    // width x height pixels in rows of width. Only the part inside the stored image is written; the rest of
    // destination is left as it is. False (with a warning) for an output that is not RGBA or a material that
    // keeps no readable copies; false without a warning when there is no material, no stored copy, or a
    // negative width or height.
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) const;

    // Reported with the instance id and emptied (with the four words) when the stored pixels are not one
    // level of their width, height and format; true when they are kept.
    bool checkStoredPixels();

    ObjectReference materialReference;
    ProceduralMaterial* material = nullptr;
    uint32_t linkedUid = 0;
    uint32_t outputKey = 0;
    uint32_t preLinkUid = 0;
    int32_t outputIdentifier = 0;
    int32_t alphaSourceIdentifier = 0;
    uint32_t alphaSourceUid = 0;
    uint32_t alphaSourceKey = 0;
    uint8_t alphaFromFirstChannel = 1;
    int32_t linkOption = 0;
    uint32_t uploadFlags = 0;
    int32_t uploadState = kProceduralUploadNothing;
    int32_t outputType = kProceduralOutputCompressedAlpha;
    TextureFormat textureFormat = kTextureFormatDxt5;
    // Read by the procedural worker (an output never uploaded is generated again) while the main thread
    // uploads: atomic.
    std::atomic<int32_t> uploadedWidth{0};
    int32_t uploadedHeight = 0;
    int32_t uploadedMipCount = 0;
    TextureFormat uploadedFormat = kProceduralNoFormat;
    DynamicArray<uint8_t> storedPixels;
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    int32_t storedMipCount = 0;
    TextureFormat storedFormat = kProceduralNoFormat;
    TextureId replacedTexture = 0;

private:
    void resolveMaterial();
    void deleteDeviceTextureForNewUpload();
    void enterUploadedTexture();
    void keepReadableCopy(const void* data, int32_t width, int32_t height, int32_t mipCount);
    template <typename Kind> void transferStoredPixels(Kind& kind);
};

// Class 186, derived from Texture (registered first when missing).
void registerProceduralTextureAssetClass();

} // namespace vireo
