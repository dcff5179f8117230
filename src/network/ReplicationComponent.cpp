/*
 * Sends the state of an entity's chosen component to other players, applies state that arrives,
 * and starts script calls addressed to a replica. sendState sorts the players, packState frames
 * the message and serializeSource passes the values through a StateStream; on arrival
 * handleStateMessage checks the sender, and receiveState runs the same serializeSource in reading
 * direction. The bits in visibleTo and initialSent, kept by player index, decide who gets nothing,
 * a full state or an update. In delta mode lastSentState and lastReceivedState are the bases that
 * successive updates build on, so a full state must come first.
 */
#include "network/ReplicationComponent.h"

#include "animation/binding/AnimationReplication.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "network/NetworkEngineMessages.h"
#include "network/NetworkManager.h"
#include "network/RemoteCallArguments.h"
#include "network/StateStream.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"
#include "scripting/ScriptClassRecord.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cstddef>
#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kReplicationRigidBodyClassId = 54;
constexpr int32_t kReplicationAnimationClassId = 111;

ScriptStateSerializer g_scriptStateSerializer = nullptr;
// Allocated by the first addScriptCallName and freed by replicationShutdown, so users must expect
// null.
StringVector* g_scriptCallNames = nullptr;

} // namespace

void setScriptStateSerializer(ScriptStateSerializer serializer) {
    g_scriptStateSerializer = serializer;
}

void addScriptCallName(const char* name) {
    if (g_scriptCallNames == nullptr) {
        g_scriptCallNames = VIREO_NEW(StringVector, kMemLabelDefault);
    }
    // Several script classes may mark methods of the same name; the name is kept and registered
    // once.
    for (const String& known : *g_scriptCallNames) {
        if (known == name) {
            return;
        }
    }
    // The stored copy lets registerKnownScriptCallNames give the whole list to a single manager
    // later, while the next call passes on just the new name.
    g_scriptCallNames->push_back(String(name));
    NetworkManager::registerScriptCallNameEverywhere(name);
}

void registerKnownScriptCallNames(NetworkManager& manager) {
    if (g_scriptCallNames == nullptr) {
        return;
    }
    for (const String& name : *g_scriptCallNames) {
        manager.registerScriptCallName(name.c_str());
    }
}

// ---- construction ----

ReplicationComponent::ReplicationComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), lastSentState(kMemLabelDefault), lastReceivedState(kMemLabelDefault) {
    // fromListLink and fromAllLink read these owners, so they are set before either link can enter
    // a list.
    listLink.owner = this;
    allLink.owner = this;
}

ReplicationComponent::~ReplicationComponent() {
    // The links live inside this object, so leaving either in a list would keep pointers to freed
    // memory there.
    listLink.unlink();
    allLink.unlink();
}

Object* ReplicationComponent::produce(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ReplicationComponent, label, label, mode);
}

ReplicationComponent* ReplicationComponent::fromListLink(ListNode* node) {
    // The cast holds just for nodes that are a replica's link. The list's head is not one, so a
    // walk must stop before converting it.
    return static_cast<ReplicaLink*>(node)->owner;
}

ReplicationComponent* ReplicationComponent::fromAllLink(ListNode* node) {
    return static_cast<ReplicaLink*>(node)->owner;
}

NetworkManager* ReplicationComponent::manager() const {
    return getNetworkManager();
}

// The scene prefix is not transferred; awake takes it from the manager. The number and kind go
// through signed locals that are copied back in both directions, and the kind is reduced to 0 or 1
// because ids are compared field by field.
template <typename Kind> void ReplicationComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.align();
    kind.transfer(replicationMode, "replicationMode");
    transferObjectReferenceField(kind, stateSource, "stateSource", "ObjectReference<Component>");
    int32_t number = int32_t(replicaId.number);
    int32_t isScene = int32_t(replicaId.isSceneReplica);
    kind.transfer(number, "replicaIdNumber");
    kind.transfer(isScene, "replicaIdIsScene");
    replicaId.number = uint32_t(number);
    replicaId.isSceneReplica = isScene != 0 ? 1 : 0;
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ReplicationComponent, ReplicationComponent::kClassName);

// ---- lifecycle ----

