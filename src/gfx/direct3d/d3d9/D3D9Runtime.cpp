/*
 * Loads the Direct3D 9 runtime into one process-wide record, lists the format combinations the
 * adapter accepts and picks presentation parameters from that list. Loading goes from module to
 * interface, display mode, device type check and enumeration; a failure before the enumeration
 * unloads what was loaded. The enumeration gathers adapter formats from the display modes, then
 * crosses them with back-buffer formats and window modes into combos, which are scored later when
 * parameters are chosen. It reads the adapter and device type from the shared record, so both must
 * be set first. The remaining functions translate result codes, formats and sample counts.
 */
#include "gfx/direct3d/d3d9/D3D9Runtime.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsDevice.h"
#include "resources/AntiAliasingFit.h"

#include <cstdio>

namespace vireo {

using namespace host;

namespace {

D3D9Runtime g_d3d9Runtime;

// The adapter formats looked for, the back-buffer formats tried with each, and the depth formats in order
// of preference.
constexpr D3DFORMAT kRuntimeAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                                D3DFMT_A2R10G10B10};
// The order matters beyond the search: combos are stored in it, and among equal scores
// choosePresentParameters keeps the first.
constexpr D3DFORMAT kRuntimeBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                                   D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
// The first of these that fits a combo ends up as its AutoDepthStencilFormat, so moving an entry
// changes which depth buffer is created.
constexpr D3DFORMAT kRuntimeDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4,
                                              D3DFMT_D16,   D3DFMT_D15S1, D3DFMT_D32};
// Modes smaller than this do not count.
constexpr uint32_t kRuntimeMinimumModeWidth = 512;
constexpr uint32_t kRuntimeMinimumModeHeight = 384;

// Compares raw format values, with gaps: 27 to 29 and 32 to 34, for example, are refused.
bool runtimeIsCountedModeFormat(D3DFORMAT format) {
    return (format >= 20 && format <= 26) || format == 30 || format == 31 || format == 35;
}

// The format with alpha that has the display format's colour layout.
D3DFORMAT runtimeAlphaTwin(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_X8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case D3DFMT_X4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case D3DFMT_X1R5G5B5:
        return D3DFMT_A1R5G5B5;
    default:
        return format;
    }
}

bool runtimeHasAlpha(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8R3G3B2 || format == D3DFMT_A2B10G10R10 || format == D3DFMT_A2R10G10B10;
}

// An adapter lists many modes of the same format, one for each size and refresh rate, so repeats
// are the normal case. First-seen order is kept and becomes the order of the combos.
void runtimeAppendOnce(DynamicArray<D3DFORMAT>& formats, D3DFORMAT format) {
    for (D3DFORMAT known : formats) {
        if (known == format) {
            return;
        }
    }
    formats.pushBack(format);
}

// The interface is released before the module goes, because its code lives in that module and a
// later release would call into unloaded memory. Clearing the handle makes a second call do
// nothing.
void runtimeUnload() {
    D3D9Runtime& runtime = g_d3d9Runtime;
    runtime.direct3D = nullptr;
    if (runtime.library != 0) {
        unloadD3D9RuntimeModule(runtime.library);
        runtime.library = 0;
    }
}

} // namespace

D3D9Runtime& getD3D9Runtime() {
    return g_d3d9Runtime;
}

D3D9Enumeration::D3D9Enumeration() : combos(kMemLabelGfxDevice) {}

