// The peer within one process: a new peer's state, receipt numbers, the join password
// limit, bans with patterns and expiry (driven through the peer clock), security exemptions, start-up
// twice, settings refused while active, sends to the peer itself with their receipts, empty sends, probes
// to names that do not resolve, the plugin chain (kept packets, join-failure notices), the remote call
// registry and name maps, and truncated or foreign unconnected datagrams from a raw socket that must not
// make a slot, and connected handshake messages too short for their fields.
#include "network/peer/UdpPeer.h"

#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeerTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo {

namespace {

// Records the first byte of the messages it inspects and the reasons passed to the other two
// callbacks. It can also claim messages that start with a chosen byte, to show what the rest of
// the chain then sees.
struct PeerTestRecordingPlugin : PeerPlugin {
    PluginResult inspectMessage(InboundMessage* packet) override {
        seen.push_back(packet->data[0]);
        if (keepId >= 0 && packet->data[0] == keepId) {
            // After this return the message belongs to whoever holds this pointer, and the test
            // has to release it through the peer. A second match would overwrite the pointer, so
            // one kept message at a time is the limit.
            kept = packet;
            return kPluginStopAndKeep;
        }
        return kPluginContinue;
    }
    void whenJoinFailed(const NetAddress&, uint8_t reason) override { joinFailures.push_back(reason); }
    void whenConnectionClosed(const NetAddress&, const PeerId&, uint8_t reason) override {
        closes.push_back(reason);
    }
    std::vector<uint8_t> seen;
    std::vector<uint8_t> joinFailures;
    std::vector<uint8_t> closes;
    // An int rather than a byte, so that -1 can mean "keep nothing" while 0 to 255 all stay usable
    // as message ids.
    int keepId = -1;
    InboundMessage* kept = nullptr;
};

} // namespace

TEST(UdpPeerTest, NewPeerIsInactiveWithAnIdentifierAndFirstReceipt) {
    UdpPeer peer;
    EXPECT_FALSE(peer.isRunning());
    EXPECT_EQ(peer.getSlotCount(), 0);
    EXPECT_FALSE(peer.getOwnId().isUnassigned());
    EXPECT_EQ(peer.peekReceiptNumber(), 1u);
    EXPECT_EQ(peer.nextMessage(), nullptr);
    // Preset to 5, so the 0 below proves that the count is written even when the call returns
    // false.
    uint32_t count = 5;
    EXPECT_FALSE(peer.listConnectedAddresses(nullptr, &count));
    EXPECT_EQ(count, 0u);
}

TEST(UdpPeerTest, ReceiptNumbersAreConsecutive) {
    UdpPeer peer;
    EXPECT_EQ(peer.takeReceiptNumber(), 1u);
    EXPECT_EQ(peer.takeReceiptNumber(), 2u);
    for (uint32_t i = 0; i < 3; ++i) {
        peer.takeReceiptNumber();
    }
    // Two takes and three more use up 1 to 5; peeking shows 6 without using it up.
    EXPECT_EQ(peer.peekReceiptNumber(), 6u);
}

TEST(UdpPeerTest, JoinPasswordKeepsAtMost255Bytes) {
    UdpPeer peer;
    std::vector<uint8_t> password(300, 'p');
    peer.setJoinPassword(password.data(), 300);
    // Without a buffer the call reports the stored length; with one, as below, it reports the
    // bytes copied, here 10 of 255.
    EXPECT_EQ(peer.getJoinPassword(nullptr, 0), 255u);
    uint8_t out[10] = {};
    EXPECT_EQ(peer.getJoinPassword(out, 10), 10u);
    // A null password clears the stored one, whatever length comes with it.
    peer.setJoinPassword(nullptr, 12);
    EXPECT_EQ(peer.getJoinPassword(nullptr, 0), 0u);
}

