/*
 * Keeps copies of the primary scene's shapes inside actor and cloth compartments, so that the
 * bodies and cloths there can collide with them. Adapters show the primary scene to the mirror as
 * its source and each compartment as a client, and the mirror between them keeps the copies. A
 * paging cell, from a grid or a cloth, takes a use of the copy of each primary shape overlapping
 * it and gives the uses back when emptied. Before a step, changed settings reach the copies, cells
 * are updated and refilled, and then the mirror runs. Cells and mirror know sources by adapter
 * address, so actors, shapes and cloths must be forgotten here before they go.
 */
#include "physics-sdk/objects/CompartmentMirrorManager.h"

#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"
#include "physics-sdk/objects/ActorCore.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/HeightfieldShapeObject.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/SceneExtension.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// Null and actors that belong to a compartment answer false. This limits the sources to the
// primary scene's own actors.
bool mirrorManagerIsPrimaryActor(PhysicsActor* actor) {
    return actor != nullptr && static_cast<api::ActorObject*>(actor)->getCompartment() == nullptr;
}

// Set while a copy is being released: a cloth that held the copy hears of its release and lets go of it,
// and that use goes with the copy.
thread_local uint32_t t_copyReleaseDepth = 0;

// A counter instead of a flag lets releases nest: the mark stays up until the outermost one ends.
// It is per thread, so only callbacks made on the releasing thread see it.
struct CopyReleaseScope {
    CopyReleaseScope() { ++t_copyReleaseDepth; }
    ~CopyReleaseScope() { --t_copyReleaseDepth; }
    CopyReleaseScope(const CopyReleaseScope&) = delete;
    CopyReleaseScope& operator=(const CopyReleaseScope&) = delete;
};

// The bits of a kinematic target's flags: its position, its orientation was set.
constexpr uint8_t kMirrorManagerTargetPosition = 1;
constexpr uint8_t kMirrorManagerTargetOrientation = 2;

// Only the minimum corner is compared, exactly and without tolerance. A removal must therefore
// pass the very floats of the addition, and two boxes that differ only in their maximum count as
// the same cell.
bool mirrorManagerSameCorner(const MinMaxBox& a, const MinMaxBox& b) {
    return a.minimum.x == b.minimum.x && a.minimum.y == b.minimum.y && a.minimum.z == b.minimum.z;
}

} // namespace

// ---- the primary scene as the mirror's source ----

class SceneMirrorShape final : public MirrorSourceShape {
public:
    // Neither pointer is owned. The actor adapter deletes this object, and forgetShape or
    // forgetActor has to run before the public shape goes away.
    SceneMirrorShape(PhysicsShape* shape, SceneMirrorActor* actor) : m_shape(shape), m_actor(actor) {}

    PhysicsShape* shape() const { return m_shape; }
    uint32_t type() const override { return static_cast<uint32_t>(m_shape->getType()); }
    // Both flag words, as a shape descriptor gives them.
    uint32_t shapeFlags() const override {
        // mirrorManagerTakeFlags reads a copy's flags in the same two parts, which is what makes
        // source and copy comparable bit by bit.
        return m_shape->readFlag(~kShapeFlagSecondWord) | m_shape->readFlag(kShapeFlagSecondWord);
    }
    uint32_t mirrorFlags() const override { return 0; }
    uint16_t collisionGroup() const override { return m_shape->getGroup(); }
    const uint32_t* groupsMask() const override {
        // The answer points into this adapter's own buffer, which every call fills anew. It is
        // valid as long as the adapter, but its contents change with the next call.
        m_shape->getFilterMask(m_mask);
        return m_mask;
    }
    bool actorQueryEight() const override { return false; }
    // The shared mesh or heightfield data of the mesh kinds (null for the others).
    const void* meshData() const override;
    void getWorldBounds(MinMaxBox& out) const override { m_shape->getWorldBounds(out); }
    // No triangles are delivered here or below: copies of mesh shapes share their source's data,
    // and the client's buildMesh likewise builds nothing.
    void queryWorldTriangles(const MinMaxBox&, MirrorTriangleSink&) const override {}
    void allWorldTriangles(MirrorTriangleSink&) const override {}
    MirrorSourceActor* actor() const override;
    // A copy without a body has no actor frame to carry it: its frame is the world.
    void getLocalPose(Matrix3x4& out) const override;
    void describeKind(MirrorShapeDescriptor& descriptor) const override;
    uint16_t materialIndex() const override { return m_shape->getMaterialIndex(); }
    float skinWidth() const override { return m_shape->getContactTolerance(); }

private:
    PhysicsShape* m_shape;
    SceneMirrorActor* m_actor;
    mutable uint32_t m_mask[4] = {0, 0, 0, 0};
};

// Stands for one primary actor and owns the adapters of its shapes. Adapters are made when a shape
// is first asked for, so the shape count given to the mirror is the number of shapes met so far
// and can be lower than the actor's own.
class SceneMirrorActor final : public MirrorSourceActor {
public:
    explicit SceneMirrorActor(PhysicsActor* actor) : m_actor(actor) {}
    ~SceneMirrorActor() override {
        // Deleting from the end keeps the remaining entries in place, and popBack drops exactly
        // the pointer that was just deleted.
        while (m_shapes.size() != 0) {
            sdkDelete(static_cast<SceneMirrorShape*>(m_shapes.at(m_shapes.size() - 1)));
            m_shapes.popBack();
        }
        m_shapes.release();
    }

    PhysicsActor* publicActor() const { return m_actor; }
    SceneMirrorShape* find(const PhysicsShape* shape, uint32_t* index) const {
        for (uint32_t i = 0; i < m_shapes.size(); ++i) {
            auto* entry = static_cast<SceneMirrorShape*>(m_shapes.at(i));
            if (entry->shape() == shape) {
                if (index != nullptr) {
                    *index = i;
                }
                return entry;
            }
        }
        return nullptr;
    }
    SceneMirrorShape* adapterOf(PhysicsShape* shape) {
        // A shape keeps one adapter for as long as it is known. Cells compare adapter addresses to
        // tell whether they already hold a shape, so a second adapter for the same shape would
        // take a second use.
        if (SceneMirrorShape* existing = find(shape, nullptr)) {
            return existing;
        }
        auto* made = sdkNew<SceneMirrorShape>(kPhysicsTagMirrorAdapter, shape, this);
        // An adapter that could not be listed would have no owner, so it is deleted and the shape
        // is treated as one that cannot be mirrored.
        if (made != nullptr && !m_shapes.pushBack(made)) {
            sdkDelete(made);
            return nullptr;
        }
        return made;
    }
    // The adapter leaves the list; the caller deletes it.
    void removeAt(uint32_t index) { m_shapes.removeSwapLast(m_shapes.at(index), nullptr); }
    uint32_t adapterCount() const { return m_shapes.size(); }
    SceneMirrorShape* adapterAt(uint32_t index) const {
        return static_cast<SceneMirrorShape*>(m_shapes.at(index));
    }

