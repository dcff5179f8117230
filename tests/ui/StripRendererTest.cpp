// Camera-facing strips, the line renderer and the trail renderer without a device: the strip builder's
// vertices (two per point, t and v, the side offset of a segment and of one pointing at the camera, the
// width narrowing to a point, the colour table read no further than its last entry); the line's refusal
// of a negative count and a bad index, and its bounds; the line's stored form (the points, the widths and
// colours as one record, the world-space flag last without alignment) through the stream and the converting
// read, the flag under its older name, and a point count past the bytes present; the trail's strict lifetime
// and distance tests, its fading default colours, a lifetime that is no finite number refused (in the
// update and at load), and a self-destroying trail that schedules its entity's destruction once.

#include "core/objects/ClassRegistry.h"
#include "math/Bounds.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "ui/LineComponent.h"
#include "ui/TrailComponent.h"
#include "world/DelayedCallManager.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vireo {

namespace {

void stripTestRegisterClasses() {
    registerTimeManagerClass();
    registerDelayedCallManagerClass();
    registerRendererClass();
    registerLineComponentCallbacks();
    registerTrailComponentCallbacks();
}

std::vector<StripVertex> stripBuild(const std::vector<Vector3>& points, float startWidth, float endWidth,
                                    const uint32_t* table = nullptr) {
    std::vector<StripVertex> out(points.size() * 2);
    StripParameters parameters;
    parameters.vertexOutput = out.data();
    parameters.colorTable = table;
    parameters.startColor = 0xFF0000FFu;
    parameters.endColor = 0xFFFF0000u;
    parameters.startWidth = startWidth;
    parameters.endWidth = endWidth;
    parameters.worldToCamera.setIdentity();
    MinMaxBox bounds;
    bounds.setEmpty();
    parameters.boundsOutput = &bounds;
    buildCameraFacingStrip(parameters, points.data(), static_cast<int32_t>(points.size()));
    return out;
}

} // namespace

class StripRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(&stripTestRegisterClasses, &runClassInitCallbacks);
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        calls = static_cast<DelayedCallManager*>(
            produceObject(DelayedCallManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        setManagerInTable(kManagerSlotDelayedCalls, calls);
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotTime, nullptr);
        setManagerInTable(kManagerSlotDelayedCalls, nullptr);
        stopEntityTestWorld(&runClassCleanupCallbacks);
    }
    template <typename T> static T* make(int32_t classId) {
        auto* object = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    static Entity* makeEntity() {
        auto* entity = make<Entity>(Entity::kClassId);
        entity->attachComponent(make<Transform>(Transform::kClassId));
        return entity;
    }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
};

TEST_F(StripRendererTest, TwoPointsGiveFourVerticesFacingTheCamera) {
    const std::vector<StripVertex> v = stripBuild({{-1, 0, -5}, {1, 0, -5}}, 1.0f, 1.0f);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[1].v, 0.0f);
    // The offset lies in the camera's x-y plane, across the segment, half the width each side.
    EXPECT_FLOAT_EQ(v[1].position.y - v[0].position.y, v[3].position.y - v[2].position.y);
    EXPECT_FLOAT_EQ(std::fabs(v[1].position.y - v[0].position.y), 1.0f);
    EXPECT_EQ(v[0].position.z, -5.0f);
    // A segment pointing straight at the camera has no side: a zero-width pair.
    const std::vector<StripVertex> head = stripBuild({{0, 0, -1}, {0, 0, -5}}, 1.0f, 1.0f);
    EXPECT_EQ(head[0].position.x, head[1].position.x);
    EXPECT_EQ(head[0].position.y, head[1].position.y);
    // Widths 1 and 0: the ribbon narrows to a point.
    const std::vector<StripVertex> narrow = stripBuild({{-1, 0, -5}, {0, 0, -5}, {1, 0, -5}}, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(narrow[3].position.y - narrow[2].position.y), 0.5f);
    EXPECT_EQ(narrow[4].position.y, narrow[5].position.y);
}

