/*
 * Turns the alpha of four-byte pixels into simplified polygon outlines and, on request, into
 * indexed triangles. generateOutlines builds a bit mask of pixel corners, then repeatedly walks
 * the first remaining boundary in a working copy, erasing each region as it goes, so that holes
 * and the islands inside them surface in turn. Each accepted path is fitted to straight runs,
 * offset along its normals, bounded and saved as fittedPoints. Only after that are the paths
 * simplified, because the automatic removal fraction needs their totals, and rounded to whole
 * coordinates. Triangulation works on reduced copies and leaves the paths alone.
 */
#include "math/OutlineGenerator.h"

#include "math/PolygonTessellator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

namespace vireo {

namespace {

// Traced paths smaller than this (in square pixels) are noise: a single opaque pixel still counts.
constexpr float kOutlineMinimumArea = 1.0f;
// In automatic mode holes below this share of the image area are dropped.
constexpr float kOutlineSmallHoleFraction = 1.0f / 1024.0f;
// The automatic removal fraction keeps about this many vertices per square pixel of outline area.
constexpr float kOutlineAutoRatio = 3.0f / 1024.0f;
// normalize2DOrDefault's fallback and length epsilon.
constexpr Vector2 kOutlineNormalFallback = {0.0f, 1.0f};
constexpr float kOutlineNormalEpsilon = 1e-5f;
// A point this close to the segment between its neighbours adds nothing to the outline.
constexpr float kOutlineNearSegmentDistance = 0.1f;
// Parallel-segment tolerance of segmentsIntersect2D; also the vertex merge distance of the triangulation.
constexpr float kOutlineSegmentTolerance = 1e-5f;
constexpr int32_t kOutlineUlps = 10;

// The neighbour probed at index j has the direction code (j + 1) mod 8: a radial sweep that starts just
// after the previous point and ends on it.
constexpr int32_t kOutlineNeighbourX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The direction code meant here is that of the step from the neighbour to the current cell. A cell
// reached from its left therefore has k = 1, and its sweep starts at index 1, (-1, -1), and ends
// at index 0, (-1, 0).
constexpr int32_t kOutlineNeighbourY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

Vector2 outlineXY(const OutlinePoint& p) {
    return Vector2{p.x, p.y};
}

OutlinePoint outlinePointAt(float x, float y) {
    OutlinePoint p;
    p.x = x;
    p.y = y;
    return p;
}

float outlineCross(const Vector2& a, const Vector2& b) {
    return a.x * b.y - a.y * b.x;
}

Vector2 outlineSub(const Vector2& a, const Vector2& b) {
    return Vector2{a.x - b.x, a.y - b.y};
}

Vector2 outlineAddScaled(const Vector2& a, const Vector2& d, float t) {
    return Vector2{a.x + d.x * t, a.y + d.y * t};
}

Vector2 normalize2DOrDefault(const Vector2& v, const Vector2& fallback) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Written as a negated greater-than so that a NaN length takes the fallback too.
    if (!(length > kOutlineNormalEpsilon)) {
        return fallback;
    }
    return Vector2{v.x / length, v.y / length};
}

// Projects p on the segment and clamps to its ends, so a point past an end is measured to that end
// and not to the infinite line. For (3, 1) against (0, 0)-(2, 0), t is 1.5, clamps to 1, and the
// distance is sqrt(2). A zero-length segment uses t = 0, which avoids a division by zero.
float distanceToSegment2D(const Vector2& p, const Vector2& a, const Vector2& b) {
    const Vector2 ab = outlineSub(b, a);
    const Vector2 ap = outlineSub(p, a);
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    float t = lengthSquared > 0.0f ? (ap.x * ab.x + ap.y * ab.y) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector2 closest = outlineAddScaled(a, ab, t);
    const Vector2 d = outlineSub(p, closest);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

bool isNearSegment(const Vector2& q, const Vector2& p, const Vector2& r) {
    return distanceToSegment2D(q, p, r) <= kOutlineNearSegmentDistance;
}

// a*x^2 + b*x + c = 0: the number of roots written into r0 (and r1).
int32_t solveQuadratic(float a, float b, float c, float& r0, float& r1) {
    constexpr float kEpsilon = 1e-6f;
    // Dividing by a tiny a would blow up, so the equation is then taken as linear. That case
    // writes r0 alone; convexRemovalCost presets both roots to -1 so that the untouched r1 cannot
    // pass for a valid distance.
    if (std::fabs(a) < kEpsilon) {
        if (std::fabs(b) > kEpsilon) {
            r0 = -c / b;
            return 1;
        }
        return 0;
    }
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) {
        return 0;
    }
    const float root = std::sqrt(d);
    r0 = (root - b) * 0.5f / a;
    r1 = (-b - root) * 0.5f / a;
    return 2;
}

// Both roots positive: the smaller; otherwise the larger. Accepted when positive or about 0.
bool pickPushDistance(float r0, float r1, float& t) {
    t = (r0 > 0.0f && r1 > 0.0f) ? std::min(r0, r1) : std::max(r0, r1);
    return t > 0.0f || floatsEqualUlps(t, 0.0f, kOutlineUlps);
}

// ---- masks

OutlineMask dilateMask(OutlineMask mask, int32_t dilation) {
    const int32_t w = mask.width;
    const int32_t h = mask.height;
    if (w == 0 || h == 0) {
        return mask;
    }
    // City-block distance to the nearest set cell, two passes.
    std::vector<uint32_t> distance(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The largest real distance in the grid is (w - 1) + (h - 1), so w + h marks a cell that no
    // set cell has reached yet.
    const uint32_t far = static_cast<uint32_t>(w) + static_cast<uint32_t>(h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t d = mask.get(x, y) ? 0u : far;
            if (y > 0) {
                d = std::min(d, distance[static_cast<size_t>(y - 1) * w + x] + 1u);
            }
            if (x > 0) {
                d = std::min(d, distance[static_cast<size_t>(y) * w + x - 1] + 1u);
            }
            distance[static_cast<size_t>(y) * w + x] = d;
        }
    }
    for (int32_t y = h - 1; y >= 0; --y) {
        for (int32_t x = w - 1; x >= 0; --x) {
            uint32_t d = distance[static_cast<size_t>(y) * w + x];
            if (y + 1 < h) {
                d = std::min(d, distance[static_cast<size_t>(y + 1) * w + x] + 1u);
            }
            if (x + 1 < w) {
                d = std::min(d, distance[static_cast<size_t>(y) * w + x + 1] + 1u);
            }
            distance[static_cast<size_t>(y) * w + x] = d;
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (distance[static_cast<size_t>(y) * w + x] <= static_cast<uint32_t>(dilation)) {
                mask.set(x, y, true);
            }
        }
    }
    return mask;
}

// ---- tracing

int32_t outlineFirstSetCell(const OutlineMask& mask, int32_t& x, int32_t& y) {
    for (size_t word = 0; word < mask.bits.size(); ++word) {
        if (mask.bits[word] == 0) {
            continue;
        }
        for (int32_t bit = 0; bit < 32; ++bit) {
            if ((mask.bits[word] & (1u << bit)) != 0) {
                const int64_t index = static_cast<int64_t>(word) * 32 + bit;
                x = static_cast<int32_t>(index % mask.width);
                y = static_cast<int32_t>(index / mask.width);
                return 1;
            }
        }
    }
    return 0;
}

// One step of a Moore-neighbour walk: takes the first set cell in the sweep around current. The
// cell it came from is probed last, so the walk can turn back out of a dead end one cell wide.
// False means that current has no set neighbour.
bool findNextBoundaryPoint(const OutlineMask& mask, const Vector2& previous, const Vector2& current,
                           Vector2& next) {
    const int32_t k = directionCode8(previous.x, previous.y, current.x, current.y);
    const int32_t cx = static_cast<int32_t>(current.x);
    const int32_t cy = static_cast<int32_t>(current.y);
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t j = ((k + i) % 8 + 8) % 8;
        const int32_t px = cx + kOutlineNeighbourX[j];
        const int32_t py = cy + kOutlineNeighbourY[j];
        if (mask.contains(px, py) && mask.get(px, py)) {
            next = Vector2{static_cast<float>(px), static_cast<float>(py)};
            return true;
        }
    }
    return false;
}

