#pragma once
// The contact-generation workspace of one thread context, and the per-thread narrow-phase context of a
// scene's query threads: one mesh collider of each query shape with its touch cache (every cache reporting
// into the one touched-triangle list), the visit stamps, a second result list with touch caches of its own,
// two second word buffers sized together, the scratch lists of the convex and mesh kernels, a word buffer
// that only grows, a block of bookkeeping words and a scratch byte buffer, one set per thread so that
// contact generation takes no lock.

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
// The enlargement coefficient every touch cache of a workspace starts with: the volume of a query is not
// grown for the next query's cache test until a caller asks for it.
inline constexpr float kDefaultEnlargement = 1.0f;

// A second mesh query's state: its own result list and one touch cache of each volume kind reporting into
// it, for a query that runs while the workspace's touched-triangle list is still in use, and two further
// word lists.
struct SecondaryMeshQuery {
    GrowableArray resultList;
    SphereTouchCache sphereCache;
    AabbTouchCache aabbCache;
    BoxTouchCache boxCache;
    CapsuleTouchCache capsuleCache;
    GrowableArray firstList;
    GrowableArray secondList;
};

class ContactWorkspace {
public:
    // owner: the object that made the workspace (its thread context or its context pool).
    explicit ContactWorkspace(void* owner = nullptr);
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

    // When the second capacity is below count, both second word buffers are dropped for new ones of
    // (count + 256) rounded down to a multiple of 256 words (their old words are not kept); a count whose
    // rounding passes 32 bits, or a failed allocation, leaves the buffers as they were. Always: the
    // secondary query's result list is laid over the second result buffer with the second capacity (and
    // empty), its caches pointing at it. The edge-direction lists keep their own storage: the convex tests
    // fill both at once, so one shared buffer would make the second overwrite the first.
    void reserveSecondBuffers(uint32_t count);
    uint32_t secondCapacity() const { return m_secondCapacity; }
    uint32_t* secondWords() { return m_secondWords; }
    uint32_t* secondResultWords() { return m_secondResultWords; }

    // The object that made the workspace, and a word that stays 0.
    void* owner;
    uint32_t reservedWord = 0;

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
    PlanesMeshCollider planesCollider;
    // The touch caches of the sphere, capsule, axis-aligned box and plane-set queries; each reports into
    // the touched-triangle list.
    SphereTouchCache sphereCache;
    CapsuleTouchCache capsuleCache;
    AabbTouchCache aabbCache;
    PlanesTouchCache planesCache;
    // Lists a caller may fill for the length of one query: pointers, and three word lists.
    PointerArray extraList;
    GrowableArray scratchRecords[2];
    GrowableArray scratchList;
    SecondaryMeshQuery secondaryQuery;
    uint32_t bookkeeping[kWorkspaceBookkeepingWords];

private:
    void workspaceGrowSecondBuffers(uint32_t count);

    uint32_t* m_visitStamps = nullptr;
    uint32_t m_visitCapacity = 0;
    uint32_t m_visitStamp = 0;
    uint32_t m_secondCapacity = 0;
    uint32_t* m_secondWords = nullptr;
    uint32_t* m_secondResultWords = nullptr;
    uint32_t* m_words = nullptr;
    uint32_t m_wordCapacity = 0;
    uint32_t m_wordCount = 0;
    WorkspaceScratch m_scratch;
};

} // namespace vireo::physicssdk
