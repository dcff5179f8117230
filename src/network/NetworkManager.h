#pragma once
// NetworkManager (class 149, manager-table slot 13): one client/server network game over the UDP peer.
// A process is at any time none, a server of a number of clients, or the client of one server. The manager
// owns the peer, the players, the registries of replicated components, the replica-id allocator, the
// server's buffered remote calls and the relay-server and NAT-traversal settings; it runs on the main
// thread only and reaches the peer's threads through the peer's own operations.
//
// Index of the sources: NetworkManager.cpp (state, connections, the update, stored form),
// NetworkManagerSettings.cpp (queries, settings, players),
// NetworkMessages.cpp (the dispatch of received messages and the engine's messages),
// NetworkRemoteCalls.cpp (replica ids, engine remote calls, spawning, buffered calls),
// ReplicationComponent.cpp (replicas and their state messages).

#include "core/containers/BitVector.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/objects/ObjectReference.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/NetworkSessionManager.h"
#include "network/PingRequest.h"
#include "network/ReplicaIdAllocator.h"
#include "network/peer/BitStream.h"
#include "network/peer/NatTraversalClient.h"
#include "network/peer/NetAddress.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>
#include <map>

namespace vireo {

class Entity;
class Object;
class ReplicationComponent;
class UdpPeer;
struct CallArguments;
struct InboundMessage;
struct MessageIdentifier;

enum NetworkRole : int32_t {
    kNetworkRoleNone = 0,
    kNetworkRoleServer = 1,
    kNetworkRoleClient = 2,
};

// Player ids with a meaning of their own.
inline constexpr int32_t kServerPlayerId = 0;
inline constexpr int32_t kNoPlayerId = -1;
inline constexpr int32_t kRelayedServerPlayerId = -2;

inline constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
inline constexpr int32_t kGroupCount = 32;

// The default ports of the outside services.
inline constexpr uint16_t kFacilitatorDefaultPort = 50005;
inline constexpr uint16_t kTesterDefaultPort = 10737;
inline constexpr uint16_t kRelayDefaultPort = 10746;
// Their default host names (resolved on first use).
inline constexpr char kFacilitatorDefaultHost[] = "facilitator.vireo-games.net";
inline constexpr char kTesterDefaultHost[] = "reachability.vireo-games.net";
inline constexpr char kRelayDefaultHost[] = "relay.vireo-games.net";

// Connection attempts of the manager: 12 tries, 500 ms apart.
inline constexpr uint32_t kConnectAttempts = 12;
inline constexpr uint32_t kConnectIntervalMilliseconds = 500;
// The longest the quit waits for the session's last reliable messages (a server's final remote calls, the
// goodbyes) to be acknowledged before the peer stops; it ends as soon as every connection has closed.
inline constexpr int32_t kQuitFlushMilliseconds = 3000;
// A multi-host connect gives up when no host answered within this many wall-clock seconds.
inline constexpr int64_t kMultiHostWaitSeconds = 5;
// State-send passes per second of a new manager.
inline constexpr float kDefaultStatePassRate = 15.0f;
// The send pass's clock before the first pass (the first pass is due at once).
inline constexpr float kLastSendTimeAtStart = -1000.0f;
// The network clock in milliseconds divided by this is the time scripts see, in seconds.
inline constexpr double kNetworkTimeUnitDivisor = 1000.0;
inline constexpr int32_t kDefaultReplicaIdReserve = 100;
// What getPlayerPeerIdText gives for an id that names no player.
inline constexpr char kNoPlayerPeerIdText[] = "-";

// Connection results.
inline constexpr int32_t kNetConnectStarted = 0;
inline constexpr int32_t kNetConnectPeerFailed = -2;
inline constexpr int32_t kNetConnectRefused = -3;
inline constexpr int32_t kNetConnectNoHost = -4;
// The join-failed code when no host of a multi-host connect answered.
inline constexpr int32_t kNetJoinFailedNoHostAnswered = -5;

// The script events, broadcast to every active entity.
extern MessageIdentifier kNetEventServerStarted; // argument: 0, -2 (through the relay), -1 (no relay port)
extern MessageIdentifier kNetEventClientJoined;  // argument: the new player's id
extern MessageIdentifier kNetEventJoinedServer;  // no argument
extern MessageIdentifier kNetEventClientLeft;    // argument: the leaving player's id
extern MessageIdentifier kNetEventSessionEnded;  // argument: 19 (notification) or 20 (connection lost)
extern MessageIdentifier kNetEventJoinFailed;    // argument: the refusing message id, or -5

struct PlayerRecord {
    int32_t id = kNoPlayerId;
    int32_t index = -1;
    NetAddress address;
    uint32_t groupsFromPlayer = kAllGroups;
    uint32_t groupsToPlayer = kAllGroups;
    bool disconnected = false;
    bool relayed = false;
    String peerIdText;
};

struct BufferedCall {
    String name;
    ReplicaId replicaId;
    int32_t player = kNoPlayerId;
    int32_t group = 0;
    BitStream* stream = nullptr; // owned: a copy of the call's argument bits
};

// The 128-bit asset id of a spawn template: four words, the first most significant.
struct AssetId128 {
    uint32_t words[4] = {};
    bool operator<(const AssetId128& other) const;
    bool operator==(const AssetId128& other) const;
};

// Remote-call modes: bits 0-1 the target, bit 2 buffered.
inline constexpr uint32_t kCallTargetServer = 0;
inline constexpr uint32_t kCallTargetOthers = 1;
inline constexpr uint32_t kCallTargetEveryone = 2;
inline constexpr uint32_t kCallTargetPlayer = 3;
inline constexpr uint32_t kCallTargetMask = 3;
inline constexpr uint32_t kCallBuffered = 4;
inline constexpr uint32_t kCallModeBits = 3;

// The engine's own remote procedures (the spawn name has 23 characters).
inline constexpr char kSpawnCallName[] = "VireoNetworkSpawnObject";
inline constexpr char kBatchRequestCallName[] = "VireoNetworkRequestIds";
inline constexpr char kBatchReplyCallName[] = "VireoNetworkGrantIds";
inline constexpr char kDestroyCallName[] = "VireoNetworkDestroy";
static_assert(sizeof(kSpawnCallName) - 1 == 23);

// The replica id's text form, for reports.
String replicaIdText(const ReplicaId& id);

class NetworkManager;

// What the session manager's listing asks of the network manager.
class NetworkListingHost : public ListingHost {
public:
    explicit NetworkListingHost(NetworkManager& owner) : manager(owner) {}
    UdpPeer* getListingPeer() override;
    bool hasServerRole() const override;
    int32_t getPlayerCount() const override;
    int32_t getServerConnectionLimit() const override;
    bool isNatTraversalOn() const override;
    uint16_t getOwnPort() const override;
    bool hasIncomingPassword() const override;
    void moveFacilitator(const NetAddress& facilitator, const NetAddress& oldMaster) override;
    void broadcastListingEvent(ListingEvent event, int32_t code) override;
    int32_t getLogDetail() const override;

private:
    NetworkManager& manager;
};

class ReachabilityTester;

// The script events of the session manager's listing, each with its integer code.
extern MessageIdentifier kNetListingConnectFailedMessage;
extern MessageIdentifier kNetListingLinkClosedMessage;
extern MessageIdentifier kNetListingResultMessage;

class NetworkManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 149;
    static constexpr char kClassName[] = "NetworkManager";

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The manager of the peer a remote procedure was called through (null when none).
    static NetworkManager* fromPeer(const UdpPeer* peer);

