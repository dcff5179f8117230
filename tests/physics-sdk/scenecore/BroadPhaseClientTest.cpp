// Covers the scene's broad-phase client over a recording low-level broad phase and pair manager: shape
// registration (box bounds as centre and half extents, the actor's group or the default group, low-level
// geometry otherwise, nothing without geometry, registering again), the moved list with its two reasons
// and the push of moved boxes, pairs handed on in canonical entry order whichever entry the low level lists
// first, lost pairs removed at the next step, removal of a shape, the bounds-handle pool, the sizing
// of the pair buffer, and pairs with a plane whose normal lies on no axis: held and handed on only while
// the other box reaches the plane's solid side, to the pair manager and to the pair observer alike.

#include "GeometryTestScene.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include <utility>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// Keeps the registration descriptor itself as its state: every setter writes back into desc, so a
// test reads the box the client pushed last from there.
class RecordingProxy final : public BroadPhaseProxy {
public:
    explicit RecordingProxy(const BroadPhaseProxyDesc& d) : desc(d) {}
    LowLevelHandle handle() const override { return 0; }
    // Both single setters go through the combined one and take the other half from desc. That half
    // is then copied onto itself, and the call still counts as one push.
    bool setCentre(const float (&c)[3]) override { return setCentreAndExtents(c, extentsOf()); }
    bool setExtents(const float (&e)[3]) override { return setCentreAndExtents(centreOf(), e); }
    bool setCentreAndExtents(const float (&c)[3], const float (&e)[3]) override {
        for (int i = 0; i < 3; ++i) {
            desc.centre[i] = c[i];
            desc.extents[i] = e[i];
        }
        // Counts changes after registration: creation leaves it at 0, so a proxy that is
        // registered and then pushed once reads 1.
        ++pushes;
        return true;
    }
    const float* centre() const override { return desc.centre; }
    const float* extents() const override { return desc.extents; }
    uint32_t kind() const override { return desc.kind; }
    uint32_t userData() const override { return desc.userData; }
    // Returned as a reference to an array of three and not as a pointer, because the setters'
    // parameters bind only to an array of exactly that size.
    const float (&centreOf() const)[3] { return desc.centre; }
    const float (&extentsOf() const)[3] { return desc.extents; }

    BroadPhaseProxyDesc desc;
    int pushes = 0;
};

// Does no overlap test of its own: a test fills created and deleted by hand and the client reads
// them back through the counts and the write calls. Reading does not empty the lists, so a test
// clears them itself before the next collectPairs when a pair is not to be reported twice.
class RecordingBroadPhase final : public BroadPhase {
public:
    // Deletes the proxies the client did not release. Released ones have already left the list, so
    // no proxy is deleted twice.
    ~RecordingBroadPhase() {
        for (RecordingProxy* p : live) {
            delete p;
        }
    }
    // Empty because the fixture holds this object by value and its lifetime is the fixture's.
    void destroy() override {}
    BroadPhaseProxy* createProxy(const BroadPhaseProxyDesc& desc) override {
        live.push_back(new RecordingProxy(desc));
        return live.back();
    }
    void releaseProxy(BroadPhaseProxy* proxy) override {
        // The pointer leaves the list before the delete; if it stayed, the destructor would delete
        // it a second time. The cast holds because createProxy makes no other type.
        std::erase(live, static_cast<RecordingProxy*>(proxy));
        delete static_cast<RecordingProxy*>(proxy);
    }
    // No lookup by handle, and each proxy's handle is 0. Pairs are named by the proxies' user data
    // instead, which holds the entry ids.
    BroadPhaseProxy* findProxy(LowLevelHandle) const override { return nullptr; }
    bool update() override { return true; }
    void setReportCreated(bool) override {}
    bool reportCreated() const override { return true; }
    void setReportDeleted(bool) override {}
    bool reportDeleted() const override { return true; }
    void setReportHandles(bool) override {}
    bool reportHandles() const override { return false; }
    void setReportValues(bool) override {}
    bool reportValues() const override { return true; }
    uint32_t createdPairCount() const override { return static_cast<uint32_t>(created.size()); }
    uint32_t deletedPairCount() const override { return static_cast<uint32_t>(deleted.size()); }
    bool writeCreatedPairs(BroadPhasePairReport* out) const override { return write(created, out); }
    bool writeDeletedPairs(BroadPhasePairReport* out) const override { return write(deleted, out); }

