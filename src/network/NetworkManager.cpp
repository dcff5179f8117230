/*
 * Runs the multiplayer session of a process as server or client on top of one UDP peer. A start or
 * connect method ends the old session, starts the peer and opens links; most return before the
 * link is up, and the outcome arrives as messages. Once a frame, update drains the peer's
 * messages, passes those from the master server to the session manager and the others to
 * handleMessage, then sends replica state when it is due. Remote calls arrive with only a peer
 * pointer, so a locked table leads from peer to manager. Session state is reset in one place,
 * disconnect.
 */
#include "network/NetworkManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "core/time/Clock.h"
#include "input/InputManager.h"
#include "network/NetworkManagers.h"
#include "network/ReachabilityTester.h"
#include "network/ReplicationComponent.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/RecordArrayTransfer.h"
#include "serialize/StringTransfers.h"
#include "world/TimeManager.h"
#include "world/components/EntityQueries.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/ManagerTable.h"

#include <cstdarg>
#include <ctime>
#include <mutex>
#include <sched.h>
#include <type_traits>

namespace vireo {

MessageIdentifier kNetEventServerStarted("networkServerStarted", kMessageDefaultFlags | kMessageScriptVisible,
                                         kMessageParameterInt);
MessageIdentifier kNetEventClientJoined("networkClientJoined", kMessageDefaultFlags | kMessageScriptVisible,
                                        kMessageParameterInt);
MessageIdentifier kNetEventJoinedServer("networkJoinedServer", kMessageDefaultFlags | kMessageScriptVisible);
MessageIdentifier kNetEventClientLeft("networkClientLeft", kMessageDefaultFlags | kMessageScriptVisible,
                                      kMessageParameterInt);
MessageIdentifier kNetEventSessionEnded("networkSessionEnded", kMessageDefaultFlags | kMessageScriptVisible,
                                        kMessageParameterInt);
MessageIdentifier kNetEventJoinFailed("networkJoinFailed", kMessageDefaultFlags | kMessageScriptVisible,
                                      kMessageParameterInt);

MessageIdentifier kNetListingConnectFailedMessage("networkListingConnectFailed",
                                                  kMessageDefaultFlags | kMessageScriptVisible,
                                                  kMessageParameterInt);
MessageIdentifier kNetListingLinkClosedMessage("networkListingLinkClosed",
                                               kMessageDefaultFlags | kMessageScriptVisible,
                                               kMessageParameterInt);
MessageIdentifier kNetListingResultMessage("networkListingResult",
                                           kMessageDefaultFlags | kMessageScriptVisible,
                                           kMessageParameterInt);

namespace {

// Peers of live managers, so that the engine's remote procedures find the manager they were called for.
struct NetworkPeerEntry {
    // Neither pointer is owned. The manager's constructor adds the entry and its destructor
    // removes it before the peer is destroyed, so a listed peer still exists.
    const UdpPeer* peer;
    NetworkManager* manager;
};
std::mutex g_networkPeerLock;
// Created by the first registration and deleted when the last peer is forgotten; null therefore
// means no live manager. Touch it only while holding g_networkPeerLock.
DynamicArray<NetworkPeerEntry>* g_networkPeers = nullptr;

void networkRegisterPeer(const UdpPeer* peer, NetworkManager* manager) {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    if (g_networkPeers == nullptr) {
        g_networkPeers = VIREO_NEW(DynamicArray<NetworkPeerEntry>, kMemLabelDefault, kMemLabelDefault);
    }
    g_networkPeers->push_back(NetworkPeerEntry{peer, manager});
}

void networkForgetPeer(const UdpPeer* peer) {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    if (g_networkPeers == nullptr) {
        return;
    }
    for (size_t i = 0; i < g_networkPeers->size(); ++i) {
        if ((*g_networkPeers)[i].peer == peer) {
            g_networkPeers->erase(i);
            break;
        }
    }
    // Dropping the empty table leaves nothing allocated after the last manager is gone; a later
    // registration creates it anew.
    if (g_networkPeers->empty()) {
        VIREO_DELETE(g_networkPeers, kMemLabelDefault);
        g_networkPeers = nullptr;
    }
}

// Gives null when the calling peer belongs to no registered manager; the four call handlers below
// then drop the call without a report.
NetworkManager* networkManagerOf(CallArguments* arguments) {
    return arguments != nullptr ? NetworkManager::fromPeer(arguments->peer) : nullptr;
}

void networkSpawnCall(CallArguments* arguments) {
    if (NetworkManager* manager = networkManagerOf(arguments)) {
        manager->receiveSpawn(arguments);
    }
}
void networkBatchRequestCall(CallArguments* arguments) {
    if (NetworkManager* manager = networkManagerOf(arguments)) {
        manager->receiveBatchRequest(arguments);
    }
}
void networkBatchReplyCall(CallArguments* arguments) {
    if (NetworkManager* manager = networkManagerOf(arguments)) {
        manager->receiveBatchReply(arguments);
    }
}
void networkDestroyCall(CallArguments* arguments) {
    if (NetworkManager* manager = networkManagerOf(arguments)) {
        manager->receiveDestroy(arguments);
    }
}

void networkBroadcast(const MessageIdentifier& message) {
    MessageData data;
    broadcastMessageToActiveEntities(message, &data);
}

void networkBroadcastInt(const MessageIdentifier& message, int32_t value) {
    MessageData data = MessageData::fromInt(kMessageParameterInt, value);
    broadcastMessageToActiveEntities(message, &data);
}

int64_t networkWallClockSeconds() {
    return int64_t(std::time(nullptr));
}

// Takes a va_list that the caller has started and must end. The list is consumed here once, so a
// caller cannot use it again without restarting it.
void networkReport(DiagnosticFlags flags, int32_t instanceId, const char* format, va_list args) {
    String text;
    formatStringArgs(text, format, args);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, flags, instanceId, 0);
}

} // namespace

