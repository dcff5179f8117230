#pragma once
// The common record of every SDK shape: its actor, body (null for a shape without one) and scene, the
// local pose, collision group, 128-bit group mask, material, skin width and flags, the cached world pose,
// previous world pose and world bounds, its object in the pruning structure, its low-level objects, and
// the element part through which pairs and the broad phase find it. The shape kinds derive from it and
// add their dimensions and local bounds.
//
// The world pose is cached against the body's poseChangeCount: getGlobalPose recomputes it only when the
// body's pose was written since the cache was filled (or the local pose changed, which resets the stamp).
// placementStamp() changes whenever anything the shape's world pose or dimensions come from changes, so
// that a test of two shapes whose stamps are unchanged may keep its last answer.

#include "physics-sdk/collision/PrunerObject.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/BroadPhaseClient.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "physics-sdk/scenecore/ShapeSweep.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class RigidBodyCore;
class SceneCore;
class SkeletonMesh;
class SweptVolumeBuilder;
class DebugRenderer;
class TriangleMeshData;
struct CollisionObjectDescriptor;
struct LowLevelShapeDescriptor;

// Public shape flags.
inline constexpr uint32_t kShapeFlagTriggerEnter = 0x1;
inline constexpr uint32_t kShapeFlagTriggerLeave = 0x2;
inline constexpr uint32_t kShapeFlagTriggerStay = 0x4;
inline constexpr uint32_t kShapeFlagTriggers = 0x7;
inline constexpr uint32_t kShapeFlagVisualization = 0x8;
inline constexpr uint32_t kShapeFlagNoCollision = 0x10;
inline constexpr uint32_t kShapeFlagFeatureIndices = 0x20;
inline constexpr uint32_t kShapeFlagPointForces = 0x80;
inline constexpr uint32_t kShapeFlagNoPointConstraints = 0x1000;
inline constexpr uint32_t kShapeFlagDynamicSwept = 0x2000;
// Kept in queryFlags, never in shapeFlags: the shape stays out of the pruning structure.
inline constexpr uint32_t kShapeQueryFlagNotPruned = 0x4000;

// Shape state bits.
inline constexpr uint32_t kShapeStateBoundsStale = 0x1;
inline constexpr uint32_t kShapeStateBoundsQueued = 0x2;
inline constexpr uint32_t kShapeStateUpdateEveryStep = 0x4;
inline constexpr uint32_t kShapeStateUpdateOnce = 0x8;
inline constexpr uint32_t kShapeStateMovedFirst = 0x10;
inline constexpr uint32_t kShapeStateMovedSecond = 0x20;
inline constexpr uint32_t kShapeStateMovedThird = 0x40;
inline constexpr uint32_t kShapeStateInvalidated = 0x80;

inline constexpr uint32_t kShapeGroupCount = 32;
inline constexpr uint32_t kShapeReservedIndexNone = 0x7FFFFFFF;
// Element kinds.
inline constexpr uint32_t kElementKindShape = 0;
inline constexpr uint32_t kElementKindBoundsHandle = 2;
inline constexpr uint32_t kElementKindMeshPage = 3; // a page of a paged triangle mesh (MeshPageElement.h)

// The element part: its kind, the pairs that involve it and its owner actor.
struct ShapeElement {
    void* link = nullptr;
    uint32_t elementKind = kElementKindShape;
    PointerArray pairs; // PairElement* (PairInteraction::fromElement)
    PointerArray ownerPairs;
    ActorCore* owner = nullptr;
    // The shape's registration in the broad phase (both unset while it has none).
    BroadPhaseProxy* proxy = nullptr;
    uint32_t entryId = kBroadPhaseNoEntry;
};

class ShapeCore {
public:
    ShapeCore(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t shapeIndex);
    virtual ~ShapeCore() = default;
    ShapeCore(const ShapeCore&) = delete;
    ShapeCore& operator=(const ShapeCore&) = delete;

