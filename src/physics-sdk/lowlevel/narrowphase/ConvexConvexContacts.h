#pragma once
// Contacts between two convex shapes (two hulls, or a box and a hull through the box adapter): a quick
// rejection along the axis that separated them last, a separating-axis test over the face normals (then,
// when the faces' polygon pair clips to nothing, also over the cross products of candidate edges), the
// polygon pair chosen by the winning axis, and clipPolygonPair. A resting pair reuses its polygon pair
// while its relative pose stays within kPoseCacheTolerance. A pair that overlaps on every axis but whose
// polygon pairs clip to nothing (a deep overlap) gets one contact at shape 0's deepest vertex.
//
// The per-pair record lives in storage the pair owns (PairCacheRef::ownedRecord), so a pair's contacts do
// not depend on which worker updated it last; the pair word is 1 when the last call found contacts.

#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

#include <cstdint>

namespace vireo::physicssdk {

struct ConvexPairRecord {
    float relativePose[7]; // shape 0's position and rotation in shape 1's frame, when the pair was chosen
    Vector3 axis;          // the last separating axis, or zero
    uint16_t polygon0;     // 0xFFFF: no polygon pair
    uint16_t polygon1;
    uint8_t referenceIsShape0;
};
inline constexpr uint16_t kNoConvexPolygon = 0xFFFF;

// The outcome of a separating-axis pass: separated (false) with the separating axis, or the least overlap,
// its axis (world), its kind (0 a face of shape 0, 1 a face of shape 1, 2 an edge cross product) and the
// best polygon of each shape (-1 when none was tested).
struct ConvexAxisResult {
    float overlap;
    Vector3 axis;
    int kind;
    int polygon0;
    int polygon1;
};

// Everything the passes need about the pair.
struct ConvexPairFrames {
    AxisFrame frame0;
    AxisFrame frame1;
    AxisFrame oneInZero;  // shape 1 in shape 0's frame
    AxisFrame zeroInOne;  // shape 0 in shape 1's frame
    Vector3 centreOffset; // from shape 0's centre to shape 1's, world
};

bool collideConvexConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                         const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);
bool collideBoxConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                      const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext);
bool generateConvexConvexContacts(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                                  const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                  const NarrowPhaseContext& workContext);

// The face pass and the face-and-edge pass: false when an axis separates (result.axis holds it).
bool findConvexFaceAxis(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                        const ConvexPairFrames& frames, const NarrowPhaseContext& workContext,
                        ConvexAxisResult& result);
bool findConvexSeparatingAxis(const ConvexPolyhedron& hull0, const ConvexPolyhedron& hull1,
                              const ConvexPairFrames& frames, const NarrowPhaseContext& workContext,
                              ConvexAxisResult& result);

// The faces of hull (placed by frame in the world) facing direction (hull's coordinates) against
// otherHull placed by otherRelative (the other's coordinates in hull's): false with the separating axis
// (world); otherwise the best overlap, its world axis and polygon are kept when smaller than best. The
// facing form also lists every face tested (facing holds room for polygonCount entries).
bool testPolygonAxes(const ConvexPolyhedron& hull, const AxisFrame& frame, const ConvexPolyhedron& otherHull,
                     const AxisFrame& otherRelative, const Vector3& direction, float& best, Vector3& axis,
                     int& bestIndex, const NarrowPhaseContext& workContext);
uint32_t testFacingPolygonAxes(const ConvexPolyhedron& hull, const AxisFrame& frame,
                               const ConvexPolyhedron& otherHull, const AxisFrame& otherRelative,
                               const Vector3& direction, float& best, Vector3& axis, int& bestIndex,
                               const NarrowPhaseContext& workContext, uint16_t* facing, bool& separated);

// The segment p q, carried by frame into the box's coordinates, overlaps the box [boxMin, boxMax].
bool segmentOverlapsBox(const AxisFrame& frame, const Vector3& p, const Vector3& q, const Vector3& boxMin,
                        const Vector3& boxMax);

// Appends to out the world directions of hull's edges on its facing polygons that reach behind the other
// hull's plane (given in hull's coordinates) and lie within the other hull's bounds (in its coordinates;
// toOther carries hull's coordinates into the other's). Each edge id counts once; an edge id at or past
// edgeCount is skipped.
void collectCandidateEdges(const ConvexPolyhedron& hull, LowLevelArray<Vector3>& out, const uint16_t* facing,
                           uint32_t facingCount, const AxisFrame& frame, const AxisFrame& toOther,
                           const Vector3& planeNormal, float planeDistance, const Vector3& otherMin,
                           const Vector3& otherMax);

} // namespace vireo::physicssdk
