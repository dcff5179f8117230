// The load request base (reference count, completion and release callbacks) and the background loader:
// priority order, the hand-back to the main thread, the integration budget, synchronous requests,
// requests queued from several threads at once, the integration lock, the unused-asset request, the
// services it calls, and shutdown with requests pending.
#include "resources/BackgroundLoader.h"

#include "SettingsTestSupport.h"
#include "core/jobs/LoadRequest.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"
#include "core/time/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace vireo {

namespace {

// What one request's callbacks saw.
struct LoaderTestRecord {
    std::atomic<int> completions{0};
    std::atomic<int> releases{0};
    // One counter serves both callbacks, so zero means that neither the completion nor the release
    // ran off the main thread.
    std::atomic<int> offMainThread{0};
    // A plain pointer, written before completions is incremented; a thread that has seen the new
    // count therefore also sees the pointer.
    Object* completedWith = nullptr;
};

void loaderTestOnCompletion(Object* object, void* userData) {
    LoaderTestRecord* record = static_cast<LoaderTestRecord*>(userData);
    record->completedWith = object;
    ++record->completions;
    if (!isMainThread()) {
        ++record->offMainThread;
    }
}

void loaderTestOnRelease(void* userData) {
    LoaderTestRecord* record = static_cast<LoaderTestRecord*>(userData);
    ++record->releases;
    if (!isMainThread()) {
        ++record->offMainThread;
    }
}

// Counts destructor runs of LoaderTestRequest, not of plain LoadRequest objects. It lets a test
// check that a request was freed without touching the freed pointer.
std::atomic<int> g_loaderTestDestroyed{0};

// The order in which the worker performed requests, by tag.
struct LoaderTestOrder {
    // Guards tags while the worker appends. The test reads tags without the lock, which is sound
    // only after waitForAll has returned.
    Mutex lock;
    DynamicArray<int> tags;
    void add(int tag) {
        MutexLock hold(lock);
        tags.pushBack(tag);
    }
};

// Holds perform until opened.
struct LoaderTestGate {
    std::atomic<bool> open{false};
    // Set by the worker before it starts to spin on open. A test that has seen it true knows the
    // request is current and no longer in the queue.
    std::atomic<bool> entered{false};
};

// A request whose behaviour is set by its public fields. The plain ones (handsBack, synchronous,
// performSeconds, gate, order) are read by the loader or its worker without a lock, so set them
// before enqueue. Only ready and the gate's flags are atomic and may change afterwards.
class LoaderTestRequest : public LoadRequest {
public:
    explicit LoaderTestRequest(int tagValue = 0, int32_t priorityValue = 0)
        : tag(tagValue), level(priorityValue) {}
    ~LoaderTestRequest() override { ++g_loaderTestDestroyed; }

    int32_t priority() override { return level; }
    bool readyForIntegration() override { return ready.load(); }
    bool needsMainThreadIntegration() override { return handsBack; }
    bool mustCompleteSynchronously() override { return synchronous; }
    void perform() override {
        // A violation is counted instead of asserted here: perform belongs on the worker and
        // integrate on the main thread, and both add to the same counter.
        if (isMainThread()) {
            ++wrongThread;
        }
        // The gate comes before the order entry and the performed count, so a request held here
        // still shows performed as 0 and has left no tag.
        if (gate != nullptr) {
            gate->entered = true;
            while (!gate->open.load()) {
                sleepSeconds(0.001);
            }
        }
        if (performSeconds > 0.0) {
            sleepSeconds(performSeconds);
        }
        if (order != nullptr) {
            order->add(tag);
        }
        ++performed;
        // A request that hands back must not be marked done yet, because integrate does that later
        // on the main thread. Without a hand-back integrate has no part to play, so the request
        // finishes here.
        if (!handsBack) {
            markDone();
        }
    }
    void integrate() override {
        if (!isMainThread()) {
            ++wrongThread;
        }
        ++integrated;
        markDone();
    }