    // ---- kind-specific operations ----
    virtual uint32_t getKind() const = 0;
    // The kind's bounds in the shape frame.
    virtual void getLocalBounds(MinMaxBox& out) const = 0;
    // The address of the first dimension of the kind (its geometry object).
    virtual const void* getGeometry() const = 0;
    virtual void onBoundsChanged() { setState(kShapeStateBoundsStale); }
    virtual void onPoseChanged();
    // Whether the shape takes pose notifications from its body in place of queued bounds updates.
    virtual bool wantsPoseNotifications() const { return false; }
    virtual void onRelease(uint32_t) {}
    // Runs before the broad phase registers the shape (a paged triangle mesh makes its page elements).
    virtual void prepareForBroadPhase() {}
    // A triangle-mesh shape is told when its trigger bits go from none to some (1) or back (0).
    virtual void setTriggersActive(uint32_t) {}
    // Whether the shape stays out of swept collision, and whether it can take part in it (it has the
    // skeleton swept collision moves).
    virtual bool excludedFromSweptPairs() const { return false; }
    virtual bool hasSweptCapability() const { return sweptSkeleton != nullptr; }
    // The shape's debug view; the kinds that have one draw it.
    virtual void visualize(DebugRenderer&) {}
    // The world box of the kind at a world pose (the default: the local bounds turned and moved).
    virtual void computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const;
    // The kind's low-level geometry record; false for a kind the low level does not collide.
    virtual bool fillLowLevelGeometry(LowLevelShapeDescriptor&) const { return false; }
    // The pose of the low-level instance relative to the body (the world without one).
    virtual void lowLevelInstancePose(RigidPose& out) const;
    // The first touch of the query's box or capsule moved by motion: true with the hit's fraction, point,
    // normal (and, for triangle kinds, triangle and face) written as ShapeSweep.h says; the other fields
    // are left alone. A kind that cannot be swept against answers false.
    virtual bool sweepBox(const BoxSweepQuery&, const Vector3&, SweepHit&) { return false; }
    virtual bool sweepCapsule(const CapsuleSweepQuery&, const Vector3&, SweepHit&) { return false; }

    // ---- the kinds' geometry (each kind answers its own; the others answer zero) ----
    virtual float getSphereRadius() const { return 0.0f; }
    virtual void getBoxHalfExtents(Vector3& out) const { out.setZero(); }
    virtual float getCapsuleRadius() const { return 0.0f; }
    virtual float getCapsuleHalfHeight() const { return 0.0f; }
    virtual void getPlaneGeometry(Vector3& normal, float& distance) const {
        normal.setZero();
        distance = 0.0f;
    }
    // The triangle mesh a mesh kind collides with (in the shape's frame); null for the other kinds.
    virtual const TriangleMeshData* getTriangleMeshData() const { return nullptr; }

    // ---- poses ----
    // The cached world pose, recomputed when the body moved since it was filled. Stays valid while the
    // shape lives; no lock (callers rely on the scene's).
    const Matrix3x4* getGlobalPose();
    const Matrix3x4& getPreviousGlobalPose();
    // Changes with every write of the body's pose, of the shape's local pose and of its dimensions (every
    // pose notice the shape takes counts one), and with every change of shared geometry the shape reads;
    // equal stamps mean the same world pose and geometry.
    uint32_t placementStamp() const;
    // The changes of the shared geometry the kind reads (a heightfield's samples); 0 for the others.
    virtual uint32_t sharedGeometryChanges() const { return 0; }
    // The world bounds, recomputed when stale.
    void getWorldBounds(MinMaxBox& out);
    // The world bounds from the pose, never from the pruner's cached entry.
    void computeFreshWorldBounds(MinMaxBox& out);
    // Whether the kind's dimensions make a usable shape (finite, radii above zero, extents not negative).
    virtual bool isValid() const { return true; }
    // The sphere around the world bounds: centre, then the half diagonal.
    void computeWorldSphere(Vector4& out);
    // The low-level instance takes the pose of lowLevelInstancePose (nothing without an instance).
    virtual void updateLowLevelPose();
    void fillLowLevelRecord(CollisionObjectDescriptor& out) const;

    // ---- settings ----
    void setGroup(uint16_t value);
    void setGroupMask(const uint32_t (&mask)[4]);
    void setMaterialIndex(uint16_t value);
    void setSkinWidth(float value);
    void setFlags(uint32_t flags);
    void setSweptSkeleton(SkeletonMesh* skeleton);
    void setLocalPosition(const Vector3& position);
    void setLocalOrientation(const Quaternion& orientation);
    void setLocalPose(const RigidPose& value);
    void setUserValue(uint32_t value) { userValue = value; }
    // Stores the word (kShapeQueryFlagNotPruned keeps the shape out of the pruning structure).
    void setQueryFlags(uint32_t flags) { queryFlags = flags; }

