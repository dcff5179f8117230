// The convex, box and capsule kernels against a heightfield and their entries in the kernel table.
#include "physics-sdk/lowlevel/narrowphase/HeightfieldContacts.h"

#include "physics-sdk/collision/SegmentDistances.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/heightfield/HeightfieldSurface.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "physics-sdk/primitives/DistanceTests.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vireo::physicssdk {

namespace {

// ---- frames ----

Vector3 terrainLocalPoint(const AxisFrame& frame, const Vector3& world) {
    // Subtracting the origin and then taking dot products with the axes undoes the frame only
    // because the axes are unit length and perpendicular to one another. A scaled frame would give
    // wrong coordinates here.
    Vector3 d;
    world.subtractInto(d, frame.origin);
    return Vector3{d.dot(frame.xAxis), d.dot(frame.yAxis), d.dot(frame.zAxis)};
}

// Rotates without translating, which is what directions and normals need. It must not be used for
// positions, since the frame's origin is left out.
Vector3 terrainLocalDirection(const AxisFrame& frame, const Vector3& world) {
    return Vector3{world.dot(frame.xAxis), world.dot(frame.yAxis), world.dot(frame.zAxis)};
}

// Undoes terrainLocalDirection by summing the axes weighted by the components. "World" here means
// the space the given frame is expressed in: the passes also call it with relative and inverse
// frames, to turn normals between shape space and heightfield space.
Vector3 terrainWorldDirection(const AxisFrame& frame, const Vector3& local) {
    return Vector3{local.x * frame.xAxis.x + local.y * frame.yAxis.x + local.z * frame.zAxis.x,
                   local.x * frame.xAxis.y + local.y * frame.yAxis.y + local.z * frame.zAxis.y,
                   local.x * frame.xAxis.z + local.y * frame.yAxis.z + local.z * frame.zAxis.z};
}

// The inner frame as seen in the outer frame's local coordinates.
AxisFrame terrainRelativeFrame(const AxisFrame& inner, const AxisFrame& outer) {
    // The result's pointToWorld takes a point from the inner frame straight to the outer frame's
    // local space, with no stop in the world. With identity axes, an inner origin (5, 0, 0) and an
    // outer origin (3, 0, 0) give a relative origin (2, 0, 0).
    return AxisFrame{terrainLocalDirection(outer, inner.xAxis), terrainLocalDirection(outer, inner.yAxis),
                     terrainLocalDirection(outer, inner.zAxis), terrainLocalPoint(outer, inner.origin)};
}

// The inverse of a rigid frame: the transposed rotation and the origin carried back.
AxisFrame terrainInverseFrame(const AxisFrame& frame) {
    // Each new axis collects one component of the three old axes, which is the transpose. It
    // equals the inverse only for orthonormal axes.
    AxisFrame inverse{Vector3{frame.xAxis.x, frame.yAxis.x, frame.zAxis.x},
                      Vector3{frame.xAxis.y, frame.yAxis.y, frame.zAxis.y},
                      Vector3{frame.xAxis.z, frame.yAxis.z, frame.zAxis.z}, Vector3{0, 0, 0}};
    // The rotation of the inverse is applied to the old origin while its own origin is still zero;
    // negating the result completes the inverse. With identity axes, an origin (1, 2, 3) becomes
    // (-1, -2, -3).
    const Vector3 back = terrainWorldDirection(inverse, frame.origin);
    inverse.origin.set(-back.x, -back.y, -back.z);
    return inverse;
}

// Normalised, or zero when its squared length is not positive.
Vector3 terrainUnitOrZero(Vector3 v) {
    const float squared = v.lengthSquared();
    // The negated comparison also catches a squared length that is not a number, so neither a
    // division by zero nor a NaN normal leaves here.
    if (!(squared > 0.0f)) {
        return Vector3{0, 0, 0};
    }
    return v.scaleInPlace(1.0f / std::sqrt(squared));
}

// ---- the grid under a shape ----

// The cells and samples a shape's local box covers: rows rowLow to rowHigh and columns columnLow to
// columnHigh, both ends included (rowLow <= rows - 2, rowHigh <= rows - 1; the same for columns).
struct TerrainRectangle {
    // Loops over samples run to the high ends inclusive, while loops over cells stop one short,
    // because a cell is named by its low corner. A shape wholly before the first line gets low =
    // high = 0: one line of samples and no cells.
    uint32_t rowLow, rowHigh, columnLow, columnHigh;
};

// The lower end rounded down within [0, lines - 2] and the upper one rounded up within [0, lines - 1] of
// the grid range [a, b]; the comparisons come first, so no value past the grid is converted.
void terrainAxisRange(float a, float b, uint32_t lines, uint32_t& low, uint32_t& high) {
    // The ends arrive in the wrong order when the grid scale is negative, since multiplying by it
    // reverses the range.
    if (a > b) {
        std::swap(a, b);
    }
    // The subtraction is unsigned, so a grid needs at least two lines in each direction; with
    // fewer it would wrap round to a huge number.
    const float lastCell = static_cast<float>(lines - 2);
    const float lastLine = static_cast<float>(lines - 1);
    // With 10 lines, the range 2.3 to 4.1 gives low 2 and high 5; -3 to -1 gives 0 and 0; 20 to 25
    // gives 8 and 9. A range past the grid thus still yields valid indices, so the passes have to
    // test each point against the grid themselves.
    low = !(a > 0.0f) ? 0 : (a >= lastCell ? lines - 2 : static_cast<uint32_t>(std::floor(a)));
    high = !(b > 0.0f) ? 0 : (b >= lastLine ? lines - 1 : static_cast<uint32_t>(std::ceil(b)));
}

// Rows run along local x and columns along local z. The box is brought into grid units by the
// inverse scales before it is rounded outwards to whole lines.
TerrainRectangle terrainRectangle(const LowLevelHeightfield& heightfield, float minX, float maxX, float minZ,
                                  float maxZ) {
    TerrainRectangle r;
    terrainAxisRange(minX * heightfield.invRowScale(), maxX * heightfield.invRowScale(), heightfield.rows(),
                     r.rowLow, r.rowHigh);
    terrainAxisRange(minZ * heightfield.invColumnScale(), maxZ * heightfield.invColumnScale(),
                     heightfield.columns(), r.columnLow, r.columnHigh);
    return r;
}

// The highest sample of the rectangle when the solid is below, the lowest when it is above, in local
// units.
float terrainExtremeHeight(const LowLevelHeightfield& heightfield, const TerrainRectangle& r,
                           bool solidBelow) {
    // Starting from the opposite limit lets the first sample replace it. The rectangle holds at
    // least one sample, because its low ends do not exceed its high ones.
    float extreme = solidBelow ? kNegativeUnlimited : kUnlimitedValue;
    const uint32_t c = heightfield.columns();
    for (uint32_t row = r.rowLow; row <= r.rowHigh; ++row) {
        for (uint32_t column = r.columnLow; column <= r.columnHigh; ++column) {
            const float h = static_cast<float>(heightfield.height(row * c + column));
            extreme = solidBelow ? maxFloat(extreme, h) : minFloat(extreme, h);
        }
    }
    // Samples are compared in their stored units and scaled once at the end, which picks the right
    // extreme as long as the height scale is positive.
    return extreme * heightfield.heightScale();
}

// Samples are stored row by row, so the index is row * columns + column. The result is in the
// heightfield's local frame, with the height along y.
Vector3 terrainVertexPosition(const LowLevelHeightfield& heightfield, uint32_t row, uint32_t column) {
    const float h = static_cast<float>(heightfield.height(row * heightfield.columns() + column));
    return Vector3{static_cast<float>(row) * heightfield.rowScale(), h * heightfield.heightScale(),
                   static_cast<float>(column) * heightfield.columnScale()};
}

// Whether the local (x, z) lies over a cell: its grid coordinates at least 0 and below the last lines.
bool terrainOverGrid(const LowLevelHeightfield& heightfield, float x, float z) {
    return heightfield.isInsideGrid(x, z);
}

// The thickness rule of the box and capsule kernels: whether a point d above the surface is inside the
// solid, with the band widened by slack (the capsule's touching distance; 0 for a box corner).
bool terrainInSolidByThickness(const LowLevelHeightfield& heightfield, float d, float slack) {
    const float thickness = heightfield.thickness();
    // A negative thickness makes a slab that reaches down from the surface. With thickness -2 and
    // slack 0.5, d = -1 and d = 0.4 are inside, while d = -3 has passed out below. Slack widens
    // the surface end only, not the far end.
    if (thickness < 0.0f) {
        return thickness <= d && d <= slack;
    }
    // A positive thickness is the mirror case: the solid reaches up from the surface, so d has to
    // lie between -slack and the thickness.
    if (thickness > 0.0f) {
        return -slack < d && d < thickness;
    }
    // Without a thickness the solid has no far side, and the sign of the solid extent alone tells
    // whether it lies below the surface (zero or negative) or above it.
    return heightfield.solidExtent() <= 0.0f ? d <= slack : d > -slack;
}

// Walks one shape edge over the grid and answers the contacts it reported.
uint32_t terrainWalkEdge(const LowLevelHeightfield& heightfield, const AxisFrame& heightfieldFrame,
                         const Vector3& first, const Vector3& second, ContactSink& sink) {
    HeightfieldEdgeQuery query;
    // The direction spans the whole edge and is not normalised, so it keeps the edge's length.
    second.subtractInto(query.direction, first);
    query.sink = &sink;
    query.frame = heightfieldFrame;
    // The count starts at zero for each edge, because it is returned as that edge's own total and
    // the edge passes add the totals up.
    query.reported = 0;
    walkSegmentOverHeightfield(heightfield, first, second, query);
    return query.reported;
}

// ---- convex hulls ----

// The hull's vertices in the heightfield's frame with their box; false for a hull whose vertex count its
// 8-bit indices cannot name.
struct TerrainHullVertices {
    // A fixed array on the kernel's stack, so the vertex count has to be checked before anything
    // is written to it.
    Vector3 points[kHeightfieldHullMostVertices];
    uint32_t count = 0;
    // The box starts inside out, so that the first point sets both of its ends.
    Vector3 minimum{kUnlimitedValue, kUnlimitedValue, kUnlimitedValue};
    Vector3 maximum{kNegativeUnlimited, kNegativeUnlimited, kNegativeUnlimited};
};

// Carries the vertices once, so the passes can work in heightfield space without transforming
// again. The box only grows, so the output has to be freshly constructed. On refusal nothing has
// been written to it.
bool terrainCarryHull(const ConvexHullData& hull, const AxisFrame& relative, TerrainHullVertices& out) {
    if (hull.vertices == nullptr || hull.vertexCount == 0 ||
        hull.vertexCount > kHeightfieldHullMostVertices) {
        return false;
    }
    out.count = hull.vertexCount;
    for (uint32_t i = 0; i < out.count; ++i) {
        out.points[i] = relative.pointToWorld(hull.vertices[i]);
        out.minimum.minimize(out.points[i]);
        out.maximum.maximize(out.points[i]);
    }
    return true;
}

// Adds a contact for each hull vertex that has sunk into the terrain. The carried vertices serve
// the tests, while the contact point comes from the hull's own vertex through its world frame,
// which saves a trip back through the heightfield's frame. Returns how many were added.
uint32_t terrainHullVertexPass(const ConvexHullData& hull, const AxisFrame& hullFrame,
                               const TerrainHullVertices& local, const LowLevelHeightfield& heightfield,
                               const AxisFrame& heightfieldFrame, float limit, ContactSink& sink) {
    const bool down = heightfield.facesDown();
    const float lastRow = static_cast<float>(heightfield.rows() - 1);
    const float lastColumn = static_cast<float>(heightfield.columns() - 1);
    uint32_t count = 0;
    for (uint32_t i = 0; i < local.count; ++i) {
        const Vector3& v = local.points[i];
        // The limit is the highest sample under the hull for solid below, and the lowest for solid
        // above. A vertex at or beyond it on the open side cannot be in the solid, so with a limit
        // of 3 and solid below, a vertex at y = 3.5 is skipped without a height lookup.
        if (down ? !(v.y > limit) : !(v.y < limit)) {
            continue;
        }
        const float gx = v.x * heightfield.invRowScale();
        const float gz = v.z * heightfield.invColumnScale();
        // The upper bounds are exclusive because a point on the last line has no cell starting
        // there: with 5 rows, gx = 4 is rejected. This test is needed even though the rectangle is
        // clamped, since the hull may overhang the grid.
        if (!(gx >= 0.0f && gz >= 0.0f && gx < lastRow && gz < lastColumn)) {
            continue;
        }
        // Measured straight up along local y, not perpendicular to the triangle, so it overstates
        // the distance on a slope.
        const float e = v.y - heightfieldHeightAt(heightfield, gx, gz) * heightfield.heightScale();
        if (!heightfieldPenetrates(heightfield, e)) {
            continue;
        }
        const int32_t triangle = heightfield.triangleAtLocal(v.x, v.z);
        // A negative answer means there is no triangle to touch at this place. It has to be
        // dropped before the cast below, which would turn it into a huge feature id.
        if (triangle < 0) {
            continue;
        }
        Vector3 n = heightfieldScaledNormalAt(heightfield, v.x, v.z);
        n.normalize();
        const Vector3 point = hullFrame.pointToWorld(hull.vertices[i]);
        // Multiplying the vertical offset by n.y turns it into the distance to the triangle's
        // plane, which needs the unit normal made above. On a 45 degree slope n.y is about 0.707,
        // so an offset of -0.2 becomes a separation of about -0.141.
        sink.addContact(point, terrainWorldDirection(heightfieldFrame, n), n.y * e, 0,
                        static_cast<uint32_t>(triangle));
        ++count;
    }
    return count;
}

// Catches the crossings the vertex pass cannot see, such as a hull edge lying across a ridge with
// both of its ends in the air. A hull without edge pairs adds nothing here, and the other two
// passes still run.
uint32_t terrainHullEdgePass(const ConvexHullData& hull, const TerrainHullVertices& local,
                             const LowLevelHeightfield& heightfield, const AxisFrame& heightfieldFrame,
                             float limit, ContactSink& sink) {
    if (hull.edgeVertexPairs == nullptr) {
        return 0;
    }
    const bool down = heightfield.facesDown();
    uint32_t count = 0;
    for (uint32_t edge = 0; edge < hull.edgeCount; ++edge) {
        // Each edge takes two consecutive entries, so edge 4 has its ends at entries 8 and 9.
        const uint32_t a = hull.edgeVertexPairs[2 * edge];
        const uint32_t b = hull.edgeVertexPairs[2 * edge + 1];
        if (a >= local.count || b >= local.count) {
            continue; // an index the cooked reader should have refused
        }
        const Vector3& p = local.points[a];
        const Vector3& q = local.points[b];
        // An edge is straight, so when both ends are strictly on the open side of the limit,
        // everything between them is too. With solid below and a limit of 3, ends at 3.5 and 4 are
        // skipped, while 2.9 and 4 are walked; an end exactly at the limit also leads to a walk.
        const bool open = down ? (p.y < limit && q.y < limit) : (p.y > limit && q.y > limit);
        if (!open) {
            count += terrainWalkEdge(heightfield, heightfieldFrame, p, q, sink);
        }
    }
    return count;
}

// The reverse of the hull vertex pass: it looks for grid samples inside the hull, such as a peak
// poking into a flat face. The contact point is therefore the terrain vertex, and the normal comes
// from the hull.
uint32_t terrainHullTerrainVertexPass(const ConvexHullData& hull, const AxisFrame& relative,
                                      const LowLevelHeightfield& heightfield,
                                      const AxisFrame& heightfieldFrame, const TerrainRectangle& r,
                                      ContactSink& sink) {
    // The relative frame carries hull space to heightfield space; its inverse is made once,
    // outside the loops, to bring the samples into the hull.
    const AxisFrame toHull = terrainInverseFrame(relative);
    const uint32_t c = heightfield.columns();
    uint32_t count = 0;
    for (uint32_t row = r.rowLow; row <= r.rowHigh; ++row) {
        for (uint32_t column = r.columnLow; column <= r.columnHigh; ++column) {
            const uint32_t sample = row * c + column;
            if (!heightfield.isVertexActive(sample)) {
                continue;
            }
            Vector3 m = heightfield.vertexNormal(sample);
            // Turned round for a heightfield that faces down, so that m points to the open side in
            // both cases. The direction into the hull search and the final normal check both
            // depend on that.
            if (heightfield.facesDown()) {
                m.negateInPlace();
            }
            m.normalize();
            const Vector3 point = terrainVertexPosition(heightfield, row, column);
            // The search direction is opposite to the open side, because the hull has to be left
            // through the faces that look into the terrain.
            const Vector3 inward = terrainWorldDirection(toHull, Vector3{-m.x, -m.y, -m.z});
            Vector3 hullNormal;
            float depth;
            // False when the vertex is not strictly inside the hull. The normal and depth are then
            // unset, so they must not be read before this test.
            if (!penetrationAlongDirection(hull, toHull.pointToWorld(point), inward, hullNormal, depth)) {
                continue;
            }
            // The hull normal points out of the hull, towards the terrain. It is negated so that
            // the contact normal points from the terrain to the hull, as in the vertex pass, and
            // is rotated into heightfield space, where the clamp and m live.
            Vector3 n = terrainWorldDirection(relative, Vector3{-hullNormal.x, -hullNormal.y, -hullNormal.z});
            heightfield.clampNormalAtVertex(n, sample);
            // The check comes after the clamp because the clamp may change n. A normal that no
            // longer leans towards the open side would push the hull into the ground, so that
            // vertex gives no contact.
            if (n.dot(m) < kNarrowPhaseEpsilon) {
                continue;
            }
            n.normalize();
            const int32_t triangle = heightfield.solidTriangleOfVertex(sample);
            // Depth is positive inside the hull, while a contact's separation is negative when the
            // shapes overlap, hence the sign.
            sink.addContact(heightfieldFrame.pointToWorld(point), terrainWorldDirection(heightfieldFrame, n),
                            -depth, 0, static_cast<uint32_t>(triangle));
            ++count;
        }
    }
    return count;
}

// ---- boxes ----

// Corner k has the sign of the x half extent + when bit 2 is set, of y with bit 1, of z with bit 0.
Vector3 terrainBoxCorner(const float (&h)[3], uint32_t k) {
    // For example, k = 5 is binary 101 and gives (+x, -y, +z). Because each bit stands for one
    // axis, two corners share an edge exactly when their numbers differ in one bit.
    return Vector3{(k & 4) != 0 ? h[0] : -h[0], (k & 2) != 0 ? h[1] : -h[1], (k & 1) != 0 ? h[2] : -h[2]};
}

// The box's twelve edges as corner pairs that differ in one bit: those along z, along y, along x.
constexpr uint8_t kTerrainBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                             {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The corners have to stay in the order terrainBoxCorner numbers them, since the edge table
// indexes this array directly.
struct TerrainBoxCorners {
    Vector3 local[8]; // in the heightfield's frame
    Vector3 minimum{kUnlimitedValue, kUnlimitedValue, kUnlimitedValue};
    Vector3 maximum{kNegativeUnlimited, kNegativeUnlimited, kNegativeUnlimited};
};

// Adds a contact for each box corner inside the solid. It follows the hull vertex pass, but
// decides by the thickness rule and takes its world points from the carried corners through the
// heightfield's frame.
uint32_t terrainBoxCornerPass(const TerrainBoxCorners& corners, const LowLevelHeightfield& heightfield,
                              const AxisFrame& heightfieldFrame, float extreme, bool solidBelow,
                              ContactSink& sink) {
    const float lastRow = static_cast<float>(heightfield.rows() - 1);
    const float lastColumn = static_cast<float>(heightfield.columns() - 1);
    uint32_t count = 0;
    for (const Vector3& corner : corners.local) {
        // Only a corner strictly past the extreme height on the solid side goes on, so one resting
        // exactly at that height is skipped before any height is read.
        if (solidBelow ? !(extreme > corner.y) : !(extreme < corner.y)) {
            continue;
        }
        const float gx = corner.x * heightfield.invRowScale();
        const float gz = corner.z * heightfield.invColumnScale();
        if (!(gx >= 0.0f && gz >= 0.0f && gx < lastRow && gz < lastColumn)) {
            continue;
        }
        const float d = corner.y - heightfieldHeightAt(heightfield, gx, gz) * heightfield.heightScale();
        if (!terrainInSolidByThickness(heightfield, d, 0.0f)) {
            continue;
        }
        const int32_t triangle = heightfield.triangleAtLocal(corner.x, corner.z);
        if (triangle < 0) {
            continue;
        }
        // A degenerate normal becomes zero instead of not-a-number, and the separation below is
        // then zero as well.
        const Vector3 n = terrainUnitOrZero(heightfieldScaledNormalAt(heightfield, corner.x, corner.z));
        sink.addContact(heightfieldFrame.pointToWorld(corner), terrainWorldDirection(heightfieldFrame, n),
                        d * n.y, 0, static_cast<uint32_t>(triangle));
        ++count;
    }
    return count;
}

// Walks the box edges that may reach the solid and adds up their contacts. With solid below and an
// extreme height of 2, an edge from 2.5 to 1.8 is walked and one from 2.5 to 3 is not.
uint32_t terrainBoxEdgePass(const TerrainBoxCorners& corners, const LowLevelHeightfield& heightfield,
                            const AxisFrame& heightfieldFrame, float extreme, bool solidBelow,
                            ContactSink& sink) {
    uint32_t count = 0;
    for (const auto& edge : kTerrainBoxEdges) {
        const Vector3& a = corners.local[edge[0]];
        const Vector3& b = corners.local[edge[1]];
        // An edge wholly on the open side of the extreme height cannot reach the solid.
        const bool reaches =
            solidBelow ? (a.y <= extreme || b.y <= extreme) : (a.y >= extreme || b.y >= extreme);
        if (reaches) {
            count += terrainWalkEdge(heightfield, heightfieldFrame, a, b, sink);
        }
    }
    return count;
}

// Looks for terrain vertices inside the box, the counterpart of the hull's terrain vertex pass.
// Points go to box space for the containment test, and the normals found there come back to
// heightfield space for the clamp.
uint32_t terrainBoxVertexPass(const float (&h)[3], const AxisFrame& relative,
                              const LowLevelHeightfield& heightfield, const AxisFrame& heightfieldFrame,
                              const TerrainRectangle& r, bool solidBelow, ContactSink& sink) {
    const AxisFrame toBox = terrainInverseFrame(relative);
    const uint32_t c = heightfield.columns();
    uint32_t count = 0;
    for (uint32_t row = r.rowLow; row <= r.rowHigh; ++row) {
        for (uint32_t column = r.columnLow; column <= r.columnHigh; ++column) {
            const uint32_t sample = row * c + column;
            if (!heightfield.isVertexActive(sample)) {
                continue;
            }
            const Vector3 position = terrainVertexPosition(heightfield, row, column);
            const Vector3 q = toBox.pointToWorld(position);
            // The bounds are strict, so a vertex exactly on a face is not inside.
            // resolvePointInBox would refuse the same points, but testing here first saves
            // fetching and turning the vertex normal for the many samples outside the box.
            if (!(std::fabs(q.x) < h[0] && std::fabs(q.y) < h[1] && std::fabs(q.z) < h[2])) {
                continue;
            }
            Vector3 n = heightfield.vertexNormal(sample);
            // The vertex normal is turned to the open side when the solid lies above, which makes
            // -n point into the terrain.
            if (!solidBelow) {
                n.negateInPlace();
            }
            n = terrainUnitOrZero(n);
            Vector3 m;
            float depth;
            if (!resolvePointInBox(terrainWorldDirection(toBox, Vector3{-n.x, -n.y, -n.z}), q, h, m, depth)) {
                continue;
            }
            // From the box's outward normal in box space to a contact normal in heightfield space
            // that points from the terrain to the box.
            m = terrainWorldDirection(relative, Vector3{-m.x, -m.y, -m.z});
            heightfield.clampNormalAtVertex(m, sample);
            // The clamped normal has to keep agreeing with the vertex normal by at least this dot
            // product. Writing it as a negated comparison also refuses a value that is not a
            // number.
            if (!(m.dot(n) >= kVertexNormalMinDot)) {
                continue;
            }
            m = terrainUnitOrZero(m);
            const int32_t triangle = heightfield.solidTriangleOfVertex(sample);
            sink.addContact(heightfieldFrame.pointToWorld(position),
                            terrainWorldDirection(heightfieldFrame, m), -depth, 0,
                            static_cast<uint32_t>(triangle));
            ++count;
        }
    }
    return count;
}

// ---- capsules ----

struct TerrainCapsule {
    // This state is shared by the end tests and the segment pass of one kernel call. It holds
    // references to the caller's objects and so must not outlive that call. The count builds up
    // over all the tests and decides the kernel's answer.
    const LowLevelHeightfield& heightfield;
    const AxisFrame& frame; // the heightfield's world frame
    ContactSink& sink;
    float radius;
    float touching; // radius x kCapsuleDirectionFactor
    // The side a capsule point must lie on to be outside a feature: above it when this is <= 0.
    float outsideSide;
    uint32_t count = 0;
    // The unit normals shared by the blended normals of one end's features; null when each takes its own.
    HeightfieldNormalBlock* normals = nullptr;

    // A height difference of exactly zero counts as not outside on either side, so a feature level
    // with the capsule point gives no contact.
    bool isOutside(float dy) const { return outsideSide <= 0.0f ? dy > 0.0f : dy < 0.0f; }

    // The contact normal at a feature (local (x, z)) for the offset v of length d from it to the capsule
    // point, in the world, unit or zero.
    Vector3 normalAt(float x, float z, const Vector3& v, float d) const {
        Vector3 n;
        // Smooth normals take precedence over the geometry and come from the interpolated field,
        // whether or not the offset is long enough to give a direction.
        if ((heightfield.flags() & kHeightfieldSmoothNormals) != 0) {
            n = normals != nullptr ? heightfield.interpolatedNormal(x, z, *normals)
                                   : heightfield.interpolatedNormal(x, z);
        } else if (d > touching) {
            // Only reached when d exceeds the touching distance, which keeps the division away
            // from zero. An offset (0, 0.3, 0.4) of length 0.5 gives the normal (0, 0.6, 0.8).
            n.set(v.x / d, v.y / d, v.z / d);
        } else {
            // The capsule's axis is practically on the feature, so the offset has no reliable
            // direction and the surface's own normal stands in.
            n = heightfieldScaledNormalAt(heightfield, x, z);
        }
        return terrainUnitOrZero(terrainWorldDirection(frame, n));
    }

    // A contact of the capsule point (local) at offset v from a feature at (x, z) of the triangle.
    void reportFeature(const Vector3& capsulePoint, float x, float z, const Vector3& v, int32_t triangle) {
        // A feature on the wrong side of the capsule point is dropped here, for every caller,
        // before any normal is worked out.
        if (!isOutside(v.y)) {
            return;
        }
        const float d = v.length();
        const Vector3 n = normalAt(x, z, v, d);
        const Vector3 axisWorld = frame.pointToWorld(capsulePoint);
        // Steps back from the axis point by the radius against the normal, which puts the contact
        // on the capsule's skin instead of on the terrain.
        const Vector3 point{axisWorld.x - n.x * radius, axisWorld.y - n.y * radius,
                            axisWorld.z - n.z * radius};
        // The distance runs from the axis, so the radius is taken off: a feature 0.3 away from a
        // capsule of radius 0.5 has a separation of -0.2. Callers have already limited d to the
        // radius, so the result is not positive beyond rounding.
        sink.addContact(point, n, d - radius, 0, static_cast<uint32_t>(triangle));
        ++count;
    }
};

// The end sphere right over the surface: true when the end is done (a contact, or a hole under it).
bool terrainCapsuleDirect(TerrainCapsule& capsule, const Vector3& end) {
    const LowLevelHeightfield& heightfield = capsule.heightfield;
    // False sends the caller on to the features of the nearby cells, which can still touch an end
    // that hangs just past the border.
    if (!terrainOverGrid(heightfield, end.x, end.z)) {
        return false;
    }
    const float gx = end.x * heightfield.invRowScale();
    const float gz = end.z * heightfield.invColumnScale();
    const float d = end.y - heightfieldHeightAt(heightfield, gx, gz) * heightfield.heightScale();
    // For an end whose centre is clear of the solid by more than the touching distance this fails,
    // and the cell features decide instead. The direct contact is for a centre that has reached or
    // passed the surface, where offsets to features no longer point out reliably.
    if (!terrainInSolidByThickness(heightfield, d, capsule.touching)) {
        return false;
    }
    const int32_t triangle = heightfield.triangleAtLocal(end.x, end.z);
    if (triangle < 0) {
        // Over a hole the end is finished without a contact. Returning false would let the cell
        // search report features for an end that is already down in the hole.
        return true;
    }
    const bool solidBelow = heightfield.solidExtent() <= 0.0f && heightfield.thickness() <= 0.0f;
    const Vector3& up = capsule.frame.yAxis;
    // The way out is along the heightfield's own up axis, not the triangle's normal, and is
    // reversed when the solid lies above.
    const Vector3 normal = solidBelow ? up : Vector3{-up.x, -up.y, -up.z};
    // The contact point is the end's centre itself. With radius 0.5, a centre 0.1 below the
    // surface of a solid below has a separation of -0.1 - 0.5 = -0.6; a centre 0.1 above the
    // surface of a solid above gives the same.
    capsule.sink.addContact(capsule.frame.pointToWorld(end), normal,
                            solidBelow ? d - capsule.radius : -d - capsule.radius, 0,
                            static_cast<uint32_t>(triangle));
    ++capsule.count;
    return true;
}

// Tests one end sphere against the nearest features of each cell in its range and reports those
// within the radius. It runs only for an end that terrainCapsuleDirect has not settled.
void terrainCapsuleCellFeatures(TerrainCapsule& capsule, const Vector3& end, const TerrainRectangle& r) {
    float points[3 * kHeightfieldMostCellFeatures];
    int32_t triangles[kHeightfieldMostCellFeatures];
    const float r2 = capsule.radius * capsule.radius;
    HeightfieldNormalBlock normals;
    // The block is used only when smooth normals are on and it could be started. Otherwise the
    // pointer stays null and normalAt interpolates each normal by itself.
    if ((capsule.heightfield.flags() & kHeightfieldSmoothNormals) != 0 &&
        capsule.heightfield.startNormalBlock(normals, r.rowLow, r.rowHigh, r.columnLow, r.columnHigh)) {
        capsule.normals = &normals;
    }
    // Cells are visited by their low corner, so the high row and column are excluded; they are
    // only the far borders of the last cells.
    for (uint32_t row = r.rowLow; row < r.rowHigh; ++row) {
        for (uint32_t column = r.columnLow; column < r.columnHigh; ++column) {
            const uint32_t found =
                capsule.heightfield.findCellFeatures(row, column, end, true, points, triangles);
            for (uint32_t i = 0; i < found; ++i) {
                const Vector3 feature{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
                Vector3 v;
                end.subtractInto(v, feature);
                // A feature with no solid triangle is skipped, and one exactly at the radius still
                // counts. Comparing squared lengths leaves the square root to the features that
                // are reported.
                if (triangles[i] >= 0 && v.lengthSquared() <= r2) {
                    capsule.reportFeature(end, feature.x, feature.z, v, triangles[i]);
                }
            }
        }
    }
    // The block is a local of this function, so the pointer has to be cleared before returning.
    // The segment pass calls normalAt later and would otherwise read a dead object.
    capsule.normals = nullptr;
}

// The grid range under an end sphere. The absolute values keep the reach positive for a negative
// scale. With an inverse row scale of 2, end.x = 3 and radius 0.5, the centre is at 6 and the
// reach is 1, giving rows 5 to 7 on a grid large enough.
TerrainRectangle terrainCapsuleEndRange(const LowLevelHeightfield& heightfield, const Vector3& end,
                                        float radius) {
    const float rx = std::fabs(heightfield.invRowScale()) * radius;
    const float rz = std::fabs(heightfield.invColumnScale()) * radius;
    const float gx = end.x * heightfield.invRowScale();
    const float gz = end.z * heightfield.invColumnScale();
    TerrainRectangle r;
    terrainAxisRange(gx - rx, gx + rx, heightfield.rows(), r.rowLow, r.rowHigh);
    terrainAxisRange(gz - rz, gz + rz, heightfield.columns(), r.columnLow, r.columnHigh);
    return r;
}

// Tests the capsule's axis against the grid edges and vertices under it, finding ridges and peaks
// that touch between the two ends. The end tests do not cover those.
void terrainCapsuleSegmentPass(TerrainCapsule& capsule, const Segment& axis, const TerrainRectangle& r) {
    const LowLevelHeightfield& heightfield = capsule.heightfield;
    const float r2 = capsule.radius * capsule.radius;
    Vector3 along;
    axis.computeDirection(along);
    // Turns the axis parameter s written by the distance functions into a point on the axis,
    // measured from its first end.
    const auto axisPoint = [&](float t) {
        return Vector3{axis.first.x + t * along.x, axis.first.y + t * along.y, axis.first.z + t * along.z};
    };
    const uint32_t c = heightfield.columns();
    for (uint32_t row = r.rowLow; row <= r.rowHigh; ++row) {
        for (uint32_t column = r.columnLow; column <= r.columnHigh; ++column) {
            const uint32_t sample = row * c + column;
            // Each sample owns three edges: k = 0 leads to the next column, k = 2 to the next row
            // and k = 1 is the cell's diagonal. In the last column only k = 2 stays within the
            // rectangle, in the last row only k = 0, and at the corner of both the loop is empty,
            // since it would run from 2 to 0.
            const uint32_t firstKind = column == r.columnHigh ? 2 : 0;
            const uint32_t lastKind = row == r.rowHigh ? 0 : 2;
            for (uint32_t k = firstKind; k <= lastKind; ++k) {
                // Edge ids follow the samples in threes, so edge k = 2 of sample 12 is 38.
                const uint32_t edge = 3 * sample + k;
                const int32_t triangle = heightfield.solidTriangleOfEdge(edge);
                // An edge with no solid triangle beside it gives no contact, as inside a hole.
                if (triangle < 0) {
                    continue;
                }
                Vector3 origin;
                Vector3 direction;
                heightfield.edgeSegment(edge, origin, direction);
                float s = 0.0f;
                float t = 0.0f;
                const float squared = segmentEdgeSquaredDistance(axis, origin, direction, &s, &t);
                // Values of t outside 0 to 1 lie beyond the edge's ends. For the kinds k = 1 and k
                // = 2 an exact end is dropped too, since that point is a grid vertex and the
                // vertex test below looks at it separately.
                if (!(squared < r2) || t < 0.0f || t > 1.0f || (k != 0 && (t == 0.0f || t == 1.0f))) {
                    continue;
                }
                const Vector3 onAxis = axisPoint(s);
                const Vector3 onEdge{origin.x + t * direction.x, origin.y + t * direction.y,
                                     origin.z + t * direction.z};
                Vector3 v;
                onAxis.subtractInto(v, onEdge);
                capsule.reportFeature(onAxis, onEdge.x, onEdge.z, v, triangle);
            }
            // The vertex test runs once per sample, after its edges, and includes the last row and
            // column, whose samples close the rectangle.
            if (!heightfield.isVertexActive(sample)) {
                continue;
            }
            const Vector3 vertex = terrainVertexPosition(heightfield, row, column);
            float s = 0.0f;
            // Strictly within the radius, as for the edges above, so a vertex that merely grazes
            // the capsule adds nothing.
            if (!(pointSegmentDistanceSquared(axis.first, axis.second, vertex, &s) < r2)) {
                continue;
            }
            const Vector3 onAxis = axisPoint(s);
            Vector3 v;
            onAxis.subtractInto(v, vertex);
            capsule.reportFeature(onAxis, vertex.x, vertex.z, v, heightfield.solidTriangleOfVertex(sample));
        }
    }
}

// ---- the table's entries ----

// Hands contacts found with the shapes in the other order on in the table's order: the normal turned
// round and the two features exchanged.
class TerrainSwappedSink final : public ContactSink {
public:
    // The target is kept by reference, so it has to outlive this sink; the adapters below build
    // both uses within one call.
    explicit TerrainSwappedSink(ContactSink& target) : m_target(target) {}
    // The point and the separation do not depend on the order of the shapes and pass through
    // unchanged. The kernels report 0 for the shape and the triangle as the second feature, so
    // after the exchange the triangle comes first, matching a heightfield that is shape 0.
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        m_target.addContact(point, Vector3{-normal.x, -normal.y, -normal.z}, separation, featureB, featureA);
    }

private:
    ContactSink& m_target;
};

// For tables that hold the heightfield ahead of the box. Geometries and poses have to be exchanged
// together, and the sink turns the results back.
bool terrainHeightfieldBox(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                           const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    TerrainSwappedSink swapped(sink);
    return collideBoxHeightfield(geometry1, geometry0, pose1, pose0, swapped, workContext);
}

// The convex counterpart of the adapter above. The inner entry wraps this sink in its separation
// shift; one changes separations and the other normals and features, so the nesting order does not
// matter.
bool terrainHeightfieldConvex(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext) {
    TerrainSwappedSink swapped(sink);
    return collideConvexHeightfield(geometry1, geometry0, pose1, pose0, swapped, workContext);
}

} // namespace

// ---- kernels ----

bool penetrationAlongDirection(const ConvexHullData& hull, const Vector3& point, const Vector3& direction,
                               Vector3& normal, float& depth) {
    // Two answers are gathered over the faces that look along the direction. "best" is the largest
    // signed plane distance, the face the point lies least deep behind; "bestRay" is the largest
    // distance over cosine, the face a ray along the direction leaves through first. Both are
    // negative for a point inside.
    float best = kNegativeUnlimited;
    float bestRay = kNegativeUnlimited;
    // The two start out different, so that if no face looks along the direction they cannot match
    // by accident and the result falls to the direction itself.
    int64_t bestPolygon = -1;
    int64_t bestRayPolygon = -2;
    Vector3 bestNormal = direction;
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const Plane& plane = hull.polygons[i].plane;
        const float squared = plane.normal.lengthSquared();
        // A plane whose normal is almost zero keeps this large value and so makes the function
        // answer false, instead of dividing by a tiny length.
        float s = kUnlimitedValue;
        if (squared > kNarrowPhaseEpsilon) {
            s = plane.normal.dot(point) + plane.d;
            if (std::fabs(squared - 1.0f) > kNarrowPhaseEpsilon) {
                s /= std::sqrt(squared);
            }
        }
        // A point on or in front of any one face is outside a convex hull, so the search can stop.
        // The outputs are left untouched.
        if (s >= 0.0f) {
            return false;
        }
        const float w = direction.dot(plane.normal);
        // Faces turned sideways or away cannot be the way out along this direction. Skipping them
        // also keeps the division by w below away from zero.
        if (w > 0.0f) {
            if (s > best) {
                best = s;
                bestPolygon = i;
                bestNormal = plane.normal;
            }
            // Say face A has s = -0.2 and w = 0.5, and face B has s = -0.3 and w = 1. A is nearer
            // in depth, but along the ray A is 0.4 away and B only 0.3, so B is where the ray
            // leaves.
            if (s / w > bestRay) {
                bestRay = s / w;
                bestRayPolygon = i;
            }
        }
    }
    // When the same face wins both ways, its normal and perpendicular depth are used. When they
    // differ, as with A and B above, no single face fits, so the given direction is the normal and
    // the ray's length, 0.3 there, is the depth.
    if (bestPolygon == bestRayPolygon) {
        normal = bestNormal;
        depth = -best;
    } else {
        normal = direction;
        depth = -bestRay;
    }
    return true;
}

