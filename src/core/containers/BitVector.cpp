// Bit vector storage: words from the global array allocator.
#include "core/containers/BitVector.h"

#include "core/memory/MemoryManager.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

uint32_t* bitVectorAllocateWords(uint32_t count) {
    void* p = globalNewArray(static_cast<size_t>(count) * sizeof(uint32_t));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<uint32_t*>(p);
}

} // namespace

BitVector::BitVector(const BitVector& other) {
    if (other.wordCount > 0) {
        words = bitVectorAllocateWords(other.wordCount);
        std::memcpy(words, other.words, other.wordCount * sizeof(uint32_t));
        bitCount = other.bitCount;
        wordCount = other.wordCount;
    }
}

BitVector::BitVector(BitVector&& other) noexcept
    : words(other.words), bitCount(other.bitCount), wordCount(other.wordCount) {
    other.words = nullptr;
    other.bitCount = 0;
    other.wordCount = 0;
}

BitVector::~BitVector() {
    release();
}

BitVector& BitVector::operator=(const BitVector& other) {
    if (this != &other) {
        BitVector copy(other);
        *this = static_cast<BitVector&&>(copy);
    }
    return *this;
}

BitVector& BitVector::operator=(BitVector&& other) noexcept {
    if (this != &other) {
        release();
        words = other.words;
        bitCount = other.bitCount;
        wordCount = other.wordCount;
        other.words = nullptr;
        other.bitCount = 0;
        other.wordCount = 0;
    }
    return *this;
}

void BitVector::release() noexcept {
    if (words != nullptr) {
        globalDelete(words);
    }
    words = nullptr;
    bitCount = 0;
    wordCount = 0;
}

void BitVector::resize(uint32_t n, bool value) {
    if (n == bitCount) {
        return;
    }
    if (n == 0) {
        release();
        return;
    }
    uint32_t newWordCount = static_cast<uint32_t>((static_cast<uint64_t>(n) + 31) / 32);
    uint32_t* newWords = bitVectorAllocateWords(newWordCount);
    if (n < bitCount) {
        std::memcpy(newWords, words, newWordCount * sizeof(uint32_t));
    } else {
        if (wordCount > 0) {
            std::memcpy(newWords, words, wordCount * sizeof(uint32_t));
        }
        std::memset(newWords + wordCount, value ? 0xff : 0, (newWordCount - wordCount) * sizeof(uint32_t));
        // The old last word's bits from the old bit count up take value too.
        uint32_t used = bitCount & 31;
        if (used != 0) {
            uint32_t highBits = ~0u << used;
            if (value) {
                newWords[wordCount - 1] |= highBits;
            } else {
                newWords[wordCount - 1] &= ~highBits;
            }
        }
    }
    if (words != nullptr) {
        globalDelete(words);
    }
    words = newWords;
    bitCount = n;
    wordCount = newWordCount;
    uint32_t tail = n & 31;
    if (tail != 0) {
        words[wordCount - 1] &= ~(~0u << tail);
    }
}

} // namespace vireo
