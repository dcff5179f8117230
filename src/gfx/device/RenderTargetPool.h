#pragma once
// RenderTargetTexture and RenderTargetPool in the form the render loop needs: a render texture holds a
// colour and a depth surface of the device, its size, anti-aliasing, dimension and the rectangle that is
// rendered into; the pool lends temporaries by size and format and takes them back. A target returned to
// the pool is reused by the next request of the same kind; the end-of-use step frees the targets that
// stayed unused for a while.

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

class RenderTargetTexture {
public:
    RenderTargetTexture() = default;
    ~RenderTargetTexture();
    RenderTargetTexture(const RenderTargetTexture&) = delete;
    RenderTargetTexture& operator=(const RenderTargetTexture&) = delete;

    // Creates the device surfaces (a colour surface, and a depth surface when depthBits is not 0); false
    // without a device.
    bool create();
    bool hasSurfaces() const { return colorSurface != nullptr || depthSurface != nullptr; }
    void destroySurfaces();
    int32_t getDimension() const { return dimension; }
    void setFilterMode(int32_t mode) { filterMode = mode; }

    // Makes the texture (null: the back buffer) the device's target for one mip level and face (-1 none).
    static void setActive(RenderTargetTexture* texture, int32_t mipLevel, int32_t face, uint32_t flags);

    int32_t width = 0;
    int32_t height = 0;
    int32_t depthBits = 0;
    int32_t format = 0;
    int32_t colorSpaceMode = 0;
    int32_t antiAliasing = 1;
    int32_t dimension = kTextureDimension2D;
    int32_t filterMode = 1;
    RenderSurfaceHandle colorSurface = nullptr;
    RenderSurfaceHandle depthSurface = nullptr;
    // The pixel rectangle rendered into (x, y, width, height).
    int32_t activeRect[4] = {0, 0, 0, 0};
    TextureId textureId = 0;
};

class RenderTargetPool {
public:
    // Frames a returned target may stay unused before the end-of-use step frees it.
    static constexpr int32_t kUnusedFramesBeforeFree = 15;

    RenderTargetPool();
    ~RenderTargetPool();
    RenderTargetPool(const RenderTargetPool&) = delete;
    RenderTargetPool& operator=(const RenderTargetPool&) = delete;

    // A temporary render texture (width or height -1: the size of the device's current target) or null
    // when render targets are unavailable or its surfaces cannot be made.
    RenderTargetTexture* getTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                      int32_t colorSpaceMode, int32_t antiAliasing, uint32_t flags);
    // Hands a temporary back; null and textures the pool did not lend are ignored.
    void releaseTemporary(RenderTargetTexture* texture);
    // Ages the idle targets and frees those unused for kUnusedFramesBeforeFree calls.
    void endOfUse();

    int32_t getLentCount() const;
    int32_t getIdleCount() const;

private:
    struct Entry {
        RenderTargetTexture* texture;
        uint32_t flags;
        int32_t idleFrames;
        bool lent;
    };
    DynamicArray<Entry> entries;
};

// The process's pool, or null outside createRenderTargetPool / destroyRenderTargetPool.
RenderTargetPool* getRenderTargetPool();
void createRenderTargetPool();
void destroyRenderTargetPool();

// The texture the device renders into (null: the back buffer) and whether render textures can be used.
RenderTargetTexture* getActiveRenderTarget();
bool areRenderTargetsAvailable();

// Clears the device's active target.
void clearRenderTarget(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil);

} // namespace vireo
