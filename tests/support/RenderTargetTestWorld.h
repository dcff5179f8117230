#pragma once
// The world that render-target tests run in: the texture test world whose device makes real surface
// records (each with the size, samples and texture id it was asked for) and keeps what the render-target
// code asked of it: surfaces made and destroyed, resolves, grabs, discards and the vertices of immediate
// drawing; the viewport and matrices it was given read back. Formats the test lists in refusedFormats are not
// renderable. The pool exists while the world runs; the render-target capabilities, the enabled switch and
// the hooks are put back at both ends.

#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "support/TextureTestWorld.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vireo {

struct RecordedSurface {
    RenderSurface* surface;
    bool color;
    TextureId texture;
    int32_t width, height, samples, dimension, format, flags;
};

struct RecordedGrab {
    RenderSurfaceHandle source, destination;
    int32_t x, y, width, height;
};

class RenderTargetRecordingDevice : public TextureRecordingDevice {
public:
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t samples, int32_t depth, int32_t format, int32_t dimension,
                                  int32_t flags) override {
        (void)depth;
        out = makeSurface(true, texture, width, height, samples, dimension, format, flags);
    }
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t samples, int32_t dimension, int32_t depthKind,
                                  int32_t flags) override {
        out = failDepthSurfaces
                  ? nullptr
                  : makeSurface(false, texture, width, height, samples, dimension, depthKind, flags);
    }
    void destroyRenderSurface(RenderSurfaceHandle* surface) override {
        if (surface != nullptr && *surface != nullptr) {
            destroyed.push_back(*surface);
            *surface = nullptr;
        }
    }
    bool isRenderTextureFormatSupported(int32_t format) override {
        return std::find(refusedFormats.begin(), refusedFormats.end(), format) == refusedFormats.end();
    }
    void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override {
        resolves.push_back({source, destination});
    }
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override {
        grabs.push_back({source, destination, x, y, width, height});
    }
    void discardContents(RenderSurfaceHandle* surface) override {
        discarded.push_back(surface != nullptr ? *surface : nullptr);
        TextureRecordingDevice::discardContents(surface);
    }
    // The state the calls set, read back as a real device would (the null device answers constants).
    void getViewport(int32_t out[4]) override { GraphicsDevice::getViewport(out); }
    const Matrix4x4* getWorldMatrix() override { return GraphicsDevice::getWorldMatrix(); }
    const Matrix4x4* getViewMatrix() override { return GraphicsDevice::getViewMatrix(); }
    const Matrix4x4* getProjectionMatrix() override { return GraphicsDevice::getProjectionMatrix(); }
    void immediateVertex(float x, float y, float z) override { vertices.push_back({x, y, z}); }
    void immediateColor(float r, float g, float b, float a) override {
        immediateColors.push_back({r, g, b, a});
    }

    // Surfaces made and not destroyed.
    int32_t liveSurfaceCount() const {
        return static_cast<int32_t>(surfaces.size()) - static_cast<int32_t>(destroyed.size());
    }

    std::vector<RecordedSurface> surfaces;
    std::vector<RenderSurfaceHandle> destroyed;
    std::vector<std::pair<RenderSurfaceHandle, RenderSurfaceHandle>> resolves;
    std::vector<RecordedGrab> grabs;
    std::vector<RenderSurfaceHandle> discarded;
    std::vector<Vector3> vertices;
    std::vector<ColorRGBA> immediateColors;
    std::vector<int32_t> refusedFormats;
    bool failDepthSurfaces = false;

private:
    RenderSurface* makeSurface(bool color, TextureId texture, int32_t width, int32_t height, int32_t samples,
                               int32_t dimension, int32_t format, int32_t flags) {
        owned.push_back(std::make_unique<RenderSurface>());
        RenderSurface* surface = owned.back().get();
        surface->textureId = texture;
        surface->width = width;
        surface->height = height;
        surface->sampleCount = samples;
        surface->format = format;
        surface->flags = flags;
        surface->isColor = color ? 1 : 0;
        surfaces.push_back({surface, color, texture, width, height, samples, dimension, format, flags});
        return surface;
    }
    std::vector<std::unique_ptr<RenderSurface>> owned;
};

class RenderTargetTestWorld : public testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        getGraphicsCaps().maxRenderTextureSize = 4096;
        resetRenderTargetState();
        device = VIREO_NEW(RenderTargetRecordingDevice, kMemLabelGfxDevice);
        device->setScreenSize(640, 480);
        setGraphicsDevice(device);
        startEntityTestWorld(registerTextureClasses, nullptr);
        createRenderTargetPool();
    }
    void TearDown() override {
        destroyRenderTargetPool();
        stopEntityTestWorld(nullptr);
        resetTextureProcessState();
        destroyGraphicsDevice();
        resetRenderTargetState();
        getGraphicsCaps().reset();
    }
    static void resetRenderTargetState() {
        getRenderTargetCaps() = RenderTargetCaps{};
        setRenderTargetsEnabled(true);
        setRenderTargetCameraHooks(RenderTargetCameraHooks{});
        setClearShaderHooks(ClearShaderHooks{});
    }
    // A target of the given size and configuration, not created.
    RenderTargetTexture* makeTarget(int32_t width, int32_t height, int32_t dimension = kTextureDimension2D,
                                    int32_t format = kRenderTargetFormatColor, int32_t depthKind = 2) {
        RenderTargetTexture* target = createRenderTargetTexture(kMemLabelTexture);
        target->width = width;
        target->height = height;
        target->dimension = dimension;
        target->format = format;
        target->depthKind = depthKind;
        return target;
    }

    RenderTargetRecordingDevice* device = nullptr;
};

} // namespace vireo