    // Valid only while the shape is registered through this broad phase: removal sets the
    // element's proxy back to null.
    RecordingProxy* proxyOf(const ShapeCore* shape) const {
        return static_cast<RecordingProxy*>(shape->element.proxy);
    }

    std::vector<RecordingProxy*> live;
    std::vector<std::pair<uint32_t, uint32_t>> created;
    std::vector<std::pair<uint32_t, uint32_t>> deleted;

private:
    // The caller provides room for as many reports as the matching count call returned. The first
    // two fields stay 0, in keeping with reportHandles answering false; the last two carry the
    // entry ids.
    static bool write(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, BroadPhasePairReport* out) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            out[i] = {0, 0, pairs[i].first, pairs[i].second};
        }
        return true;
    }
};

// The pair manager's end of the client. Calls are kept in a list in order of arrival, so a pair
// handed on twice shows up as two elements.
class RecordingSink final : public BroadPhasePairSink {
public:
    void addPair(void* a, void* b) override { added.emplace_back(a, b); }
    void removePair(void* a, void* b) override { removed.emplace_back(a, b); }
    void finishAdditions() override { ++finishes; }
    void removeEntry(void* entry) override { entriesRemoved.push_back(entry); }
    std::vector<std::pair<void*, void*>> added;
    std::vector<std::pair<void*, void*>> removed;
    std::vector<void*> entriesRemoved;
    int finishes = 0;
};

// Kept apart from the sink because the two hear of a lost pair at different times: the observer
// during collectPairs, the sink at the following beginStep.
class RecordingObserver final : public ScenePairObserver {
public:
    void addPair(void* a, void* b) override { added.emplace_back(a, b); }
    void removePair(void* a, void* b) override { removed.emplace_back(a, b); }
    void finishAdditions() override {}
    void removeEntry(void* entry) override { entriesRemoved.push_back(entry); }
    void onFilteringChanged() override {}
    void afterPairs() override {}
    void afterStep() override {}
    void onSceneDestroyed() override {}
    std::vector<std::pair<void*, void*>> added;
    std::vector<std::pair<void*, void*>> removed;
    std::vector<void*> entriesRemoved;
};

class BroadPhaseClientTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        // The client keeps using lowLevel and sink, both members of the fixture, so they have to
        // outlive it; TearDown resets the client first.
        client = std::make_unique<BroadPhaseClient>(&lowLevel);
        client->pairSink = &sink;
        body = makeBody(awakeDescriptor());
        staticActor = std::make_unique<ActorCore>(scene.get(), true, 0);
    }
    void TearDown() override {
        // The order runs from user to used: the client with its pointers to shapes and proxies,
        // then the shapes, then the static actor that owns some of them, and last the base fixture
        // with the scene the actor was made in.
        client.reset();
        shapes.clear();
        staticActor.reset();
        GeometryTestScene::TearDown();
    }
    // Makes the box without registering it; the test calls addShape itself. The half extents
    // differ on each axis, so swapped axes would show in the results. A static box passes a null
    // shapeBody.
    BoxShape* boxOn(ActorCore* owner, RigidBodyCore* shapeBody, Vector3 position) {
        ShapeCreationRecord record;
        record.body = shapeBody;
        record.localPosition = position;
        return makeShape<BoxShape>(record, owner, Vector3{1.0f, 2.0f, 3.0f});
    }
    // The plane holds the points with n.p + d = 0, and its solid side is where that sum is
    // negative. The record's body is left unset, so the plane is static.
    PlaneShape* planeOn(ActorCore* owner, Vector3 normal, float distance) {
        ShapeCreationRecord record;
        record.planeNormal = normal;
        record.planeDistance = distance;
        return makeShape<PlaneShape>(record, owner);
    }
    // Whether a box of half extents (1, 2, 3) at the centre has a corner on the plane's solid side
    // (n.p + d <= 0), tried corner by corner.
    static bool boxCornerReaches(Vector3 normal, float distance, Vector3 centre) {
        // The three low bits of the index choose the sign on x, y and z, so 0 to 7 runs through
        // all eight corners.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p{centre.x + ((corner & 1) != 0 ? 1.0f : -1.0f),
                            centre.y + ((corner & 2) != 0 ? 2.0f : -2.0f),
                            centre.z + ((corner & 4) != 0 ? 3.0f : -3.0f)};
            // With normal (0.6, 0.8, 0), distance 2 and the centre at the origin, the corner (-1,
            // -2, -3) gives -0.6 - 1.6 + 2 = -0.2, so the box reaches. Touching exactly, with a
            // sum of 0, counts as reaching.
            if (normal.dot(p) + distance <= 0.0f) {
                return true;
            }
        }
        return false;
    }
    // Changes the proxy alone and leaves the shape and its body where they are. A beginStep that
    // pushes this shape's own bounds therefore undoes the move.
    void moveBoxTo(BoxShape* box, Vector3 centre) {
        const float c[3] = {centre.x, centre.y, centre.z};
        const float e[3] = {1.0f, 2.0f, 3.0f};
        lowLevel.proxyOf(box)->setCentreAndExtents(c, e);
    }

    RecordingBroadPhase lowLevel;
    RecordingSink sink;
    RecordingObserver observer;
    std::unique_ptr<BroadPhaseClient> client;
    RigidBodyCore* body = nullptr;
    std::unique_ptr<ActorCore> staticActor;
};

