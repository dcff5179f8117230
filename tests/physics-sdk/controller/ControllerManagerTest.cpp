// The character controller manager: creation refuses a null allocator without forgetting the one it
// remembered; controllers are created by kind (invalid descriptors and unknown kinds refused), listed with
// the list's power-of-two growth, released in and out of the list, purged with the manager, and all memory
// comes back; the debug render buffer grows its lines to 2n + 2 and reports its counts; oriented boxes
// draw their twelve edges (against edges the test finds itself) and three axis lines; min-max and
// double boxes convert; swept bounds of box and capsule volumes; the capsule's climbing mode and bounds.
#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/controller/Controller.h"
#include "support/ControllerTestScene.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <new>
#include <set>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A descriptor that passes its own test but names a kind no controller has.
class UnknownKindDescriptor final : public ControllerDescriptor {
public:
    // Kind 7 is neither kControllerKindBox nor kControllerKindCapsule; the creation test below
    // relies on that.
    UnknownKindDescriptor() : ControllerDescriptor(7) {}
    // Answering true gets the descriptor past the validity test, so a refusal by createController
    // has to come from the kind itself.
    bool isValid() const override { return true; }
};

// GoogleTest builds a fresh fixture for each test, so request logs, released-actor counts and
// controller lists start from the same state and tests may compare absolute numbers.
class ControllerManagerTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests use
    // world.manager without checking it first.
    void SetUp() override { ASSERT_TRUE(world.start()); }
    void TearDown() override { EXPECT_TRUE(world.stop()); }

    // The reallocation sizes the allocator saw, in order.
    std::vector<size_t> reallocationSizes() const {
        std::vector<size_t> out;
        for (const auto& request : world.allocator.requests()) {
            // Reallocations are told apart in the log by tag -1; requests with another tag, such
            // as the controller objects themselves, are left out.
            if (request.tag == -1) {
                out.push_back(request.size);
            }
        }
        return out;
    }

    ControllerTestWorld world;
};

TEST_F(ControllerManagerTest, ANullAllocatorGivesNoManagerAndKeepsTheRememberedOne) {
    // Checked first because the last expectation proves nothing unless the world's allocator was
    // already the remembered one.
    EXPECT_EQ(rememberedControllerAllocator(), &world.allocator);
    EXPECT_EQ(createControllerManager(nullptr), nullptr);
    EXPECT_EQ(rememberedControllerAllocator(), &world.allocator);
}

