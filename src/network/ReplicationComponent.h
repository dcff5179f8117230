#pragma once
// ReplicationComponent (class 148): the component that makes an entity take part in a network game. It
// carries the entity's replica id, names the component whose state it synchronises (a transform, an
// animation component through the animation module's states, or a script component through the script
// layer's serialiser), belongs to one of 32 groups and keeps per-player bits: which players may see it and
// which have had a full state. At the manager's send rate the replica's owner sends a full state (128) to
// each player that has had none, then changes only (mode 1, against the last state sent) or full states
// every pass (mode 2) as updates (127).

#include "core/containers/BitVector.h"
#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/objects/ObjectReference.h"
#include "network/ReplicaId.h"
#include "network/peer/NetAddress.h"
#include "world/EnableableComponent.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class BitStream;
class NetworkManager;
class StateStream;
class ManagedObject;

enum ReplicationMode : int32_t {
    kReplicationOff = 0,
    kReplicationGuaranteedDelta = 1,
    kReplicationBestEffortFull = 2,
};

// How far a value may move before a delta pass sends it again.
inline constexpr float kReplicationVectorTolerance = 0.0001f;
inline constexpr float kReplicationRotationTolerance = 0.0001f;
// The same for an animation state's weight and time.
inline constexpr float kReplicationAnimationTolerance = 0.0001f;

// Writes or reads a script component's state through its serialisation callback; installed by the script
// layer (null: such a source is reported). False when the script has no such callback.
using ScriptStateSerializer = bool (*)(Component* scriptComponent, StateStream& stream, double timeStamp);
void setScriptStateSerializer(ScriptStateSerializer serializer);

class ReplicationComponent;

// A list link that knows its replica.
struct ReplicaLink : ListNode {
    ReplicationComponent* owner = nullptr;
};

class ReplicationComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 148;
    static constexpr char kClassName[] = "ReplicationComponent";

    ReplicationComponent(MemoryLabel label, ObjectCreationMode mode);
    ~ReplicationComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* produce(MemoryLabel label, ObjectCreationMode mode);
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The replica of a link in the manager's synced or unsynced list, or in its list of all replicas.
    static ReplicationComponent* fromListLink(ListNode* node);
    static ReplicationComponent* fromAllLink(ListNode* node);

    void awake(int32_t mode) override;
    void reset() override;
    void onEnable() override;
    void onDisable() override;

    void setReplicaId(const ReplicaId& id);
    const ReplicaId& getReplicaId() const { return replicaId; }
    // A group of 32 or more is refused with an error report.
    bool setGroup(int32_t value);
    int32_t getGroup() const { return group; }
    void setStateSource(Component* component);
    Component* resolveStateSource();
    bool setPlayerVisibility(int32_t playerId, bool visible);
    void setInitialSent(uint32_t index, bool sent);

    // Sends the state to the players the rules pick: on a server, with excluding, every player but the
    // one at address; on a client, the server.
    void sendState(const NetAddress& address, bool excluding);
    // Packs the state message with id into stream; with base, a delta against it collected in newState.
    // False for no or an unusable source; changed tells whether a value changed (always without a base).
    bool packState(BitStream& stream, DynamicArray<uint8_t>* newState, const DynamicArray<uint8_t>* base,
                   uint8_t id, bool* changed);
    // Applies a received state message, read from stream after the replica id.
    void receiveState(BitStream& stream, double timeStamp, uint8_t id);

    // Script calls through this replica: the arguments are checked against the scripts' remote method and
    // written after [replica id][mode]; a call to everyone runs here first. Reports and sends nothing when
    // this process has no role, the group is not sent or the arguments do not match.
    void callRemote(const char* name, uint32_t mode, ManagedObject* const* arguments, int32_t argumentCount);
    void callRemoteOnPlayer(const char* name, int32_t playerId, ManagedObject* const* arguments,
                            int32_t argumentCount);

    // The manager's per-player bookkeeping.
    void preparePlayerIndex(uint32_t index, bool reused);
    void forgetPlayers();

    // ---- fields (the design's names) ----
    ReplicaId replicaId;
    ObjectReference stateSource; // resolved at each use: the source may go before the replica
    NetAddress ownerAddress{0u, kUnassignedPort};
    int32_t group = 0;
    int32_t replicationMode = kReplicationGuaranteedDelta;
    DynamicArray<uint8_t> lastSentState;
    DynamicArray<uint8_t> lastReceivedState;
    BitVector initialSent;
    BitVector visibleTo;
    ReplicaLink listLink;
    ReplicaLink allLink;
    bool initialStateReceived = false;

private:
    NetworkManager* manager() const;
    bool beginRemoteCall(const char* name, NetworkManager*& network, Entity*& entity, BitStream& stream);
    bool serializeSource(StateStream& stream, Component* source, double timeStamp);
    void assignSceneNumber(NetworkManager& network);
    void sendPacked(BitStream& message, const DynamicArray<const struct PlayerRecord*>& players,
                    uint8_t kind);
};

// The class callbacks of class 148.
void registerReplicationComponentClass();
// Remote-procedure names of scripts, registered with every network manager's peer (the script layer adds
// them as it finds methods marked as remote procedures).
void addScriptCallName(const char* name);
void registerKnownScriptCallNames(NetworkManager& manager);

} // namespace vireo
