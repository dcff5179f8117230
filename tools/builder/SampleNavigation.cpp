// The sample scene's navigation: the ground's baked mesh, a carving obstacle and a walker.

#include "SampleBuilder.h"

#include "navigation/NavAgentComponent.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "physics/CharacterMover.h"
#include "support/NavTileWriter.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

// The ground's navigation: a mesh baked over the 16 x 16 ground (2 x 2 tiles of 8 x 8 cells), the scene's
// navigation settings naming it, a short cylinder that carves itself out of the mesh, and a walker (a
// skinned figure with a navigation agent and a character mover) that the patrol script sends along a lane
// behind the player, round the cylinder, and back. Both stay low, below the ground's far edge in the camera's
// view (where the screenshot test expects the sky).
namespace {

inline constexpr float kSampleNavGroundHalfSize = 8.0f;
inline constexpr int32_t kSampleNavCellsPerTile = 8;
inline constexpr int32_t kSampleNavTilesPerSide = 2;
// Room in each tile's polygon bits for the polygons a carve adds.
inline constexpr int32_t kSampleNavPolygonsPerTile = 256;
inline constexpr Vector3 kSampleNavObstaclePosition{1.0f, 0.25f, 1.5f};
inline constexpr Vector3 kSampleNavObstacleScale{1.0f, 0.25f, 1.0f}; // the cylinder: radius 0.5, height 0.5
// The walker's capsule: the figure's half width and height, and the step it climbs.
inline constexpr float kSampleWalkerMoverRadius = 0.25f;
inline constexpr float kSampleWalkerMoverHeight = 0.8f;
inline constexpr float kSampleWalkerMoverStep = 0.2f;

std::vector<uint8_t> sampleBuilderNavTileSet() {
    test::NavTestGrid grid;
    grid.origin = Vector3{-kSampleNavGroundHalfSize, 0.0f, -kSampleNavGroundHalfSize};
    grid.cellsPerTile = kSampleNavCellsPerTile;
    constexpr int32_t kSlots = kSampleNavTilesPerSide * kSampleNavTilesPerSide;
    const NavMeshTiling tiling = grid.tiling(kSlots, kSampleNavPolygonsPerTile);
    // The stored reference of each tile: salt 1, tile slot i, polygon 0, in the mesh's bit widths.
    int32_t tileBits = 1;
    while ((1 << tileBits) < kSlots) {
        ++tileBits;
    }
    int32_t polygonBits = 0;
    while ((1 << polygonBits) < kSampleNavPolygonsPerTile) {
        ++polygonBits;
    }
    std::vector<test::NavTestSetEntry> entries;
    for (int32_t ty = 0; ty < kSampleNavTilesPerSide; ++ty) {
        for (int32_t tx = 0; tx < kSampleNavTilesPerSide; ++tx) {
            const auto slot = static_cast<uint32_t>(entries.size());
            const uint32_t ref = (1u << (tileBits + polygonBits)) | (slot << polygonBits);
            entries.push_back({ref, test::writeNavTile(grid.makeTile(tx, ty))});
        }
    }
    return test::writeNavTileSet(tiling, entries);
}

} // namespace

void sampleBuilderNavigation(SampleBuilderPackage& package, SampleScripts& scripts, Material* material,
                             int32_t& nextLocalId) {
    auto* asset = static_cast<NavMeshDataAsset*>(sampleBuilderMake(NavMeshDataAsset::kClassId));
    asset->setName("Ground navigation");
    for (uint8_t byte : sampleBuilderNavTileSet()) {
        asset->tileSetData.push_back(byte);
    }
    package.add(nextLocalId++, asset);
    auto* navigation =
        static_cast<NavigationSceneSettings*>(sampleBuilderMake(NavigationSceneSettings::kClassId));
    navigation->navMeshData.instanceId = asset->getInstanceId();
    package.add(nextLocalId++, navigation);

    Entity* obstacleEntity =
        sampleBuilderEntity("Nav Obstacle", kSampleNavObstaclePosition, nullptr, package, nextLocalId);
    static_cast<Transform*>(obstacleEntity->getTransform())->setLocalScale(kSampleNavObstacleScale);
    sampleBuilderMeshOn(obstacleEntity, PrimitiveMeshShape::kCylinder, material, package, nextLocalId);
    auto* obstacle = static_cast<NavObstacleComponent*>(sampleBuilderMake(NavObstacleComponent::kClassId));
    obstacle->carve = 1;
    obstacleEntity->attachComponent(obstacle);
    package.add(nextLocalId++, obstacle);

    // The walker's figure stands on the mesh: the agent's point is the walker's own origin, at its feet.
    Entity* walker = sampleBuilderEntity("Walker", Vector3{-3.0f, 0.0f, 1.5f}, nullptr, package, nextLocalId);
    auto* agent = static_cast<NavAgentComponent*>(sampleBuilderMake(NavAgentComponent::kClassId));
    agent->radius = 0.6f;
    agent->groundOffset = 0.0f;
    walker->attachComponent(agent);
    package.add(nextLocalId++, agent);
    // The walker's character mover: an upright capsule of the figure's size standing on its feet, which
    // walks it where the agent steers.
    auto* mover = static_cast<CharacterMover*>(sampleBuilderMake(CharacterMover::kClassId));
    mover->radius = kSampleWalkerMoverRadius;
    mover->height = kSampleWalkerMoverHeight;
    mover->center = Vector3{0.0f, kSampleWalkerMoverHeight * 0.5f, 0.0f};
    mover->stepHeight = kSampleWalkerMoverStep;
    walker->attachComponent(mover);
    package.add(nextLocalId++, mover);
    sampleBuilderCharacterOn(walker, *material, scripts, package, nextLocalId);

    scripts.director("Nav Director", "NavPatrol", nextLocalId);
}

} // namespace vireo