TEST(UdpPeerTest, BansMatchPatternsAndExpireOnThePeerClock) {
    UdpPeer peer;
    // A duration of 0 means no expiry: this ban still holds after the clock has moved, until it is
    // removed by the same pattern text.
    peer.banAddress("10.1.*", 0);
    peer.banAddress("192.168.0.7", 500);
    // An over-long pattern is dropped rather than cut, so not even the identical text matches
    // afterwards.
    peer.banAddress("this text is far too long", 0);
    EXPECT_TRUE(peer.isAddressBanned("10.1.2.3"));
    EXPECT_FALSE(peer.isAddressBanned("10.2.2.3"));
    EXPECT_TRUE(peer.isAddressBanned("192.168.0.7"));
    EXPECT_FALSE(peer.isAddressBanned("this text is far too long"));
    // The clock counts microseconds while bans are given in milliseconds: 501 * 1000 is 501 ms,
    // one past the 500 ms ban. Moving the clock avoids a real wait.
    advancePeerClock(501 * 1000);
    EXPECT_FALSE(peer.isAddressBanned("192.168.0.7"));
    EXPECT_TRUE(peer.isAddressBanned("10.1.200.1"));
    peer.unbanAddress("10.1.*");
    EXPECT_FALSE(peer.isAddressBanned("10.1.2.3"));
}

TEST(UdpPeerTest, SecurityExemptionsMatchAndAreRemovedByPattern) {
    UdpPeer peer;
    peer.exemptFromSecurity("127.*");
    peer.exemptFromSecurity("10.0.0.1");
    EXPECT_TRUE(peer.isSecurityExempt("127.0.0.1"));
    EXPECT_TRUE(peer.isSecurityExempt("10.0.0.1"));
    peer.removeSecurityExemption("10.0.0.1");
    EXPECT_FALSE(peer.isSecurityExempt("10.0.0.1"));
    // Null removes all exemptions that are left, here the "127.*" pattern.
    peer.removeSecurityExemption(nullptr);
    EXPECT_FALSE(peer.isSecurityExempt("127.0.0.1"));
}

