#pragma once
// SpriteComponent: the renderer of one sprite asset tinted by a colour. It keeps the sprite reference and
// the tint, its bounds follow the sprite, and it draws the sprite's geometry through the device's streaming
// buffer, alone or with a run of sprite renderers of one pass in one draw. Its texture reaches the shader
// through the renderer's property block (rewritten at awake and whenever the sprite changes), so sprites of
// many textures share one material. Stored form after the renderer's: sprite (reference), color (four
// floats), aligned to 4. Animation curves of object references drive the sprite through a custom binding.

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

    // One material: the built-in default sprite material (none when it is not found).
    void reset() override;
    void awake(int32_t mode) override;
    // Nothing when the reference is unchanged; otherwise stores it, marks the bounds dirty and rewrites the
    // property block.
    void setSprite(int32_t spriteInstanceId);
    // When the sprite resolves: its texture's properties into the renderer's property block (made on first
    // use) and the block's hash recomputed.
    void refreshPropertyBlock();
    // The sprite the reference resolves to, or null.
    Sprite* getSprite() const;
    Sprite* getDrawnSprite() const override { return getSprite(); }

    // The sprite's box; without a sprite, centre and extent both kDefaultSpriteBoundsCorner.
    void updateLocalBounds() override;
    // The renderer's transform step without the scale split: the full local-to-world matrix, scale factor 1
    // and a transform kind that always reports a non-uniform scale, so that every draw (single or batched)
    // carries the sprite by the whole matrix, a mirroring scale that flips it included; the world bounds are
    // the local bounds carried by that matrix.
    void updateWorldBounds() override;
    // Draws the sprite in the device's current world matrix with the pass the render loop prepared.
    void drawSubMesh(int32_t subMeshIndex) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference sprite;
    // The tint, in gamma space.
    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
};

class MaterialPropertyBlock;
class Texture;
// The built-in default sprite material's name.
inline constexpr char kDefaultSpriteMaterialName[] = "materials/sprite";
// The property names a sprite's texture reaches the shader by.
inline constexpr char kSpriteMainTextureName[] = "_MainTex";
inline constexpr char kSpriteTexelSizeName[] = "_MainTex_TexelSize";
// The main texture (the device texture, dimension 2) and the texel size (1 / width, 1 / height, width,
// height) of the texture into the block; both zero without a texture.
void setSpriteTextureProperties(MaterialPropertyBlock& block, const Texture* texture);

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

// The custom animation binding of the sprite field: kind 23, the attribute name "sprite" of an
// object-reference curve, answering class 213 for the value, which carries the sprite's instance id in the
// float's bits; writes go through setSprite.
inline constexpr int32_t kSpriteAnimationBindingKind = 23;
inline constexpr char kSpriteAnimationAttributeName[] = "sprite";
// Made and registered by the class's init step, unregistered and freed by its clean-up.
void registerSpriteAnimationBinding();
void unregisterSpriteAnimationBinding();

// Registers class 212 (the renderer base first when it is missing) and its batched draw.
void registerSpriteComponentClass();
// The class callbacks of class 212: the registration above.
void registerSpriteComponentCallbacks();

} // namespace vireo
