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
// The fewest moving boxes whose moves are worth splitting over the three axes (beginAxisSorts): fewer cost
// less than handing the axes to other threads.
inline constexpr uint32_t kSapFewestSplitMoves = 512;
// The fewest threads taking a scene's tasks at once for which the split update pays: on one, its pieces
// run one after another and cost more than the single update.
inline constexpr uint32_t kSapFewestSplitThreads = 2;
// The most pieces an axis is cut into for the split update.
inline constexpr uint32_t kSapPiecesPerAxis = 8;

// One box's move on one axis for the split update: the box and its new keys there.
struct SapAxisMoveKeys {
    uint32_t box;
    uint32_t newMin;
    uint32_t newMax;
};

// A box's two endpoints on one axis: their positions, or their keys.
struct SapEndpointPair {
    uint32_t min;
    uint32_t max;
};

// What a moving endpoint passing an endpoint of the other kind may do to the pair of the two boxes.
enum SapCrossing : uint16_t {
    kSapMinimumDownPassesMaximum, // may start it
    kSapMaximumDownPassesMinimum, // may end it
    kSapMaximumUpPassesMinimum,   // may start it
    kSapMinimumUpPassesMaximum,   // may end it
};

// One such pass of the split update: the moving box's place in the move order, the box passed, the kind.
struct SapCrossingPass {
    uint32_t move;
    uint16_t box;
    uint16_t crossing;
};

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

    // The same update split into pieces for a scene whose tasks run on other threads; the endpoints, the
    // boxes, the pair calls and their order come out as updateMovedProxies makes them.
    // - beginAxisSorts lists the moves of each axis (in the same order); false, with nothing changed, when
    //   fewer than kSapFewestSplitMoves proxies move or the scratch memory cannot be had (updateMovedProxies
    //   does the update then).
    // - prepareAxis reads the axis's keys and cuts it into
    //   up to kSapPiecesPerAxis pieces at keys that no moving endpoint crosses (from old to new key), so
    //   that every move on it stays within one piece; the three axes may be prepared at once.
    // - sortPiece makes, in the move order, the moves of the endpoints within one piece, and lists the
    //   passes of an endpoint of the other kind, which may start or end a pair; every piece of every axis
    //   may sort at once (each writes only its own endpoints, positions and list). Moves in different
    //   pieces pass no common endpoint, so their order between pieces changes nothing.
    // - finishAxisSorts writes the positions into the boxes and makes the pair calls in the order of the
    //   single update: move by move, axis by axis, endpoint by endpoint, pass by pass. Whether a pass starts
    //   or ends a pair is decided on keys: on an axis sorted by key, minimums before maximums at equal keys,
    //   a minimum lies before a maximum exactly when its key is not above the maximum's, and at the single
    //   update's moment of the pass a box's key on an axis is its new one when it moved there already.
    template <typename Lookup> bool beginAxisSorts(const BitSet& updated, Lookup&& lookup);
    void prepareAxis(uint32_t axis);
    uint32_t pieceCount(uint32_t axis) const { return m_axisSorts[axis].pieceCount; }
    void sortPiece(uint32_t axis, uint32_t piece);
    void finishAxisSorts();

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
    bool readyAxisSorts(uint32_t moves);
    void decideCrossing(const SapCrossingPass& pass, uint32_t axis, uint32_t box, uint32_t group);
    void moveBox(uint32_t boxIndex, const uint32_t (&newMin)[kSapAxisCount],
                 const uint32_t (&newMax)[kSapAxisCount]);

    PairSet m_pairs;
    SweepAxes m_axes;
    LowLevelArray<SapBox> m_boxes;
    uint16_t m_freeBox = kSapNoFreeBox;
    LowLevelArray<SapEndpoint> m_scratchEndpoints;
    LowLevelArray<uint32_t> m_scratchIndices;
    uint64_t m_endpointPasses = 0;
    // The split update's moves, each box's place in them (kSapNotMoving for a box that stays), and each
    // axis's scratch and pieces. The padding keeps the fields each task writes off the lines of the
    // others' fields.
    static constexpr uint32_t kSapNotMoving = 0xffffffffu;
    struct Piece {
        uint32_t first = 0; // its first and last positions
        uint32_t last = 0;
        uint32_t lowKey = 0; // its endpoints' keys: from lowKey to below the next piece's lowKey
        uint64_t highKey = 0;
        // The positions of the endpoints within the piece, by box: each piece keeps its own, so that no two
        // pieces write one line.
        LowLevelArray<SapEndpointPair> positions;
        LowLevelArray<SapCrossingPass> crossings;
        uint64_t endpointPasses = 0;
        bool crossingsLost = false;
        uint8_t padding[64];
    };
    struct AxisSort {
        LowLevelArray<SapAxisMoveKeys> moves;
        LowLevelArray<SapEndpointPair> oldKeys;
        LowLevelArray<SapEndpointPair> newKeys;
        uint32_t pieceCount = 0;
        uint8_t padding[64];
        Piece pieces[kSapPiecesPerAxis];
    };
    uint32_t pieceOf(const AxisSort& sort, uint32_t key) const;
    LowLevelArray<uint32_t> m_moveBoxes;
    LowLevelArray<uint32_t> m_moveOrder;
    AxisSort m_axisSorts[kSapAxisCount];
    bool m_warnedCrossingsLost = false;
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

template <typename Lookup> bool SapCore::beginAxisSorts(const BitSet& updated, Lookup&& lookup) {
    const uint32_t moves = countSetBits(updated);
    if (moves < kSapFewestSplitMoves || !readyAxisSorts(moves)) {
        return false;
    }
    // The proxies' records are read here, on the thread that writes them, and the moves listed axis by axis
    // for the tasks; the lists hold a place for every proxy of updated.
    m_moveBoxes.count = 0;
    for (uint32_t b = 0; b < m_moveOrder.count; ++b) {
        m_moveOrder.data[b] = kSapNotMoving;
    }
    forEachSetBit(updated, [&](uint32_t index) {
        const auto* record = lookup(index);
        if (record == nullptr || record->boxIndex == 0) {
            return;
        }
        const uint32_t box = record->boxIndex;
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            LowLevelArray<SapAxisMoveKeys>& list = m_axisSorts[axis].moves;
            list.data[list.count++] =
                SapAxisMoveKeys{box, sortKeyOf(record->centre()[axis] - record->extents()[axis]),
                                sortKeyOf(record->centre()[axis] + record->extents()[axis])};
        }
        m_moveOrder.data[box] = m_moveBoxes.count;
        m_moveBoxes.data[m_moveBoxes.count++] = box;
    });
    return true;
}

} // namespace vireo::physicssdk
