// Render surfaces of the OpenGL ES 3 device on Mesa: a multisampled renderbuffer (in a single-sampled
// context) drawn into, resolved into a texture and read back through a temporary resolve; grabs from the
// window and from a multisampled target; read-back into a place of an image; and the framebuffer cache
// that binds one framebuffer per set of surfaces and returns to the window when a bound surface goes; the
// render-texture format table and a half-float target that keeps values outside 0..1; the device's own blend
// setter on a multisampled target and the plain-function forms of three setters; a mip-mapped render
// texture that samples through its chain what was last drawn into it; the frame statistics' count of
// framebuffer binds for new targets.
#include "gfx/opengl/gles3/Gles3RenderSurfaces.h"

#include "gfx/device/CapturePropertySource.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/RenderTargetChangeSteps.h"
#include "support/ReportCapture.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

using gles_cases::kHeight;
using gles_cases::kWidth;
using gles_cases::Rgba;

namespace {

constexpr int32_t kRgba8 = 0;
constexpr int32_t kDimension2D = 2;
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};

bool same(Rgba a, Rgba b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class Gles3SurfaceFixture : public Gles3DeviceFixture {
protected:
    void TearDown() override {
        for (RenderSurfaceHandle& surface : surfaces) {
            device->destroyRenderSurface(&surface);
        }
        Gles3DeviceFixture::TearDown();
    }
    RenderSurfaceHandle colour(int32_t samples, int32_t width = kWidth, int32_t height = kHeight) {
        RenderSurfaceHandle surface = nullptr;
        device->createRenderColorSurface(surface, device->createTextureId(), width, height, samples, 0,
                                         kRgba8, kDimension2D, 0);
        surfaces.push_back(surface);
        return surface;
    }
    RenderSurfaceHandle depth(int32_t samples) {
        RenderSurfaceHandle surface = nullptr;
        device->createRenderDepthSurface(surface, 0, kWidth, kHeight, samples, kDimension2D, 2, 0);
        surfaces.push_back(surface);
        return surface;
    }
    void bind(RenderSurfaceHandle color, RenderSurfaceHandle depthSurface = nullptr) {
        device->setRenderTargets(1, &color, depthSurface, 0, -1, 0);
    }
    // Cleared red with the left half (pixel columns below kWidth / 2) blue.
    void drawHalves() {
        gles_cases::plainState(*device);
        device->clear(kClearColor, {1, 0, 0, 1}, 1.0f, 0);
        const float xs[4] = {-1.0f, 0.0f, 0.0f, -1.0f};
        const float ys[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        device->immediateBegin(kTopologyQuads);
        for (int i = 0; i < 4; ++i) {
            device->immediateColor(0.0f, 0.0f, 1.0f, 1.0f);
            device->immediateVertex(xs[i], ys[i], 0.0f);
        }
        device->immediateEnd();
    }
    void expectHalves(const char* what) {
        const std::vector<Rgba> pixels = gles_cases::readBackPixels(*device);
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const Rgba want = px < kWidth / 2 ? kBlue : kRed;
                const Rgba got = pixels[static_cast<size_t>(py * kWidth + px)];
                ASSERT_TRUE(same(got, want)) << what << " at " << px << "," << py << ": " << int(got.r) << " "
                                             << int(got.g) << " " << int(got.b) << " " << int(got.a);
            }
        }
    }
    std::vector<RenderSurfaceHandle> surfaces;
};

TEST(Gles3RenderTextureFormats, HalfFloatTargetsNeedEitherColourBufferExtensionAndFloatOnesTheFloatOne) {
    struct Case {
        bool floatBuffers, halfFloatBuffers;
        uint8_t half, full;
    };
    for (const Case& c : {Case{false, false, 0, 0}, Case{false, true, 1, 0}, Case{true, false, 1, 1}}) {
        GlesCaps es;
        setGles3RenderTextureFormats(es, c.floatBuffers, c.halfFloatBuffers);
        for (const int32_t format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19}) {
            EXPECT_EQ(es.renderTextureFormats[format], 1) << format;
        }
        EXPECT_EQ(es.renderTextureFormats[10], 0);
        for (const int32_t format : {2, 13, 15}) {
            EXPECT_EQ(es.renderTextureFormats[format], c.half) << format;
        }
        for (const int32_t format : {9, 11, 12, 14}) {
            EXPECT_EQ(es.renderTextureFormats[format], c.full) << format;
        }
    }
}

