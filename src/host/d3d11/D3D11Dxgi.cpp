// The DXGI objects: the factory, its adapters and their outputs, the device's DXGI side and swap chains.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComHolder.h"
#include "host/Window.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"

namespace vireo::host {

// ---- the common object ----

IDXGIObject::IDXGIObject(D3D11ObjectKind kind, IUnknown* parent)
    : IUnknown(kind), m_parent(ComHolder<IUnknown>::share(parent)) {}

IDXGIObject::~IDXGIObject() = default;

// Each class checks its own interface IDs first and then hands the question to its base, so an ID
// nobody claims ends at IUnknown::findInterface. A new interface belongs in the class that
// implements it, ahead of the call to the base.
void* IDXGIObject::findInterface(REFIID iid) {
    return sameGuid(iid, IID_IDXGIObject) ? this : IUnknown::findInterface(iid);
}

HRESULT IDXGIObject::SetPrivateData(REFGUID guid, UINT size, const void* data) {
    // A real pointer with a size of 0 is a contradiction and is refused. Null data passes with any
    // size, and the outcome is then whatever m_privateData.set returns.
    if (data != nullptr && size == 0) {
        return dxgiRefuse(D3D11Call::SetPrivateData);
    }
    return d3d11Record(D3D11Call::SetPrivateData, m_privateData.set(guid, size, data));
}

HRESULT IDXGIObject::GetPrivateData(REFGUID guid, UINT* size, void* data) {
    // The size pointer is required because it goes on to the store. The data pointer may be null
    // here and is passed along as it is.
    if (size == nullptr) {
        return dxgiRefuse(D3D11Call::GetPrivateData);
    }
    return d3d11Record(D3D11Call::GetPrivateData, m_privateData.get(guid, size, data));
}

// The parent is fixed at construction: the factory for an adapter or a swap chain, the adapter for
// an output or the DXGI device. The out pointer is cleared before the lookup, so a caller sees
// null when there is no parent to ask.
HRESULT IDXGIObject::GetParent(REFIID iid, void** parent) {
    if (parent == nullptr) {
        return dxgiRefuse(D3D11Call::GetParent);
    }
    *parent = nullptr;
    // A factory is built with a null parent, so asking it for one ends here with E_NOINTERFACE.
    if (m_parent == nullptr) {
        return d3d11Record(D3D11Call::GetParent, E_NOINTERFACE);
    }
    return d3d11Record(D3D11Call::GetParent, m_parent->QueryInterface(iid, parent));
}

// ---- outputs ----

IDXGIOutput::IDXGIOutput(IDXGIAdapter* adapter, const DXGI_OUTPUT_DESC& desc)
    : IDXGIObject(D3D11ObjectKind::Output, adapter), m_desc(desc) {}

void* IDXGIOutput::findInterface(REFIID iid) {
    return sameGuid(iid, IID_IDXGIOutput) ? this : IDXGIObject::findInterface(iid);
}

HRESULT IDXGIOutput::GetDesc(DXGI_OUTPUT_DESC* desc) {
    if (desc == nullptr) {
        return dxgiRefuse(D3D11Call::OutputGetDesc);
    }
    *desc = m_desc;
    return d3d11Record(D3D11Call::OutputGetDesc, S_OK);
}

// ---- adapters ----

IDXGIAdapter::IDXGIAdapter(IUnknown* factory, uint32_t index)
    : IDXGIObject(D3D11ObjectKind::Adapter, factory), m_index(index),
      m_model(getD3D11HostConfig().adapters[index]) {}

void* IDXGIAdapter::findInterface(REFIID iid) {
    // Both adapter IDs get the same object, so a caller can ask for either without changing
    // identity.
    if (sameGuid(iid, IID_IDXGIAdapter) || sameGuid(iid, IID_IDXGIAdapter1)) {
        return this;
    }
    return IDXGIObject::findInterface(iid);
}

// A new output object is made on each successful call and handed to the caller, who must release
// it. Asking twice for output 0 gives two different pointers with the same description, so outputs
// must not be compared by address. The output takes this adapter as its parent.
HRESULT IDXGIAdapter::EnumOutputs(UINT output, IDXGIOutput** out) {
    if (out == nullptr) {
        return dxgiRefuse(D3D11Call::EnumOutputs);
    }
    *out = nullptr;
    HRESULT injected = S_OK;
    // The injected failure is looked at after the null check but before the range check. A call
    // with a null pointer therefore does not reach it, while an index past the end can return the
    // injected code instead of DXGI_ERROR_NOT_FOUND.
    if (d3d11TakeInjectedFailure(D3D11Call::EnumOutputs, &injected)) {
        return d3d11Record(D3D11Call::EnumOutputs, injected);
    }
    // Callers count upwards until DXGI_ERROR_NOT_FOUND, so running off the end is a normal result
    // and is recorded, not refused. With two outputs, indexes 0 and 1 succeed and 2 ends the loop.
    if (output >= m_model.outputs.size()) {
        return d3d11Record(D3D11Call::EnumOutputs, DXGI_ERROR_NOT_FOUND);
    }
    *out = VIREO_NEW(IDXGIOutput, kMemLabelHostD3D11, this, m_model.outputs[output].desc);
    return d3d11Record(D3D11Call::EnumOutputs, S_OK);
}

HRESULT IDXGIAdapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
    if (desc == nullptr) {
        return dxgiRefuse(D3D11Call::AdapterGetDesc);
    }
    *desc = m_model.desc;
    return d3d11Record(D3D11Call::AdapterGetDesc, S_OK);
}

