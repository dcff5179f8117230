#pragma once
// The interface through which network replication reads and writes the playing states of an animation
// component. The animation module publishes one when its component class starts and withdraws it at
// shutdown; the network layer asks for it and replicates no animation while it is null.
//
// States arrive from peers, so the writing side is outside data: the base class bounds the count by the
// component's own state count and refuses records whose flag, weight or time cannot be a state's (a flag
// other than 0 or 1, a weight or time that is not finite), leaving those states as they were.

#include <cstdint>

namespace vireo {

class Component;

// One state as it crosses the network: the enabled flag (0 or 1), the blend weight and the time.
struct ReplicatedStateRecord {
    uint8_t enabled = 0;
    float weight = 0.0f;
    float time = 0.0f;
};

// True when a received record can be written into a state as it is.
bool isReplicatedStateRecordSound(const ReplicatedStateRecord& record);

class AnimationReplicationInterface {
public:
    virtual ~AnimationReplicationInterface() = default;

    // The number of the component's states, built first when they are not built yet.
    virtual int getStateCount(Component& component) = 0;
    // Records [0, count) get states [0, count) of the component; a count past the state count is cut to
    // it, a negative count or null records read nothing.
    virtual void readStates(Component& component, ReplicatedStateRecord* records, int count);
    // States [0, count) take the records' flag, weight and time, the weight unchanged (no fade, no clamp);
    // the count is cut as for reading, and an unsound record is refused with one report per call, its
    // state keeping its values while the others are written.
    virtual void writeStates(Component& component, const ReplicatedStateRecord* records, int count);

protected:
    // State index (below the state count) as a record.
    virtual ReplicatedStateRecord readState(Component& component, int index) = 0;
    // Writes a sound record into state index (below the state count).
    virtual void writeState(Component& component, int index, const ReplicatedStateRecord& record) = 0;

private:
    int replicationBoundCount(Component& component, const void* records, int count);
};

// The process-wide interface (null when no animation module has published one). The caller keeps
// ownership of what it publishes and publishes null before freeing it.
void setAnimationReplicationInterface(AnimationReplicationInterface* replication);
AnimationReplicationInterface* getAnimationReplicationInterface();

} // namespace vireo
