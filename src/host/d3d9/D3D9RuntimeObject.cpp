// The runtime object: the adapters of the host configuration, their modes, format checks and capabilities,
// and device creation.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComHolder.h"
#include "host/Window.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cstring>

namespace vireo::host {

namespace {

// These are the formats a screen mode may have. A8R8G8B8 and A1R5G5B5 are missing because they
// serve as back buffers only and are mapped to their X forms below.
bool runtimeIsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_A2R10G10B10;
}

// Other device types, such as software ones, are refused by the callers as bad arguments.
bool runtimeIsDeviceType(D3DDEVTYPE type) {
    return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF;
}

// The display format a back-buffer format shows on: the same colour layout without alpha.
D3DFORMAT runtimeDisplayFormatOf(D3DFORMAT backBufferFormat) {
    switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        return D3DFMT_X1R5G5B5;
    case D3DFMT_R5G6B5:
        return D3DFMT_R5G6B5;
    case D3DFMT_A2R10G10B10:
        return D3DFMT_A2R10G10B10;
    default:
        // No display format equals D3DFMT_UNKNOWN, so CheckDeviceType() turns such a back buffer
        // down.
        return D3DFMT_UNKNOWN;
    }
}

// The result points into the model's own list; null means the adapter does not list the format at
// all.
const D3D9FormatSupport* runtimeFindFormat(const D3D9AdapterModel& model, D3DFORMAT format) {
    for (const D3D9FormatSupport& support : model.formats) {
        if (support.format == format) {
            return &support;
        }
    }
    return nullptr;
}

bool runtimeHasBackBufferFormat(const D3D9AdapterModel& model, D3DFORMAT format) {
    for (D3DFORMAT candidate : model.backBufferFormats) {
        if (candidate == format) {
            return true;
        }
    }
    return false;
}

// A format without modes simply counts 0, which CheckDeviceType() reads as no full-screen support.
uint32_t runtimeModeCount(const D3D9AdapterModel& model, D3DFORMAT format) {
    uint32_t count = 0;
    for (const D3DDISPLAYMODE& mode : model.displayModes) {
        count += mode.Format == format ? 1 : 0;
    }
    return count;
}

} // namespace

IDirect3D9::IDirect3D9() : D3D9Unknown(D3D9ObjectKind::Runtime), m_adapters(kMemLabelHostD3D9) {
    // The adapter list is taken from the host configuration when the object is made, and the
    // methods below answer from this member.
    m_adapters = getD3D9HostConfig().adapters;
}

IDirect3D9::~IDirect3D9() = default;

// Turns an adapter number into its model, with null for a number out of range. The callers test
// for null before using the model.
const D3D9AdapterModel* IDirect3D9::adapterModel(uint32_t adapter) const {
    return adapter < m_adapters.size() ? &m_adapters[adapter] : nullptr;
}

uint32_t IDirect3D9::GetAdapterCount() {
    d3d9Record(D3D9Call::GetAdapterCount, D3D_OK);
    return static_cast<uint32_t>(m_adapters.size());
}

HRESULT IDirect3D9::GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* identifier) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    // Arguments are checked before the injected failure, so a bad call is refused as such in
    // either case. The other methods that take injected failures keep this order. The flags
    // parameter is ignored.
    if (model == nullptr || identifier == nullptr) {
        return d3d9Refuse(D3D9Call::GetAdapterIdentifier);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::GetAdapterIdentifier, &injected)) {
        return d3d9Record(D3D9Call::GetAdapterIdentifier, injected);
    }
    *identifier = model->identifier;
    return d3d9Record(D3D9Call::GetAdapterIdentifier, D3D_OK);
}

uint32_t IDirect3D9::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    if (model == nullptr) {
        d3d9Refuse(D3D9Call::GetAdapterModeCount);
        // The return value is a count and not a result code, so an unknown adapter shows up as 0
        // modes and the refusal is seen only in the record.
        return 0;
    }
    d3d9Record(D3D9Call::GetAdapterModeCount, D3D_OK);
    // The same filter as in EnumAdapterModes(), so for a display format the valid mode numbers run
    // from 0 to this count less one.
    return runtimeModeCount(*model, format);
}

