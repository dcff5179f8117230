// The main visibility query over rooms joined by arches and a door: over a table of cameras and door states
// the objects it reports are exactly those a brute-force ray test through the open doorways finds visible
// (never hiding one), with one or two cells a room; the areas it reports; the visible-depth map it leaves,
// against which the guarded box test hides boxes behind walls and keeps those in front; its result codes
// (no data, bad parts, degenerate views, the same input and output depth targets, no start cell, overflowing
// lists) and the filter list; a failed query leaves no depth map; and the arena is as it was afterwards.
#include "culling/VisibilityQuery.h"
#include "culling/LightCullingQuery.h"
#include "culling/SphereQuery.h"
#include "culling/VisibilityData.h"
#include "culling/VisibilityRuntime.h"
#include "support/VisibilityDataWriter.h"
#include "support/VisibilityTestViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace vireo {

// Blocks come from loadVisibilityDataFromMemory, so they go back through releaseVisibilityData
// rather than delete. unique_ptr skips the deleter for a null pointer, so a failed load releases
// nothing.
struct VisibilityQueryBlockDeleter {
    void operator()(VisibilityData* block) const { releaseVisibilityData(block); }
};
using VisibilityQueryBlock = std::unique_ptr<VisibilityData, VisibilityQueryBlockDeleter>;

// One camera and door state. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits. The direction need not be of unit length: one case uses {1, 0,
// -0.25}.
struct VisibilityQueryCase {
    const char* name;
    float eye[3];
    float direction[3];
    bool doorOpen;
};

namespace {

// Four rooms along x of 10 units, 4 high (y) and 10 deep (z); doorways 3 high at z 4..6; the second one is
// a door (portal 0), the others arches.
VisibilityRoomsDescription visibilityQueryRooms(bool twoCells) {
    VisibilityRoomsDescription rooms;
    rooms.axis = 0;
    // Five bounds make four rooms: room i spans bounds[i] to bounds[i + 1], so room 2 is x 20 to
    // 30. In the cross arrays index 0 is the height and index 1 the depth.
    rooms.bounds = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
    rooms.crossMin[0] = 0.0f;
    rooms.crossMax[0] = 4.0f;
    rooms.crossMin[1] = 0.0f;
    rooms.crossMax[1] = 10.0f;
    rooms.twoCellsPerRoom = twoCells;
    // One doorway for each inner wall, at x 10, 20 and 30. Doorway 1, at x 20, carries door number
    // 0, and -1 marks an arch that cannot close.
    for (int i = 0; i < 3; ++i) {
        VisibilityDoorwayDescription doorway;
        doorway.openingMin[0] = 0.0f;
        doorway.openingMax[0] = 3.0f;
        doorway.openingMin[1] = 4.0f;
        doorway.openingMax[1] = 6.0f;
        doorway.door = i == 1 ? 0 : -1;
        rooms.doorways.push_back(doorway);
    }
    rooms.portalSlots = {100};
    // The order of these calls gives the objects their ids, and the tests below name those ids
    // outright, so a new object belongs at the end. The total of nine is also written into the
    // caster part test. The last argument lists the rooms an object stands in; number 7 spans x
    // 9.5 to 10.5, across the wall at x 10, and so names two.
    rooms.addObject({6.0f, 0.0f, 4.5f}, {7.0f, 1.0f, 5.5f}, {0});     // 0: room 0, ahead
    rooms.addObject({14.0f, 0.0f, 4.5f}, {15.0f, 1.0f, 5.5f}, {1});   // 1: room 1, in line with the doorways
    rooms.addObject({14.0f, 0.0f, 0.5f}, {15.0f, 1.0f, 1.5f}, {1});   // 2: room 1, by the side wall
    rooms.addObject({24.0f, 0.0f, 4.6f}, {25.0f, 1.0f, 5.4f}, {2});   // 3: room 2, in line
    rooms.addObject({24.0f, 0.0f, 8.0f}, {25.0f, 1.0f, 9.0f}, {2});   // 4: room 2, by the other side wall
    rooms.addObject({34.0f, 0.0f, 4.7f}, {35.0f, 1.0f, 5.3f}, {3});   // 5: room 3, in line
    rooms.addObject({0.5f, 0.0f, 4.0f}, {1.5f, 1.0f, 6.0f}, {0});     // 6: room 0, by the end wall
    rooms.addObject({9.5f, 0.0f, 4.5f}, {10.5f, 1.0f, 5.5f}, {0, 1}); // 7: in the first doorway
    rooms.addObject({36.0f, 0.0f, 1.0f}, {37.0f, 2.0f, 2.0f}, {3});   // 8: room 3, in a corner
    return rooms;
}

// Every eye has to lie inside the rooms, as the test takes its area from x / 10 cut to a whole
// number: x 28 gives 2.8, so area 2.
const VisibilityQueryCase kVisibilityQueryCases[] = {
    {"FromTheFirstRoomWithTheDoorOpen", {2.0f, 1.5f, 5.0f}, {1.0f, 0.0f, 0.0f}, true},
    {"FromTheFirstRoomWithTheDoorClosed", {2.0f, 1.5f, 5.0f}, {1.0f, 0.0f, 0.0f}, false},
    {"FromTheLastRoomWithTheDoorOpen", {38.0f, 1.5f, 5.0f}, {-1.0f, 0.0f, 0.0f}, true},
    {"FromTheLastRoomWithTheDoorClosed", {38.0f, 1.5f, 5.0f}, {-1.0f, 0.0f, 0.0f}, false},
    {"SidewaysInTheSecondRoom", {15.0f, 1.5f, 5.0f}, {0.0f, 0.0f, 1.0f}, true},
    {"ObliquelyThroughTheArch", {3.0f, 2.0f, 8.0f}, {1.0f, 0.0f, -0.25f}, true},
    {"FromTheThirdRoomBackwards", {28.0f, 1.0f, 5.0f}, {-1.0f, 0.0f, 0.05f}, true},
    {"FromTheThirdRoomBackwardsThroughTheClosedDoor", {28.0f, 1.0f, 5.0f}, {-1.0f, 0.0f, 0.05f}, false},
};

} // namespace

