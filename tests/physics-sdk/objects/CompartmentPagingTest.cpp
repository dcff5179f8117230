// The paging grid of actor compartments and the wait set of the compartments' join. The grid: cells of a
// coordinate (an exact negative multiple of the edge falls into the cell below, huge and NaN coordinates
// clamped), cell boxes, the reciprocal scale, the bucket of a cell against the test's own rendering of the
// word hash, events in bucket order; an actor in one cell adds it once, a move into the neighbouring cell
// adds the new cell and removes the old one in one update, through a stepped scene to the mirror target in
// order; empty bounds mark nothing; a plane, a box too large to page and a not-finite box mark nothing and
// are reported once (code 206), the grid's cell limit holds. The wait set: manual waits on three entries
// answer three owners and then all are done, automatic waits remove entries, refused additions, a wait
// on events set by other threads.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/CompartmentPagingGrid.h"
#include "physics-sdk/objects/CompartmentWaitSet.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Sixty steps a second; a ball at 240 m/s moves exactly one 4 m cell edge per step, which the jump
// test relies on.
constexpr float kPagingTestStep = 1.0f / 60.0f;

// Bob Jenkins' lookup2 word hash of three words with initial value 0, as the test renders it.
uint32_t pagingTestHash(uint32_t x, uint32_t y, uint32_t z) {
    uint32_t a = 0x9e3779b9u;
    uint32_t b = 0x9e3779b9u;
    uint32_t c = 0;
    // Three rounds of subtract, subtract, shift and xor over a, b and c. The arithmetic is on
    // unsigned 32-bit words, so the subtractions wrap by definition, and the order of the lines is
    // part of the hash: swapping two of them gives other buckets.
    const auto mix = [&]() {
        a -= b;
        a -= c;
        a ^= (c >> 13);
        b -= c;
        b -= a;
        b ^= (a << 8);
        c -= a;
        c -= b;
        c ^= (b >> 13);
        a -= b;
        a -= c;
        a ^= (c >> 12);
        b -= c;
        b -= a;
        b ^= (a << 16);
        c -= a;
        c -= b;
        c ^= (b >> 5);
        a -= b;
        a -= c;
        a ^= (c >> 3);
        b -= c;
        b -= a;
        b ^= (a << 10);
        c -= a;
        c -= b;
        c ^= (b >> 15);
    };
    // The coordinates go in before the first mix, so that each of them reaches all three words.
    a += x;
    b += y;
    c += z;
    mix();
    c += 3; // the length in words; nothing is left over
    mix();
    // The full 32-bit value is returned; callers mask it down to the bucket bits themselves.
    return c;
}

// One callback as it came in. The box is a copy, so it stays readable after the call that
// delivered it has returned.
struct PagingTestEvent {
    bool added;
    MinMaxBox box;
};

// Keeps adds and removals in a single list, because the tests check the order between the two
// kinds and not just their number.
class RecordingPagingListener final : public PagingListener {
public:
    void cellAdded(PagingGrid*, const MinMaxBox& box, uint32_t userWord) override {
        // Cells marked through markBox carry no user word, so the grid has to hand on zero.
        EXPECT_EQ(userWord, 0u);
        events.push_back({true, box});
    }
    void cellRemoved(PagingGrid*, const MinMaxBox& box) override { events.push_back({false, box}); }
    std::vector<PagingTestEvent> events;
};

// Stands at the far end of the scene's join. Both addCellNow and addCell are recorded as an add,
// so the tests hold whichever way a cell is delivered, while addCellStage2 records nothing and an
// add made in two stages is not counted twice.
class RecordingPagingTarget final : public CompartmentPagingTarget {
public:
    uintptr_t addCellNow(PagingGrid*, const MinMaxBox& box, uint32_t) override {
        events.push_back({true, box});
        return 0;
    }
    void addCellStage2(PagingGrid*, const MinMaxBox&, uint32_t) override {}
    void addCell(PagingGrid*, const MinMaxBox& box, uint32_t) override { events.push_back({true, box}); }
    void removeCell(PagingGrid*, const MinMaxBox& box) override { events.push_back({false, box}); }
    std::vector<PagingTestEvent> events;
};

MinMaxBox pagingTestBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    MinMaxBox box;
    return box.set(x0, y0, z0, x1, y1, z1);
}

