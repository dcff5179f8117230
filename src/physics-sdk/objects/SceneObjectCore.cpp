/*
 * Connects the object layer's actors and shapes to the scene core's bodies and shapes, and runs
 * the object layer's sweeps over that scene. Creation copies an object layer record into the scene
 * core's own, lets the scene core build the object and wraps it in an adapter that forwards later
 * reads and writes. A body comes before the shapes that name it, and a compound before its
 * members; teardown goes through destroy, members first. The shapes of a static actor share one
 * owner, which exactly one adapter holds and releases. The sweeps share one path, which can take
 * its candidates from a cache found in a list guarded by the scene lock.
 */
#include "physics-sdk/objects/SceneObjectCore.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/WheelShapeObject.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "physics-sdk/scenecore/WheelShape.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/HeightfieldShape.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/QueryRegionCache.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <new>

namespace vireo::physicssdk::api {

namespace {

// The scene core's actor record (the object layer has an ActorCore of its own).
using SceneActor = physicssdk::ActorCore;

// A shape released while its actor stays is freed at once: its owner's shape and geometry lists, which the
// body's mass, pose and bounds updates walk, must not keep it. (The owner's element list keeps it until the
// actor goes, for the pairs it still has.)
void objectCoreForgetShape(ShapeCore& shape) {
    // Both lists hang off the owner, so a shape without one is in neither and there is nothing to
    // undo.
    SceneActor* owner = shape.getOwner();
    if (owner == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < owner->shapes.size(); ++i) {
        if (owner->shapes.at(i) != &shape) {
            continue;
        }
        // The last entry fills the gap in both lists, because one index must name the same shape
        // in each. With shapes A, B, C and B going, C moves to index 1 and both lists end with two
        // entries. If the shape is itself the last, it is copied onto itself and then popped. The
        // order of the shapes is not kept.
        const uint32_t last = owner->shapes.size() - 1;
        owner->shapes.begin()[i] = owner->shapes.at(last);
        owner->shapeGeometries.begin()[i] = owner->shapeGeometries.at(last);
        owner->shapes.popBack();
        owner->shapeGeometries.popBack();
        --owner->shapeCount;
        return;
    }
}

// ---- the body ----

// A dynamic actor's body: a RigidBodyCore of the scene core's pool. Reads answer the values the user set
// or the last fetch gave (the requested pose and velocities), never the state of a step in flight.
class SceneBodyCore final : public BodyCoreInterface {
public:
    // Takes over the created body: from here on, destroy is what gives it back. The record is read
    // only for the two values kept in the adapter; the others have already reached the body
    // through objectCoreFillBody.
    SceneBodyCore(SdkScene* scene, RigidBodyCore* body, const BodyCoreRecord& record)
        : m_scene(scene), m_body(body), m_reportThreshold(record.reportThreshold),
          m_bodyGroup(record.bodyGroup) {}

    RigidBodyCore* body() const { return m_body; }