class VisibilityQueryFixture : public ::testing::Test {
protected:
    // Lays out the data, binds a runtime to it and attaches the portal mask and depth target. A
    // test calls this first, since runtime and depth are null until then. It returns void because
    // the ASSERT macros need that of the function they stand in.
    void build(bool twoCells) {
        // Kept in the fixture because reference() tests its rays against this same description.
        rooms = visibilityQueryRooms(twoCells);
        const std::vector<uint8_t> bytes = writeVisibilityData(describeVisibilityRooms(rooms));
        block.reset(loadVisibilityDataFromMemory(bytes.data(), bytes.size()));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(checkVisibilityData(block.get()), kVisibilityDataOk);
        // The runtime is created inside this vector, as the depth target is inside depthMemory, so
        // neither vector may be resized or moved while the pointers are in use.
        runtimeMemory.assign(kVisibilityRuntimeBlockBytes, 0);
        runtime = createVisibilityRuntime(runtimeMemory.data(), block.get());
        ASSERT_NE(runtime->data, nullptr) << "the layout checks out";
        // All bits set means the door starts open; tests that never call setDoor run with it open.
        portalWords = 0xFFFFFFFFu;
        BitSetView mask;
        mask.attach(&portalWords, block->portalMaskBytes(), false);
        VisibilityRuntime::setPortalMask(runtime, mask);
        depthMemory.assign(kDepthTargetBlockBytes, 0);
        depth = DepthTarget::init(depthMemory.data());
    }

    // Writes bit 0, the door's portal, in the same word the runtime was given a view of in
    // build(). The next query therefore sees the change without another setPortalMask call.
    void setDoor(bool open) {
        BitSetView mask;
        mask.attach(&portalWords, 4, false);
        mask.setBit(0, open);
    }

    // Runs the whole query as one part and hands back the ids as sets, which drops order and
    // repeats. The status is returned rather than checked, so tests of failures can use it too;
    // the sets are cleared and refilled whatever the status is.
    int32_t query(const VisibilityTestCamera& camera, std::set<int32_t>& visible,
                  std::set<int32_t>* areas = nullptr, uint32_t flags = kQueryFlagNearQuadStart) {
        int32_t visibleEntries[64];
        int32_t areaEntries[16];
        ResultList visibleList{visibleEntries, 64, 0};
        ResultList areaList{areaEntries, 16, 0};
        VisibilityResultSet results;
        VisibilityResultSet::init(&results, &visibleList, depth);
        // Despite the call's name, this list receives areas: the room test looks up the camera's
        // room number in it.
        VisibilityResultSet::setObjectList(&results, &areaList);
        alignas(16) uint8_t viewMemory[sizeof(QueryView) + 16];
        QueryView* view = QueryView::init(viewMemory);
        QueryView::setCamera(view, camera.clip, camera.eye, 0, 1);
        // The last two arguments are the part and the number of parts: part 0 of 1 is the whole
        // query.
        const int32_t status = runVisibilityQuery(runtime, flags, &results, view, 0.0f, 0.0f, nullptr, 0, 1);
        visible.clear();
        // An overflowing list counts on past its capacity, so the loop goes by minResultCount;
        // going by count could read beyond the array.
        for (int32_t i = 0; i < minResultCount(visibleList); ++i) {
            visible.insert(visibleEntries[i]);
        }
        if (areas != nullptr) {
            areas->clear();
            for (int32_t i = 0; i < minResultCount(areaList); ++i) {
                areas->insert(areaEntries[i]);
            }
        }
        return status;
    }

    // The answer the query is held against, worked out without it: each object's box is tested by
    // rays against the room description, with one door state for the one door. The index in
    // objectMin is the object's id.
    std::set<int32_t> reference(const VisibilityTestCamera& camera, bool doorOpen) const {
        std::set<int32_t> seen;
        for (size_t i = 0; i < rooms.objectMin.size(); ++i) {
            if (visibilityTestBoxSeen(rooms, {doorOpen}, camera, rooms.objectMin[i], rooms.objectMax[i])) {
                seen.insert(static_cast<int32_t>(i));
            }
        }
        return seen;
    }

    // Each id is followed by a space, so the text runs straight into the next words of a failure
    // message.
    static std::string describe(const std::set<int32_t>& s) {
        std::string text;
        for (int32_t v : s) {
            text += std::to_string(v) + " ";
        }
        return text;
    }