TEST_F(ControllerManagerTest, ControllersAreCreatedByKindAndRefusedForBadDescriptorsOrUnknownKinds) {
    CapsuleController* capsule = world.addCapsule({0, 0, 0}, 0.5f, 1.0f);
    BoxController* box = world.addBox({3, 0, 0}, {0.5f, 1.0f, 0.5f});
    ASSERT_NE(capsule, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(capsule->getKind(), kControllerKindCapsule);
    EXPECT_EQ(box->getKind(), kControllerKindBox);
    EXPECT_EQ(capsule->manager, world.manager);
    ASSERT_EQ(world.manager->controllerCount(), 2u);
    EXPECT_EQ(world.manager->controllerAt(0), capsule);
    EXPECT_EQ(world.manager->controllerAt(1), box);

    // The default capsule descriptor is accepted elsewhere in these tests, so the zero radius
    // alone accounts for the refusal.
    CapsuleControllerDescriptor noRadius;
    noRadius.radius = 0.0f;
    EXPECT_EQ(world.manager->createController(noRadius, &world.scene), nullptr);
    BoxControllerDescriptor badAxis;
    // Axes are numbered 0 to 2, so 3 is the first value out of range.
    badAxis.upAxis = 3;
    EXPECT_EQ(world.manager->createController(badAxis, &world.scene), nullptr);
    EXPECT_EQ(world.manager->createController(UnknownKindDescriptor(), &world.scene), nullptr);
    // A refused request must leave no entry behind: the count is still that of the two controllers
    // made above.
    EXPECT_EQ(world.manager->controllerCount(), 2u);
}

TEST_F(ControllerManagerTest, TheListGrowsToTheSmallestPowerOfTwoAboveCapacityPlusOne) {
    // Drops what starting the world logged, so that just the growth caused by the loop is
    // compared.
    world.allocator.clearRequests();
    std::vector<size_t> expected;
    uint32_t capacity = 0;
    for (uint32_t i = 0; i < 9; ++i) {
        if (i == capacity) {
            // Works out the growth independently of the list. From capacity 0, next goes 1, 2 and
            // stops because 2 > 1; from 2 it stops at 4 > 3, from 4 at 8 > 5, from 8 at 16 > 9.
            // Growth therefore falls on i = 0, 2, 4 and 8, and nine controllers are the fewest
            // that show all four steps.
            uint32_t next = 1;
            while (next <= capacity + 1) {
                next *= 2;
            }
            capacity = next;
            expected.push_back(capacity * sizeof(ControllerCore*));
        }
        ASSERT_NE(world.addCapsule({double(i) * 3.0, 0, 0}, 0.5f, 1.0f), nullptr);
    }
    EXPECT_EQ(reallocationSizes(), expected); // 2, 4, 8 and 16 entries
    EXPECT_EQ(world.manager->controllerCount(), 9u);
}

TEST_F(ControllerManagerTest, ReleasingMovesTheLastEntryIntoThePlaceAndFreesTheController) {
    Controller* a = world.addCapsule({0, 0, 0}, 0.5f, 1.0f);
    Controller* b = world.addBox({3, 0, 0}, {0.5f, 0.5f, 0.5f});
    Controller* c = world.addCapsule({6, 0, 0}, 0.5f, 1.0f);
    // Taken after the list has grown for all three controllers, so the later difference of one
    // block is the released controller alone.
    const size_t before = world.allocator.liveBlocks();
    world.manager->releaseController(a);
    EXPECT_EQ(world.manager->controllerCount(), 2u);
    // The list a, b, c becomes c, b: the last entry fills the gap and b keeps its index. Order is
    // not preserved, so an index held across a release may name another controller.
    EXPECT_EQ(world.manager->controllerAt(0), c);
    EXPECT_EQ(world.manager->controllerAt(1), b);
    EXPECT_EQ(world.allocator.liveBlocks(), before - 1);
    EXPECT_EQ(world.scene.releasedActors, 1u);
}

TEST_F(ControllerManagerTest, AControllerThatIsNotListedIsStillDestroyedAndFreed) {
    CapsuleControllerDescriptor descriptor;
    // The block comes from the world's allocator because releaseController hands it back there;
    // building the object in place bypasses createController, so the manager's list never learns
    // of it.
    void* memory = world.allocator.allocate(sizeof(CapsuleController), kControllerTagObject);
    auto* stray = new (memory) CapsuleController(descriptor, &world.scene);
    // Makes the released-actor count below meaningful: there has to be an actor for the release to
    // give back.
    ASSERT_NE(stray->getActor(), nullptr);
    const size_t before = world.allocator.liveBlocks();
    world.manager->releaseController(stray);
    EXPECT_EQ(world.allocator.liveBlocks(), before - 1);
    EXPECT_EQ(world.scene.releasedActors, 1u);
    EXPECT_EQ(world.manager->controllerCount(), 0u);
}

TEST_F(ControllerManagerTest, ReleasingTheManagerPurgesEveryControllerAndReturnsAllMemory) {
    // The baseline is taken while the world's own manager is alive, so it covers that manager's
    // memory and the second manager must return exactly what it added.
    const size_t before = world.allocator.liveBlocks();
    ControllerManager* manager = createControllerManager(&world.allocator);
    ASSERT_NE(manager, nullptr);
    for (int i = 0; i < 5; ++i) {
        CapsuleControllerDescriptor descriptor;
        descriptor.position = {double(i) * 2.0, 0.0, 0.0};
        ASSERT_NE(manager->createController(descriptor, &world.scene), nullptr);
    }
    ControllerDebugRenderData data;
    ASSERT_TRUE(manager->debugRenderData(data));
    // Adding a line makes the debug buffer allocate its line array, so the final block count also
    // covers that memory.
    manager->debugRender()->addLine({0, 0, 0}, {1, 1, 1}, 5);
    releaseControllerManager(manager);
    EXPECT_EQ(world.scene.releasedActors, 5u);
    EXPECT_TRUE(world.scene.actors.empty());
    EXPECT_EQ(world.allocator.liveBlocks(), before);
}

TEST_F(ControllerManagerTest, ThreeLinesAllocateRoomForTwoThenSixAndAreReportedAsThree) {
    ControllerDebugRenderData data;
    // Asked for before the log is cleared, so anything this call allocates stays out of the sizes
    // checked below.
    ASSERT_TRUE(world.manager->debugRenderData(data));
    EXPECT_EQ(data.lineCount, 0u);
    world.allocator.clearRequests();
    for (int i = 0; i < 3; ++i) {
        world.manager->debugRender()->addLine({float(i), 0, 0}, {0, float(i), 0}, 0x10u + i);
    }
    std::vector<size_t> lineArrays;
    for (const auto& request : world.allocator.requests()) {
        EXPECT_EQ(request.tag, 289);
        lineArrays.push_back(request.size);
    }
    // Capacity n grows to 2n + 2: 0 gives 2, and the third line finds 2 full and gives 6. A line
    // takes 28 bytes, two vectors of three floats and a 32-bit colour.
    EXPECT_EQ(lineArrays, (std::vector<size_t>{2 * 28, 6 * 28}));
    ASSERT_TRUE(world.manager->debugRenderData(data));
    EXPECT_EQ(data.pointCount, 0u);
    EXPECT_EQ(data.lineCount, 3u);
    EXPECT_EQ(data.triangleCount, 0u);
    EXPECT_EQ(data.lines[2].start.x, 2.0f);
    EXPECT_EQ(data.lines[2].end.y, 2.0f);
    EXPECT_EQ(data.lines[2].colour, 0x12u);
    // The count is reported as zero only after data is fetched again; the test refreshes its copy
    // after each change for that reason.
    world.manager->clearDebugRender();
    ASSERT_TRUE(world.manager->debugRenderData(data));
    EXPECT_EQ(data.lineCount, 0u);
}

// Corners as the test's own c +- e0 a0 +- e1 a1 +- e2 a2; two corners share an edge when their signs differ
// on exactly one axis.
TEST_F(ControllerManagerTest, AnOrientedBoxDrawsItsTwelveEdgesAndItsThreeUnitAxes) {
    OrientedBox box;
    box.centre.set(1.0f, -2.0f, 0.5f);
    // Three different half extents and a rotation about no single coordinate axis make a swapped
    // or mirrored axis show up as a corner that matches nothing.
    box.extents.set(0.5f, 1.5f, 2.0f);
    Quaternion q;
    q.set(0.2f, -0.4f, 0.1f, 0.8f);
    // The squares sum to 0.85, so the components are divided by their length to give the unit
    // quaternion that a pure rotation needs.
    const float n = std::sqrt(0.04f + 0.16f + 0.01f + 0.64f);
    q.set(q.x / n, q.y / n, q.z / n, q.w / n);
    box.rotation.fromQuaternion(q);

    ControllerDebugRenderData data;
    ASSERT_TRUE(world.manager->debugRenderData(data));
    world.manager->debugRender()->addOrientedBox(box, 0xABCDEFu, true);
    ASSERT_TRUE(world.manager->debugRenderData(data));
    ASSERT_EQ(data.lineCount, 15u);

    std::array<Vector3, 8> corners;
    std::array<std::array<int, 3>, 8> signs;
    for (int i = 0; i < 8; ++i) {
        Vector3 c = box.centre;
        for (int k = 0; k < 3; ++k) {
            // Bit k of the corner number picks the side on axis k: corner 5, binary 101, has the
            // signs +, -, +.
            const int sign = (i >> k) & 1 ? 1 : -1;
            signs[i][k] = sign;
            Vector3 axis;
            box.rotation.columnInto(k, axis);
            // scaleInPlace changes the axis itself, so the column is read anew for each corner and
            // axis.
            c.addInPlace(axis.scaleInPlace(float(sign) * box.extents[k]));
        }
        corners[i] = c;
    }
    // Corners lie at least 1 apart, twice the smallest half extent, so the tolerance of 1e-5
    // cannot match two of them. A point that matches none gives -1, which must be ruled out before
    // it is used as an index.
    auto cornerOf = [&](const Vector3& p) {
        for (int i = 0; i < 8; ++i) {
            if (std::fabs(p.x - corners[i].x) < 1e-5f && std::fabs(p.y - corners[i].y) < 1e-5f &&
                std::fabs(p.z - corners[i].z) < 1e-5f) {
                return i;
            }
        }
        return -1;
    };
    std::set<std::pair<int, int>> drawn;
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(data.lines[i].colour, 0xABCDEFu);
        const int a = cornerOf(data.lines[i].start);
        const int b = cornerOf(data.lines[i].end);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        int differing = 0;
        for (int k = 0; k < 3; ++k) {
            differing += signs[a][k] != signs[b][k];
        }
        EXPECT_EQ(differing, 1);
        // The smaller corner number goes first so that an edge drawn in either direction counts
        // once. Eight corners with three edges each, shared by two, make 12, so twelve distinct
        // pairs are the complete set.
        drawn.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(drawn.size(), 12u);

    const uint32_t axisColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int k = 0; k < 3; ++k) {
        // The axis lines follow the twelve edges, at 12, 13 and 14. They are compared with the
        // unscaled columns, so their length must be one unit whatever the extents are.
        const DebugLine& line = data.lines[12 + k];
        Vector3 axis;
        box.rotation.columnInto(k, axis);
        EXPECT_EQ(line.colour, axisColours[k]);
        EXPECT_EQ(line.start.x, box.centre.x);
        EXPECT_NEAR(line.end.x - line.start.x, axis.x, 1e-6f);
        EXPECT_NEAR(line.end.y - line.start.y, axis.y, 1e-6f);
        EXPECT_NEAR(line.end.z - line.start.z, axis.z, 1e-6f);
    }
}

