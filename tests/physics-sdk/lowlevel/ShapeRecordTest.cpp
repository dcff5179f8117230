// Covers shape records and collision objects of a low-level scene: world bounds of every geometry kind at
// rotated poses against bounds the test computes from the rotation in double precision (sphere whatever
// the rotation, a box turned 90 degrees about z, a capsule along world y, planes facing +x and -x ending at
// the plane and a tilted plane left unbounded, cooked and kind-8 boxes), an unknown kind leaving the
// outputs alone with a level-3 line; every parameter setter marking the shape's proxies dirty and stamping
// it; set-up, handles and release; a static collision object; moving a collision object between bodies
// keeping the three proxy lists consistent; its local pose marking and stamping; its world bounds composed
// from the body's pose; and the contact workspace's word reservation (300 and 256 give 512, a later 100
// changes nothing) and its 65,536-byte scratch buffer and colliders.
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

// The rotation matrix of a unit quaternion, in double precision: the test's own model.
struct ShapeTestRotation {
    // Indexed as row, then column, so column j is where the local axis j points in the world.
    double m[3][3];
    // Expects a unit quaternion and does not normalise. For 90 degrees about z, z and w are both
    // about 0.7071, so m[0][0] is 1 - 2 * 0.5 = 0 and m[1][0] is 2 * 0.5 = 1: local x turns to
    // world y.
    explicit ShapeTestRotation(const Quaternion& q) {
        const double x = q.x, y = q.y, z = q.z, w = q.w;
        m[0][0] = 1 - 2 * (y * y + z * z);
        m[0][1] = 2 * (x * y - z * w);
        m[0][2] = 2 * (x * z + y * w);
        m[1][0] = 2 * (x * y + z * w);
        m[1][1] = 1 - 2 * (x * x + z * z);
        m[1][2] = 2 * (y * z - x * w);
        m[2][0] = 2 * (x * z - y * w);
        m[2][1] = 2 * (y * z + x * w);
        m[2][2] = 1 - 2 * (x * x + y * y);
    }
};

// The axis may have any length but zero, since it is divided by its own length. Dividing by 360
// rather than 180 gives the half angle a quaternion needs: 90 degrees becomes pi / 4. The result
// is rounded to float, one reason the comparisons have a tolerance.
Quaternion shapeTestAxisAngle(double ax, double ay, double az, double degrees) {
    const double half = degrees * M_PI / 360.0;
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    const double s = std::sin(half) / length;
    return Quaternion{static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
                      static_cast<float>(std::cos(half))};
}

// Gives each test its own scene, created after the layer's set-up and released before its
// tear-down.
class ShapeRecordTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(2, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        scene->release();
        LowLevelLayerFixture::TearDown();
    }

    // The meaning of the values depends on the kind: a radius for a sphere, radius then half
    // length for a capsule, three half extents for a box, and two corners followed by free values
    // for kind 8. The list must fit the descriptor's array, as nothing checks its length here.
    ShapeRecord* shapeOf(uint32_t kind, std::initializer_list<float> values) {
        LowLevelShapeDescriptor descriptor;
        descriptor.kind = kind;
        // An arbitrary mark that the set-up test reads back from the record.
        descriptor.userValue = 77;
        uint32_t i = 0;
        for (float value : values) {
            descriptor.values[i++] = value;
        }
        // Passed for every kind, so a cooked shape needs no helper of its own.
        descriptor.cooked = &cooked;
        return scene->createShape(descriptor);
    }

    // A box of local centre c and half extents h at (p, q), bounded from the double rotation.
    static void expectBoxBounds(const Vector3& p, const Quaternion& q, const double (&c)[3],
                                const double (&h)[3], const Vector3& centre, const Vector3& extents,
                                const char* what) {
        // Expected values come from the double-precision matrix and not from the code under test.
        const ShapeTestRotation r(q);
        for (int row = 0; row < 3; ++row) {
            const double expectCentre = p[row] + r.m[row][0] * c[0] + r.m[row][1] * c[1] + r.m[row][2] * c[2];
            // The farthest corner along a world axis takes each half extent with the sign that
            // adds, hence the absolute values. Half extents 1, 2, 3 turned 90 degrees about z give
            // 0 * 1 + 1 * 2 + 0 * 3 = 2 along x.
            const double expectHalf =
                std::fabs(r.m[row][0]) * h[0] + std::fabs(r.m[row][1]) * h[1] + std::fabs(r.m[row][2]) * h[2];
            EXPECT_NEAR(centre[row], expectCentre, 1e-5) << what << " centre " << row;
            EXPECT_NEAR(extents[row], expectHalf, 1e-5) << what << " extent " << row;
        }
    }

    LowLevelScene* scene = nullptr;
    // Lower corner (-1, 0, 2) and upper corner (3, 4, 4), so the centre is (1, 2, 3) and the half
    // extents are (2, 2, 1), as the bounds test expects. It is a fixture member because
    // descriptors hold its address.
    CookedShapeBounds cooked{{-1, 0, 2}, {3, 4, 4}};
};

