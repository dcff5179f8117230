#pragma once
// The Direct3D 11 host layer's core, seen from outside the interfaces: whether the runtime answers, the
// runtime's modules (the Direct3D 11 library and the DXGI library) and their entry points, the adapters
// and outputs it reports, the log of every call, the failures a test injects and the count of live
// interface objects.
//
// - The runtime answers only while setD3D11RuntimeAvailable(true) holds (the program turns it on when a
//   renderer option asks for Direct3D 11; tests turn it on and off); otherwise neither module can be
//   loaded, as on a machine without the runtime.
// - Every interface call is checked against the interface's rules and counted by kind; a call that breaks
//   a rule answers E_INVALIDARG (DXGI_ERROR_INVALID_CALL for the DXGI objects; the calls without a result
//   do nothing) and is counted as refused as well, so a test can assert that a run made no invalid call.
// - An injected failure makes a later call of its kind answer the given code without doing anything.
//   Device removal is modelled as the interface has it: once the device is removed (at once, or by the
//   next Present), Present answers DXGI_ERROR_DEVICE_REMOVED, GetDeviceRemovedReason the given reason,
//   every create call DXGI_ERROR_DEVICE_REMOVED, and Map and GetData fail likewise.
// All of it runs on the thread that drives the device; nothing here locks.

#include "core/containers/DynamicArray.h"
#include "host/d3d11/D3D11Types.h"

#include <cstdint>

