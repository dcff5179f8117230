#pragma once
// Interaction objects: the record kept for a pair of elements (two shapes, or a shape and a volume) whose
// bounds overlap, in a class tree by what the pair does - contacts found by the SDK's own pair functions
// (ContactInteraction), contacts found by the low level (NoContactInteraction), a trigger pair, a pair
// filtered out, or a shape inside a referenced volume. Each interaction carries a link that lists it with
// both elements (and with their actors) and remembers its slot in each element's list, a dirty-bit word
// with its queueing in the manager's refilter list, and its flag word.
//
// The elements and actors are the records the interaction manager keeps for the body core's shapes,
// volumes and actors (InteractionElement, InteractionActor); the body core fills them and keeps them
// current. Interactions are made and destroyed only by the InteractionManager, in its pools.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/objects/BodyCoreAccess.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"

#include <cstdint>

namespace vireo::physicssdk::api {

class InteractionManager;
class ActorPairRecord;
struct NarrowPhaseContext;

// Interaction kinds, stored in the link.
inline constexpr uint32_t kInteractionContact = 0;   // contacts from the SDK's pair functions
inline constexpr uint32_t kInteractionNoContact = 1; // contacts found by the low level
inline constexpr uint32_t kInteractionVolume = 2;    // a shape inside a referenced (type-3) volume
inline constexpr uint32_t kInteractionTrigger = 3;
inline constexpr uint32_t kInteractionFiltered = 5;
// Kind of the pending record that stands for a pair not yet created.
inline constexpr uint32_t kPendingPairCreation = 7;

// interactionFlags bits.
inline constexpr uint16_t kInteractionFlagPair = 0x1;          // set at construction of element interactions
inline constexpr uint16_t kInteractionFlagListenerActor = 0x2; // an actor of the pair has kActorFlagListener
inline constexpr uint16_t kInteractionFlagSuppressed = 0x4;    // suppressed by the pair-creation listener
inline constexpr uint16_t kInteractionFlagPending = 0x8;       // waiting for the listener's answer
inline constexpr uint16_t kInteractionFlagQueued = 0x10;       // in the manager's refilter list
// dirtyBits of a new interaction.
inline constexpr uint16_t kInteractionAllDirty = 0xFFFF;

// pairFlags bits.
inline constexpr uint32_t kPairFlagTouching = 0x20; // touching in the current step
inline constexpr uint32_t kPairFlagReportContacts = 0x40;
inline constexpr uint32_t kPairFlagReportForces = 0x80;
inline constexpr uint32_t kPairFlagReportPoints = 0x100;
inline constexpr uint32_t kPairFlagReportPointForces = 0x200;
inline constexpr uint32_t kPairFlagsReporting = 0x40 | 0x80 | 0x100;
// ContactInteraction::reportFlags bit: the pair touched at the last end of touch.
inline constexpr uint8_t kContactReportTouchedBefore = 0x1;

// Volume types of an element (broad-phase volumes).
inline constexpr uint32_t kVolumeShape = 0;
inline constexpr uint32_t kVolumeLinked = 2;     // volumes whose overlaps are link records
inline constexpr uint32_t kVolumeReferenced = 3; // a shape's volume that makes volume interactions
// Sub-type of a linked volume whose shape links go to the scene's own volume interface.
inline constexpr uint32_t kLinkedVolumeScene = 2;
// Shape kinds the manager looks at.
inline constexpr uint32_t kInteractionShapeWheel = 4;
inline constexpr uint32_t kInteractionShapeTriangleMesh = 6;
// Actor flag: the pair-creation listener decides the actor's pairs.
inline constexpr uint32_t kActorFlagListener = 0x40;
// Element flag word bit: the element waits for the listener's answer.
inline constexpr uint32_t kElementFlagPending = 0x80;

// The manager's record of a body core actor: its id, flags, whether it is released, and the interactions
// of its shapes (every interaction is listed with the actors of both its elements).
struct InteractionActor {
    void* core = nullptr;
    uint32_t id = 0xFFFFFFFFu;
    uint32_t actorFlags = 0;
    uint8_t released = 0;
    PointerArray interactions; // ElementInteraction*
};

// The manager's record of a broad-phase volume: a shape (volume type 0) or one of the two other volume
// types. The body core keeps kind, trigger bits, flags, body state and the geometry stamp current.
struct InteractionElement {
    void* core = nullptr;
    void* entry = nullptr; // the element's broad-phase entry
    InteractionActor* actor = nullptr;
    uint32_t id = 0xFFFFFFFFu;
    uint32_t volumeType = kVolumeShape;
    uint32_t volumeSubType = 0; // linked volumes
    uint32_t shapeKind = 0;
    uint32_t triggerBits = 0;
    uint32_t flagWord = 0;
    uint32_t ownerState = 0; // non-zero: the owner is not ready for new pairs
    uint32_t geometryStamp = 0;
    uint8_t hasBody = 0;
    uint8_t awake = 1;
    uint8_t released = 0;
    uint8_t hasSubParts = 0;                   // a triangle mesh with sub-part records
    InteractionElement* volumeOwner = nullptr; // referenced volumes: the shape whose volume it is
    uint32_t volumeReferences = 0;
    // What the body core's filter read of the element when it was last looked at (the body core's own
    // words; a change queues the element's interactions for re-filtering).
    uint32_t filterWords[10] = {};
    PointerArray interactions; // ElementInteraction*
    PointerArray links;        // linked volumes and shapes: VolumeLink*
};

class Interaction {
public:
    // dirtyBits 0xFFFF; interactionFlags kInteractionFlagPair when asked.
    Interaction(InteractionManager* owner, bool pairInteraction);
    virtual ~Interaction();
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    // The interaction's own activity; activate and deactivate follow its registration.
    virtual bool isActive() const { return false; }
    virtual void activate() {}
    virtual void deactivate() {}
    // Re-reads the settings the pair's filtering depends on (the body core's part; nothing here).
    virtual void reevaluate() {}

