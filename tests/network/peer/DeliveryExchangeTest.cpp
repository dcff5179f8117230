// Two delivery layers exchanging 10,000 messages each way of every plain reliability kind, and split
// messages of up to 1 MB, through the lossy relay at 0%, 10% and 30% loss with duplication and
// reordering: reliable messages arrive exactly once and intact, in-order ones in order, newest-only ones
// never older than one already delivered; and congestion control backing off under loss and recovering.
#include "network/peer/DeliveryTestLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace vireo {

struct ExchangeCase {
    uint8_t kind;
    uint32_t lossPercent;
};

namespace {

constexpr uint32_t kExchangeMessages = 10000;
constexpr uint64_t kExchangeStepLimit = 400000;
constexpr uint8_t kExchangeSmallChannel = 0;
constexpr uint8_t kExchangeSplitChannel = 5;
const uint32_t kExchangeSplitSizes[] = {2000, 65536, 1048576};
// A message's bytes: the sequence number, its length, then a pattern of both.
constexpr uint32_t kExchangeHeaderBytes = 8;

std::vector<uint8_t> exchangePayload(uint32_t sequence, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    std::memcpy(bytes.data(), &sequence, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    for (uint32_t i = kExchangeHeaderBytes; i < length; ++i) {
        bytes[i] = uint8_t(sequence * 31 + i * 7);
    }
    return bytes;
}

// The sequence of an intact payload, or -1.
int64_t exchangeCheck(const uint8_t* data, uint32_t bits) {
    if (bits % 8 != 0 || bits / 8 < kExchangeHeaderBytes) {
        return -1;
    }
    uint32_t sequence = 0;
    uint32_t length = 0;
    std::memcpy(&sequence, data, 4);
    std::memcpy(&length, data + 4, 4);
    if (length != bits / 8) {
        return -1;
    }
    for (uint32_t i = kExchangeHeaderBytes; i < length; ++i) {
        if (data[i] != uint8_t(sequence * 31 + i * 7)) {
            return -1;
        }
    }
    return sequence;
}

// What one side received: per channel the sequences in order of arrival.
struct ExchangeReceived {
    std::map<uint8_t, std::vector<uint32_t>> sequences;
    uint32_t corrupt = 0;
};

void exchangeDrain(DeliveryLayer& layer, ExchangeReceived& received) {
    uint8_t* data = nullptr;
    uint32_t bits = 0;
    while ((bits = layer.receive(&data)) != 0) {
        const int64_t sequence = exchangeCheck(data, bits);
        if (sequence < 0) {
            ++received.corrupt;
        } else {
            // Split messages carry sequences from 1,000,000 up; small ones below.
            const uint8_t channel = sequence >= 1000000 ? kExchangeSplitChannel : kExchangeSmallChannel;
            received.sequences[channel].push_back(uint32_t(sequence));
        }
        VIREO_PEER_FREE(data);
    }
}

void exchangeQueue(DeliveryLayer& layer, uint8_t kind, uint64_t time, bool withSplits) {
    for (uint32_t sequence = 0; sequence < kExchangeMessages; ++sequence) {
        const std::vector<uint8_t> bytes = exchangePayload(sequence, kExchangeHeaderBytes + sequence % 57);
        ASSERT_TRUE(layer.send(bytes.data(), uint32_t(bytes.size()) * 8, kPriorityNormal, kind,
                               kExchangeSmallChannel, true, time, sequence));
    }
    if (!withSplits) {
        return;
    }
    uint32_t sequence = 1000000;
    for (uint32_t size : kExchangeSplitSizes) {
        const std::vector<uint8_t> bytes = exchangePayload(sequence++, size);
        ASSERT_TRUE(
            layer.send(bytes.data(), size * 8, kPriorityNormal, kind, kExchangeSplitChannel, true, time, 0));
    }
}

// Reliable kinds: every message exactly once; in-order kinds in order; newest-only kinds strictly rising
// with the last one present. Unreliable kinds: nothing corrupt, newest-only ones strictly rising.
void exchangeExpect(const ExchangeReceived& received, uint8_t kind, bool withSplits) {
    EXPECT_EQ(received.corrupt, 0u);
    for (const uint8_t channel : {kExchangeSmallChannel, kExchangeSplitChannel}) {
        if (channel == kExchangeSplitChannel && !withSplits) {
            continue;
        }
        const auto found = received.sequences.find(channel);
        const std::vector<uint32_t> none;
        const std::vector<uint32_t>& got = found != received.sequences.end() ? found->second : none;
        const uint32_t sent = channel == kExchangeSmallChannel ? kExchangeMessages : 3;
        const uint32_t base = channel == kExchangeSmallChannel ? 0 : 1000000;
        // Split messages always travel reliably: the unreliable kinds are promoted.
        const bool reliable = deliveryKindIsReliable(kind) || channel == kExchangeSplitChannel;
        const bool latest = deliveryKindIsLatest(kind);
        if (latest) {
            for (size_t i = 1; i < got.size(); ++i) {
                ASSERT_GT(got[i], got[i - 1]) << "channel " << int(channel);
            }
            if (reliable) {
                ASSERT_FALSE(got.empty());
                EXPECT_EQ(got.back(), base + sent - 1);
            }
            continue;
        }
        if (!reliable) {
            for (uint32_t sequence : got) {
                ASSERT_LT(sequence - base, sent);
            }
            continue;
        }
        ASSERT_EQ(got.size(), sent) << "channel " << int(channel);
        if (deliveryKindIsInOrder(kind)) {
            for (uint32_t i = 0; i < sent; ++i) {
                ASSERT_EQ(got[i], base + i) << "channel " << int(channel);
            }
        } else {
            const std::set<uint32_t> unique(got.begin(), got.end());
            ASSERT_EQ(unique.size(), size_t(sent));
            EXPECT_EQ(*unique.begin(), base);
            EXPECT_EQ(*unique.rbegin(), base + sent - 1);
        }
    }
}

std::string exchangeCaseName(const testing::TestParamInfo<ExchangeCase>& info) {
    static const char* const kNames[] = {"Unreliable", "UnreliableSequenced", "Reliable", "ReliableOrdered",
                                         "ReliableSequenced"};
    return std::string(kNames[info.param.kind]) + "Loss" + std::to_string(info.param.lossPercent);
}

} // namespace

class DeliveryExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(DeliveryExchangeTest, MessagesArriveByTheirKindsRules) {
    const ExchangeCase c = GetParam();
    DeliveryTestLink link(LossyRelayOdds{c.lossPercent, 5, 5}, 17 + c.kind * 3 + c.lossPercent);
    ASSERT_TRUE(link.ready());
    exchangeQueue(link.layers[0], c.kind, link.now(), true);
    exchangeQueue(link.layers[1], c.kind, link.now(), false);
    ExchangeReceived received[2];
    uint64_t steps = 0;
    uint32_t quietSteps = 0;
    while (steps < kExchangeStepLimit && quietSteps < 200) {
        link.step();
        ++steps;
        exchangeDrain(link.layers[1], received[1]);
        exchangeDrain(link.layers[0], received[0]);
        const bool busy = link.layers[0].hasPendingTraffic() || link.layers[1].hasPendingTraffic();
        quietSteps = busy ? 0 : quietSteps + 1;
    }
    ASSERT_LT(steps, kExchangeStepLimit) << "the exchange did not finish";
    EXPECT_FALSE(link.layers[0].hasFailed());
    exchangeExpect(received[1], c.kind, true);
    exchangeExpect(received[0], c.kind, false);
    if (c.lossPercent == 0 && !deliveryKindIsReliable(c.kind) && !deliveryKindIsLatest(c.kind)) {
        // Without loss every unreliable message arrives (duplicates aside).
        const std::set<uint32_t> unique(received[1].sequences[kExchangeSmallChannel].begin(),
                                        received[1].sequences[kExchangeSmallChannel].end());
        EXPECT_EQ(unique.size(), size_t(kExchangeMessages));
    }
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndLoss, DeliveryExchangeTest,
    testing::Values(ExchangeCase{kBestEffort, 0}, ExchangeCase{kBestEffort, 10},
                    ExchangeCase{kBestEffort, 30}, ExchangeCase{kBestEffortLatest, 0},
                    ExchangeCase{kBestEffortLatest, 10}, ExchangeCase{kBestEffortLatest, 30},
                    ExchangeCase{kGuaranteed, 0}, ExchangeCase{kGuaranteed, 10},
                    ExchangeCase{kGuaranteed, 30}, ExchangeCase{kGuaranteedInOrder, 0},
                    ExchangeCase{kGuaranteedInOrder, 10}, ExchangeCase{kGuaranteedInOrder, 30},
                    ExchangeCase{kGuaranteedLatest, 0}, ExchangeCase{kGuaranteedLatest, 10},
                    ExchangeCase{kGuaranteedLatest, 30}),
    exchangeCaseName);

} // namespace vireo

