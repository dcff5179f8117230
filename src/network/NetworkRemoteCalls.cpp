// Replica ids handed out by batches, the engine's remote procedures (batch requests and grants, destroy,
// spawn), script calls on replicas with their routing, and the server's buffer of calls that it replays to
// players who join later. Counts and ids read from a call are bounded before anything is sized by them.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "network/NetworkEngineMessages.h"
#include "network/NetworkManager.h"
#include "network/RemoteCallArguments.h"
#include "network/ReplicationComponent.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptMethods.h"
#include "world/ObjectCloning.h"
#include "world/Transform.h"
#include "world/components/EntityQueries.h"
#include "world/components/ObjectDestruction.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

namespace {

// The procedure behind the names added by registerScriptCallName. It learns which of them was
// called from currentCallName, which is set only while the manager is inside handleRemoteCall;
// outside that time the call is dropped.
void networkScriptCall(CallArguments* arguments) {
    NetworkManager* manager = arguments != nullptr ? NetworkManager::fromPeer(arguments->peer) : nullptr;
    if (manager != nullptr && manager->currentCallName != nullptr) {
        manager->receiveScriptCall(manager->currentCallName, arguments);
    }
}

// The replicas of a hierarchy in spawn order: the entity's components in list order, then each child of
// its transform, depth first.
void remoteCollectReplicas(Entity* entity, DynamicArray<ReplicationComponent*>& out) {
    // The order matters because spawnTemplate walks the template and spawnFromPayload walks the
    // clone, and the nth id sent is given to the nth replica found. A change to the walk must
    // reach both sides, or the ids land on the wrong replicas.
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        if (component != nullptr && isDerivedFrom(component->getClassId(), ReplicationComponent::kClassId)) {
            out.push_back(static_cast<ReplicationComponent*>(component));
        }
    }
    Transform* transform = static_cast<Transform*>(entity->getTransform());
    if (transform == nullptr) {
        return;
    }
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        if (child != nullptr && child->getEntity() != nullptr) {
            remoteCollectReplicas(child->getEntity(), out);
        }
    }
}

void remoteDestroyEntity(Entity* entity) {
    if (!isGameRunning()) {
        VIREO_REPORT_ERROR("Network objects are destroyed only while the game runs");
        return;
    }
    destroyObjectImmediately(entity, false);
}

// Tells every script of a spawned hierarchy that has the network-notify event who spawned it and when.
void remoteNotifySpawned(Entity* root, int32_t senderPlayerId, double timeStamp) {
    DynamicArray<Component*> scripts(kMemLabelTemp);
    collectComponentsInHierarchy(root, true, kScriptComponentClassId, scripts);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    for (Component* component : scripts) {
        auto* script = static_cast<ScriptComponent*>(component);
        // Scripts without the event are passed over, and so are those with no managed instance to
        // call it on.
        if (!script->hasEvent(kScriptEventNetworkNotify) || script->instance() == nullptr) {
            continue;
        }
        // The thread is the same for all scripts of the loop, so one refusal ends the walk rather
        // than being reported once per script.
        if (api.threadMayRunManagedCode() == 0) {
            VIREO_REPORT_ERROR("A spawn cannot run script code on this thread");
            return;
        }
        RemoteCallInfoValue info{timeStamp, senderPlayerId, ReplicaId()};
        void* arguments[1] = {&info};
        const ScriptMethodHandle& method = script->eventMethod(kScriptEventNetworkNotify);
        ManagedObject* exception = nullptr;
        // A static method gets a null instance. An exception is logged with the script's id and
        // the loop goes on, so one failing script does not keep the others from being told.
        api.invokeMethod(method.method, method.isInstance ? script->instance() : nullptr, arguments,
                         &exception);
        if (exception != nullptr) {
            logManagedException(exception, script->getInstanceId(), nullptr);
        }
    }
}

// Rounds the bit count up to whole bytes: 13 bits give (13 + 7) / 8 = 2 bytes. The stream then
// also counts up to 7 padding bits as unread, so callers that depend on the exact end set the bit
// length afterwards.
BitStream remoteStreamOver(CallArguments* arguments) {
    return BitStream(arguments->input, (arguments->inputBits + 7) / 8, false);
}

} // namespace

// ---- readers ----

