// The 3D physics bindings driven by a C# script while the main scene is stepped for real: a script gives a
// heightfield collider its terrain data (a sphere dropped on it then rests at the surface plus its radius),
// reads and flips the collider's switches, sets a rigid body's velocity and mass (a velocity that is not
// finite is refused and the last one stays) and reads its sleep state, and sets a suspension wheel's drive
// inputs (the steering angle in degrees, as the wheel reads it back; values that are not finite refused); a
// script that turns the collider off lets the sphere fall through; a destroyed collider, or none, raises the
// null-reference exception.
#include "physics-sdk/api/SdkScene.h"
#include "physics/HeightfieldCollider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PhysicsSdkBinding.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SuspensionWheelCollider.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/NamedAsset.h"

#include "../ScriptComponentTestWorld.h"

#include <cmath>
#include <string>
#include <vector>

namespace vireo {
namespace {

void physicsBindingsRegisterClasses() {
    registerScriptAssetClass();
    registerNamedAssetClass();
    registerPhysicsManagerClass();
    registerRigidBodyClass();
    registerColliderClass();
    registerPrimitiveColliderClasses();
    registerTerrainDataAssetClass();
    registerHeightfieldColliderClass();
    registerSuspensionWheelColliderClass();
}

// The terrain: 33 x 33 samples over 8 x 2 x 8 units, every sample a quarter of the height.
constexpr int32_t kTerrainSamples = 33;
constexpr float kTerrainSide = 8.0f;
constexpr float kTerrainHeight = 2.0f;
constexpr float kTerrainFraction = 0.25f;
constexpr float kSphereRadius = 0.25f;
// Where the terrain's entity stands: away from the origin, so that a shape left there would be missed.
constexpr Vector3 kTerrainPlace{-20.0f, 1.0f, -30.0f};

class PhysicsBindingsTest : public ScriptComponentTestWorld {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        registerScriptAssets = physicsBindingsRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        time->fixedClock.deltaTime = kStep;
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        initPhysicsModule();
        installTerrainModuleService();
        scene = getMainPhysicsScene();
        ASSERT_NE(scene, nullptr);
        scene->setGravity({0.0f, -10.0f, 0.0f});
    }
    void TearDown() override {
        uninstallTerrainModuleService();
        shutdownPhysicsModule();
        setManagerInTable(kManagerSlotPhysics, nullptr);
        ScriptComponentTestWorld::TearDown();
    }
    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }
    Entity* placed(const Vector3& position) {
        Entity* entity = makeEntity();
        static_cast<Transform*>(entity->getTransform())->setWorldPosition(position);
        return entity;
    }
    static TerrainDataAsset* makeTerrain() {
        auto* terrain = static_cast<TerrainDataAsset*>(
            produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        terrain->reset();
        terrain->heightGrid.setResolution(kTerrainSamples);
        terrain->heightGrid.setSize({kTerrainSide, kTerrainHeight, kTerrainSide});
        const std::vector<float> heights(size_t{kTerrainSamples} * kTerrainSamples, kTerrainFraction);
        terrain->heightGrid.setHeights(0, 0, kTerrainSamples, kTerrainSamples, heights.data(), false);
        return terrain;
    }
    // The height the terrain's stored samples stand for.
    static float storedSurface(const TerrainDataAsset& terrain) {
        const TerrainHeightGrid& grid = terrain.heightGrid;
        return static_cast<float>(grid.heights[0]) * grid.scale.y / static_cast<float>(kHeightGridFullScale);
    }
    void step() {
        scene->setStepTiming(1.0f, 8, 1);
        scene->simulate(kStep);
        scene->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
    }
    static std::string call(const char* method, std::vector<void*> arguments) {
        return scriptingTestText(scriptingTestInvoke(
            scriptingTestMethod("PhysicsBindingProbe", method, static_cast<int32_t>(arguments.size())),
            arguments.data()));
    }
    // A sphere body dropped from above the middle of the terrain.
    RigidBody* dropSphere() {
        Entity* ball = placed({kTerrainPlace.x + 0.5f * kTerrainSide, kTerrainPlace.y + 2.0f,
                               kTerrainPlace.z + 0.5f * kTerrainSide});
        RigidBody* body = add<RigidBody>(ball);
        add<SphereCollider>(ball)->setRadius(kSphereRadius);
        return body;
    }

    PhysicsManager* manager = nullptr;
    physicssdk::PhysicsScene* scene = nullptr;
};

TEST_F(PhysicsBindingsTest, AScriptGivesAHeightfieldColliderItsTerrainAndABodyRestsOnIt) {
    TerrainDataAsset* terrain = makeTerrain();
    Entity* ground = placed(kTerrainPlace);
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
    EXPECT_NEAR(body->getPosition().y, kTerrainPlace.y + storedSurface(*terrain) + kSphereRadius, 0.01f);
}

TEST_F(PhysicsBindingsTest, AScriptThatTurnsTheTerrainColliderOffLetsTheBodyFallThrough) {
    TerrainDataAsset* terrain = makeTerrain();
    Entity* ground = placed(kTerrainPlace);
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
    EXPECT_LT(body->getPosition().y, kTerrainPlace.y + storedSurface(*terrain) - 1.0f);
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
