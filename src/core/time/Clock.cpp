/*
 * Reads the monotonic system clock as nanoseconds and derives intervals and process-relative
 * seconds from that reading. The one piece of shared state is the start reading, which is set once
 * by compare-and-swap.
 */
#include "core/time/Clock.h"

#include <atomic>
#include <ctime>

namespace vireo {

namespace {
constexpr uint64_t kRealtimeUnset = ~uint64_t(0);
std::atomic<uint64_t> g_realtimeStart{kRealtimeUnset};
} // namespace

uint64_t getHighResolutionTicks() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t ticksElapsedSince(uint64_t start) {
    return getHighResolutionTicks() - start;
}

uint64_t ticksToNanoseconds(uint64_t ticks) {
    unsigned __int128 product = static_cast<unsigned __int128>(ticks) * 1000000000u;
    return static_cast<uint64_t>(product / kHighResolutionFrequency);
}

double getRealtimeSeconds() {
    uint64_t now = getHighResolutionTicks();
    uint64_t start = g_realtimeStart.load(std::memory_order_acquire);
    if (start == kRealtimeUnset) {
        // The first caller's reading wins; a racing caller adopts it.
        if (g_realtimeStart.compare_exchange_strong(start, now, std::memory_order_acq_rel)) {
            start = now;
        }
    }
    // A caller that lost the race may have read its clock before the winner did. The unsigned
    // difference would then wrap to a huge value, so it gets 0.
    if (now < start) {
        return 0.0;
    }
    return static_cast<double>(now - start) / static_cast<double>(kHighResolutionFrequency);
}

} // namespace vireo
