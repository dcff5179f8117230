#pragma once
// Closed polygon outlines of the opaque region of an RGBA image: the outer outline of every opaque island
// and, on request, the outlines of its holes. The alpha is thresholded and dilated into a grid of pixel
// corners, boundaries are traced one after another while what was traced is erased, each traced boundary
// is fitted to a polygon and pushed outwards, then reduced to the requested vertex count without cutting
// into the opaque region. The sprite code reads the outlines, triangulates them and asks for their bounds.
//
// Single-threaded; the working memory comes from the global allocation functions.

#include "math/Rect.h"
#include "math/Vector.h"

#include <cstdint>
#include <vector>

namespace vireo {

// A bit per cell of a width x height grid, bit x + y * width, in 32-bit words.
struct OutlineMask {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> bits;

    void resize(int32_t w, int32_t h);
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool get(int32_t x, int32_t y) const;
    void set(int32_t x, int32_t y, bool value);
    void invert(int32_t x, int32_t y);
};

struct OutlinePoint {
    float x = 0.0f;
    float y = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    int32_t turnSign = 0;          // +1 or -1
    float accumulatedError = 0.0f; // grows by the cost of each removal next to the point
    float removalCost = 0.0f;      // -1: not removable
    float pushDistance = 0.0f;
};

inline constexpr int32_t kOutlineKindOuter = '+';
inline constexpr int32_t kOutlineKindHole = '-';

struct OutlinePath {
    std::vector<OutlinePoint> points;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t kind = kOutlineKindOuter;
    float area = 0.0f; // absolute value of the traced area
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    std::vector<OutlinePoint> fittedPoints; // the fitted polygon before simplification
    std::vector<int32_t> dirtyIndices;

    // Minimum and maximum of x and y over the points, limited to [0, image width] and [0, image height].
    void computeBounds();
};

struct OutlineGenerator {
    std::vector<OutlinePath> paths;
    OutlineMask referenceMask; // the corner grid as built
    OutlineMask workingMask;   // the corner grid the tracer erases
};

// The line a*x + b*y + c = 0 through (x0, y0) and (x1, y1), with the two side flags that break ties.
struct Line2D {
    float a, b, c;
    bool flagA, flagB;
    Line2D(float x0, float y0, float x1, float y1);
};

// Outline reduction: mode 1 removes vertices one at a time by the smallest added area, any other mode
// rebuilds each outline top-down from its farthest vertices.
inline constexpr int32_t kOutlineModeErrorDriven = 1;

// Fills the generator's path list from width * height RGBA pixels (alpha in the fourth byte). A pixel is
// opaque when its alpha is above the low byte of alphaThreshold. A removalFraction below 0 chooses the
// fraction from the outlines' area. pixels may be null only when width or height is 0.
void generateOutlines(OutlineGenerator& generator, const uint8_t* pixels, int32_t width, int32_t height,
                      float removalFraction, int32_t alphaThreshold, bool keepHoles, int32_t dilation,
                      float offset, int32_t mode);

// The rectangle around every path; false (out untouched) when there is none.
bool outlineBounds(const OutlineGenerator& generator, Rect& out);

// The direction code 0..7 of the step from p1 to p0, -1 for equal points.
int32_t directionCode8(float x0, float y0, float x1, float y1);

// i wrapped into [0, count).
int32_t wrapIndex(int32_t count, int32_t i);
float cross2D(const Vector2& o, const Vector2& a, const Vector2& b);
// True when a and b lie within n representable floats of each other (+0 equals -0).
bool floatsEqualUlps(float a, float b, int32_t n);

// The pixel mask of the opaque pixels, dilated, as the corner grid of (width + 1) x (height + 1) points.
OutlineMask buildOutlineMask(const uint8_t* pixels, int32_t width, int32_t height, int32_t alphaThreshold,
                             int32_t dilation);

// The unit normal of point i from its two edges, pointing away from the opaque region.
Vector2 computeVertexNormal(const OutlinePath& path, int32_t i);

// Fits the traced points to a polygon of straight runs and moves every point by offset along its normal.
void fitOutlinePolygon(OutlinePath& path, float offset);

// Reduces the path to (1 - fraction) of its fitted points (see kOutlineModeErrorDriven).
void simplifyOutline(OutlinePath& path, float removalFraction, int32_t mode);

bool computeTurnSign(OutlinePath& path, int32_t i);
bool reflexRemovalCost(OutlinePath& path, int32_t i);
bool convexRemovalCost(OutlinePath& path, int32_t i);
int32_t cheapestRemovalCandidate(const OutlinePath& path);
bool removeCheapestVertex(OutlinePath& path);
int32_t farthestVertexFrom(const OutlinePath& path, int32_t i);

// True when segment a-b crosses an edge of the path other than those it shares an end point with.
bool segmentCrossesOutline(const OutlinePath& path, const Vector2& a, const Vector2& b);
// True when the segments p1-p2 and p3-p4 meet; parallel segments never do.
bool segmentsIntersect2D(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4);

// The sides of clipOutlineToBounds.
inline constexpr int32_t kOutlineClipMinX = 1;
inline constexpr int32_t kOutlineClipMaxX = 2;
inline constexpr int32_t kOutlineClipMaxY = 4;
inline constexpr int32_t kOutlineClipMinY = 8;
// Clips the path against one side of its bounds.
void clipOutlineToBounds(OutlinePath& path, int32_t side);

// Erases points that lie almost on the segment between their neighbours.
void removeNearCollinearPoints(OutlinePath& path);

// A copy of path number index with its nearly collinear points removed.
OutlinePath& copyOutlinePathForOutput(const OutlineGenerator& generator, OutlinePath& out, int32_t index);

// Triangulates the paths (non-zero winding) into shared vertices and a triangle index list. An empty
// path list leaves both outputs untouched.
void triangulateOutlines(const std::vector<OutlinePath>& paths, std::vector<Vector2>& vertices,
                         std::vector<int32_t>& indices);

} // namespace vireo
