/*
 * Owns the Direct3D 11 device, its DXGI factory, the swap chain and the colour and depth surfaces
 * built on it. The state sits in one global record that the free functions share and that
 * getD3D11Runtime hands out. Control runs from createDirect3D11Device to setupSwapChain, which
 * picks sample counts, makes or keeps a chain and calls createBackBufferSurfaces, whose last step
 * binds the first eye. Surfaces hold references to the chain's buffer, so
 * releaseBackBufferSurfaces has to run before the chain is resized or replaced. Rendering goes
 * straight into the chain's buffer, or into separate engine surfaces when the offscreen flag is
 * set.
 */
#include "gfx/direct3d/d3d11/D3D11Runtime.h"

#include "core/cmdline/CommandLine.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "math/ModuleInterfaceSlots.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// The one record behind the getters below. Functions in this file change it in place through a
// local reference, so a value written early in a set-up is already seen by the helpers called
// after it.
D3D11RuntimeState g_d3d11Runtime;
D3D11ScreenServices g_d3d11ScreenServices;
// The device a screen set-up works for: the installed real device, or the one being created.
GraphicsDevice* g_setupDevice = nullptr;

// Declared ahead because setupSwapChain calls it before its definition, which stands further down
// in a second unnamed namespace.
bool runtimeSetupSwapChain(GraphicsDevice* device, WindowHandle window, int32_t windowWidth,
                           int32_t windowHeight, int32_t renderWidth, int32_t renderHeight,
                           int32_t refreshRate, bool fullScreen, bool stereo, uint32_t presentInterval,
                           int32_t sampleCount);

// The installed device wins; the set-up device only fills the gap while a first device is still
// being created. Outside setupSwapChain the fallback is null, so callers check the result.
GraphicsDevice* runtimeEngineDevice() {
    GraphicsDevice* real = getRealGraphicsDevice();
    return real != nullptr ? real : g_setupDevice;
}

// The newer interface of an object, or null where the object has none.
template <typename T, typename U> ComHolder<T> runtimeQuery(const ComHolder<U>& object, REFIID iid) {
    if (object == nullptr) {
        return nullptr;
    }
    // QueryInterface returns a reference of its own, and adopt takes that one over, so the result
    // and the source object are released independently.
    void* result = nullptr;
    if (FAILED(object->QueryInterface(iid, &result))) {
        return nullptr;
    }
    return ComHolder<T>::adopt(static_cast<T*>(result));
}

// Colour space 1 selects the sRGB back-buffer format and sets the sRGB flag on the engine
// surfaces; other values take the plain format.
bool runtimeLinearColorSpace() {
    return getActiveColorSpace() == 1;
}

// ---- device creation ----

bool runtimeLoadDxgiAndChooseAdapter(uint32_t adapterIndex, IDXGIAdapter** outAdapter) {
    // Stores the library and the factory in the runtime record even when no adapter has the wanted
    // index. The caller looks at outAdapter rather than at the return value: null there means the
    // device is made on the default hardware adapter, while a factory made here still serves for
    // the swap chain.
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    *outAdapter = nullptr;
    runtime.dxgiLibrary = loadD3D11RuntimeModule(kDxgiLibraryName);
    if (runtime.dxgiLibrary == 0) {
        logPrintf("Direct3D 11: the DXGI library could not be loaded\n");
        return false;
    }
    auto create = reinterpret_cast<PFN_CREATE_DXGI_FACTORY>(
        findD3D11RuntimeEntry(runtime.dxgiLibrary, "CreateDXGIFactory1"));
    // CreateDXGIFactory1 came with DXGI 1.1, so an older library offers only the first entry
    // point. Both take the same arguments, which lets one function type serve for either.
    if (create == nullptr) {
        create = reinterpret_cast<PFN_CREATE_DXGI_FACTORY>(
            findD3D11RuntimeEntry(runtime.dxgiLibrary, "CreateDXGIFactory"));
    }
    if (create == nullptr) {
        logPrintf("Direct3D 11: the DXGI library has no factory entry point\n");
        return false;
    }
    void* factory = nullptr;
    if (FAILED(create(IID_IDXGIFactory, &factory)) || factory == nullptr) {
        logPrintf("Direct3D 11: no DXGI factory could be made\n");
        return false;
    }
    runtime.factory.attach(static_cast<IDXGIFactory*>(factory));
    for (uint32_t index = 0;; ++index) {
        ComHolder<IDXGIAdapter> adapter;
        // EnumAdapters fails past the last adapter, and that ends a loop that has no bound of its
        // own. With two adapters and index 5, the third call fails and no adapter is chosen.
        if (FAILED(runtime.factory->EnumAdapters(index, adapter.put())) || adapter == nullptr) {
            return false;
        }
        // Adapters passed on the way are released as their holder leaves scope; the chosen one is
        // detached, so its reference goes to the caller.
        if (index == adapterIndex) {
            *outAdapter = adapter.detach();
            return true;
        }
    }
}

ComHolder<IDXGIOutput> runtimeChooseOutput(uint32_t outputIndex, IDXGIAdapter* adapter) {
    // Output 0 stands for no particular output: the null goes on to SetFullscreenState, where DXGI
    // picks the output itself from the window's position. Index 1 is looked up and yields the
    // adapter's second output, and an index past the last also ends as null.
    if (outputIndex == 0) {
        return nullptr;
    }
    for (uint32_t index = 0;; ++index) {
        ComHolder<IDXGIOutput> output;
        if (FAILED(adapter->EnumOutputs(index, output.put())) || output == nullptr) {
            return nullptr;
        }
        if (index == outputIndex) {
            return output;
        }
    }
}

