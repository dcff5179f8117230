#include "ui/SpriteComponent.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/textures/Sprite.h"

namespace vireo {

SpriteComponent::SpriteComponent(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindSprite, label, mode) {
    // A sprite neither casts nor receives shadows.
    castShadows = 0;
    receiveShadows = 0;
}

Object* SpriteComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SpriteComponent, label, label, mode);
}

void SpriteComponent::setSprite(int32_t spriteInstanceId) {
    if (sprite.instanceId == spriteInstanceId) {
        return;
    }
    sprite.instanceId = spriteInstanceId;
    markBoundsDirty();
}

Sprite* SpriteComponent::getSprite() const {
    return resolveStored<Sprite>(sprite, this, "sprite");
}

void SpriteComponent::updateLocalBounds() {
    if (const Sprite* drawn = getSprite()) {
        localBounds = computeSpriteBounds(*drawn, 0.0f, 0.0f);
        return;
    }
    const Vector3 corner{kDefaultSpriteBoundsCorner, kDefaultSpriteBoundsCorner, kDefaultSpriteBoundsCorner};
    localBounds = CenterExtentBox{corner, corner};
}

void SpriteComponent::drawSubMesh(int32_t subMeshIndex) {
    (void)subMeshIndex;
}

void registerSpriteComponentClass() {
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(SpriteComponent::kClassId, Renderer::kClassId, SpriteComponent::kClassName,
                   static_cast<int32_t>(sizeof(SpriteComponent)), &SpriteComponent::create, false);
}

void registerSpriteComponentCallbacks() {
    registerClassCallbacks(SpriteComponent::kClassId, registerSpriteComponentClass, nullptr, nullptr,
                           nullptr);
}

} // namespace vireo
