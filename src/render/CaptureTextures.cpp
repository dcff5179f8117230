/*
 * Copies the active render target into temporary textures and binds each as a global texture with
 * a matrix that projects onto it, so that shaders can sample what has been drawn so far. The
 * installed pass runner takes the registry's current camera, acquires a texture and publishes it.
 * One static state keeps the textures between passes: the unnamed capture is copied anew at each
 * request, while a named one is copied once and reused until the state is released or reset.
 */
#include "render/CaptureTextures.h"

#include "core/containers/DynamicArray.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/CapturePasses.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/Matrix4x4.h"
#include "render/Camera.h"
#include "render/GlobalTextures.h"
#include "render/ImageEffectChain.h"
#include "render/lighting/QueuedRenderableRegistry.h"

namespace vireo {

namespace {

// The pool's arguments of a capture texture: depth kind 2, no flags, the active colour space, no
// anti-aliasing.
constexpr int32_t kCaptureDepthKind = 2;
constexpr uint32_t kCaptureTargetFlags = 0;
constexpr int32_t kCaptureColorSpaceMode = 0;
constexpr int32_t kCaptureAntiAliasing = 1;
constexpr int32_t kCaptureFilterBilinear = 1;

// The texture comes from the render target pool and goes back there in releaseCaptureTextures.
struct NamedCapture {
    int32_t name;
    RenderTargetTexture* texture;
};

struct CaptureState {
    CaptureState() : named(kMemLabelImageEffects) {}
    RenderTargetTexture* unnamed = nullptr;
    DynamicArray<NamedCapture> named;
    // Running total of copies; neither release nor reset sets it back, so a count for one span is
    // the difference of two readings.
    int32_t copyCount = 0;
};

CaptureState& captureState() {
    static CaptureState state;
    return state;
}

// An active target gives its full size; without one, the camera's pixel rectangle does. The casts
// truncate, so the rounding term is added first.
void captureSize(Camera& camera, int32_t& width, int32_t& height) {
    if (const RenderTargetTexture* active = getActiveRenderTarget()) {
        width = active->width;
        height = active->height;
        return;
    }
    const Rect rect = camera.getScreenPixelRect(true);
    width = static_cast<int32_t>(rect.width + kCaptureSideRounding);
    height = static_cast<int32_t>(rect.height + kCaptureSideRounding);
}

// Returns null without a pool, so callers check the result before copying into it.
RenderTargetTexture* captureTakeTemporary(Camera& camera) {
    RenderTargetPool* pool = getRenderTargetPool();
    if (pool == nullptr) {
        return nullptr;
    }
    int32_t width = 0;
    int32_t height = 0;
    captureSize(camera, width, height);
    const int32_t format =
        camera.usesHighDynamicRange() ? kRenderTargetFormatDefaultHDR : kRenderTargetFormatDefault;
    return pool->getTemporary(width, height, kCaptureDepthKind, format, kCaptureTargetFlags,
                              kCaptureColorSpaceMode, kCaptureAntiAliasing);
}

// The camera's rectangle of the current target goes into the new texture, whose texel height is then
// made positive.
void captureCopyScreen(Camera& camera, RenderTargetTexture& texture) {
    const PixelRect rect = roundRectToPixels(camera.getScreenPixelRect(true));
    texture.copyFromActiveTarget(rect.x, rect.y, rect.width, rect.height);
    texture.flipTexelHeight(false);
    ++captureState().copyCount;
}

// The result points into the array, so use it before another capture is added.
NamedCapture* captureFindNamed(int32_t name) {
    for (NamedCapture& capture : captureState().named) {
        if (capture.name == name) {
            return &capture;
        }
    }
    return nullptr;
}

} // namespace

// The name -1 selects the unnamed capture. With any other name, say 7, the first request copies
// the screen and a second one returns the same texture with its earlier contents.
RenderTargetTexture* acquireCaptureTexture(Camera& camera, int32_t captureName) {
    CaptureState& state = captureState();
    RenderTargetPool* pool = getRenderTargetPool();
    if (captureName == -1) {
        if (pool != nullptr && state.unnamed != nullptr) {
            // Releasing first lets the pool hand the same texture out again for the new copy.
            pool->releaseTemporary(state.unnamed);
        }
        // Stored even when null, so that the state never keeps the pointer just released.
        state.unnamed = captureTakeTemporary(camera);
        if (state.unnamed != nullptr) {
            captureCopyScreen(camera, *state.unnamed);
        }
        return state.unnamed;
    }
    if (NamedCapture* taken = captureFindNamed(captureName)) {
        return taken->texture;
    }
    RenderTargetTexture* texture = captureTakeTemporary(camera);
    // A failure is not recorded, so the next request for this name tries again.
    if (texture == nullptr) {
        return nullptr;
    }
    state.named.push_back(NamedCapture{captureName, texture});
    captureCopyScreen(camera, *texture);
    return texture;
}

// A null texture leaves the global binding as it was.
void publishCaptureTexture(Camera& camera, RenderTargetTexture* texture, int32_t captureName) {
    if (texture == nullptr) {
        return;
    }
    texture->setFilterMode(kCaptureFilterBilinear);
    TextureBinding* binding = setGlobalTexture(captureName, texture);
    if (binding == nullptr) {
        return;
    }
    const GraphicsDevice* device = getGraphicsDevice();
    const bool flipped = device != nullptr && device->isYFlipped();
    Matrix4x4 toTexture;
    for (float& value : toTexture.m) {
        value = 0.0f;
    }
    // Maps clip space to texture space after the projection: with scale s, x becomes s*x + s*w, so
    // an s of 0.5 would take x/w from -1..1 to 0..1. Only the y scale depends on the device's
    // flip; its offset does not.
    toTexture.m[0] = kCaptureProjectionScale;
    toTexture.m[5] = flipped ? kCaptureProjectionScale : kCaptureProjectionScaleUnflipped;
    toTexture.m[10] = kCaptureProjectionScale;
    toTexture.m[12] = kCaptureProjectionScale;
    toTexture.m[13] = kCaptureProjectionScale;
    toTexture.m[14] = kCaptureProjectionScale;
    toTexture.m[15] = 1.0f;
    Matrix4x4 projected;
    multiplyMatrix4x4(toTexture, camera.getProjectionMatrix(), projected);
    binding->setMatrix(projected);
    binding->setTexGenMode(kCaptureTexGenProjected);
}

void releaseCaptureTextures() {
    CaptureState& state = captureState();
    if (RenderTargetPool* pool = getRenderTargetPool()) {
        if (state.unnamed != nullptr) {
            pool->releaseTemporary(state.unnamed);
        }
        for (const NamedCapture& capture : state.named) {
            pool->releaseTemporary(capture.texture);
        }
    }
    // Cleared even without a pool, so no texture can be released twice.
    state.unnamed = nullptr;
    state.named.clear();
}

// Forgets the textures without giving them back to the pool, unlike releaseCaptureTextures.
void resetCaptureTextures() {
    CaptureState& state = captureState();
    state.unnamed = nullptr;
    state.named.clear();
}

void runScreenCapturePass(int32_t captureName) {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    if (camera == nullptr) {
        return;
    }
    // The shader code names the unnamed capture by the default capture name: it is copied for every pass.
    const int32_t unnamedName = NameId(kDefaultCaptureTextureName).id;
    const int32_t acquireName = captureName == unnamedName ? -1 : captureName;
    // Publishing uses the pass's own name, since -1 only has meaning to acquireCaptureTexture.
    publishCaptureTexture(*camera, acquireCaptureTexture(*camera, acquireName), captureName);
}

void installCapturePassRunner() {
    resetCaptureTextures();
    setCapturePassRunner(runScreenCapturePass);
}

int32_t getScreenCaptureCopyCount() {
    return captureState().copyCount;
}

} // namespace vireo
