// The interaction manager's bookkeeping lists, its narrow-phase pass and what it produces after a step:
// the actor pair reports and the debugger's contact stream.

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/dynamics/LoadAhead.h"
#include "physics-sdk/objects/InteractionManager.h"

#include <new>

namespace vireo::physicssdk::api {

namespace {

// The calling thread's narrow-phase context and the slot of the manager it belongs to.
struct InteractionThreadEntry {
    uint64_t slot = 0;
    NarrowPhaseContext* context = nullptr;
};
thread_local InteractionThreadEntry t_interactionThreadEntry;

// How many pairs ahead of the narrow phase the host's second loads go (the others two, three and four times
// as far), and the fewest pairs for which it loads ahead: the records of fewer pairs (with their shapes and
// bodies, about a kilobyte a pair) stay in a processor's own cache from one step to the next, where the loads
// would only add work.
constexpr uint32_t kNarrowPhaseLoadAhead = 4;
constexpr uint32_t kNarrowPhaseLoadAheadFrom = 2048;

// The kinds whose pair reports are streamed to the debugger.
constexpr uint32_t kInteractionDebuggerKinds[] = {kInteractionContact, kInteractionNoContact,
                                                  kInteractionVolume};

void interactionLockContexts(std::atomic<int32_t>& lock) {
    int32_t expected = -1;
    while (!lock.compare_exchange_weak(expected, 0, std::memory_order_acquire)) {
        expected = -1;
    }
}

float interactionWordFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

bool interactionIsCollisionKindOf(const ElementInteraction* interaction) {
    return interaction->kind() <= kInteractionVolume;
}

} // namespace

// ---- lists ----

void InteractionManager::activate(CollisionInteraction* interaction) {
    if (interaction->reportsContacts() && interaction->managerIndex == 0xFFFFFFFFu) {
        interaction->managerIndex = reportingInteractions.size();
        if (!reportingInteractions.pushBack(interaction)) {
            interaction->managerIndex = 0xFFFFFFFFu;
        }
    }
}

void InteractionManager::deactivate(CollisionInteraction* interaction) {
    const uint32_t index = interaction->managerIndex;
    if (index == 0xFFFFFFFFu) {
        return;
    }
    const uint32_t last = reportingInteractions.size() - 1;
    if (index != last) {
        auto* moved = static_cast<CollisionInteraction*>(reportingInteractions.at(last));
        reportingInteractions.begin()[index] = moved;
        moved->managerIndex = index;
    }
    reportingInteractions.popBack();
    interaction->managerIndex = 0xFFFFFFFFu;
}

void InteractionManager::registerWithShapes(ElementInteraction* interaction) {
    interaction->link.registerWithElements();
}

ActorPairRecord* InteractionManager::completeInteraction(ElementInteraction* interaction) {
    if (interactionIsCollisionKindOf(interaction)) {
        ActorPairRecord* record = static_cast<CollisionInteraction*>(interaction)->pairRecord;
        if (record != nullptr) {
            record->addRef();
        }
        return record;
    }
    return nullptr;
}

void InteractionManager::addLostTouch(void* bodyA, void* bodyB) {
    lostTouches.pushBack({bodyA, bodyB});
}

void InteractionManager::queueVolumeCandidate(InteractionElement* shape) {
    volumeCandidates.pushBack(shape);
}

void InteractionManager::queueRefilter(Interaction* interaction) {
    refilterList.pushBack(interaction);
}

void InteractionManager::unqueueRefilter(Interaction* interaction) {
    refilterList.removeSwapLast(interaction, nullptr);
}

void InteractionManager::queueDebuggerPairEvents(const PendingPair* records, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (records[i].kind != 4) {
            debuggerPairEvents.pushBack({records[i].first->id, records[i].second->id, records[i].kind});
        }
    }
}

void InteractionManager::collectTriggerEvents(NarrowPhaseContext& context) {
    for (uint32_t i = 0; i < context.triggerEvents.size(); ++i) {
        triggerEventsFilling->pushBack(context.triggerEvents[i]);
    }
    context.triggerEvents.clear();
}

void InteractionManager::markPairDirty(ActorPairRecord* record) {
    if (record != nullptr && dirtyPairs.push(record)) {
        record->addRef();
    }
}

// ---- contexts ----

NarrowPhaseContext* InteractionManager::acquireContext() {
    InteractionThreadEntry& entry = t_interactionThreadEntry;
    NarrowPhaseContext* context = entry.slot == threadSlot ? entry.context : nullptr;
    if (context == nullptr) {
        interactionLockContexts(freeContextsLock);
        context = freeContexts;
        if (context != nullptr) {
            freeContexts = context->nextFree;
        }
        freeContextsLock.store(-1, std::memory_order_release);
        if (context == nullptr) {
            context = sdkNew<NarrowPhaseContext>(kPhysicsTagInteractionManager);
            if (context == nullptr) {
                return nullptr;
            }
        }
        context->nextFree = nullptr;
        context->settings[0] = contextSettings[0];
        context->settings[1] = contextSettings[1];
        entry.slot = threadSlot;
        entry.context = context;
    }
    ++context->useCount;
    return context;
}

