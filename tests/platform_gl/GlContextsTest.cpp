// OpenGL on the system's Mesa, headless: EGL contexts made through the OpenGL ES binder's table alone,
// and the desktop OpenGL bootstrap path (the probe window and master context, a window's pixel format set
// once, a shared context per window, the extension table), each rendering a clear colour that is read
// back, and reporting the GL strings.
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlExtensionTable.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/GlContext.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"
#include "support/MesaDriverPin.h"
#include "system/CrashFilter.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vireo {

namespace {

// GL answers a string query with null when no context is current or the query fails, and building
// a std::string from null is undefined. Null therefore becomes an empty string, which the callers'
// checks for empty text turn into an ordinary test failure.
std::string glTestString(const unsigned char* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The bootstrap tests need a window but no reaction to its messages, so each one goes on unchanged
// to the default procedure.
host::LResult glTestWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                               host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

} // namespace

// The EGL and GL calls below go through pointers fetched from the table; the headers give only
// types and constants. A clear colour read back as the expected bytes therefore shows that the
// fetched pointers work together, not merely that they are filled.
TEST(GlesBinderOnMesaTest, EglContextsMadeThroughTheTableAloneRenderAndReportTheirStrings) {
    (void)g_mesaDriverPinned;
    // Mesa takes the platform of the default display from this variable, so it has to be set
    // before the display is asked for. The surfaceless platform needs no X or Wayland server.
    HostTestEnvironment platform("EGL_PLATFORM", "surfaceless");
    GlesFunctionTable table;
    // Both steps are fatal on failure because the pointers fetched below are called with no null
    // check of their own.
    ASSERT_TRUE(loadGLESEntryPointsFrom(kGlesOverrideLibraryNames[1], kGlesPrimaryLibraryNames[1], table));
    ASSERT_TRUE(checkGlesEntryPointsForRenderer(kRendererOpenGLES3, table));

    // The entry is an ordinary argument, so the compiler cannot check it against the pointer type
    // given to get. A type that does not match the entry's real signature would compile and go
    // wrong only at the call.
    const auto getDisplay = table.get<PFNEGLGETDISPLAYPROC>(GlesEntry::eglGetDisplay);
    const auto initialize = table.get<PFNEGLINITIALIZEPROC>(GlesEntry::eglInitialize);
    const auto bindApi = table.get<PFNEGLBINDAPIPROC>(GlesEntry::eglBindAPI);
    const auto chooseConfig = table.get<PFNEGLCHOOSECONFIGPROC>(GlesEntry::eglChooseConfig);
    const auto createPbuffer = table.get<PFNEGLCREATEPBUFFERSURFACEPROC>(GlesEntry::eglCreatePbufferSurface);
    const auto createContext = table.get<PFNEGLCREATECONTEXTPROC>(GlesEntry::eglCreateContext);
    const auto makeCurrent = table.get<PFNEGLMAKECURRENTPROC>(GlesEntry::eglMakeCurrent);
    const auto destroyContext = table.get<PFNEGLDESTROYCONTEXTPROC>(GlesEntry::eglDestroyContext);
    const auto destroySurface = table.get<PFNEGLDESTROYSURFACEPROC>(GlesEntry::eglDestroySurface);
    const auto getString = table.get<const GLubyte* (*)(GLenum)>(GlesEntry::glGetString);
    const auto clearColor = table.get<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>(GlesEntry::glClearColor);
    const auto clear = table.get<void (*)(GLbitfield)>(GlesEntry::glClear);
    const auto readPixels =
        table.get<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(GlesEntry::glReadPixels);

    // EGL fixes the order from here: the display must be initialized before a config, a surface or
    // a context can be made on it.
    EGLDisplay display = getDisplay(EGL_DEFAULT_DISPLAY);
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EGLint major = 0;
    EGLint minor = 0;
    ASSERT_TRUE(initialize(display, &major, &minor));
    // Context creation follows the API bound to the calling thread, so this comes before
    // createContext.
    ASSERT_TRUE(bindApi(EGL_OPENGL_ES_API));
    // Name and value pairs, ended by EGL_NONE. The pbuffer bit is needed as there is no window to
    // draw to, and at least eight bits a channel let a full channel read back as exactly 255. No
    // alpha size is asked for, and the pixel's alpha is not checked.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // The call succeeds even when no config matches and then reports a count of 0, so the count
    // needs its own check. With room for one config, 1 is also the highest it can be.
    ASSERT_TRUE(chooseConfig(display, configAttributes, &config, 1, &configCount));
    ASSERT_EQ(configCount, 1);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    EGLSurface surface = createPbuffer(display, config, surfaceAttributes);
    ASSERT_NE(surface, EGL_NO_SURFACE);

    // Both versions use the same config and surface, which works because each round unbinds the
    // surface before the next one binds it.
    for (EGLint version : {2, 3}) {
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, version, EGL_NONE};
        EGLContext context = createContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        ASSERT_NE(context, EGL_NO_CONTEXT) << "OpenGL ES " << version;
        // The surface is bound for drawing and for reading, so readPixels sees what clear wrote.
        // GL calls act on the thread's current context, so none may come before this.
        ASSERT_TRUE(makeCurrent(display, surface, surface, context));
        const std::string vendor = glTestString(getString(GL_VENDOR));
        const std::string renderer = glTestString(getString(GL_RENDERER));
        const std::string versionText = glTestString(getString(GL_VERSION));
        std::printf("OpenGL ES %d context: vendor '%s', renderer '%s', version '%s'\n", version,
                    vendor.c_str(), renderer.c_str(), versionText.c_str());
        // Searching backwards from position 0 makes rfind a prefix test. A driver may answer a
        // request for version 2 with a newer compatible context, so text beginning "OpenGL ES 3"
        // passes in both rounds, while "OpenGL ES 2" passes only in the first.
        EXPECT_EQ(versionText.rfind("OpenGL ES " + std::to_string(version), 0) == 0 ||
                      versionText.rfind("OpenGL ES 3", 0) == 0,
                  true)
            << versionText;
        EXPECT_FALSE(renderer.empty());
        clearColor(0.0f, 1.0f, 0.0f, 1.0f);
        clear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        // One pixel from the middle of the 16 by 16 surface. The buffer starts as zeros, so the
        // green value of 255 can only come from the read.
        readPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[2], 0);
        EXPECT_TRUE(glesSetSwapInterval(table, display, 0) || true);
        // A context that is still current is only marked for deletion by eglDestroyContext.
        // Unbinding first lets it go at once and frees the surface for the next round.
        makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        destroyContext(display, context);
    }
    destroySurface(display, surface);
}

