#pragma once
// Small concurrency and ordering tools of the scene: interlocked counters with a high-water mark and the
// quicksort of pointer arrays with which the scene orders its sleep and wake lists by address; the
// spin-locked stack, the per-thread slot and the per-thread context cache, which the body core uses too,
// are the scene core's (ThreadContextCache.h).
//
// Every operation may be called from any thread: the counters through interlocked operations only.

#include "physics-sdk/scenecore/ThreadContextCache.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

struct InterlockedCounter {
    std::atomic<int32_t> count{0};
    std::atomic<int32_t> highWater{0};

    // The count grows by one and the high-water mark follows it.
    void increment();
    void decrement();
};

// Sorts first..last (last inclusive) by ascending address: the pivot is the element a quarter of the way
// in, the range is split by the two scans, the left part sorted recursively and the right part in the
// loop.
template <typename T> void sortPointers(T** first, T** last) {
    while (first < last) {
        T* const pivot = first[(last - first) / 4];
        T** i = first;
        T** j = last;
        while (i <= j) {
            while (*i < pivot) {
                ++i;
            }
            while (pivot < *j) {
                --j;
            }
            if (i <= j) {
                T* swapped = *i;
                *i = *j;
                *j = swapped;
                ++i;
                --j;
            }
        }
        if (first < j) {
            sortPointers(first, j);
        }
        first = i;
    }
}

} // namespace vireo::physicssdk
