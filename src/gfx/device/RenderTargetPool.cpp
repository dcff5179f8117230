/*
 * Creates render textures on the current device, makes them its target and recycles temporary ones
 * through a process-wide pool. A request first looks for an idle entry of the same kind and
 * creates a texture only when none fits; a release merely marks the entry idle, and endOfUse later
 * deletes what nobody took again. The device's activeRenderTarget is shared state: setActive
 * writes it, destroySurfaces clears it, and getTemporary reads it for default sizes. The pool
 * should be destroyed while the device still exists, because surfaces are given back through the
 * device.
 */
#include "gfx/device/RenderTargetPool.h"

#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"

namespace vireo {

namespace {
RenderTargetPool* g_renderTargetPool = nullptr;
} // namespace

RenderTargetTexture::~RenderTargetTexture() {
    destroySurfaces();
}

bool RenderTargetTexture::create() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    // The id and each surface are created only if absent, so a repeated call fills in what is
    // missing and replaces nothing.
    if (textureId == 0) {
        textureId = device->createTextureId();
    }
    // Zero or negative anti-aliasing becomes one sample per pixel.
    const int32_t samples = antiAliasing > 1 ? antiAliasing : 1;
    if (colorSurface == nullptr) {
        device->createRenderColorSurface(colorSurface, textureId, width, height, samples, 1, format,
                                         dimension, 0);
    }
    if (depthBits != 0 && depthSurface == nullptr) {
        device->createRenderDepthSurface(depthSurface, 0, width, height, samples, dimension, depthBits, 0);
    }
    return hasSurfaces();
}

void RenderTargetTexture::destroySurfaces() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr) {
        // Without this the device would keep a pointer to a texture about to lose its surfaces, or
        // to be freed, and a later getTemporary with a negative size would read through it.
        if (device->activeRenderTarget == this) {
            device->activeRenderTarget = nullptr;
        }
        device->destroyRenderSurface(&colorSurface);
        device->destroyRenderSurface(&depthSurface);
    }
    // Also covers the case without a device, where the handles are simply dropped. Null handles
    // let create build the surfaces again.
    colorSurface = nullptr;
    depthSurface = nullptr;
}

void RenderTargetTexture::setActive(RenderTargetTexture* texture, int32_t mipLevel, int32_t face,
                                    uint32_t flags) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // Surfaces are made on first use. If that fails, the texture is treated as null and rendering
    // goes to the back buffer.
    if (texture != nullptr && !texture->hasSurfaces() && !texture->create()) {
        texture = nullptr;
    }
    RenderSurfaceHandle color =
        texture != nullptr ? texture->colorSurface : device->getBackBufferColorSurface();
    RenderSurfaceHandle depth =
        texture != nullptr ? texture->depthSurface : device->getBackBufferDepthSurface();
    device->setRenderTargets(1, &color, depth, mipLevel, face, flags);
    // Records the texture actually bound, which is null after the fallback above, so size queries
    // match the real target.
    device->activeRenderTarget = texture;
}

RenderTargetPool::RenderTargetPool() : entries(kMemLabelGfxDevice) {}

RenderTargetPool::~RenderTargetPool() {
    // Lent textures are deleted along with idle ones, so no borrower may use its pointer after the
    // pool is gone.
    for (Entry& entry : entries) {
        VIREO_DELETE(entry.texture, kMemLabelGfxDevice);
    }
    entries.freeStorage();
}

