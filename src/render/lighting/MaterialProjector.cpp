/*
 * Draws a material over the renderers that lie in a projector's view volume. Enabling puts the
 * projector in the camera registry under a render queue; when that queue is drawn, renderQueued
 * builds the matrices with computeMatrices, tests the visible nodes against the resulting frustum
 * and passes the survivors to drawRendererWithProjector. That function combines the matrices with
 * the renderer's world matrix in one process-wide constants block, overwritten for each renderer,
 * and then draws the renderer's slots with the projector's passes.
 */
#include "render/lighting/MaterialProjector.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "math/Bounds.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/Renderer.h"
#include "render/lighting/LayerMaskTransfer.h"
#include "render/lighting/Light.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

ProjectorShaderConstants g_projectorShaderConstants;

// The earlier stored names of two fields.
constexpr char kProjectorOldOrthographicName[] = "isOrtho";
constexpr char kProjectorOldOrthographicSizeName[] = "orthoHalfHeight";

// Zero counts as positive, so a zero depth or extent is pushed upwards.
float projectorSign(float value) {
    return value < 0.0f ? -1.0f : 1.0f;
}

// The matrix that moves the depth coordinate into the first: ones at (1, 1), (0, 2), (2, 2) and (3, 3).
Matrix4x4 projectorDepthToFirst() {
    Matrix4x4 a;
    for (float& element : a.m) {
        element = 0.0f;
    }
    a.at(1, 1) = 1.0f;
    a.at(0, 2) = 1.0f;
    a.at(2, 2) = 1.0f;
    a.at(3, 3) = 1.0f;
    return a;
}

Matrix4x4 projectorProduct(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    multiplyMatrix4x4(a, b, out);
    return out;
}

Matrix4x4 projectorScale(float x, float y, float z) {
    Matrix4x4 m;
    m.setScale({x, y, z});
    return m;
}

// A slot without a material is not skipped and still receives the projection.
bool projectorShaderSkipsProjections(Material* material) {
    if (material == nullptr) {
        return false;
    }
    const ParsedShader* parsed = getShaderParsedForm(material->getShaderOrDefault());
    return parsed != nullptr && parsed->optionTagSet != 0;
}

} // namespace

ProjectorShaderConstants& getProjectorShaderConstants() {
    return g_projectorShaderConstants;
}

MaterialProjector::MaterialProjector(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {}

// The registry holds a plain pointer to this object, so the entry must be gone before the memory
// is.
MaterialProjector::~MaterialProjector() {
    unregisterRenderable();
}

Object* MaterialProjector::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(MaterialProjector, label, label, mode);
}

void MaterialProjector::reset() {
    EnableableComponent::reset();
    nearClip = kProjectorDefaultNear;
    farClip = kProjectorDefaultFar;
    fieldOfView = kProjectorDefaultFieldOfView;
    aspectRatio = 1.0f;
    orthographic = false;
    orthographicSize = kDefaultLightRange;
    ignoreLayers = 0;
}

void MaterialProjector::validateSettings() {
    // An orthographic volume may start behind the projector or run backwards, so only its
    // thickness is checked and the sign of the depth is kept: near 5 and far 5 give far 5.01, near
    // 5 and far 4.995 give far 4.99.
    if (orthographic) {
        const float depth = farClip - nearClip;
        if (std::fabs(depth) < kProjectorMinDepth) {
            farClip = nearClip + projectorSign(depth) * kProjectorDepthPad;
        }
    } else {
        // A perspective volume needs 0 < near < far: near -1 and far 0 become 0.01 and 0.02. The
        // far plane comes second because its limit depends on the corrected near plane.
        nearClip = std::fmax(nearClip, kProjectorMinDepth);
        farClip = std::fmax(farClip, nearClip + kProjectorDepthPad);
    }
    // Small values move away from zero on their own side: 0 becomes 0.001 and -0.0002 becomes
    // -0.001, while -2 is left alone.
    for (float* extent : {&fieldOfView, &aspectRatio, &orthographicSize}) {
        if (std::fabs(*extent) < kProjectorMinExtent) {
            *extent = projectorSign(*extent) * kProjectorExtentFloor;
        }
    }
}

Material* MaterialProjector::getMaterial() const {
    return resolveStored<Material>(material, this, "material");
}

