#pragma once
// The low-level calls the pair interactions make: their contact constraint (creation, release, activity,
// parameters, its contact points) and the numbered properties of those points, through one table. The
// layer's own table routes each call onto the low-level layer's entry points; a test may install a table
// of its own that records the calls instead.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"

#include <cstdint>

namespace vireo::physicssdk {

struct LowLevelPairCalls {
    LowLevelHandle (*createConstraint)(LowLevelHandle scene, const LowLevelConstraintDesc& desc);
    void (*releaseObject)(LowLevelHandle object);
    void (*activateObject)(LowLevelHandle object);
    uint32_t (*deactivateObject)(LowLevelHandle object);
    void (*setObjectParameter)(LowLevelHandle object, uint32_t id, float value);
    // The number of contact points of a constraint, and their handles into a buffer of that many.
    uint32_t (*pointCount)(LowLevelHandle object);
    void (*fillPoints)(LowLevelHandle object, LowLevelHandle* buffer);
    uint32_t (*attach)(LowLevelHandle object, void* record);
    void (*detach)(LowLevelHandle object, void* record);
    float (*getPointFloat)(LowLevelHandle point, uint32_t property);
    void (*setPointFloat)(LowLevelHandle point, uint32_t property, float value);
    Vector3 (*getPointVector)(LowLevelHandle point, uint32_t property);
    void (*setPointVector)(LowLevelHandle point, uint32_t property, const Vector3& value);
    int32_t (*getPointInt)(LowLevelHandle point, uint32_t property);
    void (*setPointInt)(LowLevelHandle point, uint32_t property, int32_t value);
    RigidPose (*getPointFrame)(LowLevelHandle point, uint32_t side);
    void (*setPointFrame)(LowLevelHandle point, uint32_t side, const RigidPose& frame);
    // Point constraints: the new handle or 0 when refused, and release.
    LowLevelHandle (*createPoint)(LowLevelHandle scene, const LowLevelPointRecord& record);
    void (*releasePoint)(LowLevelHandle point);
};

// Installs a table (null: the low-level layer's again).
void setLowLevelPairCalls(const LowLevelPairCalls* calls);
const LowLevelPairCalls& getLowLevelPairCalls();

} // namespace vireo::physicssdk
