// The precomputed visibility data and its runtime: loading in both byte orders, from a byte reader and
// into a caller's allocator, the checks and the refusals of short blocks, the header accessors, the portal
// bitset, binding (another version stays unbound; a second bind carves the same views), the table of
// damaged blocks whose references the layout check refuses before any query follows them, cell index runs
// checked by their bounds against a model of the reader (also runs of 2^31 indices), and zone records and
// item ranges that many nodes and cells share, checked once.
#include "culling/VisibilityData.h"
#include "culling/VisibilityLayout.h"
#include "culling/VisibilityQuery.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"
#include "support/VisibilityTestViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace vireo {

// Frees a loaded block.
struct VisibilityBlockDeleter {
    void operator()(VisibilityData* block) const { releaseVisibilityData(block); }
};
using VisibilityBlock = std::unique_ptr<VisibilityData, VisibilityBlockDeleter>;

namespace {

// Three rooms along x: 0 [0,10], 1 [10,20], 2 [20,30]; a door (portal 0) between 0 and 1, an open arch
// between 1 and 2, and object 3 standing in the doorway (listed by rooms 0 and 1).
VisibilityRoomsDescription visibilityThreeRoomsLayout() {
    VisibilityRoomsDescription rooms;
    rooms.bounds = {0.0f, 10.0f, 20.0f, 30.0f};
    rooms.crossMax[0] = 5.0f;
    rooms.crossMax[1] = 10.0f;
    for (int i = 0; i < 2; ++i) {
        VisibilityDoorwayDescription doorway;
        doorway.openingMax[0] = 3.0f;
        doorway.openingMin[1] = 4.0f;
        doorway.openingMax[1] = 6.0f;
        doorway.door = i == 0 ? 0 : -1;
        rooms.doorways.push_back(doorway);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const float x = static_cast<float>(i) * 10.0f;
        rooms.addObject({x + 4.0f, 0.0f, 4.0f}, {x + 6.0f, 2.0f, 6.0f}, {i});
    }
    rooms.addObject({9.0f, 0.0f, 4.0f}, {11.0f, 2.0f, 6.0f}, {0, 1});
    rooms.portalSlots = {4};
    return rooms;
}

VisibilityDataDescription visibilityThreeRooms() {
    return describeVisibilityRooms(visibilityThreeRoomsLayout());
}

VisibilityBlock visibilityLoad(const std::vector<uint8_t>& bytes) {
    return VisibilityBlock(loadVisibilityDataFromMemory(bytes.data(), bytes.size()));
}

bool visibilityBinds(const std::vector<uint8_t>& bytes) {
    VisibilityBlock block = visibilityLoad(bytes);
    if (block == nullptr) {
        return false;
    }
    std::vector<uint8_t> memory(kVisibilityRuntimeBlockBytes);
    return createVisibilityRuntime(memory.data(), block.get())->data != nullptr;
}

bool visibilityLayoutAccepted(const std::vector<uint8_t>& bytes) {
    VisibilityBlock block = visibilityLoad(bytes);
    return block != nullptr && checkVisibilityLayout(*block);
}

// The object indices a cell names, as the queries' reader hands them out: from its first run on, each
// run's indices first, first + 1, ... until the cell's count is reached (a last run is cut short). Whether
// they all exist and lie below the object count.
bool visibilityModelRunsFit(const VisibilityRuns& runs, uint32_t firstRun, uint32_t count, uint32_t limit) {
    uint64_t left = count;
    for (size_t r = firstRun; r < runs.size() && left > 0; ++r) {
        const uint64_t taken = std::min<uint64_t>(runs[r].second, left);
        if (taken > 0 && runs[r].first + taken > limit) {
            return false;
        }
        left -= taken;
    }
    return left == 0;
}

} // namespace