// Drops whatever a partly completed creation has left; empty holders are simply reset again. The
// libraries go last, because the objects released before them run code that lives in those
// modules.
void runtimeReleaseAfterFailure() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    runtime.output.reset();
    runtime.factory.reset();
    runtime.factory2.reset();
    runtime.device2.reset();
    runtime.device1.reset();
    runtime.device.reset();
    runtime.context.reset();
    runtime.context2.reset();
    unloadDirect3D11Libraries();
}

// The factory the device was made on, when DXGI gave none of its own.
void runtimeFactoryFromDevice() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    // Walks from the device to its adapter and on to that adapter's factory. A swap chain has to
    // come from the factory the device belongs to, so a freshly made factory would not serve here.
    // When a step fails, the stored factory stays as it was.
    const ComHolder<IDXGIDevice> dxgiDevice = runtimeQuery<IDXGIDevice>(runtime.device, IID_IDXGIDevice);
    if (dxgiDevice == nullptr) {
        return;
    }
    ComHolder<IDXGIAdapter> adapter;
    if (SUCCEEDED(dxgiDevice->GetParent(IID_IDXGIAdapter, adapter.putVoid())) && adapter != nullptr) {
        void* factory = nullptr;
        if (SUCCEEDED(adapter->GetParent(IID_IDXGIFactory, &factory))) {
            runtime.factory.attach(static_cast<IDXGIFactory*>(factory));
        }
    }
}

// ---- swap chain ----

uint32_t runtimeSwapChainUsage() {
    uint32_t usage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // Shader reads of the back buffer are asked for from level 10.0 on, the same condition under
    // which createBackBufferSurfaces makes the engine shader views. The two tests have to stay in
    // step, since a view needs the matching bind usage.
    if (getD3D11Caps().featureLevel >= kD3D11Level100) {
        usage |= DXGI_USAGE_SHADER_INPUT;
    }
    return usage;
}

bool runtimeCreateSwapChain(WindowHandle window, int32_t width, int32_t height, int32_t refreshRate,
                            uint32_t flags, int32_t samples) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    // The older creation path, used for mono chains when there is no newer factory or its attempt
    // failed. This description has no stereo field.
    DXGI_SWAP_CHAIN_DESC description{};
    description.BufferDesc.Width = static_cast<uint32_t>(width);
    description.BufferDesc.Height = static_cast<uint32_t>(height);
    description.BufferDesc.RefreshRate.Numerator = static_cast<uint32_t>(refreshRate);
    description.BufferDesc.RefreshRate.Denominator = 1;
    description.BufferDesc.Format = runtime.backBufferFormat;
    description.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    description.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    description.SampleDesc.Count = static_cast<uint32_t>(samples);
    description.SampleDesc.Quality = 0;
    description.BufferUsage = runtimeSwapChainUsage();
    description.BufferCount = 1;
    description.OutputWindow = window;
    // The chain starts windowed even for a full-screen request; runtimeSetupSwapChain switches it
    // with SetFullscreenState once it exists.
    description.Windowed = 1;
    description.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    description.Flags = flags;
    const HRESULT result =
        runtime.factory->CreateSwapChain(runtime.device, &description, runtime.swapChain.put());
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: the swap chain could not be made (%s)\n",
                                   d3d11ResultName(result));
        runtime.swapChain = nullptr;
        return false;
    }
    return true;
}

bool runtimeCreateSwapChainForWindow(WindowHandle window, int32_t width, int32_t height, int32_t refreshRate,
                                     uint32_t flags, int32_t samples, bool stereo) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    DXGI_SWAP_CHAIN_DESC1 description{};
    description.Width = static_cast<uint32_t>(width);
    description.Height = static_cast<uint32_t>(height);
    description.Format = runtime.backBufferFormat;
    description.Stereo = stereo ? 1 : 0;
    description.SampleDesc.Count = static_cast<uint32_t>(samples);
    description.SampleDesc.Quality = 0;
    description.BufferUsage = runtimeSwapChainUsage();
    // A flip-model chain needs at least two buffers, and stereo needs the flip model. A mono chain
    // uses the discard model, for which one buffer is enough. The flip model also refuses
    // multisampled buffers, which is why a stereo set-up with more than one sample renders
    // offscreen and passes 1 here.
    description.BufferCount = stereo ? 2 : 1;
    description.Scaling = DXGI_SCALING_STRETCH;
    description.SwapEffect = stereo ? DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL : DXGI_SWAP_EFFECT_DISCARD;
    description.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    description.Flags = flags;
    DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullScreen{};
    fullScreen.RefreshRate.Numerator = static_cast<uint32_t>(refreshRate);
    fullScreen.RefreshRate.Denominator = 1;
    fullScreen.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    fullScreen.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    fullScreen.Windowed = 1;
    const HRESULT result = runtime.factory2->CreateSwapChainForHwnd(
        runtime.device, window, &description, &fullScreen, nullptr, runtime.swapChain1.put());
    if (FAILED(result) || runtime.swapChain1 == nullptr) {
        reportD3D11CreationFailure("Direct3D 11: the swap chain could not be made (%s)\n",
                                   d3d11ResultName(result));
        runtime.swapChain1 = nullptr;
        return false;
    }
    // The rest of the file works through the base interface; swapChain1 is kept beside it for the
    // stereo query in resizeSwapChainBuffers. Both refer to the same chain, so both have to be
    // reset to free it.
    runtime.swapChain = runtimeQuery<IDXGISwapChain>(runtime.swapChain1, IID_IDXGISwapChain);
    return runtime.swapChain != nullptr;
}