    // ---- connections ----
    int32_t startServer(int32_t connections, int32_t listenPort, bool natTraversal);
    int32_t connect(const char* host, int32_t remotePort, int32_t localPort, const char* password);
    int32_t connectToHosts(const StringVector& hosts, int32_t remotePort, int32_t localPort,
                           const char* password);
    int32_t connectThroughNat(const PeerId& target, int32_t localPort, const char* password);
    void disconnect(int32_t blockMilliseconds, bool resetPeer);
    void closePlayerLink(int32_t playerId, bool sendNotification);
    // Once per frame: dispatches received messages, then sends replicas' state at the send rate.
    void update();
    // The quit clean-up: runs only once the application is marked as quitting.
    void cleanupAtQuit();

    // ---- queries and settings ----
    int32_t getPlayerPort(int32_t playerId) const;
    String getPlayerAddressText(int32_t playerId) const;
    String getPlayerPeerIdText(int32_t playerId) const;
    int32_t getMeanRoundTrip(int32_t playerId) const;
    int32_t getOwnPort() const;
    int32_t getConnectionCount() const { return int32_t(players.size()); }
    // The players that joined since the server started, those gone since among them (player ids count
    // the joins from 1).
    int32_t getJoinedPlayerCount() const { return lastPlayerId; }
    void getPlayerIds(DynamicArray<int32_t>& out) const;
    void setConnectionLimit(int32_t count);
    void setJoinPassword(const char* text);
    String getJoinPassword() const;
    bool hasJoinPassword() const;
    bool enableSecureJoin();
    void setPlayerGroupReceiving(int32_t playerId, int32_t group, bool enabled);
    void setPlayerGroupSending(int32_t playerId, int32_t group, bool enabled);
    void setGroupSending(int32_t group, bool enabled);
    bool isGroupSent(int32_t group) const;
    bool hasServerRole() const { return role == kNetworkRoleServer; }
    bool hasClientRole() const { return role == kNetworkRoleClient; }
    uint64_t getNetworkClockMilliseconds() const;
    double getNetworkClock() const;
    void setNatTraversal(bool on);
    // The facilitator's address, resolved from its default host first when asked and not resolved yet.
    NetAddress getFacilitatorAddress(bool resolve);
    // Moves to another facilitator: the connection to the current one is closed (and it is remembered, so
    // that its disconnect notice is ignored); when one was open, the new one is connected.
    void setFacilitatorAddress(const NetAddress& address);
    bool getNatTraversal() const { return natTraversalOn; }
    // A reserve below 1 or above kMostReplicaIdReserve is refused with an error report.
    bool setReplicaIdReserve(int32_t reserve);
    int32_t getReplicaIdReserve() const { return replicaIdReserve; }
    // ---- pings and connection tests ----
    // Takes a reference: the request runs on the ping thread now, or after the ones before it.
    void startPing(PingRequest* request);
    // The stored result unless there is none or force is set; otherwise the result of a new or running test.
    int32_t runReachabilityTest(bool natTest, bool force);
    void setTesterAddress(const char* address, int32_t port);
    ReachabilityTester* getReachabilityTester() const { return reachabilityTester; }

