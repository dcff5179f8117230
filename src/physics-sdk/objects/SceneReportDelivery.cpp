// The trigger and contact reports of a step (SceneReports.h), handed out inside completeStep after the
// scene core's own callbacks:
// - triggers: the overlaps that each scene core's interaction manager (the primary's, then every
//   compartment's) found in its last narrow-phase pass go into that scene core's trigger buffers, which
//   compare them with the previous step's (enter, stay, leave; a pair that stopped overlapping because both
//   sides fell asleep stays);
// - contacts: the scene core's touching shape pairs are gathered by actor pair and compared with the actor
//   pairs that touched at the end of the previous step (started, continues, ended), each pair's events
//   filtered by its report flags, its points written into one contact stream per actor pair.
// A step that ran no sub-step reports nothing.

#include "physics-sdk/objects/InteractionManager.h"
#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneReports.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <algorithm>
#include <iterator>

namespace vireo::physicssdk {

// One report of the step: its actors, events, the range of its stream in the step's stream words, and where
// it goes in the delivery order (the current pairs by their first shape pair, the ended ones after them).
struct ReportPending {
    PhysicsActor* actors[2];
    uint32_t events;
    uint32_t group; // the current pair's group, kReportNoGroup for an ended pair
    uint32_t order;
    uint32_t streamStart;
    uint32_t streamWords;
    Vector3 totals[2];
};

namespace {

// The scene core's step stamps wrap within 31 bits.
constexpr uint32_t kReportStampMask = 0x7FFFFFFFu;

// The scene actor in front of a scene core actor.
struct ReportActorEntry {
    const ActorCore* core;
    PhysicsActor* actor;
};

constexpr uint32_t kReportNoGroup = 0xFFFFFFFFu;

template <typename A, typename B> bool reportKeyLess(const A& a, const B& b) {
    return a.low != b.low ? a.low < b.low : a.high < b.high;
}

PhysicsActor* reportActorOf(const SceneArray<ReportActorEntry>& actors, const ActorCore* core) {
    const ReportActorEntry* begin = actors.data();
    const ReportActorEntry* end = begin + actors.size();
    const ReportActorEntry* found =
        std::lower_bound(begin, end, core, [](const ReportActorEntry& entry, const ActorCore* key) {
            return entry.core < key;
        });
    return found != end && found->core == core ? found->actor : nullptr;
}

// What the pair's report flags ask of the events (the group pair's, the actor pair's and each actor's).
// The scene core an actor lives in; fallback for none.
const SceneCore& reportSceneOf(const ActorCore* actor, const SceneCore& fallback) {
    return actor != nullptr && actor->scene != nullptr ? *actor->scene : fallback;
}

uint32_t reportWantedEvents(const SceneCore& scene, const ActorCore* a, const ActorCore* b) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    const uint32_t flags = scene.getGroupPairFlags(static_cast<uint16_t>(a->collisionGroup),
                                                   static_cast<uint16_t>(b->collisionGroup)) |
                           scene.getActorPairFlags(a, b) | a->reportFlags | b->reportFlags;
    return flags & kContactEventsAll;
}

// The points of one shape pair into the stream; its header then marks each removed side on its own.
struct ReportStreamContext {
    ContactStreamWriter* writer;
    PairInteraction* pair;
};

void reportWritePoint(void* context, const Vector3& position, const Vector3& normal, float separation) {
    auto* at = static_cast<ReportStreamContext*>(context);
    at->writer->addPoint(at->pair->shapes[0], at->pair->shapes[1], separation, position, normal, 0, 0, 0.0f);
}

void reportWritePair(ContactStreamWriter& writer, PairInteraction& pair) {
    const uint32_t pairsBefore = writer.stream.data[writer.pairCountIndex];
    ReportStreamContext context{&writer, &pair};
    pair.visitContactPoints(reportWritePoint, &context);
    if (writer.stream.data[writer.pairCountIndex] == pairsBefore) {
        return;
    }
    uint32_t& header = writer.stream.data[writer.pairHeaderIndex];
    uint32_t flags =
        (header >> kContactPairFlagShift) & ~(kContactPairFirstRemoved | kContactPairSecondRemoved);
    flags |= pair.shapes[0]->removed != 0 ? kContactPairFirstRemoved : 0;
    flags |= pair.shapes[1]->removed != 0 ? kContactPairSecondRemoved : 0;
    header = (flags << kContactPairFlagShift) | (header & kContactPairPatchCountMask);
}

template <typename T> void reportCopyInto(SceneArray<T>& to, const SceneArray<T>& from) {
    to.clear();
    for (uint32_t i = 0; i < from.size(); ++i) {
        to.pushBack(from[i]);
    }
}

bool reportSameTouches(const SceneArray<ReportTouchKey>& a, const SceneArray<ReportTouchKey>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (uint32_t i = 0; i < a.size(); ++i) {
        if (a[i].pair != b[i].pair || a[i].actors[0] != b[i].actors[0] || a[i].actors[1] != b[i].actors[1] ||
            a[i].order != b[i].order) {
            return false;
        }
    }
    return true;
}

// The pair managers of the scene cores and their touch-list change counts, as the touching pairs are listed
// under them now.
void reportKeepTouchLists(SceneArray<ReportTouchListStamp>& stamps, const SceneCore* const* sceneCores,
                          uint32_t count) {
    stamps.clear();
    for (uint32_t c = 0; c < count; ++c) {
        const ScenePairManager* pairs = sceneCores[c]->stepPairManager;
        stamps.pushBack(ReportTouchListStamp{pairs, pairs != nullptr ? pairs->touchListChanges : 0u});
    }
}

bool reportSameTouchLists(const SceneArray<ReportTouchListStamp>& stamps, const SceneCore* const* sceneCores,
                          uint32_t count) {
    if (stamps.size() != count) {
        return false;
    }
    for (uint32_t c = 0; c < count; ++c) {
        const ScenePairManager* pairs = sceneCores[c]->stepPairManager;
        if (stamps[c].pairs != pairs ||
            stamps[c].changes != (pairs != nullptr ? pairs->touchListChanges : 0u)) {
            return false;
        }
    }
    return true;
}

} // namespace

