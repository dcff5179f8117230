// The delayed-call manager driven through a time manager whose clock the tests set: due-time order with
// ties in scheduling order, phases and the next-frame bit, calls scheduled or cancelled from inside a pass,
// catching up of repeating calls, calls of destroyed objects, cleanups, delayed destruction, refused input
// and the class registration.
#include "world/DelayedCallManager.h"
#include "support/EntityTestWorld.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

// The id ties three places together: getClassId() returns it, SetUp() registers the factory under
// it, and produceObject() is asked for it. A class registered in the test world must not share it.
constexpr int32_t kDelayedCallTestTargetClassId = 230;

// A plain object that calls can belong to.
class DelayedCallTestTarget : public Object {
public:
    DelayedCallTestTarget(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return kDelayedCallTestTargetClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        // The label is passed twice: once to the macro itself and once as the constructor's first
        // argument.
        return VIREO_NEW(DelayedCallTestTarget, label, label, mode);
    }
};

// What the callbacks and cleanups did, in order: "<label>" for a call, "~<label>" for a cleanup.
std::vector<std::string> g_delayedCallTestLog;
// Counts messages at exactly the error level. SetUp() sets it back to zero, so a test can compare
// it with an absolute number.
int g_delayedCallTestErrors = 0;
// Callbacks are plain functions and cannot reach the fixture, so the ones that call back into the
// manager find it and the target through these globals.
DelayedCallManager* g_delayedCallTestManager = nullptr;
int32_t g_delayedCallTestTargetId = 0;

bool delayedCallTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_delayedCallTestErrors;
    }
    return true;
}

// User data of the tests: a label (a string literal).
void* delayedCallTestLabel(const char* label) {
    // The cast only fits the literal into the void* of the user data. The callbacks, the cleanup
    // and the predicate read it back as const char* and must not write through it.
    return const_cast<char*>(label);
}

void delayedCallTestRecord(Object*, void* userData) {
    g_delayedCallTestLog.emplace_back(static_cast<const char*>(userData));
}

void delayedCallTestCleanup(void* userData) {
    g_delayedCallTestLog.push_back(std::string("~") + static_cast<const char*>(userData));
}

// Compares the text and not the pointers, so two literals with the same letters match even if they
// have different addresses.
bool delayedCallTestLabelIs(void* userData, void* predicateData) {
    return std::string(static_cast<const char*>(userData)) == static_cast<const char*>(predicateData);
}

class DelayedCallTestWorld : public testing::Test {
protected:
    void SetUp() override {
        // The classes are registered by the function handed to the world's start, because the
        // produceObject() calls below look them up by id.
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerDelayedCallManagerClass();
                addClassRecord(kDelayedCallTestTargetClassId, kObjectClassId, "DelayedCallTestTarget",
                               sizeof(DelayedCallTestTarget), &DelayedCallTestTarget::create, false);
            },
            nullptr);
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager = static_cast<DelayedCallManager*>(
            produceObject(DelayedCallManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // A fatal failure here ends SetUp() and skips the test body, so no test goes on with a
        // null manager.
        ASSERT_NE(time, nullptr);
        ASSERT_NE(manager, nullptr);
        // The free functions such as addDelayedCall() take no manager and find it through this
        // table. Calls made directly on the fixture's pointer do not show whether the slot is
        // filled.
        setManagerInTable(kManagerSlotTime, time);
        setManagerInTable(kManagerSlotDelayedCalls, manager);
        // With the clock at 0, the due time of a call equals its delay, which is what most
        // expected numbers below build on.
        setFrame(0.0, 1);
        target = produceObject(kDelayedCallTestTargetClassId, 0, kMemLabelObject, kCreateRegistered);
        g_delayedCallTestManager = manager;
        g_delayedCallTestTargetId = target->getInstanceId();
        g_delayedCallTestLog.clear();
        g_delayedCallTestErrors = 0;
        // The listener is added once per process and stays across tests. Adding it in each SetUp()
        // could count one error several times.
        static bool listening = false;
        if (!listening) {
            addLogListener(delayedCallTestCountErrors);
            listening = true;
        }
    }
    void TearDown() override {
        // Cleared before the world stops, so the global does not keep pointing at a manager that
        // is gone.
        g_delayedCallTestManager = nullptr;
        stopEntityTestWorld();
    }

    // The active clock's time and the frame count that the next pass reads.
    void setFrame(double seconds, int32_t frame) {
        // Due times are compared with the clock, while the frame count matters for calls that
        // carry the next-frame bit. Nothing advances either value between two calls of this
        // method.
        time->activeClock.time = seconds;
        time->frameCount = frame;
    }
    // Each call made here belongs to the target and has a cleanup, so a single call that runs
    // leaves two entries, "x" and then "~x".
    void scheduleLabel(const char* label, float delay, uint32_t flags = kDelayedCallPhaseUpdate,
                       float repeatRate = 0.0f) {
        manager->schedule(delayedCallTestRecord, target->getInstanceId(), delay, delayedCallTestLabel(label),
                          repeatRate, delayedCallTestCleanup, flags);
    }
    std::vector<std::string> run(uint32_t phase) {
        // Entries from before the pass are dropped, including cleanups caused by an earlier
        // clear(), so the result holds what this one pass did. Tests that check cancel() or
        // clear() read the global log instead.
        g_delayedCallTestLog.clear();
        manager->update(phase);
        return g_delayedCallTestLog;
    }
    // Looks the object up by id, so it can be asked after a destruction, when the pointer must no
    // longer be used.
    static bool alive(int32_t id) { return findObjectByInstanceId(id) != nullptr; }

    TimeManager* time = nullptr;
    DelayedCallManager* manager = nullptr;
    Object* target = nullptr;
};

