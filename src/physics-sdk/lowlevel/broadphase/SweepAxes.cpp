/*
 * Keeps the sorted endpoint arrays of the three axes and turns batches of inserted or removed
 * endpoints into pair-set calls. A batch is sorted, then merged into its axis from the top or
 * compacted out of it, and the positions of shifted endpoints are written back into the box
 * records. Those positions link the axes: a pair sweep over one axis reads overlap on the other
 * two from the records, so the other two must take their endpoints first. The open lists, bit sets
 * and stacks are scratch storage reused between calls.
 */
#include "physics-sdk/lowlevel/broadphase/SweepAxes.h"

#include <algorithm>

namespace vireo::physicssdk {

namespace {

// The order of sortEndpointsDescending: greater keys first, maximums before minimums at equal keys.
bool sweepEndpointAhead(const SapEndpoint& a, const SapEndpoint& b) {
    if (a.key != b.key) {
        return a.key > b.key;
    }
    // Two endpoints of one kind with equal keys are ahead of neither, which keeps this a strict
    // order; the partition's scans rely on that to stop at elements equal to the pivot.
    return !a.isMinimum() && b.isMinimum();
}

// Both bounds are inclusive, and a range of one element is left as it is.
template <typename Item, typename Ahead>
void sweepSelectionSort(Item* items, uint32_t first, uint32_t last, Ahead&& ahead) {
    for (uint32_t i = first; i < last; ++i) {
        uint32_t best = i;
        for (uint32_t k = i + 1; k <= last; ++k) {
            if (ahead(items[k], items[best])) {
                best = k;
            }
        }
        std::swap(items[i], items[best]);
    }
}

// Orders [first, last] (inclusive, at least five elements) by the median of three and splits it with a Hoare
// partition; the last position of the lower part, which is below last.
template <typename Item, typename Ahead>
uint32_t sweepPartition(Item* items, uint32_t first, uint32_t last, Ahead&& ahead) {
    const uint32_t middle = first + (last - first) / 2;
    if (ahead(items[middle], items[first])) {
        std::swap(items[middle], items[first]);
    }
    if (ahead(items[last], items[middle])) {
        std::swap(items[last], items[middle]);
        if (ahead(items[middle], items[first])) {
            std::swap(items[middle], items[first]);
        }
    }
    // The pivot is a copy because the swaps below may move the element it came from.
    const Item pivot = items[middle];
    // Signed 64-bit cursors let i start at -1 when first is 0.
    int64_t i = static_cast<int64_t>(first) - 1;
    int64_t j = static_cast<int64_t>(last) + 1;
    for (;;) {
        // Neither scan checks a bound: the median of three leaves an element at each end that
        // stops it, and later each swap leaves one. With five equal elements the cursors swap 0
        // with 4 and 1 with 3, meet at 2 and return 2, so equal keys still split evenly.
        do {
            ++i;
        } while (ahead(items[i], pivot));
        do {
            --j;
        } while (ahead(pivot, items[j]));
        if (i >= j) {
            return static_cast<uint32_t>(j);
        }
        std::swap(items[i], items[j]);
    }
}

constexpr uint32_t kSweepSelectionSortBelow = 5;

// Quicksort without recursion: pending ranges lie on the caller's stack as first, last pairs, and
// ranges under five elements go to the selection sort. Whatever the stack held before is
// discarded.
template <typename Item, typename Ahead>
void sweepQuickSort(Item* items, uint32_t count, LowLevelArray<uint32_t>& stack, Ahead&& ahead) {
    if (count < 2) {
        return;
    }
    stack.count = 0;
    uint32_t first = 0;
    uint32_t last = count - 1;
    for (;;) {
        // With first 0, last 9 and split 6, the lower part has seven elements and waits while the
        // upper three are taken. The part taken is at most half of the range, so the number of
        // waiting ranges grows only with the logarithm of count.
        while (last - first + 1 >= kSweepSelectionSortBelow) {
            const uint32_t split = sweepPartition(items, first, last, ahead);
            // The larger part waits on the stack; the smaller one is taken at once.
            if (split - first > last - split - 1) {
                stack.pushBack(first);
                stack.pushBack(split);
                first = split + 1;
            } else {
                stack.pushBack(split + 1);
                stack.pushBack(last);
                last = split;
            }
        }
        sweepSelectionSort(items, first, last, ahead);
        if (stack.count == 0) {
            return;
        }
        // Popped in the reverse of the push order, last before first.
        last = stack.data[--stack.count];
        first = stack.data[--stack.count];
    }
}

// Positions stand in for keys: since minimums sort before maximums at equal keys, a box whose
// minimum key equals another's maximum key still counts as overlapping it.
bool overlapOnPositions(const SapBox& p, const SapBox& q, uint32_t axis) {
    return p.minIndex[axis] <= q.maxIndex[axis] && q.minIndex[axis] <= p.maxIndex[axis];
}

} // namespace

void sortKeysAscending(uint32_t* keys, uint32_t count, LowLevelArray<uint32_t>& stack) {
    sweepQuickSort(keys, count, stack, [](uint32_t a, uint32_t b) { return a < b; });
}

void sortEndpointsDescending(SapEndpoint* endpoints, uint32_t count, LowLevelArray<uint32_t>& stack) {
    sweepQuickSort(endpoints, count, stack, sweepEndpointAhead);
}

// Each axis starts with two sentinels that carry box index 0, a maximum at the bottom and a
// minimum at the top, so the sweeps run from position 1 to count - 2. The box array is reached
// through a pointer to its pointer, so its current address is read at each use.
SweepAxes::SweepAxes(PairSet* pairs, SapBox* const* boxes) : m_pairs(pairs), m_boxes(boxes) {
    for (auto& axis : m_axes) {
        axis.reserve(64);
        axis.pushBack(SapEndpoint{kSapLowSentinelKey, 0});
        axis.pushBack(SapEndpoint{kSapHighSentinelKey, kSapMinimumBit});
    }
}

SweepAxes::~SweepAxes() {
    for (auto& axis : m_axes) {
        axis.release();
    }
    m_openOld.boxes.release();
    m_openNew.boxes.release();
    m_openPlace.release();
    m_insertionStack.release();
    m_removalStack.release();
    m_removedBoxes.release();
    m_sweepOld.release();
    m_sweepNew.release();
    m_fresh.release();
}

// The place array must already have room for index box; it is written directly, without growing.
void SweepAxes::OpenList::add(uint32_t box, LowLevelArray<uint32_t>& place) {
    place.data[box] = boxes.count;
    boxes.pushBack(box);
}

// Fills the gap with the last entry, so removal takes constant time but does not keep order.
// Removing 4 from 4, 7, 9 leaves 9, 7 and sets the place of 9 to 0.
void SweepAxes::OpenList::remove(uint32_t box, LowLevelArray<uint32_t>& place) {
    const uint32_t at = place.data[box];
    const uint32_t last = boxes.data[--boxes.count];
    boxes.data[at] = last;
    place.data[last] = at;
}

void SweepAxes::placeEndpoint(uint32_t axis, uint32_t position, const SapEndpoint& endpoint) {
    m_axes[axis].data[position] = endpoint;
    SapBox& box = (*m_boxes)[endpoint.box()];
    if (endpoint.isMinimum()) {
        box.minIndex[axis] = position;
    } else {
        box.maxIndex[axis] = position;
    }
}

// Needs at least one position, and none of a sentinel. Endpoints below the first removed one stay
// put. With six endpoints and positions 1 and 3 removed, 2 moves to 1, 4 to 2, the high sentinel
// from 5 to 3, and the count becomes 4.
void SweepAxes::markAndCompact(uint32_t axis, LowLevelArray<uint32_t>& positions) {
    LowLevelArray<SapEndpoint>& array = m_axes[axis];
    for (uint32_t i = 0; i < positions.count; ++i) {
        // This overwrites the box index and kind, so callers that need them must read them before
        // compacting.
        array.data[positions.data[i]].boxAndKind = kSapRemovedEndpoint;
    }
    const uint32_t first = *std::min_element(positions.data, positions.data + positions.count);
    uint32_t write = first;
    for (uint32_t read = first; read + 1 < array.count; ++read) {
        if (array.data[read].boxAndKind != kSapRemovedEndpoint) {
            placeEndpoint(axis, write++, array.data[read]);
        }
    }
    // The high sentinel is copied directly, so no position is written into the record of box 0.
    array.data[write] = array.data[array.count - 1];
    array.count = write + 1;
}

void SweepAxes::removeEndpoints(uint32_t axis, LowLevelArray<uint32_t>& positions) {
    sortKeysAscending(positions.data, positions.count, m_removalStack);
    markAndCompact(axis, positions);
}

void SweepAxes::removeEndpointsLastAxis(LowLevelArray<uint32_t>& positions, bool purge) {
    if (purge) {
        removeEndpointsWithPairs(2, positions, true);
    } else {
        removeEndpoints(2, positions);
    }
}

void SweepAxes::removeEndpointsWithPairs(uint32_t axis, LowLevelArray<uint32_t>& positions,
                                         bool wholeObjects) {
    // The ascending order is what lets removeBySweep follow the list with a single cursor.
    sortKeysAscending(positions.data, positions.count, m_removalStack);
    if (wholeObjects) {
        removeWholeObjects(axis, positions);
    } else {
        removeBySweep(axis, positions);
    }
}

void SweepAxes::removeWholeObjects(uint32_t axis, LowLevelArray<uint32_t>& positions) {
    LowLevelArray<SapEndpoint>& array = m_axes[axis];
    m_removedBoxes.clearAll();
    for (uint32_t i = 0; i < positions.count; ++i) {
        const SapEndpoint& endpoint = array.data[positions.data[i]];
        if (endpoint.isMinimum()) {
            m_pairs->removeAllPairs(static_cast<uint16_t>(endpoint.box()));
            m_removedBoxes.set(endpoint.box());
        }
    }
    // After compaction the walk below meets just the boxes that remain on the axis; the removed
    // ones were noted in m_removedBoxes beforehand.
    markAndCompact(axis, positions);
    for (uint32_t i = 1; i + 1 < array.count; ++i) {
        if (array.data[i].isMinimum()) {
            m_pairs->removePairsWithPartners(static_cast<uint16_t>(array.data[i].box()), m_removedBoxes);
        }
    }
    m_removedBoxes.clearAll();
}

// m_sweepOld holds the open boxes that stay and m_sweepNew the open ones being removed. A pair of
// one staying and one removed box is dropped at the later of their two minimums. The other axes
// are not tested, so removePair is also called for boxes that overlap on this axis alone.
void SweepAxes::removeBySweep(uint32_t axis, LowLevelArray<uint32_t>& positions) {
    LowLevelArray<SapEndpoint>& array = m_axes[axis];
    m_sweepOld.clearAll();
    m_sweepNew.clearAll();
    uint32_t openRemoved = 0;
    uint32_t listed = 0;
    for (uint32_t i = 1; i + 1 < array.count; ++i) {
        const SapEndpoint endpoint = array.data[i];
        const uint16_t box = static_cast<uint16_t>(endpoint.box());
        const bool isListed = listed < positions.count && positions.data[listed] == i;
        if (isListed) {
            while (listed < positions.count && positions.data[listed] == i) {
                ++listed; // a position listed twice is one endpoint
            }
            if (endpoint.isMinimum()) {
                forEachSetBit(m_sweepOld,
                              [&](uint32_t open) { m_pairs->removePair(static_cast<uint16_t>(open), box); });
                m_sweepNew.set(box);
                ++openRemoved;
            } else {
                m_sweepNew.clear(box);
                --openRemoved;
            }
        } else if (endpoint.isMinimum()) {
            // The count spares a walk over the bit set while no removed box is open.
            if (openRemoved != 0) {
                forEachSetBit(m_sweepNew,
                              [&](uint32_t open) { m_pairs->removePair(static_cast<uint16_t>(open), box); });
            }
            m_sweepOld.set(box);
        } else {
            m_sweepOld.clear(box);
        }
    }
    // Compaction waits until the sweep is done, because the sweep needs the listed endpoints
    // intact and at their listed positions.
    markAndCompact(axis, positions);
    m_sweepOld.clearAll();
    m_sweepNew.clearAll();
}

void SweepAxes::insertEndpoints(uint32_t axis, LowLevelArray<SapEndpoint>& fresh) {
    sortEndpointsDescending(fresh.data, fresh.count, m_insertionStack);
    LowLevelArray<SapEndpoint>& array = m_axes[axis];
    const uint32_t oldCount = array.count;
    const uint32_t newCount = oldCount + fresh.count;
    // Growth leaves a quarter of the old count as headroom: 400 old and 100 new endpoints reserve
    // 600.
    if (array.capacity < newCount) {
        array.reserve(newCount + oldCount / 4);
    }
    array.count = newCount;
    array.data[newCount - 1] = array.data[oldCount - 1];
    // Merge from the top: the old endpoint below the high sentinel, the largest new endpoint, and the
    // destination just below the moved sentinel. A new minimum goes above old endpoints of smaller keys, a
    // new maximum above those of smaller or equal keys, so that equal keys put minimums first.
    int64_t oldAt = static_cast<int64_t>(oldCount) - 2;
    uint32_t freshAt = 0;
    int64_t to = static_cast<int64_t>(newCount) - 2;
    // The gap between to and oldAt equals the number of new endpoints left, so no unread old
    // endpoint is overwritten, and when none are left the rest already sit in place. Merging a
    // minimum of key 20 and a maximum of key 30 into maximums 10 and 30 puts the new 30 at
    // position 4, the old 30 at 3 and 20 at 2; 10 stays at 1.
    while (freshAt < fresh.count) {
        const SapEndpoint& candidate = fresh.data[freshAt];
        const SapEndpoint& old = array.data[oldAt];
        // The low sentinel (key 0) is below every key, so oldAt never goes below 0.
        const bool placeNew = candidate.isMinimum() ? candidate.key > old.key : candidate.key >= old.key;
        if (placeNew) {
            placeEndpoint(axis, static_cast<uint32_t>(to), candidate);
            ++freshAt;
        } else {
            placeEndpoint(axis, static_cast<uint32_t>(to), old);
            --oldAt;
        }
        --to;
    }
}

void SweepAxes::insertEndpointsLastAxis(LowLevelArray<SapEndpoint>& fresh) {
    insertEndpointsWithPairs(2, fresh);
}

// The boxes' positions on the other two axes must be up to date before this call, as overlap there
// is read from the records.
void SweepAxes::insertEndpointsWithPairs(uint32_t axis, LowLevelArray<SapEndpoint>& fresh) {
    m_fresh.clearAll();
    for (uint32_t i = 0; i < fresh.count; ++i) {
        m_fresh.set(fresh.data[i].box());
    }
    insertEndpoints(axis, fresh);
    const uint32_t otherAxis0 = axis == 0 ? 1 : 0;
    const uint32_t otherAxis1 = axis == 2 ? 1 : 2;
    // One upward sweep over the axis: at each minimum, the box is tested against the open boxes that make a
    // pair with it new (every open box for a new box, the open new boxes for an old one).
    const LowLevelArray<SapEndpoint>& array = m_axes[axis];
    SapBox* boxes = *m_boxes;
    // The place array is indexed by box, so it needs room up to the highest index on the axis, not
    // just for the number of open boxes.
    uint32_t highestBox = 0;
    for (uint32_t i = 1; i + 1 < array.count; ++i) {
        highestBox = std::max(highestBox, array.data[i].box());
    }
    m_openPlace.reserve(highestBox + 1);
    m_openOld.boxes.count = 0;
    m_openNew.boxes.count = 0;
    for (uint32_t i = 1; i + 1 < array.count; ++i) {
        const uint32_t p = array.data[i].box();
        OpenList& own = m_fresh.test(p) ? m_openNew : m_openOld;
        // A box's minimum lies below its maximum, so the box is in its list by the time it is
        // closed here.
        if (!array.data[i].isMinimum()) {
            own.remove(p, m_openPlace);
            continue;
        }
        auto testAll = [&](const OpenList& open) {
            for (uint32_t k = 0; k < open.boxes.count; ++k) {
                const uint32_t q = open.boxes.data[k];
                // An open q already overlaps p on the swept axis, which leaves the group and the
                // two other axes to check.
                if (boxes[p].group != boxes[q].group && overlapOnPositions(boxes[p], boxes[q], otherAxis0) &&
                    overlapOnPositions(boxes[p], boxes[q], otherAxis1)) {
                    m_pairs->addPair(static_cast<uint16_t>(p), static_cast<uint16_t>(q));
                }
            }
        };
        testAll(m_openNew);
        if (&own == &m_openNew) {
            testAll(m_openOld);
        }
        // Added after the tests, so a box does not meet itself, and a pair is tested once, at the
        // higher of its two minimums.
        own.add(p, m_openPlace);
    }
    m_fresh.clearAll();
}

} // namespace vireo::physicssdk
