// The Direct3D 11 device's life on the host layer over the real Mesa: creation (the log line naming
// Direct3D 11 and the layer's adapter, the capability record, the cleared swap-chain buffer read back, no
// refused call), creation without the runtime and with a failing native device (null, every interface
// released, the libraries given back), the queued-frame limiter (at most the allowed frames in flight,
// none queried with -1, a query that never signals given up after its waits), the state reset making the
// next set reach the interface, the two size setters, and the renderer choice of the program's start-up
// (the default order passes over Direct3D 11, the option starts it, a failure asked for is logged).
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/HostTestSupport.h"
#include "platform/D3D11Startup.h"
#include "support/D3D11HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// This list outlives the single test, so SetUp empties it before a device is made; the tests
// compare its contents in order, not just its length.
std::vector<int32_t> g_d3d11DeviceEvents;
// The screen services take plain functions without a context argument, so the fixture's window
// reaches deviceTestWindow through this global.
WindowHandle g_d3d11ScreenWindow = 0;

int32_t deviceTestRecordEvent(void*, int32_t rendererType, int32_t event) {
    EXPECT_EQ(rendererType, kRendererDirect3D11);
    g_d3d11DeviceEvents.push_back(event);
    return 0;
}

WindowHandle deviceTestWindow() {
    return g_d3d11ScreenWindow;
}
// The width of 160 and the height of 120 come back as the active target size that the creation
// test expects, so the numbers must change together.
int32_t deviceTestWidth() {
    return 160;
}
int32_t deviceTestHeight() {
    return 120;
}

