// The resting test of a cloth particle against one shape: where the particle's centre must go when it
// touches or penetrates the shape now.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/ParticleContacts.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/scenecore/ConvexMeshData.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// A triangle's direction to the particle at or above this cosine counts as facing the triangle.
constexpr float kRestingFaceAlignment = 0.7f;
// At or below this cosine the particle lies behind the triangle and is pushed through to its front.
constexpr float kRestingBehind = -0.7f;
constexpr uint32_t kRestingBinCount = 6;
// The bins that decide the mesh result, in the order they are consulted.
constexpr uint32_t kRestingBinOrder[] = {0, 3, 1};

struct RestingBin {
    Vector3 sum;
    float weight;
};

// Sorts each reported triangle into a bin by the side the particle is on and how squarely it faces
// the triangle. The bins belong to the caller, which reads them after the query.
class MeshRestingCollector final : public MeshTriangleReport {
public:
    MeshRestingCollector(TriangleMeshShape& shape, float maxDistance, RestingBin* bins, const Vector3& p,
                         float r)
        : m_shape(shape), m_maxDistance(maxDistance), m_bins(bins), m_position(p), m_radius(r) {}

    void reportTriangles(uint32_t count, const uint32_t* indices) override {
        for (uint32_t i = 0; i < count; ++i) {
            processTriangle(indices[i]);
        }
    }

private:
    void processTriangle(uint32_t triangle) {
        Vector3 c[3];
        m_shape.getTriangle(triangle, c, nullptr, nullptr, false, false);
        const Vector3 q = closestPointOnTriangle(c[0], c[1], c[2], m_position);
        const Vector3 v = clothSub(m_position, q);
        const float dist = std::sqrt(clothLengthSq(v));
        // At distance zero there is no direction to push along, so the triangle adds nothing.
        if (dist > m_maxDistance || dist == 0.0f) {
            return;
        }
        const Vector3 u = clothScale(v, 1.0f / dist);
        const Vector3 n = clothUnit(clothCross(clothSub(c[1], c[0]), clothSub(c[2], c[0])));
        // Above the inside of a triangle this is 1 or -1; values between come from closest points
        // on edges and corners.
        const float h = clothDot(u, n);
        const bool within = m_radius > dist;
        if (h >= kRestingFaceAlignment) {
            if (within) {
                addTo(0, u, m_radius - dist, 1.0f);
            }
        } else if (h >= 0.0f) {
            if (within) {
                addTo(1, u, m_radius - dist, 1.0f);
            }
        } else if (h <= kRestingBehind) {
            // The centre is dist behind the surface and must end up radius in front of it, against
            // u. With radius 0.1 and dist 0.03 the push is 0.13.
            addTo(within ? 3 : 4, u, m_radius + dist, -1.0f);
        } else {
            addTo(within ? 2 : 5, u, dist, -1.0f);
        }
    }
    void addTo(uint32_t bin, const Vector3& u, float depth, float sign) {
        m_bins[bin].sum = clothMadd(m_bins[bin].sum, u, sign * depth * depth * depth);
        m_bins[bin].weight += depth * depth;
    }

    TriangleMeshShape& m_shape;
    float m_maxDistance;
    RestingBin* m_bins;
    Vector3 m_position;
    float m_radius;
};

// Treats the hull as its planes moved out by r and pushes the particle through the plane it has
// penetrated least. Being outside a single plane is enough to rule out contact.
bool restingContactConvex(const ConvexHullData& hull, const Vector3& p, float r, Vector3& out,
                          Vector3& normal) {
    if (hull.polygonCount == 0) {
        return false;
    }
    float best = 0.0f;
    uint32_t bestIndex = 0;
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const float d = hull.polygons[i].plane.distanceTo(p) - r;
        if (d > 0.0f) {
            return false;
        }
        // Every distance that gets here is zero or negative, so without the i == 0 case a negative
        // one could never replace the initial 0. From -0.3 and -0.05 the second wins and the
        // particle moves 0.05.
        if (i == 0 || d > best) {
            best = d;
            bestIndex = i;
        }
    }
    normal = hull.polygons[bestIndex].plane.normal;
    out = clothMadd(p, normal, -best);
    return true;
}

