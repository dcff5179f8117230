#pragma once
// Projected sprite sets: a sprite set asset (SpriteSetAsset.h) drawn in screen space for a source at a
// point or in a direction of the world. The source fades in while it is on screen and no collider hides
// it, and out otherwise, per camera.
//
// ProjectedSpriteSet (class 123) places an asset at its entity; while it is active it holds a record of the
// ProjectedSpriteManager, which follows its transform. ProjectedSpriteLayer (class 124) lets its camera see
// the sets: while it is active the camera keeps one fade value per record, and the camera's attachments
// draw the sets after its image. The manager is one process-wide object made on first use; records are
// never removed, only freed and handed out again.
//
// Stored form of ProjectedSpriteSet, after the enableable component's: "spriteSet" (reference, node flags
// 0x800), "color" (node flags 0x800), "brightness", "fadeSpeed", "ignoreLayers" (a "LayerMask" record;
// read from a record of version 1, a mask with layer 5 set also takes layers 16-31), "directional" (one
// byte, then alignment). ProjectedSpriteLayer stores the base only.

#include "core/containers/DynamicArray.h"
#include "core/memory/LabeledAllocator.h"
#include "core/objects/ObjectReference.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>
#include <map>

namespace vireo {

class Camera;
class Material;
class SpriteSetAsset;

using ProjectedSpriteFades = DynamicArray<float>;
using ProjectedSpriteFadeMap =
    std::map<Camera*, ProjectedSpriteFades, std::less<Camera*>,
             LabeledAllocator<std::pair<Camera* const, ProjectedSpriteFades>, kMemLabelCameraRegistry>>;

// Fade-in rate per second of a new set (fade-out runs at half of it).
inline constexpr float kProjectedSpriteDefaultFadeSpeed = 3.0f;
// The occlusion ray of a directional source: its length.
inline constexpr float kDirectionalOcclusionRayLength = 1000.0f;
// A set's layers whose colliders do not hide it by default: layers 1 and 2.
inline constexpr uint32_t kProjectedSpriteDefaultIgnoreLayers = 6;
// The layer mask bit that, in a mask stored by version 1, stands for layers 16-31 as well.
inline constexpr uint32_t kLegacyLayerMaskWideBit = 0x20;
inline constexpr uint32_t kLegacyLayerMaskUpperLayers = 0xffff0000u;

struct ProjectedSpriteRecord {
    ColorRGBA color{0.0f, 0.0f, 0.0f, 0.0f};
    // The world position, or the forward direction of a directional source.
    Vector3 position{0.0f, 0.0f, 0.0f};
    // Instance id of the SpriteSetAsset; 0 for none.
    int32_t asset = 0;
    uint32_t layerBit = 0xffffffffu;
    uint32_t ignoreLayers = 0xffffffffu;
    float brightness = 0.0f;
    float fadeSpeed = kProjectedSpriteDefaultFadeSpeed;
    bool directional = false;
    bool active = true;
};

class ProjectedSpriteManager {
public:
    // The first freed record becomes active again (its fade restarts at 0 for every camera), else a new
    // record is appended (a 0 appended to every camera's fades). Returns its index.
    int32_t addRecord();
    // Overwrites the record's values (not its active flag); nothing for an index outside the records.
    void setRecord(int32_t index, SpriteSetAsset* asset, const Vector3& position, bool directional,
                   float brightness, const ColorRGBA& color, float fadeSpeed, uint32_t layerBit,
                   uint32_t ignoreLayers);
    // Frees the record; nothing else changes. Nothing for an index outside the records.
    void removeRecord(int32_t index);
    // The camera's fades: every record's restarts at 0.
    void addCamera(Camera* camera);
    void removeCamera(Camera* camera);

    // Moves the current camera's fades one draw towards on (source on screen and not hidden) or off.
    void updateFades();
    // The fades, then every faded-in source of the current camera (nothing without the sprite material or
    // its shader, a current camera or the camera's fades).
    void drawForCurrentCamera();

    const DynamicArray<ProjectedSpriteRecord>& getRecords() const { return records; }
    // The camera's fades, or null when it has none.
    const ProjectedSpriteFades* findFades(Camera* camera) const;
    // Forgets every record and camera, and the material (the render loop stops).
    void clear();

private:
    ProjectedSpriteFadeMap fadesByCamera;
    DynamicArray<ProjectedSpriteRecord> records{kMemLabelCameraRegistry};
};

// Makes the sprite material when it does not exist yet (the built-in shader found by name; without it the
// material stays unset and is looked up again at the next call), then returns the manager, made empty on
// first use.
ProjectedSpriteManager& getProjectedSpriteManager();
// The sprite material, or null.
Material* getProjectedSpriteMaterial();
// Empties the manager (when it exists) and forgets the material.
void resetProjectedSpriteManager();

class ProjectedSpriteSet : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 123;
    static constexpr char kClassName[] = "ProjectedSpriteSet";

    ProjectedSpriteSet(MemoryLabel label, ObjectCreationMode mode);
    // Frees its record when it still has one.
    ~ProjectedSpriteSet() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    // The active state, then (unless mode bit 0 is set) the record's values when it has one.
    void awake(int32_t mode) override;
    void onEnable() override;
    void onDisable() override;

    SpriteSetAsset* getAsset() const;
    // Each stores the value, then refreshes the record when there is one.
    void setAsset(SpriteSetAsset* value);
    void setBrightness(float value);
    void setFadeSpeed(float value);
    void setColor(const ColorRGBA& value);
    // The record takes the owner's world position (or forward axis when directional) and the values.
    void updateRecord();
    // updateRecord when the set has a record.
    void refreshRecord();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference asset;
    ColorRGBA color{1.0f, 1.0f, 1.0f, 0.0f};
    float brightness = 1.0f;
    float fadeSpeed = kProjectedSpriteDefaultFadeSpeed;
    uint32_t ignoreLayers = kProjectedSpriteDefaultIgnoreLayers;
    // The record while active, -1 otherwise; not stored.
    int32_t recordIndex = -1;
    bool directional = false;
};

class ProjectedSpriteLayer : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 124;
    static constexpr char kClassName[] = "ProjectedSpriteLayer";

    ProjectedSpriteLayer(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // The owner's camera gets fades (restarting at 0).
    void onEnable() override;
    // The camera that onEnable gave fades loses them.
    void onDisable() override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    // The camera onEnable found, so that onDisable frees that camera's fades even when the camera has
    // left the entity since.
    Camera* fadedCamera = nullptr;
};

// Draws the projected sprites for the current camera when the camera's entity has an enabled
// ProjectedSpriteLayer (the camera's attachments).
void drawProjectedSpritesForCamera(Camera& camera);

// Classes 123 and 124 (class 8 first when missing).
void registerProjectedSpriteSetClass();
void registerProjectedSpriteLayerClass();
// The transform-changed handler of class 123.
void registerProjectedSpriteSetMessageHandlers();

} // namespace vireo
