// A cloth against the scene's shapes: a sheet dropped on a static sphere, box, capsule, convex hull,
// triangle mesh and heightfield comes to rest on each with no particle deeper in it than the half
// thickness over the whole fall (depths from the test's own distance functions of each shape) and some
// particle touching it;
// with two-way contacts the momentum a dynamic box gains equals the reactions the cloth's contacts hand
// it; a cloth whose particles all stay slow falls asleep after exactly its wake timer with zero
// velocities, and one fast particle puts the count back.
#include "ClothTestScene.h"

#include <algorithm>

namespace vireo::physicssdk {

enum class ClothDropShape { Sphere, Box, Capsule, Hull, Mesh, Heightfield };

struct ClothDropCase {
    const char* name;
    ClothDropShape shape;
};

namespace {

constexpr uint32_t kDropCells = 12;
constexpr float kDropSpacing = 0.05f;
constexpr float kDropThickness = 0.02f;
constexpr uint32_t kDropSteps = 240;

const ClothDropCase kDropCases[] = {
    {"Sphere", ClothDropShape::Sphere},   {"Box", ClothDropShape::Box},
    {"Capsule", ClothDropShape::Capsule}, {"Hull", ClothDropShape::Hull},
    {"Mesh", ClothDropShape::Mesh},       {"Heightfield", ClothDropShape::Heightfield},
};

constexpr float kDropSphereRadius = 0.2f;
constexpr float kDropBoxHalf = 0.15f;
constexpr float kDropCapsuleRadius = 0.1f;
constexpr float kDropCapsuleHalfHeight = 0.2f;
constexpr float kDropGroundHeight = 0.0f;

float dropBoxDistance(const Vector3& p, float half) {
    const float qx = std::fabs(p.x) - half, qy = std::fabs(p.y) - half, qz = std::fabs(p.z) - half;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f), oz = std::max(qz, 0.0f);
    return std::sqrt(ox * ox + oy * oy + oz * oz) + std::min(std::max(qx, std::max(qy, qz)), 0.0f);
}

// The signed distance of a point from the case's shape (negative inside).
float dropDistance(ClothDropShape shape, const Vector3& p) {
    switch (shape) {
    case ClothDropShape::Sphere:
        return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - kDropSphereRadius;
    case ClothDropShape::Box:
    case ClothDropShape::Hull:
        return dropBoxDistance(p, kDropBoxHalf);
    case ClothDropShape::Capsule: {
        // The capsule lies along x (turned from its local y axis).
        const float x = std::clamp(p.x, -kDropCapsuleHalfHeight, kDropCapsuleHalfHeight);
        const float dx = p.x - x;
        return std::sqrt(dx * dx + p.y * p.y + p.z * p.z) - kDropCapsuleRadius;
    }
    case ClothDropShape::Mesh:
    case ClothDropShape::Heightfield:
        return p.y - kDropGroundHeight;
    }
    return 0.0f;
}

} // namespace

class ClothContactsTest : public ClothTestScene, public testing::WithParamInterface<ClothDropCase> {
protected:
    void addDropShape(ClothDropShape shape) {
        switch (shape) {
        case ClothDropShape::Sphere:
            ASSERT_NE(addStaticSphere(Vector3{0, 0, 0}, kDropSphereRadius), nullptr);
            break;
        case ClothDropShape::Box: {
            ShapeCreationRecord r;
            r.kind = kShapeBox;
            r.halfExtents.setAll(kDropBoxHalf);
            ASSERT_NE(addStaticShape(r), nullptr);
            break;
        }
        case ClothDropShape::Capsule: {
            const float s = std::sqrt(0.5f);
            ASSERT_NE(addStaticCapsule(Vector3{0, 0, 0}, kDropCapsuleRadius, kDropCapsuleHalfHeight,
                                       Quaternion{0, 0, s, s}),
                      nullptr);
            break;
        }
        case ClothDropShape::Hull: {
            std::vector<Vector3> corners;
            for (int i = 0; i < 8; ++i) {
                corners.push_back(Vector3{(i & 1) ? kDropBoxHalf : -kDropBoxHalf,
                                          (i & 2) ? kDropBoxHalf : -kDropBoxHalf,
                                          (i & 4) ? kDropBoxHalf : -kDropBoxHalf});
            }
            ASSERT_NE(addStaticConvex(Vector3{0, 0, 0}, corners), nullptr);
            break;
        }
        case ClothDropShape::Mesh:
            ASSERT_NE(
                addStaticMesh({Vector3{-2, 0, -2}, Vector3{2, 0, -2}, Vector3{-2, 0, 2}, Vector3{2, 0, 2}},
                              {0, 2, 1, 1, 2, 3}),
                nullptr);
            break;
        case ClothDropShape::Heightfield:
            ASSERT_NE(addStaticHeightfield(Vector3{-2, kDropGroundHeight, -2}, 5, 0), nullptr);
            break;
        }
    }
};

