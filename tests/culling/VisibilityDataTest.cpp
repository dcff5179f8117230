// The precomputed visibility data and its runtime: loading in both byte orders, the checks and the refusals
// of damaged or short blocks, the header accessors, the portal bitset, and the area walk of the query
// (start area, gated and never-passed portals, objects listed once, the view's planes, list overflow).
#include "culling/VisibilityData.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
VisibilityDataDescription visibilityThreeRooms() {
    VisibilityDataDescription d;
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(i) * 10.0f;
        d.addObject({x + 4.0f, 0.0f, 4.0f}, {x + 6.0f, 2.0f, 6.0f}, i);
    }
    d.addObject({9.0f, 0.0f, 4.0f}, {11.0f, 2.0f, 6.0f}, 3);
    d.portalSlots = {4};
    for (int i = 0; i < 3; ++i) {
        VisibilityAreaDescription area;
        area.boxMin = {static_cast<float>(i) * 10.0f, 0.0f, 0.0f};
        area.boxMax = {static_cast<float>(i) * 10.0f + 10.0f, 5.0f, 10.0f};
        area.objects = {static_cast<uint32_t>(i)};
        d.areas.push_back(area);
    }
    d.areas[0].objects.push_back(3);
    d.areas[1].objects.push_back(3);
    d.areas[0].portals.push_back({1, {0}, false});
    d.areas[1].portals.push_back({0, {0}, false});
    d.areas[1].portals.push_back({2, {}, false});
    d.areas[2].portals.push_back({1, {}, false});
    return d;
}

VisibilityBlock visibilityLoad(const std::vector<uint8_t>& bytes) {
    return VisibilityBlock(loadVisibilityDataFromMemory(bytes.data(), bytes.size()));
}

} // namespace

class VisibilityQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        block = visibilityLoad(writeVisibilityData(visibilityThreeRooms()));
        ASSERT_NE(block, nullptr);
        runtimeMemory.resize(kVisibilityRuntimeBlockBytes);
        runtime = createVisibilityRuntime(runtimeMemory.data(), block.get());
        ASSERT_NE(runtime->data, nullptr);
        maskWords = 0;
        BitSetView mask;
        mask.attach(&maskWords, block->portalMaskBytes(), true);
        VisibilityRuntime::setPortalMask(runtime, mask);
    }

    std::vector<int32_t> visibleFrom(const Vector3& camera, int32_t* status = nullptr) {
        QueryView view;
        view.init();
        view.cameraPosition = camera;
        int32_t storage[8];
        ResultList list{storage, 8, 0};
        VisibilityResultSet results;
        results.visibleList = &list;
        const int32_t result = runVisibilityQuery(runtime, 0, results, view);
        if (status != nullptr) {
            *status = result;
        }
        std::vector<int32_t> out(storage, storage + minResultCount(list));
        std::sort(out.begin(), out.end());
        return out;
    }

    VisibilityBlock block;
    std::vector<uint8_t> runtimeMemory;
    VisibilityRuntime* runtime = nullptr;
    uint32_t maskWords = 0;
};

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

TEST(VisibilityDataTest, ABlockOfAnotherVersionOrWithTablesPastItsEndLeavesTheRuntimeUnbound) {
    std::vector<uint8_t> memory(kVisibilityRuntimeBlockBytes);
    VisibilityDataDescription old = visibilityThreeRooms();
    old.version = 17;
    VisibilityBlock oldBlock = visibilityLoad(writeVisibilityData(old));
    ASSERT_NE(oldBlock, nullptr) << "the loader accepts every version";
    EXPECT_EQ(createVisibilityRuntime(memory.data(), oldBlock.get())->data, nullptr);

    VisibilityDataDescription wrongTarget = visibilityThreeRooms();
    wrongTarget.areas[2].portals[0].targetArea = 9;
    VisibilityBlock wrongBlock = visibilityLoad(writeVisibilityData(wrongTarget));
    EXPECT_EQ(createVisibilityRuntime(memory.data(), wrongBlock.get())->data, nullptr);

    VisibilityDataDescription wrongGate = visibilityThreeRooms();
    wrongGate.areas[0].portals[0].gates = {5};
    VisibilityBlock gateBlock = visibilityLoad(writeVisibilityData(wrongGate));
    EXPECT_EQ(createVisibilityRuntime(memory.data(), gateBlock.get())->data, nullptr);

    std::vector<uint8_t> bytes = writeVisibilityData(visibilityThreeRooms());
    const uint32_t pastEnd = static_cast<uint32_t>(bytes.size());
    std::memcpy(bytes.data() + kVisibilityHeaderAreas, &pastEnd, 4);
    VisibilityBlock cut = visibilityLoad(bytes);
    ASSERT_NE(cut, nullptr);
    VisibilityRuntime* runtime = createVisibilityRuntime(memory.data(), cut.get());
    EXPECT_EQ(runtime->data, nullptr);
    VisibilityResultSet results;
    QueryView view;
    view.init();
    EXPECT_EQ(runVisibilityQuery(runtime, 0, results, view), kQueryErrorNoData);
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

TEST_F(VisibilityQueryTest, ClosingTheDoorHidesWhatLiesOnlyBehindIt) {
    EXPECT_EQ(visibleFrom({5.0f, 1.0f, 5.0f}), (std::vector<int32_t>{0, 1, 2, 3}));
    maskWords = 0;
    EXPECT_EQ(visibleFrom({5.0f, 1.0f, 5.0f}), (std::vector<int32_t>{0, 3}))
        << "the doorway object is in both rooms";
    EXPECT_EQ(visibleFrom({25.0f, 1.0f, 5.0f}), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(VisibilityQueryTest, ACameraOutsideEveryAreaReachesNoStartCell) {
    int32_t status = 0;
    EXPECT_TRUE(visibleFrom({-5.0f, 1.0f, 5.0f}, &status).empty());
    EXPECT_EQ(status, kQueryErrorNoStartCell);
}

TEST_F(VisibilityQueryTest, APortalMarkedNeverPassedStopsTheWalk) {
    VisibilityDataDescription d = visibilityThreeRooms();
    d.areas[1].portals[1].neverPassed = true;
    block = visibilityLoad(writeVisibilityData(d));
    runtime = createVisibilityRuntime(runtimeMemory.data(), block.get());
    EXPECT_EQ(visibleFrom({15.0f, 1.0f, 5.0f}), (std::vector<int32_t>{0, 1, 3}))
        << "no portal mask: gates open";
}

TEST_F(VisibilityQueryTest, TheViewsPlanesCullObjectsOfReachedAreasAndFullListsKeepCounting) {
    QueryView view;
    view.init();
    view.cameraPosition = {5.0f, 1.0f, 5.0f};
    // Keeps x <= 20: room 2's object is outside.
    view.planes[0] = {{-1.0f, 0.0f, 0.0f}, 20.0f};
    view.planeCount = 1;
    int32_t storage[2];
    ResultList list{storage, 2, 0};
    int32_t areaStorage[4];
    ResultList areas{areaStorage, 4, 0};
    VisibilityResultSet results{&list, &areas};
    EXPECT_EQ(runVisibilityQuery(runtime, 0, results, view), kQueryErrorOutOfSpace);
    EXPECT_EQ(list.count, 3) << "objects 0, 1 and 3; two written";
    EXPECT_EQ(minResultCount(list), 2);
    EXPECT_EQ(areas.count, 3) << "the planes do not stop the walk";
}

} // namespace vireo
