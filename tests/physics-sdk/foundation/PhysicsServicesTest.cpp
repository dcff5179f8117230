// The physics SDK's services object and report path: creation by version and its references, release and
// destruction (also through the observer event), the first and last error codes, delivery of messages of
// every length (stack text up to 160 characters, the heap buffer's growth beyond), assertions and their
// answers, printed text, a message delivered as it stands; the write lock between two threads (refusal,
// re-entry, the wait after a nested unlock, lock's wait, unlock by the holder only), each on a fresh mutex,
// one biased to the holder, one biased to a thread that exited and one whose bias another thread ended;
// the bias going to the first thread and ending for good at another's take; mutual exclusion with hand-off
// between two and four threads, with the bias owner among them or racing for the first take; the
// pointer array's growth (2 from empty, 8 from a full 3), clearing, popping, erased spans and inserted
// copies, and the growable array's rules.
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Releases every reference the test still holds, so no services outlive it.
void servicesTestReleaseAll() {
    while (PhysicsServices* services = findPhysicsServices()) {
        services->release();
        if (findPhysicsServices() == services && services->referenceCount() == 0) {
            services->handleEvent(kObserverEventListEmpty, nullptr);
        }
    }
}

void* pointerArrayTestValue(uintptr_t v) {
    return reinterpret_cast<void*>(v);
}

std::vector<uintptr_t> pointerArrayTestContents(const PointerArray& array) {
    std::vector<uintptr_t> out;
    for (uint32_t i = 0; i < array.size(); ++i) {
        out.push_back(reinterpret_cast<uintptr_t>(array.at(i)));
    }
    return out;
}

} // namespace

class PhysicsServicesTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = -1;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        EXPECT_EQ(error, kPhysicsErrorNone);
    }
    void TearDown() override {
        servicesTestReleaseAll();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

// The sizes of the heap requests a report made: its first allocation (tag 1) and every reallocation after.
std::vector<size_t> servicesTestHeapSizes(const std::vector<CountingPhysicsAllocator::Request>& requests) {
    std::vector<size_t> sizes;
    for (const CountingPhysicsAllocator::Request& r : requests) {
        if (r.tag == kPhysicsTagGrownReport || r.tag == -1) {
            sizes.push_back(r.size);
        }
    }
    return sizes;
}

struct ReportLengthCase {
    int32_t code;
    size_t length;
};

class ReportLengthTest : public PhysicsServicesTest, public testing::WithParamInterface<ReportLengthCase> {};

TEST_P(ReportLengthTest, TheMessageIsDeliveredWholeAndOnlyLongOnesUseTheHeap) {
    const ReportLengthCase c = GetParam();
    const std::string text(c.length, 'q');
    m_allocator.clearRequests();
    const size_t liveBefore = m_allocator.liveBlocks();
    reportPhysicsError(c.code, "file.cpp", 12, nullptr, "%s", text.c_str());

    std::string delivered;
    if (c.code == kPhysicsErrorPrint) {
        ASSERT_EQ(m_stream.printed.size(), 1u);
        EXPECT_TRUE(m_stream.reports.empty());
        delivered = m_stream.printed[0];
    } else {
        ASSERT_EQ(m_stream.reports.size(), 1u);
        EXPECT_EQ(m_stream.reports[0].code, c.code);
        EXPECT_EQ(m_stream.reports[0].file, "file.cpp");
        EXPECT_EQ(m_stream.reports[0].line, 12);
        delivered = m_stream.reports[0].message;
    }
    EXPECT_EQ(delivered, text);

    // Texts up to 160 characters stay on the stack; a longer one starts at 161 bytes and the bound doubles
    // from 160 until the text fits, each reallocation to bound + 1 bytes.
    std::vector<size_t> expected;
    if (c.length > kReportBufferSize) {
        expected.push_back(kReportBufferSize + 1);
        for (size_t bound = kReportBufferSize; bound < c.length;) {
            bound *= 2;
            expected.push_back(bound + 1);
        }
    }
    EXPECT_EQ(servicesTestHeapSizes(m_allocator.requests()), expected);
    EXPECT_EQ(m_allocator.liveBlocks(), liveBefore) << "the heap buffer is freed before the report returns";
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReportLengthTest,
                         testing::Values(ReportLengthCase{kPhysicsErrorInvalidParameter, 0},
                                         ReportLengthCase{kPhysicsErrorInvalidOperation, 159},
                                         ReportLengthCase{kPhysicsErrorInternal, 160},
                                         ReportLengthCase{kPhysicsErrorWarning, 161},
                                         ReportLengthCase{kPhysicsErrorPrint, 159},
                                         ReportLengthCase{kPhysicsErrorPrint, 10000},
                                         ReportLengthCase{kPhysicsErrorOutOfMemory, 10000}));

TEST_F(PhysicsServicesTest, TheLongestTextIsCutAtTheLastBoundAndTerminated) {
    const std::string text(1400000, 'w');
    reportPhysicsError(kPhysicsErrorInvalidParameter, "f", 1, nullptr, "%s", text.c_str());
    ASSERT_EQ(m_stream.reports.size(), 1u);
    // 160 doubled until it is no longer below 1,000,000.
    size_t bound = kReportBufferSize;
    while (bound < kReportBoundLimit) {
        bound *= 2;
    }
    EXPECT_EQ(m_stream.reports[0].message.size(), bound);
}

TEST_F(PhysicsServicesTest, AFailedGrowthDeliversTheTextFormattedSoFar) {
    m_allocator.failAfter(0);
    const std::string text(500, 'e');
    reportPhysicsError(kPhysicsErrorInvalidParameter, "f", 1, nullptr, "%s", text.c_str());
    m_allocator.failAfter(-1);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].message, text.substr(0, kReportBufferSize));
}