// ---- factories ----

IDXGIFactory::IDXGIFactory() : IDXGIObject(D3D11ObjectKind::Factory, nullptr) {}

// Works like EnumOutputs: the adapter is a fresh object owned by the caller, with this factory as
// its parent. The out pointer is null after any failure past the first check.
HRESULT IDXGIFactory::EnumAdapters(UINT adapter, IDXGIAdapter** out) {
    if (out == nullptr) {
        return dxgiRefuse(D3D11Call::EnumAdapters);
    }
    *out = nullptr;
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::EnumAdapters, &injected)) {
        return d3d11Record(D3D11Call::EnumAdapters, injected);
    }
    // This check must come before the adapter is made, because the IDXGIAdapter constructor
    // indexes the configured list with no check of its own.
    if (adapter >= getD3D11HostConfig().adapters.size()) {
        return d3d11Record(D3D11Call::EnumAdapters, DXGI_ERROR_NOT_FOUND);
    }
    *out = VIREO_NEW(IDXGIAdapter, kMemLabelHostD3D11, this, adapter);
    return d3d11Record(D3D11Call::EnumAdapters, S_OK);
}

HRESULT IDXGIFactory::MakeWindowAssociation(HWND window, UINT flags) {
    const UINT known = DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN;
    // Flags may be any mix of the three known bits, and one unknown bit refuses the call. A window
    // of 0 is accepted and clears the association, while any other handle must name an existing
    // window. Nothing is stored until both tests pass.
    if ((flags & ~known) != 0 || (window != 0 && !isWindow(window))) {
        return dxgiRefuse(D3D11Call::MakeWindowAssociation);
    }
    m_associatedWindow = window;
    m_associationFlags = flags;
    return d3d11Record(D3D11Call::MakeWindowAssociation, S_OK);
}

HRESULT IDXGIFactory::GetWindowAssociation(HWND* window) {
    if (window == nullptr) {
        return dxgiRefuse(D3D11Call::MakeWindowAssociation);
    }
    *window = m_associatedWindow;
    return S_OK;
}