    uint32_t shapeCount() const override { return m_shapes.size(); }
    MirrorSourceShape* shapeAt(uint32_t index) const override { return adapterAt(index); }
    bool hasBody() const override { return m_actor->isDynamic(); }
    bool isAwake() const override { return m_actor->isDynamic() && !m_actor->isSleeping(); }
    Vector3 position() const override {
        Vector3 out;
        return m_actor->getWorldPosition(out);
    }
    Quaternion orientation() const override {
        Quaternion out;
        return m_actor->getWorldOrientationQuat(out);
    }
    // A kinematic body moves over the coming step to its pending target, or stays where it is: its
    // velocity of the last step would leave a copy one step behind when it starts and one step past it when
    // it stops.
    Vector3 linearVelocity() const override {
        // There are three cases: a kinematic body answers with the velocity towards its target,
        // another dynamic body with its present velocity, and a static actor with this zero.
        Vector3 out{0.0f, 0.0f, 0.0f};
        if (const RigidBodyCore* body = kinematicBody()) {
            return comingLinearVelocity(*body);
        }
        return m_actor->isDynamic() ? m_actor->getLinearVelocity(out) : out;
    }
    Vector3 angularVelocity() const override {
        Vector3 out{0.0f, 0.0f, 0.0f};
        if (const RigidBodyCore* body = kinematicBody()) {
            return comingAngularVelocity(*body);
        }
        return m_actor->isDynamic() ? m_actor->getAngularVelocity(out) : out;
    }
    // The value has no effect on the copies, whose setWakeCounter ignores it.
    float wakeCounter() const override { return 0.0f; }
    uint32_t bodyFlags() const override { return 0; }
    // The record belongs to the mirror, which sets it. While it is not null the mirror knows this
    // actor, and forgetActor, forgetShape and teardown must tell it before an adapter is deleted.
    MirrorActorRecord* mirrorRecord() const override { return m_record; }
    void setMirrorRecord(MirrorActorRecord* record) override { m_record = record; }
    // What the actor's and its shapes' setters changed since the last step began.
    MirrorRecord& changes() { return m_changes; }

private:
    const RigidBodyCore* kinematicBody() const {
        // Null sends the velocity methods down their ordinary path. It covers static actors,
        // actors without a scene body and bodies that are not kinematic.
        if (!m_actor->isDynamic()) {
            return nullptr;
        }
        const RigidBodyCore* body = api::sceneBodyOf(static_cast<api::ActorObject*>(m_actor)->getBodyCore());
        return body != nullptr && body->isKinematic() ? body : nullptr;
    }
    // The scene's coming step, which the clients look ahead by as well (their stepLength).
    float comingStep() const {
        const auto* scene = static_cast<const SdkScene*>(m_actor->getScene());
        // With 4 sub-steps of 0.005 the step is 0.02. Without a scene it is 0, which both velocity
        // methods below answer with zero instead of dividing by it.
        return scene != nullptr ? scene->getSubStepSize() * static_cast<float>(scene->getSubStepCount())
                                : 0.0f;
    }
    Vector3 comingLinearVelocity(const RigidBodyCore& body) const {
        const float step = comingStep();
        const KinematicTarget* target = body.kinematicTarget;
        // Without a pending target, or with one that sets only the orientation, the body stays
        // where it is and so must its copy.
        if (step <= 0.0f || target == nullptr || (target->flags & kMirrorManagerTargetPosition) == 0) {
            return Vector3{0.0f, 0.0f, 0.0f};
        }
        const Vector3& from = body.requestedPose.position;
        // The velocity covers the remaining way in exactly one step. From x = 1.0 to a target of
        // 1.5 in 0.02, the rate is 50 and the velocity 25.
        const float rate = 1.0f / step;
        return Vector3{(target->position.x - from.x) * rate, (target->position.y - from.y) * rate,
                       (target->position.z - from.z) * rate};
    }
    Vector3 comingAngularVelocity(const RigidBodyCore& body) const {
        const float step = comingStep();
        const KinematicTarget* target = body.kinematicTarget;
        // The orientation has its own bit, so a target that only moves the body gives a linear
        // velocity and no spin.
        if (step <= 0.0f || target == nullptr || (target->flags & kMirrorManagerTargetOrientation) == 0) {
            return Vector3{0.0f, 0.0f, 0.0f};
        }
        // The turn from the present orientation to the target's, the shorter way round.
        Quaternion conjugate;
        // For a unit quaternion the conjugate is the inverse. Target times inverse present is the
        // turn, about world axes, that leads from the one to the other; the opposite order would
        // give its axis in the body's frame.
        body.requestedPose.rotation.conjugateInto(conjugate);
        Quaternion turn;
        target->orientation.multiplyInto(turn, conjugate);
        // A quaternion and its negative are the same rotation, and a negative w means more than
        // half a turn. A turn of 270 degrees has w = cos 135 = -0.707; negated, it is 90 degrees
        // the other way.
        if (turn.w < 0.0f) {
            turn.set(-turn.x, -turn.y, -turn.z, -turn.w);
        }
        const float length = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w);
        // Written as a negated comparison so that a NaN length ends here too, as well as a zero
        // one. The division below needs a positive length, and it removes any drift from unit
        // length in the two orientations.
        if (!(length > 0.0f)) {
            return Vector3{0.0f, 0.0f, 0.0f};
        }
        turn.set(turn.x / length, turn.y / length, turn.z / length, turn.w / length);
        Vector3 axis;
        float angle = 0.0f;
        quaternionToAxisAngle(turn, axis, angle);
        Vector3 out;
        // The axis gives the direction and angle / step the speed, so the whole turn is completed
        // just as the step ends.
        axis.scaledInto(out, angle / step);
        return out;
    }

    PhysicsActor* m_actor;
    // Owned adapters, each a SceneMirrorShape. Removal moves the last entry into the gap, so an
    // index does not outlive a removal.
    PointerArray m_shapes;
    MirrorActorRecord* m_record = nullptr;
    MirrorRecord m_changes;
};

// Defined outside its class because turning the pointer into its base type needs the complete
// SceneMirrorActor, which is declared after SceneMirrorShape.
MirrorSourceActor* SceneMirrorShape::actor() const {
    return m_actor;
}

void SceneMirrorShape::getLocalPose(Matrix3x4& out) const {
    // The result has to match how the copy is built. With a body, the shape pose is relative to
    // the copy's actor; without one, the client's createShape places the whole copy actor with
    // this pose.
    if (m_actor->hasBody()) {
        m_shape->getLocalPose(out);
    } else {
        m_shape->getWorldPose(out);
    }
}

void SceneMirrorShape::describeKind(MirrorShapeDescriptor& descriptor) const {
    // Only the fields of the shape's own kind are written; the others stay as the caller left
    // them. The casts rest on getType() naming the true class.
    switch (m_shape->getType()) {
    case kShapePlane:
        descriptor.plane = static_cast<PhysicsPlaneShape*>(m_shape)->getPlane();
        break;
    case kShapeSphere:
        descriptor.radius = static_cast<PhysicsSphereShape*>(m_shape)->getRadius();
        break;
    case kShapeBox:
        static_cast<PhysicsBoxShape*>(m_shape)->getDimensions(descriptor.dimensions);
        break;
    case kShapeCapsule:
        descriptor.radius = static_cast<PhysicsCapsuleShape*>(m_shape)->getRadius();
        descriptor.height = static_cast<PhysicsCapsuleShape*>(m_shape)->getHeight();
        break;
    case kShapeConvex: {
        const auto* convex = static_cast<PhysicsConvexShape*>(m_shape);
        // Mesh data goes across as a pointer, here and in the two cases below. The copy is then
        // created on the same mesh and nothing is cooked or duplicated.
        descriptor.meshData = convex->getMesh();
        descriptor.meshFlags = convex->getMeshFlags();
        break;
    }
    case kShapeTriangleMesh: {
        const auto* mesh = static_cast<PhysicsTriangleMeshShape*>(m_shape);
        descriptor.meshData = mesh->getMesh();
        descriptor.meshFlags = mesh->getMeshFlags();
        descriptor.meshSetting = mesh->getMeshMode();
        break;
    }
    case kShapeHeightfield: {
        const auto* field = static_cast<PhysicsHeightfieldShape*>(m_shape);
        descriptor.meshData = field->getHeightField();
        descriptor.meshFlags = field->getHeightFieldFlags();
        descriptor.heightScale = field->getHeightScale();
        descriptor.rowScale = field->getRowScale();
        descriptor.columnScale = field->getColumnScale();
        descriptor.materialIndexHighBits = field->getMaterialIndexHighBits();
        descriptor.auxMaterialIndex = field->getAuxMaterialIndex();
        break;
    }
    default:
        break;
    }
}

