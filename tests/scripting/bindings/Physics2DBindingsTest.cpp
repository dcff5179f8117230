// The 2D physics bindings driven by a C# script: it builds a scene of bodies, box, circle, polygon and edge
// colliders, a material and hinge and rope joints with AddComponent, pushes bodies with velocities and
// forces, runs every kind of query (overlaps, segments, rays, sweeps, depth rays, single, into-array and
// all-hits forms) and the settings, and offers bad input (a negative path count, path counts past the
// ceiling (the largest int among them), too many or too few
// primitive sides, a NaN position, one edge point, path indices out of range), which is refused with a
// report; a destroyed component raises the null-reference exception.
#include "physics2d/PlanarEdgeCollider.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarPhysicsMaterial.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarPolygonCollider.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"
#include "world/components/ComponentRules.h"
#include "world/components/ObjectDestruction.h"

#include "../ScriptComponentTestWorld.h"

#include <cmath>
#include <string>

namespace vireo {
namespace {

void physics2DBindingsRegisterClasses() {
    registerScriptAssetClass();
    registerPlanarPhysicsSettingsClass();
    registerPlanarRigidBodyClass();
    registerPlanarColliderBaseClass();
    registerPlanarShapeColliderClasses();
    registerPlanarEdgeColliderClass();
    registerPlanarPolygonColliderClasses();
    registerPlanarPhysicsMaterialClass();
    registerPlanarJointClasses();
}

class Physics2DBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = physics2DBindingsRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerPlanarRigidBodyMessageHandlers();
        registerPlanarColliderMessageHandlers();
        createComponentRules();
        time->fixedClock.deltaTime = 0.02f;
        settings = static_cast<PlanarPhysicsSettings*>(
            produceObject(PlanarPhysicsSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        setManagerInTable(kManagerSlotPlanarPhysics, settings);
        settings->applyPlanarTunables();
        initializePlanarPhysicsModule();
    }
    void TearDown() override {
        shutdownPlanarPhysicsModule();
        setManagerInTable(kManagerSlotPlanarPhysics, nullptr);
        destroyComponentRules();
        ScriptComponentTestWorld::TearDown();
    }
    static std::string call(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("Physics2DBindingProbe", method, 0), nullptr));
    }
    static void steps(int count) {
        for (int i = 0; i < count; ++i) {
            getPlanarPhysicsWorld()->step();
        }
    }

    PlanarPhysicsSettings* settings = nullptr;
};

TEST_F(Physics2DBindingsTest, AScriptBuildsASceneMovesItAndRunsEveryQuery) {
    // Six polygon corners in one convex piece, a two-segment ramp, the hinge on the world, the rope on the
    // pendulum, the hinge's motor switched on by setting it, the shared material set.
    EXPECT_EQ(call("BuildScene"), "1,6,2,True,True,True,True");
    steps(100);
    // The box rests on the ground (its skin apart) and sleeps, the pushed body moved, the hinge turns at
    // its motor speed, the rope pulls, the pendulum turned.
    EXPECT_EQ(call("Motion"), "0.51,True,False,True,True,True,True");
    // At (0, -0.25): the ground; 3 colliders near the origin (ground, box and the pushed circle); the
    // rectangle's array of one filled once, with a body's collider; the segment down crosses box and
    // ground; the ray's single hit is the box's top (its skin apart); the array of one holds one hit; the
    // circle sweep and the box sweep hit; the depth ray finds the ground;
    // a miss leaves the record alone and gives an empty array; the ignored pair reads back both ways and
    // a pair with null changes nothing.
    EXPECT_EQ(call("Queries"), "static,3,1,body,2,body,1.01,1,2,body,1,-7,0,True,False");
    EXPECT_EQ(call("Settings"), "12,-9.81,-20,True,0.02");
    EXPECT_EQ(settings->getVelocityIterations(), 12);
}

TEST_F(Physics2DBindingsTest, BadInputFromScriptsIsRefusedWithAReport) {
    call("BuildScene");
    ReportCapture reports;
    EXPECT_EQ(call("BadInput"), "True,6,True,3,True,True");
    for (int32_t count : {-1, 0x7FFFFFFF, kPolygonMaxScriptPathCount + 1}) {
        EXPECT_TRUE(reports.contains((std::to_string(count) + " paths; the count must be 0 to " +
                                      std::to_string(kPolygonMaxScriptPathCount))
                                         .c_str()))
            << count;
    }
    EXPECT_TRUE(reports.contains("100000 sides"));
    EXPECT_TRUE(reports.contains("2 sides"));
    EXPECT_TRUE(reports.contains("the scale must be above 0"));
    EXPECT_TRUE(reports.contains("a body's position must be finite"));
    EXPECT_TRUE(reports.contains("an edge needs at least 2 points"));
    steps(5);
    PlanarRigidBody* falling = nullptr;
    ManagedObject* wrapper =
        scriptingTestInvoke(scriptingTestMethod("Physics2DBindingProbe", "Falling", 0), nullptr);
    falling = static_cast<PlanarRigidBody*>(resolveBindingArgument<PlanarRigidBody>(wrapper));
    ASSERT_NE(falling, nullptr);
    EXPECT_TRUE(std::isfinite(falling->getPosition().x));
}

TEST_F(Physics2DBindingsTest, ADestroyedComponentRaisesAndANewMaterialIsARunTimeObject) {
    call("BuildScene");
    EXPECT_EQ(call("MaterialId"), "True,0.5");
    ManagedObject* wrapper =
        scriptingTestInvoke(scriptingTestMethod("Physics2DBindingProbe", "Falling", 0), nullptr);
    auto* body = resolveBindingArgument<PlanarRigidBody>(wrapper);
    ASSERT_NE(body, nullptr);
    destroyObjectImmediately(body, true);
    void* arguments[] = {wrapper};
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("Physics2DBindingProbe", "AfterDestroy", 1), arguments)),
              "raised");
}

} // namespace
} // namespace vireo
