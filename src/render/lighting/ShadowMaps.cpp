/*
 * Renders the shadow map of one light for one camera and publishes what receiving passes need to
 * read it. renderLightShadowMap picks a path by light type; each path culls and collects casters,
 * takes a pooled map, draws the casters with the light's matrices and fills a ShadowMapResult.
 * setShadowReceiverConstants then copies that result into the global property sheet and the
 * built-in shader values. The paths share the global shader keywords, the device's shadow state
 * and two module switches that affect the map's format and filter. On success the map stays taken
 * from the pool and belongs to the result; on failure the result is empty or must not be used.
 */
#include "render/lighting/ShadowMaps.h"

#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture.h"
#include "gfx/textures/TextureSettings.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/RenderBatch.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/RendererScene.h"
#include "render/lighting/ScreenSpaceShadows.h"
#include "render/lighting/ShadowSplits.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The point light's position and 1 / range, read by the caster and the receiving passes.
constexpr char kShadowLightPositionName[] = "_ShadowLightPosition";
constexpr char kShadowProjectionParamsName[] = "_ShadowProjectionParams";

// Indexed by keyword kind in shadowKeywordIndex, so the order of the names has to follow the
// values of the kShadowKeyword constants; a swapped pair would switch the wrong shader variants.
constexpr const char* kShadowKeywordNames[kShadowKeywordCount] = {
    kShadowKeywordSoftName,  kShadowKeywordSplitSpheresName, kShadowKeywordScreenName, kShadowKeywordCubeName,
    kShadowKeywordDepthName, kShadowKeywordNativeName,       kShadowKeywordExtraName,
};

// The split state of the light around the camera: the split count (the quality level's for a
// perspective camera with screen-space shadows, else 1), the boundaries, spheres reset to none.
void shadowSetupSplitState(const Light& light, ShadowRenderContext& state) {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    // The light's setting counts upwards in quality while the shift counts halvings: setting 3
    // gives shift 0 (full size), setting 0 gives shift 3 (an eighth of the side). Settings outside
    // 0..3 are clamped first, so the shift is never negative.
    state.resolutionShift = 3 - std::clamp(light.getShadowResolution(), 0, 3);
    state.fitMode = level != nullptr ? level->shadowFitMode : kShadowFitSplitSpheres;
    const Camera* camera = state.culling.camera;
    state.sphereFactor = camera != nullptr ? computeShadowSphereFactor(camera->fieldOfView) : 0.0f;
    // Only a shadow gathered on the screen is split: the receivers then read one texture.
    const bool perspective = camera != nullptr && !camera->orthographic;
    state.splitCount =
        perspective && level != nullptr && areScreenSpaceShadowsEnabled() ? level->shadowSplitCount : 1;
    // shadowSplitTiles knows layouts for 1, 2 and 4 splits, so another count from the quality
    // level, such as 3, falls back to a single split before distances are computed for it.
    if (state.splitCount != 2 && state.splitCount != 4) {
        state.splitCount = 1;
    }
    // Needs the near clip and shadow distance of the culling record, so the record has to be
    // filled before this function runs. The extension that follows works on the arrays written
    // here and cannot come first.
    computeShadowSplitDistances(state.culling.nearClip, state.culling.shadowDistance, state.splitCount,
                                state.splitDistances, state.splitFractions);
    extendShadowSplitDistances(state.splitCount, state.splitDistances, state.splitFractions);
    for (Vector4& sphere : state.splitSpheres) {
        // The w component is the place of the squared radius. No real sphere has a negative one,
        // so receivers can tell an unset sphere from a very small one.
        sphere = {0.0f, 0.0f, 0.0f, -kShadowInfinity};
    }
}

// The camera's culling record: the culled set's when it has one, else computed from the camera.
void shadowCameraCulling(CameraRenderContext& context, CameraCullingParameters& out) {
    // The culled set's record is preferred, so shadows use the same planes and distances the
    // camera was culled with. The other branch dereferences the camera, which is why the three map
    // renderers reject a context without one before they come here.
    if (context.visibleSet != nullptr && context.visibleSet->shadowCulling != nullptr) {
        out = *context.visibleSet->shadowCulling;
    } else {
        computeCameraCullingParameters(*context.camera, context.camera->getPosition(), nullptr, -1, false,
                                       nullptr, out);
    }
}

// Whether a renderer on layer may cast a shadow at all: it casts shadows, its layer is in both culling
// masks, and its bounds lie within the layer's cull distance of the camera (from its position when layers
// are culled by sphere, else along its view direction).
bool isShadowCasterCandidate(const RendererInterface& renderer, int32_t layer, const CenterExtentBox& bounds,
                             uint32_t layerMask, const CameraCullingParameters& culling) {
    // The range test on the layer stands before the shift, because shifting by a negative amount
    // or by the full width of the mask is undefined.
    if (renderer.castShadows == 0 || layer < 0 || layer >= kLayerCount || (layerMask & (1u << layer)) == 0) {
        return false;
    }
    const float distance = culling.layerCullDistances[layer];
    // A distance of 0 means the layer has no limit, not that everything on it is culled.
    if (distance == 0.0f) {
        return true;
    }
    const Vector3 offset = bounds.center - culling.position;
    // The spherical test looks at the bounds' centre alone and ignores their size; both sides are
    // squared, which saves the root.
    if (culling.sphericalLayerCulling != 0) {
        return offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= distance * distance;
    }
    const Vector3& f = culling.forward;
    const float depth = offset.x * f.x + offset.y * f.y + offset.z * f.z;
    // Half the length of the box along the view direction, so the nearest part of the box is what
    // gets tested. With forward (0, 0, 1), an extent of 3 in z and a centre at depth 102, the
    // nearest depth is 99, and a limit of 100 keeps the renderer.
    const float reach = std::fabs(bounds.extent.x * f.x) + std::fabs(bounds.extent.y * f.y) +
                        std::fabs(bounds.extent.z * f.z);
    return depth - reach <= distance;
}

// A light's shadow state around the camera with its casters and their box.
struct ShadowCasterSet {
    // Holds together what one light's map needs while it is drawn. Each caster names a range of
    // positions in drawItems, so the two arrays must come from the same collectShadowCasters call,
    // and drawItems must not be reordered afterwards.
    ShadowRenderContext state;
    DynamicArray<ShadowCaster> casters{kMemLabelTemp};
    DynamicArray<ShadowCasterDrawItem> drawItems{kMemLabelTemp};
    MinMaxBox casterBox;
};

// The camera's culling record and the scene's shadow casters for the light (inside spotPlanes6 when
// given); false when there is none.
bool shadowFindCasters(CameraRenderContext& context, const Light& light, const Plane* spotPlanes6,
                       ShadowCasterSet& set) {
    // Comes first: the culling below reads the layer distances and shadow planes from this record,
    // and the collecting reads its view planes.
    shadowCameraCulling(context, set.state.culling);
    DynamicArray<RendererInterface*> culled(kMemLabelTemp);
    const CullingGroupInput* groups =
        context.visibleSet != nullptr ? context.visibleSet->parameters.groups : nullptr;
    const bool occlusion =
        context.visibleSet != nullptr && context.visibleSet->parameters.occlusionActive != 0;
    cullShadowCasters(light, set.state, groups, spotPlanes6, culled, occlusion);
    collectShadowCasters(set.state, culled, set.casterBox, set.casters, set.drawItems);
    // Tests the collected casters and not the culled renderers, since a renderer whose materials
    // have no caster pass survives culling but draws nothing.
    return !set.casters.empty();
}

