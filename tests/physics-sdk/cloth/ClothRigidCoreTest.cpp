// A cloth on a rigid core: attaching a flat sheet to a sphere, box or capsule body sizes the core to the
// sheet's half extents plus the half thickness (the flat axis keeps that depth), moves the body onto the
// sheet's centre with its mass kept and the inertia of the new shape, and leaves the particles where they
// were; moving the body carries every particle by the same offset; a core resting on the ground with
// its weight pushes the cloth upwards, at most once in ten steps; a static cloth raises the core's body
// flag; a shape the scene core releases that is a sub-shape of a compound core drops the core. The compound
// fit's cells stay few and finite for coincident particles and long thin spreads, and coincident particles
// give every sub-shape a finite place and a size of at least half the minimum extent. A particle past
// the deformation limit comes back onto it; a mirrored core reports the cells of its grown bounds, then
// only changes.
#include "ClothTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vireo::physicssdk {

namespace {

constexpr float kCoreSheetSpacing = 0.1f;
constexpr uint32_t kCoreSheetCells = 4;

struct CoreKindCase {
    const char* name;
    uint32_t kind;
};

} // namespace

class ClothRigidCoreTest : public ClothTestScene {
protected:
    void SetUp() override {
        ClothTestScene::SetUp();
        registry = makeClothScene(0.0f);
        ASSERT_NE(registry, nullptr);
        const ClothMeshData* mesh = cookClothMesh(
            clothFlatGrid(kCoreSheetCells, kCoreSheetCells, kCoreSheetSpacing, Vector3{0.0f, 1.0f, 0.0f}));
        ASSERT_NE(mesh, nullptr);
        sheetMesh = mesh;
    }
    CoreCloth* sheet(uint32_t extraFlags = 0) {
        return makeCloth(registry, sheetMesh,
                         [extraFlags](CoreClothDescriptor& d) { d.flags |= extraFlags; });
    }
    // A body at the origin with one shape of the kind.
    RigidBodyCore* coreBody(uint32_t kind) {
        return addBody(sceneCore, Vector3{0.0f, 0.0f, 0.0f}, kind, 0.3f, Vector3{0.3f, 0.3f, 0.3f});
    }
    static ShapeCore* firstShape(RigidBodyCore* body) { return static_cast<ShapeCore*>(body->shapes.at(0)); }

    SceneClothRegistry* registry = nullptr;
    const ClothMeshData* sheetMesh = nullptr;
};

TEST_F(ClothRigidCoreTest, AttachingSizesTheCoreToTheSheetAndMovesItsBodyOntoTheSheet) {
    const CoreKindCase cases[] = {{"sphere", uint32_t(kShapeSphere)},
                                  {"box", uint32_t(kShapeBox)},
                                  {"capsule", uint32_t(kShapeCapsule)}};
    for (const CoreKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreCloth* cloth = sheet();
        ASSERT_NE(cloth, nullptr);
        std::vector<Vector3> before;
        for (const ClothParticle& p : cloth->particles) {
            before.push_back(p.position);
        }
        RigidBodyCore* body = coreBody(c.kind);
        ASSERT_NE(body, nullptr);
        ShapeCore* core = firstShape(body);
        ASSERT_TRUE(cloth->attachCore(core, 1.0f, 0.1f, 0.0f));
        EXPECT_TRUE(cloth->hasCore());
        EXPECT_TRUE(body->hasStateFlag(kBodyStateNotifyContacts)) << "the core reports its contacts";
        // The sheet spans 0.4 in x and z and nothing in y; the core takes the half thickness on top.
        const float t = cloth->halfThickness;
        const float half = 0.5f * float(kCoreSheetCells) * kCoreSheetSpacing;
        const float hx = half + t, hy = t, hz = half + t;
        switch (int32_t(c.kind)) {
        case kShapeSphere: {
            const float r = (hx + hy + hz) / 3.0f;
            EXPECT_NEAR(core->getSphereRadius(), r, 1e-6f);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(body->inverseInertia[axis], 1.0f / (0.4f * r * r), 1e-2f);
            }
            break;
        }
        case kShapeBox: {
            Vector3 extents;
            core->getBoxHalfExtents(extents);
            EXPECT_NEAR(extents.x, hx, 1e-6f);
            EXPECT_NEAR(extents.y, hy, 1e-6f) << "the flat axis keeps the half thickness";
            EXPECT_NEAR(extents.z, hz, 1e-6f);
            std::array<float, 3> expected = {3.0f / (hy * hy + hz * hz), 3.0f / (hx * hx + hz * hz),
                                             3.0f / (hx * hx + hy * hy)};
            std::array<float, 3> got = {body->inverseInertia.x, body->inverseInertia.y,
                                        body->inverseInertia.z};
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(got[axis], expected[axis], expected[axis] * 1e-3f);
            }
            break;
        }
        default:
            EXPECT_NEAR(core->getCapsuleRadius(), (hx + hy) * 0.5f, 1e-6f);
            EXPECT_NEAR(core->getCapsuleHalfHeight(), hy * 0.5f, 1e-6f);
            break;
        }
        EXPECT_EQ(body->inverseMass, 1.0f) << "the body keeps its mass";
        EXPECT_NEAR(body->getPose().position.x, 0.0f, 1e-6f);
        EXPECT_NEAR(body->getPose().position.y, 1.0f, 1e-6f);
        EXPECT_NEAR(body->getPose().position.z, 0.0f, 1e-6f);
        for (uint32_t i = 0; i < cloth->getParticleCount(); ++i) {
            EXPECT_NEAR(cloth->particles[i].position.x, before[i].x, 1e-5f);
            EXPECT_NEAR(cloth->particles[i].position.y, before[i].y, 1e-5f);
            EXPECT_NEAR(cloth->particles[i].position.z, before[i].z, 1e-5f);
        }
        registry->releaseCloth(cloth);
    }
}

