/*
 * Keeps overlapping pairs in four-slot buckets chained per object, with the state of each slot
 * held in parallel bit sets. Adding, ending and dropping pairs change marks between commits;
 * commit compares the current marks with the previous ones, and purge later unlinks buckets that
 * have emptied. Searches test the free bit before the partner, because a freed slot keeps its old
 * partner value. Chains end at bucket 0, the free list at 0xffff.
 */
#include "physics-sdk/lowlevel/broadphase/PairSet.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstdio>

namespace vireo::physicssdk {

PairSet::PairSet(uint8_t* const* heads, uint32_t stride, uint32_t offset, bool reportsRemovals)
    : m_reportsRemovals(reportsRemovals), m_heads(heads), m_stride(stride), m_offset(offset) {
    m_buckets.reserve(64);
    // Index 0 ends a chain, so this placeholder keeps a real bucket from getting it.
    m_buckets.pushBack(PairBucket{});
}

PairSet::~PairSet() {
    m_buckets.release();
    m_current.release();
    m_previous.release();
    m_free.release();
    m_created.release();
    m_lost.release();
    m_pending.release();
    m_removed.release();
}

// Slots are numbered bucket x 4 + s, so slot 2 of bucket 3 is bit 14. On a miss the whole chain
// has been walked and buckets has grown by its full length.
int64_t PairSet::findInChain(uint16_t owner, uint16_t partner, uint32_t& buckets,
                             uint16_t& lastWithFree) const {
    for (uint16_t bucket = head(owner); bucket != 0; bucket = m_buckets.data[bucket].next) {
        ++buckets;
        for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
            const uint32_t slot = bucket * kPairSlotsPerBucket + s;
            if (m_free.test(slot)) {
                lastWithFree = bucket;
            } else if (m_buckets.data[bucket].partners[s] == partner) {
                return slot;
            }
        }
    }
    return -1;
}

void PairSet::addPair(uint16_t a, uint16_t b) {
    uint32_t countA = 0;
    uint32_t countB = 0;
    uint16_t freeA = 0;
    uint16_t freeB = 0;
    int64_t found = findInChain(a, b, countA, freeA);
    if (found < 0) {
        found = findInChain(b, a, countB, freeB);
    }
    // A pair ended earlier in the same step is still stored; setting its current bit again beside
    // the previous one makes the next commit report nothing for it.
    if (found >= 0) {
        m_current.set(static_cast<uint32_t>(found));
        return;
    }
    uint16_t bucket = freeA != 0 ? freeA : freeB;
    uint16_t partner = freeA != 0 ? b : a;
    if (bucket != 0) {
        for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
            const uint32_t slot = bucket * kPairSlotsPerBucket + s;
            if (m_free.test(slot)) {
                m_buckets.data[bucket].partners[s] = partner;
                m_current.set(slot);
                m_free.clear(slot);
                return;
            }
        }
    }
    bucket = takeBucket();
    if (bucket == 0) {
        if (!m_warned) {
            m_warned = true;
            char line[96];
            std::snprintf(line, sizeof(line), "broad phase: no pair bucket left, pair (%d, %d) dropped", a,
                          b);
            lowLevelLogError(line);
        }
        return;
    }
    // The shorter chain gets the bucket, and a tie goes to a: with 3 buckets for a and 2 for b, b
    // owns it.
    const uint16_t owner = countB < countA ? b : a;
    partner = owner == a ? b : a;
    // The reference is formed after takeBucket, whose pushBack may move the bucket array.
    PairBucket& taken = m_buckets.data[bucket];
    taken = PairBucket{};
    taken.partners[0] = partner;
    taken.owner = owner;
    taken.next = head(owner);
    head(owner) = bucket;
    const uint32_t first = bucket * kPairSlotsPerBucket;
    m_current.set(first);
    m_free.clear(first);
    m_previous.clear(first);
    // The other three slots must read as free at once, since another addPair may fill them before
    // commit rebuilds the free set.
    for (uint32_t s = 1; s < kPairSlotsPerBucket; ++s) {
        m_current.clear(first + s);
        m_previous.clear(first + s);
        m_free.set(first + s);
    }
}

// Returns 0 when no bucket is left. Appending stops at a count of 0xffff, so the highest index is
// 0xfffe and differs from the free list's end mark.
uint16_t PairSet::takeBucket() {
    if (m_freeBucket != kPairBucketNone) {
        const uint16_t bucket = m_freeBucket;
        m_freeBucket = m_buckets.data[bucket].next;
        return bucket;
    }
    if (m_buckets.count > kPairBucketLimit) {
        return 0;
    }
    m_buckets.pushBack(PairBucket{});
    return static_cast<uint16_t>(m_buckets.count - 1);
}

// With both marks gone, the next commit reports neither a creation nor a loss. The free bit is
// left clear for that commit to set.
void PairSet::dropSlot(uint32_t slot) {
    m_current.clear(slot);
    m_previous.clear(slot);
    if (m_reportsRemovals) {
        m_removed.set(slot);
    }
}

