/*
 * Grows, combines and scans a set of bits held in 32-bit words. Growth obtains the new block
 * before freeing the old one, so a failed allocation leaves the present words in place. The
 * combining methods read words beyond a set's length as zero, which lets sets of different lengths
 * mix.
 */
#include "physics-sdk/lowlevel/BitSet.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

uint32_t* bitSetAllocateWords(uint32_t count) {
    return static_cast<uint32_t*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(uint32_t) * count));
}

uint32_t bitSetWordAt(const BitSet& bits, uint32_t i) {
    return i < bits.wordCount ? bits.words[i] : 0u;
}

} // namespace

// The count must not be below wordCount: the copy would overrun the new block and the size of the
// zero fill would wrap.
bool BitSet::growTo(uint32_t count) {
    uint32_t* grown = bitSetAllocateWords(count);
    if (grown == nullptr) {
        return false;
    }
    if (wordCount != 0) {
        std::memcpy(grown, words, sizeof(uint32_t) * wordCount);
    }
    std::memset(grown + wordCount, 0, sizeof(uint32_t) * (count - wordCount));
    VIREO_LOWLEVEL_FREE(words);
    words = grown;
    wordCount = count;
    return true;
}

void BitSet::clearAll() {
    if (wordCount != 0) {
        std::memset(words, 0, sizeof(uint32_t) * wordCount);
    }
}

void BitSet::release() {
    VIREO_LOWLEVEL_FREE(words);
    words = nullptr;
    wordCount = 0;
}

bool BitSet::ensureBit(uint32_t n) {
    return n / kBitSetWordBits < wordCount || growTo(n / kBitSetWordBits + 1);
}

void BitSet::setGrowing(uint32_t n) {
    if (ensureBit(n)) {
        words[n / kBitSetWordBits] |= 1u << (n % kBitSetWordBits);
    }
}

void BitSet::clearGrowing(uint32_t n) {
    if (ensureBit(n)) {
        words[n / kBitSetWordBits] &= ~(1u << (n % kBitSetWordBits));
    }
}

// Comparing n - first with count, not n with first + count, keeps the number of tested bits right
// even if that sum wraps.
bool BitSet::testRun(uint32_t first, uint32_t count) const {
    for (uint32_t n = first; n - first < count; ++n) {
        if (!test(n)) {
            return false;
        }
    }
    return true;
}

// The old words are not copied, since everything is cleared anyway. If the allocation fails the
// set keeps its shorter length, still cleared. Bit 64 needs 64 / 32 + 1 = 3 words.
void BitSet::resizeAndClear(uint32_t n) {
    if (n / kBitSetWordBits >= wordCount) {
        uint32_t* replaced = bitSetAllocateWords(n / kBitSetWordBits + 1);
        if (replaced != nullptr) {
            VIREO_LOWLEVEL_FREE(words);
            words = replaced;
            wordCount = n / kBitSetWordBits + 1;
        }
    }
    clearAll();
}

// Scans down from the top word: with words {0, 0x10} it returns 1 * 32 + 4 = 36.
uint32_t BitSet::highestSetBit() const {
    for (uint32_t i = wordCount; i-- > 0;) {
        const uint32_t word = words[i];
        if (word == 0) {
            continue;
        }
        for (uint32_t bit = kBitSetWordBits; bit-- > 0;) {
            if ((word >> bit) & 1u) {
                return i * kBitSetWordBits + bit;
            }
        }
    }
    return 0;
}

// A longer other is merged straight into the new block. If that block cannot be had, the set stays
// unchanged and nothing is merged.
void BitSet::orAssign(const BitSet& other) {
    if (other.wordCount > wordCount) {
        uint32_t* merged = bitSetAllocateWords(other.wordCount);
        if (merged == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < other.wordCount; ++i) {
            merged[i] = bitSetWordAt(*this, i) | other.words[i];
        }
        VIREO_LOWLEVEL_FREE(words);
        words = merged;
        wordCount = other.wordCount;
        return;
    }
    for (uint32_t i = 0; i < other.wordCount; ++i) {
        words[i] |= other.words[i];
    }
}

// When a longer other finds no memory, only the words that fit are copied.
void BitSet::assign(const BitSet& other) {
    if (other.wordCount > wordCount) {
        if (uint32_t* replaced = bitSetAllocateWords(other.wordCount)) {
            VIREO_LOWLEVEL_FREE(words);
            words = replaced;
            wordCount = other.wordCount;
        }
    }
    for (uint32_t i = 0; i < wordCount; ++i) {
        words[i] = bitSetWordAt(other, i);
    }
}

// The set may itself be a or b, because growth keeps its words and each word is read before it is
// written.
void BitSet::andNotOf(const BitSet& a, const BitSet& b) {
    const uint32_t count = a.wordCount > b.wordCount ? a.wordCount : b.wordCount;
    // Without room for the longer length the result keeps the set's own length.
    const uint32_t kept = count <= wordCount || growTo(count) ? count : wordCount;
    for (uint32_t i = 0; i < kept; ++i) {
        words[i] = bitSetWordAt(a, i) & ~bitSetWordAt(b, i);
    }
}

// Inverts whole words, so unused positions come out set: one-word inputs holding only bit 0 give
// 0xFFFFFFFE.
void BitSet::norOf(const BitSet& a, const BitSet& b) {
    const uint32_t count = a.wordCount > b.wordCount ? a.wordCount : b.wordCount;
    // Without room for the longer length the result keeps the set's own length.
    const uint32_t kept = count <= wordCount || growTo(count) ? count : wordCount;
    for (uint32_t i = 0; i < kept; ++i) {
        words[i] = ~(bitSetWordAt(a, i) | bitSetWordAt(b, i));
    }
}

} // namespace vireo::physicssdk
