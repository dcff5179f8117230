/*
 * Holds what the two broad phases share: the choice between them, the check of a proxy descriptor
 * and the bounds of a proxy that follows a collision object. A shape descriptor carries the
 * object's handle as raw bits in its first centre word; acceptProxyDesc turns that into the
 * object, and refreshShapeProxyBounds later reads the object's world bounds into the proxy.
 */
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

bool boundsAreFinite(const float (&values)[3]) {
    return std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]);
}

LowLevelHandle proxyDescShapeHandle(const BroadPhaseProxyDesc& desc) {
    LowLevelHandle handle;
    std::memcpy(&handle, &desc.centre[0], sizeof(handle));
    return handle;
}

BroadPhaseProxyDesc makeShapeProxyDesc(LowLevelHandle object, uint32_t group, uint32_t userData) {
    BroadPhaseProxyDesc desc;
    desc.kind = kProxyKindShape;
    desc.group = group;
    desc.userData = userData;
    // The bits are copied, not converted: a float holds whole numbers exactly only up to 2^24, so
    // a converted handle could come back changed.
    std::memcpy(&desc.centre[0], &object, sizeof(object));
    return desc;
}

bool acceptProxyDesc(const LowLevelScene& scene, const BroadPhaseProxyDesc& desc, const char* broadPhaseName,
                     CollisionObject*& object) {
    object = nullptr;
    // Only explicit bounds are tested, because the handle bits of a shape descriptor may happen to
    // read as a NaN or an infinity.
    if (desc.kind == kProxyKindExplicit &&
        (!boundsAreFinite(desc.centre) || !boundsAreFinite(desc.extents))) {
        lowLevelLog(kLowLevelLogRejected, "%s: a proxy with non-finite bounds is refused", broadPhaseName);
        return false;
    }
    if (desc.kind == kProxyKindShape) {
        object = scene.findCollisionObject(proxyDescShapeHandle(desc));
        if (object == nullptr) {
            lowLevelLog(kLowLevelLogRejected, "%s: handle %x names no collision object", broadPhaseName,
                        proxyDescShapeHandle(desc));
            return false;
        }
    }
    return true;
}

// Each box grows by 0.0025 per side, so two shapes up to 0.005 apart have touching or overlapping
// boxes.
static_assert(kShapeProxyContactMargin == 0.5f * kKernelContactMargin,
              "two proxies overlap while their shapes are within the contact functions' margin");

bool refreshShapeProxyBounds(const CollisionObject& object, uint32_t proxyIndex, float (&centre)[3],
                             float (&extents)[3], bool clampNegative) {
    Vector3 worldCentre;
    Vector3 worldExtents;
    if (!computeShapeWorldBounds(object, worldCentre, worldExtents)) {
        return false;
    }
    const float newCentre[3] = {worldCentre.x, worldCentre.y, worldCentre.z};
    const float newExtents[3] = {worldExtents.x, worldExtents.y, worldExtents.z};
    // Both vectors are checked before either is written, so a refusal never leaves a new centre
    // with old extents.
    if (!boundsAreFinite(newCentre) || !boundsAreFinite(newExtents)) {
        lowLevelLog(kLowLevelLogRejected,
                    "broad phase: proxy %d keeps its bounds, its object's are not finite", proxyIndex);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        centre[i] = newCentre[i];
        // The clamp comes before the margin: an extent of -1 becomes 0.0025 with clamping and
        // -0.9975 without.
        extents[i] =
            (clampNegative && newExtents[i] < 0.0f ? 0.0f : newExtents[i]) + kShapeProxyContactMargin;
    }
    return true;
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

} // namespace vireo::physicssdk
