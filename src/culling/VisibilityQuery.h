#pragma once
// The query entries of the visibility runtime. runVisibilityQuery culls a camera's view against the bound
// data: it walks cells front to back through portals over a 128 x 128 coverage screen (or, on request,
// casts one ray per pixel), lists the visible data objects and areas, and leaves the view and its
// visible-depth map in the result set's depth target, against which testVisibilityGuarded tests further
// boxes later in the frame.
//
// Every failure answers conservatively: a query that does not return kQueryOk leaves its lists unusable
// (the caller culls by the frustum instead) and its depth target unfilled, without a depth map, so boxes
// tested against it are only tested against the view's planes.

#include "culling/QueryContext.h"
#include "culling/QueryView.h"
#include "culling/VisibilityRuntime.h"

#include <cstdint>

namespace vireo {

// A usable options scale lies strictly between 0 and this.
inline constexpr float kMaxDistanceScale = 1.0e6f;
// The minimum distance the engine passes, and the distance factor when the reference point is not the
// camera.
inline constexpr float kDefaultCullingDistance = 0.0f;
inline constexpr float kShadeAxisSum = 3.0f;
inline constexpr float kDebugColorLevel = 0.5f;

struct QueryOptions {
    float referencePosition[3];
    float distanceScale;
    uint8_t useReference;
};

// The main query: 0, 2 (scratch exhausted, a list overflowed, the traversal ran out of records), 3 (bad
// part, degenerate clip matrix, input and output depth targets the same), 5 (no start cell), 6 (no data),
// 7 (a reached zone has no cells).
int32_t runVisibilityQuery(void* runtime, uint32_t flags, void* resultSet, void* view, float boxMargin,
                           float minimumDistance, const void* options, int32_t part, int32_t partCount);

// 0 culled, 1 possibly visible, 3 fully visible (only with flags bit 0), against a depth target a query
// filled; a target no query filled keeps every box.
int32_t testVisibilityGuarded(const void* depthTarget, const float* boxMinimum, const float* boxMaximum,
                              uint32_t flags);

} // namespace vireo
