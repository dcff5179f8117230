#pragma once
// One endpoint of the UDP peer library. The peer owns its sockets, a fixed table of connection slots (each
// with its delivery layer) and one update thread that does all datagram work: it receives on the sockets
// itself, and does the handshake and unconnected messages, the buffered commands of the application's
// threads, and each connection's sending, receiving and health. The application hands messages in through the
// send operations (any thread) and takes finished ones out with nextMessage, through the plugin chain.
//
// Index of the sources: UdpPeer.cpp (state, lookups, settings, inbound packets), UdpPeerSend.cpp (sending,
// receiving, plugins, the peer's small messages), UdpPeerHandshake.cpp (connection requests, unconnected
// messages, the join exchange), UdpPeerCycle.cpp (start-up, shutdown, the update cycle), RemoteCalls.cpp.
#include "core/threads/ManualResetEvent.h"
#include "core/threads/Mutex.h"
#include "network/peer/BitStream.h"
#include "network/peer/DeliveryLayer.h"
#include "network/peer/NetAddress.h"
#include "network/peer/PeerContainers.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/PeerPlugin.h"
#include "network/peer/PeerSecurity.h"
#include "network/peer/RemoteCalls.h"
#include "network/peer/SharedString.h"
#include "network/peer/TextCompressor.h"
#include "network/peer/UdpSocket.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class Thread;

inline constexpr uint32_t kLocalAddressCount = 10;
inline constexpr uint32_t kPingSampleCount = 5;
inline constexpr uint16_t kNoPing = 0xFFFF;
inline constexpr uint32_t kJoinPasswordLimit = 255;
// A connection that is still joining this long after its connect time is released.
inline constexpr uint64_t kJoinDeadlineMilliseconds = 10000;
inline constexpr uint64_t kOccasionalPingMilliseconds = 5000;
// How long a connection's due acknowledgements wait for data to leave with them (the application's answer
// to what they acknowledge, usually); the update thread's wait ends when the time is up.
inline constexpr uint64_t kAcknowledgementHoldMicroseconds = 250;
// The thread priority that means the system's normal one.
inline constexpr int kNormalThreadPriority = -99999;

// A received message as the application sees it; its first byte is the message id. Made only by the peer.
struct InboundMessage {
    NetAddress sender;
    PeerId senderId;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
    uint8_t ownsData = 1;
    // Set on the release notice of a connection that this side closed: its plugins were told already.
    uint8_t pluginsTold = 0;
};

struct PingSample {
    uint16_t ping = kNoPing;
    int64_t clockOffset = 0;
};

struct PeerConnection {
    bool active = false;
    NetAddress address;
    NetAddress seenAddress; // this side as the remote sees it
    DeliveryLayer layer;
    PingSample pings[kPingSampleCount];
    uint32_t pingPosition = 0;
    uint16_t lowestPing = kNoPing;
    uint64_t nextPingTime = 0;
    uint64_t lastKeepAliveTime = 0;
    uint64_t lastReliableSendTime = 0;
    uint64_t connectTime = 0;
    PeerId id;
    RemoteNameMap names;
    uint8_t key[16] = {};
    bool secured = false;
    uint32_t mtu = kDefaultMtu;
    int socket = kNoSocket;
    uint8_t state = kStateFree;
    bool initiatedHere = false;
    bool closedHere = false; // disconnect was called for it (its plugins were told then)
    NetAddress remoteLocal[kLocalAddressCount];
};

// A queued outgoing connection attempt.
struct JoinAttempt {
    NetAddress target;
    uint64_t nextSendTime = 0;
    uint8_t sendsMade = 0;
    uint8_t attemptsAllowed = 0;
    uint32_t intervalMilliseconds = 0;
    uint8_t password[kJoinPasswordLimit] = {};
    uint8_t passwordLength = 0;
    uint64_t timeoutMilliseconds = 0;
    int socket = kNoSocket;
    uint8_t action = 1;
};

enum PeerCommandKind : uint8_t {
    kCommandSend = 0,
    kCommandClose = 1,
    kCommandSocketQuery = 2,
    kCommandChangeAddress = 3,
};
inline constexpr uint8_t kNoStateChange = 0xFF;

struct PeerCommand {
    uint8_t kind = kCommandSend;
    uint8_t* data = nullptr;
    uint32_t bits = 0;
    uint8_t priority = kPriorityHigh;
    uint8_t deliveryKind = kGuaranteed;
    uint8_t channel = 0;
    AddressOrId target;
    bool broadcast = false;
    uint8_t stateAfter = kNoStateChange;
    uint32_t receipt = 0;
};

