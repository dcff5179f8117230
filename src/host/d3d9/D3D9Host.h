#pragma once
// The Direct3D 9 host layer's core, seen from outside the interfaces: whether the runtime answers, the
// runtime's module and entry point, the adapter model it reports, the log of every call, the failures a
// test injects and the count of live interface objects.
//
// - The runtime answers only while setD3D9RuntimeAvailable(true) holds (the program turns it on when a
//   renderer option asks for Direct3D 9; tests turn it on and off); otherwise the runtime module cannot
//   be loaded, as on a machine without the runtime.
// - Every interface call is checked against the interface's rules and counted by kind; a call that breaks
//   a rule answers D3DERR_INVALIDCALL and is counted as refused as well, so a test can assert that a run
//   made no invalid call.
// - An injected failure makes a later call of its kind answer the given code without doing anything.
//   Device loss is modelled as the interface has it: a Present that loses the device answers
//   D3DERR_DEVICELOST, TestCooperativeLevel then answers D3DERR_DEVICELOST for the given number of polls
//   and D3DERR_DEVICENOTRESET after them, and Reset succeeds only once every default-pool object the
//   caller holds is released.
// All of it runs on the thread that drives the device; nothing here locks.

#include "core/containers/DynamicArray.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo::host {

class IDirect3D9;

// ---- calls ----
#define VIREO_D3D9_CALL_LIST(X)                                                                              \
    X(Direct3DCreate9)                                                                                       \
    X(GetAdapterCount)                                                                                       \
    X(GetAdapterIdentifier)                                                                                  \
    X(GetAdapterModeCount)                                                                                   \
    X(EnumAdapterModes)                                                                                      \
    X(GetAdapterDisplayMode)                                                                                 \
    X(CheckDeviceType)                                                                                       \
    X(CheckDeviceFormat)                                                                                     \
    X(CheckDeviceMultiSampleType)                                                                            \
    X(CheckDepthStencilMatch)                                                                                \
    X(GetDeviceCaps)                                                                                         \
    X(GetAdapterMonitor)                                                                                     \
    X(CreateDevice)                                                                                          \
    X(TestCooperativeLevel)                                                                                  \
    X(DeviceGetDeviceCaps)                                                                                   \
    X(Reset)                                                                                                 \
    X(Present)                                                                                               \
    X(GetBackBuffer)                                                                                         \
    X(CreateRenderTarget)                                                                                    \
    X(CreateDepthStencilSurface)                                                                             \
    X(CreateOffscreenPlainSurface)                                                                           \
    X(StretchRect)                                                                                           \
    X(GetRenderTargetData)                                                                                   \
    X(SetRenderTarget)                                                                                       \
    X(GetRenderTarget)                                                                                       \
    X(SetDepthStencilSurface)                                                                                \
    X(GetDepthStencilSurface)                                                                                \
    X(BeginScene)                                                                                            \
    X(EndScene)                                                                                              \
    X(Clear)                                                                                                 \
    X(SetViewport)                                                                                           \
    X(GetViewport)                                                                                           \
    X(SetRenderState)                                                                                        \
    X(GetRenderState)                                                                                        \
    X(SetSamplerState)                                                                                       \
    X(GetSamplerState)                                                                                       \
    X(SetTextureStageState)                                                                                  \
    X(GetTextureStageState)                                                                                  \
    X(SetVertexShader)                                                                                       \
    X(SetPixelShader)                                                                                        \
    X(SetSoftwareVertexProcessing)                                                                           \
    X(CreateVertexDeclaration)                                                                               \
    X(SetVertexDeclaration)                                                                                  \
    X(SetVertexShaderConstantF)                                                                              \
    X(SetPixelShaderConstantF)                                                                               \
    X(CreateQuery)                                                                                           \
    X(SurfaceGetDesc)                                                                                        \
    X(LockRect)                                                                                              \
    X(UnlockRect)                                                                                            \
    X(QueryIssue)                                                                                            \
    X(QueryGetData)                                                                                          \
    X(CreateVertexBuffer)                                                                                    \
    X(CreateIndexBuffer)                                                                                     \
    X(VertexBufferLock)                                                                                      \
    X(VertexBufferUnlock)                                                                                    \
    X(IndexBufferLock)                                                                                       \
    X(IndexBufferUnlock)                                                                                     \
    X(SetStreamSource)                                                                                       \
    X(SetIndices)                                                                                            \
    X(DrawPrimitive)                                                                                         \
    X(DrawIndexedPrimitive)                                                                                  \
    X(DrawPrimitiveUP)                                                                                       \
    X(DrawIndexedPrimitiveUP)                                                                                \
    X(CreateTexture)                                                                                         \
    X(CreateCubeTexture)                                                                                     \
    X(CreateVolumeTexture)                                                                                   \
    X(TextureLockRect)                                                                                       \
    X(TextureUnlockRect)                                                                                     \
    X(TextureLockBox)                                                                                        \
    X(TextureUnlockBox)                                                                                      \
    X(TextureGetSurfaceLevel)                                                                                \
    X(SetTexture)                                                                                            \
    X(CreateVertexShader)                                                                                    \
    X(CreatePixelShader)                                                                                     \
    X(SetVertexShaderConstantI)                                                                              \
    X(SetVertexShaderConstantB)                                                                              \
    X(SetPixelShaderConstantI)                                                                               \
    X(SetPixelShaderConstantB)                                                                               \
    X(SetTransform)                                                                                          \
    X(GetTransform)                                                                                          \
    X(SetLight)                                                                                              \
    X(GetLight)                                                                                              \
    X(LightEnable)                                                                                           \
    X(GetLightEnable)                                                                                        \
    X(SetMaterial)                                                                                           \
    X(GetMaterial)                                                                                           \
    X(SetScissorRect)                                                                                        \
    X(GetScissorRect)

