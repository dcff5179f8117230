#pragma once
// SpriteComponent: the renderer of one sprite asset tinted by a colour. It keeps the sprite reference and
// the tint, its bounds follow the sprite, and it draws the sprite's geometry through the device's streaming
// buffer, alone or with a run of sprite renderers of one pass in one draw (its property block, stored form
// and animation binding are not built yet).

#include "core/objects/ObjectReference.h"
#include "math/Color.h"
#include "math/VertexInputBindings.h"
#include "render/RenderBatch.h"
#include "render/Renderer.h"

#include <cstdint>

namespace vireo {

class Sprite;

class SpriteComponent : public Renderer {
public:
    static constexpr int32_t kClassId = 212;
    static constexpr char kClassName[] = "SpriteComponent";

    SpriteComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Nothing when the reference is unchanged; otherwise stores it and marks the bounds dirty.
    void setSprite(int32_t spriteInstanceId);
    // The sprite the reference resolves to, or null.
    Sprite* getSprite() const;

    // The sprite's box; without a sprite, centre and extent both kDefaultSpriteBoundsCorner.
    void updateLocalBounds() override;
    // Draws the sprite in the device's current world matrix with the pass the render loop prepared.
    void drawSubMesh(int32_t subMeshIndex) override;

    ObjectReference sprite;
    // The tint, in gamma space.
    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The centre and extent of a sprite renderer's box while it has no sprite.
inline constexpr float kDefaultSpriteBoundsCorner = 0.0f;

// The most indices one batched draw of sprites takes; a larger sprite is drawn alone.
inline constexpr int32_t kSpriteBatchMaxIndices = 2048;

// The vertex channels a sprite draw writes for a pass: position, colour and first texture coordinate, and
// the normal and tangent when the pass reads them.
uint32_t spriteChannelMask(const VertexInputBindings& pass);
// The tint as the device takes a vertex colour: in the active colour space, packed to bytes, in the
// device's byte order.
uint32_t spriteColorToDevice(const ColorRGBA& color);
// Draws count records of sprite renderers that share the pass: their sprites carried into world space by
// the records' matrices, in runs of at most kSpriteBatchMaxIndices indices, one draw each, with the first
// renderer's property block. The render batch's batched draw of sprite renderers.
void drawSpriteRendererBatch(const BatchRecord* records, int32_t count, const VertexInputBindings& pass);

// Registers class 212 (the renderer base first when it is missing) and its batched draw.
void registerSpriteComponentClass();
// The class callbacks of class 212: the registration above.
void registerSpriteComponentCallbacks();

} // namespace vireo