    void setFlags(uint16_t bits) { interactionFlags = static_cast<uint16_t>(interactionFlags | bits); }
    void clearFlags(uint16_t bits) { interactionFlags = static_cast<uint16_t>(interactionFlags & ~bits); }
    bool hasAllFlags(uint16_t bits) const { return (interactionFlags & bits) == bits; }
    uint16_t getDirtyBits() const { return dirtyBits; }
    bool isPairInteraction() const { return (interactionFlags & kInteractionFlagPair) != 0; }
    // dirtyBits |= bits; queued once in the manager's refilter list.
    void markDirty(uint16_t bits);
    // Leaves the refilter list when queued.
    void unqueue();
    // unqueue, no dirty bits; 0.
    uint32_t clearDirty();
    // clearDirty; when the bits were pair, listener and queued, the listener flag follows the actors.
    void refreshActorFlag();

    InteractionManager* manager;
    uint16_t dirtyBits = kInteractionAllDirty;
    uint16_t interactionFlags;
};

inline bool hasAllBits(uint32_t value, uint32_t bits) {
    return (value & bits) == bits;
}

class ElementInteraction;

// The link of an element interaction with its two elements: kind, registration state, the elements and
// the interaction's slot in each element's list (-1 until listed).
class ElementPairLink {
public:
    ElementPairLink(ElementInteraction* owner, InteractionElement* a, InteractionElement* b,
                    uint32_t linkKind);

    void setSlot(const InteractionElement* element, uint16_t index);
    uint16_t getSlot(const InteractionElement* element) const;
    // Lists the interaction with both elements and their actors, then activates it when it is active.
    void registerWithElements();
    // Leaves both elements' and actors' lists, then deactivates it when it is active.
    void unregisterFromElements();
    // For A, then B: the element's last interaction moves into this slot; the slot becomes -1; then the
    // actors' lists are left.
    void detach();

    ElementInteraction* interaction;
    uint32_t kind;
    uint8_t registered = 0;
    InteractionElement* elementA;
    InteractionElement* elementB;
    uint16_t slotInA = 0xFFFF;
    uint16_t slotInB = 0xFFFF;
};

class ElementInteraction : public Interaction {
public:
    ElementInteraction(InteractionManager* owner, InteractionElement* a, InteractionElement* b,
                       uint32_t kind);
    ~ElementInteraction() override;
    uint32_t kind() const { return link.kind; }
    InteractionElement* elementA() const { return link.elementA; }
    InteractionElement* elementB() const { return link.elementB; }
    bool joins(const InteractionElement* a, const InteractionElement* b) const {
        return (link.elementA == a && link.elementB == b) || (link.elementA == b && link.elementB == a);
    }
    bool joinsActors(const InteractionActor* a, const InteractionActor* b) const;

    ElementPairLink link;
    // The interaction's place in the manager's list of its kind.
    uint32_t kindListIndex = 0xFFFFFFFFu;
};

class ShapeInteraction : public ElementInteraction {
public:
    using ElementInteraction::ElementInteraction;
};

// An interaction of two shapes whose contacts are found (by the SDK or by the low level) and reported
// through the pair record of their actors.
class CollisionInteraction : public ShapeInteraction {
public:
    CollisionInteraction(InteractionManager* owner, InteractionElement* a, InteractionElement* b,
                         ActorPairRecord* record, uint32_t kind);
    ~CollisionInteraction() override;

