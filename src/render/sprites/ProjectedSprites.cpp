/*
 * Draws sprite sets at points or in fixed directions and fades each one in and out separately for
 * each camera, by whether the camera can see its source. A set component owns one slot in a shared
 * record list, and each camera with an enabled layer component owns an array of fades with the
 * same indices. Drawing a camera first moves its fades towards 1 or 0 with a viewport test and a
 * ray cast, then draws the records whose fade is above zero. Slots are flagged free instead of
 * erased, because the components and the fade arrays both depend on stable indices.
 */
#include "render/sprites/ProjectedSprites.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/Texture.h"
#include "math/Matrix4x4.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsQueryInterface.h"
#include "render/Camera.h"
#include "render/MaterialTextureDescriber.h"
#include "render/lighting/LayerMaskTransfer.h"
#include "render/sprites/SpriteDrawing.h"
#include "render/sprites/SpriteSetAsset.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <type_traits>

namespace vireo {

namespace {

// Made on first use by getProjectedSpriteManager. Code that merely frees or updates records goes
// through projectedSpriteExistingManager, so that teardown does not bring it back.
ProjectedSpriteManager* g_projectedSpriteManager = nullptr;
int32_t g_projectedSpriteMaterialId = 0;

// The texture property the sprite shader reads from the global sheet.
constexpr char kProjectedSpriteTextureProperty[] = "_MainTex";

Camera* projectedSpriteCurrentCamera() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    return registry != nullptr ? registry->getCurrentCamera() : nullptr;
}

// The ignored-layers mask in every kind; the converting read widens a version-1 mask with layer 5 set to
// layers 16-31 as well, as masks of that version meant.
template <typename Kind> void projectedSpriteTransferLayerMask(Kind& kind, uint32_t& mask, const char* name) {
    // Just the converting reader meets masks of older versions, so the widening is confined to it;
    // the other kinds transfer the mask as it is.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the stored data has no such field, the mask keeps the value it had, and endField is
        // not called for a field that was not begun.
        if (kind.beginField(name, kLayerMaskTypeName) > 0) {
            kind.setVersion(2);
            kind.transfer(mask, kLayerMaskBitsField);
            // Tested after the bits have been read. A version-1 mask of 0x20 has layer 5 set and
            // becomes 0xFFFF0020; the same bits in version 2 stay 0x20.
            if (kind.isVersionAtMost(1) && (mask & kLegacyLayerMaskWideBit) != 0) {
                mask |= kLegacyLayerMaskUpperLayers;
            }
            kind.endField();
        }
    } else {
        transferLayerMaskField(kind, mask, name);
    }
}

// Whether a collider on a layer outside ignoreLayers lies between the camera and the source.
bool projectedSpriteIsHidden(const ProjectedSpriteRecord& record, const Vector3& origin) {
    PhysicsQueryInterface* physics = getPhysicsQueryInterface();
    // Without a physics module nothing can block the view, so sources are faded by the viewport
    // test alone.
    if (physics == nullptr) {
        return false;
    }
    // For a directional record, position holds the direction the set faces, so the source lies the
    // opposite way and the ray has a fixed length instead of a distance.
    Vector3 direction = -record.position;
    float length = kDirectionalOcclusionRayLength;
    if (!record.directional) {
        const Vector3 toSource = record.position - origin;
        length = lengthVector3(toSource);
        // A source at the camera itself has nothing in between (and no direction).
        if (!(length > 0.0f)) {
            return false;
        }
        direction = toSource / length;
    }
    PhysicsRayHit hit;
    // The ray tests the layers that are not ignored, hence the inverted mask. Its length ends at
    // the source, so colliders behind a point source do not hide it.
    return physics->raycastClosest(origin, direction, length, ~record.ignoreLayers, hit);
}

// Moves a fade one step towards its target and stops there; fading out takes half the step of
// fading in. With stepIn 0.4, a rise from 0 goes 0.4, 0.8, 1, while a fall from 1 goes 0.8, 0.6,
// 0.4 and so on. The rise is capped at 1 instead of the target, which fits because updateFades
// passes only 0 or 1.
float projectedSpriteStep(float fade, float target, float stepIn) {
    if (fade < target) {
        return std::min(fade + stepIn, 1.0f);
    }
    if (fade > target) {
        return std::max(fade - stepIn * 0.5f, target);
    }
    return fade;
}

