/*
 * Sorts in up to four passes over the key bytes, each reading indices from m_ranks, writing them
 * to m_ranks2 and swapping the two arrays. A scan beforehand fills all four byte histograms and
 * detects keys that already stand in order, in which case no pass runs. Bit 31 of m_sizeAndFlag
 * links the steps: while it is set, the passes take the keys in input order, and the first pass
 * that writes ranks clears it. The remaining bits hold the count the ranks were prepared for, so a
 * later call with the same count can start from the previous result.
 */
#include "physics-sdk/foundation/cooking/RadixSorter.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// True when b is not below a, in the key kind's own order.
bool radixInOrder(uint32_t a, uint32_t b, int kind) {
    // kind is the KeyKind enumerator cast to int, so these numbers depend on the order Signed,
    // Unsigned, Float in the header.
    if (kind == 0) {
        return static_cast<int32_t>(b) >= static_cast<int32_t>(a);
    }
    if (kind == 1) {
        return b >= a;
    }
    float fa;
    float fb;
    std::memcpy(&fa, &a, 4);
    std::memcpy(&fb, &b, 4);
    // Written as a negation, so a pair with a NaN counts as in order, as do plus and minus zero
    // either way round.
    return !(fb < fa);
}

// Key 0x01020304 raises histograms[0][4], histograms[1][3], histograms[2][2] and histograms[3][1].
void radixCount(uint32_t key, uint32_t (*histograms)[256]) {
    ++histograms[0][key & 0xFF];
    ++histograms[1][(key >> 8) & 0xFF];
    ++histograms[2][(key >> 16) & 0xFF];
    ++histograms[3][key >> 24];
}

} // namespace

RadixSorter::~RadixSorter() {
    if (m_ownsBuffers) {
        freeScratch(m_ranks2);
        freeScratch(m_ranks);
    }
}

bool RadixSorter::useExternalBuffers(uint32_t* ranks, uint32_t* scratch) {
    if (ranks == nullptr || scratch == nullptr) {
        return false;
    }
    if (m_ownsBuffers) {
        freeScratch(m_ranks2);
        freeScratch(m_ranks);
    }
    // From here on neither the destructor nor resizeRanks frees the arrays. The stored count
    // becomes 0 and the ranks invalid, so the next sort starts from input order and does not read
    // what the caller left in them.
    m_ranks = ranks;
    m_ranks2 = scratch;
    m_ownsBuffers = false;
    m_sizeAndFlag = kRanksInvalid;
    return true;
}

bool RadixSorter::resizeRanks(uint32_t count) {
    // Caller-owned arrays are taken as long enough without a check; their length is the caller's
    // promise.
    if (!m_ownsBuffers) {
        return true;
    }
    // The old ranks are not carried over: sort calls this only for a larger count, for which they
    // are no permutation.
    freeScratch(m_ranks2);
    freeScratch(m_ranks);
    m_ranks = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kRadixRanksFlags));
    m_ranks2 = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * count, kRadixScratchFlags));
    if (m_ranks != nullptr && m_ranks2 != nullptr) {
        return true;
    }
    freeScratch(m_ranks2);
    freeScratch(m_ranks);
    // The pointers are cleared so that the destructor or the next resize does not free the same
    // arrays again.
    m_ranks = m_ranks2 = nullptr;
    return false;
}

RadixSorter& RadixSorter::sortIntegers(const uint32_t* keys, uint32_t count, uint32_t mode) {
    // Any mode other than kRadixSortUnsigned sorts as signed.
    return sort(keys, count, mode == kRadixSortUnsigned ? KeyKind::Unsigned : KeyKind::Signed);
}

RadixSorter& RadixSorter::sortFloats(const float* keys, uint32_t count) {
    return sort(reinterpret_cast<const uint32_t*>(keys), count, KeyKind::Float);
}

// Counts every key's four bytes and checks whether the keys already stand in order (input order while
// the ranks are invalid, rank order otherwise). True when they do.
bool RadixSorter::buildHistograms(const uint32_t* keys, uint32_t count, KeyKind kind,
                                  uint32_t (*histograms)[256]) {
    const int order = static_cast<int>(kind);
    const bool invalid = !ranksValid();
    uint32_t previous = invalid ? keys[0] : keys[m_ranks[0]];
    uint32_t i = 0;
    for (; i < count; ++i) {
        const uint32_t next = invalid ? keys[i] : keys[m_ranks[i]];
        if (!radixInOrder(previous, next, order)) {
            break;
        }
        previous = next;
        // The key counted is keys[i] even when the order check follows the ranks. Totals do not
        // depend on order, and this way the loop below can resume at i after a break with each key
        // counted exactly once.
        radixCount(keys[i], histograms);
    }
    if (i == count) {
        return true;
    }
    for (; i < count; ++i) {
        radixCount(keys[i], histograms);
    }
    return false;
}

void RadixSorter::swapRanks() {
    uint32_t* t = m_ranks;
    m_ranks = m_ranks2;
    m_ranks2 = t;
}

