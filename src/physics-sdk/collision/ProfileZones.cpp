#include "physics-sdk/collision/ProfileZones.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/ProfileClock.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

uint64_t g_ticksPerMicrosecond = kProfileClockFrequency / 1000000u;

// Room for needed elements: twice the count plus two when full (tag 289); false, unchanged, on failure.
template <typename T> bool growTo(T*& data, uint32_t& capacity, uint32_t count, uint32_t needed) {
    if (needed <= capacity) {
        return true;
    }
    uint32_t next = 2 * count + 2;
    if (next < needed) {
        next = needed;
    }
    auto* grown = static_cast<T*>(physicsAllocate(sizeof(T) * static_cast<size_t>(next), kProfileArrayTag));
    if (grown == nullptr) {
        return false;
    }
    if (count != 0) {
        std::memcpy(static_cast<void*>(grown), data, sizeof(T) * count);
    }
    physicsFree(data);
    data = grown;
    capacity = next;
    return true;
}

} // namespace

uint64_t profileTicksPerMicrosecond() {
    return g_ticksPerMicrosecond;
}

int compareZoneOrder(const ProfileZoneRecord* a, const ProfileZoneRecord* b) {
    return a->orderKey - b->orderKey;
}

// ---- the set ----

ProfileZoneSet::ProfileZoneSet() {
    m_stack =
        static_cast<uint32_t*>(physicsAllocate(sizeof(uint32_t) * kProfileStackEntries, kProfileArrayTag));
    if (m_stack != nullptr) {
        std::memset(m_stack, 0, sizeof(uint32_t) * kProfileStackEntries);
    }
    resizeRecords(1);
    m_stackTop = 0;
    g_ticksPerMicrosecond = kProfileClockFrequency / 1000000u;
}

void ProfileZoneSet::enterZone(uint32_t id, uint64_t now) {
    // The last record is the root: it is never entered.
    if (m_stack == nullptr || id + 1 >= m_recordCount || m_stackTop + 1 >= kProfileStackEntries) {
        return;
    }
    ProfileZoneRecord& record = m_records[id];
    if (record.counter == 0) {
        record.orderKey = ++m_nextOrder;
    }
    const uint32_t parent = m_stack[m_stackTop];
    record.parent = parent + 1 == m_recordCount ? kProfileNoParentAbove + 1 : parent;
    record.depth = m_stackTop;
    record.accumulator = now;
    ++record.counter;
    m_stack[++m_stackTop] = id;
}

void ProfileZoneSet::leaveZone(uint32_t id, uint64_t now) {
    if (m_stack == nullptr || m_stackTop == 0 || m_stack[m_stackTop] != id) {
        return;
    }
    ProfileZoneRecord& record = m_records[id];
    const uint64_t elapsed = now >= record.accumulator ? now - record.accumulator : 0;
    record.totalTicks += elapsed;
    --m_stackTop;
    const uint32_t parent = m_stack[m_stackTop];
    if (parent + 1 < m_recordCount) {
        m_records[parent].childTicks += elapsed;
    }
}

void ProfileZoneSet::addZoneTime(uint32_t id, uint32_t parent, uint64_t ticks, bool inParent) {
    // The last record is the root: it takes no time.
    if (id + 1 >= m_recordCount || parent + 1 >= m_recordCount) {
        return;
    }
    ProfileZoneRecord& record = m_records[id];
    if (record.counter == 0) {
        record.orderKey = ++m_nextOrder;
    }
    record.parent = parent;
    record.depth = m_records[parent].depth + 1;
    record.totalTicks += ticks;
    ++record.counter;
    if (inParent) {
        m_records[parent].childTicks += ticks;
    }
}

ProfileZoneSet::~ProfileZoneSet() {
    physicsFree(m_records);
    physicsFree(m_entries);
    physicsFree(m_stack);
}

bool ProfileZoneSet::resizeRecords(uint32_t count) {
    auto* records =
        static_cast<ProfileZoneRecord*>(physicsAllocate(sizeof(ProfileZoneRecord) * count, kProfileArrayTag));
    if (records == nullptr) {
        return false;
    }
    std::memset(static_cast<void*>(records), 0, sizeof(ProfileZoneRecord) * count);
    physicsFree(m_records);
    m_records = records;
    m_recordCount = count;
    m_firstRecord = nullptr;
    return true;
}

bool ProfileZoneSet::sizeEntries(uint32_t count) {
    return growTo(m_entries, m_entryCapacity, 0, count);
}

