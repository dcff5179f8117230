// The 3D physics bindings driven by a C# script while the main scene is stepped for real: a script gives a
// heightfield collider its terrain data (a sphere dropped on it then rests at the surface plus its radius),
// reads and flips the collider's switches, sets a rigid body's velocity and mass (a velocity that is not
// finite is refused and the last one stays) and reads its sleep state, and sets a suspension wheel's drive
// inputs (the steering angle in degrees, as the wheel reads it back; values that are not finite refused); a
// script that turns the collider off lets the sphere fall through; a destroyed collider, or none, raises the
// null-reference exception.
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include "PhysicsBindingsTestWorld.h"

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

class PhysicsBindingsTest : public PhysicsBindingsTestWorld {};

TEST_F(PhysicsBindingsTest, AScriptGivesAHeightfieldColliderItsTerrainAndABodyRestsOnIt) {
    TerrainDataAsset* terrain = makeTerrain();
    Entity* ground = placed(kPhysicsBindingsTerrainPlace);
    auto* collider = add<HeightfieldCollider>(ground);
    ASSERT_EQ(collider->getTerrainAsset(), nullptr);
    EXPECT_EQ(
        call("DriveHeightfieldCollider", {bindingWrapperResult(collider), bindingWrapperResult(terrain)}),
        "none,same,True,True,False,static");
    EXPECT_EQ(collider->getTerrainAsset(), terrain);
    EXPECT_FALSE(collider->isTrigger());
    ASSERT_NE(collider->getLiveShape(), nullptr);

    RigidBody* body = dropSphere();
    for (int i = 0; i < 150; ++i) {
        step();
    }
    EXPECT_NEAR(body->getPosition().y,
                kPhysicsBindingsTerrainPlace.y + storedSurface(*terrain) + kPhysicsBindingsSphereRadius,
                0.01f);
}

TEST_F(PhysicsBindingsTest, AScriptThatTurnsTheTerrainColliderOffLetsTheBodyFallThrough) {
    TerrainDataAsset* terrain = makeTerrain();
    Entity* ground = placed(kPhysicsBindingsTerrainPlace);
    auto* collider = add<HeightfieldCollider>(ground);
    call("DriveHeightfieldCollider", {bindingWrapperResult(collider), bindingWrapperResult(terrain)});
    uint8_t off = 0;
    void* arguments[] = {bindingWrapperResult(collider), &off};
    scriptingTestInvoke(scriptingTestMethod("PhysicsBindingProbe", "SetEnabled", 2), arguments);
    EXPECT_FALSE(collider->isEnabled());
    RigidBody* body = dropSphere();
    for (int i = 0; i < 150; ++i) {
        step();
    }
    EXPECT_LT(body->getPosition().y, kPhysicsBindingsTerrainPlace.y + storedSurface(*terrain) - 1.0f);
}

TEST_F(PhysicsBindingsTest, AScriptSetsABodysVelocityAndMassAndANonFiniteVelocityIsRefused) {
    Entity* ball = placed({0.0f, 5.0f, 0.0f});
    RigidBody* body = add<RigidBody>(ball);
    auto* sphere = add<SphereCollider>(ball);
    ReportCapture reports;
    EXPECT_EQ(call("DriveRigidBody", {bindingWrapperResult(body), bindingWrapperResult(sphere)}),
              "1,2,3,1,2.5,on,False");
    EXPECT_TRUE(reports.contains("RigidBody.Velocity: the value from the script is not finite"))
        << "the refusal is reported";
    EXPECT_FLOAT_EQ(body->getMass(), 2.5f);
    const Vector3 velocity = body->getVelocity();
    EXPECT_FLOAT_EQ(velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(velocity.z, 3.0f);
    // Held still, it falls asleep, and the script reads so.
    body->setGravityEnabled(false);
    body->setVelocity({0.0f, 0.0f, 0.0f});
    bool asleep = false;
    for (int i = 0; i < 400 && !asleep; ++i) {
        step();
        void* arguments[] = {bindingWrapperResult(body)};
        asleep = *static_cast<uint8_t*>(getManagedRuntimeApi().unboxValue(scriptingTestInvoke(
                     scriptingTestMethod("PhysicsBindingProbe", "IsSleeping", 1), arguments))) != 0;
    }
    EXPECT_TRUE(asleep);
    EXPECT_TRUE(body->isSleeping());
}

TEST_F(PhysicsBindingsTest, AScriptSetsAWheelsDriveTorqueBrakeAndSteeringInDegrees) {
    Entity* cart = placed({0.0f, 1.0f, 0.0f});
    add<RigidBody>(cart);
    add<BoxCollider>(cart);
    Entity* corner = makeEntity();
    static_cast<Transform*>(corner->getTransform())->setParent(static_cast<Transform*>(cart->getTransform()));
    static_cast<Transform*>(corner->getTransform())->setLocalPosition({0.3f, -0.6f, 0.3f});
    auto* wheel = add<SuspensionWheelCollider>(corner);
    ASSERT_NE(wheel->getLiveShape(), nullptr);
    ReportCapture reports;
    EXPECT_EQ(call("DriveWheel", {bindingWrapperResult(wheel)}), "3,1.5,30");
    EXPECT_EQ(reports.count(), 3u) << "each refusal reported";
    EXPECT_TRUE(reports.contains("must be finite; the wheel keeps its value"));
    EXPECT_FLOAT_EQ(wheel->getDriveTorque(), 3.0f);
    EXPECT_FLOAT_EQ(wheel->getBrakingTorque(), 1.5f);
    EXPECT_NEAR(wheel->getSteeringAngle(), 30.0f, 1e-4f);
}

TEST_F(PhysicsBindingsTest, ADestroyedColliderOrNoneRaisesTheNullReferenceException) {
    Entity* ground = placed({0.0f, 0.0f, 0.0f});
    auto* collider = add<HeightfieldCollider>(ground);
    ManagedObject* wrapper = bindingWrapperResult(collider);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(call("ReadFromNull", {wrapper}), "read null");
    destroyObjectImmediately(collider, true);
    EXPECT_EQ(call("ReadFromNull", {wrapper}), "null reference");
    EXPECT_EQ(call("ReadFromNull", {nullptr}), "null reference");
}

} // namespace
} // namespace vireo
