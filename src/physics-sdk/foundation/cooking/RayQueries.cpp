// Ray, segment and line intersections with planes, triangles, fans, spheres and capsules.
#include "physics-sdk/foundation/cooking/RayQueries.h"

#include <cmath>

namespace vireo::physicssdk {
namespace {

Vector3 rayQuerySub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 rayQueryCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 rayQueryAlong(const Vector3& origin, const Vector3& direction, float t) {
    return Vector3{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
}

// A fan corner pushed away from the triangle's centroid.
Vector3 rayQueryInflate(const Vector3& v, const Vector3& centroid) {
    return Vector3{v.x + (v.x - centroid.x) * kFanInflation, v.y + (v.y - centroid.y) * kFanInflation,
                   v.z + (v.z - centroid.z) * kFanInflation};
}

// Appends a capsule hit; true when the second slot was just filled.
bool rayQueryStoreHit(float value, uint32_t& count, float* hits) {
    // hits has room for two values, so a caller must stop as soon as this returns true.
    hits[count++] = value;
    return count == 2;
}

// Roots of the cap sphere of a capsule whose centre sits at axis coordinate centreW, accepted when their
// axis coordinate lies beyond the cap (below 0 for the first cap, above e for the second).
bool rayQueryCapRoots(float b, float c, float pw, float dw, float centreW, bool lowerCap, float e,
                      uint32_t& count, float* hits) {
    // b and c arrive from the cylinder test, which ignores the axis. Adding the axial terms turns
    // them into the coefficients for a sphere centred at centreW. The direction is of unit length
    // by then, so the leading coefficient is 1 and the roots need no division.
    const float rel = pw - centreW;
    const float bc = b + rel * dw;
    const float cc = c + rel * rel;
    const float disc = bc * bc - cc;
    if (disc < 0.0f) {
        return false;
    }
    const float root = std::sqrt(disc);
    const float roots[2] = {-bc - root, -bc + root};
    const int rootCount = disc > 0.0f ? 2 : 1;
    for (int i = 0; i < rootCount; ++i) {
        const float w = pw + roots[i] * dw;
        // The half of the sphere that faces the other cap lies inside the capsule, so roots there
        // are not on its surface.
        const bool beyond = lowerCap ? w <= 0.0f : w >= e;
        if (beyond && rayQueryStoreHit(roots[i], count, hits)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool intersectRayPlane(const Segment& ray, const Plane& plane, float& distance, Vector3& point) {
    const float d = ray.second.dot(plane.normal);
    // The direction is not normalised here, so a very short one counts as parallel whatever its
    // angle.
    if (d > kParallelLow && d < kParallelHigh) {
        return false;
    }
    // Solves normal . (origin + t direction) + plane.d = 0. With normal (0, 1, 0), plane.d -2, a
    // start at y = 5 and direction (0, -1, 0), t is -(5 - 2) / -1 = 3, which lands on y = 2.
    const float t = -(plane.normal.dot(ray.first) + plane.d) / d;
    distance = t;
    point = rayQueryAlong(ray.first, ray.second, t);
    return true;
}

void intersectLinePlane(const Vector3& first, const Vector3& second, const Plane& plane, float& distance,
                        Vector3& point) {
    Vector3 direction = rayQuerySub(second, first);
    const float length = direction.length();
    // Two equal points leave a zero direction, which the band test below then handles as parallel.
    // Otherwise the distance is a length measured from first, not a fraction of the way to second.
    if (length != 0.0f) {
        direction = Vector3{direction.x / length, direction.y / length, direction.z / length};
    }
    const float g = plane.normal.dot(direction);
    if (g > kParallelLow && g < kParallelHigh) {
        point = first;
        return;
    }
    const float t = -(plane.normal.dot(first) + plane.d) / g;
    distance = t;
    point = rayQueryAlong(first, direction, t);
}

bool intersectRayEdgesPrepared(const Vector3& a, const Vector3& origin, const Vector3& direction,
                               const Vector3& edge1, const Vector3& edge2, const Vector3& p, float det,
                               bool parallelogram, bool cullBackFaces, float& t, float& u, float& v) {
    const Vector3 s = rayQuerySub(origin, a);
    const Vector3 q = rayQueryCross(s, edge1);
    if (cullBackFaces) {
        // With culling only a positive det passes, so u and v can be held against det undivided
        // and the division waits until the hit is certain.
        if (det < kTriangleEpsilon) {
            return false;
        }
        const float uu = s.dot(p);
        if (rayQuerySignSet(uu) || uu > det) {
            return false;
        }
        const float vv = direction.dot(q);
        if (rayQuerySignSet(vv) || (parallelogram ? vv : uu + vv) > det) {
            return false;
        }
        const float inverse = 1.0f / det;
        t = edge2.dot(q) * inverse;
        u = uu * inverse;
        v = vv * inverse;
        return true;
    }
    if (det > -kTriangleEpsilon && det < kTriangleEpsilon) {
        return false;
    }
    // Without culling det may be negative, which would turn the comparisons round, so the values
    // are divided first and held against 0 and 1. A product of plus zero times a negative inverse
    // becomes minus zero and is rejected as outside.
    const float inverse = 1.0f / det;
    const float uu = s.dot(p) * inverse;
    if (rayQuerySignSet(uu) || uu > 1.0f) {
        return false;
    }
    const float vv = direction.dot(q) * inverse;
    if (rayQuerySignSet(vv) || (parallelogram ? vv : uu + vv) > 1.0f) {
        return false;
    }
    t = edge2.dot(q) * inverse;
    u = uu;
    v = vv;
    return true;
}

bool intersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& c0,
                          const Vector3& c1, const Vector3& c2, float& distance, float& u, float& v,
                          bool cullBackFaces) {
    const Vector3 e1 = rayQuerySub(c1, c0);
    const Vector3 e2 = rayQuerySub(c2, c0);
    const Vector3 p = rayQueryCross(direction, e2);
    // det is positive when the ray runs against (c1 - c0) x (c2 - c0). For corners (0, 0, 0), (1,
    // 0, 0), (0, 1, 0), a start at (0.25, 0.25, 2) and direction (0, 0, -1), p is (1, 0, 0), det
    // 1, u and v 0.25 and the distance 2.
    return intersectRayEdgesPrepared(c0, origin, direction, e1, e2, p, e1.dot(p), false, cullBackFaces,
                                     distance, u, v);
}

bool intersectRayPolygonFan(const PolygonFanRecord& fan) {
    if (fan.vertexCount < 3) {
        return false;
    }
    const Vector3& v0 = fan.vertices[fan.indices[0]];
    // Triangle i joins corner 0 with corners i and i + 1, so five vertices make three triangles.
    // The first one hit in this order ends the search; no nearer hit is looked for.
    for (uint32_t i = 1; i + 1 < fan.vertexCount; ++i) {
        const Vector3& v1 = fan.vertices[fan.indices[i]];
        const Vector3& v2 = fan.vertices[fan.indices[i + 1]];
        const float third = 1.0f / 3.0f;
        const Vector3 centroid{(v0.x + v1.x + v2.x) * third, (v0.y + v1.y + v2.y) * third,
                               (v0.z + v1.z + v2.z) * third};
        float t = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        // Both faces count, and the distance is stored as found, a negative one included.
        if (intersectRayTriangle(fan.ray->first, fan.ray->second, rayQueryInflate(v0, centroid),
                                 rayQueryInflate(v1, centroid), rayQueryInflate(v2, centroid), t, u, v,
                                 false)) {
            *fan.distance = t;
            return true;
        }
    }
    return false;
}

bool intersectRaySphere(const Vector3& origin, const Vector3& direction, float maximumDistance,
                        const Vector3& centre, float radius, float& distance, Vector3& point) {
    const Vector3 m = rayQuerySub(centre, origin);
    const float mm = m.dot(m);
    const float rr = radius * radius;
    if (rr >= mm) {
        return false;
    }
    const float b = direction.dot(m);
    // The entry point is never nearer than b - radius, so a sphere wholly out of range is dropped
    // before the square root.
    if (b <= 0.0f || radius < b - maximumDistance) {
        return false;
    }
    // mm - b * b is the squared distance from the centre to the ray's line. A centre 5 ahead and
    // 0.6 aside with radius 1 gives 1 - 0.36 = 0.64, so t = 5 - 0.8 = 4.2.
    const float disc = rr - (mm - b * b);
    if (disc < 0.0f) {
        return false;
    }
    const float t = b - std::sqrt(disc);
    if (t > maximumDistance) {
        return false;
    }
    distance = t;
    point = rayQueryAlong(origin, direction, t);
    return true;
}

uint32_t intersectRayCapsule(const Vector3& origin, const Vector3& direction, const CapsuleRecord& capsule,
                             float& first, float& second) {
    const Vector3 axis = rayQuerySub(capsule.second, capsule.first);
    const float e = axis.length();
    const float r = capsule.radius;
    // Without an axis the capsule is a sphere, and dividing by e below would fail. Only the entry
    // is reported: both outputs receive it but the count is 1, and a start inside gives 0. No
    // length is divided out here, so the direction must be of unit length.
    if (e == 0.0f) {
        const Vector3 m = rayQuerySub(capsule.second, origin);
        const float mm = m.dot(m);
        if (r * r >= mm) {
            return 0;
        }
        const float b = direction.dot(m);
        if (b <= 0.0f) {
            return 0;
        }
        const float disc = r * r - (mm - b * b);
        if (disc < 0.0f) {
            return 0;
        }
        first = second = b - std::sqrt(disc);
        return 1;
    }
    const Vector3 w{axis.x / e, axis.y / e, axis.z / e};
    Vector3 u;
    // u is made perpendicular to the axis within the xz or the yz plane. Choosing by the larger of
    // x and y keeps the sum under the root at about one half or more, so the division holds for
    // any axis; an axis along z gives u = (-1, 0, 0).
    if (std::fabs(w.x) >= std::fabs(w.y)) {
        const float inv = 1.0f / std::sqrt(w.x * w.x + w.z * w.z);
        u = Vector3{-w.z * inv, 0.0f, w.x * inv};
    } else {
        const float inv = 1.0f / std::sqrt(w.y * w.y + w.z * w.z);
        u = Vector3{0.0f, w.z * inv, -w.y * inv};
    }
    Vector3 v = rayQueryCross(w, u);
    const float vLength = v.length();
    if (vLength != 0.0f) {
        v = Vector3{v.x / vLength, v.y / vLength, v.z / vLength};
    }
    float du = direction.dot(u);
    float dv = direction.dot(v);
    float dw = direction.dot(w);
    // g is the direction's own length. The roots below are found for a unit direction, and finish
    // divides them by g to return the caller's ray parameter: a root of 6 with a direction of
    // length 2 becomes 3.
    const float g = std::sqrt(du * du + dv * dv + dw * dw);
    if (g != 0.0f) {
        du /= g;
        dv /= g;
        dw /= g;
    }
    const Vector3 rel = rayQuerySub(origin, capsule.first);
    const float pu = rel.dot(u);
    const float pv = rel.dot(v);
    const float pw = rel.dot(w);
    float hits[2] = {0.0f, 0.0f};
    uint32_t count = 0;
    const auto finish = [&]() {
        if (count > 0) {
            first = hits[0] / g;
        }
        if (count > 1) {
            second = hits[1] / g;
        }
        return count;
    };
    // Near the axis direction a falls towards 0 and the quadratic would break down, so the ray is
    // treated as exactly parallel and meets only the caps.
    if (std::fabs(dw) >= kCapsuleAxisParallel || g < kCapsuleMinDirection) {
        const float s = r * r - pu * pu - pv * pv;
        const float along = direction.dot(axis);
        if (s < 0.0f || along == 0.0f) {
            return 0;
        }
        // root is how far each cap reaches past its centre at the start's distance from the axis.
        // With radius 5, distance 3, e 10, pw -20 and a unit direction along the axis, root is 4
        // and the hits are 16 and 34.
        const float root = std::sqrt(s);
        if (along < 0.0f) {
            // first stays the hit on the cap at capsule.first, so against the axis it is the
            // larger of the two parameters.
            first = (pw + root) / g;
            second = -(e - pw + root) / g;
        } else {
            first = -(pw + root) / g;
            second = (e - pw + root) / g;
        }
        return 2;
    }
    // The parallel case has returned, so a is at least about 0.0002 and can be divided by.
    const float a = du * du + dv * dv;
    const float b = pu * du + pv * dv;
    const float c = pu * pu + pv * pv - r * r;
    // b^2 - a c is a r^2 less the square of the start's cross product with the direction across the axis:
    // written so, a grazing ray's discriminant keeps its precision where b^2 and a c would nearly cancel.
    const float across = pu * dv - pv * du;
    const float disc = a * r * r - across * across;
    if (disc < 0.0f) {
        return 0;
    }
    if (disc > 0.0f) {
        // The root of the larger magnitude from the sum, the other from the product of the two (c / a):
        // neither is a difference of nearly equal values.
        const float root = std::sqrt(disc);
        // root is positive here and b is added with its own sign, so q cannot be 0. With a = 1, b
        // = -5, c = 24 and root 1, q is 6 and the roots are 6 / 1 = 6 and 24 / 6 = 4.
        const float q = b > 0.0f ? -(b + root) : root - b;
        const float fromSum = q / a;
        const float fromProduct = c / q;
        const float roots[2] = {std::fmin(fromSum, fromProduct), std::fmax(fromSum, fromProduct)};
        for (float t : roots) {
            const float along = pw + t * dw;
            // The cylinder is endless, so only roots between the two cap centres are on the side.
            // Two of them finish the search; otherwise the caps supply what is left.
            if (along >= 0.0f && along <= e && rayQueryStoreHit(t, count, hits)) {
                return finish();
            }
        }
    } else {
        const float t = -b / a;
        const float along = pw + t * dw;
        if (along >= 0.0f && along <= e) {
            rayQueryStoreHit(t, count, hits);
            return finish();
        }
    }
    // Cap hits come after any side hit, so the outputs are not sorted: a ray that enters through a
    // cap and leaves through the side has its exit in first. Negative parameters are kept.
    if (rayQueryCapRoots(b, c, pw, dw, 0.0f, true, e, count, hits) ||
        rayQueryCapRoots(b, c, pw, dw, e, false, e, count, hits)) {
        return finish();
    }
    return finish();
}

} // namespace vireo::physicssdk