TEST(UdpPeerTest, StartingTwiceAndChangingSecurityWhileActiveAreRefused) {
    UdpPeer peer;
    // Port 0 lets the system pick a free port, so tests do not collide with each other or with
    // other programs.
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(4, 0, &spec, 1));
    EXPECT_TRUE(peer.isRunning());
    EXPECT_EQ(peer.getSlotCount(), 4);
    // A refused second start must leave the running peer as it was; the checks that follow still
    // need it active.
    EXPECT_FALSE(peer.startup(4, 0, &spec, 1));
    EXPECT_FALSE(peer.enableSecureJoin(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(peer.disableSecureJoin());
    const uint32_t frequencies[256] = {1};
    EXPECT_FALSE(peer.buildMessageCoder(frequencies, true));
    int sockets[4] = {};
    EXPECT_EQ(peer.listSockets(sockets, 4), 1u);
    EXPECT_NE(sockets[0], kNoSocket);
    peer.shutdown(0);
    EXPECT_FALSE(peer.isRunning());
    EXPECT_EQ(peer.getSlotCount(), 0);
    // Shutdown returns the peer to a state from which it can start again, even with a different
    // slot count.
    ASSERT_TRUE(peer.startup(2, 0, &spec, 1));
    peer.shutdown(0);
}

TEST(UdpPeerTest, StartupIsRefusedWithoutSocketsOrSlotsOrOnATakenPort) {
    UdpPeer peer;
    const SocketSpec any(0, "127.0.0.1");
    // Each of these three calls spoils one argument: no slots, no socket list, and a list of
    // length zero.
    EXPECT_FALSE(peer.startup(0, 0, &any, 1));
    EXPECT_FALSE(peer.startup(4, 0, nullptr, 1));
    EXPECT_FALSE(peer.startup(4, 0, &any, 0));
    // Another socket takes a system-chosen port first, and reading that port back gives the test
    // one that is certainly in use.
    const int holder = UdpSocket::createAndBind(0, "127.0.0.1", false);
    ASSERT_NE(holder, kNoSocket);
    const SocketSpec taken(UdpSocket::getBoundPort(holder), "127.0.0.1");
    // Whatever the failed start prints is captured and discarded, to keep it out of the test
    // output.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(peer.startup(4, 0, &taken, 1));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(peer.isRunning());
    // The peer never owned this socket, so the test closes it itself.
    UdpSocket::close(holder);
}

TEST(UdpPeerTest, SendToItselfDeliversTheDataThenItsReceipt) {
    UdpPeer peer;
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(2, 0, &spec, 1));
    const uint8_t data[3] = {150, 1, 2};
    // Sends to the peer's own identifier come back through nextMessage() without a wait. The
    // expected order is the first data, its receipt notice, then the second data.
    const uint32_t receipt = peer.queueSend(data, 3, kPriorityHigh, kGuaranteedInOrderWithReceipt, 0,
                                            AddressOrId::fromPeerId(peer.getOwnId()), false);
    EXPECT_NE(receipt, 0u);
    // Each accepted send takes a number, whether or not it asked for a receipt, hence receipt + 1
    // for this plain guaranteed send.
    EXPECT_EQ(peer.queueSend(data, 3, kPriorityHigh, kGuaranteed, 0, AddressOrId::fromPeerId(peer.getOwnId()),
                             false),
              receipt + 1);
    InboundMessage* first = peer.nextMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length, 3u);
    EXPECT_EQ(std::memcmp(first->data, data, 3), 0);
    peer.releaseInboundMessage(first);
    InboundMessage* notice = peer.nextMessage();
    ASSERT_NE(notice, nullptr);
    // The notice is one id byte followed by the 4-byte number that queueSend returned.
    ASSERT_EQ(notice->length, 5u);
    EXPECT_EQ(notice->data[0], kMsgReceiptDelivered);
    uint32_t carried = 0;
    // The number starts at offset 1, which need not be aligned for a uint32_t, so it is copied out
    // rather than read through a cast pointer.
    std::memcpy(&carried, notice->data + 1, 4);
    EXPECT_EQ(carried, receipt);
    peer.releaseInboundMessage(notice);
    InboundMessage* plain = peer.nextMessage();
    ASSERT_NE(plain, nullptr);
    peer.releaseInboundMessage(plain);
    // An empty queue here shows that the second send, made without a receipt mode, produced no
    // notice.
    EXPECT_EQ(peer.nextMessage(), nullptr);
    peer.shutdown(0);
}

TEST(UdpPeerTest, EmptyOrUntargetedSendsAndUnresolvableProbesSendNothing) {
    UdpPeer peer;
    const SocketSpec spec(0, "127.0.0.1");
    BitStream empty;
    const uint8_t byte = 200;
    // The data and target are valid, so it is the inactive peer that makes this return 0. Receipt
    // numbers start at 1, which leaves 0 free to mean that nothing was queued.
    EXPECT_EQ(peer.queueSend(&byte, 1, kPriorityHigh, kGuaranteed, 0,
                             AddressOrId::fromPeerId(peer.getOwnId()), false),
              0u); // inactive
    ASSERT_TRUE(peer.startup(2, 0, &spec, 1));
    EXPECT_EQ(peer.queueSendStream(empty, kPriorityHigh, kGuaranteed, 0, AddressOrId(), true), 0u);
    // With no address and no broadcast flag the message has no target, unlike the broadcast calls
    // around it, which fail for want of data.
    EXPECT_EQ(peer.queueSend(&byte, 1, kPriorityHigh, kGuaranteed, 0, AddressOrId(), false), 0u);
    EXPECT_EQ(peer.queueSend(nullptr, 1, kPriorityHigh, kGuaranteed, 0, AddressOrId(), true), 0u);
    // Names under the reserved .invalid domain do not resolve, so the test needs no particular
    // network setup.
    EXPECT_FALSE(peer.sendProbe("no-such-host.invalid", 4000, false));
    EXPECT_FALSE(peer.sendProbe(nullptr, 4000, false));
    EXPECT_FALSE(peer.connect("no-such-host.invalid", 4000, nullptr, 0));
    EXPECT_FALSE(peer.connect("127.0.0.1", 4000, nullptr, 0, 3));
    // A broadcast without connections is queued and then dropped by the update thread (its data freed).
    EXPECT_NE(peer.queueSend(&byte, 1, kPriorityUrgent, kGuaranteed, 0, AddressOrId(), true), 0u);
    peer.shutdown(0);
}

