#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"

#include <algorithm>

namespace vireo {

using namespace host;

namespace {

// The binding in force: the colour records and their count, the depth record, mip level and face, and
// the records that stand for the back buffer when its canonical records are bound.
struct SurfaceBinding {
    int32_t colorCount = 0;
    D3D9RenderSurface* colors[4] = {};
    D3D9RenderSurface* depth = nullptr;
    int32_t mipLevel = 0;
    int32_t cubeFace = 0;
    D3D9RenderSurface* colorSubstitute = nullptr;
    D3D9RenderSurface* depthSubstitute = nullptr;
};

SurfaceBinding g_surfaceBinding;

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
    if (record.textureId != 0) {
        VIREO_REPORT_ERROR("Direct3D 9: render textures cannot be made on this device yet");
        return false;
    }
    D3DFORMAT format = d3dFormatForRenderTextureFormat(record.format);
    D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE;
    if ((record.flags & kD3D9SurfaceDummyColor) != 0) {
        format = getD3D9Caps().hasNULL != 0 ? kD3DFormatNULL : D3DFMT_A8R8G8B8;
    } else {
        multisample = chooseMultisampleType(record.sampleCount, format);
    }
    const HRESULT result =
        device->CreateRenderTarget(static_cast<uint32_t>(record.width), static_cast<uint32_t>(record.height),
                                   format, multisample, 0, 0, &record.nativeSurface, nullptr);
    if (FAILED(result)) {
        record.nativeSurface = nullptr;
        surfaceReportFailure("Direct3D 9: a render surface could not be created", result);
        return false;
    }
    return true;
}

void releaseRenderSurfaceRecord(D3D9RenderSurface& record) {
    if (record.nativeSurface != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(record.nativeSurface), __FILE__, __LINE__);
        record.nativeSurface->Release();
        record.nativeSurface = nullptr;
    }
    if (record.nativeTexture != nullptr) {
        untrackExternalAllocation(ExternalAllocationKind::NativeObject,
                                  reinterpret_cast<uintptr_t>(record.nativeTexture), __FILE__, __LINE__);
        record.nativeTexture->Release();
        record.nativeTexture = nullptr;
    }
}

bool bindRenderTargets(int32_t count, D3D9RenderSurface** colors, D3D9RenderSurface* depth, int32_t mipLevel,
                       int32_t cubeFace, int32_t* outWidth, int32_t* outHeight, bool* outBoundBackBuffer) {
    SurfaceBinding& bound = g_surfaceBinding;
    IDirect3DDevice9* device = getD3D9Device();
    count = std::clamp(count, 0, 4);
    bool same = count == bound.colorCount && depth == bound.depth && mipLevel == bound.mipLevel &&
                cubeFace == bound.cubeFace;
    for (int32_t i = 0; same && i < count; ++i) {
        same = colors[i] == bound.colors[i];
    }
    if (same || device == nullptr || count == 0) {
        return false;
    }
    D3D9RenderSurface* canonicalColor = getBackBufferColorRecord();
    D3D9RenderSurface* canonicalDepth = getBackBufferDepthRecord();
    const bool backBuffer = colors[0] != nullptr && colors[0]->isBackBuffer != 0;
    *outBoundBackBuffer = backBuffer;
    D3D9RenderSurface* used[4] = {};
    for (int32_t i = 0; i < count; ++i) {
        used[i] = colors[i] == canonicalColor ? bound.colorSubstitute : colors[i];
    }
    D3D9RenderSurface* usedDepth = depth == canonicalDepth ? bound.depthSubstitute : depth;
    for (int32_t i = 0; i < count; ++i) {
        if (used[i] == nullptr || used[i]->nativeSurface == nullptr) {
            if (i > 0) {
                device->SetRenderTarget(static_cast<uint32_t>(i), nullptr);
            } else {
                VIREO_REPORT_ERROR("Direct3D 9: a colour target without a surface is bound");
            }
            continue;
        }
        const HRESULT result = device->SetRenderTarget(static_cast<uint32_t>(i), used[i]->nativeSurface);
        if (FAILED(result)) {
            surfaceReportFailure("Direct3D 9: a colour target could not be bound", result);
        }
        *outWidth = used[i]->width;
        *outHeight = used[i]->height;
    }
    for (int32_t i = count; i < bound.colorCount; ++i) {
        device->SetRenderTarget(static_cast<uint32_t>(i), nullptr);
    }
    D3D9Runtime& runtime = getD3D9Runtime();
    if (usedDepth != nullptr && usedDepth->nativeSurface != nullptr) {
        const HRESULT result = device->SetDepthStencilSurface(usedDepth->nativeSurface);
        if (FAILED(result)) {
            surfaceReportFailure("Direct3D 9: a depth target could not be bound", result);
        }
        D3DSURFACE_DESC desc{};
        usedDepth->nativeSurface->GetDesc(&desc);
        runtime.depthPresent = 1;
        runtime.depthStencilFormat = desc.Format;
    } else {
        device->SetDepthStencilSurface(nullptr);
        runtime.depthPresent = 0;
        runtime.depthStencilFormat = 0;
    }
    bound.colorCount = count;
    for (int32_t i = 0; i < 4; ++i) {
        bound.colors[i] = i < count ? colors[i] : nullptr;
    }
    bound.depth = depth;
    bound.mipLevel = mipLevel;
    bound.cubeFace = cubeFace;
    if (backBuffer) {
        bound.colorSubstitute = used[0];
        bound.depthSubstitute = usedDepth;
        bound.colors[0] = canonicalColor;
        bound.depth = depth != nullptr && depth->isBackBuffer != 0 ? canonicalDepth : depth;
    }
    return true;
}

D3D9RenderSurface* getActiveColorSurfaceRecord(int32_t index) {
    return index >= 0 && index < 4 ? g_surfaceBinding.colors[index] : nullptr;
}

bool hasRealColorTarget() {
    const D3D9RenderSurface* first = getActiveColorSurfaceRecord(0);
    return first == nullptr || first->isBackBuffer != 0 || (first->flags & kD3D9SurfaceDummyColor) == 0;
}

D3D9RenderSurface* getActiveDepthSurfaceRecord() {
    return g_surfaceBinding.depth;
}

void forgetRenderTargetBinding() {
    g_surfaceBinding = SurfaceBinding();
}

} // namespace vireo
