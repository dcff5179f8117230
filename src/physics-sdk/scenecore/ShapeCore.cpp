/*
 * Keeps a shape's placement and settings in step with its body, its scene, the broad phase, the
 * pruner and the low level. Readers pull poses: the cached matrices are compared with the body's
 * pose change count and rebuilt from the body pose and localPose when they differ. Writers push
 * changes: a filter, material, skin or flag setter stores its value and marks the contact pairs
 * for refresh, while a local pose setter runs onLocalPoseChanged, which updates the low-level
 * instance and queues new bounds with the scene. Without a body the local pose is the world pose,
 * so the setters write the cached matrices themselves.
 */
#include "physics-sdk/scenecore/ShapeCore.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/dynamics/LoadAhead.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The inverse of a rigid pose: conjugate rotation, position -(q* p).
RigidPose shapeInversePose(const RigidPose& pose) {
    RigidPose inverse;
    pose.rotation.conjugateInto(inverse.rotation);
    Vector3 rotated;
    inverse.rotation.rotateInto(rotated, pose.position);
    rotated.negatedInto(inverse.position);
    return inverse;
}

// The order matters: b is given in the frame of a, and the result is b in the frame that a is
// given in. A body pose at (5,0,0) turned 90 degrees about z, with a local pose at (1,0,0), gives
// (5,1,0).
RigidPose shapeCompose(const RigidPose& a, const RigidPose& b) {
    RigidPose out;
    return a.composeInto(out, b);
}

void shapePoseToMatrix(const RigidPose& pose, Matrix3x4& out) {
    Matrix3x3 rotation;
    rotation.fromQuaternion(pose.rotation);
    out.setParts(rotation, pose.position);
}

void shapeIdentityMatrix(Matrix3x4& out) {
    out.rotation.setIdentity();
    out.translation.setZero();
}

} // namespace

// The poses are written directly instead of through setLocalPose, whose notices would reach the
// scene's queue and call virtual methods. While this constructor runs, such calls do not reach the
// derived kind, which is not built yet.
ShapeCore::ShapeCore(const ShapeCreationRecord& record, SceneCore* owningScene, ActorCore* owner,
                     uint32_t index)
    : userData(record.userData), name(record.name), skinWidth(record.skinWidth),
      creationValue(record.creationValue), body(record.body), scene(owningScene), shapeIndex(index),
      materialIndex(record.materialIndex), shapeFlags(record.shapeFlags), sweptSkeleton(record.sweptSkeleton),
      creationValue2(record.creationValue2) {
    element.owner = owner;
    shapeIdentityMatrix(globalPose);
    shapeIdentityMatrix(previousGlobalPose);
    setIdentityPose(localPose);
    setIdentityPose(geometryOffset);
    worldBounds.clearToEmpty();
    if (name == nullptr) {
        // An unnamed shape points at its own zero word, which reads as an empty string, so getName
        // does not return null. The pointer is good for as long as the shape lives; the class
        // cannot be copied, so no copy can hold another shape's address.
        name = reinterpret_cast<const char*>(&emptyText);
    }
    // group is still 0 here, so a record with a group of 32 or more is reported and leaves the
    // shape in group 0. The pair list is empty at this point, so no pair is marked.
    setGroup(record.group);
    for (int i = 0; i < 4; ++i) {
        groupMask[i] = record.groupMask[i];
    }
    prunerObject.owner = this;
    localPose.position = record.localPosition;
    localPose.rotation = record.localOrientation;
    writeCachedTranslation(record.localPosition);
    writeCachedRotation(record.localOrientation);
    if (body != nullptr) {
        // One behind the body, so that the first request recomputes.
        globalPoseStamp = previousPoseStamp = boundsStamp = body->getPoseChangeCount() - 1;
        if (sweptSkeleton != nullptr) {
            body->setStateFlag(kBodyStateHasSweptShapes);
        }
    }
    // The not-pruned bit arrives among the shape flags and is moved to its own word: record flags
    // 0x4008 become queryFlags 0x4000 and shapeFlags 0x8.
    queryFlags = record.shapeFlags & kShapeQueryFlagNotPruned;
    shapeFlags &= ~kShapeQueryFlagNotPruned;
}

