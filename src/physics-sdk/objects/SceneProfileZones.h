#pragma once
// Named timing zones of a scene with per-thread nesting: each thread that enters a zone of the table gets
// its own records (one per zone and a root record at the bottom of its stack), so zones nest per thread
// and a zone learns the parent it was first entered under (-1 once it is entered under another). Each
// zone also has an id at the SDK profiler, which the scoped zone opens and closes around its work.

#include "core/threads/Mutex.h"
#include "physics-sdk/objects/SceneArrays.h"
#include "physics-sdk/objects/SceneConcurrency.h"

#include <cstdint>

namespace vireo::physicssdk {

// Allocation tag of a thread's zone state.
inline constexpr int32_t kPhysicsTagSceneZoneState = 124;
// The id of a zone no name was given for.
inline constexpr uint16_t kSceneZoneUnnamed = 0xFFFF;
// A zone's parent once it was entered under two different parents.
inline constexpr int32_t kSceneZoneParentMixed = -1;
// The deepest nesting a thread's stack keeps; a deeper entry is not timed.
inline constexpr uint32_t kSceneZoneStackDepth = 64;

struct SceneZoneRecord {
    bool enabled = true;
    int32_t parent = kSceneZoneParentMixed;
    uint64_t startTicks = 0;
    uint64_t elapsedTicks = 0;
    uint64_t selfTime = 0;
    uint64_t childTime = 0;
    uint32_t depth = 0;
    uint32_t firstOrder = 0;
    uint32_t count = 0;
};

class ProfileZoneTable {
public:
    ProfileZoneTable() = default;
    ~ProfileZoneTable();
    ProfileZoneTable(const ProfileZoneTable&) = delete;
    ProfileZoneTable& operator=(const ProfileZoneTable&) = delete;

    // n zones, unnamed (id kSceneZoneUnnamed); call before any thread enters one.
    bool setZoneCount(uint32_t n);
    // Stores the name (a literal: kept by pointer) and registers it with the SDK profiler.
    void nameZone(const char* name, uint32_t index);
    // Nothing for an index past the zones or a disabled zone.
    void enter(uint32_t index);
    void leave(uint32_t index);

    uint32_t zoneCount() const { return m_zoneIds.size(); }
    uint16_t zoneId(uint32_t index) const {
        return index < m_zoneIds.size() ? m_zoneIds[index] : kSceneZoneUnnamed;
    }
    const char* zoneName(uint32_t index) const {
        return index < m_zoneNames.size() ? m_zoneNames[index] : nullptr;
    }
    // The calling thread's record of the zone; null before the thread entered a zone of the table.
    const SceneZoneRecord* threadRecord(uint32_t index);

private:
    struct ThreadState;
    ThreadState* threadState();

    SceneArray<uint16_t> m_zoneIds;
    Mutex m_lock;
    SceneArray<ThreadState*> m_threadStates;
    SceneArray<const char*> m_zoneNames;
    SceneThreadSlot m_slot;
};

// Enters the zone (and opens its profiler zone) for the scope.
class ScopedProfileZone {
public:
    ScopedProfileZone(ProfileZoneTable& table, uint32_t index);
    ~ScopedProfileZone();
    ScopedProfileZone(const ScopedProfileZone&) = delete;
    ScopedProfileZone& operator=(const ScopedProfileZone&) = delete;

private:
    ProfileZoneTable& m_table;
    uint32_t m_index;
};

} // namespace vireo::physicssdk
