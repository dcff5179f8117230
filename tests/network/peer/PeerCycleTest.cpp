// Whole peers in this process, each with its own update thread (which also receives), over 127.0.0.1.
// Covered: the application's queries reading the slot table while the update thread opens and closes
// connections (a race the thread sanitizer build shows), the update thread's priority, a second connect while
// the first is tried, datagrams of a socket override routed as arrivals, both sides joining each other at
// once, messages through the message coder, the waiting shutdown saying goodbye to three connections, the
// connection rate limit for addresses that are not local, broadcast calls and member calls on objects of
// the directory, a connection's address change, the low time-to-live datagram, the router that carries
// sends to addresses without a connection, and the tampering notice for a datagram that does not open on
// a sealed connection.
#include "network/peer/UdpPeer.h"

#include "core/threads/Thread.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeerTestSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vireo {

namespace {

// User message id for the tests below: it goes in byte 0 of a payload, and the receiving side
// waits for a message whose byte 0 is this value.
constexpr uint8_t kCycleTestUserId = 200;

// The slot count doubles as the incoming limit, so every slot may be taken by a joiner. Port 0
// lets the system choose a free port, which keeps several peers in one process apart; the tests
// must read the chosen port back with cycleTestPort after this returns true.
bool cycleTestStart(UdpPeer& peer, uint16_t slots = 4, int priority = kNormalThreadPriority) {
    peer.setIncomingLimit(slots);
    const SocketSpec spec(0, "127.0.0.1");
    return peer.startup(slots, 0, &spec, 1, priority);
}

// The port is read from the live socket, so this is meaningful between startup and shutdown. A
// test that needs the address after a shutdown has to save it beforehand.
uint16_t cycleTestPort(UdpPeer& peer) {
    return UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
}

NetAddress cycleTestAddress(UdpPeer& peer) {
    return NetAddress(inet_addr("127.0.0.1"), cycleTestPort(peer));
}

// Waits (bounded) until the condition holds, letting the peers' threads work meanwhile.
bool cycleTestEventually(const std::function<bool()>& condition, int boundMilliseconds = 20000) {
    // The bound counts rounds of about one millisecond each, not time on a clock: the default
    // 20000 means roughly 20 seconds, and longer when the condition itself is slow.
    for (int i = 0; i < boundMilliseconds; ++i) {
        if (condition()) {
            return true;
        }
        // With no descriptors, poll is a one millisecond sleep that leaves the processor to the
        // update threads.
        poll(nullptr, 0, 1);
    }
    // One more look after the last sleep, so a condition that came true during it still counts.
    // With a bound of 0 this is the single check.
    return condition();
}

// Connects the joining peer to the acceptor and waits until both sides hear of it.
bool cycleTestJoin(UdpPeer& joining, UdpPeer& acceptor) {
    // A true result means the attempt was queued, not that the peers are connected; the outcome
    // arrives later as a message on each side.
    if (!joining.connect("127.0.0.1", cycleTestPort(acceptor), nullptr, 0)) {
        return false;
    }
    // Both notices are taken out of the queues here, so a later wait in the same test does not
    // start with leftovers of the join. Waiting on both sides matters too: the joiner may hear of
    // its acceptance before the acceptor has the confirmation, and tests go on to query either
    // one.
    InboundMessage* accepted = peerTestWaitForId(joining, kMsgJoinAccepted);
    InboundMessage* confirmed = peerTestWaitForId(acceptor, kMsgJoinConfirm);
    const bool both = accepted != nullptr && confirmed != nullptr;
    joining.releaseInboundMessage(accepted);
    acceptor.releaseInboundMessage(confirmed);
    return both;
}

// The system's thread id of the one thread of this process with the name, or 0.
pid_t cycleTestThreadNamed(const char* name) {
    pid_t found = 0;
    DIR* tasks = opendir("/proc/self/task");
    // When the directory could not be opened the condition is null at once, the loop is skipped
    // and the result stays 0.
    while (dirent* entry = tasks != nullptr ? readdir(tasks) : nullptr) {
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        FILE* file = std::fopen(path.c_str(), "r");
        // A thread can end between the directory listing and this open, and the entries "." and
        // ".." have no usable comm file either; such entries are passed over.
        if (file == nullptr) {
            continue;
        }
        char comm[32] = {};
        // Comparing just the length of the name ignores the newline that fgets keeps at the end of
        // comm. It also makes this a prefix match, and a later match replaces an earlier one, so
        // the caller should have a single thread whose name starts this way.
        if (std::fgets(comm, sizeof(comm), file) != nullptr &&
            std::strncmp(comm, name, std::strlen(name)) == 0) {
            found = pid_t(std::atoi(entry->d_name));
        }
        std::fclose(file);
    }
    if (tasks != nullptr) {
        closedir(tasks);
    }
    return found;
}

// Counts the plain calls a peer ran; the member call records its object.
struct CycleTestCalls {
    std::atomic<int> plain{0};
    std::atomic<void*> memberObject{nullptr};
    std::atomic<uint32_t> memberValue{0};
};
// Runs in parallel with g_cycleTestPeers: entry i holds what peer i ran. Both are globals because
// a registered call receives nothing of the test's except its arguments, whose peer pointer leads
// back to the index.
CycleTestCalls g_cycleTestCalls[3];

// Filled by the broadcast test before its peers start and set back to null at its end, since the
// peers are locals of that test.
UdpPeer* g_cycleTestPeers[3] = {};

int cycleTestPeerIndex(UdpPeer* peer) {
    for (int i = 0; i < 3; ++i) {
        if (g_cycleTestPeers[i] == peer) {
            return i;
        }
    }
    return -1;
}

// Told apart by the peer that runs it: one function is registered with several peers, and a peer
// outside the table is not counted.
void cycleTestCount(CallArguments* arguments) {
    const int index = cycleTestPeerIndex(arguments->peer);
    if (index >= 0) {
        ++g_cycleTestCalls[index].plain;
    }
}

// The object is what the directory gave for the call's key; it is recorded and never dereferenced.
// The input length comes in bits and is rounded up to bytes: 32 bits give (32 + 7) / 8 = 4.
void cycleTestPoke(void* object, CallArguments* arguments) {
    const int index = cycleTestPeerIndex(arguments->peer);
    BitStream input(arguments->input, (arguments->inputBits + 7) / 8, false);
    uint32_t value = 0;
    input.takeValue(&value);
    if (index >= 0) {
        // The value is stored before the object because the test waits for the object to become
        // non-null and then reads the value. In the other order a reader on another thread could
        // see the object with an old value.
        g_cycleTestCalls[index].memberValue = value;
        g_cycleTestCalls[index].memberObject = object;
    }
}

// Hands out the datagrams put into it, on the update thread.
struct CycleTestOverride : PeerSocketOverride {
    // Gives one datagram per call and false when none is left. The lock covers the queue, which a
    // test fills from its own thread while the update thread may be asking.
    bool receiveDatagram(ReceivedDatagram& out) override {
        MutexLock lock(guard);
        if (waiting.empty()) {
            return false;
        }
        // This reference points into the queue's front element, so the entry is popped last, after
        // its bytes have been copied out.
        const std::vector<uint8_t>& bytes = waiting.front();
        std::memcpy(out.data, bytes.data(), bytes.size());
        out.byteCount = int32_t(bytes.size());
        // The sender is whatever the test claims, not where bytes really came from, and the socket
        // is the one the answer is expected to leave on. Both are set before the override is given
        // to a peer.
        out.sender = sender;
        out.timeMicroseconds = getTimeMicroseconds();
        out.socket = socket;
        waiting.pop_front();
        return true;
    }
    Mutex guard;
    std::deque<std::vector<uint8_t>> waiting;
    NetAddress sender;
    int socket = kNoSocket;
};

// While the hold is on, update threads that start a cycle wait in their per-cycle callback (counted).
std::atomic<bool> g_cycleTestHold{false};
// Number of update threads waiting in the callback at this moment; it falls back to 0 once the
// hold is lifted.
std::atomic<int> g_cycleTestHeld{0};

// Set as the per-cycle callback before startup, so it runs from the first cycle on. With the hold
// off it returns at once. With it on, the count goes up before the waiting starts, so a test that
// reads 2 knows both threads are inside and will not go on with their cycles until the hold ends.
void cycleTestHoldingTick(UdpPeer*, void*) {
    if (!g_cycleTestHold.load()) {
        return;
    }
    ++g_cycleTestHeld;
    while (g_cycleTestHold.load()) {
        poll(nullptr, 0, 1);
    }
    --g_cycleTestHeld;
}

// Records what it was asked to carry.
struct CycleTestRouter : PeerRouter {
    // Copies the payload, since the caller's buffer need not outlive the call, with bits rounded
    // up to whole bytes. Returning true tells the peer that the message was taken.
    bool send(const uint8_t* data, uint32_t bits, uint8_t priority, uint8_t kind, uint8_t channel,
              const NetAddress& target) override {
        carried.emplace_back(data, data + (bits + 7) / 8);
        lastTarget = target;
        lastPriority = priority;
        lastKind = kind;
        lastChannel = channel;
        return true;
    }
    std::vector<std::vector<uint8_t>> carried;
    NetAddress lastTarget;
    uint8_t lastPriority = 0xFF;
    uint8_t lastKind = 0xFF;
    // Starts at a value that differs from the channel 3 the test sends with, so an assertion on it
    // cannot pass without a call.
    uint8_t lastChannel = 0xFF;
};

} // namespace