TEST_P(ClothContactsTest, ADroppedSheetRestsOnTheShapeNoDeeperThanItsHalfThickness) {
    SceneClothRegistry* registry = makeClothScene();
    addDropShape(GetParam().shape);
    const ClothTestGrid grid =
        clothFlatGrid(kDropCells, kDropCells, kDropSpacing, Vector3{0.013f, 0.5f, -0.007f});
    CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid), [](CoreClothDescriptor& d) {
        d.thickness = kDropThickness;
        d.flags = kClothGravity;
    });
    ASSERT_NE(cloth, nullptr);
    const float half = 0.5f * kDropThickness;
    float deepest = 0.0f;
    // A sheet draped over a round shape may slide off it later: the touch is looked for over the fall.
    float nearest = 1e30f;
    for (uint32_t step = 0; step < kDropSteps; ++step) {
        registry->step(kClothTestStep);
        for (const ClothParticle& p : cloth->particles) {
            deepest = std::max(deepest, -dropDistance(GetParam().shape, p.position));
            nearest = std::min(nearest, dropDistance(GetParam().shape, p.position));
        }
    }
    EXPECT_LE(deepest, half) << "the deepest particle over the whole fall";
    EXPECT_LT(nearest, 2.0f * half) << "the sheet came down onto the shape";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClothContactsTest, testing::ValuesIn(kDropCases),
                         [](const testing::TestParamInfo<ClothDropCase>& info) { return info.param.name; });

class ClothCouplingTest : public ClothTestScene {};

TEST_F(ClothCouplingTest, ABoxGainsTheMomentumOfTheReactionsOfTwoWayContacts) {
    SceneClothRegistry* registry = makeClothScene();
    RigidBodyCore* box = addBoxBody(sceneCore, Vector3{0, 0, 0}, Vector3{0.3f, 0.1f, 0.3f});
    ASSERT_NE(box, nullptr);
    ShapeCore* boxShape = m_shapes.back();
    boxShape->shapeFlags |= kShapeFlagClothTwoWay;
    const ClothTestGrid grid = clothFlatGrid(8, 8, kDropSpacing, Vector3{0.0f, 0.2f, 0.0f});
    CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid), [](CoreClothDescriptor& d) {
        d.thickness = kDropThickness;
        d.flags = kClothGravity | kClothTwoWayContacts;
        d.collisionResponseCoefficient = 0.5f;
    });
    ASSERT_NE(cloth, nullptr);
    const float mass = 1.0f / box->inverseMass;
    Vector3 summed{0, 0, 0};
    const Vector3 before = box->linearVelocity;
    uint32_t contactSteps = 0;
    for (uint32_t step = 0; step < 60; ++step) {
        registry->step(kClothTestStep);
        bool touched = false;
        for (const ClothParticle& p : cloth->particles) {
            if ((p.flags & (kParticleInContact | kParticleHeld)) == kParticleInContact &&
                p.heldShape == boxShape) {
                summed.x += p.impulse.x * 0.5f;
                summed.y += p.impulse.y * 0.5f;
                summed.z += p.impulse.z * 0.5f;
                touched = true;
            }
        }
        contactSteps += touched ? 1 : 0;
    }
    ASSERT_GT(contactSteps, 0u);
    EXPECT_LT(summed.y, 0.0f) << "the cloth pushes the box down";
    EXPECT_NEAR((box->linearVelocity.x - before.x) * mass, summed.x, 1e-4f);
    EXPECT_NEAR((box->linearVelocity.y - before.y) * mass, summed.y, 1e-4f);
    EXPECT_NEAR((box->linearVelocity.z - before.z) * mass, summed.z, 1e-4f);
}

class ClothSleepTest : public ClothTestScene {};

TEST_F(ClothSleepTest, ASlowClothSleepsAfterItsWakeTimerWithZeroVelocitiesAndOneFastParticleResetsTheCount) {
    SceneClothRegistry* registry = makeClothScene(0.0f);
    const ClothTestGrid grid = clothFlatGrid(4, 4, kDropSpacing, Vector3{0, 1, 0});
    // Step and timer in exact binary fractions: four slow steps use the timer up.
    const float dt = 0.125f;
    CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid), [](CoreClothDescriptor& d) {
        d.flags = 0;
        d.wakeUpCounter = 0.5f;
        d.sleepLinearVelocity = 0.1f;
    });
    ASSERT_NE(cloth, nullptr);
    cloth->setVelocity(Vector3{0.05f, 0.0f, 0.0f}, 3);
    stepCloths(registry, 3, dt);
    EXPECT_FALSE(cloth->isSleeping());
    stepCloths(registry, 1, dt);
    EXPECT_TRUE(cloth->isSleeping()) << "four slow steps of 0.125 s use up the 0.5 s timer";
    for (const ClothParticle& p : cloth->particles) {
        EXPECT_EQ(p.velocity.x, 0.0f);
        EXPECT_EQ(p.velocity.y, 0.0f);
        EXPECT_EQ(p.velocity.z, 0.0f);
    }
    // Woken again, three slow steps and then one with a fast particle: the count starts over.
    cloth->wakeUp(0.5f);
    stepCloths(registry, 3, dt);
    EXPECT_EQ(cloth->sleepCounter, 0.125f);
    cloth->setVelocity(Vector3{20.0f, 0.0f, 0.0f}, 7);
    stepCloths(registry, 1, dt);
    EXPECT_FALSE(cloth->isSleeping());
    EXPECT_EQ(cloth->sleepCounter, 0.5f) << "the fast particle put the count back";
}

} // namespace vireo::physicssdk
