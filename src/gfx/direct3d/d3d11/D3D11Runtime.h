#pragma once
// The Direct3D 11 back end's process-wide state, D3D11RuntimeState, kept apart from the device object: the
// two runtime libraries loaded by name, the DXGI factory, the native device and its immediate context, the
// swap chain, and the surfaces the engine renders the frame into (the back buffers, or separate surfaces
// copied onto them at present). There is at most one Direct3D 11 device per process.
//
// The device object (D3D11GraphicsDevice.h) brings the native device up with createDirect3D11Device and
// takes it down with shutdownDirect3D11; the screen set-up calls setupSwapChain for every screen mode and
// resizeSwapChainBuffers when the window's client area changes. Everything runs on the thread that owns
// the device: no lock.

#include "core/containers/String.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "host/ComHolder.h"
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstdint>

namespace vireo {

class GraphicsDevice;

// What the device needs of the screen at creation (the screen lives above the graphics libraries): its
// window and size. Null entries give no window and a size of 0.
struct D3D11ScreenServices {
    host::WindowHandle (*getWindow)() = nullptr;
    int32_t (*getWidth)() = nullptr;
    int32_t (*getHeight)() = nullptr;
    // The quality level's anti-aliasing samples (what a sample count of -1 takes); null: 1.
    int32_t (*getAntiAliasing)() = nullptr;
};
// The table is copied; null restores the empty table.
void setD3D11ScreenServices(const D3D11ScreenServices* services);
const D3D11ScreenServices& getD3D11ScreenServices();

inline constexpr int kD3D11EyeCount = 2;
// The runtime libraries and their entry points, by name.
inline constexpr const char* kD3D11LibraryName = host::kD3D11RuntimeFileName;
inline constexpr const char* kDxgiLibraryName = host::kDxgiRuntimeFileName;
inline constexpr uint32_t kD3D11SdkVersion = 7;
// Back-buffer formats: 8-bit RGBA, and its sRGB form while the engine works in linear colour.
inline constexpr host::DXGI_FORMAT kD3D11BackBufferFormat = host::DXGI_FORMAT_R8G8B8A8_UNORM;
inline constexpr host::DXGI_FORMAT kD3D11BackBufferFormatSRGB = host::DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;

// The command-line flags read at device creation: six that put one feature level first (9.1, 9.2, 9.3,
// 10.0, 10.1, 11.0), and one that makes the device safe for several threads (no single-threaded flag).
inline constexpr const char* kOptionD3D11Level91 = "direct3d11-at-level-9-1";
inline constexpr const char* kOptionD3D11Level92 = "direct3d11-at-level-9-2";
inline constexpr const char* kOptionD3D11Level93 = "direct3d11-at-level-9-3";
inline constexpr const char* kOptionD3D11Level100 = "direct3d11-at-level-10-0";
inline constexpr const char* kOptionD3D11Level101 = "direct3d11-at-level-10-1";
inline constexpr const char* kOptionD3D11Level110 = "direct3d11-at-level-11-0";
inline constexpr const char* kOptionD3D11ThreadSafe = "direct3d11-thread-safe-device";

struct D3D11RuntimeState {
    host::D3D11ModuleHandle d3d11Library = 0;
    host::D3D11ModuleHandle dxgiLibrary = 0;
    host::ComHolder<host::IDXGIFactory> factory;
    host::ComHolder<host::IDXGIFactory2> factory2;
    host::ComHolder<host::ID3D11Device> device;
    host::ComHolder<host::ID3D11Device1> device1;
    host::ComHolder<host::ID3D11Device2> device2;
    host::ComHolder<host::ID3D11DeviceContext> context;
    host::ComHolder<host::ID3D11DeviceContext2> context2;
    host::ComHolder<host::IDXGIOutput> output;
    host::ComHolder<host::IDXGISwapChain> swapChain;
    host::ComHolder<host::IDXGISwapChain1> swapChain1;
    uint32_t presentInterval = 0;
    host::DXGI_FORMAT backBufferFormat = kD3D11BackBufferFormat;
    int32_t swapChainSampleCount = 1;
    int32_t eyeCount = 1;
    bool sizeDiffers = false;
    bool offscreen = false;
    uint32_t adapterIndex = 0;
    uint32_t outputIndex = 0;
    D3D11ColorSurface engineSurface[kD3D11EyeCount];
    D3D11ColorSurface swapChainSurface[kD3D11EyeCount];
    D3D11ColorSurface resolveSurface;
    D3D11DepthSurface depthSurface[kD3D11EyeCount];
};

D3D11RuntimeState& getD3D11Runtime();

// Loads the libraries and creates the device; false on any failure, with a log line and everything made so
// far released again.
bool createDirect3D11Device();
// Releases everything; safe after a failed creation.
void shutdownDirect3D11();
// Frees the library handles that are set.
void unloadDirect3D11Libraries();
// The feature levels tried, forced ones (by the command line) first; returns the count written (at most
// 9).
int32_t buildFeatureLevelList(host::D3D_FEATURE_LEVEL levels[9]);

// Applies a screen mode: the swap chain made, or kept and resized, and the engine's surfaces (re-)made;
// false when no swap chain can be had. sampleCount -1 takes the quality level's anti-aliasing. The four
// outputs receive 4, 4, 4 and 0.
bool setupSwapChain(GraphicsDevice* device, host::WindowHandle window, int32_t windowWidth,
                    int32_t windowHeight, int32_t renderWidth, int32_t renderHeight, int32_t refreshRate,
                    bool fullScreen, bool stereo, uint32_t presentInterval, int32_t sampleCount,
                    int32_t* out1, int32_t* out2, int32_t* out3, int32_t* out4);
// Follows a change of the window's client area (nothing without a swap chain).
void resizeSwapChainBuffers(GraphicsDevice* device, int32_t unused, int32_t width, int32_t height);
// The sample count a request comes to: -1 the quality level's, above 1 lowered until its bit is in the
// mask, below 1 one.
int32_t chooseSwapChainSampleCount(int32_t requested, uint32_t supportedMask);
// Binds the eye's engine colour surface and depth surface on the real device.
void bindEyeRenderSurfaces(int32_t eye);
// Releases the views of every back-buffer surface and unbinds the targets.
void releaseBackBufferSurfaces();
void createBackBufferSurfaces();

host::ID3D11Device* getD3D11Device();
host::ID3D11Device1* getD3D11Device1();
host::ID3D11Device2* getD3D11Device2();
host::ID3D11DeviceContext* getImmediateContext();
host::ID3D11DeviceContext2* getImmediateContext2();
host::IDXGIFactory2* getDxgiFactory2();
host::IDXGISwapChain* getSwapChain();
uint32_t getPresentInterval();
int32_t getEyeCount();
D3D11ColorSurface* getEngineColorSurface(int32_t eye);
// The swap chain's buffer when rendering offscreen, else the engine surface.
D3D11ColorSurface* getSwapChainColorSurface(int32_t eye);
// The single-sample copy when the render size differs, else the swap-chain surface.
D3D11ColorSurface* getResolveSurface(int32_t eye);

// The standard bits per pixel of DXGI format values 1-99; 0 for 0 and from 100 on.
int32_t dxgiFormatBitsPerPixel(int32_t format);
// Stores the text (its characters, no terminator) as the object's debug name; a null object is ignored.
void setDebugObjectName(host::ID3D11DeviceChild* object, const String& name);
// The symbolic name of a result code.
const char* d3d11ResultName(host::HRESULT result);
// The line of a resource the layer refused to make (printf's format and arguments; one line, its end
// included), logged and noted as the device's failure (noteGraphicsDeviceFailure).
void reportD3D11CreationFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vireo
