// The heightfield collider over a real terrain data asset and the terrain module's service, with the physics
// module's heightfield operations wired to the engine heightfields: the shape takes the grid's scales, the
// surface word's high bits, the auxiliary material and flags and lies unrotated and unscaled at the entity's
// world position; a sphere dropped on a flat 65 x 65 terrain rests at the surface plus its radius; the
// terrain's trees get upright capsule actors (a table of instances: a capsule prototype, a prototype without
// one, prototype indices at and past the count and below 0, skipped with one error), none with the switch
// off or outside play; an actor the scene refuses releases every tree actor with one error and keeps the
// shape; a destroyed collider leaves no SDK actor naming it and the terrain data asset can release its
// heightfield; the terrain's change notices (256 drops the shape, other values change nothing, a grid edit
// rebuilds it); setTerrainAsset with the current reference does nothing; the stored form in both byte
// orders, and a damaged switch byte reported and repaired; spheres on the terrain give written-back
// transforms bit-equal after every step with the job queue at 0 and 4 workers.
#include "physics/HeightfieldCollider.h"
#include "core/jobs/JobQueue.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "physics-sdk/objects/HeightfieldShapeObject.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics/PhysicsTestWorld.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "support/JobQueueWorkers.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "support/StepComparison.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"
#include "world/components/ObjectDestruction.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {
namespace {

using physicssdk::PhysicsActor;
using physicssdk::PhysicsCapsuleShape;
using physicssdk::PhysicsHeightfieldShape;

// The physics module's heightfield operations as the module interface forwards them.
class HeightfieldModuleWiring final : public PhysicsModuleInterface {
public:
    // The same gravity that SetUp gives the manager, so code that asks the module agrees with the
    // simulation.
    Vector3 getGravity() const override { return {0.0f, -9.81f, 0.0f}; }
    PhysicsHeightfield* createHeightfield(const PhysicsHeightfieldDescription& description) override {
        // Terrain code reaches heightfields through this interface, so forwarding to the engine
        // functions makes the tests run on real SDK heightfields.
        return createEngineHeightfield(description);
    }
    void reloadHeightfield(PhysicsHeightfield* heightfield,
                           const PhysicsHeightfieldDescription& description) override {
        // The heightfield object stays the same and takes new contents from the description.
        reloadEngineHeightfield(heightfield, description);
    }
    void writeHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow, int32_t firstColumn,
                               int32_t rows, int32_t columns, int32_t rowStrideBytes,
                               const uint32_t* samples) override {
        // The row stride is in bytes and is passed on as given, so a block may be a window in a
        // larger sample array.
        writeEngineHeightfieldBlock(heightfield, firstRow, firstColumn, rows, columns, rowStrideBytes,
                                    samples);
    }
    void releaseHeightfield(PhysicsHeightfield* heightfield) override {
        releaseEngineHeightfield(heightfield);
    }
    // The terrain's physics material index, as a project's material would give it.
    int32_t getPhysicsMaterialIndex(int32_t) const override { return materialIndex; }
    // Returned for whatever material id is asked about. At 0 it adds no high bits to the surface
    // word, which is what the tests that leave it alone rely on.
    int32_t materialIndex = 0;
};

// 65 samples a side make 64 cells, so over a side of 64 units each cell is one unit wide.
constexpr int32_t kTerrainSamples = 65;
constexpr float kTerrainSide = 64.0f;
// The world height that a sample fraction of 1 stands for.
constexpr float kTerrainHeight = 10.0f;

