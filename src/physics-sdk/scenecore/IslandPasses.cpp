// The two passes of the step that keep the bodies consistent with what the low-level scene found: the
// wake pass wakes the bodies of the pairs queued in wakePairs, the island pass reads every awake body back
// after the solve (its sleep test included) and then projects the joint trees of the islands met and
// prepares the sweeps of bodies with swept shapes, turns the pairs that started or stopped touching into
// touch counts and wakes, shares wake counters along touching pairs, reconciles touching marks, breaks the
// joints whose constraints the low level broke and raises the contact notifications that are due.

#include "core/log/Assert.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/JointTrees.h"
#include "physics-sdk/scenecore/LowLevelBodyLink.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SceneStep.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The element counter that counts a body's touches with shapes without a body.
constexpr uint32_t kStaticTouchCounter = 1;
// Touch-list entries are two words: the constraint's handle and its owner value.
constexpr uint32_t kTouchEntryWords = 2;
// Scratch words kept on the stack; longer lists come from the scratch allocator.
constexpr uint32_t kIslandStackWords = 256;

// A word array for one pass, on the stack when it is short.
class IslandScratch {
public:
    explicit IslandScratch(uint32_t words) {
        if (words > kIslandStackWords) {
            m_heap = static_cast<LowLevelHandle*>(allocateScratch(sizeof(LowLevelHandle) * words, 0));
        }
        m_valid = words <= kIslandStackWords || m_heap != nullptr;
    }
    ~IslandScratch() {
        if (m_heap != nullptr) {
            freeScratch(m_heap);
        }
    }
    IslandScratch(const IslandScratch&) = delete;
    IslandScratch& operator=(const IslandScratch&) = delete;

    LowLevelHandle* data() { return m_heap != nullptr ? m_heap : m_local; }
    bool valid() const { return m_valid; }

private:
    LowLevelHandle m_local[kIslandStackWords];
    LowLevelHandle* m_heap = nullptr;
    bool m_valid = false;
};

RigidBodyCore* islandBodyOf(const PairInteraction& pair, uint32_t side) {
    return pair.shapes[side] != nullptr ? pair.shapes[side]->body : nullptr;
}

// Whether a wake-pass side names a body with a low-level body.
bool islandValidSide(const RigidBodyCore* body) {
    return body != nullptr && body->lowLevelBody != 0;
}

void islandWake(RigidBodyCore* body) {
    if (body != nullptr && !body->isKinematic()) {
        body->wakeUp(kDefaultWakeCounter);
    }
}

void islandQueueWake(SceneCore& scene, RigidBodyCore* a, RigidBodyCore* b) {
    scene.wakePairs.pushBack(a);
    scene.wakePairs.pushBack(b);
}

// The body's mass pose and velocities as the low level left them; its world inertia is stale.
void islandReadBack(RigidBodyCore& body) {
    body.previousMassPose = body.massPose;
    float values[13] = {};
    getLowLevelBodyBytes(body.lowLevelBody, kLowLevelBodyPoseAndVelocities, values, sizeof(values));
    body.massPose.position.set(values[0], values[1], values[2]);
    body.massPose.rotation.set(values[3], values[4], values[5], values[6]);
    body.linearVelocity.set(values[7], values[8], values[9]);
    body.angularVelocity.set(values[10], values[11], values[12]);
    body.setStateFlag(kBodyStateInertiaStale);
}

// The unwind work of a noted body: its island's joint trees projected, its sweep prepared.
void islandUnwindBody(RigidBodyCore& body, const SceneCore& scene) {
    if (body.jointGroup != nullptr) {
        projectTrees(*static_cast<const JointTreeGroup*>(body.jointGroup));
    }
    if (body.hasStateFlag(kBodyStateHasSweptShapes)) {
        body.prepareSweep(scene.timeStep, scene.inverseTimeStep);
    }
}

// Notes the body for the unwind, marked visited so that it is noted once; a body that cannot be noted
// has its unwind work done at once.
void islandNoteForUnwind(PointerArray& noted, RigidBodyCore& body, SceneCore& scene) {
    if (noted.pushBack(&body)) {
        body.setStateFlag(kBodyStateVisited);
    } else {
        islandUnwindBody(body, scene);
    }
}

// How far ahead of the read-back the actors' first lines (twice as far) and the bodies' step state (this far)
// start loading.
constexpr uint32_t kReadBackPrefetchDistance = 4;
// The fewest records for which the passes below load ahead: fewer stay in the cache from one step to the
// next, where the loads would only add work.
constexpr uint32_t kIslandPrefetchFromRecords = 512;

