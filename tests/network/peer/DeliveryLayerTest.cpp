// The delivery layer case by case. Receiving (hand-built datagrams): reliable duplicates, in-order holds
// (released by index, one message per index, bounded per connection: past the bound the connection fails
// with a report), newest-only drops, gaps that become negative acknowledgements,
// datagrams far ahead, progress reports, and reassembly bounded by the configured maximum and by what has
// arrived (remote counts, indices and lengths once overflowed the heap, left the first fragment missing or
// reserved 4G slots), a refused fragment that leaves no state behind, fragments put back in order whatever
// their arrival; an acknowledgement of every datagram number walks only the 512-entry history (once 16.7
// million steps), once per datagram however often its ranges repeat it. Sending (through the relay): priority
// weights, splitting with promotion, receipts, unreliable expiry, the dead connection; acknowledgements held
// for an answer to go with them, or sent alone when the hold runs out; and the sealed connection, which
// refuses tampered and replayed datagrams.
#include "network/peer/DeliveryTestLink.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The receiving tests stand still at this one moment, so nothing in the layer that depends on
// elapsed time can change between two datagrams. The hold tests add their offsets to it.
constexpr uint64_t kDeliveryTestTime = 5000000;

// Records what the layer tells.
struct DeliveryEventLog : DeliveryObserver {
    void onDeliveryEvent(DeliveryEvent event, const WireMessage* message, const char* text) override {
        // A message is stored as a WireMessage copy. The tests read its kind, split fields and bit
        // length afterwards and leave its data pointer alone, so nothing here depends on how long
        // those bytes live.
        if (event == kDeliveryMessageSent && message != nullptr) {
            sent.push_back(*message);
        }
        // The text is checked because building a std::string from a null pointer is undefined.
        if (event == kDeliveryDatagramRefused && text != nullptr) {
            refusals.push_back(text);
        }
    }
    // Compares the whole text, not a part of it, so the wording in a test has to match the layer's
    // refusal exactly.
    bool refused(const std::string& text) const {
        for (const std::string& refusal : refusals) {
            if (refusal == text) {
                return true;
            }
        }
        return false;
    }
    std::vector<WireMessage> sent;
    std::vector<std::string> refusals;
};

// A record of one byte (or of the given bytes) to put into a hand-built datagram.
struct DeliveryRecord {
    // The defaults make a whole, reliable message: a split count of 0 marks it as no fragment,
    // while deliveryFragment can pass a count of 1 for a split message with a single part.
    uint8_t kind = kGuaranteed;
    uint32_t number = 0;
    uint32_t index = 0;
    uint8_t channel = 0;
    std::vector<uint8_t> bytes = {0};
    uint32_t splitCount = 0;
    uint16_t splitId = 0;
    uint32_t splitIndex = 0;
};

// Lays out a data datagram as the layer reads it: the flags, a 64-bit value, the 24-bit datagram
// number, then the messages one after another up to the end. An empty list of records gives a
// datagram that only takes up its number, which is enough to move the receiver's numbering along.
std::vector<uint8_t> deliveryDatagram(uint32_t datagramNumber, const std::vector<DeliveryRecord>& records) {
    BitStream stream;
    DatagramFlags flags;
    flags.write(stream);
    stream.appendValue(uint64_t(1234));
    appendNumber24(stream, datagramNumber);
    for (const DeliveryRecord& record : records) {
        WireMessage message;
        message.kind = record.kind;
        message.messageNumber = record.number;
        message.orderingIndex = record.index;
        message.orderingChannel = record.channel;
        // The message borrows the record's bytes instead of copying them. That works because the
        // caller's records outlive both the message and the stream; the const_cast is needed only
        // because the field is a pointer to mutable bytes.
        message.data = const_cast<uint8_t*>(record.bytes.data());
        message.bitLength = uint32_t(record.bytes.size()) * 8;
        message.splitCount = record.splitCount;
        message.splitId = record.splitId;
        message.splitIndex = record.splitIndex;
        message.write(stream);
    }
    // The bytes are copied out because the stream and its buffer end with this function.
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

// The first bytes of every ready message.
std::vector<std::vector<uint8_t>> deliveryReceived(DeliveryLayer& layer) {
    std::vector<std::vector<uint8_t>> all;
    uint8_t* data = nullptr;
    uint32_t bits = 0;
    // A result of 0 bits means that nothing more is ready, so the loop drains the layer and a
    // later call returns only what became ready in between.
    while ((bits = layer.receive(&data)) != 0) {
        // Rounds up to whole bytes, so 9 bits would give 2. The copy has to come before the
        // release below, since receive hands the buffer over to the caller.
        all.emplace_back(data, data + (bits + 7) / 8);
        VIREO_PEER_FREE(data);
    }
    return all;
}

// Most tests give each message a distinct first byte, so this list shows both which messages came
// out and in what order. Reading element 0 is within bounds because receive ends the drain at 0
// bits, so a message that got here has at least one byte.
std::vector<uint8_t> deliveryFirstBytes(DeliveryLayer& layer) {
    std::vector<uint8_t> firsts;
    for (const std::vector<uint8_t>& message : deliveryReceived(layer)) {
        firsts.push_back(message[0]);
    }
    return firsts;
}

// A layer driven without sockets or a relay: datagrams go straight into handleDatagram, and the
// log keeps the reasons for what was refused.
struct DeliveryReceiver {
    DeliveryReceiver() { layer.reset(true, kDefaultMtu, kDeliveryTestTime); }
    // Expects the datagram to be accepted as a whole even where a test wants a message inside it
    // refused. Such a refusal shows up in the log and in what receive returns, not in
    // handleDatagram's result.
    void feed(uint32_t datagramNumber, const std::vector<DeliveryRecord>& records) {
        const std::vector<uint8_t> bytes = deliveryDatagram(datagramNumber, records);
        EXPECT_TRUE(layer.handleDatagram(bytes.data(), uint32_t(bytes.size()), kDeliveryTestTime, &log));
    }
    DeliveryLayer layer;
    DeliveryEventLog log;
};

// The number is what duplicates are recognised by; the value is there to identify the message
// after delivery.
DeliveryRecord deliveryReliable(uint32_t number, uint8_t value) {
    DeliveryRecord record;
    record.number = number;
    record.bytes = {value};
    return record;
}

// Message number and ordering index are separate. The number tells reliable messages apart, the
// index gives the place within the channel, and the tests let the two disagree to show which of
// them decides.
DeliveryRecord deliveryOrdered(uint8_t kind, uint32_t number, uint32_t index, uint8_t channel,
                               uint8_t value) {
    DeliveryRecord record;
    record.kind = kind;
    record.number = number;
    record.index = index;
    record.channel = channel;
    record.bytes = {value};
    return record;
}

// A fragment stays a reliable message of its own, so it needs its own message number even when the
// split id is shared. With a repeated number it would be dropped as a duplicate before the split
// rules were reached.
DeliveryRecord deliveryFragment(uint32_t number, uint16_t id, uint32_t index, uint32_t count,
                                std::vector<uint8_t> bytes) {
    DeliveryRecord record;
    record.number = number;
    record.splitId = id;
    record.splitIndex = index;
    record.splitCount = count;
    record.bytes = std::move(bytes);
    return record;
}

} // namespace

