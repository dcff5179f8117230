#pragma once
// The heightfield shape (kind 7): a shared grid of 16-bit height samples (HeightFieldData) scaled into the
// shape's frame by a row, a height and a column scale. Local x runs along rows (row x rowScale), y is the
// height (sample x heightScale) and z runs along columns (column x columnScale).
//
// The shape's low-level geometry is a LowLevelHeightfield over the same samples, owned by the shape; the
// grid's indexing and its feature tests (vertices, edges 3v + k, triangles 2v + k, convexity, activity,
// the per-cell feature search) are that record's, so contact generation and the shape's queries agree on
// every feature. The data's first value is the vertical extent, its second the thickness and its third
// the convex-edge threshold; the low-level record takes them as its thickness, solid extent and flat-edge
// tolerance.
//
// The solid side is below the surface unless the vertical extent or the thickness is above 0 (then the
// shape faces down: the solid is above and its normals point down). A triangle whose material is the hole
// material is a hole: rays pass through it and no overlap meets it.

#include "physics-sdk/simulation/SimpleShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

class HeightFieldData;
class LowLevelHeightfield;

// A scale whose magnitude (the height scale: whose value) is not above this has no inverse; the inverse
// then is kHeightfieldNoInverse.
inline constexpr float kHeightfieldShapeTinyScale = 1.0e-6f;
inline constexpr float kHeightfieldNoInverse = 1.0e30f;
// The lowest and highest value a sample can hold (the raycast's vertical box).
inline constexpr float kHeightfieldLowestSample = -32768.0f;
inline constexpr float kHeightfieldHighestSample = 32767.0f;
// The material bits of a triangle; materialIndexHighBits may set only the bits above them.
inline constexpr uint16_t kHeightfieldTriangleMaterialBits = 0x7F;
// getMaterialAt's answer off the grid.
inline constexpr uint16_t kHeightfieldNoMaterialHere = 0xFFFF;
// heightfieldFlags: bit 0 asks contact generation for smoothed normals; no other value is valid.
inline constexpr uint32_t kHeightfieldShapeSmoothNormals = 0x1;
// The low-level integer parameters the setters send.
inline constexpr uint32_t kHeightfieldParameterFlags = 16;
inline constexpr uint32_t kHeightfieldParameterHoleMaterial = 17;
// getTriangle's edge flags: bit i the convexity of the triangle's edge i, bit 4 + i its being on the
// boundary between solid and open.
inline constexpr uint32_t kHeightfieldEdgeConvex0 = 0x1;
inline constexpr uint32_t kHeightfieldEdgeBoundary0 = 0x10;
// The factors of the averaged normal of an edge between two triangles: the mean of the two unit face
// normals. A flipped heightfield's face normals already point to its open side, so its factor is the same.
inline constexpr float kHeightfieldEdgeNormalFactor = 0.5f;
inline constexpr float kHeightfieldFlippedEdgeNormalFactor = 0.5f;
// The box enumeration's buffer and its flags: the box in world space, stop after the first triangle.
inline constexpr uint32_t kHeightfieldBoxBatch = 128;
inline constexpr uint32_t kHeightfieldBoxInWorld = 0x1;
inline constexpr uint32_t kHeightfieldBoxFirstOnly = 0x2;

// Receives the box enumeration's batches of triangle indices.
class HeightfieldTriangleReport {
public:
    virtual ~HeightfieldTriangleReport() = default;
    virtual void onTriangles(uint32_t count, const uint32_t* triangles) = 0;
};

// The argument of closestFeatures: the cell, the point in the shape frame, where the points (three floats
// each) and the features' solid triangles (or null) go, and whether edges and vertices are wanted.
struct ClosestFeatureRequest {
    uint32_t row = 0;
    uint32_t column = 0;
    Vector3 point{0.0f, 0.0f, 0.0f};
    float* points = nullptr;
    int32_t* features = nullptr;
    bool edgesAndVertices = true;
};
// The most entries closestFeatures writes.
inline constexpr uint32_t kHeightfieldMostClosestFeatures = 8;

class HeightfieldShape final : public SimulationShape {
public:
    // The grid, scales, material settings and flags come from the record; a grid the low-level record
    // refuses (fewer than 2 rows or columns, a non-finite scale) leaves the shape without low-level geometry
    // and invalid, as does a grid whose vertical extent, thickness or convex-edge threshold is not finite
    // (the scene refuses invalid shapes with code 1).
    HeightfieldShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    ~HeightfieldShape() override;

    uint32_t getKind() const override { return kShapeHeightfield; }
    const void* getGeometry() const override { return heightField; }
    uint32_t sharedGeometryChanges() const override;
    bool isValid() const override;
    bool fillLowLevelGeometry(LowLevelShapeDescriptor& out) const override;
    const LowLevelHeightfield* lowLevelHeightfield() const { return m_lowLevel; }

