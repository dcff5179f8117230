#pragma once
// The interaction pool set of an interaction manager: ten pools of 32 elements per block, one per record
// type, destroyed from the last to the first when the set goes (live elements are destroyed then).

#include "physics-sdk/objects/Interaction.h"
#include "physics-sdk/objects/ObjectPool.h"
#include "physics-sdk/objects/PairReports.h"

namespace vireo::physicssdk::api {

struct InteractionPoolSet {
    InteractionPoolSet() = default;
    // Pools 9 to 0, each destroyed and its block set freed.
    ~InteractionPoolSet();
    InteractionPoolSet(const InteractionPoolSet&) = delete;
    InteractionPoolSet& operator=(const InteractionPoolSet&) = delete;

    TypedObjectPool<ActorPairRecord> pairRecords;               // pool 0
    TypedObjectPool<ContactInteraction> contacts;               // pool 1
    TypedObjectPool<NoContactInteraction> noContacts;           // pool 2
    TypedObjectPool<TriggerInteraction> triggers;               // pool 3
    TypedObjectPool<VolumeShapeInteraction> volumeShapes;       // pool 4
    TypedObjectPool<InteractionSummaryRecord, false> summaries; // pool 5: no destructor runs
    TypedObjectPool<ActorPairReport> reports;                   // pool 6
    TypedObjectPool<FilteredInteraction> filtered;              // pool 7
    TypedObjectPool<VolumeLinkA> volumeLinksA;                  // pool 8
    TypedObjectPool<VolumeLinkB> volumeLinksB;                  // pool 9

    // The pools in their numbered order.
    ObjectPool* pool(uint32_t index);
};

inline constexpr uint32_t kInteractionPoolCount = 10;

} // namespace vireo::physicssdk::api
