/*
 * Ray and segment tests that reduce a shape to limits on t, the parameter in origin + t *
 * direction, and report a hit while those limits hold. The two box tests narrow a [tEnter, tExit]
 * range face by face or axis by axis, starting from bounds no scene reaches. The triangle and
 * plane tests solve for t directly, after rejecting denominators near zero. Nothing is kept
 * between calls, and t counts in lengths of the direction vector, so it is a distance only for a
 * unit direction.
 */
#include "math/Intersection.h"

#include <cfloat>
#include <cmath>

namespace vireo {

namespace {

// clipRayParameterRange: denominators between these count as parallel.
constexpr double kClipParallelLower = -1.0e-7;
constexpr double kClipParallelUpper = 1.0e-7;
// Start bounds of the parameter ranges: beyond any scene extent.
constexpr float kIntersectFarBound = FLT_MAX;

} // namespace

// Dividing by a negative denominator turns the inequality round, so that case raises tEnter and
// the positive case lowers tExit. Denominator -1 with numerator -2 means t >= 2.
bool clipRayParameterRange(float denominator, float numerator, float& tEnter, float& tExit) {
    if (denominator < kClipParallelLower) {
        const float t = numerator / denominator;
        if (t > tExit) {
            return false;
        }
        if (t > tEnter) {
            tEnter = t;
        }
        return true;
    }
    if (denominator > kClipParallelUpper) {
        const float t = numerator / denominator;
        if (tEnter > t) {
            return false;
        }
        if (t < tExit) {
            tExit = t;
        }
        return true;
    }
    // With no usable slope t drops out, and the side the origin lies on decides alone.
    return numerator >= 0.0f;
}

bool intersectRayWithBoxFar(const Vector3& origin, const Vector3& direction, const MinMaxBox& box,
                            Vector3& outPoint) {
    float tEnter = 0.0f;
    float tExit = kIntersectFarBound;
    // Min faces take the negated direction so that both faces fit one inequality. From x = 0 along
    // +x against x in [2, 5], the calls get (-1, -2) and (1, 5) and leave [2, 5].
    if (!clipRayParameterRange(-direction.z, origin.z - box.min.z, tEnter, tExit) ||
        !clipRayParameterRange(direction.z, box.max.z - origin.z, tEnter, tExit) ||
        !clipRayParameterRange(-direction.y, origin.y - box.min.y, tEnter, tExit) ||
        !clipRayParameterRange(direction.y, box.max.y - origin.y, tEnter, tExit) ||
        !clipRayParameterRange(-direction.x, origin.x - box.min.x, tEnter, tExit) ||
        !clipRayParameterRange(direction.x, box.max.x - origin.x, tEnter, tExit)) {
        return false;
    }
    bool hit = false;
    if (tEnter >= 0.0f) {
        const float px = tEnter * direction.x;
        const float py = tEnter * direction.y;
        const float pz = tEnter * direction.z;
        outPoint = {origin.x + px, origin.y + py, origin.z + pz};
        hit = true;
    }
    // This overwrites the entry point, so the caller receives the exit point.
    if (tExit >= 0.0f) {
        const float px = tExit * direction.x;
        const float py = tExit * direction.y;
        const float pz = tExit * direction.z;
        outPoint = {origin.x + px, origin.y + py, origin.z + pz};
        hit = true;
    }
    return hit;
}

bool intersectRayBox(const Ray& ray, const CenterExtentBox& box, float& outEnter, float& outExit) {
    float tEnter = -kIntersectFarBound;
    float tExit = kIntersectFarBound;
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float center[3] = {box.center.x, box.center.y, box.center.z};
    const float extent[3] = {box.extent.x, box.extent.y, box.extent.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A zero component makes inv infinite. With the origin strictly between the two faces, t1
        // and t2 become infinities of opposite sign and narrow nothing.
        const float inv = 1.0f / direction[axis];
        const float diff = center[axis] - origin[axis];
        const float t1 = (diff + extent[axis]) * inv;
        const float t2 = (diff - extent[axis]) * inv;
        float nearT;
        float farT;
        if (t2 <= t1) {
            nearT = t2;
            farT = t1;
        } else {
            nearT = t1;
            farT = t2;
        }
        if (nearT > tEnter) {
            tEnter = nearT;
        }
        if (farT < tExit) {
            tExit = farT;
        }
        // An empty range is a miss, and a negative exit puts the whole box behind the origin. Both
        // outputs stay unwritten then.
        if (tExit < tEnter || tExit < 0.0f) {
            return false;
        }
    }
    outEnter = tEnter;
    outExit = tExit;
    return true;
}

bool intersectRayBoxDistance(const Ray& ray, const CenterExtentBox& box, float& outT) {
    float tEnter;
    float tExit;
    if (!intersectRayBox(ray, box, tEnter, tExit)) {
        return false;
    }
    outT = tEnter;
    return true;
}

bool intersectRayTriangle(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c, float& outT) {
    const Vector3 ab = b - a;
    const Vector3 ac = c - a;
    const Vector3 p = crossVector3(ray.direction, ac);
    const float det = dotVector3(ab, p);
    // The negated comparison also rejects NaN. The sign of det is ignored here and carried by inv,
    // which makes the test two-sided.
    if (!(std::fabs(det) >= kIntersectEpsilon)) {
        return false;
    }
    const float inv = 1.0f / det;
    const Vector3 s = ray.origin - a;
    const float u = dotVector3(s, p) * inv;
    // u and v are the weights of b and c in the hit point; the weight of a is 1 - u - v.
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    const Vector3 q = crossVector3(s, ab);
    const float v = dotVector3(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    const float t = dotVector3(ac, q) * inv;
    if (t < 0.0f) {
        return false;
    }
    outT = t;
    return true;
}

bool rayHitsTriangle(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c) {
    float t;
    return intersectRayTriangle(ray, a, b, c, t);
}

bool intersectRayPlane(const Ray& ray, const Plane& plane, float& outT) {
    const float denom = dotVector3(ray.direction, plane.normal);
    if (std::fabs(denom) < kIntersectEpsilon) {
        return false;
    }
    // Solves normal . (origin + t * direction) + d = 0. For the plane y = 3 (d = -3), origin y = 1
    // and direction y = 1, t = (-1 + 3) / 1 = 2.
    const float t = (-dotVector3(plane.normal, ray.origin) - plane.d) / denom;
    outT = t;
    return t > 0.0f;
}

bool intersectSegmentPlane(const Vector3& p0, const Vector3& p1, const Plane& plane, Vector3& outPoint) {
    const Vector3 dir = p1 - p0;
    const float denom = dotVector3(plane.normal, dir);
    if (!(std::fabs(denom) >= kIntersectEpsilon)) {
        return false;
    }
    // dir spans the whole segment, so t is the fraction of the way from p0 to p1.
    const float t = (-dotVector3(plane.normal, p0) - plane.d) / denom;
    if (t < 0.0f || t > 1.0f) {
        return false;
    }
    outPoint = p0 + dir * t;
    return true;
}

Vector3 triangleNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    return crossVector3(b - a, c - a);
}

float triangleArea(const Vector3& a, const Vector3& b, const Vector3& c) {
    // The cross product is as long as twice the area: legs 3 and 4 give length 12 and area 6.
    const Vector3 n = triangleNormal(a, b, c);
    return 0.5f * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

} // namespace vireo
