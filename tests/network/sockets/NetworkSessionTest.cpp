// A server and a client network manager in one process, each on its own peer over 127.0.0.1: the join
// exchange and the players both sides see, a connect to several hosts that joins the first that answers (and
// an empty host list that starts nothing), a spawned object whose copy on the client follows the server's
// transform at each send pass while idle passes send nothing (state messages counted at the client), the
// states of an older animation component following the server's in the same way, and the server's removal
// of a departed client's objects and buffered calls.
#include "network/NetworkTestWorld.h"

#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/AnimationState.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "network/NetworkEngineMessages.h"
#include "network/peer/PeerMessages.h"

#include <vector>

namespace vireo::test {
namespace {

class NetworkSessionTest : public NetworkTestWorld {
protected:
    // The client's frame with its messages observed: each received message is noted (the lengths of the
    // state messages are kept) and handed to the client's dispatch, as its update would.
    std::vector<uint32_t> clientFrameCountingState() {
        setManagerInTable(kManagerSlotNetwork, client);
        std::vector<uint32_t> stateLengths;
        while (InboundMessage* packet = client->getPeer()->nextMessage()) {
            const bool stamped = packet->length > 9 && packet->data[0] == kMsgTimePrefix;
            const uint8_t id = stamped ? packet->data[9] : packet->data[0];
            if (id == kEngineMsgStateUpdate || id == kEngineMsgStateInitial) {
                stateLengths.push_back(packet->length);
            }
            client->currentPacket = packet;
            client->handleMessage(id);
            client->currentPacket = nullptr;
            client->getPeer()->releaseInboundMessage(packet);
        }
        return stateLengths;
    }

    // One send pass of the server (its clock moved past the pass interval first).
    void serverPass() {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        step(server);
    }

    // Steps the client until a state message arrives; the lengths of those that came.
    std::vector<uint32_t> clientUntilState() {
        std::vector<uint32_t> lengths;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lengths.empty() && std::chrono::steady_clock::now() < deadline) {
            const std::vector<uint32_t> now = clientFrameCountingState();
            lengths.insert(lengths.end(), now.begin(), now.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return lengths;
    }

    Entity* makeTemplate() { return addTemplate(newReplicatedEntity(Vector3{0, 0, 0}, false)); }

    Entity* addTemplate(Entity* prefab) {
        AssetId128 assetId;
        assetId.words[0] = 0x0BADF00D;
        assetId.words[3] = 7;
        server->addSpawnTemplate(assetId, prefab);
        client->addSpawnTemplate(assetId, prefab);
        return prefab;
    }

    static Entity* findCopy(NetworkManager* manager, const ReplicaId& id) {
        setManagerInTable(kManagerSlotNetwork, manager);
        ReplicationComponent* replica = manager->findReplica(id, false);
        return replica != nullptr ? replica->getEntity() : nullptr;
    }
};

TEST_F(NetworkSessionTest, AClientJoinsAndBothSidesSeeTheirPlayers) {
    startServerAndClient();
    DynamicArray<int32_t> serverPlayers;
    server->getPlayerIds(serverPlayers);
    ASSERT_EQ(serverPlayers.size(), 1u);
    EXPECT_EQ(serverPlayers[0], 1);
    EXPECT_EQ(client->ownPlayerId, 1);
    DynamicArray<int32_t> clientPlayers;
    client->getPlayerIds(clientPlayers);
    ASSERT_EQ(clientPlayers.size(), 1u);
    EXPECT_EQ(clientPlayers[0], kServerPlayerId);
    // The welcome carried enough batches for the reserve: (100 - 1) / 50 + 1 of them.
    const uint32_t batches = uint32_t(kDefaultReplicaIdReserve - 1) / uint32_t(kReplicaIdBatchSize) + 1;
    EXPECT_EQ(client->replicaIds.countAvailable(), batches * uint32_t(kReplicaIdBatchSize));
    EXPECT_EQ(client->replicaIds.getBatchSize(), kReplicaIdBatchSize);
}

TEST_F(NetworkSessionTest, TheClientsCopyFollowsTheServersTransformAndIdlePassesSendNothing) {
    startServerAndClient();
    server->statePassRate = 1000.0f;
    Entity* prefab = makeTemplate();
    setManagerInTable(kManagerSlotNetwork, server);
    auto* original =
        static_cast<Entity*>(server->spawnTemplate(prefab, Vector3{1, 2, 3}, Quaternion{0, 0, 0, 1}, 0));
    ASSERT_NE(original, nullptr);
    const ReplicaId id = replicaOf(original)->getReplicaId();
    EXPECT_EQ(id.number, 1u) << "the server's first id";
    Entity* copy = nullptr;
    ASSERT_TRUE(stepUntil([&] { return (copy = findCopy(client, id)) != nullptr; }));
    EXPECT_NE(copy, original);

    // The first passes bring the full state, and with nothing moved no update follows it.
    ASSERT_TRUE(stepUntil([&] { return replicaOf(copy)->initialStateReceived; }));
    EXPECT_EQ(transformOf(copy)->localPosition, (Vector3{1, 2, 3}));

    // At each frame the server's transform moves; after that frame's pass the copy stands where it was.
    for (int frame = 1; frame <= 5; ++frame) {
        const Vector3 moved{1.0f + 0.5f * float(frame), 2.0f, 3.0f - 0.25f * float(frame)};
        transformOf(original)->setLocalPosition(moved);
        serverPass();
        ASSERT_FALSE(clientUntilState().empty()) << "frame " << frame;
        EXPECT_EQ(transformOf(copy)->localPosition, moved) << "frame " << frame;
    }

    // Passes with nothing moved send nothing: the next state to arrive is the one after a move of x alone,
    // and it holds the header, the id and one changed float with nine unchanged bits.
    for (int pass = 0; pass < 5; ++pass) {
        serverPass();
    }
    Vector3 last = transformOf(original)->localPosition;
    last.x += 1.0f;
    transformOf(original)->setLocalPosition(last);
    serverPass();
    const std::vector<uint32_t> lengths = clientUntilState();
    ASSERT_EQ(lengths.size(), 1u);
    const uint32_t headerBits = 8 + 64 + 8 + 16; // stamp id, time, state id, a 16-bit replica id
    const uint32_t valueBits = (1 + 32) + 1 + 1  // x changed, y and z not
                               + 4               // the rotation's four unchanged floats
                               + 3;              // the scale's three
    EXPECT_EQ(lengths[0], (headerBits + valueBits + 7) / 8);
    EXPECT_EQ(transformOf(copy)->localPosition, last);
}

// A session in a world with the older animation component and its module running.
class AnimatedSessionTest : public NetworkSessionTest {
protected:
    void SetUp() override {
        startWorld([] {
            registerAnimationClipAssetClass();
            registerSimpleAnimationComponentClass();
        });
        initializeAnimationModule();
        afterObjectsDeleted = [] { shutdownAnimationModule(); };
    }

