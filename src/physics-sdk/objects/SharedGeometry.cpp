#include "physics-sdk/objects/SharedGeometry.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/GrowableWriteBuffer.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/scenecore/HeightFieldData.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

void sharedWarnPart(uint32_t part, const char* operation) {
    if (part != 0) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "%s: sub-part %u is not supported; only part 0 exists", operation, part);
    }
}

void sharedAnnounce(const void* object, uint32_t kind, const char* className) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected()) {
        link->createObject(object, kind, className, kSharedGeometryDebugGroup);
    }
}

void sharedWithdraw(const void* object) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (link->isConnected()) {
        link->removeObject(object, kSharedGeometryDebugGroup);
    }
}

// Publishes a mesh's triangles as one binary property of the object while a debugger is connected.
void sharedUploadTriangles(const void* object, uint32_t triangleCount, const void* indices,
                           const void* vertices) {
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (!link->isConnected()) {
        return;
    }
    GrowableWriteBuffer upload;
    if (buildMeshUpload(upload, triangleCount, static_cast<const uint32_t*>(indices),
                        static_cast<const Vector3*>(vertices))) {
        link->sendBuffer(upload.data(), object, false, kMeshDebugTriangles, kSharedGeometryDebugGroup);
    }
}

} // namespace

bool buildMeshUpload(GrowableWriteBuffer& out, uint32_t triangleCount, const uint32_t* indices,
                     const Vector3* vertices) {
    const uint64_t bytes = uint64_t{triangleCount} * kMeshUploadTriangleBytes + sizeof(uint32_t);
    if (bytes > UINT32_MAX || (triangleCount != 0 && (indices == nullptr || vertices == nullptr))) {
        return false;
    }
    if (out.startOwnedBlock() == nullptr || out.writeWord(static_cast<uint32_t>(bytes)) != sizeof(uint32_t)) {
        return false;
    }
    for (uint32_t i = 0; i < triangleCount; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            if (out.writeVector(vertices[indices[3 * i + j]]) != sizeof(Vector3)) {
                return false;
            }
        }
    }
    return true;
}

// ---- triangle meshes ----

PhysicsTriangleMesh::PhysicsTriangleMesh(TriangleMesh* meshCore) : core(nullptr) {
    announceToDebugger(true, true);
    core = meshCore;
}

void PhysicsTriangleMesh::announceToDebugger(bool announce, bool skipUpload) {
    if (announce) {
        sharedAnnounce(this, kMeshDebugKind, "PhysicsTriangleMesh");
    }
    if (!skipUpload && core != nullptr) {
        sharedUploadTriangles(this, getCount(0, kMeshArrayTriangles), getBase(0, kMeshArrayTriangles),
                              getBase(0, kMeshArrayVertices));
    }
}

PhysicsTriangleMesh::~PhysicsTriangleMesh() {
    TriangleMesh::destroy(core);
    core = nullptr;
    sharedWithdraw(this);
}

void PhysicsTriangleMesh::destroy(PhysicsTriangleMesh* mesh) {
    if (mesh != nullptr) {
        sdkDelete(mesh);
    }
}

bool PhysicsTriangleMesh::saveToDescriptor(TriangleMeshDescriptor& out) const {
    return core->describe(out);
}

uint32_t PhysicsTriangleMesh::getCount(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsTriangleMesh::getCount");
    return core->arrayCount(part != 0, kind);
}

uint32_t PhysicsTriangleMesh::getFormat(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsTriangleMesh::getFormat");
    return core->arrayFormat(part != 0, kind);
}

const void* PhysicsTriangleMesh::getBase(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsTriangleMesh::getBase");
    return core->arrayBase(part != 0, kind);
}

uint32_t PhysicsTriangleMesh::getStride(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsTriangleMesh::getStride");
    return core->arrayStride(part != 0, kind);
}

void PhysicsTriangleMesh::getMassInformation(float& mass, Matrix3x3& inertia, Vector3& centreOfMass) const {
    if (const MeshMassBlock* block = core->massProperties()) {
        mass = block->mass;
        inertia = block->inertia;
        centreOfMass = block->centreOfMass;
        return;
    }
    mass = kNoMassMarker;
    inertia.setIdentity();
    centreOfMass.setZero();
}

TriangleMesh* PhysicsTriangleMesh::getInternalMesh() {
    AllScenesLock scenes(getSdkCore(), "PhysicsTriangleMesh::getInternalMesh");
    return scenes.isHeld() ? core : nullptr;
}

bool PhysicsTriangleMesh::load(PhysicsStream& stream) {
    if (!core->loadCookedTriangleMesh(stream)) {
        return false;
    }
    announceToDebugger(false, false);
    return true;
}

bool PhysicsTriangleMesh::reload(PhysicsStream& stream) {
    AllScenesLock scenes(getSdkCore(), "PhysicsTriangleMesh::reload");
    return scenes.isHeld() && load(stream);
}

// ---- convex meshes ----

PhysicsConvexMesh::PhysicsConvexMesh(ConvexMeshCore* meshCore) : core(meshCore) {
    announceToDebugger(true, true);
}

