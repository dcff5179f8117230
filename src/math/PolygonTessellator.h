#pragma once
// Triangulation of closed 2D contours, over the GLU tessellator (the one place that calls it).

#include "math/Vector.h"

#include <vector>

namespace vireo {

// One closed contour: a point array and the distance in bytes between consecutive points' x coordinates
// (y follows x directly).
struct TessellationContour {
    const float* coordinates;
    size_t count;
    size_t strideBytes;
};

// Triangulates the contours together with the non-zero winding rule; out receives three corners per
// triangle, counter-clockwise in a y-up frame. False (out emptied) when the tessellator failed.
bool tessellateContours(const std::vector<TessellationContour>& contours, std::vector<Vector2>& out);

} // namespace vireo
