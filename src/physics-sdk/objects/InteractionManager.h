#pragma once
// The interaction manager of a low-level scene. The broad phase reports volumes that start and stop
// overlapping and the body core reports shapes whose filtering changed; the manager turns these into
// interactions of the kind the body core's pair-kind rule gives, changes an interaction's kind when the
// filtering changes, destroys interactions when the pair separates or an element goes, and keeps the
// lists through which the step finds the interactions that matter: those that report contacts, those
// queued for re-filtering, the pairs whose report state changed. After the step it produces the actor
// pair reports and the debugger's contact stream. All interaction memory comes from its pool set.
//
// The manager knows the body core only through InteractionHost (the pair-kind rule, the filters, the
// pair functions, body wakes), the elements and actors through the records of Interaction.h, and takes
// the ids its stored records carry from an InteractionIdSource. Runs on the thread that steps the scene;
// only the live-interaction counter is atomic.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkArray.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/Interaction.h"
#include "physics-sdk/objects/InteractionPools.h"
#include "physics-sdk/objects/PairReports.h"
#include "physics-sdk/simulation/ShapeOverlaps.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo::physicssdk::api {

// Memory tags of the manager, its contexts and its record arrays.
inline constexpr int32_t kPhysicsTagInteractionManager = 153;
inline constexpr int32_t kPhysicsTagInteractionRecords = 154;
// SDK parameter that lets two triggers be tested against each other.
inline constexpr uint32_t kSdkParameterTriggerTriggerPairs = 70;
// Debugger contact records sent at once.
inline constexpr uint32_t kDebuggerContactBatch = 128;
// Report flags of a pair that make the loss of its last touching interaction a report.
inline constexpr uint32_t kPairReportsOnDestroy = kPairEventsRequestable;

// The manager's record arrays: the SDK's array under the record tag.
template <typename Record> using InteractionRecordArray = SdkArray<Record, kPhysicsTagInteractionRecords>;

// A trigger pair found overlapping in the step: the trigger shape, the other shape and a byte per shape
// (the trigger bits each asks for).
struct TriggerEventRecord {
    InteractionElement* trigger;
    InteractionElement* other;
    uint8_t triggerStatus;
    uint8_t otherStatus;
};

// A thread's scratch for a narrow-phase pass: the trigger events it found, its use count and the two
// context settings words; idle contexts are listed in the manager.
struct NarrowPhaseContext {
    NarrowPhaseContext* nextFree = nullptr;
    uint32_t useCount = 0;
    uint32_t settings[2] = {0, 0};
    InteractionRecordArray<TriggerEventRecord> triggerEvents;
    // What the overlap tests of the thread's trigger pairs borrow.
    PairTestScratch pairScratch;
};

