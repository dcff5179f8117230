// Two peers on 127.0.0.1, most in separate processes: the child process runs an accepting peer that reports
// the id of every message it receives through a pipe. Covered: connecting with and without the secure
// envelope and with a password, refusals for a wrong password, a full peer and a banned address, messages
// both ways, pings, disconnects from either side with the notices both sides get (the plugins told once), a
// connection (from a peer in this process) while another slot is half-open and its release, a time-out
// when the other process is killed (time driven through the peer clock), and remote calls by name with and
// without replies, a call to an unregistered name failing within its deadline; a connection through a
// given socket of the peer's (and the descriptors that are refused); a join whose requests are repeated
// (each sent twice, and resent while the replies come late) to a peer with room for one is one player; a
// quit right after a reliable message whose first sending is lost delivers it only when it waits long
// enough for the message to be sent again.
#include "network/NetworkManager.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpPeerTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

struct ChildPeerSetup {
    bool secure = false;
    const char* password = nullptr;
    uint16_t incomingLimit = 4;
    bool banLoopback = false;
};

namespace {

// Messages the parent sends the child: echo the data back, disconnect from me.
constexpr uint8_t kConnectionTestEcho = 200;
constexpr uint8_t kConnectionTestHangUp = 201;

void connectionTestSum(CallArguments* arguments) {
    BitStream input(arguments->input, (arguments->inputBits + 7) / 8, false);
    uint32_t a = 0;
    uint32_t b = 0;
    input.takeValue(&a);
    input.takeValue(&b);
    arguments->reply->appendValue(a + b);
}

[[noreturn]] void connectionTestChildMain(const ChildPeerSetup& setup, int controlRead, int eventsWrite) {
    UdpPeer peer;
    peer.setIncomingLimit(setup.incomingLimit);
    if (setup.password != nullptr) {
        peer.setJoinPassword(reinterpret_cast<const uint8_t*>(setup.password),
                             uint32_t(std::strlen(setup.password)));
    }
    if (setup.secure) {
        peer.enableSecureJoin(nullptr, nullptr, nullptr, nullptr);
    }
    if (setup.banLoopback) {
        peer.banAddress("127.0.0.1", 0);
    }
    peer.addCallName("sum", connectionTestSum);
    const SocketSpec spec(0, "127.0.0.1");
    uint16_t port = 0;
    if (peer.startup(4, 0, &spec, 1)) {
        port = UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
    }
    if (write(eventsWrite, &port, 2) != 2 || port == 0) {
        _exit(1);
    }
    for (;;) {
        pollfd control{controlRead, POLLIN, 0};
        if (poll(&control, 1, 1) > 0) {
            break; // the parent closed the pipe
        }
        while (InboundMessage* packet = peer.nextMessageWithCalls()) {
            const uint8_t id = packet->data[0];
            if (write(eventsWrite, &id, 1) != 1) {
                _exit(1);
            }
            if (id == kConnectionTestEcho) {
                peer.queueSend(packet->data, int32_t(packet->length), kPriorityHigh, kGuaranteedInOrder, 0,
                               AddressOrId::fromAddress(packet->sender), false);
            } else if (id == kConnectionTestHangUp) {
                peer.disconnect(AddressOrId::fromAddress(packet->sender), true);
            }
            peer.releaseInboundMessage(packet);
        }
    }
    peer.shutdown(0);
    _exit(0);
}

class ChildPeer {
public:
    explicit ChildPeer(const ChildPeerSetup& setup) {
        int control[2];
        int events[2];
        if (pipe(control) != 0 || pipe(events) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(control[1]);
            close(events[0]);
            connectionTestChildMain(setup, control[0], events[1]);
        }
        close(control[0]);
        close(events[1]);
        m_control = control[1];
        m_events = events[0];
        uint16_t port = 0;
        pollfd waiting{m_events, POLLIN, 0};
        if (poll(&waiting, 1, 20000) > 0 && read(m_events, &port, 2) == 2) {
            m_port = port;
        }
    }
    ~ChildPeer() {
        close(m_control);
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        close(m_events);
    }
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    uint16_t port() const { return m_port; }
    void kill() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    // True when the child reported a message with the id within the bound.
    bool received(uint8_t id, int boundMilliseconds = 20000) {
        for (;;) {
            pollfd waiting{m_events, POLLIN, 0};
            if (poll(&waiting, 1, boundMilliseconds) <= 0) {
                return false;
            }
            uint8_t got = 0;
            if (read(m_events, &got, 1) != 1) {
                return false;
            }
            m_seen.push_back(got);
            if (got == id) {
                return true;
            }
        }
    }

private:
    pid_t m_pid = -1;
    int m_control = -1;
    int m_events = -1;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_seen;
};

struct ClosingPlugin : PeerPlugin {
    void whenConnectionClosed(const NetAddress&, const PeerId&, uint8_t reason) override {
        reasons.push_back(reason);
    }
    std::vector<uint8_t> reasons;
};

bool connectionTestStart(UdpPeer& peer) {
    peer.setIncomingLimit(4);
    const SocketSpec spec(0, "127.0.0.1");
    return peer.startup(4, 0, &spec, 1);
}

uint8_t connectionTestOutcome(UdpPeer& peer) {
    InboundMessage* packet = peerTestWaitFor(peer, [](const InboundMessage& message) {
        const uint8_t id = message.data[0];
        return id == kMsgJoinAccepted || (id >= kMsgJoinFailed && id <= kMsgTooSoon && id != kMsgJoinConfirm);
    });
    if (packet == nullptr) {
        return 0xFF;
    }
    const uint8_t id = packet->data[0];
    peer.releaseInboundMessage(packet);
    return id;
}

// A link between a joining peer and an acceptor through this process: every datagram towards the acceptor
// goes out twice, and every datagram back is held for a while, longer than the joiner's resend interval.
// The joiner talks to the link's near port; the acceptor sees the link's far socket as the joiner.
class LateRepliesLink {
public:
    LateRepliesLink(uint16_t acceptorPort, int holdMilliseconds)
        : m_acceptorPort(acceptorPort), m_hold(std::chrono::milliseconds(holdMilliseconds)),
          m_thread([this] { run(); }) {}
    ~LateRepliesLink() {
        m_stop = true;
        m_thread.join();
    }
    LateRepliesLink(const LateRepliesLink&) = delete;
    LateRepliesLink& operator=(const LateRepliesLink&) = delete;

