// Low-level handles and the scene table: the bit fields of a handle, a scene's own handle, the 64-slot
// table (the 65th registration refused, a freed slot taken again, a refused registration leaving the slot
// empty), the two look-ups, and a type-1 handle whose index lies beyond the table.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

// One handle taken apart into its three fields. Slot and type take six bits each and the index
// twenty, 32 in all, so the largest values are 63, 63 and 0xFFFFF.
struct HandleBitsCase {
    uint32_t slot;
    uint32_t type;
    uint32_t index;
};

namespace {} // namespace

class LowLevelHandleBits : public ::testing::TestWithParam<HandleBitsCase> {};

class LowLevelSceneTableTest : public LowLevelLayerFixture {
protected:
    // The tests count on a table that starts empty, slot 0 first, so whatever a test registered is
    // taken out again here, before the base fixture tears down its layer.
    void TearDown() override {
        for (LowLevelScene* scene : scenes) {
            if (scene != nullptr) {
                unregisterLowLevelScene(scene);
            }
        }
        LowLevelLayerFixture::TearDown();
    }
    // Scenes the test still has registered. An entry set to null was already unregistered, or its
    // registration was refused, and TearDown skips it.
    std::vector<LowLevelScene*> scenes;
};

TEST_P(LowLevelHandleBits, FieldsComeBackFromTheirBits) {
    const HandleBitsCase c = GetParam();
    const LowLevelHandle handle = makeLowLevelHandle(c.slot, c.type, c.index);
    // The expected value is built by multiplying and adding, independently of any shifts. The
    // fields do not overlap, so the sum carries nothing over: 63, 63, 0xFFFFF gives 0xFFFFFFFF.
    EXPECT_EQ(handle, c.slot * (1u << 26) + c.type * (1u << 20) + c.index);
    EXPECT_EQ(lowLevelHandleSlot(handle), c.slot);
    EXPECT_EQ(lowLevelHandleType(handle), c.type);
    EXPECT_EQ(lowLevelHandleIndex(handle), c.index);
}

INSTANTIATE_TEST_SUITE_P(Handles, LowLevelHandleBits,
                         ::testing::Values(HandleBitsCase{0, 0, 0}, HandleBitsCase{63, 63, 0xFFFFF},
                                           HandleBitsCase{5, kLowLevelTypeShape, 300},
                                           HandleBitsCase{1, kLowLevelTypePair, 0x80000},
                                           HandleBitsCase{62, kLowLevelTypeTask, 17}));

TEST(LowLevelHandle, ASceneNamesItsSlotTwice) {
    for (uint32_t slot = 0; slot < kLowLevelSceneSlots; ++slot) {
        // The factor 0x4000001 puts the slot both into the slot field and into the index, and
        // 0x100000 is type 1. Slot 5 gives 0x14000005 + 0x100000 = 0x14100005.
        EXPECT_EQ(makeLowLevelSceneHandle(slot), slot * 0x4000001u + 0x100000u);
    }
    EXPECT_EQ(makeLowLevelSceneHandle(5), 0x14100005u);
}

TEST_F(LowLevelSceneTableTest, TheSixtyFifthSceneIsRefusedAndAFreedSlotIsTakenAgain) {
    for (uint32_t i = 0; i < kLowLevelSceneSlots; ++i) {
        scenes.push_back(registerLowLevelScene(0, 0, 0, 0, 0));
        ASSERT_NE(scenes.back(), nullptr);
        EXPECT_EQ(scenes.back()->slot(), i);
    }
    // Counted once the table is full, so a refused registration that kept a block of memory would
    // show as a difference.
    const int64_t liveBefore = CountingHooks::liveBlocks.load();
    EXPECT_EQ(registerLowLevelScene(0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(CountingHooks::liveBlocks.load(), liveBefore);

    EXPECT_TRUE(unregisterLowLevelScene(scenes[3]));
    // Cleared at once, so that TearDown does not unregister the same scene a second time if a
    // later assertion ends the test.
    scenes[3] = nullptr;
    EXPECT_EQ(findSceneOfHandle(makeLowLevelHandle(3, kLowLevelTypeShape, 0)), nullptr);
    // Slot 3 is the only free one among 64. The third argument, 9, comes back from flag() and
    // tells the new scene from the old.
    scenes[3] = registerLowLevelScene(0, 1, 9, 0, 0);
    ASSERT_NE(scenes[3], nullptr);
    EXPECT_EQ(scenes[3]->slot(), 3u);
    EXPECT_EQ(scenes[3]->flag(), 9);
}

TEST_F(LowLevelSceneTableTest, ARefusedRegistrationLeavesTheSlotEmpty) {
    // The first argument, 1, is what gets this call refused. The same call with 0 then receives
    // slot 0, so the refusal kept no slot.
    EXPECT_EQ(registerLowLevelScene(1, 0, 0, 0, 0), nullptr);
    scenes.push_back(registerLowLevelScene(0, 0, 0, 0, 0));
    ASSERT_NE(scenes.back(), nullptr);
    EXPECT_EQ(scenes.back()->slot(), 0u);
}

TEST_F(LowLevelSceneTableTest, LookUpsFindTheSceneOfASlot) {
    for (int i = 0; i < 6; ++i) {
        scenes.push_back(registerLowLevelScene(0, 0, 0, 0, 0));
    }
    LowLevelScene* five = scenes[5];
    ASSERT_EQ(five->handle(), 0x14100005u);
    // This look-up goes by the slot field alone: neither the type nor the index 12345 changes the
    // answer.
    for (uint32_t type : {0u, kLowLevelTypeShape, kLowLevelTypePair, 63u}) {
        EXPECT_EQ(findSceneOfHandle(makeLowLevelHandle(5, type, 12345)), five);
    }
    EXPECT_EQ(findSceneByHandle(0x14100005u), five);
    // The index 5 names a filled slot, but the handle is not of the scene type, so this look-up
    // refuses it.
    EXPECT_EQ(findSceneByHandle(makeLowLevelHandle(5, kLowLevelTypeShape, 5)), nullptr);
    // By handle, the index names the slot; an empty slot gives null.
    EXPECT_EQ(findSceneByHandle(makeLowLevelHandle(0, kLowLevelTypeScene, 2)), scenes[2]);
    EXPECT_EQ(findSceneByHandle(makeLowLevelSceneHandle(40)), nullptr);
    EXPECT_EQ(findSceneOfHandle(makeLowLevelHandle(40, kLowLevelTypeShape, 0)), nullptr);
}

TEST_F(LowLevelSceneTableTest, ASceneHandleWhoseIndexLiesBeyondTheTableFindsNothing) {
    scenes.push_back(registerLowLevelScene(0, 0, 0, 0, 0));
    // 64 is the first index past the table and 0xFFFFF the largest the field can hold. Slot 0 is
    // filled, so a look-up that fell back on the slot field would wrongly find a scene.
    for (uint32_t index : {kLowLevelSceneSlots, 100u, 0xFFFFFu}) {
        EXPECT_EQ(findSceneByHandle(makeLowLevelHandle(0, kLowLevelTypeScene, index)), nullptr) << index;
    }
}
