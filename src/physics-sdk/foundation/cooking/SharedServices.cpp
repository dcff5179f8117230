// The small shared services: unique axes, the index queue, the box corner tables and the six-word record.
#include "physics-sdk/foundation/cooking/SharedServices.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Bits 0, 1 and 2 of the index choose the positive side in x, y and z: index 5 is (1, -1, 1).
constexpr Vector3 kBoxCornersByBits[8] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                          {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
// Each entry is the corner opposite the one with the same index in the table above.
constexpr Vector3 kBoxCornersMirrored[8] = {{1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                            {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
// Neighbouring entries differ in one coordinate, the last and the first included, so the table
// walks a closed path along box edges.
constexpr Vector3 kBoxCornersWalk[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, 1, 1},   {1, 1, 1},   {1, -1, 1}, {-1, -1, 1}};

float sharedWordFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

} // namespace

bool AxisList::addUnique(const Vector3& direction) {
    Vector3 d = direction;
    // An axis and its opposite count as one, so the stored form has its x sign bit clear; (-1, 2,
    // 0) would be kept as (1, -2, 0).
    if ((sdkFloatBits(d.x) >> 31) != 0) {
        d.set(-d.x, -d.y, -d.z);
    }
    for (uint32_t i = 0; i < axisCount(); ++i) {
        // The dot product measures the angle only for unit vectors, so directions must come in
        // normalised.
        if (std::fabs(axisAt(i).dot(d)) > kAxisParallelLimit) {
            return false;
        }
    }
    const uint32_t words[3] = {sdkFloatBits(d.x), sdkFloatBits(d.y), sdkFloatBits(d.z)};
    const uint32_t before = axes.count;
    axes.appendArray(words, 3);
    // False therefore means either a parallel axis or an append that did not add all three words.
    return axes.count == before + 3;
}

Vector3 AxisList::axisAt(uint32_t index) const {
    // Axes lie as three float bit patterns each, so axis 2 starts at word 6. The index is not
    // checked.
    const uint32_t* w = axes.data + 3 * size_t(index);
    return {sharedWordFloat(w[0]), sharedWordFloat(w[1]), sharedWordFloat(w[2])};
}

bool IndexQueue::pop(uint32_t& out) {
    if (size == 0) {
        return false;
    }
    out = entries[position++];
    // Once the last entry is read both counters return to 0, so the emptied queue starts over at
    // the first slot.
    if (position == size) {
        size = 0;
        position = 0;
    }
    return true;
}

const Vector3* boxCornerTableA() {
    return kBoxCornersByBits;
}

const Vector3* boxCornerTableB() {
    return kBoxCornersMirrored;
}

const Vector3* boxCornerTableC() {
    return kBoxCornersWalk;
}

SixWordRecord& initSixWordRecord(SixWordRecord& record, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                 uint32_t a5, uint32_t a6) {
    // Arguments 1 to 6 are stored as 1, 3, 5, 2, 4, 6: the odd places first, then the even ones.
    const uint32_t ordered[6] = {a1, a3, a5, a2, a4, a6};
    std::memcpy(record.words, ordered, sizeof(ordered));
    return record;
}

} // namespace vireo::physicssdk
