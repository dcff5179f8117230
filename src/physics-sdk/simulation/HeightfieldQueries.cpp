// The heightfield shape's grid queries: the raycast walk, the enumeration of the triangles under a box,
// the closest features of a cell, the volume overlaps, the debug drawing and the sweeps.

#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/primitives/RayTests.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/simulation/EnumeratedTriangleSweeps.h"
#include "physics-sdk/simulation/HeightfieldGridWalk.h"
#include "physics-sdk/simulation/HeightfieldOverlaps.h"
#include "physics-sdk/simulation/HeightfieldShape.h"

#include <cmath>
#include <utility>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kHeightfieldColourEdges = 0xFFFF0000u;
constexpr uint32_t kHeightfieldColourFaceNormals = 0xFF0000FFu;
constexpr uint32_t kHeightfieldColourVertexNormals = 0xFFFF0000u;

// t = 0 gives from exactly, but t = 1 gives from + (to - from), which rounding can move off to, so
// the order of the two points matters to the caller.
Vector3 heightfieldLerpTowards(const Vector3& from, const Vector3& to, float t) {
    return Vector3{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

// The running state of the raycast: the previous crossing (shape frame, at the ray's height) and its
// height above the surface, and the hit once found.
struct RayCrossingState {
    // A height in the shape's own units, not in sample units. The raycast seeds it from the start
    // point, so the first crossing already has a value to compare with.
    float previousDifference;
    Vector3 previousPoint;
    Vector3 hitPoint;
    int32_t triangle = -1;
    uint16_t material = 0;
    uint8_t found = 0;
};

// A sign change between two heights above the surface: one above 0, the other not.
bool heightfieldSignChanged(float a, float b) {
    // A height of exactly 0 counts as not above: going from 0 to 1 is a change, going from 0 to -1
    // is none. Both directions count, so a ray coming up from below the surface is found as well.
    return (a > 0.0f) != (b > 0.0f);
}

// The point between the current and the previous crossing where the height above the surface is 0, reached
// from the one nearer to it (the smaller height above the surface). From the farther one the step's
// rounding grows with the segment: a ray falling to a vertical extent 1e17 below the grid took its hit
// from the far end, where a float's spacing is 1.6e10, and found the surface at 0, 957 above it.
Vector3 heightfieldZeroCrossing(const Vector3& current, const Vector3& previous, float d, float previousD) {
    // The divisor can't be 0, because the caller has seen a sign change: one height is above 0 and
    // the other is not. With d = -1 and previousD = 3 the step starts at current with t = -1 / -4
    // = 0.25, and the height there is -1 + 0.25 * 4 = 0.
    if (std::fabs(previousD) < std::fabs(d)) {
        return heightfieldLerpTowards(previous, current, previousD / (previousD - d));
    }
    return heightfieldLerpTowards(current, previous, d / (d - previousD));
}

// The surface height (sample units) at a crossing of the walk, or false when the crossing is passed over.
bool heightfieldCrossingSurface(const HeightfieldShape& shape, const HeightfieldCrossing& crossing,
                                float& out) {
    // Signed 64-bit counts keep limits such as columns - 2 from wrapping: a one-column grid gives
    // -1, and its row-line edges are passed over.
    const int64_t rows = shape.rows();
    const int64_t columns = shape.columns();
    const int64_t row = crossing.row;
    const int64_t column = crossing.column;
    // Tested before the vertex number is formed, since a negative row or column would turn into a
    // huge index in the cast to uint32_t.
    if (row < 0 || column < 0) {
        return false;
    }
    const auto h = [&](int64_t vertex) {
        return static_cast<float>(shape.sampleHeight(static_cast<uint32_t>(vertex)));
    };
    const int64_t v = row * columns + column;
    const float f = crossing.along;
    switch (crossing.family) {
    case kHeightfieldCrossRowLine:
        // A row-line edge runs from v to v + 1, so the last row still has such edges and the last
        // column has none. With 3 rows and 4 columns, rows 0 to 2 and columns 0 to 2 pass.
        if (row > rows - 1 || column > columns - 2) {
            return false;
        }
        // Linear between the two samples: heights 10 and 20 with along = 0.25 give 12.5.
        out = h(v) + (h(v + 1) - h(v)) * f;
        return true;
    case kHeightfieldCrossColumnLine:
        // The limits are the other way round here: the edge runs from v to v + columns, so the
        // last row is the one without any.
        if (row > rows - 2 || column > columns - 1) {
            return false;
        }
        out = h(v) + (h(v + columns) - h(v)) * f;
        return true;
    case kHeightfieldCrossRowPlusColumn:
        // This diagonal, from v + 1 to v + columns, exists just in cells that are not tessellated.
        // In the others the crossing meets no edge, and interpolating along it would give a height
        // that is not on the surface. along is the row fraction, so 0 stands for v + 1.
        if (row > rows - 2 || column > columns - 2 || shape.isTessellated(static_cast<uint32_t>(v))) {
            return false;
        }
        out = h(v + 1) + (h(v + columns) - h(v + 1)) * f;
        return true;
    default:
        // The counterpart for tessellated cells, whose diagonal runs from v to v + columns + 1.
        if (row > rows - 2 || column > columns - 2 || !shape.isTessellated(static_cast<uint32_t>(v))) {
            return false;
        }
        out = h(v) + (h(v + columns + 1) - h(v)) * f;
        return true;
    }
}

} // namespace

// ---- raycast ----

bool HeightfieldShape::raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool) {
    // Cleared before any early return, so that a miss leaves no field of the hit marked as filled.
    hit.flags = 0;
    if (!isValid()) {
        return false;
    }
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 origin;
    pose.inverseTransformPointInto(ray.origin, origin);
    Vector3 direction;
    // The pose is a rotation and a translation, so the transposed rotation is its inverse and the
    // direction keeps its length; entry, exit and maxDistance then mean the same in both frames.
    pose.rotation.transposeTransformInto(ray.direction, direction);

    // The box every sample value can reach, widened by the vertical extent and the thickness.
    MinMaxBox box;
    // This call supplies the x and z range; the y range is replaced below by the wider one.
    computeLocalBounds(box);
    float lowY = kHeightfieldLowestSample * heightScale;
    float highY = kHeightfieldHighestSample * heightScale;
    if (lowY > highY) {
        std::swap(lowY, highY);
    }
    const float extent = verticalExtent();
    if (extent <= 0.0f && extent < lowY) {
        lowY = extent;
    } else if (extent > 0.0f && extent > highY) {
        highY = extent;
    }
    const float depth = thickness();
    if (depth < 0.0f) {
        lowY += depth;
    } else if (depth > 0.0f) {
        highY += depth;
    }
    box.minimum.y = lowY;
    box.maximum.y = highY;
    float entry = 0.0f;
    float exit = 0.0f;
    // Cutting the ray to the box keeps the grid walk finite for very long rays.
    if (intersectRayBoxSlabs(direction, entry, box.minimum, box.maximum, origin, exit) < 0) {
        return false;
    }
    // An origin inside the box gives an entry behind it, which is moved to the origin. Entry -3,
    // exit 12 and maxDistance 10 leave the stretch from 0 to 10.
    entry = entry > 0.0f ? entry : 0.0f;
    exit = exit < maxDistance ? exit : maxDistance;
    // Written as a negation so that a NaN also ends in a miss; an empty stretch does too.
    if (!(entry < exit)) {
        return false;
    }
    Vector3 start;
    direction.scaledInto(start, entry).addInPlace(origin);
    Vector3 end;
    direction.scaledInto(end, exit).addInPlace(origin);

    RayCrossingState state;
    state.previousPoint = start;
    state.previousDifference =
        start.y - heightAtSample(start.x * inverseRowScale, start.z * inverseColumnScale);
    // The callback returns true to go on and false to stop. A crossing without a surface height
    // leaves the state alone, so the next comparison still reaches back to the last crossing that
    // had one.
    walkHeightfieldGrid(
        inverseRowScale, inverseColumnScale, start, end, [&](const HeightfieldCrossing& crossing) {
            float surface;
            if (!heightfieldCrossingSurface(*this, crossing, surface)) {
                return true;
            }
            const Vector3 current{crossing.sampleRow * rowScale, crossing.height,
                                  crossing.sampleColumn * columnScale};
            // The surface comes in sample units and the ray height in shape units, so the surface
            // is scaled before the two are compared.
            const float d = crossing.height - surface * heightScale;
            if (heightfieldSignChanged(d, state.previousDifference)) {
                const Vector3 at =
                    heightfieldZeroCrossing(current, state.previousPoint, d, state.previousDifference);
                // The result is -1 over a hole or outside the grid. The ray then passes through:
                // the state moves on to this side of the surface, and a later crossing back can
                // still be a hit.
                const int32_t triangle = getTriangleIndexAt(at.x, at.z);
                if (triangle >= 0) {
                    state.hitPoint = at;
                    state.triangle = triangle;
                    // The grid stores the low material bits per triangle, and the shape supplies
                    // the high ones. The OR needs the two not to overlap, which
                    // setMaterialIndexHighBits checks.
                    state.material = static_cast<uint16_t>(triangleMaterial(static_cast<uint32_t>(triangle)) |
                                                           materialIndexHighBits);
                    state.found = 1;
                    return false;
                }
            }
            state.previousPoint = current;
            state.previousDifference = d;
            return true;
        });
    if (state.found == 0) {
        // The ray normally ends inside a cell, after the last edge the walk reported. This tests
        // that remaining stretch, and also the whole ray when it crosses no edge at all.
        const float d = end.y - heightAtSample(end.x * inverseRowScale, end.z * inverseColumnScale);
        if (heightfieldSignChanged(d, state.previousDifference)) {
            const Vector3 at = heightfieldZeroCrossing(end, state.previousPoint, d, state.previousDifference);
            // Asks the low-level grid directly, because getTriangleIndexAt answers -1 for a point
            // on the far border, where the ray may leave the box.
            const int32_t triangle =
                m_lowLevel->triangleAtSample(at.x * inverseRowScale, at.z * inverseColumnScale);
            if (!isHoleTriangle(static_cast<uint32_t>(triangle))) {
                state.hitPoint = at;
                state.triangle = triangle;
                state.material = static_cast<uint16_t>(triangleMaterial(static_cast<uint32_t>(triangle)) |
                                                       materialIndexHighBits);
                state.found = 1;
            }
        }
    }
    if (state.found == 0) {
        return false;
    }
    if ((hintFlags & kHitDistance) != 0) {
        Vector3 travelled;
        // The offset from the origin projected on the direction, which is a length when the
        // direction is a unit vector.
        state.hitPoint.subtractInto(travelled, origin);
        hit.distance = travelled.dot(direction);
        hit.flags |= kHitDistance;
    }
    // The impact point is filled in for a hit whatever the hints say; the fields below depend on
    // their bits.
    pose.transformPointInto(state.hitPoint, hit.impactPoint);
    hit.flags |= kHitImpact;
    // The face normal wins when both normals are asked for, and hit.flags tells which one was
    // written. Both need normalizing, since the inverse scales leave them at other lengths.
    if ((hintFlags & kHitFaceNormal) != 0) {
        const Vector3 local = faceNormalLocal(static_cast<uint32_t>(state.triangle));
        pose.rotation.transformInto(local, hit.impactNormal);
        hit.impactNormal.normalize();
        hit.flags |= kHitFaceNormal;
    } else if ((hintFlags & kHitSmoothNormal) != 0) {
        const Vector3 local = getSmoothNormalAt(state.hitPoint.x, state.hitPoint.z);
        pose.rotation.transformInto(local, hit.impactNormal);
        hit.impactNormal.normalize();
        hit.flags |= kHitSmoothNormal;
    }
    if ((hintFlags & kHitFaceIndex) != 0) {
        hit.faceIndex = static_cast<uint32_t>(state.triangle);
        hit.meshTriangleIndex = static_cast<uint32_t>(state.triangle);
        hit.flags |= kHitFaceIndex;
    }
    if ((hintFlags & kHitMaterial) != 0) {
        hit.materialIndex = state.material;
        hit.flags |= kHitMaterial;
    }
    if ((hintFlags & kHitShape) != 0) {
        hit.shape = interfaceObject;
        hit.flags |= kHitShape;
    }
    return true;
}

