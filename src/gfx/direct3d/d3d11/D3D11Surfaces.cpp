/*
 * Tears down and resets the colour and depth surfaces, and looks up render-target views by key.
 * Both kinds follow the same path: the texture record registered under the surface's id is dropped
 * first, then the views, then the texture after it is untracked. The record holds plain pointers
 * to the surface's objects, so it must not outlive them. Destructors and reset() share that
 * release step, which copes with a surface that owns nothing.
 */
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"

#include "core/memory/ExternalAllocations.h"
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "host/d3d11/D3D11Interfaces.h"

namespace vireo {

namespace {

// Untracks before the reset, while the pointer still identifies the texture; a null texture skips
// the untracking.
void surfaceUntrackAndRelease(host::ComHolder<host::ID3D11Resource>& texture) {
    if (texture != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(texture.get()), __FILE__, __LINE__);
    }
    texture.reset();
}

} // namespace

D3D11ColorSurface::D3D11ColorSurface() {
    sampleCount = 1;
    isColor = 1;
}

D3D11ColorSurface::~D3D11ColorSurface() {
    releaseViews();
}

void D3D11ColorSurface::releaseViews() {
    // The record under the texture id views this surface's objects: it goes with them.
    if (textureId != 0 && texture != nullptr) {
        const D3D11TextureRecord* record = findD3D11TextureRecord(textureId);
        // The id may meanwhile lead to a record for another texture, which must stay; hence the
        // comparison, made while this surface still holds its texture.
        if (record != nullptr && record->texture == texture) {
            dropD3D11TextureRecord(textureId);
        }
    }
    for (D3D11RenderTargetViewEntry& entry : views) {
        entry.view.reset();
    }
    views.clear();
    accessView.reset();
    linearShaderView.reset();
    shaderView.reset();
    surfaceUntrackAndRelease(texture);
}

void D3D11ColorSurface::reset() {
    // Must precede clearing textureId, which the release uses to find the record.
    releaseViews();
    textureId = 0;
    width = 0;
    height = 0;
    sampleCount = 1;
    format = 0;
    flags = 0;
    depth = 1;
    created = 1;
    needsRecreation = 0;
    dimension = kD3D11SurfaceDimension2D;
}

host::ID3D11RenderTargetView* D3D11ColorSurface::findView(uint32_t key) const {
    for (const D3D11RenderTargetViewEntry& entry : views) {
        if (entry.flags == key) {
            // The list entry keeps the reference; the caller gets a plain pointer that lasts until
            // releaseViews().
            return entry.view;
        }
    }
    return nullptr;
}

D3D11DepthSurface::D3D11DepthSurface() {
    sampleCount = 1;
    isColor = 0;
}

D3D11DepthSurface::~D3D11DepthSurface() {
    releaseObjects();
}

void D3D11DepthSurface::reset() {
    releaseObjects();
    textureId = 0;
    width = 0;
    height = 0;
    sampleCount = 1;
    format = 0;
    flags = 0;
    dimension = kD3D11SurfaceDimension2D;
    // Unlike a colour surface, which resets to created = 1, a depth surface goes back to 0.
    created = 0;
    needsRecreation = 0;
    depthFormat = kD3D11Depth24Stencil8;
}

void D3D11DepthSurface::releaseObjects() {
    // The record under the texture id views this surface's objects: it goes with them.
    if (textureId != 0 && texture != nullptr) {
        const D3D11TextureRecord* record = findD3D11TextureRecord(textureId);
        if (record != nullptr && record->texture == texture) {
            dropD3D11TextureRecord(textureId);
        }
    }
    depthView.reset();
    shaderView.reset();
    surfaceUntrackAndRelease(texture);
}

} // namespace vireo