// Current and previous pose are written together, so a shape without a body, whose getters return
// these matrices as they are, shows no movement between the two after it is placed anew.
void ShapeCore::writeCachedRotation(const Quaternion& orientation) {
    Matrix3x3 rotation;
    rotation.fromQuaternion(orientation);
    globalPose.rotation = rotation;
    previousGlobalPose.rotation = rotation;
}

void ShapeCore::writeCachedTranslation(const Vector3& position) {
    globalPose.translation = position;
    previousGlobalPose.translation = position;
}

// ---- poses ----

const Matrix3x4* ShapeCore::getGlobalPose() {
    if (body == nullptr) {
        return &globalPose;
    }
    // Tested for equality, not order: a stamp set to one less than the count is enough to force a
    // rebuild, and a body that has not moved costs one comparison.
    if (body->getPoseChangeCount() == globalPoseStamp) {
        return &globalPose;
    }
    RigidPose composed;
    body->getPose().composeInto(composed, localPose);
    Matrix3x4 matrix;
    shapePoseToMatrix(composed, matrix);
    globalPose.copyFrom(matrix);
    globalPoseStamp = body->getPoseChangeCount();
    return &globalPose;
}

// Through loadAhead: with only __builtin_prefetch calls in it, the call from the bounds queue's pass (built
// in the same unit) was dropped as one without effects.
void ShapeCore::prefetchRecord() const {
    loadAhead(&element);
    // The element's proxy and owner, which prefetchLinked reads, lie on the record's next line.
    loadAhead(&element.proxy);
    loadAhead(&localPose);
    loadAhead(&worldBounds);
    loadAhead(&prunerObject);
    loadAhead(&shapeState);
}

// Reads the body, proxy and pruner members of the record to find the addresses, so calling it
// before the record has loaded waits for the very miss that prefetchRecord is meant to hide.
void ShapeCore::prefetchLinked() const {
    if (body != nullptr) {
        __builtin_prefetch(&body->getPose());
    }
    if (element.proxy != nullptr) {
        __builtin_prefetch(element.proxy);
    }
    __builtin_prefetch(getGeometry());
    if (const MinMaxBox* pooled = prunerObject.pooledBounds()) {
        __builtin_prefetch(pooled);
    }
}

// The counts only grow, so their sum changes whenever any of them does.
uint32_t ShapeCore::placementStamp() const {
    const uint32_t bodyPoses = body != nullptr ? static_cast<uint32_t>(body->getPoseChangeCount()) : 0u;
    // The sum is unsigned, so it wraps without harm, and callers should compare stamps for
    // equality and not for order. With 3 notices, 10 body poses and no shared changes it is 13;
    // one more body move makes it 14.
    return poseNoticeCount + bodyPoses + sharedGeometryChanges();
}

const Matrix3x4& ShapeCore::getPreviousGlobalPose() {
    if (body == nullptr || previousPoseStamp == body->getPoseChangeCount()) {
        return previousGlobalPose;
    }
    // The body keeps its previous pose for the mass frame, so the mass offset is undone first to
    // get the actor's pose. Without rotation, a previous mass pose at (5,3,0) and a mass offset of
    // (0,1,0) put the actor at (5,2,0), and a local position of (1,0,0) puts the shape at (6,2,0).
    const RigidPose actorPose = shapeCompose(body->previousMassPose, shapeInversePose(body->massLocalPose));
    shapePoseToMatrix(shapeCompose(actorPose, localPose), previousGlobalPose);
    previousPoseStamp = body->getPoseChangeCount();
    return previousGlobalPose;
}

// Despite the name, the result is the shape's world pose: body pose times local pose, or the local
// pose alone without a body. It is composed on each call and leaves the cached matrix and its
// stamp untouched.
void ShapeCore::composeBodyRelativePose(RigidPose& out) const {
    out = body != nullptr ? shapeCompose(body->getPose(), localPose) : localPose;
}

void ShapeCore::getWorldBounds(MinMaxBox& out) {
    // The pruner's box is good only while the stale bit is clear. This method does not clear the
    // bit or store what it computes, so a stale or unregistered shape pays for a fresh computation
    // on each call.
    if (const MinMaxBox* pooled = prunerObject.pooledBounds();
        pooled != nullptr && !hasState(kShapeStateBoundsStale)) {
        out.copyFrom(*pooled);
        return;
    }
    computeFreshWorldBounds(out);
}