// Combos are appended, not replaced, so this is meant to run once on a new object, as
// loadDirect3D9Runtime does.
bool D3D9Enumeration::enumerate(IDirect3D9* direct3D) {
    const D3D9Runtime& runtime = g_d3d9Runtime;
    DynamicArray<D3DFORMAT> adapterFormats(kMemLabelGfxDevice);
    bool foundDefault = false;
    for (D3DFORMAT candidate : kRuntimeAdapterFormats) {
        const uint32_t modes = direct3D->GetAdapterModeCount(runtime.adapterOrdinal, candidate);
        for (uint32_t i = 0; i < modes; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(direct3D->EnumAdapterModes(runtime.adapterOrdinal, candidate, i, &mode))) {
                continue;
            }
            if (mode.Width < kRuntimeMinimumModeWidth || mode.Height < kRuntimeMinimumModeHeight ||
                !runtimeIsCountedModeFormat(mode.Format)) {
                continue;
            }
            runtimeAppendOnce(adapterFormats, mode.Format);
            // The first counted mode decides, so the default follows the order of
            // kRuntimeAdapterFormats: X8R8G8B8 whenever the adapter has a large enough mode of it.
            if (!foundDefault) {
                defaultAdapterFormat = mode.Format;
                foundDefault = true;
            }
        }
    }
    // No mode counted, so adapterFormats is empty too: the default is still usable, but no combo
    // can be built and the result is false.
    if (!foundDefault) {
        defaultAdapterFormat = D3DFMT_X8R8G8B8;
    }
    D3DCAPS9 caps{};
    if (FAILED(direct3D->GetDeviceCaps(runtime.adapterOrdinal, runtime.deviceType, &caps))) {
        return false;
    }
    // Software processing is always offered, and pure only on top of hardware. With both
    // capability bits the mask is 8 + 2 + 4 + 1 = 15, with hardware transform alone 14, with
    // neither 8.
    vertexProcessingKinds = kD3D9VertexProcessingSoftware;
    if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0) {
        vertexProcessingKinds |= kD3D9VertexProcessingHardware | kD3D9VertexProcessingMixed;
        if ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0) {
            vertexProcessingKinds |= kD3D9VertexProcessingPure;
        }
    }
    buildCombos(direct3D, adapterFormats, caps.PresentationIntervals);
    return !combos.empty();
}

