#include "physics-sdk/lowlevel/broadphase/SapCore.h"

namespace vireo::physicssdk {

namespace {

// The chain heads live in the boxes: the pair set reads them through the box array's data pointer.
uint8_t* const* boxHeads(LowLevelArray<SapBox>& boxes) {
    return reinterpret_cast<uint8_t* const*>(&boxes.data);
}

} // namespace

SapCore::SapCore(bool reportsRemovals)
    : m_pairs(boxHeads(m_boxes), sizeof(SapBox), offsetof(SapBox, pairChain), reportsRemovals),
      m_axes(&m_pairs, &m_boxes.data) {
    m_boxes.reserve(64);
    m_scratchEndpoints.reserve(64);
    m_scratchIndices.reserve(64);
    SapBox sentinel{};
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        sentinel.minIndex[axis] = 1;
        sentinel.maxIndex[axis] = 0;
    }
    sentinel.proxyIndex = kSapSentinelProxy;
    m_boxes.pushBack(sentinel);
}

SapCore::~SapCore() {
    m_scratchIndices.release();
    m_scratchEndpoints.release();
    m_boxes.release();
}

uint32_t SapCore::takeBox() {
    if (m_freeBox != kSapNoFreeBox) {
        const uint32_t b = m_freeBox;
        m_freeBox = static_cast<uint16_t>(m_boxes.data[b].group);
        return b;
    }
    m_boxes.pushBack(SapBox{});
    return m_boxes.count - 1;
}

void SapCore::releaseBox(uint32_t box) {
    m_pairs.releaseObject(static_cast<uint16_t>(box));
    m_boxes.data[box].pairChain = 0;
    m_boxes.data[box].group = m_freeBox;
    m_freeBox = static_cast<uint16_t>(box);
}

namespace {

// One axis of one box's move: the axis's endpoints, the boxes, the pair set, and what the passes compare
// with, copied out of the moving box: its group and its positions on the two other axes, which no pass on
// this axis changes. The passes take it by value, so that the stores they make into the endpoints and the
// boxes at every endpoint passed cannot change it and it stays in registers.
struct SapAxisMove {
    SapEndpoint* e;
    uint32_t top; // the high sentinel's position
    SapBox* boxes;
    PairSet* pairs;
    uint64_t* passes;
    uint32_t axis;
    uint32_t group;
    uint16_t self;
    uint32_t firstOther;
    uint32_t secondOther;
    uint32_t firstMin;
    uint32_t firstMax;
    uint32_t secondMin;
    uint32_t secondMax;

