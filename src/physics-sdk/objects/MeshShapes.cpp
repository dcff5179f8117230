/*
 * Implements the convex and triangle mesh shapes and the functions that build, start and release
 * them. The order of calls is fillMeshShapeRecord for the core record, constructMeshShape for the
 * object, initialiseMeshShape once a core exists, and releaseMeshShape at the end. A shape keeps
 * no mesh pointer of its own: mesh lookups, mass computation, debugger reports and the destructors
 * read the mesh object back from the core. The mesh's reference count is raised in initialisation
 * and lowered in the destructor, so the core must still be usable when the shape is destroyed.
 */
#include "physics-sdk/objects/MeshShapes.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/objects/ActorCoreServices.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SharedGeometry.h"

#include <new>

namespace vireo::physicssdk {

namespace {

constexpr const char* kMeshShapeTextConvex = "convex mesh";
constexpr const char* kMeshShapeTextTriangleMesh = "triangle mesh";
constexpr const char* kMeshShapeWarnedFlagText =
    "a triangle mesh shape was made with shape flag 0x100, which triangle meshes do not use";

// A mass record of the mesh's unit-density mass information at the shape's local pose: the centre moved
// into the actor's frame, the tensor turned into it (R I R^T).
ShapeMassProperties meshShapePlacedMass(float mass, const Matrix3x3& inertia, const Vector3& centre,
                                        const Matrix3x4& local) {
    ShapeMassProperties out;
    out.mass = mass;
    // Rotation comes before translation: with a quarter turn from x to y and a translation of (0,
    // 0, 5), a centre at (1, 0, 0) ends at (0, 1, 5).
    local.rotation.transformInto(centre, out.centre);
    out.centre.addInPlace(local.translation);
    Matrix3x3 turned;
    // The tensor is only turned, never shifted by the translation, so it stays relative to the
    // centre of mass. For the same quarter turn, diagonal (2, 3, 4) becomes (3, 2, 4).
    local.rotation.multiplyIntoOutSecond(turned, inertia);
    Matrix3x3 transposed;
    local.rotation.transposeInto(transposed);
    turned.multiplyIntoOutSecond(out.inertia, transposed);
    return out;
}

// Creation and mesh attachment are separate reports because they happen at different times. The
// constructors call this with announce set before a core is attached; meshShapeInitialise calls
// again without it to send the mesh, so the object is not created twice.
void meshShapeAnnounce(const ShapeObject& shape, const char* text, const void* mesh, bool announce) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    if (announce) {
        link->createObject(shape.identity(), kShapeDebugTypeMesh, text, kShapeDebugGroupObject);
    }
    if (mesh != nullptr) {
        link->attachObject(shape.identity(), mesh, kShapeDebugGroupMesh);
    }
}

// The shape's constructor runs inside this call, before it has a core or an owner. A failed
// allocation is reported here, so callers need only pass the null on.
template <class Shape> Shape* meshShapeConstruct(int32_t tag) {
    auto* made = sdkNew<Shape>(tag);
    if (made == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "createShape: the mesh shape object cannot be allocated");
        return nullptr;
    }
    return made;
}

// The kind's initialisation: the core, the owner, the common fields and name; then the shape holds its
// mesh (given back by the destructor, which runs whenever the core was attached).
template <class Shape, class Mesh>
PhysicsShape* meshShapeInitialise(Shape* shape, Mesh* mesh, const ShapeDescriptor& descriptor,
                                  ShapeCoreInterface* core, ShapeOwnerActor* owner) {
    // The core goes first because mirrorKind below and the destructor find the mesh through it.
    // The count is raised on the descriptor's mesh but lowered on the one the core returns, so the
    // core must come from a record filled from the same descriptor.
    shape->attachCore(core);
    if (mesh != nullptr) {
        ++mesh->referenceCount;
    }
    shape->setActor(owner);
    shape->initFromDescriptor(descriptor, &shape->userData);
    setObjectName(static_cast<PhysicsShape*>(shape), descriptor.name);
    if (objectDebuggerLink()->isConnected()) {
        shape->mirrorKind(false, false);
    }
    // The swept mesh is optional and counted separately from the shape's own mesh.
    if (descriptor.sweptMesh != nullptr) {
        ++descriptor.sweptMesh->referenceCount;
    }
    return shape;
}

