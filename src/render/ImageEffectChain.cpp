/*
 * Renders a camera's image through an ordered list of effect callbacks and supplies the blits
 * those callbacks draw with. Per frame, prepare() lends the chain its two targets, run() with
 * opaqueStage set comes first and run() for the final stage last, since only the final stage gives
 * both targets back. Inside a run, source and destination swap after each effect, and the last
 * effect writes the stage's final target. The run state is shared globally: imageEffectSurfacesOf
 * reads it when a blit binds its destination, so a blit inside an effect can get a different depth
 * surface than the same blit outside one. The blits share one sequence: open a frame if needed,
 * bind the destination, bind the source, draw, restore the matrices.
 */
#include "render/ImageEffectChain.h"

#include "gfx/shaders/BuiltinShaderSources.h"

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/BuiltinShaderSources.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/Vector.h"
#include "render/CameraRendering.h"
#include "world/entities/Component.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// The running chain, saved and restored around every run so that runs may nest.
struct ImageEffectRunState {
    // True only from just before an effect's destination is discarded until its callback returns;
    // the depth sharing in imageEffectSurfacesOf depends on it.
    bool running = false;
    // The stage's first source and its final target, fixed for the whole run: they do not follow
    // the swaps between effects.
    RenderTargetTexture* currentSource = nullptr;
    RenderTargetTexture* currentFinal = nullptr;
};
ImageEffectRunState g_imageEffectRun;
// The material is kept by instance id and resolved on each use, so an id that no longer resolves
// leads to a new material instead of a stale pointer.
int32_t g_defaultBlitMaterialId = 0;
bool g_imageEffectSupportReported = false;

// The error text in blitMultiTap spells this limit out as 8, so the two change together.
constexpr int32_t kImageEffectMaxTaps = 8;

bool imageEffectTargetsUsable() {
    return areRenderTargetsAvailable() && getGraphicsCaps().hasRenderTextures != 0;
}

// A chain temporary of the current target's size: the device's high-range format (linear) or its
// ordinary colour format (sRGB in a linear colour space). Marked as holding an upright image.
RenderTargetTexture* imageEffectTemporary(bool highDynamicRange, int32_t depthKind, int32_t antiAliasing) {
    RenderTargetPool* pool = getRenderTargetPool();
    GraphicsDevice* device = getGraphicsDevice();
    if (pool == nullptr || device == nullptr) {
        return nullptr;
    }
    const int32_t format =
        highDynamicRange ? device->getDefaultHDRColorFormat() : device->getDefaultColorFormat();
    // Mode 2 is asked for only with an ordinary format while the active colour space is 1; a
    // high-range target gets mode 1 in either colour space.
    const int32_t mode = highDynamicRange ? 1 : (getActiveColorSpace() == 1 ? 2 : 1);
    RenderTargetTexture* target = pool->getTemporary(-1, -1, depthKind, format, 0, mode, antiAliasing);
    if (target != nullptr) {
        target->flipTexelHeight(false);
    }
    return target;
}

// Null is accepted, so callers can pass a chain field without testing it first.
void imageEffectRelease(RenderTargetTexture* target) {
    if (target == nullptr) {
        return;
    }
    if (RenderTargetPool* pool = getRenderTargetPool()) {
        pool->releaseTemporary(target);
    }
}

struct ImageEffectSurfaces {
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
};

// What a target draws into. While an effect runs, the chain's final target of the source's size keeps the
// source's depth, so the last effect still has the scene's depth; null is the back buffer.
ImageEffectSurfaces imageEffectSurfacesOf(GraphicsDevice& device, RenderTargetTexture* target) {
    ImageEffectSurfaces surfaces;
    if (target == nullptr) {
        surfaces.color = device.getBackBufferColorSurface();
        surfaces.depth = device.getBackBufferDepthSurface();
        return surfaces;
    }
    // The surfaces are read straight from the target's fields, so it has to be created before they
    // are copied out.
    if (!target->isCreated()) {
        target->create();
    }
    surfaces.color = target->colorSurface;
    surfaces.depth = target->depthSurface;
    RenderTargetTexture* source = g_imageEffectRun.currentSource;
    // Colour and depth are bound together, which is why the source's depth replaces the target's
    // own only when width and height both match. The colour surface stays the target's.
    if (g_imageEffectRun.running && target == g_imageEffectRun.currentFinal && source != nullptr &&
        source->width == target->width && source->height == target->height) {
        if (!source->isCreated()) {
            source->create();
        }
        surfaces.depth = source->depthSurface;
    }
    return surfaces;
}

