// The scene's concurrency tools: atomicMax leaving a larger word alone, the counter's high-water mark,
// the spin-locked stack under four threads pushing and popping at once (every node comes back once),
// the per-thread context cache (a second acquire keeps the thread's context, the last release returns it,
// the next thread without one reuses it with the current size hints, concurrent threads each holding
// their own), and the pointer sort (5, 1, 4, 1 gives 1, 1, 4, 5; random arrays against std::sort).
#include "physics-sdk/objects/SceneConcurrency.h"

#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace vireo::physicssdk {

namespace {

// The link has to stay the first member: the stack hands back SpinStackNode pointers, and the test
// casts them straight to the enclosing node to reach seen.
struct ConcurrencyTestNode {
    SpinStackNode link;
    // Atomic because a node may be popped by a thread other than the one that pushed it.
    std::atomic<int> seen{0};
};

struct ConcurrencyTestContext final : CachedThreadContext {};

// The argument is the test's made counter, given to the cache's constructor, so the count shows
// how many contexts were built rather than reused.
CachedThreadContext* concurrencyMakeContext(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
    return new ConcurrencyTestContext();
}

void concurrencyDestroyContext(CachedThreadContext* context) {
    delete context;
}

} // namespace

TEST(SceneConcurrencyTest, AtomicMaxKeepsTheLargerWordAndTheCounterFollowsItsHighWaterMark) {
    std::atomic<int32_t> word{7};
    // The return value is the word after the call, not before it: 7 against 9 below gives 9.
    EXPECT_EQ(atomicMax(word, 3), 7);
    EXPECT_EQ(word.load(), 7);
    EXPECT_EQ(atomicMax(word, 9), 9);
    // Compared as unsigned, -20 would be 4294967276 and would replace the 9.
    EXPECT_EQ(atomicMax(word, -20), 9) << "signed comparison";
    InterlockedCounter counter;
    counter.increment();
    counter.increment();
    counter.decrement();
    counter.increment();
    // The count runs 1, 2, 1, 2, so the last increment only equals the mark.
    EXPECT_EQ(counter.count.load(), 2);
    EXPECT_EQ(counter.highWater.load(), 2);
}

TEST(SceneConcurrencyTest, FourThreadsPushingAndPoppingAtOnceGetEveryNodeBackOnce) {
    constexpr int kThreads = 4;
    constexpr int kNodesPerThread = 2000;
    std::vector<ConcurrencyTestNode> nodes(kThreads * kNodesPerThread);
    SpinLockedStack stack;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNodesPerThread; ++i) {
                // Each thread pushes its own slice, thread 1 taking nodes 2000 to 3999, so no node
                // is pushed twice.
                stack.push(&nodes[t * kNodesPerThread + i].link);
                // Each thread pops at i = 0, 3, ..., 1998, which is 667 times, so at least 8000 -
                // 2668 = 5332 nodes are left for takeAll.
                if (i % 3 == 0) {
                    if (SpinStackNode* node = stack.pop()) {
                        reinterpret_cast<ConcurrencyTestNode*>(node)->seen.fetch_add(1);
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Following next without the lock relies on the joins above: no thread can relink a node any
    // more.
    for (SpinStackNode* node = stack.takeAll(); node != nullptr; node = node->next) {
        reinterpret_cast<ConcurrencyTestNode*>(node)->seen.fetch_add(1);
    }
    EXPECT_EQ(stack.pop(), nullptr);
    for (const ConcurrencyTestNode& node : nodes) {
        // A count of 0 would mean a lost node, 2 one handed out twice.
        ASSERT_EQ(node.seen.load(), 1);
    }
}

TEST(SceneConcurrencyTest, AThreadKeepsItsContextUntilItsLastReleaseAndTheNextThreadReusesIt) {
    ObjectLayerTestEnvironment environment;
    ASSERT_TRUE(environment.ready());
    std::atomic<int> made{0};
    ThreadContextCache cache(&concurrencyMakeContext, &concurrencyDestroyContext, &made);
    CachedThreadContext* first = cache.acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.acquire(), first);
    cache.release(first);
    EXPECT_EQ(first->useCount, 1u) << "one release of two keeps the context";
    cache.release(first);
    EXPECT_EQ(first->useCount, 0u);
    // Raised after the context was built, so finding 64 and 128 on it later shows that reuse
    // refreshes the hints; the later 16 must not lower the 64.
    cache.raiseSizeHintA(64);
    cache.raiseSizeHintB(128);
    cache.raiseSizeHintA(16);
    CachedThreadContext* reused = nullptr;
    std::thread other([&] {
        reused = cache.acquire();
        cache.release(reused);
    });
    other.join();
    EXPECT_EQ(reused, first);
    EXPECT_EQ(reused->capacityHintA, 64u);
    EXPECT_EQ(reused->capacityHintB, 128u);
    EXPECT_EQ(made.load(), 1);

    // Threads holding contexts at the same time each have their own.
    constexpr int kThreads = 4;
    std::vector<CachedThreadContext*> held(kThreads);
    std::atomic<int> holding{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            held[t] = cache.acquire();
            holding.fetch_add(1);
            // Nobody releases until all four hold a context; otherwise an early release could let
            // a later thread reuse the same one, and the uniqueness check would fail.
            while (holding.load() < kThreads) {
            }
            cache.raiseSizeHintA(static_cast<uint32_t>(100 + t));
            cache.release(held[t]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::sort(held.begin(), held.end());
    EXPECT_EQ(std::unique(held.begin(), held.end()), held.end());
    // The one context from before is reused and three more are built.
    EXPECT_EQ(made.load(), kThreads);
    EXPECT_EQ(cache.sizeHintA(), 103u);
}

TEST(SceneConcurrencyTest, PointerSortingOrdersByAddressLikeTheStandardSort) {
    int cells[6] = {};
    int* values[4] = {&cells[5], &cells[1], &cells[4], &cells[1]};
    // The second argument points at the last element, not past it.
    sortPointers(values, values + 3);
    EXPECT_EQ(values[0], &cells[1]);
    EXPECT_EQ(values[1], &cells[1]);
    EXPECT_EQ(values[2], &cells[4]);
    EXPECT_EQ(values[3], &cells[5]);
    std::mt19937 random(109);
    std::vector<int> pool(512);
    for (int round = 0; round < 50; ++round) {
        // The length is 1 to 300, never 0, so the last-element pointer below is valid.
        std::vector<int*> list(1 + random() % 300);
        for (int*& entry : list) {
            // Odd rounds draw from only 8 addresses, so longer lists are sure to hold duplicates.
            entry = &pool[random() % (round % 2 == 0 ? pool.size() : 8)];
        }
        std::vector<int*> expected = list;
        std::sort(expected.begin(), expected.end());
        sortPointers(list.data(), list.data() + list.size() - 1);
        ASSERT_EQ(list, expected);
    }
}

} // namespace vireo::physicssdk
