/*
 * Creates the textures and views of colour and depth surfaces, binds them as render targets and
 * keeps a small cache of textures to resolve into. The last binding is remembered in one shared
 * record, which lets a repeated request be skipped, a rebind be replayed and a surface be detached
 * before it is deleted. Random-write slots are held in a second record and turn into access views
 * when targets are bound. Placeholder handles for the back buffer are stored as given and
 * translated to real surfaces at binding time. The state is global and has no locking here.
 */
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>
#include <cstdio>

namespace vireo {

using namespace host;

namespace {

// Fills the level column of rows that are no render format of their own: the two defaults and the
// four unknown ones at the end.
constexpr int32_t kTargetsNeverRendered = 99;

// Indexed by the engine's format number. The columns are the linear format, the sRGB format, the
// typeless format for the resource and a feature level. Where DXGI has no sRGB variant the linear
// format is repeated. Rows 1 and 3 are depth formats and typeless throughout, so their views take
// a format from surfaceViewFormat instead.
constexpr D3D11RenderTextureFormatRow kTargetsFormatRows[21] = {
    {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_TYPELESS,
     kD3D11Level91},
    {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24G8_TYPELESS, kD3D11Level100},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_TYPELESS,
     kD3D11Level93},
    {DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R16_TYPELESS, kD3D11Level100},
    {DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B5G6R5_UNORM, kD3D11Level100},
    {DXGI_FORMAT_B4G4R4A4_UNORM, DXGI_FORMAT_B4G4R4A4_UNORM, DXGI_FORMAT_B4G4R4A4_UNORM, kD3D11Level100},
    {DXGI_FORMAT_B5G5R5A1_UNORM, DXGI_FORMAT_B5G5R5A1_UNORM, DXGI_FORMAT_B5G5R5A1_UNORM, kD3D11Level100},
    // 7, the default colour format, and 9, the default high-range one, stand for 0 and 2.
    {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_TYPELESS,
     kTargetsNeverRendered},
    {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R10G10B10A2_TYPELESS,
     kD3D11Level100},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_TYPELESS,
     kTargetsNeverRendered},
    {DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_R16G16B16A16_TYPELESS,
     kD3D11Level100},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_TYPELESS,
     kD3D11Level100},
    {DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32_TYPELESS, kD3D11Level100},
    {DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16_TYPELESS, kD3D11Level100},
    {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_TYPELESS, kD3D11Level100},
    {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16_TYPELESS, kD3D11Level93},
    {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_TYPELESS, kD3D11Level93},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kTargetsNeverRendered},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kTargetsNeverRendered},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kTargetsNeverRendered},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kTargetsNeverRendered},
};

// What the last binding bound: the requested colours and depth (placeholders as given), and the surfaces
// that stood behind them.
struct TargetsBinding {
    // -1 means that nothing was bound yet, as opposed to 0, a binding without colours. No clamped
    // request can equal it, so the first binding is never skipped.
    int32_t count = -1;
    RenderSurfaceHandle colors[kMaxColorSurfaces] = {};
    RenderSurfaceHandle depth = nullptr;
    int32_t mipLevel = 0;
    // -1 stands for no particular face; the view lookup then uses face 0.
    int32_t face = -1;
    uint8_t sRGB = 0;
    ID3D11RenderTargetView* firstView = nullptr;
    // Plain pointers that own nothing. deleteD3D11Surface has to clear them before the surface
    // goes away.
    D3D11ColorSurface* currentColor = nullptr;
    D3D11DepthSurface* currentDepth = nullptr;
    ID3D11DepthStencilView* depthView = nullptr;
};

TargetsBinding g_targetsBinding;

// The random-write slots: the highest one in use (-1 none) and per slot a render texture's texture id or
// a program buffer's id (at most one of the two).
struct TargetsRandomWrite {
    // Rises with the slots that are set and falls back only when clearRandomWriteTargets resets
    // the whole record.
    int32_t highest = -1;
    TextureId textures[kD3D11RandomWriteSlots] = {};
    ComputeHandle buffers[kD3D11RandomWriteSlots] = {};
};

TargetsRandomWrite g_targetsRandomWrite;
// Whether the last binding bound access views.
bool g_targetsAccessBound = false;

// The slot's access view: the texture record's extra view, else the program buffer's (null: none).
ID3D11UnorderedAccessView* targetsAccessView(int32_t slot, D3D11GraphicsDevice* device) {
    const TargetsRandomWrite& slots = g_targetsRandomWrite;
    if (slots.textures[slot] != 0) {
        // The record is looked up at each use because only the id is stored. A texture that is
        // gone, or whose extra view is of another kind, does not count as an access view.
        const D3D11TextureRecord* record = findD3D11TextureRecord(slots.textures[slot]);
        if (record != nullptr && record->extraView != nullptr &&
            record->extraView->objectKind() == D3D11ObjectKind::UnorderedAccessView) {
            return static_cast<ID3D11UnorderedAccessView*>(record->extraView);
        }
    }
    if (slots.buffers[slot] != 0 && device != nullptr) {
        if (const D3D11ProgramBuffer* buffer =
                device->getComputeObjects().findProgramBuffer(slots.buffers[slot])) {
            return buffer->accessView;
        }
    }
    return nullptr;
}

