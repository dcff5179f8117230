// The Direct3D 11 host layer's core: the runtime's two modules and their entry points, with the runtime off
// (nothing loads, creation fails and leaves nothing behind) and on; the factory by either entry and its
// newer interface where the model has it; its adapters and their outputs up to the last; device creation at
// the first level the adapter reaches; reference counts across QueryInterface, the immediate context and the
// DXGI chain from the device to its factory; children orphaned by their device going, whose calls are then
// refused. A buffer and a texture are made though an earlier call left an error, which the check still sees.
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11GlFunctions.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "support/D3D11HostFixture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

using namespace host;

// Checks ownership and capability answers of the host layer from the caller's side, through the
// COM-style interfaces a program would use. A case first adjusts getD3D11HostConfig() if it needs
// an older or weaker model, then creates a factory or a device and walks from it to other objects.
// The count that Release returns is the main evidence of who still holds an object, so the order
// of the releases is part of what several cases check. Failed calls are judged by their code, by
// the out pointer they leave null and by the layer's own counters.
class D3D11HostTest : public D3D11HostFixture {};

// Both ways in are tried with the runtime off: loading the modules by name, and calling the
// creation functions directly.
TEST_F(D3D11HostTest, WithoutTheRuntimeNothingLoadsAndCreationLeavesNothingBehind) {
    setD3D11RuntimeAvailable(false);
    EXPECT_EQ(loadD3D11RuntimeModule(kD3D11RuntimeFileName), 0u);
    EXPECT_EQ(loadD3D11RuntimeModule(kDxgiRuntimeFileName), 0u);
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    EXPECT_TRUE(FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0,
                                         D3D11_SDK_VERSION, &device, nullptr, &context)));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(context, nullptr);
    IDXGIFactory* factory = nullptr;
    EXPECT_TRUE(FAILED(CreateDXGIFactory1(IID_IDXGIFactory, reinterpret_cast<void**>(&factory))));
    EXPECT_EQ(factory, nullptr);
    // The count is compared with the one taken at the start, not with zero, so objects that were
    // alive before the case do not matter.
    EXPECT_EQ(d3d11LiveObjectCount(), liveAtStart);
    EXPECT_EQ(d3d11LoadedModuleCount(), 0);
}