TEST(VisibilityDataTest, ABlockInTheOppositeByteOrderLoadsIntoTheSameNativeWords) {
    const std::vector<uint8_t> native = writeVisibilityData(visibilityThreeRooms());
    VisibilityBlock a = visibilityLoad(native);
    VisibilityBlock b = visibilityLoad(writeVisibilityData(visibilityThreeRooms(), true));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(checkVisibilityData(a.get()), kVisibilityDataOk);
    EXPECT_EQ(checkVisibilityData(b.get()), kVisibilityDataOk);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), native.size()), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()) % 16, 0u);
    EXPECT_EQ(visibilityDataSize(a.get()), native.size());
    EXPECT_EQ(a->objectCount(), 4u);
    EXPECT_EQ(a->objectSlot(3), 3);
    EXPECT_EQ(a->portalCount(), 1u);
    EXPECT_EQ(a->portalSlot(0), 4);
    EXPECT_EQ(a->portalMaskBytes(), 4u);
}

TEST(VisibilityDataTest, ShortBadAndRefusedBlocksDoNotLoad) {
    const std::vector<uint8_t> bytes = writeVisibilityData(visibilityThreeRooms());
    EXPECT_EQ(loadVisibilityDataFromMemory(bytes.data(), 11), nullptr) << "shorter than the first words";
    EXPECT_EQ(loadVisibilityDataFromMemory(bytes.data(), bytes.size() - 4), nullptr) << "a cut body";
    std::vector<uint8_t> noMagic = bytes;
    noMagic[3] = 0x12;
    EXPECT_EQ(loadVisibilityDataFromMemory(noMagic.data(), noMagic.size()), nullptr);
    EXPECT_EQ(loadVisibilityDataFromMemory(nullptr, 100), nullptr);
}

namespace {

// An allocator that records what it hands out and takes back, and can refuse.
class RecordingVisibilityAllocator : public VisibilityAllocator {
public:
    void* allocate(size_t size, uint32_t flags) override {
        sizes.push_back(size);
        allocateFlags.push_back(flags);
        if (refuses) {
            return nullptr;
        }
        void* block = std::malloc(size);
        live.insert(block);
        return block;
    }
    void release(void* block) override {
        released.push_back(block);
        live.erase(block);
        std::free(block);
    }

    bool refuses = false;
    std::vector<size_t> sizes;
    std::vector<uint32_t> allocateFlags;
    std::vector<void*> released;
    std::set<void*> live;
};

// A reader that claims all its bytes but delivers at most a few per read.
class TricklingByteReader : public ByteReader {
public:
    explicit TricklingByteReader(const std::vector<uint8_t>& bytes) : m_inner(bytes.data(), bytes.size()) {}
    size_t read(void* destination, size_t count) override {
        return m_inner.read(destination, std::min<size_t>(count, 12));
    }
    size_t available() const override { return m_inner.available(); }

private:
    MemoryByteReader m_inner;
};

} // namespace

// Fuzzing's block whose zone has cells but no cell table (offset 0): the queries would read the zone
// record itself as the cells' entries, and items past every check with them, so the block is refused.
TEST(VisibilityDataTest, AZoneWithCellsButNoCellTableIsRefused) {
    std::ifstream in(VIREO_FUZZ_SEEDS_PATH "/visibility_data/finding-zone-cells-without-a-table",
                     std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(visibilityLayoutAccepted(bytes));
}

TEST(VisibilityDataTest, TheMemoryReaderCopiesOrSkipsAndDeliversNoMoreThanItHolds) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    MemoryByteReader reader(bytes, sizeof(bytes));
    uint8_t out[8] = {};
    EXPECT_EQ(reader.read(out, 2), 2u);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(reader.read(nullptr, 2), 2u) << "a null destination skips";
    EXPECT_EQ(reader.available(), 2u);
    EXPECT_EQ(reader.read(out, 8), 2u) << "only the remainder";
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(reader.read(out, 1), 0u);
}