TEST_F(ShapeRecordTest, WorldBoundsOfEachKindMatchTheRotatedGeometry) {
    const Vector3 p{1, 1, 1};
    // No turn, a quarter turn that swaps axes, and two turns about skew axes. The 200-degree one
    // has a negative w, the cosine of 100 degrees.
    const Quaternion rotations[] = {Quaternion{0, 0, 0, 1}, shapeTestAxisAngle(0, 0, 1, 90),
                                    shapeTestAxisAngle(1, 2, 3, 37), shapeTestAxisAngle(-1, 0.5, 0.25, 200)};
    for (const Quaternion& q : rotations) {
        Vector3 centre;
        Vector3 extents;
        ShapeRecord* sphere = shapeOf(kShapeKindSphere, {2});
        ASSERT_TRUE(sphere->computeWorldBounds(p, q, centre, extents));
        // Compared exactly: a sphere's bounds do not depend on the rotation, so there is no
        // rounding to allow for.
        EXPECT_EQ(centre.x, 1.0f);
        EXPECT_EQ(centre.y, 1.0f);
        EXPECT_EQ(centre.z, 1.0f);
        EXPECT_EQ(extents.x, 2.0f);
        EXPECT_EQ(extents.y, 2.0f);
        EXPECT_EQ(extents.z, 2.0f);

        ShapeRecord* box = shapeOf(kShapeKindBox, {1, 2, 3});
        ASSERT_TRUE(box->computeWorldBounds(p, q, centre, extents));
        expectBoxBounds(p, q, {0, 0, 0}, {1, 2, 3}, centre, extents, "box");

        ShapeRecord* mesh = shapeOf(kShapeKindCookedA, {});
        ASSERT_TRUE(mesh->computeWorldBounds(p, q, centre, extents));
        expectBoxBounds(p, q, {1, 2, 3}, {2, 2, 1}, centre, extents, "cooked");

        // Kind 8: local box from (-2, -1, 0) to (2, 1, 6).
        ShapeRecord* custom = shapeOf(kShapeKindCustom, {-2, -1, 0, 2, 1, 6});
        ASSERT_TRUE(custom->computeWorldBounds(p, q, centre, extents));
        // Midpoint and half size of the two corners; along z, 0 and 6 give centre 3 and half
        // extent 3.
        expectBoxBounds(p, q, {0, 0, 3}, {2, 1, 3}, centre, extents, "kind 8");

        // Radius 1 and half length 2, lying along the local x axis.
        ShapeRecord* capsule = shapeOf(kShapeKindCapsule, {1, 2});
        ASSERT_TRUE(capsule->computeWorldBounds(p, q, centre, extents));
        const ShapeTestRotation r(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(centre[i], p[i]);
            // Column 0 is the capsule's axis in the world. Each extent is that axis's share of the
            // half length plus the radius, so the unrotated capsule gives (3, 1, 1).
            EXPECT_NEAR(extents[i], std::fabs(r.m[i][0]) * 2 + 1, 1e-5) << "capsule " << i;
        }
    }
}