// Binds colours, depth and access views in one call. Access views share their slot numbers with
// the colour outputs, so the random-write slots below colorCount are taken by colours and left
// out.
void targetsSetViews(ID3D11DeviceContext* context, D3D11GraphicsDevice* device, int32_t colorCount,
                     ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depthView) {
    const int32_t highest = g_targetsRandomWrite.highest;
    // With no slot in use, highest is -1 and this branch is taken even for zero colours.
    if (highest < colorCount) {
        if (g_targetsAccessBound) {
            // A plain binding keeps the access views bound before: these targets have none.
            context->OMSetRenderTargetsAndUnorderedAccessViews(static_cast<uint32_t>(colorCount), views,
                                                               depthView, static_cast<UINT>(colorCount), 0,
                                                               nullptr, nullptr);
            g_targetsAccessBound = false;
        } else {
            context->OMSetRenderTargets(static_cast<uint32_t>(colorCount), views, depthView);
        }
        return;
    }
    g_targetsAccessBound = true;
    ID3D11UnorderedAccessView* access[kD3D11RandomWriteSlots] = {};
    // Initial counts of zero, not -1, reset the hidden counters of append and counter buffers at
    // each such binding.
    const UINT counts[kD3D11RandomWriteSlots] = {};
    // With one colour and highest 2, slots 1 and 2 go to access[0] and access[1], and the call
    // below gets start slot 1 and count 2. A slot in between that was not set stays null.
    for (int32_t slot = colorCount; slot <= highest; ++slot) {
        access[slot - colorCount] = targetsAccessView(slot, device);
    }
    context->OMSetRenderTargetsAndUnorderedAccessViews(
        static_cast<uint32_t>(colorCount), views, depthView, static_cast<UINT>(colorCount),
        static_cast<UINT>(highest - colorCount + 1), access, counts);
}

int32_t targetsLevel() {
    return getD3D11Caps().featureLevel;
}

// Tells the 9.x feature levels apart, where the code uses typed resources, linear views and fewer
// mips.
bool targetsIs9x() {
    return targetsLevel() <= kD3D11Level93;
}

void targetsName(ID3D11DeviceChild* object, const char* kind, int32_t width, int32_t height) {
    // snprintf cuts a longer name off at the buffer's size, which matters little for a debugging
    // aid.
    char text[96];
    std::snprintf(text, sizeof(text), "%s %dx%d", kind, width, height);
    setDebugObjectName(object, String(text));
}

// Makes a volume, or a 2D texture that has six slices for a cube. A failure is reported here and
// gives null, so callers only need to pass it on.
ComHolder<ID3D11Resource> targetsCreateTexture(DXGI_FORMAT format, int32_t samples, int32_t width,
                                               int32_t height, int32_t depth, int32_t mips,
                                               uint32_t bindFlags, int32_t dimension) {
    ID3D11Device* device = getD3D11Device();
    if (dimension == kD3D11SurfaceDimension3D) {
        D3D11_TEXTURE3D_DESC description{};
        description.Width = static_cast<uint32_t>(width);
        description.Height = static_cast<uint32_t>(height);
        description.Depth = static_cast<uint32_t>(depth);
        description.MipLevels = targetsIs9x() ? 1 : static_cast<uint32_t>(mips);
        description.Format = format;
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = bindFlags;
        description.MiscFlags = mips >= 2 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0;
        ComHolder<ID3D11Texture3D> texture;
        const HRESULT result = device->CreateTexture3D(&description, nullptr, texture.put());
        if (FAILED(result)) {
            reportD3D11CreationFailure("Direct3D 11: a %dx%dx%d render texture could not be made (%s)\n",
                                       width, height, depth, d3d11ResultName(result));
            return nullptr;
        }
        targetsName(texture, "render volume", width, height);
        return texture;
    }
    const bool cube = dimension == kD3D11SurfaceDimensionCube;
    const int32_t levels = cube && targetsIs9x() ? 1 : mips;
    // The sample count can come out lower than asked. It is not returned; the callers repeat the
    // same query to store the real count in the surface.
    const int32_t supported = highestSupportedSampleCount(samples, format);
    if (supported != samples) {
        char text[128];
        std::snprintf(text, sizeof(text), "A %dx%d render surface takes %d samples in place of %d", width,
                      height, supported, samples);
        VIREO_REPORT_WARNING(text);
    }
    D3D11_TEXTURE2D_DESC description{};
    description.Width = static_cast<uint32_t>(width);
    description.Height = static_cast<uint32_t>(height);
    description.MipLevels = static_cast<uint32_t>(levels);
    description.ArraySize = cube ? 6 : 1;
    description.Format = format;
    description.SampleDesc.Count = static_cast<uint32_t>(supported);
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = bindFlags;
    // GenerateMips, which targetsBind calls when a surface is left, works only on textures made
    // with the generate-mips flag.
    description.MiscFlags =
        (cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0) | (levels >= 2 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0);
    ComHolder<ID3D11Texture2D> texture;
    const HRESULT result = device->CreateTexture2D(&description, nullptr, texture.put());
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: a %dx%d render texture could not be made (%s)\n", width,
                                   height, d3d11ResultName(result));
        return nullptr;
    }
    targetsName(texture, "render texture", width, height);
    return texture;
}

void targetsTrack(ID3D11Resource* texture, int32_t width, int32_t height, int32_t depth, DXGI_FORMAT format,
                  int32_t samples) {
    // An estimate of the base level's size for memory tracking. At 1920x1080 with 4 samples and 32
    // bits it is 1920 * 1080 * 4 * 32 / 8 = 33177600 bytes. The lower bounds keep a zero sample
    // count or an unknown format from making the product zero.
    const size_t bytes =
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth) *
        static_cast<size_t>(std::max(1, samples)) *
        static_cast<size_t>(std::max(8, dxgiFormatBitsPerPixel(static_cast<int32_t>(format)))) / 8;
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(texture), bytes,
                            nullptr, __FILE__, __LINE__);
}

