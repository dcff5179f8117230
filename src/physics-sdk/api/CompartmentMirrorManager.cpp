/*
 * Keeps copies of the primary scene's shapes inside actor compartments, so that compartment bodies
 * can meet them. Adapters present the scene's actors and shapes to the mirror as its source, and a
 * client per compartment builds the copies the mirror asks for. Paging cells drive it: an added
 * cell acquires a copy of each primary shape overlapping its box, and a removed cell gives those
 * uses back. Before a step, changed source values are passed on, the cells are filled again and
 * the mirror runs its own pass; after the step it is synchronised. Adapters are shared by address
 * between cells, mirror and manager, so a source has to be dropped from all of them before its
 * adapter is deleted.
 */
#include "physics-sdk/api/CompartmentMirrorManager.h"

#include "physics-sdk/api/ActorCore.h"
#include "physics-sdk/api/ActorDescriptors.h"
#include "physics-sdk/api/ActorObject.h"
#include "physics-sdk/api/Compartment.h"
#include "physics-sdk/api/HeightfieldShapeObject.h"
#include "physics-sdk/api/MeshShapes.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/SceneExtension.h"
#include "physics-sdk/api/SceneObjectCore.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/ActorCore.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// Allocates under the given memory tag and constructs in place. Returns null when the allocation
// fails, without running the constructor, so callers test the result.
template <typename T, typename... Args> T* mirrorManagerNew(int32_t tag, Args&&... args) {
    void* memory = physicsAllocate(sizeof(T), tag);
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

// Counterpart of mirrorManagerNew: runs the destructor, then frees the block. Call it with the
// concrete type that was allocated, as the callers do by casting list entries back first. Null is
// accepted.
template <typename T> void mirrorManagerDelete(T* object) {
    if (object != nullptr) {
        object->~T();
        physicsFree(object);
    }
}

// An actor that belongs to a compartment is no source; this keeps compartment actors from being
// mirrored in their turn.
bool mirrorManagerIsPrimaryActor(PhysicsActor* actor) {
    return actor != nullptr && static_cast<api::ActorObject*>(actor)->getCompartment() == nullptr;
}

// Cells are recognised by their minimum corner alone, compared exactly. The box given on removal
// must therefore carry the same minimum values as the one given on adding; a recomputed corner
// that differs in the last bit would not match.
bool mirrorManagerSameCorner(const MinMaxBox& a, const MinMaxBox& b) {
    return a.minimum.x == b.minimum.x && a.minimum.y == b.minimum.y && a.minimum.z == b.minimum.z;
}

} // namespace

// ---- the primary scene as the mirror's source ----

class SceneMirrorShape final : public MirrorSourceShape {
public:
    // Both pointers are borrowed. The actor adapter owns this object and deletes it in its own
    // destructor, so m_actor stays valid for the adapter's life.
    SceneMirrorShape(PhysicsShape* shape, SceneMirrorActor* actor) : m_shape(shape), m_actor(actor) {}

    PhysicsShape* shape() const { return m_shape; }
    // The public type number is used directly as the mirror's kind number. The two enumerations
    // have to agree, since copies are chosen and refreshed by comparing these values.
    uint32_t type() const override { return static_cast<uint32_t>(m_shape->getType()); }
    uint32_t shapeFlags() const override { return 0; }
    uint32_t mirrorFlags() const override { return 0; }
    uint16_t collisionGroup() const override { return m_shape->getGroup(); }
    // The returned pointer refers to this adapter's own buffer: it is overwritten by the next call
    // and dies with the adapter.
    const uint32_t* groupsMask() const override {
        m_shape->getFilterMask(m_mask);
        return m_mask;
    }
    bool actorQueryEight() const override { return false; }
    // The shared mesh or heightfield data of the mesh kinds (null for the others).
    const void* meshData() const override;
    void getWorldBounds(MinMaxBox& out) const override { m_shape->getWorldBounds(out); }
    // No triangles are handed out. Mesh kinds are copied by sharing their whole mesh data instead,
    // and the client's buildMesh makes nothing.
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
    // Mutable because the const getter above refills it on each call.
    mutable uint32_t m_mask[4] = {0, 0, 0, 0};
};