// The query record the pair-creation listener answers (low byte of answer not 0: suppress the pair).
struct PendingPairQuery {
    uint32_t firstId;
    uint32_t secondId;
    uint32_t answer;
};
struct PendingPair {
    uint32_t kind; // an interaction kind, or kPendingPairCreation
    ElementInteraction* interaction;
    InteractionElement* first;
    InteractionElement* second;
};
// A pair event told to the debugger: the objects' ids and the event kind.
struct DebuggerPairEvent {
    uint32_t firstId;
    uint32_t secondId;
    uint32_t kind;
};
// A record of the lost-touch list: the bodies of a touching pair that went.
struct LostTouchRecord {
    void* bodyA;
    void* bodyB;
};
// The debugger's contact record (44 bytes): the two objects' ids, point, normal, separation and two words
// left as constructed.
struct DebuggerContactRecord {
    uint32_t firstId = 0;
    uint32_t secondId = 0;
    float point[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float separation = 0.0f;
    uint32_t words[2] = {0, 0};
};
static_assert(sizeof(DebuggerContactRecord) == 44, "the debugger's contact record is 44 bytes");

// Where the debugger's contact stream goes.
class DebuggerContactSink {
public:
    virtual void sendContacts(const DebuggerContactRecord* records, uint32_t count) = 0;
    virtual void sendPairEvents(const DebuggerPairEvent* records, uint32_t count) = 0;

protected:
    ~DebuggerContactSink() = default;
};

// The 32-bit ids of stored records. The scene's id pools give them; until they do, a scene hands the
// manager a source of its own.
class InteractionIdSource {
public:
    virtual uint32_t takeId() = 0;
    virtual void giveBackId(uint32_t id) = 0;

protected:
    ~InteractionIdSource() = default;
};

// The pair-creation listener: decides pairs of actors with kActorFlagListener.
class PairCreationListener {
public:
    virtual void decidePairs(PendingPairQuery* records, uint32_t count) = 0;

protected:
    ~PairCreationListener() = default;
};

// What linked volumes tell when shapes enter and leave them, and when two of them meet and part.
class VolumeEventHandler {
public:
    virtual void onShapeEnters(InteractionElement* volume, InteractionElement* shape) = 0;
    virtual void onShapeLeaves(InteractionElement* volume, InteractionElement* shape) = 0;
    virtual void onVolumesMeet(InteractionElement* first, InteractionElement* second) = 0;
    virtual void onVolumesPart(InteractionElement* first, InteractionElement* second) = 0;

protected:
    ~VolumeEventHandler() = default;
};

// The body core as the manager uses it.
class InteractionHost {
public:
    // The pair-kind rule: kInteractionContact, NoContact, Volume, Trigger or Filtered.
    virtual uint32_t classifyShapePair(const InteractionElement& a, const InteractionElement& b) = 0;
    // The body core's filter (groups, masks, user filters).
    virtual bool filterAccepts(const InteractionElement& a, const InteractionElement& b) = 0;
    // Whether the pair takes part in this step's narrow phase (scene switch, static pairs, filters).
    virtual bool shouldShapesInteract(const InteractionElement& a, const InteractionElement& b) = 0;
    // A stamp under which shouldShapesInteract's answer for a pair holds while it stays the same: it moves
    // with every change the filter reads (an element's words included). 0 keeps no answer.
    virtual uint64_t filterStamp() { return 0; }
    // A stamp that moves with every change of any shape's placement (pose, local pose, dimensions, shared
    // geometry), under which the overlap test's answer for every pair holds while it stays the same. 0
    // keeps no answer.
    virtual uint64_t placementStamp() { return 0; }
    // Starts loading, without waiting, what the narrow phase reads of a contact pair's two shapes: with
    // stage 0 the shapes' records, with stage 1 (once those are in) the records they name. The pass asks
    // for both some pairs ahead, so that the misses of many pairs overlap. Loads nothing by default.
    virtual void loadPairAhead(const ElementInteraction&, uint32_t /*stage*/) {}
    // The report events the scene asks of the two actors' pair.
    virtual uint32_t pairReportFlags(const InteractionActor& a, const InteractionActor& b) = 0;
    // The collide table's contact generator for a kind-0 pair: appends the step's points and sets the
    // touching bit when the shapes touch.
    virtual void generateContacts(ContactInteraction& interaction, NarrowPhaseContext& context) = 0;
    // The overlap table's test for a trigger pair, with the pair's cache (kept from step to step) and the
    // thread's scratch.
    virtual bool overlapTest(const InteractionElement& trigger, const InteractionElement& other,
                             OverlapPairCache& cache, PairTestScratch& scratch) = 0;
    // The pair-touching test of a kind-1 pair (its contact points are the low level's to find). The body
    // core may keep its answer in the interaction's overlap fields and give it again while it holds.
    virtual bool pairTouching(NoContactInteraction& interaction) = 0;
    // Set-up of new contact and pair interactions.
    virtual void initContactInteraction(ContactInteraction&) {}
    virtual void initPairInteraction(CollisionInteraction&) {}
    // The element's body woken with the wake counter.
    virtual void wakeBody(InteractionElement& element) = 0;
    // The element's owner activated by the low level.
    virtual void activateOwner(InteractionElement&) {}
    virtual uint32_t stepStamp() const = 0;
    virtual bool sdkParameterSet(uint32_t parameter) const = 0;
    // The body of a shape (null for a static shape).
    virtual void* bodyOf(const InteractionElement& element) const = 0;

protected:
    ~InteractionHost() = default;
};

class InteractionManager {
public:
    InteractionManager(InteractionHost* host, InteractionIdSource* ids);
    ~InteractionManager();
    InteractionManager(const InteractionManager&) = delete;
    InteractionManager& operator=(const InteractionManager&) = delete;

