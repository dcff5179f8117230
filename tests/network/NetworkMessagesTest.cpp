// The network manager's handling of damaged and unwanted engine messages, fed to its dispatch as received
// packets (no socket is opened): cut relayed packets, welcomes with a batch size of 0 or counts beyond what
// they carry, join, removal and state messages from processes that are no players; the batch count a join
// grants for each reserve, the refusal of reserves below 1 and of a second join from one player; a cut full
// state that moves nothing; a spawn from no player; the spawn header's bounded id count; the replica-id
// allocator's refusals; a state that is not packed when its replica id has no wire form; and a player gone
// again before anyone looks, still counted as joined.
#include "network/NetworkTestWorld.h"

#include "network/NetworkEngineMessages.h"
#include "network/StateStream.h"
#include "network/peer/PeerMessages.h"

#include <vector>

namespace vireo::test {
namespace {

// The tests write messages bit by bit into a BitStream, or as plain bytes, and most pass them to
// dispatch, which wraps them as a received packet and returns how many error reports the manager
// made. A test then compares that number and the manager's roles, players and replica ids with
// what the message should have caused. The two starting points are a client that knows only its
// server's address and a server that owns the first batch of replica ids. The spawn, allocator and
// packing tests call their functions directly, so they do without dispatch and set up whatever it
// would have supplied.
const NetAddress kServerAddress(0x0100007Fu, 40001);
const NetAddress kStrangerAddress(0x0500007Fu, 40009);

class NetworkMessagesTest : public NetworkTestWorld {
protected:
    // Hands the bytes to the manager's dispatch as a packet from sender; the error reports it caused.
    static uint64_t dispatch(NetworkManager* manager, const std::vector<uint8_t>& bytes,
                             const NetAddress& sender) {
        // Many tests make a new manager for each case, so the slot is set again for every packet;
        // code that looks the manager up in the table then finds the one under test.
        setManagerInTable(kManagerSlotNetwork, manager);
        InboundMessage* packet = manager->getPeer()->newInboundMessage(uint32_t(bytes.size()));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // 0 bytes.
        if (!bytes.empty()) {
            std::memcpy(packet->data, bytes.data(), bytes.size());
        }
        packet->sender = sender;
        const uint64_t before = getErrorReportCount();
        manager->currentPacket = packet;
        uint8_t id = bytes.empty() ? 0 : bytes[0];
        // A time-stamped message is the prefix byte, 8 bytes of stamp and then the real message,
        // whose id is byte 9. With only 9 bytes there is no such byte, so the message goes out
        // under the prefix id itself.
        if (id == kMsgTimePrefix && bytes.size() > 9) {
            id = bytes[9];
        }
        manager->handleMessage(id);
        // The manager's pointer is cleared before the packet is released, so it does not outlast
        // the packet.
        manager->currentPacket = nullptr;
        manager->getPeer()->releaseInboundMessage(packet);
        return getErrorReportCount() - before;
    }

    static std::vector<uint8_t> bytesOf(const BitStream& stream) {
        return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
    }

    // The count written and the batches that follow it are separate arguments, so a welcome can
    // claim 5 batches and carry 2. The batches are numbered from 1, as batch 0 is the server's,
    // and the 3 in the fixed words is the player id the client takes.
    static std::vector<uint8_t> welcome(uint32_t batchSize, uint32_t count, uint32_t batchesPresent) {
        BitStream stream;
        writeEngineMessageId(stream, kEngineMsgWelcome);
        for (uint32_t value : {1u, 0u, 3u, batchSize, count}) {
            stream.appendValue(value);
        }
        for (uint32_t i = 0; i < batchesPresent; ++i) {
            stream.appendValue(i + 1);
        }
        return bytesOf(stream);
    }

    // A client waiting for the welcome of the server at kServerAddress.
    NetworkManager* waitingClient() {
        NetworkManager* manager = newManager();
        // The role stays kNetworkRoleNone until a welcome from this address is accepted, so the
        // role tells a refused welcome from an accepted one.
        manager->serverAddress = kServerAddress;
        return manager;
    }

