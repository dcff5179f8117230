// The interaction objects and the interaction manager: a new interaction's dirty bits and slots; markDirty
// queueing once and clearDirty unqueueing; detaching at the last and at an inner list position; a table of
// overlap cases (pair kinds, filter refusal, same actor, trigger order, pairs left to the listener) added,
// found in both elements' lists and removed again back into their pools; pairs of the same two actors
// sharing one pair record; a kind change from 0 to 1 keeping the record; refiltering after a filter change
// and interactions queued again after refilterAll; the pair-creation listener's suppress and accept
// answers; a separation or a removed element dropping a creation still pending; the loss of a touching
// interaction (lost-touch record for two bodies, wake of the one body otherwise, its pair record on
// dirtyPairs once); linked volumes' link records and referenced volumes' counted interactions.
#include "InteractionTestSupport.h"

#include <algorithm>
#include <vector>

namespace vireo::physicssdk::api::interactiontest {

namespace {

// Drives an interaction manager through overlap, separation and removal calls and checks what it
// leaves in the lists of elements and actors, in its counters and in its pools. The base fixture
// supplies the manager, the shape and actor makers, and a host whose fields steer the outcome:
// kinds, refused, touching and reportFlags are set before the manager call that should see them,
// while woken and activated are read afterwards. Order matters in two places: a pair left to the
// listener exists only after processPendingPairs, and a pair counts as touching only after
// runNarrowPhasePass. Interactions are pooled and replaced when their kind changes, so the tests
// look a pair up again after such a step.
class InteractionManagerTest : public InteractionTest {};

TEST_F(InteractionManagerTest, ANewInteractionIsAllDirtyWithBothSlotsUnset) {
    InteractionActor* actorA = makeActor();
    InteractionActor* actorB = makeActor();
    InteractionElement* a = makeShape(actorA);
    InteractionElement* b = makeShape(actorB);
    // Built directly on the stack, not through onVolumesOverlap, so neither element has taken it
    // into its list; 0xFFFF is the slot value for that state.
    FilteredInteraction interaction(manager.get(), a, b);
    EXPECT_EQ(interaction.getDirtyBits(), 0xFFFF);
    EXPECT_EQ(interaction.link.getSlot(a), 0xFFFF);
    EXPECT_EQ(interaction.link.getSlot(b), 0xFFFF);
    EXPECT_TRUE(interaction.isPairInteraction());
    EXPECT_EQ(interaction.kind(), kInteractionFiltered);
}

TEST_F(InteractionManagerTest, MarkDirtyTwiceQueuesOnceAndClearDirtyLeavesItUnqueued) {
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    FilteredInteraction interaction(manager.get(), a, b);
    // A new interaction starts with 0xFFFF dirty, so the bits are cleared first; otherwise the two
    // marks could not be seen to add up to exactly 0x2 | 0x4 = 0x6.
    interaction.clearDirty();
    interaction.markDirty(0x2);
    interaction.markDirty(0x4);
    EXPECT_EQ(manager->refilterList.size(), 1u);
    EXPECT_EQ(interaction.getDirtyBits(), 0x6);
    EXPECT_TRUE(interaction.hasAllFlags(kInteractionFlagQueued));
    // Clearing has to undo three things together: the bits, the entry in refilterList and the
    // queued flag. A flag left set would keep a later markDirty from queueing the interaction
    // again.
    EXPECT_EQ(interaction.clearDirty(), 0u);
    EXPECT_EQ(manager->refilterList.size(), 0u);
    EXPECT_EQ(interaction.getDirtyBits(), 0);
    EXPECT_FALSE(interaction.hasAllFlags(kInteractionFlagQueued));
}

TEST_F(InteractionManagerTest, DetachingMovesTheElementsLastInteractionIntoTheSlotUnlessItWasTheLast) {
    InteractionElement* hub = makeShape(makeActor());
    std::vector<InteractionElement*> others;
    std::vector<ElementInteraction*> made;
    for (int i = 0; i < 3; ++i) {
        others.push_back(makeShape(makeActor()));
        // The hub gains one interaction per round, so its slots run 0, 1, 2, while every partner
        // is new and holds its interaction in slot 0. An interaction therefore stores one slot for
        // each of its two sides.
        manager->onVolumesOverlap(hub, others.back());
        made.push_back(manager->findInteraction(hub, others.back()));
        ASSERT_NE(made.back(), nullptr);
        EXPECT_EQ(made.back()->link.getSlot(hub), i);
        EXPECT_EQ(made.back()->link.getSlot(others.back()), 0);
    }
    // Slot 2 of three is the end of the hub's list, so removing it only shortens the list.
    manager->onVolumesSeparate(hub, others[2]);
    ASSERT_EQ(hub->interactions.size(), 2u);
    EXPECT_EQ(hub->interactions.at(0), made[0]);
    EXPECT_EQ(hub->interactions.at(1), made[1]) << "the last entry went: nothing moved";
    // Here slot 0 goes while slot 1 is still in use: made[1] moves from 1 to 0 and its stored slot
    // must change with it, or its own later detachment would address the wrong entry. The swapped
    // arguments also show that a separation need not name the pair in the order of the overlap.
    manager->onVolumesSeparate(others[0], hub);
    ASSERT_EQ(hub->interactions.size(), 1u);
    EXPECT_EQ(hub->interactions.at(0), made[1]);
    EXPECT_EQ(made[1]->link.getSlot(hub), 0) << "the moved interaction's slot follows it";
}

// ---- the table of overlaps ----

enum class OverlapSetUp { Plain, SameActor, Refused, TriggerOnB, TriggerOnA, ListenerActor };

// One row of the table. The expected kind is read only when created is true, so rows that make
// nothing carry 0 there.
struct OverlapCase {
    const char* name;
    // The answer the host gives for the pair. It can differ from the resulting kind: the Refused
    // row is classified as contact but ends up filtered.
    uint32_t classified;
    OverlapSetUp setUp;
    // A filtered pair still counts as created; it has an interaction object even though it is not
    // live.
    bool created;
    uint32_t kind;
    bool live; // counted as a live interaction
    // May be true only for kinds derived from CollisionInteraction, since the test casts to that
    // type when it is set.
    bool hasRecord;
};

class InteractionOverlapTest : public InteractionTest, public testing::WithParamInterface<OverlapCase> {};

TEST_P(InteractionOverlapTest, AnOverlapMakesTheKindTheRulesGiveAndTheSeparationTakesItBack) {
    const OverlapCase& c = GetParam();
    InteractionActor* actorA = makeActor();
    InteractionActor* actorB = c.setUp == OverlapSetUp::SameActor ? actorA : makeActor();
    InteractionElement* a = makeShape(actorA);
    InteractionElement* b = makeShape(actorB);
    // The key is an ordered pair, so the host finds the entry whichever element the manager names
    // first.
    host.kinds[orderedPair(a, b)] = c.classified;
    if (c.setUp == OverlapSetUp::Refused) {
        host.refused.insert(orderedPair(a, b));
    }
    if (c.setUp == OverlapSetUp::TriggerOnB) {
        b->triggerBits = 1;
    }
    if (c.setUp == OverlapSetUp::TriggerOnA) {
        a->triggerBits = 4;
    }
    // Leaves the answer field as the manager set it. The ListenerActor row still expects its
    // classified kind, so an untouched answer counts as acceptance.
    struct NoAnswer final : PairCreationListener {
        void decidePairs(PendingPairQuery*, uint32_t) override {}
    } listener;
    if (c.setUp == OverlapSetUp::ListenerActor) {
        manager->pairCreationListener = &listener;
        actorB->actorFlags = kActorFlagListener;
    }
    // The arguments are b then a, the reverse of the order in which the shapes were made and of
    // the separation further down.
    manager->onVolumesOverlap(b, a);
    if (c.setUp == OverlapSetUp::ListenerActor) {
        EXPECT_EQ(manager->findInteraction(a, b), nullptr) << "nothing before the listener answered";
        ASSERT_EQ(manager->pendingPairs.size(), 1u);
        EXPECT_EQ(manager->pendingPairs[0].kind, kPendingPairCreation);
        manager->processPendingPairs();
        // Processing the queue must also take the pending mark off the element, or later refilters
        // would go on treating it as undecided.
        EXPECT_EQ(a->flagWord & kElementFlagPending, 0u);
    }
    ElementInteraction* found = manager->findInteraction(a, b);
    ASSERT_EQ(found != nullptr, c.created);
    EXPECT_EQ(manager->liveInteractions(), c.live ? 1u : 0u);
    // Rows without an interaction stop here, because everything below dereferences found. The sum
    // of two unsigned sizes is zero only if both lists are empty.
    if (!c.created) {
        EXPECT_EQ(a->interactions.size() + b->interactions.size(), 0u);
        return;
    }
    EXPECT_EQ(found->kind(), c.kind);
    EXPECT_EQ(manager->interactionCount(c.kind), 1u);
    EXPECT_EQ(a->interactions.size(), 1u);
    EXPECT_EQ(b->interactions.size(), 1u);
    EXPECT_EQ(actorA->interactions.size(), 1u);
    EXPECT_EQ(actorB->interactions.size(), 1u);
    if (c.setUp == OverlapSetUp::TriggerOnB) {
        EXPECT_EQ(found->elementA(), b) << "the trigger comes first";
    }
    // Between the two trigger rows the trigger is once the shape made first and once the one made
    // second, so its place as elementA cannot come from creation order.
    if (c.setUp == OverlapSetUp::TriggerOnA) {
        EXPECT_EQ(found->elementA(), a);
    }
    if (c.hasRecord) {
        ActorPairRecord* record = static_cast<CollisionInteraction*>(found)->pairRecord;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->references(), 1);
    }
    // From here on found points at an object handed back to its pool; only its address may be
    // used.
    manager->onVolumesSeparate(a, b);
    EXPECT_EQ(manager->findInteraction(a, b), nullptr);
    EXPECT_EQ(manager->interactionCount(c.kind), 0u);
    EXPECT_EQ(a->interactions.size() + b->interactions.size(), 0u);
    EXPECT_EQ(actorA->interactions.size() + actorB->interactions.size(), 0u);
    EXPECT_EQ(manager->liveInteractions(), 0u);
    // The high-water mark keeps the peak: a live row goes from 0 to 1 and back to 0 but still
    // reports 1.
    EXPECT_EQ(manager->liveInteractionsHighWater(), c.live ? 1u : 0u);
    // The last branch is reached only by the filtered rows, since the table's created rows have no
    // kind beyond these four.
    ObjectPool* pool = c.kind == kInteractionContact     ? manager->pools.pool(1)
                       : c.kind == kInteractionNoContact ? manager->pools.pool(2)
                       : c.kind == kInteractionTrigger   ? manager->pools.pool(3)
                                                         : manager->pools.pool(7);
    // The object released last is the head of the free list, so comparing addresses shows both
    // that it was released and that it went to the pool of its own kind.
    EXPECT_EQ(pool->freeListHead(), static_cast<void*>(found)) << "the element went back to its pool";
    if (c.hasRecord) {
        // A block holds 32 records, so with one block all 32 must be free again; 31 would mean a
        // reference was still keeping the record.
        EXPECT_EQ(manager->pools.pairRecords.countFree(), manager->pools.pairRecords.blockCount() * 32u);
    }
}

// The rows cover four resulting kinds and two ways of getting nothing: both shapes on one actor,
// and the classification 4. Trigger rows are live but have no pair record. The generator's names
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InteractionOverlapTest,
    testing::Values(OverlapCase{"Contact", kInteractionContact, OverlapSetUp::Plain, true,
                                kInteractionContact, true, true},
                    OverlapCase{"NoContact", kInteractionNoContact, OverlapSetUp::Plain, true,
                                kInteractionNoContact, true, true},
                    OverlapCase{"Filtered", kInteractionFiltered, OverlapSetUp::Plain, true,
                                kInteractionFiltered, false, false},
                    OverlapCase{"Refused", kInteractionContact, OverlapSetUp::Refused, true,
                                kInteractionFiltered, false, false},
                    OverlapCase{"SameActor", kInteractionContact, OverlapSetUp::SameActor, false, 0, false,
                                false},
                    OverlapCase{"TriggerOnB", kInteractionTrigger, OverlapSetUp::TriggerOnB, true,
                                kInteractionTrigger, true, false},
                    OverlapCase{"TriggerOnA", kInteractionTrigger, OverlapSetUp::TriggerOnA, true,
                                kInteractionTrigger, true, false},
                    OverlapCase{"OtherKind", 4, OverlapSetUp::Plain, false, 0, false, false},
                    OverlapCase{"ListenerActor", kInteractionNoContact, OverlapSetUp::ListenerActor, true,
                                kInteractionNoContact, true, true}),
    [](const testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

// ---- pair records and kinds ----

TEST_F(InteractionManagerTest, InteractionsOfTheSameTwoActorsShareOnePairRecord) {
    InteractionActor* actorA = makeActor();
    InteractionActor* actorB = makeActor();
    InteractionElement* a1 = makeShape(actorA);
    InteractionElement* a2 = makeShape(actorA);
    InteractionElement* b1 = makeShape(actorB);
    // The two overlaps name the actors in opposite order, so the second one finds the record only
    // if the lookup ignores which side comes first.
    manager->onVolumesOverlap(a1, b1);
    manager->onVolumesOverlap(b1, a2);
    auto* first = static_cast<CollisionInteraction*>(manager->findInteraction(a1, b1));
    auto* second = static_cast<CollisionInteraction*>(manager->findInteraction(a2, b1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->pairRecord, nullptr);
    EXPECT_EQ(second->pairRecord, first->pairRecord)
        << "overlaps of shapes of the same actors share the record";
    // One reference for each interaction that uses the record.
    EXPECT_EQ(first->pairRecord->references(), 2);
    EXPECT_EQ(manager->findOrCreatePairRecord(a2, b1), first->pairRecord);
    // Only first is gone after this and must not be read again; second still holds its reference,
    // so the record survives and the lookup must not make a new one.
    manager->destroyInteraction(first);
    ActorPairRecord* again = manager->findOrCreatePairRecord(a1, b1);
    EXPECT_EQ(again, second->pairRecord) << "found through the remaining interaction";
}

TEST_F(InteractionManagerTest, AKindChangeFromContactToNoContactKeepsThePairRecord) {
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    auto* before = static_cast<CollisionInteraction*>(manager->findInteraction(a, b));
    ASSERT_NE(before, nullptr);
    // Read before the change, because contact and no-contact objects come from different pools and
    // changeKind replaces the old one.
    ActorPairRecord* record = before->pairRecord;
    ElementInteraction* after = manager->changeKind(before, kInteractionNoContact);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->kind(), kInteractionNoContact);
    EXPECT_EQ(static_cast<CollisionInteraction*>(after)->pairRecord, record);
    // The count is 1 again after the swap: the replacement has taken a reference and the old
    // interaction has given its own up. A 2 would keep the record alive for good.
    EXPECT_EQ(record->references(), 1);
    EXPECT_EQ(manager->findInteraction(a, b), after);
    EXPECT_EQ(manager->changeKind(after, kInteractionNoContact), after) << "the same kind changes nothing";
    // A null result also means that the old interaction is gone, as the lookup after it shows; a
    // caller must not go on using the pointer it passed in.
    EXPECT_EQ(manager->changeKind(after, 4), nullptr) << "kind 4 has no replacement";
    EXPECT_EQ(manager->findInteraction(a, b), nullptr);
}

TEST_F(InteractionManagerTest, ARefusingFilterTurnsTheInteractionFilteredAndAQueuedOneIsQueuedAgainLater) {
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    ElementInteraction* interaction = manager->findInteraction(a, b);
    ASSERT_NE(interaction, nullptr);
    interaction->clearDirty();
    host.refused.insert(orderedPair(a, b));
    // Changing the host's filter does not reach the pair by itself here; the mark queues it, and
    // refilterAll(false) then works through the queue.
    interaction->markDirty(0x1);
    manager->refilterAll(false);
    EXPECT_EQ(manager->refilterList.size(), 0u);
    ElementInteraction* filtered = manager->findInteraction(a, b);
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->kind(), kInteractionFiltered);
    host.refused.clear();
    // The replacement is a new object with its own dirty state, so it is cleared before the mark
    // that should give exactly one queue entry.
    filtered->clearDirty();
    filtered->markDirty(0x1);
    ASSERT_EQ(manager->refilterList.size(), 1u);
    manager->refilterAll(false);
    ElementInteraction* back = manager->findInteraction(a, b);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind(), kInteractionContact);
    // If the queued flag had outlived the emptied list, this mark would be taken for a repeat and
    // the size would stay 0.
    back->markDirty(0x1);
    EXPECT_EQ(manager->refilterList.size(), 1u) << "refilterAll left no interaction marked as queued";
    // This time the kind stays contact, so back is not replaced and can be marked again directly;
    // the flag must have been cleared on the object itself.
    manager->refilterAll(false);
    back->markDirty(0x2);
    EXPECT_EQ(manager->refilterList.size(), 1u);
}

