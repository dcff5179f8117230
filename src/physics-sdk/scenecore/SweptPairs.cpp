/*
 * Decides which shape pairs go on the scene's swept lists and takes them off again.
 * SceneCore::registerSweptPair filters a pair, orders it so that a dynamic shape comes first,
 * makes the lists on first need and files the pair as moving or static. Removal scans both lists,
 * since the caller does not say which one holds the pair. The installed pass is one process-wide
 * pointer, not one per scene.
 */
#include "physics-sdk/scenecore/SweptPairs.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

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

bool sweptPairJoins(const SweptPair& pair, const ShapeCore* a, const ShapeCore* b) {
    return (pair.moving == a && pair.other == b) || (pair.moving == b && pair.other == a);
}

// Walks from the end because removeSwapAt fills the gap from the tail: the entry moved into slot i
// has been tested already. A null b means every pair with a, on either side.
void sweptPairsRemoveWhere(RecordArray<SweptPair>& list, const ShapeCore* a, const ShapeCore* b) {
    for (uint32_t i = list.size(); i-- > 0;) {
        const SweptPair& pair = list[i];
        const bool hit = b != nullptr ? sweptPairJoins(pair, a, b) : (pair.moving == a || pair.other == a);
        if (hit) {
            list.removeSwapAt(i);
        }
    }
}

SweptCollisionPass g_sweptCollisionPass = nullptr;

} // namespace

void setSweptCollisionPass(SweptCollisionPass pass) {
    g_sweptCollisionPass = pass;
}

SweptCollisionPass getSweptCollisionPass() {
    return g_sweptCollisionPass;
}

SweptPairLists::~SweptPairLists() {
    if (sweepContext != nullptr && releaseContext != nullptr) {
        releaseContext(sweepContext);
    }
    staticPairs.release();
    movingPairs.release();
}

// Searches the list first, so registering the same pair again, in either order, adds nothing.
void SweptPairLists::addOnce(RecordArray<SweptPair>& list, ShapeCore* a, ShapeCore* b) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (sweptPairJoins(list[i], a, b)) {
            return;
        }
    }
    list.pushBack(SweptPair{a, b});
}

void SweptPairLists::removePair(const ShapeCore* a, const ShapeCore* b) {
    sweptPairsRemoveWhere(staticPairs, a, b);
    sweptPairsRemoveWhere(movingPairs, a, b);
}

void SweptPairLists::removeShape(const ShapeCore* shape) {
    sweptPairsRemoveWhere(staticPairs, shape, nullptr);
    sweptPairsRemoveWhere(movingPairs, shape, nullptr);
}

void releaseSweptPairLists(SweptPairLists* lists) {
    if (lists != nullptr) {
        sdkDelete(lists);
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
    // A dynamic b counts as moving. A kinematic b does too, unless it is a convex or triangle mesh
    // without swept capability, which is filed like static geometry; a b without a body is static.
    const bool bMoving =
        hasDynamicBody(b) || (b->body != nullptr && (!isMeshKind(b) || b->hasSweptCapability()));
    // The speed of b counts only when b is moving, so a slow a against a fast kinematic mesh filed
    // as static is not listed.
    if (!isFast(a->body) && !(bMoving && isFast(b->body))) {
        return;
    }
    if (sweptPairLists == nullptr) {
        sweptPairLists = sdkNew<SweptPairLists>(kPhysicsTagSweptPairs);
        if (sweptPairLists == nullptr) {
            return;
        }
    }
    if (bMoving) {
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