    // The order matters: the scene's binding is looked up by the body pointer, so it goes before
    // the body is released, and the adapter frees itself last because both steps read its fields.
    // No member may be touched after this call.
    void destroy() override {
        m_scene->unbindLowLevelActor(m_body);
        // The scene core frees the body after its next step (or with itself): pairs may still name it.
        m_body->release();
        sdkDelete(this);
    }
    void getPosition(Vector3& out) const override { out = m_body->requestedPose.position; }
    void getOrientation(Quaternion& out) const override { out = m_body->requestedPose.rotation; }
    void setPosition(const Vector3& position) override { m_body->setGlobalPosition(position); }
    void setOrientation(const Quaternion& orientation) override { m_body->setGlobalOrientation(orientation); }
    void setPose(const Vector3& position, const Quaternion& orientation) override {
        // RigidPose::set takes the rotation first and the position second, the reverse of this
        // method's parameters. The whole pose goes over in one call, so the body never holds the
        // new position with the old rotation.
        RigidPose pose;
        m_body->setGlobalPose(pose.set(orientation, position));
    }
    void getLinearVelocity(Vector3& out) const override { out = m_body->requestedLinearVelocity; }
    void setLinearVelocity(const Vector3& velocity) override { m_body->setLinearVelocity(velocity); }
    void getAngularVelocity(Vector3& out) const override { out = m_body->requestedAngularVelocity; }
    void setAngularVelocity(const Vector3& velocity) override { m_body->setAngularVelocity(velocity); }
    void addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode) override {
        m_body->addForceAtPoint(force, point, static_cast<uint32_t>(mode));
    }
    void addForceAndTorque(const Vector3* force, const Vector3* torque, int32_t mode) override {
        m_body->addForce(force, torque, static_cast<uint32_t>(mode));
    }
    float getWakeCounter() const override { return m_body->wakeCounter; }
    void setWakeCounter(float value) override { m_body->setWakeCounter(value); }
    // Read from the body's state bit, not worked out from the wake counter, so the two answers
    // come from separate fields.
    bool isSleeping() const override { return m_body->hasStateFlag(kBodyStateAsleep); }
    float getInverseMass() const override { return m_body->inverseMass; }
    void setInverseMass(float value) override { m_body->setInverseMass(value); }
    void getInverseInertia(Vector3& out) const override { out = m_body->inverseInertia; }
    void setInverseInertia(const Vector3& value) override { m_body->setInverseInertia(value); }
    void getMassFramePosition(Vector3& out) const override { out = m_body->massLocalPose.position; }
    void getMassFrameOrientation(Quaternion& out) const override { out = m_body->massLocalPose.rotation; }
    void setMassFramePosition(const Vector3& position) override { m_body->setMassLocalPosition(position); }
    void setMassFrameOrientation(const Quaternion& orientation) override {
        m_body->setMassLocalOrientation(orientation);
    }
    void setMassFrame(const Vector3& position, const Quaternion& orientation) override {
        RigidPose pose;
        m_body->setMassLocalPose(pose.set(orientation, position));
    }
    float getLinearDamping() const override { return m_body->linearDamping; }
    void setLinearDamping(float value) override { m_body->setLinearDamping(value); }
    float getAngularDamping() const override { return m_body->angularDamping; }
    void setAngularDamping(float value) override { m_body->setAngularDamping(value); }
    float getRestEnergyThreshold() const override { return m_body->sleepEnergyThreshold; }
    // Stored straight into the body's field, as are the two rest speeds and the motion threshold
    // below. No body method runs, so the write has no effect beyond the new value.
    void setRestEnergyThreshold(float value) override { m_body->sleepEnergyThreshold = value; }
    uint32_t getFlags() const override { return m_body->bodyFlags; }
    void setFlags(uint32_t flags) override { m_body->setBodyFlags(flags); }
    float getRestLinearSpeedSquared() const override { return m_body->sleepLinearVelocitySq; }
    void setRestLinearSpeedSquared(float value) override { m_body->sleepLinearVelocitySq = value; }
    float getRestAngularSpeedSquared() const override { return m_body->sleepAngularVelocitySq; }
    void setRestAngularSpeedSquared(float value) override { m_body->sleepAngularVelocitySq = value; }
    float getAngularSpeedLimitSquared() const override { return m_body->maxAngularVelocitySq; }
    void setAngularSpeedLimitSquared(float value) override { m_body->setMaxAngularVelocitySquared(value); }
    uint32_t getSolverPassCount() const override {
        return static_cast<uint32_t>(m_body->solverIterationCount);
    }
    void setSolverPassCount(uint32_t value) override {
        m_body->setSolverIterationCount(static_cast<int32_t>(value));
    }
    float getMotionThreshold() const override { return m_body->sweepMotionThreshold; }
    void setMotionThreshold(float value) override { m_body->sweepMotionThreshold = value; }
    void setKinematic(bool kinematic) override { m_body->setKinematic(kinematic); }
    void moveToPosition(const Vector3& position) override { m_body->setKinematicTargetPosition(position); }
    void moveToOrientation(const Quaternion& orientation) override {
        m_body->setKinematicTargetOrientation(orientation);
    }
    void moveToPose(const Vector3& position, const Quaternion& orientation) override {
        m_body->setKinematicTargetPose(position, orientation);
    }
    // The body core keeps no report threshold or body group of its own: they are kept here.
    float getReportThreshold() const override { return m_reportThreshold; }
    void setReportThreshold(float value) override { m_reportThreshold = value; }
    void setBodyGroup(uint16_t group) override { m_bodyGroup = group; }
    // Adds bits and leaves the others as they are, where setFlags replaces the word: with 0x1 set,
    // raising 0x4 stores 0x5. It still goes through the body's setter, so the body handles it like
    // any other flag change.
    void raiseFlags(uint32_t bits) override { m_body->setBodyFlags(m_body->bodyFlags | bits); }

private:
    // Needed for one thing only: undoing the scene's binding of the body in destroy.
    SdkScene* m_scene;
    RigidBodyCore* m_body;
    float m_reportThreshold;
    uint16_t m_bodyGroup;
};

// Copies field by field without converting: masses and inertia arrive already inverted and the
// speed limits already squared. A body of mass 2 comes in as inverse mass 0.5 and an angular limit
// of 3 as 9. Passing a plain mass or speed here would be taken as the inverted or squared value.
void objectCoreFillBody(const BodyCoreRecord& in, BodyCoreDescriptor& out) {
    out.globalOrientation = in.orientation;
    out.globalPosition = in.position;
    out.massLocalPosition = in.massFramePosition;
    out.massLocalOrientation = in.massFrameOrientation;
    out.linearVelocity = in.linearVelocity;
    out.angularVelocity = in.angularVelocity;
    out.wakeCounter = in.wakeCounter;
    out.linearDamping = in.linearDamping;
    out.angularDamping = in.angularDamping;
    out.inverseMass = in.inverseMass;
    out.inverseInertia = in.inverseInertia;
    out.sleepLinearVelocitySq = in.restLinearSpeedSquared;
    out.sleepAngularVelocitySq = in.restAngularSpeedSquared;
    out.maxAngularVelocitySq = in.angularSpeedLimitSquared;
    out.sweepMotionThreshold = in.motionThreshold;
    out.sleepEnergyThreshold = in.restEnergyThreshold;
    out.sleepDamping = in.sleepDamping;
    out.flags = in.flags;
    out.solverIterationCount = static_cast<int32_t>(in.solverPassCount);
}

// ---- the shapes ----

// The owner of a static actor's shapes in the scene core: made with the actor's first shape and released
// by the core that holds it when that core goes.
void objectCoreReleaseStaticOwner(SceneActor* owner) {
    // Null stands for a caller that does not hold the owner, so the destroy paths can call this
    // without a check of their own.
    if (owner != nullptr) {
        owner->release();
    }
}

class SceneShapeCore;

// Kind kShapeOwnerOnly: the member cores in order, their objects and interfaces beside them.
class SceneCompoundCore final : public ShapeCoreInterface {
public:
    // The owner is the actor's body for a dynamic compound and null for a static one, until the
    // first member joins. The three lists get the same capacity up front, since each member adds
    // one entry to each of them.
    SceneCompoundCore(SceneActor* owner, uint32_t capacity) : m_owner(owner) {
        m_members.reserveExact(capacity);
        m_objects.reserveExact(capacity);
        m_interfaces.reserveExact(capacity);
    }

    SceneActor* owner() const { return m_owner; }
    // A static compound takes its owner from its first member.
    void adoptOwner(SceneActor* owner) { m_owner = owner; }
    bool ownsStaticOwner() const { return m_ownsStaticOwner; }
    void takeStaticOwner() { m_ownsStaticOwner = true; }
    void removeMember(ShapeCoreInterface* member);

    int32_t getKind() const override { return kShapeOwnerOnly; }
    // The union of the members' boxes. Starting from the empty box matters: a box starting at zero
    // would always pull the origin into the result. A compound without members answers the empty
    // box.
    void getWorldBounds(MinMaxBox& out) const override {
        out.clearToEmpty();
        for (uint32_t i = 0; i < m_members.size(); ++i) {
            MinMaxBox box;
            member(i)->getWorldBounds(box);
            out.include(box);
        }
    }
    // A compound has no shape of its own in the scene core, so the settings of a single shape mean
    // nothing here: their setters do nothing and their getters give neutral values, such as flags
    // 0 and the identity pose. To change a member, go to its own core.
    uint32_t getFlags() const override { return 0; }
    void setFlags(uint32_t) override {}
    uint32_t getFlags2() const override { return 0; }
    void setFlags2(uint32_t) override {}
    void setShapeGroup(uint16_t) override {}
    uint16_t getShapeGroup() const override { return 0; }
    void getPosition(Vector3& out) const override { out.setZero(); }
    void getOrientation(Quaternion& out) const override { out.set(0.0f, 0.0f, 0.0f, 1.0f); }
    void setPosition(const Vector3&) override {}
    void setOrientation(const Quaternion&) override {}
    void setPose(const Vector3&, const Quaternion&) override {}
    // Comes from the owner and not from the members' spheres. A static compound without a member
    // has no owner yet and answers a sphere of radius 1 at the origin.
    void getWorldSphere(Sphere& out) const override {
        Vector4 sphere;
        if (m_owner != nullptr) {
            m_owner->getWorldSphere(sphere);
        } else {
            sphere = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        }
        out.centre.set(sphere.x, sphere.y, sphere.z);
        out.radius = sphere.w;
    }
    void setMaterialIndex(uint16_t) override {}
    uint16_t getMaterialIndex() const override { return 0; }
    void setContactTolerance(float) override {}
    float getContactTolerance() const override { return 0.0f; }
    void setFilterMask(const uint32_t*) override {}
    void getFilterMask(uint32_t* out) const override { out[0] = out[1] = out[2] = out[3] = 0; }
    void setAuxiliaryWord(uint32_t) override {}
    uint32_t getAuxiliaryWord() const override { return 0; }
    // The queries always miss, because the geometry belongs to the members: a caller that wants
    // hits asks each member core in turn.
    bool raycast(const PhysicsRay&, float, uint32_t, ShapeRaycastHit&, bool) const override { return false; }
    bool testSphereOverlap(const Sphere&) const override { return false; }
    bool testBoxOverlap(const OrientedBox&) const override { return false; }
    bool testCapsuleOverlap(const Segment&, float) const override { return false; }
    bool testBoundsOverlap(const MinMaxBox&) const override { return false; }
    void setSweptMesh(SweptMeshInternal*) override {}
    SweptMeshInternal* getSweptMesh() const override { return nullptr; }
    bool isOverlapCandidate() const override { return false; }
    // The compound stays out of the overlap registries, which its members join one by one. Its key
    // is still the owner's actor id, the same key the members answer.
    bool isOverlapExcluded() const override { return true; }
    uint32_t getOverlapKey() const override { return m_owner != nullptr ? m_owner->actorId : 0; }

