#pragma once
// Whether two convex hulls overlap, by a separating-axis search restricted to what can matter: the faces
// of each hull that look towards the other, then the cross products of the edges of those faces that reach
// into the other hull's bounding box and lie behind its best face. When no axis separates the hulls, the
// two faces best aligned with the axis of least overlap are handed to the face touch test, whose answer
// is the result. The hulls are read through their hull views (a box presents one too); the scratch lends
// the two edge-direction lists.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ShapeHullView;
struct PairTestScratch;

// Two directions whose |dot| is above this count as parallel: the edge lists keep one of them.
inline constexpr float kEdgeDirectionParallelDot = 0.9999f;
// A cross product with every component within this of zero comes from parallel edges and is no axis.
inline constexpr float kDegenerateEdgeCrossEpsilon = 1.0e-6f;

// What kind of axis separated least: a face of the first hull, a face of the second, or an edge pair.
inline constexpr uint32_t kHullAxisFaceA = 0;
inline constexpr uint32_t kHullAxisFaceB = 1;
inline constexpr uint32_t kHullAxisEdges = 2;

struct HullAxisSearch {
    float depth = 0.0f;
    Vector3 axis{0.0f, 0.0f, 0.0f};
    uint32_t kind = kHullAxisFaceA;
    uint32_t bestFaceA = 0;
    uint32_t bestFaceB = 0;
};

bool hullsOverlap(const ShapeHullView& hullA, const ShapeHullView& hullB, const Matrix3x4& poseA,
                  const Matrix3x4& poseB, PairTestScratch& scratch);

// The hulls' intervals on the world axis (not necessarily unit); false when they are apart. With depth
// asked, the smaller of the two overlaps; a negative one (only from non-finite input) is reported as an
// invalid operation.
bool testHullAxis(const Vector3& axis, const ShapeHullView& hullA, const ShapeHullView& hullB,
                  const Matrix3x4& poseA, const Matrix3x4& poseB, float* depth);

// The restricted search; false as soon as an axis separates, else the axis of least overlap, its depth
// and kind, and each hull's best face.
bool findSeparatingAxis(const ShapeHullView& hullA, const ShapeHullView& hullB, const Matrix3x4& poseA,
                        const Matrix3x4& poseB, PairTestScratch& scratch, HullAxisSearch& out);

// The segment p0-p1 against the axis-aligned box [boxMin, boxMax] of the frame pose maps the segment into:
// the three box axes and the three cross products of the segment's direction with them.
bool segmentOverlapsBox(const Matrix3x4& pose, const Vector3& p0, const Vector3& p1, const Vector3& boxMin,
                        const Vector3& boxMax);

} // namespace vireo::physicssdk