// The expected numbers here are written out by hand, so a mistake shared by the shape code and the
// test's rotation model would still show.
TEST_F(ShapeRecordTest, TheEdgeCasesOfTheBoundsComeOutAsTheirClosedForms) {
    Vector3 centre;
    Vector3 extents;
    const Vector3 p{1, 1, 1};
    ShapeRecord* box = shapeOf(kShapeKindBox, {1, 2, 3});
    ASSERT_TRUE(box->computeWorldBounds(p, shapeTestAxisAngle(0, 0, 1, 90), centre, extents));
    // A quarter turn about z swaps the x and y half extents and leaves z alone: (1, 2, 3) becomes
    // (2, 1, 3).
    EXPECT_NEAR(extents.x, 2, 1e-6);
    EXPECT_NEAR(extents.y, 1, 1e-6);
    EXPECT_NEAR(extents.z, 3, 1e-6);
    ShapeRecord* capsule = shapeOf(kShapeKindCapsule, {1, 2});
    ASSERT_TRUE(capsule->computeWorldBounds(p, shapeTestAxisAngle(0, 0, 1, 90), centre, extents));
    // The axis now points along y, so y gets 2 + 1 = 3 and the other two keep just the radius.
    EXPECT_NEAR(extents.x, 1, 1e-6);
    EXPECT_NEAR(extents.y, 3, 1e-6);
    EXPECT_NEAR(extents.z, 1, 1e-6);
}

TEST_F(ShapeRecordTest, APlaneOnAnAxisEndsAtItselfAndATiltedOneStaysUnbounded) {
    const float large = kPlaneBoundsExtent;
    struct Case {
        Quaternion rotation;
        // World axis the plane's normal lies on. For the tilted case -1 matches no loop index, so
        // all three axes take the unbounded branch.
        int axis; // -1: unbounded
        // Sign of the normal along that axis; unused when there is none.
        float normal;
    };
    const Case cases[] = {{Quaternion{0, 0, 0, 1}, 0, 1.0f},
                          {Quaternion{0, 0, 1, 0}, 0, -1.0f}, // half turn about z: the normal is -x
                          {shapeTestAxisAngle(0, 0, 1, 30), -1, 0}};
    ShapeRecord* plane = shapeOf(kShapeKindPlane, {});
    // Three different coordinates, so bounds taken from the wrong axis would not match.
    const Vector3 p{5, -3, 2};
    for (const Case& c : cases) {
        Vector3 centre;
        Vector3 extents;
        ASSERT_TRUE(plane->computeWorldBounds(p, c.rotation, centre, extents));
        for (int i = 0; i < 3; ++i) {
            if (i == c.axis) {
                // The box lies behind the plane, its centre one large extent back from it: at x =
                // 5 a +x normal puts the centre at 5 - large, a -x normal at 5 + large.
                const float expectCentre = p[i] - c.normal * large;
                EXPECT_EQ(centre[i], expectCentre);
                // The extent grows in proportion to the centre's size, because a float that large
                // loses its low digits and the rounded face could otherwise stop short of the
                // plane.
                EXPECT_EQ(extents[i], std::fabs(expectCentre) * kPlaneBoundsMargin + large);
                // The box's face on the plane's side lies at the plane, within the margin.
                const float face = c.normal > 0 ? centre[i] + extents[i] : centre[i] - extents[i];
                EXPECT_NEAR(face, p[i], 2.0f);
                // Flipping both signs for a -x normal lets one comparison serve both directions:
                // the face must be at 5 or above for +x, and at 5 or below for -x.
                EXPECT_GE(c.normal > 0 ? face : -face, c.normal > 0 ? p[i] : -p[i]);
            } else {
                // The plane's own position plays no part on these axes: the box is centred on the
                // origin and reaches the full extent both ways.
                EXPECT_EQ(centre[i], 0.0f) << "axis " << i;
                EXPECT_EQ(extents[i], large) << "axis " << i;
            }
        }
    }
}

TEST_F(ShapeRecordTest, AnUnknownKindLeavesTheBoundsAloneWithALevelThreeLine) {
    ShapeRecord* shape = shapeOf(kShapeKindSphere, {1});
    // Overwritten after creation because createShape refuses an unknown kind and would give no
    // record to test.
    shape->kind = 0;
    // Start values that differ from one another and from any real result, so a write to the
    // checked components would show.
    Vector3 centre{7, 8, 9};
    Vector3 extents{1, 2, 3};
    LogRecorder::taken();
    EXPECT_FALSE(shape->computeWorldBounds(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, centre, extents));
    EXPECT_EQ(centre.x, 7.0f);
    EXPECT_EQ(extents.z, 3.0f);
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogExpectation);
}