namespace vireo {

namespace {

// Runs the link for the steps with side 0 always holding messages to send (so that it sends
// continuously) and returns the controller's byte-rate limit at the end of each tenth of them.
std::vector<uint64_t> congestionRun(DeliveryTestLink& link, uint32_t steps) {
    std::vector<uint64_t> limits;
    const std::vector<uint8_t> bytes(400, 0x5A);
    DeliveryStatistics statistics;
    for (uint32_t s = 0; s < steps; ++s) {
        link.layers[0].statisticsSnapshot(&statistics, link.now());
        for (uint32_t queued = statistics.queuedMessages[kPriorityNormal]; queued < 100; ++queued) {
            link.layers[0].send(bytes.data(), 400 * 8, kPriorityNormal, kGuaranteed, 0, true, link.now(), 0);
        }
        link.step();
        uint8_t* data = nullptr;
        while (link.layers[1].receive(&data) != 0) {
            VIREO_PEER_FREE(data);
        }
        if ((s + 1) % (steps / 10) == 0) {
            limits.push_back(link.layers[0].congestion().byteRateLimit());
        }
    }
    return limits;
}

} // namespace

TEST(CongestionThroughRelayTest, BacksOffUnderLossAndRecovers) {
    DeliveryTestLink link(LossyRelayOdds{}, 99, 100);
    ASSERT_TRUE(link.ready());
    const std::vector<uint64_t> clear = congestionRun(link, 300);
    link.setOdds(LossyRelayOdds{30, 0, 0});
    const std::vector<uint64_t> lossy = congestionRun(link, 300);
    link.setOdds(LossyRelayOdds{});
    const std::vector<uint64_t> recovered = congestionRun(link, 600);
    // Without loss the controller leaves its start phase and speeds up; 30% loss slows it down again
    // and again; without loss it speeds up once more.
    ASSERT_GT(clear.front(), 0u);
    EXPECT_GT(clear.back(), clear.front());
    EXPECT_LT(lossy.back(), lossy.front());
    EXPECT_LT(lossy.back(), clear.back());
    EXPECT_GT(recovered.back(), lossy.back() * 4);
}

} // namespace vireo
