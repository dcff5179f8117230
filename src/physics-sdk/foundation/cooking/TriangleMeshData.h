#pragma once
// The arrays and helper objects of one triangle mesh: vertices, triangles, the per-triangle tables
// (materials, face remap, patch and region ids, edge flags), the collision model and the structures derived
// on request (vertex normals, adjacency, edge list). The MESH loader and the triangle mesh cooker fill it
// through the allocation operations below, in the order the chunk is read or built; release frees
// everything and leaves the data as constructed.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;
class TriangleAdjacency;
class TriangleEdgeList;

// Allocation tags of the arrays (physicsAllocate).
inline constexpr int32_t kPhysicsTagMeshVertices = 268;
inline constexpr int32_t kPhysicsTagMeshTriangles = 269;
inline constexpr int32_t kPhysicsTagMeshMaterials = 270;
inline constexpr int32_t kPhysicsTagMeshFaceRemap = 271;
inline constexpr int32_t kPhysicsTagMeshVertexNormals = 273;
// Secondary allocator flags of the helper objects.
inline constexpr uint32_t kMeshDataModelFlags = 12;
inline constexpr uint32_t kMeshDataAdjacencyFlags = 8;
inline constexpr uint32_t kMeshDataEdgeListFlags = 17;
// The adjacency member holding this value is borrowed, not owned: release leaves it alone.
inline constexpr uintptr_t kBorrowedAdjacencyMarker = 1;
// The active-edge angle (radians) the derived adjacency and edge list start with.
inline constexpr float kMeshDataDefaultEdgeThreshold = 0.1f;
// Bit 2 of the flag word: kept from the description (kMeshChunkMeshFlag in the MESH chunk).
inline constexpr uint32_t kMeshDataMeshFlag = 4;

// Fills the view's two pointers; false, with an invalid-operation report, when either is null.
bool bindMeshView(MeshView& view, uint32_t* triangles, const Vector3* vertices);

class TriangleMeshData {
public:
    TriangleMeshData();
    ~TriangleMeshData() { release(); }
    TriangleMeshData(const TriangleMeshData&) = delete;
    TriangleMeshData& operator=(const TriangleMeshData&) = delete;

    // Store the count and allocate count x 12 bytes (not checked here: callers bound the count).
    Vector3* allocateVertices(uint32_t count);
    uint32_t* allocateTriangles(uint32_t count);
    // One entry per triangle (2 and 4 bytes); null, nothing allocated, for 0 triangles.
    uint16_t* allocateMaterialIndices();
    uint32_t* allocateFaceRemap();
    // Angle-weighted unit normals, one per vertex; false when they cannot be computed.
    bool buildVertexNormals();
    // Replaces the collision model by one read from the stream over this data's triangles and vertices;
    // false with a code-4 report when it cannot be read (the model stays attached).
    bool loadCollisionModel(PhysicsStream& stream);
    // Build the derived structures from the triangles; on failure the member stays null.
    bool buildAdjacency();
    bool buildEdgeList();
    // The adjacency, built first when missing; null when it cannot be built.
    TriangleAdjacency* adjacency();
    // Frees every array and helper object; each member becomes null and each count 0.
    void release();
    // release, then the scalar members as constructed.
    void reset();

    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    Vector3* vertices = nullptr;
    uint32_t* triangles = nullptr; // three corner indices per triangle
    Vector3* vertexNormals = nullptr;
    // The three per-triangle tables of the mesh's own passes.
    uint16_t* triangleGroupIds = nullptr; // patch id per triangle, when triangleGroupCount is not 0
    uint8_t* triangleRegionIds = nullptr; // 1 byte per triangle below 256 regions, else 2 (raw bytes)
    uint8_t* triangleFlags = nullptr;     // edge skip bits per triangle
    MeshCollisionModel* collisionModel = nullptr;
    uint16_t* materialIndices = nullptr; // per triangle, or null
    uint32_t* faceRemap = nullptr;       // per triangle: the user's triangle it came from, or null
    TriangleAdjacency* adjacencyMember = nullptr;
    TriangleEdgeList* edgeList = nullptr;
    float edgeThreshold = kMeshDataDefaultEdgeThreshold;
    MeshView meshView;

    uint32_t flags = 0;
    float flatEdgeTolerance = 0.0f;
    uint32_t triangleGroupCount = 0;
    uint32_t triangleRegionCount = 0;
    float geometricTolerance = 0.0f;
    MinMaxBox bounds;

private:
    void destroyCollisionModel();
};

// The triangle remap table of a mesh's data (the user's triangle each one came from), or null when it has
// none.
inline const uint32_t* meshRemapTable(const TriangleMeshData& mesh) {
    return mesh.faceRemap;
}
// The three vertex indices of triangle i (below the triangle count).
inline const uint32_t* meshTriangleVertexIndices(const TriangleMeshData& mesh, uint32_t triangle) {
    return mesh.triangles + 3 * size_t{triangle};
}
// Vertex i (below the vertex count).
inline const Vector3* meshVertexAt(const TriangleMeshData& mesh, uint32_t vertex) {
    return mesh.vertices + vertex;
}

} // namespace vireo::physicssdk
