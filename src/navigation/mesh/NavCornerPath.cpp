// The points an agent walks through along a polygon path: a funnel over the portals between consecutive
// polygons in x-z, with a flag on each point (start, end, entry of an off-mesh link).

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

namespace vireo {

namespace {

// The funnel's side threshold: a point exactly on a side's line narrows that side.
constexpr float kNavFunnelAreaEpsilon = 0.0f;
// A first portal this close to the start (squared, x-z) is one the start already stands in.
constexpr float kNavFirstPortalDistanceSquared = 1e-6f;

float cornerArea2(const Vector3& o, const Vector3& p, const Vector3& q) {
    return (q.x - o.x) * (p.z - o.z) - (p.x - o.x) * (q.z - o.z);
}

struct FunnelSide {
    Vector3 point;
    NavPolygonRef ref;
    uint8_t kind;
    int index;
};

// Appends points; reports when the output is full.
struct CornerWriter {
    Vector3* points;
    uint8_t* flags;
    NavPolygonRef* refs;
    int& count;
    int maxPoints;

    bool full() const { return count >= maxPoints; }
    void append(const Vector3& p, uint8_t flag, NavPolygonRef ref) {
        if (full()) {
            return;
        }
        points[count] = p;
        if (flags != nullptr) {
            flags[count] = flag;
        }
        if (refs != nullptr) {
            refs[count] = ref;
        }
        ++count;
    }
    // A corner at the last point replaces its flag and reference instead of repeating it.
    void corner(const Vector3& p, uint8_t flag, NavPolygonRef ref) {
        if (count > 0 && pointsNearlyEqual(points[count - 1], p)) {
            if (flags != nullptr) {
                flags[count - 1] = flag;
            }
            if (refs != nullptr) {
                refs[count - 1] = ref;
            }
            return;
        }
        append(p, flag, ref);
    }
};

uint8_t cornerFlagOf(const FunnelSide& side) {
    if (side.ref == 0) {
        return kNavCornerEnd;
    }
    return side.kind == kNavPolygonKindOffMesh ? kNavCornerOffMesh : 0;
}

} // namespace

NavResultCode NavMeshSearch::buildCornerPath(const Vector3& startPosition, const Vector3& endPosition,
                                             const NavPolygonRef* path, int pathCount, Vector3* outPoints,
                                             uint8_t* outFlags, NavPolygonRef* outRefs, int& outCount,
                                             int maxPoints) const {
    outCount = 0;
    if (path == nullptr || pathCount <= 0 || path[0] == 0 || outPoints == nullptr || maxPoints <= 0 ||
        !navPointFinite(startPosition) || !navPointFinite(endPosition)) {
        return kNavFailure | kNavInvalidParam;
    }
    CornerWriter out{outPoints, outFlags, outRefs, outCount, maxPoints};
    out.append(startPosition, kNavCornerStart, path[0]);
    if (pathCount < 2) {
        if (pointsNearlyEqual(startPosition, endPosition)) {
            outCount = 0;
            out.append(endPosition, kNavCornerEnd, 0);
        } else {
            out.append(endPosition, kNavCornerEnd, 0);
        }
        return kNavSuccess | (out.full() ? kNavBufferTooSmall : 0);
    }
    Vector3 apex = startPosition;
    FunnelSide left{startPosition, path[0], 0, 0};
    FunnelSide right{startPosition, path[0], 0, 0};
    // On sound data each restart begins past the one before, so there are fewer than pathCount of them;
    // damaged data (a point that equals nothing, not even itself) can restart at the same portal for ever.
    int restarts = 0;
    bool cut = false;
    for (int i = 0; i < pathCount; ++i) {
        Vector3 a, b;
        uint8_t kind = 0;
        NavPolygonRef nextRef = 0;
        if (i + 1 < pathCount) {
            uint8_t fromKind;
            if (navFailed(portalPointsByRef(path[i], path[i + 1], a, b, fromKind, kind))) {
                // The path no longer holds together: end at the point of the last good polygon nearest
                // to the end.
                Vector3 nearest;
                if (navFailed(closestPointOnBoundary(path[i], endPosition, nearest))) {
                    return kNavFailure | kNavInvalidParam;
                }
                out.append(nearest, 0, path[i]);
                return kNavSuccess | kNavPartialResult | (out.full() ? kNavBufferTooSmall : 0);
            }
            nextRef = path[i + 1];
            if (i == 0) {
                float t;
                if (distanceSquaredToSegmentXZ(apex, a, b, t) < kNavFirstPortalDistanceSquared) {
                    continue;
                }
            }
        } else {
            a = b = endPosition;
        }
        // Side B (right) with the new point b.
        if (cornerArea2(apex, right.point, b) <= kNavFunnelAreaEpsilon) {
            if (pointsNearlyEqual(apex, right.point) ||
                cornerArea2(apex, left.point, b) > kNavFunnelAreaEpsilon) {
                right = {b, nextRef, kind, i};
            } else {
                if (++restarts > pathCount) {
                    cut = true;
                    break;
                }
                out.corner(left.point, cornerFlagOf(left), left.ref);
                if (cornerFlagOf(left) == kNavCornerEnd || out.full()) {
                    return kNavSuccess | (out.full() ? kNavBufferTooSmall : 0);
                }
                apex = left.point;
                right = left;
                i = left.index;
                continue;
            }
        }
        // Side A (left) with the new point a.
        if (cornerArea2(apex, left.point, a) >= kNavFunnelAreaEpsilon) {
            if (pointsNearlyEqual(apex, left.point) ||
                cornerArea2(apex, right.point, a) < kNavFunnelAreaEpsilon) {
                left = {a, nextRef, kind, i};
            } else {
                if (++restarts > pathCount) {
                    cut = true;
                    break;
                }
                out.corner(right.point, cornerFlagOf(right), right.ref);
                if (cornerFlagOf(right) == kNavCornerEnd || out.full()) {
                    return kNavSuccess | (out.full() ? kNavBufferTooSmall : 0);
                }
                apex = right.point;
                left = right;
                i = right.index;
                continue;
            }
        }
    }
    if (outCount > 0 && pointsNearlyEqual(outPoints[outCount - 1], endPosition)) {
        --outCount;
    }
    out.append(endPosition, kNavCornerEnd, 0);
    return kNavSuccess | (cut ? kNavPartialResult : 0) | (out.full() ? kNavBufferTooSmall : 0);
}

} // namespace vireo
