// Covers the profiling zones' clock: an interval on it agrees with the monotonic clock over a spin of
// 20 ms (the counter's measured rate included), and its reads on one thread never go backwards.
#include "physics-sdk/foundation/ProfileClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vireo::physicssdk {
namespace {

constexpr uint64_t kSpinNanoseconds = 20000000;
// The rate's allowed error, and the reads' own time.
constexpr double kRateTolerance = 1e-3;
constexpr double kReadNanoseconds = 1000.0;

TEST(ProfileClockTest, AnIntervalOnItAgreesWithTheMonotonicClockWithinATenthOfAPercent) {
    // The profile clock's reads bracket the monotonic clock's spin and lie within its outer reads.
    const uint64_t monotonicFirst = profileMonotonicNanoseconds();
    const uint64_t clockStart = profileClockNow();
    const uint64_t spinStart = profileMonotonicNanoseconds();
    uint64_t spinEnd = spinStart;
    while (spinEnd - spinStart < kSpinNanoseconds) {
        spinEnd = profileMonotonicNanoseconds();
    }
    const uint64_t clockEnd = profileClockNow();
    const uint64_t monotonicLast = profileMonotonicNanoseconds();
    const auto interval = static_cast<double>(clockEnd - clockStart);
    EXPECT_GE(interval, static_cast<double>(spinEnd - spinStart) * (1.0 - kRateTolerance) - kReadNanoseconds);
    EXPECT_LE(interval, static_cast<double>(monotonicLast - monotonicFirst) * (1.0 + kRateTolerance) +
                            kReadNanoseconds);
}

TEST(ProfileClockTest, ReadsOnOneThreadNeverGoBackwards) {
    uint64_t last = profileClockNow();
    for (uint32_t i = 0; i < 1000000; ++i) {
        const uint64_t now = profileClockNow();
        ASSERT_GE(now, last) << "read " << i;
        last = now;
    }
}

} // namespace
} // namespace vireo::physicssdk
