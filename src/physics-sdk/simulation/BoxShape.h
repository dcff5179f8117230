#pragma once
// The box shape: an oriented box given by its half extents in the shape's frame, with the shape operations
// of SimpleShapes.h and a hull view that presents it to contact generation as a convex polyhedron, as a
// convex mesh's hull is: eight corners, six faces with planes and projection ranges, the projection of the
// box onto an axis and the face that best faces a direction.
//
// Corners (signs of x, y, z): 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-), 4 (-,-,+), 5 (+,-,+), 6 (+,+,+),
// 7 (-,+,+). Faces: 0 -z, 1 +x, 2 +z, 3 -x, 4 +y, 5 -y. A face's corners run counter-clockwise seen from
// outside, and its edge entries name the edges from each corner to the next. The twelve edges each carry the
// unit normal halfway between their two faces' normals and a record naming those two faces.

#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

// A box face is read like a hull polygon: vertex count 4, corner and edge index pointers into the static
// tables, the outward plane (dot(normal, p) + d = 0 on the face) and the corners' projection range on the
// normal.
using BoxFace = HullPolygon;

inline constexpr uint32_t kBoxCornerCount = 8;
inline constexpr uint32_t kBoxFaceCount = 6;
inline constexpr uint32_t kBoxEdgeCount = 12;
inline constexpr uint16_t kBoxFaceVertexCount = 4;

// How contact generation reads a convex shape.
class ShapeHullView {
public:
    virtual ~ShapeHullView() = default;
    virtual uint32_t vertexCount() const = 0;
    virtual const Vector3* vertices() const = 0;
    virtual uint32_t polygonCount() const = 0;
    virtual const HullPolygon& polygon(uint32_t index) const = 0;
    virtual uint32_t edgeDirectionCount() const = 0;
    // The unit normals of the edges, one per edge record.
    virtual const Vector3* edgeNormals() const = 0;
    virtual const EdgeFaceRange* edgeRecords() const = 0;
    virtual const uint16_t* edgeFaces() const = 0;
    virtual void localSphere(BoundingSphere& out) const = 0;
    // The interval of the shape placed by transform on the (not necessarily unit) axis.
    virtual void projectOntoAxis(const Vector3& axis, const Matrix3x4& transform, float& minimum,
                                 float& maximum) const = 0;
    // The face whose normal has the largest dot with the direction (taken into the shape's frame when a
    // pose is given); the first of equals.
    virtual uint32_t bestFace(const Vector3& direction, const Matrix3x4* pose) const = 0;
    // As bestFace, unless an edge normal beats the best face: then edgeUsed is 1 and the answer is the
    // better of that edge's two faces (the second on a tie).
    virtual uint32_t bestFeatureFace(const Vector3& direction, const Matrix3x4* pose,
                                     uint32_t& edgeUsed) const = 0;
    // The surface as triangles (three vertex numbers each, wound outwards), for the exact volume tests of
    // the trigger overlaps; a view without them answers 0 and null.
    virtual uint32_t triangleCount() const { return 0; }
    virtual const uint32_t* triangleIndices() const { return nullptr; }
};

class BoxShape final : public SimulationShape, public ShapeHullView {
public:
    BoxShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    uint32_t getKind() const override { return kShapeBox; }
    const void* getGeometry() const override { return &halfExtents; }
    bool isValid() const override {
        return halfExtents.x >= 0.0f && halfExtents.x <= kCoordinateMax && halfExtents.y >= 0.0f &&
               halfExtents.y <= kCoordinateMax && halfExtents.z >= 0.0f && halfExtents.z <= kCoordinateMax;
    }
    bool fillLowLevelGeometry(LowLevelShapeDescriptor& out) const override;
    void getBoxHalfExtents(Vector3& out) const override { out = halfExtents; }

    const Vector3& getDimensions() const { return halfExtents; }
    // Stores the half extents and rebuilds the polyhedron.
    void setDimensions(const Vector3& extents);
    // The world point of (sx hx, sy hy, sz hz), each s a +-1 multiplier.
    Vector3 cornerWorld(float sx, float sy, float sz);
    static const Vector3& getZeroVector();
    void getWorldBox(OrientedBox& out);

    // ---- the shape operations ----
    void computeLocalBounds(MinMaxBox& out) const override;
    void computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;

    // ---- the hull view ----
    uint32_t vertexCount() const override { return kBoxCornerCount; }
    const Vector3* vertices() const override { return corners; }
    uint32_t polygonCount() const override { return kBoxFaceCount; }
    const HullPolygon& polygon(uint32_t index) const override { return faces[index]; }
    uint32_t edgeDirectionCount() const override { return kBoxEdgeCount; }
    const Vector3* edgeNormals() const override;
    const EdgeFaceRange* edgeRecords() const override;
    const uint16_t* edgeFaces() const override;
    void localSphere(BoundingSphere& out) const override;
    void projectOntoAxis(const Vector3& axis, const Matrix3x4& transform, float& minimum,
                         float& maximum) const override;
    uint32_t bestFace(const Vector3& direction, const Matrix3x4* pose) const override;
    uint32_t bestFeatureFace(const Vector3& direction, const Matrix3x4* pose,
                             uint32_t& edgeUsed) const override;
    uint32_t triangleCount() const override { return 2 * kBoxFaceCount; }
    const uint32_t* triangleIndices() const override;

    Vector3 halfExtents;
    Vector3 corners[kBoxCornerCount];
    BoxFace faces[kBoxFaceCount];

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;

private:
    void buildPolyhedron();
};

// The static tables behind every box's faces and edges.
const uint8_t* boxFaceCorners(uint32_t face); // four corner indices
const uint16_t* boxFaceEdges(uint32_t face);  // four edge ids
const Vector3& boxFaceNormal(uint32_t face);

} // namespace vireo::physicssdk
