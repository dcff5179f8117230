#pragma once
// SpriteComponent: the renderer of one sprite asset tinted by a colour. This is its least form: it keeps
// the sprite reference and the tint, and its bounds follow the sprite; it draws nothing yet (the sprite
// renderer's drawing, batching, property block and stored form are not built).

#include "core/objects/ObjectReference.h"
#include "math/Color.h"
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
    // Draws nothing until the sprite renderer's drawing exists.
    void drawSubMesh(int32_t subMeshIndex) override;

    ObjectReference sprite;
    // The tint, in gamma space.
    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The centre and extent of a sprite renderer's box while it has no sprite.
inline constexpr float kDefaultSpriteBoundsCorner = 0.0f;

// Registers class 212 (the renderer base first when it is missing).
void registerSpriteComponentClass();
// The class callbacks of class 212: the registration above.
void registerSpriteComponentCallbacks();

} // namespace vireo