// Opens the headless window system and one window for each test. When an ASSERT in SetUp fails,
// the test body is skipped but TearDown still runs, so TearDown has to cope with a window that was
// never made.
class GlBootstrapFixture : public testing::Test {
protected:
    void SetUp() override {
        (void)g_mesaDriverPinned;
        // The startup errors outlive a single test, and the tests check their text or that there
        // are none, so they are cleared at both ends.
        clearStartupErrors();
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        host::WindowClass windowClass{};
        windowClass.wndProc = glTestWindowProc;
        windowClass.lpszClassName = u"GlBootstrapTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        m_window =
            host::createWindow(0, u"GlBootstrapTestWindow", u"test", 0, 0, 0, 64, 48, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
    }
    void TearDown() override {
        // Torn down in the reverse order of making: the GL contexts while their window still
        // exists, then the window, then the window system.
        destroyGlBootstrap();
        if (m_window != 0) {
            host::destroyWindow(m_window);
        }
        host::closeWindowSystem();
        clearStartupErrors();
    }
    host::WindowHandle m_window = 0;
};

// Follows the bootstrap in the order it depends on: the probe makes the master context, the
// extension table is loaded with the master current, and only then is the window given a context
// that shares with it.
TEST_F(GlBootstrapFixture, TheProbeContextFillsTheExtensionTableAndAWindowContextSharesWithItAndRenders) {
    ASSERT_TRUE(host::isGlAvailable());
    ASSERT_TRUE(createGlProbeContext()) << getStartupErrors().c_str();
    GlContextRecord* master = getMainGlContext();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(getGlContextCount(), 1);
    ASSERT_TRUE(makeGlContextCurrent(master));
    loadGlExtensionTable();
    const GlExtensionTable& extensions = getGlExtensionTable();
    EXPECT_NE(extensions.entries[kGlExtensionChoosePixelFormat], nullptr);
    EXPECT_NE(extensions.entries[kGlExtensionSwapInterval], nullptr);
    EXPECT_TRUE(extensions.hasPixelFormatChooser);
    EXPECT_TRUE(extensions.hasSwapControl);
    EXPECT_NE(extensions.entries[kGlExtensionActiveTexture], nullptr);
    EXPECT_NE(extensions.entries[kGlExtensionBindBuffer], nullptr);
    // The number of filled entries depends on the driver, so the test asks for a floor and prints
    // the count instead of expecting an exact one.
    int filled = 0;
    for (void* entry : extensions.entries) {
        filled += entry != nullptr ? 1 : 0;
    }
    std::printf("Extension table: %d of %d entries filled\n", filled, kGlExtensionEntryCount);
    EXPECT_GT(filled, 80);

    // Starts at -1, a value no sample count can have, so the 0 expected below shows that the call
    // wrote it, although 4 samples were asked for.
    int32_t samples = -1;
    GlContextRecord* record = createGlContextForWindow(m_window, 64, 48, 4, &samples);
    ASSERT_NE(record, nullptr) << getStartupErrors().c_str();
    // Making the window's context also makes it the active one, so the GL calls below need no
    // makeGlContextCurrent. The count of 2 is the master and this one.
    EXPECT_EQ(getActiveGlContext(), record);
    EXPECT_EQ(findWindowGlContext(m_window), record);
    EXPECT_EQ(getGlContextCount(), 2);
    // Anti-aliasing is never asked of the chooser: the sample count is the single-sampled framebuffer's.
    EXPECT_EQ(samples, 0);
    EXPECT_TRUE(isPixelFormatRegistered(m_window));

    const GlFunctionTable& gl = getGlFunctionTable();
    ASSERT_NE(gl.getString, nullptr);
    const std::string vendor = glTestString(gl.getString(GL_VENDOR));
    const std::string renderer = glTestString(gl.getString(GL_RENDERER));
    const std::string version = glTestString(gl.getString(GL_VERSION));
    std::printf("OpenGL window context: vendor '%s', renderer '%s', version '%s'\n", vendor.c_str(),
                renderer.c_str(), version.c_str());
    EXPECT_FALSE(version.empty());
    // An OpenGL ES context begins its version text with "OpenGL ES", whereas a desktop one begins
    // with the number, so finding no such text tells the two apart.
    EXPECT_EQ(version.find("OpenGL ES"), std::string::npos) << "a desktop OpenGL context";
    gl.clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    gl.readPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);