// The side of a spot or point light's map from its screen rectangle and its shadow resolution.
int32_t shadowLocalMapSize(const Light& light, const Rect& screenRect,
                           const CameraCullingParameters& culling) {
    const GraphicsCaps& caps = getGraphicsCaps();
    const int32_t shift = 3 - std::clamp(light.getShadowResolution(), 0, 3);
    // The rectangle is in fractions of the screen and is turned into pixels by the callee: a width
    // of 0.5 on a 1920 pixel screen counts as 960.
    return computeShadowMapSize(light.type, screenRect.width, screenRect.height, culling.screenWidth,
                                culling.screenHeight, shift, caps.isHighEnd != 0, caps.maxTextureSize,
                                caps.maxCubeMapSize);
}

// A temporary map of width x height for the light (a cube for a point light) from the pool, its side halved
// into the memory budget, filtered as its format asks; null when the budget leaves no map or the pool has
// none.
RenderTargetTexture* shadowTakeMap(RenderTargetPool& pool, int32_t& width, int32_t& height,
                                   const Light& light) {
    // Width and height are references and may come back smaller than they went in. Callers must
    // derive viewports and tiles from the values after this call, not from the size they asked
    // for.
    const bool cube = light.type == kLightPoint;
    const int32_t dimension = cube ? kTextureDimensionCube : kTextureDimension2D;
    const int32_t format = shadowMapFormatFor(light.type);
    const int64_t memoryMB = isVideoMemoryKnown() ? static_cast<int64_t>(getVideoMemoryAmount())
                                                  : kShadowMapDefaultGraphicsMemoryMB;
    // The device's render-texture count is a 32-bit one; this layer reads no count of texture bytes.
    const int64_t renderTextureBytes =
        static_cast<int32_t>(std::min<int64_t>(getRenderTextureMemoryTotal(), INT32_MAX));
    if (!fitShadowMapToMemoryBudget(width, height, format, dimension, memoryMB, renderTextureBytes, 0)) {
        return nullptr;
    }
    RenderTargetTexture* map =
        pool.getTemporary(width, height, 1, format, cube ? kTemporaryTargetCube : 0, 1, 1);
    // The filter is set on each map taken, because a pooled texture may still carry the filter of
    // its last use.
    if (map != nullptr) {
        map->setFilterMode(shadowMapFilterFor(format, light.shadows.type));
    }
    return map;
}

// Makes face (-1: the whole 2D map) of the map active and clears it to the farthest depth (packed white).
void shadowClearMap(RenderTargetTexture* map, int32_t face) {
    RenderTargetTexture::setActive(map, 0, face, 0);
    // Colour and depth are cleared together because the map may hold its depth either in a colour
    // format or in a depth format. Pixels no caster covers then read as lit.
    clearRenderTarget(kRenderClearColor | kRenderClearDepth, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
}

// A temporary 2D map of width x height from the pool, active and cleared; null as shadowTakeMap.
RenderTargetTexture* shadowBeginMap(RenderTargetPool& pool, int32_t& width, int32_t& height,
                                    const Light& light) {
    RenderTargetTexture* map = shadowTakeMap(pool, width, height, light);
    if (map != nullptr) {
        shadowClearMap(map, -1);
    }
    return map;
}

bool g_shadowMapPointFilteringForced = false;
// Read both by shadowMapFormatFor and by setShadowKeywords. Changing it between drawing a spot
// light's map and setting the receivers' keywords would make the shader read the map as a format
// it does not have.
bool g_spotShadowsUsePlainDepth = false;
// One record for the whole module. Each map overwrites the bias or light position of the map
// before it, so the values hold for the map drawn last.
ShadowDeviceState g_shadowDeviceState;

} // namespace

bool areNativeShadowMapsEnabled() {
    const GraphicsCaps& caps = getGraphicsCaps();
    return caps.hasHardwareShadowMaps != 0 && caps.hasDepthTextures != 0 &&
           getRenderTargetCaps().hasShadowMaps != 0;
}

void setShadowMapPointFilteringForced(bool forced) {
    g_shadowMapPointFilteringForced = forced;
}

bool isShadowMapPointFilteringForced() {
    return g_shadowMapPointFilteringForced;
}

void setSpotShadowsUsePlainDepth(bool plain) {
    g_spotShadowsUsePlainDepth = plain;
}

bool doSpotShadowsUsePlainDepth() {
    return g_spotShadowsUsePlainDepth;
}

// Goes from the most capable format to the least: the native comparison format, then a plain depth
// texture, then depth packed into colour. A point light takes colour at once, because its cube
// holds distance over range and not projected depth.
int32_t shadowMapFormatFor(int32_t lightType) {
    if (lightType == kLightPoint) {
        return kRenderTargetFormatColor;
    }
    if (areNativeShadowMapsEnabled() && !(lightType == kLightSpot && g_spotShadowsUsePlainDepth)) {
        return kRenderTargetFormatShadowMap;
    }
    return getGraphicsCaps().hasDepthTextures != 0 ? kRenderTargetFormatDepth : kRenderTargetFormatColor;
}

int32_t shadowMapFilterFor(int32_t format, int32_t shadowType) {
    // Bilinear filtering suits the comparison format alone, where the hardware can blend the
    // results of comparisons. Blending plain or packed depths would invent depths between a caster
    // and what lies behind it, so these formats get point filtering whatever the light asks for.
    const bool filtered = format == kRenderTargetFormatShadowMap &&
                          (areScreenSpaceShadowsEnabled() || shadowType == kLightShadowsSoft) &&
                          !g_shadowMapPointFilteringForced;
    return filtered ? kTextureFilterBilinear : kTextureFilterPoint;
}

ShadowDeviceState& getShadowDeviceState() {
    return g_shadowDeviceState;
}

Vector4 directionalShadowBiasVector(float lightBias, const Matrix4x4& splitProjection) {
    // The projection's z scale turns a length along the light into depth units. A deeper split
    // volume has a smaller scale, so the same light bias becomes a smaller share of its depth
    // range and keeps its length in the world.
    return {lightBias * splitProjection.at(2, 2) * kShadowBiasProjectionFactor, 1.0f, 0.0f, 0.0f};
}

void setShadowProjectionParams(float nearPlane, float farPlane) {
    static const int32_t name = NameId(kShadowProjectionParamsName).id;
    // The near plane goes to y and the far plane to z; x and w are written as 0. The value is
    // global, so it has to be set again for each split or cube face before its casters are drawn.
    getGlobalPropertySheet().setVectorComponents(name, 0.0f, nearPlane, farPlane, 0.0f);
}

uint32_t shadowCasterSortWord(const RendererInterface& renderer, float depth) {
    // Written so that a depth that is not a number fails the first comparison and becomes 0, which
    // keeps the float-to-integer conversion below defined.
    const float clamped = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
    const uint32_t batchKey = static_cast<uint32_t>(renderer.getBatchKey()) & 0xFFFFu;
    const uint32_t kindBits = static_cast<uint32_t>(renderer.transformKind) & 3u;
    // Batch key 0x12, kind 1 and depth 0 give 0x00124000. The masks keep each part within its own
    // bits; without them a large key or depth would spill over and split or merge batches wrongly.
    return (batchKey << 16) | (kindBits << 14) |
           (static_cast<uint32_t>(clamped * kShadowCasterDepthScale) & 0x3FFFu);
}