// ---- box enumeration ----

namespace {

// Collects the enumerated triangles and hands them on in full batches.
struct HeightfieldTriangleBatch {
    HeightfieldTriangleReport& report;
    uint32_t triangles[kHeightfieldBoxBatch];
    uint32_t count = 0;

    // A full batch is sent when the next triangle arrives, not when it fills up, so the owner must
    // flush once more at the end.
    void append(uint32_t triangle) {
        if (count == kHeightfieldBoxBatch) {
            flush();
        }
        triangles[count++] = triangle;
    }
    // An empty batch is not sent, so the report never gets a count of 0.
    void flush() {
        if (count != 0) {
            report.onTriangles(count, triangles);
            count = 0;
        }
    }
};

// A float index range of the grid: first = clamp(floor(lo), 0, lastCell), last = clamp(ceil(hi), 0,
// lastLine), the comparisons made before any conversion.
int64_t heightfieldClampedFloor(float value, int64_t highest) {
    // The negated test sends NaN to 0 together with the negative values. With highest = 62, the
    // value 3.7 gives 3 and 1e30 gives 62; converting 1e30 straight to an integer would be
    // undefined.
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= static_cast<float>(highest)) {
        return highest;
    }
    return static_cast<int64_t>(std::floor(value));
}

int64_t heightfieldClampedCeil(float value, int64_t highest) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= static_cast<float>(highest)) {
        return highest;
    }
    return static_cast<int64_t>(std::ceil(value));
}

} // namespace

