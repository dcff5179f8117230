// Covers the per-point contact store and its pair update: a flipped store's negated normals and swapped
// features (and an unflipped one's kept), the arrays' growth to 1, 3, 7, 15 with their new slots prepared
// (empty impulse records, handles not promoted), clearContacts and discardModifications, the store the pair
// takes by its per-point flag; the update's pose cache (a shape pair on one cache slot gets the spare pose
// for B, one shape's pose is computed once per pass), the flipped kernel call that still ends with (A, B)
// normals, a static shape's identity body frame (anchors in world coordinates), a body's anchors in its
// frame, the impulse records prepared only when the pair or a body asks, and two updates of a resting
// contact keeping its anchors (its separation the kernel's plus the pair's offset).

#include "PointStoreTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk::lowleveltest::pointstoretest {
namespace {

using PointContactStoreTest = PointStoreScene;

TEST_F(PointContactStoreTest, AddContactStoresTheNormalAndFeaturesInThePairsOrder) {
    build(Setting{});
    struct Case {
        uint8_t flipped;
        Vector3 normal;
        uint32_t featureA;
        uint32_t featureB;
    };
    const Case cases[] = {{0, {0, 1, 0}, 7, 9}, {1, {0, -1, 0}, 9, 7}};
    for (const Case& c : cases) {
        store->raw.count = 0;
        store->flipped = c.flipped;
        store->addContact(Vector3{1, 2, 3}, Vector3{0, 1, 0}, -0.25f, 7, 9);
        ASSERT_EQ(store->raw.count, 1u);
        const RawContact& r = store->raw[0];
        EXPECT_EQ(r.normal.x, c.normal.x);
        EXPECT_EQ(r.normal.y, c.normal.y);
        EXPECT_EQ(r.normal.z, c.normal.z);
        EXPECT_EQ(std::signbit(r.normal.x), c.flipped != 0) << "the sign bit of each component flips";
        EXPECT_EQ(r.featureA, c.featureA);
        EXPECT_EQ(r.featureB, c.featureB);
        EXPECT_EQ(r.point.y, 2.0f);
        EXPECT_EQ(r.separation, -0.25f);
    }
}

TEST_F(PointContactStoreTest, ArraysGrowTo1_3_7_15AndPrepareTheirNewSlots) {
    build(Setting{});
    const uint32_t expected[] = {1, 3, 3, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15};
    for (uint32_t i = 0; i < 15; ++i) {
        const int64_t before = CountingHooks::allocations.load();
        store->addContact(Vector3{0, 0, 0}, Vector3{0, 1, 0}, 0, i, 0);
        EXPECT_EQ(store->raw.capacity, expected[i]) << "after " << i + 1 << " appends";
        EXPECT_EQ(CountingHooks::allocations.load() - before,
                  i == 0 || expected[i] != expected[i - 1] ? 1 : 0);
        EXPECT_EQ(store->raw[i].featureA, i) << "earlier items are copied over";
    }
    ContactArray<ContactPointHandle> handles;
    handles.append();
    handles.append();
    ASSERT_EQ(handles.capacity, 3u);
    EXPECT_EQ(handles.items[2].modifiedIndex, kContactNotPromoted);
    ContactArray<ImpulseHolder> holders;
    holders.reserve(5);
    EXPECT_EQ(holders.items[4].values[1], 0.0f);
    ContactArray<ModifiedContact> modified;
    modified.append();
    EXPECT_EQ(modified.items[0].holder.values[2], 0.0f);
    handles.release();
    holders.release();
    modified.release();
}

TEST_F(PointContactStoreTest, ClearContactsKeepsTheModifiedCountAndDiscardWithoutHandlesOnlyZeroesIt) {
    build(Setting{});
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    store->promoteContact(store->persistent[0]);
    ASSERT_EQ(store->modified.count, 1u);
    EXPECT_EQ(store->clearContacts(), 0u);
    EXPECT_EQ(store->raw.count, 0u);
    EXPECT_EQ(store->persistent.count, 0u);
    EXPECT_EQ(store->modified.count, 1u);

    store->discardModifications();
    EXPECT_EQ(store->modified.count, 0u);
    EXPECT_EQ(store->handles.count, 0u);
}

TEST_F(PointContactStoreTest, APairTakesThePointStoreOnlyWithThePerPointFlag) {
    build(Setting{});
    EXPECT_NE(pair->pointStore(), nullptr);
    EXPECT_EQ(pair->manifold(), nullptr);
    EXPECT_EQ(store->owner, pair);
    EXPECT_EQ(store->shapeA, objectA);
    EXPECT_EQ(store->shapeB, objectB);
    EXPECT_EQ(store->bounceThreshold, scene->dynamics()->bounceThreshold());

    PairDescriptor patch;
    patch.objectA = objectA->handle();
    patch.objectB = objectB->handle();
    PairRecord* other = scene->createPair(patch);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->pointStore(), nullptr);
    EXPECT_NE(other->manifold(), nullptr);
    other->release();
}

