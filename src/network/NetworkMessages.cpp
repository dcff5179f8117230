// The dispatch of the messages the peer hands to the network manager: the peer library's connection
// messages and the engine's own (the join exchange, buffered-call removal, replicated state and the
// relay-server protocol). Every length and count read from a packet is checked against the bytes present
// before it is used.
#include "network/NetworkEngineMessages.h"
#include "network/NetworkManager.h"
#include "network/ReachabilityTester.h"
#include "network/ReplicationComponent.h"
#include "network/peer/UdpPeer.h"

#include <cstring>

namespace vireo {

// The value sent with an event depends on the event: a player id when a client joins or leaves or
// a server starts, and the id of the causing message when a join fails or a session ends.
void networkBroadcastEvent(const MessageIdentifier& message);
void networkBroadcastEvent(const MessageIdentifier& message, int32_t value);

// ---- message readers shared with the fuzz target ----

bool readWelcomeMessage(BitStream& stream, WelcomeMessage& out) {
    // The result is reset so that nothing from an earlier read survives. After a failure some
    // fields may already be filled, so callers test the return value before they use any of them.
    out = WelcomeMessage();
    uint8_t id = 0;
    uint32_t ignored = 0;
    // The fields come in the order in which handleJoin writes them. The chain stops at the first
    // one that is missing, so a truncated packet never reaches the range checks below.
    if (!stream.takeBits(&id, 8, true) || id != kEngineMsgWelcome || !stream.takeValue(&ignored) ||
        !stream.takeValue(&out.serverPlayerId) || !stream.takeValue(&out.ownPlayerId) ||
        !stream.takeValue(&out.batchSize) || !stream.takeValue(&out.batchCount)) {
        out.error = "the welcome message is cut short";
        return false;
    }
    // handleWelcome casts the batch size to a signed number before it resets the replica ids, so
    // the bound is applied here while the value is still unsigned.
    if (out.batchSize == 0 || out.batchSize > uint32_t(kReplicaIdLargestAllocatedNumber)) {
        out.error = "the welcome's batch size is outside 1 to the largest replica number";
        return false;
    }
    // Each batch number takes 32 bits, so a count of 3 needs 96 unread bits. The product is formed
    // in 64 bits because in 32 bits a count of 0x08000000 would wrap to 0 and pass the comparison.
    if (out.batchCount > kMostWelcomeBatches || uint64_t(out.batchCount) * 32 > stream.unreadBits()) {
        out.error = "the welcome names more batches than it carries or may carry";
        return false;
    }
    // The stream now stands at the first batch number, and handleWelcome goes on reading from
    // there.
    return true;
}

// Finds where the wrapped message begins and where its id lies. The two offsets are equal unless
// the inner message starts with a time prefix: then innerOffset stays at the prefix, for readers
// that want the stamp too, while innerIdOffset points past the stamp.
bool readRelayedHeader(const uint8_t* data, uint32_t length, RelayedHeader& out) {
    out = RelayedHeader();
    // The id byte and the 48-bit address of the original sender, then at least the inner id.
    if (data == nullptr || length < kRelayedInnerOffset + 1) {
        return false;
    }
    BitStream stream(data, length, false);
    stream.skipBits(8);
    if (!out.origin.transferIn(stream)) {
        return false;
    }
    out.innerOffset = kRelayedInnerOffset;
    out.innerIdOffset = kRelayedInnerOffset;
    // The inner message begins with the prefix and its stamp, so the real id lies further on. The
    // length is tested again because the first check covered only the byte at the nearer offset.
    if (data[kRelayedInnerOffset] == kMsgTimePrefix) {
        if (length < kRelayedStampedInnerOffset + 1) {
            return false;
        }
        out.innerIdOffset = kRelayedStampedInnerOffset;
    }
    out.innerId = data[out.innerIdOffset];
    return true;
}

// Reads the fields that removeBufferedCalls writes on a client, in the same order. The caller must
// ignore the output when this returns false, since the leading fields may already be set.
bool readRemoveBufferedCallsMessage(BitStream& stream, RemoveBufferedCallsMessage& out) {
    out = RemoveBufferedCallsMessage();
    uint8_t id = 0;
    return stream.takeBits(&id, 8, true) && stream.takeValue(&out.playerId) &&
           readReplicaId(stream, &out.replicaId) && stream.takeValue(&out.groupMask);
}

// ---- the dispatch ----

// A player whose remote call could not be read or fit nothing it may call is sending malformed or hostile
// calls: a server ends its connection (with a notification) rather than go on reading them.
void NetworkManager::disconnectRefusedCaller(const NetAddress& sender, const char* failure) {
    // Only a server drops a caller. On other processes the sender may be the server itself, and a
    // bad call from it does not end the session here.
    if (role != kNetworkRoleServer) {
        return;
    }
    // An address without a player record has no player link to close, and the server's own record
    // must never lead to closing its own link.
    const PlayerRecord* player = findPlayerByAddress(sender);
    if (player == nullptr || player->id == ownPlayerId) {
        return;
    }
    reportError("Player %d at %s is disconnected: its remote call was refused (%s)", player->id,
                sender.toStringRotating(true), failure != nullptr ? failure : "its arguments fit no call");
    closePlayerLink(player->id, true);
}

// The message id travels with the event, so receivers can tell a full server from a refused
// password or a blocked address.
void NetworkManager::joinFailed(uint8_t id, const char* what, const NetAddress& sender) {
    reportError("%s (%s)", what, sender.toStringRotating(true));
    networkBroadcastEvent(kNetEventJoinFailed, id);
}

// Sends what the caller has just built in scratch. That stream is shared by many handlers, so it
// has to be cleared and filled right before this call. True means that the peer queued the
// message, not that it arrived.
bool NetworkManager::sendScratch(const NetAddress& target) {
    return peer->queueSendStream(scratch, kPriorityHigh, kGuaranteedInOrder, 0,
                                 AddressOrId::fromAddress(target), false) != 0;
}

// Routes one message by its id. The handlers take the bytes from currentPacket rather than from a
// parameter, so it must stay set until this returns; without a packet the id is ignored.
void NetworkManager::handleMessage(uint8_t id) {
    InboundMessage* packet = currentPacket;
    if (packet == nullptr) {
        return;
    }
    // The address is copied because it is still needed after handlers that run remote calls and
    // event receivers.
    const NetAddress sender = packet->sender;
    switch (id) {
    case kMsgDiscover:
        return;
    case kMsgRemoteCall: {
        // The name is looked up before the call runs because networkScriptCall reads it from
        // currentCallName to learn which script call it serves. The length is given in bits here
        // but in bytes to handleRemoteCall.
        currentCallName = peer->getRemoteCallName(packet->data, packet->length * 8, sender);
        // receiveScriptCall raises this flag while handleRemoteCall runs, so it is cleared before
        // the call and again after the test. A refusal left over from one call would otherwise
        // disconnect the sender of the next.
        currentCallRefused = false;
        const char* failure = peer->handleRemoteCall(packet->data, packet->length, sender);
        currentCallName = nullptr;
        if (failure != nullptr) {
            reportError("A remote call from %s failed: %s", sender.toStringRotating(true), failure);
        }
        // A call can fail in two ways: the peer could not dispatch it and gives a text, or it was
        // dispatched and then refused by receiveScriptCall, in which case failure is null and
        // disconnectRefusedCaller uses its own wording.
        if (failure != nullptr || currentCallRefused) {
            disconnectRefusedCaller(sender, failure);
        }
        currentCallRefused = false;
        return;
    }
    case kMsgJoinAccepted:
        handleAcceptance(sender);
        return;
    case kMsgJoinFailed:
        joinFailed(id, "The connection attempt failed", sender);
        return;
    case kMsgDuplicateJoin:
        joinFailed(id, "Already connected", sender);
        return;
    case kMsgJoinConfirm:
        handleIncomingConnection(sender);
        return;
    case kMsgServerFull:
        joinFailed(id, "The server is full", sender);
        return;
    case kMsgGoodbye:
    case kMsgLinkTimedOut:
        handleDisconnection(id, sender);
        return;
    case kMsgAcceptorKeyDiffers:
        joinFailed(id, "The server's public key differs from the expected one", sender);
        return;
    case kMsgAddressBlocked:
        joinFailed(id, "This address is banned by the server", sender);
        return;
    case kMsgJoinPasswordRejected:
        // The relay server and the game server answer a wrong password with the same message, so
        // the sender's address decides which of them is named.
        joinFailed(id,
                   sender.equals(relayAddress) ? "The relay server refused its password"
                                               : "The server refused the password",
                   sender);
        return;
    case kMsgTampered:
        reportError("A message from %s was tampered with", sender.toStringRotating(true));
        return;
    case kMsgDiscoverReply:
        handleProbeReply(sender);
        return;
    case kMsgTraversalTargetUnknown:
    case kMsgTraversalAbandoned:
        handleNatFailure(id);
        return;
    case kMsgTraversalFailed:
    case kMsgTraversalSucceeded:
        handleNatResult(id, sender);
        return;
    case kEngineMsgStateUpdate:
    case kEngineMsgStateInitial:
        // handleStateMessage takes its input from scratch, so the packet is placed there first.
        // The relayed path in handleRelayed does the same but also moves the read position past
        // the wrapper.
        scratch.clear();
        scratch.appendBytes(packet->data, packet->length);
        handleStateMessage(sender);
        return;
    case kEngineMsgWelcome:
        handleWelcome();
        return;
    case kEngineMsgRemoveBufferedCalls:
        handleRemoveBufferedCallsMessage();
        return;
    case kEngineMsgHello:
        // The default address marks a direct join, and the fields start at byte 1, right after the
        // id.
        handleJoin(NetAddress(), 1);
        return;
    case kEngineMsgRelayed:
        handleRelayed();
        return;
    case kEngineMsgRelayRegister:
        handleRelayRegister();
        return;
    default:
        reportError("A network message of unknown id %u came from %s", id, sender.toStringRotating(true));
        return;
    }
}

// A connection alone makes nobody a player: on a server the record is created by handleJoin once
// the hello message arrives, so here it is only reported.
void NetworkManager::handleIncomingConnection(const NetAddress& sender) {
    // A connection from the tester proves that this process can be reached from outside. It
    // finishes the running test and returns before the role is looked at, so a process that is not
    // a server does not close it as a stray connection.
    if (sender.equals(testerAddress)) {
        if (reachabilityTester != nullptr) {
            lastTestResult = kReachabilityReached;
            reachabilityTester->finishWith(kReachabilityReached);
        }
        return;
    }
    if (role == kNetworkRoleServer) {
        reportInfo("A new connection from %s", sender.toStringRotating(true));
        return;
    }
    peer->disconnect(AddressOrId::fromAddress(sender), true, 0, kPriorityLow);
    reportError("A connection from %s was closed: this process is not a server",
                sender.toStringRotating(true));
}

void NetworkManager::handleProbeReply(const NetAddress& sender) {
    reportNotice("A probe reply came from %s", sender.toStringRotating(true));
    if (!multiHostPending) {
        return;
    }
    // Cleared before connecting, so that when several hosts answer the probe only the first reply
    // starts a connection.
    multiHostPending = false;
    // The copy keeps the characters valid during the call, even if connectShared assigns
    // serverPassword anew.
    const String password = serverPassword;
    connectShared(sender.toStringRotating(false), sender.port, password.c_str());
}

void NetworkManager::handleNatFailure(uint8_t id) {
    BitStream stream(currentPacket->data, currentPacket->length, false);
    stream.skipBits(8);
    PeerId target;
    // The target id follows the message id. It is used only for the report, so a packet too short
    // to hold it still leads to the failure event.
    const bool haveTarget = target.transferIn(stream);
    if (id == kMsgTraversalTargetUnknown) {
        reportError("NAT traversal failed: %s is not connected to the facilitator",
                    haveTarget ? target.toStringRotating() : "an unknown peer");
    } else {
        reportError("NAT traversal failed: the target did not answer");
    }
    networkBroadcastEvent(kNetEventJoinFailed, id);
}

void NetworkManager::handleNatResult(uint8_t id, const NetAddress& sender) {
    // The byte after the id tells which side asked for the path. A packet with no such byte counts
    // as not the initiator, and the length test keeps the read inside the packet.
    const bool initiator = currentPacket->length > 1 && currentPacket->data[1] != 0;
    if (id == kMsgTraversalFailed) {
        if (initiator) {
            reportError("NAT traversal to the server failed");
            networkBroadcastEvent(kNetEventJoinFailed, id);
        } else {
            reportError("A NAT traversal asked by %s failed", sender.toStringRotating(true));
        }
        return;
    }
    reportInfo("NAT traversal with %s succeeded", sender.toStringRotating(true));
    // Only the initiator connects; the other side has nothing to do but wait for that connection.
    if (!initiator) {
        return;
    }
    // From here on the address reached through the traversal stands for the server. When that
    // connection is accepted, handleAcceptance sends the hello to it.
    serverAddress = sender;
    if (!peer->connect(sender.toStringRotating(false), sender.port,
                       reinterpret_cast<const uint8_t*>(serverPassword.c_str()),
                       uint32_t(serverPassword.size()), 0, kConnectAttempts, kConnectIntervalMilliseconds)) {
        reportError("Connecting to %s after NAT traversal failed", sender.toStringRotating(true));
    }
}

// An acceptance means different things depending on who accepted. The facilitator and the relay
// server are told apart by address before the sender is taken for a game server, because the last
// part sends a join greeting that is meant only for a server or for a relay that leads to one.
void NetworkManager::handleAcceptance(const NetAddress& sender) {
    const bool fromFacilitator = sender.equals(facilitatorAddress);
    if (natTraversalOn && fromFacilitator && role != kNetworkRoleServer) {
        reportInfo("Connected to the facilitator %s; opening a path to %s", sender.toStringRotating(true),
                   natTarget.toStringRotating());
        // The link to the facilitator is only a means: the traversal result arrives later and is
        // handled by handleNatResult, which makes the real connection.
        natPlugin.requestTraversal(natTarget, facilitatorAddress);
        return;
    }
    if (fromFacilitator && role == kNetworkRoleServer) {
        reportInfo("Connected to the facilitator %s", sender.toStringRotating(true));
        return;
    }
    if (sender.equals(relayAddress) && role == kNetworkRoleServer) {
        if (!useRelay) {
            reportError("The relay server %s accepted a connection that was not asked for",
                        sender.toStringRotating(true));
            return;
        }
        scratch.clear();
        writeEngineMessageId(scratch, kEngineMsgRelayRegister);
        scratch.appendValue(uint32_t(1));
        if (!sendScratch(sender)) {
            reportError("Registering with the relay server failed");
        }
        reportInfo("Registering with the relay server %s", sender.toStringRotating(true));
        return;
    }
    scratch.clear();
    if (useRelay) {
        writeEngineMessageId(scratch, kEngineMsgRelayConnect);
        scratch.appendValue(uint32_t(1));
        // With a relay, serverAddress still names the wanted game server and is sent to the relay,
        // so it must not be overwritten with the sender here. handleWelcome replaces it once the
        // join has succeeded.
        serverAddress.transferOut(scratch);
        // The flag tells the reader whether a length and the password bytes follow; with an empty
        // password the zero flag is all that is sent.
        scratch.appendFlag(!serverPassword.empty());
        if (!serverPassword.empty()) {
            scratch.appendValue(uint32_t(serverPassword.size()));
            scratch.appendBytes(serverPassword.c_str(), uint32_t(serverPassword.size()));
        }
        scratch.appendFlag(natTraversalOn);
        scratch.appendValue(uint32_t(1));
        reportInfo("Asking the relay server for %s", serverAddress.toStringRotating(true));
    } else {
        // The address that accepted becomes the server's address, which handleWelcome later
        // compares with the sender of the welcome.
        serverAddress = sender;
        writeEngineMessageId(scratch, kEngineMsgHello);
        scratch.appendValue(uint32_t(1));
    }
    if (!sendScratch(sender)) {
        reportError("Greeting the server %s failed", sender.toStringRotating(true));
    }
    reportInfo("Accepted by %s", sender.toStringRotating(true));
}

// The helper peers are tested before the player logic. Otherwise a tester, facilitator or relay
// that closes its link would be looked up as a player on a server, or would end the session on a
// client.
void NetworkManager::handleDisconnection(uint8_t id, const NetAddress& sender) {
    // A facilitator that this server used before may close its link at any time. That is expected
    // and must neither start a reconnection nor remove a player.
    if (role == kNetworkRoleServer &&
        (sender.equals(previousFacilitators[0]) || sender.equals(previousFacilitators[1]))) {
        return;
    }
    if (sender.equals(testerAddress)) {
        return;
    }
    if (sender.equals(facilitatorAddress) && role == kNetworkRoleServer) {
        if (peer->connect(sender.toStringRotating(false), sender.port, nullptr, 0, 0, kConnectAttempts,
                          kConnectIntervalMilliseconds)) {
            reportNotice("Reconnecting to the facilitator %s", sender.toStringRotating(true));
        } else {
            reportError("Reconnecting to the facilitator %s failed", sender.toStringRotating(true));
        }
        return;
    }
    if (sender.equals(relayAddress)) {
        reportTrace("The relay server's connection ended (%u)", id);
        if (role == kNetworkRoleClient) {
            networkBroadcastEvent(kNetEventSessionEnded, id);
        }
        return;
    }
    if (role == kNetworkRoleServer) {
        reportInfo("Player %d at %s left", playerIdOfAddress(sender), sender.toStringRotating(true));
        removePlayer(sender);
        return;
    }
    if (role == kNetworkRoleClient) {
        reportNotice("The connection to the server ended (%u)", id);
        // The event goes out before the role and the player list are reset, so its receivers still
        // see the state of a client with its server.
        networkBroadcastEvent(kNetEventSessionEnded, id);
        role = kNetworkRoleNone;
        players.clear();
    }
}

void NetworkManager::removePlayer(const NetAddress& address) {
    for (size_t i = 0; i < players.size(); ++i) {
        if (!players[i].address.equals(address)) {
            continue;
        }
        // The mark is set before the event is sent because sendCallToAll skips marked players:
        // calls made by the event's receivers do not go to the one who left.
        players[i].disconnected = true;
        // The id is kept apart from the record, since the receivers may erase or move the record.
        const int32_t id = players[i].id;
        networkBroadcastEvent(kNetEventClientLeft, id);
        // A receiver of the event may have changed the list: find the record again.
        for (size_t j = 0; j < players.size(); ++j) {
            if (players[j].id == id) {
                // The index becomes free for a later player. It is checked against the size of the
                // bit set first, so a record without a valid index clears nothing.
                const int32_t index = players[j].index;
                if (index >= 0 && uint32_t(index) < playerIndexInUse.size()) {
                    playerIndexInUse.clear(uint32_t(index));
                }
                players.erase(j);
                break;
            }
        }
        return;
    }
    reportError("No player at %s to remove", address.toStringRotating(true));
}

// Creates the player and answers with the welcome. An unassigned relayed address means a direct
// join; otherwise it is the origin behind the relay. fieldsOffset counts the bytes before the
// fields: 1 for a direct join, and one past the inner id for a relayed one.
void NetworkManager::handleJoin(const NetAddress& relayed, uint32_t fieldsOffset) {
    if (role != kNetworkRoleServer) {
        reportError("A join request reached a process that is not a server");
        return;
    }
    InboundMessage* packet = currentPacket;
    BitStream stream(packet->data, packet->length, false);
    stream.skipBits(fieldsOffset * 8);
    uint32_t version = 0;
    if (!stream.takeValue(&version)) {
        reportError("A join request from %s is cut short", packet->sender.toStringRotating(true));
        return;
    }
    reportTrace("Join request version %u", version);
    // A relayed player is known by its own address and not by that of the relay, which several
    // players may share. The check for a second join therefore compares the origin.
    const NetAddress joining = relayed.isUnassigned() ? packet->sender : relayed;
    if (findPlayerByAddress(joining) != nullptr) {
        reportError("A second join request from %s, already a player, was refused",
                    joining.toStringRotating(true));
        return;
    }
    PlayerRecord player;
    // Ids grow with each join and do not return when a player leaves, while the index comes from a
    // pool that removePlayer refills.
    player.id = ++lastPlayerId;
    player.index = takePlayerIndex();
    player.peerIdText = packet->senderId.toStringRotating();
    scratch.clear();
    if (!relayed.isUnassigned()) {
        player.address = relayed;
        player.relayed = true;
        reportInfo("Player %d joins through the relay server from %s", player.id,
                   relayed.toStringRotating(true));
        // This prefix and address are for the relay server, so they go in front of the welcome.
        // The client's reader expects the welcome id as the first byte.
        writeEngineMessageId(scratch, kEngineMsgRelayToClient);
        relayed.transferOut(scratch);
    } else {
        player.address = packet->sender;
    }
    players.push_back(player);
    writeEngineMessageId(scratch, kEngineMsgWelcome);
    scratch.appendValue(uint32_t(1));
    scratch.appendValue(uint32_t(ownPlayerId));
    scratch.appendValue(uint32_t(player.id));
    scratch.appendValue(uint32_t(replicaIds.getBatchSize()));
    // The reserve is kept from 1 to the most a welcome carries, so the count is bounded.
    const uint32_t count = uint32_t(replicaIdReserve - 1) / uint32_t(replicaIds.getBatchSize()) + 1;
    // The count is the reserve divided by the batch size, rounded up: a reserve of 100 with
    // batches of 50 gives 99 / 50 + 1 = 2, and a reserve of 101 gives 100 / 50 + 1 = 3.
    scratch.appendValue(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t batch = replicaIds.allocateBatch(player.id);
        // The count is already written, so a failed allocation still has to fill its place, as 0.
        // With an entry missing, the reader would find fewer bits than the count needs and refuse
        // the whole welcome.
        scratch.appendValue(uint32_t(batch < 0 ? 0 : batch));
    }
    reportTrace("Welcoming player %d with %u batches", player.id, count);
    if (sendScratch(packet->sender)) {
        reportInfo("Player %d joined", player.id);
    } else {
        reportError("The welcome of player %d could not be sent", player.id);
    }
    // The buffered calls follow the welcome. On the client handleWelcome fills the player list,
    // and receiveSpawn refuses a spawn whose sender is not in that list, so a replayed spawn that
    // came first would be lost.
    replayBufferedCalls(player);
    networkBroadcastEvent(kNetEventClientJoined, player.id);
}

void NetworkManager::handleWelcome() {
    InboundMessage* packet = currentPacket;
    // A welcome is taken only from the peer this process asked to join. With a relay the packet
    // comes from the relay's address, although the game server wrote it.
    const NetAddress expected = useRelay ? relayAddress : serverAddress;
    if (role == kNetworkRoleServer || !packet->sender.equals(expected)) {
        reportError("A welcome from %s was refused: it is not this process's server",
                    packet->sender.toStringRotating(true));
        return;
    }
    BitStream stream(packet->data, packet->length, false);
    WelcomeMessage welcome;
    if (!readWelcomeMessage(stream, welcome)) {
        reportError("A welcome from %s was refused: %s", packet->sender.toStringRotating(true),
                    welcome.error);
        return;
    }
    ownPlayerId = int32_t(welcome.ownPlayerId);
    // The reset comes before the batches are added, and it needs the new player id, which is why
    // ownPlayerId is set first.
    replicaIds.reset(int32_t(welcome.batchSize), replicaIdReserve, int32_t(welcome.serverPlayerId),
                     ownPlayerId);
    for (uint32_t i = 0; i < welcome.batchCount; ++i) {
        uint32_t batch = 0;
        // The result needs no test: readWelcomeMessage has already made sure that the stream holds
        // batchCount numbers of 32 bits.
        stream.takeValue(&batch);
        replicaIds.addReceivedBatch(batch);
    }
    players.clear();
    PlayerRecord server;
    server.id = int32_t(welcome.serverPlayerId);
    server.index = 0;
    server.address = packet->sender;
    // The server has to be the first record, because sendRemoteCall on a client takes players[0]
    // as the server.
    players.push_back(server);
    role = kNetworkRoleClient;
    groupsSent = kAllGroups;
    if (useRelay) {
        serverAddress = relayAddress;
    }
    networkBroadcastEvent(kNetEventJoinedServer);
    reportInfo("Joined the server as player %d", ownPlayerId);
}

// The request is taken only by a server and only from a player. After that, removeBufferedCalls
// edits the local list, since its forwarding branch is for clients.
void NetworkManager::handleRemoveBufferedCallsMessage() {
    if (role != kNetworkRoleServer || findPlayerByAddress(currentPacket->sender) == nullptr) {
        reportError(
            "A request to remove buffered calls from %s was refused: it is not a player of this server",
            currentPacket->sender.toStringRotating(true));
        return;
    }
    BitStream stream(currentPacket->data, currentPacket->length, false);
    RemoveBufferedCallsMessage message;
    if (!readRemoveBufferedCallsMessage(stream, message)) {
        reportError("A request to remove buffered calls is cut short");
        return;
    }
    removeBufferedCalls(int32_t(message.playerId), message.replicaId, message.groupMask);
}

void NetworkManager::handleRelayRegister() {
    BitStream stream(currentPacket->data, currentPacket->length, false);
    stream.skipBits(8);
    uint32_t value = 0;
    uint16_t port = 0;
    if (!stream.takeValue(&value) || !stream.takeValue(&port)) {
        reportError("The relay server's registration answer is cut short");
        return;
    }
    reportNotice("The relay server answered the registration (%u)", value);
    // The started event is sent in both cases. Its value tells them apart: the relayed server's
    // player id when a port was assigned, and kNoPlayerId when port 0 came back.
    if (port != 0) {
        relayAssignedPort = port;
        reportTrace("The relay server assigned port %u", port);
        networkBroadcastEvent(kNetEventServerStarted, kRelayedServerPlayerId);
    } else {
        reportTrace("The relay server assigned no port");
        networkBroadcastEvent(kNetEventServerStarted, kNoPlayerId);
    }
}

// Unwraps a message that the relay passes on and handles it as if it came from the original
// sender. The origin is given to the handlers in place of the packet's sender, because relayed
// players are recorded under that address.
void NetworkManager::handleRelayed() {
    InboundMessage* packet = currentPacket;
    RelayedHeader header;
    if (!readRelayedHeader(packet->data, packet->length, header)) {
        reportError("A relayed message from %s is cut short (%u bytes)",
                    packet->sender.toStringRotating(true), packet->length);
        return;
    }
    scratch.clear();
    scratch.appendBytes(packet->data, packet->length);
    relayAddress = packet->sender;
    const NetAddress origin = header.origin;
    switch (header.innerId) {
    case kMsgRemoteCall: {
        // The inner message is passed from its start, with its time prefix if it has one, so the
        // peer sees the same layout as in a direct call.
        const uint8_t* inner = packet->data + header.innerOffset;
        const uint32_t innerLength = packet->length - header.innerOffset;
        currentCallName = peer->getRemoteCallName(inner, innerLength * 8, origin);
        const char* failure = peer->handleRemoteCall(inner, innerLength, origin);
        currentCallName = nullptr;
        if (failure != nullptr) {
            reportError("A relayed remote call from %s failed: %s", origin.toStringRotating(true), failure);
        }
        return;
    }
    case kMsgGoodbye:
        reportInfo("Player at %s left through the relay server", origin.toStringRotating(true));
        removePlayer(origin);
        return;
    case kEngineMsgStateUpdate:
    case kEngineMsgStateInitial:
        reportTrace("Relayed state from %s", origin.toStringRotating(true));
        // scratch holds the whole packet, so the read position, which counts bits, is moved to the
        // start of the inner message. An inner message at byte 7 would be read from bit 56.
        scratch.setReadOffset(header.innerOffset * 8);
        handleStateMessage(origin);
        return;
    case kEngineMsgHello:
        // The join fields start one byte after the inner id, wherever a time prefix has moved that
        // id.
        handleJoin(origin, header.innerIdOffset + 1);
        return;
    default:
        reportError("A relayed message of unknown id %u came from %s", header.innerId,
                    origin.toStringRotating(true));
        return;
    }
}

} // namespace vireo