// Sets the texture as the global sheet's main texture, which the sprite shader reads.
void projectedSpriteBindTexture(Texture& texture) {
    MaterialTextureDescription description;
    if (!describeTextureForMaterials(texture, description)) {
        return;
    }
    getGlobalPropertySheet().setTexture(NameId(kProjectedSpriteTextureProperty).id, description.textureId,
                                        description.dimension, description.width, description.height);
}

} // namespace

// ---- the manager ----

int32_t ProjectedSpriteManager::addRecord() {
    // Free slots are taken first, so the list grows only when all are in use. The slot still has
    // its former owner's values, so the caller must follow up with setRecord.
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].active) {
            records[i].active = true;
            // The fades belong to the slot and not to its owner. Without this reset the new sprite
            // would start at the brightness the previous one had left behind.
            for (auto& [camera, fades] : fadesByCamera) {
                if (i < fades.size()) {
                    fades[i] = 0.0f;
                }
            }
            return static_cast<int32_t>(i);
        }
    }
    records.pushBack(ProjectedSpriteRecord());
    // Each camera's array grows together with the records, which keeps the shared index valid in
    // both.
    for (auto& [camera, fades] : fadesByCamera) {
        fades.pushBack(0.0f);
    }
    return static_cast<int32_t>(records.size() - 1);
}

void ProjectedSpriteManager::setRecord(int32_t index, SpriteSetAsset* asset, const Vector3& position,
                                       bool directional, float brightness, const ColorRGBA& color,
                                       float fadeSpeed, uint32_t layerBit, uint32_t ignoreLayers) {
    if (index < 0 || static_cast<size_t>(index) >= records.size()) {
        return;
    }
    ProjectedSpriteRecord& record = records[static_cast<size_t>(index)];
    // An id is kept instead of a pointer, so the draw can look the asset up anew each time and
    // skip the record when it no longer resolves.
    record.asset = asset != nullptr ? asset->getInstanceId() : 0;
    record.position = position;
    record.directional = directional;
    record.brightness = brightness;
    record.color = color;
    record.fadeSpeed = fadeSpeed;
    record.layerBit = layerBit;
    record.ignoreLayers = ignoreLayers;
}

void ProjectedSpriteManager::removeRecord(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < records.size()) {
        // Only the flag changes: erasing would shift the later records away from the indices their
        // components hold. An index of -1 fails the range test and is ignored.
        records[static_cast<size_t>(index)].active = false;
    }
}

void ProjectedSpriteManager::addCamera(Camera* camera) {
    auto [entry, inserted] = fadesByCamera.try_emplace(camera, kMemLabelCameraRegistry);
    (void)inserted;
    // Clearing before resizing matters for a camera that is already known: resize alone would keep
    // its old values. Either way its sprites fade in from 0.
    entry->second.clear();
    entry->second.resize(records.size(), 0.0f);
}

void ProjectedSpriteManager::removeCamera(Camera* camera) {
    fadesByCamera.erase(camera);
}

const ProjectedSpriteFades* ProjectedSpriteManager::findFades(Camera* camera) const {
    const auto found = fadesByCamera.find(camera);
    return found != fadesByCamera.end() ? &found->second : nullptr;
}

void ProjectedSpriteManager::clear() {
    // Both go together because they share indices. Cameras have to be added again before anything
    // is faded or drawn for them.
    fadesByCamera.clear();
    records.clear();
}