// A caller's allocator gets one request of the block's size plus 20 with flags 0 and the same allocation back
// at release; the block lies 5 to 20 bytes into it on a 16-byte boundary. A failed load leaves nothing.
TEST(VisibilityDataTest, ABlockLoadsIntoTheCallersAllocatorAndGoesBackToIt) {
    const std::vector<uint8_t> bytes = writeVisibilityData(visibilityThreeRooms());
    for (const bool swapped : {false, true}) {
        RecordingVisibilityAllocator allocator;
        VisibilityData* block = loadVisibilityDataFromMemory(
            swapped ? writeVisibilityData(visibilityThreeRooms(), true).data() : bytes.data(), bytes.size(),
            &allocator);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(allocator.sizes, std::vector<size_t>{bytes.size() + 20});
        EXPECT_EQ(allocator.allocateFlags, std::vector<uint32_t>{0});
        ASSERT_EQ(allocator.live.size(), 1u);
        const auto* start = static_cast<const uint8_t*>(*allocator.live.begin());
        const ptrdiff_t lead = reinterpret_cast<const uint8_t*>(block) - start;
        EXPECT_GE(lead, 5);
        EXPECT_LE(lead, 20);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(std::memcmp(block, bytes.data(), bytes.size()), 0);
        releaseVisibilityData(block, &allocator);
        EXPECT_EQ(allocator.released, std::vector<void*>{const_cast<uint8_t*>(start)});
        EXPECT_TRUE(allocator.live.empty());
    }
    RecordingVisibilityAllocator refusing;
    refusing.refuses = true;
    EXPECT_EQ(loadVisibilityDataFromMemory(bytes.data(), bytes.size(), &refusing), nullptr);
    RecordingVisibilityAllocator cut;
    EXPECT_EQ(loadVisibilityDataFromMemory(bytes.data(), bytes.size() - 4, &cut), nullptr);
    EXPECT_TRUE(cut.sizes.empty()) << "a block claiming more than the bytes is refused before allocating";
    // A reader that delivers less than it claims: the short read gives the allocation back.
    RecordingVisibilityAllocator trickled;
    TricklingByteReader reader(bytes);
    EXPECT_EQ(loadVisibilityData(reader, &trickled), nullptr);
    EXPECT_EQ(trickled.sizes.size(), 1u);
    EXPECT_EQ(trickled.released.size(), 1u);
    EXPECT_TRUE(trickled.live.empty());
}

TEST(VisibilityDataTest, TheChecksClassifyVersionsAndAlignment) {
    struct Case {
        uint32_t word;
        VisibilityDataStatus expected;
    };
    for (const Case& c : {Case{0xD6000012u, kVisibilityDataOk}, Case{0xD6000011u, kVisibilityDataTooOld},
                          Case{0xD6000013u, kVisibilityDataTooNew}, Case{0x120000D6u, kVisibilityDataSwapped},
                          Case{0x12345678u, kVisibilityDataBadMagic},
                          Case{kVisibilityDataDeadMarker, kVisibilityDataBadMagic}}) {
        EXPECT_EQ(classifyVisibilityHeaderWord(c.word), c.expected) << std::hex << c.word;
    }
    EXPECT_EQ(checkVisibilityData(nullptr), kVisibilityDataMissing);
    alignas(16) uint32_t words[8] = {0xD6000012u, 0, 32};
    EXPECT_EQ(checkVisibilityData(reinterpret_cast<const VisibilityData*>(words)), kVisibilityDataOk);
    EXPECT_EQ(checkVisibilityData(reinterpret_cast<const VisibilityData*>(words + 2)),
              kVisibilityDataBadMagic);
    words[2] = 0xD6000012u;
    EXPECT_EQ(checkVisibilityData(reinterpret_cast<const VisibilityData*>(words + 2)),
              kVisibilityDataMisaligned);
    words[0] = kVisibilityDataDeadMarker;
    EXPECT_EQ(visibilityDataSize(reinterpret_cast<const VisibilityData*>(words)), 0u);
}

TEST(VisibilityDataTest, ABlockOfAnotherVersionLeavesTheRuntimeUnbound) {
    std::vector<uint8_t> memory(kVisibilityRuntimeBlockBytes);
    VisibilityDataDescription old = visibilityThreeRooms();
    old.version = 17;
    VisibilityBlock oldBlock = visibilityLoad(writeVisibilityData(old));
    ASSERT_NE(oldBlock, nullptr) << "the loader accepts every version";
    VisibilityRuntime* runtime = createVisibilityRuntime(memory.data(), oldBlock.get());
    EXPECT_EQ(runtime->data, nullptr);
    const uint8_t* top = runtime->arena.top;
    VisibilityBlock good = visibilityLoad(writeVisibilityData(visibilityThreeRooms()));
    runtime->bindData(good.get());
    const uint8_t* once = runtime->arena.top;
    EXPECT_GT(once, top) << "the two views are carved";
    runtime->bindData(good.get());
    EXPECT_EQ(runtime->arena.top, once) << "binding twice leaves the arena as binding once";
}