// Compares exactly, without a tolerance. That works because the expected cell corners are small
// multiples of edges such as 1, 2.5 and 4, which a float holds exactly; a box with a NaN in it
// equals nothing, not even itself.
bool pagingTestSameBox(const MinMaxBox& a, const MinMaxBox& b) {
    return a.minimum.x == b.minimum.x && a.minimum.y == b.minimum.y && a.minimum.z == b.minimum.z &&
           a.maximum.x == b.maximum.x && a.maximum.y == b.maximum.y && a.maximum.z == b.maximum.z;
}

// Adds nothing to the fixture but gives these tests a suite name of their own and a base for the
// scene tests below.
class CompartmentPagingTest : public SdkSceneFixture {};

// ---- the grid alone ----

TEST_F(CompartmentPagingTest, CoordinatesFallIntoTheirCellsWithNegativeEdgesGoingBelow) {
    struct Case {
        float edge;
        float coordinate;
        int32_t cell;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Below zero the expected cell is the truncated quotient minus one: -2 / 4 truncates to 0 and
    // gives -1, while -4 / 4 is -1 and gives -2, not -1. The huge values end at 2^30 above and at
    // -2^30 - 1 below, which fits a clamp to 2^30 either way followed by the same minus one. NaN
    // lands at the low end.
    const Case cases[] = {{4.0f, 0.0f, 0},           {4.0f, 3.99f, 0},
                          {4.0f, 4.0f, 1},           {4.0f, -4.0f, -2},
                          {4.0f, -2.0f, -1},         {4.0f, -8.0f, -3},
                          {0.5f, -0.5f, -2},         {0.5f, 1.25f, 2},
                          {3.0f, 1e30f, 1073741824}, {3.0f, -1e30f, -1073741825},
                          {3.0f, nan, -1073741825}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinate);
        PagingGrid grid(nullptr, nullptr, c.edge, 4);
        EXPECT_EQ(grid.cellOf(c.coordinate), c.cell);
        // Exact equality is meant: the grid must hold the result of this one float division.
        EXPECT_EQ(grid.getInverseCellSize(), 1.0f / c.edge);
        EXPECT_EQ(grid.getScale(), 1.0f);
    }
    PagingGrid grid(nullptr, nullptr, 2.5f, 4);
    // Cell n spans n * edge to (n + 1) * edge on each axis: -2 * 2.5 = -5 up to -2.5, and 3 * 2.5
    // = 7.5 up to 10.
    EXPECT_TRUE(
        pagingTestSameBox(grid.cellBox(-2, 0, 3), pagingTestBox(-5.0f, 0.0f, 7.5f, -2.5f, 2.5f, 10.0f)));
}

TEST_F(CompartmentPagingTest, ACellsBucketIsTheLookupTwoHashOfItsCoordinates) {
    // Negative coordinates matter here, since they enter the hash as wrapped unsigned words. The
    // last row uses the lowest cell that a clamped coordinate gives.
    const int32_t cells[][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 2, -3}, {100, -7, 42}, {-1073741825, 5, 9}};
    for (const uint32_t bits : {1u, 4u, 8u, 12u}) {
        PagingGrid grid(nullptr, nullptr, 1.0f, bits);
        ASSERT_TRUE(grid.isUsable());
        for (const auto& cell : cells) {
            // The low bits of the hash pick the bucket: 4 bits give 16 buckets and the mask 15.
            const uint32_t expected =
                pagingTestHash(static_cast<uint32_t>(cell[0]), static_cast<uint32_t>(cell[1]),
                               static_cast<uint32_t>(cell[2])) &
                ((1u << bits) - 1u);
            EXPECT_EQ(grid.bucketOf(cell[0], cell[1], cell[2]), expected) << bits;
        }
    }
}