// Something that carries sends towards addresses this peer is not connected to.
class PeerRouter {
public:
    virtual ~PeerRouter() = default;
    virtual bool send(const uint8_t* data, uint32_t bits, uint8_t priority, uint8_t kind, uint8_t channel,
                      const NetAddress& target) = 0;
};

// Where member calls find their objects; a non-null registry is given the peer's identifier.
class ObjectIdRegistry {
public:
    virtual ~ObjectIdRegistry() = default;
    virtual void setOwnPeerId(const PeerId& id) = 0;
};

using PeerTickCallback = void (*)(UdpPeer* peer, void* userValue);

class UdpPeer : public DeliveryObserver {
public:
    UdpPeer();
    virtual ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // ---- start-up, shutdown, connections ----
    virtual bool isRunning() const { return !endThreads.load(std::memory_order_acquire); }
    // False when already running, without descriptors or without connections; a port in use, a socket
    // that cannot be made or a thread that cannot start undoes the start and gives false. The update
    // thread's priority counts from -2 (lowest) through 0 (normal) to 2 (highest), values beyond taken as
    // the nearest; kNormalThreadPriority leaves the system's normal one.
    virtual bool startup(uint16_t maxConnections, int32_t storedValue, const SocketSpec* descriptors,
                         uint32_t socketCount, int threadPriority = kNormalThreadPriority);
    // With blockMilliseconds > 0 every connection is first closed with a goodbye and the call waits (at most
    // that long) for the slots to empty.
    virtual void shutdown(uint32_t blockMilliseconds, uint8_t orderingChannel = 0,
                          uint8_t priority = kPriorityLow);
    // Queues a connection attempt; false for a missing or unresolvable host, an inactive peer, a socket
    // index out of range, or an address that is connected or already being tried.
    virtual bool connect(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength,
                         uint32_t socketIndex = 0, uint32_t attempts = 12,
                         uint32_t intervalMilliseconds = 500, uint64_t timeoutMilliseconds = 0);
    // As connect, through the given socket instead of one by index: it must be one of the peer's own (a
    // descriptor listSockets gives), since the peer reads no other; false for any other descriptor.
    virtual bool connectVia(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength,
                            int socket, uint32_t attempts = 12, uint32_t intervalMilliseconds = 500,
                            uint64_t timeoutMilliseconds = 0);
    virtual void abandonJoin(const NetAddress& address);
    virtual void disconnect(const AddressOrId& target, bool sendNotification, uint8_t orderingChannel = 0,
                            uint8_t priority = kPriorityLow);
    void dropConnection(const AddressOrId& target, bool sendNotification, bool immediately,
                        uint8_t orderingChannel, uint8_t priority);
    // Blocking queries answered by the update thread within 1000 ms (an empty answer after that).
    virtual uint32_t listSockets(int* out, uint32_t capacity);
    virtual int socketOf(const AddressOrId& target);
    // One update cycle (the update thread's; tests of a stopped thread may call it).
    bool serviceOnce();
    // Installs (or, with null, removes) a source that each cycle asks for one datagram first; it lives
    // outside the peer and must stay until it is removed or the peer stops.
    virtual void setSocketOverride(PeerSocketOverride* value);

