// The per-thread ring of cached pair records: where allocate places records (skipping the rest of the block,
// the exact fit), the failures (a request above the capacity, a ring without a block) and the head they
// leave, which references resolve after later records (overwritten at the first byte or not, another ring's,
// none), and a ring driven past 2^32 bytes whose references never resolve to bytes a later record overwrote.
// Thread contexts carry a ring of the fixed capacity.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecordRing.h"
#include "physics-sdk/lowlevel/ThreadContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

// One allocation of a case and where it must land: its start position (kNoRecordPosition = failed) and the
// head after it.
struct PairRecordRingStep {
    uint32_t size;
    uint64_t start;
    uint64_t headAfter;
};

struct PairRecordRingCase {
    const char* name;
    uint32_t capacity; // 0: the ring is never initialised and has no block
    std::vector<PairRecordRingStep> steps;
    // After the last step, whether each successful step's record still resolves (in step order).
    std::vector<bool> resolvesAtEnd;
};

std::ostream& operator<<(std::ostream& stream, const PairRecordRingCase& ringCase) {
    return stream << ringCase.name;
}

namespace {

constexpr uint64_t kFailed = kNoRecordPosition;

const PairRecordRingCase kPairRecordRingCases[] = {
    // The second record does not fit in the last 40 bytes: they are skipped and it lands at 0, over the
    // first.
    {"SkipAtTheBlockEnd", 100, {{60, 0, 60}, {50, 100, 150}}, {false, true}},
    // Two fit; a third skips 10 bytes to offset 0, over the first record's first byte but short of the
    // second.
    {"SkipOverwritesOnlyTheFirst", 100, {{60, 0, 60}, {30, 60, 90}, {20, 100, 120}}, {false, true, true}},
    // A record that ends exactly at the block end takes no skip; the next lands at offset 0.
    {"ExactFit", 100, {{60, 0, 60}, {40, 60, 100}, {10, 100, 110}}, {false, true, true}},
    // The whole block in one record, twice: the second replaces the first.
    {"WholeBlockRecords", 100, {{100, 0, 100}, {100, 100, 200}}, {false, true}},
    // Filling the block up to head = capacity keeps the first record: no later record covers its first byte.
    {"FullBlockKeepsTheFirst", 100, {{50, 0, 50}, {50, 50, 100}}, {true, true}},
    // Too large even for a fresh block: the whole block counts as the rest that does not fit and is skipped,
    // so the failure leaves head a block further; the next record starts there.
    {"LargerThanTheCapacityFails", 100, {{101, kFailed, 100}, {10, 100, 110}}, {true}},
    // Too large after a record: the rest of the block is skipped before the failure, so head is left
    // advanced.
    {"FailureAfterTheSkipLeavesHeadAdvanced",
     100,
     {{60, 0, 60}, {120, kFailed, 100}, {10, 100, 110}},
     {false, true}},
    // A ring that was never initialised has no block: every request fails and head does not move.
    {"RingWithoutABlockFails", 0, {{0, kFailed, 0}, {8, kFailed, 0}}, {}},
};

} // namespace

class PairRecordRingCaseTest : public LowLevelLayerFixture,
                               public ::testing::WithParamInterface<PairRecordRingCase> {};