// Adds the terrain side to the physics world: the terrain data class, the module wiring and the
// terrain service. Its helpers build flat terrains, tree prototypes and tree instances.
class HeightfieldColliderTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        // Has to be in place before the base set-up runs, which registers the classes; it is
        // cleared right afterwards so that it serves this set-up only.
        extraClasses = [] { registerTerrainDataAssetClass(); };
        PhysicsTestWorld::SetUp();
        extraClasses = nullptr;
        // The wiring must be known before a test makes a terrain, since the terrain's heightfield
        // is created and released through it.
        setPhysicsModuleInterface(&wiring);
        installTerrainModuleService();
        manager->setGravity({0.0f, -9.81f, 0.0f});
    }
    void TearDown() override {
        uninstallTerrainModuleService();
        // The interface points at a member of this fixture, so it is taken back before the fixture
        // goes away.
        setPhysicsModuleInterface(nullptr);
        PhysicsTestWorld::TearDown();
    }
    // A 65 x 65 terrain of 64 x 10 x 64 world units whose every sample is the fraction height of the height.
    static TerrainDataAsset* makeTerrain(float height) {
        auto* terrain = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        terrain->reset();
        // The resolution comes before the heights, because the block written below covers the
        // whole grid of that size.
        terrain->heightGrid.setResolution(kTerrainSamples);
        terrain->heightGrid.setSize({kTerrainSide, kTerrainHeight, kTerrainSide});
        // Widening the first factor makes the product a size_t; it comes to 65 * 65 = 4225 equal
        // samples.
        const std::vector<float> heights(size_t{kTerrainSamples} * kTerrainSamples, height);
        terrain->heightGrid.setHeights(0, 0, kTerrainSamples, kTerrainSamples, heights.data(), false);
        return terrain;
    }
    static ObjectReference referenceTo(const Object* object) {
        ObjectReference reference;
        // A null object gives the id 0, the empty reference.
        reference.instanceId = object != nullptr ? object->getInstanceId() : 0;
        return reference;
    }
    static HeightfieldCollider* addTerrainCollider(Entity* entity, TerrainDataAsset* terrain) {
        auto* collider = add<HeightfieldCollider>(entity);
        // The collider is attached without a terrain and gets it here, which is what builds the
        // shape and the trees. Tests that must change a setting before the build therefore do
        // these two steps themselves.
        collider->setTerrainAsset(referenceTo(terrain));
        return collider;
    }
    // The height the terrain's stored samples stand for.
    static float storedSurface(const TerrainDataAsset& terrain) {
        const TerrainHeightGrid& grid = terrain.heightGrid;
        // Only the first sample is read, so the result describes the whole surface just for a flat
        // terrain. Working back from the stored sample includes any rounding that storing the
        // height fraction caused.
        return static_cast<float>(grid.heights[0]) * grid.scale.y / static_cast<float>(kHeightGridFullScale);
    }
    static physicssdk::SdkScene& mainScene() { return *mainSdkScene(); }
    static bool sceneNames(const void* object) {
        // The object is compared by address and not read, so a destroyed collider can still be
        // searched for. Both actors and their shapes are looked at, because a collider is named by
        // its shapes.
        physicssdk::SdkScene& scene = mainScene();
        for (uint32_t i = 0; i < scene.getActorCount(); ++i) {
            PhysicsActor* actor = scene.getActor(i);
            if (actor->userData == object) {
                return true;
            }
            for (uint32_t j = 0; j < actor->getShapeCount(); ++j) {
                if (actor->getShapes()[j]->userData == object) {
                    return true;
                }
            }
        }
        return false;
    }
    void step(int count) {
        for (int i = 0; i < count; ++i) {
            // One call advances the simulation by one fixed step, so tests count in steps and not
            // in seconds.
            manager->simulateStep();
        }
    }
    // A tree prototype: an inactive entity with a capsule collider of the sizes (or none).
    static Entity* makePrototype(bool capsule, float radius, float height, const Vector3& centre,
                                 uint32_t layer) {
        // The entity is inactive, so the prototype's own capsule puts no actor in the scene and
        // the actor counts show only what the terrain collider builds.
        Entity* entity = makeEntity({0.0f, 0.0f, 0.0f}, nullptr, false);
        entity->setLayer(layer);
        if (capsule) {
            auto* collider = add<CapsuleCollider>(entity);
            // The sizes are written straight to the fields: there is no live shape that would have
            // to follow.
            collider->radius = radius;
            collider->height = height;
            collider->center = centre;
        }
        return entity;
    }
    static void addPrototype(TerrainDataAsset& terrain, Entity* prototype) {
        TerrainInstancePrototype record;
        record.object = referenceTo(prototype);
        // The place in this list is the index that tree instances use, so the first prototype
        // added is number 0.
        terrain.instanceSet.prototypes.pushBack(record);
    }
    static TerrainInstance treeAt(const Vector3& position, float widthScale, float heightScale,
                                  int32_t prototype) {
        TerrainInstance instance;
        // The position is a fraction of the terrain's size along each axis, not a world position:
        // x 0.25 on a side of 64 is 16 units in.
        instance.position = position;
        instance.horizontalScale = widthScale;
        instance.verticalScale = heightScale;
        instance.prototypeIndex = prototype;
        return instance;
    }

    // SetUp hands out this member's address, and tests set its material index before they build a
    // terrain.
    HeightfieldModuleWiring wiring;
};