    // ---- settings and queries ----
    // The settings that the update cycle reads are written under the slot table's lock.
    virtual void setIncomingLimit(uint16_t n);
    virtual uint16_t getIncomingLimit() const;
    virtual uint16_t getSlotCount() const;
    virtual uint32_t countActiveSlots() const;
    virtual uint32_t countIncomingConnections() const;
    virtual bool hasIncomingRoom() const { return countIncomingConnections() < getIncomingLimit(); }
    virtual void setJoinPassword(const uint8_t* bytes, uint32_t length);
    virtual uint32_t getJoinPassword(uint8_t* buffer, uint32_t length) const;
    virtual void setProbeReplyData(const uint8_t* bytes, uint32_t length);
    // Copies at most capacity bytes; returns the stored length.
    virtual uint32_t getProbeReplyData(uint8_t* out, uint32_t capacity);
    virtual void setPeriodicPing(bool on);
    virtual void setConnectionTimeout(uint32_t milliseconds, const NetAddress& address);
    virtual uint32_t getConnectionTimeout(const NetAddress& address) const;
    virtual void setUnreliableLifetime(uint32_t milliseconds);
    virtual void setFragmentReportInterval(uint32_t n);
    virtual uint32_t getFragmentReportInterval() const { return fragmentReportInterval; }
    virtual void setOutgoingBitsPerSecondLimit(uint32_t n);
    virtual void setLimitConnectionRate(bool on);
    virtual void setAcceptLateJoinAccepted(bool on);
    virtual uint32_t getPathMtu(const NetAddress& address) const;
    virtual void setRouter(PeerRouter* value) { router = value; }
    virtual void clearRouter(PeerRouter* value);
    virtual void setObjectIdRegistry(ObjectIdRegistry* manager);
    virtual ObjectIdRegistry* getObjectIdRegistry() const { return objectIdRegistry; }
    virtual void setUserTickCallback(PeerTickCallback function, void* value);
    virtual uint32_t peekReceiptNumber();
    virtual uint32_t takeReceiptNumber();
    // Only while inactive (false otherwise). See the key agreement in UdpPeer.cpp.
    virtual bool enableSecureJoin(const uint32_t* exponent, const uint32_t* modulus, const uint32_t* primeP,
                                  const uint32_t* primeQ);
    virtual bool disableSecureJoin();
    virtual bool buildMessageCoder(const uint32_t frequencies[256], bool input);
    virtual bool dropMessageCoder(bool input);
    virtual void setCountSentBytes(bool on) { countSentBytes = on; }
    virtual bool getSentByteCounts(uint32_t out[256]) const;
    virtual float getSendCodingRatio() const;
    virtual float getReceiveCodingRatio() const;
    virtual uint32_t countLocalAddresses() const;
    virtual const char* getLocalAddressText(uint32_t index);
    virtual bool isLocalAddressText(const char* text) const;
    virtual NetAddress getLocalAddressOf(const NetAddress& address, uint32_t index) const;
    virtual NetAddress getSeenAddressOf(const NetAddress& address) const;
    virtual PeerId idForAddress(const NetAddress& address) const;
    virtual NetAddress addressForId(const PeerId& id) const;
    virtual NetAddress addressAtSlot(int32_t index) const;
    virtual PeerId idAtSlot(int32_t index) const;
    virtual int32_t slotOfAddress(const NetAddress& address) const;
    virtual bool listConnectedAddresses(NetAddress* out, uint32_t* count) const;
    virtual void listConnections(NetList<NetAddress>& addresses, NetList<PeerId>& ids) const;
    virtual bool hasConnection(const AddressOrId& target, bool includeInProgress, bool includeClosing);
    virtual bool isJoinPending(const NetAddress& address);
    virtual bool anyConnectedMatches(const NetAddress& address, bool exclude) const;
    virtual int32_t pingAverage(const AddressOrId& target) const;
    virtual int32_t pingLatest(const AddressOrId& target) const;
    virtual int32_t pingLowest(const AddressOrId& target) const;
    virtual DeliveryStatistics* collectStatistics(const NetAddress& address, DeliveryStatistics* out);
    virtual bool collectSlotStatistics(int32_t index, DeliveryStatistics* out);
    virtual void banAddress(const char* text, uint64_t milliseconds);
    virtual void unbanAddress(const char* text);
    virtual void clearBans();
    virtual bool isAddressBanned(const char* text);
    virtual void exemptFromSecurity(const char* text);
    virtual void removeSecurityExemption(const char* text);
    virtual bool isSecurityExempt(const char* text);
    virtual void addCallName(const char* name, RemoteFunction function);
    virtual void addMethodCallName(const char* name, RemoteMethod function);
    virtual void removeCallName(const char* name);
    virtual void setObjectDirectory(NetworkObjectDirectory* directory) { objectDirectory = directory; }
    // A local call handler takes calls to targets that have no connection (calls with the name as text).
    virtual void setLocalCallHandler(bool on) { localCallHandler = on; }
    PeerId getOwnId() const { return ownId; }

    // ---- inbound packets ----
    virtual InboundMessage* newInboundMessage(uint32_t length);
    virtual InboundMessage* wrapInboundMessage(uint8_t* data, uint32_t length);
    virtual void releaseInboundMessage(InboundMessage* packet);
    virtual void queueInboundMessage(InboundMessage* packet, bool atHead);
    virtual uint32_t countQueuedMessages();