    int tag;
    int32_t level;
    bool handsBack = false;
    bool synchronous = false;
    double performSeconds = 0.0;
    std::atomic<bool> ready{true};
    LoaderTestGate* gate = nullptr;
    LoaderTestOrder* order = nullptr;
    std::atomic<int> performed{0};
    std::atomic<int> integrated{0};
    std::atomic<int> wrongThread{0};
};

// Runs the loader's update until the condition holds or the seconds pass; true when it held.
template <typename Condition>
bool loaderTestUpdateUntil(BackgroundLoader& loader, Condition condition, double seconds = 20.0) {
    const double end = getRealtimeSeconds() + seconds;
    // The condition is tested before the first update and before the deadline, so a condition that
    // already holds causes no update, and one that turns true during the last sleep still counts
    // as success.
    while (!condition()) {
        if (getRealtimeSeconds() > end) {
            return false;
        }
        // Passing false leaves a hand-back alone until the request says it is ready; tests that
        // hold a request with ready = false depend on this.
        loader.update(false);
        sleepSeconds(0.001);
    }
    return true;
}

template <typename Condition> bool loaderTestWaitUntil(Condition condition, double seconds = 20.0) {
    const double end = getRealtimeSeconds() + seconds;
    while (!condition()) {
        if (getRealtimeSeconds() > end) {
            return false;
        }
        sleepSeconds(0.001);
    }
    return true;
}

// Service doubles.
std::atomic<int> g_loaderTestIntegrateCalls{0};
// The negative start value cannot be mistaken for a budget, so a comparison fails if the service
// was not called at all.
std::atomic<double> g_loaderTestLastBudget{-1.0};
void loaderTestIntegrate(double budgetSeconds) {
    ++g_loaderTestIntegrateCalls;
    g_loaderTestLastBudget = budgetSeconds;
}

std::atomic<int> g_loaderTestCollections{0};
std::atomic<int> g_loaderTestCollectionsOffMain{0};
std::atomic<int> g_loaderTestCollectionsWithScripts{0};
void loaderTestCollect(bool includeManaged) {
    ++g_loaderTestCollections;
    if (!isMainThread()) {
        ++g_loaderTestCollectionsOffMain;
    }
    if (includeManaged) {
        ++g_loaderTestCollectionsWithScripts;
    }
}

// Only the address is used, as a recognisable domain pointer that the attach double can be checked
// against.
int g_loaderTestDomainToken = 0;
std::atomic<int> g_loaderTestDomainReadsOffMain{0};
std::atomic<void*> g_loaderTestAttachedDomain{nullptr};
std::atomic<int> g_loaderTestAttachesOnMain{0};
std::atomic<int> g_loaderTestDetaches{0};
std::atomic<int> g_loaderTestDetachesOnMain{0};
void* loaderTestRootDomain() {
    if (!isMainThread()) {
        ++g_loaderTestDomainReadsOffMain;
    }
    return &g_loaderTestDomainToken;
}
void loaderTestAttach(void* domain) {
    g_loaderTestAttachedDomain = domain;
    if (isMainThread()) {
        ++g_loaderTestAttachesOnMain;
    }
}
void loaderTestDetach() {
    ++g_loaderTestDetaches;
    if (isMainThread()) {
        ++g_loaderTestDetachesOnMain;
    }
}

std::atomic<int> g_loaderTestProceduralWork{0};
std::atomic<int> g_loaderTestProceduralSteps{0};
// Works as a countdown with the step below: a start value of 2 reports unfinished twice, and after
// two steps reports finished. A step taken without asking first would drive the counter below zero
// and show up in the step count.
bool loaderTestProceduralUnfinished() {
    return g_loaderTestProceduralWork.load() > 0;
}
void loaderTestProceduralStep() {
    ++g_loaderTestProceduralSteps;
    --g_loaderTestProceduralWork;
}

} // namespace

// A class registry with one live run-time object, the target of the completions.
class BackgroundLoaderTestFixture : public testing::Test {
protected:
    void SetUp() override {
        settingsTestResetReports();
        createClassRegistry();
        // Registers the class only if the new registry does not have it already, which avoids a
        // second registration of the same class.
        if (findClassRecord(kObjectClassId) == nullptr) {
            registerObjectClass();
        }
        // A completion finds its object through the instance id, so the target has to be
        // registered before a request can deliver to it.
        registerObjectInstance(&target);
        // The services are shared by all loaders in the process, not held by the fixture's loader,
        // so they are cleared on both sides of a test.
        setBackgroundLoaderServices(BackgroundLoaderServices{});
        g_loaderTestDestroyed = 0;
        g_loaderTestIntegrateCalls = 0;
        g_loaderTestLastBudget = -1.0;
        g_loaderTestCollections = 0;
        g_loaderTestCollectionsOffMain = 0;
        g_loaderTestCollectionsWithScripts = 0;
        g_loaderTestDomainReadsOffMain = 0;
        g_loaderTestAttachedDomain = nullptr;
        g_loaderTestAttachesOnMain = 0;
        g_loaderTestDetaches = 0;
        g_loaderTestDetachesOnMain = 0;
        g_loaderTestProceduralWork = 0;
        g_loaderTestProceduralSteps = 0;
    }
    void TearDown() override {
        // Must come first: shutdown can still run callbacks, integrate a hand-back and call
        // services, and these need the target registered and the services in place. It is also
        // reached when an ASSERT has left a test early.
        loader.shutdown();
        setBackgroundLoaderServices(BackgroundLoaderServices{});
        unregisterObjectInstance(&target);
        destroyClassRegistry();
    }