void networkBroadcastEvent(const MessageIdentifier& message) {
    networkBroadcast(message);
}
void networkBroadcastEvent(const MessageIdentifier& message, int32_t value) {
    networkBroadcastInt(message, value);
}

String replicaIdText(const ReplicaId& id) {
    char text[kReplicaIdTextBytes];
    formatReplicaId(id, text, sizeof(text));
    return String(text);
}

// Compares word by word, the first difference deciding: {1, 2, 9, 9} comes before {1, 3, 0, 0}.
// Equality below is derived from this order, so the two cannot disagree.
bool AssetId128::operator<(const AssetId128& other) const {
    for (int i = 0; i < 4; ++i) {
        if (words[i] != other.words[i]) {
            return words[i] < other.words[i];
        }
    }
    return false;
}

bool AssetId128::operator==(const AssetId128& other) const {
    return !(*this < other) && !(other < *this);
}

// ---- reports ----

void NetworkManager::reportError(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    networkReport(kDiagnosticError, getInstanceId(), format, args);
    va_end(args);
}

void NetworkManager::reportNotice(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    networkReport(kDiagnosticLog, getInstanceId(), format, args);
    va_end(args);
}

// Needs a logDetail of at least 1 and reportTrace one of at least 2, while reportError and
// reportNotice are not filtered. The level is tested before the text is formatted, so a silenced
// report costs little.
void NetworkManager::reportInfo(const char* format, ...) const {
    if (logDetail < 1) {
        return;
    }
    va_list args;
    va_start(args, format);
    networkReport(kDiagnosticLog, getInstanceId(), format, args);
    va_end(args);
}

void NetworkManager::reportTrace(const char* format, ...) const {
    if (logDetail < 2) {
        return;
    }
    va_list args;
    va_start(args, format);
    networkReport(kDiagnosticLog, getInstanceId(), format, args);
    va_end(args);
}

// ---- construction ----

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), bufferedCalls(kMemLabelDefault), players(kMemLabelDefault) {
    // The list heads must be set up before the disconnect call below, which walks allReplicas
    // through forgetReplicaPlayerState; an unset head would send that walk through invalid links.
    syncedReplicas.initAsHead();
    unsyncedReplicas.initAsHead();
    allReplicas.initAsHead();
    peer = createUdpPeer();
    // Registered before the call names are added, so that a handler invoked for this peer can
    // already find its manager.
    networkRegisterPeer(peer, this);
    peer->addCallName(kSpawnCallName, networkSpawnCall);
    peer->addCallName(kBatchRequestCallName, networkBatchRequestCall);
    peer->addCallName(kBatchReplyCallName, networkBatchReplyCall);
    peer->addCallName(kDestroyCallName, networkDestroyCall);
    registerKnownScriptCallNames(*this);
    peer->setPeriodicPing(true);
    // Puts the session fields into their idle state by the same path that ends a session. It uses
    // the peer, so it cannot come before createUdpPeer.
    disconnect(0, true);
    // An address word of 0 means "not resolved yet": resolveServiceAddress fills it from the
    // default host at first use and keeps the port given here.
    facilitatorAddress = NetAddress(0u, kFacilitatorDefaultPort);
    testerAddress = NetAddress(0u, kTesterDefaultPort);
    relayAddress = NetAddress(0u, kRelayDefaultPort);
}

