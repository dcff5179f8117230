#pragma once
// The convex mesh core behind a shared convex mesh: a cooked CVXM stream loaded into the convex mesh data
// that convex shapes collide with, typed access to its arrays, its mass information, and the support
// queries of the collision code: the extreme vertex along a direction by hill climbing over the hull's
// vertex adjacency, and the hull's interval on an axis, seeded from the support map when the hull has one.
//
// A stored stream is outside data: before the core keeps a loaded hull it checks every adjacency record
// (neighbours naming vertices, neighbour ranges within the neighbour list), every polygon corner and every
// support-map seed, so that the climb and the projections never index past the hull's arrays.

#include "physics-sdk/scenecore/ConvexMeshData.h"

#include <cstdint>

namespace vireo::physicssdk {

class ContactWorkspace;
class PhysicsStream;
struct HullValencies;

// The array types of the typed accessors.
inline constexpr uint32_t kConvexArrayTriangles = 0;     // three 32-bit vertex indices each
inline constexpr uint32_t kConvexArrayVertices = 1;      // three floats each
inline constexpr uint32_t kConvexArrayVertexNormals = 2; // three floats each
inline constexpr uint32_t kConvexArrayHullVertices = 3;  // the vertices, read through the hull's accessors
inline constexpr uint32_t kConvexArrayHullPolygons = 4;  // hull polygon records
// The element formats the typed accessors answer.
inline constexpr uint32_t kConvexFormatFloats = 1;
inline constexpr uint32_t kConvexFormatPacked = 2;
inline constexpr uint32_t kConvexFormatIntegers = 4;
// The one selector the typed accessors answer for.
inline constexpr uint32_t kConvexSelectorMesh = 0;
// The stride of a vertex and of a triangle in the typed arrays and in a copied descriptor.
inline constexpr uint32_t kConvexElementStride = 12;

// The start values of projectOnAxis's scan: the first out keeps the smallest projection, the second the
// largest.
inline constexpr float kConvexProjectionLargest = 3.402823466e38f;
inline constexpr float kConvexProjectionLowest = -3.402823466e38f;

// A hull's points and triangles as a mesh description.
struct HullMeshDescriptor {
    uint32_t pointCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStride = 0;
    uint32_t triangleStride = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;

    // The hull mesh rule (HullAndClothMeshes.cpp): false for more than 0xFFFF points with 16-bit indices
    // (flags bit value 2), no points, a point stride below 12, or triangles with a stride below 6 (16-bit)
    // or 12 (32-bit). The triangle count is not tested.
    bool isValid() const;
};

// The mass block of a cooked convex mesh: the mass, the inertia about the centre of mass (row-major) and
// the centre of mass.
struct ConvexMassInformation {
    float mass = 0.0f;
    float inertia[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    float centerOfMass[3] = {0, 0, 0};
};

class ConvexMeshCore final : public ConvexMeshData {
public:
    ConvexMeshCore() = default;
    ~ConvexMeshCore() override { releaseData(); }

    // Reads a CVXM stream; the data held before is released first. False, nothing kept, on another magic
    // or tag (no report); with a code 4 report for a version outside the ones read, damaged or
    // disagreeing parts, a hull the low-level layer cannot collide with, or adjacency, polygon or
    // support-map indices outside the hull.
    bool load(PhysicsStream& stream);
    // Frees the loaded hull, model and support map; the core is as constructed.
    void releaseData();
    // The hull's points and triangles (strides 12, flags 0); true.
    bool copyDescriptor(HullMeshDescriptor& out) const;
    // &out with the stream's mass block copied in, or null (out untouched) for a mesh without one.
    const ConvexMassInformation* getMassInformation(ConvexMassInformation& out) const;
    // The typed accessors: element count, base, format code and stride of an array type; 0 or null for a
    // selector other than kConvexSelectorMesh or an unknown type.
    uint32_t getCount(uint32_t selector, uint32_t type) const;
    const void* getBase(uint32_t selector, uint32_t type) const;
    uint32_t getFormat(uint32_t selector, uint32_t type) const;
    uint32_t getStride(uint32_t selector, uint32_t type) const;
    // The stream's first scalar (the cooked ray tolerance).
    float geometricCenter() const { return m_cooked.tolerance; }

    // The interval of the hull placed at pose on the world axis: minimum and maximum of dot(axis, p) over
    // its vertices. With a support map both ends come from climbs started at the map's seeds, each with a
    // fresh stamp of the workspace; without one (or when the workspace cannot hold a stamp per vertex)
    // every vertex is scanned. An empty hull answers (lowest, largest) plus the offset.
    void projectOnAxis(ContactWorkspace& stamps, float& minimum, float& maximum, const Vector3& axis,
                       const Matrix3x4& pose) const;

private:
    bool checkClimbData() const;
};

// The vertex farthest along direction, reached from start by walking to better neighbours; start is
// replaced by it. Every vertex met is marked with the stamp and not compared again; a strictly greater
// projection is needed to move, so of equal neighbours the first met wins. False (start unchanged) when
// the vertices, the adjacency, its records or the stamp array are missing. The adjacency's records and
// neighbours must lie within the vertices (a loaded core checks them).
bool hullHillClimb(uint32_t& start, const Vector3& direction, const Vector3* vertices,
                   const HullValencies* adjacency, uint32_t stamp, uint32_t* stampArray);

// A core from the physics allocator, or null when it fails; destroyConvexMeshCore frees it.
ConvexMeshCore* createConvexMeshCore();
void destroyConvexMeshCore(ConvexMeshCore* core);

} // namespace vireo::physicssdk
