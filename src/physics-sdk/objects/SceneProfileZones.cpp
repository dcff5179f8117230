/*
 * Times nested zones separately for each thread that enters them. Entering pushes the zone on the
 * calling thread's stack and stamps its start; leaving pops it and adds the elapsed ticks to the
 * zone and to the one beneath it. A thread's state is built on its first entry, found again
 * through the thread slot, and also listed in the table, whose destructor frees it. The zone count
 * must be set before that first entry, because the records are sized then.
 */
#include "physics-sdk/objects/SceneProfileZones.h"

#include "physics-sdk/foundation/ProfileClock.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelProfiler.h"

#include <new>

namespace vireo::physicssdk {

// The zone records (the last is the root, whose index is the zone count), the stack of zone indices with
// the root at its bottom, the order counter and the depth.
struct ProfileZoneTable::ThreadState {
    SceneZoneRecord* records = nullptr;
    uint32_t recordCount = 0;
    uint32_t stack[kSceneZoneStackDepth] = {};
    // Index of the top entry rather than a count: 0 means only the root is on the stack.
    uint32_t stackTop = 0;
    uint32_t order = 0;
    uint32_t depth = 0;
};

ProfileZoneTable::~ProfileZoneTable() {
    for (uint32_t i = 0; i < m_threadStates.size(); ++i) {
        ThreadState* state = m_threadStates[i];
        physicsFreeIfSet(state->records);
        sdkDelete(state);
    }
}

bool ProfileZoneTable::setZoneCount(uint32_t n) {
    return m_zoneNames.resizeFitted(n, nullptr) && m_zoneIds.resizeFitted(n, kSceneZoneUnnamed);
}

void ProfileZoneTable::nameZone(const char* name, uint32_t index) {
    if (index >= m_zoneIds.size()) {
        return;
    }
    m_zoneNames[index] = name;
    m_zoneIds[index] = profilerRegisterName(name);
}

ProfileZoneTable::ThreadState* ProfileZoneTable::threadState() {
    if (auto* state = static_cast<ThreadState*>(m_slot.get())) {
        return state;
    }
    const uint32_t count = m_zoneIds.size();
    auto* state = sdkNew<ThreadState>(kPhysicsTagSceneZoneState);
    if (state == nullptr) {
        return nullptr;
    }
    state->records = static_cast<SceneZoneRecord*>(
        physicsAllocate(sizeof(SceneZoneRecord) * (count + 1), kPhysicsTagSceneZoneState));
    bool listed = false;
    if (state->records != nullptr) {
        for (uint32_t i = 0; i <= count; ++i) {
            new (state->records + i) SceneZoneRecord();
        }
        state->recordCount = count + 1;
        // With 5 zones the records run from 0 to 5 and record 5 is the root, so an outermost zone
        // gets parent 5 and adds its time to that record's childTime.
        state->stack[0] = count;
        MutexLock guard(m_lock);
        listed = m_threadStates.pushBack(state);
    }
    // The state must be in the list, for the destructor to free it, and in the slot, for the
    // thread to find it. If either fails it is unlisted before it is freed, so the list keeps no
    // dangling pointer.
    if (!listed || !m_slot.set(state)) {
        if (listed) {
            MutexLock guard(m_lock);
            m_threadStates.removeValue(state);
        }
        physicsFreeIfSet(state->records);
        sdkDelete(state);
        return nullptr;
    }
    return state;
}

const SceneZoneRecord* ProfileZoneTable::threadRecord(uint32_t index) {
    auto* state = static_cast<ThreadState*>(m_slot.get());
    return state != nullptr && index < state->recordCount ? &state->records[index] : nullptr;
}

void ProfileZoneTable::enter(uint32_t index) {
    if (index >= m_zoneIds.size()) {
        return;
    }
    ThreadState* state = threadState();
    // The root takes slot 0, so at most 63 of the 64 slots hold entered zones.
    if (state == nullptr || !state->records[index].enabled || state->stackTop + 1 >= kSceneZoneStackDepth) {
        return;
    }
    SceneZoneRecord& record = state->records[index];
    const auto top = static_cast<int32_t>(state->stack[state->stackTop]);
    if (record.count == 0) {
        record.firstOrder = state->order++;
        record.depth = state->depth;
        record.parent = top;
    } else if (record.parent != top) {
        record.parent = kSceneZoneParentMixed;
    }
    ++state->depth;
    state->stack[++state->stackTop] = index;
    record.startTicks = profileClockNow();
}

void ProfileZoneTable::leave(uint32_t index) {
    if (index >= m_zoneIds.size()) {
        return;
    }
    auto* state = static_cast<ThreadState*>(m_slot.get());
    // A leave that does not match the zone on top (a deeper entry that was not timed) changes nothing.
    if (state == nullptr || state->stackTop == 0 || state->stack[state->stackTop] != index) {
        return;
    }
    SceneZoneRecord& record = state->records[index];
    record.elapsedTicks = profileClockNow() - record.startTicks;
    --state->depth;
    ++record.count;
    // The whole span is added, nested zones included: an outer zone of 100 ticks around an inner
    // one of 30 ends with selfTime 100 and childTime 30, which leaves 70 of its own.
    record.selfTime += record.elapsedTicks;
    --state->stackTop;
    state->records[state->stack[state->stackTop]].childTime += record.elapsedTicks;
}

ScopedProfileZone::ScopedProfileZone(ProfileZoneTable& table, uint32_t index)
    : m_table(table), m_index(index) {
    m_table.enter(index);
    profilerBeginZone(m_table.zoneId(index));
}

ScopedProfileZone::~ScopedProfileZone() {
    m_table.leave(m_index);
    profilerEndZone(m_table.zoneId(m_index));
}

} // namespace vireo::physicssdk