// The last datagram has a new datagram number but repeats messages 2 and 0, so only the message
// numbers can expose the duplicates. The result 10, 12, 11 is the order of arrival: plain reliable
// messages do not wait for message 1.
TEST(DeliveryLayerTest, ReliableMessagesArriveOnceWhateverTheirOrder) {
    DeliveryReceiver receiver;
    receiver.feed(0, {deliveryReliable(0, 10)});
    receiver.feed(1, {deliveryReliable(2, 12)});
    receiver.feed(2, {deliveryReliable(1, 11)});
    receiver.feed(3, {deliveryReliable(2, 12), deliveryReliable(0, 10)});
    EXPECT_EQ(deliveryFirstBytes(receiver.layer), (std::vector<uint8_t>{10, 12, 11}));
}

TEST(DeliveryLayerTest, InOrderMessagesWaitForTheirTurn) {
    DeliveryReceiver receiver;
    receiver.feed(0, {deliveryOrdered(kGuaranteedInOrder, 0, 0, 4, 0)});
    // Indices 2 and 3 arrive while index 1 is still missing, so the drain that follows sees only
    // index 0.
    receiver.feed(1, {deliveryOrdered(kGuaranteedInOrder, 1, 2, 4, 2),
                      deliveryOrdered(kGuaranteedInOrder, 2, 3, 4, 3)});
    EXPECT_EQ(deliveryFirstBytes(receiver.layer), (std::vector<uint8_t>{0}));
    // Message number 3 carries index 1. It fills the gap and releases the held 2 and 3 in the same
    // call, which gives 1, 2, 3.
    receiver.feed(2, {deliveryOrdered(kGuaranteedInOrder, 3, 1, 4, 1)});
    EXPECT_EQ(deliveryFirstBytes(receiver.layer), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DeliveryLayerTest, HeldInOrderMessagesLeaveByIndexOneForEachIndex) {
    // Held last first, then released at once in index order; a second message claiming a held index could
    // never leave (the first takes its turn) and is refused rather than kept for ever.
    DeliveryReceiver receiver;
    std::vector<DeliveryRecord> descending;
    for (uint32_t index = 6; index >= 1; --index) {
        // Index 6 gets message number 1 and index 1 gets number 6. Number 0 stays free for the
        // message with index 0 that is fed later.
        descending.push_back(deliveryOrdered(kGuaranteedInOrder, 7 - index, index, 2, uint8_t(index)));
    }
    receiver.feed(0, descending);
    // Message number 7 is new, so the duplicate check lets it pass and only the held index 3 can
    // refuse it. Its value 30 would appear in the output if it took the place of the first one.
    receiver.feed(1, {deliveryOrdered(kGuaranteedInOrder, 7, 3, 2, 30)});
    EXPECT_TRUE(receiver.log.refused("in-order index held twice"));
    EXPECT_TRUE(deliveryFirstBytes(receiver.layer).empty());
    receiver.feed(2, {deliveryOrdered(kGuaranteedInOrder, 0, 0, 2, 0)});
    EXPECT_EQ(deliveryFirstBytes(receiver.layer), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
    // Index 7 leaves at once, which shows that the refused message neither used up an index nor
    // moved the channel's next expected one.
    receiver.feed(3, {deliveryOrdered(kGuaranteedInOrder, 8, 7, 2, 7)});
    EXPECT_EQ(deliveryFirstBytes(receiver.layer), (std::vector<uint8_t>{7}));
}

TEST(DeliveryLayerTest, InOrderMessagesHeldPastTheConnectionsBoundFailItWithAReport) {
    constexpr uint32_t kMessageBytes = 100;
    // A held message counts with its payload plus a fixed overhead, so the bounds in the table
    // come out as an exact number of messages.
    const uint64_t perMessage = kMessageBytes + DeliveryLayer::kHeldMessageOverheadBytes;
    struct Case {
        const char* what;
        uint64_t bound; // 0: the default
        uint32_t sent;  // messages after the missing index 0, one a datagram
        uint32_t held;  // of them held before the bound is reached
    };
    // With a bound of ten messages' cost the tenth message fills it exactly and is still held; the
    // eleventh goes past it and fails the connection.
    const Case cases[] = {
        {"many under the default bound", 0, 200, 200},
        {"exactly up to the bound", 10 * perMessage, 10, 10},
        {"one past the bound", 10 * perMessage, 11, 10},
        {"far past a bound of one message", perMessage, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeliveryReceiver receiver;
        // The bound is set before the first datagram; 0 leaves the layer's default in place.
        if (c.bound != 0) {
            receiver.layer.setLargestInOrderHold(c.bound);
        }
        ReportCapture reports;
        // Starts at 1 so that index 0 stays missing and every message has to be held. The highest
        // value, 200, still fits the one byte used to identify a message.
        for (uint32_t i = 1; i <= c.sent; ++i) {
            DeliveryRecord record = deliveryOrdered(kGuaranteedInOrder, i, i, 1, uint8_t(i));
            record.bytes.resize(kMessageBytes, uint8_t(i));
            receiver.feed(i, {record});
        }
        // Failure, refusal and report have to appear together, and none of them when everything
        // sent could be held.
        const bool past = c.held < c.sent;
        EXPECT_EQ(receiver.layer.hasFailed(), past);
        EXPECT_EQ(receiver.log.refused("in-order messages held past the connection's bound"), past);
        EXPECT_EQ(reports.contains("waiting for a missing one"), past);
        EXPECT_TRUE(deliveryReceived(receiver.layer).empty());
        // The missing index releases every message that was held, in order.
        receiver.feed(c.sent + 1, {deliveryOrdered(kGuaranteedInOrder, 0, 0, 1, 0)});
        // A failed layer still takes the datagram with index 0 and hands over what it held before
        // the bound. With a bound of one message and 50 sent, the output is 0 and 1.
        std::vector<uint8_t> expected(c.held + 1);
        for (uint32_t i = 0; i <= c.held; ++i) {
            expected[i] = uint8_t(i);
        }
        EXPECT_EQ(deliveryFirstBytes(receiver.layer), expected);
    }
}

TEST(DeliveryLayerTest, NewestOnlyMessagesDropOlderIndices) {
    DeliveryReceiver receiver;
    // These messages are unreliable, so the shared message number 0 does not make them duplicates.
    // Index 5 passes, 3 is older, 6 passes, and the second 6 (value 7) is dropped because an equal
    // index is not newer.
    receiver.feed(
        0, {deliveryOrdered(kBestEffortLatest, 0, 5, 2, 5), deliveryOrdered(kBestEffortLatest, 0, 3, 2, 3),
            deliveryOrdered(kBestEffortLatest, 0, 6, 2, 6), deliveryOrdered(kBestEffortLatest, 0, 6, 2, 7)});
    EXPECT_EQ(deliveryFirstBytes(receiver.layer), (std::vector<uint8_t>{5, 6}));
}

TEST(DeliveryLayerTest, GapsBecomeNegativeAcknowledgementsAndFarDatagramsAreIgnored) {
    DeliveryTestLink link(LossyRelayOdds{}, 1);
    ASSERT_TRUE(link.ready());
    DeliveryLayer& receiver = link.layers[1];
    // Seven datagrams without messages, numbers 0 to 6, bring the expected number to 7.
    for (uint32_t n = 0; n < 7; ++n) {
        const std::vector<uint8_t> bytes = deliveryDatagram(n, {});
        receiver.handleDatagram(bytes.data(), uint32_t(bytes.size()), link.now(), nullptr);
    }
    // Number 60007 lies 60000 past the expected 7. The whole datagram is ignored: its message is
    // not delivered and the expected number stays, so no gap of 60000 numbers is recorded.
    const std::vector<uint8_t> far = deliveryDatagram(60007, {deliveryReliable(0, 99)});
    DeliveryEventLog log;
    receiver.handleDatagram(far.data(), uint32_t(far.size()), link.now(), &log);
    EXPECT_TRUE(log.refused("datagram number too far ahead"));
    EXPECT_EQ(receiver.congestion().expectedDatagramNumber(), 7u);
    EXPECT_TRUE(deliveryReceived(receiver).empty());
    // Number 10 is close enough to be accepted. It leaves 7, 8 and 9 missing and moves the
    // expected number to 11.
    const std::vector<uint8_t> ten = deliveryDatagram(10, {});
    receiver.handleDatagram(ten.data(), uint32_t(ten.size()), link.now(), nullptr);
    EXPECT_EQ(receiver.congestion().expectedDatagramNumber(), 11u);
    // The missing 7, 8 and 9 go out as one negative range with the receiver's next pass.
    int probe = UdpSocket::createAndBind(0, "127.0.0.1", false);
    ASSERT_NE(probe, kNoSocket);
    // The address is the probe socket's own, so what the layer sends through that socket can be
    // read back from it.
    const NetAddress probeAddress(inet_addr("127.0.0.1"), UdpSocket::getBoundPort(probe));
    receiver.update(probe, probeAddress, link.now() + 1000, 0, nullptr);
    bool sawNegative = false;
    uint8_t data[kMaxDatagramBytes];
    for (;;) {
        // Does not block: once the socket's queue is empty, recv returns a negative value and the
        // loop ends.
        const ssize_t got = recv(probe, data, sizeof(data), MSG_DONTWAIT);
        if (got <= 0) {
            break;
        }
        BitStream stream(data, uint32_t(got), false);
        DatagramFlags flags;
        ASSERT_TRUE(flags.read(stream));
        // The pass may send other datagrams as well, so those that are not negative are passed
        // over instead of failing the test.
        if (flags.isNegative) {
            NumberRanges ranges;
            ASSERT_TRUE(ranges.read(stream));
            ASSERT_EQ(ranges.size(), 1u);
            EXPECT_EQ(ranges[0].first, 7u);
            EXPECT_EQ(ranges[0].last, 9u);
            sawNegative = true;
        }
    }
    EXPECT_TRUE(sawNegative);
    UdpSocket::close(probe);
}

TEST(DeliveryLayerTest, ProgressIsReportedEveryNthFragment) {
    DeliveryReceiver receiver;
    // With an interval of 2 and five fragments, reports come after the second and the fourth. The
    // fifth completes the message, which makes three results.
    receiver.layer.setFragmentReportInterval(2);
    const std::vector<uint8_t> piece = {7, 7, 7, 7};
    for (uint32_t i = 0; i < 5; ++i) {
        // Four pieces of 4 bytes and a last one of 2 make the 18 bytes expected at the end; only
        // the last piece may be shorter.
        receiver.feed(i, {deliveryFragment(i, 9, i, 5, i == 4 ? std::vector<uint8_t>{8, 8} : piece)});
    }
    const std::vector<std::vector<uint8_t>> got = deliveryReceived(receiver.layer);
    ASSERT_EQ(got.size(), 3u);
    for (int progress = 0; progress < 2; ++progress) {
        // A report is one identifier byte, three 32-bit values and 4 bytes of payload: 1 + 12 + 4
        // = 17.
        ASSERT_EQ(got[progress].size(), 13u + 4u);
        EXPECT_EQ(got[progress][0], kMsgSplitProgress);
        uint32_t values[3];
        // Copied with memcpy because the values start at offset 1, where reading them as uint32_t
        // in place would be misaligned.
        std::memcpy(values, got[progress].data() + 1, sizeof(values));
        EXPECT_EQ(values[0], uint32_t(progress * 2 + 2));
        EXPECT_EQ(values[1], 5u);
        EXPECT_EQ(values[2], 4u);
    }
    EXPECT_EQ(got[2], (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8}));
}

TEST(DeliveryLayerTest, ReassemblyTrustsNoRemoteCountIndexOrLength) {
    struct SplitCase {
        const char* what;
        std::vector<DeliveryRecord> fragments;
        const char* refusal;
    };
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    // Message numbers differ within each case, so the duplicate check cannot step in before the
    // split rules. Sizes stay under the limit of 1024 where size is not the point: the 600-byte
    // fragment is refused for being longer than the first.
    const SplitCase cases[] = {
        {"a count of 4G slots",
         {deliveryFragment(0, 1, 0, 0xFFFFFFFF, four)},
         "split count above the largest message"},
        {"a later fragment longer than the first",
         {deliveryFragment(0, 1, 0, 2, {1}), deliveryFragment(1, 1, 1, 2, std::vector<uint8_t>(600, 9))},
         "split fragments do not fit together"},
        {"a middle fragment shorter than the first",
         {deliveryFragment(0, 1, 0, 3, four), deliveryFragment(1, 1, 1, 3, {1}),
          deliveryFragment(2, 1, 2, 3, four)},
         "split fragments do not fit together"},
        {"an index twice in place of the first",
         {deliveryFragment(0, 1, 1, 2, four), deliveryFragment(1, 1, 1, 2, four)},
         "split index received twice"},
        {"counts that differ between fragments",
         {deliveryFragment(0, 1, 0, 3, four), deliveryFragment(1, 1, 1, 2, four)},
         "split count differs from the message's other fragments"},
    };
    // Each case gets a new receiver, because split state left from one case could cause the
    // refusal expected in the next.
    for (const SplitCase& c : cases) {
        DeliveryReceiver receiver;
        receiver.layer.setLargestSplitMessage(1024);
        for (uint32_t i = 0; i < c.fragments.size(); ++i) {
            receiver.feed(i, {c.fragments[i]});
        }
        EXPECT_TRUE(deliveryReceived(receiver.layer).empty()) << c.what;
        EXPECT_TRUE(receiver.log.refused(c.refusal)) << c.what;
    }
    // Fragments past the bound on what unfinished messages may hold are refused, not kept.
    DeliveryReceiver bounded;
    bounded.layer.setLargestSplitMessage(1024);
    // Forty different split ids with one fragment each. A message of 4 x 200 = 800 bytes is
    // allowed by itself, so only the sum over all unfinished messages, up to 8000 bytes, can cause
    // the refusal.
    for (uint32_t i = 0; i < 40; ++i) {
        bounded.feed(i, {deliveryFragment(i, uint16_t(i), 1, 4, std::vector<uint8_t>(200, 1))});
    }
    EXPECT_TRUE(bounded.log.refused("split message above the reassembly bound"));
}

TEST(DeliveryLayerTest, RefusedFragmentLeavesNoSplitStateBehind) {
    // Message 1 holds most of the bound (2 x 2048 bytes); the first fragment of message 2 does not fit and
    // is refused. Once message 1 completes, message 2's id comes again with another count: it is a new
    // message, not one whose first refused fragment still fixes the count.
    DeliveryReceiver receiver;
    receiver.layer.setLargestSplitMessage(2048);
    receiver.feed(0, {deliveryFragment(0, 1, 0, 3, std::vector<uint8_t>(1000, 1)),
                      deliveryFragment(1, 1, 1, 3, std::vector<uint8_t>(1000, 2))});
    receiver.feed(1, {deliveryFragment(2, 2, 0, 3, std::vector<uint8_t>(1900, 3))});
    ASSERT_TRUE(receiver.log.refused("split message above the reassembly bound"));
    // The third part completes message 1 at 1000 + 1000 + 1 = 2001 bytes and gives back the room
    // it held.
    receiver.feed(2, {deliveryFragment(3, 1, 2, 3, {4})});
    // Split id 2 now comes with a count of 1 and completes at once. A remembered count of 3 would
    // have it refused. It has a new message number so that it is not mistaken for the refused
    // fragment.
    receiver.feed(3, {deliveryFragment(4, 2, 0, 1, {5, 6, 7, 8})});
    const std::vector<std::vector<uint8_t>> received = deliveryReceived(receiver.layer);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].size(), 2001u);
    EXPECT_EQ(received[1], (std::vector<uint8_t>{5, 6, 7, 8}));
    EXPECT_FALSE(receiver.log.refused("split count differs from the message's other fragments"));

    // Fragments that arrive last first are put back in their order.
    DeliveryReceiver reversed;
    // More than 255 fragments, so an index needs both bytes of its payload: 299 is stored as 0x2B,
    // 0x01.
    constexpr uint32_t kReversedFragments = 300;
    for (uint32_t i = 0; i < kReversedFragments; ++i) {
        // Runs from 299 down to 0, so the fragment that opens the message arrives last.
        const uint32_t index = kReversedFragments - 1 - i;
        reversed.feed(
            i, {deliveryFragment(i, 9, index, kReversedFragments, {uint8_t(index), uint8_t(index >> 8)})});
    }
    const std::vector<std::vector<uint8_t>> whole = deliveryReceived(reversed.layer);
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(whole[0].size(), 2 * kReversedFragments);
    for (uint32_t index = 0; index < kReversedFragments; ++index) {
        // The shift binds tighter than the bitwise or, so this joins the low byte with the high
        // byte: 0x2B | 0x01 << 8 is 299.
        ASSERT_EQ(whole[0][2 * index] | whole[0][2 * index + 1] << 8, int(index));
    }
}

