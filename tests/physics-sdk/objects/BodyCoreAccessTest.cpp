// The body-core accessors: the shape core's class, kind, plain-kind, released and flag accessors; removing
// an element's interaction at a slot (the last moves in, the last slot moves nothing, a slot past the list
// changes nothing); the type-word tests over every type; the forward, reverse, per-kind and three-list
// iterators against the arrays they walk; the volume links' kinds, slots and deleting form; and the small
// records' starting values.
#include "physics-sdk/objects/BodyCoreAccess.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The fixture adds nothing to the geometry scene it derives from; it only gives these tests their
// own suite name. The records test further down uses no scene and is a plain TEST.
class BodyCoreAccessTest : public GeometryTestScene {};

// The list stores the addresses of the vector's elements, so the vector must outlive the list and
// must not be resized while the list is in use.
void accessTestFill(PointerArray& out, std::vector<int>& values) {
    for (int& value : values) {
        out.pushBack(&value);
    }
}

// The walk ends at the first null answer, so a list given here must hold no null entry, and each
// entry must point to an int. Taking the iterator by rvalue lets a test pass a temporary.
std::vector<int> accessTestWalk(ElementIterator&& iterator) {
    std::vector<int> out;
    while (void* entry = iterator.next()) {
        out.push_back(*static_cast<int*>(entry));
    }
    return out;
}

TEST_F(BodyCoreAccessTest, ShapeAccessorsAnswerTheShapesOwnFields) {
    ShapeCreationRecord record;
    record.shapeFlags = kShapeFlagVisualization | kShapeFlagTriggerEnter;
    BoxShape* box = makeShape<BoxShape>(record, nullptr, Vector3{1, 1, 1});
    EXPECT_EQ(shapeKind(*box), static_cast<uint32_t>(kShapeBox));
    EXPECT_EQ(shapeGeometryClass(*box), static_cast<uint32_t>(kShapeBox) & 7u);
    EXPECT_TRUE(shapeHasPlainKind(*box));
    EXPECT_FALSE(shapeIsReleased(*box));
    // Of the two flags in this mask only the trigger one was put in the record, so a single shared
    // bit is enough for a true answer.
    EXPECT_TRUE(shapeHasFlag(*box, kShapeFlagTriggerEnter | kShapeFlagNoCollision));
    shapeClearFlags(*box, kShapeFlagTriggerEnter);
    EXPECT_FALSE(shapeHasFlag(*box, kShapeFlagTriggerEnter));
    EXPECT_TRUE(shapeHasFlag(*box, kShapeFlagVisualization));
    EXPECT_EQ(shapeOwner(*box), nullptr);
    box->removed = 1;
    EXPECT_TRUE(shapeIsReleased(*box));
    box->removed = 0;
}

TEST_F(BodyCoreAccessTest, RemovingAnInteractionMovesTheLastEntryIntoItsSlot) {
    std::vector<int> values{10, 11, 12, 13};
    ShapeElement element;
    for (int& value : values) {
        element.pairs.pushBack(&value);
    }
    // From {10, 11, 12, 13}, emptying slot 1 pulls 13 out of the last slot and leaves {10, 13,
    // 12}. The order of the list is not kept, so a slot number held elsewhere can go stale.
    elementRemoveInteractionAt(element, 1);
    ASSERT_EQ(elementInteractionCount(element), 3u);
    EXPECT_EQ(elementInteractionAt(element, 1), &values[3]);
    // Slot 2 is now the last one, so the list just shrinks to {10, 13}.
    elementRemoveInteractionAt(element, 2);
    ASSERT_EQ(elementInteractionCount(element), 2u);
    EXPECT_EQ(elementInteractionAt(element, 0), &values[0]);
    EXPECT_EQ(elementInteractionAt(element, 1), &values[3]);
    elementRemoveInteractionAt(element, 5);
    EXPECT_EQ(elementInteractionCount(element), 2u);
    EXPECT_EQ(&elementInteractionList(element), &element.pairs);
}

