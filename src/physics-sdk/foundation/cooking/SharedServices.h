#pragma once
// Small services the convex loader, the collision code and the simulation share: a list of unique axis
// directions, a consumable index queue, three constant tables of box corners for the box sweep code, and
// the six-word record the scene constructor fills.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Two axes are the same axis when the absolute cosine between them is above this.
inline constexpr float kAxisParallelLimit = 0.9999f;

// Axis directions as consecutive float triples, every one pointing into x >= 0.
class AxisList {
public:
    // Flips the direction into x >= 0 and appends it unless a stored axis is parallel to it; true when
    // it was added.
    bool addUnique(const Vector3& direction);
    uint32_t axisCount() const { return axes.count / 3; }
    Vector3 axisAt(uint32_t index) const;

    GrowableArray axes;
};

// 32-bit indices read in order; drained (size and position 0) when the last one is taken.
struct IndexQueue {
    const uint32_t* entries = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;

    // The next index; false when the queue is empty.
    bool pop(uint32_t& out);
};

// Eight corners each, for the box sweep code: the unit box's corners in corner-bit order (bit 0 x, bit
// 1 y, bit 2 z; a set bit is +1), the same corners mirrored through the origin, and the corners in the
// order of a closed walk that changes one coordinate per step.
const Vector3* boxCornerTableA();
const Vector3* boxCornerTableB();
const Vector3* boxCornerTableC();

// Three pairs given as (first, second), stored as all firsts then all seconds: a1, a3, a5, a2, a4, a6.
struct SixWordRecord {
    uint32_t words[6];
};
SixWordRecord& initSixWordRecord(SixWordRecord& record, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                 uint32_t a5, uint32_t a6);

} // namespace vireo::physicssdk
