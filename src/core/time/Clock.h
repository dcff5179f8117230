#pragma once
// The high-resolution clock: a monotonic counter whose ticks are nanoseconds, and real time in seconds.

#include <cstdint>

namespace vireo {

// Ticks per second of getHighResolutionTicks.
inline constexpr uint64_t kHighResolutionFrequency = 1000000000ull;

// The current counter value; never goes backwards.
uint64_t getHighResolutionTicks();
// The current counter value minus start.
uint64_t ticksElapsedSince(uint64_t start);
// ticks * 10^9 / frequency. The product is formed in 128 bits, so intervals of any length convert without
// overflow.
uint64_t ticksToNanoseconds(uint64_t ticks);

// Seconds since the first call of this function in the process.
double getRealtimeSeconds();

} // namespace vireo