    // ---- the swept skeleton ----
    // Draws the skeleton at the shape's world pose while SDK parameter 51 is not 0, scaled by it and by
    // the visualisation scale (parameter 9); nothing without a skeleton.
    void drawSweptSkeleton(DebugRenderer& renderer);
    // The skeleton's features at the pose (its rotation matrix made from the quaternion) appended to the
    // builder: every feature (transform), or those facing the unrotated direction with each vertex swept
    // along the world motion (query). Nothing without a skeleton.
    void transformSweptSkeleton(SweptVolumeBuilder& builder, const RigidPose& pose) const;
    void querySweptSkeleton(SweptVolumeBuilder& builder, const RigidPose& pose, const Vector3& direction,
                            const Vector3& motion) const;
    // The skeleton's triangle, edge and vertex counts; 0, 0, 0 without one.
    void getSweptSkeletonCounts(uint32_t (&out)[3]) const;
    void onLocalPoseChanged();
    void markPairs(uint32_t reason, const ShapeCore* otherShape, PairFilter filter);
    void release();

    void setState(uint32_t bits) { shapeState |= bits; }
    void clearState(uint32_t bits) { shapeState &= ~bits; }
    bool hasState(uint32_t bits) const { return (shapeState & bits) != 0; }
    bool hasAnyFlag(uint32_t bits) const { return (shapeFlags & bits) != 0; }
    uint32_t triggerBits() const { return shapeFlags & kShapeFlagTriggers; }
    ActorCore* getOwner() const { return element.owner; }
    const char* getName() const { return name; }
    // Start loading, without waiting, what the step's bounds work reads of the shape: its own record, and
    // (once that has arrived, for their addresses) its body's pose and its broad-phase proxy. The passes over
    // many shapes call them some shapes ahead, so that the misses of several shapes overlap.
    void prefetchRecord() const;
    void prefetchLinked() const;

    ShapeElement element;
    // The pose notices the shape took (onPoseChanged); with the body's pose count, its placement stamp.
    uint32_t poseNoticeCount = 0;
    int32_t globalPoseStamp = 0;
    Matrix3x4 globalPose;
    int32_t previousPoseStamp = 0;
    Matrix3x4 previousGlobalPose;
    RigidPose localPose;
    void* userData;
    const char* name;
    float skinWidth;
    LowLevelHandle lowLevelObjectA = 0;
    LowLevelHandle lowLevelShape = 0;
    RigidPose geometryOffset;
    uint32_t creationValue;
    uint8_t removed = 0;
    // Set while the scene counts the shape and holds it in its pruners and broad phase.
    uint8_t registeredInScene = 0;
    int32_t boundsStamp = 0;
    MinMaxBox worldBounds;
    PrunerObject prunerObject;
    RigidBodyCore* body;
    SceneCore* scene;
    uint32_t groupMask[4] = {0, 0, 0, 0};
    uint32_t reservedIndex = kShapeReservedIndexNone;
    uint32_t shapeIndex;
    uint16_t group = 0;
    uint16_t materialIndex;
    uint32_t shapeState = kShapeStateBoundsStale;
    uint32_t shapeFlags;
    uint32_t queryFlags = 0;
    uint32_t emptyText = 0;
    SkeletonMesh* sweptSkeleton;
    ShapeCore* self = this;
    uint32_t userValue = 0;
    uint32_t creationValue2;
    // The shape's object in the scene interface (null while it has none); contact reports name it.
    void* interfaceObject = nullptr;

private:
    void writeCachedRotation(const Quaternion& orientation);
    void writeCachedTranslation(const Vector3& position);
    void composeBodyRelativePose(RigidPose& out) const;
    void placeStaticInstances();
    bool bodyHasOtherSkeleton() const;
};

// How far ahead of a pass over a list of shapes their records (twice as far) and what they link to (this far)
// start loading.
inline constexpr uint32_t kShapePrefetchDistance = 4;

// For the pass over shapes at i: starts loading the record of the shape 2 x kShapePrefetchDistance ahead
// and what the shape kShapePrefetchDistance ahead links to.
inline void prefetchShapesAhead(const PointerArray& shapes, uint32_t i) {
    if (i + 2 * kShapePrefetchDistance < shapes.size()) {
        static_cast<const ShapeCore*>(shapes.at(i + 2 * kShapePrefetchDistance))->prefetchRecord();
    }
    if (i + kShapePrefetchDistance < shapes.size()) {
        static_cast<const ShapeCore*>(shapes.at(i + kShapePrefetchDistance))->prefetchLinked();
    }
}

// The constructor of the shape kinds the scene core does not build itself (the library above installs it):
// the new shape, or null for a kind it does not make or when memory fails.
using ShapeKindConstructor = ShapeCore* (*)(const ShapeCreationRecord& record, SceneCore* scene,
                                            ActorCore* owner, uint32_t index);
void setShapeKindConstructor(ShapeKindConstructor constructor);
ShapeKindConstructor getShapeKindConstructor();

} // namespace vireo::physicssdk