    // Releases the owner only when it was taken over from a static member. The body of a dynamic
    // compound is released by its own adapter, and releasing it here as well would do so twice.
    void destroy() override {
        // The actor core destroyed the members first.
        if (m_ownsStaticOwner) {
            objectCoreReleaseStaticOwner(m_owner);
        }
        sdkDelete(this);
    }
    ShapeObject* getObject() const override { return nullptr; }
    // Points into the list's own storage, at the entry with the same index as in getMembers. Fetch
    // it again after a member joins or leaves: a removal reorders the entries.
    ShapeObject* const* getObjectArray() const override {
        return reinterpret_cast<ShapeObject* const*>(m_objects.begin());
    }
    PhysicsShape* const* getShapeArray() const override {
        return reinterpret_cast<PhysicsShape* const*>(m_interfaces.begin());
    }
    // Group, flags and the settings below belong to the actor as a whole, so they are written once
    // to the owner and not to each member. Without an owner, the call does nothing.
    void setActorFlags(uint32_t flags) override;
    void setGroup(uint16_t group) override;
    // The body group and the shared word are the owner's dominance group and group mask word, as
    // createShape's owner settings wrote them.
    void setBodyGroup(uint16_t group) override;
    void setSharedWord(uint32_t word) override;
    void refresh() override;
    void markGoingWithActor() override { m_goingWithActor = true; }
    uint32_t getCount() const override { return m_members.size(); }
    ShapeCoreInterface* const* getMembers() const override {
        return reinterpret_cast<ShapeCoreInterface* const*>(m_members.begin());
    }
    void addMember(ShapeCoreInterface* core) override;

private:
    ShapeCoreInterface* member(uint32_t i) const { return static_cast<ShapeCoreInterface*>(m_members.at(i)); }

    // Null until the first member joins when the compound is static; set from the start when it is
    // dynamic.
    SceneActor* m_owner;
    bool m_ownsStaticOwner = false;
    bool m_goingWithActor = false;
    // Three parallel lists: index i names one member's core, its shape object and its interface.
    // Add to or remove from all three together.
    PointerArray m_members;
    PointerArray m_objects;
    PointerArray m_interfaces;
};

// One shape of the scene core behind one shape object.
class SceneShapeCore final : public ShapeCoreInterface {
public:
    // Stores the shape interface in the scene core's shape as well, so that code holding only the
    // scene core's shape can get back to the object layer. The record may lack an object, and the
    // interface is then null. A swept mesh without a skeleton is remembered, but the shape is
    // given no skeleton.
    SceneShapeCore(ShapeCore* shape, const ShapeCoreRecord& record, bool ownsStaticOwner)
        : m_shape(shape), m_object(record.object),
          m_interface(record.object != nullptr ? &record.object->getShapeInterface() : nullptr),
          m_sweptMesh(record.sweptMesh), m_meshObject(record.meshObject), m_meshFlags(record.meshFlags),
          m_meshMode(record.meshMode), m_ownsStaticOwner(ownsStaticOwner) {
        shape->interfaceObject = m_interface;
        if (m_sweptMesh != nullptr && m_sweptMesh->skeleton != nullptr) {
            shape->setSweptSkeleton(m_sweptMesh->skeleton);
        }
    }

    ShapeCore* shape() const { return m_shape; }
    bool ownsStaticOwner() const { return m_ownsStaticOwner; }
    // The static owner passes to the compound this core joins.
    void giveUpStaticOwner() { m_ownsStaticOwner = false; }
    void setCompound(SceneCompoundCore* compound) { m_compound = compound; }

    int32_t getKind() const override { return static_cast<int32_t>(m_shape->getKind()); }
    void getWorldBounds(MinMaxBox& out) const override { m_shape->getWorldBounds(out); }
    uint32_t getFlags() const override { return m_shape->shapeFlags; }
    // One flag word of the object layer is split over two in the scene core: the
    // kShapeFlagSecondWord bits go to the query flags through setFlags2 and the rest stays here.
    // Each setter masks off the other's bits, so bits passed to the wrong one are dropped.
    void setFlags(uint32_t flags) override { m_shape->setFlags(flags & ~kShapeFlagSecondWord); }
    uint32_t getFlags2() const override { return m_shape->queryFlags & kShapeFlagSecondWord; }
    void setFlags2(uint32_t flags) override { m_shape->setQueryFlags(flags & kShapeFlagSecondWord); }
    void setShapeGroup(uint16_t group) override { m_shape->setGroup(group); }
    uint16_t getShapeGroup() const override { return m_shape->group; }
    void getPosition(Vector3& out) const override { out = m_shape->localPose.position; }
    void getOrientation(Quaternion& out) const override { out = m_shape->localPose.rotation; }
    void setPosition(const Vector3& position) override { m_shape->setLocalPosition(position); }
    void setOrientation(const Quaternion& orientation) override { m_shape->setLocalOrientation(orientation); }
    void setPose(const Vector3& position, const Quaternion& orientation) override {
        RigidPose pose;
        m_shape->setLocalPose(pose.set(orientation, position));
    }
    // The scene core packs the sphere into four floats, with the centre in x, y, z and the radius
    // in w.
    void getWorldSphere(Sphere& out) const override {
        Vector4 sphere;
        m_shape->computeWorldSphere(sphere);
        out.centre.set(sphere.x, sphere.y, sphere.z);
        out.radius = sphere.w;
    }
    void setMaterialIndex(uint16_t index) override { m_shape->setMaterialIndex(index); }
    uint16_t getMaterialIndex() const override { return m_shape->materialIndex; }
    void setContactTolerance(float tolerance) override { m_shape->setSkinWidth(tolerance); }
    float getContactTolerance() const override { return m_shape->skinWidth; }
    void setFilterMask(const uint32_t* mask) override {
        const uint32_t words[4] = {mask[0], mask[1], mask[2], mask[3]};
        m_shape->setGroupMask(words);
    }
    void getFilterMask(uint32_t* out) const override {
        for (uint32_t i = 0; i < 4; ++i) {
            out[i] = m_shape->groupMask[i];
        }
    }
    void setAuxiliaryWord(uint32_t word) override { m_shape->setUserValue(word); }
    uint32_t getAuxiliaryWord() const override { return m_shape->userValue; }
    // This query and the overlap tests below run against the simulation side of the same shape
    // object, with the volumes repacked into that side's types and the answer passed back as it
    // is.
    bool raycast(const PhysicsRay& ray, float maximumDistance, uint32_t hintFlags, ShapeRaycastHit& hit,
                 bool firstHit) const override {
        return simulation()->raycast(ray, maximumDistance, hintFlags, hit, firstHit);
    }
    bool testSphereOverlap(const Sphere& sphere) const override {
        return simulation()->overlapSphere(BoundingSphere{sphere.centre, sphere.radius});
    }
    bool testBoxOverlap(const OrientedBox& box) const override {
        return simulation()->overlapOrientedBox(box);
    }
    bool testCapsuleOverlap(const Segment& segment, float radius) const override {
        return simulation()->overlapCapsule(
            simulation::CapsuleVolume{{segment.first, segment.second}, radius});
    }
    bool testBoundsOverlap(const MinMaxBox& bounds) const override {
        return simulation()->overlapMinMaxBox(bounds);
    }
    // The shape sweeps with the mesh's skeleton while it holds the mesh.
    void setSweptMesh(SweptMeshInternal* mesh) override {
        // The pointer and the shape's skeleton change together. Null clears both, so the shape
        // keeps no skeleton of a mesh it no longer holds.
        m_sweptMesh = mesh;
        m_shape->setSweptSkeleton(mesh != nullptr ? mesh->skeleton : nullptr);
    }
    SweptMeshInternal* getSweptMesh() const override { return m_sweptMesh; }
    // Every shape takes part in the force fields' overlap registries; an actor's shapes share its key.
    bool isOverlapCandidate() const override { return true; }
    bool isOverlapExcluded() const override { return false; }
    // All shapes of an actor answer the same key: two shapes of the actor with id 7 both give 7. A
    // shape without an owner gives 0.
    uint32_t getOverlapKey() const override {
        SceneActor* owner = m_shape->getOwner();
        return owner != nullptr ? owner->actorId : 0;
    }

