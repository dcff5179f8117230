#pragma once
// The clock of the SDK's profiling zones: nanoseconds on a monotonic scale, read several dozen times a step,
// resting steps included, so its cost shows in every step. Where the kernel keeps its own monotonic clock
// on the processor's time-stamp counter (which then runs at a constant rate and agrees across processors)
// the counter is read directly and scaled to nanoseconds by its rate, measured once against the monotonic
// clock over kProfileClockMeasureNanoseconds; a counter read costs a third of the monotonic clock's. On any
// other clock source the monotonic clock is read. Zone timings are diagnostics: a rate measured within a
// few parts in 10^5 is right for them.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define VIREO_PROFILE_CLOCK_COUNTER 1
#else
#define VIREO_PROFILE_CLOCK_COUNTER 0
#endif

namespace vireo::physicssdk {

// Ticks per second of profileClockNow.
inline constexpr uint64_t kProfileClockFrequency = 1000000000ull;
// How long the counter's rate is measured, once a process, at the first reading of the clock.
inline constexpr uint64_t kProfileClockMeasureNanoseconds = 1000000;
// The file naming the kernel's clock source, and the name of the time-stamp counter's source.
inline constexpr const char* kProfileClockSourceFile =
    "/sys/devices/system/clocksource/clocksource0/current_clocksource";
inline constexpr const char* kProfileClockCounterSource = "tsc";

inline uint64_t profileMonotonicNanoseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The counter's scale: nanoseconds = nanosecondStart + ((counter - counterStart) * multiplier) >> 32.
// A multiplier of 0: the monotonic clock is read instead.
struct ProfileClockScale {
    uint64_t counterStart = 0;
    uint64_t nanosecondStart = 0;
    uint64_t multiplier = 0;
};

// True when the kernel's clock source is the time-stamp counter.
inline bool profileClockKernelUsesCounter() {
    std::FILE* file = std::fopen(kProfileClockSourceFile, "r");
    if (file == nullptr) {
        return false;
    }
    char name[32] = {};
    const bool read = std::fgets(name, sizeof(name), file) != nullptr;
    std::fclose(file);
    const size_t length = std::strlen(kProfileClockCounterSource);
    return read && std::strncmp(name, kProfileClockCounterSource, length) == 0 &&
           (name[length] == '\n' || name[length] == '\0');
}

// A counter reading paired with the monotonic clock's time at it (the middle of two clock reads around it).
struct ProfileClockPair {
    uint64_t counter;
    uint64_t nanoseconds;
};

#if VIREO_PROFILE_CLOCK_COUNTER
inline ProfileClockPair profileClockReadPair() {
    const uint64_t before = profileMonotonicNanoseconds();
    const uint64_t counter = __rdtsc();
    const uint64_t after = profileMonotonicNanoseconds();
    return {counter, before + (after - before) / 2};
}
#endif

// Out of line: the clock's reads inline only the counter read and its scaling.
[[gnu::noinline, gnu::cold]] inline ProfileClockScale measureProfileClock() {
    ProfileClockScale scale;
#if VIREO_PROFILE_CLOCK_COUNTER
    if (!profileClockKernelUsesCounter()) {
        return scale;
    }
    const ProfileClockPair start = profileClockReadPair();
    while (profileMonotonicNanoseconds() - start.nanoseconds < kProfileClockMeasureNanoseconds) {
    }
    const ProfileClockPair end = profileClockReadPair();
    if (end.counter <= start.counter || end.nanoseconds <= start.nanoseconds) {
        return scale;
    }
    const unsigned __int128 nanoseconds = end.nanoseconds - start.nanoseconds;
    scale.multiplier = static_cast<uint64_t>((nanoseconds << 32) / (end.counter - start.counter));
    scale.counterStart = start.counter;
    scale.nanosecondStart = start.nanoseconds;
#endif
    return scale;
}

inline const ProfileClockScale& profileClockScale() {
    static const ProfileClockScale scale = measureProfileClock();
    return scale;
}

// The profiling zones' time now, in nanoseconds; never goes backwards on one thread.
inline uint64_t profileClockNow() {
    const ProfileClockScale& scale = profileClockScale();
#if VIREO_PROFILE_CLOCK_COUNTER
    if (scale.multiplier != 0) {
        const uint64_t counter = __rdtsc();
        // A processor whose counter trails the measuring one's by a few ticks reads the start.
        const uint64_t ticks = counter > scale.counterStart ? counter - scale.counterStart : 0;
        return scale.nanosecondStart +
               static_cast<uint64_t>((static_cast<unsigned __int128>(ticks) * scale.multiplier) >> 32);
    }
#endif
    return profileMonotonicNanoseconds();
}

} // namespace vireo::physicssdk