// Makes one render-target view and appends it to the surface under key, the number targetsBind
// later searches for. When creation fails, nothing is appended.
bool targetsAddView(D3D11ColorSurface& surface, uint32_t key, DXGI_FORMAT format, int32_t mip, int32_t face) {
    D3D11_RENDER_TARGET_VIEW_DESC description{};
    description.Format = format;
    const bool multisampled = surface.sampleCount > 1;
    if (surface.dimension == kD3D11SurfaceDimension3D) {
        description.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE3D;
        description.Texture3D.MipSlice = 0;
        description.Texture3D.FirstWSlice = 0;
        // One view spans the whole depth of the volume, so a shader picks the slice to draw into.
        description.Texture3D.WSize = static_cast<uint32_t>(surface.depth);
    } else if (surface.dimension == kD3D11SurfaceDimensionCube) {
        description.ViewDimension =
            multisampled ? D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY : D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
        description.Texture2DArray.MipSlice = static_cast<uint32_t>(mip);
        description.Texture2DArray.FirstArraySlice = static_cast<uint32_t>(face);
        description.Texture2DArray.ArraySize = 1;
    } else {
        description.ViewDimension =
            multisampled ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
        description.Texture2D.MipSlice = static_cast<uint32_t>(mip);
    }
    ComHolder<ID3D11RenderTargetView> view;
    if (FAILED(getD3D11Device()->CreateRenderTargetView(surface.texture, &description, view.put()))) {
        return false;
    }
    targetsName(view, "render target view", surface.width, surface.height);
    D3D11RenderTargetViewEntry entry;
    entry.flags = key;
    entry.view = std::move(view);
    surface.views.push_back(std::move(entry));
    return true;
}

// Both colour spaces' views of every mip (and face) the surface renders into.
bool targetsCreateViews(D3D11ColorSurface& surface, int32_t mips) {
    const D3D11RenderTextureFormatRow& row = d3d11RenderTextureFormatRow(surface.format);
    const bool sRGBSurface = (surface.flags & kD3D11SurfaceSRGB) != 0 && !targetsIs9x();
    // The view that matches the surface's own flag is stored under the plain key, the opposite one
    // with the colour-space bit added.
    const DXGI_FORMAT own = sRGBSurface ? row.sRGBFormat : row.linearFormat;
    // The 9.x levels get linear views under both keys, so a lookup with the colour-space bit set
    // still finds one.
    const DXGI_FORMAT other =
        targetsIs9x() ? row.linearFormat : (sRGBSurface ? row.linearFormat : row.sRGBFormat);
    const bool volume = surface.dimension == kD3D11SurfaceDimension3D;
    // Volumes are rendered at the top level only, and a surface that generates its mips has the
    // lower levels filled from the top one, so neither needs views of them.
    const int32_t viewMips = (volume || (surface.flags & kD3D11SurfaceGeneratesMips) != 0) ? 1 : mips;
    const int32_t faces = surface.dimension == kD3D11SurfaceDimensionCube ? 6 : 1;
    for (int32_t mip = 0; mip < viewMips; ++mip) {
        for (int32_t face = 0; face < faces; ++face) {
            // The face takes the low four bits and the mip the bits above: mip 2 and face 3 give 2
            // * 16 + 3 = 35. targetsBind has to build its keys the same way.
            const uint32_t key = static_cast<uint32_t>(mip) << 4 | static_cast<uint32_t>(face);
            if (!targetsAddView(surface, key, own, mip, face) ||
                !targetsAddView(surface, key | kD3D11ViewOtherColorSpace, other, mip, face)) {
                return false;
            }
        }
    }
    return true;
}

// Makes the view that shaders sample and, for a surface with several mips, a second one in linear
// format. targetsBind uses the second to generate the mips.
bool targetsCreateShaderViews(D3D11ColorSurface& surface, int32_t mips) {
    D3D11_SHADER_RESOURCE_VIEW_DESC description{};
    description.Format =
        surfaceViewFormat(surface.format, (surface.flags & kD3D11SurfaceSRGB) != 0 && !targetsIs9x());
    const bool multisampled = surface.sampleCount > 1;
    if (surface.dimension == kD3D11SurfaceDimension3D) {
        description.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        description.Texture3D.MostDetailedMip = 0;
        description.Texture3D.MipLevels = static_cast<uint32_t>(mips);
    } else if (surface.dimension == kD3D11SurfaceDimensionCube) {
        description.ViewDimension =
            multisampled ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURECUBE;
        description.TextureCube.MostDetailedMip = 0;
        description.TextureCube.MipLevels = static_cast<uint32_t>(mips);
    } else {
        description.ViewDimension =
            multisampled ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        description.Texture2D.MostDetailedMip = 0;
        description.Texture2D.MipLevels = static_cast<uint32_t>(mips);
    }
    ID3D11Device* device = getD3D11Device();
    if (FAILED(device->CreateShaderResourceView(surface.texture, &description, surface.shaderView.put()))) {
        // Leaves the surface with a null view; the caller then releases whatever was made before.
        surface.shaderView = nullptr;
        return false;
    }
    targetsName(surface.shaderView, "render texture view", surface.width, surface.height);
    if (mips > 1) {
        description.Format = surfaceViewFormat(surface.format, false);
        if (FAILED(device->CreateShaderResourceView(surface.texture, &description,
                                                    surface.linearShaderView.put()))) {
            surface.linearShaderView = nullptr;
            return false;
        }
    }
    return true;
}

bool targetsCreateAccessView(D3D11ColorSurface& surface) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC description{};
    // An access view cannot have an sRGB format, so the linear one is taken whatever the surface's
    // flag says.
    description.Format = surfaceViewFormat(surface.format, false);
    if (surface.dimension == kD3D11SurfaceDimension3D) {
        description.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
        description.Texture3D.MipSlice = 0;
        description.Texture3D.FirstWSlice = 0;
        description.Texture3D.WSize = static_cast<uint32_t>(surface.depth);
    } else {
        description.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        description.Texture2D.MipSlice = 0;
    }
    if (FAILED(getD3D11Device()->CreateUnorderedAccessView(surface.texture, &description,
                                                           surface.accessView.put()))) {
        surface.accessView = nullptr;
        return false;
    }
    return true;
}