TEST_P(PairRecordRingCaseTest, PlacesRecordsAndResolvesThemByTheRingRules) {
    const PairRecordRingCase& ringCase = GetParam();
    PairRecordRing ring;
    if (ringCase.capacity != 0) {
        ASSERT_TRUE(ring.init(ringCase.capacity));
    }
    EXPECT_EQ(ring.lastStart(), kNoRecordPosition);
    std::vector<PairRecordRef> refs;
    std::vector<void*> addresses;
    uint64_t lastStart = kNoRecordPosition;
    for (const PairRecordRingStep& step : ringCase.steps) {
        std::vector<unsigned char> source(step.size, static_cast<unsigned char>(refs.size() + 1));
        void* out = nullptr;
        const PairRecordRef ref = ring.allocate(step.size, source.data(), &out);
        EXPECT_EQ(ring.head(), step.headAfter) << "after a request of " << step.size;
        if (step.start == kFailed) {
            EXPECT_EQ(ref.ring, nullptr);
            EXPECT_EQ(ref.start, kNoRecordPosition);
            EXPECT_TRUE(ref.isNone());
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_EQ(ref.ring, &ring);
        EXPECT_EQ(ref.start, step.start);
        lastStart = step.start;
        // The record sits at its position modulo the capacity and holds the source bytes.
        ASSERT_EQ(out, ring.data() + step.start % ringCase.capacity);
        EXPECT_EQ(std::memcmp(out, source.data(), step.size), 0);
        EXPECT_EQ(ring.resolve(ref), out) << "a record just placed resolves";
        refs.push_back(ref);
        addresses.push_back(out);
    }
    EXPECT_EQ(ring.lastStart(), lastStart);
    ASSERT_EQ(refs.size(), ringCase.resolvesAtEnd.size());
    for (size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(ring.resolve(refs[i]), ringCase.resolvesAtEnd[i] ? addresses[i] : nullptr)
            << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RingRules, PairRecordRingCaseTest, ::testing::ValuesIn(kPairRecordRingCases),
                         [](const ::testing::TestParamInfo<PairRecordRingCase>& info) {
                             return info.param.name;
                         });

class PairRecordRingTest : public LowLevelLayerFixture {};

TEST_F(PairRecordRingTest, ReferencesOfAnotherRingNoneOrAheadOfHeadResolveToNull) {
    PairRecordRing first;
    PairRecordRing second;
    ASSERT_TRUE(first.init(100));
    ASSERT_TRUE(second.init(100));
    const PairRecordRef inFirst = first.allocate(10, nullptr, nullptr);
    const PairRecordRef inSecond = second.allocate(10, nullptr, nullptr);
    ASSERT_NE(first.resolve(inFirst), nullptr);
    EXPECT_EQ(second.resolve(inFirst), nullptr);
    EXPECT_EQ(first.resolve(inSecond), nullptr);
    EXPECT_EQ(first.resolve(PairRecordRef{}), nullptr);
    EXPECT_EQ(first.resolve(PairRecordRef{&first, kNoRecordPosition}), nullptr);
    EXPECT_EQ(first.resolve(PairRecordRef{nullptr, inFirst.start}), nullptr);
    // A position that was never handed out, as a corrupted reference would carry.
    EXPECT_EQ(first.resolve(PairRecordRef{&first, first.head() + 1}), nullptr);
}

TEST_F(PairRecordRingTest, ReleaseFreesTheBlockAndLaterRequestsFail) {
    PairRecordRing ring;
    ASSERT_TRUE(ring.init(64));
    const PairRecordRef ref = ring.allocate(16, nullptr, nullptr);
    const int64_t liveWithBlock = CountingHooks::liveBlocks.load();
    ring.release();
    EXPECT_EQ(CountingHooks::liveBlocks.load(), liveWithBlock - 1);
    EXPECT_EQ(ring.data(), nullptr);
    EXPECT_EQ(ring.resolve(ref), nullptr);
    EXPECT_TRUE(ring.allocate(16, nullptr, nullptr).isNone());
}

// Drives one ring of the thread contexts' capacity past 2^32 bytes. Early records stand for pairs that went
// to sleep and were never updated again; the test keeps its own owner of every byte of the block and checks
// after each allocation that a reference resolves only to its own untouched bytes at its own place, and that
// every record less than a capacity behind head still resolves.
TEST_F(PairRecordRingTest, PastFourGigabytesNoReferenceResolvesToARecordALaterOneOverwrote) {
    constexpr uint32_t kCapacity = kThreadContextRingCapacity;
    PairRecordRing ring;
    ASSERT_TRUE(ring.init(kCapacity));

    struct KeptRecord {
        PairRecordRef ref;
        uint64_t position; // where the test's own sum of sizes and skips puts it
        uint32_t size;
        uint32_t id;
        bool intact;
    };
    std::vector<KeptRecord> kept;
    std::vector<uint32_t> owner(kCapacity, 0); // record id of each byte, 0 = none yet
    uint64_t position = 0;
    uint32_t nextId = 1;
    auto patternByte = [](uint32_t id, uint32_t i) { return static_cast<unsigned char>(id * 7u + i * 13u); };
    auto placeKept = [&](uint32_t size) {
        if (kCapacity - position % kCapacity < size) {
            position += kCapacity - position % kCapacity;
        }
        const uint32_t id = nextId++;
        std::vector<unsigned char> bytes(size);
        for (uint32_t i = 0; i < size; ++i) {
            bytes[i] = patternByte(id, i);
        }
        void* out = nullptr;
        const PairRecordRef ref = ring.allocate(size, bytes.data(), &out);
        const uint32_t offset = static_cast<uint32_t>(position % kCapacity);
        ASSERT_EQ(out, ring.data() + offset);
        for (uint32_t i = 0; i < size; ++i) {
            if (uint32_t previous = owner[offset + i]; previous != 0) {
                for (KeptRecord& record : kept) {
                    record.intact = record.intact && record.id != previous;
                }
            }
            owner[offset + i] = id;
        }
        kept.push_back({ref, position, size, id, true});
        position += size;
    };
    auto checkEveryKeptRecord = [&]() {
        for (const KeptRecord& record : kept) {
            const auto* resolved = static_cast<const unsigned char*>(ring.resolve(record.ref));
            if (resolved == nullptr) {
                EXPECT_GT(ring.head() - record.position, kCapacity)
                    << "record " << record.id << " less than a capacity behind head was lost";
                continue;
            }
            ASSERT_TRUE(record.intact)
                << "record " << record.id << " resolved after a later one overwrote it, head " << ring.head();
            ASSERT_EQ(resolved, ring.data() + record.position % kCapacity);
            for (uint32_t i = 0; i < record.size; ++i) {
                ASSERT_EQ(resolved[i], patternByte(record.id, i)) << "record " << record.id;
            }
        }
    };

    // The sleeping pairs' records, early in the first lap.
    placeKept(64);
    placeKept(200);
    placeKept(1000);
    // Whole-block records (the first skips the rest of the first lap) up to head = 2^32 - 100.
    constexpr uint64_t kStartOfTheWatch = (uint64_t{1} << 32) - 100;
    bool blockOverwritten = false;
    while (position + kCapacity <= kStartOfTheWatch - (kStartOfTheWatch % kCapacity)) {
        if (position % kCapacity != 0) {
            position += kCapacity - position % kCapacity;
        }
        ASSERT_EQ(ring.allocate(kCapacity, nullptr, nullptr).start, position);
        position += kCapacity;
        if (!blockOverwritten) {
            std::fill(owner.begin(), owner.end(), 0u);
            for (KeptRecord& record : kept) {
                record.intact = false;
            }
            blockOverwritten = true;
        }
    }
    ASSERT_EQ(ring.allocate(kStartOfTheWatch % kCapacity, nullptr, nullptr).start, position);
    position += kStartOfTheWatch % kCapacity;
    std::fill(owner.begin(), owner.begin() + kStartOfTheWatch % kCapacity, 0u);
    ASSERT_EQ(ring.head(), kStartOfTheWatch);
    ASSERT_EQ(position, kStartOfTheWatch);
    checkEveryKeptRecord();

    // Random records across 2^32 and three more laps, every reference checked after each.
    std::mt19937 random(7321);
    std::uniform_int_distribution<uint32_t> sizes(1, 3000);
    while (position < (uint64_t{1} << 32) + 3 * uint64_t{kCapacity}) {
        placeKept(sizes(random));
        checkEveryKeptRecord();
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(PairRecordRingTest, ThreadContextsCarryARingOfTheFixedCapacity) {
    LowLevelScene* scene = createLowLevelScene(6, 0, 0, 0, 0);
    ASSERT_NE(scene, nullptr);
    ThreadContext* context = acquireThreadContext(*scene);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->cacheRing.capacity(), kThreadContextRingCapacity);
    EXPECT_NE(context->cacheRing.data(), nullptr);
    EXPECT_FALSE(context->cacheRing.allocate(48, nullptr, nullptr).isNone());
    releaseThreadContext(*scene, context);
    scene->release();
}