void ProjectedSpriteManager::updateFades() {
    Camera* camera = projectedSpriteCurrentCamera();
    const auto found = camera != nullptr ? fadesByCamera.find(camera) : fadesByCamera.end();
    if (found == fadesByCamera.end()) {
        return;
    }
    ProjectedSpriteFades& fades = found->second;
    const float farClip = camera->farClip;
    const TimeManager* time = getTimeManager();
    // While the game is not running a step counts as a full second, so fades settle quickly: with
    // a fadeSpeed of 2, one update takes a sprite from 0 to 1 or from 1 to 0.
    const float dt = isGameRunning() && time != nullptr ? time->getDeltaTime() : 1.0f;
    const Vector3 origin = camera->getPosition();
    const size_t count = std::min(records.size(), fades.size());
    for (size_t i = 0; i < count; ++i) {
        const ProjectedSpriteRecord& record = records[i];
        // A record whose own layer is among its ignored layers is passed over and its fade stays
        // as it is. Layer 3 has the bit value 8, so an ignoreLayers with 8 set gives 0 here.
        if (!record.active || (record.layerBit & ~record.ignoreLayers) == 0) {
            continue;
        }
        // A directional source lies towards minus its vector, where it is drawn and where its ray goes.
        const Vector3 testPoint = record.directional ? origin - record.position : record.position;
        const Vector3 p = camera->convertWorldToViewport(testPoint);
        // A point behind the camera projects into the rectangle mirrored: it is in view only in front.
        const bool inFront = p.z > 0.0f && (record.directional || p.z < farClip);
        const bool onScreen = inFront && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
        // The ray is cast only for sources on screen, since hiding makes no difference to the
        // others. A source outside the view gets target 0 and fades out instead of vanishing at
        // once.
        const float target = onScreen && !projectedSpriteIsHidden(record, origin) ? 1.0f : 0.0f;
        fades[i] = projectedSpriteStep(fades[i], target, record.fadeSpeed * dt);
    }
}

void ProjectedSpriteManager::drawForCurrentCamera() {
    // This only looks the material up. It is made by getProjectedSpriteManager, through which
    // callers reach this object.
    Material* material = getProjectedSpriteMaterial();
    Camera* camera = projectedSpriteCurrentCamera();
    GraphicsDevice* device = getGraphicsDevice();
    if (material == nullptr || material->getShaderOrDefault() == nullptr || camera == nullptr ||
        device == nullptr) {
        return;
    }
    // Directional sprites have no real distance, so they are placed twice the near distance away:
    // 0.6 units for a near plane at 0.3.
    const float depth2 = 2.0f * camera->nearClip;
    // Fades advance as part of the draw, so drawing the same camera twice in a frame moves them
    // two steps.
    updateFades();
    SpriteCameraSpaceScope cameraSpace(*device);
    const Matrix4x4 view = camera->getWorldToCameraMatrix();
    const ProjectedSpriteFades* fades = findFades(camera);
    if (fades == nullptr) {
        return;
    }
    const Texture* lastTexture = nullptr;
    const VertexInputBindings* binding = nullptr;
    const size_t count = std::min(records.size(), fades->size());
    for (size_t i = 0; i < count; ++i) {
        const ProjectedSpriteRecord& record = records[i];
        const float fade = (*fades)[i];
        if (!record.active || !(fade > 0.0f)) {
            continue;
        }
        // The class check makes the cast valid: an id that belongs to another kind of object gives
        // null and the record is skipped.
        auto* asset = static_cast<SpriteSetAsset*>(
            ObjectReference::resolveChecked(record.asset, SpriteSetAsset::kClassId));
        if (asset == nullptr) {
            continue;
        }
        // A direction is only rotated into camera space, whereas a point is also moved by the
        // camera's position. The minus turns the facing direction into the one towards the source.
        const Vector3 viewPosition = record.directional ? view.multiplyVector3(-record.position * depth2)
                                                        : view.multiplyPoint3(record.position);
        Texture* texture = asset->getTexture();
        if (texture == nullptr) {
            continue;
        }
        // Neighbouring records with the same texture share one pass and its binding. As
        // lastTexture starts null, the first sprite drawn always sets both up.
        if (texture != lastTexture) {
            lastTexture = texture;
            projectedSpriteBindTexture(*texture);
            // The texture comes from the global sheet: the pass is prepared afresh, never replayed.
            binding = material->applyPass(0, 0, false);
        }
        asset->draw(viewPosition, record.brightness * fade, record.color, binding);
    }
}