TEST_F(StripRendererTest, TheColourTableIsReadNoFurtherThanItsLastEntry) {
    // Exactly five entries on the heap, so that a read past them is caught.
    std::unique_ptr<uint32_t[]> table(new uint32_t[kTrailColorCount]);
    for (int32_t i = 0; i < kTrailColorCount; ++i) {
        table[static_cast<size_t>(i)] = 0x01010101u * static_cast<uint32_t>(i * 40);
    }
    EXPECT_EQ(blendStripColorTable(table.get(), 1.0f), table[4]);
    EXPECT_EQ(blendStripColorTable(table.get(), 0.0f), table[0]);
    EXPECT_EQ(blendStripColorTable(table.get(), 0.5f), table[2]);
    // Half-way between entries 0 and 1: every byte half-way too.
    uint8_t bytes[4];
    const uint32_t mid = blendStripColorTable(table.get(), 0.125f);
    std::memcpy(bytes, &mid, 4);
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes[3], 20);
    const std::vector<StripVertex> v = stripBuild({{-1, 0, -5}, {1, 0, -5}}, 1.0f, 1.0f, table.get());
    EXPECT_EQ(v[2].color, table[4]);
}

TEST_F(StripRendererTest, ALineRefusesANegativeCountAndABadIndex) {
    Entity* entity = makeEntity();
    auto* line = make<LineComponent>(LineComponent::kClassId);
    entity->attachComponent(line);
    entity->activate();
    ReportCapture reports;
    line->setVertexCount(-4);
    EXPECT_EQ(line->positions.size(), 0u);
    EXPECT_FALSE(line->isVisible());
    line->setPosition(0, Vector3{1, 2, 3});
    EXPECT_EQ(reports.count(), 2u);
    line->setVertexCount(2);
    EXPECT_TRUE(line->isVisible());
    line->setPosition(0, Vector3{-1, 0, 2});
    line->setPosition(1, Vector3{3, 4, 2});
    const CenterExtentBox& bounds = line->getWorldBounds();
    EXPECT_FLOAT_EQ(bounds.center.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.extent.y, 2.0f);
}

namespace {

struct StripStoredLine {
    std::vector<Vector3> points;
    float startWidth, endWidth;
    uint32_t startColor, endColor;
    uint8_t useWorldSpace;
};

void stripFillLine(LineComponent& line, const StripStoredLine& want) {
    line.setVertexCount(static_cast<int32_t>(want.points.size()));
    for (size_t i = 0; i < want.points.size(); ++i) {
        line.setPosition(static_cast<int32_t>(i), want.points[i]);
    }
    line.parameters.startWidth = want.startWidth;
    line.parameters.endWidth = want.endWidth;
    line.parameters.startColor = want.startColor;
    line.parameters.endColor = want.endColor;
    line.useWorldSpace = want.useWorldSpace;
}

void stripExpectLine(const LineComponent& line, const StripStoredLine& want) {
    ASSERT_EQ(line.positions.size(), want.points.size());
    for (size_t i = 0; i < want.points.size(); ++i) {
        EXPECT_EQ(std::memcmp(&line.positions[i], &want.points[i], sizeof(Vector3)), 0) << i;
    }
    EXPECT_EQ(line.parameters.startWidth, want.startWidth);
    EXPECT_EQ(line.parameters.endWidth, want.endWidth);
    EXPECT_EQ(line.parameters.startColor, want.startColor);
    EXPECT_EQ(line.parameters.endColor, want.endColor);
    EXPECT_EQ(line.useWorldSpace, want.useWorldSpace);
}

// Bytes of the stored tail: the point count and the points, the widths, the colours, the flag.
constexpr size_t kStripStoredTailBytes(size_t points) {
    return 4 + points * 12 + 4 + 4 + 4 + 4 + 1;
}

} // namespace

