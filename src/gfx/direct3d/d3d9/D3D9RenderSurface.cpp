#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>

namespace vireo {

using namespace host;

namespace {

// The binding in force: the colour records and their count, the depth record, mip level and face, and
// the records that stand for the back buffer when its canonical records are bound.
struct SurfaceBinding {
    // Zero means that nothing is bound; bindRenderTargets refuses a count of zero, so the first
    // real request always differs from this state.
    int32_t colorCount = 0;
    // Borrowed pointers, compared by address and not owned here; a record has to leave this table
    // before it is freed.
    D3D9RenderSurface* colors[4] = {};
    D3D9RenderSurface* depth = nullptr;
    int32_t mipLevel = 0;
    int32_t cubeFace = 0;
    // The back-buffer records with real surfaces, adopted by bindRenderTargets when one is bound
    // first in line and used from then on whenever a canonical record is asked for.
    D3D9RenderSurface* colorSubstitute = nullptr;
    D3D9RenderSurface* depthSubstitute = nullptr;
};

SurfaceBinding g_surfaceBinding;
// While this is null, textures are left on their samplers when they become targets.
D3D9TextureUnbinder g_textureUnbinder = nullptr;

// Direct3D 9 does not support sampling a texture while it is being rendered to, so a record's
// texture leaves the samplers before its surface is set. Records without a texture id cannot be
// sampled by id and are skipped.
void surfaceUnbindTexture(const D3D9RenderSurface* record) {
    if (record != nullptr && record->textureId != 0 && g_textureUnbinder != nullptr) {
        g_textureUnbinder(record->textureId);
    }
}

// A render-texture format of one channel, which gets no mip chain.
bool surfaceSingleChannelFormat(D3DFORMAT format) {
    return format == D3DFMT_R32F || format == D3DFMT_R16F || format == D3DFMT_L8 || format == D3DFMT_A8 ||
           format == D3DFMT_L16;
}

void surfaceTrack(D3D9Unknown* object, int32_t width, int32_t height, D3DFORMAT format, const void* owner) {
    // Widening before the product keeps large surfaces from overflowing 32-bit arithmetic, and
    // dividing by 8 last keeps formats of less than a byte per pixel exact. A 1024 by 512 surface
    // at 32 bits counts as 2,097,152 bytes; mip levels and cube faces are not added.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                         static_cast<size_t>(d3d9FormatBitsPerPixel(format)) / 8;
    // The object's address is the key, so the release has to untrack with the same pointer before
    // letting the object go.
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(object), bytes,
                            owner, __FILE__, __LINE__);
}

// Both records are function statics, so their addresses stay fixed for the whole run and callers
// can recognise the back buffer by comparing pointers. They must never be passed to
// destroySurfaceRecord, which frees its argument.
D3D9RenderSurface* surfaceCanonical(bool color) {
    static D3D9RenderSurface colorRecord;
    static D3D9RenderSurface depthRecord;
    static bool made = false;
    if (!made) {
        for (D3D9RenderSurface* record : {&colorRecord, &depthRecord}) {
            record->sampleCount = 1;
            record->isBackBuffer = 1;
        }
        colorRecord.isColor = 1;
        colorRecord.dimension = kD3D9SurfaceDimension2D;
        made = true;
    }
    return color ? &colorRecord : &depthRecord;
}

void surfaceReportFailure(const char* message, HRESULT result) {
    VIREO_REPORT_DETAIL(message, d3d9ResultName(result), kDiagnosticError, 0);
    // A lost device's refusal is not a failure: its surfaces are made again after the reset.
    if (result != D3DERR_DEVICELOST) {
        noteGraphicsDeviceFailure(message);
    }
}

} // namespace

D3D9RenderSurface* getBackBufferColorRecord() {
    return surfaceCanonical(true);
}

D3D9RenderSurface* getBackBufferDepthRecord() {
    return surfaceCanonical(false);
}

D3DMULTISAMPLE_TYPE chooseMultisampleType(int32_t samples, D3DFORMAT format) {
    const D3D9Runtime& runtime = getD3D9Runtime();
    if (runtime.direct3D == nullptr) {
        return D3DMULTISAMPLE_NONE;
    }
    const D3D9ScreenServices& screen = getD3D9ScreenServices();
    const bool fullScreen = screen.isFullScreen != nullptr && screen.isFullScreen();
    // Counts down from the request to the first accepted type: if 4 samples are asked for and the
    // adapter takes only 2, then 4 and 3 are refused and 2 is returned. A request of zero or less
    // skips the loop and gives no multisampling. The fourth argument is the windowed flag, so
    // without a full-screen callback the check is made for a window.
    for (int32_t n = samples; n >= 1; --n) {
        const D3DMULTISAMPLE_TYPE type = d3d9MultisampleTypeFor(n);
        if (SUCCEEDED(runtime.direct3D->CheckDeviceMultiSampleType(
                runtime.adapterOrdinal, runtime.deviceType, format, fullScreen ? 0 : 1, type, nullptr))) {
            return type;
        }
    }
    return D3DMULTISAMPLE_NONE;
}