TEST(PeerCycleTest, QueriesOfOtherThreadsReadTheSlotsWhileConnectionsComeAndGo) {
    UdpPeer acceptor;
    UdpPeer joining;
    ASSERT_TRUE(cycleTestStart(acceptor));
    ASSERT_TRUE(cycleTestStart(joining));
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> rounds{0};
    // The thread function captures nothing, so all it needs travels through one pointer. The
    // struct and the atomics it points to are locals of the test and must stay alive until the
    // join below.
    struct Querying {
        UdpPeer* peer;
        std::atomic<bool>* stop;
        std::atomic<uint32_t>* rounds;
    } querying{&acceptor, &stop, &rounds};
    Thread thread;
    thread.run(
        [](void* data) -> uint32_t {
            Querying* q = static_cast<Querying*>(data);
            NetList<NetAddress> addresses;
            NetList<PeerId> ids;
            DeliveryStatistics statistics;
            while (!q->stop->load()) {
                // The list is a snapshot: a connection may close before the queries on its address
                // run, so they are also exercised with addresses that have just lost their slot.
                // The results are ignored; what counts is that the reads overlap the update
                // thread's writes.
                q->peer->listConnections(addresses, ids);
                for (uint32_t i = 0; i < addresses.size(); ++i) {
                    const AddressOrId target = AddressOrId::fromAddress(addresses[i]);
                    q->peer->pingAverage(target);
                    q->peer->hasConnection(target, true, true);
                    q->peer->collectStatistics(addresses[i], &statistics);
                    q->peer->getSeenAddressOf(addresses[i]);
                    q->peer->idForAddress(addresses[i]);
                }
                q->peer->countIncomingConnections();
                q->peer->collectStatistics(NetAddress(), &statistics);
                ++*q->rounds;
            }
            return 0;
        },
        &querying, 0, -1);
    // Each round opens and closes a slot on the acceptor, the peer that the other thread is
    // querying.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(cycleTestJoin(joining, acceptor)) << i;
        const NetAddress address = cycleTestAddress(acceptor);
        joining.disconnect(AddressOrId::fromAddress(address), true);
        InboundMessage* released = peerTestWaitForId(joining, kMsgGoodbye);
        ASSERT_NE(released, nullptr) << i;
        joining.releaseInboundMessage(released);
        // The joiner's notice says nothing about the acceptor's table. Waiting for 0 here makes
        // the next round begin from an empty table and open a slot anew, instead of meeting the
        // old connection from the same address.
        ASSERT_TRUE(cycleTestEventually([&] { return acceptor.countActiveSlots() == 0; })) << i;
    }
    // The flag must be set before the join, as the thread's loop has no other end.
    stop = true;
    thread.join();
    // Guards against an empty success: without one finished round of queries, nothing would have
    // overlapped.
    EXPECT_GT(rounds.load(), 0u);
    joining.shutdown(0);
    acceptor.shutdown(0);
}