    // A template whose replica sends the states of an animation component of two clips.
    Entity* makeAnimatedTemplate() {
        Entity* prefab = newReplicatedEntity(Vector3{0, 0, 0}, false);
        auto* animation = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        for (const char* name : {"walk", "wave"}) {
            auto* clip = static_cast<AnimationClipAsset*>(
                produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            clip->setName(name);
            animation->clips.pushBack(ObjectReference{clip->getInstanceId()});
        }
        prefab->attachComponent(animation);
        replicaOf(prefab)->setStateSource(animation);
        return addTemplate(prefab);
    }

    static SimpleAnimationComponent* animationOf(Entity* entity) {
        Component* source = replicaOf(entity)->resolveStateSource();
        return source != nullptr && source->getClassId() == SimpleAnimationComponent::kClassId
                   ? static_cast<SimpleAnimationComponent*>(source)
                   : nullptr;
    }
};

TEST_F(AnimatedSessionTest, TheClientsCopyFollowsTheServersAnimationStates) {
    startServerAndClient();
    server->statePassRate = 1000.0f;
    Entity* prefab = makeAnimatedTemplate();
    setManagerInTable(kManagerSlotNetwork, server);
    auto* original =
        static_cast<Entity*>(server->spawnTemplate(prefab, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, 0));
    ASSERT_NE(original, nullptr);
    const ReplicaId id = replicaOf(original)->getReplicaId();
    Entity* copy = nullptr;
    ASSERT_TRUE(stepUntil([&] { return (copy = findCopy(client, id)) != nullptr; }));
    ASSERT_TRUE(stepUntil([&] { return replicaOf(copy)->initialStateReceived; }));
    SimpleAnimationComponent* played = animationOf(original);
    SimpleAnimationComponent* follower = animationOf(copy);
    ASSERT_NE(played, nullptr);
    ASSERT_NE(follower, nullptr);
    ASSERT_NE(follower, played) << "the copy's replica sends its own component";
    played->ensureStates();
    follower->ensureStates();
    ASSERT_EQ(played->states.size(), 2u);
    ASSERT_EQ(follower->states.size(), 2u);

    // At each frame the server's second state moves on; after that frame's pass the copy's states match.
    for (int frame = 1; frame <= 3; ++frame) {
        AnimationState& wave = *played->states[1];
        wave.setEnabled(true);
        wave.weight = 0.25f * float(frame);
        wave.setTime(0.5 * frame);
        serverPass();
        ASSERT_FALSE(clientUntilState().empty()) << "frame " << frame;
        for (size_t i = 0; i < 2; ++i) {
            const AnimationState& sent = *played->states[i];
            const AnimationState& seen = *follower->states[i];
            EXPECT_EQ(seen.isEnabled(), sent.isEnabled()) << "frame " << frame << " state " << i;
            EXPECT_EQ(seen.weight, sent.weight) << "frame " << frame << " state " << i;
            EXPECT_EQ(float(seen.time), float(sent.time)) << "frame " << frame << " state " << i;
        }
    }
}

TEST_F(NetworkSessionTest, AConnectToSeveralHostsJoinsTheFirstThatAnswersAndAnEmptyListStartsNothing) {
    server = newManager();
    client = newManager();
    setManagerInTable(kManagerSlotNetwork, client);
    EXPECT_EQ(client->connectToHosts(StringVector(), 4000, 0, ""), kNetConnectNoHost);
    EXPECT_FALSE(client->getPeer()->isRunning());

    setManagerInTable(kManagerSlotNetwork, server);
    ASSERT_EQ(server->startServer(4, 0, false), kNetConnectStarted);
    const int32_t port = server->getOwnPort();
    // The server is bound to every address, so both loopback addresses answer the probe: the first answer
    // makes the connection and the later one is passed over (the empty text is skipped).
    StringVector hosts;
    hosts.push_back(String("127.0.0.2"));
    hosts.push_back(String(""));
    hosts.push_back(String("127.0.0.1"));
    setManagerInTable(kManagerSlotNetwork, client);
    ASSERT_EQ(client->connectToHosts(hosts, port, 0, ""), kNetConnectStarted);
    EXPECT_TRUE(client->multiHostPending);
    ASSERT_TRUE(stepUntil([&] { return client->hasClientRole() && server->getConnectionCount() == 1; }));
    EXPECT_FALSE(client->multiHostPending);
    EXPECT_EQ(client->serverAddress.port, uint16_t(port));
}

TEST_F(NetworkSessionTest, TheServerRemovesADepartedClientsObjectsAndBufferedCalls) {
    startServerAndClient();
    Entity* prefab = makeTemplate();
    setManagerInTable(kManagerSlotNetwork, client);
    auto* clientsOwn =
        static_cast<Entity*>(client->spawnTemplate(prefab, Vector3{4, 5, 6}, Quaternion{0, 0, 0, 1}, 0));
    ASSERT_NE(clientsOwn, nullptr);
    const ReplicaId id = replicaOf(clientsOwn)->getReplicaId();
    // A client's first id opens its first batch.
    EXPECT_EQ(id.number % uint32_t(kReplicaIdBatchSize), 0u);
    EXPECT_EQ(client->ownerOf(id), client->ownPlayerId);
    Entity* serversCopy = nullptr;
    ASSERT_TRUE(stepUntil([&] { return (serversCopy = findCopy(server, id)) != nullptr; }));
    EXPECT_EQ(server->ownerOf(id), client->ownPlayerId);
    ASSERT_EQ(server->bufferedCalls.size(), 1u) << "the spawn is kept for later joiners";
    const int32_t serversCopyId = serversCopy->getInstanceId();
    const int32_t departed = client->ownPlayerId;

    setManagerInTable(kManagerSlotNetwork, client);
    client->disconnect(200, true);
    EXPECT_FALSE(client->hasClientRole());
    ASSERT_TRUE(stepUntil([&] { return server->getConnectionCount() == 0; }));

    setManagerInTable(kManagerSlotNetwork, server);
    server->destroyReplicasOfPlayer(departed);
    server->removeBufferedCalls(departed, ReplicaId(), kAllGroups);
    EXPECT_EQ(findObjectByInstanceId(serversCopyId), nullptr);
    EXPECT_EQ(server->findReplica(id, false), nullptr);
    EXPECT_TRUE(server->bufferedCalls.empty());
}

} // namespace
} // namespace vireo::test