ProfileReport ProfileZoneSet::collectReport(bool reset) {
    if (!reset) {
        return m_lastReport;
    }
    const uint32_t n = m_recordCount == 0 ? 0 : m_recordCount - 1; // the root record, last, is left out
    uint32_t built = 0;
    if (n != 0) {
        auto** gathered = static_cast<ProfileZoneRecord**>(
            physicsAllocate(sizeof(ProfileZoneRecord*) * n, kProfileArrayTag));
        uint32_t gatheredCount = 0;
        uint64_t topLevelSum = 0;
        for (uint32_t i = 0; i < n && gathered != nullptr; ++i) {
            ProfileZoneRecord& r = m_records[i];
            if (r.name == nullptr) {
                continue;
            }
            gathered[gatheredCount++] = &r;
            if (r.depth == 0) {
                topLevelSum += r.totalTicks;
            }
        }
        std::stable_sort(gathered, gathered + gatheredCount,
                         [](const ProfileZoneRecord* a, const ProfileZoneRecord* b) {
                             return compareZoneOrder(a, b) < 0;
                         });
        if (gatheredCount != 0 && sizeEntries(gatheredCount)) {
            const uint64_t perMicrosecond = g_ticksPerMicrosecond != 0 ? g_ticksPerMicrosecond : 1;
            for (uint32_t g = 0; g < gatheredCount; ++g) {
                const ProfileZoneRecord* r = gathered[g];
                ProfileReportEntry& e = m_entries[built++];
                e.name = r->name;
                e.value = r->value;
                e.totalMicroseconds = static_cast<uint32_t>(r->totalTicks / perMicrosecond);
                const uint64_t self = r->childTicks < r->totalTicks ? r->totalTicks - r->childTicks : 0;
                e.selfMicroseconds = static_cast<uint32_t>(self / perMicrosecond);
                e.depth = r->depth;
                double share = 0.0;
                if (r->depth != 0) {
                    // A parent index past the records names no record: no share.
                    if (r->parent <= kProfileNoParentAbove && r->parent < m_recordCount &&
                        m_records[r->parent].totalTicks != 0) {
                        share = static_cast<double>(r->totalTicks) /
                                static_cast<double>(m_records[r->parent].totalTicks) * kProfileShareScale;
                    }
                } else if (topLevelSum != 0) {
                    share = static_cast<double>(r->totalTicks) / static_cast<double>(topLevelSum) *
                            kProfileShareScale;
                }
                e.share = static_cast<float>(share);
            }
        }
        physicsFree(gathered);
        for (uint32_t i = 0; i < n; ++i) {
            ProfileZoneRecord& r = m_records[i];
            r.parent = 0;
            r.value = 0;
            r.totalTicks = 0;
            r.childTicks = 0;
            r.depth = 0;
            r.accumulator = 0;
            r.orderKey = 0;
            r.counter = 0;
        }
    }
    accumulators[0] = accumulators[1] = 0;
    m_nextOrder = 0;
    m_lastReport.count = built;
    m_lastReport.entries = built != 0 ? m_entries : nullptr;
    return m_lastReport;
}

// ---- the manager ----

ProfileZoneManager::~ProfileZoneManager() {
    for (uint32_t i = 0; i < m_sets.size(); ++i) {
        auto* set = static_cast<ProfileZoneSet*>(m_sets.at(i));
        sdkDelete(set);
    }
    m_sets.release();
    physicsFree(m_names);
    physicsFree(m_combined);
}

bool ProfileZoneManager::setZoneName(uint32_t id, const char* name) {
    if (id >= m_nameCount) {
        uint32_t capacity = m_nameCount;
        if (!growTo(m_names, capacity, m_nameCount, id + 1)) {
            return false;
        }
        for (uint32_t i = m_nameCount; i <= id; ++i)
            m_names[i] = nullptr;
        m_nameCount = id + 1;
    }
    m_names[id] = name;
    return true;
}

ProfileZoneSet* ProfileZoneManager::createZoneSet() {
    auto* set = sdkNew<ProfileZoneSet>(kProfileZoneSetTag);
    if (set == nullptr) {
        return nullptr;
    }
    m_lock.lock();
    if (!set->resizeRecords(m_nameCount + 1)) {
        m_lock.unlock();
        sdkDelete(set);
        return nullptr;
    }
    set->setFirstRecord(m_nameCount != 0 ? set->records() : nullptr);
    set->setStackBottom(m_nameCount);
    for (uint32_t i = 0; i < m_nameCount; ++i) {
        if (m_names[i] != nullptr) {
            set->records()[i].name = m_names[i];
        }
    }
    void* entry = set;
    const bool listed = m_sets.pushBack(entry);
    m_lock.unlock();
    if (!listed) {
        // A set the manager does not list would never be freed.
        sdkDelete(set);
        return nullptr;
    }
    return set;
}

ProfileReport ProfileZoneManager::collectReports(bool reset) {
    m_lock.lock();
    if (reset) {
        m_combinedCount = 0;
        for (uint32_t i = 0; i < m_sets.size(); ++i) {
            const ProfileReport r = static_cast<ProfileZoneSet*>(m_sets.at(i))->collectReport(true);
            if (r.count == 0 ||
                !growTo(m_combined, m_combinedCapacity, m_combinedCount, m_combinedCount + r.count)) {
                continue;
            }
            std::memcpy(m_combined + m_combinedCount, r.entries, sizeof(ProfileReportEntry) * r.count);
            m_combinedCount += r.count;
        }
        m_lastReport.count = m_combinedCount;
        m_lastReport.entries = m_combinedCount != 0 ? m_combined : nullptr;
    }
    const ProfileReport result = m_lastReport;
    m_lock.unlock();
    return result;
}

} // namespace vireo::physicssdk
