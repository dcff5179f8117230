// The Direct3D 9 device's life on the host layer over the real Mesa: creation (the log line, the cleared
// screen read back, no refused call), creation without the runtime and with a failing native device (null,
// every interface released, plug-ins told), the frame bracket and presenting with the queued-frame limit, a
// scaled screen (multisampled off-screen target resolved, then stretched), a reset inside a frame, the depth
// surface's recorded size, device loss (plug-ins hear 2 then 3, the screen surfaces are made again, the next
// frame draws; a reset that loses the device again is no error) and the renderer choice of the start-up
// (the default order passes over Direct3D 9, the option starts it, a failure asked for is logged).
#include "core/containers/String.h"
#include "core/memory/ExternalAllocations.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "host/HostTestSupport.h"
#include "platform/D3D9Startup.h"
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

using namespace host;

// The events that recordDeviceEvent receives, in order of arrival. The list is at file scope
// because the callback is a plain function that cannot see the fixture. SetUp empties it, so a
// test can compare the whole list with what its own device caused.
std::vector<int32_t> g_deviceEvents;
// Carries the fixture's window to screenWindow, which is a plain function too. SetUp fills it
// before the screen services are installed.
host::WindowHandle g_screenWindow = 0;

int32_t recordDeviceEvent(void*, int32_t rendererType, int32_t event) {
    EXPECT_EQ(rendererType, kRendererDirect3D9);
    g_deviceEvents.push_back(event);
    return 0;
}

host::WindowHandle screenWindow() {
    return g_screenWindow;
}
int32_t screenWidth() {
    return 160;
}
int32_t screenHeight() {
    return 120;
}