// Places each index at its bucket's next position (or, for negative float buckets, at the bucket's end
// going backwards), in input order while the ranks are invalid, else in rank order.
void RadixSorter::scatterPass(const uint32_t* keys, uint32_t count, int byteIndex, uint32_t* starts,
                              bool backwardsNegative) {
    const bool invalid = !ranksValid();
    const int shift = 8 * byteIndex;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = invalid ? i : m_ranks[i];
        const uint32_t bucket = (keys[id] >> shift) & 0xFF;
        if (backwardsNegative && bucket >= 128) {
            // Among negative floats larger bits mean a smaller value, so the order left by the
            // lower bytes must be reversed. -1.0 (0xBF800000) and -1.5 (0xBFC00000) share top byte
            // 0xBF and arrive in that order; with the bucket's end at 2, -1.0 takes slot 1 and
            // -1.5 slot 0.
            m_ranks2[--starts[bucket]] = id;
        } else {
            m_ranks2[starts[bucket]++] = id;
        }
    }
    // After the swap m_ranks holds a full permutation, so the next pass must read it instead of
    // the input order.
    m_sizeAndFlag &= ~kRanksInvalid;
    swapRanks();
}

// Used when all the floats are negative with one top byte: the lower passes left them by ascending
// bits, which is descending value.
void RadixSorter::reverseRanks(uint32_t count) {
    const bool invalid = !ranksValid();
    for (uint32_t i = 0; i < count; ++i) {
        m_ranks2[i] = invalid ? count - 1 - i : m_ranks[count - 1 - i];
    }
    m_sizeAndFlag &= ~kRanksInvalid;
    swapRanks();
}

RadixSorter& RadixSorter::sort(const uint32_t* keys, uint32_t count, KeyKind kind) {
    if (keys == nullptr || count == 0 || (count & kRanksInvalid) != 0) {
        return *this;
    }
    ++m_totalCalls;
    const uint32_t stored = m_sizeAndFlag & ~kRanksInvalid;
    if (count != stored) {
        // The stored count follows the last call, not the largest one: owned arrays sorted with
        // 100, 10 and then 50 keys are allocated again for the 50.
        if (count > stored && !resizeRanks(count)) {
            m_sizeAndFlag = kRanksInvalid; // nothing prepared: the next sort tries again
            if (findPhysicsServices() != nullptr) {
                reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                   "no memory for %u sort ranks", count);
            }
            return *this;
        }
        // Ranks of another count may name indices out of range or miss some, so the old order is
        // dropped.
        m_sizeAndFlag = count | kRanksInvalid;
    }
    uint32_t histograms[4][256];
    std::memset(histograms, 0, sizeof(histograms));
    if (buildHistograms(keys, count, kind, histograms)) {
        if (!ranksValid()) {
            for (uint32_t i = 0; i < count; ++i) {
                m_ranks[i] = i;
            }
        }
        ++m_coherentHits;
        return *this;
    }
    uint32_t negatives = 0;
    if (kind != KeyKind::Unsigned) {
        for (uint32_t b = 128; b < 256; ++b) {
            // Top-byte buckets from 128 up have the sign bit set, so this total is the slot where
            // the non-negative keys begin.
            negatives += histograms[3][b];
        }
    }
    for (int byteIndex = 0; byteIndex < 4; ++byteIndex) {
        const uint32_t* histogram = histograms[byteIndex];
        const uint32_t firstBucket = (keys[0] >> (8 * byteIndex)) & 0xFF;
        // When one bucket holds all the keys, the pass could not change their order. Unsigned keys
        // below 256, for example, need only the pass over byte 0.
        const bool shared = histogram[firstBucket] == count;
        uint32_t starts[256];
        if (byteIndex < 3 || kind == KeyKind::Unsigned) {
            if (shared) {
                continue;
            }
            // Each bucket starts where the one before it ends: counts 2, 0, 3 give starts 0, 2, 2,
            // and the next bucket starts at 5.
            starts[0] = 0;
            for (uint32_t b = 1; b < 256; ++b)
                starts[b] = starts[b - 1] + histogram[b - 1];
            scatterPass(keys, count, byteIndex, starts, false);
        } else if (kind == KeyKind::Signed) {
            if (shared) {
                continue;
            }
            // Negative keys (buckets 128-255) first, then 0-127 after them.
            starts[128] = 0;
            for (uint32_t b = 129; b < 256; ++b)
                starts[b] = starts[b - 1] + histogram[b - 1];
            // Keys 5, -1, 3 leave the byte 0 pass as 3, 5, -1. With one negative, bucket 255
            // starts at slot 0 and bucket 0 at slot 1, giving -1, 3, 5 and the ranks 1, 2, 0.
            starts[0] = negatives;
            for (uint32_t b = 1; b < 128; ++b)
                starts[b] = starts[b - 1] + histogram[b - 1];
            scatterPass(keys, count, byteIndex, starts, false);
        } else if (shared) {
            // All keys share the top byte: nothing to do for non-negative keys; negative ones reverse.
            if (firstBucket >= 128) {
                reverseRanks(count);
            }
        } else {
            // Non-negative buckets ascending after the negatives; negative buckets from 255 down, each
            // filled from its end backwards.
            starts[0] = negatives;
            for (uint32_t b = 1; b < 128; ++b)
                starts[b] = starts[b - 1] + histogram[b - 1];
            // For negative buckets starts holds one past the last slot, since scatterPass
            // decrements before it writes. With 2 keys in bucket 192 and 3 in bucket 191, the only
            // negative ones, the ends are 2 and 5, so they fill slots 0-1 and 2-4.
            starts[255] = histogram[255];
            for (uint32_t b = 254; b >= 128; --b)
                starts[b] = starts[b + 1] + histogram[b];
            scatterPass(keys, count, byteIndex, starts, true);
        }
    }
    return *this;
}

} // namespace vireo::physicssdk
