/*
 * Keeps a scene's list of sprites and turns it into one triangle strip per camera draw, built on
 * the CPU in camera space. An active component owns a key into the manager's list and pushes its
 * position, colour, size and layer bit there when it is enabled, woken or moved; the manager does
 * not read components back. At draw time the records are moved to camera space, culled by depth
 * and layer, faded near the camera and written to the streaming buffer. The manager must be in its
 * table slot before a component is enabled, since a component that finds none gets no record.
 */
#include "render/sprites/CameraFacingSprites.h"

#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"
#include "render/Camera.h"
#include "render/sprites/SpriteDrawing.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>

namespace vireo {

namespace {

// Held as an id instead of a pointer and shared by the ensure and reset functions below; 0 means
// no material has been noted yet.
int32_t g_cameraFacingSpriteMaterialId = 0;

// The vertices of one sprite in strip order: the centre between each rim point, and the centre twice at
// both ends, so that the triangles joining it to its neighbours in the strip are degenerate.
ColoredSpriteVertex* facingSpriteWriteStrip(ColoredSpriteVertex* out, const Vector3& p, float s,
                                            ColorRGBA32 color) {
    // Offsets along the camera's own x and y axes give an upright square on screen without any
    // rotation. With p = (0, 0, -10) and s = 0.5 the rim spans -0.5 to 0.5 at depth -10, and the
    // centre sits at -9.75.
    const float rimZ = p.z;
    const ColoredSpriteVertex centre = {p.x,   p.y,  p.z + s * kCameraFacingSpriteCentreDepthScale,
                                        color, 0.5f, 0.5f};
    // W stands first and last so that the fan closes: nine rim points give eight triangles, each
    // made of two neighbouring rim points and the centre.
    const ColoredSpriteVertex rim[9] = {
        {p.x - s, p.y, rimZ, color, 0.0f, 0.5f},     // W
        {p.x - s, p.y - s, rimZ, color, 0.0f, 0.0f}, // SW
        {p.x, p.y - s, rimZ, color, 0.5f, 0.0f},     // S
        {p.x + s, p.y - s, rimZ, color, 1.0f, 0.0f}, // SE
        {p.x + s, p.y, rimZ, color, 1.0f, 0.5f},     // E
        {p.x + s, p.y + s, rimZ, color, 1.0f, 1.0f}, // NE
        {p.x, p.y + s, rimZ, color, 0.5f, 1.0f},     // N
        {p.x - s, p.y + s, rimZ, color, 0.0f, 1.0f}, // NW
        {p.x - s, p.y, rimZ, color, 0.0f, 0.5f},     // W again
    };
    *out++ = centre;
    // Repeating the centre before each rim point makes a strip act as a fan: W, centre, SW is a
    // real triangle, while centre, SW, centre has no area. The total of 1 + 9 x 2 + 2 = 21 must
    // stay equal to kCameraFacingSpriteStripVertices, which sizes the chunk.
    for (const ColoredSpriteVertex& point : rim) {
        *out++ = centre;
        *out++ = point;
    }
    *out++ = centre;
    *out++ = centre;
    return out;
}

// The sprite's colour at camera depth z: full from two sizes in front on, fading to nothing at one size.
ColorRGBA32 facingSpriteColorAtDepth(ColorRGBA32 color, float z, float s) {
    // A size of 0 also ends here for any point that passes the draw's depth test, so the division
    // below is not reached with it.
    if (z <= -2.0f * s) {
        return color;
    }
    // The draw drops anything nearer than one size, so -z / s lies between 1 and 2 here. With z =
    // -1.25 and s = 1, 255 x 0.25 = 63.75 rounds to level 64, and a channel of 128 becomes 128 x
    // 65 >> 8 = 32. Alpha fades along with the colour channels.
    return scaleColor32(color, roundHalfUp(255.0f * (-z / s - 1.0f)));
}

Camera* facingSpriteCurrentCamera() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    return registry != nullptr ? registry->getCurrentCamera() : nullptr;
}

} // namespace

ColorRGBA32 scaleColor32(ColorRGBA32 color, int32_t level) {
    const auto scale = [level](uint8_t c) {
        // Adding 1 makes both ends exact without dividing by 255: level 255 multiplies by 256 and
        // gives c back, level 0 gives c >> 8 = 0. The level must lie in 0 to 255, because a larger
        // result would be cut to its low eight bits.
        return static_cast<uint8_t>((static_cast<uint32_t>(c) * static_cast<uint32_t>(level + 1)) >> 8);
    };
    return {scale(color.r), scale(color.g), scale(color.b), scale(color.a)};
}

// ---- the manager ----

CameraFacingSpriteManager::CameraFacingSpriteManager(MemoryLabel label, ObjectCreationMode mode)
    : SceneSettingsManager(label, mode), sprites(label) {}