NetworkManager::~NetworkManager() {
    if (NetworkSessionManager* sessions = getNetworkSessionManager()) {
        // The session manager may hold a pointer to listingHost, a member of this object, and must
        // let go of it before the object disappears.
        sessions->setListingHost(nullptr);
    }
    if (natTraversalOn) {
        // The plugin is a member too and is detached while the peer still exists.
        peer->removePlugin(&natPlugin);
    }
    networkForgetPeer(peer);
    destroyUdpPeer(peer);
    peer = nullptr;
    VIREO_DELETE(reachabilityTester, kMemLabelDefault);
    reachabilityTester = nullptr;
    for (BufferedCall& call : bufferedCalls) {
        // The manager owns the streams of its buffered calls. Clearing the array alone would not
        // free them, which is why disconnect has the same loop.
        VIREO_DELETE(call.stream, kMemLabelDefault);
    }
    bufferedCalls.clear();
    // Replicas outlive no manager: they keep no pointer to a destroyed one.
    for (ListNode* list : {&syncedReplicas, &unsyncedReplicas, &allReplicas}) {
        while (!list->isEmptyList()) {
            list->next->unlink();
        }
    }
}

// The lock covers only the search. The returned pointer is not protected once this returns, so the
// caller relies on the manager staying alive during its call.
NetworkManager* NetworkManager::fromPeer(const UdpPeer* candidate) {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    if (g_networkPeers == nullptr || candidate == nullptr) {
        return nullptr;
    }
    for (const NetworkPeerEntry& entry : *g_networkPeers) {
        if (entry.peer == candidate) {
            return entry.manager;
        }
    }
    return nullptr;
}

void NetworkManager::registerScriptCallNameEverywhere(const char* name) {
    // The managers are copied first and called after the lock is released. The mutex is not
    // recursive, so a registration that came back to fromPeer while it was held would block
    // forever.
    DynamicArray<NetworkManager*> managers(kMemLabelTemp);
    {
        std::lock_guard<std::mutex> lock(g_networkPeerLock);
        if (g_networkPeers == nullptr) {
            return;
        }
        for (const NetworkPeerEntry& entry : *g_networkPeers) {
            managers.push_back(entry.manager);
        }
    }
    for (NetworkManager* manager : managers) {
        manager->registerScriptCallName(name);
    }
}

// ---- connections ----

bool NetworkManager::startPeer(int32_t connections, int32_t port) {
    // Checked before the casts to 16 bits, which would otherwise wrap silently: port 65536 would
    // become 0. Port 0 itself is accepted.
    if (connections < 1 || connections > 0xFFFF || port < 0 || port > 0xFFFF) {
        reportError("The network peer cannot start with %d connections on port %d", connections, port);
        return false;
    }
    SocketSpec descriptor;
    descriptor.port = uint16_t(port);
    if (!peer->startup(uint16_t(connections), 0, &descriptor, 1, kNormalThreadPriority)) {
        reportError("The network peer failed to start on port %d", port);
        return false;
    }
    return true;
}

void NetworkManager::attachNatPlugin(bool on) {
    // Adding and removing the plugin stay paired through this test, so calling with the current
    // setting does nothing.
    if (on == natTraversalOn) {
        return;
    }
    natTraversalOn = on;
    if (on) {
        peer->addPlugin(&natPlugin);
    } else {
        peer->removePlugin(&natPlugin);
    }
}

void NetworkManager::resolveServiceAddress(NetAddress& address, const char* defaultHost) const {
    if (address.address != 0) {
        return;
    }
    // Parsing goes into a copy, and only the address word is taken over at the end. A failed
    // look-up thus leaves the caller's word at 0, so the next use tries again, and the configured
    // port is kept in both cases.
    NetAddress resolved(0u, address.port);
    resolved.fromString(defaultHost);
    if (resolved.address == 0 || resolved.address == kUnassignedAddressWord) {
        reportError("The service host %s could not be resolved", defaultHost);
        return;
    }
    address.address = resolved.address;
}