// Tries 6 back-buffer formats in 2 window modes for each adapter format, so 12 candidates apiece,
// and stores those that the device type check accepts and that have a depth format.
void D3D9Enumeration::buildCombos(IDirect3D9* direct3D, const DynamicArray<D3DFORMAT>& adapterFormats,
                                  uint32_t presentIntervals) {
    const uint32_t adapter = g_d3d9Runtime.adapterOrdinal;
    const D3DDEVTYPE type = g_d3d9Runtime.deviceType;
    for (D3DFORMAT adapterFormat : adapterFormats) {
        for (D3DFORMAT backBufferFormat : kRuntimeBackBufferFormats) {
            for (int32_t windowed = 0; windowed <= 1; ++windowed) {
                if (FAILED(direct3D->CheckDeviceType(adapter, type, adapterFormat, backBufferFormat,
                                                     windowed))) {
                    continue;
                }
                D3D9DeviceCombo combo;
                combo.depthStencilFormats.setLabel(kMemLabelGfxDevice);
                combo.multisampleTypes.setLabel(kMemLabelGfxDevice);
                for (D3DFORMAT depth : kRuntimeDepthFormats) {
                    // Two separate questions: whether the depth format exists under this adapter
                    // format at all, and whether it can be used together with this back buffer.
                    if (SUCCEEDED(direct3D->CheckDeviceFormat(
                            adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) &&
                        SUCCEEDED(direct3D->CheckDepthStencilMatch(adapter, type, adapterFormat,
                                                                   backBufferFormat, depth))) {
                        combo.depthStencilFormats.pushBack(depth);
                    }
                }
                // Dropping combos without a depth format is what lets choosePresentParameters read
                // depthStencilFormats[0] without a check.
                if (combo.depthStencilFormats.empty()) {
                    continue;
                }
                // The 0 goes in unasked and first, so the list is never empty and its first entry
                // means no multisampling; the loop then keeps it ascending.
                combo.multisampleTypes.pushBack(0);
                for (int32_t samples = 2; samples <= 16; ++samples) {
                    if (SUCCEEDED(
                            direct3D->CheckDeviceMultiSampleType(adapter, type, backBufferFormat, windowed,
                                                                 d3d9MultisampleTypeFor(samples), nullptr))) {
                        combo.multisampleTypes.pushBack(static_cast<uint32_t>(samples));
                    }
                }
                combo.adapterFormat = adapterFormat;
                combo.backBufferFormat = backBufferFormat;
                combo.windowed = static_cast<uint8_t>(windowed);
                combo.presentIntervals = presentIntervals;
                combos.pushBack(std::move(combo));
            }
        }
    }
}

namespace {

// Steps down when an interval is not offered: a count of 2 in full screen without INTERVAL_TWO
// becomes INTERVAL_ONE, and without that the default. In a window 2 is treated as 1. A count of 0
// without INTERVAL_IMMEDIATE also gives the default.
uint32_t runtimePresentInterval(uint32_t presentIntervals, bool windowed, int32_t vsyncCount) {
    if (windowed && vsyncCount > 1) {
        vsyncCount = 1;
    }
    if (vsyncCount >= 2 && (presentIntervals & D3DPRESENT_INTERVAL_TWO) != 0) {
        return D3DPRESENT_INTERVAL_TWO;
    }
    if (vsyncCount >= 1 && (presentIntervals & D3DPRESENT_INTERVAL_ONE) != 0) {
        return D3DPRESENT_INTERVAL_ONE;
    }
    if (vsyncCount == 0 && (presentIntervals & D3DPRESENT_INTERVAL_IMMEDIATE) != 0) {
        return D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    return D3DPRESENT_INTERVAL_DEFAULT;
}

} // namespace

void D3D9Enumeration::choosePresentParameters(int32_t width, int32_t height, D3DFORMAT displayFormat,
                                              bool windowed, int32_t vsyncCount, int32_t antialiasing,
                                              D3DPRESENT_PARAMETERS& parameters) const {
    const D3D9DeviceCombo* best = nullptr;
    int32_t bestScore = -1;
    for (const D3D9DeviceCombo& combo : combos) {
        // A window shares the desktop's mode, so its adapter format must equal the display format.
        // Full screen can switch modes, so there a different adapter format only costs a point.
        const bool candidate =
            windowed ? combo.windowed != 0 && combo.adapterFormat == displayFormat : combo.windowed == 0;
        if (!candidate) {
            continue;
        }
        // Scores run from 0 to 3. For an X8R8G8B8 display and adapter, an A8R8G8B8 back buffer
        // gets 1 + 1 + 1 = 3, A2R10G10B10 gets 0 + 1 + 1 = 2 and X8R8G8B8 gets 0 + 1 + 0 = 1.
        const int32_t score = (combo.backBufferFormat == runtimeAlphaTwin(displayFormat) ? 1 : 0) +
                              (combo.adapterFormat == displayFormat ? 1 : 0) +
                              (runtimeHasAlpha(combo.backBufferFormat) ? 1 : 0);
        // Starting from -1 lets even a score of 0 be chosen; the strict comparison keeps the
        // earliest of equal combos.
        if (score > bestScore) {
            best = &combo;
            bestScore = score;
        }
    }
    // Reached when no combo fits the window mode, and also after an enumeration that found
    // nothing, since loading succeeds even then. The caller still gets a complete set of values.
    if (best == nullptr) {
        parameters.BackBufferFormat = displayFormat;
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
        parameters.MultiSampleQuality = 0;
        return;
    }
    parameters.BackBufferFormat = best->backBufferFormat;
    parameters.AutoDepthStencilFormat = best->depthStencilFormats[0];
    parameters.PresentationInterval = runtimePresentInterval(best->presentIntervals, windowed, vsyncCount);
    // The sizes are passed in bytes per pixel: an A8R8G8B8 back buffer counts 32 / 8 = 4. The
    // result is only an upper limit, not yet a count the adapter supports.
    const int32_t allowed = fitAntiAliasingToVideoMemory(
        width, height, d3d9FormatBitsPerPixel(best->backBufferFormat) / 8,
        d3d9FormatBitsPerPixel(displayFormat) / 8,
        d3d9FormatBitsPerPixel(parameters.AutoDepthStencilFormat) / 8, antialiasing);
    // Takes the largest supported count within the limit, relying on the ascending order: from 0,
    // 2, 4, 8 a limit of 6 gives 4. A limit below 2 leaves 0, and testing it first keeps a
    // negative value out of the unsigned cast.
    uint32_t chosen = best->multisampleTypes[0];
    if (allowed >= 2) {
        for (uint32_t samples : best->multisampleTypes) {
            if (samples <= static_cast<uint32_t>(allowed)) {
                chosen = samples;
            }
        }
    }
    parameters.MultiSampleType = d3d9MultisampleTypeFor(static_cast<int32_t>(chosen));
    parameters.MultiSampleQuality = 0;
}

// ---- loading ----

bool loadDirect3D9Runtime(D3DDEVTYPE deviceType) {
    D3D9Runtime& runtime = g_d3d9Runtime;
    // Stored before anything else because the enumeration reads the device type from the record,
    // not from an argument.
    runtime.deviceType = deviceType;
    runtime.library = loadD3D9RuntimeModule(kD3D9RuntimeFileName);
    if (runtime.library == 0) {
        logPrintf("Direct3D 9: the runtime library %s could not be loaded\n", kD3D9RuntimeFileName);
        return false;
    }
    auto create = reinterpret_cast<Direct3DCreate9Function>(
        findD3D9RuntimeEntry(runtime.library, kD3D9CreateEntryName));
    if (create == nullptr) {
        logPrintf("Direct3D 9: the runtime library has no %s\n", kD3D9CreateEntryName);
        runtimeUnload();
        return false;
    }
    runtime.direct3D.attach(create(D3D_SDK_VERSION));
    if (runtime.direct3D == nullptr) {
        logPrintf("Direct3D 9: the runtime could not be created\n");
        runtimeUnload();
        return false;
    }
    if (runtime.adapterOrdinal >= runtime.direct3D->GetAdapterCount()) {
        runtime.adapterOrdinal = 0;
    }
    D3DDISPLAYMODE mode{};
    HRESULT result = runtime.direct3D->GetAdapterDisplayMode(runtime.adapterOrdinal, &mode);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: the display mode of adapter %u is not known (%s)\n", runtime.adapterOrdinal,
                  d3d9ResultName(result));
        runtimeUnload();
        return false;
    }
    // The current display format serves as both adapter and back-buffer format, and the last
    // argument asks for a window, because the first device creation is windowed.
    result =
        runtime.direct3D->CheckDeviceType(runtime.adapterOrdinal, deviceType, mode.Format, mode.Format, 1);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: adapter %u cannot run this device type in a window (%s)\n",
                  runtime.adapterOrdinal, d3d9ResultName(result));
        runtimeUnload();
        return false;
    }
    // The pointer is overwritten, so releaseDirect3D9Runtime has to run between two loads. An
    // empty enumeration is kept, which leaves its default format and the fallback parameters
    // available.
    runtime.enumeration = VIREO_NEW(D3D9Enumeration, kMemLabelGfxDevice);
    if (!runtime.enumeration->enumerate(runtime.direct3D)) {
        logPrintf("Direct3D 9: adapter %u offers no usable combination of formats\n", runtime.adapterOrdinal);
    }
    return true;
}