void ShapeCore::computeFreshWorldBounds(MinMaxBox& out) {
    RigidPose world;
    composeBodyRelativePose(world);
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(world.rotation);
    pose.translation = world.position;
    computeWorldBoundsAt(pose, out);
}

void ShapeCore::computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const {
    MinMaxBox local;
    getLocalBounds(local);
    Vector3 centre;
    Vector3 extents;
    local.centerInto(centre);
    local.extentsInto(extents);
    Vector3 worldCentre;
    pose.rotation.transformInto(centre, worldCentre);
    worldCentre.addInPlace(pose.translation);
    // With the absolute values of the rotation, each world half extent is the largest reach of any
    // corner along that axis; the signed matrix would let terms cancel and give a box that is too
    // small. Half extents (1,1,0) turned 45 degrees about z become about (1.41,1.41,0).
    Matrix3x3 absolute;
    for (int i = 0; i < 9; ++i) {
        absolute.m[i] = std::fabs(pose.rotation.m[i]);
    }
    Vector3 worldExtents;
    absolute.transformInto(extents, worldExtents);
    out.setCentreExtents(worldCentre, worldExtents);
}

void ShapeCore::computeWorldSphere(Vector4& out) {
    MinMaxBox bounds;
    getWorldBounds(bounds);
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    // The radius is the length of the half extents, so the sphere passes through the box's
    // corners: half extents (3,4,0) give 5.
    out.fromVector3AndW(centre, extents.length());
}

void ShapeCore::updateLowLevelPose() {
    if (lowLevelShape == 0) {
        return;
    }
    RigidPose pose;
    lowLevelInstancePose(pose);
    setLowLevelShapeItem(lowLevelShape, kLowLevelShapeItemPose, pose);
}

// With a body, the pose is relative to its mass frame and not to the actor's, hence the inverse of
// massLocalPose in front. Without rotation or geometry offset, a shape at (0,3,0) on a body whose
// mass frame is at (0,1,0) gets (0,2,0).
void ShapeCore::lowLevelInstancePose(RigidPose& out) const {
    const RigidPose shapeFrame = shapeCompose(localPose, geometryOffset);
    out = body != nullptr ? shapeCompose(shapeInversePose(body->massLocalPose), shapeFrame) : shapeFrame;
}

void ShapeCore::fillLowLevelRecord(CollisionObjectDescriptor& out) const {
    initLowLevelShapeRecord(out);
    out.kind = kLowLevelShapeRecordKind;
    RigidPose pose;
    lowLevelInstancePose(pose);
    // The record takes the position first, then the quaternion with w last.
    const float words[7] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                            pose.rotation.y, pose.rotation.z, pose.rotation.w};
    for (int i = 0; i < 7; ++i) {
        out.pose[i] = words[i];
    }
    out.body = body != nullptr ? body->lowLevelBody : 0;
}

// ---- settings ----

void ShapeCore::markPairs(uint32_t reason, const ShapeCore* otherShape, PairFilter filter) {
    // A null otherShape selects every pair that passes the filter. Pairs are only marked with the
    // reason here; nothing is filtered again or removed, so the list does not change during the
    // walk.
    for (uint32_t i = 0; i < element.pairs.size(); ++i) {
        PairInteraction* pair = PairInteraction::fromElement(element.pairs.at(i));
        if (pair != nullptr && (otherShape == nullptr || pair->involvesShape(otherShape)) && filter(*pair)) {
            pair->markRefresh(reason);
        }
    }
}

void ShapeCore::setGroup(uint16_t value) {
    if (value < kShapeGroupCount) {
        group = value;
    } else {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "shape group %u is not below %u", unsigned(value), kShapeGroupCount);
    }
    // Derived from group on each call, so the pruner's mask matches the stored group even after a
    // refused value. Group 5 gives 1 << 5, which is 32; the limit of 32 groups is what lets one
    // bit stand for each group in a 32-bit word.
    prunerObject.groupMask = 1u << (group & 31u);
    markPairs(kRefreshShapeFilter, nullptr, isContactPair);
}

void ShapeCore::setGroupMask(const uint32_t (&mask)[4]) {
    for (int i = 0; i < 4; ++i) {
        groupMask[i] = mask[i];
    }
    markPairs(kRefreshShapeFilter, nullptr, isContactPair);
}

