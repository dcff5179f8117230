/*
 * Supplies the steps for shadows gathered in screen space: capability and quality checks, the
 * sorted list of receivers to draw, the choice of depth buffer and clear flags, and the blur of
 * the gathered result. Receivers are filtered from the render queue by whether their shader has a
 * gathering pass, then ordered by material and by a packed sort word. The blur takes over its
 * input target and returns the one the caller should go on with, which is the input itself when
 * blurring is not possible. The enable switch, the blur material ids and the rating callback are
 * process-wide state.
 */
#include "render/lighting/ScreenSpaceShadows.h"

#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/BuiltinShaderSources.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/CameraCulling.h"
#include "render/ImageEffectChain.h"
#include "render/Renderer.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>

namespace vireo {

namespace {

bool g_screenSpaceShadows = false;
// The blur materials (standard and high-quality), made on first use and kept for the life of the process.
int32_t g_shadowBlurMaterialIds[2] = {0, 0};
// Optional callback; while it is null the blur treats the GPU as unknown.
ShadowBlurGpuRating g_shadowBlurGpuRating = nullptr;

// The blur's eight taps, a unit step from the pixel: the four axes and the four diagonals.
constexpr float kShadowBlurTaps[8][2] = {{1.0f, 0.0f},        {-1.0f, 0.0f},       {0.0f, 1.0f},
                                         {0.0f, -1.0f},       {0.7071f, 0.7071f},  {-0.7071f, 0.7071f},
                                         {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
// Entry n is the shader property that receives tap n of kShadowBlurTaps, so both tables must keep
// the same order and length.
constexpr const char* kShadowBlurOffsetNames[8] = {
    "_ShadowBlurOffset0", "_ShadowBlurOffset1", "_ShadowBlurOffset2", "_ShadowBlurOffset3",
    "_ShadowBlurOffset4", "_ShadowBlurOffset5", "_ShadowBlurOffset6", "_ShadowBlurOffset7"};

constexpr char kShadowBlurParamsName[] = "_ShadowBlurParams";

// The least shader level shadows are drawn with.
constexpr int32_t kShadowLeastShaderLevel = 20;
// The quality level's shadows setting from which soft shadows are allowed.
constexpr int32_t kSoftShadowQuality = 2;

// Whether the item's shader has a shadow-gathering pass in the alternative it draws with.
bool receiverGathers(const RenderQueueItem& item) {
    if (item.shader == nullptr || item.material == nullptr) {
        return false;
    }
    // A negative sub-shader index means the item has no choice of its own, so the shader's active
    // alternative is used.
    const int32_t alternative =
        item.subShaderIndex >= 0 ? item.subShaderIndex : item.shader->getActiveAlternativeIndex();
    return item.shader->getLightMode9Pass(alternative) != nullptr;
}

// Packs the order within one material into 32 bits: mesh key in bits 16 to 31, transform kind in
// bits 14 and 15, depth in the low 14. Mesh key 5 with transform kind 1 gives 0x54000 plus the
// depth. Renderers sharing a mesh and transform kind thus end up adjacent, with smaller depths
// first.
uint32_t receiverSortWord(RendererInterface& renderer, const CenterExtentBox& bounds,
                          const Matrix4x4& worldToClip) {
    Vector3 clip{0.0f, 0.0f, 0.0f};
    // A centre that cannot be projected counts as depth 0, and the clamp keeps the float from
    // being negative when it is converted to unsigned.
    const float depth =
        worldToClip.perspectiveMultiplyPoint(bounds.center, clip) ? std::clamp(clip.z, 0.0f, 1.0f) : 0.0f;
    const uint32_t meshKey = static_cast<uint32_t>(renderer.getBatchKey()) & 0xFFFFu;
    const uint32_t batchState = static_cast<uint32_t>(renderer.transformKind) & 3u;
    // The mask stops a large scaled depth from spilling into the transform bits.
    return (meshKey << 16) | (batchState << 14) |
           (static_cast<uint32_t>(depth * kShadowReceiverDepthScale) & 0x3FFFu);
}

// The blur material of that quality, made on first use and again when the kept one no longer exists (a
// world that ended took it); null when its shader cannot be made.
Material* shadowBlurMaterial(bool highQuality) {
    // A reference into the table, so the assignment further down updates the kept id for this
    // quality.
    int32_t& kept = g_shadowBlurMaterialIds[highQuality ? 1 : 0];
    if (Object* material = ObjectReference::resolveChecked(kept, Material::kClassId)) {
        return static_cast<Material*>(material);
    }
    Material* material = Material::createFromShaderSource(
        highQuality ? getFineShadowBlurShaderSource() : getShadowBlurShaderSource(), kDefaultMaterialFlags);
    // A failed creation stores 0, so no stale id stays behind.
    kept = material != nullptr ? material->getInstanceId() : 0;
    return material;
}

bool shadowBlurShaderSupported(Material* material) {
    Shader* shader = material != nullptr ? material->getShaderOrDefault() : nullptr;
    return shader != nullptr && shader->isSupported();
}

} // namespace

bool areScreenSpaceShadowsEnabled() {
    return g_screenSpaceShadows;
}

void setScreenSpaceShadowsEnabled(bool enabled) {
    g_screenSpaceShadows = enabled;
}

// All four capabilities are needed together; a shader level of exactly 20 is enough.
bool areShadowsSupported() {
    const GraphicsCaps& caps = getGraphicsCaps();
    return caps.hasRenderTextures != 0 && caps.shaderLevel >= kShadowLeastShaderLevel &&
           caps.hasDepthTextures != 0 && caps.hasRenderToCubeMap != 0;
}

// With no quality levels or no current level the answer is no. The range must exceed the least
// distance; being equal to it is not enough.
bool areSoftShadowsAllowed() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr && level->shadowQuality >= kSoftShadowQuality &&
           level->shadowRange > kSoftShadowLeastDistance;
}

// Replaces the contents of out and returns its new count. The records keep raw renderer pointers
// and indices into items, so they are valid only while items keeps its order and the renderers
// live.
int32_t sortShadowReceivers(const DrawRecordArray& items, const DynamicArray<int32_t>& receivers,
                            const Matrix4x4& worldToClip, DynamicArray<ShadowReceiverRecord>& out) {
    out.clear();
    for (const int32_t index : receivers) {
        // Indices outside the queue are skipped rather than treated as errors.
        if (index < 0 || static_cast<size_t>(index) >= items.size()) {
            continue;
        }
        const RenderQueueItem& item = items[static_cast<size_t>(index)];
        if (!receiverGathers(item)) {
            continue;
        }
        // Items that get this far must have a node with a renderer, as neither pointer is checked.
        RendererInterface& renderer = *item.node->renderer;
        ShadowReceiverRecord record;
        record.sortWord = receiverSortWord(renderer, renderer.getWorldBounds(), worldToClip);
        record.materialKey = item.material->stateKey;
        record.itemIndex = index;
        record.renderer = &renderer;
        out.pushBack(record);
    }
    // Material comes first so that receivers sharing it can be drawn together; the sort word
    // decides within a material. The sort is not stable, so records equal in both keys may come
    // out in either order.
    std::sort(out.begin(), out.end(), [](const ShadowReceiverRecord& a, const ShadowReceiverRecord& b) {
        return a.materialKey != b.materialKey ? a.materialKey < b.materialKey : a.sortWord < b.sortWord;
    });
    return static_cast<int32_t>(out.size());
}

// Sharing the camera's depth needs a target that has depth, is not multisampled and matches the
// requested size exactly.
bool canGatherAgainstCameraDepth(RenderTargetTexture* cameraTarget, int32_t width, int32_t height) {
    if (cameraTarget == nullptr || cameraTarget->depthKind == 0 || cameraTarget->antiAliasing > 1 ||
        cameraTarget->width != width || cameraTarget->height != height) {
        return false;
    }
    // The target is created before its depth surface is looked at, because the surface may not
    // exist until then.
    return RenderTargetTexture::ensureCreated(cameraTarget) != nullptr &&
           cameraTarget->depthSurface != nullptr;
}

// When the camera's depth is reused, clearing it would destroy what the shadows are gathered
// against, so just the colour is cleared. If the range clears first, or the depth is not the
// camera's, all three buffers are cleared.
uint32_t screenSpaceShadowClearFlags(bool cameraDepth, bool rangeClearsFirst) {
    return cameraDepth && !rangeClearsFirst ? kRenderClearColor
                                            : kRenderClearColor | kRenderClearDepth | kRenderClearStencil;
}

void setShadowBlurGpuRating(ShadowBlurGpuRating rating) {
    g_shadowBlurGpuRating = rating;
}

// An unknown GPU is given the fine blur as long as its material exists and is supported. softness
// is changed only when fine is chosen, so the caller must read it after this call.
bool chooseFineShadowBlur(bool fineAvailable, bool fineSupported, int32_t gpuRating, float& softness) {
    const bool fine = fineAvailable && fineSupported &&
                      (gpuRating >= kShadowBlurFineGpuRating || gpuRating == kShadowBlurUnknownGpu);
    if (fine) {
        softness *= kShadowBlurFineSoftnessFactor;
    }
    return fine;
}

// Both sides are multiplied together, so the scale follows the screen's area: doubling width and
// height quadruples it before the clamp. It never falls below 1.
float shadowBlurRadiusScale(float screenWidth, float screenHeight) {
    return std::clamp(screenWidth * kShadowBlurScreenFactor * screenHeight * kShadowBlurScreenFactor, 1.0f,
                      kShadowBlurMaxStep);
}

// On success the input goes back to the pool and the caller owns the returned target instead. On
// each early exit the input is returned unreleased, so the caller always has exactly one target to
// release, unless it passed null.
RenderTargetTexture* blurScreenSpaceShadows(RenderTargetTexture* input, float cameraFar, float softness,
                                            float softnessFade) {
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (input == nullptr || device == nullptr || pool == nullptr) {
        return input;
    }
    static const int32_t paramsName = NameId(kShadowBlurParamsName).id;
    // A missing or negative far distance becomes 1, which keeps the divisions below finite.
    const float far = cameraFar > 0.0f ? cameraFar : 1.0f;
    getGlobalPropertySheet().setVectorComponents(paramsName, kShadowBlurDepthTolerance / far,
                                                 kShadowBlurFadeFactor * softnessFade / far, 0.0f, 0.0f);
    input->setFilterMode(0);
    Material* fine = shadowBlurMaterial(true);
    const int32_t rating = g_shadowBlurGpuRating != nullptr ? g_shadowBlurGpuRating() : kShadowBlurUnknownGpu;
    // Adjusts the local softness as a side effect, so it has to come before the step is computed.
    const bool useFine =
        chooseFineShadowBlur(fine != nullptr, shadowBlurShaderSupported(fine), rating, softness);
    Material* material = useFine ? fine : shadowBlurMaterial(false);
    // Without a blur material the shadow stays as it was gathered.
    if (material == nullptr) {
        return input;
    }
    RenderTargetTexture* output =
        pool->getTemporary(input->width, input->height, 0, kRenderTargetFormatColor, 0, 1, 1);
    if (output == nullptr) {
        return input;
    }
    output->setFilterMode(0);
    float screenWidth = static_cast<float>(input->width);
    float screenHeight = static_cast<float>(input->height);
    // The window size sets how wide the blur is, while the input's own size below turns that width
    // into texture coordinates.
    if (const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        screenWidth = registry->windowRect.width;
        screenHeight = registry->windowRect.height;
    }
    const float step = shadowBlurRadiusScale(screenWidth, screenHeight) * softness;
    // A step of 2 on a 1000 by 500 input gives 0.002 across and 0.004 down, which is two texels
    // either way.
    const float stepX = step / static_cast<float>(input->width);
    const float stepY = step / static_cast<float>(input->height);
    for (int32_t tap = 0; tap < 8; ++tap) {
        material->setColor(
            NameId(kShadowBlurOffsetNames[tap]).id,
            ColorRGBA{stepX * kShadowBlurTaps[tap][0], stepY * kShadowBlurTaps[tap][1], 0.0f, 0.0f});
    }
    material->setTexture(NameId("_ShadowBlurInput").id, input);
    // Shadow values are data rather than colours, so they are written without sRGB encoding; the
    // earlier state is put back after the blit.
    const bool sRGBWrite = device->getSRGBWrite();
    device->setSRGBWrite(false);
    blitWithMaterial(nullptr, output, material, 0, true);
    device->setSRGBWrite(sRGBWrite);
    // Released only after the blit has read from it; earlier, the pool could hand the same target
    // out again.
    pool->releaseTemporary(input);
    return output;
}

} // namespace vireo