// Mesh must match the core's kind, since the cast is unchecked. The zero test keeps the count from
// dropping below zero, and reaching zero frees nothing here.
template <class Mesh> void meshShapeDropHold(ShapeCoreInterface* core) {
    if (auto* mesh = static_cast<Mesh*>(core->getMeshObject());
        mesh != nullptr && mesh->referenceCount != 0) {
        --mesh->referenceCount;
    }
}

} // namespace

// ---- descriptors ----

void ConvexShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    mesh = nullptr;
    meshFlags = 0;
}

// A descriptor fresh from setToDefault fails this check until a mesh is assigned.
bool ConvexShapeDescriptor::isValid() const {
    return mesh != nullptr && ShapeDescriptor::isValid();
}

void TriangleMeshShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    mesh = nullptr;
    meshFlags = 0;
    meshMode = 0;
}

bool TriangleMeshShapeDescriptor::isValid() const {
    return mesh != nullptr && ShapeDescriptor::isValid();
}

// ---- convex ----

ConvexShapeImpl::ConvexShapeImpl() {
    mirrorKind(true, true);
}

ConvexShapeImpl::~ConvexShapeImpl() {
    // Without a core, initialisation never ran and no hold was taken, so there is nothing to give
    // back. The kind test comes before the cast to a convex mesh.
    if (core != nullptr && core->getKind() == kShapeConvex) {
        meshShapeDropHold<PhysicsConvexMesh>(core);
    }
}

PhysicsConvexMesh* ConvexShapeImpl::getMesh() const {
    // Needs an attached core; the constructor and destructor therefore test core themselves
    // instead of calling this.
    return static_cast<PhysicsConvexMesh*>(core->getMeshObject());
}

void ConvexShapeImpl::writeDescriptor(ConvexShapeDescriptor& out) const {
    out.mesh = getMesh();
    out.meshFlags = core->getMeshFlags();
    // The qualified call selects the common-field version, which the overload declared for this
    // kind would otherwise hide.
    ShapeObject::writeDescriptor(out, userData);
}

bool ConvexShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    const PhysicsConvexMesh* mesh = getMesh();
    if (mesh == nullptr) {
        return false;
    }
    float mass = 0.0f;
    Matrix3x3 inertia;
    Vector3 centre;
    mesh->getMassInformation(mass, inertia, centre);
    // A negative mass means the mesh has no mass information: -1 fails and leaves out untouched,
    // while 0 is accepted.
    if (mass < 0.0f) {
        return false;
    }
    Matrix3x4 local;
    commonGetLocalPose(local);
    out = meshShapePlacedMass(mass, inertia, centre, local);
    return true;
}

void ConvexShapeImpl::mirrorKind(bool announce, bool declare) const {
    (void)declare;
    meshShapeAnnounce(*this, kMeshShapeTextConvex, core != nullptr ? core->getMeshObject() : nullptr,
                      announce);
}

ConvexMesh* ConvexShapeImpl::convexMesh() const {
    // Both links are tested, as a mesh object may have no core. The const_cast is there because
    // the return type is a mutable pointer.
    PhysicsConvexMesh* mesh = getMesh();
    return mesh != nullptr && mesh->core != nullptr ? const_cast<ConvexMesh*>(&mesh->core->cooked())
                                                    : nullptr;
}

// ---- triangle mesh ----

TriangleMeshShapeImpl::TriangleMeshShapeImpl() {
    mirrorKind(true, true);
}

TriangleMeshShapeImpl::~TriangleMeshShapeImpl() {
    if (core != nullptr) {
        meshShapeDropHold<PhysicsTriangleMesh>(core);
    }
}

