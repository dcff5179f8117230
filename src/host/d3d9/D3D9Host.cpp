/*
 * Holds the Direct3D 9 host layer's process-wide state in one object and stands in for the runtime
 * around the interfaces. A caller turns the runtime on, loads the module by name, looks up the
 * create entry and calls it to get the runtime object. The recording, counting and taking
 * functions feed that shared state, and the query functions read it back. The adapter model is
 * built on first use and then stays as callers change it until it is reset. Resetting the log,
 * clearing the faults and resetting the configuration are separate acts, and none of them touches
 * the loaded-module or live-object counts.
 */
#include "host/d3d9/D3D9Host.h"

#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComCallLog.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cstdio>
#include <cstring>

namespace vireo::host {

namespace {

struct D3D9HostCore {
    ComCallLog<D3D9Call, D3D9CallRecord, kD3D9CallKindCount> log{kMemLabelHostD3D9};
    uint64_t drawnPrimitives = 0;
    uint64_t linkedPrograms = 0;
    bool loseAtPresent = false;
    uint32_t lostPolls = 0;
    bool runtimeAvailable = false;
    int32_t loadedModules = 0;
    int32_t liveObjects = 0;
    // Null until getD3D9HostConfig first builds it. A reset refills the same object, so a
    // reference to the configuration outlives it, but a reference to one of its adapters must be
    // fetched again.
    D3D9HostConfig* config = nullptr;
};

D3D9HostCore g_d3d9Host;

// The one module the runtime has: its handle is this address.
const char g_d3d9RuntimeModuleTag = 0;

// Built from the same list as the D3D9Call enumerators, so an enumerator's value is the index of
// its name and a new call needs adding in the list alone.
const char* const kD3D9CallNames[] = {
#define VIREO_D3D9_CALL_NAME(name) #name,
    VIREO_D3D9_CALL_LIST(VIREO_D3D9_CALL_NAME)
#undef VIREO_D3D9_CALL_NAME
};
static_assert(sizeof(kD3D9CallNames) / sizeof(kD3D9CallNames[0]) == kD3D9CallKindCount);

// Text longer than the destination is cut and still terminated, as long as capacity is above zero.
// Passing the text through "%s" keeps a percent sign in it from being read as a format.
void hostCopyText(char* destination, size_t capacity, const char* text) {
    std::snprintf(destination, capacity, "%s", text);
}

void hostAddFormat(D3D9AdapterModel& model, D3DFORMAT format, uint32_t usages, uint32_t resourceTypes) {
    model.formats.pushBack(D3D9FormatSupport{format, usages, resourceTypes});
}

// Gives the bit layout that D3D9FormatSupport::resourceTypes uses: D3DRTYPE_TEXTURE is 3, so its
// bit is 8.
constexpr uint32_t hostTypeBit(D3DRESOURCETYPE type) {
    return 1u << type;
}

// A format without a row here is absent from the default model. Within a row, a usage bit left out
// marks that use as not offered for the format.
void hostDefaultFormats(D3D9AdapterModel& model) {
    const uint32_t texture = hostTypeBit(D3DRTYPE_TEXTURE) | hostTypeBit(D3DRTYPE_CUBETEXTURE) |
                             hostTypeBit(D3DRTYPE_VOLUMETEXTURE);
    const uint32_t textureAndSurface = texture | hostTypeBit(D3DRTYPE_SURFACE);
    const uint32_t readable = D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_SRGBREAD;
    // Carries no sRGB query bits, so the rows that offer sRGB reads or writes add them on top. The
    // filter bit then arrives twice, which the OR absorbs.
    const uint32_t target = D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DYNAMIC |
                            D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    hostAddFormat(model, D3DFMT_A8R8G8B8, target | readable | D3DUSAGE_QUERY_SRGBWRITE, textureAndSurface);
    hostAddFormat(model, D3DFMT_X8R8G8B8, target | readable | D3DUSAGE_QUERY_SRGBWRITE, textureAndSurface);
    hostAddFormat(model, D3DFMT_R5G6B5, target | D3DUSAGE_QUERY_FILTER, textureAndSurface);
    hostAddFormat(model, D3DFMT_A1R5G5B5, target | D3DUSAGE_QUERY_FILTER, textureAndSurface);
    hostAddFormat(model, D3DFMT_X1R5G5B5, target | D3DUSAGE_QUERY_FILTER, textureAndSurface);
    // The one colour format with a surface bit but no render-target usage.
    hostAddFormat(model, D3DFMT_A4R4G4B4, D3DUSAGE_DYNAMIC | readable, textureAndSurface);
    hostAddFormat(model, D3DFMT_A2R10G10B10, target, textureAndSurface);
    hostAddFormat(model, D3DFMT_A16B16G16R16F, target, textureAndSurface);
    hostAddFormat(model, D3DFMT_R16F, target | D3DUSAGE_QUERY_VERTEXTEXTURE, textureAndSurface);
    hostAddFormat(model, D3DFMT_R32F, target | D3DUSAGE_QUERY_VERTEXTEXTURE, textureAndSurface);
    hostAddFormat(model, D3DFMT_G16R16F, target, textureAndSurface);
    hostAddFormat(model, D3DFMT_A32B32G32R32F, target | D3DUSAGE_QUERY_VERTEXTEXTURE, textureAndSurface);
    hostAddFormat(model, D3DFMT_A8, D3DUSAGE_DYNAMIC | D3DUSAGE_QUERY_FILTER, texture);
    hostAddFormat(model, D3DFMT_L8, D3DUSAGE_DYNAMIC | readable, texture);
    hostAddFormat(model, D3DFMT_A8L8, D3DUSAGE_DYNAMIC | readable, texture);
    hostAddFormat(model, D3DFMT_L16, D3DUSAGE_DYNAMIC | D3DUSAGE_QUERY_FILTER, texture);
    hostAddFormat(model, D3DFMT_DXT1, readable, texture);
    hostAddFormat(model, D3DFMT_DXT3, readable, texture);
    hostAddFormat(model, D3DFMT_DXT5, readable, texture);
    // D24S8 and D16 can also be made as textures, while D24X8 and D32 exist as surfaces only.
    const uint32_t depthTexture = hostTypeBit(D3DRTYPE_SURFACE) | hostTypeBit(D3DRTYPE_TEXTURE);
    hostAddFormat(model, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, depthTexture);
    hostAddFormat(model, D3DFMT_D24X8, D3DUSAGE_DEPTHSTENCIL, hostTypeBit(D3DRTYPE_SURFACE));
    hostAddFormat(model, D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL, depthTexture);
    hostAddFormat(model, D3DFMT_D32, D3DUSAGE_DEPTHSTENCIL, hostTypeBit(D3DRTYPE_SURFACE));
    hostAddFormat(model, kD3DFormatINTZ, D3DUSAGE_DEPTHSTENCIL, hostTypeBit(D3DRTYPE_TEXTURE));
    hostAddFormat(model, kD3DFormatNULL, D3DUSAGE_RENDERTARGET, hostTypeBit(D3DRTYPE_SURFACE));
}

// Sets only the fields listed, so the structure has to arrive zeroed. makeDefaultD3D9Adapter
// passes the model's value-initialised caps, and whatever is not named here reads as zero.
void hostDefaultCaps(D3DCAPS9& caps) {
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP;
    caps.PresentationIntervals =
        D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.PrimitiveMiscCaps =
        D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_SCISSORTEST |
                      D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
    caps.SrcBlendCaps = 0x3FFF;
    caps.DestBlendCaps = 0x3FFF;
    caps.TextureCaps = D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                       D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 8192;
    caps.MaxVolumeExtent = 2048;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 8192;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1.0e10f;
    caps.StencilCaps = D3DSTENCILCAPS_TWOSIDED | 0xFF;
    // The stage operations the drawing half runs on the texture environment's combine functions.
    caps.TextureOpCaps = 0;
    // Gathers the mask one operation at a time from the zero above. An operation left out of this
    // list is reported as unsupported, so the list must stay in step with what the drawing can
    // run.
    for (uint32_t operation :
         {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE2X,
          D3DTOP_MODULATE4X, D3DTOP_ADD, D3DTOP_ADDSIGNED, D3DTOP_ADDSIGNED2X, D3DTOP_SUBTRACT,
          D3DTOP_DOTPRODUCT3, D3DTOP_MULTIPLYADD, D3DTOP_LERP}) {
        caps.TextureOpCaps |= d3dTextureOpCap(operation);
    }
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                                D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                                D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    caps.MaxUserClipPlanes = 6;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = d3dVertexShaderVersion(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = d3dPixelShaderVersion(3, 0);
    caps.PixelShader1xMaxValue = 8.0f;
    caps.NumberOfAdaptersInGroup = 1;
    caps.DeclTypes = D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    caps.NumSimultaneousRTs = 4;
    caps.StretchRectFilterCaps = 0x03000300;
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxVertexShader30InstructionSlots = 32768;
    caps.MaxPixelShader30InstructionSlots = 32768;
}

} // namespace

// ---- calls ----

const char* d3d9CallName(D3D9Call call) {
    // The comparison is made on a signed int so that both ends are checked; D3D9Call::Count itself
    // falls outside the table and gives "unknown".
    const int index = static_cast<int>(call);
    return index >= 0 && index < kD3D9CallKindCount ? kD3D9CallNames[index] : "unknown";
}

uint64_t d3d9CallCount(D3D9Call call) {
    return g_d3d9Host.log.calls(call);
}

uint64_t d3d9FailedCallCount(D3D9Call call) {
    return g_d3d9Host.log.failed(call);
}

uint64_t d3d9RefusedCallCount(D3D9Call call) {
    return g_d3d9Host.log.refused(call);
}

uint64_t d3d9RefusedCallTotal() {
    return g_d3d9Host.log.refusedTotal();
}

uint64_t d3d9DrawnPrimitiveCount() {
    return g_d3d9Host.drawnPrimitives;
}

uint64_t d3d9LinkedProgramCount() {
    return g_d3d9Host.linkedPrograms;
}

// Lives outside g_d3d9Host, so resetD3D9CallLog leaves it running; compare two readings to measure
// a piece of work.
uint64_t g_d3d9GlCalls = 0;

uint64_t d3d9GlCallCount() {
    return g_d3d9GlCalls;
}

void d3d9CountProgramLinked() {
    ++g_d3d9Host.linkedPrograms;
}

void d3d9CountDrawnPrimitives(uint32_t count) {
    g_d3d9Host.drawnPrimitives += count;
}

void setD3D9CallRecording(bool on) {
    g_d3d9Host.log.setRecording(on);
}

const DynamicArray<D3D9CallRecord>& getD3D9CallRecords() {
    return g_d3d9Host.log.records();
}

// The primitive and program totals are cleared together with the log, so that they cover the same
// span of calls as the counts by kind.
void resetD3D9CallLog() {
    g_d3d9Host.log.reset();
    g_d3d9Host.drawnPrimitives = 0;
    g_d3d9Host.linkedPrograms = 0;
}

HRESULT d3d9Record(D3D9Call call, HRESULT result, bool refused) {
    return d3d9RecordArguments(call, result, refused, 0, 0, 0);
}

// Hands the log's result back, which lets a caller record a call and return its answer in one
// statement.
HRESULT d3d9RecordArguments(D3D9Call call, HRESULT result, bool refused, uint32_t first, uint32_t second,
                            uint32_t third) {
    return g_d3d9Host.log.record(call, result, refused, first, second, third);
}

// ---- injected failures ----

void injectD3D9Failure(D3D9Call call, HRESULT result, uint32_t skip) {
    // With skip at 2, the next two calls of the kind run as usual and the third answers the given
    // result.
    g_d3d9Host.log.inject(call, result, skip);
}

// A second request before the next Present replaces the poll count rather than adding to it.
void loseD3D9DeviceAtPresent(uint32_t lostPolls) {
    g_d3d9Host.loseAtPresent = true;
    g_d3d9Host.lostPolls = lostPolls;
}

// Cancels only what is still waiting. A loss that d3d9TakeDeviceLossAtPresent has already handed
// over is not undone here.
void clearD3D9Faults() {
    g_d3d9Host.log.clearInjected();
    g_d3d9Host.loseAtPresent = false;
    g_d3d9Host.lostPolls = 0;
}

bool d3d9TakeInjectedFailure(D3D9Call call, HRESULT* result) {
    return g_d3d9Host.log.takeInjected(call, result);
}

// Writes the poll count only when it returns true, so a caller must not read it after false.
bool d3d9TakeDeviceLossAtPresent(uint32_t* lostPolls) {
    if (!g_d3d9Host.loseAtPresent) {
        return false;
    }
    // Dropping the flag makes the loss happen once; otherwise each later Present would lose the
    // device again.
    g_d3d9Host.loseAtPresent = false;
    *lostPolls = g_d3d9Host.lostPolls;
    return true;
}

// ---- live objects ----

void d3d9CountObjectCreated() {
    // The count stays right only if every object reports its creation and its destruction exactly
    // once.
    ++g_d3d9Host.liveObjects;
}

void d3d9CountObjectDestroyed() {
    --g_d3d9Host.liveObjects;
}

int32_t d3d9LiveObjectCount() {
    return g_d3d9Host.liveObjects;
}

// ---- the runtime ----

void setD3D9RuntimeAvailable(bool available) {
    // Turning the runtime off leaves loaded modules counted and their handle valid for entry
    // lookups, but Direct3DCreate9 then returns null.
    g_d3d9Host.runtimeAvailable = available;
}

bool isD3D9RuntimeAvailable() {
    return g_d3d9Host.runtimeAvailable;
}

D3D9ModuleHandle loadD3D9RuntimeModule(const char* fileName) {
    // The name is tested for null before strcmp reads it. The match is exact and case-sensitive,
    // so a path or "D3D9.DLL" gets 0.
    if (!g_d3d9Host.runtimeAvailable || fileName == nullptr ||
        std::strcmp(fileName, kD3D9RuntimeFileName) != 0) {
        return 0;
    }
    // Every successful load returns the same handle, so the count is what tells loads apart: two
    // loads need two unloads.
    ++g_d3d9Host.loadedModules;
    return reinterpret_cast<D3D9ModuleHandle>(&g_d3d9RuntimeModuleTag);
}

void* findD3D9RuntimeEntry(D3D9ModuleHandle module, const char* name) {
    if (module != reinterpret_cast<D3D9ModuleHandle>(&g_d3d9RuntimeModuleTag) || name == nullptr ||
        std::strcmp(name, kD3D9CreateEntryName) != 0) {
        return nullptr;
    }
    // Going through the typed pointer makes the compiler check the function against
    // Direct3DCreate9Function, which the cast to void* would hide. The caller has to cast back to
    // that same type.
    Direct3DCreate9Function entry = &Direct3DCreate9;
    return reinterpret_cast<void*>(entry);
}

void unloadD3D9RuntimeModule(D3D9ModuleHandle module) {
    // A zero or foreign handle is ignored, and a surplus unload cannot take the count below zero.
    if (module == reinterpret_cast<D3D9ModuleHandle>(&g_d3d9RuntimeModuleTag) &&
        g_d3d9Host.loadedModules > 0) {
        --g_d3d9Host.loadedModules;
    }
}

int32_t d3d9LoadedModuleCount() {
    return g_d3d9Host.loadedModules;
}

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion) {
    // The injected failure is looked for first, so it is used up and its code recorded even while
    // the runtime is off.
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::Direct3DCreate9, &injected)) {
        d3d9Record(D3D9Call::Direct3DCreate9, injected);
        return nullptr;
    }
    if (!g_d3d9Host.runtimeAvailable) {
        d3d9Record(D3D9Call::Direct3DCreate9, D3DERR_NOTAVAILABLE);
        return nullptr;
    }
    // Goes through d3d9Refuse because a wrong version breaks a rule of the call, whereas an
    // unavailable runtime is recorded as a plain failure.
    if (sdkVersion != D3D_SDK_VERSION) {
        d3d9Refuse(D3D9Call::Direct3DCreate9);
        return nullptr;
    }
    d3d9Record(D3D9Call::Direct3DCreate9, D3D_OK);
    return VIREO_NEW(IDirect3D9, kMemLabelHostD3D9);
}