TEST_F(PhysicsServicesTest, TheFirstCodeIsKeptAndBothCodesAreTakenOnce) {
    reportPhysicsError(kPhysicsErrorInvalidParameter, "f", 1, nullptr, "first");
    reportPhysicsError(kPhysicsErrorInternal, "f", 2, nullptr, "second");
    EXPECT_EQ(m_services->takeFirstError(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(m_services->takeFirstError(), 0);
    EXPECT_EQ(m_services->takeLastError(), kPhysicsErrorInternal);
    EXPECT_EQ(m_services->takeLastError(), 0);
    // With the first code taken, the next report is the first again.
    reportPhysicsError(kPhysicsErrorWarning, "f", 3, nullptr, "third");
    EXPECT_EQ(m_services->takeFirstError(), kPhysicsErrorWarning);
}

TEST_F(PhysicsServicesTest, WithoutAStreamTheCodesAreRecordedAndNothingIsDelivered) {
    m_services->setOutputStream(nullptr);
    EXPECT_FALSE(reportPhysicsError(kPhysicsErrorInternal, "f", 1, nullptr, "lost"));
    EXPECT_TRUE(m_stream.reports.empty());
    EXPECT_EQ(m_services->takeLastError(), kPhysicsErrorInternal);
}

TEST_F(PhysicsServicesTest, AssertionAnswersSetTheIgnoreFlagOrAskToBreak) {
    struct Case {
        int32_t answer;
        bool ignored;
        bool breaks;
    };
    for (const Case c : {Case{kAssertionContinue, false, false}, Case{kAssertionIgnore, true, false},
                         Case{kAssertionBreak, false, true}}) {
        m_stream.assertionAnswer = c.answer;
        bool ignore = false;
        // The expression text goes unformatted: its % is not a conversion.
        const char* expression = "x % 2 == 0";
        EXPECT_FALSE(reportPhysicsError(kPhysicsErrorAssertion, "a.cpp", 7, &ignore, expression));
        EXPECT_EQ(ignore, c.ignored);
        ASSERT_FALSE(m_stream.assertions.empty());
        EXPECT_EQ(m_stream.assertions.back().message, "x % 2 == 0");
        EXPECT_EQ(m_stream.assertions.back().line, 7);
        va_list none{};
        ignore = false;
        EXPECT_EQ(m_services->report(kPhysicsErrorAssertion, "a.cpp", 8, &ignore, "y", none), c.breaks);
    }
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(PhysicsServicesTest, AnInvalidOperationMessageIsDeliveredAsItStands) {
    EXPECT_FALSE(reportInvalidOperation("100%s done %n", "op.cpp", 44));
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidOperation);
    EXPECT_EQ(m_stream.reports[0].message, "100%s done %n");
    EXPECT_EQ(m_stream.reports[0].line, 44);
}

TEST_F(PhysicsServicesTest, AWrongVersionCreatesNothing) {
    servicesTestReleaseAll();
    int32_t error = -1;
    EXPECT_EQ(createPhysicsServices(0x02080000, &m_stream, &m_allocator, &error), nullptr);
    EXPECT_EQ(error, kPhysicsErrorInvalidOperation);
    EXPECT_EQ(findPhysicsServices(), nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), 0u);
}

TEST_F(PhysicsServicesTest, TheServicesStayUntilTheirLastReference) {
    RecordingPhysicsOutputStream later;
    CountingPhysicsAllocator ignored;
    int32_t error = -1;
    EXPECT_EQ(createPhysicsServices(kPhysicsServicesVersion, &later, &ignored, &error), m_services);
    EXPECT_EQ(m_services->referenceCount(), 2u);
    // The later stream replaces the first; the first allocator stays.
    EXPECT_EQ(m_services->getOutputStream(), &later);
    EXPECT_EQ(m_services->getAllocator(), &m_allocator);
    m_services->release();
    EXPECT_EQ(findPhysicsServices(), m_services);
    EXPECT_TRUE(m_services->isHeld());
    m_services->release();
    EXPECT_EQ(findPhysicsServices(), nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    EXPECT_EQ(ignored.liveBlocks(), 0u);
}

TEST_F(PhysicsServicesTest, AnObserverKeepsTheServicesUntilItsListEmpties) {
    struct Quiet final : PhysicsObserver {
        void handleEvent(int32_t, PhysicsObserver*) override {}
    } observer;
    m_services->addObserver(&observer);
    m_services->release();
    ASSERT_EQ(findPhysicsServices(), m_services);
    EXPECT_FALSE(m_services->isHeld());
    // Another event, or event 2 while held, does nothing; the emptied list sends event 2 and they go.
    m_services->handleEvent(1, nullptr);
    EXPECT_EQ(findPhysicsServices(), m_services);
    m_services->removeObserver(&observer);
    EXPECT_EQ(findPhysicsServices(), nullptr);
    EXPECT_EQ(m_allocator.liveBlocks(), 0u);
}

TEST_F(PhysicsServicesTest, TheServicesOwnADebuggerLinkAndAMutexRecord) {
    EXPECT_NE(m_services->getDebuggerLink(), nullptr);
    std::vector<int32_t> tags;
    for (const CountingPhysicsAllocator::Request& r : m_allocator.requests()) {
        tags.push_back(r.tag);
    }
    EXPECT_EQ(tags,
              (std::vector<int32_t>{kPhysicsTagServices, kPhysicsTagMutexRecord, kPhysicsTagDebuggerLink}));
}

TEST_F(PhysicsServicesTest, TheTemporaryStackLimitFollowsSmallThreadStacksOnlyUnderAutomaticSizing) {
    m_services->setTempStackLimit(4096);
    EXPECT_FALSE(isPhysicsTempStackAutoSized());
    EXPECT_EQ(adjustPhysicsTempStackLimitForThread(2048), 4096u);
    m_services->setTempStackLimit(0);
    EXPECT_TRUE(isPhysicsTempStackAutoSized());
    EXPECT_EQ(adjustPhysicsTempStackLimitForThread(1u << 20), 4096u) << "a large stack leaves the limit";
    EXPECT_EQ(adjustPhysicsTempStackLimitForThread(6000), 3000u);
    m_services->setQueryStackBudget(2800);
    EXPECT_EQ(getPhysicsQueryStackBudget(), 2800u);
    m_services->setTempStackLimit(64 * 1024); // back to the start-up values for the cases after this one
    m_services->setTempStackLimit(0);
    m_services->setQueryStackBudget(16 * 280);
}

TEST(PhysicsDefaultAllocatorTest, ServicesCreatedWithoutAnAllocatorUseTheHeapAndRefuseTheTaggedForm) {
    RecordingPhysicsOutputStream stream;
    int32_t error = -1;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, nullptr, &error);
    ASSERT_NE(services, nullptr);
    PhysicsAllocator* allocator = services->getAllocator();
    ASSERT_NE(allocator, nullptr);
    void* block = physicsAllocate(32, 0);
    EXPECT_NE(block, nullptr);
    physicsFree(block);
    EXPECT_EQ(allocator->allocateTagged(16, 0, "f", 1, false), nullptr);
    ASSERT_EQ(stream.reports.size(), 1u);
    EXPECT_EQ(stream.reports[0].code, kPhysicsErrorInvalidOperation);
    EXPECT_EQ(stream.reports[0].line, 31);
    services->release();
    EXPECT_EQ(findPhysicsServices(), nullptr);
}

TEST_F(PhysicsServicesTest, AReportFromInsideTheStreamReEntersWithoutBlocking) {
    // The stream reports once more from inside its own report, on the same thread.
    struct NestingStream final : PhysicsOutputStream {
        void report(int32_t code, const char* message, const char*, int32_t) override {
            texts.push_back(message);
            if (code != kPhysicsErrorWarning) {
                reportPhysicsError(kPhysicsErrorWarning, "inner.cpp", 2, nullptr, "inner %d", code);
            }
        }
        int32_t assertionFailed(const char*, const char*, int32_t) override { return kAssertionContinue; }
        void print(const char*) override {}
        std::vector<std::string> texts;
    } nesting;
    m_services->setOutputStream(&nesting);
    reportPhysicsError(kPhysicsErrorInternal, "outer.cpp", 1, nullptr, "outer");
    EXPECT_EQ(nesting.texts, (std::vector<std::string>{"outer", "inner 4"}));
    m_services->setOutputStream(&m_stream);
}

TEST_F(PhysicsServicesTest, ReportsFromSeveralThreadsReachTheStreamOneAtATime) {
    // A stream with no lock of its own: the services must never be inside it twice at once.
    struct UnlockedStream final : PhysicsOutputStream {
        void report(int32_t, const char* message, const char*, int32_t) override {
            if (inside.fetch_add(1) != 0) {
                overlapped.store(true);
            }
            lengths.push_back(std::string(message).size());
            inside.fetch_sub(1);
        }
        int32_t assertionFailed(const char*, const char*, int32_t) override { return kAssertionContinue; }
        void print(const char*) override {}
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::vector<size_t> lengths;
    } unlocked;
    m_services->setOutputStream(&unlocked);
    const std::string longText(400, 'r'); // through the heap buffer as well
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                reportPhysicsError(kPhysicsErrorInvalidParameter, "t.cpp", t, nullptr, "%s",
                                   (i % 2) != 0 ? longText.c_str() : "short");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    m_services->setOutputStream(&m_stream);
    EXPECT_FALSE(unlocked.overlapped.load());
    ASSERT_EQ(unlocked.lengths.size(), 800u);
    for (size_t length : unlocked.lengths) {
        EXPECT_TRUE(length == 5 || length == longText.size()) << length;
    }
}

// ---- the write lock ----

namespace {

// What a mutex went through before a case's holder (the test's thread) takes it. The thread that first
// takes a mutex owns its bias (where the kernel can fence the process's threads); another thread's take
// ends the bias for good.
enum class ServicesMutexHistory {
    Fresh,                // the holder's take is the first: the holder claims the bias
    BiasedToHolder,       // the holder took and gave it once before
    BiasedToExitedThread, // a thread that has exited since took and gave it: the holder's take ends the bias
    Unbiased,             // the holder took it, then another thread did: no thread owns the bias
};

struct ServicesMutexHistoryCase {
    ServicesMutexHistory history;
    const char* name;
};

constexpr ServicesMutexHistoryCase kServicesMutexHistories[] = {
    {ServicesMutexHistory::Fresh, "fresh"},
    {ServicesMutexHistory::BiasedToHolder, "biased to the holder"},
    {ServicesMutexHistory::BiasedToExitedThread, "biased to a thread that exited"},
    {ServicesMutexHistory::Unbiased, "unbiased after another thread's take"},
};

void servicesTestTakeAndGive(PhysicsMutex& mutex) {
    ASSERT_TRUE(mutex.tryLockForWrite());
    ASSERT_TRUE(mutex.unlock());
}

void servicesTestTakeAndGiveOnAnotherThread(PhysicsMutex& mutex) {
    std::thread other([&] { servicesTestTakeAndGive(mutex); });
    other.join();
}

void servicesTestGiveMutexHistory(PhysicsMutex& mutex, ServicesMutexHistory history) {
    switch (history) {
    case ServicesMutexHistory::Fresh:
        break;
    case ServicesMutexHistory::BiasedToHolder:
        servicesTestTakeAndGive(mutex);
        break;
    case ServicesMutexHistory::BiasedToExitedThread:
        servicesTestTakeAndGiveOnAnotherThread(mutex);
        break;
    case ServicesMutexHistory::Unbiased:
        servicesTestTakeAndGive(mutex);
        servicesTestTakeAndGiveOnAnotherThread(mutex);
        EXPECT_FALSE(mutex.isBiasedToCaller());
        break;
    }
}

// Whether the calling thread of a fresh mutex's first take owns its bias: true where the kernel offers the
// barrier on every thread of the process, which the biased cases below then run through.
bool servicesTestProcessBiasesMutexes() {
    PhysicsMutex probe;
    probe.tryLockForWrite();
    probe.unlock();
    return probe.isBiasedToCaller();
}

} // namespace

TEST_F(PhysicsServicesTest, TheFirstThreadOwnsTheBiasUntilAnotherThreadTakesTheMutexAndNoneDoesAfter) {
    PhysicsMutex mutex;
    EXPECT_FALSE(mutex.isBiasedToCaller());
    servicesTestTakeAndGive(mutex);
    const bool biased = mutex.isBiasedToCaller();
    EXPECT_EQ(biased, servicesTestProcessBiasesMutexes());
    bool otherBiased = true;
    std::thread other([&] {
        servicesTestTakeAndGive(mutex);
        otherBiased = mutex.isBiasedToCaller();
    });
    other.join();
    EXPECT_FALSE(otherBiased);
    EXPECT_FALSE(mutex.isBiasedToCaller());
    servicesTestTakeAndGive(mutex); // the first owner's takes stay on the unbiased path
    EXPECT_FALSE(mutex.isBiasedToCaller());
}

TEST_F(PhysicsServicesTest, AnotherThreadsWriteIsRefusedWithCodeTwoWhileTheHolderReEnters) {
    for (const ServicesMutexHistoryCase& c : kServicesMutexHistories) {
        SCOPED_TRACE(c.name);
        m_stream.reports.clear();
        PhysicsMutex mutex;
        servicesTestGiveMutexHistory(mutex, c.history);
        ASSERT_TRUE(mutex.lock());
        bool refused = false;
        bool guardLocked = true;
        // The holder keeps the mutex throughout, so the other thread can only return by being refused.
        std::thread other([&] {
            refused = !mutex.tryLockForWrite();
            PhysicsWriteGuard guard(&mutex, "setPosition", "scene.cpp", 99);
            guardLocked = guard.isLocked();
        });
        other.join();
        EXPECT_TRUE(refused);
        EXPECT_FALSE(guardLocked);
        ASSERT_EQ(m_stream.reports.size(), 1u);
        EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidOperation);
        EXPECT_EQ(m_stream.reports[0].line, 99);
        EXPECT_NE(m_stream.reports[0].message.find("setPosition"), std::string::npos);
        {
            PhysicsWriteGuard guard(&mutex, "setPosition", "scene.cpp", 100);
            EXPECT_TRUE(guard.isLocked());
        }
        EXPECT_TRUE(mutex.unlock());
        // Given back, it is free for the other thread.
        servicesTestTakeAndGiveOnAnotherThread(mutex);
    }
}

