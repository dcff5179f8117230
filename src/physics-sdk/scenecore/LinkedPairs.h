#pragma once
// Linked pairs: a contact-constraint pair (kind 2) whose second element is a linked shape, a shape whose
// geometry is divided into numbered parts with a low-level object each. The pair keeps per part whether it
// uses the part (linked, bit 1 of its word) and whether the part's object is attached to the pair's
// constraint (attached, bit 2); it attaches parts as they become ready, asks for constraint activity while
// parts are missing, and defers detaches outside the scene's finishing pass to that pass.
//
// The linked shape is the paged triangle mesh: its parts are the mesh's pages (MeshPage), a part's object
// is the page's low-level instance, ready means mapped, and in automatic paging the use counts the pairs
// keep map a page when it comes into use and schedule its unmap when it falls out of use.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/PairInteraction.h"

#include <cstdint>

namespace vireo::physicssdk {

struct MeshPageElement;

// Paging modes of a linked shape: in automatic paging the use counts map and unmap the parts; any other
// mode maps and unmaps them at once on request.
inline constexpr uint32_t kMeshPagingManual = 0;
inline constexpr uint32_t kMeshPagingAutomatic = 2;
// A page's use count: the low 30 bits count the pairs' uses, the next bit is the user's own request.
inline constexpr uint32_t kMeshPageUserRequest = 0x40000000u;
inline constexpr uint32_t kMeshPageUseMask = 0x3FFFFFFFu;

// One part of a linked shape: a page of a paged mesh.
struct MeshPage {
    LowLevelHandle instance = 0;           // the page's low-level instance while mapped
    MeshPageElement* pageObject = nullptr; // its broad-phase element; its pair list gets the linking pairs
    uint32_t useCount = 0;                 // uses and the user request bit
    uint8_t unmapPending = 0;              // to be unmapped at the next deferred pass
    uint8_t mapped = 0;                    // set while instance exists
};

// A shape of numbered parts, as the linked pairs use it.
class LinkedShape {
public:
    LinkedShape() = default;
    virtual ~LinkedShape();
    LinkedShape(const LinkedShape&) = delete;
    LinkedShape& operator=(const LinkedShape&) = delete;

    // Whether the shape is active (its pairs keep their constraint active while parts are missing).
    virtual bool isActive() const { return true; }
    // Clears the part's pending unmap, prepares its geometry and object and marks it mapped.
    virtual void preparePart(uint32_t index);
    // The scene's deferred pass over a listed shape: every pending part not in use again is unmapped (here:
    // marked unmapped), the pending bytes and the shape's listing cleared.
    virtual void processDeferredUnmaps();
    // Parts 0 to n - 1, all zeroed; no parts frees the storage. Storage grows to twice the parts needed.
    // False, the parts as they were, when it cannot be allocated.
    bool resizeParts(uint32_t n);
    void releaseParts();
    uint32_t partCount() const { return count; }
    MeshPage& part(uint32_t index) { return parts[index]; }
    const MeshPage& part(uint32_t index) const { return parts[index]; }

    uint32_t pagingMode = kMeshPagingAutomatic;
    // Set while the shape waits in the list of shapes with deferred unmaps.
    uint8_t unmapScheduled = 0;
    // The list the shape joins when a part falls out of use (the scene's deferred-unmap list).
    PointerArray* deferredUnmaps = nullptr;

private:
    MeshPage* parts = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// A use of part index begins (hold: the user's request bit is set instead of a count): in automatic paging
// a part in use that is not mapped is prepared, and a request that leaves it unmapped is withdrawn again.
void linkedShapeAddRef(LinkedShape& shape, uint32_t index, bool hold);
// A use ends (hold: the request bit is cleared): in automatic paging a part whose count falls to 0 is
// marked for the deferred pass, and the shape joins the deferred-unmap list once.
void linkedShapeRelease(LinkedShape& shape, uint32_t index, bool hold);

inline constexpr uint32_t kLinkQueued = 0x1;
inline constexpr uint32_t kLinkAllAttached = 0x2;
inline constexpr uint32_t kPartLinked = 0x1;
inline constexpr uint32_t kPartAttached = 0x2;

class LinkedPair final : public PairInteraction {
public:
    // The contact-constraint level with kind 2 over the two shapes; the linked shape is the second
    // element. All attached, nothing linked.
    LinkedPair(ShapeCore* shape0, ShapeCore* shape1, ActorPair* pairOfActors, PairManager* owner,
               LinkedShape* linkedShape);
    ~LinkedPair() override;

    bool sizePartFlags();
    void linkPart(uint32_t index);
    void unlinkPart(uint32_t index);
    bool attachPart(uint32_t index);
    bool detachPart(uint32_t index);
    void detachAllParts();
    bool allLinkedPartsReady();
    void finishLinks() { updateLinks(true); }
    void releaseLinks();
    void updateLinks(bool finishing);

    uint32_t partFlag(uint32_t index) const { return index < partFlags.count ? partFlags.data[index] : 0; }

    LinkedShape* linked;
    uint32_t linkFlags = kLinkAllAttached;
    GrowableArray partFlags;
    uint32_t linkedCount = 0;

private:
    void queueForFinishing();
    void attachOrDeferParts(bool finishing, bool detachUnready);
};

} // namespace vireo::physicssdk