namespace {

// The device a swap chain is made for: an ID3D11Device (the caller may pass any of its interfaces).
ID3D11Device* swapChainDevice(IUnknown* object) {
    if (object == nullptr) {
        return nullptr;
    }
    // The kind tag is what makes the static_cast below valid, so it has to be tested first. Other
    // kinds give null, which both creation methods turn into a refusal.
    switch (object->objectKind()) {
    case D3D11ObjectKind::Device:
        return static_cast<ID3D11Device*>(object);
    default:
        return nullptr;
    }
}

// A closed list: DXGI_FORMAT_UNKNOWN and everything else not named here is turned down.
// ResizeBuffers therefore has to replace UNKNOWN with the current format before it runs the
// checks.
bool swapChainFormatFits(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return true;
    default:
        return false;
    }
}

// The checks both ways of making a swap chain share; fills in a zero size from the window.
bool swapChainDescFits(ID3D11Device* device, HWND window, DXGI_SWAP_CHAIN_DESC1& desc) {
    // The device is tested for null first because the multisample check further down reads its
    // adapter. Buffer counts from 1 to 16 are accepted, at least one sample is needed, and the
    // sample quality must be 0.
    if (device == nullptr || window == 0 || !isWindow(window) || !swapChainFormatFits(desc.Format) ||
        desc.BufferCount < 1 || desc.BufferCount > 16 || desc.SampleDesc.Count < 1 ||
        desc.SampleDesc.Quality != 0) {
        return false;
    }
    const bool flip = desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL ||
                      desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
    // The flip effects need at least two buffers and no multisampling. One buffer with
    // FLIP_DISCARD is refused here, while one buffer with the plain discard effect goes on.
    if (flip && (desc.BufferCount < 2 || desc.SampleDesc.Count != 1)) {
        return false;
    }
    // Stereo needs a flip effect as well as a host configured for it. When it passes, makeBuffer
    // gives the texture two array slices.
    if (desc.Stereo != 0 && (!flip || !getD3D11HostConfig().windowedStereo)) {
        return false;
    }
    const UINT knownUsage =
        DXGI_USAGE_SHADER_INPUT | DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_BACK_BUFFER;
    if ((desc.BufferUsage & ~knownUsage) != 0) {
        return false;
    }
    // Bit n of multisampleCounts stands for n samples, so a count of 4 tests 1 << 4, which is 16.
    // A single sample skips the mask and needs no bit set.
    if (desc.SampleDesc.Count > 1 &&
        (device->adapter()->model().multisampleCounts & (1u << desc.SampleDesc.Count)) == 0) {
        return false;
    }
    // Each zero dimension is filled in separately. With a client area of 1280 by 720, a request
    // for 0 by 600 becomes 1280 by 600. An empty client area gives 8, so the texture does not end
    // up with a zero size.
    if (desc.Width == 0 || desc.Height == 0) {
        WindowRect client{};
        if (!getClientRect(window, &client)) {
            return false;
        }
        if (desc.Width == 0) {
            desc.Width = static_cast<UINT>(client.right - client.left > 0 ? client.right - client.left : 8);
        }
        if (desc.Height == 0) {
            desc.Height = static_cast<UINT>(client.bottom - client.top > 0 ? client.bottom - client.top : 8);
        }
    }
    // The limit is tested last so that it also covers sizes taken from the window.
    return desc.Width <= 16384 && desc.Height <= 16384;
}

} // namespace

