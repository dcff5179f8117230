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

bool SapCore::overlapsOnOtherAxes(const SapBox& b, const SapBox& q, uint32_t axis) const {
    for (uint32_t other = 0; other < kSapAxisCount; ++other) {
        if (other == axis) {
            continue;
        }
        if (b.minIndex[other] > q.maxIndex[other] || q.minIndex[other] > b.maxIndex[other]) {
            return false;
        }
    }
    return true;
}

void SapCore::moveBox(uint32_t boxIndex, const uint32_t (&newMin)[kSapAxisCount],
                      const uint32_t (&newMax)[kSapAxisCount]) {
    SapBox* boxes = m_boxes.data;
    SapBox& b = boxes[boxIndex];
    const uint16_t self = static_cast<uint16_t>(boxIndex);
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        SapEndpoint* e = m_axes.axis(axis).data;
        const uint32_t oldMin = e[b.minIndex[axis]].key;
        const uint32_t oldMax = e[b.maxIndex[axis]].key;
        const uint32_t lo = newMin[axis];
        const uint32_t hi = newMax[axis];

        // A minimum moving down passes keys at or above its new key; each maximum passed may start a pair.
        auto minDown = [&]() {
            uint32_t i = b.minIndex[axis];
            const SapEndpoint moving{lo, e[i].boxAndKind};
            while (lo <= e[i - 1].key) {
                const SapEndpoint passed = e[i - 1];
                SapBox& q = boxes[passed.box()];
                if (passed.isMinimum()) {
                    q.minIndex[axis] = i;
                } else {
                    if (q.group != b.group && overlapsOnOtherAxes(b, q, axis) &&
                        e[q.minIndex[axis]].key <= hi) {
                        m_pairs.addPair(self, static_cast<uint16_t>(passed.box()));
                    }
                    q.maxIndex[axis] = i;
                }
                e[i] = passed;
                --i;
            }
            e[i] = moving;
            b.minIndex[axis] = i;
        };
        // A maximum moving down passes only strictly greater keys; each minimum passed may end a pair, which
        // the next commit reports lost.
        auto maxDown = [&]() {
            uint32_t i = b.maxIndex[axis];
            const SapEndpoint moving{hi, e[i].boxAndKind};
            while (hi < e[i - 1].key) {
                const SapEndpoint passed = e[i - 1];
                SapBox& q = boxes[passed.box()];
                if (passed.isMinimum()) {
                    if (q.group != b.group && overlapsOnOtherAxes(b, q, axis) &&
                        oldMin <= e[q.maxIndex[axis]].key) {
                        m_pairs.endPair(self, static_cast<uint16_t>(passed.box()));
                    }
                    q.minIndex[axis] = i;
                } else {
                    q.maxIndex[axis] = i;
                }
                e[i] = passed;
                --i;
            }
            e[i] = moving;
            b.maxIndex[axis] = i;
        };
        // A maximum moving up passes keys at or below its new key; each minimum passed may start a pair.
        auto maxUp = [&]() {
            uint32_t i = b.maxIndex[axis];
            const SapEndpoint moving{hi, e[i].boxAndKind};
            while (e[i + 1].key <= hi) {
                const SapEndpoint passed = e[i + 1];
                SapBox& q = boxes[passed.box()];
                if (passed.isMinimum()) {
                    if (q.group != b.group && overlapsOnOtherAxes(b, q, axis) &&
                        lo <= e[q.maxIndex[axis]].key) {
                        m_pairs.addPair(self, static_cast<uint16_t>(passed.box()));
                    }
                    q.minIndex[axis] = i;
                } else {
                    q.maxIndex[axis] = i;
                }
                e[i] = passed;
                ++i;
            }
            e[i] = moving;
            b.maxIndex[axis] = i;
        };
        // A minimum moving up passes only strictly smaller keys; each maximum passed may end a pair.
        auto minUp = [&]() {
            uint32_t i = b.minIndex[axis];
            const SapEndpoint moving{lo, e[i].boxAndKind};
            while (e[i + 1].key < lo) {
                const SapEndpoint passed = e[i + 1];
                SapBox& q = boxes[passed.box()];
                if (passed.isMinimum()) {
                    q.minIndex[axis] = i;
                } else {
                    if (q.group != b.group && overlapsOnOtherAxes(b, q, axis) &&
                        e[q.minIndex[axis]].key <= oldMax) {
                        m_pairs.endPair(self, static_cast<uint16_t>(passed.box()));
                    }
                    q.maxIndex[axis] = i;
                }
                e[i] = passed;
                ++i;
            }
            e[i] = moving;
            b.minIndex[axis] = i;
        };
        auto moveMax = [&]() {
            if (hi > oldMax) {
                maxUp();
            } else if (hi < oldMax) {
                maxDown();
            }
        };
        if (lo < oldMin) {
            minDown();
            moveMax();
        } else if (lo > oldMin) {
            moveMax();
            minUp();
        } else {
            moveMax();
        }
    }
}

} // namespace vireo::physicssdk