void SdkScene::setTriggerReport(PhysicsTriggerReport* report) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::setTriggerReport", __FILE__, __LINE__);
    if (guard.isLocked()) {
        m_reports.triggerReport = report;
    }
}

void SdkScene::setContactReport(PhysicsContactReport* report) {
    PhysicsWriteGuard guard(m_writeLock, "PhysicsScene::setContactReport", __FILE__, __LINE__);
    if (guard.isLocked()) {
        m_reports.contactReport = report;
        // A report installed later compares with nothing of an earlier time.
        m_reports.touching.clear();
        m_reports.groupsKept = false;
    }
}

void SdkScene::forgetReportedActor(const PhysicsActor* actor) {
    m_reports.groupsKept = false;
    SceneArray<ReportedActorPair>& touching = m_reports.touching;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < touching.size(); ++i) {
        if (touching[i].low != actor && touching[i].high != actor) {
            touching[kept++] = touching[i];
        }
    }
    while (touching.size() > kept) {
        touching.popBack();
    }
}

void SdkScene::deliverStepReports() {
    if (m_lowLevelScene == nullptr || m_subStepCount == 0) {
        return;
    }
    if (m_reports.triggerReport != nullptr) {
        deliverTriggerReports(*m_reports.triggerReport);
    }
    if (m_reports.contactReport != nullptr) {
        deliverContactReports(*m_reports.contactReport);
    }
}

// ---- triggers ----