TEST(UdpPeerTest, PluginThatKeepsAPacketHidesItFromLaterPluginsAndTheApplication) {
    // The plugins are declared before the peer, so they are destroyed after it and the pointers it
    // holds stay valid for its whole life.
    PeerTestRecordingPlugin first;
    PeerTestRecordingPlugin second;
    UdpPeer peer;
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(2, 0, &spec, 1));
    first.keepId = 201;
    EXPECT_EQ(peer.addPlugin(&first), 0);
    EXPECT_EQ(peer.addPlugin(&second), 1);
    // Adding a plugin again returns its existing index instead of entering it twice, so it would
    // not see messages twice.
    EXPECT_EQ(peer.addPlugin(&first), 0);
    const uint8_t kept = 201;
    const uint8_t passed = 202;
    peer.sendLoopback(&kept, 1);
    peer.sendLoopback(&passed, 1);
    // One call goes through both messages: the first plugin keeps 201, so the peer moves on and
    // returns 202 rather than null.
    InboundMessage* packet = peer.nextMessage();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], passed);
    peer.releaseInboundMessage(packet);
    ASSERT_NE(first.kept, nullptr);
    EXPECT_EQ(second.seen, std::vector<uint8_t>{passed});
    // The peer gave this message up when the plugin kept it, so it has to be released here, while
    // the peer still exists.
    peer.releaseInboundMessage(first.kept);
    // Refusals reach the plugins as join failures with their reasons.
    const uint8_t refusals[3] = {kMsgJoinFailed, kMsgServerFull, kMsgTooSoon};
    for (uint8_t id : refusals) {
        peer.sendLoopback(&id, 1);
        // Plugins are told during nextMessage(), so each refusal has to be fetched before the
        // recorded reasons are compared.
        peer.releaseInboundMessage(peer.nextMessage());
    }
    // The reasons follow the order of the ids sent: kMsgJoinFailed gives 0, kMsgServerFull gives 2
    // and kMsgTooSoon gives 7.
    EXPECT_EQ(second.joinFailures, (std::vector<uint8_t>{0, 2, 7}));
    peer.removePlugin(&first);
    peer.removePlugin(&second);
    // Removal clears the plugin's pointer back to the peer, so it cannot go on using a peer it no
    // longer belongs to.
    EXPECT_EQ(first.peer, nullptr);
    peer.shutdown(0);
}

TEST(UdpPeerTest, CallRegistryReusesIndicesAndNameMapsMoveNames) {
    RemoteFunctionRegistry registry;
    // Nothing is called in this test, so the address of a local int is enough as the registered
    // pointer.
    int function = 0;
    EXPECT_EQ(registry.add("first", &function, false), 0);
    EXPECT_EQ(registry.add("second", &function, true), 1);
    // Registering a known name again returns the index it already has.
    EXPECT_EQ(registry.add("first", &function, false), 0);
    registry.remove("first");
    EXPECT_EQ(registry.find("first"), kNoRemoteIndex);
    EXPECT_EQ(registry.get(0), nullptr);
    // The slot freed by "first" is filled again, while "second" stays at 1. Indices of live
    // entries must not shift, because remote callers name functions by them.
    EXPECT_EQ(registry.add("third", &function, false), 0);
    EXPECT_TRUE(registry.get(1)->isMember);
    registry.remove("absent");

    RemoteNameMap names;
    // The map is one to one. Moving "move" from 3 to 7 empties place 3, and giving 7 to "other"
    // then pushes "move" out altogether.
    names.set("move", 3);
    EXPECT_EQ(names.find("move"), 3);
    names.set("move", 7);
    EXPECT_EQ(names.find("move"), 7);
    EXPECT_EQ(names.nameAt(3), nullptr);
    names.set("other", 7);
    EXPECT_EQ(names.find("move"), kNoRemoteIndex);
}

