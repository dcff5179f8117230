/*
 * Tests an oriented box against tree nodes and mesh triangles after bringing it into the space of
 * the queried structure. setupQuery places the box and consults the touch cache; if that does not
 * settle the query, precomputeNodeTest derives the tables that touchesNode reads, and the walk
 * follows. The tables depend on the axes and on the possibly enlarged extents, so they have to be
 * computed after setupQuery and again for each new box. Triangles go the other way, into the box's
 * frame.
 */
#include "physics-sdk/collision/BoxTreeCollider.h"

#include "physics-sdk/collision/CollisionTreeWalks.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include <cmath>

namespace vireo::physicssdk {

bool orientedBoxInsideBox(const OrientedBox& a, const OrientedBox& b) {
    const Vector3 offset{a.centre.x - b.centre.x, a.centre.y - b.centre.y, a.centre.z - b.centre.z};
    for (int k = 0; k < 3; ++k) {
        const Vector3 axis{b.rotation.m[3 * k], b.rotation.m[3 * k + 1], b.rotation.m[3 * k + 2]};
        const float t = axis.dot(offset);
        // The radius is the half size of a along this axis of b, and what remains of b's extent is
        // the distance a's centre may be off. With an extent of 2 and a radius of 1.5 the room is
        // 0.5, so an offset of 0.4 fits and 0.6 does not. If a is larger than b here, the room is
        // negative and no offset passes.
        float radius = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const Vector3 own{a.rotation.m[3 * i], a.rotation.m[3 * i + 1], a.rotation.m[3 * i + 2]};
            radius += a.extents[i] * std::fabs(own.dot(axis));
        }
        const float room = b.extents[k] - radius;
        if (!(-room <= t && t <= room)) {
            return false;
        }
    }
    return true;
}

// Without matrices the box stands as given; otherwise its box-to-world 4x4 is carried by the box-to-world
// matrix and back by the inverse of the model-to-world matrix.
void BoxTreeCollider::boxIntoModelSpace(const OrientedBox& box, const ColumnMatrix4x4* boxToWorld,
                                        const ColumnMatrix4x4* modelToWorld) {
    // The extents are taken over unscaled, so both matrices must be rigid: rotation and
    // translation only.
    m_extents = box.extents;
    if (boxToWorld == nullptr && modelToWorld == nullptr) {
        for (int i = 0; i < 3; ++i)
            m_axes[i].set(box.rotation.m[3 * i], box.rotation.m[3 * i + 1], box.rotation.m[3 * i + 2]);
        m_centre = box.centre;
    } else {
        ColumnMatrix4x4 pose;
        toMatrix4x4(box.rotation, pose);
        pose.e[12] = box.centre.x;
        pose.e[13] = box.centre.y;
        pose.e[14] = box.centre.z;
        if (boxToWorld != nullptr) {
            multiplyRigid4x4(*boxToWorld, pose, pose);
        }
        if (modelToWorld != nullptr) {
            ColumnMatrix4x4 inverse;
            inverse.setRigidInverse(*modelToWorld);
            multiplyRigid4x4(inverse, pose, pose);
        }
        for (int i = 0; i < 3; ++i)
            m_axes[i].set(pose.e[4 * i], pose.e[4 * i + 1], pose.e[4 * i + 2]);
        m_centre.set(pose.e[12], pose.e[13], pose.e[14]);
    }
    // Box coordinate i of a point p is axis i . p - axis i . centre, and the second term is the
    // stored translation. For axis (1, 0, 0) and a centre at x = 5 the translation is -5, so a
    // point at x = 7 lands at 2.
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            m_modelToBox[3 * k + i] = m_axes[i][k];
        *m_modelToBoxTranslation.componentAt(i) = -m_axes[i].dot(m_centre);
    }
}

bool BoxTreeCollider::setupQuery(BoxTouchCache& cache, const OrientedBox& box,
                                 const ColumnMatrix4x4* boxToWorld, const ColumnMatrix4x4* modelToWorld) {
    const bool listed = beginQuery(cache.resultList);
    boxIntoModelSpace(box, boxToWorld, modelToWorld);
    if (!listed) {
        return true;
    }
    if (!usesTouchCache()) {
        m_results->clear();
        return false;
    }
    // The comparison happens in model space, so a box and a model that move together still hit the
    // cache.
    OrientedBox current;
    current.centre = m_centre;
    current.extents = m_extents;
    current.rotation.setRows(m_axes[0], m_axes[1], m_axes[2]);
    if (cache.model == m_model && orientedBoxInsideBox(current, cache.enlargedBox)) {
        takeCachedResults();
        return true;
    }
    cache.model = m_model;
    m_results->clear();
    // The enlarged extents stay in m_extents for the walk, so the list holds whatever touches the
    // enlarged box. That is what allows a later box lying inside it to reuse the list, at the
    // price of some entries the exact box does not touch.
    m_extents.scaleInPlace(cache.enlargement);
    current.extents = m_extents;
    cache.enlargedBox = current;
    return false;
}