    // Whether q is of another group and overlaps the moving box on the two other axes.
    bool mayPair(const SapBox& q) const {
        return q.group != group && firstMin <= q.maxIndex[firstOther] && q.minIndex[firstOther] <= firstMax &&
               secondMin <= q.maxIndex[secondOther] && q.minIndex[secondOther] <= secondMax;
    }
};

// Runs of endpoints of the moving one's kind. The endpoints of one kind that share a key lie side by side
// (the axis is sorted by key, minimums first at equal keys), and passing any of them starts or ends no pair.
// So a move that meets a long such run (kSapLongRun endpoints or more) passes it whole: the run's far end
// takes the slot the move leaves and the move goes on from the far end's slot, one slot written for the run
// instead of one for each endpoint of it. The run's order changes, which no rule depends on: every order of
// it is sorted alike. The far end is found by doubling steps, then halving, in about twice the logarithm of
// the run's length; no run reaches a sentinel, whose key no real endpoint has. A shorter run is passed one
// endpoint at a time, which costs less than the search.

// The key and the kind in one word, so that a run's test is one comparison, without a branch.
uint64_t sapKeyAndKind(const SapEndpoint& endpoint) {
    return uint64_t{endpoint.key} | (uint64_t{endpoint.boxAndKind & kSapMinimumBit} << 32);
}

// The far end of a run going up from a position inside it; top is the high sentinel's position.
[[gnu::noinline]] uint32_t sapLongRunTop(const SapEndpoint* e, uint32_t inside, uint32_t top) {
    const uint64_t run = sapKeyAndKind(e[inside]);
    uint32_t stride = 1;
    uint32_t outside = inside + 1;
    while (sapKeyAndKind(e[outside]) == run) {
        inside = outside;
        stride *= 2;
        outside = top - inside > stride ? inside + stride : top;
    }
    // Halving without branches on the endpoints read: which way each step goes is as good as random.
    while (outside - inside > 1) {
        const uint32_t middle = inside + (outside - inside) / 2;
        const bool within = sapKeyAndKind(e[middle]) == run;
        inside = within ? middle : inside;
        outside = within ? outside : middle;
    }
    return inside;
}

// The same going down; position 0 holds the low sentinel.
[[gnu::noinline]] uint32_t sapLongRunBottom(const SapEndpoint* e, uint32_t inside) {
    const uint64_t run = sapKeyAndKind(e[inside]);
    uint32_t stride = 1;
    uint32_t outside = inside - 1;
    while (sapKeyAndKind(e[outside]) == run) {
        inside = outside;
        stride *= 2;
        outside = inside > stride ? inside - stride : 0;
    }
    while (inside - outside > 1) {
        const uint32_t middle = outside + (inside - outside) / 2;
        const bool within = sapKeyAndKind(e[middle]) == run;
        inside = within ? middle : inside;
        outside = within ? outside : middle;
    }
    return inside;
}

// Passes the endpoint of the moving one's kind next to it at i, going up (kUp) or down, with the rest of its
// run when the run is long; the moving endpoint's new position.
template <bool kUp, bool kMinimum> uint32_t sapPassOwnKind(const SapAxisMove& move, uint32_t i) {
    SapEndpoint* const e = move.e;
    const uint32_t near = kUp ? i + 1 : i - 1;
    constexpr uint32_t kReach = kSapLongRun - 1;
    uint32_t far = near;
    if (kUp ? move.top - near > kReach && sapKeyAndKind(e[near + kReach]) == sapKeyAndKind(e[near])
            : near > kReach && sapKeyAndKind(e[near - kReach]) == sapKeyAndKind(e[near])) {
        far = kUp ? sapLongRunTop(e, near + kReach, move.top) : sapLongRunBottom(e, near - kReach);
    }
    const SapEndpoint taken = e[far];
    SapBox& q = move.boxes[taken.box()];
    (kMinimum ? q.minIndex : q.maxIndex)[move.axis] = i;
    e[i] = taken;
    return far;
}

// A minimum moving down passes keys at or above its new key; each maximum passed may start a pair. Returns
// the minimum's new position.
uint32_t sapMinDown(const SapAxisMove move, uint32_t i, uint32_t lo, uint32_t hi) {
    SapEndpoint* const e = move.e;
    const SapEndpoint moving{lo, e[i].boxAndKind};
    uint64_t passes = 0;
    for (; lo <= e[i - 1].key; ++passes) {
        const SapEndpoint passed = e[i - 1];
        if (passed.isMinimum()) {
            i = sapPassOwnKind<false, true>(move, i);
            continue;
        }
        SapBox& q = move.boxes[passed.box()];
        if (move.mayPair(q) && e[q.minIndex[move.axis]].key <= hi) {
            move.pairs->addPair(move.self, static_cast<uint16_t>(passed.box()));
        }
        q.maxIndex[move.axis] = i;
        e[i] = passed;
        --i;
    }
    e[i] = moving;
    *move.passes += passes;
    return i;
}

// A maximum moving down passes only strictly greater keys; each minimum passed may end a pair, which the
// next commit reports lost.
uint32_t sapMaxDown(const SapAxisMove move, uint32_t i, uint32_t hi, uint32_t oldMin) {
    SapEndpoint* const e = move.e;
    const SapEndpoint moving{hi, e[i].boxAndKind};
    uint64_t passes = 0;
    for (; hi < e[i - 1].key; ++passes) {
        const SapEndpoint passed = e[i - 1];
        if (!passed.isMinimum()) {
            i = sapPassOwnKind<false, false>(move, i);
            continue;
        }
        SapBox& q = move.boxes[passed.box()];
        if (move.mayPair(q) && oldMin <= e[q.maxIndex[move.axis]].key) {
            move.pairs->endPair(move.self, static_cast<uint16_t>(passed.box()));
        }
        q.minIndex[move.axis] = i;
        e[i] = passed;
        --i;
    }
    e[i] = moving;
    *move.passes += passes;
    return i;
}

// A maximum moving up passes keys at or below its new key; each minimum passed may start a pair.
uint32_t sapMaxUp(const SapAxisMove move, uint32_t i, uint32_t hi, uint32_t lo) {
    SapEndpoint* const e = move.e;
    const SapEndpoint moving{hi, e[i].boxAndKind};
    uint64_t passes = 0;
    for (; e[i + 1].key <= hi; ++passes) {
        const SapEndpoint passed = e[i + 1];
        if (!passed.isMinimum()) {
            i = sapPassOwnKind<true, false>(move, i);
            continue;
        }
        SapBox& q = move.boxes[passed.box()];
        if (move.mayPair(q) && lo <= e[q.maxIndex[move.axis]].key) {
            move.pairs->addPair(move.self, static_cast<uint16_t>(passed.box()));
        }
        q.minIndex[move.axis] = i;
        e[i] = passed;
        ++i;
    }
    e[i] = moving;
    *move.passes += passes;
    return i;
}

// A minimum moving up passes only strictly smaller keys; each maximum passed may end a pair.
uint32_t sapMinUp(const SapAxisMove move, uint32_t i, uint32_t lo, uint32_t oldMax) {
    SapEndpoint* const e = move.e;
    const SapEndpoint moving{lo, e[i].boxAndKind};
    uint64_t passes = 0;
    for (; e[i + 1].key < lo; ++passes) {
        const SapEndpoint passed = e[i + 1];
        if (passed.isMinimum()) {
            i = sapPassOwnKind<true, true>(move, i);
            continue;
        }
        SapBox& q = move.boxes[passed.box()];
        if (move.mayPair(q) && e[q.minIndex[move.axis]].key <= oldMax) {
            move.pairs->endPair(move.self, static_cast<uint16_t>(passed.box()));
        }
        q.maxIndex[move.axis] = i;
        e[i] = passed;
        ++i;
    }
    e[i] = moving;
    *move.passes += passes;
    return i;
}

} // namespace

