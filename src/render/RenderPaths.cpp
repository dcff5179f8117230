#include "render/RenderPaths.h"
#include "render/LightPrepass.h"
#include "render/RenderPathShared.h"

#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/RenderBatch.h"
#include "render/Renderer.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightmapBinding.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/ScreenSpaceShadows.h"
#include "render/lighting/ShadowMaps.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Pass light modes the paths read.
constexpr int32_t kPassModeAlways = 0;
constexpr int32_t kPassModeVertexLit = 1;
constexpr int32_t kPassModeForwardBase = 4;
constexpr int32_t kPassModeForwardAdd = 5;
// The lights the per-vertex pass sums.
constexpr int32_t kVertexPassLightCount = 4;

int32_t renderPathPassCount(const RenderQueueItem& item) {
    const Shader* shader = item.shader;
    if (shader == nullptr) {
        return 0;
    }
    const int32_t count = item.subShaderIndex >= 0 ? shader->getSubShader(item.subShaderIndex).passCount
                                                   : shader->getPassCount();
    return count < 0 ? 0 : (count > 255 ? 255 : count);
}

} // namespace

int32_t renderPathAlternative(const RenderQueueItem& item) {
    return item.subShaderIndex >= 0 ? item.subShaderIndex : item.shader->getActiveAlternativeIndex();
}

// The light mode of a pass of the item's alternative (0 when the shader has no parsed pass there).
int32_t renderPathPassLightMode(const RenderQueueItem& item, int32_t alternative, int32_t pass) {
    const ParsedShader* parsed = item.shader != nullptr ? item.shader->parsedForm : nullptr;
    if (parsed == nullptr || alternative < 0 ||
        static_cast<size_t>(alternative) >= parsed->alternatives.size()) {
        return kPassModeAlways;
    }
    const ShaderAlternative* a = parsed->alternatives[static_cast<size_t>(alternative)];
    if (a == nullptr || pass < 0 || static_cast<size_t>(pass) >= a->passes.size()) {
        return kPassModeAlways;
    }
    return a->passes[static_cast<size_t>(pass)]->getLightMode();
}

namespace {

// ---- the light values the lit passes read (built-in vectors and the object's world matrix) ----

struct LitValueSlots {
    int32_t lightColor[kVertexPassLightCount];
    int32_t lightPosition[kVertexPassLightCount];
    int32_t lightAttenuation[kVertexPassLightCount];
    int32_t probe[7];
    int32_t objectToWorld;
};

int32_t litBuiltinIndex(const char* name) {
    return builtinPropertyIndex(NameId(name).id);
}

const LitValueSlots& litValueSlots() {
    static const LitValueSlots slots = [] {
        LitValueSlots s{};
        const char* colours[] = {"vr_LightColor0", "vr_LightColor1", "vr_LightColor2", "vr_LightColor3"};
        const char* positions[] = {"vr_LightPosition0", "vr_LightPosition1", "vr_LightPosition2",
                                   "vr_LightPosition3"};
        const char* attenuations[] = {"vr_LightAttenuation0", "vr_LightAttenuation1", "vr_LightAttenuation2",
                                      "vr_LightAttenuation3"};
        for (int32_t i = 0; i < kVertexPassLightCount; ++i) {
            s.lightColor[i] = litBuiltinIndex(colours[i]);
            s.lightPosition[i] = litBuiltinIndex(positions[i]);
            s.lightAttenuation[i] = litBuiltinIndex(attenuations[i]);
        }
        const char* probes[] = {"vr_ProbeCoefficient0", "vr_ProbeCoefficient1", "vr_ProbeCoefficient2",
                                "vr_ProbeCoefficient3", "vr_ProbeCoefficient4", "vr_ProbeCoefficient5",
                                "vr_ProbeCoefficient6"};
        for (int32_t i = 0; i < 7; ++i) {
            s.probe[i] = litBuiltinIndex(probes[i]);
        }
        s.objectToWorld = litBuiltinIndex("vr_ObjectToWorld");
        return s;
    }();
    return slots;
}

void litSetVector(int32_t index, float x, float y, float z, float w) {
    if (index >= 0 && index < kShaderBuiltinVectorCount) {
        getShaderBuiltinValues().vectors[index] = {x, y, z, w};
    }
}

// The cone of the per-pixel passes' light: a spot light's axis and cotangent with the edge's sharpness; a
// cotangent of 0 says the light has no cone.
void litPublishSpotCone(const Light* light) {
    static const int32_t coneName = NameId("_SpotCone").id;
    static const int32_t edgeName = NameId("_SpotConeEdge").id;
    PropertySheet& sheet = getGlobalPropertySheet();
    if (light != nullptr && light->type == kLightSpot) {
        const Vector3 axis = light->forwardAxis();
        sheet.setVectorComponents(coneName, axis.x, axis.y, axis.z, light->spotCotangent);
    } else {
        sheet.setVectorComponents(coneName, 0.0f, 0.0f, 1.0f, 0.0f);
    }
    sheet.setVectorComponents(edgeName, kSpotConeEdgeSharpness, 0.0f, 0.0f, 0.0f);
}

} // namespace

