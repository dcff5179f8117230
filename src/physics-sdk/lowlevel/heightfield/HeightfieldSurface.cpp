// The heightfield's surface height and normal under a point, and the walk of a segment over its grid with
// the crossing and edge tests.
#include "physics-sdk/lowlevel/heightfield/HeightfieldSurface.h"

#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"

#include <cmath>
#include <utility>

namespace vireo::physicssdk {

namespace {

// The corner heights of the cell holding a grid point, its fractions and its split flag.
struct SurfaceCellCorners {
    // The first digit is the step in rows and the second the step in columns, so h10 is one row
    // further and h01 one column further than h00.
    float h00, h01, h10, h11;
    // fx is the fraction along rows and fz the fraction along columns.
    float fx, fz;
    bool split;
};

// The clamped cell always has a next row and a next column, so all four corners are samples of the
// grid. With 5 columns, (1.25, 2.5) lies in row 1, column 2: s is 7, the corners are samples 7, 8,
// 12 and 13, and the fractions are 0.25 and 0.5.
SurfaceCellCorners surfaceCellCorners(const LowLevelHeightfield& heightfield, float gx, float gz) {
    const HeightfieldCell cell = heightfield.cellAndFraction(gx, gz);
    const uint32_t c = heightfield.columns();
    const uint32_t s = cell.row * c + cell.column;
    return SurfaceCellCorners{static_cast<float>(heightfield.height(s)),
                              static_cast<float>(heightfield.height(s + 1)),
                              static_cast<float>(heightfield.height(s + c)),
                              static_cast<float>(heightfield.height(s + c + 1)),
                              cell.rowFraction,
                              cell.columnFraction,
                              heightfield.isTessellated(s)};
}

// The edge test at a crossing: a contact where the segment is in the solid under an active edge.
bool surfaceEdgeTest(const LowLevelHeightfield& heightfield, uint32_t feature, float gx, float gz, float y,
                     float surface, HeightfieldEdgeQuery& query) {
    // The segment's height above the surface at the crossing, in local units; negative below it.
    const float e = y - surface;
    if (!heightfieldPenetrates(heightfield, e) || !heightfield.isEdgeActive(feature)) {
        return true;
    }
    const int32_t triangle = heightfield.solidTriangleOfEdge(feature);
    const Vector3 edge = heightfield.edgeDirection(feature);
    Vector3 n;
    // The cross product is at right angles to both the segment and the edge, but its sign depends
    // on which way each happens to run. Turning it upward removes that: a segment along x over an
    // edge along z gives (0, 1, 0) in either direction.
    query.direction.crossInto(n, edge);
    if (n.y < 0.0f) {
        n.negateInPlace();
    }
    heightfield.clampNormalAtEdge(n, feature);
    // Clamping may change the normal, so its sign is tested again, and a normal that now points
    // down yields no contact.
    if (n.y < 0.0f) {
        return true;
    }
    // The length must be 1 before the next line, which projects the vertical gap onto the normal.
    // A gap of -0.5 with n.y 0.8 gives a separation of -0.4.
    n.normalize();
    float separation = n.y * e;
    // Under a surface that faces down, a point in the solid has a positive gap. Flipping both
    // values keeps the normal out of the solid: a gap of 0.5 with n.y 0.8 becomes -0.4.
    if (heightfield.facesDown()) {
        n.negateInPlace();
        separation = -separation;
    }
    // The contact lies on the grid edge at surface height, not on the segment.
    const Vector3 local{gx * heightfield.rowScale(), surface, gz * heightfield.columnScale()};
    const Vector3 point = query.frame.pointToWorld(local);
    // The normal is only rotated into the world; unlike the point it must not pick up the frame's
    // position.
    const Vector3 normal{n.x * query.frame.xAxis.x + n.y * query.frame.yAxis.x + n.z * query.frame.zAxis.x,
                         n.x * query.frame.xAxis.y + n.y * query.frame.yAxis.y + n.z * query.frame.zAxis.y,
                         n.x * query.frame.xAxis.z + n.y * query.frame.yAxis.z + n.z * query.frame.zAxis.z};
    query.sink->addContact(point, normal, separation, 0, static_cast<uint32_t>(triangle));
    ++query.reported;
    return true;
}

// Whether (row, column) starts a cell of the grid, and whether it is a sample of it.
bool surfaceIsCell(const LowLevelHeightfield& heightfield, int64_t row, int64_t column) {
    // Signed 64-bit values let the walk ask about row or column -1. The last line starts no cell:
    // 4 rows have cells in rows 0 to 2.
    return row >= 0 && column >= 0 && row < int64_t{heightfield.rows()} - 1 &&
           column < int64_t{heightfield.columns()} - 1;
}

// The caller must have checked the range, since a negative row or column would wrap in the casts.
uint32_t surfaceSample(const LowLevelHeightfield& heightfield, int64_t row, int64_t column) {
    return static_cast<uint32_t>(row) * heightfield.columns() + static_cast<uint32_t>(column);
}

// Interpolates in sample units and scales once at the end: heights 10 and 20 at 0.25 with height
// scale 0.1 give 1.25.
float surfaceAlongEdge(const LowLevelHeightfield& heightfield, uint32_t first, uint32_t second, float along) {
    const float h0 = static_cast<float>(heightfield.height(first));
    const float h1 = static_cast<float>(heightfield.height(second));
    return (h0 + along * (h1 - h0)) * heightfield.heightScale();
}

// One family of grid lines the walked segment crosses (u = u0 + t du): the parameter of its next crossing
// (kUnlimitedValue when the segment does not move across the family) and the parameter between two.
struct WalkFamily {
    double next;
    // Never negative, whichever way the segment moves, so next can only grow and the walk goes
    // forward.
    double step;
    int direction;

