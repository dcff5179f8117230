#pragma once
// The plane-cropped inflated hull: the incremental hull becomes a set of planes (its faces, nearly
// coplanar ones merged, and bevel planes along sharp edges), every plane is pushed out by the skin width,
// and a large box is cut down by those planes, always by the one that removes the most. The polyhedron
// is kept as half-edges grouped by facet, counter-clockwise seen from outside, with 8-bit vertex and
// facet indices.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/HullLibrary.h"

#include <cstdint>

namespace vireo::physicssdk {

// Cropping planes the hull computation applies at most, and its bevel angle in degrees.
inline constexpr uint32_t kHullMaxCropPlanes = 35;
inline constexpr float kHullBevelAngle = 100.0f;
// The start box grows by the inflation times this on every side.
inline constexpr float kHullBoxMarginFactor = 2.0f;
// The crop stops when no plane removes more than this share of the polyhedron's span.
inline constexpr float kHullCropThreshold = 0.0001f;
// A crop whose outline fails the check is made again with the on-plane band narrowed to this share of
// hullPlaneEpsilon.
inline constexpr float kHullNarrowOnBand = 0.01f;
// The starting plane-test tolerance and the angle (degrees) below which two normals are parallel.
inline constexpr float kHullInitialPlaneEpsilon = 0.00001f;
inline constexpr float kHullInitialCoplanarAngle = 3.0f;
// Vertex and facet indices are 8-bit: 255 vertices at most (255 means none).
inline constexpr uint8_t kHullNoVertex = 255;

// The plane-test tolerance: set by every cropHullFromPlanes to the inflated box's diagonal times
// kHullEpsilonScale. Read and written under the cooking lock.
extern float hullPlaneEpsilon;
extern float hullCoplanarAngle;

struct HullEdge {
    int16_t opposite; // the twin on the neighbouring facet; -1 or 255 is a broken link
    uint8_t vertex;   // where the half-edge starts
    uint8_t facet;
};

struct HullPolyhedron {
    HullArray<Vector3> vertices;
    HullArray<HullEdge> edges;
    HullArray<Plane> facets;

    bool init(uint32_t vertexCount, uint32_t edgeCount, uint32_t facetCount);
    void release();
};

// A copy of every array in a new heap record; null when an allocation fails.
HullPolyhedron* clonePolyhedron(const HullPolyhedron& source);
void destroyPolyhedron(HullPolyhedron* polyhedron);
HullPolyhedron* makeUnitCubePolyhedron();
HullPolyhedron* makeBoxPolyhedron(const Vector3& min, const Vector3& max);
// 1 when every twin links back and starts where the next half-edge does, every vertex lies on its facet
// within hullPlaneEpsilon and every corner turns the facet's way (a corner within hullPlaneEpsilon of the
// line through its neighbours counts as straight); else 0.
int32_t checkPolyhedron(const HullPolyhedron& polyhedron);
// The part of the polyhedron under the plane (n . v + d < 0) closed by a cap on the plane; a copy when no
// vertex is over it; null when the cap does not close or a working table would overflow.
HullPolyhedron* cropPolyhedron(const HullPolyhedron& polyhedron, const Plane& plane);
// The plane that removes the largest share of the polyhedron, when that share is above threshold; -1.
int32_t findCropPlane(const HullPolyhedron& polyhedron, const Plane* planes, uint32_t planeCount,
                      float threshold);

// The planes of the incremental hull of the points plus its bevels (sharper than bevelAngle degrees).
bool computeHullPlanes(const Vector3* points, uint32_t count, uint32_t vertexLimit, HullArray<Plane>& planes,
                       float bevelAngle);

// A cropped hull: its vertices and its polygon list (face count, then per face its vertex count and its
// vertex indices), both owned through hullFree.
struct InflatedHull {
    Vector3* vertices = nullptr;
    uint32_t vertexCount = 0;
    int32_t* polygons = nullptr;
    uint32_t polygonWords = 0;
};

// The box around the points grown by the inflation, cut by the planes pushed out by it; false with fewer
// than 4 points. The planes' offsets are changed in place.
bool cropHullFromPlanes(const Vector3* points, uint32_t count, Plane* planes, uint32_t planeCount,
                        uint32_t maxCropPlanes, float inflation, InflatedHull& out);
bool computeInflatedHull(const Vector3* points, uint32_t count, uint32_t vertexLimit, uint32_t maxCropPlanes,
                         float inflation, float bevelAngle, InflatedHull& out);

} // namespace vireo::physicssdk
