#pragma once
// A scene's profiler: numbered zones of its step are timed in zone sets, one record per registered zone
// plus a root record, with high-resolution counter ticks. A report turns every set's accumulated ticks
// into a flat list of entries (name, total and self time in microseconds, depth, share of the parent or of
// all top-level zones) in ascending order of the records' order keys, and resets the accumulators for the
// next period. The stepping code enters and leaves the zones and fills the records.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kProfileZoneSetTag = 104;
inline constexpr int32_t kProfileArrayTag = 289;
inline constexpr uint32_t kProfileStackEntries = 100;
// A parent index above this value means the record has no parent.
inline constexpr uint32_t kProfileNoParentAbove = 0xFF000000u;
// Shares are given in percent.
inline constexpr double kProfileShareScale = 100.0;

struct ProfileZoneRecord {
    const char* name;     // null: not reported
    uint32_t parent;      // index of the parent record; above kProfileNoParentAbove: none
    uint32_t value;       // copied into the report
    uint32_t reserved3;   // kept by the report
    uint64_t totalTicks;  // time in the zone
    uint64_t childTicks;  // time in its child zones
    uint32_t depth;       // 0 for a zone entered at top level
    uint32_t reserved9;   // kept by the report
    uint64_t accumulator; // reset by the report
    int32_t orderKey;     // reports list zones in ascending order of it
    uint32_t counter;     // reset by the report
};

struct ProfileReportEntry {
    const char* name;
    uint32_t value;
    uint32_t totalMicroseconds;
    uint32_t selfMicroseconds;
    uint32_t depth;
    float share;
};

struct ProfileReport {
    uint32_t count = 0;
    const ProfileReportEntry* entries = nullptr;
};

// Ticks per microsecond of the counter, refreshed whenever a zone set is constructed.
uint64_t profileTicksPerMicrosecond();

// The sort comparator of zone records: the difference of their order keys.
int compareZoneOrder(const ProfileZoneRecord* a, const ProfileZoneRecord* b);

class ProfileZoneSet {
public:
    ProfileZoneSet();
    ~ProfileZoneSet();
    ProfileZoneSet(const ProfileZoneSet&) = delete;
    ProfileZoneSet& operator=(const ProfileZoneSet&) = delete;

    // With reset set builds a new report from the records and resets them; always answers the last report.
    ProfileReport collectReport(bool reset);

    // count records, all zero; false when the storage cannot be had.
    bool resizeRecords(uint32_t count);

    // Opens the zone at the time given in counter ticks: the zone on top of the stack becomes its parent,
    // the stack's height its depth, its first entry in this period its order key, and it is counted.
    // Nothing for an id without a record or a full stack (its leave is then ignored too).
    void enterZone(uint32_t id, uint64_t now);
    // Closes the zone on top when it is id: the time since its entry goes to its total and to its parent's
    // child time.
    void leaveZone(uint32_t id, uint64_t now);
    // Adds ticks of work timed elsewhere (the low-level layer's tasks) to zone id as a child of the parent
    // record: its parent and depth follow the parent's, its first addition in the period gives its order
    // key, and it is counted. With inParent the ticks also count as the parent's child time (the zone is
    // part of the parent's time, not a summary beside it). Nothing for an id or parent without a record.
    void addZoneTime(uint32_t id, uint32_t parent, uint64_t ticks, bool inParent);
    uint32_t recordCount() const { return m_recordCount; }
    ProfileZoneRecord* records() { return m_records; }
    ProfileZoneRecord* firstRecord() const { return m_firstRecord; }
    const uint32_t* stack() const { return m_stack; }
    uint32_t stackTop() const { return m_stackTop; }
    void setFirstRecord(ProfileZoneRecord* first) { m_firstRecord = first; }
    void setStackBottom(uint32_t index) { m_stack[0] = index; }
    uint64_t accumulators[2] = {0, 0};

private:
    bool sizeEntries(uint32_t count);

    ProfileZoneRecord* m_firstRecord = nullptr;
    ProfileZoneRecord* m_records = nullptr;
    uint32_t m_recordCount = 0;
    ProfileReportEntry* m_entries = nullptr;
    uint32_t m_entryCapacity = 0;
    uint32_t* m_stack = nullptr;
    ProfileReport m_lastReport;
    uint32_t m_stackTop = 0;
    // The order keys handed out in this period.
    int32_t m_nextOrder = 0;
};

class ProfileZoneManager {
public:
    ProfileZoneManager() = default;
    ~ProfileZoneManager();
    ProfileZoneManager(const ProfileZoneManager&) = delete;
    ProfileZoneManager& operator=(const ProfileZoneManager&) = delete;

    // The scene names its zones by id before it creates sets; false when the list cannot grow.
    bool setZoneName(uint32_t id, const char* name);
    uint32_t zoneNameCount() const { return m_nameCount; }
    // A set sized to the registered zones plus the root record, listed by the manager; null when memory
    // fails.
    ProfileZoneSet* createZoneSet();
    // With reset set gathers every set's new report in list order; without it answers the previous one.
    ProfileReport collectReports(bool reset);

private:
    PhysicsMutex m_lock;
    PointerArray m_sets;
    const char** m_names = nullptr;
    uint32_t m_nameCount = 0;
    ProfileReportEntry* m_combined = nullptr;
    uint32_t m_combinedCount = 0;
    uint32_t m_combinedCapacity = 0;
    ProfileReport m_lastReport;
};

} // namespace vireo::physicssdk
