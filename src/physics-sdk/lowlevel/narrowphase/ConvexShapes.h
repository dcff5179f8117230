#pragma once
// The cooked geometry the convex kernels read, and how they see a convex shape. A low-level shape of kind 6
// carries a ConvexGeometry (a cooked hull), one of kind 7 a TriangleMeshGeometry (a cooked triangle mesh);
// both start with the shape's local box, as every cooked geometry does. makeConvexGeometry and
// makeTriangleMeshGeometry check the cooked data once, before any kernel reads it: every index and edge id
// the kernels follow is in range, so the kernels themselves trust it.
//
// The two ConvexPolyhedron adapters are built on the kernel's stack: HullPolyhedron over a ConvexHullData,
// BoxPolyhedron over a BoxGeometry (eight vertices, six faces, twelve edges).

#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexPolyhedron.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConvexHullData;
class TriangleMeshData;

// The most vertices and polygons a hull may have for the kernels: vertex indices are 8-bit.
inline constexpr uint32_t kConvexMostVertices = 256;
inline constexpr uint32_t kConvexMostPolygons = 256;
// The largest vertex coordinate the kernels take: differences and their cross products stay finite.
inline constexpr float kCookedMostCoordinate = 1.0e15f;
// How far a hull plane normal's squared length may be from 1.
inline constexpr float kConvexNormalTolerance = 1.0e-3f;

struct ConvexGeometry {
    CookedShapeBounds bounds; // first, as every cooked geometry
    const ConvexHullData* hull = nullptr;
};

struct TriangleMeshGeometry {
    CookedShapeBounds bounds; // first, as every cooked geometry
    const TriangleMeshData* mesh = nullptr;
};

// Fills the record from a cooked hull; false, with a code-1 report and the record untouched, when the hull
// has no vertices or polygons, more than kConvexMostVertices vertices or kConvexMostPolygons polygons, a
// polygon of fewer than three corners, a corner past the vertices, an edge id past the edge count, a
// vertex past kCookedMostCoordinate, a plane that is not finite, or a plane normal that is not of unit
// length.
bool makeConvexGeometry(ConvexGeometry& out, const ConvexHullData& hull);
// Fills the record from a cooked mesh; false, with a code-1 report and the record untouched, when the mesh
// has no vertices, triangles or collision model, a vertex past kCookedMostCoordinate, a triangle corner past
// the vertices, a collision model over more triangles than the mesh has, or no group or polygon id arrays
// (the convex-mesh kernel batches the triangles by them).
bool makeTriangleMeshGeometry(TriangleMeshGeometry& out, const TriangleMeshData& mesh);

// The records behind a shape of kind 6 or 7 (null for another kind or a shape without cooked data).
const ConvexGeometry* convexGeometryOf(const ShapeRecord& shape);
const TriangleMeshGeometry* triangleMeshGeometryOf(const ShapeRecord& shape);

// The contact of a sphere (shape 0) and a hull (shape 1): from the hull's nearest point to the sphere's
// centre, or, for a centre inside the hull, from the face it lies least deep behind; none when the
// separation passes margin. The table's sphere-convex entry runs it with kKernelContactMargin.
bool collideSphereConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                         const ShapePose& pose1, ContactSink& sink, float margin);

// The contacts of a capsule (shape 0) and a hull (shape 1) from the closest points of the capsule's segment
// and the hull (for a segment reaching into the hull, from the way out of least depth: a face normal or an
// axis across the segment and a hull edge); a segment lying along a face, within kCapsuleConvexFlatCosine of
// parallel, touches it at the two ends of its stretch over the face. None when the separation passes margin.
bool collideCapsuleConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                          const ShapePose& pose1, ContactSink& sink, float margin);

// The contacts of a plane (shape 0) and a hull (shape 1): the hull vertices within margin of the plane's
// front, the deepest kMaxPlaneConvexContacts of them.
bool collidePlaneConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                        const ShapePose& pose1, ContactSink& sink, float margin);