// Stores only the instance id, with 0 for none. A registered projector keeps its queue until
// registerRenderable runs again.
void MaterialProjector::setMaterial(Material* value) {
    material.instanceId = value != nullptr ? value->getInstanceId() : 0;
}

void MaterialProjector::registerRenderable() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry == nullptr) {
        return;
    }
    // Removing first keeps a single entry when the projector is registered again.
    registry->removeQueuedRenderable(this);
    int32_t queue = kProjectorDefaultQueue;
    if (Material* projected = getMaterial()) {
        queue = projected->getRenderQueue();
        // A material queue of 2000 is moved to 2501, later in the registry's order; other values,
        // such as 3000, are used unchanged.
        if (queue == 2000) {
            queue = kProjectorDefaultQueue;
        }
    }
    registry->addQueuedRenderable(this, queue);
}

void MaterialProjector::unregisterRenderable() {
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->removeQueuedRenderable(this);
    }
}

// orthographicSize is half the height, and the aspect ratio scales it to half the width: size 10
// with aspect 2 covers 40 by 20 units.
void MaterialProjector::computeProjection(Matrix4x4& out) const {
    if (orthographic) {
        out.setOrthographic(-aspectRatio * orthographicSize, aspectRatio * orthographicSize,
                            -orthographicSize, orthographicSize, nearClip, farClip);
    } else {
        out.setPerspective(fieldOfView, aspectRatio, nearClip, farClip);
    }
}

bool MaterialProjector::computeMatrices(Material* projected, ProjectorMatrices& out) const {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return false;
    }
    Matrix4x4 p;
    computeProjection(p);
    Matrix4x4 v;
    // The inverse of the projector's placement takes world positions into its own space. Only
    // position and rotation go in, so the transform's scale does not change the volume.
    v.setTranslationRotation(transform->getWorldPosition(), transform->getWorldRotation());
    if (!invertAffineMatrix4x4(v, v)) {
        return false;
    }
    const Matrix4x4 f = projectorScale(1.0f, 1.0f, -1.0f);
    Matrix4x4 t;
    t.setTranslation({0.5f, 0.5f, 0.0f});
    const Matrix4x4 s = projectorScale(0.5f, 0.5f, 1.0f);
    const Matrix4x4 a = projectorDepthToFirst();
    // Applied from right to left: world to projector space, halve x and y, flip z, project, then
    // add 0.5 times w. After the divide by w, the volume's sides at -1 and 1 land on texture
    // coordinates 0 and 1. Halving before the projection works because both projections are
    // centred on the axis.
    out.textureMatrix = projectorProduct(projectorProduct(projectorProduct(t, p), projectorProduct(f, s)), v);
    // The first coordinate becomes the distance along the projector's axis divided by farClip:
    // with far 100, a point 25 units ahead gives 0.25.
    const float inverseFar = 1.0f / farClip;
    out.depthAxisMatrix =
        projectorProduct(projectorProduct(a, projectorScale(inverseFar, inverseFar, inverseFar)), v);
    // Here the first coordinate becomes (z - near) / (far - near): with near 10 and far 110, z =
    // 60 gives 0.5. The shift stands to the right of the scale so that it is applied first.
    const float inverseRange = 1.0f / (farClip - nearClip);
    Matrix4x4 towardsNear;
    towardsNear.setTranslation({-nearClip, -nearClip, -nearClip});
    out.depthRangeMatrix = projectorProduct(
        projectorProduct(projectorProduct(a, projectorScale(inverseRange, inverseRange, inverseRange)),
                         towardsNear),
        v);
    out.viewProjection = projectorProduct(projectorProduct(p, f), v);
    out.material = projected;
    out.shader = projected != nullptr ? projected->getShaderOrDefault() : nullptr;
    out.subShaderIndex = 0;
    out.passCount = projected != nullptr ? projected->getPassCount() : 0;
    return true;
}

