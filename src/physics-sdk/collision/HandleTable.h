#pragma once
// 32-bit handles for registered records: the low 16 bits name a slot, the high 16 bits the slot's
// generation, which grows each time the slot is released so that a stale handle never names a later
// record. The records lie densely packed; released slots wait behind the live records and the most
// recently released one is reused first. The table holds at most 65535 records.

#include <cstdint>

namespace vireo::physicssdk {

// Secondary allocator tags of the table's four arrays.
inline constexpr uint32_t kHandleTableRecordsTag = 66;
inline constexpr uint32_t kHandleTableSlotToDenseTag = 67;
inline constexpr uint32_t kHandleTableDenseToSlotTag = 68;
inline constexpr uint32_t kHandleTableGenerationsTag = 69;
inline constexpr uint32_t kHandleTableInitialCapacity = 2;
inline constexpr uint32_t kHandleTableMaxCapacity = 0xFFFF;
inline constexpr uint16_t kHandleTableFreeSlot = 0xFFFF;
// What add answers when the record could not be registered (full table or failed growth).
inline constexpr uint32_t kHandleTableNoHandle = 0xFFFFFFFFu;

class HandleTable {
public:
    HandleTable();
    ~HandleTable() { releaseArrays(); }
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // False when the construction could not allocate its arrays.
    bool valid() const { return m_records != nullptr; }
    // The record's handle; kHandleTableNoHandle (code 2 reported when full) when it was not registered.
    uint32_t add(void* record);
    // Unregisters; stale or malformed handles are ignored.
    void remove(uint32_t handle);
    // The record a live handle names, else null.
    void* find(uint32_t handle) const;
    void releaseArrays();
    // Frees the current arrays and installs the given ones with their capacity.
    void setArrays(void** records, uint16_t* slotToDense, uint16_t* denseToSlot, uint16_t* generations,
                   uint32_t capacity);

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    int32_t freeCount() const { return m_free; }
    void* recordAt(uint32_t position) const { return m_records[position]; }
    uint16_t slotToDense(uint32_t slot) const { return m_slotToDense[slot]; }
    uint16_t denseToSlot(uint32_t position) const { return m_denseToSlot[position]; }
    uint16_t generation(uint32_t slot) const { return m_generations[slot]; }

private:
    bool growArrays();

    void** m_records = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint16_t* m_slotToDense = nullptr;
    uint16_t* m_denseToSlot = nullptr;
    uint16_t* m_generations = nullptr;
    int32_t m_free = 0;
};

} // namespace vireo::physicssdk