void ReplicationComponent::assignSceneNumber(NetworkManager& network) {
    // One walk over the other replicas finds both the highest scene number and any clash. With
    // others numbered 3 and 7, a replica without a usable id becomes 8; with no others it becomes
    // 1.
    uint32_t highest = 0;
    bool duplicate = false;
    for (ListNode* node = network.allReplicas.next; node != &network.allReplicas; node = node->next) {
        ReplicationComponent* other = fromAllLink(node);
        // awake links this replica before calling, so without the skip it would count as its own
        // duplicate.
        if (other == this) {
            continue;
        }
        if (other->replicaId.isSceneReplica != 0 && other->replicaId.number > highest) {
            highest = other->replicaId.number;
        }
        duplicate = duplicate || other->replicaId == replicaId;
    }
    // A unique, nonzero scene id is kept, so a number already given stays the same from one awake
    // to the next.
    const bool usable = replicaId.isSceneReplica != 0 && replicaId.number != 0 && !duplicate;
    if (usable) {
        return;
    }
    // Taken before the id is overwritten: numbering a fresh replica is routine and reported just
    // at a raised log detail, while replacing an existing id is always reported.
    const bool wasZero = replicaId.isZero();
    replicaId = ReplicaId();
    replicaId.number = highest + 1;
    replicaId.isSceneReplica = 1;
    if (!wasZero || network.logDetail > 0) {
        network.reportNotice("Replica of %s numbered %s",
                             getEntity() != nullptr ? getEntity()->getName() : "",
                             replicaIdText(replicaId).c_str());
    }
}

void ReplicationComponent::awake(int32_t mode) {
    EnableableComponent::awake(mode);
    NetworkManager* network = manager();
    if (network == nullptr) {
        return;
    }
    // awake may run again on a linked replica, which must not be inserted twice.
    if (!allLink.isLinked()) {
        network->allReplicas.insertBefore(allLink);
    }
    Entity* entity = getEntity();
    if (!isGameRunning() && entity != nullptr && entity->isActiveInHierarchy()) {
        assignSceneNumber(*network);
    }
    // This has to follow assignSceneNumber, which replaces the whole id and with it the prefix.
    if ((mode & kAwakeLoadedOnMainThread) != 0 && replicaId.isSceneReplica != 0) {
        replicaId.scenePrefix = uint32_t(network->scenePrefix);
    }
}

void ReplicationComponent::reset() {
    EnableableComponent::reset();
    // A source that still resolves is kept; otherwise the entity's own transform becomes the
    // source.
    if (resolveStateSource() == nullptr) {
        if (Entity* entity = getEntity()) {
            setStateSource(entity->getTransform());
        }
    }
}

void ReplicationComponent::onEnable() {
    NetworkManager* network = manager();
    if (network == nullptr) {
        return;
    }
    // The mode at the time of enabling picks the list, and inserting before the head appends at
    // the end.
    ListNode& list = replicationMode != kReplicationOff ? network->syncedReplicas : network->unsyncedReplicas;
    list.insertBefore(listLink);
}

void ReplicationComponent::onDisable() {
    // allLink stays linked, so a disabled replica's number still counts in assignSceneNumber.
    listLink.unlink();
}

// ---- settings ----

void ReplicationComponent::setReplicaId(const ReplicaId& id) {
    NetworkManager* network = manager();
    if (network == nullptr) {
        replicaId = id;
        return;
    }
    network->reportTrace("Replica id %s becomes %s", replicaIdText(replicaId).c_str(),
                         replicaIdText(id).c_str());
    // The owner is worked out from the new id, since replicaId holds the old one until the end. A
    // local owner gets this process's own address, and a server looks up the owning player's.
    if (network->isOwnedLocally(id)) {
        ownerAddress = network->getOwnBoundAddress();
    } else if (network->role == kNetworkRoleServer) {
        ownerAddress = network->addressOfPlayer(network->ownerOf(id));
    } else {
        // A zero address marks a replica that another process owns; handleStateMessage on a client
        // refuses state when the address is not zero.
        ownerAddress = NetAddress(0u, kUnassignedPort);
    }
    visibleTo.resize(network->getPlayerIndexCount(), true);
    replicaId = id;
}

bool ReplicationComponent::setGroup(int32_t value) {
    // The group is used as a shift count into 32-bit masks, where 32 or more would be undefined.
    if (value < 0 || value >= kGroupCount) {
        VIREO_REPORT_ERROR("A replica's group must be from 0 to 31");
        return false;
    }
    group = value;
    return true;
}