bool PairSet::removePairFromChain(uint16_t chainHead, uint16_t partner) {
    for (uint16_t bucket = chainHead; bucket != 0; bucket = m_buckets.data[bucket].next) {
        for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
            const uint32_t slot = bucket * kPairSlotsPerBucket + s;
            if (!m_free.test(slot) && m_buckets.data[bucket].partners[s] == partner) {
                dropSlot(slot);
                return true;
            }
        }
    }
    return false;
}

void PairSet::removePair(uint16_t a, uint16_t b) {
    if (!removePairFromChain(head(a), b)) {
        removePairFromChain(head(b), a);
    }
}

uint32_t PairSet::removeAllPairs(uint16_t a) {
    return removeAllFromChain(head(a));
}

uint32_t PairSet::removeAllFromChain(uint16_t chainHead) {
    uint32_t dropped = 0;
    for (uint16_t bucket = chainHead; bucket != 0; bucket = m_buckets.data[bucket].next) {
        for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
            const uint32_t slot = bucket * kPairSlotsPerBucket + s;
            if (!m_free.test(slot)) {
                dropSlot(slot);
                ++dropped;
            }
        }
    }
    return dropped;
}

void PairSet::removePairsWithPartners(uint16_t a, const BitSet& objects) {
    for (uint16_t bucket = head(a); bucket != 0; bucket = m_buckets.data[bucket].next) {
        for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
            const uint32_t slot = bucket * kPairSlotsPerBucket + s;
            if (!m_free.test(slot) && objects.test(m_buckets.data[bucket].partners[s])) {
                dropSlot(slot);
            }
        }
    }
}

void PairSet::endPair(uint16_t a, uint16_t b) {
    bool found = false;
    for (int side = 0; side < 2 && !found; ++side) {
        const uint16_t owner = side == 0 ? a : b;
        const uint16_t partner = side == 0 ? b : a;
        for (uint16_t bucket = head(owner); bucket != 0; bucket = m_buckets.data[bucket].next) {
            for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
                const uint32_t slot = bucket * kPairSlotsPerBucket + s;
                if (!m_free.test(slot) && m_buckets.data[bucket].partners[s] == partner) {
                    // The previous bit stays set, which is what makes commit count the pair as
                    // lost.
                    m_current.clear(slot);
                    found = true;
                }
            }
        }
    }
}

// The buckets skip the wait for purge, so their pending bits are cleared too. Pairs of a stored on
// other objects' chains are not touched here.
void PairSet::releaseObject(uint16_t a) {
    uint16_t bucket = head(a);
    while (bucket != 0) {
        const uint16_t next = m_buckets.data[bucket].next;
        for (uint32_t s = 0; s < kPairSlotsPerBucket; ++s) {
            const uint32_t slot = bucket * kPairSlotsPerBucket + s;
            m_current.clear(slot);
            m_previous.clear(slot);
            m_free.set(slot);
            m_pending.clear(slot);
        }
        m_buckets.data[bucket].next = m_freeBucket;
        m_freeBucket = bucket;
        bucket = next;
    }
}

void PairSet::commit() {
    // All three results need the old previous set. For previous 0110 and current 0011, created is
    // 0001, lost 0100 and free 1000; the lost slot becomes free one commit later.
    m_created.andNotOf(m_current, m_previous);
    m_lost.andNotOf(m_previous, m_current);
    m_free.norOf(m_previous, m_current);
    // Slots of buckets never taken read as free; they are set up when their bucket is taken.
    m_previous.assign(m_current);
}

// With one purge before each commit, a pair lost at commit 1 is remembered by purge 2, its slot
// becomes free at commit 2, and purge 3 can give the bucket back.
void PairSet::purge() {
    uint32_t lastBucket = 0;
    forEachSetBit(m_pending, [&](uint32_t slot) {
        ++m_purgeVisits;
        const uint32_t bucket = slot / kPairSlotsPerBucket;
        if (bucket == lastBucket || bucket == 0 || bucket >= m_buckets.count) {
            return;
        }
        lastBucket = bucket;
        if (!m_free.testRun(bucket * kPairSlotsPerBucket, kPairSlotsPerBucket)) {
            return;
        }
        PairBucket& record = m_buckets.data[bucket];
        // link points at the field naming the bucket, either the owner's head or the preceding
        // bucket's next, so one store unlinks it in both cases.
        uint16_t* link = &head(record.owner);
        while (*link != 0 && *link != bucket) {
            link = &m_buckets.data[*link].next;
        }
        if (*link != bucket) {
            return; // already given back with its owner's chain
        }
        *link = record.next;
        record.next = m_freeBucket;
        m_freeBucket = static_cast<uint16_t>(bucket);
    });
    m_pending.assign(m_lost);
}

uint32_t countSetBits(const BitSet& bits) {
    // Sums bits in pairs, nibbles, then bytes, and the multiplication gathers the byte counts in
    // the top byte. For 0xFF the steps give 0xAA, 0x44 and 0x08, and the result is 8.
    auto count = [](uint32_t word) {
        word = word - ((word >> 1) & 0x55555555u);
        word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
        return (((word + (word >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    };
    uint32_t total = 0;
    uint32_t i = 0;
    for (; i + 1 < bits.wordCount; i += 2) {
        total += count(bits.words[i]) + count(bits.words[i + 1]);
    }
    if (i < bits.wordCount) {
        total += count(bits.words[i]);
    }
    return total;
}

} // namespace vireo::physicssdk