TEST_F(InteractionManagerTest, RefilterAllOfEveryInteractionFollowsTheFilter) {
    std::vector<InteractionElement*> shapes;
    for (int i = 0; i < 4; ++i) {
        shapes.push_back(makeShape(makeActor()));
    }
    // Four shapes give 3 + 2 + 1 = 6 pairs, with i < j so that none is reported twice.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            manager->onVolumesOverlap(shapes[i], shapes[j]);
        }
    }
    host.refused.insert(orderedPair(shapes[0], shapes[1]));
    host.refused.insert(orderedPair(shapes[2], shapes[3]));
    // No markDirty call comes before this one; passing true asks for every interaction, not just
    // those queued.
    manager->refilterAll(true);
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            ElementInteraction* found = manager->findInteraction(shapes[i], shapes[j]);
            ASSERT_NE(found, nullptr);
            // Pairs 0-1 and 2-3 must turn filtered. The other four each share shapes with a
            // refused pair, so they show that replacing one interaction leaves its neighbours in
            // place.
            const bool refused = host.refused.count(orderedPair(shapes[i], shapes[j])) != 0;
            EXPECT_EQ(found->kind(), refused ? kInteractionFiltered : kInteractionContact) << i << j;
        }
    }
    EXPECT_EQ(manager->refilterList.size(), 0u);
}

