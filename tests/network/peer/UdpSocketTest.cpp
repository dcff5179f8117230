// UDP sockets on 127.0.0.1: binding (a taken port with and without the retry, an address of no local
// interface), sends and receives with sender and time, sends refused for no socket, a datagram longer than
// the receive accepts being lost, the time-to-live put back, bound-address questions, batched receives of
// what waits (in order, the too long one lost), the wake-up ending a wait from another thread or on an
// arrival, and the receive thread queueing datagrams for its peer and ending when told.
#include "network/peer/UdpSocket.h"

#include "core/threads/ManualResetEvent.h"
#include "core/threads/Thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <vector>

namespace vireo {

namespace {

const uint32_t kUdpTestLoopback = inet_addr("127.0.0.1");

// A bound loopback socket closed at the end of the scope.
struct UdpTestSocket {
    UdpTestSocket() : handle(UdpSocket::createAndBind(0, "127.0.0.1", false)) {}
    ~UdpTestSocket() { UdpSocket::close(handle); }
    uint16_t port() const { return UdpSocket::getBoundPort(handle); }
    int handle;
};

} // namespace

TEST(UdpSocketTest, TakenPortIsRefusedWithAndWithoutRetry) {
    UdpTestSocket holder;
    ASSERT_NE(holder.handle, kNoSocket);
    EXPECT_TRUE(UdpSocket::isPortInUse(holder.port(), "127.0.0.1"));
    EXPECT_EQ(UdpSocket::createAndBind(holder.port(), "127.0.0.1", false), kNoSocket);
    testing::internal::CaptureStdout();
    EXPECT_EQ(UdpSocket::createAndBind(holder.port(), "127.0.0.1", true), kNoSocket);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("10048"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(UdpSocket::createAndBind(0, "203.0.113.9", false), kNoSocket);
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
}

TEST(UdpSocketTest, DatagramArrivesWithSenderAndTime) {
    UdpTestSocket sender;
    UdpTestSocket receiver;
    const uint8_t payload[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(UdpSocket::sendTo(sender.handle, payload, 5, kUdpTestLoopback, receiver.port()), 0);
    uint8_t data[kMaxDatagramBytes];
    int32_t count = 0;
    NetAddress from;
    uint64_t time = 0;
    UdpSocket::receiveFrom(receiver.handle, data, &count, &from, &time);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(from.address, kUdpTestLoopback);
    EXPECT_EQ(from.port, sender.port());
    EXPECT_GT(time, 0u);
    EXPECT_EQ(UdpSocket::getBoundAddress(receiver.handle).port, receiver.port());
    EXPECT_TRUE(UdpSocket::getBoundAddress(kNoSocket).isUnassigned());
    EXPECT_EQ(UdpSocket::sendTo(kNoSocket, payload, 5, kUdpTestLoopback, receiver.port()), -1);
}

TEST(UdpSocketTest, LongerDatagramThanTheReceiveAcceptsIsLost) {
    UdpTestSocket sender;
    UdpTestSocket receiver;
    std::vector<uint8_t> big(kMaxDatagramBytes + 1, 7);
    ASSERT_EQ(
        UdpSocket::sendTo(sender.handle, big.data(), uint32_t(big.size()), kUdpTestLoopback, receiver.port()),
        0);
    uint8_t data[kMaxDatagramBytes];
    int32_t count = 0;
    NetAddress from;
    uint64_t time = 0;
    UdpSocket::receiveFrom(receiver.handle, data, &count, &from, &time);
    EXPECT_LT(count, 1);
}

TEST(UdpSocketTest, BatchedReceiveTakesWhatWaitsInOrderAndLosesTheTooLongOne) {
    UdpTestSocket sender;
    UdpTestSocket receiver;
    SocketWakeEvent wake;
    std::vector<uint8_t> big(kMaxDatagramBytes + 1, 7);
    // Five datagrams of lengths 1..5 whose bytes are their index, with the too long one after the second.
    for (uint8_t i = 0; i < 5; ++i) {
        std::vector<uint8_t> bytes(i + 1u, i);
        ASSERT_EQ(UdpSocket::sendTo(sender.handle, bytes.data(), uint32_t(bytes.size()), kUdpTestLoopback,
                                    receiver.port()),
                  0);
        if (i == 1) {
            ASSERT_EQ(UdpSocket::sendTo(sender.handle, big.data(), uint32_t(big.size()), kUdpTestLoopback,
                                        receiver.port()),
                      0);
        }
    }
    std::vector<ReceivedDatagram> records(2);
    std::vector<std::vector<uint8_t>> got;
    while (got.size() < 5) {
        ASSERT_TRUE(wake.waitWithSockets(&receiver.handle, 1, 60000000));
        // A capacity below what waits: the rest stays for the next call.
        const uint32_t count = UdpSocket::receiveWaiting(receiver.handle, records.data(), 2);
        ASSERT_LE(count, 2u);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(records[i].socket, receiver.handle);
            EXPECT_EQ(records[i].sender.address, kUdpTestLoopback);
            EXPECT_EQ(records[i].sender.port, sender.port());
            EXPECT_GT(records[i].timeMicroseconds, 0u);
            got.emplace_back(records[i].data, records[i].data + records[i].byteCount);
        }
    }
    for (uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i], std::vector<uint8_t>(i + 1u, i));
    }
    // The too long one came before the last two: nothing is left.
    EXPECT_EQ(UdpSocket::receiveWaiting(receiver.handle, records.data(), 2), 0u);
    EXPECT_FALSE(wake.waitWithSockets(&receiver.handle, 1, 0));
    EXPECT_EQ(UdpSocket::receiveWaiting(kNoSocket, records.data(), 2), 0u);
}

