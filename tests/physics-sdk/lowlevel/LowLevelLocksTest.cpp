// The low-level locks: LowLevelMutex is re-entrant, excludes other threads and wakes a thread that went to
// sleep on it; SpinLockedList's push, pop, take-all and give-back, alone and from several threads at once
// (no node lost or doubled); the chunked free list's chunks (the first acquire takes one chunk and leaves 31
// entries free, the 33rd a second) and entries handed to one user at a time from several threads.

#include "LowLevelTestLayer.h"

#include "core/threads/ThreadId.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

struct LocksTestNode {
    LocksTestNode* next = nullptr;
    int value = 0;
};

// The scheduler's state letter of one of the process's threads ('S' while it sleeps in a wait).
char locksTestTaskState(ThreadId tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the command name, which is in parentheses and may hold spaces.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

std::vector<int> locksTestWalk(void* chain) {
    std::vector<int> values;
    for (void* node = chain; node != nullptr; node = spinLockedListNext(node)) {
        values.push_back(static_cast<LocksTestNode*>(node)->value);
    }
    return values;
}

} // namespace

class LowLevelLocksTest : public LowLevelLayerFixture {};

TEST(LowLevelMutex, ItsHolderEntersAgainAndOtherThreadsAreKeptOut) {
    LowLevelMutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.lock();
        entered = true;
        mutex.unlock();
    });
    // Held once more by this thread: the other one cannot be in. Released, it gets in.
    EXPECT_FALSE(entered.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(LowLevelMutex, AThreadAsleepOnItIsWokenByTheUnlock) {
    LowLevelMutex mutex;
    mutex.lock();
    std::atomic<bool> entered{false};
    std::atomic<ThreadId> otherId{0};
    std::thread other([&] {
        otherId = currentThreadId();
        mutex.lock();
        entered = true;
        mutex.unlock();
    });
    // Held until the other thread has spun its turns out and sleeps in the kernel on the mutex.
    while (!mutex.hasSleepers() || locksTestTaskState(otherId.load()) != 'S') {
        std::this_thread::yield();
    }
    EXPECT_FALSE(entered.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(mutex.hasSleepers());
}

TEST(LowLevelMutex, CountsKeptUnderItFromEightThreadsAddUp) {
    LowLevelMutex mutex;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                LowLevelMutexLock hold(mutex);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(SpinLockedList, PushPopTakeAllAndGiveBackKeepEveryNode) {
    SpinLockedList list;
    EXPECT_EQ(list.pop(), nullptr);
    LocksTestNode nodes[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i].value = i;
        list.push(&nodes[i]);
    }
    EXPECT_EQ(list.lock.word.load(), kSpinLockFree);
    EXPECT_EQ(static_cast<LocksTestNode*>(list.pop())->value, 3);
    void* chain = list.takeAll();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(locksTestWalk(chain), (std::vector<int>{2, 1, 0}));
    list.giveBack(chain);
    // Pushed back one at a time: the order turns round.
    EXPECT_EQ(locksTestWalk(list.head), (std::vector<int>{0, 1, 2}));
}

TEST(SpinLockedList, ThreadsPushingAndPoppingAtOnceLoseNoNode) {
    // Few nodes: a spin lock whose holder lost its processor keeps the others spinning for its time slice.
    constexpr int kThreads = 4;
    constexpr int kNodesPerThread = 300;
    std::vector<LocksTestNode> nodes(kThreads * kNodesPerThread);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].value = static_cast<int>(i);
    }
    SpinLockedList list;
    // Each thread holds as many nodes as it started with, but which ones changes as they pass through the
    // list; in the end every node is held by exactly one thread.
    std::vector<std::vector<void*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kNodesPerThread; ++i) {
            held[t].push_back(&nodes[t * kNodesPerThread + i]);
        }
        threads.emplace_back([&list, &held, t] {
            std::vector<void*>& mine = held[t];
            for (int round = 0; round < 3; ++round) {
                for (void* node : mine) {
                    list.push(node);
                }
                mine.clear();
                while (mine.size() < kNodesPerThread) {
                    if (void* node = list.pop()) {
                        mine.push_back(node);
                    }
                }
                for (void* node : mine) {
                    list.push(node);
                }
                list.giveBack(list.takeAll());
                mine.clear();
                while (mine.size() < kNodesPerThread) {
                    if (void* node = list.pop()) {
                        mine.push_back(node);
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(list.head, nullptr);
    std::vector<int> values;
    for (const std::vector<void*>& mine : held) {
        for (void* node : mine) {
            values.push_back(static_cast<LocksTestNode*>(node)->value);
        }
    }
    std::sort(values.begin(), values.end());
    ASSERT_EQ(values.size(), nodes.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], static_cast<int>(i));
    }
}

TEST_F(LowLevelLocksTest, ChunksOfThirtyTwoEntriesAreTakenAsTheFreeListEmpties) {
    for (size_t entryBytes : {size_t{16}, size_t{144}}) {
        ChunkedFreeList list(entryBytes);
        const int64_t liveBefore = CountingHooks::liveBlocks.load();
        const int64_t before = CountingHooks::allocations.load();
        void* first = list.acquire();
        EXPECT_EQ(CountingHooks::allocations.load(), before + 1);
        EXPECT_EQ(CountingHooks::lastSize.load(), sizeof(void*) + 32 * entryBytes);
        std::set<void*> entries{first};
        for (int i = 1; i < 32; ++i) {
            entries.insert(list.acquire());
        }
        EXPECT_EQ(CountingHooks::allocations.load(), before + 1) << "31 entries were left free";
        EXPECT_EQ(entries.size(), 32u);
        // Entries follow the chunk's link word, in order from the first.
        for (void* entry : entries) {
            const auto offset = static_cast<size_t>(static_cast<char*>(entry) - static_cast<char*>(first));
            EXPECT_EQ(offset % entryBytes, 0u);
            EXPECT_LT(offset, 32 * entryBytes);
        }
        entries.insert(list.acquire());
        EXPECT_EQ(CountingHooks::allocations.load(), before + 2);
        EXPECT_EQ(entries.size(), 33u);
        // A released entry is the next one handed out.
        void* some = *entries.begin();
        list.release(some);
        EXPECT_EQ(list.acquire(), some);
        list.destroy();
        EXPECT_EQ(CountingHooks::liveBlocks.load(), liveBefore);
    }
}

TEST_F(LowLevelLocksTest, ThreadsAcquiringAtOnceNeverShareAnEntry) {
    ChunkedFreeList list(32);
    // Few threads and rounds: its spin locks keep waiting threads spinning while a holder is off its
    // processor.
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<void*> mine;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < 10; ++i) {
                    auto* entry = static_cast<int*>(list.acquire());
                    entry[0] = t;
                    entry[1] = round;
                    mine.push_back(entry);
                }
                for (void* entry : mine) {
                    if (static_cast<int*>(entry)[0] != t || static_cast<int*>(entry)[1] != round) {
                        clashes.fetch_add(1);
                    }
                    list.release(entry);
                }
                mine.clear();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(clashes.load(), 0);
    list.destroy();
}