void buildShadowCasterDrawList(int32_t splitIndex, const DynamicArray<ShadowCaster>& casters,
                               const DynamicArray<ShadowCasterDrawItem>& drawItems,
                               const Matrix4x4& cullViewProjection,
                               DynamicArray<ShadowCasterSortRecord>& out) {
    out.clear();
    for (size_t c = 0; c < casters.size(); ++c) {
        const ShadowCaster& caster = casters[c];
        // A caster outside this split adds no records, so a caster that reaches two splits is
        // sorted and drawn once in each of their lists.
        if ((caster.splitMask & (1u << splitIndex)) == 0) {
            continue;
        }
        Vector3 clip{0.0f, 0.0f, 0.0f};
        // The depth is that of the bounds' centre under the matrix passed in, which
        // drawShadowCasters takes from the camera and not from the light. A centre that cannot be
        // projected counts as depth 0; it is still drawn, just sorted with the nearest values.
        const float depth =
            cullViewProjection.perspectiveMultiplyPoint(caster.worldBounds.center, clip) ? clip.z : 0.0f;
        // Worked out once per caster and shared by its items, which then differ in their material
        // key alone.
        const uint32_t sortWord = shadowCasterSortWord(*caster.renderer, depth);
        for (int32_t i = caster.firstItem; i < caster.endItem; ++i) {
            const ShadowCasterDrawItem& item = drawItems[static_cast<size_t>(i)];
            ShadowCasterSortRecord record;
            record.sortWord = sortWord;
            // An item without a material sorts under key 0, so building the list never reads
            // through a null material.
            record.materialKey = item.material != nullptr ? item.material->stateKey : 0;
            record.casterIndex = static_cast<int32_t>(c);
            record.drawItemIndex = i;
            out.pushBack(record);
        }
    }
    // Material comes first so that items that can share a pass lie next to each other; batch key,
    // kind and depth order them within it. The sort is not stable: records equal in both words may
    // come out in either order, so nothing may rely on their sequence.
    std::sort(out.begin(), out.end(), [](const ShadowCasterSortRecord& a, const ShadowCasterSortRecord& b) {
        return a.materialKey != b.materialKey ? a.materialKey < b.materialKey : a.sortWord < b.sortWord;
    });
}

bool shadowCasterStartsNewPass(const ShadowCasterSortRecord& previous, uint32_t previousBlockHash,
                               const ShadowCasterSortRecord& next, uint32_t nextBlockHash) {
    // Shifting by 14 drops the depth bits. The words 0x00124000 and 0x00124FFF both become 0x49
    // and can share a pass, while a different batch key or kind starts a new one. The property
    // block hash is compared too, because the block is set once per pass and not once per item.
    return (previous.sortWord >> 14) != (next.sortWord >> 14) || previous.materialKey != next.materialKey ||
           previousBlockHash != nextBlockHash;
}

// Draws one split's casters into the target that is active. The caller has already set the target,
// viewport, view and projection matrices, projection parameters and keywords; this function adds
// the sorting, the pass changes and the batching.
void drawShadowCasters(int32_t splitIndex, const DynamicArray<ShadowCaster>& casters,
                       const DynamicArray<ShadowCasterDrawItem>& drawItems,
                       const ShadowRenderContext& context) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    DynamicArray<ShadowCasterSortRecord> records(kMemLabelTemp);
    buildShadowCasterDrawList(splitIndex, casters, drawItems, context.culling.cullViewProjection, records);
    Matrix4x4 view;
    Matrix4x4 world;
    view.setIdentity();
    world.setIdentity();
    // Kept as copies, because the device returns pointers and drawing the batches may change the
    // matrices behind them. The identity stands in when the device has none.
    if (const Matrix4x4* kept = device->getViewMatrix()) {
        view = *kept;
    }
    if (const Matrix4x4* kept = device->getWorldMatrix()) {
        world = *kept;
    }
    device->setStateVectorW(1.0f);
    RenderBatch batch;
    const PassBinding* binding = nullptr;
    const ShadowCasterSortRecord* previous = nullptr;
    uint32_t previousHash = 0;
    for (const ShadowCasterSortRecord& record : records) {
        RendererInterface& renderer = *casters[static_cast<size_t>(record.casterIndex)].renderer;
        const ShadowCasterDrawItem& item = drawItems[static_cast<size_t>(record.drawItemIndex)];
        renderer.getWorldBounds();
        if (previous == nullptr ||
            shadowCasterStartsNewPass(*previous, previousHash, record, renderer.propertyBlockHash)) {
            // The batch may still hold items of the previous pass, so it is flushed before the
            // property block and the pass change; flushed later, those items would be drawn with
            // the next material's state.
            batch.flush();
            device->setMaterialPropertyBlock(renderer.propertyBlock);
            // collectShadowCasters adds no item without a material and a shader, which is what
            // permits the direct use of the pointer here.
            binding = item.material->applyLightMode8Pass(item.alternative);
        }
        // Updated also when the pass gave no binding. The following items of the same pass are
        // then skipped without applying it again, until a record that starts a new pass.
        previous = &record;
        previousHash = renderer.propertyBlockHash;
        if (binding != nullptr) {
            batch.add(&renderer, item.subMeshIndex, binding, renderer.worldMatrix, renderer.transformKind);
        }
    }
    // The last batch has no later record to flush it, and it must go out while the light's view is
    // still set, so this stands before the matrices are put back.
    batch.flush();
    device->setViewMatrix(view);
    device->setWorldMatrix(world);
}

int32_t shadowKeywordIndex(int32_t kind) {
    // Caches the keyword indices by kind, with -1 for one not asked for yet; the range test has to
    // come before the table is read.
    static int32_t indices[kShadowKeywordCount] = {-1, -1, -1, -1, -1, -1, -1};
    if (kind < 0 || kind >= kShadowKeywordCount) {
        return -1;
    }
    if (indices[kind] < 0) {
        indices[kind] = getShaderKeywordIndex(kShadowKeywordNames[kind]);
    }
    return indices[kind];
}

void clearShadowKeywords() {
    for (int32_t kind = 0; kind < kShadowKeywordCount; ++kind) {
        setGlobalShaderKeyword(shadowKeywordIndex(kind), false);
    }
}

void setShadowKeywords(int32_t lightType, int32_t shadowType, bool screenSpace, bool softAllowed) {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    const bool native = areNativeShadowMapsEnabled();
    // Both start switched off; the native keyword is decided at the end, once it is known which
    // kind of map is read.
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordNative), false);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordExtra), false);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordSoft),
                           shadowType == kLightShadowsSoft && softAllowed);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordSplitSpheres),
                           lightType == kLightDirectional && shadowType != kLightShadowsNone &&
                               level != nullptr && level->shadowFitMode == 1);
    // Of the screen, cube and depth keywords exactly one is on afterwards. Screen space wins over
    // the light type: a point light whose shadow has been gathered on the screen is read as a
    // screen texture and not as a cube.
    const bool cube = !screenSpace && lightType == kLightPoint;
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordScreen), screenSpace);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordCube), cube);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordDepth), !screenSpace && !cube);
    // Native comparison follows the map's format: a screen-space shadow reads it only while the maps are
    // not gathered on the screen, a point light never (its cube holds colour), a spot light unless it takes
    // the plain depth format.
    bool nativeRead = false;
    if (screenSpace) {
        nativeRead = native && !areScreenSpaceShadowsEnabled();
    } else if (!cube) {
        nativeRead = native && !(lightType == kLightSpot && g_spotShadowsUsePlainDepth);
    }
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordNative), nativeRead);
}