// The colour surface that stands behind a requested one: the current eye's for the placeholder.
D3D11ColorSurface* targetsRealColor(RenderSurfaceHandle surface) {
    // Null is a valid request for an empty slot and is passed through. Other handles are cast
    // without a check, so they have to be colour surfaces.
    if (surface == nullptr) {
        return nullptr;
    }
    if (surface == getD3D11BackBufferColorRecord()) {
        return getEngineColorSurface(0);
    }
    return static_cast<D3D11ColorSurface*>(surface);
}

// The back buffer: its placeholder record or the real surface of an eye that stands behind it.
bool targetsIsBackBuffer(RenderSurfaceHandle surface) {
    if (surface == getD3D11BackBufferColorRecord()) {
        return true;
    }
    for (int32_t eye = 0; eye < kD3D11EyeCount; ++eye) {
        if (surface == getEngineColorSurface(eye)) {
            return true;
        }
    }
    return false;
}

D3D11DepthSurface* targetsRealDepth(RenderSurfaceHandle surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    // The placeholder depth record has no objects that could be bound; the runtime's own depth
    // surface takes its place.
    if (surface == getD3D11BackBufferDepthRecord()) {
        return &getD3D11Runtime().depthSurface[0];
    }
    return static_cast<D3D11DepthSurface*>(surface);
}

// Compares a request with the last binding by its handles, not by the surfaces behind them. A
// change of the surface behind a placeholder therefore goes unnoticed here;
// rebindD3D11RenderTargets or forgetD3D11RenderTargetBinding gets past the test. The count must be
// clamped already, as it indexes the stored array.
bool targetsSame(int32_t count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                 int32_t mipLevel, int32_t face, bool sRGB) {
    const TargetsBinding& bound = g_targetsBinding;
    if (bound.count != count || bound.depth != depth || bound.mipLevel != mipLevel || bound.face != face ||
        (bound.sRGB != 0) != sRGB) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (bound.colors[i] != colors[i]) {
            return false;
        }
    }
    return true;
}

void targetsReportSize(RenderSurfaceHandle first, int32_t* outWidth, int32_t* outHeight) {
    D3D11ColorSurface* surface = targetsRealColor(first);
    if (surface == nullptr) {
        // Without a first colour the outputs keep the caller's values.
        return;
    }
    if (outWidth != nullptr) {
        *outWidth = surface->width;
    }
    if (outHeight != nullptr) {
        *outHeight = surface->height;
    }
}

// Does the actual binding without comparing it to the last one: looks up the views, takes the
// textures off the shader slots, sets the outputs, generates the mips of the surface just left and
// then rewrites the record. bindD3D11RenderTargets and rebindD3D11RenderTargets both end here.
bool targetsBind(int32_t count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                 int32_t mipLevel, int32_t face, bool sRGB, int32_t* outWidth, int32_t* outHeight) {
    ID3D11DeviceContext* context = getImmediateContext();
    TargetsBinding& bound = g_targetsBinding;
    GraphicsDevice* real = getRealGraphicsDevice();
    // Null when the real device is missing or of another type; the steps that need it are then
    // skipped.
    auto* device = dynamic_cast<D3D11GraphicsDevice*>(real);
    const int32_t colorCount = std::clamp(count, 0, kMaxColorSurfaces);
    // A change counts in the frame's statistics unless it goes back to the back buffer.
    if (real != nullptr && (colorCount == 0 || !targetsIsBackBuffer(colors[0]))) {
        real->countRenderTargetChange();
    }
    D3D11DepthSurface* realDepth = targetsRealDepth(depth);
    ID3D11RenderTargetView* views[kMaxColorSurfaces] = {};
    D3D11ColorSurface* first = colorCount > 0 ? targetsRealColor(colors[0]) : nullptr;
    // Keeps the face within the 0 to 5 that targetsCreateViews makes keys for.
    const int32_t viewFace = face < 0 ? 0 : std::min(face, 5);
    for (int32_t i = 0; i < colorCount; ++i) {
        D3D11ColorSurface* surface = targetsRealColor(colors[i]);
        if (surface == nullptr) {
            // The slot keeps a null view, so the colours after it stay at their own index.
            continue;
        }
        if (device != nullptr && surface->textureId != 0) {
            // A texture cannot be shader input and render target at once. The runtime would drop
            // the input view by itself, but the device's record of its bound textures would not
            // hear of it.
            device->unbindTextureEverywhere(surface->textureId);
        }
        const bool surfaceSRGB = (surface->flags & kD3D11SurfaceSRGB) != 0;
        // The colour-space bit is set when the wanted write mode differs from the surface's own.
        // At mip 1 and face 0 an sRGB surface gives key 16 with sRGB writes on, and 16 plus that
        // bit with them off.
        const uint32_t key = static_cast<uint32_t>(mipLevel) << 4 |
                             (sRGB != surfaceSRGB ? kD3D11ViewOtherColorSpace : 0) |
                             static_cast<uint32_t>(viewFace);
        views[i] = surface->findView(key);
    }
    if (device != nullptr && realDepth != nullptr && realDepth->textureId != 0) {
        device->unbindTextureEverywhere(realDepth->textureId);
    }
    ID3D11DepthStencilView* depthView = realDepth != nullptr ? realDepth->depthView : nullptr;
    // Has to come before GenerateMips below, so that the surface left behind is no longer an
    // output while its mips are read and written.
    targetsSetViews(context, device, colorCount, views, depthView);
    D3D11ColorSurface* previous = bound.currentColor;
    // Mips are made once rendering into the surface has ended, which is when another first colour
    // takes over. linearShaderView exists only for surfaces with more than one mip.
    if (previous != nullptr && previous != first && (previous->flags & kD3D11SurfaceMipmapped) != 0 &&
        (previous->flags & kD3D11SurfaceGeneratesMips) != 0 && previous->linearShaderView != nullptr) {
        context->GenerateMips(previous->linearShaderView);
    }
    bound.firstView = views[0];
    bound.currentColor = first;
    bound.currentDepth = realDepth;
    bound.depthView = depthView;
    bound.count = colorCount;
    // Slots past the count are cleared too; a stale handle there would make deleteD3D11Surface
    // take an unbound surface for a bound one.
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        bound.colors[i] = i < colorCount ? colors[i] : nullptr;
    }
    bound.depth = depth;
    bound.mipLevel = mipLevel;
    bound.face = face;
    bound.sRGB = sRGB ? 1 : 0;
    // Reports the size of the mip being rendered: 1024 wide at mip 3 gives 128, and 5 wide at mip
    // 3 would shift to 0 and is raised to 1.
    if (first != nullptr) {
        if (outWidth != nullptr) {
            *outWidth = std::max(1, first->width >> mipLevel);
        }
        if (outHeight != nullptr) {
            *outHeight = std::max(1, first->height >> mipLevel);
        }
    }
    return true;
}

} // namespace

