/*
 * Answers box queries against a tree or a mesh by first trying the touch cache and walking the
 * structure only when the cache cannot serve. The query box lives in m_centre and m_extents, which
 * setupQuery fills and the node and triangle tests read during the walk. setupQuery returns true
 * when no walk is needed.
 */
#include "physics-sdk/collision/AabbTreeCollider.h"

#include "physics-sdk/collision/CollisionTreeWalks.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"

namespace vireo::physicssdk {
namespace {

// The new box inside the cached one: minima x, y, z first, then maxima.
bool aabbInsideCached(const Vector3& c, const Vector3& e, const Vector3& cachedCentre,
                      const Vector3& cachedExtents) {
    // The comparisons are negated so that a NaN counts as outside and forces a fresh walk.
    for (int k = 0; k < 3; ++k) {
        if (!(cachedCentre[k] - cachedExtents[k] <= c[k] - e[k])) {
            return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (!(c[k] + e[k] <= cachedCentre[k] + cachedExtents[k])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool AabbTreeCollider::setupQuery(AabbTouchCache& cache, const AabbQueryBox& box) {
    const bool listed = beginQuery(cache.resultList);
    m_centre = box.centre;
    m_extents = box.extents;
    if (!listed) {
        return true;
    }
    if (!usesTouchCache()) {
        m_results->clear();
        return false;
    }
    if (cache.model == m_model &&
        aabbInsideCached(m_centre, m_extents, cache.enlargedCentre, cache.enlargedExtents)) {
        takeCachedResults();
        return true;
    }
    cache.model = m_model;
    m_results->clear();
    // The walk itself uses the enlarged box, so the list also covers small later moves. With half
    // extent 1 and enlargement 1.1, the cached span is -1.1 to 1.1; a next box centred at 0.05
    // spans -0.95 to 1.05 and reuses the list.
    m_extents.scaleInPlace(cache.enlargement);
    cache.enlargedCentre = m_centre;
    cache.enlargedExtents = m_extents;
    return false;
}

bool AabbTreeCollider::touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    countPrimitiveTest();
    return overlapTriangleBox(q0, q1, q2, m_centre, m_extents);
}

bool AabbTreeCollider::collideTree(AabbTouchCache& cache, const AabbQueryBox& box, const BoxTreeNode* root) {
    checkTreeQuerySettings("axis-aligned box");
    if (root == nullptr) {
        return false;
    }
    if (setupQuery(cache, box)) {
        // No walk was needed either because the cache answered or because it has no list; only the
        // first counts as success.
        return m_results != nullptr;
    }
    walkBoundingTree(*this, root);
    return true;
}

bool AabbMeshCollider::collide(AabbTouchCache& cache, const AabbQueryBox& box,
                               const MeshCollisionModel* model) {
    uint32_t callerFlags = 0;
    if (!beginMeshQuery(model, callerFlags)) {
        return false;
    }
    if (setupQuery(cache, box)) {
        return m_results != nullptr;
    }
    runMeshQueryPasses(*this, *model, callerFlags, m_touchedLeaves);
    return true;
}

} // namespace vireo::physicssdk
