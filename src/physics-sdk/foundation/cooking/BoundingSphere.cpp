#include "physics-sdk/foundation/cooking/BoundingSphere.h"

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

BoundingSphere sphereEmpty() {
    return BoundingSphere{Vector3{0.0f, 0.0f, 0.0f}, kEmptySphereRadius};
}

// The one outside test of the exact method. The radius is squared, so the empty sphere acts as a tiny
// sphere about the origin.
bool sphereHoldsNot(const BoundingSphere& sphere, const Vector3& point) {
    return point.distanceSquared(sphere.centre) - sphere.radius * sphere.radius > 0.0f;
}

// ---- Ritter's sphere ----

// The indices of the points with the smallest and the largest coordinate on each axis. Strict comparisons:
// the first of equal points stays. Every index starts at point 0, so a point set whose coordinates never
// pass the start values (all at kCoordinateMax, or NaN) still names real points.
struct SphereExtremes {
    uint32_t minimum[3] = {0, 0, 0};
    uint32_t maximum[3] = {0, 0, 0};
    float minimumValue[3] = {kCoordinateMax, kCoordinateMax, kCoordinateMax};
    float maximumValue[3] = {-kCoordinateMax, -kCoordinateMax, -kCoordinateMax};

    void include(const Vector3& point, uint32_t index) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = point[axis];
            if (value < minimumValue[axis]) {
                minimumValue[axis] = value;
                minimum[axis] = index;
            }
            if (value > maximumValue[axis]) {
                maximumValue[axis] = value;
                maximum[axis] = index;
            }
        }
    }
};

SphereExtremes sphereFindExtremes(uint32_t count, const Vector3* points) {
    SphereExtremes extremes;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        extremes.include(points[i], i);
        extremes.include(points[i + 1], i + 1);
        extremes.include(points[i + 2], i + 2);
        extremes.include(points[i + 3], i + 3);
    }
    for (; i < count; ++i) {
        extremes.include(points[i], i);
    }
    return extremes;
}

