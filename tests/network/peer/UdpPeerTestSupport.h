#pragma once
// Helpers of the peer tests: a raw loopback socket that speaks single datagrams to a peer (with waits bounded
// by poll, never a fixed sleep), the open request a connecting peer sends, and a bounded wait for a message
// of a peer.
#include "network/peer/BitStream.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo {

inline std::vector<uint8_t> peerTestSlotRequest(const PeerId& requester, const NetAddress& target,
                                                uint32_t length) {
    BitStream stream;
    const uint8_t header[2] = {kMsgSlotRequest, kWireVersion};
    stream.appendBytes(header, 2);
    stream.appendValue(requester.value());
    stream.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    target.transferOut(stream);
    stream.zeroFillToBytes(length);
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

class PeerTestRawSocket {
public:
    PeerTestRawSocket() : m_socket(UdpSocket::createAndBind(0, "127.0.0.1", false)) {}
    ~PeerTestRawSocket() { UdpSocket::close(m_socket); }
    PeerTestRawSocket(const PeerTestRawSocket&) = delete;
    PeerTestRawSocket& operator=(const PeerTestRawSocket&) = delete;

    int handle() const { return m_socket; }
    uint16_t port() const { return UdpSocket::getBoundPort(m_socket); }
    void send(const uint8_t* bytes, uint32_t length, uint16_t port) {
        UdpSocket::sendTo(m_socket, bytes, length, inet_addr("127.0.0.1"), port);
    }
    // The next datagram, or nothing when none came within the time.
    std::vector<uint8_t> receiveWithin(int milliseconds) {
        pollfd waiting{m_socket, POLLIN, 0};
        if (poll(&waiting, 1, milliseconds) <= 0) {
            return {};
        }
        std::vector<uint8_t> bytes(kMaxDatagramBytes);
        const ssize_t got = recv(m_socket, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? size_t(got) : 0);
        return bytes;
    }
    // Sends a probe and returns the first datagram that answers it (other datagrams are skipped).
    std::vector<uint8_t> probeAndWait(uint16_t port) {
        BitStream probe;
        const uint8_t id = kMsgDiscover;
        probe.appendBytes(&id, 1);
        probe.appendValue(uint64_t(1234));
        probe.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
        send(probe.getData(), probe.getBytesUsed(), port);
        for (int i = 0; i < 50; ++i) {
            std::vector<uint8_t> reply = receiveWithin(5000);
            if (reply.empty() || reply[0] == kMsgDiscoverReply) {
                return reply;
            }
        }
        return {};
    }

private:
    int m_socket;
};

// Takes the peer's messages until one satisfies the test (returned; the caller releases it) or the bound
// passes (null). The others are released.
inline InboundMessage* peerTestWaitFor(UdpPeer& peer,
                                       const std::function<bool(const InboundMessage&)>& wanted,
                                       int boundMilliseconds = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        InboundMessage* packet = peer.nextMessageWithCalls();
        if (packet == nullptr) {
            poll(nullptr, 0, 1); // the peer's update thread works meanwhile
            continue;
        }
        if (wanted(*packet)) {
            return packet;
        }
        peer.releaseInboundMessage(packet);
    }
    return nullptr;
}

inline InboundMessage* peerTestWaitForId(UdpPeer& peer, uint8_t id, int boundMilliseconds = 20000) {
    return peerTestWaitFor(
        peer, [id](const InboundMessage& packet) { return packet.length > 0 && packet.data[0] == id; },
        boundMilliseconds);
}

} // namespace vireo
