#pragma once
// Contacts of a convex hull against a triangle mesh cooked as a height surface (height axis 0, 1 or 2). The
// mesh's collision tree is queried with the hull's world box, and every listed triangle is tested feature by
// feature: hull vertices below the triangle and over it in plan, mesh vertices inside the hull (measured
// along the height direction, each mesh vertex once per call), and hull edges swept along the height
// direction against the triangle's active edges. Every normal points out of the mesh towards the hull; a
// negative separation is a penetration.
//
// All scratch is the calling thread's (its ContactWorkspace: the tree query, its touched-triangle list and
// the mesh-vertex stamps) or the stack; nothing locks.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ContactWorkspace;
class ConvexHullData;
class TriangleMesh;

// Below this dot product of a hull vertex (rotated, not moved) with a triangle's normal the vertex lies on
// the hull's side that faces the triangle.
inline constexpr float kConvexVertexFacingThreshold = 0.0f;
// Triangle flag bits of active edges: edge 0 (vertex 0 to 1), edge 1 (1 to 2), edge 2 (2 to 0).
inline constexpr uint8_t kHeightMeshEdge0Active = 0x08;
inline constexpr uint8_t kHeightMeshEdge1Active = 0x10;
inline constexpr uint8_t kHeightMeshEdge2Active = 0x20;
// The height mode bit of a mesh whose height direction is the negative axis.
inline constexpr uint32_t kHeightDirectionNegative = 0x8;
// The hull vertices the per-call stack arrays hold (hull indices are bytes).
inline constexpr uint32_t kConvexHeightMeshMostVertices = 256;

// One contact as the pair's contact buffer takes it: the convex shape is the first shape, the mesh the
// second; the features are -1 for the hull and the user triangle index for the mesh.
struct ConvexMeshContact {
    float separation;
    Vector3 point;
    Vector3 normal;
    uint16_t convexMaterial;
    uint16_t triangleMaterial;
    int32_t convexFeature;
    uint32_t triangleFeature;
};

// Where the contacts go (the pair's collision interaction).
class ConvexMeshContactSink {
public:
    virtual ~ConvexMeshContactSink() = default;
    virtual void addContactPoint(const ConvexMeshContact& contact) = 0;
};

// The pair as the feature tests read it.
struct ConvexHeightMeshPair {
    const ConvexHullData* hull;
    const Matrix3x4* convexPose;
    uint16_t convexMaterial;
    const TriangleMesh* mesh;
    const Matrix3x4* meshPose;
    uint16_t meshMaterial; // for triangles without a material of their own
};

// The pair entry: the mesh's tree queried with the hull's world box, then the feature tests over what it
// lists. A mesh without a height axis gets nothing. False, with a code 4 report and no contacts, when the
// mesh has no collision data.
bool generateConvexHeightMeshContacts(const ConvexHeightMeshPair& pair, const MinMaxBox& convexWorldBounds,
                                      ContactWorkspace& context, ConvexMeshContactSink& sink);
// The feature tests over the listed triangles, in list order.
void collideConvexWithTriangles(ContactWorkspace& context, uint32_t triangleCount,
                                const uint32_t* triangleIndices, const ConvexHeightMeshPair& pair,
                                ConvexMeshContactSink& sink);
// Whether the point lies inside the hull (on or behind every polygon plane), with separation the smallest
// signed distance along the direction at which the line through the point meets a polygon. convexPose
// (null: the point and direction are hull-local) places the hull. False for a hull without polygons, a point
// in front of a plane, or a line meeting no polygon.
bool pointInsideHullAlongDirection(const Vector3& point, const Matrix3x4* convexPose,
                                   const Vector3& direction, const ConvexHullData& hull, float& separation);

} // namespace vireo::physicssdk
