// The entity-bounds queries and the empty marker: an entity's local bounds are its renderer's box in the
// entity's own axes (scale taken out; the renderer's bounds refreshed first when they are out of date), else
// its mesh link's mesh box; its world bounds are the renderer's world box, else the mesh box carried into
// world space; with nothing to measure both give the zero box and false. The empty marker (class 17) is a
// component with no fields: registered under the component, stored as the component alone, read back.
#include "ParticleTestWorld.h"

#include "gfx/mesh/EntityBounds.h"
#include "particles/simple/EmptyMarkerComponent.h"
#include "support/ObjectStreams.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr float kBoundsTolerance = 1e-4f;

void expectBox(const CenterExtentBox& box, const CenterExtentBox& expected, const char* what) {
    EXPECT_NEAR(box.center.x, expected.center.x, kBoundsTolerance) << what;
    EXPECT_NEAR(box.center.y, expected.center.y, kBoundsTolerance) << what;
    EXPECT_NEAR(box.center.z, expected.center.z, kBoundsTolerance) << what;
    EXPECT_NEAR(box.extent.x, expected.extent.x, kBoundsTolerance) << what;
    EXPECT_NEAR(box.extent.y, expected.extent.y, kBoundsTolerance) << what;
    EXPECT_NEAR(box.extent.z, expected.extent.z, kBoundsTolerance) << what;
}

ParticleRecord entityBoundsRecord(const Vector3& position) {
    ParticleRecord r{};
    r.position = position;
    r.rotationAxis = kParticleDefaultRotationAxis;
    r.size = 0.0f;
    r.lifetime = 5.0f;
    r.startLifetime = 5.0f;
    return r;
}

// The box of points, as min and max.
CenterExtentBox entityBoundsOfPoints(const std::vector<Vector3>& points) {
    Vector3 low = points[0];
    Vector3 high = points[0];
    for (const Vector3& p : points) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    return CenterExtentBox{(low + high) * 0.5f, (high - low) * 0.5f};
}

} // namespace

class EntityBoundsTest : public ParticleTestWorld {
protected:
    // An entity at (3, 4, 5), turned a quarter about y and scaled by 2, whose local-space system holds
    // particles at the given points (no size, so the box is theirs) and is drawn by its renderer.
    ParticleRenderComponent* makeDrawnSystem(const std::vector<Vector3>& points) {
        Entity* entity = makeEntity({3.0f, 4.0f, 5.0f});
        auto* transform = static_cast<Transform*>(entity->getTransform());
        transform->setLocalRotation(Quaternion{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)});
        transform->setLocalScale({2.0f, 2.0f, 2.0f});
        system = makeSystem(entity, [](ParticleSystemComponent& s) {
            s.emissionModule.rate.scalar = 0.0f;
            s.shapeModule.enabled = false;
            s.settings->autoPlay = false;
            s.startValuesModule.startSize.scalar = 0.0f;
        });
        setPoints(points);
        auto* renderer = static_cast<ParticleRenderComponent*>(
            produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        entity->attachComponent(renderer);
        return renderer;
    }
    void setPoints(const std::vector<Vector3>& points) {
        std::vector<ParticleRecord> records;
        for (const Vector3& p : points) {
            records.push_back(entityBoundsRecord(p));
        }
        system->setParticles(records.data(), records.size());
    }

    ParticleSystemComponent* system = nullptr;
};

TEST_F(EntityBoundsTest, ARenderersBoxIsMeasuredInTheEntitysAxesAndInTheWorld) {
    const std::vector<Vector3> points = {{1.0f, 0.0f, -2.0f}, {3.0f, 2.0f, 0.0f}, {2.0f, -1.0f, 4.0f}};
    ParticleRenderComponent* renderer = makeDrawnSystem(points);
    Entity& entity = *renderer->getEntity();
    // The particles live in the entity's position and rotation but not its scale: in the entity's own axes
    // every coordinate is halved.
    std::vector<Vector3> local;
    std::vector<Vector3> world;
    for (const Vector3& p : points) {
        local.push_back(p * 0.5f);
        // A quarter turn about y takes (x, y, z) to (z, y, -x).
        world.push_back(Vector3{p.z, p.y, -p.x} + Vector3{3.0f, 4.0f, 5.0f});
    }
    CenterExtentBox box;
    ASSERT_TRUE(computeEntityLocalBounds(entity, box));
    expectBox(box, entityBoundsOfPoints(local), "local");
    ASSERT_TRUE(computeEntityWorldBounds(entity, box));
    expectBox(box, entityBoundsOfPoints(world), "world");

    // New particles: the renderer's bounds are out of date and are refreshed before they are measured.
    const std::vector<Vector3> moved = {{-4.0f, 1.0f, 1.0f}, {-2.0f, 3.0f, 2.0f}};
    setPoints(moved);
    renderer->markBoundsDirty();
    std::vector<Vector3> movedLocal;
    for (const Vector3& p : moved) {
        movedLocal.push_back(p * 0.5f);
    }
    ASSERT_TRUE(computeEntityLocalBounds(entity, box));
    expectBox(box, entityBoundsOfPoints(movedLocal), "refreshed");
    EXPECT_EQ(renderer->boundsDirty, 0);
    EXPECT_EQ(renderer->transformDirty, 0);
}

