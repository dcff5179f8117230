// The screen under a real X server (Xvfb of the test's own, one 1024x768 screen): the display modes come
// from the server's RandR list and the platform screen manager offers them; the window geometry moves the
// main window between windowed sizes (centred on the monitor, windowed style) and full screen (a pop-up
// window covering the monitor, the picture letterboxed into it), as the X server itself reports; and an
// OpenGL context of the window renders into the window's own EGL surface.

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "host/DisplayModes.h"
#include "host/GlContext.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/DisplayMonitors.h"
#include "platform/GlBootstrap.h"
#include "platform/PlatformScreenManager.h"
#include "support/MesaDriverPin.h"
#include "support/XvfbServer.h"
#include "system/CrashFilter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace vireo {

namespace {

// The tests look at where the window is and not at its messages, so each message goes on to the
// default procedure.
host::LResult displayModesTestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                   host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

// A window's position and size as read back from the X server, kept apart from what WindowGeometry
// believes it has set.
struct XPlace {
    int x;
    int y;
    int width;
    int height;
};

} // namespace

// Works with two connections to the same server: the one the host layer opens, which the code
// under test uses, and m_peer, which looks at the window and changes the root window as a separate
// program would.
class DisplayModesX11Fixture : public testing::Test {
protected:
    void SetUp() override {
        // The server comes first because its name, known only once it runs, is what DISPLAY is set
        // to. That is also why the environment members are optionals filled here and not at
        // construction.
        ASSERT_TRUE(m_server.start()) << "Xvfb could not be started";
        m_display.emplace("DISPLAY", m_server.name().c_str());
        // Both folders point into the scratch directory, so the result does not hang on the
        // settings of the user who runs the tests.
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::X11));
        m_peer = XOpenDisplay(m_server.name().c_str());
        ASSERT_NE(m_peer, nullptr);
        // A null device that is marked as OpenGL: code that looks at rendererType takes its OpenGL
        // path without a real device behind it.
        setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
        getGraphicsDevice()->rendererType = kRendererOpenGL;
        buildMonitorList();
        host::WindowClass windowClass{};
        windowClass.wndProc = displayModesTestProc;
        windowClass.lpszClassName = u"DisplayModesTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        // The starting place is deliberately not a centred one: a centred 320 by 240 window would
        // be at 352, 264 on this screen, not at 10, 10.
        m_window = host::createWindow(0, u"DisplayModesTestWindow", u"modes", kWindowedStyle, 10, 10, 320,
                                      240, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
    }
    void TearDown() override {
        // Put back before the device is destroyed, so that its type again matches the null device
        // that was made.
        getGraphicsDevice()->rendererType = kRendererNull;
        destroyGraphicsDevice();
        host::closeWindowSystem();
        // The peer's connection is closed while the server still runs, since Xlib ends the process
        // when it finds its connection broken.
        if (m_peer != nullptr) {
            XCloseDisplay(m_peer);
        }
        m_server.stop();
    }

    // Where the X server has the window, once it has carried out every request sent so far.
    XPlace serverPlace() {
        // The server keeps no order between requests from different connections. This round trip
        // on the host's connection makes sure its moves and resizes are carried out before the
        // peer asks; without it the peer could read the old place.
        XSync(static_cast<Display*>(host::getNativeDisplay()), False);
        XWindowAttributes attributes{};
        // Window ids are valid across connections, so the peer can ask about a window it did not
        // make. The x and y are relative to the parent, which is the root window as long as no
        // window manager has framed it.
        XGetWindowAttributes(m_peer, host::getNativeWindow(m_window), &attributes);
        return XPlace{attributes.x, attributes.y, attributes.width, attributes.height};
    }

    // Holds the arguments the tests do not vary. The surface values and the scale last only for
    // the call, so results are read from the geometry's fields.
    bool applyMode(WindowGeometry& geometry, int32_t width, int32_t height, bool fullScreen) {
        int32_t surfaceValues[4] = {4, 4, 4, 0};
        float scale = 0.0f;
        return geometry.applyMode(kModeKindDesktopOpenGL, width, height, fullScreen, false, false, 0,
                                  surfaceValues, &scale);
    }

    // Members are destroyed in reverse order, so the environment settings go before the scratch
    // folder and the server whose path and name they were given.
    XvfbServer m_server;
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_display;
    std::optional<HostTestEnvironment> m_runtime;
    std::optional<HostTestEnvironment> m_config;
    Display* m_peer = nullptr;
    host::WindowHandle m_window = 0;
};

TEST_F(DisplayModesX11Fixture, TheServersModesAreListedAndTheScreenManagerOffersThem) {
    host::DisplayModeInfo modes[16];
    const int32_t count = host::listDisplayModes(modes, 16);
    ASSERT_GE(count, 1);
    bool screenListed = false;
    // Bounded by the array as well as by the count, so a count above 16 would not read past the
    // end.
    for (int32_t i = 0; i < count && i < 16; ++i) {
        screenListed = screenListed || (modes[i].width == 1024 && modes[i].height == 768);
        EXPECT_EQ(modes[i].bitsPerPixel, 24);
    }
    EXPECT_TRUE(screenListed);
    EXPECT_TRUE(host::testDisplayMode(1024, 768, 0));
    // One pixel wider than a listed mode, so a test that rounded to the nearest mode would be
    // caught here.
    EXPECT_FALSE(host::testDisplayMode(1025, 768, 0));

    PlatformScreenManager manager;
    manager.attachWindow(m_window);
    DynamicArray<ScreenResolution> offered;
    manager.getDisplayModes(offered, 0, 0);
    ASSERT_FALSE(offered.empty());
    // The screen's own mode is expected last in the list, which is also the index nearestModeIndex
    // has to give for it below.
    EXPECT_EQ(offered.back().width, 1024);
    EXPECT_EQ(offered.back().height, 768);
    EXPECT_EQ(manager.geometry.desktopWidth, 1024);
    EXPECT_EQ(manager.geometry.desktopHeight, 768);
    EXPECT_EQ(manager.geometry.nearestModeIndex(1024, 768, true), static_cast<int32_t>(offered.size()) - 1);
}