    // ---- the kinds' sizes ----
    void setRadius(float radius) override {
        // The size setters check the kind and ignore a shape that has no such size: setting a
        // radius on a box changes nothing and reports nothing.
        if (auto* sphere = kindOf<SphereShape>(kShapeSphere)) {
            sphere->setRadius(radius);
        } else if (auto* capsule = kindOf<CapsuleShape>(kShapeCapsule)) {
            capsule->setRadius(radius);
        }
    }
    // The capsule is asked directly; every other kind goes through the base shape's sphere radius
    // query, so that query decides what a kind without a radius answers.
    float getRadius() const override {
        if (auto* capsule = kindOf<CapsuleShape>(kShapeCapsule)) {
            return capsule->getRadius();
        }
        return m_shape->getSphereRadius();
    }
    void setHeight(float height) override {
        if (auto* capsule = kindOf<CapsuleShape>(kShapeCapsule)) {
            capsule->setHeight(height);
        }
    }
    float getHeight() const override {
        auto* capsule = kindOf<CapsuleShape>(kShapeCapsule);
        return capsule != nullptr ? capsule->getHeight() : 0.0f;
    }
    uint32_t getCapsuleFlags() const override {
        auto* capsule = kindOf<CapsuleShape>(kShapeCapsule);
        return capsule != nullptr ? capsule->getCapsuleFlags() : 0;
    }
    // The result is reset before the kind is checked, so another kind leaves a default capsule and
    // no stale values from the caller.
    void getWorldCapsule(Capsule& out) const override {
        out = Capsule{};
        if (auto* capsule = kindOf<CapsuleShape>(kShapeCapsule)) {
            simulation::CapsuleVolume volume;
            capsule->getWorldCapsule(volume);
            out.segment.first = volume.ends[0];
            out.segment.second = volume.ends[1];
            out.radius = volume.radius;
        }
    }
    void setDimensions(const Vector3& dimensions) override {
        if (auto* box = kindOf<BoxShape>(kShapeBox)) {
            box->setDimensions(dimensions);
        }
    }
    void getDimensions(Vector3& out) const override { m_shape->getBoxHalfExtents(out); }
    void setPlane(const Vector3& normal, float negatedDistance) override {
        if (auto* plane = kindOf<PlaneShape>(kShapePlane)) {
            plane->setPlane(normal, negatedDistance);
        }
    }
    // Asks the base shape whatever its kind, while setPlane above acts on planes alone. The
    // distance is the negated one in both directions, so no sign changes here.
    void getPlane(Vector3& normal, float& negatedDistance) const override {
        m_shape->getPlaneGeometry(normal, negatedDistance);
    }
    HeightfieldShape* heightfieldCore() const override { return kindOf<HeightfieldShape>(kShapeHeightfield); }

    // ---- the mesh kinds ----
    bool overlapTriangles(const MinMaxBox& bounds, uint32_t flags,
                          TriangleIndexCollector& collector) override;
    void* getMeshObject() const override { return m_meshObject; }
    uint32_t getMeshFlags() const override { return m_meshFlags; }
    uint32_t getMeshMode() const override { return m_meshMode; }
    void setMeshParameter(uint32_t value) override { m_meshParameter = value; }
    uint32_t getMeshParameter() const override { return m_meshParameter; }
    bool getMeshTriangle(uint32_t triangle, Vector3 (&corners)[3], Vector3* edgeNormals, uint32_t* edgeFlags,
                         bool worldSpace, bool useRotation) const override {
        // Refuses a shape of another kind, one without a mesh, and an index past the end, before
        // the triangle is read: a mesh of 12 triangles accepts 0 to 11. On false, the output
        // arguments are left untouched.
        auto* mesh = kindOf<TriangleMeshShape>(kShapeTriangleMesh);
        if (mesh == nullptr || mesh->mesh == nullptr || triangle >= mesh->meshData().triangleCount) {
            return false;
        }
        mesh->getTriangle(triangle, corners, edgeNormals, edgeFlags, worldSpace, useRotation);
        return true;
    }