    bool isActive() const override { return reportsContacts(); }
    void activate() override;
    void deactivate() override;

    bool hasPairFlag(uint32_t bits) const { return (pairFlags & bits) != 0; }
    void setPairFlags(uint32_t bits) { pairFlags |= bits; }
    void clearPairFlags(uint32_t bits) { pairFlags &= ~bits; }
    bool isTouching() const { return hasPairFlag(kPairFlagTouching); }
    bool reportsContacts() const { return hasPairFlag(kPairFlagsReporting); }
    // Sets or clears the touching bit, keeping the pair record's count of touching interactions.
    void setTouching(bool touching);
    // Whether the pair touched at some point since it was made.
    bool hadContacts() const { return touchedOnce != 0; }
    // Touching, asking for forces or points, and its points not yet in the pair's report for this step.
    bool hasFreshReportData() const;
    // Brings the pair's report up to this step (a report of an earlier step starts over) and appends this
    // interaction's contact points.
    void updateReport();
    // Runs activate, frees the contact buffer and clears the pointer.
    void releaseContactBuffer();

    uint32_t pairFlags = 0;
    uint32_t managerIndex = 0xFFFFFFFFu;
    ActorPairRecord* pairRecord;
    GrowableArray* contactBuffer = nullptr;
    uint8_t touchedOnce = 0;
    // The last answer of the body core's overlap test of the two shapes and their placement stamps then;
    // while both stamps stay the same, the test would answer the same.
    uint8_t overlapKnown = 0;
    uint8_t overlapFound = 0;
    uint32_t overlapStamps[2] = {0, 0};
    // The step whose report holds this interaction's points.
    uint32_t reportStamp = 0xFFFFFFFFu;
};

// Contact words of one point in a contact buffer: position (3 floats), normal (3 floats), separation.
inline constexpr uint32_t kContactPointWords = 7;

class ContactInteraction final : public CollisionInteraction {
public:
    // The collision base with kind 0; the contact buffer an empty array, a second empty array, no report
    // flags and the byte 0xFF.
    ContactInteraction(InteractionManager* owner, InteractionElement* a, InteractionElement* b,
                       ActorPairRecord* record);
    ~ContactInteraction() override;

    void setReportFlags(uint8_t bits, bool on);
    bool hasReportFlag(uint8_t bits) const { return (reportFlags & bits) != 0; }
    // The touched-before report bit takes the touching bit, touching clears, the step's points go, the
    // manager hears of it.
    void endTouch();
    // Ends the touch, then hands the pair to the lost-pair handler when the pair-kind rule still gives
    // kind 0.
    void onPairLost(NarrowPhaseContext& context);
    // Appends one contact point of the step (the pair functions call it).
    void addContactPoint(const float (&position)[3], const float (&normal)[3], float separation);
    uint32_t stepPointCount() const { return stepPoints.count / kContactPointWords; }

    GrowableArray points;     // the contact buffer's storage
    GrowableArray stepPoints; // the second array: the points of the current step
    uint8_t reportFlags = 0;
    uint8_t lastPatch = 0xFF;
};

class NoContactInteraction final : public CollisionInteraction {
public:
    NoContactInteraction(InteractionManager* owner, InteractionElement* a, InteractionElement* b,
                         ActorPairRecord* record);
    // Touching: the first shape's geometry stamp differs from stampIfFlagged; not touching: it equals
    // stampIfNotFlagged.
    bool needsRefresh() const;

    int32_t stampIfFlagged = -1;
    int32_t stampIfNotFlagged = -1;
    uint32_t refreshWord = 0;
    // The host's filter answer for the pair and the filter stamp it was given under (0: none kept).
    uint64_t filterStamp = 0;
    bool filterAccepted = false;
};

class TriggerInteraction final : public ShapeInteraction {
public:
    TriggerInteraction(InteractionManager* owner, InteractionElement* trigger, InteractionElement* other)
        : ShapeInteraction(owner, trigger, other, kInteractionTrigger) {}
    // What the pair's overlap test keeps from one step to the next.
    OverlapPairCache overlapCache;
};

class FilteredInteraction final : public ElementInteraction {
public:
    FilteredInteraction(InteractionManager* owner, InteractionElement* a, InteractionElement* b)
        : ElementInteraction(owner, a, b, kInteractionFiltered) {}
};

// A shape inside a referenced volume: its first side is the triangle mesh with sub-part records.
class VolumeShapeInteraction final : public CollisionInteraction {
public:
    VolumeShapeInteraction(InteractionManager* owner, InteractionElement* a, InteractionElement* b,
                           ActorPairRecord* record)
        : CollisionInteraction(owner, a, b, record, kInteractionVolume) {}
    uint32_t references = 0;
};

} // namespace vireo::physicssdk::api