// Stands for one primary actor and owns the adapters of its shapes, which are made on demand. An
// actor may therefore have fewer adapters than shapes: those that no cell or box query has touched
// are absent.
class SceneMirrorActor final : public MirrorSourceActor {
public:
    explicit SceneMirrorActor(PhysicsActor* actor) : m_actor(actor) {}
    // Adapters are deleted from the back, each pointer being read before its slot is popped. Cells
    // and mirror must have let go of them by now.
    ~SceneMirrorActor() override {
        while (m_shapes.size() != 0) {
            mirrorManagerDelete(static_cast<SceneMirrorShape*>(m_shapes.at(m_shapes.size() - 1)));
            m_shapes.popBack();
        }
        m_shapes.release();
    }

    PhysicsActor* publicActor() const { return m_actor; }
    // Compares addresses without reading the shape. The index is written on a hit only, and may be
    // null when the caller has no use for it.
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
    // Returns the same adapter for the same shape each time. That matters because cells detect a
    // shape they already hold by comparing adapter addresses. Null means that memory ran out.
    SceneMirrorShape* adapterOf(PhysicsShape* shape) {
        if (SceneMirrorShape* existing = find(shape, nullptr)) {
            return existing;
        }
        auto* made = mirrorManagerNew<SceneMirrorShape>(kPhysicsTagMirrorAdapter, shape, this);
        // An adapter the list cannot take would have no owner, so it is deleted at once.
        if (made != nullptr && !m_shapes.pushBack(made)) {
            mirrorManagerDelete(made);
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

    // Counts the adapters made so far, not the shapes of the public actor.
    uint32_t shapeCount() const override { return m_shapes.size(); }
    MirrorSourceShape* shapeAt(uint32_t index) const override { return adapterAt(index); }
    // Also decides in which frame a shape's pose is given; see SceneMirrorShape::getLocalPose.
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
    // A static actor is never asked for a velocity; zero is returned for it. The same holds for
    // the angular velocity below.
    Vector3 linearVelocity() const override {
        Vector3 out{0.0f, 0.0f, 0.0f};
        return m_actor->isDynamic() ? m_actor->getLinearVelocity(out) : out;
    }
    Vector3 angularVelocity() const override {
        Vector3 out{0.0f, 0.0f, 0.0f};
        return m_actor->isDynamic() ? m_actor->getAngularVelocity(out) : out;
    }
    float wakeCounter() const override { return 0.0f; }
    uint32_t bodyFlags() const override { return 0; }
    // The mirror's own bookkeeping for this actor. It is stored here unread; the manager tests it
    // for null to learn whether the mirror has to be told when the actor or a shape goes away.
    MirrorActorRecord* mirrorRecord() const override { return m_record; }
    void setMirrorRecord(MirrorActorRecord* record) override { m_record = record; }
    // What the actor's and its shapes' setters changed since the last step began.
    MirrorRecord& changes() { return m_changes; }

private:
    PhysicsActor* m_actor;
    PointerArray m_shapes;
    MirrorActorRecord* m_record = nullptr;
    MirrorRecord m_changes;
};

MirrorSourceActor* SceneMirrorShape::actor() const {
    return m_actor;
}

// The client relies on this choice. With a body, the copy is an actor at the body's pose with the
// shape at this local pose; without one, this world pose becomes the pose of the copy's actor and
// the shape sits at identity.
void SceneMirrorShape::getLocalPose(Matrix3x4& out) const {
    if (m_actor->hasBody()) {
        m_shape->getLocalPose(out);
    } else {
        m_shape->getWorldPose(out);
    }
}

// Fills the fields of the shape's own kind and leaves the others as they were. A value added here
// also has to be read in mirrorManagerMakeCopy, or the copy will not get it; one that can change
// later belongs in mirrorManagerRefreshShape too.
void SceneMirrorShape::describeKind(MirrorShapeDescriptor& descriptor) const {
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

// Shows the primary scene to the mirror. It owns nothing: scene and manager are borrowed, and the
// adapters it hands out belong to the manager's actor entries.
class SceneMirrorSource final : public MirrorSourceScene {
public:
    SceneMirrorSource(SdkScene* scene, CompartmentMirrorManager* manager)
        : m_scene(scene), m_manager(manager) {}

    uint32_t gatherCount() const override { return m_scene->getActorCount(); }
    // The actor count serves here as well; the shapes themselves are not counted.
    uint32_t shapeCountHigh() const override { return m_scene->getActorCount(); }
    uint32_t shapeCountLow() const override { return 0; }
    // Tests every shape of every primary actor against the box, without a spatial index. It stops
    // once capacity results are written, so a full result may be incomplete. The group filter
    // argument is ignored.
    uint32_t overlapBox(const MinMaxBox& box, uint32_t capacity, MirrorSourceShape** out,
                        const uint32_t*) override {
        uint32_t found = 0;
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
                // Makes the adapter when the shape has none yet, so a query can grow the manager's
                // lists. A shape whose adapter cannot be allocated is left out of the result.
                if (SceneMirrorShape* adapter = m_manager->sourceShapeOf(shapes[s])) {
                    out[found++] = adapter;
                }
            }
        }
        return found;
    }
    // Groups and masks do not hold a shape back from being mirrored. The copy carries its source's
    // group and mask instead.
    bool groupsCollide(uint16_t, uint16_t) const override { return true; }
    bool groupsMaskPasses(const uint32_t*, const uint32_t*) const override { return true; }
    // Hands out 1, 2, 3 and so on. Nothing is stored for a number, which is why releasing one does
    // nothing.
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
    // All kinds are declared up front because chosen points at one of them until createActorObject
    // has returned; a descriptor local to a case would be gone by then.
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
        // The mirror carries mesh data as an untyped const pointer while the shape descriptor
        // wants a typed, mutable one. The kind is what vouches for the cast.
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
    // Compounds and unknown kinds get no copy.
    default:
        return nullptr;
    }
    // The mesh kinds' shared data is the source's own: the copy holds a reference on it like any shape.
    if (mirrorManagerIsMeshKind(shape.kind) && shape.meshData == nullptr) {
        // Without its data a mesh copy cannot be built, so it is refused before any actor is made.
        return nullptr;
    }
    chosen->localPose = shapePose;
    chosen->group = shape.collisionGroup;
    chosen->materialIndex = shape.materialIndex;
    chosen->contactTolerance = shape.skinWidth;
    // The destination's size sets the number of bytes read, so groupsMask has to be at least as
    // large as filterMask.
    std::memcpy(chosen->filterMask, shape.groupsMask, sizeof(chosen->filterMask));
    BodyDescriptor body;
    // Adds the kinematic bit to the default flags rather than replacing them.
    body.flags |= api::kBodyFlagKinematic;
    ActorDescriptor actor;
    actor.worldPose = actorPose;
    actor.shapes.pushBack(chosen);
    // When withBody is false the body pointer stays null and the copy is static.
    if (withBody) {
        actor.body = &body;
        // A kinematic body's mass plays no part; the mesh kinds need not have any mass information.
        body.mass = 1.0f;
        body.principalInertia = Vector3{1.0f, 1.0f, 1.0f};
        // Mass and inertia are given outright above, so no density is passed along.
        actor.density = 0.0f;
    }
    SdkScene* scene = compartment.getScene();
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

// Applies just the values whose bits are set, so a call with the material bit alone touches
// nothing but the material index. Values without a bit are not compared or corrected.
void mirrorManagerRefreshShape(PhysicsShape& shape, uint32_t changes, const MirrorShapeDescriptor& source) {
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
    // Dimensions come last because this test leaves the function. The kinds must match before the
    // casts below: casting a sphere to a box shape would be undefined.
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
        static_cast<PhysicsCapsuleShape&>(shape).setDimensions(source.radius, source.height);
        break;
    // Planes and mesh kinds are not resized on an existing copy.
    default:
        break;
    }
}

} // namespace