    VisibilityRoomsDescription rooms;
    // Owns the loaded data that the runtime is bound to.
    VisibilityQueryBlock block;
    std::vector<uint8_t> runtimeMemory;
    std::vector<uint8_t> depthMemory;
    // These two own nothing: they point into runtimeMemory and depthMemory. One test points
    // runtime at a local block instead.
    VisibilityRuntime* runtime = nullptr;
    DepthTarget* depth = nullptr;
    // The storage behind the portal mask, so it has to live as long as the runtime is queried.
    uint32_t portalWords = 0;
};

// The parameter pairs a camera case with whether each room is split into two cells, which must not
// change what is visible.
class VisibilityQueryRoomsTest : public VisibilityQueryFixture,
                                 public ::testing::WithParamInterface<std::tuple<VisibilityQueryCase, bool>> {
};

TEST_P(VisibilityQueryRoomsTest, ReportsExactlyTheObjectsARayThroughTheOpenDoorwaysReaches) {
    const VisibilityQueryCase& c = std::get<0>(GetParam());
    build(std::get<1>(GetParam()));
    setDoor(c.doorOpen);
    const VisibilityTestCamera camera = visibilityLookCamera(c.eye, c.direction, 60.0f, 0.1f, 100.0f);
    std::set<int32_t> visible, areas;
    ASSERT_EQ(query(camera, visible, &areas), kQueryOk);
    const std::set<int32_t> expected = reference(camera, c.doorOpen);
    // Hidden objects are named one by one first, as hiding something visible is the worse error.
    // The comparison of the whole sets after it also catches objects reported without being
    // visible.
    for (int32_t object : expected) {
        EXPECT_EQ(visible.count(object), 1u) << "object " << object << " is visible but was hidden";
    }
    EXPECT_EQ(visible, expected) << "reported " << describe(visible) << "expected " << describe(expected);
    // The areas reported are rooms the camera can look into: its own among them.
    EXPECT_EQ(areas.count(static_cast<int32_t>(c.eye[0] / 10.0f)), 1u);
    // A query that succeeds leaves a filled map with storage; the failure tests check for 0 and
    // null in the same two fields.
    EXPECT_EQ(depth->filled, 1);
    EXPECT_NE(depth->depth, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cameras, VisibilityQueryRoomsTest,
                         ::testing::Combine(::testing::ValuesIn(kVisibilityQueryCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<VisibilityQueryCase, bool>>& info) {
                             // With eight cameras and two cell layouts this names sixteen tests.
                             // The suffix keeps the two runs of one camera apart, since names
                             // within a suite must differ.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "TwoCells" : "OneCell");
                         });

TEST_F(VisibilityQueryFixture, TheDepthMapHidesBoxesBehindWallsAndKeepsThoseInFront) {
    build(false);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f);
    struct Box {
        float low[3], high[3];
        bool doorOpen;
        int32_t expected;
    };
    // The arch at x 10 is 8 units from the eye and reaches 1 unit to either side of it. At x 15,
    // 13 units away, the view through it therefore spans z 5 - 13/8 to 5 + 13/8, or 3.375 to
    // 6.625, and the box at z 0.5 to 1.5 falls outside.
    const Box boxes[] = {
        {{5.0f, 0.5f, 2.0f}, {6.0f, 1.5f, 3.0f}, true, 1},    // in the camera's room
        {{14.0f, 0.0f, 4.5f}, {15.0f, 1.0f, 5.5f}, true, 1},  // through the arch
        {{14.0f, 0.0f, 0.5f}, {15.0f, 1.0f, 1.5f}, true, 0},  // behind the first wall
        {{24.0f, 0.0f, 4.6f}, {25.0f, 1.0f, 5.4f}, true, 1},  // through the open door
        {{24.0f, 0.0f, 4.6f}, {25.0f, 1.0f, 5.4f}, false, 0}, // behind the closed door
        {{24.0f, 0.0f, 8.0f}, {25.0f, 1.0f, 9.0f}, true, 0},  // behind the second wall
        {{-5.0f, 0.0f, 4.0f}, {-4.0f, 1.0f, 5.0f}, true, 0},  // behind the camera
    };
    for (const Box& box : boxes) {
        // The door is set before the query because the box test reads the depth map that query
        // leaves. Each box gets a fresh query, so the same box at x 24 can be seen with the door
        // open and hidden with it closed.
        setDoor(box.doorOpen);
        std::set<int32_t> visible;
        ASSERT_EQ(query(camera, visible), kQueryOk);
        EXPECT_EQ(testVisibilityGuarded(depth, box.low, box.high, 0), box.expected)
            << box.low[0] << " " << box.low[2] << " door " << box.doorOpen;
    }
}

// The steps share one results block and one view, so each relies on the state the one before left,
// and a step that spoils a field puts it back before the next.
TEST_F(VisibilityQueryFixture, FailuresAnswerTheirCodesAndLeaveNoDepthMap) {
    build(false);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f);
    int32_t entries[64];
    ResultList list{entries, 64, 0};
    VisibilityResultSet results;
    VisibilityResultSet::init(&results, &list, depth);
    // A view that was initialised but given no camera has no usable planes, so the query turns it
    // down before anything else is wrong with the call.
    QueryView view;
    QueryView::init(&view);
    EXPECT_EQ(runVisibilityQuery(runtime, 0, &results, &view, 0.0f, 0.0f, nullptr, 0, 1),
              kQueryErrorBadArgument)
        << "a reset view";
    QueryView::setCamera(&view, camera.clip, camera.eye, 0, 1);
    // The part has to be at least 0 and below the number of parts, which itself runs from 1 to 64.
    // Part 63 of 64, just below, is the last one accepted.
    for (const auto& part : {std::pair{0, 0}, std::pair{0, 65}, std::pair{-1, 1}, std::pair{1, 1}}) {
        EXPECT_EQ(
            runVisibilityQuery(runtime, 0, &results, &view, 0.0f, 0.0f, nullptr, part.first, part.second),
            kQueryErrorBadArgument);
    }
    EXPECT_EQ(runVisibilityQuery(runtime, 0, &results, &view, 0.0f, 0.0f, nullptr, 63, 64), kQueryOk);
    // The target being written cannot also be the one read, so passing the same one twice is a bad
    // argument. The field is set back to null so that later steps fail for their own reasons.
    results.inputDepthTarget = depth;
    EXPECT_EQ(runVisibilityQuery(runtime, 0, &results, &view, 0.0f, 0.0f, nullptr, 0, 1),
              kQueryErrorBadArgument);
    results.inputDepthTarget = nullptr;

    // A camera outside the data reaches no start cell: no depth map is left behind.
    const float outside[3] = {-20.0f, 1.5f, 5.0f};
    QueryView::setCamera(&view, visibilityLookCamera(outside, direction, 60.0f, 0.1f, 100.0f).clip, outside,
                         0, 1);
    EXPECT_EQ(runVisibilityQuery(runtime, 0, &results, &view, 0.0f, 0.0f, nullptr, 0, 1),
              kQueryErrorNoStartCell);
    EXPECT_EQ(depth->filled, 0);
    EXPECT_EQ(depth->depth, nullptr);
    // This is the box that the depth map test finds hidden behind the second wall. With no map
    // left there is nothing to hide it, so the guarded test falls back to the view planes and
    // answers 1.
    const float low[3] = {24.0f, 0.0f, 8.0f}, high[3] = {25.0f, 1.0f, 9.0f};
    EXPECT_EQ(testVisibilityGuarded(depth, low, high, 0), 1) << "planes only, and the box is in view";

    // A list of capacity 2 keeps counting and the query reports the overflow.
    QueryView::setCamera(&view, camera.clip, camera.eye, 0, 1);
    // Shares its storage with the list above but admits only two entries. The camera sees more
    // than two objects, so count runs past 2, which tells a caller that results were dropped.
    ResultList small{entries, 2, 0};
    results.visibleList = &small;
    EXPECT_EQ(
        runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, &view, 0.0f, 0.0f, nullptr, 0, 1),
        kQueryErrorOutOfSpace);
    EXPECT_GT(small.count, 2);
    EXPECT_EQ(depth->depth, nullptr);

    // The view holds a proper camera by now, so the missing data is what this call is turned down
    // for.
    std::vector<uint8_t> unbound(kVisibilityRuntimeBlockBytes);
    EXPECT_EQ(runVisibilityQuery(createVisibilityRuntime(unbound.data(), nullptr), 0, &results, &view, 0.0f,
                                 0.0f, nullptr, 0, 1),
              kQueryErrorNoData);
}