const void* SceneMirrorShape::meshData() const {
    switch (m_shape->getType()) {
    case kShapeConvex:
        return static_cast<PhysicsConvexShape*>(m_shape)->getMesh();
    case kShapeTriangleMesh:
        return static_cast<PhysicsTriangleMeshShape*>(m_shape)->getMesh();
    case kShapeHeightfield:
        return static_cast<PhysicsHeightfieldShape*>(m_shape)->getHeightField();
    default:
        return nullptr;
    }
}

// Shows the primary scene to the mirror. Its group filters let everything pass, because each copy
// carries its source's group and mask and is filtered inside the compartment. The overlap search
// walks all actors and shapes, so its cost grows with the scene.
class SceneMirrorSource final : public MirrorSourceScene {
public:
    SceneMirrorSource(SdkScene* scene, CompartmentMirrorManager* manager)
        : m_scene(scene), m_manager(manager) {}

    uint32_t gatherCount() const override { return m_scene->getActorCount(); }
    // This is the number of actors, not of shapes: an actor with three shapes counts once.
    uint32_t shapeCountHigh() const override { return m_scene->getActorCount(); }
    uint32_t shapeCountLow() const override { return 0; }
    uint32_t overlapBox(const MinMaxBox& box, uint32_t capacity, MirrorSourceShape** out,
                        const uint32_t*) override {
        uint32_t found = 0;
        // Reaching the capacity ends both loops, so out is not overrun. The caller cannot tell a
        // result that just fitted from one that was cut short.
        for (uint32_t i = 0; i < m_scene->getActorCount() && found < capacity; ++i) {
            PhysicsActor* actor = m_scene->getActor(i);
            if (!mirrorManagerIsPrimaryActor(actor)) {
                continue;
            }
            PhysicsShape* const* shapes = actor->getShapes();
            for (uint32_t s = 0; shapes != nullptr && s < actor->getShapeCount() && found < capacity; ++s) {
                MinMaxBox bounds;
                shapes[s]->getWorldBounds(bounds);
                if (!MinMaxBox::overlaps(bounds, box)) {
                    continue;
                }
                // The search may create adapters, since a shape becomes known to the manager when
                // it is first found. A shape whose adapter cannot be made is left out.
                if (SceneMirrorShape* adapter = m_manager->sourceShapeOf(shapes[s])) {
                    out[found++] = adapter;
                }
            }
        }
        return found;
    }
    bool groupsCollide(uint16_t, uint16_t) const override { return true; }
    bool groupsMaskPasses(const uint32_t*, const uint32_t*) const override { return true; }
    // Placeholders are bare numbers starting at 1. Nothing is stored under them, so releasing one
    // has nothing to undo.
    uint32_t createPlaceholder(const MinMaxBox&) override { return ++m_placeholders; }
    void releasePlaceholder(uint32_t) override {}
    uint32_t flags() const override { return m_scene->getFlags(); }

private:
    SdkScene* m_scene;
    CompartmentMirrorManager* m_manager;
    uint32_t m_placeholders = 0;
};

// ---- an actor compartment as a mirror client ----

namespace {

bool mirrorManagerIsMeshKind(uint32_t kind) {
    return kind == kMirrorShapeConvex || kind == kMirrorShapeTriangleMesh || kind == kMirrorShapeHeightfield;
}

// A copy is an actor of the compartment's object core on a kinematic body (withBody): it moves only as its
// source does, bodies of the compartment collide with it, and it is an actor of its own, which the
// compartment's paging leaves out (a copy's bounds must not page in further copies). A plane cannot be on
// a body: its copy is static. Convex and triangle meshes and heightfields share their source's data.

api::ActorObject* mirrorManagerMakeCopy(SceneCompartment& compartment, const MirrorShapeDescriptor& shape,
                                        const Matrix3x4& actorPose, const Matrix3x4& shapePose,
                                        bool withBody) {
    // One descriptor of each kind lives on the stack because chosen points at one of them and the
    // actor descriptor keeps that pointer. They have to stay in scope until createActorObject has
    // returned.
    PlaneShapeDescriptor plane;
    SphereShapeDescriptor sphere;
    BoxShapeDescriptor box;
    CapsuleShapeDescriptor capsule;
    ConvexShapeDescriptor convex;
    TriangleMeshShapeDescriptor mesh;
    HeightfieldShapeDescriptor field;
    ShapeDescriptor* chosen = nullptr;
    switch (shape.kind) {
    case kMirrorShapePlane:
        plane.normal = shape.plane.normal;
        plane.d = shape.plane.d;
        chosen = &plane;
        break;
    case kMirrorShapeSphere:
        sphere.radius = shape.radius;
        chosen = &sphere;
        break;
    case kMirrorShapeBox:
        box.dimensions = shape.dimensions;
        chosen = &box;
        break;
    case kMirrorShapeCapsule:
        capsule.radius = shape.radius;
        capsule.height = shape.height;
        chosen = &capsule;
        break;
    case kMirrorShapeConvex:
        // The mirror descriptor hands the mesh on as const data, while the shape descriptor's
        // field is not const; the cast only bridges the two types.
        convex.mesh = const_cast<PhysicsConvexMesh*>(static_cast<const PhysicsConvexMesh*>(shape.meshData));
        convex.meshFlags = shape.meshFlags;
        chosen = &convex;
        break;
    case kMirrorShapeTriangleMesh:
        mesh.mesh = const_cast<PhysicsTriangleMesh*>(static_cast<const PhysicsTriangleMesh*>(shape.meshData));
        mesh.meshFlags = shape.meshFlags;
        mesh.meshMode = shape.meshSetting;
        chosen = &mesh;
        break;
    case kMirrorShapeHeightfield:
        field.heightField =
            const_cast<PhysicsHeightField*>(static_cast<const PhysicsHeightField*>(shape.meshData));
        field.heightFieldFlags = shape.meshFlags;
        field.heightScale = shape.heightScale;
        field.rowScale = shape.rowScale;
        field.columnScale = shape.columnScale;
        field.materialIndexHighBits = shape.materialIndexHighBits;
        field.auxMaterialIndex = shape.auxMaterialIndex;
        chosen = &field;
        break;
    default:
        // A kind outside the seven above, the compound kind among them, gets no copy.
        return nullptr;
    }
    // The mesh kinds' shared data is the source's own: the copy holds a reference on it like any shape.
    if (mirrorManagerIsMeshKind(shape.kind) && shape.meshData == nullptr) {
        return nullptr;
    }
    // The two poses combine to the world placement. A source with a body passes its body pose and
    // the shape's local pose; a source without one passes the world pose and an identity.
    chosen->localPose = shapePose;
    chosen->flags = shape.shapeFlags;
    chosen->group = shape.collisionGroup;
    chosen->materialIndex = shape.materialIndex;
    chosen->contactTolerance = shape.skinWidth;
    // The destination's size decides how much is copied, so the source mask must be at least that
    // long.
    std::memcpy(chosen->filterMask, shape.groupsMask, sizeof(chosen->filterMask));
    BodyDescriptor body;
    body.flags |= api::kBodyFlagKinematic;
    ActorDescriptor actor;
    actor.worldPose = actorPose;
    actor.shapes.pushBack(chosen);
    if (withBody) {
        actor.body = &body;
        // A kinematic body's mass plays no part; the mesh kinds need not have any mass information.
        body.mass = 1.0f;
        body.principalInertia = Vector3{1.0f, 1.0f, 1.0f};
        // Mass and inertia are given outright above, which leaves nothing for a density to supply.
        actor.density = 0.0f;
    }
    SdkScene* scene = compartment.getScene();
    // The copy is made on the compartment's object core, which is what puts it into the
    // compartment's scene core, but under the lock and with the user data of the owning scene.
    api::ActorObject* made = api::createActorObject(compartment.getObjectCore(), scene->getWriteLock(),
                                                    scene->getUserData(), actor);
    // A plane's copy joins the compartment's shared static owner, which is not left out as a whole.
    if (made != nullptr && actor.body != nullptr) {
        if (ActorCore* core = api::sceneObjectLowLevelActor(made->getCore())) {
            core->excludedFromPaging = true;
        }
    }
    return made;
}

// The copy's flags become the source's, bit by bit through the shape's setter (the mirrored shapes' bit
// stays set).
void mirrorManagerTakeFlags(PhysicsShape& shape, uint32_t flags) {
    // The source does not carry the mirrored bit itself, so taking its flags as they are would
    // clear the bit on the first refresh.
    const uint32_t wanted = flags | kMirrorShapeFlagMirrored;
    const uint32_t present = shape.readFlag(~kShapeFlagSecondWord) | shape.readFlag(kShapeFlagSecondWord);
    // Visits all 32 bits and ends when the set bit is shifted out and leaves 0. Leaving the
    // mirrored bit aside, wanted 0101 and present 0110 differ in 0011: bit 1 is switched on, bit 2
    // off, and the setter is not called for the rest.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (((wanted ^ present) & bit) != 0) {
            shape.setFlag(bit, (wanted & bit) != 0);
        }
    }
}