bool readSpawnHeader(BitStream& stream, SpawnHeader& out) {
    // Reads in the order in which spawnTemplate writes: group, asset id words, component index,
    // position, rotation, number of replica ids. On success the stream stands at the first id, and
    // spawnFromPayload reads the ids from there.
    out = SpawnHeader();
    if (!stream.takeValue(&out.group)) {
        return false;
    }
    for (uint32_t& word : out.assetId) {
        if (!stream.takeValue(&word)) {
            return false;
        }
    }
    if (!stream.takeBits(&out.componentIndex, 8, true)) {
        return false;
    }
    for (float& value : out.position) {
        if (!stream.takeValue(&value)) {
            return false;
        }
    }
    for (float& value : out.rotation) {
        if (!stream.takeValue(&value)) {
            return false;
        }
    }
    if (!stream.takeValue(&out.idCount)) {
        return false;
    }
    // Every id takes at least 16 bits.
    return out.idCount <= kMostSpawnReplicaIds && uint64_t(out.idCount) * 16 <= stream.unreadBits();
}

// Reads the part that script calls have in common. The mode is read into a byte and widened only
// on success, so a failed read leaves the caller's mode as it was.
bool readScriptCallHeader(BitStream& stream, ReplicaId& id, uint32_t& mode) {
    uint8_t bits = 0;
    if (!readReplicaId(stream, &id) || !stream.takeBits(&bits, kCallModeBits, true)) {
        return false;
    }
    mode = bits;
    return true;
}

// ---- replica ids ----

ReplicaId NetworkManager::takeReplicaId() {
    // Stocks up on batches before taking an id. A server allocates them at once, but a client only
    // sends requests whose answers come later through receiveBatchReply, so the id has to come
    // from batches already held and may be zero when none are left.
    const uint32_t needed = replicaIds.batchesNeeded();
    if (needed > 0) {
        if (role == kNetworkRoleServer) {
            for (uint32_t i = 0; i < needed; ++i) {
                replicaIds.addOwnBatch(replicaIds.allocateBatch(ownPlayerId));
            }
        } else {
            // The requests are counted before they are sent, and each grant that is accepted takes
            // one off again in receiveBatchReply.
            replicaIds.outstandingRequests += int32_t(needed);
            for (uint32_t i = 0; i < needed; ++i) {
                // One call is made per batch because receiveBatchRequest grants a single batch for
                // each request.
                if (!peer->callRemote(kBatchRequestCallName, nullptr, 0, kPriorityHigh, kGuaranteedInOrder, 0,
                                      AddressOrId::fromAddress(serverAddress), false, nullptr, nullptr,
                                      nullptr)) {
                    reportError("Asking the server for replica ids failed");
                }
            }
        }
    }
    const ReplicaId id = replicaIds.takeId();
    if (id.isZero()) {
        reportError("No replica id is available; more are asked for");
    }
    reportInfo("Took replica id %s", replicaIdText(id).c_str());
    return id;
}

// Runs on the server when a client is short of ids. The batch is allocated in the name of the
// player at the sender's address, so ids taken from it can later be traced to that owner.
void NetworkManager::receiveBatchRequest(CallArguments* arguments) {
    const PlayerRecord* player = findPlayerByAddress(arguments->sender);
    if (role != kNetworkRoleServer || player == nullptr || player->id == kNoPlayerId) {
        reportError("A request for replica ids from %s was refused: it is not a player",
                    arguments->sender.toStringRotating(true));
        return;
    }
    const int32_t batch = replicaIds.allocateBatch(player->id);
    // Nothing is sent when no batch could be allocated, so the client's request stays counted as
    // outstanding.
    if (batch < 0) {
        return;
    }
    BitStream reply;
    reply.appendValue(uint32_t(batch));
    reportTrace("Granting batch %d to player %d", batch, player->id);
    if (!peer->callRemote(kBatchReplyCallName, reply.getData(), reply.getBitsUsed(), kPriorityHigh,
                          kGuaranteedInOrder, 0, AddressOrId::fromAddress(arguments->sender), false, nullptr,
                          nullptr, nullptr)) {
        reportError("Granting replica ids to player %d failed", player->id);
    }
}

// Accepts a grant only from the server's address. The outstanding count goes down only if the
// batch was really added, and it never falls below zero.
void NetworkManager::receiveBatchReply(CallArguments* arguments) {
    BitStream stream = remoteStreamOver(arguments);
    uint32_t batch = 0;
    if (!stream.takeValue(&batch) || !arguments->sender.equals(serverAddress)) {
        reportError("A grant of replica ids from %s was refused", arguments->sender.toStringRotating(true));
        return;
    }
    if (replicaIds.addReceivedBatch(batch) && replicaIds.outstandingRequests > 0) {
        replicaIds.outstandingRequests -= 1;
    }
}