TEST(DeliveryLayerTest, AcknowledgementOfEveryNumberWalksOnlyTheHistory) {
    // The relay loses everything, so no real acknowledgement can arrive and the hand-built one
    // alone settles the messages.
    DeliveryTestLink link(LossyRelayOdds{100, 0, 0}, 2);
    ASSERT_TRUE(link.ready());
    DeliveryLayer& sender = link.layers[0];
    const uint8_t byte = 1;
    for (int i = 0; i < 3; ++i) {
        sender.send(&byte, 8, kPriorityNormal, kGuaranteed, 0, true, link.now(), 0);
        // A step after each message sends them in separate datagrams, so there are several history
        // entries to acknowledge.
        link.step();
    }
    ASSERT_TRUE(sender.hasPendingTraffic());
    // 18 bytes: the flags, the time, one range from 0 to 0xFFFFFF.
    const uint8_t ack[18] = {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    // The range covers about 16.7 million numbers. The step count checked below has to follow the
    // size of the history and not the width of the range.
    ASSERT_TRUE(sender.handleDatagram(ack, sizeof(ack), link.now(), nullptr));
    DeliveryStatistics statistics;
    sender.statisticsSnapshot(&statistics, link.now());
    EXPECT_LE(statistics.acknowledgementSteps, DeliveryLayer::kHistoryEntries);
    EXPECT_FALSE(sender.hasPendingTraffic());
    // Announces five ranges but ends after the first byte of the first one. A datagram that cannot
    // be read to its end makes handleDatagram return false.
    const uint8_t unreadable[12] = {0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x05, 0x01};
    EXPECT_FALSE(sender.handleDatagram(unreadable, sizeof(unreadable), link.now(), nullptr));

    // One datagram repeating that range 200 times walks the history once, not once per range.
    DeliveryTestLink repeated(LossyRelayOdds{100, 0, 0}, 3);
    // A second link is needed because the first one's messages are already acknowledged and would
    // leave nothing to walk.
    ASSERT_TRUE(repeated.ready());
    for (int i = 0; i < 3; ++i) {
        repeated.layers[0].send(&byte, 8, kPriorityNormal, kGuaranteed, 0, true, repeated.now(), 0);
        repeated.step();
    }
    constexpr uint16_t kRepeatedRanges = 200;
    std::vector<uint8_t> ranges = {
        0xC0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(kRepeatedRanges >> 8), uint8_t(kRepeatedRanges)};
    for (uint16_t r = 0; r < kRepeatedRanges; ++r) {
        // A range takes 7 bytes: a leading byte, then the first and last number at 3 bytes each.
        // Here it runs from 0 to 0xFFFFFF.
        ranges.insert(ranges.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    }
    ASSERT_TRUE(
        repeated.layers[0].handleDatagram(ranges.data(), uint32_t(ranges.size()), repeated.now(), nullptr));
    repeated.layers[0].statisticsSnapshot(&statistics, repeated.now());
    // Three datagrams were sent, so three steps are enough. Walking them again for each of the 200
    // ranges would take 600.
    EXPECT_LE(statistics.acknowledgementSteps, 3u);
    EXPECT_FALSE(repeated.layers[0].hasPendingTraffic());
}

TEST(DeliveryLayerTest, PrioritiesOrderTheQueue) {
    DeliveryTestLink link(LossyRelayOdds{}, 3);
    ASSERT_TRUE(link.ready());
    const uint8_t priorities[] = {kPriorityUrgent, kPriorityUrgent, kPriorityLow, kPriorityUrgent,
                                  kPriorityUrgent};
    for (uint8_t i = 0; i < 5; ++i) {
        // The tens digit is the place in the sending order and the units digit the priority, so
        // the third message becomes 23.
        const uint8_t value = uint8_t(i * 10 + priorities[i]);
        link.layers[0].send(&value, 8, priorities[i], kGuaranteed, 0, true, link.now(), 0);
    }
    // All five messages are queued before the first step; otherwise there would be no queue to
    // order. The urgent ones keep their order among themselves and the low one, sent third,
    // arrives last.
    link.step();
    EXPECT_EQ(deliveryFirstBytes(link.layers[1]), (std::vector<uint8_t>{0, 10, 30, 40, 23}));
}

TEST(DeliveryLayerTest, LargeUnreliableMessageIsPromotedAndSplit) {
    DeliveryTestLink link(LossyRelayOdds{}, 4);
    ASSERT_TRUE(link.ready());
    DeliveryEventLog log;
    link.observers[0] = &log;
    std::vector<uint8_t> bytes(2000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = uint8_t(i);
    }
    // The limit of 531 bytes holds for a message that is not split. The fragments below carry at
    // most 511 bytes each.
    EXPECT_EQ(link.layers[0].maxMessageBytesPerDatagram(), 576u - 28u - 17u);
    link.layers[0].send(bytes.data(), 2000 * 8, kPriorityNormal, kBestEffort, 0, true, link.now(), 0);
    for (int i = 0; i < 10; ++i) {
        link.step();
    }
    ASSERT_EQ(log.sent.size(), 4u);
    // 3 x 511 = 1533, which leaves 467 of the 2000 bytes for the last fragment.
    const uint32_t lengths[] = {511, 511, 511, 467};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.sent[i].kind, kGuaranteed);
        EXPECT_EQ(log.sent[i].splitCount, 4u);
        EXPECT_EQ(log.sent[i].splitIndex, i);
        EXPECT_EQ(log.sent[i].bitLength, lengths[i] * 8);
    }
    const std::vector<std::vector<uint8_t>> got = deliveryReceived(link.layers[1]);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], bytes);
    // A message of 0 bits is turned down by send. On the receiving side it could not be told from
    // the 0 that means nothing is ready.
    EXPECT_FALSE(link.layers[0].send(bytes.data(), 0, kPriorityNormal, kBestEffort, 0, true, link.now(), 0));
}

