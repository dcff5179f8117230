// State synchronisation of 1,000 replicated objects whose transforms change, at 15 updates a second, on
// the server's side: each object's position and rotation written through the state stream against the
// state last sent for it (delta compression; an object whose pass changed nothing sends nothing), against
// the same objects' states sent uncompressed (the state stream without a delta state: every object's
// values in full, every update). Each message carries the message id byte and the object's replica id on
// both sides. The replicated component is not part of this program: the benchmark drives the state stream
// as that component does, one pass per object per update.
//
// The argument is the share of objects that move in each update, in percent. Before timing, a receiver
// follows each side's messages for a second of updates and must end with every object's position and
// rotation equal to the sender's last sent values. Counters: bytes sent per second by each side,
// microseconds of processor time per update of each side, saving_ratio (uncompressed bytes over
// delta-compressed bytes; the aim is at least 3 when a tenth moves) and time_ratio (delta over uncompressed).
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/ReplicaId.h"
#include "network/StateStream.h"
#include "network/peer/BitStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace vireo {
namespace {

constexpr int kReplicationObjects = 1000;
constexpr int kReplicationRateHz = 15;
constexpr float kReplicationPositionTolerance = 0.001f;
constexpr float kReplicationRotationTolerance = 0.0001f;
constexpr uint8_t kReplicationMessageId = 140;

struct ReplicatedTransform {
    Vector3 position;
    Quaternion rotation;
};

struct ReplicationWorld {
    std::vector<ReplicatedTransform> objects;
    std::vector<ByteVector> lastSent; // the delta state of each object as last sent
    std::vector<ByteVector> scratch;  // this pass's state, swapped in when the object was sent
    int update = 0;

    ReplicationWorld()
        : objects(kReplicationObjects), lastSent(kReplicationObjects), scratch(kReplicationObjects) {
        for (int i = 0; i < kReplicationObjects; ++i) {
            objects[size_t(i)] = {Vector3{float(i), 0.0f, float(i % 37)}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}};
        }
    }

    // The objects whose index matches the update move: a step along a path and a turn about the up axis.
    void move(int sharePercent) {
        ++update;
        const int every = sharePercent > 0 ? 100 / sharePercent : 0;
        for (int i = 0; every > 0 && i < kReplicationObjects; ++i) {
            if ((i + update) % every != 0) {
                continue;
            }
            ReplicatedTransform& t = objects[size_t(i)];
            t.position.x += 0.05f;
            t.position.z -= 0.02f;
            const float angle = 0.01f * float(update + i);
            t.rotation = Quaternion{0.0f, std::sin(angle), 0.0f, std::cos(angle)};
        }
    }
};

void replicationSerialize(StateStream& stream, ReplicatedTransform& transform) {
    stream.serializeVector3(transform.position, kReplicationPositionTolerance);
    stream.serializeQuaternion(transform.rotation, kReplicationRotationTolerance);
}

// One message: the id byte and the replica id, then the state bits.
uint32_t replicationSend(BitStream& message, int object, const BitStream& state, std::vector<uint8_t>* wire) {
    message.clear();
    message.appendBytes(&kReplicationMessageId, 1);
    writeReplicaId(message, ReplicaId{0, uint32_t(object + 1), 0});
    message.appendBits(state.getData(), state.getBitsUsed(), false);
    if (wire != nullptr) {
        wire->assign(message.getData(), message.getData() + message.getBytesUsed());
    }
    return message.getBytesUsed();
}

// The engine's side: each object against its last sent state; returns the bytes sent.
uint64_t replicationDeltaUpdate(ReplicationWorld& world, std::vector<std::vector<uint8_t>>* wire) {
    uint64_t bytes = 0;
    BitStream state;
    BitStream message;
    for (int i = 0; i < kReplicationObjects; ++i) {
        state.clear();
        ByteVector& next = world.scratch[size_t(i)];
        next.clear();
        const ByteVector& last = world.lastSent[size_t(i)];
        StateStream stream(&state, &next, last.data(), uint32_t(last.size()), false);
        replicationSerialize(stream, world.objects[size_t(i)]);
        if (stream.hasChanged()) {
            bytes += replicationSend(message, i, state, wire != nullptr ? &(*wire)[size_t(i)] : nullptr);
            std::swap(world.lastSent[size_t(i)], next);
        } else if (wire != nullptr) {
            (*wire)[size_t(i)].clear();
        }
    }
    return bytes;
}