// ---- the pair-creation listener ----

class AnsweringListener final : public PairCreationListener {
public:
    void decidePairs(PendingPairQuery* records, uint32_t count) override {
        // Copied before the answers are written, and replaced on each call, so seen holds the
        // latest batch as the manager sent it.
        seen.assign(records, records + count);
        for (uint32_t i = 0; i < count; ++i) {
            // An answer of 1 suppresses the pair and 0 accepts it. The second id is not looked at,
            // so which element comes first decides the result.
            records[i].answer = suppressed.count(records[i].firstId) != 0 ? 1u : 0u;
        }
    }
    std::set<uint32_t> suppressed; // by first id
    std::vector<PendingPairQuery> seen;
};

TEST_F(InteractionManagerTest, TheListenerSuppressesOrAcceptsPendingPairsAndExistingOnes) {
    AnsweringListener listener;
    manager->pairCreationListener = &listener;
    InteractionActor* decided = makeActor();
    decided->actorFlags = kActorFlagListener;
    InteractionElement* a = makeShape(decided);
    InteractionElement* b = makeShape(makeActor());
    InteractionElement* c = makeShape(makeActor());
    // With only the id of a listed, the pair a-b is asked with a first and answered 1, while c-a
    // is asked with c first and answered 0, although a is in both.
    listener.suppressed.insert(a->id);
    manager->onVolumesOverlap(a, b);
    manager->onVolumesOverlap(c, a);
    manager->processPendingPairs();
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen[0].firstId, a->id);
    EXPECT_EQ(listener.seen[0].secondId, b->id);
    ElementInteraction* ab = manager->findInteraction(a, b);
    ElementInteraction* ac = manager->findInteraction(a, c);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ab->kind(), kInteractionFiltered) << "suppressed";
    EXPECT_EQ(ac->kind(), kInteractionContact) << "c came first in its pair, so its id was asked";

    // An existing interaction is asked again when an element is pending: accepted, a filtered one takes
    // its kind from the rule again.
    listener.suppressed.clear();
    a->flagWord |= kElementFlagPending;
    // Because an element is marked pending, refilter does not settle the kind at once: it flags
    // the interaction and puts it in the queue for the listener.
    manager->refilter(ab);
    EXPECT_TRUE(ab->hasAllFlags(kInteractionFlagPending));
    ASSERT_EQ(manager->pendingPairs.size(), 1u);
    manager->processPendingPairs();
    // Going from filtered to contact replaces the object, so ab is stale and the pair is looked up
    // anew.
    ElementInteraction* accepted = manager->findInteraction(a, b);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->kind(), kInteractionContact);
    EXPECT_EQ(manager->pendingPairs.size(), 0u);

    // Suppressing an existing contact pair makes it filtered, marked as suppressed, no longer pending.
    listener.suppressed.insert(a->id);
    // Set again by hand, since processing the queue clears the mark.
    a->flagWord |= kElementFlagPending;
    manager->refilter(accepted);
    manager->processPendingPairs();
    ElementInteraction* suppressed = manager->findInteraction(a, b);
    ASSERT_NE(suppressed, nullptr);
    EXPECT_EQ(suppressed->kind(), kInteractionFiltered);
    EXPECT_TRUE(suppressed->hasAllFlags(kInteractionFlagSuppressed));
    EXPECT_FALSE(suppressed->hasAllFlags(kInteractionFlagPending));
}

