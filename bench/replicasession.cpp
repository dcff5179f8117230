// 1,000 replicated objects synchronised at 15 passes a second from a server to one client over 127.0.0.1,
// a tenth of them moving each pass (a different tenth each time): the server's send pass with delta
// compression (changes only, mode 1) against the same objects' full states every pass (mode 2), the
// uncompressed reference, in the same run. Both sides are network managers in one process, the client
// applying what arrives between passes (not timed). Counters: the server's processor time per pass (the
// benchmark's time), bytes_per_second handed to the connection at 15 passes a second, and on the full
// states' run bytes_ratio (full / delta; the aim is at least 3).
#include "network/NetworkManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/UdpPeer.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/entities/ManagerTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace vireo {
namespace {

constexpr int kReplicationBenchObjects = 1000;
constexpr int kReplicationBenchMovingShare = 10; // one object in ten moves each pass
constexpr double kReplicationBenchPassesPerSecond = 15.0;

struct ReplicationBenchWorld {
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    std::vector<Transform*> moving;
    std::vector<ReplicationComponent*> replicas;
    NetAddress clientAddress;
    bool ready = false;
};

ReplicationBenchWorld* g_replicationBench = nullptr;
double g_replicationDeltaBytesPerPass = 0.0;

void replicationBenchStep(NetworkManager* manager) {
    setManagerInTable(kManagerSlotNetwork, manager);
    manager->update();
}

template <typename Done> bool replicationBenchStepUntil(ReplicationBenchWorld& world, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        replicationBenchStep(world.server);
        replicationBenchStep(world.client);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Entity* replicationBenchTemplate() {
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
    entity->active = 1;
    return entity;
}

size_t replicationBenchCount(const ListNode& list) {
    size_t count = 0;
    for (const ListNode* node = list.next; node != &list; node = node->next) {
        ++count;
    }
    return count;
}

ReplicationBenchWorld* replicationBenchWorld() {
    if (g_replicationBench != nullptr) {
        return g_replicationBench;
    }
    startEntityTestWorld(
        [] {
            registerEnableableComponentCallbacks();
            registerClassCallbacks(NetworkManager::kClassId, registerNetworkManagerClass, nullptr, nullptr,
                                   nullptr);
            registerReplicationComponentClass();
        },
        &runClassInitCallbacks);
    setGameRunning(true);
    auto* world = new ReplicationBenchWorld();
    g_replicationBench = world;
    for (NetworkManager** manager : {&world->server, &world->client}) {
        *manager = static_cast<NetworkManager*>(
            produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    setManagerInTable(kManagerSlotNetwork, world->server);
    world->server->setReplicaIdReserve(kReplicationBenchObjects + 100);
    if (world->server->startServer(2, 0, false) != kNetConnectStarted) {
        return world;
    }
    const int32_t port = world->server->getOwnPort();
    setManagerInTable(kManagerSlotNetwork, world->client);
    world->client->connect("127.0.0.1", port, 0, "");
    if (!replicationBenchStepUntil(*world, [&] { return world->client->hasClientRole(); })) {
        return world;
    }
    world->clientAddress = world->server->players[0].address;
    Entity* prefab = replicationBenchTemplate();
    AssetId128 assetId;
    assetId.words[0] = 1;
    world->server->addSpawnTemplate(assetId, prefab);
    world->client->addSpawnTemplate(assetId, prefab);
    setManagerInTable(kManagerSlotNetwork, world->server);
    for (int i = 0; i < kReplicationBenchObjects; ++i) {
        const Vector3 position{float(i % 40), 0.0f, float(i / 40)};
        auto* spawned =
            static_cast<Entity*>(world->server->spawnTemplate(prefab, position, Quaternion{0, 0, 0, 1}, 0));
        world->moving.push_back(static_cast<Transform*>(spawned->getTransform()));
    }
    world->ready = replicationBenchStepUntil(*world, [&] {
        return replicationBenchCount(world->client->getSyncedReplicas()) == size_t(kReplicationBenchObjects);
    });
    for (NetworkManager* manager : {world->server, world->client}) {
        ListNode& list = manager->getSyncedReplicas();
        for (ListNode* node = list.next; node != &list; node = node->next) {
            world->replicas.push_back(ReplicationComponent::fromListLink(node));
        }
    }
    return world;
}

uint64_t replicationBenchPushedBytes(ReplicationBenchWorld& world) {
    DeliveryStatistics statistics;
    if (world.server->getPeer()->collectStatistics(world.clientAddress, &statistics) == nullptr) {
        return 0;
    }
    return statistics.totals[kTrackUserPushed];
}

// One pass per iteration: the next tenth of the objects moves, then the server's update sends (timed);
// the client applies the states before the next pass.
double replicationBenchRun(benchmark::State& state, int32_t mode) {
    ReplicationBenchWorld* world = replicationBenchWorld();
    if (!world->ready) {
        state.SkipWithError("the server and the client did not get ready");
        return 0.0;
    }
    for (ReplicationComponent* replica : world->replicas) {
        replica->replicationMode = mode;
    }
    // A first pass in the mode, then the client catches up.
    world->server->lastSendTime = -1000.0f;
    replicationBenchStep(world->server);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    replicationBenchStep(world->client);
    const uint64_t bytesBefore = replicationBenchPushedBytes(*world);
    int64_t passes = 0;
    size_t next = 0;
    float step = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        step += 0.25f;
        for (size_t i = 0; i < world->moving.size() / kReplicationBenchMovingShare; ++i) {
            Transform* transform = world->moving[next];
            next = (next + 1) % world->moving.size();
            Vector3 position = transform->localPosition;
            position.y = step;
            transform->setLocalPosition(position);
        }
        world->server->lastSendTime = -1000.0f;
        setManagerInTable(kManagerSlotNetwork, world->server);
        state.ResumeTiming();
        world->server->update();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        replicationBenchStep(world->client);
        ++passes;
        state.ResumeTiming();
    }
    // The update thread hands the last pass's messages to the connection shortly after.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double perPass =
        passes > 0 ? double(replicationBenchPushedBytes(*world) - bytesBefore) / double(passes) : 0.0;
    state.counters["bytes_per_second"] = perPass * kReplicationBenchPassesPerSecond;
    return perPass;
}

void BM_ReplicationDeltaPass(benchmark::State& state) {
    g_replicationDeltaBytesPerPass = replicationBenchRun(state, kReplicationGuaranteedDelta);
}

void BM_ReplicationFullStatePass(benchmark::State& state) {
    const double full = replicationBenchRun(state, kReplicationBestEffortFull);
    if (g_replicationDeltaBytesPerPass > 0.0) {
        state.counters["bytes_ratio"] = full / g_replicationDeltaBytesPerPass;
        std::printf("replication: full states %.0f bytes a pass, delta %.0f, bytes_ratio %.2f\n", full,
                    g_replicationDeltaBytesPerPass, full / g_replicationDeltaBytesPerPass);
    }
}

BENCHMARK(BM_ReplicationDeltaPass)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_ReplicationFullStatePass)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