    // A request with its completion set on the target; the caller keeps the creation reference.
    LoaderTestRequest* makeRequest(LoaderTestRecord& record, int tag = 0, int32_t priorityValue = 0) {
        LoaderTestRequest* request = new LoaderTestRequest(tag, priorityValue);
        // The record is passed by address and must outlive the callbacks, so tests declare it as a
        // local and wait for the loader before they return.
        request->setCompletion(loaderTestOnCompletion, &target, &record, loaderTestOnRelease);
        return request;
    }

    // Declared before the loader and therefore destroyed after it, so the loader never outlives
    // the object its completions point to.
    Object target{kMemLabelObject, kCreateRegistered};
    BackgroundLoader loader;
};

// ---- the request base -----------------------------------------------------------------------------------

TEST_F(BackgroundLoaderTestFixture, NewRequestStartsWithOneReferenceAndNothingSet) {
    LoadRequest* request = new LoadRequest();
    EXPECT_EQ(request->getReferenceCount(), 1);
    EXPECT_EQ(request->completionCallback, nullptr);
    EXPECT_EQ(request->releaseCallback, nullptr);
    EXPECT_EQ(request->result.instanceId, 0);
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->getProgress(), 0.0f);
    // retain returns the count from before the call: it gives 1 here while the count becomes 2.
    EXPECT_EQ(request->retain(), 1);
    EXPECT_EQ(request->getReferenceCount(), 2);
    // Two releases balance the creation reference and the retain above; the pointer must not be
    // used after the second.
    request->release();
    request->release();
}

