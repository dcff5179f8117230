/*
 * Draws a flat picture of each tree prototype into one column of a shared texture, for use as
 * billboards, and redraws them when the viewing camera has turned far enough. The constructor
 * fixes the column layout from the prototypes' aspects and creates the texture and a disabled
 * camera. Each update compares the viewer's pitch and yaw with those of the last drawing, then
 * steers the hidden camera over the columns one after another. The last drawn pitch also feeds the
 * values computed for the billboards' tilt. The instance set is kept by plain pointer and read
 * again in every redraw, so it must outlive the updates.
 */
#include "terrain/render/TreeImposterAtlas.h"

#include "core/objects/Object.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "math/Rotation.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "terrain/TerrainDataAsset.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

constexpr char kImposterCameraName[] = "TreeImposterCam";
constexpr char kImposterTextureName[] = "TreeImposterAtlas";
constexpr uint32_t kImposterObjectFlags = 13;
// The background of the columns: a mid grey with no coverage.
constexpr float kImposterBackgroundGrey = 0.5f;
// Clear modes of the hidden camera: the whole atlas to its background, then nothing per column.
constexpr uint32_t kImposterClearColumns = 4;
constexpr int32_t kImposterDepthBits16 = 1;
constexpr float kImposterMipBias = -1.0f;
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
constexpr float kHalfTurn = 3.14159265358979323846f;
// The pitch ramp of the billboards' upward tilt: none below the lower angle, full past start + length.
constexpr float kImposterLowerAngle = 0.05f;
constexpr float kImposterRampStart = 0.05f;
constexpr float kImposterRampLength = 0.6f;
constexpr float kImposterRampFloor = 0.0f;

// Signed shortest turn from a to b in degrees. From 350 to 10 the remainder is -340, which becomes
// 20, so crossing north does not count as a large turn.
float imposterWrappedDifference(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

// The width share of one column: the aspect limited to 1; an aspect that is not a positive number (NaN, from
// damaged mesh bounds) takes no room rather than reaching the texel conversion.
double imposterColumnAspect(float aspect) {
    return aspect > 0.0f ? std::min(static_cast<double>(aspect), 1.0) : 0.0;
}

} // namespace

// Places the columns side by side in normalized coordinates and returns the texture width in
// texels; columns must have room for count entries. With height 256 and aspects 0.5 and 1, the sum
// is 129 + 257 = 386. That lies 130 above 256 and 126 below 512, so the width is 512 and the first
// column takes a quarter of it.
int32_t layoutImposterColumns(const float* aspects, size_t count, int32_t columnHeight, int32_t maxWidth,
                              Rect* columns) {
    double sum = 0.0;
    double columnsTotal = 0.0;
    for (size_t k = 0; k < count; ++k) {
        const double width = columnHeight * imposterColumnAspect(aspects[k]);
        // One texel extra per column is counted towards the width, but not in columnsTotal, which
        // decides the narrowing.
        sum += width + 1.0;
        columnsTotal += width;
    }
    const auto v = static_cast<int64_t>(sum + 0.5);
    int64_t p = 1;
    while (p < v) {
        p *= 2;
    }
    if (static_cast<double>(v) - static_cast<double>(p) / 2.0 < static_cast<double>(p - v)) {
        p /= 2;
    }
    // With no prototypes, p is halved from 1 to 0, so the lower bound keeps the divisions by width
    // valid. The upper bound may cut the width well below the sum, and the scale then makes up for
    // it.
    const int32_t width = static_cast<int32_t>(std::clamp<int64_t>(p, 1, maxWidth));
    // The nearer power of two may be the smaller: the columns are then narrowed alike to fit.
    const double scale = columnsTotal > width ? width / columnsTotal : 1.0;
    const double texel = 1.0 / width;
    double u = 0.0;
    for (size_t k = 0; k < count; ++k) {
        const double w = columnHeight * imposterColumnAspect(aspects[k]) * scale / width;
        // Each rectangle is inset by one texel on both sides, so neighbouring pictures stay two
        // texels apart and filtering at an edge picks up less of the next tree. A column narrower
        // than two texels gets width zero instead of a negative one.
        columns[k] = {static_cast<float>(u + texel), 0.0f, static_cast<float>(std::max(w - 2.0 * texel, 0.0)),
                      1.0f};
        u += w;
    }
    return width;
}