    // ---- parameters ----
    const HeightFieldData* getHeightField() const { return heightField; }
    float getHeightScale() const { return heightScale; }
    float getRowScale() const { return rowScale; }
    float getColumnScale() const { return columnScale; }
    uint16_t getMaterialIndexHighBits() const { return materialIndexHighBits; }
    uint16_t getHoleMaterial() const { return holeMaterial; }
    uint16_t getSolidMaterial() const { return solidMaterial; }
    uint32_t getHeightfieldFlags() const { return heightfieldFlags; }
    uint32_t getSurfaceFlags() const override { return heightfieldFlags; }
    float getInverseRowScale() const { return inverseRowScale; }
    float getInverseColumnScale() const { return inverseColumnScale; }
    float getInverseHeightScale() const { return inverseHeightScale; }
    // Each ignores a value within kHeightfieldShapeTinyScale of the current one; a scale not above it
    // (the row and column scales: in magnitude) is kept with code 1 and has no inverse.
    void setHeightScale(float scale);
    void setRowScale(float scale);
    void setColumnScale(float scale);
    // Kept, with code 1 when any of the low seven bits is set.
    void setMaterialIndexHighBits(uint16_t bits);
    // Kept, with code 1 above 0x7F; the pairs of the shape are asked to refresh.
    void setHoleMaterial(uint16_t material);
    // Kept, with code 1 above 1.
    void setHeightfieldFlags(uint32_t flags);
    // The shared grid (not owned) and the low-level record rebuilt over it.
    void setHeightField(const HeightFieldData* data);

    // ---- the grid ----
    uint32_t rows() const;
    uint32_t columns() const;
    int32_t sampleHeight(uint32_t vertex) const;
    bool isTessellated(uint32_t cell) const;
    uint32_t triangleMaterial(uint32_t triangle) const;
    bool isHoleTriangle(uint32_t triangle) const;
    bool isValidTriangle(uint32_t triangle) const;
    bool isValidEdge(uint32_t edge) const;
    // The solid side is above the surface (vertical extent or thickness above 0).
    bool facesDown() const;
    // An odd count of: a negative column scale, a negative row scale, facing down.
    bool isFlipped() const;
    float verticalExtent() const;
    float thickness() const;

    // ---- point queries (local x, z) ----
    bool isInside(float x, float z) const;
    float getHeightAt(float x, float z) const;
    int32_t getTriangleIndexAt(float x, float z) const;
    uint16_t getMaterialAt(float x, float z) const;
    Vector3 getNormalAt(float x, float z) const;
    Vector3 getSmoothNormalAt(float x, float z) const;
    // The surface height in local units at sample-space (sx, sz), the cell clamped to the grid.
    float heightAtSample(float sx, float sz) const;

    // ---- features ----
    // The triangle's corners (the flip applied) in the frame the flags choose: neither the shape frame,
    // useRotation alone the shape frame turned by the world rotation, worldSpace with useRotation the world,
    // worldSpace alone the shape frame moved by the world translation. Edge normals and flags on request.
    // False, with code 1 and only the flags (zeroed) written, for a triangle that does not exist; else
    // whether the triangle is solid.
    bool getTriangle(uint32_t triangle, Vector3 vertices[3], Vector3* edgeNormals, uint32_t* edgeFlags,
                     bool worldSpace, bool useRotation);
    bool isEdgeConvex(uint32_t edge) const;
    bool isEdgeActive(uint32_t edge) const;
    bool isVertexActive(uint32_t vertex) const;
    bool isEdgeOnBoundary(uint32_t edge) const;
    int32_t solidTriangleOfEdge(uint32_t edge) const;
    int32_t solidTriangleOfVertex(uint32_t vertex) const;
    // The mean of the unit face normals of the solid triangles beside the vertex's edges, each counted
    // once per edge, taken by the inverse scales; not normalised.
    Vector3 getVertexNormal(uint32_t vertex) const;
    // The edge's start and its vector to the end, in the shape frame.
    void getEdge(uint32_t edge, Vector3& start, Vector3& vector) const;
    // The point of the edge nearest to the point; returns the unclamped parameter along the edge.
    float closestPointOnEdge(uint32_t edge, const Vector3& point, Vector3& closest) const;
    // The face normal of a triangle in sample space (unnormalised, y 1), and in the shape frame (taken by
    // the inverse scales, pointing to the open side).
    Vector3 faceNormalSample(uint32_t triangle) const;
    Vector3 faceNormalLocal(uint32_t triangle) const;
    Vector3 vertexPosition(uint32_t vertex) const;

    // ---- queries ----
    void computeLocalBounds(MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    // The triangles under the box (solid ones of cells the box's height range meets), in batches of at
    // most kHeightfieldBoxBatch; true when any was reported.
    bool overlapBoxTriangles(const MinMaxBox& box, uint32_t flags, HeightfieldTriangleReport& report);
    // The enumerated-triangle sweeps (EnumeratedTriangleSweeps.h) over the solid triangles the box
    // enumeration lists under the swept volume, each through getTriangle in world space; triangleIndex and
    // faceIndex are the grid's triangle. No hit for an invalid shape.
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    // The candidate contact points of one cell for a point; the count written.
    uint32_t closestFeatures(const ClosestFeatureRequest& request) const;
    // The shape frame's pose in the world.
    const Matrix3x4& worldPose() { return *getGlobalPose(); }

    const HeightFieldData* heightField = nullptr;
    float heightScale;
    float rowScale;
    float columnScale;
    uint16_t materialIndexHighBits;
    uint16_t holeMaterial;
    uint16_t solidMaterial;
    uint32_t heightfieldFlags;
    float inverseRowScale = kHeightfieldNoInverse;
    float inverseColumnScale = kHeightfieldNoInverse;
    float inverseHeightScale = kHeightfieldNoInverse;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;

private:
    void recomputeInverses();
    void recomputeSolidMaterial();
    void rebuildLowLevel();
    void releaseLowLevel();
    Vector3 normalFromSample(const Vector3& sampleNormal) const;

    LowLevelHeightfield* m_lowLevel = nullptr;
};

} // namespace vireo::physicssdk
