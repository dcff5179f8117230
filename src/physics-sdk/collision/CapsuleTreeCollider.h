#pragma once
// What a capsule touches: the leaves of a pointer-linked box tree (collideTree) or the triangles of a
// collision model (CapsuleMeshCollider::collide). The node test treats the capsule as its segment against
// the node's box grown by the radius (so it may report a node that the rounded ends miss near the box's
// edges); the exact triangle test compares the squared segment-triangle distance with the squared radius,
// strictly. With kQueryBoundsPrimitiveTests the leaf-group pass tests triangles against the capsule's
// bounding box instead.

#include "physics-sdk/collision/VolumeCollider.h"
#include "physics-sdk/primitives/WorldShapes.h"

namespace vireo::physicssdk {

struct BoxTreeNode;

struct CapsuleTouchCache {
    GrowableArray* resultList = nullptr;
    const MeshCollisionModel* model = nullptr;
    Vector3 enlargedFirst{0.0f, 0.0f, 0.0f};
    Vector3 enlargedSecond{0.0f, 0.0f, 0.0f};
    float enlargedRadiusSquared = 0.0f;
    float enlargement = 1.0f; // applied to the squared radius
};

class CapsuleTreeCollider : public VolumeCollider {
public:
    CapsuleTreeCollider() = default;

    // As BoxTreeCollider::collideTree, for a capsule in the tree's own space.
    bool collideTree(CapsuleTouchCache& cache, const Capsule& capsule, const BoxTreeNode* root);
    bool setupQuery(CapsuleTouchCache& cache, const Capsule& capsule, const ColumnMatrix4x4* capsuleToWorld,
                    const ColumnMatrix4x4* modelToWorld);

    bool touchesNode(const Vector3& centre, const Vector3& halfExtents) const;
    bool touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    bool touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    void prepareFlatWalk() {}
    static constexpr bool kRestoresFirstContact = true;

    const Vector3& firstPoint() const { return m_first; }
    const Vector3& secondPoint() const { return m_second; }
    float radius() const { return m_radius; }
    const SweepBox& boundingBox() const { return m_bounds; }

protected:
    // Half direction, its absolute values, the midpoint and the bounding box of the current capsule.
    void precomputeShape();

    Vector3 m_first{0.0f, 0.0f, 0.0f};
    Vector3 m_second{0.0f, 0.0f, 0.0f};
    Vector3 m_halfDirection{0.0f, 0.0f, 0.0f};
    Vector3 m_absHalfDirection{0.0f, 0.0f, 0.0f};
    Vector3 m_midpoint{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    float m_radiusSquared = 0.0f;
    SweepBox m_bounds{};
};

class CapsuleMeshCollider final : public CapsuleTreeCollider {
public:
    CapsuleMeshCollider() { m_touchedLeaves.init(); }
    ~CapsuleMeshCollider() override { m_touchedLeaves.reset(); }

    // As BoxMeshCollider::collide, for a capsule.
    bool collide(CapsuleTouchCache& cache, const Capsule& capsule, const MeshCollisionModel* model,
                 const ColumnMatrix4x4* capsuleToWorld, const ColumnMatrix4x4* modelToWorld);

private:
    GrowableArray m_touchedLeaves;
};

} // namespace vireo::physicssdk
