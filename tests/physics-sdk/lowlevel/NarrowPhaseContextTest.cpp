// Covers the per-thread narrow-phase context's second word buffers and extra lists: what a new context holds
// (its owner, empty second buffers, every touch cache of the main query reporting into the touched-triangle
// list and every cache of the secondary query into its own list), the owner a thread context gives it, the
// growth of the two second buffers in whole blocks of 256 words (a smaller request keeping them, only the
// secondary list laid over them again), a request whose rounding passes 32 bits, a failed allocation of
// either buffer leaving the pair as it was, the edge-direction lists keeping their own directions, and every
// block given back when the context goes.

#include "physics-sdk/lowlevel/LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/scenecore/NarrowPhaseContextPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

// The counting hooks with a switch: while failuresLeft is above 0 an allocation fails and counts it down.
struct FailingHooks {
    static inline std::atomic<int32_t> failuresLeft{0};
    static inline std::atomic<int32_t> skipBeforeFailing{0};

    static void* allocate(size_t size) {
        if (failuresLeft.load() > 0) {
            if (skipBeforeFailing.load() > 0) {
                skipBeforeFailing.fetch_sub(1);
            } else {
                failuresLeft.fetch_sub(1);
                return nullptr;
            }
        }
        return CountingHooks::allocate(size);
    }
};

class NarrowPhaseContextTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        shutdownLowLevelLayer();
        LowLevelLayerDescriptor descriptor = countingLayerDescriptor();
        descriptor.allocate = &FailingHooks::allocate;
        FailingHooks::failuresLeft = 0;
        FailingHooks::skipBeforeFailing = 0;
        initializeLowLevelLayer(descriptor);
    }
};

// The capacity the second buffers have after a request, from the one they had: the next multiple of 256
// above the request when it is larger, else unchanged.
uint32_t secondCapacityAfter(uint32_t capacity, uint32_t request) {
    return request > capacity ? (request / 256 + 1) * 256 : capacity;
}

void expectSecondaryListOver(ContactWorkspace& context) {
    const SecondaryMeshQuery& query = context.secondaryQuery;
    EXPECT_EQ(query.resultList.data, context.secondResultWords());
    EXPECT_EQ(query.resultList.capacity, context.secondCapacity());
    EXPECT_EQ(query.resultList.count, 0u);
    EXPECT_EQ(query.sphereCache.resultList, &query.resultList);
    EXPECT_EQ(query.aabbCache.resultList, &query.resultList);
    EXPECT_EQ(query.boxCache.resultList, &query.resultList);
    EXPECT_EQ(query.capsuleCache.resultList, &query.resultList);
}

TEST_F(NarrowPhaseContextTest, ANewContextHasEmptySecondBuffersAndEveryCacheOnItsList) {
    int owner = 0;
    ContactWorkspace context(&owner);
    EXPECT_EQ(context.owner, &owner);
    EXPECT_EQ(context.reservedWord, 0u);
    EXPECT_EQ(context.secondCapacity(), 0u);
    EXPECT_EQ(context.secondWords(), nullptr);
    EXPECT_EQ(context.secondResultWords(), nullptr);
    EXPECT_EQ(context.extraList.size(), 0u);
    EXPECT_EQ(context.scratchList.count, 0u);
    for (const GrowableArray& list : context.scratchRecords) {
        EXPECT_EQ(list.count, 0u);
        EXPECT_EQ(list.data, nullptr);
    }
    EXPECT_EQ(context.meshTouchCache.resultList, &context.array);
    EXPECT_EQ(context.sphereCache.resultList, &context.array);
    EXPECT_EQ(context.capsuleCache.resultList, &context.array);
    EXPECT_EQ(context.aabbCache.resultList, &context.array);
    EXPECT_EQ(context.planesCache.resultList, &context.array);
    for (const float enlargement : {context.meshTouchCache.enlargement, context.sphereCache.enlargement,
                                    context.capsuleCache.enlargement, context.aabbCache.enlargement}) {
        EXPECT_EQ(enlargement, kDefaultEnlargement);
    }
    EXPECT_EQ(context.planesCollider.owner, &context);
    const SecondaryMeshQuery& query = context.secondaryQuery;
    EXPECT_EQ(query.resultList.data, nullptr);
    EXPECT_EQ(query.firstList.count + query.secondList.count, 0u);
    EXPECT_EQ(query.sphereCache.resultList, &query.resultList);
    EXPECT_EQ(query.aabbCache.resultList, &query.resultList);
    EXPECT_EQ(query.boxCache.resultList, &query.resultList);
    EXPECT_EQ(query.capsuleCache.resultList, &query.resultList);
}

// The contexts the program's steps use: each low-level thread context's is owned by that thread context (a
// scene's query contexts name their pool, MeshSweepsTest).
TEST_F(NarrowPhaseContextTest, AThreadContextOwnsItsNarrowPhaseContext) {
    LowLevelScene* scene = registerLowLevelScene(0, kBroadPhaseKindSweep, 0, 0, 0);
    ASSERT_NE(scene, nullptr);
    ThreadContext* thread = acquireThreadContext(*scene);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->workspace.owner, thread);
    releaseThreadContext(*scene, thread);
    EXPECT_TRUE(unregisterLowLevelScene(scene));
}