TEST_F(BroadPhaseClientTest, AShapeWithBoxBoundsRegistersItsCentreAndHalfExtentsInItsGroup) {
    // Chooses explicit boxes for registration. Left off, the client registers the shape's
    // low-level geometry, as the next test shows.
    client->boxBounds = true;
    BoxShape* moving = boxOn(body, body, Vector3{5.0f, 0.0f, 0.0f});
    BoxShape* still = boxOn(staticActor.get(), nullptr, Vector3{0.0f, -4.0f, 1.0f});
    ASSERT_TRUE(client->addShape(moving, 1));
    ASSERT_TRUE(client->addShape(still, 0));
    const BroadPhaseProxyDesc& a = lowLevel.proxyOf(moving)->desc;
    const BroadPhaseProxyDesc& b = lowLevel.proxyOf(still)->desc;
    EXPECT_EQ(a.kind, kProxyKindExplicit);
    EXPECT_EQ(a.group, body->broadPhaseGroup);
    EXPECT_EQ(b.group, client->defaultGroup);
    // The moving box is compared with its own world bounds, since its place combines the body's
    // pose with the local position. The static box has no body, so the record's numbers hold as
    // they are: centre y of -4 and half extent z of 3.
    MinMaxBox bounds;
    moving->getWorldBounds(bounds);
    EXPECT_FLOAT_EQ(a.centre[0], (bounds.minimum.x + bounds.maximum.x) / 2);
    EXPECT_FLOAT_EQ(a.extents[1], (bounds.maximum.y - bounds.minimum.y) / 2);
    EXPECT_FLOAT_EQ(b.centre[1], -4.0f);
    EXPECT_FLOAT_EQ(b.extents[2], 3.0f);
    // The proxy's user data is the entry id, which is the client's way back from a reported pair
    // to the shape's element.
    EXPECT_EQ(client->entryOf(a.userData), &moving->element);
    // Listed as moved: the awake body's shape for the dynamic reason, the static one for the other.
    EXPECT_TRUE(moving->hasState(kShapeStateMovedListed | kShapeStateMovedDynamic));
    EXPECT_TRUE(still->hasState(kShapeStateMovedStatic));
    EXPECT_EQ(client->movedShapes.size(), 2u);
}

