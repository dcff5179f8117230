// Collision, trigger and joint-break messages reaching a C# script while the main scene is stepped for real:
// a crate slides down onto a static ground and is lifted away, a ball falls through a trigger zone, and a
// hinge breaks under the body it holds. Each entity's script counts its collision, trigger and joint-break
// messages and reads what they carry: the collision object built for its side (the other party's body and
// collider, its velocity relative to the receiver, the contact points with both colliders and their normal),
// the other collider of a trigger message and the force of a joint break.
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PhysicsReports.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/EnableableComponent.h"
#include "world/entities/NamedAsset.h"

#include "ScriptComponentTestWorld.h"

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// The actor groups' report flags the physics module gives the main scene (none; start and end; start, end
// and continuing contact), a pair reporting what either group asks for.
constexpr uint32_t kContactScriptGroupFlags[3] = {0, 6, 14};

void physicsContactScriptRegisterClasses() {
    registerScriptAssetClass();
    registerNamedAssetClass();
    registerPhysicsManagerClass();
    registerRigidBodyClass();
    registerColliderClass();
    registerPrimitiveColliderClasses();
}

class PhysicsContactScriptTest : public ScriptComponentTestWorld {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        registerScriptAssets = physicsContactScriptRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerPhysicsContactBindings();
        time->fixedClock.deltaTime = kStep;
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        initPhysicsModule();
        scene = getMainPhysicsScene();
        ASSERT_NE(scene, nullptr);
        scene->setGravity({0.0f, -10.0f, 0.0f});
        for (uint16_t i = 0; i < 3; ++i) {
            for (uint16_t j = 0; j < 3; ++j) {
                scene->setActorGroupPairFlags(i, j,
                                              kContactScriptGroupFlags[i] | kContactScriptGroupFlags[j]);
            }
        }
        installSceneReports(*manager);
        scriptingTestInvoke(scriptingTestMethod("PhysicsContactCounter", "Reset", 0), nullptr);
    }
    void TearDown() override {
        removeSceneReports();
        shutdownPhysicsModule();
        setManagerInTable(kManagerSlotPhysics, nullptr);
        setPhysicsContactScriptConverter(nullptr);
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
    // One step of the main scene as the manager's step runs it, then the dispatch.
    void step() {
        scene->setStepTiming(1.0f, 8, 1);
        scene->simulate(kStep);
        scene->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
        dispatchPhysicsReports(*manager);
    }
    static std::string counts(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("PhysicsContactCounter", method, 0), nullptr));
    }
    static float floatResult(const char* method) {
        float value = 0.0f;
        std::memcpy(&value,
                    getManagedRuntimeApi().unboxValue(scriptingTestInvoke(
                        scriptingTestMethod("PhysicsContactCounter", method, 0), nullptr)),
                    sizeof(value));
        return value;
    }
    // The counts as numbers.
    static std::vector<int> numbers(const std::string& text) {
        std::vector<int> out;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t comma = text.find(',', at);
            out.push_back(std::stoi(text.substr(at, comma - at)));
            if (comma == std::string::npos) {
                break;
            }
            at = comma + 1;
        }
        return out;
    }

    PhysicsManager* manager = nullptr;
    physicssdk::PhysicsScene* scene = nullptr;
};

TEST_F(PhysicsContactScriptTest, ScriptsCountACratesLandingAndLiftWithTheCollisionBuiltForTheirSide) {
    Entity* ground = placed({0.0f, -0.5f, 0.0f});
    add<BoxCollider>(ground)->setSize({10.0f, 1.0f, 10.0f});
    addScript(ground, "PhysicsContactCounter");
    Entity* crate = placed({0.0f, 1.0f, 0.0f});
    RigidBody* body = add<RigidBody>(crate);
    add<BoxCollider>(crate);
    addScript(crate, "PhysicsContactCounter");
    body->setVelocity({2.0f, 0.0f, 0.0f});
    for (int i = 0; i < 100; ++i) {
        step();
    }
    // Both sides entered once with points; only the ground's side saw a rigid body; both sides' first
    // point named their own collider and the other party's, and their velocities pointed the right way.
    const std::vector<int> landed = numbers(counts("CollisionCounts"));
    ASSERT_EQ(landed.size(), 7u);
    EXPECT_EQ(landed[0], 2);
    EXPECT_GT(landed[1], 0) << "lying on the ground stays";
    EXPECT_EQ(landed[1] % 2, 0) << "both sides stay each step";
    EXPECT_EQ(landed[2], 0);
    EXPECT_GE(landed[3], 2);
    EXPECT_EQ(landed[4], 1);
    EXPECT_EQ(landed[5], 2);
    EXPECT_EQ(landed[6], 2);
    EXPECT_NEAR(std::fabs(floatResult("LastNormalY")), 1.0f, 1e-4f);
    body->setPosition({0.0f, 20.0f, 0.0f});
    step();
    const std::vector<int> lifted = numbers(counts("CollisionCounts"));
    EXPECT_EQ(lifted[2], 2) << "both sides exited";
    EXPECT_EQ(lifted[1], landed[1]);
}

TEST_F(PhysicsContactScriptTest, ScriptsCountABallFallingThroughATriggerZoneWithTheOtherCollider) {
    Entity* zone = placed({0.0f, 0.0f, 0.0f});
    BoxCollider* zoneBox = add<BoxCollider>(zone);
    zoneBox->setSize({4.0f, 1.0f, 4.0f});
    zoneBox->setTriggerMode(true);
    addScript(zone, "PhysicsContactCounter");
    Entity* ball = placed({0.0f, 1.5f, 0.0f});
    add<RigidBody>(ball);
    add<SphereCollider>(ball)->setRadius(0.25f);
    addScript(ball, "PhysicsContactCounter");
    for (int i = 0; i < 60; ++i) {
        step();
    }
    const std::vector<int> seen = numbers(counts("TriggerAndBreakCounts"));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], 2) << "the zone and the ball entered once each";
    EXPECT_GT(seen[1], 0);
    EXPECT_EQ(seen[1] % 2, 0);
    EXPECT_EQ(seen[2], 2);
    EXPECT_EQ(seen[3], seen[0] + seen[1] + seen[2]) << "every message named the other collider";
    EXPECT_EQ(numbers(counts("CollisionCounts"))[0], 0) << "a trigger does not collide";
}

TEST_F(PhysicsContactScriptTest, AScriptHearsItsJointBreakWithTheForceAndGoesWithIt) {
    Entity* hanging = placed({0.0f, 2.0f, 0.0f});
    RigidBody* body = add<RigidBody>(hanging);
    add<BoxCollider>(hanging);
    // The script stands for the joint component whose SDK joint breaks.
    ScriptComponent* script = addScript(hanging, "PhysicsContactCounter");
    const int32_t scriptId = script->getInstanceId();
    constexpr float kThreshold = 0.05f;
    physicssdk::HingeJointDescriptor descriptor;
    descriptor.actors[1] = body->getActor();
    descriptor.localAnchors[0] = {0.0f, 2.0f, 0.0f};
    descriptor.maxForce = kThreshold;
    descriptor.userData = script;
    ASSERT_NE(scene->createJoint(descriptor), nullptr);
    for (int i = 0; i < 5; ++i) {
        step();
    }
    EXPECT_EQ(numbers(counts("TriggerAndBreakCounts"))[4], 1);
    EXPECT_GE(floatResult("LastBreakForce"), kThreshold);
    EXPECT_EQ(findObjectByInstanceId(scriptId), nullptr);
}

} // namespace
} // namespace vireo
