// Covers linked pairs: linking and unlinking parts (reference counts, owner pair lists), attaching ready
// parts to the pair's constraint, a part that is not ready while the shape is active (the finishing pass
// detaches all and asks for constraint activity, a later pass attaches again), detaches outside the
// finishing pass deferred to it with the pair queued once, an inactive shape's unready parts, attach
// without a constraint, release, and the linked shape's reference counting with its hold bit (every part
// that falls unused waits for the deferred pass, the shape listed once).

#include "physics-sdk/scenecore/LinkedPairs.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/FakeLowLevelPairs.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/MeshPageElement.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk::geometrytest {
namespace {

// Drives a LinkedPair by hand through linking, attaching, unlinking and finishing, and compares
// its flag words with the records that a fake low-level layer collects. PartsShape is the linked
// shape: a test sets a part's mapped word directly, or sets readyAtOnce so that preparePart maps
// the part during the call. Work the pair puts off waits in scene->pairsToFinish until finishLinks
// or the scene's finishQueuedPairs carries it out, while work the shape puts off waits in the list
// behind deferredUnmaps. The last test uses no pair and counts references on fresh shapes.
class PartsShape final : public LinkedShape {
public:
    bool isActive() const override { return active; }
    void preparePart(uint32_t index) override {
        prepared.push_back(index);
        // A part wanted again must not stay marked as waiting for its unmap, so preparing it
        // withdraws the mark even when the part does not become ready.
        part(index).unmapPending = 0;
        if (readyAtOnce) {
            part(index).mapped = 1;
        }
    }
    bool active = true;
    bool readyAtOnce = false;
    std::vector<uint32_t> prepared;
};

// Counts every match instead of stopping at the first, so a pair queued twice by mistake would
// show as 2, and a pair that is rightly listed once per linked part can be checked too.
uint32_t occurrences(const PointerArray& list, const void* item) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < list.size(); ++i) {
        n += list.at(i) == item ? 1 : 0;
    }
    return n;
}

class LinkedPairsTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        fake.install();
        manager.scene = scene.get();
        body = makeBody(awakeDescriptor());
        body->setAwake(true);
        ShapeCreationRecord record;
        record.body = body;
        shape0 = makeShape<BoxShape>(record, body, Vector3{1.0f, 1.0f, 1.0f});
        // The record is reused with the body cleared, so the second shape belongs to no body and
        // the pair joins an awake body's shape to a bodiless one.
        record.body = nullptr;
        shape1 = makeShape<BoxShape>(record, nullptr, Vector3{1.0f, 1.0f, 1.0f});
        shape0->lowLevelShape = 0x500001;
        shape1->lowLevelShape = 0x500002;
        ASSERT_TRUE(parts.resizeParts(3));
        // Each part has its own instance value, but the three share one page element. That
        // element's pair list therefore holds the pair once per linked part: two linked parts give
        // two entries.
        for (uint32_t i = 0; i < 3; ++i) {
            parts.part(i).instance = 0x600000 + i;
            parts.part(i).pageObject = &pageElement;
        }
        parts.deferredUnmaps = &updateList;
        pair = std::make_unique<LinkedPair>(shape0, shape1, &actorPair, &manager, &parts);
        ASSERT_TRUE(pair->sizePartFlags());
        // This already adds one entry to fake.created, so a test that sees the constraint created
        // again expects 2, then 3.
        pair->createContactConstraint();
    }
    void TearDown() override {
        // The pair goes first because its release still touches the scene's queue, the page
        // element's pair list and the parts. Releasing those before it would leave it working on
        // freed storage.
        pair.reset();
        parts.releaseParts();
        updateList.release();
        scene->pairsToFinish.release();
        pageElement.pairs.release();
        actorPair.stream.stream.destroy();
        GeometryTestScene::TearDown();
    }

    FakeLowLevelPairs fake;
    PairManager manager{nullptr};
    ActorPair actorPair;
    RigidBodyCore* body = nullptr;
    MeshPageElement pageElement{nullptr, 0};
    BoxShape* shape0 = nullptr;
    BoxShape* shape1 = nullptr;
    PartsShape parts;
    PointerArray updateList;
    std::unique_ptr<LinkedPair> pair;
};