void InteractionManager::releaseContext(NarrowPhaseContext* context) {
    if (context == nullptr || --context->useCount != 0) {
        return;
    }
    InteractionThreadEntry& entry = t_interactionThreadEntry;
    if (entry.slot == threadSlot && entry.context == context) {
        entry = InteractionThreadEntry{};
    }
    interactionLockContexts(freeContextsLock);
    context->nextFree = freeContexts;
    freeContexts = context;
    freeContextsLock.store(-1, std::memory_order_release);
}

// ---- the narrow phase ----

void InteractionManager::narrowPhaseContact(ContactInteraction* interaction, NarrowPhaseContext& context) {
    interaction->endTouch();
    if (host->shouldShapesInteract(*interaction->elementA(), *interaction->elementB())) {
        host->generateContacts(*interaction, context);
    }
}

void InteractionManager::narrowPhaseTrigger(ElementInteraction* interaction, NarrowPhaseContext& context) {
    InteractionElement* trigger = interaction->elementA();
    InteractionElement* other = interaction->elementB();
    if (!host->shouldShapesInteract(*trigger, *other)) {
        return;
    }
    if (trigger->triggerBits != 0 && other->triggerBits != 0 &&
        !host->sdkParameterSet(kSdkParameterTriggerTriggerPairs)) {
        return;
    }
    auto* pair = static_cast<TriggerInteraction*>(interaction);
    if (host->overlapTest(*trigger, *other, pair->overlapCache, context.pairScratch)) {
        context.triggerEvents.pushBack({trigger, other, static_cast<uint8_t>(trigger->triggerBits),
                                        static_cast<uint8_t>(other->triggerBits)});
    }
}

namespace {

// For the narrow phase's pair at i of its kind's list of count: the pair 4 x kNarrowPhaseLoadAhead ahead
// starts loading, the elements of the one three times as far, then the host's shape records and what they
// name, each once the loads before have brought the addresses. Nothing over short lists.
void interactionLoadPairsAhead(const InteractionManager& manager, uint32_t kind, uint32_t i, uint32_t count) {
    if (count < kNarrowPhaseLoadAheadFrom) {
        return;
    }
    if (i + 4 * kNarrowPhaseLoadAhead < count) {
        loadAhead(manager.interactionAt(kind, i + 4 * kNarrowPhaseLoadAhead));
    }
    if (i + 3 * kNarrowPhaseLoadAhead < count) {
        const ElementInteraction* pair = manager.interactionAt(kind, i + 3 * kNarrowPhaseLoadAhead);
        loadAhead(pair->elementA());
        loadAhead(pair->elementB());
    }
    if (i + 2 * kNarrowPhaseLoadAhead < count) {
        manager.host->loadPairAhead(*manager.interactionAt(kind, i + 2 * kNarrowPhaseLoadAhead), 0);
    }
    if (i + kNarrowPhaseLoadAhead < count) {
        manager.host->loadPairAhead(*manager.interactionAt(kind, i + kNarrowPhaseLoadAhead), 1);
    }
}

} // namespace

void InteractionManager::runNarrowPhasePass() {
    NarrowPhaseContext* context = acquireContext();
    if (context == nullptr) {
        return;
    }
    std::swap(triggerEventsFilling, triggerEventsDone);
    triggerEventsFilling->clear();
    for (uint32_t i = 0; i < interactionCount(kInteractionContact); ++i) {
        interactionLoadPairsAhead(*this, kInteractionContact, i, interactionCount(kInteractionContact));
        narrowPhaseContact(static_cast<ContactInteraction*>(interactionAt(kInteractionContact, i)), *context);
    }
    // The low level finds the contact points of these pairs; their touching bit follows the body core's test.
    // A resting pile asks the same filter the same question every step: its answer is kept while the host's
    // filter stamp stays. While no shape was placed anew either, and no pair came, went or changed its kind,
    // every pair would answer as it did in the last pass: the pass is not run again.
    const uint64_t filterStamp = host->filterStamp();
    const NoContactPassStamps stamps{filterStamp, host->placementStamp(), kindListChanges};
    const bool unchanged = stamps.filter != 0 && stamps.placement != 0 &&
                           stamps.filter == lastNoContactPass.filter &&
                           stamps.placement == lastNoContactPass.placement &&
                           stamps.kindListChanges == lastNoContactPass.kindListChanges;
    lastNoContactPass = stamps;
    for (uint32_t i = 0; !unchanged && i < interactionCount(kInteractionNoContact); ++i) {
        interactionLoadPairsAhead(*this, kInteractionNoContact, i, interactionCount(kInteractionNoContact));
        auto* interaction = static_cast<NoContactInteraction*>(interactionAt(kInteractionNoContact, i));
        if (filterStamp == 0 || interaction->filterStamp != filterStamp) {
            interaction->filterAccepted =
                host->shouldShapesInteract(*interaction->elementA(), *interaction->elementB());
            interaction->filterStamp = filterStamp;
        }
        interaction->setTouching(interaction->filterAccepted && host->pairTouching(*interaction));
    }
    for (uint32_t i = 0; i < interactionCount(kInteractionTrigger); ++i) {
        narrowPhaseTrigger(interactionAt(kInteractionTrigger, i), *context);
    }
    collectTriggerEvents(*context);
    releaseContext(context);
}