// Takes nearly all of the arena before the query runs, then gives it back to show that the failure
// did no lasting harm to the runtime.
TEST_F(VisibilityQueryFixture, AScratchSpaceTooSmallForTheBitSetsIsReportedAndLeavesNoDepthMap) {
    build(false);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f);
    // Data with more objects than the free space holds bits for behaves as this runtime whose space is
    // taken but for a few bytes.
    uint8_t* const top = runtime->arena.top;
    const size_t free = static_cast<size_t>(runtime->arena.end - top);
    // Leaves at most 32 bytes: with 1000 free, 968 are taken.
    ASSERT_NE(allocateAligned16(runtime->arena, free - 32), nullptr);
    std::set<int32_t> visible;
    EXPECT_EQ(query(camera, visible), kQueryErrorOutOfSpace);
    EXPECT_TRUE(visible.empty());
    EXPECT_EQ(depth->filled, 0);
    EXPECT_EQ(depth->depth, nullptr);
    runtime->arena.top = top;
    // The same query on the same runtime now succeeds, so the failed one left no state that stands
    // in its way.
    EXPECT_EQ(query(camera, visible), kQueryOk);
    EXPECT_FALSE(visible.empty());
}

namespace {

// Counts what a query draws.
class VisibilityQueryDrawingSink : public DiagnosticsSink {
public:
    void drawLine(const float*, const float*, const float*) override { ++lines; }
    void drawBox(const float*, const float*, const float*) override { ++boxes; }
    void drawQuad(const float*, const float*, const float*, const float*, const float*) override { ++quads; }
    void reportStatistic(const char*, int32_t) override {}
    int32_t lines = 0, boxes = 0, quads = 0;
};

} // namespace