TEST_F(EntityBoundsTest, WithoutADrawingRendererTheMeshLinksBoxIsUsedAndWithNeitherTheZeroBox) {
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    const Vector3 corners[3] = {{1, 0, 0}, {3, 2, 0}, {1, 0, 6}};
    ASSERT_TRUE(mesh->setVertices(corners, 3));
    mesh->recalculateBounds();
    const CenterExtentBox meshBox{{2.0f, 1.0f, 3.0f}, {1.0f, 1.0f, 3.0f}};
    Entity* entity = makeEntity({10.0f, 0.0f, 0.0f});
    static_cast<Transform*>(entity->getTransform())->setLocalScale({1.0f, 3.0f, 1.0f});
    CenterExtentBox box{{9, 9, 9}, {9, 9, 9}};
    // Nothing to measure.
    EXPECT_FALSE(computeEntityLocalBounds(*entity, box));
    expectBox(box, CenterExtentBox{{0, 0, 0}, {0, 0, 0}}, "nothing local");
    box = CenterExtentBox{{9, 9, 9}, {9, 9, 9}};
    EXPECT_FALSE(computeEntityWorldBounds(*entity, box));
    expectBox(box, CenterExtentBox{{0, 0, 0}, {0, 0, 0}}, "nothing world");

    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(link);
    link->setMeshFromObject(mesh);
    // A particle renderer on an entity without a particle system does not draw.
    auto* renderer = static_cast<ParticleRenderComponent*>(
        produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    renderer->reset();
    entity->attachComponent(renderer);
    ASSERT_FALSE(renderer->isVisible());
    ASSERT_TRUE(computeEntityLocalBounds(*entity, box));
    expectBox(box, meshBox, "mesh local");
    ASSERT_TRUE(computeEntityWorldBounds(*entity, box));
    expectBox(box, CenterExtentBox{{12.0f, 3.0f, 3.0f}, {1.0f, 3.0f, 3.0f}}, "mesh world");
    deleteObject(renderer);
    deleteObject(link);
    deleteObject(entity);
    deleteObject(mesh);
}

TEST_F(EntityBoundsTest, TheEmptyMarkerIsAComponentStoredAsTheComponentAlone) {
    registerEmptyMarkerComponentClass();
    EXPECT_EQ(getBaseClassId(EmptyMarkerComponent::kClassId), Component::kClassId);
    Entity* entity = makeEntity();
    auto* marker = static_cast<EmptyMarkerComponent*>(
        produceObject(EmptyMarkerComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getClassId(), 17);
    entity->attachComponent(marker);
    EXPECT_EQ(entity->findComponentByClassId(EmptyMarkerComponent::kClassId), marker);
    // The stored form is the owner reference of every component and nothing more.
    const DynamicArray<uint8_t> stored = writeObjectStream(*marker, 0);
    auto* plain =
        static_cast<Component*>(produceObject(Component::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(plain);
    const DynamicArray<uint8_t> component = writeObjectStream(*plain, 0);
    ASSERT_EQ(stored.size(), component.size());
    EXPECT_EQ(std::memcmp(stored.data(), component.data(), stored.size()), 0);
    auto* read = static_cast<EmptyMarkerComponent*>(
        produceObject(EmptyMarkerComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    DynamicArray<uint8_t> bytes = stored;
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_EQ(writeObjectStream(*read, 0).size(), stored.size());
    deleteObject(read);
}

} // namespace vireo
