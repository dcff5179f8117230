#pragma once
// The sweep of a segment along a direction against another segment (an edge), and the unit normal of a
// triangle: free routines of the geometry primitives and of contact generation. The two sweeps differ only
// in how they pick the coordinate plane they solve in when two components of the plane normal tie.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// The segment p0-p1 moves along n: does it meet the edge a-b, and how far must it move? 1 when it does,
// with distance the motion along n and point the point of the segment (in its starting position) that
// meets the edge; 0 otherwise. The distance is written once the edge crosses the plane of the motion (also
// when it is negative, which answers 0), the point once the distance is not negative (also when it lies
// outside the segment, which answers 0). The primitives' variant takes y over x only when |y| > |x|.
uint32_t sweepSegmentAgainstEdge(const Vector3& p0, const Vector3& p1, const Vector3& n, const Vector3& a,
                                 const Vector3& b, float& distance, Vector3& point);
// Contact generation's variant: y over x when |y| >= |x|.
uint32_t sweepSegmentAgainstEdgeForContacts(const Vector3& p0, const Vector3& p1, const Vector3& n,
                                            const Vector3& a, const Vector3& b, float& distance,
                                            Vector3& point);

// normalize((b - a) x (c - a)); a degenerate triangle gives the zero vector.
void computeTriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& normal);

} // namespace vireo::physicssdk