TEST(PeerCycleTest, UpdateThreadRunsAtTheRequestedPriority) {
    // Levels below normal only: raising a thread above the process needs a privilege.
    struct PriorityCase {
        int level;
        int niceAboveProcess;
    };
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    // Level 0 and the normal level leave the thread at the process's nice value, -1 adds 1 and -2
    // adds 2. The row with -15 shows that lower levels add no more than 2.
    for (const PriorityCase& c : {PriorityCase{kNormalThreadPriority, 0}, PriorityCase{0, 0},
                                  PriorityCase{-1, 1}, PriorityCase{-2, 2}, PriorityCase{-15, 2}}) {
        UdpPeer peer;
        ASSERT_TRUE(cycleTestStart(peer, 2, c.level)) << c.level;
        // Peers run one at a time here, each shut down at the end of its round, so the name finds
        // the update thread of the current peer.
        const pid_t thread = cycleTestThreadNamed("peer update");
        ASSERT_NE(thread, 0) << c.level;
        // On Linux a thread id given with PRIO_PROCESS yields that thread's own nice value. The
        // expected value is capped at 19, the highest nice value: a process at 18 with an offset
        // of 2 expects 19, not 20.
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(thread)), std::min(processNice + c.niceAboveProcess, 19))
            << c.level;
        peer.shutdown(0);
    }
}

