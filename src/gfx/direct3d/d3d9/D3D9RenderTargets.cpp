// The Direct3D 9 device's render-target operations: render surfaces made, bound and destroyed through the
// records of D3D9RenderSurface.h, textures unbound from every sampler before they become targets, colour
// resolves, the depth resolve of the RESZ extension and grabs of the current target into a texture.
#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <bit>

namespace vireo {

using namespace host;

namespace {

// The point size that makes a RESZ driver copy the bound depth buffer into the texture on sampler 0.
constexpr uint32_t kReszResolveCode = 0x7fa05000u;

// The unbinder hook is a plain function taking only a texture id, so the device it must act on is
// kept here; null while no unbinder is installed.
D3D9GraphicsDevice* g_unbindingDevice = nullptr;

void targetsUnbindTexture(TextureId texture) {
    if (g_unbindingDevice != nullptr) {
        g_unbindingDevice->unbindTextureEverywhere(texture);
    }
}

D3D9RenderSurface* targetsRecord(RenderSurfaceHandle handle) {
    return static_cast<D3D9RenderSurface*>(handle);
}

} // namespace

// Sets the device pointer and the hook together, so the hook is not left installed without a
// device to act on. There is one slot: a later install replaces the earlier device, and an
// uninstall clears it whichever device made the call.
void D3D9GraphicsDevice::installTextureUnbinder(bool install) {
    g_unbindingDevice = install ? this : nullptr;
    setD3D9TextureUnbinder(install ? targetsUnbindTexture : nullptr);
}

// Walks one cache array that holds the pixel samplers first and the vertex samplers after them.
// Without a native device the matching cache entries are still cleared.
void D3D9GraphicsDevice::unbindTextureEverywhere(TextureId texture) {
    IDirect3DDevice9* native = getD3D9Device();
    for (int32_t i = 0; i < kD3D9PixelSamplers + kD3D9VertexSamplers; ++i) {
        D3D9SamplerCacheEntry& entry = m_samplers[i];
        // Id 0 marks an entry with no texture, so a request for 0 must match nothing rather than
        // every empty sampler.
        if (texture == 0 || entry.textureId != texture) {
            continue;
        }
        // Vertex samplers have their own numbering in Direct3D 9: cache index kD3D9PixelSamplers
        // becomes D3DVERTEXTEXTURESAMPLER0, the next one D3DVERTEXTEXTURESAMPLER0 + 1.
        const uint32_t sampler = i < kD3D9PixelSamplers ? static_cast<uint32_t>(i)
                                                        : D3DVERTEXTEXTURESAMPLER0 + (i - kD3D9PixelSamplers);
        if (native != nullptr) {
            native->SetTexture(sampler, nullptr);
        }
        // The cache has to agree with the native sampler, which now holds nothing; a stale id
        // would claim a texture that is no longer bound.
        entry.textureId = 0;
        entry.mipBias = kD3D9UnknownFloat;
    }
}

// The range tests stand before the table lookup because format is used as its index; a negative or
// too large value gives false without touching the table.
bool D3D9GraphicsDevice::isRenderTextureFormatSupported(int32_t format) {
    return getGraphicsCaps().hasRenderTextures != 0 && format >= 0 &&
           format < kD3D9RenderTextureFormatCount && getD3D9Caps().renderTextureFormatSupported[format] != 0;
}

void D3D9GraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                  int32_t height, int32_t sampleCount, int32_t,
                                                  int32_t format, int32_t dimension, int32_t flags) {
    out = newColorSurface(texture, width, height, sampleCount, dimension, format, flags);
}

void D3D9GraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                  int32_t height, int32_t sampleCount, int32_t,
                                                  int32_t depthFormat, int32_t flags) {
    out = newDepthSurface(texture, width, height, sampleCount, depthFormat, flags);
}

void D3D9GraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    if (surface == nullptr || *surface == nullptr) {
        return;
    }
    D3D9RenderSurface* record = targetsRecord(*surface);
    // Worked out before the record is destroyed, because afterwards it can no longer be compared
    // with the active surfaces. The depth surface and every colour slot are checked.
    bool bound = record == getActiveDepthSurfaceRecord();
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        bound = bound || record == getActiveColorSurfaceRecord(i);
    }
    destroySurfaceRecord(record);
    *surface = nullptr;
    if (bound) {
        // The back buffer was bound in its place: the active size and the blend state follow.
        m_targetWidth = m_backBufferWidth;
        m_targetHeight = m_backBufferHeight;
        m_renderStateCache.blend = nullptr;
    }
}

