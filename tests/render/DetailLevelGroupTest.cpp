// Detail level groups: a camera moving away from a group switches its renderers by the group's height on
// screen (a table of distances and the renderers expected), the quality level's first level, forced
// levels, a renderer listed in two levels, the table's swap-removal keeping the moved group's renderers
// in step, a disabled group hiding its renderers while a deactivated one stops filtering them, the
// evaluation's fade band, and the recalculation of the reference point and size.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"
#include "support/ReportCapture.h"

#include <algorithm>
#include <cmath>

namespace vireo {

class DetailLevelGroupTest : public RenderTestWorld {
protected:
    // A group of size 1 at the origin with levels 0.6, 0.3 and 0.1, one renderer on each.
    void makeGroup(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        for (int i = 0; i < 3; ++i) {
            renderers[i] = makeRenderer(kNames[i], position);
        }
        groupEntity = makeEntity("group", position);
        group = static_cast<DetailLevelGroup*>(
            produceObject(DetailLevelGroup::kClassId, 0, kMemLabelObject, kCreateRegistered));
        group->reset();
        groupEntity->attachComponent(group);
        group->awake(kAwakeActivated);
        setLevels(group, {{0.6f, {renderers[0]}}, {0.3f, {renderers[1]}}, {0.1f, {renderers[2]}}});
    }

    struct LevelSpec {
        float height;
        std::vector<Renderer*> renderers;
    };
    static void setLevels(DetailLevelGroup* target, const std::vector<LevelSpec>& specs) {
        DynamicArray<DetailLevel> levels;
        for (const LevelSpec& spec : specs) {
            DetailLevel level;
            level.screenRelativeHeight = spec.height;
            for (Renderer* renderer : spec.renderers) {
                level.renderers.pushBack(ObjectReference{renderer->getInstanceId()});
            }
            levels.pushBack(level);
        }
        target->setLevels(levels);
    }

    // The tags of the renderers the camera sees, sorted.
    std::vector<std::string> visibleTags(Camera* camera) {
        VisibleSet set;
        EXPECT_TRUE(camera->cull(set));
        std::vector<std::string> tags;
        for (const VisibleNode& node : set.nodes) {
            tags.push_back(static_cast<RenderTestMeshRenderer*>(node.renderer)->tag);
        }
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    static constexpr const char* kNames[3] = {"near", "middle", "far"};
    RenderTestMeshRenderer* renderers[3] = {};
    Entity* groupEntity = nullptr;
    DetailLevelGroup* group = nullptr;
};

TEST_F(DetailLevelGroupTest, ACameraMovingAwaySwitchesTheLevelsByScreenHeight) {
    makeGroup();
    ASSERT_GE(group->tableIndex, 1);
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, 1.0f});
    camera->fieldOfView = 60.0f;
    // The group's height on screen is 1 / (d x 2 tan 30): above 0.6 up to d = 1.443, above 0.3 up to
    // 2.887, above 0.1 up to 8.660.
    const struct {
        float distance;
        std::vector<std::string> expected;
    } table[] = {{1.0f, {"near"}}, {1.4f, {"near"}}, {1.5f, {"middle"}}, {2.8f, {"middle"}},
                 {3.0f, {"far"}},  {8.5f, {"far"}},  {8.8f, {}},         {20.0f, {}}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.distance);
        transformOf(camera->getEntity())->setLocalPosition({0.0f, 0.0f, row.distance});
        EXPECT_EQ(visibleTags(camera), row.expected);
    }
    // The quality level's first level: level 0 is never picked.
    getDetailLevelGroupTable()->quality.maximumLodLevel = 1;
    transformOf(camera->getEntity())->setLocalPosition({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(visibleTags(camera), std::vector<std::string>{"middle"});
}

TEST_F(DetailLevelGroupTest, AForcedLevelHoldsAtEveryDistanceUntilCleared) {
    makeGroup();
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, 1.0f});
    camera->fieldOfView = 60.0f;
    group->forceLevel(2);
    EXPECT_EQ(visibleTags(camera), std::vector<std::string>{"far"});
    ReportCapture reports;
    group->forceLevel(3); // equal to the level count
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(visibleTags(camera), std::vector<std::string>{"far"});
    group->forceLevel(-1);
    EXPECT_EQ(visibleTags(camera), std::vector<std::string>{"near"});
}

TEST_F(DetailLevelGroupTest, ARendererListedInTwoLevelsGetsBothBits) {
    makeGroup();
    setLevels(group, {{0.6f, {renderers[0]}}, {0.3f, {renderers[1]}}, {0.1f, {renderers[0]}}});
    int32_t index = -1;
    EXPECT_EQ(group->computeLodMask(*renderers[0], index), 0b101u);
    EXPECT_EQ(index, group->tableIndex);
    // "far" belongs to no level any more, so no level filters it.
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, 5.0f});
    camera->fieldOfView = 60.0f;
    EXPECT_EQ(visibleTags(camera), (std::vector<std::string>{"far", "near"}));
    transformOf(camera->getEntity())->setLocalPosition({0.0f, 0.0f, 2.0f});
    EXPECT_EQ(visibleTags(camera), (std::vector<std::string>{"far", "middle"}));
}

