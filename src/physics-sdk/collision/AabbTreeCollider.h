#pragma once
// What an axis-aligned box touches: the leaves of a pointer-linked box tree (collideTree, for the static
// tree pruner's box queries) or the triangles of a collision model (AabbMeshCollider::collide). The box is
// given in the queried structure's own space, so there are no matrices. Boxes that share a face touch.

#include "physics-sdk/collision/VolumeCollider.h"

#include <cmath>

namespace vireo::physicssdk {

struct BoxTreeNode;

// A box by centre and half extents (a minimum and maximum corner give (min + max) / 2, (max - min) / 2).
struct AabbQueryBox {
    Vector3 centre;
    Vector3 extents;
};

struct AabbTouchCache {
    GrowableArray* resultList = nullptr;
    const MeshCollisionModel* model = nullptr;
    Vector3 enlargedCentre{0.0f, 0.0f, 0.0f};
    Vector3 enlargedExtents{0.0f, 0.0f, 0.0f};
    float enlargement = 1.0f; // applied to the half extents
};

class AabbTreeCollider : public VolumeCollider {
public:
    AabbTreeCollider() = default;

    // As BoxTreeCollider::collideTree, for an axis-aligned box.
    bool collideTree(AabbTouchCache& cache, const AabbQueryBox& box, const BoxTreeNode* root);
    bool setupQuery(AabbTouchCache& cache, const AabbQueryBox& box);

    bool touchesNode(const Vector3& centre, const Vector3& halfExtents) const {
        return std::fabs(m_centre.x - centre.x) <= m_extents.x + halfExtents.x &&
               std::fabs(m_centre.y - centre.y) <= m_extents.y + halfExtents.y &&
               std::fabs(m_centre.z - centre.z) <= m_extents.z + halfExtents.z;
    }
    bool touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    bool touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
        return touchesTriangle(q0, q1, q2);
    }
    void prepareFlatWalk() {}
    static constexpr bool kRestoresFirstContact = true;

    const Vector3& centre() const { return m_centre; }
    const Vector3& halfExtents() const { return m_extents; }

protected:
    Vector3 m_centre{0.0f, 0.0f, 0.0f};
    Vector3 m_extents{0.0f, 0.0f, 0.0f};
};

class AabbMeshCollider final : public AabbTreeCollider {
public:
    AabbMeshCollider() { m_touchedLeaves.init(); }
    ~AabbMeshCollider() override { m_touchedLeaves.reset(); }

    // As BoxMeshCollider::collide, for an axis-aligned box in the model's space.
    bool collide(AabbTouchCache& cache, const AabbQueryBox& box, const MeshCollisionModel* model);

private:
    GrowableArray m_touchedLeaves;
};

} // namespace vireo::physicssdk
