#pragma once
// What an oriented box touches: the leaves of a pointer-linked box tree (collideTree, for the scene-query
// pruners) or the triangles of a collision model (BoxMeshCollider::collide, for contact generation against
// meshes and the sweeps). The node test is a separating-axis test of the box against the node's box (model
// axes, box axes, then the nine cross axes); the triangle test runs in the box's own frame, where the box
// is axis-aligned, through the triangle-box test of BoxOverlap.h. Touching counts as touching throughout.
//
// Box convention here: the rows of an OrientedBox's rotation are the box's axes, so a point's box
// coordinates are x_i = row_i . (p - centre).

#include "physics-sdk/collision/VolumeCollider.h"

namespace vireo::physicssdk {

struct BoxTreeNode;

// Owned by the caller and passed to every query of one box against one model or tree.
struct BoxTouchCache {
    GrowableArray* resultList = nullptr;
    const MeshCollisionModel* model = nullptr;
    OrientedBox enlargedBox{}; // in model space, rows of the rotation = axes
    float enlargement = 1.0f;  // the half-extent factor of the enlarged box
};

// True when box a lies entirely inside box b (both with their axes as rotation rows).
bool orientedBoxInsideBox(const OrientedBox& a, const OrientedBox& b);

class BoxTreeCollider : public VolumeCollider {
public:
    BoxTreeCollider() = default;

    // Leaves of the tree under root (in the tree's own space) that the box touches, appended to the
    // cache's list; false when root is null. kQueryFirstContact with kQueryTemporalCoherence is refused
    // with a code-2 report and the query then runs without the cache.
    bool collideTree(BoxTouchCache& cache, const OrientedBox& box, const BoxTreeNode* root);
    // The setup of both queries; true when the cache answered (or the cache has no list).
    bool setupQuery(BoxTouchCache& cache, const OrientedBox& box, const ColumnMatrix4x4* boxToWorld,
                    const ColumnMatrix4x4* modelToWorld);
    // The absolute axes, box bounds and cross-axis radii of the current box.
    void precomputeNodeTest();
    // A message when kQueryTemporalCoherence is set without kQueryFirstContact, else null.
    virtual const char* validateSettings() const;
    // With the flag cleared only the first node of a query gets the nine cross axes (conservative).
    void setFullTest(bool on) { m_fullTest = on ? 1 : 0; }

    // ---- the shape's pieces of the walks ----
    bool touchesNode(const Vector3& centre, const Vector3& halfExtents) const;
    bool touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2);
    bool touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
        return touchesTriangle(q0, q1, q2);
    }
    void prepareFlatWalk() { precomputeNodeTest(); }
    static constexpr bool kRestoresFirstContact = true;

    const Vector3& modelCentre() const { return m_centre; }
    const Vector3& halfExtents() const { return m_extents; }
    const Vector3& modelAxis(int i) const { return m_axes[i]; }

protected:
    void boxIntoModelSpace(const OrientedBox& box, const ColumnMatrix4x4* boxToWorld,
                           const ColumnMatrix4x4* modelToWorld);

    float m_absAxes[9];    // |a(i, k)| + kNearZeroEpsilon (SdkMath.h) at 3 i + k
    float m_modelToBox[9]; // the rotation into box coordinates, column by column: a(i, k) at 3 k + i
    Vector3 m_axes[3];     // the box axes in model space
    Vector3 m_modelToBoxTranslation;
    Vector3 m_centre;      // in model space
    Vector3 m_extents;     // enlarged when the touch cache enlarges the box
    Vector3 m_bounds;      // the box's half size along the model axes
    float m_crossRadii[9]; // the box's radius on model axis k x box axis i at 3 k + i
    uint8_t m_fullTest = 1;
};

class BoxMeshCollider final : public BoxTreeCollider {
public:
    BoxMeshCollider() { m_touchedLeaves.init(); }
    ~BoxMeshCollider() override { m_touchedLeaves.reset(); }

    // The triangles of the model that the box touches, into the cache's list (in the order found, once
    // per touched leaf group naming them). True when the query ran, also when nothing was touched; false
    // when the model or its mesh is missing or the cache has no list.
    bool collide(BoxTouchCache& cache, const OrientedBox& box, const MeshCollisionModel* model,
                 const ColumnMatrix4x4* boxToWorld, const ColumnMatrix4x4* modelToWorld);

private:
    GrowableArray m_touchedLeaves;
};

} // namespace vireo::physicssdk