TEST_F(LinkedPairsTest, TheScenesPreStepFinishesAQueuedPairWhichCanQueueAgain) {
    parts.part(0).mapped = 1;
    pair->linkPart(0);
    pair->linkPart(1);
    // Part 0 is mapped and attaches at once; part 1 stays unready because readyAtOnce is false.
    // The all-attached bit survives although part 1 is not attached, since it is cleared by the
    // finishing pass and not by linkPart.
    ASSERT_EQ(pair->linkFlags, kLinkQueued | kLinkAllAttached);
    ASSERT_EQ(occurrences(scene->pairsToFinish, pair.get()), 1u);

    scene->finishQueuedPairs();
    EXPECT_EQ(scene->pairsToFinish.size(), 0u);
    EXPECT_EQ(pair->linkFlags, 0u) << "finished: queued flag cleared, all detached";
    EXPECT_EQ(pair->partFlag(0), kPartLinked);

    // Attached again once the part is ready; a part that falls unready queues the pair anew.
    parts.part(1).mapped = 1;
    // The queue was emptied above, so this call finds no pair to finish; it is updateLinks that
    // attaches the parts again.
    scene->finishQueuedPairs();
    pair->updateLinks(false);
    ASSERT_EQ(pair->linkFlags, kLinkAllAttached);
    parts.part(1).mapped = 0;
    pair->updateLinks(false);
    EXPECT_EQ(pair->linkFlags, kLinkQueued | kLinkAllAttached);
    EXPECT_EQ(occurrences(scene->pairsToFinish, pair.get()), 1u);
}

TEST_F(LinkedPairsTest, ANewLinkedPairStartsAllAttachedWithNothingLinked) {
    EXPECT_EQ(pair->kind, kPairKindLinked);
    // With no part linked there is none left unattached, so the all-attached bit holds from the
    // start.
    EXPECT_EQ(pair->linkFlags, kLinkAllAttached);
    EXPECT_EQ(pair->linkedCount, 0u);
    EXPECT_EQ(pair->partFlags.count, 3u);
    EXPECT_EQ(pair->touchStartStamp, -1);
    EXPECT_EQ(pair->touchEndStamp, -1);
}

TEST_F(LinkedPairsTest, AnUnreadyPartWhileActiveMakesTheFinishingPassDetachAllAndAskForActivity) {
    parts.part(0).mapped = 1;
    pair->linkPart(0);
    EXPECT_EQ(pair->partFlag(0), kPartLinked | kPartAttached);
    pair->linkPart(1);
    EXPECT_EQ(pair->partFlag(1), kPartLinked);
    // Part 0 was mapped already and needed no preparing, so the list holds just the index of part
    // 1.
    EXPECT_EQ(parts.prepared, std::vector<uint32_t>({1}));
    EXPECT_EQ(occurrences(pageElement.pairs, pair.get()), 2u);
    EXPECT_EQ(pair->linkedCount, 2u);
    // Outside the finishing pass the pair only queues itself.
    EXPECT_EQ(occurrences(scene->pairsToFinish, pair.get()), 1u);
    EXPECT_EQ(pair->linkFlags, kLinkQueued | kLinkAllAttached);
    EXPECT_EQ(fake.created.size(), 1u);

    // One unready part takes the ready one off as well. There is a single detach record because
    // part 1 was never attached, and the constraint is created a second time, now with option word
    // 2 set to 1.
    pair->finishLinks();
    EXPECT_EQ(pair->linkFlags, 0u);
    EXPECT_EQ(pair->partFlag(0), kPartLinked);
    ASSERT_EQ(fake.detachedRecords.size(), 1u);
    EXPECT_EQ(fake.detachedRecords[0].second, &parts.part(0).instance);
    EXPECT_TRUE(pair->hasTouch(kTouchActivityRequest));
    ASSERT_EQ(fake.created.size(), 2u);
    EXPECT_EQ(fake.created[1].optionWords[2], 1u);

    // Once the part is ready, the next pass attaches every linked part and drops the request.
    parts.part(1).mapped = 1;
    pair->finishLinks();
    EXPECT_EQ(pair->linkFlags, kLinkAllAttached);
    EXPECT_FALSE(pair->hasTouch(kTouchActivityRequest));
    EXPECT_EQ(pair->partFlag(0), kPartLinked | kPartAttached);
    EXPECT_EQ(pair->partFlag(1), kPartLinked | kPartAttached);
    EXPECT_EQ(fake.created.size(), 3u);
}