ProjectedSpriteManager& getProjectedSpriteManager() {
    (void)findOrCreateSpriteMaterial(g_projectedSpriteMaterialId, kProjectedSpriteShaderName);
    // The material is looked after on every call but the manager is made once; it lives until
    // resetProjectedSpriteManager.
    if (g_projectedSpriteManager == nullptr) {
        g_projectedSpriteManager = VIREO_NEW(ProjectedSpriteManager, kMemLabelCameraRegistry);
    }
    return *g_projectedSpriteManager;
}

Material* getProjectedSpriteMaterial() {
    return static_cast<Material*>(
        ObjectReference::resolveChecked(g_projectedSpriteMaterialId, Material::kClassId));
}

void resetProjectedSpriteManager() {
    if (g_projectedSpriteManager != nullptr) {
        VIREO_DELETE(g_projectedSpriteManager, kMemLabelCameraRegistry);
        // Sets and layers that outlive the manager test this pointer before they free their record
        // or camera, so it must not keep the old address.
        g_projectedSpriteManager = nullptr;
    }
    g_projectedSpriteMaterialId = 0;
}

void drawProjectedSpritesForCamera(Camera& camera) {
    Entity* entity = camera.getEntity();
    // The camera passed in serves only to find the layer. The draw itself uses the registry's
    // current camera, so the caller must have made this one current.
    auto* layer = entity != nullptr ? static_cast<ProjectedSpriteLayer*>(
                                          entity->findComponentDerivedFrom(ProjectedSpriteLayer::kClassId))
                                    : nullptr;
    if (layer != nullptr && layer->enabled) {
        getProjectedSpriteManager().drawForCurrentCamera();
    }
}

// ---- the set ----

namespace {

// The manager when it exists: freeing records never makes one.
ProjectedSpriteManager* projectedSpriteExistingManager() {
    return g_projectedSpriteManager;
}

} // namespace

ProjectedSpriteSet::ProjectedSpriteSet(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {}

ProjectedSpriteSet::~ProjectedSpriteSet() {
    // A set can be destroyed while it still owns a slot; without this the record would go on being
    // drawn with no owner.
    if (recordIndex != -1) {
        if (ProjectedSpriteManager* manager = projectedSpriteExistingManager()) {
            manager->removeRecord(recordIndex);
        }
        recordIndex = -1;
    }
}

Object* ProjectedSpriteSet::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ProjectedSpriteSet, label, label, mode);
}

void ProjectedSpriteSet::reset() {
    EnableableComponent::reset();
    // Only the fields change here. An active set keeps its slot, and its record keeps the old
    // values until the next refresh.
    color = {1.0f, 1.0f, 1.0f, 0.0f};
    brightness = 1.0f;
    fadeSpeed = kProjectedSpriteDefaultFadeSpeed;
    ignoreLayers = kProjectedSpriteDefaultIgnoreLayers;
    directional = false;
}

void ProjectedSpriteSet::awake(int32_t mode) {
    updateActiveState(mode);
    if ((mode & 1) == 0) {
        refreshRecord();
    }
}

void ProjectedSpriteSet::onEnable() {
    // This call makes the manager if needed, so updateRecord finds it and overwrites whatever a
    // reused slot still held.
    recordIndex = getProjectedSpriteManager().addRecord();
    updateRecord();
}

void ProjectedSpriteSet::onDisable() {
    if (ProjectedSpriteManager* manager = projectedSpriteExistingManager()) {
        manager->removeRecord(recordIndex);
    }
    recordIndex = -1;
}

SpriteSetAsset* ProjectedSpriteSet::getAsset() const {
    return resolveStored<SpriteSetAsset>(asset, this, "spriteSet");
}

void ProjectedSpriteSet::setAsset(SpriteSetAsset* value) {
    asset.instanceId = value != nullptr ? value->getInstanceId() : 0;
    refreshRecord();
}

void ProjectedSpriteSet::setBrightness(float value) {
    brightness = value;
    refreshRecord();
}

void ProjectedSpriteSet::setFadeSpeed(float value) {
    fadeSpeed = value;
    refreshRecord();
}

void ProjectedSpriteSet::setColor(const ColorRGBA& value) {
    color = value;
    refreshRecord();
}

