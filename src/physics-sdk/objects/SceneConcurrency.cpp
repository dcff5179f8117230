/*
 * Counts up and down atomically and raises the high-water mark to the value each increment itself
 * produced.
 */
#include "physics-sdk/objects/SceneConcurrency.h"

namespace vireo::physicssdk {

void InterlockedCounter::increment() {
    const int32_t value = count.fetch_add(1, std::memory_order_acq_rel) + 1;
    atomicMax(highWater, value);
}

void InterlockedCounter::decrement() {
    count.fetch_sub(1, std::memory_order_acq_rel);
}

} // namespace vireo::physicssdk