TEST_F(ControllerManagerTest, MinMaxAndDoubleBoxesDrawAsTheirCentreAndHalfExtents) {
    ControllerDebugRenderData data;
    ASSERT_TRUE(world.manager->debugRenderData(data));
    MinMaxBox box;
    box.set(-1.0f, 2.0f, 3.0f, 1.0f, 6.0f, 4.0f);
    world.manager->debugRender()->addMinMaxBox(box, 1u, true);
    // Without the third argument no axis lines are drawn, hence 15 lines for the first box and 12
    // for this one.
    world.manager->debugRender()->addExtendedBox(ExtendedBox{{-1.0, 2.0, 3.0}, {1.0, 6.0, 4.0}}, 2u);
    ASSERT_TRUE(world.manager->debugRenderData(data));
    ASSERT_EQ(data.lineCount, 15u + 12u);
    for (uint32_t i = 0; i < 27; ++i) {
        if (i >= 12 && i < 15) {
            continue; // the axis lines of the first box
        }
        // The coordinates are small values that floats hold exactly, as are the centre (0, 4, 3.5)
        // and half extents (1, 2, 0.5), so exact comparison holds.
        for (const Vector3* p : {&data.lines[i].start, &data.lines[i].end}) {
            EXPECT_TRUE(p->x == -1.0f || p->x == 1.0f);
            EXPECT_TRUE(p->y == 2.0f || p->y == 6.0f);
            EXPECT_TRUE(p->z == 3.0f || p->z == 4.0f);
        }
        EXPECT_EQ(data.lines[i].colour, i < 12 ? 1u : 2u);
    }
    EXPECT_EQ(data.lines[12].start.y, 4.0f); // the centre
    EXPECT_EQ(data.lines[12].end.x, 1.0f);   // one unit along x
    MinMaxBox out;
    minMaxFromCenterExtents(out, Vector3{1, 2, 3}, Vector3{0.5f, 1, 2});
    EXPECT_EQ(out.minimum.x, 0.5f);
    EXPECT_EQ(out.minimum.z, 1.0f);
    EXPECT_EQ(out.maximum.y, 3.0f);
}