// ---- the shape ----

TEST_F(HeightfieldColliderTest, TheShapeTakesTheGridsSettingsAndLiesUnrotatedAndUnscaledAtTheWorldPosition) {
    TerrainDataAsset* terrain = makeTerrain(0.25f);
    Entity* entity = makeEntity({3.0f, -2.0f, 5.0f});
    // Half the turn angle, as a quaternion needs it: the entity is turned by 0.4 radians about y.
    const float half = 0.2f;
    transformOf(entity)->setWorldRotation({0.0f, std::sin(half), 0.0f, std::cos(half)});
    // Three different factors, so scale leaking into any axis of the shape would show in its row,
    // column or height scale.
    transformOf(entity)->setLocalScale({2.0f, 3.0f, 0.5f});
    HeightfieldCollider* collider = addTerrainCollider(entity, terrain);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    // The kind test gives the shape back as the asked kind or null, so the cast result is checked
    // before use.
    auto* shape = static_cast<PhysicsHeightfieldShape*>(
        collider->getLiveShape()->isKind(physicssdk::kShapeHeightfield));
    ASSERT_NE(shape, nullptr);
    const TerrainHeightGrid& grid = terrain->heightGrid;
    // The division is done in double and narrowed afterwards, because the comparison is exact and
    // a float division could differ in the last bit.
    EXPECT_EQ(shape->getHeightScale(), static_cast<float>(static_cast<double>(grid.scale.y) / 32766.0));
    EXPECT_EQ(shape->getRowScale(), grid.scale.x);
    EXPECT_EQ(shape->getColumnScale(), grid.scale.z);
    EXPECT_EQ(shape->getAuxMaterialIndex(), kHeightfieldColliderAuxMaterial);
    EXPECT_EQ(shape->getHeightFieldFlags(), kHeightfieldColliderShapeFlags);
    EXPECT_EQ(shape->getMaterialIndexHighBits(), 0u) << "the terrain has no physics material";
    // Rows count samples, so 65 are expected and not the 64 cells.
    EXPECT_EQ(shape->getHeightField()->getRowCount(), static_cast<uint32_t>(kTerrainSamples));
    EXPECT_EQ(shape->userData, collider);
    physicssdk::Matrix3x4 pose;
    shape->getWorldPose(pose);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Compared exactly: the entity's turn must be left out altogether, not undone by a
            // calculation that could leave rounding behind.
            EXPECT_EQ(pose.rotation.m[3 * r + c], r == c ? 1.0f : 0.0f);
        }
    }
    EXPECT_NEAR(pose.translation.x, 3.0f, 1e-6f);
    EXPECT_NEAR(pose.translation.y, -2.0f, 1e-6f);
    EXPECT_NEAR(pose.translation.z, 5.0f, 1e-6f);
    // The inverse size covers the whole terrain, 1/64 here, not a single cell.
    EXPECT_FLOAT_EQ(collider->getInverseSize().x, 1.0f / kTerrainSide);
    EXPECT_FLOAT_EQ(collider->getInverseSize().y, 1.0f / kTerrainHeight);
    EXPECT_FLOAT_EQ(collider->getInverseSize().z, 1.0f / kTerrainSide);
    // Moving the entity moves the shape, still unrotated.
    transformOf(entity)->setWorldPosition({-1.0f, 4.0f, 2.0f});
    // The pose is read through the pointer from before the move, so the test expects the existing
    // shape to be moved and not replaced.
    shape->getWorldPose(pose);
    EXPECT_NEAR(pose.translation.x, -1.0f, 1e-5f);
    EXPECT_NEAR(pose.translation.y, 4.0f, 1e-5f);
    EXPECT_NEAR(pose.translation.z, 2.0f, 1e-5f);
    EXPECT_EQ(pose.rotation.m[0], 1.0f);
}

// Repeats the resting test for several surface materials, to show that the material bits do not
// disturb the contact height.
class HeightfieldColliderMaterialTest : public HeightfieldColliderTest,
                                        public testing::WithParamInterface<int32_t> {};