PhysicsTriangleMesh* TriangleMeshShapeImpl::getMesh() const {
    return static_cast<PhysicsTriangleMesh*>(core->getMeshObject());
}

void TriangleMeshShapeImpl::writeDescriptor(TriangleMeshShapeDescriptor& out) const {
    out.mesh = getMesh();
    out.meshFlags = core->getMeshFlags();
    out.meshMode = core->getMeshMode();
    ShapeObject::writeDescriptor(out, userData);
}

bool TriangleMeshShapeImpl::meshQuery(uint32_t triangle, Vector3 (&corners)[3], Vector3* edgeNormals,
                                      uint32_t* edgeFlags, bool worldSpace, bool useRotation) const {
    return core->getMeshTriangle(triangle, corners, edgeNormals, edgeFlags, worldSpace, useRotation);
}

void TriangleMeshShapeImpl::setMeshParameter(uint32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsTriangleMeshShape::setMeshParameter");
    // Without the lock the core keeps its old value. Nothing is returned, so a caller can confirm
    // the change only through getMeshParameter.
    if (!guard.isLocked()) {
        return;
    }
    core->setMeshParameter(value);
}

bool TriangleMeshShapeImpl::overlapBoxTriangles(MinMaxBox box, uint32_t flags,
                                                TriangleIndexCollector& collector) {
    return core->overlapTriangles(box, flags, collector);
}

bool TriangleMeshShapeImpl::overlapBoxTriangleIndices(MinMaxBox box, uint32_t flags, uint32_t& count,
                                                      const uint32_t*& indices) {
    // The outputs are reset on failure so that a caller cannot read a leftover count or pointer
    // from the query.
    if (!collectTrianglesInBounds(box, flags, count, indices)) {
        count = 0;
        indices = nullptr;
        return false;
    }
    return true;
}

bool TriangleMeshShapeImpl::computeMassProperties(ShapeMassProperties& out) const {
    const PhysicsTriangleMesh* mesh = getMesh();
    if (mesh == nullptr) {
        return false;
    }
    float mass = 0.0f;
    Matrix3x3 inertia;
    Vector3 centre;
    mesh->getMassInformation(mass, inertia, centre);
    // Same rule as for the convex kind: only a negative mass fails, and out is then left as it
    // was.
    if (mass < 0.0f) {
        return false;
    }
    Matrix3x4 local;
    commonGetLocalPose(local);
    out = meshShapePlacedMass(mass, inertia, centre, local);
    return true;
}

void TriangleMeshShapeImpl::mirrorKind(bool announce, bool declare) const {
    (void)declare;
    meshShapeAnnounce(*this, kMeshShapeTextTriangleMesh, core != nullptr ? core->getMeshObject() : nullptr,
                      announce);
}

bool TriangleMeshShapeImpl::overlapTriangles(const MinMaxBox& box, uint32_t option, uint32_t& count,
                                             const uint32_t*& indices) {
    // The indices come from the same shared buffer as the direct query, so they must be used or
    // copied before the next one.
    return overlapBoxTriangleIndices(box, option, count, indices);
}