// Each change bit guards one setter, so a setting that was not marked is not touched even if the
// copy differs from the source in it.
void mirrorManagerRefreshShape(PhysicsShape& shape, uint32_t changes, const MirrorShapeDescriptor& source) {
    if ((changes & kMirrorChangeShapeFlags) != 0) {
        mirrorManagerTakeFlags(shape, source.shapeFlags);
    }
    if ((changes & kMirrorChangeShapeGroup) != 0) {
        shape.setGroup(source.collisionGroup);
    }
    if ((changes & kMirrorChangeGroupsMask) != 0) {
        shape.setFilterMask(source.groupsMask);
    }
    if ((changes & kMirrorChangeMaterial) != 0) {
        shape.setMaterialIndex(source.materialIndex);
    }
    if ((changes & kMirrorChangeSkinWidth) != 0) {
        shape.setContactTolerance(source.skinWidth);
    }
    if ((changes & kMirrorChangeLocalPose) != 0) {
        shape.setLocalPose(source.localPose);
    }
    // The shape is cast down to its class by the source's kind, so the two must agree first. The
    // comparison relies on public shape types and mirror kinds having the same numbers, as
    // SceneMirrorShape::type() does.
    if ((changes & kMirrorChangeDimensions) == 0 || static_cast<uint32_t>(shape.getType()) != source.kind) {
        return;
    }
    switch (source.kind) {
    case kMirrorShapeSphere:
        static_cast<PhysicsSphereShape&>(shape).setRadius(source.radius);
        break;
    case kMirrorShapeBox:
        static_cast<PhysicsBoxShape&>(shape).setDimensions(source.dimensions);
        break;
    case kMirrorShapeCapsule:
        // Radius and height are set in one call, so the capsule does not pass through a state with
        // one new and one old value.
        static_cast<PhysicsCapsuleShape&>(shape).setDimensions(source.radius, source.height);
        break;
    default:
        break;
    }
}

} // namespace

// The mirror's handle on a copy with a single shape. The client's createShape makes owning
// handles, as a source without a body has no mirror actor to release the copy.
// CompartmentMirrorActor makes handles that do not own and releases the copy itself, so each copy
// has one releaser.
class CompartmentMirrorShape final : public MirrorClientShape {
public:
    // owned: the shape is the only one of its copy and releases it.
    CompartmentMirrorShape(uint32_t type, api::ActorObject* copy, bool owned)
        : m_type(type), m_copy(copy), m_owned(owned) {}
    uint32_t type() const override { return m_type; }
    bool hasBody() const override { return false; }
    // The source's changed values reach the copy's shape.
    void refresh(uint32_t changes, const MirrorShapeDescriptor& source) override {
        // A copy is created with exactly one shape, hence index 0 below. A missing copy or shape
        // makes the refresh do nothing.
        PhysicsShape* const* shapes = m_copy != nullptr ? m_copy->getShapes() : nullptr;
        if (shapes == nullptr || m_copy->getShapeCount() == 0) {
            return;
        }
        mirrorManagerRefreshShape(*shapes[0], changes, source);
    }
    void release() override {
        if (m_owned) {
            // The scope must be open before the release starts. A cloth called back from inside it
            // reaches releaseClothMirror, which would otherwise look up this half-released object
            // and give back a use of it.
            CopyReleaseScope scope;
            api::releaseActorObject(m_copy);
        }
        // The handle deletes itself, so the pointer is dead for the caller once release() returns.
        sdkDelete(this);
    }
    // The scene core shape of the copy, which the compartment's cloths collide with.
    ShapeCore* copyCore() const {
        PhysicsShape* const* shapes = m_copy != nullptr ? m_copy->getShapes() : nullptr;
        if (shapes == nullptr || m_copy->getShapeCount() == 0) {
            return nullptr;
        }
        return api::sceneObjectLowLevelShape(shapes[0]->getCoreCopy());
    }
    api::ActorObject* copyActor() const { return m_copy; }

private:
    uint32_t m_type;
    api::ActorObject* m_copy;
    bool m_owned;
};

// The copy of a source that has a body. It starts out empty, because an actor is created together
// with its shape: the body descriptor is kept until the first createShape and the copy is made
// then.
class CompartmentMirrorActor final : public MirrorClientActor {
public:
    CompartmentMirrorActor(SceneCompartment* compartment, const MirrorBodyDescriptor& body)
        : m_compartment(compartment), m_body(body) {}
    // The copy is made with its one shape; a further shape is refused.
    MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) override {
        if (m_copy != nullptr || descriptor.kind == kMirrorShapeCompound) {
            return nullptr;
        }
        Matrix3x4 pose;
        // Of the stored body descriptor only the orientation and position are used; they are where
        // the copy starts.
        pose.rotation.fromQuaternion(m_body.orientation);
        pose.translation = m_body.position;
        m_copy = mirrorManagerMakeCopy(*m_compartment, descriptor, pose, descriptor.localPose,
                                       descriptor.kind != kMirrorShapePlane);
        // If the handle cannot be made, the copy still belongs to this actor through m_copy and
        // goes with release().
        return m_copy != nullptr
                   ? sdkNew<CompartmentMirrorShape>(kPhysicsTagMirrorAdapter, descriptor.kind, m_copy, false)
                   : nullptr;
    }
    // The copy's body is kinematic: it is moved to the pose over the compartment's coming step, so that the
    // compartment's bodies touching it meet its velocity (a ball on a rising copy is lifted, a box on a
    // sliding one is carried by friction) instead of a copy that jumps under them.
    void setPose(const Vector3& position, const Quaternion& orientation) override {
        setKinematicTarget(position, orientation);
    }
    void setKinematicTarget(const Vector3& position, const Quaternion& orientation) override {
        // Before the first shape there is no copy to move, and the pose is dropped instead of
        // remembered.
        if (m_copy != nullptr) {
            Matrix3x4 pose;
            pose.rotation.fromQuaternion(orientation);
            pose.translation = position;
            m_copy->moveToPose(pose);
        }
    }
    void setWakeCounter(float) override {}
    void release() override {
        CopyReleaseScope scope;
        api::releaseActorObject(m_copy);
        sdkDelete(this);
    }

