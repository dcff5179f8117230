// The light pre-pass path's drawing (render/LightPrepass.h): the base pass, the light buffer, the final pass
// and the depth targets the rest of the camera's render uses.
#include "render/LightPrepass.h"

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/BuiltinShaderSources.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/CameraRenderContext.h"
#include "render/CameraRendering.h"
#include "render/GlobalTextures.h"
#include "render/ImageEffectChain.h"
#include "render/OverrideShaderRendering.h"
#include "render/RenderBatch.h"
#include "render/RenderPathShared.h"
#include "render/RenderPaths.h"
#include "render/Renderer.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightCulling.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapBinding.h"
#include "render/lighting/ScreenSpaceShadows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vireo {

namespace {

// ---- the path's state ----

// The built-in materials, made on first use, and the global properties the path's shaders read.
struct PrepassNames {
    int32_t normalsDepth = NameId("_PrepassNormalsDepth").id;
    int32_t screen = NameId("_PrepassScreen").id;
    int32_t viewRay = NameId("_PrepassViewRay").id;
    int32_t depthParams = NameId("_PrepassDepthParams").id;
    int32_t cameraToWorld = NameId("_PrepassCameraToWorld").id;
    int32_t lightBuffer = NameId("_LightBuffer").id;
    int32_t lightBufferScreen = NameId("_LightBufferScreen").id;
    int32_t lightBufferScale = NameId("_LightBufferScale").id;
    int32_t viewDepth = NameId(kViewDepthTextureProperty).id;
    int32_t viewDepthNormals = NameId(kViewDepthNormalsTextureProperty).id;
};

const PrepassNames& prepassNames() {
    static const PrepassNames names;
    return names;
}

int32_t g_prepassLightMaterialId = 0;

// The material of a built-in shader source, made once (null, the step left out, when it cannot be made).
Material* prepassBuiltinMaterial(int32_t& id, const char* source) {
    if (Object* kept = ObjectReference::resolveChecked(id, Material::kClassId)) {
        return static_cast<Material*>(kept);
    }
    Material* material = Material::createFromShaderSource(source, kDefaultMaterialFlags);
    id = material != nullptr ? material->getInstanceId() : 0;
    return material;
}

// The call's state: the context, the camera and what the steps hand on.
struct PrepassRun {
    PrepassRun(CameraRenderContext& context, Camera& camera, GraphicsDevice& device, DrawRecordArray& items,
               DrawRecordArray& fallback)
        : context(context), camera(camera), device(device), items(items), fallback(fallback) {}