    // ---- sending and receiving ----
    // The receipt number, or 0 when nothing was queued.
    virtual uint32_t queueSend(const uint8_t* data, int32_t length, uint8_t priority, uint8_t kind,
                               uint8_t channel, const AddressOrId& target, bool broadcast,
                               uint32_t receipt = 0);
    virtual uint32_t queueSendStream(const BitStream& stream, uint8_t priority, uint8_t kind, uint8_t channel,
                                     const AddressOrId& target, bool broadcast, uint32_t receipt = 0);
    virtual uint32_t queueSendList(const uint8_t* const* blocks, const int32_t* lengths, uint32_t count,
                                   uint8_t priority, uint8_t kind, uint8_t channel, const AddressOrId& target,
                                   bool broadcast, uint32_t receipt = 0);
    // Update thread only. True when a connection took ownership of the block (given only with giveData).
    bool sendNow(uint8_t* data, uint32_t bits, uint8_t priority, uint8_t kind, uint8_t channel,
                 const AddressOrId& target, bool broadcast, bool giveData, uint64_t time, uint32_t receipt);
    virtual void sendLoopback(const uint8_t* data, uint32_t length);
    virtual InboundMessage* nextMessage();
    // nextMessage, with remote calls handled on the way.
    virtual InboundMessage* nextMessageWithCalls();
    void sendLinkPing(const NetAddress& address, bool immediately, uint8_t kind);
    virtual void pingAddress(const NetAddress& address) { sendLinkPing(address, false, kBestEffort); }
    virtual void changeConnectionAddress(const AddressOrId& target);
    virtual bool sendProbe(const char* host, uint16_t port, bool onlyIfAccepting, uint32_t socketIndex = 0);
    void writeUnconnectedPrefix(BitStream& stream, uint8_t userByte) const;
    virtual bool sendUnconnectedData(const char* host, uint16_t port, uint8_t userByte, const uint8_t* data,
                                     uint32_t length, uint32_t socketIndex = 0);
    virtual bool sendPresenceNotice(const char* host, uint16_t port, const uint8_t* data, uint32_t length,
                                    uint32_t socketIndex = 0) {
        return sendUnconnectedData(host, port, kPresenceNoticeUserByte, data, length, socketIndex);
    }
    virtual bool sendLowTtlDatagram(const char* host, uint16_t port, int ttl, uint32_t socketIndex = 0);
    void sendJoinAccepted(PeerConnection* connection);
    void sendDisconnect(const AddressOrId& target, bool immediately, uint8_t channel, uint8_t priority);
    void sendSecureChallenge(const NetAddress& address);
    void answerSecureChallenge(PeerConnection* connection, const uint8_t* message, uint32_t length);
    virtual int32_t addPlugin(PeerPlugin* plugin);
    virtual void removePlugin(PeerPlugin* plugin);
    // The name a call message names, in a static buffer; a fixed text for an index without a name.
    const char* getRemoteCallName(const uint8_t* data, uint32_t bits, const NetAddress& sender);

    // ---- remote procedure calls ----
    // False for a missing name or one of 257 characters or more, a reply wanted while another blocking
    // call runs, no target connection, or (with a reply stream) no reply before the deadline.
    virtual bool callRemote(const char* name, const uint8_t* parameters, uint32_t parameterBits,
                            uint8_t priority, uint8_t kind, uint8_t channel, const AddressOrId& target,
                            bool broadcast, const uint64_t* timeStamp, const NetMessageHeader* objectId,
                            BitStream* replyStream, uint8_t relayIdByte = 0,
                            const NetAddress* relay = nullptr);
    // Null when the call ran, else why it did not.
    const char* handleRemoteCall(const uint8_t* data, uint32_t length, const NetAddress& sender);

    // ---- handshake (update thread) ----
    bool handleUnconnectedMessage(const NetAddress& address, const uint8_t* bytes, uint32_t length,
                                  int socket, uint64_t time);
    PeerConnection* assignConnection(const NetAddress& address, uint8_t state, int socket, bool* tooSoon,
                                     uint32_t mtu);
    void handleJoinRequest(PeerConnection* connection, const uint8_t* bytes, uint32_t length);
    // One message a connection's layer delivered, handled by the connection's state and the message's id; the
    // block (of the allocation hooks) is taken over.
    void handleConnectedMessage(PeerConnection* connection, uint8_t* data, uint32_t bits, uint64_t time);

    // ---- slot lookups ----
    // These return slots of the table without locking it: the update thread calls them inside its cycle,
    // other threads only while they hold slotTableLock (the queries above take it).
    int32_t findSlotIndex(const NetAddress& address, bool fromNetworkThread) const;
    PeerConnection* findSlot(const NetAddress& address, bool fromNetworkThread, bool onlyActive) const;
    PeerConnection* findSlotById(const PeerId& id, bool onlyActive) const;
    int32_t slotOfId(const PeerId& id) const;
    PeerConnection* findTarget(const AddressOrId& target, bool onlyActive) const;
    PeerConnection* slot(uint32_t index) const { return index < slotCount ? &connections[index] : nullptr; }