// A null surface counts as the back buffer, so the discards below skip it as well.
bool imageEffectIsBackBuffer(RenderSurfaceHandle surface) {
    return surface == nullptr || surface->isBackBuffer != 0;
}

// Discards what the destination held before the effect writes it; a depth surface shared with the source
// is only marked undefined.
void imageEffectDiscardDestination(GraphicsDevice& device, RenderTargetTexture* destination,
                                   RenderTargetTexture* source) {
    ImageEffectSurfaces surfaces = imageEffectSurfacesOf(device, destination);
    if (!imageEffectIsBackBuffer(surfaces.color)) {
        device.discardContents(&surfaces.color);
    }
    const RenderSurfaceHandle sourceDepth = source != nullptr ? source->depthSurface : nullptr;
    // The shared depth is compared with the source's own surface. When the final target borrows
    // that surface, the two are equal and the discard is skipped. A back buffer depth surface also
    // ends in the second branch, and a null one in neither.
    if (surfaces.depth != sourceDepth && !imageEffectIsBackBuffer(surfaces.depth)) {
        device.discardContents(&surfaces.depth);
    } else if (surfaces.depth != nullptr) {
        device.markSurfaceUndefined(surfaces.depth);
    }
}

// A chain field that held the target lets go of it.
void imageEffectForget(ImageEffectChain& chain, RenderTargetTexture* target) {
    // Both fields are tested independently because they may hold the same target. Called before
    // the target is released in mid-run; a field still naming it would be released a second time
    // when the final stage ends.
    if (chain.sceneTarget == target) {
        chain.sceneTarget = nullptr;
    }
    if (chain.secondTarget == target) {
        chain.secondTarget = nullptr;
    }
}

// Keeps the chain's fields in step when run() exchanges a spare for one of another format, so that
// the end of the final stage gives back the new target and not the old one.
void imageEffectReplace(ImageEffectChain& chain, RenderTargetTexture* old, RenderTargetTexture* fresh) {
    if (chain.sceneTarget == old) {
        chain.sceneTarget = fresh;
    }
    if (chain.secondTarget == old) {
        chain.secondTarget = fresh;
    }
}

} // namespace

// A null component or one without an entity gives -1, which addEffect sorts ahead of components
// that have a position.
int32_t componentIndexInEntity(const Component* component) {
    Entity* entity = component != nullptr ? component->getEntity() : nullptr;
    return entity != nullptr ? entity->indexOfComponent(component) : -1;
}

bool isImageEffectRunning() {
    return g_imageEffectRun.running;
}

// ---- the lists ----

void ImageEffectChain::addEffect(const ImageEffectEntry& entry) {
    DynamicArray<ImageEffectEntry>& list = entry.opaqueStage ? opaqueEffects : finalEffects;
    const int32_t k = componentIndexInEntity(entry.object);
    size_t position = 0;
    // Searching from the back finds the end of a group of equal indices. With indices 0, 2, 2, 5
    // and a new index 2, the 5 is passed over, the second 2 matches at i = 3, and the entry goes
    // to position 3. When nothing matches, the position stays 0. Indices are looked up at each
    // call and not stored, so existing entries are not sorted again here.
    for (size_t i = list.size(); i > 0; --i) {
        if (componentIndexInEntity(list[i - 1].object) <= k) {
            position = i;
            break;
        }
    }
    // Growing the list first makes room for the shift. The pushed copy is overwritten unless the
    // entry belongs at the end, where the shift does nothing and the last assignment rewrites the
    // same value.
    list.pushBack(entry);
    for (size_t i = list.size() - 1; i > position; --i) {
        list[i] = list[i - 1];
    }
    list[position] = entry;
}

void ImageEffectChain::removeEffect(Component* object, ImageEffectCallback callback) {
    // The caller does not say which stage the effect was added to, so both lists are searched.
    for (DynamicArray<ImageEffectEntry>* list : {&opaqueEffects, &finalEffects}) {
        // Compacts in place: kept never runs ahead of i, so an entry is read before its slot is
        // overwritten. From A, B, A, C, removing A moves B to 0 and C to 1, and the resize drops
        // the two slots left over.
        size_t kept = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            const ImageEffectEntry& entry = (*list)[i];
            if (entry.object == object && entry.callback == callback) {
                continue;
            }
            (*list)[kept++] = entry;
        }
        list->resize(kept);
    }
}