enum class D3D9Call : uint16_t {
#define VIREO_D3D9_CALL_ENUMERATOR(name) name,
    VIREO_D3D9_CALL_LIST(VIREO_D3D9_CALL_ENUMERATOR)
#undef VIREO_D3D9_CALL_ENUMERATOR
        Count
};
inline constexpr int kD3D9CallKindCount = static_cast<int>(D3D9Call::Count);

const char* d3d9CallName(D3D9Call call);

// Calls of the kind since the last reset of the log; failed ones (a failing result of any cause) and
// refused ones (a broken rule) among them.
uint64_t d3d9CallCount(D3D9Call call);
uint64_t d3d9FailedCallCount(D3D9Call call);
uint64_t d3d9RefusedCallCount(D3D9Call call);
// Refused calls of every kind.
uint64_t d3d9RefusedCallTotal();
// Primitives the draw calls drew (every kind of draw, the accepted calls only).
uint64_t d3d9DrawnPrimitiveCount();
// Vertex and pixel program pairs the drawing linked (each pair once, on its first draw).
uint64_t d3d9LinkedProgramCount();
// OpenGL calls the drawing half has sent since the process began (every device; a test takes the
// difference over the work it measures): what the drawing half's cache of bound state saves shows here.
uint64_t d3d9GlCallCount();
// The call in the order made, while recording is on (off at start: a running game would fill it).
struct D3D9CallRecord {
    D3D9Call call;
    HRESULT result;
    // The call's leading arguments where the layer keeps them (the state setters: the state's place and
    // its value; the draws: the primitive type, the primitive count and the first vertex or index; the
    // locks: the offset, the size and the flags), else 0.
    uint32_t arguments[3] = {};
};
void setD3D9CallRecording(bool on);
const DynamicArray<D3D9CallRecord>& getD3D9CallRecords();
void resetD3D9CallLog();

// ---- the runtime ----
void setD3D9RuntimeAvailable(bool available);
bool isD3D9RuntimeAvailable();

// The runtime's module by its file name (0 while the runtime does not answer or for another name) and its
// entry point by name (null for a name it does not export). Each load is given back once.
using D3D9ModuleHandle = uintptr_t;
inline constexpr const char* kD3D9RuntimeFileName = "d3d9.dll";
inline constexpr const char* kD3D9CreateEntryName = "Direct3DCreate9";
D3D9ModuleHandle loadD3D9RuntimeModule(const char* fileName);
void* findD3D9RuntimeEntry(D3D9ModuleHandle module, const char* name);
void unloadD3D9RuntimeModule(D3D9ModuleHandle module);
// Loaded modules not given back.
int32_t d3d9LoadedModuleCount();

using Direct3DCreate9Function = IDirect3D9* (*)(uint32_t sdkVersion);
// The runtime object, or null for another SDK version or while the runtime does not answer.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);

// ---- the adapters it reports ----
struct D3D9FormatSupport {
    D3DFORMAT format;
    uint32_t usages;        // the usage and query bits the format takes (0: plain use only)
    uint32_t resourceTypes; // bit n: D3DRESOURCETYPE n
};

struct D3D9AdapterModel {
    D3DADAPTER_IDENTIFIER9 identifier{};
    D3DDISPLAYMODE desktopMode{};
    DynamicArray<D3DDISPLAYMODE> displayModes;
    D3DCAPS9 caps{};
    DynamicArray<D3D9FormatSupport> formats;
    // Back-buffer formats a device takes (each with a display format of the same colour layout).
    DynamicArray<D3DFORMAT> backBufferFormats;
    // Bit n set: render targets and depth surfaces take n samples (2 to 16).
    uint32_t multisampleCounts = 0;
    HMONITOR monitor = 0;
};

struct D3D9HostConfig {
    DynamicArray<D3D9AdapterModel> adapters;
};

// What the runtime reports: by default one adapter, the layer itself over desktop OpenGL. Tests change it
// before Direct3DCreate9 and put it back with resetD3D9HostConfig.
D3D9HostConfig& getD3D9HostConfig();
void resetD3D9HostConfig();
// The default adapter alone (what resetD3D9HostConfig installs as adapter 0).
D3D9AdapterModel makeDefaultD3D9Adapter();

inline constexpr const char* kD3D9AdapterDescription = "Vireo Direct3D 9 layer (desktop OpenGL)";

// ---- injected failures ----
// The call of that kind after `skip` further calls of it answers `result` without doing anything.
void injectD3D9Failure(D3D9Call call, HRESULT result, uint32_t skip = 0);
// The next Present loses the device: TestCooperativeLevel answers D3DERR_DEVICELOST `lostPolls` times,
// then D3DERR_DEVICENOTRESET until a Reset succeeds.
void loseD3D9DeviceAtPresent(uint32_t lostPolls);
void clearD3D9Faults();

// ---- live objects ----
// Interface objects that exist (created and not yet released to zero).
int32_t d3d9LiveObjectCount();

} // namespace vireo::host
