#pragma once
// What a sphere touches: the leaves of a pointer-linked box tree (collideTree) or the triangles of a
// collision model (SphereMeshCollider::collide). The node test is the squared distance from the centre to
// the node's box, built axis by axis; the exact triangle test takes the corners first (inclusive), then
// the squared distance to the triangle (strict). With kQueryBoundsPrimitiveTests the leaf-group pass tests
// triangles against the sphere's bounding cube instead.

#include "physics-sdk/collision/VolumeCollider.h"
#include "physics-sdk/primitives/WorldShapes.h"

#include <xmmintrin.h>

namespace vireo::physicssdk {

struct BoxTreeNode;

// The squared distance taken for a degenerate triangle whose closest point falls inside: the value the
// foundation's point-triangle routine answers there, so such a triangle touches nothing.
inline constexpr float kDegenerateTriangleSquaredDistance = kCoordinateMax;

struct SphereTouchCache {
    GrowableArray* resultList = nullptr;
    const MeshCollisionModel* model = nullptr;
    Vector3 enlargedCentre{0.0f, 0.0f, 0.0f};
    float enlargedRadiusSquared = 0.0f;
    float enlargement = 1.0f; // applied to the squared radius
};

class SphereTreeCollider : public VolumeCollider {
public:
    SphereTreeCollider() = default;

    // As BoxTreeCollider::collideTree, for a sphere in the tree's own space.
    bool collideTree(SphereTouchCache& cache, const Sphere& sphere, const BoxTreeNode* root);
    bool setupQuery(SphereTouchCache& cache, const Sphere& sphere, const ColumnMatrix4x4* sphereToWorld,
                    const ColumnMatrix4x4* modelToWorld);

    // In the header so that the tree walks inline it. The gap outside the box along each axis is chosen
    // with lane masks rather than branches (which the walk mispredicts): below the box t + h, above it t - h,
    // within it 0; the squared gaps are summed in axis order. The sum only grows, so summing all three gives
    // the answer an early way out would.
    bool touchesNode(const Vector3& centre, const Vector3& halfExtents) const {
        const __m128 zero = _mm_setzero_ps();
        const __m128 t = _mm_sub_ps(_mm_setr_ps(m_centre.x, m_centre.y, m_centre.z, 0.0f),
                                    _mm_setr_ps(centre.x, centre.y, centre.z, 0.0f));
        const __m128 h = _mm_setr_ps(halfExtents.x, halfExtents.y, halfExtents.z, 0.0f);
        const __m128 below = _mm_add_ps(t, h);
        const __m128 above = _mm_max_ps(_mm_sub_ps(t, h), zero); // above the box, else 0
        const __m128 isBelow = _mm_cmplt_ps(below, zero);
        const __m128 gap = _mm_or_ps(_mm_and_ps(isBelow, below), _mm_andnot_ps(isBelow, above));
        alignas(16) float squared[4];
        _mm_store_ps(squared, _mm_mul_ps(gap, gap));
        return squared[0] + squared[1] + squared[2] <= m_radiusSquared;
    }
    // The exact test; counts one primitive test.
    bool touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    bool touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    void prepareFlatWalk() {}
    static constexpr bool kRestoresFirstContact = true;

    const Vector3& modelCentre() const { return m_centre; }
    float radius() const { return m_radius; }

protected:
    Vector3 m_centre{0.0f, 0.0f, 0.0f};
    float m_radiusSquared = 0.0f;
    float m_radius = 0.0f;
};

// sphereTouchesTriangle: the exact triangle test of a sphere collider (counts one primitive test).
inline bool sphereTouchesTriangle(SphereTreeCollider& collider, const Vector3& q0, const Vector3& q1,
                                  const Vector3& q2) {
    return collider.touchesTriangle(q0, q1, q2);
}

class SphereMeshCollider final : public SphereTreeCollider {
public:
    SphereMeshCollider() { m_touchedLeaves.init(); }
    ~SphereMeshCollider() override { m_touchedLeaves.reset(); }

    // As BoxMeshCollider::collide, for a sphere.
    bool collide(SphereTouchCache& cache, const Sphere& sphere, const MeshCollisionModel* model,
                 const ColumnMatrix4x4* sphereToWorld, const ColumnMatrix4x4* modelToWorld);

private:
    GrowableArray m_touchedLeaves;
};

} // namespace vireo::physicssdk