void runtimeReleaseSwapChain() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    // DXGI does not allow a chain to be released while it is full screen, so it is put back to
    // windowed first. The back-buffer surfaces have to be gone already, or their references would
    // keep the old buffer alive.
    if (runtime.swapChain != nullptr) {
        runtime.swapChain->SetFullscreenState(0, nullptr);
    }
    runtime.swapChain.reset();
    runtime.swapChain1.reset();
}

// Keeps the swap chain: the target resized to the window and the full-screen state applied.
void runtimeResizeTarget(int32_t width, int32_t height, int32_t refreshRate, bool fullScreen) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    DXGI_MODE_DESC mode{};
    mode.Width = static_cast<uint32_t>(width);
    mode.Height = static_cast<uint32_t>(height);
    mode.RefreshRate.Numerator = static_cast<uint32_t>(refreshRate);
    mode.RefreshRate.Denominator = 1;
    mode.Format = runtime.backBufferFormat;
    runtime.swapChain->ResizeTarget(&mode);
    // DXGI wants a null output when leaving full screen, so the chosen output is passed only when
    // entering it. It may be null then too, which leaves the choice to DXGI.
    runtime.swapChain->SetFullscreenState(fullScreen ? 1 : 0, fullScreen ? runtime.output : nullptr);
    if (fullScreen) {
        // The target is sized once more after the switch, this time with the refresh rate left
        // open as 0/0, so that DXGI does not apply the earlier rate to the mode it has just
        // entered.
        mode.RefreshRate.Numerator = 0;
        mode.RefreshRate.Denominator = 0;
        runtime.swapChain->ResizeTarget(&mode);
    }
}

// Brings a kept chain's buffers to the window size. Resizing the target leaves the window of this platform's
// layer as it was and sends no size message after it, so nothing else would resize the buffers: the engine
// surface would be recorded at the new size over a buffer of the old one. Every back-buffer surface has been
// released by then, so the chain holds the only reference on its buffer.
void runtimeResizeBuffersToWindow(int32_t width, int32_t height) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    DXGI_SWAP_CHAIN_DESC description{};
    // Buffers that already have the window size are left alone, as is a chain that cannot be
    // described. Otherwise the chain's own buffer count is passed back, so a stereo chain keeps
    // its two buffers and a mono one its single buffer.
    if (FAILED(runtime.swapChain->GetDesc(&description)) ||
        (description.BufferDesc.Width == static_cast<uint32_t>(width) &&
         description.BufferDesc.Height == static_cast<uint32_t>(height))) {
        return;
    }
    const HRESULT result = runtime.swapChain->ResizeBuffers(
        description.BufferCount, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
        runtime.backBufferFormat, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    if (FAILED(result)) {
        logPrintf("Direct3D 11: the swap chain's buffers could not take the window size (%s)\n",
                  d3d11ResultName(result));
    }
}

// Only records sizes, samples and the colour-space flag; the textures and views are made later
// from these records by createBackBufferSurfaces. Both eyes are filled in even for mono. With a
// 1920x1080 window and 1280x720 rendering at 4 samples, the swap-chain surface gets 1920x1080 with
// 1 sample and the engine surface 1280x720 with 4.
void runtimeAssignSurfaceSizes(int32_t windowWidth, int32_t windowHeight, int32_t renderWidth,
                               int32_t renderHeight, int32_t samples) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    for (int eye = 0; eye < kD3D11EyeCount; ++eye) {
        D3D11ColorSurface& engine = runtime.engineSurface[eye];
        if (runtimeLinearColorSpace()) {
            engine.flags |= kD3D11SurfaceSRGB;
        } else {
            engine.flags &= ~kD3D11SurfaceSRGB;
        }
        if (runtime.offscreen) {
            D3D11ColorSurface& swap = runtime.swapChainSurface[eye];
            swap.width = windowWidth;
            swap.height = windowHeight;
            swap.sampleCount = runtime.swapChainSampleCount;
            swap.format = 0;
            swap.needsRecreation = 1;
        }
        engine.width = renderWidth;
        engine.height = renderHeight;
        engine.sampleCount = samples;
        engine.format = 0;
        engine.needsRecreation = 1;
    }
}

void runtimeClearSwapChainSurfaces() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int eye = 0; eye < kD3D11EyeCount; ++eye) {
        // Each surface carries one view per colour space over the same buffer, so the buffer is
        // cleared through both; black is the same value in either.
        for (const D3D11RenderTargetViewEntry& entry : runtime.swapChainSurface[eye].views) {
            if (entry.view != nullptr) {
                runtime.context->ClearRenderTargetView(entry.view, black);
            }
        }
    }
}

// ---- back-buffer surfaces ----