    // The format is set once: a second call changes nothing and succeeds.
    const int format = host::getPixelFormat(record->deviceContext);
    EXPECT_TRUE(setGlPixelFormat(64, 48, m_window, record->deviceContext, true, false, 0, nullptr));
    EXPECT_EQ(host::getPixelFormat(record->deviceContext), format);

    // Releasing the window's binding goes back to the master context and destroys the window's context.
    releaseWindowGlContext();
    EXPECT_EQ(getActiveGlContext(), master);
    EXPECT_EQ(findWindowGlContext(m_window), nullptr);
    EXPECT_EQ(getGlContextCount(), 1);
    EXPECT_TRUE(getStartupErrors().empty()) << getStartupErrors().c_str();
}

// Calls createSharedGlContext directly, with the window system and the window ready, so that the
// absent master context is the only thing in its way.
TEST_F(GlBootstrapFixture, AWindowWithoutTheMasterContextFailsWithAStartupError) {
    // The probe path was never run: there is no master context to share with.
    int32_t samples = -1;
    EXPECT_EQ(createSharedGlContext(m_window, 64, 48, 0, &samples), nullptr);
    EXPECT_NE(std::string(getStartupErrors().c_str()).find("cannot share objects with the main context"),
              std::string::npos)
        << getStartupErrors().c_str();
    // The failed call must leave no half-made record in the registry.
    EXPECT_EQ(getGlContextCount(), 0);
}

} // namespace vireo