// Searches both lists from front to back, so the cost grows with the number of replicas. Each list
// is a ring whose head is not a replica, which is why the walk ends when it is back at the head
// and starts at the node after it.
ReplicationComponent* NetworkManager::findReplica(const ReplicaId& id, bool reportMissing) {
    for (ListNode* list : {&syncedReplicas, &unsyncedReplicas}) {
        for (ListNode* node = list->next; node != list; node = node->next) {
            ReplicationComponent* replica = ReplicationComponent::fromListLink(node);
            if (replica->replicaId == id) {
                return replica;
            }
        }
    }
    if (reportMissing) {
        reportError("No replica with id %s", replicaIdText(id).c_str());
    }
    return nullptr;
}

// ---- destruction ----

void NetworkManager::destroyReplica(const ReplicaId& id) {
    // Destroys the replica's entity here and then tells the others. A client tells only the
    // server, which passes the call on in receiveDestroy; other processes tell the players
    // themselves.
    if (logDetail > 0) {
        reportNotice("Destroying replica %s", replicaIdText(id).c_str());
    }
    ReplicationComponent* replica = findReplica(id);
    if (replica == nullptr) {
        return;
    }
    // The group is read and the id written to the stream while the replica still exists. Once its
    // entity is destroyed the pointer must not be used again, yet the call below needs both.
    const int32_t group = replica->group;
    BitStream stream;
    if (!writeReplicaId(stream, id)) {
        reportError("Replica id %s has no network form", replicaIdText(id).c_str());
        return;
    }
    if (Entity* entity = replica->getEntity()) {
        remoteDestroyEntity(entity);
    }
    if (role == kNetworkRoleClient) {
        if (const PlayerRecord* server = findPlayer(kServerPlayerId)) {
            sendCallToPlayer(kDestroyCallName, *server, stream, group);
        }
        return;
    }
    sendCallToAll(kDestroyCallName, stream, kPriorityHigh, NetAddress(), nullptr, group);
}

// Destroys the named replica's entity and, on a server, passes the call on to the players other
// than the sender.
void NetworkManager::receiveDestroy(CallArguments* arguments) {
    BitStream stream = remoteStreamOver(arguments);
    ReplicaId id;
    if (!readReplicaId(stream, &id)) {
        reportError("A destroy call from %s is cut short", arguments->sender.toStringRotating(true));
        return;
    }
    if (findPlayerByAddress(arguments->sender) == nullptr) {
        reportError("A destroy call from %s was refused: it is not a player",
                    arguments->sender.toStringRotating(true));
        return;
    }
    reportTrace("Destroy call for %s", replicaIdText(id).c_str());
    // The group is saved before the destruction takes the replica away. When there is no such
    // replica here, a server still forwards the call, and it does so in group 0.
    int32_t group = 0;
    if (ReplicationComponent* replica = findReplica(id)) {
        group = replica->group;
        if (Entity* entity = replica->getEntity()) {
            remoteDestroyEntity(entity);
        }
    }
    if (role == kNetworkRoleServer) {
        // Forwards the input as it came, from its first bit. A separate stream is used because the
        // one above has already been read, and the bit length is set so that the padding of the
        // last byte is not sent as data.
        BitStream forward(arguments->input, (arguments->inputBits + 7) / 8, true);
        forward.setBitLength(arguments->inputBits);
        sendCallToAll(kDestroyCallName, forward, kPriorityHigh, arguments->sender, nullptr, group);
    }
}

// Destroys what a player owns, judged by the owner of each replica id. A client may do this only
// for itself, while a server may do it for anyone.
void NetworkManager::destroyReplicasOfPlayer(int32_t playerId) {
    if (role == kNetworkRoleClient && playerId != ownPlayerId) {
        reportError("A client may destroy only its own objects, not those of player %d", playerId);
        return;
    }
    reportInfo("Destroying the objects of player %d", playerId);
    // The ids first: destroying unlinks replicas from the lists being walked.
    DynamicArray<ReplicaId> doomed(kMemLabelTemp);
    for (ListNode* list : {&syncedReplicas, &unsyncedReplicas}) {
        for (ListNode* node = list->next; node != list; node = node->next) {
            ReplicationComponent* replica = ReplicationComponent::fromListLink(node);
            if (ownerOf(replica->replicaId) == playerId) {
                doomed.push_back(replica->replicaId);
            }
        }
    }
    // Destroying one entity may take another replica of the list with it. destroyReplica then
    // finds nothing under that id and returns without sending a call.
    for (const ReplicaId& id : doomed) {
        destroyReplica(id);
    }
    if (doomed.empty()) {
        reportNotice("Player %d owns no network objects", playerId);
    }
}

// ---- buffered calls ----