CameraFacingSpriteManager::~CameraFacingSpriteManager() {
    // The registry was given this object's address in awake, so the entry has to go before the
    // object does. The registry itself may be absent by then.
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        registry->removeQueuedRenderable(this);
    }
}

Object* CameraFacingSpriteManager::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CameraFacingSpriteManager, label, label, mode);
}

void CameraFacingSpriteManager::awake(int32_t mode) {
    SceneSettingsManager::awake(mode);
    if (QueuedRenderableRegistry* registry = getQueuedRenderableRegistry()) {
        // An awake after a reload must not enter the manager twice.
        registry->removeQueuedRenderable(this);
        registry->addQueuedRenderable(this, kCameraFacingSpriteQueue);
    }
}

int32_t CameraFacingSpriteManager::addSprite() {
    CameraFacingSpriteRecord record;
    // Erasing keeps the order, so the list stays sorted and its last key is the highest: a new key
    // cannot match one in the list. Keys 1, 2, 3 without 2 lead to 4; without 3 they lead to 3
    // again. Starting at 1 leaves 0 free to mean no record.
    record.key = sprites.empty() ? 1 : sprites.back().key + 1;
    sprites.pushBack(record);
    return record.key;
}

void CameraFacingSpriteManager::updateSprite(int32_t key, const Vector3& position, ColorRGBA32 color,
                                             float size, uint32_t layerBit) {
    for (CameraFacingSpriteRecord& record : sprites) {
        if (record.key == key) {
            record.position = position;
            record.color = color;
            record.size = size;
            record.layerBit = layerBit;
            return;
        }
    }
}

void CameraFacingSpriteManager::removeSprite(int32_t key) {
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].key == key) {
            sprites.erase(i);
            return;
        }
    }
}

void CameraFacingSpriteManager::renderQueued(VisibleSet& set) {
    draw(set);
}

void CameraFacingSpriteManager::draw(VisibleSet&) {
    GraphicsDevice* device = getGraphicsDevice();
    Camera* camera = facingSpriteCurrentCamera();
    if (sprites.empty() || device == nullptr || camera == nullptr) {
        return;
    }
    Material* material = ensureCameraFacingSpriteMaterial();
    DynamicVertexBuffer* buffer = device->getDynamicVertexBuffer();
    if (material == nullptr || material->getShaderOrDefault() == nullptr || buffer == nullptr) {
        return;
    }
    // The limit applies before culling: records from index 3120 on are left out even when earlier
    // ones are skipped below.
    const size_t n = std::min(sprites.size(), static_cast<size_t>(kCameraFacingSpriteMaxCount));
    void* memory = nullptr;
    uint16_t* indices = nullptr;
    // Room is reserved as if all n records were drawn, so 100 records ask for 2100 vertices. The
    // strip needs no indices.
    if (!buffer->getChunk(kSpriteVertexChannels, static_cast<uint32_t>(n) * kCameraFacingSpriteStripVertices,
                          0, kTopologyTriangleStrip, &memory, &indices) ||
        memory == nullptr) {
        return;
    }
    const uint32_t mask = camera->visibleLayers;
    const Matrix4x4 view = camera->getWorldToCameraMatrix();
    const bool blueFirst = deviceTakesBlueFirstVertexColors(*device);
    auto* out = static_cast<ColoredSpriteVertex*>(memory);
    uint32_t drawn = 0;
    for (size_t i = 0; i < n; ++i) {
        const CameraFacingSpriteRecord& record = sprites[i];
        const Vector3 p = view.multiplyPoint3(record.position);
        const float s = record.size;
        // The camera looks along negative z. With size 0.5 a sprite at z = -0.3 is dropped and one
        // at -0.6 is drawn faded. The cut keeps the fade level from going below 0 and the raised
        // centre at least half a size in front of the camera.
        if (p.z > -s || (mask & record.layerBit) == 0) {
            continue;
        }
        const ColorRGBA32 color =
            orderSpriteVertexColor(facingSpriteColorAtDepth(record.color, p.z, s), blueFirst);
        out = facingSpriteWriteStrip(out, p, s, color);
        ++drawn;
    }
    // Skipped records do not advance the write pointer, so the finished strips lie together at the
    // front of the chunk. If 40 of 100 records pass, 840 vertices are handed back as used. This
    // must come before drawChunk.
    buffer->releaseChunk(drawn * kCameraFacingSpriteStripVertices, 0);
    // The vertices are already in camera space, so this scope has to cover both the pass and the
    // draw; it ends with the function.
    SpriteCameraSpaceScope cameraSpace(*device);
    const VertexInputBindings* binding = material->applyPass(0, 0, true);
    buffer->drawChunk(binding != nullptr ? *binding : VertexInputBindings());
}