void MaterialProjector::renderQueued(VisibleSet& set) {
    Material* projected = getMaterial();
    GraphicsDevice* device = getGraphicsDevice();
    Entity* entity = getEntity();
    if (projected == nullptr || device == nullptr || entity == nullptr) {
        return;
    }
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    // Masking the layer with 31 keeps the shift inside 32 bits. With no current camera the layer
    // test is skipped.
    if (camera != nullptr && (camera->visibleLayers & (1u << (entity->getLayer() & 31u))) == 0) {
        return;
    }
    // Copied by value because the draws below replace the device's world matrix. Both matrices are
    // put back at the end, even when computeMatrices fails.
    const Matrix4x4 savedView = *device->getViewMatrix();
    const Matrix4x4 savedWorld = *device->getWorldMatrix();
    ProjectorMatrices matrices;
    if (computeMatrices(projected, matrices)) {
        Plane planes[6];
        // viewProjection starts from world positions, so the planes are in world space and the
        // nodes' world bounds can be tested directly.
        extractFrustumPlanes(matrices.viewProjection, planes);
        for (const VisibleNode& node : set.nodes) {
            RendererInterface* renderer = node.renderer;
            if (renderer == nullptr) {
                continue;
            }
            const uint32_t layerBit = 1u << (static_cast<uint32_t>(renderer->getLayer()) & 31u);
            if ((ignoreLayers & layerBit) == 0 && boxInsidePlanesFast(node.worldBounds, planes, 6)) {
                drawRendererWithProjector(*renderer, matrices);
            }
        }
    }
    device->setViewMatrix(savedView);
    device->setWorldMatrix(savedWorld);
}

void drawRendererWithProjector(RendererInterface& renderer, const ProjectorMatrices& matrices) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || matrices.material == nullptr) {
        return;
    }
    // The bounds cache brings the world matrix up to date.
    renderer.getWorldBounds();
    const Matrix4x4& world = renderer.worldMatrix;
    ProjectorShaderConstants& constants = g_projectorShaderConstants;
    // The products start in the renderer's local space. They are filled in before the first
    // applyPass so that all passes draw with this renderer's matrices.
    multiplyMatrix4x4(matrices.textureMatrix, world, constants.textureMatrix);
    multiplyMatrix4x4(matrices.depthAxisMatrix, world, constants.depthAxisMatrix);
    multiplyMatrix4x4(matrices.depthRangeMatrix, world, constants.depthRangeMatrix);
    device->setWorldMatrixAndType(world, static_cast<uint32_t>(renderer.transformKind));
    for (int32_t pass = 0; pass < matrices.passCount; ++pass) {
        if (matrices.material->applyPass(pass, matrices.subShaderIndex, true) == nullptr) {
            continue;
        }
        for (int32_t slot = 0; slot < renderer.getMaterialCount(); ++slot) {
            // The slot's own material is fetched only to ask whether it opts out; the drawing uses
            // the projector's pass applied above.
            Material* own =
                resolveStored<Material>(renderer.getMaterialReference(slot), nullptr, "materials");
            if (projectorShaderSkipsProjections(own)) {
                continue;
            }
            renderer.drawSubMesh(renderer.getSubMeshIndex(slot));
        }
    }
}

// One body serves every transfer kind, so reading and writing go through the fields in the same
// order. Keep align() behind the bool, so that the float after it starts on a boundary.
template <typename Kind> void MaterialProjector::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.setVersion(2);
    kind.transfer(nearClip, "nearClip", 0x800);
    kind.transfer(farClip, "farClip", 0x800);
    kind.transfer(fieldOfView, "fieldOfView", 0x800);
    kind.transfer(aspectRatio, "aspectRatio");
    kind.transfer(orthographic, "orthographic");
    kind.align();
    kind.transfer(orthographicSize, "orthographicSize");
    transferObjectReferenceField(kind, material, "material", "ObjectReference<Material>", 0x800);
    transferLayerMaskField(kind, ignoreLayers, "ignoreLayers");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(MaterialProjector, MaterialProjector::kClassName);

void registerMaterialProjectorClass() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(MaterialProjector::kClassId, EnableableComponent::kClassId, MaterialProjector::kClassName,
                   static_cast<int32_t>(sizeof(MaterialProjector)), &MaterialProjector::create, false);
    registerRenamedField(MaterialProjector::kClassName, kProjectorOldOrthographicName, "orthographic");
    registerRenamedField(MaterialProjector::kClassName, kProjectorOldOrthographicSizeName,
                         "orthographicSize");
}

} // namespace vireo