// Each damage of a stored block that the queries would follow out of the block (or round a cycle) makes
// the runtime refuse it.
TEST(VisibilityDataTest, EveryReferenceOfADamagedBlockIsCheckedBeforeUse) {
    const std::vector<uint8_t> good = writeVisibilityData(visibilityThreeRooms());
    ASSERT_TRUE(visibilityBinds(good));
    const uint32_t zoneTable = visibilityWordAt(good, kVisibilityHeaderZoneTable);
    const uint32_t firstZone = visibilityWordAt(good, zoneTable + 4 * 1);
    const uint32_t cells = firstZone + visibilityWordAt(good, firstZone + kZoneCells);
    const uint32_t items = firstZone + visibilityWordAt(good, firstZone + kZoneItems);
    const uint32_t kinds = visibilityWordAt(good, kVisibilityHeaderTopTreeKinds);
    const uint32_t size = static_cast<uint32_t>(good.size());
    struct Damage {
        const char* what;
        uint32_t offset;
        uint32_t value;
    };
    const Damage damages[] = {
        {"object boxes past the end", kVisibilityHeaderObjectBoxes, size - 8},
        {"an object count beyond the boxes", kVisibilityHeaderObjectCount, 1000},
        {"a zone table past the end", kVisibilityHeaderZoneTable, size},
        {"a zone record past the end", zoneTable + 4, size - 16},
        {"top-tree kinds past the end", kVisibilityHeaderTopTreeKinds, size},
        {"a top tree of more nodes than its kinds", kVisibilityHeaderTopTree, 400u << 5},
        {"every node inner, children past the tree", kinds, 0x0},
        {"a cell count above 2047", firstZone + kZoneCounts, 3000},
        {"a cell table past the end", firstZone + kZoneCells, size},
        {"a leaf value width of 0", firstZone + kZoneTree, (1u << 5) | 0u},
        {"an item list past the end", cells + 4, 100000},
        {"an item's target zone beyond the tree", items, visibilityWordAt(good, items) | 0x3FFFFu},
        {"an item's target cell beyond its zone", items + 4, visibilityWordAt(good, items + 4) | 0xFF0000u},
        {"a gate beyond the portals", visibilityWordAt(good, kVisibilityHeaderGates), 7},
        {"an object run past the objects", cells + 8, 1000},
        {"an area id beyond the areas", cells + 16, 77},
        {"a zone path width above 64", kVisibilityHeaderZonePathWidth, 65},
        {"an area table past the end", kVisibilityHeaderAreas, size},
        {"an area portal beyond the areas", visibilityWordAt(good, kVisibilityHeaderAreaPortals), 55},
        {"a header smaller than its words", kVisibilityHeaderTotalSize, 100},
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> bytes = good;
        visibilityPutWord(bytes, damage.offset, damage.value);
        EXPECT_FALSE(visibilityBinds(bytes)) << damage.what;
    }
}

// A cell's object runs are accepted exactly when the reader would hand out all of its indices below the
// object count: across runs of no indices, a last run cut short, a start past the runs, counts beyond
// them, and runs anywhere in a stream of hundreds.
TEST(VisibilityDataTest, CellRunsAreAcceptedExactlyWhenEveryIndexTheReaderGivesExists) {
    std::mt19937 random(7);
    VisibilityRuns runs;
    for (uint32_t r = 0; r < 700; ++r) {
        // Mostly short runs of objects 0..3, many of them empty; a few reach past the four objects.
        const bool reachesPast = r == 250 || r == 251 || r == 520;
        runs.push_back({reachesPast ? 3u : static_cast<uint32_t>(random() % 4),
                        reachesPast ? 2u : static_cast<uint32_t>(random() % 3 == 0 ? 0 : 1)});
    }
    for (const uint32_t firstRun : {0u, 1u, 127u, 128u, 129u, 252u, 300u, 519u, 521u, 699u, 700u, 5000u}) {
        for (const uint32_t count : {0u, 1u, 2u, 5u, 60u, 200u, 400u, 1000u}) {
            const std::vector<uint8_t> bytes = withVisibilityObjectRuns(
                writeVisibilityData(visibilityThreeRooms()), runs, 8, 8, 4, firstRun, count);
            EXPECT_EQ(visibilityLayoutAccepted(bytes), visibilityModelRunsFit(runs, firstRun, count, 4))
                << "runs from " << firstRun << ", " << count << " indices";
        }
    }
}