bool resolvePointInBox(const Vector3& direction, const Vector3& point, const float (&halfExtents)[3],
                       Vector3& normal, float& depth) {
    float a = kNegativeUnlimited;
    float c = kNegativeUnlimited;
    // Unequal starting values again, so that two empty searches do not pass for the same face.
    int b = -1;
    int cFace = -2;
    for (int face = 0; face < 6; ++face) {
        // Faces 0 to 2 are the positive x, y and z sides and 3 to 5 the negative ones, so face 4
        // is the -y side.
        const int k = face % 3;
        const float s = face < 3 ? 1.0f : -1.0f;
        // The signed distance to the face, negative inside. Zero counts as outside, so a point on
        // the surface is refused.
        const float g = s * point[k] - halfExtents[k];
        if (g >= 0.0f) {
            return false;
        }
        const float toward = direction[k] * s;
        if (toward > 0.0f) {
            if (g > a) {
                a = g;
                b = face;
            }
            // The distance along the direction to this face. With half extents of 1, point (0.2,
            // 0, 0.9) and direction (0.8, 0, 0.6), +x gives -0.8 and -1, and +z gives -0.1 and
            // about -0.17. Face +z wins both, so the normal is (0, 0, 1) and the depth 0.1.
            const float t = g / toward;
            if (t > c) {
                c = t;
                cFace = face;
            }
        }
    }
    if (b == cFace) {
        normal.setZero();
        *normal.componentAt(b % 3) = b < 3 ? 1.0f : -1.0f;
        depth = -a;
    } else {
        // The depth is a length along the direction here, which holds only if the caller passes a
        // unit vector.
        normal = direction;
        depth = -c;
    }
    return true;
}

