// The desktop OpenGL device's contexts and its device events: the render plug-ins hear of the device's
// creation and destruction, a window's context hands over to the master context and is destroyed, and
// every switch of the main thread holds the graphics API while a front end owns it.
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

struct DeviceEvent {
    void* nativeDevice;
    int32_t rendererType;
    int32_t event;
};
std::vector<DeviceEvent> g_deviceEvents;

int32_t recordDeviceEvent(void* nativeDevice, int32_t rendererType, int32_t event) {
    g_deviceEvents.push_back(DeviceEvent{nativeDevice, rendererType, event});
    return 0;
}

host::LResult contextTestWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                    host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

} // namespace

// A front end stand-in that counts how the graphics API is taken and given back.
class OwnershipCountingDevice : public GraphicsDevice {
public:
    OwnershipCountingDevice() { rendererType = kRendererNull; }
    void acquireThreadOwnership() override {
        ++acquired;
        ++depth;
    }
    void releaseThreadOwnership() override {
        ++released;
        --depth;
    }
    int acquired = 0;
    int released = 0;
    int depth = 0;
};
class OpenGLPluginEventTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        g_deviceEvents.clear();
        GraphicsDevicePlatformServices services = getGraphicsDevicePlatformServices();
        services.notifyRenderPluginsOfDeviceEvent = recordDeviceEvent;
        setGraphicsDevicePlatformServices(&services);
        OpenGLDeviceFixture::SetUp();
    }
    void TearDown() override {
        OpenGLDeviceFixture::TearDown();
        GraphicsDevicePlatformServices services = getGraphicsDevicePlatformServices();
        services.notifyRenderPluginsOfDeviceEvent = nullptr;
        setGraphicsDevicePlatformServices(&services);
    }
};

TEST_F(OpenGLPluginEventTest, RenderPluginsHearOfTheDeviceAfterItsCreationAndBeforeItGoes) {
    ASSERT_EQ(g_deviceEvents.size(), 1u);
    EXPECT_EQ(g_deviceEvents[0].nativeDevice, nullptr);
    EXPECT_EQ(g_deviceEvents[0].rendererType, kRendererOpenGL);
    EXPECT_EQ(g_deviceEvents[0].event, 0);
    VIREO_DELETE(device, kMemLabelGfxDevice);
    device = nullptr;
    ASSERT_EQ(g_deviceEvents.size(), 2u);
    EXPECT_EQ(g_deviceEvents[1].nativeDevice, nullptr);
    EXPECT_EQ(g_deviceEvents[1].rendererType, kRendererOpenGL);
    EXPECT_EQ(g_deviceEvents[1].event, 1);
    // The device destroyed the master context last.
    EXPECT_EQ(getMainGlContext(), nullptr);
}

class OpenGLWindowContextTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        host::WindowClass windowClass{};
        windowClass.wndProc = contextTestWindowProc;
        windowClass.lpszClassName = u"GlDeviceContextTestWindow";
        host::registerClass(windowClass);
        window = host::createWindow(0, u"GlDeviceContextTestWindow", u"test", 0, 0, 0, kWidth, kHeight, 0, 0,
                                    0, nullptr);
        ASSERT_NE(window, 0u);
        // The counting stand-in is the front end, the OpenGL device the back end behind it.
        setGraphicsDevice(&frontEnd);
        setRealGraphicsDevice(device);
    }
    void TearDown() override {
        setRealGraphicsDevice(nullptr);
        setGraphicsDevice(nullptr);
        releaseWindowGlContext();
        if (window != 0) {
            host::destroyWindow(window);
        }
        OpenGLDeviceFixture::TearDown();
    }
    OwnershipCountingDevice frontEnd;
    host::WindowHandle window = 0;
};

TEST_F(OpenGLWindowContextTest, ReleasingTheWindowContextHandsOverToTheMasterUnderTheGraphicsApi) {
    GlContextRecord* master = getMainGlContext();
    int32_t samples = 0;
    GlContextRecord* windowContext = createGlContextForWindow(window, kWidth, kHeight, 0, &samples);
    ASSERT_NE(windowContext, nullptr) << getStartupErrors().c_str();
    EXPECT_EQ(getActiveGlContext(), windowContext);
    EXPECT_EQ(getGlContextCount(), 2);
    EXPECT_GT(frontEnd.acquired, 0);
    EXPECT_EQ(frontEnd.depth, 0);

    // The switch back to the master starts the caches anew: the first state request reaches the driver.
    BlendStateDesc opaque;
    const DeviceStateHandle blend = device->createBlendState(opaque);
    device->setBlendState(blend, 0.0f);
    frontEnd.acquired = 0;
    installGlCallCounter();
    resetGlCallCounts();
    releaseWindowGlContext();
    EXPECT_EQ(getActiveGlContext(), master);
    EXPECT_EQ(findWindowGlContext(window), nullptr);
    EXPECT_EQ(getGlContextCount(), 1);
    EXPECT_GT(frontEnd.acquired, 0);
    EXPECT_EQ(frontEnd.depth, 0);
    EXPECT_EQ(getGlCallCount("glFinish"), 1u);
    resetGlCallCounts();
    device->setBlendState(blend, 0.0f);
    EXPECT_GT(getGlCallCount(), 0u);

    // With the master active there is nothing to release.
    resetGlCallCounts();
    releaseWindowGlContext();
    EXPECT_EQ(getGlCallCount(), 0u);
    EXPECT_EQ(getActiveGlContext(), master);
}