// Each setter is run on a new shape of the kind it applies to, and the table says whether its
// proxies must become dirty.
TEST_F(ShapeRecordTest, EverySetterMarksTheShapesProxiesAndStampsIt) {
    struct Case {
        const char* name;
        uint32_t kind;
        std::function<void(ShapeRecord&)> set;
        // False for the mesh flag alone, which must stamp the shape yet leave its proxies
        // unmarked.
        bool marks;
    };
    const Case cases[] = {
        {"radius", kShapeKindSphere, [](ShapeRecord& s) { s.setRadius(3); }, true},
        {"half length", kShapeKindCapsule, [](ShapeRecord& s) { s.setHalfLength(3); }, true},
        {"half extents", kShapeKindBox,
         [](ShapeRecord& s) {
             s.setHalfExtents({1, 2, 3});
         },
         true},
        {"cooked data", kShapeKindCookedB, [](ShapeRecord& s) { s.setCookedData(nullptr); }, true},
        {"kind-8 float", kShapeKindCustom, [](ShapeRecord& s) { s.setCustomFloat(2, 5); }, true},
        {"kind-8 word", kShapeKindCustom, [](ShapeRecord& s) { s.setCustomWord(3, 9); }, true},
        {"mesh flag", kShapeKindCookedA, [](ShapeRecord& s) { s.setMeshFlag(1); }, false},
    };
    for (const Case& c : cases) {
        ShapeRecord* shape = shapeOf(c.kind, {1, 1, 1});
        ASSERT_NE(shape, nullptr) << c.name;
        // Three ids far apart, added directly to the shape's list; no real proxies are needed, as
        // the test looks at marks alone.
        shape->addProxy(3);
        shape->addProxy(70);
        shape->addProxy(1000);
        // Drops marks left from set-up or the previous case, so those found below come from this
        // setter.
        scene->dirtyProxies().clearAll();
        const uint32_t before = shape->changeStamp;
        // A new shape carries the scene's current stamp, so the scene's stamp has to move on
        // first. Otherwise a setter that forgot to stamp would leave the same number and pass
        // unnoticed.
        scene->advanceChangeStamp();
        c.set(*shape);
        EXPECT_EQ(shape->changeStamp, before + 1) << c.name;
        for (uint32_t proxy : {3u, 70u, 1000u}) {
            EXPECT_EQ(scene->dirtyProxies().test(proxy), c.marks) << c.name << " proxy " << proxy;
        }
        // Id 4 is next to a listed one but was never added, so a mark there would mean that more
        // than the shape's own proxies are touched.
        EXPECT_FALSE(scene->dirtyProxies().test(4)) << c.name;
    }
}

TEST_F(ShapeRecordTest, ShapesAreSetUpFromTheirDescriptorAndNamedByTypeTwoHandles) {
    ShapeRecord* capsule = shapeOf(kShapeKindCapsule, {0.5f, 1.5f});
    ASSERT_NE(capsule, nullptr);
    // The slot starts at bit 26, the type at bit 20 and the index fills the low bits. Slot 2 with
    // index 5 would give 0x8000000 + 0x200000 + 5 = 0x8200005.
    EXPECT_EQ(capsule->handle(), (scene->slot() << 26) + 0x200000u + capsule->index);
    EXPECT_EQ(capsule->userValue, 77u);
    EXPECT_EQ(capsule->changeStamp, scene->changeStamp());
    EXPECT_EQ(capsule->getRadius(), 0.5f);
    EXPECT_EQ(capsule->getHalfLength(), 1.5f);
    EXPECT_EQ(scene->findShape(capsule->handle()), capsule);
    // The first six numbers are the corners of the box, and the values from 10 upwards are the
    // free ones.
    ShapeRecord* custom = shapeOf(kShapeKindCustom, {-1, -2, -3, 1, 2, 3, 10, 11, 12, 13, 14, 15});
    for (uint32_t i = 0; i < kCustomGeometryFloatValues; ++i) {
        // Index 0 is the first value after the six corner numbers, so the corners cannot be
        // reached through the low indices.
        EXPECT_EQ(custom->customValue(i), 10.0f + static_cast<float>(i));
    }
    // The product of the box's sides: corners (-1, -2, -3) and (1, 2, 3) give 2 * 4 * 6 = 48.
    EXPECT_EQ(custom->customValue(10), 2.0f * 4.0f * 6.0f);
    EXPECT_EQ(custom->customValue(11), 3.0f);
    // Copied first, because the record must not be read once it is released.
    const LowLevelHandle handle = custom->handle();
    custom->release();
    EXPECT_EQ(scene->findShape(handle), nullptr);
    LogRecorder::taken();
    // A kind createShape does not accept gives null and exactly one warning line.
    EXPECT_EQ(shapeOf(4, {}), nullptr);
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogWarning);
}