    // DeliveryObserver: layer events go on to the plugins.
    void onDeliveryEvent(DeliveryEvent event, const WireMessage* message, const char* text) override;

private:
    friend struct UdpPeerCycleSteps;
    struct PeerSocket {
        int socket = kNoSocket;
    };
    struct BanEntry {
        char text[16] = {};
        uint64_t expiry = 0; // 0: never
    };

    // state
    void generateOwnId();
    void refreshCookieSecret();
    uint32_t addressBucket(const NetAddress& address) const;
    void lookupSetAddress(uint32_t index, const NetAddress& address);
    void lookupRemoveAddress(const NetAddress& address);
    void lookupClear();
    void clearCommandQueue();
    void freeInboundQueue();
    bool isOwnAddress(const NetAddress& address) const;
    void queueLocalMessage(uint8_t id, const NetAddress& address, const PeerId& id64, bool atHead = false);
    void queueLocalBytes(const uint8_t* bytes, uint32_t length, const NetAddress& address,
                         const PeerId& sender);
    void fillLocalAddresses(uint16_t port);

    // handshake
    void sendJoinAttempts(uint64_t now);
    bool queueJoinAttempt(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength,
                          int socket, uint32_t attempts, uint32_t intervalMilliseconds,
                          uint64_t timeoutMilliseconds);
    void sendRefusal(uint8_t id, const NetAddress& address, int socket);
    void sendRawAndTell(int socket, const uint8_t* bytes, uint32_t length, const NetAddress& address);
    void handleProbe(const NetAddress& address, const uint8_t* bytes, uint32_t length, int socket);
    void handleSlotRequest(const NetAddress& address, const uint8_t* bytes, uint32_t length, int socket);
    void handleSlotOffer(const NetAddress& address, const uint8_t* bytes, uint32_t length);
    void handleRefusal(const NetAddress& address, const uint8_t* bytes, uint32_t length);
    void sendSlotOffer(const NetAddress& address, uint32_t length, int socket);
    void routeDatagram(const NetAddress& address, const uint8_t* bytes, uint32_t length, int socket,
                       uint64_t time);
    void handleSecureResponse(PeerConnection* connection, const uint8_t* bytes, uint32_t length);
    void handleJoinAcceptedMessage(PeerConnection* connection, uint8_t* data, uint32_t length);
    void handleJoinConfirm(PeerConnection* connection, uint8_t* data, uint32_t length);
    void handleLinkPing(PeerConnection* connection, const uint8_t* data, uint32_t length);
    void handleLinkPong(PeerConnection* connection, const uint8_t* data, uint32_t length);
    void recordSeenAddress(PeerConnection* connection, const NetAddress& seen);

    // cycle
    static uint32_t updateThreadMain(void* peer);
    void createSlotTable(uint16_t maxConnections);
    void releaseSlotTable();
    void runCommands(uint64_t time);
    void serviceConnection(PeerConnection* connection, uint64_t time);
    bool connectionStays(PeerConnection* connection, uint64_t nowMilliseconds) const;
    void releaseConnection(PeerConnection* connection);
    void releaseIfClosedByRemote(PeerConnection* connection, uint64_t time);
    void routeOverrideDatagram();
    void routeWaitingDatagrams();
    void waitForWork();
    void closeSlotNow(PeerConnection* connection);
    bool connectionIsConnected(const AddressOrId& target) const;
    void stopThreadsAndSockets();
    uint8_t* decodeIfCoded(uint8_t* data, uint32_t* bits);
    bool runBlockingQuery(const AddressOrId& target, NetList<int>& answer);

    // remote calls
    void handleCallIndex(PeerConnection* connection, const uint8_t* data, uint32_t length);
    bool takeReplyFor(InboundMessage* packet);
    bool writeCall(BitStream& stream, const char* name, const uint8_t* parameters, uint32_t parameterBits,
                   const uint64_t* timeStamp, const NetMessageHeader* objectId, bool wantReply,
                   PeerConnection* connection, uint8_t relayIdByte, const NetAddress* relay);
    bool waitForReply(uint8_t kind, const AddressOrId& target, bool broadcast, uint64_t deadline);

public:
    // The update thread holds this for the whole of a cycle, so the slot table, the address lookup and the
    // connections' layers change only under it; every query of other threads takes it while it reads them.
    // It is re-entrant: plugins and callbacks of the cycle may query the peer. Taken before any other lock of
    // the peer, never after one.
    mutable Mutex slotTableLock;

