/*
 * Holds the layer's process-wide state in g_d3d11Host and provides the runtime's way in. A caller
 * turns the runtime on, loads a module, asks it for an entry point and through that makes a
 * factory or a device. Creating either one checks the arguments, takes an injected failure if one
 * is due, tests whether the runtime is on, does the work and passes the result through the call
 * log. Device removal is a reason code in the same record, set at once or at a Present, and reset
 * when a new device is made or the faults are cleared.
 */
#include "host/d3d11/D3D11Host.h"

#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComCallLog.h"
#include "host/ComHolder.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstring>

namespace vireo::host {

namespace {

struct D3D11HostCore {
    ComCallLog<D3D11Call, D3D11CallRecord, kD3D11CallKindCount> log{kMemLabelHostD3D11};
    uint64_t drawnVertices = 0;
    HRESULT removedReason = S_OK;
    bool removeAtPresent = false;
    HRESULT removeAtPresentReason = S_OK;
    bool runtimeAvailable = false;
    int32_t loadedModules = 0;
    int32_t liveObjects = 0;
    D3D11HostConfig* config = nullptr;
};

D3D11HostCore g_d3d11Host;

// The two modules the runtime has: their handles are these addresses.
const char g_d3d11RuntimeModuleTag = 0;
// Both bytes hold 0; only their addresses matter. Distinct objects have distinct addresses and
// none is null, so the two handles differ from each other and from the 0 that a failed load
// returns.
const char g_dxgiRuntimeModuleTag = 0;

const char* const kD3D11CallNames[] = {
#define VIREO_D3D11_CALL_NAME(name) #name,
    VIREO_D3D11_CALL_LIST(VIREO_D3D11_CALL_NAME)
#undef VIREO_D3D11_CALL_NAME
};
static_assert(sizeof(kD3D11CallNames) / sizeof(kD3D11CallNames[0]) == kD3D11CallKindCount);

D3D11ModuleHandle moduleHandle(const char* tag) {
    return reinterpret_cast<D3D11ModuleHandle>(tag);
}

} // namespace

// ---- calls ----

const char* d3d11CallName(D3D11Call call) {
    const int index = static_cast<int>(call);
    return index >= 0 && index < kD3D11CallKindCount ? kD3D11CallNames[index] : "unknown";
}

uint64_t d3d11CallCount(D3D11Call call) {
    return g_d3d11Host.log.calls(call);
}

uint64_t d3d11FailedCallCount(D3D11Call call) {
    return g_d3d11Host.log.failed(call);
}

uint64_t d3d11RefusedCallCount(D3D11Call call) {
    return g_d3d11Host.log.refused(call);
}

uint64_t d3d11RefusedCallTotal() {
    return g_d3d11Host.log.refusedTotal();
}

uint64_t d3d11DrawnVertexCount() {
    return g_d3d11Host.drawnVertices;
}

void d3d11CountVertices(uint64_t count) {
    g_d3d11Host.drawnVertices += count;
}

// Kept outside g_d3d11Host and untouched by resetD3D11CallLog, so a difference of two readings
// stays right across a log reset.
uint64_t g_d3d11GlCalls = 0;

uint64_t d3d11GlCallCount() {
    return g_d3d11GlCalls;
}

void setD3D11CallRecording(bool on) {
    g_d3d11Host.log.setRecording(on);
}

const DynamicArray<D3D11CallRecord>& getD3D11CallRecords() {
    return g_d3d11Host.log.records();
}

void resetD3D11CallLog() {
    g_d3d11Host.log.reset();
    g_d3d11Host.drawnVertices = 0;
}

HRESULT d3d11Record(D3D11Call call, HRESULT result, bool refused, uint32_t first, uint32_t second,
                    uint32_t third) {
    return g_d3d11Host.log.record(call, result, refused, first, second, third);
}

// ---- injected failures ----

void injectD3D11Failure(D3D11Call call, HRESULT result, uint32_t skip) {
    g_d3d11Host.log.inject(call, result, skip);
}

void removeD3D11Device(HRESULT reason) {
    g_d3d11Host.removedReason = reason;
}

// Only arms the removal: removedReason stays as it is until d3d11TakeRemovalAtPresent moves the
// reason over. Arming again before that replaces the reason.
void removeD3D11DeviceAtPresent(HRESULT reason) {
    g_d3d11Host.removeAtPresent = true;
    g_d3d11Host.removeAtPresentReason = reason;
}

void clearD3D11Faults() {
    g_d3d11Host.log.clearInjected();
    g_d3d11Host.removeAtPresent = false;
    g_d3d11Host.removedReason = S_OK;
}

bool d3d11TakeInjectedFailure(D3D11Call call, HRESULT* result) {
    return g_d3d11Host.log.takeInjected(call, result);
}

HRESULT d3d11RemovedReason() {
    return g_d3d11Host.removedReason;
}

// Fires once for each arming. The first call drops the flag, makes the stored reason current and
// answers true; the next answers false, though the device stays removed until the reason is
// cleared.
bool d3d11TakeRemovalAtPresent() {
    if (!g_d3d11Host.removeAtPresent) {
        return false;
    }
    g_d3d11Host.removeAtPresent = false;
    g_d3d11Host.removedReason = g_d3d11Host.removeAtPresentReason;
    return true;
}

void d3d11ClearRemoval() {
    g_d3d11Host.removedReason = S_OK;
}

// ---- live objects ----

void d3d11CountObjectCreated() {
    ++g_d3d11Host.liveObjects;
}

void d3d11CountObjectDestroyed() {
    --g_d3d11Host.liveObjects;
}

int32_t d3d11LiveObjectCount() {
    return g_d3d11Host.liveObjects;
}

// ---- the runtime ----

void setD3D11RuntimeAvailable(bool available) {
    g_d3d11Host.runtimeAvailable = available;
}

bool isD3D11RuntimeAvailable() {
    return g_d3d11Host.runtimeAvailable;
}

// Names must match exactly, letter case included. Loading the same module twice gives the same
// handle and counts two, so each load needs its own unload.
D3D11ModuleHandle loadD3D11RuntimeModule(const char* fileName) {
    if (!g_d3d11Host.runtimeAvailable || fileName == nullptr) {
        return 0;
    }
    D3D11ModuleHandle module = 0;
    if (std::strcmp(fileName, kD3D11RuntimeFileName) == 0) {
        module = moduleHandle(&g_d3d11RuntimeModuleTag);
    } else if (std::strcmp(fileName, kDxgiRuntimeFileName) == 0) {
        module = moduleHandle(&g_dxgiRuntimeModuleTag);
    } else {
        return 0;
    }
    ++g_d3d11Host.loadedModules;
    return module;
}

void* findD3D11RuntimeEntry(D3D11ModuleHandle module, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (module == moduleHandle(&g_d3d11RuntimeModuleTag) &&
        std::strcmp(name, kD3D11CreateDeviceEntryName) == 0) {
        // Going through the typed pointer makes the compiler check D3D11CreateDevice against the
        // signature callers will cast back to; a direct cast to void* would hide a mismatch.
        PFN_D3D11_CREATE_DEVICE entry = &D3D11CreateDevice;
        return reinterpret_cast<void*>(entry);
    }
    if (module == moduleHandle(&g_dxgiRuntimeModuleTag)) {
        // The setting is read at each lookup, so changing it affects later lookups and not
        // pointers already handed out. When it is off the name falls through to null, while
        // CreateDXGIFactory is still found.
        if (std::strcmp(name, kCreateDxgiFactory1EntryName) == 0 && getD3D11HostConfig().hasFactory1Entry) {
            PFN_CREATE_DXGI_FACTORY entry = &CreateDXGIFactory1;
            return reinterpret_cast<void*>(entry);
        }
        if (std::strcmp(name, kCreateDxgiFactoryEntryName) == 0) {
            PFN_CREATE_DXGI_FACTORY entry = &CreateDXGIFactory;
            return reinterpret_cast<void*>(entry);
        }
    }
    return nullptr;
}

void unloadD3D11RuntimeModule(D3D11ModuleHandle module) {
    if ((module == moduleHandle(&g_d3d11RuntimeModuleTag) ||
         module == moduleHandle(&g_dxgiRuntimeModuleTag)) &&
        g_d3d11Host.loadedModules > 0) {
        --g_d3d11Host.loadedModules;
    }
}

int32_t d3d11LoadedModuleCount() {
    return g_d3d11Host.loadedModules;
}

// ---- the factory ----

namespace {

// Serves both exported factory functions, which therefore share one call kind in the log. An
// injected failure is taken before the runtime test, so it answers even while the runtime is off.
HRESULT createFactory(REFIID iid, void** out) {
    if (out == nullptr) {
        return d3d11Refuse(D3D11Call::CreateDXGIFactory);
    }
    *out = nullptr;
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::CreateDXGIFactory, &injected)) {
        return d3d11Record(D3D11Call::CreateDXGIFactory, injected);
    }
    if (!g_d3d11Host.runtimeAvailable) {
        return d3d11Record(D3D11Call::CreateDXGIFactory, DXGI_ERROR_UNSUPPORTED);
    }
    // The holder owns the creation reference and drops it on return; the caller's reference is the
    // one QueryInterface adds. If the identifier is not supported, the factory goes away with the
    // holder.
    const ComHolder<IDXGIFactory2> factory =
        ComHolder<IDXGIFactory2>::adopt(VIREO_NEW(IDXGIFactory2, kMemLabelHostD3D11));
    const HRESULT result = factory->QueryInterface(iid, out);
    return d3d11Record(D3D11Call::CreateDXGIFactory, result);
}

} // namespace