bool createNativeColorSurface(D3D9RenderSurface& record) {
    IDirect3DDevice9* device = getD3D9Device();
    if (device == nullptr) {
        return false;
    }
    D3DFORMAT format = d3dFormatForRenderTextureFormat(record.format);
    // Only a record that has an id and no texture yet takes this path; releasing a record clears
    // its texture, which lets the same record be built again here.
    if (record.textureId != 0 && record.nativeTexture == nullptr) {
        uint32_t levels = 1;
        uint32_t usage = D3DUSAGE_RENDERTARGET;
        if ((record.flags & kD3D9SurfaceWantsMips) != 0 && !surfaceSingleChannelFormat(format)) {
            if ((record.flags & kD3D9SurfaceDeviceMips) != 0) {
                // Levels stay at 1 with automatic generation, because the runtime then exposes
                // only the top level and fills the lower ones itself. Without the device flag a
                // full chain is allocated.
                usage |= D3DUSAGE_AUTOGENMIPMAP;
            } else {
                levels = static_cast<uint32_t>(computeMipCount(record.width, record.height, 1));
            }
        }
        if (record.dimension == kD3D9SurfaceDimension2D) {
            IDirect3DTexture9* texture = nullptr;
            const HRESULT result = device->CreateTexture(static_cast<uint32_t>(record.width),
                                                         static_cast<uint32_t>(record.height), levels, usage,
                                                         format, D3DPOOL_DEFAULT, &texture, nullptr);
            if (FAILED(result) || texture == nullptr) {
                surfaceReportFailure("Direct3D 9: a render texture could not be created", result);
                return false;
            }
            record.nativeTexture.attach(texture);
            // Fetching the level adds a reference to it, so both holders must be emptied before a
            // device reset, which default-pool resources would otherwise block.
            texture->GetSurfaceLevel(0, record.nativeSurface.put());
        } else if (record.dimension == kD3D9SurfaceDimensionCube) {
            IDirect3DCubeTexture9* texture = nullptr;
            const HRESULT result =
                device->CreateCubeTexture(static_cast<uint32_t>(record.width), levels, usage, D3DFMT_A8R8G8B8,
                                          D3DPOOL_DEFAULT, &texture, nullptr);
            if (FAILED(result) || texture == nullptr) {
                surfaceReportFailure("Direct3D 9: a cube render texture could not be created", result);
                return false;
            }
            // No surface is stored for a cube: the face to draw into is known only at binding,
            // where it is fetched from the texture.
            record.nativeTexture.attach(texture);
        } else {
            VIREO_REPORT_ERROR("Direct3D 9: a render texture of this dimension cannot be made");
            return false;
        }
        surfaceTrack(record.nativeTexture, record.width, record.height, format, &record);
        registerNativeTextureRecord(record.textureId,
                                    static_cast<IDirect3DBaseTexture9*>(record.nativeTexture.get()));
        return true;
    }
    D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
    if ((record.flags & kD3D9SurfaceDummyColor) != 0) {
        // Direct3D 9 wants a colour target in slot 0 even when only depth is drawn. The NULL
        // format satisfies that without real colour storage; otherwise an ordinary 32-bit target
        // is made. The dummy is not multisampled.
        format = getD3D9Caps().hasNULL != 0 ? kD3DFormatNULL : D3DFMT_A8R8G8B8;
    } else {
        multisample = chooseMultisampleType(record.sampleCount, format);
    }
    const HRESULT result =
        device->CreateRenderTarget(static_cast<uint32_t>(record.width), static_cast<uint32_t>(record.height),
                                   format, multisample, 0, 0, record.nativeSurface.put(), nullptr);
    if (FAILED(result)) {
        record.nativeSurface = nullptr;
        surfaceReportFailure("Direct3D 9: a render surface could not be created", result);
        return false;
    }
    // A record with an id gets here only if it already held a native texture, so this registers
    // that texture for the id again.
    if (record.textureId != 0) {
        registerNativeTextureRecord(record.textureId,
                                    static_cast<IDirect3DBaseTexture9*>(record.nativeTexture.get()));
    }
    return true;
}