// The query box around the particle picks the candidate triangles, and the collector then measures
// the real distances. The first consulted bin with content decides alone; pushes from different
// bins are never mixed.
bool restingContactMesh(TriangleMeshShape& shape, const Vector3& p, float r, Vector3& out, Vector3& normal) {
    RestingBin bins[kRestingBinCount] = {};
    MeshRestingCollector collector(shape, r, bins, p, r);
    OrientedBox box;
    box.centre = p;
    box.extents.setAll(r);
    box.rotation.setIdentity();
    shape.overlapBoxTriangles(box, 0, collector);
    for (uint32_t bin : kRestingBinOrder) {
        // Weight is a sum of squares, so it is above zero once a contact with depth was added, and
        // the division holds.
        if (bins[bin].weight > 0.0f) {
            const Vector3 d = clothScale(bins[bin].sum, 1.0f / bins[bin].weight);
            out = clothAdd(p, d);
            normal = clothUnit(d);
            return true;
        }
    }
    normal.setZero();
    out = p;
    return false;
}

} // namespace

// Everything below the plane is solid, however deep. With r = 0.1 and a centre 0.4 below, the
// particle is put back on the plane and lifted by 0.1, a move of 0.5.
bool restingContactPlane(const Vector3& planeNormal, float planeDistance, const Vector3& p, float r,
                         Vector3& out, Vector3& normal) {
    const float a = clothDot(planeNormal, p) + planeDistance;
    if (a > r) {
        return false;
    }
    out = clothMadd(clothMadd(p, planeNormal, -a), planeNormal, r);
    normal = planeNormal;
    return true;
}

// The sphere is centred on the origin of its frame. Contact at exactly the summed radii counts,
// and a particle inside goes out to that distance along its own direction.
bool restingContactSphere(float sphereRadius, const Vector3& p, float r, Vector3& out, Vector3& normal) {
    const float s = sphereRadius + r;
    if (clothLengthSq(p) > s * s) {
        return false;
    }
    normal = clothUnit(p);
    out = clothScale(normal, s);
    return true;
}

bool restingContactBox(const Vector3& halfExtents, const Vector3& p, float r, Vector3& out, Vector3& normal) {
    // The box grows by r on each axis and keeps square corners, so the particle can be treated as
    // a point from here on.
    const float e[3] = {halfExtents.x + r, halfExtents.y + r, halfExtents.z + r};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(p[axis]) > e[axis]) {
            return false;
        }
    }
    // Faces in the order -x, +x, -y, +y, -z, +z: the nearest face wins, a tie going to the earlier face.
    const float distances[6] = {p.x + e[0], e[0] - p.x, p.y + e[1], e[1] - p.y, p.z + e[2], e[2] - p.z};
    uint32_t face = 0;
    for (uint32_t f = 1; f < 6; ++f) {
        if (distances[f] < distances[face]) {
            face = f;
        }
    }
    // Face numbers come in pairs per axis, the even one on the negative side. With e = 1.1 on each
    // axis and p = (0.9, 0, 0), face 1 is nearest at 0.2, so x becomes 1.1 and y and z stay.
    const int axis = int(face / 2);
    const float sign = (face % 2) == 0 ? -1.0f : 1.0f;
    out = p;
    *out.componentAt(axis) = sign * e[axis];
    normal.setZero();
    *normal.componentAt(axis) = sign;
    return true;
}

// Takes the closest point on the capsule's axis, which runs along y, and then proceeds as for a
// sphere around that point.
bool restingContactCapsule(float capsuleRadius, float halfHeight, const Vector3& p, float r, Vector3& out,
                           Vector3& normal) {
    const Vector3 c{0.0f, clampBetween(p.y, halfHeight, -halfHeight), 0.0f};
    const float s = capsuleRadius + r;
    const Vector3 d = clothSub(p, c);
    if (clothLengthSq(d) > s * s) {
        return false;
    }
    normal = clothUnit(d);
    out = clothMadd(c, normal, s);
    return true;
}

