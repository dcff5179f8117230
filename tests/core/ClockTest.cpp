/*
 * Checks the tick clock: its conversion to nanoseconds, the order of successive readings, and the
 * seconds since the first call.
 */
#include "core/time/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vireo;

TEST(Clock, FrequencyConvertsToOneSecondAndLongIntervalsDoNotOverflow) {
    EXPECT_EQ(ticksToNanoseconds(kHighResolutionFrequency), 1000000000u);
    EXPECT_EQ(ticksToNanoseconds(0), 0u);
    // One tick is one nanosecond here, so a count converts to itself, up to UINT64_MAX.
    EXPECT_EQ(ticksToNanoseconds(12345), 12345u);
    // 10^11 ticks times 10^9 passes 2^64; the widened product still converts exactly.
    EXPECT_EQ(ticksToNanoseconds(100000000000ull), 100000000000ull);
    EXPECT_EQ(ticksToNanoseconds(UINT64_MAX), UINT64_MAX);
}

TEST(Clock, TicksNeverGoBackwardsOnOneThread) {
    uint64_t previous = getHighResolutionTicks();
    for (int i = 0; i < 10000; ++i) {
        uint64_t now = getHighResolutionTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    uint64_t start = getHighResolutionTicks();
    uint64_t elapsed = ticksElapsedSince(start);
    // This reading comes after the elapsed time was taken, so its difference can only be equal or
    // larger.
    EXPECT_LE(elapsed, getHighResolutionTicks() - start);
}

TEST(Clock, RealtimeSecondsCountFromTheFirstCall) {
    double first = getRealtimeSeconds();
    double second = getRealtimeSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    // Seconds since the first call of the process, not since boot.
    EXPECT_LT(second, 3600.0);
}