    uint16_t nearPort() const { return m_near.port(); }
    uint32_t requestsSeen() const { return m_requests; }
    // The next datagram back that carries a run of kLostMarkBytes bytes 0xFF (whatever the bit offset of the
    // message inside it) is lost on the way.
    static constexpr size_t kLostMarkBytes = 12;
    void loseNextMarkedReply() { m_loseMarked = true; }

private:
    struct Held {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
    };

    static bool carriesMark(const uint8_t* bytes, size_t length) {
        size_t run = 0;
        for (size_t i = 0; i < length; ++i) {
            run = bytes[i] == 0xFF ? run + 1 : 0;
            if (run == kLostMarkBytes) {
                return true;
            }
        }
        return false;
    }

    void run() {
        std::deque<Held> held;
        sockaddr_in joiner{};
        while (!m_stop) {
            pollfd sockets[2] = {{m_near.handle(), POLLIN, 0}, {m_far.handle(), POLLIN, 0}};
            poll(sockets, 2, 2);
            std::vector<uint8_t> bytes(kMaxDatagramBytes);
            if ((sockets[0].revents & POLLIN) != 0) {
                socklen_t length = sizeof(joiner);
                const ssize_t got = recvfrom(m_near.handle(), bytes.data(), bytes.size(), 0,
                                             reinterpret_cast<sockaddr*>(&joiner), &length);
                if (got > 0) {
                    m_requests += bytes[0] == kMsgSlotRequest ? 1 : 0;
                    m_far.send(bytes.data(), uint32_t(got), m_acceptorPort);
                    m_far.send(bytes.data(), uint32_t(got), m_acceptorPort);
                }
            }
            if ((sockets[1].revents & POLLIN) != 0) {
                const ssize_t got = recv(m_far.handle(), bytes.data(), bytes.size(), 0);
                if (got > 0 && m_loseMarked && carriesMark(bytes.data(), size_t(got))) {
                    m_loseMarked = false;
                } else if (got > 0) {
                    bytes.resize(size_t(got));
                    held.push_back({std::chrono::steady_clock::now() + m_hold, bytes});
                }
            }
            while (!held.empty() && held.front().due <= std::chrono::steady_clock::now()) {
                m_near.send(held.front().bytes.data(), uint32_t(held.front().bytes.size()),
                            ntohs(joiner.sin_port));
                held.pop_front();
            }
        }
    }

