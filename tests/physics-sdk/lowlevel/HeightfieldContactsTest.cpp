// The convex, box and capsule kernels against a heightfield: a cube 0.01 into a flat heightfield (as a box
// and as a cooked hull, on a turned and moved heightfield) gets four vertex contacts at its bottom corners
// with the heightfield's up axis and separation -0.01; a corner over a hole gives none; a shape above the
// highest sample of its grid rectangle gives nothing while a higher peak stands outside it; a box's corners
// off the grid give none; a box edge under a ridge with both ends below the rectangle's highest sample is
// walked; a capsule lying on the surface gets exactly two direct contacts, none for an end over a hole,
// and its feature contacts reach exactly one radius while its segment's do not; the way out of a point in
// a box and in a hull; the kernel table's entries, the heightfield-first ones turning the contacts
// round; and a box dropped on a heightfield in a low-level scene coming to rest on its surface.
#include "HeightfieldTestGrid.h"
#include "StepTestWorld.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/heightfield/HeightfieldSurface.h"
#include "physics-sdk/lowlevel/narrowphase/HeightfieldContacts.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk::heightfieldtest {

namespace {

constexpr float kHalf = 0.5f;
constexpr float kSink = 0.01f;

// A frame turned by angle about the world y axis and moved to origin.
AxisFrame turnedFrame(float angle, const Vector3& origin) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return AxisFrame{Vector3{c, 0, -s}, Vector3{0, 1, 0}, Vector3{s, 0, c}, origin};
}

// The frame's local point in the world, and a world point in the frame.
Vector3 toLocal(const AxisFrame& frame, const Vector3& world) {
    Vector3 d;
    world.subtractInto(d, frame.origin);
    return Vector3{d.dot(frame.xAxis), d.dot(frame.yAxis), d.dot(frame.zAxis)};
}

// The triangle of a flat unit grid under local (x, z), from the model's triangles alone.
uint32_t modelTriangleUnder(const GridSamples& grid, float x, float z) {
    const uint32_t row = static_cast<uint32_t>(x);
    const uint32_t column = static_cast<uint32_t>(z);
    const float fx = x - row;
    const float fz = z - column;
    const uint32_t s = row * grid.columns + column;
    // The triangle holding the corner (row + 1, column) when split, the corner (row, column) when not.
    if (grid.tessellated(s)) {
        return fx > fz ? 2 * s : 2 * s + 1;
    }
    return fx + fz < 1.0f ? 2 * s : 2 * s + 1;
}

enum class ResterKind { kBox, kHull };

class HeightfieldContactsTest : public testing::TestWithParam<ResterKind> {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
        std::vector<Vector3> corners;
        for (int k = 0; k < 8; ++k) {
            corners.push_back(
                Vector3{(k & 4) ? kHalf : -kHalf, (k & 2) ? kHalf : -kHalf, (k & 1) ? kHalf : -kHalf});
        }
        ConvexHullCooker cooker(&m_cube);
        HullPointsDescription description;
        description.pointCount = 8;
        description.points = corners.data();
        ASSERT_TRUE(cooker.computeFromPoints(description));
        if (m_cube.edgeCount == 0) {
            ASSERT_TRUE(cooker.buildEdges());
        }
        ASSERT_EQ(m_cube.polygonCount, 6u);
        ASSERT_EQ(m_cube.edgeCount, 12u);
    }
    void TearDown() override {
        m_cube.release();
        setSecondaryAllocator(nullptr);
        m_services->release();
    }

    // The cube of half extent kHalf at frame, by the kernel the parameter names.
    bool collideCube(const AxisFrame& cubeFrame, const LowLevelHeightfield& heightfield,
                     const AxisFrame& heightfieldFrame, ContactSink& sink) {
        const BoxGeometry cube{{kHalf, kHalf, kHalf}};
        const HeightfieldGeometry terrain{&heightfield};
        return GetParam() == ResterKind::kBox
                   ? collideBoxHeightfieldFrames(cube, cubeFrame, terrain, heightfieldFrame, sink)
                   : collideConvexHeightfieldFrames(m_cube, cubeFrame, terrain, heightfieldFrame, sink);
    }

    CountingPhysicsAllocator m_allocator;
    PhysicsAllocatorAdapter m_scratch{&m_allocator};
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    ConvexHullData m_cube;
};

