/*
 * Builds, replaces and drops the SDK shape of a mesh collider and looks up texture coordinates for
 * ray hits. A build resolves the stored mesh reference, obtains a cooked mesh from the mesh's
 * cache or from private cooking, links the collider to the mesh and hands a descriptor to the base
 * class. Setters, awake, scale changes and transform changes without a shape all come back to that
 * build, while rebuildShape reuses the cooked mesh already at hand. usesSharedMesh decides who
 * releases the cooked mesh, so an old shape has to be torn down before a new cooked mesh is
 * acquired. Mesh messages drop the shape and leave the next build to a later request.
 */
#include "physics/MeshCollider.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/Matrix4x4.h"
#include "physics/HeightfieldCollider.h"
#include "physics/MeshCooking.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkShapes.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstring>

namespace vireo {

using physicssdk::ConvexShapeDescriptor;
using physicssdk::PhysicsConvexMesh;
using physicssdk::PhysicsConvexShape;
using physicssdk::PhysicsTriangleMesh;
using physicssdk::PhysicsTriangleMeshShape;
using physicssdk::TriangleMeshShapeDescriptor;

namespace {

// These strings identify the fields in transfers, and some of them also in validate and
// resolveMesh, so changing one changes the name under which the field is stored.
constexpr char kMeshColliderMeshTypeName[] = "ObjectReference<Mesh>";
constexpr char kMeshColliderFlagField[] = "meshShapeFlag";
constexpr char kMeshColliderConvexField[] = "convex";
constexpr char kMeshColliderMeshField[] = "mesh";

// The label is given twice: once for the allocation itself and once as the constructor's own
// argument.
Object* createMeshColliderObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(MeshCollider, label, label, mode);
}

// The triangles the mesh's sub-meshes hold by their topology: lists a third of their indices, strips two
// fewer than theirs, quads two per four.
uint64_t meshColliderTriangleCount(const Mesh& mesh) {
    // Each division comes first, so incomplete primitives drop out: 7 list indices give 2
    // triangles, a strip of 5 gives 3, and 10 quad indices give 10 / 4 * 2 = 4. The strip case
    // tests for more than 2 indices because the unsigned subtraction would wrap below that. Other
    // topologies add nothing, and a total of 0 keeps buildShape from cooking.
    uint64_t total = 0;
    for (const SubMesh& sub : mesh.subMeshes) {
        switch (sub.topology) {
        case kMeshTopologyTriangles:
            total += sub.indexCount / 3;
            break;
        case kMeshTopologyTriangleStrip:
            total += sub.indexCount > 2 ? sub.indexCount - 2 : 0;
            break;
        case kMeshTopologyQuads:
            total += sub.indexCount / 4 * 2;
            break;
        default:
            break;
        }
    }
    return total;
}

// A vertex count alone is not enough: a mesh can report vertices while its position channel has no
// data to read.
bool meshColliderHasVertexData(const Mesh& mesh) {
    return mesh.getVertexCount() != 0 && mesh.getChannelBegin(kVertexChannelPosition).pointer != nullptr;
}

// Handles both the data change and the unloading message. The cast relies on the handler being
// registered under MeshCollider's class id. Nothing is rebuilt here.
int meshColliderMeshChanged(Object* component, int, MessageData*) {
    static_cast<MeshCollider*>(component)->destroyShape();
    return 1;
}

} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {
    // The node carries the collider's address, so a mesh that walks its users can find the
    // component behind the link.
    meshUserNode.object = this;
}

MeshCollider::~MeshCollider() {
    MeshCollider::destroyShape();
}

void MeshCollider::reset() {
    Collider::reset();
    // A mesh reference that is already set is kept; the entity's holder is consulted just for a
    // null one.
    if (Entity* entity = getEntity(); entity != nullptr && mesh.isNull()) {
        if (auto* holder = static_cast<MeshLink*>(entity->findComponentDerivedFrom(MeshLink::kClassId))) {
            mesh = holder->mesh;
            if (isOwnerActive()) {
                buildShape(nullptr);
            }
        }
    }
    meshShapeFlag = 0;
    buildConvex = 0;
}