// The mirror's handle on one copied shape. The copy behind it belongs either to this handle
// (source without a body) or to a CompartmentMirrorActor (source with one), and m_owned tells
// which.
class CompartmentMirrorShape final : public MirrorClientShape {
public:
    // owned: the shape is the only one of its copy and releases it.
    CompartmentMirrorShape(uint32_t type, api::ActorObject* copy, bool owned)
        : m_type(type), m_copy(copy), m_owned(owned) {}
    uint32_t type() const override { return m_type; }
    // Says false even though every copy except a plane's sits on a kinematic body.
    bool hasBody() const override { return false; }
    // The source's changed values reach the copy's shape (its flags stay the copy's own).
    void refresh(uint32_t changes, const MirrorShapeDescriptor& source) override {
        PhysicsShape* const* shapes = m_copy != nullptr ? m_copy->getShapes() : nullptr;
        if (shapes == nullptr || m_copy->getShapeCount() == 0) {
            return;
        }
        // A copy is made with exactly one shape, so the first is the one this handle stands for.
        mirrorManagerRefreshShape(*shapes[0], changes, source);
    }
    void release() override {
        // With a body, the copy is left for CompartmentMirrorActor::release; releasing it here too
        // would free it twice.
        if (m_owned) {
            api::releaseActorObject(m_copy);
        }
        // The object ends its own life here, so no member may be touched after this line.
        mirrorManagerDelete(this);
    }

private:
    uint32_t m_type;
    api::ActorObject* m_copy;
    bool m_owned;
};

