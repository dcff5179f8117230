/*
 * Supplies what the kernels share: a pair's owned memory block, the conversions from shape records
 * and poses into the geometry and frames kernels read, the box-box table entry and the
 * installation of the kernel table. The box-box entry converts both poses, enlarges both boxes,
 * and wraps the caller's sink so that separations are corrected on their way out. Installation
 * fills table entries that are still null, so it can be repeated.
 */
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexPolyhedron.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/lowlevel/narrowphase/HeightfieldContacts.h"
#include "physics-sdk/lowlevel/narrowphase/PrimitiveContacts.h"

#include <cstring>

namespace vireo::physicssdk {

// Growing frees the old block before allocating, without copying its bytes, so pointers from an
// earlier call must not be used afterwards.
void* PairCacheRef::ownedRecord(uint32_t size, bool& fresh) {
    fresh = false;
    if (owned != nullptr && ownedBytes >= size) {
        return owned;
    }
    releaseOwned();
    owned = VIREO_LOWLEVEL_ALLOCATE(size == 0 ? 1 : size);
    if (owned == nullptr) {
        // The size is already 0 here, so a later call tries the allocation again.
        return nullptr;
    }
    std::memset(owned, 0, size);
    ownedBytes = size;
    fresh = true;
    return owned;
}

void PairCacheRef::releaseOwned() {
    if (owned != nullptr) {
        VIREO_LOWLEVEL_FREE(owned);
    }
    // Clearing the pointer makes a second release, such as the destructor's after reset(), do
    // nothing.
    owned = nullptr;
    ownedBytes = 0;
}

AxisFrame axisFrameOf(const ShapePose& pose) {
    AxisFrame frame;
    pose.rotation.columnInto(0, frame.xAxis);
    pose.rotation.columnInto(1, frame.yAxis);
    pose.rotation.columnInto(2, frame.zAxis);
    frame.origin = pose.position;
    return frame;
}

BoxGeometry boxGeometryOf(const ShapeRecord& shape) {
    return BoxGeometry{{shape.halfExtents[0], shape.halfExtents[1], shape.halfExtents[2]}};
}

CapsuleGeometry capsuleGeometryOf(const ShapeRecord& shape) {
    return CapsuleGeometry{shape.radius, shape.halfLength};
}

HeightfieldGeometry heightfieldGeometryOf(const ShapeRecord& shape) {
    return HeightfieldGeometry{shape.heightfield};
}

bool collideBoxBoxInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                          const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    // With a contact distance of 0.02, facing sides 0.002 apart reach the kernel as -0.003 and
    // leave as -0.003 + 0.005 + 0.00005 - 0.02 = -0.01795.
    ShiftedContactSink shifted(sink,
                               kKernelContactMargin + kKernelRestingDepth - workContext.contactDistance);
    float grown0[3];
    float grown1[3];
    for (int i = 0; i < 3; ++i) {
        grown0[i] = geometry0.halfExtents[i] + 0.5f * kKernelContactMargin;
        grown1[i] = geometry1.halfExtents[i] + 0.5f * kKernelContactMargin;
    }
    // Without a pair cache the kernel starts from pair word 0, and what it stores is dropped on
    // return.
    PairCacheRef unused;
    PairCacheRef& cache = workContext.pairCache != nullptr ? *workContext.pairCache : unused;
    return collideBoxBoxFrames(axisFrameOf(pose0), axisFrameOf(pose1), grown0, grown1, cache.pairWord,
                               shifted);
}

void installNarrowPhaseKernels() {
    if (contactFunction(kShapeKindBox, kShapeKindBox) == nullptr) {
        setContactFunction(kShapeKindBox, kShapeKindBox, &collideBoxBoxInLayer);
    }
    installPrimitiveKernels();
    installHeightfieldKernels();
    installConvexKernels();
}

} // namespace vireo::physicssdk