TEST(DeliveryLayerTest, ReceiptsComeWhenTheLastPartIsAcknowledged) {
    DeliveryTestLink link(LossyRelayOdds{}, 5);
    ASSERT_TRUE(link.ready());
    const uint8_t small = 3;
    // Three messages ask for a receipt, with the numbers 0xABCD, 77 and 55. The receipts come out
    // of the sender's own receive, as one identifier byte and the 4-byte number.
    link.layers[0].send(&small, 8, kPriorityNormal, kGuaranteedInOrderWithReceipt, 0, true, link.now(),
                        0xABCD);
    std::vector<uint8_t> big(1400, 5); // three fragments
    link.layers[0].send(big.data(), 1400 * 8, kPriorityNormal, kGuaranteedWithReceipt, 0, true, link.now(),
                        77);
    link.layers[0].send(&small, 8, kPriorityNormal, kBestEffortWithReceipt, 0, true, link.now(), 55);
    for (int i = 0; i < 20; ++i) {
        link.step();
    }
    const std::vector<std::vector<uint8_t>> receipts = deliveryReceived(link.layers[0]);
    // The split message gives one receipt and not one for each of its three fragments, and the
    // best-effort message with number 55 gives none here.
    ASSERT_EQ(receipts.size(), 2u);
    for (const std::vector<uint8_t>& receipt : receipts) {
        ASSERT_EQ(receipt.size(), 5u);
        EXPECT_EQ(receipt[0], kMsgReceiptDelivered);
    }
    uint32_t first = 0;
    uint32_t second = 0;
    std::memcpy(&first, receipts[0].data() + 1, 4);
    std::memcpy(&second, receipts[1].data() + 1, 4);
    EXPECT_EQ(first, 0xABCDu);
    EXPECT_EQ(second, 77u);
}