// The copy of a source with a body. Creating this object makes no actor yet: the body's pose is
// kept until the shape arrives, since the copy is built with its shape in one go.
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
        pose.rotation.fromQuaternion(m_body.orientation);
        pose.translation = m_body.position;
        // Body pose and shape pose stay separate. A source at (0, 5, 0), unrotated, with its shape
        // offset by (1, 0, 0) gives an actor at (0, 5, 0) whose shape lies at world (1, 5, 0).
        // Later moves then need the body's pose alone.
        m_copy = mirrorManagerMakeCopy(*m_compartment, descriptor, pose, descriptor.localPose,
                                       descriptor.kind != kMirrorShapePlane);
        // If the handle cannot be allocated the copy still belongs to this actor, and release()
        // frees it.
        return m_copy != nullptr ? mirrorManagerNew<CompartmentMirrorShape>(kPhysicsTagMirrorAdapter,
                                                                            descriptor.kind, m_copy, false)
                                 : nullptr;
    }
    // The copy's body is kinematic: it is moved to the pose over the compartment's coming step, so that the
    // compartment's bodies touching it meet its velocity (a ball on a rising copy is lifted, a box on a
    // sliding one is carried by friction) instead of a copy that jumps under them.
    void setPose(const Vector3& position, const Quaternion& orientation) override {
        setKinematicTarget(position, orientation);
    }
    void setKinematicTarget(const Vector3& position, const Quaternion& orientation) override {
        // A target that arrives before the shape has been created is dropped, as there is no actor
        // to move.
        if (m_copy != nullptr) {
            Matrix3x4 pose;
            pose.rotation.fromQuaternion(orientation);
            pose.translation = position;
            m_copy->moveToPose(pose);
        }
    }
    void setWakeCounter(float) override {}
    void release() override {
        api::releaseActorObject(m_copy);
        mirrorManagerDelete(this);
    }

