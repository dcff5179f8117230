// The triangle mesh object: construction and release, the accessors and the height mode. The MESH loader
// is in TriangleMeshLoader.cpp.
#include "physics-sdk/foundation/TriangleMesh.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

namespace vireo::physicssdk {

// Holds a triangle mesh's state from construction to release and answers queries about it. A new
// mesh starts with an empty box and a negative mass, so massProperties answers null until a mass
// is set. The array accessors share one set of kind numbers and answer zero or null for an unknown
// kind or a set internalFlag. The destructor ends in releaseCaches, which can also be called
// earlier.
TriangleMesh::TriangleMesh() {
    m_bounds.clearToEmpty();
    m_sphereCentre.setZero();
    m_massBlock.inertia.setIdentity();
    m_massBlock.centreOfMass.setZero();
}

TriangleMesh::~TriangleMesh() {
    releaseCaches();
}

// The block goes back through physicsFree, so the mesh must have been made by sdkNew or otherwise
// come from the SDK allocator.
void TriangleMesh::destroy(TriangleMesh* mesh) {
    if (mesh == nullptr) {
        return;
    }
    sdkDelete(mesh);
}

// Leaves the part caches and the penetration map alone; releaseCaches handles those.
void TriangleMesh::resetMembers() {
    m_data.reset();
    m_bounds.clearToEmpty();
    m_sphereCentre.setZero();
    m_sphereRadius = 0.0f;
    m_tolerance = 0.0f;
    m_heightMode = kHeightModeNone;
    m_heightAxis = 255;
    m_heightLimit = 0.0f;
    m_massBlock.mass = kNoMassMarker;
    m_massBlock.inertia.setIdentity();
    m_massBlock.centreOfMass.setZero();
}

bool TriangleMesh::describe(TriangleMeshDescriptor& out) const {
    out = TriangleMeshDescriptor{};
    out.vertexCount = m_data.vertexCount;
    out.triangleCount = m_data.triangleCount;
    out.pointStride = 12;
    out.triangleStride = 12;
    out.points = m_data.vertices;
    out.triangles = m_data.triangles;
    // Drops the two lowest flag bits and keeps the rest: 7 becomes 4.
    out.flags = m_data.flags & ~3u;
    out.materialIndexStride = 2;
    out.materialIndices = m_data.materialIndices;
    out.heightAxis = m_heightAxis;
    out.heightLimit = m_heightLimit;
    return true;
}

uint32_t TriangleMesh::arrayCount(bool internalFlag, uint32_t kind) const {
    if (internalFlag) {
        return 0;
    }
    if (kind == kMeshArrayTriangles || kind == kMeshArrayFaceRemap) {
        return m_data.triangleCount;
    }
    if (kind == kMeshArrayVertices || kind == kMeshArrayVertexNormals) {
        return m_data.vertexCount;
    }
    return 0;
}

uint32_t TriangleMesh::arrayFormat(bool internalFlag, uint32_t kind) const {
    if (internalFlag) {
        return 0;
    }
    if (kind == kMeshArrayTriangles || kind == kMeshArrayFaceRemap) {
        return kMeshArrayFormatIndices;
    }
    if (kind == kMeshArrayVertices || kind == kMeshArrayVertexNormals) {
        return kMeshArrayFormatFloats;
    }
    return 0;
}

const void* TriangleMesh::arrayBase(bool internalFlag, uint32_t kind) {
    if (internalFlag) {
        return nullptr;
    }
    switch (kind) {
    case kMeshArrayTriangles:
        return m_data.triangles;
    case kMeshArrayVertices:
        return m_data.vertices;
    case kMeshArrayVertexNormals:
        // The normals are built on first request and kept in the mesh data, which is why this
        // accessor is not const.
        if (m_data.vertexNormals == nullptr) {
            m_data.buildVertexNormals();
        }
        return m_data.vertexNormals;
    case kMeshArrayFaceRemap:
        return m_data.faceRemap;
    default:
        return nullptr;
    }
}

uint32_t TriangleMesh::arrayStride(bool internalFlag, uint32_t kind) const {
    if (internalFlag) {
        return 0;
    }
    if (kind == kMeshArrayTriangles || kind == kMeshArrayVertices || kind == kMeshArrayVertexNormals) {
        return 12;
    }
    return kind == kMeshArrayFaceRemap ? 4 : 0;
}

// The part must be below getPageCount, as nothing checks it here. The offset counts bytes: 64
// gives the address 64 bytes past m_partBase.
const void* TriangleMesh::partRange(uint32_t part, uint32_t& countOut) const {
    countOut = m_partRanges[part].count;
    return m_partBase + m_partRanges[part].offset;
}

void TriangleMesh::releaseMeshData() {
    m_data.reset();
    // Tells releaseCaches that the data has already been reset.
    m_dataReleased = 1;
}

// Pointers are nulled once released, so the destructor frees nothing twice after an explicit call.
void TriangleMesh::releaseCaches() {
    physicsFreeIfSet(m_partBounds);
    m_partBounds = nullptr;
    physicsFreeIfSet(m_partRanges);
    m_partRanges = nullptr;
    physicsFreeIfSet(m_partExtra);
    m_partExtra = nullptr;
    m_pageCount = 0;
    m_pageFormat = kMeshPageFormatNone;
    if (m_dataReleased == 0) {
        m_data.reset();
    }
    if (m_penetrationMap != nullptr && m_destroyPenetrationMap != nullptr) {
        m_destroyPenetrationMap(m_penetrationMap);
    }
    m_penetrationMap = nullptr;
    m_destroyPenetrationMap = nullptr;
}

// Needs the bounds, axis and limit set beforehand; an axis other than 255 must name a box
// component. With axis 1 and a box from 0 to 10 on it, limit -5 gives mode 1, limit 20 gives mode
// 9, and limit 5 is reported and turns the height settings off. A limit equal to either bound
// counts as outside.
void TriangleMesh::updateHeightMode() {
    if (m_heightAxis == 255) {
        return;
    }
    const float minimum = *m_bounds.minimum.componentAt(static_cast<int>(m_heightAxis));
    const float maximum = *m_bounds.maximum.componentAt(static_cast<int>(m_heightAxis));
    if (m_heightLimit <= minimum) {
        m_heightMode = m_heightAxis;
    } else if (m_heightLimit >= maximum) {
        m_heightMode = m_heightAxis + kHeightModeAboveBit;
    } else {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, kHeightLimitInsideLine, nullptr,
                           "the height limit lies inside the mesh's bounds; the mesh gets no height axis");
        m_heightAxis = 255;
        m_heightMode = kHeightModeNone;
        m_heightLimit = 0.0f;
    }
}

} // namespace vireo::physicssdk