bool createNativeDepthSurface(D3D9RenderSurface& record) {
    IDirect3DDevice9* device = getD3D9Device();
    if (device == nullptr) {
        return false;
    }
    const D3D9CapsRecord& caps = getD3D9Caps();
    if (record.textureId != 0) {
        D3DFORMAT format = D3DFMT_UNKNOWN;
        // The 16-bit flag wins over the capabilities; after it INTZ is preferred to DF16. Both of
        // those are driver formats whose depth values can be read in a shader.
        if ((record.flags & kD3D9SurfaceDepth16) != 0) {
            format = D3DFMT_D16;
        } else if (caps.hasINTZ != 0) {
            format = kD3DFormatINTZ;
        } else if (caps.hasDF16 != 0) {
            format = kD3DFormatDF16;
        }
        IDirect3DTexture9* texture = nullptr;
        const HRESULT result =
            device->CreateTexture(static_cast<uint32_t>(record.width), static_cast<uint32_t>(record.height),
                                  1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT, &texture, nullptr);
        if (FAILED(result) || texture == nullptr) {
            surfaceReportFailure("Direct3D 9: a depth texture could not be created", result);
            return false;
        }
        record.nativeTexture.attach(texture);
        texture->GetSurfaceLevel(0, record.nativeSurface.put());
        // The depth texture is sampled by its id, as a colour render texture is.
        registerNativeTextureRecord(record.textureId, texture);
        return true;
    }
    // Having no depth is a success with a null surface, which bindRenderTargets later treats as a
    // request to unbind depth.
    if (record.format == kD3D9DepthNone) {
        record.nativeSurface = nullptr;
        return true;
    }
    // Any format other than the 16-bit one, not just the 24-bit constant, ends up as D24S8.
    const D3DFORMAT format = record.format == kD3D9Depth16 ? D3DFMT_D16 : D3DFMT_D24S8;
    // The argument 1 turns discard on, so the depth contents may be lost once another depth
    // surface is set; nothing should rely on them surviving a switch.
    const HRESULT result = device->CreateDepthStencilSurface(
        static_cast<uint32_t>(record.width), static_cast<uint32_t>(record.height), format,
        chooseMultisampleType(record.sampleCount, format), 0, 1, record.nativeSurface.put(), nullptr);
    if (FAILED(result) || record.nativeSurface == nullptr) {
        record.nativeSurface = nullptr;
        surfaceReportFailure("Direct3D 9: a depth surface could not be created", result);
        return false;
    }
    surfaceTrack(record.nativeSurface, record.width, record.height, format, &record);
    return true;
}

D3D9RenderSurface* newColorSurface(TextureId textureId, int32_t width, int32_t height, int32_t samples,
                                   int32_t dimension, int32_t format, int32_t flags) {
    const D3D9CapsRecord& caps = getD3D9Caps();
    // The range test has to come before the table lookup, since the format is used directly as its
    // index.
    if (getGraphicsCaps().hasRenderTextures == 0 || format < 0 || format >= kD3D9RenderTextureFormatCount ||
        caps.renderTextureFormatSupported[format] == 0) {
        return nullptr;
    }
    auto* record = VIREO_NEW(D3D9RenderSurface, kMemLabelGfxDevice);
    record->isColor = 1;
    record->dimension = dimension;
    record->sampleCount = samples;
    record->textureId = textureId;
    record->width = width;
    record->height = height;
    record->format = format;
    record->flags = flags;
    // The record is complete before the native call, which reads everything from it. On failure
    // the ordinary destruction path cleans up whatever was made, and it accepts a record whose
    // holders are still empty.
    if (!createNativeColorSurface(*record)) {
        destroySurfaceRecord(record);
        return nullptr;
    }
    return record;
}

D3D9RenderSurface* newDepthSurface(TextureId textureId, int32_t width, int32_t height, int32_t samples,
                                   int32_t depthFormat, int32_t flags) {
    if (getGraphicsCaps().hasRenderTextures == 0) {
        return nullptr;
    }
    auto* record = VIREO_NEW(D3D9RenderSurface, kMemLabelGfxDevice);
    // Depth records keep the default 2D dimension, and the depth format is not checked against a
    // support table as colour formats are.
    record->isColor = 0;
    record->sampleCount = samples;
    record->textureId = textureId;
    record->width = width;
    record->height = height;
    record->format = depthFormat;
    record->flags = flags;
    if (!createNativeDepthSurface(*record)) {
        destroySurfaceRecord(record);
        return nullptr;
    }
    return record;
}