TEST_F(StripRendererTest, TheLineStoresItsPointsWidthsColoursAndFlagInOrder) {
    const StripStoredLine want{{{1.0f, 2.0f, 3.0f}, {-4.0f, 5.5f, 0.25f}, {7.0f, -8.0f, 9.0f}},
                               0.5f,
                               2.0f,
                               0x11223344u,
                               0xA0B0C0D0u,
                               0};
    auto* line = make<LineComponent>(LineComponent::kClassId);
    makeEntity()->attachComponent(line);
    stripFillLine(*line, want);
    DynamicArray<uint8_t> bytes = writeObjectStream(*line, 0);
    ASSERT_GE(bytes.size(), kStripStoredTailBytes(3));
    // The tail, as the stream holds it: no alignment after the flag.
    const uint8_t* tail = bytes.data() + bytes.size() - kStripStoredTailBytes(3);
    uint32_t count = 0;
    std::memcpy(&count, tail, 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(tail + 4, want.points.data(), 36), 0);
    const float widths[2] = {want.startWidth, want.endWidth};
    EXPECT_EQ(std::memcmp(tail + 40, widths, 8), 0);
    const uint8_t colors[8] = {0x44, 0x33, 0x22, 0x11, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(std::memcmp(tail + 48, colors, 8), 0);
    EXPECT_EQ(tail[56], 0);

    auto* streamed = make<LineComponent>(LineComponent::kClassId);
    ASSERT_TRUE(readObjectStream(*streamed, bytes));
    stripExpectLine(*streamed, want);

    TypeTreeNode tree;
    generateTypeTree(*line, tree, 0);
    ASSERT_NE(findTypeTreeNodeByPath(tree, "parameters.startColor"), nullptr);
    auto* converted = make<LineComponent>(LineComponent::kClassId);
    readObjectConverting(*converted, tree, bytes);
    stripExpectLine(*converted, want);

    // Stored under the flag's older name, the converting read still finds it (reset gives 1).
    TypeTreeNode* flag = findTypeTreeNodeByPath(tree, kLineWorldSpaceFieldName);
    ASSERT_NE(flag, nullptr);
    flag->fieldName = kLineWorldSpaceOldFieldName;
    auto* renamed = make<LineComponent>(LineComponent::kClassId);
    ASSERT_EQ(renamed->useWorldSpace, 1);
    readObjectConverting(*renamed, tree, bytes);
    stripExpectLine(*renamed, want);
}

TEST_F(StripRendererTest, AStoredPointCountPastTheBytesPresentReadsNoPoints) {
    auto* line = make<LineComponent>(LineComponent::kClassId);
    makeEntity()->attachComponent(line);
    stripFillLine(*line, StripStoredLine{{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}}, 1.0f, 1.0f, 0u, 0u, 1});
    DynamicArray<uint8_t> bytes = writeObjectStream(*line, 0);
    const uint32_t huge = 0x10000000u;
    std::memcpy(bytes.data() + bytes.size() - kStripStoredTailBytes(2), &huge, 4);
    auto* read = make<LineComponent>(LineComponent::kClassId);
    ReportCapture reports;
    readObjectStream(*read, bytes);
    EXPECT_TRUE(read->positions.empty());
    EXPECT_GE(reports.count(), 1u);
}