void NetworkManager::bufferCall(const char* name, const BitStream& stream, const ReplicaId& id,
                                int32_t player, int32_t group) {
    // Keeps a call for players who join later. The entry outlives the caller's stream, which in
    // receiveScriptCall is a local, so it gets a heap stream of its own that removeBufferedCalls
    // deletes with the same memory label.
    BufferedCall call;
    call.name = name;
    call.replicaId = id;
    call.player = player;
    call.group = group;
    call.stream = VIREO_NEW(BitStream, kMemLabelDefault, stream.getData(), stream.getBytesUsed(), true);
    // The stream was built from whole bytes, so the exact length is restored. Without it a call of
    // 13 bits would be replayed with 16.
    call.stream->setBitLength(stream.getBitsUsed());
    bufferedCalls.push_back(call);
    reportInfo("Buffered the call %s of player %d", name, player);
}

// On a client this only sends a request, and the server's copy of this method does the work.
// Elsewhere it drops the entries that match all three filters, where a zero id stands for every
// replica and kNoPlayerId for every player.
void NetworkManager::removeBufferedCalls(int32_t playerId, const ReplicaId& id, uint32_t groupMask) {
    if (role == kNetworkRoleClient) {
        scratch.clear();
        writeEngineMessageId(scratch, kEngineMsgRemoveBufferedCalls);
        scratch.appendValue(uint32_t(playerId));
        if (!writeReplicaId(scratch, id)) {
            reportError("Replica id %s has no network form", replicaIdText(id).c_str());
            return;
        }
        scratch.appendValue(groupMask);
        reportInfo("Asking the server to remove buffered calls");
        if (!sendScratch(serverAddress)) {
            reportError("Asking the server to remove buffered calls failed");
        }
        return;
    }
    uint32_t removed = 0;
    for (size_t i = 0; i < bufferedCalls.size();) {
        BufferedCall& call = bufferedCalls[i];
        // The range test comes before the shift because shifting by a negative or too large group
        // is undefined in C++. With mask 5, which is binary 101, calls of groups 0 and 2 match and
        // those of group 1 do not.
        const bool groupMatches =
            call.group >= 0 && call.group < kGroupCount && (groupMask & (1u << call.group));
        if (groupMatches && (id.isZero() || call.replicaId == id) &&
            (playerId == kNoPlayerId || call.player == playerId)) {
            reportInfo("Removed the buffered call %s (%s, player %d, group %d)", call.name.c_str(),
                       replicaIdText(call.replicaId).c_str(), call.player, call.group);
            // The entry owns its stream, so the stream is deleted before the entry is erased. The
            // index then stays where it is, because the next entry has moved into this place.
            VIREO_DELETE(call.stream, kMemLabelDefault);
            bufferedCalls.erase(i);
            ++removed;
        } else {
            ++i;
        }
    }
    reportInfo("Removed %u buffered calls", removed);
}

// Sends the buffered calls to one new player in the order in which they were buffered, so a spawn
// comes before later calls on what it spawned. They carry the time of the replay, not that of the
// original call.
void NetworkManager::replayBufferedCalls(const PlayerRecord& player) {
    const uint64_t now = getTimeMilliseconds();
    for (const BufferedCall& call : bufferedCalls) {
        bool sent;
        if (player.relayed) {
            sent = callThroughRelay(call.name.c_str(), *call.stream, kEngineMsgRelayToClient, player.address,
                                    &now);
        } else {
            sent = peer->callRemote(call.name.c_str(), call.stream->getData(), call.stream->getBitsUsed(),
                                    kPriorityHigh, kGuaranteedInOrder, 0,
                                    AddressOrId::fromAddress(player.address), false, &now, nullptr, nullptr);
        }
        // A call that could not be sent is reported and the rest still go out.
        if (!sent) {
            reportError("Replaying the call %s to player %d failed", call.name.c_str(), player.id);
        }
    }
}

// ---- sending calls ----

bool NetworkManager::callThroughRelay(const char* name, const BitStream& stream, uint8_t relayIdByte,
                                      const NetAddress& relayed, const uint64_t* timeStamp) {
    // The packet goes to the relay server. The extra id byte tells it the direction, to a client
    // or to the server, and the address names the party on the far side.
    reportTrace("Calling %s through the relay server for %s", name, relayed.toStringRotating(true));
    return peer->callRemote(name, stream.getData(), stream.getBitsUsed(), kPriorityHigh, kGuaranteedInOrder,
                            0, AddressOrId::fromAddress(relayAddress), false, timeStamp, nullptr, nullptr,
                            relayIdByte, &relayed);
}

