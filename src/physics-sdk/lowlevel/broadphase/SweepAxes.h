#pragma once
// The three sorted endpoint arrays of a sweep-and-prune core and their batch operations. Position 0 of
// every axis holds the low sentinel (key 0, maximum of box 0), the last position the high sentinel (key
// 0xFFFFFFFF, minimum of box 0); real endpoints lie between them in ascending key order, minimums before
// maximums at equal keys, so boxes whose faces touch overlap. Each box record holds the positions of its six
// endpoints, and the operations rewrite them whenever an endpoint moves.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/broadphase/PairSet.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kSapMinimumBit = 0x80000000u;
inline constexpr uint32_t kSapBoxMask = 0x7FFFFFFFu;
inline constexpr uint32_t kSapRemovedEndpoint = 0xFFFFFFFFu; // marks a position being dropped
inline constexpr uint32_t kSapLowSentinelKey = 0;
inline constexpr uint32_t kSapHighSentinelKey = 0xFFFFFFFFu;
inline constexpr uint32_t kSapAxisCount = 3;

struct SapEndpoint {
    uint32_t key;
    uint32_t boxAndKind; // bit 31 set for a minimum, bits 0-30 the box
    bool isMinimum() const { return (boxAndKind & kSapMinimumBit) != 0; }
    uint32_t box() const { return boxAndKind & kSapBoxMask; }
};

// One per inserted proxy, plus the sentinel box 0. While a box is free, group links the next free box.
struct SapBox {
    uint32_t minIndex[kSapAxisCount];
    uint32_t maxIndex[kSapAxisCount];
    uint32_t group;
    uint16_t pairChain;
    uint16_t proxyIndex;
};

// The sortable key of a coordinate: unsigned key order is the order of the values (-0 just below +0).
// Keys are kept off the two sentinel keys, so no endpoint can pass a sentinel.
inline uint32_t sortKeyOf(float value) {
    uint32_t bits;
    static_assert(sizeof(bits) == sizeof(value));
    __builtin_memcpy(&bits, &value, sizeof(bits));
    uint32_t key = (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
    if (key == kSapLowSentinelKey) {
        key = 1;
    } else if (key == kSapHighSentinelKey) {
        key = kSapHighSentinelKey - 1;
    }
    return key;
}

// The batch sorts of the axes: iterative quicksorts (the middle of the first, middle and last elements as
// pivot, a Hoare partition, the larger part pushed on the stack and the smaller one taken at once, parts
// under five elements finished by selection sort). Fewer than two elements return at once.
// sortKeysAscending orders plain values ascending; sortEndpointsDescending orders endpoints by key
// descending, maximums before minimums at equal keys.
void sortKeysAscending(uint32_t* keys, uint32_t count, LowLevelArray<uint32_t>& stack);
void sortEndpointsDescending(SapEndpoint* endpoints, uint32_t count, LowLevelArray<uint32_t>& stack);

class SweepAxes {
public:
    // boxes: the core's pointer to its box array; pairs: the core's pair set.
    SweepAxes(PairSet* pairs, SapBox* const* boxes);
    ~SweepAxes();
    SweepAxes(const SweepAxes&) = delete;
    SweepAxes& operator=(const SweepAxes&) = delete;

    // Drops the listed endpoint positions of the axis, keeping the order, and rewrites the positions of
    // every box whose endpoints moved. The list is sorted in place.
    void removeEndpoints(uint32_t axis, LowLevelArray<uint32_t>& positions);
    // The same, dropping pairs on the way. With wholeObjects set (the list holds both endpoints of the
    // removed boxes) every pair of a removed box is dropped: its own chain at once, then, for every box that
    // stays, its pairs with a removed box. With wholeObjects clear, an upward sweep drops the pair of each
    // removed interval with every interval it overlaps on this axis. Dropped slots are marked in the pair
    // set's removed() when it reports removals.
    void removeEndpointsWithPairs(uint32_t axis, LowLevelArray<uint32_t>& positions, bool wholeObjects);
    // Axis 2 with purge as wholeObjects; without purge only the endpoints go.
    void removeEndpointsLastAxis(LowLevelArray<uint32_t>& positions, bool purge);
    // Merges the new endpoints into the axis (they are sorted in place) and writes every moved endpoint's
    // position into its box.
    void insertEndpoints(uint32_t axis, LowLevelArray<SapEndpoint>& fresh);
    // The same, once the two other axes are current; then adds a pair for every new box and every box of
    // another group that it overlaps on all three axes.
    void insertEndpointsWithPairs(uint32_t axis, LowLevelArray<SapEndpoint>& fresh);
    // insertEndpointsWithPairs on axis 2.
    void insertEndpointsLastAxis(LowLevelArray<SapEndpoint>& fresh);

    LowLevelArray<SapEndpoint>& axis(uint32_t a) { return m_axes[a]; }
    const LowLevelArray<SapEndpoint>& axis(uint32_t a) const { return m_axes[a]; }

private:
    void markAndCompact(uint32_t axis, LowLevelArray<uint32_t>& positions);
    void removeWholeObjects(uint32_t axis, LowLevelArray<uint32_t>& positions);
    void removeBySweep(uint32_t axis, LowLevelArray<uint32_t>& positions);
    void placeEndpoint(uint32_t axis, uint32_t position, const SapEndpoint& endpoint);

    LowLevelArray<SapEndpoint> m_axes[kSapAxisCount];
    PairSet* m_pairs;
    SapBox* const* m_boxes;
    // The sweep's open boxes, kept dense (a box's place in its list is in m_openPlace) so that a sweep
    // costs the open boxes it meets, not the size of the box array.
    struct OpenList {
        LowLevelArray<uint32_t> boxes;
        void add(uint32_t box, LowLevelArray<uint32_t>& place);
        void remove(uint32_t box, LowLevelArray<uint32_t>& place);
    };
    OpenList m_openOld;
    OpenList m_openNew;
    LowLevelArray<uint32_t> m_openPlace;
    // The sorts' part stacks: endpoints of the insertions, positions of the removals.
    LowLevelArray<uint32_t> m_insertionStack;
    LowLevelArray<uint32_t> m_removalStack;
    BitSet m_removedBoxes;
    // The removal sweep's open intervals: those that stay, and those being removed.
    BitSet m_sweepOld;
    BitSet m_sweepNew;
    BitSet m_fresh;
};

} // namespace vireo::physicssdk