const D3D11RenderTextureFormatRow& d3d11RenderTextureFormatRow(int32_t format) {
    // A number outside the table gets row 0, the plain 8-bit colour format, so the reference
    // returned is always valid.
    return kTargetsFormatRows[format >= 0 && format < 21 ? format : 0];
}

bool isD3D11DepthRenderTextureFormat(int32_t format) {
    return format == 1 || format == 3;
}

DXGI_FORMAT surfaceTextureFormat(int32_t format, bool sRGB) {
    const D3D11RenderTextureFormatRow& row = d3d11RenderTextureFormatRow(format);
    return sRGB ? row.sRGBFormat : row.linearFormat;
}

// The format a shader reads a surface through. A depth texture is typeless and needs a readable
// format of its own: format 1 exposes the 24 depth bits and leaves the stencil out, format 3 reads
// as 16-bit normalized.
DXGI_FORMAT surfaceViewFormat(int32_t format, bool sRGB) {
    if (format == 1) {
        return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    }
    if (format == 3) {
        return DXGI_FORMAT_R16_UNORM;
    }
    return surfaceTextureFormat(format, sRGB);
}

// Halves the count until the device supports it for the format: a request for 8 tries 8, 4 and 2
// and ends at 1, which is not queried. Zero, a negative count or a missing device also give 1.
int32_t highestSupportedSampleCount(int32_t samples, DXGI_FORMAT format) {
    ID3D11Device* device = getD3D11Device();
    int32_t count = samples;
    while (count > 1) {
        uint32_t levels = 0;
        // The query can succeed and still report zero quality levels, which means the count is not
        // supported, so both are tested.
        if (device != nullptr &&
            SUCCEEDED(device->CheckMultisampleQualityLevels(format, static_cast<uint32_t>(count), &levels)) &&
            levels > 0) {
            break;
        }
        count /= 2;
    }
    return count < 1 ? 1 : count;
}

// Builds or rebuilds the native objects from the surface's description. The old views are released
// first, so it can be run again on a surface in use. On failure the new objects are released and
// false is returned.
bool createD3D11ColorSurfaceObjects(D3D11ColorSurface& surface) {
    surface.releaseViews();
    const bool depthFormat = isD3D11DepthRenderTextureFormat(surface.format);
    const bool randomWrite =
        (surface.flags & kD3D11SurfaceRandomWrite) != 0 && targetsLevel() >= kD3D11Level110;
    // A colour surface with a depth format gets no render-target binding, and so no render-target
    // views below; shaders can still read it if it has a texture id.
    uint32_t bindFlags = depthFormat ? 0 : D3D11_BIND_RENDER_TARGET;
    bindFlags |= surface.textureId != 0 ? D3D11_BIND_SHADER_RESOURCE : 0;
    bindFlags |= randomWrite ? D3D11_BIND_UNORDERED_ACCESS : 0;
    const int32_t mips = (surface.flags & kD3D11SurfaceMipmapped) != 0 && !depthFormat
                             ? computeMipCount(surface.width, surface.height, surface.depth)
                             : 1;
    // Nothing would ever be bound, so no texture is made, and that counts as success.
    if (bindFlags == 0) {
        return true;
    }
    const D3D11RenderTextureFormatRow& row = d3d11RenderTextureFormatRow(surface.format);
    // A typeless resource lets linear and sRGB views share one texture. The 9.x levels take the
    // typed linear format.
    const DXGI_FORMAT resourceFormat = targetsIs9x() ? row.linearFormat : row.typelessFormat;
    surface.texture = targetsCreateTexture(resourceFormat, surface.sampleCount, surface.width, surface.height,
                                           surface.depth, mips, bindFlags, surface.dimension);
    if (surface.texture == nullptr) {
        return false;
    }
    // Repeats the query targetsCreateTexture made, with the same arguments, so the views below and
    // the later resolve decisions see the count the texture really has.
    surface.sampleCount = highestSupportedSampleCount(surface.sampleCount, resourceFormat);
    targetsTrack(surface.texture, surface.width, surface.height, surface.depth, resourceFormat,
                 surface.sampleCount);
    // The order counts on short-circuiting: once a step fails the later ones are not tried, and
    // steps the surface has no use for pass as done.
    const bool made = (depthFormat || targetsCreateViews(surface, mips)) &&
                      (surface.textureId == 0 || targetsCreateShaderViews(surface, mips)) &&
                      (!randomWrite || targetsCreateAccessView(surface));
    if (!made) {
        reportD3D11CreationFailure("Direct3D 11: the views of a %dx%d render texture could not be made\n",
                                   surface.width, surface.height);
        surface.releaseViews();
        return false;
    }
    if (surface.textureId != 0) {
        // Puts the texture and its views under the texture id, through which targetsAccessView and
        // the grab find them. It comes last, so a half-made surface is not registered.
        adoptTexture(surface.textureId, surface.texture, surface.shaderView, surface.accessView, true);
    }
    return true;
}

