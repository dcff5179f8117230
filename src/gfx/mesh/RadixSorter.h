#pragma once
// A least-significant-byte radix sorter of 32-bit keys. It keeps an order (indices into the key array)
// between calls, so that sorting by a secondary key first and a primary key last gives a stable multi-key
// order. The order starts as 0..n-1 and is reset whenever the key count differs from the previous sort's.

#include <cstdint>
#include <vector>

namespace vireo {

class RadixSorter {
public:
    // Sorts the current order by keys (ascending, as signed or unsigned numbers); keys that are already in
    // order leave it untouched. Returns the sorter.
    RadixSorter& sort(const uint32_t* keys, uint32_t count, bool isSigned);
    RadixSorter& sort(const int32_t* keys, uint32_t count) {
        return sort(reinterpret_cast<const uint32_t*>(keys), count, true);
    }
    // The key indices in ascending key order (count() of them).
    const uint32_t* order() const { return ranks.data(); }
    uint32_t count() const { return sortedCount; }
    // Starts the next sort from the identity order.
    void resetOrder();

private:
    std::vector<uint32_t> ranks;
    std::vector<uint32_t> scratch;
    uint32_t sortedCount = 0;
};

} // namespace vireo
