// Render-target activation, the enabled switch, the pool of temporaries and clearing the current target.
#include "gfx/textures/RenderTargetActivation.h"

#include "core/containers/String.h"
#include "core/log/Assert.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/Matrix4x4.h"
#include "math/ModuleInterfaceSlots.h"

#include <algorithm>
#include <cstdio>

namespace vireo {

namespace {

inline constexpr int32_t kActivationLinearColorSpace = 1;
// The inherited object flags of pooled targets: not saved, not shown.
inline constexpr uint32_t kPooledTargetObjectFlags = 4;
// The depth of the drawn clear's quad inside the orthographic range.
inline constexpr float kClearQuadDepth = -0.1f;
inline constexpr float kClearOrthoNear = -1.0f;
inline constexpr float kClearOrthoFar = 100.0f;

// The state shared by the functions of this file: the switch and forced count that decide
// availability, the hooks, and the pool pointer, which is null until createRenderTargetPool runs.
struct ActivationState {
    bool enabled = true;
    int32_t forcedSupport = 0;
    RenderTargetCameraHooks cameraHooks;
    ClearShaderHooks clearHooks;
    RenderTargetPool* pool = nullptr;
};

ActivationState& activation() {
    // A local static is built on the first call, so the state exists whichever function asks for
    // it first.
    static ActivationState state;
    return state;
}

// Counts the levels down to a longest side of 1: 256 x 64 halves eight times and gives 9, so its
// valid levels are 0 to 8. A size of 1 x 1 gives 1.
int32_t mipCountOfSize(int32_t width, int32_t height) {
    int32_t count = 1;
    for (int32_t side = std::max(width, height); side > 1; side >>= 1) {
        ++count;
    }
    return count;
}

bool isAmong(RenderSurfaceHandle surface, const RenderSurfaceHandle* list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] == surface) {
            return true;
        }
    }
    return false;
}

// Multisampled targets that leave the binding (all of them with resolveAll) are resolved.
void resolveLeftTargets(GraphicsDevice& device, const RenderSurfaceHandle* colors, int32_t count,
                        bool resolveAll) {
    // The list still describes the previous binding here. A target whose color surface is also in
    // the new one is skipped unless resolveAll is set, since drawing into it goes on; one without
    // antialiasing or without a resolve surface has nothing to resolve.
    for (int32_t i = 0; i < device.activeRenderTargetCount && i < kMaxColorSurfaces; ++i) {
        RenderTargetTexture* bound = device.activeRenderTargets[i];
        if (bound == nullptr || bound->antiAliasing <= 1 || bound->resolveSurface == nullptr) {
            continue;
        }
        if (resolveAll || !isAmong(bound->colorSurface, colors, count)) {
            device.resolveColorSurface(bound->colorSurface, bound->resolveSurface);
        }
    }
}

void applyTargetViewport(GraphicsDevice& device, RenderSurfaceHandle first, bool backBuffer, int32_t mip) {
    // This case must come first, because first can be null for the back buffer and is dereferenced
    // below. Without a hook the viewport stays as it is.
    if (backBuffer) {
        if (activation().cameraHooks.applyBackBufferViewport != nullptr) {
            activation().cameraHooks.applyBackBufferViewport(device);
        }
        return;
    }
    // The level's own size: a side that has run out at this level is 0, as the level is.
    device.setViewport(0, 0, first->width >> mip, first->height >> mip);
}

} // namespace

// ---- switches and the bound list ----

bool areRenderTargetsAvailable() {
    const GraphicsCaps& caps = getGraphicsCaps();
    // Support for content render textures can be replaced by a positive forced count, but the
    // device, the hasRenderTextures capability and the enabled switch cannot.
    return getGraphicsDevice() != nullptr && caps.hasRenderTextures != 0 && activation().enabled &&
           (caps.allowsContentRenderTextures != 0 || activation().forcedSupport > 0);
}

void forceRenderTargetSupport(bool force) {
    // A counter rather than a flag lets callers nest: after two raises and one lowering the
    // support is still forced. An extra lowering stops at 0, so it cannot swallow a later raise.
    int32_t& counter = activation().forcedSupport;
    VIREO_ASSERT(force || counter > 0, "the forced render-target support is lowered more than raised");
    counter = force ? counter + 1 : std::max(counter - 1, 0);
}

// Switching off releases the targets while the switch is still on; switching on only sets the flag
// and recreates nothing here.
void setRenderTargetsEnabled(bool enabled) {
    if (!enabled) {
        releaseAllRenderTargets();
    }
    activation().enabled = enabled;
}

