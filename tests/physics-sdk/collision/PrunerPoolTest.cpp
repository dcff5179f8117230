// Covers the handle table (handle values, dense packing on removal, generation checks, reuse of the most
// recently freed slot, the capacity sequence up to 65535 and the refusal of the next record with code 2,
// the 16-bit generation wrap, stale handles ignored, and a random run against a simple slot model), the
// pruning pool (partition order and the remaps of insertion and removal, the 0xFFFF-th object and the
// next refused, lazy bounds computed once per change) and the pruner object's flag and partition rules.
#include "PrunerTestSupport.h"

#include "physics-sdk/foundation/PhysicsErrors.h"

#include <map>
#include <random>
#include <set>
#include <utility>

namespace vireo::physicssdk::prunertest {
namespace {

// Drives a HandleTable and a PruningPool directly and compares what they return with values worked
// out by hand or kept in a small model beside them. The table's tests store only the addresses of
// these eight ints as records and never read their values. The pool's tests pass in pruner
// objects, then check that the index, pool pointer and partition held in each object agree with
// the pool's dense array. Objects have to leave a pool before they are destroyed, since
// destruction while pooled files a report. Reports land in the fixture's stream, where the tests
// count them by code.
int g_records[8];

class HandleTableTest : public PrunerFixture {};

TEST_F(HandleTableTest, HandlesNameSlotAndGenerationAndAFreedSlotComesBackWithTheNextGeneration) {
    HandleTable table;
    ASSERT_TRUE(table.valid());
    EXPECT_EQ(table.capacity(), 2u);
    const uint32_t a = table.add(&g_records[0]);
    const uint32_t b = table.add(&g_records[1]);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    const uint32_t c = table.add(&g_records[2]);
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(table.capacity(), 4u); // the third record grows the arrays from 2 to 4

    table.remove(a); // position 0 of three: the last record moves there and its slot maps to 0
    EXPECT_EQ(table.count(), 2u);
    EXPECT_EQ(table.recordAt(0), &g_records[2]);
    EXPECT_EQ(table.slotToDense(2), 0u);
    // The freed slot keeps no dense position; a lookup that skipped this marker would land on the
    // record moved into position 0.
    EXPECT_EQ(table.slotToDense(0), kHandleTableFreeSlot);

    const uint32_t d = table.add(&g_records[3]);
    EXPECT_EQ(d, (1u << 16) | 0u); // A's slot, generation 1
    // The value of a is still 0, slot 0 with generation 0, while the slot now carries generation
    // 1. Matching by slot number alone would remove d's record here.
    table.remove(a);               // the stale handle changes nothing
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(table.find(d), &g_records[3]);
    EXPECT_EQ(table.find(a), nullptr);
    table.remove(0xFFFFu);        // a slot past the capacity
    // Slot 1 is live with generation 0, so only the upper 16 bits make this handle fail.
    table.remove((5u << 16) | 1); // a wrong generation
    EXPECT_EQ(table.count(), 3u);
}

TEST_F(HandleTableTest, TheMostRecentlyFreedSlotIsReusedFirst) {
    HandleTable table;
    uint32_t h[4];
    for (int i = 0; i < 4; ++i)
        h[i] = table.add(&g_records[i]);
    table.remove(h[1]);
    table.remove(h[3]);
    table.remove(h[0]);
    EXPECT_EQ(table.freeCount(), 3);
    // Slots were freed in the order 1, 3, 0 and come back as 0, 3, 1. The mask drops the
    // generation, which is 1 by now for these three.
    EXPECT_EQ(table.add(&g_records[5]) & 0xFFFFu, 0u);
    EXPECT_EQ(table.add(&g_records[6]) & 0xFFFFu, 3u);
    EXPECT_EQ(table.add(&g_records[7]) & 0xFFFFu, 1u);
    EXPECT_EQ(table.freeCount(), 0);
}

TEST_F(HandleTableTest, CapacityDoublesUpTo65535AndTheNextRecordIsRefusedWithCodeTwo) {
    HandleTable table;
    std::vector<uint32_t> capacities{table.capacity()};
    for (uint32_t i = 0; i < 65535; ++i) {
        const uint32_t handle = table.add(&g_records[0]);
        // No slot is freed in this loop, so each generation stays 0 and the handle equals the slot
        // number. The same record address is added each time; the table accepts duplicates.
        ASSERT_EQ(handle, i);
        if (table.capacity() != capacities.back())
            capacities.push_back(table.capacity());
    }
    std::vector<uint32_t> expected;
    // Gives 2, 4, 8 and so on up to 32768. One more doubling would be 65536, so the last step
    // stops at 65535 instead.
    for (uint32_t c = 2; c < 65535; c *= 2)
        expected.push_back(c);
    expected.push_back(65535);
    EXPECT_EQ(capacities, expected);
    // Emptied so that the size check below counts the refusal's report alone.
    m_stream.reports.clear();
    EXPECT_EQ(table.add(&g_records[1]), kHandleTableNoHandle);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidOperation);
    EXPECT_EQ(table.count(), 65535u);
    table.remove(7); // a freed slot makes room again
    // Releasing slot 7 raised its generation to 1, so the handle is 65536 + 7 = 65543. The full
    // table takes the record because a free slot needs no growth.
    EXPECT_EQ(table.add(&g_records[1]), (1u << 16) | 7u);
}

TEST_F(HandleTableTest, TheGenerationWrapsAtSixteenBits) {
    HandleTable table;
    // Holds slot 0 for the whole test, so the record added and removed below stays in slot 1.
    table.add(&g_records[0]);
    uint32_t handle = table.add(&g_records[1]);
    for (uint32_t round = 1; round <= 65536; ++round) {
        table.remove(handle);
        handle = table.add(&g_records[1]);
        // Round 65535 gives generation 0xFFFF and round 65536 gives 0; the mask makes the expected
        // value wrap in the same way.
        ASSERT_EQ(handle >> 16, round & 0xFFFFu);
        ASSERT_EQ(handle & 0xFFFFu, 1u);
    }
    EXPECT_EQ(handle, 1u); // 65536 releases bring generation 0 back
    // The final handle has the same value as the first one given out for slot 1, so a handle tells
    // reuses of its slot apart only within 65536 releases.
    EXPECT_EQ(table.find(handle), &g_records[1]);
}

TEST_F(HandleTableTest, RandomAddsAndRemovesAgreeWithASlotModel) {
    // The model: per slot its generation and record, a stack of freed slots, fresh slots in order.
    HandleTable table;
    std::map<uint32_t, std::pair<uint16_t, void*>> live; // slot -> (generation, record)
    std::vector<uint16_t> generations;
    std::vector<uint32_t> freed;
    std::vector<uint32_t> handles;
    // The fixed seed replays the same steps on every run, so a failing step can be reproduced.
    std::mt19937 rng(105);
    for (int step = 0; step < 20000; ++step) {
        // Two steps in three add, so the table keeps growing while removals still leave freed
        // slots to reuse. An empty list forces an add, as there is nothing to pick for removal.
        const bool add = handles.empty() || rng() % 3 != 0;
        if (add) {
            void* record = &g_records[rng() % 8];
            uint32_t slot;
            if (!freed.empty()) {
                // Taken from the back because the table reuses the latest freed slot first; any
                // other order would predict the wrong handle.
                slot = freed.back();
                freed.pop_back();
            } else {
                slot = static_cast<uint32_t>(generations.size());
                generations.push_back(0);
            }
            const uint32_t expected = (uint32_t(generations[slot]) << 16) | slot;
            ASSERT_EQ(table.add(record), expected);
            live[slot] = {generations[slot], record};
            handles.push_back(expected);
        } else {
            const size_t pick = rng() % handles.size();
            const uint32_t handle = handles[pick];
            // Fills the gap with the last handle. The order of this list carries no meaning, so
            // the cheap removal is enough.
            handles[pick] = handles.back();
            handles.pop_back();
            table.remove(handle);
            table.remove(handle); // twice: the second is stale
            const uint32_t slot = handle & 0xFFFFu;
            live.erase(slot);
            // The generation rises on release, not on reuse, so the old handle is stale at once.
            // The cast wraps it at 16 bits like the table's own.
            generations[slot] = static_cast<uint16_t>(generations[slot] + 1);
            freed.push_back(slot);
        }
        ASSERT_EQ(table.count(), live.size());
    }
    // Multisets, since only eight addresses are shared by thousands of records and the number of
    // copies has to match too. Dense order is left out because removal moves records.
    std::multiset<void*> dense, model;
    for (uint32_t i = 0; i < table.count(); ++i)
        dense.insert(table.recordAt(i));
    for (const auto& [slot, entry] : live) {
        model.insert(entry.second);
        EXPECT_EQ(table.find((uint32_t(entry.first) << 16) | slot), entry.second);
        // Going from slot to dense position and back must return the same slot; a removal that
        // updated only one of the two maps would break this.
        EXPECT_EQ(table.denseToSlot(table.slotToDense(slot)), slot);
    }
    EXPECT_EQ(dense, model);
}

// ---- the pool ----

struct RemapLog {
    // Kept in call order, because an owner that mirrors the pool's array can follow the moves only
    // in the order they are reported.
    std::vector<std::pair<int32_t, int32_t>> calls;
    // Static so that it fits the pool's plain callback; the context pointer carries the log. A
    // from of -1 marks an object coming in, a to of -1 one going out.
    static void record(int32_t from, int32_t to, void* context) {
        static_cast<RemapLog*>(context)->calls.emplace_back(from, to);
    }
};

// Adds a check of the pool's invariant: partitions 0, 1 and 2 lie one after another in a single
// array without gaps.
class PruningPoolTest : public PrunerFixture {
protected:
    // Every object sits at its pool index, points back at the pool, and the partitions are in order.
    void expectConsistent(const PruningPool& pool) {
        // A failed ASSERT returns from this helper only; the calling test goes on after it.
        ASSERT_EQ(pool.total, pool.count0 + pool.count1 + pool.count2);
        for (uint32_t i = 0; i < pool.total; ++i) {
            const PrunerObject* o = pool.objects[i];
            EXPECT_EQ(o->poolIndex, i);
            EXPECT_EQ(o->pool, &pool);
            // With counts 1, 1 and 1, index 0 must hold partition 0, index 1 partition 1 and index
            // 2 partition 2.
            const uint32_t expected = i < pool.count0 ? 0 : i < pool.count0 + pool.count1 ? 1 : 2;
            EXPECT_EQ(o->partition, expected) << "index " << i;
        }
    }
};

TEST_F(PruningPoolTest, APartitionZeroObjectMovesOneOfEachLaterPartitionAndRemapsThemFirst) {
    PruningPool pool;
    MinMaxBox box;
    box.set(0, 0, 0, 1, 1, 1);
    TestObject& p1 = makeObject(box, 1);
    TestObject& p2 = makeObject(box, 2);
    ASSERT_TRUE(pool.add(p1.object, nullptr, nullptr));
    ASSERT_TRUE(pool.add(p2.object, nullptr, nullptr));
    TestObject& p0 = makeObject(box, 0);
    RemapLog log;
    ASSERT_TRUE(pool.add(p0.object, RemapLog::record, &log));
    // Before the call p1 is at 0 and p2 at 1. The later partition steps aside first, p2 from 1 to
    // 2, then p1 from 0 to 1, then the new object takes 0. In the opposite order p1 would
    // overwrite p2.
    const std::vector<std::pair<int32_t, int32_t>> expected{{1, 2}, {0, 1}, {-1, 0}};
    EXPECT_EQ(log.calls, expected);
    expectConsistent(pool);
    EXPECT_EQ(pool.bounds[p0.object.poolIndex].minimum.x, kUnlimitedValue); // empty until read

    log.calls.clear();
    pool.remove(p0.object, RemapLog::record, &log); // the last partition 0 object
    // Removal runs forwards: index 0 is vacated, partition 1's last object fills it, then
    // partition 2's last object fills index 1. Each move goes into a place that has just been
    // emptied.
    const std::vector<std::pair<int32_t, int32_t>> removal{{0, -1}, {1, 0}, {2, 1}};
    EXPECT_EQ(log.calls, removal);
    EXPECT_EQ(p0.object.poolIndex, kPrunerPoolIndexNone);
    EXPECT_EQ(p0.object.pool, nullptr);
    expectConsistent(pool);
    // The fixture destroys these objects after this local pool is gone, so they have to leave it
    // here.
    pool.remove(p1.object, nullptr, nullptr);
    pool.remove(p2.object, nullptr, nullptr);
}

TEST_F(PruningPoolTest, RandomInsertionsAndRemovalsKeepThePartitionsContiguous) {
    PruningPool pool;
    MinMaxBox box;
    box.set(0, 0, 0, 1, 1, 1);
    std::mt19937 rng(7);
    std::vector<TestObject*> in;
    for (int step = 0; step < 3000; ++step) {
        // Three steps in five insert, so the pool grows slowly and removals meet partitions of
        // many sizes, the empty one included.
        if (in.empty() || rng() % 5 < 3) {
            TestObject& o = makeObject(box, static_cast<uint8_t>(rng() % 3));
            ASSERT_TRUE(pool.add(o.object, nullptr, nullptr));
            in.push_back(&o);
        } else {
            const size_t pick = rng() % in.size();
            pool.remove(in[pick]->object, nullptr, nullptr);
            in.erase(in.begin() + static_cast<long>(pick));
        }
    }
    expectConsistent(pool);
    // Compared as sets because the pool reorders its objects when it fills gaps.
    std::set<const PrunerObject*> pooled(pool.objects, pool.objects + pool.total), expected;
    for (TestObject* o : in)
        expected.insert(&o->object);
    EXPECT_EQ(pooled, expected);
    for (TestObject* o : in)
        pool.remove(o->object, nullptr, nullptr);
}

TEST_F(PruningPoolTest, The65535thObjectIsPooledAndTheNextIsRefused) {
    PruningPool pool;
    // Sized once at the start: the pool keeps pointers to the objects, and a vector that grew
    // would move them.
    std::vector<PrunerObject> objects(65536);
    std::vector<uint32_t> capacities;
    for (uint32_t i = 0; i < 65535; ++i) {
        ASSERT_TRUE(pool.add(objects[i], nullptr, nullptr)) << i;
        if (capacities.empty() || capacities.back() != pool.capacity)
            capacities.push_back(pool.capacity);
    }
    EXPECT_EQ(capacities.front(), 4u);
    EXPECT_EQ(capacities.back(), 65535u);
    EXPECT_FALSE(pool.add(objects[65535], nullptr, nullptr));
    EXPECT_EQ(objects[65535].poolIndex, kPrunerPoolIndexNone);
    EXPECT_EQ(objects[65535].pool, nullptr);
    // Unlike a full handle table, a full pool refuses without a report, so the caller has to look
    // at the returned value.
    EXPECT_TRUE(m_stream.reports.empty());
    for (uint32_t i = 0; i < 65535; ++i)
        pool.remove(objects[i], nullptr, nullptr);
    EXPECT_EQ(pool.total, 0u);
}

TEST_F(PruningPoolTest, RemovingAnObjectItsPartitionDoesNotHoldReportsAndChangesNothing) {
    PruningPool pool;
    TestObject& a = makeObject(MinMaxBox{}, 1);
    ASSERT_TRUE(pool.add(a.object, nullptr, nullptr));
    PrunerObject stray; // partition 0, and the pool has no partition 0 object
    stray.pool = &pool;
    // Claims index 0, where a sits. A removal that trusted this index without checking partition
    // 0's count would throw a out of the pool.
    stray.poolIndex = 0;
    pool.remove(stray, nullptr, nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    EXPECT_EQ(pool.total, 1u);
    EXPECT_EQ(pool.objects[0], &a.object);
    EXPECT_EQ(a.object.poolIndex, 0u);
    // The faked index is withdrawn so that the stray does not look pooled when it is destroyed.
    stray.poolIndex = kPrunerPoolIndexNone;
    pool.remove(a.object, nullptr, nullptr);
}

TEST_F(PruningPoolTest, BoundsAreComputedOnceUntilTheOwnerClearsTheCurrentFlag) {
    Pruner base;
    MinMaxBox box;
    box.set(1, 2, 3, 4, 5, 6);
    TestObject& o = makeObject(box);
    ASSERT_TRUE(base.pool().add(o.object, nullptr, nullptr));
    // Pooling does not call the bounds callback; the first read does.
    EXPECT_EQ(g_boundsCalls, 0);
    const MinMaxBox* first = base.objectBounds(o.object);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->maximum.z, 6.0f);
    base.objectBounds(o.object);
    EXPECT_EQ(g_boundsCalls, 1);
    o.box.set(0, 0, 0, 1, 1, 1);
    // The pool cannot see that the owner's box changed. Without clearing this flag the next read
    // would still give the old maximum of 6.
    o.object.flags &= ~kPrunerObjectBoundsCurrent;
    EXPECT_EQ(base.objectBounds(o.object)->maximum.z, 1.0f);
    EXPECT_EQ(g_boundsCalls, 2);

    Pruner other;
    // The pointer equals first because the object has not moved and its bounds stay in its own
    // pool's storage, whichever pruner is asked.
    EXPECT_EQ(other.objectBounds(o.object), first); // another pool's object: reported, still served
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    base.pool().remove(o.object, nullptr, nullptr);
    EXPECT_EQ(base.objectBounds(o.object), nullptr);
}

// ---- the pruner object ----

class CountingObject final : public PrunerObject {
public:
    bool onFlagChanged(uint32_t bit) override {
        changes.push_back(bit);
        return answer;
    }
    std::vector<uint32_t> changes;
    bool answer = true;
};

TEST_F(PruningPoolTest, FlagOperationsNotifyOnlyRealChangesAndRefuseTheBoundsBit) {
    CountingObject o;
    EXPECT_EQ(o.groupMask, 0xFFFFFFFFu);
    EXPECT_TRUE(o.setFlag(kPrunerObjectHidden));
    EXPECT_TRUE(o.setFlag(kPrunerObjectHidden)); // already set: no notification
    EXPECT_EQ(o.changes.size(), 1u);
    o.answer = false;
    // The hook answers false and toggleFlag passes that on, yet the bit stays cleared. The hook's
    // answer is a result, not a veto.
    EXPECT_FALSE(o.toggleFlag(kPrunerObjectHidden));
    EXPECT_EQ(o.flags, 0u);
    EXPECT_TRUE(o.clearFlag(kPrunerObjectHidden)); // already clear
    EXPECT_EQ(o.changes.size(), 2u);
    // The bounds bit is managed by the pool's lazy computation. These three calls return false,
    // leave the flags as they were and file no report.
    EXPECT_FALSE(o.setFlag(kPrunerObjectBoundsCurrent));
    EXPECT_FALSE(o.clearFlag(kPrunerObjectBoundsCurrent));
    EXPECT_FALSE(o.toggleFlag(kPrunerObjectBoundsCurrent));
    EXPECT_EQ(o.flags, 0u);
    EXPECT_TRUE(m_stream.reports.empty());
    o.answer = true;
    EXPECT_TRUE(o.setFlagValue(0x5, true)); // two bits: reported, and the operation goes on
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    EXPECT_EQ(o.flags, 0x5u);
}

TEST_F(PruningPoolTest, PartitionsAboveTwoAreRefusedAndAChangeWhilePooledIsReported) {
    PrunerObject o;
    EXPECT_FALSE(o.setPartition(3));
    EXPECT_EQ(o.partition, 0u);
    EXPECT_TRUE(o.setPartition(2));
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    PruningPool pool;
    ASSERT_TRUE(pool.add(o, nullptr, nullptr));
    // The value is already 2, and the call is still reported and still returns true: being pooled
    // is what counts, not whether the partition differs.
    EXPECT_TRUE(o.setPartition(2));
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 2u);
    pool.remove(o, nullptr, nullptr);
    {
        // Lives in an inner scope so that its destructor runs before the report count is read.
        PrunerObject pooled;
        ASSERT_TRUE(pool.add(pooled, nullptr, nullptr));
        pool.release(); // leaves the object pooled as far as it knows
        pool.clear();
    } // destroyed while pooled: reported
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 3u);
}

TEST_F(PruningPoolTest, TheSdkShutdownReleasesThePrunersIdTable) {
    { Pruner first; }
    ASSERT_NE(prunerHandleTable(), nullptr);
    m_root->release();
    // The base TearDown releases m_root once more, so a live root must be put back.
    m_root = createPhysicsSdkForTest();
    EXPECT_EQ(prunerHandleTable(), nullptr);
    Pruner second; // a new table on first use
    // Only the second pruner is counted, since nothing carries over from the released table.
    EXPECT_EQ(prunerHandleTable()->count(), 1u);
}

} // namespace
} // namespace vireo::physicssdk::prunertest