TEST_F(DisplayModesX11Fixture, TheWindowMovesBetweenWindowedSizesAndAFullScreenCoveringTheMonitor) {
    // One geometry goes through all three changes, so each starts from the state the one before
    // left, and the last shows that full screen can be undone.
    WindowGeometry geometry;
    geometry.attachWindow(m_window);

    ASSERT_TRUE(applyMode(geometry, 640, 480, false));
    XPlace place = serverPlace();
    EXPECT_EQ(place.width, 640);
    EXPECT_EQ(place.height, 480);
    // On the 1024 by 768 screen this is 192, and y below is 144.
    EXPECT_EQ(place.x, (1024 - 640) / 2);
    EXPECT_EQ(place.y, (768 - 480) / 2);
    EXPECT_EQ(host::getWindowLongPtr(m_window, host::GWL_STYLE) & kPopupStyle, 0);
    EXPECT_EQ(geometry.renderWidth, 640);
    EXPECT_FALSE(geometry.fullScreen);

    // Full screen at a wider picture: the window covers the monitor, the picture is letterboxed.
    ASSERT_TRUE(applyMode(geometry, 960, 540, true));
    place = serverPlace();
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    EXPECT_EQ(place.width, 1024);
    EXPECT_EQ(place.height, 768);
    EXPECT_NE(host::getWindowLongPtr(m_window, host::GWL_STYLE) & kPopupStyle, 0);
    EXPECT_TRUE(geometry.fullScreen);
    EXPECT_EQ(geometry.renderWidth, 960);
    EXPECT_EQ(geometry.renderHeight, 540);
    // The picture grows by the smaller of 1024 / 960 and 768 / 540, so the width fills the screen
    // and the height becomes 540 * 1024 / 960 = 576. The 192 rows left over are split into bars of
    // 96 above and below.
    EXPECT_EQ(geometry.viewportX, 0);
    EXPECT_EQ(geometry.viewportY, (768 - 576) / 2);
    EXPECT_EQ(geometry.viewportWidth, 1024);
    EXPECT_EQ(geometry.viewportHeight, 576);
    // Picture pixels for each screen pixel, 0.9375 on both axes, so the picture is not distorted.
    EXPECT_FLOAT_EQ(geometry.scaleX, 960.0f / 1024.0f);
    EXPECT_FLOAT_EQ(geometry.scaleY, 540.0f / 576.0f);

    // Back to a window: windowed style again, centred on the monitor.
    ASSERT_TRUE(applyMode(geometry, 800, 600, false));
    place = serverPlace();
    EXPECT_EQ(place.width, 800);
    EXPECT_EQ(place.height, 600);
    EXPECT_EQ(place.x, (1024 - 800) / 2);
    EXPECT_EQ(place.y, (768 - 600) / 2);
    EXPECT_EQ(host::getWindowLongPtr(m_window, host::GWL_STYLE) & kPopupStyle, 0);
    EXPECT_FALSE(geometry.fullScreen);
}

TEST_F(DisplayModesX11Fixture, AnOpenGLContextRendersIntoTheWindowsOwnSurface) {
    (void)g_mesaDriverPinned;
    ASSERT_TRUE(host::isGlAvailable());
    ASSERT_TRUE(createGlProbeContext()) << getStartupErrors().c_str();
    ASSERT_TRUE(makeGlContextCurrent(getMainGlContext()));
    loadGlExtensionTable();
    int32_t samples = -1;
    GlContextRecord* record = createGlContextForWindow(m_window, 320, 240, 0, &samples);
    ASSERT_NE(record, nullptr) << getStartupErrors().c_str();
    const GlFunctionTable& gl = getGlFunctionTable();
    gl.clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.clear(kGlColorBufferBit);
    unsigned char pixel[4] = {};
    // Read before the swap, because the back buffer's contents are undefined after it.
    gl.readPixels(5, 5, 1, 1, 0x1908, 0x1401, pixel); // RGBA, unsigned bytes
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_TRUE(host::swapGlBuffers(record->deviceContext));
    // The fixture's TearDown does not do this, as only this test makes GL contexts. It has to
    // happen while the window and the window system are still there.
    destroyGlBootstrap();
}

TEST_F(DisplayModesX11Fixture, TheScreenDensityIsTheDesktopsSettingElseThePhysicalSize) {
    PlatformScreenManager screen;
    const int widthMillimetres = DisplayWidthMM(m_peer, DefaultScreen(m_peer));
    ASSERT_GT(widthMillimetres, 0);
    // Pixels divided by inches, rounded to a whole number: a width of 260 mm, for example, would
    // give 1024 * 25.4 / 260 = 100.04, so 100.
    EXPECT_EQ(screen.getScreenDpi(), static_cast<float>(std::lround(1024 * 25.4 / widthMillimetres)));

    // The desktop sets its density in the root window's resources, which may change while the program runs.
    const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n";
    XChangeProperty(m_peer, DefaultRootWindow(m_peer), XInternAtom(m_peer, "RESOURCE_MANAGER", False),
                    XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(resources),
                    static_cast<int>(std::strlen(resources)));
    // The value is read over another connection, so the server must have the new property before
    // the host asks for it.
    XSync(m_peer, False);
    // The same manager object is asked again, so a density remembered from the first call would
    // fail here.
    EXPECT_EQ(screen.getScreenDpi(), 144.0f);
}

} // namespace vireo