// Inverts the inside of the walked path in the mask (even-odd against a reference column), then clears
// the path's own cells.
void fillOutlineInterior(OutlineMask& mask, const std::vector<OutlinePoint>& points) {
    if (points.empty()) {
        return;
    }
    // For each run of path points on one row, the cells between the run's crossing column and the
    // column of the first point are inverted. Cells inside are covered an odd number of times and
    // flip, those outside an even number and keep their value. Flipping instead of clearing turns
    // a hole into a set region, and an island into one again when the hole is filled in its turn.
    const int32_t reference = static_cast<int32_t>(points.front().x);
    auto invertSpan = [&](int32_t row, int32_t crossing) {
        const int32_t from = std::min(crossing, reference);
        const int32_t to = std::max(crossing, reference);
        for (int32_t x = from; x < to; ++x) {
            if (mask.contains(x, row)) {
                mask.invert(x, row);
            }
        }
    };
    float previousRow = points.back().y;
    size_t i = 0;
    while (i < points.size()) {
        const float rowY = points[i].y;
        // With the winding of the walk, a run entered from a smaller row is on the larger-x side
        // of the region and takes its largest x; one entered from a larger row takes its smallest.
        const bool fromSmaller = previousRow < rowY;
        const bool fromLarger = previousRow > rowY;
        float crossing = points[i].x;
        size_t j = i + 1;
        for (; j < points.size() && points[j].y == rowY; ++j) {
            const float x = points[j].x;
            if ((x > crossing && fromSmaller) || (x < crossing && fromLarger)) {
                crossing = x;
            }
        }
        const int32_t row = static_cast<int32_t>(rowY);
        invertSpan(row, static_cast<int32_t>(crossing));
        // A run that returns to the row it came from crosses nothing, so a second inversion
        // cancels the first. On the path (0, 0) (1, 0) (2, 0) (2, 1) (2, 2) (1, 2) (0, 2) (0, 1),
        // rows 0 and 2 cancel and row 1 inverts columns 0 and 1.
        if (j < points.size() && points[j].y == previousRow && previousRow != rowY) {
            invertSpan(row, static_cast<int32_t>(crossing));
        }
        previousRow = rowY;
        i = j;
    }
    // Comes after the inversion, which may have flipped path cells. The start cell is among those
    // cleared, so the next scan cannot return the same start at once, even for a path that is then
    // rejected as too small.
    for (const OutlinePoint& p : points) {
        const int32_t x = static_cast<int32_t>(p.x);
        const int32_t y = static_cast<int32_t>(p.y);
        if (mask.contains(x, y)) {
            mask.set(x, y, false);
        }
    }
}

bool traceNextOutline(OutlineGenerator& generator, std::vector<OutlinePoint>& points, int32_t& kind,
                      float& area) {
    OutlineMask& mask = generator.workingMask;
    // A boundary walk visits each corner a few times at most; the bound only guards against a cycle
    // that never comes back to its start.
    const size_t stepLimit = mask.bits.size() * 32u * 4u + 8u;
    for (;;) {
        int32_t sx = 0;
        int32_t sy = 0;
        if (!outlineFirstSetCell(mask, sx, sy)) {
            return false;
        }
        // The working mask has been inverted inside earlier paths, so a cell set there may be
        // clear in the reference. That mismatch is what marks a hole.
        kind = generator.referenceMask.get(sx, sy) ? kOutlineKindOuter : kOutlineKindHole;
        points.clear();
        const Vector2 start{static_cast<float>(sx), static_cast<float>(sy)};
        // The scan order leaves the cell to the left of the start unset or outside the grid, so it
        // can serve as the cell the walk came from.
        Vector2 previous{start.x - 1.0f, start.y};
        Vector2 current = start;
        double signedArea = 0.0;
        for (size_t step = 0; step < stepLimit; ++step) {
            points.push_back(outlinePointAt(current.x, current.y));
            Vector2 next;
            if (!findNextBoundaryPoint(mask, previous, current, next)) {
                break;
            }
            // Shoelace sum, taken before the closing test so that the edge back to the start
            // counts. The square (0, 0) (1, 0) (1, 1) (0, 1) gives +1.
            signedArea +=
                (static_cast<double>(current.x) * next.y - static_cast<double>(next.x) * current.y) * 0.5;
            if (next.x == start.x && next.y == start.y) {
                break;
            }
            previous = current;
            current = next;
        }
        fillOutlineInterior(mask, points);
        const float traced = static_cast<float>(signedArea);
        if (std::fabs(traced) < kOutlineMinimumArea) {
            continue;
        }
        // Outer paths end up with positive area and holes with negative. This opposite winding
        // makes the normals of computeVertexNormal point away from the opaque area in both, so a
        // positive offset grows outer outlines and shrinks holes.
        if ((kind == kOutlineKindOuter && traced < 0.0f) || (kind == kOutlineKindHole && traced > 0.0f)) {
            std::reverse(points.begin(), points.end());
        }
        area = std::fabs(traced);
        return true;
    }
}