// Adds bodies and collision objects to the shape fixture, whose scene and shapeOf it uses
// unchanged.
class CollisionObjectTest : public ShapeRecordTest {
protected:
    LowLevelBody* bodyAt(float x, float y, float z, const Quaternion& q = Quaternion{0, 0, 0, 1}) {
        LowLevelBodyDescriptor descriptor{};
        descriptor.position = Vector3{x, y, z};
        descriptor.orientation = q;
        return scene->createBody(descriptor);
    }
    // A null body becomes handle 0, which makes the object static. The shape must not be null,
    // since its handle is read without a check. The pose is three position values followed by a
    // quaternion in x, y, z, w order.
    CollisionObject* objectOn(LowLevelBody* body, ShapeRecord* shape, std::initializer_list<float> pose) {
        CollisionObjectDescriptor descriptor;
        descriptor.kind = kGeometryKindCollisionObject;
        descriptor.userValue = 5;
        descriptor.body = body != nullptr ? body->handle() : 0;
        descriptor.shape = shape->handle();
        uint32_t i = 0;
        for (float value : pose) {
            descriptor.pose[i++] = value;
        }
        return scene->createCollisionObject(descriptor);
    }
    // Copies a list into a multiset, so the order of the ids does not matter but an id listed
    // twice still makes a comparison fail.
    static std::multiset<uint16_t> idsOf(const ProxyIndexList& list) {
        std::multiset<uint16_t> ids;
        list.forEach([&](uint16_t id) { ids.insert(id); });
        return ids;
    }
};

TEST_F(CollisionObjectTest, AnObjectWithBodyHandleZeroIsStaticAndKeepsOnlyTheShapesList) {
    ShapeRecord* shape = shapeOf(kShapeKindSphere, {1});
    CollisionObject* object = objectOn(nullptr, shape, {1, 2, 3, 0, 0, 0, 1});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->body, nullptr);
    EXPECT_EQ(object->shape, shape);
    // Built like a shape's handle, with type 5 in place of type 2.
    EXPECT_EQ(object->handle(), (scene->slot() << 26) + 0x500000u + object->index);
    // One call on the object reaches the shape's list too; with no body there is no third list to
    // keep in step.
    object->addProxy(12);
    EXPECT_EQ(idsOf(object->proxies), (std::multiset<uint16_t>{12}));
    EXPECT_EQ(idsOf(shape->proxies), (std::multiset<uint16_t>{12}));
    Vector3 centre;
    Vector3 extents;
    ASSERT_TRUE(computeShapeWorldBounds(*object, centre, extents));
    // Without a body the local pose is already the world pose, so the centre is the local
    // position.
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(centre.z, 3.0f);
    const LowLevelHandle handle = object->handle();
    object->release();
    EXPECT_EQ(scene->findCollisionObject(handle), nullptr);
    // Releasing the object has to take its ids out of the shape's list as well. A leftover 12
    // would let later changes to the shape mark a proxy that no longer belongs to it.
    EXPECT_TRUE(idsOf(shape->proxies).empty());
}

TEST_F(CollisionObjectTest, MovingAnObjectToAnotherBodyMovesItsProxiesBetweenTheLists) {
    ShapeRecord* shape = shapeOf(kShapeKindBox, {1, 1, 1});
    LowLevelBody* a = bodyAt(0, 0, 0);
    LowLevelBody* b = bodyAt(10, 0, 0);
    CollisionObject* object = objectOn(a, shape, {0, 0, 0, 0, 0, 0, 1});
    // A second object on the same body and shape, whose id must stay put while the first object
    // moves.
    CollisionObject* other = objectOn(a, shape, {0, 0, 0, 0, 0, 0, 1});
    object->addProxy(4);
    object->addProxy(9);
    other->addProxy(6);
    EXPECT_EQ(idsOf(a->proxies), (std::multiset<uint16_t>{4, 6, 9}));
    // Marks are cleared and the stamp moved on so that both checks further down can be traced to
    // setBody.
    scene->dirtyProxies().clearAll();
    scene->advanceChangeStamp();
    object->setBody(b);
    EXPECT_EQ(idsOf(a->proxies), (std::multiset<uint16_t>{6}));
    EXPECT_EQ(idsOf(b->proxies), (std::multiset<uint16_t>{4, 9}));
    // The shape is the same before and after, so its list must neither lose nor repeat an id.
    EXPECT_EQ(idsOf(shape->proxies), (std::multiset<uint16_t>{4, 6, 9}));
    EXPECT_TRUE(scene->dirtyProxies().test(4));
    EXPECT_TRUE(scene->dirtyProxies().test(9));
    // Id 6 belongs to the object that stayed on the first body, so nothing about it has changed.
    EXPECT_FALSE(scene->dirtyProxies().test(6));
    EXPECT_EQ(object->changeStamp, scene->changeStamp());
    // A null body makes the object static: its ids leave the body's list and join no other, while
    // the shape keeps them.
    object->setBody(nullptr);
    EXPECT_TRUE(idsOf(b->proxies).empty());
    EXPECT_EQ(idsOf(shape->proxies), (std::multiset<uint16_t>{4, 6, 9}));
    // Removal has to reach the shape's list even when the object has no body.
    object->removeProxy(9);
    EXPECT_EQ(idsOf(shape->proxies), (std::multiset<uint16_t>{4, 6}));
}

