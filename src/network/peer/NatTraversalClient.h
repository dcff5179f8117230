#pragma once
// The plugin that opens a direct path between two peers behind address-translating routers with the help
// of a facilitator both are connected to: the facilitator names each side's addresses, an attempt number
// and a start time; from then both sides send small unconnected punches at the other's internal addresses,
// then at its external address and the next ports, and the first to hear the other confirms. The
// application receives a local success (74) or failure (73) message. Every facilitator message and punch
// is checked for its whole length before it is read.
#include "network/peer/NetAddress.h"
#include "network/peer/PeerContainers.h"
#include "network/peer/PeerPlugin.h"

#include <cstdint>

namespace vireo {

inline constexpr uint8_t kMsgTraversalRequest = 65;
inline constexpr uint8_t kMsgTraversalStart = 66;
inline constexpr uint8_t kMsgTraversalPortQuery = 67;
inline constexpr uint8_t kMsgTraversalOver = 68;
inline constexpr uint8_t kMsgTraversalTargetUnknown = 69;
inline constexpr uint8_t kMsgTraversalTargetBusy = 70;
inline constexpr uint8_t kMsgTraversalAbandoned = 71;
inline constexpr uint8_t kMsgTraversalNotice = 72;
inline constexpr uint8_t kMsgTraversalFailed = 73;
inline constexpr uint8_t kMsgTraversalSucceeded = 74;
// The user byte of the punches' unconnected messages.
inline constexpr uint8_t kTraversalPunchUserByte = 13;
inline constexpr uint8_t kTraversalPunchProbe = 0;
inline constexpr uint8_t kTraversalPunchConfirm = 1;

struct NatTraversalSettings {
    uint64_t internalInterval = 15;
    uint64_t externalInterval = 50;
    int32_t sendsPerInternalAddress = 2;
    int32_t sendsPerExternalPort = 8;
    uint64_t pauseAfterInternal = 30;
    int32_t externalPortsToTry = 2;
    uint64_t pauseAfterPort = 100;
    uint64_t endWait = 100;
    int32_t internalAddressesToTry = 5;
    uint8_t retryThroughFacilitator = 0;
};

enum NatTraversalState : uint8_t {
    kTraversalInternal = 0,
    kTraversalPause = 1,
    kTraversalExternal = 2,
    kTraversalEnded = 4,
    kTraversalConfirming = 5,
};

class NatTraversalClient : public PeerPlugin {
public:
    ~NatTraversalClient() override;

    // False when the facilitator is not connected or the target is connected or connecting already.
    bool requestTraversal(const PeerId& targetId, const NetAddress& facilitatorAddress);
    void finish();
    void clear();

    void tick() override;
    PluginResult inspectMessage(InboundMessage* packet) override;
    void whenConnectionOpened(const NetAddress& address, const PeerId& id, bool incoming) override;
    void whenConnectionClosed(const NetAddress& address, const PeerId& id, uint8_t reason) override;

    NatTraversalSettings settings;
    uint16_t externalPort = 0;
    uint64_t nextActionTime = 0;
    NetAddress target;
    NetAddress facilitator;
    NetAddress targetInternal[10];
    PeerId targetId;
    uint8_t initiator = 0;
    int32_t position = 0;
    int32_t sendCount = 0;
    int32_t confirmSends = 0;
    uint16_t attemptId = 0;
    uint8_t state = kTraversalEnded;

private:
    struct PendingRetry {
        NetAddress address;
        PeerId id;
    };
    void punch(uint8_t type, const NetAddress& address, uint16_t port);
    void report(uint8_t id);
    void sendToFacilitator(const uint8_t* bytes, uint32_t length);
    bool dropRetry(const PeerId& id);
    bool hasRetry(const PeerId& id) const;
    PluginResult handlePunch(InboundMessage* packet);
    PluginResult handleStart(InboundMessage* packet);
    void stepInternal(uint64_t& due);
    void stepExternal(uint64_t& due);
    void stepEnded();
    void stepConfirming(uint64_t& due);

    NetList<PendingRetry> m_pendingRetries;
};

} // namespace vireo