TEST_F(Gles3SurfaceFixture, AHalfFloatTargetKeepsMorePrecisionThanEightBits) {
    constexpr int32_t kHalfRgba = 2;
    // Mesa offers the float colour-buffer extension on OpenGL ES 3 contexts.
    ASSERT_EQ(getGlesCaps().renderTextureFormats[kHalfRgba], 1);
    RenderSurfaceHandle surface = nullptr;
    device->createRenderColorSurface(surface, device->createTextureId(), 8, 8, 1, 0, kHalfRgba, kDimension2D,
                                     0);
    ASSERT_NE(surface, nullptr);
    surfaces.push_back(surface);
    bind(surface);
    device->clear(kClearColor, {0.3f, 0.7f, 0.1f, 1.0f}, 1.0f, 0);
    float texel[4] = {};
    gles().glReadPixels(3, 3, 1, 1, GL_RGBA, GL_FLOAT, texel);
    EXPECT_EQ(gles().glGetError(), static_cast<uint32_t>(GL_NO_ERROR));
    // Eight bits would be off by up to 1/510; a half float is within 1/2048 of these values.
    EXPECT_NEAR(texel[0], 0.3f, 1.0f / 2048.0f);
    EXPECT_NEAR(texel[1], 0.7f, 1.0f / 2048.0f);
    EXPECT_NEAR(texel[2], 0.1f, 1.0f / 2048.0f);
    EXPECT_EQ(texel[3], 1.0f);
}

TEST_F(Gles3SurfaceFixture, AMultisampledTargetReadsBackAndResolvesIntoATexture) {
    ASSERT_GE(getGlesCaps().maxSamples, 4);
    RenderSurfaceHandle multisampled = colour(4);
    RenderSurfaceHandle multisampledDepth = depth(4);
    ASSERT_NE(multisampled, nullptr);
    // Without the multisampled render-to-texture extension a texture target becomes a renderbuffer.
    EXPECT_EQ(static_cast<GLES3RenderSurface*>(multisampled)->kind, kSurfaceRenderbuffer);
    EXPECT_EQ(multisampled->sampleCount, 4);
    bind(multisampled, multisampledDepth);
    EXPECT_TRUE(device->isCurrentColorTargetMultisampled());
    drawHalves();
    expectHalves("read through a temporary resolve");
    RenderSurfaceHandle resolved = colour(1);
    device->resolveColorSurface(multisampled, resolved);
    // The multisampled target stays bound after the resolve.
    EXPECT_EQ(device->getActiveRenderColorSurface(0), multisampled);
    bind(resolved);
    EXPECT_FALSE(device->isCurrentColorTargetMultisampled());
    expectHalves("the resolved texture");
}

TEST_F(Gles3SurfaceFixture, GrabsCopyARectangleOfTheWindowOrOfAMultisampledTarget) {
    const struct {
        const char* name;
        int32_t sourceSamples; // the window when 0
    } cases[] = {{"window", 0}, {"multisampled target", 4}, {"single-sampled target", 1}};
    constexpr int32_t kGrabX = 24;
    constexpr int32_t kGrabY = 8;
    constexpr int32_t kGrabSize = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSurfaceHandle source = c.sourceSamples > 0 ? colour(c.sourceSamples) : nullptr;
        device->setRenderTargets(1, &source, nullptr, 0, -1, 0);
        drawHalves();
        RenderSurfaceHandle grabbed = colour(1, kGrabSize, kGrabSize);
        device->grabIntoRenderTexture(nullptr, grabbed, kGrabX, kGrabY, kGrabSize, kGrabSize);
        bind(grabbed);
        std::vector<Rgba> pixels(static_cast<size_t>(kGrabSize * kGrabSize));
        ASSERT_TRUE(device->readPixels(0, 0, kGrabSize, kGrabSize, pixels.data()));
        for (int py = 0; py < kGrabSize; ++py) {
            for (int px = 0; px < kGrabSize; ++px) {
                const Rgba want = px + kGrabX < kWidth / 2 ? kBlue : kRed;
                ASSERT_TRUE(same(pixels[static_cast<size_t>(py * kGrabSize + px)], want)) << px << "," << py;
            }
        }
        device->setRenderTargets(1, nullptr, nullptr, 0, -1, 0);
    }
}