TEST_F(BackgroundLoaderTestFixture, CompletionAndDropRunEachCallbackAtMostOnce) {
    struct Case {
        const char* name;
        bool completion;
        bool release;
        bool targetAlive;
        bool drop;
        int expectedCompletions;
        int expectedReleases;
    };
    // The flags are, in order: completion set, release set, target alive, drop. The last two rows
    // show that a release callback set without a completion callback does not run at all, neither
    // on invoke nor on drop.
    const Case cases[] = {
        {"invoke with a live target", true, true, true, false, 1, 1},
        {"invoke after the target went away", true, true, false, false, 0, 1},
        {"invoke without a release callback", true, false, true, false, 1, 0},
        {"drop", true, true, true, true, 0, 1},
        {"drop without a release callback", true, false, true, true, 0, 0},
        {"invoke without a completion callback", false, true, true, false, 0, 0},
        {"drop without a completion callback", false, true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own object, so that unregistering it in one case cannot affect the
        // next.
        Object other(kMemLabelObject, kCreateRegistered);
        registerObjectInstance(&other);
        LoaderTestRecord record;
        LoadRequest* request = new LoadRequest();
        request->setCompletion(c.completion ? loaderTestOnCompletion : nullptr, &other, &record,
                               c.release ? loaderTestOnRelease : nullptr);
        EXPECT_EQ(request->result.instanceId, other.getInstanceId());
        // The object stays alive on the stack and only its registration goes, so its id no longer
        // leads to an object. The completion is then skipped, but the release callback still runs
        // to let go of the user data.
        if (!c.targetAlive) {
            unregisterObjectInstance(&other);
        }
        // The second round must change nothing: the first one clears the callbacks, so the
        // expected counts are the same as for a single call.
        for (int round = 0; round < 2; ++round) {
            if (c.drop) {
                request->dropCompletion();
            } else {
                request->invokeCompletion();
            }
        }
        EXPECT_EQ(record.completions.load(), c.expectedCompletions);
        EXPECT_EQ(record.releases.load(), c.expectedReleases);
        EXPECT_EQ(request->completionCallback, nullptr);
        if (c.expectedCompletions != 0) {
            EXPECT_EQ(record.completedWith, &other);
        }
        // In the case with the dead target the object was unregistered above, so it must not be
        // unregistered again.
        if (c.targetAlive) {
            unregisterObjectInstance(&other);
        }
        request->release();
    }
}

TEST_F(BackgroundLoaderTestFixture, SetCompletionReplacesEarlierCallbacksWithoutCallingThem) {
    LoaderTestRecord first;
    LoaderTestRecord second;
    LoadRequest* request = new LoadRequest();
    request->setCompletion(loaderTestOnCompletion, &target, &first, loaderTestOnRelease);
    // The null target also clears the id stored by the first call; otherwise the second callbacks
    // would be paired with the first target.
    request->setCompletion(loaderTestOnCompletion, nullptr, &second, loaderTestOnRelease);
    EXPECT_EQ(request->result.instanceId, 0);
    request->invokeCompletion();
    // Neither count can be negative, so a sum of 0 proves that both are 0.
    EXPECT_EQ(first.completions.load() + first.releases.load(), 0);
    // No target: nothing to hand over, but the release callback still runs.
    EXPECT_EQ(second.completions.load(), 0);
    EXPECT_EQ(second.releases.load(), 1);
    request->release();
}

TEST_F(BackgroundLoaderTestFixture, RequestReleasedByItsCreatorWhileQueuedSurvivesUntilTheLoaderReleasesIt) {
    LoaderTestRecord record;
    LoaderTestRequest* request = makeRequest(record);
    loader.enqueue(request);
    // One reference belongs to the creator and one to the loader, taken in enqueue.
    EXPECT_EQ(request->getReferenceCount(), 2);
    // From here the loader may free the request at any time after it has run, so the rest of the
    // test looks only at the record and the destruction counter.
    request->release();
    EXPECT_EQ(g_loaderTestDestroyed.load(), 0);
    loader.waitForAll();
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_EQ(record.releases.load(), 1);
    EXPECT_EQ(g_loaderTestDestroyed.load(), 1);
}

// ---- the loader ----------------------------------------------------------------------------------------

TEST_F(BackgroundLoaderTestFixture, WaitForAllReturnsAtOnceWithoutWorkAndStartsNoThread) {
    loader.waitForAll();
    EXPECT_FALSE(loader.isRunning());
    EXPECT_FALSE(loader.isBusy());
    // A null request is reported once and not queued, so the update below still finds no work and
    // starts no thread.
    loader.enqueue(nullptr);
    EXPECT_EQ(settingsTestReports(), 1);
    EXPECT_EQ(loader.queuedCount(), 0u);
    loader.update(false);
    EXPECT_FALSE(loader.isRunning());
}

TEST_F(BackgroundLoaderTestFixture, EqualPrioritiesRunInQueueOrderAndHigherOnesOvertakeAllButTheCurrent) {
    LoaderTestOrder order;
    LoaderTestGate gate;
    LoaderTestRecord records[6];
    LoaderTestRequest* first = makeRequest(records[0], 0, 0);
    first->gate = &gate;
    first->order = &order;
    loader.enqueue(first);
    // The updates inside this wait start the worker. Queuing the others before entered is set
    // would let a request of priority 5 run ahead of the first.
    ASSERT_TRUE(loaderTestUpdateUntil(loader, [&] { return gate.entered.load(); }));

    // Queued while the first is current, which none of them may overtake.
    const int32_t priorities[5] = {0, 0, 5, 5, -1};
    LoaderTestRequest* requests[6] = {first};
    for (int i = 1; i < 6; ++i) {
        requests[i] = makeRequest(records[i], i, priorities[i - 1]);
        requests[i]->order = &order;
        loader.enqueue(requests[i]);
    }
    EXPECT_TRUE(loader.isBusy());
    gate.open = true;
    loader.waitForAll();
    EXPECT_FALSE(loader.isBusy());

    // Tag 0 is current and stays first. Tags 3 and 4 (priority 5) follow in queue order, then 1
    // and 2 (priority 0), and last 5 (priority -1).
    const int expected[6] = {0, 3, 4, 1, 2, 5};
    // An ASSERT, because the loop below indexes tags up to 5 and must not run on a shorter array.
    ASSERT_EQ(order.tags.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(order.tags[i], expected[i]) << "position " << i;
        EXPECT_EQ(records[i].completions.load(), 1);
        EXPECT_EQ(records[i].releases.load(), 1);
        requests[i]->release();
    }
    EXPECT_EQ(g_loaderTestDestroyed.load(), 6);
}

TEST_F(BackgroundLoaderTestFixture, HandBackWaitsUntilTheRequestIsReadyOrIntegrationIsForced) {
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "integrateNow" : "ready turns true");
        LoaderTestRecord record;
        LoaderTestRequest* request = makeRequest(record);
        request->handsBack = true;
        request->ready = false;
        loader.enqueue(request);
        // The hand-back is visible once perform has returned, so the checks below start with the
        // work done and only integration outstanding.
        ASSERT_TRUE(loaderTestUpdateUntil(loader, [&] { return loader.getHandBack() == request; }));
        // Several updates, so that one which integrated without asking readyForIntegration would
        // be caught.
        for (int i = 0; i < 5; ++i) {
            loader.update(false);
        }
        EXPECT_EQ(request->performed.load(), 1);
        EXPECT_EQ(request->integrated.load(), 0);
        EXPECT_TRUE(loader.isBusy());
        EXPECT_EQ(record.completions.load(), 0);

        // In the forced case ready stays false to the end, so only the true argument can explain
        // the integration.
        if (forced) {
            loader.update(true);
        } else {
            request->ready = true;
            loader.update(false);
        }
        EXPECT_EQ(request->integrated.load(), 1);
        EXPECT_EQ(loader.getHandBack(), nullptr);
        EXPECT_TRUE(request->isDone());
        // The worker may still be finishing with the request after integrate returns. Waiting
        // settles this before the callback counts are read, and also shows that integrate does not
        // run a second time.
        loader.waitForAll();
        EXPECT_EQ(request->integrated.load(), 1);
        EXPECT_EQ(request->wrongThread.load(), 0);
        EXPECT_EQ(record.completions.load(), 1);
        EXPECT_EQ(record.releases.load(), 1);
        EXPECT_EQ(record.offMainThread.load(), 0);
        request->release();
    }
}

