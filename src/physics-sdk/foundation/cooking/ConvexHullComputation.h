#pragma once
// The convex hull of a point cloud, as the convex cooker asks for it: the points are cleaned (welded in a
// unit box, flat or tiny clouds replaced by a box around them), the hull is grown incrementally, or, when
// a skin width is asked for, a box is cropped by the hull's face and bevel planes pushed out by that width
// (HullPolyhedron.h). The result holds the hull's own vertices and its faces as triangles or as a polygon
// list. Hull computations are serialised by the cooking lock, so cooking may run on several threads.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// HullRequest::flags.
inline constexpr uint32_t kHullTriangles = 1;    // triangles out, else a polygon list
inline constexpr uint32_t kHullReverseOrder = 2; // every face's winding reversed
inline constexpr uint32_t kHullUseSkinWidth = 4; // inflated by skinWidth through the plane crop

struct HullRequest {
    uint32_t flags = kHullTriangles;
    uint32_t vertexCount = 0;
    const Vector3* vertices = nullptr;
    uint32_t vertexStrideBytes = sizeof(Vector3);
    float normalEpsilon = 0.001f;
    float skinWidth = 0.0f;
    uint32_t maxVertices = 4096; // 0: no limit
};

struct HullResult {
    uint32_t isPolygonList = 1;
    uint32_t outputVertexCount = 0;
    Vector3* outputVertices = nullptr; // owned
    uint32_t faceCount = 0;
    uint32_t indexCount = 0;
    uint32_t* indices = nullptr; // owned; triples, or per face its count 3 and three indices
};

// 0 on success; 1 when there are no points, no initial tetrahedron or the plane crop fails, with result
// left as the caller set it.
uint32_t computeConvexHull(const HullRequest& request, HullResult& result);
// Frees the two owned arrays and nulls them; 0.
uint32_t releaseHullResult(HullResult& result);

} // namespace vireo::physicssdk
