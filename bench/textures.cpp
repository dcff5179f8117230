// Texture uploads and temporary render targets.
//
// BM_Texture2DUploadWithMips: a 2048 x 2048 R8G8B8A8 Texture2D with its full mip chain uploaded to the
// desktop OpenGL device on Mesa (its storage made anew each time) and, in the same iterations, the same
// levels handed to the driver by a bare glTexImage2D loop; both finished on the driver.
// ratio_vs_bare_teximage is the texture's time over the loop's (1.1 or less is the aim).
//
// BM_TemporaryRenderTargetReuse: 1,000 frames that each borrow three temporaries from the render-target
// pool, activate them (their surfaces are made on first activation), return them and collect the unused
// ones, against the same frames creating, activating and destroying their targets directly.
// targets_created_after_first_frame counts the colour surfaces made after the first frame (0: the pool reuses
// every target); ratio_vs_create_each_frame is the pool's time over the direct frames'.
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace vireo {
namespace {

constexpr int32_t kUploadSide = 2048;
constexpr uint32_t kGlTexture2D = 0x0DE1;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr int32_t kReuseFrames = 1000;

double textureBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

GraphicsDevice* textureBenchGlDevice() {
    static GraphicsDevice* device = nullptr;
    if (device != nullptr) {
        return device;
    }
    if (!host::openWindowSystem(host::WindowSystemKind::Headless)) {
        return nullptr;
    }
    setGlProbeContextCreator(&createGlProbeContext);
    device = createOpenGLGraphicsDevice();
    if (device != nullptr) {
        setGraphicsDevice(device);
    }
    return device;
}

// The bare loop: one texture name, every level of the chain with glTexImage2D.
void textureBenchBareUpload(const GlDeviceEntryPoints& gl, uint32_t name, const uint8_t* chain) {
    gl.bindTexture(kGlTexture2D, name);
    int32_t side = kUploadSide;
    const uint8_t* level = chain;
    for (int32_t mip = 0; side >= 1; ++mip) {
        gl.texImage2D(kGlTexture2D, mip, static_cast<int32_t>(kGlRgba8), side, side, 0, kGlRgba,
                      kGlUnsignedByte, level);
        level += static_cast<size_t>(side) * side * 4;
        side /= 2;
    }
    gl.finish();
}

void BM_Texture2DUploadWithMips(benchmark::State& state) {
    GraphicsDevice* device = textureBenchGlDevice();
    if (device == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    auto* texture = VIREO_NEW(Texture2D, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    if (!texture->initTexture(kUploadSide, kUploadSide, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1,
                              nullptr)) {
        state.SkipWithError("no texture");
        return;
    }
    for (int32_t i = 0; i < texture->bytesPerImage; ++i) {
        texture->pixelData[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    }
    texture->rebuildMipMaps();
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    uint32_t bareName = 0;
    gl.genTextures(1, &bareName);
    double textureSeconds = 0.0;
    double bareSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        texture->uploadToDevice(true);
        gl.finish();
        const double textureTime = textureBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        textureBenchBareUpload(gl, bareName, texture->pixelData);
        const double bareTime = textureBenchSeconds(start);
        textureSeconds += textureTime;
        bareSeconds += bareTime;
        state.SetIterationTime(textureTime);
    }
    gl.deleteTextures(1, &bareName);
    VIREO_DELETE(texture, kMemLabelTexture);
    state.counters["bare_teximage_ms"] = bareSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_bare_teximage"] = bareSeconds > 0.0 ? textureSeconds / bareSeconds : 0.0;
}

BENCHMARK(BM_Texture2DUploadWithMips)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The null device with a count of the colour surfaces it makes.
class SurfaceCountingDevice : public NullGraphicsDevice {
public:
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t samples, int32_t depth, int32_t dimension, int32_t format,
                                  int32_t flags) override {
        ++colorSurfaces;
        NullGraphicsDevice::createRenderColorSurface(out, texture, width, height, samples, depth, dimension,
                                                     format, flags);
    }
    bool isRenderTextureFormatSupported(int32_t) override { return true; }
    int64_t colorSurfaces = 0;
};

void textureBenchPooledFrame(RenderTargetPool& pool) {
    RenderTargetTexture* shadow = pool.getTemporary(1024, 1024, 2, 0, 0, 1, 1);
    RenderTargetTexture* light = pool.getTemporary(640, 360, 0, 0, 0, 1, 1);
    RenderTargetTexture* effect = pool.getTemporary(1280, 720, 2, 0, 0, 1, 1);
    for (RenderTargetTexture* target : {shadow, light, effect}) {
        RenderTargetTexture::setActive(target, 0, -1, 0);
    }
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    pool.releaseTemporary(effect);
    pool.releaseTemporary(light);
    pool.releaseTemporary(shadow);
    pool.collectUnused(kTemporaryTargetMaxAge);
}

void textureBenchDirectFrame() {
    const int32_t sizes[3][3] = {{1024, 1024, 2}, {640, 360, 0}, {1280, 720, 2}};
    for (const auto& size : sizes) {
        RenderTargetTexture* target = createRenderTargetTexture(kMemLabelTexture);
        target->width = size[0];
        target->height = size[1];
        target->depthKind = size[2];
        RenderTargetTexture::setActive(target, 0, -1, 0);
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        destroyObject(target);
    }
}

void BM_TemporaryRenderTargetReuse(benchmark::State& state) {
    // The pool finds its free targets by instance id.
    const bool ownsInstanceIds = getInstanceIdMap() == nullptr;
    if (ownsInstanceIds) {
        createInstanceIdMap();
    }
    GraphicsDevice* previous = getGraphicsDevice();
    auto* device = VIREO_NEW(SurfaceCountingDevice, kMemLabelGfxDevice);
    setGraphicsDevice(device);
    getGraphicsCaps().hasRenderTextures = 1;
    getGraphicsCaps().maxRenderTextureSize = 4096;
    createRenderTargetPool();
    RenderTargetPool& pool = *getRenderTargetPool();
    int64_t createdAfterFirst = 0;
    double poolSeconds = 0.0;
    double directSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        textureBenchPooledFrame(pool);
        const int64_t afterFirstFrame = device->colorSurfaces;
        for (int32_t frame = 1; frame < kReuseFrames; ++frame) {
            textureBenchPooledFrame(pool);
        }
        const double poolTime = textureBenchSeconds(start);
        createdAfterFirst += device->colorSurfaces - afterFirstFrame;
        start = std::chrono::steady_clock::now();
        for (int32_t frame = 0; frame < kReuseFrames; ++frame) {
            textureBenchDirectFrame();
        }
        directSeconds += textureBenchSeconds(start);
        poolSeconds += poolTime;
        state.SetIterationTime(poolTime);
    }
    destroyRenderTargetPool();
    if (ownsInstanceIds) {
        destroyInstanceIdMap();
    }
    setGraphicsDevice(previous);
    VIREO_DELETE(device, kMemLabelGfxDevice);
    state.counters["targets_created_after_first_frame"] = static_cast<double>(createdAfterFirst);
    state.counters["ratio_vs_create_each_frame"] = directSeconds > 0.0 ? poolSeconds / directSeconds : 0.0;
}

BENCHMARK(BM_TemporaryRenderTargetReuse)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
