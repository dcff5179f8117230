#include "physics-sdk/geometry/LowLevelPairLink.h"

namespace vireo::physicssdk {

namespace {

// The low-level layer keeps no point constraints of its own yet: every creation is refused, so a
// point-contact pair keeps its entries without low-level constraints.
LowLevelHandle refusePointConstraint(LowLevelHandle, const LowLevelPointRecord&) {
    return 0;
}
void releaseNoPointConstraint(LowLevelHandle) {}

const LowLevelPairCalls kLayerCalls = {
    createLowLevelConstraint,   releaseLowLevelObject, activateLowLevelObject,    deactivateLowLevelObject,
    setLowLevelObjectParameter, getLowLevelObjectData, fillLowLevelObjectHandles, attachToLowLevelObject,
    detachFromLowLevelObject,   getLowLevelPointFloat, setLowLevelPointFloat,     getLowLevelPointVector,
    setLowLevelPointVector,     getLowLevelPointInt,   setLowLevelPointInt,       getLowLevelPointFrame,
    setLowLevelPointFrame,      refusePointConstraint, releaseNoPointConstraint,
};

const LowLevelPairCalls* s_calls = &kLayerCalls;

} // namespace

void setLowLevelPairCalls(const LowLevelPairCalls* calls) {
    s_calls = calls != nullptr ? calls : &kLayerCalls;
}

const LowLevelPairCalls& getLowLevelPairCalls() {
    return *s_calls;
}

} // namespace vireo::physicssdk