TEST_P(HeightfieldColliderMaterialTest, ASphereDroppedOnAFlatTerrainRestsAtTheSurfacePlusItsRadius) {
    // Set before the material id is given to the grid, so that the lookup finds it. Of the index,
    // the bits from 7 up go to the shape: 0x181 gives 0x180, while 0 and 1 give 0.
    wiring.materialIndex = GetParam();
    TerrainDataAsset* terrain = makeTerrain(0.5f);
    // Any id other than 0 would do, because the wiring answers each one with the same index.
    terrain->heightGrid.setPhysicsMaterial(GetParam() != 0 ? 99 : 0);
    // Half a side back on x and z puts the middle of the terrain under the world origin, where the
    // ball falls; the lift of 1 checks that the entity's height counts.
    const Vector3 origin{-32.0f, 1.0f, -32.0f};
    HeightfieldCollider* collider = addTerrainCollider(makeEntity(origin), terrain);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    auto* shape = static_cast<PhysicsHeightfieldShape*>(
        collider->getLiveShape()->isKind(physicssdk::kShapeHeightfield));
    ASSERT_NE(shape, nullptr);
    // The surface word's bits from 7 up are the shape's material high bits, in place.
    EXPECT_EQ(shape->getMaterialIndexHighBits(), static_cast<uint16_t>(GetParam() & ~0x7F));
    // The surface in world space: the entity's height plus the height that the terrain really
    // stored.
    const float surface = origin.y + storedSurface(*terrain);
    // The ball starts with its centre 2 above the surface and rests at 0.5, so it has 1.5 to fall,
    // well away from the terrain's edges.
    Entity* ball = makeEntity({0.4f, surface + 2.0f, -1.5f});
    auto* body = add<RigidBody>(ball);
    auto* sphere = add<SphereCollider>(ball);
    sphere->setRadius(0.5f);
    // Enough steps for the short fall and for the ball to settle before its position is read.
    step(200);
    EXPECT_NEAR(body->getPosition().y, surface + 0.5f, 0.01f);
    // On flat ground nothing pushes the ball sideways, so it must still be above the place where
    // it was dropped.
    EXPECT_NEAR(body->getPosition().x, 0.4f, 0.01f);
    EXPECT_NEAR(body->getPosition().z, -1.5f, 0.01f);
}

// The default material, index 1 (the first a project's physics material gets), and 1 with high bits above.
INSTANTIATE_TEST_SUITE_P(TerrainMaterials, HeightfieldColliderMaterialTest, testing::Values(0, 1, 0x181));

// ---- trees ----