void SdkScene::deliverTriggerReports(PhysicsTriggerReport& report) {
    // The primary scene core's triggers, then each compartment's, every scene core comparing its own
    // overlaps with its last step's; every answer is gathered before any report object runs.
    SceneCore* sceneCores[1 + kWaitSetCapacity] = {m_lowLevelScene};
    uint32_t sceneCoreCount = 1;
    for (uint32_t i = 0; i < m_extension.getCompartmentCount() && sceneCoreCount < std::size(sceneCores);
         ++i) {
        if (SceneCore* compartment = m_extension.getCompartmentScene(i)) {
            sceneCores[sceneCoreCount++] = compartment;
        }
    }
    TriggerReportArray reports;
    for (uint32_t c = 0; c < sceneCoreCount; ++c) {
        ScenePairManager* pairs = sceneCores[c]->stepPairManager;
        if (pairs == nullptr) {
            continue;
        }
        TriggerPairBuffers& buffers = pairs->triggerBuffers;
        api::InteractionSceneLink* link = c == 0 ? nullptr : api::interactionSceneLinkOf(sceneCores[c]);
        api::InteractionManager* manager =
            c == 0 ? m_interactionManager : (link != nullptr ? &link->getManager() : nullptr);
        if (manager != nullptr) {
            const auto& overlaps = *manager->triggerEventsFilling;
            for (uint32_t i = 0; i < overlaps.size(); ++i) {
                const api::TriggerEventRecord& overlap = overlaps[i];
                if (overlap.trigger->volumeType != api::kVolumeShape ||
                    overlap.other->volumeType != api::kVolumeShape) {
                    continue;
                }
                auto* trigger = static_cast<ShapeCore*>(overlap.trigger->core);
                auto* other = static_cast<ShapeCore*>(overlap.other->core);
                buffers.append(TriggerRecord{trigger, other,
                                             static_cast<uint8_t>(shapeActorAsleep(trigger) ? 1 : 0),
                                             static_cast<uint8_t>(shapeActorAsleep(other) ? 1 : 0)});
            }
        }
        updateTriggerReports(buffers, reports);
    }
    for (uint32_t i = 0; i < reports.size(); ++i) {
        auto* trigger = static_cast<PhysicsShape*>(reports[i].trigger->interfaceObject);
        auto* other = static_cast<PhysicsShape*>(reports[i].other->interfaceObject);
        if (trigger != nullptr && other != nullptr) {
            report.triggerEvent(trigger, other, reports[i].status);
        }
    }
}

// ---- contacts ----

// The touching pairs grouped by actor pair, the groups in the order of their first pair, into the state's
// groupedTouches and groupStarts (one start per group, then the end).
void SdkScene::groupTouchingPairs(const SceneArray<ReportTouchKey>& touches) {
    // The scene's actors by their scene core actors.
    SceneArray<ReportActorEntry> actors;
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        auto* actor = static_cast<PhysicsActor*>(m_actors.at(i));
        if (const ActorCore* core = lowLevelActorOf(actor)) {
            actors.pushBack(ReportActorEntry{core, actor});
        }
    }
    std::sort(actors.data(), actors.data() + actors.size(),
              [](const ReportActorEntry& a, const ReportActorEntry& b) { return a.core < b.core; });
    SceneArray<ReportTouchingPair>& touchingPairs = m_reports.groupedTouches;
    touchingPairs.clear();
    for (uint32_t i = 0; i < touches.size(); ++i) {
        PhysicsActor* a = reportActorOf(actors, touches[i].actors[0]);
        PhysicsActor* b = reportActorOf(actors, touches[i].actors[1]);
        if (a == nullptr || b == nullptr || a == b) {
            continue;
        }
        touchingPairs.pushBack(
            ReportTouchingPair{touches[i].pair, {a, b}, std::min(a, b), std::max(a, b), touches[i].order});
    }
    std::sort(touchingPairs.data(), touchingPairs.data() + touchingPairs.size(),
              [](const ReportTouchingPair& a, const ReportTouchingPair& b) {
                  return reportKeyLess(a, b) || (!reportKeyLess(b, a) && a.order < b.order);
              });
    SceneArray<uint32_t>& groupStarts = m_reports.groupStarts;
    groupStarts.clear();
    for (uint32_t i = 0; i < touchingPairs.size(); ++i) {
        if (i == 0 || reportKeyLess(touchingPairs[i - 1], touchingPairs[i])) {
            groupStarts.pushBack(i);
        }
    }
    groupStarts.pushBack(touchingPairs.size());
}

