// UDP sockets on 127.0.0.1: binding (a taken port with and without the retry, an address of no local
// interface), sends and receives with sender and time, sends refused for no socket, a datagram longer than
// the receive accepts being lost, the time-to-live put back, bound-address questions, and the receive
// thread queueing datagrams for its peer and ending when told.
#include "network/peer/UdpSocket.h"

#include "core/threads/ManualResetEvent.h"
#include "core/threads/Thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