void ReplicationComponent::setStateSource(Component* component) {
    // Just the instance id is stored, with 0 for none, and resolveStateSource looks the component
    // up again at each use.
    stateSource.instanceId = component != nullptr ? component->getInstanceId() : 0;
}

Component* ReplicationComponent::resolveStateSource() {
    Object* object = stateSource.resolveChecked(Component::kClassId);
    return static_cast<Component*>(object);
}

bool ReplicationComponent::setPlayerVisibility(int32_t playerId, bool visible) {
    NetworkManager* network = manager();
    const PlayerRecord* player = network != nullptr ? network->findPlayer(playerId) : nullptr;
    // Visibility is kept by the player's index, not by its id, so a player without an index has no
    // bit to change.
    if (player == nullptr || player->index < 0) {
        VIREO_REPORT_ERROR("No player to change the visibility of a replica for");
        return false;
    }
    const uint32_t index = uint32_t(player->index);
    if (index >= visibleTo.size()) {
        visibleTo.resize(index + 1, false);
    }
    visibleTo.set(index, visible);
    network->reportTrace("Replica %s %s player %d", replicaIdText(replicaId).c_str(),
                         visible ? "visible to" : "hidden from", playerId);
    return true;
}

void ReplicationComponent::setInitialSent(uint32_t index, bool sent) {
    // An index past the end already counts as not sent, so clearing it needs no growth. Marking
    // index 5 in a vector of two grows it to six, with 2 to 4 unsent.
    if (index >= initialSent.size()) {
        if (!sent) {
            return;
        }
        initialSent.resize(index + 1, false);
    }
    initialSent.set(index, sent);
    if (NetworkManager* network = manager()) {
        network->reportTrace("Replica %s: full state %s for index %u", replicaIdText(replicaId).c_str(),
                             sent ? "sent" : "not sent", index);
    }
}

void ReplicationComponent::preparePlayerIndex(uint32_t index, bool reused) {
    // A reused index still carries its former player's mark; unless it is cleared, the new player
    // would get updates without ever getting the full state.
    if (reused && index < initialSent.size()) {
        initialSent.clear(index);
    }
    if (index >= visibleTo.size()) {
        visibleTo.resize(index + 1, true);
    } else {
        // The former player may have been hidden from this replica, and that must not pass to the
        // new one.
        visibleTo.set(index, true);
    }
}

void ReplicationComponent::forgetPlayers() {
    // With no marks left, the next sendState gives every player it selects a full state again.
    // visibleTo is left as it is.
    initialSent = BitVector();
    ownerAddress.address = 0;
}

// ---- state values ----

namespace {

// The animation component's states as the animation module lists them: per state its enabled flag, weight
// and time. Writer and reader each walk their own component's states; received records go back through the
// module, which refuses unsound ones. A cut message changes no state.
bool replicationSerializeAnimation(StateStream& stream, Component& animation) {
    AnimationReplicationInterface* states = getAnimationReplicationInterface();
    if (states == nullptr) {
        VIREO_REPORT_ERROR("A replica's animation source cannot be synchronised: no animation module runs");
        return false;
    }
    // No count is sent, so both ends must list the same states in the same order. Having no states
    // counts as success with no values written.
    const int count = states->getStateCount(animation);
    if (count <= 0) {
        return true;
    }
    DynamicArray<ReplicatedStateRecord> records(kMemLabelTemp);
    records.resize(size_t(count));
    // The records are filled from the component in both directions; when reading, the loop below
    // then replaces their values with the received ones.
    states->readStates(animation, records.data(), count);
    for (ReplicatedStateRecord& record : records) {
        bool enabled = record.enabled != 0;
        stream.serializeBool(enabled);
        stream.serializeFloat(record.weight, kReplicationAnimationTolerance);
        stream.serializeFloat(record.time, kReplicationAnimationTolerance);
        record.enabled = enabled ? 1 : 0;
    }
    if (stream.isReading() && stream.isOk()) {
        states->writeStates(animation, records.data(), count);
    }
    return true;
}

} // namespace

