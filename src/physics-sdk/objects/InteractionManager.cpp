/*
 * Turns broad-phase overlaps and separations into interactions, volume links and callbacks, and
 * keeps them matched to the current filter answers. An overlapping shape pair is filtered,
 * classified by the host, made in the pool of its kind and then registered and listed; pairs of a
 * listening actor first wait in pendingPairs until processPendingPairs has the listener's answers.
 * A change of kind makes a new interaction and destroys the old one, so pointers to the old one
 * end there. Collision interactions of the same two actors share a pair record, which is freed
 * when its last reference goes. The arrays pendingPairs and pendingPairQueries run in parallel and
 * must be changed together, index for index.
 */
#include "physics-sdk/objects/InteractionManager.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <utility>

namespace vireo::physicssdk::api {

namespace {

// A link's two ends: the volume (its value) and the shape or second volume it meets (its data).
InteractionElement* linkFirst(const VolumeLink* link) {
    // These casts fix the order in which links are made: for a shape link the volume is given
    // first and the shape second.
    return static_cast<InteractionElement*>(link->value);
}
InteractionElement* linkSecond(const VolumeLink* link) {
    return static_cast<InteractionElement*>(link->data);
}

// The managers made so far: each takes the next number as its thread slot.
std::atomic<uint64_t> g_interactionThreadSlots{0};

// The kinds destroyInteraction can take down: 0 to 3 and 5. Loops that destroy whatever
// findInteraction returns rely on the two agreeing.
bool interactionIsShapePairKind(uint32_t kind) {
    return kind <= kInteractionTrigger || kind == kInteractionFiltered;
}

bool interactionIsCollisionKind(uint32_t kind) {
    return kind <= kInteractionVolume;
}

bool interactionSameActor(const InteractionElement* a, const InteractionElement* b) {
    return a->actor != nullptr && a->actor == b->actor;
}

bool interactionListens(const InteractionElement* element) {
    return element->actor != nullptr && (element->actor->actorFlags & kActorFlagListener) != 0;
}

// The element of the two with fewer interactions (ties: the second).
const InteractionElement* interactionFewer(const InteractionElement* a, const InteractionElement* b) {
    return a->interactions.size() < b->interactions.size() ? a : b;
}

} // namespace

// The counter is raised before it is read, so the first manager gets slot 1, and the atomic gives
// managers made on different threads different numbers.
InteractionManager::InteractionManager(InteractionHost* sceneHost, InteractionIdSource* ids)
    : host(sceneHost), threadSlot(++g_interactionThreadSlots), idSource(ids) {}

InteractionManager::~InteractionManager() {
    // Records still waiting to report are returned here with their reports, because
    // freeRecordWhenUnused may have passed over them earlier.
    while (ActorPairRecord* record = dirtyPairs.pop()) {
        record->dropReport();
        pools.pairRecords.release(record);
    }
    dirtyPairs.clear();
    // The lock word is -1 when free. Exchanging in 0 takes it, and the loop spins until the value
    // that comes back is -1.
    while (freeContextsLock.exchange(0, std::memory_order_acquire) != -1) {
    }
    // The whole list is taken over under the lock and deleted after the lock is given back, which
    // keeps the locked stretch short.
    NarrowPhaseContext* context = freeContexts;
    freeContexts = nullptr;
    freeContextsLock.store(-1, std::memory_order_release);
    while (context != nullptr) {
        // Read before the delete, since the link to the next context lives inside the one being
        // freed.
        NarrowPhaseContext* next = context->nextFree;
        sdkDelete(context);
        context = next;
    }
    // The pools destroy the live interactions, records and reports with the set.
}

// ---- kind lists ----

void InteractionManager::listByKind(ElementInteraction* interaction) {
    // Invariant of the kind lists: the entry at index i has kindListIndex i. The change counter
    // moves on both listing and unlisting, even when the list itself turns out not to change.
    ++kindListChanges;
    PointerArray& list = m_byKind[kindSlot(interaction->kind())];
    interaction->kindListIndex = list.size();
    if (!list.pushBack(interaction)) {
        // With no index stored, a later unlistByKind finds it out of range and leaves the list
        // alone.
        interaction->kindListIndex = 0xFFFFFFFFu;
    }
}

void InteractionManager::unlistByKind(ElementInteraction* interaction) {
    ++kindListChanges;
    PointerArray& list = m_byKind[kindSlot(interaction->kind())];
    const uint32_t index = interaction->kindListIndex;
    // Checks the stored index against the list itself, so an interaction that was not listed
    // cannot push out another one.
    if (index >= list.size() || list.at(index) != interaction) {
        return;
    }
    // The last entry fills the gap: taking X out of [X, Y, Z] leaves [Z, Y] with Z at index 0.
    // When the interaction is itself the last, it gets its own index back for a moment, which is
    // why its index is cleared at the end.
    auto* last = static_cast<ElementInteraction*>(list.at(list.size() - 1));
    list.begin()[index] = last;
    last->kindListIndex = index;
    list.popBack();
    interaction->kindListIndex = 0xFFFFFFFFu;
}

// Counts contact, no-contact, trigger and volume interactions; filtered ones are left out here and
// also when they are destroyed, so the count stays balanced.
void InteractionManager::countLiveInteraction() {
    const uint32_t now = liveInteractionCount.fetch_add(1, std::memory_order_relaxed) + 1;
    uint32_t high = liveInteractionHigh.load(std::memory_order_relaxed);
    // Raises the high mark without a lock. A failed exchange reloads high with the value another
    // thread stored, and the loop ends once that is at least now.
    while (now > high && !liveInteractionHigh.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

// The common last steps for each kind. The caller must have set pair flags and run the host's
// setup before this, because registration is where an interaction with reporting bits becomes
// active.
ElementInteraction* InteractionManager::finishCreation(ElementInteraction* interaction) {
    registerWithShapes(interaction);
    completeInteraction(interaction);
    listByKind(interaction);
    return interaction;
}

// ---- creation ----

ActorPairRecord* InteractionManager::findOrCreatePairRecord(InteractionElement* a, InteractionElement* b) {
    // A pair with a trigger reports no contacts through a record, so none is looked up or made.
    if (a->triggerBits != 0 || b->triggerBits != 0) {
        return nullptr;
    }
    // An interaction is listed with the actors of both its elements, so either actor's list would
    // show an existing record. The element with fewer interactions picks which one to walk, as a
    // guess at the shorter search.
    const InteractionElement* walked = interactionFewer(a, b);
    if (walked->actor != nullptr) {
        const PointerArray& list = walked->actor->interactions;
        for (uint32_t i = 0; i < list.size(); ++i) {
            auto* candidate = static_cast<ElementInteraction*>(list.at(i));
            if (interactionIsCollisionKind(candidate->kind()) && candidate->joinsActors(a->actor, b->actor)) {
                return static_cast<CollisionInteraction*>(candidate)->pairRecord;
            }
        }
    }
    // A new record is returned without an interaction attached. Its report flags are asked for
    // only when both elements have an actor, because the host takes both by reference.
    ActorPairRecord* record = pools.pairRecords.make(a->actor, b->actor);
    if (record != nullptr) {
        record->reportSource = this;
        if (a->actor != nullptr && b->actor != nullptr) {
            record->reportFlags = host->pairReportFlags(*a->actor, *b->actor);
        }
    }
    return record;
}

// Filtered pairs are kept as interactions of their own, so that a later refilter can find them and
// change them into another kind. They take no pair record.
ElementInteraction* InteractionManager::makeFiltered(InteractionElement* a, InteractionElement* b) {
    FilteredInteraction* made = pools.filtered.make(this, a, b);
    return made != nullptr ? finishCreation(made) : nullptr;
}

ElementInteraction* InteractionManager::makeCollision(uint32_t kind, InteractionElement* a,
                                                      InteractionElement* b, ActorPairRecord* record) {
    // Reached with no record when findOrCreatePairRecord gave none, as it does for elements with
    // trigger bits; the interaction then gets a record of its own.
    if (record == nullptr) {
        record = pools.pairRecords.make(a->actor, b->actor);
        if (record == nullptr) {
            return nullptr;
        }
        record->reportSource = this;
        if (a->actor != nullptr && b->actor != nullptr) {
            record->reportFlags = host->pairReportFlags(*a->actor, *b->actor);
        }
    }
    CollisionInteraction* made = nullptr;
    if (kind == kInteractionContact) {
        if (ContactInteraction* contact = pools.contacts.make(this, a, b, record)) {
            contact->managerIndex = 0xFFFFFFFFu;
            made = contact;
        }
    } else if (NoContactInteraction* noContact = pools.noContacts.make(this, a, b, record)) {
        made = noContact;
    }
    if (made == nullptr) {
        // Frees a record made just for this pair. A record shared with other interactions still
        // has references and survives the failed creation.
        freeRecordWhenUnused(record);
        return nullptr;
    }
    // isActive reads this bit, so it has to be set before finishCreation registers the
    // interaction.
    if ((record->reportFlags & kPairEventsRequestable) != 0) {
        made->setPairFlags(kPairFlagReportContacts);
    }
    if (kind == kInteractionContact) {
        host->initContactInteraction(*static_cast<ContactInteraction*>(made));
    } else {
        host->initPairInteraction(*made);
    }
    finishCreation(made);
    countLiveInteraction();
    return made;
}

ElementInteraction* InteractionManager::createShapeInteraction(InteractionElement* a, InteractionElement* b,
                                                               ActorPairRecord* record) {
    // The filter is not asked here: callers that need its answer, such as createShapePair, ask
    // first.
    const uint32_t kind = host->classifyShapePair(*a, *b);
    switch (kind) {
    case kInteractionContact:
    case kInteractionNoContact:
        // Without a given record the pair takes its actors' record, so that every interaction of the same
        // two actors shares one.
        return makeCollision(kind, a, b, record != nullptr ? record : findOrCreatePairRecord(a, b));
    case kInteractionTrigger: {
        // The trigger goes first. If both elements have trigger bits, b is taken as the trigger;
        // if just a has them, the order stays a, b.
        InteractionElement* first = b->triggerBits != 0 ? b : a;
        InteractionElement* second = first == b ? a : b;
        TriggerInteraction* made = pools.triggers.make(this, first, second);
        if (made == nullptr) {
            return nullptr;
        }
        finishCreation(made);
        countLiveInteraction();
        return made;
    }
    case kInteractionFiltered:
        return makeFiltered(a, b);
    default:
        return nullptr;
    }
}

// Returns the interaction that now stands for the pair: the same one when the kind already fits,
// the replacement, or null when none was made. In the last two cases the old interaction is
// destroyed, so callers must go on with the returned pointer.
ElementInteraction* InteractionManager::changeKind(ElementInteraction* interaction, uint32_t newKind) {
    if (interaction->kind() == newKind) {
        return interaction;
    }
    InteractionElement* a = interaction->elementA();
    InteractionElement* b = interaction->elementB();
    // Going from one collision kind to another keeps the record, and with it the report state the
    // actors have gathered.
    ActorPairRecord* record = interactionIsCollisionKind(interaction->kind())
                                  ? static_cast<CollisionInteraction*>(interaction)->pairRecord
                                  : nullptr;
    ElementInteraction* replacement = nullptr;
    switch (newKind) {
    case kInteractionContact:
    case kInteractionNoContact:
        replacement = makeCollision(newKind, a, b, record != nullptr ? record : findOrCreatePairRecord(a, b));
        break;
    case kInteractionVolume: {
        // A volume interaction is not made at once: the element that is not the mesh with
        // sub-parts is queued as a candidate, and the result is null for now.
        const bool firstIsMesh = a->shapeKind == kInteractionShapeTriangleMesh && a->hasSubParts != 0;
        queueVolumeCandidate(firstIsMesh ? b : a);
        break;
    }
    case kInteractionTrigger: {
        InteractionElement* first = b->triggerBits != 0 ? b : a;
        TriggerInteraction* made = pools.triggers.make(this, first, first == b ? a : b);
        if (made != nullptr) {
            replacement = finishCreation(made);
            countLiveInteraction();
        }
        break;
    }
    case kInteractionFiltered:
        replacement = makeFiltered(a, b);
        break;
    default:
        break;
    }
    // Destroyed after the replacement is made. In the other order the shared record could lose its
    // last reference and be freed while the replacement still needs it.
    destroyInteraction(interaction);
    return replacement;
}

ElementInteraction* InteractionManager::findInteraction(const InteractionElement* a,
                                                        const InteractionElement* b) const {
    // An interaction stands in the lists of both its elements, so searching the shorter one is
    // enough: with 2 and 300 entries, 2 are looked at.
    const PointerArray& list = interactionFewer(a, b)->interactions;
    for (uint32_t i = 0; i < list.size(); ++i) {
        auto* candidate = static_cast<ElementInteraction*>(list.at(i));
        if (interactionIsShapePairKind(candidate->kind()) && candidate->joins(a, b)) {
            return candidate;
        }
    }
    return nullptr;
}

// ---- destruction ----

void InteractionManager::removePending(ElementInteraction* interaction) {
    // An interaction waits at most once, guarded by its pending flag in refilter, so the search
    // stops at the first match. Both arrays swap at the same index; otherwise later answers would
    // go to the wrong pairs.
    for (uint32_t i = 0; i < pendingPairs.size(); ++i) {
        if (pendingPairs[i].interaction == interaction) {
            pendingPairs.removeSwapAt(i);
            pendingPairQueries.removeSwapAt(i);
            return;
        }
    }
}

void InteractionManager::freeRecordWhenUnused(ActorPairRecord* record) {
    // A record with a non-null next is kept even without references, because a list still runs
    // through it.
    if (record != nullptr && record->references() == 0 && record->next == nullptr) {
        record->dropReport();
        pools.pairRecords.release(record);
    }
}

// A touching pair leaves a lost-touch record for its two bodies, or wakes the one body it has; its pair
// record then owes a report. The pair record goes with its last reference.
void InteractionManager::teardownCollision(CollisionInteraction* interaction) {
    ActorPairRecord* record = interaction->pairRecord;
    const bool reportsOnLoss = record != nullptr && (record->reportFlags & kPairReportsOnDestroy) != 0;
    // Must come before the touch is cleared, because hasFreshReportData answers false for a pair
    // that no longer touches, and the step's last points would be lost.
    if (interaction->reportsContacts() && interaction->isTouching() && reportsOnLoss &&
        interaction->hasFreshReportData()) {
        interaction->updateReport();
    }
    InteractionElement* a = interaction->elementA();
    InteractionElement* b = interaction->elementB();
    if (interaction->isTouching()) {
        void* bodyA = host->bodyOf(*a);
        void* bodyB = host->bodyOf(*b);
        if (bodyA != nullptr && bodyB != nullptr) {
            addLostTouch(bodyA, bodyB);
        } else {
            // Here at least one side has no body. A sleeping body that rested on this contact is
            // woken, since its support may be gone; a body already awake is left alone.
            for (InteractionElement* element : {a, b}) {
                if (host->bodyOf(*element) != nullptr && element->awake == 0) {
                    host->wakeBody(*element);
                }
            }
        }
        // Lowers the record's count of touching pairs before the record is marked, so the report
        // it owes already sees the pair as parted.
        interaction->setTouching(false);
        if (reportsOnLoss) {
            markPairDirty(record);
        }
    } else if (reportsOnLoss && interaction->hadContacts()) {
        // Not touching now, but it did at some time, so the record may still owe its actors news
        // of that.
        markPairDirty(record);
    }
    liveInteractionCount.fetch_sub(1, std::memory_order_relaxed);
    // The lists are left while the object still exists; the pool release below ends it. The record
    // was copied to a local at the top, because it is needed after the interaction is gone.
    interaction->link.detach();
    unlistByKind(interaction);
    switch (interaction->kind()) {
    case kInteractionContact:
        pools.contacts.release(static_cast<ContactInteraction*>(interaction));
        break;
    case kInteractionNoContact:
        pools.noContacts.release(static_cast<NoContactInteraction*>(interaction));
        break;
    default:
        pools.volumeShapes.release(static_cast<VolumeShapeInteraction*>(interaction));
        break;
    }
    if (record != nullptr) {
        record->release();
        freeRecordWhenUnused(record);
    }
}

void InteractionManager::destroyInteraction(ElementInteraction* interaction) {
    if (interaction == nullptr) {
        return;
    }
    // The refilter list and the pending arrays hold bare pointers, so the interaction leaves both
    // before its memory goes back to a pool.
    interaction->unqueue();
    if (interaction->hasAllFlags(kInteractionFlagPending)) {
        removePending(interaction);
    }
    const uint32_t kind = interaction->kind();
    if (interactionIsCollisionKind(kind)) {
        teardownCollision(static_cast<CollisionInteraction*>(interaction));
    } else if (kind == kInteractionTrigger) {
        interaction->link.detach();
        unlistByKind(interaction);
        liveInteractionCount.fetch_sub(1, std::memory_order_relaxed);
        pools.triggers.release(static_cast<TriggerInteraction*>(interaction));
    } else if (kind == kInteractionFiltered) {
        interaction->link.detach();
        unlistByKind(interaction);
        pools.filtered.release(static_cast<FilteredInteraction*>(interaction));
    }
}

// ---- broad-phase events ----

void InteractionManager::createShapePair(InteractionElement* a, InteractionElement* b) {
    // A refused pair still gets an interaction, of the filtered kind. When filter data changes
    // later, refilter can turn it into a contact without a new broad-phase event.
    if (!host->filterAccepts(*a, *b)) {
        makeFiltered(a, b);
    } else {
        createShapeInteraction(a, b, nullptr);
    }
}

bool InteractionManager::volumePairQualifies(const InteractionElement* volume,
                                             const InteractionElement* shape) const {
    // Overlap and separation both go through this test, so a pair counted when it began is also
    // uncounted when it ends. Volumes without an owner, pairs of one actor, wheels, triangle
    // meshes and pairs without a body do not qualify.
    const InteractionElement* owner = volume->volumeOwner;
    return owner != nullptr && owner != shape && !interactionSameActor(owner, shape) &&
           shape->shapeKind != kInteractionShapeWheel && shape->shapeKind != kInteractionShapeTriangleMesh &&
           (owner->hasBody != 0 || shape->hasBody != 0);
}

void InteractionManager::overlapLinkedVolume(InteractionElement* volume, InteractionElement* shape) {
    // Sub-type 2 goes to the scene's volume interface and is linked even when that is null.
    // Sub-types 0, 1, 3 and 5 go to volumeHandler and make no link without it. Sub-type 4 and
    // those above 5 are ignored.
    const uint32_t subType = volume->volumeSubType;
    VolumeEventHandler* handler = nullptr;
    if (subType == kLinkedVolumeScene) {
        if (shape->ownerState != 0) {
            return;
        }
        handler = sceneVolumeInterface;
    } else if (subType <= 5 && subType != 4) {
        handler = volumeHandler;
        if (handler == nullptr) {
            return;
        }
    } else {
        return;
    }
    VolumeLinkA* link = pools.volumeLinksA.make(volume, shape);
    if (link == nullptr) {
        return;
    }
    // The link is listed at both ends, so removing either the volume or the shape can find it.
    volume->links.pushBack(link);
    shape->links.pushBack(link);
    if (handler != nullptr) {
        handler->onShapeEnters(volume, shape);
    }
}

void InteractionManager::onVolumesOverlap(InteractionElement* a, InteractionElement* b) {
    // Puts the lower volume type first, so each mixed pair needs one branch: a shape (0) and a
    // linked volume (2) arrive as a = shape, b = volume, whichever way they were reported.
    if (b->volumeType < a->volumeType) {
        std::swap(a, b);
    }
    if (a->volumeType == kVolumeShape && b->volumeType == kVolumeShape) {
        if (interactionSameActor(a, b)) {
            return;
        }
        if (activationWord != 0) {
            for (InteractionElement* element : {a, b}) {
                if (element->ownerState == 0) {
                    host->activateOwner(*element);
                }
            }
        }
        if (pairCreationListener != nullptr && (interactionListens(a) || interactionListens(b))) {
            // The question and the pair are pushed at the same index. If the second push fails,
            // the first is taken back, so the arrays keep equal lengths.
            if (pendingPairQueries.pushBack({a->id, b->id, 0})) {
                if (pendingPairs.pushBack({kPendingPairCreation, nullptr, a, b})) {
                    a->flagWord |= kElementFlagPending;
                    b->flagWord |= kElementFlagPending;
                } else {
                    pendingPairQueries.removeSwapAt(pendingPairQueries.size() - 1);
                }
            }
            return;
        }
        createShapePair(a, b);
    } else if (a->volumeType == kVolumeShape && b->volumeType == kVolumeLinked) {
        overlapLinkedVolume(b, a);
    } else if (a->volumeType == kVolumeLinked && b->volumeType == kVolumeLinked) {
        // Two linked volumes are tied when at least one has the scene sub-type: 2 with 0 makes a
        // link, 0 with 1 does not.
        if (a->volumeSubType != kLinkedVolumeScene && b->volumeSubType != kLinkedVolumeScene) {
            return;
        }
        if (VolumeLinkB* link = pools.volumeLinksB.make(a, b)) {
            a->links.pushBack(link);
            b->links.pushBack(link);
            if (sceneVolumeInterface != nullptr) {
                sceneVolumeInterface->onVolumesMeet(a, b);
            }
        }
    } else if (a->volumeType == kVolumeShape && b->volumeType == kVolumeReferenced &&
               volumePairQualifies(b, a)) {
        createVolumeInteraction(b, a);
    }
}

void InteractionManager::createVolumeInteraction(InteractionElement* volume, InteractionElement* shape) {
    InteractionElement* owner = volume->volumeOwner;
    // The filter is asked about the shape that owns the volume, because the volume itself only
    // stands in for it.
    if (!host->filterAccepts(*owner, *shape)) {
        return;
    }
    ActorPairRecord* record = nullptr;
    if (shape->actor != nullptr) {
        const PointerArray& list = shape->actor->interactions;
        for (uint32_t i = 0; i < list.size(); ++i) {
            auto* candidate = static_cast<ElementInteraction*>(list.at(i));
            if (!interactionIsCollisionKind(candidate->kind())) {
                continue;
            }
            if (candidate->kind() == kInteractionVolume && candidate->joins(owner, shape)) {
                // Several volumes of one owner can meet the same shape, and they share one
                // interaction. With three volumes inside, references is 3, and the interaction
                // goes with the third separation.
                ++static_cast<VolumeShapeInteraction*>(candidate)->references;
                return;
            }
            // The walk goes on after a record is found, because the volume interaction for this
            // very pair may come later in the list.
            if (record == nullptr && candidate->joinsActors(owner->actor, shape->actor)) {
                record = static_cast<CollisionInteraction*>(candidate)->pairRecord;
            }
        }
    }
    const bool madeRecord = record == nullptr;
    if (madeRecord) {
        record = pools.pairRecords.make(owner->actor, shape->actor);
        if (record == nullptr) {
            return;
        }
        record->reportSource = this;
    }
    if (shape->triggerBits != 0 || owner->triggerBits != 0) {
        // A record made just above has no references yet and is freed; one found in the list is in
        // use and stays.
        freeRecordWhenUnused(record);
        return;
    }
    // A mesh with sub-parts goes first, so code that reads the first side finds the sub-part
    // records there; otherwise the shape goes first.
    const bool ownerIsMesh = owner->shapeKind == kInteractionShapeTriangleMesh && owner->hasSubParts != 0;
    InteractionElement* first = ownerIsMesh ? owner : shape;
    InteractionElement* second = ownerIsMesh ? shape : owner;
    VolumeShapeInteraction* made = pools.volumeShapes.make(this, first, second, record);
    if (made == nullptr) {
        freeRecordWhenUnused(record);
        return;
    }
    host->initPairInteraction(*made);
    finishCreation(made);
    countLiveInteraction();
    made->references = 1;
}

void InteractionManager::separateVolumeInteraction(InteractionElement* volume, InteractionElement* shape) {
    ElementInteraction* found = nullptr;
    const PointerArray& list = shape->interactions;
    // The search stops at the first volume interaction between the owner and the shape, since
    // createVolumeInteraction raises the count of an existing one and does not make a second.
    for (uint32_t i = 0; i < list.size() && found == nullptr; ++i) {
        auto* candidate = static_cast<ElementInteraction*>(list.at(i));
        if (candidate->kind() == kInteractionVolume && candidate->joins(volume->volumeOwner, shape)) {
            found = candidate;
        }
    }
    if (found == nullptr) {
        return;
    }
    auto* volumeInteraction = static_cast<VolumeShapeInteraction*>(found);
    // The check for 0 keeps the unsigned count from wrapping, which would leave the interaction
    // alive.
    if (volumeInteraction->references != 0) {
        --volumeInteraction->references;
    }
    if (volumeInteraction->references == 0) {
        destroyInteraction(found);
    }
}

void InteractionManager::removeLink(InteractionElement* volume, InteractionElement* other) {
    PointerArray& links = volume->links;
    for (uint32_t i = 0; i < links.size(); ++i) {
        auto* link = static_cast<VolumeLink*>(links.at(i));
        // The volume can be at either end: shape links hold it first, but in a link of two volumes
        // it may be the second.
        const bool matches = (linkFirst(link) == volume && linkSecond(link) == other) ||
                             (linkFirst(link) == other && linkSecond(link) == volume);
        if (!matches) {
            continue;
        }
        // The swap disturbs the order of the list being walked, which does not matter because the
        // method returns after one link.
        links.removeSwapLast(link, nullptr);
        other->links.removeSwapLast(link, nullptr);
        // The other end's type tells which pool the link came from: shape links are VolumeLinkA,
        // links between two volumes VolumeLinkB. The handler is told after both lists are left and
        // before the link is released.
        if (other->volumeType == kVolumeShape) {
            VolumeEventHandler* handler =
                volume->volumeSubType == kLinkedVolumeScene ? sceneVolumeInterface : volumeHandler;
            if (handler != nullptr) {
                handler->onShapeLeaves(volume, other);
            }
            pools.volumeLinksA.release(static_cast<VolumeLinkA*>(link));
        } else {
            if (sceneVolumeInterface != nullptr) {
                sceneVolumeInterface->onVolumesPart(linkFirst(link), linkSecond(link));
            }
            pools.volumeLinksB.release(static_cast<VolumeLinkB*>(link));
        }
        return;
    }
}

void InteractionManager::onVolumesSeparate(InteractionElement* a, InteractionElement* b) {
    if (b->volumeType < a->volumeType) {
        std::swap(a, b);
    }
    if (a->volumeType == kVolumeShape && b->volumeType == kVolumeShape) {
        if (interactionSameActor(a, b)) {
            return;
        }
        // More than one interaction can join the two shapes. Each destruction takes one out of the
        // searched lists, so the loop ends when none is left.
        while (ElementInteraction* interaction = findInteraction(a, b)) {
            destroyInteraction(interaction);
        }
        // A creation still waiting for the listener would make an interaction for a pair that is gone.
        for (uint32_t i = pendingPairs.size(); i-- > 0;) {
            const PendingPair& entry = pendingPairs[i];
            if (entry.kind == kPendingPairCreation &&
                ((entry.first == a && entry.second == b) || (entry.first == b && entry.second == a))) {
                pendingPairs.removeSwapAt(i);
                pendingPairQueries.removeSwapAt(i);
            }
        }
    } else if (a->volumeType == kVolumeShape && b->volumeType == kVolumeReferenced) {
        if (volumePairQualifies(b, a)) {
            separateVolumeInteraction(b, a);
        }
    } else if (b->volumeType == kVolumeLinked) {
        // After the swap, b is the linked volume, and a may be a shape or a second linked volume;
        // removeLink handles both.
        removeLink(b, a);
    }
}

void InteractionManager::onVolumeRemoved(InteractionElement* volume) {
    // Pending entries go first, so no answer reaches a removed element. Walking backwards works
    // with the swap removal: the entry moved into slot i was already checked. Clearing the flag
    // spares destroyInteraction a search for an entry that is gone.
    for (uint32_t i = pendingPairs.size(); i-- > 0;) {
        if (pendingPairs[i].first == volume || pendingPairs[i].second == volume) {
            if (ElementInteraction* interaction = pendingPairs[i].interaction) {
                interaction->clearFlags(kInteractionFlagPending);
            }
            pendingPairs.removeSwapAt(i);
            pendingPairQueries.removeSwapAt(i);
        }
    }
    if (volume->volumeType == kVolumeShape) {
        for (uint32_t i = volume->interactions.size(); i-- > 0;) {
            // Destroying an interaction shortens this list, so the index is checked again before
            // it is used.
            if (i >= volume->interactions.size()) {
                continue;
            }
            auto* interaction = static_cast<ElementInteraction*>(volume->interactions.at(i));
            if (interactionIsShapePairKind(interaction->kind())) {
                destroyInteraction(interaction);
            }
        }
        for (uint32_t i = volume->links.size(); i-- > 0;) {
            auto* link = static_cast<VolumeLink*>(volume->links.at(i));
            InteractionElement* other = linkFirst(link) == volume ? linkSecond(link) : linkFirst(link);
            if (other->volumeType == kVolumeLinked) {
                removeLink(other, volume);
            }
        }
    } else if (volume->volumeType == kVolumeReferenced) {
        // Volume interactions are listed with the owner shape, not with the volume, so it is the
        // owner's list that is walked.
        InteractionElement* owner = volume->volumeOwner;
        if (owner != nullptr) {
            for (uint32_t i = owner->interactions.size(); i-- > 0;) {
                if (i >= owner->interactions.size()) {
                    continue;
                }
                auto* interaction = static_cast<ElementInteraction*>(owner->interactions.at(i));
                if (interaction->kind() == kInteractionVolume) {
                    InteractionElement* shape =
                        interaction->elementA() == owner ? interaction->elementB() : interaction->elementA();
                    separateVolumeInteraction(volume, shape);
                }
            }
        }
    } else if (volume->volumeType == kVolumeLinked) {
        // Each pass takes the last link and removeLink takes it out of this list, so the loop runs
        // until the list is empty.
        while (volume->links.size() != 0) {
            auto* link = static_cast<VolumeLink*>(volume->links.at(volume->links.size() - 1));
            removeLink(volume, linkFirst(link) == volume ? linkSecond(link) : linkFirst(link));
        }
    }
}

// ---- filtering ----

uint32_t InteractionManager::refilteredKind(ElementInteraction* interaction) {
    InteractionElement* a = interaction->elementA();
    InteractionElement* b = interaction->elementB();
    // For a listener's pair, the listener's answer stands in place of the host's filter:
    // suppressed gives filtered, anything else goes straight to classification.
    if (interaction->hasAllFlags(kInteractionFlagListenerActor)) {
        return interaction->hasAllFlags(kInteractionFlagSuppressed) ? kInteractionFiltered
                                                                    : host->classifyShapePair(*a, *b);
    }
    return host->filterAccepts(*a, *b) ? host->classifyShapePair(*a, *b) : kInteractionFiltered;
}

void InteractionManager::refilter(ElementInteraction* interaction) {
    // An interaction that is not a shape pair has no kind to change; it just re-reads its
    // settings.
    if (!interaction->isPairInteraction() || !interactionIsShapePairKind(interaction->kind())) {
        interaction->reevaluate();
        return;
    }
    InteractionElement* a = interaction->elementA();
    InteractionElement* b = interaction->elementB();
    if (pairCreationListener != nullptr && ((a->flagWord | b->flagWord) & kElementFlagPending) != 0) {
        // The kind is left alone until the listener answers. The interaction leaves the refilter
        // list and is asked about once, even if it becomes dirty again while waiting.
        interaction->unqueue();
        if (!interaction->hasAllFlags(kInteractionFlagPending)) {
            if (pendingPairQueries.pushBack({a->id, b->id, 0})) {
                if (pendingPairs.pushBack({interaction->kind(), interaction, a, b})) {
                    interaction->setFlags(kInteractionFlagPending);
                } else {
                    pendingPairQueries.removeSwapAt(pendingPairQueries.size() - 1);
                }
            }
        }
        return;
    }
    interaction->reevaluate();
    const uint32_t kind = refilteredKind(interaction);
    if (kind != interaction->kind()) {
        // The interaction is destroyed by this call, so nothing below may use it. A replacement
        // gets its reporting bits in makeCollision, which is why just the unchanged kind is
        // refreshed.
        changeKind(interaction, kind);
    } else if (interactionIsCollisionKind(kind)) {
        refreshReporting(static_cast<CollisionInteraction*>(interaction));
    }
}

void InteractionManager::markElementDirty(InteractionElement* element) {
    // Marking just queues interactions and leaves this list as it is, so the walk can go straight
    // through it.
    for (uint32_t i = 0; i < element->interactions.size(); ++i) {
        static_cast<ElementInteraction*>(element->interactions.at(i))->markDirty(kInteractionAllDirty);
    }
}

void InteractionManager::refreshReporting(CollisionInteraction* interaction) {
    ActorPairRecord* record = interaction->pairRecord;
    const InteractionActor* a = interaction->elementA()->actor;
    const InteractionActor* b = interaction->elementB()->actor;
    if (record == nullptr || a == nullptr || b == nullptr) {
        return;
    }
    // The record is shared by the actors' pairs, so the new flags count for all of them, while the
    // report bit below is set on this interaction alone.
    record->reportFlags = host->pairReportFlags(*a, *b);
    if ((record->reportFlags & kPairEventsRequestable) != 0) {
        interaction->setPairFlags(kPairFlagReportContacts);
        activate(interaction);
    } else if (interaction->hasPairFlag(kPairFlagReportContacts)) {
        interaction->clearPairFlags(kPairFlagReportContacts);
        // Forces (0x80) or points (0x100) may still need the pair active. Flags of 0xC0 become
        // 0x80 and it stays active; 0x240 becomes 0x200, which is not a reporting bit, and it is
        // deactivated.
        if (!interaction->reportsContacts()) {
            deactivate(interaction);
        }
    }
}

void InteractionManager::refilterAll(bool everyInteraction) {
    // The refiltering below works on a copy, because a change of kind edits the kind lists: the
    // last entry would drop into the gap and be skipped, and replacements would be visited again
    // under their new kind.
    PointerArray taken;
    if (everyInteraction) {
        for (uint32_t kind : {kInteractionContact, kInteractionNoContact, kInteractionVolume,
                              kInteractionTrigger, kInteractionFiltered}) {
            for (uint32_t i = 0; i < interactionCount(kind); ++i) {
                taken.pushBack(interactionAt(kind, i));
            }
        }
        for (uint32_t i = 0; i < taken.size(); ++i) {
            auto* interaction = static_cast<ElementInteraction*>(taken.at(i));
            interaction->markDirty(kInteractionAllDirty);
            refilter(interaction);
        }
        taken.clear();
    }
    // Each queued interaction leaves the list before it is refiltered, so a later markDirty queues it again.
    for (uint32_t i = refilterList.size(); i-- > 0;) {
        taken.pushBack(refilterList.at(i));
        // With the flag cleared, an interaction destroyed during the loop does not look for itself
        // in the list emptied below.
        static_cast<Interaction*>(refilterList.at(i))->clearFlags(kInteractionFlagQueued);
    }
    refilterList.clear();
    for (uint32_t i = 0; i < taken.size(); ++i) {
        auto* interaction = static_cast<ElementInteraction*>(taken.at(i));
        interaction->dirtyBits = 0;
        refilter(interaction);
    }
}

void InteractionManager::processPendingPairs() {
    if (pairCreationListener != nullptr && pendingPairs.size() != 0) {
        // The listener writes its answers into the query array, and query i belongs to pending
        // pair i.
        pairCreationListener->decidePairs(pendingPairQueries.data(), pendingPairQueries.size());
        for (uint32_t i = pendingPairs.size(); i-- > 0;) {
            // A change of kind below can destroy an interaction, which removes its pending entry
            // and shortens the arrays; hence the walk from the end and this second check.
            if (i >= pendingPairs.size()) {
                continue;
            }
            // A copy, because the entry in the array may be overwritten or removed by the swap
            // while it is still being handled.
            const PendingPair entry = pendingPairs[i];
            // Only the low byte counts: an answer of 0x01 suppresses the pair, 0x100 does not.
            const bool suppressed = (pendingPairQueries[i].answer & 0xFFu) != 0;
            entry.first->flagWord &= ~kElementFlagPending;
            entry.second->flagWord &= ~kElementFlagPending;
            if (entry.kind == kPendingPairCreation) {
                // Suppressed pairs become filtered without asking the host; the others still have
                // to pass its filter in createShapePair.
                suppressed ? static_cast<void>(makeFiltered(entry.first, entry.second))
                           : createShapePair(entry.first, entry.second);
                continue;
            }
            ElementInteraction* interaction = entry.interaction;
            if (suppressed) {
                // The flags go on the returned interaction, since the old one may be gone. The
                // suppressed flag makes later refilters keep the pair filtered while its listener
                // flag is set.
                if (ElementInteraction* now = changeKind(interaction, kInteractionFiltered)) {
                    now->setFlags(kInteractionFlagSuppressed);
                    now->reevaluate();
                    now->clearFlags(kInteractionFlagPending);
                }
            } else if (interaction->kind() == kInteractionFiltered) {
                // The listener let the pair through, so it is classified without the filter. If
                // the kind stays filtered, its pending flag is cleared by the loop at the end.
                changeKind(interaction, host->classifyShapePair(*entry.first, *entry.second));
            } else {
                interaction->clearFlags(kInteractionFlagSuppressed);
                interaction->reevaluate();
                interaction->clearFlags(kInteractionFlagPending);
            }
        }
    }
    // Frees the interactions still listed to be asked about again. Destroyed ones have already
    // left the array through removePending.
    for (uint32_t i = 0; i < pendingPairs.size(); ++i) {
        if (ElementInteraction* interaction = pendingPairs[i].interaction) {
            interaction->clearFlags(kInteractionFlagPending);
        }
    }
    pendingPairs.clear();
    pendingPairQueries.clear();
}

} // namespace vireo::physicssdk::api