// Every awake body read back and updated; those whose sleep test put them to sleep leave the awake
// state. The island roots with joint trees and the bodies with swept shapes met on the way are noted
// once each; after every body is read back they are unwound in reverse order: trees projected, sweeps
// prepared, visited marks cleared.
void islandUpdateBodies(SceneCore& scene) {
    PointerArray noted;
    const uint32_t aheadEnd =
        scene.liveActors.size() >= kIslandPrefetchFromRecords ? scene.liveActors.size() : 0;
    for (uint32_t i = 0; i < scene.liveActors.size(); ++i) {
        // The loads started ahead stay in the loop's body: moved into a helper of their own, they were
        // missing from the optimised build's code.
        if (i + 2 * kReadBackPrefetchDistance < aheadEnd) {
            __builtin_prefetch(scene.liveActors.at(i + 2 * kReadBackPrefetchDistance));
        }
        if (i + kReadBackPrefetchDistance < aheadEnd) {
            const auto* ahead =
                static_cast<const ActorCore*>(scene.liveActors.at(i + kReadBackPrefetchDistance));
            if (!ahead->isStatic()) {
                const auto& next = static_cast<const RigidBodyCore&>(*ahead);
                __builtin_prefetch(&next.massPose);
                __builtin_prefetch(&next.previousMassPose);
                __builtin_prefetch(&next.pose);
                __builtin_prefetch(&next.stateFlags);
                __builtin_prefetch(&next.islandParent);
                __builtin_prefetch(&next.sleepStamp);
                __builtin_prefetch(&next.wakeCounter);
                __builtin_prefetch(&next.inverseMass);
                __builtin_prefetch(&next.smoothedLinearVelocity);
            }
        }
        RigidBodyCore* body = static_cast<ActorCore*>(scene.liveActors.at(i))->getBody();
        if (body == nullptr || !body->isAwake() || body->lowLevelBody == 0) {
            continue;
        }
        if (!body->hasStateFlag(kBodyStateVisited)) {
            RigidBodyCore* root = body->islandRoot();
            if (root != nullptr && !root->hasStateFlag(kBodyStateVisited) && root->jointGroup != nullptr) {
                islandNoteForUnwind(noted, *root, scene);
            }
        }
        if (!body->hasStateFlag(kBodyStateVisited) && body->hasStateFlag(kBodyStateHasSweptShapes)) {
            islandNoteForUnwind(noted, *body, scene);
        }
        islandReadBack(*body);
        body->notifyShapesMoved();
        body->updateAfterStep(scene.timeStep, scene.inverseTimeStep);
        if (body->hasStateFlag(kBodyStateAsleep)) {
            body->setAwake(false);
        }
    }
    for (uint32_t i = noted.size(); i > 0; --i) {
        auto* body = static_cast<RigidBodyCore*>(noted.at(i - 1));
        VIREO_ASSERT(body->hasStateFlag(kBodyStateVisited),
                     "a noted body is marked visited until its unwind");
        islandUnwindBody(*body, scene);
        body->clearStateFlag(kBodyStateVisited);
    }
}

void islandProcessTouchLists(SceneCore& scene, ScenePairManager& pairs) {
    uint32_t started = 0;
    uint32_t stopped = 0;
    if (getLowLevelTouchCounts(scene.lowLevelContext, &started, &stopped) == 0 ||
        (started == 0 && stopped == 0)) {
        return;
    }
    IslandScratch startedList(started * kTouchEntryWords);
    IslandScratch stoppedList(stopped * kTouchEntryWords);
    if (!startedList.valid() || !stoppedList.valid() ||
        getLowLevelTouchLists(scene.lowLevelContext, startedList.data(), stoppedList.data()) == 0) {
        return;
    }
    for (uint32_t i = 0; i < started; ++i) {
        if (PairInteraction* pair = pairs.findByConstraint(startedList.data()[i * kTouchEntryWords])) {
            scene.onTouchFound(pair);
            // A body that starts touching another wakes it (and is woken) through the next wake pass.
            RigidBodyCore* a = islandBodyOf(*pair, 0);
            RigidBodyCore* b = islandBodyOf(*pair, 1);
            if (a != nullptr && b != nullptr) {
                islandQueueWake(scene, a, b);
            }
        }
    }
    for (uint32_t i = 0; i < stopped; ++i) {
        PairInteraction* pair = pairs.findByConstraint(stoppedList.data()[i * kTouchEntryWords]);
        if (pair != nullptr && !scene.onTouchLost(pair)) {
            islandQueueWake(scene, islandBodyOf(*pair, 0), islandBodyOf(*pair, 1));
        }
    }
}

