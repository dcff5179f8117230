/*
 * Gives each entry of one dynamics step a wrapping 20-bit position and turns a position back into
 * its entry. Appending counts on from the generation's first position, clearing moves that first
 * position past the run it drops, and finding subtracts it again. All three must therefore wrap
 * with the same mask.
 */
#include "physics-sdk/lowlevel/dynamics/ExternalEntries.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"

namespace vireo::physicssdk {

bool ExternalEntryList::append(const void* object, uint32_t value, uint32_t generation, uint32_t& position) {
    if (m_entries.count > kExternalEntryLastPosition) {
        return false;
    }
    const uint32_t index = m_entries.count;
    if (!m_entries.pushBack(ExternalEntry{object, value, generation})) {
        return false;
    }
    position = (m_firstPosition + index) & kExternalEntryLastPosition;
    return true;
}

void ExternalEntryList::clear() {
    // Must run before the count is zeroed, since the count is the length of the run being dropped.
    m_firstPosition = (m_firstPosition + m_entries.count) & kExternalEntryLastPosition;
    m_entries.count = 0;
    ++m_generation;
}

const ExternalEntry* ExternalEntryList::find(uint32_t position) const {
    // The masked subtraction undoes the wrap: with a first position of 0xFFFFE, position 1 gives
    // index 3.
    const uint32_t index = (position - m_firstPosition) & kExternalEntryLastPosition;
    return position <= kExternalEntryLastPosition && index < m_entries.count ? &m_entries.data[index]
                                                                             : nullptr;
}

LowLevelHandle registerExternalEntry(DynamicsWorld& world, const void* object, uint32_t value,
                                     uint32_t generation) {
    uint32_t position = 0;
    if (!world.externalEntries().append(object, value, generation, position)) {
        lowLevelLog(kLowLevelLogRejected, "registerExternalEntry: the list is full (%u entries)",
                    kExternalEntryLastPosition + 1);
        return 0;
    }
    return makeLowLevelHandle(world.scene()->slot(), kLowLevelTypeExternalEntry, position);
}

} // namespace vireo::physicssdk