int32_t NetworkManager::startServer(int32_t connections, int32_t listenPort, bool natTraversal) {
    // False keeps the join password and the secure-join setting, so a password set before the
    // server starts stays in force. The client paths pass true and drop both.
    disconnect(200, false);
    serverConnectionLimit = connections;
    attachNatPlugin(natTraversal);
    if (connections < 0) {
        reportError("A server cannot start with %d connections", connections);
        return kNetConnectPeerFailed;
    }
    // The two extra connections leave room for the links opened below, to the NAT facilitator and
    // the relay server, while the incoming limit stays at the requested number. As startPeer
    // accepts at most 65535, the largest server is 65533 connections.
    if (!startPeer(connections + 2, listenPort)) {
        return kNetConnectPeerFailed;
    }
    peer->setIncomingLimit(uint16_t(connections));
    ownPlayerId = kServerPlayerId;
    lastPlayerId = 0;
    groupsSent = kAllGroups;
    replicaIds.reset(kReplicaIdBatchSize, replicaIdReserve, kServerPlayerId, kNoPlayerId);
    // The server allocates a batch to its own player id and adds it directly, so it has replica
    // ids without a batch request. The reset comes first, because the batch must belong to the new
    // session's numbering.
    replicaIds.addOwnBatch(replicaIds.allocateBatch(kServerPlayerId));
    role = kNetworkRoleServer;
    reportInfo("Server started on port %d for %d connections", listenPort, connections);
    if (natTraversalOn && !peer->hasConnection(AddressOrId::fromAddress(facilitatorAddress), true, false)) {
        resolveServiceAddress(facilitatorAddress, kFacilitatorDefaultHost);
        if (!peer->connect(facilitatorAddress.toStringRotating(false), facilitatorAddress.port, nullptr, 0, 0,
                           kConnectAttempts, kConnectIntervalMilliseconds)) {
            // A failed facilitator or relay link is only reported: the peer is already running as
            // a server, and the method still answers kNetConnectStarted.
            reportError("Connecting to the NAT facilitator %s failed",
                        facilitatorAddress.toStringRotating(true));
        }
    }
    // The started event is broadcast here only without a relay. With one, the method returns after
    // asking for the relay link and sends no event itself.
    if (!useRelay) {
        networkBroadcastInt(kNetEventServerStarted, kServerPlayerId);
        return kNetConnectStarted;
    }
    resolveServiceAddress(relayAddress, kRelayDefaultHost);
    if (!peer->connect(relayAddress.toStringRotating(false), relayAddress.port,
                       reinterpret_cast<const uint8_t*>(relayPassword.c_str()),
                       uint32_t(relayPassword.size()), 0, kConnectAttempts, kConnectIntervalMilliseconds)) {
        reportError("Connecting to the relay server %s failed", relayAddress.toStringRotating(true));
    }
    return kNetConnectStarted;
}

// Expects a running peer; connect starts it first. Directly, the password goes out with the
// connection request. Through the relay, the request carries relayPassword instead, while the real
// server's address and password are kept in serverAddress and serverPassword.
int32_t NetworkManager::connectShared(const char* host, int32_t remotePort, const char* password) {
    attachNatPlugin(false);
    const char* text = password != nullptr ? password : "";
    if (useRelay) {
        resolveServiceAddress(relayAddress, kRelayDefaultHost);
        if (!peer->connect(relayAddress.toStringRotating(false), relayAddress.port,
                           reinterpret_cast<const uint8_t*>(relayPassword.c_str()),
                           uint32_t(relayPassword.size()), 0, kConnectAttempts,
                           kConnectIntervalMilliseconds)) {
            reportError("Connecting to the relay server %s failed", relayAddress.toStringRotating(true));
            return kNetConnectPeerFailed;
        }
        NetAddress target;
        target.fromString(host);
        target.port = uint16_t(remotePort);
        serverAddress = target;
        // An empty password leaves serverPassword as it was.
        if (text[0] != '\0') {
            serverPassword = text;
        }
        reportInfo("Connecting to %s through the relay server", serverAddress.toStringRotating(true));
    } else if (!peer->connect(host, uint16_t(remotePort), reinterpret_cast<const uint8_t*>(text),
                              uint32_t(std::strlen(text)), 0, kConnectAttempts,
                              kConnectIntervalMilliseconds)) {
        reportError("Connecting to %s:%d was refused", host, remotePort);
        return kNetConnectRefused;
    }
    reportInfo("Connecting to %s:%d", host, remotePort);
    return kNetConnectStarted;
}

