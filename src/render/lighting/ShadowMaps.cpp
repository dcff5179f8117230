#include "render/lighting/ShadowMaps.h"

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
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

constexpr const char* kShadowKeywordNames[kShadowKeywordCount] = {
    kShadowKeywordSoftName,  kShadowKeywordSplitSpheresName, kShadowKeywordScreenName, kShadowKeywordCubeName,
    kShadowKeywordDepthName, kShadowKeywordNativeName,       kShadowKeywordExtraName,
};

// The light-space frame of a directional light: x and y across, z against the light's forward axis (the
// view looks down -z as a camera does).
Matrix4x4 shadowLightView(const Light& light) {
    Vector3 forward = light.forwardAxis();
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    forward = length > 1e-6f ? Vector3{forward.x / length, forward.y / length, forward.z / length}
                             : Vector3{0.0f, 0.0f, 1.0f};
    // Any axis not along the light gives the frame; the up axis unless the light points straight down.
    const Vector3 helper =
        std::fabs(forward.y) < 0.99f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
    Vector3 right{helper.y * forward.z - helper.z * forward.y, helper.z * forward.x - helper.x * forward.z,
                  helper.x * forward.y - helper.y * forward.x};
    const float rightLength = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    right = {right.x / rightLength, right.y / rightLength, right.z / rightLength};
    const Vector3 up{forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
                     forward.x * right.y - forward.y * right.x};
    Matrix4x4 view;
    view.setIdentity();
    view.setRows3(right, up, Vector3{-forward.x, -forward.y, -forward.z});
    return view;
}

void shadowGrowLightBox(const Matrix4x4& view, const MinMaxBox& box, MinMaxBox& out) {
    Vector3 corners[8];
    box.cornersAsRings(corners);
    for (const Vector3& corner : corners) {
        out.encapsulate(view.multiplyPoint3(corner));
    }
}

// The light's bias (in world units, about) as a fraction of the map's depth range.
constexpr float kShadowBiasScale = 0.05f;