TEST(BodyCoreAccessRecords, TypeWordTestsAndSmallRecordsAnswerTheirRules) {
    // Type 4 is the gap in the first rule: 3 and 5 answer true, 4 and everything from 6 on answer
    // false.
    for (uint32_t type = 0; type < 12; ++type) {
        EXPECT_EQ(isTypeZeroToThreeOrFive(type), type <= 3 || type == 5) << type;
        EXPECT_EQ(isTypeZeroToTwo(type), type <= 2) << type;
    }
    PairSlot slot;
    EXPECT_EQ(slot.count, 0u);
    EXPECT_EQ(slot.index, -1);
    CountedRecord counted;
    counted.count = 2;
    // The answer is the count after the step, so 0 tells the caller that the last holder has gone.
    EXPECT_EQ(counted.decrement(), 1);
    EXPECT_EQ(counted.decrement(), 0);
}

TEST_F(BodyCoreAccessTest, IteratorsWalkTheirArraysInOrder) {
    std::vector<int> values{1, 2, 3, 4, 5};
    PointerArray list;
    accessTestFill(list, values);
    EXPECT_EQ(accessTestWalk(ElementIterator(list)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(accessTestWalk(ElementIterator(list, true)), (std::vector<int>{5, 4, 3, 2, 1}));
    PointerArray empty;
    EXPECT_EQ(ElementIterator(empty).next(), nullptr);
    EXPECT_EQ(ElementIterator(empty, true).next(), nullptr);
    BodyElementIterator fromThird(list, 2);
    std::vector<int> tail;
    while (void* entry = fromThird.next()) {
        tail.push_back(*static_cast<int*>(entry));
    }
    EXPECT_EQ(tail, (std::vector<int>{3, 4, 5}));
    // A start index past the five entries ends the walk at once and reads nothing.
    EXPECT_EQ(BodyElementIterator(list, 9).next(), nullptr);

    ActorCore first(scene.get(), true, 0);
    ActorCore second(scene.get(), true, 0);
    ActorCore third(scene.get(), true, 0);
    ActorCore* owners[3] = {&first, &second, &third};
    ShapeCreationRecord record;
    PointerArray lists[3];
    // The empty middle list checks that the walk passes on to the third list and does not stop
    // early: the owners seen are first, first, third.
    const int perList[3] = {2, 0, 1};
    std::vector<ActorCore*> expected;
    for (int l = 0; l < 3; ++l) {
        for (int k = 0; k < perList[l]; ++k) {
            lists[l].pushBack(makeShape<SphereShape>(record, owners[l], 1.0f));
            expected.push_back(owners[l]);
        }
    }
    MultiListElementIterator walk(lists[0], lists[1], lists[2]);
    std::vector<ActorCore*> seen;
    while (ActorCore* owner = walk.next()) {
        seen.push_back(owner);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(walk.next(), nullptr);
    // The actors are locals, so their shape lists are emptied here, before their destructors run.
    for (ActorCore* owner : owners) {
        owner->shapes.clear();
    }
}

TEST_F(BodyCoreAccessTest, VolumeLinksCarryTheirKindValueAndUnlistedSlots) {
    int data = 0;
    // The block count is compared with this starting value because the fixture may hold blocks of
    // its own. Each link must add one block, and destroying it must give that block back.
    const size_t before = allocator.liveBlocks();
    int value = 0;
    VolumeLink* a = createVolumeLink(kVolumeLinkKindA, &value, &data);
    VolumeLink* b = createVolumeLink(kVolumeLinkKindB, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->linkKind(), kVolumeLinkKindA);
    EXPECT_EQ(b->linkKind(), kVolumeLinkKindB);
    EXPECT_EQ(a->value, &value);
    EXPECT_EQ(a->data, &data);
    EXPECT_EQ(a->slotA, -1);
    EXPECT_EQ(b->slotB, -1);
    EXPECT_EQ(allocator.liveBlocks(), before + 2);
    a->destroy();
    b->destroy();
    EXPECT_EQ(allocator.liveBlocks(), before);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