void MeshCollider::validate() {
    Collider::validate();
    checkStoredSwitch(meshShapeFlag, kMeshColliderFlagField);
    checkStoredSwitch(buildConvex, kMeshColliderConvexField);
}

Mesh* MeshCollider::resolveMesh() const {
    return resolveStored<Mesh>(mesh, this, kMeshColliderMeshField);
}

// ---- the shape ----

void* MeshCollider::liveShapeMesh() const {
    physicssdk::PhysicsShape* live = getLiveShape();
    if (live == nullptr) {
        return nullptr;
    }
    // createMeshShape makes shapes of two kinds, so a live shape that is not convex is taken to be
    // a triangle mesh without a further check.
    if (auto* convex = static_cast<PhysicsConvexShape*>(live->isKind(physicssdk::kShapeConvex))) {
        return convex->getMesh();
    }
    return static_cast<PhysicsTriangleMeshShape*>(live)->getMesh();
}

// usesSharedMesh is written here for the mesh about to be returned, even when that turns out null.
// A previous private mesh must therefore be released before this call, or its ownership is
// forgotten. The scale kind also travels on as the cooking flags, which decide whether the matrix
// is applied and which triangle flags are used.
void* MeshCollider::acquireCookedMesh(Mesh& source) {
    Matrix4x4 scale;
    scale.setIdentity();
    uint8_t scaleKind = kTransformScaleUnit;
    // Without a transform the identity matrix and the unit kind stay in place, which allows the
    // shared mesh.
    if (Transform* transform = getTransform()) {
        scaleKind = transform->getWorldScaleResidual(scale);
    }
    if (scaleKind != kTransformScaleUnit || source.collisionShapes.dirty != 0) {
        usesSharedMesh = 0;
        return createSdkMeshFromMesh(source, buildConvex != 0, scale, scaleKind);
    }
    usesSharedMesh = 1;
    const uintptr_t shared =
        buildConvex != 0 ? source.getConvexCollisionShape() : source.getTriangleCollisionShape();
    return reinterpret_cast<void*>(shared);
}

// The cast follows buildConvex, so cookedMesh must have been cooked for the current value of that
// switch. buildShape gets this by acquiring the mesh just before, and rebuildShape by comparing
// the kinds first.
void MeshCollider::createMeshShape(void* cookedMesh, RigidBody* excluded) {
    const uint32_t meshFlags = meshShapeFlag != 0 ? kMeshColliderShapeFlagBit : 0u;
    if (buildConvex != 0) {
        ConvexShapeDescriptor descriptor;
        descriptor.mesh = static_cast<PhysicsConvexMesh*>(cookedMesh);
        descriptor.meshFlags = meshFlags;
        createShape(descriptor, true, excluded);
    } else {
        TriangleMeshShapeDescriptor descriptor;
        descriptor.mesh = static_cast<PhysicsTriangleMesh*>(cookedMesh);
        descriptor.meshFlags = meshFlags;
        createShape(descriptor, true, excluded);
    }
    // A private mesh no shape took would stay with the SDK root until it goes.
    if (getLiveShape() == nullptr && usesSharedMesh == 0) {
        releasePrivateMesh(cookedMesh, buildConvex != 0);
    }
}

void MeshCollider::buildShape(RigidBody* excluded) {
    // The teardown has to come first: destroyShape reads usesSharedMesh to decide about the old
    // cooked mesh, and acquireCookedMesh below overwrites it.
    if (getLiveShape() != nullptr) {
        destroyShape();
    }
    Mesh* source = resolveMesh();
    if (source == nullptr) {
        builtMeshId = 0;
        return;
    }
    // Recorded before the checks below, so a mesh that yields no shape still counts as the one
    // last tried, and setMesh with the same id returns early.
    builtMeshId = source->getInstanceId();
    if (meshColliderTriangleCount(*source) == 0 || !meshColliderHasVertexData(*source)) {
        return;
    }
    void* cooked = acquireCookedMesh(*source);
    if (cooked == nullptr) {
        return;
    }
    // From here on the mesh knows this collider as a user, so a change of its data reaches the
    // shape created next.
    source->addUser(meshUserNode);
    createMeshShape(cooked, excluded);
}