HRESULT CreateDXGIFactory1(REFIID iid, void** factory) {
    return createFactory(iid, factory);
}

HRESULT CreateDXGIFactory(REFIID iid, void** factory) {
    return createFactory(iid, factory);
}

// ---- the device ----

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, uintptr_t software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** context) {
    // Cleared ahead of every check, so a caller finds null in both outputs on whichever path
    // fails. featureLevel is written only once a level is found.
    if (device != nullptr) {
        *device = nullptr;
    }
    if (context != nullptr) {
        *context = nullptr;
    }
    const UINT knownFlags = D3D11_CREATE_DEVICE_SINGLETHREADED | D3D11_CREATE_DEVICE_DEBUG;
    const bool driverFits =
        adapter != nullptr ? driverType == D3D_DRIVER_TYPE_UNKNOWN : driverType == D3D_DRIVER_TYPE_HARDWARE;
    if (!driverFits || software != 0 || (flags & ~knownFlags) != 0 || sdkVersion != D3D11_SDK_VERSION ||
        (featureLevels == nullptr && featureLevelCount != 0) ||
        (featureLevels != nullptr && featureLevelCount == 0)) {
        return d3d11Refuse(D3D11Call::D3D11CreateDevice);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::D3D11CreateDevice, &injected)) {
        return d3d11Record(D3D11Call::D3D11CreateDevice, injected);
    }
    if (!g_d3d11Host.runtimeAvailable) {
        return d3d11Record(D3D11Call::D3D11CreateDevice, DXGI_ERROR_UNSUPPORTED);
    }
    // The adapter: the given one, else the first of a factory of our own.
    ComHolder<IDXGIAdapter> chosen = ComHolder<IDXGIAdapter>::share(adapter);
    if (chosen == nullptr) {
        ComHolder<IDXGIFactory> factory;
        // Logs a CreateDXGIFactory call of its own, so a device on the default adapter raises that
        // count too. An injected factory failure lands here and comes out as
        // DXGI_ERROR_UNSUPPORTED, not as its own code.
        if (FAILED(createFactory(IID_IDXGIFactory, factory.putVoid()))) {
            return d3d11Record(D3D11Call::D3D11CreateDevice, DXGI_ERROR_UNSUPPORTED);
        }
        const HRESULT enumerated = factory->EnumAdapters(0, chosen.put());
        factory.reset();
        if (FAILED(enumerated)) {
            return d3d11Record(D3D11Call::D3D11CreateDevice, DXGI_ERROR_UNSUPPORTED);
        }
    }
    // The first level of the list the adapter reaches.
    static const D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                       D3D_FEATURE_LEVEL_10_0};
    const D3D_FEATURE_LEVEL* levels = featureLevels != nullptr ? featureLevels : kDefaultLevels;
    const UINT levelCount = featureLevels != nullptr ? featureLevelCount : 3;
    D3D_FEATURE_LEVEL achieved = static_cast<D3D_FEATURE_LEVEL>(0);
    for (UINT i = 0; i < levelCount; ++i) {
        // Takes the first level that fits, not the highest. With the default list and a 10_1
        // adapter, 11_0 is passed over and 10_1 chosen; a list of 10_0 then 11_0 gives 10_0 even
        // on an 11_0 adapter.
        if (levels[i] <= chosen->model().featureLevel) {
            achieved = levels[i];
            break;
        }
    }
    if (achieved == 0) {
        return d3d11Record(D3D11Call::D3D11CreateDevice, E_INVALIDARG);
    }
    if (featureLevel != nullptr) {
        *featureLevel = achieved;
    }
    if (device == nullptr && context == nullptr) {
        return d3d11Record(D3D11Call::D3D11CreateDevice, S_FALSE);
    }
    D3D11GlDevice* gl = D3D11GlDevice::create();
    if (gl == nullptr) {
        return d3d11Record(D3D11Call::D3D11CreateDevice, DXGI_ERROR_UNSUPPORTED);
    }
    // Runs only once the OpenGL device exists, so a failed attempt leaves the old removal reason
    // readable. A removal armed for the next Present stays armed.
    d3d11ClearRemoval();
    ComHolder<ID3D11Device2> made = ComHolder<ID3D11Device2>::adopt(
        VIREO_NEW(ID3D11Device2, kMemLabelHostD3D11, chosen, achieved, flags, gl));
    chosen.reset();
    if (context != nullptr) {
        made->GetImmediateContext(context);
    }
    if (device != nullptr) {
        *device = made.detach();
    } else {
        made.reset();
    }
    return d3d11Record(D3D11Call::D3D11CreateDevice, S_OK);
}

