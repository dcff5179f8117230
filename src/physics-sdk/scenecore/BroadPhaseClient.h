#pragma once
// The bridge between the scene's shapes and the low-level broad phase: it registers shapes (with their
// world box, or with their low-level geometry so that the low level keeps the box) and free-standing
// bounds handles, lists shapes whose boxes must be pushed in the next step, orders every pair it hands on
// canonically (lower entry address first) and passes new and lost pairs to the pair manager. It also owns
// the broad-phase group ids of the scene's actors.
//
// Each registered entry gets a small id that travels through the low level as the proxy's user word, so a
// reported pair finds its two entries again.
//
// A plane whose normal lies on no axis has a box that reaches nearly everywhere, so the broad phase pairs
// it with almost every proxy. Such pairs are held here and tested apart: a pair goes on only while the
// other proxy's box reaches the plane's solid side (within the proxies' contact margin), and each
// collection tests the held pairs again, so a box that comes down to the plane gains its pair and one that
// leaves it loses it (at the next step, as lost pairs do).

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/IdAllocator.h"

#include <cstdint>

namespace vireo::physicssdk {

class BroadPhase;
class BroadPhaseProxy;
class ShapeCore;
struct ShapeElement;
struct BroadPhasePairReport;

// Shape state bits owned by the client: listed as moved, and the two reasons for being listed.
inline constexpr uint32_t kShapeStateMovedListed = 0x10;
inline constexpr uint32_t kShapeStateMovedDynamic = 0x20;
inline constexpr uint32_t kShapeStateMovedStatic = 0x40;
// The pair buffer never holds fewer records than this.
inline constexpr uint32_t kPairBufferMinimum = 100;
// Bounds handles are pooled in blocks of this many.
inline constexpr uint32_t kBoundsHandlesPerBlock = 32;
// An entry that is not registered.
inline constexpr uint32_t kBroadPhaseNoEntry = 0xFFFFFFFFu;

// What the broad-phase client hands new and lost pairs to (the scene's pair manager). Entries are shape
// elements or bounds handles; the first of a pair has the lower address.
class BroadPhasePairSink {
public:
    virtual void addPair(void* first, void* second) = 0;
    virtual void removePair(void* first, void* second) = 0;
    virtual void finishAdditions() = 0;
    // Every pair of the entry goes.
    virtual void removeEntry(void* entry) = 0;

protected:
    ~BroadPhasePairSink() = default;
};

// What watches the scene's pairs besides its pair manager (the interaction manager of the scene
// interface): every new and lost pair as the broad phase reports it - lost pairs at once, not at the next
// step - and every entry that goes; then, in each step, the point after the pairs were collected (the
// bounds are those of the step's start) and the end of the step (before its stamp advances); and, at the
// start of a step, that the scene's filter tables changed since the last one. The scene core owns its
// observer: it tells it first when the scene core goes, and the observer frees itself.
class ScenePairObserver : public BroadPhasePairSink {
public:
    virtual void onFilteringChanged() = 0;
    virtual void afterPairs() = 0;
    virtual void afterStep() = 0;
    virtual void onSceneDestroyed() = 0;

protected:
    ~ScenePairObserver() = default;
};

// A free-standing box registered with the broad phase (pooled by the client).
struct BoundsHandle {
    void* owner = nullptr;
    MinMaxBox box;
    bool flagged = false;
    BroadPhaseProxy* proxy = nullptr;
    uint32_t entryId = kBroadPhaseNoEntry;
};

class BroadPhaseClient {
public:
    // The four group ids are taken at once. Without a low-level broad phase nothing is registered below,
    // but lists, ids and pairs work the same.
    explicit BroadPhaseClient(BroadPhase* lowLevel = nullptr);
    ~BroadPhaseClient();
    BroadPhaseClient(const BroadPhaseClient&) = delete;
    BroadPhaseClient& operator=(const BroadPhaseClient&) = delete;

    // The low-level broad phase registrations go to from now on (null: none).
    void setLowLevel(BroadPhase* lowLevel) { m_lowLevel = lowLevel; }
    uint32_t allocateGroupId() { return m_groupIds.take(); }
    void releaseGroupId(uint32_t id) { m_groupIds.giveBack(id); }

