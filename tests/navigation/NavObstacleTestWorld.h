#pragma once
// The world of the obstacle and carving tests: the navigation test world with runtime options that allow
// carving, a scene whose settings install a tile set through an asset, entities with obstacle components,
// and the test's own measures of carved tiles (how much of a tile lies in a box, whether a restored tile
// holds the baked bytes).

#include "NavAssetTestWorld.h"

#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::test {

class NavObstacleTestWorld : public NavAssetTestWorld {
protected:
    void SetUp() override {
        NavAssetTestWorld::SetUp();
        options = static_cast<RuntimeOptions*>(
            produceObject(RuntimeOptions::kClassId, 0, kMemLabelObject, kCreateRegistered));
        options->switch12 = 1;
        setManagerInTable(kManagerSlotRuntimeOptions, options);
    }
    void TearDown() override {
        setGameRunning(true);
        setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
        NavAssetTestWorld::TearDown();
    }

    void install(const std::vector<uint8_t>& tileSet) {
        tileSetBytes = tileSet;
        asset = newAssetWith(tileSet);
        sceneSettings = static_cast<NavigationSceneSettings*>(
            produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        sceneSettings->navMeshData.instanceId = asset->getInstanceId();
        setManagerInTable(kManagerSlotNavigationScene, sceneSettings);
        sceneSettings->awake(0);
    }

    static Entity* addEntity(const Vector3& position, Transform** outTransform) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition(position);
        *outTransform = transform;
        return entity;
    }

    // An active entity at position with an obstacle of the given radius and height.
    static NavObstacleComponent* addObstacle(const Vector3& position, bool carving, float radius,
                                             float height, Transform** outTransform) {
        Entity* entity = addEntity(position, outTransform);
        auto* obstacle = static_cast<NavObstacleComponent*>(
            produceObject(NavObstacleComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        obstacle->radius = radius;
        obstacle->height = height;
        obstacle->carve = carving ? 1 : 0;
        entity->attachComponent(obstacle);
        entity->activate();
        return obstacle;
    }

    NavMesh& mesh() const { return *asset->getNavMesh(); }

    // The blob of the set's entry i as stored.
    std::vector<uint8_t> storedBlob(int32_t index) const {
        size_t offset = sizeof(NavMeshTileSetHeader);
        for (int32_t i = 0;; ++i) {
            NavMeshTileSetEntry entry;
            std::memcpy(&entry, tileSetBytes.data() + offset, sizeof(entry));
            offset += sizeof(entry);
            if (i == index) {
                return std::vector<uint8_t>(tileSetBytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                            tileSetBytes.begin() + static_cast<std::ptrdiff_t>(offset) +
                                                entry.dataSize);
            }
            offset += static_cast<size_t>(entry.dataSize);
        }
    }

    // The tile's bytes equal the stored blob's, but for what the mesh writes into a tile it adds (every
    // polygon's first-link word and the link section).
    bool holdsBakedBytes(const NavMeshTile& tile, int32_t index) const {
        const std::vector<uint8_t> baked = storedBlob(index);
        if (tile.header == nullptr || static_cast<size_t>(tile.dataSize) != baked.size()) {
            return false;
        }
        NavTileLayout layout;
        computeNavTileLayout(*tile.header, layout);
        std::vector<uint8_t> mask(baked.size(), 1);
        for (int32_t p = 0; p < tile.header->polygonCount; ++p) {
            std::fill_n(mask.begin() +
                            static_cast<std::ptrdiff_t>(layout.polygons + sizeof(NavMeshPolygon) * p),
                        4, 0);
        }
        std::fill(mask.begin() + static_cast<std::ptrdiff_t>(layout.links),
                  mask.begin() + static_cast<std::ptrdiff_t>(layout.detailMeshes), 0);
        for (size_t i = 0; i < baked.size(); ++i) {
            if (mask[i] != 0 && tile.data[i] != baked[i]) {
                return false;
            }
        }
        return true;
    }

    // The ground polygons of a tile in world x-z, each as its corner list.
    static std::vector<std::vector<Vector3>> groundPolygons(const NavMeshTile& tile) {
        std::vector<std::vector<Vector3>> out;
        for (int32_t p = 0; p < tile.header->polygonCount; ++p) {
            const NavMeshPolygon& polygon = tile.polygons[p];
            if (polygon.kind() != kNavPolygonKindGround) {
                continue;
            }
            std::vector<Vector3> points;
            for (int i = 0; i < polygon.vertexCount; ++i) {
                points.push_back(tile.vertices[polygon.vertices[i]]);
            }
            out.push_back(points);
        }
        return out;
    }

    // The x-z area of a convex polygon inside the box [lo, hi] (x and z).
    static float areaInBoxXZ(std::vector<Vector3> polygon, const Vector3& lo, const Vector3& hi) {
        auto clip = [&polygon](auto inside, auto cross) {
            std::vector<Vector3> kept;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const Vector3& a = polygon[i];
                const Vector3& b = polygon[(i + 1) % polygon.size()];
                if (inside(a)) {
                    kept.push_back(a);
                }
                if (inside(a) != inside(b)) {
                    kept.push_back(cross(a, b));
                }
            }
            polygon = kept;
        };
        auto onX = [](float x) {
            return
                [x](const Vector3& a, const Vector3& b) { return a + (b - a) * ((x - a.x) / (b.x - a.x)); };
        };
        auto onZ = [](float z) {
            return
                [z](const Vector3& a, const Vector3& b) { return a + (b - a) * ((z - a.z) / (b.z - a.z)); };
        };
        clip([&](const Vector3& p) { return p.x >= lo.x; }, onX(lo.x));
        clip([&](const Vector3& p) { return p.x <= hi.x; }, onX(hi.x));
        clip([&](const Vector3& p) { return p.z >= lo.z; }, onZ(lo.z));
        clip([&](const Vector3& p) { return p.z <= hi.z; }, onZ(hi.z));
        return areaXZ(polygon);
    }

    static float areaXZ(const std::vector<Vector3>& polygon) {
        float twice = 0;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Vector3& a = polygon[i];
            const Vector3& b = polygon[(i + 1) % polygon.size()];
            twice += a.x * b.z - b.x * a.z;
        }
        return std::fabs(twice) * 0.5f;
    }

    RuntimeOptions* options = nullptr;
    NavMeshDataAsset* asset = nullptr;
    NavigationSceneSettings* sceneSettings = nullptr;
    std::vector<uint8_t> tileSetBytes;
};

} // namespace vireo::test
