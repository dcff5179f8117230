// Rigid bodies and their colliders simulated in the main scene, measured on the actors' own poses: a body
// falling freely under gravity 10 for 50 fixed steps of 1/50 s against the closed form within the
// integrator's first-order bound, a 10-layer pyramid of unit boxes that stays within 0.05 of its start and
// falls asleep within 10 s, and two equal spheres meeting head-on with restitution 1 that conserve their
// momentum and swap their speeds. The manager steps the scene and writes the poses back.

#include "physics/PhysicsTestWorld.h"

#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr float kSimulationGravity = 10.0f;

class RigidBodySimulationTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        manager->setGravity({0.0f, -kSimulationGravity, 0.0f});
    }
    // Fixed steps of the manager: the main scene stepped, the simulated poses written back.
    void step(int count) {
        for (int i = 0; i < count; ++i) {
            manager->simulateStep();
        }
    }
    // A static ground box whose top face is the plane y = 0.
    void addGround() {
        auto* ground = add<BoxCollider>(makeEntity({0.0f, -0.5f, 0.0f}));
        ground->setSize({100.0f, 1.0f, 100.0f});
    }
};

TEST_F(RigidBodySimulationTest, AFreeFallFollowsTheClosedFormWithinTheFirstOrderBound) {
    const float start = 20.0f;
    auto* body = add<RigidBody>(makeEntity({0.0f, start, 0.0f}));
    add<SphereCollider>(body->getEntity());
    const int steps = 50;
    step(steps);
    const float t = kStep * static_cast<float>(steps);
    const float closedForm = start - 0.5f * kSimulationGravity * t * t;
    // An integrator of first order departs from the closed form by at most g dt t / 2 after time t.
    const float bound = 0.5f * kSimulationGravity * kStep * t;
    EXPECT_LE(std::fabs(body->getPosition().y - closedForm), bound + 1e-4f);
    EXPECT_NEAR(body->getVelocity().y, -kSimulationGravity * t, 1e-4f);
    EXPECT_NEAR(body->getPosition().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->getPosition().z, 0.0f, 1e-6f);
    // The write-back put the simulated height on the transform.
    EXPECT_EQ(transformOf(body->getEntity())->getWorldPosition().y, body->getPosition().y);
}

TEST_F(RigidBodySimulationTest, APyramidOfTenLayersOfUnitBoxesStaysInPlaceAndSleeps) {
    addGround();
    const int layers = 10;
    std::vector<RigidBody*> bodies;
    std::vector<Vector3> starts;
    for (int layer = 0; layer < layers; ++layer) {
        const int count = layers - layer;
        for (int i = 0; i < count; ++i) {
            const Vector3 position{static_cast<float>(i) - 0.5f * static_cast<float>(count - 1),
                                   0.5f + static_cast<float>(layer), 0.0f};
            Entity* entity = makeEntity(position);
            auto* body = add<RigidBody>(entity);
            add<BoxCollider>(entity);
            bodies.push_back(body);
            starts.push_back(position);
        }
    }
    step(500);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(i));
        EXPECT_LE(lengthVector3(bodies[i]->getPosition() - starts[i]), 0.05f)
            << bodies[i]->getPosition().x << " " << bodies[i]->getPosition().y << " "
            << bodies[i]->getPosition().z;
        EXPECT_TRUE(bodies[i]->isSleeping());
    }
}

TEST_F(RigidBodySimulationTest, EqualSpheresMeetingHeadOnWithRestitutionOneSwapTheirSpeeds) {
    manager->setGravity({0.0f, 0.0f, 0.0f});
    PhysicsMaterial* bouncy = makeMaterial("bouncy");
    bouncy->setDynamicFriction(0.0f);
    bouncy->setStaticFriction(0.0f);
    bouncy->setRestitution(1.0f);
    auto* left = add<RigidBody>(makeEntity({-2.0f, 0.0f, 0.0f}));
    auto* right = add<RigidBody>(makeEntity({2.0f, 0.0f, 0.0f}));
    for (RigidBody* body : {left, right}) {
        add<SphereCollider>(body->getEntity())->setMaterial(ObjectReference{bouncy->getInstanceId()});
    }
    const float before[2] = {4.0f, -2.0f};
    left->setVelocity({before[0], 0.0f, 0.0f});
    right->setVelocity({before[1], 0.0f, 0.0f});
    // They meet after (4 - 1) / 6 = 0.5 s; a second more takes them well apart again.
    step(75);
    const float after[2] = {left->getVelocity().x, right->getVelocity().x};
    EXPECT_NEAR(after[0] + after[1], before[0] + before[1], 1e-4f);
    EXPECT_NEAR(after[0], before[1], 0.02f * std::fabs(before[1]));
    EXPECT_NEAR(after[1], before[0], 0.02f * std::fabs(before[0]));
    EXPECT_LT(left->getPosition().x, right->getPosition().x);
}

} // namespace
} // namespace vireo