private:
    SceneCompartment* m_compartment;
    MirrorBodyDescriptor m_body;
    api::ActorObject* m_copy = nullptr;
};

// One compartment as the mirror sees it: the maker of copies for that compartment. The manager
// finds it by the compartment's paging grid. The compartment is borrowed.
class CompartmentMirrorClient final : public MirrorClient {
public:
    explicit CompartmentMirrorClient(SceneCompartment* compartment) : m_compartment(compartment) {}

    SceneCompartment* compartment() const { return m_compartment; }
    // Asked of the stepper on every call rather than stored, so the answer follows the
    // compartment's present grid.
    PagingGrid* grid() const { return m_compartment->getStepper()->getPagingGrid(); }
    uint32_t kind() const override { return m_compartment->getSceneKind(); }
    uint32_t flagByte() const override { return 0; }
    // A shape of a source without a body: its pose is in the descriptor.
    MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) override {
        const Matrix3x4 identity = Matrix3x4().initOptionalIdentity(1);
        // The descriptor's local pose is a world pose here, because the source has no body. It
        // becomes the actor's pose, and the shape is put at identity so that the pose is not
        // applied twice.
        api::ActorObject* copy = mirrorManagerMakeCopy(*m_compartment, descriptor, descriptor.localPose,
                                                       identity, descriptor.kind != kMirrorShapePlane);
        // The handle owns the copy, as no CompartmentMirrorActor exists for it.
        return copy != nullptr ? mirrorManagerNew<CompartmentMirrorShape>(kPhysicsTagMirrorAdapter,
                                                                          descriptor.kind, copy, true)
                               : nullptr;
    }
    // No meshes are built from source triangles, so releaseMesh has nothing to free.
    void* buildMesh(const Vector3*, uint32_t, const MinMaxBox&, MirrorRegion*, const MinMaxBox*,
                    MirrorRegionCallback*, uint32_t) override {
        return nullptr;
    }
    void releaseMesh(void*) override {}
    MirrorClientActor* createActor(const MirrorBodyDescriptor& body) override {
        return mirrorManagerNew<CompartmentMirrorActor>(kPhysicsTagMirrorAdapter, m_compartment, body);
    }
    // The scene's coming step, which the copies look ahead by: a moving source is where its velocity takes
    // it at the step's end, and its copy gets there over the compartment's step.
    float stepLength() const override {
        // Three sub-steps of 0.02 give a look-ahead of 0.06.
        const SdkScene* scene = m_compartment->getScene();
        return scene->getSubStepSize() * static_cast<float>(scene->getSubStepCount());
    }

private:
    SceneCompartment* m_compartment;
};

// A paging cell of a client and the source shapes it holds a use of the copy of.
struct CompartmentMirrorCell {
    // Borrowed from the manager's client list. Together with the box's minimum corner it
    // identifies the cell.
    CompartmentMirrorClient* client = nullptr;
    MinMaxBox box{};
    // Borrowed adapters, each listed once. An entry stands for one acquired use of a copy, which
    // has to be given back when the cell goes.
    PointerArray shapes;
};

// ---- the manager ----

CompartmentMirrorManager::CompartmentMirrorManager() = default;

CompartmentMirrorManager::~CompartmentMirrorManager() {
    teardown();
}

// The source is made on the first call that has a scene. If its allocation fails it stays null,
// and fillCell then leaves the cells empty.
void CompartmentMirrorManager::attachScene(SdkScene* scene) {
    m_scene = scene;
    if (m_source == nullptr && scene != nullptr) {
        m_source = mirrorManagerNew<SceneMirrorSource>(kPhysicsTagMirrorAdapter, scene, this);
    }
    m_mirror.setSourceScene(m_source);
}