// The stream's direction decides whether values are taken from the source or put into it, so
// writer and reader share one field order. The caller passes a source that is not null. False
// means that the source's kind could not be handled; a message that ended early shows in the
// stream's isOk instead.
bool ReplicationComponent::serializeSource(StateStream& stream, Component* source, double timeStamp) {
    const int32_t classId = source->getClassId();
    if (isDerivedFrom(classId, kReplicationRigidBodyClassId)) {
        VIREO_REPORT_ERROR("A replica's rigid-body source cannot be synchronised in this build");
        return false;
    }
    if (isDerivedFrom(classId, kReplicationAnimationClassId)) {
        return replicationSerializeAnimation(stream, *source);
    }
    if (isDerivedFrom(classId, Transform::kClassId)) {
        Transform* transform = static_cast<Transform*>(source);
        // The values pass through copies because a reading stream overwrites them one by one, and
        // the transform must change in a single step or not at all.
        Vector3 position = transform->localPosition;
        Quaternion rotation = transform->localRotation;
        Vector3 scale = transform->localScale;
        stream.serializeVector3(position, kReplicationVectorTolerance);
        stream.serializeQuaternion(rotation, kReplicationRotationTolerance);
        stream.serializeVector3(scale, kReplicationVectorTolerance);
        // A cut message leaves the transform as it was.
        if (stream.isReading() && stream.isOk()) {
            transform->setLocalPositionRotationScale(position, rotation, scale);
        }
        return true;
    }
    if (isDerivedFrom(classId, kScriptComponentClassId)) {
        if (g_scriptStateSerializer == nullptr) {
            VIREO_REPORT_ERROR("A replica's script source cannot be synchronised: no script serialiser");
            return false;
        }
        // Just script sources get the time stamp; packState passes 0 when writing.
        return g_scriptStateSerializer(source, stream, timeStamp);
    }
    VIREO_REPORT_ERROR("A replica's state source is of a kind that cannot be synchronised");
    return false;
}

// Builds a whole message: time prefix and milliseconds, the message id, the replica id, then the
// values, in the order handleStateMessage takes them apart. With both newState and base given, the
// values are compared with the base and recorded in newState; otherwise they are written plainly.
// A false result leaves a partly filled stream that must not be sent.
bool ReplicationComponent::packState(BitStream& stream, DynamicArray<uint8_t>* newState,
                                     const DynamicArray<uint8_t>* base, uint8_t id, bool* changed) {
    *changed = false;
    NetworkManager* network = manager();
    Component* source = resolveStateSource();
    if (network == nullptr || source == nullptr) {
        return false;
    }
    stream.clear();
    // A client behind the relay puts the relay's message id in front of everything else.
    if (network->role == kNetworkRoleClient && network->useRelay) {
        writeEngineMessageId(stream, kEngineMsgRelayToServer);
    }
    writeEngineMessageId(stream, kMsgTimePrefix);
    stream.appendValue(uint64_t(getTimeMilliseconds()));
    writeEngineMessageId(stream, id);
    if (!writeReplicaId(stream, replicaId)) {
        return false;
    }
    if (base != nullptr && newState != nullptr) {
        StateStream values(&stream, newState, base->data(), uint32_t(base->size()), false);
        const bool packed = serializeSource(values, source, 0.0) && values.isOk();
        *changed = packed && values.hasChanged();
        return packed;
    }
    // There is no base to compare with here, so a plainly packed state always counts as changed.
    StateStream values(&stream, false);
    const bool packed = serializeSource(values, source, 0.0) && values.isOk();
    *changed = packed;
    return packed;
}

void ReplicationComponent::sendPacked(BitStream& message, const DynamicArray<const PlayerRecord*>& players,
                                      uint8_t kind) {
    NetworkManager* network = manager();
    UdpPeer* peer = network->getPeer();
    for (const PlayerRecord* player : players) {
        bool sent;
        // For a relayed player the server wraps the message: relay id, the player's address, then
        // the message's whole bytes, sent to the relay's address instead of the player's.
        if (player->relayed && network->role == kNetworkRoleServer) {
            BitStream relayed;
            writeEngineMessageId(relayed, kEngineMsgRelayToClient);
            player->address.transferOut(relayed);
            relayed.appendBytes(message.getData(), message.getBytesUsed());
            sent = peer->queueSendStream(relayed, kPriorityHigh, kind, 0,
                                         AddressOrId::fromAddress(network->relayAddress), false) != 0;
        } else {
            sent = peer->queueSendStream(message, kPriorityHigh, kind, 0,
                                         AddressOrId::fromAddress(player->address), false) != 0;
        }
        // A refused send is reported and the loop goes on, so one unreachable player does not hold
        // up the rest.
        if (!sent) {
            network->reportError("The state of replica %s could not be sent to player %d",
                                 replicaIdText(replicaId).c_str(), player->id);
        }
    }
}

