// Overlap tests against heightfields: the segment crossing test with its four edge tests, the sphere,
// capsule, oriented box and convex hull tests in the heightfield's frame, and the trigger-pair entries.

#include "physics-sdk/simulation/HeightfieldOverlaps.h"

#include "physics-sdk/scenecore/ConvexMeshData.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/ShapeWorldRecords.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/HeightfieldGridWalk.h"
#include "physics-sdk/simulation/HeightfieldShape.h"

#include <algorithm>
#include <cmath>

namespace vireo::physicssdk {

namespace {

// The twelve edges of a box as pairs of its corners (the corner order of computeBoxCorners).
constexpr uint8_t kHeightfieldBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Takes a vertex number (row * columns + column) and gives the stored sample without the height
// scale. Whoever calls it multiplies by getHeightScale() before comparing with a shape-frame y.
// The index is narrowed to 32 bits here, so callers settle the grid bounds first while it is still
// signed 64-bit.
float heightfieldSampleAt(const HeightfieldShape& shape, int64_t vertex) {
    return static_cast<float>(shape.sampleHeight(static_cast<uint32_t>(vertex)));
}

// The hit test shared by the four crossing tests.
bool heightfieldCrossingHit(const HeightfieldShape& shape, uint32_t edge, float height, float terrain,
                            SegmentCrossingResult& result) {
    // The two heights arrive in different units: height is a shape-frame y from the walk, terrain
    // is an interpolated raw sample that is scaled here. With a height scale of 0.5, terrain 11
    // and height 5, the difference is -0.5, which lies in the solid when thickness and extent are
    // both 0. Being in the solid is not enough: the edge must also border a solid triangle and be
    // active.
    if (isOnSolidSide(shape, height - terrain * shape.getHeightScale()) &&
        shape.solidTriangleOfEdge(edge) != -1 && shape.isEdgeActive(edge)) {
        result.hit = 1;
        // The return value is the walk's "go on" answer, not the hit: false stops the walk at the
        // first hit, and result carries the finding.
        return false;
    }
    return true;
}

// A closed index range of samples along one axis.
struct HeightfieldIndexRange {
    int64_t first;
    int64_t last;
};

// The samples of a coordinate interval [lo, hi] (shape units) along an axis of count lines: first =
// floor clamped to [0, count - 2], last = ceil clamped to [0, count - 1]; the ends swap for a negative
// inverse scale. Comparisons come before conversions.
HeightfieldIndexRange heightfieldSampleRange(float lo, float hi, float inverseScale, int64_t count) {
    // Worked case: lo 2.3, hi 4.1, inverse scale 1 and count 10 give first 2 and last 5, so
    // samples 2 to 5 and cells 2 to 4. The swap below keeps a at or below b when the inverse scale
    // is negative.
    float a = lo * inverseScale;
    float b = hi * inverseScale;
    if (a > b) {
        std::swap(a, b);
    }
    HeightfieldIndexRange out;
    // Written as !(a > 0) so that NaN lands on 0 along with negative values. The float compare
    // with count - 2 comes before the cast, so the conversion sees just values between 0 and count
    // - 2. Callers need a count of at least 2, or first could become negative.
    out.first = !(a > 0.0f)
                    ? 0
                    : (a >= static_cast<float>(count - 2) ? count - 2 : static_cast<int64_t>(std::floor(a)));
    // An interval wholly outside the grid still gives a border range: with count 10, lo 12 and hi
    // 13 give 8 to 9, and an interval below zero gives 0 to 0. The tests that use the range must
    // therefore reject by real distance or containment, not by an empty range.
    out.last = !(b > 0.0f)
                   ? 0
                   : (b >= static_cast<float>(count - 1) ? count - 1 : static_cast<int64_t>(std::ceil(b)));
    return out;
}

// The cells of a range: at least the first, up to but not including the last sample line.
int64_t heightfieldLastCell(const HeightfieldIndexRange& range) {
    return std::max(range.first, range.last - 1);
}

bool heightfieldSolidBelow(const HeightfieldShape& shape) {
    return !shape.facesDown();
}

// The vertical pre-test: false when the volume's height range [lowest, highest] lies wholly beyond the
// vertical extent on the open side.
bool heightfieldVerticalReach(const HeightfieldShape& shape, float lowest, float highest) {
    // The extent's sign picks which end of the volume is compared. With extent -5, a volume from
    // -8 to -6 is rejected, while one from -6 to -4 passes. An extent of 0 rejects nothing.
    const float extent = shape.verticalExtent();
    if (extent < 0.0f && extent > highest) {
        return false;
    }
    if (extent > 0.0f && extent < lowest) {
        return false;
    }
    return true;
}

// A point inside the grid, in the solid and not over a hole.
bool heightfieldPointInSolid(const HeightfieldShape& shape, const Vector3& p) {
    // The order of the terms matters: isInside comes first so that the height and the triangle are
    // looked up for points over the grid and for no others.
    return shape.isInside(p.x, p.z) && isOnSolidSide(shape, p.y - shape.getHeightAt(p.x, p.z)) &&
           shape.getTriangleIndexAt(p.x, p.z) != -1;
}

// Whether any valid feature point of the cells of the ranges lies within radius of the point; with
// openSideOnly only points below the point (solid below) or above it (solid above) count.
bool heightfieldFeaturesNear(const HeightfieldShape& shape, const HeightfieldIndexRange& rows,
                             const HeightfieldIndexRange& columns, const Vector3& point, float radius,
                             bool openSideOnly) {
    const float radiusSquared = radius * radius;
    const bool solidBelow = heightfieldSolidBelow(shape);
    // One pair of buffers serves all cells; each closestFeatures call overwrites them, so a cell's
    // points must be used up before the next request. Points are packed as x, y, z triples, which
    // is why feature i starts at 3 * i.
    float points[3 * kHeightfieldMostClosestFeatures];
    int32_t features[kHeightfieldMostClosestFeatures];
    // The loops run over cells, not samples, and heightfieldLastCell makes them visit at least one
    // cell per axis even for a range of a single line.
    for (int64_t row = rows.first; row <= heightfieldLastCell(rows); ++row) {
        for (int64_t column = columns.first; column <= heightfieldLastCell(columns); ++column) {
            ClosestFeatureRequest request;
            request.row = static_cast<uint32_t>(row);
            request.column = static_cast<uint32_t>(column);
            request.point = point;
            request.points = points;
            request.features = features;
            const uint32_t count = shape.closestFeatures(request);
            for (uint32_t i = 0; i < count; ++i) {
                const Vector3 feature{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
                if (openSideOnly) {
                    const float rise = point.y - feature.y;
                    // A feature level with the point (rise 0) is kept on both kinds of
                    // heightfield. With solid below, a point at y 2 skips a feature at y 3 and
                    // considers one at y 1.
                    if (solidBelow ? rise < 0.0f : rise > 0.0f) {
                        continue;
                    }
                }
                // Touching counts: a feature at exactly the radius is an overlap.
                if (feature.distanceSquared(point) <= radiusSquared) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Each active vertex of the ranges, as a shape-frame point, until the test answers true.
template <typename Test>
bool heightfieldAnyActiveVertex(const HeightfieldShape& shape, const HeightfieldIndexRange& rows,
                                const HeightfieldIndexRange& columns, Test&& test) {
    // Held as a signed 64-bit value so that row * c + column is computed at full width before it
    // is narrowed to a vertex number.
    const int64_t c = shape.columns();
    // Here the last row and column are included, unlike in the cell loops, because a vertex on the
    // final sample line is as real as the others. Inactive vertices never reach the test.
    for (int64_t row = rows.first; row <= rows.last; ++row) {
        for (int64_t column = columns.first; column <= columns.last; ++column) {
            const uint32_t vertex = static_cast<uint32_t>(row * c + column);
            if (shape.isVertexActive(vertex) && test(shape.vertexPosition(vertex))) {
                return true;
            }
        }
    }
    return false;
}

// The volume tests below work wholly in the heightfield's frame, so the trigger entries bring
// world points through here. Radii are passed on unchanged, which relies on the pose being a
// rotation and a translation without scale.
Vector3 heightfieldPointToShape(HeightfieldShape& shape, const Vector3& world) {
    Vector3 out;
    return shape.worldPose().inverseTransformPointInto(world, out);
}

} // namespace

// ---- the solid side and the segment crossing test ----

bool isOnSolidSide(const HeightfieldShape& heightfield, float d) {
    // d is the height of a point above the surface, y minus surface height, so negative means
    // below. Both thickness and extent carry a side in their sign.
    const float t = heightfield.thickness();
    const float e = heightfield.verticalExtent();
    if (t == 0.0f) {
        // Without a thickness the solid has no far limit, and the extent contributes its sign
        // alone. An extent of 0 counts as solid below. A point exactly on the surface (d 0) is in
        // the solid when it lies below, and outside it when it lies above.
        return (e <= 0.0f && d <= 0.0f) || (e > 0.0f && d > 0.0f);
    }
    // With a thickness the solid is a slab on the side of its sign. Thickness -2 accepts d from -2
    // to 0 with both ends included, so -1.5 passes and -2.5 fails; thickness 3 accepts d strictly
    // between 0 and 3.
    return (t <= 0.0f && t <= d && d <= 0.0f) || (t > 0.0f && 0.0f < d && d < t);
}

// Handles the edge from sample v to its neighbour v + 1 in the same row, numbered 3 * v. Like its
// three siblings it returns true to continue the walk and false once a hit is recorded.
bool crossRowLineEdge(const HeightfieldShape& heightfield, int64_t row, int64_t column, float along,
                      float height, SegmentCrossingResult& result) {
    const int64_t rows = heightfield.rows();
    const int64_t columns = heightfield.columns();
    // The walk also reports crossings outside the grid, so these are passed over with true. The
    // last row is allowed since its edges along z exist, but the column must stop at columns - 2
    // because v + 1 is read.
    if (row < 0 || column < 0 || row > rows - 1 || column > columns - 2) {
        return true;
    }
    const int64_t v = row * columns + column;
    // Linear between the edge's two samples: 10 and 14 at along 0.25 give 11, still in sample
    // units.
    const float terrain =
        heightfieldSampleAt(heightfield, v) +
        (heightfieldSampleAt(heightfield, v + 1) - heightfieldSampleAt(heightfield, v)) * along;
    return heightfieldCrossingHit(heightfield, static_cast<uint32_t>(3 * v), height, terrain, result);
}

// Handles the edge from v to the sample one row on, v + columns, numbered 3 * v + 2. The bounds
// mirror the row-line case: the last column is allowed, and the row stops at rows - 2.
bool crossColumnLineEdge(const HeightfieldShape& heightfield, int64_t row, int64_t column, float along,
                         float height, SegmentCrossingResult& result) {
    const int64_t rows = heightfield.rows();
    const int64_t columns = heightfield.columns();
    if (row < 0 || column < 0 || row > rows - 2 || column > columns - 1) {
        return true;
    }
    const int64_t v = row * columns + column;
    const float terrain =
        heightfieldSampleAt(heightfield, v) +
        (heightfieldSampleAt(heightfield, v + columns) - heightfieldSampleAt(heightfield, v)) * along;
    return heightfieldCrossingHit(heightfield, static_cast<uint32_t>(3 * v + 2), height, terrain, result);
}

// Handles the diagonal from (row, column + 1) to (row + 1, column), along which row + column stays
// constant. A cell has just one of the two diagonals, and both kinds share the edge number 3 * v +
// 1, so the tessellation flag must decide before that number is used.
bool crossRowPlusColumnDiagonal(const HeightfieldShape& heightfield, int64_t row, int64_t column, float along,
                                float height, SegmentCrossingResult& result) {
    const int64_t rows = heightfield.rows();
    const int64_t columns = heightfield.columns();
    if (row < 0 || column < 0 || row > rows - 2 || column > columns - 2) {
        return true;
    }
    const int64_t v = row * columns + column;
    if (heightfield.isTessellated(static_cast<uint32_t>(v))) {
        return true;
    }
    // along is the row fraction, so it starts at 0 on the sample at column + 1 and reaches 1 on
    // the one at v + columns. Swapping the two samples would mirror the height across the cell.
    const float terrain =
        heightfieldSampleAt(heightfield, v + 1) +
        (heightfieldSampleAt(heightfield, v + columns) - heightfieldSampleAt(heightfield, v + 1)) * along;
    return heightfieldCrossingHit(heightfield, static_cast<uint32_t>(3 * v + 1), height, terrain, result);
}

// Counterpart for tessellated cells, whose diagonal runs from v to v + columns + 1. The walk
// reports both diagonal families for a cell, and the flag makes exactly one of the two functions
// act on it.
bool crossRowMinusColumnDiagonal(const HeightfieldShape& heightfield, int64_t row, int64_t column,
                                 float along, float height, SegmentCrossingResult& result) {
    const int64_t rows = heightfield.rows();
    const int64_t columns = heightfield.columns();
    if (row < 0 || column < 0 || row > rows - 2 || column > columns - 2) {
        return true;
    }
    const int64_t v = row * columns + column;
    if (!heightfield.isTessellated(static_cast<uint32_t>(v))) {
        return true;
    }
    const float terrain =
        heightfieldSampleAt(heightfield, v) +
        (heightfieldSampleAt(heightfield, v + columns + 1) - heightfieldSampleAt(heightfield, v)) * along;
    return heightfieldCrossingHit(heightfield, static_cast<uint32_t>(3 * v + 1), height, terrain, result);
}

// Writes to result on a hit and leaves it alone otherwise, so the caller must hand in a result
// whose hit is already 0 and use a fresh one for each segment.
void segmentCrossesHeightfield(const HeightfieldShape& heightfield, const Vector3& start, const Vector3& end,
                               SegmentCrossingResult& result) {
    if (!heightfield.isValid()) {
        return;
    }
    // Only the part over the grid grown by a cell crosses edges; clip the segment to that slab in x and z
    // so that a long segment outside costs nothing.
    const float rowReach = static_cast<float>(heightfield.rows());
    const float columnReach = static_cast<float>(heightfield.columns());
    // Clipping happens in sample space, where the grid spans 0 to rows - 1 and 0 to columns - 1
    // whatever the sign or size of the scales. The slab from -1 to rows (or columns) leaves a
    // margin of one line, so crossings on the border lines are not lost to rounding.
    const float r0 = start.x * heightfield.getInverseRowScale();
    const float r1 = end.x * heightfield.getInverseRowScale();
    const float c0 = start.z * heightfield.getInverseColumnScale();
    const float c1 = end.z * heightfield.getInverseColumnScale();
    float t0 = 0.0f;
    float t1 = 1.0f;
    // Narrows the shared interval [t0, t1] by one axis and answers whether anything is left. For c
    // from -5 to 15 over 10 columns, enter is 4 / 20 = 0.2 and leave is 15 / 20 = 0.75. As the
    // interval starts at 0 to 1, clipping can shorten the segment but never extend it.
    const auto clip = [&](float a, float b, float lo, float hi) {
        const float d = b - a;
        // A segment that does not move on this axis would divide by zero below; it is either
        // within the slab for its whole length or not at all.
        if (d == 0.0f) {
            return a >= lo && a <= hi;
        }
        float enter = (lo - a) / d;
        float leave = (hi - a) / d;
        if (enter > leave) {
            std::swap(enter, leave);
        }
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        return t0 <= t1;
    };
    if (!clip(r0, r1, -1.0f, rowReach) || !clip(c0, c1, -1.0f, columnReach)) {
        return;
    }
    // The clipped ends are rebuilt in shape units, as the walk applies the inverse scales itself.
    // Crossing parameters then refer to the clipped piece, not to the original segment; the
    // heights stay right because from and to carry their own y.
    Vector3 segment;
    end.subtractInto(segment, start);
    Vector3 from;
    segment.scaledInto(from, t0).addInPlace(start);
    Vector3 to;
    segment.scaledInto(to, t1).addInPlace(start);
    walkHeightfieldGrid(heightfield.getInverseRowScale(), heightfield.getInverseColumnScale(), from, to,
                        [&](const HeightfieldCrossing& crossing) {
                            switch (crossing.family) {
                            case kHeightfieldCrossRowLine:
                                return crossRowLineEdge(heightfield, crossing.row, crossing.column,
                                                        crossing.along, crossing.height, result);
                            case kHeightfieldCrossColumnLine:
                                return crossColumnLineEdge(heightfield, crossing.row, crossing.column,
                                                           crossing.along, crossing.height, result);
                            case kHeightfieldCrossRowPlusColumn:
                                return crossRowPlusColumnDiagonal(heightfield, crossing.row, crossing.column,
                                                                  crossing.along, crossing.height, result);
                            default:
                                return crossRowMinusColumnDiagonal(heightfield, crossing.row, crossing.column,
                                                                   crossing.along, crossing.height, result);
                            }
                        });
}

// ---- volumes ----

bool sphereOverlapsHeightfield(const HeightfieldShape& heightfield, const Vector3& centre, float radius) {
    // Validity is tested first, so that no height or sample is read from an invalid heightfield,
    // and the vertical test then drops a sphere beyond the extent before any cell is visited.
    if (!heightfield.isValid() ||
        !heightfieldVerticalReach(heightfield, centre.y - radius, centre.y + radius)) {
        return false;
    }
    if (heightfield.isInside(centre.x, centre.z) &&
        isOnSolidSide(heightfield, centre.y - heightfield.getHeightAt(centre.x, centre.z))) {
        return heightfield.getTriangleIndexAt(centre.x, centre.z) != -1;
    }
    // The sphere's square footprint picks the cells to search. It can take in cells the sphere
    // does not reach; the distance test on each feature sorts those out. The final false lets
    // features on both sides of the centre count.
    const HeightfieldIndexRange rows = heightfieldSampleRange(
        centre.x - radius, centre.x + radius, heightfield.getInverseRowScale(), heightfield.rows());
    const HeightfieldIndexRange columns = heightfieldSampleRange(
        centre.z - radius, centre.z + radius, heightfield.getInverseColumnScale(), heightfield.columns());
    return heightfieldFeaturesNear(heightfield, rows, columns, centre, radius, false);
}

// Works in two stages: each end is tested much like a sphere, then the axis between them is
// measured against the grid edges, which finds ridges that touch the middle of the capsule and
// neither end.
bool capsuleOverlapsHeightfield(const HeightfieldShape& heightfield, const Vector3& end0, const Vector3& end1,
                                float radius) {
    // Rejects when both ends are beyond the extent; one end within reach is enough to go on.
    if (!heightfield.isValid() ||
        (!heightfieldVerticalReach(heightfield, end0.y - radius, end0.y + radius) &&
         !heightfieldVerticalReach(heightfield, end1.y - radius, end1.y + radius))) {
        return false;
    }
    HeightfieldIndexRange unionRows{0, 0};
    HeightfieldIndexRange unionColumns{0, 0};
    const Vector3* ends[2] = {&end0, &end1};
    for (int i = 0; i < 2; ++i) {
        const Vector3& end = *ends[i];
        const HeightfieldIndexRange rows = heightfieldSampleRange(
            end.x - radius, end.x + radius, heightfield.getInverseRowScale(), heightfield.rows());
        const HeightfieldIndexRange columns = heightfieldSampleRange(
            end.z - radius, end.z + radius, heightfield.getInverseColumnScale(), heightfield.columns());
        // The union of the two end ranges is gathered as the loop runs and used by the edge stage
        // afterwards. It covers the whole capsule because every point of the axis lies between its
        // ends in x and in z.
        if (i == 0) {
            unionRows = rows;
            unionColumns = columns;
        } else {
            unionRows = {std::min(unionRows.first, rows.first), std::max(unionRows.last, rows.last)};
            unionColumns = {std::min(unionColumns.first, columns.first),
                            std::max(unionColumns.last, columns.last)};
        }
        // An end in the solid over a real triangle is a hit. Over a hole, this end's feature
        // search is skipped, but the other end and the edge stage still get their turn.
        if (heightfield.isInside(end.x, end.z) &&
            isOnSolidSide(heightfield, end.y - heightfield.getHeightAt(end.x, end.z))) {
            if (heightfield.getTriangleIndexAt(end.x, end.z) != -1) {
                return true;
            }
            continue;
        }
        if (heightfieldFeaturesNear(heightfield, rows, columns, end, radius, true)) {
            return true;
        }
    }
    // The grid edges near the capsule's axis.
    const int64_t r = heightfield.rows();
    const int64_t c = heightfield.columns();
    Segment axis;
    axis.first = end0;
    axis.second = end1;
    const float radiusSquared = radius * radius;
    for (int64_t row = unionRows.first; row <= unionRows.last; ++row) {
        for (int64_t column = unionColumns.first; column <= unionColumns.last; ++column) {
            const bool lastRow = row == r - 1;
            const bool lastColumn = column == c - 1;
            const uint32_t v = static_cast<uint32_t>(row * c + column);
            // Each vertex owns up to three edges: k 0 along z to the next column, k 1 the cell's
            // diagonal, k 2 along x to the next row. On the last row k 0 alone exists, on the last
            // column k 2 alone, and the far corner owns none; without the skip, edge numbers would
            // refer to neighbours outside the grid.
            for (uint32_t k = 0; k < 3; ++k) {
                if ((lastRow && k != 0) || (lastColumn && k != 2) || (lastRow && lastColumn)) {
                    continue;
                }
                const uint32_t edge = 3 * v + k;
                if (heightfield.solidTriangleOfEdge(edge) == -1) {
                    continue;
                }
                Segment segment;
                Vector3 vector;
                // getEdge yields a start and a vector, while the distance routine takes two end
                // points, hence the sum. The comparison is strict, so an edge at exactly the
                // radius does not count in this stage.
                heightfield.getEdge(edge, segment.first, vector);
                segment.first.addInto(segment.second, vector);
                if (simulation::segmentSegmentSquaredDistance(segment, axis, nullptr, nullptr) <
                    radiusSquared) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Expects the box already in the heightfield's frame. Three tests cover the ways to overlap: a
// corner in the solid, a box edge crossing a grid edge in the solid, and an active vertex poking
// into the box through a face, which the first two would not see.
bool orientedBoxOverlapsHeightfield(const HeightfieldShape& heightfield, const OrientedBox& box) {
    if (!heightfield.isValid()) {
        return false;
    }
    Vector3 corners[8];
    for (uint32_t i = 0; i < 8; ++i) {
        // The bits of i choose the signs, so i = 5 is (+x, -y, +z). In this order neighbours may
        // differ in two axes (1 and 2 do), so the corners are reordered below before
        // kHeightfieldBoxEdges can index them.
        const Vector3 local{(i & 1) != 0 ? box.extents.x : -box.extents.x,
                            (i & 2) != 0 ? box.extents.y : -box.extents.y,
                            (i & 4) != 0 ? box.extents.z : -box.extents.z};
        box.rotation.transformInto(local, corners[i]);
        corners[i].addInPlace(box.centre);
    }
    // computeBoxCorners' order: the four corners of -z, then of +z, each counter-clockwise.
    const Vector3 ordered[8] = {corners[0], corners[1], corners[3], corners[2],
                                corners[4], corners[5], corners[7], corners[6]};
    MinMaxBox bounds;
    MinMaxBox::fromPoints(bounds, ordered, 8);
    // The corners' bounding box serves twice: its y range here, and its x and z ranges later to
    // limit the vertices examined.
    if (!heightfieldVerticalReach(heightfield, bounds.minimum.y, bounds.maximum.y)) {
        return false;
    }
    for (const Vector3& corner : ordered) {
        if (heightfieldPointInSolid(heightfield, corner)) {
            return true;
        }
    }
    for (const auto& pair : kHeightfieldBoxEdges) {
        SegmentCrossingResult result;
        segmentCrossesHeightfield(heightfield, ordered[pair[0]], ordered[pair[1]], result);
        if (result.hit != 0) {
            return true;
        }
    }
    const HeightfieldIndexRange rows = heightfieldSampleRange(
        bounds.minimum.x, bounds.maximum.x, heightfield.getInverseRowScale(), heightfield.rows());
    const HeightfieldIndexRange columns = heightfieldSampleRange(
        bounds.minimum.z, bounds.maximum.z, heightfield.getInverseColumnScale(), heightfield.columns());
    // Each vertex is moved into the box's own axes, where containment is three comparisons with
    // the half extents. The transpose undoes the rotation, which holds for a pure rotation matrix.
    // A vertex exactly on a face is not inside.
    return heightfieldAnyActiveVertex(heightfield, rows, columns, [&](const Vector3& point) {
        Vector3 offset;
        point.subtractInto(offset, box.centre);
        Vector3 inBox;
        box.rotation.transposeTransformInto(offset, inBox);
        return std::fabs(inBox.x) < box.extents.x && std::fabs(inBox.y) < box.extents.y &&
               std::fabs(inBox.z) < box.extents.z;
    });
}

// Follows the box test's three stages, with an added height bound that spares vertices and edges
// too far from the surface to matter. Hull vertices and planes must both be in the heightfield's
// frame.
bool convexHullOverlapsHeightfield(const HeightfieldShape& heightfield, const HeightfieldHullView& hull) {
    // A hull without vertices has no bounds to compute, so it overlaps nothing.
    if (!heightfield.isValid() || hull.vertexCount == 0) {
        return false;
    }
    MinMaxBox bounds;
    MinMaxBox::fromPoints(bounds, hull.vertices, hull.vertexCount);
    if (!heightfieldVerticalReach(heightfield, bounds.minimum.y, bounds.maximum.y)) {
        return false;
    }
    const HeightfieldIndexRange rows = heightfieldSampleRange(
        bounds.minimum.x, bounds.maximum.x, heightfield.getInverseRowScale(), heightfield.rows());
    const HeightfieldIndexRange columns = heightfieldSampleRange(
        bounds.minimum.z, bounds.maximum.z, heightfield.getInverseColumnScale(), heightfield.columns());
    // The surface's reach over the hull: its highest sample (solid below) or its lowest (solid above).
    const bool solidBelow = heightfieldSolidBelow(heightfield);
    const int64_t c = heightfield.columns();
    // Starts at the opposite extreme so that the first sample replaces it. Interpolated heights
    // never pass the extreme sample, so the bound holds between samples too. With solid below and
    // samples 1, 4 and 2 at scale 1, reach is 4, and a hull whose lowest point is at 5 is
    // rejected.
    float reach = solidBelow ? kCoordinateMin : kCoordinateMax;
    for (int64_t row = rows.first; row <= rows.last; ++row) {
        for (int64_t column = columns.first; column <= columns.last; ++column) {
            const float h = heightfieldSampleAt(heightfield, row * c + column) * heightfield.getHeightScale();
            reach = solidBelow ? std::max(reach, h) : std::min(reach, h);
        }
    }
    if (solidBelow ? bounds.minimum.y > reach : bounds.maximum.y < reach) {
        return false;
    }
    // True for a point that could still meet the surface, despite the name: with solid below and
    // reach 4, a point at y 3 answers true and one at y 5 false.
    const auto beyondReach = [&](const Vector3& p) { return solidBelow ? p.y <= reach : p.y >= reach; };
    for (uint32_t i = 0; i < hull.vertexCount; ++i) {
        if (beyondReach(hull.vertices[i]) && heightfieldPointInSolid(heightfield, hull.vertices[i])) {
            return true;
        }
    }
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        const uint16_t a = hull.edgeVertices[2 * e];
        const uint16_t b = hull.edgeVertices[2 * e + 1];
        // An edge that names a vertex outside the array is skipped, so the array is not read past
        // its end.
        if (a >= hull.vertexCount || b >= hull.vertexCount) {
            continue;
        }
        // If neither end comes within reach, no point between them does, since height varies
        // linearly along the edge. One end within reach is enough to need the walk.
        if (!beyondReach(hull.vertices[a]) && !beyondReach(hull.vertices[b])) {
            continue;
        }
        SegmentCrossingResult result;
        segmentCrossesHeightfield(heightfield, hull.vertices[a], hull.vertices[b], result);
        if (result.hit != 0) {
            return true;
        }
    }
    // A vertex is in the hull when it is strictly behind every plane. The negated comparison also
    // turns away a NaN distance, and a hull without planes must answer false, or the empty loop
    // would accept every vertex.
    return heightfieldAnyActiveVertex(heightfield, rows, columns, [&](const Vector3& point) {
        for (uint32_t p = 0; p < hull.planeCount; ++p) {
            if (!(hull.planes[p].distanceTo(point) < 0.0f)) {
                return false;
            }
        }
        return hull.planeCount != 0;
    });
}

// ---- trigger-pair entries ----

bool overlapSphereHeightfield(ShapeCore* sphere, ShapeCore* heightfield, OverlapPairCache*,
                              PairTestScratch*) {
    // The cast is unchecked: this relies on the dispatch table calling with the sphere first and a
    // heightfield second, the same order as in the slot where the function is registered.
    auto& shape = static_cast<HeightfieldShape&>(*heightfield);
    Sphere world;
    sphereShapeWorldSphere(*sphere, world);
    return sphereOverlapsHeightfield(shape, heightfieldPointToShape(shape, world.centre), world.radius);
}

bool overlapCapsuleHeightfield(ShapeCore* capsule, ShapeCore* heightfield, OverlapPairCache*,
                               PairTestScratch*) {
    auto& shape = static_cast<HeightfieldShape&>(*heightfield);
    Capsule world;
    capsuleShapeWorldCapsule(*capsule, world);
    // Both ends go through the same pose, so the axis keeps its length and the world radius
    // applies as it is.
    return capsuleOverlapsHeightfield(shape, heightfieldPointToShape(shape, world.segment.first),
                                      heightfieldPointToShape(shape, world.segment.second), world.radius);
}

bool overlapBoxHeightfield(ShapeCore* box, ShapeCore* heightfield, OverlapPairCache*, PairTestScratch*) {
    auto& shape = static_cast<HeightfieldShape&>(*heightfield);
    OrientedBox world;
    boxShapeWorldBox(*box, world);
    const Matrix3x4& pose = shape.worldPose();
    OrientedBox local;
    pose.inverseTransformPointInto(world.centre, local.centre);
    local.extents = world.extents;
    // The relative rotation is the heightfield's inverse rotation times the box's world rotation,
    // in that order, taking box axes to world and then to the heightfield. The half extents are
    // measured along the box's own axes and need no change.
    Matrix3x3 inverseRotation;
    pose.rotation.transposeInto(inverseRotation);
    inverseRotation.multiplyInto(world.rotation, local.rotation);
    return orientedBoxOverlapsHeightfield(shape, local);
}

bool overlapConvexHeightfield(ShapeCore* convex, ShapeCore* heightfield, OverlapPairCache*,
                              PairTestScratch*) {
    // The kind is confirmed before the cast, because mesh exists on a convex shape and reading it
    // from another kind would be invalid.
    if (convex->getKind() != static_cast<uint32_t>(kShapeConvex)) {
        return false;
    }
    const ConvexMeshData* mesh = static_cast<ConvexShape&>(*convex).mesh;
    if (mesh == nullptr) {
        return false;
    }
    const ConvexHullData& hull = mesh->hull();
    // These limits are the sizes of the stack arrays below, so they must be tested before the
    // copies. A hull over one of them is answered as no overlap.
    if (hull.vertexCount > kHeightfieldHullMostVertices || hull.edgeCount > kHeightfieldHullMostEdges ||
        hull.polygonCount > kHeightfieldHullMostPolygons) {
        return false;
    }
    auto& shape = static_cast<HeightfieldShape&>(*heightfield);
    // The hull's frame in the heightfield's: hull point p goes to R p + t.
    Matrix3x4 toHeightfield;
    shape.worldPose().inverseTransformPointInto(convex->getGlobalPose()->translation,
                                                toHeightfield.translation);
    Matrix3x3 inverseRotation;
    shape.worldPose().rotation.transposeInto(inverseRotation);
    inverseRotation.multiplyInto(convex->getGlobalPose()->rotation, toHeightfield.rotation);
    // Local copies in the heightfield's frame; the mesh's own data is left untouched. The edge
    // array holds two vertex numbers per edge, which are copied unchanged because moving the hull
    // does not renumber its vertices.
    Vector3 vertices[kHeightfieldHullMostVertices];
    uint16_t edges[2 * kHeightfieldHullMostEdges];
    Plane planes[kHeightfieldHullMostPolygons];
    for (uint32_t i = 0; i < hull.vertexCount; ++i) {
        toHeightfield.transformPointInto(hull.vertices[i], vertices[i]);
    }
    for (uint32_t e = 0; e < 2 * hull.edgeCount; ++e) {
        edges[e] = hull.edgeVertexPairs[e];
    }
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const Plane& local = hull.polygons[p].plane;
        // Normals are rotated and not translated. For a plane n.p + d = 0 the new offset is d -
        // n'.t, so the rotated normal must be stored first. Example: normal (0, 1, 0), d -1, no
        // rotation and t (0, 5, 0) give d -6, moving the face from y 1 to y 6.
        toHeightfield.rotation.transformInto(local.normal, planes[p].normal);
        planes[p].d = local.d - planes[p].normal.dot(toHeightfield.translation);
    }
    // The view refers to the local arrays, so it is valid for the duration of the call below and
    // must not be kept.
    const HeightfieldHullView view{vertices,       hull.vertexCount, edges,
                                   hull.edgeCount, planes,           hull.polygonCount};
    return convexHullOverlapsHeightfield(shape, view);
}

// Fills these four slots and leaves the other entries as they are. The volume kind comes first in
// each slot, matching the argument order the entries cast by; registering one with the kinds
// reversed would make its cast treat the volume as a heightfield.
void fillHeightfieldOverlapTests(ShapePairDispatch& dispatch) {
    dispatch.triggerTests[shapePairSlot(kShapeSphere, kShapeHeightfield)] = overlapSphereHeightfield;
    dispatch.triggerTests[shapePairSlot(kShapeBox, kShapeHeightfield)] = overlapBoxHeightfield;
    dispatch.triggerTests[shapePairSlot(kShapeCapsule, kShapeHeightfield)] = overlapCapsuleHeightfield;
    dispatch.triggerTests[shapePairSlot(kShapeConvex, kShapeHeightfield)] = overlapConvexHeightfield;
}

} // namespace vireo::physicssdk