HRESULT IDirect3D9::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    if (model == nullptr || out == nullptr || !runtimeIsDisplayFormat(format)) {
        return d3d9Refuse(D3D9Call::EnumAdapterModes);
    }
    uint32_t index = 0;
    for (const D3DDISPLAYMODE& candidate : model->displayModes) {
        // Mode numbers count only entries of the asked format. If the list holds X8R8G8B8, R5G6B5,
        // X8R8G8B8, then mode 1 of X8R8G8B8 is the third entry.
        if (candidate.Format != format) {
            continue;
        }
        if (index++ == mode) {
            *out = candidate;
            return d3d9Record(D3D9Call::EnumAdapterModes, D3D_OK);
        }
    }
    // The number lies past the last mode of this format; a caller may step upward until it gets
    // here.
    return d3d9Refuse(D3D9Call::EnumAdapterModes);
}

HRESULT IDirect3D9::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* out) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    if (model == nullptr || out == nullptr) {
        return d3d9Refuse(D3D9Call::GetAdapterDisplayMode);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::GetAdapterDisplayMode, &injected)) {
        return d3d9Record(D3D9Call::GetAdapterDisplayMode, injected);
    }
    *out = model->desktopMode;
    return d3d9Record(D3D9Call::GetAdapterDisplayMode, D3D_OK);
}