TEST_F(PhysicsServicesTest, AfterANestedUnlockAnotherThreadsWriteWaitsForTheFinalUnlock) {
    for (const ServicesMutexHistoryCase& c : kServicesMutexHistories) {
        SCOPED_TRACE(c.name);
        PhysicsMutex mutex;
        servicesTestGiveMutexHistory(mutex, c.history);
        mutex.lock();
        mutex.lock();
        mutex.unlock(); // the flag is clear, the critical section still held once
        std::atomic<bool> asking{false};
        std::atomic<bool> holderLeft{false};
        bool leftBeforeEntry = false;
        bool entered = false;
        std::thread other([&] {
            asking.store(true);
            entered = mutex.tryLockForWrite();
            leftBeforeEntry = holderLeft.load();
            if (entered) {
                mutex.unlock();
            }
        });
        while (!asking.load()) {
            std::this_thread::yield();
        }
        // The other thread is (most likely) waiting by now; the holder leaves only after that.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        holderLeft.store(true);
        mutex.unlock();
        other.join();
        EXPECT_TRUE(entered);
        EXPECT_TRUE(leftBeforeEntry);
    }
}

TEST_F(PhysicsServicesTest, AnotherThreadsLockWaitsUntilTheHolderGivesTheMutex) {
    for (const ServicesMutexHistoryCase& c : kServicesMutexHistories) {
        SCOPED_TRACE(c.name);
        PhysicsMutex mutex;
        servicesTestGiveMutexHistory(mutex, c.history);
        ASSERT_TRUE(mutex.tryLockForWrite());
        std::atomic<bool> asking{false};
        std::atomic<bool> holderLeft{false};
        bool leftBeforeEntry = false;
        std::thread other([&] {
            asking.store(true);
            mutex.lock();
            leftBeforeEntry = holderLeft.load();
            mutex.unlock();
        });
        while (!asking.load()) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        holderLeft.store(true);
        mutex.unlock();
        other.join();
        EXPECT_TRUE(leftBeforeEntry);
        servicesTestTakeAndGive(mutex); // and the holder takes it again afterwards
    }
}