template <typename Kind> void CameraFacingSpriteManager::transfer(Kind& kind) {
    // The sprite list is not stored; components fill it again as they are enabled.
    SceneSettingsManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CameraFacingSpriteManager, CameraFacingSpriteManager::kClassName);

CameraFacingSpriteManager* getCameraFacingSpriteManager() {
    return static_cast<CameraFacingSpriteManager*>(
        getManagerFromTable(kManagerSlotCameraFacingSpriteSettings));
}

Material* ensureCameraFacingSpriteMaterial() {
    return findOrCreateSpriteMaterial(g_cameraFacingSpriteMaterialId, kCameraFacingSpriteShaderName);
}

void resetCameraFacingSpriteMaterial() {
    g_cameraFacingSpriteMaterialId = 0;
}

// ---- the sprite component ----

Object* CameraFacingSprite::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CameraFacingSprite, label, label, mode);
}

void CameraFacingSprite::reset() {
    EnableableComponent::reset();
    color = kCameraFacingSpriteDefaultColor;
    size = kCameraFacingSpriteDefaultSize;
}

void CameraFacingSprite::awake(int32_t mode) {
    // The active state is settled first, because the key tested next tells whether a record exists
    // afterwards.
    updateActiveState(mode);
    if ((mode & 1) == 0 && spriteKey != 0) {
        updateRecord();
    }
    (void)ensureCameraFacingSpriteMaterial();
}

void CameraFacingSprite::onEnable() {
    CameraFacingSpriteManager* manager = getCameraFacingSpriteManager();
    spriteKey = manager != nullptr ? manager->addSprite() : 0;
    // A new record still has its default values, at the world origin, so it is filled at once.
    // With key 0 this call returns without effect.
    updateRecord();
}

void CameraFacingSprite::onDisable() {
    if (CameraFacingSpriteManager* manager = getCameraFacingSpriteManager();
        manager != nullptr && spriteKey != 0) {
        manager->removeSprite(spriteKey);
    }
    // Cleared even without a manager, so that later updates and transform messages stop at the
    // zero key.
    spriteKey = 0;
}

void CameraFacingSprite::updateRecord() {
    CameraFacingSpriteManager* manager = getCameraFacingSpriteManager();
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (manager == nullptr || transform == nullptr || spriteKey == 0) {
        return;
    }
    // The record holds copies, so a changed color or size shows only after another call. Masking
    // with 31 keeps the shift in the range C++ defines; layer 5 gives the bit value 32.
    manager->updateSprite(spriteKey, transform->getWorldPosition(), color, size,
                          1u << (entity->getLayer() & 31u));
}

template <typename Kind> void CameraFacingSprite::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    transferValueField(kind, color, "color", 0x800);
    kind.transfer(size, "size");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CameraFacingSprite, CameraFacingSprite::kClassName);

// ---- the camera-side layer ----

Object* CameraFacingSpriteLayer::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CameraFacingSpriteLayer, label, label, mode);
}

template <typename Kind> void CameraFacingSpriteLayer::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CameraFacingSpriteLayer, CameraFacingSpriteLayer::kClassName);

// ---- registration ----

namespace {

int cameraFacingSpriteTransformChanged(Object* component, int, MessageData*) {
    auto* sprite = static_cast<CameraFacingSprite*>(component);
    if (sprite->spriteKey != 0) {
        sprite->updateRecord();
    }
    return 0;
}

} // namespace

void registerCameraFacingSpriteClass() {
    registerSpriteComponentClass(CameraFacingSprite::kClassId, CameraFacingSprite::kClassName,
                                 static_cast<int32_t>(sizeof(CameraFacingSprite)),
                                 &CameraFacingSprite::create);
}

void registerCameraFacingSpriteLayerClass() {
    registerSpriteComponentClass(CameraFacingSpriteLayer::kClassId, CameraFacingSpriteLayer::kClassName,
                                 static_cast<int32_t>(sizeof(CameraFacingSpriteLayer)),
                                 &CameraFacingSpriteLayer::create);
}

void registerCameraFacingSpriteManagerClass() {
    // The manager's class record names this base class, so the base has to be registered before
    // it.
    if (findClassRecord(SceneSettingsManager::kClassId) == nullptr) {
        registerSceneSettingsManagerClass();
    }
    addClassRecord(CameraFacingSpriteManager::kClassId, SceneSettingsManager::kClassId,
                   CameraFacingSpriteManager::kClassName,
                   static_cast<int32_t>(sizeof(CameraFacingSpriteManager)),
                   &CameraFacingSpriteManager::create, false);
}

void registerCameraFacingSpriteMessageHandlers() {
    // The manager learns of movement only through this handler; without it a sprite would stay
    // where its record was last written.
    registerMessageHandler(CameraFacingSprite::kClassId, kTransformChangedMessage,
                           cameraFacingSpriteTransformChanged, kMessageParameterValueKindBase);
}

} // namespace vireo