int32_t computeShadowMapSize(int32_t lightType, float extentWidth, float extentHeight, float screenWidth,
                             float screenHeight, int32_t resolutionShift, bool highEnd,
                             int32_t maxTextureSize, int32_t maxCubeMapSize) {
    const int32_t shift = std::clamp(resolutionShift, 0, 31);
    const auto sized = [shift](float value, int32_t least, int32_t limit) {
        // Negative values and values that are not numbers become 0, and large ones stop at 2 to
        // the 30th, so neither the conversion nor the next power of two can overflow.
        const float clamped = value > 0.0f ? std::fmin(value, 1073741824.0f) : 0.0f;
        const int32_t size = static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(clamped)) >>
                                                  static_cast<uint32_t>(shift));
        // The upper limit is applied first and the minimum last, so the minimum wins if a device's
        // limit lies below it.
        return std::max(least, std::min(size, limit));
    };
    // The longer side in pixels decides. A rectangle of 0.5 by 0.5 on a 1920 x 1080 screen gives
    // 960; a spot light doubles it to 1920, which rounds up to 2048, and a shift of 1 leaves 1024
    // before the limits.
    const float extent = std::fmax(extentWidth * screenWidth, extentHeight * screenHeight);
    switch (lightType) {
    case kLightSpot:
        return sized(2.0f * extent, kShadowMapLocalMinimum,
                     std::min(highEnd ? kShadowMapHighSpotLimit : kShadowMapSpotLimit, maxTextureSize));
    case kLightDirectional: {
        // A directional light reaches the whole view, so its size follows the screen's longer side
        // and the extents are ignored; renderDirectionalShadowMap passes 0 for them.
        const int32_t side = static_cast<int32_t>(std::fmax(screenWidth, screenHeight));
        return sized(
            static_cast<float>(side) * kShadowMapDirectionalScreenFactor, kShadowMapDirectionalMinimum,
            std::min(highEnd ? kShadowMapHighDirectionalLimit : kShadowMapDirectionalLimit, maxTextureSize));
    }
    case kLightPoint:
        // Not doubled as for a spot light, and held to the cube limit of the device, since this is
        // the side of one of six faces.
        return sized(extent, kShadowMapLocalMinimum,
                     std::min(highEnd ? kShadowMapHighPointLimit : kShadowMapPointLimit, maxCubeMapSize));
    default:
        return kShadowMapOtherSize;
    }
}

bool fitShadowMapToMemoryBudget(int32_t& width, int32_t& height, int32_t format, int32_t dimension,
                                int64_t graphicsMemoryMB, int64_t renderTextureBytes, int64_t textureBytes) {
    // Computed in kilobytes and in 64 bits, so that large memory sizes do not overflow. It can go
    // negative when more is in use than the device reports; the budget is then negative as well
    // and no size fits.
    const int64_t freeKB =
        graphicsMemoryMB * kShadowMapKilobytesPerMegabyte - (renderTextureBytes + textureBytes) / 1024;
    const int64_t budget = static_cast<int64_t>(static_cast<double>(freeKB) * kShadowMapBudgetFraction);
    // Each halving of both sides quarters the memory. With a budget of 6000 KB, a square map of
    // side 2048 at 4 bytes a pixel takes 16384 KB and is halved once to 4096 KB, which fits. A
    // size equal to the budget counts as too large.
    while (renderTextureMemorySize(width, height, 1, format, 1, dimension, false) / 1024 >= budget) {
        width /= 2;
        height /= 2;
        // Bounds the loop when nothing fits. Width and height keep their halved values on this
        // return, so the caller must not use them. A small map that fits at once never reaches
        // this test.
        if (width <= kShadowMapLeastBudgetSide || height <= kShadowMapLeastBudgetSide) {
            return false;
        }
    }
    return true;
}

void shadowSplitTiles(int32_t splitCount, int32_t& columns, int32_t& rows) {
    // Two splits lie side by side and four form a 2 x 2 grid. The map for two splits is made half
    // as high as wide, so the tiles are square in each layout: size 2048 gives a 2048 x 1024 map
    // with two tiles of side 1024.
    columns = splitCount == 2 || splitCount == 4 ? 2 : 1;
    rows = splitCount == 4 ? 2 : 1;
}

void shadowSplitViewport(int32_t splitIndex, int32_t splitCount, int32_t width, int32_t height,
                         int32_t out[4]) {
    int32_t columns = 1;
    int32_t rows = 1;
    shadowSplitTiles(splitCount, columns, rows);
    const int32_t tileWidth = width / columns;
    const int32_t tileHeight = height / rows;
    // Tiles are numbered along the rows: split 3 of 4 in a map of side 2048 is column 1, row 1,
    // and gets the viewport 1024, 1024, 1024, 1024.
    out[0] = (splitIndex % columns) * tileWidth;
    out[1] = (splitIndex / columns) * tileHeight;
    out[2] = tileWidth;
    out[3] = tileHeight;
    // A map with a single tile keeps a border one pixel wide that is not drawn to and stays at the
    // cleared farthest depth; a side of 1024 is drawn from 1 with a width of 1022.
    if (columns * rows == 1) {
        out[0] += 1;
        out[1] += 1;
        out[2] -= 2;
        out[3] -= 2;
    }
}

Matrix4x4 shadowSplitTileMatrix(int32_t splitIndex, int32_t splitCount) {
    int32_t columns = 1;
    int32_t rows = 1;
    shadowSplitTiles(splitCount, columns, rows);
    Matrix4x4 tile;
    tile.setIdentity();
    // Shrinks the 0..1 shadow coordinates to one tile, and the offsets below move them to it. For
    // split 3 of 4 the scale is 0.5 and the offset 0.5 in x and y, so (0, 0) goes to (0.5, 0.5)
    // and (1, 1) stays. The layout must agree with shadowSplitViewport, or receivers would read
    // another split's tile; depth is left alone.
    tile.at(0, 0) = 1.0f / static_cast<float>(columns);
    tile.at(1, 1) = 1.0f / static_cast<float>(rows);
    tile.at(0, 3) = static_cast<float>(splitIndex % columns) / static_cast<float>(columns);
    tile.at(1, 3) = static_cast<float>(splitIndex / columns) / static_cast<float>(rows);
    return tile;
}

