/*
 * Exercises a set of process-wide pointer slots and a colour-space query that reads through two
 * registered addresses. What is registered outlives a test, so each test has to leave the slots it
 * used empty again. The first does this by hand at its end, while the second relies on a fixture
 * whose teardown also runs after a failed expectation.
 */
#include "math/ModuleInterfaceSlots.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Restores the colour-space sources after each test.
class ColorSpaceSources : public ::testing::Test {
protected:
    // The registered addresses belong to locals of the test body, which are gone once it returns.
    // Without this reset a later query would read through a dangling pointer.
    void TearDown() override {
        setColorSpaceSettingSource(nullptr);
        setSRGBFramebufferCapabilitySource(nullptr);
    }
};

TEST(ModuleInterfaceSlots, EverySlotStartsEmptyAndHoldsWhatIsSet) {
    EXPECT_EQ(getAnimationModuleInterface(), nullptr);
    EXPECT_EQ(getPhysicsModuleInterface(), nullptr);
    EXPECT_EQ(getPhysicsQueryInterface(), nullptr);
    EXPECT_EQ(getTerrainModuleInterface(), nullptr);
    EXPECT_EQ(getAudioModuleInterface(), nullptr);
    EXPECT_EQ(getFrameTimingInterface(), nullptr);
    EXPECT_EQ(getAnimatorModuleInterface(), nullptr);

    // Any object will do: the slots only store the address.
    int objects[8];
    // Each slot gets a different element, so a setter that wrote into a neighbouring slot would
    // show up as a wrong address below.
    setAnimationModuleInterface(reinterpret_cast<AnimationModuleInterface*>(&objects[0]));
    setPhysicsModuleInterface(reinterpret_cast<PhysicsModuleInterface*>(&objects[1]));
    setPhysicsQueryInterface(reinterpret_cast<PhysicsQueryInterface*>(&objects[2]));
    auto* terrain = reinterpret_cast<TerrainModuleInterface*>(&objects[3]);
    EXPECT_EQ(setTerrainModuleInterface(terrain), terrain);
    setAudioModuleInterface(reinterpret_cast<AudioModuleInterface*>(&objects[4]));
    setPhysics2DModuleInterface(reinterpret_cast<Physics2DModuleInterface*>(&objects[5]));
    setAnimatorModuleInterface(reinterpret_cast<AnimatorModuleInterface*>(&objects[6]));
    EXPECT_EQ(static_cast<void*>(getAnimationModuleInterface()), &objects[0]);
    EXPECT_EQ(static_cast<void*>(getPhysicsModuleInterface()), &objects[1]);
    EXPECT_EQ(static_cast<void*>(getPhysicsQueryInterface()), &objects[2]);
    EXPECT_EQ(getTerrainModuleInterface(), terrain);
    EXPECT_EQ(static_cast<void*>(getAudioModuleInterface()), &objects[4]);
    EXPECT_EQ(static_cast<void*>(getAnimatorModuleInterface()), &objects[6]);
    EXPECT_EQ(getFrameTimingInterface(), nullptr); // never set by anything

    // The array dies with this function, so the slots must not keep its addresses.
    setAnimationModuleInterface(nullptr);
    setPhysicsModuleInterface(nullptr);
    setPhysicsQueryInterface(nullptr);
    // The slot still holds terrain here, so a null result shows that the setter returns the new
    // value and not the one it replaced.
    EXPECT_EQ(setTerrainModuleInterface(nullptr), nullptr);
    setAudioModuleInterface(nullptr);
    setPhysics2DModuleInterface(nullptr);
    setAnimatorModuleInterface(nullptr);
    EXPECT_EQ(getAnimationModuleInterface(), nullptr);
    EXPECT_EQ(getTerrainModuleInterface(), nullptr);
    doNothing();
}

TEST_F(ColorSpaceSources, UnknownBeforeSettingsThenGatedBySRGBSupport) {
    EXPECT_EQ(getActiveColorSpace(), -1);
    uint8_t capability = 1;
    setSRGBFramebufferCapabilitySource(&capability);
    EXPECT_EQ(getActiveColorSpace(), -1); // a device alone is not enough
    int32_t setting = kColorSpaceLinear;
    setColorSpaceSettingSource(&setting);
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceLinear);
    // The setting is passed through as it is, without a check against the known colour spaces.
    setting = 7;
    EXPECT_EQ(getActiveColorSpace(), 7); // the live setting is read
    capability = 0;
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma); // and the live capability
    setting = kColorSpaceLinear;
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma);
    capability = 1;
    // The setting is linear and the capability was just put back to 1, so the fall to gamma can
    // come only from the missing source.
    setSRGBFramebufferCapabilitySource(nullptr);
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma); // no device, no sRGB framebuffers
    setColorSpaceSettingSource(nullptr);
    EXPECT_EQ(getActiveColorSpace(), -1);
}

} // namespace
} // namespace vireo