// ---- the adapters ----

D3D9AdapterModel makeDefaultD3D9Adapter() {
    D3D9AdapterModel model;
    // The labels are set before the first pushBack, so that the arrays' storage is accounted to
    // this layer from the start.
    model.displayModes.setLabel(kMemLabelHostD3D9);
    model.formats.setLabel(kMemLabelHostD3D9);
    model.backBufferFormats.setLabel(kMemLabelHostD3D9);
    hostCopyText(model.identifier.Driver, sizeof(model.identifier.Driver), "vireo_host_d3d9");
    hostCopyText(model.identifier.Description, sizeof(model.identifier.Description), kD3D9AdapterDescription);
    hostCopyText(model.identifier.DeviceName, sizeof(model.identifier.DeviceName), "\\\\.\\DISPLAY1");
    // Product 9, version 18, subversion 0, build 1.
    model.identifier.DriverVersion =
        (static_cast<uint64_t>(9) << 48) | (static_cast<uint64_t>(18) << 32) | 1u;
    model.desktopMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    const uint32_t sizes[][2] = {{640, 480},  {800, 600},   {1024, 768},
                                 {1280, 720}, {1280, 1024}, {1920, 1080}};
    // Makes twelve modes grouped by format: indices 0 to 5 are X8R8G8B8 and 6 to 11 are R5G6B5.
    // The desktop mode above equals index 2; keep it in the list when changing the sizes.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        for (const auto& size : sizes) {
            model.displayModes.pushBack(D3DDISPLAYMODE{size[0], size[1], 60, format});
        }
    }
    hostDefaultCaps(model.caps);
    hostDefaultFormats(model);
    // A8R8G8B8 is a back-buffer format only; no display mode above uses it.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        model.backBufferFormats.pushBack(format);
    }
    // Bit 4 alone is set, giving the value 16: four samples are offered and no other count.
    model.multisampleCounts = 1u << 4;
    model.monitor = 1;
    return model;
}

D3D9HostConfig& getD3D9HostConfig() {
    // Later calls return the same object, so edits made through the reference last until
    // resetD3D9HostConfig.
    if (g_d3d9Host.config == nullptr) {
        g_d3d9Host.config = VIREO_NEW(D3D9HostConfig, kMemLabelHostD3D9);
        g_d3d9Host.config->adapters.setLabel(kMemLabelHostD3D9);
        g_d3d9Host.config->adapters.pushBack(makeDefaultD3D9Adapter());
    }
    return *g_d3d9Host.config;
}

void resetD3D9HostConfig() {
    // Fetching through the getter makes the object exist even on a first call. Clearing before the
    // pushBack then leaves exactly one adapter, whatever was there before.
    D3D9HostConfig& config = getD3D9HostConfig();
    config.adapters.clear();
    config.adapters.pushBack(makeDefaultD3D9Adapter());
}

} // namespace vireo::host
