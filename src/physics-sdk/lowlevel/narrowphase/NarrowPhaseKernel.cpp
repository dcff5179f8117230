#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexPolyhedron.h"

namespace vireo::physicssdk {

AxisFrame axisFrameOf(const ShapePose& pose) {
    AxisFrame frame;
    pose.rotation.columnInto(0, frame.xAxis);
    pose.rotation.columnInto(1, frame.yAxis);
    pose.rotation.columnInto(2, frame.zAxis);
    frame.origin = pose.position;
    return frame;
}

void installNarrowPhaseKernels() {
    if (contactFunction(kShapeKindBox, kShapeKindBox) == nullptr) {
        setContactFunction(kShapeKindBox, kShapeKindBox, &collideBoxBox);
    }
}

} // namespace vireo::physicssdk
