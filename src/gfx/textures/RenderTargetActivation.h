#pragma once
// The one path by which anything draws into a texture: a RenderTargetTexture (or null for the back buffer)
// is made the device's target for a mip level and cube face, after its surfaces are created on first use
// and multisampled targets that are left are resolved; the device's list of bound targets, the viewport
// and the projection flip follow. The pool of temporaries lends scratch targets for a frame: a matching
// free one, else a new one; targets handed back and left unused for a number of frames are destroyed.
// Clearing the current target goes through clearRenderTarget. The camera code above installs the current
// camera's pixel rectangle and the back buffer's viewport (setRenderTargetCameraHooks); the materials
// code installs the clear shader (setClearShaderHooks).

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "math/Color.h"

#include <cstdint>

namespace vireo {

class GraphicsDevice;
class RenderTargetTexture;

// ---- switches and the bound list ----
// The device renders to textures, the enabled switch is on, and the device allows them for content or
// their support is forced.
bool areRenderTargetsAvailable();
// Raises (true) or lowers (false) the counter that forces render-target support while it is above 0: the
// engine's own texture rendering (the tree imposters) raises it for its duration.
void forceRenderTargetSupport(bool force);
// The counter raised for the life of the scope.
class ForcedRenderTargetScope {
public:
    ForcedRenderTargetScope() { forceRenderTargetSupport(true); }
    ~ForcedRenderTargetScope() { forceRenderTargetSupport(false); }
    ForcedRenderTargetScope(const ForcedRenderTargetScope&) = delete;
    ForcedRenderTargetScope& operator=(const ForcedRenderTargetScope&) = delete;
};
// Turning off releases every render target first.
void setRenderTargetsEnabled(bool enabled);
// The back buffer becomes the target, then every render target is released.
void releaseAllRenderTargets();
// The device's first bound render target, or null for the back buffer.
RenderTargetTexture* getActiveRenderTarget();
// All four entries of the device's bound list cleared, count 1.
void clearBoundRenderTargets(GraphicsDevice& device);

// ---- what the camera code provides ----
struct RenderTargetCameraHooks {
    // The current camera's pixel rectangle (x, y, width, height) in whole pixels; false without a camera.
    bool (*currentCameraPixelRect)(int32_t out[4]) = nullptr;
    // Sets the viewport for the back buffer from the current camera.
    void (*applyBackBufferViewport)(GraphicsDevice& device) = nullptr;
};
void setRenderTargetCameraHooks(const RenderTargetCameraHooks& hooks);

// ---- activation ----
// RenderTargetTexture::setActive(target, mip, face, flags) makes one target (null: the back buffer) the
// device's; flags: bit 0 keeps the viewport, bit 1 resolves every bound multisampled target and discards,
// bits 2-3 go to the device. Both return false when nothing changed.
bool setRenderTargetsInternal(int32_t count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTargetTexture* const* targets, int32_t mip, int32_t face, uint32_t flags);
// sRGB writes on in a linear colour space for an sRGB texture, or for the back buffer.
void setSRGBWriteForTarget(const RenderTargetTexture* target);

// ---- the pool of temporaries ----
inline constexpr uint32_t kTemporaryTargetCube = 1;
inline constexpr uint32_t kTemporaryTargetDiscard = 2;
inline constexpr uint32_t kTemporaryTargetDepthOption = 4;
// Frames a released temporary may stay unused before the frame's collection destroys it.
inline constexpr int32_t kTemporaryTargetMaxAge = 15;

class RenderTargetPool {
public:
    RenderTargetPool();
    ~RenderTargetPool();
    RenderTargetPool(const RenderTargetPool&) = delete;
    RenderTargetPool& operator=(const RenderTargetPool&) = delete;

    // A matching free target or a new one (surfaces made on first activation); null while render targets
    // are unavailable and for a size, cube or anti-aliasing value that cannot be had. A width or height of 0
    // or less derives both sides from the current camera's pixel rectangle: a negative v divides its side
    // by -v, any other value takes the side whole (512 x -2 on a 1280 x 720 camera is 1280 x 360).
    // colorSpaceMode: 0 the active colour space, 1 linear, 2 sRGB.
    RenderTargetTexture* getTemporary(int32_t width, int32_t height, int32_t depthKind, int32_t format,
                                      uint32_t flags, int32_t colorSpaceMode, int32_t antiAliasing);
    // Null ignored; a target the pool did not lend (or took back already) is reported and left alone.
    void releaseTemporary(RenderTargetTexture* target);
    // Advances the frame counter and destroys free targets older than maxAge frames.
    void collectUnused(int32_t maxAge);
    // Destroys every target, lent or free.
    void destroyAll();

    int32_t getUsedCount() const { return static_cast<int32_t>(usedIds.size()); }
    int32_t getFreeCount() const { return static_cast<int32_t>(freeList.size()); }
    int32_t getCreatedCount() const { return createdCount; }

private:
    struct FreeEntry {
        int32_t frameStamp;
        int32_t targetId;
    };
    RenderTargetTexture* takeFreeMatch(int32_t width, int32_t height, int32_t depthKind, int32_t format,
                                       int32_t dimension, bool sRGB, int32_t antiAliasing, bool depthOption,
                                       bool discard);

    DynamicArray<FreeEntry> freeList;
    TreeSet<int32_t, kMemLabelDefault> usedIds;
    int32_t createdCount = 0;
    int32_t frameCounter = 0;
};

// The process's pool, or null outside createRenderTargetPool / destroyRenderTargetPool.
RenderTargetPool* getRenderTargetPool();
void createRenderTargetPool();
void destroyRenderTargetPool();

// ---- clearing ----
inline constexpr uint32_t kRenderClearColor = 1;
inline constexpr uint32_t kRenderClearDepth = 2;
inline constexpr uint32_t kRenderClearStencil = 4;
// The built-in clear shader: its active sub-shader's pass count and the application of one pass.
struct ClearShaderHooks {
    int32_t (*passCount)() = nullptr;
    void (*applyPass)(int32_t pass) = nullptr;
};
void setClearShaderHooks(const ClearShaderHooks& hooks);
// The device's clear when it clears within the viewport, when the viewport covers the whole target, or
// when no clear shader is installed; otherwise the drawn clear.
void clearRenderTarget(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil);
// A quad over the viewport with pass (flags & 7) of the clear shader; nothing without a shader of eight
// passes.
void clearWithShader(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil);

} // namespace vireo