TEST_F(HeightfieldColliderTest, TreesWithACapsulePrototypeGetUprightCapsulesAndDamagedIndicesAreSkipped) {
    TerrainDataAsset* terrain = makeTerrain(0.0f);
    const float radius = 0.4f;
    const float height = 5.0f;
    const Vector3 centre{0.1f, 2.5f, -0.2f};
    // Layer 7 differs from the terrain entity's, which shows that the trees' group comes from the
    // prototype.
    Entity* pine = makePrototype(true, radius, height, centre, 7);
    Entity* bush = makePrototype(false, 0.0f, 0.0f, {}, 0);
    addPrototype(*terrain, pine);
    // With the pine at index 0 and the bush at 1 the prototype count is 2, so index 2 is the first
    // one out of range.
    addPrototype(*terrain, bush);
    struct TreeRow {
        TerrainInstance instance;
        bool getsCapsule;
    };
    // The scales cover the odd cases. Widened by 2 and halved in height, the second tree has
    // radius 0.8 and length 2.5 - 1.6 = 0.9. The third has a negative width: radius and length use
    // its size, 0.6 and 10 - 1.2 = 8.8, while the centre's offset keeps the sign.
    const TreeRow rows[] = {
        {treeAt({0.25f, 0.0f, 0.5f}, 1.0f, 1.0f, 0), true},
        {treeAt({0.75f, 0.1f, 0.25f}, 2.0f, 0.5f, 0), true},
        {treeAt({0.5f, 0.0f, 0.5f}, -1.5f, 2.0f, 0), true},
        {treeAt({0.5f, 0.0f, 0.75f}, 1.0f, 1.0f, 1), false}, // no capsule on the bush
        {treeAt({0.1f, 0.0f, 0.1f}, 1.0f, 1.0f, 2), false},  // the prototype count
        {treeAt({0.2f, 0.0f, 0.2f}, 1.0f, 1.0f, 9), false},  // past it
        {treeAt({0.3f, 0.0f, 0.3f}, 1.0f, 1.0f, -1), false}, // below 0
    };
    for (const TreeRow& row : rows) {
        terrain->instanceSet.instances.pushBack(row.instance);
    }
    const Vector3 base{10.0f, 1.0f, -4.0f};
    // Taken as a baseline, so the checks count what this collider adds and takes away.
    const uint32_t actorsBefore = mainScene().getActorCount();
    // The capture starts before the collider is added, because the error is reported during the
    // build.
    ReportCapture reports;
    HeightfieldCollider* collider = addTerrainCollider(makeEntity(base), terrain);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    EXPECT_EQ(reports.count(), 1u) << "one error for the three damaged indices";
    const auto& trees = collider->getTreeShapes();
    ASSERT_EQ(trees.size(), 3u);
    EXPECT_EQ(mainScene().getActorCount(), actorsBefore + 4u) << "the heightfield's actor and three trees";
    // Counts capsules, not rows: it moves on only for rows that get one, so the trees must come in
    // the order of their instances.
    size_t next = 0;
    for (const TreeRow& row : rows) {
        if (!row.getsCapsule) {
            continue;
        }
        SCOPED_TRACE(next);
        const TerrainInstance& tree = row.instance;
        auto* capsule = static_cast<PhysicsCapsuleShape*>(trees[next++]->isKind(physicssdk::kShapeCapsule));
        ASSERT_NE(capsule, nullptr);
        const float width = std::fabs(tree.horizontalScale);
        const float expectedRadius = radius * width;
        // The capsule's height is the straight part between the caps, so two scaled radii come off
        // the full height. For the first tree that is 5 - 0.8 = 4.2.
        const float expectedLength = std::fabs(height * tree.verticalScale) - 2.0f * radius * width;
        EXPECT_FLOAT_EQ(capsule->getRadius(), expectedRadius);
        EXPECT_FLOAT_EQ(capsule->getHeight(), expectedLength);
        // The trees belong to the terrain collider, yet their collision group follows the
        // prototype.
        EXPECT_EQ(capsule->getGroup(), 7u) << "the prototype's layer";
        EXPECT_EQ(capsule->userData, collider);
        EXPECT_EQ(capsule->getActor()->userData, nullptr) << "a tree belongs to no body";
        EXPECT_FALSE(capsule->getActor()->isDynamic());
        physicssdk::Matrix3x4 pose;
        capsule->getWorldPose(pose);
        // Element 4 is the middle of the 3 x 3 rotation, the share of the capsule's y axis that
        // points along world y.
        EXPECT_EQ(pose.rotation.m[4], 1.0f) << "upright";
        // The fraction becomes world units and the scaled centre is added: the first tree stands
        // at 10 + 16 + 0.1 = 26.1 on x.
        EXPECT_NEAR(pose.translation.x,
                    base.x + tree.position.x * kTerrainSide + centre.x * tree.horizontalScale, 1e-4f);
        EXPECT_NEAR(pose.translation.y,
                    base.y + tree.position.y * kTerrainHeight + centre.y * tree.verticalScale, 1e-4f);
        EXPECT_NEAR(pose.translation.z,
                    base.z + tree.position.z * kTerrainSide + centre.z * tree.horizontalScale, 1e-4f);
    }
    // The collider's destruction takes its trees along: no actor names it.
    destroyObjectImmediately(collider, false);
    EXPECT_FALSE(sceneNames(collider));
    // The three tree actors and the heightfield's own are all gone, back to the baseline.
    EXPECT_EQ(mainScene().getActorCount(), actorsBefore);
}

TEST_F(HeightfieldColliderTest, NoTreeActorsAreBuiltWithTheSwitchOffOrOutsidePlay) {
    TerrainDataAsset* terrain = makeTerrain(0.0f);
    addPrototype(*terrain, makePrototype(true, 0.5f, 3.0f, {}, 0));
    terrain->instanceSet.instances.pushBack(treeAt({0.5f, 0.0f, 0.5f}, 1.0f, 1.0f, 0));
    // Outside play with the switch on, then in play with the switch off.
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        setGameRunning(playing);
        // Attached without a terrain, the collider has nothing to build yet, so the switch can
        // still be set in time.
        auto* collider = add<HeightfieldCollider>(makeEntity());
        // Just one condition is missing in each pass: the switch is on outside play and off in
        // play. Either one alone must be enough to keep the trees out.
        collider->buildTreeActors = playing ? 0 : 1;
        collider->setTerrainAsset(referenceTo(terrain));
        // The heightfield shape itself depends on neither condition.
        ASSERT_NE(collider->getLiveShape(), nullptr);
        EXPECT_TRUE(collider->getTreeShapes().empty());
        destroyObjectImmediately(collider, false);
    }
    setGameRunning(true);
}