// Sends one call to each player that may have it. Callers that pass on a received call exclude its
// sender, who would otherwise get its own call back; callers with nobody to leave out pass a
// default address. A failure for one player does not stop the others.
void NetworkManager::sendCallToAll(const char* name, const BitStream& stream, uint8_t priority,
                                   const NetAddress& excluded, const uint64_t* timeStamp, int32_t group) {
    for (const PlayerRecord& player : players) {
        // Each player has a mask with one bit per group, so group 3 is tested with 1 << 3 = 8. The
        // group must therefore be a valid bit number when it gets here.
        if (player.address.equals(excluded) || (player.groupsToPlayer & (1u << group)) == 0 ||
            player.disconnected) {
            continue;
        }
        bool sent;
        if (player.relayed) {
            sent = callThroughRelay(name, stream, kEngineMsgRelayToClient, player.address, timeStamp);
        } else {
            sent = peer->callRemote(name, stream.getData(), stream.getBitsUsed(), priority,
                                    kGuaranteedInOrder, 0, AddressOrId::fromAddress(player.address), false,
                                    timeStamp, nullptr, nullptr);
        }
        if (!sent) {
            reportError("The call %s to player %d failed", name, player.id);
        }
    }
}

void NetworkManager::sendCallToPlayer(const char* name, const PlayerRecord& player, const BitStream& stream,
                                      int32_t group) {
    // A group that is closed towards this player means the call is dropped without a report, since
    // that is a setting and not a failure.
    if ((player.groupsToPlayer & (1u << group)) == 0) {
        return;
    }
    const uint64_t now = getTimeMilliseconds();
    bool sent;
    // Three routes are possible: a client behind a relay addresses the server through it, a server
    // reaches a relayed player through it, and otherwise the call goes straight to the player's
    // address.
    if (role == kNetworkRoleClient && useRelay) {
        sent = callThroughRelay(name, stream, kEngineMsgRelayToServer, player.address, &now);
    } else if (role == kNetworkRoleServer && player.relayed) {
        sent = callThroughRelay(name, stream, kEngineMsgRelayToClient, player.address, &now);
    } else {
        sent =
            peer->callRemote(name, stream.getData(), stream.getBitsUsed(), kPriorityHigh, kGuaranteedInOrder,
                             0, AddressOrId::fromAddress(player.address), false, &now, nullptr, nullptr);
    }
    if (!sent) {
        reportError("The call %s to player %d failed", name, player.id);
    }
}

// Used by receiveScriptCall on the server to deliver a call meant for a single player. The relay
// direction is therefore always towards a client, unlike in sendCallToPlayer.
void NetworkManager::sendCallToPlayerId(const char* name, const BitStream& stream, int32_t playerId) {
    const PlayerRecord* player = findPlayer(playerId);
    if (player == nullptr) {
        reportError("No player %d to call %s on", playerId, name);
        return;
    }
    const uint64_t now = getTimeMilliseconds();
    const bool sent = player->relayed
                          ? callThroughRelay(name, stream, kEngineMsgRelayToClient, player->address, &now)
                          : peer->callRemote(name, stream.getData(), stream.getBitsUsed(), kPriorityHigh,
                                             kGuaranteedInOrder, 0, AddressOrId::fromAddress(player->address),
                                             false, &now, nullptr, nullptr);
    if (!sent) {
        reportError("The call %s to player %d failed", name, playerId);
    }
}

// Sends a call that starts on this process. A client passes it only to the server, which spreads
// and buffers it on arrival; otherwise it goes straight to the players and is buffered here.
void NetworkManager::sendRemoteCall(const char* name, uint32_t mode, const BitStream& stream,
                                    const ReplicaId& id, int32_t group) {
    const uint64_t now = getTimeMilliseconds();
    if (role == kNetworkRoleClient) {
        // handleWelcome puts the server first in the list. An empty list means the join has not
        // completed, and the call is then dropped.
        const PlayerRecord* server = players.empty() ? nullptr : &players[0];
        if (server == nullptr || (server->groupsToPlayer & (1u << group)) == 0) {
            return;
        }
        const bool sent =
            useRelay ? callThroughRelay(name, stream, kEngineMsgRelayToServer, server->address, &now)
                     : peer->callRemote(name, stream.getData(), stream.getBitsUsed(), kPriorityHigh,
                                        kGuaranteedInOrder, 0, AddressOrId::fromAddress(serverAddress), false,
                                        &now, nullptr, nullptr);
        if (!sent) {
            reportError("The call %s to the server failed", name);
        }
        return;
    }
    reportInfo("Calling %s on every player", name);
    sendCallToAll(name, stream, kPriorityHigh, NetAddress(), &now, group);
    // Only the process that replays calls to new players stores them, so the client branch above
    // returns before this. The entry is filed under this process's own player id.
    if ((mode & kCallBuffered) != 0) {
        bufferCall(name, stream, id, ownPlayerId, group);
    }
}