// Reports the triangles of the cells whose plan and height range meet the box, and returns whether
// there were any. It is a coarse filter: a reported triangle need not touch the box, so callers
// test the triangles themselves.
bool HeightfieldShape::overlapBoxTriangles(const MinMaxBox& worldOrLocalBox, uint32_t flags,
                                           HeightfieldTriangleReport& report) {
    if (!isValid()) {
        return false;
    }
    MinMaxBox box = worldOrLocalBox;
    if ((flags & kHeightfieldBoxInWorld) != 0) {
        Vector3 corners[8];
        worldOrLocalBox.corners(corners);
        const Matrix3x4& pose = *getGlobalPose();
        // The box around the eight transformed corners encloses the original one. Under a rotated
        // pose it is larger, which can add candidates but loses none.
        box.clearToEmpty();
        for (const Vector3& corner : corners) {
            Vector3 local;
            pose.inverseTransformPointInto(corner, local);
            box.includePoint(local);
        }
    }
    const float extent = verticalExtent();
    // A box wholly beyond the far end of the solid can't meet it: with an extent of -50, a box
    // whose top is at -60 is turned away.
    if ((extent < 0.0f && box.maximum.y < extent) || (extent > 0.0f && box.minimum.y > extent)) {
        return false;
    }
    float minX = box.minimum.x * inverseRowScale;
    float maxX = box.maximum.x * inverseRowScale;
    // A negative scale reverses the order: x from -10 to -4 with a row scale of -2 becomes 5 to 2
    // and is swapped to 2 to 5.
    if (rowScale < 0.0f) {
        std::swap(minX, maxX);
    }
    float minZ = box.minimum.z * inverseColumnScale;
    float maxZ = box.maximum.z * inverseColumnScale;
    if (columnScale < 0.0f) {
        std::swap(minZ, maxZ);
    }
    // Bringing the box to sample units once saves scaling each sample in the loop. There is no
    // swap here, because the height scale has to be above 0.
    const float bottom = box.minimum.y * inverseHeightScale;
    const float top = box.maximum.y * inverseHeightScale;
    const int64_t r = rows();
    const int64_t c = columns();
    // Must come before the clamping, which would pull a distant box onto the border cells: with 65
    // rows, a minX of 100 would clamp to row 63 and report its triangles. The negated comparisons
    // also reject NaN.
    if (!(minX <= static_cast<float>(r - 1)) || !(minZ <= static_cast<float>(c - 1)) || !(maxX >= 0.0f) ||
        !(maxZ >= 0.0f)) {
        return false;
    }
    // The begin is a cell and the end is exclusive, hence the different limits. Rows 2.3 to 4.1
    // give begin 2 and end 5, that is cells 2, 3 and 4.
    const int64_t rowBegin = heightfieldClampedFloor(minX, r - 2);
    const int64_t rowEnd = heightfieldClampedCeil(maxX, r - 1);
    const int64_t columnBegin = heightfieldClampedFloor(minZ, c - 2);
    const int64_t columnEnd = heightfieldClampedCeil(maxZ, c - 1);
    if (rowBegin >= rowEnd || columnBegin >= columnEnd) {
        return false;
    }
    HeightfieldTriangleBatch batch{report};
    bool any = false;
    const bool firstOnly = (flags & kHeightfieldBoxFirstOnly) != 0;
    for (int64_t row = rowBegin; row < rowEnd; ++row) {
        for (int64_t column = columnBegin; column < columnEnd; ++column) {
            const uint32_t v = static_cast<uint32_t>(row * c + column);
            const float corners[4] = {
                static_cast<float>(sampleHeight(v)), static_cast<float>(sampleHeight(v + 1)),
                static_cast<float>(sampleHeight(v + c)), static_cast<float>(sampleHeight(v + c + 1))};
            // A cell is skipped when its four corners all lie above the box or all below it, as
            // the surface between them then does too. This looks for the surface, not for the
            // solid beneath it.
            bool allAbove = true;
            bool allBelow = true;
            for (float h : corners) {
                allAbove = allAbove && h > top;
                allBelow = allBelow && h < bottom;
            }
            if (allAbove || allBelow) {
                continue;
            }
            // Cell v, numbered by its first vertex, owns the triangles 2v and 2v + 1. Either one
            // can be a hole by itself, so they are checked separately.
            for (uint32_t triangle = 2 * v; triangle <= 2 * v + 1; ++triangle) {
                if (isHoleTriangle(triangle)) {
                    continue;
                }
                batch.append(triangle);
                any = true;
                // The single triangle has to be flushed before returning, or the report would
                // never see it.
                if (firstOnly) {
                    batch.flush();
                    return true;
                }
            }
        }
    }
    batch.flush();
    return any;
}