namespace {

struct ServicesMutexStressCase {
    int threads;
    bool ownerRunsAloneFirst; // thread 0 takes the fresh mutex (and its bias) before the others start
    const char* name;
};

constexpr ServicesMutexStressCase kServicesMutexStressCases[] = {
    {2, true, "two threads, the bias owner first"},
    {4, true, "four threads, the bias owner first"},
    {4, false, "four threads racing for the first take"},
};

} // namespace

TEST_F(PhysicsServicesTest, ThreadsTakingTheMutexInTurnNeverOverlapAndEachHandOffWakesAWaiter) {
    // Each thread takes the mutex (waiting, or by the write lock after a refusal), re-enters it, and
    // checks a plain count of holders it raises and lowers inside: another holder never sees it raised.
    // A held section is handed from the leaving holder to a waiting thread.
    constexpr int kRounds = 2000;
    for (const ServicesMutexStressCase& c : kServicesMutexStressCases) {
        SCOPED_TRACE(c.name);
        PhysicsMutex mutex;
        int counter = 0;
        int inside = 0; // plain: only holders touch it
        std::atomic<bool> overlapped{false};
        std::atomic<int> ownerRounds{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&, t] {
                if (c.ownerRunsAloneFirst && t != 0) {
                    while (ownerRounds.load() < 100) {
                        std::this_thread::yield();
                    }
                }
                for (int i = 0; i < kRounds; ++i) {
                    if ((i + t) % 2 == 0) {
                        mutex.lock();
                    } else {
                        while (!mutex.tryLockForWrite()) {
                            std::this_thread::yield();
                        }
                    }
                    mutex.lock(); // nested: the holder re-enters
                    if (inside != 0) {
                        overlapped = true;
                    }
                    ++inside;
                    ++counter;
                    --inside;
                    mutex.unlock();
                    mutex.unlock();
                    if (t == 0) {
                        ownerRounds.fetch_add(1);
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_FALSE(overlapped.load());
        EXPECT_EQ(counter, c.threads * kRounds);
        // Free again: another thread's write attempt succeeds at once.
        bool entered = false;
        std::thread last([&] {
            entered = mutex.tryLockForWrite();
            if (entered) {
                mutex.unlock();
            }
        });
        last.join();
        EXPECT_TRUE(entered);
    }
}

TEST_F(PhysicsServicesTest, OnlyTheHolderCanUnlockTheMutex) {
    for (const ServicesMutexHistoryCase& c : kServicesMutexHistories) {
        SCOPED_TRACE(c.name);
        PhysicsMutex mutex;
        servicesTestGiveMutexHistory(mutex, c.history);
        ASSERT_TRUE(mutex.lock());
        bool unlockedByOther = true;
        bool refusedWhileHeld = false;
        std::thread other([&] {
            unlockedByOther = mutex.unlock();
            refusedWhileHeld = !mutex.tryLockForWrite();
        });
        other.join();
        EXPECT_FALSE(unlockedByOther);
        EXPECT_TRUE(refusedWhileHeld);
        EXPECT_TRUE(mutex.unlock());
        EXPECT_FALSE(mutex.unlock()); // not held any more
    }
}

// ---- arrays ----

TEST_F(PhysicsServicesTest, APointerArrayGrowsToTwoNPlusTwo) {
    PointerArray array;
    m_allocator.clearRequests();
    std::vector<size_t> capacities;
    for (uintptr_t i = 1; i <= 7; ++i) {
        void* value = reinterpret_cast<void*>(i);
        array.pushBack(value);
        if (capacities.empty() || capacities.back() != array.capacity()) {
            capacities.push_back(array.capacity());
        }
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{2, 6, 14}));
    for (const CountingPhysicsAllocator::Request& r : m_allocator.requests()) {
        EXPECT_EQ(r.tag, kPhysicsTagPointerArray);
    }
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(array.at(i), reinterpret_cast<void*>(uintptr_t(i + 1)));
    }
    // An element of the array itself survives the move of the storage it lies in.
    void* const& own = *array.begin();
    while (array.size() < array.capacity()) {
        array.pushBack(own);
    }
    array.pushBack(own);
    EXPECT_EQ(array.at(array.size() - 1), reinterpret_cast<void*>(uintptr_t(1)));
    array.resizeFilled(3, nullptr);
    EXPECT_EQ(array.size(), 3u);
    EXPECT_EQ(array.capacity(), 3u);
    array.resizeFilled(0, nullptr);
    EXPECT_EQ(array.begin(), nullptr);
}

TEST_F(PhysicsServicesTest, APointerArrayPushReservesTwoNPlusTwoAndAClearedArrayKeepsItsStorage) {
    PointerArray array;
    void* one = pointerArrayTestValue(1);
    array.pushBack(one);
    EXPECT_EQ(array.capacity(), 2u);
    PointerArray three;
    ASSERT_TRUE(three.reserveExact(3));
    for (uintptr_t v = 1; v <= 3; ++v) {
        void* value = pointerArrayTestValue(v);
        three.pushBack(value);
    }
    EXPECT_EQ(three.capacity(), 3u);
    void* four = pointerArrayTestValue(4);
    three.pushBack(four);
    EXPECT_EQ(three.capacity(), 8u);
    EXPECT_EQ(pointerArrayTestContents(three), (std::vector<uintptr_t>{1, 2, 3, 4}));

    void** storage = three.begin();
    three.clear();
    EXPECT_EQ(three.size(), 0u);
    EXPECT_EQ(three.capacity(), 8u);
    const size_t requests = m_allocator.requests().size();
    three.pushBack(four);
    EXPECT_EQ(m_allocator.requests().size(), requests) << "a push after clearing allocates nothing";
    EXPECT_EQ(three.begin(), storage);

    three.popBack();
    EXPECT_EQ(three.size(), 0u);
    three.popBack();
    EXPECT_EQ(three.size(), 0u) << "popping an empty array leaves it empty";
}

TEST_F(PhysicsServicesTest, ErasingASpanOfAPointerArrayMovesTheTailDown) {
    PointerArray array;
    for (uintptr_t v = 1; v <= 6; ++v) {
        void* value = pointerArrayTestValue(v);
        array.pushBack(value);
    }
    array.eraseRange(1, 3);
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{1, 4, 5, 6}));
    array.eraseRange(2, 2);
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{1, 4, 5, 6}));
    array.eraseRange(3, 100);
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{1, 4, 5}));
    array.eraseRange(7, 9);
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{1, 4, 5}));
}