void ShapeCore::setMaterialIndex(uint16_t value) {
    materialIndex = value;
    markPairs(kRefreshMaterial, nullptr, isContactPair);
}

void ShapeCore::setSkinWidth(float value) {
    skinWidth = value;
    markPairs(kRefreshSkinWidth, nullptr, isContactPair);
}

void ShapeCore::setFlags(uint32_t flags) {
    const uint32_t old = shapeFlags;
    // Stored before the trigger notice below, so that an override of setTriggersActive that reads
    // shapeFlags sees the new bits.
    shapeFlags = flags;
    if (getKind() == kShapeTriangleMesh) {
        const bool hadTriggers = (old & kShapeFlagTriggers) != 0;
        const bool hasTriggers = (flags & kShapeFlagTriggers) != 0;
        // What counts is whether any trigger bit is set, not which one: going from 0x1 to 0x4
        // sends no notice, going from 0 to 0x4 sends 1.
        if (!hadTriggers && hasTriggers) {
            setTriggersActive(1);
        } else if (hadTriggers && !hasTriggers) {
            setTriggersActive(0);
        }
    }
    if (flags != old) {
        markPairs(kRefreshShapeFlags, nullptr, isContactPair);
    }
}

// The body's swept flag stands for all shapes of the actor, so it may be cleared only when no
// sibling still has a skeleton. A shape without an owner has no siblings and gets false.
bool ShapeCore::bodyHasOtherSkeleton() const {
    const ActorCore* owner = element.owner;
    for (uint32_t i = 0; owner != nullptr && i < owner->shapes.size(); ++i) {
        const auto* other = static_cast<const ShapeCore*>(owner->shapes.at(i));
        if (other != this && other->sweptSkeleton != nullptr) {
            return true;
        }
    }
    return false;
}

void ShapeCore::setSweptSkeleton(SkeletonMesh* skeleton) {
    sweptSkeleton = skeleton;
    if (body == nullptr) {
        return;
    }
    const bool before = body->hasStateFlag(kBodyStateHasSweptShapes);
    if (skeleton != nullptr) {
        body->setStateFlag(kBodyStateHasSweptShapes);
    } else if (!bodyHasOtherSkeleton()) {
        body->clearStateFlag(kBodyStateHasSweptShapes);
    }
    // Broad-phase work is needed only when the body's flag really flipped. Swapping one skeleton
    // for another, or removing one while a sibling keeps its own, leaves the flag as it was and
    // ends here.
    if (before != body->hasStateFlag(kBodyStateHasSweptShapes) && scene->sceneKind != kSceneKindPassive) {
        onBoundsChanged();
        scene->broadPhaseClient.addShape(this, 1);
    }
}

void ShapeCore::setLocalPosition(const Vector3& position) {
    localPose.position = position;
    // getGlobalPose returns the cached matrix unchecked for a shape without a body, so it must be
    // written here. With a body, onLocalPoseChanged sets the stamp back instead and the next
    // request recomputes.
    if (body == nullptr) {
        writeCachedTranslation(position);
    }
    onLocalPoseChanged();
}

void ShapeCore::setLocalOrientation(const Quaternion& orientation) {
    localPose.rotation = orientation;
    if (body == nullptr) {
        writeCachedRotation(orientation);
    }
    onLocalPoseChanged();
}

// Sets both parts with one round of notices; calling the position and orientation setters in turn
// would run onLocalPoseChanged twice, the first time with a half-changed pose.
void ShapeCore::setLocalPose(const RigidPose& value) {
    localPose = value;
    if (body == nullptr) {
        writeCachedTranslation(value.position);
        writeCachedRotation(value.rotation);
    }
    onLocalPoseChanged();
}

void ShapeCore::onLocalPoseChanged() {
    // Goes first because its default marks the bounds stale: a getWorldBounds call made during the
    // steps below then computes the box at the new pose instead of copying the pruner's old one.
    onBoundsChanged();
    // The low-level shape collides where its pose item says: a moved shape moves it too (a static shape
    // also moves its pruner entry at once, so that queries before the next step find it).
    if (body != nullptr) {
        globalPoseStamp = body->getPoseChangeCount() - 1;
        updateLowLevelPose();
    } else {
        placeStaticInstances();
    }
    onPoseChanged();
}