int32_t NetworkManager::connect(const char* host, int32_t remotePort, int32_t localPort,
                                const char* password) {
    // Runs before the arguments are checked, so even a refused call has ended the previous
    // session.
    disconnect(200, true);
    if (host == nullptr || remotePort < 0 || remotePort > 0xFFFF) {
        reportError("A connection needs a host and a port from 0 to 65535");
        return kNetConnectRefused;
    }
    if (!startPeer(2, localPort)) {
        return kNetConnectPeerFailed;
    }
    return connectShared(host, remotePort, password);
}

int32_t NetworkManager::connectToHosts(const StringVector& hosts, int32_t remotePort, int32_t localPort,
                                       const char* password) {
    if (hosts.size() == 1) {
        return connect(hosts[0].c_str(), remotePort, localPort, password);
    }
    if (hosts.empty()) {
        reportError("A connection to several hosts was asked for with no host");
        return kNetConnectNoHost;
    }
    if (password != nullptr && password[0] != '\0') {
        // A probe carries no password, so it is kept here until one of the hosts has answered.
        serverPassword = password;
    }
    for (const String& host : hosts) {
        if (host.empty()) {
            continue;
        }
        // The first host that is not empty starts the peer; the following ones find it running and
        // share it.
        if (!peer->isRunning() && !startPeer(2, localPort)) {
            return kNetConnectPeerFailed;
        }
        peer->sendProbe(host.c_str(), uint16_t(remotePort), false);
        multiHostPending = true;
        // From here update measures the wait and broadcasts kNetEventJoinFailed if the attempt is
        // still pending after kMultiHostWaitSeconds.
        multiHostStart = networkWallClockSeconds();
    }
    return kNetConnectStarted;
}

int32_t NetworkManager::connectThroughNat(const PeerId& target, int32_t localPort, const char* password) {
    attachNatPlugin(true);
    // Must come before the password is stored below, since disconnect clears serverPassword.
    disconnect(200, true);
    if (!startPeer(2, localPort)) {
        return kNetConnectPeerFailed;
    }
    resolveServiceAddress(facilitatorAddress, kFacilitatorDefaultHost);
    if (!peer->connect(facilitatorAddress.toStringRotating(false), facilitatorAddress.port, nullptr, 0, 0,
                       kConnectAttempts, kConnectIntervalMilliseconds)) {
        reportError("Connecting to the NAT facilitator %s failed", facilitatorAddress.toStringRotating(true));
        return kNetConnectPeerFailed;
    }
    reportInfo("Connecting to %s through NAT traversal", target.toStringRotating());
    if (password != nullptr && password[0] != '\0') {
        serverPassword = password;
    }
    // Only the link to the facilitator is requested here; the target is remembered for the
    // traversal that needs that link.
    natTarget = target;
    return kNetConnectStarted;
}

void NetworkManager::forgetReplicaPlayerState() {
    // The list is circular and allReplicas is its head, not a replica, so the walk ends on
    // returning to it and an empty list runs no step.
    for (ListNode* node = allReplicas.next; node != &allReplicas; node = node->next) {
        ReplicationComponent* replica = ReplicationComponent::fromAllLink(node);
        replica->forgetPlayers();
    }
}

// Ends a session and restores the idle state; the constructor, every new server and the client
// paths rely on it. It may be called with no session running, in which case no event is sent. A
// negative blocking time counts as 0. resetPeer also clears the join password and secure join.
void NetworkManager::disconnect(int32_t blockMilliseconds, bool resetPeer) {
    if (NetworkSessionManager* sessions = getNetworkSessionManager()) {
        // The listing is withdrawn before the peer is shut down, while the session data still
        // stands.
        sessions->withdrawServer();
        sessions->shutdownOwnPeer();
    }
    peer->shutdown(uint32_t(blockMilliseconds < 0 ? 0 : blockMilliseconds), 0, kPriorityLow);
    // Tested before role is cleared below; moved after it, the event would never be sent. Script
    // receivers still find the role and the player list of the session that is ending.
    if (role == kNetworkRoleServer || role == kNetworkRoleClient) {
        networkBroadcastInt(kNetEventSessionEnded, kMsgGoodbye);
    }
    if (resetPeer) {
        peer->disableSecureJoin();
        peer->setJoinPassword(nullptr, 0);
    }
    players.clear();
    role = kNetworkRoleNone;
    // A session may have ended while reception was paused. Without this, update would take no
    // message in the next one.
    dispatchReceived = true;
    groupsSent = 0;
    scenePrefix = 0;
    for (BufferedCall& call : bufferedCalls) {
        VIREO_DELETE(call.stream, kMemLabelDefault);
    }
    bufferedCalls.clear();
    serverAddress = NetAddress();
    serverPassword.clear();
    multiHostPending = false;
    lastSendTime = kLastSendTimeAtStart;
    lastPlayerId = 0;
    ownPlayerId = kNoPlayerId;
    playerIndexInUse = BitVector();
    forgetReplicaPlayerState();
}