TEST_F(HeightfieldColliderTest, ARefusedTreeActorReleasesEveryTreeActorAndKeepsTheShape) {
    TerrainDataAsset* terrain = makeTerrain(0.0f);
    addPrototype(*terrain, makePrototype(true, 0.5f, 3.0f, {}, 0));
    // A second prototype of the same sizes, so that the centre spoiled below is the only
    // difference between them.
    Entity* broken = makePrototype(true, 0.5f, 3.0f, {}, 0);
    addPrototype(*terrain, broken);
    // A stored centre past the float range places the actor nowhere: the scene refuses it.
    static_cast<CapsuleCollider*>(broken->findComponentDerivedFrom(CapsuleCollider::kClassId))->center.x =
        std::numeric_limits<float>::infinity();
    terrain->instanceSet.instances.pushBack(treeAt({0.2f, 0.0f, 0.2f}, 1.0f, 1.0f, 0));
    terrain->instanceSet.instances.pushBack(treeAt({0.4f, 0.0f, 0.4f}, 1.0f, 1.0f, 0));
    // The tree that is refused comes last, so two actors already exist by then and have to be
    // released again.
    terrain->instanceSet.instances.pushBack(treeAt({0.6f, 0.0f, 0.6f}, 1.0f, 1.0f, 1));
    const uint32_t actorsBefore = mainScene().getActorCount();
    ReportCapture reports;
    HeightfieldCollider* collider = addTerrainCollider(makeEntity(), terrain);
    ASSERT_NE(collider->getLiveShape(), nullptr) << "the heightfield shape is kept";
    EXPECT_TRUE(collider->getTreeShapes().empty());
    // The one added actor is the heightfield's; none of the trees is left over.
    EXPECT_EQ(mainScene().getActorCount(), actorsBefore + 1u);
    EXPECT_TRUE(reports.contains("capsule actor"));
}

// ---- life cycle and notices ----

TEST_F(HeightfieldColliderTest, ADestroyedColliderLetsTheTerrainReleaseItsHeightfield) {
    TerrainDataAsset* terrain = makeTerrain(0.0f);
    HeightfieldCollider* collider = addTerrainCollider(makeEntity(), terrain);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    physicssdk::SdkRoot* sdk = getEnginePhysicsSdk();
    // Counted while this terrain's heightfield exists, so its release must lower the number by
    // exactly one.
    const uint32_t fields = sdk->getHeightFieldCount();
    ASSERT_GE(fields, 1u);
    // The collider goes first here, so nothing holds the heightfield when the terrain is
    // destroyed.
    destroyObjectImmediately(collider, false);
    EXPECT_FALSE(sceneNames(collider));
    ReportCapture reports;
    destroyObjectImmediately(terrain, false);
    EXPECT_EQ(sdk->getHeightFieldCount(), fields - 1u);
    // A release refused because a shape still used the heightfield would be expected to show up as
    // a report.
    EXPECT_EQ(reports.count(), 0u);
}

TEST_F(HeightfieldColliderTest, ATerrainDestroyedUnderALiveColliderTakesItsShapeFirst) {
    TerrainDataAsset* terrain = makeTerrain(0.0f);
    HeightfieldCollider* collider = addTerrainCollider(makeEntity(), terrain);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    physicssdk::SdkRoot* sdk = getEnginePhysicsSdk();
    const uint32_t fields = sdk->getHeightFieldCount();
    ReportCapture reports;
    // The opposite order to the test above: the collider is still alive and has to give up its
    // shape before the heightfield can be released.
    destroyObjectImmediately(terrain, false);
    // The collider itself lives on, only without a shape.
    EXPECT_EQ(collider->getLiveShape(), nullptr);
    EXPECT_FALSE(sceneNames(collider));
    EXPECT_EQ(sdk->getHeightFieldCount(), fields - 1u) << "no shape held the heightfield back";
    EXPECT_EQ(reports.count(), 0u);
}