    // ---- the actor core's side ----
    void destroy() override {
        // Leaving the compound comes first, so that its lists never name a core that is about to
        // be freed.
        if (m_compound != nullptr) {
            m_compound->removeMember(this);
        }
        // The owner has to be read now, because the shape it is read from is deleted before the
        // owner is released. A core that does not hold the static owner gets null here and
        // releases nothing.
        SceneActor* staticOwner = m_ownsStaticOwner ? m_shape->getOwner() : nullptr;
        // Skipped when the whole actor goes: the caller has marked the core, and the owner's lists
        // are not used any further. When only this shape goes, the owner stays and must stop
        // listing it.
        if (!m_goingWithActor) {
            objectCoreForgetShape(*m_shape);
        }
        // Release detaches the shape, and only then is its memory freed. The static owner follows
        // the shape, since the shape still refers to it until then, and the adapter itself comes
        // last.
        m_shape->release();
        sdkDelete(m_shape);
        objectCoreReleaseStaticOwner(staticOwner);
        sdkDelete(this);
    }
    ShapeObject* getObject() const override { return m_object; }
    // A single shape is presented as an array of one entry, the adapter's own field, so callers
    // can treat it like a compound. The pointer is valid for as long as this core lives.
    ShapeObject* const* getObjectArray() const override { return &m_object; }
    PhysicsShape* const* getShapeArray() const override { return &m_interface; }
    // This and the three setters below write to the owner, so the change reaches every shape of
    // the actor, not just this one. They are the same four settings that objectCoreFillShape
    // passes along at creation.
    void setActorFlags(uint32_t flags) override {
        if (SceneActor* owner = m_shape->getOwner()) {
            owner->setActorFlags(flags);
        }
    }
    void setGroup(uint16_t group) override {
        if (SceneActor* owner = m_shape->getOwner()) {
            owner->setCollisionGroup(group);
        }
    }
    void setBodyGroup(uint16_t group) override {
        if (SceneActor* owner = m_shape->getOwner()) {
            owner->setDominanceGroup(group);
        }
    }
    void setSharedWord(uint32_t word) override {
        if (SceneActor* owner = m_shape->getOwner()) {
            owner->setGroupMask(word);
        }
    }
    void refresh() override { m_shape->markPairs(kRefreshShapeFilter, nullptr, isContactPair); }
    void markGoingWithActor() override { m_goingWithActor = true; }

private:
    // An unchecked cast: every shape handed to this adapter must also be a SimulationShape.
    SimulationShape* simulation() const { return static_cast<SimulationShape*>(m_shape); }
    // The kind is compared before the cast, so a mismatch gives null and not a pointer of the
    // wrong type. The caller has to name a class and a kind that belong together, as nothing
    // checks that pairing.
    template <class Kind> Kind* kindOf(int32_t kind) const {
        return getKind() == kind ? static_cast<Kind*>(m_shape) : nullptr;
    }

    ShapeCore* m_shape;
    ShapeObject* m_object;
    PhysicsShape* m_interface;
    SweptMeshInternal* m_sweptMesh;
    void* m_meshObject;
    uint32_t m_meshFlags;
    uint32_t m_meshMode;
    uint32_t m_meshParameter = 0;
    // Set by the compound when this core joins it, and used in destroy to leave it again; null for
    // a shape that stands alone.
    SceneCompoundCore* m_compound = nullptr;
    // True only for the core whose creation made the static owner, and only until a compound takes
    // it over. If two cores held it, the owner would be released twice.
    bool m_ownsStaticOwner;
    // Raised before destroy when the whole actor goes, which lets destroy skip taking the shape
    // out of the owner's lists.
    bool m_goingWithActor = false;
};

// Hands the triangle indices of the mesh's overlap report to the object layer's collector.
class SceneTriangleReportAdapter final : public MeshTriangleReport {
public:
    explicit SceneTriangleReportAdapter(TriangleIndexCollector& collector) : m_collector(collector) {}
    void reportTriangles(uint32_t count, const uint32_t* indices) override {
        m_collector.collect(count, indices);
    }

private:
    TriangleIndexCollector& m_collector;
};

bool SceneShapeCore::overlapTriangles(const MinMaxBox& bounds, uint32_t flags,
                                      TriangleIndexCollector& collector) {
    // False covers both a shape that is no triangle mesh and a mesh shape without its mesh; the
    // collector is not called in either case.
    auto* mesh = kindOf<TriangleMeshShape>(kShapeTriangleMesh);
    if (mesh == nullptr || mesh->mesh == nullptr) {
        return false;
    }
    // The mesh test takes an oriented box, so the axis-aligned bounds become a box of the same
    // centre and extents with the identity rotation.
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    Matrix3x3 identity;
    identity.setIdentity();
    OrientedBox box;
    box.set(centre, extents, identity);
    SceneTriangleReportAdapter report(collector);
    return mesh->overlapBoxTriangles(box, flags, report);
}

// The index is found in the member list first and then used for the other two. The last member
// takes the freed place, so the order changes. A core that is not in the list is ignored. The
// owner stays with the compound even when the member that brought it leaves.
void SceneCompoundCore::removeMember(ShapeCoreInterface* core) {
    for (uint32_t i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i) == core) {
            // The three lists stay in step: each loses the same entry the same way.
            m_members.removeSwapLast(core, nullptr);
            m_objects.removeSwapLast(m_objects.at(i), nullptr);
            m_interfaces.removeSwapLast(m_interfaces.at(i), nullptr);
            return;
        }
    }
}

void SceneCompoundCore::addMember(ShapeCoreInterface* core) {
    // An unchecked cast: members must be single shape cores, never another compound.
    auto* single = static_cast<SceneShapeCore*>(core);
    // Only the first member of a static compound reaches this branch with a null owner. Later
    // static members are created with this owner already set, so all of them share it.
    if (m_owner == nullptr) {
        m_owner = single->shape()->getOwner();
    }
    // The duty to release the owner moves from the member to the compound. Had the member kept it,
    // destroying that one shape would take the owner away from its siblings.
    if (single->ownsStaticOwner()) {
        single->giveUpStaticOwner();
        m_ownsStaticOwner = true;
    }
    // The back pointer lets the member take itself off these lists when it is destroyed alone.
    single->setCompound(this);
    m_members.pushBack(core);
    m_objects.pushBack(core->getObject());
    m_interfaces.pushBack(core->getShapeArray()[0]);
}

void SceneCompoundCore::setActorFlags(uint32_t flags) {
    if (m_owner != nullptr) {
        m_owner->setActorFlags(flags);
    }
}

void SceneCompoundCore::setGroup(uint16_t group) {
    if (m_owner != nullptr) {
        m_owner->setCollisionGroup(group);
    }
}

void SceneCompoundCore::setBodyGroup(uint16_t group) {
    if (m_owner != nullptr) {
        m_owner->setDominanceGroup(group);
    }
}

void SceneCompoundCore::setSharedWord(uint32_t word) {
    if (m_owner != nullptr) {
        m_owner->setGroupMask(word);
    }
}

void SceneCompoundCore::refresh() {
    for (uint32_t i = 0; i < m_members.size(); ++i) {
        member(i)->refresh();
    }
}