// Without object boxes a block may name billions of objects; a cell's runs of 2^31 indices are checked by
// their bounds, not index by index (which took minutes).
TEST(VisibilityDataTest, RunsOfBillionsOfIndicesAreCheckedByTheirBounds) {
    struct Case {
        uint32_t objectCount;
        VisibilityRuns runs;
        uint32_t count;
    };
    const uint32_t most = 0x7FFFFFFFu;
    const Case cases[] = {
        {0xFFFFFFFFu, {{0, most}, {0, most}, {0, most}}, 0xFFFFFFF0u},
        {0xFFFFFFFFu, {{0, most}, {0, 0}, {0, most}}, 0xFFFFFFFEu},
        {0xFFFFFFFFu, {{0, most}, {0, most}}, 0xFFFFFFFFu},
        {most, {{1, most}}, most},
        {most, {{1, most}}, most - 1},
        {most, {{0, most}, {most, 1}}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = withVisibilityObjectRuns(
            writeVisibilityData(visibilityThreeRooms()), c.runs, 31, 31, c.objectCount, 0, c.count);
        EXPECT_EQ(visibilityLayoutAccepted(bytes), visibilityModelRunsFit(c.runs, 0, c.count, c.objectCount))
            << c.runs.size() << " runs, " << c.count << " indices of " << c.objectCount;
    }
}

// A fuzz finding: a block without object boxes that counts 2^32 - 1 objects. The query's bitset of one bit
// per object has 2^27 words (the count plus 31 wrapped to 30 in 32 bits, which gave none, and the cells'
// objects were marked past it); the query's scratch space cannot hold them, and the query says so.
TEST(VisibilityDataQueryTest, ABlockCountingNearlyTwoToThe32ObjectsEndsTheQueryAsOutOfSpace) {
    const uint32_t most = 0x7FFFFFFFu;
    const std::vector<uint8_t> bytes =
        withVisibilityObjectRuns(writeVisibilityData(visibilityThreeRooms()),
                                 {{0, most}, {0, most}, {0, most}}, 31, 31, 0xFFFFFFFFu, 0, 0xFFFFFFF0u);
    EXPECT_EQ(visibilityBitsetWords(0xFFFFFFFFu), 1u << 27);
    VisibilityBlock block = visibilityLoad(bytes);
    ASSERT_NE(block, nullptr);
    std::vector<uint8_t> memory(kVisibilityRuntimeBlockBytes);
    VisibilityRuntime* runtime = createVisibilityRuntime(memory.data(), block.get());
    ASSERT_NE(runtime->data, nullptr);
    std::vector<uint32_t> mask((block->portalMaskBytes() + 3) / 4 + 1, 0xFFFFFFFFu);
    BitSetView view;
    view.attach(mask.data(), block->portalMaskBytes(), true);
    VisibilityRuntime::setPortalMask(runtime, view);
    std::vector<uint8_t> depthMemory(kDepthTargetBlockBytes);
    DepthTarget* depth = DepthTarget::init(depthMemory.data());
    int32_t visible[64], areas[64];
    ResultList visibleList{visible, 64, 0};
    ResultList areaList{areas, 64, 0};
    VisibilityResultSet results;
    VisibilityResultSet::init(&results, &visibleList, depth);
    VisibilityResultSet::setObjectList(&results, &areaList);
    const float eye[3] = {5.0f, 1.0f, 5.0f}, forward[3] = {1.0f, 0.0f, 0.01f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, forward, 60.0f, 0.1f, 100.0f);
    QueryView query;
    QueryView::init(&query);
    QueryView::setCamera(&query, camera.clip, camera.eye, 0, 1);
    EXPECT_EQ(
        runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, &query, 0.0f, 0.0f, nullptr, 0, 1),
        kQueryErrorOutOfSpace);
    EXPECT_EQ(depth->depth, nullptr) << "a failed query leaves no depth map";
}