// The convex argument must describe the mesh itself and not the current switch, since the switch
// may have changed after cooking. Without an SDK, or for a null mesh, there is nothing to do.
void MeshCollider::releasePrivateMesh(void* cookedMesh, bool convex) const {
    if (cookedMesh == nullptr || getEnginePhysicsSdk() == nullptr) {
        return;
    }
    if (convex) {
        releaseEngineConvexMesh(static_cast<PhysicsConvexMesh*>(cookedMesh));
    } else {
        releaseEngineTriangleMesh(static_cast<PhysicsTriangleMesh*>(cookedMesh));
    }
}

// The qualified call bypasses this class's override, so the link to the mesh stays in place and
// the cooked mesh survives for the next shape.
void MeshCollider::removeShapeKeepingMesh() {
    Collider::destroyShape();
}

void MeshCollider::destroyShape() {
    // Unlinking precedes the check for a live shape because the link can exist without one, when
    // shape creation failed after addUser.
    meshUserNode.unlink();
    if (getLiveShape() == nullptr) {
        return;
    }
    // Without a main scene the shape went with it, and its mesh goes with the SDK root: nothing is read.
    if (getMainPhysicsScene() == nullptr) {
        Collider::destroyShape();
        return;
    }
    // The kind and the cooked mesh are read from the live shape, as they cannot be had once the
    // base has removed it. Using the shape's kind instead of buildConvex matters when
    // setBuildConvex has already stored the new value. The mesh is released last, after the shape
    // that refers to it is gone.
    const bool convex = getLiveShape()->isKind(physicssdk::kShapeConvex) != nullptr;
    void* cooked = liveShapeMesh();
    Collider::destroyShape();
    if (usesSharedMesh == 0) {
        releasePrivateMesh(cooked, convex);
    }
}

void MeshCollider::rebuildShape() {
    if (getLiveShape() == nullptr) {
        return;
    }
    const bool convex = getLiveShape()->isKind(physicssdk::kShapeConvex) != nullptr;
    void* cooked = liveShapeMesh();
    removeShapeKeepingMesh();
    if (convex != (buildConvex != 0)) {
        // The stored kind changed under the shape: the kept mesh is of the other kind.
        if (usesSharedMesh == 0) {
            releasePrivateMesh(cooked, convex);
        }
        buildShape(nullptr);
        return;
    }
    // The kept mesh still matches buildConvex and usesSharedMesh still describes it, so if no
    // shape results, createMeshShape releases a private one.
    createMeshShape(cooked, nullptr);
}

void MeshCollider::applyScale() {
    buildShape(nullptr);
}

void MeshCollider::onTransformChanged(uint32_t flags) {
    checkRigidBodyChange(flags);
    physicssdk::PhysicsShape* live = getLiveShape();
    if (live == nullptr) {
        // A collider whose shape was dropped, for instance by a mesh message, can get it back
        // here. The build reads the current transform, so no pose or scale work follows.
        if (mayHaveShape()) {
            buildShape(nullptr);
        }
        return;
    }
    if (RigidBody* body = getOwningRigidBody()) {
        Transform* own = getTransform();
        Transform* bodyTransform = body->getTransform();
        physicssdk::Matrix3x4 pose;
        // The local pose is set just when both transforms exist and computeLocalPose returns true;
        // otherwise the shape keeps the pose it has.
        if (own != nullptr && bodyTransform != nullptr &&
            Collider::computeLocalPose(*own, *bodyTransform, pose)) {
            live->setLocalPose(pose);
        }
        // A collider on the body's own entity updates the mass for a scale change alone, while one
        // on another entity does so for every change that gets here.
        if (body->getEntity() != getEntity() || (flags & kColliderChangeScale) != 0) {
            updateBodyMass();
        }
    } else {
        updateStaticPose();
    }
    // A scale change replaces the live shape, so the pointer read above must not be used after
    // this step.
    if ((flags & kColliderChangeScale) != 0) {
        applyScale();
    }
}