// Keeps, from start to end, the points that the straight line between them misses by more than half a
// pixel, recursively; each finished range appends its end.
void splitByDeviation(const OutlinePath& path, int32_t start, int32_t end, std::vector<int32_t>& out) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    for (;;) {
        // The start is not pushed, since the range before it pushes it as its own end. Chained
        // ranges thus list each vertex once.
        if (end == start || end == wrapIndex(n, start + 1)) {
            out.push_back(end);
            return;
        }
        const OutlinePoint& s = path.points[start];
        const OutlinePoint& e = path.points[end];
        const Line2D line(s.x, s.y, e.x, e.y);
        float best = -1.0f;
        int32_t winner = -1;
        for (int32_t i = start;; i = wrapIndex(n, i + 1)) {
            const OutlinePoint& p = path.points[i];
            const float d = std::fabs(line.a * p.x + line.b * p.y + line.c);
            if (d > best) {
                best = d;
                winner = i;
            }
            if (i == end) {
                break;
            }
        }
        // Line2D is not normalised; dividing its value by max(|a|, |b|) gives the gap along x or
        // y, whichever the chord advances in less. For the chord (0, 0)-(4, 1), a is -1 and b is
        // 4, so the point (2, 1) scores 2 against a limit of 2 and is dropped, being exactly half
        // a pixel off.
        if (winner < 0 || best <= 0.5f * std::max(std::fabs(line.a), std::fabs(line.b))) {
            out.push_back(end);
            return;
        }
        splitByDeviation(path, start, winner, out);
        start = winner;
    }
}

float autoSimplifyFraction(const std::vector<OutlinePath>& paths, float ratio, float totalArea) {
    float removable = 0.0f;
    for (const OutlinePath& path : paths) {
        removable += path.kind == kOutlineKindHole ? 2.0f : static_cast<float>(path.points.size()) - 2.0f;
    }
    if (!(removable > 0.0f)) {
        return 0.0f;
    }
    // One outer path of 102 points and area 10240 has 100 removable vertices, of which the ratio
    // keeps 30, so the fraction is 0.7. An area large for its vertex count would go negative and
    // clamps to 0.
    return std::clamp(1.0f - ratio * totalArea / removable, 0.0f, 1.0f);
}

// ---- simplification

struct OutlineSplit {
    // A range of the closed path from start to end, which may wrap past the last index, with the
    // vertex to split it at. span, the number of vertices scanned, is its priority in the heap.
    int32_t start;
    int32_t end;
    int32_t split;
    int32_t span;
};

// Max-heap on span, with the children of i at 2i + 1 and 2i + 2. The range with the most vertices
// is therefore split first, not the one with the largest error.
void outlineHeapPush(std::vector<OutlineSplit>& heap, const OutlineSplit& record) {
    heap.push_back(record);
    size_t i = heap.size() - 1;
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (!(heap[parent].span < heap[i].span)) {
            break;
        }
        std::swap(heap[parent], heap[i]);
        i = parent;
    }
}

OutlineSplit outlineHeapPop(std::vector<OutlineSplit>& heap) {
    // Needs a non-empty heap. The last record replaces the root and sinks below larger children.
    const OutlineSplit top = heap.front();
    heap.front() = heap.back();
    heap.pop_back();
    size_t i = 0;
    for (;;) {
        const size_t left = 2 * i + 1;
        const size_t right = 2 * i + 2;
        size_t largest = i;
        if (left < heap.size() && heap[largest].span < heap[left].span) {
            largest = left;
        }
        if (right < heap.size() && heap[largest].span < heap[right].span) {
            largest = right;
        }
        if (largest == i) {
            break;
        }
        std::swap(heap[i], heap[largest]);
        i = largest;
    }
    return top;
}

// The vertex from start up to but excluding end farthest from the chord start-end (ties to the later);
// the number scanned goes into the record's span.
int32_t farthestVertexFromChord(OutlineSplit& record, const std::vector<OutlinePoint>& points, int32_t start,
                                int32_t end) {
    record.span = 0;
    const int32_t n = static_cast<int32_t>(points.size());
    if (start == end || n == 0) {
        return -1;
    }
    const Vector2 a = outlineXY(points[start]);
    const Vector2 b = outlineXY(points[end]);
    float best = -1.0f;
    int32_t winner = -1;
    for (int32_t i = start; i != end; i = wrapIndex(n, i + 1)) {
        const float d = distanceToSegment2D(outlineXY(points[i]), a, b);
        // The scan includes start, at distance 0, and >= hands ties to later vertices, so a range
        // with a vertex between its ends does not yield its own start. simplifyTopDown relies on
        // this to gain a new vertex from each such split.
        if (d >= best) {
            best = d;
            winner = i;
        }
        ++record.span;
    }
    return winner;
}

