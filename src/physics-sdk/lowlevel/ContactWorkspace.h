#pragma once
// The contact-generation workspace of one thread context: the four mesh colliders the contact functions
// use, a word buffer that only grows, a block of bookkeeping words and a scratch byte buffer, one set per
// thread so that contact generation takes no lock.

#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/foundation/PhysicsArrays.h"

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

    GrowableArray array;
    BoxMeshCollider boxCollider;
    SphereMeshCollider sphereCollider;
    CapsuleMeshCollider capsuleCollider;
    AabbMeshCollider aabbCollider;
    uint32_t bookkeeping[kWorkspaceBookkeepingWords];

private:
    uint32_t* m_words = nullptr;
    uint32_t m_wordCapacity = 0;
    uint32_t m_wordCount = 0;
    WorkspaceScratch m_scratch;
};

} // namespace vireo::physicssdk