TEST_F(CollisionObjectTest, TheWorldBoundsComposeTheBodysPoseWithTheLocalPose) {
    // The two turns are about different axes, so applying them in the wrong order gives other
    // extents: body after local gives (3, 1, 2), the reverse (2, 3, 1).
    const Quaternion bodyTurn = shapeTestAxisAngle(0, 1, 0, 90);
    LowLevelBody* body = bodyAt(2, 3, 4, bodyTurn);
    ShapeRecord* shape = shapeOf(kShapeKindBox, {1, 2, 3});
    const Quaternion localTurn = shapeTestAxisAngle(0, 0, 1, 90);
    CollisionObject* object =
        objectOn(body, shape, {1, 0, 0, localTurn.x, localTurn.y, localTurn.z, localTurn.w});
    Vector3 centre;
    Vector3 extents;
    ASSERT_TRUE(computeShapeWorldBounds(*object, centre, extents));
    // Centre: body position + body rotation x local offset; the box turned by body then local rotation.
    const ShapeTestRotation rb(bodyTurn);
    const ShapeTestRotation rl(localTurn);
    double combined[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Matrix product of body and local rotation. The local turn, on the right, acts on the
            // shape first.
            combined[i][j] = rb.m[i][0] * rl.m[0][j] + rb.m[i][1] * rl.m[1][j] + rb.m[i][2] * rl.m[2][j];
        }
    }
    const double half[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // The local offset is (1, 0, 0), so turning it picks out column 0. A quarter turn about y
        // sends x to -z, which puts the centre at (2, 3, 3).
        EXPECT_NEAR(centre[i], body->position[i] + rb.m[i][0] * 1.0, 1e-5) << i;
        const double e = std::fabs(combined[i][0]) * half[0] + std::fabs(combined[i][1]) * half[1] +
                         std::fabs(combined[i][2]) * half[2];
        EXPECT_NEAR(extents[i], e, 1e-5) << i;
    }
    object->addProxy(2);
    scene->dirtyProxies().clearAll();
    scene->advanceChangeStamp();
    const float pose[7] = {0, 0, 0, 0, 0, 0, 1};
    object->setLocalPose(pose);
    EXPECT_TRUE(scene->dirtyProxies().test(2));
    EXPECT_EQ(object->changeStamp, scene->changeStamp());
    // Cleared again, or the mark left by setLocalPose would make the body's check pass by itself.
    scene->dirtyProxies().clearAll();
    body->setPose(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
    EXPECT_TRUE(scene->dirtyProxies().test(2)) << "a body's pose marks its proxies";
    // The body records the scene's dynamics stamp here, a different counter from the change stamp
    // the object carries.
    EXPECT_EQ(body->stepStamp, scene->dynamicsStamp());
}

TEST_F(CollisionObjectTest, AnObjectNamingNoShapeIsRefused) {
    CollisionObjectDescriptor descriptor;
    descriptor.kind = kGeometryKindCollisionObject;
    // Well formed, with this scene's slot and the shape type, but no shape has been created in
    // this test. The refusal therefore comes from finding no shape and not from a wrong type.
    descriptor.shape = makeLowLevelHandle(scene->slot(), kLowLevelTypeShape, 500);
    LogRecorder::taken();
    EXPECT_EQ(scene->createCollisionObject(descriptor), nullptr);
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogRejected);
}