private:
    SceneCompartment* m_compartment;
    MirrorBodyDescriptor m_body;
    api::ActorObject* m_copy = nullptr;
};

// A cell a cloth reported, waiting for the step thread.
struct ClothCellReport {
    // Not owned. forgetCloth takes out the waiting reports of a cloth that goes away, so that the
    // step thread does not meet a dead pointer here.
    CoreCloth* cloth;
    MinMaxBox box;
    // 1 for a cell the cloth gained, 0 for one it lost.
    uint32_t added;
};

// One object in two roles: towards the mirror it is the client that creates copies, towards the
// compartment's cloths it is the interface they acquire copies and report cells through. The
// searching is left to the manager, and this object tells it which compartment is meant.
class CompartmentMirrorClient final : public MirrorClient, public ClothCompartmentMirror {
public:
    CompartmentMirrorClient(SceneCompartment* compartment, CompartmentMirrorManager* manager)
        : m_compartment(compartment), m_manager(manager) {}

    bool isCloth() const { return m_compartment->getType() == kCompartmentTypeCloth; }
    ClothArray<ClothCellReport>& clothReports() { return m_clothReports; }

    // ---- the compartment's cloths ----
    ShapeCore* acquireMirror(CoreCloth*, ShapeCore* shape) override {
        // The cloth itself is not passed on: uses are kept per compartment and shape, not per
        // cloth.
        return m_manager->acquireClothMirror(this, shape);
    }
    ShapeCore* findMirror(CoreCloth*, ShapeCore* shape) override {
        return m_manager->findClothMirror(this, shape);
    }
    void releaseMirror(CoreCloth*, ShapeCore* shape) override { m_manager->releaseClothMirror(this, shape); }
    // Called at the end of the compartment's step on its worker, or by a core's attachment under the
    // write lock: only this compartment's cloths append here, one at a time, while the step thread waits.
    void reportCells(CoreCloth* cloth, const MinMaxBox* removed, uint32_t removedCount,
                     const MinMaxBox* added, uint32_t addedCount) override {
        bool lost = false;
        // Removals are queued before additions and taken in that order, so a cell named in both
        // lists is present afterwards.
        for (uint32_t i = 0; removed != nullptr && i < removedCount; ++i) {
            lost |= !m_clothReports.pushBack(ClothCellReport{cloth, removed[i], 0});
        }
        for (uint32_t i = 0; added != nullptr && i < addedCount; ++i) {
            lost |= !m_clothReports.pushBack(ClothCellReport{cloth, added[i], 1});
        }
        // A failed append does not stop the loops; the reports that fit are kept, and the whole
        // batch raises one error at most.
        if (lost) {
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "no memory for a cloth's paging cells");
        }
    }

    SceneCompartment* compartment() const { return m_compartment; }
    // Needs a compartment with a stepper. clientOfGrid rules out cloth clients before it asks for
    // the grid.
    PagingGrid* grid() const { return m_compartment->getStepper()->getPagingGrid(); }
    uint32_t kind() const override { return m_compartment->getSceneKind(); }
    uint32_t flagByte() const override { return 0; }
    // A shape of a source without a body: its pose is in the descriptor.
    MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) override {
        const Matrix3x4 identity = Matrix3x4().initOptionalIdentity(1);
        // The source has no body, so the pose in the descriptor is the world pose. It places the
        // copy's actor, and the shape sits at the actor's origin.
        api::ActorObject* copy = mirrorManagerMakeCopy(*m_compartment, descriptor, descriptor.localPose,
                                                       identity, descriptor.kind != kMirrorShapePlane);
        return copy != nullptr
                   ? sdkNew<CompartmentMirrorShape>(kPhysicsTagMirrorAdapter, descriptor.kind, copy, true)
                   : nullptr;
    }
    void* buildMesh(const Vector3*, uint32_t, const MinMaxBox&, MirrorRegion*, const MinMaxBox*,
                    MirrorRegionCallback*, uint32_t) override {
        return nullptr;
    }
    void releaseMesh(void*) override {}
    MirrorClientActor* createActor(const MirrorBodyDescriptor& body) override {
        return sdkNew<CompartmentMirrorActor>(kPhysicsTagMirrorAdapter, m_compartment, body);
    }
    // The scene's coming step, which the copies look ahead by: a moving source is where its velocity takes
    // it at the step's end, and its copy gets there over the compartment's step.
    float stepLength() const override {
        const SdkScene* scene = m_compartment->getScene();
        // This must equal the step the source divides by in comingStep(). A way of 0.5 in 0.02 is
        // reported as 25, and only 25 * 0.02 leads back to 0.5; another step length would put the
        // copy short of its target or past it.
        return scene->getSubStepSize() * static_cast<float>(scene->getSubStepCount());
    }

private:
    SceneCompartment* m_compartment;
    CompartmentMirrorManager* m_manager;
    ClothArray<ClothCellReport> m_clothReports;
};

namespace {

ShapeCore* mirrorManagerCopyCore(MirrorClientShape* object) {
    // The downcast holds because both createShape methods make handles of this one class. Null is
    // passed through, so a failed lookup turns into a null core.
    return object != nullptr ? static_cast<CompartmentMirrorShape*>(object)->copyCore() : nullptr;
}

} // namespace

// A paging cell of a client (of one of its cloths in a cloth compartment) and the source shapes it holds a
// use of the copy of.
struct CompartmentMirrorCell {
    // Client, cloth and the box's minimum corner together identify a cell in findCell, so they are
    // set before the cell joins the list. A null cloth marks a cell of a compartment's paging
    // grid.
    CompartmentMirrorClient* client = nullptr;
    CoreCloth* cloth = nullptr;
    MinMaxBox box{};
    // Holds source adapters, not copies; the copy is looked up through the mirror when needed.
    // Each entry stands for exactly one use taken, and an adapter is listed at most once.
    PointerArray shapes;
};

// ---- the manager ----

CompartmentMirrorManager::CompartmentMirrorManager() = default;

CompartmentMirrorManager::~CompartmentMirrorManager() {
    // Running this after an explicit teardown is fine, since that leaves the lists empty and the
    // source null.
    teardown();
}

void CompartmentMirrorManager::attachScene(SdkScene* scene) {
    m_scene = scene;
    // The source adapter is made at the first attachment that names a scene. Until then m_source
    // is null and fillCell leaves cells empty.
    if (m_source == nullptr && scene != nullptr) {
        m_source = sdkNew<SceneMirrorSource>(kPhysicsTagMirrorAdapter, scene, this);
    }
    m_mirror.setSourceScene(m_source);
}

