// The triangle mesh's arrays and helper objects: allocation with their tags, the derived structures and
// release.
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "physics-sdk/foundation/cooking/VertexNormals.h"

#include <new>

namespace vireo::physicssdk {

namespace {

template <typename T> T* meshDataCreate(uint32_t flags) {
    return sdkNewFrom<T>(ScratchHeap{flags});
}

// Takes the pointer by reference so that the member itself becomes null; a second release then
// finds no stale address.
template <typename T> void meshDataDestroy(T*& object) {
    sdkDeleteFrom(ScratchHeap{0}, object);
    object = nullptr;
}

template <typename T> void meshDataFree(T*& array) {
    physicsFreeIfSet(array);
    array = nullptr;
}

} // namespace

// Sets both pointers or neither, so a refused call leaves the view as it was. The counts are the
// caller's to fill.
bool bindMeshView(MeshView& view, uint32_t* triangles, const Vector3* vertices) {
    if (triangles == nullptr || vertices == nullptr) {
        return reportInvalidOperation("a mesh view needs both triangles and vertices", __FILE__, __LINE__);
    }
    view.triangles = triangles;
    view.vertices = vertices;
    return true;
}

TriangleMeshData::TriangleMeshData() {
    bounds.clearToEmpty();
}

// The count is stored before the allocation, so it is set even when null comes back. The old
// pointer is overwritten without being freed; a caller that replaces an array frees it first.
Vector3* TriangleMeshData::allocateVertices(uint32_t count) {
    vertexCount = count;
    vertices =
        static_cast<Vector3*>(physicsAllocate(size_t{count} * sizeof(Vector3), kPhysicsTagMeshVertices));
    return vertices;
}

uint32_t* TriangleMeshData::allocateTriangles(uint32_t count) {
    triangleCount = count;
    triangles = static_cast<uint32_t*>(physicsAllocate(size_t{count} * 12, kPhysicsTagMeshTriangles));
    return triangles;
}

// Sized from triangleCount, so allocateTriangles has to run first.
uint16_t* TriangleMeshData::allocateMaterialIndices() {
    if (triangleCount == 0) {
        return nullptr;
    }
    materialIndices =
        static_cast<uint16_t*>(physicsAllocate(size_t{triangleCount} * 2, kPhysicsTagMeshMaterials));
    return materialIndices;
}

uint32_t* TriangleMeshData::allocateFaceRemap() {
    if (triangleCount == 0) {
        return nullptr;
    }
    faceRemap = static_cast<uint32_t*>(physicsAllocate(size_t{triangleCount} * 4, kPhysicsTagMeshFaceRemap));
    return faceRemap;
}

// The old normals go first, so any failure leaves the member null rather than holding normals of
// an earlier shape.
bool TriangleMeshData::buildVertexNormals() {
    meshDataFree(vertexNormals);
    if (vertexCount == 0) {
        return false;
    }
    vertexNormals = static_cast<Vector3*>(
        physicsAllocate(size_t{vertexCount} * sizeof(Vector3), kPhysicsTagMeshVertexNormals));
    if (vertexNormals == nullptr) {
        return false;
    }
    if (!computeVertexNormals(triangleCount, vertexCount, vertices, triangles, nullptr, vertexNormals,
                              true)) {
        meshDataFree(vertexNormals);
        return false;
    }
    return true;
}

void TriangleMeshData::destroyCollisionModel() {
    meshDataDestroy(collisionModel);
}

// Frees the old model, brings the view up to date with the current arrays, then lets a new model
// read itself from the stream. Vertices and triangles must therefore be loaded before this call.
bool TriangleMeshData::loadCollisionModel(PhysicsStream& stream) {
    destroyCollisionModel();
    meshView.vertexCount = vertexCount;
    meshView.triangleCount = triangleCount;
    // An empty mesh may have no arrays, and bindMeshView would report their null pointers as an
    // invalid operation.
    if (triangleCount != 0) {
        bindMeshView(meshView, triangles, vertices);
    }
    collisionModel = meshDataCreate<MeshCollisionModel>(kMeshDataModelFlags);
    if (collisionModel == nullptr) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "no memory for the mesh's collision model");
    }
    // The model gets the address of the member view, not of a local one, so the view it is bound
    // to lasts as long as this object.
    collisionModel->bindMesh(&meshView);
    if (!collisionModel->readModel(stream)) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "the mesh's collision model cannot be read");
    }
    return true;
}

