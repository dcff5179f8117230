/*
 * Registers the terrain data asset and a helper component with the class system and gives the
 * helper its reaction to a renderer coming into view. registerTerrainModuleClasses is the entry
 * point: it hands over callbacks that add the class records and install the message handler and
 * the terrain service. Each entered-view message then sums the wind over the renderer's bounds and
 * leaves it, in the entity's local space, in the renderer's property block.
 */
#include "terrain/TerrainModule.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/MeshRenderers.h"
#include "render/Renderer.h"
#include "render/TunableForce.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// Returns 1 once the wind is written, and 0 when the component has no entity or the entity no such
// renderer.
int terrainHelperOnRendererVisible(Object* component, int, MessageData*) {
    Entity* entity = static_cast<Component*>(component)->getEntity();
    if (entity == nullptr) {
        return 0;
    }
    auto* renderer = static_cast<Renderer*>(entity->findComponentByClassId(UnskinnedRenderer::kClassId));
    if (renderer == nullptr) {
        return 0;
    }
    const CenterExtentBox bounds = renderer->getWorldBounds();
    Vector4 wind = sumTunableForces(getTunableComponentList(), bounds);
    if (auto* transform = static_cast<Transform*>(entity->getTransform())) {
        // Only the direction is turned into local space; w passes through unchanged.
        const Vector3 local = transform->inverseTransformDirection({wind.x, wind.y, wind.z});
        wind = {local.x, local.y, local.z, wind.w};
    }
    MaterialPropertyBlock& block = renderer->getOrCreatePropertyBlock();
    // Empties the whole block, so properties set on it earlier are lost and the wind is its only
    // entry.
    block.clear();
    const float value[4] = {wind.x, wind.y, wind.z, wind.w};
    block.addVector(NameId(kTerrainWindProperty).id, value);
    // Has to follow the edit, so that the hash matches the block's new contents.
    renderer->updatePropertyBlockHash();
    return 1;
}

void terrainModuleNothingToClean() {}

} // namespace

Object* TerrainHelperComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TerrainHelperComponent, label, label, mode);
}

template <typename Kind> void TerrainHelperComponent::transfer(Kind& kind) {
    Component::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TerrainHelperComponent, TerrainHelperComponent::kClassName);

void registerTerrainHelperComponentClass() {
    // The helper's record names Component as its base, so that class is registered first if it is
    // not there yet.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(TerrainHelperComponent::kClassId, Component::kClassId, TerrainHelperComponent::kClassName,
                   static_cast<int32_t>(sizeof(TerrainHelperComponent)), &TerrainHelperComponent::create,
                   false);
}

void registerTerrainHelperComponentHandler() {
    // The camera's message to a renderer's entity as the renderer comes into view.
    registerMessageHandler(TerrainHelperComponent::kClassId, kRendererEnteredViewMessage,
                           &terrainHelperOnRendererVisible, kMessageParameterNone);
}

void registerTerrainDataAssetCallbacks() {
    registerClassCallbacks(TerrainDataAsset::kClassId, &registerTerrainDataAssetClass,
                           &installTerrainModuleService, nullptr, &uninstallTerrainModuleService);
}

// Only hands over callbacks; the class records are added when those run.
void registerTerrainModuleClasses() {
    registerTerrainDataAssetCallbacks();
    registerClassCallbacks(TerrainHelperComponent::kClassId, &registerTerrainHelperComponentClass,
                           &registerTerrainHelperComponentHandler, nullptr, &terrainModuleNothingToClean);
}

} // namespace vireo
