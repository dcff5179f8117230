#pragma once
// RenderTargetTexture (class 84): a texture the device draws into. It holds a colour surface (with a
// separate single-sampled resolve surface when it is multisampled on a device that cannot resolve into
// textures directly) and a depth surface, made lazily on the device. Its configuration is locked while the
// surfaces exist; release puts it back to configurable. Every target is on the process-wide list of render
// targets, which the activation code (gfx/textures/RenderTargetActivation.h) walks to release them all.

#include "gfx/device/DeviceTypes.h"
#include "gfx/textures/Texture.h"

#include <cstdint>

namespace vireo {

// Render-target formats with a meaning of their own here: a depth format, a shadow-map (compare) format,
// and the two placeholders that stand for the device's default and default high-dynamic-range formats.
inline constexpr int32_t kRenderTargetFormatColor = 0;
inline constexpr int32_t kRenderTargetFormatDepth = 1;
inline constexpr int32_t kRenderTargetFormatShadowMap = 3;
inline constexpr int32_t kRenderTargetFormatDefault = 7;
inline constexpr int32_t kRenderTargetFormatDefaultHDR = 9;

// Colour-surface flags handed to the device.
inline constexpr int32_t kRenderColorFlagMipMaps = 2;
inline constexpr int32_t kRenderColorFlagSRGB = 4;
inline constexpr int32_t kRenderColorFlagOption = 0x10;
inline constexpr int32_t kRenderColorFlagNoTexture = 0x40;
inline constexpr int32_t kRenderColorFlagAutoMips = 0x80;
// Depth-surface flags.
inline constexpr int32_t kRenderDepthFlagShadowMap = 8;
inline constexpr int32_t kRenderDepthFlagOption = 0x20;
inline constexpr int32_t kRenderDepthFlagNoDepth = 0x40;

// What the device can do with render targets beyond GraphicsCaps. The back end that is created may fill
// it; the defaults describe the OpenGL devices.
struct RenderTargetCaps {
    uint8_t hasMultisampledTargets = 1;
    // Multisampled surfaces resolve straight into their textures (no separate resolve surface).
    uint8_t resolvesIntoTextures = 0;
    uint8_t hasMipMappedTargets = 1;
    uint8_t hasCubeTargetMips = 1;
    uint8_t hasVolumeTargets = 0;
    uint8_t hasVolumeTargetMips = 0;
    uint8_t hasShadowMaps = 1;
    // The depth buffer of a plain target can be sampled as a texture.
    uint8_t canSampleTargetDepth = 0;
    // The device flips render textures itself, so no projection flip is needed while one is active.
    uint8_t flipsRenderTextures = 1;
    // The device's clear touches only the viewport (else a partial viewport is cleared by drawing).
    uint8_t clearsWithinViewport = 1;
    // Back-buffer sample count for isAntiAliasedTarget(null).
    int32_t backBufferSamples = 1;
    // A target's larger depth buffer carries stencil.
    uint8_t hasTargetStencil = 1;
    // The back buffer's depth kind, as a target's (0 none, 1 the smaller buffer, 2 with stencil).
    int32_t backBufferDepthKind = 2;
};
RenderTargetCaps& getRenderTargetCaps();

class RenderTargetTexture : public Texture {
public:
    static constexpr int32_t kClassId = 84;
    static constexpr char kClassName[] = "RenderTargetTexture";

    RenderTargetTexture(MemoryLabel label, ObjectCreationMode mode);
    // Releases the surfaces, frees the depth texture id, leaves the list of targets.
    ~RenderTargetTexture() override;
    int32_t getClassId() const override { return kClassId; }
    // The texture defaults with clamp wrap.
    void reset() override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t getDimension() const override { return dimension; }
    int32_t getDataWidth() const override { return width; }
    int32_t getDataHeight() const override { return height; }
    bool canUseNonPowerOfTwo() const override { return isPowerOfTwo(width) && isPowerOfTwo(height); }
    bool hasMipMaps() const override { return useMipMap != 0; }
    int32_t getMipCount() const override;
    void applySettings() override;
    void unloadFromDevice(bool) override { release(); }
    void reloadToDevice() override {}

    bool isCreated() const { return colorSurface != nullptr || depthSurface != nullptr; }