    CameraRenderContext& context;
    Camera& camera;
    GraphicsDevice& device;
    DrawRecordArray& items;
    DynamicArray<int32_t> order = DynamicArray<int32_t>(kMemLabelRenderQueue);
    DrawRecordArray& fallback;
    LightLayerSlots layers;
    float shadowDistance = 0.0f;
    bool shadowsOn = false;
    bool highRange = false;
    bool dualLightmaps = false;
    MinMaxBox receivers;
    bool hasReceivers = false;
    RenderTargetTexture* normalsDepth = nullptr;
    RenderTargetTexture* lightBuffer = nullptr;
};

void prepassRegister(PrepassRun& run, RenderTargetTexture* target) {
    if (target != nullptr && !run.context.addTemporaryTarget(target)) {
        if (RenderTargetPool* pool = getRenderTargetPool()) {
            pool->releaseTemporary(target);
        }
    }
}

// The depth surface of the camera's target (the back buffer's without one).
RenderSurfaceHandle prepassCameraDepth(PrepassRun& run) {
    RenderTargetTexture* target = run.camera.currentTarget;
    if (target != nullptr) {
        if (!target->isCreated()) {
            target->create();
        }
        return target->depthSurface;
    }
    return run.device.getBackBufferDepthSurface();
}

// Binds the target's colour with the camera's depth, over the whole target.
void prepassBindWithCameraDepth(PrepassRun& run, RenderTargetTexture& target, uint32_t flags) {
    if (!target.isCreated()) {
        target.create();
    }
    RenderSurfaceHandle color = target.colorSurface;
    run.device.setRenderTargets(1, &color, prepassCameraDepth(run), 0, -1, flags);
    run.device.activeRenderTargets[0] = &target;
    run.device.setViewport(0, 0, target.width, target.height);
}

// A screen-size temporary (the camera's pixel rectangle), point-filtered; null when the pool has none.
RenderTargetTexture* prepassTemporary(int32_t depthKind, int32_t format) {
    RenderTargetPool* pool = getRenderTargetPool();
    RenderTargetTexture* target =
        pool != nullptr ? pool->getTemporary(0, 0, depthKind, format, 0, 1, 1) : nullptr;
    if (target != nullptr) {
        target->setFilterMode(0);
        if (!target->isCreated()) {
            target->create();
        }
    }
    return target;
}

DeviceStateHandle prepassStencilState(GraphicsDevice& device, int32_t compare, uint32_t readMask,
                                      uint32_t writeMask, int32_t pass, int32_t fail, int32_t depthFail) {
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.readMask = static_cast<uint8_t>(readMask);
    desc.writeMask = static_cast<uint8_t>(writeMask);
    desc.frontFunction = desc.backFunction = compare;
    desc.frontPass = desc.backPass = pass;
    desc.frontFail = desc.backFail = fail;
    desc.frontDepthFail = desc.backDepthFail = depthFail;
    return device.createStencilState(desc);
}

void prepassResetStencil(GraphicsDevice& device) {
    StencilStateDesc off;
    device.setStencilState(device.createStencilState(off), 0);
}

// Whether the item lies beyond the shadow distance: its view depth, and its depth less its extent along
// the view axis, both past it.
bool prepassBeyondShadows(const PrepassRun& run, const RenderQueueItem& item) {
    const CenterExtentBox& bounds = item.node->worldBounds;
    const Matrix4x4& view = run.context.viewMatrix;
    const float extent = std::fabs(view.at(2, 0)) * bounds.extent.x +
                         std::fabs(view.at(2, 1)) * bounds.extent.y +
                         std::fabs(view.at(2, 2)) * bounds.extent.z;
    return item.viewDepth > run.shadowDistance && item.viewDepth - extent > run.shadowDistance;
}

// The renderer of an item when it takes its lighting from the scene's probe set (a probe set with cells, a
// renderer that asks for it and is no queued draw); else null.
Renderer* prepassProbeLitRenderer(const RenderQueueItem& item) {
    const LightProbeSet* probes = getLightProbes();
    auto* renderer = dynamic_cast<Renderer*>(item.node->renderer);
    if (probes == nullptr || probes->tetrahedra.empty() || renderer == nullptr ||
        renderer->rendererKind == kRendererKindQueuedDraw || renderer->usesProbeLighting == 0) {
        return nullptr;
    }
    return renderer;
}

// Whether the item's pixels take baked light (its lightmap, or the probe set while the lightmap table is not
// in its dual mode) and so are left to the lights that are not baked.
bool prepassBakedLit(const RenderQueueItem& item, bool dualLightmaps) {
    return item.node->renderer->hasLightmap() || (!dualLightmaps && prepassProbeLitRenderer(item) != nullptr);
}

// The final pass's probe coefficients of an item: its probe set's light at its lighting anchor (none without
// one), the ambient term added to the constant band.
void prepassItemProbe(const RenderQueueItem& item, const ColorRGBA& ambient,
                      float sh[kProbeCoefficientCount]) {
    std::fill(sh, sh + kProbeCoefficientCount, 0.0f);
    if (Renderer* renderer = prepassProbeLitRenderer(item)) {
        int32_t hint = renderer->probeCellHint;
        Vector4 weights{0.0f, 0.0f, 0.0f, 0.0f};
        interpolateLightProbes(*getLightProbes(),
                               renderer->getLightingAnchorPosition(item.node->worldBounds.center), renderer,
                               hint, weights, sh, nullptr);
    }
    sh[0] += ambient.r * kAmbientShScale;
    sh[1] += ambient.g * kAmbientShScale;
    sh[2] += ambient.b * kAmbientShScale;
}

void prepassGrowReceivers(PrepassRun& run, const RenderQueueItem& item) {
    if (item.node->renderer->receiveShadows == 0) {
        return;
    }
    MinMaxBox box;
    box.setFromCenterExtent(item.node->worldBounds);
    if (!run.hasReceivers) {
        run.receivers = box;
        run.hasReceivers = true;
    } else {
        run.receivers.encapsulate(box.min);
        run.receivers.encapsulate(box.max);
    }
}

// What consecutive draws must share to go through one batch with one pass set-up.
struct PrepassDrawState {
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int32_t subShader = -1;
    int32_t lightmapIndex = 0;
    Vector4 scaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    float inverseScale = 1.0f;
    float perObjectValue = 0.0f;
    uint32_t propertyBlockHash = 0;
    const Matrix4x4* worldMatrix = nullptr;
};

constexpr float kPrepassBatchTolerance = 1e-5f;

PrepassDrawState prepassDrawStateOf(const RenderQueueItem& item, int32_t subShader) {
    const RendererInterface& renderer = *item.node->renderer;
    PrepassDrawState state;
    state.material = item.material;
    state.shader = item.shader;
    state.subShader = subShader;
    state.lightmapIndex = item.lightmapIndex;
    if (item.batchKey == 0) {
        state.scaleOffset = renderer.lightmapTileTransform;
    }
    state.inverseScale = item.node->inverseUniformScale;
    state.perObjectValue = item.node->perObjectValue;
    state.propertyBlockHash = renderer.propertyBlockHash;
    state.worldMatrix = &item.node->worldMatrix;
    return state;
}

// The built-in object matrix is resolved when a pass is prepared, so draws share one only with their
// world matrix (the renderers of one static batch share their root's).
bool prepassDrawStatesEqual(const PrepassDrawState& a, const PrepassDrawState& b) {
    return a.material == b.material && a.shader == b.shader && a.subShader == b.subShader &&
           a.lightmapIndex == b.lightmapIndex && a.scaleOffset.x == b.scaleOffset.x &&
           a.scaleOffset.y == b.scaleOffset.y && a.scaleOffset.z == b.scaleOffset.z &&
           a.scaleOffset.w == b.scaleOffset.w && a.propertyBlockHash == b.propertyBlockHash &&
           std::fabs(a.inverseScale - b.inverseScale) <= kPrepassBatchTolerance &&
           std::fabs(a.perObjectValue - b.perObjectValue) <= kPrepassBatchTolerance &&
           std::memcmp(a.worldMatrix, b.worldMatrix, sizeof(Matrix4x4)) == 0;
}

// Calls visit(item, subShader, pass) for every pass of the light mode of every pre-passed item, in the index
// list's order.
template <typename Visit> void prepassForEachPass(PrepassRun& run, int32_t lightMode, Visit visit) {
    for (int32_t index : run.order) {
        RenderQueueItem& item = run.items[static_cast<size_t>(index)];
        const int32_t subShader = prepassSubShaderOf(item);
        if (subShader < 0) {
            continue;
        }
        const int32_t passes = item.shader->getSubShader(subShader).passCount;
        for (int32_t pass = 0; pass < passes; ++pass) {
            if (renderPathPassLightMode(item, subShader, pass) == lightMode) {
                visit(item, subShader, pass);
            }
        }
    }
}

// ---- the base pass ----

void prepassPublishCamera(PrepassRun& run) {
    const PrepassNames& names = prepassNames();
    PropertySheet& sheet = getGlobalPropertySheet();
    const float far = run.camera.farClip > 0.0f ? run.camera.farClip : 1.0f;
    sheet.setVectorComponents(names.depthParams, 1.0f / far, far, 0.0f, 0.0f);
    const Matrix4x4& projection = run.camera.getProjectionMatrix();
    const float sx = projection.at(0, 0) != 0.0f ? 1.0f / projection.at(0, 0) : 1.0f;
    const float sy = projection.at(1, 1) != 0.0f ? 1.0f / projection.at(1, 1) : 1.0f;
    sheet.setVectorComponents(names.viewRay, sx, sy, projection.at(0, 2), projection.at(1, 2));
    Matrix4x4 cameraToWorld;
    if (!invertMatrix4x4(run.context.viewMatrix, cameraToWorld)) {
        cameraToWorld.setIdentity();
    }
    sheet.setMatrix(names.cameraToWorld, 16, cameraToWorld.m);
}

// Draws the base passes of the pre-passed items into a screen-size target that shares the camera's depth
// and marks their pixels in the stencil buffer; items without a pre-pass alternative go to the fallback list.
RenderTargetTexture* renderPrepassBase(PrepassRun& run) {
    GraphicsDevice& device = run.device;
    device.setNormalizationAndBackface(0, false);
    RenderTargetTexture* target = prepassTemporary(0, kRenderTargetFormatColor);
    const bool keepContents = run.camera.clearMode == kClearNone;
    if (target != nullptr) {
        prepassBindWithCameraDepth(run, *target, keepContents ? 4u : 12u);
        prepassRegister(run, target);
        clearRenderTarget(keepContents ? kRenderClearColor
                                       : (kRenderClearColor | kRenderClearDepth | kRenderClearStencil),
                          {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    }
    device.setViewMatrix(run.context.viewMatrix);
    const DeviceStateHandle marking =
        prepassStencilState(device, kPrepassStencilCompareAlways, 0xFF, 0xFF, kPrepassStencilReplace,
                            kPrepassStencilKeep, kPrepassStencilKeep);
    RenderBatch batch;
    PrepassDrawState remembered;
    bool haveRemembered = false;
    int32_t lastPass = -1;
    uint32_t lastReference = 0xFFFFFFFFu;
    PreparedPass prepared;
    for (int32_t index : run.order) {
        RenderQueueItem& item = run.items[static_cast<size_t>(index)];
        const int32_t subShader = prepassSubShaderOf(item);
        if (subShader < 0) {
            run.fallback.pushBack(item);
            prepassGrowReceivers(run, item);
            continue;
        }
        const bool beyond = run.shadowsOn && prepassBeyondShadows(run, item);
        if (!beyond) {
            prepassGrowReceivers(run, item);
        }
        if (target == nullptr) {
            continue;
        }
        const PrepassDrawState state = prepassDrawStateOf(item, subShader);
        const bool sameState =
            haveRemembered && item.batchKey != 0 && prepassDrawStatesEqual(state, remembered);
        if (!sameState) {
            batch.flush();
            remembered = state;
            haveRemembered = true;
            lastPass = -1;
        }
        const RendererInterface& renderer = *item.node->renderer;
        const uint32_t reference = prepassStencilReference(prepassBakedLit(item, run.dualLightmaps), beyond,
                                                           run.layers.layerBit(renderer.getLayer()));
        const int32_t passes = item.shader->getSubShader(subShader).passCount;
        for (int32_t pass = 0; pass < passes; ++pass) {
            if (renderPathPassLightMode(item, subShader, pass) != kPassModePrepassBase) {
                continue;
            }
            if (pass != lastPass || reference != lastReference) {
                batch.flush();
                device.setStencilState(marking, static_cast<int32_t>(reference));
                prepared = renderPathPreparePass(item, subShader, pass);
                lastPass = pass;
                lastReference = reference;
            }
            if (prepared.drawable) {
                batch.add(item.node->renderer, item.subMeshIndex, prepared.binding, item.node->worldMatrix,
                          item.node->transformKind);
            }
        }
    }
    batch.flush();
    return target;
}

// Where the device cannot read the depth buffer of a target it draws into, the pre-passed items' base
// passes draw once more into a depth target of their own.
RenderTargetTexture* renderSeparateDepthPass(PrepassRun& run) {
    RenderTargetTexture* target = prepassTemporary(1, kRenderTargetFormatDepth);
    if (target == nullptr) {
        return nullptr;
    }
    RenderTargetTexture::setActive(target, 0, -1, 0);
    prepassRegister(run, target);
    clearRenderTarget(kRenderClearColor | kRenderClearDepth | kRenderClearStencil, {0.0f, 0.0f, 0.0f, 0.0f},
                      1.0f, 0);
    run.device.setViewMatrix(run.context.viewMatrix);
    prepassForEachPass(run, kPassModePrepassBase, [](RenderQueueItem& item, int32_t subShader, int32_t pass) {
        if (renderPathPreparePass(item, subShader, pass).drawable) {
            item.node->renderer->drawSubMesh(item.subMeshIndex);
        }
    });
    return target;
}

// The devices that copy a depth surface into a texture take a copy of the camera's depth after the base
// pass; the copy becomes the depth target. Null on the others.
RenderTargetTexture* copyDepthFromDevice(PrepassRun& run) {
    const RendererType type = run.device.rendererType;
    const bool copies = type == kRendererOpenGL || type == kRendererOpenGLES3 ||
                        type == kRendererDirect3D11 || type == kRendererOtherDirect3D11Class;
    if (!copies || getGraphicsCaps().hasDepthTextures == 0) {
        return nullptr;
    }
    RenderTargetTexture* target = prepassTemporary(1, kRenderTargetFormatDepth);
    if (target == nullptr) {
        return nullptr;
    }
    prepassRegister(run, target);
    run.device.resolveDepthSurface(target->colorSurface, target->depthSurface);
    return target;
}

// The fallback items drawn into the depth target with the built-in depth shader: all of them when the
// camera asks for a depth texture, else (the main light's shadows need the depth) the shadow receivers
// whose shader has a forward alternative.
void addPrepassItemsToDepthTexture(PrepassRun& run, RenderTargetTexture* depthTarget, bool cameraWantsDepth) {
    Shader* shader = getDepthTextureShader();
    if (shader == nullptr || depthTarget == nullptr || run.fallback.empty()) {
        return;
    }
    DrawRecordArray chosen(kMemLabelRenderQueue);
    for (const RenderQueueItem& item : run.fallback) {
        const ParsedShader* parsed = item.shader != nullptr ? item.shader->parsedForm : nullptr;
        const bool forward = parsed != nullptr && parsed->pathAlternative[2] >= 0;
        if (cameraWantsDepth || (item.node->renderer->receiveShadows != 0 && forward)) {
            chosen.pushBack(item);
        }
    }
    if (!chosen.empty()) {
        prepassBindWithCameraDepth(run, *depthTarget, 0);
        renderItemsWithOverrideShader(chosen, shader, kDepthTextureOverrideTag);
    }
    chosen.freeStorage();
}

// ---- the light buffer ----

// The light buffer, made by the first light drawn: the camera's range, cleared to no light, sharing the
// camera's depth (and so the base pass's stencil marks).
RenderTargetTexture* prepassLightBuffer(PrepassRun& run) {
    if (run.lightBuffer != nullptr) {
        return run.lightBuffer;
    }
    const int32_t format = run.highRange ? run.device.getDefaultHDRColorFormat() : kRenderTargetFormatColor;
    RenderTargetTexture* target = prepassTemporary(0, format);
    if (target == nullptr) {
        return nullptr;
    }
    prepassBindWithCameraDepth(run, *target, 4);
    clearRenderTarget(kRenderClearColor, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    run.lightBuffer = target;
    return target;
}

// The shadow of a light for the light pass: its map (a directional light's gathered on the screen from the
// receivers), with the keywords of the light pass's shadowed variant set. False without one.
bool prepassLightShadow(PrepassRun& run, const ActiveLight& active, ForwardShadowedLight& record) {
    const Light& light = *active.light;
    if (!run.shadowsOn || !light.hasShadows() || active.castsShadows == 0 || !run.hasReceivers ||
        !areShadowsSupported()) {
        return false;
    }
    record.active = &active;
    record.receivers = run.receivers;
    record.rendered = renderLightShadowMap(run.context, light, run.receivers, active.screenRect, record.map);
    if (!record.rendered) {
        return false;
    }
    bool screen = false;
    if (light.type == kLightDirectional) {
        for (int32_t index : run.order) {
            const RenderQueueItem& item = run.items[static_cast<size_t>(index)];
            if (item.node->renderer->receiveShadows != 0 && item.material != nullptr) {
                record.receiverItems.pushBack(index);
            }
        }
        setShadowKeywords(light.type, light.shadows.type, false, false);
        // The camera's depth holds the base pass's depth and the light marks in its stencil: kept.
        screen = collectScreenSpaceShadows(run.context, run.items, record, false, record.map);
        clearShadowKeywords();
    }
    setShadowReceiverConstants(light, record.map);
    setShadowKeywords(light.type, light.shadows.type, screen, false);
    return true;
}

void prepassReleaseShadow(ForwardShadowedLight& record) {
    if (record.map.texture != nullptr) {
        if (RenderTargetPool* pool = getRenderTargetPool()) {
            pool->releaseTemporary(record.map.texture);
        }
        record.map.texture = nullptr;
    }
}

// The light's volume as world-space triangles: a spot light's pyramid (apex and the four far corners of its
// cone's square), a point light's cube of its range. Each triangle turns its front (the device's winding)
// outwards. Returns the vertex count.
constexpr int32_t kPrepassVolumeVertexLimit = 36;

int32_t prepassLightVolume(const Light& light, Vector3 (&out)[kPrepassVolumeVertexLimit]) {
    int32_t count = 0;
    Vector3 centre;
    const auto addQuad = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        for (const Vector3& p : {a, b, c, a, c, d}) {
            out[count++] = p;
        }
    };
    if (light.type == kLightSpot) {
        Matrix4x4 localToWorld;
        if (!invertAffineMatrix4x4(light.worldToLocal, localToWorld)) {
            localToWorld.setIdentity();
        }
        Vector3 corners[5];
        computePyramidCorners(light.range, light.spotCotangent, localToWorld, corners);
        centre = (corners[0] + corners[1] + corners[2] + corners[3] + corners[4]) * 0.2f;
        addQuad(corners[1], corners[2], corners[3], corners[4]);
        for (int32_t i = 1; i <= 4; ++i) {
            for (const Vector3& p : {corners[0], corners[i], corners[i == 4 ? 1 : i + 1]}) {
                out[count++] = p;
            }
        }
    } else {
        centre = light.worldPosition;
        Vector3 corner[8];
        computePointLightCubeCorners(centre, light.range, corner);
        for (const auto& face : kPointLightCubeFaces) {
            addQuad(corner[face[0]], corner[face[1]], corner[face[2]], corner[face[3]]);
        }
    }
    // A front face winds counter-clockwise seen from outside: a triangle whose normal by the right-hand
    // rule points inwards is turned over.
    for (int32_t i = 0; i + 2 < count; i += 3) {
        const Vector3 normal = crossVector3(out[i + 1] - out[i], out[i + 2] - out[i]);
        if (dotVector3(normal, out[i] - centre) < 0.0f) {
            std::swap(out[i + 1], out[i + 2]);
        }
    }
    return count;
}

void prepassDrawLightVolume(GraphicsDevice& device, const Light& light) {
    Vector3 vertices[kPrepassVolumeVertexLimit];
    const int32_t count = prepassLightVolume(light, vertices);
    device.immediateBegin(kTopologyTriangles);
    for (int32_t i = 0; i < count; ++i) {
        device.immediateVertex(vertices[i].x, vertices[i].y, vertices[i].z);
    }
    device.immediateEnd();
}

// The raster cull and depth comparison of a volume's draw, over the pass's own (depth never written).
void prepassSetVolumeStates(GraphicsDevice& device, int32_t cullMode, int32_t depthFunction) {
    RasterStateDesc raster;
    raster.cullMode = cullMode;
    device.setRasterState(device.createRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunction = depthFunction;
    device.setDepthState(device.createDepthState(depth));
}

// Draws the light's shape (computePrepassLightShape) with the pass.
void prepassDrawLightShape(PrepassRun& run, const ActiveLight& active, const PrepassLightShapeDraw& shape,
                           Material& material, int32_t pass) {
    GraphicsDevice& device = run.device;
    if (shape.shape == PrepassLightShape::kVolume || shape.shape == PrepassLightShape::kVolumeFromInside) {
        material.applyPass(pass, 0, false);
        prepassSetVolumeStates(device, shape.cullMode, shape.depthFunction);
        prepassDrawLightVolume(device, *active.light);
        return;
    }
    DeviceMatrixSaver matrices(device);
    setNormalizedOrthoOnDevice(-1.0f, kBlitOrthoFar, false, device);
    const SavedScissor saved = saveScissor();
    if (shape.shape == PrepassLightShape::kScreenRect) {
        setLightScissorRect(active.screenRect);
    }
    material.applyPass(pass, 0, false);
    drawFullScreenQuad(device, false, 1.0f, 1.0f);
    restoreScissor(saved);
    matrices.restore();
}

// Marks the pixels inside the light's volume (kPrepassStencilLightVolume): colour writes off, both faces
// drawn where the scene lies in front of them, each inverting the mark.
void prepassMarkLightVolume(PrepassRun& run, const Light& light, Material& material, int32_t pass,
                            uint32_t excludedLayerBits) {
    GraphicsDevice& device = run.device;
    material.applyPass(pass, 0, false);
    BlendStateDesc noColor;
    noColor.colorWriteMask = 0;
    device.setBlendState(device.createBlendState(noColor), 0.0f);
    prepassSetVolumeStates(device, kPrepassCullNone, kPrepassDepthLessEqual);
    device.setStencilState(
        prepassStencilState(device, prepassVolumeMarkCompare(excludedLayerBits), 0xFF,
                            kPrepassStencilLightVolume, kPrepassStencilKeep, kPrepassStencilKeep,
                            kPrepassStencilInvert),
        static_cast<int32_t>(excludedLayerBits | kPrepassStencilDrawn | kPrepassStencilRealtimeLit));
    prepassDrawLightVolume(device, light);
}

// One light into the light buffer (made on the first light), one or two draws by its light mode, each over
// the marked pixels that take its light. A light other than the main light gives its shadow map back; the
// main light's goes to shadowOut.
void renderPrepassLight(PrepassRun& run, const ActiveLight& active, Material& material,
                        RenderTargetTexture*& shadowOut, bool mainLight) {
    const Light& light = *active.light;
    RenderTargetTexture* buffer = prepassLightBuffer(run);
    if (buffer == nullptr) {
        return;
    }
    ForwardShadowedLight shadow;
    const bool shadowed = prepassLightShadow(run, active, shadow);
    if (shadowed) {
        prepassBindWithCameraDepth(run, *buffer, 4);
    }
    // A light's volume is drawn through the camera (its shadow map's render took the device's matrices).
    run.device.setProjectionMatrix(run.camera.getProjectionMatrix());
    run.device.setViewMatrix(run.context.viewMatrix);
    Matrix4x4 identity;
    run.device.setWorldMatrix(identity.setIdentity());
    litPublishLight(0, &light, 1.0f);
    const int32_t mode = prepassLightModeOf(light);
    const uint32_t excluded = run.layers.lightMask(light);
    const PrepassLightShapeDraw shape =
        computePrepassLightShape(light.type, mode, active.crossesNearPlane != 0, active.crossesFarPlane != 0);
    const int32_t pass = run.highRange && material.getPassCount() >= 2 ? 1 : 0;
    if (shape.stencilPrepass) {
        prepassMarkLightVolume(run, light, material, pass, excluded);
    }
    const PrepassLightDraws draws =
        computePrepassLightDraws(mode, run.dualLightmaps, excluded, shape.stencilPrepass);
    for (int32_t k = 0; k < draws.count; ++k) {
        const PrepassLightDraw& draw = draws.draws[k];
        run.device.setStencilState(prepassStencilState(run.device, kPrepassStencilCompareEqual, draw.readMask,
                                                       draw.writeMask, draw.operation, draw.operation,
                                                       draw.operation),
                                   static_cast<int32_t>(draw.reference));
        prepassDrawLightShape(run, active, shape, material, pass);
    }
    clearShadowKeywords();
    if (!shadowed) {
        return;
    }
    if (mainLight && shadow.map.screenSpace) {
        shadowOut = shadow.map.texture;
        shadow.map.texture = nullptr;
    } else {
        prepassReleaseShadow(shadow);
    }
}

// Every visible light into the light buffer, the main light last; without one, a small buffer of no light.
RenderTargetTexture* renderLightBuffer(PrepassRun& run, RenderTargetTexture* depthTarget,
                                       RenderTargetTexture*& shadowOut) {
    GraphicsDevice& device = run.device;
    const PrepassNames& names = prepassNames();
    if (run.hasReceivers) {
        growShadowReceivers(run.receivers);
    }
    Material* material = prepassBuiltinMaterial(g_prepassLightMaterialId, getPrepassLightShaderSource());
    if (depthTarget != nullptr && getGraphicsCaps().hasDepthTextures != 0) {
        setGlobalTexture(names.viewDepth, depthTarget);
    }
    if (run.normalsDepth != nullptr) {
        setGlobalTexture(names.normalsDepth, run.normalsDepth);
        const float w = static_cast<float>(run.normalsDepth->width);
        const float h = static_cast<float>(run.normalsDepth->height);
        getGlobalPropertySheet().setVectorComponents(names.screen, 1.0f / w, 1.0f / h, 0.0f, 0.0f);
    }
    const bool wireframe = device.getWireframe();
    device.setWireframe(false);
    device.setNormalizationAndBackface(0, false);
    int32_t viewport[4];
    device.getViewport(viewport);
    const VisibleSet* set = run.context.visibleSet;
    if (material != nullptr && set != nullptr && run.normalsDepth != nullptr) {
        const ActiveLightList& lights = set->activeLights;
        const size_t first = lights.hasMainLight != 0 ? 1 : 0;
        for (size_t i = first; i < lights.lights.size(); ++i) {
            if (lights.lights[i].light != nullptr) {
                renderPrepassLight(run, lights.lights[i], *material, shadowOut, false);
            }
        }
        if (first == 1 && lights.lights[0].light != nullptr) {
            renderPrepassLight(run, lights.lights[0], *material, shadowOut, true);
        }
    }
    if (shadowOut != nullptr) {
        prepassRegister(run, shadowOut);
    }
    clearShadowKeywords();
    clearLightKindKeywords();
    getGlobalPropertySheet().setVectorComponents(names.lightBufferScale, 1.0f, 1.0f, 1.0f, 1.0f);
    prepassResetStencil(device);
    if (run.lightBuffer == nullptr) {
        // No light reached the buffer: the final pass reads a small one that holds no light (the ambient
        // light comes with the final pass's own ambient term).
        RenderTargetPool* pool = getRenderTargetPool();
        RenderTargetTexture* empty =
            pool != nullptr ? pool->getTemporary(16, 16, 0, kRenderTargetFormatColor, 0, 1, 1) : nullptr;
        if (empty != nullptr) {
            RenderTargetTexture::setActive(empty, 0, -1, 0);
            clearRenderTarget(kRenderClearColor, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
            run.lightBuffer = empty;
        }
    }
    device.setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    device.setWireframe(wireframe);
    return run.lightBuffer;
}

// ---- the final pass ----

void renderPrepassFinal(PrepassRun& run, RenderTargetTexture* lightBuffer, bool isLinear) {
    GraphicsDevice& device = run.device;
    const PrepassNames& names = prepassNames();
    device.setNormalizationAndBackface(0, false);
    run.camera.setupRender(kCameraRenderActivateTarget);
    RenderTargetTexture* target = run.camera.currentTarget;
    device.setSRGBWrite(!run.highRange && isLinear && (target == nullptr || target->sRGB != 0));
    run.camera.clear(true);
    device.setViewMatrix(run.context.viewMatrix);
    const int32_t highRangeKeyword = getShaderKeywordIndex(kLightBufferHighRangeKeyword);
    setGlobalShaderKeyword(highRangeKeyword, run.highRange);
    if (lightBuffer != nullptr) {
        setGlobalTexture(names.lightBuffer, lightBuffer);
        const Rect rect = run.camera.getScreenPixelRect(false);
        const float w = static_cast<float>(lightBuffer->width);
        const float h = static_cast<float>(lightBuffer->height);
        getGlobalPropertySheet().setVectorComponents(names.lightBufferScreen, 1.0f / w, 1.0f / h, -rect.x / w,
                                                     -rect.y / h);
    } else {
        setGlobalTexture(names.lightBuffer, run.highRange ? static_cast<Texture*>(getBuiltinBlackTexture())
                                                          : static_cast<Texture*>(getBuiltinWhiteTexture()));
    }
    const ColorRGBA ambient = forwardAmbientColor();
    float sh[kProbeCoefficientCount];
    RenderBatch batch;
    PrepassDrawState remembered;
    bool haveRemembered = false;
    int32_t lastPass = -1;
    PreparedPass prepared;
    prepassForEachPass(run, kPassModePrepassFinal,
                       [&](RenderQueueItem& item, int32_t subShader, int32_t pass) {
                           const PrepassDrawState state = prepassDrawStateOf(item, subShader);
                           const bool joins = haveRemembered && item.batchKey != 0 && pass == lastPass &&
                                              prepassDrawStatesEqual(state, remembered);
                           if (!joins) {
                               batch.flush();
                               remembered = state;
                               haveRemembered = true;
                               lastPass = pass;
                               renderPathBindLightmap(item);
                               prepassItemProbe(item, ambient, sh);
                               litPublishProbe(sh);
                               prepared = renderPathPreparePass(item, subShader, pass);
                           }
                           if (prepared.drawable) {
                               batch.add(item.node->renderer, item.subMeshIndex, prepared.binding,
                                         item.node->worldMatrix, item.node->transformKind);
                           }
                       });
    batch.flush();
    setGlobalShaderKeyword(highRangeKeyword, false);
    bindLightmap(nullptr, -1, kLightmapWholeTile, false);
    device.setSRGBWrite(false);
}

// The depth-normals texture from the normals-and-depth target: a copy (the texture keeps the target's
// encoding) through the default blit.
RenderTargetTexture* renderDepthNormalsTexture(PrepassRun& run) {
    if (run.normalsDepth == nullptr) {
        return nullptr;
    }
    RenderTargetTexture* target = prepassTemporary(0, kRenderTargetFormatColor);
    if (target == nullptr) {
        return nullptr;
    }
    RenderTargetTexture::setActive(target, 0, -1, 0);
    clearRenderTarget(kRenderClearColor, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    blitDefault(run.normalsDepth, target);
    prepassRegister(run, target);
    setGlobalTexture(prepassNames().viewDepthNormals, target);
    return target;
}

} // namespace

void renderLightPrepass(CameraRenderContext& context, DrawRecordArray& items, DrawRecordArray& fallback,
                        LightPrepassOutputs& outputs, bool isLinear) {
    outputs.depthTarget = nullptr;
    outputs.depthTargetActive = false;
    outputs.depthNormalsTarget = nullptr;
    fallback.clear();
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || context.camera == nullptr) {
        return;
    }
    PrepassRun run(context, *context.camera, *device, items, fallback);
    std::sort(items.begin(), items.end(), comparePrepassItems);
    run.order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        run.order.pushBack(static_cast<int32_t>(i));
    }
    const ForwardQualityValues quality = forwardQualityValues();
    run.shadowsOn = quality.shadowsOn && quality.shadowDistance > 0.0f;
    run.shadowDistance = quality.shadowDistance;
    run.highRange = run.camera.highDynamicRangeActive;
    const LightmapTable* lightmaps = getLightmapTable();
    run.dualLightmaps = lightmaps != nullptr && lightmaps->lightmapMode == kLightmapModeDual;
    if (run.camera.currentTarget != nullptr && !run.camera.currentTarget->isCreated()) {
        run.camera.currentTarget->create();
    }
    static const ActiveLightList kNoLights;
    run.layers.init(computeExcludedLightLayers(
        context.visibleSet != nullptr ? context.visibleSet->activeLights : kNoLights));
    prepassPublishCamera(run);
    const bool stencilSwitch = isStencilSwitchOn();
    setStencilSwitch(false);

    run.normalsDepth = renderPrepassBase(run);
    outputs.depthTarget = run.normalsDepth;
    const RendererType type = device->rendererType;
    if (type == kRendererOpenGLES2 || type == kRendererOtherGLES2Class) {
        if (RenderTargetTexture* depth = renderSeparateDepthPass(run)) {
            outputs.depthTarget = depth;
            outputs.depthTargetActive = true;
        }
    }
    const GraphicsCaps& caps = getGraphicsCaps();
    const VisibleSet* set = context.visibleSet;
    const bool mainShadows =
        set != nullptr && set->activeLights.hasMainLight != 0 && !set->activeLights.lights.empty() &&
        set->activeLights.lights[0].light != nullptr && set->activeLights.lights[0].light->hasShadows();
    const bool cameraWantsDepth = (run.camera.depthTextureFlags & kCameraDepthTexture) != 0;
    if (caps.hasDepthTextures != 0 && (mainShadows || cameraWantsDepth)) {
        addPrepassItemsToDepthTexture(run, outputs.depthTarget, cameraWantsDepth);
    }
    if (!outputs.depthTargetActive) {
        if (RenderTargetTexture* copy = copyDepthFromDevice(run)) {
            outputs.depthTarget = copy;
            outputs.depthTargetActive = true;
        }
    }
    RenderTargetTexture* lightBuffer = renderLightBuffer(run, outputs.depthTarget, outputs.shadowTexture);
    if (run.camera.clearStencilAfterLighting) {
        clearRenderTarget(kRenderClearStencil, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    }
    setStencilSwitch(stencilSwitch);
    renderPrepassFinal(run, lightBuffer, isLinear);
    if (lightBuffer != nullptr) {
        device->discardContents(&lightBuffer->colorSurface);
        device->discardContents(&lightBuffer->depthSurface);
        prepassRegister(run, lightBuffer);
    }
    if ((run.camera.depthTextureFlags & kCameraDepthNormalsTexture) != 0) {
        outputs.depthNormalsTarget = renderDepthNormalsTexture(run);
        run.camera.setupRender(kCameraRenderActivateTarget);
    }
    device->setViewMatrix(context.viewMatrix);
    device->setNormalizationAndBackface(0, false);
    run.order.freeStorage();
}

void resetLightPrepassMaterials() {
    g_prepassLightMaterialId = 0;
}

} // namespace vireo