// Keeps the order a device needs: the plug-in and screen callbacks are installed first, a test
// then makes the device with create(), and TearDown destroys it before the callbacks go. The
// fixture owns what create() stores in device. Tests that call a creation function themselves must
// delete its result themselves.
class D3D9DeviceTest : public D3D9HostFixture {
protected:
    void SetUp() override {
        D3D9HostFixture::SetUp();
        g_deviceEvents.clear();
        g_screenWindow = window;
        GraphicsDevicePlatformServices platform;
        platform.notifyRenderPluginsOfDeviceEvent = recordDeviceEvent;
        setGraphicsDevicePlatformServices(&platform);
        D3D9ScreenServices screen;
        screen.getWindow = screenWindow;
        screen.getWidth = screenWidth;
        screen.getHeight = screenHeight;
        setD3D9ScreenServices(&screen);
    }
    void TearDown() override {
        // Comes first so that the shutdown event still finds recordDeviceEvent installed. It does
        // nothing when the test made no device or already destroyed it.
        destroy();
        setD3D9ScreenServices(nullptr);
        setGraphicsDevicePlatformServices(nullptr);
        // Checked after every test, including those whose creation failed: by now neither a loaded
        // module nor the Direct3D 9 interface may remain.
        EXPECT_EQ(d3d9LoadedModuleCount(), 0);
        EXPECT_EQ(getDirect3D9(), nullptr);
        // The caps are shared by the whole process, so what this device filled in must not reach
        // the next test.
        getGraphicsCaps().reset();
        D3D9HostFixture::TearDown();
    }
    void create() {
        // The cast gives null both for a failed creation and for a device of another class, so the
        // one assertion below covers both. That assertion only leaves create(), which is why
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        device = dynamic_cast<D3D9GraphicsDevice*>(createD3D9GraphicsDevice(false));
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
    }
    void destroy() {
        if (device != nullptr) {
            // The global pointer is cleared before the deletion so that it never names a dead
            // device. Setting the member to null afterwards makes a second call harmless, which a
            // test that destroys its device early relies on when TearDown runs.
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
    }
    // The screen surface's first pixel as ARGB, read through the native device.
    uint32_t screenPixel() {
        IDirect3DDevice9* native = getD3D9Device();
        IDirect3DSurface9* target = nullptr;
        // GetRenderTarget adds a reference, given back by the Release at the end. One left behind
        // would upset the live object count and make a later Reset fail, since Direct3D 9 refuses
        // to reset while default-pool surfaces are held.
        EXPECT_EQ(native->GetRenderTarget(0, &target), D3D_OK);
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData only copies into a system-memory surface of the target's own size
        // and format, hence the description read above. It also refuses a multisampled source, so
        // this helper suits the unscaled screen only.
        EXPECT_EQ(native->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                      &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(native->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, 0);
        const uint8_t* p = static_cast<const uint8_t*>(locked.pBits);
        // The bytes of a 32-bit pixel lie in memory as blue, green, red, alpha. Orange stored as
        // 00 80 FF therefore becomes FF8000 below whatever the alpha byte holds, and callers set
        // the alpha bits themselves before comparing.
        const uint32_t pixel = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                               static_cast<uint32_t>(p[1]) << 8 | p[0];
        copy->UnlockRect();
        copy->Release();
        target->Release();
        return pixel;
    }
    // Stops short of presenting, so that a test can read the pixel between the clear and the
    // present.
    void drawFrame(const ColorRGBA& color) {
        device->beginFrame();
        device->clear(1 | 2 | 4, color, 1.0f, 0);
        device->endFrame();
    }

    HostTestCapture capture;
    D3D9GraphicsDevice* device = nullptr;
};

TEST_F(D3D9DeviceTest, TheDeviceIsCreatedNamedInTheLogAndClearsItsScreen) {
    ASSERT_NO_FATAL_FAILURE(create());
    EXPECT_TRUE(capture.logged("Graphics device: Direct3D 9 on Vireo Direct3D 9 layer"));
    EXPECT_EQ(device->rendererType, kRendererDirect3D9);
    EXPECT_EQ(device->getNativeDevice(), getD3D9Device());
    EXPECT_EQ(device->getDefaultDepthFormat(), 2) << "D24S8 is the first depth format of the default adapter";
    EXPECT_EQ(g_deviceEvents, std::vector<int32_t>{kD3D9DeviceEventInitialized});
    drawFrame(ColorRGBA{1.0f, 0.5f, 0.0f, 1.0f});
    // 0.5 turns into the byte 128 (rounded), alpha of the X8 back buffer reads back opaque.
    EXPECT_EQ(screenPixel() | 0xFF000000u, 0xFFFF8000u);
    device->present();
    EXPECT_EQ(d3d9CallCount(D3D9Call::Present), 1u);
    // Not scaled: the back buffer is the screen record, with no off-screen target and no stretch.
    const D3D9Runtime& runtime = getD3D9Runtime();
    EXPECT_NE(runtime.screenSurface.nativeSurface, nullptr);
    EXPECT_NE(runtime.depthSurface.nativeSurface, nullptr);
    EXPECT_EQ(runtime.backBufferSurface.nativeSurface, nullptr);
    EXPECT_EQ(runtime.resolveSurface.nativeSurface, nullptr);
    EXPECT_EQ(d3d9CallCount(D3D9Call::StretchRect), 0u);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
    // Destroyed here and not left to TearDown, so that the shutdown event and the live object
    // count can be checked within the test.
    destroy();
    EXPECT_EQ(g_deviceEvents, (std::vector<int32_t>{kD3D9DeviceEventInitialized, kD3D9DeviceEventShutdown}));
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart) << "every interface taken was released";
}

TEST_F(D3D9DeviceTest, WithoutTheRuntimeNoDeviceIsMadeAndNothingIsHeld) {
    setD3D9RuntimeAvailable(false);
    EXPECT_EQ(createD3D9GraphicsDevice(false), nullptr);
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart);
    EXPECT_TRUE(g_deviceEvents.empty()) << "no device, no plug-in event";
}

TEST_F(D3D9DeviceTest, AFailingNativeDeviceStillTellsPluginsAndReleasesEverything) {
    injectD3D9Failure(D3D9Call::CreateDevice, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(createD3D9GraphicsDevice(false), nullptr);
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart);
    // Fatal, because back() on an empty list is undefined. The initialized event must also be the
    // last one: a creation that fails sends no shutdown event after it.
    ASSERT_FALSE(g_deviceEvents.empty());
    EXPECT_EQ(g_deviceEvents.back(), kD3D9DeviceEventInitialized);
    EXPECT_TRUE(capture.logged("D3DERR_NOTAVAILABLE"));
}