int32_t shadowMapSide(const Light& light) {
    const int32_t side = light.getShadowResolution();
    return side <= 0 ? kDefaultShadowMapSize : std::clamp(side, kMinShadowMapSize, kMaxShadowMapSize);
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

bool fitDirectionalShadowMap(const Light& light, const MinMaxBox& receivers, const MinMaxBox& casters,
                             Matrix4x4& view, Matrix4x4& projection) {
    if (!receivers.isValid()) {
        return false;
    }
    view = shadowLightView(light);
    MinMaxBox receiverBox;
    receiverBox.setEmpty();
    shadowGrowLightBox(view, receivers, receiverBox);
    MinMaxBox depthBox = receiverBox;
    if (casters.isValid()) {
        shadowGrowLightBox(view, casters, depthBox);
    }
    const float margin = kShadowReceiverMargin;
    // Light-space z is negative in front of the light: near is the largest z (nearest caster), far the
    // smallest (farthest receiver).
    const float zNear = -depthBox.max.z - margin;
    const float zFar = -receiverBox.min.z + margin;
    const float halfX = std::max((receiverBox.max.x - receiverBox.min.x) * 0.5f + margin, 1e-3f);
    const float halfY = std::max((receiverBox.max.y - receiverBox.min.y) * 0.5f + margin, 1e-3f);
    const float cx = (receiverBox.max.x + receiverBox.min.x) * 0.5f;
    const float cy = (receiverBox.max.y + receiverBox.min.y) * 0.5f;
    projection.setOrthographic(cx - halfX, cx + halfX, cy - halfY, cy + halfY, zNear,
                               std::max(zFar, zNear + 1e-3f));
    return true;
}

Matrix4x4 shadowTextureSpaceMatrix(const Matrix4x4& view, const Matrix4x4& projection, bool yFlipped) {
    Matrix4x4 bias;
    bias.setIdentity();
    for (int axis = 0; axis < 3; ++axis) {
        bias.at(axis, axis) = 0.5f;
        bias.at(axis, 3) = 0.5f;
    }
    if (yFlipped) {
        bias.at(1, 1) = -0.5f;
    }
    Matrix4x4 clip;
    multiplyMatrix4x4(projection, view, clip);
    Matrix4x4 out;
    multiplyMatrix4x4(bias, clip, out);
    return out;
}

bool renderDirectionalShadowMap(CameraRenderContext& context, const Light& light,
                                const DrawRecordArray& items, const MinMaxBox& receivers,
                                ShadowMapResult& result) {
    (void)context;
    result.texture = nullptr;
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (light.type != kLightDirectional || device == nullptr || pool == nullptr ||
        !areRenderTargetsAvailable()) {
        return false;
    }
    MinMaxBox casters;
    casters.setEmpty();
    bool anyCaster = false;
    for (const RenderQueueItem& item : items) {
        const VisibleNode& node = *item.node;
        if (node.renderer->castShadows == 0 || item.material == nullptr || item.shader == nullptr ||
            item.shader->getLightMode8Pass(item.shader->getActiveAlternativeIndex()) == nullptr) {
            continue;
        }
        MinMaxBox box;
        box.setFromCenterExtent(node.worldBounds);
        casters.encapsulate(box.min);
        casters.encapsulate(box.max);
        anyCaster = true;
    }
    Matrix4x4 view;
    Matrix4x4 projection;
    if (!anyCaster || !fitDirectionalShadowMap(light, receivers, casters, view, projection)) {
        return false;
    }
    const int32_t side = shadowMapSide(light);
    RenderTargetTexture* map = pool->getTemporary(side, side, 1, 0, 0, 1, 1);
    if (map == nullptr) {
        return false;
    }
    map->setFilterMode(0);
    RenderTargetTexture::setActive(map, 0, -1, 0);
    // Depth 1 everywhere the casters do not reach: packed white.
    clearRenderTarget(kRenderClearColor | kRenderClearDepth, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    device->setProjectionMatrix(projection);
    device->setViewMatrix(view);
    clearShadowKeywords();
    for (const RenderQueueItem& item : items) {
        const VisibleNode& node = *item.node;
        if (node.renderer->castShadows == 0 || item.material == nullptr || item.shader == nullptr) {
            continue;
        }
        const int32_t alternative = item.shader->getActiveAlternativeIndex();
        if (item.shader->getLightMode8Pass(alternative) == nullptr) {
            continue;
        }
        device->setWorldMatrixAndType(node.worldMatrix, static_cast<uint32_t>(node.transformKind));
        if (item.material->applyLightMode8Pass(alternative) != nullptr) {
            node.renderer->drawSubMesh(item.subMeshIndex);
        }
    }
    result.texture = map;
    result.worldToShadow = shadowTextureSpaceMatrix(view, projection, device->isYFlipped());
    return true;
}

void setShadowReceiverConstants(const Light& light, const ShadowMapResult& shadow) {
    static const int32_t matrixName = NameId("_WorldToShadow").id;
    static const int32_t paramsName = NameId("vr_ShadowParams").id;
    static const int32_t textureName = NameId("vr_ShadowMapTexture").id;
    getGlobalPropertySheet().setMatrix(matrixName, 16, shadow.worldToShadow.m);
    ShaderBuiltinValues& builtins = getShaderBuiltinValues();
    const int32_t params = builtinPropertyIndex(paramsName);
    if (params >= 0 && params < kShaderBuiltinVectorCount) {
        builtins.vectors[params] = {light.shadows.strength, light.shadows.bias * kShadowBiasScale, 0.0f,
                                    0.0f};
    }
    const int32_t texture = builtinPropertyIndex(textureName);
    if (texture >= 0 && texture < kShaderBuiltinTextureCount && shadow.texture != nullptr) {
        builtins.textures[texture].assignTexture(shadow.texture->textureId, 2, nullptr);
    }
}

} // namespace vireo
