#pragma once
// The low-level heightfield: a regular grid of 16-bit height samples, each carrying the tessellation bit of
// the cell it starts and the materials of that cell's two triangles. The record keeps the descriptor's
// values, a cached height range and local bounds, and answers the indexing and adjacency of vertices,
// edges and triangles, and the contact-feature queries (convexity, activity, normal clamping, projection,
// normals and the per-cell feature search) that colliders against it use.
//
// Indexing (sample s = row x columns + column; local x = row x rowScale, y = height x heightScale,
// z = column x columnScale):
// - vertex s;
// - edge 3s + k: k 0 joins s and s + 1 (along z), k 1 is the cell's diagonal (s to s + columns + 1 when the
//   cell's tessellation bit is set, else s + 1 to s + columns), k 2 joins s and s + columns (along x);
// - triangle 2s + k, k 0 or 1, of the cell whose first corner is s.
//
// The descriptor usually comes from stored terrain, so creation and the setters refuse values that would
// make the queries read outside the samples or convert a non-finite float to an integer: fewer than 2 rows
// or columns, a stride below 4 bytes, more samples than the 32-bit edge and triangle ids can name, and
// non-finite scales (logged at level 1; a setter keeps the old value). Other odd values (a tiny or negative
// scale, unknown flags, a hole material wider than 7 bits) are stored with a level-3 warning.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// The first four bytes of a sample; a sample is sampleStride bytes, at least these four.
struct HeightfieldSample {
    int16_t height;
    // Bit 7: the tessellation bit of the cell whose first corner is this sample; bits 0-6: the material of
    // that cell's triangle 0.
    uint8_t materialAndTessellation;
    // Bits 0-6: the material of the cell's triangle 1.
    uint8_t secondMaterial;
};
static_assert(sizeof(HeightfieldSample) == 4, "a sample's known fields are four bytes");

// The tessellation bit of a sample's third byte.
inline constexpr uint8_t kHeightfieldTessellationBit = 0x80;
// The material bits of a sample's third and fourth bytes.
inline constexpr uint8_t kHeightfieldMaterialMask = 0x7F;
// Flags bit 0: no contact features on the outer border of the grid.
inline constexpr uint32_t kHeightfieldNoBorderFeatures = 0x1;
// Flags bit 1: contact normals from the blended vertex normals (interpolatedNormal) where a kernel offers it.
inline constexpr uint32_t kHeightfieldSmoothNormals = 0x2;
// The flag bits a heightfield knows; others are stored with a warning.
inline constexpr uint32_t kHeightfieldKnownFlags = 0x3;
// A scale whose magnitude (for the height: whose signed value) is not above this has no usable inverse:
// the largest float stands in for it.
inline constexpr float kHeightfieldTinyScale = 1e-6f;
// The fewest rows or columns a grid can have (one cell), and the narrowest sample.
inline constexpr uint32_t kHeightfieldFewestLines = 2;
inline constexpr uint32_t kHeightfieldSmallestStride = 4;
// The most samples a grid can have: every edge id (3s + 2) must fit a signed 32-bit id.
inline constexpr uint64_t kHeightfieldMostSamples = (uint64_t{0x7FFFFFFF} - 2) / 3 + 1;
// The most edges around one vertex, triangles along one edge, and features one cell yields.
inline constexpr uint32_t kHeightfieldMostVertexEdges = 8;
inline constexpr uint32_t kHeightfieldMostEdgeTriangles = 2;
inline constexpr uint32_t kHeightfieldMostCellFeatures = 8;

// What a heightfield is built from, in its stored order.
struct HeightfieldDescriptor {
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t sampleStride = 0;
    // The samples, rows x columns of sampleStride bytes, row-major; not owned, kept by pointer.
    const void* samples = nullptr;
    float rowScale = 0.0f;
    float columnScale = 0.0f;
    float heightScale = 0.0f;
    float thickness = 0.0f;
    float solidExtent = 0.0f;
    uint32_t flags = 0;
    uint16_t holeMaterial = 0;
    float flatEdgeTolerance = 0.0f;
};

// A sample-space point's cell and its fractions within the cell: the cell index is within
// [0, count - 2] on each axis and the fractions within [0, 1].
struct HeightfieldCell {
    uint32_t row;
    uint32_t column;
    float rowFraction;
    float columnFraction;
};

// One axis of a cell search over a grid of lines sample lines (at least 2): the cell is the value rounded
// down, within [0, lines - 2], and the fraction the rest. Below 0 (or NaN) is cell 0 at fraction 0; on or
// past the last line (or infinite) is the last cell at fraction 1. The comparisons come before the
// conversion, so no value outside the grid reaches the float-to-integer truncation.
void heightfieldLocateAxis(float value, uint32_t lines, uint32_t& cell, float& fraction);