// ---- closest features ----

uint32_t HeightfieldShape::closestFeatures(const ClosestFeatureRequest& request) const {
    // A row or column on the last grid line starts no cell, so it yields 0 features, as do a shape
    // without a grid and a request without points.
    if (m_lowLevel == nullptr || request.points == nullptr || request.row >= rows() - 1 ||
        request.column >= columns() - 1) {
        return 0;
    }
    return m_lowLevel->findCellFeatures(request.row, request.column, request.point, request.edgesAndVertices,
                                        request.points, request.features);
}

// ---- overlaps ----

bool HeightfieldShape::overlapSphere(const BoundingSphere& sphere) {
    if (!isValid()) {
        return false;
    }
    // The pose doesn't scale, so moving the centre is enough and the radius carries over.
    Vector3 centre;
    getGlobalPose()->inverseTransformPointInto(sphere.centre, centre);
    return sphereOverlapsHeightfield(*this, centre, sphere.radius);
}

bool HeightfieldShape::overlapOrientedBox(const OrientedBox& box) {
    if (!isValid()) {
        return false;
    }
    const Matrix3x4& pose = *getGlobalPose();
    OrientedBox local;
    pose.inverseTransformPointInto(box.centre, local.centre);
    local.extents = box.extents;
    // The inverse pose rotation times the box's rotation takes box axes straight to the
    // heightfield's frame; the extents belong to the box's own axes and stay as they are.
    Matrix3x3 inverseRotation;
    pose.rotation.transposeInto(inverseRotation);
    inverseRotation.multiplyInto(box.rotation, local.rotation);
    return orientedBoxOverlapsHeightfield(*this, local);
}