// Each part is checked and then cleared, so a repeated call, or one after a failed load, does
// nothing more.
void releaseDirect3D9Runtime() {
    D3D9Runtime& runtime = g_d3d9Runtime;
    if (runtime.enumeration != nullptr) {
        VIREO_DELETE(runtime.enumeration, kMemLabelGfxDevice);
        runtime.enumeration = nullptr;
    }
    runtimeUnload();
}

IDirect3D9* getDirect3D9() {
    return g_d3d9Runtime.direct3D;
}

// Works before loading and after release too, giving the same X8R8G8B8 that an enumeration starts
// with.
D3DFORMAT getDefaultAdapterFormat() {
    const D3D9Enumeration* enumeration = g_d3d9Runtime.enumeration;
    return enumeration != nullptr ? enumeration->defaultAdapterFormat : D3DFMT_X8R8G8B8;
}

// ---- helpers ----

namespace {

struct RuntimeResultName {
    HRESULT result;
    const char* name;
};

constexpr RuntimeResultName kRuntimeResultNames[] = {
#define VIREO_D3D9_RESULT_ENTRY(name, value) {static_cast<HRESULT>(value), #name},
    VIREO_D3D9_RESULT_LIST(VIREO_D3D9_RESULT_ENTRY)
#undef VIREO_D3D9_RESULT_ENTRY
};
// Stops the build when the result list and kD3D9ResultCount no longer agree, so both must be
// changed together.
static_assert(sizeof(kRuntimeResultNames) / sizeof(kRuntimeResultNames[0]) == kD3D9ResultCount);

// An unknown code needs 2 + 8 characters and the terminator, 11 in all.
char g_unknownResultText[16];

} // namespace

