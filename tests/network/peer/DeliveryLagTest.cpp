// How late reliable in-order messages arrive over a slow, lossy link (50 ms each way), with losses driven
// by a seeded pattern and by the place of a datagram, on the simulated clock of the test link: a fresh
// connection carrying the traffic of a game's first seconds at once (a burst of full states, then a stream
// of small state changes and an occasional remote call, all on one ordered channel, as a server running
// faster than real time sends them) gets every message across within half a second at 2 % loss each way;
// and a message whose acknowledgement is lost before the first round trip is measured is resent after the
// measured time-out, not after the unmeasured second.
#include "network/peer/DeliveryTestLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr uint64_t kLagOneWayDelay = 50000;
// The link's round trip on the simulated clock: the delay each way, each rounded up to a step.
constexpr uint64_t kLagRoundTrip = 2 * (kLagOneWayDelay + DeliveryTestLink::kStepMicroseconds);
constexpr uint32_t kLagLossPercent = 2;
constexpr uint64_t kLagMostLate = 500000;
// The traffic: full states first, then changes every step for the stream's length, a remote call now and
// then (about 28 KB in 943 messages over 300 ms, as the sample's server sends in a batch run).
constexpr uint32_t kLagFullStates = 37;
constexpr uint32_t kLagFullStateBytes = 48;
constexpr uint64_t kLagStreamMicroseconds = 300000;
constexpr uint32_t kLagChangesPerStep = 12;
constexpr uint32_t kLagChangeBytes = 30;
constexpr uint32_t kLagStepsPerCall = 12;
constexpr uint32_t kLagCallBytes = 60;
constexpr uint64_t kLagStepLimit = 5000;

struct LagSent {
    uint64_t queued = 0;
    uint64_t arrived = 0;
};

// A message carries its own number in its first four bytes.
void lagQueue(DeliveryLayer& layer, std::vector<LagSent>& sent, uint32_t bytes, uint64_t now) {
    std::vector<uint8_t> data(bytes, uint8_t(sent.size()));
    const uint32_t number = uint32_t(sent.size());
    std::memcpy(data.data(), &number, 4);
    ASSERT_TRUE(layer.send(data.data(), bytes * 8, kPriorityHigh, kGuaranteedInOrder, 0, true, now, 0));
    sent.push_back(LagSent{now, 0});
}

// Reads what arrived; the ordered channel hands its messages over in the order they were queued.
void lagReceive(DeliveryLayer& layer, std::vector<LagSent>& sent, uint32_t* next, uint64_t now) {
    uint8_t* data = nullptr;
    uint32_t bits = 0;
    while ((bits = layer.receive(&data)) != 0) {
        uint32_t number = 0;
        std::memcpy(&number, data, 4);
        VIREO_PEER_FREE(data);
        ASSERT_EQ(number, *next) << "a message out of order";
        sent[number].arrived = now;
        ++*next;
    }
}

void lagStartLink(DeliveryTestLink& link) {
    ASSERT_TRUE(link.ready());
    link.useMtu(kMaxDatagramBytes);
    link.setOneWayDelay(kLagOneWayDelay);
}

} // namespace

// The seed of the loss pattern (the generator takes odd seeds: an even one repeats the odd one above it).
class DeliveryLagTest : public testing::TestWithParam<uint32_t> {};

TEST_P(DeliveryLagTest, EveryMessageOfAGamesOpeningSecondsArrivesWithinHalfASecond) {
    DeliveryTestLink link(LossyRelayOdds{kLagLossPercent, 0, 0}, GetParam());
    lagStartLink(link);
    std::vector<LagSent> sent;
    const uint64_t start = link.now();
    for (uint32_t i = 0; i < kLagFullStates; ++i) {
        lagQueue(link.layers[0], sent, kLagFullStateBytes, start);
    }
    uint32_t next = 0;
    uint64_t steps = 0;
    while (next < sent.size() || link.now() < start + kLagStreamMicroseconds) {
        ASSERT_LT(++steps, kLagStepLimit) << "the messages did not all arrive";
        if (link.now() < start + kLagStreamMicroseconds) {
            for (uint32_t i = 0; i < kLagChangesPerStep; ++i) {
                lagQueue(link.layers[0], sent, kLagChangeBytes, link.now());
            }
            if (steps % kLagStepsPerCall == 0) {
                lagQueue(link.layers[0], sent, kLagCallBytes, link.now());
            }
        }
        link.step();
        lagReceive(link.layers[1], sent, &next, link.now());
    }
    uint32_t latest = 0;
    for (uint32_t i = 1; i < sent.size(); ++i) {
        if (sent[i].arrived - sent[i].queued > sent[latest].arrived - sent[latest].queued) {
            latest = i;
        }
    }
    EXPECT_LE(sent[latest].arrived - sent[latest].queued, kLagMostLate)
        << "message " << latest << " of " << sent.size() << ", queued "
        << (sent[latest].queued - start) / 1000 << " ms into the stream";
}

INSTANTIATE_TEST_SUITE_P(LossPatterns, DeliveryLagTest, testing::Range(1u, 41u, 2u));

TEST(DeliveryLagTest, AMessageWhoseAcknowledgementIsLostInTheFirstRoundTripWaitsTheMeasuredTimeOut) {
    DeliveryTestLink link(LossyRelayOdds{}, 1);
    lagStartLink(link);
    // Two messages in two datagrams; the acknowledgement of the first is lost, that of the second brings
    // the first measurement.
    link.dropDatagram(1, 0);
    const uint64_t start = link.now();
    std::vector<LagSent> sent;
    lagQueue(link.layers[0], sent, kLagChangeBytes, start);
    link.step();
    lagQueue(link.layers[0], sent, kLagChangeBytes, link.now());
    // Resent twice the measured round trip after its sending, acknowledged a round trip later (with a step
    // of slack for each); the unmeasured time-out alone is a second.
    const uint64_t expected = start + 3 * kLagRoundTrip + 4 * DeliveryTestLink::kStepMicroseconds;
    uint32_t next = 0;
    while (link.layers[0].hasPendingTraffic() && link.now() < start + kLagStepLimit * 1000) {
        link.step();
        lagReceive(link.layers[1], sent, &next, link.now());
    }
    EXPECT_EQ(next, 2u);
    EXPECT_LE(link.now(), expected) << "the first message was acknowledged " << (link.now() - start) / 1000
                                    << " ms after its sending";
}

} // namespace vireo