// The older entry point: it translates its description into DXGI_SWAP_CHAIN_DESC1 and then follows
// the same steps as CreateSwapChainForHwnd. Arguments are checked first, then an injected failure,
// then device removal, and the chain is made only after all three.
HRESULT IDXGIFactory::CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                      IDXGISwapChain** swapChain) {
    // Cleared ahead of the argument checks, so a refused call also leaves the caller with null.
    // The pointer itself is tested for null further down.
    if (swapChain != nullptr) {
        *swapChain = nullptr;
    }
    ID3D11Device* d3dDevice = swapChainDevice(device);
    if (desc == nullptr || swapChain == nullptr || d3dDevice == nullptr) {
        return dxgiRefuse(D3D11Call::CreateSwapChain);
    }
    // The older description has no scaling or stereo field. Scaling is set to stretch, and Stereo
    // stays 0 from the initialisation, so a chain made this way is not stereo.
    DXGI_SWAP_CHAIN_DESC1 desc1{};
    desc1.Width = desc->BufferDesc.Width;
    desc1.Height = desc->BufferDesc.Height;
    desc1.Format = desc->BufferDesc.Format;
    desc1.SampleDesc = desc->SampleDesc;
    desc1.BufferUsage = desc->BufferUsage;
    desc1.BufferCount = desc->BufferCount;
    desc1.Scaling = DXGI_SCALING_STRETCH;
    desc1.SwapEffect = desc->SwapEffect;
    desc1.Flags = desc->Flags;
    // This may write window sizes into desc1. The caller's own description stays untouched until
    // the chain exists.
    if (!swapChainDescFits(d3dDevice, desc->OutputWindow, desc1)) {
        return dxgiRefuse(D3D11Call::CreateSwapChain);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::CreateSwapChain, &injected)) {
        return d3d11Record(D3D11Call::CreateSwapChain, injected);
    }
    if (d3dDevice->isRemoved()) {
        return d3d11Record(D3D11Call::CreateSwapChain, DXGI_ERROR_DEVICE_REMOVED);
    }
    // The holder adopts the new chain, so the early return below releases it again. The last
    // argument, false, makes the chain deny IDXGISwapChain1 when asked for it.
    ComHolder<IDXGISwapChain1> made = ComHolder<IDXGISwapChain1>::adopt(VIREO_NEW(
        IDXGISwapChain1, kMemLabelHostD3D11, this, d3dDevice, desc1, desc->OutputWindow, desc->Windowed != 0,
        desc->BufferDesc.RefreshRate.Numerator, desc->BufferDesc.RefreshRate.Denominator, false));
    // A constructor cannot return an error, so a missing buffer is how a failed texture creation
    // shows up.
    if (made->buffer() == nullptr) {
        return d3d11Record(D3D11Call::CreateSwapChain, E_OUTOFMEMORY);
    }
    // The caller learns the size that was really used: a Width of 0 over a client area 1280 wide
    // comes back as 1280. The other fields are left as they were passed.
    desc->BufferDesc.Width = desc1.Width;
    desc->BufferDesc.Height = desc1.Height;
    *swapChain = made.detach();
    return d3d11Record(D3D11Call::CreateSwapChain, S_OK);
}

// The answer is fixed, so a caller that polls it is not told to make a new factory.
BOOL IDXGIFactory1::IsCurrent() {
    return 1;
}

IDXGIFactory2::IDXGIFactory2() = default;

void* IDXGIFactory2::findInterface(REFIID iid) {
    if (sameGuid(iid, IID_IDXGIFactory) || sameGuid(iid, IID_IDXGIFactory1)) {
        return this;
    }
    // When the host is configured without this interface the answer is null straight away,
    // although the object is of this class. Callers then have to use the older CreateSwapChain.
    if (sameGuid(iid, IID_IDXGIFactory2)) {
        return getD3D11HostConfig().hasFactory2 ? this : nullptr;
    }
    return IDXGIObject::findInterface(iid);
}

// Reads the same setting that swapChainDescFits tests, so a caller who gets 0 here would also have
// a stereo chain refused.
BOOL IDXGIFactory2::IsWindowedStereoEnabled() {
    return getD3D11HostConfig().windowedStereo ? 1 : 0;
}

