// The OpenGL ES 3 device on the system's Mesa, headless: its own ES 3 pbuffer context of a hidden window,
// the table of pixel cases the OpenGL ES 2 device runs too, the capabilities the ES 3.0 core gives, frames
// and moving the context off and back onto the thread.
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "gfx/opengl/gles3/Gles3GpuSkin.h"
#include "gfx/opengl/gles3/Gles3RenderSurfaces.h"
#include "host/Window.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"
#include "support/MesaDriverPin.h"
#include "support/ReportCapture.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

using gles_cases::kHeight;
using gles_cases::kWidth;
using gles_cases::Rgba;

namespace {

// Tests the device at three levels: the EGL configuration behind it, the capabilities and entry
// points it reports, and the pixels it draws. Most tests run on the fixture's device and compare
// its answers with direct GL or EGL queries, or run shared pixel cases before and after disturbing
// the context. Tests that override a capability restore it, because the table is global. After a
// context is replaced, the order is destroy, create, recreate the device's resources, then make
// the fixture's texture again.
void* currentEglContext() {
    using GetCurrentContext = void* (*)();
    auto get = reinterpret_cast<GetCurrentContext>(gles().eglGetProcAddress("eglGetCurrentContext"));
    return get != nullptr ? get() : reinterpret_cast<void*>(-1);
}

constexpr int32_t kEglSamples = 0x3031;
constexpr int32_t kEglRenderableType = 0x3040;

// The device's request reaches the configuration EGL chooses: an ES 3 renderable one, single-sampled
// without anti-aliasing.
TEST(Gles3EglContext, TheRequestChoosesASingleSampledES3Configuration) {
    (void)g_mesaDriverPinned;
    // No fixture is used here, so the test opens the window system and loads the entry points
    // itself; both must be done before a context can be created.
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    ASSERT_TRUE(loadGLESEntryPointsAlternate());
    ASSERT_TRUE(loadGlesApi());
    const EglContextRequest request = gles3EglContextRequest();
    EXPECT_EQ(request.clientVersion, 3);
    EXPECT_EQ(request.samples, 0);
    EglContextState egl;
    ASSERT_TRUE(createGlesEglWindowContext(egl, request, 0));
    // Starts at a value the check rejects, so a query that writes nothing cannot pass as zero
    // samples.
    int32_t samples = -1;
    int32_t renderable = 0;
    EXPECT_NE(gles().eglGetConfigAttrib(egl.display, egl.config, kEglSamples, &samples), 0u);
    EXPECT_NE(gles().eglGetConfigAttrib(egl.display, egl.config, kEglRenderableType, &renderable), 0u);
    EXPECT_EQ(samples, 0);
    // The attribute is a bit mask of client APIs, so only the ES 3 bit is tested and others may be
    // set beside it.
    EXPECT_NE(renderable & 0x40, 0);
    // The context goes before the window system it was created on is closed.
    releaseGlesEglContext(egl);
    host::closeWindowSystem();
}

// The cases share one device and context, so state left by one case is what the next one starts
// from.
TEST_F(Gles3DeviceFixture, EveryPixelCaseOfTheSharedTableDrawsWhatTheCpuComputes) {
    for (const gles_cases::PixelCase& pixelCase : gles_cases::pixelCases()) {
        SCOPED_TRACE(pixelCase.name);
        gles_cases::runPixelCase(*device, texture, pixelCase);
    }
}

TEST_F(Gles3DeviceFixture, TheContextIsAnOpenGLES3ContextAndTheCapabilitiesComeFromItsCore) {
    const GraphicsCaps& caps = getGraphicsCaps();
    const GlesCaps& es = getGlesCaps();
    EXPECT_EQ(device->rendererType, kRendererOpenGLES3);
    // Compares the first eleven characters only, so any 3.x version passes.
    EXPECT_EQ(std::strncmp(caps.versionText.c_str(), "OpenGL ES 3", 11), 0) << caps.versionText.c_str();
    EXPECT_EQ(es.hasUniformBuffers, 1);
    EXPECT_EQ(es.hasMultisample, 1);
    EXPECT_EQ(es.halfFloatType, static_cast<uint32_t>(GL_HALF_FLOAT));
    EXPECT_EQ(caps.allowsVertexFormatTables, 1);
    EXPECT_EQ(caps.swapsVertexColorRedBlue, 0);
    EXPECT_EQ(caps.hasInstancing, 1);
    EXPECT_LE(es.maxVertexAttributes, 11);
    int32_t attachments = 0;
    gles().glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // The device uses at most four colour targets: a driver that offers eight is reported as four,
    // one that offers two as two.
    EXPECT_EQ(caps.maxColorSurfaces, std::min(attachments, 4));
    int32_t units = 0;
    gles().glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // The driver's count is held between 1 and 32, so a report of 96 units becomes 32.
    EXPECT_EQ(caps.textureImageUnits, std::clamp(units, 1, 32));
    // The optional table is filled from core entry points, with no extension asked.
    const GlesExtensionTable& table = device->extensionTable();
    EXPECT_NE(table.genQueries, nullptr);
    EXPECT_NE(table.getQueryObjectuiv, nullptr);
    EXPECT_NE(table.programBinary, nullptr);
    EXPECT_NE(table.mapBufferRange, nullptr);
    EXPECT_NE(table.unmapBuffer, nullptr);
    EXPECT_NE(table.getActiveUniformBlockiv, nullptr);
    EXPECT_NE(table.getActiveUniformBlockName, nullptr);
    EXPECT_NE(table.uniformBlockBinding, nullptr);
    EXPECT_NE(table.getActiveUniformsiv, nullptr);
    EXPECT_NE(table.bindBufferBase, nullptr);
    EXPECT_NE(table.discardFramebuffer, nullptr);
    EXPECT_EQ(es.hasBufferRangeMapping, 1);
    // Compares addresses: the active table must be the device's own and not a copy with equal
    // contents.
    EXPECT_EQ(&getActiveGlesExtensionTable(), &table);
    // Without the multisampled render-to-texture pair the flag and both pointers stay off together.
    if (es.hasMultisampledRenderToTexture == 0) {
        EXPECT_EQ(table.renderbufferStorageMultisample, nullptr);
        EXPECT_EQ(table.framebufferTexture2DMultisample, nullptr);
    } else {
        EXPECT_NE(table.renderbufferStorageMultisample, nullptr);
        EXPECT_NE(table.framebufferTexture2DMultisample, nullptr);
    }
}

TEST_F(Gles3DeviceFixture, GeneratedVerticesDrawAsInstances) {
    ReportCapture reports;
    // Three vertices in four instances with no vertex buffer bound by the test. Success here means
    // that nothing was reported; no pixels are read.
    device->drawGeneratedVertices(kTopologyTriangles, 3, 4);
    EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
}

TEST(GlesDepthFormat, TheDepthBitsGiveTheDepthBufferKind) {
    struct BitsCase {
        int32_t bits;
        int32_t kind;
    };
    // Covers each result: no bits give 0, 16 bits give 1, and 24 and 32 bits share 2.
    for (const BitsCase c : {BitsCase{0, 0}, BitsCase{16, 1}, BitsCase{24, 2}, BitsCase{32, 2}}) {
        EXPECT_EQ(depthFormatOfBits(c.bits), c.kind) << c.bits;
    }
}

TEST_F(Gles3DeviceFixture, TheDefaultDepthFormatIsReadFromTheWindowsDepthBits) {
    int32_t bits = -1;
    gles().glGetIntegerv(GL_DEPTH_BITS, &bits);
    // More than 16 bits is a precondition: with a 16-bit window the expected kind below would be 1
    // instead of 2.
    ASSERT_GT(bits, 16);
    EXPECT_EQ(device->getDefaultDepthFormat(), 2);
}

TEST_F(Gles3DeviceFixture, FramesPresentAndTheContextMovesOffTheThreadAndBack) {
    for (int frame = 0; frame < 3; ++frame) {
        device->beginFrame();
        EXPECT_EQ(device->inFrame, 1);
        gles_cases::runPixelCase(*device, texture, gles_cases::pixelCases()[0]);
        device->endFrame();
        EXPECT_EQ(device->inFrame, 0);
        // Presenting comes after endFrame, when the device is no longer inside a frame.
        device->presentFrame(nullptr);
    }
    device->releaseThreadOwnership();
    // Releasing must leave the thread with no current context at all, or another thread could not
    // take it over.
    EXPECT_EQ(currentEglContext(), nullptr);
    device->acquireThreadOwnership();
    // The context regained must be the one the device already had, so its textures and programs
    // are still there for the case drawn below.
    EXPECT_EQ(currentEglContext(), getGles3EglContextState().context);
    // Drawing goes on where it stopped.
    gles_cases::runPixelCase(*device, texture, gles_cases::pixelCases()[1]);
}

// Paints the window red inside a scissor rectangle that stays on.
void paintRedUnderAScissor(GLES3GraphicsDevice& device) {
    // The rectangle has the size of the window, so the clear still paints all of it, while the
    // scissor test stays enabled for beginFrame to deal with.
    device.setScissorRect(0, 0, gles_cases::kWidth, gles_cases::kHeight);
    device.clear(kClearColor, {1, 0, 0, 1}, 1.0f, 0);
}

TEST_F(Gles3DeviceFixture, OnRenderersThatNeedItTheFrameStartsWithTheWholeWindowCleared) {
    GlesCaps& caps = getGlesCaps();
    // Saved because the loop overrides a global capability for both of its rounds.
    const uint8_t saved = caps.rendererFlagAny;
    for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(flag));
        caps.rendererFlagAny = flag;
        paintRedUnderAScissor(*device);
        // An unusual viewport, unlike the full window, shows whether the clear at the start of the
        // frame puts back what it changed.
        device->setViewport(1, 2, 30, 20);
        device->beginFrame();
        const std::vector<gles_cases::Rgba> pixels = gles_cases::readBackPixels(*device);
        for (const gles_cases::Rgba& pixel : pixels) {
            // With the flag off the red painted before the frame must survive beginFrame; with it
            // on the red must be gone. Alpha is 255 either way.
            ASSERT_EQ(pixel.r, flag != 0 ? 0 : 255);
            ASSERT_EQ(pixel.a, 255);
        }
        int32_t viewport[4] = {};
        gles().glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 1);
        EXPECT_EQ(viewport[2], 30);
        int32_t scissor = 0;
        gles().glGetIntegerv(GL_SCISSOR_TEST, &scissor);
        // The scissor test must be on again after beginFrame, whether or not the window was
        // cleared.
        EXPECT_EQ(scissor, 1);
        device->endFrame();
        // Gives the next round, and whatever follows, the full-window viewport again.
        device->setViewport(0, 0, gles_cases::kWidth, gles_cases::kHeight);
    }
    caps.rendererFlagAny = saved;
}

