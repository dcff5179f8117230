/*
 * Keeps one replaceable pointer to the table of low-level calls, starting at the layer's own
 * table.
 */
#include "physics-sdk/scenecore/LowLevelPairLink.h"

namespace vireo::physicssdk {

namespace {

// The initialisers are positional, so their order must follow the fields of LowLevelPairCalls.
const LowLevelPairCalls kLayerCalls = {
    createLowLevelConstraint,   releaseLowLevelObject, activateLowLevelObject,    deactivateLowLevelObject,
    setLowLevelObjectParameter, getLowLevelObjectData, fillLowLevelObjectHandles, attachToLowLevelObject,
    detachFromLowLevelObject,   getLowLevelPointFloat, setLowLevelPointFloat,     getLowLevelPointVector,
    setLowLevelPointVector,     getLowLevelPointInt,   setLowLevelPointInt,       getLowLevelPointFrame,
    setLowLevelPointFrame,      createLowLevelPoint,   releaseLowLevelPoint,
};

const LowLevelPairCalls* s_calls = &kLayerCalls;

} // namespace

void setLowLevelPairCalls(const LowLevelPairCalls* calls) {
    // Only the pointer is kept: an installed table must outlive its use.
    s_calls = calls != nullptr ? calls : &kLayerCalls;
}

const LowLevelPairCalls& getLowLevelPairCalls() {
    return *s_calls;
}

} // namespace vireo::physicssdk