bool collideConvexHeightfieldFrames(const ConvexHullData& hull, const AxisFrame& hullFrame,
                                    const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                    ContactSink& sink) {
    // The pointer is followed without a test; the table entry has already turned away a shape with
    // no heightfield.
    const LowLevelHeightfield& heightfield = *terrain.heightfield;
    const AxisFrame relative = terrainRelativeFrame(hullFrame, heightfieldFrame);
    TerrainHullVertices local;
    if (!terrainCarryHull(hull, relative, local)) {
        return false;
    }
    const float thickness = heightfield.thickness();
    const float extent = heightfield.solidExtent();
    if ((thickness < 0.0f && extent <= 0.0f && local.maximum.y < thickness) ||
        (thickness > 0.0f && local.minimum.y > thickness)) {
        return false;
    }
    const bool down = heightfield.facesDown();
    const TerrainRectangle r =
        terrainRectangle(heightfield, local.minimum.x, local.maximum.x, local.minimum.z, local.maximum.z);
    // The extreme over the whole rectangle bounds the surface under the hull. If the highest
    // sample is 2 and the hull's lowest vertex is at 2.5, with solid below, nothing can touch. The
    // same limit then lets the vertex and edge passes skip single features.
    const float limit = terrainExtremeHeight(heightfield, r, !down);
    if (down ? limit > local.maximum.y : limit < local.minimum.y) {
        return false;
    }
    // Three passes cover the ways two surfaces can meet: hull vertices in the terrain, hull edges
    // across it, and terrain vertices in the hull. Each writes straight to the sink, so the sum
    // only serves to tell whether there was any contact.
    uint32_t count =
        terrainHullVertexPass(hull, hullFrame, local, heightfield, heightfieldFrame, limit, sink);
    count += terrainHullEdgePass(hull, local, heightfield, heightfieldFrame, limit, sink);
    count += terrainHullTerrainVertexPass(hull, relative, heightfield, heightfieldFrame, r, sink);
    return count > 0;
}