void islandAddTouch(RigidBodyCore* body, int32_t delta) {
    if (body != nullptr) {
        body->touchCount += delta;
    }
}

void islandAddStaticTouch(RigidBodyCore* body, int32_t delta) {
    if (body != nullptr) {
        body->counters[kStaticTouchCounter] += static_cast<uint32_t>(delta);
    }
}

// A pair whose touch state and touching mark disagree has its counts put right.
void islandReconcile(SceneCore& scene, PairInteraction& pair) {
    VIREO_ASSERT(pair.shapes[0] != nullptr && pair.shapes[1] != nullptr, "an interaction joins two shapes");
    const bool found = pair.hasTouch(kTouchFound);
    const bool marked = pair.hasFlag(kPairFlagTouchMark);
    if (found == marked) {
        return;
    }
    RigidBodyCore* a = islandBodyOf(pair, 0);
    RigidBodyCore* b = islandBodyOf(pair, 1);
    const int32_t delta = found ? -1 : 1;
    islandAddTouch(a, delta);
    islandAddTouch(b, delta);
    RigidBodyCore* only = a != nullptr ? (b != nullptr ? nullptr : a) : b;
    if (found && a != nullptr && b != nullptr) {
        islandQueueWake(scene, a, b);
    } else if (only != nullptr) {
        if (found) {
            only->wakeUp(kDefaultWakeCounter);
        }
        islandAddStaticTouch(only, delta);
    }
}

bool islandReportDue(const SceneCore& scene, const PairInteraction& pair) {
    if (!pair.hasFlag(kPairFlagTouchMark)) {
        return false;
    }
    // A pair's report record carries the step it last reported in.
    if (pair.forceRecord != nullptr && pair.forceRecord->stamp == scene.stepStamp) {
        return false;
    }
    return pair.hasFlag(kPairFlagReportPoints | kPairFlagReportForces | kPairFlagReportPointForces);
}

// The low-level handle of a joint's body, 0 for the world.
LowLevelHandle islandJointBodyHandle(const JointCore& joint, uint32_t index) {
    const RigidBodyCore* body = joint.getBody(index);
    return body != nullptr ? body->lowLevelBody : 0;
}

// The constraints the low level broke in the step, as pairs of body handles; a joint pair whose two bodies
// match an entry (in either order) takes it: its joint breaks and the last entry moves into the taken one's
// place, so each entry breaks one joint.
class IslandBrokenList {
public:
    explicit IslandBrokenList(LowLevelHandle context)
        : m_count(getLowLevelBrokenCount(context)), m_entries(m_count * kTouchEntryWords) {
        if (m_count != 0 && (!m_entries.valid() || getLowLevelBrokenList(context, m_entries.data()) == 0)) {
            m_count = 0;
        }
    }
    bool empty() const { return m_count == 0; }
    void match(JointCore& joint) {
        const LowLevelHandle a = islandJointBodyHandle(joint, 0);
        const LowLevelHandle b = islandJointBodyHandle(joint, 1);
        LowLevelHandle* entries = m_entries.data();
        for (uint32_t i = 0; i < m_count; ++i) {
            LowLevelHandle* entry = entries + i * kTouchEntryWords;
            if ((entry[0] == a && entry[1] == b) || (entry[0] == b && entry[1] == a)) {
                --m_count;
                entry[0] = entries[m_count * kTouchEntryWords];
                entry[1] = entries[m_count * kTouchEntryWords + 1];
                joint.breakByLowLevel();
                return;
            }
        }
    }

private:
    uint32_t m_count;
    IslandScratch m_entries;
};

// The constraints the low level breaks are its joints, never contacts, so only the scene's joint pairs
// (the joints with their pair interaction, not broken yet) are matched with them; the pair manager's list
// holds the contact pairs alone.
void islandBreakJoints(SceneCore& scene) {
    IslandBrokenList broken(scene.lowLevelContext);
    for (JointCore* joint = scene.jointListHead; joint != nullptr && !broken.empty();) {
        JointCore* next = joint->next;
        if (joint->interaction != nullptr && joint->getState() != kJointBroken) {
            broken.match(*joint);
        }
        joint = next;
    }
}

