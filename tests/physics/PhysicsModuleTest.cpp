#include "physics-sdk/api/SdkRoot.h"
#include "physics/PhysicsTestWorld.h"

namespace vireo {
namespace {

using PhysicsModuleTest = PhysicsTestWorld;

TEST_F(PhysicsModuleTest, TheModuleHoldsTwoScenesWhileItRunsAndNoneAfterItStops) {
    ASSERT_NE(getEnginePhysicsSdk(), nullptr);
    ASSERT_NE(getMainPhysicsScene(), nullptr);
    ASSERT_NE(getInactiveBodyScene(), nullptr);
    EXPECT_NE(getMainPhysicsScene(), getInactiveBodyScene());
    EXPECT_EQ(getEnginePhysicsSdk()->getSceneCount(), 2u);
    EXPECT_EQ(getPhysicsManager(), manager);
    cleanupPhysicsModule();
    EXPECT_EQ(getMainPhysicsScene(), nullptr);
    EXPECT_EQ(getInactiveBodyScene(), nullptr);
    EXPECT_EQ(getEnginePhysicsSdk(), nullptr);
    // A second stop, as the fixture's, releases nothing twice.
}

} // namespace
} // namespace vireo