TEST(PeerCycleTest, SecondConnectWhileTheFirstIsTriedIsRefusedUntilItIsAbandoned) {
    UdpPeer peer;
    ASSERT_TRUE(cycleTestStart(peer));
    // Nobody answers there: the first attempt stays queued.
    PeerTestRawSocket silent;
    ASSERT_TRUE(peer.connect("127.0.0.1", silent.port(), nullptr, 0));
    EXPECT_FALSE(peer.connect("127.0.0.1", silent.port(), nullptr, 0));
    EXPECT_TRUE(peer.isJoinPending(NetAddress(inet_addr("127.0.0.1"), silent.port())));
    peer.abandonJoin(NetAddress(inet_addr("127.0.0.1"), silent.port()));
    EXPECT_FALSE(peer.isJoinPending(NetAddress(inet_addr("127.0.0.1"), silent.port())));
    // The same call that was refused above succeeds now, so the refusal came from the pending
    // attempt and abandoning it takes effect without waiting for a cycle.
    EXPECT_TRUE(peer.connect("127.0.0.1", silent.port(), nullptr, 0));
    peer.shutdown(0);
}

TEST(PeerCycleTest, DatagramsOfASocketOverrideAreRoutedAsArrivals) {
    UdpPeer peer;
    ASSERT_TRUE(cycleTestStart(peer));
    PeerTestRawSocket remote;
    CycleTestOverride source;
    // The claimed sender is a real socket of the test, so that the peer's answer can be caught
    // there although this socket never sent anything.
    source.sender = NetAddress(inet_addr("127.0.0.1"), remote.port());
    source.socket = peer.socketOf(AddressOrId());
    BitStream probe;
    const uint8_t id = kMsgDiscover;
    probe.appendBytes(&id, 1);
    probe.appendValue(uint64_t(4321));
    probe.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    {
        MutexLock lock(source.guard);
        source.waiting.emplace_back(probe.getData(), probe.getData() + probe.getBytesUsed());
    }
    peer.setSocketOverride(&source);
    // The probe reaches the application with its sender, and the answer leaves on the named socket.
    InboundMessage* heard = peerTestWaitForId(peer, kMsgDiscover);
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->sender.equals(source.sender));
    peer.releaseInboundMessage(heard);
    const std::vector<uint8_t> reply = remote.receiveWithin(5000);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], kMsgDiscoverReply);
    // The override is declared after the peer and therefore destroyed before it, so it has to be
    // taken out while both exist.
    peer.setSocketOverride(nullptr);
    peer.shutdown(0);
}

TEST(PeerCycleTest, BothSidesJoiningEachOtherAtOnceEndConnected) {
    UdpPeer first;
    UdpPeer second;
    first.setUserTickCallback(cycleTestHoldingTick, nullptr);
    second.setUserTickCallback(cycleTestHoldingTick, nullptr);
    ASSERT_TRUE(cycleTestStart(first));
    ASSERT_TRUE(cycleTestStart(second));
    const AddressOrId toFirst = AddressOrId::fromAddress(cycleTestAddress(first));
    const AddressOrId toSecond = AddressOrId::fromAddress(cycleTestAddress(second));
    // Both requests are queued while neither update thread runs a cycle, so neither side has heard of the
    // other when both send their open requests.
    g_cycleTestHold = true;
    // Waiting for both threads to be held comes before the connects: a thread still in a cycle
    // could send its request early, and the other side would then simply accept it instead of
    // crossing it with its own.
    ASSERT_TRUE(cycleTestEventually([] { return g_cycleTestHeld.load() == 2; }));
    const bool firstQueued = first.connect("127.0.0.1", toSecond.address.port, nullptr, 0);
    const bool secondQueued = second.connect("127.0.0.1", toFirst.address.port, nullptr, 0);
    // Lifted before the results are asserted, since a failed ASSERT leaves the test and would
    // otherwise leave both update threads waiting in the callback.
    g_cycleTestHold = false;
    ASSERT_TRUE(firstQueued);
    ASSERT_TRUE(secondQueued);
    ASSERT_TRUE(cycleTestEventually([&] {
        return first.hasConnection(toSecond, false, false) && second.hasConnection(toFirst, false, false);
    }));
    // One slot on each side shows that the two crossing joins became one connection, not one for
    // each request.
    EXPECT_EQ(first.countActiveSlots(), 1u);
    EXPECT_EQ(second.countActiveSlots(), 1u);
    const uint8_t message[3] = {kCycleTestUserId, 7, 9};
    ASSERT_NE(first.queueSend(message, 3, kPriorityHigh, kGuaranteedInOrder, 0, toSecond, false), 0u);
    InboundMessage* got = peerTestWaitForId(second, kCycleTestUserId);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got->data, got->data + got->length),
              std::vector<uint8_t>(message, message + 3));
    second.releaseInboundMessage(got);
    first.shutdown(0);
    second.shutdown(0);
}