bool collideBoxHeightfieldFrames(const BoxGeometry& box, const AxisFrame& boxFrame,
                                 const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                 ContactSink& sink) {
    const LowLevelHeightfield& heightfield = *terrain.heightfield;
    // Bound as a reference to an array of three, because the helpers take that type and would not
    // accept a bare pointer.
    const float(&halfExtents)[3] = box.halfExtents;
    const AxisFrame relative = terrainRelativeFrame(boxFrame, heightfieldFrame);
    TerrainBoxCorners corners;
    for (uint32_t k = 0; k < 8; ++k) {
        corners.local[k] = relative.pointToWorld(terrainBoxCorner(halfExtents, k));
        corners.minimum.minimize(corners.local[k]);
        corners.maximum.maximize(corners.local[k]);
    }
    const float extent = heightfield.solidExtent();
    if ((extent > 0.0f && corners.minimum.y > extent) || (extent < 0.0f && corners.maximum.y < extent)) {
        return false;
    }
    // Either a positive extent or a positive thickness puts the solid above the surface. This one
    // answer picks the extreme height, the reach tests and the direction of the vertex normals, so
    // they cannot disagree.
    const bool solidBelow = extent <= 0.0f && heightfield.thickness() <= 0.0f;
    const TerrainRectangle r = terrainRectangle(heightfield, corners.minimum.x, corners.maximum.x,
                                                corners.minimum.z, corners.maximum.z);
    const float extreme = terrainExtremeHeight(heightfield, r, solidBelow);
    if (solidBelow ? extreme < corners.minimum.y : extreme > corners.maximum.y) {
        return false;
    }
    uint32_t count = terrainBoxCornerPass(corners, heightfield, heightfieldFrame, extreme, solidBelow, sink);
    count += terrainBoxEdgePass(corners, heightfield, heightfieldFrame, extreme, solidBelow, sink);
    count += terrainBoxVertexPass(halfExtents, relative, heightfield, heightfieldFrame, r, solidBelow, sink);
    return count > 0;
}