TEST_F(D3D11HostTest, TheModulesExportTheirEntriesAndAreGivenBackOnce) {
    const D3D11ModuleHandle d3d11 = loadD3D11RuntimeModule(kD3D11RuntimeFileName);
    const D3D11ModuleHandle dxgi = loadD3D11RuntimeModule(kDxgiRuntimeFileName);
    ASSERT_NE(d3d11, 0u);
    ASSERT_NE(dxgi, 0u);
    // A name that is neither of the two modules is refused even with the runtime on, and the count
    // of 2 below shows that the failed load was not counted.
    EXPECT_EQ(loadD3D11RuntimeModule("d3d12.dll"), 0u);
    EXPECT_EQ(d3d11LoadedModuleCount(), 2);
    EXPECT_NE(findD3D11RuntimeEntry(d3d11, kD3D11CreateDeviceEntryName), nullptr);
    // An entry is found only through the module that exports it: the factory entry is asked of the
    // device module here and must be missing.
    EXPECT_EQ(findD3D11RuntimeEntry(d3d11, kCreateDxgiFactory1EntryName), nullptr);
    EXPECT_NE(findD3D11RuntimeEntry(dxgi, kCreateDxgiFactory1EntryName), nullptr);
    EXPECT_NE(findD3D11RuntimeEntry(dxgi, kCreateDxgiFactoryEntryName), nullptr);
    // A DXGI library without the newer entry keeps the older one.
    getD3D11HostConfig().hasFactory1Entry = false;
    // The same handle gave this entry a moment ago, so the setting is read at each lookup and not
    // once when the module is loaded.
    EXPECT_EQ(findD3D11RuntimeEntry(dxgi, kCreateDxgiFactory1EntryName), nullptr);
    auto create =
        reinterpret_cast<PFN_CREATE_DXGI_FACTORY>(findD3D11RuntimeEntry(dxgi, kCreateDxgiFactoryEntryName));
    ASSERT_NE(create, nullptr);
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(create(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Zero left means that nothing but the caller held the new factory.
    EXPECT_EQ(factory->Release(), 0u);
    unloadD3D11RuntimeModule(d3d11);
    unloadD3D11RuntimeModule(dxgi);
    // A second unload of the same handle must change nothing: the count goes 2, 1, 0 and stays at
    // 0 instead of falling to -1.
    unloadD3D11RuntimeModule(dxgi);
    EXPECT_EQ(d3d11LoadedModuleCount(), 0);
}

TEST_F(D3D11HostTest, TheFactoryAnswersToItsNewerInterfaceOnlyWhereTheModelHasIt) {
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IDXGIFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory2)), S_OK);
    // Both pointers are compared as IUnknown, the COM test of identity: the newer interface is the
    // same object, so it shares one count, which is now 2.
    EXPECT_EQ(static_cast<IUnknown*>(factory2), static_cast<IUnknown*>(factory));
    EXPECT_EQ(factory->referenceCount(), 2u);
    // This gives back the reference QueryInterface added, so that the last Release of the case can
    // reach 0.
    factory2->Release();
    getD3D11HostConfig().hasFactory2 = false;
    // factory2 still holds its old address here, so finding it null afterwards proves that a
    // refused QueryInterface clears the out pointer. It also shows that the setting applies to a
    // factory that already exists.
    EXPECT_EQ(factory->QueryInterface(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory2)), E_NOINTERFACE);
    EXPECT_EQ(factory2, nullptr);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(D3D11HostTest, TheFactoryEnumeratesItsAdaptersAndTheirOutputsUpToTheLast) {
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    IDXGIAdapter* missing = nullptr;
    // Indices count from 0, so with one adapter index 1 is the first past the end. Callers loop
    // until this code, which makes it an ordinary answer and not a fault.
    EXPECT_EQ(factory->EnumAdapters(1, &missing), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(adapter->EnumOutputs(0, &output), S_OK);
    DXGI_OUTPUT_DESC desc{};
    ASSERT_EQ(output->GetDesc(&desc), S_OK);
    // The description was zeroed before the call, so 1024 must have come from the output.
    EXPECT_EQ(desc.DesktopCoordinates.right, 1024);
    IDXGIOutput* past = nullptr;
    EXPECT_EQ(adapter->EnumOutputs(1, &past), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(past, nullptr);
    // A device made on the adapter reaches it again through its DXGI side's parent.
    ID3D11Device* device = nullptr;
    ASSERT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, 0, 0, nullptr, 0, D3D11_SDK_VERSION,
                                &device, nullptr, nullptr),
              S_OK);
    IDXGIDevice* side = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&side)), S_OK);
    IDXGIAdapter* parent = nullptr;
    ASSERT_EQ(side->GetParent(IID_IDXGIAdapter, reinterpret_cast<void**>(&parent)), S_OK);
    // Equal pointers show that GetParent hands out the very adapter the device was made on, not a
    // second object that describes it.
    EXPECT_EQ(parent, adapter);
    // With an adapter, the driver type must be left unknown.
    ID3D11Device* other = nullptr;
    EXPECT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0, D3D11_SDK_VERSION,
                                &other, nullptr, nullptr),
              E_INVALIDARG);
    // parent and adapter are one object and appear twice because EnumAdapters and GetParent each
    // gave a reference. The casts give the list a single element type.
    for (IUnknown* object :
         {static_cast<IUnknown*>(parent), static_cast<IUnknown*>(side), static_cast<IUnknown*>(device),
          static_cast<IUnknown*>(output), static_cast<IUnknown*>(adapter), static_cast<IUnknown*>(factory)}) {
        object->Release();
    }
}

TEST_F(D3D11HostTest, TheDeviceReachesTheFirstLevelOfTheListTheAdapterHas) {
    // With the adapter capped at 10.1, the list 11.0, 10.1, 10.0 is walked in order: 11.0 is
    // passed over, 10.1 is taken and 10.0 is not reached.
    getD3D11HostConfig().adapters[0].featureLevel = D3D_FEATURE_LEVEL_10_1;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                        D3D_FEATURE_LEVEL_10_0};
    ID3D11Device* device = nullptr;
    D3D_FEATURE_LEVEL achieved{};
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, D3D11_CREATE_DEVICE_SINGLETHREADED,
                                levels, 3, D3D11_SDK_VERSION, &device, &achieved, nullptr),
              S_OK);
    EXPECT_EQ(achieved, D3D_FEATURE_LEVEL_10_1);
    EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_10_1);
    EXPECT_EQ(device->GetCreationFlags(), D3D11_CREATE_DEVICE_SINGLETHREADED);
    EXPECT_EQ(device->Release(), 0u);
    // A list the adapter cannot reach at all makes no device.
    const D3D_FEATURE_LEVEL tooHigh[] = {D3D_FEATURE_LEVEL_11_0};
    EXPECT_TRUE(FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, 0, tooHigh, 1,
                                         D3D11_SDK_VERSION, &device, &achieved, nullptr)));
    // device kept the address of the released first device until this call, so null here means
    // that failed creation clears the pointer.
    EXPECT_EQ(device, nullptr);
}

