#pragma once
// Contacts of a box against a triangle mesh cooked as a height surface (height axis 0, 1 or 2); a mesh
// without a height axis gets none here. The mesh's collision tree lists the triangles near the box. A box
// over a single triangle and well inside its edges takes that triangle's plane for its sunk corners;
// otherwise every listed triangle is tested feature by feature: box corners below the triangle and over
// it in plan (each corner once per call), mesh vertices inside the box (measured along the height
// direction, each vertex once per call), and box edges swept along the height direction against the
// triangle edges its flag byte leaves in. The box is the contact's first shape, the mesh its second;
// normals point out of the surface towards the box and a negative separation is a penetration.
//
// The scratch is the context's ContactWorkspace (the tree query, its touched-triangle list and the vertex
// stamps); a context serves one call at a time.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/simulation/MeshContacts.h"

#include <cstdint>

namespace vireo::physicssdk {

class ContactWorkspace;
class ShapeCore;
class TriangleMeshShape;

// The flag-byte bits (of the byte the kernels read) that keep triangle edges 0-1, 1-2 and 2-0 out of the
// edge contacts.
inline constexpr uint8_t kBoxMeshEdge0Skipped = 0x01;
inline constexpr uint8_t kBoxMeshEdge1Skipped = 0x04;
inline constexpr uint8_t kBoxMeshEdge2Skipped = 0x02;
// The lengthening of a box edge at each end before it is swept against the triangle edges.
inline constexpr float kBoxMeshEdgeExtension = 1.0e-3f;

// The pair entry of a box shape against a triangle mesh shape. The tree query failing is reported with
// code 4 and gives no contacts.
void generateBoxHeightMeshContacts(ShapeCore& box, TriangleMeshShape& mesh, MeshContactSink& sink,
                                   MeshContactContext& context);
// The box over the first listed triangle: false, with nothing added, when the box's centre lies less than
// the box's bounding radius inside one of the triangle's edge planes; otherwise every corner below the
// triangle's plane is added (no features, no materials) and the answer is true.
bool collideBoxSingleTriangle(ShapeCore& box, TriangleMeshShape& mesh, const uint32_t* triangles,
                              MeshContactSink& sink);
// The feature tests over the listed triangles, in list order; worldBox is the box as a column box,
// corners and cornerDirections its eight corners and unit corner directions.
void collideBoxWithHeightTriangles(ContactWorkspace& context, uint32_t triangleCount,
                                   const uint32_t* triangles, ShapeCore& box, TriangleMeshShape& mesh,
                                   MeshContactSink& sink, const OrientedBox& worldBox, const Vector3* corners,
                                   const Vector3* cornerDirections);

} // namespace vireo::physicssdk
