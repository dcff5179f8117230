/*
 * Holds the steps that shape queries share: binding the result list and the model, appending
 * results in bulk, and the rigid matrix helpers that bring a shape into model space. A mesh query
 * calls beginMeshQuery first and beginQuery during its setup; the walks then append to the list
 * bound there.
 */
#include "physics-sdk/collision/VolumeCollider.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"

#include <cstring>

namespace vireo::physicssdk {

void VolumeCollider::appendResults(const uint32_t* indices, uint32_t count) {
    m_flags |= kQueryContact;
    GrowableArray& list = *m_results;
    // Written as a subtraction so that adding the counts cannot overflow. With capacity 8 and 6
    // used, 3 more exceed the 2 free places and the list grows. If growth fails, the whole batch
    // is dropped, but the contact flag stays set.
    if (count > list.capacity - list.count && !list.reserveMore(count)) {
        return;
    }
    std::memcpy(list.data + list.count, indices, sizeof(uint32_t) * count);
    list.count += count;
}

bool VolumeCollider::beginQuery(GrowableArray* cacheList) {
    resetQuery();
    // Assigned before the check, so a missing list also replaces the previous query's pointer; the
    // sphere queries return false on that null.
    m_results = cacheList;
    if (cacheList == nullptr) {
        reportInvalidOperation("collider: the touch cache has no result list", __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool VolumeCollider::beginMeshQuery(const MeshCollisionModel* model, uint32_t& callerFlags) {
    callerFlags = m_flags;
    m_flags = (m_flags & ~kQueryFirstContact) | kQueryNoPrimitiveTests;
    m_model = model;
    if (model == nullptr) {
        return false;
    }
    m_mesh = model->mesh();
    return m_mesh != nullptr;
}

void VolumeCollider::checkTreeQuerySettings(const char* shapeName) const {
    // Compared with both bits together, since either setting alone is allowed.
    if ((m_flags & (kQueryFirstContact | kQueryTemporalCoherence)) ==
        (kQueryFirstContact | kQueryTemporalCoherence)) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "%s tree query: first contact and temporal coherence together", shapeName);
    }
}

ColumnMatrix4x4& multiplyRigid4x4(const ColumnMatrix4x4& a, const ColumnMatrix4x4& b, ColumnMatrix4x4& out) {
    // Built in a local array because writing straight to out would overwrite elements of an
    // operand still to be read.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r[4 * c + row] = a.e[row] * b.e[4 * c] + a.e[4 + row] * b.e[4 * c + 1] +
                             a.e[8 + row] * b.e[4 * c + 2] + a.e[12 + row] * b.e[4 * c + 3];
        }
    }
    std::memcpy(out.e, r, sizeof(r));
    return out;
}

ColumnMatrix4x4& toMatrix4x4(const Matrix3x3& m, ColumnMatrix4x4& out) {
    for (int row = 0; row < 3; ++row) {
        out.e[4 * row] = m.m[3 * row];
        out.e[4 * row + 1] = m.m[3 * row + 1];
        out.e[4 * row + 2] = m.m[3 * row + 2];
        out.e[4 * row + 3] = 0.0f;
    }
    out.e[12] = out.e[13] = out.e[14] = 0.0f;
    out.e[15] = 1.0f;
    return out;
}

Vector3 pointIntoModelSpace(const Vector3& point, const ColumnMatrix4x4* shapeToWorld,
                            const ColumnMatrix4x4* modelToWorld) {
    Vector3 p = point;
    if (shapeToWorld != nullptr) {
        shapeToWorld->transformPointInPlace(p);
    }
    if (modelToWorld != nullptr) {
        const float* e = modelToWorld->e;
        // The inverse of a rigid transform: subtract the translation, then take dot products with
        // the columns, which is the transposed rotation. For a model at (5, 0, 0) turned 90
        // degrees about z, the first column is (0, 1, 0), and world point (5, 2, 0) gives d = (0,
        // 2, 0) and the result (2, 0, 0). With scale in the matrix this would not be the inverse.
        const Vector3 d{p.x - e[12], p.y - e[13], p.z - e[14]};
        p.set(e[0] * d.x + e[1] * d.y + e[2] * d.z, e[4] * d.x + e[5] * d.y + e[6] * d.z,
              e[8] * d.x + e[9] * d.y + e[10] * d.z);
    }
    return p;
}

} // namespace vireo::physicssdk