TEST_F(InteractionManagerTest, ASeparationOrARemovedElementDropsACreationStillPending) {
    AnsweringListener listener;
    manager->pairCreationListener = &listener;
    InteractionActor* decided = makeActor();
    decided->actorFlags = kActorFlagListener;
    InteractionElement* a = makeShape(decided);
    InteractionElement* b = makeShape(makeActor());
    InteractionElement* c = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    manager->onVolumesOverlap(a, c);
    ASSERT_EQ(manager->pendingPairs.size(), 2u);
    // Queued as a-b and separated as b-a: the pending entry must be matched in either order.
    manager->onVolumesSeparate(b, a);
    // Here c is the second element of its queued pair, so a removal has to search both sides of
    // the entries.
    manager->onVolumeRemoved(c);
    // An entry lives in two lists, the pending pairs and the queries for the listener, and both
    // must lose it together.
    EXPECT_EQ(manager->pendingPairs.size(), 0u);
    EXPECT_EQ(manager->pendingPairQueries.size(), 0u);
    manager->processPendingPairs();
    EXPECT_EQ(manager->findInteraction(a, b), nullptr) << "no interaction for a pair that separated";
    EXPECT_EQ(manager->findInteraction(a, c), nullptr);
}

// ---- destruction of touching pairs ----