HRESULT IDXGIFactory2::CreateSwapChainForHwnd(IUnknown* device, HWND window,
                                              const DXGI_SWAP_CHAIN_DESC1* desc,
                                              const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                              IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain) {
    if (swapChain != nullptr) {
        *swapChain = nullptr;
    }
    ID3D11Device* d3dDevice = swapChainDevice(device);
    if (desc == nullptr || swapChain == nullptr || d3dDevice == nullptr) {
        return dxgiRefuse(D3D11Call::CreateSwapChainForHwnd);
    }
    // The checks run on a copy because the caller's description is const. Sizes filled in from the
    // window are therefore not written back and are read through GetDesc1 or GetDesc.
    DXGI_SWAP_CHAIN_DESC1 desc1 = *desc;
    if (!swapChainDescFits(d3dDevice, window, desc1)) {
        return dxgiRefuse(D3D11Call::CreateSwapChainForHwnd);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::CreateSwapChainForHwnd, &injected)) {
        return d3d11Record(D3D11Call::CreateSwapChainForHwnd, injected);
    }
    if (d3dDevice->isRemoved()) {
        return d3d11Record(D3D11Call::CreateSwapChainForHwnd, DXGI_ERROR_DEVICE_REMOVED);
    }
    (void)restrictToOutput;
    // Without a full-screen description the chain starts windowed, with a refresh rate of 0/0.
    const bool windowed = fullscreenDesc == nullptr || fullscreenDesc->Windowed != 0;
    const UINT numerator = fullscreenDesc != nullptr ? fullscreenDesc->RefreshRate.Numerator : 0;
    const UINT denominator = fullscreenDesc != nullptr ? fullscreenDesc->RefreshRate.Denominator : 0;
    // As in CreateSwapChain, the holder cleans up if the buffer is missing. Passing true lets this
    // chain answer to IDXGISwapChain1.
    ComHolder<IDXGISwapChain1> made =
        ComHolder<IDXGISwapChain1>::adopt(VIREO_NEW(IDXGISwapChain1, kMemLabelHostD3D11, this, d3dDevice,
                                                    desc1, window, windowed, numerator, denominator, true));
    if (made->buffer() == nullptr) {
        return d3d11Record(D3D11Call::CreateSwapChainForHwnd, E_OUTOFMEMORY);
    }
    *swapChain = made.detach();
    return d3d11Record(D3D11Call::CreateSwapChainForHwnd, S_OK);
}

// ---- the device's DXGI side ----

IDXGIDevice::IDXGIDevice(ID3D11Device* device, IDXGIAdapter* adapter)
    : IDXGIObject(D3D11ObjectKind::DxgiDevice, adapter), m_adapter(adapter) {
    (void)device;
}

void* IDXGIDevice::findInterface(REFIID iid) {
    return sameGuid(iid, IID_IDXGIDevice) ? this : IDXGIObject::findInterface(iid);
}

HRESULT IDXGIDevice::GetAdapter(IDXGIAdapter** adapter) {
    if (adapter == nullptr) {
        return dxgiRefuse(D3D11Call::GetAdapter);
    }
    *adapter = m_adapter;
    // The caller gets a reference of its own and must release it.
    m_adapter->AddRef();
    return d3d11Record(D3D11Call::GetAdapter, S_OK);
}

// ---- swap chains ----

IDXGISwapChain::IDXGISwapChain(IDXGIFactory* factory, ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& desc,
                               HWND window, bool windowed, UINT refreshNumerator, UINT refreshDenominator)
    : IDXGIObject(D3D11ObjectKind::SwapChain, factory), m_desc(desc), m_window(window),
      m_windowed(windowed), m_refreshRate{refreshNumerator, refreshDenominator},
      m_device(ComHolder<ID3D11Device>::share(device)) {
    // The buffer is made in the body because makeBuffer reads m_desc and m_device, which must be
    // set by then. Its result is dropped here, so whoever creates a chain has to test buffer()
    // afterwards.
    makeBuffer();
    // The device's link back to its chain is not an owning one, otherwise the two would keep each
    // other alive. A second chain on the same device takes the link over.
    m_device->swapChain = this;
}

