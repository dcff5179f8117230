// libFuzzer entry point for the engine's network messages: a world with the entity classes, the network
// manager and the replicated component holds a server manager (one player, a replica of its own and one of
// the player's) and a client manager (joined to that server, with a copy of the server's replica), both
// with a spawn template and without a running peer. The input is records of a selector byte, a 2-byte
// little-endian length and that many bytes. Bit 0 of the selector picks the manager; bits 1-2 the road: 0
// the manager's dispatch of a received packet (relayed packets, welcomes, joins, state updates and every
// other id), 1 a spawn call, 2 a script call on a replica, 3 a destroy call; bit 3 whether the sender is
// the manager's known peer or a stranger. Any input must leave both managers without a crash or a hang, no
// field may be read beyond the bytes given (each record is a block of exactly its length), and no count
// from the input may size an allocation: the peer's allocation hooks trap on one block above 4 MiB. Each
// input runs in a world of its own. The seeds are the messages a session exchanges.
#include "FuzzSupport.h"

#include "core/objects/ClassRegistry.h"
#include "network/NetworkEngineMessages.h"
#include "network/NetworkManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/RemoteCalls.h"
#include "network/peer/UdpPeer.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/entities/ManagerTable.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr size_t kNetworkFuzzLargestBlock = 4u * 1024u * 1024u;
const NetAddress kNetworkFuzzServer(0x0100007Fu, 41000);
const NetAddress kNetworkFuzzPlayer(0x0100007Fu, 41001);
const NetAddress kNetworkFuzzStranger(0x0900007Fu, 41009);
constexpr char kNetworkFuzzCallName[] = "fuzzCall";

void* networkFuzzAllocate(size_t size, const char*, int) {
    if (size > kNetworkFuzzLargestBlock) {
        __builtin_trap(); // an allocation sized by what a remote process said
    }
    return std::malloc(size);
}

void* networkFuzzReallocate(void* block, size_t size, const char*, int) {
    if (size > kNetworkFuzzLargestBlock) {
        __builtin_trap();
    }
    return std::realloc(block, size);
}