void BoxTreeCollider::precomputeNodeTest() {
    for (int i = 0; i < 3; ++i) {
        // The epsilon widens the radii slightly. When a box axis is nearly parallel to a model
        // axis, their cross product is close to zero, and rounding alone could otherwise report a
        // separation that is not there.
        for (int k = 0; k < 3; ++k)
            m_absAxes[3 * i + k] = std::fabs(m_axes[i][k]) + kNearZeroEpsilon;
    }
    // Half size along model axis k, summed over the three box axes. A box with half extents of 1
    // turned 45 degrees about z gets about 0.707 + 0.707 = 1.414 in x and in y.
    for (int k = 0; k < 3; ++k) {
        *m_bounds.componentAt(k) =
            m_extents.x * m_absAxes[k] + m_extents.y * m_absAxes[3 + k] + m_extents.z * m_absAxes[6 + k];
    }
    for (int k = 0; k < 3; ++k) {
        // On the axis model k x box i, box axis i itself contributes nothing. The other two, j and
        // m, swap roles: the extent along j is weighted by component k of axis m, and the reverse.
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const int m = (i + 2) % 3;
            m_crossRadii[3 * k + i] =
                m_extents[j] * m_absAxes[3 * m + k] + m_extents[m] * m_absAxes[3 * j + k];
        }
    }
}

const char* BoxTreeCollider::validateSettings() const {
    if ((m_flags & kQueryTemporalCoherence) != 0 && (m_flags & kQueryFirstContact) == 0) {
        return "temporal coherence only works with first-contact queries";
    }
    return nullptr;
}

// Each axis compares the distance between the centres with the sum of both radii, and one
// separating axis is enough to reject the node. The comparisons are strict, so boxes that just
// touch pass.
bool BoxTreeCollider::touchesNode(const Vector3& n, const Vector3& h) const {
    const float dx = m_centre.x - n.x;
    const float dy = m_centre.y - n.y;
    const float dz = m_centre.z - n.z;
    if (std::fabs(dx) > h.x + m_bounds.x || std::fabs(dy) > h.y + m_bounds.y ||
        std::fabs(dz) > h.z + m_bounds.z) {
        return false;
    }
    const float* A = m_absAxes;
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = m_axes[i];
        const float projection = a.x * dx + a.y * dy + a.z * dz;
        if (std::fabs(projection) > m_extents[i] + A[3 * i] * h.x + A[3 * i + 1] * h.y + A[3 * i + 2] * h.z) {
            return false;
        }
    }
    // Leaving out the cross axes can only let through nodes that are in fact apart; a touching
    // node is never lost.
    if (m_fullTest == 0 && m_nodeTests != 1) {
        return true;
    }
    // Model x crossed with box axis a is (0, -a.z, a.y), which gives the projection and the node
    // radius used here; the next two loops do the same for y and z. The axes are not normalised,
    // because both sides of the comparison scale alike.
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = m_axes[i];
        const float* abs = A + 3 * i;
        if (std::fabs(a.y * dz - a.z * dy) > abs[1] * h.z + abs[2] * h.y + m_crossRadii[i]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = m_axes[i];
        const float* abs = A + 3 * i;
        if (std::fabs(a.z * dx - a.x * dz) > abs[2] * h.x + abs[0] * h.z + m_crossRadii[3 + i]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = m_axes[i];
        const float* abs = A + 3 * i;
        if (std::fabs(a.x * dy - a.y * dx) > abs[0] * h.y + abs[1] * h.x + m_crossRadii[6 + i]) {
            return false;
        }
    }
    return true;
}

bool BoxTreeCollider::touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    countPrimitiveTest();
    const float* r = m_modelToBox;
    const Vector3& t = m_modelToBoxTranslation;
    // The rotation is stored column by column, so row 0 is r[0], r[3], r[6]. In this frame the box
    // is centred on the origin and aligned with the axes, and the extents need no conversion.
    const auto intoBox = [r, &t](const Vector3& q) {
        return Vector3{r[0] * q.x + r[3] * q.y + r[6] * q.z + t.x, r[1] * q.x + r[4] * q.y + r[7] * q.z + t.y,
                       r[2] * q.x + r[5] * q.y + r[8] * q.z + t.z};
    };
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    return overlapTriangleBox(intoBox(q0), intoBox(q1), intoBox(q2), origin, m_extents);
}

bool BoxTreeCollider::collideTree(BoxTouchCache& cache, const OrientedBox& box, const BoxTreeNode* root) {
    checkTreeQuerySettings("box");
    if (root == nullptr) {
        return false;
    }
    if (setupQuery(cache, box, nullptr, nullptr)) {
        return m_results != nullptr;
    }
    // Has to follow setupQuery, which may have enlarged the extents. The mesh query below does not
    // call it directly; its hook is prepareFlatWalk.
    precomputeNodeTest();
    walkBoundingTree(*this, root);
    return true;
}

bool BoxMeshCollider::collide(BoxTouchCache& cache, const OrientedBox& box, const MeshCollisionModel* model,
                              const ColumnMatrix4x4* boxToWorld, const ColumnMatrix4x4* modelToWorld) {
    uint32_t callerFlags = 0;
    if (!beginMeshQuery(model, callerFlags)) {
        return false;
    }
    if (setupQuery(cache, box, boxToWorld, modelToWorld)) {
        // A true from setupQuery also covers a cache without a list, so the result pointer decides
        // between an answer and a failure.
        return m_results != nullptr;
    }
    runMeshQueryPasses(*this, *model, callerFlags, m_touchedLeaves);
    return true;
}

} // namespace vireo::physicssdk