// Makes a depth surface's texture, its depth view and, where the level allows, a view for
// sampling. The format none succeeds without objects. On failure whatever was made is released
// again.
bool createD3D11DepthSurfaceObjects(D3D11DepthSurface& surface) {
    surface.releaseObjects();
    surface.needsRecreation = 0;
    if (surface.depthFormat == kD3D11DepthNone) {
        return true;
    }
    const bool sampleable = targetsLevel() >= kD3D11Level100 || getD3D11Caps().depthTexturesAt9x != 0;
    // Three related formats are needed: one for the resource, one for the depth view and one for
    // the shader view. The defaults are the 16-bit set, which shadow maps keep even if 24 bits
    // were asked for.
    DXGI_FORMAT resourceFormat = DXGI_FORMAT_R16_TYPELESS;
    DXGI_FORMAT depthFormat = DXGI_FORMAT_D16_UNORM;
    DXGI_FORMAT viewFormat = DXGI_FORMAT_R16_UNORM;
    if ((surface.flags & kD3D11SurfaceShadowDepth) == 0 && surface.depthFormat == kD3D11Depth24Stencil8) {
        // A typeless resource can carry both a depth and a shader view; if the device cannot
        // sample depth, the typed format is enough.
        resourceFormat = sampleable ? DXGI_FORMAT_R24G8_TYPELESS : DXGI_FORMAT_D24_UNORM_S8_UINT;
        depthFormat = DXGI_FORMAT_D24_UNORM_S8_UINT;
        viewFormat = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    } else if ((surface.flags & kD3D11SurfaceShadowDepth) == 0 && !sampleable) {
        resourceFormat = DXGI_FORMAT_D16_UNORM;
    }
    if (surface.dimension != kD3D11SurfaceDimensionCube || targetsLevel() < kD3D11Level101) {
        surface.dimension = kD3D11SurfaceDimension2D;
    }
    // The flag that leaves the depth binding out takes effect only below level 11.0.
    const bool boundAsDepth =
        (surface.flags & kD3D11SurfaceDepthUnbound) == 0 || targetsLevel() >= kD3D11Level110;
    const bool sampled = surface.textureId != 0 && sampleable;
    const uint32_t bindFlags =
        (boundAsDepth ? D3D11_BIND_DEPTH_STENCIL : 0) | (sampled ? D3D11_BIND_SHADER_RESOURCE : 0);
    if (bindFlags == 0) {
        return true;
    }
    surface.texture = targetsCreateTexture(resourceFormat, surface.sampleCount, surface.width, surface.height,
                                           1, 1, bindFlags, kD3D11SurfaceDimension2D);
    if (surface.texture == nullptr) {
        return false;
    }
    // The view dimensions below depend on this corrected count: a multisampled view on a texture
    // that fell back to one sample would be refused.
    surface.sampleCount = highestSupportedSampleCount(surface.sampleCount, resourceFormat);
    targetsTrack(surface.texture, surface.width, surface.height, 1, resourceFormat, surface.sampleCount);
    ID3D11Device* device = getD3D11Device();
    if (boundAsDepth) {
        D3D11_DEPTH_STENCIL_VIEW_DESC description{};
        description.Format = depthFormat;
        description.ViewDimension =
            surface.sampleCount > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
        if (FAILED(device->CreateDepthStencilView(surface.texture, &description, surface.depthView.put()))) {
            reportD3D11CreationFailure("Direct3D 11: the depth view of a %dx%d surface could not be made\n",
                                       surface.width, surface.height);
            surface.depthView = nullptr;
            surface.releaseObjects();
            return false;
        }
        targetsName(surface.depthView, "depth view", surface.width, surface.height);
    }
    if (sampled) {
        D3D11_SHADER_RESOURCE_VIEW_DESC description{};
        description.Format = viewFormat;
        description.ViewDimension =
            surface.sampleCount > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        description.Texture2D.MostDetailedMip = 0;
        description.Texture2D.MipLevels = 1;
        if (FAILED(
                device->CreateShaderResourceView(surface.texture, &description, surface.shaderView.put()))) {
            surface.shaderView = nullptr;
            surface.releaseObjects();
            return false;
        }
        // Sampled under its texture id (a shadow map with comparison sampling).
        adoptTexture(surface.textureId, surface.texture, surface.shaderView, nullptr,
                     (surface.flags & kD3D11SurfaceShadowDepth) != 0);
    }
    surface.created = 1;
    return true;
}

// Returns true only when a binding was made. False means that there is no context or that the same
// targets are bound already, so it is not an error by itself.
bool bindD3D11RenderTargets(int32_t count, RenderSurfaceHandle const* colors, RenderSurfaceHandle depth,
                            int32_t mipLevel, int32_t face, int32_t* outWidth, int32_t* outHeight) {
    if (getImmediateContext() == nullptr) {
        return false;
    }
    GraphicsDevice* real = getRealGraphicsDevice();
    // The write mode is part of the comparison: the same surfaces with another mode need other
    // views.
    const bool sRGB = real != nullptr && real->getSRGBWrite();
    const int32_t colorCount = std::clamp(count, 0, kMaxColorSurfaces);
    if (targetsSame(colorCount, colors, depth, mipLevel, face, sRGB)) {
        // An unchanged binding still reports the first colour's size, but not for the back-buffer
        // placeholder, where the caller's values stay.
        if (colorCount > 0 && colors[0] != getD3D11BackBufferColorRecord()) {
            targetsReportSize(colors[0], outWidth, outHeight);
        }
        return false;
    }
    return targetsBind(colorCount, colors, depth, mipLevel, face, sRGB, outWidth, outHeight);
}