TEST(PeerCycleTest, CodedMessagesArriveWholeAndTakeFewerBytes) {
    // A table that favours the bytes of the message: the coded form is shorter than the message.
    const std::string text(200, 'e');
    uint32_t frequencies[256];
    for (uint32_t i = 0; i < 256; ++i) {
        frequencies[i] = 1;
    }
    frequencies[uint8_t('e')] = 100000;
    UdpPeer sender;
    UdpPeer receiver;
    // Both peers build from the same table, because the receiver must undo the sender's coding.
    // The flag picks the direction: false for what is sent, true for what is received, matching
    // the ratios read at the end.
    ASSERT_TRUE(sender.buildMessageCoder(frequencies, false));
    ASSERT_TRUE(receiver.buildMessageCoder(frequencies, true));
    ASSERT_TRUE(cycleTestStart(sender));
    ASSERT_TRUE(cycleTestStart(receiver));
    ASSERT_TRUE(cycleTestJoin(sender, receiver));
    // Filling all 201 bytes with the id and then overwriting from index 1 leaves the id in byte 0,
    // followed by the 200 letters.
    std::vector<uint8_t> message(1 + text.size(), kCycleTestUserId);
    std::copy(text.begin(), text.end(), message.begin() + 1);
    ASSERT_NE(sender.queueSend(message.data(), int32_t(message.size()), kPriorityHigh, kGuaranteedInOrder, 0,
                               AddressOrId::fromAddress(cycleTestAddress(receiver)), false),
              0u);
    InboundMessage* got = peerTestWaitForId(receiver, kCycleTestUserId);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got->data, got->data + got->length), message);
    receiver.releaseInboundMessage(got);
    EXPECT_GT(sender.getSendCodingRatio(), 0.0f);
    EXPECT_LT(sender.getSendCodingRatio(), 1.0f);
    EXPECT_GT(receiver.getReceiveCodingRatio(), 0.0f);
    EXPECT_LT(receiver.getReceiveCodingRatio(), 1.0f);
    sender.shutdown(0);
    receiver.shutdown(0);
}

TEST(PeerCycleTest, WaitingShutdownSaysGoodbyeToEveryConnection) {
    UdpPeer acceptor;
    ASSERT_TRUE(cycleTestStart(acceptor));
    std::vector<std::unique_ptr<UdpPeer>> joining;
    for (int i = 0; i < 3; ++i) {
        // The peers are held by pointer so that the growing vector moves pointers, while the
        // peers, whose threads are already running, stay where they are.
        joining.push_back(std::make_unique<UdpPeer>());
        ASSERT_TRUE(cycleTestStart(*joining.back()));
        ASSERT_TRUE(cycleTestJoin(*joining.back(), acceptor)) << i;
    }
    ASSERT_EQ(acceptor.countIncomingConnections(), 3u);
    // Saved before the shutdown, which closes the socket the port is read from.
    const NetAddress acceptorAddress = cycleTestAddress(acceptor);
    acceptor.shutdown(500, 0, kPriorityHigh);
    EXPECT_FALSE(acceptor.isRunning());
    for (int i = 0; i < 3; ++i) {
        // The remote's goodbye, told once its acknowledgements are out.
        InboundMessage* goodbye = peerTestWaitForId(*joining[i], kMsgGoodbye);
        ASSERT_NE(goodbye, nullptr) << i;
        EXPECT_TRUE(goodbye->sender.equals(acceptorAddress)) << i;
        joining[i]->releaseInboundMessage(goodbye);
        // Checked without waiting: by the time the application is told of the goodbye, the slot
        // must already be free.
        EXPECT_EQ(joining[i]->countActiveSlots(), 0u) << i;
        joining[i]->shutdown(0);
    }
}