TEST_F(ClothRigidCoreTest, TheBodysMotionCarriesEveryParticle) {
    CoreCloth* cloth = sheet();
    ASSERT_NE(cloth, nullptr);
    RigidBodyCore* body = coreBody(uint32_t(kShapeSphere));
    ASSERT_TRUE(cloth->attachCore(firstShape(body), 1.0f, 0.1f, 0.0f));
    std::vector<Vector3> before;
    for (const ClothParticle& p : cloth->particles) {
        before.push_back(p.position);
    }
    const Vector3 offset{1.0f, 0.0f, 0.5f};
    Vector3 moved = body->getPose().position;
    moved.addInPlace(offset);
    body->setGlobalPosition(moved);
    stepCloths(registry, 1);
    // One step: the particles are on their way, with the velocity of the offset over the step.
    EXPECT_NEAR(cloth->particles[0].velocity.x, offset.x / kClothTestStep, 1e-2f);
    EXPECT_NEAR(cloth->particles[0].velocity.z, offset.z / kClothTestStep, 1e-2f);
    stepCloths(registry, 1);
    for (uint32_t i = 0; i < cloth->getParticleCount(); ++i) {
        EXPECT_NEAR(cloth->particles[i].position.x, before[i].x + offset.x, 1e-5f) << i;
        EXPECT_NEAR(cloth->particles[i].position.y, before[i].y + offset.y, 1e-5f) << i;
        EXPECT_NEAR(cloth->particles[i].position.z, before[i].z + offset.z, 1e-5f) << i;
    }
}

TEST_F(ClothRigidCoreTest, AnImpulseOnTheCorePushesTheClothAwayFromWhatItHitsAtMostOnceInTenSteps) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, kClothTestGravity, 0.0f);
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    sceneCore = scene->getLowLevelScene();
    registries.push_back(std::make_unique<SceneClothRegistry>(sceneCore));
    SceneClothRegistry* resting = registries.back().get();
    ASSERT_NE(addStaticBox(sceneCore, Vector3{0.0f, -0.5f, 0.0f}, Vector3{2.0f, 0.5f, 2.0f}), nullptr);
    const ClothMeshData* mesh = cookClothMesh(clothFlatGrid(4, 4, 0.1f, Vector3{0.0f, 0.03f, 0.0f}));
    ASSERT_NE(mesh, nullptr);
    CoreCloth* cloth = makeCloth(resting, mesh);
    ASSERT_NE(cloth, nullptr);
    RigidBodyCore* body = coreBody(uint32_t(kShapeBox));
    const float pushDistance = 0.01f;
    // The body's weight over a step is about 0.16: far above the threshold.
    ASSERT_TRUE(cloth->attachCore(firstShape(body), 0.01f, pushDistance, 0.0f));
    std::vector<int> triggers;
    for (int i = 0; i < 40; ++i) {
        stepScene(scene, kClothTestStep);
        if (cloth->coreLink.coolDown == kCoreImpulseCoolDown - 1) {
            triggers.push_back(i);
            const Vector3& push = cloth->coreLink.pushVector;
            EXPECT_GT(push.y, 0.0f) << "away from the ground";
            EXPECT_NEAR(std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z), pushDistance, 1e-6f);
        }
    }
    ASSERT_FALSE(triggers.empty()) << "the core rests on the ground with its weight";
    for (size_t i = 1; i < triggers.size(); ++i) {
        EXPECT_GE(triggers[i] - triggers[i - 1], kCoreImpulseCoolDown);
    }
}