    // A server with one player at kServerAddress's neighbour, without a running peer.
    NetworkManager* serverWithoutPeer() {
        NetworkManager* manager = newManager();
        manager->role = kNetworkRoleServer;
        manager->ownPlayerId = kServerPlayerId;
        // The reset comes first because it sets the batch size and owner that the next call works
        // with. The first batch allocated is batch 0, so ids below kReplicaIdBatchSize are the
        // server's own and later batches go to joining players.
        manager->replicaIds.reset(kReplicaIdBatchSize, manager->replicaIdReserve, kServerPlayerId,
                                  kNoPlayerId);
        manager->replicaIds.addOwnBatch(manager->replicaIds.allocateBatch(kServerPlayerId));
        return manager;
    }
};

TEST_F(NetworkMessagesTest, DamagedOrUnwantedMessagesAreReportedAndChangeNothing) {
    BitStream stampedRelay;
    writeEngineMessageId(stampedRelay, kEngineMsgRelayed);
    kStrangerAddress.transferOut(stampedRelay);
    writeEngineMessageId(stampedRelay, kMsgTimePrefix);
    stampedRelay.appendValue(uint32_t(5)); // 4 of the time stamp's 8 bytes
    BitStream removal;
    writeEngineMessageId(removal, kEngineMsgRemoveBufferedCalls);
    removal.appendValue(uint32_t(0xFFFFFFFF));
    BitStream stateFromStranger;
    writeEngineMessageId(stateFromStranger, kEngineMsgStateUpdate);
    ReplicaId someId;
    someId.number = 1;
    writeReplicaId(stateFromStranger, someId);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        NetAddress sender;
    };
    // Each welcome is wrong in one respect only: the stranger's has a valid size and all its
    // batches, and the one with a batch size of 0 comes from the right address. A relayed message
    // carries 6 bytes of address after its id, so the third case ends exactly where the inner
    // message would begin.
    const Case cases[] = {
        {"a relayed id alone", {kEngineMsgRelayed}, kServerAddress},
        {"a relayed address cut after 3 bytes", {kEngineMsgRelayed, 1, 2, 3}, kServerAddress},
        {"a relayed address with no message after it", {kEngineMsgRelayed, 1, 2, 3, 4, 5, 6}, kServerAddress},
        {"a relayed time-stamped message cut in its stamp", bytesOf(stampedRelay), kServerAddress},
        {"a welcome with a batch size of 0", welcome(0, 1, 1), kServerAddress},
        {"a welcome naming 2^32 - 1 batches", welcome(50, 0xFFFFFFFF, 2), kServerAddress},
        {"a welcome naming 5 batches carrying 2", welcome(50, 5, 2), kServerAddress},
        {"a welcome cut in its header", {kEngineMsgWelcome, 0, 0, 0, 1, 0}, kServerAddress},
        {"a welcome from a process that is not the server", welcome(50, 2, 2), kStrangerAddress},
        {"a join at a process that is no server", {kEngineMsgHello, 0, 0, 0, 1}, kServerAddress},
        {"a removal of buffered calls from no player", bytesOf(removal), kServerAddress},
        {"state from no player", bytesOf(stateFromStranger), kStrangerAddress},
        {"a relay registration cut short", {kEngineMsgRelayRegister, 0, 0}, kServerAddress},
        {"an unknown id", {200, 1, 2}, kServerAddress},
        {"a time-stamped message of 9 bytes", {kMsgTimePrefix, 0, 0, 0, 0, 0, 0, 0, 0}, kServerAddress},
    };
    for (const Case& item : cases) {
        // A new client for each case keeps one message's effects from hiding or causing another's.
        // The checks below cover what an accepted welcome would change: the role, the connections
        // and the ids to hand out.
        NetworkManager* client = waitingClient();
        EXPECT_GE(dispatch(client, item.bytes, item.sender), 1u) << item.name;
        EXPECT_EQ(client->role, kNetworkRoleNone) << item.name;
        EXPECT_EQ(client->getConnectionCount(), 0) << item.name;
        EXPECT_EQ(client->replicaIds.countAvailable(), 0u) << item.name;
    }
}

TEST_F(NetworkMessagesTest, AWelcomeFromTheServerMakesTheClientWithTheBatchesItCarries) {
    const uint32_t batchSize = 7;
    const uint32_t count = 3;
    NetworkManager* client = waitingClient();
    EXPECT_EQ(dispatch(client, welcome(batchSize, count, count), kServerAddress), 0u);
    EXPECT_TRUE(client->hasClientRole());
    EXPECT_EQ(client->ownPlayerId, 3);
    EXPECT_EQ(client->replicaIds.countAvailable(), count * batchSize);
    // Batches 1 to 3 are this client's; an id of batch 0 is the server's.
    ReplicaId own;
    // Batch b covers the ids from b * 7 to b * 7 + 6. Id 14 is thus the first of batch 2, which
    // the welcome carried, and id 6 is the last of batch 0, which it did not.
    own.number = 2 * batchSize;
    ReplicaId servers;
    servers.number = batchSize - 1;
    EXPECT_EQ(client->ownerOf(own), 3);
    EXPECT_EQ(client->ownerOf(servers), kServerPlayerId);
}

TEST_F(NetworkMessagesTest, AJoinGrantsTheBatchesTheReserveNeedsAndReservesBelowOneAreRefused) {
    struct Case {
        int32_t reserve;
    };
    for (const Case item : {Case{100}, Case{101}, Case{1}, Case{kMostReplicaIdReserve}}) {
        NetworkManager* server = serverWithoutPeer();
        ASSERT_TRUE(server->setReplicaIdReserve(item.reserve));
        // The server's own batch is already in the list, so only the growth counts as granted to
        // the player.
        const size_t before = server->replicaIds.batchOwners.size();
        BitStream hello;
        writeEngineMessageId(hello, kEngineMsgHello);
        hello.appendValue(uint32_t(1));
        dispatch(server, bytesOf(hello), kStrangerAddress);
        // This rounds the division up. With batches of 50, a reserve of 100 gives 99 / 50 + 1 = 2,
        // 101 gives 100 / 50 + 1 = 3, and 1 gives 0 / 50 + 1 = 1. It holds only from 1 upwards, as
        // 0 - 1 would become a huge size_t.
        const size_t expected = size_t(item.reserve - 1) / size_t(kReplicaIdBatchSize) + 1;
        EXPECT_EQ(server->replicaIds.batchOwners.size() - before, expected) << item.reserve;
        ASSERT_EQ(server->getConnectionCount(), 1);
        EXPECT_EQ(server->players[0].id, 1);
    }
    NetworkManager* server = serverWithoutPeer();
    BitStream hello;
    writeEngineMessageId(hello, kEngineMsgHello);
    hello.appendValue(uint32_t(1));
    dispatch(server, bytesOf(hello), kStrangerAddress);
    EXPECT_GE(dispatch(server, bytesOf(hello), kStrangerAddress), 1u) << "a second join from a player";
    EXPECT_EQ(server->getConnectionCount(), 1);
    // The loop above accepted the limit itself, so the bound is inclusive. This server's reserve
    // was never changed, so finding the default shows that a refused value is neither stored nor
    // moved into range.
    for (int32_t refused : {0, -1, kMostReplicaIdReserve + 1}) {
        EXPECT_FALSE(server->setReplicaIdReserve(refused)) << refused;
        EXPECT_EQ(server->getReplicaIdReserve(), kDefaultReplicaIdReserve) << refused;
    }
}

// A player that joins and is gone again before anyone looks (both read in one pass) still counts as joined:
// the host's wait for its player ends on it.
TEST_F(NetworkMessagesTest, APlayerGoneAgainStillCountsAsJoined) {
    NetworkManager* server = serverWithoutPeer();
    EXPECT_EQ(server->getJoinedPlayerCount(), 0);
    BitStream hello;
    writeEngineMessageId(hello, kEngineMsgHello);
    hello.appendValue(uint32_t(1));
    dispatch(server, bytesOf(hello), kStrangerAddress);
    dispatch(server, {kMsgGoodbye}, kStrangerAddress);
    // Connections count the players present, while the joined count is a running total that a
    // goodbye does not lower.
    EXPECT_EQ(server->getConnectionCount(), 0);
    EXPECT_EQ(server->getJoinedPlayerCount(), 1);
}

TEST_F(NetworkMessagesTest, TheSpawnHeaderBoundsItsReplicaIdCount) {
    // A header is five words, a kind byte, seven floats, the id count and the ids. As in the
    // welcome, the count and the number of ids written are separate, so that they can disagree.
    const auto header = [](uint32_t count, uint32_t idsPresent) {
        BitStream stream;
        for (uint32_t word : {0u, 1u, 2u, 3u, 4u}) {
            stream.appendValue(word);
        }
        const uint8_t wholeEntity = kSpawnWholeEntity;
        stream.appendBits(&wholeEntity, 8, true);
        for (int i = 0; i < 7; ++i) {
            stream.appendValue(0.5f);
        }
        stream.appendValue(count);
        for (uint32_t i = 0; i < idsPresent; ++i) {
            ReplicaId id;
            id.number = i + 1;
            writeReplicaId(stream, id);
        }
        return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
    };
    std::vector<uint8_t> cut = header(0, 0);
    // The five words and the kind byte take 21 bytes, so 30 bytes leave 9 for the floats: two
    // whole ones and a single byte of the third.
    cut.resize(30);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The count above the limit brings all its ids, so only the limit can refuse it. The count of
    // 3 is within the limit, so only the missing id can.
    const Case cases[] = {
        {"two ids for a count of 2", header(2, 2), true},
        {"a count of 2^32 - 1", header(0xFFFFFFFF, 2), false},
        {"a count above the most a spawn carries", header(kMostSpawnReplicaIds + 1, kMostSpawnReplicaIds + 1),
         false},
        {"a count of 3 with 2 ids", header(3, 2), false},
        {"a header cut in its position", cut, false},
    };
    for (const Case& item : cases) {
        BitStream stream(item.bytes.data(), uint32_t(item.bytes.size()), false);
        SpawnHeader out;
        EXPECT_EQ(readSpawnHeader(stream, out), item.accepted) << item.name;
    }
}

TEST_F(NetworkMessagesTest, ASpawnOrAStateFromAProcessThatIsNoPlayerIsRefused) {
    NetworkManager* server = serverWithoutPeer();
    Entity* prefab = newReplicatedEntity(Vector3{0, 0, 0}, false);
    AssetId128 assetId;
    assetId.words[0] = 9;
    // The template is registered and the payload below is complete, so an unknown asset or a cut
    // header cannot be what refuses the spawn; the sender is left as the reason.
    server->addSpawnTemplate(assetId, prefab);
    BitStream payload;
    payload.appendValue(uint32_t(0));
    for (uint32_t word : assetId.words) {
        payload.appendValue(word);
    }
    const uint8_t wholeEntity = kSpawnWholeEntity;
    payload.appendBits(&wholeEntity, 8, true);
    for (float value : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f}) {
        payload.appendValue(value);
    }
    payload.appendValue(uint32_t(1));
    ReplicaId id;
    // This is the first id of batch 1, outside the batch the server owns.
    id.number = kReplicaIdBatchSize;
    writeReplicaId(payload, id);
    CallArguments call;
    // The call points into the payload's storage and gives its length in bits, so the payload must
    // stay alive and unchanged until receiveSpawn returns.
    call.input = payload.getData();
    call.inputBits = payload.getBitsUsed();
    call.sender = kStrangerAddress;
    call.peer = server->getPeer();
    const uint64_t before = getErrorReportCount();
    server->receiveSpawn(&call);
    EXPECT_GE(getErrorReportCount() - before, 1u);
    EXPECT_EQ(server->findReplica(id, false), nullptr);
    // A refused spawn must not stay among the buffered calls either.
    EXPECT_TRUE(server->bufferedCalls.empty());
}