void TriangleMeshShapeImpl::triangle(TriangleVertices& world, float* edgeTriangle, uint32_t& flags,
                                     uint32_t index, uint32_t a, uint32_t b) const {
    Vector3 corners[3];
    Vector3 edges[3];
    flags = 0;
    // Nonzero a asks for world space and nonzero b for rotation. Edge normals are requested only
    // if the caller passed a buffer for them.
    if (!core->getMeshTriangle(index, corners, edgeTriangle != nullptr ? edges : nullptr, &flags, a != 0,
                               b != 0)) {
        // An index the core rejects yields a triangle collapsed at the origin, and edgeTriangle is
        // not written.
        world.set(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
        return;
    }
    world.set(corners[0], corners[1], corners[2]);
    if (edgeTriangle != nullptr) {
        for (int i = 0; i < 3; ++i) {
            // The buffer needs room for nine floats, three per edge: the y of edge 1 goes to index
            // 3 * 1 + 1 = 4.
            edgeTriangle[3 * i] = edges[i].x;
            edgeTriangle[3 * i + 1] = edges[i].y;
            edgeTriangle[3 * i + 2] = edges[i].z;
        }
    }
}

TriangleMesh* TriangleMeshShapeImpl::triangleMesh() const {
    PhysicsTriangleMesh* mesh = getMesh();
    return mesh != nullptr ? mesh->core : nullptr;
}

// ---- the actor core's factory ----

bool fillMeshShapeRecord(const ShapeDescriptor& descriptor, api::ShapeCoreRecord& record) {
    // The type field alone decides the cast, so it must agree with the descriptor's real class.
    // Each false return happens before the record is touched.
    if (descriptor.type == kShapeConvex) {
        const auto& convex = static_cast<const ConvexShapeDescriptor&>(descriptor);
        if (convex.mesh == nullptr) {
            return false;
        }
        // meshObject is what the shape later reads back for getMesh and for dropping its hold;
        // convexMesh carries the mesh's core data.
        record.meshObject = convex.mesh;
        record.convexMesh = convex.mesh->core;
        record.meshFlags = convex.meshFlags;
        return true;
    }
    if (descriptor.type == kShapeTriangleMesh) {
        const auto& mesh = static_cast<const TriangleMeshShapeDescriptor&>(descriptor);
        if (mesh.mesh == nullptr) {
            return false;
        }
        record.meshObject = mesh.mesh;
        record.triangleMesh = mesh.mesh->core;
        record.meshFlags = mesh.meshFlags;
        record.meshMode = mesh.meshMode;
        return true;
    }
    return false;
}

// The object returned has no core and no hold on its mesh yet. Null means either another kind or a
// failed allocation, and only the latter has been reported.
ShapeObject* constructMeshShape(const ShapeDescriptor& descriptor) {
    if (descriptor.type == kShapeConvex) {
        return meshShapeConstruct<ConvexShapeImpl>(kPhysicsTagConvexShape);
    }
    if (descriptor.type == kShapeTriangleMesh) {
        return meshShapeConstruct<TriangleMeshShapeImpl>(kPhysicsTagTriangleMeshShape);
    }
    return nullptr;
}

PhysicsShape* initialiseMeshShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                  ShapeCoreInterface* core, ShapeOwnerActor* owner) {
    // A null object passes through both casts as null and ends at the final return. The object's
    // real class picks the branch and the descriptor is then cast to match, so it must be of the
    // kind given to constructMeshShape.
    PhysicsShape* shape = object != nullptr ? &object->getShapeInterface() : nullptr;
    if (auto* convex = dynamic_cast<ConvexShapeImpl*>(shape)) {
        return meshShapeInitialise(convex, static_cast<const ConvexShapeDescriptor&>(descriptor).mesh,
                                   descriptor, core, owner);
    }
    if (auto* mesh = dynamic_cast<TriangleMeshShapeImpl*>(shape)) {
        // Other bits do not matter: flags 0x104 still warn, since 0x104 & 0x100 is 0x100. Creation
        // then continues with the descriptor unchanged.
        if ((descriptor.flags & kTriangleMeshWarnedShapeFlag) != 0) {
            reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr, kMeshShapeWarnedFlagText);
        }
        return meshShapeInitialise(mesh, static_cast<const TriangleMeshShapeDescriptor&>(descriptor).mesh,
                                   descriptor, core, owner);
    }
    return nullptr;
}

// Deleting runs the destructor, which reads the core to return the mesh hold, so release the shape
// before its core. A null shape matches neither cast and gives false.
bool releaseMeshShape(PhysicsShape* shape) {
    if (auto* convex = dynamic_cast<ConvexShapeImpl*>(shape)) {
        sdkDelete(convex);
        return true;
    }
    if (auto* mesh = dynamic_cast<TriangleMeshShapeImpl*>(shape)) {
        sdkDelete(mesh);
        return true;
    }
    return false;
}

} // namespace vireo::physicssdk