TEST_F(BackgroundLoaderTestFixture, IntegrationBudgetFollowsTheLoaderThreadPriority) {
    BackgroundLoaderServices services;
    services.integrateLoadedObjects = loaderTestIntegrate;
    setBackgroundLoaderServices(services);

    // Priority 3 has no value of its own and takes that of priority 1.
    const double lowest = BackgroundLoader::integrationBudgetSeconds(kThreadPriorityLowest);
    const double below = BackgroundLoader::integrationBudgetSeconds(kThreadPriorityBelowNormal);
    const double normal = BackgroundLoader::integrationBudgetSeconds(kThreadPriorityNormal);
    const double above = BackgroundLoader::integrationBudgetSeconds(kThreadPriorityAboveNormal);
    const double highest = BackgroundLoader::integrationBudgetSeconds(kThreadPriorityHighest);
    EXPECT_EQ(above, below);
    EXPECT_LT(lowest, below);
    EXPECT_LT(below, normal);
    EXPECT_LT(normal, highest);
    EXPECT_DOUBLE_EQ(normal, kIntegrationBudgetNormal / kIntegrationBudgetUnitsPerSecond);

    // Before the thread runs, the default priority decides.
    loader.update(false);
    // With no thread to ask, the loader uses the budget of the normal priority.
    EXPECT_DOUBLE_EQ(g_loaderTestLastBudget.load(), normal);

    // The priority can be set only while the thread runs: hold it in a request.
    LoaderTestGate gate;
    LoaderTestRecord record;
    LoaderTestRequest* request = makeRequest(record);
    request->gate = &gate;
    loader.enqueue(request);
    // While the gate is closed the worker cannot finish and leave, so setPriority has a running
    // thread through the whole loop below.
    ASSERT_TRUE(loaderTestUpdateUntil(loader, [&] { return gate.entered.load(); }));
    const ThreadPriority priorities[] = {kThreadPriorityHighest, kThreadPriorityAboveNormal,
                                         kThreadPriorityLowest, kThreadPriorityBelowNormal,
                                         kThreadPriorityNormal};
    // Matches priorities by position. The second entry is below, not above, because above normal
    // shares the value of below normal.
    const double expected[] = {highest, below, lowest, below, normal};
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(loader.setPriority(priorities[i]));
        // The waiting loop above made an unknown number of updates, so the count is compared with
        // its value just before this one. Each update must call the service exactly once.
        const int callsBefore = g_loaderTestIntegrateCalls.load();
        loader.update(false);
        EXPECT_EQ(g_loaderTestIntegrateCalls.load(), callsBefore + 1);
        EXPECT_DOUBLE_EQ(g_loaderTestLastBudget.load(), expected[i]) << "priority " << priorities[i];
    }
    gate.open = true;
    loader.waitForAll();
    request->release();
}