// ---- pools of the body core ----

ActorPairReport* InteractionManager::allocateReport() {
    ActorPairReport* report = pools.reports.make();
    if (report != nullptr && idSource != nullptr) {
        report->id = idSource->takeId();
    }
    return report;
}

void InteractionManager::freeReport(ActorPairReport* report) {
    if (report == nullptr) {
        return;
    }
    if (idSource != nullptr && report->id != 0xFFFFFFFFu) {
        idSource->giveBackId(report->id);
    }
    pools.reports.release(report);
}

// ---- after the step ----

void InteractionManager::deliverPairReports(PairReportCallback* callback, GrowableArray* stream,
                                            const StreamShapeResolver& resolver, bool reportsOn) {
    const uint32_t stamp = host->stepStamp();
    if (reportsOn) {
        for (uint32_t i = 0; i < reportingInteractions.size(); ++i) {
            auto* interaction = static_cast<CollisionInteraction*>(reportingInteractions.at(i));
            if (interaction->hasFreshReportData()) {
                interaction->updateReport();
            }
            markPairDirty(interaction->pairRecord);
        }
    }
    while (ActorPairRecord* record = dirtyPairs.pop()) {
        if (reportsOn && (record->reportFlags & kPairEventsRequestable) != 0) {
            bool emit = false;
            const uint32_t events = computePairReportEvents(*record, emit) & record->reportFlags;
            if (emit && events != 0) {
                ActorPairReport* report = record->report;
                const bool withStream = report != nullptr && report->stampWhenChanged == stamp;
                writePairReport(callback, stream, *record, events, withStream, stamp, resolver);
            }
            if (record->report != nullptr) {
                record->report->latchThreshold();
                record->report->setAboveThreshold(0);
            }
        }
        record->touchCount = record->touchingNow;
        record->release();
        freeRecordWhenUnused(record);
    }
    dirtyPairs.clear();
}

// Every interaction first brings its points into its pair's report; then each report's points go once (a
// pair with several interactions shares one report).
void InteractionManager::streamContactsToDebugger(DebuggerContactSink& sink) {
    const uint32_t stamp = host->stepStamp();
    DebuggerContactRecord records[kDebuggerContactBatch];
    uint32_t filled = 0;
    const auto fill = [&](const ActorPairRecord& record, const Vector3& normal, const uint32_t* point) {
        DebuggerContactRecord& out = records[filled];
        out = DebuggerContactRecord{};
        out.firstId = record.actorA != nullptr ? record.actorA->id : 0;
        out.secondId = record.actorB != nullptr ? record.actorB->id : 0;
        for (int c = 0; c < 3; ++c) {
            out.point[c] = interactionWordFloat(point[c]);
        }
        out.normal[0] = normal.x;
        out.normal[1] = normal.y;
        out.normal[2] = normal.z;
        out.separation = interactionWordFloat(point[3] & ~kStreamPointWideFeatures);
        if (++filled == kDebuggerContactBatch) {
            sink.sendContacts(records, filled);
            filled = 0;
        }
    };
    for (uint32_t kind : kInteractionDebuggerKinds) {
        for (uint32_t i = 0; i < interactionCount(kind); ++i) {
            auto* interaction = static_cast<CollisionInteraction*>(interactionAt(kind, i));
            if (interaction->hasFreshReportData()) {
                interaction->updateReport();
            }
        }
    }
    for (uint32_t kind : kInteractionDebuggerKinds) {
        for (uint32_t i = 0; i < interactionCount(kind); ++i) {
            auto* interaction = static_cast<CollisionInteraction*>(interactionAt(kind, i));
            ActorPairRecord* record = interaction->pairRecord;
            ActorPairReport* report = record != nullptr ? record->report : nullptr;
            if (report == nullptr || report->secondStamp == stamp) {
                continue;
            }
            report->secondStamp = stamp;
            visitReportPoints(
                *report, [&](const Vector3& normal, const uint32_t* point) { fill(*record, normal, point); });
            if (report->setStamp(stamp)) {
                report->resetStream();
            }
        }
    }
    if (filled != 0) {
        sink.sendContacts(records, filled);
    }
    if (debuggerPairEvents.size() != 0) {
        sink.sendPairEvents(debuggerPairEvents.data(), debuggerPairEvents.size());
        debuggerPairEvents.clear();
    }
}

} // namespace vireo::physicssdk::api