    PeerTestRawSocket m_near;
    PeerTestRawSocket m_far;
    uint16_t m_acceptorPort;
    std::chrono::milliseconds m_hold;
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_requests{0};
    std::atomic<bool> m_loseMarked{false};
    std::thread m_thread;
};

} // namespace

struct ConnectCase {
    const char* name;
    ChildPeerSetup acceptor;
    const char* password;
    uint8_t outcome;
};

class PeerConnectTest : public testing::TestWithParam<ConnectCase> {};

TEST_P(PeerConnectTest, ConnectsOrIsRefusedAsTheAcceptorIsSetUp) {
    const ConnectCase& row = GetParam();
    ChildPeer child(row.acceptor);
    ASSERT_NE(child.port(), 0);
    UdpPeer peer;
    ASSERT_TRUE(connectionTestStart(peer));
    const uint32_t passwordLength = row.password != nullptr ? uint32_t(std::strlen(row.password)) : 0;
    ASSERT_TRUE(peer.connect("127.0.0.1", child.port(), reinterpret_cast<const uint8_t*>(row.password),
                             passwordLength, 0, 12, 200));
    EXPECT_EQ(connectionTestOutcome(peer), row.outcome);
    if (row.outcome == kMsgJoinAccepted) {
        EXPECT_TRUE(child.received(kMsgJoinConfirm));
        const NetAddress child127(inet_addr("127.0.0.1"), child.port());
        EXPECT_TRUE(peer.hasConnection(AddressOrId::fromAddress(child127), false, false));
        const PeerConnection* connection = peer.findSlot(child127, false, true);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->secured, row.acceptor.secure);
        const uint8_t echo[4] = {kConnectionTestEcho, 1, 2, 3};
        EXPECT_NE(peer.queueSend(echo, 4, kPriorityHigh, kGuaranteedInOrder, 0,
                                 AddressOrId::fromAddress(child127), false),
                  0u);
        InboundMessage* back = peerTestWaitForId(peer, kConnectionTestEcho);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->length, 4u);
        EXPECT_EQ(std::memcmp(back->data, echo, 4), 0);
        EXPECT_TRUE(back->sender.equals(child127));
        peer.releaseInboundMessage(back);
    }
    peer.shutdown(0);
}