TEST_F(CompartmentPagingTest, AnUpdateReportsNewCellsOnceInBucketOrderAndFreedCellsAfterwards) {
    RecordingPagingListener listener;
    // Six bits make 64 buckets, which is why the hashes below are masked with 63.
    PagingGrid grid(nullptr, &listener, 1.0f, 6);
    // Eight cells: x and y 0..1, z 0..1.
    ASSERT_TRUE(grid.markBox(pagingTestBox(0.2f, 0.2f, 0.2f, 1.5f, 1.5f, 1.5f)));
    grid.reportChanges();
    ASSERT_EQ(listener.events.size(), 8u);
    std::vector<uint32_t> buckets;
    for (const PagingTestEvent& event : listener.events) {
        EXPECT_TRUE(event.added);
        // A cell's minimum lies right on a cell border. Half an edge further is the middle of the
        // cell, so cellOf gives back the index without depending on how borders are treated.
        const auto x = static_cast<uint32_t>(grid.cellOf(event.box.minimum.x + 0.5f));
        const auto y = static_cast<uint32_t>(grid.cellOf(event.box.minimum.y + 0.5f));
        const auto z = static_cast<uint32_t>(grid.cellOf(event.box.minimum.z + 0.5f));
        buckets.push_back(pagingTestHash(x, y, z) & 63u);
    }
    // Equal neighbours pass as sorted, so two of the eight cells may share a bucket.
    EXPECT_TRUE(std::is_sorted(buckets.begin(), buckets.end()));
    EXPECT_EQ(grid.getNodeCount(), 8u);
    // The same cells again: nothing new.
    listener.events.clear();
    // Marks last for one update only. A cell that is to stay has to be marked again before each
    // reportChanges, otherwise that call frees it.
    ASSERT_TRUE(grid.markBox(pagingTestBox(0.2f, 0.2f, 0.2f, 1.5f, 1.5f, 1.5f)));
    grid.reportChanges();
    EXPECT_TRUE(listener.events.empty());
    // Nothing marked: all eight go.
    grid.reportChanges();
    EXPECT_EQ(listener.events.size(), 8u);
    for (const PagingTestEvent& event : listener.events) {
        EXPECT_FALSE(event.added);
    }
    EXPECT_EQ(grid.getNodeCount(), 0u);
}

TEST_F(CompartmentPagingTest, EmptyUnboundedAndNotFiniteBoundsMarkNothingAndAreReportedOnce) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        MinMaxBox box;
        bool marked; // markBox answers true
        bool warned; // one code-206 report
    };
    // Empty bounds answer true, because having nothing to mark is no failure. With an edge of 1,
    // 65536.5 reaches cells 0 to 65536, which is 65537 cells, while 1023.5 by 63.5 by 0.5 covers
    // 1024 * 64 * 1 = 65536 and just fits.
    const Case cases[] = {
        {"empty", MinMaxBox().clearToEmpty(), true, false},
        {"all NaN (empty)", pagingTestBox(nan, nan, nan, nan, nan, nan), true, false},
        {"a plane's bounds", pagingTestBox(-1e30f, -1e30f, -1e30f, 1e30f, 0.0f, 1e30f), false, true},
        {"infinite", pagingTestBox(-inf, 0.0f, 0.0f, inf, 1.0f, 1.0f), false, true},
        {"a NaN maximum", pagingTestBox(0.0f, 0.0f, 0.0f, nan, 1.0f, 1.0f), false, true},
        {"one more cell than the limit", pagingTestBox(0.0f, 0.0f, 0.0f, 65536.5f, 0.5f, 0.5f), false, true},
        {"the limit itself", pagingTestBox(0.0f, 0.0f, 0.0f, 1023.5f, 63.5f, 0.5f), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPagingListener listener;
        // Each case gets a new grid and expects a report of its own, so the memory of having
        // warned belongs to the grid and is not shared between grids.
        PagingGrid grid(nullptr, &listener, 1.0f, 10);
        const size_t reports = reportCount();
        for (int update = 0; update < 3; ++update) {
            // A refused box is refused on each update; only the report is held back after the
            // first time.
            EXPECT_EQ(grid.markBox(c.box), c.marked);
            grid.reportChanges();
        }
        EXPECT_EQ(reportCount(), reports + (c.warned ? 1 : 0)) << "once, however often it comes";
        if (c.warned) {
            EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
            // Refusal is all or nothing: no part of the box may be left behind as cells.
            EXPECT_EQ(grid.getNodeCount(), 0u);
            EXPECT_TRUE(listener.events.empty());
        }
    }
    // Cells one by one up to the limit: the one past it is refused, reported once.
    PagingGrid grid(nullptr, nullptr, 1.0f, 12);
    // No reportChanges runs in between, so the cells pile up until the grid is full.
    for (uint32_t i = 0; i < kPagingMaxNodes; ++i) {
        ASSERT_TRUE(grid.markCell(static_cast<int32_t>(i), 0, 0));
    }
    const size_t reports = reportCount();
    // Two different cells are refused, yet only the first refusal is reported.
    EXPECT_FALSE(grid.markCell(-1, 0, 0));
    EXPECT_FALSE(grid.markCell(-2, 0, 0));
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_TRUE(grid.markCell(5, 0, 0)) << "a cell it holds is still marked";
    EXPECT_EQ(grid.getNodeCount(), kPagingMaxNodes);
}