// Takes the visible set without drawing as the baseline, then turns on one drawing flag at a time
// and compares both the results and the kinds of shape drawn.
TEST_F(VisibilityQueryFixture, EachDebugDrawingFlagDrawsItsPartAndLeavesTheResultsAlone) {
    build(true);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f);
    std::set<int32_t> plain;
    ASSERT_EQ(query(camera, plain), kQueryOk);
    // The runtime is given the address of this local object, so it is detached again before the
    // test ends.
    VisibilityQueryDrawingSink sink;
    VisibilityRuntime::setDiagnosticsSink(runtime, &sink);
    struct DrawCase {
        uint32_t flag;
        // Names the counter a flag is expected to raise, so one loop can check all the flags.
        int32_t VisibilityQueryDrawingSink::*counter;
    };
    const DrawCase cases[] = {
        {kQueryFlagDrawFrustum, &VisibilityQueryDrawingSink::lines},
        {kQueryFlagDrawStartCells, &VisibilityQueryDrawingSink::boxes},
        {kQueryFlagDrawPortals, &VisibilityQueryDrawingSink::quads},
        {kQueryFlagDrawObjects, &VisibilityQueryDrawingSink::boxes},
        {kQueryFlagDrawDepthGrid, &VisibilityQueryDrawingSink::quads},
    };
    for (const DrawCase& c : cases) {
        // Assigning a fresh value clears the counters but keeps the object's address, which the
        // runtime still holds.
        sink = {};
        std::set<int32_t> visible;
        // The start flag stays on beside the drawing flag, as the baseline was taken with it;
        // otherwise a difference could come from the start and not from the drawing.
        ASSERT_EQ(query(camera, visible, nullptr, kQueryFlagNearQuadStart | c.flag), kQueryOk);
        EXPECT_EQ(visible, plain) << "flag " << c.flag;
        EXPECT_GT(sink.*c.counter, 0) << "flag " << c.flag;
        if (c.flag == kQueryFlagDrawPortals) {
            // Open portals are drawn as quads, gated ones (the door) as boxes.
            EXPECT_EQ(sink.lines, 0);
        } else {
            // The sum equals the expected counter only when the other two are zero.
            EXPECT_EQ(sink.lines + sink.boxes + sink.quads, sink.*c.counter)
                << "flag " << c.flag << " draws only its part";
        }
        if (c.flag == kQueryFlagDrawFrustum) {
            EXPECT_EQ(sink.lines, 12) << "the near and far rectangles and the four side edges";
        }
        // plain is a set, so an object drawn once for each room it stands in, as number 7 could
        // be, would break the equality.
        if (c.flag == kQueryFlagDrawObjects) {
            EXPECT_EQ(sink.boxes, static_cast<int32_t>(plain.size())) << "one box a visible object";
        }
    }
    // Without a sink the flags draw nothing and change nothing.
    VisibilityRuntime::setDiagnosticsSink(runtime, nullptr);
    std::set<int32_t> visible;
    ASSERT_EQ(query(camera, visible, nullptr,
                    kQueryFlagNearQuadStart | kQueryFlagDrawFrustum | kQueryFlagDrawStartCells |
                        kQueryFlagDrawPortals | kQueryFlagDrawObjects | kQueryFlagDrawDepthGrid),
              kQueryOk);
    EXPECT_EQ(visible, plain);
}

TEST_F(VisibilityQueryFixture, AFilterListLimitsTheReportedObjects) {
    build(false);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    const VisibilityTestCamera camera = visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f);
    int32_t entries[64];
    // Objects 3 and 7 are both in sight of this camera with the door open, so both have to come
    // back while the other visible ones are left out.
    int32_t filterEntries[2] = {3, 7};
    ResultList list{entries, 64, 0};
    ResultList filter{filterEntries, 2, 2};
    VisibilityResultSet results;
    // No depth target is given here: the query also runs without one.
    VisibilityResultSet::init(&results, &list, nullptr);
    results.filterList = &filter;
    QueryView view;
    QueryView::init(&view);
    QueryView::setCamera(&view, camera.clip, camera.eye, 0, 1);
    ASSERT_EQ(
        runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, &view, 0.0f, 0.0f, nullptr, 0, 1),
        kQueryOk);
    std::set<int32_t> seen(entries, entries + list.writtenCount());
    EXPECT_EQ(seen, (std::set<int32_t>{3, 7}));
}

TEST_F(VisibilityQueryFixture, AQueryGivesTheArenaAndTheExceptionMasksBack) {
    build(true);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    // The arena's top and the id record are noted before the query, because a query that kept
    // scratch memory or ids would use them up over many frames.
    const uint8_t* top = runtime->arena.top;
    const int32_t nextId = runtime->idRecord[1];
    // The call masks the exceptions and returns the state from before, so restoring at once makes
    // it a plain read of that state.
    const uint32_t csr = queryMaskExceptions();
    queryRestoreExceptions(csr);
    std::set<int32_t> visible;
    ASSERT_EQ(query(visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f), visible), kQueryOk);
    EXPECT_EQ(runtime->arena.top, top);
    EXPECT_EQ(runtime->idRecord[1], nextId);
    EXPECT_EQ(queryMaskExceptions(), csr);
    // The check above masked the exceptions once more; without this they would stay masked for the
    // tests that follow.
    queryRestoreExceptions(csr);
}