// Only asks the peer to close the link; the player's record is not removed here.
void NetworkManager::closePlayerLink(int32_t playerId, bool sendNotification) {
    const PlayerRecord* player = findPlayer(playerId);
    if (player == nullptr) {
        reportError("No player %d to close the connection to", playerId);
        return;
    }
    peer->disconnect(AddressOrId::fromAddress(player->address), sendNotification, 0, kPriorityLow);
}

void NetworkManager::cleanupAtQuit() {
    InputManager* input = getInputManager();
    // A quit that is not allowed must leave the session running, so nothing is touched until the
    // input manager permits it.
    if (input == nullptr || !input->quitAllowed) {
        return;
    }
    disconnect(kQuitFlushMilliseconds, true);
    replicaIdReserve = kDefaultReplicaIdReserve;
    replicaIds.setReserve(replicaIdReserve);
    attachNatPlugin(false);
    facilitatorAddress = NetAddress(0u, kFacilitatorDefaultPort);
    testerAddress = NetAddress(0u, kTesterDefaultPort);
    serverConnectionLimit = 0;
    VIREO_DELETE(reachabilityTester, kMemLabelDefault);
    reachabilityTester = nullptr;
    // -1 stands for "no result", so a later runReachabilityTest starts a test instead of returning
    // an old answer.
    lastTestResult = -1;
    pingWorker.waitForExit();
    relayAddress = NetAddress(0u, kRelayDefaultPort);
    useRelay = false;
    relayPassword.clear();
}

// ---- pings, connection tests and the session manager ----

void NetworkManager::startPing(PingRequest* request) {
    if (request != nullptr) {
        pingWorker.startPing(request);
    }
}

// The tester is created at first use, and the default host is looked up only then. The log detail
// is passed on at each call because it may have changed since.
ReachabilityTester& NetworkManager::tester() {
    if (reachabilityTester == nullptr) {
        reachabilityTester = VIREO_NEW(ReachabilityTester, kMemLabelDefault);
        resolveServiceAddress(testerAddress, kTesterDefaultHost);
        reachabilityTester->setServiceAddress(testerAddress);
    }
    reachabilityTester->setLogDetail(logDetail);
    return *reachabilityTester;
}

// Answers from the stored result unless there is none or force is set. While a tester exists,
// update refreshes that result every frame from poll, so repeated calls can follow a test without
// restarting it.
int32_t NetworkManager::runReachabilityTest(bool natTest, bool force) {
    if (lastTestResult != -1 && !force) {
        return lastTestResult;
    }
    lastTestResult = tester().test(natTest, hasServerRole());
    return lastTestResult;
}

void NetworkManager::setTesterAddress(const char* address, int32_t port) {
    NetAddress parsed(0u, uint16_t(port));
    if (address != nullptr && address[0] != '\0') {
        parsed.fromString(address);
        // Set again after parsing, so that the port argument wins over anything fromString leaves
        // there.
        parsed.port = uint16_t(port);
    }
    testerAddress = parsed;
    tester().setServiceAddress(testerAddress);
    // The stored result belongs to the former address and must not answer for the new one.
    lastTestResult = -1;
}

void NetworkManager::attachToSessionManager() {
    if (NetworkSessionManager* sessions = getNetworkSessionManager()) {
        sessions->setListingHost(&listingHost);
    }
}