using DelayedCallTestLog = std::vector<std::string>;

// The calls are scheduled out of order on purpose. At time 1.0 the due times 0.75, 0.25, 0.5 and
// 0.25 have passed and 2.0 has not; the two at 0.25 keep the order in which they were scheduled.
TEST_F(DelayedCallTestWorld, DueCallsRunInDueTimeOrderAndTiesInSchedulingOrder) {
    scheduleLabel("late", 0.75f);
    scheduleLabel("first", 0.25f);
    scheduleLabel("middle", 0.5f);
    scheduleLabel("first-again", 0.25f);
    scheduleLabel("not-due", 2.0f);
    setFrame(1.0, 2);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate),
              (DelayedCallTestLog{"first", "~first", "first-again", "~first-again", "middle", "~middle",
                                  "late", "~late"}));
    EXPECT_EQ(manager->getCallCount(), 1u);
    // The first element of the collection is the call with the earliest due time, here the only
    // one left.
    EXPECT_FLOAT_EQ(manager->getCalls().begin()->dueTime, 2.0f);
}

TEST_F(DelayedCallTestWorld, CallRunsOnlyInAPhaseOfItsMask) {
    struct Case {
        uint32_t flags;
        uint32_t phase;
        bool runs;
    };
    const Case cases[] = {
        {kDelayedCallPhaseUpdate, kDelayedCallPhaseUpdate, true},
        {kDelayedCallPhaseUpdate, kDelayedCallPhaseFixedStep, false},
        {kDelayedDestroyFlags, kDelayedCallPhaseFixedStep, true},
        {kDelayedDestroyFlags, kDelayedCallPhaseEndOfFrame, false},
        {kDelayedCallPhaseEndOfFrame, kDelayedCallPhaseEndOfFrame, true},
        {0x07, kDelayedCallPhaseBeforeFixedStep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " phase " << c.phase);
        // Removes the call that a case with a non-matching phase left behind; otherwise it would
        // be counted in the next case.
        manager->clear();
        setFrame(0.0, 1);
        scheduleLabel("call", 0.5f, c.flags);
        // The clock is past the due time and the frame is four later, so neither the delay nor a
        // next-frame hold can keep the call back. The phase alone decides.
        setFrame(1.0, 5);
        EXPECT_EQ(run(c.phase), c.runs ? (DelayedCallTestLog{"call", "~call"}) : DelayedCallTestLog{});
        // A due call whose phase does not match stays queued; it is not dropped.
        EXPECT_EQ(manager->getCallCount(), c.runs ? 0u : 1u);
    }
}