void simplifyErrorDriven(OutlinePath& path, int32_t target) {
    target = std::max(target, 5);
    path.dirtyIndices.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(path.points.size()); ++i) {
        path.dirtyIndices.push_back(i);
    }
    for (;;) {
        const int32_t countAtStart = static_cast<int32_t>(path.points.size());
        const int32_t n = countAtStart;
        for (int32_t& dirty : path.dirtyIndices) {
            // An index stored before the last erase can equal the new count: 9 with nine vertices
            // left becomes 0.
            dirty = wrapIndex(n, dirty);
            const Vector2 normal = computeVertexNormal(path, dirty);
            path.points[dirty].normalX = normal.x;
            path.points[dirty].normalY = normal.y;
            computeTurnSign(path, dirty);
        }
        // Costs need a second loop because convexRemovalCost reads the normals of both neighbours,
        // which the first loop may still have to refresh.
        for (const int32_t dirty : path.dirtyIndices) {
            if (path.points[dirty].turnSign > 0) {
                reflexRemovalCost(path, dirty);
            } else {
                convexRemovalCost(path, dirty);
            }
        }
        path.dirtyIndices.clear();
        const bool removed = removeCheapestVertex(path);
        if (!removed || countAtStart <= target) {
            break;
        }
    }
}

void simplifyTopDown(OutlinePath& path, int32_t target) {
    target = std::max(target, 4);
    const int32_t n = static_cast<int32_t>(path.points.size());
    std::vector<bool> kept(static_cast<size_t>(n), false);
    // Two sweeps find a long chord to start from: the vertex farthest from vertex 0, then the one
    // farthest from that. simplifyOutline calls this only with five or more vertices, so neither
    // index is -1.
    const int32_t i0 = farthestVertexFrom(path, 0);
    const int32_t i1 = farthestVertexFrom(path, i0);
    kept[i0] = true;
    kept[i1] = true;
    int32_t keptCount = 2;
    std::vector<OutlineSplit> heap;
    auto evaluate = [&](int32_t start, int32_t end) {
        OutlineSplit record{start, end, -1, 0};
        record.split = farthestVertexFromChord(record, path.points, start, end);
        if (record.split >= 0) {
            outlineHeapPush(heap, record);
        }
    };
    evaluate(i0, i1);
    evaluate(i1, i0);
    // Each split keeps one vertex and queues both parts. Starting from the two chord ends, a
    // target of 7 takes five splits.
    while (!heap.empty()) {
        const OutlineSplit record = outlineHeapPop(heap);
        kept[record.split] = true;
        ++keptCount;
        if (keptCount >= target) {
            break;
        }
        evaluate(record.start, record.split);
        evaluate(record.split, record.end);
    }
    std::vector<OutlinePoint> rebuilt;
    for (int32_t i = 0; i < n; ++i) {
        if (kept[i]) {
            rebuilt.push_back(path.points[i]);
        }
    }
    path.points = std::move(rebuilt);
}

Vector2 intersectBoundsEdge(const Vector2& p0, const Vector2& p1, int32_t side, float value) {
    // The clipped edge has its ends on opposite sides of the bound, so on an x side its two x
    // values differ and s is finite. On a y side the edge may be vertical; s is then infinite and
    // x is simply p0.x. For (0, 0)-(4, 2) cut at y = 1, s is 0.5, g is 0 and the result is (2, 1).
    const float s = (p1.y - p0.y) / (p1.x - p0.x);
    const float g = p0.y - p0.x * s;
    if (side == kOutlineClipMinX || side == kOutlineClipMaxX) {
        return Vector2{value, g + s * value};
    }
    if (!std::isfinite(s)) {
        return Vector2{p0.x, value};
    }
    return Vector2{(value - g) / s, value};
}

} // namespace

// ---- masks

void OutlineMask::resize(int32_t w, int32_t h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    bits.assign((cells + 31) / 32, 0u);
}

// There is no bounds check: x equal to width addresses the first cell of the next row, so a
// coordinate that may leave the grid needs contains first.
bool OutlineMask::get(int32_t x, int32_t y) const {
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    return (bits[bit >> 5] & (1u << (bit & 31))) != 0;
}

void OutlineMask::set(int32_t x, int32_t y, bool value) {
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (value) {
        bits[bit >> 5] |= 1u << (bit & 31);
    } else {
        bits[bit >> 5] &= ~(1u << (bit & 31));
    }
}

void OutlineMask::invert(int32_t x, int32_t y) {
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    bits[bit >> 5] ^= 1u << (bit & 31);
}

OutlineMask buildOutlineMask(const uint8_t* pixels, int32_t width, int32_t height, int32_t alphaThreshold,
                             int32_t dilation) {
    OutlineMask pixelMask;
    pixelMask.resize(width, height);
    // Only the low eight bits count, so 256 acts as 0. The comparison below is strict: threshold 0
    // takes any non-zero alpha and 255 takes no pixel.
    const uint32_t threshold = static_cast<uint32_t>(alphaThreshold) & 0xFFu;
    for (int32_t y = 0; y < pixelMask.height; ++y) {
        for (int32_t x = 0; x < pixelMask.width; ++x) {
            const size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (threshold < pixels[pixel * 4 + 3]) {
                pixelMask.set(x, y, true);
            }
        }
    }
    if (dilation != 0) {
        pixelMask = dilateMask(std::move(pixelMask), dilation);
    }
    // Outlines run through pixel corners, so this grid is one cell larger each way and each set
    // pixel marks its four corners. A lone pixel becomes a 2x2 block whose walk encloses an area
    // of 1, just enough for traceNextOutline to accept it.
    OutlineMask corners;
    corners.resize(pixelMask.width + 1, pixelMask.height + 1);
    for (int32_t y = 0; y < pixelMask.height; ++y) {
        for (int32_t x = 0; x < pixelMask.width; ++x) {
            if (pixelMask.get(x, y)) {
                corners.set(x, y, true);
                corners.set(x + 1, y, true);
                corners.set(x, y + 1, true);
                corners.set(x + 1, y + 1, true);
            }
        }
    }
    return corners;
}

// ---- small geometry

Line2D::Line2D(float x0, float y0, float x1, float y1) {
    // a*x + b*y + c is the cross product of the segment's direction with the offset of (x, y) from
    // its first point: its size is the distance to the line times the segment's length, and its
    // sign tells the side. The flags settle the side of points exactly on the line from the
    // direction alone.
    a = y0 - y1;
    b = x1 - x0;
    c = -a * x0 - b * y0;
    flagA = a == 0.0f ? b < 0.0f : a < 0.0f;
    flagB = b == 0.0f ? a < 0.0f : b < 0.0f;
}