struct WakeSetter {
    SocketWakeEvent* wake;
    std::atomic<bool>* waiting;
};

uint32_t wakeSetterMain(void* parameter) {
    auto* setter = static_cast<WakeSetter*>(parameter);
    while (!setter->waiting->load()) {
        sleepMilliseconds(1);
    }
    setter->wake->set();
    return 0;
}

TEST(UdpSocketTest, WakeUpEndsAWaitFromAnotherThreadAndStaysSetUntilReset) {
    UdpTestSocket socket;
    SocketWakeEvent wake;
    EXPECT_FALSE(wake.waitWithSockets(&socket.handle, 1, 0));
    std::atomic<bool> waiting{false};
    WakeSetter setter{&wake, &waiting};
    Thread thread;
    thread.run(wakeSetterMain, &setter, 0, -1);
    waiting.store(true);
    // Without the other thread's set this wait would run out and fail.
    EXPECT_TRUE(wake.waitWithSockets(&socket.handle, 1, 60000000));
    thread.waitForExit(false);
    EXPECT_TRUE(wake.isSet());
    EXPECT_TRUE(wake.waitWithSockets(&socket.handle, 1, 60000000));
    wake.reset();
    EXPECT_FALSE(wake.isSet());
    EXPECT_FALSE(wake.waitWithSockets(&socket.handle, 1, 0));
}

TEST(UdpSocketTest, TimeToLiveIsPutBack) {
    UdpTestSocket socket;
    int before = 0;
    socklen_t length = sizeof(before);
    getsockopt(socket.handle, IPPROTO_IP, IP_TTL, &before, &length);
    const uint8_t payload = 1;
    EXPECT_EQ(UdpSocket::sendToWithTtl(socket.handle, &payload, 1, "127.0.0.1", socket.port(), 3), 0);
    int after = 0;
    getsockopt(socket.handle, IPPROTO_IP, IP_TTL, &after, &length);
    EXPECT_EQ(after, before);
}

TEST(UdpSocketTest, ReceiveThreadQueuesDatagramsAndEndsWhenTold) {
    UdpTestSocket sender;
    const int receiverHandle = UdpSocket::createAndBind(0, "127.0.0.1", false);
    LockedQueue<ReceivedDatagram> received;
    ManualResetEvent wakeUp;
    std::atomic<bool> endThreads{false};
    PeerReceiveContext context;
    context.socket = receiverHandle;
    context.received = &received;
    context.wakeUp = &wakeUp;
    context.endThreads = &endThreads;
    Thread thread;
    thread.run(peerReceiveThreadMain, &context, 0, -1);
    while (!context.running.load()) {
        sleepMilliseconds(1);
    }
    const uint16_t port = UdpSocket::getBoundPort(receiverHandle);
    for (uint8_t i = 0; i < 3; ++i) {
        UdpSocket::sendTo(sender.handle, &i, 1, kUdpTestLoopback, port);
    }
    for (uint8_t i = 0; i < 3; ++i) {
        ReceivedDatagram* datagram = nullptr;
        while ((datagram = received.popIfAny()) == nullptr) {
            wakeUp.waitFor(100);
            wakeUp.reset();
        }
        EXPECT_EQ(datagram->data[0], i);
        EXPECT_EQ(datagram->socket, receiverHandle);
        EXPECT_EQ(datagram->sender.port, sender.port());
        received.free(datagram);
    }
    endThreads.store(true);
    UdpSocket::wakeReceiver(receiverHandle);
    thread.waitForExit(false);
    EXPECT_FALSE(context.running.load());
    UdpSocket::close(receiverHandle);
}

} // namespace vireo