// The address either names the single receiver or, with excluding set, the one player to leave
// out. The remaining players are split into those who already had the full state and those who
// still need it, and each group shares one packed message.
void ReplicationComponent::sendState(const NetAddress& address, bool excluding) {
    NetworkManager* network = manager();
    if (network == nullptr) {
        return;
    }
    // A copy: a refused send reports, and a report's receiver may change the players.
    const DynamicArray<PlayerRecord> players(network->players);
    // These pointers refer to the local copy above, so they stay valid whatever happens to the
    // manager's own list.
    DynamicArray<const PlayerRecord*> updates(kMemLabelTemp);
    DynamicArray<const PlayerRecord*> initials(kMemLabelTemp);
    const bool client = network->role == kNetworkRoleClient;
    for (const PlayerRecord& player : players) {
        const bool addressPasses =
            excluding ? !player.address.equals(address) : player.address.equals(address);
        // Group 3, for example, is tested with the mask value 8.
        const bool groupPasses = (player.groupsToPlayer & (1u << group)) != 0;
        // A client skips both the address and the group test, so every player record it holds goes
        // on to the index and visibility tests.
        if (!client && (!addressPasses || !groupPasses)) {
            continue;
        }
        if (player.index < 0) {
            continue;
        }
        const uint32_t index = uint32_t(player.index);
        // An index that was never recorded counts as visible.
        if (index >= visibleTo.size()) {
            visibleTo.resize(index + 1, true);
        } else if (!visibleTo.test(index)) {
            continue;
        }
        if (index < initialSent.size() && initialSent.test(index)) {
            updates.push_back(&player);
        } else {
            initials.push_back(&player);
            setInitialSent(index, true);
        }
    }
    const bool delta = replicationMode == kReplicationGuaranteedDelta;
    BitStream message;
    // Updates go out before full states: lastSentState is still the base the earlier players hold,
    // and the block for new players replaces it.
    if (!updates.empty()) {
        DynamicArray<uint8_t> newState(kMemLabelDefault);
        bool changed = false;
        packState(message, delta ? &newState : nullptr, delta ? &lastSentState : nullptr,
                  kEngineMsgStateUpdate, &changed);
        if (changed) {
            // A delta makes sense just on top of the one before it, so it is sent guaranteed and
            // in order. A plain update stands alone, and a later one makes up for a lost one.
            sendPacked(message, updates, delta ? kGuaranteedInOrder : kBestEffortLatest);
            network->reportTrace("Sent an update of replica %s", replicaIdText(replicaId).c_str());
            if (delta) {
                // The base advances just when an update was sent; without a change newState is
                // dropped and the base stays as the receivers know it.
                lastSentState = newState;
            }
        }
    }
    if (!initials.empty()) {
        DynamicArray<uint8_t> newState(kMemLabelDefault);
        // The full state is packed against an empty base, so that its values become the next delta's base.
        const DynamicArray<uint8_t> empty(kMemLabelDefault);
        bool changed = false;
        const bool packed = packState(message, delta ? &newState : nullptr, delta ? &empty : nullptr,
                                      kEngineMsgStateInitial, &changed);
        // The test is on packed rather than changed, because a new player needs the full state
        // even when nothing has moved.
        if (packed) {
            sendPacked(message, initials, kGuaranteedInOrder);
            network->reportTrace("Sent the full state of replica %s", replicaIdText(replicaId).c_str());
            if (delta) {
                lastSentState = newState;
            }
        }
    }
}

