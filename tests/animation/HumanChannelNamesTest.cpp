// Covers the human channel and binding attribute name tables: the CRC index holds every channel once in
// ascending hash order with each hash computed by the test's own bitwise CRC-32; the goal channels are the
// goal bone's name, the position or rotation suffix (the attribute table's first two names) and a
// component; every channel name is distinct; the attribute CRCs against the test's CRC, with the table
// built once; a name longer than a slot is cut at 127 characters and terminated.
#include "animation/avatar/HumanChannelNames.h"
#include "animation/animator/HumanBoneTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vireo {
namespace {

// The reflected CRC-32 bit by bit, independent of the engine's table.
uint32_t namesTestCrc(const char* text) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* c = text; *c != 0; ++c) {
        crc ^= static_cast<uint8_t>(*c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

TEST(HumanChannelNamesTest, TheCrcIndexHoldsEveryChannelOnceInAscendingOrder) {
    initHumanChannelTables();
    const HumanChannelCrcEntry* index = getHumanChannelCrcIndex();
    std::set<uint32_t> channels;
    std::set<std::string> names;
    for (uint32_t i = 0; i < kHumanChannelCount; ++i) {
        channels.insert(index[i].channel);
        ASSERT_LT(index[i].channel, kHumanChannelCount);
        EXPECT_EQ(index[i].crc, namesTestCrc(getHumanChannelName(index[i].channel)));
        if (i > 0) {
            EXPECT_LT(index[i - 1].crc, index[i].crc);
        }
        names.insert(getHumanChannelName(i));
    }
    EXPECT_EQ(channels.size(), kHumanChannelCount);
    EXPECT_EQ(names.size(), kHumanChannelCount);
    EXPECT_EQ(getHumanChannelName(kHumanChannelCount), nullptr);
}

TEST(HumanChannelNamesTest, GoalChannelsJoinTheBoneNameTheSuffixAndTheComponent) {
    initHumanChannelTables();
    const BindingAttributeName* attributes = buildBindingAttributeNameTable();
    const std::string foot = bodyBoneNameText(kBoneFootLeft);
    const std::string wrist = bodyBoneNameText(kBoneWristRight);
    EXPECT_EQ(getHumanChannelName(kHumanChannelFirstGoal), foot + attributes[0].name + ".x");
    EXPECT_EQ(getHumanChannelName(kHumanChannelFirstGoal + 6), foot + attributes[1].name + ".w");
    EXPECT_EQ(getHumanChannelName(kHumanChannelFirstGoal + 3 * 7 + 2), wrist + attributes[0].name + ".z");
    EXPECT_EQ(getHumanChannelName(kHumanChannelFirstBodyValue), std::string(bodyDofNameText(0)));
    const std::string secondHand = getHumanChannelName(kHumanChannelFirstHand + kHumanChannelsPerHand);
    EXPECT_EQ(secondHand.rfind(kSecondHandNamePrefix, 0), 0u);
}

TEST(HumanChannelNamesTest, AttributeCrcsAreTheirNamesHashesFromOneTable) {
    const BindingAttributeName* first = buildBindingAttributeNameTable();
    EXPECT_EQ(buildBindingAttributeNameTable(), first);
    std::set<std::string> names;
    for (uint32_t i = 0; i < kBindingAttributeCount; ++i) {
        ASSERT_NE(first[i].name, nullptr);
        names.insert(first[i].name);
        EXPECT_EQ(getBindingAttributeCrc(i), namesTestCrc(first[i].name)) << i;
    }
    EXPECT_EQ(names.size(), kBindingAttributeCount);
    EXPECT_EQ(getBindingAttributeCrc(kBindingAttributeCount), 0u);
}

TEST(HumanChannelNamesTest, ALongNameIsCutAt127CharactersAndTerminated) {
    const std::string longName(200, 'n');
    char slot[kHumanChannelNameCapacity + 1];
    slot[kHumanChannelNameCapacity] = '#';
    copyHumanChannelName(slot, kHumanChannelNameCapacity, longName.c_str());
    EXPECT_EQ(std::string(slot), longName.substr(0, kHumanChannelNameCapacity - 1));
    EXPECT_EQ(slot[kHumanChannelNameCapacity], '#');
}

} // namespace
} // namespace vireo