// ---- setters ----

void MeshCollider::setMesh(const ObjectReference& value) {
    if (value.instanceId == builtMeshId) {
        return;
    }
    mesh = value;
    // On an inactive owner the reference is merely stored, and no shape is made here.
    if (isOwnerActive()) {
        buildShape(nullptr);
    }
}

void MeshCollider::setBuildConvex(bool value) {
    // Stored before the build, which reads the switch to choose what to cook. The value is not
    // compared with the old one, so setting the same value with a live shape also builds again.
    buildConvex = value ? 1 : 0;
    if (getLiveShape() != nullptr) {
        buildShape(nullptr);
    }
}

void MeshCollider::setMeshShapeFlag(bool value) {
    // The flag enters a shape through its descriptor at creation, so a live shape has to be
    // replaced to take it up.
    meshShapeFlag = value ? 1 : 0;
    if (getLiveShape() != nullptr) {
        buildShape(nullptr);
    }
}

void MeshCollider::awake(int32_t mode) {
    // The three checks compare the live shape with the stored fields: first its kind, then its
    // mesh flag, then its mesh. Each fetches the shape again, because a build in an earlier check
    // may have replaced it or left none.
    if (physicssdk::PhysicsShape* live = getLiveShape()) {
        auto* convex = static_cast<PhysicsConvexShape*>(live->isKind(physicssdk::kShapeConvex));
        if ((convex != nullptr) != (buildConvex != 0)) {
            buildShape(nullptr);
        }
    }
    if (physicssdk::PhysicsShape* live = getLiveShape()) {
        // The flag is read back from the shape's own descriptor, whose type depends on the kind,
        // since the collider keeps no copy of what the shape was built with.
        uint32_t meshFlags = 0;
        if (auto* convex = static_cast<PhysicsConvexShape*>(live->isKind(physicssdk::kShapeConvex))) {
            ConvexShapeDescriptor descriptor;
            convex->writeDescriptor(descriptor);
            meshFlags = descriptor.meshFlags;
        } else {
            TriangleMeshShapeDescriptor descriptor;
            static_cast<PhysicsTriangleMeshShape*>(live)->writeDescriptor(descriptor);
            meshFlags = descriptor.meshFlags;
        }
        if (((meshFlags & kMeshColliderShapeFlagBit) != 0) != (meshShapeFlag != 0)) {
            buildShape(nullptr);
        }
    }
    if (getLiveShape() != nullptr && mesh.instanceId != builtMeshId && isOwnerActive()) {
        buildShape(nullptr);
    }
    Collider::awake(mode);
}

// ---- transfers and registration ----