TEST_F(BackgroundLoaderTestFixture, SynchronousRequestMakesStepWaitForAllQueuedWork) {
    // Without a synchronous request, step only updates and returns while the work goes on.
    LoaderTestGate gate;
    LoaderTestRecord heldRecord;
    LoaderTestRequest* held = makeRequest(heldRecord);
    held->gate = &gate;
    loader.enqueue(held);
    ASSERT_TRUE(loaderTestUpdateUntil(loader, [&] { return gate.entered.load(); }));
    // The gate is opened only after this call. If step waited for the held request, the test would
    // hang here instead of failing.
    loader.step();
    EXPECT_TRUE(loader.isBusy());
    EXPECT_EQ(held->performed.load(), 0);
    gate.open = true;
    loader.waitForAll();
    EXPECT_EQ(heldRecord.completions.load(), 1);

    // With one, a single step returns only when everything queued has been performed and completed.
    LoaderTestRecord slowRecord;
    LoaderTestRecord syncRecord;
    // Priority 1 puts the slow request ahead of the synchronous one. The step below must therefore
    // notice a synchronous request that is still waiting behind another.
    LoaderTestRequest* slow = makeRequest(slowRecord, 1, 1);
    slow->performSeconds = 0.03;
    LoaderTestRequest* sync = makeRequest(syncRecord, 2, 0);
    sync->synchronous = true;
    // The synchronous request also needs the main thread, so step cannot merely block: it has to
    // integrate the hand-back while it waits, or the worker would never get past it.
    sync->handsBack = true;
    loader.enqueue(slow);
    loader.enqueue(sync);
    // The slow request is not synchronous itself, yet it is completed as well, since the wait
    // covers the whole queue and not just the request that caused it.
    loader.step();
    EXPECT_FALSE(loader.isBusy());
    EXPECT_EQ(slow->performed.load(), 1);
    EXPECT_EQ(sync->performed.load(), 1);
    EXPECT_EQ(sync->integrated.load(), 1);
    EXPECT_EQ(slowRecord.completions.load(), 1);
    EXPECT_EQ(syncRecord.completions.load(), 1);
    held->release();
    slow->release();
    sync->release();
}

namespace {

constexpr int kLoaderTestProducers = 4;
constexpr int kLoaderTestPerProducer = 150;
// 4 producers with 150 requests each make 600, which is also the number of records.
constexpr int kLoaderTestTotal = kLoaderTestProducers * kLoaderTestPerProducer;

struct LoaderTestProducer {
    BackgroundLoader* loader = nullptr;
    Object* target = nullptr;
    LoaderTestRecord* records = nullptr;
    // Start of this producer's own range of indices. Producer 2 starts at 300 and uses 300 to 449,
    // so no two producers share a record.
    int first = 0;
    std::atomic<bool>* go = nullptr;
};

uint32_t loaderTestProduce(void* userData) {
    LoaderTestProducer* producer = static_cast<LoaderTestProducer*>(userData);
    // Holds each producer until all threads have been started, so that their enqueue calls really
    // overlap.
    while (!producer->go->load()) {
        sleepSeconds(0.0);
    }
    for (int i = 0; i < kLoaderTestPerProducer; ++i) {
        const int index = producer->first + i;
        // Spreads the priorities over -2 to 2: index 3 gives 21 % 5 - 2 = -1. Requests from
        // different producers are thus sorted in among each other.
        LoaderTestRequest* request = new LoaderTestRequest(index, (index * 7) % 5 - 2);
        // Every ninth index, 0, 9 and so on up to 594, goes through the main thread: 67 of the 600
        // requests.
        request->handsBack = index % 9 == 0;
        request->setCompletion(loaderTestOnCompletion, producer->target, &producer->records[index],
                               loaderTestOnRelease);
        producer->loader->enqueue(request);
        // The creator lets go at once: the loader's references keep the request alive.
        request->release();
    }
    return 0;
}

} // namespace