bool HeightfieldShape::overlapCapsule(const simulation::CapsuleVolume& capsule) {
    if (!isValid()) {
        return false;
    }
    const Matrix3x4& pose = *getGlobalPose();
    Vector3 ends[2];
    pose.inverseTransformPointInto(capsule.ends[0], ends[0]);
    pose.inverseTransformPointInto(capsule.ends[1], ends[1]);
    return capsuleOverlapsHeightfield(*this, ends[0], ends[1], capsule.radius);
}

// ---- debug drawing ----

void HeightfieldShape::drawKind(DebugRenderer& renderer, float scale) {
    if (!isValid()) {
        return;
    }
    const Matrix3x4& pose = *getGlobalPose();
    const auto toWorld = [&](const Vector3& local) {
        Vector3 out;
        return pose.transformPointInto(local, out);
    };
    // Counts two triangle numbers per vertex, more than there are triangles: the last row and
    // column start no cell. A 3 by 3 grid has 18 numbers but 8 triangles, and isValidTriangle
    // drops the rest.
    const uint32_t triangleCount = 2 * rows() * columns();
    const float faceNormalLength = getSdkParameter(kSdkParameterFaceNormals) * scale;
    for (uint32_t triangle = 0; triangle < triangleCount; ++triangle) {
        if (!isValidTriangle(triangle) || isHoleTriangle(triangle)) {
            continue;
        }
        Vector3 corners[3];
        // The two true arguments give corners already in world space, so toWorld is not applied to
        // them.
        getTriangle(triangle, corners, nullptr, nullptr, true, true);
        renderer.addLine(corners[0], corners[1], kHeightfieldColourEdges);
        renderer.addLine(corners[1], corners[2], kHeightfieldColourEdges);
        renderer.addLine(corners[2], corners[0], kHeightfieldColourEdges);
        if (faceNormalLength != 0.0f) {
            const Vector3 centroid{(corners[0].x + corners[1].x + corners[2].x) / 3.0f,
                                   (corners[0].y + corners[1].y + corners[2].y) / 3.0f,
                                   (corners[0].z + corners[1].z + corners[2].z) / 3.0f};
            Vector3 normal;
            pose.rotation.transformInto(faceNormalLocal(triangle), normal);
            normal.normalize().scaleInPlace(faceNormalLength);
            Vector3 tip;
            centroid.addInto(tip, normal);
            renderer.addLine(centroid, tip, kHeightfieldColourFaceNormals);
        }
    }
    if (getSdkParameter(kSdkParameterActiveEdges) != 0.0f) {
        // Three edge numbers per vertex, with gaps at the last row and column that isValidEdge
        // filters out before isEdgeActive is asked.
        const uint32_t edgeCount = 3 * rows() * columns();
        for (uint32_t edge = 0; edge < edgeCount; ++edge) {
            if (!isValidEdge(edge) || !isEdgeActive(edge)) {
                continue;
            }
            Vector3 start;
            Vector3 vector;
            getEdge(edge, start, vector);
            Vector3 endPoint;
            start.addInto(endPoint, vector);
            renderer.addLine(toWorld(start), toWorld(endPoint), kHeightfieldColourEdges);
        }
    }
    const float vertexNormalLength = getSdkParameter(kSdkParameterVertexNormals) * scale;
    if (vertexNormalLength != 0.0f) {
        const uint32_t vertexCount = rows() * columns();
        for (uint32_t vertex = 0; vertex < vertexCount; ++vertex) {
            if (!isVertexActive(vertex)) {
                continue;
            }
            const Vector3 at = toWorld(vertexPosition(vertex));
            Vector3 normal;
            pose.rotation.transformInto(getVertexNormal(vertex), normal);
            // Normalized first because the inverse scales change the length; the lines then come
            // out equally long for any grid scale.
            normal.normalize().scaleInPlace(vertexNormalLength);
            Vector3 tip;
            at.addInto(tip, normal);
            renderer.addLine(at, tip, kHeightfieldColourVertexNormals);
        }
    }
}