bool collideCapsuleHeightfieldFrames(const CapsuleGeometry& shape, const AxisFrame& capsuleFrame,
                                     const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                     ContactSink& sink) {
    const LowLevelHeightfield& heightfield = *terrain.heightfield;
    const float radius = shape.radius;
    const float halfHeight = shape.halfHeight;
    const AxisFrame relative = terrainRelativeFrame(capsuleFrame, heightfieldFrame);
    // The capsule lies along its local x axis, and halfHeight reaches to the centres of the end
    // spheres, not to their tips.
    const Segment axis{relative.pointToWorld(Vector3{-halfHeight, 0, 0}),
                       relative.pointToWorld(Vector3{halfHeight, 0, 0})};
    const float extent = heightfield.solidExtent();
    // Both ends have to clear the extent by the radius, because the axis between them can be no
    // higher or lower than its ends.
    if ((extent > 0.0f && axis.first.y - radius > extent && axis.second.y - radius > extent) ||
        (extent < 0.0f && axis.first.y + radius < extent && axis.second.y + radius < extent)) {
        return false;
    }
    const float thickness = heightfield.thickness();
    // The initialisers follow the order in which the members are declared, so moving a member
    // means changing this list and the one in the sphere kernel. The side comes from the thickness
    // when there is one, otherwise from the extent.
    TerrainCapsule capsule{heightfield,
                           heightfieldFrame,
                           sink,
                           radius,
                           radius * kCapsuleDirectionFactor,
                           thickness != 0.0f ? thickness : extent};
    TerrainRectangle both{};
    for (int i = 0; i < 2; ++i) {
        const Vector3& end = i == 0 ? axis.first : axis.second;
        const TerrainRectangle range = terrainCapsuleEndRange(heightfield, end, radius);
        if (i == 0) {
            // The first end replaces the zeroed rectangle. Taking minimums against the zeros
            // instead would stretch every range back to row and column 0.
            both = range;
        } else {
            // The smallest rectangle around both end ranges also covers everything between them,
            // so the segment pass misses no edge or vertex under the middle of the capsule.
            both.rowLow = std::min(both.rowLow, range.rowLow);
            both.rowHigh = std::max(both.rowHigh, range.rowHigh);
            both.columnLow = std::min(both.columnLow, range.columnLow);
            both.columnHigh = std::max(both.columnHigh, range.columnHigh);
        }
        if (!terrainCapsuleDirect(capsule, end)) {
            terrainCapsuleCellFeatures(capsule, end, range);
        }
    }
    // Runs even when both ends were settled directly, since the terrain may still touch the
    // middle. It has to follow the loop, which completes the combined range.
    terrainCapsuleSegmentPass(capsule, axis, both);
    return capsule.count > 0;
}