TEST_F(BackgroundLoaderTestFixture, RequestsFromSeveralThreadsAtOnceFinishExactlyOnceOnTheMainThread) {
    LoaderTestRecord records[kLoaderTestTotal];
    std::atomic<bool> go{false};
    LoaderTestProducer producers[kLoaderTestProducers];
    Thread threads[kLoaderTestProducers];
    for (int p = 0; p < kLoaderTestProducers; ++p) {
        // The threads keep pointers to these locals, to the records and to go, so all of them must
        // live until the threads have been joined below.
        producers[p] = LoaderTestProducer{&loader, &target, records, p * kLoaderTestPerProducer, &go};
        threads[p].run(loaderTestProduce, &producers[p], 0, -1);
    }
    go = true;
    auto allCompleted = [&] {
        for (const LoaderTestRecord& record : records) {
            // The release callback is counted, so one missing callback in any record keeps the
            // wait going until its time runs out.
            if (record.releases.load() == 0) {
                return false;
            }
        }
        return true;
    };
    // The main thread keeps its frames going while the producers queue.
    const bool completed = loaderTestUpdateUntil(loader, allCompleted, 60.0);
    // The join comes before the ASSERT below, since a failed ASSERT returns at once and would
    // destroy the arrays while producers still use them.
    for (Thread& thread : threads) {
        thread.waitForExit(false);
    }
    ASSERT_TRUE(completed);
    // The records show that the callbacks have run, not that the loader has dropped its last
    // references. This wait has to come before the destruction count is checked.
    loader.waitForAll();
    EXPECT_FALSE(loader.isBusy());

    for (int i = 0; i < kLoaderTestTotal; ++i) {
        ASSERT_EQ(records[i].completions.load(), 1) << "request " << i;
        ASSERT_EQ(records[i].releases.load(), 1) << "request " << i;
        ASSERT_EQ(records[i].offMainThread.load(), 0) << "request " << i;
        ASSERT_EQ(records[i].completedWith, &target);
    }
    // Every request was performed once and freed once; the semaphores never overflowed.
    EXPECT_EQ(g_loaderTestDestroyed.load(), kLoaderTestTotal);
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(BackgroundLoaderTestFixture,
       ShutdownWithQueuedRequestsRunsTheirReleaseCallbacksButNeverTheirCompletions) {
    // The worker is held in a hand-back, so that the requests behind it are still queued when shutdown
    // begins; shutdown itself integrates the hand-back and the worker then leaves.
    LoaderTestRecord heldRecord;
    // Ready stays false throughout, so an ordinary update would never free the worker from this
    // request.
    LoaderTestRequest* held = makeRequest(heldRecord, 0, 10);
    held->handsBack = true;
    held->ready = false;
    loader.enqueue(held);
    ASSERT_TRUE(loaderTestUpdateUntil(loader, [&] { return loader.getHandBack() == held; }));

    LoaderTestRecord queuedRecords[3];
    LoaderTestRequest* queued[3];
    for (int i = 0; i < 3; ++i) {
        queued[i] = makeRequest(queuedRecords[i], i + 1, 0);
        loader.enqueue(queued[i]);
        // The loader now holds the last reference, so shutdown must free these requests. The
        // pointers in queued are not used again.
        queued[i]->release();
    }
    loader.shutdown();
    EXPECT_FALSE(loader.isRunning());
    EXPECT_FALSE(loader.isBusy());
    EXPECT_EQ(loader.queuedCount(), 0u);

    // The held request was already performed, so it gets its completion as usual; only requests
    // that never reached the worker are dropped.
    EXPECT_EQ(held->integrated.load(), 1);
    EXPECT_EQ(heldRecord.completions.load(), 1);
    EXPECT_EQ(heldRecord.releases.load(), 1);
    for (const LoaderTestRecord& record : queuedRecords) {
        EXPECT_EQ(record.completions.load(), 0);
        EXPECT_EQ(record.releases.load(), 1);
        EXPECT_EQ(record.offMainThread.load(), 0);
    }
    // The dropped requests are freed; the held one lives on in its creator's reference.
    EXPECT_EQ(g_loaderTestDestroyed.load(), 3);
    held->release();

    // A later update starts the worker again.
    LoaderTestRecord againRecord;
    LoaderTestRequest* again = makeRequest(againRecord);
    loader.enqueue(again);
    // The same loader object takes new work with no extra call to set it up again after shutdown.
    loader.waitForAll();
    EXPECT_EQ(again->performed.load(), 1);
    EXPECT_EQ(againRecord.completions.load(), 1);
    again->release();
}

TEST_F(BackgroundLoaderTestFixture, IntegrationLockHeldByTheMainThreadStopsTheWorkerFromPerforming) {
    // Taken before the request is queued, so the worker has no chance to perform it first.
    loader.acquireIntegrationLock();
    LoaderTestRecord record;
    LoaderTestRequest* request = makeRequest(record);
    loader.enqueue(request);
    // The queue empties although nothing is performed: the worker takes the request out first and
    // only then needs the lock.
    ASSERT_TRUE(loaderTestUpdateUntil(loader, [&] { return loader.queuedCount() == 0; }));
    for (int i = 0; i < 20; ++i) {
        loader.update(false);
        sleepSeconds(0.001);
    }
    EXPECT_EQ(request->performed.load(), 0);
    // Still busy with an empty queue, because the request the worker has taken counts as work.
    EXPECT_TRUE(loader.isBusy());
    // Must precede waitForAll; the worker could not perform while the main thread held the lock,
    // and the wait would not end.
    loader.releaseIntegrationLock();
    loader.waitForAll();
    EXPECT_EQ(request->performed.load(), 1);
    EXPECT_EQ(record.completions.load(), 1);

    // Taken again while idle, it is had at once.
    loader.acquireIntegrationLock();
    loader.releaseIntegrationLock();
    request->release();
}

TEST_F(BackgroundLoaderTestFixture, ServicesAreCalledOnTheirThreads) {
    BackgroundLoaderServices services;
    services.getRuntimeRootDomain = loaderTestRootDomain;
    services.attachRuntimeThread = loaderTestAttach;
    services.detachRuntimeThread = loaderTestDetach;
    services.hasUnfinishedProceduralWork = loaderTestProceduralUnfinished;
    services.stepProceduralWork = loaderTestProceduralStep;
    setBackgroundLoaderServices(services);
    // Two units of work against at least three updates below, so at least one update finds nothing
    // left to step.
    g_loaderTestProceduralWork = 2;

    LoaderTestRecord record;
    LoaderTestRequest* request = makeRequest(record);
    loader.enqueue(request);
    loader.waitForAll();
    for (int i = 0; i < 3; ++i) {
        loader.update(false);
    }
    // The procedural work is stepped while unfinished, and no further.
    EXPECT_EQ(g_loaderTestProceduralSteps.load(), 2);
    // The domain is read on the main thread and handed to the worker, which attaches itself with
    // it. The two zero counts below check both halves.
    EXPECT_EQ(g_loaderTestAttachedDomain.load(), &g_loaderTestDomainToken);
    EXPECT_EQ(g_loaderTestAttachesOnMain.load(), 0);
    EXPECT_EQ(g_loaderTestDomainReadsOffMain.load(), 0);
    // An idle worker stays attached; it detaches once, on its own thread, when shutdown makes it
    // leave.
    EXPECT_EQ(g_loaderTestDetaches.load(), 0);
    loader.shutdown();
    EXPECT_EQ(g_loaderTestDetaches.load(), 1);
    EXPECT_EQ(g_loaderTestDetachesOnMain.load(), 0);
    request->release();
}

TEST_F(BackgroundLoaderTestFixture,
       UnloadUnusedObjectsRequestCollectsOnTheMainThreadThroughTheProcessLoader) {
    BackgroundLoaderServices services;
    services.collectUnusedAssets = loaderTestCollect;
    setBackgroundLoaderServices(services);

    BackgroundLoader* processLoader = getBackgroundLoader();
    ASSERT_NE(processLoader, nullptr);
    // A second call returns the same loader and does not create another.
    EXPECT_EQ(getBackgroundLoader(), processLoader);
    EXPECT_FALSE(processLoader->isRunning());

    // The caller receives a reference of its own, which keeps the request readable after the wait
    // and is given back below.
    LoadRequest* request = queueUnloadUnusedObjects();
    processLoader->waitForAll();
    EXPECT_EQ(g_loaderTestCollections.load(), 1);
    EXPECT_EQ(g_loaderTestCollectionsOffMain.load(), 0);
    EXPECT_EQ(g_loaderTestCollectionsWithScripts.load(), 1);
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->getProgress(), 1.0f);
    request->release();

    // The fixture shuts down only its own loader, so the process loader has to be destroyed here
    // or it would carry over into later tests.
    destroyBackgroundLoader();
    EXPECT_EQ(findBackgroundLoader(), nullptr);
    // With the loader already gone, both calls must simply return.
    shutdownBackgroundLoader();
    destroyBackgroundLoader();
}

} // namespace vireo