UdpPeer* NetworkListingHost::getListingPeer() {
    return manager.getPeer();
}
bool NetworkListingHost::hasServerRole() const {
    return manager.hasServerRole();
}
int32_t NetworkListingHost::getPlayerCount() const {
    return manager.getConnectionCount();
}
int32_t NetworkListingHost::getServerConnectionLimit() const {
    return manager.serverConnectionLimit;
}
bool NetworkListingHost::isNatTraversalOn() const {
    return manager.getNatTraversal();
}
uint16_t NetworkListingHost::getOwnPort() const {
    return uint16_t(manager.getOwnPort());
}
bool NetworkListingHost::hasIncomingPassword() const {
    return manager.hasJoinPassword();
}
void NetworkListingHost::moveFacilitator(const NetAddress& facilitator, const NetAddress& oldMaster) {
    manager.setFacilitatorAddress(facilitator);
    // Keeps the two latest addresses, newest first: with {A, B} stored, moving away from C gives
    // {C, A}. The older entry must be shifted before slot 0 is overwritten.
    manager.previousFacilitators[1] = manager.previousFacilitators[0];
    manager.previousFacilitators[0] = oldMaster;
}
void NetworkListingHost::broadcastListingEvent(ListingEvent event, int32_t code) {
    // Any event other than the two named ones is broadcast as a listing result.
    const MessageIdentifier& message = event == kNetEventListingConnectFailed
                                           ? kNetListingConnectFailedMessage
                                       : event == kNetEventListingLinkClosed ? kNetListingLinkClosedMessage
                                                                             : kNetListingResultMessage;
    networkBroadcastInt(message, code);
}
int32_t NetworkListingHost::getLogDetail() const {
    return manager.logDetail;
}

// ---- the update ----

void NetworkManager::dispatchPacket(InboundMessage* packet) {
    uint8_t id = packet->length > 0 ? packet->data[0] : 0;
    // In a time-stamped message the real id is at index 9, after the prefix byte and eight more.
    // With 9 bytes or fewer there is no such byte, and the prefix itself is passed on as the id.
    if (id == kMsgTimePrefix && packet->length > 9) {
        id = packet->data[9];
    }
    if (packet->length > 0) {
        // Only the id is handed over; the message itself is in currentPacket, which update keeps
        // set until this returns. An empty message is dropped.
        handleMessage(id);
    }
}

void NetworkManager::update() {
    // While dispatchReceived is false nothing is taken from the peer, so messages wait there. The
    // flag is read again after each message because a handler may change it.
    currentPacket = dispatchReceived ? peer->nextMessage() : nullptr;
    if (multiHostPending && networkWallClockSeconds() - multiHostStart > kMultiHostWaitSeconds) {
        multiHostPending = false;
        reportError("No host answered the connection attempt");
        networkBroadcastInt(kNetEventJoinFailed, kNetJoinFailedNoHostAnswered);
    }
    if (reachabilityTester != nullptr) {
        lastTestResult = reachabilityTester->poll(uint16_t(getOwnPort()));
    }
    pingWorker.update();
    // Repeated every frame, so a session manager that appears after this manager still receives
    // the listing host.
    attachToSessionManager();
    NetworkSessionManager* sessions = getNetworkSessionManager();
    while (currentPacket != nullptr) {
        // Messages from the master server's address belong to the session manager, although they
        // arrive through the shared peer. Both branches lead to the release below, which gives
        // each message back to the peer exactly once.
        if (sessions != nullptr && currentPacket->sender.equals(sessions->getMasterAddress())) {
            sessions->handleMessage(*currentPacket);
        } else {
            dispatchPacket(currentPacket);
        }
        peer->releaseInboundMessage(currentPacket);
        currentPacket = dispatchReceived ? peer->nextMessage() : nullptr;
    }
    currentPacket = nullptr;
    // Tested after the messages, since handling one may have shut the peer down; no state is sent
    // then.
    if (!peer->isRunning()) {
        return;
    }
    sendStatePass();
    sched_yield();
}

void NetworkManager::sendStatePass() {
    const TimeManager* time = getTimeManager();
    const float now = time != nullptr ? float(time->getRealtimeSinceStartup()) : float(getRealtimeSeconds());
    // At a statePassRate of 20 the interval is 0.05 seconds: after a pass at 10.00 the next one
    // runs in the first frame later than 10.05. A rate of 0 makes the interval infinite and sends
    // nothing. Without players the time is not recorded, so the first player does not have to wait
    // for a new interval.
    if (!(1.0f / statePassRate + lastSendTime < now) || players.empty()) {
        return;
    }
    const NetAddress own = getOwnBoundAddress();
    // Sending may destroy nothing, but the walk takes the next link first all the same.
    for (ListNode* node = syncedReplicas.next; node != &syncedReplicas;) {
        ListNode* next = node->next;
        ReplicationComponent* replica = ReplicationComponent::fromListLink(node);
        node = next;
        // Each group is one bit of groupsSent: group 3 is tested with 8, and if that bit is clear
        // its replicas are skipped.
        if ((groupsSent & (1u << replica->group)) == 0) {
            continue;
        }
        // The server sends the state of every replica in an enabled group, handing over the
        // owner's address. A client sends only the replicas it owns itself, and only to the
        // server.
        if (role == kNetworkRoleServer) {
            replica->sendState(replica->ownerAddress, true);
        } else if (role == kNetworkRoleClient && replica->ownerAddress.equals(own)) {
            replica->sendState(serverAddress, false);
        }
    }
    // Set to the current time and not advanced by one interval, so a long frame is followed by one
    // pass and not by a burst to catch up.
    lastSendTime = now;
}