class D3D11DeviceTest : public D3D11HostFixture {
protected:
    // The base set-up runs first because the window copied into the global belongs to it. Both
    // service tables must be in place before a test creates a device, as creation reports an event
    // and asks for the window and its size.
    void SetUp() override {
        D3D11HostFixture::SetUp();
        g_d3d11DeviceEvents.clear();
        g_d3d11ScreenWindow = window;
        GraphicsDevicePlatformServices platform;
        platform.notifyRenderPluginsOfDeviceEvent = deviceTestRecordEvent;
        setGraphicsDevicePlatformServices(&platform);
        D3D11ScreenServices screen;
        screen.getWindow = deviceTestWindow;
        screen.getWidth = deviceTestWidth;
        screen.getHeight = deviceTestHeight;
        setD3D11ScreenServices(&screen);
    }
    // The device goes first, while the event recorder and the screen services are still installed.
    // The module count and the native device are checked only after that, since a living device
    // still holds both.
    void TearDown() override {
        destroy();
        setD3D11ScreenServices(nullptr);
        setGraphicsDevicePlatformServices(nullptr);
        EXPECT_EQ(d3d11LoadedModuleCount(), 0) << "both libraries are given back";
        EXPECT_EQ(getD3D11Device(), nullptr);
        getGraphicsCaps().reset();
        clearVideoMemoryAmount();
        D3D11HostFixture::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test that called it; that is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    void create() {
        device = dynamic_cast<D3D11GraphicsDevice*>(createD3D11GraphicsDevice());
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
    }
    // May be called twice: a test that wants to see the shutdown event calls it itself, and
    // TearDown then finds a null pointer. The global device is cleared before the deletion so that
    // it does not point at a dead object.
    void destroy() {
        if (device != nullptr) {
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
    }
    // The first pixel of the swap chain's buffer (R, G, B, A bytes), copied into a staging texture.
    std::vector<uint8_t> swapChainPixel() {
        // GetBuffer hands out a reference of its own, which the Release at the end gives back;
        // without it the swap chain's buffer would stay alive after the device.
        ID3D11Texture2D* buffer = nullptr;
        EXPECT_EQ(getSwapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
        D3D11_TEXTURE2D_DESC desc{};
        buffer->GetDesc(&desc);
        // The copy keeps the buffer's size and format, as CopyResource demands, and changes only
        // the usage: a staging texture may have no bind flags and needs CPU read access to be
        // mapped.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(getD3D11Device()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        // Four zeros are the answer when the staging texture or the mapping fails, so the caller
        // can still index the pixel safely and fails on its colour instead.
        std::vector<uint8_t> pixel(4, 0);
        if (staging != nullptr) {
            getImmediateContext()->CopyResource(staging, buffer);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (getImmediateContext()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) == S_OK) {
                const auto* bytes = static_cast<const uint8_t*>(mapped.pData);
                // Only the first four bytes of the first row are taken, so the row pitch of the
                // mapping plays no part.
                pixel.assign(bytes, bytes + 4);
                getImmediateContext()->Unmap(staging, 0);
            }
            staging->Release();
        }
        buffer->Release();
        return pixel;
    }

    HostTestCapture capture;
    D3D11GraphicsDevice* device = nullptr;
};

TEST_F(D3D11DeviceTest, TheDeviceIsCreatedNamedInTheLogAndClearsItsSwapChain) {
    ASSERT_NO_FATAL_FAILURE(create());
    EXPECT_TRUE(capture.logged("Graphics device: Direct3D 11 on Vireo Direct3D 11 layer (desktop OpenGL)"));
    EXPECT_EQ(device->rendererType, kRendererDirect3D11);
    EXPECT_EQ(device->getNativeDevice(), getD3D11Device());
    EXPECT_EQ(device->isOpenGLStyle, 0);
    EXPECT_EQ(device->maxBufferedFrames, 1);
    EXPECT_EQ(g_d3d11DeviceEvents, std::vector<int32_t>{kD3D11DeviceEventInitialized});
    const GraphicsCaps& caps = getGraphicsCaps();
    EXPECT_EQ(getD3D11Caps().featureLevel, kD3D11Level110) << "the layer's adapter reaches 11.0";
    EXPECT_EQ(caps.shaderLevel, 50);
    EXPECT_EQ(caps.hasComputeShaders, 1);
    EXPECT_EQ(getDirect3D11CapabilityLevel(), kD3D11Level110);
    EXPECT_NE(getSwapChain(), nullptr);
    EXPECT_EQ(device->getActiveTargetWidth(), 160);
    EXPECT_EQ(device->getActiveTargetHeight(), 120);
    device->beginFrame();
    // Three different channel values show a swapped channel order. Green is 0.5 x 255 = 127.5,
    // which may round either way, hence the tolerance of one around 128 below.
    device->clear(1 | 2 | 4, ColorRGBA{1.0f, 0.5f, 0.0f, 1.0f}, 1.0f, 0);
    device->endFrame();
    // The buffer is read before present, while it still holds what the clear wrote.
    const std::vector<uint8_t> pixel = swapChainPixel();
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    device->present();
    EXPECT_EQ(d3d11CallCount(D3D11Call::Present), 1u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
    // Destroyed here and not left to TearDown, so that the shutdown event can be compared inside
    // the test.
    destroy();
    EXPECT_EQ(g_d3d11DeviceEvents,
              (std::vector<int32_t>{kD3D11DeviceEventInitialized, kD3D11DeviceEventShutdown}));
}

TEST_F(D3D11DeviceTest, WithoutTheRuntimeNoDeviceIsMadeAndNothingIsHeld) {
    setD3D11RuntimeAvailable(false);
    // The factory is called directly because create() would assert on null; the fixture's device
    // stays null, and TearDown has nothing to delete.
    EXPECT_EQ(createD3D11GraphicsDevice(), nullptr);
    EXPECT_EQ(d3d11LiveObjectCount(), liveAtStart);
    EXPECT_EQ(d3d11LoadedModuleCount(), 0);
    EXPECT_TRUE(g_d3d11DeviceEvents.empty()) << "no device, no plug-in event";
    EXPECT_TRUE(capture.logged("Direct3D 11: the runtime library could not be loaded"));
}

TEST_F(D3D11DeviceTest, AFailingNativeDeviceReleasesEverythingAndNamesTheResult) {
    injectD3D11Failure(D3D11Call::D3D11CreateDevice, E_OUTOFMEMORY);
    EXPECT_EQ(createD3D11GraphicsDevice(), nullptr);
    EXPECT_EQ(d3d11LiveObjectCount(), liveAtStart) << "the factory, adapter and output went again";
    EXPECT_EQ(d3d11LoadedModuleCount(), 0);
    EXPECT_TRUE(capture.logged("E_OUTOFMEMORY"));
    EXPECT_TRUE(g_d3d11DeviceEvents.empty());
}

TEST_F(D3D11DeviceTest, ASwapChainThatCannotBeMadeGivesNoDeviceAndReleasesEverything) {
    // Both ways of making a swap chain are made to fail, so the result does not depend on which
    // one the device tries or falls back to.
    injectD3D11Failure(D3D11Call::CreateSwapChainForHwnd, E_FAIL);
    injectD3D11Failure(D3D11Call::CreateSwapChain, E_FAIL);
    EXPECT_EQ(createD3D11GraphicsDevice(), nullptr);
    EXPECT_EQ(d3d11LiveObjectCount(), liveAtStart);
    EXPECT_EQ(d3d11LoadedModuleCount(), 0);
    // Unlike a failing native device, this failure comes after the initialised event was sent, so
    // the shutdown event has to follow it.
    EXPECT_EQ(g_d3d11DeviceEvents,
              (std::vector<int32_t>{kD3D11DeviceEventInitialized, kD3D11DeviceEventShutdown}));
}

// One limit and its outcome: the value handed to setMaxBufferedFrames, the ceiling of queries
// still held after a present, and the queries created over the five frames.
struct LimiterCase {
    int32_t maxBuffered;
    int32_t queriesAfterEachPresent;
    uint64_t queriesMade;
};

class D3D11FrameLimiterTest : public D3D11DeviceTest, public ::testing::WithParamInterface<LimiterCase> {};

TEST_P(D3D11FrameLimiterTest, AtMostTheAllowedFramesStayQueuedAfterEachPresent) {
    ASSERT_NO_FATAL_FAILURE(create());
    device->setMaxBufferedFrames(GetParam().maxBuffered);
    const uint64_t before = d3d11CallCount(D3D11Call::CreateQuery);
    constexpr int kFrames = 5;
    for (int frame = 0; frame < kFrames; ++frame) {
        device->clear(1, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
        device->present();
        // The queue grows by one a frame until it meets the limit: with a limit of 2 the counts
        // are 1, 2, 2, 2, 2. With 0 it is empty after each present, although five queries were
        // made, because present waits for its own.
        EXPECT_EQ(device->frameQueryCount(), std::min(frame + 1, GetParam().queriesAfterEachPresent));
        // What the layer itself sees: no more frame queries unfinished than the limit lets stay queued.
        EXPECT_LE(getD3D11Device()->pendingEventQueryCount(),
                  static_cast<uint32_t>(std::max(0, GetParam().maxBuffered)));
    }
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateQuery) - before, GetParam().queriesMade);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// The limit of -1 is the one case where no query is created; 0 still creates five and differs only
// in how many remain queued.
INSTANTIATE_TEST_SUITE_P(Limits, D3D11FrameLimiterTest,
                         ::testing::Values(LimiterCase{1, 1, 5}, LimiterCase{0, 0, 5}, LimiterCase{2, 2, 5},
                                           LimiterCase{-1, 0, 0}));

TEST_F(D3D11DeviceTest, AQueryThatNeverSignalsIsGivenUpAfterItsWaits) {
    ASSERT_NO_FATAL_FAILURE(create());
    // A limit of 0 makes present wait for the query it has just issued, so one present is enough
    // to reach the give-up path.
    device->setMaxBufferedFrames(0);
    constexpr int kNeverDone = kMaxQueuedFrameWaits + 5;
    for (int i = 0; i < kNeverDone; ++i) {
        // One injection answers one call, so five more than the wait limit are queued; the device
        // must stop by its own count and not because the answers ran out.
        injectD3D11Failure(D3D11Call::GetData, S_FALSE);
    }
    const uint64_t before = d3d11CallCount(D3D11Call::GetData);
    device->present();
    EXPECT_EQ(device->frameQueryCount(), 0);
    // The first poll plus one for each allowed wait. Four injected answers are left over, and they
    // are cleared below so that they cannot reach later calls.
    EXPECT_EQ(d3d11CallCount(D3D11Call::GetData) - before, static_cast<uint64_t>(kMaxQueuedFrameWaits) + 1);
    clearD3D11Faults();
}

TEST_F(D3D11DeviceTest, AfterTheStateResetTheSameStateReachesTheInterfaceAgain) {
    ASSERT_NO_FATAL_FAILURE(create());
    BlendStateDesc blend;
    blend.sourceColorFactor = 5;
    blend.destinationColorFactor = 10;
    const DeviceStateHandle handle = device->createBlendState(blend);
    const uint64_t before = d3d11CallCount(D3D11Call::OMSetBlendState);
    device->setBlendState(handle, 0.25f);
    // The handle is the one already set, so this call is filtered out and the interface count
    // stays at one, while the new alpha reference is still stored.
    device->setBlendState(handle, 0.5f);
    EXPECT_EQ(d3d11CallCount(D3D11Call::OMSetBlendState) - before, 1u);
    EXPECT_FLOAT_EQ(device->alphaReference(), 0.5f) << "the reference is taken both times";
    // Forgetting the cached state makes the same handle count as new, which raises the count to
    // two.
    device->invalidateState();
    device->setBlendState(handle, 0.5f);
    EXPECT_EQ(d3d11CallCount(D3D11Call::OMSetBlendState) - before, 2u);
}

TEST_F(D3D11DeviceTest, TheScreenSizeSetsBothSizesAndTheTargetSizeOnlyItsOwn) {
    ASSERT_NO_FATAL_FAILURE(create());
    device->setScreenSize(320, 200);
    EXPECT_EQ(device->getActiveTargetWidth(), 320);
    EXPECT_EQ(device->getBackBufferWidth(), 320);
    // Only the active target follows this call; the back buffer must still report the 320 x 200 of
    // the screen size set before.
    device->setActiveTargetSize(64, 32);
    EXPECT_EQ(device->getActiveTargetWidth(), 64);
    EXPECT_EQ(device->getActiveTargetHeight(), 32);
    EXPECT_EQ(device->getBackBufferWidth(), 320);
    EXPECT_EQ(device->getBackBufferHeight(), 200);
}

TEST_F(D3D11DeviceTest, TheProgramsRuntimeAnswersOnlyWhenARendererOptionAsksForDirect3D11) {
    registerProgramD3D11BackEnd();
    D3D11ScreenServices screen;
    screen.getWindow = deviceTestWindow;
    screen.getWidth = deviceTestWidth;
    screen.getHeight = deviceTestHeight;
    // Set after the back end is registered, so that the test's own window and sizes are the ones
    // in force when a device is made.
    setD3D11ScreenServices(&screen);
    GraphicsStartupSettings& settings = getGraphicsStartupSettings();
    // The settings are a reference to global state, so a copy is kept to put back at the end.
    const GraphicsStartupSettings saved = settings;
    settings.requestedRendererType = -1;
    EXPECT_EQ(createGraphicsDevice(kRendererDirect3D11, false), nullptr);
    EXPECT_TRUE(capture.logged("could not be loaded")) << "the default order finds no runtime";
    EXPECT_FALSE(capture.logged("was asked for"));
    settings.requestedRendererType = kRendererDirect3D11;
    // The runtime now answers, and the single injected failure is used up by the next attempt; the
    // attempt after it succeeds without further changes.
    injectD3D11Failure(D3D11Call::D3D11CreateDevice, E_FAIL);
    EXPECT_EQ(createGraphicsDevice(kRendererDirect3D11, false), nullptr);
    EXPECT_TRUE(
        capture.logged("Direct3D 11 was asked for but could not be started; the next renderer is tried"));
    GraphicsDevice* created = createGraphicsDevice(kRendererDirect3D11, false);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->rendererType, kRendererDirect3D11);
    // This device was not stored in the fixture's member, so destroy() would not find it and it is
    // deleted here.
    VIREO_DELETE(created, kMemLabelGfxDevice);
    settings = saved;
    // The registered back end and the runtime's availability are global as well and would
    // otherwise carry over into the tests that follow.
    registerGraphicsBackEnd(kRendererDirect3D11, nullptr);
    setD3D11RuntimeAvailable(true);
}

} // namespace

} // namespace vireo