void ImageEffectChain::releaseTargets() {
    imageEffectRelease(sceneTarget);
    // If both fields hold the same target it may go back to the pool only once. The result target
    // is merely cleared, because the chain does not own it separately.
    if (secondTarget != sceneTarget) {
        imageEffectRelease(secondTarget);
    }
    sceneTarget = nullptr;
    secondTarget = nullptr;
    resultTarget = nullptr;
}

// Frees the lists only; targets still lent are the business of releaseTargets().
void ImageEffectChain::freeStorage() {
    opaqueEffects.freeStorage();
    finalEffects.freeStorage();
}

// ---- preparing and running ----

void ImageEffectChain::prepare(bool usesIntermediate, bool highDynamicRange, int32_t antiAliasing) {
    if (isEmpty() && !usesIntermediate) {
        return;
    }
    if (!imageEffectTargetsUsable()) {
        if (!g_imageEffectSupportReported) {
            g_imageEffectSupportReported = true;
            VIREO_REPORT_ERROR("Image effects need render textures, which this device does not offer: the "
                               "camera renders without them");
        }
        return;
    }
    // Targets a failed render left behind go back first.
    releaseTargets();
    // Only the scene target gets a depth buffer, as the camera draws the scene into it; the second
    // target receives finished images from the opaque stage.
    sceneTarget = imageEffectTemporary(highDynamicRange, 2, antiAliasing);
    // The second target holds what the opaque stage leaves behind, so a single opaque effect that
    // lowers the range is enough to make it an ordinary target, wherever that effect stands in the
    // list.
    bool secondHighRange = highDynamicRange;
    for (const ImageEffectEntry& entry : opaqueEffects) {
        if (entry.producesLowRange) {
            secondHighRange = false;
        }
    }
    secondTarget = imageEffectTemporary(secondHighRange, 0, antiAliasing);
}

// Answers where the image is after the opaque stage and must agree with the redirection in run().
// Without opaque effects nothing moved the image, so it is still in the scene target. With them it
// is in the second target if an intermediate target is used, or if there are final effects and the
// camera does not render direct.
RenderTargetTexture* ImageEffectChain::selectRenderTarget(bool usesIntermediate, bool rendersDirect) const {
    if (opaqueEffects.empty()) {
        return sceneTarget;
    }
    if (finalEffects.empty() && !usesIntermediate) {
        return sceneTarget;
    }
    if (rendersDirect && !usesIntermediate) {
        return sceneTarget;
    }
    return secondTarget;
}