TEST_F(StripRendererTest, TrailPointsLiveTheirTimeAndNeedTheirDistance) {
    Entity* entity = makeEntity();
    auto* trail = make<TrailComponent>(TrailComponent::kClassId);
    entity->attachComponent(trail);
    entity->activate();
    uint8_t last[4];
    std::memcpy(last, &trail->colors[kTrailColorCount - 1], 4);
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[3], 0);
    trail->time = 2.0f;
    trail->minVertexDistance = 1.0f;
    time->activeClock.time = 0.0;
    trail->update();
    ASSERT_EQ(trail->points.size(), 1u);
    // Exactly the minimum distance adds nothing; beyond it a point is recorded.
    transformOf(entity)->setLocalPosition(Vector3{1.0f, 0.0f, 0.0f});
    trail->update();
    EXPECT_EQ(trail->points.size(), 1u);
    transformOf(entity)->setLocalPosition(Vector3{1.5f, 0.0f, 0.0f});
    time->activeClock.time = 1.0;
    trail->update();
    EXPECT_EQ(trail->points.size(), 2u);
    // A point exactly its time old survives; older ones go, oldest first.
    time->activeClock.time = 2.0;
    trail->update();
    EXPECT_EQ(trail->points.size(), 2u);
    time->activeClock.time = 2.5;
    trail->update();
    ASSERT_EQ(trail->points.size(), 1u);
    EXPECT_EQ(trail->points[0].x, 1.5f);
}

class TrailLifetimeTest : public StripRendererTest, public testing::WithParamInterface<float> {};

TEST_P(TrailLifetimeTest, ALifetimeThatIsNoFiniteNumberIsRefusedAndPointsStillExpire) {
    Entity* entity = makeEntity();
    auto* trail = make<TrailComponent>(TrailComponent::kClassId);
    entity->attachComponent(trail);
    entity->activate();
    trail->minVertexDistance = 0.0f;
    trail->time = GetParam();
    {
        ReportCapture reports;
        time->activeClock.time = 0.0;
        trail->update();
        EXPECT_EQ(reports.count(), 1u);
    }
    EXPECT_EQ(trail->time, kTrailDefaultTime);
    // A point a frame while the entity moves, each expiring the default lifetime after it was recorded.
    for (int frame = 1; frame <= 40; ++frame) {
        transformOf(entity)->setLocalPosition(Vector3{static_cast<float>(frame), 0.0f, 0.0f});
        time->activeClock.time = 0.25 * frame;
        trail->update();
    }
    const double now = 0.25 * 40;
    size_t alive = 0;
    for (int frame = 0; frame <= 40; ++frame) {
        alive += 0.25 * frame + kTrailDefaultTime >= now ? 1 : 0;
    }
    EXPECT_EQ(trail->points.size(), alive);
    EXPECT_EQ(trail->pointTimes.size(), alive);
    // The stored form is refused the same way when it loads.
    trail->time = GetParam();
    ReportCapture reports;
    trail->validate();
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(trail->time, kTrailDefaultTime);
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, TrailLifetimeTest,
                         testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()));

TEST_F(StripRendererTest, ASelfDestroyingTrailSchedulesItsEntityOnce) {
    Entity* entity = makeEntity();
    auto* trail = make<TrailComponent>(TrailComponent::kClassId);
    entity->attachComponent(trail);
    entity->activate();
    trail->autodestruct = 1;
    trail->time = 1.0f;
    trail->minVertexDistance = 0.0f;
    trail->update();
    transformOf(entity)->setLocalPosition(Vector3{1.0f, 0.0f, 0.0f});
    trail->update();
    ASSERT_EQ(trail->points.size(), 2u);
    EXPECT_EQ(calls->getCallCount(), 0u);
    time->activeClock.time = 5.0;
    for (int frame = 0; frame < 4; ++frame) {
        trail->update();
    }
    EXPECT_EQ(calls->getCallCount(), 1u);
}

TEST_F(StripRendererTest, ATrailThatNeverHeldTwoPointsKeepsItsEntity) {
    Entity* entity = makeEntity();
    auto* trail = make<TrailComponent>(TrailComponent::kClassId);
    entity->attachComponent(trail);
    entity->activate();
    trail->autodestruct = 1;
    for (int frame = 0; frame < 3; ++frame) {
        trail->update();
    }
    EXPECT_EQ(calls->getCallCount(), 0u);
}

} // namespace vireo
