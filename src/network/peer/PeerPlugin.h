#pragma once
// The base of the peer's plugins: hooks the peer calls in a fixed order, each doing nothing by default.
// Plugins live outside the peer: attaching does not hand over ownership, and a plugin is detached before it
// is destroyed.
#include "network/peer/NetAddress.h"

#include <cstdint>

namespace vireo {

class UdpPeer;
struct InboundMessage;

enum PluginResult : uint8_t {
    kPluginStopAndFree = 0, // the packet is consumed and freed
    kPluginContinue = 1,    // the next plugin sees it
    kPluginStopAndKeep = 2, // the plugin took the packet; the peer forgets it
};

class PeerPlugin {
public:
    virtual ~PeerPlugin() = default;
    virtual void whenAdded() {}
    virtual void whenRemoved() {}
    // At the start of every UdpPeer::nextMessage.
    virtual void tick() {}
    virtual PluginResult inspectMessage(InboundMessage* packet) {
        (void)packet;
        return kPluginContinue;
    }
    virtual void whenPeerStarted() {}
    virtual void whenPeerStopped() {}
    // reason: a CloseReason.
    virtual void whenConnectionClosed(const NetAddress& address, const PeerId& id, uint8_t reason) {
        (void)address, (void)id, (void)reason;
    }
    virtual void whenConnectionOpened(const NetAddress& address, const PeerId& id, bool incoming) {
        (void)address, (void)id, (void)incoming;
    }
    // reason 0-7: failed, duplicate, full, key differs, blocked, password, protocol, too soon.
    virtual void whenJoinFailed(const NetAddress& address, uint8_t reason) { (void)address, (void)reason; }
    // Datagrams that bypass the connections.
    virtual void whenRawDatagramSent(const uint8_t* data, uint32_t bits, const NetAddress& address) {
        (void)data, (void)bits, (void)address;
    }
    virtual void whenRawDatagramReceived(const uint8_t* data, uint32_t bits, const NetAddress& address) {
        (void)data, (void)bits, (void)address;
    }
    virtual void whenDeliveryEvent(const char* text, uint32_t bits, const NetAddress& address) {
        (void)text, (void)bits, (void)address;
    }
    virtual void whenAcknowledged() {}
    virtual void whenMessageQueued(const uint8_t* data, uint32_t bits, const PeerId& sender) {
        (void)data, (void)bits, (void)sender;
    }

    UdpPeer* peer = nullptr;
};

} // namespace vireo