    // The port of the peer's own bound address, which is this process's address towards its players.
    NetAddress getOwnBoundAddress() const;
    UdpPeer* getPeer() const { return peer; }

    // ---- players ----
    PlayerRecord* findPlayer(int32_t playerId);
    const PlayerRecord* findPlayer(int32_t playerId) const;
    PlayerRecord* findPlayerByAddress(const NetAddress& address);
    NetAddress addressOfPlayer(int32_t playerId) const;
    int32_t playerIdOfAddress(const NetAddress& address) const;
    int32_t takePlayerIndex();
    uint32_t getPlayerIndexCount() const { return playerIndexInUse.size(); }

    // ---- dispatch (NetworkMessages.cpp) ----
    void handleMessage(uint8_t id);
    // For the received state messages, with the data in scratch.
    void handleStateMessage(const NetAddress& sender);

    // ---- replica ids, remote calls and spawning (NetworkRemoteCalls.cpp) ----
    ReplicaId takeReplicaId();
    ReplicationComponent* findReplica(const ReplicaId& id, bool reportMissing = true);
    int32_t ownerOf(const ReplicaId& id) const { return replicaIds.ownerOf(id); }
    bool isOwnedLocally(const ReplicaId& id) const { return ownerOf(id) == ownPlayerId; }
    void destroyReplica(const ReplicaId& id);
    void destroyReplicasOfPlayer(int32_t playerId);
    void removeBufferedCalls(int32_t playerId, const ReplicaId& id, uint32_t groupMask);
    Object* spawnTemplate(Object* templateObject, const Vector3& position, const Quaternion& rotation,
                          int32_t group);
    void addSpawnTemplate(const AssetId128& assetId, Object* templateObject);
    void sendCallToAll(const char* name, const BitStream& stream, uint8_t priority,
                       const NetAddress& excluded, const uint64_t* timeStamp, int32_t group);
    void sendCallToPlayer(const char* name, const PlayerRecord& player, const BitStream& stream,
                          int32_t group);
    void sendCallToPlayerId(const char* name, const BitStream& stream, int32_t playerId);
    void sendRemoteCall(const char* name, uint32_t mode, const BitStream& stream, const ReplicaId& id,
                        int32_t group);
    // Registers a script remote-procedure name with the peer (its calls reach the script-call handler).
    void registerScriptCallName(const char* name);
    // The same for the peer of every live manager.
    static void registerScriptCallNameEverywhere(const char* name);
    // The received side of a script call on a replica (the peer's handler for script names).
    void receiveScriptCall(const char* name, CallArguments* arguments);
    void replayBufferedCalls(const PlayerRecord& player);
    // Handlers of the engine's own procedures.
    void receiveSpawn(CallArguments* arguments);
    void receiveBatchRequest(CallArguments* arguments);
    void receiveBatchReply(CallArguments* arguments);
    void receiveDestroy(CallArguments* arguments);

    // ---- replica lists ----
    void linkReplica(ReplicationComponent& replica, bool synced);
    ListNode& getAllReplicas() { return allReplicas; }
    ListNode& getSyncedReplicas() { return syncedReplicas; }
    ListNode& getUnsyncedReplicas() { return unsyncedReplicas; }

