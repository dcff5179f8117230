#pragma once
// What the heightfield contact kernels ask of the surface besides the record's own feature queries: the
// height and the normal under a point, and a walk along a segment (a shape's edge) over the height grid
// that tests every grid edge the segment passes over and reports a contact where the segment runs below an
// active edge.
//
// Grid coordinates: gx = x x inverseRowScale along rows, gz = z x inverseColumnScale along columns, heights
// in sample units (a local height is the sample height x heightScale). The solid side is below the surface
// (the heightfield faces up) unless facesDown(): then it is above, and normals point down.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

class LowLevelHeightfield;

// The smallest coordinate change of a walked segment, in grid units, that counts as movement along a
// family of grid lines, and the tolerance past the segment's end up to which the walk goes on. The
// heightfield kernels also take it as the distance from 1 within which a squared plane normal counts as
// unit, the smallest usable squared normal, and the least cosine of a kept vertex contact.
inline constexpr float kNarrowPhaseEpsilon = 1e-5f;
// How far from a cell's diagonal (in fx + fz - 1, or fx - fz) a diagonal crossing may lie and still be the
// crossing of that cell's diagonal rather than of a neighbour's.
inline constexpr float kDiagonalTolerance = 0.5f;

// What the walk reports to: the walked segment's vector in the heightfield's local frame, the sink, the
// heightfield's world frame, and the count of contacts reported.
struct HeightfieldEdgeQuery {
    Vector3 direction;
    ContactSink* sink;
    AxisFrame frame;
    uint32_t reported;
};

// The surface height, in sample units, at grid coordinates: the plane of the cell triangle under the point
// (the cell and fractions as cellAndFraction clamps them).
float heightfieldHeightAt(const LowLevelHeightfield& heightfield, float gx, float gz);
// The normal of that triangle in grid units, not normalised: (-du, 1, -dv) with du and dv the triangle's
// height change per row and per column, or (du, -1, dv) when the heightfield faces down.
Vector3 heightfieldNormalAt(const LowLevelHeightfield& heightfield, float gx, float gz);
// The same normal for local coordinates: taken at (x, z) converted to grid units, and returned scaled into
// the local frame by the inverse row, height and column scales; not normalised.
Vector3 heightfieldScaledNormalAt(const LowLevelHeightfield& heightfield, float x, float z);

// Whether a point e = (segment or point height) - (surface height) above the surface, in local units, is
// in the heightfield's solid: with verticalExtent 0, e <= 0 facing up and e > 0 facing down; with
// verticalExtent < 0, verticalExtent <= e <= 0; with verticalExtent > 0, 0 < e < verticalExtent.
bool heightfieldPenetrates(const LowLevelHeightfield& heightfield, float e);

// Walks the segment start-end (local frame) over the grid: x and z steer it, y is the segment's height.
// At each crossing of a row line, a column line, or the diagonal of the cell it is in, it tests the grid
// edge there; where the segment runs into the solid under an active edge it reports a contact to
// query.sink (point on the edge in the world, the normal across the segment and the edge, the separation,
// features 0 and the edge's solid triangle) and counts it in query.reported. Crossings are taken in the
// order of the segment's parameter (row line, column line, anti-diagonal, main diagonal on ties) up to
// 1 + kNarrowPhaseEpsilon. Only the part of the segment over the grid (grown by half a cell) is walked:
// the edges beyond it do not exist, so the contacts are the same, and a segment far outside costs nothing.
void walkSegmentOverHeightfield(const LowLevelHeightfield& heightfield, const Vector3& start,
                                const Vector3& end, HeightfieldEdgeQuery& query);

// The crossing tests of the walk, each at the edge of the given kind that starts at (row, column), at the
// position along it (its parameter from its start), for the segment height y at the crossing; each answers
// true to let the walk go on (an edge outside the grid is skipped with true). Row lines carry the edges
// along columns (kind 0), column lines the edges along rows (kind 2); the anti-diagonal is the diagonal of
// a cell that is not split, the main diagonal that of a split one.
bool crossRowEdge(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along, float y,
                  HeightfieldEdgeQuery& query);
bool crossColumnEdge(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along,
                     float y, HeightfieldEdgeQuery& query);
bool crossAntiDiagonal(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along,
                       float y, HeightfieldEdgeQuery& query);
bool crossMainDiagonal(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along,
                       float y, HeightfieldEdgeQuery& query);

} // namespace vireo::physicssdk