void cullShadowCasters(const Light& light, const ShadowRenderContext& context,
                       const CullingGroupInput* groups5, const Plane* spotPlanes6,
                       DynamicArray<RendererInterface*>& culled, bool useOcclusion) {
    culled.clear();
    const CameraCullingParameters& culling = context.culling;
    const uint32_t cameraMask = culling.camera != nullptr ? culling.camera->visibleLayers : 0xffffffffu;
    // A renderer has to be visible to the camera and lit by the light. Without a camera all layers
    // count as visible, and the light's mask decides alone.
    const uint32_t layerMask = cameraMask & light.cullingMask;
    ShadowCullPlanes volume;
    if (light.type == kLightDirectional) {
        // The volume is built from the camera's shadow planes and the light's direction, so
        // casters outside the view that can still throw a shadow into it are kept.
        buildShadowCasterCullPlanes(culling.shadowPlanes, kLightDirectional, light.forwardAxis(), volume);
    } else if (!(light.type == kLightSpot && spotPlanes6 != nullptr) && light.type != kLightPoint) {
        // A spot light without its planes and light types without a map leave here with the list
        // empty, which the callers treat as having no casters.
        return;
    }
    const BoundingSphere reach{light.worldPosition, light.range};
    // The one gate for scene entries and group renderers alike: the cheap tests on flags, layer
    // and distance come first, then the light's own volume, a set of planes, the range sphere or
    // the spot light's frustum.
    const auto consider = [&](RendererInterface* renderer, int32_t layer) {
        if (renderer == nullptr) {
            return;
        }
        const CenterExtentBox& bounds = renderer->getWorldBounds();
        if (!isShadowCasterCandidate(*renderer, layer, bounds, layerMask, culling)) {
            return;
        }
        bool inside = false;
        if (light.type == kLightDirectional) {
            inside = boxInsidePlanes(volume.planes, volume.count, bounds);
        } else if (light.type == kLightPoint) {
            inside = sphereIntersectsBox(bounds, reach);
        } else {
            inside = boxInsidePlanes(spotPlanes6, 6, bounds);
        }
        if (inside) {
            culled.pushBack(renderer);
        }
    };
    // A directional light's casters through the camera's visibility query: only those of the scene and of
    // the other groups that can throw a shadow onto something it saw. Without a query (or when it fails)
    // every caster stays.
    RendererScene* scene = getRendererScene();
    const bool throughQuery =
        scene != nullptr && useOcclusion && light.type == kLightDirectional && scene->hasCameraQuery();
    DynamicArray<CenterExtentBox> groupBounds(kMemLabelTemp);
    // Gathers the bounds of the other groups for the query in exactly the order in which the last
    // loop below walks them; the two loops have to skip the same groups.
    if (throughQuery && groups5 != nullptr) {
        for (int group = 0; group < kRendererGroupCount; ++group) {
            const CullingGroupInput& input = groups5[group];
            if (group == kRendererGroupScene || input.renderers == nullptr) {
                continue;
            }
            for (int32_t i = 0; i < input.count; ++i) {
                RendererInterface* renderer = input.renderers[i];
                // A null renderer still adds an empty box. Leaving it out would shift the later
                // positions, and keep would then be read for the wrong renderers.
                groupBounds.pushBack(renderer != nullptr ? renderer->getWorldBounds() : CenterExtentBox{});
            }
        }
    }
    DynamicArray<uint8_t> keep(kMemLabelTemp);
    // The answer in keep holds one byte per scene handle, followed by one per box in groupBounds.
    // When the query fails, selected is false and keep is not read.
    const bool selected =
        throughQuery && scene->selectDirectionalCasters(light.forwardAxis(), keep, groupBounds.data(),
                                                        static_cast<int32_t>(groupBounds.size()));
    if (scene != nullptr) {
        for (int32_t handle = 0; handle < scene->getCount(); ++handle) {
            const RendererSceneEntry& entry = scene->getEntry(handle);
            if (selected && keep[static_cast<size_t>(handle)] == 0) {
                continue;
            }
            // An entry waiting for removal still occupies its handle, so it is passed over here
            // and not left out of the count.
            if (entry.pendingRemoval == 0) {
                consider(entry.renderer, entry.layer);
            }
        }
    }
    if (groups5 == nullptr) {
        return;
    }
    // Group renderers follow the scene's handles in keep. With 10 scene entries and groups of 3
    // and 4 renderers, the groups use positions 10 to 12 and 13 to 16.
    size_t next = scene != nullptr ? static_cast<size_t>(scene->getCount()) : 0;
    for (int group = 0; group < kRendererGroupCount; ++group) {
        const CullingGroupInput& input = groups5[group];
        if (group == kRendererGroupScene || input.renderers == nullptr) {
            continue;
        }
        // next advances for each renderer, dropped or not, and so stays in step with the boxes
        // gathered above.
        for (int32_t i = 0; i < input.count; ++i, ++next) {
            if (selected && keep[next] == 0) {
                continue;
            }
            // A group without a layer list counts as layer 0, which the masks and cull distances
            // then treat like a given layer.
            consider(input.renderers[i], input.layers != nullptr ? input.layers[i] : 0);
        }
    }
}

void collectShadowCasters(const ShadowRenderContext& context, const DynamicArray<RendererInterface*>& culled,
                          MinMaxBox& casterBounds, DynamicArray<ShadowCaster>& casters,
                          DynamicArray<ShadowCasterDrawItem>& drawItems) {
    casterBounds.setEmpty();
    casters.clear();
    drawItems.clear();
    Material* defaultMaterial = getDefaultMaterial();
    for (RendererInterface* renderer : culled) {
        ShadowCaster caster;
        caster.renderer = renderer;
        caster.worldBounds = renderer->getWorldBounds();
        // Items of one caster are appended without a gap, so first and end positions are enough to
        // find them; the end is exclusive.
        caster.firstItem = static_cast<int32_t>(drawItems.size());
        const int32_t count = renderer->getMaterialCount();
        for (int32_t slot = 0; slot < count; ++slot) {
            Material* material =
                resolveStored<Material>(renderer->getMaterialReference(slot), nullptr, "materials");
            if (material == nullptr) {
                // An empty material slot still casts a shadow, with the default material, as long
                // as that material's shader has a caster pass.
                material = defaultMaterial;
            }
            Shader* shader = material != nullptr ? material->getShaderOrDefault() : nullptr;
            if (shader == nullptr) {
                continue;
            }
            ShadowCasterDrawItem item;
            item.alternative = shader->getActiveAlternativeIndex();
            // A slot whose shader has no such pass throws no shadow. The alternative tested here
            // is stored in the item, so the draw applies the pass of the same alternative.
            if (shader->getLightMode8Pass(item.alternative) == nullptr) {
                continue;
            }
            item.subMeshIndex = renderer->getSubMeshIndex(slot);
            item.shader = shader;
            item.material = material;
            drawItems.pushBack(item);
        }
        caster.endItem = static_cast<int32_t>(drawItems.size());
        // Dropped before the bounds are extended, so a renderer that draws nothing does not
        // stretch the box the splits are fitted to.
        if (caster.endItem == caster.firstItem) {
            continue;
        }
        // Bit 0 alone, which is all a spot light needs. The cube path overwrites the mask for each
        // face, and the directional path assigns the casters to its splits.
        caster.splitMask = 1;
        // Set for a caster outside the camera's view, which matters for its shadow and not for its
        // own image.
        caster.shadowOnly = boxInsidePlanes(context.culling.viewPlanes, 6, caster.worldBounds) ? 0 : 1;
        casters.pushBack(caster);
        MinMaxBox box;
        box.setFromCenterExtent(caster.worldBounds);
        casterBounds.encapsulate(box.min);
        casterBounds.encapsulate(box.max);
    }
}

