#pragma once
// The skeleton mesh: a small closed triangle mesh a shape may carry for swept collision. It holds one byte
// block with, in order, its triangles (28 bytes: plane normal, plane distance, three edge references whose
// bit 31 says the edge runs against the triangle's winding), its unique edges (20 bytes: edge normal, then
// the two vertex indices, the first with 8 flag bits above its low 24) and its vertices (12 bytes). It is
// built from a simple triangle-mesh descriptor, saved to and loaded from a flat block (two words giving the
// byte positions of the edge and vertex areas, then the block), exported as an index triangle list,
// appended to a swept-volume builder and drawn.
//
// A loaded block is outside bytes: load accepts it only when the areas are in order within it, each a
// whole number of records, at most kSkeletonMaxEdges edges, and every vertex index and edge reference in
// range; anything else answers 0 and keeps no data, so the readers never see an unchecked block.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;

inline constexpr uint32_t kSkeletonMaxEdges = 256;
inline constexpr uint32_t kSkeletonTriangleBytes = 28;
inline constexpr uint32_t kSkeletonEdgeBytes = 20;
inline constexpr uint32_t kSkeletonVertexBytes = 12;
inline constexpr uint32_t kSkeletonSavedHeaderBytes = 8;
// Bit 31 of an edge reference: the edge's first vertex is not the triangle's vertex at that corner.
inline constexpr uint32_t kSkeletonReversedEdge = 0x80000000u;
inline constexpr uint32_t kSkeletonEdgeNumberMask = 0x7FFFFFFFu;
// An edge's first vertex word: the index in the low 24 bits, flags above.
inline constexpr uint32_t kSkeletonVertexIndexMask = 0x00FFFFFFu;
// The first word of an edge normal that is not computed yet.
inline constexpr uint32_t kSkeletonNormalUnset = 0xFFFFFFFFu;
// Edge normals: two faces meeting flatter than this cosine share their averaged normal.
inline constexpr float kSmoothEdgeCosine = 0.999f;
// How far toward the other triangle's centroid the interior test point of a crease lies.
inline constexpr float kEdgeTestScale = 0.1f;
// The scale of an edge normal as the facing features hand it to the builder.
inline constexpr float kEdgeNormalScale = 1.0f;
// The drawn vertex markers' size before the drawing scale.
inline constexpr float kSkeletonPointRadius = 0.05f;
inline constexpr uint32_t kSkeletonColourPoint = 0xFFFF00FFu;
inline constexpr uint32_t kSkeletonColourEdgeNormal = 0xFF00FF00u;
inline constexpr uint32_t kSkeletonColourFaceNormal = 0xFF00FFFFu;
inline constexpr uint32_t kSkeletonColourTriangle = 0xFFFF00FFu;

// Descriptor flags.
inline constexpr uint32_t kSimpleMeshFlipWinding = 1;
inline constexpr uint32_t kSimpleMeshIndices16 = 2;

struct SimpleTriangleMeshDescriptor {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t vertexStride = 0;
    uint32_t triangleStride = 0;
    const void* vertices = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

struct SkeletonTriangle {
    Vector3 normal;
    float d;
    uint32_t edges[3];
};
struct SkeletonEdge {
    Vector3 normal;
    uint32_t vertex0; // low 24 bits
    uint32_t vertex1;
};
static_assert(sizeof(SkeletonTriangle) == kSkeletonTriangleBytes, "the saved triangle record");
static_assert(sizeof(SkeletonEdge) == kSkeletonEdgeBytes, "the saved edge record");

// What the swept collision code builds from skeletons (its own record); each append answers the new
// record's index.
class SweptVolumeBuilder {
public:
    virtual ~SweptVolumeBuilder() = default;
    virtual uint32_t pointCount() const = 0;
    virtual uint32_t lineCount() const = 0;
    virtual uint32_t appendWeightedPoint(const Vector3& point, float weight) = 0;
    // A line between two of the builder's points, with the edge's (unrotated) normal.
    virtual uint32_t appendLine(uint32_t point0, uint32_t point1, const Vector3& normal, float weight) = 0;
    // A face of three line entries (edge references with their reversal bits), its plane through the
    // points the builder answers for them.
    virtual uint32_t appendFace(uint32_t entry0, uint32_t entry1, uint32_t entry2) = 0;
    // A point swept along the motion: the line through it along the motion, then the point.
    virtual uint32_t appendSweptPoint(const Vector3& point, const Vector3& motion) = 0;
    // An edge between two swept points with its moved normal; a weight of 0 flags the edge.
    virtual uint32_t appendSweptEdge(uint32_t point0, uint32_t point1, const Vector3& normal,
                                     float weight) = 0;
    // A face of three swept-edge entries (with their reversal bits) on the given plane
    // (dot(normal, p) + d = 0).
    virtual uint32_t appendFaceWithPlane(const Vector3& normal, float d, uint32_t entry0, uint32_t entry1,
                                         uint32_t entry2) = 0;
};

class SkeletonMesh {
public:
    SkeletonMesh() = default;
    virtual ~SkeletonMesh() { release(); }
    SkeletonMesh(const SkeletonMesh&) = delete;
    SkeletonMesh& operator=(const SkeletonMesh&) = delete;