TEST_F(D3D9DeviceTest, AtMostTheAllowedFramesStayQueued) {
    ASSERT_NO_FATAL_FAILURE(create());
    device->setMaxBufferedFrames(2);
    for (int frame = 0; frame < 5; ++frame) {
        drawFrame(ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f});
        device->present();
        // Checked after each present, so the count has to stay within the limit throughout the
        // five frames and not just at the end.
        EXPECT_LE(getD3D9Runtime().frameQueryCount, 2);
    }
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateQuery), 7u) << "two probes at creation and one query per frame";
    device->setMaxBufferedFrames(-1);
    device->present();
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateQuery), 7u) << "no limit, no query";
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9DeviceTest, AScaledMultisampledScreenIsResolvedThenStretched) {
    ASSERT_NO_FATAL_FAILURE(create());
    int32_t colorBytes = 0;
    int32_t displayBytes = 0;
    int32_t depthBytes = 0;
    int32_t samples = 0;
    // The window stays 160 x 120 while the scene is drawn at 80 x 60 with 4 samples asked for. The
    // samples value handed back describes the back buffer, so it is 0 even though the off-screen
    // target has 4.
    ASSERT_TRUE(createOrResetD3D9Device(device, window, 160, 120, 80, 60, 0, false, 0, 4, &colorBytes,
                                        &displayBytes, &depthBytes, &samples));
    EXPECT_EQ(samples, 0) << "the back buffer itself is never multisampled when scaled";
    const D3D9Runtime& runtime = getD3D9Runtime();
    ASSERT_NE(runtime.screenSurface.nativeSurface, nullptr);
    ASSERT_NE(runtime.resolveSurface.nativeSurface, nullptr);
    D3DSURFACE_DESC screen{};
    runtime.screenSurface.nativeSurface->GetDesc(&screen);
    EXPECT_EQ(screen.Width, 80u);
    EXPECT_EQ(screen.MultiSampleType, 4u);
    // Counted from here so that stretches made during the reset do not matter. The present then
    // adds two: one from the 4-sample target to the resolve surface, one from there to the back
    // buffer.
    const uint64_t stretches = d3d9CallCount(D3D9Call::StretchRect);
    drawFrame(ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f});
    device->present();
    EXPECT_EQ(d3d9CallCount(D3D9Call::StretchRect), stretches + 2) << "a resolve and a stretch";
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9DeviceTest, ALostDeviceIsResetWithPluginEventsAndDrawsAgain) {
    ASSERT_NO_FATAL_FAILURE(create());
    drawFrame(ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f});
    // The argument is how many polls still find the device lost. With 1, the first
    // handleInvalidState gives up before any reset and sends no event, and the second one resets.
    loseD3D9DeviceAtPresent(1);
    device->present();
    EXPECT_FALSE(device->isValidState());
    g_deviceEvents.clear();
    const uint64_t depthSurfaces = d3d9CallCount(D3D9Call::CreateDepthStencilSurface);
    EXPECT_FALSE(device->handleInvalidState()) << "still lost at the first poll";
    EXPECT_TRUE(g_deviceEvents.empty());
    EXPECT_TRUE(device->handleInvalidState());
    EXPECT_TRUE(device->isValidState());
    EXPECT_EQ(g_deviceEvents,
              (std::vector<int32_t>{kD3D9DeviceEventBeforeReset, kD3D9DeviceEventAfterReset}));
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateDepthStencilSurface), depthSurfaces + 1)
        << "the default-pool depth surface is made again";
    EXPECT_NE(getD3D9Runtime().screenSurface.nativeSurface, nullptr);
    drawFrame(ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(screenPixel() | 0xFF000000u, 0xFF0000FFu);
    device->present();
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u) << "every default-pool object was released before the reset";
}

TEST_F(D3D9DeviceTest, AResetInsideAFrameEndsTheSceneAndBeginsItAgain) {
    ASSERT_NO_FATAL_FAILURE(create());
    device->beginFrame();
    int32_t colorBytes = 0;
    int32_t displayBytes = 0;
    int32_t depthBytes = 0;
    int32_t samples = 0;
    ASSERT_TRUE(createOrResetD3D9Device(device, window, 120, 90, 120, 90, 0, false, 1, 0, &colorBytes,
                                        &displayBytes, &depthBytes, &samples));
    EXPECT_EQ(device->inFrame, 1);
    // Read before endFrame, so this one EndScene belongs to the reset. The two BeginScene calls
    // are the one from beginFrame and the one the reset makes to reopen the scene, which leaves
    // inFrame at 1.
    EXPECT_EQ(d3d9CallCount(D3D9Call::EndScene), 1u);
    EXPECT_EQ(d3d9CallCount(D3D9Call::BeginScene), 2u);
    EXPECT_EQ(getD3D9Runtime().presentParameters.BackBufferWidth, 120u);
    device->endFrame();
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u) << "the interface takes no reset inside a scene";
}