TEST_F(InteractionManagerTest, LosingATouchingPairOfTwoBodiesLeavesALostTouchRecordAndDirtiesItsRecordOnce) {
    // The request for lost-touch reports is what puts the record on dirtyPairs; the static-side
    // test below leaves it out and finds that list empty.
    host.reportFlags = kPairEventTouchLost;
    InteractionActor* actorA = makeActor();
    InteractionActor* actorB = makeActor();
    InteractionElement* a1 = makeShape(actorA);
    InteractionElement* a2 = makeShape(actorA);
    InteractionElement* b = makeShape(actorB);
    manager->onVolumesOverlap(a1, b);
    manager->onVolumesOverlap(a2, b);
    host.touching = {orderedPair(a1, b), orderedPair(a2, b)};
    // Turns the host's touching set into state on the interactions. Both pairs belong to the same
    // two actors, so their one record counts 2.
    manager->runNarrowPhasePass();
    auto* first = static_cast<CollisionInteraction*>(manager->findInteraction(a1, b));
    ActorPairRecord* record = first->pairRecord;
    EXPECT_EQ(record->touchingNow, 2);
    // Two separations must give two lost-touch entries but a single dirtyPairs entry, because the
    // entry stands for the shared record.
    manager->onVolumesSeparate(a1, b);
    manager->onVolumesSeparate(b, a2);
    EXPECT_EQ(manager->lostTouches.size(), 2u);
    EXPECT_EQ(manager->lostTouches[0].bodyA, a1);
    EXPECT_EQ(manager->lostTouches[0].bodyB, b);
    EXPECT_EQ(manager->dirtyPairs.pop(), record) << "listed once, held by the list";
    EXPECT_EQ(manager->dirtyPairs.pop(), nullptr);
    // Both interactions have dropped their references, so the one left is the list's own; it keeps
    // the record alive after the last pair is gone.
    EXPECT_EQ(record->references(), 1);
    EXPECT_EQ(record->touchingNow, 0);
    // Popping handed the list's reference to the test, which takes the count from 1 to 0 and then
    // returns the record to its pool itself.
    record->release();
    manager->pools.pairRecords.release(record);
}