TEST(UdpPeerTest, LocalCallsRunWithTheirArgumentsAndUnregisteredOnesFail) {
    UdpPeer peer;
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(2, 0, &spec, 1));
    // With this on, a call that has neither a target nor the broadcast flag runs inside this
    // process, and its reply is ready when callRemote returns.
    peer.setLocalCallHandler(true);
    peer.addCallName("double", [](CallArguments* arguments) {
        // Bits are rounded up to bytes: the 32 bits of the argument give (32 + 7) / 8 = 4.
        BitStream input(arguments->input, (arguments->inputBits + 7) / 8, false);
        uint32_t value = 0;
        input.takeValue(&value);
        arguments->reply->appendValue(value * 2);
    });
    BitStream parameters;
    parameters.appendValue(uint32_t(21));
    BitStream reply;
    EXPECT_TRUE(peer.callRemote("double", parameters.getData(), parameters.getBitsUsed(), kPriorityHigh,
                                kGuaranteed, 0, AddressOrId(), false, nullptr, nullptr, &reply));
    uint32_t doubled = 0;
    ASSERT_TRUE(reply.takeValue(&doubled));
    EXPECT_EQ(doubled, 42u);
    EXPECT_FALSE(peer.callRemote("missing", nullptr, 0, kPriorityHigh, kGuaranteed, 0, AddressOrId(), false,
                                 nullptr, nullptr, nullptr));
    const std::string tooLong(257, 'n');
    EXPECT_FALSE(peer.callRemote(tooLong.c_str(), nullptr, 0, kPriorityHigh, kGuaranteed, 0, AddressOrId(),
                                 false, nullptr, nullptr, nullptr));
    peer.shutdown(0);
}

// A caller sends the index this peer told it for a name (the index message of the call's receiver), so the
// receiver reads an index-named call through its own registry, whichever connection it came from: a
// connected caller's later calls keep their names. A name as text is read as it is; an index this peer
// never gave has the fixed text.
TEST(UdpPeerTest, AnIndexNamedCallIsNamedFromTheReceiversOwnRegistry) {
    UdpPeer peer;
    peer.addCallName("first", [](CallArguments*) {});
    peer.addCallName("ScoreIs", [](CallArguments*) {});
    // Writes a call message field by field, as it travels: an optional time prefix (an id byte and
    // an 8-byte time), the call id, a zero bit meaning that the name is an index, the packed
    // index, and a parameter count of 0 between two more zero bits.
    const auto indexCall = [](uint8_t index, bool timed) {
        BitStream call;
        if (timed) {
            const uint8_t prefix = kMsgTimePrefix;
            call.appendBytes(&prefix, 1);
            call.appendValue(uint64_t(1234));
        }
        const uint8_t id = kMsgRemoteCall;
        call.appendBytes(&id, 1);
        call.appendZeroBit();
        call.appendPacked(&index, 8, true);
        call.appendZeroBit();
        call.appendPackedUint32(0);
        call.appendZeroBit();
        // The bytes are copied out because the stream ends with this lambda. They include the
        // padding of the last byte, so the bit count passed on below, size * 8, may exceed the
        // bits written.
        return std::vector<uint8_t>(call.getData(), call.getData() + call.getBytesUsed());
    };
    NetAddress caller(0u, 0);
    caller.fromString("127.0.0.1");
    caller.port = 4321;
    struct Case {
        NetAddress sender;
        uint8_t index;
        bool timed;
        const char* expected;
    };
    // Indices follow registration order, so 0 is "first" and 1 is "ScoreIs". The rows vary the
    // sender, known or unassigned, and the time prefix, which must be skipped before the index is
    // read; index 9 was never given out.
    const Case cases[] = {
        {caller, 1, false, "ScoreIs"},
        {caller, 0, true, "first"},
        {NetAddress(), 1, false, "ScoreIs"},
        {caller, 9, false, "(unknown call index)"},
    };
    for (const Case& row : cases) {
        const std::vector<uint8_t> bytes = indexCall(row.index, row.timed);
        EXPECT_STREQ(peer.getRemoteCallName(bytes.data(), uint32_t(bytes.size() * 8), row.sender),
                     row.expected)
            << int(row.index);
    }
    BitStream named;
    const uint8_t id = kMsgRemoteCall;
    named.appendBytes(&id, 1);
    // A one bit here announces the name as compressed text, where the index form above has a zero
    // bit.
    named.appendOneBit();
    getTextCompressor()->encodeText("GameOver", 257, named, 0);
    EXPECT_STREQ(peer.getRemoteCallName(named.getData(), named.getBitsUsed(), caller), "GameOver");
}