void ReplicationComponent::receiveState(BitStream& stream, double timeStamp, uint8_t id) {
    NetworkManager* network = manager();
    if (network == nullptr) {
        return;
    }
    const bool delta = replicationMode == kReplicationGuaranteedDelta;
    // The sender packed a full state against an empty base, so the receiver must empty its own
    // before decoding.
    if (id == kEngineMsgStateInitial) {
        initialStateReceived = true;
        lastReceivedState.clear();
    } else if (delta && !initialStateReceived) {
        // Without the full state there is no base to decode a delta against. Plain updates carry
        // all their values and need no such check.
        network->reportError("An update of replica %s came before its full state",
                             replicaIdText(replicaId).c_str());
        return;
    }
    Component* source = resolveStateSource();
    if (source == nullptr) {
        network->reportNotice("Replica %s has no state source", replicaIdText(replicaId).c_str());
        return;
    }
    if (delta) {
        DynamicArray<uint8_t> newState(kMemLabelDefault);
        StateStream values(&stream, &newState, lastReceivedState.data(), uint32_t(lastReceivedState.size()),
                           true);
        serializeSource(values, source, timeStamp);
        // The base is replaced after a complete read; a cut message leaves the earlier one in
        // place.
        if (!values.isOk()) {
            network->reportError("The state of replica %s is cut short", replicaIdText(replicaId).c_str());
            return;
        }
        lastReceivedState = newState;
    } else {
        StateStream values(&stream, true);
        serializeSource(values, source, timeStamp);
        if (!values.isOk()) {
            network->reportError("The state of replica %s is cut short", replicaIdText(replicaId).c_str());
        }
    }
    network->reportTrace("Received the state of replica %s", replicaIdText(replicaId).c_str());
}

// ---- script calls ----

// What every remote call starts with: a manager that is a server or a client, the replica's group sent,
// and the replica's id at the head of the call's stream.
bool ReplicationComponent::beginRemoteCall(const char* name, NetworkManager*& network, Entity*& entity,
                                           BitStream& stream) {
    // Both outputs are set before the checks, so a caller may rely on them just when the result is
    // true.
    network = manager();
    entity = getEntity();
    if (network == nullptr || network->role == kNetworkRoleNone || entity == nullptr) {
        VIREO_REPORT_ERROR("A remote call needs a server or a client");
        return false;
    }
    if (!network->isGroupSent(group)) {
        network->reportInfo("The call %s was not sent: group %d is not sent", name, group);
        return false;
    }
    // An id that no wire form can carry also stops the call, and writeReplicaId has reported it by
    // then.
    return writeReplicaId(stream, replicaId);
}

void ReplicationComponent::callRemote(const char* name, uint32_t mode, ManagedObject* const* arguments,
                                      int32_t argumentCount) {
    NetworkManager* network = nullptr;
    Entity* entity = nullptr;
    BitStream stream;
    if (!beginRemoteCall(name, network, entity, stream)) {
        return;
    }
    // The stream gets the three low bits of the mode, while sendRemoteCall below still receives
    // the full value.
    const uint8_t modeBits = uint8_t(mode & 7u);
    stream.appendBits(&modeBits, kCallModeBits, true);
    // The replica id and mode come before this position, and invokeRemoteMethod expects the stream
    // to stand at the first argument.
    const uint32_t argumentsStart = stream.getBitsUsed();
    // Encoding also checks the arguments, so a mismatch ends the call before anything runs here or
    // is sent.
    if (!encodeCallArguments(*entity, name, stream, arguments, argumentCount)) {
        return;
    }
    // A call to everyone includes the caller, which runs it at once by decoding the same bits the
    // others will get, with its own player id as sender.
    if ((mode & kCallTargetMask) == kCallTargetEveryone) {
        RemoteCallContext context;
        context.senderPlayerId = network->ownPlayerId;
        context.replicaId = replicaId;
        context.timestamp = network->getNetworkClock();
        stream.setReadOffset(argumentsStart);
        invokeRemoteMethod(*entity, name, stream, context);
        // The local call moved the read position, which goes back to the start before the stream
        // is sent.
        stream.rewind();
    }
    network->sendRemoteCall(name, mode, stream, replicaId, group);
}

void ReplicationComponent::callRemoteOnPlayer(const char* name, int32_t playerId,
                                              ManagedObject* const* arguments, int32_t argumentCount) {
    NetworkManager* network = nullptr;
    Entity* entity = nullptr;
    BitStream stream;
    if (!beginRemoteCall(name, network, entity, stream)) {
        return;
    }
    const uint8_t modeBits = uint8_t(kCallTargetPlayer);
    stream.appendBits(&modeBits, kCallModeBits, true);
    const PlayerRecord* target = network->findPlayer(playerId);
    // One bit after the mode tells how the target is named. Zero means that the receiver itself is
    // meant. A client that does not know player 3 writes a one and the id 3 in 32 bits, and sends
    // the call to the server instead.
    if (target != nullptr) {
        stream.appendZeroBit();
    } else if (network->role == kNetworkRoleClient) {
        stream.appendOneBit();
        stream.appendValue(uint32_t(playerId));
        target = network->findPlayer(kServerPlayerId);
    } else {
        // Any other role has nobody to pass the call to, so an unknown player ends it.
        network->reportError("No player %d to call %s on", playerId, name);
        return;
    }
    // The target is null when a client has no record of the server either.
    if (target == nullptr || !encodeCallArguments(*entity, name, stream, arguments, argumentCount)) {
        return;
    }
    network->sendCallToPlayer(name, *target, stream, group);
}

