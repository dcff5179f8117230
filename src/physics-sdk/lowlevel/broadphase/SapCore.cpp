#include "physics-sdk/lowlevel/broadphase/SapCore.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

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
    for (AxisSort& sort : m_axisSorts) {
        for (Piece& piece : sort.pieces) {
            piece.crossings.release();
            piece.positions.release();
        }
        sort.newKeys.release();
        sort.oldKeys.release();
        sort.moves.release();
    }
    m_moveOrder.release();
    m_moveBoxes.release();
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

// The last position of a run between a position inside it and one outside above it, by halving without
// branches on the endpoints read: which way each step goes is as good as random.
inline uint32_t sapHalveRunUp(const SapEndpoint* e, uint64_t run, uint32_t inside, uint32_t outside) {
    while (outside - inside > 1) {
        const uint32_t middle = inside + (outside - inside) / 2;
        const bool within = sapKeyAndKind(e[middle]) == run;
        inside = within ? middle : inside;
        outside = within ? outside : middle;
    }
    return inside;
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
    return sapHalveRunUp(e, run, inside, outside);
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

// ---- the update split into pieces ----

namespace {

// One piece's sort: as the single update's passes, with the positions of the endpoints kept in the piece's
// scratch instead of the boxes, each pass of an endpoint of the other kind listed instead of decided, and
// every read kept within the piece's positions (first to last). A pass that would read beyond them meets an
// endpoint of another piece, whose key lies beyond every key of the piece, and so stops exactly where the
// single update stops. Taken by value, like SapAxisMove.
struct SapPieceSort {
    SapEndpoint* e;
    uint32_t first;
    uint32_t last;
    SapEndpointPair* positions;
    LowLevelArray<SapCrossingPass>* crossings;
    bool* crossingsLost;
    uint32_t move;

    void listCrossing(uint32_t box, SapCrossing crossing) const {
        if (!crossings->pushBack(
                SapCrossingPass{move, static_cast<uint16_t>(box), static_cast<uint16_t>(crossing)})) {
            *crossingsLost = true;
        }
    }
};

// sapLongRunTop and sapLongRunBottom within a piece: a run lies within one piece (its endpoints share a key),
// so its far end is the one the whole-axis search finds.
[[gnu::noinline]] uint32_t sapPieceRunTop(const SapEndpoint* e, uint32_t inside, uint32_t last) {
    const uint64_t run = sapKeyAndKind(e[inside]);
    const uint32_t beyond = last + 1;
    uint32_t stride = 1;
    uint32_t outside = inside + 1;
    while (outside != beyond && sapKeyAndKind(e[outside]) == run) {
        inside = outside;
        stride *= 2;
        outside = beyond - inside > stride ? inside + stride : beyond;
    }
    return sapHalveRunUp(e, run, inside, outside);
}

[[gnu::noinline]] uint32_t sapPieceRunBottom(const SapEndpoint* e, uint32_t inside, uint32_t first) {
    const uint64_t run = sapKeyAndKind(e[inside]);
    // Positions are shifted up by one here, so that the position below the first is 0, never read.
    const uint32_t below = first;
    uint32_t stride = 1;
    uint32_t outside = inside; // inside - 1, shifted
    inside += 1;
    while (outside != below && sapKeyAndKind(e[outside - 1]) == run) {
        inside = outside;
        stride *= 2;
        outside = inside - below > stride ? inside - stride : below;
    }
    while (inside - outside > 1) {
        const uint32_t middle = outside + (inside - outside) / 2;
        const bool within = sapKeyAndKind(e[middle - 1]) == run;
        inside = within ? middle : inside;
        outside = within ? outside : middle;
    }
    return inside - 1;
}

// sapPassOwnKind within the piece, the positions in the piece's scratch.
template <bool kUp, bool kMinimum> uint32_t sapPiecePassOwnKind(const SapPieceSort& sort, uint32_t i) {
    SapEndpoint* const e = sort.e;
    const uint32_t near = kUp ? i + 1 : i - 1;
    constexpr uint32_t kReach = kSapLongRun - 1;
    uint32_t far = near;
    if (kUp ? sort.last - near >= kReach && sapKeyAndKind(e[near + kReach]) == sapKeyAndKind(e[near])
            : near - sort.first >= kReach && sapKeyAndKind(e[near - kReach]) == sapKeyAndKind(e[near])) {
        far = kUp ? sapPieceRunTop(e, near + kReach, sort.last)
                  : sapPieceRunBottom(e, near - kReach, sort.first);
    }
    const SapEndpoint taken = e[far];
    SapEndpointPair& q = sort.positions[taken.box()];
    (kMinimum ? q.min : q.max) = i;
    e[i] = taken;
    return far;
}

// The passes of sapMinDown, sapMaxDown, sapMaxUp and sapMinUp, each endpoint of the other kind passed listed
// with what its pass may do; the endpoint's new position.
template <bool kUp, bool kMinimum>
uint32_t sapPieceMove(const SapPieceSort sort, uint32_t i, uint32_t key, uint64_t& passes) {
    SapEndpoint* const e = sort.e;
    const SapEndpoint moving{key, e[i].boxAndKind};
    // A minimum going down and a maximum going up pass equal keys; the two others stop at them.
    auto goesOn = [&](uint32_t next) {
        if constexpr (kUp) {
            return kMinimum ? next < key : next <= key;
        } else {
            return kMinimum ? key <= next : key < next;
        }
    };
    constexpr SapCrossing kCrossing =
        kUp ? (kMinimum ? kSapMinimumUpPassesMaximum : kSapMaximumUpPassesMinimum)
            : (kMinimum ? kSapMinimumDownPassesMaximum : kSapMaximumDownPassesMinimum);
    for (; (kUp ? i != sort.last : i != sort.first) && goesOn(e[kUp ? i + 1 : i - 1].key); ++passes) {
        const SapEndpoint passed = e[kUp ? i + 1 : i - 1];
        if (passed.isMinimum() == kMinimum) {
            i = sapPiecePassOwnKind<kUp, kMinimum>(sort, i);
            continue;
        }
        sort.listCrossing(passed.box(), kCrossing);
        SapEndpointPair& q = sort.positions[passed.box()];
        (kMinimum ? q.max : q.min) = i;
        e[i] = passed;
        i = kUp ? i + 1 : i - 1;
    }
    e[i] = moving;
    return i;
}

bool sapMovesMinimum(uint16_t crossing) {
    return crossing == kSapMinimumDownPassesMaximum || crossing == kSapMinimumUpPassesMaximum;
}

} // namespace

bool SapCore::readyAxisSorts(uint32_t moves) {
    const uint32_t boxes = m_boxes.count;
    if (!m_moveOrder.reserve(boxes) || !m_moveBoxes.reserve(moves)) {
        return false;
    }
    for (AxisSort& sort : m_axisSorts) {
        if (!sort.moves.reserve(moves) || !sort.oldKeys.reserve(boxes) || !sort.newKeys.reserve(boxes)) {
            return false;
        }
        for (Piece& piece : sort.pieces) {
            if (!piece.positions.reserve(boxes) || !piece.crossings.reserve(moves / kSapPiecesPerAxis + 64)) {
                return false;
            }
            piece.crossings.count = 0;
            piece.endpointPasses = 0;
            piece.crossingsLost = false;
        }
        sort.pieceCount = 0;
        sort.moves.count = 0;
    }
    m_moveOrder.count = boxes;
    return true;
}

void SapCore::prepareAxis(uint32_t axis) {
    AxisSort& sort = m_axisSorts[axis];
    const LowLevelArray<SapEndpoint>& endpoints = m_axes.axis(axis);
    const SapEndpoint* const e = endpoints.data;
    const uint32_t top = endpoints.count - 1;
    const uint32_t boxes = m_boxes.count;
    SapEndpointPair* const oldKeys = sort.oldKeys.data;
    SapEndpointPair* const newKeys = sort.newKeys.data;
    // A free box's positions are stale and may lie beyond the axis; no pass meets it and its keys are
    // never read.
    for (uint32_t b = 0; b < boxes; ++b) {
        const SapBox& box = m_boxes.data[b];
        oldKeys[b] = SapEndpointPair{box.minIndex[axis] <= top ? e[box.minIndex[axis]].key : 0,
                                     box.maxIndex[axis] <= top ? e[box.maxIndex[axis]].key : 0};
        newKeys[b] = oldKeys[b];
    }
    for (uint32_t move = 0; move < sort.moves.count; ++move) {
        const SapAxisMoveKeys& m = sort.moves.data[move];
        newKeys[m.box] = SapEndpointPair{m.newMin, m.newMax};
    }
    sort.oldKeys.count = sort.newKeys.count = boxes;
    // Cuts near the axis's quarters, each at the widest gap between neighbouring keys around it, kept when
    // no moving endpoint goes from one side of it to the other.
    uint32_t cuts[kSapPiecesPerAxis];
    uint32_t cutCount = 0;
    const uint32_t reach = top / (2 * kSapPiecesPerAxis);
    for (uint32_t q = 1; q < kSapPiecesPerAxis; ++q) {
        const uint32_t middle = static_cast<uint32_t>(uint64_t{top} * q / kSapPiecesPerAxis);
        const uint32_t from = middle > reach + 1 ? middle - reach : 2;
        const uint32_t to = middle + reach < top ? middle + reach : top - 1;
        uint32_t best = 0;
        uint32_t widest = 0;
        for (uint32_t p = from; p <= to; ++p) {
            const uint32_t gap = e[p].key - e[p - 1].key;
            if (gap > widest) {
                widest = gap;
                best = p;
            }
        }
        if (best == 0 || (cutCount != 0 && best <= cuts[cutCount - 1])) {
            continue;
        }
        const uint32_t cutKey = e[best].key;
        bool crossed = false;
        for (uint32_t move = 0; move < sort.moves.count && !crossed; ++move) {
            const uint32_t b = sort.moves.data[move].box;
            crossed = ((oldKeys[b].min < cutKey) != (newKeys[b].min < cutKey)) ||
                      ((oldKeys[b].max < cutKey) != (newKeys[b].max < cutKey));
        }
        if (!crossed) {
            cuts[cutCount++] = best;
        }
    }
    sort.pieceCount = cutCount + 1;
    for (uint32_t piece = 0; piece <= cutCount; ++piece) {
        Piece& p = sort.pieces[piece];
        p.first = piece == 0 ? 0 : cuts[piece - 1];
        p.last = piece == cutCount ? top : cuts[piece] - 1;
        p.lowKey = piece == 0 ? 0 : e[cuts[piece - 1]].key;
        p.highKey = piece == cutCount ? uint64_t{1} << 32 : e[cuts[piece]].key;
    }
}

uint32_t SapCore::pieceOf(const AxisSort& sort, uint32_t key) const {
    uint32_t piece = 0;
    while (piece + 1 < sort.pieceCount && key >= sort.pieces[piece + 1].lowKey) {
        ++piece;
    }
    return piece;
}

void SapCore::sortPiece(uint32_t axis, uint32_t pieceIndex) {
    AxisSort& sort = m_axisSorts[axis];
    Piece& piece = sort.pieces[pieceIndex];
    SapEndpoint* const e = m_axes.axis(axis).data;
    SapEndpointPair* const positions = piece.positions.data;
    for (uint32_t p = piece.first; p <= piece.last; ++p) {
        const SapEndpoint endpoint = e[p];
        (endpoint.isMinimum() ? positions[endpoint.box()].min : positions[endpoint.box()].max) = p;
    }
    const SapEndpointPair* const oldKeys = sort.oldKeys.data;
    auto within = [&](uint32_t key) { return key >= piece.lowKey && key < piece.highKey; };
    uint64_t passes = 0;
    for (uint32_t move = 0; move < sort.moves.count; ++move) {
        const SapAxisMoveKeys& m = sort.moves.data[move];
        const uint32_t oldMin = oldKeys[m.box].min;
        const uint32_t oldMax = oldKeys[m.box].max;
        const bool minHere = within(oldMin);
        const bool maxHere = within(oldMax);
        if (!minHere && !maxHere) {
            continue;
        }
        const uint32_t lo = m.newMin;
        const uint32_t hi = m.newMax;
        SapEndpointPair& own = positions[m.box];
        const SapPieceSort pass{
            e, piece.first, piece.last, positions, &piece.crossings, &piece.crossingsLost, move};
        auto moveMax = [&]() {
            if (!maxHere) {
                return;
            }
            if (hi > oldMax) {
                own.max = sapPieceMove<true, false>(pass, own.max, hi, passes);
            } else if (hi < oldMax) {
                own.max = sapPieceMove<false, false>(pass, own.max, hi, passes);
            }
        };
        if (lo < oldMin) {
            if (minHere) {
                own.min = sapPieceMove<false, true>(pass, own.min, lo, passes);
            }
            moveMax();
        } else if (lo > oldMin) {
            moveMax();
            if (minHere) {
                own.min = sapPieceMove<true, true>(pass, own.min, lo, passes);
            }
        } else {
            moveMax();
        }
    }
    piece.endpointPasses = passes;
}

void SapCore::decideCrossing(const SapCrossingPass& pass, uint32_t axis, uint32_t box, uint32_t group) {
    const SapBox& q = m_boxes.data[pass.box];
    if (q.group == group) {
        return;
    }
    // The passed box's keys at the moment of the pass: new where it moved before the moving box.
    const bool passedMoved = m_moveOrder.data[pass.box] < pass.move;
    auto passedKeys = [&](uint32_t a) {
        return passedMoved ? m_axisSorts[a].newKeys.data[pass.box] : m_axisSorts[a].oldKeys.data[pass.box];
    };
    // The moving box has moved on the axes before this one and not yet on those after it.
    for (uint32_t other = 0; other < kSapAxisCount; ++other) {
        if (other == axis) {
            continue;
        }
        const SapEndpointPair own =
            other < axis ? m_axisSorts[other].newKeys.data[box] : m_axisSorts[other].oldKeys.data[box];
        const SapEndpointPair theirs = passedKeys(other);
        if (!(own.min <= theirs.max && theirs.min <= own.max)) {
            return;
        }
    }
    const SapEndpointPair theirs = passedKeys(axis);
    const SapEndpointPair oldOwn = m_axisSorts[axis].oldKeys.data[box];
    const SapEndpointPair newOwn = m_axisSorts[axis].newKeys.data[box];
    const uint16_t self = static_cast<uint16_t>(box);
    switch (pass.crossing) {
    case kSapMinimumDownPassesMaximum:
        if (theirs.min <= newOwn.max) {
            m_pairs.addPair(self, pass.box);
        }
        break;
    case kSapMaximumDownPassesMinimum:
        if (oldOwn.min <= theirs.max) {
            m_pairs.endPair(self, pass.box);
        }
        break;
    case kSapMaximumUpPassesMinimum:
        if (newOwn.min <= theirs.max) {
            m_pairs.addPair(self, pass.box);
        }
        break;
    default:
        if (theirs.min <= oldOwn.max) {
            m_pairs.endPair(self, pass.box);
        }
        break;
    }
}

void SapCore::finishAxisSorts() {
    bool lost = false;
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        const AxisSort& sort = m_axisSorts[axis];
        // Every real endpoint's box learns its position; a free box's stale ones and the sentinel box's stay,
        // as in the single update.
        const LowLevelArray<SapEndpoint>& endpoints = m_axes.axis(axis);
        for (uint32_t p = 1; p + 1 < endpoints.count; ++p) {
            const SapEndpoint endpoint = endpoints.data[p];
            SapBox& box = m_boxes.data[endpoint.box()];
            (endpoint.isMinimum() ? box.minIndex : box.maxIndex)[axis] = p;
        }
        for (uint32_t piece = 0; piece < sort.pieceCount; ++piece) {
            m_endpointPasses += sort.pieces[piece].endpointPasses;
            lost = lost || sort.pieces[piece].crossingsLost;
        }
    }
    if (lost && !m_warnedCrossingsLost) {
        m_warnedCrossingsLost = true;
        lowLevelLogError("broad phase: the list of passes could not grow, pairs of this update are missed");
    }
    // Each piece's list is in move order, and within a move in the order its endpoints moved.
    uint32_t next[kSapAxisCount][kSapPiecesPerAxis] = {};
    for (uint32_t move = 0; move < m_moveBoxes.count; ++move) {
        const uint32_t box = m_moveBoxes.data[move];
        const uint32_t group = m_boxes.data[box].group;
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            const AxisSort& sort = m_axisSorts[axis];
            const SapEndpointPair old = sort.oldKeys.data[box];
            // The single update moves the minimum first when it goes down, the maximum first otherwise.
            const bool minimumFirst = sort.newKeys.data[box].min < old.min;
            for (uint32_t turn = 0; turn < 2; ++turn) {
                const bool minimum = (turn == 0) == minimumFirst;
                const uint32_t pieceIndex = pieceOf(sort, minimum ? old.min : old.max);
                const LowLevelArray<SapCrossingPass>& crossings = sort.pieces[pieceIndex].crossings;
                uint32_t& at = next[axis][pieceIndex];
                for (; at < crossings.count && crossings.data[at].move == move &&
                       sapMovesMinimum(crossings.data[at].crossing) == minimum;
                     ++at) {
                    decideCrossing(crossings.data[at], axis, box, group);
                }
            }
        }
    }
}

} // namespace vireo::physicssdk