// Light slot i: the light's final colour times factor, its direction towards it (w 0) or position (w 1),
// and its quadratic attenuation factor.
void litPublishLight(int32_t slot, const Light* light, float factor) {
    const LitValueSlots& s = litValueSlots();
    if (slot == 0) {
        litPublishSpotCone(light);
        if (light != nullptr) {
            light->publishLightTexture(factor);
        } else {
            clearLightKindKeywords();
        }
    }
    if (light == nullptr) {
        litSetVector(s.lightColor[slot], 0.0f, 0.0f, 0.0f, 0.0f);
        litSetVector(s.lightPosition[slot], 0.0f, 0.0f, 1.0f, 0.0f);
        litSetVector(s.lightAttenuation[slot], 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const ColorRGBA& c = light->finalColor;
    litSetVector(s.lightColor[slot], c.r * factor, c.g * factor, c.b * factor, c.a * factor);
    if (light->type == kLightDirectional) {
        const Vector3 d = light->directionTowardsLight();
        litSetVector(s.lightPosition[slot], d.x, d.y, d.z, 0.0f);
        litSetVector(s.lightAttenuation[slot], 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        const Vector3& p = light->worldPosition;
        litSetVector(s.lightPosition[slot], p.x, p.y, p.z, 1.0f);
        litSetVector(s.lightAttenuation[slot], quadraticAttenuationOf(light->range), 0.0f, 0.0f, 0.0f);
    }
}

void litPublishProbe(const float* sh) {
    Vector4 constants[7];
    shToShaderConstants(sh, constants);
    const LitValueSlots& s = litValueSlots();
    for (int32_t i = 0; i < 7; ++i) {
        litSetVector(s.probe[i], constants[i].x, constants[i].y, constants[i].z, constants[i].w);
    }
}

void litPublishObjectMatrix(const Matrix4x4& world) {
    const int32_t index = litValueSlots().objectToWorld;
    if (index >= 0 && index < kShaderBuiltinMatrixCount) {
        getShaderBuiltinValues().matrices[index] = world;
    }
}

// ---- per-item light data ----

ForwardQualityValues forwardQualityValues() {
    ForwardQualityValues values;
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    if (level != nullptr) {
        values.pixelLightCount = level->renderLightLimit;
        values.shadowsOn = level->shadowQuality != 0;
        values.shadowDistance = level->shadowRange;
    } else {
        values.shadowsOn = true;
        values.shadowDistance = kDefaultShadowRange;
    }
    return values;
}

ColorRGBA forwardAmbientColor() {
    const SceneRenderSettings* settings = getSceneRenderSettings();
    return settings != nullptr ? colorToActiveColorSpace(settings->ambientColor)
                               : ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f};
}

namespace {

// Builds every item's light data into buffer; offsets[i] is item i's.
void forwardBuildLightData(const CameraRenderContext& context, const DrawRecordArray& items,
                           bool vertexLitOnly, int32_t pixelLightCount, DynamicArray<uint64_t>& buffer,
                           DynamicArray<size_t>& offsets) {
    const VisibleSet* set = context.visibleSet;
    static const ActiveLightList kNoLights;
    const ActiveLightList& lights = set != nullptr ? set->activeLights : kNoLights;
    const ColorRGBA ambient = forwardAmbientColor();
    offsets.reserve(items.size());
    for (const RenderQueueItem& item : items) {
        const VisibleNode& node = *item.node;
        const int32_t* indices = nullptr;
        int32_t count = 0;
        if (set != nullptr && !set->nodes.empty() && &node >= set->nodes.data() &&
            &node < set->nodes.data() + set->nodes.size()) {
            const size_t n = static_cast<size_t>(&node - set->nodes.data());
            if (set->lightIndexOffsets.size() > n + 1) {
                const int32_t first = set->lightIndexOffsets[n];
                const int32_t last = set->lightIndexOffsets[n + 1];
                if (first >= 0 && last >= first && static_cast<size_t>(last) <= set->lightIndices.size()) {
                    indices = set->lightIndices.data() + first;
                    count = last - first;
                }
            }
        }
        ForwardLightingObject object;
        object.worldBounds = node.worldBounds;
        object.localBounds = node.localBounds;
        object.inverseScale = node.inverseUniformScale;
        object.layer = node.renderer->getLayer();
        object.rendererKind = node.renderer->rendererKind;
        if (auto* renderer = dynamic_cast<Renderer*>(node.renderer)) {
            object.usesLightProbes = renderer->usesProbeLighting != 0;
            object.probePosition = renderer->getLightingAnchorPosition(node.worldBounds.center);
            object.renderer = renderer;
        }
        offsets.pushBack(buildForwardLightingData(buffer, indices, count, lights, object,
                                                  node.renderer->hasLightmap(), false, pixelLightCount,
                                                  ambient, vertexLitOnly, vertexLitOnly));
    }
}

// ---- drawing ----

void renderPathBeginDraw(CameraRenderContext& context, bool sRGBWrite, bool clearFirst) {
    GraphicsDevice* device = getGraphicsDevice();
    device->setViewMatrix(context.viewMatrix);
    device->setSRGBWrite(sRGBWrite);
    if (clearFirst) {
        context.camera->clear(false);
    } else {
        device->markBoundSurfacesUndefined();
    }
}

void renderPathEndDraw(CameraRenderContext& context) {
    GraphicsDevice* device = getGraphicsDevice();
    clearShadowKeywords();
    clearLightKindKeywords();
    bindLightmap(nullptr, -1, kLightmapWholeTile, false);
    device->setSRGBWrite(false);
    device->setViewMatrix(context.viewMatrix);
}

// The queued renderables of the context's range drawn among its items by queue value: before the first item
// whose queue lies above the last one seen, every entry not yet passed whose queue is at most the item's;
// after the items, the rest of the range. Nothing when the context skips them.
class QueuedRenderableWalk {
public:
    explicit QueuedRenderableWalk(CameraRenderContext& context)
        : m_context(context), m_lastQueue(context.queueRangeStart), m_nextFirst(context.queueRangeStart) {}
    QueuedRenderableWalk(const QueuedRenderableWalk&) = delete;
    QueuedRenderableWalk& operator=(const QueuedRenderableWalk&) = delete;

    // Whether an item of the queue starts a new queue (the caller flushes its batch first).
    bool startsNewQueue(int32_t queue) const { return queue > m_lastQueue; }
    // Invokes the entries up to and including the queue; true when one was invoked (it may have changed
    // any device state, so the caller prepares its next pass again).
    bool reachQueue(int32_t queue) {
        m_lastQueue = queue;
        const int32_t end = queue + 1;
        const bool invoked = invokeBelow(end);
        m_nextFirst = end;
        return invoked;
    }
    void finish() { invokeBelow(m_context.queueRangeEnd); }

private:
    bool invokeBelow(int32_t end) {
        QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
        if (registry == nullptr || m_context.skipQueuedRenderables != 0 || m_context.visibleSet == nullptr ||
            m_nextFirst >= end) {
            return false;
        }
        const int32_t first = m_nextFirst;
        m_nextFirst = end;
        return registry->invokeQueuedRenderables(first, end, *m_context.visibleSet) > 0;
    }

    CameraRenderContext& m_context;
    int32_t m_lastQueue;
    int32_t m_nextFirst;
};

} // namespace

void setPerObjectDeviceFloats(GraphicsDevice& device, float perObjectValue, float inverseUniformScale) {
    device.setStateVectorW(inverseUniformScale);
    device.stateVector.z = perObjectValue;
    static const int32_t keyword = getShaderKeywordIndex(kPerObjectValueKeywordName);
    setGlobalShaderKeyword(keyword, perObjectValue != kPerObjectValueNeutral);
}

// Prepares one pass of one item: the object's matrix on the device and in the built-in values, the
// renderer's block, the pass prepared (uncached: the light values change between draws).
bool renderPathBindLightmap(const RenderQueueItem& item) {
    const RendererInterface& renderer = *item.node->renderer;
    if (!renderer.hasLightmap()) {
        return bindLightmap(nullptr, -1, kLightmapWholeTile, false);
    }
    return bindLightmap(getLightmapTable(), renderer.getLightmapIndex(),
                        item.batchKey != 0 ? kLightmapWholeTile : renderer.lightmapTileTransform, false);
}

PreparedPass renderPathPreparePass(RenderQueueItem& item, int32_t alternative, int32_t pass) {
    GraphicsDevice* device = getGraphicsDevice();
    VisibleNode& node = *item.node;
    litPublishObjectMatrix(node.worldMatrix);
    device->setWorldMatrixAndType(node.worldMatrix, static_cast<uint32_t>(node.transformKind));
    device->setMaterialPropertyBlock(node.renderer->propertyBlock);
    // Without a material, or a shader whose compiled form has no such alternative (a shader known only by
    // its summary), there is no pass to prepare: the draw takes the device state as it stands.
    const ParsedShader* parsed = item.shader != nullptr ? item.shader->parsedForm : nullptr;
    if (item.material == nullptr || parsed == nullptr || alternative < 0 ||
        static_cast<size_t>(alternative) >= parsed->alternatives.size()) {
        return PreparedPass{true, nullptr};
    }
    // An override shader's pass is prepared with the material's values.
    const PassBinding* binding = item.shader == item.material->getShaderOrDefault()
                                     ? item.material->applyPass(pass, alternative, false)
                                     : item.material->applyPassOfShader(pass, item.shader, alternative);
    // A device that no program back end drives (an OpenGL ES device behind a render thread) cannot take a
    // prepared pass: its draw takes the device state as it stands, so the geometry still reaches the frame.
    return PreparedPass{binding != nullptr || getShaderProgramBackEnd(device) == nullptr, binding};
}

namespace {

// One pass of one item prepared and its sub-mesh drawn at once.
void renderPathDrawPass(RenderQueueItem& item, int32_t alternative, int32_t pass) {
    if (renderPathPreparePass(item, alternative, pass).drawable) {
        item.node->renderer->drawSubMesh(item.subMeshIndex);
    }
}

// Whether a light of an item gets a shadow map: directional lights always, spot and point lights unless
// they lie farther than their range beyond the shadow distance.
bool forwardLightGetsShadowMap(const ActiveLight* active, const Matrix4x4& worldToCamera,
                               float shadowDistance) {
    if (active == nullptr || active->light == nullptr || !active->light->hasShadows() ||
        active->castsShadows == 0) {
        return false;
    }
    const Light& light = *active->light;
    if (light.type == kLightDirectional) {
        return true;
    }
    if (light.type != kLightSpot && light.type != kLightPoint) {
        return false;
    }
    const Vector3& p = light.worldPosition;
    const float depth = -(worldToCamera.at(2, 0) * p.x + worldToCamera.at(2, 1) * p.y +
                          worldToCamera.at(2, 2) * p.z + worldToCamera.at(2, 3));
    return !(shadowDistance < depth - light.range);
}

void forwardAddShadowedLight(const ActiveLight* active, const CenterExtentBox& bounds, int32_t itemIndex,
                             DynamicArray<ForwardShadowedLight>& lights) {
    MinMaxBox box;
    box.setFromCenterExtent(bounds);
    for (ForwardShadowedLight& record : lights) {
        if (record.active->light == active->light) {
            record.receivers.encapsulate(box.min);
            record.receivers.encapsulate(box.max);
            record.receiverItems.pushBack(itemIndex);
            return;
        }
    }
    ForwardShadowedLight record;
    record.active = active;
    record.receivers = box;
    record.receiverItems.pushBack(itemIndex);
    lights.pushBack(record);
}

void forwardFindShadowedLights(const DrawRecordArray& items, const DynamicArray<uint64_t>& buffer,
                               const DynamicArray<size_t>& offsets, const Matrix4x4& worldToCamera,
                               float shadowDistance, DynamicArray<ForwardShadowedLight>& lights) {
    for (size_t i = 0; i < items.size(); ++i) {
        const VisibleNode& node = *items[i].node;
        if (node.renderer->receiveShadows == 0) {
            continue;
        }
        const ForwardLightingData& data = *forwardLightingDataAt(buffer, offsets[i]);
        const int32_t index = static_cast<int32_t>(i);
        if (forwardLightGetsShadowMap(data.mainLight, worldToCamera, shadowDistance)) {
            forwardAddShadowedLight(data.mainLight, node.worldBounds, index, lights);
        }
        for (int32_t k = 0; k < data.pixelLightCount; ++k) {
            if (forwardLightGetsShadowMap(data.lights()[k], worldToCamera, shadowDistance)) {
                forwardAddShadowedLight(data.lights()[k], node.worldBounds, index, lights);
            }
        }
    }
}

} // namespace

// Draws the receivers of a directional light with their shadow-gathering passes (render/RenderPathShared.h).
bool collectScreenSpaceShadows(CameraRenderContext& context, const DrawRecordArray& items,
                               const ForwardShadowedLight& record, bool clearFirst, ShadowMapResult& shadow) {
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetPool* pool = getRenderTargetPool();
    if (device == nullptr || pool == nullptr || shadow.texture == nullptr) {
        return false;
    }
    Matrix4x4 worldToClip;
    multiplyMatrix4x4(context.camera->getProjectionMatrix(), context.viewMatrix, worldToClip);
    DynamicArray<ShadowReceiverRecord> sorted(kMemLabelTemp);
    sortShadowReceivers(items, record.receiverItems, worldToClip, sorted);
    // Sides of 0 take the current camera's pixel rectangle; the camera target's depth serves where it can.
    RenderTargetTexture* cameraTarget = context.camera->currentTarget;
    const Rect view = context.camera->getScreenPixelRect(false);
    const bool cameraDepth = canGatherAgainstCameraDepth(cameraTarget, static_cast<int32_t>(view.width),
                                                         static_cast<int32_t>(view.height));
    RenderTargetTexture* screen =
        pool->getTemporary(0, 0, cameraDepth ? 0 : 2, kRenderTargetFormatColor, 0, 1, 1);
    if (screen == nullptr || (cameraDepth && RenderTargetTexture::ensureCreated(screen) == nullptr)) {
        return false;
    }
    screen->setFilterMode(0);
    if (cameraDepth) {
        setRenderTargetsInternal(1, &screen->colorSurface, cameraTarget->depthSurface, &screen, 0, -1, 0);
    } else {
        RenderTargetTexture::setActive(screen, 0, -1, 0);
    }
    clearRenderTarget(screenSpaceShadowClearFlags(cameraDepth, clearFirst), {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f,
                      0);
    device->setProjectionMatrix(context.camera->getProjectionMatrix());
    device->setViewMatrix(context.viewMatrix);
    setShadowReceiverConstants(*record.active->light, shadow);
    for (const ShadowReceiverRecord& receiver : sorted) {
        const RenderQueueItem& item = items[static_cast<size_t>(receiver.itemIndex)];
        const VisibleNode& node = *item.node;
        litPublishObjectMatrix(node.worldMatrix);
        device->setWorldMatrixAndType(node.worldMatrix, static_cast<uint32_t>(node.transformKind));
        device->setMaterialPropertyBlock(receiver.renderer->propertyBlock);
        if (item.material->applyLightMode9Pass(renderPathAlternative(item)) != nullptr) {
            receiver.renderer->drawSubMesh(item.subMeshIndex);
        }
    }
    pool->releaseTemporary(shadow.texture);
    const Light& light = *record.active->light;
    if (light.shadows.type == kLightShadowsSoft && areSoftShadowsAllowed()) {
        screen = blurScreenSpaceShadows(screen, context.camera->farClip, light.shadows.softness,
                                        light.shadows.softnessFade);
    }
    // The receiving passes find their pixel's shadow at its window position less the view's origin.
    const float w = static_cast<float>(screen->width);
    const float h = static_cast<float>(screen->height);
    shadow.texture = screen;
    shadow.screenSpace = true;
    shadow.screenParams = {1.0f / w, 1.0f / h, -view.x / w, -view.y / h};
    return true;
}

void growShadowReceivers(MinMaxBox& receivers) {
    if (!receivers.isValid()) {
        return;
    }
    const Vector3 margin{kShadowReceiverMargin, kShadowReceiverMargin, kShadowReceiverMargin};
    receivers.min = receivers.min - margin;
    receivers.max = receivers.max + margin;
}

namespace {

// The main light's record takes the light pre-pass's screen-space shadow (which the pre-pass keeps) while
// screen-space shadows are on; its map is then not rendered again.
void forwardTakePrepassShadow(CameraRenderContext& context, RenderTargetTexture* prepassShadow,
                              DynamicArray<ForwardShadowedLight>& lights) {
    const VisibleSet* set = context.visibleSet;
    if (prepassShadow == nullptr || !areScreenSpaceShadowsEnabled() || set == nullptr ||
        set->activeLights.hasMainLight == 0 || set->activeLights.lights.empty()) {
        return;
    }
    const Light* main = set->activeLights.lights[0].light;
    for (ForwardShadowedLight& record : lights) {
        if (record.active->light == main && main != nullptr && main->type == kLightDirectional) {
            const Rect view = context.camera->getScreenPixelRect(false);
            const float w = static_cast<float>(prepassShadow->width);
            const float h = static_cast<float>(prepassShadow->height);
            record.map = ShadowMapResult();
            record.map.lightType = kLightDirectional;
            record.map.texture = prepassShadow;
            record.map.screenSpace = true;
            record.map.screenParams = {1.0f / w, 1.0f / h, -view.x / w, -view.y / h};
            record.rendered = true;
            record.borrowed = true;
            return;
        }
    }
}

void forwardRenderShadowMaps(CameraRenderContext& context, const DrawRecordArray& items, bool clearFirst,
                             DynamicArray<ForwardShadowedLight>& lights) {
    for (ForwardShadowedLight& record : lights) {
        if (record.borrowed) {
            continue;
        }
        growShadowReceivers(record.receivers);
        const Light& light = *record.active->light;
        record.rendered =
            renderLightShadowMap(context, light, record.receivers, record.active->screenRect, record.map);
        if (record.rendered && light.type == kLightDirectional && areScreenSpaceShadowsEnabled()) {
            setShadowKeywords(light.type, light.shadows.type, false, false);
            collectScreenSpaceShadows(context, items, record, clearFirst, record.map);
            clearShadowKeywords();
        }
    }
    if (!lights.empty()) {
        context.camera->setupRender(kCameraRenderActivateTarget);
    }
}

const ForwardShadowedLight* forwardShadowOf(const DynamicArray<ForwardShadowedLight>& lights,
                                            const Light* light) {
    for (const ForwardShadowedLight& record : lights) {
        if (record.rendered && record.active->light == light) {
            return &record;
        }
    }
    return nullptr;
}

// The shadow an item receives from a light: the light's rendered map when the item receives shadows.
const ForwardShadowedLight* forwardReceivedShadow(const RenderQueueItem& item, const Light* light,
                                                  const DynamicArray<ForwardShadowedLight>& shadows) {
    return light != nullptr && item.node->renderer->receiveShadows != 0 ? forwardShadowOf(shadows, light)
                                                                        : nullptr;
}

void forwardSetReceivedShadow(const Light* light, const ForwardShadowedLight* shadow) {
    if (shadow != nullptr) {
        setShadowReceiverConstants(*light, shadow->map);
        setShadowKeywords(light->type, light->shadows.type, shadow->map.screenSpace, false);
    }
}

// Draws one pass of an item with light 0 set; shadowed when the light's map was rendered and the item
// receives shadows.
void forwardDrawLitPass(RenderQueueItem& item, int32_t alternative, int32_t pass, const Light* light,
                        const DynamicArray<ForwardShadowedLight>& shadows) {
    const ForwardShadowedLight* shadow = forwardReceivedShadow(item, light, shadows);
    forwardSetReceivedShadow(light, shadow);
    renderPathDrawPass(item, alternative, pass);
    if (shadow != nullptr) {
        clearShadowKeywords();
    }
}

// What consecutive draws of the forward and per-vertex paths must share to reuse one prepared pass and go
// through the batch together. The world matrix is not part of it: the lit programs take the object's matrix
// from the device before every draw, so draws of one material at different places share a pass (and the
// batch merges small meshes into one draw in world space).
struct ForwardDrawState {
    uint8_t rendererKind = 0;
    int32_t transformKind = 0;
    float inverseScale = 1.0f;
    float perObjectValue = 0.0f;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t subShader = 0;
    int32_t lightMode = 0;
    int32_t pass = 0;
    const ForwardLightingData* lights = nullptr;
    bool receivesShadow = false;
    int32_t lightmapIndex = 0;
    Vector4 lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t propertyBlockHash = 0;
};

constexpr float kBatchScaleTolerance = 1e-5f;

ForwardDrawState forwardDrawStateOf(const RenderQueueItem& item, int32_t pass, int32_t mode,
                                    const ForwardLightingData* lights) {
    const VisibleNode& node = *item.node;
    const RendererInterface& renderer = *node.renderer;
    ForwardDrawState state;
    state.rendererKind = renderer.rendererKind;
    state.transformKind = node.transformKind;
    state.inverseScale = node.inverseUniformScale;
    state.perObjectValue = node.perObjectValue;
    state.material = item.material;
    state.shader = item.shader;
    state.subShader = item.subShaderIndex;
    state.lightMode = mode;
    state.pass = pass;
    state.lights = lights;
    state.receivesShadow = renderer.receiveShadows != 0;
    state.lightmapIndex = item.lightmapIndex;
    if (item.batchKey == 0) {
        state.lightmapScaleOffset = renderer.lightmapTileTransform;
    }
    state.propertyBlockHash = renderer.propertyBlockHash;
    return state;
}

bool forwardLightsEqual(const ForwardLightingData& a, const ForwardLightingData& b) {
    if (&a == &b) {
        return true;
    }
    if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount ||
        a.vertexLightCount != b.vertexLightCount || a.lastPixelLightFade != b.lastPixelLightFade ||
        a.lastVertexLightFade != b.lastVertexLightFade || std::memcmp(a.sh, b.sh, sizeof(a.sh)) != 0) {
        return false;
    }
    const int32_t count = a.pixelLightCount + a.vertexLightCount;
    return std::equal(a.lights(), a.lights() + count, b.lights());
}

bool forwardDrawStatesEqual(const ForwardDrawState& a, const ForwardDrawState& b) {
    return a.rendererKind == b.rendererKind && a.transformKind == b.transformKind &&
           a.material == b.material && a.shader == b.shader && a.subShader == b.subShader &&
           a.lightMode == b.lightMode && a.pass == b.pass && a.receivesShadow == b.receivesShadow &&
           a.lightmapIndex == b.lightmapIndex && a.propertyBlockHash == b.propertyBlockHash &&
           a.lights != nullptr && b.lights != nullptr && forwardLightsEqual(*a.lights, *b.lights) &&
           std::fabs(a.inverseScale - b.inverseScale) <= kBatchScaleTolerance &&
           std::fabs(a.perObjectValue - b.perObjectValue) <= kBatchScaleTolerance &&
           a.lightmapScaleOffset.x == b.lightmapScaleOffset.x &&
           a.lightmapScaleOffset.y == b.lightmapScaleOffset.y &&
           a.lightmapScaleOffset.z == b.lightmapScaleOffset.z &&
           a.lightmapScaleOffset.w == b.lightmapScaleOffset.w;
}

bool forwardHasMainShadow(const DynamicArray<ForwardShadowedLight>& shadows) {
    for (const ForwardShadowedLight& record : shadows) {
        if (record.rendered && record.active->light->type == kLightDirectional) {
            return true;
        }
    }
    return false;
}

void forwardEntries(const DrawRecordArray& items, const DynamicArray<uint64_t>& buffer,
                    const DynamicArray<size_t>& offsets, DynamicArray<PassSortEntry>& entries) {
    entries.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const RenderQueueItem& item = items[i];
        const int32_t passes = renderPathPassCount(item);
        if (passes == 0) {
            continue;
        }
        const ForwardLightingData& data = *forwardLightingDataAt(buffer, offsets[i]);
        const int32_t alternative = renderPathAlternative(item);
        int32_t qualifying[256];
        int32_t count = 0;
        for (int32_t pass = 0; pass < passes; ++pass) {
            const int32_t mode = renderPathPassLightMode(item, alternative, pass);
            const bool fits = mode == kPassModeAlways || mode == kPassModeForwardBase ||
                              (mode == kPassModeForwardAdd && data.pixelLightCount > 0);
            if (fits) {
                qualifying[count++] = pass | (mode << 8);
            }
        }
        for (int32_t k = 0; k < count; ++k) {
            PassSortEntry entry;
            entry.itemIndex = static_cast<int32_t>(i);
            entry.passFlags = static_cast<uint32_t>(qualifying[k]) | (count >= 2 ? kPassFlagMultiPass : 0u) |
                              (k == 0 ? kPassFlagFirstPass : 0u);
            entries.pushBack(entry);
        }
    }
}

// The per-vertex draw of a range: each item's vertex-lit passes (and passes of any path) with its lights
// summed per vertex.
void renderVertexLitRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                          bool sRGBWanted, bool clearFirst) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    DynamicArray<uint64_t> buffer(kMemLabelTemp);
    DynamicArray<size_t> offsets(kMemLabelTemp);
    forwardBuildLightData(context, items, true, 0, buffer, offsets);
    const ColorRGBA ambient = forwardAmbientColor();
    DynamicArray<PassSortEntry> entries(kMemLabelTemp);
    buildPassSortEntries(items, true, entries);
    PassSortOrder order{items.data(),
                        isOpaqueRange ? comparePerVertexItemsOpaque : comparePerVertexItemsTransparent};
    std::sort(entries.begin(), entries.end(), order);
    renderPathBeginDraw(context, sRGBWanted, clearFirst);
    RenderBatch batch;
    ForwardDrawState remembered;
    bool haveRemembered = false;
    PreparedPass prepared;
    QueuedRenderableWalk queued(context);
    for (const PassSortEntry& entry : entries) {
        RenderQueueItem& item = items[static_cast<size_t>(entry.itemIndex)];
        if (queued.startsNewQueue(item.renderQueue)) {
            batch.flush();
            if (queued.reachQueue(item.renderQueue)) {
                haveRemembered = false;
            }
        }
        const int32_t pass = static_cast<int32_t>(entry.passFlags & 0xFFu);
        const int32_t alternative = renderPathAlternative(item);
        const int32_t mode = renderPathPassLightMode(item, alternative, pass);
        if (mode != kPassModeAlways && mode != kPassModeVertexLit) {
            continue;
        }
        const ForwardLightingData& data =
            *forwardLightingDataAt(buffer, offsets[static_cast<size_t>(entry.itemIndex)]);
        // Equal consecutive states share the lights and the prepared pass and go through the batch; a
        // renderer outside every static batch drawn in several passes starts a new batch.
        const ForwardDrawState state = forwardDrawStateOf(item, pass, mode, &data);
        const bool joins = (item.batchKey != 0 || (entry.passFlags & kPerVertexPassFlagMultiPass) == 0) &&
                           haveRemembered && forwardDrawStatesEqual(state, remembered);
        if (joins) {
            if (prepared.drawable) {
                batch.add(item.node->renderer, item.subMeshIndex, prepared.binding, item.node->worldMatrix,
                          item.node->transformKind);
            }
            continue;
        }
        batch.flush();
        // The batch drawn, the device takes this object's floats (equal for the items that join it).
        setPerObjectDeviceFloats(*device, item.node->perObjectValue, item.node->inverseUniformScale);
        remembered = state;
        haveRemembered = true;
        // The main light first, then the object's other lights in importance order.
        const Light* lights[kVertexPassLightCount] = {};
        int32_t n = 0;
        if (data.mainLight != nullptr) {
            lights[n++] = data.mainLight->light;
        }
        const int32_t listed = data.pixelLightCount + data.vertexLightCount;
        for (int32_t k = 0; k < listed && n < kVertexPassLightCount; ++k) {
            const Light* light = data.lights()[k]->light;
            if (light != nullptr && (data.mainLight == nullptr || light != data.mainLight->light)) {
                lights[n++] = light;
            }
        }
        for (int32_t k = 0; k < kVertexPassLightCount; ++k) {
            litPublishLight(k, lights[k], 1.0f);
        }
        // Vertex-lit data carries no probe: the pass takes the scene's ambient as its constant term.
        float sh[27];
        for (int32_t k = 0; k < 27; ++k) {
            sh[k] = data.sh[k];
        }
        sh[0] = ambient.r * kAmbientShScale;
        sh[1] = ambient.g * kAmbientShScale;
        sh[2] = ambient.b * kAmbientShScale;
        litPublishProbe(sh);
        renderPathBindLightmap(item);
        prepared = renderPathPreparePass(item, alternative, pass);
        if (prepared.drawable) {
            batch.add(item.node->renderer, item.subMeshIndex, prepared.binding, item.node->worldMatrix,
                      item.node->transformKind);
        }
    }
    batch.flush();
    renderPathEndDraw(context);
    queued.finish();
}

} // namespace