// A sphere is the capsule's end test alone: the surface right under its centre, or the features of the
// cells around it.
bool collideSphereHeightfieldFrames(float radius, const AxisFrame& sphereFrame,
                                    const HeightfieldGeometry& terrain, const AxisFrame& heightfieldFrame,
                                    ContactSink& sink) {
    const LowLevelHeightfield& heightfield = *terrain.heightfield;
    const AxisFrame relative = terrainRelativeFrame(sphereFrame, heightfieldFrame);
    const Vector3 centre = relative.pointToWorld(Vector3{0, 0, 0});
    const float extent = heightfield.solidExtent();
    if ((extent > 0.0f && centre.y - radius > extent) || (extent < 0.0f && centre.y + radius < extent)) {
        return false;
    }
    const float thickness = heightfield.thickness();
    // The sphere borrows the capsule's state to share its end tests; there is no axis, so the
    // segment pass is left out.
    TerrainCapsule capsule{heightfield,
                           heightfieldFrame,
                           sink,
                           radius,
                           radius * kCapsuleDirectionFactor,
                           thickness != 0.0f ? thickness : extent};
    const TerrainRectangle range = terrainCapsuleEndRange(heightfield, centre, radius);
    if (!terrainCapsuleDirect(capsule, centre)) {
        terrainCapsuleCellFeatures(capsule, centre, range);
    }
    return capsule.count > 0;
}

