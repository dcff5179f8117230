/*
 * Both sphere queries prepare through setupQuery and then hand themselves to a walk that calls
 * back into the node and triangle tests. setupQuery answers true when no walk is needed, either
 * because the cached list still stands or because the cache has no list, and the callers tell the
 * two apart by m_results. The centre and the two radius fields are set there and read by the
 * tests, so it has to run before any of them.
 */
#include "physics-sdk/collision/SphereTreeCollider.h"

#include "physics-sdk/collision/CollisionTreeWalks.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include <cmath>

namespace vireo::physicssdk {

bool SphereTreeCollider::setupQuery(SphereTouchCache& cache, const Sphere& sphere,
                                    const ColumnMatrix4x4* sphereToWorld,
                                    const ColumnMatrix4x4* modelToWorld) {
    const bool listed = beginQuery(cache.resultList);
    m_radius = sphere.radius;
    m_radiusSquared = sphere.radius * sphere.radius;
    // Only the centre changes space; the radius is used as given, so a matrix with scale would
    // make the tests wrong.
    m_centre = pointIntoModelSpace(sphere.centre, sphereToWorld, modelToWorld);
    if (!listed) {
        return true;
    }
    if (!usesTouchCache()) {
        m_results->clear();
        return false;
    }
    if (cache.model == m_model) {
        // The new sphere lies inside the cached one when its centre moved less than the difference
        // of the radii. With 9 cached and a new radius of 2, room is 3 - 2 = 1, so a move of 0.5
        // passes (1 > 0.25). The sign is checked first because squaring would let a larger sphere
        // through.
        const float room = std::sqrt(cache.enlargedRadiusSquared) - m_radius;
        if (room >= 0.0f && room * room > m_centre.distanceSquared(cache.enlargedCentre)) {
            takeCachedResults();
            return true;
        }
    }
    cache.model = m_model;
    m_results->clear();
    // The walk runs with the enlarged sphere, so the list may hold more than the given sphere
    // touches; that surplus lets later queries reuse it. An enlargement of 4 turns radius 2 into
    // squared radius 16, radius 4.
    m_radiusSquared = cache.enlargement * m_radiusSquared;
    m_radius = std::sqrt(m_radiusSquared);
    cache.enlargedCentre = m_centre;
    cache.enlargedRadiusSquared = m_radiusSquared;
    return false;
}

bool SphereTreeCollider::touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    countPrimitiveTest();
    if (m_centre.distanceSquared(q2) <= m_radiusSquared || m_centre.distanceSquared(q1) <= m_radiusSquared ||
        m_centre.distanceSquared(q0) <= m_radiusSquared) {
        return true;
    }
    // The foundation's routine takes its edges as (c - a, b - a): corners q0, q2, q1 give q1 - q0, q2 - q0.
    const float distance = distancePointTriangleSquared(m_centre, q0, q2, q1, nullptr, nullptr);
    return m_radiusSquared > std::fabs(distance);
}

bool SphereTreeCollider::touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    if ((m_flags & kQueryBoundsPrimitiveTests) == 0) {
        return touchesTriangle(q0, q1, q2);
    }
    const Vector3 cube{m_radius, m_radius, m_radius};
    return overlapTriangleBox(q0, q1, q2, m_centre, cube);
}

bool SphereTreeCollider::collideTree(SphereTouchCache& cache, const Sphere& sphere, const BoxTreeNode* root) {
    checkTreeQuerySettings("sphere");
    if (root == nullptr) {
        return false;
    }
    if (setupQuery(cache, sphere, nullptr, nullptr)) {
        return m_results != nullptr;
    }
    walkBoundingTree(*this, root);
    return true;
}

bool SphereMeshCollider::collide(SphereTouchCache& cache, const Sphere& sphere,
                                 const MeshCollisionModel* model, const ColumnMatrix4x4* sphereToWorld,
                                 const ColumnMatrix4x4* modelToWorld) {
    uint32_t callerFlags = 0;
    // Has to come before setupQuery, which compares the cache's model with the m_model bound here.
    if (!beginMeshQuery(model, callerFlags)) {
        return false;
    }
    if (setupQuery(cache, sphere, sphereToWorld, modelToWorld)) {
        return m_results != nullptr;
    }
    runMeshQueryPasses(*this, *model, callerFlags, m_touchedLeaves);
    return true;
}

} // namespace vireo::physicssdk