TEST(DeliveryLayerTest, ExpiredUnreliableMessagesAreNeverSent) {
    DeliveryTestLink link(LossyRelayOdds{}, 6);
    ASSERT_TRUE(link.ready());
    link.layers[0].setUnreliableLifetime(100);
    const uint8_t old = 1;
    const uint8_t fresh = 2;
    // Queued as if sent 150 ms ago, so its lifetime is over before the first step. The link loses
    // nothing, so its absence at the other side can only come from the sender.
    link.layers[0].send(&old, 8, kPriorityNormal, kBestEffort, 0, true, link.now() - 150000, 0);
    link.layers[0].send(&fresh, 8, kPriorityNormal, kBestEffort, 0, true, link.now(), 0);
    link.step();
    link.step();
    EXPECT_EQ(deliveryFirstBytes(link.layers[1]), (std::vector<uint8_t>{2}));
    // The expired message has to leave the queue and not merely be passed over, or the layer would
    // go on reporting traffic.
    EXPECT_FALSE(link.layers[0].hasPendingTraffic());
}

TEST(DeliveryLayerTest, ConnectionDiesWhenNothingArrivesWhileReliableMessagesWait) {
    DeliveryTestLink link(LossyRelayOdds{100, 0, 0}, 7);
    ASSERT_TRUE(link.ready());
    const uint8_t byte = 1;
    link.layers[0].send(&byte, 8, kPriorityNormal, kGuaranteed, 0, true, link.now(), 0);
    uint64_t steps = 0;
    // The step limit ends the loop if the connection never fails; the expectation after it then
    // reports that.
    while (!link.layers[0].hasFailed() && steps < 5000) {
        link.step();
        ++steps;
    }
    EXPECT_TRUE(link.layers[0].hasFailed());
    const uint64_t died = steps * DeliveryTestLink::kStepMicroseconds;
    // The connection is given up after ten seconds without any arrival. Two steps of slack cover
    // the clock advancing in whole steps.
    EXPECT_GE(died, 10000000u);
    EXPECT_LE(died, 10000000u + 2 * DeliveryTestLink::kStepMicroseconds);
    // Silence alone does not fail a connection. This side hears nothing either, but no reliable
    // message of its own is waiting.
    EXPECT_FALSE(link.layers[1].hasFailed()); // nothing waits there
}