// ---- entries ----

bool collideSphereHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext) {
    // A shape without a heightfield ends the pair here, because the kernel behind this entry
    // follows the pointer unconditionally.
    const HeightfieldGeometry terrain = heightfieldGeometryOf(geometry1);
    if (terrain.heightfield == nullptr) {
        return false;
    }
    // The shift is one constant for the pair and is applied as contacts pass to the sink, so the
    // kernel itself keeps working with true geometric separations.
    ShiftedContactSink shifted(sink, kKernelRestingDepth - workContext.contactDistance);
    return collideSphereHeightfieldFrames(geometry0.radius, axisFrameOf(pose0), terrain, axisFrameOf(pose1),
                                          shifted);
}

bool collideConvexHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                              const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                              const NarrowPhaseContext& workContext) {
    const ConvexGeometry* convex = convexGeometryOf(geometry0);
    const HeightfieldGeometry terrain = heightfieldGeometryOf(geometry1);
    // The record can be null for a shape of another kind, and its hull pointer can be null as
    // well, so both are tested in this order before the hull is dereferenced below.
    if (convex == nullptr || convex->hull == nullptr || terrain.heightfield == nullptr) {
        return false;
    }
    ShiftedContactSink shifted(sink, kKernelRestingDepth - workContext.contactDistance);
    return collideConvexHeightfieldFrames(*convex->hull, axisFrameOf(pose0), terrain, axisFrameOf(pose1),
                                          shifted);
}