// ---- the update ----

TEST_F(PointContactStoreTest, TwoShapesOnOneCacheSlotGiveBTheSparePose) {
    build(Setting{});
    // Slot = (index + 1) AND (size - 1): the object 1024 places after A gets A's slot.
    pair->release();
    pair = nullptr;
    bodyB = makeBody(Vector3{3, -2, 1}, Quaternion{0, 0, 0, 1}, kNoReportThreshold);
    do {
        objectB = makeBox(bodyB, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
        ASSERT_NE(objectB, nullptr);
    } while (objectB->poolIndex() < objectA->poolIndex() + kShapePoseCacheSize);
    ASSERT_EQ(ShapePoseCache::slotOf(*objectB), ShapePoseCache::slotOf(*objectA));
    makePair(objectA, objectB, false);
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    EXPECT_EQ(g_pointStoreCall.pose0.position.y, 1.0f) << "A at its body";
    EXPECT_EQ(g_pointStoreCall.pose1.position.x, 3.0f) << "B at its own body, not A's cached pose";
    EXPECT_EQ(g_pointStoreCall.pose1.position.y, -2.0f);
    const ShapePose& entry = context->poseCache.entries[ShapePoseCache::slotOf(*objectA)];
    EXPECT_EQ(entry.object, objectA) << "the slot keeps A";
    EXPECT_EQ(entry.stamp, context->poseCache.stamp);
}

TEST_F(PointContactStoreTest, AShapesPoseIsComputedOncePerPass) {
    build(Setting{});
    update();
    ShapePose& entry = context->poseCache.entries[ShapePoseCache::slotOf(*objectA)];
    entry.position.x = 42.0f; // a mark: reused within the pass, recomputed in the next
    store->update(pair->narrowPhase, *context, pair->contactCache);
    EXPECT_EQ(g_pointStoreCall.pose0.position.x, 42.0f);
    update();
    EXPECT_EQ(g_pointStoreCall.pose0.position.x, 0.0f);
}

TEST_F(PointContactStoreTest, AFlippedPairCallsTheKernelWithBThenAAndKeepsNormalsFromBTowardsA) {
    Setting setting;
    setting.kindB = kShapeKindSphere;
    build(setting);
    ASSERT_NE(pair->flags & kPairFlipped, 0u);
    ASSERT_EQ(store->flipped, 1);
    // The kernel sees (sphere, box): its normal points from the box (its shape 1) towards the sphere.
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, -1, 0}, -0.02f, 4, 0}};
    EXPECT_TRUE(update());
    EXPECT_EQ(g_pointStoreCall.geometry0, objectB->shape);
    EXPECT_EQ(g_pointStoreCall.geometry1, objectA->shape);
    EXPECT_EQ(g_pointStoreCall.pose0.position.y, 0.0f);
    EXPECT_EQ(g_pointStoreCall.pose1.position.y, 1.0f);
    EXPECT_EQ(g_pointStoreCall.pairCache, &pair->contactCache);
    ASSERT_EQ(store->persistent.count, 1u);
    EXPECT_EQ(store->persistent[0].localNormalB.y, 1.0f) << "from B towards A";
    EXPECT_EQ(store->persistent[0].featureA, 0u);
    EXPECT_EQ(store->persistent[0].featureB, 4u);
}