TEST_F(NetworkMessagesTest, TheAllocatorRefusesBatchesBeyondTheWireFormAndABatchSizeOfZero) {
    ReplicaIdAllocator allocator;
    EXPECT_FALSE(allocator.reset(0, 100, 0, -1));
    EXPECT_EQ(allocator.getBatchSize(), kReplicaIdBatchSize) << "the previous size stays";
    ReplicaId any;
    any.number = 12345;
    // The number lies in no batch the allocator knows, so it has no owner.
    EXPECT_EQ(allocator.ownerOf(any), -1);

    ASSERT_TRUE(allocator.reset(kReplicaIdBatchSize, 100, 0, -1));
    allocator.addOwnBatch(allocator.allocateBatch(0));
    EXPECT_EQ(allocator.takeId().number, 1u) << "id 0 names no replica";
    // This is the batch that holds the largest number allowed. The one after it starts past that
    // number and is refused, while the one before it ends below it and fits whole.
    const uint32_t lastBatch = kReplicaIdLargestAllocatedNumber / uint32_t(kReplicaIdBatchSize);
    EXPECT_FALSE(allocator.addReceivedBatch(lastBatch + 1));
    EXPECT_TRUE(allocator.addReceivedBatch(lastBatch - 1));

    ASSERT_TRUE(allocator.reset(kReplicaIdBatchSize, 0, 0, -1));
    EXPECT_EQ(allocator.batchesNeeded(), 0u) << "a reserve of 0 needs no batch";
    ASSERT_TRUE(allocator.reset(kReplicaIdBatchSize, 100, 0, -1));
    // The reset dropped the earlier batches, so these two of 50 are all it holds. Neither is batch
    // 0, which would lose id 0, so taking one id leaves 99; the single id short of 100 rounds up
    // to a whole batch.
    allocator.addReceivedBatch(1);
    allocator.addReceivedBatch(2);
    allocator.takeId();
    EXPECT_EQ(allocator.batchesNeeded(), 1u) << "99 held of 100";
    allocator.outstandingRequests = 1;
    EXPECT_EQ(allocator.batchesNeeded(), 0u) << "the batch asked for counts";
}

