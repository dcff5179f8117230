#pragma once
// The triangle mesh shape (kind 6): a shape over shared, cooked triangle mesh data (TriangleMesh, not owned
// and not released by the shape). Beyond the operations every kind has (SimpleShapes.h) it gives a
// triangle with its edge information, the triangles under a box, and the raycast that names both the
// stored triangle and the user's face (the mesh's remap table).
//
// The mesh's geometry object, as the pair dispatch reads it, is the shape's MeshDispatchData. The mesh has
// no low-level geometry of its own: its pairs take the SDK's contact routines (MeshContacts.h).

#include "physics-sdk/geometry/ShapePairDispatch.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

class TriangleMesh;
class TriangleMeshData;

// meshFlags bits (the first also a heightfield's): build the vertex normals at creation and interpolate
// contact and hit normals from them; cast rays against both faces of every triangle.
inline constexpr uint32_t kSurfaceSmoothNormals = 0x1;
inline constexpr uint32_t kSurfaceDoubleSided = 0x2;

// getTriangle's edge flags: the edge is an active edge (one bit per edge slot), and an active edge without
// a neighbour triangle across it.
inline constexpr uint32_t kTriangleEdgeActive0 = 0x1;
inline constexpr uint32_t kTriangleEdgeActive1 = 0x2;
inline constexpr uint32_t kTriangleEdgeActive2 = 0x4;
inline constexpr uint32_t kTriangleEdgeOpen0 = 0x10;
inline constexpr uint32_t kTriangleEdgeOpen1 = 0x20;
inline constexpr uint32_t kTriangleEdgeOpen2 = 0x40;

// overlapBoxTriangles flags: the box is in world space; only the first triangle is wanted.
inline constexpr uint32_t kBoxTrianglesWorldSpace = 0x1;
inline constexpr uint32_t kBoxTrianglesFirstOnly = 0x2;

// Debug-drawing colours of the mesh.
inline constexpr uint32_t kMeshColourOutline = 0xFFFF0000u;
inline constexpr uint32_t kMeshColourActiveEdge = 0xFFFF0000u;
inline constexpr uint32_t kMeshColourVertexNormal = 0x2266AAu;
inline constexpr uint32_t kMeshColourFaceNormal = 0xAA6622u;

// What overlapBoxTriangles hands its triangle indices to.
class MeshTriangleReport {
public:
    virtual ~MeshTriangleReport() = default;
    virtual void reportTriangles(uint32_t count, const uint32_t* indices) = 0;
};

class TriangleMeshShape final : public SimulationShape {
public:
    // Takes the record's triangleMesh, meshFlags and meshPagingMode; builds the mesh's vertex normals when
    // kSurfaceSmoothNormals asks for them.
    TriangleMeshShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    uint32_t getKind() const override { return kShapeTriangleMesh; }
    const void* getGeometry() const override { return &dispatchData; }
    // A mesh with triangles and a collision model.
    bool isValid() const override;

    void setMesh(TriangleMesh* value) { mesh = value; }
    TriangleMesh* getMeshData() const { return mesh; }
    const TriangleMeshData& meshData() const;
    uint32_t getMeshFlags() const { return meshFlags; }
    const TriangleMeshData* getTriangleMeshData() const override {
        return mesh != nullptr ? &meshData() : nullptr;
    }
    uint32_t getSurfaceFlags() const override { return meshFlags; }
    uint32_t getPagingMode() const { return pagingMode; }
    // The mesh as the low-level convex-mesh kernel reads it (hulls against a mesh without a height axis),
    // checked once at creation; null when the mesh lacks what the kernel needs (its group and polygon ids).
    const TriangleMeshGeometry* convexKernelGeometry() const {
        return m_convexKernelReady ? &m_convexKernelGeometry : nullptr;
    }
    // The user's face of a stored triangle: remap[triangle] when the mesh has a remap table.
    uint32_t userTriangleIndex(uint32_t triangle) const;
    // The triangle's material: the mesh's per-triangle material when it has a table, else the shape's.
    uint16_t triangleMaterial(uint32_t triangle) const;
    // The stored triangle's corners in world space.
    void worldTriangle(uint32_t triangle, Vector3 (&out)[3]);

    // The triangle's corners through the transform worldSpace and useRotation choose (none, the rotation
    // only, the translation only, or the whole global pose); with edgeNormals or edgeFlags, the edge
    // information of its adjacency entries. Answers 0.
    uint32_t getTriangle(uint32_t triangle, Vector3 (&vertices)[3], Vector3* edgeNormals, uint32_t* edgeFlags,
                         bool worldSpace, bool useRotation);
    // The triangles the box touches go to the report's reportTriangles; true when any were found.
    bool overlapBoxTriangles(const OrientedBox& box, uint32_t flags, MeshTriangleReport& report);

    // ---- the shape operations ----
    void computeLocalBounds(MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    // The fetched-mesh sweeps (MeshSweeps.h) over the collision model the mesh references, at the shape's
    // world pose, with the calling thread's narrow-phase context of the scene; each triangle through
    // worldTriangle, faceIndex through the remap table.
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;

    TriangleMesh* mesh = nullptr;
    uint32_t meshFlags;
    uint32_t pagingMode;
    MeshDispatchData dispatchData;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;

private:
    TriangleMeshGeometry m_convexKernelGeometry;
    bool m_convexKernelReady = false;
};

} // namespace vireo::physicssdk
