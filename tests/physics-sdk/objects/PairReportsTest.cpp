// Actor pair reports and the interaction manager's bookkeeping lists: the events of every combination of
// touching now, touching before and the two threshold bytes; force sums read as zero when stale; the word
// form of a report with and without a stream, and nothing for a released actor; the delivery list's order,
// its refusal of a listed node and its delivery of nodes pushed after it was drained; finalising a stream
// (public ids, released flags, entries kept, extra point words stepped over); reports over steps (touch
// found, still touching, touch lost) to a callback, the pair record freed after its final report when its
// last interaction went during the step, and the bookkeeping when reports are off; the reporting list's
// swap removal; the debugger's contact batches of 128 and its pair events, a shared report sent once with
// every interaction's points; the body core's countdown record.
#include "InteractionTestSupport.h"

#include <cstring>
#include <vector>

namespace vireo::physicssdk::api::interactiontest {

namespace {

// Gives the float's bit pattern, so stream words can be compared exactly and floats can be pushed
// as words: 1.0f gives 0x3F800000. The memcpy avoids reading a float through a uint32_t pointer,
// which the aliasing rules forbid.
uint32_t reportFloatWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// ---- events ----

struct EventCase {
    bool touchingNow;
    // A count rather than a flag: any nonzero value stands for touching before, and the table uses
    // 1, 2 and 3 for it.
    uint16_t touchCount;
    bool above;
    bool wasAbove;
    bool emit;
    uint32_t events;
};

class PairReportEventsTest : public InteractionTest, public testing::WithParamInterface<EventCase> {};

TEST_P(PairReportEventsTest, TheEventsFollowTheTouchAndThresholdStates) {
    const EventCase& c = GetParam();
    ActorPairRecord record(nullptr, nullptr);
    ActorPairReport report;
    record.report = &report;
    record.touchingNow = c.touchingNow ? 1 : 0;
    record.touchCount = c.touchCount;
    report.aboveThreshold = c.above ? 1 : 0;
    report.wasAboveThreshold = c.wasAbove ? 1 : 0;
    // Starts as the opposite of the expected answer, so the check on emit passes only if the call
    // really writes it.
    bool emit = !c.emit;
    EXPECT_EQ(computePairReportEvents(record, emit), c.events);
    EXPECT_EQ(emit, c.emit);
    // The report is declared after the record and so is destroyed first; clearing the pointer
    // keeps the record from outliving what it points to.
    record.report = nullptr;
}

constexpr uint32_t kLost = kPairEventTouchLost;
constexpr uint32_t kFound = kPairEventTouchFound;
constexpr uint32_t kStill = kPairEventTouching;
constexpr uint32_t kRose = kPairEventForceRose;
constexpr uint32_t kFell = kPairEventForceFell;
constexpr uint32_t kAbove = kPairEventForceAbove;

// While the pair touches now and before, the two threshold bytes are compared with each other. In
// the other touching states only one byte counts: a found touch adds kFell whenever wasAbove is
// set, even with above set too, and never kRose; a lost touch adds kRose whenever above is set,
// whatever wasAbove says. Without a touch now or before, emit is false and the bytes are ignored.
INSTANTIATE_TEST_SUITE_P(
    EveryState, PairReportEventsTest,
    testing::Values(
        // touching now, before: still touching; the threshold bytes pick the force event
        EventCase{true, 2, false, false, true, kStill}, EventCase{true, 1, true, false, true, kStill | kRose},
        EventCase{true, 1, false, true, true, kStill | kFell},
        EventCase{true, 1, true, true, true, kStill | kAbove},
        // touching now only: found; a latched threshold falls
        EventCase{true, 0, false, false, true, kFound}, EventCase{true, 0, true, false, true, kFound},
        EventCase{true, 0, false, true, true, kFound | kFell},
        EventCase{true, 0, true, true, true, kFound | kFell},
        // touching before only: lost; the force may still rise
        EventCase{false, 1, false, false, true, kLost}, EventCase{false, 1, true, false, true, kLost | kRose},
        EventCase{false, 3, false, true, true, kLost}, EventCase{false, 1, true, true, true, kLost | kRose},
        // neither: nothing
        EventCase{false, 0, false, false, false, 0}, EventCase{false, 0, true, true, false, 0}));

// ---- one report ----

class PairReportTest : public InteractionTest {};

// The last argument of addForces is the step the sums belong to. Two additions in step 7
// accumulate (1 + 1 = 2 normal, 0.5 + 0.5 = 1 friction), while a read for step 8 answers zero
// without anyone having cleared them.
TEST_F(PairReportTest, ForceSumsOfAnEarlierStepReadAsZero) {
    ActorPairReport report;
    report.addForces({1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, 0.0f}, 7);
    report.addForces({1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, 7);
    EXPECT_EQ(report.normalForce(7).x, 2.0f);
    EXPECT_EQ(report.frictionForce(7).x, 1.0f);
    EXPECT_EQ(report.normalForce(8).x, 0.0f);
    EXPECT_EQ(report.normalForce(8).y, 0.0f);
    EXPECT_EQ(report.frictionForce(8).x, 0.0f);
    // Carrying the sums of step 7 over would give 6 here instead of 4.
    report.addForces({4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 8);
    EXPECT_EQ(report.normalForce(8).x, 4.0f) << "a new step starts new sums";
}

// A counter of 2 needs two calls to run out, so only the second, at step 6, is stored; the call at
// step 7 must neither take the counter below 0 nor overwrite that step.
TEST_F(PairReportTest, ACountdownStoresTheStepAtWhichItRanOutOnly) {
    InteractionCountdownRecord countdown;
    countdown.counter = 2;
    countdown.countDown(5);
    EXPECT_EQ(countdown.ranOutAt, 0u);
    countdown.countDown(6);
    EXPECT_EQ(countdown.counter, 0);
    EXPECT_EQ(countdown.ranOutAt, 6u);
    countdown.countDown(7);
    EXPECT_EQ(countdown.counter, 0) << "a run-out countdown stays at 0";
    EXPECT_EQ(countdown.ranOutAt, 6u);
}

TEST_F(PairReportTest, TheWordFormEndsWithAZeroLengthWithoutAStreamAndCarriesTheStreamWithOne) {
    InteractionActor* a = makeActor();
    InteractionActor* b = makeActor();
    ActorPairRecord record(a, b);
    record.reportSource = manager.get();
    GrowableArray words;
    // With a null callback only the word form is written: the events word, kPairReportWords words
    // about the pair, then the stream's length in bytes, which is 0 here.
    writePairReport(nullptr, &words, record, kFound, false, host.stamp, m_resolver);
    ASSERT_EQ(words.count, 1u + kPairReportWords + 1u);
    EXPECT_EQ(words.data[0], kFound);
    EXPECT_EQ(words.data[1], a->id);
    EXPECT_EQ(words.data[2], b->id);
    EXPECT_EQ(words.data[3], 0u) << "no stream named";
    EXPECT_EQ(words.data[words.count - 1], 0u);

    ActorPairReport* report = record.getReport();
    ASSERT_NE(report, nullptr);
    report->beginEntry(3, 4, kStreamEntryInternal);
    report->beginPatch({0.0f, 1.0f, 0.0f});
    report->addPoint({1.0f, 2.0f, 3.0f}, -0.25f);
    // Set by hand because the stream is built by hand here; it is what makes the writer finalise
    // the stream, turning ids 3 and 4 into 503 and 504.
    report->needsFinalize = 1;
    report->addForces({0.0f, 9.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, host.stamp);
    words.clear();
    writePairReport(nullptr, &words, record, kStill, true, host.stamp, m_resolver);
    // The entry count, an entry header (two ids and a flags word), a patch header of 4 words and
    // one point of 4 words: 12 words, so the length word must read 48. The point's separation is
    // its fourth word, hence index 1 + 3 + 4 + 3 = 11 below.
    const uint32_t streamWords = 1 + 3 + 4 + 4;
    ASSERT_EQ(words.count, 1u + kPairReportWords + 1u + streamWords);
    EXPECT_EQ(words.data[3], report->id);
    EXPECT_EQ(words.data[5], reportFloatWord(9.0f)) << "normal force y";
    EXPECT_EQ(words.data[7], reportFloatWord(1.0f)) << "friction force x";
    EXPECT_EQ(words.data[1 + kPairReportWords], streamWords * 4u);
    // Steps over the events word, the pair's words and the length word to the stream's entry
    // count.
    const uint32_t* stream = words.data + 2 + kPairReportWords;
    EXPECT_EQ(stream[0], 1u);
    EXPECT_EQ(stream[1], 503u) << "finalised before delivery: public ids";
    EXPECT_EQ(stream[2], 504u);
    EXPECT_EQ(stream[11], reportFloatWord(0.25f))
        << "the separation's magnitude: its sign bit marks wide features";
    record.dropReport();

    // One released actor of the two is enough to suppress the whole report, even its events word.
    a->released = 1;
    words.clear();
    writePairReport(nullptr, &words, record, kLost, false, host.stamp, m_resolver);
    EXPECT_EQ(words.count, 0u) << "nothing for a released actor";
}

TEST_F(PairReportTest, FinalisingGivesPublicIdsAndReleasedFlagsAndKeepsTheEntries) {
    ActorPairReport report;
    report.resetStream();
    // An entry whose points carry a force word and feature words (one point with the wide form).
    report.beginEntry(1, 2, kStreamEntryForces | kStreamEntryFeatures);
    report.beginPatch({1.0f, 0.0f, 0.0f});
    report.addPoint({0.0f, 0.0f, 0.0f}, -0.1f);
    // addPoint writes the four common words only. The entry's flags promise a force word and a
    // feature word after them, so the test appends both itself.
    report.stream.pushBack(reportFloatWord(5.0f)).pushBack(7);
    report.addPoint({1.0f, 0.0f, 0.0f}, -0.2f);
    // Must come straight after addPoint, while the separation is still the last word of the
    // stream: its sign bit announces the wide form. The point then carries a force word and two
    // feature words, 7 words in all against 6 for the point before it.
    report.stream.data[report.stream.count - 1] |= kStreamPointWideFeatures;
    report.stream.pushBack(reportFloatWord(6.0f)).pushBack(8).pushBack(9);
    report.beginEntry(3, 4, kStreamEntryInternal);
    report.beginPatch({0.0f, 0.0f, 1.0f});
    report.addPoint({2.0f, 0.0f, 0.0f}, -0.3f);
    m_resolver.releasedIds = {4};
    finalizeReportStream(report, m_resolver);
    const uint32_t* words = report.stream.data;
    EXPECT_EQ(words[0], 2u) << "the entries stay";
    EXPECT_EQ(words[1], 1u) << "an entry with public ids already is left as it is";
    // Where the second entry starts: 1 + 3 + 4 + 6 + 7 = 21. Finalising reaches it only by
    // stepping over the extra words of both points; a fixed stride of four words per point would
    // land inside the first entry.
    const uint32_t second = 1 + 3 + 4 + (4 + 2) + (4 + 3);
    EXPECT_EQ(words[second], 503u);
    EXPECT_EQ(words[second + 1], 504u);
    // The upper half of an entry's flags word holds the released flags; only id 4, the entry's
    // second, was listed as released.
    EXPECT_EQ(words[second + 2] >> 16, kStreamEntryReleasedB);
    EXPECT_EQ(report.needsFinalize, 0);
    std::vector<float> separations;
    // Visits the points of both entries in stream order. The third separation comes out right only
    // if the visitor also steps over the first entry's extra words.
    visitReportPoints(report, [&](const Vector3&, const uint32_t* point) {
        float s;
        std::memcpy(&s, point + 3, sizeof(s));
        separations.push_back(s);
    });
    ASSERT_EQ(separations.size(), 3u);
    EXPECT_FLOAT_EQ(separations[2], 0.3f);
}

// The links live in the reports themselves, and a null next means not listed. The last node
// therefore points to itself, so that it too can be told from an unlisted one. Popping resets the
// link, which is why r1 can be pushed again later.
TEST_F(PairReportTest, TheDeliveryListHandsOutInOrderRefusesListedNodesAndDeliversLaterPushes) {
    ActorPairReport r1;
    ActorPairReport r2;
    ActorPairReport r3;
    ReportDeliveryList list;
    EXPECT_EQ(list.pop(), nullptr);
    EXPECT_TRUE(list.push(&r1));
    EXPECT_TRUE(list.push(&r2));
    EXPECT_FALSE(list.push(&r1));
    EXPECT_EQ(r2.getNext(), &r2) << "the last one marks the end with itself";
    EXPECT_EQ(list.pop(), &r1);
    EXPECT_EQ(r1.getNext(), nullptr);
    EXPECT_EQ(list.pop(), &r2);
    EXPECT_EQ(list.pop(), nullptr);
    EXPECT_TRUE(list.push(&r3));
    EXPECT_TRUE(list.push(&r1));
    EXPECT_EQ(list.pop(), &r3) << "pushed after the list was drained";
    // r1 is still listed here, so clearing has to reset the links of the remaining nodes and not
    // just forget the head.
    list.clear();
    EXPECT_EQ(r1.getNext(), nullptr);
    EXPECT_TRUE(list.empty());
}

// ---- reports over steps ----

TEST_F(PairReportTest, ATouchIsReportedFoundThenStillTouchingThenLost) {
    // Set before the overlap that creates the interaction, which is then expected to be a
    // reporting one, in slot 0 of the reporting list.
    host.reportFlags = kFound | kStill | kLost;
    host.pointsPerContact = 2;
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    auto* interaction = static_cast<CollisionInteraction*>(manager->findInteraction(a, b));
    ASSERT_NE(interaction, nullptr);
    EXPECT_TRUE(interaction->reportsContacts());
    EXPECT_EQ(interaction->managerIndex, 0u);
    interaction->setPairFlags(kPairFlagReportPoints);
    RecordingPairReports reports;
    stepReports(&reports);
    EXPECT_TRUE(reports.reports.empty()) << "no touch yet";
    host.touching = {orderedPair(a, b)};
    stepReports(&reports);
    stepReports(&reports);
    host.touching.clear();
    // Five steps give three reports: nothing, found, still touching, lost, nothing. The lost event
    // comes once, in the first step without the touch.
    stepReports(&reports);
    stepReports(&reports);
    ASSERT_EQ(reports.eventsOf.size(), 3u);
    EXPECT_EQ(reports.eventsOf[0], kFound);
    EXPECT_EQ(reports.eventsOf[1], kStill);
    EXPECT_EQ(reports.eventsOf[2], kLost);
    EXPECT_EQ(reports.reports[0].actorA, a->actor->id);
    ASSERT_NE(reports.reports[0].stream, nullptr);
    EXPECT_EQ(reports.reports[0].stream[0], 1u) << "one entry";
    EXPECT_EQ(reports.reports[0].stream[1], a->id + 500) << "public id";
    EXPECT_EQ(reports.reports[2].stream, nullptr) << "no points in the step the touch was lost";
}

TEST_F(PairReportTest, APairRecordWhoseLastInteractionWentInTheStepIsFreedAfterItsFinalReport) {
    host.reportFlags = kFound | kLost;
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    host.touching = {orderedPair(a, b)};
    RecordingPairReports reports;
    stepReports(&reports);
    ASSERT_EQ(reports.eventsOf.size(), 1u);
    // Fetched while the interaction still exists, since separating the volumes removes it and with
    // it the way to the record.
    ActorPairRecord* record = static_cast<CollisionInteraction*>(manager->findInteraction(a, b))->pairRecord;
    manager->onVolumesSeparate(a, b);
    EXPECT_EQ(record->references(), 1) << "held by the dirty list only";
    stepReports(&reports);
    ASSERT_EQ(reports.eventsOf.size(), 2u);
    EXPECT_EQ(reports.eventsOf[1], kLost);
    // The freed record is at the head of the pool's free list; comparing the address proves the
    // release without reading the freed record.
    EXPECT_EQ(manager->pools.pairRecords.freeListHead(), static_cast<void*>(record));
}

TEST_F(PairReportTest, WithReportsOffTheListedRecordsAreStillReleased) {
    host.reportFlags = kFound | kLost;
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    host.touching = {orderedPair(a, b)};
    manager->runNarrowPhasePass();
    ActorPairRecord* record = static_cast<CollisionInteraction*>(manager->findInteraction(a, b))->pairRecord;
    manager->onVolumesSeparate(a, b);
    // The false turns reports off. The dirty list must still be emptied, because after the
    // separation its reference is what keeps the record from going back to the pool.
    manager->deliverPairReports(nullptr, nullptr, m_resolver, false);
    EXPECT_TRUE(manager->dirtyPairs.empty());
    EXPECT_EQ(manager->pools.pairRecords.freeListHead(), static_cast<void*>(record));
}

// Each interaction stores its own slot in managerIndex, with 0xFFFFFFFF for not listed. Removing
// slot 0 of the remaining two moves made[1] from slot 1 to slot 0, and its stored index must
// follow.
TEST_F(PairReportTest, DeactivatingTheLastReportingEntryOnlyClearsItsIndexAndAnInnerOneTakesTheLast) {
    host.reportFlags = kFound;
    InteractionElement* hub = makeShape(makeActor());
    std::vector<CollisionInteraction*> made;
    for (int i = 0; i < 3; ++i) {
        InteractionElement* other = makeShape(makeActor());
        manager->onVolumesOverlap(hub, other);
        made.push_back(static_cast<CollisionInteraction*>(manager->findInteraction(hub, other)));
    }
    ASSERT_EQ(manager->reportingInteractions.size(), 3u);
    manager->deactivate(made[2]);
    EXPECT_EQ(made[2]->managerIndex, 0xFFFFFFFFu);
    EXPECT_EQ(manager->reportingInteractions.size(), 2u);
    EXPECT_EQ(made[1]->managerIndex, 1u);
    manager->deactivate(made[0]);
    EXPECT_EQ(manager->reportingInteractions.at(0), made[1]);
    EXPECT_EQ(made[1]->managerIndex, 0u);
    // The cleared index is what makes this harmless: acting on the old slot 0 would remove
    // made[1], which lives there now.
    manager->deactivate(made[0]);
    EXPECT_EQ(manager->reportingInteractions.size(), 1u) << "deactivating twice changes nothing";
}

// ---- the debugger ----

class RecordingDebuggerSink final : public DebuggerContactSink {
public:
    void sendContacts(const DebuggerContactRecord* records, uint32_t count) override {
        // Sizes are kept apart from the copied records, so a test can check how the points were
        // split as well as what they hold.
        batches.push_back(count);
        all.insert(all.end(), records, records + count);
    }
    void sendPairEvents(const DebuggerPairEvent* records, uint32_t count) override {
        events.insert(events.end(), records, records + count);
    }
    std::vector<uint32_t> batches;
    std::vector<DebuggerContactRecord> all;
    std::vector<DebuggerPairEvent> events;
};

class DebuggerBatchTest : public InteractionTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(DebuggerBatchTest, ContactPointsGoInBatchesOfAtMost128) {
    const uint32_t points = GetParam();
    host.reportFlags = kFound;
    host.pointsPerContact = points;
    InteractionElement* a = makeShape(makeActor());
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a, b);
    auto* interaction = static_cast<CollisionInteraction*>(manager->findInteraction(a, b));
    interaction->setPairFlags(kPairFlagReportPoints);
    host.touching = {orderedPair(a, b)};
    // The stamp and the narrow phase are run by hand, so the debugger reads the points before any
    // delivery has taken place.
    ++host.stamp;
    manager->runNarrowPhasePass();
    const PendingPair events[] = {{kInteractionContact, nullptr, a, b}, {4, nullptr, a, b}};
    manager->queueDebuggerPairEvents(events, 2);
    RecordingDebuggerSink sink;
    manager->streamContactsToDebugger(sink);
    // Full batches, then the remainder if there is one: 300 points give 128, 128 and 44, while 128
    // points give one batch and no empty one after it.
    std::vector<uint32_t> expected(points / kDebuggerContactBatch, kDebuggerContactBatch);
    if (points % kDebuggerContactBatch != 0) {
        expected.push_back(points % kDebuggerContactBatch);
    }
    EXPECT_EQ(sink.batches, expected);
    ASSERT_EQ(sink.all.size(), points);
    // The host numbers its points: x is the index and the separation 0.01 times it, so the last of
    // 300 has x 299 and separation 2.99. This shows that order is kept across batches.
    EXPECT_EQ(sink.all.back().point[0], float(points - 1));
    EXPECT_EQ(sink.all.back().normal[1], 1.0f);
    EXPECT_EQ(sink.all.back().firstId, a->actor->id);
    EXPECT_FLOAT_EQ(sink.all.back().separation, 0.01f * float(points - 1));
    ASSERT_EQ(sink.events.size(), 1u) << "kind 4 is not sent";
    // Pair events name the shape element's id, whereas the contact records above name the actor's.
    EXPECT_EQ(sink.events[0].firstId, a->id);
    // The stamp has not moved, so a second call belongs to the same step and must send neither the
    // points nor the queued events again.
    RecordingDebuggerSink again;
    manager->streamContactsToDebugger(again);
    EXPECT_TRUE(again.batches.empty()) << "a report's points go once per step";
    EXPECT_TRUE(again.events.empty());
    manager->deliverPairReports(nullptr, nullptr, m_resolver, true);
}

// One point, exactly a full batch, one over it, and more than two batches.
INSTANTIATE_TEST_SUITE_P(Counts, DebuggerBatchTest, testing::Values(1u, 128u, 129u, 300u));

// a1 and a2 belong to one actor, so both interactions with b write into the report of a single
// actor pair, 3 points each. Sending that report once per interaction would give 12 records
// instead of 6.
TEST_F(PairReportTest, TheDebuggerGetsAPairsPointsOnceWhenSeveralInteractionsShareItsReport) {
    host.reportFlags = kFound;
    host.pointsPerContact = 3;
    InteractionActor* actorA = makeActor();
    InteractionElement* a1 = makeShape(actorA);
    InteractionElement* a2 = makeShape(actorA);
    InteractionElement* b = makeShape(makeActor());
    manager->onVolumesOverlap(a1, b);
    manager->onVolumesOverlap(a2, b);
    for (InteractionElement* a : {a1, a2}) {
        static_cast<CollisionInteraction*>(manager->findInteraction(a, b))
            ->setPairFlags(kPairFlagReportPoints);
    }
    host.touching = {orderedPair(a1, b), orderedPair(a2, b)};
    ++host.stamp;
    manager->runNarrowPhasePass();
    RecordingDebuggerSink sink;
    manager->streamContactsToDebugger(sink);
    EXPECT_EQ(sink.all.size(), 6u) << "both interactions' points, each once";
    manager->deliverPairReports(nullptr, nullptr, m_resolver, true);
}

} // namespace

} // namespace vireo::physicssdk::api::interactiontest
