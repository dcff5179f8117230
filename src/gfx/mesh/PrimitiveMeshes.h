#pragma once
// The engine's ready-made meshes: cube, sphere, capsule, cylinder, plane and quad, made on the processor so
// that the built-in package can carry them and the primitive objects can draw them. Each is centred on the
// origin with y up, has positions, normals and first texture coordinates, one sub-mesh of triangles wound
// clockwise when seen from outside, and its bounds computed.
//
//   cube      side 1
//   sphere    radius 0.5
//   capsule   radius 0.5, height 2 (two hemispheres joined by a cylinder of height 1)
//   cylinder  radius 0.5, height 2, closed by two discs
//   plane     10 x 10 in the xz plane, facing +y, 10 x 10 cells
//   quad      1 x 1 in the xy plane, facing -z

#include "gfx/mesh/Mesh.h"

#include <cstdint>

namespace vireo {

enum class PrimitiveMeshShape : int32_t {
    kCube = 0,
    kSphere = 1,
    kCapsule = 2,
    kCylinder = 3,
    kPlane = 4,
    kQuad = 5,
};

inline constexpr int32_t kPrimitiveMeshShapeCount = 6;

// Segments around the round shapes' y axis and rings from pole to pole.
inline constexpr uint32_t kPrimitiveRoundSegments = 24;
inline constexpr uint32_t kPrimitiveRoundRings = 16;
inline constexpr uint32_t kPrimitivePlaneCells = 10;
inline constexpr float kPrimitivePlaneSize = 10.0f;

// Replaces the mesh's vertices and indices by the shape; false (mesh cleared) for a shape outside the list.
bool buildPrimitiveMesh(Mesh& mesh, PrimitiveMeshShape shape);

} // namespace vireo
