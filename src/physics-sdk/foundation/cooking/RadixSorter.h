#pragma once
// Sorts 32-bit keys (signed, unsigned or float) without moving them: the result is the rank array, the
// indices of the keys in ascending order. Least significant byte first, stable with respect to the
// previous result; keys already in the order of the previous ranks cost only the histogram pass.

#include <cstdint>

namespace vireo::physicssdk {

// Bit 31 of sizeAndFlag: ranks holds no valid permutation.
inline constexpr uint32_t kRanksInvalid = 0x80000000u;
inline constexpr uint32_t kRadixSortSigned = 0;
inline constexpr uint32_t kRadixSortUnsigned = 1;
// Secondary allocator flags of the two rank arrays.
inline constexpr uint32_t kRadixRanksFlags = 72;
inline constexpr uint32_t kRadixScratchFlags = 73;

class RadixSorter {
public:
    RadixSorter() = default;
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // Caller-owned arrays, each as long as any later key count; false, nothing changed, for a null one.
    bool useExternalBuffers(uint32_t* ranks, uint32_t* scratch);
    // Mode kRadixSortSigned or kRadixSortUnsigned. A null key pointer, a count of 0 or with bit 31 set
    // changes nothing. When the rank arrays cannot be grown the sort reports code 3 and leaves the ranks
    // invalid and null.
    RadixSorter& sortIntegers(const uint32_t* keys, uint32_t count, uint32_t mode);
    RadixSorter& sortFloats(const float* keys, uint32_t count);
    const uint32_t* getRanks() const { return m_ranks; }
    uint32_t totalCalls() const { return m_totalCalls; }
    uint32_t coherentHits() const { return m_coherentHits; }
    bool ranksValid() const { return (m_sizeAndFlag & kRanksInvalid) == 0; }

private:
    enum class KeyKind { Signed, Unsigned, Float };
    RadixSorter& sort(const uint32_t* keys, uint32_t count, KeyKind kind);
    bool resizeRanks(uint32_t count);
    bool buildHistograms(const uint32_t* keys, uint32_t count, KeyKind kind, uint32_t (*histograms)[256]);
    void scatterPass(const uint32_t* keys, uint32_t count, int byteIndex, uint32_t* starts,
                     bool backwardsNegative);
    void reverseRanks(uint32_t count);
    void swapRanks();

    uint32_t m_sizeAndFlag = kRanksInvalid;
    uint32_t* m_ranks = nullptr;
    uint32_t* m_ranks2 = nullptr;
    uint32_t m_totalCalls = 0;
    uint32_t m_coherentHits = 0;
    bool m_ownsBuffers = true;
};

} // namespace vireo::physicssdk
