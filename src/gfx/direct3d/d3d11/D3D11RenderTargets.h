#pragma once
// Direct3D 11 render surfaces and target binding: the render-texture format table, the textures and views
// of colour and depth surfaces, and the binding of colour and depth targets with its redundancy check, its
// colour-space view choice and the back-buffer placeholders replaced by the current eye's surfaces.

#include "gfx/device/DeviceTypes.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

struct D3D11ColorSurface;
struct D3D11DepthSurface;

namespace host {
enum DXGI_FORMAT : uint32_t;
class ID3D11RenderTargetView;
class ID3D11DepthStencilView;
class ID3D11Texture2D;
class ID3D11ShaderResourceView;
} // namespace host

// One row per render-texture format (0-20): the linear and sRGB formats, the typeless format the texture
// is made with, and the lowest feature-level index that renders it.
struct D3D11RenderTextureFormatRow {
    host::DXGI_FORMAT linearFormat;
    host::DXGI_FORMAT sRGBFormat;
    host::DXGI_FORMAT typelessFormat;
    int32_t minimumLevel;
};
const D3D11RenderTextureFormatRow& d3d11RenderTextureFormatRow(int32_t format);
// Render-texture formats 1 (depth) and 3 (shadow map) hold depth: they are never colour targets.
bool isD3D11DepthRenderTextureFormat(int32_t format);
host::DXGI_FORMAT surfaceTextureFormat(int32_t format, bool sRGB);
host::DXGI_FORMAT surfaceViewFormat(int32_t format, bool sRGB);
// The largest count not above samples (halving) that the device renders in the format; 1 at least.
int32_t highestSupportedSampleCount(int32_t samples, host::DXGI_FORMAT format);

// The surface's texture and views (made anew: what it held is released first); false, with what was made
// released again, when any of them cannot be made.
bool createD3D11ColorSurfaceObjects(D3D11ColorSurface& surface);
bool createD3D11DepthSurfaceObjects(D3D11DepthSurface& surface);

// New records with their objects (null when they cannot be made, reported by the creation).
D3D11ColorSurface* newD3D11ColorSurface(TextureId texture, int32_t width, int32_t height, int32_t samples,
                                        int32_t depth, int32_t dimension, int32_t flags, int32_t format);
D3D11DepthSurface* newD3D11DepthSurface(TextureId texture, int32_t width, int32_t height, int32_t samples,
                                        int32_t dimension, int32_t depthFormat, int32_t flags);
// A bound surface is reported and the back buffer bound in its place; then its texture is unbound
// everywhere, its record dropped and its objects released, and the record freed (null ignored).
void deleteD3D11Surface(RenderSurfaceHandle* surface);

// Binds the colours (count of them) and the depth; false when they are bound already (outWidth and
// outHeight then take the first colour's size unless it is the back buffer) or there is no context.
bool bindD3D11RenderTargets(int32_t count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                            int32_t mipLevel, int32_t face, int32_t* outWidth, int32_t* outHeight);
// Binds the remembered targets again (after an sRGB-write change).
void rebindD3D11RenderTargets();
// The requested colour (placeholders as given) and depth bound last.
RenderSurfaceHandle getD3D11BoundColor(int32_t index);
RenderSurfaceHandle getD3D11BoundDepth();
// The colour surface bound as first target after the placeholders were replaced (null: none).
D3D11ColorSurface* getD3D11CurrentColor();
D3D11DepthSurface* getD3D11CurrentDepth();
// The first render-target view and the depth-stencil view bound (null: none).
host::ID3D11RenderTargetView* getD3D11FirstTargetView();
host::ID3D11DepthStencilView* getD3D11BoundDepthView();
// Forgets the binding (the targets' objects are going).
void forgetD3D11RenderTargetBinding();

// Random-write targets, bound beside the colours from the next target binding on (slots from the colour
// count up to the highest one set): a render texture's access view by its texture id, or a program buffer's
// by its id. A slot outside 0-3 is reported and ignored. Clearing them binds the remembered targets again
// when any was set.
inline constexpr int32_t kD3D11RandomWriteSlots = 4;
void setRandomWriteTexture(int32_t index, TextureId texture);
void setRandomWriteBuffer(int32_t index, ComputeHandle buffer);
void clearRandomWriteTargets();
// -1 when no slot is set.
int32_t getRandomWriteHighestIndex();

// ---- resolve textures ----
// Single-sampled textures that multisampled surfaces are resolved into before they are read or copied,
// kept by size, render-texture format and colour space: eight of them, the least recently used one made
// anew for a ninth key.
struct D3D11ResolveTexture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = -1;
    uint8_t sRGB = 0;
    host::ComHolder<host::ID3D11Texture2D> texture;
    host::ComHolder<host::ID3D11ShaderResourceView> shaderView;
    uint32_t lastUse = 0;
};
inline constexpr int32_t kD3D11ResolveTextureCount = 8;

class D3D11ResolveCache {
public:
    D3D11ResolveCache() = default;
    ~D3D11ResolveCache();
    D3D11ResolveCache(const D3D11ResolveCache&) = delete;
    D3D11ResolveCache& operator=(const D3D11ResolveCache&) = delete;

    // The entry of the four keys (stamped as used), else the first empty one or the oldest made for them
    // (shader-resource bind, plus render target at 9.x, typeless format; the view in the format's colour
    // space at 10.0 and above). Null when the texture or its view cannot be made.
    const D3D11ResolveTexture* acquire(int32_t width, int32_t height, int32_t format, bool sRGB);
    void releaseAll();
    const D3D11ResolveTexture& entry(int32_t index) const { return m_entries[index]; }

private:
    D3D11ResolveTexture m_entries[kD3D11ResolveTextureCount];
    uint32_t m_stamp = 0;
};

} // namespace vireo