// ---- sweeps ----

namespace {

// The heightfield as the enumerated-triangle sweeps read it: the solid triangles under a world box, in
// the box enumeration's batches (which always run to the end), and each triangle in world space.
class HeightfieldSweepTriangles final : public EnumeratedTriangleShape {
public:
    explicit HeightfieldSweepTriangles(HeightfieldShape& shape) : m_shape(shape) {}
    void enumerateTriangles(const MinMaxBox& worldBox, TriangleCallback& callback) const override {
        // The adapter can live on the stack, since overlapBoxTriangles sends its last batch before
        // it returns.
        HeightfieldSweepBatches batches(callback);
        m_shape.overlapBoxTriangles(worldBox, kHeightfieldBoxInWorld, batches);
    }
    void getWorldTriangle(uint32_t index, Triangle& out) const override {
        Vector3 corners[3];
        // The return value, false for a hole, can be ignored: the indices come from the
        // enumeration, which leaves holes out.
        m_shape.getTriangle(index, corners, nullptr, nullptr, true, true);
        out.set(corners[0], corners[1], corners[2]);
    }

private:
    class HeightfieldSweepBatches final : public HeightfieldTriangleReport {
    public:
        explicit HeightfieldSweepBatches(TriangleCallback& callback) : m_callback(callback) {}
        void onTriangles(uint32_t count, const uint32_t* triangles) override {
            m_callback.processTriangles(count, triangles);
        }

    private:
        TriangleCallback& m_callback;
    };

    // A non-const reference, which lets the const overrides call the shape's non-const methods.
    // The shape must outlive this object.
    HeightfieldShape& m_shape;
};

} // namespace

bool HeightfieldShape::sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    // isValid comes first, so a shape without a usable grid reports no hit and the adapter isn't
    // built. The temporary lives until the sweep has returned.
    return isValid() && HeightfieldSweepTriangles(*this).sweepBox(query, motion, hit);
}

bool HeightfieldShape::sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) {
    return isValid() && HeightfieldSweepTriangles(*this).sweepCapsule(query, motion, hit);
}

} // namespace vireo::physicssdk