void CompartmentMirrorManager::onCompartmentCreated(SceneCompartment* compartment) {
    if (compartment == nullptr) {
        return;
    }
    // A cloth compartment's copies are actors on an object core of its own scene core, made here; the
    // compartment list destroys it with the compartment.
    if (compartment->getType() == kCompartmentTypeCloth && compartment->getObjectCore() == nullptr &&
        m_scene != nullptr && compartment->getLowLevelScene() != nullptr) {
        api::SceneObjectCore* core = api::createSceneObjectCore(m_scene, compartment->getLowLevelScene());
        // A failed creation stores null, and the test for an object core below then keeps the
        // compartment from becoming a client.
        compartment->setObjectCore(core);
        if (core != nullptr) {
            core->setCompartmentIdentity(compartment);
        }
    }
    const int32_t type = compartment->getType();
    // Copies are created on an object core, so a compartment without one cannot take any.
    // Compartments of other types are not mirrored into.
    if ((type != kCompartmentTypeActors && type != kCompartmentTypeCloth) ||
        compartment->getObjectCore() == nullptr) {
        return;
    }
    auto* client = sdkNew<CompartmentMirrorClient>(kPhysicsTagMirrorAdapter, compartment, this);
    // A client that could not be listed is dropped. Its compartment then goes without copies:
    // clientOfGrid and clothMirrorOf find nothing for it, and its cells are ignored.
    if (client != nullptr && !m_clients.pushBack(client)) {
        sdkDelete(client);
    }
}

ClothCompartmentMirror* CompartmentMirrorManager::clothMirrorOf(const SceneCompartment* compartment) const {
    for (uint32_t i = 0; compartment != nullptr && i < m_clients.size(); ++i) {
        auto* client = static_cast<CompartmentMirrorClient*>(m_clients.at(i));
        if (client->compartment() == compartment && client->isCloth()) {
            // The answer is the client object itself, which lives until teardown; a holder must
            // not use it beyond that.
            return client;
        }
    }
    return nullptr;
}

SceneMirrorActor* CompartmentMirrorManager::findActor(const PhysicsActor* actor, uint32_t* index) const {
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(i));
        // Only addresses are compared and the actor is not read, so the search also serves an
        // actor that is on its way out.
        if (entry->publicActor() == actor) {
            if (index != nullptr) {
                *index = i;
            }
            return entry;
        }
    }
    return nullptr;
}

SceneMirrorActor* CompartmentMirrorManager::actorOf(PhysicsActor* actor) {
    if (SceneMirrorActor* existing = findActor(actor, nullptr)) {
        return existing;
    }
    auto* made = sdkNew<SceneMirrorActor>(kPhysicsTagMirrorAdapter, actor);
    // The list is the owner. An adapter it cannot take is deleted at once, and the caller sees
    // null as if none had been made.
    if (made != nullptr && !m_actors.pushBack(made)) {
        sdkDelete(made);
        return nullptr;
    }
    return made;
}

// Adapters come into being only through this method, so its check on the actor decides what can be
// a source at all. Shapes of a compartment's actors are turned away, which stops copies from being
// copied again.
SceneMirrorShape* CompartmentMirrorManager::sourceShapeOf(PhysicsShape* shape) {
    PhysicsActor* actor = shape != nullptr ? shape->getActor() : nullptr;
    if (!mirrorManagerIsPrimaryActor(actor)) {
        return nullptr;
    }
    SceneMirrorActor* entry = actorOf(actor);
    return entry != nullptr ? entry->adapterOf(shape) : nullptr;
}

CompartmentMirrorClient* CompartmentMirrorManager::clientOfGrid(const PagingGrid* grid) const {
    for (uint32_t i = 0; grid != nullptr && i < m_clients.size(); ++i) {
        auto* client = static_cast<CompartmentMirrorClient*>(m_clients.at(i));
        // The cloth test has to come first, because grid() goes through the compartment's stepper.
        if (!client->isCloth() && client->grid() == grid) {
            return client;
        }
    }
    return nullptr;
}

CompartmentMirrorCell* CompartmentMirrorManager::findCell(const CompartmentMirrorClient* client,
                                                          const CoreCloth* cloth, const MinMaxBox& box,
                                                          uint32_t* index) const {
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        auto* cell = static_cast<CompartmentMirrorCell*>(m_cells.at(i));
        if (cell->client == client && cell->cloth == cloth && mirrorManagerSameCorner(cell->box, box)) {
            if (index != nullptr) {
                *index = i;
            }
            return cell;
        }
    }
    return nullptr;
}

// Adds what is missing and removes nothing, so it can run on the same cell every step. A shape
// that has moved out of the box keeps its use until the cell is emptied; one that has moved in is
// picked up by the next run.
void CompartmentMirrorManager::fillCell(CompartmentMirrorCell& cell) {
    if (m_source == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < m_scene->getActorCount(); ++i) {
        PhysicsActor* actor = m_scene->getActor(i);
        if (!mirrorManagerIsPrimaryActor(actor) || actor->getShapes() == nullptr) {
            continue;
        }
        for (uint32_t s = 0; s < actor->getShapeCount(); ++s) {
            MinMaxBox bounds;
            actor->getShapes()[s]->getWorldBounds(bounds);
            if (!MinMaxBox::overlaps(bounds, cell.box)) {
                continue;
            }
            SceneMirrorShape* source = sourceShapeOf(actor->getShapes()[s]);
            bool held = false;
            for (uint32_t h = 0; source != nullptr && h < cell.shapes.size() && !held; ++h) {
                // A shape already listed must not be acquired again: emptyCellAt gives back one
                // use per entry, so a second use taken on a later step would keep the copy alive
                // for good.
                held = cell.shapes.at(h) == source;
            }
            if (source == nullptr || held) {
                continue;
            }
            MirrorClientShape* copy = m_mirror.acquireClientObject(cell.client, source);
            if (copy == nullptr) {
                continue;
            }
            // A use that cannot be written down is given back right away, since emptyCellAt would
            // not know of it. The shape is tried again at the next fill.
            if (!cell.shapes.pushBack(source)) {
                m_mirror.releaseClientObject(copy);
            } else if (cell.cloth != nullptr) {
                cell.cloth->addNearbyShape(mirrorManagerCopyCore(copy));
            }
        }
    }
}

bool CompartmentMirrorManager::clothHoldsElsewhere(const CompartmentMirrorCell& cell,
                                                   const SceneMirrorShape* source) const {
    for (uint32_t c = 0; c < m_cells.size(); ++c) {
        const auto* other = static_cast<const CompartmentMirrorCell*>(m_cells.at(c));
        // Only other cells of the same cloth in the same compartment matter. If a shape spans
        // cells A and B of a cloth, emptying A finds it in B and the cloth keeps it; emptying B
        // later finds no holder.
        if (other == &cell || other->cloth != cell.cloth || other->client != cell.client) {
            continue;
        }
        for (uint32_t h = 0; h < other->shapes.size(); ++h) {
            if (other->shapes.at(h) == source) {
                return true;
            }
        }
    }
    return false;
}

// Undoes fillCell and deletes the cell. With tellCloth false, as in teardown, the cloths are not
// called and only the uses are given back.
void CompartmentMirrorManager::emptyCellAt(uint32_t index, bool tellCloth) {
    auto* cell = static_cast<CompartmentMirrorCell*>(m_cells.at(index));
    for (uint32_t i = 0; i < cell->shapes.size(); ++i) {
        auto* source = static_cast<SceneMirrorShape*>(cell->shapes.at(i));
        // The lookup takes no use of its own, so the release below returns the one fillCell took.
        // Nothing is found if the copy is already gone, and then there is nothing to give back.
        if (MirrorClientShape* object = m_mirror.findClientObject(cell->client, source)) {
            // The cloth keeps colliding with a copy that another of its cells still holds.
            if (tellCloth && cell->cloth != nullptr && !clothHoldsElsewhere(*cell, source)) {
                // The cloth has to be told before the release, which may destroy the very core
                // that is passed here.
                cell->cloth->removeNearbyShape(mirrorManagerCopyCore(object));
            }
            m_mirror.releaseClientObject(object);
        }
    }
    // The last cell moves into this index. A loop that empties several cells must therefore run
    // from the end, as forgetCloth and teardown do.
    m_cells.removeSwapLast(cell, nullptr);
    cell->shapes.release();
    sdkDelete(cell);
}