RenderTargetTexture* createAtlasRenderTexture(int32_t width, int32_t height, bool mipmaps) {
    RenderTargetTexture* texture = createRenderTargetTexture(kMemLabelTerrain);
    if (texture == nullptr) {
        return nullptr;
    }
    texture->setInheritedFlags(kImposterObjectFlags);
    texture->setName(kImposterTextureName);
    texture->setWidth(width);
    texture->setHeight(height);
    texture->setFormat(0);
    texture->setDepthKind(kImposterDepthBits16);
    texture->setUseMipMap(mipmaps);
    texture->setMipBias(kImposterMipBias);
    texture->setSRGB(false);
    return texture;
}

// The infinite start angles mark that nothing has been drawn yet, which makes the first update
// draw whatever the view direction is.
TreeImposterAtlas::TreeImposterAtlas(TerrainInstanceSet* set)
    : instanceSet(set), columns(kMemLabelTerrain), lastPitch(std::numeric_limits<float>::infinity()),
      lastYaw(std::numeric_limits<float>::infinity()) {
    // The atlas is the engine's own render texture: it may be made where content may not render to textures.
    const ForcedRenderTargetScope forced;
    cameraMatrix.setIdentity();
    if (!areRenderTargetsAvailable()) {
        available = 0;
        return;
    }
    available = 1;
    const size_t count = set->prototypeRuntime.size();
    // The columns must have their final size before the layout writes through their data pointer.
    // They keep the order of the prototypes, and update pairs the two by index.
    columns.resize(count, Rect{});
    DynamicArray<float> aspects(kMemLabelTemp);
    for (const TerrainInstancePrototypeRuntime& record : set->prototypeRuntime) {
        aspects.pushBack(record.billboardAspect);
    }
    const int32_t width =
        layoutImposterColumns(aspects.data(), count, columnHeight, maximumWidth, columns.data());
    renderTexture = createAtlasRenderTexture(width, columnHeight, true);
    renderTextureId = renderTexture != nullptr ? renderTexture->getInstanceId() : 0;
    Entity* entity = createEntityWithComponents(kImposterCameraName, "Transform", "Camera", nullptr);
    if (entity == nullptr) {
        return;
    }
    entity->setInheritedFlags(kImposterObjectFlags);
    cameraEntityId = entity->getInstanceId();
    camera = static_cast<Camera*>(entity->findComponentDerivedFrom(Camera::kClassId));
    if (camera != nullptr) {
        camera->setRenderTarget(renderTexture);
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor(
            {kImposterBackgroundGrey, kImposterBackgroundGrey, kImposterBackgroundGrey, 0.0f});
        camera->setOrthographic(true);
        camera->visibleLayers = 0;
        // Disabled because update sets it up and draws with it by hand.
        camera->setEnabled(false);
    }
}

// Works from the stored ids, where zero means that the object was never made.
TreeImposterAtlas::~TreeImposterAtlas() {
    if (cameraEntityId != 0) {
        destroyObjectById(cameraEntityId);
    }
    if (renderTextureId != 0) {
        destroyObjectById(renderTextureId);
    }
}

// Redraws all columns in one go or none, and hands the previous current camera back afterwards.
bool TreeImposterAtlas::update(Camera& viewing) {
    if (camera == nullptr || renderTexture == nullptr) {
        return false;
    }
    Vector3 euler;
    quaternionToEuler(euler,
                      static_cast<Transform*>(viewing.getEntity()->getTransform())->getWorldRotation());
    const float pitch = euler.x / kDegreesToRadians;
    const float yaw = euler.y / kDegreesToRadians;
    // The angles are compared with those of the last drawing, not of the last frame, so a slow
    // turn adds up until it reaches the threshold. A texture that is not created has no picture to
    // keep and forces a redraw.
    if (renderTexture->isCreated() && std::isfinite(lastPitch) && std::isfinite(lastYaw) &&
        std::fabs(imposterWrappedDifference(lastPitch, pitch)) < kImposterAngleThreshold &&
        std::fabs(imposterWrappedDifference(lastYaw, yaw)) < kImposterAngleThreshold) {
        return false;
    }
    lastPitch = pitch;
    lastYaw = yaw;
    Quaternion rotation;
    // Roll is dropped, so the trees stand upright in the atlas even when the viewer is tilted
    // sideways.
    eulerToQuaternion(rotation, {pitch * kDegreesToRadians, yaw * kDegreesToRadians, 0.0f});
    auto* transform = static_cast<Transform*>(camera->getEntity()->getTransform());
    transform->setWorldRotation(rotation);
    // Read after the new rotation is set and before renderPrototype moves the camera from column
    // to column.
    cameraMatrix = camera->getCameraToWorldMatrix();
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    Camera* saved = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    if (registry != nullptr) {
        registry->setCurrentCamera(camera);
    }
    // The previous redraw left the camera on its last column and in the per-column clear mode.
    // Both must be reset here, or the clear would not cover the whole atlas.
    camera->setNormalizedViewportRect({0.0f, 0.0f, 1.0f, 1.0f});
    camera->setClearMode(kClearToColor);
    camera->makeCurrentAndSetup();
    camera->clear(false);
    for (size_t k = 0; k < columns.size() && k < instanceSet->prototypeRuntime.size(); ++k) {
        renderPrototype(columns[k], instanceSet->prototypeRuntime[k]);
    }
    if (registry != nullptr) {
        registry->setCurrentCamera(saved);
    }
    if (saved != nullptr) {
        saved->makeCurrentAndSetup();
    }
    return false;
}