// 1 is +x, 3 is +y, 5 is -x and 7 is -y, with the even codes for the quadrants between, so
// adjacent codes are adjacent directions and 0 follows 7. The signs are reversed in the index: a
// step of (+1, 0) has sx = -1 and sy = 0, hence code 1. Coinciding points give -1.
int32_t directionCode8(float x0, float y0, float x1, float y1) {
    const int32_t sx = x0 < x1 ? -1 : (x0 > x1 ? 1 : 0);
    const int32_t sy = y0 < y1 ? -1 : (y0 > y1 ? 1 : 0);
    static constexpr int32_t kCodes[3][3] = {
        // sy = -1, 0, +1
        {2, 1, 0},  // sx = -1
        {3, -1, 7}, // sx = 0
        {4, 5, 6},  // sx = +1
    };
    return kCodes[sx + 1][sy + 1];
}

// Needs a positive count. With five vertices, 5 gives 0, -1 gives 4, -5 gives 0 and -6 gives 4; a
// plain % would keep the minus sign.
int32_t wrapIndex(int32_t count, int32_t i) {
    if (i >= count) {
        return i % count;
    }
    if (i < 0) {
        return count - (((-i - 1) % count) + 1);
    }
    return i;
}

float cross2D(const Vector2& o, const Vector2& a, const Vector2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool floatsEqualUlps(float a, float b, int32_t n) {
    // Values with different sign bits match only if they compare equal, as 0.0f and -0.0f do and
    // -1e-30f and 0.0f do not. Tests against zero thus let no negative value through except -0.0f.
    if (std::signbit(a) != std::signbit(b)) {
        return a == b;
    }
    int32_t ia = 0;
    int32_t ib = 0;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Neighbouring floats of one sign have consecutive bit patterns, so the difference counts
    // representable steps. Sixty-four bits keep the subtraction from overflowing.
    const int64_t la = ia < 0 ? static_cast<int64_t>(0x80000000u) - ia : ia;
    const int64_t lb = ib < 0 ? static_cast<int64_t>(0x80000000u) - ib : ib;
    return std::llabs(la - lb) <= n;
}

Vector2 computeVertexNormal(const OutlinePath& path, int32_t i) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    const Vector2 prev = outlineXY(path.points[wrapIndex(n, i - 1)]);
    const Vector2 cur = outlineXY(path.points[wrapIndex(n, i)]);
    const Vector2 next = outlineXY(path.points[wrapIndex(n, i + 1)]);
    const Vector2 eIn = outlineSub(cur, prev);
    const Vector2 eOut = outlineSub(next, cur);
    // (dy, -dx) points out of a path with positive area. For (0, 0), (1, 0), (1, 1) the edge
    // normals are (0, -1) and (1, 0), and the vertex gets about (0.707, -0.707). Opposite edge
    // normals cancel and leave the fallback.
    const Vector2 nIn = normalize2DOrDefault(Vector2{eIn.y, -eIn.x}, kOutlineNormalFallback);
    const Vector2 nOut = normalize2DOrDefault(Vector2{eOut.y, -eOut.x}, kOutlineNormalFallback);
    return normalize2DOrDefault(Vector2{nIn.x + nOut.x, nIn.y + nOut.y}, kOutlineNormalFallback);
}