void runtimeCreateBackBufferView(D3D11ColorSurface& surface, int32_t eye, uint32_t viewFlags, bool sRGB) {
    // The view's shape has to match the texture's: a stereo chain's buffer is a two-slice array
    // and each eye sees one slice of it. The offscreen flag plays no part in this test, because
    // the texture passed here is the chain's own buffer.
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    D3D11_RENDER_TARGET_VIEW_DESC description{};
    description.Format = sRGB ? kD3D11BackBufferFormatSRGB : kD3D11BackBufferFormat;
    if (runtime.eyeCount == 2) {
        description.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
        description.Texture2DArray.MipSlice = 0;
        description.Texture2DArray.FirstArraySlice = static_cast<uint32_t>(eye);
        description.Texture2DArray.ArraySize = 1;
    } else if (surface.sampleCount > 1) {
        description.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMS;
    } else {
        description.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        description.Texture2D.MipSlice = 0;
    }
    ComHolder<ID3D11RenderTargetView> view;
    const HRESULT result = runtime.device->CreateRenderTargetView(surface.texture, &description, view.put());
    if (FAILED(result)) {
        reportD3D11CreationFailure("Direct3D 11: a back-buffer view could not be made (%s)\n",
                                   d3d11ResultName(result));
        return;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "back-buffer view %dx%d", surface.width, surface.height);
    setDebugObjectName(view, String(name));
    // The flags tell the surface's own colour space from the other one, so that a later binding
    // can pick a view by them. A view that failed is not added, and the list is then shorter.
    D3D11RenderTargetViewEntry entry;
    entry.flags = viewFlags;
    entry.view = std::move(view);
    surface.views.push_back(std::move(entry));
}

// Buffer 0 is the one a chain gives for rendering. In stereo the two eyes fetch the same texture,
// each with a reference of its own, and differ in the slice their views select.
void runtimeFetchSwapChainBuffer(D3D11ColorSurface& surface, int32_t eye) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    void* buffer = nullptr;
    if (FAILED(runtime.swapChain->GetBuffer(0, IID_ID3D11Texture2D, &buffer)) || buffer == nullptr) {
        logPrintf("Direct3D 11: the swap chain's buffer could not be had\n");
        return;
    }
    surface.texture.attach(static_cast<ID3D11Texture2D*>(buffer));
    char name[64];
    std::snprintf(name, sizeof(name), "swap-chain buffer %dx%d", surface.width, surface.height);
    setDebugObjectName(static_cast<ID3D11Texture2D*>(buffer), String(name));
    // The flag is read from the first engine surface even when a swap-chain surface is being
    // filled, since runtimeAssignSurfaceSizes sets it on engine surfaces only. In linear space the
    // own view is sRGB and the other one plain; otherwise it is the reverse.
    const bool sRGB = (runtime.engineSurface[0].flags & kD3D11SurfaceSRGB) != 0;
    runtimeCreateBackBufferView(surface, eye, kD3D11ViewOwnColorSpace, sRGB);
    runtimeCreateBackBufferView(surface, eye, kD3D11ViewOtherColorSpace, !sRGB);
}

void runtimeCreateEngineSurface(D3D11ColorSurface& surface) {
    GraphicsDevice* device = runtimeEngineDevice();
    // The texture id is asked for once and then kept, so a surface rebuilt after a resize stays
    // known under the same id. Without a device the id stays 0 and the texture parameters are not
    // set.
    if (surface.textureId == 0 && device != nullptr) {
        surface.textureId = device->createTextureId();
    }
    createD3D11ColorSurfaceObjects(surface);
    if (device != nullptr) {
        device->setTextureParams(surface.textureId, kD3D11SurfaceDimension2D, 1, 1, 0, false, 1);
    }
    surface.created = 1;
    surface.needsRecreation = 0;
}

void runtimeCreateEngineShaderViews() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    for (int eye = 0; eye < runtime.eyeCount; ++eye) {
        D3D11ColorSurface& surface = runtime.engineSurface[eye];
        // Eyes without a texture are skipped, and so are those that already have a shader view,
        // which makes a second call harmless.
        if (surface.texture == nullptr || surface.shaderView != nullptr) {
            continue;
        }
        D3D11_SHADER_RESOURCE_VIEW_DESC description{};
        description.Format = runtime.backBufferFormat;
        // A slice is needed only where the engine surface is the stereo chain's own buffer.
        // Offscreen, each eye has a separate two-dimensional texture, so the view follows the
        // sample count alone.
        if (runtime.eyeCount == 2 && !runtime.offscreen) {
            description.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            description.Texture2DArray.MostDetailedMip = 0;
            description.Texture2DArray.MipLevels = 1;
            description.Texture2DArray.FirstArraySlice = static_cast<uint32_t>(eye);
            description.Texture2DArray.ArraySize = 1;
        } else if (surface.sampleCount > 1) {
            description.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DMS;
        } else {
            description.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            description.Texture2D.MostDetailedMip = 0;
            description.Texture2D.MipLevels = 1;
        }
        if (SUCCEEDED(runtime.device->CreateShaderResourceView(surface.texture, &description,
                                                               surface.shaderView.put()))) {
            setDebugObjectName(surface.shaderView, String("engine surface view"));
        } else {
            surface.shaderView.detach();
        }
    }
}

} // namespace

D3D11RuntimeState& getD3D11Runtime() {
    return g_d3d11Runtime;
}

// The services are copied, so the caller's record need not outlive the call. Null puts back an
// empty record, after which a sample count of -1 resolves to 1.
void setD3D11ScreenServices(const D3D11ScreenServices* services) {
    g_d3d11ScreenServices = services != nullptr ? *services : D3D11ScreenServices();
}

const D3D11ScreenServices& getD3D11ScreenServices() {
    return g_d3d11ScreenServices;
}