// Fills the fields of all kinds at once, whatever the shape is; the kind says which ones the scene
// core uses.
void objectCoreFillShape(const ShapeCoreRecord& in, ShapeCreationRecord& out) {
    out.kind = static_cast<uint32_t>(in.kind);
    // Null marks a static shape. A body core given here must be one that createBody made, because
    // the cast is not checked.
    out.body = in.body != nullptr ? static_cast<SceneBodyCore*>(in.body)->body() : nullptr;
    out.localPosition = in.localPosition;
    out.localOrientation = in.localOrientation;
    // The actor's group, body group, shared shape word and flags become its owner's settings.
    out.ownerSettingA = in.actorGroup;
    out.ownerSettingB = in.bodyGroup;
    out.ownerSettingC = in.sharedShapeWord;
    out.ownerSettingD = in.actorFlags;
    out.group = in.group;
    out.materialIndex = in.materialIndex;
    out.shapeFlags = in.flags;
    out.skinWidth = in.contactTolerance;
    for (uint32_t i = 0; i < 4; ++i) {
        out.groupMask[i] = in.filterMask[i];
    }
    out.radius = in.radius;
    // The object layer gives the full height and the scene core wants half of it: a height of 2.0
    // becomes 1.0. The box dimensions below are already half extents and are copied unchanged.
    out.halfHeight = 0.5f * in.height;
    out.capsuleFlags = in.capsuleFlags;
    out.halfExtents = in.dimensions;
    out.planeNormal = in.planeNormal;
    out.planeDistance = in.planeNegatedDistance;
    out.convexMesh = in.convexMesh;
    out.convexMeshFlags = in.meshFlags;
    out.convexLowLevelWord = in.meshFlags;
    out.triangleMesh = in.triangleMesh;
    out.meshFlags = in.meshFlags;
    out.meshPagingMode = in.meshMode;
    out.heightField = in.heightField;
    out.heightScale = in.heightScale;
    out.rowScale = in.rowScale;
    out.columnScale = in.columnScale;
    out.materialIndexHighBits = in.materialIndexHighBits;
    out.holeMaterial = in.auxMaterialIndex;
    out.heightfieldFlags = in.heightFieldFlags;
}

} // namespace

// ---- the object core ----

uint32_t SceneObjectCore::getMode() const {
    return m_sceneCore->getMode();
}

uint32_t SceneObjectCore::getStepNumber() const {
    return m_scene->getStepCount();
}

PhysicsScene* SceneObjectCore::getInterface() {
    return m_scene;
}

// Builds the body first and then its adapter, and binds the body to the owner named in the record.
// A null answer leaves nothing behind, whichever step failed.
BodyCoreInterface* SceneObjectCore::createBody(const BodyCoreRecord& descriptor) {
    BodyCoreDescriptor local;
    objectCoreFillBody(descriptor, local);
    RigidBodyCore* body = m_sceneCore->createBody(local);
    if (body == nullptr) {
        return nullptr;
    }
    auto* adapter = sdkNew<SceneBodyCore>(kPhysicsTagSceneBodyAdapter, m_scene, body, descriptor);
    // The order of the two tests matters: without an adapter, the binding is never tried, so the
    // failure path has no binding to undo. It only frees the adapter, if there is one, and
    // releases the body.
    if (adapter == nullptr || !m_scene->bindLowLevelActor(body, descriptor.owner)) {
        if (adapter != nullptr) {
            sdkDelete(adapter);
        }
        body->release();
        return nullptr;
    }
    return adapter;
}

ShapeCoreInterface* SceneObjectCore::createShapeCore(const ShapeCoreRecord& descriptor) {
    // A compound is recognised by its kind before the cast. Any other core passed as the compound
    // is treated as none, and the new shape then stands alone.
    auto* compound = descriptor.compound != nullptr && descriptor.compound->getKind() == kShapeOwnerOnly
                         ? static_cast<SceneCompoundCore*>(descriptor.compound)
                         : nullptr;
    if (descriptor.kind == kShapeOwnerOnly) {
        // A dynamic compound's owner is its body; a static one takes the owner its first member makes.
        SceneActor* owner =
            descriptor.body != nullptr ? static_cast<SceneBodyCore*>(descriptor.body)->body() : nullptr;
        return sdkNew<SceneCompoundCore>(kPhysicsTagSceneShapeAdapter, owner, descriptor.capacity);
    }
    ShapeCreationRecord record;
    objectCoreFillShape(descriptor, record);
    // Declared outside the branch because the record keeps a pointer to it, and it has to live
    // until createShape below has read it.
    WheelCoreDescriptor wheel;
    if (descriptor.wheel != nullptr) {
        fillWheelCoreDescriptor(*descriptor.wheel, wheel);
        record.wheel = &wheel;
    }
    // Applies to static compounds only, as a dynamic shape is already tied to its body. For the
    // first member the compound has no owner and this stays null, so the scene core makes one;
    // from the second member on, that owner is reused.
    if (record.body == nullptr && compound != nullptr) {
        record.ownerPart = compound->owner();
    }
    auto* shape = static_cast<ShapeCore*>(m_sceneCore->createShape(record));
    if (shape == nullptr) {
        return nullptr;
    }
    // A static shape made without an owner part made its own static owner.
    const bool madeStaticOwner = record.body == nullptr && record.ownerPart == nullptr;
    // Without a body, the first shape of a static compound gets true here and the second false,
    // because its owner part was set above. This keeps exactly one holder for the shared owner.
    auto* core = sdkNew<SceneShapeCore>(kPhysicsTagSceneShapeAdapter, shape, descriptor, madeStaticOwner);
    if (core == nullptr) {
        // Undoes the creation by hand, since no adapter exists to do it. The owner is read before
        // the shape is deleted, and released only if this very shape made it; an owner shared with
        // a compound must stay.
        SceneActor* staticOwner = madeStaticOwner ? shape->getOwner() : nullptr;
        shape->release();
        sdkDelete(shape);
        objectCoreReleaseStaticOwner(staticOwner);
        return nullptr;
    }
    // Joining comes last, when the core is complete: addMember reads its shape, its object and its
    // hold on the static owner.
    if (compound != nullptr) {
        compound->addMember(core);
    }
    return core;
}

// ---- sweeps ----

// Defined below, for the object layer's actor core.
SceneActor* sceneObjectLowLevelActor(const ActorCore& actor);