TEST_F(ClothRigidCoreTest, AStaticClothRaisesTheCoresBodyFlagAndAReleasedCoreShapeDropsTheCore) {
    CoreCloth* cloth = sheet(kClothStatic);
    ASSERT_NE(cloth, nullptr);
    RigidBodyCore* body = coreBody(uint32_t(kShapeBox));
    // A second box on the same body makes the core a compound of both.
    ShapeCreationRecord second;
    second.kind = kShapeBox;
    second.body = body;
    second.halfExtents.set(0.1f, 0.1f, 0.1f);
    auto* subShape = static_cast<ShapeCore*>(keepShape(sceneCore->createShape(second)));
    ASSERT_NE(subShape, nullptr);
    ASSERT_TRUE(cloth->attachCore(firstShape(body), 1.0f, 0.1f, 0.0f));
    EXPECT_NE(body->bodyFlags & 0x1u, 0u);
    EXPECT_TRUE(cloth->coreLink.isCoreShape(subShape));
    // The scene core tells its cloths of the released shape.
    sceneCore->onShapeReleased(subShape);
    EXPECT_FALSE(cloth->hasCore());
}

TEST_F(ClothRigidCoreTest, ParticlesStrayingPastTheDeformationLimitComeBackOntoIt) {
    RigidBodyCore* body = coreBody(uint32_t(kShapeSphere));
    CoreBodyLink link;
    const float limit = 0.05f;
    ASSERT_TRUE(link.attach(firstShape(body), 1.0f, 0.1f, limit));
    std::vector<Vector3> rest = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    // The first pass only takes the rest offsets.
    std::vector<Vector3> points = rest;
    link.constrainParticles(points.data(), uint32_t(points.size()), sizeof(Vector3),
                            Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_EQ(link.restOffsets.size(), rest.size());
    // Then one particle within the limit, one past it; the centre shift moves the rest offsets.
    const Vector3 shift{0.0f, 0.0f, 0.1f};
    points[0] = Vector3{0.0f, 0.02f, -0.1f};
    points[1] = Vector3{1.3f, 0.0f, -0.1f};
    points[2] = Vector3{0.0f, 1.0f, -0.1f};
    link.constrainParticles(points.data(), uint32_t(points.size()), sizeof(Vector3), shift);
    EXPECT_NEAR(points[0].y, 0.02f, 1e-6f) << "within the limit: left alone";
    // Rest offset (1, 0, -0.1): the particle 0.3 past it along x ends 0.05 past it.
    EXPECT_NEAR(points[1].x, 1.0f + limit, 1e-5f);
    EXPECT_NEAR(points[1].z, -0.1f, 1e-6f);
    EXPECT_NEAR(points[2].y, 1.0f, 1e-6f);
}

TEST_F(ClothRigidCoreTest, AMirroredCoreReportsTheCellsOfItsGrownBoundsAndThenOnlyTheChanges) {
    struct CellMirror final : public ClothCompartmentMirror {
        ShapeCore* acquireMirror(CoreCloth*, ShapeCore* s) override { return s; }
        ShapeCore* findMirror(CoreCloth*, ShapeCore* s) override { return s; }
        void releaseMirror(CoreCloth*, ShapeCore*) override {}
        void reportCells(CoreCloth*, const MinMaxBox* r, uint32_t rn, const MinMaxBox* a,
                         uint32_t an) override {
            removed.assign(r, r + rn);
            added.assign(a, a + an);
        }
        std::vector<MinMaxBox> removed, added;
    } mirror;
    CoreCloth* cloth = sheet();
    ASSERT_NE(cloth, nullptr);
    cloth->cellSize = 0.5f;
    RigidBodyCore* body = coreBody(uint32_t(kShapeSphere));
    registry->setMirror(&mirror);
    ASSERT_TRUE(cloth->attachCore(firstShape(body), 1.0f, 0.1f, 0.0f));
    // Cells of twice the cloth's size over the bounds grown by half such a cell.
    const float size = 1.0f;
    MinMaxBox grown = cloth->bounds;
    const float grow = 0.5f * size;
    grown.minimum.set(grown.minimum.x - grow, grown.minimum.y - grow, grown.minimum.z - grow);
    grown.maximum.set(grown.maximum.x + grow, grown.maximum.y + grow, grown.maximum.z + grow);
    uint64_t expected = 1;
    for (int axis = 0; axis < 3; ++axis) {
        expected *=
            uint64_t(std::floor(grown.maximum[axis] / size) - std::floor(grown.minimum[axis] / size) + 1);
    }
    EXPECT_EQ(mirror.added.size(), expected);
    EXPECT_TRUE(mirror.removed.empty());
    // Standing still changes no cell.
    stepCloths(registry, 1);
    registry->setMirror(nullptr);
    EXPECT_TRUE(mirror.added.empty());
    EXPECT_TRUE(mirror.removed.empty());
}

TEST_F(ClothRigidCoreTest, CompoundCellsStayFewAndFinite) {
    struct CellCase {
        const char* name;
        Vector3 extents;
        uint32_t subShapes;
    };
    const float minimum = 0.02f;
    const CellCase cases[] = {
        {"a spread of two by one by one over two", Vector3{2.0f, 1.0f, 1.0f}, 2},
        {"coincident particles", Vector3{0.0f, 0.0f, 0.0f}, 3},
        {"a long thin line", Vector3{1.0e4f, 0.0f, 0.0f}, 1},
        {"a million sub-shapes", Vector3{1.0f, 1.0f, 1.0f}, 1000000},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        float edge = 0.0f;
        uint32_t cells[3] = {0, 0, 0};
        CoreBodyLink::compoundCells(c.extents, c.subShapes, minimum, edge, cells);
        ASSERT_TRUE(std::isfinite(edge));
        ASSERT_GT(edge, 0.0f);
        EXPECT_LE(uint64_t(cells[0]) * cells[1] * cells[2], uint64_t(kCoreCompoundMaxCells));
        // The cube of the raised extents' volume over the sub-shapes; counts as truncations plus one.
        const float largest = std::max(c.extents.x, std::max(c.extents.y, c.extents.z));
        const float least = std::max(largest * 0.1f, minimum);
        const float volume = std::max(c.extents.x, least) * std::max(c.extents.y, least) *
                             std::max(c.extents.z, least) / float(c.subShapes);
        const float cube = std::cbrt(volume);
        if (edge == cube) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(cells[axis], uint32_t(std::trunc(c.extents[axis] / cube)) + 1) << axis;
            }
        } else {
            EXPECT_GT(edge, cube) << "only a count past the cap grows the edge";
        }
    }
    // The first case needs no growth: 2 x 1 x 1 over two is a unit cube, so 3 x 2 x 2 cells.
    float edge = 0.0f;
    uint32_t cells[3];
    CoreBodyLink::compoundCells(Vector3{2.0f, 1.0f, 1.0f}, 2, minimum, edge, cells);
    EXPECT_EQ(cells[0], 3u);
    EXPECT_EQ(cells[1], 2u);
    EXPECT_EQ(cells[2], 2u);
}