TEST_F(BroadPhaseClientTest, AShapeWithoutBoxBoundsRegistersItsGeometryOrNothing) {
    BoxShape* shape = boxOn(staticActor.get(), nullptr, Vector3{0.0f, 0.0f, 0.0f});
    // With neither box bounds nor low-level geometry there is nothing to register: the call fails
    // and leaves no proxy and no entry id behind.
    EXPECT_FALSE(client->addShape(shape, 0));
    EXPECT_TRUE(lowLevel.live.empty());
    EXPECT_EQ(shape->element.entryId, kBroadPhaseNoEntry);
    // Any nonzero handle will do, because the recording broad phase stores it without looking it
    // up.
    shape->lowLevelShape = 0x5000123;
    ASSERT_TRUE(client->addShape(shape, 0));
    ASSERT_EQ(lowLevel.live.size(), 1u);
    EXPECT_EQ(lowLevel.live[0]->desc.kind, kProxyKindShape);
    EXPECT_EQ(proxyDescShapeHandle(lowLevel.live[0]->desc), 0x5000123u);
    // Registered geometry is not put on the moved list, unlike the boxes of the test above.
    EXPECT_EQ(client->movedShapes.size(), 0u);
    // Registered again: one registration, the old one's pairs dropped.
    ASSERT_TRUE(client->addShape(shape, 0));
    EXPECT_EQ(lowLevel.live.size(), 1u);
    // The one removal comes from the second registration; the first had no earlier entry to drop.
    EXPECT_EQ(sink.entriesRemoved.size(), 1u);
    // Cleared again so that the shape is not torn down with the made-up handle in it.
    shape->lowLevelShape = 0;
}

TEST_F(BroadPhaseClientTest, AShapeMovedForBothReasonsStaysListedUntilBothAreCleared) {
    BoxShape* shape = boxOn(body, body, Vector3{0.0f, 0.0f, 0.0f});
    client->markMoved(shape, true);
    client->markMoved(shape, false);
    // The reasons are flags and not counters: this second mark for the dynamic reason is undone
    // together with the first by a single unmark.
    client->markMoved(shape, true);
    EXPECT_EQ(client->movedShapes.size(), 1u);
    client->unmarkMoved(shape, true);
    EXPECT_EQ(client->movedShapes.size(), 1u);
    EXPECT_TRUE(shape->hasState(kShapeStateMovedListed));
    client->unmarkMoved(shape, false);
    EXPECT_EQ(client->movedShapes.size(), 0u);
    EXPECT_FALSE(shape->hasState(kShapeStateMovedListed | kShapeStateMovedDynamic | kShapeStateMovedStatic));
}

TEST_F(BroadPhaseClientTest, PushingMovedBoundsKeepsOnlyTheShapesMovedForTheDynamicReason) {
    client->boxBounds = true;
    BoxShape* moving = boxOn(body, body, Vector3{0.0f, 0.0f, 0.0f});
    BoxShape* still = boxOn(staticActor.get(), nullptr, Vector3{0.0f, 0.0f, 0.0f});
    client->addShape(moving, 1);
    client->addShape(still, 0);
    // The body moves after registration, so the proxy still holds the old centre until beginStep
    // pushes the new one.
    body->setGlobalPosition(Vector3{10.0f, 0.0f, 0.0f});
    client->beginStep();
    EXPECT_FLOAT_EQ(lowLevel.proxyOf(moving)->desc.centre[0], 10.0f);
    // The static shape's bounds are pushed once, and then it leaves the list. The dynamic one
    // stays listed and is pushed again at later steps.
    EXPECT_EQ(lowLevel.proxyOf(still)->pushes, 1);
    ASSERT_EQ(client->movedShapes.size(), 1u);
    EXPECT_EQ(client->movedShapes.at(0), moving);
    EXPECT_FALSE(still->hasState(kShapeStateMovedListed));
}

TEST_F(BroadPhaseClientTest, PairsArriveInTheSameEntryOrderWhicheverEntryIsListedFirstAndLostOnesGoNextStep) {
    client->boxBounds = true;
    BoxShape* a = boxOn(body, body, Vector3{0.0f, 0.0f, 0.0f});
    BoxShape* b = boxOn(staticActor.get(), nullptr, Vector3{0.0f, 0.0f, 0.0f});
    client->addShape(a, 1);
    client->addShape(b, 0);
    const uint32_t ea = a->element.entryId;
    const uint32_t eb = b->element.entryId;
    // The canonical order goes by the address of the two elements, lower first, and not by entry
    // id.
    void* low = std::min<void*>(&a->element, &b->element);
    void* high = std::max<void*>(&a->element, &b->element);
    // The same pair is listed in both orders. The client turns both the same way round but does
    // not merge them, so two additions arrive.
    lowLevel.created = {{ea, eb}, {eb, ea}};
    ASSERT_TRUE(client->collectPairs());
    ASSERT_EQ(sink.added.size(), 2u);
    for (const auto& pair : sink.added) {
        EXPECT_EQ(pair.first, low);
        EXPECT_EQ(pair.second, high);
    }
    // The additions are closed once for the whole collection, not once for each pair.
    EXPECT_EQ(sink.finishes, 1);
    // The recorder would list the same pairs again at the next collection if they stayed in here.
    lowLevel.created.clear();
    lowLevel.deleted = {{eb, ea}};
    ASSERT_TRUE(client->collectPairs());
    // A lost pair is only counted at collection. The sink hears of it at the next beginStep, which
    // brings the count back to 0.
    EXPECT_TRUE(sink.removed.empty());
    EXPECT_EQ(client->lostPairCount, 1u);
    client->beginStep();
    ASSERT_EQ(sink.removed.size(), 1u);
    EXPECT_EQ(sink.removed[0].first, low);
    EXPECT_EQ(client->lostPairCount, 0u);
}