// ---- stored form ----

namespace {

// One stored spawn template: the asset id's four words, then the template.
struct NetworkTemplateEntry {
    // The words are stored one by one under fixed names. These names and their order are part of
    // the stored form, so changing them would stop existing data from being read.
    uint32_t words[4] = {};
    ObjectReference value;

    template <typename Kind> void transfer(Kind& kind) {
        kind.transfer(words[0], "word0");
        kind.transfer(words[1], "word1");
        kind.transfer(words[2], "word2");
        kind.transfer(words[3], "word3");
        transferObjectReferenceField(kind, value, "second", "ObjectReference<Object>");
    }
};
// The smallest stored size of an entry, against which a stored count is checked.
constexpr uint32_t kNetworkTemplateEntryBytes = 4 * 4 + kStoredObjectReferenceBytes;
constexpr char kNetworkTemplateEntryTypeName[] = "pair";

} // namespace

template <typename Kind> void NetworkManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    kind.transfer(logDetail, "logDetail");
    kind.transfer(statePassRate, "statePassRate");
    // The map is copied into an array of entries for each kind of transfer. A writer stores that
    // array, while a reader replaces its contents, from which the map is built again below.
    DynamicArray<NetworkTemplateEntry> entries(kMemLabelTemp);
    for (const auto& [assetId, reference] : spawnTemplates) {
        NetworkTemplateEntry entry;
        std::memcpy(entry.words, assetId.words, sizeof(entry.words));
        entry.value = reference;
        entries.push_back(entry);
    }
    transferRecordArrayField(kind, entries, "spawnTemplates", kNetworkTemplateEntryTypeName,
                             kNetworkTemplateEntryBytes);
    // Reading and remapping change the entries: they become the map again.
    if constexpr (!std::is_same_v<Kind, TypeTreeBuilder> && !std::is_same_v<Kind, StreamWriter>) {
        spawnTemplates.clear();
        for (const NetworkTemplateEntry& entry : entries) {
            AssetId128 assetId;
            std::memcpy(assetId.words, entry.words, sizeof(assetId.words));
            // If the stored data holds an asset id twice, the later entry wins.
            spawnTemplates[assetId] = entry.value;
        }
        // The reverse map is keyed by instance id, and reading or remapping can change those, so
        // it has to be rebuilt along with the templates.
        rebuildTemplateAssetIds();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NetworkManager, NetworkManager::kClassName);

void NetworkManager::addSpawnTemplate(const AssetId128& assetId, Object* templateObject) {
    ObjectReference reference;
    // A null template is stored as instance id 0, and an existing entry for the asset id is
    // replaced.
    reference.instanceId = templateObject != nullptr ? templateObject->getInstanceId() : 0;
    spawnTemplates[assetId] = reference;
    rebuildTemplateAssetIds();
}

void NetworkManager::rebuildTemplateAssetIds() {
    templateAssetIds.clear();
    for (const auto& [assetId, reference] : spawnTemplates) {
        // Each instance id keeps one asset id: where two assets share a template, the one visited
        // last remains.
        templateAssetIds[reference.instanceId] = assetId;
    }
}

// ---- class set-up ----

Object* createNetworkManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NetworkManager, label, label, mode);
}

void registerNetworkManagerClass() {
    // The base class record must exist before a class that names it as its parent is added, so it
    // is registered here if that has not happened yet.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NetworkManager::kClassId, GlobalManager::kClassId, NetworkManager::kClassName,
                   static_cast<int32_t>(sizeof(NetworkManager)), createNetworkManagerObject, false);
}

NetworkManager* getNetworkManager() {
    Object* manager = getManagerFromTable(kManagerSlotNetwork);
    // The class id is checked before the cast, so a slot holding some other object gives null,
    // just like an empty slot.
    return manager != nullptr && manager->getClassId() == NetworkManager::kClassId
               ? static_cast<NetworkManager*>(manager)
               : nullptr;
}

void notifyNetworkManagerOfQuit(Object* manager) {
    if (manager != nullptr && manager->getClassId() == NetworkManager::kClassId) {
        static_cast<NetworkManager*>(manager)->cleanupAtQuit();
    }
}

} // namespace vireo
