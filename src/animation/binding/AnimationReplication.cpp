/*
 * Copies playing states between a component and an array of network records, and holds the pointer
 * to the published interface. Both directions first cut the count to the component's states, then
 * go through the virtual readState or writeState by index; writing also checks each record.
 */
#include "animation/binding/AnimationReplication.h"

#include "core/log/Log.h"

#include <cmath>

namespace vireo {

namespace {

AnimationReplicationInterface* g_animationReplication = nullptr;

} // namespace

// Only the form is checked, not the range: a weight of 2.5 or a negative time passes, while NaN
// and infinity do not.
bool isReplicatedStateRecordSound(const ReplicatedStateRecord& record) {
    return record.enabled <= 1 && std::isfinite(record.weight) && std::isfinite(record.time);
}

int AnimationReplicationInterface::replicationBoundCount(Component& component, const void* records,
                                                         int count) {
    // Tested before getStateCount, which may have to build the states, so an empty request does
    // not trigger that work.
    if (records == nullptr || count <= 0) {
        return 0;
    }
    const int stateCount = getStateCount(component);
    return count < stateCount ? count : stateCount;
}

void AnimationReplicationInterface::readStates(Component& component, ReplicatedStateRecord* records,
                                               int count) {
    const int bounded = replicationBoundCount(component, records, count);
    // With 10 records and 4 states, records 4 to 9 keep their old contents; a caller that needs
    // the number filled must compare with getStateCount.
    for (int i = 0; i < bounded; ++i) {
        records[i] = readState(component, i);
    }
}

void AnimationReplicationInterface::writeStates(Component& component, const ReplicatedStateRecord* records,
                                                int count) {
    const int bounded = replicationBoundCount(component, records, count);
    int refused = 0;
    for (int i = 0; i < bounded; ++i) {
        if (isReplicatedStateRecordSound(records[i])) {
            writeState(component, i, records[i]);
        } else {
            // Counting here and reporting after the loop keeps a bad batch to one message.
            // Skipping does not shift the rest: record i still belongs to state i.
            ++refused;
        }
    }
    if (refused != 0) {
        VIREO_REPORT_ERROR("Replicated animation states with a flag other than 0 or 1, or a weight or time "
                           "that is not finite, were refused; those states keep their values");
    }
}

void setAnimationReplicationInterface(AnimationReplicationInterface* replication) {
    g_animationReplication = replication;
}

AnimationReplicationInterface* getAnimationReplicationInterface() {
    return g_animationReplication;
}

} // namespace vireo