void releaseNativeSurface(D3D9RenderSurface& record) {
    SurfaceBinding& bound = g_surfaceBinding;
    if (&record == bound.colorSubstitute || &record == bound.depthSubstitute) {
        bound.colorSubstitute = nullptr;
        bound.depthSubstitute = nullptr;
    }
    bool inUse = &record == bound.depth;
    for (int32_t i = 0; i < bound.colorCount; ++i) {
        inUse = inUse || &record == bound.colors[i];
    }
    // The rebind comes before the release because the binding holds bare pointers, and
    // destroySurfaceRecord frees the record straight afterwards. The size and flag outputs are
    // required by the call but not needed here.
    if (inUse) {
        VIREO_REPORT_WARNING(
            "Direct3D 9: a render surface in use is destroyed; the back buffer is bound instead");
        D3D9RenderSurface* colors[1] = {getBackBufferColorRecord()};
        int32_t width = 0;
        int32_t height = 0;
        bool backBuffer = false;
        bindRenderTargets(1, colors, getBackBufferDepthRecord(), 0, -1, &width, &height, &backBuffer);
    }
    releaseRenderSurfaceRecord(record);
}

void destroySurfaceRecord(D3D9RenderSurface*& record) {
    if (record == nullptr) {
        return;
    }
    // Read before the release, which empties the texture holder.
    const bool hadTexture = record->textureId != 0 || record->nativeTexture != nullptr;
    releaseNativeSurface(*record);
    if (hadTexture && record->textureId != 0) {
        dropTextureRecord(record->textureId);
    }
    // The label matches the one used in newColorSurface and newDepthSurface, so only records
    // allocated there belong here.
    VIREO_DELETE(record, kMemLabelGfxDevice);
    record = nullptr;
}

void setD3D9TextureUnbinder(D3D9TextureUnbinder unbinder) {
    g_textureUnbinder = unbinder;
}

// Size, format, flags and texture id are left alone, so the creation functions can rebuild the
// native objects from the same record.
void releaseRenderSurfaceRecord(D3D9RenderSurface& record) {
    if (record.nativeSurface != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(record.nativeSurface.get()), __FILE__,
                                  __LINE__);
        record.nativeSurface = nullptr;
    }
    if (record.nativeTexture != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(record.nativeTexture.get()), __FILE__,
                                  __LINE__);
        record.nativeTexture = nullptr;
    }
}