// Device creation tries the levels in list order and takes the first one supported, so levels
// forced on the command line go ahead of the three defaults. With only the 9.3 option set the list
// is 9.3, 11.0, 10.1, 10.0 and the count 4. Six options and three defaults fill the nine places
// exactly: another entry in either part needs a larger array here and in createDirect3D11Device.
int32_t buildFeatureLevelList(D3D_FEATURE_LEVEL levels[9]) {
    const struct {
        const char* option;
        D3D_FEATURE_LEVEL level;
    } kForcedLevels[] = {
        {kOptionD3D11Level91, D3D_FEATURE_LEVEL_9_1},   {kOptionD3D11Level92, D3D_FEATURE_LEVEL_9_2},
        {kOptionD3D11Level93, D3D_FEATURE_LEVEL_9_3},   {kOptionD3D11Level100, D3D_FEATURE_LEVEL_10_0},
        {kOptionD3D11Level101, D3D_FEATURE_LEVEL_10_1}, {kOptionD3D11Level110, D3D_FEATURE_LEVEL_11_0},
    };
    int32_t count = 0;
    for (const auto& forced : kForcedLevels) {
        if (hasCommandLineFlag(String(forced.option))) {
            levels[count++] = forced.level;
        }
    }
    levels[count++] = D3D_FEATURE_LEVEL_11_0;
    levels[count++] = D3D_FEATURE_LEVEL_10_1;
    levels[count++] = D3D_FEATURE_LEVEL_10_0;
    return count;
}

bool createDirect3D11Device() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    D3D_FEATURE_LEVEL levels[9] = {};
    const int32_t levelCount = buildFeatureLevelList(levels);
    runtime.d3d11Library = loadD3D11RuntimeModule(kD3D11LibraryName);
    if (runtime.d3d11Library == 0) {
        logPrintf("Direct3D 11: the runtime library could not be loaded\n");
        return false;
    }
    auto createDevice = reinterpret_cast<PFN_D3D11_CREATE_DEVICE>(
        findD3D11RuntimeEntry(runtime.d3d11Library, "D3D11CreateDevice"));
    if (createDevice == nullptr) {
        logPrintf("Direct3D 11: the runtime library has no device entry point\n");
        unloadDirect3D11Libraries();
        return false;
    }
    // By default the runtime leaves out its own locking, which obliges callers to use the device
    // from one thread at a time. The command-line option turns the locking back on.
    const uint32_t flags =
        hasCommandLineFlag(String(kOptionD3D11ThreadSafe)) ? 0 : D3D11_CREATE_DEVICE_SINGLETHREADED;
    ComHolder<IDXGIAdapter> adapter;
    // A failure here is not fatal: the adapter stays null and the device is then created on the
    // default hardware adapter.
    runtimeLoadDxgiAndChooseAdapter(runtime.adapterIndex, adapter.put());
    if (adapter != nullptr) {
        runtime.output = runtimeChooseOutput(runtime.outputIndex, adapter);
    }
    D3D_FEATURE_LEVEL achieved = D3D_FEATURE_LEVEL_11_0;
    const HRESULT result =
        createDevice(adapter, adapter != nullptr ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, 0,
                     flags, levels, static_cast<uint32_t>(levelCount), kD3D11SdkVersion, runtime.device.put(),
                     &achieved, runtime.context.put());
    if (FAILED(result)) {
        logPrintf("Direct3D 11: the device could not be created (%s)\n", d3d11ResultName(result));
        // Released before the clean-up below, because that unloads the DXGI library and the
        // adapter's own release code is in it.
        adapter.reset();
        runtimeReleaseAfterFailure();
        return false;
    }
    adapter.reset();
    // The newer interfaces are optional and stay null on older systems, so users of the matching
    // getters have to check for that.
    runtime.device1 = runtimeQuery<ID3D11Device1>(runtime.device, IID_ID3D11Device1);
    runtime.device2 = runtimeQuery<ID3D11Device2>(runtime.device, IID_ID3D11Device2);
    runtime.context2 = runtimeQuery<ID3D11DeviceContext2>(runtime.context, IID_ID3D11DeviceContext2);
    if (runtime.factory == nullptr) {
        runtimeFactoryFromDevice();
    }
    // Null before DXGI 1.2. runtimeSetupSwapChain then goes straight to the older creation path,
    // and a stereo request fails.
    runtime.factory2 = runtimeQuery<IDXGIFactory2>(runtime.factory, IID_IDXGIFactory2);
    return true;
}

void shutdownDirect3D11() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    // With device, context and factory present, everything is taken down in order and both
    // libraries stay loaded for unloadDirect3D11Libraries. If one of the three is missing,
    // creation did not complete, and the failure clean-up releases what exists and unloads the
    // libraries as well.
    if (runtime.device != nullptr && runtime.context != nullptr && runtime.factory != nullptr) {
        if (runtime.swapChain != nullptr) {
            runtime.swapChain->SetFullscreenState(0, nullptr);
        }
        for (int eye = 0; eye < kD3D11EyeCount; ++eye) {
            runtime.depthSurface[eye].releaseObjects();
            runtime.swapChainSurface[eye].releaseViews();
            runtime.engineSurface[eye].reset();
        }
        runtime.resolveSurface.reset();
        runtime.swapChain.reset();
        runtime.swapChain1.reset();
        // Direct3D 11 puts off destroying objects that are still bound or queued. Clearing the
        // state drops the pipeline's references, and the flush lets the pending destruction happen
        // while the context still exists.
        runtime.context->ClearState();
        runtime.context->Flush();
        runtime.context.reset();
        runtime.context2.reset();
        runtime.device1.reset();
        runtime.device2.reset();
        runtime.device.reset();
        runtime.output.reset();
        runtime.factory.reset();
        runtime.factory2.reset();
    } else {
        runtimeReleaseAfterFailure();
    }
    for (int eye = 0; eye < kD3D11EyeCount; ++eye) {
        runtime.depthSurface[eye].reset();
    }
    // The set-up values go back to their starting state, so a later set-up compares against a mono
    // chain of one sample.
    runtime.swapChainSampleCount = 1;
    runtime.eyeCount = 1;
    runtime.sizeDiffers = false;
    runtime.offscreen = false;
    runtime.presentInterval = 0;
}