const char* d3d9ResultName(HRESULT result) {
    for (const RuntimeResultName& entry : kRuntimeResultNames) {
        if (entry.result == result) {
            return entry.name;
        }
    }
    std::snprintf(g_unknownResultText, sizeof(g_unknownResultText), "0x%08X", static_cast<uint32_t>(result));
    return g_unknownResultText;
}

int32_t d3d9FormatBitsPerPixel(D3DFORMAT format) {
    switch (format) {
    // These two count as 0 bits without a report, unlike formats missing from the switch.
    case D3DFMT_UNKNOWN:
    case kD3DFormatNULL:
        return 0;
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_R32F:
    case kD3DFormatINTZ:
    case kD3DFormatRAWZ:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case kD3DFormatDF16:
        return 16;
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return 8;
    case D3DFMT_A16B16G16R16F:
        return 64;
    case D3DFMT_A32B32G32R32F:
        return 128;
    // A DXT1 block stores 4 x 4 pixels in 8 bytes, so 64 / 16 = 4 bits each; DXT3 and DXT5 blocks
    // take 16 bytes, hence the 8 above.
    case D3DFMT_DXT1:
        return 4;
    default: {
        char detail[32];
        std::snprintf(detail, sizeof(detail), "format %u", format);
        VIREO_REPORT_DETAIL("Direct3D 9: the size of a pixel of this format is not known", detail,
                            kDiagnosticError, 0);
        return 32;
    }
    }
}

// Formats without stencil and unknown formats both give 0, with no report.
int32_t d3d9FormatStencilBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D24S8:
    case kD3DFormatINTZ:
        return 8;
    case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_D15S1:
        return 1;
    default:
        return 0;
    }
}

D3DMULTISAMPLE_TYPE d3d9MultisampleTypeFor(int32_t samples) {
    // 1 has to be caught before the cast below: as a D3DMULTISAMPLE_TYPE the value 1 means the
    // non-maskable kind, not one sample. From 2 to 16 the enumeration's values equal the sample
    // counts.
    if (samples == 0 || samples == 1) {
        return D3DMULTISAMPLE_NONE;
    }
    if (samples >= 2 && samples <= 16) {
        return static_cast<D3DMULTISAMPLE_TYPE>(samples);
    }
    char detail[32];
    std::snprintf(detail, sizeof(detail), "%d samples", samples);
    VIREO_REPORT_DETAIL("Direct3D 9: no multisample type has this sample count", detail, kDiagnosticError, 0);
    return D3DMULTISAMPLE_NONE;
}

} // namespace vireo
