// The Direct3D 9 host layer's core: the runtime switch and its module, the reported adapter (modes, format,
// device-type and multisample checks), reference counts and the live-object count, the call log with its
// refused calls (scene bracket, present inside a scene, a held default-pool surface at reset), injected
// failures (device creation, a driver error at present) and the device-loss model (lost polls, then not
// reset, then a reset once the caller let go of its default-pool surfaces).
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace vireo {

namespace {

using namespace host;

// Holds the objects for the tests but creates none by itself, because some tests need the runtime
// absent or its configuration changed first. What a test stores in runtime or device is released
// in TearDown.
class D3D9HostTest : public D3D9HostFixture {
protected:
    // The device goes before the runtime that made it. A test that releases one of them itself
    // must set the pointer to null.
    void TearDown() override {
        if (device != nullptr) {
            device->Release();
        }
        if (runtime != nullptr) {
            runtime->Release();
        }
        D3D9HostFixture::TearDown();
    }

    // An ASSERT in here returns from this helper only. The callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that a failure ends the test before it uses a null device.
    void createDevice() {
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        ASSERT_NE(device, nullptr);
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(D3D9HostTest, WithoutTheRuntimeNoModuleLoadsAndNoRuntimeObjectIsMade) {
    setD3D9RuntimeAvailable(false);
    EXPECT_EQ(loadD3D9RuntimeModule(kD3D9RuntimeFileName), 0u);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    // A failed creation must not leave a counted object behind.
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart);
}

TEST_F(D3D9HostTest, TheModuleExportsTheCreatorWhichCountsItsObjectUntilReleased) {
    const D3D9ModuleHandle module = loadD3D9RuntimeModule(kD3D9RuntimeFileName);
    ASSERT_NE(module, 0u);
    // The runtime is available here, so the zero handle is owed to the file name alone.
    EXPECT_EQ(loadD3D9RuntimeModule("other.dll"), 0u);
    EXPECT_EQ(findD3D9RuntimeEntry(module, "Direct3DCreate9Ex"), nullptr);
    auto create =
        reinterpret_cast<Direct3DCreate9Function>(findD3D9RuntimeEntry(module, kD3D9CreateEntryName));
    ASSERT_NE(create, nullptr);
    // This is the single refusal that the last check of the test counts.
    EXPECT_EQ(create(31), nullptr) << "only the layer's own SDK version is taken";
    IDirect3D9* created = create(D3D_SDK_VERSION);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart + 1);
    // AddRef and Release return the new count: a fresh object holds 1, so the calls give 2, 1 and
    // 0, and at 0 it leaves the live count.
    EXPECT_EQ(created->AddRef(), 2u);
    EXPECT_EQ(created->Release(), 1u);
    EXPECT_EQ(created->Release(), 0u);
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart);
    unloadD3D9RuntimeModule(module);
    EXPECT_EQ(d3d9LoadedModuleCount(), 0);
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::Direct3DCreate9), 1u);
}

TEST_F(D3D9HostTest, TheAdapterListsItsModesByFormatAndNamesItself) {
    runtime = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(runtime, nullptr);
    ASSERT_EQ(runtime->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(runtime->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Description, kD3D9AdapterDescription);
    // The model's modes of each format, counted from the configuration itself.
    const D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
        // Counted from the configuration instead of written as a number, so the test still holds
        // when the model's list of modes changes.
        uint32_t expected = 0;
        for (const D3DDISPLAYMODE& mode : model.displayModes) {
            expected += mode.Format == format ? 1 : 0;
        }
        ASSERT_EQ(runtime->GetAdapterModeCount(0, format), expected);
        for (uint32_t i = 0; i < expected; ++i) {
            D3DDISPLAYMODE mode{};
            ASSERT_EQ(runtime->EnumAdapterModes(0, format, i, &mode), D3D_OK);
            EXPECT_EQ(mode.Format, format);
        }
        D3DDISPLAYMODE beyond{};
        // The valid indices run from 0 to expected - 1, so this is the first one past the end. For
        // a format without modes it is index 0.
        EXPECT_EQ(runtime->EnumAdapterModes(0, format, expected, &beyond), D3DERR_INVALIDCALL);
    }
    D3DDISPLAYMODE desktop{};
    // There is one adapter, so index 1 is already out of range.
    EXPECT_EQ(runtime->GetAdapterIdentifier(1, 0, &identifier), D3DERR_INVALIDCALL);
    EXPECT_EQ(runtime->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, model.desktopMode.Format);
}

struct D3D9CheckCase {
    const char* what;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    int32_t windowed;
    HRESULT expected;
};

// Derives from the common fixture directly and makes its runtime inside the test, as no device is
// needed.
class D3D9DeviceTypeCheckTest : public D3D9HostFixture, public testing::WithParamInterface<D3D9CheckCase> {};