    // True for every shape when boxBounds is set, for wheels and for shapes of bodies with swept shapes.
    bool usesBoxBounds(const ShapeCore* shape) const;
    // The group a shape registers in: its actor's own group when it has a body or trigger bits, else the
    // default group.
    uint32_t shapeGroup(const ShapeCore* shape) const;
    // Registers the shape: with its world box (and listed as moved) when it uses box bounds, else with its
    // low-level geometry. False, nothing registered, for a shape without geometry or when the low level
    // refuses. A shape registered before is registered again.
    bool addShape(ShapeCore* shape, uint32_t dynamic);
    // The shape's pairs, its registration, its pending addition and its moved listing go.
    void removeShape(ShapeCore* shape);
    // Lists the shape (once) and sets the reason; unmarkMoved clears the reason and unlists the shape when
    // neither reason remains.
    void markMoved(ShapeCore* shape, bool dynamic);
    void unmarkMoved(ShapeCore* shape, bool dynamic);
    // Pushes the listed shapes' boxes; a shape without the dynamic reason leaves the list.
    void pushMovedBounds();
    // Start of a step: the pending shapes are added (last first), the moved boxes pushed and the pairs lost
    // in the last collection removed from the pair manager.
    void beginStep();
    // After the low-level broad phase: new pairs go to the pair manager, lost ones are kept for the next
    // beginStep. False when the pair buffer cannot be sized (nothing is collected then).
    bool collectPairs();
    // Hands a pair fetched from the low level to the pair manager, its entries in canonical order.
    void addReportedPair(const BroadPhasePairReport& record);
    void removeReportedPair(const BroadPhasePairReport& record);

    // An element that is not a shape's own (a mesh page's) registered with its box in the group; false,
    // nothing registered, when no id is left or the low level refuses. removeElement takes its pairs and
    // its registration away (nothing for an element that is not registered); setElementBox moves its box.
    bool addElement(ShapeElement& element, const MinMaxBox& box, uint32_t group);
    void removeElement(ShapeElement& element);
    void setElementBox(ShapeElement& element, const MinMaxBox& box);

    // A pooled handle registered for the box, or null when the pool cannot grow.
    BoundsHandle* createHandle(void* owner, const MinMaxBox& box, bool flagged);
    // The handle's pairs and registration go; it returns to the pool at releasePendingHandles.
    void releaseHandle(BoundsHandle* handle);
    void setHandleBox(BoundsHandle* handle, const MinMaxBox& box);
    void releasePendingHandles();

    // Keeps the buffer when it holds at least count records and (with allowShrink) count is at least a
    // quarter of it; else max (2 count, 100) records, old contents dropped. False when that fails.
    bool ensurePairBuffer(uint32_t count, bool allowShrink);
    uint32_t pairBufferCapacity() const { return m_pairBufferCapacity; }

    // The entry an id names (null when free).
    void* entryOf(uint32_t entryId) const;
    // How many pairs with a tilted plane are held (handed on or not).
    uint32_t heldPlanePairCount() const { return m_planePairs.size() / 3; }

    void* pairManager = nullptr; // the pair manager's own record
    BroadPhasePairSink* pairSink = nullptr;
    ScenePairObserver* pairObserver = nullptr;
    bool boxBounds = false;
    PointerArray movedShapes;
    PointerArray pendingShapes;
    PointerArray releasedHandles;
    uint32_t lostPairCount = 0;
    uint32_t defaultGroup;
    uint32_t handleGroup;
    uint32_t flaggedHandleGroup;
    uint32_t fourthGroup;

private:
    uint32_t takeEntry(void* entry);
    void giveBackEntry(uint32_t entryId);
    BroadPhaseProxy* registerBox(const MinMaxBox& box, uint32_t group, uint32_t entryId);
    void releaseProxy(BroadPhaseProxy*& proxy);
    void pushBounds(ShapeCore* shape);
    BoundsHandle* takeHandle();
    void orderEntries(const BroadPhasePairReport& record, void*& first, void*& second) const;
    void tellEntryRemoved(void* entry, uint32_t entryId);
    void noteProxy(uint32_t entryId, BroadPhaseProxy* proxy);
    // The tilted plane registered for the entry, or null.
    ShapeCore* tiltedPlaneOf(void* entry) const;
    int32_t heldPlanePairOf(uint32_t firstId, uint32_t secondId) const;
    bool holdPlanePair(const BroadPhasePairReport& record);
    bool planeReaches(uint32_t planeId, uint32_t otherId) const;
    void handOnHeldPair(uint32_t index, bool add, bool toSink);
    void retestHeldPairs();
    void finishHeldPairs();

    BroadPhase* m_lowLevel;
    IdAllocator m_groupIds;
    IdAllocator m_entryIds;
    PointerArray m_entries;
    BroadPhasePairReport* m_pairBuffer = nullptr;
    uint32_t m_pairBufferCapacity = 0;
    PointerArray m_handleBlocks;
    PointerArray m_freeHandles;
    // The proxy each entry id registered (null when none), beside m_entries.
    PointerArray m_entryProxies;
    // The registered shapes of the plane kind.
    PointerArray m_planes;
    // Held plane pairs, three words each: the plane's entry id, the other entry's id, the held state.
    PointerArray m_planePairs;
};

} // namespace vireo::physicssdk
