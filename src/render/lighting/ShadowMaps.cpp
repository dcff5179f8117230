#include "render/lighting/ShadowMaps.h"

#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/ShadowSplits.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

constexpr const char* kShadowKeywordNames[kShadowKeywordCount] = {
    kShadowKeywordSoftName,  kShadowKeywordSplitSpheresName, kShadowKeywordScreenName, kShadowKeywordCubeName,
    kShadowKeywordDepthName, kShadowKeywordNativeName,       kShadowKeywordExtraName,
};

// A caster of the list: its item and its world box, with the splits it is drawn into.
struct ShadowListCaster {
    const RenderQueueItem* item = nullptr;
    int32_t alternative = 0;
};

bool shadowItemCasts(const RenderQueueItem& item, int32_t& alternative) {
    const VisibleNode& node = *item.node;
    if (node.renderer->castShadows == 0 || item.material == nullptr || item.shader == nullptr) {
        return false;
    }
    alternative = item.shader->getActiveAlternativeIndex();
    return item.shader->getLightMode8Pass(alternative) != nullptr;
}

// The split state of the light around the camera: the split count (the quality level's for a
// perspective camera, else 1), the boundaries, spheres reset to none.
void shadowSetupSplitState(const Light& light, ShadowRenderContext& state) {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    state.resolutionShift = 3 - std::clamp(light.getShadowResolution(), 0, 3);
    state.fitMode = level != nullptr ? level->shadowFitMode : kShadowFitSplitSpheres;
    const Camera* camera = state.culling.camera;
    state.sphereFactor = camera != nullptr ? computeShadowSphereFactor(camera->fieldOfView) : 0.0f;
    const bool perspective = camera != nullptr && !camera->orthographic;
    state.splitCount = perspective && level != nullptr ? level->shadowSplitCount : 1;
    if (state.splitCount != 2 && state.splitCount != 4) {
        state.splitCount = 1;
    }
    computeShadowSplitDistances(state.culling.nearClip, state.culling.shadowDistance, state.splitCount,
                                state.splitDistances, state.splitFractions);
    extendShadowSplitDistances(state.splitCount, state.splitDistances, state.splitFractions);
    for (Vector4& sphere : state.splitSpheres) {
        sphere = {0.0f, 0.0f, 0.0f, -kShadowInfinity};
    }
}

// The casters of the list (those inside the planes when given) and their box; false when there is none.
bool shadowCollectCasters(const DrawRecordArray& items, const Plane* planes6,
                          DynamicArray<ShadowListCaster>& listCasters, DynamicArray<ShadowCaster>& casters,
                          MinMaxBox& casterBox) {
    casterBox.setEmpty();
    for (const RenderQueueItem& item : items) {
        ShadowListCaster caster;
        if (!shadowItemCasts(item, caster.alternative) ||
            (planes6 != nullptr && !boxInsidePlanes(planes6, 6, item.node->worldBounds))) {
            continue;
        }
        caster.item = &item;
        listCasters.pushBack(caster);
        ShadowCaster bounds;
        bounds.worldBounds = item.node->worldBounds;
        bounds.splitMask = 1;
        casters.pushBack(bounds);
        MinMaxBox box;
        box.setFromCenterExtent(item.node->worldBounds);
        casterBox.encapsulate(box.min);
        casterBox.encapsulate(box.max);
    }
    return !listCasters.empty();
}

// Draws the casters whose split mask holds split splitIndex with their shadow-writer passes.
void shadowDrawCasters(GraphicsDevice& device, const DynamicArray<ShadowListCaster>& listCasters,
                       const DynamicArray<ShadowCaster>& casters, int32_t splitIndex) {
    for (size_t c = 0; c < listCasters.size(); ++c) {
        if ((casters[c].splitMask & (1u << splitIndex)) == 0) {
            continue;
        }
        const RenderQueueItem& item = *listCasters[c].item;
        const VisibleNode& node = *item.node;
        device.setWorldMatrixAndType(node.worldMatrix, static_cast<uint32_t>(node.transformKind));
        if (item.material->applyLightMode8Pass(listCasters[c].alternative) != nullptr) {
            node.renderer->drawSubMesh(item.subMeshIndex);
        }
    }
}