uintptr_t CompartmentMirrorManager::addCellNow(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) {
    addCell(grid, box, userWord);
    // No handle is given out; a cell is found again by its grid and box when it is removed.
    return 0;
}

void CompartmentMirrorManager::addCell(PagingGrid* grid, const MinMaxBox& box, uint32_t) {
    CompartmentMirrorClient* client = clientOfGrid(grid);
    // A grid without a client is ignored, and so is a cell already known. Cells are not counted:
    // after two additions of the same box, one removal empties it.
    if (client == nullptr || findCell(client, nullptr, box, nullptr) != nullptr) {
        return;
    }
    auto* cell = sdkNew<CompartmentMirrorCell>(kPhysicsTagMirrorCell);
    if (cell == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirrored paging cell");
        return;
    }
    cell->client = client;
    cell->box = box;
    if (!m_cells.pushBack(cell)) {
        sdkDelete(cell);
        return;
    }
    // Filled at once, so the copies are there without waiting for preStep to refill the cells.
    fillCell(*cell);
}

void CompartmentMirrorManager::removeCell(PagingGrid* grid, const MinMaxBox& box) {
    uint32_t index = 0;
    // An unknown grid gives a null client, which matches no cell because every listed cell has
    // one. Such a removal, like that of an unknown box, does nothing.
    if (findCell(clientOfGrid(grid), nullptr, box, &index) != nullptr) {
        emptyCellAt(index, true);
    }
}

void CompartmentMirrorManager::addClothCell(CompartmentMirrorClient* client, CoreCloth* cloth,
                                            const MinMaxBox& box) {
    // The cloth is part of the key, so two cloths reporting the same box have a cell each and hold
    // separate uses of the copies inside it.
    if (findCell(client, cloth, box, nullptr) != nullptr) {
        return;
    }
    auto* cell = sdkNew<CompartmentMirrorCell>(kPhysicsTagMirrorCell);
    if (cell == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a cloth's mirrored paging cell");
        return;
    }
    cell->client = client;
    cell->cloth = cloth;
    cell->box = box;
    if (!m_cells.pushBack(cell)) {
        sdkDelete(cell);
        return;
    }
    fillCell(*cell);
}

void CompartmentMirrorManager::removeClothCell(CompartmentMirrorClient* client, CoreCloth* cloth,
                                               const MinMaxBox& box) {
    uint32_t index = 0;
    if (findCell(client, cloth, box, &index) != nullptr) {
        emptyCellAt(index, true);
    }
}

// Turns the waiting reports of all clients into cells. The order within a client is kept, because
// a removal followed by an addition of the same box must end with the cell present.
void CompartmentMirrorManager::takeClothReports() {
    for (uint32_t c = 0; c < m_clients.size(); ++c) {
        auto* client = static_cast<CompartmentMirrorClient*>(m_clients.at(c));
        ClothArray<ClothCellReport>& reports = client->clothReports();
        for (uint32_t i = 0; i < reports.size(); ++i) {
            // This refers into the array being walked, so nothing called from the loop may append
            // to the same client's reports.
            const ClothCellReport& report = reports[i];
            if (report.added != 0) {
                addClothCell(client, report.cloth, report.box);
            } else {
                removeClothCell(client, report.cloth, report.box);
            }
        }
        reports.clear();
    }
}

void CompartmentMirrorManager::forgetCloth(CoreCloth* cloth) {
    // Cells of the paging grids carry a null cloth, so going on with null would match and empty
    // all of them.
    if (cloth == nullptr) {
        return;
    }
    for (uint32_t c = 0; c < m_clients.size(); ++c) {
        ClothArray<ClothCellReport>& reports =
            static_cast<CompartmentMirrorClient*>(m_clients.at(c))->clothReports();
        // Packs the array in place, which works because kept is never ahead of i. Forgetting A in
        // the reports A, B, A, C moves B and C to the front and leaves two.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < reports.size(); ++i) {
            if (reports[i].cloth != cloth) {
                reports[kept++] = reports[i];
            }
        }
        reports.resize(kept);
    }
    // Runs from the end because emptyCellAt fills the gap with the last cell, which has then been
    // looked at already. The cloth is still called here to let go of its nearby shapes, so it must
    // be alive.
    for (uint32_t i = m_cells.size(); i-- != 0;) {
        if (static_cast<CompartmentMirrorCell*>(m_cells.at(i))->cloth == cloth) {
            emptyCellAt(i, true);
        }
    }
}

uint32_t CompartmentMirrorManager::clothCellCount(const CoreCloth* cloth) const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        count += static_cast<const CompartmentMirrorCell*>(m_cells.at(i))->cloth == cloth ? 1u : 0u;
    }
    return count;
}

// A pure lookup: it makes no adapter and takes no use. Null means that the shape is not known, the
// compartment has no client, or no copy exists there at the moment.
PhysicsActor* CompartmentMirrorManager::copyOf(PhysicsShape* shape, const SceneCompartment* compartment) {
    SceneMirrorActor* entry = shape != nullptr ? findActor(shape->getActor(), nullptr) : nullptr;
    SceneMirrorShape* source = entry != nullptr ? entry->find(shape, nullptr) : nullptr;
    for (uint32_t i = 0; source != nullptr && i < m_clients.size(); ++i) {
        auto* client = static_cast<CompartmentMirrorClient*>(m_clients.at(i));
        if (client->compartment() == compartment) {
            auto* object = static_cast<CompartmentMirrorShape*>(m_mirror.findClientObject(client, source));
            return object != nullptr ? object->copyActor() : nullptr;
        }
    }
    return nullptr;
}

// Finds the primary shape a scene core shape belongs to by walking all primary shapes, and makes
// its adapter if needed. A shape of a compartment is not found, which is how the callers below
// recognise one.
SceneMirrorShape* CompartmentMirrorManager::sourceOfCore(const ShapeCore* shape) {
    for (uint32_t i = 0; shape != nullptr && m_scene != nullptr && i < m_scene->getActorCount(); ++i) {
        PhysicsActor* actor = m_scene->getActor(i);
        if (!mirrorManagerIsPrimaryActor(actor) || actor->getShapes() == nullptr) {
            continue;
        }
        for (uint32_t s = 0; s < actor->getShapeCount(); ++s) {
            PhysicsShape* candidate = actor->getShapes()[s];
            if (api::sceneObjectLowLevelShape(candidate->getCoreCopy()) == shape) {
                return sourceShapeOf(candidate);
            }
        }
    }
    return nullptr;
}

// A hold of a compartment's cloth on a primary shape holds a use of the shape's copy, which is what the
// cloth then holds.
ShapeCore* CompartmentMirrorManager::acquireClothMirror(CompartmentMirrorClient* client, ShapeCore* shape) {
    SceneMirrorShape* source = sourceOfCore(shape);
    if (source == nullptr) {
        // A shape of the compartment's own scene core (a copy among them) is held as it is.
        return shape != nullptr && shape->scene == client->compartment()->getLowLevelScene() ? shape
                                                                                             : nullptr;
    }
    // This use is separate from those the cells hold, and releaseClothMirror gives it back. If no
    // copy can be made, the cloth gets null.
    return mirrorManagerCopyCore(m_mirror.acquireClientObject(client, source));
}

