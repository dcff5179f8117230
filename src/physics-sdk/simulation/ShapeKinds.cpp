// The scene core's constructor of the simulation library's shape kinds.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/HeightfieldOverlaps.h"
#include "physics-sdk/simulation/HeightfieldShape.h"
#include "physics-sdk/simulation/MeshContacts.h"
#include "physics-sdk/simulation/ShapeOverlaps.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"
#include "physics-sdk/simulation/WheelContacts.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Memory tags of the kinds' shape records.
constexpr int32_t kPhysicsTagPlaneShapeCore = 42;
constexpr int32_t kPhysicsTagSphereShapeCore = 46;
constexpr int32_t kPhysicsTagBoxShapeCore = 6;
constexpr int32_t kPhysicsTagCapsuleShapeCore = 7;
constexpr int32_t kPhysicsTagConvexShapeCore = 15;
constexpr int32_t kPhysicsTagTriangleMeshShapeCore = 50;
constexpr int32_t kPhysicsTagHeightfieldShapeCore = 52;

// Allocates and constructs one shape of type T through sdkNew and returns it as its ShapeCore
// base. Every T used here therefore has to derive from ShapeCore and accept the record, scene,
// owner and index in that order.
template <typename T>
ShapeCore* shapeKindsMake(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                          uint32_t index, int32_t tag) {
    return sdkNew<T>(tag, record, scene, owner, index);
}

// Picks the concrete class from record.kind alone; the other arguments pass through untouched. The
// tag is chosen by hand next to each type, and the compiler would accept a tag belonging to
// another kind, so a new case has to pair the two correctly.
ShapeCore* shapeKindsConstruct(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner,
                               uint32_t index) {
    switch (record.kind) {
    case kShapePlane:
        return shapeKindsMake<PlaneShape>(record, scene, owner, index, kPhysicsTagPlaneShapeCore);
    case kShapeSphere:
        return shapeKindsMake<SphereShape>(record, scene, owner, index, kPhysicsTagSphereShapeCore);
    case kShapeBox:
        return shapeKindsMake<BoxShape>(record, scene, owner, index, kPhysicsTagBoxShapeCore);
    case kShapeCapsule:
        return shapeKindsMake<CapsuleShape>(record, scene, owner, index, kPhysicsTagCapsuleShapeCore);
    case kShapeHeightfield:
        return shapeKindsMake<HeightfieldShape>(record, scene, owner, index, kPhysicsTagHeightfieldShapeCore);
    case kShapeConvex:
        return shapeKindsMake<ConvexShape>(record, scene, owner, index, kPhysicsTagConvexShapeCore);
    case kShapeTriangleMesh:
        return shapeKindsMake<TriangleMeshShape>(record, scene, owner, index,
                                                 kPhysicsTagTriangleMeshShapeCore);
    // A kind without a case yields a null pointer and allocates nothing, so a caller has to be
    // ready for null.
    default:
        return nullptr;
    }
}

// The contact routines and overlap tests of the kinds, in the shape-pair dispatch.
void shapeKindsFillPairTables(ShapePairDispatch& dispatch) {
    // fillShapeOverlapTests assigns just the slots of its own pairs and leaves the others as they
    // were, so the heightfield pairs need the separate call that follows.
    fillShapeOverlapTests(dispatch);
    fillHeightfieldOverlapTests(dispatch);
    fillWheelContactRoutines(dispatch);
    fillMeshContactRoutines(dispatch);
}

} // namespace

// Creates no shape itself: it hands over two function addresses, one for building a shape from its
// record and one for filling the pair tables, and installs the mesh contact scratch between them.
void installSimulationShapeKinds() {
    setShapeKindConstructor(&shapeKindsConstruct);
    installMeshContactScratch();
    installShapePairTables(&shapeKindsFillPairTables);
}

} // namespace vireo::physicssdk
