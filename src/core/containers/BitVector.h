#pragma once
// A resizable vector of bits over 32-bit words. Bits past the bit count in the last word are kept 0.

#include <cstddef>
#include <cstdint>

namespace vireo {

class BitVector {
public:
    BitVector() noexcept = default;
    BitVector(const BitVector& other);
    BitVector(BitVector&& other) noexcept;
    ~BitVector();
    BitVector& operator=(const BitVector& other);
    BitVector& operator=(BitVector&& other) noexcept;

    // Changes the bit count to n; bits added take value, bits kept are unchanged.
    void resize(uint32_t n, bool value = false);

    bool test(uint32_t i) const noexcept { return (words[i >> 5] >> (i & 31)) & 1u; }
    bool operator[](uint32_t i) const noexcept { return test(i); }
    void set(uint32_t i, bool value = true) noexcept {
        if (value) {
            words[i >> 5] |= 1u << (i & 31);
        } else {
            words[i >> 5] &= ~(1u << (i & 31));
        }
    }
    void clear(uint32_t i) noexcept { set(i, false); }
    uint32_t size() const noexcept { return bitCount; }
    bool empty() const noexcept { return bitCount == 0; }
    uint32_t getWordCount() const noexcept { return wordCount; }
    const uint32_t* getWords() const noexcept { return words; }

private:
    void release() noexcept;

    uint32_t* words = nullptr;
    uint32_t bitCount = 0;
    uint32_t wordCount = 0;
};

} // namespace vireo
