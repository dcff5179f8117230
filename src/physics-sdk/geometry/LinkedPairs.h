#pragma once
// Linked pairs: a contact-constraint pair (kind 2) whose second element is a linked shape, a shape whose
// geometry is divided into numbered parts with a low-level object each. The pair keeps per part whether it
// uses the part (linked, bit 1 of its word) and whether the part's object is attached to the pair's
// constraint (attached, bit 2); it attaches parts as they become ready, asks for constraint activity while
// parts are missing, and defers detaches outside the scene's finishing pass to that pass.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/geometry/PairInteraction.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

class ActorElement;

inline constexpr uint32_t kLinkedShapeRunning = 2;
inline constexpr uint32_t kLinkedPartHold = 0x40000000u;
inline constexpr uint32_t kLinkedPartCountMask = 0x3FFFFFFFu;

struct LinkedPart {
    LowLevelHandle object = 0;
    ActorElement* owner = nullptr; // its pair list gets the pairs that link the part
    uint32_t counter = 0;          // bits 0-29 users, bit 30 hold
    uint8_t queued = 0;
    uint8_t ready = 0;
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
    // Clears the part's queued byte, prepares its geometry and object and marks it ready.
    virtual void preparePart(uint32_t index);
    // Parts 0 to n - 1, all empty; false when they cannot be allocated.
    bool resizeParts(uint32_t n);
    void releaseParts();
    uint32_t partCount() const { return count; }
    LinkedPart& part(uint32_t index) { return parts[index]; }

    uint32_t state = kLinkedShapeRunning;
    uint8_t queued = 0;
    // The owner element's list of shapes to update.
    PointerArray* updateList = nullptr;

private:
    LinkedPart* parts = nullptr;
    uint32_t count = 0;
};

void linkedShapeAddRef(LinkedShape& shape, uint32_t index, bool hold);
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
