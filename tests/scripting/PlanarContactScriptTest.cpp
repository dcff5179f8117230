// 2D collision messages reaching a C# script: a box falls onto a ground, each entity's script counts the
// enter, stay and exit messages and reads the collision object built for its side (contact points, the
// other side's body and colliders).
#include "physics2d/PlanarPhysicsMaterial.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingUnits.h"

#include "ScriptComponentTestWorld.h"

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// Class registrations for the whole test. It has the plain function shape of
// registerScriptAssetClass, so SetUp can put either one in the same hook.
void planarContactScriptRegisterClasses() {
    registerScriptAssetClass();
    registerPlanarPhysicsSettingsClass();
    registerPlanarRigidBodyClass();
    registerPlanarColliderBaseClass();
    registerPlanarShapeColliderClasses();
    registerPlanarPhysicsMaterialClass();
}

class PlanarContactScriptTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        // The hook holds the wider class list only around the base set-up and goes back to the
        // plain script asset registration straight after.
        registerScriptAssets = planarContactScriptRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        // At this fixed step the test's limit of 1000 steps stands for 20 seconds of fixed time.
        time->fixedClock.deltaTime = 0.02f;
        settings = static_cast<PlanarPhysicsSettings*>(
            produceObject(PlanarPhysicsSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        // The settings are in the manager table before the tunables are applied and the module
        // starts. TearDown goes the other way: module first, then the slot, then the base world.
        setManagerInTable(kManagerSlotPlanarPhysics, settings);
        settings->applyPlanarTunables();
        initializePlanarPhysicsModule();
        settings->setGravity({0.0f, -10.0f});
        // Both entities' scripts add to one set of counters held by the managed class, so they are
        // cleared before the test.
        scriptingTestInvoke(scriptingTestMethod("PlanarContactCounter", "Reset", 0), nullptr);
    }
    void TearDown() override {
        shutdownPlanarPhysicsModule();
        setManagerInTable(kManagerSlotPlanarPhysics, nullptr);
        ScriptComponentTestWorld::TearDown();
    }
    // Attaches the component before waking it, so awake already finds its entity.
    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }
    static std::string counts() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("PlanarContactCounter", "Counts", 0), nullptr));
    }

    PlanarPhysicsSettings* settings = nullptr;
};

TEST_F(PlanarContactScriptTest, AScriptCountsTheCollisionMessagesWithTheCollisionBuiltForItsSide) {
    Entity* ground = makeEntity();
    // Centre at -0.5 and height 1 put the top of the ground at y = 0, so the box at 0.6 starts
    // above it and falls.
    static_cast<Transform*>(ground->getTransform())->setWorldPosition({0.0f, -0.5f, 0.0f});
    add<PlanarBoxCollider>(ground)->setSize({20.0f, 1.0f});
    addScript(ground, "PlanarContactCounter");
    Entity* box = makeEntity();
    static_cast<Transform*>(box->getTransform())->setWorldPosition({0.0f, 0.6f, 0.0f});
    PlanarRigidBody* body = add<PlanarRigidBody>(box);
    add<PlanarBoxCollider>(box);
    addScript(box, "PlanarContactCounter");
    PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    int steps = 0;
    // The step limit ends the loop for a body that never sleeps; the assertion below then fails
    // instead of the test hanging.
    while (!body->isSleeping() && steps < 1000) {
        world->step();
        ++steps;
    }
    ASSERT_TRUE(body->isSleeping());
    // Both entities entered once with two contact points; only the ground's side saw a rigid body (the
    // box's); every side's first point named its collider and the other one.
    const std::string atRest = counts();
    // Two enters, one for each side. The next check reads exits 0, contact points 4 (2 points on 2
    // sides), bodies 1 and name matches 2. The stay count lies between the two fragments and is
    // not pinned.
    EXPECT_EQ(atRest.substr(0, 2), "2,");
    EXPECT_NE(atRest.find(",0,4,1,2"), std::string::npos) << atRest;
    float normalY = 0.0f;
    std::memcpy(&normalY,
                getManagedRuntimeApi().unboxValue(scriptingTestInvoke(
                    scriptingTestMethod("PlanarContactCounter", "LastNormalY", 0), nullptr)),
                sizeof(normalY));
    // The sign depends on which side's script wrote the normal last, so only its length along y is
    // checked.
    EXPECT_NEAR(std::fabs(normalY), 1.0f, 1e-4f);
    for (int i = 0; i < 10; ++i) {
        world->step();
    }
    // A sleeping pair sends no further stay messages, so the whole text stays the same, stay count
    // included.
    EXPECT_EQ(counts(), atRest);
    body->setPosition({0.0f, 5.0f});
    world->step();
    const std::string after = counts();
    // Both sides get their exit in the single step after the move, so 0 becomes 2. The other three
    // numbers stay, as there was no new enter.
    EXPECT_NE(after.find(",2,4,1,2"), std::string::npos) << after;
}

} // namespace
} // namespace vireo