// A temporary map of width x height from the pool, active and cleared to the farthest depth (packed
// white); null when the pool has none.
RenderTargetTexture* shadowBeginMap(RenderTargetPool& pool, int32_t width, int32_t height) {
    RenderTargetTexture* map = pool.getTemporary(width, height, 1, 0, 0, 1, 1);
    if (map == nullptr) {
        return nullptr;
    }
    map->setFilterMode(0);
    RenderTargetTexture::setActive(map, 0, -1, 0);
    clearRenderTarget(kRenderClearColor | kRenderClearDepth, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    return map;
}

} // namespace

int32_t shadowKeywordIndex(int32_t kind) {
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
    const bool native = getGraphicsCaps().hasNativeDepthTexture != 0;
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordNative), false);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordExtra), false);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordSoft),
                           shadowType == kLightShadowsSoft && softAllowed);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordSplitSpheres),
                           lightType == kLightDirectional && shadowType != kLightShadowsNone &&
                               level != nullptr && level->shadowFitMode == 1);
    const bool cube = !screenSpace && lightType == kLightPoint;
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordScreen), screenSpace);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordCube), cube);
    setGlobalShaderKeyword(shadowKeywordIndex(kShadowKeywordDepth), !screenSpace && !cube);
    // The maps here hold packed depth in colour channels: native comparison is for depth-format maps.
    (void)native;
}

int32_t computeShadowMapSize(int32_t lightType, float extentWidth, float extentHeight, float screenWidth,
                             float screenHeight, int32_t resolutionShift, bool highEnd,
                             int32_t maxTextureSize, int32_t maxCubeMapSize) {
    const int32_t shift = std::clamp(resolutionShift, 0, 31);
    const auto sized = [shift](float value, int32_t least, int32_t limit) {
        const float clamped = value > 0.0f ? std::fmin(value, 1073741824.0f) : 0.0f;
        const int32_t size = static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(clamped)) >>
                                                  static_cast<uint32_t>(shift));
        return std::max(least, std::min(size, limit));
    };
    const float extent = std::fmax(extentWidth * screenWidth, extentHeight * screenHeight);
    switch (lightType) {
    case kLightSpot:
        return sized(2.0f * extent, kShadowMapLocalMinimum,
                     std::min(highEnd ? kShadowMapHighSpotLimit : kShadowMapSpotLimit, maxTextureSize));
    case kLightDirectional: {
        const int32_t side = static_cast<int32_t>(std::fmax(screenWidth, screenHeight));
        return sized(
            static_cast<float>(side) * kShadowMapDirectionalScreenFactor, kShadowMapDirectionalMinimum,
            std::min(highEnd ? kShadowMapHighDirectionalLimit : kShadowMapDirectionalLimit, maxTextureSize));
    }
    case kLightPoint:
        return sized(extent, kShadowMapLocalMinimum,
                     std::min(highEnd ? kShadowMapHighPointLimit : kShadowMapPointLimit, maxCubeMapSize));
    default:
        return kShadowMapOtherSize;
    }
}

void shadowSplitTiles(int32_t splitCount, int32_t& columns, int32_t& rows) {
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
    out[0] = (splitIndex % columns) * tileWidth;
    out[1] = (splitIndex / columns) * tileHeight;
    out[2] = tileWidth;
    out[3] = tileHeight;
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
    tile.at(0, 0) = 1.0f / static_cast<float>(columns);
    tile.at(1, 1) = 1.0f / static_cast<float>(rows);
    tile.at(0, 3) = static_cast<float>(splitIndex % columns) / static_cast<float>(columns);
    tile.at(1, 3) = static_cast<float>(splitIndex / columns) / static_cast<float>(rows);
    return tile;
}