// The height at the fractions (fx along rows, fz along columns) of a cell whose corners (row, column),
// (row, column + 1), (row + 1, column) and (row + 1, column + 1) have the heights h00, h01, h10 and h11:
// the plane of the cell's triangle that holds the point. A split cell's diagonal runs from h00 to h11
// (the triangle h00-h01-h11 when fx < fz, else h00-h10-h11); otherwise from h01 to h10 (h00-h10-h01 when
// fx + fz < 1, else h11-h10-h01).
float heightfieldCellHeight(float h00, float h01, float h10, float h11, bool split, float fx, float fz);

class LowLevelHeightfield {
public:
    // The heightfield of the descriptor, with neither the height range nor the bounds computed yet. Null,
    // with a level-1 log line naming the fault, when the descriptor is refused (see the file comment).
    static LowLevelHeightfield* create(const HeightfieldDescriptor& descriptor);

    virtual ~LowLevelHeightfield();
    LowLevelHeightfield(const LowLevelHeightfield&) = delete;
    LowLevelHeightfield& operator=(const LowLevelHeightfield&) = delete;

    // Heightfields live in the engine's new/delete memory (globalNew, globalDelete).
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // ---- setters: true when the value was stored ----
    // Refused (level 1, old value kept) below 2, or when rows x columns would exceed
    // kHeightfieldMostSamples; a stored value clears the height range. The caller keeps the samples
    // large enough for the new count.
    bool setRows(uint32_t rows);
    bool setColumns(uint32_t columns);
    // Clears the height range.
    void setSamples(const void* samples);
    // Clear the bounds.
    void setThickness(float thickness);
    void setVerticalExtent(float solidExtent);
    // Refused (level 1) when not finite; a tiny value (a height scale of 0 or below) is stored with a
    // warning and the largest float as its inverse. Each stored value clears the bounds.
    bool setHeightScale(float scale);
    bool setRowScale(float scale);
    bool setColumnScale(float scale);
    // Stored; a warning when a bit other than 0 and 1 is set.
    void setFlags(uint32_t flags);
    // Stored; a warning when the value is wider than the 7 material bits.
    void setHoleMaterial(uint16_t material);

    float heightScale() const { return m_heightScale; }
    float rowScale() const { return m_rowScale; }
    float columnScale() const { return m_columnScale; }
    uint16_t holeMaterial() const { return m_holeMaterial; }
    float invRowScale() const { return m_invRowScale; }
    float invColumnScale() const { return m_invColumnScale; }
    float invHeightScale() const { return m_invHeightScale; }
    uint32_t rows() const { return m_rows; }
    uint32_t columns() const { return m_columns; }
    uint32_t sampleStride() const { return m_sampleStride; }
    const void* samples() const { return m_samples; }
    float thickness() const { return m_thickness; }
    float solidExtent() const { return m_solidExtent; }
    float flatEdgeTolerance() const { return m_flatEdgeTolerance; }
    uint32_t flags() const { return m_flags; }
    bool heightRangeValid() const { return m_heightRangeValid != 0; }
    bool boundsValid() const { return m_boundsValid != 0; }
    // Raw sample units; meaningful once the height range is valid.
    float minHeight() const { return m_minHeight; }
    float maxHeight() const { return m_maxHeight; }

    // ---- height range and bounds ----
    void computeHeightRange();
    // Computes the height range first when it is not valid.
    void computeLocalBounds();
    // Recomputes unless both the height range and the bounds are valid.
    void getLocalBounds(Vector3& minimum, Vector3& maximum);

    // ---- cells and triangles ----
    // Whether the local (x, z) lies on the grid; points on the last row or column line do not.
    bool isInsideGrid(float x, float z) const;
    // The cell of a sample-space point: below 0 (or NaN) is cell 0 at fraction 0; on or past the last line
    // (or infinite) is the last cell at fraction 1.
    HeightfieldCell cellAndFraction(float x, float z) const;
    int32_t triangleAtSample(float x, float z) const;
    // The solid triangle under the local (x, z); -1 off the grid or over a hole.
    int32_t triangleAtLocal(float x, float z) const;
    void triangleVertices(int32_t triangle, uint32_t vertices[3]) const;
    // The normal in sample units (raw heights, one unit per row and column), y = 1, not normalised.
    Vector3 triangleNormalSample(int32_t triangle) const;
    bool isHoleTriangle(int32_t triangle) const;

