#pragma once
// Handle-indexed record pools and the layer's plain growable array.
//
// An ObjectPool hands out records of one type from blocks of perBlock records, taken one block at a time
// up to maxBlocks. A record's pool index never changes, so it is the low 20 bits of the record's handle and
// a handle turns back into its record by a mask, a bound test, one bit test and a multiply-add. Records are
// constructed once, when their block is taken, and destroyed once, with the pool; acquire and release only
// move them between the free stack and the live set.
//
// A Record is constructed as Record(Owner* owner, uint32_t index) and answers poolIndex().

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace vireo::physicssdk {

template <typename Record, typename Owner> class ObjectPool {
public:
    // perBlock is a power of two.
    ObjectPool(Owner* owner, uint32_t perBlock, uint32_t maxBlocks)
        : m_perBlock(perBlock), m_maxBlocks(maxBlocks), m_shift(objectPoolLog2(perBlock)), m_owner(owner) {
        VIREO_ASSERT(perBlock != 0 && (perBlock & (perBlock - 1)) == 0,
                     "records per block are a power of two");
        VIREO_ASSERT(static_cast<uint64_t>(perBlock) * maxBlocks <= uint64_t{kLowLevelHandleIndexMask} + 1,
                     "every record index fits a handle's index bits");
        m_blocks = static_cast<Record**>(VIREO_LOWLEVEL_ALLOCATE(sizeof(Record*) * maxBlocks));
    }
    ~ObjectPool() { destroy(); }
    // False when the block table could not be allocated (the pool then hands out nothing).
    bool isUsable() const { return m_blocks != nullptr; }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A free record, now live; a block is taken first when none is free. Null when the pool is exhausted.
    Record* acquire() {
        if (m_freeCount == 0 && !grow()) {
            return nullptr;
        }
        Record* record = m_freeStack[--m_freeCount];
        m_liveBits.set(record->poolIndex());
        return record;
    }

    // Puts a live record back on the free stack (it is not destroyed); returns the free count before.
    uint32_t release(Record* record) {
        const uint32_t before = m_freeCount;
        m_liveBits.clear(record->poolIndex());
        m_freeStack[m_freeCount++] = record;
        return before;
    }

    // The live record a handle's index names; null for an index beyond the taken blocks or a free record.
    // The handle's type and scene bits are not looked at.
    Record* find(LowLevelHandle handle) const {
        const uint32_t index = lowLevelHandleIndex(handle);
        if (index >= m_blockCount * m_perBlock || index / kBitSetWordBits >= m_liveBits.wordCount ||
            !m_liveBits.test(index)) {
            return nullptr;
        }
        return recordAt(index);
    }

    // Takes one more block; false when maxBlocks are taken or the allocation fails.
    bool grow() {
        if (m_blocks == nullptr || m_blockCount == m_maxBlocks) {
            return false;
        }
        auto* block = static_cast<Record*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(Record) * m_perBlock));
        if (block == nullptr) {
            return false;
        }
        if (!replaceFreeStack(m_blockCount + 1) ||
            !m_liveBits.ensureBit(m_perBlock * (m_blockCount + 1) - 1)) {
            VIREO_LOWLEVEL_FREE(block);
            return false;
        }
        m_blocks[m_blockCount++] = block;
        constructBlock(block, (m_blockCount - 1) * m_perBlock);
        return true;
    }

    // Destroys every record without freeing it, then frees the blocks, the free stack, the block table and
    // the live bits. The pool is empty and unusable afterwards.
    void destroy() {
        if (m_blocks == nullptr) {
            return;
        }
        for (uint32_t b = 0; b < m_blockCount; ++b) {
            for (uint32_t i = 0; i < m_perBlock; ++i) {
                m_blocks[b][i].~Record();
            }
            VIREO_LOWLEVEL_FREE(m_blocks[b]);
        }
        VIREO_LOWLEVEL_FREE(m_freeStack);
        VIREO_LOWLEVEL_FREE(m_blocks);
        m_liveBits.release();
        m_blocks = nullptr;
        m_freeStack = nullptr;
        m_blockCount = 0;
        m_freeCount = 0;
    }

    uint32_t perBlock() const { return m_perBlock; }
    uint32_t maxBlocks() const { return m_maxBlocks; }
    uint32_t blockCount() const { return m_blockCount; }
    uint32_t freeCount() const { return m_freeCount; }
    const BitSet& liveBits() const { return m_liveBits; }

private:
    static uint32_t objectPoolLog2(uint32_t value) {
        uint32_t shift = 0;
        while ((1u << shift) < value) {
            ++shift;
        }
        return shift;
    }

    Record* recordAt(uint32_t index) const {
        if (m_maxBlocks == 1) {
            return &m_blocks[0][index];
        }
        return &m_blocks[index >> m_shift][index & (m_perBlock - 1)];
    }

    // The free stack is empty whenever a block is taken, so the new one needs no copy; false, the old one
    // kept, when the memory cannot be had.
    bool replaceFreeStack(uint32_t blockCount) {
        auto* stack =
            static_cast<Record**>(VIREO_LOWLEVEL_ALLOCATE(sizeof(Record*) * m_perBlock * blockCount));
        if (stack == nullptr) {
            return false;
        }
        VIREO_LOWLEVEL_FREE(m_freeStack);
        m_freeStack = stack;
        return true;
    }

    // From the last record to the first, so the block's first record ends on top of the free stack and
    // records are handed out in ascending index order.
    void constructBlock(Record* block, uint32_t firstIndex) {
        for (uint32_t i = m_perBlock; i-- > 0;) {
            Record* record = new (&block[i]) Record(m_owner, firstIndex + i);
            m_freeStack[m_freeCount++] = record;
        }
    }

    uint32_t m_perBlock;
    uint32_t m_maxBlocks;
    uint32_t m_blockCount = 0;
    uint32_t m_shift;
    Record** m_freeStack = nullptr;
    uint32_t m_freeCount = 0;
    Record** m_blocks = nullptr;
    Owner* m_owner;
    BitSet m_liveBits;
};

// The layer's growable array of plain records; growth takes 2 x capacity + 1 elements.
template <typename Element> struct LowLevelArray {
    static_assert(std::is_trivially_copyable_v<Element>, "elements are moved by copying their bytes");

    Element* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // Grows the storage to the capacity when it is smaller, keeping the elements; false, the storage as it
    // was, when the memory cannot be had.
    bool reserve(uint32_t minimumCapacity) {
        if (capacity >= minimumCapacity) {
            return true;
        }
        auto* grown = static_cast<Element*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(Element) * minimumCapacity));
        if (grown == nullptr) {
            return false;
        }
        if (count != 0) {
            std::memcpy(static_cast<void*>(grown), data, sizeof(Element) * count);
        }
        VIREO_LOWLEVEL_FREE(data);
        data = grown;
        capacity = minimumCapacity;
        return true;
    }

    // False, nothing appended, when the storage cannot grow.
    bool pushBack(const Element& element) {
        if (count == capacity && !reserve(2 * capacity + 1)) {
            return false;
        }
        data[count++] = element;
        return true;
    }

    void release() {
        VIREO_LOWLEVEL_FREE(data);
        data = nullptr;
        capacity = 0;
        count = 0;
    }
};

} // namespace vireo::physicssdk