bool renderDirectionalShadowMap(CameraRenderContext& context, const Light& light,
                                const DrawRecordArray& items, const MinMaxBox& receivers,
                                ShadowMapResult& result) {
    result = ShadowMapResult();
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (light.type != kLightDirectional || device == nullptr || pool == nullptr ||
        context.camera == nullptr || !areRenderTargetsAvailable() || !receivers.isValid()) {
        return false;
    }
    DynamicArray<ShadowListCaster> listCasters(kMemLabelTemp);
    DynamicArray<ShadowCaster> casters(kMemLabelTemp);
    MinMaxBox casterBox;
    if (!shadowCollectCasters(items, nullptr, listCasters, casters, casterBox)) {
        return false;
    }

    // The camera's culling record (the culled set's when it has one) and the split state.
    ShadowRenderContext state;
    if (context.visibleSet != nullptr && context.visibleSet->shadowCulling != nullptr) {
        state.culling = *context.visibleSet->shadowCulling;
    } else {
        computeCameraCullingParameters(*context.camera, context.camera->getPosition(), nullptr, -1, false,
                                       nullptr, state.culling);
    }
    shadowSetupSplitState(light, state);

    const GraphicsCaps& caps = getGraphicsCaps();
    const int32_t size = computeShadowMapSize(light.type, 0.0f, 0.0f, state.culling.screenWidth,
                                              state.culling.screenHeight, state.resolutionShift,
                                              caps.isHighEnd != 0, caps.maxTextureSize, caps.maxCubeMapSize);
    const int32_t width = size;
    const int32_t height = state.splitCount == 2 ? size / 2 : size;
    RenderTargetTexture* map = shadowBeginMap(*pool, width, height);
    if (map == nullptr) {
        return false;
    }
    const bool yFlipped = device->isYFlipped();

    // Fit every split, then give each caster the splits it reaches.
    int32_t columns = 1;
    int32_t rows = 1;
    shadowSplitTiles(state.splitCount, columns, rows);
    ShadowSplit splits[kMaxShadowSplits];
    ShadowSplitSphere spheres[kMaxShadowSplits];
    for (int32_t i = 0; i < state.splitCount; ++i) {
        fitDirectionalShadowSplit(state, casterBox, i, width / columns, height / rows, receivers,
                                  light.worldToLocal, yFlipped, splits[i]);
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
    const Vector3 right{light.worldToLocal.at(0, 0), light.worldToLocal.at(0, 1),
                        light.worldToLocal.at(0, 2)};
    const Vector3 up{light.worldToLocal.at(1, 0), light.worldToLocal.at(1, 1), light.worldToLocal.at(1, 2)};
    assignShadowCastersToSplits(casters.data(), static_cast<int32_t>(casters.size()), spheres,
                                state.splitCount, state.fitMode, right, up, light.forwardAxis(),
                                state.culling);

    clearShadowKeywords();
    bool anySplit = false;
    for (int32_t i = 0; i < state.splitCount; ++i) {
        if (!splits[i].valid) {
            result.splitMatrices[i].setIdentity();
            continue;
        }
        anySplit = true;
        Matrix4x4 tiled;
        multiplyMatrix4x4(shadowSplitTileMatrix(i, state.splitCount), splits[i].shadowMatrix, tiled);
        result.splitMatrices[i] = tiled;
        // The bias in the split's depth units (texture depth runs 0..1 over the volume).
        const float depthSpan = splits[i].projectionFar - splits[i].projectionNear;
        result.splitDepthBias[i] =
            depthSpan > 0.0f ? light.shadows.bias * kShadowBiasScale / depthSpan : 0.0f;
        int32_t viewport[4];
        shadowSplitViewport(i, state.splitCount, width, height, viewport);
        device->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        device->setProjectionMatrix(splits[i].projection);
        device->setViewMatrix(splits[i].view);
        shadowDrawCasters(*device, listCasters, casters, i);
    }
    if (!anySplit) {
        pool->releaseTemporary(map);
        return false;
    }
    result.texture = map;
    result.splitCount = state.splitCount;
    result.worldToShadow = result.splitMatrices[0];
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

bool setupSpotShadowMatrices(const Light& light, bool yFlipped, SpotShadowView& out) {
    if (light.type != kLightSpot || !(light.range > 0.0f) || !(light.spotCotangent > 0.0f)) {
        return false;
    }
    // The light looks along its local +z; a view looks down its -z.
    Matrix4x4 mirror;
    mirror.setScale({1.0f, 1.0f, -1.0f});
    multiplyMatrix4x4(mirror, light.worldToLocal, out.view);
    out.projectionNear = light.range * kSpotShadowNearFraction;
    out.projectionFar = light.range;
    out.projection.setPerspectiveCotangent(light.spotCotangent, out.projectionNear, out.projectionFar);
    Matrix4x4 viewProjection;
    multiplyMatrix4x4(out.projection, out.view, viewProjection);
    multiplyMatrix4x4(shadowBiasMatrix(yFlipped), viewProjection, out.shadowMatrix);
    extractFrustumPlanes(viewProjection, out.planes);
    return true;
}

float spotShadowDepthBias(const Light& light, const SpotShadowView& view, float receiverDistance) {
    // The map holds the projection's depth, 1 - near / distance scaled to 0..1: a world distance b at
    // distance z spans b * near * far / ((far - near) * z^2) of it.
    const float n = view.projectionNear;
    const float f = view.projectionFar;
    const float z = std::fmax(receiverDistance, n);
    return f > n ? light.shadows.bias * kShadowBiasScale * n * f / ((f - n) * z * z) : 0.0f;
}

bool renderSpotShadowMap(CameraRenderContext& context, const Light& light, const DrawRecordArray& items,
                         const MinMaxBox& receivers, const Rect& screenRect, ShadowMapResult& result) {
    result = ShadowMapResult();
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (light.type != kLightSpot || device == nullptr || pool == nullptr || context.camera == nullptr ||
        !areRenderTargetsAvailable() || !receivers.isValid()) {
        return false;
    }
    SpotShadowView view;
    if (!setupSpotShadowMatrices(light, device->isYFlipped(), view)) {
        return false;
    }
    DynamicArray<ShadowListCaster> listCasters(kMemLabelTemp);
    DynamicArray<ShadowCaster> casters(kMemLabelTemp);
    MinMaxBox casterBox;
    if (!shadowCollectCasters(items, view.planes, listCasters, casters, casterBox)) {
        return false;
    }
    CameraCullingParameters culling;
    computeCameraCullingParameters(*context.camera, context.camera->getPosition(), nullptr, -1, false,
                                   nullptr, culling);
    const GraphicsCaps& caps = getGraphicsCaps();
    const int32_t shift = 3 - std::clamp(light.getShadowResolution(), 0, 3);
    const int32_t size = computeShadowMapSize(kLightSpot, screenRect.width, screenRect.height,
                                              culling.screenWidth, culling.screenHeight, shift,
                                              caps.isHighEnd != 0, caps.maxTextureSize, caps.maxCubeMapSize);
    RenderTargetTexture* map = shadowBeginMap(*pool, size, size);
    if (map == nullptr) {
        return false;
    }
    // One pixel of border stays at the farthest depth, so a lookup clamped to the edge finds no caster.
    device->setViewport(1, 1, size - 2, size - 2);
    device->setProjectionMatrix(view.projection);
    device->setViewMatrix(view.view);
    shadowDrawCasters(*device, listCasters, casters, 0);

    result.texture = map;
    result.splitCount = 1;
    result.worldToShadow = view.shadowMatrix;
    result.splitMatrices[0] = view.shadowMatrix;
    for (int32_t i = 1; i < kMaxShadowSplits; ++i) {
        result.splitMatrices[i].setIdentity();
    }
    for (Vector4& sphere : result.splitSpheres) {
        sphere = {0.0f, 0.0f, 0.0f, -kShadowInfinity};
    }
    const Vector3 center = (receivers.min + receivers.max) * 0.5f;
    const Vector3 toCenter = center - light.worldPosition;
    result.splitDepthBias[0] = spotShadowDepthBias(
        light, view, std::sqrt(toCenter.x * toCenter.x + toCenter.y * toCenter.y + toCenter.z * toCenter.z));
    return true;
}

void setShadowReceiverConstants(const Light& light, const ShadowMapResult& shadow) {
    static const int32_t matrixName = NameId("_WorldToShadow").id;
    static const int32_t biasName = NameId("_ShadowSplitBias").id;
    static const int32_t paramsName = NameId("vr_ShadowParams").id;
    static const int32_t textureName = NameId("vr_ShadowMapTexture").id;
    PropertySheet& sheet = getGlobalPropertySheet();
    sheet.setMatrix(matrixName, 16, shadow.worldToShadow.m);
    sheet.setVectorComponents(biasName, shadow.splitDepthBias[0], shadow.splitDepthBias[1],
                              shadow.splitDepthBias[2], shadow.splitDepthBias[3]);
    uploadShadowSplitsToDevice(shadow.splitMatrices, shadow.splitDistances, shadow.splitSpheres,
                               shadow.splitCount, light.shadows.strength, shadow.cameraDepthPlane);
    ShaderBuiltinValues& builtins = getShaderBuiltinValues();
    const int32_t params = builtinPropertyIndex(paramsName);
    if (params >= 0 && params < kShaderBuiltinVectorCount) {
        builtins.vectors[params] = {light.shadows.strength, 0.0f, 0.0f, 0.0f};
    }
    const int32_t texture = builtinPropertyIndex(textureName);
    if (texture >= 0 && texture < kShaderBuiltinTextureCount && shadow.texture != nullptr) {
        builtins.textures[texture].assignTexture(shadow.texture->textureId, 2, nullptr);
    }
}

} // namespace vireo