IDXGISwapChain::~IDXGISwapChain() {
    // The buffer and the output go before the device, as the device's child and its swap chain's.
    if (m_buffer != nullptr) {
        // A caller may still hold the texture after the chain is gone, so its link back has to be
        // cut before the chain lets go of it.
        m_buffer->swapChain = nullptr;
        m_buffer.reset();
    }
    m_fullscreenOutput.reset();
    // The link is cleared only if it still points here. If chain B was made after chain A on one
    // device, destroying A must leave B's link in place.
    if (m_device->swapChain == this) {
        m_device->swapChain = nullptr;
    }
    m_device.reset();
}

// Makes the one texture that stands for all the chain's buffers, whatever BufferCount says. It
// reads size, format and samples from m_desc, which must be up to date before the call. On failure
// it returns false and leaves m_buffer as it was.
bool IDXGISwapChain::makeBuffer() {
    D3D11_TEXTURE2D_DESC texture{};
    texture.Width = m_desc.Width;
    texture.Height = m_desc.Height;
    texture.MipLevels = 1;
    texture.ArraySize = m_desc.Stereo != 0 ? 2 : 1;
    texture.Format = m_desc.Format;
    texture.SampleDesc = m_desc.SampleDesc;
    texture.Usage = D3D11_USAGE_DEFAULT;
    // The texture can always be a render target, even if BufferUsage does not ask for it. Reading
    // it in shaders has to be requested with DXGI_USAGE_SHADER_INPUT.
    texture.BindFlags =
        D3D11_BIND_RENDER_TARGET |
        ((m_desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) != 0 ? D3D11_BIND_SHADER_RESOURCE : 0u);
    // The texture is built in a local holder, so m_buffer changes only once creation has
    // succeeded.
    ComHolder<ID3D11Texture2D> buffer;
    if (FAILED(m_device->CreateTexture2D(&texture, nullptr, buffer.put()))) {
        return false;
    }
    buffer->swapChain = this;
    m_buffer = std::move(buffer);
    return true;
}

void* IDXGISwapChain::findInterface(REFIID iid) {
    return sameGuid(iid, IID_IDXGISwapChain) ? this : IDXGIObject::findInterface(iid);
}

HRESULT IDXGISwapChain::Present(UINT syncInterval, UINT flags) {
    // Intervals 0 to 4 are accepted, and a flag other than the two named here refuses the call.
    if (syncInterval > 4 || (flags & ~(DXGI_PRESENT_TEST | DXGI_PRESENT_DO_NOT_SEQUENCE)) != 0) {
        return dxgiRefuse(D3D11Call::Present);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::Present, &injected)) {
        return d3d11Record(D3D11Call::Present, injected);
    }
    // Removal is tested before the test flag, so a caller using DXGI_PRESENT_TEST still learns
    // that the device is lost.
    if (d3d11TakeRemovalAtPresent() || m_device->isRemoved()) {
        return d3d11Record(D3D11Call::Present, DXGI_ERROR_DEVICE_REMOVED);
    }
    // A test present stops here: nothing is shown and m_presents does not move.
    if ((flags & DXGI_PRESENT_TEST) != 0) {
        return d3d11Record(D3D11Call::Present, S_OK);
    }
    // A missing buffer, a missing GL device and a failed GL present are all reported as device
    // removal, which leads the caller to its recovery path. The buffer can be missing after a
    // ResizeBuffers that failed to make the new one.
    if (m_buffer == nullptr || m_device->gl() == nullptr ||
        !m_device->gl()->present(m_window, m_buffer->glTexture, static_cast<int32_t>(m_desc.Width),
                                 static_cast<int32_t>(m_desc.Height), syncInterval)) {
        return d3d11Record(D3D11Call::Present, DXGI_ERROR_DEVICE_REMOVED);
    }
    ++m_presents;
    return d3d11Record(D3D11Call::Present, S_OK);
}

