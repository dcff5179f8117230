// The world queries against geometry laid out here: segments, rays (finite and infinite), circle and box
// sweeps, depth rays and overlaps, their ordering, filters and bounded forms; the settings' clamps and
// layer matrix; the material's clamps; the circle offset refusing non-finite values; polygon validation;
// the depth filter reading a collider's transform after it was replaced.

#include "PlanarTestWorld.h"

#include "core/log/Log.h"

#include <box2d/b2_common.h>
#include <box2d/b2_fixture.h>

#include <cmath>

namespace vireo {
namespace {

// Tests share a row of boxes laid along the x axis, so expected hits can be worked out by hand.
// makeRow is not part of the set-up: a test that wants the row calls it, and the others place
// their own entities. Queries get the default filter unless the test is about filtering.
class PlanarQueriesTest : public PlanarTestWorld {
protected:
    // Unit boxes at x = 2, 4, 6, 8, 10 on y = 0, at depths 0, 1, 2, 3, 4.
    void makeRow() {
        for (int i = 0; i < 5; ++i) {
            // Box i is centred at x = 2 + 2i and is one unit wide, so its left face is at 1.5 +
            // 2i: 1.5, 3.5, 5.5, 7.5, 9.5. The expected fractions and counts below come from these
            // faces.
            Entity* entity = makeEntity({2.0f + 2.0f * i, 0.0f, static_cast<float>(i)});
            row[i] = add<PlanarBoxCollider>(entity);
        }
    }
    // The index follows both x and depth, so a query running toward +x from the origin must return
    // row[0], row[1] and so on.
    PlanarColliderBase* row[5] = {};
    PlanarQueryFilter all;
};

TEST_F(PlanarQueriesTest, SegmentsRaysAndSweepsReportHitsOrderedByFraction) {
    makeRow();
    struct Case {
        const char* name;
        std::function<size_t(DynamicArray<PlanarRaycastHit>&)> run;
        size_t count;
        float firstFraction;
        Vector2 firstPoint;
        Vector2 firstNormal;
    };
    const Case cases[] = {
        {"segment",
         [&](auto& hits) {
             // The first face is 1.5 along a segment of length 20, so the fraction is 0.075.
             return world->querySegmentHits({0, 0}, {20, 0}, all, hits);
         },
         5,
         1.5f / 20.0f,
         {1.5f, 0.0f},
         {-1.0f, 0.0f}},
        {"ray",
         [&](auto& hits) {
             // The direction is deliberately not of unit length. Nine units reach the faces at
             // 1.5, 3.5, 5.5 and 7.5 but not 9.5, hence four hits. If the direction's length
             // scaled the reach, the ray would run 18 units and find all five.
             return world->queryRayHits({0, 0}, {2, 0}, 9.0f, all, hits);
         },
         4,
         1.5f / 9.0f,
         {1.5f, 0.0f},
         {-1.0f, 0.0f}},
        {"infinite ray",
         [&](auto& hits) {
             // With no finite end, the hit point must still come out at x = 1.5 within the
             // tolerance.
             return world->queryRayHits({0, 0}, {1, 0}, INFINITY, all, hits);
         },
         5,
         1.5f / kPlanarHugeValue * kPlanarHugeValue * kPlanarQueryLongDistanceScale,
         {1.5f, 0.0f},
         {-1.0f, 0.0f}},
        {"circle sweep",
         [&](auto& hits) {
             // The circle's edge leads its centre by 0.5, so it touches the face at 1.5 after
             // travelling 1 of 10 units: fraction 0.1. The reported point is the contact on the
             // face, not the centre at x = 1.
             return world->queryCircleSweepHits({0, 0}, 0.5f, {1, 0}, 10.0f, all, hits);
         },
         5,
         0.1f,
         {1.5f, 0.0f},
         {-1.0f, 0.0f}},
        {"box sweep",
         [&](auto& hits) {
             // A box of size 1 also leads its centre by 0.5, so the numbers match the circle's.
             return world->queryBoxSweepHits({0, 0}, {1, 1}, 0.0f, {1, 0}, 10.0f, all, hits);
         },
         5,
         0.1f,
         {1.5f, 0.0f},
         {-1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        DynamicArray<PlanarRaycastHit> hits;
        EXPECT_EQ(c.run(hits), c.count) << c.name;
        // This one is an assert because the lines after it index into the list.
        ASSERT_EQ(hits.size(), c.count) << c.name;
        EXPECT_EQ(hits[0].collider, row[0]) << c.name;
        EXPECT_NEAR(hits[0].fraction, c.firstFraction, 0.02f) << c.name;
        EXPECT_NEAR(hits[0].point.x, c.firstPoint.x, 0.02f) << c.name;
        EXPECT_NEAR(hits[0].normal.x, c.firstNormal.x, 1e-3f) << c.name;
        // Box2D hands fixtures to a ray callback in no promised order, so the near-to-far order
        // has to come from the query itself.
        for (size_t i = 1; i < hits.size(); ++i) {
            EXPECT_LE(hits[i - 1].fraction, hits[i].fraction) << c.name;
            EXPECT_EQ(hits[i].collider, row[i]) << c.name;
        }
    }
    // The bounded form keeps the nearest.
    PlanarRaycastHit two[2];
    // Five boxes lie on the segment but there is room for two. Finding row[1] in the second slot
    // shows that the farther ones were left out, not whichever came last.
    EXPECT_EQ(world->querySegmentHitsInto({0, 0}, {20, 0}, all, two, 2), 2u);
    EXPECT_EQ(two[1].collider, row[1]);
    EXPECT_EQ(world->querySegmentHitsInto({0, 0}, {20, 0}, all, two, 0), 0u);
    // Depth and layer filters.
    PlanarQueryFilter shallow;
    // The limits are given the wrong way round. They act as the range 0.5 to 2.5, which admits
    // depths 1 and 2. Read as "outside the range" they would admit 0, 3 and 4, and the count would
    // be three.
    shallow.minDepth = 2.5f;
    shallow.maxDepth = 0.5f;
    DynamicArray<PlanarRaycastHit> hits;
    EXPECT_EQ(world->querySegmentHits({0, 0}, {20, 0}, shallow, hits), 2u);
    PlanarQueryFilter noLayers;
    noLayers.layerMask = 0;
    hits.clear();
    EXPECT_EQ(world->querySegmentHits({0, 0}, {20, 0}, noLayers, hits), 0u);
}

TEST_F(PlanarQueriesTest, TheDepthFilterReadsTheTransformAColliderHasNow) {
    makeRow();
    PlanarQueryFilter deep;
    // Only depths 3 and 4 fall in this window, so the first count is two and row[0] is not among
    // them.
    deep.minDepth = 2.5f;
    deep.maxDepth = 4.5f;
    DynamicArray<PlanarRaycastHit> hits;
    ASSERT_EQ(world->querySegmentHits({0, 0}, {20, 0}, deep, hits), 2u);
    // The first box's transform (depth 0) is freed and another at depth 3 takes its place; the fixture
    // stays where it was built.
    // The replacement is made first, so that it cannot take the freed one's memory.
    Entity* entity = row[0]->getEntity();
    auto* replacement =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    replacement->reset();
    replacement->setLocalPosition({2.0f, 0.0f, 3.0f});
    Transform* old = transformOf(entity);
    // The old transform leaves the entity's component list before it is deleted, so the list never
    // holds a freed object.
    entity->removeComponentAt(entity->indexOfComponent(old));
    entity->attachComponent(replacement);
    deleteObject(old);
    hits.clear();
    // Row[0] now counts as depth 3 and joins the other two. It comes first because its fixture
    // still stands at x = 2; a depth remembered from the time it was built would leave the count
    // at two.
    ASSERT_EQ(world->querySegmentHits({0, 0}, {20, 0}, deep, hits), 3u);
    EXPECT_EQ(hits[0].collider, row[0]);
}

TEST_F(PlanarQueriesTest, ASegmentStartingInsideReportsThatColliderFirstPointingBack) {
    makeRow();
    DynamicArray<PlanarRaycastHit> hits;
    // The start is the centre of row[0]. The end at x = 5 is past the face at 3.5 but short of the
    // one at 5.5, so only row[1] can follow.
    world->querySegmentHits({2.0f, 0.0f}, {5.0f, 0.0f}, all, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, row[0]);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    // There is no entry face when starting inside, so the normal is the reverse of the segment's
    // direction, at fraction 0.
    EXPECT_EQ(hits[0].normal.x, -1.0f);
    settings->setQueriesReportStartInside(false);
    hits.clear();
    world->querySegmentHits({2.0f, 0.0f}, {5.0f, 0.0f}, all, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, row[1]);
}

TEST_F(PlanarQueriesTest, SensorsAreSkippedWhenTheSettingsSaySo) {
    makeRow();
    // Row[0] would otherwise be the nearest hit, so its absence shows both in the count and in who
    // comes first.
    row[0]->setTrigger(true);
    settings->setQueriesReportSensors(false);
    DynamicArray<PlanarRaycastHit> hits;
    world->querySegmentHits({0, 0}, {20, 0}, all, hits);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].collider, row[1]);
}

TEST_F(PlanarQueriesTest, OverlapsAndDepthRaysAreOrderedByDepth) {
    // The deeper collider is created first, so returning them in creation order would fail the
    // checks below.
    Entity* back = makeEntity({0.0f, 0.0f, 5.0f});
    PlanarColliderBase* far = add<PlanarBoxCollider>(back);
    Entity* front = makeEntity({0.2f, 0.0f, 0.0f});
    PlanarColliderBase* near = add<PlanarCircleCollider>(front);
    DynamicArray<PlanarColliderBase*> found;
    EXPECT_EQ(world->findCollidersAtPoint({0.1f, 0.0f}, all, found), 2u);
    EXPECT_EQ(found[0], near);
    EXPECT_EQ(world->findColliderAtPoint({0.1f, 0.0f}, all), near);
    // The circle covers x from 0.6 to 1.2. The box ends at 0.5 and is missed.
    EXPECT_EQ(world->findCollidersInCircle({0.9f, 0.0f}, 0.3f, all, found), 1u);
    EXPECT_EQ(found[0], near);
    EXPECT_EQ(world->findCollidersInRectangle({-1, -1}, {1, 1}, all, found), 2u);
    // Corners may come in either order, but a NaN coordinate finds nothing.
    EXPECT_EQ(world->findCollidersInRectangle({1, 1}, {-1, -1}, all, found), 2u);
    EXPECT_EQ(world->findCollidersInRectangle({NAN, 1}, {-1, -1}, all, found), 0u);
    // A depth ray from z = -10 toward +z, slanted and straight along z; straight along z it picks without
    // start-inside reports too (its segment is a point).
    struct DepthCase {
        Vector3 direction;
        bool startInside;
    };
    // The slanted ray drifts only 0.015 in x by the time it reaches depth 5, so it stays within
    // both shapes.
    for (const DepthCase& c : {DepthCase{{0.0f, 0.0f, 1.0f}, true}, DepthCase{{0.001f, 0.0f, 1.0f}, true},
                               DepthCase{{0.0f, 0.0f, 1.0f}, false}}) {
        settings->setQueriesReportStartInside(c.startInside);
        {
            const Vector3& direction = c.direction;
            const bool startInside = c.startInside;
            DynamicArray<PlanarRaycastHit> hits;
            EXPECT_EQ(world->queryDepthRayHits({0.1f, 0.0f, -10.0f}, direction, 100.0f, 0xffffffffu, hits),
                      2u)
                << startInside;
            ASSERT_EQ(hits.size(), 2u);
            EXPECT_EQ(hits[0].collider, near);
            EXPECT_EQ(hits[1].collider, far);
            // Depth 0 is 10 units from the start of a ray 100 long. The value is that share, 0.1,
            // not the 10 units.
            EXPECT_NEAR(hits[0].distance, 0.1f, 1e-3f);
        }
    }
}

TEST_F(PlanarQueriesTest, SettingsClampTheirValuesAndGuardTheLayerMatrix) {
    settings->setVelocityIterations(0);
    EXPECT_EQ(settings->getVelocityIterations(), 1);
    settings->setPositionIterations(-4);
    EXPECT_EQ(settings->getPositionIterations(), 1);
    settings->setPolygonRadius(2.5f);
    EXPECT_EQ(settings->getPolygonRadius(), 1.0f);
    // The setter reaches the Box2D global at once, already clamped.
    EXPECT_EQ(b2_polygonRadius, 1.0f);
    settings->setTimeToSleep(-1.0f);
    EXPECT_EQ(settings->getTimeToSleep(), kPhysicsEpsilon);
    settings->setMaxRotation(45.0f);
    // The setting is in degrees, while Box2D holds squared radians: 45 degrees is about 0.785,
    // squared about 0.617.
    EXPECT_FLOAT_EQ(b2_maxRotationSquared,
                    (45.0f * kPlanarDegreesToRadians) * (45.0f * kPlanarDegreesToRadians));
    settings->setIgnoreLayerCollision(3, 7, true);
    EXPECT_TRUE(settings->getIgnoreLayerCollision(3, 7));
    // The pair is unordered: setting (3, 7) also sets (7, 3).
    EXPECT_TRUE(settings->getIgnoreLayerCollision(7, 3));
    EXPECT_FALSE(settings->getIgnoreLayerCollision(3, 6));
    // Layers run from 0 to 31, so 32 is ignored and must not disturb a valid pair.
    settings->setIgnoreLayerCollision(32, 0, true);
    EXPECT_FALSE(settings->getIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(settings->getIgnoreLayerCollision(0, 31));
    // Box2D's tunables are globals that outlive this test, so the defaults are restored and then
    // pushed out again.
    settings->reset();
    settings->applyPlanarTunables();
}

TEST_F(PlanarQueriesTest, MaterialsClampAndReachFixturesOnlyWhenTheyAreRebuilt) {
    auto* material = static_cast<PlanarPhysicsMaterial*>(
        produceObject(PlanarPhysicsMaterial::kClassId, 0, kMemLabelObject, kCreateRegistered));
    material->reset();
    material->setFriction(-0.5f);
    EXPECT_EQ(material->getFriction(), 0.0f);
    material->setBounciness(3.0f);
    // Bounciness has a lower bound only; 3 is kept.
    EXPECT_EQ(material->getBounciness(), 3.0f);
    // Writing the field directly goes round the setter, which leaves validate() to bring it back
    // to 0.
    material->bounciness = -1.0f;
    material->validate();
    EXPECT_EQ(material->getBounciness(), 0.0f);
    Entity* entity = makeEntity();
    PlanarBoxCollider* box = add<PlanarBoxCollider>(entity);
    EXPECT_EQ(box->getFixtures()[0]->GetFriction(), kDefaultFriction);
    box->setMaterial(ObjectReference{material->getInstanceId()});
    // Box2D fixtures hold their own friction, so assigning the material leaves the existing one
    // alone. The new size rebuilds the fixture, which then picks up 0.
    EXPECT_EQ(box->getFixtures()[0]->GetFriction(), kDefaultFriction);
    box->setSize({2.0f, 2.0f});
    EXPECT_EQ(box->getFixtures()[0]->GetFriction(), 0.0f);
}

TEST_F(PlanarQueriesTest, ACircleOffsetMustBeFiniteToReachBox2D) {
    Entity* entity = makeEntity();
    PlanarCircleCollider* circle = add<PlanarCircleCollider>(entity);
    circle->setOffset({1.0f, 2.0f});
    // An offset is refused as a whole: {0, INFINITY} has a usable x, yet x stays 1 and does not
    // become 0.
    for (const Vector2& bad : {Vector2{NAN, 0.0f}, Vector2{0.0f, INFINITY}, Vector2{-INFINITY, 1.0f}}) {
        circle->setOffset(bad);
        EXPECT_EQ(circle->getOffset().x, 1.0f);
        EXPECT_EQ(circle->getOffset().y, 2.0f);
    }
    EXPECT_EQ(circle->getShapeCount(), 1);
    EXPECT_TRUE(circle->overlapPoint({1.0f, 2.0f}));
}

TEST_F(PlanarQueriesTest, PolygonValidationWeldsDuplicatesAndRefusesDegenerateShapes) {
    // The repeated (1, 1) welds away and leaves four corners, enough for a polygon. The collinear
    // points enclose no area, and two points are too few.
    const Vector2 square[5] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}};
    EXPECT_TRUE(validatePolygon(square, 5));
    const Vector2 collinear[3] = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_FALSE(validatePolygon(collinear, 3));
    const Vector2 two[2] = {{0, 0}, {1, 0}};
    EXPECT_FALSE(validatePolygon(two, 2));
    Entity* entity = makeEntity();
    // Zero scale in x flattens the box to a line, so its first build yields no fixture and reports
    // refusal.
    transformOf(entity)->setLocalScale({0.0f, 1.0f, 1.0f});
    PlanarBoxCollider* box = add<PlanarBoxCollider>(entity);
    EXPECT_EQ(box->getShapeCount(), 0);
    EXPECT_EQ(box->getShapeState(), kPlanarShapeStateRefused);
}

} // namespace
} // namespace vireo