// The start sphere over the farthest extreme pair; ties keep x over y and either over z.
BoundingSphere sphereFromExtremes(const SphereExtremes& extremes, const Vector3* points) {
    int chosen = 0;
    float chosenDistance = points[extremes.maximum[0]].distanceSquared(points[extremes.minimum[0]]);
    for (int axis = 1; axis < 3; ++axis) {
        const float distance = points[extremes.maximum[axis]].distanceSquared(points[extremes.minimum[axis]]);
        if (distance > chosenDistance) {
            chosen = axis;
            chosenDistance = distance;
        }
    }
    const Vector3& low = points[extremes.minimum[chosen]];
    const Vector3& high = points[extremes.maximum[chosen]];
    BoundingSphere sphere;
    sphere.centre.set((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    sphere.radius = std::sqrt(high.distanceSquared(sphere.centre));
    return sphere;
}

// Grows the sphere towards each point outside it, just enough to hold the point and the old sphere.
void sphereGrowOverPoints(BoundingSphere& sphere, uint32_t count, const Vector3* points) {
    float radiusSquared = sphere.radius * sphere.radius;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& point = points[i];
        const float distanceSquared = point.distanceSquared(sphere.centre);
        if (distanceSquared > radiusSquared) {
            const float distance = std::sqrt(distanceSquared);
            const float radius = (sphere.radius + distance) * 0.5f;
            const float pull = distance - radius;
            const Vector3& c = sphere.centre;
            sphere.centre.set((radius * c.x + pull * point.x) / distance,
                              (radius * c.y + pull * point.y) / distance,
                              (radius * c.z + pull * point.z) / distance);
            sphere.radius = radius;
            radiusSquared = radius * radius;
        }
    }
}

// ---- the exact sphere ----

BoundingSphere sphereThroughThreePoints(const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 u, v, w;
    b.subtractInto(u, a);
    c.subtractInto(v, a);
    u.crossInto(w, v);
    Vector3 vw, wu;
    v.crossInto(vw, w);
    w.crossInto(wu, u);
    const float uu = u.lengthSquared();
    const float vv = v.lengthSquared();
    const float denominator = 2.0f * w.lengthSquared();
    const Vector3 offset{(uu * vw.x + vv * wu.x) / denominator, (uu * vw.y + vv * wu.y) / denominator,
                         (uu * vw.z + vv * wu.z) / denominator};
    BoundingSphere sphere;
    a.addInto(sphere.centre, offset);
    sphere.radius = offset.length() + kSphereRadiusEpsilon;
    return sphere;
}

// The centre solves 2 (x . u) = |u|^2, 2 (x . v) = |v|^2, 2 (x . t) = |t|^2 by Cramer's rule.
BoundingSphere sphereThroughFourPoints(const Vector3& a, const Vector3& b, const Vector3& c,
                                       const Vector3& d) {
    Vector3 u, v, t;
    b.subtractInto(u, a);
    c.subtractInto(v, a);
    d.subtractInto(t, a);
    Vector3 vt, tu, uv;
    v.crossInto(vt, t);
    t.crossInto(tu, u);
    u.crossInto(uv, v);
    const float uu = u.lengthSquared();
    const float vv = v.lengthSquared();
    const float tt = t.lengthSquared();
    const float denominator = 2.0f * u.dot(vt);
    const Vector3 offset{(uu * vt.x + vv * tu.x + tt * uv.x) / denominator,
                         (uu * vt.y + vv * tu.y + tt * uv.y) / denominator,
                         (uu * vt.z + vv * tu.z + tt * uv.z) / denominator};
    BoundingSphere sphere;
    a.addInto(sphere.centre, offset);
    sphere.radius = offset.length() + kSphereRadiusEpsilon;
    return sphere;
}

// The sphere of the support points, which are the supportCount pointers just before points[0], the most
// recent first.
BoundingSphere sphereOfSupport(const Vector3* const* points, uint32_t supportCount) {
    switch (supportCount) {
    case 1:
        return BoundingSphere{*points[-1], kSphereRadiusEpsilon};
    case 2: {
        const Vector3& a = *points[-1];
        const Vector3& b = *points[-2];
        BoundingSphere sphere;
        sphere.centre.set((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
        sphere.radius = std::sqrt(a.distanceSquared(b)) * 0.5f + kSphereRadiusEpsilon;
        return sphere;
    }
    case 3:
        return sphereThroughThreePoints(*points[-1], *points[-2], *points[-3]);
    case 4:
        return sphereThroughFourPoints(*points[-1], *points[-2], *points[-3], *points[-4]);
    default:
        return sphereEmpty();
    }
}

// Moves pointer i to the front, shifting the ones before it up by one.
void sphereMoveToFront(const Vector3** points, uint32_t i) {
    const Vector3* moved = points[i];
    for (uint32_t k = i; k > 0; --k) {
        points[k] = points[k - 1];
    }
    points[0] = moved;
}

// The minimal sphere of the count pointers with the supportCount support points on its boundary. The
// recursion is at most four deep: four support points fix the sphere.
BoundingSphere recurseMinimalSphere(const Vector3** points, uint32_t count, uint32_t supportCount) {
    BoundingSphere sphere = sphereOfSupport(points, supportCount);
    if (supportCount == 4) {
        return sphere;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (sphereHoldsNot(sphere, *points[i])) {
            sphereMoveToFront(points, i);
            sphere = recurseMinimalSphere(points + 1, i, supportCount + 1);
        }
    }
    return sphere;
}

bool sphereIsFinite(const BoundingSphere& sphere) {
    return std::isfinite(sphere.centre.x) && std::isfinite(sphere.centre.y) &&
           std::isfinite(sphere.centre.z) && std::isfinite(sphere.radius);
}

} // namespace

uint32_t computeBoundingSphere(BoundingSphere& out, uint32_t count, const Vector3* points) {
    if (count == 0 || points == nullptr) {
        return kSphereResultNone;
    }
    BoundingSphere ritter;
    computeRitterSphere(ritter, count, points);
    BoundingSphere exact;
    computeMinimalSphere(exact, points, count);
    if (sphereIsFinite(exact) && exact.radius <= ritter.radius && exact.radius >= 0.0f) {
        out = exact;
        return kSphereResultExact;
    }
    out = ritter;
    return kSphereResultRitter;
}

bool computeRitterSphere(BoundingSphere& out, uint32_t count, const Vector3* points) {
    if (points == nullptr || count == 0) {
        return false;
    }
    BoundingSphere sphere = sphereFromExtremes(sphereFindExtremes(count, points), points);
    sphereGrowOverPoints(sphere, count, points);
    out = sphere;
    return true;
}

BoundingSphere& computeMinimalSphere(BoundingSphere& out, const Vector3* points, uint32_t count) {
    BoundingSphere sphere = sphereEmpty();
    if (points == nullptr || count == 0) {
        out = sphere;
        return out;
    }
    auto** pointers = static_cast<const Vector3**>(
        physicsAllocate(sizeof(const Vector3*) * count, kPhysicsTagSpherePointers));
    if (pointers == nullptr) {
        // Without the array there is no exact sphere; the empty one makes the caller keep Ritter's.
        out = sphere;
        return out;
    }
    for (uint32_t i = 0; i < count; ++i) {
        pointers[i] = points + i;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (sphereHoldsNot(sphere, *pointers[i])) {
            sphereMoveToFront(pointers, i);
            sphere = recurseMinimalSphere(pointers + 1, i, 1);
        }
    }
    physicsFree(pointers);
    out = sphere;
    return out;
}

BoundingSphere& mergeSpheres(BoundingSphere& out, const BoundingSphere& first, const BoundingSphere& second) {
    const float radiusDifference = second.radius - first.radius;
    const float distanceSquared = first.centre.distanceSquared(second.centre);
    if (radiusDifference * radiusDifference >= distanceSquared) {
        out = radiusDifference >= 0.0f ? second : first;
        return out;
    }
    const float distance = std::sqrt(distanceSquared);
    BoundingSphere merged;
    merged.centre = first.centre;
    if (distance > kSphereMergeEpsilon) {
        const float along = (distance + radiusDifference) / (2.0f * distance);
        Vector3 offset;
        second.centre.subtractInto(offset, first.centre);
        merged.centre.set(first.centre.x + offset.x * along, first.centre.y + offset.y * along,
                          first.centre.z + offset.z * along);
    }
    merged.radius = (first.radius + distance + second.radius) * 0.5f;
    out = merged;
    return out;
}

BoundingSphere& transformSphere(BoundingSphere& sphere, const Vector3& translation,
                                const Matrix3x3& rotation) {
    Vector3 turned;
    rotation.transformInto(sphere.centre, turned);
    sphere.centre.set(turned.x + translation.x, turned.y + translation.y, turned.z + translation.z);
    return sphere;
}

void computePointBounds(Vector3& minimum, Vector3& maximum, uint32_t count, const Vector3* points) {
    if (count == 0 || points == nullptr) {
        return;
    }
    Vector3 low{kCoordinateMax, kCoordinateMax, kCoordinateMax};
    Vector3 high{kCoordinateMin, kCoordinateMin, kCoordinateMin};
    for (uint32_t i = 0; i < count; ++i) {
        low.minimize(points[i]);
        high.maximize(points[i]);
    }
    minimum = low;
    maximum = high;
}

} // namespace vireo::physicssdk
