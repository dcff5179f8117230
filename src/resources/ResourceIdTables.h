#pragma once
// The resource database's id tables (resources/ResourceDatabase.h): the file ids a package gives other
// packages, and the instance ids of stored objects by (package index, local id) and back. Their tree nodes
// come from a pool of fixed-size blocks.

#include "core/containers/DynamicArray.h"
#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <utility>

namespace vireo {

// Blocks of fixed-size nodes handed to a standard container: single nodes that fit come from the pool,
// anything else from labelled memory. The pool must outlive the container.
template <typename T> class PoolNodeAllocator {
public:
    using value_type = T;
    template <typename U> struct rebind { using other = PoolNodeAllocator<U>; };

    explicit PoolNodeAllocator(FixedSizeAllocator* nodePool) noexcept : pool(nodePool) {}
    template <typename U> PoolNodeAllocator(const PoolNodeAllocator<U>& other) noexcept : pool(other.pool) {}

    T* allocate(size_t n) {
        if (n == 1 && fitsPool()) {
            void* block = pool->allocateBlock();
            if (block == nullptr) {
                throw std::bad_alloc();
            }
            return static_cast<T*>(block);
        }
        if (n > static_cast<size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* block = allocateLabeled(n * sizeof(T), alignof(T), pool->getPageLabel(), kAllocNoFlags,
                                      __FILE__, __LINE__);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) noexcept {
        if (n == 1 && fitsPool()) {
            pool->release(block);
        } else {
            freeLabeled(block, pool->getPageLabel());
        }
    }
    template <typename U> bool operator==(const PoolNodeAllocator<U>& other) const noexcept {
        return pool == other.pool;
    }

    FixedSizeAllocator* pool;

private:
    bool fitsPool() const noexcept {
        return sizeof(T) <= pool->getBlockSize() && alignof(T) <= alignof(void*);
    }
};

// A package's file ids for other packages (or the reverse): pairs sorted by key.
class FileIdTable {
public:
    struct Pair {
        int32_t key;
        int32_t value;
    };

    // Inserts the pair or replaces the value of an existing key.
    void set(int32_t key, int32_t value);
    // The value of key, or notFound.
    int32_t find(int32_t key, int32_t notFound) const;
    void clear() { pairs.freeStorage(); }
    size_t size() const { return pairs.size(); }

private:
    DynamicArray<Pair> pairs;
};

// The ids of stored objects: even, positive, counted up by 2. A reserved range gives one package the ids
// rangeBase + 2 x localId without a map entry per object.
class InstanceIdTable {
public:
    struct Location {
        bool found;
        int32_t index;
        int32_t localId;
    };

    InstanceIdTable();
    InstanceIdTable(const InstanceIdTable&) = delete;
    InstanceIdTable& operator=(const InstanceIdTable&) = delete;

    // 0 for index -1; the range's id for a local id of the range's package that the range covers; else the
    // pair's id, a new one when absent.
    int32_t idFor(int32_t index, int32_t localId);
    // Where id lies; (false, -1, 0) when it is not known.
    Location lookup(int32_t id) const;
    void forget(int32_t id);
    // Removes every id of the package; returns how many there were.
    size_t forgetPackage(int32_t index);
    // Calls visit(id) for every mapped id of the package.
    template <typename Visit> void forEachIdOfPackage(int32_t index, Visit&& visit) const {
        for (auto it = byPair.lower_bound(std::make_pair(index, INT32_MIN));
             it != byPair.end() && it->first.first == index; ++it) {
            visit(it->second);
        }
    }
    size_t mappedCount() const { return byId.size(); }

    int32_t counter = 0;
    int32_t rangeBase = 0;
    int32_t rangeEnd = 0;
    int32_t rangePackage = -1;

private:
    FixedSizeAllocator nodePool;

public:
    using PairKey = std::pair<int32_t, int32_t>;
    std::map<PairKey, int32_t, std::less<PairKey>, PoolNodeAllocator<std::pair<const PairKey, int32_t>>>
        byPair;
    std::map<int32_t, PairKey, std::less<int32_t>, PoolNodeAllocator<std::pair<const int32_t, PairKey>>> byId;
};

} // namespace vireo