TEST_F(InteractionManagerTest, LosingATouchingPairWithAStaticSideWakesTheSleepingBody) {
    // The false argument makes this the static side, which leaves body as the one element that can
    // be woken.
    InteractionElement* ground = makeShape(makeActor(), 2, false);
    InteractionElement* body = makeShape(makeActor());
    // Put to sleep before the pair is made, so that losing its support is a reason to wake it.
    body->awake = 0;
    manager->onVolumesOverlap(ground, body);
    host.touching = {orderedPair(ground, body)};
    manager->runNarrowPhasePass();
    manager->onVolumesSeparate(ground, body);
    EXPECT_EQ(manager->lostTouches.size(), 0u);
    ASSERT_EQ(host.woken.size(), 1u);
    EXPECT_EQ(host.woken[0], body);
    EXPECT_TRUE(manager->dirtyPairs.empty()) << "the pair asks for no reports";
}

TEST_F(InteractionManagerTest, TheActivationWordActivatesIdleOwnersBeforeTheirPairIsMade) {
    manager->activationWord = 1;
    InteractionElement* idle = makeShape(makeActor());
    InteractionElement* busy = makeShape(makeActor());
    // State 3 does not count as idle, so one overlap gives one activation rather than two.
    busy->ownerState = 3;
    manager->onVolumesOverlap(idle, busy);
    ASSERT_EQ(host.activated.size(), 1u);
    EXPECT_EQ(host.activated[0], idle);
}