void OutlinePath::computeBounds() {
    if (points.empty()) {
        minX = minY = maxX = maxY = 0.0f;
        return;
    }
    minX = maxX = points.front().x;
    minY = maxY = points.front().y;
    for (const OutlinePoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The offset may have carried points off the image; the stored bounds stay within it, and
    // clipOutlineToBounds later cuts to them.
    const float w = static_cast<float>(imageWidth);
    const float h = static_cast<float>(imageHeight);
    minX = std::clamp(minX, 0.0f, w);
    maxX = std::clamp(maxX, 0.0f, w);
    minY = std::clamp(minY, 0.0f, h);
    maxY = std::clamp(maxY, 0.0f, h);
}

// ---- fitting

void fitOutlinePolygon(OutlinePath& path, float offset) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    if (n < 3) {
        return;
    }
    // Break the outline where its straight runs change direction by more than one step.
    std::vector<int32_t> breaks{0};
    int32_t runCode = -1;
    int32_t codes[2] = {-1, -1};
    for (int32_t i = 0; i < n; ++i) {
        const OutlinePoint& a = path.points[i];
        const OutlinePoint& b = path.points[wrapIndex(n, i + 1)];
        const int32_t code = directionCode8(a.x, a.y, b.x, b.y);
        if (code < 0) {
            continue;
        }
        if (runCode < 0) {
            runCode = code;
            codes[0] = code;
            codes[1] = -1;
            continue;
        }
        // A run may use its first direction and one adjacent to it, as a pixel staircase does.
        // After codes 1 and 2, a 0 is adjacent to 1 but finds no room, so the run ends there.
        const bool neighbour = code == runCode || code == (runCode + 1) % 8 || code == (runCode + 7) % 8;
        const bool known = code == codes[0] || code == codes[1];
        const bool room = known || codes[1] < 0;
        if (!neighbour || !room) {
            if (i != breaks.back()) {
                breaks.push_back(i);
            }
            runCode = code;
            codes[0] = code;
            codes[1] = -1;
            continue;
        }
        if (!known) {
            codes[1] = code;
        }
    }
    std::vector<int32_t> kept;
    // The last range wraps to the first break, so vertex 0 is pushed last. A closed outline cannot
    // be made of two adjacent directions alone, which is why a second break turns up besides
    // vertex 0.
    for (size_t b = 0; b < breaks.size(); ++b) {
        splitByDeviation(path, breaks[b], breaks[(b + 1) % breaks.size()], kept);
    }
    std::vector<OutlinePoint> rebuilt;
    rebuilt.reserve(kept.size());
    for (const int32_t index : kept) {
        rebuilt.push_back(outlinePointAt(path.points[index].x, path.points[index].y));
    }
    path.points = std::move(rebuilt);
    if (path.points.size() < 3) {
        return;
    }
    // All normals are computed before any point moves, since each depends on the positions of both
    // neighbours. The push goes along the bisector, so a square corner moves by about 0.707 of the
    // offset in x and in y.
    std::vector<Vector2> normals(path.points.size());
    for (size_t i = 0; i < path.points.size(); ++i) {
        normals[i] = computeVertexNormal(path, static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < path.points.size(); ++i) {
        OutlinePoint& p = path.points[i];
        p.normalX = normals[i].x;
        p.normalY = normals[i].y;
        p.x += offset * normals[i].x;
        p.y += offset * normals[i].y;
    }
}

// ---- generation

void generateOutlines(OutlineGenerator& generator, const uint8_t* pixels, int32_t width, int32_t height,
                      float removalFraction, int32_t alphaThreshold, bool keepHoles, int32_t dilation,
                      float offset, int32_t mode) {
    generator.paths.clear();
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        generator.referenceMask.resize(0, 0);
        generator.workingMask.resize(0, 0);
        return;
    }
    generator.referenceMask = buildOutlineMask(pixels, width, height, alphaThreshold, dilation);
    generator.workingMask = generator.referenceMask;
    const float imageArea = static_cast<float>(width) * static_cast<float>(height);
    float totalArea = 0.0f;
    std::vector<OutlinePoint> points;
    int32_t kind = kOutlineKindOuter;
    float area = 0.0f;
    while (traceNextOutline(generator, points, kind, area)) {
        if (kind == kOutlineKindHole) {
            // Tracing has already erased the hole and exposed any island in it, so holes must be
            // traced even when they are dropped here.
            if (!keepHoles) {
                continue;
            }
            // For a 256 x 256 image the limit is 64 square pixels. A dropped hole is not
            // subtracted from the total area.
            if (removalFraction < 0.0f && area < kOutlineSmallHoleFraction * imageArea) {
                continue;
            }
            totalArea -= area;
        } else {
            totalArea += area;
        }
        OutlinePath path;
        path.points = points;
        path.imageWidth = width;
        path.imageHeight = height;
        path.kind = kind;
        path.area = area;
        fitOutlinePolygon(path, offset);
        path.computeBounds();
        // simplifyOutline starts from this copy at each call, so a path can be simplified again
        // with another fraction without tracing the image anew.
        path.fittedPoints = path.points;
        if (generator.paths.size() == generator.paths.capacity()) {
            generator.paths.reserve(generator.paths.size() + generator.paths.size() / 2 + 1);
        }
        generator.paths.push_back(std::move(path));
    }
    if (removalFraction < 0.0f) {
        removalFraction = autoSimplifyFraction(generator.paths, kOutlineAutoRatio, totalArea);
    }
    for (OutlinePath& path : generator.paths) {
        simplifyOutline(path, removalFraction, mode);
        for (OutlinePoint& p : path.points) {
            // Rounds halves upward, 2.5 to 3 and -0.5 to 0; fittedPoints keeps the unrounded
            // positions.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

// Joins the bounds taken after fitting and before simplification; out is left alone when there are
// no paths.
bool outlineBounds(const OutlineGenerator& generator, Rect& out) {
    if (generator.paths.empty()) {
        return false;
    }
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
    for (const OutlinePath& path : generator.paths) {
        minX = std::min(minX, path.minX);
        minY = std::min(minY, path.minY);
        maxX = std::max(maxX, path.maxX);
        maxY = std::max(maxY, path.maxY);
    }
    out = Rect{minX, minY, maxX - minX, maxY - minY};
    return true;
}

// ---- simplification

void simplifyOutline(OutlinePath& path, float removalFraction, int32_t mode) {
    path.points = path.fittedPoints;
    const float f = std::clamp(removalFraction, 0.0f, 1.0f);
    const int32_t count = static_cast<int32_t>(path.points.size());
    // Truncates: ten points and a fraction of 0.25 give a target of 7.
    const int32_t target = static_cast<int32_t>((1.0f - f) * static_cast<float>(count));
    if (count >= 5) {
        if (mode == kOutlineModeErrorDriven) {
            simplifyErrorDriven(path, target);
        } else {
            simplifyTopDown(path, target);
        }
    }
    // Error-driven removal pushes vertices outward, so outer paths are cut back to their stored
    // bounds. The top-down mode only selects among existing vertices.
    if (path.kind == kOutlineKindOuter && mode == kOutlineModeErrorDriven) {
        clipOutlineToBounds(path, kOutlineClipMinX);
        clipOutlineToBounds(path, kOutlineClipMaxX);
        clipOutlineToBounds(path, kOutlineClipMinY);
        clipOutlineToBounds(path, kOutlineClipMaxY);
    }
}

bool computeTurnSign(OutlinePath& path, int32_t i) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    if (n < 3) {
        return false;
    }
    const OutlinePoint& prev = path.points[wrapIndex(n, i - 1)];
    const OutlinePoint& next = path.points[wrapIndex(n, i + 1)];
    OutlinePoint& cur = path.points[wrapIndex(n, i)];
    const Line2D line(prev.x, prev.y, next.x, next.y);
    const float r = line.a * cur.x + line.b * cur.y + line.c;
    // On a path with positive area, -1 is a convex vertex and 1 a reflex one: (1, 0) between (0,
    // 0) and (1, 1) gives r = -1. A vertex exactly on the chord takes its sign from flagA.
    cur.turnSign = (r > 0.0f || (r == 0.0f && line.flagA)) ? 1 : -1;
    return true;
}

bool reflexRemovalCost(OutlinePath& path, int32_t i) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    if (n < 3) {
        return false;
    }
    const OutlinePoint& prev = path.points[wrapIndex(n, i - 1)];
    const OutlinePoint& next = path.points[wrapIndex(n, i + 1)];
    OutlinePoint& cur = path.points[wrapIndex(n, i)];
    // Twice the area of the notch that closes when the vertex goes. Dropping a reflex vertex only
    // adds area, so its neighbours stay put and the push distance is 0.
    const float u = (next.x - prev.x) * (cur.y - prev.y) - (prev.x - cur.x) * (prev.y - next.y);
    cur.pushDistance = 0.0f;
    if (u > 0.0f || floatsEqualUlps(u, 0.0f, kOutlineUlps)) {
        cur.removalCost = u;
        return true;
    }
    // A negative cost keeps the vertex out of cheapestRemovalCandidate until the cost is computed
    // again.
    cur.removalCost = -1.0f;
    return false;
}

bool convexRemovalCost(OutlinePath& path, int32_t i) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    // The cost uses two vertices on either side of this one, and these are five different vertices
    // only from n = 5 up.
    if (n < 5) {
        return false;
    }
    const OutlinePoint& prevPoint = path.points[wrapIndex(n, i - 1)];
    const OutlinePoint& nextPoint = path.points[wrapIndex(n, i + 1)];
    OutlinePoint& cur = path.points[wrapIndex(n, i)];
    const Vector2 np{prevPoint.normalX, prevPoint.normalY};
    const Vector2 nn{nextPoint.normalX, nextPoint.normalY};
    const float m = np.x * nn.x + np.y * nn.y;
    cur.pushDistance = 0.0f;
    // Neighbour normals at a right angle or wider, or practically parallel, rule the vertex out.
    if (m < 0.0f || floatsEqualUlps(m, 0.0f, kOutlineUlps) || floatsEqualUlps(m, 1.0f, kOutlineUlps)) {
        cur.removalCost = -1.0f;
        return true;
    }
    const Vector2 P = outlineXY(prevPoint);
    const Vector2 N = outlineXY(nextPoint);
    const Vector2 C = outlineXY(cur);
    // Simply dropping a convex vertex would cut into the shape, so both neighbours are pushed
    // along their normals by the same t until the new edge passes through C. Setting cross(P + t
    // np - C, N + t nn - C) to zero gives this quadratic in t.
    const float a = -outlineCross(np, nn);
    const float b = -(outlineCross(np, outlineSub(N, C)) + outlineCross(outlineSub(P, C), nn));
    const float c = -outlineCross(outlineSub(P, C), outlineSub(N, P));
    float r0 = -1.0f;
    float r1 = -1.0f;
    float t = 0.0f;
    if (solveQuadratic(a, b, c, r0, r1) == 0 || !pickPushDistance(r0, r1, t)) {
        cur.removalCost = -1.0f;
        return false;
    }
    const Vector2 P2 = outlineAddScaled(P, np, t);
    const Vector2 N2 = outlineAddScaled(N, nn, t);
    const Vector2 before = outlineXY(path.points[wrapIndex(n, i - 2)]);
    const Vector2 after = outlineXY(path.points[wrapIndex(n, i + 2)]);
    // The four triangles gained by the push, each as twice its area. reflexRemovalCost uses the
    // same measure, so both kinds of vertex can be ranked together.
    cur.removalCost = cross2D(before, P2, P) + cross2D(P2, C, P) + cross2D(C, N2, N) + cross2D(N2, after, N);
    cur.pushDistance = t;
    return true;
}