TEST_F(ShapeRecordTest, WordReservationRoundsUpPastTheCountAndNeverShrinks) {
    struct Step {
        uint32_t request;
        uint32_t capacity;
    };
    // The next multiple of 256 above the request: (request + 256) with the low eight bits cleared.
    auto model = [](uint32_t capacity, uint32_t request) {
        // A request of 300 gives (1 + 1) * 256 = 512, and an exact 256 on an empty workspace also
        // gives 512. A request no larger than the capacity changes nothing.
        return request > capacity ? (request / 256 + 1) * 256 : capacity;
    };
    // Each sequence gets its own workspace. The last one should go through 256, 256, 256, 512,
    // 1024 and 1024: there 256 already fits, so it does not grow as it does in the second
    // sequence.
    const std::vector<std::vector<uint32_t>> sequences = {{300, 100}, {256}, {1, 255, 256, 257, 1000, 3}};
    for (const std::vector<uint32_t>& sequence : sequences) {
        ContactWorkspace workspace;
        EXPECT_EQ(workspace.wordCapacity(), 0u);
        uint32_t capacity = 0;
        for (uint32_t request : sequence) {
            // Kept for comparing addresses only; it must not be read through after the
            // reservation, which may replace the block.
            const uint32_t* before = workspace.words();
            capacity = model(capacity, request);
            workspace.reserveWords(request);
            EXPECT_EQ(workspace.wordCapacity(), capacity) << "request " << request;
            EXPECT_EQ(workspace.wordCount(), capacity) << "request " << request;
            if (workspace.words() != before) {
                for (uint32_t i = 0; i < capacity; ++i) {
                    ASSERT_EQ(workspace.words()[i], 0u);
                }
                // Leaves a non-zero word at the end, so a later block that carried old contents
                // over would fail the zero check.
                workspace.words()[capacity - 1] = 7;
            }
        }
    }
    // The same rule with literal numbers, which do not depend on the model above.
    ContactWorkspace workspace;
    workspace.reserveWords(300);
    EXPECT_EQ(workspace.wordCapacity(), 512u);
    workspace.reserveWords(256);
    EXPECT_EQ(workspace.wordCapacity(), 512u);
    workspace.reserveWords(100);
    EXPECT_EQ(workspace.wordCapacity(), 512u);
}

TEST_F(ShapeRecordTest, AWorkspaceHoldsItsFourCollidersAndAFullScratchBuffer) {
    ContactWorkspace workspace;
    EXPECT_EQ(workspace.scratch().capacity, kWorkspaceScratchBytes);
    EXPECT_EQ(workspace.scratch().used, 0u);
    EXPECT_EQ(workspace.scratch().marker, kWorkspaceScratchNoMarker);
    EXPECT_NE(workspace.scratch().buffer, nullptr);
    // Naming the element type converts the four addresses to one pointer type, so a single loop
    // can check them all.
    for (const VolumeCollider* collider :
         std::initializer_list<const VolumeCollider*>{&workspace.boxCollider, &workspace.sphereCollider,
                                                      &workspace.capsuleCollider, &workspace.aabbCollider}) {
        // Each collider points back at the workspace that contains it, so the pointer holds for
        // this workspace's address alone.
        EXPECT_EQ(collider->owner, &workspace);
        EXPECT_EQ(collider->flags(), 0u);
        EXPECT_EQ(collider->currentModel(), nullptr);
        EXPECT_EQ(collider->currentResults(), nullptr);
        // The bitwise or is 0 only if both counters are 0.
        EXPECT_EQ(collider->nodeTestCount() | collider->primitiveTestCount(), 0u);
    }
    for (uint32_t word : workspace.bookkeeping) {
        EXPECT_EQ(word, 0u);
    }
    WorkspaceScratch scratch;
    constructWorkspaceHelper(scratch);
    EXPECT_EQ(scratch.buffer, nullptr);
    EXPECT_TRUE(reserveWorkspaceHelper(scratch, 100));
    // Capacity follows the latest request, even a smaller one: 100 and then 40 leaves 40, unlike
    // the word array, which keeps its larger size.
    EXPECT_TRUE(reserveWorkspaceHelper(scratch, 40));
    EXPECT_EQ(scratch.capacity, 40u);
    // This scratch was filled through the helpers and belongs to no workspace, so the test frees
    // the buffer itself.
    lowLevelFree(scratch.buffer, __FILE__, __LINE__);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
