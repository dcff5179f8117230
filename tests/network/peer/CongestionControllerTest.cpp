// Congestion control on its own: resend time-outs from round-trip samples, acknowledgements due before any
// measurement, the start-phase budget, the steady phase entered with a reported rate and its credit after
// a long pause, slowing down on loss once per evaluation interval, arrival numbering with its gap rules,
// reported rates that are no measurement (NaN, negative, too large), which once reached the interval, and
// round trips that jitter without growing, which once drove the interval to its slowest pace.
#include "network/peer/CongestionController.h"
#include "network/peer/PeerRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

constexpr uint32_t kCongestionTestUsable = 576 - 28;

// A controller in its steady phase at a reported rate of 1 byte per microsecond.
CongestionController congestionSteady() {
    CongestionController controller;
    controller.init(1000, kCongestionTestUsable);
    controller.noteAcknowledgement(2000, 30000, false, 1.0f, true, 0, 0);
    controller.noteNegative(2000);
    return controller;
}

} // namespace

TEST(CongestionControllerTest, ResendTimeoutFollowsTheRoundTrip) {
    CongestionController controller;
    controller.init(0, kCongestionTestUsable);
    EXPECT_EQ(controller.retransmissionTimeout(), 1000000u);
    EXPECT_TRUE(controller.acknowledgementsDue(0, 0));
    struct TimeoutCase {
        uint64_t sample;
        uint64_t timeout;
    };
    for (const TimeoutCase& c :
         {TimeoutCase{30000, 100000}, TimeoutCase{300000, 600000}, TimeoutCase{800000, 1000000}}) {
        CongestionController measured;
        measured.init(0, kCongestionTestUsable);
        measured.noteAcknowledgement(10, c.sample, false, 0, false, 0, 0);
        EXPECT_EQ(measured.retransmissionTimeout(), c.timeout) << c.sample;
    }
}

TEST(CongestionControllerTest, StartPhaseBudgetIsTheWindowLessUnacknowledgedBytes) {
    CongestionController controller;
    controller.init(0, kCongestionTestUsable);
    controller.noteAcknowledgement(10, 1000, false, 0, false, 14 * kCongestionTestUsable, 0);
    EXPECT_DOUBLE_EQ(controller.window(), 14.0);
    EXPECT_EQ(controller.sendAllowance(20, 10, 1000, false), 14 * 548 - 1000);
    EXPECT_EQ(controller.resendAllowance(20, 10, 1000, false), 14 * 548);
    EXPECT_EQ(controller.sendAllowance(20, 10, 100000, false), 0);
    EXPECT_TRUE(controller.inStartPhase());
    EXPECT_EQ(controller.byteRateLimit(), 0u);
}

TEST(CongestionControllerTest, SteadyPhaseCreditsAtMostATenthOfASecondAfterAPause) {
    CongestionController controller = congestionSteady();
    ASSERT_FALSE(controller.inStartPhase());
    const double interval = controller.sendingInterval();
    const int32_t budget = controller.sendAllowance(3000000, 2000000, 0, false);
    EXPECT_EQ(budget, int32_t(100000 / interval));
    controller.noteSentBytes(3000000, uint32_t(budget));
    EXPECT_EQ(controller.sendAllowance(3000010, 10, 0, false), int32_t(10 / interval));
}

TEST(CongestionControllerTest, LossSlowsDownOncePerEvaluationInterval) {
    CongestionController controller = congestionSteady();
    const uint64_t before = controller.byteRateLimit();
    controller.noteNegative(3000);
    const uint64_t slowed = controller.byteRateLimit();
    EXPECT_LT(slowed, before);
    controller.noteNegative(3001);
    controller.noteResend(3002);
    EXPECT_EQ(controller.byteRateLimit(), slowed);
}

TEST(CongestionControllerTest, ArrivalsFollowTheGapRules) {
    CongestionController controller;
    controller.init(0, kCongestionTestUsable);
    uint32_t skipped = 0;
    ASSERT_TRUE(controller.noteArrival(0, false, 10, 100, &skipped));
    for (uint32_t n = 1; n < 7; ++n) {
        controller.noteArrival(n, false, 10 + n, 100, &skipped);
    }
    ASSERT_TRUE(controller.noteArrival(10, false, 20, 100, &skipped));
    EXPECT_EQ(skipped, 3u);
    EXPECT_EQ(controller.expectedDatagramNumber(), 11u);
    EXPECT_FALSE(controller.noteArrival(60011, false, 30, 100, &skipped));
    EXPECT_EQ(controller.expectedDatagramNumber(), 11u);
    ASSERT_TRUE(controller.noteArrival(5000, false, 30, 100, &skipped));
    EXPECT_EQ(skipped, 1000u);
    ASSERT_TRUE(controller.noteArrival(4, false, 40, 100, &skipped));
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(controller.expectedDatagramNumber(), 5001u);
}

TEST(CongestionControllerTest, ReportedRatesThatAreNoMeasurementAreIgnored) {
    const float rates[] = {std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f,
                           std::numeric_limits<float>::infinity(), 1e30f};
    for (float rate : rates) {
        CongestionController controller;
        controller.init(0, kCongestionTestUsable);
        controller.noteAcknowledgement(10, 1000, false, rate, true, 0, 0);
        EXPECT_EQ(controller.receiverRate(), 0.0) << rate;
        controller.noteNegative(20);
        EXPECT_TRUE(controller.inStartPhase()) << rate;
    }
    // A good report after a bad one still counts, and the credit of a long continuous run stays bounded.
    CongestionController controller;
    controller.init(0, kCongestionTestUsable);
    controller.noteAcknowledgement(10, 1000, false, 1000.0f, true, 0, 0);
    controller.noteNegative(20);
    ASSERT_FALSE(controller.inStartPhase());
    EXPECT_TRUE(std::isfinite(controller.sendingInterval()));
    EXPECT_GT(controller.sendingInterval(), 0.0);
    const int32_t credit = controller.sendAllowance(1000000000ull, 1000000000ull, 0, true);
    EXPECT_GT(credit, 0);
    EXPECT_LE(credit, std::numeric_limits<int32_t>::max());
}

TEST(CongestionControllerTest, JitterWithoutGrowthNeverSlowsTheRateDown) {
    // Continuous sending, every datagram acknowledged, round trips of 1 ms +-30% drawn at random: the trend
    // sees no growth, so the pace never falls by more than one slow-down step (a rare wide draw) and ends
    // faster than it began.
    CongestionController controller = congestionSteady();
    const uint64_t start = controller.byteRateLimit();
    MersenneTwister random;
    random.seed(7);
    uint64_t time = 10000;
    uint64_t slowest = start;
    for (int i = 0; i < 200 * CongestionController::kTrendSamples; ++i) {
        const uint32_t number = controller.nextDatagramNumber();
        time += 100;
        const uint64_t roundTrip = 700 + random.next() % 601;
        controller.noteAcknowledgement(time, roundTrip, true, 0, false, 0, number);
        slowest = std::min(slowest, controller.byteRateLimit());
    }
    EXPECT_GE(slowest * 5, start * 4);
    EXPECT_GT(controller.byteRateLimit(), start);
}

} // namespace vireo
