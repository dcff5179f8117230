/*
 * Finds the tree leaves or mesh triangles a capsule touches and, with the touch cache in use,
 * keeps the previous list while the capsule stays inside the enlarged one it was gathered for. A
 * query first moves the segment into model space and tries the cache. On a miss it derives the
 * shape values, and the shared walks then call back the node and triangle tests, which read those
 * values from the members.
 */
#include "physics-sdk/collision/CapsuleTreeCollider.h"

#include "physics-sdk/collision/CapsuleBoundingBox.h"
#include "physics-sdk/collision/CollisionTreeWalks.h"
#include "physics-sdk/collision/SegmentDistances.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include <cmath>

namespace vireo::physicssdk {

// Needs the final radius: on a cache miss m_radius has already been enlarged, and m_bounds must
// enclose that larger capsule.
void CapsuleTreeCollider::precomputeShape() {
    m_halfDirection.set((m_second.x - m_first.x) * 0.5f, (m_second.y - m_first.y) * 0.5f,
                        (m_second.z - m_first.z) * 0.5f);
    m_absHalfDirection.set(std::fabs(m_halfDirection.x), std::fabs(m_halfDirection.y),
                           std::fabs(m_halfDirection.z));
    m_midpoint.set((m_first.x + m_second.x) * 0.5f, (m_first.y + m_second.y) * 0.5f,
                   (m_first.z + m_second.z) * 0.5f);
    capsuleBoundingBox(Capsule{Segment{m_first, m_second}, m_radius}, m_bounds);
}

// Returns true when no walk is to follow, either because beginQuery returned false or because the
// cached list answers; the callers then return whether m_results is set. False means the list is
// empty and the shape values are ready for a walk.
bool CapsuleTreeCollider::setupQuery(CapsuleTouchCache& cache, const Capsule& capsule,
                                     const ColumnMatrix4x4* capsuleToWorld,
                                     const ColumnMatrix4x4* modelToWorld) {
    const bool listed = beginQuery(cache.resultList);
    m_radius = capsule.radius;
    m_radiusSquared = capsule.radius * capsule.radius;
    m_first = pointIntoModelSpace(capsule.segment.first, capsuleToWorld, modelToWorld);
    m_second = pointIntoModelSpace(capsule.segment.second, capsuleToWorld, modelToWorld);
    if (!listed) {
        return true;
    }
    if (!usesTouchCache()) {
        m_results->clear();
        precomputeShape();
        return false;
    }
    if (cache.model == m_model) {
        // A capsule is convex, so the new one lies inside the enlarged one if both its ends are
        // within the difference of the radii from the enlarged segment. With radii 1.1 and 1 each
        // end may stray by 0.1. A negative difference is ruled out separately because squaring
        // would hide its sign.
        const float room = std::sqrt(cache.enlargedRadiusSquared) - m_radius;
        const float roomSquared = room * room;
        if (room >= 0.0f &&
            pointSegmentDistanceSquared(cache.enlargedFirst, cache.enlargedSecond, m_first, nullptr) <=
                roomSquared &&
            pointSegmentDistanceSquared(cache.enlargedFirst, cache.enlargedSecond, m_second, nullptr) <=
                roomSquared) {
            takeCachedResults();
            return true;
        }
    }
    cache.model = m_model;
    m_results->clear();
    // Gathering for a larger capsule lets later small moves reuse the list, which may therefore
    // name items the caller's own capsule misses. The factor applies to the squared radius: 1.21
    // turns radius 1 into 1.1.
    m_radiusSquared = cache.enlargement * m_radiusSquared;
    m_radius = std::sqrt(m_radiusSquared);
    cache.enlargedFirst = m_first;
    cache.enlargedSecond = m_second;
    cache.enlargedRadiusSquared = m_radiusSquared;
    precomputeShape();
    return false;
}

// The segment against the node's box grown by the radius: the three box axes, then the three cross axes.
bool CapsuleTreeCollider::touchesNode(const Vector3& n, const Vector3& h) const {
    // Half extents of 1 and radius 0.5 give 1.5. With half direction (2, 0, 0), a midpoint 3 away
    // along x passes (3 <= 3.5) and one 4 away is rejected.
    const float hx = h.x + m_radius, hy = h.y + m_radius, hz = h.z + m_radius;
    const float Dx = m_midpoint.x - n.x, Dy = m_midpoint.y - n.y, Dz = m_midpoint.z - n.z;
    const Vector3& d = m_halfDirection;
    const Vector3& ad = m_absHalfDirection;
    if (std::fabs(Dx) > ad.x + hx || std::fabs(Dy) > ad.y + hy || std::fabs(Dz) > ad.z + hz) {
        return false;
    }
    // For a zero-length segment both sides of the cross-axis tests are zero, so the box axes alone
    // decide.
    if (std::fabs(d.y * Dz - d.z * Dy) > ad.z * hy + ad.y * hz) {
        return false;
    }
    if (std::fabs(d.z * Dx - d.x * Dz) > ad.x * hz + ad.z * hx) {
        return false;
    }
    return !(std::fabs(d.x * Dy - d.y * Dx) > ad.x * hy + ad.y * hx);
}

bool CapsuleTreeCollider::touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    countPrimitiveTest();
    // Because the comparison is strict, a capsule of radius zero touches no triangle, even one its
    // segment crosses.
    return segmentTriangleDistanceSquared(Segment{m_first, m_second}, q0, q1, q2) < m_radiusSquared;
}

bool CapsuleTreeCollider::touchesLeafTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    if ((m_flags & kQueryBoundsPrimitiveTests) == 0) {
        return touchesTriangle(q0, q1, q2);
    }
    // The box axes are the matrix rows, so the result is the corner's coordinates along them, and
    // the box can be tested as axis-aligned at the origin.
    const auto intoBox = [this](const Vector3& q) {
        Vector3 offset, local;
        q.subtractInto(offset, m_bounds.centre);
        return m_bounds.axes.transformInto(offset, local);
    };
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    return overlapTriangleBox(intoBox(q0), intoBox(q1), intoBox(q2), origin, m_bounds.extents);
}

bool CapsuleTreeCollider::collideTree(CapsuleTouchCache& cache, const Capsule& capsule,
                                      const BoxTreeNode* root) {
    checkTreeQuerySettings("capsule");
    if (root == nullptr) {
        return false;
    }
    if (setupQuery(cache, capsule, nullptr, nullptr)) {
        return m_results != nullptr;
    }
    walkBoundingTree(*this, root);
    return true;
}

bool CapsuleMeshCollider::collide(CapsuleTouchCache& cache, const Capsule& capsule,
                                  const MeshCollisionModel* model, const ColumnMatrix4x4* capsuleToWorld,
                                  const ColumnMatrix4x4* modelToWorld) {
    uint32_t callerFlags = 0;
    if (!beginMeshQuery(model, callerFlags)) {
        return false;
    }
    if (setupQuery(cache, capsule, capsuleToWorld, modelToWorld)) {
        return m_results != nullptr;
    }
    // The true returned after this says that the query ran, not that a triangle was touched.
    runMeshQueryPasses(*this, *model, callerFlags, m_touchedLeaves);
    return true;
}

} // namespace vireo::physicssdk