bool renderDirectionalShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                                ShadowMapResult& result) {
    // Cleared before the first test, so a caller that reuses a result does not find the previous
    // light's texture after an early failure.
    result = ShadowMapResult();
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (light.type != kLightDirectional || device == nullptr || pool == nullptr ||
        context.camera == nullptr || !areRenderTargetsAvailable() || !receivers.isValid()) {
        return false;
    }
    ShadowCasterSet set;
    // Runs before a map is taken, so a light without casters costs no texture, and before the
    // split state is set up, which reads the culling record filled here.
    if (!shadowFindCasters(context, light, nullptr, set)) {
        return false;
    }
    ShadowRenderContext& state = set.state;
    DynamicArray<ShadowCaster>& casters = set.casters;
    const DynamicArray<ShadowCasterDrawItem>& drawItems = set.drawItems;
    const MinMaxBox& casterBox = set.casterBox;
    shadowSetupSplitState(light, state);

    const GraphicsCaps& caps = getGraphicsCaps();
    const int32_t size = computeShadowMapSize(light.type, 0.0f, 0.0f, state.culling.screenWidth,
                                              state.culling.screenHeight, state.resolutionShift,
                                              caps.isHighEnd != 0, caps.maxTextureSize, caps.maxCubeMapSize);
    int32_t width = size;
    // Two tiles lie side by side, so half the height keeps them square.
    int32_t height = state.splitCount == 2 ? size / 2 : size;
    RenderTargetTexture* map = shadowBeginMap(*pool, width, height, light);
    if (map == nullptr) {
        return false;
    }
    // Fit every split, then give each caster the splits it reaches.
    int32_t columns = 1;
    int32_t rows = 1;
    shadowSplitTiles(state.splitCount, columns, rows);
    ShadowSplit splits[kMaxShadowSplits];
    ShadowSplitSphere spheres[kMaxShadowSplits];
    for (int32_t i = 0; i < state.splitCount; ++i) {
        // The tile size is taken from width and height after the memory budget may have halved
        // them, so the fit matches the pixels that are really drawn.
        fitDirectionalShadowSplit(state, casterBox, i, width / columns, height / rows, receivers,
                                  light.worldToLocal, splits[i]);
        result.splitMatrices[i] = splits[i].shadowMatrix;
        // Only split-sphere fits have spheres: the receivers of the other fits choose their split by camera
        // depth, which a sphere of radius 0 would hide (a squared radius that is not negative says "use the
        // spheres").
        if (splits[i].valid && state.fitMode == kShadowFitSplitSpheres) {
            state.splitSpheres[i] = {splits[i].sphereCenter.x, splits[i].sphereCenter.y,
                                     splits[i].sphereCenter.z,
                                     splits[i].sphereRadius * splits[i].sphereRadius};
        }
        spheres[i].valid = splits[i].valid;
        spheres[i].center = splits[i].sphereCenter;
        spheres[i].radius = splits[i].sphereRadius;
        spheres[i].splitNear = splits[i].splitNear;
        spheres[i].splitFar = splits[i].splitFar;
    }
    // The rows of the world-to-light matrix are the light's right and up axes in world space; they
    // are used to place casters against the splits across the light's direction.
    const Vector3 right{light.worldToLocal.at(0, 0), light.worldToLocal.at(0, 1),
                        light.worldToLocal.at(0, 2)};
    const Vector3 up{light.worldToLocal.at(1, 0), light.worldToLocal.at(1, 1), light.worldToLocal.at(1, 2)};
    assignShadowCastersToSplits(casters.data(), static_cast<int32_t>(casters.size()), spheres,
                                state.splitCount, state.fitMode, right, up, light.forwardAxis(),
                                state.culling);

    // Keywords left on by earlier passes, such as those of a cube map or of receivers, would pick
    // another variant of the caster pass, so they are all off before the first split is drawn.
    clearShadowKeywords();
    bool anySplit = false;
    for (int32_t i = 0; i < state.splitCount; ++i) {
        // A split without a fit leaves its tile at the cleared farthest depth and gets an identity
        // matrix; the other splits are still drawn.
        if (!splits[i].valid) {
            result.splitMatrices[i].setIdentity();
            continue;
        }
        anySplit = true;
        Matrix4x4 tiled;
        // The split's own matrix is applied first, from world space to its shadow coordinates, and
        // the tile matrix then moves these into its part of the map. The reverse order would scale
        // world positions.
        multiplyMatrix4x4(shadowSplitTileMatrix(i, state.splitCount), splits[i].shadowMatrix, tiled);
        result.splitMatrices[i] = tiled;
        // The bias in the split's depth units (texture depth runs 0..1 over the volume).
        ShadowDeviceState& deviceState = getShadowDeviceState();
        // Set anew for each split, because the splits' projections differ in depth scale. The
        // receivers are given the same x value, so both sides use one bias.
        deviceState.shadowBias =
            directionalShadowBiasVector(light.shadows.bias * kShadowBiasScale, splits[i].projection);
        result.splitDepthBias[i] = deviceState.shadowBias.x;
        setShadowProjectionParams(splits[i].projectionNear, splits[i].projectionFar);
        int32_t viewport[4];
        shadowSplitViewport(i, state.splitCount, width, height, viewport);
        device->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        device->setProjectionMatrix(splits[i].projection);
        device->setViewMatrix(splits[i].view);
        drawShadowCasters(i, casters, drawItems, state);
    }
    // The only failure after the map has been taken, so the only one that must give it back;
    // otherwise the pool would lose a texture for each such frame.
    if (!anySplit) {
        pool->releaseTemporary(map);
        return false;
    }
    result.lightType = kLightDirectional;
    result.texture = map;
    // Tells receivers how to read the map: a colour format needs its depth unpacked, the native
    // format is read by comparison, and with both false it is a plain depth texture.
    result.packedDepth = map->format == kRenderTargetFormatColor;
    result.native = map->format == kRenderTargetFormatShadowMap;
    result.cameraFar = state.culling.farClip;
    result.splitCount = state.splitCount;
    result.worldToShadow = result.splitMatrices[0];
    computeShadowFadeParameters(state.fitMode, context.camera->getCameraToWorldMatrix(),
                                context.camera->fieldOfView, state.culling.farClip,
                                state.culling.shadowDistance, light.shadows.strength, result.fade,
                                result.fadeCenter);
    // One more distance than splits, because the array holds the boundaries between them, the
    // first and the last included.
    for (int32_t i = 0; i <= kMaxShadowSplits; ++i) {
        result.splitDistances[i] = state.splitDistances[i];
    }
    for (int32_t i = 0; i < kMaxShadowSplits; ++i) {
        result.splitSpheres[i] = state.splitSpheres[i];
    }
    // A perspective projection's w is the camera depth: its row gives the depth plane.
    const Matrix4x4& viewProjection = state.culling.cameraViewProjection;
    result.cameraDepthPlane = {viewProjection.at(3, 0), viewProjection.at(3, 1), viewProjection.at(3, 2),
                               viewProjection.at(3, 3)};
    return true;
}