// Writes points of the triangle as a + s ab + t ac. s and t are kept multiplied by det, so their
// signs and their sum choose the region before any division.
Vector3 closestPointOnTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& point) {
    const Vector3 ab = clothSub(b, a);
    const Vector3 ac = clothSub(c, a);
    const Vector3 w = clothSub(a, point);
    const float A = clothDot(ab, ab);
    const float B = clothDot(ab, ac);
    const float C = clothDot(ac, ac);
    const float D = clothDot(ab, w);
    const float E = clothDot(ac, w);
    const float det = A * C - B * B;
    // A triangle without area cannot be solved for s and t, so its first corner is the answer.
    if (det == 0.0f || A == 0.0f || C == 0.0f) {
        return a;
    }
    const float s = B * E - C * D;
    const float t = B * D - A * E;
    if (s + t <= det) {
        if (s < 0.0f && t < 0.0f) {
            return a;
        }
        if (s < 0.0f) {
            // Clamped projection on edge ac: with E = -1 and C = 4 the point lies a quarter of the
            // way from a to c.
            const float tt = E >= 0.0f ? 0.0f : (E + C <= 0.0f ? 1.0f : -E / C);
            return clothMadd(a, ac, tt);
        }
        if (t < 0.0f) {
            const float ss = D >= 0.0f ? 0.0f : (D + A <= 0.0f ? 1.0f : -D / A);
            return clothMadd(a, ab, ss);
        }
        return clothMadd(clothMadd(a, ab, s / det), ac, t / det);
    }
    if (s < 0.0f) {
        return c;
    }
    if (t < 0.0f) {
        return b;
    }
    const float numerator = C + E - B - D;
    const float denominator = A - 2.0f * B + C;
    // Position on edge bc, running from c at 0 to b at 1; the clamp keeps it on the edge.
    const float u = numerator <= 0.0f ? 0.0f : (numerator >= denominator ? 1.0f : numerator / denominator);
    return clothMadd(clothMadd(a, ab, u), ac, 1.0f - u);
}

// Moves the particle into the shape's frame, runs the test for its kind there and takes the result
// back to the world. Both outputs are left untouched when there is no contact.
bool collideParticleWithShape(ShapeCore& shape, const Vector3& position, float radius,
                              Vector3& correctedPosition, Vector3& normal) {
    const int32_t kind = int32_t(shape.getKind());
    // A cheap reject by world bounds grown by the radius. Planes have no useful bounds, and meshes
    // run their own box query.
    if (kind != kShapePlane && kind != kShapeTriangleMesh) {
        MinMaxBox bounds;
        shape.getWorldBounds(bounds);
        for (int axis = 0; axis < 3; ++axis) {
            if (position[axis] < bounds.minimum[axis] - radius ||
                position[axis] > bounds.maximum[axis] + radius) {
                return false;
            }
        }
    }
    Matrix3x4 pose;
    // The plane's normal and distance are used as world values, so the identity pose leaves the
    // particle where it is.
    if (kind == kShapePlane) {
        pose.rotation.setIdentity();
        pose.translation.setZero();
    } else {
        pose = *shape.getGlobalPose();
    }
    const Vector3 p = clothInverseTransform(pose, position);
    Vector3 out;
    Vector3 n;
    bool touched = false;
    switch (kind) {
    case kShapePlane: {
        Vector3 planeNormal;
        float planeDistance;
        shape.getPlaneGeometry(planeNormal, planeDistance);
        touched = restingContactPlane(planeNormal, planeDistance, p, radius, out, n);
        break;
    }
    case kShapeSphere:
        touched = restingContactSphere(shape.getSphereRadius(), p, radius, out, n);
        break;
    case kShapeBox: {
        Vector3 extents;
        shape.getBoxHalfExtents(extents);
        touched = restingContactBox(extents, p, radius, out, n);
        break;
    }
    case kShapeCapsule:
        touched =
            restingContactCapsule(shape.getCapsuleRadius(), shape.getCapsuleHalfHeight(), p, radius, out, n);
        break;
    case kShapeConvex: {
        const auto& convex = static_cast<const ConvexShape&>(shape);
        // A convex shape without a mesh touches nothing.
        touched = convex.mesh != nullptr && restingContactConvex(convex.mesh->hull(), p, radius, out, n);
        break;
    }
    case kShapeTriangleMesh:
        touched = restingContactMesh(static_cast<TriangleMeshShape&>(shape), p, radius, out, n);
        break;
    default:
        return false;
    }
    if (!touched) {
        return false;
    }
    // The position takes the full pose, the normal only its rotation.
    correctedPosition = clothTransform(pose, out);
    normal = clothRotate(pose, n);
    return true;
}

} // namespace vireo::physicssdk