namespace {

// The pass counts of the shaders of one list's items, looked up once per shader and sub-shader: the items
// of a frame share a few shaders, and nothing runs between the items that could change a shader.
class RenderPathPassCounts {
public:
    int32_t of(const RenderQueueItem& item) {
        const uintptr_t key = reinterpret_cast<uintptr_t>(item.shader);
        Slot& slot = m_slots[((key >> 4) ^ static_cast<uint32_t>(item.subShaderIndex)) & (kSlots - 1)];
        if (!slot.known || slot.shader != item.shader || slot.subShaderIndex != item.subShaderIndex) {
            slot = {item.shader, item.subShaderIndex, renderPathPassCount(item), true};
        }
        return slot.passes;
    }

private:
    static constexpr size_t kSlots = 16;
    struct Slot {
        const Shader* shader = nullptr;
        int16_t subShaderIndex = 0;
        int32_t passes = 0;
        bool known = false;
    };
    Slot m_slots[kSlots];
};

} // namespace

void buildPassSortEntries(const DrawRecordArray& items, bool perVertex, DynamicArray<PassSortEntry>& out) {
    out.clear();
    out.reserve(items.size());
    const uint32_t firstFlag = perVertex ? kPerVertexPassFlagFirstPass : kPassFlagFirstPass;
    const uint32_t multiFlag = perVertex ? kPerVertexPassFlagMultiPass : kPassFlagMultiPass;
    RenderPathPassCounts passCounts;
    int32_t qualifying[256];
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t passes = passCounts.of(items[i]);
        // The per-vertex path draws only the passes of any path and its vertex-lit ones: only they count
        // for the multi-pass flag (a shader that also carries forward passes still draws one pass here).
        const int32_t alternative = perVertex && passes > 0 ? renderPathAlternative(items[i]) : 0;
        int32_t count = 0;
        for (int32_t pass = 0; pass < passes; ++pass) {
            const int32_t mode =
                perVertex ? renderPathPassLightMode(items[i], alternative, pass) : kPassModeAlways;
            if (mode == kPassModeAlways || mode == kPassModeVertexLit) {
                qualifying[count++] = pass;
            }
        }
        const uint32_t multi = count >= 2 ? multiFlag : 0u;
        for (int32_t k = 0; k < count; ++k) {
            PassSortEntry entry;
            entry.itemIndex = static_cast<int32_t>(i);
            entry.passFlags = static_cast<uint32_t>(qualifying[k]) | multi | (k == 0 ? firstFlag : 0u);
            out.pushBack(entry);
        }
    }
}

void renderForwardRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                        bool isPrepassFallback, bool sRGBWanted, bool clearFirst,
                        RenderTargetTexture* prepassShadowTexture) {
    // The light pre-pass's fallback items draw over what the pre-pass drew.
    if (isPrepassFallback) {
        clearFirst = false;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    const ForwardQualityValues quality = forwardQualityValues();
    DynamicArray<uint64_t> buffer(kMemLabelTemp);
    DynamicArray<size_t> offsets(kMemLabelTemp);
    forwardBuildLightData(context, items, false, quality.pixelLightCount, buffer, offsets);
    DynamicArray<PassSortEntry> entries(kMemLabelTemp);
    forwardEntries(items, buffer, offsets, entries);
    PassSortOrder order{items.data(),
                        isOpaqueRange ? compareRenderItemsOpaque : compareRenderItemsTransparent};
    std::sort(entries.begin(), entries.end(), order);

    // Shadows only for an opaque range, with the quality level's shadows on and a shadow distance.
    DynamicArray<ForwardShadowedLight> shadows(kMemLabelTemp);
    if (isOpaqueRange && quality.shadowsOn && quality.shadowDistance > 0.0f) {
        forwardFindShadowedLights(items, buffer, offsets, context.camera->getWorldToCameraMatrix(),
                                  quality.shadowDistance, shadows);
        forwardTakePrepassShadow(context, prepassShadowTexture, shadows);
        forwardRenderShadowMaps(context, items, clearFirst, shadows);
    }

    renderPathBeginDraw(context, sRGBWanted, clearFirst);
    const SavedScissor savedScissor = saveScissor();
    const bool mainShadow = forwardHasMainShadow(shadows);
    RenderBatch batch;
    ForwardDrawState remembered;
    bool haveRemembered = false;
    PreparedPass prepared;
    QueuedRenderableWalk queued(context);
    for (const PassSortEntry& entry : entries) {
        RenderQueueItem& item = items[static_cast<size_t>(entry.itemIndex)];
        if (queued.startsNewQueue(item.renderQueue)) {
            batch.flush();
            if (queued.reachQueue(item.renderQueue)) {
                haveRemembered = false;
            }
        }
        const int32_t pass = static_cast<int32_t>(entry.passFlags & 0xFFu);
        const int32_t mode = static_cast<int32_t>((entry.passFlags >> 8) & 0xFFu);
        const int32_t alternative = renderPathAlternative(item);
        const ForwardLightingData& data =
            *forwardLightingDataAt(buffer, offsets[static_cast<size_t>(entry.itemIndex)]);
        // Additive passes are drawn once per light, never batched.
        if (mode == kPassModeForwardAdd) {
            batch.flush();
            setPerObjectDeviceFloats(*device, item.node->perObjectValue, item.node->inverseUniformScale);
            haveRemembered = false;
            for (int32_t k = 0; k < data.pixelLightCount; ++k) {
                const ActiveLight* active = data.lights()[k];
                const Light* light = active->light;
                const float fade = k == data.pixelLightCount - 1 ? data.lastPixelLightFade : 1.0f;
                litPublishLight(0, light, fade);
                // A light that does not reach the whole view draws only inside its screen rectangle.
                const bool scissored = light != nullptr && light->type != kLightDirectional;
                if (scissored) {
                    setLightScissorRect(active->screenRect);
                }
                forwardDrawLitPass(item, alternative, pass, light, shadows);
                if (scissored) {
                    restoreScissor(savedScissor);
                }
            }
            continue;
        }
        // A renderer outside every static batch starts a new batch when it is drawn in several passes or as
        // a light pre-pass fallback, or when it casts a shadow of the main shadow light.
        const RendererInterface& renderer = *item.node->renderer;
        const bool forceFlush =
            item.batchKey == 0 && ((entry.passFlags & kPassFlagMultiPass) != 0 || isPrepassFallback);
        const bool casterFlush = item.batchKey == 0 && mainShadow && renderer.castShadows != 0;
        const ForwardDrawState state = forwardDrawStateOf(item, pass, mode, &data);
        bool stateChanged = false;
        if (!haveRemembered || !forwardDrawStatesEqual(state, remembered)) {
            batch.flush();
            // The batch drawn, the device takes this object's floats (equal for the items that join it).
            setPerObjectDeviceFloats(*device, item.node->perObjectValue, item.node->inverseUniformScale);
            remembered = state;
            haveRemembered = true;
            stateChanged = true;
        } else if (forceFlush || casterFlush) {
            batch.flush();
        }
        const Light* main = data.mainLight != nullptr ? data.mainLight->light : nullptr;
        const ForwardShadowedLight* shadow =
            mode == kPassModeForwardBase ? forwardReceivedShadow(item, main, shadows) : nullptr;
        if (stateChanged) {
            if (mode == kPassModeForwardBase) {
                litPublishLight(0, main, 1.0f);
                litPublishProbe(data.sh);
                forwardSetReceivedShadow(main, shadow);
                renderPathBindLightmap(item);
            }
            prepared = renderPathPreparePass(item, alternative, pass);
        }
        if (prepared.drawable) {
            batch.add(item.node->renderer, item.subMeshIndex, prepared.binding, item.node->worldMatrix,
                      item.node->transformKind);
        }
        if (shadow != nullptr) {
            clearShadowKeywords();
        }
    }
    batch.flush();
    restoreScissor(savedScissor);
    renderPathEndDraw(context);
    if (RenderTargetPool* pool = getRenderTargetPool()) {
        for (const ForwardShadowedLight& record : shadows) {
            if (record.map.texture != nullptr && !record.borrowed) {
                pool->releaseTemporary(record.map.texture);
            }
        }
    }
    queued.finish();
}

void renderPerVertexRange(CameraRenderContext& context, DrawRecordArray& items, bool isOpaqueRange,
                          bool sRGBWanted, bool clearFirst) {
    renderVertexLitRange(context, items, isOpaqueRange, sRGBWanted, clearFirst);
}

void renderLightPrepassRange(CameraRenderContext& context, DrawRecordArray& items, DrawRecordArray& fallback,
                             LightPrepassOutputs& outputs) {
    renderLightPrepass(context, items, fallback, outputs, getActiveColorSpace() == 1);
}

} // namespace vireo