TEST_F(HeightfieldColliderTest, TheTerrainsNoticesDropOrRebuildTheShapeAndTheSameReferenceDoesNothing) {
    TerrainDataAsset* terrain = makeTerrain(0.0f);
    HeightfieldCollider* collider = addTerrainCollider(makeEntity(), terrain);
    physicssdk::PhysicsShape* first = collider->getLiveShape();
    ASSERT_NE(first, nullptr);
    collider->setTerrainAsset(referenceTo(terrain));
    // An unchanged pointer shows that setting the reference already held skips the rebuild.
    EXPECT_EQ(collider->getLiveShape(), first);
    // The values on both sides of 256 show that the drop needs that exact value: 257 contains the
    // same bit and still does nothing.
    for (int32_t value : {0, 1, 255, 257}) {
        collider->onTerrainChanged(value);
        EXPECT_EQ(collider->getLiveShape(), first) << value;
    }
    // An edit of the grid rebuilds the shape over the new heights.
    const float raised = 0.75f;
    const std::vector<float> heights(size_t{kTerrainSamples} * kTerrainSamples, raised);
    // The collider is not called here; the grid's own change notice has to reach it.
    terrain->heightGrid.setHeights(0, 0, kTerrainSamples, kTerrainSamples, heights.data(), false);
    // The shape is fetched afresh, because the edit may have replaced the one kept in first.
    ASSERT_NE(collider->getLiveShape(), nullptr);
    auto* shape = static_cast<PhysicsHeightfieldShape*>(
        collider->getLiveShape()->isKind(physicssdk::kShapeHeightfield));
    ASSERT_NE(shape, nullptr);
    // The terrain is flat and its entity stands at the origin, so any point inside it gives the
    // height of the new samples.
    EXPECT_NEAR(shape->pointQueryA(10.0f, 10.0f), storedSurface(*terrain), 1e-4f);
    collider->onTerrainChanged(kHeightfieldColliderDropShapeChange);
    EXPECT_EQ(collider->getLiveShape(), nullptr);
    EXPECT_FALSE(sceneNames(collider));
}

// ---- stored form ----

DynamicArray<uint8_t> writeCollider(HeightfieldCollider& collider, bool swapped) {
    // The flag makes the writer swap the bytes of each value, which readCollider must match with
    // its swapped reader.
    return writeObjectStream(collider, swapped ? kTransferSwapBytes : 0);
}

// Reads what writeCollider wrote. The two byte orders use different reader types and transfer
// methods, so the caller must pass the same swapped value to both.
void readCollider(HeightfieldCollider& collider, DynamicArray<uint8_t>& bytes, bool swapped) {
    // The source refers to the caller's array and does not own it; it is declared ahead of the
    // readers because they read through it.
    ByteArrayPagedInput source(&bytes);
    if (swapped) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        collider.transferStreamReadSwapped(reader);
    } else {
        StreamReader reader(0);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        collider.transferStreamRead(reader);
    }
}