// A call message whose parameter count exceeds its bits is refused before anything is sized by the count.
TEST(UdpPeerTest, CallWithMoreAnnouncedParameterBitsThanPresentIsRefused) {
    UdpPeer peer;
    peer.addCallName("f", [](CallArguments*) {});
    BitStream call;
    const uint8_t id = kMsgRemoteCall;
    call.appendBytes(&id, 1);
    call.appendOneBit();
    getTextCompressor()->encodeText("f", 257, call, 0);
    call.appendZeroBit();
    // Taken at its word, 0xFFFFFFF0 bits would need 0x1FFFFFFE bytes, close to 512 MiB, while only
    // one flag bit and 32 bits of data follow.
    call.appendPackedUint32(0xFFFFFFF0u);
    call.appendZeroBit();
    call.appendValue(uint32_t(7));
    EXPECT_NE(peer.handleRemoteCall(call.getData(), call.getBytesUsed(), NetAddress()), nullptr);
    // Eight bits after the id cannot hold a call: the name flag takes one, and even a packed
    // parameter count of 0 takes eight.
    const uint8_t truncated[2] = {kMsgRemoteCall, 0x80};
    EXPECT_NE(peer.handleRemoteCall(truncated, 2, NetAddress()), nullptr);
}

// Datagrams from a raw socket: each row is recognised as unconnected by its id and length, but too short
// for the fields its reader needs, or carries a wrong marker; none may make a slot or a reply, and a full
// open request afterwards still does.
struct TruncatedDatagramCase {
    const char* name;
    uint8_t id;
    uint32_t length;
    bool validMarker;
};

class UdpPeerTruncatedTest : public testing::TestWithParam<TruncatedDatagramCase> {};

// Sends the bad datagram, then a probe, and looks at the slots only once the probe is answered.
// The full request at the end shows that the peer still takes new requesters.
TEST_P(UdpPeerTruncatedTest, MakesNoSlotAndLeavesThePeerServing) {
    const TruncatedDatagramCase& row = GetParam();
    UdpPeer peer;
    // Incoming connections are allowed, so an empty slot table afterwards is due to the datagram
    // and not to a limit.
    peer.setIncomingLimit(4);
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(4, 0, &spec, 1));
    // The spec asked for port 0, so the real port has to be read back from the bound socket.
    const uint16_t port = UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
    PeerTestRawSocket raw;
    // The rest stays zero and the version below is the right one, so a row can fail only by its
    // length or its marker. Writing bytes[1] needs rows of at least two bytes.
    std::vector<uint8_t> bytes(row.length, 0);
    bytes[0] = row.id;
    if (row.id == kMsgSlotRequest) {
        bytes[1] = kWireVersion;
    }
    // A slot request carries the marker at byte 10, the other id used here right after its id
    // byte.
    const uint32_t markerAt = row.id == kMsgSlotRequest ? 10 : 1;
    // The marker is written only where it fits. For a request it ends at 10 + 16 = 26, so the
    // 26-byte row holds all of it and nothing after; the 25-byte offer has 8 bytes left after 1 +
    // 16 = 17.
    if (row.validMarker && row.length >= markerAt + 16) {
        std::memcpy(bytes.data() + markerAt, kUnconnectedMarker, 16);
    }
    raw.send(bytes.data(), row.length, port);
    // A probe afterwards: its reply shows that the datagram before it was handled.
    std::vector<uint8_t> reply = raw.probeAndWait(port);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], kMsgDiscoverReply);
    EXPECT_EQ(peer.countActiveSlots(), 0u);
    std::vector<uint8_t> request =
        peerTestSlotRequest(PeerId(77), NetAddress(inet_addr("127.0.0.1"), port), 548);
    raw.send(request.data(), uint32_t(request.size()), port);
    std::vector<uint8_t> offer = raw.receiveWithin(5000);
    ASSERT_FALSE(offer.empty());
    EXPECT_EQ(offer[0], kMsgSlotOffer);
    EXPECT_EQ(peer.countActiveSlots(), 1u);
    peer.shutdown(0);
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(
    UdpPeerTest, UdpPeerTruncatedTest,
    testing::Values(TruncatedDatagramCase{"SlotRequestOf26Bytes", kMsgSlotRequest, 26, true},
                    TruncatedDatagramCase{"SlotRequestOf31Bytes", kMsgSlotRequest, 31, true},
                    TruncatedDatagramCase{"SlotOfferOf25Bytes", kMsgSlotOffer, 25, true},
                    TruncatedDatagramCase{"SlotRequestWithAWrongMarker", kMsgSlotRequest, 548, false},
                    TruncatedDatagramCase{"TwoBytes", kMsgSlotRequest, 2, false}),
    [](const testing::TestParamInfo<TruncatedDatagramCase>& info) { return std::string(info.param.name); });