bool setupSpotShadowMatrices(const Light& light, LocalShadowView& out) {
    // Written as negated comparisons so that values that are not numbers are refused along with
    // zero and negative ones. A range of 0 would put the near and far planes together.
    if (light.type != kLightSpot || !(light.range > 0.0f) || !(light.spotCotangent > 0.0f)) {
        return false;
    }
    // The light looks along its local +z; a view looks down its -z.
    Matrix4x4 mirror;
    mirror.setScale({1.0f, 1.0f, -1.0f});
    multiplyMatrix4x4(mirror, light.worldToLocal, out.view);
    // The near plane is a fixed share of the range, so the ratio of far to near, and with it the
    // spread of depth precision, is the same for each spot light.
    out.projectionNear = light.range * kSpotShadowNearFraction;
    out.projectionFar = light.range;
    out.projection.setPerspectiveCotangent(light.spotCotangent, out.projectionNear, out.projectionFar);
    multiplyMatrix4x4(out.projection, out.view, out.viewProjection);
    multiplyMatrix4x4(shadowBiasMatrix(), out.viewProjection, out.shadowMatrix);
    // These planes cull the casters, so a renderer is kept just when its box reaches the volume
    // the map is drawn with.
    extractFrustumPlanes(out.viewProjection, out.planes);
    return true;
}

float spotShadowDepthBias(const Light& light, const LocalShadowView& view, float receiverDistance) {
    // The map holds the projection's depth, 1 - near / distance scaled to 0..1: a world distance b at
    // distance z spans b * near * far / ((far - near) * z^2) of it.
    const float n = view.projectionNear;
    const float f = view.projectionFar;
    // A receiver nearer than the near plane counts as lying on it, which also keeps the division
    // away from zero.
    const float z = std::fmax(receiverDistance, n);
    // The bias falls with the square of the distance, as the depth precision does. A scaled bias
    // of 0.05 with near 1 and far 11 gives 0.01375 at distance 2 and a quarter of that, about
    // 0.0034, at distance 4. Equal planes give 0.
    return f > n ? light.shadows.bias * kShadowBiasScale * n * f / ((f - n) * z * z) : 0.0f;
}

bool renderSpotShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                         const Rect& screenRect, ShadowMapResult& result) {
    result = ShadowMapResult();
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (light.type != kLightSpot || device == nullptr || pool == nullptr || context.camera == nullptr ||
        !areRenderTargetsAvailable() || !receivers.isValid()) {
        return false;
    }
    LocalShadowView view;
    if (!setupSpotShadowMatrices(light, view)) {
        return false;
    }
    ShadowCasterSet set;
    // The matrices are set up first because their planes are what the casters are culled with
    // here.
    if (!shadowFindCasters(context, light, view.planes, set)) {
        return false;
    }
    int32_t width = shadowLocalMapSize(light, screenRect, set.state.culling);
    int32_t height = width;
    RenderTargetTexture* map = shadowBeginMap(*pool, width, height, light);
    if (map == nullptr) {
        return false;
    }
    // One pixel of border stays at the farthest depth, so a lookup clamped to the edge finds no caster.
    device->setViewport(1, 1, width - 2, height - 2);
    device->setProjectionMatrix(view.projection);
    device->setViewMatrix(view.view);
    getShadowDeviceState().shadowBias = {light.shadows.bias, 0.0f, 0.0f, 0.0f};
    setShadowProjectionParams(view.projectionNear, view.projectionFar);
    // Split 0 draws all collected casters, since collectShadowCasters gives each of them bit 0 and
    // nothing changes it on this path.
    drawShadowCasters(0, set.casters, set.drawItems, set.state);

    result.lightType = kLightSpot;
    result.texture = map;
    result.packedDepth = map->format == kRenderTargetFormatColor;
    result.native = map->format == kRenderTargetFormatShadowMap;
    result.splitCount = 1;
    result.worldToShadow = view.shadowMatrix;
    result.splitMatrices[0] = view.shadowMatrix;
    for (int32_t i = 1; i < kMaxShadowSplits; ++i) {
        // Filled although just one split is used, because setShadowReceiverConstants uploads the
        // whole arrays; the spheres below are marked as unset for the same reason.
        result.splitMatrices[i].setIdentity();
    }
    for (Vector4& sphere : result.splitSpheres) {
        sphere = {0.0f, 0.0f, 0.0f, -kShadowInfinity};
    }
    // One bias serves the whole light, so it is taken at the distance of the middle of the
    // receivers' box; receivers nearer or farther than that get the same value.
    const Vector3 center = (receivers.min + receivers.max) * 0.5f;
    const Vector3 toCenter = center - light.worldPosition;
    result.splitDepthBias[0] = spotShadowDepthBias(
        light, view, std::sqrt(toCenter.x * toCenter.x + toCenter.y * toCenter.y + toCenter.z * toCenter.z));
    return true;
}

void setupPointShadowFace(const Vector3& position, float range, int32_t face, bool yFlipped,
                          LocalShadowView& out) {
    // Per face the view's right, up and backward axes: a direction's face coordinates over its major axis
    // are then the texel coordinates the device samples the cube at. The faces see the world mirrored in
    // y (receivers look up the mirrored direction), so that their views turn the winding over as the
    // cameras' views do and the caster pass culls the same faces.
    static constexpr float kFaceAxes[kPointShadowFaceCount][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    const int32_t f = std::clamp(face, 0, kPointShadowFaceCount - 1);
    out.view.setIdentity();
    for (int row = 0; row < 3; ++row) {
        const float* axis = kFaceAxes[f][row];
        out.view.at(row, 0) = axis[0];
        out.view.at(row, 1) = -axis[1];
        out.view.at(row, 2) = axis[2];
        // Moves the light to the view's origin, with its y mirrored as the axes are. For face 0
        // the backward axis is (-1, 0, 0): a point 5 units along +x from the light comes to view z
        // = -5, which is in front, since a view looks down its -z.
        out.view.at(row, 3) = -(axis[0] * position.x - axis[1] * position.y + axis[2] * position.z);
    }
    const float nearShare = range * kPointShadowNearFactor;
    // The comparison holds for ranges up to 1, where the near plane shrinks with the range; beyond
    // that it stays at a fixed distance. A small light thus keeps its near plane well inside its
    // range.
    out.projectionNear = nearShare <= kPointShadowNearFactor ? nearShare : kPointShadowNearDistance;
    out.projectionFar = range * kPointShadowFarFactor;
    out.projection.setPerspective(kPointShadowFieldOfView, 1.0f, out.projectionNear, out.projectionFar);
    multiplyMatrix4x4(out.projection, out.view, out.viewProjection);
    // Taken before the flip below. The planes and viewProjection describe the unflipped face,
    // which is enough for culling; the flip touches just the projection handed to the device.
    extractFrustumPlanes(out.viewProjection, out.planes);
    // A device that mirrors y while the face is drawn would turn the face's rows over: mirror them first.
    if (yFlipped) {
        out.projection.at(1, 1) = -out.projection.at(1, 1);
    }
}

bool renderPointShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                          const Rect& screenRect, ShadowMapResult& result) {
    result = ShadowMapResult();
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (light.type != kLightPoint || !(light.range > 0.0f) || device == nullptr || pool == nullptr ||
        context.camera == nullptr || !areRenderTargetsAvailable() ||
        getGraphicsCaps().hasRenderToCubeMap == 0 || !receivers.isValid()) {
        return false;
    }
    ShadowCasterSet set;
    if (!shadowFindCasters(context, light, nullptr, set)) {
        return false;
    }
    int32_t width = shadowLocalMapSize(light, screenRect, set.state.culling);
    int32_t height = width;
    // Takes the map without clearing it, because each of the six faces has to be made active and
    // cleared on its own in the loop.
    RenderTargetTexture* map = shadowTakeMap(*pool, width, height, light);
    if (map == nullptr) {
        return false;
    }
    const Vector3& p = light.worldPosition;
    result.lightPositionRange = {p.x, p.y, p.z, 1.0f / light.range};
    getShadowDeviceState().lightPositionRange = result.lightPositionRange;
    // The caster pass's cube variant writes the distance over the range it reads here.
    static const int32_t lightName = NameId(kShadowLightPositionName).id;
    // Written before the first face is drawn, since one position and range serve all six; the
    // division needs the positive range checked at the top.
    getGlobalPropertySheet().setVectorComponents(lightName, p.x, p.y, p.z, 1.0f / light.range);
    // Turns the cube keyword on and the screen, depth and native ones off, which selects the
    // caster variant that writes distance. It has to be set before the faces' passes are applied.
    setShadowKeywords(kLightPoint, light.shadows.type, false, false);
    for (int32_t face = 0; face < kPointShadowFaceCount; ++face) {
        shadowClearMap(map, face);
        LocalShadowView view;
        // The face was made active and cleared just above, so the device is asked about the y flip
        // while the face is its target.
        setupPointShadowFace(p, light.range, face, device->isYFlipped(), view);
        device->setProjectionMatrix(view.projection);
        device->setViewMatrix(view.view);
        setShadowProjectionParams(view.projectionNear, view.projectionFar);
        for (ShadowCaster& caster : set.casters) {
            // The mask is reused to say whether a caster reaches this face, and it is written
            // again for each one. A box that crosses the edge between two faces gets the bit in
            // both rounds and is drawn into both.
            caster.splitMask = boxInsidePlanes(view.planes, 6, caster.worldBounds) ? 1u : 0u;
        }
        drawShadowCasters(0, set.casters, set.drawItems, set.state);
    }
    // Later passes would otherwise go on using the cube variant.
    clearShadowKeywords();

    result.lightType = kLightPoint;
    result.texture = map;
    result.splitCount = 1;
    result.worldToShadow.setIdentity();
    for (Matrix4x4& matrix : result.splitMatrices) {
        matrix.setIdentity();
    }
    for (Vector4& sphere : result.splitSpheres) {
        sphere = {0.0f, 0.0f, 0.0f, -kShadowInfinity};
    }
    // The map holds distance over range: the bias in those units.
    result.splitDepthBias[0] = light.shadows.bias * kShadowBiasScale / light.range;
    return true;
}