void unloadDirect3D11Libraries() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    // The handle is zeroed after unloading, so a second call does nothing. Objects made by either
    // module have to be released before this point.
    if (runtime.d3d11Library != 0) {
        unloadD3D11RuntimeModule(runtime.d3d11Library);
        runtime.d3d11Library = 0;
    }
    if (runtime.dxgiLibrary != 0) {
        unloadD3D11RuntimeModule(runtime.dxgiLibrary);
        runtime.dxgiLibrary = 0;
    }
}

// Bit n of the mask stands for n samples. A request of 8 with mask 0x14 (bits 2 and 4) steps down
// through 7, 6 and 5 and stops at 4. Zero and negative results become 1, which needs no bit in the
// mask.
int32_t chooseSwapChainSampleCount(int32_t requested, uint32_t supportedMask) {
    int32_t samples = requested;
    if (samples == -1) {
        const D3D11ScreenServices& screen = g_d3d11ScreenServices;
        samples = screen.getAntiAliasing != nullptr ? screen.getAntiAliasing() : 1;
    }
    // The test against 32 comes first so that the shift stays inside the 32-bit mask; larger
    // requests count down until they fit.
    while (samples > 1 && (samples >= 32 || (supportedMask & (1u << samples)) == 0)) {
        --samples;
    }
    return samples < 1 ? 1 : samples;
}

bool setupSwapChain(GraphicsDevice* device, WindowHandle window, int32_t windowWidth, int32_t windowHeight,
                    int32_t renderWidth, int32_t renderHeight, int32_t refreshRate, bool fullScreen,
                    bool stereo, uint32_t presentInterval, int32_t sampleCount, int32_t* out1, int32_t* out2,
                    int32_t* out3, int32_t* out4) {
    // The device is remembered only for the length of this call, so that surface creation and
    // binding can reach one that is not installed yet. The four outputs receive the same values
    // whether the set-up succeeds or fails.
    g_setupDevice = device;
    const bool done =
        runtimeSetupSwapChain(device, window, windowWidth, windowHeight, renderWidth, renderHeight,
                              refreshRate, fullScreen, stereo, presentInterval, sampleCount);
    g_setupDevice = nullptr;
    *out1 = 4;
    *out2 = 4;
    *out3 = 4;
    *out4 = 0;
    return done;
}

namespace {

bool runtimeSetupSwapChain(GraphicsDevice* device, WindowHandle window, int32_t windowWidth,
                           int32_t windowHeight, int32_t renderWidth, int32_t renderHeight,
                           int32_t refreshRate, bool fullScreen, bool stereo, uint32_t presentInterval,
                           int32_t sampleCount) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    // Runs first, because the surfaces hold references to the chain's buffer and both resizing and
    // replacing the chain need those gone.
    releaseBackBufferSurfaces();
    if (device != nullptr) {
        device->setScreenSize(renderWidth, renderHeight);
    }
    const int32_t samples = chooseSwapChainSampleCount(sampleCount, getD3D11Caps().msaaMaskRGBA8);
    runtime.backBufferFormat =
        runtimeLinearColorSpace() ? kD3D11BackBufferFormatSRGB : kD3D11BackBufferFormat;
    // Equal sizes render straight into the chain, multisampled or not, except for stereo with
    // several samples, which a flip-model chain cannot hold. Differing sizes go offscreen in any
    // case. For example, mono 4-sample rendering at window size gives a 4-sample chain, while at
    // half the window size it gives a 1-sample chain and a 4-sample engine surface.
    if (renderWidth == windowWidth && renderHeight == windowHeight) {
        runtime.sizeDiffers = false;
        runtime.offscreen = stereo && samples > 1;
    } else {
        runtime.sizeDiffers = true;
        runtime.offscreen = true;
    }
    const int32_t swapSamples = runtime.offscreen ? 1 : samples;
    // A chain's sample count and its stereo buffers are fixed when it is made: a change of either makes a
    // new one (a mono chain kept for stereo has no slice for the second eye).
    const int32_t eyes = stereo ? 2 : 1;
    if (runtime.swapChain != nullptr &&
        (runtime.swapChainSampleCount != swapSamples || runtime.eyeCount != eyes)) {
        runtimeReleaseSwapChain();
    }
    runtime.presentInterval = presentInterval;
    // Stored only after the comparison above, which needs the values the existing chain was made
    // with.
    runtime.swapChainSampleCount = swapSamples;
    runtime.eyeCount = eyes;
    // Comes before the chain and its surfaces are made, since the creation code reads sizes,
    // samples and the colour-space flag from these records.
    runtimeAssignSurfaceSizes(windowWidth, windowHeight, renderWidth, renderHeight, samples);
    if (runtime.swapChain == nullptr) {
        const uint32_t flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        bool made = false;
        if (runtime.factory2 != nullptr) {
            made = runtimeCreateSwapChainForWindow(window, windowWidth, windowHeight, refreshRate, flags,
                                                   swapSamples, stereo);
        }
        // A failed attempt on the newer factory falls back to the older one for mono. Stereo ends
        // here, because the older description cannot ask for it.
        if (!made) {
            if (stereo) {
                return false;
            }
            if (!runtimeCreateSwapChain(window, windowWidth, windowHeight, refreshRate, flags, swapSamples)) {
                return false;
            }
        }
        // Stops DXGI from watching the window's messages and from switching modes on Alt+Enter, so
        // full-screen changes come only through this code.
        runtime.factory->MakeWindowAssociation(window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
        if (fullScreen) {
            runtime.swapChain->SetFullscreenState(1, runtime.output);
        }
    } else {
        runtimeResizeTarget(windowWidth, windowHeight, refreshRate, fullScreen);
        runtimeResizeBuffersToWindow(windowWidth, windowHeight);
    }
    if (runtime.engineSurface[0].texture == nullptr) {
        createBackBufferSurfaces();
    }
    if (runtime.offscreen) {
        // Offscreen, the engine draws elsewhere, and a new chain's buffer has undefined contents
        // until something is copied into it. Clearing gives it a defined black.
        runtimeClearSwapChainSurfaces();
    }
    return true;
}

} // namespace