int32_t cheapestRemovalCandidate(const OutlinePath& path) {
    float best = FLT_MAX;
    int32_t winner = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(path.points.size()); ++i) {
        const OutlinePoint& p = path.points[i];
        if (p.removalCost < 0.0f) {
            continue;
        }
        // Error inherited from removed neighbours raises the total, which spreads removals around
        // the outline. Equal totals go to the lower index.
        const float total = p.removalCost + p.accumulatedError;
        if (total < best) {
            best = total;
            winner = i;
        }
    }
    return winner;
}

bool removeCheapestVertex(OutlinePath& path) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    if (n < 5) {
        return false;
    }
    // Each failed attempt bars one vertex, so n + 1 rounds are enough to run out of candidates.
    for (int32_t attempt = 0; attempt <= n; ++attempt) {
        const int32_t i = cheapestRemovalCandidate(path);
        if (i < 0) {
            return false;
        }
        OutlinePoint& cur = path.points[i];
        const int32_t iPrev = wrapIndex(n, i - 1);
        const int32_t iNext = wrapIndex(n, i + 1);
        const Vector2 before = outlineXY(path.points[wrapIndex(n, i - 2)]);
        const Vector2 after = outlineXY(path.points[wrapIndex(n, i + 2)]);
        std::vector<int32_t> dirty;
        if (cur.turnSign < 1) {
            const OutlinePoint& prev = path.points[iPrev];
            const OutlinePoint& next = path.points[iNext];
            const Vector2 P2 =
                outlineAddScaled(outlineXY(prev), Vector2{prev.normalX, prev.normalY}, cur.pushDistance);
            const Vector2 N2 =
                outlineAddScaled(outlineXY(next), Vector2{next.normalX, next.normalY}, cur.pushDistance);
            // The three edges that would change are tested before any point is written, so a
            // rejected vertex leaves the shape as it was.
            if (segmentCrossesOutline(path, P2, N2) || segmentCrossesOutline(path, before, P2) ||
                segmentCrossesOutline(path, N2, after)) {
                cur.removalCost = -1.0f;
                continue;
            }
            path.points[iPrev].x = P2.x;
            path.points[iPrev].y = P2.y;
            path.points[iNext].x = N2.x;
            path.points[iNext].y = N2.y;
            dirty = {wrapIndex(n, i - 2), iPrev, iNext, wrapIndex(n, i + 2)};
        } else {
            if (segmentCrossesOutline(path, outlineXY(path.points[iPrev]), outlineXY(path.points[iNext]))) {
                cur.removalCost = -1.0f;
                continue;
            }
            dirty = {i, iNext};
        }
        // Must come before the erase, which shifts the elements that cur, iPrev and iNext refer
        // to.
        path.points[iPrev].accumulatedError += cur.removalCost;
        path.points[iNext].accumulatedError += cur.removalCost;
        path.points.erase(path.points.begin() + i);
        for (int32_t& d : dirty) {
            // Indices above the erased one slide down: removing 4 of ten turns 2, 3, 5, 6 into 2,
            // 3, 4, 5.
            if (d > i) {
                --d;
            }
            path.dirtyIndices.push_back(d);
        }
        return true;
    }
    return false;
}

int32_t farthestVertexFrom(const OutlinePath& path, int32_t i) {
    const int32_t n = static_cast<int32_t>(path.points.size());
    if (n == 0) {
        return -1;
    }
    const Vector2 from = outlineXY(path.points[wrapIndex(n, i)]);
    float best = -1.0f;
    int32_t winner = -1;
    for (int32_t j = 0; j < n; ++j) {
        const Vector2 d = outlineSub(outlineXY(path.points[j]), from);
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        // Ties go to the later index, so if all vertices coincide the result is the last one.
        if (distance >= best) {
            best = distance;
            winner = j;
        }
    }
    return winner;
}