HRESULT IDXGISwapChain::GetBuffer(UINT buffer, REFIID iid, void** surface) {
    if (surface == nullptr) {
        return dxgiRefuse(D3D11Call::GetBuffer);
    }
    *surface = nullptr;
    // With the discard and sequential effects only buffer 0 can be reached.
    const bool flip = m_desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL ||
                      m_desc.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
    // With a flip effect and three buffers, indexes 0, 1 and 2 are accepted and all reach the same
    // texture, while 3 is refused.
    if (buffer != 0 && !(flip && buffer < m_desc.BufferCount)) {
        return dxgiRefuse(D3D11Call::GetBuffer);
    }
    if (m_buffer == nullptr) {
        return d3d11Record(D3D11Call::GetBuffer, DXGI_ERROR_DEVICE_REMOVED);
    }
    // A pointer obtained here counts as a reference on the buffer, so it must be released before
    // ResizeBuffers will work.
    return d3d11Record(D3D11Call::GetBuffer, m_buffer->QueryInterface(iid, surface));
}

HRESULT IDXGISwapChain::SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) {
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::SetFullscreenState, &injected)) {
        return d3d11Record(D3D11Call::SetFullscreenState, injected);
    }
    // Full screen keeps drawing into the window: the window system's own full-screen placement is the
    // caller's (the platform layer sizes the window).
    m_windowed = fullscreen == 0;
    // The old target is dropped first, so going back to a window, or going full screen with no
    // target, leaves none remembered. A target passed along with a windowed request is ignored.
    m_fullscreenOutput = nullptr;
    if (fullscreen != 0 && target != nullptr) {
        m_fullscreenOutput = ComHolder<IDXGIOutput>::share(target);
    }
    return d3d11Record(D3D11Call::SetFullscreenState, S_OK);
}

// Either pointer may be null if the caller does not want that answer. The target comes back null
// in windowed mode and when full screen was entered without naming an output.
HRESULT IDXGISwapChain::GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target) {
    if (fullscreen != nullptr) {
        *fullscreen = m_windowed ? 0 : 1;
    }
    if (target != nullptr) {
        // A reference of the caller's own.
        *target = ComHolder<IDXGIOutput>(m_fullscreenOutput).detach();
    }
    return d3d11Record(D3D11Call::GetFullscreenState, S_OK);
}

// Puts the older description together from m_desc and the window, windowed state and refresh rate,
// which are kept apart from it. The sizes are the resolved ones, not a zero the caller may have
// passed. Scanline order and scaling stay at zero.
HRESULT IDXGISwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* desc) {
    if (desc == nullptr) {
        return dxgiRefuse(D3D11Call::SwapChainGetDesc);
    }
    *desc = DXGI_SWAP_CHAIN_DESC{};
    desc->BufferDesc.Width = m_desc.Width;
    desc->BufferDesc.Height = m_desc.Height;
    desc->BufferDesc.RefreshRate = m_refreshRate;
    desc->BufferDesc.Format = m_desc.Format;
    desc->SampleDesc = m_desc.SampleDesc;
    desc->BufferUsage = m_desc.BufferUsage;
    desc->BufferCount = m_desc.BufferCount;
    desc->OutputWindow = m_window;
    desc->Windowed = m_windowed ? 1 : 0;
    desc->SwapEffect = m_desc.SwapEffect;
    desc->Flags = m_desc.Flags;
    return d3d11Record(D3D11Call::SwapChainGetDesc, S_OK);
}

