#pragma once
// The set of overlapping object pairs of one broad phase. A pair is stored once, in a bucket of four slots
// on the chain of one of its two objects; every slot has one bit in each bit set below, and commit turns the
// current and previous marks into the step's created and lost pairs with a few word-wise operations.
// Objects and buckets are named by 16-bit indices; bucket 0 is never used for pairs.
//
// Chain heads live in the owner's storage: either a 16-bit field of each object record or a plain array of
// 16-bit heads. The set reaches them through a pointer to the owner's storage pointer (so the owner may
// reallocate it), a record stride and the field's offset in the record.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ObjectPool.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint16_t kPairBucketNone = 0xffff;  // the free-bucket list's end
inline constexpr uint32_t kPairBucketLimit = 0xfffe; // buckets appended while the count is at most this
inline constexpr uint32_t kPairSlotsPerBucket = 4;

struct PairBucket {
    uint16_t partners[kPairSlotsPerBucket];
    uint16_t next;
    uint16_t owner;
};

class PairSet {
public:
    // heads: the owner's pointer to its head storage; the head of object n is the 16-bit field at byte
    // n x stride + offset. reportsRemovals: slots removed directly (not through a commit) are also marked in
    // removed().
    PairSet(uint8_t* const* heads, uint32_t stride, uint32_t offset, bool reportsRemovals);
    ~PairSet();
    PairSet(const PairSet&) = delete;
    PairSet& operator=(const PairSet&) = delete;

    // Marks the pair present this step, storing it first when it is new. A pair that finds no bucket is
    // dropped, and the first such drop is logged.
    void addPair(uint16_t a, uint16_t b);
    // Drops the pair silently (current and previous cleared): a's chain first, then b's.
    void removePair(uint16_t a, uint16_t b);
    // Drops every pair of a's own chain silently; the number dropped.
    uint32_t removeAllPairs(uint16_t a);
    // Walks the chain from its head bucket and drops silently the first stored slot holding the partner;
    // true when there was one.
    bool removePairFromChain(uint16_t chainHead, uint16_t partner);
    // Drops silently every stored slot of the chain from its head bucket; the number dropped.
    uint32_t removeAllFromChain(uint16_t chainHead);
    // Drops silently every pair of a's chain whose partner's bit is set in objects.
    void removePairsWithPartners(uint16_t a, const BitSet& objects);
    // Clears the pair's current mark so that the next commit reports it lost; nothing when unknown.
    void endPair(uint16_t a, uint16_t b);
    // Frees every slot of a's chain and puts its buckets on the free list; the caller clears a's head.
    void releaseObject(uint16_t a);
    // created = current AND NOT previous; lost = previous AND NOT current; free = NOT (previous OR current);
    // previous = current.
    void commit();
    // Gives back every bucket whose four slots are free among those that held a pair lost at the last
    // purge's commit, then remembers the current lost set for the next purge.
    void purge();

    // The two objects of a stored slot: the bucket's owner and the slot's partner.
    uint16_t ownerOf(uint32_t slot) const { return m_buckets.data[slot / kPairSlotsPerBucket].owner; }
    uint16_t partnerOf(uint32_t slot) const {
        return m_buckets.data[slot / kPairSlotsPerBucket].partners[slot % kPairSlotsPerBucket];
    }
    const BitSet& current() const { return m_current; }
    const BitSet& created() const { return m_created; }
    const BitSet& lost() const { return m_lost; }
    const BitSet& removed() const { return m_removed; }
    BitSet& removed() { return m_removed; }
    uint32_t bucketCount() const { return m_buckets.count; }
    // The statistics counter of the purges: every pending bit they visited.
    uint64_t purgeVisits() const { return m_purgeVisits; }

private:
    uint16_t& head(uint16_t object) const {
        return *reinterpret_cast<uint16_t*>(*m_heads + size_t{object} * m_stride + m_offset);
    }
    // Walks a chain looking for a stored slot holding the partner; counts the buckets and remembers the last
    // bucket with a free slot. The slot found, or -1.
    int64_t findInChain(uint16_t owner, uint16_t partner, uint32_t& buckets, uint16_t& lastWithFree) const;
    void dropSlot(uint32_t slot);
    uint16_t takeBucket();

    BitSet m_current;
    BitSet m_previous;
    BitSet m_free;
    BitSet m_created;
    BitSet m_lost;
    BitSet m_pending;
    BitSet m_removed;
    LowLevelArray<PairBucket> m_buckets;
    uint16_t m_freeBucket = kPairBucketNone;
    uint64_t m_purgeVisits = 0;
    bool m_warned = false;
    bool m_reportsRemovals;
    uint8_t* const* m_heads;
    uint32_t m_stride;
    uint32_t m_offset;
};

// The pair set whose chain heads are a 16-bit field of each object record of the broad phase.
class RecordPairSet : public PairSet {
public:
    RecordPairSet(uint8_t* const* records, uint32_t recordBytes, uint32_t headOffset)
        : PairSet(records, recordBytes, headOffset, false) {}
};

// A record pair set that also marks in removed() every slot dropped directly (not through a commit).
class RemovalReportingPairSet : public PairSet {
public:
    RemovalReportingPairSet(uint8_t* const* records, uint32_t recordBytes, uint32_t headOffset)
        : PairSet(records, recordBytes, headOffset, true) {}
};

// The pair set whose chain heads are a plain array of 16-bit heads indexed by object.
class IndexPairSet : public PairSet {
public:
    explicit IndexPairSet(uint16_t* const* heads)
        : PairSet(reinterpret_cast<uint8_t* const*>(heads), sizeof(uint16_t), 0, false) {}
};

// How many bits of the set are set.
uint32_t countSetBits(const BitSet& bits);

} // namespace vireo::physicssdk