TEST_F(OpenGLWindowContextTest, DestroyingTheActiveContextLeavesTheMasterActiveAndNullsThePointer) {
    int32_t samples = 0;
    GlContextRecord* windowContext = createGlContextForWindow(window, kWidth, kHeight, 0, &samples);
    ASSERT_NE(windowContext, nullptr) << getStartupErrors().c_str();
    destroyGlContext(windowContext);
    EXPECT_EQ(windowContext, nullptr);
    EXPECT_EQ(getActiveGlContext(), getMainGlContext());
    EXPECT_EQ(getGlContextCount(), 1);
    GlContextRecord* none = nullptr;
    destroyGlContext(none);
    EXPECT_EQ(getGlContextCount(), 1);
}

TEST_F(OpenGLWindowContextTest, MakingTheAlreadyCurrentContextCurrentReachesNoDriverCall) {
    GlContextRecord* master = getMainGlContext();
    ASSERT_TRUE(makeMainGlContextCurrent());
    installGlCallCounter();
    resetGlCallCounts();
    EXPECT_TRUE(makeGlContextCurrent(master, kGlContextKeepCaches | kGlContextKeepBindings));
    EXPECT_EQ(getGlCallCount(), 0u);
    // Presenting without an active context does nothing.
    EXPECT_EQ(swapGlContextBuffers(nullptr), 0);
}

// The switch a threaded front end replays keeps the device's caches and bindings: no driver call but the
// switch itself.
TEST_F(OpenGLWindowContextTest, TheDevicesReplayedSwitchKeepsItsCachesAndBindings) {
    GlContextRecord* master = getMainGlContext();
    int32_t samples = 0;
    GlContextRecord* windowContext = createGlContextForWindow(window, kWidth, kHeight, 0, &samples);
    ASSERT_NE(windowContext, nullptr) << getStartupErrors().c_str();
    BlendStateDesc opaque;
    const DeviceStateHandle blend = device->createBlendState(opaque);
    device->setBlendState(blend, 0.0f);
    installGlCallCounter();
    resetGlCallCounts();
    device->makeContextCurrent(master);
    EXPECT_EQ(host::getCurrentGlRenderingContext(), master->renderingContext);
    EXPECT_EQ(getActiveGlContext(), master);
    device->setBlendState(blend, 0.0f);
    EXPECT_EQ(getGlCallCount(), 0u);
    EXPECT_TRUE(glDevice().setActiveContext(windowContext));
    EXPECT_EQ(host::getCurrentGlRenderingContext(), windowContext->renderingContext);
    EXPECT_EQ(getGlCallCount(), 0u);
}

int g_windowChangeCalls = 0;
bool g_windowChangePending = false;

bool countingWindowChange() {
    ++g_windowChangeCalls;
    const bool applied = g_windowChangePending;
    g_windowChangePending = false;
    return applied;
}

// The screen manager's pending change is applied before the swap, and only where there is a context to
// swap; an applied change that switched contexts swaps the context that is current afterwards.
TEST_F(OpenGLWindowContextTest, ABufferSwapLetsThePendingWindowChangeApplyFirst) {
    const GraphicsDevicePlatformServices saved = getGraphicsDevicePlatformServices();
    GraphicsDevicePlatformServices services = saved;
    services.applyPendingWindowChange = countingWindowChange;
    setGraphicsDevicePlatformServices(&services);
    ASSERT_TRUE(makeMainGlContextCurrent());
    g_windowChangeCalls = 0;
    EXPECT_EQ(swapGlContextBuffers(nullptr), 0);
    EXPECT_EQ(g_windowChangeCalls, 0);
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        g_windowChangeCalls = 0;
        g_windowChangePending = pending;
        EXPECT_EQ(swapGlContextBuffers(getActiveGlContext()), 0);
        EXPECT_EQ(g_windowChangeCalls, 1);
        EXPECT_FALSE(g_windowChangePending);
    }
    setGraphicsDevicePlatformServices(&saved);
}

} // namespace vireo