TEST_F(PhysicsServicesTest, CopiesInsertedIntoAPointerArrayOpenAGapAndGrowItToTwiceTheNewSize) {
    PointerArray array;
    ASSERT_TRUE(array.reserveExact(4));
    for (uintptr_t v = 1; v <= 3; ++v) {
        void* value = pointerArrayTestValue(v);
        array.pushBack(value);
    }
    ASSERT_TRUE(array.insertCopies(1, 1, pointerArrayTestValue(9)));
    EXPECT_EQ(array.capacity(), 4u) << "the copy fits";
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{1, 9, 2, 3}));
    ASSERT_TRUE(array.insertCopies(0, 2, pointerArrayTestValue(7)));
    EXPECT_EQ(array.capacity(), 12u) << "2 (4 + 2)";
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{7, 7, 1, 9, 2, 3}));
    ASSERT_TRUE(array.insertCopies(6, 1, pointerArrayTestValue(5)));
    EXPECT_EQ(pointerArrayTestContents(array), (std::vector<uintptr_t>{7, 7, 1, 9, 2, 3, 5}));
    EXPECT_FALSE(array.insertCopies(0, 0x80000000u, pointerArrayTestValue(1)));
    EXPECT_EQ(array.size(), 7u);
    EXPECT_EQ(array.capacity(), 12u);
}