Entity* networkFuzzEntity(bool active) {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    entity->attachComponent(transform);
    auto* replica = static_cast<ReplicationComponent*>(
        produceObject(ReplicationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->attachComponent(replica);
    replica->reset();
    if (active) {
        entity->activate();
    } else {
        entity->active = 1;
    }
    return entity;
}

void networkFuzzAddReplica(NetworkManager* manager, uint32_t number) {
    setManagerInTable(kManagerSlotNetwork, manager);
    Entity* entity = networkFuzzEntity(true);
    ReplicaId id;
    id.number = number;
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        if (entity->getComponentAt(i)->getClassId() == ReplicationComponent::kClassId) {
            static_cast<ReplicationComponent*>(entity->getComponentAt(i))->setReplicaId(id);
        }
    }
}

struct NetworkFuzzWorld {
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
};

NetworkFuzzWorld networkFuzzStart() {
    startEntityTestWorld(
        [] {
            static const bool recorded = [] {
                registerEnableableComponentCallbacks();
                registerClassCallbacks(NetworkManager::kClassId, registerNetworkManagerClass, nullptr,
                                       nullptr, nullptr);
                registerReplicationComponentClass();
                addScriptCallName(kNetworkFuzzCallName);
                return true;
            }();
            (void)recorded;
        },
        &runClassInitCallbacks);
    setGameRunning(true);
    NetworkFuzzWorld world;
    world.server = static_cast<NetworkManager*>(
        produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    world.client = static_cast<NetworkManager*>(
        produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    Entity* prefab = networkFuzzEntity(false);
    AssetId128 assetId;
    assetId.words[0] = 1;
    world.server->addSpawnTemplate(assetId, prefab);
    world.client->addSpawnTemplate(assetId, prefab);

    NetworkManager& server = *world.server;
    server.role = kNetworkRoleServer;
    server.ownPlayerId = kServerPlayerId;
    server.groupsSent = kAllGroups;
    server.replicaIds.reset(kReplicaIdBatchSize, kDefaultReplicaIdReserve, kServerPlayerId, kNoPlayerId);
    server.replicaIds.addOwnBatch(server.replicaIds.allocateBatch(kServerPlayerId));
    server.replicaIds.allocateBatch(1);
    PlayerRecord player;
    player.id = 1;
    player.index = server.takePlayerIndex();
    player.address = kNetworkFuzzPlayer;
    server.players.push_back(player);
    server.lastPlayerId = 1;
    networkFuzzAddReplica(&server, 1);
    networkFuzzAddReplica(&server, kReplicaIdBatchSize);

    NetworkManager& client = *world.client;
    client.role = kNetworkRoleClient;
    client.ownPlayerId = 1;
    client.groupsSent = kAllGroups;
    client.serverAddress = kNetworkFuzzServer;
    client.replicaIds.reset(kReplicaIdBatchSize, kDefaultReplicaIdReserve, kServerPlayerId, 1);
    client.replicaIds.addReceivedBatch(1);
    PlayerRecord serverRecord;
    serverRecord.id = kServerPlayerId;
    serverRecord.index = 0;
    serverRecord.address = kNetworkFuzzServer;
    client.players.push_back(serverRecord);
    networkFuzzAddReplica(&client, 1);
    return world;
}

void networkFuzzStop(NetworkFuzzWorld& world) {
    for (NetworkManager* manager : {world.server, world.client}) {
        setManagerInTable(kManagerSlotNetwork, manager);
        manager->disconnect(0, true);
    }
    setManagerInTable(kManagerSlotNetwork, nullptr);
    stopEntityTestWorld();
}

void networkFuzzRecord(NetworkFuzzWorld& world, uint8_t selector, const uint8_t* bytes, uint32_t length) {
    NetworkManager* manager = (selector & 1) == 0 ? world.server : world.client;
    setManagerInTable(kManagerSlotNetwork, manager);
    const bool known = (selector & 8) == 0;
    const NetAddress sender = !known                    ? kNetworkFuzzStranger
                              : manager == world.server ? kNetworkFuzzPlayer
                                                        : kNetworkFuzzServer;
    // A block of exactly the record's length: a read past it is a fault the address sanitizer sees.
    uint8_t* copy = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length == 0 ? 1 : length));
    std::memcpy(copy, bytes, length);
    const uint32_t road = (selector >> 1) & 3;
    if (road == 0) {
        InboundMessage* packet = manager->getPeer()->wrapInboundMessage(copy, length);
        packet->sender = sender;
        uint8_t id = length > 0 ? copy[0] : 0;
        if (id == kMsgTimePrefix && length > 9) {
            id = copy[9];
        }
        manager->currentPacket = packet;
        if (length > 0) {
            manager->handleMessage(id);
        }
        manager->currentPacket = nullptr;
        manager->getPeer()->releaseInboundMessage(packet);
        return;
    }
    CallArguments call;
    call.input = copy;
    call.inputBits = length * 8;
    call.sender = sender;
    call.timeStamp = 1000;
    call.peer = manager->getPeer();
    if (road == 1) {
        manager->receiveSpawn(&call);
    } else if (road == 2) {
        manager->receiveScriptCall(kNetworkFuzzCallName, &call);
    } else {
        manager->receiveDestroy(&call);
    }
    VIREO_PEER_FREE(copy);
}

void networkFuzzAdd(std::vector<uint8_t>& input, uint8_t selector, const BitStream& stream) {
    input.push_back(selector);
    input.push_back(uint8_t(stream.getBytesUsed()));
    input.push_back(uint8_t(stream.getBytesUsed() >> 8));
    input.insert(input.end(), stream.getData(), stream.getData() + stream.getBytesUsed());
}

void networkFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<uint8_t> input;
    BitStream welcome;
    writeEngineMessageId(welcome, kEngineMsgWelcome);
    for (uint32_t value : {1u, 0u, 2u, 50u, 2u, 3u, 4u}) {
        welcome.appendValue(value);
    }
    networkFuzzAdd(input, 1, welcome);
    BitStream state;
    writeEngineMessageId(state, kMsgTimePrefix);
    state.appendValue(uint64_t(1234));
    writeEngineMessageId(state, kEngineMsgStateInitial);
    ReplicaId id;
    id.number = 1;
    writeReplicaId(state, id);
    for (int i = 0; i < 10; ++i) {
        state.appendZeroBit();
        state.appendValue(float(i));
    }
    networkFuzzAdd(input, 1, state);
    seeds.add("welcome_and_state", input.data(), input.size());

    input.clear();
    BitStream relayed;
    writeEngineMessageId(relayed, kEngineMsgRelayed);
    kNetworkFuzzPlayer.transferOut(relayed);
    writeEngineMessageId(relayed, kEngineMsgHello);
    relayed.appendValue(uint32_t(1));
    networkFuzzAdd(input, 0, relayed);
    BitStream spawn;
    for (uint32_t word : {0u, 1u, 0u, 0u, 0u}) {
        spawn.appendValue(word);
    }
    const uint8_t wholeEntity = kSpawnWholeEntity;
    spawn.appendBits(&wholeEntity, 8, true);
    for (float value : {1.f, 2.f, 3.f, 0.f, 0.f, 0.f, 1.f}) {
        spawn.appendValue(value);
    }
    spawn.appendValue(uint32_t(1));
    id.number = kReplicaIdBatchSize + 1;
    writeReplicaId(spawn, id);
    networkFuzzAdd(input, 2, spawn);
    BitStream call;
    id.number = 1;
    writeReplicaId(call, id);
    const uint8_t mode = kCallTargetEveryone | kCallBuffered;
    call.appendBits(&mode, kCallModeBits, true);
    call.appendValue(int32_t(5));
    networkFuzzAdd(input, 4, call);
    BitStream destroy;
    id.number = kReplicaIdBatchSize;
    writeReplicaId(destroy, id);
    networkFuzzAdd(input, 6, destroy);
    seeds.add("relayed_join_spawn_call_destroy", input.data(), input.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::networkFuzzWriteSeeds);
    vireo::peerAllocationHooks().allocate = vireo::networkFuzzAllocate;
    vireo::peerAllocationHooks().reallocate = vireo::networkFuzzReallocate;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::NetworkFuzzWorld world = vireo::networkFuzzStart();
    while (size >= 3) {
        const uint8_t selector = data[0];
        const uint32_t length = uint32_t(data[1]) | (uint32_t(data[2]) << 8);
        data += 3;
        size -= 3;
        const uint32_t taken = length < size ? length : uint32_t(size);
        vireo::networkFuzzRecord(world, selector, data, taken);
        data += taken;
        size -= taken;
    }
    vireo::networkFuzzStop(world);
    return 0;
}