    // ---- fields (the design's names) ----
    std::atomic<bool> endThreads{true};
    std::atomic<bool> updateThreadRunning{false};
    bool periodicPing = false;
    uint16_t slotCount = 0;
    uint16_t incomingLimit = 0;
    int32_t storedValue = 0;

private:
    Mutex probeReplyLock;
    BitStream probeReplyData;
    NetAddress localAddresses[kLocalAddressCount];
    uint8_t joinPassword[kJoinPasswordLimit] = {};
    uint8_t joinPasswordLength = 0;
    PeerConnection* connections = nullptr;
    NetList<uint16_t>* addressLookup = nullptr; // slotCount x 8 chains of slot indices
    Mutex banLock;
    NetList<BanEntry> banList;
    NetList<PeerPlugin*> plugins;
    Mutex joinAttemptLock;
    CircularQueue<JoinAttempt*> joinAttemptQueue;
    bool countSentBytes = false;
    uint32_t sentByteCounts[256] = {};
    HuffmanCodeTree* inputTree = nullptr;
    HuffmanCodeTree* outputTree = nullptr;
    uint32_t rawBytesSent = 0;
    uint32_t rawBytesReceived = 0;
    uint32_t codedBytesSent = 0;
    uint32_t codedBytesReceived = 0;
    uint32_t defaultMtu = kDefaultMtu;
    uint64_t defaultConnectionTimeoutMilliseconds = 10000;
    uint64_t unreliableLifetimeMilliseconds = 1000;
    uint32_t fragmentReportInterval = 0;
    uint32_t outgoingBitsPerSecondLimit = 0;
    bool limitConnectionRate = false;
    bool acceptLateJoinAccepted = false;
    PeerId ownId;
    NetAddress ownSeenAddress;
    bool securityEnabled = false;
    bool skipServerKeyCheck = false;
    uint32_t expectedServerExponent = 0;
    uint32_t expectedServerModulus[kRsaModulusWords] = {};
    RsaKeyPair keyPair;
    JoinCookieSecrets cookieSecrets;
    Mutex exemptionLock;
    NetList<SharedString> securityExemptions;
    char localAddressTexts[kLocalAddressCount][16] = {};
    uint32_t localAddressWords[kLocalAddressCount] = {};
    PeerRouter* router = nullptr;
    ObjectIdRegistry* objectIdRegistry = nullptr;
    PeerTickCallback userTickCallback = nullptr;
    std::atomic<PeerSocketOverride*> socketOverride{nullptr};
    void* userTickValue = nullptr;
    Mutex inboundQueueLock;
    CircularQueue<InboundMessage*> inboundQueue;
    Mutex receiptLock;
    uint32_t nextSendReceipt = 1;

    // cycle state
    SocketWakeEvent wakeUp;
    Thread* updateThread = nullptr;
    // When the acknowledgements a connection held in the last cycle are to go out (0: none held).
    std::atomic<uint64_t> heldAcknowledgementDeadline{0};
    NetList<PeerSocket*> sockets;
    // The sockets' handles, in the order of sockets, for the update thread's wait (update thread and
    // start-up only).
    NetList<int> socketHandles;
    // Records the update thread receives into, and the one an override fills.
    ReceivedDatagram* receiveBatch = nullptr;
    ReceivedDatagram* overrideDatagram = nullptr;
    Mutex commandLock;
    CircularQueue<PeerCommand*> commandQueue;
    Mutex replyLock;
    CircularQueue<NetList<int>*> replyQueue;

    // remote calls
    RemoteFunctionRegistry callRegistry;
    NetworkObjectDirectory* objectDirectory = nullptr;
    bool localCallHandler = false;
    Mutex callReplyLock;
    std::atomic<bool> blockingCallInProgress{false};
    bool blockingCallBroadcast = false;
    NetAddress blockingCallTarget;
    BitStream* blockingCallReply = nullptr;
    bool blockingCallAnswered = false;
    ManualResetEvent callReplyArrived;
    // Set while a call runs through the local call handler: its function writes the reply there.
    BitStream* localReplyStream = nullptr;
    BitStream scratch;
};

UdpPeer* createUdpPeer();
void destroyUdpPeer(UdpPeer* peer);

} // namespace vireo