TEST_F(DelayedCallTestWorld, ZeroDelayBecomesTheMinimumDelay) {
    setFrame(8.0, 3);
    scheduleLabel("soon", 0.0f);
    ASSERT_EQ(manager->getCallCount(), 1u);
    const DelayedCall& call = *manager->getCalls().begin();
    // The sum is formed in double and rounded to float once, and the exact comparison expects the
    // manager to do the same.
    EXPECT_EQ(call.dueTime, static_cast<float>(8.0 + static_cast<double>(kMinimumCallDelay)));
    // Floats near 8 are about 0.00000095 apart, so the minimum delay has to be large enough not to
    // vanish in the rounding.
    EXPECT_GT(call.dueTime, 8.0f);
    // Without the next-frame bit no frame is recorded, and -1 stands for that.
    EXPECT_EQ(call.notBeforeFrame, -1);
    EXPECT_FALSE(call.repeats);
    // Not due at the time it was scheduled.
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), DelayedCallTestLog{});
}

namespace {

// Schedules "child" with delay 0 in the update phase from inside a pass.
void delayedCallTestScheduleChild(Object*, void*) {
    g_delayedCallTestLog.emplace_back("parent");
    g_delayedCallTestManager->schedule(delayedCallTestRecord, g_delayedCallTestTargetId, 0.0f,
                                       delayedCallTestLabel("child"), 0.0f, nullptr, kDelayedCallPhaseUpdate);
}

// Schedules "held" already due, with flags 0x0a, from inside a pass.
void delayedCallTestScheduleHeld(Object*, void*) {
    g_delayedCallTestManager->schedule(delayedCallTestRecord, g_delayedCallTestTargetId, -1.0f,
                                       delayedCallTestLabel("held"), 0.0f, nullptr,
                                       kDelayedCallPhaseUpdate | kDelayedCallNotThisFrame);
}

} // namespace

TEST_F(DelayedCallTestWorld, CallScheduledDuringAPassWaitsForTheNextMatchingPass) {
    manager->schedule(delayedCallTestScheduleChild, target->getInstanceId(), 0.5f, nullptr, 0.0f, nullptr,
                      kDelayedCallPhaseUpdate);
    setFrame(1.0, 2);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"parent"}));
    // The second update phase of the frame: not due yet.
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), DelayedCallTestLog{});
    // The step of 0.02 seconds is longer than the minimum delay, so the child is due now; the
    // first pass below skips it just because of its phase.
    setFrame(1.02, 3);
    EXPECT_EQ(run(kDelayedCallPhaseBeforeFixedStep), DelayedCallTestLog{});
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"child"}));
}

TEST_F(DelayedCallTestWorld, NextFrameBitHoldsADueCallThroughTheFramesLaterUpdatePhase) {
    manager->schedule(delayedCallTestScheduleHeld, target->getInstanceId(), 0.5f, nullptr, 0.0f, nullptr,
                      kDelayedCallPhaseUpdate);
    setFrame(1.0, 4);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), DelayedCallTestLog{});
    ASSERT_EQ(manager->getCallCount(), 1u);
    // The bit is turned into a frame number when the call is scheduled: frame 4 plus one.
    EXPECT_EQ(manager->getCalls().begin()->notBeforeFrame, 5);
    // After the post-update list of the same frame: due, but held.
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), DelayedCallTestLog{});
    setFrame(1.02, 5);
    // The hold ends in the recorded frame itself: 5 is not before 5.
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"held"}));
}