// Spreads and stores a call that came in from a player. It does nothing except on a server, so
// receivers can call it without checking the role themselves.
void NetworkManager::relayReceivedCall(const char* name, uint32_t mode, const BitStream& stream,
                                       const NetAddress& sender, const ReplicaId& id, int32_t group,
                                       uint64_t timeStamp) {
    if (role != kNetworkRoleServer) {
        return;
    }
    const uint32_t target = mode & kCallTargetMask;
    if (target == kCallTargetOthers || target == kCallTargetEveryone) {
        // The sender is excluded because it already has the call. The original time stamp is kept,
        // so receivers see when the call was made and not when it was relayed; a stamp of 0 means
        // there was none, and none is sent.
        sendCallToAll(name, stream, kPriorityHigh, sender, timeStamp != 0 ? &timeStamp : nullptr, group);
    }
    if ((mode & kCallBuffered) != 0) {
        // The call is filed under the player who made it, so that removing that player's buffered
        // calls finds it.
        bufferCall(name, stream, id, playerIdOfAddress(sender), group);
    }
}

// ---- script calls ----

void NetworkManager::registerScriptCallName(const char* name) {
    // All script names lead to the same procedure, which tells them apart by currentCallName.
    peer->addCallName(name, networkScriptCall);
}

// Checks a script call, passes it on where its mode asks for that, and then runs it on the
// replica's entity. currentCallRefused is raised only for calls that are malformed or not allowed
// in this form; handleMessage then drops the sender. An unknown replica or a closed group is
// merely reported.
void NetworkManager::receiveScriptCall(const char* name, CallArguments* arguments) {
    BitStream stream = remoteStreamOver(arguments);
    // The padding bits of the last byte must not count as unread, because the forwarding below
    // copies exactly the unread bits.
    stream.setBitLength(arguments->inputBits);
    ReplicaId id;
    uint32_t mode = 0;
    if (!readScriptCallHeader(stream, id, mode)) {
        reportError("The call %s from %s is cut short", name, arguments->sender.toStringRotating(true));
        currentCallRefused = true;
        return;
    }
    reportTrace("Call %s on %s, mode %u", name, replicaIdText(id).c_str(), mode);
    const PlayerRecord* sender = findPlayerByAddress(arguments->sender);
    if (sender == nullptr) {
        reportError("The call %s from %s was refused: it is not a player", name,
                    arguments->sender.toStringRotating(true));
        return;
    }
    // Calls aimed at one player carry an extra bit after the mode. A 1 means that a player id
    // follows and the server has to forward the call; a 0 means it has reached its target. The
    // mode is tested first, since in other calls this bit already belongs to the arguments.
    if ((mode & kCallTargetMask) == kCallTargetPlayer && stream.unreadBits() > 0 && stream.takeBit()) {
        uint32_t target = 0;
        if (role != kNetworkRoleServer || !stream.takeValue(&target)) {
            reportError("A call %s to forward was refused", name);
            currentCallRefused = true;
            return;
        }
        // The header is built again without the target id, and the unread rest, which is the
        // arguments, is copied behind it.
        BitStream forward;
        writeReplicaId(forward, id);
        const uint8_t modeBits = uint8_t(mode);
        forward.appendBits(&modeBits, kCallModeBits, true);
        // The zero takes the place of the forward bit. The target's own receiveScriptCall then
        // goes on to run the call instead of trying to forward it, which it would refuse because
        // it is not a server.
        forward.appendZeroBit();
        forward.appendBitsFrom(stream, stream.unreadBits());
        sendCallToPlayerId(name, forward, int32_t(target));
        return;
    }
    ReplicationComponent* replica = findReplica(id);
    if (replica == nullptr) {
        reportError("The call %s names no replica (%s)", name, replicaIdText(id).c_str());
        return;
    }
    // The group belongs to the replica and is not part of the message, so this test has to wait
    // until the replica is found. A call that fails it is neither relayed nor buffered.
    if ((sender->groupsFromPlayer & (1u << replica->group)) == 0) {
        reportInfo("The call %s was in a group not taken from player %d", name, sender->id);
        return;
    }
    BitStream whole(arguments->input, (arguments->inputBits + 7) / 8, true);
    whole.setBitLength(arguments->inputBits);
    // The copy starts at the first bit, since the stream above is already past the header. The
    // call is relayed before it runs here, so calls that the method makes in turn are sent after
    // it.
    relayReceivedCall(name, mode, whole, arguments->sender, id, replica->group, arguments->timeStamp);
    Entity* entity = replica->getEntity();
    if (entity == nullptr) {
        return;
    }
    RemoteCallContext context;
    context.senderPlayerId = sender->id;
    context.replicaId = id;
    // The stamp is a whole number in network time units, and the division turns it into the
    // floating-point time that scripts receive.
    context.timestamp = double(arguments->timeStamp) / kNetworkTimeUnitDivisor;
    bool malformed = false;
    // A call that did not run is held against the sender only when its arguments were malformed.
    // Other reasons leave the connection alone.
    if (!invokeRemoteMethod(*entity, name, stream, context, &malformed) && malformed) {
        currentCallRefused = true;
    }
}