// The cube's bottom corners in the world, for a cube frame.
std::vector<Vector3> bottomCorners(const AxisFrame& cube) {
    std::vector<Vector3> out;
    for (int k = 0; k < 8; ++k) {
        if ((k & 2) == 0) {
            out.push_back(
                cube.pointToWorld(Vector3{(k & 4) ? kHalf : -kHalf, -kHalf, (k & 1) ? kHalf : -kHalf}));
        }
    }
    return out;
}

bool samePoint(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

TEST_P(HeightfieldContactsTest, ACubeSunkIntoAFlatHeightfieldGetsFourVertexContactsAlongItsUpAxis) {
    GridSamples grid(10, 10);
    grid.setTessellated(4, 4, true);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    for (const AxisFrame& world :
         {turnedFrame(0.0f, Vector3{0, 0, 0}), turnedFrame(0.7f, Vector3{-3, 2, 5})}) {
        // The cube's frame: turned about the heightfield's up axis, its bottom kSink under the surface.
        const AxisFrame local = turnedFrame(0.3f, Vector3{4.4f, kHalf - kSink, 4.6f});
        AxisFrame cube;
        cube.xAxis = Vector3{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const Vector3& axis = local.axis(i);
            const Vector3 w{axis.x * world.xAxis.x + axis.y * world.yAxis.x + axis.z * world.zAxis.x,
                            axis.x * world.xAxis.y + axis.y * world.yAxis.y + axis.z * world.zAxis.y,
                            axis.x * world.xAxis.z + axis.y * world.yAxis.z + axis.z * world.zAxis.z};
            (i == 0 ? cube.xAxis : (i == 1 ? cube.yAxis : cube.zAxis)) = w;
        }
        cube.origin = world.pointToWorld(local.origin);

        RecordingContactSink sink;
        EXPECT_TRUE(collideCube(cube, *heightfield, world, sink));
        ASSERT_EQ(sink.contacts.size(), 4u);
        const std::vector<Vector3> corners = bottomCorners(cube);
        for (const RecordedContact& contact : sink.contacts) {
            EXPECT_NEAR(contact.normal.x, world.yAxis.x, 1e-5);
            EXPECT_NEAR(contact.normal.y, world.yAxis.y, 1e-5);
            EXPECT_NEAR(contact.normal.z, world.yAxis.z, 1e-5);
            EXPECT_NEAR(contact.separation, -kSink, 1e-5);
            EXPECT_EQ(contact.featureA, 0u);
            int matches = 0;
            for (const Vector3& corner : corners) {
                matches += samePoint(contact.point, corner) ? 1 : 0;
            }
            EXPECT_EQ(matches, 1);
            const Vector3 at = toLocal(world, contact.point);
            EXPECT_EQ(contact.featureB, modelTriangleUnder(grid, at.x, at.z));
        }
    }
}

TEST_P(HeightfieldContactsTest, ACornerOverAHoleGetsNoVertexContact) {
    GridSamples grid(10, 10);
    const AxisFrame world = turnedFrame(0.0f, Vector3{0, 0, 0});
    const AxisFrame cube = turnedFrame(0.0f, Vector3{4.3f, kHalf - kSink, 4.3f});
    // The corner (3.8, 3.8) lies in triangle 1 of cell (3, 3) (x + z >= 1 within the cell).
    grid.setHole(3, 3, 1);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    RecordingContactSink sink;
    EXPECT_TRUE(collideCube(cube, *heightfield, world, sink));
    const Vector3 overHole{3.8f, -kSink, 3.8f};
    std::vector<Vector3> found;
    for (const RecordedContact& contact : sink.contacts) {
        EXPECT_FALSE(samePoint(contact.point, overHole));
        for (const Vector3& corner : bottomCorners(cube)) {
            if (samePoint(contact.point, corner)) {
                found.push_back(corner);
            }
        }
    }
    EXPECT_EQ(found.size(), 3u);
}

TEST_P(HeightfieldContactsTest, AShapeAboveTheHighestSampleOfItsRectangleGetsNothing) {
    GridSamples grid(12, 12);
    grid.setHeight(10, 10, 30000); // a peak far from the shape
    grid.setHeight(4, 4, 3);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    const AxisFrame world = turnedFrame(0.0f, Vector3{0, 0, 0});
    RecordingContactSink sink;
    EXPECT_FALSE(
        collideCube(turnedFrame(0.2f, Vector3{4.2f, 3.0f + kHalf + 0.01f, 4.1f}), *heightfield, world, sink));
    EXPECT_TRUE(sink.contacts.empty());
}

TEST_P(HeightfieldContactsTest, CornersOffTheGridGetNoContacts) {
    GridSamples grid(6, 6);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    const AxisFrame world = turnedFrame(0.0f, Vector3{0, 0, 0});
    // Half of the cube past row 0, the grid's first line.
    const AxisFrame cube = turnedFrame(0.0f, Vector3{0.0f, kHalf - kSink, 2.5f});
    RecordingContactSink sink;
    collideCube(cube, *heightfield, world, sink);
    int cornerContacts = 0;
    for (const RecordedContact& contact : sink.contacts) {
        for (const Vector3& corner : bottomCorners(cube)) {
            if (samePoint(contact.point, corner)) {
                ++cornerContacts;
                EXPECT_GT(corner.x, 0.0f);
            }
        }
    }
    EXPECT_EQ(cornerContacts, 2);
}

TEST_P(HeightfieldContactsTest, AnEdgeUnderARidgeIsWalkedWhenItsEndsAreBelowTheHighestSample) {
    // A ridge one unit high along row 2, columns 2 apart; the cube's bottom edges cross it 0.05 below its
    // top, its corners stand over the slopes above the surface and no ridge vertex lies inside the cube
    // (it spans z from 0.3 to 1.3).
    GridSamples grid(6, 6);
    for (uint32_t column = 0; column < 6; ++column) {
        grid.setHeight(2, column, 1);
    }
    HeightfieldDescriptor descriptor = gridDescriptor(grid);
    descriptor.columnScale = 2.0f;
    const HeightfieldPointer heightfield = makeHeightfield(descriptor);
    ASSERT_NE(heightfield, nullptr);
    const AxisFrame world = turnedFrame(0.0f, Vector3{0, 0, 0});
    const float bottom = 0.95f;
    const AxisFrame cube = turnedFrame(0.0f, Vector3{2.0f, bottom + kHalf, 0.8f});
    RecordingContactSink sink;
    EXPECT_TRUE(collideCube(cube, *heightfield, world, sink));
    int onRidge = 0;
    for (const RecordedContact& contact : sink.contacts) {
        if (std::fabs(contact.point.x - 2.0f) < 1e-4f && std::fabs(contact.point.y - 1.0f) < 1e-4f) {
            ++onRidge;
            EXPECT_LT(contact.separation, 0.0f);
            EXPECT_GT(contact.normal.y, 0.0f);
        }
    }
    EXPECT_EQ(onRidge, 2); // the two bottom edges along x
}

INSTANTIATE_TEST_SUITE_P(Kernels, HeightfieldContactsTest,
                         testing::Values(ResterKind::kBox, ResterKind::kHull),
                         [](const testing::TestParamInfo<ResterKind>& info) {
                             return info.param == ResterKind::kBox ? "box" : "hull";
                         });

// ---- capsules ----

constexpr float kRadius = 0.5f;
constexpr float kHalfHeight = 1.0f;
constexpr CapsuleGeometry kCapsule{kRadius, kHalfHeight};

// A capsule along the heightfield's x axis at (x, y, z).
AxisFrame capsuleAt(float x, float y, float z) {
    return turnedFrame(0.0f, Vector3{x, y, z});
}

struct CapsuleEnds {
    Vector3 first;
    Vector3 second;
};

CapsuleEnds endsOf(const AxisFrame& capsule) {
    return {capsule.pointToWorld(Vector3{-kHalfHeight, 0, 0}),
            capsule.pointToWorld(Vector3{kHalfHeight, 0, 0})};
}

TEST(HeightfieldCapsuleContactsTest, ACapsuleLyingOnTheSurfaceGetsExactlyTwoDirectContacts) {
    GridSamples grid(8, 8);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    const AxisFrame world = turnedFrame(0.0f, Vector3{0, 0, 0});
    const float touching = kRadius * kCapsuleDirectionFactor;
    struct Case {
        float axisHeight;
        bool onlyDirect; // above the surface the segment's feature contacts come as well
    };
    for (const Case c : {Case{-0.5f * touching, true}, Case{0.0f, true}, Case{0.5f * touching, false}}) {
        const AxisFrame capsule = capsuleAt(3.3f, c.axisHeight, 3.6f);
        RecordingContactSink sink;
        EXPECT_TRUE(collideCapsuleHeightfieldFrames(kCapsule, capsule, HeightfieldGeometry{heightfield.get()},
                                                    world, sink));
        const CapsuleEnds ends = endsOf(capsule);
        std::vector<RecordedContact> direct;
        for (const RecordedContact& contact : sink.contacts) {
            if (samePoint(contact.point, ends.first) || samePoint(contact.point, ends.second)) {
                direct.push_back(contact);
            }
        }
        ASSERT_EQ(direct.size(), 2u) << c.axisHeight;
        EXPECT_TRUE(samePoint(direct[0].point, ends.first));
        EXPECT_TRUE(samePoint(direct[1].point, ends.second));
        for (const RecordedContact& contact : direct) {
            EXPECT_EQ(contact.normal.y, 1.0f);
            EXPECT_NEAR(contact.separation, c.axisHeight - kRadius, 1e-6);
            EXPECT_EQ(contact.featureB, modelTriangleUnder(grid, contact.point.x, contact.point.z));
        }
        if (c.onlyDirect) {
            EXPECT_EQ(sink.contacts.size(), 2u) << c.axisHeight;
        }
    }
}

TEST(HeightfieldCapsuleContactsTest, AnEndOverAHoleInTheTouchingBandGetsNothing) {
    GridSamples grid(8, 8);
    // The first end at (2.3, 3.6) lies in triangle 0 of cell (2, 3) (x + z < 1 within the cell).
    grid.setHole(2, 3, 0);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    const AxisFrame capsule = capsuleAt(3.3f, -0.01f, 3.6f);
    RecordingContactSink sink;
    collideCapsuleHeightfieldFrames(kCapsule, capsule, HeightfieldGeometry{heightfield.get()},
                                    turnedFrame(0.0f, Vector3{0, 0, 0}), sink);
    const CapsuleEnds ends = endsOf(capsule);
    ASSERT_EQ(sink.contacts.size(), 1u);
    EXPECT_TRUE(samePoint(sink.contacts[0].point, ends.second));
}

TEST(HeightfieldCapsuleContactsTest, EndFeaturesReachExactlyOneRadiusAndSegmentFeaturesDoNot) {
    GridSamples grid(8, 8);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    // The axis one radius over the surface: each end's triangle is exactly one radius away, as are the
    // edges under the axis.
    const AxisFrame capsule = capsuleAt(3.25f, kRadius, 3.5f);
    RecordingContactSink sink;
    EXPECT_TRUE(collideCapsuleHeightfieldFrames(kCapsule, capsule, HeightfieldGeometry{heightfield.get()},
                                                turnedFrame(0.0f, Vector3{0, 0, 0}), sink));
    ASSERT_EQ(sink.contacts.size(), 2u);
    const CapsuleEnds ends = endsOf(capsule);
    for (int i = 0; i < 2; ++i) {
        const Vector3& end = i == 0 ? ends.first : ends.second;
        EXPECT_TRUE(samePoint(sink.contacts[i].point, Vector3{end.x, 0.0f, end.z}));
        EXPECT_EQ(sink.contacts[i].normal.y, 1.0f);
        EXPECT_EQ(sink.contacts[i].separation, 0.0f);
    }
}

// ---- the way out of a point ----

TEST(HeightfieldPointResolutionTest, APointInABoxLeavesByTheNearestFacingFaceOrAlongTheDirection) {
    const float half[3] = {1.0f, 1.0f, 1.0f};
    const float r = 1.0f / std::sqrt(1.01f);
    struct Case {
        const char* what;
        Vector3 direction;
        Vector3 point;
        bool inside;
        Vector3 normal;
        float depth;
    };
    const Case cases[] = {
        {"straight down", {0, -1, 0}, {0, -0.4f, 0}, true, {0, -1, 0}, 0.6f},
        {"the nearest facing face is the exit", {r, -0.1f * r, 0}, {0.9f, -0.1f, 0}, true, {1, 0, 0}, 0.1f},
        // Nearest facing face -y (0.2 away), but along the direction +x is left first, 1 / r away.
        {"exit along the direction", {r, -0.1f * r, 0}, {0, -0.8f, 0}, true, {r, -0.1f * r, 0}, 1.0f / r},
        {"on a face", {0, 1, 0}, {0, 1.0f, 0}, false, {}, 0},
        {"outside", {0, 1, 0}, {0, 0, -1.5f}, false, {}, 0},
    };
    for (const Case& c : cases) {
        Vector3 normal{9, 9, 9};
        float depth = 9;
        ASSERT_EQ(resolvePointInBox(c.direction, c.point, half, normal, depth), c.inside) << c.what;
        if (c.inside) {
            EXPECT_NEAR(normal.x, c.normal.x, 1e-6) << c.what;
            EXPECT_NEAR(normal.y, c.normal.y, 1e-6) << c.what;
            EXPECT_NEAR(normal.z, c.normal.z, 1e-6) << c.what;
            EXPECT_NEAR(depth, c.depth, 1e-5) << c.what;
        }
    }
}

TEST_P(HeightfieldContactsTest, APointInAHullLeavesByTheNearestFacingFaceOrAlongTheDirection) {
    const float r = 1.0f / std::sqrt(1.01f);
    Vector3 normal;
    float depth;
    ASSERT_TRUE(penetrationAlongDirection(m_cube, Vector3{0, -0.2f, 0}, Vector3{0, -1, 0}, normal, depth));
    EXPECT_NEAR(normal.y, -1.0f, 1e-6);
    EXPECT_NEAR(depth, 0.3f, 1e-5);
    ASSERT_TRUE(
        penetrationAlongDirection(m_cube, Vector3{0, -0.4f, 0}, Vector3{r, -0.1f * r, 0}, normal, depth));
    EXPECT_NEAR(normal.x, r, 1e-6);
    EXPECT_NEAR(normal.y, -0.1f * r, 1e-6);
    EXPECT_NEAR(depth, 0.5f / r, 1e-5);
    EXPECT_FALSE(penetrationAlongDirection(m_cube, Vector3{0, 0.5f, 0}, Vector3{0, 1, 0}, normal, depth));
    EXPECT_FALSE(penetrationAlongDirection(m_cube, Vector3{2, 0, 0}, Vector3{0, 1, 0}, normal, depth));
}

// ---- the kernel table ----

class HeightfieldKernelTableTest : public lowleveltest::LowLevelLayerFixture {};

TEST_F(HeightfieldKernelTableTest, TheTableHoldsTheHeightfieldEntriesAndTurnsHeightfieldFirstContactsRound) {
    installNarrowPhaseKernels();
    EXPECT_NE(contactFunction(kShapeKindCapsule, kShapeKindHeightfield), nullptr);
    EXPECT_NE(contactFunction(kShapeKindHeightfield, kShapeKindBox), nullptr);
    EXPECT_NE(contactFunction(kShapeKindHeightfield, kShapeKindConvex), nullptr);

    GridSamples grid(10, 10);
    const HeightfieldPointer heightfield = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(heightfield, nullptr);
    ShapeRecord terrain(nullptr, 0);
    terrain.kind = kShapeKindHeightfield;
    terrain.heightfield = heightfield.get();
    ShapeRecord box(nullptr, 1);
    box.kind = kShapeKindBox;
    box.halfExtents[0] = box.halfExtents[1] = box.halfExtents[2] = kHalf;
    ShapePose terrainPose;
    terrainPose.rotation.setIdentity();
    terrainPose.position.setZero();
    ShapePose boxPose;
    boxPose.rotation.setIdentity();
    boxPose.position.set(4.3f, kHalf - kSink, 4.6f);
    const NarrowPhaseContext context;

    RecordingContactSink direct;
    EXPECT_TRUE(collideBoxHeightfield(box, terrain, boxPose, terrainPose, direct, context));
    RecordingContactSink table;
    EXPECT_TRUE(contactFunction(kShapeKindHeightfield, kShapeKindBox)(terrain, box, terrainPose, boxPose,
                                                                      table, context));
    ASSERT_EQ(direct.contacts.size(), 4u);
    ASSERT_EQ(table.contacts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // The entry moves the separations to the layer's resting depth, as the other entries do.
        EXPECT_NEAR(direct.contacts[i].separation, -kSink + kKernelRestingDepth, 1e-6);
        EXPECT_EQ(direct.contacts[i].normal.y, 1.0f);
        EXPECT_EQ(table.contacts[i].normal.y, -1.0f);
        EXPECT_EQ(table.contacts[i].separation, direct.contacts[i].separation);
        EXPECT_EQ(table.contacts[i].featureA, direct.contacts[i].featureB);
        EXPECT_EQ(table.contacts[i].featureB, 0u);
    }
}

class HeightfieldStepTest : public lowleveltest::LowLevelLayerFixture {};

TEST_F(HeightfieldStepTest, ABoxDroppedOnAHeightfieldComesToRestOnItsSurface) {
    lowleveltest::StepTestWorld world(1);
    GridSamples grid(12, 12);
    for (HeightfieldSample& sample : grid.samples) {
        sample.height = 100;
    }
    HeightfieldDescriptor descriptor = gridDescriptor(grid);
    descriptor.heightScale = 0.01f; // the surface at 1
    const HeightfieldPointer heightfield = makeHeightfield(descriptor);
    ASSERT_NE(heightfield, nullptr);
    LowLevelShapeDescriptor terrain;
    terrain.kind = kShapeKindHeightfield;
    terrain.heightfield = heightfield.get();
    ShapeRecord* shape = world.scene->createShape(terrain);
    ASSERT_NE(shape, nullptr);
    world.addObject(shape, nullptr, Vector3{0, 0, 0});
    LowLevelBody* box =
        world.addBox(Vector3{kHalf, kHalf, kHalf}, Vector3{5.3f, 2.0f, 6.4f}, 1.0f, Vector3{0, -9.81f, 0});
    for (int i = 0; i < 300; ++i) {
        world.step(1.0f / 60.0f);
        ASSERT_GT(box->position.y, 1.0f + kHalf - 0.03f) << "step " << i;
    }
    EXPECT_NEAR(box->position.y, 1.0f + kHalf, 0.03f);
    EXPECT_NEAR(box->position.x, 5.3f, 1e-2f);
    EXPECT_NEAR(box->position.z, 6.4f, 1e-2f);
    EXPECT_LT(box->linearVelocity.length(), 1e-2f);
    EXPECT_EQ(world.pairCount(), 1u);
}

} // namespace

} // namespace vireo::physicssdk::heightfieldtest