// ---- the adapters ----

void d3d11CopyText(char16_t* destination, size_t capacity, const char* text) {
    // Stops one short of capacity to leave room for the terminator: 32 units hold at most 31
    // characters. Capacity 0 writes nothing.
    size_t i = 0;
    for (; i + 1 < capacity && text[i] != '\0'; ++i) {
        // Through unsigned char, because a negative char would sign-extend: byte 0xE9 becomes
        // 0x00E9, not 0xFFE9.
        destination[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    if (capacity > 0) {
        destination[i] = 0;
    }
}

D3D11AdapterModel makeDefaultD3D11Adapter() {
    D3D11AdapterModel model;
    model.outputs.setLabel(kMemLabelHostD3D11);
    d3d11CopyText(model.desc.Description, 128, kD3D11AdapterDescription);
    model.desc.VendorId = 0;
    model.desc.DeviceId = 0;
    model.desc.DedicatedVideoMemory = static_cast<SIZE_T>(512) << 20;
    model.desc.SharedSystemMemory = static_cast<SIZE_T>(1024) << 20;
    model.desc.AdapterLuid = 1;
    // Bits 2 and 4 give 0x14: two and four samples, no others.
    model.multisampleCounts = (1u << 2) | (1u << 4);
    D3D11OutputModel output;
    d3d11CopyText(output.desc.DeviceName, 32, "\\\\.\\DISPLAY1");
    output.desc.DesktopCoordinates = RECT{0, 0, 1024, 768};
    output.desc.AttachedToDesktop = 1;
    output.desc.Rotation = 1;
    output.desc.Monitor = 1;
    model.outputs.pushBack(output);
    return model;
}

// Builds the configuration on first use. The reference stays valid across resetD3D11HostConfig,
// which changes the object in place, but references to adapters inside it do not.
D3D11HostConfig& getD3D11HostConfig() {
    if (g_d3d11Host.config == nullptr) {
        g_d3d11Host.config = VIREO_NEW(D3D11HostConfig, kMemLabelHostD3D11);
        g_d3d11Host.config->adapters.setLabel(kMemLabelHostD3D11);
        g_d3d11Host.config->adapters.pushBack(makeDefaultD3D11Adapter());
    }
    return *g_d3d11Host.config;
}

void resetD3D11HostConfig() {
    D3D11HostConfig& config = getD3D11HostConfig();
    config.adapters.clear();
    config.adapters.pushBack(makeDefaultD3D11Adapter());
    config.hasFactory1Entry = true;
    config.hasFactory2 = true;
    config.windowedStereo = false;
}

} // namespace vireo::host