template <typename Kind> void MeshCollider::transfer(Kind& kind) {
    // The order of these calls is the stored layout: the base's fields, the two switches,
    // alignment, then the reference. Moving one would misread data already stored in this order.
    Collider::transfer(kind);
    kind.setVersion(kTransferVersion);
    transferStoredSwitch(kind, meshShapeFlag, kMeshColliderFlagField);
    transferStoredSwitch(kind, buildConvex, kMeshColliderConvexField);
    kind.align();
    transferObjectReferenceField(kind, mesh, kMeshColliderMeshField, kMeshColliderMeshTypeName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(MeshCollider, MeshCollider::kClassName);

void registerMeshColliderClass() {
    // The base class needs its record before this one names it as parent, so it is registered here
    // on demand and callers need not keep an order.
    if (findClassRecord(Collider::kClassId) == nullptr) {
        registerColliderClass();
    }
    addClassRecord(MeshCollider::kClassId, Collider::kClassId, MeshCollider::kClassName,
                   static_cast<int32_t>(sizeof(MeshCollider)), createMeshColliderObject, false);
}

void registerMeshColliderMessageHandlers() {
    registerMessageHandler(MeshCollider::kClassId, kMeshDataChangedMessage, meshColliderMeshChanged,
                           kMessageParameterNone);
    // An unloading mesh releases its shared cooked meshes right after: the shape lets go of them first.
    registerMessageHandler(MeshCollider::kClassId, kMeshUnloadedMessage, meshColliderMeshChanged,
                           kMessageParameterNone);
}

// ---- hit texture coordinates ----

namespace {

bool meshColliderVertexUv(const Mesh& mesh, int32_t set, uint32_t vertex, Vector2& out) {
    const StridedChannel channel = mesh.getUVBegin(set);
    // The vertex is checked against the count before the offset is formed. With a stride of 32,
    // vertex 3 is read 96 bytes in; the copy avoids any demand on the alignment of the channel.
    if (channel.pointer == nullptr || vertex >= mesh.getVertexCount()) {
        return false;
    }
    float uv[2];
    std::memcpy(uv, channel.pointer + static_cast<size_t>(vertex) * channel.stride, sizeof(uv));
    out = Vector2{uv[0], uv[1]};
    return true;
}

} // namespace

Vector2 computeHitTextureCoordinate(const Collider* collider, const Vector3& point,
                                    const Vector2& barycentric, uint32_t triangleIndex,
                                    int32_t coordinateSet) {
    const Vector2 none{0.0f, 0.0f};
    if (collider == nullptr) {
        return none;
    }
    if (isDerivedFrom(collider->getClassId(), HeightfieldCollider::kClassId)) {
        const Vector3& inverseSize = static_cast<const HeightfieldCollider*>(collider)->getInverseSize();
        Transform* transform = collider->getTransform();
        const Vector3 position =
            transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
        // The offset along each axis becomes a fraction of the size: a point at x = 30 over a
        // terrain at x = 10 with inverse size 0.01 gives 0.2. The transform's rotation and scale
        // do not enter, and the result is not clamped.
        return Vector2{(point.x - position.x) * inverseSize.x, (point.z - position.z) * inverseSize.z};
    }
    if (!isDerivedFrom(collider->getClassId(), MeshCollider::kClassId)) {
        return none;
    }
    const Mesh* mesh = static_cast<const MeshCollider*>(collider)->resolveMesh();
    uint32_t corners[3];
    if (mesh == nullptr || !mesh->getTriangle(triangleIndex, corners)) {
        return none;
    }
    int32_t set = -1;
    // Any request other than 1 falls back to set 0, as does a request for a set 1 the mesh lacks.
    // A set of -1 means neither was found.
    if (coordinateSet == 1 && mesh->getUVBegin(1).pointer != nullptr) {
        set = 1;
    } else if (mesh->getUVBegin(0).pointer != nullptr) {
        set = 0;
    }
    Vector2 uv[3];
    if (set < 0 || !meshColliderVertexUv(*mesh, set, corners[0], uv[0]) ||
        !meshColliderVertexUv(*mesh, set, corners[1], uv[1]) ||
        !meshColliderVertexUv(*mesh, set, corners[2], uv[2])) {
        return none;
    }
    // The given pair weights the second and third corners, and the first takes the remainder. With
    // b0 = 0.25, b1 = 0.5 and corner coordinates (0,0), (1,0), (0,1), b2 is 0.25 and the result is
    // (0.25, 0.5).
    const float b0 = barycentric.x;
    const float b1 = barycentric.y;
    const float b2 = 1.0f - b0 - b1;
    return Vector2{uv[1].x * b0 + uv[2].x * b1 + uv[0].x * b2, uv[1].y * b0 + uv[2].y * b1 + uv[0].y * b2};
}

} // namespace vireo
