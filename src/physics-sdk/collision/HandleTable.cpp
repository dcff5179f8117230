/*
 * Hands out handles through two index maps that are inverses of each other for the live records:
 * slot to dense position and dense position to slot. Positions from m_count up to m_count + m_free
 * hold the released slots, so add takes a slot from there and remove puts one there by moving
 * m_count. The four arrays share one capacity and are allocated and replaced together. Growing
 * copies entries to the same indices, so handles stay valid, while a record's dense position can
 * change when another record is removed.
 */
#include "physics-sdk/collision/HandleTable.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

template <typename T> T* allocateEntries(uint32_t count, uint32_t tag) {
    return static_cast<T*>(getSecondaryAllocator()->allocate(sizeof(T) * static_cast<size_t>(count), tag));
}

void freeEntries(void* p) {
    if (p != nullptr) {
        getSecondaryAllocator()->free(p);
    }
}

} // namespace

HandleTable::HandleTable() {
    void** records = allocateEntries<void*>(kHandleTableInitialCapacity, kHandleTableRecordsTag);
    uint16_t* slotToDense =
        allocateEntries<uint16_t>(kHandleTableInitialCapacity, kHandleTableSlotToDenseTag);
    uint16_t* denseToSlot =
        allocateEntries<uint16_t>(kHandleTableInitialCapacity, kHandleTableDenseToSlotTag);
    uint16_t* generations =
        allocateEntries<uint16_t>(kHandleTableInitialCapacity, kHandleTableGenerationsTag);
    // Either all four arrays are installed or none: a partial set is freed and m_records stays
    // null, which makes add, remove and find refuse.
    if (records == nullptr || slotToDense == nullptr || denseToSlot == nullptr || generations == nullptr) {
        freeEntries(records);
        freeEntries(slotToDense);
        freeEntries(denseToSlot);
        freeEntries(generations);
        return;
    }
    for (uint32_t i = 0; i < kHandleTableInitialCapacity; ++i) {
        records[i] = nullptr;
        slotToDense[i] = kHandleTableFreeSlot;
        denseToSlot[i] = kHandleTableFreeSlot;
        generations[i] = 0;
    }
    setArrays(records, slotToDense, denseToSlot, generations, kHandleTableInitialCapacity);
}

void HandleTable::releaseArrays() {
    freeEntries(m_records);
    freeEntries(m_slotToDense);
    freeEntries(m_denseToSlot);
    freeEntries(m_generations);
    m_records = nullptr;
    m_slotToDense = nullptr;
    m_denseToSlot = nullptr;
    m_generations = nullptr;
}

void HandleTable::setArrays(void** records, uint16_t* slotToDense, uint16_t* denseToSlot,
                            uint16_t* generations, uint32_t capacity) {
    // The old arrays go first, so a caller must already have copied what it needs from them, as
    // growArrays does. m_count and m_free are left as they are.
    releaseArrays();
    m_records = records;
    m_slotToDense = slotToDense;
    m_denseToSlot = denseToSlot;
    m_generations = generations;
    m_capacity = capacity;
}

bool HandleTable::growArrays() {
    // Capacities run 2, 4, 8 up to 32768 and then 65535, because 65536 is cut back. Slot 0xFFFF
    // therefore never exists and its number can mark a free entry.
    uint32_t capacity = m_capacity * 2;
    if (capacity > kHandleTableMaxCapacity) {
        capacity = kHandleTableMaxCapacity;
    }
    void** records = allocateEntries<void*>(capacity, kHandleTableRecordsTag);
    uint16_t* slotToDense = allocateEntries<uint16_t>(capacity, kHandleTableSlotToDenseTag);
    uint16_t* denseToSlot = allocateEntries<uint16_t>(capacity, kHandleTableDenseToSlotTag);
    uint16_t* generations = allocateEntries<uint16_t>(capacity, kHandleTableGenerationsTag);
    if (records == nullptr || slotToDense == nullptr || denseToSlot == nullptr || generations == nullptr) {
        freeEntries(records);
        freeEntries(slotToDense);
        freeEntries(denseToSlot);
        freeEntries(generations);
        return false;
    }
    // add grows only when no released slot waits, so the slots used so far are exactly those below
    // m_count, and copying that many entries keeps their generations.
    std::memcpy(records, m_records, sizeof(void*) * m_count);
    std::memcpy(slotToDense, m_slotToDense, sizeof(uint16_t) * m_count);
    std::memcpy(denseToSlot, m_denseToSlot, sizeof(uint16_t) * m_count);
    std::memcpy(generations, m_generations, sizeof(uint16_t) * m_count);
    for (uint32_t i = m_count; i < capacity; ++i) {
        records[i] = nullptr;
        slotToDense[i] = kHandleTableFreeSlot;
        denseToSlot[i] = kHandleTableFreeSlot;
        generations[i] = 0;
    }
    setArrays(records, slotToDense, denseToSlot, generations, capacity);
    return true;
}