TEST_P(D3D9DeviceTypeCheckTest, TheBackBufferMustShowOnTheDisplayFormat) {
    IDirect3D9* runtime = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(runtime, nullptr);
    const D3D9CheckCase& check = GetParam();
    // A non-fatal check, so the Release below still runs when a case fails.
    EXPECT_EQ(runtime->CheckDeviceType(0, D3DDEVTYPE_HAL, check.adapterFormat, check.backBufferFormat,
                                       check.windowed),
              check.expected)
        << check.what;
    runtime->Release();
}

// The two error codes stay apart: a pairing the adapter cannot show is not available, while a
// format that cannot be a display format at all is an invalid call. The R5G6B5 pair passes full
// screen but not in a window, where the desktop's own format counts.
INSTANTIATE_TEST_SUITE_P(
    Pairs, D3D9DeviceTypeCheckTest,
    testing::Values(D3D9CheckCase{"alpha twin in a window", D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 1, D3D_OK},
                    D3D9CheckCase{"same format in a window", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 1, D3D_OK},
                    D3D9CheckCase{"16-bit on a 32-bit display", D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, 0,
                                  D3DERR_NOTAVAILABLE},
                    D3D9CheckCase{"16-bit full screen", D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0, D3D_OK},
                    D3D9CheckCase{"16-bit in a 32-bit desktop window", D3DFMT_R5G6B5, D3DFMT_R5G6B5, 1,
                                  D3DERR_NOTAVAILABLE},
                    D3D9CheckCase{"a display format without modes", D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, 0,
                                  D3DERR_NOTAVAILABLE},
                    D3D9CheckCase{"a texture format as display", D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 0,
                                  D3DERR_INVALIDCALL}));

// The model is a reference into the host configuration, so emptying and refilling its list changes
// what the layer reports. It is done before the runtime object is made.
TEST_F(D3D9HostTest, FormatChecksFollowTheModelsUsagesAndResourceTypes) {
    D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    model.formats.clear();
    // The last field is a bit mask with one bit per resource type, so D16 is offered as a surface
    // and as nothing else.
    model.formats.pushBack(D3D9FormatSupport{D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL, 1u << D3DRTYPE_SURFACE});
    model.formats.pushBack(D3D9FormatSupport{D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, 1u << D3DRTYPE_TEXTURE});
    // Bit n stands for n samples: bits 2 and 8 offer two and eight samples.
    model.multisampleCounts = (1u << 2) | (1u << 8);
    runtime = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(runtime, nullptr);
    const D3DFORMAT display = D3DFMT_X8R8G8B8;
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         D3DFMT_D16),
              D3D_OK);
    // Same format and usage as above, but the texture bit is missing from the mask.
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                         D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
    // All requested usages must be listed. The render target usage is, the sRGB write query is
    // not, and one missing bit refuses the whole request.
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display,
                                         D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE,
                                         D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(runtime->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, D3DFMT_A8R8G8B8, D3DFMT_D16),
              D3D_OK);
    // Starts at a value the layer would not answer, so a call that leaves it unwritten is noticed.
    // An unsupported count has to write 0.
    uint32_t quality = 99;
    for (uint32_t samples = 2; samples <= 16; ++samples) {
        const bool listed = samples == 2 || samples == 8;
        EXPECT_EQ(
            runtime->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 1, samples, &quality),
            listed ? D3D_OK : D3DERR_NOTAVAILABLE)
            << samples;
        EXPECT_EQ(quality, listed ? 1u : 0u);
    }
    EXPECT_EQ(runtime->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 1,
                                                  D3DMULTISAMPLE_NONMASKABLE, &quality),
              D3D_OK);
    // Two quality levels, matching the two sample counts set in the model.
    EXPECT_EQ(quality, 2u);
    EXPECT_EQ(runtime->CheckDeviceFormat(0, 7, display, 0, D3DRTYPE_TEXTURE, D3DFMT_D16), D3DERR_INVALIDCALL);
    // Only the unknown device type above counts as a refusal. The many answers of not available
    // are valid replies to valid questions.
    EXPECT_EQ(d3d9RefusedCallTotal(), 1u);
}

TEST_F(D3D9HostTest, ADeviceAndItsSurfacesAreCountedUntilTheLastReferenceGoes) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    // Taken once the device exists, so that its own surfaces are part of the baseline.
    const int32_t withDevice = d3d9LiveObjectCount();
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(
        device->CreateRenderTarget(64, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr),
        D3D_OK);
    // One more and not two: GetBackBuffer hands out a reference to a surface that already exists,
    // while CreateRenderTarget makes a new one.
    EXPECT_EQ(d3d9LiveObjectCount(), withDevice + 1);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    // The test gives up its reference but the binding keeps the last one, so target stays usable
    // only until the next SetRenderTarget.
    EXPECT_EQ(target->Release(), 1u) << "the device holds the bound target";
    EXPECT_EQ(d3d9LiveObjectCount(), withDevice + 1);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    EXPECT_EQ(d3d9LiveObjectCount(), withDevice) << "unbinding the last reference destroys the target";
    // A surface held past its device is an orphan: its calls are refused and it still goes at its release.
    device->Release();
    // Keeps TearDown from releasing the device a second time.
    device = nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(backBuffer->Release(), 0u);
}

