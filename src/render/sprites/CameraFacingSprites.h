#pragma once
// Camera-facing sprites: textured squares drawn around points of the world, always facing the camera.
//
// CameraFacingSprite (class 122) puts one sprite at its entity's position; while it is active it holds a
// record (by key) of the scene's CameraFacingSpriteManager, which follows its transform. The manager
// (registered as class 127 "CameraFacingSpriteSettings", the scene settings manager of slot 19) draws every
// sprite of every camera as one strip of the device's streaming buffer, as a queued renderable at render
// queue 3000 (the transparent range). CameraFacingSpriteLayer (class 125) is a camera-side component without
// fields or operations of its own: nothing in the draw looks at it.
//
// Stored form of CameraFacingSprite, after the enableable component's: "color" (the packed colour, under
// the colour type name, version 2, node flags 0x800; its four bytes never swapped), "size". The layer and
// the manager store their bases only.

#include "core/containers/DynamicArray.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

class Material;

inline constexpr int32_t kCameraFacingSpriteQueue = 3000;
// Sprites drawn per camera draw: 3120 x 21 = 65520 vertices keep the strip below 65536.
inline constexpr int32_t kCameraFacingSpriteMaxCount = 3120;
inline constexpr int32_t kCameraFacingSpriteStripVertices = 21;
// Half width of a new sprite in world units.
inline constexpr float kCameraFacingSpriteDefaultSize = 0.5f;
// The centre vertex comes this much of the size nearer to the camera than the rim, so that a sprite
// sunk into a surface keeps its middle.
inline constexpr float kCameraFacingSpriteCentreDepthScale = 0.5f;
// The colour of a new sprite component: grey 128, opaque.
inline constexpr ColorRGBA32 kCameraFacingSpriteDefaultColor = {128, 128, 128, 255};

struct CameraFacingSpriteRecord {
    Vector3 position{0.0f, 0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    // Identifies the record; keys grow with each addition.
    int32_t key = 0;
    uint32_t layerBit = 1;
};

// Every channel c of the colour becomes floor(c x (level + 1) / 256).
ColorRGBA32 scaleColor32(ColorRGBA32 color, int32_t level);

class CameraFacingSpriteManager : public SceneSettingsManager, public QueuedRenderable {
public:
    static constexpr int32_t kClassId = 127;
    static constexpr char kClassName[] = "CameraFacingSpriteSettings";

    CameraFacingSpriteManager(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the camera registry; the base empties the manager slot.
    ~CameraFacingSpriteManager() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Enters the camera registry's queued renderables at kCameraFacingSpriteQueue (once).
    void awake(int32_t mode) override;

    // A new record (1 for the first, else the last key + 1); returns its key.
    int32_t addSprite();
    // The record of the key takes the values; nothing when no record has it.
    void updateSprite(int32_t key, const Vector3& position, ColorRGBA32 color, float size, uint32_t layerBit);
    // Erases the record of the key, keeping the order of the rest; nothing when no record has it.
    void removeSprite(int32_t key);
    const DynamicArray<CameraFacingSpriteRecord>& getSprites() const { return sprites; }

    // The draw at the manager's queue: the first kCameraFacingSpriteMaxCount records that lie at least one
    // size in front of the current camera on a layer it draws, fading in between one and two sizes.
    void renderQueued(VisibleSet& set) override;
    void draw(VisibleSet& set);

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    DynamicArray<CameraFacingSpriteRecord> sprites;
};

// The manager of slot 19, or null.
CameraFacingSpriteManager* getCameraFacingSpriteManager();
// The sprite material, made when missing for the built-in shader found by name; null without it (looked up
// again at the next call).
Material* ensureCameraFacingSpriteMaterial();
void resetCameraFacingSpriteMaterial();

class CameraFacingSprite : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 122;
    static constexpr char kClassName[] = "CameraFacingSprite";

    CameraFacingSprite(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    // The active state; unless mode bit 0 is set, the record's values when it has one; then the material.
    void awake(int32_t mode) override;
    // A record of the scene's manager (none without a manager), written at once.
    void onEnable() override;
    void onDisable() override;
    // The record takes the owner's world position, the colour, the size and the owner's layer bit.
    void updateRecord();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ColorRGBA32 color = kCameraFacingSpriteDefaultColor;
    float size = kCameraFacingSpriteDefaultSize;
    // The record's key while active, 0 otherwise; not stored.
    int32_t spriteKey = 0;
};

class CameraFacingSpriteLayer : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 125;
    static constexpr char kClassName[] = "CameraFacingSpriteLayer";

    CameraFacingSpriteLayer(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

// Classes 122 and 125 (class 8 first when missing) and 127 (class 3 first when missing).
void registerCameraFacingSpriteClass();
void registerCameraFacingSpriteLayerClass();
void registerCameraFacingSpriteManagerClass();
// The transform-changed handler of class 122.
void registerCameraFacingSpriteMessageHandlers();

} // namespace vireo