// ---- through a stepped scene ----

class CompartmentPagingSceneTest : public CompartmentPagingTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up before a scene is created from it.
        CompartmentPagingTest::SetUp();
        SceneDescriptor descriptor;
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        CompartmentDescriptor compartmentDescriptor;
        // With this edge the cell at the origin spans 0 to 4 on each axis, as the expected boxes
        // below assume.
        compartmentDescriptor.pagingCellSize = 4.0f;
        // One bucket: the chain order (newest first) is the report order.
        compartmentDescriptor.pagingBucketBits = 0;
        compartment = scene->createCompartment(compartmentDescriptor);
        ASSERT_NE(compartment, nullptr);
        // Set before the first step, so that the target sees the very first cell.
        scene->getExtension().compartments().setPagingTarget(&target);
    }
    // The actor descriptor only points to the shape and body descriptors, so all three are locals
    // that live until createActor returns.
    PhysicsActor* addBall(const Vector3& position, float radius) {
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        BodyDescriptor body;
        // A countdown this long keeps the ball awake for the few steps a test takes.
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        actor.compartment = compartment;
        return scene->createActor(actor);
    }

    SdkScene* scene = nullptr;
    SceneCompartment* compartment = nullptr;
    RecordingPagingTarget target;
};

TEST_F(CompartmentPagingSceneTest, ABallInOneCellAddsItOnceAndAJumpAddsTheNewCellAndRemovesTheOld) {
    // The ball's bounds run from 0.5 to 1.5 on each axis, well inside the cell from 0 to 4, so
    // exactly one cell is touched.
    PhysicsActor* ball = addBall(Vector3{1.0f, 1.0f, 1.0f}, 0.5f);
    ASSERT_NE(ball, nullptr);
    stepScene(scene, kPagingTestStep);
    ASSERT_EQ(target.events.size(), 1u);
    EXPECT_TRUE(target.events[0].added);
    EXPECT_TRUE(pagingTestSameBox(target.events[0].box, pagingTestBox(0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f)));
    target.events.clear();
    stepScene(scene, kPagingTestStep);
    EXPECT_TRUE(target.events.empty()) << "nothing while it stays";
    // 240 m/s for 1/60 s: four metres in one step, from x = 1 to x = 5.
    ball->setLinearVelocity(Vector3{240.0f, 0.0f, 0.0f});
    stepScene(scene, kPagingTestStep);
    // After the jump the bounds in x are about 4.5 to 5.5, wholly inside the next cell. The new
    // cell heads the single chain, so its add comes before the removal of the old one.
    ASSERT_EQ(target.events.size(), 2u);
    EXPECT_TRUE(target.events[0].added);
    EXPECT_TRUE(pagingTestSameBox(target.events[0].box, pagingTestBox(4.0f, 0.0f, 0.0f, 8.0f, 4.0f, 4.0f)));
    EXPECT_FALSE(target.events[1].added);
    EXPECT_TRUE(pagingTestSameBox(target.events[1].box, pagingTestBox(0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f)));
    EXPECT_EQ(compartment->getStepper()->getPagingEventCount(), 0u) << "the join flushed the queue";
}

TEST_F(CompartmentPagingSceneTest, APlaneInTheCompartmentIsNotPagedAndIsReportedOnce) {
    PlaneShapeDescriptor plane;
    ActorDescriptor ground;
    ground.shapes.pushBack(&plane);
    ground.compartment = compartment;
    ASSERT_NE(scene->createActor(ground), nullptr);
    ASSERT_NE(addBall(Vector3{1.0f, 1.0f, 1.0f}, 0.5f), nullptr);
    // Counted after both actors exist, so only reports made while stepping enter the difference.
    const size_t reports = reportCount();
    for (int i = 0; i < 5; ++i) {
        stepScene(scene, kPagingTestStep);
    }
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
    // The ball's cell alone.
    EXPECT_EQ(compartment->getStepper()->getPagingGrid()->getNodeCount(), 1u);
    // One add in five steps: the refused plane must neither stop the ball's cell from being marked
    // nor make it come and go.
    ASSERT_EQ(target.events.size(), 1u);
    EXPECT_TRUE(target.events[0].added);
}

// ---- the wait set ----