TEST(UdpPeerTest, SlotRequestOfAnotherVersionIsAnsweredWithTheProtocolRefusal) {
    UdpPeer peer;
    peer.setIncomingLimit(4);
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(4, 0, &spec, 1));
    const uint16_t port = UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
    PeerTestRawSocket raw;
    std::vector<uint8_t> request =
        peerTestSlotRequest(PeerId(5), NetAddress(inet_addr("127.0.0.1"), port), 548);
    // Byte 1 is the version field; the rest of the request stays valid, so only the version can
    // cause the refusal.
    request[1] = 10;
    raw.send(request.data(), uint32_t(request.size()), port);
    std::vector<uint8_t> refusal = raw.receiveWithin(5000);
    // The 26 bytes are the id, the peer's own version and the 16-byte marker, with 8 more that are
    // not checked here.
    ASSERT_EQ(refusal.size(), 26u);
    EXPECT_EQ(refusal[0], kMsgProtocolDiffers);
    EXPECT_EQ(refusal[1], kWireVersion);
    EXPECT_EQ(std::memcmp(refusal.data() + 2, kUnconnectedMarker, 16), 0);
    // A second request of the same requester while its slot waits repeats the offer.
    request[1] = kWireVersion;
    // The refusal took no slot, so the same socket can ask again with the right version and get an
    // offer.
    raw.send(request.data(), uint32_t(request.size()), port);
    EXPECT_EQ(raw.receiveWithin(5000)[0], kMsgSlotOffer);
    raw.send(request.data(), uint32_t(request.size()), port);
    EXPECT_EQ(raw.receiveWithin(5000)[0], kMsgSlotOffer);
    // Three requests came from one requester, one refused and two offered, yet they hold a single
    // slot.
    EXPECT_EQ(peer.countActiveSlots(), 1u);
    peer.shutdown(0);
}

} // namespace vireo

namespace vireo {

namespace {

// Runs one job on the peer's update thread (through its per-cycle callback) and waits for it, bounded.
struct PeerTestUpdateThreadJob {
    std::function<void(UdpPeer&)> job;
    // Hands the job over between the threads. The release store in runOn publishes the job to the
    // acquire load in run, and the store after the job publishes its results to the waiting test.
    std::atomic<bool> pending{false};

