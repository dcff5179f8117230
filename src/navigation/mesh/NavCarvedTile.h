#pragma once
// Re-cutting one navigation tile around the carving obstacles that overlap it: the obstacles' hulls are
// built, the tile's ground polygons loaded into a NavMeshCarver and carved, and when anything was cut a
// complete new tile blob is written (header and sections in the stored tile format, no bounds tree, the
// tile's off-mesh links carried over unchanged) and swapped into the mesh in place of the tile, keeping
// its slot and salt so that references into the tile stay valid.

#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "navigation/mesh/NavMeshFormat.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class NavMesh;
class NavMeshCarver;
struct NavMeshTile;

// Ground edges within this of the tile's bounds become border edges (at least the weld cell, which the
// snapped border vertices may be off by).
inline constexpr float kNavCarveBorderEpsilon = 1.0e-3f;

// Cuts the n obstacles (shape matrices, half extents, world bounds as min then max) out of the tile and
// swaps the result in; nothing when n is 0, the tile has no header or nothing was cut. A carve whose
// polygons (with the tile's off-mesh links) would not fit the mesh's polygon bits, or that needs more
// welded vertices than a tile holds, is reported and leaves the tile as it was. When the mesh refuses the
// carved tile, the blob is freed, a report is made and the slot stays empty until the tile is restored.
void carveTile(NavMeshTile* tile, NavMesh& mesh, int32_t n, const Matrix4x4* shapeMatrices,
               const Vector3* halfExtents, const Vector3* bounds);

// The tile's vertices (relative to centre) and ground polygons, each with its own index as source; false
// without a header.
bool loadTilePolygons(const NavMeshTile& tile, NavMeshCarver& carver, const Vector3& centre);

// The carved tile's blob (allocated with allocateNavigation and zero-filled first), or null when it cannot
// be allocated.
uint8_t* buildCarvedTileData(int32_t& outSize, const NavMeshCarver& carver, const NavMeshTile& source,
                             const Vector3& centre);

// Gives every ground edge without a neighbour that lies on a side of the bounds the border code of that
// side (kNavBorderEdge | 0, 2, 4 or 6).
void markTileBorderEdges(NavMeshPolygon* polygons, int32_t count, const Vector3* vertices,
                         const Vector3& boundsMin, const Vector3& boundsMax, float epsilon);

} // namespace vireo