bool collideBoxHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1, const ShapePose& pose0,
                           const ShapePose& pose1, ContactSink& sink, const NarrowPhaseContext& workContext) {
    const HeightfieldGeometry terrain = heightfieldGeometryOf(geometry1);
    if (terrain.heightfield == nullptr) {
        return false;
    }
    ShiftedContactSink shifted(sink, kKernelRestingDepth - workContext.contactDistance);
    return collideBoxHeightfieldFrames(boxGeometryOf(geometry0), axisFrameOf(pose0), terrain,
                                       axisFrameOf(pose1), shifted);
}

bool collideCapsuleHeightfield(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                               const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                               const NarrowPhaseContext& workContext) {
    const HeightfieldGeometry terrain = heightfieldGeometryOf(geometry1);
    if (terrain.heightfield == nullptr) {
        return false;
    }
    ShiftedContactSink shifted(sink, kKernelRestingDepth - workContext.contactDistance);
    return collideCapsuleHeightfieldFrames(capsuleGeometryOf(geometry0), axisFrameOf(pose0), terrain,
                                           axisFrameOf(pose1), shifted);
}

void installHeightfieldKernels() {
    const auto installMissing = [](uint32_t lower, uint32_t higher, NarrowPhaseFunction function) {
        // Only an empty entry is filled, so a kernel installed earlier stays in place and running
        // this a second time changes nothing.
        if (contactFunction(lower, higher) == nullptr) {
            setContactFunction(lower, higher, function);
        }
    };
    installMissing(kShapeKindSphere, kShapeKindHeightfield, &collideSphereHeightfield);
    installMissing(kShapeKindCapsule, kShapeKindHeightfield, &collideCapsuleHeightfield);
    // In these two pairs the heightfield is shape 0, the reverse of what the kernels expect, so
    // the adapters go in instead of the kernels' own entries.
    installMissing(kShapeKindHeightfield, kShapeKindBox, &terrainHeightfieldBox);
    installMissing(kShapeKindHeightfield, kShapeKindConvex, &terrainHeightfieldConvex);
}

} // namespace vireo::physicssdk