TEST_F(PhysicsServicesTest, AGrowableArrayGrowsOwnsAndRemovesByItsRules) {
    GrowableArray array;
    EXPECT_TRUE(array.reserveMore(1));
    EXPECT_EQ(array.capacity, 2u);
    for (uint32_t v : {10u, 20u, 30u, 40u, 50u}) {
        array.pushBack(v);
    }
    EXPECT_EQ(array.capacity, 8u); // 2, then 2 x 2, then 4 x 2
    EXPECT_EQ(array.findAndRemoveOrdered(99), -1);
    EXPECT_EQ(array.count, 5u);
    EXPECT_EQ(array.findAndRemoveOrdered(20), 1);
    EXPECT_EQ(std::vector<uint32_t>(array.data, array.data + array.count),
              (std::vector<uint32_t>{10, 30, 40, 50}));
    EXPECT_TRUE(array.findAndRemoveSwap(10));
    EXPECT_EQ(std::vector<uint32_t>(array.data, array.data + array.count),
              (std::vector<uint32_t>{50, 30, 40}));
    array.pushVector3(Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(array.count, 6u);

    uint32_t storage[4] = {};
    GrowableArray wrapped;
    wrapped.wrap(4, storage);
    EXPECT_FALSE(wrapped.reserveMore(1));
    EXPECT_EQ(m_services->takeLastError(), kPhysicsErrorInvalidOperation);
    wrapped.append(storage, 0);
    EXPECT_EQ(wrapped.count, 0u);
    wrapped.destroy(); // caller storage is never freed
}

} // namespace vireo::physicssdk