// With three effects and source S, the first writes a temporary T, the second reads T and writes
// S, and the third reads S and writes finalTarget. A single effect goes straight from S to
// finalTarget and needs no temporary.
void ImageEffectChain::run(RenderTargetTexture* finalTarget, bool usesIntermediate, bool opaqueStage,
                           bool rendersDirect, bool highDynamicRange) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || !imageEffectTargetsUsable()) {
        return;
    }
    // Stays true while the image passed along is still high range; it picks the format of the
    // temporaries lent from here on.
    bool pending = highDynamicRange;
    // The default answer when the stage neither runs an effect nor copies: the image is still in
    // the target that was active on entry.
    resultTarget = getActiveRenderTarget();
    RenderTargetTexture* source = nullptr;
    if (opaqueStage) {
        source = sceneTarget;
        // The same condition as in selectRenderTarget(). When it holds, the caller's finalTarget
        // is ignored, because later work still has to read the image from the second target.
        if ((!finalEffects.empty() && !rendersDirect) || usesIntermediate) {
            finalTarget = secondTarget;
        }
    } else {
        source = selectRenderTarget(usesIntermediate, rendersDirect);
    }
    // A callback may render another camera and so start a run of its own. The flag is cleared here
    // so that the outer effect's value does not apply between the inner effects.
    const ImageEffectRunState saved = g_imageEffectRun;
    g_imageEffectRun.running = false;
    g_imageEffectRun.currentSource = source;
    g_imageEffectRun.currentFinal = finalTarget;

    // The callbacks may change the list (an effect removing itself): run over a copy.
    const DynamicArray<ImageEffectEntry>& list = opaqueStage ? opaqueEffects : finalEffects;
    DynamicArray<ImageEffectEntry> entries(kMemLabelTemp);
    entries.reserve(list.size());
    for (const ImageEffectEntry& entry : list) {
        entries.pushBack(entry);
    }
    const size_t n = entries.size();
    RenderTargetTexture* spare = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const ImageEffectEntry& entry = entries[i];
        RenderTargetTexture* destination = finalTarget;
        if (i + 1 < n) {
            if (entry.producesLowRange && pending) {
                pending = false;
                // This effect is the first to write ordinary range, yet the spare still has the
                // high-range format. The chain's fields are pointed at the replacement before the
                // old target is released, so they do not keep a target that is back in the pool.
                if (spare != nullptr) {
                    RenderTargetTexture* fresh = imageEffectTemporary(false, 0, 1);
                    imageEffectReplace(*this, spare, fresh);
                    imageEffectRelease(spare);
                    spare = fresh;
                }
            }
            if (spare == nullptr) {
                spare = imageEffectTemporary(pending, 0, 1);
            }
            destination = spare;
        }
        // Set before the discard so that imageEffectSurfacesOf resolves the same surfaces for the
        // discard as for the effect's own drawing, including a depth borrowed from the source.
        g_imageEffectRun.running = true;
        imageEffectDiscardDestination(*device, destination, source);
        if (entry.callback != nullptr) {
            entry.callback(entry.object, source, destination);
        }
        g_imageEffectRun.running = false;
        // The high-range source must not become the next spare, since later effects write ordinary
        // targets. Setting it to null makes the next effect that needs a spare lend an ordinary
        // one. If the last effect is the first to lower the range, pending is still true and the
        // source is kept.
        if (entry.producesLowRange && highDynamicRange && !pending && source != nullptr) {
            imageEffectForget(*this, source);
            imageEffectRelease(source);
            source = nullptr;
        }
        // The source is about to serve as a destination, so its mark is set back to upright in
        // case the effect changed it.
        if (source != nullptr) {
            source->flipTexelHeight(false);
        }
        spare = source;
        source = destination;
    }
    bool copied = false;
    // Without final effects nothing has moved the image out of the intermediate target, so it is
    // copied here. In the opaque stage, or without an intermediate target, an empty list leaves
    // everything where it is.
    if (!opaqueStage && usesIntermediate && n == 0) {
        blitDefault(source, finalTarget);
        copied = true;
    }
    if (n > 0 || copied) {
        resultTarget = finalTarget;
    }
    // The temporaries of the run go back; the chain's own targets and the final target stay.
    const auto lentByThisRun = [&](RenderTargetTexture* target) {
        return target != nullptr && target != sceneTarget && target != secondTarget && target != finalTarget;
    };
    if (lentByThisRun(spare)) {
        imageEffectRelease(spare);
    }
    if (source != spare && lentByThisRun(source)) {
        imageEffectRelease(source);
    }
    // After the opaque stage the chain's targets stay lent, as the final stage reads from them.
    if (!opaqueStage) {
        // The second target goes back to the pool just below, so the result may not go on naming
        // it.
        if (resultTarget == secondTarget) {
            resultTarget = nullptr;
        }
        imageEffectRelease(sceneTarget);
        if (secondTarget != sceneTarget) {
            imageEffectRelease(secondTarget);
        }
        sceneTarget = nullptr;
        secondTarget = nullptr;
    }
    entries.freeStorage();
    // Blits inside the callbacks may have left sRGB writing on; code after the run starts with it
    // off.
    device->setSRGBWrite(false);
    g_imageEffectRun = saved;
}

// ---- blits ----