// Relies on update having set the camera's rotation already; only position, viewport and
// projection change here. A prototype without materials or mesh leaves its column at the
// background.
void TreeImposterAtlas::renderPrototype(const Rect& column, const TerrainInstancePrototypeRuntime& record) {
    auto* mesh = static_cast<Mesh*>(record.mesh.resolveChecked(Mesh::kClassId));
    if (record.billboardMaterials.empty() || mesh == nullptr) {
        return;
    }
    auto* transform = static_cast<Transform*>(camera->getEntity()->getTransform());
    const Vector3 forward = transform->transformDirection({0.0f, 0.0f, 1.0f});
    // The mesh is drawn at the origin, so the camera backs away from the point on the vertical
    // axis at the tree's middle height. With width 4, height 6 and top 7 it aims at height 4 from
    // 20 units away. The projection is orthographic, so this distance does not alter the picture's
    // size.
    const float back = 2.0f * (record.billboardHeight + record.billboardWidth);
    const float middle = record.billboardTop - 0.5f * record.billboardHeight;
    transform->setWorldPosition({-forward.x * back, middle - forward.y * back, -forward.z * back});
    camera->setClearMode(kImposterClearColumns);
    camera->setNormalizedViewportRect(column);
    camera->setAspect(std::min(record.billboardAspect, 1.0f));
    // The larger side sets the view height, to match the aspect limited to 1. A tree 8 wide and 4
    // high with aspect 2 gets a half height of 4 and aspect 1, an 8 by 8 view that holds its full
    // width.
    camera->setOrthographicHalfHeight(0.5f * std::max(record.billboardWidth, record.billboardHeight));
    camera->makeCurrentAndSetup();
    Matrix4x4 identity;
    identity.setIdentity();
    // The material's index is also the sub-mesh index, so an empty slot is skipped without
    // shifting the later ones.
    for (size_t k = 0; k < record.billboardMaterials.size(); ++k) {
        Material* material = record.billboardMaterials[k];
        if (material == nullptr) {
            continue;
        }
        for (int32_t pass = 0; pass < material->getPassCount(); ++pass) {
            if (const PassBinding* binding = material->applyPass(pass, 0, true)) {
                drawMeshNowWithMatrix(*binding, *mesh, identity, static_cast<int32_t>(k));
            }
        }
    }
}

// Both results come from half the last drawn pitch, and are zero before the first drawing. A pitch
// of 350 degrees halves to 175 and folds to -5, giving the same values as a pitch of 10. A pitch
// of 60 gives value1 = 0.5 and value2 of about 0.89.
void TreeImposterAtlas::computeCameraValues(float& value1, float& value2) const {
    float a = std::isfinite(lastPitch) ? 0.5f * lastPitch * kDegreesToRadians : 0.0f;
    // Into one half-turn about zero.
    a = std::remainder(a, kHalfTurn);
    value1 = 1.0f - std::cos(2.0f * a);
    const float magnitude = std::fabs(a);
    if (magnitude < kImposterLowerAngle) {
        value2 = 0.0f;
    } else {
        const float s = std::clamp((magnitude - kImposterRampStart) / kImposterRampLength, 0.0f, 1.0f);
        // A smooth step, flat at both ends, so the tilt neither starts nor stops abruptly. It
        // reaches 1 at a half pitch of 0.65 radians, a pitch of about 74 degrees.
        value2 = 3.0f * s * s - 2.0f * s * s * s;
    }
    if (value2 <= kImposterRampFloor) {
        value2 = kImposterRampFloor;
    }
}

} // namespace vireo