bool bindRenderTargets(int32_t count, D3D9RenderSurface** colors, D3D9RenderSurface* depth, int32_t mipLevel,
                       int32_t cubeFace, int32_t* outWidth, int32_t* outHeight, bool* outBoundBackBuffer) {
    SurfaceBinding& bound = g_surfaceBinding;
    IDirect3DDevice9* device = getD3D9Device();
    // The clamp keeps the loops within the four slots of the binding; a negative count becomes 0
    // and is refused below.
    count = std::clamp(count, 0, 4);
    // Compares the caller's pointers, not the substitutes they resolve to. A different mip level
    // or cube face of the same records counts as a new binding.
    bool same = count == bound.colorCount && depth == bound.depth && mipLevel == bound.mipLevel &&
                cubeFace == bound.cubeFace;
    for (int32_t i = 0; same && i < count; ++i) {
        same = colors[i] == bound.colors[i];
    }
    // On this path the output arguments are not written, so a caller must not read them after a
    // false result.
    if (same || device == nullptr || count == 0) {
        return false;
    }
    D3D9RenderSurface* canonicalColor = getBackBufferColorRecord();
    D3D9RenderSurface* canonicalDepth = getBackBufferDepthRecord();
    // The first colour record's flag decides, not its address, so a real back-buffer record counts
    // as well as the canonical one.
    const bool backBuffer = colors[0] != nullptr && colors[0]->isBackBuffer != 0;
    *outBoundBackBuffer = backBuffer;
    // A change counts in the frame's statistics unless it goes back to the back buffer.
    GraphicsDevice* real = getRealGraphicsDevice();
    if (!backBuffer && real != nullptr) {
        real->countRenderTargetChange();
    }
    D3D9RenderSurface* used[4] = {};
    for (int32_t i = 0; i < count; ++i) {
        // Only the exact canonical address is swapped; a real back-buffer record passes through
        // unchanged and is adopted as the substitute at the end.
        used[i] = colors[i] == canonicalColor ? bound.colorSubstitute : colors[i];
    }
    D3D9RenderSurface* usedDepth = depth == canonicalDepth ? bound.depthSubstitute : depth;
    for (int32_t i = 0; i < count; ++i) {
        if (used[i] == nullptr) {
            device->SetRenderTarget(static_cast<uint32_t>(i), nullptr);
            continue;
        }
        surfaceUnbindTexture(used[i]);
        // A texture's level (or a cube's face at the level), taken for the binding; else the record's own.
        IDirect3DSurface9* surface = used[i]->nativeSurface;
        // Holds the fetched level or face for this one iteration. The device keeps its own
        // reference to a bound target, so dropping this one afterwards does not unbind it.
        ComHolder<IDirect3DSurface9> taken;
        // Depth textures are bound through their stored surface; the level and face choice applies
        // to colour textures alone.
        if (used[i]->nativeTexture != nullptr && used[i]->isColor != 0) {
            if (used[i]->dimension == kD3D9SurfaceDimensionCube) {
                static_cast<IDirect3DCubeTexture9*>(used[i]->nativeTexture.get())
                    ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(std::clamp(cubeFace, 0, 5)),
                                        static_cast<uint32_t>(std::max(mipLevel, 0)), taken.put());
            } else {
                static_cast<IDirect3DTexture9*>(used[i]->nativeTexture.get())
                    ->GetSurfaceLevel(static_cast<uint32_t>(std::max(mipLevel, 0)), taken.put());
            }
            surface = taken;
        }
        if (surface == nullptr) {
            VIREO_REPORT_ERROR("Direct3D 9: a colour target without a surface is bound");
            continue;
        }
        const HRESULT result = device->SetRenderTarget(static_cast<uint32_t>(i), surface);
        if (FAILED(result)) {
            surfaceReportFailure("Direct3D 9: a colour target could not be bound", result);
        }
        *outWidth = used[i]->width;
        *outHeight = used[i]->height;
    }
    // Clears slots left over from a wider binding: going from three targets to one sets slots 1
    // and 2 to null, so that later draws do not write to them.
    for (int32_t i = count; i < bound.colorCount; ++i) {
        device->SetRenderTarget(static_cast<uint32_t>(i), nullptr);
    }
    D3D9Runtime& runtime = getD3D9Runtime();
    if (usedDepth != nullptr && usedDepth->nativeSurface != nullptr) {
        surfaceUnbindTexture(usedDepth);
        const HRESULT result = device->SetDepthStencilSurface(usedDepth->nativeSurface);
        if (FAILED(result)) {
            surfaceReportFailure("Direct3D 9: a depth target could not be bound", result);
        }
        // The format is read back from the surface itself, so the runtime holds the native format
        // and not the record's own numbering.
        D3DSURFACE_DESC desc{};
        usedDepth->nativeSurface->GetDesc(&desc);
        runtime.depthPresent = 1;
        runtime.depthStencilFormat = desc.Format;
    } else {
        device->SetDepthStencilSurface(nullptr);
        runtime.depthPresent = 0;
        runtime.depthStencilFormat = 0;
    }
    // Stored only after the device calls, since the loops above still need the old count and the
    // old substitutes.
    bound.colorCount = count;
    for (int32_t i = 0; i < 4; ++i) {
        bound.colors[i] = i < count ? colors[i] : nullptr;
    }
    bound.depth = depth;
    bound.mipLevel = mipLevel;
    bound.cubeFace = cubeFace;
    // For example, binding real back-buffer records B and Z makes them the substitutes and stores
    // the canonical pair in the binding. A later request for the canonical pair with the same
    // count, level and face then compares equal and returns false. After another target has been
    // bound, the same request resolves to B and Z again.
    if (backBuffer) {
        bound.colorSubstitute = used[0];
        bound.depthSubstitute = usedDepth;
        bound.colors[0] = canonicalColor;
        bound.depth = depth != nullptr && depth->isBackBuffer != 0 ? canonicalDepth : depth;
    }
    return true;
}

D3D9RenderSurface* getActiveColorSurfaceRecord(int32_t index) {
    // For the back buffer, slot 0 yields the canonical record, which has no native surface of its
    // own; slots past the bound count yield null.
    return index >= 0 && index < 4 ? g_surfaceBinding.colors[index] : nullptr;
}

bool hasRealColorTarget() {
    const D3D9RenderSurface* first = getActiveColorSurfaceRecord(0);
    // An empty slot counts as real, as does the back buffer; only an explicit dummy flag gives
    // false.
    return first == nullptr || first->isBackBuffer != 0 || (first->flags & kD3D9SurfaceDummyColor) == 0;
}

D3D9RenderSurface* getActiveDepthSurfaceRecord() {
    return g_surfaceBinding.depth;
}

void forgetRenderTargetBinding() {
    // Resets the bookkeeping without calling the device or releasing any record. With the count
    // back at zero, the next valid request is sent in full, but canonical records resolve to null
    // until real back-buffer records are bound again.
    g_surfaceBinding = SurfaceBinding();
}

} // namespace vireo
