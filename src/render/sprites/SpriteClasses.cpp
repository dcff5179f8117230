/*
 * Hands the class registry the callbacks of the sprite classes and drops the process-wide drawing
 * state they share. Registration passes each class's registering function with, where it has one,
 * the function that registers its message handlers.
 */
#include "render/sprites/SpriteClasses.h"

#include "core/objects/ClassRegistry.h"
#include "render/sprites/CameraFacingSprites.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteSetAsset.h"

namespace vireo {

void registerSpriteClasses() {
    registerClassCallbacks(SpriteSetAsset::kClassId, registerSpriteSetAssetClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(CameraFacingSprite::kClassId, registerCameraFacingSpriteClass,
                           registerCameraFacingSpriteMessageHandlers, nullptr, nullptr);
    registerClassCallbacks(ProjectedSpriteSet::kClassId, registerProjectedSpriteSetClass,
                           registerProjectedSpriteSetMessageHandlers, nullptr, nullptr);
    registerClassCallbacks(ProjectedSpriteLayer::kClassId, registerProjectedSpriteLayerClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(CameraFacingSpriteLayer::kClassId, registerCameraFacingSpriteLayerClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(CameraFacingSpriteManager::kClassId, registerCameraFacingSpriteManagerClass,
                           nullptr, nullptr, nullptr);
}

void resetSpriteDrawingState() {
    // Empties the shared manager as well as its material. A set still holding a record index then
    // meets a manager without records, whose setRecord and removeRecord ignore indexes outside the
    // records.
    resetProjectedSpriteManager();
    resetCameraFacingSpriteMaterial();
}

} // namespace vireo