// A body's shapes follow its pose through the low level and the step's bounds updates. A shape without a
// body has nothing that carries it: its low-level instance and its pruner entry hold its world pose, so
// both take the new one at once, or contacts, the broad phase and queries would keep the old place.
void ShapeCore::placeStaticInstances() {
    updateLowLevelPose();
    if (prunerObject.isRegistered()) {
        scene->pruningManager.updateObject(prunerObject);
    }
}

void ShapeCore::onPoseChanged() {
    // Counted before the test for a passive scene, so placementStamp changes there too and an
    // answer kept for the old placement is not used again.
    ++poseNoticeCount;
    scene->notePlacementChanged();
    if (scene->sceneKind == kSceneKindPassive) {
        return;
    }
    if (scene->broadPhaseClient.usesBoxBounds(this)) {
        scene->broadPhaseClient.markMoved(this, false);
    }
    setState(kShapeStateBoundsStale);
    // A shape already waiting in the queue is not queued a second time; the update-once bit
    // records the further request.
    if (hasState(kShapeStateBoundsQueued)) {
        setState(kShapeStateUpdateOnce);
    } else {
        scene->queueBoundsUpdate(this, false);
    }
}

// The shape object must outlive this call: its handles and its element are still used after the
// scene has unregistered and released it. The element is handed to the scene's queue last, when
// both low-level handles are already 0.
void ShapeCore::release() {
    removed = 1;
    onRelease(0);
    scene->unregisterShape(this);
    scene->releaseShape(this);
    // Zeroing each handle keeps it from being released twice and makes a later updateLowLevelPose
    // return without touching the low level.
    for (LowLevelHandle* handle : {&lowLevelObjectA, &lowLevelShape}) {
        if (*handle != 0) {
            lowLevelReleaseGeometry(*handle);
            *handle = 0;
        }
    }
    scene->sceneFlags |= kSceneFlagShapeReleased;
    scene->queueReleasedElement(&element);
}

// ---- the swept skeleton ----

namespace {

Matrix3x4 shapeSkeletonPose(const RigidPose& pose) {
    Matrix3x4 matrix;
    matrix.rotation.fromQuaternion(pose.rotation);
    matrix.translation = pose.position;
    return matrix;
}

} // namespace

void ShapeCore::drawSweptSkeleton(DebugRenderer& renderer) {
    const float skeletonScale = getSdkParameter(kSdkParameterSkeletonDrawing);
    if (sweptSkeleton == nullptr || skeletonScale == 0.0f) {
        return;
    }
    // The two parameters multiply: 2 for skeleton drawing and 0.5 for the visualisation scale draw
    // at scale 1.
    sweptSkeleton->draw(renderer, *getGlobalPose(),
                        skeletonScale * getSdkParameter(kSdkParameterVisualizationScale));
}

void ShapeCore::transformSweptSkeleton(SweptVolumeBuilder& builder, const RigidPose& pose) const {
    if (sweptSkeleton != nullptr) {
        sweptSkeleton->appendAll(builder, shapeSkeletonPose(pose));
    }
}

void ShapeCore::querySweptSkeleton(SweptVolumeBuilder& builder, const RigidPose& pose,
                                   const Vector3& direction, const Vector3& motion) const {
    if (sweptSkeleton != nullptr) {
        sweptSkeleton->appendFacing(builder, shapeSkeletonPose(pose), direction, motion);
    }
}

void ShapeCore::getSweptSkeletonCounts(uint32_t (&out)[3]) const {
    out[0] = sweptSkeleton != nullptr ? sweptSkeleton->triangleCount() : 0;
    out[1] = sweptSkeleton != nullptr ? sweptSkeleton->edgeCount() : 0;
    out[2] = sweptSkeleton != nullptr ? sweptSkeleton->vertexCount() : 0;
}

// ---- kinds ----

namespace {

// One pointer for the whole process, read and written without a lock, so it should be installed
// before other threads create shapes.
ShapeKindConstructor g_shapeKindConstructor = nullptr;

} // namespace

void setShapeKindConstructor(ShapeKindConstructor constructor) {
    g_shapeKindConstructor = constructor;
}

// Null until a constructor is installed, or after null was passed to the setter, so the caller
// must test the result before calling it.
ShapeKindConstructor getShapeKindConstructor() {
    return g_shapeKindConstructor;
}

} // namespace vireo::physicssdk