// Changes only the device's record of bound targets and issues no binding. The count is 1 and not
// 0 because the back buffer occupies slot 0, where a null target stands for it.
void clearBoundRenderTargets(GraphicsDevice& device) {
    for (RenderTargetTexture*& entry : device.activeRenderTargets) {
        entry = nullptr;
    }
    device.activeRenderTargetCount = 1;
}

void releaseAllRenderTargets() {
    // The back buffer is bound before the walk, so that targets are not released while they are
    // being drawn to.
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    GraphicsDevice* device = getGraphicsDevice();
    // A copy: a release does not change the list, but the walk must not depend on that.
    DynamicArray<RenderTargetTexture*> targets(kMemLabelTemp);
    for (RenderTargetTexture* target : getAllRenderTargets()) {
        targets.pushBack(target);
    }
    for (RenderTargetTexture* target : targets) {
        // If a target is still recorded in slot 0, the list is cleared before the release, so that
        // getActiveRenderTarget does not return a released target.
        if (device != nullptr && device->activeRenderTargets[0] == target) {
            VIREO_REPORT("RenderTexture: the active render texture is released", kDiagnosticError,
                         target->getInstanceId());
            clearBoundRenderTargets(*device);
        }
        target->release();
    }
}

// Null means either that there is no device or that the back buffer is active.
RenderTargetTexture* getActiveRenderTarget() {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->activeRenderTargets[0] : nullptr;
}

void setRenderTargetCameraHooks(const RenderTargetCameraHooks& hooks) {
    activation().cameraHooks = hooks;
}

// ---- activation ----

bool RenderTargetTexture::setActive(RenderTargetTexture* target, int32_t mip, int32_t face, uint32_t flags) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    // The returned pointer replaces the argument before any surface is read. If it is null, the
    // back buffer's color and depth surfaces are bound instead.
    target = ensureCreated(target);
    RenderSurfaceHandle color =
        target != nullptr ? target->colorSurface : device->getBackBufferColorSurface();
    RenderSurfaceHandle depth =
        target != nullptr ? target->depthSurface : device->getBackBufferDepthSurface();
    // The clamp in setRenderTargetsInternal knows only the surface size and would let level 8 pass
    // for a 256 x 256 target, so a target without mip levels is put to level 0 here.
    if (target == nullptr || !target->hasMipMaps()) {
        mip = 0;
    }
    RenderTargetTexture* targets[1] = {target};
    return setRenderTargetsInternal(1, &color, depth, targets, mip, face, flags);
}

// Binds up to kMaxColorSurfaces color surfaces with one depth surface and updates the device's
// record of targets to match. The result is true only when that record was rewritten; false covers
// both a missing device and a first color and depth surface that were bound already.
bool setRenderTargetsInternal(int32_t count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTargetTexture* const* targets, int32_t mip, int32_t face,
                              uint32_t flags) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return false;
    }
    count = std::clamp(count, 1, kMaxColorSurfaces);
    RenderSurfaceHandle chosen[kMaxColorSurfaces] = {};
    RenderTargetTexture* chosenTargets[kMaxColorSurfaces] = {};
    if (!areRenderTargetsAvailable()) {
        // Without render-target support the requested surfaces are ignored and the back buffer is
        // bound alone. chosenTargets stays null, which also marks the binding as the back buffer
        // below.
        count = 1;
        chosen[0] = device->getBackBufferColorSurface();
        depth = device->getBackBufferDepthSurface();
    } else {
        for (int32_t i = 0; i < count; ++i) {
            chosen[i] = colors[i];
            chosenTargets[i] = targets != nullptr ? targets[i] : nullptr;
        }
    }
    RenderSurfaceHandle first = chosen[0];
    // A null first target counts as the back buffer even if a surface was given, so code below may
    // dereference chosenTargets[0] whenever backBuffer is false.
    const bool backBuffer = first == nullptr || first->isBackBuffer != 0 || chosenTargets[0] == nullptr;
    // For the back buffer a size of 1 x 1 yields one level, which forces mip to 0.
    const int32_t levelWidth = first != nullptr && first->isBackBuffer == 0 ? first->width : 1;
    const int32_t levelHeight = first != nullptr && first->isBackBuffer == 0 ? first->height : 1;
    mip = std::clamp(mip, 0, mipCountOfSize(levelWidth, levelHeight) - 1);

    // Both surfaces are read before the device call so that the comparison after it is against the
    // earlier binding.
    RenderSurfaceHandle previousColor = device->getActiveRenderColorSurface(0);
    RenderSurfaceHandle previousDepth = device->getActiveRenderDepthSurface();
    // Resolving has to precede the new binding and the rewrite of activeRenderTargets, since it
    // finds the targets being left through that list.
    resolveLeftTargets(*device, chosen, count, (flags & 2u) != 0);
    // Bit 1 of flags becomes device bit 3, and bits 2 and 3 move down to bits 0 and 1. Flags of 6
    // thus give 8 + 1 = 9. Bit 0 is not passed on; it suppresses the viewport change further down.
    const uint32_t deviceFlags = ((flags & 2u) != 0 ? 8u : 0u) + ((flags >> 2) & 3u);
    device->setRenderTargets(count, chosen, depth, mip, face, deviceFlags);
    if (first == previousColor && depth == previousDepth && first != nullptr && first->textureId != 0) {
        return false;
    }
    // Slots beyond count are set to null so that targets of a wider earlier binding do not linger
    // in the list.
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        device->activeRenderTargets[i] = i < count ? chosenTargets[i] : nullptr;
    }
    device->activeRenderTargetCount = count;
    device->backBufferIsTarget = backBuffer ? 1 : 0;
    if ((flags & 1u) == 0 && (backBuffer || first != nullptr)) {
        applyTargetViewport(*device, first, backBuffer, mip);
    }
    // Flipping is needed only for a target that asks for it, and only where the device does not
    // flip render textures itself.
    const bool invert = !backBuffer && chosenTargets[0]->invertProjectionWhenActive != 0 &&
                        getRenderTargetCaps().flipsRenderTextures == 0;
    device->setInvertProjectionMatrix(invert);
    return true;
}