    // ---- reports, gated by logDetail ----
    void reportInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void reportTrace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void reportError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // An informational line made whatever the detail level.
    void reportNotice(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // ---- fields (the design's names) ----
    bool dispatchReceived = true;
    float statePassRate = kDefaultStatePassRate;
    float lastSendTime = kLastSendTimeAtStart;
    NetworkRole role = kNetworkRoleNone;
    int32_t ownPlayerId = kNoPlayerId;
    // The script object set to receive the network's events: a collector handle that keeps it alive (0 for
    // none). The bindings take and free it; the runtime's shutdown drops any left.
    uint32_t scriptEventReceiver = 0;
    int32_t lastPlayerId = 0;
    int32_t replicaIdReserve = kDefaultReplicaIdReserve;
    UdpPeer* peer = nullptr;
    InboundMessage* currentPacket = nullptr;
    int32_t scenePrefix = 0;
    BitStream scratch;
    NetAddress serverAddress;
    String serverPassword;
    PeerId natTarget;
    DynamicArray<BufferedCall> bufferedCalls;
    ListNode syncedReplicas;
    ListNode unsyncedReplicas;
    ListNode allReplicas;
    DynamicArray<PlayerRecord> players;
    int32_t logDetail = 0;
    ReplicaIdAllocator replicaIds;
    uint32_t groupsSent = 0;
    bool natTraversalOn = false;
    NatTraversalClient natPlugin;
    NetAddress facilitatorAddress;
    bool multiHostPending = false;
    int64_t multiHostStart = 0;
    NetAddress previousFacilitators[2];
    BitVector playerIndexInUse;
    int32_t lastTestResult = -1;
    NetAddress testerAddress;
    int32_t serverConnectionLimit = 0;
    NetAddress relayAddress;
    bool useRelay = false;
    String relayPassword;
    int32_t relayAssignedPort = 0;
    std::map<AssetId128, ObjectReference> spawnTemplates;
    std::map<int32_t, AssetId128> templateAssetIds;
    ReachabilityTester* reachabilityTester = nullptr;
    PingWorker pingWorker;
    NetworkListingHost listingHost{*this};
    // The name of the remote call being handled (set around the peer's call handling).
    const char* currentCallName = nullptr;
    // Set when the script call being handled was refused as malformed (cut short, arguments that fit no
    // script's method); a server then disconnects the player who sent it.
    bool currentCallRefused = false;

private:
    bool startPeer(int32_t connections, int32_t port);
    int32_t connectShared(const char* host, int32_t remotePort, const char* password);
    void attachNatPlugin(bool on);
    void resolveServiceAddress(NetAddress& address, const char* defaultHost) const;
    void sendStatePass();
    void dispatchPacket(InboundMessage* packet);
    void rebuildTemplateAssetIds();
    ReachabilityTester& tester();
    void attachToSessionManager();
    void forgetReplicaPlayerState();

    // dispatch steps (NetworkMessages.cpp)
    void handleAcceptance(const NetAddress& sender);
    void handleDisconnection(uint8_t id, const NetAddress& sender);
    // fieldsOffset: the byte at which the join's fields start (after its id).
    void handleJoin(const NetAddress& relayed, uint32_t fieldsOffset);
    void handleWelcome();
    void handleRelayed();
    void handleRelayRegister();
    void handleRemoveBufferedCallsMessage();
    void disconnectRefusedCaller(const NetAddress& sender, const char* failure);
    void handleNatFailure(uint8_t id);
    void handleNatResult(uint8_t id, const NetAddress& sender);
    void handleIncomingConnection(const NetAddress& sender);
    void handleProbeReply(const NetAddress& sender);
    void removePlayer(const NetAddress& address);
    void joinFailed(uint8_t id, const char* what, const NetAddress& sender);
    bool sendScratch(const NetAddress& target);

    // remote-call steps (NetworkRemoteCalls.cpp)
    bool callThroughRelay(const char* name, const BitStream& stream, uint8_t relayIdByte,
                          const NetAddress& relayed, const uint64_t* timeStamp);
    void relayReceivedCall(const char* name, uint32_t mode, const BitStream& stream, const NetAddress& sender,
                           const ReplicaId& id, int32_t group, uint64_t timeStamp);
    void bufferCall(const char* name, const BitStream& stream, const ReplicaId& id, int32_t player,
                    int32_t group);
    Object* spawnFromPayload(BitStream& payload, const NetAddress& sender, double timeStamp);
};

Object* createNetworkManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 149 (its base first when missing).
void registerNetworkManagerClass();
// The manager of slot 13, or null.
NetworkManager* getNetworkManager();
// The quit's operation of the network managers of slots 13 and 14 (the frame's is
// updateNetworkManagerOfFrame, NetworkFrameUpdate.h); the program's start-up installs it in the shell's
// services.
void notifyNetworkManagerOfQuit(Object* manager);

} // namespace vireo