INSTANTIATE_TEST_SUITE_P(
    PeerConnectionTest, PeerConnectTest,
    testing::Values(
        ConnectCase{"Plain", ChildPeerSetup{}, nullptr, kMsgJoinAccepted},
        ConnectCase{"SecureEnvelope", ChildPeerSetup{true, nullptr, 4, false}, nullptr, kMsgJoinAccepted},
        ConnectCase{"Password", ChildPeerSetup{false, "open sesame", 4, false}, "open sesame",
                    kMsgJoinAccepted},
        ConnectCase{"SecureWithPassword", ChildPeerSetup{true, "pw", 4, false}, "pw", kMsgJoinAccepted},
        ConnectCase{"WrongPassword", ChildPeerSetup{false, "open sesame", 4, false}, "guess",
                    kMsgJoinPasswordRejected},
        ConnectCase{"Full", ChildPeerSetup{false, nullptr, 0, false}, nullptr, kMsgServerFull},
        ConnectCase{"Banned", ChildPeerSetup{false, nullptr, 4, true}, nullptr, kMsgAddressBlocked}),
    [](const testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST(PeerConnectionTest, PingsAreMeasuredAndBothSidesAreToldOfALocalDisconnect) {
    ChildPeer child(ChildPeerSetup{});
    ASSERT_NE(child.port(), 0);
    ClosingPlugin plugin;
    UdpPeer peer;
    peer.addPlugin(&plugin);
    ASSERT_TRUE(connectionTestStart(peer));
    ASSERT_TRUE(peer.connect("127.0.0.1", child.port(), nullptr, 0));
    ASSERT_EQ(connectionTestOutcome(peer), kMsgJoinAccepted);
    const AddressOrId target = AddressOrId::fromAddress(NetAddress(inet_addr("127.0.0.1"), child.port()));
    peer.pingAddress(target.address);
    // The pong of a ping fills a sample (waited for on the peer's update thread, bounded).
    for (int i = 0; i < 20000 && peer.pingLatest(target) == kNoPing; ++i) {
        poll(nullptr, 0, 1);
    }
    EXPECT_GE(peer.pingAverage(target), 0);
    EXPECT_NE(peer.pingLowest(target), kNoPing);
    peer.disconnect(target, true);
    EXPECT_TRUE(child.received(kMsgGoodbye));
    InboundMessage* released = peerTestWaitForId(peer, kMsgGoodbye);
    ASSERT_NE(released, nullptr);
    peer.releaseInboundMessage(released);
    // Told once, when disconnect was called, not again by the release notice.
    EXPECT_EQ(plugin.reasons, std::vector<uint8_t>{kClosedHere});
    EXPECT_EQ(peer.countActiveSlots(), 0u);
    peer.shutdown(0);
    peer.removePlugin(&plugin);
}

TEST(PeerConnectionTest, RemoteDisconnectReachesTheApplicationAndThePlugins) {
    ChildPeer child(ChildPeerSetup{});
    ASSERT_NE(child.port(), 0);
    ClosingPlugin plugin;
    UdpPeer peer;
    peer.addPlugin(&plugin);
    ASSERT_TRUE(connectionTestStart(peer));
    ASSERT_TRUE(peer.connect("127.0.0.1", child.port(), nullptr, 0));
    ASSERT_EQ(connectionTestOutcome(peer), kMsgJoinAccepted);
    const AddressOrId target = AddressOrId::fromAddress(NetAddress(inet_addr("127.0.0.1"), child.port()));
    const uint8_t hangUp = kConnectionTestHangUp;
    peer.queueSend(&hangUp, 1, kPriorityHigh, kGuaranteedInOrder, 0, target, false);
    InboundMessage* goodbye = peerTestWaitForId(peer, kMsgGoodbye);
    ASSERT_NE(goodbye, nullptr);
    peer.releaseInboundMessage(goodbye);
    EXPECT_EQ(plugin.reasons, std::vector<uint8_t>{kClosedByRemote});
    EXPECT_TRUE(child.received(kMsgGoodbye));
    peer.shutdown(0);
    peer.removePlugin(&plugin);
}

TEST(PeerConnectionTest, DisconnectWithoutNoticeGivesTheLocalUserTheLostNotice) {
    ChildPeer child(ChildPeerSetup{});
    ASSERT_NE(child.port(), 0);
    UdpPeer peer;
    ASSERT_TRUE(connectionTestStart(peer));
    ASSERT_TRUE(peer.connect("127.0.0.1", child.port(), nullptr, 0));
    ASSERT_EQ(connectionTestOutcome(peer), kMsgJoinAccepted);
    const AddressOrId target = AddressOrId::fromAddress(NetAddress(inet_addr("127.0.0.1"), child.port()));
    peer.disconnect(target, false);
    InboundMessage* lost = peerTestWaitForId(peer, kMsgLinkTimedOut);
    ASSERT_NE(lost, nullptr);
    peer.releaseInboundMessage(lost);
    peer.shutdown(0);
}

TEST(PeerConnectionTest, TimesOutWhenTheOtherProcessIsKilled) {
    ChildPeer child(ChildPeerSetup{});
    ASSERT_NE(child.port(), 0);
    UdpPeer peer;
    ASSERT_TRUE(connectionTestStart(peer));
    ASSERT_TRUE(peer.connect("127.0.0.1", child.port(), nullptr, 0));
    ASSERT_EQ(connectionTestOutcome(peer), kMsgJoinAccepted);
    child.kill();
    // Past the connection time-out: the keep-alive goes unanswered and the link is declared lost.
    advancePeerClock(uint64_t(peer.getConnectionTimeout(NetAddress()) + 1000) * 1000);
    InboundMessage* lost = peerTestWaitForId(peer, kMsgLinkTimedOut);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->sender.port, child.port());
    peer.releaseInboundMessage(lost);
    EXPECT_EQ(peer.countActiveSlots(), 0u);
    peer.shutdown(0);
}

TEST(PeerConnectionTest, APeerConnectsWhileAnotherSlotIsHalfOpenWhichIsReleasedLater) {
    UdpPeer peer;
    ASSERT_TRUE(connectionTestStart(peer));
    // Long enough that the connected peer outlives the clock jump below.
    peer.setConnectionTimeout(600000, NetAddress());
    const uint16_t port = UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
    PeerTestRawSocket halfOpen;
    std::vector<uint8_t> request =
        peerTestSlotRequest(PeerId(99), NetAddress(inet_addr("127.0.0.1"), port), 548);
    halfOpen.send(request.data(), uint32_t(request.size()), port);
    ASSERT_FALSE(halfOpen.receiveWithin(5000).empty());
    EXPECT_EQ(peer.countActiveSlots(), 1u);
    // The connecting peer runs in this process: a process forked while this one's threads run could not
    // start threads of its own under the thread sanitizer.
    UdpPeer joining;
    ASSERT_TRUE(connectionTestStart(joining));
    joining.setConnectionTimeout(600000, NetAddress());
    ASSERT_TRUE(joining.connect("127.0.0.1", port, nullptr, 0));
    InboundMessage* confirm = peerTestWaitForId(peer, kMsgJoinConfirm);
    ASSERT_NE(confirm, nullptr);
    peer.releaseInboundMessage(confirm);
    InboundMessage* accepted = peerTestWaitForId(joining, kMsgJoinAccepted);
    ASSERT_NE(accepted, nullptr);
    joining.releaseInboundMessage(accepted);
    EXPECT_EQ(peer.countActiveSlots(), 2u);
    EXPECT_EQ(peer.countIncomingConnections(), 1u);
    // The half-open slot never joined: it is released once its join deadline has passed.
    advancePeerClock((kJoinDeadlineMilliseconds + 100) * 1000);
    for (int i = 0; i < 20000 && peer.countActiveSlots() != 1; ++i) {
        poll(nullptr, 0, 1);
    }
    EXPECT_EQ(peer.countActiveSlots(), 1u);
    EXPECT_EQ(peer.countIncomingConnections(), 1u);
    joining.shutdown(0);
    peer.shutdown(0);
}

// A server for one player on a busy machine: its replies come late, so the joiner sends its request again
// and again before the first offer reaches it (and the link doubles each one). Every copy is the same
// player: the join is accepted, the acceptor counts one connection, and its one place is taken (a second
// peer is told the server is full).
TEST(PeerConnectionTest, ARequestRepeatedWhileRepliesAreLateIsOnePlayer) {
    UdpPeer acceptor;
    acceptor.setIncomingLimit(1);
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(acceptor.startup(4, 0, &spec, 1));
    const uint16_t acceptorPort = UdpSocket::getBoundPort(acceptor.socketOf(AddressOrId()));
    constexpr uint32_t kResendMilliseconds = 100;
    LateRepliesLink link(acceptorPort, 4 * kResendMilliseconds);
    UdpPeer joining;
    ASSERT_TRUE(connectionTestStart(joining));
    ASSERT_TRUE(joining.connect("127.0.0.1", link.nearPort(), nullptr, 0, 0, 12, kResendMilliseconds));
    EXPECT_EQ(connectionTestOutcome(joining), kMsgJoinAccepted);
    EXPECT_GE(link.requestsSeen(), 2u);
    InboundMessage* confirm = peerTestWaitForId(acceptor, kMsgJoinConfirm);
    ASSERT_NE(confirm, nullptr);
    acceptor.releaseInboundMessage(confirm);
    EXPECT_EQ(acceptor.countIncomingConnections(), 1u);
    EXPECT_EQ(acceptor.countActiveSlots(), 1u);

    UdpPeer second;
    ASSERT_TRUE(connectionTestStart(second));
    ASSERT_TRUE(second.connect("127.0.0.1", acceptorPort, nullptr, 0, 0, 12, kResendMilliseconds));
    EXPECT_EQ(connectionTestOutcome(second), kMsgServerFull);
    EXPECT_EQ(acceptor.countIncomingConnections(), 1u);
    second.shutdown(0);
    joining.shutdown(0);
    acceptor.shutdown(0);
}

// A server that quits right after its last reliable message, on a link of 300 ms round trip that loses the
// message's first sending: the message arrives only when the quit waits for it to be sent again and
// acknowledged. A wait of 100 ms (shorter than the link's round trip) loses it; the quit's wait
// (kQuitFlushMilliseconds) delivers it, and the client is told the server left.
struct QuitFlushCase {
    const char* name;
    uint32_t blockMilliseconds;
    bool delivered;
};

class PeerQuitFlushTest : public testing::TestWithParam<QuitFlushCase> {};

TEST_P(PeerQuitFlushTest, TheLastReliableMessageArrivesOnlyWhenTheQuitWaitsForIt) {
    const QuitFlushCase& row = GetParam();
    UdpPeer server;
    server.setIncomingLimit(1);
    const SocketSpec spec(0, "127.0.0.1");
    ASSERT_TRUE(server.startup(4, 0, &spec, 1));
    const uint16_t serverPort = UdpSocket::getBoundPort(server.socketOf(AddressOrId()));
    LateRepliesLink link(serverPort, 300);
    UdpPeer client;
    ASSERT_TRUE(connectionTestStart(client));
    ASSERT_TRUE(client.connect("127.0.0.1", link.nearPort(), nullptr, 0, 0, 12, 500));
    ASSERT_EQ(connectionTestOutcome(client), kMsgJoinAccepted);
    InboundMessage* confirm = peerTestWaitForId(server, kMsgJoinConfirm);
    ASSERT_NE(confirm, nullptr);
    const AddressOrId toClient = AddressOrId::fromAddress(confirm->sender);
    server.releaseInboundMessage(confirm);

    link.loseNextMarkedReply();
    uint8_t last[1 + 2 * LateRepliesLink::kLostMarkBytes];
    std::memset(last, 0xFF, sizeof(last));
    last[0] = kConnectionTestEcho;
    ASSERT_NE(
        server.queueSend(last, int32_t(sizeof(last)), kPriorityHigh, kGuaranteedInOrder, 0, toClient, false),
        0u);
    server.shutdown(row.blockMilliseconds, 0, kPriorityLow);
    InboundMessage* got = peerTestWaitForId(client, kConnectionTestEcho, 3000);
    EXPECT_EQ(got != nullptr, row.delivered);
    if (got != nullptr) {
        ASSERT_EQ(got->length, sizeof(last));
        EXPECT_EQ(std::memcmp(got->data, last, sizeof(last)), 0);
        client.releaseInboundMessage(got);
    }
    client.shutdown(0);
}

INSTANTIATE_TEST_SUITE_P(
    PeerConnectionTest, PeerQuitFlushTest,
    testing::Values(QuitFlushCase{"AShortWaitLosesIt", 100, false},
                    QuitFlushCase{"TheQuitsWaitDeliversIt", uint32_t(kQuitFlushMilliseconds), true}),
    [](const testing::TestParamInfo<QuitFlushCase>& info) { return std::string(info.param.name); });

TEST(PeerConnectionTest, AConnectionThroughAGivenSocketTravelsOnItAndOtherDescriptorsAreRefused) {
    UdpPeer acceptor;
    ASSERT_TRUE(connectionTestStart(acceptor));
    const uint16_t acceptorPort = UdpSocket::getBoundPort(acceptor.socketOf(AddressOrId()));
    UdpPeer joining;
    // Refused before start-up: no socket is the peer's yet.
    EXPECT_FALSE(joining.connectVia("127.0.0.1", acceptorPort, nullptr, 0, 3));
    joining.setIncomingLimit(4);
    const SocketSpec specs[2] = {SocketSpec(0, "127.0.0.1"), SocketSpec(0, "127.0.0.1")};
    ASSERT_TRUE(joining.startup(4, 0, specs, 2));
    int sockets[2] = {};
    ASSERT_EQ(joining.listSockets(sockets, 2), 2u);
    PeerTestRawSocket stranger;
    struct Refusal {
        const char* what;
        const char* host;
        int socket;
    };
    const Refusal refusals[] = {
        {"a descriptor of no socket", "127.0.0.1", -1},
        {"a socket that is not the peer's", "127.0.0.1", stranger.handle()},
        {"no host", nullptr, sockets[1]},
        {"an empty host", "", sockets[1]},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(joining.connectVia(r.host, acceptorPort, nullptr, 0, r.socket)) << r.what;
    }
    EXPECT_TRUE(stranger.receiveWithin(0).empty());

    // The second socket, not the first that connect would take by default.
    ASSERT_TRUE(joining.connectVia("127.0.0.1", acceptorPort, nullptr, 0, sockets[1]));
    // Already being tried: a second attempt is refused, as connect refuses it.
    EXPECT_FALSE(joining.connectVia("127.0.0.1", acceptorPort, nullptr, 0, sockets[0]));
    InboundMessage* confirm = peerTestWaitForId(acceptor, kMsgJoinConfirm);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->sender.port, UdpSocket::getBoundPort(sockets[1]));
    acceptor.releaseInboundMessage(confirm);
    InboundMessage* accepted = peerTestWaitForId(joining, kMsgJoinAccepted);
    ASSERT_NE(accepted, nullptr);
    const NetAddress acceptorAddress = accepted->sender;
    joining.releaseInboundMessage(accepted);
    EXPECT_EQ(acceptorAddress.port, acceptorPort);
    EXPECT_EQ(joining.socketOf(AddressOrId::fromAddress(acceptorAddress)), sockets[1]);
    joining.shutdown(0);
    acceptor.shutdown(0);
}