TEST_F(ClothRigidCoreTest, ACompoundFitOverCoincidentParticlesGivesFiniteSubShapes) {
    RigidBodyCore* body = coreBody(uint32_t(kShapeSphere));
    ShapeCreationRecord second;
    second.kind = kShapeSphere;
    second.body = body;
    second.radius = 0.1f;
    second.localPosition.set(0.5f, 0.0f, 0.0f);
    ASSERT_NE(keepShape(sceneCore->createShape(second)), nullptr);
    CoreBodyLink link;
    ASSERT_TRUE(link.attach(firstShape(body), 1.0f, 0.1f, 0.0f));
    ASSERT_TRUE(link.isCompound());
    std::vector<Vector3> points(6, Vector3{0.3f, 0.3f, 0.3f});
    const size_t reportsBefore = m_stream.reports.size();
    const float thickness = 0.02f;
    EXPECT_EQ(link.fitToParticles(points.data(), uint32_t(points.size()), sizeof(Vector3), thickness), 0);
    EXPECT_EQ(m_stream.reports.size(), reportsBefore) << "no shape got an unusable size";
    for (uint32_t i = 0; i < body->shapes.size(); ++i) {
        const auto* s = static_cast<const ShapeCore*>(body->shapes.at(i));
        EXPECT_TRUE(std::isfinite(s->localPose.position.x) && std::isfinite(s->localPose.position.y) &&
                    std::isfinite(s->localPose.position.z))
            << "sub-shape " << i;
        EXPECT_GE(s->getSphereRadius(), 0.5f * thickness) << "sub-shape " << i;
    }
    for (const Vector3& p : points) {
        EXPECT_EQ(p.x, 0.0f) << "the positions are recentred on their fit";
    }
}

} // namespace vireo::physicssdk
