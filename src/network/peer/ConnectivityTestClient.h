#pragma once
// The plugin with which a peer asks a connected test server whether unsolicited datagrams reach it: it
// opens a second, non-blocking socket, tells the server that socket's port, and reports the outcome to the
// application as a local message [108][result]. Every message of the server is checked for its whole length
// before it is read.
#include "network/peer/NetAddress.h"
#include "network/peer/PeerPlugin.h"
#include "network/peer/UdpSocket.h"

#include <cstdint>

namespace vireo {

inline constexpr uint8_t kMsgConnectivityTest = 107;
inline constexpr uint8_t kMsgConnectivityResult = 108;
// The second byte of an unconnected message (user byte 13) that carries a result in its third.
inline constexpr uint8_t kConnectivityResultMarker = 2;
// The byte that opens the datagram answering a server instruction.
inline constexpr uint8_t kConnectivityReachByte = 3;
// Result codes that end a test without the stop message.
inline constexpr uint8_t kConnectivityResultNoStopFirst = 3;
inline constexpr uint8_t kConnectivityResultNoStopLast = 4;

// A socket bound to the address text (any interface for null or empty) on port 0, non-blocking; -1 on
// failure.
int openNonBlockingSocket(const char* hostAddress);
// At most kMaxDatagramBytes without blocking; the count (0 or -1 when none), and for a positive count the
// sender's address word and host-order port.
int32_t receiveOne(int socket, uint8_t* buffer, uint32_t* addressWord, uint16_t* port);

class ConnectivityTestClient : public PeerPlugin {
public:
    ~ConnectivityTestClient() override { stop(); }

    void start(uint32_t serverAddressWord, uint16_t serverPort);
    void stop();
    bool isRunningTest() const { return !server.isUnassigned(); }

    void tick() override;
    PluginResult inspectMessage(InboundMessage* packet) override;
    void whenConnectionClosed(const NetAddress& address, const PeerId& id, uint8_t reason) override;

    int testSocket = kNoSocket;
    uint16_t testPort = 0;
    NetAddress server;

private:
    void finishTest(uint8_t result);
};

} // namespace vireo
