#pragma once
// The per-thread ring of cached narrow-phase records. A kernel keeps a small record per shape pair from one
// step to the next (a cached axis, candidate features); the record lives in a fixed block handed out in a
// circle, and the pair keeps only a reference (ring, start position). A reference resolves until a later
// record has been placed over the record's first byte; after that it resolves to null and the kernel
// recomputes.
//
// Positions count the bytes handed out since init and are 64-bit, so they never wrap in practice: a pair
// that was not updated for a long time (a sleeping pair) can never see its old position come round again
// and read another pair's bytes as its own. kNoRecordPosition (all bits set) is never a real position:
// allocate refuses a record that would reach it.
//
// A ring is used only by the thread that owns it; nothing is freed record by record.

#include <cstdint>

namespace vireo::physicssdk {

class PairRecordRing;

// Marks "no record" in a reference's start, and "none yet" in a ring's lastStart.
inline constexpr uint64_t kNoRecordPosition = ~uint64_t{0};
// The capacity every thread context gives its ring.
inline constexpr uint32_t kThreadContextRingCapacity = 0x10000;

// A pair's handle to its record: the ring it lives in (null = none) and its start position.
struct PairRecordRef {
    PairRecordRing* ring = nullptr;
    uint64_t start = kNoRecordPosition;

    bool isNone() const { return ring == nullptr || start == kNoRecordPosition; }
};

class PairRecordRing {
public:
    PairRecordRing() = default;
    ~PairRecordRing();
    PairRecordRing(const PairRecordRing&) = delete;
    PairRecordRing& operator=(const PairRecordRing&) = delete;

    // Releases an existing block, sets the capacity, starts head at 0 and allocates the block through the
    // low-level hooks. lastStart is left as it was. False when the block could not be allocated (data
    // stays null and every later allocate fails).
    bool init(uint32_t capacity);
    // Frees the block, if there is one; data becomes null.
    void release();

    // Hands out size bytes: when the rest of the block is too small the rest is skipped (head advances to
    // the next block start) and the record starts at offset 0. When a source is given its size bytes are
    // copied in; when out is given it receives the record's address. The reference is (this ring, the
    // record's start); (null, kNoRecordPosition) when the request is larger than the capacity, the ring has
    // no block, or the position would reach kNoRecordPosition. A failure after the skip leaves head
    // advanced.
    PairRecordRef allocate(uint32_t size, const void* source, void** out);
    // The record's address, or null when the reference is of another ring, is none, lies ahead of head, or
    // a later record has since been placed over its first byte.
    void* resolve(const PairRecordRef& ref) const;

    uint32_t capacity() const { return m_capacity; }
    uint64_t head() const { return m_head; }
    uint64_t lastStart() const { return m_lastStart; }
    const unsigned char* data() const { return m_data; }

private:
    uint32_t offsetOf(uint64_t position) const;

    uint32_t m_capacity = 0;
    uint64_t m_head = 0;
    uint64_t m_lastStart = kNoRecordPosition;
    unsigned char* m_data = nullptr;
};

} // namespace vireo::physicssdk