TEST_F(LinkedPairsTest, UnlinkingAttachedPartsOutsideTheFinishingPassQueuesThePairOnce) {
    parts.readyAtOnce = true;
    pair->linkPart(0);
    pair->linkPart(2);
    ASSERT_EQ(pair->partFlag(0), kPartLinked | kPartAttached);
    ASSERT_EQ(pair->partFlag(2), kPartLinked | kPartAttached);
    EXPECT_EQ(scene->pairsToFinish.size(), 0u);
    pair->unlinkPart(0);
    pair->unlinkPart(2);
    EXPECT_EQ(occurrences(scene->pairsToFinish, pair.get()), 1u);
    // Unlinking drops the linked bit, the owner's list entry and the count immediately, but the
    // attached bit must stay until the pass, because it is what tells the pass that a detach is
    // still owed.
    EXPECT_EQ(pair->partFlag(0), kPartAttached);
    EXPECT_TRUE(fake.detachedRecords.empty());
    EXPECT_EQ(occurrences(pageElement.pairs, pair.get()), 0u);
    EXPECT_EQ(pair->linkedCount, 0u);

    pair->finishLinks();
    EXPECT_EQ(fake.detachedRecords.size(), 2u);
    EXPECT_EQ(pair->partFlag(0), 0u);
    EXPECT_EQ(pair->partFlag(2), 0u);
    // Nothing is linked any more, so the pass ends with the all-attached bit set and the queued
    // bit cleared.
    EXPECT_EQ(pair->linkFlags, kLinkAllAttached);
}

TEST_F(LinkedPairsTest, AnInactiveShapesUnreadyPartIsDetachedAtTheFinishingPass) {
    parts.readyAtOnce = true;
    pair->linkPart(1);
    ASSERT_EQ(pair->partFlag(1), kPartLinked | kPartAttached);
    // The shape turns inactive before the part loses its mapping. The same loss on an active shape
    // would end in an activity request, which the last check rules out here.
    parts.active = false;
    parts.part(1).mapped = 0;
    pair->updateLinks(false);
    EXPECT_EQ(occurrences(scene->pairsToFinish, pair.get()), 1u);
    EXPECT_EQ(pair->partFlag(1), kPartLinked | kPartAttached);
    pair->finishLinks();
    EXPECT_EQ(pair->partFlag(1), kPartLinked);
    EXPECT_FALSE(pair->hasTouch(kTouchActivityRequest));
}

TEST_F(LinkedPairsTest, AttachingWithoutAConstraintAnswersFalseAndChangesNothing) {
    parts.part(0).mapped = 1;
    // The part is ready, so the missing constraint is the one reason left for the refusal.
    pair->releaseContactConstraint();
    EXPECT_FALSE(pair->attachPart(0));
    EXPECT_EQ(pair->partFlag(0), 0u);
    EXPECT_TRUE(fake.attachedRecords.empty());
    // A refused attach leaves the part unattached too.
    pair->createContactConstraint();
    // The fake now refuses the attach, and the part's flag has to follow that answer rather than
    // the mere fact that the call was made.
    fake.attachAnswer = 0;
    EXPECT_FALSE(pair->attachPart(0));
    EXPECT_EQ(pair->partFlag(0), 0u);
}