namespace {

// The pruner slots a sweep's flags select: bit 0 the static structure, bit 1 the dynamic one.
uint32_t sceneSweepSlots(uint32_t flags) {
    // Asking for statics gives 1, for dynamics 2, for both 3. With neither the result is 0, which
    // the sweep takes as nothing to do.
    return ((flags & kSweepStatics) != 0 ? 1u : 0u) | ((flags & kSweepDynamics) != 0 ? 2u : 0u);
}

// The cached candidates of the asked pruner slots and groups: the static part, then the dynamic one.
void sceneSweepCachedCandidates(const QueryRegionCache& cache, uint32_t slots, uint32_t groupMask,
                                PrunerResults& out) {
    // The cache stores its static entries first, so the index alone tells the part. With 5 entries
    // and a static count of 3, entries 0 to 2 are static and 3 and 4 dynamic; slots 2 then lets
    // through only the last two, and only if their groups meet the mask.
    for (uint32_t i = 0; i < cache.entryCount(); ++i) {
        const uint32_t slot = i < cache.staticCount ? 1u : 2u;
        auto* object = static_cast<PrunerObject*>(cache.entry(i));
        if ((slots & slot) != 0 && (object->groupMask & groupMask) != 0) {
            out.pushBack(object);
        }
    }
}

// Hands each hit of the scene sweep's batches to the actor sweep's report.
class SceneSweepReportAdapter final : public SweepBatchReport {
public:
    explicit SceneSweepReportAdapter(SweepReport* report) : m_report(report) {}
    // Unpacks a batch into single calls, in the order of the batch, and answers true every time,
    // whatever the hits were. The report must not be null once this is called, which is why the
    // sweep hooks the adapter up only when there is one.
    bool onHits(uint32_t count, const SweepHit* hits) override {
        for (uint32_t i = 0; i < count; ++i) {
            m_report->onHit(hits[i]);
        }
        return true;
    }

private:
    SweepReport* m_report;
};

// The scene core's sweep with the actor sweep's arguments: the cache's shapes in place of a pruner query
// when there is a cache, the sweeping actor's shapes left out; the closest hit into hits[0], or every hit
// into the report (all of them) or into the array (as many as it holds).
template <typename SweepVolume>
uint32_t sceneSweepShapes(uint32_t flags, void* userData, uint32_t capacity, SweepHit* hits,
                          SweepReport* report, uint32_t groupMask, const ActorObject* sweeping,
                          const QueryRegionCache* cache, SweepVolume sweepVolume) {
    // No structure selected means no possible hit, so the function returns before it gathers
    // candidates.
    const uint32_t slots = sceneSweepSlots(flags);
    if (slots == 0) {
        return 0;
    }
    const bool allHits = (flags & kSweepAllHits) != 0;
    SceneSweepArguments arguments;
    // The flag word is built anew from the slots and the all-hits choice; no other caller flag is
    // passed on. Statics with all hits gives 1 combined with kSceneSweepAllHits.
    arguments.flags = slots | (allHits ? kSceneSweepAllHits : 0u);
    arguments.userData = userData;
    arguments.groups = groupMask;
    // Without a sweeping actor nothing is left out. With one, its own shapes must be skipped, or a
    // volume that starts at the actor would hit the actor itself.
    arguments.ignoredActor = sweeping != nullptr ? sceneObjectLowLevelActor(sweeping->getCore()) : nullptr;
    PrunerResults cached;
    // The filtered list is handed over even when it is empty; a null candidate pointer is what
    // makes the sweep query the pruner itself.
    if (cache != nullptr) {
        sceneSweepCachedCandidates(*cache, slots, groupMask, cached);
        arguments.candidates = &cached;
    }
    SceneSweepReportAdapter adapter(report);
    SweepHit closest;
    // In closest mode the hit goes to a local first, and the report is not called even if one was
    // given. In all-hits mode a report wins over the array, and with neither of them there is
    // nowhere to put a hit.
    if (!allHits) {
        arguments.hits = &closest;
    } else if (report != nullptr) {
        arguments.report = &adapter;
    } else if (hits == nullptr || capacity == 0) {
        return 0;
    } else {
        arguments.hits = hits;
        arguments.count = capacity;
    }
    // The arguments point at locals of this function (the candidates, the adapter, the closest
    // hit), so the sweep must be done with them when it returns.
    const uint32_t found = sweepVolume(arguments);
    cached.release();
    if (allHits) {
        return found;
    }
    // A closest hit counts only if the caller has room for it: with capacity 0 or no array the
    // answer is 0 even though something was hit. Otherwise it is 1 and never more, and on 0 the
    // caller's array is left as it was.
    if (found == 0 || capacity == 0 || hits == nullptr) {
        return 0;
    }
    hits[0] = closest;
    return 1;
}

// A sweep cache of the scene: the query region cache its sweeps read.
class RegionSweepCache final : public SweepCache {
public:
    explicit RegionSweepCache(SceneCore* scene) : region(scene) {}
    // Tells the caller to refresh before every use, whatever the bounds are; this class does not
    // compare them with the region it holds.
    bool needsUpdate(const MinMaxBox&) const override { return true; }
    // The address handed out here is what the sweep functions later receive as cacheData, and
    // sceneSweepRegion finds the cache again by comparing it.
    void* data() override { return &region; }

    QueryRegionCache region;
};

// The cache of the list at that address; null when none.
RegionSweepCache* sceneFindSweepCache(const PointerArray& caches, const SweepCache* cache) {
    for (uint32_t i = 0; i < caches.size(); ++i) {
        // The list holds RegionSweepCache pointers, so each is converted to its base before the
        // comparison. The pointer passed in is compared and never read, which is why an unknown
        // cache gives null here.
        if (static_cast<const SweepCache*>(static_cast<RegionSweepCache*>(caches.at(i))) == cache) {
            return static_cast<RegionSweepCache*>(caches.at(i));
        }
    }
    return nullptr;
}

// The region cache of the list whose data the pointer is; null when none (no cache, or one this scene did
// not make).
const QueryRegionCache* sceneSweepRegion(const PointerArray& caches, const void* cacheData) {
    // Only the addresses are compared, so the data pointer is not read unless it belongs to a
    // listed cache. With null data the loop ends at once.
    for (uint32_t i = 0; cacheData != nullptr && i < caches.size(); ++i) {
        const QueryRegionCache& region = static_cast<RegionSweepCache*>(caches.at(i))->region;
        if (&region == cacheData) {
            return &region;
        }
    }
    return nullptr;
}

} // namespace

// The lock covers the lookup and not the use of the region, so the caller must keep the cache from
// being released until its sweep has returned. A null answer makes the sweep go on without a
// cache.
const QueryRegionCache* SceneObjectCore::lockedSweepRegion(const void* cacheData) const {
    ScopedPhysicsLock guard(&m_sceneCore->sceneLock);
    return sceneSweepRegion(m_sweepCaches, cacheData);
}

// Caches that were never released go with the object core, so a pointer from createSweepCache must
// not be used beyond this point. The entries are deleted before the list that names them.
SceneObjectCore::~SceneObjectCore() {
    for (uint32_t i = 0; i < m_sweepCaches.size(); ++i) {
        sdkDelete(static_cast<RegionSweepCache*>(m_sweepCaches.at(i)));
    }
    m_sweepCaches.release();
}

SweepCache* SceneObjectCore::createSweepCache() {
    // Allocated before the lock is taken, so the lock is held only while the list changes.
    auto* cache = sdkNew<RegionSweepCache>(kPhysicsTagSweepCache, m_sceneCore);
    if (cache == nullptr) {
        return nullptr;
    }
    bool listed = false;
    {
        // Sweeps look the list up without the write lock: growing it takes the lock they look it up under.
        ScopedPhysicsLock guard(&m_sceneCore->sceneLock);
        listed = m_sweepCaches.pushBack(cache);
    }
    // An unlisted cache could never be found again, neither by a sweep nor for its release, so it
    // is freed and the creation counts as failed.
    if (!listed) {
        sdkDelete(cache);
        return nullptr;
    }
    return cache;
}