void islandNotify(SceneCore& scene, ScenePairManager& pairs) {
    const bool drawing = anyContactDrawingParameter();
    islandBreakJoints(scene);
    for (uint32_t i = 0; i < pairs.interactionCount(); ++i) {
        PairInteraction* pair = pairs.interactionAt(i);
        islandReconcile(scene, *pair);
        // Materials and the user's contact modification again, on the points as the solve left them.
        if (pair->kind == kPairKindContactConstraint || pair->kind == kPairKindLinked) {
            pair->applyMaterials();
        }
        const bool wanted = drawing || pair->hasFlag(kPairFlagWantsNotification);
        if (wanted && islandReportDue(scene, *pair) && pair->kind == kPairKindPointContact) {
            static_cast<PointContactPair*>(pair)->reportPointContacts();
        } else if (wanted && islandReportDue(scene, *pair)) {
            pair->reportContacts();
        }
    }
}

// The body of one side of a touching pair that shares wake counters: a dynamic body with a low-level body.
RigidBodyCore* islandSharingBody(const PairInteraction& pair, uint32_t side) {
    RigidBodyCore* body = islandBodyOf(pair, side);
    return body != nullptr && !body->isKinematic() && body->lowLevelBody != 0 ? body : nullptr;
}

// How far ahead of the first sharing sweep the pairs' bodies start loading; their shapes twice and the pairs
// three times as far.
constexpr uint32_t kSharingPrefetchDistance = 4;

// The lower of the two bodies' wake counters takes the higher one; answers whether it changed.
bool islandShareWakeCounter(RigidBodyCore& a, RigidBodyCore& b) {
    if (a.wakeCounter == b.wakeCounter) {
        return false;
    }
    RigidBodyCore* lower = a.wakeCounter < b.wakeCounter ? &a : &b;
    const float before = lower->wakeCounter;
    lower->wakeUp(std::max(a.wakeCounter, b.wakeCounter));
    return lower->wakeCounter != before;
}

// One sweep over the touching pairs of two dynamic bodies: the body with the smaller wake counter takes
// the larger one, so a sleeping body touched by an awake one wakes with the awake one's counter. Answers
// whether a counter changed. The bodies of the pairs met are listed in order when a list is given
// (listed stays false when its memory fails).
bool islandShareWakeCountersOnce(ScenePairManager& pairs, PointerArray* list, bool& listed) {
    bool changed = false;
    for (uint32_t i = 0; i < pairs.interactionCount(); ++i) {
        const uint32_t count =
            pairs.interactionCount() >= kIslandPrefetchFromRecords ? pairs.interactionCount() : 0;
        // Loads started ahead, in the loop's body as in the read-back: the pair three times
        // kSharingPrefetchDistance ahead, the shapes of the one twice as far and their bodies' records
        // kSharingPrefetchDistance ahead.
        if (i + 3 * kSharingPrefetchDistance < count) {
            const PairInteraction* ahead = pairs.interactionAt(i + 3 * kSharingPrefetchDistance);
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->touchState);
        }
        if (i + 2 * kSharingPrefetchDistance < count) {
            const PairInteraction* ahead = pairs.interactionAt(i + 2 * kSharingPrefetchDistance);
            for (const ShapeCore* shape : ahead->shapes) {
                if (shape != nullptr) {
                    __builtin_prefetch(&shape->body);
                }
            }
        }
        if (i + kSharingPrefetchDistance < count) {
            const PairInteraction* ahead = pairs.interactionAt(i + kSharingPrefetchDistance);
            for (const ShapeCore* shape : ahead->shapes) {
                if (shape != nullptr && shape->body != nullptr) {
                    __builtin_prefetch(&shape->body->lowLevelBody);
                    __builtin_prefetch(&shape->body->bodyFlags);
                    __builtin_prefetch(&shape->body->wakeCounter);
                }
            }
        }
        const PairInteraction& pair = *pairs.interactionAt(i);
        if (!pair.hasTouch(kTouchFound)) {
            continue;
        }
        RigidBodyCore* a = islandSharingBody(pair, 0);
        RigidBodyCore* b = islandSharingBody(pair, 1);
        if (a == nullptr || b == nullptr) {
            continue;
        }
        if (list != nullptr && !(list->pushBack(a) && list->pushBack(b))) {
            list = nullptr;
            listed = false;
        }
        changed = islandShareWakeCounter(*a, *b) || changed;
    }
    return changed;
}

