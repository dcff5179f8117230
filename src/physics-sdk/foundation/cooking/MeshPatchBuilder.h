#pragma once
// Splits a triangle mesh into convex patches, each subdivided into smooth regions: edges are classified
// as sharp and as concave-and-sharp; regions grow across edges that are not sharp; patches grow across
// edges that are not concave-and-sharp while every patch stays convex; inside each patch, regions whose
// normals are close merge, and the patch's region ids are renumbered from 0.

#include <cstdint>

namespace vireo::physicssdk {

class GrowableArray;
class TriangleEdgeList;
struct Plane;
struct Vector3;

// The active angle of the edge list the builder uses (radians).
inline constexpr float kPatchActiveAngle = 0.1f;
// A crease whose angle between the two unit normals exceeds this (radians) is sharp.
inline constexpr double kPatchSharpAngle = 0.1;
// How far a vertex may lie in front of a patch triangle's plane and the patch still count as convex.
inline constexpr float kPatchConvexTolerance = 1.0e-3f;
// Regions of one patch whose triangles' unit normals have a dot product above this merge.
inline constexpr float kPatchMergeCosine = 0.99f;

// Secondary allocator flags of the two id arrays.
inline constexpr uint32_t kPatchIdsFlags = 42;
inline constexpr uint32_t kRegionIdsFlags = 41;
// Report line of a triangle added twice to one patch.
inline constexpr int32_t kPatchTriangleTwiceLine = 581;

// The id of a triangle not yet in a region or a patch.
inline constexpr uint32_t kNoPatchId = 0xFFFFFFFFu;

class MeshPatchBuilder {
public:
    MeshPatchBuilder() { resetOutputs(); }
    ~MeshPatchBuilder() { release(); }
    MeshPatchBuilder(const MeshPatchBuilder&) = delete;
    MeshPatchBuilder& operator=(const MeshPatchBuilder&) = delete;

    void resetOutputs();
    void release();
    // Fills patchIds and regionIds (one per triangle), patchCount and regionCount. False when the edge
    // list cannot be built or has no edges, or an allocation fails; ids built so far stay until release.
    bool build(uint32_t triangleCount, const uint32_t* triangles, const Vector3* vertices);

    uint32_t* patchIds = nullptr;
    uint32_t regionCount = 0;
    uint32_t* regionIds = nullptr;
    // The number of convex patches (1 + the largest patch id).
    uint32_t patchCount = 0;

private:
    bool classifyEdges(uint8_t* sharp, uint8_t* concaveSharp);
    bool growRegions(uint32_t triangleCount, const uint8_t* sharp);
    bool growPatches(uint32_t triangleCount, const uint8_t* concaveSharp);
    uint32_t* seedOrder(uint32_t triangleCount, const uint8_t* concaveSharp);
    bool refineRegions(uint32_t triangleCount);
    bool growPatch(uint32_t startTriangle, uint32_t idCapacity);
    void visitTriangle(GrowableArray& stack, uint32_t triangle, uint32_t entryVertex);
    bool acceptTriangle(uint32_t triangle, uint32_t entryVertex);
    void mergeSimilarRegions(uint32_t count, const uint32_t* patchTriangles, const Vector3* normals);
    bool renumberRegions(uint32_t count, const uint32_t* patchTriangles);

    TriangleEdgeList* m_edgeList = nullptr;
    const uint32_t* m_triangles = nullptr;
    const Vector3* m_vertices = nullptr;
    const uint8_t* m_edgeStops = nullptr;
    GrowableArray* m_patchTriangles = nullptr;
    GrowableArray* m_patchVertices = nullptr;
    uint32_t* m_ids = nullptr;
    uint32_t m_currentId = 0;
    Plane* m_planes = nullptr;
    uint32_t m_addedCount = 0;
};

} // namespace vireo::physicssdk