inline constexpr float kCapsuleConvexFlatCosine = 0.999f;
inline constexpr float kCapsuleConvexStretchMinimum = 1e-4f; // the shortest stretch given two contacts
// Below this sine between the segment and a hull edge their cross axis is not tried.
inline constexpr float kCapsuleConvexAxisSine = 1e-3f;
inline constexpr uint32_t kMaxPlaneConvexContacts = 8;

// The kernel table's entries of the convex and mesh pairs: sphere-convex, capsule-convex, plane-convex,
// box-convex, convex-convex, box-mesh, convex-mesh and capsule-mesh, each with its separations moved by
// kKernelRestingDepth less the pair's contact distance as the box-box entry does, so a resting pair settles
// kKernelRestingDepth deep.
bool collideSphereConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext);
bool collideCapsuleConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                 const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                 const NarrowPhaseContext& workContext);
bool collidePlaneConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext);
bool collideBoxConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                             const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                             const NarrowPhaseContext& workContext);
bool collideConvexConvexInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                const NarrowPhaseContext& workContext);
bool collideBoxMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                           const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);
bool collideConvexMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext);
bool collideCapsuleMeshInLayer(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext);
// Puts the entries above into the table's entries that hold none.
void installConvexKernels();

class HullPolyhedron final : public ConvexPolyhedron {
public:
    // Over a hull that makeConvexGeometry accepted.
    explicit HullPolyhedron(const ConvexGeometry& geometry);

    uint32_t findSupportPolygon(const Vector3& direction, const AxisFrame& frame) const override;
    uint32_t findSupportPolygonEx(const Vector3& direction, const AxisFrame& frame,
                                  float& extra) const override;
    void project(const Vector3& axis, const AxisFrame& frame, const NarrowPhaseContext& workContext,
                 float& minimum, float& maximum) const override;
    void localBounds(Vector3& minimum, Vector3& maximum) const override;
    const Vector3* localCentre() const override { return &m_centre; }
    int polygonCount() const override { return static_cast<int>(m_polygonCount); }
    const ConvexPolygon* polygon(int index) const override { return m_polygons + index; }
    const ConvexPolygon* polygons() const override { return m_polygons; }
    int edgeCount() const override { return static_cast<int>(m_edgeCount); }
    int vertexCount() const override { return static_cast<int>(m_vertexCount); }
    const Vector3* vertices() const override { return m_vertices; }

private:
    const ConvexGeometry& m_geometry;
    ConvexPolygon m_polygons[kConvexMostPolygons];
    uint32_t m_polygonCount = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_edgeCount = 0;
    const Vector3* m_vertices = nullptr;
    Vector3 m_centre{0, 0, 0};
};

class BoxPolyhedron final : public ConvexPolyhedron {
public:
    explicit BoxPolyhedron(const BoxGeometry& box);

    uint32_t findSupportPolygon(const Vector3& direction, const AxisFrame& frame) const override;
    uint32_t findSupportPolygonEx(const Vector3& direction, const AxisFrame& frame,
                                  float& extra) const override;
    void project(const Vector3& axis, const AxisFrame& frame, const NarrowPhaseContext& workContext,
                 float& minimum, float& maximum) const override;
    void localBounds(Vector3& minimum, Vector3& maximum) const override;
    const Vector3* localCentre() const override { return &m_centre; }
    int polygonCount() const override { return 6; }
    const ConvexPolygon* polygon(int index) const override { return m_polygons + index; }
    const ConvexPolygon* polygons() const override { return m_polygons; }
    int edgeCount() const override { return 12; }
    int vertexCount() const override { return 8; }
    const Vector3* vertices() const override { return m_vertices; }

private:
    float m_half[3];
    Vector3 m_vertices[8];
    ConvexPolygon m_polygons[6];
    Vector3 m_centre{0, 0, 0};
};

} // namespace vireo::physicssdk