bool segmentCrossesOutline(const OutlinePath& path, const Vector2& a, const Vector2& b) {
    const size_t n = path.points.size();
    auto same = [](const Vector2& p, const OutlinePoint& q) { return p.x == q.x && p.y == q.y; };
    for (size_t j = 0; j < n; ++j) {
        const OutlinePoint& start = path.points[j];
        const OutlinePoint& end = path.points[(j + 1) % n];
        // Edges that share an endpoint with the segment meet it there, and segmentsIntersect2D
        // counts touching as crossing, so they are skipped. The match is by exact coordinates.
        if (same(a, start) || same(b, end) || same(b, start) || same(a, end)) {
            continue;
        }
        if (segmentsIntersect2D(a, b, outlineXY(start), outlineXY(end))) {
            return true;
        }
    }
    return false;
}

bool segmentsIntersect2D(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4) {
    const float d = (p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x);
    // Parallel segments count as not crossing, even when they overlap.
    if (std::fabs(d) < kOutlineSegmentTolerance) {
        return false;
    }
    // ua and ub are the positions of the meeting point along the two segments, ends included. For
    // (0, 0)-(2, 2) and (0, 2)-(2, 0), d is -8 and both are 0.5.
    const float ua = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / d;
    const float ub = ((p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x)) / d;
    return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}

void clipOutlineToBounds(OutlinePath& path, int32_t side) {
    const size_t n = path.points.size();
    if (n == 0) {
        return;
    }
    float value = 0.0f;
    switch (side) {
    case kOutlineClipMinX:
        value = path.minX;
        break;
    case kOutlineClipMaxX:
        value = path.maxX;
        break;
    case kOutlineClipMaxY:
        value = path.maxY;
        break;
    case kOutlineClipMinY:
        value = path.minY;
        break;
    default:
        return;
    }
    auto inside = [&](const OutlinePoint& p) {
        switch (side) {
        case kOutlineClipMinX:
            return p.x >= value;
        case kOutlineClipMaxX:
            return p.x <= value;
        case kOutlineClipMaxY:
            return p.y <= value;
        default:
            return p.y >= value;
        }
    };
    // One half-plane pass of Sutherland-Hodgman clipping. An edge adds its end if that is inside,
    // and its crossing if it changes side; on entry the crossing goes first to keep the path
    // order. A path wholly outside becomes empty.
    std::vector<OutlinePoint> clipped;
    for (size_t i = 0; i < n; ++i) {
        const OutlinePoint& s = path.points[i];
        const OutlinePoint& e = path.points[(i + 1) % n];
        const bool sIn = inside(s);
        const bool eIn = inside(e);
        if (sIn && eIn) {
            clipped.push_back(e);
        } else if (sIn != eIn) {
            const Vector2 crossing = intersectBoundsEdge(outlineXY(s), outlineXY(e), side, value);
            clipped.push_back(outlinePointAt(crossing.x, crossing.y));
            if (eIn) {
                clipped.push_back(e);
            }
        }
    }
    path.points = std::move(clipped);
}

void removeNearCollinearPoints(OutlinePath& path) {
    std::vector<OutlinePoint>& p = path.points;
    size_t i = 0;
    while (i + 2 < p.size()) {
        // After an erase i stays, so the same anchor is tested with the next two points.
        if (isNearSegment(outlineXY(p[i + 1]), outlineXY(p[i]), outlineXY(p[i + 2]))) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i + 1));
        } else {
            ++i;
        }
    }
    // The loop does not test the first and last points, whose neighbours lie across the seam, so
    // they are handled apart. The result can have fewer than three points.
    if (p.size() >= 3) {
        if (isNearSegment(outlineXY(p.front()), outlineXY(p.back()), outlineXY(p[1]))) {
            p.erase(p.begin());
        }
    }
    if (p.size() >= 3) {
        if (isNearSegment(outlineXY(p.back()), outlineXY(p[p.size() - 2]), outlineXY(p.front()))) {
            p.pop_back();
        }
    }
}

OutlinePath& copyOutlinePathForOutput(const OutlineGenerator& generator, OutlinePath& out, int32_t index) {
    // The index must name an existing path. The clean-up works on the copy, so the generator's own
    // path keeps its points.
    out = generator.paths[static_cast<size_t>(index)];
    removeNearCollinearPoints(out);
    return out;
}

void triangulateOutlines(const std::vector<OutlinePath>& paths, std::vector<Vector2>& vertices,
                         std::vector<int32_t>& indices) {
    // Returns before the outputs are cleared, so without paths they keep what they held; a failed
    // tessellation leaves both empty.
    if (paths.empty()) {
        return;
    }
    vertices.clear();
    indices.clear();
    // Sized once and not resized afterwards, because the contours hold raw pointers into these
    // points until the tessellation is done.
    std::vector<OutlinePath> reduced(paths.size());
    std::vector<TessellationContour> contours;
    for (size_t i = 0; i < paths.size(); ++i) {
        reduced[i].points = paths[i].points;
        removeNearCollinearPoints(reduced[i]);
        if (!reduced[i].points.empty()) {
            contours.push_back(TessellationContour{&reduced[i].points.front().x, reduced[i].points.size(),
                                                   sizeof(OutlinePoint)});
        }
    }
    std::vector<Vector2> corners;
    if (!tessellateContours(contours, corners)) {
        return;
    }
    // Corners within 1e-5 of each other in x and in y share the first vertex found, while each
    // corner adds one index. The search is linear, so the time grows with corners times vertices.
    for (const Vector2& corner : corners) {
        int32_t found = -1;
        for (size_t v = 0; v < vertices.size(); ++v) {
            if (std::fabs(vertices[v].x - corner.x) <= kOutlineSegmentTolerance &&
                std::fabs(vertices[v].y - corner.y) <= kOutlineSegmentTolerance) {
                found = static_cast<int32_t>(v);
                break;
            }
        }
        if (found < 0) {
            found = static_cast<int32_t>(vertices.size());
            vertices.push_back(corner);
        }
        indices.push_back(found);
    }
}

} // namespace vireo