    // ---- creation and destruction (InteractionManager.cpp) ----
    ElementInteraction* createShapeInteraction(InteractionElement* a, InteractionElement* b,
                                               ActorPairRecord* record);
    ElementInteraction* changeKind(ElementInteraction* interaction, uint32_t newKind);
    void destroyInteraction(ElementInteraction* interaction);
    ActorPairRecord* findOrCreatePairRecord(InteractionElement* a, InteractionElement* b);
    // The interaction of kind 0-3 or 5 between the two elements, or null.
    ElementInteraction* findInteraction(const InteractionElement* a, const InteractionElement* b) const;

    // ---- broad-phase events ----
    void onVolumesOverlap(InteractionElement* a, InteractionElement* b);
    void onVolumesSeparate(InteractionElement* a, InteractionElement* b);
    void onVolumeRemoved(InteractionElement* volume);

    // ---- filtering ----
    void refilter(ElementInteraction* interaction);
    // Every interaction of the element is queued for re-filtering with all dirty bits.
    void markElementDirty(InteractionElement* element);
    // The pair record's report flags are read again; the interaction reports contacts when they ask for
    // any event (and joins or leaves the reporting list with it).
    void refreshReporting(CollisionInteraction* interaction);
    void refilterAll(bool everyInteraction);
    void processPendingPairs();

    // ---- bookkeeping lists and reports (InteractionReports.cpp) ----
    void activate(CollisionInteraction* interaction);
    void deactivate(CollisionInteraction* interaction);
    void registerWithShapes(ElementInteraction* interaction);
    ActorPairRecord* completeInteraction(ElementInteraction* interaction);
    void addLostTouch(void* bodyA, void* bodyB);
    void queueVolumeCandidate(InteractionElement* shape);
    void queueRefilter(Interaction* interaction);
    void unqueueRefilter(Interaction* interaction);
    void queueDebuggerPairEvents(const PendingPair* records, uint32_t count);
    void collectTriggerEvents(NarrowPhaseContext& context);
    void runNarrowPhasePass();
    void deliverPairReports(PairReportCallback* callback, GrowableArray* stream,
                            const StreamShapeResolver& resolver, bool reportsOn);
    void streamContactsToDebugger(DebuggerContactSink& sink);
    // Joins a record to dirtyPairs (a reference added when it was appended).
    void markPairDirty(ActorPairRecord* record);
    // The calling thread's context (made or taken when it has none); null when none can be made.
    NarrowPhaseContext* acquireContext();
    void releaseContext(NarrowPhaseContext* context);

    // ---- pools of the body core ----
    InteractionSummaryRecord* allocateSummary() { return pools.summaries.make(); }
    void freeSummary(InteractionSummaryRecord* record) { pools.summaries.release(record); }
    ActorPairReport* allocateReport();
    void freeReport(ActorPairReport* report);

    // The interactions listed for each kind (every live element interaction, in creation order per kind
    // except where one was removed: the last of the kind takes its place).
    uint32_t interactionCount(uint32_t kind) const { return m_byKind[kindSlot(kind)].size(); }
    ElementInteraction* interactionAt(uint32_t kind, uint32_t index) const {
        return static_cast<ElementInteraction*>(m_byKind[kindSlot(kind)].at(index));
    }
    uint32_t liveInteractions() const { return liveInteractionCount.load(std::memory_order_relaxed); }
    uint32_t liveInteractionsHighWater() const { return liveInteractionHigh.load(std::memory_order_relaxed); }
    InteractionHost* getHost() const { return host; }

