#pragma once
// Two delivery layers on loopback sockets talking through a lossy relay of the test's own: every datagram
// goes from one layer's socket to the relay's, which drops, duplicates or holds back (to reorder) each one
// by a seeded generator, then forwards it to the other layer. Time is simulated: each step advances the
// clock by a fixed amount, runs both layers' passes, lets the relay forward what they sent and hands every
// arrival to its layer with its own time stamp (arrivals spaced as on a fast link), so a run is the same
// every time. With a one-way delay set, the relay holds every datagram it forwards for that long (in steps
// of the simulated clock), as a slow link does; single datagrams can be dropped by their place in a side's
// sending.
#include "network/peer/DeliveryLayer.h"
#include "network/peer/PeerRandom.h"
#include "network/peer/UdpSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace vireo {

struct LossyRelayOdds {
    uint32_t lossPercent = 0;
    uint32_t duplicatePercent = 0;
    uint32_t reorderPercent = 0;
};

class DeliveryTestLink {
public:
    static constexpr uint64_t kStepMicroseconds = 4000;
    // Arrivals within one step are this far apart by default (a link of about 23 MB a second for full
    // datagrams): a pass in the steady phase then sends about what such a link carries in a step, about
    // ninety kilobytes, which the loopback sockets hold (at twice that they overflow and lose datagrams no
    // odds dropped).
    static constexpr uint64_t kArrivalSpacingMicroseconds = 25;

    DeliveryTestLink(LossyRelayOdds odds, uint32_t seed,
                     uint64_t arrivalSpacing = kArrivalSpacingMicroseconds)
        : m_odds(odds), m_arrivalSpacing(arrivalSpacing) {
        m_random.seed(seed);
        m_sockets[0] = UdpSocket::createAndBind(0, "127.0.0.1", false);
        m_sockets[1] = UdpSocket::createAndBind(0, "127.0.0.1", false);
        m_relay = UdpSocket::createAndBind(0, "127.0.0.1", false);
        m_relayAddress = NetAddress(inet_addr("127.0.0.1"), UdpSocket::getBoundPort(m_relay));
        for (int side = 0; side < 2; ++side) {
            m_ports[side] = UdpSocket::getBoundPort(m_sockets[side]);
            layers[side].reset(true, kDefaultMtu, m_now);
        }
    }
    ~DeliveryTestLink() {
        UdpSocket::close(m_sockets[0]);
        UdpSocket::close(m_sockets[1]);
        UdpSocket::close(m_relay);
    }
    DeliveryTestLink(const DeliveryTestLink&) = delete;
    DeliveryTestLink& operator=(const DeliveryTestLink&) = delete;

    bool ready() const { return m_sockets[0] >= 0 && m_sockets[1] >= 0 && m_relay >= 0; }
    uint64_t now() const { return m_now; }
    void setOdds(LossyRelayOdds odds) { m_odds = odds; }
    void setOneWayDelay(uint64_t microseconds) { m_oneWayDelay = microseconds; }
    // Drops the datagram of the given index (from 0) among those the side sends, besides the odds' losses.
    void dropDatagram(int fromSide, uint32_t index) { m_dropped[fromSide].push_back(index); }
    // Starts both layers afresh for datagrams of the given size (a connection whose probes found it).
    void useMtu(uint32_t mtu) {
        for (int side = 0; side < 2; ++side) {
            layers[side].reset(true, mtu, m_now);
        }
    }

    void step() {
        m_now += kStepMicroseconds;
        // The relay takes each side's datagrams before the other side sends: one side's burst (a pass in
        // the steady phase can fill the relay's socket) then never crowds out the other's datagrams.
        for (int side = 0; side < 2; ++side) {
            layers[side].update(m_sockets[side], m_relayAddress, m_now, 0, observers[side]);
            forward();
        }
        releaseDelayed();
        for (int side = 0; side < 2; ++side) {
            deliverArrivals(side);
        }
    }

    DeliveryLayer layers[2];
    DeliveryObserver* observers[2] = {nullptr, nullptr};
    // Datagrams the relay saw and forwarded (duplicates counted once more).
    uint64_t relayed = 0;

private:
    bool receiveNow(int socket, uint8_t* data, int32_t* count, uint16_t* fromPort) {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t got = recvfrom(socket, data, kMaxDatagramBytes, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            return false;
        }
        *count = int32_t(got);
        *fromPort = ntohs(from.sin_port);
        return true;
    }

    void sendTo(int side, const std::vector<uint8_t>& datagram) {
        ++relayed;
        if (m_oneWayDelay > 0) {
            m_delayed.push_back(DelayedDatagram{m_now + m_oneWayDelay, side, datagram});
            return;
        }
        sendNow(side, datagram);
    }

    void sendNow(int side, const std::vector<uint8_t>& datagram) {
        UdpSocket::sendTo(m_relay, datagram.data(), uint32_t(datagram.size()), inet_addr("127.0.0.1"),
                          m_ports[side]);
    }

    bool chance(uint32_t percent) { return percent > 0 && m_random.next() % 100 < percent; }

    void forward() {
        std::vector<uint8_t> held[2];
        uint8_t data[kMaxDatagramBytes];
        int32_t count = 0;
        uint16_t fromPort = 0;
        while (receiveNow(m_relay, data, &count, &fromPort)) {
            const int to = fromPort == m_ports[0] ? 1 : 0;
            const uint32_t index = m_sentBy[1 - to]++;
            const std::vector<uint32_t>& dropped = m_dropped[1 - to];
            if (std::find(dropped.begin(), dropped.end(), index) != dropped.end()) {
                continue;
            }
            if (chance(m_odds.lossPercent)) {
                continue;
            }
            std::vector<uint8_t> datagram(data, data + count);
            if (held[to].empty() && chance(m_odds.reorderPercent)) {
                held[to] = datagram;
                continue;
            }
            sendTo(to, datagram);
            if (chance(m_odds.duplicatePercent)) {
                sendTo(to, datagram);
            }
            if (!held[to].empty()) {
                sendTo(to, held[to]);
                held[to].clear();
            }
        }
        for (int to = 0; to < 2; ++to) {
            if (!held[to].empty()) {
                sendTo(to, held[to]);
            }
        }
    }

    // Datagrams whose delay has run out go on, in the order the relay took them.
    void releaseDelayed() {
        while (!m_delayed.empty() && m_delayed.front().due <= m_now) {
            sendNow(m_delayed.front().side, m_delayed.front().bytes);
            m_delayed.pop_front();
        }
    }

    void deliverArrivals(int side) {
        uint8_t data[kMaxDatagramBytes];
        int32_t count = 0;
        uint16_t fromPort = 0;
        uint64_t stamp = m_now;
        while (receiveNow(m_sockets[side], data, &count, &fromPort)) {
            stamp += m_arrivalSpacing;
            layers[side].handleDatagram(data, uint32_t(count), stamp, observers[side]);
        }
    }

    struct DelayedDatagram {
        uint64_t due = 0;
        int side = 0;
        std::vector<uint8_t> bytes;
    };

    LossyRelayOdds m_odds;
    uint64_t m_oneWayDelay = 0;
    std::vector<uint32_t> m_dropped[2];
    uint32_t m_sentBy[2] = {};
    std::deque<DelayedDatagram> m_delayed;
    uint64_t m_arrivalSpacing;
    MersenneTwister m_random;
    int m_sockets[2] = {kNoSocket, kNoSocket};
    uint16_t m_ports[2] = {};
    int m_relay = kNoSocket;
    NetAddress m_relayAddress;
    uint64_t m_now = 1000000;
};

} // namespace vireo