// ---- volumes ----

class RecordingVolumes final : public VolumeEventHandler {
public:
    void onShapeEnters(InteractionElement* v, InteractionElement* s) override { events.push_back({1, v, s}); }
    void onShapeLeaves(InteractionElement* v, InteractionElement* s) override { events.push_back({2, v, s}); }
    void onVolumesMeet(InteractionElement* a, InteractionElement* b) override { events.push_back({3, a, b}); }
    void onVolumesPart(InteractionElement* a, InteractionElement* b) override { events.push_back({4, a, b}); }
    struct Event {
        int what;
        // For codes 1 and 2 the volume is first and the shape second; codes 3 and 4 hold two
        // volumes.
        InteractionElement* first;
        InteractionElement* second;
    };
    std::vector<Event> events;
};

TEST_F(InteractionManagerTest, LinkedVolumesKeepALinkRecordPerShapeAndPerVolumePair) {
    RecordingVolumes scene;
    RecordingVolumes handler;
    // Two receivers are kept apart by sub-type: the scene interface serves volume, and
    // volumeHandler serves other.
    manager->sceneVolumeInterface = &scene;
    InteractionElement* volume = makeShape(makeActor());
    volume->volumeType = kVolumeLinked;
    volume->volumeSubType = kLinkedVolumeScene;
    InteractionElement* other = makeShape(makeActor());
    other->volumeType = kVolumeLinked;
    other->volumeSubType = 1;
    InteractionElement* shape = makeShape(makeActor());
    manager->onVolumesOverlap(volume, shape);
    manager->onVolumesOverlap(shape, other);
    EXPECT_EQ(other->links.size(), 0u) << "sub-type 1 needs a volume handler";
    manager->volumeHandler = &handler;
    // The same overlap is reported again because the first report, made without a handler, left no
    // link behind.
    manager->onVolumesOverlap(shape, other);
    // When the two volumes meet, the event goes to the scene interface even though other is named
    // first, so the handler stays at one event.
    manager->onVolumesOverlap(other, volume);
    ASSERT_EQ(scene.events.size(), 2u);
    EXPECT_EQ(scene.events[0].what, 1);
    EXPECT_EQ(scene.events[1].what, 3);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(shape->links.size(), 2u);
    // The three elements are now linked pairwise, so each has two links. The steps below remove
    // them one at a time, and both ends must lose the link each time.
    EXPECT_EQ(volume->links.size(), 2u);
    manager->onVolumesSeparate(shape, volume);
    EXPECT_EQ(scene.events.back().what, 2);
    EXPECT_EQ(volume->links.size(), 1u);
    // Removing an element without separating it first must still end its remaining links: the
    // scene hears that the volumes part, and other drops from 2 links to 1.
    manager->onVolumeRemoved(volume);
    EXPECT_EQ(scene.events.back().what, 4);
    EXPECT_EQ(other->links.size(), 1u);
    manager->onVolumeRemoved(shape);
    EXPECT_EQ(handler.events.back().what, 2);
    EXPECT_EQ(other->links.size(), 0u);
}