TEST_F(HeightfieldColliderTest, TheStoredFormReadsBackInBothByteOrdersAndADamagedSwitchIsRepaired) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        auto* written = static_cast<HeightfieldCollider*>(
            produceObject(HeightfieldCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        written->reset();
        // No object needs to have this id: the test checks the stored reference and does not
        // resolve it.
        written->terrainAsset.instanceId = 1234;
        written->buildTreeActors = 0;
        written->triggerMode = 1;
        DynamicArray<uint8_t> bytes = writeCollider(*written, swapped);
        // The last stored byte is the tree switch, after the terrain reference on a 4-byte boundary.
        ASSERT_GE(bytes.size(), 5u);
        EXPECT_EQ(bytes[bytes.size() - 1], 0u);
        auto* read = static_cast<HeightfieldCollider*>(
            produceObject(HeightfieldCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        readCollider(*read, bytes, swapped);
        ReportCapture clean;
        // A round trip in good order must pass validation with no report and no value changed.
        read->validate();
        EXPECT_EQ(read->terrainAsset.instanceId, 1234);
        EXPECT_EQ(read->buildTreeActors, 0u);
        EXPECT_EQ(read->triggerMode, 1u);
        EXPECT_EQ(clean.count(), 0u);

        // Anything but 0 and 1 is damage for a switch. One byte has no byte order, so the same
        // edit serves both passes.
        bytes[bytes.size() - 1] = 2;
        // Clears what the first read left, so the values checked next come from the damaged bytes.
        read->reset();
        readCollider(*read, bytes, swapped);
        ReportCapture damaged;
        read->validate();
        EXPECT_EQ(damaged.count(), 1u);
        // The damaged switch is repaired to on, although the collider was written with it off.
        EXPECT_EQ(read->buildTreeActors, 1u);
        destroyObjectImmediately(written, false);
        destroyObjectImmediately(read, false);
    }
}

// ---- determinism ----

struct TerrainRun {
    testsupport::StepTrace trace; // every sphere's written-back transform after every step
    std::vector<float> heights;   // every sphere's height at the end
};

// Adds one complete run that starts and ends with an empty world, so that two runs can be
// compared.
class HeightfieldColliderDeterminismTest : public HeightfieldColliderTest {
protected:
    // Spheres dropped in a grid over a terrain whose heights rise along x, stepped; every written-back
    // transform position and rotation after every step.
    TerrainRun runSpheres() {
        TerrainDataAsset* terrain = makeTerrain(0.0f);
        std::vector<float> heights(size_t{kTerrainSamples} * kTerrainSamples);
        for (int32_t j = 0; j < kTerrainSamples; ++j) {
            for (int32_t i = 0; i < kTerrainSamples; ++i) {
                // Samples are laid out row by row, with x running fastest. The fractions stay
                // between 0.1 and 0.3, so the ground lies between 1 and 3 units high.
                heights[size_t(j) * kTerrainSamples + size_t(i)] =
                    0.2f +
                    0.1f * std::sin(0.2f * static_cast<float>(i)) * std::cos(0.15f * static_cast<float>(j));
            }
        }
        terrain->heightGrid.setHeights(0, 0, kTerrainSamples, kTerrainSamples, heights.data(), false);
        HeightfieldCollider* collider = addTerrainCollider(makeEntity({-32.0f, 0.0f, -32.0f}), terrain);
        EXPECT_NE(collider->getLiveShape(), nullptr);
        std::vector<Entity*> balls;
        // Six columns and four rows, 4 units apart. Each ball starts 0.5 higher than the one
        // before, from 8 up to 19.5, so the landings are spread over many steps.
        for (int k = 0; k < 24; ++k) {
            Entity* ball =
                makeEntity({-12.0f + 4.0f * static_cast<float>(k % 6), 8.0f + 0.5f * static_cast<float>(k),
                            -8.0f + 4.0f * static_cast<float>(k / 6)});
            add<RigidBody>(ball);
            add<SphereCollider>(ball)->setRadius(0.6f);
            balls.push_back(ball);
        }
        TerrainRun run;
        for (int n = 0; n < 150; ++n) {
            step(1);
            // One state for each step, so a difference between runs is caught at the step where it
            // starts and not just at the end.
            testsupport::StepState& state = run.trace.emplace_back();
            for (uint32_t k = 0; k < balls.size(); ++k) {
                Transform* transform = transformOf(balls[k]);
                // The ball's index is its key in the trace, so both runs must create the balls in
                // the same order.
                state.addVector(k, "world position", transform->getWorldPosition());
                state.addQuaternion(k, "world rotation", transform->getWorldRotation());
            }
        }
        for (Entity* ball : balls) {
            // Taken before the balls are destroyed below; the caller checks them once both runs
            // are done.
            run.heights.push_back(transformOf(ball)->getWorldPosition().y);
        }
        for (Entity* ball : balls) {
            destroyObjectImmediately(ball, false);
        }
        // The whole entity goes, and before the terrain, so the heightfield has no shape left on
        // it when the terrain releases it.
        destroyObjectImmediately(collider->getEntity(), false);
        destroyObjectImmediately(terrain, false);
        // A fresh main scene for the next run.
        PhysicsTestShell::get().sceneUnloadedHook();
        return run;
    }
};

TEST_F(HeightfieldColliderDeterminismTest,
       SpheresOnTheTerrainWriteBackTransformsBitEqualAfterEveryStepAt0And4Workers) {
    // With a job queue left over, the first run would not be the one without workers that the
    // comparison needs.
    ASSERT_EQ(getJobQueue(), nullptr);
    const TerrainRun alone = runSpheres();
    const int32_t workers = startJobQueueWithWorkers(4);
    // A machine may start fewer than 4, but with none at all both runs would be alike and the
    // comparison would show nothing.
    EXPECT_GE(workers, 1);
    const TerrainRun shared = runSpheres();
    // The queue is taken down again so that later tests start without one, as this test itself
    // demands.
    destroyJobQueue();
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(alone.trace, shared.trace)));
    // The spheres came to rest on the terrain, not below it.
    for (const float y : alone.heights) {
        // Two equal runs could both have dropped every ball through the ground, so the final
        // heights are checked too. The ground is at least 1 unit high, and no ball may end as high
        // as the terrain's full 10.
        EXPECT_GT(y, 0.0f);
        EXPECT_LT(y, kTerrainHeight);
    }
}

} // namespace
} // namespace vireo