TEST_F(D3D9DeviceTest, ADepthSurfaceIsRecordedWithItsSizeInBytes) {
    ASSERT_NO_FATAL_FAILURE(create());
    IDirect3DSurface9* depth =
        createD3D9DepthStencilSurface(getD3D9Device(), 1024, 768, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, true);
    ASSERT_NE(depth, nullptr);
    // The record is keyed by the surface's address. D24S8 takes 4 bytes a pixel, so 1024 x 768
    // gives 3145728 bytes.
    EXPECT_EQ(
        getExternalAllocationSize(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(depth)),
        1024u * 768u * 4u);
    D3D9RenderSurface record;
    record.nativeSurface.attach(depth);
    releaseRenderSurfaceRecord(record);
    EXPECT_EQ(record.nativeSurface, nullptr);
    // The surface is gone by now; its old address serves only as a key and is not dereferenced.
    EXPECT_EQ(
        getExternalAllocationSize(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(depth)),
        0u);
}

TEST_F(D3D9DeviceTest, AResetThatLosesTheDeviceIsNoErrorAndTheNextRecoveryResets) {
    ASSERT_NO_FATAL_FAILURE(create());
    loseD3D9DeviceAtPresent(0);
    device->present();
    // With 0 polls to wait, the first recovery goes straight to Reset, which fails with this
    // result. The failure is used up by that call, so the second recovery succeeds and the Reset
    // count ends at 2.
    injectD3D9Failure(D3D9Call::Reset, D3DERR_DEVICELOST);
    const int errorsBefore = capture.errors();
    EXPECT_FALSE(device->handleInvalidState());
    EXPECT_FALSE(device->isValidState());
    EXPECT_EQ(capture.errors(), errorsBefore) << "a loss is never reported as an error";
    EXPECT_TRUE(device->handleInvalidState());
    EXPECT_TRUE(device->isValidState());
    EXPECT_EQ(d3d9CallCount(D3D9Call::Reset), 2u);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9DeviceTest, TheDefaultOrderPassesOverDirect3D9AndTheOptionStartsIt) {
    registerD3D9BackEnd();
    setD3D9RuntimeAvailable(false);
    EXPECT_EQ(createGraphicsDevice(kRendererDirect3D9, false), nullptr);
    setD3D9RuntimeAvailable(true);
    GraphicsDevice* created = createGraphicsDevice(kRendererDirect3D9, false);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->rendererType, kRendererDirect3D9);
    // This device was never stored in the fixture, so destroy() would not find it. It has to go
    // before TearDown checks that no module is loaded.
    VIREO_DELETE(created, kMemLabelGfxDevice);
    registerGraphicsBackEnd(kRendererDirect3D9, nullptr);
}

TEST_F(D3D9DeviceTest, TheProgramsRuntimeAnswersOnlyWhenARendererOptionAsksForDirect3D9) {
    registerProgramD3D9BackEnd();
    D3D9ScreenServices screen;
    screen.getWindow = screenWindow;
    screen.getWidth = screenWidth;
    screen.getHeight = screenHeight;
    // Set again after the back end is registered, so that the test's 160 x 120 screen is the one
    // in force whatever the registration did.
    setD3D9ScreenServices(&screen);
    GraphicsStartupSettings& settings = getGraphicsStartupSettings();
    // settings refers to the process-wide object, so a copy is kept and put back at the end for
    // the tests that follow.
    const GraphicsStartupSettings saved = settings;
    settings.requestedRendererType = -1;
    EXPECT_EQ(createGraphicsDevice(kRendererDirect3D9, false), nullptr);
    EXPECT_TRUE(capture.logged("could not be loaded")) << "the default order finds no runtime";
    EXPECT_FALSE(capture.logged("was asked for"));
    settings.requestedRendererType = kRendererDirect3D9;
    // Fails one CreateDevice only. The identical creation call further down therefore succeeds
    // with the same settings, which shows that a failed start does not block a later one.
    injectD3D9Failure(D3D9Call::CreateDevice, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(createGraphicsDevice(kRendererDirect3D9, false), nullptr);
    EXPECT_TRUE(capture.logged("Direct3D 9 was asked for but could not be started"));
    GraphicsDevice* created = createGraphicsDevice(kRendererDirect3D9, false);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->rendererType, kRendererDirect3D9);
    VIREO_DELETE(created, kMemLabelGfxDevice);
    settings = saved;
    registerGraphicsBackEnd(kRendererDirect3D9, nullptr);
}

} // namespace

} // namespace vireo