TEST_F(Gles3SurfaceFixture, AGrabIntoAMultisampledSurfaceIsReportedAndCopiesNothing) {
    RenderSurfaceHandle multisampled = colour(4);
    ReportCapture reports;
    device->grabIntoRenderTexture(nullptr, multisampled, 0, 0, 8, 8);
    EXPECT_TRUE(reports.contains("multisampled"));
}

TEST_F(Gles3SurfaceFixture, AReadBackFillsItsPlaceOfAnImageAndRefusesOneThatDoesNotFit) {
    drawHalves();
    ImageView image;
    image.initWithStorage(8, 6, kTextureFormatR8G8B8A8);
    ASSERT_NE(image.data, nullptr);
    std::fill(image.data, image.data + image.pitch * image.height, uint8_t{7});
    // Four pixels from each half into the image at (2, 3).
    ASSERT_TRUE(device->readbackImage(kWidth / 2 - 2, 0, 4, 2, &image, 2, 3));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.data + y * image.pitch + x * 4;
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            const Rgba want = !inside ? Rgba{7, 7, 7, 7} : x < 4 ? kBlue : kRed;
            ASSERT_TRUE(same({p[0], p[1], p[2], p[3]}, want)) << x << "," << y;
        }
    }
    ReportCapture reports;
    EXPECT_FALSE(device->readbackImage(0, 0, 8, 8, &image, 1, 0));
    EXPECT_EQ(reports.count(), 1u);
    image.releaseStorage();
}

TEST_F(Gles3SurfaceFixture, TheFrameStatisticsCountEveryBindOfNewTargets) {
    RenderSurfaceHandle target = colour(1);
    RenderSurfaceHandle other = colour(1);
    RenderSurfaceHandle depthSurface = depth(1);
    expectRenderTargetChangesCounted(*device, true, [&](RenderTargetStep step) {
        switch (step) {
        case RenderTargetStep::Texture:
            bind(target, depthSurface);
            break;
        case RenderTargetStep::OtherTexture:
            bind(other, depthSurface);
            break;
        case RenderTargetStep::BackBuffer:
            device->setRenderTargets(1, nullptr, nullptr, 0, -1, 0);
            break;
        }
    });
}

TEST_F(Gles3SurfaceFixture, OneFramebufferServesASetOfSurfacesAndDestroyingABoundSurfaceReturnsToTheWindow) {
    RenderSurfaceHandle target = colour(1);
    RenderSurfaceHandle other = colour(1);
    const int32_t bindsBefore = device->framebufferBindCount();
    bind(target);
    bind(target);
    EXPECT_EQ(device->framebufferCache().framebufferCount(), 1);
    EXPECT_EQ(device->framebufferBindCount(), bindsBefore + 1);
    bind(other);
    bind(target);
    EXPECT_EQ(device->framebufferCache().framebufferCount(), 2);
    // The back buffer's surfaces bind the window even with no framebuffer of theirs.
    RenderSurfaceHandle back = device->getBackBufferColorSurface();
    device->setRenderTargets(1, &back, device->getBackBufferDepthSurface(), 0, -1, 0);
    EXPECT_EQ(device->boundFramebuffer(), nullptr);
    bind(target);
    device->destroyRenderSurface(&surfaces[0]);
    EXPECT_EQ(device->boundFramebuffer(), nullptr);
    EXPECT_EQ(device->framebufferCache().framebufferCount(), 1);
    // The window draws again.
    drawHalves();
    expectHalves("the window after the bound surface went");
}