namespace vireo::host {

class IDXGIAdapter;
class ID3D11Device;
class ID3D11DeviceContext;

// ---- calls ----
#define VIREO_D3D11_CALL_LIST(X)                                                                             \
    X(D3D11CreateDevice)                                                                                     \
    X(CreateDXGIFactory)                                                                                     \
    X(QueryInterface)                                                                                        \
    X(SetPrivateData)                                                                                        \
    X(GetPrivateData)                                                                                        \
    X(GetParent)                                                                                             \
    X(EnumAdapters)                                                                                          \
    X(AdapterGetDesc)                                                                                        \
    X(EnumOutputs)                                                                                           \
    X(OutputGetDesc)                                                                                         \
    X(GetAdapter)                                                                                            \
    X(MakeWindowAssociation)                                                                                 \
    X(CreateSwapChain)                                                                                       \
    X(CreateSwapChainForHwnd)                                                                                \
    X(Present)                                                                                               \
    X(GetBuffer)                                                                                             \
    X(SetFullscreenState)                                                                                    \
    X(GetFullscreenState)                                                                                    \
    X(SwapChainGetDesc)                                                                                      \
    X(SwapChainGetDesc1)                                                                                     \
    X(ResizeBuffers)                                                                                         \
    X(ResizeTarget)                                                                                          \
    X(CreateBuffer)                                                                                          \
    X(CreateTexture2D)                                                                                       \
    X(CreateTexture3D)                                                                                       \
    X(CreateShaderResourceView)                                                                              \
    X(CreateRenderTargetView)                                                                                \
    X(CreateDepthStencilView)                                                                                \
    X(CreateUnorderedAccessView)                                                                             \
    X(CreateInputLayout)                                                                                     \
    X(CreateVertexShader)                                                                                    \
    X(CreatePixelShader)                                                                                     \
    X(CreateGeometryShader)                                                                                  \
    X(CreateGeometryShaderWithStreamOutput)                                                                  \
    X(CreateHullShader)                                                                                      \
    X(CreateDomainShader)                                                                                    \
    X(CreateComputeShader)                                                                                   \
    X(CreateBlendState)                                                                                      \
    X(CreateBlendState1)                                                                                     \
    X(CreateDepthStencilState)                                                                               \
    X(CreateRasterizerState)                                                                                 \
    X(CreateSamplerState)                                                                                    \
    X(CreateQuery)                                                                                           \
    X(CheckFormatSupport)                                                                                    \
    X(CheckMultisampleQualityLevels)                                                                         \
    X(CheckFeatureSupport)                                                                                   \
    X(GetDeviceRemovedReason)                                                                                \
    X(GetResourceTiling)                                                                                     \
    X(SetShader)                                                                                             \
    X(SetConstantBuffers)                                                                                    \
    X(SetShaderResources)                                                                                    \
    X(SetSamplers)                                                                                           \
    X(CSSetUnorderedAccessViews)                                                                             \
    X(IASetInputLayout)                                                                                      \
    X(IASetVertexBuffers)                                                                                    \
    X(IASetIndexBuffer)                                                                                      \
    X(IASetPrimitiveTopology)                                                                                \
    X(SOSetTargets)                                                                                          \
    X(RSSetState)                                                                                            \
    X(RSSetViewports)                                                                                        \
    X(RSSetScissorRects)                                                                                     \
    X(OMSetRenderTargets)                                                                                    \
    X(OMSetRenderTargetsAndUnorderedAccessViews)                                                             \
    X(OMSetBlendState)                                                                                       \
    X(OMSetDepthStencilState)                                                                                \
    X(Draw)                                                                                                  \
    X(DrawIndexed)                                                                                           \
    X(DrawInstanced)                                                                                         \
    X(DrawIndexedInstanced)                                                                                  \
    X(DrawInstancedIndirect)                                                                                 \
    X(Dispatch)                                                                                              \
    X(Map)                                                                                                   \
    X(Unmap)                                                                                                 \
    X(UpdateSubresource)                                                                                     \
    X(CopyResource)                                                                                          \
    X(CopySubresourceRegion)                                                                                 \
    X(CopyStructureCount)                                                                                    \
    X(ResolveSubresource)                                                                                    \
    X(GenerateMips)                                                                                          \
    X(ClearRenderTargetView)                                                                                 \
    X(ClearDepthStencilView)                                                                                 \
    X(Begin)                                                                                                 \
    X(End)                                                                                                   \
    X(GetData)                                                                                               \
    X(SetPredication)                                                                                        \
    X(ClearState)                                                                                            \
    X(Flush)                                                                                                 \
    X(UpdateTileMappings)                                                                                    \
    X(UpdateTiles)                                                                                           \
    X(ResizeTilePool)

enum class D3D11Call : uint16_t {
#define VIREO_D3D11_CALL_ENUMERATOR(name) name,
    VIREO_D3D11_CALL_LIST(VIREO_D3D11_CALL_ENUMERATOR)
#undef VIREO_D3D11_CALL_ENUMERATOR
        Count
};
inline constexpr int kD3D11CallKindCount = static_cast<int>(D3D11Call::Count);

const char* d3d11CallName(D3D11Call call);

// Calls of the kind since the last reset of the log; failed ones (a failing result of any cause) and
// refused ones (a broken rule) among them.
uint64_t d3d11CallCount(D3D11Call call);
uint64_t d3d11FailedCallCount(D3D11Call call);
uint64_t d3d11RefusedCallCount(D3D11Call call);
// Refused calls of every kind.
uint64_t d3d11RefusedCallTotal();
// Vertices the draw calls sent down (every kind of draw, the accepted calls only; instanced draws count
// each instance's vertices).
uint64_t d3d11DrawnVertexCount();
// OpenGL calls the drawing half has sent since the process began (a test takes the difference).
uint64_t d3d11GlCallCount();
// The calls in the order made, while recording is on (off at start: a running game would fill it).
struct D3D11CallRecord {
    D3D11Call call;
    HRESULT result;
    // The call's leading arguments where the layer keeps them (the stage setters: the stage number 1-6 for
    // vertex, pixel, geometry, hull, domain, compute, the first slot and the count; the draws: the counts
    // and the first vertex or index; Map: the subresource, the map type and the flags), else 0.
    uint32_t arguments[3] = {};
};
void setD3D11CallRecording(bool on);
const DynamicArray<D3D11CallRecord>& getD3D11CallRecords();
void resetD3D11CallLog();

// ---- the runtime ----
void setD3D11RuntimeAvailable(bool available);
bool isD3D11RuntimeAvailable();

// The runtime's modules by file name (0 while the runtime does not answer, or for another name) and their
// entry points by name (null for a name the module does not export). Each load is given back once.
using D3D11ModuleHandle = uintptr_t;
inline constexpr const char* kD3D11RuntimeFileName = "d3d11.dll";
inline constexpr const char* kDxgiRuntimeFileName = "dxgi.dll";
inline constexpr const char* kD3D11CreateDeviceEntryName = "D3D11CreateDevice";
inline constexpr const char* kCreateDxgiFactory1EntryName = "CreateDXGIFactory1";
inline constexpr const char* kCreateDxgiFactoryEntryName = "CreateDXGIFactory";
D3D11ModuleHandle loadD3D11RuntimeModule(const char* fileName);
void* findD3D11RuntimeEntry(D3D11ModuleHandle module, const char* name);
void unloadD3D11RuntimeModule(D3D11ModuleHandle module);
// Loaded modules not given back.
int32_t d3d11LoadedModuleCount();

using PFN_D3D11_CREATE_DEVICE = HRESULT (*)(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType,
                                            uintptr_t software, UINT flags,
                                            const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount,
                                            UINT sdkVersion, ID3D11Device** device,
                                            D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** context);
using PFN_CREATE_DXGI_FACTORY = HRESULT (*)(REFIID iid, void** factory);

// The device and its immediate context on the adapter (null: the first one; then the driver type must be
// D3D_DRIVER_TYPE_HARDWARE, with an adapter D3D_DRIVER_TYPE_UNKNOWN), at the first level of the list the
// adapter reaches (a null list: 11.0, 10.1, 10.0). Any of the three outputs may be null (with all three
// null the call only checks that a device could be made).
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, uintptr_t software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** context);
// The factory, as IDXGIFactory, IDXGIFactory1 or IDXGIFactory2 (the last only where the adapter model has
// it); E_NOINTERFACE for another identifier.
HRESULT CreateDXGIFactory1(REFIID iid, void** factory);
HRESULT CreateDXGIFactory(REFIID iid, void** factory);

