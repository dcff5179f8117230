// The scene core's debug objects at the remote debugger: its islands. Each frame the scene hands the sink
// one object per island of dynamic bodies, and counter records that keep the scene's objects group holding
// exactly the islands of the frame.

#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/VisualizationSink.h"

#include <cstdint>

namespace vireo::physicssdk {

namespace {

// The 32 bits the tool knows an island by: its root body's address.
uint32_t debugIslandKey(const RigidBodyCore* root) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(root));
}

template <typename T> const T* debugRecordsOf(const RecordArray<T>& records) {
    return records.size() != 0 ? &records[0] : nullptr;
}

bool debugKeyListed(const RecordArray<uint32_t>& keys, uint32_t key) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return true;
        }
    }
    return false;
}

// The island objects of the frame, in the order of the live actors, each root once.
void debugCollectIslands(const PointerArray& liveActors, RecordArray<DebugObjectRecord>& out) {
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        RigidBodyCore* body = static_cast<ActorCore*>(liveActors.at(i))->getBody();
        if (body == nullptr || body->isKinematic()) {
            continue;
        }
        const RigidBodyCore* root = body->islandRoot();
        const uint32_t key = debugIslandKey(root);
        bool seen = false;
        for (uint32_t k = 0; k < out.size() && !seen; ++k) {
            seen = out[k].key == key;
        }
        if (seen) {
            continue;
        }
        const Vector3& position = root->massPose.position;
        const DebugObjectRecord record{key,
                                       kIslandDebugKind,
                                       {position.x, position.y, position.z},
                                       static_cast<float>(root->islandCount)};
        if (!out.pushBack(record)) {
            return;
        }
    }
}

// One record per key of `keys` that `others` lacks, with the flags.
void debugCounterRecords(const RecordArray<uint32_t>& keys, const RecordArray<uint32_t>& others,
                         uint32_t sceneKey, uint32_t flags, RecordArray<DebugCounterRecord>& out) {
    out.clear();
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (!debugKeyListed(others, keys[i]) && !out.pushBack(DebugCounterRecord{sceneKey, keys[i], flags})) {
            return;
        }
    }
}

} // namespace

void SceneCore::deliverDebugObjects(VisualizationSink& sink, uint32_t sceneKey) {
    RecordArray<DebugObjectRecord> islands;
    debugCollectIslands(liveActors, islands);
    RecordArray<uint32_t> keys;
    for (uint32_t i = 0; i < islands.size(); ++i) {
        if (!keys.pushBack(islands[i].key)) {
            return;
        }
    }
    RecordArray<DebugCounterRecord> counters;
    debugCounterRecords(debugIslandKeys, keys, sceneKey, kDebugCounterDetach, counters);
    sink.publishDebugCounters(debugRecordsOf(counters), counters.size());
    sink.receiveDebugObjects(debugRecordsOf(islands), islands.size());
    debugCounterRecords(keys, debugIslandKeys, sceneKey, kDebugCounterAttach, counters);
    sink.publishDebugCounters(debugRecordsOf(counters), counters.size());
    debugIslandKeys.clear();
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (!debugIslandKeys.pushBack(keys[i])) {
            return;
        }
    }
}

} // namespace vireo::physicssdk