HRESULT IDXGISwapChain::ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                      UINT flags) {
    // The caller may hold no reference on the buffer (views hold one each).
    if (m_buffer != nullptr && m_buffer->referenceCount() > 1) {
        return dxgiRefuse(D3D11Call::ResizeBuffers);
    }
    // Changes are made on a copy, so a refused or failed check leaves the current description and
    // buffer in use. A buffer count of 0 and DXGI_FORMAT_UNKNOWN keep the present values.
    DXGI_SWAP_CHAIN_DESC1 desc = m_desc;
    if (bufferCount != 0) {
        desc.BufferCount = bufferCount;
    }
    if (format != DXGI_FORMAT_UNKNOWN) {
        desc.Format = format;
    }
    // Zero does not mean "unchanged" for these two: swapChainDescFits replaces it with the
    // window's client size. The flags are also replaced on each resize, so a caller must pass
    // again those it wants to keep.
    desc.Width = width;
    desc.Height = height;
    desc.Flags = flags;
    if (!swapChainDescFits(m_device, m_window, desc)) {
        return dxgiRefuse(D3D11Call::ResizeBuffers);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::ResizeBuffers, &injected)) {
        return d3d11Record(D3D11Call::ResizeBuffers, injected);
    }
    if (m_device->isRemoved()) {
        return d3d11Record(D3D11Call::ResizeBuffers, DXGI_ERROR_DEVICE_REMOVED);
    }
    // The old texture is let go before the new one is made, so the two need not exist together.
    // From here on the old state cannot come back.
    if (m_buffer != nullptr) {
        m_buffer->swapChain = nullptr;
        m_buffer = nullptr;
    }
    // The description must be stored first because makeBuffer reads it. If the texture then fails,
    // the chain stays without a buffer, and Present and GetBuffer report device removal until a
    // later resize succeeds.
    m_desc = desc;
    if (!makeBuffer()) {
        return d3d11Record(D3D11Call::ResizeBuffers, E_OUTOFMEMORY);
    }
    return d3d11Record(D3D11Call::ResizeBuffers, S_OK);
}

HRESULT IDXGISwapChain::ResizeTarget(const DXGI_MODE_DESC* mode) {
    if (mode == nullptr) {
        return dxgiRefuse(D3D11Call::ResizeTarget);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(D3D11Call::ResizeTarget, &injected)) {
        return d3d11Record(D3D11Call::ResizeTarget, injected);
    }
    // The window keeps the size the platform layer gave it; the refresh rate is remembered.
    if (mode->RefreshRate.Numerator != 0 || mode->RefreshRate.Denominator != 0) {
        m_refreshRate = mode->RefreshRate;
    }
    return d3d11Record(D3D11Call::ResizeTarget, S_OK);
}

IDXGISwapChain1::IDXGISwapChain1(IDXGIFactory* factory, ID3D11Device* device,
                                 const DXGI_SWAP_CHAIN_DESC1& desc, HWND window, bool windowed,
                                 UINT refreshNumerator, UINT refreshDenominator, bool answersToSwapChain1)
    : IDXGISwapChain(factory, device, desc, window, windowed, refreshNumerator, refreshDenominator),
      m_answersToSwapChain1(answersToSwapChain1) {}

void* IDXGISwapChain1::findInterface(REFIID iid) {
    // The answer depends on how the chain was made: CreateSwapChainForHwnd lets it through and
    // CreateSwapChain does not. A denied request returns null at once and does not go on to the
    // base class.
    if (sameGuid(iid, IID_IDXGISwapChain1)) {
        return m_answersToSwapChain1 ? this : nullptr;
    }
    return IDXGISwapChain::findInterface(iid);
}

HRESULT IDXGISwapChain1::GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) {
    if (desc == nullptr) {
        return dxgiRefuse(D3D11Call::SwapChainGetDesc1);
    }
    *desc = m_desc;
    return d3d11Record(D3D11Call::SwapChainGetDesc1, S_OK);
}

// The windowed state and refresh rate are the current ones, so they follow SetFullscreenState and
// ResizeTarget. Scanline order and scaling are not kept by the chain and are reported as
// unspecified.
HRESULT IDXGISwapChain1::GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC* desc) {
    if (desc == nullptr) {
        return dxgiRefuse(D3D11Call::SwapChainGetDesc1);
    }
    *desc = DXGI_SWAP_CHAIN_FULLSCREEN_DESC{m_refreshRate, DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED,
                                            DXGI_MODE_SCALING_UNSPECIFIED, m_windowed ? 1 : 0};
    return d3d11Record(D3D11Call::SwapChainGetDesc1, S_OK);
}

} // namespace vireo::host
