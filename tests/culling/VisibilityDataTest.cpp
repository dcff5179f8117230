// The precomputed visibility data and its runtime: loading in both byte orders, the checks and the refusals
// of short blocks, the header accessors, the portal bitset, binding (another version stays unbound; a
// second bind carves the same views) and the table of damaged blocks whose references the layout check
// refuses before any query follows them.
#include "culling/VisibilityData.h"
#include "culling/VisibilityLayout.h"
#include "culling/VisibilityQuery.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"
#include "support/VisibilityTestViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

uint32_t visibilityWordAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void visibilityPutWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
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