// ---- the adapters it reports ----
struct D3D11OutputModel {
    DXGI_OUTPUT_DESC desc{};
};

struct D3D11AdapterModel {
    DXGI_ADAPTER_DESC desc{};
    DynamicArray<D3D11OutputModel> outputs;
    // The highest level a device on the adapter reaches.
    D3D_FEATURE_LEVEL featureLevel = D3D_FEATURE_LEVEL_11_0;
    // Bit n set: colour and depth formats take n samples (2 to 32) with one quality level.
    uint32_t multisampleCounts = 0;
    // The newer interfaces the adapter's device and context answer to.
    bool hasDevice1 = true;
    bool hasDevice2 = true;
    bool hasContext2 = true;
    D3D11_TILED_RESOURCES_TIER tiledResourcesTier = D3D11_TILED_RESOURCES_TIER_1;
    bool outputMergerLogicOp = true;
};

struct D3D11HostConfig {
    DynamicArray<D3D11AdapterModel> adapters;
    // Whether the DXGI library exports CreateDXGIFactory1 and answers to IDXGIFactory2.
    bool hasFactory1Entry = true;
    bool hasFactory2 = true;
    bool windowedStereo = false;
};

// What the runtime reports: by default one adapter, the layer itself over desktop OpenGL, with one output.
// Tests change it before creating and put it back with resetD3D11HostConfig.
D3D11HostConfig& getD3D11HostConfig();
void resetD3D11HostConfig();
// The default adapter alone (what resetD3D11HostConfig installs as adapter 0).
D3D11AdapterModel makeDefaultD3D11Adapter();

inline constexpr const char* kD3D11AdapterDescription = "Vireo Direct3D 11 layer (desktop OpenGL)";

// ---- injected failures ----
// The call of that kind after `skip` further calls of it answers `result` without doing anything.
void injectD3D11Failure(D3D11Call call, HRESULT result, uint32_t skip = 0);
// The device is removed now, or by the next Present, with that reason.
void removeD3D11Device(HRESULT reason);
void removeD3D11DeviceAtPresent(HRESULT reason);
void clearD3D11Faults();

// ---- live objects ----
// Interface objects that exist (created and not yet released to zero).
int32_t d3d11LiveObjectCount();

} // namespace vireo::host