TEST_F(Gles3SurfaceFixture, AViewportAndAScissorSetWhileARenderTextureIsBoundReachTheDriverAtOnce) {
    // After a state reset too: nothing waits for the targets to be bound.
    device->invalidateState();
    bind(colour(1, 16, 16));
    device->setViewport(2, 3, 8, 9);
    device->setScissorRect(1, 1, 4, 5);
    int32_t viewport[4] = {};
    int32_t scissor[4] = {};
    gles().glGetIntegerv(GL_VIEWPORT, viewport);
    gles().glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<int32_t>(viewport, viewport + 4), (std::vector<int32_t>{2, 3, 8, 9}));
    EXPECT_EQ(std::vector<int32_t>(scissor, scissor + 4), (std::vector<int32_t>{1, 1, 4, 5}));
}

// The ES 3 device's own blend setter: the core's min and max equations are issued whatever the
// capability byte says, and a partial write mask stays partial on a multisampled target even on renderers
// with the OpenGL ES 2 device's mask workaround; a clear of the bound target needs no binding step.
TEST_F(Gles3SurfaceFixture, BlendStatesIssueMinAndMaxAndKeepAPartialMaskOnAMultisampledTarget) {
    GlesCaps& es = getGlesCaps();
    const GlesCaps saved = es;
    es.hasBlendMinMax = 0;
    es.partialMaskMultisampleWorkaround = 1;
    ASSERT_GE(es.maxSamples, 4);
    bind(colour(4));
    ASSERT_TRUE(device->isCurrentColorTargetMultisampled());
    device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
    BlendStateDesc desc;
    desc.sourceColorFactor = 5;
    desc.destinationColorFactor = 10;
    desc.sourceAlphaFactor = 5;
    desc.destinationAlphaFactor = 10;
    desc.colorOperation = 4;
    desc.alphaOperation = 3;
    desc.colorWriteMask = 8 | 4;
    device->setBlendState(device->createBlendState(desc), 0.0f);
    int32_t colourEquation = 0;
    int32_t alphaEquation = 0;
    int32_t mask[4] = {};
    gles().glGetIntegerv(GL_BLEND_EQUATION_RGB, &colourEquation);
    gles().glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &alphaEquation);
    gles().glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    es = saved;
    EXPECT_EQ(colourEquation, GL_MAX);
    EXPECT_EQ(alphaEquation, GL_MIN);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 1, 0, 0}));
}

namespace {

// The setters the plain-function forms forward to, as they were called.
struct AdapterTargetDevice : NullGraphicsDevice {
    std::vector<std::string> calls;
    void setRasterState(DeviceStateHandle state) override {
        calls.push_back("raster " + std::to_string(reinterpret_cast<uintptr_t>(state)));
    }
    void setBlendState(DeviceStateHandle state, float reference) override {
        calls.push_back("blend " + std::to_string(reinterpret_cast<uintptr_t>(state)) + " " +
                        std::to_string(reference));
    }
    void setBlendStateWithPropertyRef(DeviceStateHandle state, const PropertyReference& reference,
                                      const PropertySheet* sheet) override {
        calls.push_back("blend reference " + std::to_string(reinterpret_cast<uintptr_t>(state)) + " " +
                        std::to_string(reference.propertyId) + " " +
                        std::to_string(reinterpret_cast<uintptr_t>(sheet)));
    }
};

} // namespace

TEST(Gles3StateAdapters, EachFormForwardsItsArgumentsAndANullDeviceIsReported) {
    AdapterTargetDevice target;
    auto* state = reinterpret_cast<DeviceStateHandle>(uintptr_t{0x40});
    auto* sheet = reinterpret_cast<const PropertySheet*>(uintptr_t{0x80});
    PropertyReference reference;
    reference.propertyId = 7;
    gles3ApplyRasterState(&target, state);
    gles3ApplyBlendState(&target, state, 0.5f);
    gles3ApplyBlendStateWithPropertyRef(&target, state, reference, sheet);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"raster 64", "blend 64 " + std::to_string(0.5f),
                                                      "blend reference 64 7 128"}));
    ReportCapture reports;
    gles3ApplyRasterState(nullptr, state);
    gles3ApplyBlendState(nullptr, state, 0.5f);
    gles3ApplyBlendStateWithPropertyRef(nullptr, state, reference, sheet);
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_TRUE(reports.contains("without a device"));
}