// Each mismatch is reported and leaves the destination untouched. What passes has equal sizes, so
// the copy of the whole surface needs no scaling and no filter.
void D3D9GraphicsDevice::resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) {
    const D3D9RenderSurface* from = targetsRecord(source);
    const D3D9RenderSurface* to = targetsRecord(destination);
    if (from == nullptr || to == nullptr || from->isColor == 0 || to->isColor == 0) {
        VIREO_REPORT_ERROR("Direct3D 9: only colour surfaces can be resolved");
        return;
    }
    if (from->nativeSurface == nullptr || to->nativeSurface == nullptr) {
        VIREO_REPORT_ERROR("Direct3D 9: a surface to resolve has no native surface");
        return;
    }
    if (from->dimension != to->dimension) {
        VIREO_REPORT_ERROR("Direct3D 9: surfaces of different dimensions cannot be resolved");
        return;
    }
    if (from->format != to->format) {
        VIREO_REPORT_ERROR("Direct3D 9: surfaces of different formats cannot be resolved");
        return;
    }
    if (from->width != to->width || from->height != to->height) {
        VIREO_REPORT_ERROR("Direct3D 9: surfaces of different sizes cannot be resolved");
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        native->StretchRect(from->nativeSurface, nullptr, to->nativeSurface, nullptr, D3DTEXF_NONE);
    }
}

// The source handle is ignored: the driver copies whichever depth buffer is bound at the time, so
// the caller must have the wanted one bound.
void D3D9GraphicsDevice::resolveDepthSurface(RenderSurfaceHandle, RenderSurfaceHandle depth) {
    const D3D9RenderSurface* record = targetsRecord(depth);
    IDirect3DDevice9* native = getD3D9Device();
    // Only a driver with the RESZ resolve copies depth this way.
    if (record == nullptr || native == nullptr || getD3D9Caps().hasRESZ == 0) {
        return;
    }
    // An earlier call leaves the resolve code in this state, so it is set to 0 first and the write
    // at the end is a real change again.
    native->SetRenderState(D3DRS_POINTSIZE, 0);
    setTexture(2, 0, 0, record->textureId, 2, 0.0f);
    const float point[3] = {0.0f, 0.0f, 0.0f};
    // One dummy point is drawn so that the texture binding reaches the driver before the resolve
    // code does. The order texture, draw, code must be kept.
    native->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof(point));
    native->SetRenderState(D3DRS_POINTSIZE, kReszResolveCode);
}

// Reads from render target 0 as the device has it bound, not from the first handle, which is
// ignored. Missing records, textures or surfaces end the call without a report.
void D3D9GraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination,
                                               int32_t x, int32_t y, int32_t width, int32_t height) {
    const D3D9RenderSurface* record = targetsRecord(destination);
    IDirect3DDevice9* native = getD3D9Device();
    if (record == nullptr || native == nullptr || record->textureId == 0) {
        return;
    }
    // GetRenderTarget adds a reference to the surface it returns; the holder gives it back on
    // every way out.
    ComHolder<IDirect3DSurface9> target;
    if (FAILED(native->GetRenderTarget(0, target.put())) || target == nullptr) {
        return;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DBaseTexture9* texture = findD3D9NativeTexture(record->textureId);
    ComHolder<IDirect3DSurface9> level;
    // Only a plain two-dimensional texture can be cast and asked for a level this way. For other
    // kinds level stays null and nothing is copied.
    if (texture != nullptr && texture->GetType() == D3DRTYPE_TEXTURE) {
        static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, level.put());
    }
    if (level != nullptr) {
        // The engine's y runs from the bottom of the target.
        const int32_t targetHeight = static_cast<int32_t>(desc.Height);
        // With a target 600 high, y = 100 and height = 50 give top 600 - 100 - 50 = 450 and bottom
        // 600 - 100 = 500, counted from the top as Direct3D does.
        const RECT from{x, targetHeight - y - height, x + width, targetHeight - y};
        native->StretchRect(target, &from, level, nullptr, D3DTEXF_NONE);
    }
}

} // namespace vireo
