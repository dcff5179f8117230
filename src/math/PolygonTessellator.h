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

// Which regions the contours enclose: non-zero winding, or odd winding (nested contours make holes).
enum class TessellationWinding { NonZero, Odd };

// Triangulates the contours together with the winding rule; out receives three corners per triangle,
// counter-clockwise in a y-up frame. False (out emptied) when the tessellator failed.
bool tessellateContours(const std::vector<TessellationContour>& contours, std::vector<Vector2>& out,
                        TessellationWinding winding = TessellationWinding::NonZero);

// The triangles of tessellateContours merged across shared edges into convex pieces of at most
// maxVertices corners (counter-clockwise), covering exactly the same region. False (pieces emptied) when
// the tessellator failed.
bool tessellateConvexPieces(const std::vector<TessellationContour>& contours, TessellationWinding winding,
                            size_t maxVertices, std::vector<std::vector<Vector2>>& pieces);

} // namespace vireo