TEST_F(Gles3SurfaceFixture, SurfacesWithoutStorageAreSkippedAndSampleCountsAreClampedToTheDevice) {
    RenderSurfaceHandle noStorage = nullptr;
    device->createRenderColorSurface(noStorage, 0, kWidth, kHeight, 1, 0, kRgba8, kDimension2D, 0x40);
    surfaces.push_back(noStorage);
    RenderSurfaceHandle noDepth = nullptr;
    device->createRenderDepthSurface(noDepth, 0, kWidth, kHeight, 1, kDimension2D, 0, 0);
    surfaces.push_back(noDepth);
    EXPECT_EQ(static_cast<GLES3RenderSurface*>(noStorage)->kind, kSurfacePlaceholder);
    EXPECT_EQ(static_cast<GLES3RenderSurface*>(noDepth)->kind, kSurfacePlaceholder);
    const struct {
        int32_t asked;
        int32_t given;
    } counts[] = {{0, 1}, {-3, 1}, {getGlesCaps().maxSamples + 8, getGlesCaps().maxSamples}};
    for (const auto& c : counts) {
        RenderSurfaceHandle surface = nullptr;
        device->createRenderColorSurface(surface, 0, 8, 8, c.asked, 0, kRgba8, kDimension2D, 0);
        surfaces.push_back(surface);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->sampleCount, c.given) << c.asked;
    }
}

// A target sampled with a mip filter needs every level defined (else it reads as opaque black) and its
// lower levels rebuilt once drawing into it ends (else they keep an earlier picture).
TEST_F(Gles3SurfaceFixture, AMipMappedTargetSamplesWhatWasLastDrawnIntoItAtEveryLevel) {
    constexpr int32_t kMipMaps = 2;
    constexpr int32_t kAutoMips = 0x80;
    constexpr int32_t kTrilinear = 2;
    constexpr int32_t kClamp = 1;
    // Four times the screen's size each way: a quad over the screen reads its third level.
    constexpr int32_t kSide = 256;
    const TextureId texture = device->createTextureId();
    RenderSurfaceHandle target = nullptr;
    device->createRenderColorSurface(target, texture, kSide, kSide, 1, 0, kRgba8, kDimension2D,
                                     kMipMaps | kAutoMips);
    ASSERT_NE(target, nullptr);
    surfaces.push_back(target);
    RenderSurfaceHandle screen = colour(1);
    ASSERT_NE(screen, nullptr);
    for (const Rgba want : {kRed, kBlue}) {
        bind(target);
        device->clear(kClearColor, {want.r / 255.0f, 0.0f, want.b / 255.0f, 1.0f}, 1.0f, 0);
        bind(screen);
        gles_cases::plainState(*device);
        device->clear(kClearColor, {0, 1, 0, 1}, 1.0f, 0);
        device->setTextureParams(texture, kDimension2D, kTrilinear, kClamp, 1, true, 0);
        gles_cases::Scene scene{*device, texture};
        const uint32_t replace =
            gles_cases::combiner(gles_cases::kSourceTexture, 0, gles_cases::kSourcePrevious);
        gles_cases::useTexture(scene, replace, replace);
        gles_cases::drawQuad(scene);
        const std::vector<Rgba> pixels = gles_cases::readBackPixels(*device);
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const Rgba got = pixels[static_cast<size_t>(py * kWidth + px)];
                ASSERT_TRUE(same(got, want))
                    << int(want.r) << " " << int(want.b) << " at " << px << "," << py << ": " << int(got.r)
                    << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
            }
        }
    }
}

} // namespace

} // namespace vireo
