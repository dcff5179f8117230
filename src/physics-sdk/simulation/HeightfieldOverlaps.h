#pragma once
// Boolean overlap of spheres, capsules, oriented boxes and convex hulls with a heightfield shape, and the
// segment crossing test they build on. Every test works in the heightfield's frame (x along rows, y the
// height, z along columns): the volume forms take the volume already there, the trigger-pair entries turn
// the other shape's world volume into it first.
//
// The solid side is below the surface unless the vertical extent or the thickness is above 0. A point is
// in the solid when its height above the surface d is: with thickness 0, d <= 0 (solid below) or d > 0
// (solid above); with thickness t below 0, t <= d <= 0; above 0, 0 < d < t. Points over a hole are in no
// solid.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class HeightfieldShape;
class ShapeCore;
class ShapePairDispatch;
struct OverlapPairCache;
struct PairTestScratch;

// The caller sets the point and hit = 0; the crossing test sets hit = 1 at the first solid crossing.
struct SegmentCrossingResult {
    Vector3 point{0.0f, 0.0f, 0.0f};
    uint32_t hit = 0;
};

// Whether a height d above the surface lies in the solid (see the file comment).
bool isOnSolidSide(const HeightfieldShape& heightfield, float d);

// Walks the segment (shape frame) over the grid as the raycast does and sets result.hit at the first
// crossed edge that has a solid triangle, is active and where the segment is in the solid. The part of the
// segment beyond the grid (grown by a cell) crosses no edge and is not walked.
void segmentCrossesHeightfield(const HeightfieldShape& heightfield, const Vector3& start, const Vector3& end,
                               SegmentCrossingResult& result);

// The crossing tests of the walk, one per kind of crossed edge: the edge at (row, column), the fraction
// along it (the row fraction for the diagonals) and the segment's height there. Each answers false to stop
// the walk (a hit, written to result) and true to go on; an edge outside the grid is passed over.
bool crossRowLineEdge(const HeightfieldShape& heightfield, int64_t row, int64_t column, float along,
                      float height, SegmentCrossingResult& result);
bool crossColumnLineEdge(const HeightfieldShape& heightfield, int64_t row, int64_t column, float along,
                         float height, SegmentCrossingResult& result);
bool crossRowPlusColumnDiagonal(const HeightfieldShape& heightfield, int64_t row, int64_t column, float along,
                                float height, SegmentCrossingResult& result);
bool crossRowMinusColumnDiagonal(const HeightfieldShape& heightfield, int64_t row, int64_t column,
                                 float along, float height, SegmentCrossingResult& result);

// ---- volumes in the heightfield's frame ----

bool sphereOverlapsHeightfield(const HeightfieldShape& heightfield, const Vector3& centre, float radius);
bool capsuleOverlapsHeightfield(const HeightfieldShape& heightfield, const Vector3& end0, const Vector3& end1,
                                float radius);
// The box's rotation has its axes as columns (box frame to heightfield frame).
bool orientedBoxOverlapsHeightfield(const HeightfieldShape& heightfield, const OrientedBox& box);
// A convex hull in the heightfield's frame: its vertices, its edges as pairs of vertex numbers, and its
// face planes (outward normals; inside is where every plane's signed distance is below 0).
struct HeightfieldHullView {
    const Vector3* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* edgeVertices = nullptr;
    uint32_t edgeCount = 0;
    const Plane* planes = nullptr;
    uint32_t planeCount = 0;
};
bool convexHullOverlapsHeightfield(const HeightfieldShape& heightfield, const HeightfieldHullView& hull);

// ---- trigger-pair entries (the other shape first, the heightfield second) ----

bool overlapSphereHeightfield(ShapeCore* sphere, ShapeCore* heightfield, OverlapPairCache* cache,
                              PairTestScratch* scratch);
bool overlapCapsuleHeightfield(ShapeCore* capsule, ShapeCore* heightfield, OverlapPairCache* cache,
                               PairTestScratch* scratch);
bool overlapBoxHeightfield(ShapeCore* box, ShapeCore* heightfield, OverlapPairCache* cache,
                           PairTestScratch* scratch);
// A convex mesh shape's hull; false for a hull beyond the sizes below (a cooked hull stays within them).
inline constexpr uint32_t kHeightfieldHullMostVertices = 256;
inline constexpr uint32_t kHeightfieldHullMostEdges = 768;
inline constexpr uint32_t kHeightfieldHullMostPolygons = 512;
bool overlapConvexHeightfield(ShapeCore* convex, ShapeCore* heightfield, OverlapPairCache* cache,
                              PairTestScratch* scratch);

// Puts the heightfield entries into the dispatch's overlap table (the simulation library's fill of the
// pair tables calls it).
void fillHeightfieldOverlapTests(ShapePairDispatch& dispatch);

} // namespace vireo::physicssdk