// ---- spawning ----

Object* NetworkManager::spawnTemplate(Object* templateObject, const Vector3& position,
                                      const Quaternion& rotation, int32_t group) {
    // Writes the spawn once as a payload, sends it, and then spawns the local copy from that same
    // payload, so the replica ids are the same here and on the receivers.
    if (role == kNetworkRoleNone) {
        reportError("Objects are spawned on the network only by a server or a client");
        return nullptr;
    }
    Entity* entity = nullptr;
    uint8_t componentIndex = kSpawnWholeEntity;
    if (templateObject != nullptr && isDerivedFrom(templateObject->getClassId(), Entity::kClassId)) {
        entity = static_cast<Entity*>(templateObject);
    } else if (templateObject != nullptr &&
               isDerivedFrom(templateObject->getClassId(), Component::kClassId)) {
        Component* component = static_cast<Component*>(templateObject);
        entity = component->getEntity();
        // The template may be one component of an entity, which is sent as its position in the
        // component list. The loop stops below kSpawnWholeEntity, so a real position can never be
        // mistaken for that marker.
        for (size_t i = 0; entity != nullptr && i < entity->getComponentCount() && i < kSpawnWholeEntity;
             ++i) {
            if (entity->getComponentAt(i) == component) {
                componentIndex = uint8_t(i);
            }
        }
    }
    if (entity == nullptr) {
        reportError("Only entities and their components can be spawned on the network");
        return nullptr;
    }
    // Receivers know the template by its asset id, as instance ids mean nothing outside this
    // process. An object without an entry here could not be named to them.
    auto found = templateAssetIds.find(entity->getInstanceId());
    if (found == templateAssetIds.end()) {
        reportError("The object is not one of the network's spawn templates");
        return nullptr;
    }
    DynamicArray<ReplicationComponent*> replicas(kMemLabelTemp);
    remoteCollectReplicas(entity, replicas);
    BitStream payload;
    payload.appendValue(uint32_t(group));
    for (uint32_t word : found->second.words) {
        payload.appendValue(word);
    }
    payload.appendBits(&componentIndex, 8, true);
    for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w}) {
        payload.appendValue(value);
    }
    payload.appendValue(uint32_t(replicas.size()));
    ReplicaId first;
    for (size_t i = 0; i < replicas.size(); ++i) {
        // One id is taken for each replica of the template, in walk order. If one of them cannot
        // be written, the method returns before anything is sent or spawned, though the ids taken
        // so far are used up.
        const ReplicaId id = takeReplicaId();
        if (i == 0) {
            first = id;
        }
        if (!writeReplicaId(payload, id)) {
            reportError("Replica id %s has no network form; the spawn is not sent",
                        replicaIdText(id).c_str());
            return nullptr;
        }
    }
    // Sent before the local spawn, because that spawn notifies scripts, and any calls they make on
    // the new replicas must reach the others after the spawn itself.
    sendRemoteCall(kSpawnCallName, kCallTargetEveryone | kCallBuffered, payload, first, group);
    // Writing leaves the reader's place to be set, and spawnFromPayload expects to start at the
    // group.
    payload.rewind();
    return spawnFromPayload(payload, getOwnBoundAddress(), getNetworkClock());
}