TEST_F(NetworkMessagesTest, ACutFullStateFromTheServerLeavesTheCopyWhereItWas) {
    NetworkManager* client = waitingClient();
    // The welcome grants batches 1 and 2, so id 1 below belongs to the server and the state comes
    // from the replica's owner. Only the cut is then left to refuse it.
    ASSERT_EQ(dispatch(client, welcome(kReplicaIdBatchSize, 2, 2), kServerAddress), 0u);
    Entity* entity = newReplicatedEntity(Vector3{1, 2, 3}, true);
    ReplicaId id;
    id.number = 1; // of the server's batch
    replicaOf(entity)->setReplicaId(id);
    BitStream message;
    writeEngineMessageId(message, kEngineMsgStateInitial);
    writeReplicaId(message, id);
    message.appendOneBit();
    message.appendValue(9.0f); // the position's x, and nothing after it
    EXPECT_GE(dispatch(client, bytesOf(message), kServerAddress), 1u);
    // The x of 9 did arrive, yet x is still 1: a full state has to be read to its end before any
    // of it is applied.
    EXPECT_EQ(transformOf(entity)->localPosition, (Vector3{1, 2, 3}));
    EXPECT_TRUE(replicaOf(entity)->lastReceivedState.empty()) << "the delta base stays as it was";
}

TEST_F(NetworkMessagesTest, AStateWhoseReplicaIdHasNoWireFormIsNotPacked) {
    NetworkManager* server = serverWithoutPeer();
    Entity* entity = newReplicatedEntity(Vector3{1, 2, 3}, true);
    ReplicationComponent* replica = replicaOf(entity);
    ReplicaId tooLarge;
    tooLarge.number = kReplicaIdLargestAllocatedNumber + 1;
    replica->setReplicaId(tooLarge);
    BitStream message;
    DynamicArray<uint8_t> newState;
    const DynamicArray<uint8_t> base;
    // It starts as true, so the false expected below can only come from the call.
    bool changed = true;
    // This test does not go through dispatch, so it puts the manager into the table itself before
    // packing.
    setManagerInTable(kManagerSlotNetwork, server);
    EXPECT_FALSE(replica->packState(message, &newState, &base, kEngineMsgStateUpdate, &changed));
    EXPECT_FALSE(changed);
}

} // namespace
} // namespace vireo::test