// Replays the last request even though nothing in it changed, which picks up a new sRGB write
// mode, changed random-write slots or another surface behind a placeholder. Before the first
// binding it does nothing.
void rebindD3D11RenderTargets() {
    if (getImmediateContext() == nullptr || g_targetsBinding.count < 0) {
        return;
    }
    GraphicsDevice* real = getRealGraphicsDevice();
    const bool sRGB = real != nullptr && real->getSRGBWrite();
    // A copy, because targetsBind rewrites the record while it still reads its arguments.
    RenderSurfaceHandle colors[kMaxColorSurfaces];
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        colors[i] = g_targetsBinding.colors[i];
    }
    targetsBind(g_targetsBinding.count, colors, g_targetsBinding.depth, g_targetsBinding.mipLevel,
                g_targetsBinding.face, sRGB, nullptr, nullptr);
}

RenderSurfaceHandle getD3D11BoundColor(int32_t index) {
    // The count of -1 before the first binding makes every index give null.
    return index >= 0 && index < g_targetsBinding.count ? g_targetsBinding.colors[index] : nullptr;
}

RenderSurfaceHandle getD3D11BoundDepth() {
    return g_targetsBinding.depth;
}

D3D11ColorSurface* getD3D11CurrentColor() {
    // The real surface, whereas getD3D11BoundColor returns the handle as requested, possibly a
    // placeholder.
    return g_targetsBinding.currentColor;
}

D3D11DepthSurface* getD3D11CurrentDepth() {
    return g_targetsBinding.currentDepth;
}

ID3D11RenderTargetView* getD3D11FirstTargetView() {
    return g_targetsBinding.firstView;
}

ID3D11DepthStencilView* getD3D11BoundDepthView() {
    return g_targetsBinding.depthView;
}

// Resets the record without touching the context. The next request then matches nothing and is
// bound in full.
void forgetD3D11RenderTargetBinding() {
    g_targetsBinding = TargetsBinding();
    g_targetsAccessBound = false;
}

// ---- random-write targets ----

namespace {

bool targetsRandomWriteSlotFits(int32_t index) {
    if (index >= 0 && index < kD3D11RandomWriteSlots) {
        return true;
    }
    char text[96];
    std::snprintf(text, sizeof(text), "Direct3D 11: random-write slot %d is not one of the %d slots", index,
                  kD3D11RandomWriteSlots);
    VIREO_REPORT_ERROR(text);
    return false;
}

} // namespace

// Stores the id only; no view is looked up or bound until the next target binding. An id of 0
// empties the slot but still raises the highest index.
void setRandomWriteTexture(int32_t index, TextureId texture) {
    if (!targetsRandomWriteSlotFits(index)) {
        return;
    }
    TargetsRandomWrite& slots = g_targetsRandomWrite;
    slots.highest = std::max(slots.highest, index);
    slots.textures[index] = texture;
    // A slot holds a texture or a buffer. Without this the buffer set earlier would come back as
    // soon as the texture has no access view.
    slots.buffers[index] = 0;
}

void setRandomWriteBuffer(int32_t index, ComputeHandle buffer) {
    if (!targetsRandomWriteSlotFits(index)) {
        return;
    }
    TargetsRandomWrite& slots = g_targetsRandomWrite;
    slots.highest = std::max(slots.highest, index);
    slots.buffers[index] = buffer;
    slots.textures[index] = 0;
}

void clearRandomWriteTargets() {
    // Remembered before the reset, so that a call with no slots set does not cost a rebind.
    const bool wereSet = g_targetsRandomWrite.highest != -1;
    g_targetsRandomWrite = TargetsRandomWrite();
    if (wereSet) {
        // Runs after the reset: the binding then finds no slots and takes the old access views off
        // the context.
        rebindD3D11RenderTargets();
    }
}

int32_t getRandomWriteHighestIndex() {
    return g_targetsRandomWrite.highest;
}

// ---- surface records ----

D3D11ColorSurface* newD3D11ColorSurface(TextureId texture, int32_t width, int32_t height, int32_t samples,
                                        int32_t depth, int32_t dimension, int32_t flags, int32_t format) {
    if (width <= 0 || height <= 0) {
        VIREO_REPORT_ERROR("Direct3D 11: a render surface needs a positive size");
        return nullptr;
    }
    auto* surface = VIREO_NEW(D3D11ColorSurface, kMemLabelGfxDevice);
    surface->textureId = texture;
    surface->width = width;
    surface->height = height;
    // The counts are raised to at least 1, since later code multiplies by them and passes them to
    // texture descriptions.
    surface->sampleCount = samples < 1 ? 1 : samples;
    surface->depth = depth < 1 ? 1 : depth;
    surface->dimension = dimension;
    surface->flags = flags;
    surface->format = format;
    // The native objects are made from the fields set above. If that fails the record is deleted
    // again, so a caller gets a complete surface or null.
    if (!createD3D11ColorSurfaceObjects(*surface)) {
        VIREO_DELETE(surface, kMemLabelGfxDevice);
        return nullptr;
    }
    return surface;
}

D3D11DepthSurface* newD3D11DepthSurface(TextureId texture, int32_t width, int32_t height, int32_t samples,
                                        int32_t dimension, int32_t depthFormat, int32_t flags) {
    if (width <= 0 || height <= 0) {
        VIREO_REPORT_ERROR("Direct3D 11: a render surface needs a positive size");
        return nullptr;
    }
    auto* surface = VIREO_NEW(D3D11DepthSurface, kMemLabelGfxDevice);
    surface->textureId = texture;
    surface->width = width;
    surface->height = height;
    surface->sampleCount = samples < 1 ? 1 : samples;
    surface->dimension = dimension;
    surface->depthFormat = depthFormat;
    surface->flags = flags;
    // As with colour surfaces, a failed creation leaves no record behind.
    if (!createD3D11DepthSurfaceObjects(*surface)) {
        VIREO_DELETE(surface, kMemLabelGfxDevice);
        return nullptr;
    }
    return surface;
}

