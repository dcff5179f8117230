/*
 * Keeps an actor's shape lists, collision settings and scene registration in step with one
 * another. Construction takes ids from the scene and lists the actor; release() tells the
 * listeners, unlists the actor and queues it, and the destructor gives the actor id back. The
 * setters store a value and then mark the pairs it affects through markPairs, unless the flags
 * make the actor refresh itself. The bounds queries merge the listed shapes afresh on each call.
 */
#include "physics-sdk/scenecore/ActorCore.h"

#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/scenecore/ActorPairLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

namespace vireo::physicssdk {

// ---- element ----

ActorElement::ActorElement(LowLevelHandle lowLevelContext, bool isStaticElement)
    : context(lowLevelContext), staticMarker(isStaticElement ? 1u : 0u) {}

void ActorElement::setAwake(bool value) {
    const uint8_t next = value ? 1 : 0;
    if (next == awake) {
        return;
    }
    awake = next;
    if (value) {
        onWake();
    } else {
        onSleep();
    }
}

// ---- actor ----

ActorCore::ActorCore(SceneCore* owner, bool isStatic, uint32_t value)
    : ActorElement(owner->lowLevelContext, isStatic), scene(owner),
      broadPhaseGroup(owner->broadPhaseClient.allocateGroupId()), actorId(owner->actorIds.take()),
      creationValue(value), sceneCopy(owner) {
    owner->liveActors.pushBack(this);
}

ActorCore::~ActorCore() {
    // An actor freed without a release (the scene core's own, at its end) still lets its listeners go.
    notifyReleaseListeners();
    scene->liveActors.removeSwapLast(this, nullptr);
    // release() does not give the id back, so a released actor keeps it until it is destroyed.
    scene->actorIds.giveBack(actorId);
}

void ActorCore::notifyReleaseListeners() {
    // The array is emptied only after the notification: a listener such as ActorPairLink compares
    // the source with its actors' arrays, clears its pointer and does not remove itself.
    releaseListeners.notifyObservers(kActorEventReleased);
    releaseListeners.releaseObservers();
}

void ActorCore::release() {
    notifyReleaseListeners();
    scene->liveActors.removeSwapLast(this, nullptr);
    scene->broadPhaseClient.releaseGroupId(broadPhaseGroup);
    // The actor is still used after this call, so queueReleasedActor must not free it at once.
    scene->queueReleasedActor(this);
    releaseElement();
}

RigidBodyCore* ActorCore::getBody() {
    // The cast is unchecked and relies on every non-static actor being built as a RigidBodyCore.
    return isStatic() ? nullptr : static_cast<RigidBodyCore*>(this);
}

bool ActorCore::reserveShapes(uint32_t n) {
    return attached.reserveExact(n) && shapes.reserveExact(n) && shapeGeometries.reserveExact(n);
}

void ActorCore::attachShape(ShapeCore* shape) {
    // A shape that already has a low-level handle joins only the element's array; shapeCount and
    // the two paired arrays stay as they were.
    if (shape->lowLevelShape == 0) {
        ++shapeCount;
        shapes.pushBack(shape);
        shapeGeometries.pushBack(const_cast<void*>(shape->getGeometry()));
    }
    attachElementShape(shape);
}

void ActorCore::detachShape(ShapeCore* shape) {
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        if (shapes.at(i) != shape) {
            continue;
        }
        // Both arrays lose the entry at the same index, so their entries stay paired.
        const uint32_t last = shapes.size() - 1;
        // The last entry fills the gap, so order is not kept: detaching A from A, B, C leaves C,
        // B.
        shapes.begin()[i] = shapes.at(last);
        shapeGeometries.begin()[i] = shapeGeometries.at(last);
        shapes.popBack();
        shapeGeometries.popBack();
        --shapeCount;
        break;
    }
    detachElementShape(shape);
}

void ActorCore::getWorldBounds(MinMaxBox& out) {
    out.clearToEmpty();
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        MinMaxBox bounds;
        static_cast<ShapeCore*>(shapes.at(i))->getWorldBounds(bounds);
        if (i == 0) {
            out.copyFrom(bounds);
        } else {
            out.include(bounds);
        }
    }
}

void ActorCore::getWorldSphere(Vector4& out) {
    // This unit sphere is only the answer for an actor without shapes; the first shape's sphere
    // replaces it and is not merged with it.
    out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    BoundingSphere merged{};
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        Vector4 sphere;
        static_cast<ShapeCore*>(shapes.at(i))->computeWorldSphere(sphere);
        const BoundingSphere next{{sphere.x, sphere.y, sphere.z}, sphere.w};
        if (i == 0) {
            merged = next;
        } else {
            BoundingSphere both;
            mergeSpheres(both, merged, next);
            merged = both;
        }
        out.fromVector3AndW(merged.centre, merged.radius);
    }
}

void ActorCore::setActorFlags(uint32_t flags) {
    actorFlags = flags;
    if ((flags & kActorFlagSelfRefresh) != 0) {
        refreshSelf();
        return;
    }
    markPairs(kRefreshActorFilter, nullptr, isContactPair);
}

void ActorCore::setCollisionGroup(uint16_t value) {
    // The value is reinterpreted as signed: 65535 is stored as -1, the group a new actor starts
    // with.
    collisionGroup = static_cast<int16_t>(value);
    markPairs(kRefreshActorFilter, nullptr, isContactPair);
}

void ActorCore::setDominanceGroup(uint16_t value) {
    dominanceGroup = value;
    markPairs(kRefreshDominance, nullptr, isContactPair);
    markPairs(kRefreshDominance, nullptr, isJointPair);
}

void ActorCore::setGroupMask(uint32_t value) {
    groupMask = value;
    markPairs(kRefreshGroupMask, nullptr, isContactPair);
}

void ActorCore::invalidateShapes() {
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        static_cast<ShapeCore*>(shapes.at(i))->setState(kShapeStateInvalidated);
        // Runs inside the loop, so an actor without shapes marks no pair.
        markPairs(kRefreshShapeFilter, nullptr, isContactPair);
    }
}

void ActorCore::markPairs(uint32_t reason, const ActorCore* otherActor, PairFilter filter) {
    for (uint32_t i = 0; i < pairs.size(); ++i) {
        PairInteraction* pair = PairInteraction::fromElement(pairs.at(i));
        if (pair != nullptr && (otherActor == nullptr || pair->involvesActor(otherActor)) && filter(*pair)) {
            pair->markRefresh(reason);
        }
    }
}

} // namespace vireo::physicssdk