ShapeCore* CompartmentMirrorManager::findClothMirror(CompartmentMirrorClient* client, ShapeCore* shape) {
    SceneMirrorShape* source = sourceOfCore(shape);
    if (source == nullptr) {
        return shape != nullptr && shape->scene == client->compartment()->getLowLevelScene() ? shape
                                                                                             : nullptr;
    }
    // Unlike acquireClothMirror this takes no use, so the caller has nothing to give back for it.
    return mirrorManagerCopyCore(m_mirror.findClientObject(client, source));
}

// The cloth names the copy it held; the use is given back on the copy's source.
void CompartmentMirrorManager::releaseClothMirror(CompartmentMirrorClient* client, ShapeCore* shape) {
    if (t_copyReleaseDepth != 0) {
        return;
    }
    // A copy has no link back to its source, so every known adapter is tried until one has its
    // copy in this client on the given core. A compartment's own shape, which acquireClothMirror
    // hands out without taking a use, matches none and nothing is released.
    for (uint32_t a = 0; shape != nullptr && a < m_actors.size(); ++a) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(a));
        for (uint32_t s = 0; s < entry->adapterCount(); ++s) {
            MirrorClientShape* object = m_mirror.findClientObject(client, entry->adapterAt(s));
            if (object != nullptr && mirrorManagerCopyCore(object) == shape) {
                m_mirror.releaseClientObject(object);
                return;
            }
        }
    }
}

void CompartmentMirrorManager::dropSourceShape(SceneMirrorShape* shape) {
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        auto* cell = static_cast<CompartmentMirrorCell*>(m_cells.at(i));
        bool held = false;
        for (uint32_t h = 0; h < cell->shapes.size() && !held; ++h) {
            held = cell->shapes.at(h) == shape;
        }
        if (held && cell->cloth != nullptr) {
            // The cloth is told while the copy can still be found. Unlike in emptyCellAt there is
            // no check for its other cells, because all of them lose the shape in this loop.
            cell->cloth->removeNearbyShape(
                mirrorManagerCopyCore(m_mirror.findClientObject(cell->client, shape)));
        }
        cell->shapes.removeSwapLast(shape, nullptr);
    }
    // The cells have dropped their entries without giving back uses one by one. This call deals
    // with the shape's client objects together, and it comes last because the loop above still
    // looks them up.
    m_mirror.releaseClientObjectsOfMeshes(shape);
}

void CompartmentMirrorManager::forgetActor(PhysicsActor* actor) {
    uint32_t index = 0;
    SceneMirrorActor* entry = findActor(actor, &index);
    if (entry == nullptr) {
        return;
    }
    // dropSourceShape leaves the adapters in the list, so the count stays put during the loop.
    // They are deleted with the entry at the end, once cells and mirror no longer refer to them.
    for (uint32_t i = 0; i < entry->adapterCount(); ++i) {
        dropSourceShape(entry->adapterAt(i));
    }
    if (entry->mirrorRecord() != nullptr) {
        m_mirror.onSourceActorRemoved(entry);
    }
    m_actors.removeSwapLast(entry, nullptr);
    sdkDelete(entry);
}

void CompartmentMirrorManager::forgetShape(PhysicsShape* shape) {
    for (uint32_t a = 0; a < m_actors.size(); ++a) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(a));
        uint32_t index = 0;
        // The owner is found by searching the adapters and not by asking the shape for its actor,
        // so it does not matter whether the shape is still attached.
        if (SceneMirrorShape* adapter = entry->find(shape, &index)) {
            dropSourceShape(adapter);
            // The mirror is told only if it keeps a record of the actor, and before the adapter is
            // deleted, since it is handed the adapter itself.
            if (entry->mirrorRecord() != nullptr) {
                m_mirror.onSourceShapeReleased(adapter);
            }
            entry->removeAt(index);
            sdkDelete(adapter);
            return;
        }
    }
}

// ---- the passes of a step ----

void CompartmentMirrorManager::markChanged(const PhysicsActor* actor, uint32_t bits) {
    // An actor without an entry has not been mirrored, so there is no copy to bring up to date.
    // The bits are kept per actor, not per shape: a change to one shape refreshes the copies of
    // all the actor's shapes at the next preStep.
    SceneMirrorActor* entry = findActor(actor, nullptr);
    markMirrorChanged(entry != nullptr ? &entry->changes() : nullptr, bits);
}

// The order matters. Existing copies are refreshed first, then the cloths' cells are brought up to
// date, then all cells are filled, and the mirror's own pass comes last so that it also covers
// copies made just now.
void CompartmentMirrorManager::preStep() {
    // The copies take what their sources' setters changed, with the bits as the mirror reads them.
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(i));
        if (entry->changes().changeMask != 0) {
            m_mirror.refreshClientObjectsOfActor(entry, entry->changes().changeMask);
            // Cleared once the copies have taken the changes; otherwise the same values would be
            // set again on every step.
            entry->changes().changeMask = 0;
        }
    }
    takeClothReports();
    // Every cell is filled again each step, since primary shapes may have moved into it or been
    // created since the last one. A cell just added by a report simply finds its shapes already
    // held.
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        fillCell(*static_cast<CompartmentMirrorCell*>(m_cells.at(i)));
    }
    m_mirror.beforeStep();
    m_inStep = 1;
}

void CompartmentMirrorManager::postStepSync() {
    m_mirror.afterStep();
}

void CompartmentMirrorManager::dropUnreferenced() {
    for (uint32_t i = 0; i < m_clients.size(); ++i) {
        m_mirror.releaseSpareMeshes(static_cast<CompartmentMirrorClient*>(m_clients.at(i)));
    }
}

void CompartmentMirrorManager::applyBoundsChanges() {
    m_mirror.updateBoundsProxies();
    m_boundsChanged.clear();
}

void CompartmentMirrorManager::processQueuedCells() {
    // Cells that cloths reported since preStep are taken here too, so their copies need not wait
    // for the next step.
    takeClothReports();
    m_mirror.processPendingNotifications();
}

// Takes things down in the order of their dependence: cells give back their uses, the mirror drops
// the copies, and only then do the source adapters, the clients and the source itself go. Deleting
// an adapter or client earlier would leave cells or mirror with dead pointers.
void CompartmentMirrorManager::teardown() {
    while (m_cells.size() != 0) {
        emptyCellAt(m_cells.size() - 1, false);
    }
    for (uint32_t i = 0; i < m_clients.size(); ++i) {
        // Reports still waiting are thrown away unread, as no cell is left for them to change.
        static_cast<CompartmentMirrorClient*>(m_clients.at(i))->clothReports().release();
    }
    // Copies can outlive the cells, because cloths hold uses of their own through
    // acquireClothMirror. This ends those as well.
    m_mirror.releaseAllClientObjects();
    m_mirror.clear();
    while (m_actors.size() != 0) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(m_actors.size() - 1));
        // The entry leaves the list before the mirror is told of it and before it is deleted, so
        // the list does not hold a dying adapter at any point.
        m_actors.popBack();
        if (entry->mirrorRecord() != nullptr) {
            m_mirror.onSourceActorRemoved(entry);
        }
        sdkDelete(entry);
    }
    while (m_clients.size() != 0) {
        sdkDelete(static_cast<CompartmentMirrorClient*>(m_clients.at(m_clients.size() - 1)));
        m_clients.popBack();
    }
    // The mirror lets go of the source before it is deleted. With m_source null afterwards, a
    // later attachScene makes a new one.
    m_mirror.setSourceScene(nullptr);
    sdkDelete(m_source);
    m_source = nullptr;
    m_cells.release();
    m_actors.release();
    m_clients.release();
    m_boundsChanged.release();
    m_inStep = 0;
}

} // namespace vireo::physicssdk