// The same sweep over the listed bodies. Waking a body changes no pair's touch, body, kinematic flag or
// low-level body, so the list holds the pairs a sweep of the pairs would meet, in their order.
bool islandShareWakeCountersListed(const PointerArray& list) {
    bool changed = false;
    for (uint32_t i = 0; i + 1 < list.size(); i += 2) {
        changed = islandShareWakeCounter(*static_cast<RigidBodyCore*>(list.at(i)),
                                         *static_cast<RigidBodyCore*>(list.at(i + 1))) ||
                  changed;
    }
    return changed;
}

// Bodies that touch one another count down to sleep together: the wake counters are shared along the
// touching pairs until none changes (at most one sweep per pair, enough for the longest chain). Without
// it a box in the middle of a stack falls asleep while the boxes under it still move, and a box landing
// on a sleeping stack wakes it one touching pair per step. The second sweep lists the sharing pairs'
// bodies, and the sweeps after it go over the list.
void islandShareWakeCounters(SceneCore& scene, ScenePairManager& pairs) {
    // Most steps end after one sweep that changes nothing (a resting scene): only a second sweep, which a
    // change calls for, lists the bodies for the sweeps after it.
    bool listed = false;
    if (!islandShareWakeCountersOnce(pairs, nullptr, listed)) {
        return;
    }
    PointerArray& list = scene.wakeSharingBodies;
    list.clear();
    listed = true;
    if (!islandShareWakeCountersOnce(pairs, &list, listed)) {
        return;
    }
    for (uint32_t sweep = 2; sweep <= pairs.interactionCount(); ++sweep) {
        const bool changed = listed ? islandShareWakeCountersListed(list)
                                    : islandShareWakeCountersOnce(pairs, nullptr, listed);
        if (!changed) {
            return;
        }
    }
}

// The island root of a body as its parent links give it, without the path compression of islandRoot (the
// check leaves the links as they are); null when the links do not reach a root within the bound.
const RigidBodyCore* islandCheckRootOf(const RigidBodyCore& body, uint32_t bound) {
    const RigidBodyCore* at = &body;
    for (uint32_t hops = 0; hops <= bound && at != nullptr && at->islandParent != at; ++hops) {
        at = at->islandParent;
    }
    return at != nullptr && at->islandParent == at ? at : nullptr;
}

// The joint edges a body lists name it, and the other body of each shares its island.
void islandCheckEdges(const RigidBodyCore& body, const RigidBodyCore* root, uint32_t bound) {
    for (const JointCore* edge = body.firstEdges; edge != nullptr; edge = edge->linkInBody0) {
        VIREO_ASSERT(edge->bodies[0] == &body || edge->bodies[1] == &body, "a body's first edges name it");
        const RigidBodyCore* other = edge->bodies[0] == &body ? edge->bodies[1] : edge->bodies[0];
        VIREO_ASSERT(other == nullptr || islandCheckRootOf(*other, bound) == root,
                     "the two bodies of a joint edge share an island");
    }
    for (const JointCore* edge = body.secondEdges; edge != nullptr; edge = edge->linkInBody1) {
        VIREO_ASSERT(edge->bodies[0] == &body || edge->bodies[1] == &body, "a body's second edges name it");
    }
}

} // namespace

void SceneCore::validateStructures() {
    if constexpr (!kAssertsEnabled) {
        return;
    }
    validateIslands();
    if (stepPairManager != nullptr) {
        stepPairManager->validate();
    }
}

void SceneCore::validateIslands() {
    const uint32_t bodies = liveActors.size();
    // Members met by walking each root's list; each body is met once, from its own root.
    uint32_t membersMet = 0;
    uint32_t bodyCount = 0;
    for (uint32_t i = 0; i < bodies; ++i) {
        const RigidBodyCore* body = static_cast<ActorCore*>(liveActors.at(i))->getBody();
        if (body == nullptr) {
            continue;
        }
        ++bodyCount;
        const RigidBodyCore* root = islandCheckRootOf(*body, bodies);
        VIREO_ASSERT(root != nullptr, "a body's island links reach a root");
        if (root == nullptr) {
            continue;
        }
        islandCheckEdges(*body, root, bodies);
        if (root != body) {
            continue;
        }
        int32_t members = 0;
        const RigidBodyCore* last = root;
        for (const RigidBodyCore* member = root; member != nullptr && members <= root->islandCount;
             member = member->islandNext) {
            VIREO_ASSERT(islandCheckRootOf(*member, bodies) == root, "an island's members name its root");
            last = member;
            ++members;
        }
        VIREO_ASSERT(members == root->islandCount, "an island's member list holds its member count");
        VIREO_ASSERT(last == root->islandTail, "an island's member list ends at its tail");
        membersMet += static_cast<uint32_t>(members);
    }
    VIREO_ASSERT(membersMet == bodyCount, "each body of a live actor is a member of exactly one island");
}

