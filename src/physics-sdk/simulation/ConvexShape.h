#pragma once
// The convex mesh shape (kind 5): a shape whose geometry is a shared, cooked convex mesh (ConvexMeshData,
// loaded by the convex mesh core). Its bounds come precomputed with the mesh, its raycast runs a ray
// collider over the mesh's collision model, and its overlap tests first try the cheap test of the query
// volume's centre against the hull's planes before the full test against the mesh's triangles. Low-level
// kind 6 (a ConvexGeometry) collides it.

#include "physics-sdk/simulation/SimpleShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConvexMeshData;

// The colours of the convex shape's debug drawing.
inline constexpr uint32_t kConvexColourOutline = 0xFF8040u;
inline constexpr uint32_t kConvexColourFaceNormal = 0x4080FFu;
inline constexpr uint32_t kConvexColourVertexNormal = 0xFFFFFFFFu;
// Bit 0 of the record's convex low-level word: the byte of the low-level geometry it sets.
inline constexpr uint32_t kConvexLowLevelFlagBit = 0x1;
// The hit buffer entries of a raycast that live on the stack (four words each).
inline constexpr uint32_t kConvexRayStackHits = 4;

class ConvexShape final : public SimulationShape {
public:
    ConvexShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    uint32_t getKind() const override { return kShapeConvex; }
    const void* getGeometry() const override { return mesh; }
    // A shape needs loaded mesh data.
    bool isValid() const override;
    bool fillLowLevelGeometry(LowLevelShapeDescriptor& out) const override;

    // Stores the mesh (not owned, never released here).
    void setMesh(const ConvexMeshData* data);
    // The mesh data's user-facing mesh object.
    void* getMesh() const;
    uint32_t getMeshFlags() const { return meshFlags; }

    void computeLocalBounds(MinMaxBox& out) const override;
    void computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    // The closest hit (or with firstHit any hit) of the ray on the hull's outside within maxDistance. A
    // hit beyond maxDistance still leaves its distance in hit.distance.
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    // The mesh-backed sweeps (MeshSweeps.h) over the collision model the convex mesh embeds (the hull's
    // triangles, read from its mesh at the shape's world pose), with the calling thread's narrow-phase
    // context of the scene; faceIndex is the hull triangle. No hit without loaded mesh data.
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    // Whether the world point lies on the inner side of every hull polygon plane (of every hull triangle's
    // plane for a hull without polygons).
    bool containsCentre(const Vector3& worldPoint);

    const ConvexMeshData* mesh = nullptr;
    uint32_t meshFlags;
    uint32_t lowLevelFlag;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;
};

} // namespace vireo::physicssdk