// A receiver fed one reliable datagram at the test time, then passes at the given times after it; what its
// socket sent, datagram by datagram, as "ack" or "data".
struct HoldCase {
    // Microseconds an acknowledgement may wait for data to travel with; 0 turns the waiting off.
    uint64_t hold;
    bool answers; // an answer is queued before the first pass
    // Offsets from the test time, in rising order, one call of update for each.
    std::vector<uint64_t> passes;
    uint64_t heldUntil; // the deadline reported after the first pass (0: none)
    std::vector<std::string> sent;
};

class AcknowledgementHoldTest : public testing::TestWithParam<HoldCase> {};

TEST_P(AcknowledgementHoldTest, AcknowledgementsWaitForDataOrTheEndOfTheHold) {
    const HoldCase& c = GetParam();
    DeliveryReceiver receiver;
    receiver.layer.setAcknowledgementHold(c.hold);
    receiver.feed(0, {deliveryReliable(0, 5)});
    const int remote = UdpSocket::createAndBind(0, "127.0.0.1", false);
    ASSERT_NE(remote, kNoSocket);
    const int local = UdpSocket::createAndBind(0, "127.0.0.1", false);
    ASSERT_NE(local, kNoSocket);
    // The layer sends from one socket to another, so the remote socket collects what the layer
    // sent and nothing else.
    const NetAddress remoteAddress(inet_addr("127.0.0.1"), UdpSocket::getBoundPort(remote));
    if (c.answers) {
        const uint8_t answer = 6;
        receiver.layer.send(&answer, 8, kPriorityUrgent, kGuaranteed, 0, true, kDeliveryTestTime, 0);
    }
    for (size_t i = 0; i < c.passes.size(); ++i) {
        receiver.layer.update(local, remoteAddress, kDeliveryTestTime + c.passes[i], 0, nullptr);
        // The deadline is checked after the first pass only, because a later pass may send the
        // acknowledgement and clear it.
        if (i == 0) {
            EXPECT_EQ(receiver.layer.acknowledgementDeadline(), c.heldUntil);
        }
    }
    std::vector<std::string> sent;
    uint8_t bytes[kMaxDatagramBytes];
    ssize_t length = 0;
    while ((length = recv(remote, bytes, sizeof(bytes), MSG_DONTWAIT)) > 0) {
        // The two top bits of the first byte tell the kinds apart: both set for an
        // acknowledgement, only the highest for data. The inner parentheses are needed because ==
        // binds tighter than &.
        sent.push_back((bytes[0] & 0xC0) == 0xC0 ? "ack" : ((bytes[0] & 0xC0) == 0x80 ? "data" : "other"));
    }
    EXPECT_EQ(sent, c.sent);
    // In every case the acknowledgement has left by the last pass, and with it the deadline goes
    // back to 0.
    EXPECT_FALSE(receiver.layer.hasAcknowledgementsToSend());
    EXPECT_EQ(receiver.layer.acknowledgementDeadline(), 0u);
    UdpSocket::close(remote);
    UdpSocket::close(local);
}