TEST_F(Gles3DeviceFixture, AForcedContextRecreationAbandonsThePoolAndTheFramebuffersAndDrawsAgain) {
    GLES3BufferPool& pool = getGLES3BufferPool();
    // A buffer released without being drawn from goes straight to the free list, so the pool is
    // not empty and the zero expected after the re-creation means something.
    pool.release(pool.acquire(4096, 0));
    ASSERT_GT(pool.freeCount() + pool.waitingCount(), 0);
    // Puts one framebuffer in the cache for the same reason: its count has to drop from above
    // zero.
    ASSERT_NE(device->framebufferCache().getTemporaryFramebuffer(GL_RGBA8, 0, 16, 16), nullptr);
    ASSERT_GT(device->framebufferCache().framebufferCount(), 0);
    // Drawing every case first makes the device build its state and programs in the old context,
    // so the second pass shows that they are built anew.
    for (const gles_cases::PixelCase& pixelCase : gles_cases::pixelCases()) {
        gles_cases::runPixelCase(*device, texture, pixelCase);
    }
    // The names of the old context went with it: none of them may be deleted in the new one.
    destroyGles3EglContext();
    ASSERT_TRUE(createGles3EglWindowContext(window));
    device->recreateContextResources();
    // Checked before anything is drawn in the new context, since drawing could fill the pool
    // again.
    EXPECT_EQ(pool.freeCount() + pool.waitingCount(), 0);
    EXPECT_EQ(device->framebufferCache().framebufferCount(), 0);
    EXPECT_EQ(skinningProgramCount(), 0);
    // The pixel cases sample this texture, and its contents were lost with the old context, so it
    // needs a new name, its texels and its parameters before they run.
    texture = device->createTextureId();
    device->uploadTexture2D(texture, 2, gles_cases::kTexels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
    for (const gles_cases::PixelCase& pixelCase : gles_cases::pixelCases()) {
        SCOPED_TRACE(pixelCase.name);
        gles_cases::runPixelCase(*device, texture, pixelCase);
    }
}

} // namespace

} // namespace vireo
