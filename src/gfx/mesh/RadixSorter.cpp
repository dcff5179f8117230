/*
 * Orders an index array by its keys without moving the keys. One pass over the keys fills four
 * byte histograms, then up to four counting passes, lowest byte first, scatter ranks into scratch
 * and swap the two vectors. A pass walks the order left by the previous one, which is what keeps
 * equal keys in the order an earlier sort gave them.
 */
#include "gfx/mesh/RadixSorter.h"

#include <cstring>
#include <numeric>

namespace vireo {

namespace {

bool inOrder(const uint32_t* keys, const uint32_t* order, uint32_t count, bool isSigned) {
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t a = keys[order[i - 1]];
        const uint32_t b = keys[order[i]];
        if (isSigned ? static_cast<int32_t>(a) > static_cast<int32_t>(b) : a > b) {
            return false;
        }
    }
    return true;
}

} // namespace

void RadixSorter::resetOrder() {
    std::iota(ranks.begin(), ranks.end(), 0u);
}

RadixSorter& RadixSorter::sort(const uint32_t* keys, uint32_t count, bool isSigned) {
    if (count != sortedCount || ranks.size() != count) {
        ranks.resize(count);
        scratch.resize(count);
        sortedCount = count;
        resetOrder();
    }
    if (count < 2 || inOrder(keys, ranks.data(), count, isSigned)) {
        return *this;
    }
    uint32_t histogram[4][256];
    std::memset(histogram, 0, sizeof(histogram));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = keys[i];
        ++histogram[0][key & 0xFFu];
        ++histogram[1][(key >> 8) & 0xFFu];
        ++histogram[2][(key >> 16) & 0xFFu];
        ++histogram[3][key >> 24];
    }
    // As unsigned bytes, the top bytes 128 to 255 of negative numbers would sort last. The
    // top-byte pass therefore starts the non-negative buckets after all negatives: for keys 5, -1,
    // 3, negatives is 1, so -1 goes to slot 0 and the other two start at slot 1.
    uint32_t negatives = 0;
    if (isSigned) {
        for (uint32_t b = 128; b < 256; ++b) {
            negatives += histogram[3][b];
        }
    }
    for (int pass = 0; pass < 4; ++pass) {
        const uint32_t* counts = histogram[pass];
        const uint32_t shift = 8u * static_cast<uint32_t>(pass);
        // A byte that every key shares does not change the order.
        if (counts[(keys[0] >> shift) & 0xFFu] == count) {
            continue;
        }
        uint32_t offsets[256];
        if (isSigned && pass == 3) {
            uint32_t negative = 0;
            uint32_t positive = negatives;
            for (uint32_t b = 0; b < 128; ++b) {
                offsets[b] = positive;
                positive += counts[b];
            }
            for (uint32_t b = 128; b < 256; ++b) {
                offsets[b] = negative;
                negative += counts[b];
            }
        } else {
            uint32_t running = 0;
            for (uint32_t b = 0; b < 256; ++b) {
                offsets[b] = running;
                running += counts[b];
            }
        }
        // Reading ranks front to back while the bucket offset grows makes the pass stable; the
        // later byte passes depend on it.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = ranks[i];
            scratch[offsets[(keys[index] >> shift) & 0xFFu]++] = index;
        }
        ranks.swap(scratch);
    }
    return *this;
}

} // namespace vireo