// The cache is taken off the list under the lock and deleted after it, so a later lookup no longer
// finds it. False means that the pointer is not on this scene's list, which includes a second
// release of the same cache.
bool SceneObjectCore::releaseSweepCache(SweepCache* cache) {
    RegionSweepCache* own = nullptr;
    {
        ScopedPhysicsLock guard(&m_sceneCore->sceneLock);
        own = sceneFindSweepCache(m_sweepCaches, cache);
        if (own != nullptr) {
            m_sweepCaches.removeSwapLast(own, nullptr);
        }
    }
    if (own == nullptr) {
        return false;
    }
    sdkDelete(own);
    return true;
}

void SceneObjectCore::markActorChanged(const ActorObject* actor, uint32_t mask) {
    if (m_scene != nullptr) {
        m_scene->getExtension().mirrors().markChanged(actor, mask);
    }
}

// Looks up the scene core's shape through the object's core, so it has to be called while that
// core still exists.
void SceneObjectCore::forgetShape(const ShapeObject* object) {
    if (m_scene != nullptr && object != nullptr) {
        m_scene->getExtension().dropShapeFromCompartments(sceneObjectLowLevelShape(object->getCore()));
    }
}

// Acts on released shapes and ignores all other events. The object must have been passed as a
// PhysicsShape pointer, since a void pointer converts back correctly only to the type it came
// from.
void SceneObjectCore::notifyObjectEvent(uint32_t event, void* object) {
    if (event == kObjectEventShapeReleased && m_scene != nullptr) {
        m_scene->getExtension().releaseShapeFromCompartments(static_cast<PhysicsShape*>(object));
    }
}

void SceneObjectCore::updateSweepCache(SweepCache* cache, const MinMaxBox& sweptBounds) {
    RegionSweepCache* own = nullptr;
    {
        ScopedPhysicsLock guard(&m_sceneCore->sceneLock);
        own = sceneFindSweepCache(m_sweepCaches, cache);
    }
    // A cache that this scene does not list is ignored without an error.
    if (own == nullptr) {
        return;
    }
    Matrix3x3 identity;
    identity.setIdentity();
    OrientedBox box;
    // The region wants a centre and half extents: bounds from 2 to 6 along x give centre 4 and
    // half extent 2. With the identity rotation the box covers exactly the swept bounds.
    box.set(Vector3{0.5f * (sweptBounds.minimum.x + sweptBounds.maximum.x),
                    0.5f * (sweptBounds.minimum.y + sweptBounds.maximum.y),
                    0.5f * (sweptBounds.minimum.z + sweptBounds.maximum.z)},
            Vector3{0.5f * (sweptBounds.maximum.x - sweptBounds.minimum.x),
                    0.5f * (sweptBounds.maximum.y - sweptBounds.minimum.y),
                    0.5f * (sweptBounds.maximum.z - sweptBounds.minimum.z)},
            identity);
    own->region.update(box, nullptr);
}

uint32_t SceneObjectCore::sweepBox(const OrientedBox& box, const Vector3& motion, uint32_t flags,
                                   void* userData, uint32_t capacity, SweepHit* hits, SweepReport* report,
                                   uint32_t groupMask, const ActorObject* sweeping, void* cacheData) {
    // The region is looked up before the shared sweep starts, and the lambda only picks the scene
    // core's sweep for this volume. Cache, filter and hit rules are therefore the same for boxes
    // and capsules.
    return sceneSweepShapes(flags, userData, capacity, hits, report, groupMask, sweeping,
                            lockedSweepRegion(cacheData), [&](const SceneSweepArguments& arguments) {
                                return sweepOrientedBox(*m_sceneCore, box, motion, arguments);
                            });
}

uint32_t SceneObjectCore::sweepCapsule(const Capsule& capsule, const Vector3& motion, uint32_t flags,
                                       void* userData, uint32_t capacity, SweepHit* hits, SweepReport* report,
                                       uint32_t groupMask, const ActorObject* sweeping, void* cacheData) {
    // Repacks the two end points and the radius into the simulation's capsule type; the values do
    // not change.
    const simulation::CapsuleVolume volume{{capsule.segment.first, capsule.segment.second}, capsule.radius};
    return sceneSweepShapes(flags, userData, capacity, hits, report, groupMask, sweeping,
                            lockedSweepRegion(cacheData), [&](const SceneSweepArguments& arguments) {
                                return physicssdk::sweepCapsule(*m_sceneCore, volume, motion, arguments);
                            });
}

// The range check keeps the table read in bounds. A group outside the table gets the mask 0, which
// has no bit in common with any shape's groups.
uint32_t SceneObjectCore::getGroupMask(uint16_t shapeGroup) const {
    return shapeGroup < kSceneGroupCount ? m_sceneCore->groupCollision[shapeGroup] : 0u;
}

RigidBodyCore* sceneBodyOf(const BodyCoreInterface* body) {
    // The cast is checked, so null, or a body core of another class, answers null where the
    // unchecked casts elsewhere would go wrong.
    const auto* adapter = dynamic_cast<const SceneBodyCore*>(body);
    return adapter != nullptr ? adapter->body() : nullptr;
}

SceneObjectCore* createSceneObjectCore(SdkScene* scene, SceneCore* sceneCore) {
    return sdkNew<SceneObjectCore>(kPhysicsTagSceneObjectCore, scene, sceneCore);
}

// Accepts null, so an owner can call it even if the creation failed.
void destroySceneObjectCore(SceneObjectCore* core) {
    if (core != nullptr) {
        sdkDelete(core);
    }
}

SceneActor* sceneObjectLowLevelActor(const ActorCore& actor) {
    // The body comes first because a dynamic actor's body is the owner of its shapes. An actor
    // without a body is static, and its owner is reached through its shape core below.
    if (actor.getBody() != nullptr) {
        return static_cast<SceneBodyCore*>(actor.getBody())->body();
    }
    const ShapeCoreInterface* shape = actor.getShape();
    if (shape == nullptr) {
        return nullptr;
    }
    // The kind decides which adapter class stands behind the interface, so it must be checked
    // before either cast. A static compound that has no member yet answers null.
    if (shape->getKind() == kShapeOwnerOnly) {
        return static_cast<const SceneCompoundCore*>(shape)->owner();
    }
    return static_cast<const SceneShapeCore*>(shape)->shape()->getOwner();
}

// Null for a compound, which stands for several scene core shapes and has none of its own; ask its
// member cores one by one.
ShapeCore* sceneObjectLowLevelShape(const ShapeCoreInterface* shape) {
    if (shape == nullptr || shape->getKind() == kShapeOwnerOnly) {
        return nullptr;
    }
    return static_cast<const SceneShapeCore*>(shape)->shape();
}

} // namespace vireo::physicssdk::api
