#pragma once
// The hull view of a convex mesh shape: its cooked hull (vertices, polygons, edges and triangles) read as
// the separating-axis and cached overlap tests read a box. Projections scan the vertices; the best face is
// the hull's extreme polygon, the best feature face its support feature.

#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/simulation/BoxShape.h"

namespace vireo::physicssdk {

class ShapeCore;

class ConvexHullView final : public ShapeHullView {
public:
    ConvexHullView() = default;
    explicit ConvexHullView(const ConvexHullData& hull) : m_hull(&hull) {}

    uint32_t vertexCount() const override { return m_hull->vertexCount; }
    const Vector3* vertices() const override { return m_hull->vertices; }
    uint32_t polygonCount() const override { return m_hull->polygonCount; }
    const HullPolygon& polygon(uint32_t index) const override { return m_hull->polygons[index]; }
    uint32_t edgeDirectionCount() const override { return m_hull->edgeCount; }
    const Vector3* edgeNormals() const override { return m_hull->edgeNormals; }
    const EdgeFaceRange* edgeRecords() const override { return m_hull->edgeFaceRanges; }
    // The hull keeps its edge faces as bytes; no 16-bit list.
    const uint16_t* edgeFaces() const override { return nullptr; }
    // About the surface centroid, reaching the farthest vertex.
    void localSphere(BoundingSphere& out) const override;
    // The transform's 3x3 part takes the world axis into the hull's frame.
    void projectOntoAxis(const Vector3& axis, const Matrix3x4& transform, float& minimum,
                         float& maximum) const override;
    uint32_t bestFace(const Vector3& direction, const Matrix3x4* pose) const override;
    uint32_t bestFeatureFace(const Vector3& direction, const Matrix3x4* pose,
                             uint32_t& edgeUsed) const override;
    uint32_t triangleCount() const override { return m_hull->triangleCount; }
    const uint32_t* triangleIndices() const override { return m_hull->triangles; }

private:
    const ConvexHullData* m_hull = nullptr;
};

// The hull a convex shape presents to the overlap tests: the shape itself when it is a hull view (a box),
// else the cooked hull of a convex mesh shape with loaded data, seen through the holder's view. Null for
// anything else.
class ShapeHullSource {
public:
    explicit ShapeHullSource(const ShapeCore* shape);
    const ShapeHullView* view() const { return m_view; }

private:
    ConvexHullView m_convex;
    const ShapeHullView* m_view = nullptr;
};

} // namespace vireo::physicssdk