TEST_F(NarrowPhaseContextTest, SecondBuffersGrowInWholeBlocksOf256AndASmallerRequestKeepsThem) {
    const std::vector<std::vector<uint32_t>> sequences = {{1}, {255}, {256}, {300, 100, 512, 513}, {0, 2, 1}};
    for (const std::vector<uint32_t>& sequence : sequences) {
        ContactWorkspace context;
        uint32_t capacity = 0;
        for (const uint32_t request : sequence) {
            SCOPED_TRACE(request);
            const uint32_t* words = context.secondWords();
            const uint32_t* results = context.secondResultWords();
            const uint32_t expected = secondCapacityAfter(capacity, request);
            // Words the secondary query left in its list go with the rebinding.
            context.secondaryQuery.resultList.count = context.secondaryQuery.resultList.capacity / 2;
            context.reserveSecondBuffers(request);
            ASSERT_EQ(context.secondCapacity(), expected);
            if (expected == capacity) {
                EXPECT_EQ(context.secondWords(), words);
                EXPECT_EQ(context.secondResultWords(), results);
            } else {
                ASSERT_NE(context.secondWords(), nullptr);
                ASSERT_NE(context.secondResultWords(), nullptr);
                EXPECT_NE(context.secondWords(), context.secondResultWords());
                // Both buffers hold the whole capacity: their last words can be written.
                context.secondWords()[expected - 1] = 1;
                context.secondResultWords()[expected - 1] = 2;
            }
            expectSecondaryListOver(context);
            capacity = expected;
        }
    }
}

TEST_F(NarrowPhaseContextTest, TheSecondaryListTakesWordsUpToTheSecondCapacityInTheSecondResultBuffer) {
    ContactWorkspace context;
    context.reserveSecondBuffers(10);
    ASSERT_EQ(context.secondCapacity(), 256u);
    for (uint32_t i = 0; i < 256; ++i) {
        context.secondaryQuery.resultList.pushBack(i * 3 + 1);
    }
    ASSERT_EQ(context.secondaryQuery.resultList.count, 256u);
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(context.secondResultWords()[i], i * 3 + 1) << i;
    }
}

TEST_F(NarrowPhaseContextTest, ARequestWhoseRoundingPassesThirtyTwoBitsChangesNothing) {
    ContactWorkspace context;
    context.reserveSecondBuffers(300);
    const uint32_t* words = context.secondWords();
    const int64_t allocations = CountingHooks::allocations.load();
    for (const uint32_t request : {0xFFFFFF00u, 0xFFFFFFFFu}) {
        context.reserveSecondBuffers(request);
        EXPECT_EQ(context.secondCapacity(), 512u) << request;
        EXPECT_EQ(context.secondWords(), words) << request;
        expectSecondaryListOver(context);
    }
    EXPECT_EQ(CountingHooks::allocations.load(), allocations);
}

// Either allocation failing gives back the one that was made and keeps the old pair and capacity.
TEST_F(NarrowPhaseContextTest, AFailedAllocationOfEitherBufferKeepsTheOldPair) {
    for (const int32_t skip : {0, 1}) {
        SCOPED_TRACE(skip);
        ContactWorkspace context;
        context.reserveSecondBuffers(20);
        const uint32_t* words = context.secondWords();
        const uint32_t* results = context.secondResultWords();
        const int64_t live = CountingHooks::liveBlocks.load();
        FailingHooks::skipBeforeFailing = skip;
        FailingHooks::failuresLeft = 1;
        context.reserveSecondBuffers(1000);
        FailingHooks::failuresLeft = 0;
        EXPECT_EQ(context.secondCapacity(), 256u);
        EXPECT_EQ(context.secondWords(), words);
        EXPECT_EQ(context.secondResultWords(), results);
        EXPECT_EQ(CountingHooks::liveBlocks.load(), live);
        expectSecondaryListOver(context);
    }
}

// Were both edge-direction lists laid over the one second word buffer, the second list's directions would
// overwrite the first's: the convex tests fill both and then cross every pair.
TEST_F(NarrowPhaseContextTest, BothEdgeListsKeepTheirOwnDirectionsAfterTheSecondBuffersAreReserved) {
    ContactWorkspace context;
    context.reserveSecondBuffers(64);
    for (uint32_t i = 0; i < 40; ++i) {
        const float f = static_cast<float>(i);
        ASSERT_TRUE(context.edgeDirectionsA.pushBack(Vector3{f, 0.0f, 1.0f}));
        ASSERT_TRUE(context.edgeDirectionsB.pushBack(Vector3{0.0f, -f, 2.0f}));
    }
    context.reserveSecondBuffers(64);
    ASSERT_EQ(context.edgeDirectionsA.count, 40u);
    ASSERT_EQ(context.edgeDirectionsB.count, 40u);
    for (uint32_t i = 0; i < 40; ++i) {
        const float f = static_cast<float>(i);
        EXPECT_EQ(context.edgeDirectionsA.data[i].x, f);
        EXPECT_EQ(context.edgeDirectionsA.data[i].z, 1.0f);
        EXPECT_EQ(context.edgeDirectionsB.data[i].y, -f);
        EXPECT_EQ(context.edgeDirectionsB.data[i].z, 2.0f);
    }
}

TEST_F(NarrowPhaseContextTest, AContextGivesBackEveryBlockWhenItGoes) {
    const int64_t live = CountingHooks::liveBlocks.load();
    {
        ContactWorkspace context;
        context.reserveVisitStamps(700);
        context.reserveSecondBuffers(700);
        context.reserveSecondBuffers(5000);
        context.secondaryQuery.resultList.pushBack(9);
        EXPECT_GT(CountingHooks::liveBlocks.load(), live);
    }
    EXPECT_EQ(CountingHooks::liveBlocks.load(), live);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