void setSRGBWriteForTarget(const RenderTargetTexture* target) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    const bool linear = getActiveColorSpace() == kActivationLinearColorSpace;
    // In any color space other than linear the conversion is off. In linear space a null target,
    // the back buffer, converts as an sRGB target does.
    device->setSRGBWrite(linear && (target == nullptr || target->sRGB != 0));
}

// ---- the pool of temporaries ----

RenderTargetPool::RenderTargetPool() : freeList(kMemLabelTexture) {}

RenderTargetPool::~RenderTargetPool() {
    destroyAll();
    freeList.freeStorage();
}

// Lends the first free target whose size, formats and options all equal the request; a larger one
// is not accepted. The pool stores instance ids instead of pointers, so an entry whose object is
// gone is found out by the lookup and skipped.
RenderTargetTexture* RenderTargetPool::takeFreeMatch(int32_t width, int32_t height, int32_t depthKind,
                                                     int32_t format, int32_t dimension, bool sRGB,
                                                     int32_t antiAliasing, bool depthOption, bool discard) {
    for (size_t i = 0; i < freeList.size(); ++i) {
        Object* object = findObjectByInstanceId(freeList[i].targetId);
        if (object == nullptr || object->getClassId() != RenderTargetTexture::kClassId) {
            continue;
        }
        auto* target = static_cast<RenderTargetTexture*>(object);
        if (target->depthKind != depthKind || target->format != format || target->dimension != dimension ||
            (target->sRGB != 0) != sRGB || target->antiAliasing != antiAliasing ||
            (target->depthSurfaceOptionFlag != 0) != depthOption || target->width != width ||
            target->height != height) {
            continue;
        }
        // The id is noted as lent before erase, because freeList[i] no longer refers to this entry
        // afterwards.
        usedIds.insert(freeList[i].targetId);
        freeList.erase(i);
        // The previous borrower may have changed the sampling settings, so each loan starts again
        // from the defaults with clamped wrapping and anisotropy 0.
        target->settings = TextureSettings{};
        target->settings.wrapMode = kTextureWrapClamp;
        target->settings.anisoLevel = 0;
        target->applySettings();
        target->discardOnReuse = discard ? 1 : 0;
        if (discard) {
            target->discardContents();
        }
        return target;
    }
    return nullptr;
}