namespace {

// Opens a device frame for the blit when none is open; false when the device cannot draw.
struct BlitFrame {
    bool opened = false;
    bool valid = true;
};

// A frame that is already open belongs to the caller: it is neither checked nor closed here. Only
// a frame opened here is tested for a usable device.
BlitFrame blitBeginFrame(GraphicsDevice& device) {
    BlitFrame frame;
    if (device.inFrame == 0) {
        device.beginFrame();
        frame.opened = true;
        frame.valid = device.isValidState();
    }
    return frame;
}

void blitEndFrame(GraphicsDevice& device, const BlitFrame& frame) {
    // Needed on the failure path too, because beginFrame() has already been called when the device
    // turns out to be unusable.
    if (frame.opened) {
        device.endFrame();
    }
}

void blitActivateDestination(GraphicsDevice& device, RenderTargetTexture* destination, bool setTarget) {
    // Read before the switch, since it describes the outgoing target. A multisampled one forces
    // the change of target even when the caller passed setTarget as false.
    const uint32_t flags = isAntiAliasedTarget(getActiveRenderTarget()) ? 2u : 0u;
    if (flags != 2 && !setTarget) {
        return;
    }
    ImageEffectSurfaces surfaces = imageEffectSurfacesOf(device, destination);
    RenderTargetTexture* owners[1] = {destination};
    setRenderTargetsInternal(1, &surfaces.color, surfaces.depth, owners, 0, -1, flags);
    const bool linear = getActiveColorSpace() == 1;
    // The device encodes to sRGB only in the linear colour space. A texture must also be an sRGB
    // one, while the back buffer has no such flag to consult and follows the colour space alone.
    if (destination != nullptr) {
        device.setSRGBWrite(destination->sRGB != 0 && linear);
    } else {
        device.setSRGBWrite(linear);
    }
}

// The defaults draw the whole image upright, which is also what a null source gets.
struct BlitTexCoordScale {
    bool flip = false;
    float u = 1.0f;
    float v = 1.0f;
};

// Binds the source as the material's main texture; the image is flipped when its texel height is
// negative, and a texture whose image fills only part of its storage scales the coordinates.
BlitTexCoordScale blitBindSource(Texture* source, Material& material) {
    BlitTexCoordScale scale;
    if (source == nullptr) {
        return scale;
    }
    const int32_t mainTexture = NameId(kBlitSourceProperty).id;
    // A material without the property keeps its own textures; the flip and the scale are still
    // taken from the source.
    if (material.hasProperty(mainTexture)) {
        material.setTexture(mainTexture, source);
    }
    scale.flip = source->texelSize.y < 0.0f;
    if (source->usageMode == kTextureUsageUnscaled) {
        scale.u = source->uvScale.x;
        scale.v = source->uvScale.y;
    }
    return scale;
}

} // namespace

void drawFullScreenQuad(GraphicsDevice& device, bool flipVertically, float uScale, float vScale) {
    drawImmediateQuad(device, flipVertically, uScale, vScale, kBlitQuadDepth);
}

void blitWithMaterial(Texture* source, RenderTargetTexture* destination, Material* material, int32_t pass,
                      bool setTarget) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || material == nullptr) {
        return;
    }
    const BlitFrame frame = blitBeginFrame(*device);
    if (!frame.valid) {
        blitEndFrame(*device, frame);
        return;
    }
    blitActivateDestination(*device, destination, setTarget);
    const BlitTexCoordScale scale = blitBindSource(source, *material);
    // The caller's matrices are saved before the projection is replaced, and restored once the
    // quads are drawn, so a blit in the middle of a camera's render does not disturb it. The
    // quad's depth of 0.1 lies between the projection's limits of -1 and 100.
    DeviceMatrixSaver matrices(*device);
    setNormalizedOrthoOnDevice(-1.0f, kBlitOrthoFar, false, *device);
    const int32_t count = material->getPassCount();
    // The value -1 has to be tested before the range check, which rejects negatives. For a
    // material with two passes, -1 draws passes 0 and 1, 1 draws only the second, and 2 is
    // reported. The report does not return early, so the matrices and the frame are still put
    // back.
    if (pass == -1) {
        for (int32_t p = 0; p < count; ++p) {
            material->applyPass(p, 0, true);
            drawFullScreenQuad(*device, scale.flip, scale.u, scale.v);
        }
    } else if (pass < 0 || pass >= count) {
        VIREO_REPORT("A blit asked for a pass the material does not have", kDiagnosticError,
                     material->getInstanceId());
    } else {
        material->applyPass(pass, 0, true);
        drawFullScreenQuad(*device, scale.flip, scale.u, scale.v);
    }
    matrices.restore();
    blitEndFrame(*device, frame);
}