// The light, sphere and ray-cast queries over the same rooms, with the camera's query results kept.
class VisibilityQueryOverResults : public VisibilityQueryFixture {
protected:
    // Works like query() but keeps the lists, results and view in the fixture, because the light
    // and sphere queries read them after this returns. The lists are reset first, so it can be
    // called again within one test.
    int32_t runCamera(const float* eye, const float* direction, uint32_t flags = kQueryFlagNearQuadStart) {
        camera = visibilityLookCamera(eye, direction, 60.0f, 0.1f, 100.0f);
        visibleList = {visibleEntries, 64, 0};
        areaList = {areaEntries, 16, 0};
        VisibilityResultSet::init(&results, &visibleList, depth);
        VisibilityResultSet::setObjectList(&results, &areaList);
        QueryView::init(&view);
        QueryView::setCamera(&view, camera.clip, camera.eye, 0, 1);
        return runVisibilityQuery(runtime, flags, &results, &view, 0.0f, 0.0f, nullptr, 0, 1);
    }

    std::set<int32_t> visibleSet() const {
        return std::set<int32_t>(visibleEntries, visibleEntries + minResultCount(visibleList));
    }

    // Collects the casters for one part of the objects. It uses EXPECT and not ASSERT because it
    // returns a value.
    std::set<int32_t> casters(const void* light, int32_t part = 0, int32_t partCount = 1) {
        int32_t entries[64];
        ResultList list{entries, 64, 0};
        EXPECT_EQ(collectShadowCasterObjects(runtime, light, &list, part, partCount), kQueryOk);
        return std::set<int32_t>(entries, entries + list.writtenCount());
    }

    // Each sphere is four floats, its centre and then its radius. The test is made against
    // areaList, so runCamera has to come first. With a status pointer the code is handed back;
    // without one it has to be kQueryOk.
    std::set<int32_t> spheresKept(const std::vector<float>& spheres, const ResultList* indexList = nullptr,
                                  int32_t* status = nullptr) {
        // One entry more than there are spheres: 20 floats are 5 spheres and give 6 entries, so
        // the output never overflows.
        std::vector<int32_t> entries(spheres.size() / 4 + 1);
        ResultList output{entries.data(), static_cast<int32_t>(entries.size()), 0};
        const int32_t result =
            queryVisibilityScoped(runtime, &output, 0, spheres.data(),
                                  static_cast<int32_t>(spheres.size() / 4), &areaList, indexList);
        if (status != nullptr) {
            *status = result;
        } else {
            EXPECT_EQ(result, kQueryOk);
        }
        return std::set<int32_t>(entries.begin(), entries.begin() + output.writtenCount());
    }

    VisibilityTestCamera camera{};
    int32_t visibleEntries[64] = {};
    int32_t areaEntries[16] = {};
    ResultList visibleList{};
    ResultList areaList{};
    VisibilityResultSet results{};
    QueryView view{};
    // The light record is built in here and is used through the pointer buildVisibilityQuery
    // returns.
    alignas(16) uint8_t lightMemory[kLightCullingQueryBytes + 16] = {};
};

// The light shines straight down and the door is closed, so an object beyond x 20 drops its shadow
// on floor the camera cannot see.
TEST_F(VisibilityQueryOverResults, ShadowCastersAreTheVisibleObjectsAndThoseThrowingOntoWhatIsSeen) {
    build(false);
    setDoor(false);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_EQ(runCamera(eye, direction), kQueryOk);
    const std::set<int32_t> visible = visibleSet();
    const float down[3] = {0.0f, -1.0f, 0.0f};
    int32_t status = -100;
    void* light =
        buildVisibilityQuery(lightMemory, block.get(), &results, down, nullptr, 0, nullptr, nullptr, &status);
    ASSERT_EQ(status, kQueryOk);
    const std::set<int32_t> kept = casters(light);
    for (int32_t object : visible) {
        EXPECT_EQ(kept.count(object), 1u) << "visible object " << object << " casts";
    }
    EXPECT_EQ(kept.count(3), 0u) << "behind the closed door, over nothing the camera sees";
    EXPECT_EQ(kept.count(8), 0u) << "in the last room";
    EXPECT_EQ(kept.count(6), 0u) << "behind the camera";
    // Boxes the data does not know: one above the floor the camera sees throws its shadow into view, one
    // behind the closed door and one behind the camera do not.
    const float boxes[3][6] = {{7.5f, 3.0f, 4.5f, 8.5f, 3.5f, 5.5f},
                               {24.0f, 3.0f, 4.5f, 25.0f, 3.5f, 5.5f},
                               {-3.0f, 3.0f, 4.5f, -2.0f, 3.5f, 5.5f}};
    int32_t boxEntries[3];
    ResultList boxList{boxEntries, 3, 0};
    // Each box is six floats, its low corner and then its high one, and the list receives the
    // boxes' positions in this array: 0 is the one above the visible floor.
    ASSERT_EQ(collectShadowCasterBoxes(runtime, light, &boxList, &boxes[0][0], 3), kQueryOk);
    EXPECT_EQ(std::set<int32_t>(boxEntries, boxEntries + boxList.writtenCount()), (std::set<int32_t>{0}));

    // A record whose build failed keeps every object.
    ASSERT_EQ(
        buildVisibilityQuery(lightMemory, block.get(), nullptr, down, nullptr, 0, nullptr, nullptr, &status),
        lightMemory);
    // Without camera results the build reports an error but still returns a usable record, which
    // errs on the side of keeping casters.
    EXPECT_NE(status, kQueryOk);
    EXPECT_EQ(casters(lightMemory).size(), rooms.objectMin.size());
}