TEST(PeerCycleTest, RateLimitRefusesASecondJoinFromOneOutsideAddressTooSoon) {
    struct RateCase {
        const char* host;
        uint8_t secondReply;
    };
    for (const RateCase& c : {RateCase{"127.0.0.2", kMsgTooSoon}, RateCase{"127.0.0.1", kMsgSlotOffer}}) {
        UdpPeer peer;
        peer.setLimitConnectionRate(true);
        ASSERT_TRUE(cycleTestStart(peer));
        const uint16_t port = cycleTestPort(peer);
        const NetAddress target(inet_addr("127.0.0.1"), port);
        std::vector<uint8_t> replies;
        // The two requests use different peer ids and separately bound sockets, and share just the
        // host. A refusal of the second therefore shows that the limit goes by host, not by id.
        for (uint64_t requester = 1; requester <= 2; ++requester) {
            const int socket = UdpSocket::createAndBind(0, c.host, false);
            ASSERT_NE(socket, kNoSocket) << c.host;
            const std::vector<uint8_t> request = peerTestSlotRequest(PeerId(requester), target, 548);
            UdpSocket::sendTo(socket, request.data(), uint32_t(request.size()), inet_addr("127.0.0.1"), port);
            pollfd waiting{socket, POLLIN, 0};
            uint8_t reply[kMaxDatagramBytes] = {};
            // A request that gets no answer in time adds nothing, so the list comes out short and
            // the comparison below fails.
            if (poll(&waiting, 1, 5000) > 0 && recv(socket, reply, sizeof(reply), 0) > 0) {
                replies.push_back(reply[0]);
            }
            UdpSocket::close(socket);
        }
        EXPECT_EQ(replies, (std::vector<uint8_t>{kMsgSlotOffer, c.secondReply})) << c.host;
        peer.shutdown(0);
    }
}

TEST(PeerCycleTest, BroadcastCallsReachEveryConnectionAndMemberCallsTheirObject) {
    UdpPeer caller;
    UdpPeer first;
    UdpPeer second;
    g_cycleTestPeers[0] = &caller;
    g_cycleTestPeers[1] = &first;
    g_cycleTestPeers[2] = &second;
    // The counters are globals and are cleared for a repeated run. The member value needs no
    // clearing, as it is read after a new object has been seen.
    for (CycleTestCalls& calls : g_cycleTestCalls) {
        calls.plain = 0;
        calls.memberObject = nullptr;
    }
    // Its address alone matters: the directory hands it out and the call must come back with the
    // same pointer.
    int object = 0;
    NetworkObjectDirectory directory;
    NetMessageHeader key;
    key.target = AddressOrId::fromPeerId(PeerId(77));
    key.value = 5;
    directory.add(key, &object);
    for (UdpPeer* peer : {&first, &second}) {
        peer->addCallName("count", cycleTestCount);
        peer->addMethodCallName("poke", cycleTestPoke);
        peer->setObjectDirectory(&directory);
    }
    ASSERT_TRUE(cycleTestStart(caller));
    ASSERT_TRUE(cycleTestStart(first));
    ASSERT_TRUE(cycleTestStart(second));
    ASSERT_TRUE(cycleTestJoin(first, caller));
    ASSERT_TRUE(cycleTestJoin(second, caller));
    // The target is left unassigned and the broadcast flag is set, so the call goes to both
    // connections instead of to one address.
    ASSERT_TRUE(caller.callRemote("count", nullptr, 0, kPriorityHigh, kGuaranteedInOrder, 0, AddressOrId(),
                                  true, nullptr, nullptr, nullptr));
    BitStream parameters;
    parameters.appendValue(uint32_t(0xC0FFEE));
    ASSERT_TRUE(caller.callRemote("poke", parameters.getData(), parameters.getBitsUsed(), kPriorityHigh,
                                  kGuaranteedInOrder, 0, AddressOrId::fromAddress(cycleTestAddress(first)),
                                  false, nullptr, &key, nullptr));
    // The callees run calls as they take their messages.
    const auto served = [](UdpPeer& peer, const std::function<bool()>& done) {
        return cycleTestEventually([&] {
            if (InboundMessage* packet = peer.nextMessageWithCalls()) {
                peer.releaseInboundMessage(packet);
            }
            return done();
        });
    };
    // Each round takes at most one message, so the wait goes on until both calls have run, not
    // just the first.
    EXPECT_TRUE(served(
        first, [] { return g_cycleTestCalls[1].plain == 1 && g_cycleTestCalls[1].memberObject != nullptr; }));
    EXPECT_TRUE(served(second, [] { return g_cycleTestCalls[2].plain == 1; }));
    EXPECT_EQ(g_cycleTestCalls[1].memberObject.load(), static_cast<void*>(&object));
    EXPECT_EQ(g_cycleTestCalls[1].memberValue.load(), 0xC0FFEEu);
    // The second peer has the same call name and the same directory, so a null object here shows
    // that the member call went to its one target.
    EXPECT_EQ(g_cycleTestCalls[2].memberObject.load(), nullptr);
    EXPECT_EQ(g_cycleTestCalls[0].plain.load(), 0);
    caller.shutdown(0);
    first.shutdown(0);
    second.shutdown(0);
    for (UdpPeer*& peer : g_cycleTestPeers) {
        peer = nullptr;
    }
}