    // ---- configuration: each refused (reported, value kept) while the target is created ----
    void setWidth(int32_t value);
    void setHeight(int32_t value);
    void setDepthKind(int32_t value);
    void setDimension(int32_t value);
    void setVolumeDepth(int32_t value);
    // The default placeholder becomes the device's default format; depth and shadow-map formats switch
    // anisotropy off.
    void setFormat(int32_t value);
    // Only 1, 2, 4 and 8: other values are reported and ignored.
    void setAntiAliasing(int32_t value);
    void setUseMipMap(bool value);
    void setAutoGenerateMips(bool value);
    void setSRGB(bool value);
    void setSurfaceOptionFlag(bool value);

    // Makes the device surfaces; false (reported, nothing left made) when the device cannot.
    bool create();
    // Gives the surfaces back to the device and the memory total; the target becomes configurable again.
    void release();
    // Null stays null; null also when render targets are unavailable or the target cannot be created.
    static RenderTargetTexture* ensureCreated(RenderTargetTexture* target);
    // Makes the target (null: the back buffer) the device's target (gfx/textures/RenderTargetActivation.h).
    static bool setActive(RenderTargetTexture* target, int32_t mip, int32_t face, uint32_t flags);
    void discardContents();
    void discardContents(bool color, bool depth);
    // Copies a rectangle of the current render target into this one (created first when needed).
    void copyFromActiveTarget(int32_t x, int32_t y, int32_t copyWidth, int32_t copyHeight);
    // The colour, depth and resolve surfaces that exist are touched on the device (their contents count
    // as needed).
    void touchSurfaces();
    void flipTexelHeight(bool flipped);
    // renderTextureMemorySize of the configuration times antiAliasing.
    int64_t getMemorySize() const;
    // After a stored read: sizes, samples and wrap brought into range, the list rejoined.
    void validateAfterRead();

    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t format = kRenderTargetFormatColor;
    int32_t depthKind = 2;
    int32_t dimension = kTextureDimension2D;
    uint8_t useMipMap = 0;
    uint8_t autoGenerateMips = 1;
    uint8_t sRGB = 0;
    uint8_t surfaceOptionFlag = 0;
    uint8_t discardOnReuse = 0;
    uint8_t depthSurfaceOptionFlag = 0;
    uint8_t invertProjectionWhenActive = 1;
    TextureId depthTextureId = 0;
    RenderSurfaceHandle colorSurface = nullptr;
    RenderSurfaceHandle resolveSurface = nullptr;
    RenderSurfaceHandle depthSurface = nullptr;
    int32_t accountedBytes = 0;
    uint8_t onTargetList = 0;
    uint8_t hasDepthTexture = 0;
    // The pixel rectangle the render loop draws into while the target is active (x, y, width, height).
    int32_t activeRect[4] = {0, 0, 0, 0};

private:
    bool refuseWhileCreated(const char* what) const;
    bool fitSizeToDevice(int32_t& fitWidth, int32_t& fitHeight) const;
    bool checkDeviceSupport() const;
    int32_t fitSampleCount() const;
    void createSurfaces(int32_t samples, bool depthTextureColor);
    void finishCreation();
    void pushSizeToBindings();
    void joinTargetList();
};

void registerRenderTargetTextureClass();

// A runtime render target made under label, registered, reset and woken.
RenderTargetTexture* createRenderTargetTexture(MemoryLabel label);

// Bytes of a render target of this configuration (one sample).
int64_t renderTextureMemorySize(int32_t width, int32_t height, int32_t volumeDepth, int32_t format,
                                int32_t depthKind, int32_t dimension, bool useMipMap);
// Bytes per pixel of a render-target format and of a depth kind.
int32_t renderTargetFormatBytes(int32_t format);
int32_t renderDepthKindBytes(int32_t depthKind);
// The device's total of render-texture bytes.
int64_t getRenderTextureMemoryTotal();
bool isAntiAliasedTarget(const RenderTargetTexture* target);
// True when the device keeps stencil in render targets and the target (null: the back buffer) has the
// larger depth buffer.
bool renderTargetHasStencil(const RenderTargetTexture* target);
// Discards the colour (and resolve) and depth contents of the target, or of the back buffer for null.
void discardTargetContents(RenderTargetTexture* target, bool color, bool depth);

// Every render target that exists, in creation order; counts the device's grabs into render textures.
const DynamicArray<RenderTargetTexture*>& getAllRenderTargets();
int32_t getRenderTextureGrabCount();

} // namespace vireo
