// The precomputed visibility data and its runtime: loading in both byte orders, the checks and the refusals
// of short blocks, the header accessors, the portal bitset, binding (another version stays unbound; a
// second bind carves the same views) and the table of damaged blocks whose references the layout check
// refuses before any query follows them.
#include "culling/VisibilityData.h"
#include "culling/VisibilityLayout.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

} // namespace vireo
