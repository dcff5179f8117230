#pragma once
// The queries over areas: locateArea finds the area that holds a point (top tree, zone tree, then the
// cell's leaf value or BSP), and queryVisibilityScoped keeps the bounding spheres from which some area that
// an earlier main query found visible can be reached, moving only through area portals the sphere itself
// reaches. For more than 32 spheres a grouped pre-pass over the top tree settles the spheres in wholly
// visible or wholly hidden regions first. Every failure keeps the spheres (the answer is conservative).

#include "culling/QueryContext.h"

#include <cstdint>

namespace vireo {

struct VisibilityRuntime;

// The search stack holds at most this many (tile, area) entries.
inline constexpr uint32_t kSphereSearchMostEntries = 10000;
// Spheres are classified by the pre-pass in groups of this many.
inline constexpr int32_t kSphereGroupSize = 31;
// The pre-pass starts above this many spheres.
inline constexpr int32_t kSpherePrePassThreshold = 32;

// The area (tile-local) holding the point, or -1; leaves the zone's tile selected in the runtime.
int32_t locateArea(QueryContext& ctx, const float* point);
// (top-tree node of the zone, cell): -1 in both when no zone holds the point, cell -1 when no cell does.
void locateZoneCell(QueryContext& ctx, const float* point, int32_t& zoneNode, int32_t& cell);
int32_t findTopLeafAt(QueryContext& ctx, const float* point);
int32_t findZoneLeafAt(QueryContext& ctx, const uint8_t* zone, const float* point);

// Spheres are 16 bytes (centre, radius). 0, 2, 5 or 6; the visible spheres' indexes go to the output.
int32_t queryVisibilityScoped(void* runtime, void* outputList, uint32_t flags, const float* spheres,
                              int32_t sphereCount, const void* visibleAreaList, const void* indexList);

} // namespace vireo