// Checks the sender and the group, spawns locally, and then lets the server relay and buffer the
// call. The mode is fixed here because a spawn payload does not carry one.
void NetworkManager::receiveSpawn(CallArguments* arguments) {
    BitStream payload = remoteStreamOver(arguments);
    payload.setBitLength(arguments->inputBits);
    uint32_t group = 0;
    const PlayerRecord* sender = findPlayerByAddress(arguments->sender);
    if (sender == nullptr) {
        reportError("A spawn from %s was refused: it is not a player",
                    arguments->sender.toStringRotating(true));
        return;
    }
    // The group comes from the network, so it is bounded before it is used as a shift count in the
    // mask test below.
    if (!payload.takeValue(&group) || group >= uint32_t(kGroupCount)) {
        reportError("A spawn from %s names no group", arguments->sender.toStringRotating(true));
        return;
    }
    if ((sender->groupsFromPlayer & (1u << group)) == 0) {
        reportInfo("A spawn in group %u from player %d was not taken", group, sender->id);
        return;
    }
    // The group was read only for the checks, and readSpawnHeader reads it again from the start.
    payload.rewind();
    spawnFromPayload(payload, arguments->sender, double(arguments->timeStamp) / kNetworkTimeUnitDivisor);
    BitStream whole(arguments->input, (arguments->inputBits + 7) / 8, true);
    whole.setBitLength(arguments->inputBits);
    relayReceivedCall(kSpawnCallName, kCallTargetEveryone | kCallBuffered, whole, arguments->sender,
                      ReplicaId(), int32_t(group), arguments->timeStamp);
}

// Builds the objects of a spawn for both local and received payloads. The payload must stand at
// its start. It returns the clone, or null if the header, the template or the cloning fails.
Object* NetworkManager::spawnFromPayload(BitStream& payload, const NetAddress& sender, double timeStamp) {
    SpawnHeader header;
    if (!readSpawnHeader(payload, header)) {
        reportError("A spawn from %s is cut short or names too many replicas", sender.toStringRotating(true));
        return nullptr;
    }
    AssetId128 assetId;
    for (int i = 0; i < 4; ++i) {
        assetId.words[i] = header.assetId[i];
    }
    auto found = spawnTemplates.find(assetId);
    // The asset id counts only if it is among this process's own spawn templates and still
    // resolves to an entity, so a message cannot name other objects to clone.
    Object* source = found != spawnTemplates.end() ? found->second.resolve() : nullptr;
    if (source == nullptr || !isDerivedFrom(source->getClassId(), Entity::kClassId)) {
        reportError("A spawn names an asset that is no spawn template of this process");
        return nullptr;
    }
    Entity* templateEntity = static_cast<Entity*>(source);
    if (header.componentIndex != kSpawnWholeEntity) {
        // The index comes from the message and the template here may have fewer components, so it
        // is checked before the list is accessed.
        if (header.componentIndex >= templateEntity->getComponentCount()) {
            reportError("A spawn names component %u of a template with %zu", header.componentIndex,
                        templateEntity->getComponentCount());
            return nullptr;
        }
        source = templateEntity->getComponentAt(header.componentIndex);
    }
    const Vector3 position{header.position[0], header.position[1], header.position[2]};
    const Quaternion rotation{header.rotation[0], header.rotation[1], header.rotation[2], header.rotation[3]};
    Object* clone = cloneObjectAt(source, position, rotation);
    if (clone == nullptr) {
        return nullptr;
    }
    // Cloning a component gives back a component, but the replicas and the notification need the
    // hierarchy, so the walk starts from the entity that owns it.
    Entity* root = isDerivedFrom(clone->getClassId(), Entity::kClassId)
                       ? static_cast<Entity*>(clone)
                       : static_cast<Component*>(clone)->getEntity();
    DynamicArray<ReplicationComponent*> replicas(kMemLabelTemp);
    if (root != nullptr) {
        remoteCollectReplicas(root, replicas);
    }
    uint32_t assigned = 0;
    // Stops at the shorter of the two lists: with 3 ids and 2 replicas, only 2 are assigned.
    for (; assigned < header.idCount && assigned < replicas.size(); ++assigned) {
        ReplicaId id;
        if (!readReplicaId(payload, &id)) {
            break;
        }
        replicas[assigned]->setReplicaId(id);
    }
    // A mismatch is reported but the clone is kept. With 3 ids and 2 replicas, assigned is 2 and
    // differs from the id count; with 2 ids and 3 replicas it differs from the number of replicas.
    if (assigned != header.idCount || assigned != replicas.size()) {
        reportError("A spawn carried %u replica ids for %zu replicas", header.idCount, replicas.size());
    }
    if (root != nullptr) {
        // A local spawn comes with this process's own bound address, which stands for ownPlayerId;
        // other senders are looked up in the player list.
        const int32_t senderId =
            sender.equals(getOwnBoundAddress()) ? ownPlayerId : playerIdOfAddress(sender);
        // The scripts are told last, when the replicas already have their ids and can be used for
        // calls.
        remoteNotifySpawned(root, senderId, timeStamp);
    }
    return clone;
}

} // namespace vireo
