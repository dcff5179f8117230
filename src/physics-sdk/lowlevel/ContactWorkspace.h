#pragma once
// The contact-generation workspace of one thread context: the four mesh colliders the contact functions
// use, a word buffer that only grows, a block of bookkeeping words and a scratch byte buffer, one set per
// thread so that contact generation takes no lock.

#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/lowlevel/ObjectPool.h"

#include <cstdint>

namespace vireo::physicssdk {

// The scratch byte buffer of a workspace.
struct WorkspaceScratch {
    uint32_t capacity;
    uint32_t used;
    int32_t marker;
    uint8_t* buffer;
    uint32_t zero;
};

inline constexpr int32_t kWorkspaceScratchNoMarker = -1;
inline constexpr uint32_t kWorkspaceScratchBytes = 65536;

// Capacity 0, used 0, marker -1, no buffer and a zero word.
void constructWorkspaceHelper(WorkspaceScratch& record);
// Frees the old buffer when there is one and allocates a new one of the count (capacity = count,
// used = 0); true.
bool reserveWorkspaceHelper(WorkspaceScratch& record, uint32_t byteCount);

// One planar polygon of a mesh batch: a run of triangles with one polygon id in the batch's polygon-sorted
// list, its plane from the run's first triangle.
struct MeshPolygonRun {
    uint32_t first;
    uint32_t count;
    Vector3 worldNormal;
    Vector3 localNormal;
    float distance;
};

inline constexpr uint32_t kWorkspaceWordGranule = 256;
inline constexpr uint32_t kWorkspaceBookkeepingWords = 8;

class ContactWorkspace {
public:
    ContactWorkspace();
    ~ContactWorkspace();
    ContactWorkspace(const ContactWorkspace&) = delete;
    ContactWorkspace& operator=(const ContactWorkspace&) = delete;

    // When the count exceeds the capacity: the capacity becomes the next multiple of 256 above the count,
    // the old words are dropped (not copied) for new zeroed ones, and the word count is the capacity.
    void reserveWords(uint32_t minimumCount);

    uint32_t wordCapacity() const { return m_wordCapacity; }
    uint32_t wordCount() const { return m_wordCount; }
    uint32_t* words() { return m_words; }
    const WorkspaceScratch& scratch() const { return m_scratch; }
    WorkspaceScratch& scratch() { return m_scratch; }

    // The visit stamps of the mesh kernels: an entry equals the current stamp exactly when it was marked
    // since the last nextVisitStamp. nextVisitStamp answers the next stamp; when the stamp before it was
    // the largest (the counter wraps), every entry is cleared and the stamp becomes the capacity.
    uint32_t nextVisitStamp();
    // When the capacity is below count, the array becomes (count + 256) rounded down to a multiple of 256
    // zeroed entries and the stamp the new capacity; otherwise nothing. Only the stamps change: the
    // touched-triangle list (array) keeps its own storage and contents.
    void reserveVisitStamps(uint32_t count);
    uint32_t visitCapacity() const { return m_visitCapacity; }
    uint32_t* visitStamps() { return m_visitStamps; }
    uint32_t currentVisitStamp() const { return m_visitStamp; }

    // The touched-triangle list of the mesh queries; meshTouchCache reports into it.
    GrowableArray array;
    BoxMeshCollider boxCollider;
    BoxTouchCache meshTouchCache;
    // The edge directions the convex separating-axis tests cross.
    LowLevelArray<Vector3> edgeDirectionsA;
    LowLevelArray<Vector3> edgeDirectionsB;
    // The convex-mesh kernel's per-call lists, kept by the thread so that a call's scratch never sits on
    // the stack however many triangles the query touches: the triangles sorted by group, the sort's
    // scratch, and the batch's triangles sorted by polygon.
    LowLevelArray<uint32_t> sortedTriangles;
    LowLevelArray<uint32_t> sortScratch;
    LowLevelArray<uint32_t> batchTriangles;
    LowLevelArray<MeshPolygonRun> polygonRuns;
    LowLevelArray<uint32_t> cacheEntries;
    SphereMeshCollider sphereCollider;
    CapsuleMeshCollider capsuleCollider;
    AabbMeshCollider aabbCollider;
    uint32_t bookkeeping[kWorkspaceBookkeepingWords];

private:
    uint32_t* m_visitStamps = nullptr;
    uint32_t m_visitCapacity = 0;
    uint32_t m_visitStamp = 0;
    uint32_t* m_words = nullptr;
    uint32_t m_wordCapacity = 0;
    uint32_t m_wordCount = 0;
    WorkspaceScratch m_scratch;
};

} // namespace vireo::physicssdk