TEST_F(D3D11HostTest, ReferenceCountsFollowQueryInterfaceTheContextAndTheDxgiChain) {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    createDevice(&device, &context);
    // The count is 1 although the context exists, so the immediate context does not hold a counted
    // reference to its device. Otherwise the two would keep each other alive.
    EXPECT_EQ(device->referenceCount(), 1u);
    EXPECT_EQ(context->referenceCount(), 2u); // the device's and ours
    ID3D11Device1* device1 = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Device1, reinterpret_cast<void**>(&device1)), S_OK);
    // ID3D11Device1 is another face of the same object, so asking for it raises the device's own
    // count from 1 to 2.
    EXPECT_EQ(device->referenceCount(), 2u);
    // The DXGI side leads to the adapter, whose parent is the factory.
    IDXGIDevice* dxgiDevice = nullptr;
    // Unlike device1, the DXGI side has a count of its own: its Release below reaches 0 while the
    // device still has references.
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice)), S_OK);
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
    DXGI_ADAPTER_DESC desc{};
    ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Description[0], u'V');
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->Release(), 1u); // the adapter still holds its parent
    // Three references exist before this call: ours from GetAdapter, the device's and the DXGI
    // side's. Ours goes and 2 stay.
    EXPECT_EQ(adapter->Release(), 2u); // the device and the DXGI side hold it
    EXPECT_EQ(dxgiDevice->Release(), 0u);
    EXPECT_EQ(device1->Release(), 1u);
    // From here the device holds the last reference to its context, and its own Release to 0 ends
    // the chain.
    EXPECT_EQ(context->Release(), 1u);
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(D3D11HostTest, TheNewerInterfacesAreRefusedWhereTheAdapterLacksThem) {
    // These are set before createDevice, so the adapter lacks both interfaces from the moment the
    // device is made.
    getD3D11HostConfig().adapters[0].hasDevice2 = false;
    getD3D11HostConfig().adapters[0].hasContext2 = false;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    createDevice(&device, &context);
    void* newer = nullptr;
    EXPECT_EQ(device->QueryInterface(IID_ID3D11Device2, &newer), E_NOINTERFACE);
    EXPECT_EQ(context->QueryInterface(IID_ID3D11DeviceContext2, &newer), E_NOINTERFACE);
    EXPECT_EQ(newer, nullptr);
    context->Release();
    device->Release();
}

TEST_F(D3D11HostTest, ChildrenOutlivingTheirDeviceAreOrphansWhoseCallsAreRefused) {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    createDevice(&device, &context);
    const D3D11_BUFFER_DESC desc{256, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, &buffer), S_OK);
    ID3D11Device* parent = nullptr;
    buffer->GetDevice(&parent);
    EXPECT_EQ(parent, device);
    // GetDevice added a reference, which must go back first. The next Release then reaches 0
    // although the buffer is alive, so a child does not keep its device alive.
    parent->Release();
    EXPECT_EQ(device->Release(), 0u);
    // The buffer and the context stay, without their device.
    buffer->GetDevice(&parent);
    // parent still held the old address, so GetDevice has to write null for an orphan and not
    // leave the variable alone.
    EXPECT_EQ(parent, nullptr);
    const uint64_t refusedBefore = d3d11RefusedCallTotal();
    const UINT stride = 16;
    const UINT offset = 0;
    // This call returns nothing, so a rise in the refused total is the one sign that it was turned
    // away.
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), E_INVALIDARG);
    // Two calls were refused and each counts once: the binding and the Map.
    EXPECT_EQ(d3d11RefusedCallTotal(), refusedBefore + 2);
    // Zero shows that the refused binding took no reference to the buffer.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(context->Release(), 0u);
}

TEST_F(D3D11HostTest, ABufferAndATextureAreMadeAfterAnErrorAnEarlierCallLeftWhichStaysForTheCheck) {
    constexpr uint32_t kInvalidEnum = 0x0500;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    createDevice(&device, &context);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->gl(), nullptr);
    // OpenGL calls act on the context that is current, so this must come before the direct calls
    // through functions().
    ASSERT_TRUE(device->gl()->makeCurrent());
    // 0xFFFF is not a capability OpenGL knows, so this leaves an invalid-enum error pending when
    // the buffer is made.
    device->gl()->functions().enable(0xFFFF);
    const D3D11_BUFFER_DESC bufferDesc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    EXPECT_EQ(device->CreateBuffer(&bufferDesc, nullptr, &buffer), S_OK);
    // The error is raised again so that the texture, too, starts with one pending, whatever the
    // buffer's creation did with the first.
    device->gl()->functions().enable(0xFFFF);
    const D3D11_TEXTURE2D_DESC textureDesc{
        16, 16, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE,
        0,  0};
    ID3D11Texture2D* texture = nullptr;
    EXPECT_EQ(device->CreateTexture2D(&textureDesc, nullptr, &texture), S_OK);
    // The first read returns the error and the second returns 0, so the two equal errors are
    // reported as one and the creations added none of their own.
    EXPECT_EQ(device->gl()->takeGlError(), kInvalidEnum);
    EXPECT_EQ(device->gl()->takeGlError(), 0u);
    for (IUnknown* object : {static_cast<IUnknown*>(texture), static_cast<IUnknown*>(buffer),
                             static_cast<IUnknown*>(context), static_cast<IUnknown*>(device)}) {
        // The creations are checked with EXPECT, which lets the case run on, so an object may be
        // null here.
        if (object != nullptr) {
            object->Release();
        }
    }
}

} // namespace

} // namespace vireo