// Compartments of other types, or without an object core, get no client, and cells of their grids
// are ignored later. Call this once per compartment: the list is not searched for an existing
// client.
void CompartmentMirrorManager::onCompartmentCreated(SceneCompartment* compartment) {
    if (compartment == nullptr || compartment->getType() != kCompartmentTypeActors ||
        compartment->getObjectCore() == nullptr) {
        return;
    }
    auto* client = mirrorManagerNew<CompartmentMirrorClient>(kPhysicsTagMirrorAdapter, compartment);
    if (client != nullptr && !m_clients.pushBack(client)) {
        mirrorManagerDelete(client);
    }
}

// Looks up without creating, so marking or forgetting an actor that was never mirrored allocates
// nothing. The index is written on a hit only.
SceneMirrorActor* CompartmentMirrorManager::findActor(const PhysicsActor* actor, uint32_t* index) const {
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(i));
        if (entry->publicActor() == actor) {
            if (index != nullptr) {
                *index = i;
            }
            return entry;
        }
    }
    return nullptr;
}

// Finds or makes the entry. It does not test the actor itself; sourceShapeOf has already made sure
// that it is a primary one.
SceneMirrorActor* CompartmentMirrorManager::actorOf(PhysicsActor* actor) {
    if (SceneMirrorActor* existing = findActor(actor, nullptr)) {
        return existing;
    }
    auto* made = mirrorManagerNew<SceneMirrorActor>(kPhysicsTagMirrorAdapter, actor);
    if (made != nullptr && !m_actors.pushBack(made)) {
        mirrorManagerDelete(made);
        return nullptr;
    }
    return made;
}

// The way from a public shape to its adapter, making actor entry and adapter as needed. Null for a
// shape without an actor, for an actor of a compartment, or when memory runs out; callers skip the
// shape then.
SceneMirrorShape* CompartmentMirrorManager::sourceShapeOf(PhysicsShape* shape) {
    PhysicsActor* actor = shape != nullptr ? shape->getActor() : nullptr;
    if (!mirrorManagerIsPrimaryActor(actor)) {
        return nullptr;
    }
    SceneMirrorActor* entry = actorOf(actor);
    return entry != nullptr ? entry->adapterOf(shape) : nullptr;
}

// A null grid skips the search altogether, so it cannot match a client that has no grid.
CompartmentMirrorClient* CompartmentMirrorManager::clientOfGrid(const PagingGrid* grid) const {
    for (uint32_t i = 0; grid != nullptr && i < m_clients.size(); ++i) {
        auto* client = static_cast<CompartmentMirrorClient*>(m_clients.at(i));
        if (client->grid() == grid) {
            return client;
        }
    }
    return nullptr;
}

// A null client matches nothing, since addCell stores cells with a client only. removeCell depends
// on this when the grid is unknown.
CompartmentMirrorCell* CompartmentMirrorManager::findCell(const CompartmentMirrorClient* client,
                                                          const MinMaxBox& box, uint32_t* index) const {
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        auto* cell = static_cast<CompartmentMirrorCell*>(m_cells.at(i));
        if (cell->client == client && mirrorManagerSameCorner(cell->box, box)) {
            if (index != nullptr) {
                *index = i;
            }
            return cell;
        }
    }
    return nullptr;
}

// Adds what is missing and may be run again at any time; preStep does so for every cell. It never
// removes: a shape that has moved out of the box keeps its copy until the cell is removed or the
// source is forgotten. The cost is a bounds test for each primary shape per cell.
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
            // One use per cell and shape. Without this test the repeated fills would acquire the
            // same copy again each step, while emptyCellAt gives back one use. A shape lying
            // across two cells is held by both, each with its own use.
            for (uint32_t h = 0; source != nullptr && h < cell.shapes.size() && !held; ++h) {
                held = cell.shapes.at(h) == source;
            }
            if (source == nullptr || held) {
                continue;
            }
            // A copy that could not be made is not recorded, so the next fill tries again.
            if (m_mirror.acquireClientObject(cell.client, source) == nullptr) {
                continue;
            }
            if (!cell.shapes.pushBack(source)) {
                // The use was acquired but cannot be remembered, so it is given back at once;
                // nothing would release it later.
                m_mirror.releaseClientObject(m_mirror.findClientObject(cell.client, source));
            }
        }
    }
}