// Returns a lent target, or null if the request cannot be met. Default formats and relative sizes
// are turned into concrete values before the free list is searched, as takeFreeMatch compares
// exact fields. The borrower hands the target back with releaseTemporary.
RenderTargetTexture* RenderTargetPool::getTemporary(int32_t width, int32_t height, int32_t depthKind,
                                                    int32_t format, uint32_t flags, int32_t colorSpaceMode,
                                                    int32_t antiAliasing) {
    GraphicsDevice* device = getGraphicsDevice();
    // A target that can never be created would send the caller's drawing to the back buffer.
    if (!areRenderTargetsAvailable()) {
        return nullptr;
    }
    if (format == kRenderTargetFormatDefault) {
        format = device != nullptr ? device->getDefaultColorFormat() : kRenderTargetFormatColor;
    }
    if (format == kRenderTargetFormatDefaultHDR) {
        format = device != nullptr ? device->getDefaultHDRColorFormat() : kRenderTargetFormatColor;
    }
    const bool cube = (flags & kTemporaryTargetCube) != 0;
    const int32_t dimension = cube ? kTextureDimensionCube : kTextureDimension2D;
    // Mode 2 asks for sRGB, mode 0 follows the active color space, and other modes leave it off.
    // The HDR default format overrides this to off, unless it is the same as the ordinary default
    // format.
    bool sRGB =
        colorSpaceMode == 2 || (colorSpaceMode == 0 && getActiveColorSpace() == kActivationLinearColorSpace);
    if (device != nullptr && format == device->getDefaultHDRColorFormat() &&
        format != device->getDefaultColorFormat()) {
        sRGB = false;
    }
    // One side of 0 or less makes the whole request relative. For a camera of 1920 x 1080, -2 x -2
    // gives 960 x 540 and 0 x -4 gives 1920 x 270. A divisor larger than the camera's side gives 0
    // and is refused. Cubes cannot be relative.
    if (width <= 0 || height <= 0) {
        int32_t rect[4] = {0, 0, 0, 0};
        const auto cameraRect = activation().cameraHooks.currentCameraPixelRect;
        if (cube || cameraRect == nullptr || !cameraRect(rect)) {
            return nullptr;
        }
        // A relative request sizes both sides from the camera: a negative side divides the camera's side,
        // any other (a positive one too) takes it whole.
        width = width < 0 ? rect[2] / -width : rect[2];
        height = height < 0 ? rect[3] / -height : rect[3];
        if (width <= 0 || height <= 0) {
            return nullptr;
        }
    } else if (cube && (width != height || !isPowerOfTwo(width))) {
        return nullptr;
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8) {
        return nullptr;
    }
    const bool depthOption = (flags & kTemporaryTargetDepthOption) != 0;
    const bool discard = (flags & kTemporaryTargetDiscard) != 0;
    if (RenderTargetTexture* reused = takeFreeMatch(width, height, depthKind, format, dimension, sRGB,
                                                    antiAliasing, depthOption, discard)) {
        return reused;
    }
    ++createdCount;
    RenderTargetTexture* target = createRenderTargetTexture(kMemLabelTexture);
    target->storeInheritedFlags(kPooledTargetObjectFlags);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", createdCount);
    target->setName(name);
    // These are the fields takeFreeMatch compares later, so a new matching criterion has to be set
    // here as well. No surfaces are requested at this point; setActive passes the target through
    // ensureCreated before binding it.
    target->width = width;
    target->height = height;
    target->format = format;
    target->depthKind = depthKind;
    target->dimension = dimension;
    target->sRGB = sRGB ? 1 : 0;
    target->antiAliasing = antiAliasing;
    target->depthSurfaceOptionFlag = depthOption ? 1 : 0;
    target->discardOnReuse = discard ? 1 : 0;
    target->texelSize = Vector2{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    usedIds.insert(target->getInstanceId());
    return target;
}

void RenderTargetPool::releaseTemporary(RenderTargetTexture* target) {
    if (target == nullptr) {
        return;
    }
    // Only an id in usedIds may enter the free list. A second return of the same target is
    // therefore reported, which prevents two entries that would lend one target to two borrowers.
    auto found = usedIds.find(target->getInstanceId());
    if (found == usedIds.end()) {
        VIREO_REPORT("RenderTexture: a render texture the pool did not lend is handed back", kDiagnosticError,
                     target->getInstanceId());
        return;
    }
    usedIds.erase(found);
    // The target stays alive for reuse; the stamp lets collectUnused measure how long it has been
    // idle.
    freeList.pushBack(FreeEntry{frameCounter, target->getInstanceId()});
}

// Age counts calls of this method, since each one advances frameCounter. With maxAge 2, a target
// returned at counter 10 survives the calls that reach 11 and 12 and is destroyed at 13. A
// negative age, from a stamp ahead of the counter, also removes the entry.
void RenderTargetPool::collectUnused(int32_t maxAge) {
    ++frameCounter;
    size_t i = 0;
    while (i < freeList.size()) {
        const int32_t age = frameCounter - freeList[i].frameStamp;
        if (age > maxAge || age < 0) {
            // The id is copied out first because erase removes the entry that holds it. The index
            // then stays put, as another entry may have moved into this position.
            const int32_t id = freeList[i].targetId;
            freeList.erase(i);
            destroyObject(findObjectByInstanceId(id));
            continue;
        }
        ++i;
    }
}

// Destroys lent targets as well as free ones, so borrowers must not use their pointers afterwards.
// The ids are gathered and both containers emptied before the first destruction, so the walk does
// not depend on them.
void RenderTargetPool::destroyAll() {
    DynamicArray<int32_t> ids(kMemLabelTemp);
    for (int32_t id : usedIds) {
        ids.pushBack(id);
    }
    for (const FreeEntry& entry : freeList) {
        ids.pushBack(entry.targetId);
    }
    usedIds.clear();
    freeList.clear();
    for (int32_t id : ids) {
        destroyObject(findObjectByInstanceId(id));
    }
}

RenderTargetPool* getRenderTargetPool() {
    return activation().pool;
}

void createRenderTargetPool() {
    if (activation().pool == nullptr) {
        activation().pool = VIREO_NEW(RenderTargetPool, kMemLabelTexture);
    }
}

void destroyRenderTargetPool() {
    if (activation().pool != nullptr) {
        VIREO_DELETE(activation().pool, kMemLabelTexture);
        // The reset makes getRenderTargetPool return null from here on and allows
        // createRenderTargetPool to build a new pool.
        activation().pool = nullptr;
    }
}

// ---- clearing ----

void setClearShaderHooks(const ClearShaderHooks& hooks) {
    activation().clearHooks = hooks;
}

void clearRenderTarget(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    int32_t viewport[4] = {0, 0, 0, 0};
    device->getViewport(viewport);
    const RenderTargetTexture* active = device->activeRenderTargets[0];
    const int32_t targetWidth = active != nullptr ? active->width : device->getScreenWidth();
    const int32_t targetHeight = active != nullptr ? active->height : device->getScreenHeight();
    // A viewport of 256 x 512 at the origin of a 512 x 512 target is not whole. If the device's
    // clear does not keep to the viewport, such a case is drawn as a quad instead, provided both
    // shader hooks are set.
    const bool whole =
        viewport[0] == 0 && viewport[1] == 0 && viewport[2] == targetWidth && viewport[3] == targetHeight;
    const ClearShaderHooks& hooks = activation().clearHooks;
    const bool canDraw = hooks.passCount != nullptr && hooks.applyPass != nullptr;
    if (getRenderTargetCaps().clearsWithinViewport != 0 || whole || !canDraw) {
        device->clear(flags, color, depth, stencil);
        return;
    }
    clearWithShader(flags, color, depth, stencil);
}

void clearWithShader(uint32_t flags, const ColorRGBA& color, float, int32_t) {
    GraphicsDevice* device = getGraphicsDevice();
    const ClearShaderHooks& hooks = activation().clearHooks;
    if (device == nullptr || hooks.passCount == nullptr || hooks.applyPass == nullptr ||
        hooks.passCount() != 8) {
        return;
    }
    // The low three bits of flags select the pass, which is why exactly 8 passes are required:
    // flags of 5 use pass 5.
    hooks.applyPass(static_cast<int32_t>(flags & 7u));
    // The sRGB switch and the three matrices are saved by value before they are replaced, and
    // restored after the quad, so that the caller's later drawing is unaffected.
    const bool sRGBWrite = device->getSRGBWrite();
    device->setSRGBWrite(false);
    const Matrix4x4 world = *device->getWorldMatrix();
    const Matrix4x4 view = *device->getViewMatrix();
    const Matrix4x4 projection = *device->getProjectionMatrix();
    Matrix4x4 ortho;
    // With a range of 0 to 1 on both axes and identity view and world matrices, the quad's corners
    // fall on the viewport's corners, so the clear covers just that area.
    ortho.setOrthographic(0.0f, 1.0f, 0.0f, 1.0f, kClearOrthoNear, kClearOrthoFar);
    Matrix4x4 identity;
    identity.setIdentity();
    device->setProjectionMatrix(ortho);
    device->setViewMatrix(identity);
    device->setWorldMatrix(identity);
    device->immediateBegin(2);
    device->immediateColor(color.r, color.g, color.b, color.a);
    device->immediateVertex(0.0f, 0.0f, kClearQuadDepth);
    device->immediateVertex(0.0f, 1.0f, kClearQuadDepth);
    device->immediateVertex(1.0f, 1.0f, kClearQuadDepth);
    device->immediateVertex(1.0f, 0.0f, kClearQuadDepth);
    device->immediateEnd();
    device->setSRGBWrite(sRGBWrite);
    device->setProjectionMatrix(projection);
    device->setViewMatrix(view);
    device->setWorldMatrix(world);
}

} // namespace vireo