void PhysicsConvexMesh::announceToDebugger(bool announce, bool skipUpload) {
    if (announce) {
        sharedAnnounce(this, kMeshDebugKind, "PhysicsConvexMesh");
    }
    if (!skipUpload && core != nullptr) {
        sharedUploadTriangles(this, getCount(0, kConvexArrayTriangles), getBase(0, kConvexArrayTriangles),
                              getBase(0, kConvexArrayVertices));
    }
}

PhysicsConvexMesh::~PhysicsConvexMesh() {
    destroyConvexMeshCore(core);
    core = nullptr;
    sharedWithdraw(this);
}

void PhysicsConvexMesh::destroy(PhysicsConvexMesh* mesh) {
    if (mesh != nullptr) {
        sdkDelete(mesh);
    }
}

uint32_t PhysicsConvexMesh::getCount(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsConvexMesh::getCount");
    return core->getCount(part, kind);
}

uint32_t PhysicsConvexMesh::getFormat(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsConvexMesh::getFormat");
    return core->getFormat(part, kind);
}

const void* PhysicsConvexMesh::getBase(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsConvexMesh::getBase");
    return core->getBase(part, kind);
}

uint32_t PhysicsConvexMesh::getStride(uint32_t part, uint32_t kind) const {
    sharedWarnPart(part, "PhysicsConvexMesh::getStride");
    return core->getStride(part, kind);
}

void PhysicsConvexMesh::getMassInformation(float& mass, Matrix3x3& inertia, Vector3& centreOfMass) const {
    ConvexMassInformation record;
    if (core->getMassInformation(record) != nullptr) {
        mass = record.mass;
        std::memcpy(inertia.m, record.inertia, sizeof(record.inertia));
        centreOfMass.set(record.centerOfMass[0], record.centerOfMass[1], record.centerOfMass[2]);
        return;
    }
    mass = kConvexNoMassAnswer;
    inertia.setIdentity();
    centreOfMass.setZero();
}

bool PhysicsConvexMesh::copyDescriptor(HullMeshDescriptor& out) {
    AllScenesLock scenes(getSdkCore(), "PhysicsConvexMesh::copyDescriptor");
    return scenes.isHeld() && core->copyDescriptor(out);
}

bool PhysicsConvexMesh::reload(PhysicsStream& stream) {
    AllScenesLock scenes(getSdkCore(), "PhysicsConvexMesh::reload");
    return scenes.isHeld() && load(stream);
}

bool PhysicsConvexMesh::load(PhysicsStream& stream) {
    if (!core->load(stream)) {
        return false;
    }
    announceToDebugger(false, false);
    return true;
}

// ---- height fields ----

HeightFieldObject::HeightFieldObject(HeightFieldData* fieldCore) : core(fieldCore) {
    announceToDebugger(true, true);
}

void HeightFieldObject::announceToDebugger(bool announce, bool) {
    if (announce) {
        sharedAnnounce(this, kHeightFieldDebugKind, "PhysicsHeightField");
    }
}

HeightFieldObject::~HeightFieldObject() {
    if (core != nullptr) {
        sdkDelete(core);
        core = nullptr;
    }
    sharedWithdraw(this);
}

void HeightFieldObject::destroy(PhysicsHeightField* heightField) {
    if (heightField != nullptr) {
        sdkDelete(static_cast<HeightFieldObject*>(heightField));
    }
}

bool HeightFieldObject::saveToDescriptor(HeightFieldDescriptor& out) const {
    return core->saveDescriptor(out);
}
size_t HeightFieldObject::copySamples(void* buffer, size_t bufferBytes) const {
    return core->copySamples(buffer, bufferBytes);
}
uint32_t HeightFieldObject::getRowCount() const {
    return core->getRowCount();
}
uint32_t HeightFieldObject::getColumnCount() const {
    return core->getColumnCount();
}
uint32_t HeightFieldObject::getFormat() const {
    return core->getFormat();
}
uint32_t HeightFieldObject::getSampleStride() const {
    return core->getSampleStride();
}
float HeightFieldObject::getValueA() const {
    return core->getValueA();
}
float HeightFieldObject::getValueB() const {
    return core->getValueB();
}
float HeightFieldObject::getValueC() const {
    return core->getValueC();
}
uint32_t HeightFieldObject::getFlags() const {
    return core->getFlags();
}
float HeightFieldObject::getHeight(float x, float z) const {
    return core->getHeight(x, z);
}

bool HeightFieldObject::loadFromDescriptor(const HeightFieldDescriptor& descriptor, size_t sampleBytes) {
    AllScenesLock scenes(getSdkCore(), "PhysicsHeightField::loadFromDescriptor");
    return scenes.isHeld() && core->load(descriptor, sampleBytes);
}

bool HeightFieldObject::modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows,
                                      uint32_t columns, uint32_t sourceStride, const void* source) {
    AllScenesLock scenes(getSdkCore(), "PhysicsHeightField::modifySamples");
    return scenes.isHeld() && core->modifySamples(startRow, startColumn, rows, columns, sourceStride, source);
}

} // namespace vireo::physicssdk
