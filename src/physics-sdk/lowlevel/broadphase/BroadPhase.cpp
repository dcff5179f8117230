#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"

#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"

#include <cmath>

namespace vireo {

bool boundsAreFinite(const float (&values)[3]) {
    return std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]);
}

BroadPhase* createBroadPhase(LowLevelScene* scene, uint32_t kind) {
    if (kind == kBroadPhaseKindSweep) {
        return createSapBroadPhase(scene);
    }
    if (kind == kBroadPhaseKindGrid) {
        return createGridBroadPhase(scene);
    }
    return nullptr;
}

} // namespace vireo