uint32_t HandleTable::add(void* record) {
    if (m_records == nullptr) {
        reportInvalidOperation("handle table: the table has no storage", __FILE__, __LINE__);
        return kHandleTableNoHandle;
    }
    if (m_free > 0) {
        // The first position behind the live records holds the last released slot. remove has
        // already raised its generation, so the new handle differs from the released one.
        const uint16_t slot = m_denseToSlot[m_count];
        m_records[m_count] = record;
        m_slotToDense[slot] = static_cast<uint16_t>(m_count);
        ++m_count;
        --m_free;
        return (static_cast<uint32_t>(m_generations[slot]) << 16) | slot;
    }
    if (m_count >= kHandleTableMaxCapacity) {
        reportInvalidOperation("handle table: 65535 records are registered, the table is full", __FILE__,
                               __LINE__);
        return kHandleTableNoHandle;
    }
    if (m_count == m_capacity && !growArrays()) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "handle table: growing past %u entries failed", m_capacity);
        return kHandleTableNoHandle;
    }
    const uint32_t slot = m_count;
    m_records[slot] = record;
    m_slotToDense[slot] = static_cast<uint16_t>(slot);
    m_denseToSlot[slot] = static_cast<uint16_t>(slot);
    ++m_count;
    return slot | (static_cast<uint32_t>(m_generations[slot]) << 16);
}

void HandleTable::remove(uint32_t handle) {
    const uint32_t slot = handle & 0xFFFFu;
    if (m_records == nullptr || slot >= m_capacity || m_slotToDense[slot] == kHandleTableFreeSlot ||
        m_slotToDense[slot] >= m_capacity || m_count == 0 || (handle >> 16) != m_generations[slot]) {
        return;
    }
    // The last live record fills the gap. With slots 0, 1, 2 at positions 0, 1, 2, removing slot 0
    // moves slot 2's record to position 0 and parks slot 0 at position 2; the next add takes it
    // with generation 1, giving handle 0x10000. Marking the slot free must follow the move,
    // because when the removed record is itself the last one the move writes to the same entry.
    --m_count;
    const uint16_t d = m_slotToDense[slot];
    m_records[d] = m_records[m_count];
    m_slotToDense[m_denseToSlot[m_count]] = d;
    m_denseToSlot[d] = m_denseToSlot[m_count];
    m_denseToSlot[m_count] = static_cast<uint16_t>(slot);
    m_slotToDense[slot] = kHandleTableFreeSlot;
    ++m_free;
    m_generations[slot] = static_cast<uint16_t>(m_generations[slot] + 1);
}

void* HandleTable::find(uint32_t handle) const {
    const uint32_t slot = handle & 0xFFFFu;
    // The position test also rejects free slots, since 0xFFFF is never below m_count.
    // kHandleTableNoHandle fails at the capacity test, as its slot is 0xFFFF.
    if (m_records == nullptr || slot >= m_capacity || m_slotToDense[slot] >= m_count ||
        (handle >> 16) != m_generations[slot]) {
        return nullptr;
    }
    return m_records[m_slotToDense[slot]];
}

} // namespace vireo::physicssdk
