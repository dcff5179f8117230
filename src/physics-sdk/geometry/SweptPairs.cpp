/*
 * Files a shape pair for swept collision when a body in it moves fast, either as two moving shapes
 * or as one against a static mesh. SceneCore::registerSweptPair orders the pair so that the first
 * shape has a dynamic body, and makes the scene's lists on first need.
 */
#include "physics-sdk/geometry/SweptPairs.h"

#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/geometry/ShapeCore.h"
#include "physics-sdk/geometry/ShapeTypes.h"

#include <new>
#include <utility>

namespace vireo::physicssdk {

namespace {

bool hasDynamicBody(const ShapeCore* shape) {
    return shape->body != nullptr && !shape->body->isKinematic();
}

bool isMeshKind(const ShapeCore* shape) {
    const uint32_t kind = shape->getKind();
    return kind == static_cast<uint32_t>(kShapeConvex) || kind == static_cast<uint32_t>(kShapeTriangleMesh);
}

bool isFast(const RigidBodyCore* body) {
    return body != nullptr && body->hasStateFlag(kBodyStateFastLinear | kBodyStateFastAngular);
}

} // namespace

// The lists were built by placement new, so the destructor is run by hand before the memory goes
// back.
void releaseSweptPairLists(SweptPairLists* lists) {
    if (lists != nullptr) {
        lists->~SweptPairLists();
        physicsFree(lists);
    }
}

void SceneCore::registerSweptPair(ShapeCore* a, ShapeCore* b) {
    if (a->excludedFromSweptPairs() || b->excludedFromSweptPairs()) {
        return;
    }
    if (!hasDynamicBody(a)) {
        if (!hasDynamicBody(b)) {
            return;
        }
        std::swap(a, b);
    }
    // A kinematic body counts as moving too, unless its shape is a mesh without swept capability,
    // which is then filed as static.
    const bool bMoving =
        hasDynamicBody(b) || (b->body != nullptr && (!isMeshKind(b) || b->hasSweptCapability()));
    if (!isFast(a->body) && !(bMoving && isFast(b->body))) {
        return;
    }
    if (sweptPairLists == nullptr) {
        void* memory = physicsAllocate(sizeof(SweptPairLists), kPhysicsTagSweptPairs);
        // Without memory this pair is dropped, and the next fast pair tries the allocation again.
        if (memory == nullptr) {
            return;
        }
        sweptPairLists = new (memory) SweptPairLists();
    }
    if (bMoving) {
        // Both shapes must be capable of sweeping, but one dynamic-swept flag is enough.
        if (a->hasSweptCapability() && b->hasSweptCapability() &&
            (a->hasAnyFlag(kShapeFlagDynamicSwept) || b->hasAnyFlag(kShapeFlagDynamicSwept)) &&
            shouldCollide(*a, *b)) {
            sweptPairLists->addMovingPair(a, b);
        }
    } else if (b->getKind() == static_cast<uint32_t>(kShapeTriangleMesh) ||
               b->getKind() == static_cast<uint32_t>(kShapeConvex)) {
        sweptPairLists->addStaticPair(a, b);
    }
}

} // namespace vireo::physicssdk