TEST_F(DetailLevelGroupTest, RemovingAGroupFromTheMiddleMovesTheLastIntoItsSlot) {
    makeGroup();
    DetailLevelGroup* first = group;
    makeGroup({10.0f, 0.0f, 0.0f});
    DetailLevelGroup* second = group;
    makeGroup({20.0f, 0.0f, 0.0f});
    DetailLevelGroup* third = group;
    Camera* camera = makeCamera("camera", {20.0f, 0.0f, 1.0f});
    camera->fieldOfView = 60.0f;
    (void)visibleTags(camera); // registers the renderers in the scene
    const int32_t slot = second->tableIndex;
    second->unregisterGroup();
    EXPECT_EQ(second->tableIndex, -1);
    EXPECT_EQ(third->tableIndex, slot);
    EXPECT_EQ(getDetailLevelGroupTable()->getRecord(slot).group, third);
    EXPECT_EQ(getDetailLevelGroupTable()->getRecordCount(), 3);
    RendererScene* scene = getRendererScene();
    EXPECT_EQ(scene->getEntry(renderers[1]->sceneHandle).groupIndex, static_cast<uint32_t>(slot));
    EXPECT_EQ(visibleTags(camera), std::vector<std::string>{"near"});
    EXPECT_GE(first->tableIndex, 1);
}

TEST_F(DetailLevelGroupTest, ADisabledGroupHidesItsRenderersAndADeactivatedOneStopsFiltering) {
    makeGroup();
    Camera* camera = makeCamera("camera", {0.0f, 0.0f, 1.0f});
    camera->fieldOfView = 60.0f;
    (void)visibleTags(camera);
    group->setEnabled(false);
    EXPECT_EQ(group->tableIndex, 0);
    EXPECT_EQ(visibleTags(camera), std::vector<std::string>{});
    groupEntity->deactivate(0);
    EXPECT_EQ(group->tableIndex, -1);
    const RendererSceneEntry& entry = getRendererScene()->getEntry(renderers[2]->sceneHandle);
    EXPECT_EQ(entry.groupIndex, 0u);
    EXPECT_EQ(entry.groupLevelMask, 0u);
    EXPECT_EQ(visibleTags(camera), (std::vector<std::string>{"far", "middle", "near"}));
}

TEST_F(DetailLevelGroupTest, AFadeBandDrawsTwoLevelsOnlyWithAWidth) {
    makeGroup();
    DetailLevelTable& table = *getDetailLevelGroupTable();
    DetailLevelView view;
    view.fieldOfView = 60.0f;
    DynamicArray<uint8_t> masks;
    DynamicArray<float> fades;
    // Level 0 ends at d = 1.443; just inside it, without a width only level 0 is drawn.
    view.position = {0.0f, 0.0f, 1.43f};
    table.evaluate(view, masks, fades);
    EXPECT_EQ(masks[0], 0);
    EXPECT_EQ(masks[static_cast<size_t>(group->tableIndex)], 0b001);
    group->fadeTransitionWidth = 0.1f;
    group->reregister();
    table.evaluate(view, masks, fades);
    const size_t r = static_cast<size_t>(group->tableIndex);
    EXPECT_EQ(masks[r], 0b011);
    EXPECT_GT(fades[r], 0.0f);
    EXPECT_LT(fades[r], 1.0f);
    view.position = {0.0f, 0.0f, 0.5f};
    table.evaluate(view, masks, fades);
    EXPECT_EQ(masks[r], 0b001);
    EXPECT_FLOAT_EQ(fades[r], 1.0f);
}

TEST_F(DetailLevelGroupTest, RecalculatedBoundsCentreTheGroupOnItsRenderers) {
    makeGroup({3.0f, 0.0f, 0.0f});
    transformOf(renderers[2]->getEntity())->setLocalPosition({5.0f, 0.0f, 0.0f});
    renderers[2]->markTransformDirty();
    group->recalculateBounds();
    // The boxes span x from 2.5 to 5.5 in the group's space (-0.5 .. 2.5).
    EXPECT_NEAR(group->localReferencePoint.x, 1.0f, 1e-5f);
    EXPECT_NEAR(group->size, 1.5f * kDetailBoundsSizeFactor, 1e-5f);
    // Without renderers: the origin, and size 1 divided by the group's scale.
    setLevels(group, {{0.5f, {}}});
    transformOf(groupEntity)->setLocalScale({4.0f, 4.0f, 4.0f});
    group->recalculateBounds();
    EXPECT_FLOAT_EQ(group->localReferencePoint.x, 0.0f);
    EXPECT_FLOAT_EQ(group->size, 0.25f);
}

TEST_F(DetailLevelGroupTest, ScriptLevelListsAreCutClampedAndMustDecrease) {
    makeGroup();
    const struct {
        std::vector<float> heights;
        bool accepted;
        size_t reports;
        std::vector<float> stored;
    } table[] = {
        {{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f},
         true,
         1,
         {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}},
        {{1.5f, 0.2f}, true, 0, {1.0f, 0.2f}},
        {{0.5f, 0.5f}, false, 1, {1.0f, 0.2f}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.heights.size());
        DynamicArray<DetailLevel> levels;
        for (float height : row.heights) {
            DetailLevel level;
            level.screenRelativeHeight = height;
            levels.pushBack(level);
        }
        ReportCapture reports;
        EXPECT_EQ(group->setLevelsChecked(levels), row.accepted);
        EXPECT_EQ(reports.count(), row.reports);
        ASSERT_EQ(static_cast<size_t>(group->getLevelCount()), row.stored.size());
        for (size_t i = 0; i < row.stored.size(); ++i) {
            EXPECT_FLOAT_EQ(group->getLevel(static_cast<int32_t>(i)).screenRelativeHeight, row.stored[i]);
        }
    }
}

} // namespace vireo