TEST(PeerCycleTest, AddressChangeMovesTheConnectionToItsNewAddress) {
    UdpPeer acceptor;
    UdpPeer joining;
    ASSERT_TRUE(cycleTestStart(acceptor));
    ASSERT_TRUE(cycleTestStart(joining));
    ASSERT_TRUE(cycleTestJoin(joining, acceptor));
    const NetAddress old = cycleTestAddress(joining);
    const PeerId id = acceptor.idForAddress(old);
    ASSERT_FALSE(id.isUnassigned());
    const int32_t slot = acceptor.slotOfAddress(old);
    ASSERT_GE(slot, 0);
    // The new port merely has to differ from the old one: 40000 becomes 40001. For 65535 the sum
    // would wrap to 0 in 16 bits, so 1024 is used instead.
    const NetAddress moved(inet_addr("127.0.0.1"), uint16_t(old.port == 65535 ? 1024 : old.port + 1));
    AddressOrId change;
    // Both halves are used: the id says which connection is meant, the address where it moves to.
    change.id = id;
    change.address = moved;
    acceptor.changeConnectionAddress(change);
    // The change is carried out later by the update thread, hence the wait. Finding the same slot
    // index under the new address shows that the connection was moved and not opened again.
    ASSERT_TRUE(cycleTestEventually([&] { return acceptor.slotOfAddress(moved) == slot; }));
    EXPECT_EQ(acceptor.slotOfAddress(old), -1);
    EXPECT_TRUE(acceptor.addressForId(id).equals(moved));
    joining.shutdown(0);
    acceptor.shutdown(0);
}

TEST(PeerCycleTest, LowTimeToLiveDatagramIsTwoBytesAndLeavesTheSocketsOwn) {
    UdpPeer peer;
    ASSERT_TRUE(cycleTestStart(peer));
    const int socket = peer.socketOf(AddressOrId());
    int before = 0;
    socklen_t size = sizeof(before);
    ASSERT_EQ(getsockopt(socket, IPPROTO_IP, IP_TTL, &before, &size), 0);
    PeerTestRawSocket remote;
    ASSERT_TRUE(peer.sendLowTtlDatagram("127.0.0.1", remote.port(), 2));
    EXPECT_EQ(remote.receiveWithin(5000), (std::vector<uint8_t>{0x00, 0x01}));
    int after = 0;
    // The time-to-live is a setting of the whole socket, which the peer uses for its other traffic
    // as well, so a low value left behind would shorten the reach of everything sent afterwards.
    ASSERT_EQ(getsockopt(socket, IPPROTO_IP, IP_TTL, &after, &size), 0);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(peer.sendLowTtlDatagram("127.0.0.1", remote.port(), 2, 1));
    peer.shutdown(0);
}