// Replaces an owned adjacency by one built from the current triangles, with edgeThreshold as the
// active angle. It does not follow later changes to the arrays; a caller that alters them has to
// build again.
bool TriangleMeshData::buildAdjacency() {
    // The marker value 1 is not the address of an object, so it must never reach the delete. It is
    // simply overwritten by the new adjacency below.
    if (adjacencyMember != nullptr &&
        reinterpret_cast<uintptr_t>(adjacencyMember) != kBorrowedAdjacencyMarker) {
        meshDataDestroy(adjacencyMember);
    }
    adjacencyMember = meshDataCreate<TriangleAdjacency>(kMeshDataAdjacencyFlags);
    if (adjacencyMember == nullptr) {
        return false;
    }
    AdjacencyDescription description;
    description.triangleCount = triangleCount;
    description.triangles32 = triangles;
    description.vertices = vertices;
    description.activeAngle = edgeThreshold;
    if (!adjacencyMember->build(description)) {
        // A half-built adjacency is dropped so that a non-null member can be taken as a finished
        // one by adjacency().
        meshDataDestroy(adjacencyMember);
        return false;
    }
    return true;
}

// Works like buildAdjacency, but also asks the list to keep the edges of each triangle and the
// faces of each edge, which are optional parts of the build.
bool TriangleMeshData::buildEdgeList() {
    meshDataDestroy(edgeList);
    edgeList = meshDataCreate<TriangleEdgeList>(kMeshDataEdgeListFlags);
    if (edgeList == nullptr) {
        return false;
    }
    EdgeListDescription description;
    description.triangleCount = triangleCount;
    description.triangles32 = triangles;
    description.vertices = vertices;
    description.activeAngle = edgeThreshold;
    description.keepTriangleEdges = true;
    description.keepEdgeFaces = true;
    if (!edgeList->build(description)) {
        meshDataDestroy(edgeList);
        return false;
    }
    return true;
}

// A failure is not remembered: the member stays null and the next call tries the whole build
// again.
TriangleAdjacency* TriangleMeshData::adjacency() {
    if (adjacencyMember == nullptr) {
        buildAdjacency();
    }
    return adjacencyMember;
}

void TriangleMeshData::release() {
    // Null passes this test as well as an owned object; only the borrowed marker is skipped.
    if (reinterpret_cast<uintptr_t>(adjacencyMember) != kBorrowedAdjacencyMarker) {
        meshDataDestroy(adjacencyMember);
    }
    meshDataFree(triangleGroupIds);
    meshDataFree(triangleRegionIds);
    meshDataFree(triangleFlags);
    destroyCollisionModel();
    meshDataDestroy(edgeList);
    meshDataFree(vertexNormals);
    meshDataFree(faceRemap);
    meshDataFree(materialIndices);
    meshDataFree(triangles);
    meshDataFree(vertices);
    vertexCount = 0;
    triangleCount = 0;
    // The view still holds the addresses of the arrays freed above, so it is cleared with them.
    meshView = MeshView{};
}

// The bounds go back to the empty box, not to zeros: a zero box would count the origin as part of
// the mesh when points are added.
void TriangleMeshData::reset() {
    release();
    flags = 0;
    flatEdgeTolerance = 0.0f;
    triangleGroupCount = 0;
    triangleRegionCount = 0;
    geometricTolerance = 0.0f;
    bounds.clearToEmpty();
}

} // namespace vireo::physicssdk