// The reference: every object's values in full, every update.
uint64_t replicationFullUpdate(ReplicationWorld& world, std::vector<std::vector<uint8_t>>* wire) {
    uint64_t bytes = 0;
    BitStream state;
    BitStream message;
    for (int i = 0; i < kReplicationObjects; ++i) {
        state.clear();
        StateStream stream(&state, false);
        replicationSerialize(stream, world.objects[size_t(i)]);
        bytes += replicationSend(message, i, state, wire != nullptr ? &(*wire)[size_t(i)] : nullptr);
    }
    return bytes;
}

// A receiver of one side's messages: its objects after a second of updates must equal what was sent.
bool replicationReceiverAgrees(bool delta, int sharePercent) {
    ReplicationWorld sender;
    std::vector<ReplicatedTransform> received(kReplicationObjects);
    std::vector<ByteVector> receiverState(kReplicationObjects);
    std::vector<std::vector<uint8_t>> wire(kReplicationObjects);
    for (int u = 0; u < kReplicationRateHz; ++u) {
        sender.move(sharePercent);
        delta ? replicationDeltaUpdate(sender, &wire) : replicationFullUpdate(sender, &wire);
        for (int i = 0; i < kReplicationObjects; ++i) {
            if (wire[size_t(i)].empty()) {
                continue;
            }
            BitStream message(wire[size_t(i)].data(), uint32_t(wire[size_t(i)].size()), false);
            message.skipBytes(1);
            ReplicaId id;
            if (!readReplicaId(message, &id) || id.number != uint32_t(i + 1)) {
                return false;
            }
            ByteVector next;
            const ByteVector& last = receiverState[size_t(i)];
            StateStream stream = delta
                                     ? StateStream(&message, &next, last.data(), uint32_t(last.size()), true)
                                     : StateStream(&message, true);
            replicationSerialize(stream, received[size_t(i)]);
            if (!stream.isOk()) {
                return false;
            }
            receiverState[size_t(i)] = next;
        }
    }
    // The sender's last sent values: its delta states (delta) or its objects (full).
    for (int i = 0; i < kReplicationObjects; ++i) {
        ReplicatedTransform expected = sender.objects[size_t(i)];
        if (delta && !sender.lastSent[size_t(i)].empty()) {
            std::memcpy(&expected, sender.lastSent[size_t(i)].data(), sizeof(expected));
        }
        if (std::memcmp(&expected, &received[size_t(i)], sizeof(expected)) != 0) {
            return false;
        }
    }
    return true;
}

double replicationCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

void BM_ReplicationDeltaAgainstUncompressed(benchmark::State& state) {
    const int share = int(state.range(0));
    if (!replicationReceiverAgrees(true, share) || !replicationReceiverAgrees(false, share)) {
        state.SkipWithError("a receiver did not end with the values sent");
        return;
    }
    ReplicationWorld deltaWorld;
    ReplicationWorld fullWorld;
    // The first pass sends every object in full on both sides (the objects' spawn); it is not counted.
    replicationDeltaUpdate(deltaWorld, nullptr);
    replicationFullUpdate(fullWorld, nullptr);
    uint64_t deltaBytes = 0, fullBytes = 0;
    double deltaSeconds = 0, fullSeconds = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        deltaWorld.move(share);
        fullWorld.move(share);
        const double start = replicationCpuSeconds();
        deltaBytes += replicationDeltaUpdate(deltaWorld, nullptr);
        const double middle = replicationCpuSeconds();
        fullBytes += replicationFullUpdate(fullWorld, nullptr);
        fullSeconds += replicationCpuSeconds() - middle;
        deltaSeconds += middle - start;
        ++updates;
    }
    const double perSecond = double(kReplicationRateHz) / double(updates);
    state.counters["delta_bytes_per_s"] = double(deltaBytes) * perSecond;
    state.counters["full_bytes_per_s"] = double(fullBytes) * perSecond;
    state.counters["saving_ratio"] = double(fullBytes) / double(deltaBytes > 0 ? deltaBytes : 1);
    state.counters["delta_us_per_update"] = 1e6 * deltaSeconds / double(updates);
    state.counters["full_us_per_update"] = 1e6 * fullSeconds / double(updates);
    state.counters["time_ratio"] = deltaSeconds / fullSeconds;
}
BENCHMARK(BM_ReplicationDeltaAgainstUncompressed)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
