#pragma once
// The sweep-and-prune core: for one set of axis-aligned boxes, three sorted endpoint arrays and one box
// record per proxy, turning proxies added, removed and moved into pair-set calls. Bounds become sortable
// keys once; overlap on the other axes is tested on endpoint positions, never on float values.
//
// Its owner (the standalone broad phase, or one grid cell) keeps the proxy records. The steps read them
// through a lookup that maps a pool index to its record; a record has poolIndex(), boxIndex, group,
// centre() and extents() (min = centre - extents, max = centre + extents).

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/broadphase/PairSet.h"
#include "physics-sdk/lowlevel/broadphase/SweepAxes.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint16_t kSapNoFreeBox = 0xffff;
inline constexpr uint16_t kSapSentinelProxy = 0xffff;
// Box indices are 16 bits and 0xFFFF ends the free list, so a core holds the sentinel and 65,534 boxes.
inline constexpr uint32_t kSapMaxBoxes = 0xffff;
// A moving endpoint passes a run of at least this many endpoints of its own kind sharing one key whole, the
// run's far end taking the slot it leaves; shorter runs it passes one endpoint at a time.
inline constexpr uint32_t kSapLongRun = 16;

class SapCore {
public:
    explicit SapCore(bool reportsRemovals);
    ~SapCore();
    SapCore(const SapCore&) = delete;
    SapCore& operator=(const SapCore&) = delete;

    // Removes the endpoints of every proxy of removed that owns a box, axis by axis; with purge set every
    // pair that involves a removed box is dropped too.
    template <typename Lookup> void removeEndpointsOf(const BitSet& removed, Lookup&& lookup, bool purge);
    // Frees the box's pair buckets and puts the box on the free list.
    void releaseBox(uint32_t box);
    // Gives every proxy of added a box, merges their endpoints and adds their pairs. Clears added unless it
    // is empty of proxies.
    template <typename Lookup> void insertionStep(BitSet& added, Lookup&& lookup);
    // Moves the endpoints of every proxy of updated that owns a box to its current bounds, adding and
    // removing the pairs the moves start and end.
    template <typename Lookup> void updateMovedProxies(const BitSet& updated, Lookup&& lookup);

    PairSet& pairs() { return m_pairs; }
    const PairSet& pairs() const { return m_pairs; }
    const SapBox& box(uint32_t index) const { return m_boxes.data[index]; }
    uint32_t boxCount() const { return m_boxes.count; }
    const SweepAxes& axes() const { return m_axes; }
    // The statistics counter of the incremental update: every endpoint that a moving endpoint passed one by
    // one, and every run of equal keys of its own kind that it passed whole, counts one.
    uint64_t endpointPasses() const { return m_endpointPasses; }

private:
    uint32_t takeBox();
    void moveBox(uint32_t boxIndex, const uint32_t (&newMin)[kSapAxisCount],
                 const uint32_t (&newMax)[kSapAxisCount]);

    PairSet m_pairs;
    SweepAxes m_axes;
    LowLevelArray<SapBox> m_boxes;
    uint16_t m_freeBox = kSapNoFreeBox;
    LowLevelArray<SapEndpoint> m_scratchEndpoints;
    LowLevelArray<uint32_t> m_scratchIndices;
    uint64_t m_endpointPasses = 0;
};

template <typename Lookup>
void SapCore::removeEndpointsOf(const BitSet& removed, Lookup&& lookup, bool purge) {
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        m_scratchIndices.count = 0;
        forEachSetBit(removed, [&](uint32_t index) {
            const auto* record = lookup(index);
            if (record != nullptr && record->boxIndex != 0) {
                const SapBox& b = m_boxes.data[record->boxIndex];
                m_scratchIndices.pushBack(b.minIndex[axis]);
                m_scratchIndices.pushBack(b.maxIndex[axis]);
            }
        });
        if (m_scratchIndices.count == 0) {
            return;
        }
        if (axis < 2 || !purge) {
            m_axes.removeEndpoints(axis, m_scratchIndices);
        } else {
            m_axes.removeEndpointsWithPairs(axis, m_scratchIndices, true);
        }
    }
}

template <typename Lookup> void SapCore::insertionStep(BitSet& added, Lookup&& lookup) {
    uint32_t inserted = 0;
    forEachSetBit(added, [&](uint32_t index) {
        auto* record = lookup(index);
        const uint32_t b = takeBox();
        SapBox& box = m_boxes.data[b];
        box.proxyIndex = static_cast<uint16_t>(record->poolIndex());
        box.group = record->group;
        box.pairChain = 0;
        record->boxIndex = b;
        ++inserted;
    });
    if (inserted == 0) {
        return;
    }
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        m_scratchEndpoints.count = 0;
        forEachSetBit(added, [&](uint32_t index) {
            const auto* record = lookup(index);
            const float lo = record->centre()[axis] - record->extents()[axis];
            const float hi = record->centre()[axis] + record->extents()[axis];
            m_scratchEndpoints.pushBack(SapEndpoint{sortKeyOf(lo), record->boxIndex | kSapMinimumBit});
            m_scratchEndpoints.pushBack(SapEndpoint{sortKeyOf(hi), uint32_t{record->boxIndex}});
        });
        if (axis < 2) {
            m_axes.insertEndpoints(axis, m_scratchEndpoints);
        } else {
            m_axes.insertEndpointsWithPairs(axis, m_scratchEndpoints);
        }
    }
    added.clearAll();
}

template <typename Lookup> void SapCore::updateMovedProxies(const BitSet& updated, Lookup&& lookup) {
    // Two slots: while the box of one proxy moves, the next one's keys wait in the other slot, and the
    // endpoints that box will move first are on their way into the cache.
    struct Pending {
        uint32_t box = 0;
        uint32_t newMin[kSapAxisCount];
        uint32_t newMax[kSapAxisCount];
    };
    Pending slots[2];
    uint32_t next = 0;
    forEachSetBit(updated, [&](uint32_t index) {
        const auto* record = lookup(index);
        if (record == nullptr || record->boxIndex == 0) {
            return;
        }
        Pending& pending = slots[next];
        pending.box = record->boxIndex;
        const SapBox& box = m_boxes.data[pending.box];
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            pending.newMin[axis] = sortKeyOf(record->centre()[axis] - record->extents()[axis]);
            pending.newMax[axis] = sortKeyOf(record->centre()[axis] + record->extents()[axis]);
            __builtin_prefetch(&m_axes.axis(axis).data[box.minIndex[axis]]);
            __builtin_prefetch(&m_axes.axis(axis).data[box.maxIndex[axis]]);
        }
        next ^= 1;
        const Pending& previous = slots[next];
        if (previous.box != 0) {
            moveBox(previous.box, previous.newMin, previous.newMax);
        }
    });
    const Pending& last = slots[next ^ 1];
    if (last.box != 0) {
        moveBox(last.box, last.newMin, last.newMax);
    }
}

} // namespace vireo::physicssdk