INSTANTIATE_TEST_SUITE_P(
    DeliveryLayerTest, AcknowledgementHoldTest,
    testing::Values(
        // Without a hold the acknowledgement leaves at the first pass, alone.
        HoldCase{0, false, {10}, 0, {"ack"}},
        // An answer ready at the first pass takes the acknowledgement along, in front of it.
        HoldCase{250, true, {10}, 0, {"ack", "data"}},
        // Nothing to send: held through the passes before the end of the hold, alone at its end.
        HoldCase{250, false, {10, 100, 249, 250}, 250 + kDeliveryTestTime, {"ack"}}));

TEST(DeliveryLayerTest, SealedConnectionRefusesTamperedAndReplayedDatagrams) {
    const uint8_t key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    // Loss, duplication and reordering at 10% each make the sealed datagrams go through resending
    // and duplicate handling, not only through one undisturbed trip.
    DeliveryTestLink link(LossyRelayOdds{10, 10, 10}, 8);
    ASSERT_TRUE(link.ready());
    // Both sides need the same key, and it is installed before any message is queued.
    link.layers[0].installKey(key);
    link.layers[1].installKey(key);
    // Sealing costs room: 516 bytes are left for a message, against 531 on a link without a key.
    EXPECT_EQ(link.layers[0].maxMessageBytesPerDatagram(), 576u - 28u - 32u);
    for (uint32_t i = 0; i < 300; ++i) {
        link.layers[0].send(reinterpret_cast<const uint8_t*>(&i), 32, kPriorityNormal, kGuaranteedInOrder, 1,
                            true, link.now(), 0);
    }
    std::vector<uint8_t> big(5000, 0x3C);
    link.layers[0].send(big.data(), 5000 * 8, kPriorityNormal, kGuaranteed, 2, true, link.now(), 0);
    // Runs at least ten steps even if nothing is pending, and stops at 2000 if the traffic never
    // settles.
    for (int i = 0; i < 2000 && (link.layers[0].hasPendingTraffic() || i < 10); ++i) {
        link.step();
    }
    const std::vector<std::vector<uint8_t>> got = deliveryReceived(link.layers[1]);
    ASSERT_EQ(got.size(), 301u);
    // Reads the first 300 results as the numbered messages, so the 5000-byte one, sent last on
    // another channel, has to come out after them.
    for (uint32_t i = 0; i < 300; ++i) {
        uint32_t value = 0;
        std::memcpy(&value, got[i].data(), 4);
        ASSERT_EQ(value, i);
    }

    // A datagram sealed by the other side opens once; again it is a replay; changed, it does not open.
    DeliveryLayer sealer;
    sealer.reset(true, kDefaultMtu, link.now());
    sealer.installKey(key);
    DeliveryLayer opener;
    opener.reset(true, kDefaultMtu, link.now());
    opener.installKey(key);
    int probe = UdpSocket::createAndBind(0, "127.0.0.1", false);
    const NetAddress probeAddress(inet_addr("127.0.0.1"), UdpSocket::getBoundPort(probe));
    const uint8_t byte = 42;
    sealer.send(&byte, 8, kPriorityNormal, kBestEffort, 0, true, link.now(), 0);
    // Sent to the probe's own address, so the sealed bytes can be read back and handed to the
    // opener by hand.
    sealer.update(probe, probeAddress, link.now() + 1000, 0, nullptr);
    uint8_t sealed[kMaxDatagramBytes];
    const ssize_t length = recv(probe, sealed, sizeof(sealed), MSG_DONTWAIT);
    UdpSocket::close(probe);
    ASSERT_GT(length, 0);
    // A sealed datagram is a whole number of 16-byte blocks.
    EXPECT_EQ(length % 16, 0);
    DeliveryEventLog log;
    EXPECT_TRUE(opener.handleDatagram(sealed, uint32_t(length), link.now() + 2000, &log));
    // A replay still returns true, because it opens correctly. It is recognised afterwards, logged
    // as refused, and its message is not delivered again.
    EXPECT_TRUE(opener.handleDatagram(sealed, uint32_t(length), link.now() + 3000, &log));
    EXPECT_TRUE(log.refused("replayed datagram"));
    // One changed bit in the last byte is enough for the datagram not to open.
    sealed[length - 1] ^= 0x20;
    EXPECT_FALSE(opener.handleDatagram(sealed, uint32_t(length), link.now() + 4000, &log));
    // Cutting a whole block removes the changed byte as well and keeps the length a multiple of
    // 16, so neither of them explains the refusal: the shortened content itself has to fail.
    EXPECT_FALSE(opener.handleDatagram(sealed, uint32_t(length - 16), link.now() + 4000, &log));
    // Over all four attempts the message comes out exactly once.
    EXPECT_EQ(deliveryFirstBytes(opener), (std::vector<uint8_t>{42}));
}

} // namespace vireo