TEST(PeerCycleTest, RouterCarriesSendsToAddressesWithoutAConnectionOnly) {
    UdpPeer acceptor;
    UdpPeer joining;
    ASSERT_TRUE(cycleTestStart(acceptor));
    ASSERT_TRUE(cycleTestStart(joining));
    ASSERT_TRUE(cycleTestJoin(joining, acceptor));
    CycleTestRouter router;
    joining.setRouter(&router);
    // Flipping some bits of the acceptor's port always gives a different port: 40000 becomes
    // 50714. The address therefore cannot be that of the existing connection.
    const NetAddress elsewhere(inet_addr("127.0.0.1"), uint16_t(cycleTestPort(acceptor) ^ 0x5A5A));
    const uint8_t message[4] = {kCycleTestUserId, 1, 2, 3};
    // Without a connection to the target the router takes the message, with the send's settings.
    EXPECT_NE(joining.queueSend(message, 4, kPriorityLow, kGuaranteed, 3, AddressOrId::fromAddress(elsewhere),
                                false),
              0u);
    // Read without waiting or locking, which relies on queueSend calling the router before it
    // returns.
    ASSERT_EQ(router.carried.size(), 1u);
    EXPECT_EQ(router.carried[0], std::vector<uint8_t>(message, message + 4));
    EXPECT_TRUE(router.lastTarget.equals(elsewhere));
    EXPECT_EQ(router.lastPriority, kPriorityLow);
    EXPECT_EQ(router.lastKind, kGuaranteed);
    EXPECT_EQ(router.lastChannel, 3);
    // A connected target gets it itself, and a list of blocks never goes to the router.
    ASSERT_NE(joining.queueSend(message, 4, kPriorityHigh, kGuaranteedInOrder, 0,
                                AddressOrId::fromAddress(cycleTestAddress(acceptor)), false),
              0u);
    InboundMessage* got = peerTestWaitForId(acceptor, kCycleTestUserId);
    ASSERT_NE(got, nullptr);
    acceptor.releaseInboundMessage(got);
    const uint8_t* blocks[1] = {message};
    const int32_t lengths[1] = {4};
    joining.queueSendList(blocks, lengths, 1, kPriorityHigh, kGuaranteed, 0,
                          AddressOrId::fromAddress(elsewhere), false);
    // Still the one message from the start, which covers both sends since: the one to the
    // connected acceptor and the list to the address without a connection.
    EXPECT_EQ(router.carried.size(), 1u);
    // The router is declared after the peer and so destroyed first; it is detached while it still
    // exists.
    joining.clearRouter(&router);
    joining.shutdown(0);
    acceptor.shutdown(0);
}

TEST(PeerCycleTest, DatagramThatDoesNotOpenOnASealedConnectionIsReportedAsTampering) {
    UdpPeer acceptor;
    UdpPeer joining;
    // Enabled on the acceptor alone: the joining peer needs no call of its own to end up on a
    // sealed connection.
    ASSERT_TRUE(acceptor.enableSecureJoin(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(cycleTestStart(acceptor));
    ASSERT_TRUE(cycleTestStart(joining));
    ASSERT_TRUE(cycleTestJoin(joining, acceptor));
    // Both come from the joining peer's own socket, so from the connection's address: the first starts with
    // an id that refusals and open replies share and is dropped without a notice; the second is reported.
    const int socket = joining.socketOf(AddressOrId());
    const uint16_t port = cycleTestPort(acceptor);
    for (const uint8_t first : {kMsgSlotOffer, uint8_t(0x55)}) {
        uint8_t garbage[32];
        std::memset(garbage, 0x55, sizeof(garbage));
        garbage[0] = first;
        ASSERT_EQ(UdpSocket::sendTo(socket, garbage, sizeof(garbage), inet_addr("127.0.0.1"), port), 0);
    }
    // A message through the connection, sent after both, closes the count.
    const uint8_t closing[2] = {kCycleTestUserId, 1};
    ASSERT_NE(joining.queueSend(closing, 2, kPriorityHigh, kGuaranteedInOrder, 0,
                                AddressOrId::fromAddress(cycleTestAddress(acceptor)), false),
              0u);
    std::vector<NetAddress> noticed;
    // The predicate sees each message on the way to the closing one, so it also collects the
    // tampering notices; it returns false for them and the wait goes on.
    InboundMessage* last = peerTestWaitFor(acceptor, [&](const InboundMessage& packet) {
        if (packet.data[0] == kMsgTampered) {
            noticed.push_back(packet.sender);
        }
        return packet.data[0] == kCycleTestUserId;
    });
    ASSERT_NE(last, nullptr);
    acceptor.releaseInboundMessage(last);
    // Exactly one notice for two bad datagrams: none would mean that the second went unreported,
    // two that the first was not dropped silently.
    ASSERT_EQ(noticed.size(), 1u);
    EXPECT_TRUE(noticed[0].equals(cycleTestAddress(joining)));
    joining.shutdown(0);
    acceptor.shutdown(0);
}

} // namespace vireo
