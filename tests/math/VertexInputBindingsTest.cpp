// VertexInputBindings: the default-slot rule of bind (each channel 0-5 on its own slot, slot 0 and channels
// above 5 never default), the flag staying cleared until recomputeDefault, unbindSlot restoring it and
// keeping the bound-channel mask, and slot 0 recording only the channel.

#include "math/VertexInputBindings.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// The channel numbers the graphics device names (position, normal, colour, two coordinates, tangent).
constexpr int kPosition = 0;
constexpr int kNormal = 1;
constexpr int kColor = 2;
constexpr int kTexCoord0 = 3;
constexpr int kTexCoord1 = 4;
constexpr int kTangent = 5;

VertexInputBindings bindEveryChannelOnItsDefaultSlot() {
    VertexInputBindings bindings;
    bindings.bind(kPosition, 1);
    bindings.bind(kNormal, 3);
    bindings.bind(kColor, 2);
    bindings.bind(kTexCoord0, 5);
    bindings.bind(kTexCoord1, 6);
    bindings.bind(kTangent, 7);
    return bindings;
}

TEST(VertexInputBindingsTest, AFreshMappingIsEmptyAndDefault) {
    const VertexInputBindings bindings;
    EXPECT_EQ(bindings.slotMask, 0u);
    EXPECT_EQ(bindings.channelMask, 0u);
    EXPECT_EQ(bindings.isDefault, 1);
    for (int slot = 0; slot < VertexInputBindings::kSlotCount; ++slot) {
        EXPECT_EQ(bindings.channelOfSlot[slot], -1) << slot;
    }
}

TEST(VertexInputBindingsTest, OneBindingIsDefaultOnlyOnTheChannelsOwnSlot) {
    struct Case {
        int channel;
        int slot;
        uint8_t isDefault;
    };
    const Case cases[] = {
        {kPosition, 1, 1},  {kNormal, 3, 1},   {kColor, 2, 1},     {kTexCoord0, 5, 1}, {kTexCoord1, 6, 1},
        {kTangent, 7, 1},   {kPosition, 3, 0}, {kTexCoord0, 6, 0}, {kTexCoord1, 5, 0}, {kTangent, 13, 0},
        {kTexCoord0, 4, 0}, {6, 1, 0},         {6, 8, 0},          {31, 28, 0},
    };
    for (const Case& c : cases) {
        VertexInputBindings bindings;
        bindings.bind(c.channel, c.slot);
        EXPECT_EQ(bindings.isDefault, c.isDefault) << c.channel << " on " << c.slot;
        EXPECT_EQ(bindings.channelOfSlot[c.slot], c.channel);
        EXPECT_EQ(bindings.slotMask, 1u << c.slot);
        EXPECT_EQ(bindings.channelMask, 1u << c.channel);
        bindings.recomputeDefault();
        EXPECT_EQ(bindings.isDefault, c.isDefault) << "recomputed: " << c.channel << " on " << c.slot;
    }
}

TEST(VertexInputBindingsTest, EveryChannelOnItsDefaultSlotKeepsTheMappingDefault) {
    const VertexInputBindings bindings = bindEveryChannelOnItsDefaultSlot();
    EXPECT_EQ(bindings.isDefault, 1);
    EXPECT_EQ(bindings.slotMask, 0xEEu); // slots 1, 2, 3, 5, 6, 7
    EXPECT_EQ(bindings.channelMask, 0x3Fu);
}

TEST(VertexInputBindingsTest, UnbindingTheStraySlotMakesTheMappingDefaultAgainAndKeepsItsChannel) {
    VertexInputBindings bindings = bindEveryChannelOnItsDefaultSlot();
    bindings.bind(kTexCoord0, 9);
    EXPECT_EQ(bindings.isDefault, 0);
    bindings.unbindSlot(9);
    EXPECT_EQ(bindings.isDefault, 1);
    EXPECT_EQ(bindings.channelOfSlot[9], -1);
    EXPECT_EQ(bindings.slotMask, 0xEEu);
    EXPECT_EQ(bindings.channelMask, 0x3Fu);

    // A channel whose only slot goes stays in the channel mask.
    bindings.bind(6, 10);
    bindings.unbindSlot(10);
    EXPECT_EQ(bindings.isDefault, 1);
    EXPECT_EQ(bindings.channelMask, 0x7Fu);
}

TEST(VertexInputBindingsTest, UnbindingLeavesTheMappingNonDefaultWhileAnotherStraySlotRemains) {
    VertexInputBindings bindings = bindEveryChannelOnItsDefaultSlot();
    bindings.bind(kNormal, 8);
    bindings.bind(kColor, 9);
    bindings.unbindSlot(9);
    EXPECT_EQ(bindings.isDefault, 0);
    // Emptying a default slot does not make the stray one default.
    bindings.unbindSlot(3);
    EXPECT_EQ(bindings.isDefault, 0);
    bindings.unbindSlot(8);
    EXPECT_EQ(bindings.isDefault, 1);
}

TEST(VertexInputBindingsTest, OnceClearedTheFlagWaitsForRecomputeDefault) {
    VertexInputBindings bindings;
    bindings.bind(kColor, 3);
    EXPECT_EQ(bindings.isDefault, 0);
    // The normal replaces the colour on its own slot: the table is all default, the flag not yet.
    bindings.bind(kNormal, 3);
    bindings.bind(kPosition, 1);
    EXPECT_EQ(bindings.channelOfSlot[3], kNormal);
    EXPECT_EQ(bindings.channelMask, (1u << kColor) | (1u << kNormal) | (1u << kPosition));
    EXPECT_EQ(bindings.isDefault, 0);
    bindings.recomputeDefault();
    EXPECT_EQ(bindings.isDefault, 1);
}

TEST(VertexInputBindingsTest, SlotZeroRecordsTheChannelButNoSlotAndIsNeverDefault) {
    VertexInputBindings bindings;
    bindings.bind(kPosition, 0);
    EXPECT_EQ(bindings.channelMask, 1u << kPosition);
    EXPECT_EQ(bindings.slotMask, 0u);
    EXPECT_EQ(bindings.channelOfSlot[0], -1);
    EXPECT_EQ(bindings.isDefault, 0);
    // The table holds nothing, so the recomputed flag is set again.
    bindings.recomputeDefault();
    EXPECT_EQ(bindings.isDefault, 1);
}

} // namespace
} // namespace vireo