TEST_F(BroadPhaseClientTest, RemovingAShapeDropsItsPairsRegistrationAndListing) {
    client->boxBounds = true;
    BoxShape* shape = boxOn(body, body, Vector3{0.0f, 0.0f, 0.0f});
    client->addShape(shape, 1);
    // Put on the pending list by hand, to show that removal takes the shape off this list as well
    // as off the moved one.
    client->pendingShapes.pushBack(shape);
    client->removeShape(shape);
    EXPECT_TRUE(lowLevel.live.empty());
    EXPECT_EQ(shape->element.proxy, nullptr);
    EXPECT_EQ(shape->element.entryId, kBroadPhaseNoEntry);
    EXPECT_EQ(client->movedShapes.size(), 0u);
    EXPECT_EQ(client->pendingShapes.size(), 0u);
    ASSERT_EQ(sink.entriesRemoved.size(), 1u);
    EXPECT_EQ(sink.entriesRemoved[0], &shape->element);
}

TEST_F(BroadPhaseClientTest, BoundsHandlesArePooledAndComeBackOnlyAfterThePendingRelease) {
    MinMaxBox box;
    // Minimum corner first, then maximum: (0, 0, 0) to (2, 4, 6) has its centre at z = 3.
    box.set(0, 0, 0, 2, 4, 6);
    BoundsHandle* plain = client->createHandle(nullptr, box, false);
    BoundsHandle* flagged = client->createHandle(nullptr, box, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged - plain, 1); // the first elements of the block come out first
    EXPECT_EQ(plain->proxy != nullptr ? static_cast<RecordingProxy*>(plain->proxy)->desc.group : 0,
              client->handleGroup);
    EXPECT_EQ(static_cast<RecordingProxy*>(flagged->proxy)->desc.group, client->flaggedHandleGroup);
    EXPECT_FLOAT_EQ(static_cast<RecordingProxy*>(plain->proxy)->desc.centre[2], 3.0f);
    box.set(10, 10, 10, 12, 12, 12);
    client->setHandleBox(plain, box);
    EXPECT_FLOAT_EQ(static_cast<RecordingProxy*>(plain->proxy)->desc.centre[0], 11.0f);
    client->releaseHandle(plain);
    // The proxy goes at once, leaving only the flagged handle's. The pool slot stays taken until
    // releasePendingHandles, so the next handle created has to come from another slot.
    EXPECT_EQ(lowLevel.live.size(), 1u);
    EXPECT_NE(client->createHandle(nullptr, box, false), plain);
    client->releasePendingHandles();
    // The slot that became free is the first to be given out again, hence the same address as
    // before.
    EXPECT_EQ(client->createHandle(nullptr, box, false), plain);
    // Forty more handles with no release in between: the pool has to go on serving them all.
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(client->createHandle(nullptr, box, false), nullptr);
    }
}

TEST_F(BroadPhaseClientTest, ThePairBufferNeverShrinksBelowAHundredAndOnlyBelowAQuarter) {
    struct Step {
        uint32_t count;
        bool allowShrink;
        uint32_t capacity;
    };
    // Each row starts from the capacity the row before left, so their order matters. Too small a
    // buffer grows to twice the count: 101 gives 202. It shrinks, if allowed, once four times the
    // count is below the capacity: against 202, 51 gives 204 and stays, while 50 gives 200 and
    // shrinks to 100. The floor is 100, so a count of 10 ends there and not at 20.
    const Step steps[] = {
        {0, true, 100},   {10, true, 100},  {100, true, 100}, {101, true, 202}, {60, true, 202},
        {51, true, 202},  {50, false, 202}, {40, false, 202}, {50, true, 100},  {1000, false, 2000},
        {499, true, 998}, {250, true, 998}, {249, true, 498}, {10, false, 498}, {10, true, 100},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(client->ensurePairBuffer(step.count, step.allowShrink));
        EXPECT_EQ(client->pairBufferCapacity(), step.capacity) << step.count << " " << step.allowShrink;
    }
}

} // namespace
} // namespace vireo::physicssdk::geometrytest