    // Static because the peer takes a plain function pointer and a void*, through which the runner
    // itself is passed. It is called on every cycle and does nothing unless a job is pending.
    static void run(UdpPeer* peer, void* value) {
        auto* self = static_cast<PeerTestUpdateThreadJob*>(value);
        if (self->pending.load(std::memory_order_acquire)) {
            self->job(*peer);
            self->pending.store(false, std::memory_order_release);
        }
    }
    // Returns true once the job has finished. The job is replaced without a lock, so a new one may
    // be given only after the last has completed.
    bool runOn(std::function<void(UdpPeer&)> work) {
        job = std::move(work);
        pending.store(true, std::memory_order_release);
        // poll without descriptors is just a 1 ms sleep, so the wait gives up after roughly 20
        // seconds.
        for (int i = 0; i < 20000 && pending.load(std::memory_order_acquire); ++i) {
            poll(nullptr, 0, 1);
        }
        return !pending.load(std::memory_order_acquire);
    }
};

} // namespace

// Connected handshake messages shorter than the fields their readers need: each is handled on the update
// thread in a block of exactly its length (a read past it is an address-sanitizer fault) and must leave the
// connection's state and the application's queue as they were.
struct ShortHandshakeCase {
    const char* name;
    uint8_t id;
    // The state the connection is created in, and the one it must still have after the message.
    uint8_t state;
    uint32_t length;
};

class UdpPeerShortHandshakeTest : public testing::TestWithParam<ShortHandshakeCase> {};

TEST_P(UdpPeerShortHandshakeTest, IsDroppedWithoutAStateChange) {
    const ShortHandshakeCase& row = GetParam();
    // Declared before the peer, so it is still alive while the peer's update thread can call into
    // it.
    PeerTestUpdateThreadJob runner;
    UdpPeer peer;
    // Set before startup, so the update thread finds the callback from its first cycle.
    peer.setUserTickCallback(&PeerTestUpdateThreadJob::run, &runner);
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(peer.startup(2, 0, &spec, 1));
    uint8_t stateAfter = 0xFF;
    ASSERT_TRUE(runner.runOn([&](UdpPeer& onThread) {
        bool tooSoon = false;
        // The connection is put straight into the row's state without a handshake or a socket, so
        // the message under test is the first thing it handles.
        PeerConnection* connection = onThread.assignConnection(NetAddress(inet_addr("127.0.0.1"), 9),
                                                               row.state, kNoSocket, &tooSoon, kDefaultMtu);
        // ASSERT_NE leaves only the lambda, so runOn still reports success; the failure is
        // recorded and stateAfter keeps its 0xFF.
        ASSERT_NE(connection, nullptr);
        // The block comes from the peer's allocator and is not freed here, because the handler
        // takes it over.
        uint8_t* block = static_cast<uint8_t*>(VIREO_PEER_ALLOC(row.length));
        std::memset(block, 0, row.length);
        block[0] = row.id;
        // The handler takes its length in bits, so 10 bytes are passed as 80.
        onThread.handleConnectedMessage(connection, block, row.length * 8, getTimeMicroseconds());
        stateAfter = connection->state;
    }));
    EXPECT_EQ(stateAfter, row.state);
    EXPECT_EQ(peer.countQueuedMessages(), 0u);
    peer.shutdown(0);
}

INSTANTIATE_TEST_SUITE_P(
    UdpPeerTest, UdpPeerShortHandshakeTest,
    testing::Values(ShortHandshakeCase{"JoinAcceptedOf10Bytes", kMsgJoinAccepted, kStateJoinRequested, 10},
                    ShortHandshakeCase{"JoinAcceptedOf68Bytes", kMsgJoinAccepted, kStateJoinRequested, 68},
                    ShortHandshakeCase{"JoinConfirmOf8Bytes", kMsgJoinConfirm, kStateJoinAccepting, 8},
                    ShortHandshakeCase{"JoinConfirmOf66Bytes", kMsgJoinConfirm, kStateSecuredAccepting, 66},
                    ShortHandshakeCase{"SecureChallengeOf30Bytes", kMsgSecureChallenge, kStateJoinRequested,
                                       30},
                    ShortHandshakeCase{"LinkPongOf5Bytes", kMsgLinkPong, kStateConnected, 5}),
    [](const testing::TestParamInfo<ShortHandshakeCase>& info) { return std::string(info.param.name); });

} // namespace vireo