void SceneCore::wakePass() {
    uint32_t current = 0;
    if (LowLevelScene* lowLevel = findSceneByHandle(lowLevelContext); lowLevel != nullptr) {
        current = lowLevel->dynamics()->listedBodies().count;
    }
    std::atomic_ref<uint32_t>(statistics[kStatisticsWakeCount]).fetch_add(current);
    VIREO_ASSERT(wakePairs.size() % 2 == 0, "the wake queue holds pairs of bodies");
    for (uint32_t i = 0; i + 1 < wakePairs.size(); i += 2) {
        auto* a = static_cast<RigidBodyCore*>(wakePairs.at(i));
        auto* b = static_cast<RigidBodyCore*>(wakePairs.at(i + 1));
        if (islandValidSide(a) && islandValidSide(b)) {
            if (!a->isAwake() && !b->isAwake()) {
                continue;
            }
            if (a->isAwake() && b->isAwake() && a->islandRoot() == b->islandRoot()) {
                continue;
            }
            islandWake(a);
        } else {
            if (islandValidSide(a)) {
                islandWake(a);
            }
            if (!islandValidSide(b)) {
                continue;
            }
        }
        islandWake(b);
    }
    wakePairs.clear();
}

void SceneCore::islandPass() {
    islandUpdateBodies(*this);
    if (ScenePairManager* pairs = stepPairManager) {
        islandProcessTouchLists(*this, *pairs);
        islandShareWakeCounters(*this, *pairs);
        islandNotify(*this, *pairs);
    }
}

void SceneCore::onTouchFound(PairInteraction* pair) {
    if (pair->hasTouch(kTouchFound)) {
        return;
    }
    pair->setTouch(kTouchFound);
    if (pair->manager != nullptr) {
        ++pair->manager->touchListChanges;
    }
    VIREO_ASSERT(pair->shapes[0] != nullptr && pair->shapes[1] != nullptr, "an interaction joins two shapes");
    pair->touchStartStamp = static_cast<int32_t>(stepStamp);
    if (ActorPair* owner = pair->actorPair) {
        if (owner->touchingCount++ == 0) {
            owner->firstTouchStamp = stepStamp;
        }
    }
    RigidBodyCore* a = islandBodyOf(*pair, 0);
    RigidBodyCore* b = islandBodyOf(*pair, 1);
    islandAddTouch(a, 1);
    islandAddTouch(b, 1);
    if ((a == nullptr) != (b == nullptr)) {
        islandAddStaticTouch(a != nullptr ? a : b, 1);
    }
    pair->setFlag(kPairFlagTouchMark | kPairFlagTouchSeen);
}

bool SceneCore::onTouchLost(PairInteraction* pair) {
    if (!pair->hasTouch(kTouchFound)) {
        return false;
    }
    pair->clearTouch(kTouchFound);
    if (pair->manager != nullptr) {
        ++pair->manager->touchListChanges;
    }
    VIREO_ASSERT(pair->shapes[0] != nullptr && pair->shapes[1] != nullptr, "an interaction joins two shapes");
    pair->clearFlag(kPairFlagTouchMark);
    pair->touchEndStamp = static_cast<int32_t>(stepStamp);
    if (ActorPair* owner = pair->actorPair; owner != nullptr && owner->touchingCount > 0) {
        if (--owner->touchingCount == 0) {
            owner->lastTouchStamp = stepStamp;
        }
    }
    RigidBodyCore* a = islandBodyOf(*pair, 0);
    RigidBodyCore* b = islandBodyOf(*pair, 1);
    islandAddTouch(a, -1);
    islandAddTouch(b, -1);
    if (a != nullptr && b != nullptr) {
        return false;
    }
    if (RigidBodyCore* only = a != nullptr ? a : b) {
        only->wakeUp(kDefaultWakeCounter);
        islandAddStaticTouch(only, -1);
    }
    return true;
}

} // namespace vireo::physicssdk