void ProjectedSpriteSet::refreshRecord() {
    // The setters, awake and the transform handler all come through here. An inactive set has
    // index -1 and just keeps its fields, which onEnable writes to the record later.
    if (recordIndex != -1) {
        updateRecord();
    }
}

void ProjectedSpriteSet::updateRecord() {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    ProjectedSpriteManager* manager = projectedSpriteExistingManager();
    if (transform == nullptr || manager == nullptr) {
        return;
    }
    // A directional set passes its world-space forward axis in place of a position. One facing
    // straight down gives (0, -1, 0), which the manager reads as a source overhead.
    const Vector3 position =
        directional ? transform->transformDirection({0.0f, 0.0f, 1.0f}) : transform->getWorldPosition();
    manager->setRecord(recordIndex, getAsset(), position, directional, brightness, color, fadeSpeed,
                       1u << (entity->getLayer() & 31u), ignoreLayers);
}

template <typename Kind> void ProjectedSpriteSet::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    // The order of these calls is the order of the stored fields, so it has to stay as it is for
    // existing data. recordIndex is left out because a slot is valid only while the set is active.
    transferObjectReferenceField(kind, asset, "spriteSet", "ObjectReference<SpriteSetAsset>", 0x800);
    transferValueField(kind, color, "color", 0x800);
    kind.transfer(brightness, "brightness");
    kind.transfer(fadeSpeed, "fadeSpeed");
    projectedSpriteTransferLayerMask(kind, ignoreLayers, "ignoreLayers");
    kind.transfer(directional, "directional");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ProjectedSpriteSet, ProjectedSpriteSet::kClassName);

// ---- the camera's layer ----

Object* ProjectedSpriteLayer::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ProjectedSpriteLayer, label, label, mode);
}

void ProjectedSpriteLayer::onEnable() {
    Entity* entity = getEntity();
    // The camera is remembered so that onDisable removes exactly the entry added here, whatever
    // components the entity has by then.
    fadedCamera =
        entity != nullptr ? static_cast<Camera*>(entity->findComponentByClassId(Camera::kClassId)) : nullptr;
    if (fadedCamera != nullptr) {
        getProjectedSpriteManager().addCamera(fadedCamera);
    }
}

void ProjectedSpriteLayer::onDisable() {
    if (fadedCamera != nullptr) {
        if (ProjectedSpriteManager* manager = projectedSpriteExistingManager()) {
            manager->removeCamera(fadedCamera);
        }
        // Forgotten even when no manager exists, so a second disable has nothing left to remove.
        fadedCamera = nullptr;
    }
}

template <typename Kind> void ProjectedSpriteLayer::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ProjectedSpriteLayer, ProjectedSpriteLayer::kClassName);

// ---- registration ----

namespace {

int projectedSpriteSetTransformChanged(Object* component, int, MessageData*) {
    // An inactive set ignores the message, since refreshRecord does nothing without a slot. For a
    // directional set it is the rotation that matters, not the position.
    static_cast<ProjectedSpriteSet*>(component)->refreshRecord();
    return 0;
}

} // namespace

void registerProjectedSpriteSetClass() {
    registerSpriteComponentClass(ProjectedSpriteSet::kClassId, ProjectedSpriteSet::kClassName,
                                 static_cast<int32_t>(sizeof(ProjectedSpriteSet)),
                                 &ProjectedSpriteSet::create);
}

void registerProjectedSpriteLayerClass() {
    registerSpriteComponentClass(ProjectedSpriteLayer::kClassId, ProjectedSpriteLayer::kClassName,
                                 static_cast<int32_t>(sizeof(ProjectedSpriteLayer)),
                                 &ProjectedSpriteLayer::create);
}

void registerProjectedSpriteSetMessageHandlers() {
    // Records hold copies of position and direction, so without this handler a moved or turned set
    // would be drawn where it was last written.
    registerMessageHandler(ProjectedSpriteSet::kClassId, kTransformChangedMessage,
                           projectedSpriteSetTransformChanged, kMessageParameterValueKindBase);
}

} // namespace vireo