bool renderLightShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                          const Rect& screenRect, ShadowMapResult& result) {
    // Maps hold depth, never colour to be converted: sRGB writing is off while they are drawn.
    GraphicsDevice* device = getGraphicsDevice();
    // Read before it is changed and put back after the switch. The renderers report failure by
    // returning, so this path is taken whether or not a map was made.
    const bool sRGBWrite = device != nullptr && device->getSRGBWrite();
    if (device != nullptr) {
        device->setSRGBWrite(false);
    }
    bool rendered = false;
    switch (light.type) {
    case kLightDirectional:
        rendered = renderDirectionalShadowMap(context, light, receivers, result);
        break;
    case kLightSpot:
        rendered = renderSpotShadowMap(context, light, receivers, screenRect, result);
        break;
    case kLightPoint:
        rendered = renderPointShadowMap(context, light, receivers, screenRect, result);
        break;
    default:
        // A light type without a map still empties the result, as the three renderers do, so stale
        // values cannot pass for a new map.
        result = ShadowMapResult();
        break;
    }
    if (device != nullptr) {
        device->setSRGBWrite(sRGBWrite);
    }
    return rendered;
}

void setShadowReceiverConstants(const Light& light, const ShadowMapResult& shadow) {
    static const int32_t matrixName = NameId("_WorldToShadow").id;
    static const int32_t biasName = NameId("_ShadowSplitBias").id;
    static const int32_t paramsName = NameId("vr_ShadowParams").id;
    static const int32_t textureName = NameId("vr_ShadowMapTexture").id;
    static const int32_t fadeName = NameId("_ShadowFade").id;
    static const int32_t fadeCenterName = NameId("_ShadowFadeCenter").id;
    static const int32_t lightName = NameId(kShadowLightPositionName).id;
    static const int32_t screenName = NameId("_ShadowScreenParams").id;
    static const int32_t encodingName = NameId("_ShadowMapEncoding").id;
    static const int32_t screenDepthName = NameId("_ShadowScreenDepth").id;
    PropertySheet& sheet = getGlobalPropertySheet();
    // Without a camera far plane, as after a spot or point light's map, 0 is written and the
    // division is avoided.
    sheet.setVectorComponents(screenDepthName, shadow.cameraFar > 0.0f ? 1.0f / shadow.cameraFar : 0.0f, 0.0f,
                              0.0f, 0.0f);
    // 1 tells the shader to unpack the depth from colour, 0 that it can be read directly.
    sheet.setVectorComponents(encodingName, shadow.packedDepth ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    sheet.setMatrix(matrixName, 16, shadow.worldToShadow.m);
    const Vector4& screen = shadow.screenParams;
    sheet.setVectorComponents(screenName, screen.x, screen.y, screen.z, screen.w);
    sheet.setVectorComponents(fadeName, shadow.fade.x, shadow.fade.y, shadow.fade.z, shadow.fade.w);
    sheet.setVectorComponents(fadeCenterName, shadow.fadeCenter.x, shadow.fadeCenter.y, shadow.fadeCenter.z,
                              shadow.fadeCenter.w);
    const Vector4& point = shadow.lightPositionRange;
    sheet.setVectorComponents(lightName, point.x, point.y, point.z, point.w);
    sheet.setVectorComponents(biasName, shadow.splitDepthBias[0], shadow.splitDepthBias[1],
                              shadow.splitDepthBias[2], shadow.splitDepthBias[3]);
    // Takes whole arrays for the largest split count, which is why each renderer also fills the
    // entries it does not use.
    uploadShadowSplitsToDevice(shadow.splitMatrices, shadow.splitDistances, shadow.splitSpheres,
                               shadow.splitCount, light.shadows.strength, shadow.cameraDepthPlane);
    ShaderBuiltinValues& builtins = getShaderBuiltinValues();
    const int32_t params = builtinPropertyIndex(paramsName);
    // A name that is not a built-in value has no index in the table, so the range is tested before
    // the write.
    if (params >= 0 && params < kShaderBuiltinVectorCount) {
        builtins.vectors[params] = {light.shadows.strength, 0.0f, 0.0f, 0.0f};
    }
    const int32_t texture = builtinPropertyIndex(textureName);
    // Without a texture the slot keeps what it held; the other constants are still written.
    if (texture >= 0 && texture < kShaderBuiltinTextureCount && shadow.texture != nullptr) {
        builtins.textures[texture].assignTexture(shadow.texture->textureId,
                                                 shadow.lightType == kLightPoint && !shadow.screenSpace
                                                     ? kTextureDimensionCube
                                                     : kTextureDimension2D,
                                                 nullptr);
    }
}

} // namespace vireo