TEST_F(PointContactStoreTest, AStaticShapeAnchorsInTheWorldAndABodyInItsFrame) {
    Setting setting;
    const double half = 3.14159265358979323846 / 4; // a quarter turn about y
    setting.orientationA =
        Quaternion{0, static_cast<float>(std::sin(half)), 0, static_cast<float>(std::cos(half))};
    build(setting);
    g_pointStoreContacts = {{{0.5f, 0.5f, 0.25f}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    ASSERT_EQ(store->persistent.count, 1u);
    const PersistentContact& c = store->persistent[0];
    EXPECT_EQ(c.localPointB.x, 0.5f);
    EXPECT_EQ(c.localPointB.y, 0.5f);
    EXPECT_EQ(c.localPointB.z, 0.25f);
    // In A's frame: the body at (0, 1, 0) turned a quarter about y takes local x to world -z, z to x.
    EXPECT_NEAR(c.localPointA.x, -0.25f, 1e-6);
    EXPECT_NEAR(c.localPointA.y, -0.5f, 1e-6);
    EXPECT_NEAR(c.localPointA.z, 0.5f, 1e-6);
    EXPECT_EQ(c.separation, -0.01f);
}

TEST_F(PointContactStoreTest, ImpulseRecordsArePreparedOnlyWhenThePairOrABodyAsks) {
    struct Case {
        bool wantsImpulses;
        float reportThreshold;
        bool prepared;
    };
    const Case cases[] = {
        {false, kNoReportThreshold, false}, {true, kNoReportThreshold, true}, {false, 10.0f, true}};
    for (const Case& c : cases) {
        if (pair != nullptr) {
            pair->release();
            pair = nullptr;
        }
        Setting setting;
        setting.wantsImpulses = c.wantsImpulses;
        setting.reportThresholdA = c.reportThreshold;
        build(setting);
        g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0},
                                {{0.5f, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
        update();
        EXPECT_EQ(store->impulseHolders.count, c.prepared ? 2u : 0u);
        EXPECT_EQ((pair->flags & kPairImpulseHoldersReady) != 0, c.prepared);
    }
}

TEST_F(PointContactStoreTest, ARestingContactKeepsItsAnchorsOverUpdatesAndTakesThePairsOffset) {
    Setting setting;
    setting.contactDistance = 0.02f;
    build(setting);
    g_pointStoreContacts = {{{0.5f, 0.5f, 0.5f}, {0, 1, 0}, -0.01f, 0, 0},
                            {{-0.5f, 0.5f, 0.5f}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    EXPECT_EQ(store->persistent[0].separation, -0.01f + 0.02f) << "the kernel's separation plus the offset";
    const Vector3 anchor = store->persistent[1].localPointA;
    // The box slides 1 cm along x: A's anchor stays, the kernel's point moves with it.
    bodyA->position.x += 0.01f;
    g_pointStoreContacts[0].point.x += 0.01f;
    g_pointStoreContacts[1].point.x += 0.01f;
    update();
    ASSERT_EQ(store->persistent.count, 2u);
    EXPECT_EQ(store->persistent[1].localPointA.x, anchor.x);
    EXPECT_NEAR(store->persistent[1].drift1 * store->persistent[1].drift1 +
                    store->persistent[1].drift2 * store->persistent[1].drift2,
                1e-4, 1e-9);
    // No contacts: the list empties.
    g_pointStoreContacts.clear();
    EXPECT_FALSE(update());
    EXPECT_EQ(store->persistent.count, 0u);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest::pointstoretest