// Gives back the cell's uses, then takes the cell out of the list and frees it. The index must lie
// within the list.
void CompartmentMirrorManager::emptyCellAt(uint32_t index) {
    auto* cell = static_cast<CompartmentMirrorCell*>(m_cells.at(index));
    for (uint32_t i = 0; i < cell->shapes.size(); ++i) {
        auto* source = static_cast<SceneMirrorShape*>(cell->shapes.at(i));
        // The copy may already be gone from the mirror, so it is looked up again instead of being
        // kept in the cell.
        if (MirrorClientShape* object = m_mirror.findClientObject(cell->client, source)) {
            m_mirror.releaseClientObject(object);
        }
    }
    m_cells.removeSwapLast(cell, nullptr);
    cell->shapes.release();
    mirrorManagerDelete(cell);
}

// The work is done at once, as in addCell. The zero carries no handle to wait on.
uintptr_t CompartmentMirrorManager::addCellNow(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) {
    addCell(grid, box, userWord);
    return 0;
}

void CompartmentMirrorManager::addCell(PagingGrid* grid, const MinMaxBox& box, uint32_t) {
    CompartmentMirrorClient* client = clientOfGrid(grid);
    // Skips grids without a client as well as cells already known. Adding a known cell again would
    // create a second record for the same corner, and a single removal would then leave one
    // behind.
    if (client == nullptr || findCell(client, box, nullptr) != nullptr) {
        return;
    }
    auto* cell = mirrorManagerNew<CompartmentMirrorCell>(kPhysicsTagMirrorCell);
    if (cell == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirrored paging cell");
        return;
    }
    cell->client = client;
    cell->box = box;
    // The cell is listed before it is filled. If the list cannot grow, nothing has been acquired
    // yet and deleting the cell is enough.
    if (!m_cells.pushBack(cell)) {
        mirrorManagerDelete(cell);
        return;
    }
    fillCell(*cell);
}

void CompartmentMirrorManager::removeCell(PagingGrid* grid, const MinMaxBox& box) {
    uint32_t index = 0;
    // The index is valid only on a hit, so an unknown grid or box is passed over.
    if (findCell(clientOfGrid(grid), box, &index) != nullptr) {
        emptyCellAt(index);
    }
}

// Takes the adapter out of every cell first, then has the mirror release all its client objects
// together. The cells do not give back their uses one by one. An adapter left in a cell would be a
// dangling pointer for the next fillCell or emptyCellAt. The caller still owns the adapter and
// deletes it.
void CompartmentMirrorManager::dropSourceShape(SceneMirrorShape* shape) {
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        auto* cell = static_cast<CompartmentMirrorCell*>(m_cells.at(i));
        cell->shapes.removeSwapLast(shape, nullptr);
    }
    m_mirror.releaseClientObjectsOfShape(shape);
}

// Run this while the actor and its shapes still exist, because the adapters read through to them.
// An actor that was never mirrored has no entry and needs nothing.
void CompartmentMirrorManager::forgetActor(PhysicsActor* actor) {
    uint32_t index = 0;
    SceneMirrorActor* entry = findActor(actor, &index);
    if (entry == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < entry->adapterCount(); ++i) {
        dropSourceShape(entry->adapterAt(i));
    }
    // The record is set by the mirror, so null means that it does not track this actor. The notice
    // has to come before the entry is deleted.
    if (entry->mirrorRecord() != nullptr) {
        m_mirror.onSourceActorRemoved(entry);
    }
    m_actors.removeSwapLast(entry, nullptr);
    mirrorManagerDelete(entry);
}