RenderTargetTexture* RenderTargetPool::getTemporary(int32_t width, int32_t height, int32_t depthBits,
                                                    int32_t format, int32_t colorSpaceMode,
                                                    int32_t antiAliasing, uint32_t flags) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || !areRenderTargetsAvailable()) {
        return nullptr;
    }
    // Each side is resolved separately: with a 1280 by 720 target, a request for -1 by 256 becomes
    // 1280 by 256. This has to precede the search, since entries store real sizes.
    if (width < 0 || height < 0) {
        // The size of the current target: the active render texture, else the back buffer.
        const RenderTargetTexture* active = device->activeRenderTarget;
        if (width < 0) {
            width = active != nullptr ? active->width : device->getScreenWidth();
        }
        if (height < 0) {
            height = active != nullptr ? active->height : device->getScreenHeight();
        }
    }
    // Makes requests for 0 and 1 samples share the same entries.
    if (antiAliasing < 1) {
        antiAliasing = 1;
    }
    for (Entry& entry : entries) {
        RenderTargetTexture* t = entry.texture;
        if (!entry.lent && entry.flags == flags && t->width == width && t->height == height &&
            t->depthBits == depthBits && t->format == format && t->colorSpaceMode == colorSpaceMode &&
            t->antiAliasing == antiAliasing && t->dimension == kTextureDimension2D) {
            // The texture comes back as its last borrower left it: filterMode, activeRect and the
            // surface contents are not reset.
            entry.lent = true;
            entry.idleFrames = 0;
            return t;
        }
    }
    auto* texture = VIREO_NEW(RenderTargetTexture, kMemLabelGfxDevice);
    texture->width = width;
    texture->height = height;
    texture->depthBits = depthBits;
    texture->format = format;
    texture->colorSpaceMode = colorSpaceMode;
    texture->antiAliasing = antiAliasing;
    if (!texture->create()) {
        VIREO_DELETE(texture, kMemLabelGfxDevice);
        return nullptr;
    }
    // Added only after create succeeded, and already lent, so the pool never holds a texture that
    // failed.
    entries.pushBack(Entry{texture, flags, 0, true});
    return texture;
}

void RenderTargetPool::releaseTemporary(RenderTargetTexture* texture) {
    if (texture == nullptr) {
        return;
    }
    for (Entry& entry : entries) {
        if (entry.texture == texture) {
            // Catches a second release, which could otherwise pull the texture away from a new
            // borrower.
            VIREO_ASSERT(entry.lent, "a temporary render target is handed back once");
            entry.lent = false;
            entry.idleFrames = 0;
            return;
        }
    }
}

void RenderTargetPool::endOfUse() {
    size_t i = 0;
    while (i < entries.size()) {
        Entry& entry = entries[i];
        // Lent entries do not age. A target released with idleFrames 0 reaches 15 on the fifteenth
        // call and survives; the sixteenth makes it 16 and deletes it.
        if (!entry.lent && ++entry.idleFrames > kUnusedFramesBeforeFree) {
            VIREO_DELETE(entry.texture, kMemLabelGfxDevice);
            // The last entry fills the gap, so removal is cheap but order is lost. The index stays
            // put because the moved entry has not been aged yet in this pass.
            entries[i] = entries[entries.size() - 1];
            entries.popBack();
            continue;
        }
        ++i;
    }
}

int32_t RenderTargetPool::getLentCount() const {
    int32_t count = 0;
    for (const Entry& entry : entries) {
        count += entry.lent ? 1 : 0;
    }
    return count;
}

int32_t RenderTargetPool::getIdleCount() const {
    return static_cast<int32_t>(entries.size()) - getLentCount();
}

RenderTargetPool* getRenderTargetPool() {
    return g_renderTargetPool;
}

void createRenderTargetPool() {
    // A repeated call keeps the existing pool and its lent textures.
    if (g_renderTargetPool == nullptr) {
        g_renderTargetPool = VIREO_NEW(RenderTargetPool, kMemLabelGfxDevice);
    }
}

void destroyRenderTargetPool() {
    if (g_renderTargetPool != nullptr) {
        VIREO_DELETE(g_renderTargetPool, kMemLabelGfxDevice);
        // Resetting the pointer makes getRenderTargetPool return null and allows a new pool to be
        // created later.
        g_renderTargetPool = nullptr;
    }
}

RenderTargetTexture* getActiveRenderTarget() {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->activeRenderTarget : nullptr;
}

bool areRenderTargetsAvailable() {
    return getGraphicsDevice() != nullptr && getGraphicsCaps().hasRenderTextures != 0;
}

void clearRenderTarget(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->clear(flags, color, depth, stencil);
    }
}

} // namespace vireo