void blitMultiTap(Texture* source, RenderTargetTexture* destination, Material* material,
                  const Vector2* offsets, int32_t offsetCount) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || material == nullptr) {
        return;
    }
    // Checked before a frame is opened or a target bound, so a rejected call leaves the device
    // untouched. A null offsets pointer is accepted only with a count of 0.
    if (offsetCount < 0 || offsetCount > kImageEffectMaxTaps || (offsetCount > 0 && offsets == nullptr)) {
        VIREO_REPORT("A multi-tap blit takes between 0 and 8 offsets", kDiagnosticError,
                     material->getInstanceId());
        return;
    }
    const BlitFrame frame = blitBeginFrame(*device);
    if (!frame.valid) {
        blitEndFrame(*device, frame);
        return;
    }
    blitActivateDestination(*device, destination, true);
    const BlitTexCoordScale scale = blitBindSource(source, *material);
    DeviceMatrixSaver matrices(*device);
    setNormalizedOrthoOnDevice(-1.0f, kBlitOrthoFar, false, *device);
    // Converts offsets from texels to texture coordinates: for a width of 256, an offset of 1.5
    // moves u by about 0.0059. A missing or zero-sized source gives a step of 0, which avoids the
    // division and puts all taps on the same point.
    const float ou =
        source != nullptr && source->getWidth() > 0 ? 1.0f / static_cast<float>(source->getWidth()) : 0.0f;
    const float ov =
        source != nullptr && source->getHeight() > 0 ? 1.0f / static_cast<float>(source->getHeight()) : 0.0f;
    // Flipping swaps v between the top and bottom corners, so the vertical offset changes sign
    // with it and a tap still moves the same way within the image. For a height of 100, an offset
    // of 2 and the corner at y = 1, v is 1.02 upright and -0.02 flipped.
    const float sign = scale.flip ? -1.0f : 1.0f;
    const float vTop = scale.flip ? 1.0f : 0.0f;
    const float vBottom = scale.flip ? 0.0f : 1.0f;
    // Each row holds x, y, u and v of one corner, in order around the quad.
    const float corners[4][4] = {{0.0f, 0.0f, 0.0f, vTop},
                                 {0.0f, 1.0f, 0.0f, vBottom},
                                 {1.0f, 1.0f, 1.0f, vBottom},
                                 {1.0f, 0.0f, 1.0f, vTop}};
    const int32_t offsetName = NameId(kMultiTapOffsetProperty).id;
    for (int32_t p = 0; p < material->getPassCount(); ++p) {
        const Vector2 first = offsetCount > 0 ? offsets[0] : Vector2{0.0f, 0.0f};
        // Set before applyPass so that the pass is applied with the value. It is the same for each
        // pass, and zero in x and y when there are no offsets.
        material->setColor(offsetName, ColorRGBA{first.x, first.y, 0.0f, scale.flip ? 1.0f : 0.0f});
        material->applyPass(p, 0, true);
        device->immediateBegin(kTopologyQuads);
        device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const auto& corner : corners) {
            // Coordinates go in before the position, because in immediate mode the vertex call
            // takes the values current at that moment.
            for (int32_t unit = 0; unit < offsetCount; ++unit) {
                device->immediateTexCoord(unit, corner[2] + ou * offsets[unit].x,
                                          corner[3] + ov * sign * offsets[unit].y, 0.0f);
            }
            device->immediateVertex(corner[0], corner[1], kBlitQuadDepth);
        }
        device->immediateEnd();
    }
    matrices.restore();
    blitEndFrame(*device, frame);
}

void blitDefault(Texture* source, RenderTargetTexture* destination) {
    Object* kept = ObjectReference::resolveChecked(g_defaultBlitMaterialId, Material::kClassId);
    Material* material = static_cast<Material*>(kept);
    if (material == nullptr) {
        // A copy shader the game's resources bring is taken first, else the one built into the program.
        Shader* shader = findShaderByNameForMaterials(kDefaultBlitShaderName);
        material = shader != nullptr
                       ? Material::createForShader(shader, kDefaultMaterialFlags)
                       : Material::createFromShaderSource(getImageCopyShaderSource(), kDefaultMaterialFlags);
        // The stored id is left as it was, so the next call tries again and reports again if it
        // still fails.
        if (material == nullptr) {
            VIREO_REPORT_ERROR("The built-in image copy shader is missing: the image is not copied");
            return;
        }
        g_defaultBlitMaterialId = material != nullptr ? material->getInstanceId() : 0;
    }
    blitWithMaterial(source, destination, material, -1, true);
}

// Only the id is dropped; the material itself is not destroyed here. Called from inside an effect,
// this would clear the running flag for the rest of that callback, so it belongs outside a run.
void resetImageEffectState() {
    g_defaultBlitMaterialId = 0;
    g_imageEffectSupportReported = false;
    g_imageEffectRun = ImageEffectRunState();
}

} // namespace vireo