// A top tree of about a million nodes that all name one zone, whose cells list one range of 100000 items:
// the zone record and each item are checked once (node by node and range by range it took about 2 x 10^11
// item checks), and a damaged item is still found wherever the cells' ranges reach it.
TEST(VisibilityDataTest, ZoneRecordsAndItemRangesThatManyShareAreCheckedOnce) {
    VisibilityRoomsDescription layout = visibilityThreeRoomsLayout();
    layout.twoCellsPerRoom = true;
    const std::vector<uint8_t> good = writeVisibilityData(describeVisibilityRooms(layout));
    const uint32_t itemCount = 100000;
    const uint32_t innerNodes = (1u << 19) - 1;
    struct Case {
        uint32_t firstA, countA, firstB, countB;
        int64_t damaged; // the item given an axis beyond z, or -1
    };
    const Case cases[] = {
        {0, itemCount, 0, itemCount, -1},
        {0, itemCount, 0, itemCount, itemCount - 1},
        {0, itemCount / 2, itemCount / 4, itemCount / 2, 3 * itemCount / 4 - 1},
        {0, itemCount / 2, itemCount / 4, itemCount / 2, 3 * itemCount / 4},
        {itemCount / 4, itemCount / 2, 0, itemCount / 2, 10},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = withVisibilityZoneOfEveryNode(
            good, innerNodes, itemCount, c.firstA, c.countA, c.firstB, c.countB, c.damaged);
        ASSERT_FALSE(bytes.empty());
        const auto within = [&](uint32_t first, uint32_t count) {
            return c.damaged >= first && c.damaged < int64_t{first} + count;
        };
        const bool expected = !within(c.firstA, c.countA) && !within(c.firstB, c.countB);
        EXPECT_EQ(visibilityLayoutAccepted(bytes), expected) << "damaged item " << c.damaged;
    }
}

TEST(VisibilityDataTest, SetBitWithIndex33ChangesBitOneOfTheSecondWord) {
    uint32_t words[2] = {0, 0};
    BitSetView view;
    view.attach(words, 8, true);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    view.setBit(33, false);
    EXPECT_EQ(words[1], 0xFFFFFFFDu);
    view.setBit(33, true);
    EXPECT_TRUE(view.getBit(33));
}