void resizeSwapChainBuffers(GraphicsDevice*, int32_t, int32_t width, int32_t height) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    if (runtime.swapChain == nullptr) {
        return;
    }
    // The first eye's depth texture serves as the sign that back-buffer surfaces exist; they have
    // to be released before ResizeBuffers, which fails while references to the buffer remain.
    if (runtime.depthSurface[0].texture != nullptr) {
        releaseBackBufferSurfaces();
    }
    // Stereo is read from the chain itself, since it decides the buffer count: two for the flip
    // model, one for a mono chain. A chain made through the older path has no swapChain1 and
    // counts as mono.
    bool stereo = false;
    if (runtime.swapChain1 != nullptr) {
        DXGI_SWAP_CHAIN_DESC1 description{};
        if (SUCCEEDED(runtime.swapChain1->GetDesc1(&description))) {
            stereo = description.Stereo != 0;
        }
    }
    runtime.swapChain->ResizeBuffers(
        stereo ? 2 : 1, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
        runtimeLinearColorSpace() ? kD3D11BackBufferFormatSRGB : kD3D11BackBufferFormat,
        DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    // The new size belongs to whichever surface wraps the chain's buffer. Offscreen that is the
    // swap-chain surface, and the engine surface keeps its render size.
    D3D11ColorSurface& surface = runtime.offscreen ? runtime.swapChainSurface[0] : runtime.engineSurface[0];
    surface.width = width;
    surface.height = height;
    surface.sampleCount = runtime.swapChainSampleCount;
    surface.format = 0;
    surface.needsRecreation = 1;
    createBackBufferSurfaces();
}

void releaseBackBufferSurfaces() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    for (int eye = 0; eye < kD3D11EyeCount; ++eye) {
        runtime.depthSurface[eye].releaseObjects();
        runtime.swapChainSurface[eye].releaseViews();
        runtime.engineSurface[eye].releaseViews();
    }
    runtime.resolveSurface.releaseViews();
    if (runtime.context != nullptr) {
        // The output merger holds references to the views bound to it, so the targets are unbound
        // as well. The remembered binding is then forgotten, or the redundancy check in
        // bindD3D11RenderTargets could take a later request for one already in place.
        runtime.context->OMSetRenderTargets(0, nullptr, nullptr);
    }
    forgetD3D11RenderTargetBinding();
}

// Builds in order of dependence: buffer views, then the offscreen engine surfaces, the resolve
// surface, the shader views over the engine textures, and the depth surfaces, which copy their
// size from the engine surfaces. Without a chain it does nothing.
void createBackBufferSurfaces() {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    if (runtime.swapChain == nullptr) {
        return;
    }
    for (int eye = 0; eye < runtime.eyeCount; ++eye) {
        D3D11ColorSurface& surface =
            runtime.offscreen ? runtime.swapChainSurface[eye] : runtime.engineSurface[eye];
        runtimeFetchSwapChainBuffer(surface, eye);
    }
    if (runtime.offscreen) {
        for (int eye = 0; eye < runtime.eyeCount; ++eye) {
            runtimeCreateEngineSurface(runtime.engineSurface[eye]);
        }
    }
    const D3D11ColorSurface& first = runtime.engineSurface[0];
    // One single-sampled copy of the first eye's size, format and flags, made only when the render
    // size differs from the window and the engine surface is multisampled.
    if (runtime.sizeDiffers && first.sampleCount > 1) {
        D3D11ColorSurface& resolve = runtime.resolveSurface;
        resolve.width = first.width;
        resolve.height = first.height;
        resolve.flags = first.flags;
        resolve.format = first.format;
        resolve.sampleCount = 1;
        runtimeCreateEngineSurface(resolve);
    }
    if (getD3D11Caps().featureLevel >= kD3D11Level100) {
        runtimeCreateEngineShaderViews();
    }
    GraphicsDevice* device = runtimeEngineDevice();
    for (int eye = 0; eye < runtime.eyeCount; ++eye) {
        D3D11DepthSurface& depth = runtime.depthSurface[eye];
        // Colour and depth bound together need the same size and sample count, so both are taken
        // from the same eye's engine surface.
        depth.width = runtime.engineSurface[eye].width;
        depth.height = runtime.engineSurface[eye].height;
        depth.sampleCount = runtime.engineSurface[eye].sampleCount;
        depth.dimension = kD3D11SurfaceDimension2D;
        // Without a device to ask, the 24-bit depth with 8-bit stencil format is used.
        depth.depthFormat = device != nullptr ? device->getDefaultDepthFormat() : kD3D11Depth24Stencil8;
        depth.needsRecreation = 1;
        createD3D11DepthSurfaceObjects(depth);
    }
    bindEyeRenderSurfaces(0);
}