// Each actor pair touching now against the previous step's: started or continues; the previous ones left
// over ended. The next step compares with the pairs touching now.
void SdkScene::compareTouchingPairs(SceneArray<ReportPending>& pending) {
    const SceneArray<ReportTouchingPair>& touchingPairs = m_reports.groupedTouches;
    const SceneArray<uint32_t>& groupStarts = m_reports.groupStarts;
    // One entry per actor pair touching now, in key order.
    SceneArray<ReportedActorPair> current;
    for (uint32_t g = 0; g + 1 < groupStarts.size(); ++g) {
        const ReportTouchingPair& entry = touchingPairs[groupStarts[g]];
        current.pushBack(
            ReportedActorPair{{entry.actors[0], entry.actors[1]}, entry.low, entry.high, entry.order});
    }
    SceneArray<ReportedActorPair>& previous = m_reports.touching;
    SceneArray<uint8_t> matched;
    matched.resizeFitted(previous.size(), 0);
    for (uint32_t g = 0; g < current.size(); ++g) {
        const ReportedActorPair* begin = previous.data();
        const ReportedActorPair* end = begin + previous.size();
        const ReportedActorPair* found = std::lower_bound(
            begin, end, current[g],
            [](const ReportedActorPair& a, const ReportedActorPair& b) { return reportKeyLess(a, b); });
        const bool touchedBefore = found != end && !reportKeyLess(current[g], *found);
        if (touchedBefore) {
            matched[static_cast<uint32_t>(found - begin)] = 1;
        }
        const PairInteraction* first = touchingPairs[groupStarts[g]].pair;
        const uint32_t events = (touchedBefore ? kContactEventContinues : kContactEventStarted) &
                                reportWantedEvents(reportSceneOf(first->actors[0], *m_lowLevelScene),
                                                   first->actors[0], first->actors[1]);
        if (events != 0) {
            pending.pushBack(ReportPending{
                {current[g].actors[0], current[g].actors[1]}, events, g, current[g].order, 0, 0, {}});
        }
    }
    for (uint32_t i = 0; i < previous.size(); ++i) {
        if (matched[i] != 0) {
            continue;
        }
        const ReportedActorPair& pair = previous[i];
        const ActorCore* firstCore = lowLevelActorOf(pair.actors[0]);
        const uint32_t events =
            kContactEventEnded & reportWantedEvents(reportSceneOf(firstCore, *m_lowLevelScene), firstCore,
                                                    lowLevelActorOf(pair.actors[1]));
        if (events != 0) {
            pending.pushBack(ReportPending{
                {pair.actors[0], pair.actors[1]}, events, kReportNoGroup, current.size() + i, 0, 0, {}});
        }
    }
    // Kept sorted: the groups were made in key order.
    reportCopyInto(previous, current);
}

// The kept groups that ask for their continued touch, read again from their first pairs' report flags when a
// flag they read may have changed.
void SdkScene::keepContinuingWants(const SceneCore* const* sceneCores, uint32_t sceneCoreCount) {
    uint64_t stamp = 0;
    for (uint32_t c = 0; c < sceneCoreCount; ++c) {
        stamp += sceneCores[c]->filterEpoch;
    }
    SceneReportState& state = m_reports;
    if (state.wantsKept && state.wantsStamp == stamp) {
        return;
    }
    state.continuingWants.clear();
    for (uint32_t g = 0; g < state.touching.size(); ++g) {
        const PairInteraction* first = state.groupedTouches[state.groupStarts[g]].pair;
        const uint32_t events =
            kContactEventContinues & reportWantedEvents(reportSceneOf(first->actors[0], *m_lowLevelScene),
                                                        first->actors[0], first->actors[1]);
        if (events != 0) {
            state.continuingWants.pushBack(ReportGroupWants{g, events});
        }
    }
    state.wantsStamp = stamp;
    state.wantsKept = true;
}