    // 1 on success; 0, with no data kept, for more than kSkeletonMaxEdges edges or a vertex index not
    // below the vertex count (both code 1), a failed edge list or allocation.
    uint32_t build(const SimpleTriangleMeshDescriptor& descriptor);
    virtual uint32_t savedSize() const { return m_blockSize + kSkeletonSavedHeaderBytes; }
    // Bytes written, 0 when the capacity is below savedSize.
    uint32_t save(void* out, uint32_t capacity) const;
    // size when the block is accepted (see the header comment), else 0 and no data.
    uint32_t load(const void* block, uint32_t size);
    // The triangle count, with the descriptor over the vertices and an index list made on first use; 0 and
    // a cleared descriptor without data.
    uint32_t exportTriangles(SimpleTriangleMeshDescriptor& out);
    void appendAll(SweptVolumeBuilder& builder, const Matrix3x4& pose) const;
    // The features facing the direction (triangles whose plane normal, unrotated, has a dot product with it
    // of at least 0), moved by the pose and swept along the motion: each such triangle's edges, each once
    // with its two vertices, then the triangle on its moved plane; afterwards every vertex no facing edge
    // used. Nothing when the scratch maps cannot be allocated.
    void appendFacing(SweptVolumeBuilder& builder, const Matrix3x4& pose, const Vector3& direction,
                      const Vector3& motion);
    // scale: the caller's drawing scale (the skeleton and visualisation SDK parameters multiplied).
    void draw(DebugRenderer& renderer, const Matrix3x4& pose, float scale) const;
    void release();

    uint32_t triangleCount() const { return m_triangleCount; }
    uint32_t edgeCount() const { return m_edgeCount; }
    uint32_t vertexCount() const { return m_vertexCount; }
    const SkeletonTriangle* triangles() const { return m_triangles; }
    const SkeletonEdge* edges() const { return m_edges; }
    const Vector3* vertices() const { return m_vertices; }
    // A number no earlier features of any skeleton had, taken anew whenever this skeleton's features change
    // (a block allocated or released): what was filled from the skeleton under one stamp still holds its
    // features while the stamp stays.
    uint64_t contentStamp() const { return m_contentStamp; }

private:
    bool allocateBlock(uint32_t triangles, uint32_t edges, uint32_t vertices);
    bool blockIsConsistent() const;
    uint32_t cornerVertex(const SkeletonTriangle& triangle, uint32_t corner) const;

    uint8_t* m_block = nullptr;
    uint32_t m_blockSize = 0;
    SkeletonTriangle* m_triangles = nullptr;
    SkeletonEdge* m_edges = nullptr;
    Vector3* m_vertices = nullptr;
    uint32_t m_triangleCount = 0;
    uint32_t m_edgeCount = 0;
    uint32_t m_vertexCount = 0;
    uint32_t* m_exported = nullptr;
    // appendFacing's maps, vertices then edges, to the builder's index plus 1 (0: not appended yet).
    uint32_t* m_scratch = nullptr;
    uint32_t m_scratchCapacity = 0;
    uint64_t m_contentStamp = 0;
};

} // namespace vireo::physicssdk