TEST_F(VisibilityQueryOverResults, CasterPartsSplitTheObjectsInRoundedRangesAndTheListsCapacityHolds) {
    build(false);
    void* light =
        buildVisibilityQuery(lightMemory, block.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    // Nine objects: unbuilt, every object is kept, so the parts show the ranges.
    struct PartCase {
        int32_t partCount, part;
        std::set<int32_t> expected;
    };
    // The expected ranges follow from dividing the nine objects by the parts, rounding up, then
    // rounding up to a multiple of 4. For 2 parts 4.5 becomes 5 and then 8, so part 1 is left with
    // object 8. For 8 parts 2 becomes 4, so part 3 and those after it are empty.
    const PartCase cases[] = {
        {3, 0, {0, 1, 2, 3}},
        {3, 1, {4, 5, 6, 7}},
        {3, 2, {8}},
        {2, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {2, 1, {8}},
        {8, 0, {0, 1, 2, 3}},
        {8, 2, {8}},
        {8, 3, {}},
        {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const PartCase& c : cases) {
        EXPECT_EQ(casters(light, c.part, c.partCount), c.expected) << c.part << " of " << c.partCount;
    }
    int32_t entries[4] = {-1, -1, -1, -1};
    ResultList list{entries, 4, 0};
    EXPECT_EQ(collectShadowCasterObjects(runtime, light, &list, 3, 3), kQueryErrorBadArgument);
    EXPECT_EQ(collectShadowCasterObjects(runtime, light, &list, -1, 3), kQueryErrorBadArgument);
    // A list of 3 is never written past; the overflow is reported.
    int32_t guarded[4] = {-1, -1, -1, -7};
    ResultList three{guarded, 3, 0};
    EXPECT_EQ(collectShadowCasterObjects(runtime, light, &three, 0, 1), kQueryErrorOutOfSpace);
    EXPECT_EQ(guarded[3], -7);
    // The count is the number of objects kept, not the number written.
    EXPECT_EQ(three.count, 9);
    const float boxes[4][6] = {
        {0, 0, 0, 1, 1, 1}, {2, 0, 0, 3, 1, 1}, {4, 0, 0, 5, 1, 1}, {6, 0, 0, 7, 1, 1}};
    guarded[3] = -7;
    // The box form answers kQueryErrorBadArgument for four boxes and room for three, where the
    // object form above counted on and reported kQueryErrorOutOfSpace.
    EXPECT_EQ(collectShadowCasterBoxes(runtime, light, &three, &boxes[0][0], 4), kQueryErrorBadArgument);
    EXPECT_EQ(guarded[3], -7);
    // A capacity equal to the number of boxes is enough. This list takes in the marker slot, so
    // the marker has to be checked before it.
    ResultList four{guarded, 4, 0};
    EXPECT_EQ(collectShadowCasterBoxes(runtime, light, &four, &boxes[0][0], 4), kQueryOk);
    EXPECT_EQ(four.count, 4);
    std::vector<uint8_t> unbound(kVisibilityRuntimeBlockBytes);
    EXPECT_EQ(
        collectShadowCasterObjects(createVisibilityRuntime(unbound.data(), nullptr), light, &list, 0, 1),
        kQueryErrorNoData);
}

TEST_F(VisibilityQueryOverResults, ASphereIsKeptWhenItReachesAVisibleAreaThroughOpenPortals) {
    build(false);
    setDoor(false);
    // From the second room looking on along x: the camera sees rooms 1 and, with the door closed, no further.
    const float eye[3] = {12.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_EQ(runCamera(eye, direction), kQueryOk);
    const std::set<int32_t> areas(areaEntries, areaEntries + minResultCount(areaList));
    // These two checks set the scene: the sphere results below mean something only if the camera's
    // areas hold room 1 and not room 2.
    ASSERT_EQ(areas.count(1), 1u);
    ASSERT_EQ(areas.count(2), 0u);
    // Sphere 1 spans x 19 to 23 and so crosses the door at x 20. Sphere 2 ends at x 24, short of
    // it, and sphere 4 at x 33, short of the arch at x 30. Sphere 3 reaches x 11, through the arch
    // at x 10.
    const std::vector<float> spheres = {
        15.0f, 1.0f, 5.0f, 1.0f, // 0: in the visible room
        21.0f, 1.5f, 5.0f, 2.0f, // 1: beyond the door, reaching it
        25.0f, 1.5f, 5.0f, 1.0f, // 2: beyond the door, reaching nothing
        8.0f,  1.5f, 5.0f, 3.0f, // 3: in the first room, reaching the arch
        35.0f, 1.5f, 5.0f, 2.0f, // 4: in the last room
    };
    EXPECT_EQ(spheresKept(spheres), (std::set<int32_t>{0, 3}));
    // The camera query is not run again, so the area list is still the one from the closed door.
    // Only the portal mask changes, and that alone brings sphere 1 in.
    setDoor(true);
    EXPECT_EQ(spheresKept(spheres), (std::set<int32_t>{0, 1, 3})) << "the open door lets the light through";

    // An index list limits the spheres looked at.
    int32_t indexEntries[3] = {1, 2, 4};
    const ResultList indexes{indexEntries, 3, 3};
    // The result holds sphere numbers and not places in the index list: sphere 1 comes back as 1,
    // though it is entry 0 there.
    EXPECT_EQ(spheresKept(spheres, &indexes), (std::set<int32_t>{1}));

    // Without the camera's areas, or without data, every sphere asked about is kept.
    int32_t outputEntries[5];
    ResultList output{outputEntries, 5, 0};
    EXPECT_EQ(queryVisibilityScoped(runtime, &output, 0, spheres.data(), 5, nullptr, nullptr),
              kQueryErrorBadArgument);
    // The output is filled even though the call answers an error, so a caller that ignores the
    // code loses no light.
    EXPECT_EQ(output.count, 5);
    std::vector<uint8_t> unbound(kVisibilityRuntimeBlockBytes);
    // spheresKept goes through this member, so it now uses the runtime without data; unbound has
    // to outlive that call.
    runtime = createVisibilityRuntime(unbound.data(), nullptr);
    int32_t status = 0;
    EXPECT_EQ(spheresKept(spheres, &indexes, &status), (std::set<int32_t>{1, 2, 4}));
    EXPECT_EQ(status, kQueryErrorNoData);
}

TEST_F(VisibilityQueryOverResults, TheGroupedPassAgreesWithOneSphereAtATime) {
    build(true);
    setDoor(false);
    const float eye[3] = {12.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_EQ(runCamera(eye, direction), kQueryOk);
    std::vector<float> spheres;
    for (int32_t i = 0; i < 33; ++i) {
        // The row runs through all four rooms while depth and radius vary: sphere 0 is at x 1, z 1
        // with radius 0.3, and sphere 32 at x 39.4, z 1 with radius 0.7.
        spheres.insert(spheres.end(),
                       {1.0f + 1.2f * static_cast<float>(i), 1.5f, 1.0f + 0.25f * static_cast<float>(i % 32),
                        0.3f + 0.1f * static_cast<float>(i % 7)});
    }
    std::set<int32_t> single;
    for (int32_t i = 0; i < 33; ++i) {
        const std::vector<float> one(spheres.begin() + i * 4, spheres.begin() + i * 4 + 4);
        // Asked about alone, a kept sphere comes back as 0, so only whether the set is empty
        // matters and i is the number to record.
        if (!spheresKept(one).empty()) {
            single.insert(i);
        }
    }
    // If all or none were kept, a pass that ignored the spheres could still agree.
    ASSERT_FALSE(single.empty());
    ASSERT_LT(single.size(), 33u);
    // The counts lie just below, at and just above 32, so the same spheres are asked about in
    // batches of different sizes and each has to keep its own answer.
    for (const int32_t count : {31, 32, 33}) {
        const std::vector<float> prefix(spheres.begin(), spheres.begin() + count * 4);
        std::set<int32_t> expected;
        for (int32_t i : single) {
            if (i < count) {
                expected.insert(i);
            }
        }
        EXPECT_EQ(spheresKept(prefix), expected) << count << " spheres";
    }
}

TEST_F(VisibilityQueryOverResults, TheAreaOfAPointIsItsRoomsAndNoneOutside) {
    build(true);
    QueryContext ctx;
    // The context is opened on the runtime and has to be closed again. The checks between are
    // EXPECT, which carry on after a failure, so close() is reached.
    ctx.open(runtime, 0);
    for (int32_t room = 0; room < 4; ++room) {
        const float inside[3] = {static_cast<float>(room) * 10.0f + 3.0f, 1.0f, 5.0f};
        EXPECT_EQ(locateArea(ctx, inside), room);
        // For room 2 the two points are at x 23 and x 28; both have to give area 2, as cells of
        // one room share its area.
        const float farSide[3] = {static_cast<float>(room) * 10.0f + 8.0f, 1.0f, 2.0f};
        EXPECT_EQ(locateArea(ctx, farSide), room) << "the room's second cell";
    }
    const float outside[3] = {-5.0f, 1.0f, 5.0f};
    EXPECT_EQ(locateArea(ctx, outside), -1);
    ctx.close();
}

TEST_F(VisibilityQueryOverResults, TheRayCastFormStopsAtClosedDoorsAndNeedsAStartCell) {
    build(false);
    const float eye[3] = {2.0f, 1.5f, 5.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    setDoor(true);
    ASSERT_EQ(runCamera(eye, direction, kQueryFlagRayCast), kQueryOk);
    const std::set<int32_t> open = visibleSet();
    EXPECT_EQ(open.count(0), 1u);
    EXPECT_EQ(open.count(1), 1u);
    setDoor(false);
    // runCamera resets the lists, so nothing found through the open door is left over in this set.
    ASSERT_EQ(runCamera(eye, direction, kQueryFlagRayCast), kQueryOk);
    const std::set<int32_t> closed = visibleSet();
    EXPECT_EQ(closed.count(0), 1u);
    for (int32_t hidden : {3, 4, 5, 8}) {
        EXPECT_EQ(closed.count(hidden), 0u) << hidden << " is behind the closed door";
    }
    // Never more than the main query finds.
    ASSERT_EQ(runCamera(eye, direction), kQueryOk);
    // Taken with the door still closed, as the two forms can be compared only under the same door
    // state. The ray-cast form may find fewer objects, so the check runs one way only.
    const std::set<int32_t> main = visibleSet();
    for (int32_t object : closed) {
        EXPECT_EQ(main.count(object), 1u) << object;
    }
    const float outside[3] = {-20.0f, 1.5f, 5.0f};
    EXPECT_EQ(runCamera(outside, direction, kQueryFlagRayCast), kQueryErrorNoStartCell);
}

} // namespace vireo