void bindEyeRenderSurfaces(int32_t eye) {
    D3D11RuntimeState& runtime = g_d3d11Runtime;
    GraphicsDevice* device = runtimeEngineDevice();
    if (device == nullptr || eye < 0 || eye >= kD3D11EyeCount) {
        return;
    }
    // Goes through the device rather than calling bindD3D11RenderTargets directly. An eye outside
    // the range, or no device yet, leaves the present binding unchanged.
    RenderSurfaceHandle colors[1] = {&runtime.engineSurface[eye]};
    device->setRenderTargetsWithoutFlags(1, colors, &runtime.depthSurface[eye], 0, -1);
}

ID3D11Device* getD3D11Device() {
    return g_d3d11Runtime.device;
}

ID3D11Device1* getD3D11Device1() {
    return g_d3d11Runtime.device1;
}

ID3D11Device2* getD3D11Device2() {
    return g_d3d11Runtime.device2;
}

ID3D11DeviceContext* getImmediateContext() {
    return g_d3d11Runtime.context;
}

ID3D11DeviceContext2* getImmediateContext2() {
    return g_d3d11Runtime.context2;
}

IDXGIFactory2* getDxgiFactory2() {
    return g_d3d11Runtime.factory2;
}

IDXGISwapChain* getSwapChain() {
    return g_d3d11Runtime.swapChain;
}

uint32_t getPresentInterval() {
    return g_d3d11Runtime.presentInterval;
}

int32_t getEyeCount() {
    return g_d3d11Runtime.eyeCount;
}

D3D11ColorSurface* getEngineColorSurface(int32_t eye) {
    return eye >= 0 && eye < kD3D11EyeCount ? &g_d3d11Runtime.engineSurface[eye] : nullptr;
}

// The surface that wraps the chain's buffer: the separate one when rendering offscreen, otherwise
// the engine surface itself. Null for an eye outside the range.
D3D11ColorSurface* getSwapChainColorSurface(int32_t eye) {
    if (eye < 0 || eye >= kD3D11EyeCount) {
        return nullptr;
    }
    return g_d3d11Runtime.offscreen ? &g_d3d11Runtime.swapChainSurface[eye]
                                    : &g_d3d11Runtime.engineSurface[eye];
}

// With differing sizes both eyes share the one resolve surface and the eye argument is not looked
// at.
D3D11ColorSurface* getResolveSurface(int32_t eye) {
    return g_d3d11Runtime.sizeDiffers ? &g_d3d11Runtime.resolveSurface : getSwapChainColorSurface(eye);
}

int32_t dxgiFormatBitsPerPixel(int32_t format) {
    // The last format of each group and the group's bits, in the order of the format list.
    static constexpr struct {
        int32_t last;
        int32_t bits;
    } kGroups[] = {{0, 0},   {4, 128}, {8, 96}, {22, 64}, {47, 32}, {59, 16}, {65, 8},  {66, 1},
                   {69, 32}, {72, 4},  {78, 8}, {81, 4},  {84, 8},  {86, 16}, {93, 32}, {99, 8}};
    if (format < 0) {
        return 0;
    }
    // The groups are in rising order and the first whose last format is not below the given one
    // decides. Format 28 passes the groups ending at 0, 4, 8 and 22 and stops at 47, giving 32
    // bits; 71 stops at 72, giving 4. Negative formats and those above 99 give 0. A group inserted
    // out of order would hide the ones after it.
    for (const auto& group : kGroups) {
        if (format <= group.last) {
            return group.bits;
        }
    }
    return 0;
}

void setDebugObjectName(ID3D11DeviceChild* object, const String& name) {
    if (object == nullptr) {
        return;
    }
    // The length is passed without a terminator, as this private-data name expects.
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<uint32_t>(name.size()), name.c_str());
}

void reportD3D11CreationFailure(const char* format, ...) {
    char line[kGraphicsDeviceFailureCapacity];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // The finished line is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands. vsnprintf has already cut an overlong message to the buffer.
    logPrintf("%s", line);
    // The note names what failed without the line's end.
    line[std::strcspn(line, "\n")] = '\0';
    noteGraphicsDeviceFailure(line);
}

const char* d3d11ResultName(HRESULT result) {
    switch (result) {
#define VIREO_D3D11_RESULT_NAME(name, value)                                                                 \
    case static_cast<HRESULT>(value):                                                                        \
        return #name;
        // Expands to one case per listed result, with the name turned into its text. A code added
        // to that list must not repeat one of the cases written out below, because duplicate case
        // values do not compile.
        VIREO_D3D11_RESULT_LIST(VIREO_D3D11_RESULT_NAME)
#undef VIREO_D3D11_RESULT_NAME
    case S_OK:
        return "S_OK";
    case S_FALSE:
        return "S_FALSE";
    case E_NOTIMPL:
        return "E_NOTIMPL";
    case E_NOINTERFACE:
        return "E_NOINTERFACE";
    case E_POINTER:
        return "E_POINTER";
    case E_FAIL:
        return "E_FAIL";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case E_INVALIDARG:
        return "E_INVALIDARG";
    default:
        break;
    }
    // An unknown code as a number, in one buffer the next unknown code overwrites.
    static char unknown[16];
    std::snprintf(unknown, sizeof(unknown), "0x%08X", static_cast<uint32_t>(result));
    return unknown;
}

} // namespace vireo