    NarrowPhaseContext* freeContexts = nullptr;
    std::atomic<int32_t> freeContextsLock{-1};
    InteractionHost* host;
    uint32_t contextSettings[2] = {0, 0};
    uint64_t threadSlot;
    // Trigger events: the array being filled is triggerEventsFilling.
    InteractionRecordArray<TriggerEventRecord> triggerEvents[2];
    InteractionRecordArray<TriggerEventRecord>* triggerEventsFilling = &triggerEvents[0];
    InteractionRecordArray<TriggerEventRecord>* triggerEventsDone = &triggerEvents[1];
    InteractionRecordArray<DebuggerPairEvent> debuggerPairEvents;
    uint32_t activationWord = 0;
    DeliveryList<ActorPairRecord> dirtyPairs;
    InteractionPoolSet pools;
    PointerArray reportingInteractions; // CollisionInteraction*
    InteractionRecordArray<PendingPairQuery> pendingPairQueries;
    InteractionRecordArray<PendingPair> pendingPairs;
    PointerArray refilterList; // Interaction*
    PairCreationListener* pairCreationListener = nullptr;
    VolumeEventHandler* volumeHandler = nullptr;
    // The scene's own volume interface (linked volumes of sub-type 2).
    VolumeEventHandler* sceneVolumeInterface = nullptr;
    InteractionIdSource* idSource;
    // The low-level scene's lists and counters the manager fills.
    InteractionRecordArray<LostTouchRecord> lostTouches;
    PointerArray volumeCandidates; // InteractionElement*
    std::atomic<uint32_t> liveInteractionCount{0};
    std::atomic<uint32_t> liveInteractionHigh{0};
    // Advanced by every change of the kind lists.
    uint32_t kindListChanges = 0;
    // What the last pass over the no-contact pairs ran under: while the host's filter and placement stamps
    // and the kind lists are the same, every pair's filter answer, overlap answer and touching bit are.
    struct NoContactPassStamps {
        uint64_t filter = 0;
        uint64_t placement = 0;
        uint32_t kindListChanges = 0;
    } lastNoContactPass;

private:
    static uint32_t kindSlot(uint32_t kind) { return kind <= kInteractionFiltered ? kind : 4; }
    void listByKind(ElementInteraction* interaction);
    void unlistByKind(ElementInteraction* interaction);
    // The new interaction is listed with its elements and by kind, and completed.
    ElementInteraction* finishCreation(ElementInteraction* interaction);
    void countLiveInteraction();
    ElementInteraction* makeFiltered(InteractionElement* a, InteractionElement* b);
    ElementInteraction* makeCollision(uint32_t kind, InteractionElement* a, InteractionElement* b,
                                      ActorPairRecord* record);
    void createShapePair(InteractionElement* a, InteractionElement* b);
    void overlapLinkedVolume(InteractionElement* volume, InteractionElement* shape);
    void createVolumeInteraction(InteractionElement* volume, InteractionElement* shape);
    void separateVolumeInteraction(InteractionElement* volume, InteractionElement* shape);
    void removeLink(InteractionElement* a, InteractionElement* b);
    bool volumePairQualifies(const InteractionElement* volume, const InteractionElement* shape) const;
    void teardownCollision(CollisionInteraction* interaction);
    void freeRecordWhenUnused(ActorPairRecord* record);
    void removePending(ElementInteraction* interaction);
    uint32_t refilteredKind(ElementInteraction* interaction);
    void narrowPhaseContact(ContactInteraction* interaction, NarrowPhaseContext& context);
    void narrowPhaseTrigger(ElementInteraction* interaction, NarrowPhaseContext& context);

    // Element interactions by kind slot (0, 1, 2, 3, 5; slot 4 is unused).
    PointerArray m_byKind[6];
    // Where each interaction sits in its kind list, by interaction (kept in the interaction's slot).
};

} // namespace vireo::physicssdk::api