// Searches all entries instead of asking the shape for its actor, so it does not depend on that
// link still being set. The search ends at the first match.
void CompartmentMirrorManager::forgetShape(PhysicsShape* shape) {
    for (uint32_t a = 0; a < m_actors.size(); ++a) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(a));
        uint32_t index = 0;
        if (SceneMirrorShape* adapter = entry->find(shape, &index)) {
            dropSourceShape(adapter);
            if (entry->mirrorRecord() != nullptr) {
                m_mirror.onSourceShapeReleased(adapter);
            }
            // Removal reads the adapter's slot, so it comes before the deletion.
            entry->removeAt(index);
            mirrorManagerDelete(adapter);
            return;
        }
    }
}

// ---- the passes of a step ----

void CompartmentMirrorManager::markChanged(const PhysicsActor* actor, uint32_t bits) {
    // An actor without an entry has no copies to refresh; a copy made for it later takes the
    // values from its source.
    SceneMirrorActor* entry = findActor(actor, nullptr);
    markMirrorChanged(entry != nullptr ? &entry->changes() : nullptr, bits);
}

// Three stages in a fixed order: existing copies take changed values, the cells pick up shapes
// that have newly come within their boxes, and then the mirror runs with the complete set of
// copies.
void CompartmentMirrorManager::preStep() {
    // The copies take what their sources' setters changed, with the bits as the mirror reads them.
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(i));
        if (entry->changes().changeMask != 0) {
            // The mask is handed on before it is cleared, so each marked change reaches the copies
            // once.
            m_mirror.refreshClientObjectsOfActor(entry, entry->changes().changeMask);
            entry->changes().changeMask = 0;
        }
    }
    for (uint32_t i = 0; i < m_cells.size(); ++i) {
        // Sources move and new ones appear between steps, so the fill made when the cell was added
        // is not enough.
        fillCell(*static_cast<CompartmentMirrorCell*>(m_cells.at(i)));
    }
    m_mirror.beforeStep();
    m_inStep = 1;
}

// The mirror's half after the step, paired with beforeStep in preStep.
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
    // The list is emptied once the mirror has brought its proxies up to date.
    m_boundsChanged.clear();
}

void CompartmentMirrorManager::processQueuedCells() {
    m_mirror.processPendingNotifications();
}

// Takes everything down from users to owners: cells give back their uses while adapters and
// clients still exist, the mirror drops its remaining objects, and after that actors, clients and
// source are deleted. Deleting adapters or clients earlier would leave cells and mirror with
// dangling pointers.
void CompartmentMirrorManager::teardown() {
    while (m_cells.size() != 0) {
        emptyCellAt(m_cells.size() - 1);
    }
    m_mirror.releaseAllClientObjects();
    m_mirror.clear();
    while (m_actors.size() != 0) {
        auto* entry = static_cast<SceneMirrorActor*>(m_actors.at(m_actors.size() - 1));
        // Here the entry leaves the list before the mirror is told; forgetActor does it after.
        // Either way the entry itself is still alive during the call.
        m_actors.popBack();
        if (entry->mirrorRecord() != nullptr) {
            m_mirror.onSourceActorRemoved(entry);
        }
        // Deletes the actor's shape adapters along with it.
        mirrorManagerDelete(entry);
    }
    while (m_clients.size() != 0) {
        mirrorManagerDelete(static_cast<CompartmentMirrorClient*>(m_clients.at(m_clients.size() - 1)));
        m_clients.popBack();
    }
    // The mirror has to stop pointing at the source before the source is deleted.
    m_mirror.setSourceScene(nullptr);
    mirrorManagerDelete(m_source);
    m_source = nullptr;
    // The lists are empty by now; this gives back their storage.
    m_cells.release();
    m_actors.release();
    m_clients.release();
    m_boundsChanged.release();
    m_inStep = 0;
}

} // namespace vireo::physicssdk