TEST_F(LinkedPairsTest, ReleasingThePairDetachesUnqueuesAndLeavesTheOwnersPairLists) {
    parts.readyAtOnce = true;
    pair->linkPart(0);
    // Part 0 is now unlinked but still attached, and part 1 becomes linked and attached. Release
    // must detach both, which gives the two records expected below.
    pair->unlinkPart(0);
    pair->linkPart(1);
    ASSERT_EQ(occurrences(scene->pairsToFinish, pair.get()), 1u);
    // Saved beforehand, because the pair can no longer be read after the reset.
    const LowLevelHandle constraint = pair->contactConstraint;
    pair.reset();
    // Looks for a null entry: the pair's slot must be removed from the queue, not just blanked.
    EXPECT_EQ(occurrences(scene->pairsToFinish, nullptr), 0u);
    EXPECT_EQ(scene->pairsToFinish.size(), 0u);
    EXPECT_EQ(pageElement.pairs.size(), 0u);
    EXPECT_EQ(fake.detachedRecords.size(), 2u);
    EXPECT_EQ(fake.released.back(), constraint);
}

TEST_F(LinkedPairsTest, TheLinkedShapeCountsUsersKeepsAHoldAndQueuesItselfOnceWhenAPartFallsUnused) {
    struct Case {
        const char* name;
        uint32_t state;
        bool hold;
        bool readyAtOnce;
        uint32_t counterAfterAdd;
        size_t prepared;
    };
    // A plain user counts 1. A hold puts kMeshPageUserRequest into the counter, but falls back to
    // 0 if the part is still unready after preparePart. With paging mode 1 the user is counted and
    // preparePart is not called.
    const Case cases[] = {
        {"a user while running", kMeshPagingAutomatic, false, false, 1, 1},
        {"a hold that stays unready is dropped", kMeshPagingAutomatic, true, false, 0, 1},
        {"a hold that makes the part ready stays", kMeshPagingAutomatic, true, true, kMeshPageUserRequest, 1},
        {"not running prepares nothing", 1, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        PartsShape shape;
        ASSERT_TRUE(shape.resizeParts(2));
        PointerArray list;
        shape.deferredUnmaps = &list;
        shape.pagingMode = c.state;
        shape.readyAtOnce = c.readyAtOnce;
        linkedShapeAddRef(shape, 0, c.hold);
        EXPECT_EQ(shape.part(0).useCount, c.counterAfterAdd) << c.name;
        EXPECT_EQ(shape.prepared.size(), c.prepared) << c.name;
        // In the row with the dropped hold the counter is already 0 here, and the release must
        // leave it there instead of wrapping below zero.
        linkedShapeRelease(shape, 0, c.hold);
        EXPECT_EQ(shape.part(0).useCount, 0u) << c.name;
        // Unused parts wait for the deferred pass in automatic paging mode; in the row with mode 1
        // neither the list nor the marks change.
        const bool queues = c.state == kMeshPagingAutomatic;
        EXPECT_EQ(list.size(), queues ? 1u : 0u) << c.name;
        EXPECT_EQ(shape.unmapScheduled, queues ? 1 : 0) << c.name;
        EXPECT_EQ(shape.part(0).unmapPending, queues ? 1 : 0) << c.name;
        // A second part falling unused does not queue the shape again, but waits for the pass as well.
        linkedShapeAddRef(shape, 1, false);
        linkedShapeRelease(shape, 1, false);
        EXPECT_EQ(list.size(), queues ? 1u : 0u) << c.name;
        EXPECT_EQ(shape.part(1).unmapPending, queues ? 1 : 0) << c.name;
        // The list and the shape are local to one row, so their storage is given back here before
        // the next row builds new ones.
        list.release();
        shape.releaseParts();
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
