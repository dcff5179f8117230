#pragma once
// OpenHashMap: the engine's integer-keyed hash map, a thin layer over sparsehash's dense hash map (open
// addressing, power-of-two bucket counts, quadratic probing, growth at half and shrinking at a fifth
// occupancy). Keys are 32-bit or 64-bit integers hashed with hashInteger32; the bucket array comes from
// labelled memory (label 55 unless the owner names another).
//
// Every map reserves two key values of its own before use: set_empty_key before the first insert or
// find, set_deleted_key before the first erase. The constructor taking both does it in one step.

#include "core/memory/MemoryManager.h"

#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace vireo {

// Robert Jenkins' 32-bit integer hash. The bucket index is the result masked by bucket count - 1.
inline uint32_t hashInteger32(uint32_t x) noexcept {
    x = (x + 0x7ed55d16u) + (x << 12);
    x = (x ^ 0xc761c23cu) ^ (x >> 19);
    x = (x + 0x165667b1u) + (x << 5);
    x = (x + 0xd3a2646cu) ^ (x << 9);
    x = (x + 0xfd7046c5u) + (x << 3);
    x = (x ^ 0xb55a4f09u) ^ (x >> 16);
    return x;
}

// 64-bit keys: the two words are folded together and then mixed as one 32-bit key.
inline uint32_t hashInteger64(uint64_t x) noexcept {
    return hashInteger32(static_cast<uint32_t>(x) ^ static_cast<uint32_t>(x >> 32));
}

// The hasher of OpenHashMap, for 32-bit and 64-bit integer (or enumeration) keys.
template <typename Key> struct OpenHashMapHasher {
    static_assert(std::is_integral_v<Key> || std::is_enum_v<Key>, "OpenHashMap keys are integers");
    static_assert(sizeof(Key) == 4 || sizeof(Key) == 8, "OpenHashMap keys are 32-bit or 64-bit");

    size_t operator()(Key key) const noexcept {
        if constexpr (sizeof(Key) == 4) {
            return hashInteger32(static_cast<uint32_t>(key));
        } else {
            return hashInteger64(static_cast<uint64_t>(key));
        }
    }
};

// Allocator of the bucket arrays: the labelled entry points, with the member types that sparsehash reads
// from its allocator. A failed allocation throws std::bad_alloc (after the memory manager's report).
template <typename T, MemoryLabel Label> class HashMapBucketAllocator {
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template <typename U> struct rebind { using other = HashMapBucketAllocator<U, Label>; };

    HashMapBucketAllocator() noexcept = default;
    template <typename U> HashMapBucketAllocator(const HashMapBucketAllocator<U, Label>&) noexcept {}

    T* allocate(size_type n) {
        if (n > max_size()) {
            throw std::bad_array_new_length();
        }
        void* p = allocateLabeled(n * sizeof(T), alignof(T) < 4 ? 4 : alignof(T), Label, kAllocNoFlags,
                                  __FILE__, __LINE__);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_type) noexcept { freeLabeled(p, Label); }
    size_type max_size() const noexcept { return std::numeric_limits<size_type>::max() / sizeof(T); }

    template <typename U> bool operator==(const HashMapBucketAllocator<U, Label>&) const noexcept {
        return true;
    }
};

// A map whose keys need a hash of their own (a cache keyed by a hash its users rely on) names its hasher.
template <typename Key, typename Value, MemoryLabel Label = kMemLabelHashMapBuckets,
          typename Hasher = OpenHashMapHasher<Key>>
using OpenHashMapBase = google::dense_hash_map<Key, Value, Hasher, std::equal_to<Key>,
                                               HashMapBucketAllocator<std::pair<const Key, Value>, Label>>;

template <typename Key, typename Value, MemoryLabel Label = kMemLabelHashMapBuckets,
          typename Hasher = OpenHashMapHasher<Key>>
class OpenHashMap : public OpenHashMapBase<Key, Value, Label, Hasher> {
    using Base = OpenHashMapBase<Key, Value, Label, Hasher>;

public:
    using typename Base::size_type;

    // An empty map with the table's smallest bucket array; set its empty and deleted keys before use.
    OpenHashMap() = default;

    // An empty map with room for at least minimumBuckets buckets (rounded up to a power of two, at least 4)
    // and its two reserved keys set. Until the element count reaches half the bucket count it does not grow.
    OpenHashMap(size_type minimumBuckets, Key emptyKey, Key deletedKey)
        : Base(expectedElementsForBuckets(minimumBuckets)) {
        this->set_empty_key(emptyKey);
        this->set_deleted_key(deletedKey);
    }

    // Copies keep the reserved keys. sparsehash has no move: a move copies, and swap is the cheap exchange.
    OpenHashMap(const OpenHashMap&) = default;
    OpenHashMap& operator=(const OpenHashMap&) = default;
    void swap(OpenHashMap& other) { Base::swap(other); }

    // True when key is present.
    bool contains(Key key) const { return this->find(key) != this->end(); }

    // The smallest power of two of at least minimumBuckets (and 4), as the table would choose it.
    static size_type roundedBucketCount(size_type minimumBuckets) {
        size_type buckets = 4;
        while (buckets < minimumBuckets) {
            buckets *= 2;
        }
        return buckets;
    }

private:
    // The table sizes itself so that the expected count stays below half the buckets; one below half of the
    // wanted power of two gives exactly that power.
    static size_type expectedElementsForBuckets(size_type minimumBuckets) {
        return roundedBucketCount(minimumBuckets) / 2 - 1;
    }
};

} // namespace vireo