    void start(double u0, double du, double t0) {
        // Written as a negated comparison so that a NaN also counts as no movement.
        if (!(std::fabs(du) > kNarrowPhaseEpsilon)) {
            next = kUnlimitedValue;
            step = 0.0;
            direction = 0;
            return;
        }
        // Moving up the next line is the one above the value's cell; moving down, the cell's own lower
        // line (at once when the value lies on it).
        const double line = du > 0.0 ? std::floor(u0) + 1.0 : std::floor(u0);
        next = t0 + (line - u0) / du;
        step = 1.0 / std::fabs(du);
        direction = du > 0.0 ? 1 : -1;
    }
};

// Narrows [t0, t1] to the parameters where u0 + t du lies within [low, high]; false when none do.
bool walkClipAxis(double u0, double du, double low, double high, double& t0, double& t1) {
    // A segment that stands still on this axis is either inside for its whole length or not at
    // all, and dividing by du would not tell which.
    if (du == 0.0) {
        return u0 >= low && u0 <= high;
    }
    double a = (low - u0) / du;
    double b = (high - u0) / du;
    if (a > b) {
        std::swap(a, b);
    }
    // The interval is passed on from one axis to the next, so each call can only shrink it. From
    // -2 with du 4 and limits -0.5 and 3.5, an interval starting at 0 now starts at 0.375.
    t0 = std::fmax(t0, a);
    t1 = std::fmin(t1, b);
    return t0 <= t1;
}

// The values index the walk's array of families, and their order decides ties, so reordering them
// changes which crossing is tested first.
enum WalkFamilyKind { kWalkRowLine, kWalkColumnLine, kWalkAntiDiagonal, kWalkMainDiagonal };

} // namespace

// ---- surface queries ----

float heightfieldHeightAt(const LowLevelHeightfield& heightfield, float gx, float gz) {
    const SurfaceCellCorners k = surfaceCellCorners(heightfield, gx, gz);
    return heightfieldCellHeight(k.h00, k.h01, k.h10, k.h11, k.split, k.fx, k.fz);
}

// Picks the triangle with the same comparisons as heightfieldCellHeight, so height and normal at
// one point come from the same plane, also on the diagonal. In an unsplit cell with h00 0, h01 2
// and h10 4, the point (0.25, 0.25) has du 4 and dv 2, giving (-4, 1, -2) when facing up.
Vector3 heightfieldNormalAt(const LowLevelHeightfield& heightfield, float gx, float gz) {
    const SurfaceCellCorners k = surfaceCellCorners(heightfield, gx, gz);
    float du;
    float dv;
    if (k.split) {
        if (k.fz > k.fx) { // h00-h01-h11
            du = k.h11 - k.h01;
            dv = k.h01 - k.h00;
        } else { // h00-h10-h11
            du = k.h10 - k.h00;
            dv = k.h11 - k.h10;
        }
    } else if (k.fx + k.fz < 1.0f) { // h00-h10-h01
        du = k.h10 - k.h00;
        dv = k.h01 - k.h00;
    } else { // h11-h10-h01
        du = k.h11 - k.h01;
        dv = k.h11 - k.h10;
    }
    return heightfield.facesDown() ? Vector3{du, -1.0f, dv} : Vector3{-du, 1.0f, -dv};
}

Vector3 heightfieldScaledNormalAt(const LowLevelHeightfield& heightfield, float x, float z) {
    const Vector3 n =
        heightfieldNormalAt(heightfield, x * heightfield.invRowScale(), z * heightfield.invColumnScale());
    // A normal scales by the inverse of what positions scale by. A rise of 4 samples per row with
    // row scale 2 and height scale 0.5 is a local slope of 1, and (-4, 1, 0) becomes (-2, 2, 0),
    // which is at right angles to it.
    return Vector3{n.x * heightfield.invRowScale(), n.y * heightfield.invHeightScale(),
                   n.z * heightfield.invColumnScale()};
}

bool heightfieldPenetrates(const LowLevelHeightfield& heightfield, float e) {
    const float extent = heightfield.solidExtent();
    if (extent == 0.0f) {
        return heightfield.facesDown() ? e > 0.0f : e <= 0.0f;
    }
    // A nonzero extent makes the solid a slab, and facesDown is no longer consulted. With extent
    // -2, a gap of -1 is inside and one of -3 has passed out below. A gap of 0 counts as inside
    // here but not for a positive extent.
    if (extent < 0.0f) {
        return extent <= e && e <= 0.0f;
    }
    return 0.0f < e && e < extent;
}

// ---- crossing tests ----

bool crossRowEdge(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along, float y,
                  HeightfieldEdgeQuery& query) {
    // An edge along a row needs a next column but no next row, so the last row is allowed and the
    // last column is not. With 4 rows and 5 columns, rows 0 to 3 and columns 0 to 3 pass.
    if (row < 0 || column < 0 || row > int64_t{heightfield.rows()} - 1 ||
        column > int64_t{heightfield.columns()} - 2) {
        return true;
    }
    const uint32_t s = surfaceSample(heightfield, row, column);
    return surfaceEdgeTest(heightfield, 3 * s, static_cast<float>(row), static_cast<float>(column) + along, y,
                           surfaceAlongEdge(heightfield, s, s + 1, along), query);
}

bool crossColumnEdge(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along,
                     float y, HeightfieldEdgeQuery& query) {
    // The mirror of the row case: the last column is allowed and the last row is not.
    if (row < 0 || column < 0 || row > int64_t{heightfield.rows()} - 2 ||
        column > int64_t{heightfield.columns()} - 1) {
        return true;
    }
    const uint32_t s = surfaceSample(heightfield, row, column);
    return surfaceEdgeTest(heightfield, 3 * s + 2, static_cast<float>(row) + along,
                           static_cast<float>(column), y,
                           surfaceAlongEdge(heightfield, s, s + heightfield.columns(), along), query);
}

bool crossAntiDiagonal(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along,
                       float y, HeightfieldEdgeQuery& query) {
    if (!surfaceIsCell(heightfield, row, column)) {
        return true;
    }
    const uint32_t s = surfaceSample(heightfield, row, column);
    // This diagonal runs from sample s + 1 to the one a row below s, so the column falls as the
    // row grows: 0.25 along it is row + 0.25, column + 0.75.
    return surfaceEdgeTest(heightfield, 3 * s + 1, static_cast<float>(row) + along,
                           static_cast<float>(column) + 1.0f - along, y,
                           surfaceAlongEdge(heightfield, s + 1, s + heightfield.columns(), along), query);
}

bool crossMainDiagonal(const LowLevelHeightfield& heightfield, int64_t row, int64_t column, float along,
                       float y, HeightfieldEdgeQuery& query) {
    if (!surfaceIsCell(heightfield, row, column)) {
        return true;
    }
    const uint32_t s = surfaceSample(heightfield, row, column);
    // Shares its feature id with the other diagonal, since a cell has just one; here it starts at
    // s itself.
    return surfaceEdgeTest(heightfield, 3 * s + 1, static_cast<float>(row) + along,
                           static_cast<float>(column) + along, y,
                           surfaceAlongEdge(heightfield, s, s + heightfield.columns() + 1, along), query);
}

// ---- the walk ----

void walkSegmentOverHeightfield(const LowLevelHeightfield& heightfield, const Vector3& start,
                                const Vector3& end, HeightfieldEdgeQuery& query) {
    const double sx = double{start.x} * heightfield.invRowScale();
    const double sz = double{start.z} * heightfield.invColumnScale();
    const double dx = double{end.x} * heightfield.invRowScale() - sx;
    const double dz = double{end.z} * heightfield.invColumnScale() - sz;
    // Must come before the floors and integer casts below, which have no defined result for a
    // value that is not finite.
    if (!std::isfinite(sx) || !std::isfinite(sz) || !std::isfinite(dx) || !std::isfinite(dz)) {
        return;
    }
    // Only the part over the grid's lines (grown by half a cell) can cross an edge that exists.
    double t0 = 0.0;
    double tEnd = 1.0 + kNarrowPhaseEpsilon;
    // Clipping also bounds the work and the size of the integers: after it the walk covers little
    // more than the grid's own lines.
    if (!walkClipAxis(sx, dx, -0.5, heightfield.rows() - 0.5, t0, tEnd) ||
        !walkClipAxis(sz, dz, -0.5, heightfield.columns() - 0.5, t0, tEnd)) {
        return;
    }
    const double gx0 = sx + t0 * dx;
    const double gz0 = sz + t0 * dz;
    // The cell in which the clipped part begins. It may be -1, as the clip leaves half a cell
    // around the grid; the crossing tests answer for such cells without reading a sample.
    int64_t row = static_cast<int64_t>(std::floor(gx0));
    int64_t column = static_cast<int64_t>(std::floor(gz0));
    WalkFamily families[4];
    families[kWalkRowLine].start(gx0, dx, t0);
    families[kWalkColumnLine].start(gz0, dz, t0);
    // Along an anti-diagonal the sum of the grid coordinates is a whole number, and along a main
    // diagonal their difference is. Both are therefore families of evenly spaced lines like rows
    // and columns.
    families[kWalkAntiDiagonal].start(gx0 + gz0, dx + dz, t0);
    families[kWalkMainDiagonal].start(gx0 - gz0, dx - dz, t0);
    const float rise = end.y - start.y;

    for (;;) {
        int kind = kWalkRowLine;
        for (int k = kWalkColumnLine; k <= kWalkMainDiagonal; ++k) {
            // The strict comparison leaves a tie with the earlier kind. The other families keep
            // their value and are taken in the next rounds at the same parameter.
            if (families[k].next < families[kind].next) {
                kind = k;
            }
        }
        const double t = families[kind].next;
        if (!(t <= tEnd)) {
            return;
        }
        const float y = start.y + static_cast<float>(t) * rise;
        // Computed from t each time rather than added up step by step, so rounding does not build
        // up along a long segment.
        const double gx = sx + t * dx;
        const double gz = sz + t * dz;
        bool goOn = true;
        switch (kind) {
        case kWalkRowLine: {
            const int direction = families[kind].direction;
            // Moving up leaves the cell through the next line, moving down through the line that
            // carries the cell's own number. The test uses the row before it is advanced, and the
            // position along the edge is measured from the current column.
            const int64_t line = direction > 0 ? row + 1 : row;
            goOn = crossRowEdge(heightfield, line, column, static_cast<float>(gz - column), y, query);
            row += direction;
            break;
        }
        case kWalkColumnLine: {
            const int direction = families[kind].direction;
            const int64_t line = direction > 0 ? column + 1 : column;
            goOn = crossColumnEdge(heightfield, row, line, static_cast<float>(gx - row), y, query);
            column += direction;
            break;
        }
        default: {
            // A diagonal crossing stays within the cell, so row and column are left alone. The
            // lines of the family pass through every cell, also through its corners where fx + fz
            // is 0 or 2; only the one near 1 is this cell's anti-diagonal.
            const double fx = gx - row;
            const double fz = gz - column;
            // The cell test must come first, because the flag is read from a sample that may not
            // exist.
            const bool split = surfaceIsCell(heightfield, row, column) &&
                               heightfield.isTessellated(surfaceSample(heightfield, row, column));
            if (kind == kWalkAntiDiagonal) {
                if (std::fabs(fx + fz - 1.0) < kDiagonalTolerance &&
                    surfaceIsCell(heightfield, row, column) && !split) {
                    goOn = crossAntiDiagonal(heightfield, row, column, static_cast<float>(fx), y, query);
                }
            } else if (std::fabs(fx - fz) < kDiagonalTolerance && split) {
                goOn = crossMainDiagonal(heightfield, row, column, static_cast<float>(fx), y, query);
            }
            break;
        }
        }
        families[kind].next += families[kind].step;
        if (!goOn) {
            return;
        }
    }
}

} // namespace vireo::physicssdk
