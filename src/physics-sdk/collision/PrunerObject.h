#pragma once
// A shape's object in the scene's pruning structure: its owner, the pruner that holds it (-1 for none),
// the group mask queries filter by and the world bounds the pruner cached for it. Least form: what the
// shape record keeps and reads; the pruners that fill it come later.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr int32_t kPrunerIndexNone = -1;

struct PrunerObject {
    void* owner = nullptr;
    int32_t prunerIndex = kPrunerIndexNone;
    uint32_t groupMask = 0;
    MinMaxBox cachedBounds{{kCoordinateMax, kCoordinateMax, kCoordinateMax},
                           {kCoordinateMin, kCoordinateMin, kCoordinateMin}};

    bool isRegistered() const { return prunerIndex != kPrunerIndexNone; }
};

} // namespace vireo::physicssdk