namespace vireo::physicssdk::geometrytest {
namespace {

TEST_F(BroadPhaseClientTest, APairWithATiltedPlaneGoesOnOnlyWhenTheOtherBoxReachesTheSolidSide) {
    client->boxBounds = true;
    client->pairObserver = &observer;
    // A unit normal off every axis. The box extends 0.6 * 1 + 0.8 * 2 = 2.2 along it, so with
    // distance 2 a box reaches the solid side when n.c is at most 0.2.
    const Vector3 normal{0.6f, 0.8f, 0.0f};
    const float distance = 2.0f;
    PlaneShape* plane = planeOn(staticActor.get(), normal, distance);
    ASSERT_TRUE(client->addShape(plane, 0));
    // n.c for the fourth centre is 60 - 59.2 = 0.8, a near miss; for the sixth it is -1.8 + 0.8 =
    // -1, which reaches. Four of the eight reach and four do not.
    const Vector3 centres[] = {{0.0f, 0.0f, 0.0f},      {0.0f, 50.0f, 0.0f},     {0.0f, -50.0f, 0.0f},
                               {100.0f, -74.0f, 0.0f},  {100.0f, -70.0f, 40.0f}, {-3.0f, 1.0f, 9.0f},
                               {-900.0f, 600.0f, 0.0f}, {4000.0f, 10.0f, -7.0f}};
    std::vector<BoxShape*> boxes;
    for (const Vector3& centre : centres) {
        boxes.push_back(boxOn(body, body, centre));
        ASSERT_TRUE(client->addShape(boxes.back(), 1));
        // The broad phase pairs the plane's box, which ends on no side, with every box.
        lowLevel.created.emplace_back(plane->element.entryId, boxes.back()->element.entryId);
    }
    ASSERT_TRUE(client->collectPairs());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const bool expected = boxCornerReaches(normal, distance, centres[i]);
        const auto pair = std::make_pair(std::min<void*>(&plane->element, &boxes[i]->element),
                                         std::max<void*>(&plane->element, &boxes[i]->element));
        EXPECT_EQ(std::count(sink.added.begin(), sink.added.end(), pair), expected ? 1 : 0);
        EXPECT_EQ(std::count(observer.added.begin(), observer.added.end(), pair), expected ? 1 : 0);
    }
    // Guards the loop above: at least one pair must have been held back.
    EXPECT_LT(sink.added.size(), boxes.size());
    // Pairs already handed on count as held too, because the client has to go on watching them for
    // the box leaving.
    EXPECT_EQ(client->heldPlanePairCount(), boxes.size());
}

TEST_F(BroadPhaseClientTest, AHeldPlanePairGoesOnWhenItsBoxComesDownAndGoesWhenItLeaves) {
    client->boxBounds = true;
    client->pairObserver = &observer;
    // The box extends 0.8 * 2 + 0.6 * 3 = 3.4 along this normal. At y = 40 its lowest corner is at
    // 32 - 3.4 = 28.6, clear of the solid side; at y = 1 it is at 0.8 - 3.4 = -2.6, inside it.
    PlaneShape* plane = planeOn(staticActor.get(), Vector3{0.0f, 0.8f, 0.6f}, 0.0f);
    BoxShape* box = boxOn(body, body, Vector3{0.0f, 40.0f, 0.0f});
    ASSERT_TRUE(client->addShape(plane, 0));
    ASSERT_TRUE(client->addShape(box, 1));
    const auto pair = std::make_pair(std::min<void*>(&plane->element, &box->element),
                                     std::max<void*>(&plane->element, &box->element));
    lowLevel.created = {{box->element.entryId, plane->element.entryId}};
    ASSERT_TRUE(client->collectPairs());
    EXPECT_TRUE(sink.added.empty());
    // With no new report from the broad phase, the addition that follows can only come from the
    // client's own check of its held pairs.
    lowLevel.created.clear();
    moveBoxTo(box, Vector3{0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(client->collectPairs());
    ASSERT_EQ(sink.added.size(), 1u);
    EXPECT_EQ(sink.added[0], pair);
    ASSERT_EQ(observer.added.size(), 1u);
    // Staying down hands nothing on again.
    client->beginStep();
    // The beginStep before this pushed the shape's own bounds, still at y = 40, so the proxy has
    // to be put down again before collecting.
    moveBoxTo(box, Vector3{0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(client->collectPairs());
    EXPECT_EQ(sink.added.size(), 1u);
    // Leaving: the observer at once, the pair manager at the next step.
    moveBoxTo(box, Vector3{0.0f, 40.0f, 0.0f});
    ASSERT_TRUE(client->collectPairs());
    ASSERT_EQ(observer.removed.size(), 1u);
    EXPECT_EQ(observer.removed[0], pair);
    EXPECT_TRUE(sink.removed.empty());
    client->beginStep();
    ASSERT_EQ(sink.removed.size(), 1u);
    EXPECT_EQ(sink.removed[0], pair);
    // Lost by the broad phase while held and not handed on: nothing more is removed and the pair goes.
    lowLevel.deleted = {{plane->element.entryId, box->element.entryId}};
    ASSERT_TRUE(client->collectPairs());
    client->beginStep();
    // Both counts stay at 1, from when the box left: a pair that is held but not handed on has
    // nothing to take back.
    EXPECT_EQ(sink.removed.size(), 1u);
    EXPECT_EQ(observer.removed.size(), 1u);
    EXPECT_EQ(client->heldPlanePairCount(), 0u);
}

TEST_F(BroadPhaseClientTest, APairWithAPlaneOnAnAxisGoesOnAsTheBroadPhaseGivesIt) {
    client->boxBounds = true;
    PlaneShape* plane = planeOn(staticActor.get(), Vector3{0.0f, 1.0f, 0.0f}, 0.0f);
    // At 40 above the surface the box does not reach the solid side. The pair is handed on all the
    // same and is not held, because for a normal along an axis the client leaves the decision to
    // the broad phase.
    BoxShape* box = boxOn(body, body, Vector3{0.0f, 40.0f, 0.0f});
    ASSERT_TRUE(client->addShape(plane, 0));
    ASSERT_TRUE(client->addShape(box, 1));
    lowLevel.created = {{plane->element.entryId, box->element.entryId}};
    ASSERT_TRUE(client->collectPairs());
    EXPECT_EQ(sink.added.size(), 1u);
    EXPECT_EQ(client->heldPlanePairCount(), 0u);
}

TEST_F(BroadPhaseClientTest, ReleasingAShapeTellsThePairManagerAndTheObserverAndDropsItsHeldPlanePairs) {
    client->boxBounds = true;
    client->pairObserver = &observer;
    PlaneShape* plane = planeOn(staticActor.get(), Vector3{0.6f, 0.8f, 0.0f}, 0.0f);
    // A box centred on the plane reaches 2.2 below it, so the pair is handed on at the first
    // collection and the removal meets a pair both receivers know.
    BoxShape* box = boxOn(body, body, Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(client->addShape(plane, 0));
    ASSERT_TRUE(client->addShape(box, 1));
    lowLevel.created = {{plane->element.entryId, box->element.entryId}};
    ASSERT_TRUE(client->collectPairs());
    ASSERT_EQ(sink.added.size(), 1u);
    lowLevel.created.clear();
    client->removeShape(box);
    // One removal for the box's entry stands for all its pairs; the plane's entry is not touched.
    EXPECT_EQ(sink.entriesRemoved, std::vector<void*>{&box->element});
    EXPECT_EQ(observer.entriesRemoved, std::vector<void*>{&box->element});
    EXPECT_EQ(client->heldPlanePairCount(), 0u);
    // Nothing of the released shape comes back in later steps.
    client->beginStep();
    ASSERT_TRUE(client->collectPairs());
    EXPECT_EQ(sink.added.size(), 1u);
    // No single pair removal follows at the later step, since removing the entry has already
    // covered the pair.
    EXPECT_TRUE(sink.removed.empty());
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
