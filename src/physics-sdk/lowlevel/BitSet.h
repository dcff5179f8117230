#pragma once
// The low-level layer's one growable bit set: bit n lives in word n / 32 at position n mod 32, bits beyond
// the words read as clear, and the words (from lowLevelAllocate) only grow. Its owner releases them.
// forEachSetBit walks the set bits in ascending order.

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kBitSetWordBits = 32;

struct BitSet {
    uint32_t* words = nullptr;
    uint32_t wordCount = 0;

    void clearAll();
    void release();
    // Grows to n / 32 + 1 words (new words clear) when bit n lies beyond the words; false, the words as they
    // were, when the memory cannot be had (a set or clear of such a bit then does nothing).
    bool ensureBit(uint32_t n);
    // Set, clear and test run in every step's walks over bodies and pairs, so the common case (a bit within
    // the words) is inline and only a bit beyond them takes the growing path.
    void set(uint32_t n) {
        if (n / kBitSetWordBits < wordCount) {
            words[n / kBitSetWordBits] |= 1u << (n % kBitSetWordBits);
        } else {
            setGrowing(n);
        }
    }
    void clear(uint32_t n) {
        if (n / kBitSetWordBits < wordCount) {
            words[n / kBitSetWordBits] &= ~(1u << (n % kBitSetWordBits));
        } else {
            clearGrowing(n);
        }
    }
    bool test(uint32_t n) const {
        if (n / kBitSetWordBits >= wordCount) {
            return false;
        }
        return (words[n / kBitSetWordBits] >> (n % kBitSetWordBits)) & 1u;
    }
    // True when all count bits from first on are set (true for a count of 0).
    bool testRun(uint32_t first, uint32_t count) const;
    // Clears every bit, first replacing the words by n / 32 + 1 clear words when bit n lies beyond them.
    void resizeAndClear(uint32_t n);
    // The highest set bit; 0 when none is set (as for a set holding only bit 0).
    uint32_t highestSetBit() const;
    // this = this OR other, taking the other's length when it is longer.
    void orAssign(const BitSet& other);
    // this = other; a longer set keeps its length with the words beyond the other's cleared.
    void assign(const BitSet& other);
    // this = a AND NOT b over the longer of the two lengths.
    void andNotOf(const BitSet& a, const BitSet& b);
    // this = NOT (a OR b) over the longer of the two lengths.
    void norOf(const BitSet& a, const BitSet& b);

private:
    bool growTo(uint32_t count);
    void setGrowing(uint32_t n);
    void clearGrowing(uint32_t n);
};

inline constexpr uint32_t kBitSetDeBruijn = 0x077CB531u;
inline constexpr uint32_t kBitSetDeBruijnShift = 27;
// The position of each isolated bit, indexed by the top five bits of its product with the constant.
inline constexpr uint8_t kBitSetDeBruijnPositions[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                                         15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                                         16, 7,  26, 12, 18, 6,  11, 5,  10, 9};

// The position of the lowest set bit of a non-zero word, by the De Bruijn multiplication.
inline uint32_t lowestSetBitPosition(uint32_t word) {
    const uint32_t isolated = word & (0u - word);
    return kBitSetDeBruijnPositions[(isolated * kBitSetDeBruijn) >> kBitSetDeBruijnShift];
}

// Calls visit(index) for every set bit in ascending order. Each word is read once and walked as a copy, so
// the visitor may clear bits of the set (its visited bit too) without disturbing the walk; a bit it sets in
// the current word is not visited. Words past the current one are read afresh.
template <typename Visitor> void forEachSetBit(const BitSet& bits, Visitor&& visit) {
    for (uint32_t wordIndex = 0; wordIndex < bits.wordCount; ++wordIndex) {
        uint32_t word = bits.words[wordIndex];
        uint32_t offset = 0;
        while (word != 0) {
            const uint32_t position = lowestSetBitPosition(word);
            const uint32_t index = wordIndex * kBitSetWordBits + offset + position;
            // Two shifts: a shift by 32 of a word whose top bit was visited would be undefined.
            word >>= position;
            word >>= 1;
            offset += position + 1;
            visit(index);
        }
    }
}

} // namespace vireo::physicssdk
