/*
 * Keeps the limit and the automatic flag in two process-wide atomics that threads read and change
 * without a lock. The accesses are relaxed and separate, so a reader may see a new limit together
 * with the old flag.
 */
#include "physics-sdk/lowlevel/StackScratchLimit.h"

#include <atomic>

namespace vireo {

namespace {

std::atomic<uint32_t> g_stackScratchLimit{kStackScratchInitialLimit};
std::atomic<bool> g_stackScratchAutomatic{true};

} // namespace

void setStackScratchLimit(uint32_t bytes) {
    if (bytes == 0) {
        g_stackScratchAutomatic.store(true, std::memory_order_relaxed);
        return;
    }
    g_stackScratchLimit.store(bytes, std::memory_order_relaxed);
    g_stackScratchAutomatic.store(false, std::memory_order_relaxed);
}

uint32_t stackScratchLimit() {
    return g_stackScratchLimit.load(std::memory_order_relaxed);
}

bool isStackScratchLimitAutomatic() {
    return g_stackScratchAutomatic.load(std::memory_order_relaxed);
}

void lowerStackScratchLimitForThread(uint32_t stackBytes) {
    if (!isStackScratchLimitAutomatic()) {
        return;
    }
    // Threads may start side by side: the limit moves only down, to the smallest half seen.
    uint32_t current = g_stackScratchLimit.load(std::memory_order_relaxed);
    // Doubling in 64 bits keeps a limit of 0x80000000 or more from wrapping. A 0x60000 stack is
    // below twice 0x40000, so the limit becomes 0x30000; a failed exchange reloads current and the
    // test runs again.
    while (uint64_t{stackBytes} < 2 * uint64_t{current}) {
        if (g_stackScratchLimit.compare_exchange_weak(current, stackBytes >> 1, std::memory_order_relaxed)) {
            return;
        }
    }
}

} // namespace vireo