// ---- the manager's state handler ----

void NetworkManager::handleStateMessage(const NetAddress& sender) {
    uint8_t id = 0;
    double timeStamp = 0.0;
    // The read consumes scratch step by step, so each check below also fixes where the next field
    // starts.
    if (!scratch.takeBits(&id, 8, true)) {
        return;
    }
    // The time prefix is optional: when it is there, the id proper follows the time and replaces
    // the prefix in id; otherwise the time stays 0.
    if (id == kMsgTimePrefix) {
        uint64_t milliseconds = 0;
        if (!scratch.takeValue(&milliseconds) || !scratch.takeBits(&id, 8, true)) {
            reportError("A state message from %s is cut short", sender.toStringRotating(true));
            return;
        }
        timeStamp = double(milliseconds) / kNetworkTimeUnitDivisor;
    }
    ReplicaId replicaId;
    if (!readReplicaId(scratch, &replicaId)) {
        reportError("A state message from %s is cut short", sender.toStringRotating(true));
        return;
    }
    ReplicationComponent* replica = findReplica(replicaId);
    // State for a replica unknown here is dropped without a report.
    if (replica == nullptr) {
        return;
    }
    const PlayerRecord* player = findPlayerByAddress(sender);
    if (player == nullptr) {
        reportError("State for replica %s from %s was refused: the sender is not a player",
                    replicaIdText(replicaId).c_str(), sender.toStringRotating(true));
        return;
    }
    if ((player->groupsFromPlayer & (1u << replica->group)) == 0) {
        reportInfo("State in group %d from player %d was not taken", replica->group, player->id);
        return;
    }
    if (role == kNetworkRoleClient) {
        // setReplicaId leaves a zero address on a client for replicas that others own, so a
        // nonzero one means that this process is the source of the state.
        if (replica->ownerAddress.address != 0) {
            reportError("State for replica %s, which this process owns, was refused",
                        replicaIdText(replicaId).c_str());
            return;
        }
        const NetAddress expected = useRelay ? relayAddress : serverAddress;
        // Behind the relay, packets arrive from the relay's address, so the current packet's own
        // sender is compared with that one and not with the server's.
        if (!currentPacket->sender.equals(expected)) {
            reportError("State from %s was refused: only the server sends state",
                        sender.toStringRotating(true));
            return;
        }
    } else if (role == kNetworkRoleServer && ownerOf(replicaId) != player->id) {
        // A server takes state just from the player whose batch the id belongs to, as ownerOf
        // finds it.
        reportError("State for replica %s from player %d, who does not own it, was refused",
                    replicaIdText(replicaId).c_str(), player->id);
        return;
    }
    // scratch now stands at the first value, which is where serializeSource begins to read.
    replica->receiveState(scratch, timeStamp, id);
}

// ---- class set-up ----

namespace {

void replicationRegisterClassRecord() {
    // The base class needs its record first, because the new record refers to it by class id.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(ReplicationComponent::kClassId, EnableableComponent::kClassId,
                   ReplicationComponent::kClassName, static_cast<int32_t>(sizeof(ReplicationComponent)),
                   ReplicationComponent::produce, false);
}

// Every script method marked as a remote call becomes a remote procedure of the network managers' peers.
void replicationInstallCallNameListener() {
    setAttributedMethodListener(addScriptCallName);
}

void replicationShutdown() {
    // The listener goes before the list is freed, as a name arriving later would allocate a new
    // list.
    setAttributedMethodListener(nullptr);
    if (g_scriptCallNames != nullptr) {
        VIREO_DELETE(g_scriptCallNames, kMemLabelDefault);
        g_scriptCallNames = nullptr;
    }
}

} // namespace

void registerReplicationComponentClass() {
    // Nothing is registered at this point; the class registry receives the functions to call for
    // registration, for set-up and at shutdown.
    registerClassCallbacks(ReplicationComponent::kClassId, replicationRegisterClassRecord,
                           replicationInstallCallNameListener, nullptr, replicationShutdown);
}

} // namespace vireo
