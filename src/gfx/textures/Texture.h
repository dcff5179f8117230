#pragma once
// Texture (class 27, abstract): the root of every texture kind. It owns what all textures share: the
// sampler settings, the device's TextureId (allocated on the real device at construction, so a threaded
// front end can record commands naming it at once), the uv-scale and texel-size vectors materials read,
// and the back-links to the bindings that refer to it. The process-wide texture policies live here too:
// the texture quality level (top mip levels every upload skips), the map from TextureId back to its
// texture, and the unload and reload of every texture at once.

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/textures/TextureSettings.h"
#include "math/Vector.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

// Texture objects; the pixel blocks of textures made under this label stay under it.
inline constexpr MemoryLabel kMemLabelTexture = 15;
// The pixel blocks of textures made under any other label.
inline constexpr MemoryLabel kMemLabelTexturePixels = 16;
// Binding back-link arrays.
inline constexpr MemoryLabel kMemLabelTextureBindings = 58;

// The usage mode that switches off the scaled copy of non-power-of-two images.
inline constexpr int32_t kTextureUsageUnscaled = 6;
// Procedural textures are never unloaded or reloaded by the texture-wide walks.
inline constexpr int32_t kProceduralTextureClassId = 186;

class Texture;

// A property sheet's reference to a texture. The texture keeps a list of the bindings that refer to it and
// writes each binding's texture and index; the sheet's code overrides the two hooks.
struct TextureBindingLink {
    virtual ~TextureBindingLink() = default;
    virtual void setMipBias(float bias) { (void)bias; }
    virtual void setUvScale(const Vector2& scale) { (void)scale; }
    Texture* texture = nullptr;
    int32_t bindingIndex = -1;
};

class Texture : public NamedAsset {
public:
    static constexpr int32_t kClassId = 27;
    static constexpr char kClassName[] = "Texture";

    Texture(MemoryLabel label, ObjectCreationMode mode);
    // Erases the id from the texture-id map, releases it on the real device and detaches the bindings.
    ~Texture() override;
    int32_t getClassId() const override { return kClassId; }
    void reset() override;

    // The kinds store their own fields (the settings among them) after the name.
    template <typename Kind> void transfer(Kind& kind) { NamedAsset::transfer(kind); }

    // ---- what every kind implements ----
    virtual int32_t getDimension() const = 0;
    virtual TextureId getPaddedTextureId() const { return textureId; }
    virtual int32_t getDataWidth() const = 0;
    virtual int32_t getDataHeight() const = 0;
    virtual bool canUseNonPowerOfTwo() const { return true; }
    virtual int32_t getWidth() const { return getDataWidth(); }
    virtual int32_t getHeight() const { return getDataHeight(); }
    virtual bool hasMipMaps() const = 0;
    virtual int32_t getMipCount() const = 0;
    // The sampler settings to the device (colour space given only in a linear colour space), then the mip
    // bias to the bindings.
    virtual void applySettings();
    virtual void unloadFromDevice(bool force) = 0;
    virtual void reloadToDevice() = 0;

    // Setters: store the value and, when it changed, applySettings.
    void setFilterMode(int32_t mode);
    void setAnisoLevel(int32_t level);
    void setMipBias(float bias);
    void setWrapMode(int32_t mode);
    void setUsageMode(int32_t mode);
    void setColorSpaceFlag(int32_t flag);
    // Stores without re-applying.
    void storeColorSpaceFlag(int32_t flag) { colorSpaceFlag = flag; }
    // colorSpaceFlag in a linear colour space, else 0: what the device gets.
    int32_t deviceColorSpace() const;

    void* getNativeTexturePointer() const;
    int32_t getNativeTextureId() const;

    // ---- bindings ----
    void addBinding(TextureBindingLink* binding);
    void removeBinding(TextureBindingLink* binding, int32_t index);
    void detachAllBindings();
    void pushMipBiasToBindings();
    void pushUvScaleToBindings();
    int32_t getBindingCount() const { return static_cast<int32_t>(bindings.size()); }

    // Erases the id from the map, releases it on the real device, sets it to 0, detaches the bindings.
    void releaseTextureId();

    TextureSettings settings;
    TextureId textureId = 0;
    int32_t usageMode = 0;
    int32_t colorSpaceFlag = 0;
    Vector2 uvScale{1.0f, 1.0f};
    Vector2 texelSize{1.0f, 1.0f};
    DynamicArray<TextureBindingLink*> bindings{kMemLabelTextureBindings};
};

// Adds the abstract class's record (the kinds' registrations call it when it is missing).
void registerTextureClass();

// ---- the texture-id map ----
// Enters (id, texture) unless the id has an entry; erase removes it; find gives the texture or null.
void enterTextureIdMap(TextureId id, Texture* texture);
void eraseFromTextureIdMap(TextureId id);
Texture* findTextureById(TextureId id);

// ---- texture quality and the walks over every texture ----
int32_t getTextureQualityLevel();
// Stores a changed level; with reload every texture (procedural ones excepted) is unloaded and reloaded.
void setTextureQualityLevel(int32_t level, bool reload);
// With unload: unloadFromDevice(force) and detachAllBindings; with reload: reloadToDevice.
void reloadAllTextures(bool unload, bool reload, bool force);
// applySettings on every live texture (the anisotropy policy's re-apply).
void applySettingsOfAllTextures();
// The higher layers' refreshes after a quality change or a reload (procedural materials, sprites); none
// installed: nothing.
void setTextureReloadListener(void (*listener)(bool unload, bool reload));

// ---- format and size rules shared by the kinds ----
// 0 for block-compressed formats, else bytesPerPixel: the slack added to every pixel allocation.
int32_t extraAllocationBytes(TextureFormat format);
// The device's non-power-of-two level: 0 none, 1 restricted, 2 full.
int32_t getNonPowerOfTwoLevel();
bool deviceSupportsNonPowerOfTwo(bool hasMips);
// Rounded up to the format's block size, then to a power of two where the device needs one.
int32_t deviceTextureSize(TextureFormat format, int32_t size, bool hasMips);
// The next power of two at or above n (n itself when it is one), as 32-bit unsigned arithmetic: 0 gives 0,
// and a value past 2^31 wraps to 0.
uint32_t nextPowerOfTwo(uint32_t n);
inline bool isPowerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}
// 4 for the 4 x 4 block formats, else 1.
int32_t textureFormatBlockSize(TextureFormat format);

} // namespace vireo
