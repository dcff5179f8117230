// Sprites as scripts reach them: a sprite made from a region of a 2D texture (a region past the texture's
// data raises the argument error naming both), and its geometry read back: bounds, rectangle, pixels per
// unit, texture, packed flag, border, the UVs of its texture rectangle with and without the borders, the
// padding cut away around it and the border sizes; and the sprite and tint of a sprite renderer.

#include "scripting/bindings/SpriteBindings.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture2D.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "ui/SpriteComponent.h"

#include <cstdint>

namespace vireo {

namespace {

// Lets scripts create sprites, read their geometry and change what a sprite renderer shows.
// Creation checks the region against the texture, makes and registers an empty sprite, initialises
// it and returns its wrapper; the read-back functions resolve the receiver and copy or compute one
// value. Larger values are passed through pointers, small ones are returned directly. Two parallel
// tables, matched by position, tie the script names to these functions and are handed over by
// registerSpriteBindings.
Sprite* spriteBindingsSprite(ManagedObject* self) {
    return resolveBindingReceiver<Sprite>(self);
}

// A sprite made for a script, reset and awoken as a run-time creation, before it is initialised.
Sprite* spriteBindingsNewSprite() {
    // The object is registered before reset and awake run, so it already has its place among the
    // instances when they are called.
    auto* sprite = VIREO_NEW(Sprite, kMemLabelObject, kMemLabelObject, kCreateRegistered);
    registerObjectInstance(sprite);
    sprite->reset();
    sprite->awake(kAwakeFieldsCopied);
    return sprite;
}

// A texture that does not resolve gives a null result and no error, unlike a bad region or a bad
// pixels-per-unit value, which both raise.
ManagedObject* spriteBindingsCreate(ManagedObject* textureWrapper, const Rect* region, const Vector2* pivot,
                                    float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                                    const Vector4* border) {
    Texture2D* texture = resolveBindingArgument<Texture2D>(textureWrapper);
    if (texture == nullptr) {
        return nullptr;
    }
    const int32_t width = texture->getDataWidth();
    const int32_t height = texture->getDataHeight();
    // Tested before anything is allocated, so a refused region leaves no sprite to clean up. A
    // region at x 48 with width 32 ends at 80 and does not fit a texture 64 wide.
    if (!isSpriteRectInsideTexture(*region, width, height)) {
        raiseArgumentError(
            "Sprite.Create: the region (x %g, y %g, width %g, height %g) does not lie inside the "
            "%d x %d texture",
            region->x, region->y, region->width, region->height, width, height);
    }
    Sprite* sprite = spriteBindingsNewSprite();
    if (!sprite->initialize(texture, *region, *pivot, pixelsPerUnit, extrude, meshType, *border)) {
        // The sprite is already registered at this point and has to be destroyed before the raise,
        // because nothing after the raise would release it.
        destroyObject(sprite);
        raiseArgumentError("Sprite.Create: pixels per unit must be a positive number, not %g", pixelsPerUnit);
    }
    // The first awake ran on an empty sprite; this one runs once the texture, region and border
    // are in place.
    sprite->awake(kAwakeFieldsCopied);
    return bindingWrapperResult(sprite);
}

// Computed anew from the sprite at each call, not read from a stored box.
void spriteBindingsBounds(ManagedObject* self, CenterExtentBox* out) {
    *out = computeSpriteBounds(*spriteBindingsSprite(self), 0.0f, 0.0f);
}

void spriteBindingsRect(ManagedObject* self, Rect* out) {
    *out = spriteBindingsSprite(self)->rect;
}

float spriteBindingsPixelsPerUnit(ManagedObject* self) {
    return spriteBindingsSprite(self)->pixelsPerUnit;
}

// The texture comes from the sprite's render data, which holds it as an instance id, so it is
// looked up at each read.
ManagedObject* spriteBindingsTexture(ManagedObject* self) {
    const Sprite* sprite = spriteBindingsSprite(self);
    return bindingWrapperResult(resolveInstanceAs<Texture2D>(sprite->renderData.texture.instanceId));
}

uint8_t spriteBindingsPacked(ManagedObject* self) {
    // Packed is one bit among the render flags; comparing the masked value with 0 turns it into a
    // plain boolean whatever the bit's position.
    return bindingBoolResult((spriteBindingsSprite(self)->renderData.flags & kSpriteFlagPacked) != 0);
}

void spriteBindingsBorder(ManagedObject* self, Vector4* out) {
    *out = spriteBindingsSprite(self)->border;
}

SpriteComponent* spriteBindingsRenderer(ManagedObject* self) {
    return resolveBindingReceiver<SpriteComponent>(self);
}

ManagedObject* spriteBindingsRendererSprite(ManagedObject* self) {
    return bindingWrapperResult(spriteBindingsRenderer(self)->getSprite());
}

// Passes on the instance id held by the wrapper without resolving the sprite here, so neither its
// class nor its being alive is tested in this function.
void spriteBindingsRendererSetSprite(ManagedObject* self, ManagedObject* spriteWrapper) {
    SpriteComponent* renderer = spriteBindingsRenderer(self);
    renderer->setSprite(getScriptWrapperInstanceId(asScriptWrapper(spriteWrapper)));
}

void spriteBindingsRendererColor(ManagedObject* self, ColorRGBA* out) {
    *out = spriteBindingsRenderer(self)->color;
}

// Writes the field directly; no setter or dirty mark is involved.
void spriteBindingsRendererSetColor(ManagedObject* self, const ColorRGBA* color) {
    spriteBindingsRenderer(self)->color = *color;
}

void spriteBindingsInnerUv(ManagedObject* self, Vector4* out) {
    *out = spriteBindingsSprite(self)->getInnerUv();
}

void spriteBindingsOuterUv(ManagedObject* self, Vector4* out) {
    *out = spriteBindingsSprite(self)->getTextureRectUv();
}

void spriteBindingsPadding(ManagedObject* self, Vector4* out) {
    *out = spriteBindingsSprite(self)->getTextureRectTrim();
}

// The smallest size at which the borders on opposite sides do not overlap, in the units of the
// border itself, with no division by pixels per unit. A border of (4, 6, 8, 10) gives 4 + 8 = 12
// by 6 + 10 = 16.
void spriteBindingsMinimumSize(ManagedObject* self, Vector2* out) {
    const Vector4& border = spriteBindingsSprite(self)->border;
    *out = Vector2{border.x + border.z, border.y + border.w};
}

// Position is the only link to the function table below: a name added, removed or moved here needs
// the same change at the same index there. The null at the end marks where the list stops.
const char* const kSpriteBindingNames[] = {
    "VireoEngine.Sprite::CreateByRef",
    "VireoEngine.Sprite::ReadBoundsByRef",
    "VireoEngine.Sprite::ReadRectByRef",
    "VireoEngine.Sprite::get_PixelsPerUnit",
    "VireoEngine.Sprite::get_Texture",
    "VireoEngine.Sprite::get_Packed",
    "VireoEngine.Sprite::ReadBorderByRef",
    "VireoEngine.SpriteComponent::get_Sprite",
    "VireoEngine.SpriteComponent::set_Sprite",
    "VireoEngine.SpriteComponent::ReadColorByRef",
    "VireoEngine.SpriteComponent::WriteColorByRef",
    "VireoEngine.Sprite::GetInnerUVByRef",
    "VireoEngine.Sprite::GetOuterUVByRef",
    "VireoEngine.Sprite::GetPaddingByRef",
    "VireoEngine.Sprite::GetMinSizeByRef",
    nullptr,
};
// The casts remove the signatures, so a function placed at the wrong index still compiles.
const void* const kSpriteBindingFunctions[] = {
    reinterpret_cast<const void*>(&spriteBindingsCreate),
    reinterpret_cast<const void*>(&spriteBindingsBounds),
    reinterpret_cast<const void*>(&spriteBindingsRect),
    reinterpret_cast<const void*>(&spriteBindingsPixelsPerUnit),
    reinterpret_cast<const void*>(&spriteBindingsTexture),
    reinterpret_cast<const void*>(&spriteBindingsPacked),
    reinterpret_cast<const void*>(&spriteBindingsBorder),
    reinterpret_cast<const void*>(&spriteBindingsRendererSprite),
    reinterpret_cast<const void*>(&spriteBindingsRendererSetSprite),
    reinterpret_cast<const void*>(&spriteBindingsRendererColor),
    reinterpret_cast<const void*>(&spriteBindingsRendererSetColor),
    reinterpret_cast<const void*>(&spriteBindingsInnerUv),
    reinterpret_cast<const void*>(&spriteBindingsOuterUv),
    reinterpret_cast<const void*>(&spriteBindingsPadding),
    reinterpret_cast<const void*>(&spriteBindingsMinimumSize),
    nullptr,
};
// Both tables hold plain pointers of equal size, so equal byte sizes mean equal entry counts, here
// 15 bindings and the closing null. It catches a forgotten entry, but not two entries in a
// different order.
static_assert(sizeof(kSpriteBindingNames) == sizeof(kSpriteBindingFunctions));

} // namespace

// Both tables have static storage, so their addresses stay valid after this call.
void registerSpriteBindings() {
    registerBindingTable(kSpriteBindingNames, kSpriteBindingFunctions);
}

} // namespace vireo