// Deletes a surface and nulls the caller's handle; a null handle is accepted. A bound surface is
// detached first, since the binding record holds plain pointers to it.
void deleteD3D11Surface(RenderSurfaceHandle* handle) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    RenderSurface* surface = *handle;
    const TargetsBinding& bound = g_targetsBinding;
    // Both the requested handles and the real surfaces are compared, because a surface standing
    // behind a placeholder appears only among the real ones.
    bool isBound = bound.depth == surface || static_cast<RenderSurface*>(bound.currentColor) == surface ||
                   static_cast<RenderSurface*>(bound.currentDepth) == surface;
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        isBound = isBound || bound.colors[i] == surface;
    }
    GraphicsDevice* real = getRealGraphicsDevice();
    if (isBound) {
        VIREO_REPORT_ERROR(
            "Direct3D 11: a render surface is destroyed while it is bound; the back buffer is bound");
        if (real != nullptr) {
            RenderSurfaceHandle colors[1] = {getD3D11BackBufferColorRecord()};
            real->setRenderTargetsWithoutFlags(1, colors, getD3D11BackBufferDepthRecord(), 0, -1);
        }
        // True if no device could rebind, or if the surface being deleted itself stands behind the
        // back buffer. The record is then dropped, so that it does not keep a dangling pointer.
        if (g_targetsBinding.currentColor == surface || g_targetsBinding.currentDepth == surface) {
            forgetD3D11RenderTargetBinding();
        }
    }
    if (auto* device = dynamic_cast<D3D11GraphicsDevice*>(real);
        device != nullptr && surface->textureId != 0) {
        device->unbindTextureEverywhere(surface->textureId);
    }
    // The handle has the base type, so this field decides which type is deleted.
    if (surface->isColor != 0) {
        auto* color = static_cast<D3D11ColorSurface*>(surface);
        VIREO_DELETE(color, kMemLabelGfxDevice);
    } else {
        auto* depth = static_cast<D3D11DepthSurface*>(surface);
        VIREO_DELETE(depth, kMemLabelGfxDevice);
    }
    *handle = nullptr;
}

// ---- resolve textures ----

D3D11ResolveCache::~D3D11ResolveCache() {
    releaseAll();
}

// Empties all entries and resets their size, format and last use, so no later request can match
// them. The cache can be used again afterwards.
void D3D11ResolveCache::releaseAll() {
    for (D3D11ResolveTexture& entry : m_entries) {
        entry.shaderView = nullptr;
        entry.texture = nullptr;
        entry = D3D11ResolveTexture();
    }
}

// Returns a single-sample texture of the given size, format and colour space, from the cache if
// one matches. Otherwise an empty entry is filled, or the least recently used one replaced. The
// pointer stays the cache's, and a later call may refill its entry; null means that creation
// failed.
const D3D11ResolveTexture* D3D11ResolveCache::acquire(int32_t width, int32_t height, int32_t format,
                                                      bool sRGB) {
    // A counter raised by each call serves as the clock for the last use.
    const uint32_t stamp = ++m_stamp;
    D3D11ResolveTexture* chosen = nullptr;
    for (D3D11ResolveTexture& entry : m_entries) {
        if (entry.texture != nullptr && entry.width == width && entry.height == height &&
            entry.format == format && (entry.sRGB != 0) == sRGB) {
            entry.lastUse = stamp;
            return &entry;
        }
    }
    for (D3D11ResolveTexture& entry : m_entries) {
        if (entry.texture == nullptr) {
            chosen = &entry;
            break;
        }
    }
    // No entry is free: with last uses 7, 3 and 9 the one with 3 is dropped. It is emptied before
    // the new texture is made, so after a failure it stays free and can be taken by the next call.
    if (chosen == nullptr) {
        chosen = &m_entries[0];
        for (D3D11ResolveTexture& entry : m_entries) {
            if (entry.lastUse < chosen->lastUse) {
                chosen = &entry;
            }
        }
        chosen->shaderView = nullptr;
        chosen->texture = nullptr;
        *chosen = D3D11ResolveTexture();
    }
    ID3D11Device* device = getD3D11Device();
    if (device == nullptr) {
        return nullptr;
    }
    const D3D11RenderTextureFormatRow& row = d3d11RenderTextureFormatRow(format);
    D3D11_TEXTURE2D_DESC description{};
    description.Width = static_cast<uint32_t>(width);
    description.Height = static_cast<uint32_t>(height);
    description.MipLevels = 1;
    description.ArraySize = 1;
    // The same choice as for colour surfaces, so that the resolve's source and destination belong
    // to one format family.
    description.Format = targetsIs9x() ? row.linearFormat : row.typelessFormat;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    // The 9.x levels also get the render-target binding for a texture that is resolved into.
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE | (targetsIs9x() ? D3D11_BIND_RENDER_TARGET : 0);
    ComHolder<ID3D11Texture2D> texture;
    if (FAILED(device->CreateTexture2D(&description, nullptr, texture.put()))) {
        reportD3D11CreationFailure("Direct3D 11: a %dx%d resolve texture could not be made\n", width, height);
        return nullptr;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    // The resource is the same for both colour spaces; the view's format is what makes the sRGB
    // entry differ from the linear one.
    view.Format = surfaceViewFormat(format, sRGB && !targetsIs9x());
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipLevels = 1;
    ComHolder<ID3D11ShaderResourceView> shaderView;
    if (FAILED(device->CreateShaderResourceView(texture, &view, shaderView.put()))) {
        reportD3D11CreationFailure("Direct3D 11: the view of a %dx%d resolve texture could not be made\n",
                                   width, height);
        return nullptr;
    }
    targetsName(texture, "resolve texture", width, height);
    targetsName(shaderView, "resolve texture view", width, height);
    *chosen = D3D11ResolveTexture{
        width, height, format, static_cast<uint8_t>(sRGB ? 1 : 0), std::move(texture), std::move(shaderView),
        stamp};
    return chosen;
}

} // namespace vireo