    // ---- adjacency ----
    // The edges at a vertex, clockwise from the one towards row - 1; returns the count (at most 8).
    uint32_t edgesOfVertex(uint32_t vertex, uint32_t edges[kHeightfieldMostVertexEdges]) const;
    // The triangles holding an edge, in ascending order; returns the count (0 for an edge that does not
    // exist, 1 on the border, else 2).
    uint32_t trianglesOfEdge(uint32_t edge, int32_t triangles[kHeightfieldMostEdgeTriangles]) const;
    // The first solid triangle of the edge; -1 when none.
    int32_t solidTriangleOfEdge(uint32_t edge) const;
    // A solid triangle of the edges at positions 0, 2, 4, ... of the vertex's edge list; -1 when none.
    int32_t solidTriangleOfVertex(uint32_t vertex) const;
    // The edge's start and its direction to the end, in local units.
    void edgeSegment(uint32_t edge, Vector3& start, Vector3& direction) const;
    Vector3 edgeDirection(uint32_t edge) const;
    // The point of the edge closest to the local point (clamped to the edge); returns the unclamped
    // parameter along the direction.
    float closestPointOnEdge(uint32_t edge, const Vector3& point, Vector3& closest) const;

    // ---- contact features ----
    // Facing down (the solid side above the surface) when thickness > 0 or solidExtent > 0.
    bool facesDown() const { return m_thickness > 0.0f || m_solidExtent > 0.0f; }
    bool isConvexVertex(uint32_t vertex) const;
    bool isConvexEdge(uint32_t edge) const;
    bool isEdgeActive(uint32_t edge) const;
    bool isVertexActive(uint32_t vertex) const;
    // Keep a local normal inside the cone allowed at the edge or vertex; true when it changed.
    bool clampNormalAtEdge(Vector3& normal, uint32_t edge) const;
    bool clampNormalAtVertex(Vector3& normal, uint32_t vertex) const;
    // A sample's raw height and whether the cell it starts is split by the diagonal from it to the
    // sample one row and one column on.
    int32_t height(uint32_t sample) const;
    bool isTessellated(uint32_t cell) const;
    // The local point projected onto the triangle's plane; true (with the projection) only when it falls
    // strictly inside the triangle.
    bool projectOntoTriangle(int32_t triangle, const Vector3& point, Vector3& projected) const;
    // The mean of the unit normals of the solid triangles at the vertex, in local units and not
    // normalised; (0, 1, 0) when the vertex has no solid triangle.
    Vector3 vertexNormal(uint32_t vertex) const;
    // The vertex normals of the triangle under the local (x, z), blended by the point's barycentric
    // weights; not normalised.
    Vector3 interpolatedNormal(float x, float z) const;
    // The candidate contact features of the cell for a local point: the projections onto its solid
    // triangles and, with includeEdgesAndVertices, the closest points of the edges and the vertices the
    // cell owns. Writes three floats per feature to points and, when ids is not null, the feature's solid
    // triangle; returns the count (at most kHeightfieldMostCellFeatures).
    uint32_t findCellFeatures(uint32_t row, uint32_t column, const Vector3& point,
                              bool includeEdgesAndVertices, float* points, int32_t* ids) const;

private:
    explicit LowLevelHeightfield(const HeightfieldDescriptor& descriptor);

    uint32_t sampleCount() const { return m_rows * m_columns; }
    const uint8_t* sampleBytes(uint32_t sample) const;
    uint32_t triangleMaterial(int32_t triangle) const;
    Vector3 vertexPosition(uint32_t vertex) const;
    // vertexNormal by the vertex's edges and their triangles (any vertex; the border's take this way), and
    // the mean's scaling of the sum of count unit normals.
    Vector3 vertexNormalByEdges(uint32_t vertex) const;
    Vector3 vertexNormalOfSum(const Vector3& sum, uint32_t count) const;
    void edgeEnds(uint32_t edge, uint32_t& first, uint32_t& second) const;
    void recomputeInverses();

    float m_heightScale;
    float m_rowScale;
    float m_columnScale;
    // Set to 0 and read by nothing here.
    [[maybe_unused]] uint16_t m_reservedHalfWord = 0;
    uint16_t m_holeMaterial;
    float m_invRowScale = kCoordinateMax;
    float m_invColumnScale = kCoordinateMax;
    float m_invHeightScale = kCoordinateMax;
    uint32_t m_rows;
    uint32_t m_columns;
    // Set to 1 and read by nothing here.
    [[maybe_unused]] uint32_t m_reservedWord = 1;
    uint32_t m_sampleStride;
    const uint8_t* m_samples;
    float m_thickness;
    float m_solidExtent;
    float m_flatEdgeTolerance;
    uint32_t m_flags;
    uint8_t m_heightRangeValid = 0;
    float m_minHeight = kCoordinateMax;
    float m_maxHeight = kCoordinateMin;
    uint8_t m_boundsValid = 0;
    Vector3 m_boundsMinimum{0.0f, 0.0f, 0.0f};
    Vector3 m_boundsMaximum{0.0f, 0.0f, 0.0f};
};

} // namespace vireo::physicssdk