void SdkScene::deliverContactReports(PhysicsContactReport& report) {
    // The primary scene core's pairs, then each actor compartment's: an actor lives in one scene core, so
    // one comparison with the last step serves them all.
    SceneCore* sceneCores[1 + kWaitSetCapacity] = {m_lowLevelScene};
    uint32_t sceneCoreCount = 1;
    for (uint32_t i = 0; i < m_extension.getCompartmentCount() && sceneCoreCount < std::size(sceneCores);
         ++i) {
        if (SceneCore* compartment = m_extension.getCompartmentScene(i)) {
            sceneCores[sceneCoreCount++] = compartment;
        }
    }
    SceneReportState& state = m_reports;
    // While no pair manager's touch list changed, the touching pairs are the last step's as they stand.
    bool sameTouches =
        state.groupsKept && reportSameTouchLists(state.touchListStamps, sceneCores, sceneCoreCount);
    if (!sameTouches) {
        SceneArray<ReportTouchKey>& touches = state.stepTouches;
        touches.clear();
        uint32_t order = 0;
        for (uint32_t c = 0; c < sceneCoreCount; ++c) {
            ScenePairManager* pairs = sceneCores[c]->stepPairManager;
            for (uint32_t i = 0; pairs != nullptr && i < pairs->interactionCount(); ++i, ++order) {
                PairInteraction* pair = pairs->interactionAt(i);
                if (pair->kind != kPairKindJoint && pair->hasTouch(kTouchFound)) {
                    touches.pushBack(ReportTouchKey{pair, {pair->actors[0], pair->actors[1]}, order});
                }
            }
        }
        sameTouches = state.groupsKept && reportSameTouches(touches, state.lastTouches);
        if (!sameTouches) {
            groupTouchingPairs(touches);
            state.lastTouches.swapWith(touches);
            state.groupsKept = true;
            state.wantsKept = false;
        }
        reportKeepTouchLists(state.touchListStamps, sceneCores, sceneCoreCount);
    }
    const SceneArray<ReportTouchingPair>& touchingPairs = state.groupedTouches;
    const SceneArray<uint32_t>& groupStarts = state.groupStarts;
    SceneArray<ReportPending> pending;
    if (sameTouches) {
        // The actor pairs touching now are the last step's, each in its place in touching: all continue.
        SceneArray<ReportedActorPair>& kept = m_reports.touching;
        keepContinuingWants(sceneCores, sceneCoreCount);
        for (uint32_t w = 0; w < state.continuingWants.size(); ++w) {
            const uint32_t g = state.continuingWants[w].group;
            pending.pushBack(ReportPending{{kept[g].actors[0], kept[g].actors[1]},
                                           state.continuingWants[w].events,
                                           g,
                                           kept[g].order,
                                           0,
                                           0,
                                           {}});
        }
    } else {
        compareTouchingPairs(pending);
    }
    std::sort(pending.data(), pending.data() + pending.size(),
              [](const ReportPending& a, const ReportPending& b) { return a.order < b.order; });

    // Every stream is written before any report object runs, so that what one does cannot reach the pairs
    // the others are read from.
    ContactStreamWriter writer;
    GrowableArray streams;
    for (uint32_t p = 0; p < pending.size(); ++p) {
        ReportPending& item = pending[p];
        writer.reset();
        for (uint32_t i = item.group != kReportNoGroup ? groupStarts[item.group] : 0;
             item.group != kReportNoGroup && i < groupStarts[item.group + 1]; ++i) {
            PairInteraction* shapePair = touchingPairs[i].pair;
            reportWritePair(writer, *shapePair);
            // The stamp of the pair's own scene core's last sub-step.
            const uint32_t lastStamp =
                (reportSceneOf(shapePair->actors[0], *m_lowLevelScene).stepStamp + kReportStampMask) &
                kReportStampMask;
            if (shapePair->forceRecord != nullptr && shapePair->forceRecord->stamp == lastStamp) {
                item.totals[0].addInPlace(shapePair->forceRecord->sums[0]);
                item.totals[1].addInPlace(shapePair->forceRecord->sums[1]);
            }
        }
        item.streamStart = streams.count;
        item.streamWords = writer.wordCount();
        streams.append(writer.words(), writer.wordCount());
    }
    for (uint32_t p = 0; p < pending.size(); ++p) {
        const ReportPending& item = pending[p];
        ContactPair pair;
        pair.actors[0] = item.actors[0];
        pair.actors[1] = item.actors[1];
        pair.stream = streams.data + item.streamStart;
        pair.streamWordCount = item.streamWords;
        pair.totals[0] = item.totals[0];
        pair.totals[1] = item.totals[1];
        report.onContactPair(pair, item.events);
    }
}

} // namespace vireo::physicssdk
