// Covers the broad phases' pair set over a plain array of chain heads: a pair added twice kept in one
// slot, a fifth pair going into the shorter chain, commit's created and lost sets with a lost slot freed one
// commit later, silent direct removal, purge giving empty buckets back for reuse (counting the bits it
// visits), and bucket exhaustion dropping pairs with one logged line.

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/PairSet.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

class BroadPhasePairSetTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        heads.assign(0x10000, 0);
        storage = reinterpret_cast<uint8_t*>(heads.data());
        pairs = new PairSet(&storage, sizeof(uint16_t), 0, false);
    }
    void TearDown() override {
        delete pairs;
        LowLevelLayerFixture::TearDown();
    }
    std::set<std::pair<uint16_t, uint16_t>> pairsOf(const BitSet& slots) const {
        std::set<std::pair<uint16_t, uint16_t>> found;
        forEachSetBit(slots, [&](uint32_t slot) {
            const uint16_t a = pairs->ownerOf(slot);
            const uint16_t b = pairs->partnerOf(slot);
            found.insert(a < b ? std::pair{a, b} : std::pair{b, a});
        });
        return found;
    }
    std::vector<uint16_t> heads;
    uint8_t* storage = nullptr;
    PairSet* pairs = nullptr;
};

using Pairs = std::set<std::pair<uint16_t, uint16_t>>;

TEST_F(BroadPhasePairSetTest, APairAddedTwiceKeepsOneSlot) {
    pairs->addPair(3, 7);
    pairs->addPair(7, 3);
    pairs->addPair(3, 7);
    EXPECT_EQ(countSetBits(pairs->current()), 1u);
    EXPECT_EQ(pairs->bucketCount(), 2u) << "the sentinel bucket and one";
    pairs->commit();
    EXPECT_EQ(pairsOf(pairs->created()), (Pairs{{3, 7}}));
}

TEST_F(BroadPhasePairSetTest, AFifthPairGoesIntoTheShorterChain) {
    for (uint16_t partner = 1; partner <= 4; ++partner) {
        pairs->addPair(10, partner);
    }
    EXPECT_EQ(pairs->bucketCount(), 2u);
    EXPECT_NE(heads[10], 0);
    pairs->addPair(10, 20);
    EXPECT_EQ(pairs->bucketCount(), 3u);
    EXPECT_NE(heads[20], 0) << "the partner with no bucket owns the new one";
    EXPECT_EQ(pairs->ownerOf(heads[20] * kPairSlotsPerBucket), 20);
    EXPECT_EQ(pairs->partnerOf(heads[20] * kPairSlotsPerBucket), 10);
}

TEST_F(BroadPhasePairSetTest, CommitReportsCreatedAndLostAndALostSlotIsFreeOnlyAfterTheNextCommit) {
    pairs->addPair(1, 2);
    pairs->addPair(1, 3);
    pairs->commit();
    EXPECT_EQ(pairsOf(pairs->created()), (Pairs{{1, 2}, {1, 3}}));
    pairs->commit();
    EXPECT_TRUE(pairsOf(pairs->created()).empty());
    EXPECT_TRUE(pairsOf(pairs->lost()).empty());
    pairs->endPair(2, 1);
    pairs->commit();
    EXPECT_EQ(pairsOf(pairs->lost()), (Pairs{{1, 2}}));
    // Before its slot is free, the same pair finds its old slot again.
    pairs->addPair(1, 2);
    pairs->commit();
    EXPECT_EQ(pairsOf(pairs->created()), (Pairs{{1, 2}}));
    pairs->removePair(1, 3);
    pairs->commit();
    EXPECT_TRUE(pairsOf(pairs->lost()).empty()) << "direct removal is silent";
    EXPECT_EQ(pairsOf(pairs->current()), (Pairs{{1, 2}}));
}

TEST_F(BroadPhasePairSetTest, PurgeGivesBackBucketsWhosePairsAreAllGone) {
    pairs->addPair(1, 2);
    pairs->addPair(1, 3);
    pairs->commit();
    pairs->endPair(1, 2);
    pairs->endPair(1, 3);
    pairs->commit(); // lost
    pairs->purge();  // remembers the lost set
    EXPECT_EQ(pairs->purgeVisits(), 0u);
    pairs->commit(); // the slots are free now
    pairs->purge();  // the bucket goes back
    EXPECT_EQ(pairs->purgeVisits(), 2u) << "both lost slots visited, their bucket examined once";
    EXPECT_EQ(heads[1], 0);
    pairs->addPair(5, 6);
    EXPECT_EQ(pairs->bucketCount(), 2u) << "the freed bucket is reused";
    pairs->commit();
    EXPECT_EQ(pairsOf(pairs->created()), (Pairs{{5, 6}}));
}

TEST_F(BroadPhasePairSetTest, WhenNoBucketIsLeftPairsAreDroppedWithOneLoggedLine) {
    // Each object pairs with its next eight, until an add finds no bucket.
    LogRecorder::taken();
    bool dropped = false;
    uint32_t added = 0;
    for (uint32_t a = 0; a < 0xFFF0 && !dropped; ++a) {
        for (uint32_t step = 1; step <= 8 && !dropped; ++step) {
            pairs->addPair(static_cast<uint16_t>(a), static_cast<uint16_t>(a + step));
            ++added;
            const auto lines = LogRecorder::taken();
            dropped = !lines.empty();
            if (dropped) {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].first, kLowLevelLogExpectation) << "the layer's error line";
            }
        }
    }
    ASSERT_TRUE(dropped);
    EXPECT_EQ(pairs->bucketCount(), kPairBucketLimit + 1) << "bucket indices never reach 0xFFFF";
    EXPECT_EQ(countSetBits(pairs->current()), added - 1);
    for (uint16_t a = 0; a < 100; ++a) {
        pairs->addPair(a, static_cast<uint16_t>(0xFFF0 + a % 8));
    }
    EXPECT_TRUE(LogRecorder::taken().empty()) << "later drops are silent";
    EXPECT_EQ(pairs->bucketCount(), kPairBucketLimit + 1);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