HRESULT IDirect3D9::CheckDeviceType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, int32_t windowed) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    // Bad arguments are refused, while a well-formed question with a negative answer gets
    // D3DERR_NOTAVAILABLE at the end. The other checks below draw the same line.
    if (model == nullptr || !runtimeIsDeviceType(type) || !runtimeIsDisplayFormat(adapterFormat)) {
        return d3d9Refuse(D3D9Call::CheckDeviceType);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CheckDeviceType, &injected)) {
        return d3d9Record(D3D9Call::CheckDeviceType, injected);
    }
    // A window shows on the desktop as it is; full screen takes any mode the adapter lists.
    const bool displayOk = windowed != 0 ? adapterFormat == model->desktopMode.Format
                                         : runtimeModeCount(*model, adapterFormat) > 0;
    // The adapter must list the back-buffer format, and its colour layout must match the display.
    // A listed A8R8G8B8 goes with X8R8G8B8 but not with R5G6B5.
    const bool backBufferOk = runtimeHasBackBufferFormat(*model, backBufferFormat) &&
                              runtimeDisplayFormatOf(backBufferFormat) == adapterFormat;
    return d3d9Record(D3D9Call::CheckDeviceType, displayOk && backBufferOk ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D9::CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      uint32_t usage, D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    // The range test on the resource type also keeps the shift below within the width of the mask.
    // The adapter format is only checked for validity and does not affect the answer.
    if (model == nullptr || !runtimeIsDeviceType(type) || !runtimeIsDisplayFormat(adapterFormat) ||
        resourceType < D3DRTYPE_SURFACE || resourceType > D3DRTYPE_INDEXBUFFER) {
        return d3d9Refuse(D3D9Call::CheckDeviceFormat);
    }
    const D3D9FormatSupport* support = runtimeFindFormat(*model, format);
    // Each requested usage bit must be among the supported ones; usage 0 asks for none and passes.
    // The resource type picks one bit: D3DRTYPE_TEXTURE is 3, so it tests bit 3.
    const bool supported = support != nullptr && (usage & ~support->usages) == 0 &&
                           (support->resourceTypes & (1u << resourceType)) != 0;
    return d3d9Record(D3D9Call::CheckDeviceFormat, supported ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D9::CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                               int32_t, D3DMULTISAMPLE_TYPE multiSampleType,
                                               uint32_t* qualityLevels) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    // The upper bound keeps the sample count usable as a bit number. The windowed parameter is
    // ignored.
    if (model == nullptr || !runtimeIsDeviceType(type) || multiSampleType > D3DMULTISAMPLE_16_SAMPLES) {
        return d3d9Refuse(D3D9Call::CheckDeviceMultiSampleType);
    }
    const D3D9FormatSupport* support = runtimeFindFormat(*model, surfaceFormat);
    // Multisampling makes sense only for surfaces that are drawn to: render targets, depth
    // surfaces and back buffers.
    const bool drawable =
        support != nullptr && ((support->usages & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0 ||
                               runtimeHasBackBufferFormat(*model, surfaceFormat));
    uint32_t levels = 0;
    if (multiSampleType == D3DMULTISAMPLE_NONE) {
        levels = 1;
    } else if (multiSampleType == D3DMULTISAMPLE_NONMASKABLE) {
        // Each supported sample count from 2 to 16 adds one quality level. With bits 2, 4 and 8
        // set in the mask, which is 0x114, there are 3 levels.
        for (uint32_t count = 2; count <= 16; ++count) {
            levels += (model->multisampleCounts >> count) & 1u;
        }
    } else {
        // The enum value equals the sample count, so D3DMULTISAMPLE_4_SAMPLES tests bit 4 and
        // gives one level or none.
        levels = (model->multisampleCounts >> multiSampleType) & 1u;
    }
    if (!drawable) {
        levels = 0;
    }
    // The levels are written even when the answer is negative, so the caller then reads 0.
    if (qualityLevels != nullptr) {
        *qualityLevels = levels;
    }
    return d3d9Record(D3D9Call::CheckDeviceMultiSampleType, levels > 0 ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D9::CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    if (model == nullptr || !runtimeIsDeviceType(type) || !runtimeIsDisplayFormat(adapterFormat)) {
        return d3d9Refuse(D3D9Call::CheckDepthStencilMatch);
    }
    const D3D9FormatSupport* target = runtimeFindFormat(*model, renderTargetFormat);
    const D3D9FormatSupport* depth = runtimeFindFormat(*model, depthStencilFormat);
    // The two formats are judged separately: any listed render target goes with any listed depth
    // format. The adapter format is only validated.
    const bool match = target != nullptr && (target->usages & D3DUSAGE_RENDERTARGET) != 0 &&
                       depth != nullptr && (depth->usages & D3DUSAGE_DEPTHSTENCIL) != 0;
    return d3d9Record(D3D9Call::CheckDepthStencilMatch, match ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D9::GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    if (model == nullptr || !runtimeIsDeviceType(type) || caps == nullptr) {
        return d3d9Refuse(D3D9Call::GetDeviceCaps);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::GetDeviceCaps, &injected)) {
        return d3d9Record(D3D9Call::GetDeviceCaps, injected);
    }
    *caps = model->caps;
    // These three depend on the call and not on the model, so they are set after the copy, which
    // would overwrite them. Each adapter counts as its own master.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    caps->MasterAdapterOrdinal = adapter;
    return d3d9Record(D3D9Call::GetDeviceCaps, D3D_OK);
}

HMONITOR IDirect3D9::GetAdapterMonitor(uint32_t adapter) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    if (model == nullptr) {
        d3d9Refuse(D3D9Call::GetAdapterMonitor);
        // There is no result code to return, so a monitor of 0 stands for an unknown adapter.
        return 0;
    }
    d3d9Record(D3D9Call::GetAdapterMonitor, D3D_OK);
    return model->monitor;
}

HRESULT IDirect3D9::CreateDevice(uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow,
                                 uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice9** device) {
    const D3D9AdapterModel* model = adapterModel(adapter);
    // This test stands alone because the output is cleared next; from then on each failure leaves
    // the caller with a null device.
    if (device == nullptr) {
        return d3d9Refuse(D3D9Call::CreateDevice);
    }
    *device = nullptr;
    if (model == nullptr || !runtimeIsDeviceType(type) || parameters == nullptr) {
        return d3d9Refuse(D3D9Call::CreateDevice);
    }
    // Exactly one way of processing vertices; hardware processing only where the caps have it.
    const uint32_t processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    const bool hardwareTnl = (model->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // Taking away one and masking gives zero when at most one bit is set. Software with hardware
    // is 0x60, and 0x60 & 0x5F leaves 0x40, so it is refused. No bit at all would pass that test
    // and is caught separately. Mixed processing needs the hardware cap too.
    if ((processing & (processing - 1)) != 0 || processing == 0 ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardwareTnl)) {
        return d3d9Refuse(D3D9Call::CreateDevice);
    }
    // The device window of the parameters wins; the focus window is used only when none is given.
    const WindowHandle window = parameters->hDeviceWindow != 0 ? parameters->hDeviceWindow : focusWindow;
    if (window == 0 || !isWindow(window)) {
        return d3d9Refuse(D3D9Call::CreateDevice);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CreateDevice, &injected)) {
        return d3d9Record(D3D9Call::CreateDevice, injected);
    }
    // The holder owns the new device until detach(), so a failed initialize() cannot leak it.
    ComHolder<IDirect3DDevice9> created = ComHolder<IDirect3DDevice9>::adopt(
        VIREO_NEW(IDirect3DDevice9, kMemLabelHostD3D9, this, adapter, type, window, behaviorFlags));
    HRESULT result = D3D_OK;
    if (!created->initialize(*parameters, &result)) {
        // The half-made device is let go before the failure is recorded. The last argument below
        // marks the call as refused only when the parameters were at fault, not when the device
        // could not be made.
        created.reset();
        return d3d9Record(D3D9Call::CreateDevice, result, result == D3DERR_INVALIDCALL);
    }
    *device = created.detach();
    return d3d9Record(D3D9Call::CreateDevice, D3D_OK);
}

} // namespace vireo::host