TEST(PeerConnectionTest, RemoteCallsReturnRepliesAndUnregisteredNamesFailWithinTheDeadline) {
    ChildPeer child(ChildPeerSetup{});
    ASSERT_NE(child.port(), 0);
    UdpPeer peer;
    ASSERT_TRUE(connectionTestStart(peer));
    ASSERT_TRUE(peer.connect("127.0.0.1", child.port(), nullptr, 0));
    ASSERT_EQ(connectionTestOutcome(peer), kMsgJoinAccepted);
    const AddressOrId target = AddressOrId::fromAddress(NetAddress(inet_addr("127.0.0.1"), child.port()));
    BitStream parameters;
    parameters.appendValue(uint32_t(40));
    parameters.appendValue(uint32_t(2));
    for (int call = 0; call < 2; ++call) {
        // The first call carries the name, the second the index the child told us.
        BitStream reply;
        ASSERT_TRUE(peer.callRemote("sum", parameters.getData(), parameters.getBitsUsed(), kPriorityHigh,
                                    kGuaranteed, 0, target, false, nullptr, nullptr, &reply));
        uint32_t sum = 0;
        ASSERT_TRUE(reply.takeValue(&sum));
        EXPECT_EQ(sum, 42u);
    }
    EXPECT_TRUE(peer.callRemote("sum", parameters.getData(), parameters.getBitsUsed(), kPriorityHigh,
                                kGuaranteed, 0, target, false, nullptr, nullptr, nullptr));
    BitStream nothing;
    EXPECT_FALSE(peer.callRemote("absent", nullptr, 0, kPriorityHigh, kBestEffort, 0, target, false, nullptr,
                                 nullptr, &nothing));
    EXPECT_EQ(nothing.getBitsUsed(), 0u);
    peer.shutdown(0);
}

} // namespace vireo