TEST_F(InteractionManagerTest, AReferencedVolumeCountsItsShapesInteractionAndDestroysItWhenUnreferenced) {
    InteractionActor* meshActor = makeActor();
    InteractionElement* mesh = makeShape(meshActor, kInteractionShapeTriangleMesh, false);
    mesh->hasSubParts = 1;
    InteractionElement* volume = makeShape(meshActor);
    volume->volumeType = kVolumeReferenced;
    // The volume points at the mesh it stands for, so an overlap with it makes an interaction
    // between mesh and shape, not between volume and shape.
    volume->volumeOwner = mesh;
    InteractionElement* secondVolume = makeShape(meshActor);
    secondVolume->volumeType = kVolumeReferenced;
    secondVolume->volumeOwner = mesh;
    InteractionElement* shape = makeShape(makeActor());
    manager->onVolumesOverlap(volume, shape);
    // The second volume refers to the same mesh, so this overlap raises the existing interaction's
    // count from 1 to 2 instead of making another.
    manager->onVolumesOverlap(shape, secondVolume);
    ASSERT_EQ(manager->interactionCount(kInteractionVolume), 1u);
    auto* made = static_cast<VolumeShapeInteraction*>(manager->interactionAt(kInteractionVolume, 0));
    EXPECT_EQ(made->elementA(), mesh) << "the mesh with sub-parts comes first";
    EXPECT_EQ(made->references, 2u);
    EXPECT_NE(made->pairRecord, nullptr);
    // The count goes from 2 to 1 and the interaction stays, since the shape is still inside the
    // second volume; the next separation takes it to 0 and destroys it, after which made is stale.
    manager->onVolumesSeparate(shape, volume);
    EXPECT_EQ(manager->interactionCount(kInteractionVolume), 1u);
    manager->onVolumesSeparate(secondVolume, shape);
    EXPECT_EQ(manager->interactionCount(kInteractionVolume), 0u);
    InteractionElement* wheel = makeShape(makeActor(), kInteractionShapeWheel);
    manager->onVolumesOverlap(volume, wheel);
    EXPECT_EQ(manager->interactionCount(kInteractionVolume), 0u) << "wheels make no volume interactions";
}

} // namespace

} // namespace vireo::physicssdk::api::interactiontest