// A stored block whose cells' portals lead round in circles (a fuzz finding): a cell evicted from the
// records comes back with empty coverage and is queued again. Every query on it ends, the circling one as
// out of space.
TEST(VisibilityDataQueryTest, PortalsLeadingRoundInCirclesEndTheQueryAsOutOfSpace) {
    static const char kHex[] =
        "120000d6000000005c05000000000000000000000000000000000000000000000000f0410000a04000002041a0000000"
        "c00000000000000000000000c400000003000000d8000000000000000000000020010000228400003401000003000000"
        "0000000000000000020000002c010000ac030000000000008c03000003000000100300004c030000f802000000000000"
        "0500000003000000f4020000000000003801000000000000000000000000000000000000000000000000000000000000"
        "cc03000000002041000000150000a04100000000000000000000804000000000000080400000c040000000400000c040"
        "00006041000000000000804000008041000000400000c0400000c04100000000000080400000d041000000400000c040"
        "0000000001000000020000000300000004000000ac010000000000004c01000000000000d40100006c02000000000000"
        "0000000000000000000020410000a04000002041220000004c0000005000000000000000000000000100000000000000"
        "010001005400000078000000000000000000000000000000030000000000000000000000010000000000000001000000"
        "000000000000000000000000ffff0000ffffffff03000028ffff00000100000000000000000020410000000000000000"
        "0000a0410000a04000002041220000004c00000050000000000000000000000001000000000000000100010054000000"
        "780000000000000000000000000000000300000000000000000000000200000001000000010000000100000000000000"
        "00000000ffff0000ffffffff0100000800000000011000000060000004000028ffff000001200000004000000000a041"
        "00000000000000000000f0410000a04000002041220000004c0000005000000000000000000000000100000000000000"
        "010001005400000078000000000000000000000000000000030000000000000000000000010000000200000001000000"
        "020000000000000000000000ffff0000ffffffff030000080000000001300000006000002e1a00000000000000000000"
        "010000000100000002000000030000000000000001000000000000000000000000000000010000000200000000000000"
        "000000000000000003000000010000000000000000000000000000000100000855550000014000000780000000000008"
        "555500000150000007f0000002000008aaaa0000016000000760010001000008aaaa00000170000007d0010000000000"
        "000000000100000001000000000000000000000001000000010000000000204100000000000080400000204100004040"
        "0000c04000002041000000000000804000002041000040400000c0400000a04100000000000080400000a04100004040"
        "0000c0400000a04100000000000080400000a041000040400000c040000020410000c03f0000a0400000803f00000000"
        "00000000000020c10000803f5ac1e63f0000204100000000000080400000204100004040000080400000204100004040"
        "0000c04000002041000000000000c040000020410000c03f0000a0400000803f0000000000000000000020c10000803f"
        "5ac1e63f00002041000000000000804000002041000040400000804000002041000040400000c0400000204100000000"
        "0000c0400000a0410000c03f0000a0400000803f00000000000000000000a0c10000803f5ac1e63f0000a04100000000"
        "000080400000a04100004040000080400000a041000040400000c0400000a041000000000000c0400000a0410000c03f"
        "0000a0400000803f00000000000000000000a0c10000803f5ac1e63f0000a04100000000000080400000a04100004040"
        "000080400000a041000040400000c0400000a041000000000000c040";
    std::vector<uint8_t> bytes;
    for (size_t i = 0; kHex[i] != 0 && kHex[i + 1] != 0; i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(kHex + i, 2), nullptr, 16)));
    }
    VisibilityData* block = loadVisibilityDataFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(checkVisibilityData(block), kVisibilityDataOk);
    std::vector<uint8_t> memory(kVisibilityRuntimeBlockBytes);
    VisibilityRuntime* runtime = createVisibilityRuntime(memory.data(), block);
    ASSERT_NE(runtime->data, nullptr);
    std::vector<uint32_t> mask((block->portalMaskBytes() + 3) / 4 + 1, 0xFFFFFFFFu);
    BitSetView view;
    view.attach(mask.data(), block->portalMaskBytes(), true);
    VisibilityRuntime::setPortalMask(runtime, view);
    std::vector<uint8_t> depthMemory(kDepthTargetBlockBytes);
    DepthTarget* depth = DepthTarget::init(depthMemory.data());
    std::set<int32_t> statuses;
    for (const float x : {-1.0f, 5.0f, 15.0f, 25.0f}) {
        for (const float direction : {1.0f, -1.0f}) {
            int32_t visible[64], areas[64];
            ResultList visibleList{visible, 64, 0};
            ResultList areaList{areas, 64, 0};
            VisibilityResultSet results;
            VisibilityResultSet::init(&results, &visibleList, depth);
            VisibilityResultSet::setObjectList(&results, &areaList);
            const float eye[3] = {x, 1.0f, 5.0f}, forward[3] = {direction, 0.0f, 0.01f};
            const VisibilityTestCamera camera = visibilityLookCamera(eye, forward, 60.0f, 0.1f, 100.0f);
            QueryView query;
            QueryView::init(&query);
            QueryView::setCamera(&query, camera.clip, camera.eye, 0, 1);
            const int32_t status = runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, &query,
                                                      0.0f, 0.0f, nullptr, 0, 1);
            statuses.insert(status);
            if (status != kQueryOk) {
                EXPECT_EQ(depth->depth, nullptr) << "a failed query leaves no depth map";
            }
        }
    }
    EXPECT_EQ(statuses.count(kQueryErrorOutOfSpace), 1u);
    releaseVisibilityData(block);
}

} // namespace vireo