TEST_F(D3D9HostTest, BrokenRulesAreRefusedAndCounted) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    // Switched on after the device was created, so the record starts with the EndScene below and
    // its indices can be checked.
    setD3D9CallRecording(true);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3DERR_INVALIDCALL) << "present inside a scene";
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    // Starting at column 100 with a width of 100, it would reach column 200, past the target's
    // right edge.
    const D3DVIEWPORT9 tooWide{100, 0, 100, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "a clear of nothing";
    // One rectangle is announced but no array is given.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::BeginScene), 1u);
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::EndScene), 1u);
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::Clear), 2u);
    // One each from EndScene, BeginScene, Present, SetRenderTarget and SetViewport, and two from
    // Clear.
    EXPECT_EQ(d3d9RefusedCallTotal(), 7u);
    // The call count includes refused calls: one BeginScene worked and one did not.
    EXPECT_EQ(d3d9CallCount(D3D9Call::BeginScene), 2u);
    // The record keeps the calls in their order with their results.
    setD3D9CallRecording(false);
    const DynamicArray<D3D9CallRecord>& records = getD3D9CallRecords();
    // Nine calls in order: EndScene, BeginScene twice, Present, EndScene, SetRenderTarget,
    // SetViewport and Clear twice. Index 4 is therefore the EndScene that succeeded.
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0].call, D3D9Call::EndScene);
    EXPECT_EQ(records[0].result, D3DERR_INVALIDCALL);
    EXPECT_EQ(records[1].call, D3D9Call::BeginScene);
    EXPECT_EQ(records[1].result, D3D_OK);
    EXPECT_EQ(records[4].call, D3D9Call::EndScene);
    EXPECT_EQ(records[4].result, D3D_OK);
}

TEST_F(D3D9HostTest, AnInjectedCreationFailureAnswersItsCodeAndLeavesNoObject) {
    runtime = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(runtime, nullptr);
    injectD3D9Failure(D3D9Call::CreateDevice, D3DERR_NOTAVAILABLE);
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    // A non-null value that is never dereferenced, so the null check below proves that the failing
    // call cleared the pointer.
    IDirect3DDevice9* failed = reinterpret_cast<IDirect3DDevice9*>(&parameters);
    EXPECT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &parameters, &failed),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(failed, nullptr);
    // The one extra object is the runtime itself.
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart + 1);
    // An injected failure is logged as failed, not refused, since the caller broke no rule.
    EXPECT_EQ(d3d9FailedCallCount(D3D9Call::CreateDevice), 1u);
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::CreateDevice), 0u);
}

TEST_F(D3D9HostTest, TheDeviceIsLostThenNotResetAndResetsOnceItsSurfacesAreGiven) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    IDirect3DSurface9* held = nullptr;
    ASSERT_EQ(
        device->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 1, &held, nullptr),
        D3D_OK);
    // The next present loses the device, and the 2 is the number of TestCooperativeLevel polls
    // that still answer lost. The third poll says not reset; the second present and the early
    // Reset in between do not use up a poll.
    loseD3D9DeviceAtPresent(2);
    ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST) << "no reset before the device may be reset";
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->heldDefaultPoolObjects(), 1);
    // The failed attempt changes nothing for good: once the surface is released, the same call
    // with the same parameters succeeds.
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL) << "a default-pool surface is still held";
    held->Release();
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    // Only the Reset with the held surface is a refusal. The answers of a lost device describe its
    // state and are not counted.
    EXPECT_EQ(d3d9RefusedCallTotal(), 1u);
}

TEST_F(D3D9HostTest, ADriverErrorAtPresentLosesTheDeviceUntilReset) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    // The last argument lets one call through first: the first present succeeds and the second
    // gets the error.
    injectD3D9Failure(D3D9Call::Present, D3DERR_DRIVERINTERNALERROR, 1);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DRIVERINTERNALERROR);
    EXPECT_TRUE(device->isLost());
    // Unlike the loss at present, this one has no polls that answer lost; the device can be reset
    // at once.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    // Another width than before, so that the checks below can tell a rebuilt back buffer and
    // viewport from the old ones.
    parameters.BackBufferWidth = 80;
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 80u);
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 80u) << "the reset's viewport covers the new back buffer";
    backBuffer->Release();
}

TEST_F(D3D9HostTest, EventQueriesAnswerOnceTheirWorkIsDone) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    // With a null pointer the call only asks whether the query type is supported and creates
    // nothing.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, nullptr), D3DERR_NOTAVAILABLE);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL) << "never issued";
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    int32_t done = 0;
    // The driver's threads finish the work in their own time, long on a loaded machine: only a minute
    // without an answer ends the polls.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The flush flag sends the queued commands to the driver. Without it the event could stay in
    // the queue and the polls go on answering S_FALSE.
    HRESULT result = query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH);
    while (result == S_FALSE && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
        result = query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH);
    }
    // When the time runs out, result is still S_FALSE and fails here, so a hang shows up as a
    // failed test.
    EXPECT_EQ(result, D3D_OK);
    EXPECT_EQ(done, 1);
    query->Release();
}

} // namespace

} // namespace vireo