struct SweptBoundsCase {
    const char* name;
    uint32_t kind;
    uint32_t upAxis;
    Vector3 displacement;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const SweptBoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class SweptBoundsTest : public testing::TestWithParam<SweptBoundsCase> {};

// The half size the test expects of each volume, grown by the contact offset, and the box covering both ends.
TEST_P(SweptBoundsTest, TheSweptBoxCoversTheVolumeAtBothEndsGrownByTheContactOffset) {
    const SweptBoundsCase& c = GetParam();
    ControllerSweepTest sweep;
    sweep.skinWidth = 0.25f;
    sweep.upAxis = c.upAxis;
    ControllerVolume volume;
    volume.kind = c.kind;
    // Half extents, radius and height are filled in for both kinds, so a volume that read the
    // other kind's sizes would give wrong bounds.
    volume.halfExtents.set(1.0f, 2.0f, 3.0f);
    volume.radius = 0.5f;
    volume.height = 3.0f;
    const ExtendedVector3 from{100.0, -20.0, 7.5};
    ExtendedBox out;
    volume.sweptBounds(sweep, out, from, c.displacement);

    double half[3];
    for (uint32_t k = 0; k < 3; ++k) {
        // A box gets half sizes 1.25, 2.25 and 3.25. A capsule gets 0.75 on each axis, and half
        // its height of 3 is then added along the up axis, making 2.25 there.
        half[k] = c.kind == kVolumeBox ? double(volume.halfExtents[int(k)]) + 0.25 : 0.5 + 0.25;
    }
    if (c.kind == kVolumeCapsule) {
        half[c.upAxis] += 1.5;
    }
    for (uint32_t k = 0; k < 3; ++k) {
        const double a = from[k];
        const double b = from[k] + c.displacement[int(k)];
        // Taking the lower and higher end per axis handles negative displacements. For BoxMoving,
        // x runs from 100 to 97, so the bounds are 97 - 1.25 = 95.75 and 100 + 1.25 = 101.25.
        EXPECT_DOUBLE_EQ(out.minimum[k], std::min(a, b) - half[k]) << k;
        EXPECT_DOUBLE_EQ(out.maximum[k], std::max(a, b) + half[k]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, SweptBoundsTest,
    testing::Values(SweptBoundsCase{"BoxStill", kVolumeBox, 1, {0, 0, 0}},
                    SweptBoundsCase{"BoxMoving", kVolumeBox, 1, {-3.0f, 0.5f, 2.0f}},
                    SweptBoundsCase{"CapsuleStillUpY", kVolumeCapsule, 1, {0, 0, 0}},
                    SweptBoundsCase{"CapsuleMovingUpZ", kVolumeCapsule, 2, {1.0f, -2.0f, -0.25f}},
                    SweptBoundsCase{"CapsuleMovingUpX", kVolumeCapsule, 0, {0.0f, 4.0f, 0.0f}}),
    [](const testing::TestParamInfo<SweptBoundsCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerManagerTest, AClimbingModeOfTwoIsRefusedAndTheOldModeKept) {
    CapsuleControllerDescriptor descriptor;
    // Starting from mode 1 and later setting 0 shows that both are accepted and that a refusal
    // does not block the next change.
    descriptor.climbingMode = 1;
    CapsuleController* capsule = world.addCapsule({0, 0, 0}, 0.5f, 1.0f, descriptor);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->getClimbingMode(), 1u);
    EXPECT_FALSE(capsule->setClimbingMode(2));
    EXPECT_EQ(capsule->getClimbingMode(), 1u);
    EXPECT_TRUE(capsule->setClimbingMode(0));
    EXPECT_EQ(capsule->getClimbingMode(), 0u);
}

TEST_F(ControllerManagerTest, ACapsulesBoundsRunAlongItsLengthAxisInDoublePrecision) {
    // Near 1e9 neighbouring floats are 64 apart, so a bound that passed through single precision
    // would lose the 0.5 radius; doubles hold it exactly.
    CapsuleController* capsule = world.addCapsule({1.0e9, 2.0, -3.0}, 0.5f, 2.0f);
    ExtendedBox bounds;
    ASSERT_TRUE(capsule->worldBounds(bounds));
    EXPECT_EQ(bounds.minimum.x, 1.0e9 - 0.5);
    EXPECT_EQ(bounds.maximum.x, 1.0e9 + 0.5);
    // The reach along y is the radius 0.5 plus half the inner height of 2, which is 1.5; across it
    // the radius alone counts.
    EXPECT_EQ(bounds.minimum.y, 2.0 - 1.5);
    EXPECT_EQ(bounds.maximum.y, 2.0 + 1.5);
    EXPECT_EQ(bounds.minimum.z, -3.5);
    EXPECT_EQ(bounds.maximum.z, -2.5);
}

} // namespace

} // namespace vireo::physicssdk