void SapCore::moveBox(uint32_t boxIndex, const uint32_t (&newMin)[kSapAxisCount],
                      const uint32_t (&newMax)[kSapAxisCount]) {
    SapBox& b = m_boxes.data[boxIndex];
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        LowLevelArray<SapEndpoint>& endpoints = m_axes.axis(axis);
        SapEndpoint* e = endpoints.data;
        const uint32_t firstOther = axis == 0 ? 1 : 0;
        const uint32_t secondOther = axis == 2 ? 1 : 2;
        const SapAxisMove move{e,
                               endpoints.count - 1,
                               m_boxes.data,
                               &m_pairs,
                               &m_endpointPasses,
                               axis,
                               b.group,
                               static_cast<uint16_t>(boxIndex),
                               firstOther,
                               secondOther,
                               b.minIndex[firstOther],
                               b.maxIndex[firstOther],
                               b.minIndex[secondOther],
                               b.maxIndex[secondOther]};
        const uint32_t oldMin = e[b.minIndex[axis]].key;
        const uint32_t oldMax = e[b.maxIndex[axis]].key;
        const uint32_t lo = newMin[axis];
        const uint32_t hi = newMax[axis];
        auto moveMax = [&]() {
            if (hi > oldMax) {
                b.maxIndex[axis] = sapMaxUp(move, b.maxIndex[axis], hi, lo);
            } else if (hi < oldMax) {
                b.maxIndex[axis] = sapMaxDown(move, b.maxIndex[axis], hi, oldMin);
            }
        };
        if (lo < oldMin) {
            b.minIndex[axis] = sapMinDown(move, b.minIndex[axis], lo, hi);
            moveMax();
        } else if (lo > oldMin) {
            moveMax();
            b.minIndex[axis] = sapMinUp(move, b.minIndex[axis], lo, oldMax);
        } else {
            moveMax();
        }
    }
}

} // namespace vireo::physicssdk
