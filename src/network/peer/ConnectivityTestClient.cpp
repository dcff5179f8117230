// The connectivity test client: its test socket, the start and stop messages, the server's instructions and
// the result message.
#include "network/peer/ConnectivityTestClient.h"

#include "network/peer/BitStream.h"
#include "network/peer/SharedString.h"
#include "network/peer/UdpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vireo {

int openNonBlockingSocket(const char* hostAddress) {
    const int socket = UdpSocket::createAndBind(0, hostAddress, false);
    if (socket == kNoSocket) {
        return kNoSocket;
    }
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        UdpSocket::close(socket);
        return kNoSocket;
    }
    return socket;
}

int32_t receiveOne(int socket, uint8_t* buffer, uint32_t* addressWord, uint16_t* port) {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t got = recvfrom(socket, buffer, kMaxDatagramBytes, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (got > 0) {
        *addressWord = from.sin_addr.s_addr;
        *port = ntohs(from.sin_port);
    }
    return int32_t(got);
}

void ConnectivityTestClient::start(uint32_t serverAddressWord, uint16_t serverPort) {
    if (isRunningTest() || peer == nullptr) {
        return;
    }
    if (testSocket == kNoSocket) {
        int first = kNoSocket;
        if (peer->listSockets(&first, 1) == 0 || first == kNoSocket) {
            return;
        }
        char text[64] = {};
        UdpSocket::getBoundAddress(first).toString(false, text, sizeof(text));
        std::printf("connectivity test: opening a test socket on %s\n", text);
        testSocket = openNonBlockingSocket(text);
        if (testSocket == kNoSocket) {
            return;
        }
        testPort = UdpSocket::getBoundPort(testSocket);
    }
    server = NetAddress(serverAddressWord, serverPort);
    BitStream stream;
    const uint8_t id = kMsgConnectivityTest;
    stream.appendBytes(&id, 1);
    stream.appendOneBit();
    stream.appendValue(testPort);
    peer->queueSendStream(stream, kPriorityNormal, kGuaranteed, 0, AddressOrId::fromAddress(server), false);
    std::printf("connectivity test: asked the server to reach port %u\n", unsigned(testPort));
}

void ConnectivityTestClient::stop() {
    server = NetAddress();
    if (testSocket != kNoSocket) {
        UdpSocket::close(testSocket);
        testSocket = kNoSocket;
    }
}

void ConnectivityTestClient::tick() {
    if (!isRunningTest() || testSocket == kNoSocket) {
        return;
    }
    uint8_t buffer[kMaxDatagramBytes];
    uint32_t word = 0;
    uint16_t port = 0;
    if (receiveOne(testSocket, buffer, &word, &port) == 1 && buffer[0] == 0) {
        finishTest(0);
    }
}

PluginResult ConnectivityTestClient::inspectMessage(InboundMessage* packet) {
    if (!isRunningTest() || packet->length == 0) {
        return kPluginContinue;
    }
    const uint8_t* data = packet->data;
    switch (data[0]) {
    case kMsgUnconnectedData:
        if (packet->length >= 3 && data[1] == kConnectivityResultMarker) {
            finishTest(data[2]);
            return kPluginStopAndFree;
        }
        return kPluginContinue;
    case kMsgConnectivityTest: {
        // [107][16-bit length][address text][16-bit port]: every field is checked before it is used.
        BitStream reader(data, packet->length, false);
        reader.skipBytes(1);
        SharedString address;
        uint16_t port = 0;
        if (!address.transferIn(reader) || !reader.takeValue(&port) || address.isEmpty()) {
            return kPluginStopAndFree;
        }
        int first = kNoSocket;
        if (peer->listSockets(&first, 1) == 0 || first == kNoSocket) {
            return kPluginStopAndFree;
        }
        BitStream reach;
        const uint8_t id = kConnectivityReachByte;
        reach.appendBytes(&id, 1);
        reach.appendValue(peer->getOwnId().value());
        const in_addr_t word = inet_addr(address.c_str());
        if (word != INADDR_NONE) {
            UdpSocket::sendToRaw(first, reach.getData(), reach.getBytesUsed(), word, port);
        }
        return kPluginStopAndFree;
    }
    case kMsgConnectivityResult:
        if (packet->length < 2) {
            return kPluginStopAndFree;
        }
        finishTest(data[1]);
        return kPluginStopAndFree;
    default:
        return kPluginContinue;
    }
}

void ConnectivityTestClient::whenConnectionClosed(const NetAddress& address, const PeerId&, uint8_t) {
    if (isRunningTest() && address.equals(server)) {
        stop();
    }
}

void ConnectivityTestClient::finishTest(uint8_t result) {
    InboundMessage* packet = peer->newInboundMessage(3);
    packet->data[0] = kMsgConnectivityResult;
    packet->data[1] = result;
    packet->data[2] = 0;
    packet->sender = server;
    packet->sender.systemIndex = kNoSystemIndex;
    packet->senderId = peer->idForAddress(server);
    peer->queueInboundMessage(packet, true);
    std::printf("connectivity test: finished\n");
    if (result < kConnectivityResultNoStopFirst || result > kConnectivityResultNoStopLast) {
        BitStream stream;
        const uint8_t id = kMsgConnectivityTest;
        stream.appendBytes(&id, 1);
        stream.appendZeroBit();
        peer->queueSendStream(stream, kPriorityHigh, kGuaranteed, 0, AddressOrId::fromAddress(server), false);
    }
    stop();
}

} // namespace vireo