TEST_F(CompartmentPagingTest, ManualWaitsAnswerEveryOwnerOnceAndThenAllAreDone) {
    // The events and the wait set share this signal, so that setting any one event can wake a wait
    // on the whole set. It is declared first and therefore outlives them.
    CompartmentSignal signal;
    CompartmentEvent events[3] = {CompartmentEvent(&signal), CompartmentEvent(&signal),
                                  CompartmentEvent(&signal)};
    int owners[3] = {};
    WaitSet waits(signal, true);
    EXPECT_TRUE(waits.isAllDone()) << "empty";
    // A time limit of 0 only polls. Null comes back both for a set with nothing left and for one
    // where no event is set, so isAllDone is needed to tell the two apart.
    EXPECT_EQ(waits.waitAny(0), nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waits.add(&events[i], &owners[i]));
    }
    EXPECT_FALSE(waits.add(&events[0], &owners[2])) << "an event twice";
    EXPECT_FALSE(waits.add(&events[2], &owners[0])) << "an owner twice";
    // A null owner could not be told from waitAny's answer for nothing found.
    EXPECT_FALSE(waits.add(&events[1], nullptr));
    EXPECT_FALSE(waits.isAllDone());
    EXPECT_EQ(waits.waitAny(0), nullptr) << "none set";
    std::vector<void*> answered;
    // The events are set in another order than they were added, so the answer has to follow the
    // event and not the position. Each is set before the wait, which therefore cannot block.
    for (const int order : {1, 2, 0}) {
        events[order].set();
        void* owner = waits.waitAny(kWaitForever);
        EXPECT_EQ(owner, &owners[order]);
        answered.push_back(owner);
        EXPECT_FALSE(events[order].isSet()) << "the wait resets what it answers";
    }
    std::sort(answered.begin(), answered.end());
    // unique only finds equal neighbours, hence the sort before it.
    EXPECT_EQ(std::unique(answered.begin(), answered.end()), answered.end());
    EXPECT_TRUE(waits.isAllDone());
    // A manual wait retires entries and counts them; all three retired is what makes the set done.
    EXPECT_EQ(waits.retired(), 3u);
    EXPECT_EQ(waits.waitAny(0), nullptr);
}

TEST_F(CompartmentPagingTest, AutomaticWaitsRemoveTheirEntriesAndTheSetHoldsSixtyFour) {
    CompartmentSignal signal;
    // One event and one owner more than the set holds, for the addition that must be refused.
    std::vector<CompartmentEvent> events(kWaitSetCapacity + 1);
    std::vector<int> owners(kWaitSetCapacity + 1);
    WaitSet waits(signal, false);
    for (uint32_t i = 0; i < kWaitSetCapacity; ++i) {
        ASSERT_TRUE(waits.add(&events[i], &owners[i]));
    }
    EXPECT_FALSE(waits.add(&events[kWaitSetCapacity], &owners[kWaitSetCapacity])) << "the 65th";
    events[5].set();
    EXPECT_EQ(waits.waitAny(0), &owners[5]);
    // The answered entry is gone from the set, 63 of 64 remain. That is why the event may stay set
    // without its owner being answered a second time.
    EXPECT_EQ(waits.count(), kWaitSetCapacity - 1);
    EXPECT_TRUE(events[5].isSet()) << "an automatic wait does not reset";
    EXPECT_FALSE(waits.isAllDone());
}

TEST_F(CompartmentPagingTest, AWaitEndsWhenOtherThreadsSetTheirEvents) {
    CompartmentSignal signal;
    CompartmentEvent events[3] = {CompartmentEvent(&signal), CompartmentEvent(&signal),
                                  CompartmentEvent(&signal)};
    int owners[3] = {};
    WaitSet waits(signal, true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waits.add(&events[i], &owners[i]));
    }
    // The starting gate for the threads. One set has to let all three through, so waiting on it
    // must not use it up; a thread that arrives after the set passes straight on.
    CompartmentEvent go;
    std::vector<std::thread> setters;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        // Everything else is captured by reference, so the threads are joined before those locals
        // go.
        setters.emplace_back([&, i]() {
            go.wait(kWaitForever);
            events[i].set();
        });
    }
    go.set();
    uint32_t seen = 0;
    // Events may be set in any order or several at once, but each wait answers one owner, so it
    // takes three rounds in every case.
    while (!waits.isAllDone()) {
        ASSERT_NE(waits.waitAny(kWaitForever), nullptr);
        ++seen;
    }
    for (std::thread& setter : setters) {
        setter.join();
    }
    EXPECT_EQ(seen, 3u);
}

} // namespace

} // namespace vireo::physicssdk