// A late repeating call is caught up within one pass. Three intervals behind, the clock is 0.25 +
// 0.25 * 3 = 1.0, so the due times 0.25, 0.5, 0.75 and 1.0 give four runs and the next one is
// 1.25.
TEST_F(DelayedCallTestWorld, RepeatingCallBehindByKIntervalsRunsKPlusOneTimes) {
    struct Case {
        const char* name;
        int intervalsBehind;
        uint32_t flags;
        bool withLaterCall;
        int expectedRuns;
    };
    // In the last case the next-frame bit must hold again after each run. The call was scheduled
    // in frame 1 and may run in frame 2, but after one run it waits for a later frame although its
    // new due time 0.5 has already passed.
    const Case cases[] = {
        {"on time", 0, kDelayedCallPhaseUpdate, false, 1},
        {"three behind, alone", 3, kDelayedCallPhaseUpdate, false, 4},
        {"three behind, before a later call", 3, kDelayedCallPhaseUpdate, true, 4},
        {"three behind, held to the next frame", 3, kDelayedCallPhaseUpdate | kDelayedCallNotThisFrame, false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->clear();
        setFrame(0.0, 1);
        scheduleLabel("tick", 0.25f, c.flags, 0.25f);
        if (c.withLaterCall) {
            // Due at 2.5, this call never runs here. It checks that the repeating call is put back
            // in front of it after each run and is still found by the same pass.
            scheduleLabel("later", 2.5f);
        }
        setFrame(0.25 + 0.25 * c.intervalsBehind, 2);
        const DelayedCallTestLog log = run(kDelayedCallPhaseUpdate);
        // The log holds "tick" alone; a "~tick" in it would mean that the user data was cleaned up
        // while the call still needs it.
        EXPECT_EQ(log, DelayedCallTestLog(static_cast<size_t>(c.expectedRuns), "tick"));
        // The repeating call stays, due one interval after its last run; its cleanup has not run.
        EXPECT_EQ(manager->getCallCount(), c.withLaterCall ? 2u : 1u);
        EXPECT_FLOAT_EQ(manager->getCalls().begin()->dueTime, 0.25f * static_cast<float>(c.expectedRuns + 1));
    }
}

// Floats near 1000 are about 0.00006 apart, so adding 1e-12 leaves a due time unchanged. Catching
// up by plain addition would never get past the clock; the due time has to move by at least one
// representable step per run.
TEST_F(DelayedCallTestWorld, RepeatRateBelowTheTimeResolutionStillEndsThePass) {
    setFrame(1000.0, 1);
    // The negative delay puts the first due time slightly before 1000, so there is something to
    // catch up.
    scheduleLabel("tiny", -0.001f, kDelayedCallPhaseUpdate, 1e-12f);
    setFrame(1000.0, 2);
    const DelayedCallTestLog log = run(kDelayedCallPhaseUpdate);
    // The exact number of runs depends on the size of the smallest step, so the test only asks for
    // more than one.
    EXPECT_GT(log.size(), 1u);
    ASSERT_EQ(manager->getCallCount(), 1u);
    EXPECT_GT(manager->getCalls().begin()->dueTime, 1000.0f);
}

namespace {

// Cancels the calls labelled "victim" of the target.
void delayedCallTestCancelVictim(Object*, void* userData) {
    g_delayedCallTestLog.emplace_back(static_cast<const char*>(userData));
    g_delayedCallTestManager->cancel(g_delayedCallTestTargetId, delayedCallTestRecord, delayedCallTestLabelIs,
                                     delayedCallTestLabel("victim"));
}

// Clears the whole manager from inside a pass.
void delayedCallTestClearAll(Object*, void*) {
    g_delayedCallTestLog.emplace_back("clear");
    g_delayedCallTestManager->clear();
}

// Starts a pass from inside a pass.
void delayedCallTestNestedUpdate(Object*, void*) {
    g_delayedCallTestLog.emplace_back("outer");
    g_delayedCallTestManager->update(kDelayedCallPhaseUpdate);
}

} // namespace

// The first three calls tie at 0.25, so the victim is the very next call when the callback removes
// it. The pass must not hold on to that element across a callback. Both victims are cleaned up
// inside cancel(), before the survivor runs.
TEST_F(DelayedCallTestWorld, CancellingTheNextCallFromACallbackSkipsItAndTheRestRuns) {
    manager->schedule(delayedCallTestCancelVictim, target->getInstanceId(), 0.25f,
                      delayedCallTestLabel("killer"), 0.0f, nullptr, kDelayedCallPhaseUpdate);
    scheduleLabel("victim", 0.25f);
    scheduleLabel("survivor", 0.25f);
    scheduleLabel("victim", 0.5f);
    setFrame(1.0, 2);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate),
              (DelayedCallTestLog{"killer", "~victim", "~victim", "survivor", "~survivor"}));
    EXPECT_EQ(manager->getCallCount(), 0u);
}

