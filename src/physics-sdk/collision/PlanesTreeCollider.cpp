#include "physics-sdk/collision/PlanesTreeCollider.h"

#include "physics-sdk/collision/CollisionTreeWalks.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/CompactBoxTree.h"

#include <cmath>

namespace vireo::physicssdk {

PlanesTreeCollider::~PlanesTreeCollider() {
    releasePlanes();
}

void PlanesTreeCollider::releasePlanes() {
    freeCountedBlock(m_planes);
    m_planes = nullptr;
}

bool PlanesTreeCollider::setupQuery(PlanesTouchCache& cache, const Plane* planes, uint32_t planeCount,
                                    const ColumnMatrix4x4* modelToWorld) {
    resetQuery();
    if (m_planeCount < planeCount) {
        releasePlanes();
        m_planes = static_cast<Plane*>(allocateCountedBlock(planeCount, sizeof(Plane), kPlaneStorageFlags));
        if (m_planes == nullptr) {
            m_planeCount = 0;
            m_results = cache.resultList;
            if (m_results != nullptr) {
                m_results->clear();
            }
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "planes collider: no storage for %u planes", planeCount);
            return true;
        }
    }
    m_planeCount = planeCount;
    for (uint32_t i = 0; i < planeCount; ++i) {
        if (modelToWorld == nullptr) {
            m_planes[i] = planes[i];
            continue;
        }
        const float* e = modelToWorld->e;
        const Vector3& n = planes[i].normal;
        m_planes[i].normal.set(e[0] * n.x + e[1] * n.y + e[2] * n.z, e[4] * n.x + e[5] * n.y + e[6] * n.z,
                               e[8] * n.x + e[9] * n.y + e[10] * n.z);
        m_planes[i].d = planes[i].d + (n.x * e[12] + n.y * e[13] + n.z * e[14]);
    }
    m_results = cache.resultList;
    if (m_results == nullptr) {
        reportInvalidOperation("planes collider: the touch cache has no result list", __FILE__, __LINE__);
        return true;
    }
    m_results->clear();
    return false;
}

bool PlanesTreeCollider::touchesNode(const Vector3& c, const Vector3& h) const {
    const uint32_t mask = activeMask();
    for (uint32_t i = 0; (mask >> i) != 0; ++i) {
        const Plane& p = m_planes[i];
        const float reach =
            std::fabs(p.normal.x) * h.x + std::fabs(p.normal.y) * h.y + std::fabs(p.normal.z) * h.z;
        if (p.normal.dot(c) + p.d > reach) {
            return false;
        }
    }
    return true;
}

bool PlanesTreeCollider::touchesTriangle(const Vector3& q0, const Vector3& q1, const Vector3& q2) {
    countPrimitiveTest();
    const uint32_t mask = activeMask();
    for (uint32_t i = 0; (mask >> i) != 0; ++i) {
        const Plane& p = m_planes[i];
        if (p.distanceTo(q0) > 0.0f && p.distanceTo(q1) > 0.0f && p.distanceTo(q2) > 0.0f) {
            return false;
        }
    }
    return true;
}

PlanesMeshCollider::~PlanesMeshCollider() {
    m_touchedLeaves.reset();
    releasePlanes();
}

bool PlanesMeshCollider::collide(PlanesTouchCache& cache, const Plane* planes, uint32_t planeCount,
                                 const MeshCollisionModel* model, const ColumnMatrix4x4* modelToWorld) {
    uint32_t callerFlags = 0;
    if (!beginMeshQuery(model, callerFlags)) {
        return false;
    }
    if (setupQuery(cache, planes, planeCount, modelToWorld)) {
        return false;
    }
    runMeshQueryPasses(*this, *model, callerFlags, m_touchedLeaves);
    return true;
}

} // namespace vireo::physicssdk
