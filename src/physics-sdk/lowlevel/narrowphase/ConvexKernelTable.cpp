#include "physics-sdk/lowlevel/narrowphase/CapsuleTriangleContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexMeshContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

namespace vireo::physicssdk {

namespace {

ShiftedContactSink layerSink(ContactSink& sink, const NarrowPhaseContext& workContext) {
    return ShiftedContactSink(sink, kKernelRestingDepth - workContext.contactDistance);
}

void installIfEmpty(uint32_t kindA, uint32_t kindB, NarrowPhaseFunction function) {
    if (contactFunction(kindA, kindB) == nullptr) {
        setContactFunction(kindA, kindB, function);
    }
}

} // namespace

bool collideBoxConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                             const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                             const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideBoxConvex(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideConvexConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideConvexConvex(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideBoxMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                           const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideBoxMesh(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideConvexMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideConvexMesh(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

bool collideCapsuleMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext) {
    ShiftedContactSink shifted = layerSink(sink, workContext);
    return collideCapsuleMesh(geometry0, geometry1, pose0, pose1, shifted, workContext);
}

void installConvexKernels() {
    installIfEmpty(kShapeKindBox, kShapeKindConvex, &collideBoxConvexInLayer);
    installIfEmpty(kShapeKindConvex, kShapeKindConvex, &collideConvexConvexInLayer);
    installIfEmpty(kShapeKindBox, kShapeKindTriangleMesh, &collideBoxMeshInLayer);
    installIfEmpty(kShapeKindConvex, kShapeKindTriangleMesh, &collideConvexMeshInLayer);
    installIfEmpty(kShapeKindCapsule, kShapeKindTriangleMesh, &collideCapsuleMeshInLayer);
}

} // namespace vireo::physicssdk