// The callback empties the collection the pass is walking through, its own call included. The pass
// has to notice that nothing is left.
TEST_F(DelayedCallTestWorld, ClearingFromACallbackEndsThePassAfterCleaningUp) {
    manager->schedule(delayedCallTestClearAll, target->getInstanceId(), 0.25f, nullptr, 0.0f, nullptr,
                      kDelayedCallPhaseUpdate);
    scheduleLabel("next", 0.25f);
    setFrame(1.0, 2);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"clear", "~next"}));
    EXPECT_EQ(manager->getCallCount(), 0u);
}

TEST_F(DelayedCallTestWorld, PassStartedInsideAPassIsRefused) {
    manager->schedule(delayedCallTestNestedUpdate, target->getInstanceId(), 0.25f, nullptr, 0.0f, nullptr,
                      kDelayedCallPhaseUpdate);
    scheduleLabel("next", 0.5f);
    setFrame(1.0, 2);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"outer", "next", "~next"}));
    // The log alone would not show the refusal, since an inner pass that ran "next" would produce
    // the same entries. The error count tells the two apart.
    EXPECT_EQ(g_delayedCallTestErrors, 1);
}

TEST_F(DelayedCallTestWorld, CancelMatchesObjectCallbackAndPredicateAndCleansUp) {
    Object* other = produceObject(kDelayedCallTestTargetClassId, 0, kMemLabelObject, kCreateRegistered);
    scheduleLabel("a", 1.0f);
    scheduleLabel("b", 1.0f);
    // Same callback and label as the target's first call but another object, so it shows that the
    // object id takes part in the match.
    manager->schedule(delayedCallTestRecord, other->getInstanceId(), 1.0f, delayedCallTestLabel("a"), 0.0f,
                      delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    manager->schedule(delayedCallTestCancelVictim, target->getInstanceId(), 1.0f, delayedCallTestLabel("c"),
                      0.0f, delayedCallTestCleanup, kDelayedCallPhaseUpdate);

    EXPECT_TRUE(manager->hasPending(target->getInstanceId(), delayedCallTestRecord, delayedCallTestLabelIs,
                                    delayedCallTestLabel("a")));
    // A call labelled "c" is pending, but with a different callback, so the label alone is not
    // enough.
    EXPECT_FALSE(manager->hasPending(target->getInstanceId(), delayedCallTestRecord, delayedCallTestLabelIs,
                                     delayedCallTestLabel("c")));
    manager->cancel(target->getInstanceId(), delayedCallTestRecord, delayedCallTestLabelIs,
                    delayedCallTestLabel("a"));
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~a"}));
    // Left are "b", the other object's "a" and "c".
    EXPECT_EQ(manager->getCallCount(), 3u);
    EXPECT_TRUE(hasDelayedCall(manager, other->getInstanceId(), delayedCallTestRecord, nullptr, nullptr));

    // Without a predicate every call of the object with the callback goes.
    g_delayedCallTestLog.clear();
    cancelDelayedCalls(manager, target->getInstanceId(), delayedCallTestRecord, nullptr, nullptr);
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~b"}));
    EXPECT_EQ(manager->getCallCount(), 2u);

    g_delayedCallTestLog.clear();
    // Two callbacks can be named at once. The first matches "c"; for the second, this object has
    // no calls left.
    manager->cancelForObject(target->getInstanceId(), delayedCallTestCancelVictim, delayedCallTestRecord);
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~c"}));
    EXPECT_FALSE(manager->hasPending(target->getInstanceId(), delayedCallTestCancelVictim, nullptr, nullptr));
    EXPECT_EQ(manager->getCallCount(), 1u);
    // A null manager is answered with false, even though the other object's call is still pending
    // in the real one.
    EXPECT_FALSE(hasDelayedCall(nullptr, other->getInstanceId(), delayedCallTestRecord, nullptr, nullptr));
}

TEST_F(DelayedCallTestWorld, CallsOfAGoneObjectAreDroppedWhenTheyComeDueInTheirPhase) {
    Object* doomed = produceObject(kDelayedCallTestTargetClassId, 0, kMemLabelObject, kCreateRegistered);
    const int32_t doomedId = doomed->getInstanceId();
    manager->schedule(delayedCallTestRecord, doomedId, 0.25f, delayedCallTestLabel("single"), 0.0f,
                      delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    manager->schedule(delayedCallTestRecord, doomedId, 0.25f, delayedCallTestLabel("repeating"), 0.25f,
                      delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    // Object id 0 belongs to no object, so this call is treated like those of a destroyed one.
    manager->schedule(delayedCallTestRecord, 0, 0.25f, delayedCallTestLabel("nobody"), 0.0f,
                      delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    destroyObject(doomed);
    setFrame(1.0, 2);
    // Waiting in another phase, they stay.
    EXPECT_EQ(run(kDelayedCallPhaseFixedStep), DelayedCallTestLog{});
    EXPECT_EQ(manager->getCallCount(), 3u);
    // The cleanups run but the callbacks do not, and the repeating call is dropped instead of
    // being scheduled again.
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"~single", "~repeating", "~nobody"}));
    EXPECT_EQ(manager->getCallCount(), 0u);
}

TEST_F(DelayedCallTestWorld, SingleCallRunsBeforeItsCleanupAndClearAndDestructionCleanUpTheRest) {
    scheduleLabel("once", 0.25f);
    scheduleLabel("kept", 5.0f);
    // No cleanup without user data.
    manager->schedule(delayedCallTestRecord, target->getInstanceId(), 5.0f, nullptr, 0.0f,
                      delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    setFrame(1.0, 2);
    EXPECT_EQ(run(kDelayedCallPhaseUpdate), (DelayedCallTestLog{"once", "~once"}));
    g_delayedCallTestLog.clear();
    manager->clear();
    // Only one entry: the call without user data was removed without running its cleanup, which
    // would otherwise have built a string from a null pointer.
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~kept"}));
    EXPECT_EQ(manager->getCallCount(), 0u);

    g_delayedCallTestLog.clear();
    scheduleLabel("at-shutdown", 5.0f);
    destroyObject(manager);
    manager = nullptr;
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~at-shutdown"}));
    // Destroying the manager also empties its slot, so the lookup gives null and not a dangling
    // pointer.
    EXPECT_EQ(getDelayedCallManager(), nullptr);
}

// The user data passes to the manager with the call, even if the call is refused, so its cleanup
// runs at once and the caller must not release it again.
TEST_F(DelayedCallTestWorld, RefusedCallsAreReportedAndTheirUserDataCleanedUp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    manager->schedule(nullptr, target->getInstanceId(), 1.0f, delayedCallTestLabel("no-callback"), 0.0f,
                      delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    // NaN compares false with every number, so such a due time would have no place in an ordered
    // collection.
    scheduleLabel("nan-delay", nan);
    scheduleLabel("infinite-rate", 1.0f, kDelayedCallPhaseUpdate, infinity);
    EXPECT_EQ(manager->getCallCount(), 0u);
    EXPECT_EQ(g_delayedCallTestErrors, 3);
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~no-callback", "~nan-delay", "~infinite-rate"}));
}

TEST_F(DelayedCallTestWorld, DelayedDestructionRunsInTheFirstFixedStepOrUpdatePassAfterTheDelay) {
    struct Case {
        uint32_t phase;
        bool destroyed;
    };
    const Case cases[] = {
        {kDelayedCallPhaseBeforeFixedStep, false},
        {kDelayedCallPhaseEndOfFrame, false},
        {kDelayedCallPhaseFixedStep, true},
        {kDelayedCallPhaseUpdate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase);
        manager->clear();
        setFrame(0.0, 1);
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        entity->activate();
        // The ids are taken before the passes, because both objects may be gone by the time they
        // are checked.
        const int32_t entityId = entity->getInstanceId();
        const int32_t transformId = transform->getInstanceId();
        scheduleDestroyObject(entity, 0.5f);
        setFrame(0.25, 2);
        // The phase matches but the due time 0.5 is still ahead at 0.25, so the entity has to
        // survive this pass.
        manager->update(kDelayedCallPhaseUpdate);
        EXPECT_TRUE(alive(entityId));
        setFrame(0.75, 3);
        manager->update(c.phase);
        EXPECT_EQ(alive(entityId), !c.destroyed);
        // The component goes or stays together with its entity.
        EXPECT_EQ(alive(transformId), !c.destroyed);
        if (!c.destroyed) {
            // In the cases where the entity survives, it is destroyed by hand; its pending call is
            // removed by clear() at the start of the next case.
            destroyObjectImmediately(entity, true);
        }
    }
    EXPECT_EQ(g_delayedCallTestErrors, 0);
}

TEST_F(DelayedCallTestWorld, DelayedDestructionOfNullIsDroppedWhenDue) {
    // The number of objects is compared before and after, to show that the dropped call destroyed
    // nothing.
    const int32_t before = findObjectsOfClass(kObjectClassId, nullptr, false);
    scheduleDestroyObject(nullptr, 0.0f);
    ASSERT_EQ(manager->getCallCount(), 1u);
    // Null is accepted when scheduling and stored as id 0; the call is dropped only once it is
    // due, and without an error.
    EXPECT_EQ(manager->getCalls().begin()->objectId, 0);
    EXPECT_EQ(manager->getCalls().begin()->phaseMask, kDelayedDestroyFlags);
    setFrame(1.0, 2);
    manager->update(kDelayedCallPhaseUpdate);
    EXPECT_EQ(manager->getCallCount(), 0u);
    EXPECT_EQ(findObjectsOfClass(kObjectClassId, nullptr, false), before);
    EXPECT_EQ(g_delayedCallTestErrors, 0);
}

TEST_F(DelayedCallTestWorld, WithoutAManagerCallsAreReportedAndDropped) {
    // Only the table entry is taken away; the manager object lives on and is put back below.
    setManagerInTable(kManagerSlotDelayedCalls, nullptr);
    addDelayedCall(delayedCallTestRecord, target->getInstanceId(), 1.0f, delayedCallTestLabel("lost"), 0.0f,
                   delayedCallTestCleanup, kDelayedCallPhaseUpdate);
    scheduleDestroyObject(target, 0.0f);
    EXPECT_EQ(g_delayedCallTestLog, (DelayedCallTestLog{"~lost"}));
    // One error for each function. The destruction is not carried out at once instead, so the
    // target is still alive.
    EXPECT_EQ(g_delayedCallTestErrors, 2);
    EXPECT_TRUE(alive(target->getInstanceId()));
    setManagerInTable(kManagerSlotDelayedCalls, manager);
    addDelayedCall(delayedCallTestRecord, target->getInstanceId(), 1.0f, delayedCallTestLabel("kept"), 0.0f,
                   nullptr, kDelayedCallPhaseUpdate);
    EXPECT_EQ(manager->getCallCount(), 1u);
}

// Uses no fixture: it creates and destroys its own registry, so what it finds comes from this
// single registration call and not from the test world.
TEST(DelayedCallManagerRegistration, RegistersClass98OverGlobalManagerWithAFactory) {
    createClassRegistry();
    registerDelayedCallManagerClass();
    const ClassRecord* record = findClassRecord(DelayedCallManager::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, String("DelayedCallManager"));
    EXPECT_EQ(record->name.size(), 18u);
    EXPECT_FALSE(record->isAbstract);
    // The whole base chain must be known after that call, up to ManagerBase.
    EXPECT_EQ(getBaseClassId(DelayedCallManager::kClassId), GlobalManager::kClassId);
    EXPECT_EQ(getBaseClassId(GlobalManager::kClassId), ManagerBase::kClassId);
    ASSERT_NE(record->factory, nullptr);
    Object* made = record->factory(kMemLabelObject, kCreateRegistered);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassId(), DelayedCallManager::kClassId);
    EXPECT_EQ(made->getMemoryLabel(), kMemLabelObject);
    // The object came straight from the factory and belongs to no world, so it is deleted by hand
    // before the registry goes.
    deleteObjectWithoutUnregister(made);
    destroyClassRegistry();
}

} // namespace vireo
