#pragma once
// The two fixed name tables that bind clip curves by name hash: the 134 human channel names (one per human
// channel of a clip, in channel order) with their CRC-32 index sorted by hash, and the 103 binding
// attribute names (property names that generic curves address) with their CRC-32s.
//
// Channel order: 7 root-motion channels (position x, y, z; rotation x, y, z, w), 7 body channels (the
// same), four goals of 7 channels each, the 52 body values, then 20 finger values of each hand.
//
// The channel tables are built once by the animation module's initialisation, before any evaluation. The
// attribute table is built by its first user behind a one-time flag without a lock: its users (the
// binding builds) must not make that first call on two threads at once.

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kHumanChannelCount = 134;
inline constexpr uint32_t kHumanChannelNameCapacity = 128;
inline constexpr uint32_t kBindingAttributeCount = 103;
inline constexpr uint32_t kHumanChannelRootMotion = 0;
inline constexpr uint32_t kHumanChannelBody = 7;
inline constexpr uint32_t kHumanChannelFirstGoal = 14;
inline constexpr uint32_t kHumanChannelsPerTransform = 7;
inline constexpr uint32_t kHumanChannelFirstBodyValue = 42;
inline constexpr uint32_t kHumanChannelFirstHand = 94;
inline constexpr uint32_t kHumanChannelsPerHand = 20;

struct HumanChannelCrcEntry {
    uint32_t channel;
    uint32_t crc;
};

struct BindingAttributeName {
    uint32_t crc;
    const char* name;
};

void buildHumanChannelNames();
void buildHumanChannelCrcIndex();
// Both of the above, in that order.
void initHumanChannelTables();
// The name of a channel (empty before the tables are built); null outside 0-133.
const char* getHumanChannelName(uint32_t channel);
// The 134 (channel, CRC) pairs in ascending unsigned CRC order.
const HumanChannelCrcEntry* getHumanChannelCrcIndex();

// The 103 pairs, built on the first call.
const BindingAttributeName* buildBindingAttributeNameTable();
// The CRC of attribute index (0 outside the table).
uint32_t getBindingAttributeCrc(uint32_t index);

// Copies text into a slot of capacity bytes, cut at capacity - 1 characters and always terminated.
void copyHumanChannelName(char* slot, uint32_t capacity, const char* text);

} // namespace vireo
